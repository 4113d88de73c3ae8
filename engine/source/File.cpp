#include <Kalvoren/File.h>
#include <Kalvoren/Log.h>

#include "source/Aside.h"
#include "source/ChildProcess.h"
#include "source/ForkLock.h"
#include "source/ForkedList.h"
#include "source/Gate.h"
#include "source/Interrupt.h"
#include "source/Linked.h"
#include "source/Openings.h"
#include "source/Plain.h"
#include "source/StreamBytes.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <stdio_ext.h>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/single_threaded.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

namespace Kalvoren {

namespace {

// A descriptor whose reads and writes may wait for a peer: a pipe or a device, opened by name or
// given, or a command's pipe. It is read and written without stdio, which gives up on a signal
// (a short count, its bytes lost on a write): a signal interrupts a wait, which goes on unless the
// program's check ends it (source/Interrupt.h), so a short count means the end or an error. Its
// calls run beside each other and beside a close, without the file's lock: each waits in poll
// beside an event that a close sets, which ends it at once, and the descriptor is closed when the
// last call that uses it has left (with the last std::shared_ptr), so that its number never passes
// to another file mid-call.
//
// A forked child has the channel too, over the same open file descriptions: it gets an event of its
// own, so that its close, or its end, leaves the parent's calls waiting as they were.
class Channel {
public:
	// How its calls keep from blocking in the kernel, where no close would end them.
	enum class Kind {
		// a descriptor of its own that does not block: opened here, or a caller's pipe opened anew
		Own,
		// a caller's socket, which each call asks not to block
		Socket,
		// a caller's descriptor that blocks (a pty, a terminal, a device): each call asks the kernel not
		// to wait where the descriptor lets it (a pipe, /dev/zero), and waits in poll where it would;
		// else the call runs aside (source/Aside.h)
		Shared,
	};

	Channel(int descriptor, int event, int flags, Kind how);
	~Channel();
	Channel(const Channel &) = delete;
	Channel &operator=(const Channel &) = delete;

	// At most size bytes, fewer only at the end of the data, on an error, or once closed or ended by
	// an interrupt.
	size_t read(void *dest, size_t size);
	// The bytes (the parts of one item) in one writing turn.
	size_t write(const StreamBytes::Joined &bytes);
	// An item of a read (StreamObject::readItem) through the bytes read ahead, under the reading turn.
	void readItem(StreamItem &item);
	// A pipe refuses; a device may take it. Refused while a read is under way, which may wait.
	bool seek(off_t offset, int whence);
	// Ends the calls that wait on it, now and later.
	void shut();

	// Gives the channel of a forked child an event and turns of its own (with every channel's list
	// held, the child's only thread).
	void forked();

	// the neighbours in the list of every channel, which its mutex guards
	Channel *previous = nullptr;
	Channel *next = nullptr;

private:
	static constexpr size_t AheadSize = size_t(1) << 16;

	// How the calls of one direction of a caller's descriptor that blocks get by, under its turn.
	struct Side {
		Side() = default;
		~Side() { closePipe(); }
		Side(const Side &) = delete;
		Side &operator=(const Side &) = delete;

		// The pipe through which the calls aside move the bytes, made at first need: false where
		// none can be.
		bool piped();
		// In a forked child: the helper and the pipe are the parent's.
		void forget();
		void closePipe();

		// the kernel takes RWF_NOWAIT, until it refuses it
		bool nowait = true;
		// the descriptor does not splice: a call aside moves the bytes itself, and those of a call
		// that a cancellation met as it completed are lost
		bool plain = false;
		Aside aside;
		int pipe[2] = {-1, -1};
		size_t room = 0;
		// the last call aside was ended (a close or an interrupt) after it moved some bytes: the
		// read or write that made it returns with them, and makes no further call
		bool cut = false;
	};

	bool await(short events);
	template <class Call> ssize_t whenReady(short events, Call call);
	ssize_t take(void *into, size_t size);
	ssize_t give(const StreamBytes::Joined &bytes);
	ssize_t takeAside(void *into, size_t size);
	ssize_t giveAside(const void *from, size_t size);

	const int fd;
	const int wake;
	const bool readable;
	const bool writable;
	const Kind kind;
	std::atomic<bool> closed{false};
	// false in a forked child that could make no event of its own: its closes leave the parent's be
	bool wakes = true;
	Gate reading;
	Gate writing;
	// under the reading turn
	std::unique_ptr<uint8_t[]> ahead;
	size_t ahead_start = 0;
	size_t ahead_end = 0;
	Side taking;
	// under the writing turn
	Side giving;
};

[[maybe_unused]] const bool channels_at_fork = ForkedList<Channel>::atFork();

Channel::Channel(int descriptor, int event, int flags, Kind how)
	: fd(descriptor), wake(event), readable((flags & O_ACCMODE) != O_WRONLY), writable((flags & O_ACCMODE) != O_RDONLY), kind(how) {
	ForkedList<Channel>::link(this);
}

Channel::~Channel() {
	ForkedList<Channel>::unlink(this);
	::close(fd);
	::close(wake);
}

bool Channel::Side::piped() {
	if(pipe[0] >= 0) return true;
	if(pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
	int size = fcntl(pipe[0], F_GETPIPE_SZ);
	room = size > 0 ? size_t(size) : size_t(4096);
	return true;
}

void Channel::Side::forget() {
	aside.forget();
	closePipe();
}

void Channel::Side::closePipe() {
	for(int &end : pipe) {
		if(end >= 0) ::close(end);
		end = -1;
	}
}

// Waits until the descriptor is ready for the events: false once closed, on an error, or when an
// interrupt ends the wait.
bool Channel::await(short events) {
	pollfd entries[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
	for(;;) {
		int ready = waitForPeer(entries, 2, -1);
		if(ready > 0) return entries[1].revents == 0;
		if(ready < 0) return false;
	}
}

// One system call, waiting for as long as it would block: its count, or -1.
template <class Call> ssize_t Channel::whenReady(short events, Call call) {
	bool ready = true;
	for(;;) {
		if(closed.load(std::memory_order_acquire) || (!ready && !await(events))) return -1;
		ssize_t count = call();
		if(count >= 0) return count;
		if(errno == EAGAIN || errno == EWOULDBLOCK) ready = false;
		else if(retriedAfterSignal(count)) ready = true;
		else return -1;
	}
}

namespace {

// The kernel will not be asked not to wait on the descriptor.
bool refusesNowait(int error) { return error == EOPNOTSUPP || error == ENOSYS || error == EINVAL; }

// Drops what a pipe still holds (it does not block).
void drain(int pipe) {
	uint8_t scrap[4096];
	while(::read(pipe, scrap, sizeof(scrap)) > 0 || errno == EINTR) {
	}
}

// A call aside of a caller's descriptor that blocks: its bytes move through the channel's pipe
// (splice), where they stay when a cancellation meets the call as it completes; or, where the
// descriptor does not splice, straight to or from memory.
struct Moved {
	int descriptor;
	int pipe;
	void *bytes;
	size_t size;
	bool plain;
	std::atomic<ssize_t> count{-1};
	std::atomic<int> error{0};

	// Runs the call on the helper, or here where none can start, as before.
	Aside::Outcome runOn(Aside &aside, void (*call)(void *), int wake) {
		Aside::Outcome outcome = aside.run(call, this, wake);
		if(outcome == Aside::NoThread) call(this);
		return outcome;
	}
	// What a call that moved the bytes straight gave: its count, or -1 with its errno.
	ssize_t plainly(Aside::Outcome outcome) const {
		errno = outcome == Aside::Ended ? ECANCELED : error.load(std::memory_order_relaxed);
		return outcome == Aside::Ended ? -1 : count.load(std::memory_order_acquire);
	}

	// from the descriptor into the pipe (or the bytes)
	static void in(void *context) {
		Moved &moved = *static_cast<Moved *>(context);
		ssize_t count = moved.plain ? ::read(moved.descriptor, moved.bytes, moved.size) : ::splice(moved.descriptor, nullptr, moved.pipe, nullptr, moved.size, 0);
		moved.error.store(errno, std::memory_order_relaxed);
		moved.count.store(count, std::memory_order_release);
	}
	// from the pipe (or the bytes) to the descriptor, all of it
	static void out(void *context) {
		Moved &moved = *static_cast<Moved *>(context);
		if(moved.plain) {
			ssize_t count = ::write(moved.descriptor, moved.bytes, moved.size);
			moved.error.store(errno, std::memory_order_relaxed);
			moved.count.store(count, std::memory_order_release);
			return;
		}
		size_t left = moved.size;
		while(left != 0) {
			ssize_t count = ::splice(moved.pipe, nullptr, moved.descriptor, nullptr, left, 0);
			if(count <= 0) {
				moved.error.store(count < 0 ? errno : EIO, std::memory_order_relaxed);
				break;
			}
			left -= size_t(count);
		}
		moved.count.store(ssize_t(moved.size - left), std::memory_order_release);
	}
};

} // namespace

ssize_t Channel::take(void *into, size_t size) {
	if(kind == Kind::Own) return ::read(fd, into, size);
	if(kind == Kind::Socket) return ::recv(fd, into, size, MSG_DONTWAIT);
	if(!taking.nowait) return takeAside(into, size);
	iovec span = {into, size};
	ssize_t count = preadv2(fd, &span, 1, -1, RWF_NOWAIT);
	if(count >= 0 || !refusesNowait(errno)) return count;
	taking.nowait = false;
	return takeAside(into, size);
}

// The parts of an item go in one call where the descriptor takes them so (a socket sends no small
// last part alone behind the others); a call aside moves one part at a time.
ssize_t Channel::give(const StreamBytes::Joined &bytes) {
	if(kind == Kind::Shared && !giving.nowait) return giveAside(bytes.front(), bytes.frontSize());
	iovec spans[8];
	int count = static_cast<int>(bytes.spans(spans, std::size(spans)));
	if(kind == Kind::Own) return count == 1 ? ::write(fd, spans[0].iov_base, spans[0].iov_len) : ::writev(fd, spans, count);
	if(kind == Kind::Socket) {
		msghdr message = {};
		message.msg_iov = spans;
		message.msg_iovlen = size_t(count);
		return sendmsg(fd, &message, MSG_DONTWAIT);
	}
	ssize_t given = pwritev2(fd, spans, count, -1, RWF_NOWAIT);
	if(given >= 0 || !refusesNowait(errno)) return given;
	giving.nowait = false;
	return giveAside(bytes.front(), bytes.frontSize());
}

// A read that may wait where no poll can watch it (the caller's own read may take the bytes that
// poll found) runs aside. What it moved into the pipe is read from there, also where the close came
// as it completed.
ssize_t Channel::takeAside(void *into, size_t size) {
	bool plain = taking.plain || !taking.piped();
	Moved moved{fd, plain ? -1 : taking.pipe[1], into, plain ? size : std::min(size, taking.room), plain};
	Aside::Outcome outcome = moved.runOn(taking.aside, &Moved::in, wake);
	taking.cut = outcome == Aside::Ended;
	if(plain) return moved.plainly(outcome);
	ssize_t count = ::read(taking.pipe[0], into, size);
	if(count > 0) return count;
	if(outcome == Aside::Ended) {
		errno = ECANCELED;
		return -1;
	}
	if(moved.count.load(std::memory_order_acquire) == 0) return 0;
	errno = moved.error.load(std::memory_order_relaxed);
	if(errno != EINVAL) return -1;
	// the descriptor does not splice: the bytes go straight
	taking.plain = true;
	return takeAside(into, size);
}

// A write that may wait where no poll can watch it runs aside. The bytes go into the pipe first:
// those that the pipe still holds when the call returns or is cancelled were not written.
ssize_t Channel::giveAside(const void *from, size_t size) {
	bool plain = giving.plain || !giving.piped();
	ssize_t put = plain ? ssize_t(size) : ::write(giving.pipe[1], from, std::min(size, giving.room));
	if(put <= 0) {
		// the pipe takes nothing: the bytes go straight
		giving.plain = true;
		return giveAside(from, size);
	}
	Moved moved{fd, plain ? -1 : giving.pipe[0], const_cast<void *>(from), size_t(put), plain};
	Aside::Outcome outcome = moved.runOn(giving.aside, &Moved::out, wake);
	giving.cut = outcome == Aside::Ended;
	if(plain) return moved.plainly(outcome);
	// what the call moved: its count once it returned, else what left the pipe
	ssize_t written = moved.count.load(std::memory_order_acquire);
	if(outcome == Aside::Ended) {
		int left = 0;
		if(ioctl(giving.pipe[0], FIONREAD, &left) != 0) left = 0;
		written = put - std::min<ssize_t>(put, left);
	}
	if(written < put) drain(giving.pipe[0]);
	if(written > 0) return written;
	errno = outcome == Aside::Ended ? ECANCELED : moved.error.load(std::memory_order_relaxed);
	if(outcome == Aside::Ended || errno != EINVAL) return -1;
	giving.plain = true;
	return giveAside(from, size);
}

size_t Channel::read(void *dest, size_t size) {
	if(!readable || !reading.enter(closed)) return 0;
	Entered turn(reading);
	uint8_t *to = static_cast<uint8_t *>(dest);
	size_t total = std::min(size, ahead_end - ahead_start);
	if(total != 0) std::memcpy(to, ahead.get() + ahead_start, total);
	ahead_start += total;
	taking.cut = false;
	while(total < size && !taking.cut) {
		size_t wanted = size - total;
		// small reads are served from a block read ahead, as stdio serves them
		if(wanted < AheadSize && ahead == nullptr) ahead.reset(new(std::nothrow) uint8_t[AheadSize]);
		bool direct = wanted >= AheadSize || ahead == nullptr;
		uint8_t *into = direct ? to + total : ahead.get();
		ssize_t count = whenReady(POLLIN, [&] { return take(into, direct ? wanted : AheadSize); });
		if(count <= 0) break;
		size_t taken = std::min(wanted, size_t(count));
		if(!direct) {
			std::memcpy(to + total, into, taken);
			ahead_start = taken;
			ahead_end = size_t(count);
		}
		total += taken;
	}
	return total;
}

void Channel::readItem(StreamItem &item) {
	if(!readable || !reading.enter(closed)) return;
	Entered turn(reading);
	if(ahead == nullptr) ahead.reset(new(std::nothrow) uint8_t[AheadSize]);
	if(ahead == nullptr) return;
	taking.cut = false;
	for(;;) {
		if(ahead_start == ahead_end) {
			if(taking.cut) return;
			ssize_t count = whenReady(POLLIN, [&] { return take(ahead.get(), AheadSize); });
			if(count <= 0) return;
			ahead_start = 0;
			ahead_end = size_t(count);
		}
		size_t used = 0;
		bool whole = item.take(ahead.get() + ahead_start, ahead_end - ahead_start, used);
		ahead_start += used;
		if(whole) return;
	}
}

size_t Channel::write(const StreamBytes::Joined &bytes) {
	if(!writable || !writing.enter(closed)) return 0;
	Entered turn(writing);
	size_t total = 0, size = bytes.size();
	giving.cut = false;
	while(total < size && !giving.cut) {
		ssize_t count = whenReady(POLLOUT, [&] { return give(bytes.after(total)); });
		if(count <= 0) break;
		total += size_t(count);
	}
	return total;
}

bool Channel::seek(off_t offset, int whence) {
	if(!reading.tryEnter()) return false;
	Entered turn(reading);
	if(::lseek(fd, offset, whence) < 0) return false;
	ahead_start = ahead_end = 0;
	return true;
}

void Channel::shut() {
	closed.store(true, std::memory_order_release);
	reading.wakeAll();
	writing.wakeAll();
	if(!wakes) return;
	uint64_t one = 1;
	while(::write(wake, &one, sizeof(one)) < 0 && errno == EINTR) {
	}
}

void Channel::forked() {
	// a read under way in the parent may have left the bytes read ahead half taken
	if(reading.reset()) ahead_start = ahead_end = 0;
	writing.reset();
	taking.forget();
	giving.forget();
	int event = eventfd(closed.load(std::memory_order_relaxed) ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK);
	if(event >= 0 && dup3(event, wake, O_CLOEXEC) >= 0) {
		::close(event);
		return;
	}
	if(event >= 0) ::close(event);
	closed.store(true, std::memory_order_relaxed);
	wakes = false;
}

// A description of its own, which does not block, of what a caller's descriptor refers to, where
// one opened anew is the same (as same(own) tells); -1 where there is none.
template <class Same> int reopened(int fd, int flags, Same same) {
	char path[32];
	int own = ::open(descriptorPath(fd, path), (flags & O_ACCMODE) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
	if(own >= 0 && !same(own)) {
		::close(own);
		return -1;
	}
	return own;
}

// The terminal that a descriptor reads and writes (a pty's master: its slave), or false where it is
// none.
bool terminalOf(int fd, unsigned &device) { return ioctl(fd, TIOCGDEV, &device) == 0; }

// A description of its own of the pipe or the terminal that a caller's descriptor refers to: one of
// a pipe is the same pipe, and one of a terminal reads and writes the same terminal. A pty's master
// has none (opened anew, it would be a new pty), nor has any other device, which may give each
// description a stream of its own. -1 where there is none.
int openedAnew(int fd, int flags, const struct stat &info) {
	if(S_ISFIFO(info.st_mode)) {
		return reopened(fd, flags, [&](int own) {
			struct stat same;
			return fstat(own, &same) == 0 && same.st_dev == info.st_dev && same.st_ino == info.st_ino;
		});
	}
	unsigned device = 0, number = 0;
	if(!S_ISCHR(info.st_mode) || !terminalOf(fd, device) || ioctl(fd, TIOCGPTN, &number) == 0) return -1;
	return reopened(fd, flags, [&](int own) {
		unsigned same = 0;
		return terminalOf(own, same) && same == device;
	});
}

// A channel over the descriptor, which it takes (closed when it cannot be made). One that the file
// opened (owned) is its own and is made non-blocking. One that a caller gave shares its open file
// description, and so its flags, with the caller's descriptor, which would see an O_NONBLOCK set
// here (its own reads and writes failing with EAGAIN): a pipe or a terminal is opened anew instead,
// a socket is asked call by call, and anything else (a pty's master, a device) keeps its flags.
std::shared_ptr<Channel> makeChannel(int fd, bool owned) {
	if(fd < 0) return nullptr;
	int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
	if(wake < 0) {
		::close(fd);
		return nullptr;
	}
	int flags = fcntl(fd, F_GETFL);
	Channel::Kind kind = Channel::Kind::Shared;
	struct stat info;
	if(flags < 0) {
	} else if(owned) {
		if(fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0) kind = Channel::Kind::Own;
	} else if(fstat(fd, &info) != 0) {
	} else if(S_ISSOCK(info.st_mode)) {
		kind = Channel::Kind::Socket;
	} else {
		int own = openedAnew(fd, flags, info);
		if(own >= 0) {
			::close(fd);
			fd = own;
			kind = Channel::Kind::Own;
		}
	}
	Channel *channel = new(std::nothrow) Channel(fd, wake, flags, kind);
	if(channel == nullptr) {
		::close(fd);
		::close(wake);
		return nullptr;
	}
	try {
		return std::shared_ptr<Channel>(channel);
	} catch(const std::bad_alloc &) {
		// the pointer's constructor deleted the channel, and so closed its descriptors
		return nullptr;
	}
}

// Runs the command through the shell with that end of a pipe as its standard input or output.
int spawnShell(const char *command, int end, int target, pid_t &pid) {
	posix_spawn_file_actions_t actions;
	int failed = posix_spawn_file_actions_init(&actions);
	if(failed != 0) return failed;
	// the same descriptor number is made inheritable, as a dup2 to another makes its copy
	failed = posix_spawn_file_actions_adddup2(&actions, end, target);
	if(failed == 0) {
		char shell[] = "sh", option[] = "-c";
		char *argv[] = {shell, option, const_cast<char *>(command), nullptr};
		failed = spawnChild(pid, "/bin/sh", argv, &actions);
	}
	posix_spawn_file_actions_destroy(&actions);
	return failed;
}

// A regular file that is only read goes through stdio over these calls (fopencookie), which read it
// at a position of the stream's own (pread): a forked child reads on from where the fork found it,
// with no description of its own to open, and neither process, nor the C library's cleanup at
// either's end, moves the other's position. A file over a descriptor that the caller keeps reads
// through the offset that it shares with the caller, as stdio's own calls do, until the process
// forks: the child's copy then reads at its own position.
class ReadAt {
public:
	// A stream over the descriptor of the one that stdio opened, which it closes with itself; the
	// one given where none can be made.
	static FILE *over(FILE *opened, bool shared, ReadAt *&made) {
		int fd = fileno(opened);
		off_t position = ::lseek(fd, 0, SEEK_CUR);
		made = position >= 0 ? new(std::nothrow) ReadAt(opened, fd, position, !shared) : nullptr;
		if(made == nullptr) return opened;
		cookie_io_functions_t calls = {&ReadAt::read, nullptr, &ReadAt::seek, &ReadAt::close};
		FILE *file = fopencookie(made, "r", calls);
		if(file != nullptr) return file;
		delete made;
		made = nullptr;
		return opened;
	}

	// In a forked child: reads at the stream's own position from now on (written only where it
	// changes: a page that the child writes is copied).
	void forked() {
		if(!own) own = true;
	}
	int descriptor() const { return fd; }

private:
	ReadAt(FILE *opened, int descriptor, off_t start, bool at_own) : held(opened), fd(descriptor), position(start), own(at_own) {}

	static ssize_t read(void *cookie, char *into, size_t size) {
		ReadAt &at = *static_cast<ReadAt *>(cookie);
		ssize_t count = at.own ? ::pread(at.fd, into, size, at.position) : ::read(at.fd, into, size);
		if(count > 0) at.position += count;
		return count;
	}
	static int seek(void *cookie, off64_t *offset, int whence) {
		ReadAt &at = *static_cast<ReadAt *>(cookie);
		if(!at.own) {
			off_t moved = ::lseek(at.fd, *offset, whence);
			if(moved < 0) return -1;
			at.position = *offset = moved;
			return 0;
		}
		off_t base = at.position;
		struct stat info;
		if(whence == SEEK_SET) base = 0;
		else if(whence == SEEK_END) base = fstat(at.fd, &info) == 0 ? info.st_size : -1;
		else if(whence != SEEK_CUR) base = -1;
		if(base < 0 || (*offset < 0 ? *offset < -base : *offset > INT64_MAX - base)) {
			errno = EINVAL;
			return -1;
		}
		at.position = *offset = base + *offset;
		return 0;
	}
	static int close(void *cookie) {
		ReadAt *at = static_cast<ReadAt *>(cookie);
		FILE *held = at->held;
		delete at;
		return std::fclose(held);
	}

	// the stream that stdio opened, which holds the descriptor and is never read
	FILE *const held;
	const int fd;
	// where the next read reads: the descriptor's offset as its reads and seeks left it, where shared
	off_t position;
	bool own;
};

} // namespace

// A regular file goes through stdio under the file's mutex, which stands in for the stream's own
// lock (the calls are stdio's *_unlocked ones); a pipe, a device or a command's pipe through a
// Channel, which the calls take from under the mutex and use without it, as they may wait.
// Everything below the mutex is guarded by it, which no call holds while it waits.
class FileObject : public StreamObject {
	friend struct Linked<FileObject>;

public:
	FileObject() {
		mutex.place();
		everyFile().link(this);
	}
	~FileObject() override {
		everyFile().unlink(this);
		finish(detach(), false);
	}

	// Flushes every stdio stream, each file's under its mutex (as the engine starts a command).
	static void flushAll() {
		Files::lockAll();
		std::fflush(nullptr);
		Files::unlockAll();
	}

	FileObject *clone() const override {
		FileObject *ret = new(std::nothrow) FileObject();
		if(ret != nullptr) {
			Turn guard(mutex);
			ret->setName(getName());
		}
		return ret;
	}
	// A command still running is not waited for here: the last handle may go on any thread.
	void release() override { finish(detach(), false); }

	bool isOpened() const override {
		Turn guard(mutex);
		return file != nullptr || channel != nullptr;
	}
	uint64_t getCloses() const override { return ends.load(std::memory_order_acquire); }
	uint64_t getOpenStart() const override { return openings.start(); }
	// a command's pipe is available while it is open, a pipe or a device never
	bool isAvailable() const override {
		Turn guard(mutex);
		return file != nullptr ? tellHeld() < sizeHeld() : piped;
	}
	// Calls of several threads run side by side, none waiting for another, where a channel is open
	// (its calls may wait for a peer), where nothing is (there is nothing to keep whole), and while
	// an open by name is under way (it may wait for a peer, and a close ends it).
	bool isBlocking() const override { return side_by_side.load(std::memory_order_relaxed) || openings.underWay(); }
	size_t getSize() const override {
		Turn guard(mutex);
		return sizeHeld();
	}

	size_t tell() const override {
		Turn guard(mutex);
		return tellHeld();
	}
	bool seek(size_t offset) override { return offset <= static_cast<size_t>(INT64_MAX) && move(static_cast<off_t>(offset), SEEK_SET); }
	bool seekBack(size_t offset) override {
		Turn guard(mutex);
		size_t size = sizeHeld();
		guard.release();
		return offset <= size && move(static_cast<off_t>(size - offset), SEEK_SET);
	}
	bool seekCur(int64_t offset) override { return moveBy(offset, nullptr); }
	bool seekCurSince(int64_t offset, uint64_t closes) override { return moveBy(offset, &closes); }

	size_t read(void *dest, size_t size) override { return readOver(dest, size, nullptr); }
	size_t readSince(void *dest, size_t size, uint64_t closes) override { return readOver(dest, size, &closes); }
	size_t write(const void *src, size_t size) override { return writeOver(src, size, nullptr); }
	size_t writeSince(const void *src, size_t size, uint64_t closes) override { return writeOver(src, size, &closes); }
	// The parts under the mutex, or in one turn of the channel's writing.
	size_t writeParts(const StreamPart *parts, size_t count, uint64_t closes) override { return writeOver(parts, count, &closes); }
	bool readUntil(StreamText &text, uint8_t term) override {
		Turn guard(mutex);
		if(file == nullptr) {
			guard.release();
			return StreamObject::readUntil(text, term);
		}
		return !turn(Reading) || appendUntil(text, term);
	}
	// A regular file's line whose line feed stdio holds read ahead is taken from there at once, under
	// the mutex (no close can come between): the others as every stream's.
	bool readLine(StreamText &text) override {
		{
			Turn guard(mutex);
			if(file != nullptr && last != Writing) {
				const char *at = file->_IO_read_ptr;
				const void *found = readAhead() ? std::memchr(at, '\n', size_t(file->_IO_read_end - at)) : nullptr;
				if(found != nullptr) {
					size_t count = size_t(static_cast<const char *>(found) - at);
					if(!text.append(at, count != 0 && at[count - 1] == '\r' ? count - 1 : count)) return false;
					file->_IO_read_ptr += count + 1;
					last = Reading;
					return true;
				}
			}
		}
		return StreamObject::readLine(text);
	}
	// A regular file's item is read under the mutex from stdio's buffer: a byte at a time, or as many
	// as the item takes for certain (the bytes of a string with a length).
	void readItem(StreamItem &item) override {
		Turn guard(mutex);
		if(file == nullptr) {
			std::shared_ptr<Channel> use = channel;
			guard.release();
			if(use != nullptr) use->readItem(item);
			return;
		}
		if(!turn(Reading)) return;
		uint8_t block[4096];
		for(;;) {
			size_t wanted = std::min(item.wanted(), sizeof(block)), count = 0;
			if(wanted <= 1) {
				int c = getc_unlocked(file);
				block[0] = static_cast<uint8_t>(c);
				count = c != EOF ? 1 : 0;
			} else {
				count = fread_unlocked(block, 1, wanted, file);
			}
			if(count < std::max<size_t>(wanted, 1)) clearerr_unlocked(file);
			if(count == 0) return;
			for(size_t at = 0, used = 0; at < count; at += used) {
				if(item.take(block + at, count - at, used) || used == 0) return;
			}
		}
	}
	// a channel writes through at once
	bool flush() override {
		Turn guard(mutex);
		return file != nullptr ? fflush_unlocked(file) == 0 : channel != nullptr;
	}

	// What a file holds open: a close takes it out under the mutex and ends it outside.
	struct Opened {
		FILE *file = nullptr;
		// the block that stdio buffers the file in, where it is not stdio's own
		char *block = nullptr;
		// the calls that a file only read goes through, which its close frees
		ReadAt *reader = nullptr;
		std::shared_ptr<Channel> channel;
		ChildProcess command;
		// a command's pipe (its process may have gone already)
		bool piped = false;
	};

	// A close: what was open is taken out, and an open by name that started before is ended
	// (source/Openings.h).
	Opened detach() {
		Turn guard(mutex);
		openings.close();
		Opened old = replace(Opened(), nullptr);
		guard.release();
		return old;
	}
	// Puts the file opened in place of the one that was, which it gives back.
	Opened attach(Opened opened, const char *file_name) {
		Turn guard(mutex);
		return replace(std::move(opened), file_name);
	}

	// Opens the file by name in place of what it holds, from the count of closes start on
	// (source/Openings.h). The name is looked up first (O_PATH, which opens nothing), and only a FIFO
	// that it finds may wait, for its other end: aside (source/Aside.h), where a close on another
	// thread ends the wait. Nothing else waits, whatever the name names meanwhile. A close after the
	// start ends the open, and the file stays closed; it opens nothing.
	bool openNamed(const char *name, const char *mode, uint64_t start) {
		int flags = 0;
		if(!modeFlags(mode, flags)) return false;
		Opening pending(start);
		int fd = openings.openNamed(name, flags, pending, [this](auto step) {
			Turn guard(mutex);
			return step();
		});
		return take(fd, flags, name, &pending);
	}

	// Takes what an open by name gave (the descriptor, or -1 with errno) where the open has not ended
	// (since, where given): a folder is refused with its line in the log. The descriptor closes where
	// the file takes nothing.
	bool take(int fd, int flags, const char *name, const Opening *since) {
		int error = errno;
		FILE *opened = fd >= 0 ? streamOf(fd, flags) : nullptr;
		if(opened == nullptr) {
			if(fd >= 0) {
				error = errno;
				::close(fd);
			}
			if(error == EISDIR) refuseFolder(name);
			return false;
		}
		return adopt(opened, true, name, since);
	}

	// The flags of an open in fopen's mode (its first letter, then '+' and 'x' among the six letters
	// that follow), or false (EINVAL) for a mode that fopen refuses, and for one with a conversion of
	// wide characters (",ccs="), which a stream of bytes does not read.
	static bool modeFlags(const char *mode, int &flags) {
		int access = O_WRONLY, more = O_CREAT | O_TRUNC;
		if(mode[0] == 'r') access = O_RDONLY, more = 0;
		else if(mode[0] == 'a') more = O_CREAT | O_APPEND;
		if((mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a') || std::strstr(mode, ",ccs=") != nullptr) {
			errno = EINVAL;
			return false;
		}
		for(int index = 1; index < 7 && mode[index] != '\0'; index++) {
			if(mode[index] == '+') access = O_RDWR;
			else if(mode[index] == 'x') more |= O_EXCL;
		}
		flags = access | more;
		return true;
	}

	// A stream of stdio over a descriptor that an open by name made (non-blocking, which a regular
	// file need not be), in the mode of its flags. "a" and "a+" start at the end, as Python's open
	// and the open of a caller's descriptor do (fopen's "a+" would read from the start).
	static FILE *streamOf(int fd, int flags) {
		struct stat info;
		int now = fcntl(fd, F_GETFL);
		if(now >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
		bool both = (flags & O_ACCMODE) == O_RDWR;
		if((flags & O_APPEND) != 0) {
			::lseek(fd, 0, SEEK_END);
			return fdopen(fd, both ? "a+" : "a");
		}
		if((flags & O_ACCMODE) == O_RDONLY) return fdopen(fd, "r");
		if((flags & O_TRUNC) != 0) return fdopen(fd, both ? "w+" : "w");
		return fdopen(fd, "r+");
	}

	// Takes a stream that stdio opened: a regular file stays in stdio, a pipe or a device goes to a
	// channel over its descriptor (owned: opened here, so its flags are the file's own). A folder is
	// refused, and so is a file whose open began before a close (since).
	bool adopt(FILE *opened, bool owned, const char *file_name, const Opening *since = nullptr) {
		Opened taken;
		struct stat info;
		bool known = fstat(fileno(opened), &info) == 0;
		if(known && S_ISDIR(info.st_mode)) {
			std::fclose(opened);
			refuseFolder(file_name);
			return false;
		}
		if(known && (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode) || S_ISSOCK(info.st_mode))) {
			taken.channel = makeChannel(fcntl(fileno(opened), F_DUPFD_CLOEXEC, 0), owned);
			std::fclose(opened);
			if(taken.channel == nullptr) return false;
		} else {
			// a file that is only read reads at a position of its own (one opened by name) and takes
			// a larger block at a time than stdio's own (the file system's block), for a system call
			// per 64 KB: lines and small values are read from it
			bool reads_only = __fwritable(opened) == 0;
			taken.file = reads_only ? ReadAt::over(opened, !owned, taken.reader) : opened;
			if(reads_only) taken.block = static_cast<char *>(std::malloc(ReadBlock));
			if(taken.block != nullptr && setvbuf(taken.file, taken.block, _IOFBF, ReadBlock) != 0) {
				std::free(taken.block);
				taken.block = nullptr;
			}
		}
		Turn guard(mutex);
		bool closed = since != nullptr && openings.ended(*since);
		Opened old = closed ? std::move(taken) : replace(std::move(taken), file_name);
		guard.release();
		finish(std::move(old), !closed);
		return !closed;
	}

	// Closes what was open: the calls that wait on its channel end, its descriptor closes once they
	// have left, and a command is collected. Where wait is given, a command still running is waited
	// for, until an interrupt ends the wait; one that still runs then is collected once it ends.
	static void finish(Opened old, bool wait) {
		if(old.file != nullptr) std::fclose(old.file);
		std::free(old.block);
		if(old.channel != nullptr) old.channel->shut();
		old.channel.reset();
		siginfo_t info;
		if(!collectChild(old.command, wait ? ChildWait::Interruptible : ChildWait::None, info)) collectChildLater(old.command);
		else if(old.command.pidfd >= 0) ::close(old.command.pidfd);
	}

private:
	enum Direction { Neither, Reading, Writing };

	static void refuseFolder(const char *file_name) {
		Log::printf(Log::Error, "File::open(): can't open \"%s\": it is a folder\n", file_name != nullptr ? file_name : "");
	}

	// The file objects of the program, linked through them; a file's mutex is taken under this
	// one, never the other way round (the second step of the locks that a fork takes,
	// source/ForkLock.h). Never destroyed: files may go while the program ends. The lock and every
	// file's are held across fork, so that a forked child finds them free (a pool's task may read a
	// file as another thread forks).
	struct Files {
		std::mutex mutex;
		Linked<FileObject> list;

		static void lockAll() {
			Files &files = everyFile();
			files.mutex.lock();
			for(FileObject *object = files.list.first; object != nullptr; object = object->next) object->mutex.lock();
		}
		// in a forked child, every file's is free already (SlotMutex)
		static void unlockAll(bool child = false) {
			Files &files = everyFile();
			for(FileObject *object = files.list.first; object != nullptr; object = object->next) object->mutex.resume(child);
			files.mutex.unlock();
		}
		// the child's only thread, with every lock held
		static void forked() {
			for(FileObject *object = everyFile().list.first; object != nullptr; object = object->next) object->leaveParentBe();
			unlockAll(true);
		}
		static const bool at_fork;

		void link(FileObject *object) {
			std::lock_guard<std::mutex> guard(mutex);
			list.link(object);
		}
		void unlink(FileObject *object) {
			std::lock_guard<std::mutex> guard(mutex);
			list.unlink(object);
		}
	};
	static Files &everyFile() {
		static Files *files = new Files();
		return *files;
	}

	// In a forked child, whose stdio stream shares the open file description, and so its offset,
	// with the parent's: the C library's cleanup at the child's end (and a close) would set the
	// shared offset back to the child's own position in the bytes read ahead, or write out what the
	// parent has yet to write. A file that is only read reads on at its own position from its bytes
	// read ahead (ReadAt), which moves nothing of the parent's; anything else forgets what its buffer
	// holds: the output is the parent's, and a read goes on where the parent's reads leave the shared
	// offset.
	void leaveParentBe() {
		if(reader != nullptr) {
			reader->forked();
		} else if(file != nullptr) {
			__fpurge(file);
			last = Neither;
		}
	}

	// with the mutex held; a close keeps the name
	Opened replace(Opened opened, const char *file_name) {
		if(file != nullptr || channel != nullptr) ends.fetch_add(1, std::memory_order_acq_rel);
		Opened old;
		old.file = file;
		old.block = block;
		old.reader = reader;
		old.channel = std::move(channel);
		old.command = command;
		old.piped = piped;
		file = opened.file;
		block = opened.block;
		reader = opened.reader;
		channel = std::move(opened.channel);
		command = opened.command;
		piped = opened.piped;
		last = Neither;
		if(file_name != nullptr) setName(file_name);
		side_by_side.store(file == nullptr, std::memory_order_relaxed);
		return old;
	}

	// Up to and including the byte term of a regular file, with the mutex held: found in the bytes
	// that stdio holds read ahead and appended to text from there, as getc_unlocked takes a byte from
	// them (the fields are glibc's <bits/types/struct_FILE.h>), and stdio's own call fills them anew.
	// NULs are bytes like any other. False where memory ran out: what was appended stays, and the
	// bytes that text could not take stay unread.
	bool appendUntil(StreamText &text, uint8_t term) {
		for(;;) {
			if(readAhead()) {
				const char *at = file->_IO_read_ptr;
				size_t held = size_t(file->_IO_read_end - at);
				const void *found = std::memchr(at, term, held);
				size_t count = found != nullptr ? size_t(static_cast<const char *>(found) - at) + 1 : held;
				if(!text.append(at, count)) return false;
				file->_IO_read_ptr += count;
				if(found != nullptr) return true;
			}
			int c = getc_unlocked(file);
			if(c == EOF) {
				clearerr_unlocked(file);
				return true;
			}
			uint8_t byte = static_cast<uint8_t>(c);
			if(!text.append(&byte, 1)) {
				ungetc(c, file);
				return false;
			}
			if(byte == term) return true;
		}
	}

	// Bytes are read ahead, with the mutex held: none where the stream is writing (stdio's own call
	// then turns it to reading).
	bool readAhead() const { return file->_IO_write_ptr == file->_IO_write_base && file->_IO_read_ptr < file->_IO_read_end; }

	// with the mutex held
	size_t sizeHeld() const {
		struct stat info;
		if(file == nullptr || fstat(reader != nullptr ? reader->descriptor() : fileno(file), &info) != 0) return 0;
		// what is written but still in the stdio buffer counts too
		off_t position = ftello(file);
		return static_cast<size_t>(std::max<off_t>(info.st_size, position));
	}
	size_t tellHeld() const {
		if(file == nullptr) return 0;
		off_t position = ftello(file);
		return position >= 0 ? static_cast<size_t>(position) : 0;
	}
	// A read or write of size bytes: through stdio under the mutex, or through the channel without it.
	// Only from or into what was open while the count of closes was since, where one is given: the
	// channel taken from under the mutex is that open's, which a close ends.
	template <class OnFile, class OnChannel>
	size_t transfer(Direction direction, size_t size, OnFile on_file, OnChannel on_channel, const uint64_t *since = nullptr) {
		Turn guard(mutex);
		if(since != nullptr && ends.load(std::memory_order_acquire) != *since) return 0;
		if(file != nullptr) {
			if(!turn(direction)) return 0;
			size_t count = on_file();
			if(count != size) clearerr_unlocked(file);
			return count;
		}
		std::shared_ptr<Channel> use = channel;
		guard.release();
		return use != nullptr ? on_channel(*use) : 0;
	}
	size_t readOver(void *dest, size_t size, const uint64_t *since) {
		return transfer(Reading, size, [&] { return fread_unlocked(dest, 1, size, file); }, [&](Channel &use) { return use.read(dest, size); }, since);
	}
	size_t writeOver(const void *src, size_t size, const uint64_t *since) {
		StreamPart part = {src, size};
		return transfer(Writing, size, [&] { return fwrite_unlocked(src, 1, size, file); }, [&](Channel &use) { return use.write(StreamBytes::Joined(&part, 1)); }, since);
	}
	size_t writeOver(const StreamPart *parts, size_t count, const uint64_t *since) {
		StreamBytes::Joined bytes(parts, count);
		auto on_file = [&] {
			size_t total = 0;
			for(size_t i = 0; i < count; i++) {
				size_t written = parts[i].size != 0 ? fwrite_unlocked(parts[i].bytes, 1, parts[i].size, file) : 0;
				total += written;
				if(written != parts[i].size) break;
			}
			return total;
		};
		return transfer(Writing, bytes.size(), on_file, [&](Channel &use) { return use.write(bytes); }, since);
	}

	// stdio needs a positioning call between reads and writes of one stream
	bool turn(Direction direction) {
		if(last != Neither && last != direction && fseeko(file, 0, SEEK_CUR) != 0) return false;
		last = direction;
		return true;
	}

	bool moveBy(int64_t offset, const uint64_t *since) {
		Turn guard(mutex);
		size_t position = tellHeld(), size = sizeHeld();
		guard.release();
		if(offset < 0 && static_cast<uint64_t>(-(offset + 1)) >= position) return false;
		if(offset > 0 && position + static_cast<uint64_t>(offset) > size) return false;
		return move(offset, SEEK_CUR, since);
	}

	// A seek past the end would leave a hole: refused, as for the other kinds. Only within what was
	// open while the count of closes was since, where one is given.
	bool move(off_t offset, int whence, const uint64_t *since = nullptr) {
		Turn guard(mutex);
		if(since != nullptr && ends.load(std::memory_order_acquire) != *since) return false;
		if(whence == SEEK_SET && static_cast<size_t>(offset) > sizeHeld()) return false;
		if(file != nullptr) {
			last = Neither;
			return fseeko(file, offset, whence) == 0;
		}
		// a command's pipe never seeks
		std::shared_ptr<Channel> use = piped ? nullptr : channel;
		guard.release();
		return use != nullptr && use->seek(offset, whence);
	}

	static constexpr size_t ReadBlock = size_t(1) << 16;

	mutable SlotMutex mutex;
	FILE *file = nullptr;
	char *block = nullptr;
	ReadAt *reader = nullptr;
	std::shared_ptr<Channel> channel;
	ChildProcess command;
	bool piped = false;
	Direction last = Neither;
	Openings openings;
	// no regular file is open (isBlocking): read without the mutex, as every call asks
	std::atomic<bool> side_by_side{true};
	// the closes of what was open, a replacing open's too (getCloses)
	std::atomic<uint64_t> ends{0};
	// the neighbours in the list of every file, which its mutex guards
	FileObject *previous = nullptr;
	FileObject *next = nullptr;
};

const bool FileObject::Files::at_fork = atFork(ForkStep::Streams, &Files::lockAll, [] { Files::unlockAll(); }, &Files::forked);

File::File() : Stream(new(std::nothrow) FileObject()) {}

FileObject *File::getFile() const { return get<FileObject>(); }

File File::clonePtr() const {
	FileObject *object = getFile();
	return File(object != nullptr ? object->clone() : nullptr);
}

bool File::open(int32_t fd, const char *name, const char *mode) {
	FileObject *object = getFile();
	if(object == nullptr || fd < 0 || mode == nullptr) return false;
	// the file owns a copy of the descriptor: closing it must not close the caller's
	int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
	if(copy < 0) return false;
	// The copy shares the caller's open file description, and its flags: stdio's "a" would set
	// O_APPEND there, for the caller's writes too. The file starts at the end instead, and writes
	// where it is (as Python's open of a descriptor in "a"); a pipe or a device does not seek.
	bool append = mode[0] == 'a';
	FILE *file = nullptr;
	try {
		std::string own = mode;
		if(append) own[0] = std::strchr(mode, '+') != nullptr ? 'r' : 'w';
		file = fdopen(copy, own.c_str());
	} catch(const std::bad_alloc &) {
	}
	if(file == nullptr) {
		::close(copy);
		return false;
	}
	if(append) fseeko(file, 0, SEEK_END);
	return object->adopt(file, false, name);
}

bool File::open(const char *name, const char *mode) { return open(name, mode, getOpenStart()); }

bool File::open(const String &name, const char *mode) { return open(name.get(), mode); }

bool File::open(const char *name, const char *mode, OpenStart start) {
	FileObject *object = getFile();
	return object != nullptr && name != nullptr && mode != nullptr && object->openNamed(name, mode, start.closes);
}

bool File::open(const String &name, const char *mode, OpenStart start) { return open(name.get(), mode, start); }

bool File::popen(const char *command, const char *mode) {
	FileObject *object = getFile();
	if(object == nullptr || command == nullptr || mode == nullptr) return false;
	// the modes of popen: reading or writing, and "e", which every descriptor here is anyway
	bool reads = false, writes = false;
	for(const char *letter = mode; *letter != '\0'; letter++) {
		if(*letter == 'r') reads = true;
		else if(*letter == 'w') writes = true;
		else if(*letter != 'e') return false;
	}
	if(reads == writes) return false;
	FileObject::flushAll();
	int ends[2];
	if(pipe2(ends, O_CLOEXEC) != 0) return false;
	int theirs = reads ? ends[1] : ends[0];
	FileObject::Opened opened;
	opened.channel = makeChannel(reads ? ends[0] : ends[1], true);
	pid_t pid = -1;
	bool started = opened.channel != nullptr && spawnShell(command, theirs, reads ? 1 : 0, pid) == 0;
	::close(theirs);
	if(!started) return false;
	opened.command = adoptChild(pid);
	opened.piped = true;
	FileObject::finish(object->attach(std::move(opened), command), true);
	return true;
}

// a command with a NUL would run the part before it
bool File::popen(const String &command, const char *mode) { return popen(plainText(command), mode); }

void File::close() {
	if(FileObject *object = getFile()) FileObject::finish(object->detach(), true);
}

// The object of a file.
namespace {

struct Inner : Stream {
	static FileObject *of(const Stream &stream) { return static_cast<FileObject *>(objectOf(stream)); }
};

} // namespace

bool takeOpened(File &file, int fd, int flags, const char *name) {
	FileObject *object = Inner::of(file);
	if(object != nullptr) return object->take(fd, flags, name, nullptr);
	if(fd >= 0) ::close(fd);
	return false;
}

bool File::isFile(const char *name) {
	struct stat info;
	return name != nullptr && stat(name, &info) == 0 && S_ISREG(info.st_mode);
}

bool File::isFile(const String &name) { return isFile(name.get()); }

uint64_t File::getMTime(const char *name) {
	struct stat info;
	if(name == nullptr || stat(name, &info) != 0 || info.st_mtim.tv_sec < 0) return 0;
	return static_cast<uint64_t>(info.st_mtim.tv_sec) * 1000000u + static_cast<uint64_t>(info.st_mtim.tv_nsec) / 1000u;
}

size_t File::getSize(const char *name) {
	struct stat info;
	if(name == nullptr || stat(name, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
	return static_cast<size_t>(info.st_size);
}

bool File::remove(const char *name) {
	return name != nullptr && unlink(name) == 0;
}

} // namespace Kalvoren
