#include <Kalvoren/Log.h>
#include <Kalvoren/Journal.h>

#include "source/ForkLock.h"

#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Kalvoren {

namespace {

std::atomic<uint32_t> current_level{Log::Message};

// The stream and the callback are guarded apart: a callback may log (to the stream) while
// another thread hands it a message.
std::mutex stream_mutex;
// Guards the callback, the messages handed over and whether a thread runs the callback; held over
// short work only, never over the callback.
ForkLock callback_mutex;
std::shared_ptr<const Log::Callback> callback;
std::atomic<uint32_t> callback_locks{0};
thread_local bool in_callback = false;
// whether this thread takes the callback's turn (runs it for the messages handed on)
thread_local bool taking_turn = false;
// The callback's calls take turns, but no thread waits for another's turn: that one may be a
// script that waits for this thread (a task of the pool it waits for). A message that comes while
// a thread runs the callback is handed to that thread, which runs the callback for it once its own
// call returns, in the order they came, each with the callback that was set as it came. A turn
// takes at most Log::MaxHanded such messages, so that it ends however fast others log; one that
// comes after those goes to the stream, and the next message after the turn starts another.
// No print waits for the callback; setCallback waits for the calls of the one it replaced (the call
// under way and those of the messages handed on for it), so that the caller may free what it held.
// On the thread that takes the turn it cannot: there the messages handed on for the one replaced go
// to the new one (a message without a callback goes to the stream).
struct Handed {
	std::shared_ptr<const Log::Callback> target;
	uint32_t level;
	std::string text;
};
struct Handing {
	std::deque<Handed> messages;
	bool delivering = false;
	// the messages handed to this turn, those delivered included
	uint32_t handed = 0;
	// the callback of the call under way, if any
	const Log::Callback *calling = nullptr;
	// setCallback calls that wait for calls of the callback they replaced
	uint32_t waiting = 0;
	// in a forked child: the messages are the parent's, which its own thread delivers (dropped at
	// the child's next turn: the fork's handler takes no memory)
	bool forked = false;

	// Under the callback's mutex.
	void settle() {
		if(!forked) return;
		messages.clear();
		handed = 0;
		forked = false;
	}
	bool waitsFor(const Log::Callback *target) const {
		if(calling == target) return true;
		for(const Handed &message : messages) {
			if(message.target.get() == target) return true;
		}
		return false;
	}
	// Under the callback's mutex, where what a waiting setCallback waits for may have ended.
	void wake();
};
// counts the wakes of waiting setCallback calls, which wait on it in the kernel (a futex): no lock
// of its own, which a fork could leave held
std::atomic<uint32_t> wakes{0};
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);
long futex(int operation, uint32_t value) {
	return syscall(SYS_futex, reinterpret_cast<uint32_t *>(&wakes), operation, value, nullptr, nullptr, 0);
}
void Handing::wake() {
	if(waiting == 0) return;
	wakes.fetch_add(1);
	futex(FUTEX_WAKE_PRIVATE, INT_MAX);
}
// never destroyed: engine threads may log while the process ends
Handing *handing_made = nullptr;
Handing &handing() {
	static Handing *instance = handing_made = new Handing();
	return *instance;
}
// A forked child has only the thread that forked: where that ran the callback, it goes on running
// it for the child's messages.
void afterForkInChild() {
	new(&stream_mutex) std::mutex();
	if(Handing *state = handing_made) {
		state->forked = true;
		state->delivering = taking_turn;
		if(!taking_turn) state->calling = nullptr;
		state->waiting = 0;
	}
}
[[maybe_unused]] const int fork_handlers = pthread_atfork(nullptr, nullptr, &afterForkInChild);

const char *prefix(uint32_t level) {
	switch(level) {
		case Log::Fatal: return "Fatal: ";
		case Log::Error: return "Error: ";
		case Log::Warning: return "Warning: ";
		default: return "";
	}
}

std::shared_ptr<const Log::Callback> currentCallback() {
	std::lock_guard<ForkLock> guard(callback_mutex);
	return callback;
}

void toStream(const char *head, const char *str) {
	std::lock_guard<std::mutex> guard(stream_mutex);
	std::fputs(head, stderr);
	std::fputs(str, stderr);
	std::fflush(stderr);
}

// Runs the callback for a message; false where it threw (the message then goes to the stream). A
// forced unwind (the thread ends inside the callback) is no exception of the program's (none is
// current for it): it goes on.
bool deliver(const Log::Callback &target, uint32_t level, const char *text) {
	in_callback = true;
	try {
		target(static_cast<Log::Level>(level), text);
	} catch(...) {
		in_callback = false;
		if(std::current_exception() == nullptr) throw;
		return false;
	}
	in_callback = false;
	return true;
}

void write(uint32_t level, const char *str, bool with_prefix) {
	if(level >= Log::NumLevels || level > current_level.load()) return;
	const char *head = with_prefix ? prefix(level) : "";
	if(in_callback || callback_locks.load() != 0) return toStream(head, str);
	Handing &state = handing();
	Handed next;
	try {
		std::unique_lock<ForkLock> guard(callback_mutex);
		if(callback == nullptr) {
			guard.unlock();
			return toStream(head, str);
		}
		state.settle();
		if(state.delivering && state.handed == Log::MaxHanded) {
			guard.unlock();
			return toStream(head, str);
		}
		next = {callback, level, std::string(head) + str};
		if(state.delivering) {
			state.messages.push_back(std::move(next));
			state.handed++;
			return;
		}
		state.delivering = true;
		state.handed = 0;
		state.calling = next.target.get();
		taking_turn = true;
	} catch(const std::bad_alloc &) {
		return toStream(head, str);
	}
	// this thread runs the callback until no message is left for it; where it leaves by an unwind,
	// the messages handed to it go to the stream and the next message's thread takes the turn
	struct Turn {
		Handing &state;
		Handed &next;
		bool ended = false;
		~Turn() {
			if(ended) return;
			next.target.reset();
			std::deque<Handed> left;
			{
				std::lock_guard<ForkLock> guard(callback_mutex);
				state.settle();
				left.swap(state.messages);
				state.delivering = false;
				state.calling = nullptr;
				state.wake();
			}
			taking_turn = false;
			for(const Handed &message : left) toStream("", message.text.c_str());
		}
	} turn{state, next};
	for(;;) {
		if(next.target == nullptr || !deliver(*next.target, next.level, next.text.c_str())) toStream("", next.text.c_str());
		// the callback goes with the last handle on it here, not in a setCallback that waits for the call
		next.target.reset();
		std::lock_guard<ForkLock> guard(callback_mutex);
		state.settle();
		const Log::Callback *called = state.calling;
		state.calling = nullptr;
		if(state.messages.empty()) {
			state.delivering = false;
			taking_turn = false;
			turn.ended = true;
			state.wake();
			return;
		}
		next = std::move(state.messages.front());
		state.messages.pop_front();
		state.calling = next.target.get();
		if(state.calling != called) state.wake();
	}
}

// The allocator reports through here when memory runs out, so a short text needs none, and a
// long one without memory for it is written as far as it fits.
void vwrite(uint32_t level, const char *format, va_list args) {
	char buffer[512];
	va_list copy;
	va_copy(copy, args);
	int size = std::vsnprintf(buffer, sizeof(buffer), format, copy);
	va_end(copy);
	if(size < 0) return;
	const char *text = buffer;
	std::string longer;
	if(static_cast<size_t>(size) >= sizeof(buffer)) {
		try {
			longer.resize(static_cast<size_t>(size));
			std::vsnprintf(longer.data(), longer.size() + 1, format, args);
			text = longer.c_str();
		} catch(const std::bad_alloc &) {
		}
	}
	Journal::record("Log::printf(%u, %s)", level, text);
	write(level, text, false);
}

const char *text(const char *str) { return str != nullptr ? str : ""; }

} // namespace

void Log::setLevel(Level level) {
	Journal::record("Log::setLevel(%u)", static_cast<uint32_t>(level));
	if(level < NumLevels) current_level = level;
}

Log::Level Log::getLevel() { return static_cast<Level>(current_level.load()); }

void Log::print(Level level, const char *str) {
	Journal::record("Log::print(%u, %s)", static_cast<uint32_t>(level), text(str));
	write(level, text(str), false);
}

void Log::print(const char *str) {
	Journal::record("Log::print(%s)", text(str));
	write(Message, text(str), false);
}

void Log::printe(Level level, const char *str) {
	Journal::record("Log::printe(%u, %s)", static_cast<uint32_t>(level), text(str));
	write(level, text(str), true);
}

void Log::printf(Level level, const char *format, ...) {
	va_list args;
	va_start(args, format);
	vwrite(level, format, args);
	va_end(args);
}

void Log::printf(const char *format, ...) {
	va_list args;
	va_start(args, format);
	vwrite(Message, format, args);
	va_end(args);
}

void Log::setCallback(const Callback &function) {
	std::shared_ptr<const Callback> next;
	try {
		if(!function.empty()) next = std::make_shared<const Callback>(function);
	} catch(const std::bad_alloc &) {
		return;
	}
	Handing &state = handing();
	std::unique_lock<ForkLock> guard(callback_mutex);
	callback.swap(next);
	const std::shared_ptr<const Callback> &replaced = next;
	if(replaced == nullptr) return;
	state.settle();
	if(taking_turn) {
		// this thread runs the callback (or lets a callback go between its calls), and waits for no
		// call of it: the messages handed on for the one replaced go to the new one (or to the stream)
		for(Handed &message : state.messages) {
			if(message.target == replaced) message.target = callback;
		}
		state.wake();
		return;
	}
	while(state.waitsFor(replaced.get())) {
		uint32_t seen = wakes.load();
		state.waiting++;
		guard.unlock();
		futex(FUTEX_WAIT_PRIVATE, seen);
		guard.lock();
		state.waiting--;
		state.settle();
	}
}

bool Log::hasCallback() { return currentCallback() != nullptr; }

void Log::lockCallback() {
	Journal::record("Log::lockCallback()");
	callback_locks++;
}

void Log::unlockCallback() {
	Journal::record("Log::unlockCallback()");
	uint32_t locks = callback_locks.load();
	while(locks != 0 && !callback_locks.compare_exchange_weak(locks, locks - 1)) {
	}
}

} // namespace Kalvoren

extern "C" unsigned long long kalvoren_log_waiting(void) {
	using namespace Kalvoren;
	Handing &state = handing();
	std::lock_guard<ForkLock> guard(callback_mutex);
	state.settle();
	return state.messages.size();
}
