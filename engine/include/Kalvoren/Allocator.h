// The engine allocator: every block the engine and its inline code hand out comes from here.
#pragma once

#include <Kalvoren/Base.h>

namespace Kalvoren {

class KALVOREN_API Allocator {
public:
	Allocator() = delete;

	// No block can be larger than the address space a process has here; larger requests fail
	// at once instead of reaching the system.
	static constexpr size_t MaxSize = size_t(1) << 47;

	// A block of size bytes; null for 0, past MaxSize or when the system has no memory left.
	static void *allocate(size_t size);
	// Resizes a block from allocate, keeping its first min(old_size, new_size) bytes. A null ptr
	// allocates, a new_size of 0 frees and gives null; on failure the old block stays as it was
	// and null is returned.
	static void *reallocate(void *ptr, size_t old_size, size_t new_size);
	// Frees a block from allocate; size is the size it was allocated with.
	static void free(const void *ptr, size_t size);
	// The allocator knows its live blocks: a ptr that is none of them (never handed out, or given
	// back already) is refused with a log line, reallocate giving null, and the counters follow
	// the sizes the blocks were given with.

	// Live counters, for tests and diagnostics: exact while no other thread allocates or frees.
	static size_t getMemory();       // bytes allocated and not yet freed
	static size_t getAllocations();  // blocks allocated and not yet freed
	static size_t getTotalAllocations();
	static size_t getTotalFrees();
};

} // namespace Kalvoren
