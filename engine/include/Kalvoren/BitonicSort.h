// The parallel bitonic sort: sorts uint32 keys with their uint32 data in a device buffer, recorded
// into a Compute.
#pragma once

#include <Kalvoren/Algorithm.h>

#include <cstdint>

namespace Kalvoren {

class KALVOREN_API BitonicSort : public HandleBase {
	KALVOREN_HANDLE_CLASS(BitonicSort)

	enum Mode : uint32_t {
		ModeSingle = 0,
		ModeMultiple,
		NumModes,
	};

	enum Flags : uint32_t {
		FlagNone = 0,
		FlagSingle = 1u << ModeSingle,
		FlagMultiple = 1u << ModeMultiple,
		FlagIndirect = 1u << 2,
		FlagOrder = 1u << 3,
		FlagsAll = FlagSingle | FlagMultiple | FlagIndirect | FlagOrder,
	};

	// One region of an indirect dispatch, as the device reads it from a buffer.
	struct DispatchParameters {
		uint32_t keys_offset;
		uint32_t data_offset;
		uint32_t size;
		uint32_t padding;
	};

	// Elements each thread of a group sorts.
	static constexpr uint32_t ThreadElements = 4;

	void clear();
	bool isCreated(Flags flags) const;

	uint32_t getDataSize() const;
	uint32_t getGroupSize() const;
	uint32_t getSortElements() const;
	uint32_t getMaxRegions() const;

	// size: the most elements one dispatch sorts.
	bool create(const Device &device, Mode mode, uint32_t size, uint32_t groups = 256, uint32_t regions = 1, Async *async = nullptr);
	bool create(const Device &device, Flags flags, uint32_t size, uint32_t groups = 256, uint32_t regions = 1, Async *async = nullptr);

	// Offsets count uint32 elements of the data buffer; keys_offsets, data_offsets and sizes are the
	// addresses of count values each.
	bool dispatch(Compute &compute, Buffer &data, uint32_t count, const uint32_t *keys_offsets, const uint32_t *data_offsets, const uint32_t *sizes,
		Flags flags = FlagNone) const;
	bool dispatch(Compute &compute, Buffer &data, uint32_t keys_offset, uint32_t data_offset, uint32_t size, Flags flags = FlagNone) const;

	bool dispatchIndirect(Compute &compute, Buffer &data, Buffer &count, Buffer &dispatch, uint32_t count_offset, uint32_t dispatch_offset,
		Flags flags = FlagNone) const;
	bool dispatchIndirect(Compute &compute, Buffer &data, uint32_t count, Buffer &dispatch, uint32_t offset, Flags flags = FlagNone) const;
	bool dispatchIndirect(Compute &compute, Buffer &data, Buffer &dispatch, uint32_t offset, Flags flags = FlagNone) const;
};

inline BitonicSort::Flags operator|(BitonicSort::Flags a, BitonicSort::Flags b) { return BitonicSort::Flags(uint32_t(a) | uint32_t(b)); }

} // namespace Kalvoren
