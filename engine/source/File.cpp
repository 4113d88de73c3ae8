#include <Kalvoren/File.h>

#include "source/ChildProcess.h"
#include "source/Interrupt.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/single_threaded.h>
#include <sys/stat.h>
#include <unistd.h>

extern char **environ;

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
class Channel {
public:
	// A descriptor that the file opened itself is made non-blocking; one given by a caller shares
	// its flags with the caller's, so it stays as it is and each call waits in poll first.
	Channel(int descriptor, int event, int flags, bool owned)
		: fd(descriptor), wake(event), readable((flags & O_ACCMODE) != O_WRONLY), writable((flags & O_ACCMODE) != O_RDONLY), blocking(!owned) {}
	~Channel() {
		::close(fd);
		::close(wake);
	}
	Channel(const Channel &) = delete;
	Channel &operator=(const Channel &) = delete;

	// At most size bytes, fewer only at the end of the data, on an error, or once closed or ended by
	// an interrupt.
	size_t read(void *dest, size_t size);
	size_t write(const void *src, size_t size);
	// A pipe refuses; a device may take it. Refused while a read is under way, which may wait.
	bool seek(off_t offset, int whence);
	// Ends the calls that wait on it, now and later.
	void shut();

private:
	static constexpr size_t AheadSize = size_t(1) << 16;

	bool await(short events);
	template <class Call> ssize_t whenReady(short events, Call call);

	const int fd;
	const int wake;
	const bool readable;
	const bool writable;
	const bool blocking;
	std::atomic<bool> closed{false};
	// reads take turns over the bytes read ahead, writes over the descriptor
	std::mutex reading;
	std::mutex writing;
	std::unique_ptr<uint8_t[]> ahead;
	size_t ahead_start = 0;
	size_t ahead_end = 0;
};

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
	bool ready = !blocking;
	for(;;) {
		if(closed.load(std::memory_order_acquire) || (!ready && !await(events))) return -1;
		ssize_t count = call();
		if(count >= 0) return count;
		if(errno == EAGAIN || errno == EWOULDBLOCK) ready = false;
		else if(retriedAfterSignal(count)) ready = !blocking;
		else return -1;
	}
}

size_t Channel::read(void *dest, size_t size) {
	if(!readable) return 0;
	std::lock_guard<std::mutex> guard(reading);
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
		ssize_t count = whenReady(POLLIN, [&] { return ::read(fd, into, direct ? wanted : AheadSize); });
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

size_t Channel::write(const void *src, size_t size) {
	if(!writable) return 0;
	std::lock_guard<std::mutex> guard(writing);
	const uint8_t *from = static_cast<const uint8_t *>(src);
	size_t total = 0;
	while(total < size) {
		ssize_t count = whenReady(POLLOUT, [&] { return ::write(fd, from + total, size - total); });
		if(count <= 0) break;
		total += size_t(count);
		// a blocking descriptor's write that a signal cuts short returns with part of it written
		if(blocking && total < size && interruptEndsWait()) break;
	}
	return total;
}

bool Channel::seek(off_t offset, int whence) {
	std::unique_lock<std::mutex> guard(reading, std::try_to_lock);
	if(!guard.owns_lock() || ::lseek(fd, offset, whence) < 0) return false;
	ahead_start = ahead_end = 0;
	return true;
}

void Channel::shut() {
	closed.store(true, std::memory_order_release);
	uint64_t one = 1;
	while(::write(wake, &one, sizeof(one)) < 0 && errno == EINTR) {
	}
}

// A channel over the descriptor, which it takes (closed when it cannot be made).
std::shared_ptr<Channel> makeChannel(int fd, bool owned) {
	if(fd < 0) return nullptr;
	int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
	if(wake < 0) {
		::close(fd);
		return nullptr;
	}
	int flags = fcntl(fd, F_GETFL);
	owned = owned && flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
	Channel *channel = new(std::nothrow) Channel(fd, wake, flags, owned);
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
		failed = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ);
	}
	posix_spawn_file_actions_destroy(&actions);
	return failed;
}

} // namespace

// A file's mutex, taken where the program runs other threads: a program of one thread has no call
// to take turns with, and stdio takes no lock of its own there either (__libc_single_threaded).
class Turn {
public:
	explicit Turn(std::mutex &mutex) : held(__libc_single_threaded ? nullptr : &mutex) {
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
	std::mutex *held;
};

// A regular file goes through stdio under the file's mutex, which stands in for the stream's own
// lock (the calls are stdio's *_unlocked ones); a pipe, a device or a command's pipe through a
// Channel, which the calls take from under the mutex and use without it, as they may wait.
// Everything below the mutex is guarded by it, which no call holds while it waits.
class FileObject : public StreamObject {
public:
	FileObject() { everyFile().link(this); }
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
	// a command's pipe is available while it is open, a pipe or a device never
	bool isAvailable() const override {
		Turn guard(mutex);
		return file != nullptr ? tellHeld() < sizeHeld() : piped;
	}
	bool isBlocking() const override { return waits.load(std::memory_order_relaxed); }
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
	// a channel writes through at once
	bool flush() override {
		Turn guard(mutex);
		return file != nullptr ? fflush_unlocked(file) == 0 : channel != nullptr;
	}

	// What a file holds open: a close takes it out under the mutex and ends it outside.
	struct Opened {
		FILE *file = nullptr;
		std::shared_ptr<Channel> channel;
		ChildProcess command;
		// a command's pipe (its process may have gone already)
		bool piped = false;
	};

	Opened detach() {
		Turn guard(mutex);
		return replace(Opened(), nullptr);
	}
	// Puts the file opened in place of the one that was, which it gives back.
	Opened attach(Opened opened, const char *file_name) {
		Turn guard(mutex);
		return replace(std::move(opened), file_name);
	}
	// Takes a stream that stdio opened: a regular file stays in stdio, a pipe or a device goes to a
	// channel over its descriptor (owned: opened here, so its flags are the file's own).
	bool adopt(FILE *opened, bool owned, const char *file_name) {
		Opened taken;
		struct stat info;
		if(fstat(fileno(opened), &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode) || S_ISSOCK(info.st_mode))) {
			taken.channel = makeChannel(fcntl(fileno(opened), F_DUPFD_CLOEXEC, 0), owned);
			std::fclose(opened);
			if(taken.channel == nullptr) return false;
		} else {
			taken.file = opened;
		}
		finish(attach(std::move(taken), file_name), true);
		return true;
	}

	// Closes what was open: the calls that wait on its channel end, its descriptor closes once they
	// have left, and a command is collected. Where wait is given, a command still running is waited
	// for, until an interrupt ends the wait; one that still runs then is collected once it ends.
	static void finish(Opened old, bool wait) {
		if(old.file != nullptr) std::fclose(old.file);
		if(old.channel != nullptr) old.channel->shut();
		old.channel.reset();
		siginfo_t info;
		if(!collectChild(old.command, wait ? ChildWait::Interruptible : ChildWait::None, info)) collectChildLater(old.command);
		else if(old.command.pidfd >= 0) ::close(old.command.pidfd);
	}

private:
	enum Direction { Neither, Reading, Writing };

	// The file objects of the program, linked through them; a file's mutex is taken under this
	// one, never the other way round. Never destroyed: files may go while the program ends. The
	// lock and every file's are held across fork, so that a forked child finds them free (a pool's
	// task may read a file as another thread forks).
	struct Files {
		std::mutex mutex;
		FileObject *first = nullptr;

		Files() { pthread_atfork(&Files::lockAll, &Files::unlockAll, &Files::unlockAll); }
		static void lockAll() {
			Files &files = everyFile();
			files.mutex.lock();
			for(FileObject *object = files.first; object != nullptr; object = object->next) object->mutex.lock();
		}
		static void unlockAll() {
			Files &files = everyFile();
			for(FileObject *object = files.first; object != nullptr; object = object->next) object->mutex.unlock();
			files.mutex.unlock();
		}

		void link(FileObject *object) {
			std::lock_guard<std::mutex> guard(mutex);
			object->next = first;
			if(first != nullptr) first->previous = object;
			first = object;
		}
		void unlink(FileObject *object) {
			std::lock_guard<std::mutex> guard(mutex);
			if(object->previous != nullptr) object->previous->next = object->next;
			else first = object->next;
			if(object->next != nullptr) object->next->previous = object->previous;
		}
	};
	static Files &everyFile() {
		static Files *files = new Files();
		return *files;
	}

	// with the mutex held; a close keeps the name
	Opened replace(Opened opened, const char *file_name) {
		Opened old;
		old.file = file;
		old.channel = std::move(channel);
		old.command = command;
		old.piped = piped;
		file = opened.file;
		channel = std::move(opened.channel);
		command = opened.command;
		piped = opened.piped;
		last = Neither;
		if(file_name != nullptr) setName(file_name);
		waits.store(channel != nullptr, std::memory_order_relaxed);
		return old;
	}

	// with the mutex held
	size_t sizeHeld() const {
		struct stat info;
		if(file == nullptr || fstat(fileno(file), &info) != 0) return 0;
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

	mutable std::mutex mutex;
	FILE *file = nullptr;
	std::shared_ptr<Channel> channel;
	ChildProcess command;
	bool piped = false;
	Direction last = Neither;
	// a channel is open, whose calls may wait for a peer: read without the mutex, as every call asks
	std::atomic<bool> waits{false};
	// the neighbours in the list of every file, which its mutex guards
	FileObject *previous = nullptr;
	FileObject *next = nullptr;
};

namespace {

// Opens through fopen with "e" after the mode's first letter: the descriptor is close-on-exec from
// the start, so no program that another thread starts meanwhile holds it. A mode that fopen
// refuses stays refused.
FILE *openClosedOnExec(const char *name, const char *mode) {
	try {
		std::string closing = mode;
		if(!closing.empty()) closing.insert(1, 1, 'e');
		return std::fopen(name, closing.c_str());
	} catch(const std::bad_alloc &) {
		errno = ENOMEM;
		return nullptr;
	}
}

} // namespace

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
	FILE *file = fdopen(copy, mode);
	if(file == nullptr) {
		::close(copy);
		return false;
	}
	return object->adopt(file, false, name);
}

bool File::open(const char *name, const char *mode) {
	FileObject *object = getFile();
	if(object == nullptr || name == nullptr || mode == nullptr) return false;
	// opening a pipe waits for its other end
	FILE *file;
	do file = openClosedOnExec(name, mode);
	while(file == nullptr && retriedAfterSignal(-1));
	return file != nullptr && object->adopt(file, true, name);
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

bool File::popen(const String &command, const char *mode) { return popen(command.get(), mode); }

void File::close() {
	if(FileObject *object = getFile()) FileObject::finish(object->detach(), true);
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
