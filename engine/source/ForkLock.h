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

} // namespace Kalvoren
