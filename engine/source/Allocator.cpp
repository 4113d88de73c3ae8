#include <Kalvoren/Allocator.h>
#include <Kalvoren/Journal.h>
#include <Kalvoren/Log.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace Kalvoren {

namespace {
std::atomic<size_t> live_bytes{0};
std::atomic<size_t> live_blocks{0};
std::atomic<size_t> total_allocations{0};
std::atomic<size_t> total_frees{0};
// The largest block granted: tests lower it to see what their code does when memory runs out.
std::atomic<size_t> block_limit{SIZE_MAX};

bool grantable(size_t size) { return size <= Allocator::MaxSize && size <= block_limit.load(std::memory_order_relaxed); }

void refuse(const char *function, size_t size) {
	Log::printf(Log::Error, "Allocator::%s(): can't allocate %zu bytes\n", function, size);
}
} // namespace

void *Allocator::allocate(size_t size) {
	if(size == 0) return nullptr;
	void *ptr = grantable(size) ? std::malloc(size) : nullptr;
	if(ptr == nullptr) {
		refuse("allocate", size);
		return nullptr;
	}
	live_bytes += size;
	live_blocks++;
	total_allocations++;
	return ptr;
}

void *Allocator::reallocate(void *ptr, size_t old_size, size_t new_size) {
	if(ptr == nullptr) return allocate(new_size);
	if(new_size == 0) {
		free(ptr, old_size);
		return nullptr;
	}
	void *ret = grantable(new_size) ? std::realloc(ptr, new_size) : nullptr;
	if(ret == nullptr) {
		refuse("reallocate", new_size);
		return nullptr;
	}
	live_bytes += new_size;
	live_bytes -= old_size;
	return ret;
}

void Allocator::free(const void *ptr, size_t size) {
	if(ptr == nullptr) return;
	live_bytes -= size;
	live_blocks--;
	total_frees++;
	std::free(const_cast<void *>(ptr));
}

size_t Allocator::getMemory() { return live_bytes.load(); }
size_t Allocator::getAllocations() { return live_blocks.load(); }
size_t Allocator::getTotalAllocations() { return total_allocations.load(); }
size_t Allocator::getTotalFrees() { return total_frees.load(); }

} // namespace Kalvoren

extern "C" unsigned long long kalvoren_allocation_limit(unsigned long long bytes) {
	return Kalvoren::block_limit.exchange(bytes != 0 ? static_cast<size_t>(bytes) : SIZE_MAX);
}
