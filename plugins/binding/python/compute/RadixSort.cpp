#include "compute/RadixSort.h"

#include "compute/Algorithm.h"
#include "compute/PrefixScan.h"
#include "graphics/Buffer.h"
#include "graphics/Compute.h"
#include "graphics/Device.h"

namespace Kalvoren {

namespace {

using Mode = RadixSort::Mode;
using Flags = RadixSort::Flags;

constexpr auto dataSizeOf = [](RadixSort &sort) { return sort.getDataSize(); };
constexpr auto groupSizeOf = [](RadixSort &sort) { return sort.getGroupSize(); };
constexpr auto sortElementsOf = [](RadixSort &sort) { return sort.getSortElements(); };
constexpr auto updateElementsOf = [](RadixSort &sort) { return sort.getUpdateElements(); };
constexpr auto maxElementsOf = [](RadixSort &sort) { return sort.getMaxElements(); };
constexpr auto maxRegionsOf = [](RadixSort &sort) { return sort.getMaxRegions(); };
constexpr auto prefixScanOf = [](RadixSort &sort) { return sort.getPrefixScan(); };
constexpr auto dataBufferOf = [](RadixSort &sort) { return sort.getDataBuffer(); };

// The mode and the flags forms differ only in their second argument.
template <class Kind>
bool createSort(RadixSort &sort, const Device &device, Kind kind, PrefixScan &scan, uint32_t size, uint32_t groups, uint32_t regions, Async *async) {
	return sort.create(device, kind, scan, size, groups, regions, async);
}

constexpr initproc RadixSort_init = algorithmConstructor<"RadixSort", RadixSort>();

constexpr MethodDef RadixSort_methods[] = {
	method<"RadixSort::clear">(overload<"(void) -> void">([](RadixSort &sort) { sort.clear(); })),
	method<"RadixSort::isCreated">(overload<"(RadixSort.Flags flags) -> bool", "I">([](RadixSort &sort, Flags flags) { return sort.isCreated(flags); })),
	method<"RadixSort::getDataSize">(overload<"(void) -> uint32_t">(dataSizeOf)),
	method<"RadixSort::getGroupSize">(overload<"(void) -> uint32_t">(groupSizeOf)),
	method<"RadixSort::getSortElements">(overload<"(void) -> uint32_t">(sortElementsOf)),
	method<"RadixSort::getUpdateElements">(overload<"(void) -> uint32_t">(updateElementsOf)),
	method<"RadixSort::getMaxElements">(overload<"(void) -> uint32_t">(maxElementsOf)),
	method<"RadixSort::getMaxRegions">(overload<"(void) -> uint32_t">(maxRegionsOf)),
	method<"RadixSort::getPrefixScan">(overload<"(void) -> PrefixScan">(prefixScanOf)),
	method<"RadixSort::getDataBuffer">(overload<"(void) -> Buffer">(dataBufferOf)),
	// a second argument given by position is a mode: the flags are given as `flags`
	method<"RadixSort::create">(
		overload<"(const Device device, RadixSort.Mode mode, PrefixScan scan, uint32_t size, uint32_t groups, uint32_t regions, Async* async) -> bool",
			"OIOI|IIO", 256u, 1u, nullptr>(
			withoutLock([](RadixSort &sort, const Device &device, Mode mode, PrefixScan &scan, uint32_t size, uint32_t groups, uint32_t regions, Async *async) {
				return createSort(sort, device, mode, scan, size, groups, regions, async);
			})),
		overload<"(const Device device, RadixSort.Flags flags, PrefixScan scan, uint32_t size, uint32_t groups, uint32_t regions, Async* async) -> bool",
			"OIOI|IIO", 256u, 1u, nullptr>(
			withoutLock([](RadixSort &sort, const Device &device, Flags flags, PrefixScan &scan, uint32_t size, uint32_t groups, uint32_t regions, Async *async) {
				return createSort(sort, device, flags, scan, size, groups, regions, async);
			}))),
	method<"RadixSort::dispatch">(
		overload<"(Compute compute, Buffer data, uint32_t count, const uint32_t* keys_offsets, const uint32_t* data_offsets, const uint32_t* sizes, "
				 "RadixSort.Flags flags, uint32_t bits) -> bool",
			"OOInnn|II", 0u, 32u>([](RadixSort &sort, Compute &compute, Buffer &data, uint32_t count, Address<const uint32_t *, "count"> keys_offsets, Address<const uint32_t *, "count"> data_offsets,
									 Address<const uint32_t *, "count"> sizes, Flags flags, uint32_t bits) {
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
			return sort.dispatchIndirect(compute, data, count, dispatch, count_offset, dispatch_offset, flags, bits, max_size);
		}),
		overload<"(Compute compute, Buffer data, uint32_t count, Buffer dispatch, uint32_t offset, RadixSort.Flags flags, uint32_t bits, uint32_t max_size) "
				 "-> bool",
			"OOIOI|III", 0u, 32u, 0xffffffffu>([](RadixSort &sort, Compute &compute, Buffer &data, uint32_t count, Buffer &dispatch, uint32_t offset,
													Flags flags, uint32_t bits, uint32_t max_size) {
			return sort.dispatchIndirect(compute, data, count, dispatch, offset, flags, bits, max_size);
		}),
		overload<"(Compute compute, Buffer data, Buffer dispatch, uint32_t offset, RadixSort.Flags flags, uint32_t bits, uint32_t max_size) -> bool",
			"OOOI|III", 0u, 32u, 0xffffffffu>(
			[](RadixSort &sort, Compute &compute, Buffer &data, Buffer &dispatch, uint32_t offset, Flags flags, uint32_t bits, uint32_t max_size) {
				return sort.dispatchIndirect(compute, data, dispatch, offset, flags, bits, max_size);
			})),
};

constexpr PyGetSetDef RadixSort_getsets[] = {
	property<"data_size">(dataSizeOf),
	property<"group_size">(groupSizeOf),
	property<"sort_elements">(sortElementsOf),
	property<"update_elements">(updateElementsOf),
	property<"max_elements">(maxElementsOf),
	property<"max_regions">(maxRegionsOf),
	property<"prefix_scan">(prefixScanOf),
	property<"data_buffer">(dataBufferOf),
};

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

const RecordField RadixSortDispatchParameters_fields[] = {
	KALVOREN_RECORD_FIELD(RadixSort::DispatchParameters, keys_offset),
	KALVOREN_RECORD_FIELD(RadixSort::DispatchParameters, data_offset),
	KALVOREN_RECORD_FIELD(RadixSort::DispatchParameters, size),
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(RadixSort, {.init = RadixSort_init, .methods = RadixSort_methods, .getsets = RadixSort_getsets, .constants = RadixSort_constants})
KALVOREN_RECORD_DEFINE(RadixSortDispatchParameters, {.fields = RadixSortDispatchParameters_fields})
