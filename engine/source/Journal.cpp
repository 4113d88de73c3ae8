/*
 * Keeps a text journal of engine calls, one entry a line, and gives C callers access to it and to
 * the counts of live memory and objects. Entries are added only while the journal is enabled, and
 * journal_mutex guards both the text and its snapshot.
 */
#include <Kalvoren/Journal.h>
#include <Kalvoren/Allocator.h>
#include <Kalvoren/Handle.h>

#include "source/ForkLock.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <new>
#include <string>

namespace Kalvoren {

namespace {
std::atomic<bool> journal_enabled{false};
ForkLock journal_mutex;
std::string journal_text;
std::string journal_snapshot;
} // namespace

bool Journal::isEnabled() { return journal_enabled.load(std::memory_order_relaxed); }

void Journal::setEnabled(bool enabled) { journal_enabled = enabled; }

void Journal::record(const char *format, ...) {
	if(!isEnabled()) return;
	va_list args;
	va_start(args, format);
	// The measuring pass uses up the list it is given, so it gets a copy and args stays fresh for
	// the writing pass.
	va_list copy;
	va_copy(copy, args);
	int size = std::vsnprintf(nullptr, 0, format, copy);
	va_end(copy);
	try {
		// A format that fails gives a negative size and leaves an empty line.
		std::string entry(size > 0 ? static_cast<size_t>(size) : 0, '\0');
		if(size > 0) std::vsnprintf(entry.data(), entry.size() + 1, format, args);
		std::lock_guard<ForkLock> guard(journal_mutex);
		journal_text += entry;
		journal_text += '\n';
	} catch(const std::bad_alloc &) {
		// an entry without memory for it is lost; the engine call it records goes on
	}
	va_end(args);
}

void Journal::clear() {
	std::lock_guard<ForkLock> guard(journal_mutex);
	journal_text.clear();
}

} // namespace Kalvoren

using namespace Kalvoren;

extern "C" {

void kalvoren_journal_enable(int enabled) { Journal::setEnabled(enabled != 0); }

void kalvoren_journal_clear(void) { Journal::clear(); }

const char *kalvoren_journal_text(void) {
	std::lock_guard<ForkLock> guard(journal_mutex);
	// The caller reads the snapshot, which later entries and clear() leave alone; the pointer
	// holds until the next call of this function.
	journal_snapshot = journal_text;
	return journal_snapshot.c_str();
}

unsigned long long kalvoren_live_bytes(void) { return Allocator::getMemory(); }
unsigned long long kalvoren_live_allocations(void) { return Allocator::getAllocations(); }
unsigned long long kalvoren_live_objects(void) { return SharedObject::getLiveObjects(); }
}
