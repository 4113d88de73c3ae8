#include "compute/BitonicSort.h"

#include "compute/Algorithm.h"
#include "graphics/Buffer.h"
#include "graphics/Compute.h"
#include "graphics/Device.h"

namespace Kalvoren {

namespace {

using Mode = BitonicSort::Mode;
using Flags = BitonicSort::Flags;

constexpr auto dataSizeOf = [](BitonicSort &sort) { return sort.getDataSize(); };
constexpr auto groupSizeOf = [](BitonicSort &sort) { return sort.getGroupSize(); };
constexpr auto sortElementsOf = [](BitonicSort &sort) { return sort.getSortElements(); };
constexpr auto maxRegionsOf = [](BitonicSort &sort) { return sort.getMaxRegions(); };

// The mode and the flags forms differ only in their second argument.
template <class Kind> bool createSort(BitonicSort &sort, const Device &device, Kind kind, uint32_t size, uint32_t groups, uint32_t regions, Async *async) {
	return sort.create(device, kind, size, groups, regions, async);
}

constexpr initproc BitonicSort_init = algorithmConstructor<"BitonicSort", BitonicSort>();

constexpr MethodDef BitonicSort_methods[] = {
	method<"BitonicSort::clear">(overload<"(void) -> void">([](BitonicSort &sort) { sort.clear(); })),
	method<"BitonicSort::isCreated">(
		overload<"(BitonicSort.Flags flags) -> bool", "I">([](BitonicSort &sort, Flags flags) { return sort.isCreated(flags); })),
	method<"BitonicSort::getDataSize">(overload<"(void) -> uint32_t">(dataSizeOf)),
	method<"BitonicSort::getGroupSize">(overload<"(void) -> uint32_t">(groupSizeOf)),
	method<"BitonicSort::getSortElements">(overload<"(void) -> uint32_t">(sortElementsOf)),
	method<"BitonicSort::getMaxRegions">(overload<"(void) -> uint32_t">(maxRegionsOf)),
	// a second argument given by position is a mode: the flags are given as `flags`
	method<"BitonicSort::create">(
		overload<"(const Device device, BitonicSort.Mode mode, uint32_t size, uint32_t groups, uint32_t regions, Async* async) -> bool", "OII|IIO", 256u,
			1u, nullptr>(withoutLock([](BitonicSort &sort, const Device &device, Mode mode, uint32_t size, uint32_t groups, uint32_t regions, Async *async) {
			return createSort(sort, device, mode, size, groups, regions, async);
		})),
		overload<"(const Device device, BitonicSort.Flags flags, uint32_t size, uint32_t groups, uint32_t regions, Async* async) -> bool", "OII|IIO", 256u,
			1u, nullptr>(withoutLock([](BitonicSort &sort, const Device &device, Flags flags, uint32_t size, uint32_t groups, uint32_t regions, Async *async) {
			return createSort(sort, device, flags, size, groups, regions, async);
		}))),
	method<"BitonicSort::dispatch">(
		overload<"(Compute compute, Buffer data, uint32_t count, const uint32_t* keys_offsets, const uint32_t* data_offsets, const uint32_t* sizes, "
				 "BitonicSort.Flags flags) -> bool",
			"OOInnn|I", 0u>([](BitonicSort &sort, Compute &compute, Buffer &data, uint32_t count, Address<const uint32_t *, "count"> keys_offsets, Address<const uint32_t *, "count"> data_offsets,
								Address<const uint32_t *, "count"> sizes, Flags flags) { return sort.dispatch(compute, data, count, keys_offsets, data_offsets, sizes, flags); }),
		overload<"(Compute compute, Buffer data, uint32_t keys_offset, uint32_t data_offset, uint32_t size, BitonicSort.Flags flags) -> bool", "OOIII|I",
			0u>([](BitonicSort &sort, Compute &compute, Buffer &data, uint32_t keys_offset, uint32_t data_offset, uint32_t size, Flags flags) {
			return sort.dispatch(compute, data, keys_offset, data_offset, size, flags);
		})),
	method<"BitonicSort::dispatchIndirect">(
		overload<"(Compute compute, Buffer data, Buffer count, Buffer dispatch, uint32_t count_offset, uint32_t dispatch_offset, BitonicSort.Flags flags) "
				 "-> bool",
			"OOOOII|I", 0u>([](BitonicSort &sort, Compute &compute, Buffer &data, Buffer &count, Buffer &dispatch, uint32_t count_offset,
								uint32_t dispatch_offset, Flags flags) {
			return sort.dispatchIndirect(compute, data, count, dispatch, count_offset, dispatch_offset, flags);
		}),
		overload<"(Compute compute, Buffer data, uint32_t count, Buffer dispatch, uint32_t offset, BitonicSort.Flags flags) -> bool", "OOIOI|I", 0u>(
			[](BitonicSort &sort, Compute &compute, Buffer &data, uint32_t count, Buffer &dispatch, uint32_t offset, Flags flags) {
				return sort.dispatchIndirect(compute, data, count, dispatch, offset, flags);
			}),
		overload<"(Compute compute, Buffer data, Buffer dispatch, uint32_t offset, BitonicSort.Flags flags) -> bool", "OOOI|I", 0u>(
			[](BitonicSort &sort, Compute &compute, Buffer &data, Buffer &dispatch, uint32_t offset, Flags flags) {
				return sort.dispatchIndirect(compute, data, dispatch, offset, flags);
			})),
};

constexpr PyGetSetDef BitonicSort_getsets[] = {
	property<"data_size">(dataSizeOf),
	property<"group_size">(groupSizeOf),
	property<"sort_elements">(sortElementsOf),
	property<"max_regions">(maxRegionsOf),
};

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

const RecordField BitonicSortDispatchParameters_fields[] = {
	KALVOREN_RECORD_FIELD(BitonicSort::DispatchParameters, keys_offset),
	KALVOREN_RECORD_FIELD(BitonicSort::DispatchParameters, data_offset),
	KALVOREN_RECORD_FIELD(BitonicSort::DispatchParameters, size),
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(BitonicSort,
	{.init = BitonicSort_init, .methods = BitonicSort_methods, .getsets = BitonicSort_getsets, .constants = BitonicSort_constants})
KALVOREN_RECORD_DEFINE(BitonicSortDispatchParameters, {.fields = BitonicSortDispatchParameters_fields})
