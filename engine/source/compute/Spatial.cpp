/*
 * Sets up a spatial grid and a spatial tree on top of a radix sort and checks their dispatches.
 * Unlike the radix sort with its scan, neither creates the sort it is given: it has to be ready
 * beforehand, and its data size limits theirs. The grid keeps little more than that handle, while
 * createTree also allocates the tree's hash, parent and counter buffers. Tree dispatches pass
 * through dispatchState, grid dispatches read their state directly, and the indirect ones of both
 * ask through indirectSort whether the sort can work indirectly.
 */
#include <Kalvoren/SpatialGrid.h>
#include <Kalvoren/SpatialTree.h>

#include "source/compute/Algorithm.h"

#include <algorithm>

namespace Kalvoren {

namespace {

struct GridState {
	// The grid has no modes to store, so a plain bool marks a finished creation where the other
	// states use flags.
	bool created = false;
	uint32_t groups = 0;
	// Also supplies the grid's size limit, as the grid stores none of its own.
	RadixSort sort = GraphicsAccess::empty<RadixSort>();
};

struct TreeState {
	// Keeps the update and optimize flags beside the modes, because dispatchState compares a
	// dispatch's request with them.
	uint32_t flags = 0;  // the modes and flags created; 0 while not created
	uint32_t groups = 0;
	uint32_t regions = 0;
	// Counted in leaves, not nodes; treeNodes() converts.
	uint32_t size = 0;
	RadixSort sort = GraphicsAccess::empty<RadixSort>();
	// Two uint32_t a leaf.
	Buffer hashes = GraphicsAccess::empty<Buffer>();
	// One uint32_t a node, so it follows treeNodes() and not the number of leaves.
	Buffer parents = GraphicsAccess::empty<Buffer>();
	// Four uint32_t a region, independent of the tree's size.
	Buffer counter = GraphicsAccess::empty<Buffer>();
};

// A node of the tree, and the nodes of a tree of size leaves.
constexpr uint64_t NodeSize = sizeof(SpatialTree::Node);
// A binary tree with n leaves has n - 1 inner nodes: 5 leaves make 9 nodes. Zero is handled apart
// because 2 * 0 - 1 would wrap to the largest uint64_t.
uint64_t treeNodes(uint64_t size) { return size != 0 ? 2 * size - 1 : 0; }

// Fixes the node layout at compile time. NodeSize turns node offsets into bytes, so a field added,
// moved or padded differently stops the build here instead of shifting the ranges.
static_assert(sizeof(SpatialTree::Node) == 48 && offsetof(SpatialTree::Node, is_enabled) == 12 && offsetof(SpatialTree::Node, bound_max) == 16 &&
	offsetof(SpatialTree::Node, spatial) == 44);

// Resets the state it finds, then checks, allocates and stores, in that order. The fields are
// written only once the three buffers exist, so a failure on the way leaves the tree not created.
bool createTree(SpatialTree &tree, uint32_t flags, const Device &device, RadixSort &sort, uint32_t size, uint32_t groups, uint32_t regions, Async *async) {
	const char *func = "SpatialTree::create()";
	TreeState *state = stateOf<TreeState>(func, tree);
	if(state == nullptr) return false;
	*state = TreeState();
	return prepareOn(func, async, [&] {
		// The mode bits alone, without update, optimize or other flags; the same bits are then put
		// to the sort, so the modes of both classes must have equal values.
		uint32_t modes = modesOf(flags, SpatialTree::NumModes);
		if(!createChecks(func, device, modes) || !groupChecks(func, device, groups) || !sizeChecks(func, "regions", regions, ~0u)) return false;
		// the tree sorts its hashes with the sort, in the tree's modes
		if(!sort.isCreated(RadixSort::Flags(modes))) return algorithmError("%s: the sort is not created for modes %u", func, modes);
		// Comes after the test of the sort because the limit is read from it: with a sort made for
		// 50000 elements, a tree of 60000 leaves is refused.
		if(!sizeChecks(func, "size", size, sort.getDataSize())) return false;
		// For 1000 leaves and 16 regions this asks for 8000 bytes of hashes, 1999 * 4 = 7996 bytes
		// of parents and 16 * 16 = 256 bytes of counters.
		Buffer hashes = device.createBuffer(Buffer::FlagStorage, size_t(size) * 2 * sizeof(uint32_t));
		Buffer parents = device.createBuffer(Buffer::FlagStorage, size_t(treeNodes(size)) * sizeof(uint32_t));
		Buffer counter = device.createBuffer(Buffer::FlagStorage, size_t(regions) * 4 * sizeof(uint32_t));
		// One test covers the three buffers, so a single missing one is enough to fail the
		// creation.
		if(!hashes.isCreated() || !parents.isCreated() || !counter.isCreated()) return algorithmError("%s: no buffers for %u leaves", func, size);
		state->flags = flags;
		state->groups = groups;
		state->regions = regions;
		state->size = size;
		state->sort = sort;
		state->hashes = hashes;
		state->parents = parents;
		state->counter = counter;
		return true;
	});
}

// The state of a tree created with the flags needed (the update and optimize flags a dispatch asks
// for included), a hash it knows, and the compute and nodes buffer ready.
const TreeState *dispatchState(const char *func, const SpatialTree &tree, uint32_t needed, uint32_t flags, uint32_t hash, const Compute &compute,
	const Buffer &nodes) {
	const TreeState *state = stateOf<TreeState>(func, tree);
	// Other bits of flags are masked out, so they do not have to be named at creation. Asking for
	// an update on a tree made without FlagUpdate is refused, even if its mode fits.
	needed |= flags & (SpatialTree::FlagUpdate | SpatialTree::FlagOptimize);
	if(state == nullptr || !flagsChecks(func, state->flags, needed)) return nullptr;
	if(hash >= SpatialTree::NumHashes) {
		algorithmError("%s: hash %u is not one of the %u", func, hash, uint32_t(SpatialTree::NumHashes));
		return nullptr;
	}
	if(!computeChecks(func, compute) || !bufferChecks(func, "nodes", nodes)) return nullptr;
	return state;
}

// The indirect dispatches read their regions through the sort's indirect dispatch.
bool indirectSort(const char *func, const RadixSort &sort) {
	// Tested at the dispatch and not in create, so a tree or grid on a sort without indirect
	// support can still be created and used directly.
	return sort.isCreated(RadixSort::FlagIndirect) || algorithmError("%s: the sort is not created with indirect dispatches", func);
}

} // namespace

KALVOREN_HANDLE_DEFINE(SpatialGrid, AlgorithmObject<GridState>)
KALVOREN_HANDLE_DEFINE(SpatialTree, AlgorithmObject<TreeState>)

// ---- SpatialGrid

void SpatialGrid::clear() {
	Journal::record("SpatialGrid::clear()");
	clearState<GridState>(*this);
}

bool SpatialGrid::isCreated() const {
	const GridState *state = stateOf<GridState>(*this);
	return state != nullptr && state->created;
}

uint32_t SpatialGrid::getGroupSize() const { return fieldOf<GridState>(*this, &GridState::groups); }

RadixSort SpatialGrid::getRadixSort() const { return fieldOf<GridState>(*this, &GridState::sort, GraphicsAccess::empty<RadixSort>()); }

// Takes no Async and checks within the call. The earlier state is dropped before the checks, so a
// refused create leaves the grid not created.
bool SpatialGrid::create(const Device &device, RadixSort &sort, uint32_t groups) {
	Journal::record("SpatialGrid::create(sort, groups %u)", groups);
	const char *func = "SpatialGrid::create()";
	GridState *state = stateOf<GridState>(func, *this);
	if(state == nullptr) return false;
	*state = GridState();
	// The 1 fills the place of a mode mask, since the grid has no modes of its own.
	if(!createChecks(func, device, 1) || !groupChecks(func, device, groups)) return false;
	// A grid dispatch covers one region, which is why the sort must have the single mode.
	if(!sort.isCreated(RadixSort::FlagSingle)) return algorithmError("%s: the sort is not created for single dispatches", func);
	*state = GridState{true, groups, sort};
	return true;
}

bool SpatialGrid::dispatch(Compute &compute, Buffer &data, uint32_t offset, uint32_t size, uint32_t bits) const {
	Journal::record("SpatialGrid::dispatch(offset %u, size %u, bits %u)", offset, size, bits);
	const char *func = "SpatialGrid::dispatch()";
	const GridState *state = stateOf<GridState>(func, *this);
	// Both cases return false. The message is meant for a handle that has a state but no finished
	// creation; a null state skips it.
	if(state == nullptr || !state->created) return state != nullptr && algorithmError("%s: not created", func);
	// The size is measured against the sort's data size, since the sort has to hold the grid's
	// elements.
	return computeChecks(func, compute) && bufferChecks(func, "data", data) && sizeChecks(func, "size", size, state->sort.getDataSize()) &&
		bitsChecks(func, bits);
}

bool SpatialGrid::dispatchIndirect(Compute &compute, Buffer &data, Buffer &dispatch, uint32_t offset, uint32_t max_size) const {
	Journal::record("SpatialGrid::dispatchIndirect(dispatch buffer at %u, max_size %u)", offset, max_size);
	const char *func = "SpatialGrid::dispatchIndirect()";
	const GridState *state = stateOf<GridState>(func, *this);
	if(state == nullptr || !state->created) return state != nullptr && algorithmError("%s: not created", func);
	// The sort is asked first: without indirect support the buffers do not matter.
	return indirectSort(func, state->sort) && computeChecks(func, compute) && bufferChecks(func, "data", data) &&
		bufferChecks(func, "dispatch", dispatch, offset, sizeof(DispatchParameters));
}

// ---- SpatialTree

void SpatialTree::clear() {
	Journal::record("SpatialTree::clear()");
	clearState<TreeState>(*this);
}

bool SpatialTree::isCreated(Flags flags) const { return createdWith<TreeState>(*this, flags); }

uint32_t SpatialTree::getGroupSize() const { return fieldOf<TreeState>(*this, &TreeState::groups); }

// A group refits the bounds of two nodes a thread.
uint32_t SpatialTree::getBoundsNodes() const { return getGroupSize() * 2; }

uint32_t SpatialTree::getMaxNodes() const {
	const TreeState *state = stateOf<TreeState>(*this);
	// Formed in 64 bits and then cut: 2^31 leaves give 2^32 - 1 nodes, which just fits, while one
	// leaf more would pass the range of uint32_t.
	return state != nullptr ? uint32_t(std::min<uint64_t>(treeNodes(state->size), Maxu32)) : 0;
}

uint32_t SpatialTree::getMaxRegions() const { return fieldOf<TreeState>(*this, &TreeState::regions); }

// The caller's sort as stored by create, or an empty one if the handle has no state.
RadixSort SpatialTree::getRadixSort() const { return fieldOf<TreeState>(*this, &TreeState::sort, GraphicsAccess::empty<RadixSort>()); }

Buffer SpatialTree::getHashBuffer() const { return fieldOf<TreeState>(*this, &TreeState::hashes, GraphicsAccess::empty<Buffer>()); }

Buffer SpatialTree::getParentsBuffer() const { return fieldOf<TreeState>(*this, &TreeState::parents, GraphicsAccess::empty<Buffer>()); }

Buffer SpatialTree::getCounterBuffer() const { return fieldOf<TreeState>(*this, &TreeState::counter, GraphicsAccess::empty<Buffer>()); }

bool SpatialTree::create(const Device &device, Mode mode, RadixSort &sort, uint32_t size, uint32_t groups, uint32_t regions, Async *async) {
	Journal::record("SpatialTree::create(mode %u, sort, size %u, groups %u, regions %u, async %s)", mode, size, groups, regions, asyncText(async));
	return createTree(*this, flagOf(mode, NumModes), device, sort, size, groups, regions, async);
}

bool SpatialTree::create(const Device &device, Flags flags, RadixSort &sort, uint32_t size, uint32_t groups, uint32_t regions, Async *async) {
	Journal::record("SpatialTree::create(flags %u, sort, size %u, groups %u, regions %u, async %s)", flags, size, groups, regions, asyncText(async));
	return createTree(*this, flags, device, sort, size, groups, regions, async);
}

bool SpatialTree::dispatch(Compute &compute, Hash hash, Buffer &nodes, uint32_t count, const uint32_t *offsets, const uint32_t *sizes, Flags flags) const {
	Journal::record("SpatialTree::dispatch(hash %u, count %u, offsets 0x%llx, sizes 0x%llx, flags %u)", hash, count, addressOf(offsets), addressOf(sizes),
		flags);
	const char *func = "SpatialTree::dispatch()";
	const TreeState *state = dispatchState(func, *this, FlagMultiple, flags, hash, compute, nodes);
	// The flags of the dispatch were already held against the creation in dispatchState, so the
	// regions are what is left to check.
	return state != nullptr && regionChecks(func, count, state->regions, offsets, sizes);
}

bool SpatialTree::dispatch(Compute &compute, Hash hash, Buffer &nodes, uint32_t offset, uint32_t size, Flags flags) const {
	Journal::record("SpatialTree::dispatch(hash %u, offset %u, size %u, flags %u)", hash, offset, size, flags);
	const char *func = "SpatialTree::dispatch()";
	const TreeState *state = dispatchState(func, *this, FlagSingle, flags, hash, compute, nodes);
	// Offset counts nodes while size counts leaves, so only the size goes through treeNodes().
	// Offset 10 with 100 leaves starts at byte 480 and needs 199 * 48 = 9552 bytes.
	return state != nullptr && sizeChecks(func, "size", size, state->size) &&
		bufferChecks(func, "nodes", nodes, uint64_t(offset) * NodeSize, treeNodes(size) * NodeSize);
}

bool SpatialTree::dispatchIndirect(Compute &compute, Hash hash, Buffer &nodes, uint32_t count, Buffer &dispatch, uint32_t offset, uint32_t max_size) const {
	Journal::record("SpatialTree::dispatchIndirect(hash %u, count %u, dispatch buffer at %u, max_size %u)", hash, count, offset, max_size);
	const char *func = "SpatialTree::dispatchIndirect()";
	// FlagNone because this call has no flags argument: the tree needs just its mode here, and
	// indirect support is asked of the sort instead.
	const TreeState *state = dispatchState(func, *this, FlagMultiple, FlagNone, hash, compute, nodes);
	// The count is bounded before it sizes the parameters, and the product is formed in 64 bits.
	return state != nullptr && indirectSort(func, state->sort) && sizeChecks(func, "count", count, state->regions) &&
		bufferChecks(func, "dispatch", dispatch, offset, uint64_t(count) * sizeof(DispatchParameters));
}

bool SpatialTree::dispatchIndirect(Compute &compute, Hash hash, Buffer &nodes, Buffer &dispatch, uint32_t offset, uint32_t max_size) const {
	Journal::record("SpatialTree::dispatchIndirect(hash %u, dispatch buffer at %u, max_size %u)", hash, offset, max_size);
	const char *func = "SpatialTree::dispatchIndirect()";
	const TreeState *state = dispatchState(func, *this, FlagSingle, FlagNone, hash, compute, nodes);
	// One set of parameters must fit at the byte offset. The tree's node range is not known here,
	// since its region comes from the dispatch buffer.
	return state != nullptr && indirectSort(func, state->sort) && bufferChecks(func, "dispatch", dispatch, offset, sizeof(DispatchParameters));
}

} // namespace Kalvoren
