// A lock of the engine's that a forked child finds free (engine/source/ForkLock.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace Kalvoren {

template <class Item> struct Linked;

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

	std::mutex mutex;
	// the holding thread's token (0: none)
	std::atomic<uintptr_t> owner{0};
	std::atomic<bool> enlisted{false};
	ForkLock *previous = nullptr;
	ForkLock *next = nullptr;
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
