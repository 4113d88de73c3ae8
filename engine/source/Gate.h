// A turn that one call at a time holds while it moves the bytes of one direction of a stream, so
// that they stay together, and that the calls waiting for it get out of at a close or an interrupt.
#pragma once

#include <Kalvoren/System.h>

#include "source/Interrupt.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace Kalvoren {

// A call waits for its turn in the kernel (a futex), where a signal reaches it: an interrupt ends
// the wait as it ends a wait for the peer (source/Interrupt.h), and a close ends it too. A futex
// cannot let the signals through only inside its wait, so on a thread where handlers run the wait
// lasts a slice (System::InterruptSlice) and looks again: a signal that came between the look and
// the wait ends it then.
class Gate {
public:
	// False where ended() says the stream was closed, or an interrupt ended the wait. ended is
	// asked again at each wake-up: a close sets what it reads, then wakes every waiting call.
	// The thread that holds the turn is refused it at once (false): a signal handler that the
	// interrupt check of its own call's wait runs, which would wait for that call.
	template <class Ended> bool enter(Ended ended) {
		uintptr_t self = me();
		uint32_t seen = Free;
		if(state.compare_exchange_strong(seen, Held, std::memory_order_acquire)) [[likely]] {
			holder.store(self, std::memory_order_relaxed);
			return true;
		}
		if(holder.load(std::memory_order_relaxed) == self) return false;
		if(seen != Waited) seen = state.exchange(Waited, std::memory_order_acquire);
		while(seen != Free) {
			if(ended()) return giveUp();
			Stance stance = stanceBeforeWait();
			if(stance == Stance::Ends) return giveUp();
			const timespec *bound = stance == Stance::Watched ? &slice : nullptr;
			if(futex(FUTEX_WAIT_PRIVATE, Waited, bound) < 0 && errno == EINTR && interruptEndsWait()) return giveUp();
			seen = state.exchange(Waited, std::memory_order_acquire);
		}
		holder.store(self, std::memory_order_relaxed);
		return true;
	}
	bool enter(const std::atomic<bool> &closed) {
		return enter([&closed] { return closed.load(std::memory_order_acquire); });
	}
	bool tryEnter() {
		uint32_t seen = Free;
		if(!state.compare_exchange_strong(seen, Held, std::memory_order_acquire)) return false;
		holder.store(me(), std::memory_order_relaxed);
		return true;
	}
	void leave() {
		holder.store(0, std::memory_order_relaxed);
		if(state.exchange(Free, std::memory_order_release) == Waited) futex(FUTEX_WAKE_PRIVATE, 1);
	}
	// Whether the calling thread holds the turn.
	bool isMine() const { return state.load(std::memory_order_relaxed) != Free && holder.load(std::memory_order_relaxed) == me(); }
	// Every waiting call looks again, to find the stream closed.
	void wakeAll() { futex(FUTEX_WAKE_PRIVATE, INT_MAX); }
	// In a forked child (its only thread, the one that forked): the threads that waited for the
	// turn are not there, nor one that held it, whose turn is let go. The forking thread's own turn
	// stays its own: it forked inside the call that holds it (a signal handler that the call's wait
	// ran), which goes on in the child once the handler returns, so a call of the handler's in the
	// same direction is refused there as in the parent. Whether another thread's turn was let go.
	bool reset() {
		if(state.load(std::memory_order_relaxed) != Free && holder.load(std::memory_order_relaxed) == me()) {
			state.store(Held, std::memory_order_relaxed);
			return false;
		}
		holder.store(0, std::memory_order_relaxed);
		return state.exchange(Free, std::memory_order_relaxed) != Free;
	}

private:
	enum : uint32_t { Free, Held, Waited };
	static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);

	// a call that leaves the queue may have taken the wake-up of the next one, which it hands on
	bool giveUp() {
		futex(FUTEX_WAKE_PRIVATE, 1);
		return false;
	}
	long futex(int operation, uint32_t value, const timespec *limit = nullptr) {
		return syscall(SYS_futex, reinterpret_cast<uint32_t *>(&state), operation, value, limit, nullptr, 0);
	}
	static constexpr timespec slice = {System::InterruptSlice / 1000000, System::InterruptSlice % 1000000 * 1000};

	// the same in a forked child for the thread that forked
	static uintptr_t me() { return static_cast<uintptr_t>(pthread_self()); }

	std::atomic<uint32_t> state{Free};
	// the thread that holds the turn, as only that thread itself tells (0: none)
	std::atomic<uintptr_t> holder{0};
};

// A turn taken, given back when it goes.
class Entered {
public:
	explicit Entered(Gate &gate) : gate(gate) {}
	~Entered() { gate.leave(); }
	Entered(const Entered &) = delete;
	Entered &operator=(const Entered &) = delete;

private:
	Gate &gate;
};

} // namespace Kalvoren
