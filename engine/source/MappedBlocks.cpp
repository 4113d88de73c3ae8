/*
 * Unmaps and resizes mapped memory through the kernel, reporting failure by false or null; a
 * shared helper counts and logs failures, except a resize that runs out of memory.
 */
#include "source/MappedBlocks.h"

#include <Kalvoren/Journal.h>
#include <Kalvoren/Log.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace Kalvoren {

namespace {

// Failed unmaps and moves of mapped blocks, each a mapping left behind: tests read it.
std::atomic<unsigned long long> mapping_faults{0};

// The error comes as a value because logging may overwrite errno.
void fault(const char *call, void *block, size_t size, int error) noexcept {
	mapping_faults.fetch_add(1, std::memory_order_relaxed);
	Log::printf(Log::Error, "%s of %zu bytes at %p failed: %s\n", call, size, block, std::strerror(error));
}

} // namespace

bool unmapBlock(void *block, size_t size) noexcept {
	if(munmap(block, size) == 0) return true;
	fault("munmap", block, size, errno);
	return false;
}

void *remapBlock(void *block, size_t old_size, size_t new_size) noexcept {
	// The block may move, so after success only the returned address counts.
	void *ret = mremap(block, old_size, new_size, MREMAP_MAYMOVE);
	if(ret != MAP_FAILED) return ret;
	// ENOMEM shows only as the null result; the old block stays mapped.
	if(errno != ENOMEM) fault("mremap", block, old_size, errno);
	return nullptr;
}

} // namespace Kalvoren

extern "C" unsigned long long kalvoren_mapping_faults(void) { return Kalvoren::mapping_faults.load(std::memory_order_relaxed); }
