// The parallel spatial grid: sorts the cells of points in a device buffer with a RadixSort,
// recorded into a Compute.
#pragma once

#include <Kalvoren/RadixSort.h>

namespace Kalvoren {

class KALVOREN_API SpatialGrid : public HandleBase {
	KALVOREN_HANDLE_CLASS(SpatialGrid)

	// One region of an indirect dispatch, as the device reads it from a buffer.
	struct DispatchParameters {
		uint32_t offset;
		uint32_t size;
		uint32_t padding[2];
	};

	static constexpr uint32_t Maxu32 = 0xffffffffu;

	void clear();
	bool isCreated() const;

	uint32_t getGroupSize() const;
	// The sort the grid runs on; an empty handle while not created.
	RadixSort getRadixSort() const;

	// The sort must be created; the grid keeps it.
	bool create(const Device &device, RadixSort &sort, uint32_t groups = 256);

	// size: at most the sort's getDataSize; bits: the low hash bits that are sorted (1 to 32).
	bool dispatch(Compute &compute, Buffer &data, uint32_t offset, uint32_t size, uint32_t bits = 32) const;
	// Needs a sort created with RadixSort::FlagIndirect.
	bool dispatchIndirect(Compute &compute, Buffer &data, Buffer &dispatch, uint32_t offset, uint32_t max_size = Maxu32) const;
};

} // namespace Kalvoren
