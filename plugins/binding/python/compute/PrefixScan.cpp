/*
 * Binds the C++ PrefixScan to Python, for scans whose regions are given in the call and for
 * indirect ones that take a dispatch buffer. Arguments pass from the format string into a lambda
 * and on to the C++ overload of the same shape. The object must have been created by the script
 * first, as the lambdas do not check it. The record at the end describes the parameters of one
 * indirect dispatch.
 */
#include "compute/PrefixScan.h"

#include "compute/Algorithm.h"
#include "graphics/Buffer.h"
#include "graphics/Compute.h"
#include "graphics/Device.h"

namespace Kalvoren {

namespace {

using Flags = PrefixScan::Flags;

constexpr initproc PrefixScan_init = algorithmConstructor<"PrefixScan", PrefixScan>();

// create needs no more than device and kind: `OI|IIO` then fills in groups 256, regions 1 and a
// null async. Later optional arguments can be given by position only when those before them are
// given too, so (device, kind, 128, 4) sets groups to 128 and regions to 4.
constexpr auto PrefixScan_members = classMembers(
	method<"PrefixScan::clear">(overload<"(void) -> void">([](PrefixScan &scan) { scan.clear(); })),
	method<"PrefixScan::isCreated">(overload<"(PrefixScan.Flags flags) -> bool", "I">([](PrefixScan &scan, Flags flags) { return scan.isCreated(flags); })),
	accessor<"getGroupSize", "(void) -> uint32_t", "group_size">(memberCall<&PrefixScan::getGroupSize>),
	accessor<"getScanElements", "(void) -> uint32_t", "scan_elements">(memberCall<&PrefixScan::getScanElements>),
	accessor<"getMaxElements", "(void) -> uint32_t", "max_elements">(memberCall<&PrefixScan::getMaxElements>),
	accessor<"getMaxRegions", "(void) -> uint32_t", "max_regions">(memberCall<&PrefixScan::getMaxRegions>),
	algorithmCreate<PrefixScan, "PrefixScan::create", "uint32_t groups, uint32_t regions, Async* async", "OI|IIO", 256u, 1u, nullptr>(
		[](PrefixScan &scan, const Device &device, auto kind, uint32_t groups, uint32_t regions, Async *async) {
			return scan.create(device, kind, groups, regions, async);
		}),
	method<"PrefixScan::dispatch">(
		overload<"(Compute compute, Buffer data, uint32_t count, const uint32_t* offsets, const uint32_t* sizes, PrefixScan.Flags flags) -> bool", "OOInn|I",
			0u>([](PrefixScan &scan, Compute &compute, Buffer &data, uint32_t count, RegionArray offsets, RegionArray sizes, Flags flags) {
			// This form takes five or six arguments and the other takes exactly four, so the two
			// cannot be confused. The four-argument form has no flags; a script that needs them
			// has to use the arrays, with a count of 1 for a single region.
			return scan.dispatch(compute, data, count, offsets, sizes, flags);
		}),
		overload<"(Compute compute, Buffer data, uint32_t offset, uint32_t size) -> bool", "OOII">(
			[](PrefixScan &scan, Compute &compute, Buffer &data, uint32_t offset, uint32_t size) { return scan.dispatch(compute, data, offset, size); })),
	method<"PrefixScan::dispatchIndirect">(
		overload<"(Compute compute, Buffer data, Buffer count, Buffer dispatch, uint32_t count_offset, uint32_t dispatch_offset, PrefixScan.Flags flags, "
				 "uint32_t max_size) -> bool",
			"OOOOII|II", 0u, 0xffffffffu>([](PrefixScan &scan, Compute &compute, Buffer &data, Buffer &count, Buffer &dispatch, uint32_t count_offset,
											  uint32_t dispatch_offset, Flags flags, uint32_t max_size) {
			// Six arguments fit all three forms in number, and the third and fourth decide: two
			// Buffers here, an integer and a Buffer in the next form, a Buffer and an integer in
			// the last.
			return scan.dispatchIndirect(compute, data, count, dispatch, count_offset, dispatch_offset, flags, max_size);
		}),
		overload<"(Compute compute, Buffer data, uint32_t count, Buffer dispatch, uint32_t offset, PrefixScan.Flags flags, uint32_t max_size) -> bool",
			"OOIOI|II", 0u, 0xffffffffu>(
			[](PrefixScan &scan, Compute &compute, Buffer &data, uint32_t count, Buffer &dispatch, uint32_t offset, Flags flags, uint32_t max_size) {
				// For example, (compute, data, 4, dispatch, 0, 0, 4096) gives count 4, offset 0,
				// flags 0 and max_size 4096.
				return scan.dispatchIndirect(compute, data, count, dispatch, offset, flags, max_size);
			}),
		overload<"(Compute compute, Buffer data, Buffer dispatch, uint32_t offset, PrefixScan.Flags flags, uint32_t max_size) -> bool", "OOOI|II", 0u,
			0xffffffffu>([](PrefixScan &scan, Compute &compute, Buffer &data, Buffer &dispatch, uint32_t offset, Flags flags, uint32_t max_size) {
			// max_size comes after flags, so by position it needs flags written out before it. Its
			// default 0xffffffff is the largest uint32_t, and no 32-bit size lies above it.
			return scan.dispatchIndirect(compute, data, dispatch, offset, flags, max_size);
		})));

// The names are plain strings, separate from the enumerators beside them, so renaming one in C++
// does not rename it for scripts.
const Constant PrefixScan_constants[] = {
	{"ModeSingle", PrefixScan::ModeSingle},
	{"ModeMultiple", PrefixScan::ModeMultiple},
	{"NumModes", PrefixScan::NumModes},
	{"FlagNone", PrefixScan::FlagNone},
	{"FlagSingle", PrefixScan::FlagSingle},
	{"FlagMultiple", PrefixScan::FlagMultiple},
	{"FlagIndirect", PrefixScan::FlagIndirect},
	{"FlagRepeat", PrefixScan::FlagRepeat},
	{"FlagsAll", PrefixScan::FlagsAll},
};

// One offset is enough here, where the sorts have separate ones for keys and data; the fields
// match the arguments of the four-argument dispatch.
const RecordField PrefixScanDispatchParameters_fields[] = {
	KALVOREN_RECORD_FIELD(PrefixScan::DispatchParameters, offset),
	KALVOREN_RECORD_FIELD(PrefixScan::DispatchParameters, size),
};

} // namespace

} // namespace Kalvoren

// methods and getsets are two parts of the same members object and have to be passed on together,
// or the properties would be missing from the class.
KALVOREN_HANDLE_DEFINE(PrefixScan,
	{.init = PrefixScan_init, .methods = PrefixScan_members.methods, .getsets = PrefixScan_members.getsets, .constants = PrefixScan_constants})
KALVOREN_RECORD_DEFINE(PrefixScanDispatchParameters, {.fields = PrefixScanDispatchParameters_fields})
