/*
 * Makes the C++ SpatialGrid usable from Python. The grid works with a RadixSort that the script
 * passes to create and can get back through getRadixSort, so the sort has to be constructed first.
 * After that, dispatch takes an offset and a size directly, while dispatchIndirect takes a
 * dispatch buffer.
 */
#include "compute/SpatialGrid.h"

#include "compute/Algorithm.h"
#include "compute/RadixSort.h"
#include "graphics/Buffer.h"
#include "graphics/Compute.h"
#include "graphics/Device.h"

namespace Kalvoren {

namespace {

constexpr initproc SpatialGrid_init = algorithmConstructor<"SpatialGrid", SpatialGrid>();

// create is an ordinary method here, as it takes neither a kind nor an async: (device, sort) is
// enough and groups becomes 256. isCreated accordingly has no argument.
constexpr auto SpatialGrid_members = classMembers(
	method<"SpatialGrid::clear">(overload<"(void) -> void">([](SpatialGrid &grid) { grid.clear(); })),
	method<"SpatialGrid::isCreated">(overload<"(void) -> bool">([](SpatialGrid &grid) { return grid.isCreated(); })),
	accessor<"getGroupSize", "(void) -> uint32_t", "group_size">(memberCall<&SpatialGrid::getGroupSize>),
	accessor<"getRadixSort", "(void) -> RadixSort", "radix_sort">(memberCall<&SpatialGrid::getRadixSort>),
	method<"SpatialGrid::create">(overload<"(const Device device, RadixSort sort, uint32_t groups) -> bool", "OO|I", 256u>(
		[](SpatialGrid &grid, const Device &device, RadixSort &sort, uint32_t groups) { return grid.create(device, sort, groups); })),
	method<"SpatialGrid::dispatch">(overload<"(Compute compute, Buffer data, uint32_t offset, uint32_t size, uint32_t bits) -> bool", "OOII|I", 32u>(
		[](SpatialGrid &grid, Compute &compute, Buffer &data, uint32_t offset, uint32_t size, uint32_t bits) {
			// bits is 32 unless a fifth argument is given.
			return grid.dispatch(compute, data, offset, size, bits);
		})),
	method<"SpatialGrid::dispatchIndirect">(
		overload<"(Compute compute, Buffer data, Buffer dispatch, uint32_t offset, uint32_t max_size) -> bool", "OOOI|I", 0xffffffffu>(
			[](SpatialGrid &grid, Compute &compute, Buffer &data, Buffer &dispatch, uint32_t offset, uint32_t max_size) {
				// This call has no bits argument; its optional fifth is max_size, so the two
				// dispatches read the same position differently.
				return grid.dispatchIndirect(compute, data, dispatch, offset, max_size);
			})));

// The fields match the offset and size arguments of the direct dispatch.
const RecordField SpatialGridDispatchParameters_fields[] = {
	KALVOREN_RECORD_FIELD(SpatialGrid::DispatchParameters, offset),
	KALVOREN_RECORD_FIELD(SpatialGrid::DispatchParameters, size),
};

} // namespace

} // namespace Kalvoren

// The class exports no constants, so that field is not set.
KALVOREN_HANDLE_DEFINE(SpatialGrid, {.init = SpatialGrid_init, .methods = SpatialGrid_members.methods, .getsets = SpatialGrid_members.getsets})
KALVOREN_RECORD_DEFINE(SpatialGridDispatchParameters, {.fields = SpatialGridDispatchParameters_fields})
