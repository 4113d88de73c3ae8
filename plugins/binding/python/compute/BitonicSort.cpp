/*
 * Makes the C++ BitonicSort callable from Python. Each method entry pairs a signature text and an
 * argument format with a lambda, and a call runs the lambda of the first overload its arguments
 * fit, which forwards to the C++ object. The lambdas keep no state and test nothing about earlier
 * calls, so creating the sort before dispatching it is up to the script. The tables built here
 * take effect through the two macros at the end.
 */
#include "compute/BitonicSort.h"

#include "compute/Algorithm.h"
#include "graphics/Buffer.h"
#include "graphics/Compute.h"
#include "graphics/Device.h"

namespace Kalvoren {

namespace {

using Flags = BitonicSort::Flags;

constexpr initproc BitonicSort_init = algorithmConstructor<"BitonicSort", BitonicSort>();

// In a format, the letters after `|` are optional arguments, and the values after the format
// string are their defaults in the same order. For create, `OII|IIO` covers device, kind and size,
// then groups 256, regions 1 and no async; device and kind have letters but are left out of the
// signature text. An accessor entry carries two names, such as getDataSize and data_size, for one
// C++ getter.
constexpr auto BitonicSort_members = classMembers(
	method<"BitonicSort::clear">(overload<"(void) -> void">([](BitonicSort &sort) { sort.clear(); })),
	method<"BitonicSort::isCreated">(
		overload<"(BitonicSort.Flags flags) -> bool", "I">([](BitonicSort &sort, Flags flags) { return sort.isCreated(flags); })),
	accessor<"getDataSize", "(void) -> uint32_t", "data_size">(memberCall<&BitonicSort::getDataSize>),
	accessor<"getGroupSize", "(void) -> uint32_t", "group_size">(memberCall<&BitonicSort::getGroupSize>),
	accessor<"getSortElements", "(void) -> uint32_t", "sort_elements">(memberCall<&BitonicSort::getSortElements>),
	accessor<"getMaxRegions", "(void) -> uint32_t", "max_regions">(memberCall<&BitonicSort::getMaxRegions>),
	algorithmCreate<BitonicSort, "BitonicSort::create", "uint32_t size, uint32_t groups, uint32_t regions, Async* async", "OII|IIO", 256u, 1u, nullptr>(
		[](BitonicSort &sort, const Device &device, auto kind, uint32_t size, uint32_t groups, uint32_t regions, Async *async) {
			// `auto` leaves the type of kind to algorithmCreate, and C++ overload resolution picks
			// the create that takes it.
			return sort.create(device, kind, size, groups, regions, async);
		}),
	method<"BitonicSort::dispatch">(
		overload<"(Compute compute, Buffer data, uint32_t count, const uint32_t* keys_offsets, const uint32_t* data_offsets, const uint32_t* sizes, "
				 "BitonicSort.Flags flags) -> bool",
			"OOInnn|I", 0u>([](BitonicSort &sort, Compute &compute, Buffer &data, uint32_t count, RegionArray keys_offsets, RegionArray data_offsets,
								RegionArray sizes, Flags flags) { return sort.dispatch(compute, data, count, keys_offsets, data_offsets, sizes, flags); }),
		overload<"(Compute compute, Buffer data, uint32_t keys_offset, uint32_t data_offset, uint32_t size, BitonicSort.Flags flags) -> bool", "OOIII|I",
			0u>([](BitonicSort &sort, Compute &compute, Buffer &data, uint32_t keys_offset, uint32_t data_offset, uint32_t size, Flags flags) {
			// Five arguments can reach only this form, since the array form needs six: (compute,
			// data, 0, 1024, 256) gives keys_offset 0, data_offset 1024, size 256 and flags 0. Six
			// arguments fit both forms in number, and the array form is tried first.
			return sort.dispatch(compute, data, keys_offset, data_offset, size, flags);
		})),
	method<"BitonicSort::dispatchIndirect">(
		overload<"(Compute compute, Buffer data, Buffer count, Buffer dispatch, uint32_t count_offset, uint32_t dispatch_offset, BitonicSort.Flags flags) "
				 "-> bool",
			"OOOOII|I", 0u>([](BitonicSort &sort, Compute &compute, Buffer &data, Buffer &count, Buffer &dispatch, uint32_t count_offset,
								uint32_t dispatch_offset, Flags flags) {
			// Six arguments also fit the next form in number; a Buffer in third place, where that
			// form wants an integer, selects this one.
			return sort.dispatchIndirect(compute, data, count, dispatch, count_offset, dispatch_offset, flags);
		}),
		overload<"(Compute compute, Buffer data, uint32_t count, Buffer dispatch, uint32_t offset, BitonicSort.Flags flags) -> bool", "OOIOI|I", 0u>(
			[](BitonicSort &sort, Compute &compute, Buffer &data, uint32_t count, Buffer &dispatch, uint32_t offset, Flags flags) {
				return sort.dispatchIndirect(compute, data, count, dispatch, offset, flags);
			}),
		overload<"(Compute compute, Buffer data, Buffer dispatch, uint32_t offset, BitonicSort.Flags flags) -> bool", "OOOI|I", 0u>(
			[](BitonicSort &sort, Compute &compute, Buffer &data, Buffer &dispatch, uint32_t offset, Flags flags) {
				// The call (compute, data, dispatch, 0, flags) has five arguments, too few for the
				// first form, and a Buffer where the second wants its integer count, so it lands
				// here.
				return sort.dispatchIndirect(compute, data, dispatch, offset, flags);
			})));

// Python sees just the enumerators that have a row here, so one added to the C++ enums needs its
// own row.
const Constant BitonicSort_constants[] = {
	{"ModeSingle", BitonicSort::ModeSingle},
	{"ModeMultiple", BitonicSort::ModeMultiple},
	{"NumModes", BitonicSort::NumModes},
	{"FlagNone", BitonicSort::FlagNone},
	{"FlagSingle", BitonicSort::FlagSingle},
	{"FlagMultiple", BitonicSort::FlagMultiple},
	{"FlagIndirect", BitonicSort::FlagIndirect},
	{"FlagOrder", BitonicSort::FlagOrder},
	{"FlagsAll", BitonicSort::FlagsAll},
};

// The same three values that the single-region dispatch takes as arguments, here as fields of the
// C++ struct.
const RecordField BitonicSortDispatchParameters_fields[] = {
	KALVOREN_RECORD_FIELD(BitonicSort::DispatchParameters, keys_offset),
	KALVOREN_RECORD_FIELD(BitonicSort::DispatchParameters, data_offset),
	KALVOREN_RECORD_FIELD(BitonicSort::DispatchParameters, size),
};

} // namespace

} // namespace Kalvoren

// The tables above have internal linkage, so these definitions have to stay in this source file
// and below them.
KALVOREN_HANDLE_DEFINE(BitonicSort,
	{.init = BitonicSort_init, .methods = BitonicSort_members.methods, .getsets = BitonicSort_members.getsets, .constants = BitonicSort_constants})
KALVOREN_RECORD_DEFINE(BitonicSortDispatchParameters, {.fields = BitonicSortDispatchParameters_fields})
