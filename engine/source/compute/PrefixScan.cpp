/*
 * Records how a prefix scan was created and derives from that how many elements and regions a
 * dispatch may cover. The create overloads meet in createScan, which stores a ScanState;
 * dispatches fetch it through dispatchState, which also checks the flags, the compute and the data
 * buffer, and then add the range checks of their own variant. Direct dispatches take their regions
 * as arguments, while indirect ones point at parameters in a buffer. Nothing passes until a create
 * has succeeded, since the stored flags start at 0.
 */
#include <Kalvoren/PrefixScan.h>

#include "source/compute/Algorithm.h"

#include <algorithm>

namespace Kalvoren {

namespace {

// createScan fills this by position, and the three fields share a type, so reordering them would
// mix up the values without a compile error.
struct ScanState {
	uint32_t flags = 0;  // the modes and flags created; 0 while not created
	// The threads of one group, not a number of groups: scanElements() multiplies it by the
	// elements of a thread.
	uint32_t groups = 0;
	// Upper bound for the region count of a dispatch with multiple regions.
	uint32_t regions = 0;
};

uint32_t scanElements(const ScanState &state) { return state.groups * PrefixScan::ThreadElements; }

// Two passes of groups: the square of what one group scans.
uint32_t maxElements(const ScanState &state) {
	// Widened to 64 bits before squaring. A group that scans 1024 elements gives 1048576, but
	// 65536 would give 2^32, which no longer fits 32 bits and is cut to Maxu32.
	uint64_t elements = scanElements(state);
	return uint32_t(std::min<uint64_t>(elements * elements, PrefixScan::Maxu32));
}

// An existing state is emptied before validation, so a failure here also takes away what an
// earlier create had set up. RadixSort relies on this function through PrefixScan::create() when
// the scan it is given lacks flags.
bool createScan(PrefixScan &scan, uint32_t flags, const Device &device, uint32_t groups, uint32_t regions, Async *async) {
	const char *func = "PrefixScan::create()";
	ScanState *state = stateOf<ScanState>(func, scan);
	if(state == nullptr) return false;
	*state = ScanState();
	return prepareOn(func, async, [&] {
		// The group size is checked against the device, while the regions are held only to the
		// range of Maxu32.
		if(!createChecks(func, device, modesOf(flags, PrefixScan::NumModes)) || !groupChecks(func, device, groups) ||
			!sizeChecks(func, "regions", regions, PrefixScan::Maxu32)) {
			return false;
		}
		*state = ScanState{flags, groups, regions};
		return true;
	});
}

// The state of a scan created with the flags needed, and the compute and data buffer ready.
const ScanState *dispatchState(const char *func, const PrefixScan &scan, uint32_t needed, const Compute &compute, const Buffer &data) {
	const ScanState *state = stateOf<ScanState>(func, scan);
	// The null test has to stay first because the flags are read through the pointer. The data
	// buffer is checked here without a range; callers that know the range check it again with
	// offset and size.
	if(state == nullptr || !flagsChecks(func, state->flags, needed) || !computeChecks(func, compute) || !bufferChecks(func, "data", data)) return nullptr;
	return state;
}

} // namespace

KALVOREN_HANDLE_DEFINE(PrefixScan, AlgorithmObject<ScanState>)

void PrefixScan::clear() {
	Journal::record("PrefixScan::clear()");
	clearState<ScanState>(*this);
}

bool PrefixScan::isCreated(Flags flags) const { return createdWith<ScanState>(*this, flags); }

uint32_t PrefixScan::getGroupSize() const { return fieldOf<ScanState>(*this, &ScanState::groups); }

uint32_t PrefixScan::getScanElements() const {
	const ScanState *state = stateOf<ScanState>(*this);
	return state != nullptr ? scanElements(*state) : 0;
}

uint32_t PrefixScan::getMaxElements() const {
	const ScanState *state = stateOf<ScanState>(*this);
	// A handle without state reports 0, so a caller comparing a size with this limit sees no
	// capacity.
	return state != nullptr ? maxElements(*state) : 0;
}

uint32_t PrefixScan::getMaxRegions() const { return fieldOf<ScanState>(*this, &ScanState::regions); }

bool PrefixScan::create(const Device &device, Mode mode, uint32_t groups, uint32_t regions, Async *async) {
	Journal::record("PrefixScan::create(mode %u, groups %u, regions %u, async %s)", mode, groups, regions, asyncText(async));
	return createScan(*this, flagOf(mode, NumModes), device, groups, regions, async);
}

bool PrefixScan::create(const Device &device, Flags flags, uint32_t groups, uint32_t regions, Async *async) {
	Journal::record("PrefixScan::create(flags %u, groups %u, regions %u, async %s)", flags, groups, regions, asyncText(async));
	return createScan(*this, flags, device, groups, regions, async);
}

bool PrefixScan::dispatch(Compute &compute, Buffer &data, uint32_t count, const uint32_t *offsets, const uint32_t *sizes, Flags flags) const {
	Journal::record("PrefixScan::dispatch(count %u, offsets 0x%llx, sizes 0x%llx, flags %u)", count, addressOf(offsets), addressOf(sizes), flags);
	const char *func = "PrefixScan::dispatch()";
	const ScanState *state = dispatchState(func, *this, FlagMultiple, compute, data);
	// The count is held against the regions given at creation, not against maxElements().
	return state != nullptr && regionChecks(func, count, state->regions, offsets, sizes);
}

bool PrefixScan::dispatch(Compute &compute, Buffer &data, uint32_t offset, uint32_t size) const {
	Journal::record("PrefixScan::dispatch(offset %u, size %u)", offset, size);
	const char *func = "PrefixScan::dispatch()";
	const ScanState *state = dispatchState(func, *this, FlagSingle, compute, data);
	// Offset and size count uint32_t elements and are turned into bytes in 64 bits. Offset
	// 0x40000000 becomes byte 2^32; in 32 bits it would wrap to 0 and pass as the start of the
	// buffer.
	return state != nullptr && sizeChecks(func, "size", size, maxElements(*state)) &&
		bufferChecks(func, "data", data, uint64_t(offset) * sizeof(uint32_t), uint64_t(size) * sizeof(uint32_t));
}

bool PrefixScan::dispatchIndirect(Compute &compute, Buffer &data, Buffer &count, Buffer &dispatch, uint32_t count_offset, uint32_t dispatch_offset,
	Flags flags, uint32_t max_size) const {
	Journal::record("PrefixScan::dispatchIndirect(count buffer at %u, dispatch buffer at %u, flags %u, max_size %u)", count_offset, dispatch_offset,
		flags, max_size);
	const char *func = "PrefixScan::dispatchIndirect()";
	// The count itself lies in a buffer, so its value is not known here: the checks ask for room
	// for one uint32_t count and one DispatchParameters.
	return dispatchState(func, *this, FlagIndirect | FlagMultiple, compute, data) != nullptr &&
		bufferChecks(func, "count", count, count_offset, sizeof(uint32_t)) && bufferChecks(func, "dispatch", dispatch, dispatch_offset, sizeof(DispatchParameters));
}

bool PrefixScan::dispatchIndirect(Compute &compute, Buffer &data, uint32_t count, Buffer &dispatch, uint32_t offset, Flags flags, uint32_t max_size) const {
	Journal::record("PrefixScan::dispatchIndirect(count %u, dispatch buffer at %u, flags %u, max_size %u)", count, offset, flags, max_size);
	const char *func = "PrefixScan::dispatchIndirect()";
	const ScanState *state = dispatchState(func, *this, FlagIndirect | FlagMultiple, compute, data);
	// Here the count is an argument, so it can be held against the created regions and the
	// parameters sized exactly: a count of 3 needs three DispatchParameters in a row from offset.
	return state != nullptr && sizeChecks(func, "count", count, state->regions) &&
		bufferChecks(func, "dispatch", dispatch, offset, uint64_t(count) * sizeof(DispatchParameters));
}

bool PrefixScan::dispatchIndirect(Compute &compute, Buffer &data, Buffer &dispatch, uint32_t offset, Flags flags, uint32_t max_size) const {
	Journal::record("PrefixScan::dispatchIndirect(dispatch buffer at %u, flags %u, max_size %u)", offset, flags, max_size);
	const char *func = "PrefixScan::dispatchIndirect()";
	// One region needs the single mode together with indirect support; a scan created for multiple
	// regions alone is refused.
	return dispatchState(func, *this, FlagIndirect | FlagSingle, compute, data) != nullptr &&
		bufferChecks(func, "dispatch", dispatch, offset, sizeof(DispatchParameters));
}

} // namespace Kalvoren
