#include <Kalvoren/File.h>
#include <Kalvoren/Log.h>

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
#include <sys/single_threaded.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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
		// a caller's descriptor that blocks (a pty, a terminal, a device): each call waits in poll
		// first, then runs on a thread of its own that a close cancels (aside)
		Shared,
	};

	Channel(int descriptor, int event, int flags, Kind how);
	~Channel();
	Channel(const Channel &) = delete;
	Channel &operator=(const Channel &) = delete;

	// At most size bytes, fewer only at the end of the data, on an error, or once closed or ended by
	// an interrupt.
	size_t read(void *dest, size_t size);
	size_t write(const void *src, size_t size);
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

	bool await(short events);
	template <class Call> ssize_t whenReady(short events, Call call);
	template <class Call> ssize_t aside(Call &call);
	ssize_t take(void *into, size_t size) { return kind == Kind::Socket ? ::recv(fd, into, size, MSG_DONTWAIT) : ::read(fd, into, size); }
	ssize_t give(const void *from, size_t size) { return kind == Kind::Socket ? ::send(fd, from, size, MSG_DONTWAIT) : ::write(fd, from, size); }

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

// Waits until the descriptor is ready for the events: false once closed, on an error, or when an
// interrupt ends the wait.
bool Channel::await(short events) {
	pollfd entries[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
	for(;;) {
		int ready = ::poll(entries, 2, -1);
		if(ready > 0) return entries[1].revents == 0;
		if(!retriedAfterSignal(ready)) return false;
	}
}

// One system call, waiting for as long as it would block: its count, or -1.
template <class Call> ssize_t Channel::whenReady(short events, Call call) {
	bool ready = kind != Kind::Shared;
	for(;;) {
		if(closed.load(std::memory_order_acquire) || (!ready && !await(events))) return -1;
		ssize_t count = kind == Kind::Shared ? aside(call) : call();
		if(count >= 0) return count;
		if(errno == EAGAIN || errno == EWOULDBLOCK) ready = false;
		else if(retriedAfterSignal(count)) ready = kind != Kind::Shared;
		else return -1;
	}
}

// A call of a caller's descriptor that blocks, which poll found ready: the caller's own reads or
// writes may take the bytes (or the room) between the poll and the call, which then blocks where
// no close would end it, and no flag of the descriptor can change without the caller seeing it
// (nor can a description of its own be opened anew: that of a pty's master would be a new pty).
// So the call runs on a thread of its own, which the wait leaves at a close or where an interrupt
// ends it: the thread is cancelled, which ends a call that blocks (a cancellation point; the
// kernel leaves it with nothing moved), and waited for. A call that returned as it was cancelled
// may have moved bytes that no one gets: only where the close or the interrupt came as they did.
// Where no thread can start, the call runs here as before.
template <class Call> ssize_t Channel::aside(Call &call) {
	struct Work {
		Call *call;
		int done;
		ssize_t result = -1;
		int error = 0;
		std::atomic<bool> finished{false};

		static void *run(void *context) {
			Work &work = *static_cast<Work *>(context);
			ssize_t result = (*work.call)();
			int error = errno;
			pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
			work.result = result;
			work.error = error;
			work.finished.store(true, std::memory_order_release);
			uint64_t one = 1;
			while(::write(work.done, &one, sizeof(one)) < 0 && errno == EINTR) {
			}
			return nullptr;
		}
	};
	int done = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
	if(done < 0) return call();
	Work work{&call, done};
	pthread_attr_t attributes;
	pthread_t thread;
	bool started = pthread_attr_init(&attributes) == 0;
	if(started) {
		pthread_attr_setstacksize(&attributes, size_t(256) << 10);
		// no handler of the program's runs there
		sigset_t all, mask;
		sigfillset(&all);
		pthread_sigmask(SIG_SETMASK, &all, &mask);
		started = pthread_create(&thread, &attributes, &Work::run, &work) == 0;
		pthread_sigmask(SIG_SETMASK, &mask, nullptr);
		pthread_attr_destroy(&attributes);
	}
	if(!started) {
		::close(done);
		return call();
	}
	pollfd entries[2] = {{done, POLLIN, 0}, {wake, POLLIN, 0}};
	bool ended = false;
	for(;;) {
		int ready = ::poll(entries, 2, -1);
		if(ready > 0) {
			ended = entries[0].revents == 0;
			break;
		}
		if(!retriedAfterSignal(ready)) {
			ended = true;
			break;
		}
	}
	if(ended) pthread_cancel(thread);
	pthread_join(thread, nullptr);
	::close(done);
	// the wait has ended: no other call follows
	if(!work.finished.load(std::memory_order_acquire)) {
		errno = ECANCELED;
		return -1;
	}
	errno = work.error;
	return work.result;
}

size_t Channel::read(void *dest, size_t size) {
	if(!readable || !reading.enter(closed)) return 0;
	Entered turn(reading);
	uint8_t *to = static_cast<uint8_t *>(dest);
	size_t total = std::min(size, ahead_end - ahead_start);
	if(total != 0) std::memcpy(to, ahead.get() + ahead_start, total);
	ahead_start += total;
	while(total < size) {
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
	for(;;) {
		if(ahead_start == ahead_end) {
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

size_t Channel::write(const void *src, size_t size) {
	if(!writable || !writing.enter(closed)) return 0;
	Entered turn(writing);
	const uint8_t *from = static_cast<const uint8_t *>(src);
	size_t total = 0;
	while(total < size) {
		ssize_t count = whenReady(POLLOUT, [&] { return give(from + total, size - total); });
		if(count <= 0) break;
		total += size_t(count);
		// a blocking descriptor's write that a signal cuts short returns with part of it written
		if(kind == Kind::Shared && total < size && interruptEndsWait()) break;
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
	int event = eventfd(closed.load(std::memory_order_relaxed) ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK);
	if(event >= 0 && dup3(event, wake, O_CLOEXEC) >= 0) {
		::close(event);
		return;
	}
	if(event >= 0) ::close(event);
	closed.store(true, std::memory_order_relaxed);
	wakes = false;
}

// /proc's name of one of the program's descriptors, which opens what it refers to anew.
const char *descriptorPath(int fd, char (&path)[32]) {
	std::snprintf(path, sizeof(path), "/proc/self/fd/%d", fd);
	return path;
}

// A description of its own, which does not block, of the pipe that a caller's descriptor refers to;
// -1 where there is none.
int reopenedPipe(int fd, int flags, const struct stat &info) {
	char path[32];
	int own = ::open(descriptorPath(fd, path), (flags & O_ACCMODE) | O_NONBLOCK | O_CLOEXEC);
	struct stat same;
	if(own >= 0 && (fstat(own, &same) != 0 || same.st_dev != info.st_dev || same.st_ino != info.st_ino)) {
		::close(own);
		return -1;
	}
	return own;
}

// A channel over the descriptor, which it takes (closed when it cannot be made). One that the file
// opened (owned) is its own and is made non-blocking. One that a caller gave shares its open file
// description, and so its flags, with the caller's descriptor, which would see an O_NONBLOCK set
// here (its own reads and writes failing with EAGAIN): a pipe is opened anew instead, a socket is
// asked call by call, and anything else (a pty, a device) keeps its flags and is polled first, its
// calls made aside.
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
	} else if(fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode)) {
		kind = Channel::Kind::Socket;
	} else if(S_ISFIFO(info.st_mode)) {
		int own = reopenedPipe(fd, flags, info);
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

// A file's mutex, taken where the program runs other threads: a program of one thread has no call
// to take turns with, and stdio takes no lock of its own there either (__libc_single_threaded).
class Turn {
public:
	explicit Turn(SlotMutex &mutex) : held(__libc_single_threaded ? nullptr : &mutex) {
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
	SlotMutex *held;
};

// A regular file goes through stdio under the file's mutex, which stands in for the stream's own
// lock (the calls are stdio's *_unlocked ones); a pipe, a device or a command's pipe through a
// Channel, which the calls take from under the mutex and use without it, as they may wait.
// Everything below the mutex is guarded by it, which no call holds while it waits.
class FileObject : public StreamObject {
	struct Opening;
	friend struct Linked<FileObject>;

public:
	FileObject() {
		mutex.place();
		everyFile().link(this);
	}
	~FileObject() override {
		everyFile().unlink(this);
		finish(detach(), false);
		std::free(until);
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
	bool seekCur(int64_t offset) override {
		Turn guard(mutex);
		size_t position = tellHeld(), size = sizeHeld();
		guard.release();
		if(offset < 0 && static_cast<uint64_t>(-(offset + 1)) >= position) return false;
		if(offset > 0 && position + static_cast<uint64_t>(offset) > size) return false;
		return move(offset, SEEK_CUR);
	}

	size_t read(void *dest, size_t size) override {
		return transfer(Reading, size, [&] { return fread_unlocked(dest, 1, size, file); }, [&](Channel &use) { return use.read(dest, size); });
	}
	size_t write(const void *src, size_t size) override {
		return transfer(Writing, size, [&] { return fwrite_unlocked(src, 1, size, file); }, [&](Channel &use) { return use.write(src, size); });
	}
	bool readUntil(StreamText &text, uint8_t term) override {
		Turn guard(mutex);
		if(file == nullptr) {
			guard.release();
			return StreamObject::readUntil(text, term);
		}
		return !turn(Reading) || appendUntil(text, term);
	}
	// A regular file's item is read under the mutex, a byte at a time from stdio's buffer.
	void readItem(StreamItem &item) override {
		Turn guard(mutex);
		if(file == nullptr) {
			std::shared_ptr<Channel> use = channel;
			guard.release();
			if(use != nullptr) use->readItem(item);
			return;
		}
		if(!turn(Reading)) return;
		for(int c = 0; (c = getc_unlocked(file)) != EOF;) {
			uint8_t byte = static_cast<uint8_t>(c);
			size_t used = 0;
			if(item.take(&byte, 1, used)) return;
		}
		clearerr_unlocked(file);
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

	// A close: what was open is taken out, and an open by name under way is ended (openNamed); shut,
	// every open after it fails too.
	Opened detach(bool for_good = false) {
		Turn guard(mutex);
		shut = shut || for_good;
		openings.close([](Opening &pending) { pending.end(); });
		Opened old = replace(Opened(), nullptr);
		guard.release();
		awaitEnded();
		return old;
	}
	// Puts the file opened in place of the one that was, which it gives back.
	Opened attach(Opened opened, const char *file_name) {
		Turn guard(mutex);
		return replace(std::move(opened), file_name);
	}

	// Opens the file by name in place of what it holds. An open may wait for the other end of a pipe
	// (a FIFO): a close on another thread meanwhile ends it, from the moment the open began (its
	// lookup of the name too), and the file stays closed.
	bool openNamed(const char *name, const char *mode) {
		Opening pending(mode);
		begin(pending);
		pending.find(name);
		char path[32];
		// the pipe found is opened, whatever its name meanwhile names
		const char *target = pending.pipe >= 0 ? descriptorPath(pending.pipe, path) : name;
		FILE *opened = nullptr;
		int error = 0;
		{
			WakeBlocked blocked(pending.waits());
			for(;;) {
				if(!arm(pending)) {
					opened = nullptr;
					error = EINTR;
					break;
				}
				blocked.unblock();
				opened = openClosedOnExec(target, mode);
				error = errno;
				blocked.block();
				pending.armed.store(false, std::memory_order_release);
				// without /proc, by its name
				if(opened == nullptr && error == ENOENT && target != name) {
					target = name;
					continue;
				}
				if(opened != nullptr || closedSince(pending)) break;
				errno = error;
				if(!retriedAfterSignal(-1)) break;
			}
			// no wake is sent once the open is off the list; one sent before waits blocked, and goes
			end(pending);
		}
		if(opened == nullptr) {
			if(error == EISDIR) refuseFolder(name);
			return false;
		}
		return adopt(opened, true, name, &pending);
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
		bool closed = since != nullptr && endedHeld(*since);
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

	// An open by name under way, linked into the file's list of them while it may wait.
	struct Opening {
		explicit Opening(const char *mode) {
			bool both = std::strchr(mode, '+') != nullptr;
			access = both ? O_RDWR : mode[0] == 'r' ? O_RDONLY : O_WRONLY;
		}
		~Opening() {
			if(pipe >= 0) ::close(pipe);
		}
		Opening(const Opening &) = delete;
		Opening &operator=(const Opening &) = delete;

		// Looks the name up: a pipe that it names is kept (O_PATH), to be opened whatever the name
		// names meanwhile.
		void find(const char *name) {
			pipe = ::open(name, O_PATH | O_CLOEXEC);
			struct stat info;
			if(pipe >= 0 && (fstat(pipe, &info) != 0 || !S_ISFIFO(info.st_mode))) {
				::close(pipe);
				pipe = -1;
			}
		}
		// The open may wait for the pipe's other end (O_RDWR never waits).
		bool waits() const { return pipe >= 0 && access != O_RDWR; }

		// Ends the open's wait for the pipe's other end, with the file's mutex held: the wake signal
		// goes to the opening thread alone (awaitEnded sends it again until the thread has left the
		// open). Where the program took that signal for itself, the pipe's other end is opened and
		// closed at once, which ends the wait, and those of every other open of that end too.
		void end() {
			if(!armed.load(std::memory_order_acquire) || process != getpid()) return;
			if(wakeSignal() != 0) {
				pthread_kill(thread, wakeSignal());
				return;
			}
			char path[32];
			int other = ::open(descriptorPath(pipe, path), (access == O_RDONLY ? O_WRONLY : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
			if(other >= 0) ::close(other);
		}

		// the pipe that the name named as the open began (O_PATH), or -1
		int pipe = -1;
		// the open's access: O_RDWR never waits
		int access = O_RDONLY;
		// the thread that opens, in the process that began the open: a forked child's close leaves
		// its parent's opens be, and the parent's its child's
		const pthread_t thread = pthread_self();
		const pid_t process = getpid();
		// the thread may be in open(2), waiting for the pipe's other end
		std::atomic<bool> armed{false};
		// the file's count of closes as the open began
		uint64_t closes = 0;
		Opening *previous = nullptr;
		Opening *next = nullptr;
	};

	// The signal that ends one thread's wait in open(2) (a real-time one that the engine takes for
	// itself, its handler doing nothing and letting the call fail with EINTR), or 0 where the program
	// took it for its own.
	static int wakeSignal() {
		static const int number = [] {
			int wake = SIGRTMAX - 3;
			struct sigaction old = {};
			if(wake <= SIGRTMIN || sigaction(wake, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) return 0;
			struct sigaction action = {};
			action.sa_handler = &wakeHandler;
			sigemptyset(&action.sa_mask);
			// no SA_RESTART: the open gives EINTR
			action.sa_flags = 0;
			return sigaction(wake, &action, nullptr) == 0 ? wake : 0;
		}();
		if(number == 0) return 0;
		// a handler that the program put in its place since
		struct sigaction now = {};
		return sigaction(number, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == &wakeHandler ? number : 0;
	}
	static void wakeHandler(int) {}

	// The wake signal, blocked in the opening thread but for its calls of open(2) (where waits), and
	// those that came drained before the thread goes on: none reaches a call of the program's.
	class WakeBlocked {
	public:
		explicit WakeBlocked(bool waits) : number(waits ? wakeSignal() : 0) {
			if(number == 0) return;
			sigemptyset(&wake);
			sigaddset(&wake, number);
			blocked = pthread_sigmask(SIG_BLOCK, &wake, &before) == 0;
		}
		~WakeBlocked() {
			if(!blocked) return;
			timespec none = {0, 0};
			while(sigtimedwait(&wake, nullptr, &none) == number) {
			}
			pthread_sigmask(SIG_SETMASK, &before, nullptr);
		}
		WakeBlocked(const WakeBlocked &) = delete;
		WakeBlocked &operator=(const WakeBlocked &) = delete;

		void unblock() {
			if(blocked) pthread_sigmask(SIG_UNBLOCK, &wake, nullptr);
		}
		void block() {
			if(blocked) pthread_sigmask(SIG_BLOCK, &wake, nullptr);
		}

	private:
		const int number;
		sigset_t wake;
		sigset_t before;
		bool blocked = false;
	};

	void begin(Opening &pending) {
		Turn guard(mutex);
		openings.begin(pending);
	}
	// False where a close came since the open began; else the open may wait in open(2), where a
	// close ends it.
	bool arm(Opening &pending) {
		Turn guard(mutex);
		if(endedHeld(pending)) return false;
		pending.armed.store(pending.waits(), std::memory_order_release);
		return true;
	}
	// with its pipe still open, as a close may open it meanwhile
	void end(Opening &pending) {
		Turn guard(mutex);
		openings.end(pending);
		if(pending.pipe >= 0) ::close(pending.pipe);
		pending.pipe = -1;
	}
	bool closedSince(const Opening &pending) const {
		Turn guard(mutex);
		return endedHeld(pending);
	}
	// with the mutex held: a close came since the open began, or the file is shut
	bool endedHeld(const Opening &pending) const { return shut || openings.closedSince(pending); }
	// After a close: the wake signal goes again to each open that the close ended while it still may
	// wait in open(2), as the first may have come just before the call. The thread leaves the call at
	// once; no lock is held meanwhile.
	void awaitEnded() {
		for(long pause = 50000;; pause = std::min(pause * 2, 2000000L)) {
			{
				Turn guard(mutex);
				bool waiting = false;
				openings.each([&](Opening &pending) {
					if(!openings.closedSince(pending) || !pending.armed.load(std::memory_order_acquire) || pending.process != getpid()) return;
					waiting = true;
					pending.end();
				});
				if(!waiting) return;
			}
			timespec wait = {0, pause};
			nanosleep(&wait, nullptr);
		}
	}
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

	// Up to and including the byte term of a regular file, with the mutex held: getdelim finds it in
	// stdio's buffer and gives its count, NULs and all, into a block that the file keeps for the next
	// one (let go where a long line made it large).
	bool appendUntil(StreamText &text, uint8_t term) {
		ssize_t count = getdelim(&until, &until_size, term, file);
		bool done = count >= 0 ? text.append(until, size_t(count)) : feof(file) || ferror(file);
		if(count < 0) clearerr(file);
		if(until_size > ReadBlock) {
			std::free(until);
			until = nullptr;
			until_size = 0;
		}
		return done;
	}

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
	template <class OnFile, class OnChannel> size_t transfer(Direction direction, size_t size, OnFile on_file, OnChannel on_channel) {
		Turn guard(mutex);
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
	// stdio needs a positioning call between reads and writes of one stream
	bool turn(Direction direction) {
		if(last != Neither && last != direction && fseeko(file, 0, SEEK_CUR) != 0) return false;
		last = direction;
		return true;
	}

	// a seek past the end would leave a hole: refused, as for the other kinds
	bool move(off_t offset, int whence) {
		Turn guard(mutex);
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

	// Opens through fopen with "e" after the mode's first letter: the descriptor is close-on-exec from
	// the start, so no program that another thread starts meanwhile holds it. A mode that fopen
	// refuses stays refused.
	static FILE *openClosedOnExec(const char *name, const char *mode) {
		try {
			std::string closing = mode;
			if(!closing.empty()) closing.insert(1, 1, 'e');
			return std::fopen(name, closing.c_str());
		} catch(const std::bad_alloc &) {
			errno = ENOMEM;
			return nullptr;
		}
	}

	static constexpr size_t ReadBlock = size_t(1) << 16;

	mutable SlotMutex mutex;
	FILE *file = nullptr;
	char *block = nullptr;
	ReadAt *reader = nullptr;
	// the block of appendUntil
	char *until = nullptr;
	size_t until_size = 0;
	std::shared_ptr<Channel> channel;
	ChildProcess command;
	bool piped = false;
	Direction last = Neither;
	Openings<Opening> openings;
	// no regular file is open (isBlocking): read without the mutex, as every call asks
	std::atomic<bool> side_by_side{true};
	// the closes of what was open, a replacing open's too (getCloses)
	std::atomic<uint64_t> ends{0};
	// closed for good (shutFile): every open fails
	bool shut = false;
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

bool File::open(const char *name, const char *mode) {
	FileObject *object = getFile();
	return object != nullptr && name != nullptr && mode != nullptr && object->openNamed(name, mode);
}

bool File::open(const String &name, const char *mode) { return open(name.get(), mode); }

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

void shutFile(File &file) {
	if(FileObject *object = Inner::of(file)) FileObject::finish(object->detach(true), true);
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
