#include <Kalvoren/Allocator.h>
#include <Kalvoren/Journal.h>
#include <Kalvoren/Log.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <type_traits>

#include <pthread.h>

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

void stranger(const char *function, const void *ptr) {
	Log::printf(Log::Error, "Allocator::%s(): %p is no block of the allocator\n", function, ptr);
}

/*
 * The live blocks, by address: a free or a reallocation of anything else is refused, so that an
 * address that was never handed out, or was already given back, never reaches the system's heap.
 * The blocks are spread over shards by a hash of their address, each an open table under its own
 * lock, so that threads allocating at once rarely meet.
 */
struct Block {
	uintptr_t address;  // 0: the slot is free
	size_t size;
};

constexpr size_t ShardBits = 6;
constexpr size_t SmallestTable = 64;

uint64_t hashOf(uintptr_t address) { return (uint64_t(address) >> 4) * 0x9e3779b97f4a7c15ull; }

// Linear probing, a removal shifting back the entries that probed past it, so no slot is ever a
// tombstone.
class alignas(64) Shard {
public:
	std::mutex lock;

	// False where the table is full and cannot grow.
	bool insert(uintptr_t address, size_t size) {
		if(2 * (count + 1) > capacity) resize(capacity == 0 ? SmallestTable : capacity * 2);
		// an empty slot always remains, where every probe ends
		if(count + 1 >= capacity) return false;
		size_t i = home(address);
		while(slots[i].address != 0) i = (i + 1) & (capacity - 1);
		slots[i] = {address, size};
		count++;
		return true;
	}

	// The block's size, its entry removed; false where the address is no live block. A table shrinks
	// only where asked, so that a block taken out for a while can be put back without growing it.
	bool take(uintptr_t address, size_t &size, bool shrink) {
		if(capacity == 0) return false;
		size_t mask = capacity - 1;
		size_t i = home(address);
		while(slots[i].address != address) {
			if(slots[i].address == 0) return false;
			i = (i + 1) & mask;
		}
		size = slots[i].size;
		size_t hole = i;
		for(size_t j = (i + 1) & mask; slots[j].address != 0; j = (j + 1) & mask) {
			// an entry moves into the hole unless its home lies after the hole, up to it
			if(((j - home(slots[j].address)) & mask) >= ((j - hole) & mask)) {
				slots[hole] = slots[j];
				hole = j;
			}
		}
		slots[hole] = {};
		count--;
		if(shrink && capacity > SmallestTable && 8 * count < capacity) resize(capacity / 2);
		return true;
	}

private:
	size_t home(uintptr_t address) const { return size_t(hashOf(address) >> 16) & (capacity - 1); }

	// Keeps the table as it is where the new one cannot be had.
	void resize(size_t wanted) {
		Block *table = new(std::nothrow) Block[wanted]();
		if(table == nullptr) return;
		Block *old = slots;
		size_t old_capacity = capacity;
		slots = table;
		capacity = wanted;
		for(size_t i = 0; i < old_capacity; i++) {
			if(old[i].address == 0) continue;
			size_t j = home(old[i].address);
			while(slots[j].address != 0) j = (j + 1) & (capacity - 1);
			slots[j] = old[i];
		}
		delete[] old;
	}

	Block *slots = nullptr;
	size_t capacity = 0;
	size_t count = 0;
};

// Never destroyed: blocks are freed until the very end of the process.
static_assert(std::is_trivially_destructible_v<Shard>, "the shards outlive every static object");
Shard shards[size_t(1) << ShardBits];

// By the number alone: nothing at an address is read before it is known to be a live block.
Shard &shardOf(uintptr_t address) { return shards[hashOf(address) >> (64 - ShardBits)]; }

bool remember(uintptr_t address, size_t size) {
	Shard &shard = shardOf(address);
	std::lock_guard<std::mutex> guard(shard.lock);
	return shard.insert(address, size);
}

bool forget(uintptr_t address, size_t &size, bool shrink) {
	Shard &shard = shardOf(address);
	std::lock_guard<std::mutex> guard(shard.lock);
	return shard.take(address, size, shrink);
}

// A forked child allocates as its parent did: no shard stays locked by a thread the child lacks.
void lockShards() {
	for(Shard &shard : shards) shard.lock.lock();
}
void unlockShards() {
	for(Shard &shard : shards) shard.lock.unlock();
}
[[maybe_unused]] const int fork_handlers = pthread_atfork(lockShards, unlockShards, unlockShards);

} // namespace

void *Allocator::allocate(size_t size) {
	if(size == 0) return nullptr;
	void *ptr = grantable(size) ? std::malloc(size) : nullptr;
	if(ptr != nullptr && !remember(uintptr_t(ptr), size)) {
		std::free(ptr);
		ptr = nullptr;
	}
	if(ptr == nullptr) {
		refuse("allocate", size);
		return nullptr;
	}
	live_bytes += size;
	live_blocks++;
	total_allocations++;
	return ptr;
}

// The counters follow the sizes the blocks were given with, whatever size the caller names.
void *Allocator::reallocate(void *ptr, size_t old_size, size_t new_size) {
	if(ptr == nullptr) return allocate(new_size);
	if(new_size == 0) {
		free(ptr, old_size);
		return nullptr;
	}
	size_t size = 0;
	if(!forget(uintptr_t(ptr), size, false)) {
		stranger("reallocate", ptr);
		return nullptr;
	}
	void *ret = grantable(new_size) ? std::realloc(ptr, new_size) : nullptr;
	if(ret == nullptr) {
		// its entry left room behind it
		remember(uintptr_t(ptr), size);
		refuse("reallocate", new_size);
		return nullptr;
	}
	if(!remember(uintptr_t(ret), new_size)) Log::printf(Log::Error, "Allocator::reallocate(): no room to keep %p, which stays allocated\n", ret);
	live_bytes += new_size;
	live_bytes -= size;
	return ret;
}

void Allocator::free(const void *ptr, size_t) {
	if(ptr == nullptr) return;
	size_t size = 0;
	if(!forget(uintptr_t(ptr), size, true)) {
		stranger("free", ptr);
		return;
	}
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
