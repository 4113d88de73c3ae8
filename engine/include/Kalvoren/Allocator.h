// The engine allocator: every block the engine and its inline code hand out comes from here.
#pragma once

#include <Kalvoren/Base.h>

namespace Kalvoren {

class KALVOREN_API Allocator {
public:
	Allocator() = delete;

	// A block of size bytes; null for 0 or when the system has no memory left.
	static void *allocate(size_t size);
	// Frees a block from allocate; size must be the size it was allocated with.
	static void free(const void *ptr, size_t size);
	// Resizes a block from allocate (null ptr: a new block; size 0: frees it). On failure the
	// old block stays as it was and null is returned.
	static void *reallocate(void *ptr, size_t old_size, size_t size);

	// Live counters, for tests and diagnostics.
	static size_t getMemory();       // bytes allocated and not yet freed
	static size_t getAllocations();  // blocks allocated and not yet freed
	static size_t getTotalAllocations();
	static size_t getTotalFrees();
};

} // namespace Kalvoren
