// The parallel prefix scan: sums over regions of uint32 values in a device buffer, recorded into a
// Compute. A group of threads scans four values per thread at once, and two passes of groups reach
// the square of that.
#pragma once

#include <Kalvoren/Algorithm.h>

#include <cstdint>

namespace Kalvoren {

class KALVOREN_API PrefixScan : public HandleBase {
	KALVOREN_HANDLE_CLASS(PrefixScan)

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
		FlagRepeat = 1u << 3,
		FlagsAll = FlagSingle | FlagMultiple | FlagIndirect,
	};

	// One region of an indirect dispatch, as the device reads it from a buffer.
	struct DispatchParameters {
		uint32_t offset;
		uint32_t size;
		uint32_t padding[2];
	};

	// Elements each thread of a group scans.
	static constexpr uint32_t ThreadElements = 4;
	// No limit on the size of an indirect region.
	static constexpr uint32_t Maxu32 = 0xffffffffu;

	void clear();
	bool isCreated(Flags flags) const;

	uint32_t getGroupSize() const;
	uint32_t getScanElements() const;
	uint32_t getMaxElements() const;
	uint32_t getMaxRegions() const;

	// groups: threads per group, a power of two up to the device's group size; regions at least 1.
	bool create(const Device &device, Mode mode, uint32_t groups = 256, uint32_t regions = 1, Async *async = nullptr);
	bool create(const Device &device, Flags flags, uint32_t groups = 256, uint32_t regions = 1, Async *async = nullptr);

	// offsets and sizes are the addresses of count values each.
	bool dispatch(Compute &compute, Buffer &data, uint32_t count, const uint32_t *offsets, const uint32_t *sizes, Flags flags = FlagNone) const;
	bool dispatch(Compute &compute, Buffer &data, uint32_t offset, uint32_t size) const;

	// The count of regions and their DispatchParameters are read from device buffers.
	bool dispatchIndirect(Compute &compute, Buffer &data, Buffer &count, Buffer &dispatch, uint32_t count_offset, uint32_t dispatch_offset,
		Flags flags = FlagNone, uint32_t max_size = Maxu32) const;
	bool dispatchIndirect(Compute &compute, Buffer &data, uint32_t count, Buffer &dispatch, uint32_t offset, Flags flags = FlagNone,
		uint32_t max_size = Maxu32) const;
	bool dispatchIndirect(Compute &compute, Buffer &data, Buffer &dispatch, uint32_t offset, Flags flags = FlagNone, uint32_t max_size = Maxu32) const;
};

inline PrefixScan::Flags operator|(PrefixScan::Flags a, PrefixScan::Flags b) { return PrefixScan::Flags(uint32_t(a) | uint32_t(b)); }

} // namespace Kalvoren
