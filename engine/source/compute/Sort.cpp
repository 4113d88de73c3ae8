/*
 * Creates the radix and bitonic sorts and checks their dispatches against what was created. Both
 * share the SortState fields and the argument, region and indirect checks, while the radix sort
 * also keeps a prefix scan and a data buffer of its own. The create overloads of a sort meet in
 * createRadix or createBitonic; its dispatches get the state from dispatchState and then check
 * offsets, sizes and counts. A radix create may also create the caller's scan, so that handle can
 * change during the call. Until a create succeeds the stored flags are 0 and dispatches are
 * refused.
 */
#include <Kalvoren/BitonicSort.h>
#include <Kalvoren/RadixSort.h>

#include "source/compute/Algorithm.h"

#include <algorithm>

namespace Kalvoren {

namespace {

// What both sorts record: the modes and flags created (0 while not created), the threads of a
// group, the regions and the most elements of one dispatch.
struct SortState {
	// Also the mark of a finished creation, which is why createRadix writes it only after the scan
	// and the buffer are ready.
	uint32_t flags = 0;
	// Multiplied by the elements of a thread to get what one group sorts.
	uint32_t groups = 0;
	// Limits the count of a dispatch with multiple regions, and the count of indirect parameters.
	uint32_t regions = 0;
	// The most elements of a single region, counted in keys; regionInData() compares against it.
	uint32_t size = 0;
};

// Derives from SortState so that regionInData() and indirectChecks() can take either sort's state
// by its base. The two handles start empty, which lets a reset state exist without a device.
struct RadixState : SortState {
	// The handle of the scan the caller passed in, kept so that getMaxElements() can ask it for
	// its limit.
	PrefixScan scan = GraphicsAccess::empty<PrefixScan>();
	Buffer data = GraphicsAccess::empty<Buffer>();
};

using BitonicState = SortState;

// The checks of both sorts' creation that need nothing but the arguments.
bool sortChecks(const char *func, const Device &device, uint32_t flags, uint32_t num_modes, uint32_t size, uint32_t groups, uint32_t regions) {
	return createChecks(func, device, modesOf(flags, num_modes)) && groupChecks(func, device, groups) && sizeChecks(func, "size", size, ~0u) &&
		sizeChecks(func, "regions", regions, ~0u);
}

// The steps depend on each other: the scan must exist before its limits can be read, and the
// limits must hold before a buffer of that size is requested. If a later step fails the sort stays
// not created, but a scan created on the way keeps its new state.
bool createRadix(RadixSort &sort, uint32_t flags, const Device &device, PrefixScan &scan, uint32_t size, uint32_t groups, uint32_t regions, Async *async) {
	const char *func = "RadixSort::create()";
	RadixState *state = stateOf<RadixState>(func, sort);
	if(state == nullptr) return false;
	*state = RadixState();
	// Captures by reference, the scan included, so the work has to run while the caller's objects
	// are alive.
	return prepareOn(func, async, [&] {
		if(!sortChecks(func, device, flags, RadixSort::NumModes, size, groups, regions)) return false;
		// An invalid handle is refused before anything is asked of it, because the next steps
		// query the scan and may create it.
		if(!scan.isValidPtr()) return algorithmError("%s: the scan is not valid", func);
		// the scan serves the sort's modes, and its indirect dispatches
		auto scan_flags = PrefixScan::Flags(modesOf(flags, RadixSort::NumModes) | ((flags & RadixSort::FlagIndirect) != 0 ? uint32_t(PrefixScan::FlagIndirect) : 0u));
		// A scan that already has the flags is used as it is, with its own group size and regions.
		// Otherwise it is created anew with the sort's values, and that replaces its old flags: a
		// scan made for single dispatches, given to a sort for multiple regions, ends up with the
		// multiple mode alone. The mode bits are passed over unchanged, so both classes must
		// number their modes alike.
		if(!scan.isCreated(scan_flags) && !scan.create(device, scan_flags, groups, regions)) return algorithmError("%s: the scan is not created", func);
		// Needed even after the scan was found ready, since it may have been made smaller. A scan
		// with 256 elements a group takes 256 * 256 = 65536, so a sort of 100000 elements fails
		// here.
		if(!sizeChecks(func, "size", size, scan.getMaxElements()) || !sizeChecks(func, "regions", regions, scan.getMaxRegions())) return false;
		// Two uint32_t an element: a size of 1000 gives 8000 bytes. The cast comes first so that
		// the product is formed in size_t; in 32 bits a size of 2^29 would wrap to 0.
		Buffer data = device.createBuffer(Buffer::FlagStorage, size_t(size) * 2 * sizeof(uint32_t));
		if(!data.isCreated()) return algorithmError("%s: no data buffer of %u elements", func, size);
		// Reached only when nothing can fail any more, so a state with flags set also has its scan
		// and buffer.
		state->flags = flags;
		state->groups = groups;
		state->regions = regions;
		state->size = size;
		state->scan = scan;
		state->data = data;
		return true;
	});
}

// Needs no scan and no buffer, so the argument checks decide alone. As in createRadix, a state
// that was found is emptied first, and a failed create leaves the sort not created.
bool createBitonic(BitonicSort &sort, uint32_t flags, const Device &device, uint32_t size, uint32_t groups, uint32_t regions, Async *async) {
	const char *func = "BitonicSort::create()";
	BitonicState *state = stateOf<BitonicState>(func, sort);
	if(state == nullptr) return false;
	*state = BitonicState();
	return prepareOn(func, async, [&] {
		if(!sortChecks(func, device, flags, BitonicSort::NumModes, size, groups, regions)) return false;
		*state = BitonicState{flags, groups, regions, size};
		return true;
	});
}

// The state of a sort created with the flags needed, and the compute and data buffer ready.
template <class State, class Sort> const State *dispatchState(const char *func, const Sort &sort, uint32_t needed, const Compute &compute, const Buffer &data) {
	const State *state = stateOf<State>(func, sort);
	// The tests run from left to right and stop at the first failure, so the flags are not read
	// from a null state and the buffer is not examined for a sort that lacks the mode.
	if(state == nullptr || !flagsChecks(func, state->flags, needed) || !computeChecks(func, compute) || !bufferChecks(func, "data", data)) return nullptr;
	return state;
}

// One region of keys and data inside the data buffer.
bool regionInData(const char *func, const SortState &state, const Buffer &data, uint32_t keys_offset, uint32_t data_offset, uint32_t size) {
	// Offsets and size count 4-byte elements. Keys at offset 256 with size 100 cover bytes 1024 to
	// 1423, and the data range is checked the same way from its own offset. The 64-bit products
	// keep a large offset from wrapping round to a small one.
	return sizeChecks(func, "size", size, state.size) && bufferChecks(func, "data", data, uint64_t(keys_offset) * 4, uint64_t(size) * 4) &&
		bufferChecks(func, "data", data, uint64_t(data_offset) * 4, uint64_t(size) * 4);
}

// Sort appears in no parameter, so callers have to name it; it supplies the type whose size is
// used. The parameters lie back to back from offset, which is in bytes: with a count of 4, four of
// them must fit. Callers with a single set pass 1, and that is held against the created regions as
// well.
template <class Sort> bool indirectChecks(const char *func, const SortState &state, uint32_t count, const Buffer &dispatch, uint32_t offset) {
	return sizeChecks(func, "count", count, state.regions) &&
		bufferChecks(func, "dispatch", dispatch, offset, uint64_t(count) * sizeof(typename Sort::DispatchParameters));
}

} // namespace

KALVOREN_HANDLE_DEFINE(RadixSort, AlgorithmObject<RadixState>)
KALVOREN_HANDLE_DEFINE(BitonicSort, AlgorithmObject<BitonicState>)

// ---- RadixSort

void RadixSort::clear() {
	Journal::record("RadixSort::clear()");
	clearState<RadixState>(*this);
}

bool RadixSort::isCreated(Flags flags) const { return createdWith<RadixState>(*this, flags); }

uint32_t RadixSort::getDataSize() const { return fieldOf<RadixState>(*this, &RadixState::size); }

uint32_t RadixSort::getGroupSize() const { return fieldOf<RadixState>(*this, &RadixState::groups); }

// Derived from the group size at creation instead of being stored, so it follows the state when
// the sort is created again or cleared.
uint32_t RadixSort::getSortElements() const { return getGroupSize() * ThreadElements; }
uint32_t RadixSort::getUpdateElements() const { return getGroupSize() * UpdateElements; }

uint32_t RadixSort::getMaxElements() const {
	const RadixState *state = stateOf<RadixState>(*this);
	// The limit of the scan, which can be larger than the size the sort was created for;
	// getDataSize() gives the tighter bound that a single dispatch is checked against.
	return state != nullptr ? state->scan.getMaxElements() : 0;
}

uint32_t RadixSort::getMaxRegions() const { return fieldOf<RadixState>(*this, &RadixState::regions); }

// The empty scan is the answer for a handle that has no state.
PrefixScan RadixSort::getPrefixScan() const { return fieldOf<RadixState>(*this, &RadixState::scan, GraphicsAccess::empty<PrefixScan>()); }

Buffer RadixSort::getDataBuffer() const { return fieldOf<RadixState>(*this, &RadixState::data, GraphicsAccess::empty<Buffer>()); }

bool RadixSort::create(const Device &device, Mode mode, PrefixScan &scan, uint32_t size, uint32_t groups, uint32_t regions, Async *async) {
	Journal::record("RadixSort::create(mode %u, scan, size %u, groups %u, regions %u, async %s)", mode, size, groups, regions, asyncText(async));
	// Hands one mode over as the whole mask, so a sort made this way carries the flag of that mode
	// and no indirect flag.
	return createRadix(*this, flagOf(mode, NumModes), device, scan, size, groups, regions, async);
}

bool RadixSort::create(const Device &device, Flags flags, PrefixScan &scan, uint32_t size, uint32_t groups, uint32_t regions, Async *async) {
	Journal::record("RadixSort::create(flags %u, scan, size %u, groups %u, regions %u, async %s)", flags, size, groups, regions, asyncText(async));
	return createRadix(*this, flags, device, scan, size, groups, regions, async);
}

bool RadixSort::dispatch(Compute &compute, Buffer &data, uint32_t count, const uint32_t *keys_offsets, const uint32_t *data_offsets, const uint32_t *sizes,
	Flags flags, uint32_t bits) const {
	Journal::record("RadixSort::dispatch(count %u, keys_offsets 0x%llx, data_offsets 0x%llx, sizes 0x%llx, flags %u, bits %u)", count,
		addressOf(keys_offsets), addressOf(data_offsets), addressOf(sizes), flags, bits);
	const char *func = "RadixSort::dispatch()";
	const RadixState *state = dispatchState<RadixState>(func, *this, FlagMultiple, compute, data);
	// Keys and data have separate offsets but share the sizes, so the region check runs once for
	// each offset array with the same count. Only the addresses of the arrays go into the journal
	// entry, not their contents.
	return state != nullptr && bitsChecks(func, bits) && regionChecks(func, count, state->regions, keys_offsets, sizes) &&
		regionChecks(func, count, state->regions, data_offsets, sizes);
}

bool RadixSort::dispatch(Compute &compute, Buffer &data, uint32_t keys_offset, uint32_t data_offset, uint32_t size, Flags flags, uint32_t bits) const {
	Journal::record("RadixSort::dispatch(keys_offset %u, data_offset %u, size %u, flags %u, bits %u)", keys_offset, data_offset, size, flags, bits);
	const char *func = "RadixSort::dispatch()";
	const RadixState *state = dispatchState<RadixState>(func, *this, FlagSingle, compute, data);
	// A single region can be checked fully: its size against the creation, its keys and its data
	// against the buffer.
	return state != nullptr && bitsChecks(func, bits) && regionInData(func, *state, data, keys_offset, data_offset, size);
}

bool RadixSort::dispatchIndirect(Compute &compute, Buffer &data, Buffer &count, Buffer &dispatch, uint32_t count_offset, uint32_t dispatch_offset,
	Flags flags, uint32_t bits, uint32_t max_size) const {
	Journal::record("RadixSort::dispatchIndirect(count buffer at %u, dispatch buffer at %u, flags %u, bits %u, max_size %u)", count_offset,
		dispatch_offset, flags, bits, max_size);
	const char *func = "RadixSort::dispatchIndirect()";
	const RadixState *state = dispatchState<RadixState>(func, *this, FlagIndirect | FlagMultiple, compute, data);
	// The number of regions is in the count buffer and unknown here, so one uint32_t must fit at
	// count_offset and one set of parameters at dispatch_offset.
	return state != nullptr && bitsChecks(func, bits) && bufferChecks(func, "count", count, count_offset, sizeof(uint32_t)) &&
		indirectChecks<RadixSort>(func, *state, 1, dispatch, dispatch_offset);
}

bool RadixSort::dispatchIndirect(Compute &compute, Buffer &data, uint32_t count, Buffer &dispatch, uint32_t offset, Flags flags, uint32_t bits,
	uint32_t max_size) const {
	Journal::record("RadixSort::dispatchIndirect(count %u, dispatch buffer at %u, flags %u, bits %u, max_size %u)", count, offset, flags, bits, max_size);
	const char *func = "RadixSort::dispatchIndirect()";
	const RadixState *state = dispatchState<RadixState>(func, *this, FlagIndirect | FlagMultiple, compute, data);
	// With the count given as an argument, room for that many parameters can be asked for.
	return state != nullptr && bitsChecks(func, bits) && indirectChecks<RadixSort>(func, *state, count, dispatch, offset);
}

bool RadixSort::dispatchIndirect(Compute &compute, Buffer &data, Buffer &dispatch, uint32_t offset, Flags flags, uint32_t bits, uint32_t max_size) const {
	Journal::record("RadixSort::dispatchIndirect(dispatch buffer at %u, flags %u, bits %u, max_size %u)", offset, flags, bits, max_size);
	const char *func = "RadixSort::dispatchIndirect()";
	const RadixState *state = dispatchState<RadixState>(func, *this, FlagIndirect | FlagSingle, compute, data);
	return state != nullptr && bitsChecks(func, bits) && indirectChecks<RadixSort>(func, *state, 1, dispatch, offset);
}

// ---- BitonicSort

void BitonicSort::clear() {
	Journal::record("BitonicSort::clear()");
	clearState<BitonicState>(*this);
}

bool BitonicSort::isCreated(Flags flags) const { return createdWith<BitonicState>(*this, flags); }

uint32_t BitonicSort::getDataSize() const { return fieldOf<BitonicState>(*this, &BitonicState::size); }

uint32_t BitonicSort::getGroupSize() const { return fieldOf<BitonicState>(*this, &BitonicState::groups); }

// Follows the group size, as the radix sort's getter does, with the bitonic sort's own
// ThreadElements.
uint32_t BitonicSort::getSortElements() const { return getGroupSize() * ThreadElements; }

uint32_t BitonicSort::getMaxRegions() const { return fieldOf<BitonicState>(*this, &BitonicState::regions); }

bool BitonicSort::create(const Device &device, Mode mode, uint32_t size, uint32_t groups, uint32_t regions, Async *async) {
	Journal::record("BitonicSort::create(mode %u, size %u, groups %u, regions %u, async %s)", mode, size, groups, regions, asyncText(async));
	return createBitonic(*this, flagOf(mode, NumModes), device, size, groups, regions, async);
}

bool BitonicSort::create(const Device &device, Flags flags, uint32_t size, uint32_t groups, uint32_t regions, Async *async) {
	Journal::record("BitonicSort::create(flags %u, size %u, groups %u, regions %u, async %s)", flags, size, groups, regions, asyncText(async));
	return createBitonic(*this, flags, device, size, groups, regions, async);
}

bool BitonicSort::dispatch(Compute &compute, Buffer &data, uint32_t count, const uint32_t *keys_offsets, const uint32_t *data_offsets, const uint32_t *sizes,
	Flags flags) const {
	Journal::record("BitonicSort::dispatch(count %u, keys_offsets 0x%llx, data_offsets 0x%llx, sizes 0x%llx, flags %u)", count, addressOf(keys_offsets),
		addressOf(data_offsets), addressOf(sizes), flags);
	const char *func = "BitonicSort::dispatch()";
	const BitonicState *state = dispatchState<BitonicState>(func, *this, FlagMultiple, compute, data);
	// The bitonic sort takes no bit count, so the two region checks follow directly on the state.
	return state != nullptr && regionChecks(func, count, state->regions, keys_offsets, sizes) && regionChecks(func, count, state->regions, data_offsets, sizes);
}

bool BitonicSort::dispatch(Compute &compute, Buffer &data, uint32_t keys_offset, uint32_t data_offset, uint32_t size, Flags flags) const {
	Journal::record("BitonicSort::dispatch(keys_offset %u, data_offset %u, size %u, flags %u)", keys_offset, data_offset, size, flags);
	const char *func = "BitonicSort::dispatch()";
	const BitonicState *state = dispatchState<BitonicState>(func, *this, FlagSingle, compute, data);
	// Uses the same region check as the radix sort, but the size limit comes straight from create
	// and was not narrowed by a scan.
	return state != nullptr && regionInData(func, *state, data, keys_offset, data_offset, size);
}

bool BitonicSort::dispatchIndirect(Compute &compute, Buffer &data, Buffer &count, Buffer &dispatch, uint32_t count_offset, uint32_t dispatch_offset,
	Flags flags) const {
	Journal::record("BitonicSort::dispatchIndirect(count buffer at %u, dispatch buffer at %u, flags %u)", count_offset, dispatch_offset, flags);
	const char *func = "BitonicSort::dispatchIndirect()";
	const BitonicState *state = dispatchState<BitonicState>(func, *this, FlagIndirect | FlagMultiple, compute, data);
	// The count is compared with nothing here because it is read from a buffer; the 1 stands for
	// the single set of parameters that must fit.
	return state != nullptr && bufferChecks(func, "count", count, count_offset, sizeof(uint32_t)) &&
		indirectChecks<BitonicSort>(func, *state, 1, dispatch, dispatch_offset);
}

bool BitonicSort::dispatchIndirect(Compute &compute, Buffer &data, uint32_t count, Buffer &dispatch, uint32_t offset, Flags flags) const {
	Journal::record("BitonicSort::dispatchIndirect(count %u, dispatch buffer at %u, flags %u)", count, offset, flags);
	const char *func = "BitonicSort::dispatchIndirect()";
	const BitonicState *state = dispatchState<BitonicState>(func, *this, FlagIndirect | FlagMultiple, compute, data);
	// A sort created for 2 regions refuses a count of 3 before the dispatch buffer is looked at.
	return state != nullptr && indirectChecks<BitonicSort>(func, *state, count, dispatch, offset);
}

bool BitonicSort::dispatchIndirect(Compute &compute, Buffer &data, Buffer &dispatch, uint32_t offset, Flags flags) const {
	Journal::record("BitonicSort::dispatchIndirect(dispatch buffer at %u, flags %u)", offset, flags);
	const char *func = "BitonicSort::dispatchIndirect()";
	const BitonicState *state = dispatchState<BitonicState>(func, *this, FlagIndirect | FlagSingle, compute, data);
	// Indirect support alone is not enough: the single mode must have been created too.
	return state != nullptr && indirectChecks<BitonicSort>(func, *state, 1, dispatch, offset);
}

} // namespace Kalvoren
