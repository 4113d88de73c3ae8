#include "source/Aside.h"

#include "source/Interrupt.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kalvoren {

namespace {

void post(int event) {
	uint64_t one = 1;
	while(::write(event, &one, sizeof(one)) < 0 && errno == EINTR) {
	}
}

} // namespace

Aside::~Aside() {
	if(running) {
		call.store(nullptr, std::memory_order_release);
		post(work);
		pthread_join(thread, nullptr);
	}
	finish();
}

bool Aside::start() {
	work = eventfd(0, EFD_CLOEXEC);
	done = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
	pthread_attr_t attributes;
	if(work < 0 || done < 0 || pthread_attr_init(&attributes) != 0) {
		finish();
		return false;
	}
	pthread_attr_setstacksize(&attributes, size_t(256) << 10);
	sigset_t all, mask;
	sigfillset(&all);
	pthread_sigmask(SIG_SETMASK, &all, &mask);
	process = getpid();
	running = pthread_create(&thread, &attributes, &serve, this) == 0;
	pthread_sigmask(SIG_SETMASK, &mask, nullptr);
	pthread_attr_destroy(&attributes);
	if(!running) finish();
	return running;
}

void Aside::finish() {
	running = false;
	if(work >= 0) ::close(work);
	if(done >= 0) ::close(done);
	work = done = -1;
}

void *Aside::serve(void *self) {
	Aside &aside = *static_cast<Aside *>(self);
	for(;;) {
		uint64_t count;
		// a cancellation point: a cancellation that came as the last call returned ends the helper here
		if(::read(aside.work, &count, sizeof(count)) < 0) {
			if(errno == EINTR) continue;
			return nullptr;
		}
		void (*handed)(void *) = aside.call.load(std::memory_order_acquire);
		if(handed == nullptr) return nullptr;
		handed(aside.context);
		post(aside.done);
	}
}

Aside::Outcome Aside::run(void (*handed)(void *), void *with, int wake) {
	if(!running && !start()) return NoThread;
	context = with;
	call.store(handed, std::memory_order_release);
	post(work);
	pollfd entries[2] = {{done, POLLIN, 0}, {wake, POLLIN, 0}};
	for(;;) {
		int ready = waitForPeer(entries, 2, -1);
		// a handler of a signal that interrupted the wait forked, and this is the child
		if(getpid() != process) {
			forget();
			return Ended;
		}
		// a call that returned as the close came has its outcome, and the helper serves on
		if(ready > 0 && entries[0].revents != 0) {
			uint64_t count;
			while(::read(done, &count, sizeof(count)) < 0 && errno == EINTR) {
			}
			return Done;
		}
		// the event was set, an interrupt ended the wait, or poll failed
		if(ready != 0) break;
	}
	pthread_cancel(thread);
	pthread_join(thread, nullptr);
	finish();
	return Ended;
}

bool Aside::isolate(int first, int second) {
	int keep[] = {first, second, work, done};
	std::sort(std::begin(keep), std::end(keep));
	// the table is copied up to the highest descriptor kept, and the others close in the copy
	if(keep[3] < 0 || close_range(unsigned(keep[3]) + 1, ~0U, CLOSE_RANGE_UNSHARE) != 0) return false;
	unsigned from = 0;
	for(int kept : keep) {
		if(kept < 0 || unsigned(kept) < from) continue;
		if(unsigned(kept) > from) close_range(from, unsigned(kept) - 1, 0);
		from = unsigned(kept) + 1;
	}
	return true;
}

void Aside::forget() {
	finish();
}

const char *descriptorPath(int fd, char (&path)[32]) {
	std::snprintf(path, sizeof(path), "/proc/thread-self/fd/%d", fd);
	return path;
}

namespace {

// The open of a FIFO that waits for its other end, aside: in a table of descriptors of the helper's
// own, from which the descriptor it opened goes over a socket with the open's errno, so that one
// that a cancellation met as it came closes with the helper.
struct AwaitedEnd {
	Aside &aside;
	// the FIFO that the name named (O_PATH), and the name, for a system without /proc
	int found;
	const char *name;
	int access;
	int socket;

	static void open(void *context) {
		AwaitedEnd &awaited = *static_cast<AwaitedEnd *>(context);
		awaited.aside.isolate(awaited.found, awaited.socket);
		int opened = awaited.opened();
		int error = opened < 0 ? errno : 0;
		iovec body = {&error, sizeof(error)};
		alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
		msghdr message = {};
		message.msg_iov = &body;
		message.msg_iovlen = 1;
		if(opened >= 0) {
			message.msg_control = control;
			message.msg_controllen = sizeof(control);
			cmsghdr *rights = CMSG_FIRSTHDR(&message);
			rights->cmsg_level = SOL_SOCKET;
			rights->cmsg_type = SCM_RIGHTS;
			rights->cmsg_len = CMSG_LEN(sizeof(int));
			std::memcpy(CMSG_DATA(rights), &opened, sizeof(int));
		}
		while(::sendmsg(awaited.socket, &message, MSG_NOSIGNAL) < 0 && errno == EINTR) {
		}
		if(opened >= 0) ::close(opened);
	}

	// The open itself, which waits.
	int opened() const {
		char path[32];
		int fd = ::open(descriptorPath(found, path), access | O_CLOEXEC);
		return fd < 0 && errno == ENOENT ? ::open(name, access | O_CLOEXEC) : fd;
	}

	// The descriptor that the open sent, or -1 with its errno (ECANCELED: it sent none).
	static int received(int socket) {
		int error = ECANCELED;
		iovec body = {&error, sizeof(error)};
		alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
		msghdr message = {};
		message.msg_iov = &body;
		message.msg_iovlen = 1;
		message.msg_control = control;
		message.msg_controllen = sizeof(control);
		int opened = -1;
		if(::recvmsg(socket, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC) > 0) {
			for(cmsghdr *part = CMSG_FIRSTHDR(&message); part != nullptr; part = CMSG_NXTHDR(&message, part)) {
				if(part->cmsg_level == SOL_SOCKET && part->cmsg_type == SCM_RIGHTS) std::memcpy(&opened, CMSG_DATA(part), sizeof(int));
			}
		}
		if(opened < 0) errno = error != 0 ? error : ECANCELED;
		return opened;
	}
};

// The open of a FIFO that the lookup found (found), which waits for its other end beside wake.
int openAwaited(int found, const char *name, int access, int wake) {
	char path[32];
	if(access == O_WRONLY) {
		// a reader is there already
		int fd = ::open(descriptorPath(found, path), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
		// (ENOENT: without /proc, the open aside goes by the name)
		if(fd >= 0 || (errno != ENXIO && errno != ENOENT)) return fd;
	}
	int ends[2];
	if(socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
	Aside aside;
	AwaitedEnd awaited{aside, found, name, access, ends[1]};
	Aside::Outcome outcome = aside.run(&AwaitedEnd::open, &awaited, wake);
	int fd = -1;
	// where no helper can start, the open waits here, as a blocking open does
	if(outcome == Aside::NoThread) fd = awaited.opened();
	else if(outcome == Aside::Done) fd = AwaitedEnd::received(ends[0]);
	int error = outcome == Aside::Ended ? EINTR : errno;
	::close(ends[0]);
	::close(ends[1]);
	errno = error;
	return fd;
}

} // namespace

int openNamed(const char *name, int flags, const std::function<bool(int *wake)> &goes, bool &again) {
	again = false;
	if(!goes(nullptr)) return -1;
	int found = ::open(name, O_PATH | O_CLOEXEC);
	int fd = -1;
	struct stat info;
	if(found < 0 && (flags & O_CREAT) == 0) {
		again = retriedAfterSignal(-1);
		return -1;
	}
	if(found >= 0 && (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) {
		// "x": whatever the name is, it is there (as fopen finds it)
		::close(found);
		errno = EEXIST;
		return -1;
	}
	int wake = -1;
	bool fifo = found >= 0 && fstat(found, &info) == 0 && S_ISFIFO(info.st_mode) && (flags & O_ACCMODE) != O_RDWR;
	if(!goes(fifo ? &wake : nullptr)) {
		fd = -1;
	} else if(fifo) {
		fd = openAwaited(found, name, flags & O_ACCMODE, wake);
	} else if((flags & O_CREAT) != 0) {
		// by the name, as the system's checks of an open that may make a file in a shared folder
		// want it; it does not wait: a FIFO that came there meanwhile opens at once where it has
		// a reader (as a blocking open does), and where it has none is looked up again
		fd = ::open(name, flags | O_NONBLOCK | O_CLOEXEC, 0666);
		struct stat now;
		again = fd < 0 && errno == ENXIO && stat(name, &now) == 0 && S_ISFIFO(now.st_mode);
	} else {
		// what the lookup found
		char path[32];
		fd = ::open(descriptorPath(found, path), flags | O_NONBLOCK | O_CLOEXEC);
		// without /proc, by the name
		if(fd < 0 && errno == ENOENT) fd = ::open(name, flags | O_NONBLOCK | O_CLOEXEC);
	}
	int error = errno;
	if(found >= 0) ::close(found);
	errno = error;
	return fd;
}

int openForPeer(const char *name, int flags) {
	auto beside = [](int *wake) {
		if(wake != nullptr) *wake = -1;
		return true;
	};
	for(bool again = true; again;) {
		int fd = openNamed(name, flags, beside, again);
		if(fd < 0) continue;
		int status = fcntl(fd, F_GETFL);
		if(status >= 0 && (status & O_NONBLOCK) == 0 && fcntl(fd, F_SETFL, status | O_NONBLOCK) != 0) status = -1;
		if(status >= 0) return fd;
		int error = errno;
		::close(fd);
		errno = error;
		return -1;
	}
	return -1;
}

} // namespace Kalvoren
