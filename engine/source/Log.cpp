#include <Kalvoren/Log.h>
#include <Kalvoren/Journal.h>

#include "source/ForkLock.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include <pthread.h>

namespace Kalvoren {

namespace {

std::atomic<uint32_t> current_level{Log::Message};

// The stream and the callback are guarded apart: a callback may log (to the stream) while
// another thread waits for the callback.
std::mutex stream_mutex;
ForkLock callback_mutex;
std::shared_ptr<const Log::Callback> callback;
std::atomic<uint32_t> callback_locks{0};
thread_local bool in_callback = false;
// Writes to the stream and the callback's calls take turns, a turn as long as a write (to a pipe
// that may be full) or the callback (a script's) lasts, which a fork does not wait for: a forked
// child, which has only the thread that forked, makes them anew, the callback's taken where that
// thread runs it. What they guard is whole without them: the stream's text is stdio's, which a
// fork leaves whole.
std::mutex calls;
void afterForkInChild() {
	new(&stream_mutex) std::mutex();
	new(&calls) std::mutex();
	if(in_callback) calls.lock();
}
[[maybe_unused]] const int fork_handlers = pthread_atfork(nullptr, nullptr, &afterForkInChild);

const char *prefix(uint32_t level) {
	switch(level) {
		case Log::Fatal: return "Fatal: ";
		case Log::Error: return "Error: ";
		case Log::Warning: return "Warning: ";
		default: return "";
	}
}

std::shared_ptr<const Log::Callback> currentCallback() {
	std::lock_guard<ForkLock> guard(callback_mutex);
	return callback;
}

void toStream(const char *head, const char *str) {
	std::lock_guard<std::mutex> guard(stream_mutex);
	std::fputs(head, stderr);
	std::fputs(str, stderr);
	std::fflush(stderr);
}

void write(uint32_t level, const char *str, bool with_prefix) {
	if(level >= Log::NumLevels || level > current_level.load()) return;
	const char *head = with_prefix ? prefix(level) : "";
	std::shared_ptr<const Log::Callback> target;
	if(!in_callback && callback_locks.load() == 0) target = currentCallback();
	if(target == nullptr) {
		toStream(head, str);
		return;
	}
	try {
		std::string text = std::string(head) + str;
		std::lock_guard<std::mutex> guard(calls);
		in_callback = true;
		(*target)(static_cast<Log::Level>(level), text.c_str());
		in_callback = false;
	} catch(...) {
		in_callback = false;
		// a forced unwind (the thread ends inside the callback) is no exception of the program's
		// (none is current for it): it goes on
		if(std::current_exception() == nullptr) throw;
		toStream(head, str);
	}
}

// The allocator reports through here when memory runs out, so a short text needs none, and a
// long one without memory for it is written as far as it fits.
void vwrite(uint32_t level, const char *format, va_list args) {
	char buffer[512];
	va_list copy;
	va_copy(copy, args);
	int size = std::vsnprintf(buffer, sizeof(buffer), format, copy);
	va_end(copy);
	if(size < 0) return;
	const char *text = buffer;
	std::string longer;
	if(static_cast<size_t>(size) >= sizeof(buffer)) {
		try {
			longer.resize(static_cast<size_t>(size));
			std::vsnprintf(longer.data(), longer.size() + 1, format, args);
			text = longer.c_str();
		} catch(const std::bad_alloc &) {
		}
	}
	Journal::record("Log::printf(%u, %s)", level, text);
	write(level, text, false);
}

const char *text(const char *str) { return str != nullptr ? str : ""; }

} // namespace

void Log::setLevel(Level level) {
	Journal::record("Log::setLevel(%u)", static_cast<uint32_t>(level));
	if(level < NumLevels) current_level = level;
}

Log::Level Log::getLevel() { return static_cast<Level>(current_level.load()); }

void Log::print(Level level, const char *str) {
	Journal::record("Log::print(%u, %s)", static_cast<uint32_t>(level), text(str));
	write(level, text(str), false);
}

void Log::print(const char *str) {
	Journal::record("Log::print(%s)", text(str));
	write(Message, text(str), false);
}

void Log::printe(Level level, const char *str) {
	Journal::record("Log::printe(%u, %s)", static_cast<uint32_t>(level), text(str));
	write(level, text(str), true);
}

void Log::printf(Level level, const char *format, ...) {
	va_list args;
	va_start(args, format);
	vwrite(level, format, args);
	va_end(args);
}

void Log::printf(const char *format, ...) {
	va_list args;
	va_start(args, format);
	vwrite(Message, format, args);
	va_end(args);
}

void Log::setCallback(const Callback &function) {
	std::shared_ptr<const Callback> next;
	try {
		if(!function.empty()) next = std::make_shared<const Callback>(function);
	} catch(const std::bad_alloc &) {
		return;
	}
	std::lock_guard<ForkLock> guard(callback_mutex);
	callback.swap(next);
}

bool Log::hasCallback() { return currentCallback() != nullptr; }

void Log::lockCallback() {
	Journal::record("Log::lockCallback()");
	callback_locks++;
}

void Log::unlockCallback() {
	Journal::record("Log::unlockCallback()");
	uint32_t locks = callback_locks.load();
	while(locks != 0 && !callback_locks.compare_exchange_weak(locks, locks - 1)) {
	}
}

} // namespace Kalvoren
