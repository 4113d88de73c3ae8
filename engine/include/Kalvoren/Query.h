// Queries and fences.
//
// Work on the stand-in's device completes at once: a query ended through a device or recorder is
// available at once. Time and clock queries give host times in nanoseconds; sample counts and
// pipeline statistics are zero, as nothing is rasterised.
#pragma once

#include <Kalvoren/HandleClass.h>
#include <Kalvoren/Platform.h>
#include <Kalvoren/String.h>

namespace Kalvoren {

class KALVOREN_API Query : public HandleBase {
	KALVOREN_HANDLE_CLASS(Query)

	enum Type : uint32_t {
		TypeUnknown = 0,
		TypeTime,
		TypeClock,
		TypeSamples,
		TypeSamples1,
		TypeStatistics,
		NumTypes,
	};

	// Pipeline statistics, eleven counters in this order.
	struct Statistics {
		uint64_t num_vertices;
		uint64_t num_primitives;
		uint64_t vertex_invocations;
		uint64_t control_invocations;
		uint64_t evaluate_invocations;
		uint64_t geometry_invocations;
		uint64_t geometry_primitives;
		uint64_t fragment_invocations;
		uint64_t compute_invocations;
		uint64_t clipping_invocations;
		uint64_t clipping_primitives;
	};

	Platform getPlatform() const;
	uint32_t getIndex() const;

	void clear();
	bool isCreated() const;
	// Ended and its result ready.
	bool isAvailable() const;
	bool isBegan() const;
	bool isEnded() const;

	// A query of a type from TypeTime to TypeStatistics.
	bool create(Type type);
	Type getType() const;
	const char *getTypeName() const;
	static const char *getTypeName(Type type);
	// Bytes of the result: 8 for times, 4 for sample counts, sizeof(Statistics).
	size_t getTypeSize() const;

	// Writes the result (getTypeSize() bytes) to dest; false when size is smaller or no result
	// is available. With wait, a begun query that was never ended still has none.
	bool get(void *dest, size_t size, bool wait = true) const;
	uint64_t getTime(bool wait = true, bool *status = nullptr) const;
	uint32_t getSamples(bool wait = true, bool *status = nullptr) const;
	Statistics getStatistics(bool wait = true, bool *status = nullptr) const;
};

class KALVOREN_API Fence : public HandleBase {
	KALVOREN_HANDLE_CLASS(Fence)

	enum Flags : uint32_t {
		FlagNone = 0,
		FlagSemaphore = 1u << 0,
		FlagSignaled = 1u << 1,
		FlagShared = 1u << 2,
		FlagExtern = 1u << 3,
		DefaultFlags = FlagNone,
		NumFlags = 4,
	};

	Platform getPlatform() const;
	uint32_t getIndex() const;

	void clear();
	bool isCreated() const;
	// Flags bits past the four named ones are refused. FlagSignaled starts the fence signaled.
	bool create(Flags flags = DefaultFlags);
	Flags getFlags() const;
	String getFlagsName() const;
	String getDescription() const;

	// Signaled since creation or the last wait (Device::signalFence, Device::waitFence).
	bool isSignaled() const;
};

inline Fence::Flags operator|(Fence::Flags a, Fence::Flags b) { return Fence::Flags(uint32_t(a) | uint32_t(b)); }

} // namespace Kalvoren
