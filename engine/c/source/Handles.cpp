/*
 * Keeps the table behind the opaque handles that a C program holds, and counts and reports their
 * misuse. give and insert put a Pin into a slot and return its encoded handle, find copies the Pin
 * out again, and erase empties the slot so that old handles stop matching. Call::lookup, release,
 * isOwner and isValid build on find and turn a bad handle into a counter and a log line. One mutex
 * guards the slots and the free list, while the counters are atomics used without it.
 */
#include "Call.h"

#include <Kalvoren/Journal.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace KalvorenC {

namespace {

// A slot is live while box is set. Its generation outlives the box, which tells a reused slot's
// new handle from its old ones.
struct Slot {
	Pin box;
	uint32_t generation = 1;
	// Marks a handle that is only lent out: release refuses it and isOwner answers 0.
	bool kept = false;
};

// Never destroyed: handles still live at exit stay reachable and engine objects are not
// released after the engine's own statics are gone.
struct Table {
	std::mutex mutex;
	std::vector<Slot> slots;
	std::vector<uint32_t> free;
	std::atomic<uint64_t> counters[kvNumChecks] = {};
};

Table &table() {
	static Table *instance = new Table();
	return *instance;
}

// A handle is its slot's generation in the high half and the slot's index in the low one; the
// generation is never 0, so no handle is null.
const void *encode(uint32_t index, uint32_t generation) {
	// Slot 3 in generation 1 becomes 0x100000003. The shift by 32 needs a 64-bit uintptr_t.
	return reinterpret_cast<const void *>((static_cast<uintptr_t>(generation) << 32) | index);
}

// The caller holds t.mutex and uses the result only under it, since insert may grow the vector and
// move the slots. A null handle decodes to index 0 and generation 0, so it matches no slot.
Slot *slotOf(Table &t, const void *handle) {
	uintptr_t value = reinterpret_cast<uintptr_t>(handle);
	uint32_t index = static_cast<uint32_t>(value & 0xffffffffu);
	uint32_t generation = static_cast<uint32_t>(value >> 32);
	if(index >= t.slots.size()) return nullptr;
	Slot &slot = t.slots[index];
	return (slot.box != nullptr && slot.generation == generation) ? &slot : nullptr;
}

// One line for each live handle.
std::vector<std::string> liveLines() {
	// The text is built under the lock and returned, so the callers write it out without holding
	// the mutex.
	std::vector<std::string> lines;
	Table &t = table();
	std::lock_guard<std::mutex> guard(t.mutex);
	for(size_t index = 0; index < t.slots.size(); index++) {
		const Slot &slot = t.slots[index];
		if(slot.box == nullptr) continue;
		char line[128];
		std::snprintf(line, sizeof(line), "kvChecks: the %s handle %p is live\n", slot.box->info->name,
			encode(static_cast<uint32_t>(index), slot.generation));
		lines.emplace_back(line);
	}
	return lines;
}

// The account at exit, on the standard error stream: the engine's log may be gone by then.
void writeAccount() {
	std::string text = "kvChecks:";
	for(int check = 0; check < kvNumChecks; check++) {
		text += std::string(check == 0 ? " " : ", ") + kvChecks_getName(static_cast<kvCheck>(check)) + " " +
			std::to_string(kvChecks_get(static_cast<kvCheck>(check)));
	}
	text += "\n";
	for(const std::string &line : liveLines()) text += line;
	std::fwrite(text.data(), 1, text.size(), stderr);
	std::fflush(stderr);
}

// Runs during static initialization; the && chain reaches atexit only when the variable is exactly
// "1".
const bool account_at_exit = [] {
	const char *setting = std::getenv("KALVORENC_CHECKS");
	return setting != nullptr && std::strcmp(setting, "1") == 0 && std::atexit(writeAccount) == 0;
}();

void vreport(const char *function, const char *format, va_list args) {
	// Longer messages are cut to 511 characters. The finished text goes to the log through %s, so
	// percent signs in it are not read as a format again.
	char text[512];
	std::vsnprintf(text, sizeof(text), format, args);
	Kalvoren::Log::printf(Kalvoren::Log::Error, "%s(): %s\n", function, text);
}

void refuseStale(const char *function, const void *handle, kvCheck stale) {
	count(stale);
	report(function, "the handle %p was deleted or never given out", handle);
}

// The box of a handle that a handle function was given, with the refusals those functions share;
// stale counts a handle that is not live.
Pin check(const char *function, const void *handle, const ClassInfo *info, bool *kept, kvCheck stale = kvCheckStaleUses) {
	Pin box = find(handle, kept);
	if(box == nullptr) {
		refuseStale(function, handle, stale);
	} else if(!box->info->is(info)) {
		count(kvCheckWrongClasses);
		report(function, "self is a handle of %s, not of %s", box->info->name, info->name);
		box.reset();
	}
	return box;
}

} // namespace

// The last freed slot is reused first. erase has already advanced its generation, so if slot 0
// gave 0x100000000 before, it now gives 0x200000000 and the old handle stays dead.
const void *insert(Pin box, bool kept) {
	Table &t = table();
	std::lock_guard<std::mutex> guard(t.mutex);
	uint32_t index;
	if(!t.free.empty()) {
		index = t.free.back();
		t.free.pop_back();
	} else {
		index = static_cast<uint32_t>(t.slots.size());
		t.slots.emplace_back();
	}
	Slot &slot = t.slots[index];
	slot.box = std::move(box);
	slot.kept = kept;
	return encode(index, slot.generation);
}

// The journal names the function that gave a handle out and the one that took it back, so a test
// sees the order in which a program releases its objects.
const void *give(const char *function, Pin box) {
	count(kvCheckCreated);
	const void *handle = insert(std::move(box), false);
	Kalvoren::Journal::record("%s -> %p", function, handle);
	return handle;
}

// The Pin is copied under the lock, so the box outlives a concurrent erase for as long as the
// caller holds the copy. For a dead handle the result is null and kept is left alone.
Pin find(const void *handle, bool *kept) {
	Table &t = table();
	std::lock_guard<std::mutex> guard(t.mutex);
	Slot *slot = slotOf(t, handle);
	if(slot == nullptr) return nullptr;
	if(kept != nullptr) *kept = slot->kept;
	return slot->box;
}

// Ignores the kept mark, which release tests beforehand. Of two threads erasing the same handle,
// one gets true and the other false, because the first has emptied the slot under the lock.
bool erase(const void *handle) {
	Table &t = table();
	Pin box;
	{
		std::lock_guard<std::mutex> guard(t.mutex);
		Slot *slot = slotOf(t, handle);
		if(slot == nullptr) return false;
		box = std::move(slot->box);
		slot->box.reset();
		// Past 0xffffffff the generation wraps to 0, which would let slot 0 encode as the null
		// handle, so it goes on from 1.
		if(++slot->generation == 0) slot->generation = 1;
		t.free.push_back(static_cast<uint32_t>(slot - t.slots.data()));
	}
	// the engine object goes here, outside the lock: its release may call back into the interface
	box.reset();
	return true;
}

void count(kvCheck check) { table().counters[check].fetch_add(1, std::memory_order_relaxed); }

void report(const char *function, const char *format, ...) {
	va_list args;
	va_start(args, format);
	vreport(function, format, args);
	va_end(args);
}

// Deleting null does nothing and counts nothing. A dead handle counts as a double delete here, not
// as a stale use.
void release(const char *function, const void *handle, const ClassInfo *info) {
	if(handle == nullptr) return;
	bool kept = false;
	// The Pin that check returns is a temporary, dropped at the end of this condition, so it does
	// not keep the engine object alive past the erase below.
	if(check(function, handle, info, &kept, kvCheckDoubleDeletes) == nullptr) return;
	if(kept) {
		count(kvCheckBadArguments);
		report(function, "the handle %p is lent to a callback and stays the library's", handle);
		return;
	}
	if(erase(handle)) {
		count(kvCheckDeleted);
		Kalvoren::Journal::record("%s(%p)", function, handle);
	} else {
		// another thread deleted it since the check
		refuseStale(function, handle, kvCheckDoubleDeletes);
	}
}

// A null handle gives 0 silently, whereas a dead one or one of another class also gives 0 but is
// counted and reported by check.
int32_t isOwner(const char *function, const void *handle, const ClassInfo *info) {
	if(handle == nullptr) return 0;
	bool kept = false;
	return (check(function, handle, info, &kept) != nullptr && !kept) ? 1 : 0;
}

int32_t isValid(const char *function, const void *handle, const ClassInfo *info) {
	if(handle == nullptr) return 0;
	Pin box = check(function, handle, info, nullptr);
	return (box != nullptr && box->isValid()) ? 1 : 0;
}

// Formats through vreport because a va_list cannot be handed on to the variadic report.
void Call::refuse(kvCheck check, const char *format, ...) {
	refused = true;
	count(check);
	va_list args;
	va_start(args, format);
	vreport(function, format, args);
	va_end(args);
}

// Must be called from inside a catch block: the bare throw re-raises the exception being handled
// to learn its type, and with none active it would end the program.
void Call::exception() noexcept {
	refused = true;
	count(kvCheckExceptions);
	try {
		throw;
	} catch(const std::exception &error) {
		report(function, "the engine failed: %s", error.what());
	} catch(...) {
		report(function, "the engine failed");
	}
}

// Unlike release, a null handle is an error here. The box's Pin moves into pins, so the returned
// pointer stays good while the Call holds it, even if another thread deletes the handle meanwhile.
Box *Call::lookup(const void *handle, const char *name, const ClassInfo *info) {
	if(handle == nullptr) {
		refuse(kvCheckNullHandles, "%s is a null handle", name);
		return nullptr;
	}
	Pin box = find(handle);
	if(box == nullptr) {
		refuse(kvCheckStaleUses, "%s is the handle %p, which was deleted or never given out", name, handle);
		return nullptr;
	}
	if(!box->info->is(info)) {
		refuse(kvCheckWrongClasses, "%s is a handle of %s, not of %s", name, box->info->name, info->name);
		return nullptr;
	}
	// Read before the next line moves the Pin out of box.
	Box *object = box.get();
	pins.at(num_pins++) = std::move(box);
	return object;
}

kvDeviceFeatures record(const Kalvoren::Device::Features &features) {
	using Features = Kalvoren::Device::Features;
	static_assert(sizeof(kvDeviceFeatures) == sizeof(Features) && std::is_trivially_copyable_v<Features>);
	// Equal sizes alone would not notice two fields trading places, so the offsets of these fields
	// are compared too.
	static_assert(offsetof(kvDeviceFeatures, recursionDepth) == offsetof(Features, recursionDepth) &&
		offsetof(kvDeviceFeatures, subgroupSize) == offsetof(Features, subgroupSize) &&
		offsetof(kvDeviceFeatures, shaderu8) == offsetof(Features, shaderu8) &&
		offsetof(kvDeviceFeatures, uniformAlignment) == offsetof(Features, uniformAlignment) &&
		offsetof(kvDeviceFeatures, maxUniformSize) == offsetof(Features, maxUniformSize) &&
		offsetof(kvDeviceFeatures, groupMemory) == offsetof(Features, groupMemory) &&
		offsetof(kvDeviceFeatures, videoMemory) == offsetof(Features, videoMemory) &&
		offsetof(kvDeviceFeatures, pciDeviceID) == offsetof(Features, pciDeviceID));
	// the same bytes: a truth field holds 0 or 1 in both
	kvDeviceFeatures ret;
	std::memcpy(&ret, &features, sizeof(ret));
	return ret;
}

} // namespace KalvorenC

using namespace KalvorenC;

extern "C" {

KALVORENC_API uint64_t kvChecks_get(kvCheck check) {
	// The live count comes from the slots, not from a counter, and must branch off before the
	// array is read.
	if(check == kvCheckLive) return kvChecks_getLive(nullptr);
	return (check >= 0 && check < kvNumChecks) ? table().counters[check].load() : 0;
}

// Null counts every live handle. A name is compared with the handle's exact class, not its bases,
// so a live ControlDialog does not count as a "Control".
KALVORENC_API uint32_t kvChecks_getLive(const char *class_name) {
	Table &t = table();
	std::lock_guard<std::mutex> guard(t.mutex);
	uint32_t live = 0;
	for(const Slot &slot : t.slots) {
		if(slot.box != nullptr && (class_name == nullptr || std::strcmp(slot.box->info->name, class_name) == 0)) live++;
	}
	return live;
}

KALVORENC_API const char *kvChecks_getName(kvCheck check) {
	// Indexed by kvCheck, so the order has to follow that enumeration.
	static const char *const names[kvNumChecks] = {"created", "deleted", "live", "double deletes", "stale uses", "null handles",
		"wrong classes", "bad arguments", "exceptions"};
	return (check >= 0 && check < kvNumChecks) ? names[check] : "";
}

KALVORENC_API uint32_t kvChecks_printLive(void) {
	std::vector<std::string> lines = liveLines();
	for(const std::string &line : lines) Kalvoren::Log::print(Kalvoren::Log::Error, line.c_str());
	return static_cast<uint32_t>(lines.size());
}

KALVORENC_API void kvChecks_reset(void) {
	// Handles stay live and kvCheckLive is unaffected, as it is counted from the slots.
	for(std::atomic<uint64_t> &counter : table().counters) counter.store(0);
}

KALVORENC_API void *kvChecks_getObject(kvHandle handle, const char *class_name) {
	Pin box = find(handle);
	if(box == nullptr || class_name == nullptr) return nullptr;
	// Climbs from the handle's own class through its bases, so a dialog's handle can be asked for
	// as "Control". The result is borrowed: the local Pin ends on return, and only the live handle
	// keeps the object. A failure gives null without a count or a report.
	for(const ClassInfo *info = box->info; info != nullptr; info = info->base) {
		if(std::strcmp(info->name, class_name) == 0) return box->as(info);
	}
	return nullptr;
}

} // extern "C"
