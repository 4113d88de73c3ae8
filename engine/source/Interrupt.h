// The engine's side of System::setInterruptCheck: the one place where a wait for a peer looks for
// an interrupt, before it begins and as it ends.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <poll.h>

namespace Kalvoren {

// Whether the wait ends: the program's check says so; without a check it goes on.
bool interruptEndsWait();

// Whether a system call that failed (a negative result) goes on: a signal interrupted it and the
// program's check lets the wait go on.
inline bool retriedAfterSignal(long long result) { return result < 0 && errno == EINTR && !interruptEndsWait(); }

// How the calling thread stands as a wait for a peer is about to begin, from the program's look
// (System::InterruptLook) and, where a signal is due, its check.
enum class Stance {
	// no handler runs on this thread (or the program set no look): the wait goes on whatever comes
	Unwatched,
	// handlers run here: the wait lasts at most System::InterruptSlice, and then looks again
	Watched,
	// an interrupt came before the wait, and the check ends it: the wait does not begin
	Ends,
};
Stance stanceBeforeWait();

// For a wait that no signal interrupts and that looks every so often (a condition variable's):
// whether an interrupt ends it, from the look (the check only where a signal is due), or from the
// check where the program set no look.
bool interruptedMeanwhile();

// One wait for a peer, as ppoll on the entries for at most usec microseconds (negative: no
// limit): the count of entries ready; 0 where none is (the limit ran out, or the wait came back
// early: at the end of a slice, or after a signal whose handler lets it go on), so the caller looks
// at its state and its clock and waits again; -1 with errno EINTR where an interrupt ends it, also
// one that came before it began; -1 with another errno where poll fails. On a watched thread, a
// signal that came between the look and the wait is found at the slice's end.
int waitForPeer(pollfd *entries, nfds_t count, int64_t usec);

// A call that waits for a peer only through the waits above (or, where no handler runs, in the
// kernel): the look comes before it, and the call is made again after a signal whose handler lets it
// go on. -1 with errno EINTR where an interrupt ends it.
//
// No wait for a peer on a thread where handlers run blocks in the kernel for longer than a slice
// without looking again: a descriptor is read and written without blocking, poll waiting for it
// (readForPeer, writeForPeer); an open that may wait for a FIFO's other end runs aside (openForPeer,
// source/Aside.h); a lock is tried again after bounded sleeps (lockForPeer).
template <class Call> auto callForPeer(Call call) -> decltype(call()) {
	for(;;) {
		if(stanceBeforeWait() == Stance::Ends) {
			errno = EINTR;
			return -1;
		}
		auto result = call();
		if(!retriedAfterSignal(result)) return result;
	}
}

// A read or a write of a descriptor that does not block (openForPeer's), where it would block
// waiting for the peer in waitForPeer: the count moved (0 at the end of the data); -1 with errno,
// EINTR where an interrupt ended the wait.
long long readForPeer(int fd, void *dest, size_t size);
long long writeForPeer(int fd, const void *src, size_t size);

// A wait for a peer that neither poll nor a helper can make (a file's lock, which a cancelled helper
// would go on waiting for; a child's end where it has no descriptor to poll): attempt(true) waits in
// the kernel, attempt(false) does not, and each gives 1 once done, 0 where it would wait, -1 with
// errno on an error. On a thread where handlers run, the attempts that do not wait are made again
// after sleeps that grow to a few milliseconds, each a wait for a peer; elsewhere the attempt waits.
// 1; -1 with errno, EINTR where an interrupt ended the wait.
template <class Attempt> int attemptedForPeer(Attempt attempt) {
	constexpr int64_t FirstSleep = 1000, LongestSleep = 16000;
	for(int64_t sleep = FirstSleep;; sleep = std::min(sleep * 2, LongestSleep)) {
		Stance stance = stanceBeforeWait();
		if(stance == Stance::Ends) {
			errno = EINTR;
			return -1;
		}
		int done = attempt(stance == Stance::Unwatched);
		if(done > 0) return 1;
		if(done < 0) {
			if(retriedAfterSignal(-1)) continue;
			return -1;
		}
		if(waitForPeer(nullptr, 0, sleep) < 0) return -1;
	}
}

// An exclusive flock lock of the descriptor, which may wait for another holder (attemptedForPeer).
// 0; -1 with errno, EINTR where an interrupt ended the wait.
int lockForPeer(int fd);

} // namespace Kalvoren
