/*
 * Exposes SpatialTree to Python by building constant tables and handing them to the type
 * definitions at the end. The arguments of a script call are matched against a method's formats,
 * converted to C++ references and integers, and passed by a small lambda to the engine object,
 * whose result goes back to the script. Two plain records, the tree node and the indirect dispatch
 * parameters, are defined beside the class from their own field tables.
 */
#include "compute/SpatialTree.h"

#include "compute/Algorithm.h"
#include "compute/RadixSort.h"
#include "graphics/Buffer.h"
#include "graphics/Compute.h"
#include "graphics/Device.h"
#include "values/Accessors.h"

namespace Kalvoren {

namespace {

using Hash = SpatialTree::Hash;
using Flags = SpatialTree::Flags;
using Node = SpatialTree::Node;

constexpr initproc SpatialTree_init = algorithmConstructor<"SpatialTree", SpatialTree>();

// classMembers splits this one list into the methods and getsets arrays that the definition below
// takes. An accessor holds a getter name and a property name over the same member call, so
// getGroupSize and group_size cannot drift apart. Letters after the bar in a format are optional,
// and the trailing template arguments are their defaults in order.
constexpr auto SpatialTree_members = classMembers(
	method<"SpatialTree::clear">(overload<"(void) -> void">([](SpatialTree &tree) { tree.clear(); })),
	method<"SpatialTree::isCreated">(overload<"(SpatialTree.Flags flags) -> bool", "I">([](SpatialTree &tree, Flags flags) { return tree.isCreated(flags); })),
	accessor<"getGroupSize", "(void) -> uint32_t", "group_size">(memberCall<&SpatialTree::getGroupSize>),
	accessor<"getBoundsNodes", "(void) -> uint32_t", "bounds_nodes">(memberCall<&SpatialTree::getBoundsNodes>),
	accessor<"getMaxNodes", "(void) -> uint32_t", "max_nodes">(memberCall<&SpatialTree::getMaxNodes>),
	accessor<"getMaxRegions", "(void) -> uint32_t", "max_regions">(memberCall<&SpatialTree::getMaxRegions>),
	accessor<"getRadixSort", "(void) -> RadixSort", "radix_sort">(memberCall<&SpatialTree::getRadixSort>),
	accessor<"getHashBuffer", "(void) -> Buffer", "hash_buffer">(memberCall<&SpatialTree::getHashBuffer>),
	accessor<"getParentsBuffer", "(void) -> Buffer", "parents_buffer">(memberCall<&SpatialTree::getParentsBuffer>),
	accessor<"getCounterBuffer", "(void) -> Buffer", "counter_buffer">(memberCall<&SpatialTree::getCounterBuffer>),
	algorithmCreate<SpatialTree, "SpatialTree::create", "RadixSort sort, uint32_t size, uint32_t groups, uint32_t regions, Async* async", "OIOI|IIO", 256u, 1u, nullptr>(
		[](SpatialTree &tree, const Device &device, auto kind, RadixSort &sort, uint32_t size, uint32_t groups, uint32_t regions, Async *async) {
			return tree.create(device, kind, sort, size, groups, regions, async);
		}),
	// six or seven positional arguments take the several-region form: its fourth to sixth are a
	// count and two addresses
	method<"SpatialTree::dispatch">(
		overload<"(Compute compute, SpatialTree.Hash hash, Buffer nodes, uint32_t count, const uint32_t* offsets, const uint32_t* sizes, "
				 "SpatialTree.Flags flags) -> bool",
			"OIOInn|I", 0u>([](SpatialTree &tree, Compute &compute, Hash hash, Buffer &nodes, uint32_t count, RegionArray offsets, RegionArray sizes,
								Flags flags) { return tree.dispatch(compute, hash, nodes, count, offsets, sizes, flags); }),
		overload<"(Compute compute, SpatialTree.Hash hash, Buffer nodes, uint32_t offset, uint32_t size, SpatialTree.Flags flags) -> bool", "OIOII|I", 0u>(
			[](SpatialTree &tree, Compute &compute, Hash hash, Buffer &nodes, uint32_t offset, uint32_t size, Flags flags) {
				// Five positional arguments land here with flags 0, because the form above needs
				// at least six.
				return tree.dispatch(compute, hash, nodes, offset, size, flags);
			})),
	method<"SpatialTree::dispatchIndirect">(
		overload<"(Compute compute, SpatialTree.Hash hash, Buffer nodes, uint32_t count, Buffer dispatch, uint32_t offset, uint32_t max_size) -> bool",
			"OIOIOI|I", 0xffffffffu>([](SpatialTree &tree, Compute &compute, Hash hash, Buffer &nodes, uint32_t count, Buffer &dispatch, uint32_t offset,
										 uint32_t max_size) { return tree.dispatchIndirect(compute, hash, nodes, count, dispatch, offset, max_size); }),
		overload<"(Compute compute, SpatialTree.Hash hash, Buffer nodes, Buffer dispatch, uint32_t offset, uint32_t max_size) -> bool", "OIOOI|I",
			0xffffffffu>([](SpatialTree &tree, Compute &compute, Hash hash, Buffer &nodes, Buffer &dispatch, uint32_t offset, uint32_t max_size) {
			// Six arguments fit both forms in number; the fourth tells them apart, an integer
			// count above and the dispatch Buffer here. An omitted max_size arrives as 0xffffffff,
			// the largest uint32_t.
			return tree.dispatchIndirect(compute, hash, nodes, dispatch, offset, max_size);
		})));

// The names are written out by hand, so an enumerator added to the engine has to be added here too
// before scripts can read it from the class.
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
// The closure pointer is not an address but a byte offset from the start of the Python object:
// where the record begins plus where the vector lies in it. If the record began at byte 16 and the
// vector lay 32 bytes into it, the closure would be 48. That lets one get and set pair serve both
// bounds.
const PyGetSetDef SpatialTreeNode_getsets[] = {
	{"bound_min", PyAccessor<Vector3f>::get, PyAccessor<Vector3f>::set, "", reinterpret_cast<void *>(NodeFrame::Offset + offsetof(Node, bound_min))},
	{"bound_max", PyAccessor<Vector3f>::get, PyAccessor<Vector3f>::set, "", reinterpret_cast<void *>(NodeFrame::Offset + offsetof(Node, bound_max))},
};

// The two bounds are left out on purpose, since the getsets above already define those names.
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

// The tables sit in an unnamed namespace, so these definitions must stay in the same source file
// and below them. Designated initializers have to follow the declaration order of the members they
// set.
KALVOREN_HANDLE_DEFINE(SpatialTree,
	{.init = SpatialTree_init, .methods = SpatialTree_members.methods, .getsets = SpatialTree_members.getsets, .constants = SpatialTree_constants})
KALVOREN_RECORD_DEFINE(SpatialTreeNode, {.fields = SpatialTreeNode_fields, .getsets = SpatialTreeNode_getsets})
KALVOREN_RECORD_DEFINE(SpatialTreeDispatchParameters, {.fields = SpatialTreeDispatchParameters_fields})
