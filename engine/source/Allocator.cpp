#include <Kalvoren/Allocator.h>
#include <Kalvoren/Journal.h>
#include <Kalvoren/Log.h>

#include "source/ForkLock.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <type_traits>


namespace Kalvoren {

namespace {
// The largest block granted: tests lower it to see what their code does when memory runs out. Every
// allocation reads it, so it has a cache line of its own, which nothing written often shares.
struct alignas(64) BlockLimit {
	std::atomic<size_t> bytes{SIZE_MAX};
} block_limit;

bool grantable(size_t size) { return size <= Allocator::MaxSize && size <= block_limit.bytes.load(std::memory_order_relaxed); }

void refuse(const char *function, size_t size) {
	Log::printf(Log::Error, "Allocator::%s(): can't allocate %zu bytes\n", function, size);
}

void stranger(const char *function, const void *ptr) {
	Log::printf(Log::Error, "Allocator::%s(): %p is no block of the allocator\n", function, ptr);
}

/*
 * The live blocks, by address: a free or a reallocation of anything else is refused, so that an
 * address that was never handed out, or was already given back, never reaches the system's heap.
 * The blocks are spread over shards, each an open table under its own lock with the counters of its
 * blocks. A thread's blocks go to shards of its own: malloc hands each thread blocks from an arena
 * of its own, so the shards follow the regions of the address space, each region kept by the shards
 * of the thread that allocated there first. Threads allocating and freeing at once then touch
 * neither a lock nor a line of a table that another thread writes, however many blocks each holds.
 */
struct Block {
	uintptr_t address;  // 0: the slot is free
	size_t size;
};

// Each thread has a group of shards, so that its blocks spread over several tables (which stay
// small) and threads that share an arena (more threads than malloc has arenas) share more than one
// lock; the groups are handed to threads in turn.
constexpr size_t ShardBits = 8;
constexpr size_t GroupBits = 3;
constexpr size_t SmallestTable = 64;

uint64_t hashOf(uintptr_t address) { return (uint64_t(address) >> 4) * 0x9e3779b97f4a7c15ull; }

// Written only under its shard's lock, so a plain load and store lose no update; read without the
// lock by the getters, which add up the shards.
class Counter {
public:
	void add(size_t amount) { value.store(value.load(std::memory_order_relaxed) + amount, std::memory_order_relaxed); }
	void subtract(size_t amount) { add(0 - amount); }
	size_t get() const { return value.load(std::memory_order_relaxed); }

private:
	std::atomic<size_t> value{0};
};

// Linear probing, a removal shifting back the entries that probed past it, so no slot is ever a
// tombstone.
class alignas(64) Shard {
public:
	std::mutex lock;
	// Of the blocks kept here; a block that reallocation moves is counted by the shard it leaves and
	// then by the one it reaches, so the sums are exact whenever no allocation runs.
	Counter bytes, blocks, allocations, frees;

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

/*
 * The group of shards of each MiB of the address space below Allocator::MaxSize, in leaves of 16 GiB
 * made as they are first needed: 0 where no block was ever kept there, else one more than the first
 * shard of the group. A region's group never changes once set, so a block is found where it was
 * kept. Addresses above (which malloc does not give here) are spread over all shards by their hash.
 */
constexpr size_t RegionBits = 20;
constexpr size_t LeafBits = 14;
constexpr size_t AddressBits = 47;
static_assert(Allocator::MaxSize == size_t(1) << AddressBits);

struct Leaf {
	std::atomic<uint16_t> groups[size_t(1) << LeafBits];
};
std::atomic<Leaf *> leaves[size_t(1) << (AddressBits - RegionBits - LeafBits)];

uint16_t ownGroup() {
	static std::atomic<uint32_t> threads{0};
	thread_local const uint16_t group = uint16_t((threads.fetch_add(1, std::memory_order_relaxed) << GroupBits) % std::size(shards) + 1);
	return group;
}

std::atomic<Leaf *> &leafOf(uintptr_t address) { return leaves[address >> (RegionBits + LeafBits)]; }
size_t regionOf(uintptr_t address) { return (address >> RegionBits) & ((size_t(1) << LeafBits) - 1); }

Shard &shardIn(uint16_t group, uintptr_t address) { return shards[group - 1 + (hashOf(address) >> (64 - GroupBits))]; }
Shard &hashedShard(uintptr_t address) { return shards[hashOf(address) >> (64 - ShardBits)]; }

// Gives a region where nothing was kept yet to the calling thread's group; null where there is no
// memory for its leaf.
[[gnu::noinline]] Shard *claim(uintptr_t address) {
	std::atomic<Leaf *> &root = leafOf(address);
	Leaf *leaf = root.load(std::memory_order_acquire);
	if(leaf == nullptr) {
		Leaf *fresh = new(std::nothrow) Leaf();
		if(fresh == nullptr) return nullptr;
		if(root.compare_exchange_strong(leaf, fresh, std::memory_order_acq_rel, std::memory_order_acquire)) leaf = fresh;
		else delete fresh;
	}
	std::atomic<uint16_t> &region = leaf->groups[regionOf(address)];
	uint16_t group = 0, own = ownGroup();
	return &shardIn(region.compare_exchange_strong(group, own, std::memory_order_relaxed) ? own : group, address);
}

/*
 * The shard that keeps a block, by the number alone: nothing at an address is read before it is
 * known to be a live block. A region where nothing was kept gives null, unless the block is to be
 * kept there (claiming).
 */
[[gnu::always_inline]] inline Shard *shardOf(uintptr_t address, bool claiming) {
	if(address >> AddressBits != 0) return &hashedShard(address);
	const Leaf *leaf = leafOf(address).load(std::memory_order_acquire);
	uint16_t group = leaf != nullptr ? leaf->groups[regionOf(address)].load(std::memory_order_relaxed) : 0;
	if(group != 0) return &shardIn(group, address);
	return claiming ? claim(address) : nullptr;
}

/*
 * Keeps a block: a fresh one is counted as an allocation, one that reallocation moves (or puts
 * back) only as live. False where there is no room left for it: a fresh block is then not counted,
 * while a moved one stays allocated and counted, though no free will find it.
 */
bool remember(uintptr_t address, size_t size, bool fresh) {
	Shard *found = shardOf(address, true);
	if(found == nullptr && fresh) return false;
	Shard &shard = found != nullptr ? *found : hashedShard(address);
	std::lock_guard<std::mutex> guard(shard.lock);
	bool kept = found != nullptr && shard.insert(address, size);
	if(!kept && fresh) return false;
	shard.bytes.add(size);
	shard.blocks.add(1);
	if(fresh) shard.allocations.add(1);
	return kept;
}

// The block's size, its entry removed; false where the address is no live block. A freed block is
// counted as a free, one that reallocation moves only stops being live here.
bool forget(uintptr_t address, size_t &size, bool freed) {
	Shard *shard = shardOf(address, false);
	if(shard == nullptr) return false;
	std::lock_guard<std::mutex> guard(shard->lock);
	if(!shard->take(address, size, freed)) return false;
	shard->bytes.subtract(size);
	shard->blocks.subtract(1);
	if(freed) shard->frees.add(1);
	return true;
}

size_t sum(Counter Shard::*counter) {
	size_t total = 0;
	for(const Shard &shard : shards) total += (shard.*counter).get();
	return total;
}

// A forked child allocates as its parent did: no shard stays locked by a thread the child lacks.
// The last of the locks that a fork takes (source/ForkLock.h): memory is counted under any other.
void lockShards() {
	for(Shard &shard : shards) shard.lock.lock();
}
void unlockShards() {
	for(Shard &shard : shards) shard.lock.unlock();
}
[[maybe_unused]] const bool fork_handlers = atFork(ForkStep::Memory, lockShards, unlockShards, unlockShards);

} // namespace

void *Allocator::allocate(size_t size) {
	if(size == 0) return nullptr;
	void *ptr = grantable(size) ? std::malloc(size) : nullptr;
	if(ptr != nullptr && !remember(uintptr_t(ptr), size, true)) {
		std::free(ptr);
		ptr = nullptr;
	}
	if(ptr == nullptr) refuse("allocate", size);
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
		remember(uintptr_t(ptr), size, false);
		refuse("reallocate", new_size);
		return nullptr;
	}
	if(!remember(uintptr_t(ret), new_size, false)) Log::printf(Log::Error, "Allocator::reallocate(): no room to keep %p, which stays allocated\n", ret);
	return ret;
}

void Allocator::free(const void *ptr, size_t) {
	if(ptr == nullptr) return;
	size_t size = 0;
	if(!forget(uintptr_t(ptr), size, true)) {
		stranger("free", ptr);
		return;
	}
	std::free(const_cast<void *>(ptr));
}

size_t Allocator::getMemory() { return sum(&Shard::bytes); }
size_t Allocator::getAllocations() { return sum(&Shard::blocks); }
size_t Allocator::getTotalAllocations() { return sum(&Shard::allocations); }
size_t Allocator::getTotalFrees() { return sum(&Shard::frees); }

} // namespace Kalvoren

extern "C" unsigned long long kalvoren_allocation_limit(unsigned long long bytes) {
	return Kalvoren::block_limit.bytes.exchange(bytes != 0 ? static_cast<size_t>(bytes) : SIZE_MAX);
}
