/*
 * Gives Python the C++ RadixSort. The sort is built on a second bound class: create takes a
 * PrefixScan, which the script must therefore construct beforehand, and getPrefixScan returns one.
 * Direct dispatches get their offsets and sizes from the call, indirect ones take a dispatch
 * buffer, and both accept flags and a number of bits. The overloads of a method differ in the
 * number and types of their arguments, and each lambda forwards to the matching C++ overload
 * without keeping state.
 */
#include "compute/RadixSort.h"

#include "compute/Algorithm.h"
#include "compute/PrefixScan.h"
#include "graphics/Buffer.h"
#include "graphics/Compute.h"
#include "graphics/Device.h"

namespace Kalvoren {

namespace {

using Flags = RadixSort::Flags;

constexpr initproc RadixSort_init = algorithmConstructor<"RadixSort", RadixSort>();

// Two getters return bound objects, not numbers: a PrefixScan and a Buffer. Converting them needs
// the handle types of those classes, which is why their binding headers are included above.
constexpr auto RadixSort_members = classMembers(
	method<"RadixSort::clear">(overload<"(void) -> void">([](RadixSort &sort) { sort.clear(); })),
	method<"RadixSort::isCreated">(overload<"(RadixSort.Flags flags) -> bool", "I">([](RadixSort &sort, Flags flags) { return sort.isCreated(flags); })),
	accessor<"getDataSize", "(void) -> uint32_t", "data_size">(memberCall<&RadixSort::getDataSize>),
	accessor<"getGroupSize", "(void) -> uint32_t", "group_size">(memberCall<&RadixSort::getGroupSize>),
	accessor<"getSortElements", "(void) -> uint32_t", "sort_elements">(memberCall<&RadixSort::getSortElements>),
	accessor<"getUpdateElements", "(void) -> uint32_t", "update_elements">(memberCall<&RadixSort::getUpdateElements>),
	accessor<"getMaxElements", "(void) -> uint32_t", "max_elements">(memberCall<&RadixSort::getMaxElements>),
	accessor<"getMaxRegions", "(void) -> uint32_t", "max_regions">(memberCall<&RadixSort::getMaxRegions>),
	accessor<"getPrefixScan", "(void) -> PrefixScan", "prefix_scan">(memberCall<&RadixSort::getPrefixScan>),
	accessor<"getDataBuffer", "(void) -> Buffer", "data_buffer">(memberCall<&RadixSort::getDataBuffer>),
	algorithmCreate<RadixSort, "RadixSort::create", "PrefixScan scan, uint32_t size, uint32_t groups, uint32_t regions, Async* async", "OIOI|IIO", 256u, 1u, nullptr>(
		[](RadixSort &sort, const Device &device, auto kind, PrefixScan &scan, uint32_t size, uint32_t groups, uint32_t regions, Async *async) {
			// scan is required and stands before size, so the shortest call is (device, kind,
			// scan, size), for instance with size 65536; groups is then 256, regions 1 and async
			// null. The signature text starts at scan, while the format `OIOI|IIO` also counts
			// device and kind.
			return sort.create(device, kind, scan, size, groups, regions, async);
		}),
	method<"RadixSort::dispatch">(
		overload<"(Compute compute, Buffer data, uint32_t count, const uint32_t* keys_offsets, const uint32_t* data_offsets, const uint32_t* sizes, "
				 "RadixSort.Flags flags, uint32_t bits) -> bool",
			"OOInnn|II", 0u, 32u>([](RadixSort &sort, Compute &compute, Buffer &data, uint32_t count, RegionArray keys_offsets, RegionArray data_offsets,
									 RegionArray sizes, Flags flags, uint32_t bits) {
			// Six or seven arguments fit this form and the next in number, five fit just the next
			// and eight just this one. This form is tried first, so where the number leaves it
			// open, the types of the fourth to sixth arguments decide. flags is 0 and bits 32 when
			// left out.
			return sort.dispatch(compute, data, count, keys_offsets, data_offsets, sizes, flags, bits);
		}),
		overload<"(Compute compute, Buffer data, uint32_t keys_offset, uint32_t data_offset, uint32_t size, RadixSort.Flags flags, uint32_t bits) -> bool",
			"OOIII|II", 0u, 32u>([](RadixSort &sort, Compute &compute, Buffer &data, uint32_t keys_offset, uint32_t data_offset, uint32_t size, Flags flags,
									 uint32_t bits) { return sort.dispatch(compute, data, keys_offset, data_offset, size, flags, bits); })),
	method<"RadixSort::dispatchIndirect">(
		overload<"(Compute compute, Buffer data, Buffer count, Buffer dispatch, uint32_t count_offset, uint32_t dispatch_offset, RadixSort.Flags flags, "
				 "uint32_t bits, uint32_t max_size) -> bool",
			"OOOOII|III", 0u, 32u, 0xffffffffu>([](RadixSort &sort, Compute &compute, Buffer &data, Buffer &count, Buffer &dispatch, uint32_t count_offset,
													uint32_t dispatch_offset, Flags flags, uint32_t bits, uint32_t max_size) {
			// Three optional arguments end each indirect form, in the order flags, bits, max_size.
			// A script that sets just max_size by position has to write out 0 and 32 before it to
			// keep the other two defaults.
			return sort.dispatchIndirect(compute, data, count, dispatch, count_offset, dispatch_offset, flags, bits, max_size);
		}),
		overload<"(Compute compute, Buffer data, uint32_t count, Buffer dispatch, uint32_t offset, RadixSort.Flags flags, uint32_t bits, uint32_t max_size) "
				 "-> bool",
			"OOIOI|III", 0u, 32u, 0xffffffffu>([](RadixSort &sort, Compute &compute, Buffer &data, uint32_t count, Buffer &dispatch, uint32_t offset,
													Flags flags, uint32_t bits, uint32_t max_size) {
			// For example, (compute, data, 1, dispatch, 0, 0, 24) gives count 1, offset 0, flags 0
			// and bits 24, and max_size stays 0xffffffff. The integer in third place rules out the
			// other two forms.
			return sort.dispatchIndirect(compute, data, count, dispatch, offset, flags, bits, max_size);
		}),
		overload<"(Compute compute, Buffer data, Buffer dispatch, uint32_t offset, RadixSort.Flags flags, uint32_t bits, uint32_t max_size) -> bool",
			"OOOI|III", 0u, 32u, 0xffffffffu>(
			[](RadixSort &sort, Compute &compute, Buffer &data, Buffer &dispatch, uint32_t offset, Flags flags, uint32_t bits, uint32_t max_size) {
				// max_size exists in the indirect forms alone, because a direct dispatch already
				// names its sizes in the call.
				return sort.dispatchIndirect(compute, data, dispatch, offset, flags, bits, max_size);
			})));

// No empty row closes the table, so a new constant can simply be added as a row.
const Constant RadixSort_constants[] = {
	{"ModeSingle", RadixSort::ModeSingle},
	{"ModeMultiple", RadixSort::ModeMultiple},
	{"NumModes", RadixSort::NumModes},
	{"FlagNone", RadixSort::FlagNone},
	{"FlagSingle", RadixSort::FlagSingle},
	{"FlagMultiple", RadixSort::FlagMultiple},
	{"FlagIndirect", RadixSort::FlagIndirect},
	{"FlagOrder", RadixSort::FlagOrder},
	{"FlagTracing", RadixSort::FlagTracing},
	{"FlagScratch", RadixSort::FlagScratch},
	{"FlagsAll", RadixSort::FlagsAll},
};

// The fields correspond to keys_offset, data_offset and size of the single-region dispatch; flags
// and bits are not among them and are given with the call.
const RecordField RadixSortDispatchParameters_fields[] = {
	KALVOREN_RECORD_FIELD(RadixSort::DispatchParameters, keys_offset),
	KALVOREN_RECORD_FIELD(RadixSort::DispatchParameters, data_offset),
	KALVOREN_RECORD_FIELD(RadixSort::DispatchParameters, size),
};

} // namespace

} // namespace Kalvoren

// The handle and the record are separate Python types, so each has its own definition here and its
// own declaration in the header.
KALVOREN_HANDLE_DEFINE(RadixSort,
	{.init = RadixSort_init, .methods = RadixSort_members.methods, .getsets = RadixSort_members.getsets, .constants = RadixSort_constants})
KALVOREN_RECORD_DEFINE(RadixSortDispatchParameters, {.fields = RadixSortDispatchParameters_fields})
