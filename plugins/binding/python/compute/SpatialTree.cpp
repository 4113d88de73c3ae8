#include "compute/SpatialTree.h"

#include "compute/Algorithm.h"
#include "compute/RadixSort.h"
#include "graphics/Buffer.h"
#include "graphics/Compute.h"
#include "graphics/Device.h"
#include "values/Accessors.h"

namespace Kalvoren {

namespace {

using Mode = SpatialTree::Mode;
using Hash = SpatialTree::Hash;
using Flags = SpatialTree::Flags;
using Node = SpatialTree::Node;

constexpr auto groupSizeOf = [](SpatialTree &tree) { return tree.getGroupSize(); };
constexpr auto boundsNodesOf = [](SpatialTree &tree) { return tree.getBoundsNodes(); };
constexpr auto maxNodesOf = [](SpatialTree &tree) { return tree.getMaxNodes(); };
constexpr auto maxRegionsOf = [](SpatialTree &tree) { return tree.getMaxRegions(); };
constexpr auto radixSortOf = [](SpatialTree &tree) { return tree.getRadixSort(); };
constexpr auto hashBufferOf = [](SpatialTree &tree) { return tree.getHashBuffer(); };
constexpr auto parentsBufferOf = [](SpatialTree &tree) { return tree.getParentsBuffer(); };
constexpr auto counterBufferOf = [](SpatialTree &tree) { return tree.getCounterBuffer(); };

// The mode and the flags forms differ only in their second argument.
template <class Kind>
bool createTree(SpatialTree &tree, const Device &device, Kind kind, RadixSort &sort, uint32_t size, uint32_t groups, uint32_t regions, Async *async) {
	return tree.create(device, kind, sort, size, groups, regions, async);
}

constexpr initproc SpatialTree_init = algorithmConstructor<"SpatialTree", SpatialTree>();

constexpr MethodDef SpatialTree_methods[] = {
	method<"SpatialTree::clear">(overload<"(void) -> void">([](SpatialTree &tree) { tree.clear(); })),
	method<"SpatialTree::isCreated">(overload<"(SpatialTree.Flags flags) -> bool", "I">([](SpatialTree &tree, Flags flags) { return tree.isCreated(flags); })),
	method<"SpatialTree::getGroupSize">(overload<"(void) -> uint32_t">(groupSizeOf)),
	method<"SpatialTree::getBoundsNodes">(overload<"(void) -> uint32_t">(boundsNodesOf)),
	method<"SpatialTree::getMaxNodes">(overload<"(void) -> uint32_t">(maxNodesOf)),
	method<"SpatialTree::getMaxRegions">(overload<"(void) -> uint32_t">(maxRegionsOf)),
	method<"SpatialTree::getRadixSort">(overload<"(void) -> RadixSort">(radixSortOf)),
	method<"SpatialTree::getHashBuffer">(overload<"(void) -> Buffer">(hashBufferOf)),
	method<"SpatialTree::getParentsBuffer">(overload<"(void) -> Buffer">(parentsBufferOf)),
	method<"SpatialTree::getCounterBuffer">(overload<"(void) -> Buffer">(counterBufferOf)),
	// a second argument given by position is a mode: the flags are given as `flags`
	method<"SpatialTree::create">(
		overload<"(const Device device, SpatialTree.Mode mode, RadixSort sort, uint32_t size, uint32_t groups, uint32_t regions, Async* async) -> bool",
			"OIOI|IIO", 256u, 1u, nullptr>(
			withoutLock([](SpatialTree &tree, const Device &device, Mode mode, RadixSort &sort, uint32_t size, uint32_t groups, uint32_t regions, Async *async) {
				return createTree(tree, device, mode, sort, size, groups, regions, async);
			})),
		overload<"(const Device device, SpatialTree.Flags flags, RadixSort sort, uint32_t size, uint32_t groups, uint32_t regions, Async* async) -> bool",
			"OIOI|IIO", 256u, 1u, nullptr>(
			withoutLock([](SpatialTree &tree, const Device &device, Flags flags, RadixSort &sort, uint32_t size, uint32_t groups, uint32_t regions, Async *async) {
				return createTree(tree, device, flags, sort, size, groups, regions, async);
			}))),
	// six or seven positional arguments take the several-region form: its fourth to sixth are a
	// count and two addresses
	method<"SpatialTree::dispatch">(
		overload<"(Compute compute, SpatialTree.Hash hash, Buffer nodes, uint32_t count, const uint32_t* offsets, const uint32_t* sizes, "
				 "SpatialTree.Flags flags) -> bool",
			"OIOInn|I", 0u>([](SpatialTree &tree, Compute &compute, Hash hash, Buffer &nodes, uint32_t count, Address<const uint32_t *, "count"> offsets, Address<const uint32_t *, "count"> sizes,
								Flags flags) { return tree.dispatch(compute, hash, nodes, count, offsets, sizes, flags); }),
		overload<"(Compute compute, SpatialTree.Hash hash, Buffer nodes, uint32_t offset, uint32_t size, SpatialTree.Flags flags) -> bool", "OIOII|I", 0u>(
			[](SpatialTree &tree, Compute &compute, Hash hash, Buffer &nodes, uint32_t offset, uint32_t size, Flags flags) {
				return tree.dispatch(compute, hash, nodes, offset, size, flags);
			})),
	method<"SpatialTree::dispatchIndirect">(
		overload<"(Compute compute, SpatialTree.Hash hash, Buffer nodes, uint32_t count, Buffer dispatch, uint32_t offset, uint32_t max_size) -> bool",
			"OIOIOI|I", 0xffffffffu>([](SpatialTree &tree, Compute &compute, Hash hash, Buffer &nodes, uint32_t count, Buffer &dispatch, uint32_t offset,
										 uint32_t max_size) { return tree.dispatchIndirect(compute, hash, nodes, count, dispatch, offset, max_size); }),
		overload<"(Compute compute, SpatialTree.Hash hash, Buffer nodes, Buffer dispatch, uint32_t offset, uint32_t max_size) -> bool", "OIOOI|I",
			0xffffffffu>([](SpatialTree &tree, Compute &compute, Hash hash, Buffer &nodes, Buffer &dispatch, uint32_t offset, uint32_t max_size) {
			return tree.dispatchIndirect(compute, hash, nodes, dispatch, offset, max_size);
		})),
};

constexpr PyGetSetDef SpatialTree_getsets[] = {
	property<"group_size">(groupSizeOf),
	property<"bounds_nodes">(boundsNodesOf),
	property<"max_nodes">(maxNodesOf),
	property<"max_regions">(maxRegionsOf),
	property<"radix_sort">(radixSortOf),
	property<"hash_buffer">(hashBufferOf),
	property<"parents_buffer">(parentsBufferOf),
	property<"counter_buffer">(counterBufferOf),
};

const Constant SpatialTree_constants[] = {
	{"ModeSingle", SpatialTree::ModeSingle},
	{"ModeMultiple", SpatialTree::ModeMultiple},
	{"NumModes", SpatialTree::NumModes},
	{"HashXYZ10", SpatialTree::HashXYZ10},
	{"HashXYZ9", SpatialTree::HashXYZ9},
	{"HashXYZ8", SpatialTree::HashXYZ8},
	{"HashXY15", SpatialTree::HashXY15},
	{"HashXY14", SpatialTree::HashXY14},
	{"HashXY12", SpatialTree::HashXY12},
	{"HashXY10", SpatialTree::HashXY10},
	{"FlagNone", SpatialTree::FlagNone},
	{"FlagSingle", SpatialTree::FlagSingle},
	{"FlagMultiple", SpatialTree::FlagMultiple},
	{"FlagUpdate", SpatialTree::FlagUpdate},
	{"FlagOptimize", SpatialTree::FlagOptimize},
	{"FlagTracing", SpatialTree::FlagTracing},
	{"FlagScratch", SpatialTree::FlagScratch},
	{"FlagAtomic", SpatialTree::FlagAtomic},
	{"FlagSingleUpdate", SpatialTree::FlagSingleUpdate},
	{"FlagMultipleUpdate", SpatialTree::FlagMultipleUpdate},
	{"FlagSingleOptimize", SpatialTree::FlagSingleOptimize},
	{"FlagMultipleOptimize", SpatialTree::FlagMultipleOptimize},
	{"FlagsAll", SpatialTree::FlagsAll},
	{"FlagsAllOptimize", SpatialTree::FlagsAllOptimize},
};

// The node's bounds are vectors at their places in the record; the other fields are members.
using NodeFrame = RecordType<Node>;
const PyGetSetDef SpatialTreeNode_getsets[] = {
	{"bound_min", PyAccessor<Vector3f>::get, PyAccessor<Vector3f>::set, "", reinterpret_cast<void *>(NodeFrame::Offset + offsetof(Node, bound_min))},
	{"bound_max", PyAccessor<Vector3f>::get, PyAccessor<Vector3f>::set, "", reinterpret_cast<void *>(NodeFrame::Offset + offsetof(Node, bound_max))},
};

const RecordField SpatialTreeNode_fields[] = {
	KALVOREN_RECORD_FIELD(Node, is_enabled),
	KALVOREN_RECORD_FIELD(Node, data),
	KALVOREN_RECORD_FIELD(Node, left),
	KALVOREN_RECORD_FIELD(Node, right),
	KALVOREN_RECORD_FIELD(Node, parent),
	KALVOREN_RECORD_FIELD(Node, spatial),
};

const RecordField SpatialTreeDispatchParameters_fields[] = {
	KALVOREN_RECORD_FIELD(SpatialTree::DispatchParameters, offset),
	KALVOREN_RECORD_FIELD(SpatialTree::DispatchParameters, size),
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(SpatialTree,
	{.init = SpatialTree_init, .methods = SpatialTree_methods, .getsets = SpatialTree_getsets, .constants = SpatialTree_constants})
KALVOREN_RECORD_DEFINE(SpatialTreeNode, {.fields = SpatialTreeNode_fields, .getsets = SpatialTreeNode_getsets})
KALVOREN_RECORD_DEFINE(SpatialTreeDispatchParameters, {.fields = SpatialTreeDispatchParameters_fields})
