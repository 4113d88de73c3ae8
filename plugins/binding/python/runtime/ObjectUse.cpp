#include "runtime/ObjectUse.h"

#include "runtime/Trampoline.h"

#include <pythread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

namespace Kalvoren {

std::atomic<size_t> pyHeldObjects{0};
const PyUses pyNoUses{};

void PyUses::grow(const PyUse &use) {
	if(lost) return;
	size_t index = count - Inline;
	if(index == capacity) {
		size_t larger = capacity == 0 ? 8 : capacity * 2;
		std::unique_ptr<PyUse[]> moved(new(std::nothrow) PyUse[larger]);
		if(moved == nullptr) {
			lost = true;
			return;
		}
		std::copy(more.get(), more.get() + capacity, moved.get());
		more = std::move(moved);
		capacity = larger;
	}
	more[index] = use;
	count++;
}

namespace {

using Thread = unsigned long;

// A thread that waits for an object, in its own frame.
struct Waiter {
	Thread thread;
	const void *key;
	Waiter *previous = nullptr;
	Waiter *next = nullptr;
};

// The holds and the waiters, under a mutex of their own: a thread that the finalising interpreter
// ends lets its holds go without the interpreter lock.
struct Table {
	std::mutex mutex;
	std::condition_variable released;
	uint64_t generation = 0;
	PyObjectHold *holds = nullptr;
	size_t count = 0;
	Waiter *waiters = nullptr;
};

Table &table() {
	// never destroyed: engine threads may let holds go while the process ends
	static Table *instance = new Table();
	return *instance;
}

template <class Node> void link(Node *&first, Node *node) {
	node->next = first;
	if(first != nullptr) first->previous = node;
	first = node;
}
template <class Node> void unlink(Node *&first, Node *node) {
	if(node->previous != nullptr) node->previous->next = node->next;
	else first = node->next;
	if(node->next != nullptr) node->next->previous = node->previous;
}

template <class Visit> void forEachHold(const Table &state, const void *key, Visit &&visit) {
	for(const PyObjectHold *hold = state.holds; hold != nullptr; hold = hold->next) {
		for(size_t i = 0; i < hold->uses.size(); i++) {
			const PyUse &use = hold->uses[i];
			// a paused call's work goes on once its callback returns: it is read as a change
			if(use.key == key) visit(*hold, use.access == PyAccess::Read && !hold->paused);
		}
	}
}

// Whether the thread, through the objects it waits for and their holders, waits for one of this
// thread's holds: waiting would then never end. Threads past the first few dozen on the way are
// not followed.
bool waitsForMe(const Table &state, Thread start, Thread me) {
	Thread seen[64] = {start};
	size_t count = 1;
	for(size_t next = 0; next < count; next++) {
		for(const Waiter *waiter = state.waiters; waiter != nullptr; waiter = waiter->next) {
			if(waiter->thread != seen[next]) continue;
			bool found = false;
			forEachHold(state, waiter->key, [&](const PyObjectHold &hold, bool) {
				if(hold.thread == me) found = true;
				else if(count < std::size(seen) && std::find(seen, seen + count, hold.thread) == seen + count) seen[count++] = hold.thread;
			});
			if(found) return true;
		}
	}
	return false;
}

enum class Verdict { Free, Blocked, Refused };

// What the holds say to the call's objects; the object and a holder where it must wait.
Verdict judge(const Table &state, const PyUses &uses, Thread me, bool serving, bool holding, const void *&blocked, Thread &holder) {
	for(size_t i = 0; i < uses.size(); i++) {
		const PyUse &use = uses[i];
		Verdict verdict = Verdict::Free;
		forEachHold(state, use.key, [&](const PyObjectHold &hold, bool reads) {
			if(verdict != Verdict::Free) return;
			// a call paused in a callback takes turns through the lock with calls that keep it, and
			// its own callback's calls go on as they always did
			if(hold.paused && (hold.thread == me || !holding)) return;
			if(hold.thread == me || serving) {
				if(use.access == PyAccess::Change) verdict = Verdict::Refused;
				return;
			}
			if(use.access == PyAccess::Read && reads) return;
			verdict = Verdict::Blocked;
			holder = hold.thread;
		});
		if(verdict != Verdict::Free) {
			blocked = use.key;
			return verdict;
		}
	}
	return Verdict::Free;
}

// The main thread looks for Ctrl-C this often while it waits.
constexpr auto SignalInterval = std::chrono::milliseconds(20);

} // namespace

bool pyServingEngine() { return pyInterruption.serving != 0; }

bool pyAwaitObjects(const PyUses &uses, const char *head, bool holding) {
	if(uses.failed()) {
		PyErr_NoMemory();
		return false;
	}
	Table &state = table();
	Thread me = PyThread_get_thread_ident();
	bool serving = pyServingEngine();
	bool main = _PyOS_IsMainThread() != 0;
	for(;;) {
		Waiter waiter = {me, nullptr};
		Thread holder = 0;
		uint64_t generation;
		{
			std::lock_guard<std::mutex> guard(state.mutex);
			Verdict verdict = judge(state, uses, me, serving, holding, waiter.key, holder);
			if(verdict == Verdict::Free) return true;
			if(verdict == Verdict::Refused) {
				PyErr_Format(PyExc_RuntimeError, "%s(): an object it changes is in use by the call that runs this callback", head);
				return false;
			}
			if(waitsForMe(state, holder, me)) {
				PyErr_Format(PyExc_RuntimeError, "%s(): an object it uses is held by a call that waits for this thread", head);
				return false;
			}
			generation = state.generation;
			link(state.waiters, &waiter);
		}
		PyThreadState *thread_state = PyEval_SaveThread();
		{
			std::unique_lock<std::mutex> guard(state.mutex);
			auto changed = [&] { return state.generation != generation; };
			if(main) state.released.wait_for(guard, SignalInterval, changed);
			else state.released.wait(guard, changed);
			unlink(state.waiters, &waiter);
		}
		PyEval_RestoreThread(thread_state);
		if(main && PyErr_CheckSignals() != 0) return false;
	}
}

bool pyAwaitObject(const void *key, PyAccess access, const char *head) {
	if(!pyObjectsHeld()) return true;
	PyUses uses;
	uses.add(key, access);
	return pyAwaitObjects(uses, head);
}

PyObjectHold::PyObjectHold(const PyUses &given, bool pause) : uses(given), paused(pause) {
	if(uses.size() == 0) return;
	thread = PyThread_get_thread_ident();
	Table &state = table();
	std::lock_guard<std::mutex> guard(state.mutex);
	link(state.holds, this);
	pyHeldObjects.store(++state.count, std::memory_order_relaxed);
}

PyObjectHold::~PyObjectHold() {
	if(uses.size() == 0) return;
	Table &state = table();
	std::lock_guard<std::mutex> guard(state.mutex);
	unlink(state.holds, this);
	pyHeldObjects.store(--state.count, std::memory_order_relaxed);
	if(state.waiters != nullptr) {
		state.generation++;
		state.released.notify_all();
	}
}

PyPausedCall::PyPausedCall() {
	const PyCallFrame *frame = pyInterruption.frame;
	if(frame == nullptr) return;
	frame->name(*frame, uses);
	if(uses.size() != 0) hold.emplace(uses, true);
}

} // namespace Kalvoren
