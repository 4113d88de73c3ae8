#include "source/ForkLock.h"
#include "source/Linked.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <new>
#include <thread>

#include <pthread.h>
#include <sys/mman.h>

namespace Kalvoren {

namespace {
// A word of each thread's own, the same in a forked child for the thread that forked.
thread_local const char thread_token = 0;
uintptr_t me() { return reinterpret_cast<uintptr_t>(&thread_token); }
} // namespace

// The locks taken at least once, linked through them. A fork takes them all or none: one that
// another thread holds is waited for with the others let go, so that locks taken one under another
// in any order never keep the fork and that thread waiting for each other.
struct ForkLocks {
	std::mutex mutex;
	Linked<ForkLock> list;

	static ForkLocks &instance() {
		// never destroyed: locks of objects may go while the process ends
		static ForkLocks *locks = new ForkLocks();
		return *locks;
	}

	static void prepare() {
		ForkLocks &locks = instance();
		for(;;) {
			locks.mutex.lock();
			ForkLock *busy = nullptr;
			for(ForkLock *lock = locks.list.first; lock != nullptr && busy == nullptr; lock = lock->next) {
				if(lock->owner.load(std::memory_order_relaxed) != me() && !lock->mutex.try_lock()) busy = lock;
			}
			if(busy == nullptr) return;
			release(busy);
			locks.mutex.unlock();
			// the holder lets go after short work; the lock itself may be gone by then
			std::this_thread::sleep_for(std::chrono::microseconds(50));
		}
	}
	// Lets go of the locks taken before `end` (all: null), but the forking thread's own.
	static void release(ForkLock *end) {
		for(ForkLock *lock = instance().list.first; lock != end; lock = lock->next) {
			if(lock->owner.load(std::memory_order_relaxed) != me()) lock->mutex.unlock();
		}
	}
	// The forking thread's own stay its own, in the child too.
	static void resume(bool child) {
		for(ForkLock *lock = instance().list.first; lock != nullptr; lock = lock->next) {
			if(lock->owner.load(std::memory_order_relaxed) != me()) lock->mutex.resume(child);
			else if(child) lock->mutex.keep();
		}
		instance().mutex.unlock();
	}
};

namespace {

// The slots of SlotMutex: blocks of pages that a forked child gets zeroed, whose count of slots
// taken is kept elsewhere, on the pages that the child gets as they were. Never destroyed nor
// given back: objects may go while the program ends.
class Slots {
public:
	// a slot, or null where no block could be mapped so
	static std::mutex *take() {
		Slots &slots = instance();
		std::lock_guard<std::mutex> guard(slots.mutex);
		for(Block *block = slots.blocks;; block = block->next) {
			if(block == nullptr) block = slots.grow();
			if(block == nullptr) return nullptr;
			for(size_t word = 0; word < Words; word++) {
				uint64_t free = ~block->used[word] & (word + 1 < Words ? ~uint64_t(0) : LastWord);
				if(free == 0) continue;
				size_t bit = size_t(__builtin_ctzll(free));
				block->used[word] |= uint64_t(1) << bit;
				return new(block->slots + word * 64 + bit) std::mutex();
			}
		}
	}
	static void give(std::mutex *slot) {
		Slots &slots = instance();
		std::lock_guard<std::mutex> guard(slots.mutex);
		for(Block *block = slots.blocks; block != nullptr; block = block->next) {
			if(slot < block->slots || slot >= block->slots + Count) continue;
			size_t index = size_t(slot - block->slots);
			block->used[index / 64] &= ~(uint64_t(1) << (index % 64));
			return;
		}
	}
	static bool at_fork;

private:
	static constexpr size_t Bytes = size_t(1) << 14;
	static constexpr size_t Count = Bytes / sizeof(std::mutex);
	static constexpr size_t Words = (Count + 63) / 64;
	static constexpr uint64_t LastWord = Count % 64 == 0 ? ~uint64_t(0) : (uint64_t(1) << (Count % 64)) - 1;
	struct Block {
		std::mutex *slots = nullptr;
		uint64_t used[Words] = {};
		Block *next = nullptr;
	};

	static Slots &instance() {
		static Slots *slots = new Slots();
		return *slots;
	}
	Block *grow() {
		void *pages = mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		if(pages == MAP_FAILED) return nullptr;
		Block *block = madvise(pages, Bytes, MADV_WIPEONFORK) == 0 ? new(std::nothrow) Block() : nullptr;
		if(block == nullptr) {
			munmap(pages, Bytes);
			return nullptr;
		}
		block->slots = static_cast<std::mutex *>(pages);
		block->next = blocks;
		blocks = block;
		return block;
	}

	std::mutex mutex;
	Block *blocks = nullptr;
};

// The handlers of the later steps (ForkLock.h), constant-initialised so that they may be registered
// as any part of the engine loads.
struct Stage {
	ForkStep step;
	void (*prepare)();
	void (*parent)();
	void (*child)();
};
constexpr int MaxStages = 16;
Stage stages[MaxStages];
std::atomic<int> stage_count{0};
std::mutex registering;

template <class Run> void eachStage(bool forward, Run run) {
	int count = stage_count.load(std::memory_order_acquire);
	for(int index = 0; index < count; index++) {
		if(forward) run(stages[index]);
		else run(stages[count - 1 - index]);
	}
}

void prepareAll() {
	ForkLocks::prepare();
	for(ForkStep step : {ForkStep::Streams, ForkStep::Leaves, ForkStep::Memory}) {
		eachStage(true, [&](const Stage &stage) {
			if(stage.step == step && stage.prepare != nullptr) stage.prepare();
		});
	}
}
template <void (*Stage::*handler)()> void resumeAll() {
	for(ForkStep step : {ForkStep::Memory, ForkStep::Leaves, ForkStep::Streams}) {
		eachStage(false, [&](const Stage &stage) {
			if(stage.step == step && stage.*handler != nullptr) (stage.*handler)();
		});
	}
	ForkLocks::resume(handler == &Stage::child);
}

// Registered as the engine loads, before the handlers of the locks of the engine's parts and of the
// module (pools, compilers, the interpreter's), whose prepare thus runs first: theirs are taken over
// these, never under them.
[[maybe_unused]] const int fork_handlers = pthread_atfork(&prepareAll, &resumeAll<&Stage::parent>, &resumeAll<&Stage::child>);

} // namespace

bool atFork(ForkStep step, void (*prepare)(), void (*parent)(), void (*child)()) {
	std::lock_guard<std::mutex> guard(registering);
	int count = stage_count.load(std::memory_order_relaxed);
	if(count == MaxStages) return false;
	stages[count] = {step, prepare, parent, child};
	stage_count.store(count + 1, std::memory_order_release);
	return true;
}

bool Slots::at_fork = atFork(
	ForkStep::Leaves, [] { instance().mutex.lock(); }, [] { instance().mutex.unlock(); }, [] { instance().mutex.unlock(); });

void SlotMutex::place() {
	if(slot != &own) return;
	if(std::mutex *taken = Slots::take()) {
		slot = taken;
		wiped = true;
	}
}

SlotMutex::~SlotMutex() {
	if(slot != &own) Slots::give(slot);
}

ForkLock::~ForkLock() {
	if(!enlisted.load(std::memory_order_acquire)) return;
	ForkLocks &locks = ForkLocks::instance();
	std::lock_guard<std::mutex> guard(locks.mutex);
	locks.list.unlink(this);
}

void ForkLock::enlist() {
	ForkLocks &locks = ForkLocks::instance();
	std::lock_guard<std::mutex> guard(locks.mutex);
	if(enlisted.load(std::memory_order_relaxed)) return;
	mutex.place();
	locks.list.link(this);
	enlisted.store(true, std::memory_order_release);
}

void ForkLock::lock() {
	if(!enlisted.load(std::memory_order_acquire)) [[unlikely]] enlist();
	mutex.lock();
	owner.store(me(), std::memory_order_relaxed);
}

bool ForkLock::try_lock() {
	if(!enlisted.load(std::memory_order_acquire)) [[unlikely]] enlist();
	if(!mutex.try_lock()) return false;
	owner.store(me(), std::memory_order_relaxed);
	return true;
}

void ForkLock::unlock() {
	owner.store(0, std::memory_order_relaxed);
	mutex.unlock();
}

} // namespace Kalvoren
