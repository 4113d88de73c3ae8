// A lock of the engine's that a forked child finds free (engine/source/ForkLock.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <sys/single_threaded.h>

namespace Kalvoren {

template <class Item> struct Linked;

// A mutex that a fork takes and lets go of, kept apart from the object that uses it, on pages of
// the engine's own that a forked child gets zeroed (MADV_WIPEONFORK). After a fork, each page that
// a process writes first is copied, its mapping dropped on every processor, which costs far more
// than the write: a fork that let go of a mutex in each of many objects would pay it for each
// object's page. These pages are not shared by the fork, so the parent lets go of its mutexes
// without a copy, and the child finds them free (zeroed). Where no such page can be had, the mutex
// is the object's own, and is let go in both.
class SlotMutex {
public:
	constexpr SlotMutex() = default;
	~SlotMutex();
	SlotMutex(const SlotMutex &) = delete;
	SlotMutex &operator=(const SlotMutex &) = delete;

	// Takes its slot, before any thread may lock it.
	void place();
	void lock() { slot->lock(); }
	bool try_lock() { return slot->try_lock(); }
	void unlock() { slot->unlock(); }

	// After a fork, for a lock that the fork took: let go in the parent, free in the child.
	void resume(bool child) {
		if(!child || !wiped) slot->unlock();
	}
	// In a forked child, for a lock that the forking thread held across the fork: held again.
	void keep() {
		if(wiped) slot->lock();
	}

private:
	std::mutex *slot = &own;
	bool wiped = false;
	std::mutex own;
};

// A mutex that a fork never leaves held by a thread that the child lacks: the child has only the
// thread that forked, and a lock that another thread held would stay held there for good (a pool's
// task that logs, reads a stream or loads a library while another thread forks). A fork takes
// every such lock that was ever taken, so that no other thread is inside what one guards, and both
// processes let them go after; the forking thread's own stay its own. For locks held over short
// work that waits for nothing but other such locks: a lock held over a script or a peer would keep
// the fork waiting. Usable with std::lock_guard and std::unique_lock.
class ForkLock {
public:
	constexpr ForkLock() = default;
	~ForkLock();
	ForkLock(const ForkLock &) = delete;
	ForkLock &operator=(const ForkLock &) = delete;

	void lock();
	bool try_lock();
	void unlock();

private:
	friend struct ForkLocks;
	friend struct Linked<ForkLock>;
	void enlist();

	SlotMutex mutex;
	// the holding thread's token (0: none)
	std::atomic<uintptr_t> owner{0};
	std::atomic<bool> enlisted{false};
	ForkLock *previous = nullptr;
	ForkLock *next = nullptr;
};

// A lock taken where the program runs other threads: a program of one thread has no call to take
// turns with (stdio takes no lock of its own there either), and no other thread to fork beside it
// (__libc_single_threaded, which the start of a thread clears). For a lock over work that starts no
// thread itself.
template <class Mutex> class Turn {
public:
	explicit Turn(Mutex &mutex) : held(__libc_single_threaded ? nullptr : &mutex) {
		if(held != nullptr) held->lock();
	}
	~Turn() { release(); }
	Turn(const Turn &) = delete;
	Turn &operator=(const Turn &) = delete;

	void release() {
		if(held != nullptr) held->unlock();
		held = nullptr;
	}

private:
	Mutex *held;
};

// The order in which a fork takes the engine's locks, and in which every thread takes them: a
// thread that holds a lock of one step takes only locks of the same step or of later ones, so that
// no thread holds one that the fork waits for while it waits for one that the fork holds.
//  1. ForkLocks (above), in any order among themselves: a fork takes them all or none. The locks of
//     a Source, a Socket, an archive, the log's callback...
//  2. Streams: the list of files, then each file's mutex (a file's read, write or open under the
//     lock of a Source over it).
//  3. Leaves, over short work that takes no lock of the engine's but memory's: the streams' name
//     lock (an open names its stream under the stream's lock), the list of channels.
//  4. Memory: the allocator's counts, taken under any of the above.
// A fork runs the prepare handlers of the steps in this order (those of one step in the order they
// were registered) and the others in the reverse order, in parent and child alike. A lock of the
// engine's that a fork takes goes through here, registered at load (a namespace-scope
// initializer), before any thread can take it.
enum class ForkStep { Streams, Leaves, Memory };

bool atFork(ForkStep step, void (*prepare)(), void (*parent)(), void (*child)());

} // namespace Kalvoren
