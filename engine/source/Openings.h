// The opens by name under way on a stream (File, Source), which a close of the stream ends: an open
// may wait for the other end of a pipe, and the stream stays closed after a close meanwhile.
//
// An open starts at a count of the stream's closes (Stream::getOpenStart), at its call or earlier,
// where its caller let other threads run before it called (a script's open). Every close after that
// ends it, whatever stage it reached, and none before: at each step the open asks whether the count
// moved since its start, with the stream's mutex held, which every close holds as it counts.
//  - As it begins, before it looks the name up, and before it opens what the lookup found: it goes
//    no further.
//  - While it waits for a FIFO's other end (aside, source/Aside.h): the close sets the event that
//    the wait watches, and the wait ends.
//  - As the stream takes what it opened (its hand-over, with the mutex held): the stream takes
//    nothing, and what was opened closes.
// A close that comes while the lookup or the open itself runs (neither waits for a peer) is found at
// the next of these steps.
#pragma once

#include "source/Aside.h"
#include "source/Linked.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <sys/types.h>
#include <unistd.h>

namespace Kalvoren {

class File;

// The file of a source's open by name, made from what Openings::openNamed gave (the descriptor, or
// -1 with errno) as File::open makes its own: a folder is refused with its line in the log. False
// where the file took nothing (and the descriptor is closed).
bool takeOpened(File &file, int fd, int flags, const char *name);

// An open by name under way, linked into its stream's Openings while it runs.
struct Opening {
	explicit Opening(uint64_t start) : closes(start) {}
	~Opening() {
		if(wake >= 0) ::close(wake);
	}
	Opening(const Opening &) = delete;
	Opening &operator=(const Opening &) = delete;

	// A close ends the open's wait for a FIFO's other end, with the stream's mutex held. A forked
	// child's close leaves its parent's opens be, and the parent's its child's: the event is the
	// same in both.
	void end() {
		if(wake < 0 || process != getpid()) return;
		uint64_t one = 1;
		while(::write(wake, &one, sizeof(one)) < 0 && errno == EINTR) {
		}
	}

	// the stream's count of closes as the open started
	const uint64_t closes;
	// the event that a close sets, made (with the stream's mutex held) once the open may wait, or -1
	int wake = -1;
	// the process that began the open
	const pid_t process = getpid();
	Opening *previous = nullptr;
	Opening *next = nullptr;
};

// The opens under way on one stream and its count of closes. The stream's mutex guards it all, but
// for the count, which start() reads without it, and underWay.
class Openings {
public:
	// The count of closes so far: where an open that starts now starts.
	uint64_t start() const { return closes.load(std::memory_order_acquire); }
	// With the mutex held: a close came since the open started.
	bool ended(const Opening &pending) const { return closes.load(std::memory_order_relaxed) != pending.closes; }
	// With the mutex held: a close, which ends each open under way.
	void close() {
		closes.fetch_add(1, std::memory_order_release);
		for(Opening *pending = list.first; pending != nullptr; pending = pending->next) pending->end();
	}
	bool underWay() const { return count.load(std::memory_order_relaxed) != 0; }

	// Opens the name for the open (flags as open(2) takes them), linked here meanwhile: each step
	// above asks held(step), which runs step with the stream's mutex held and gives its result. The
	// descriptor as Kalvoren::openNamed gives it; -1 with errno (EINTR where a close ended the open).
	// The hand-over is the caller's: with the mutex held, it takes the descriptor only where the open
	// has not ended.
	template <class Held> int openNamed(const char *name, int flags, Opening &pending, Held held) {
		held([&] {
			list.link(&pending);
			count.fetch_add(1, std::memory_order_relaxed);
			return true;
		});
		int fd = -1;
		for(bool again = true; again;) fd = lookedUp(name, flags, pending, held, again);
		int error = errno;
		held([&] {
			list.unlink(&pending);
			count.fetch_sub(1, std::memory_order_relaxed);
			return true;
		});
		errno = error;
		return fd;
	}

private:
	// One look at the name and one open (Kalvoren::openNamed): again, where the name is to be looked
	// up anew.
	template <class Held> int lookedUp(const char *name, int flags, Opening &pending, Held &held, bool &again) {
		return Kalvoren::openNamed(name, flags, [&](int *wake) {
			return held([&] {
				if(ended(pending)) {
					errno = EINTR;
					return false;
				}
				if(wake == nullptr) return true;
				if(pending.wake < 0) pending.wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
				*wake = pending.wake;
				return pending.wake >= 0;
			});
		}, again);
	}

	std::atomic<uint64_t> closes{0};
	Linked<Opening> list;
	std::atomic<uint32_t> count{0};
};

} // namespace Kalvoren
