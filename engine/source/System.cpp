#include <Kalvoren/System.h>
#include <Kalvoren/Journal.h>

#include "source/ChildProcess.h"
#include "source/Interrupt.h"
#include "source/Plain.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace Kalvoren {

namespace {

std::mutex libraries_mutex;
std::map<void *, uint32_t> &libraries() {
	static std::map<void *, uint32_t> opened;
	return opened;
}

bool isLibrary(void *handle) { return handle != nullptr && libraries().count(handle) != 0; }

// Splits a command line into its words; false for an unterminated quote or no program.
bool split(const char *command, std::vector<std::string> &words) {
	std::string word;
	bool in_word = false;
	for(const char *s = command; *s != '\0'; s++) {
		char c = *s;
		if(c == ' ' || c == '\t' || c == '\n' || c == '\r') {
			if(in_word) words.push_back(std::move(word));
			word.clear();
			in_word = false;
		} else if(c == '\'' || c == '"') {
			in_word = true;
			const char quote = c;
			for(s++; *s != quote; s++) {
				if(*s == '\0') return false;
				if(quote == '"' && *s == '\\' && (s[1] == '"' || s[1] == '\\')) s++;
				word += *s;
			}
		} else if(c == '\\') {
			in_word = true;
			if(s[1] != '\0') s++;
			word += *s;
		} else {
			in_word = true;
			word += c;
		}
	}
	if(in_word) words.push_back(std::move(word));
	return !words.empty();
}

bool spawn(const std::vector<std::string> &words, bool wait) {
	std::vector<char *> argv;
	for(const std::string &word : words) argv.push_back(const_cast<char *>(word.c_str()));
	argv.push_back(nullptr);
	pid_t pid = 0;
	if(spawnChild(pid, argv[0], argv.data(), nullptr, true) != 0) return false;
	ChildProcess child = adoptChild(pid);
	siginfo_t info;
	if(wait && collectChild(child, ChildWait::Interruptible, info)) {
		if(child.pidfd >= 0) ::close(child.pidfd);
		return info.si_pid != 0 && info.si_code == CLD_EXITED && info.si_status == 0;
	}
	// a program left running (also where an interrupt ended the wait) is collected when it ends,
	// so it does not linger as a zombie
	collectChildLater(child);
	return !wait;
}

bool run(const char *command, bool wait) {
	if(command == nullptr) return false;
	try {
		std::vector<std::string> words;
		if(!split(command, words)) return false;
		return spawn(words, wait);
	} catch(const std::bad_alloc &) {
		return false;
	}
}

bool openDocument(const char *target) {
	if(target == nullptr || *target == '\0') return false;
	const char *x11 = std::getenv("DISPLAY");
	const char *wayland = std::getenv("WAYLAND_DISPLAY");
	if((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) return false;
	try {
		return spawn({"xdg-open", target}, false);
	} catch(const std::bad_alloc &) {
		return false;
	}
}

} // namespace

uint32_t System::getThreadID() { return static_cast<uint32_t>(gettid()); }

bool System::setEnvironment(const char *name, const char *value) {
	Journal::record("System::setEnvironment(%s, %s)", name != nullptr ? name : "", value != nullptr ? value : "(null)");
	if(name == nullptr || *name == '\0' || std::strchr(name, '=') != nullptr) return false;
	if(value == nullptr) return unsetenv(name) == 0;
	return setenv(name, value, 1) == 0;
}

bool System::setEnvironment(const String &name, const char *value) {
	const char *text = plainText(name);
	return text != nullptr && setEnvironment(text, value);
}

String System::getEnvironment(const char *name) {
	if(name == nullptr) return String();
	return String(std::getenv(name));
}

String System::getEnvironment(const String &name) {
	const char *text = plainText(name);
	return text != nullptr ? getEnvironment(text) : String();
}

void *System::loadLibrary(const char *name) {
	if(name == nullptr || *name == '\0') return nullptr;
	void *handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
	if(handle == nullptr) return nullptr;
	std::lock_guard<std::mutex> guard(libraries_mutex);
	try {
		libraries()[handle]++;
	} catch(const std::bad_alloc &) {
		dlclose(handle);
		return nullptr;
	}
	return handle;
}

void *System::loadLibrary(const String &name) {
	const char *text = plainText(name);
	return text != nullptr ? loadLibrary(text) : nullptr;
}

void *System::getFunction(void *handle, const char *name) {
	if(name == nullptr) return nullptr;
	std::lock_guard<std::mutex> guard(libraries_mutex);
	if(!isLibrary(handle)) return nullptr;
	return dlsym(handle, name);
}

void *System::getFunction(void *handle, const String &name) {
	const char *text = plainText(name);
	return text != nullptr ? getFunction(handle, text) : nullptr;
}

void System::closeLibrary(void *handle) {
	std::lock_guard<std::mutex> guard(libraries_mutex);
	if(!isLibrary(handle)) return;
	uint32_t &count = libraries()[handle];
	if(--count == 0) libraries().erase(handle);
	dlclose(handle);
}

bool System::exec(const char *command, bool wait) {
	Journal::record("System::exec(%s, %u)", command != nullptr ? command : "", wait ? 1u : 0u);
	return run(command, wait);
}

bool System::exec(const String &command, bool wait) {
	Journal::record("System::exec(String %s, %u)", command.get(), wait ? 1u : 0u);
	return run(plainText(command), wait);
}

bool System::open(const char *command) {
	Journal::record("System::open(%s)", command != nullptr ? command : "");
	return openDocument(command);
}

bool System::open(const String &command) {
	Journal::record("System::open(String %s)", command.get());
	return openDocument(plainText(command));
}

namespace {

std::atomic<System::InterruptCheck> interrupt_check{nullptr};
std::atomic<System::InterruptLooker> interrupt_look{nullptr};

// Without a look, a thread counts as one where handlers run where a signal interrupts its wait (the check is asked
// then), and as one without handlers before its waits (nothing is looked for).
System::InterruptLook lookForInterrupt(System::InterruptLook without = System::InterruptElsewhere) {
	System::InterruptLooker look = interrupt_look.load(std::memory_order_acquire);
	return look != nullptr ? look() : without;
}

} // namespace

void System::setInterruptCheck(InterruptCheck check, InterruptLooker look) {
	interrupt_look.store(nullptr);
	interrupt_check.store(check);
	if(check != nullptr) interrupt_look.store(look);
}

bool interruptEndsWait() {
	System::InterruptCheck check = interrupt_check.load();
	// no handler runs on this thread: nothing to ask
	return check != nullptr && lookForInterrupt(System::InterruptQuiet) != System::InterruptElsewhere && check();
}

Stance stanceBeforeWait() {
	switch(lookForInterrupt()) {
	case System::InterruptElsewhere:
		return Stance::Unwatched;
	case System::InterruptQuiet:
		return Stance::Watched;
	default:
		return interruptEndsWait() ? Stance::Ends : Stance::Watched;
	}
}

bool interruptedMeanwhile() {
	if(interrupt_look.load(std::memory_order_acquire) == nullptr) return interruptEndsWait();
	return stanceBeforeWait() == Stance::Ends;
}

int waitForPeer(pollfd *entries, nfds_t count, int64_t usec) {
	Stance stance = stanceBeforeWait();
	if(stance == Stance::Ends) {
		errno = EINTR;
		return -1;
	}
	// On a thread where handlers run, a signal that comes between the look and the wait (its handler
	// has run, and nothing interrupts the wait), or that another thread took (its handler runs here
	// all the same), is found a slice later at the latest, by the next look. Blocking the signals
	// from the look into ppoll would end the wait at once for the first, at two more system calls for
	// every wait of the main thread (a small exchange's read), and not for the second: a signal that
	// comes while this thread blocks them goes to another thread.
	if(stance == Stance::Watched && (usec < 0 || usec > System::InterruptSlice)) usec = System::InterruptSlice;
	timespec limit = {static_cast<time_t>(usec / 1000000), static_cast<long>(usec % 1000000) * 1000};
	int ready = ppoll(entries, count, usec >= 0 ? &limit : nullptr, nullptr);
	if(ready < 0 && errno == EINTR) {
		if(!interruptEndsWait()) return 0;
		errno = EINTR;
	}
	return ready;
}

namespace {

// A move of bytes that would block, made again once poll finds the descriptor ready.
template <class Move> long long movedForPeer(int fd, short events, Move move) {
	for(;;) {
		ssize_t count = move();
		if(count >= 0) return count;
		if(errno == EAGAIN || errno == EWOULDBLOCK) {
			pollfd entry = {fd, events, 0};
			if(waitForPeer(&entry, 1, -1) < 0) return -1;
		} else if(!retriedAfterSignal(count)) {
			return -1;
		}
	}
}

} // namespace

long long readForPeer(int fd, void *dest, size_t size) {
	return movedForPeer(fd, POLLIN, [&] { return ::read(fd, dest, size); });
}

long long writeForPeer(int fd, const void *src, size_t size) {
	return movedForPeer(fd, POLLOUT, [&] { return ::write(fd, src, size); });
}

int lockForPeer(int fd) {
	return attemptedForPeer([fd](bool wait) {
		if(flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) == 0) return 1;
		return !wait && errno == EWOULDBLOCK ? 0 : -1;
	}) > 0 ? 0 : -1;
}

} // namespace Kalvoren
