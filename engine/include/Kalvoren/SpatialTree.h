// The parallel spatial tree: builds a bounding tree over the nodes of a device buffer, its leaves
// ordered by a spatial hash that a RadixSort sorts, recorded into a Compute. A tree of size leaves
// takes 2 * size - 1 nodes; create prepares its hash, parents and counter buffers.
#pragma once

#include <Kalvoren/RadixSort.h>
#include <Kalvoren/math/Vector.h>

namespace Kalvoren {

class KALVOREN_API SpatialTree : public HandleBase {
	KALVOREN_HANDLE_CLASS(SpatialTree)

	enum Mode : uint32_t {
		ModeSingle = 0,
		ModeMultiple,
		NumModes,
	};

	// The bits of each coordinate in the spatial hash.
	enum Hash : uint32_t {
		HashXYZ10 = 0,
		HashXYZ9,
		HashXYZ8,
		HashXY15,
		HashXY14,
		HashXY12,
		HashXY10,
		NumHashes,
	};

	enum Flags : uint32_t {
		FlagNone = 0,
		FlagSingle = 1u << ModeSingle,
		FlagMultiple = 1u << ModeMultiple,
		FlagUpdate = 1u << 2,
		FlagOptimize = 1u << 3,
		FlagTracing = 1u << 4,
		FlagScratch = 1u << 5,
		FlagAtomic = 1u << 6,
		FlagSingleUpdate = FlagSingle | FlagUpdate,
		FlagMultipleUpdate = FlagMultiple | FlagUpdate,
		FlagSingleOptimize = FlagSingle | FlagOptimize,
		FlagMultipleOptimize = FlagMultiple | FlagOptimize,
		FlagsAll = FlagSingle | FlagMultiple,
		FlagsAllOptimize = FlagsAll | FlagOptimize,
	};

	// One node of the tree, as the device reads and writes it in the nodes buffer.
	struct Node {
		Vector3f bound_min;
		float32_t is_enabled;
		Vector3f bound_max;
		uint32_t data;
		uint32_t left;
		uint32_t right;
		uint32_t parent;
		uint32_t spatial;
	};

	// One region of an indirect dispatch, as the device reads it from a buffer.
	struct DispatchParameters {
		uint32_t offset;
		uint32_t size;
		uint32_t padding[2];
	};

	static constexpr uint32_t Maxu32 = 0xffffffffu;

	void clear();
	bool isCreated(Flags flags) const;

	uint32_t getGroupSize() const;
	// Nodes whose bounds one group refits at once.
	uint32_t getBoundsNodes() const;
	uint32_t getMaxNodes() const;
	uint32_t getMaxRegions() const;

	// The sort the tree runs on and its buffers; empty handles while not created.
	RadixSort getRadixSort() const;
	Buffer getHashBuffer() const;
	Buffer getParentsBuffer() const;
	Buffer getCounterBuffer() const;

	// size: the most leaves of one tree, at most the sort's getDataSize; the sort must be created
	// for the tree's modes.
	bool create(const Device &device, Mode mode, RadixSort &sort, uint32_t size, uint32_t groups = 256, uint32_t regions = 1, Async *async = nullptr);
	bool create(const Device &device, Flags flags, RadixSort &sort, uint32_t size, uint32_t groups = 256, uint32_t regions = 1,
		Async *async = nullptr);

	// Offsets count nodes of the nodes buffer; offsets and sizes are the addresses of count values each.
	bool dispatch(Compute &compute, Hash hash, Buffer &nodes, uint32_t count, const uint32_t *offsets, const uint32_t *sizes, Flags flags = FlagNone) const;
	bool dispatch(Compute &compute, Hash hash, Buffer &nodes, uint32_t offset, uint32_t size, Flags flags = FlagNone) const;

	// Need a sort created with RadixSort::FlagIndirect.
	bool dispatchIndirect(Compute &compute, Hash hash, Buffer &nodes, uint32_t count, Buffer &dispatch, uint32_t offset, uint32_t max_size = Maxu32) const;
	bool dispatchIndirect(Compute &compute, Hash hash, Buffer &nodes, Buffer &dispatch, uint32_t offset, uint32_t max_size = Maxu32) const;
};

inline SpatialTree::Flags operator|(SpatialTree::Flags a, SpatialTree::Flags b) { return SpatialTree::Flags(uint32_t(a) | uint32_t(b)); }

} // namespace Kalvoren
