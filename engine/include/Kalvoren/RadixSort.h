// The parallel radix sort: sorts uint32 keys with their uint32 data in a device buffer, on top of a
// PrefixScan, recorded into a Compute. create prepares the scan when it is not created for the
// sort's modes, and a data buffer of the sort's size (keys and data, eight bytes an element).
#pragma once

#include <Kalvoren/Buffer.h>
#include <Kalvoren/PrefixScan.h>

namespace Kalvoren {

class KALVOREN_API RadixSort : public HandleBase {
	KALVOREN_HANDLE_CLASS(RadixSort)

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
		FlagTracing = 1u << 4,
		FlagScratch = 1u << 5,
		FlagsAll = FlagSingle | FlagMultiple | FlagIndirect | FlagOrder,
	};

	// One region of an indirect dispatch, as the device reads it from a buffer.
	struct DispatchParameters {
		uint32_t keys_offset;
		uint32_t data_offset;
		uint32_t size;
		uint32_t padding;
	};

	// Elements each thread of a group sorts, and updates in the histogram pass.
	static constexpr uint32_t ThreadElements = 4;
	static constexpr uint32_t UpdateElements = 16;
	static constexpr uint32_t Maxu32 = 0xffffffffu;

	void clear();
	bool isCreated(Flags flags) const;

	uint32_t getDataSize() const;
	uint32_t getGroupSize() const;
	uint32_t getSortElements() const;
	uint32_t getUpdateElements() const;
	uint32_t getMaxElements() const;
	uint32_t getMaxRegions() const;

	// The scan the sort runs on and its data buffer; empty handles while not created.
	PrefixScan getPrefixScan() const;
	Buffer getDataBuffer() const;

	// size: the most elements one dispatch sorts, at most the scan's getMaxElements.
	bool create(const Device &device, Mode mode, PrefixScan &scan, uint32_t size, uint32_t groups = 256, uint32_t regions = 1, Async *async = nullptr);
	bool create(const Device &device, Flags flags, PrefixScan &scan, uint32_t size, uint32_t groups = 256, uint32_t regions = 1,
		Async *async = nullptr);

	// Offsets count uint32 elements of the data buffer; keys_offsets, data_offsets and sizes are the
	// addresses of count values each. bits: the low key bits that are sorted (1 to 32).
	bool dispatch(Compute &compute, Buffer &data, uint32_t count, const uint32_t *keys_offsets, const uint32_t *data_offsets, const uint32_t *sizes,
		Flags flags = FlagNone, uint32_t bits = 32) const;
	bool dispatch(Compute &compute, Buffer &data, uint32_t keys_offset, uint32_t data_offset, uint32_t size, Flags flags = FlagNone,
		uint32_t bits = 32) const;

	bool dispatchIndirect(Compute &compute, Buffer &data, Buffer &count, Buffer &dispatch, uint32_t count_offset, uint32_t dispatch_offset,
		Flags flags = FlagNone, uint32_t bits = 32, uint32_t max_size = Maxu32) const;
	bool dispatchIndirect(Compute &compute, Buffer &data, uint32_t count, Buffer &dispatch, uint32_t offset, Flags flags = FlagNone,
		uint32_t bits = 32, uint32_t max_size = Maxu32) const;
	bool dispatchIndirect(Compute &compute, Buffer &data, Buffer &dispatch, uint32_t offset, Flags flags = FlagNone, uint32_t bits = 32,
		uint32_t max_size = Maxu32) const;
};

inline RadixSort::Flags operator|(RadixSort::Flags a, RadixSort::Flags b) { return RadixSort::Flags(uint32_t(a) | uint32_t(b)); }

} // namespace Kalvoren
