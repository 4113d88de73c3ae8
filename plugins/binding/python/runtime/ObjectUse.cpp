#include "runtime/ObjectUse.h"

#include "runtime/Trampoline.h"

#include <pthread.h>
#include <pythread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <limits>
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

using Id = uint64_t;

// A call that waits for objects, in its own frame, from its arrival until it may go on.
struct Waiter {
	const PyUses *uses;
	// the hold whose work its thread does (0: none)
	Id acting;
	bool holding;
	uint64_t arrival = std::numeric_limits<uint64_t>::max();
	Waiter *previous = nullptr;
	Waiter *next = nullptr;
};

// The holds and the waiters (in the order they came), under a mutex of their own: a thread that
// the finalising interpreter ends lets its holds go without the interpreter lock.
struct Table {
	std::mutex mutex;
	std::condition_variable changed;
	uint64_t generation = 0;
	Id ids = 0;
	uint64_t arrivals = 0;
	PyObjectHold *holds = nullptr;
	Waiter *first = nullptr;
	Waiter *last = nullptr;
	// holds and waiters
	size_t count = 0;

	void publish() { pyHeldObjects.store(count, std::memory_order_relaxed); }
	// wakes the waiters to look again: something they wait for, or a way that leads to them, changed
	void wake() {
		if(first == nullptr) return;
		generation++;
		changed.notify_all();
	}
};

Table &table() {
	// never destroyed: engine threads may let holds go while the process ends
	static Table *instance = new Table();
	return *instance;
}

void linkHold(Table &state, PyObjectHold *hold) {
	hold->next = state.holds;
	if(state.holds != nullptr) state.holds->previous = hold;
	state.holds = hold;
	hold->linked = true;
}
void unlinkHold(Table &state, PyObjectHold *hold) {
	if(hold->previous != nullptr) hold->previous->next = hold->next;
	else state.holds = hold->next;
	if(hold->next != nullptr) hold->next->previous = hold->previous;
	hold->linked = false;
}
void appendWaiter(Table &state, Waiter *waiter) {
	waiter->arrival = ++state.arrivals;
	waiter->previous = state.last;
	if(state.last != nullptr) state.last->next = waiter;
	else state.first = waiter;
	state.last = waiter;
	state.count++;
	state.publish();
}
void removeWaiter(Table &state, Waiter *waiter) {
	if(waiter->previous != nullptr) waiter->previous->next = waiter->next;
	else state.first = waiter->next;
	if(waiter->next != nullptr) waiter->next->previous = waiter->previous;
	else state.last = waiter->previous;
	state.count--;
	state.publish();
	state.wake();
}

// Whether the thread that acts for `acting` works for the hold `ancestor`: acting is that hold or
// one made while its thread acted for it, on and on (a hold's parent is older than the hold, so
// the walk ends).
bool actsFor(const Table &state, Id acting, Id ancestor) {
	while(acting != 0) {
		if(acting == ancestor) return true;
		const PyObjectHold *hold = state.holds;
		while(hold != nullptr && hold->id != acting) hold = hold->next;
		if(hold == nullptr) return false;
		acting = hold->parent;
	}
	return false;
}

// Whether a hold keeps a call of another chain from using its object as it asks. A paused call
// goes on after its callback: it keeps out every call that works without the lock, and changes,
// unless it takes changes from its callbacks (a call that keeps the lock runs, as they do, while
// the paused call waits for its callback).
bool holdBlocks(const PyObjectHold &hold, const PyUse &held, PyAccess access, bool holding) {
	if(hold.paused) return holding || (access == PyAccess::Change && !hold.reentrant);
	return access == PyAccess::Change || held.access == PyAccess::Change;
}
bool conflicts(const PyUse &one, const PyUse &other) {
	return one.key == other.key && (one.access == PyAccess::Change || other.access == PyAccess::Change);
}

// The holds that keep the waiter out: holds of other chains on its objects, in a way it cannot go
// beside.
template <class Visit> void blockingHolds(const Table &state, const Waiter &waiter, Visit &&visit) {
	for(const PyObjectHold *hold = state.holds; hold != nullptr; hold = hold->next) {
		if(actsFor(state, waiter.acting, hold->id)) continue;
		bool blocks = false;
		for(size_t i = 0; i < waiter.uses->size() && !blocks; i++) {
			const PyUse &use = (*waiter.uses)[i];
			for(size_t j = 0; j < hold->uses.size() && !blocks; j++) {
				const PyUse &held = hold->uses[j];
				blocks = held.key == use.key && holdBlocks(*hold, held, use.access, waiter.holding);
			}
		}
		if(blocks) visit(*hold);
	}
}

bool usesConflict(const PyUses &one, const PyUses &other) {
	for(size_t i = 0; i < one.size(); i++) {
		for(size_t j = 0; j < other.size(); j++) {
			if(conflicts(one[i], other[j])) return true;
		}
	}
	return false;
}

// The ways of waiting: a waiter waits for the holds that keep it out and for the earlier waiters
// that it lets go first; a hold's call waits for every waiter whose thread acts for it (a callback
// of the call, or one that a callback of it runs in turn).
class Search {
public:
	Search(const Table &state, bool deferrals) : state(state), deferrals(deferrals) {}

	// Whether what keeps the waiter out leads to a hold that the thread acting for `target` works for.
	bool leads(const Waiter &start, Id target) {
		if(target == 0) return false;
		expand(start);
		for(size_t next = 0; next < hold_count; next++) {
			const PyObjectHold &hold = *holds[next];
			if(actsFor(state, target, hold.id)) return true;
			for(const Waiter *waiter = state.first; waiter != nullptr; waiter = waiter->next) {
				if(actsFor(state, waiter->acting, hold.id)) expand(*waiter);
			}
		}
		return false;
	}

private:
	// Ways past these many are not followed: a wait so entangled is taken to end.
	static constexpr size_t Most = 128;

	void expand(const Waiter &waiter) {
		if(std::find(waiters, waiters + waiter_count, &waiter) != waiters + waiter_count || waiter_count == Most) return;
		waiters[waiter_count++] = &waiter;
		blockingHolds(state, waiter, [&](const PyObjectHold &hold) {
			if(hold_count < Most && std::find(holds, holds + hold_count, &hold) == holds + hold_count) holds[hold_count++] = &hold;
		});
		if(!deferrals) return;
		for(const Waiter *earlier = state.first; earlier != nullptr && earlier->arrival < waiter.arrival; earlier = earlier->next) {
			if(defersTo(state, waiter, *earlier)) expand(*earlier);
		}
	}

public:
	// Whether the waiter lets an earlier one go first: it uses what the earlier waits for in a way
	// they cannot go beside, unless the earlier waits, through holds and their callbacks, for the
	// waiter's own call (letting it go first would then never end).
	static bool defersTo(const Table &state, const Waiter &waiter, const Waiter &earlier) {
		if(!usesConflict(*waiter.uses, *earlier.uses)) return false;
		return !Search(state, false).leads(earlier, waiter.acting);
	}

private:
	const Table &state;
	bool deferrals;
	const PyObjectHold *holds[Most];
	size_t hold_count = 0;
	const Waiter *waiters[Most];
	size_t waiter_count = 0;
};

enum class Verdict { Free, Blocked, Changes, Deadlock };

Verdict judge(const Table &state, const Waiter &waiter) {
	// a change of an object of a call that this thread acts for
	for(const PyObjectHold *hold = state.holds; hold != nullptr; hold = hold->next) {
		if(hold->reentrant || !actsFor(state, waiter.acting, hold->id)) continue;
		for(size_t i = 0; i < waiter.uses->size(); i++) {
			const PyUse &use = (*waiter.uses)[i];
			if(use.access != PyAccess::Change) continue;
			for(size_t j = 0; j < hold->uses.size(); j++) {
				if(hold->uses[j].key == use.key) return Verdict::Changes;
			}
		}
	}
	bool blocked = false;
	blockingHolds(state, waiter, [&](const PyObjectHold &) { blocked = true; });
	for(const Waiter *earlier = state.first; !blocked && earlier != nullptr && earlier->arrival < waiter.arrival; earlier = earlier->next) {
		blocked = Search::defersTo(state, waiter, *earlier);
	}
	if(!blocked) return Verdict::Free;
	return Search(state, true).leads(waiter, waiter.acting) ? Verdict::Deadlock : Verdict::Blocked;
}

bool refuse(Verdict verdict, const char *head) {
	if(verdict == Verdict::Changes) PyErr_Format(PyExc_RuntimeError, "%s(): an object it changes is in use by the call that runs this callback", head);
	else PyErr_Format(PyExc_RuntimeError, "%s(): an object it uses is held by a call that waits for this thread", head);
	return false;
}

// The task context of this thread: the engine's, once the module hands it over.
thread_local uintptr_t own_context = 0;
uintptr_t ownContext() { return own_context; }
void setOwnContext(uintptr_t context) { own_context = context; }
uintptr_t (*get_task_context)() = &ownContext;
void (*set_task_context)(uintptr_t) = &setOwnContext;

// The main thread looks for Ctrl-C this often while it waits; the others look again for a wait
// that no longer ends this often, beside the wakes of every change.
constexpr auto SignalInterval = std::chrono::milliseconds(20);
constexpr auto LookInterval = std::chrono::milliseconds(250);

void beforeFork() { table().mutex.lock(); }
void afterForkInParent() { table().mutex.unlock(); }
// The threads of the parent but the one that forked are not in the child: their holds and
// waiters go (their frames lie on stacks that the child may give to new threads), and the locks
// are made anew, as nothing can wait on them.
void afterForkInChild() {
	Table &state = table();
	new(&state.mutex) std::mutex();
	new(&state.changed) std::condition_variable();
	unsigned long me = PyThread_get_thread_ident();
	state.count = 0;
	for(PyObjectHold *hold = state.holds; hold != nullptr;) {
		PyObjectHold *next = hold->next;
		if(hold->thread != me) unlinkHold(state, hold);
		else state.count++;
		hold = next;
	}
	state.first = state.last = nullptr;
	state.publish();
}

} // namespace

bool pyObjectUseInit(uintptr_t (*get_context)(), void (*set_context)(uintptr_t)) {
	get_task_context = get_context;
	set_task_context = set_context;
	static const bool registered = pthread_atfork(&beforeFork, &afterForkInParent, &afterForkInChild) == 0;
	if(!registered) PyErr_SetString(PyExc_RuntimeError, "can't register the module's fork handlers");
	return registered;
}

bool pyAwaitObjects(const PyUses &uses, const char *head, bool holding, bool *waited) {
	if(uses.failed()) {
		PyErr_NoMemory();
		return false;
	}
	Table &state = table();
	Waiter waiter = {&uses, static_cast<Id>(get_task_context()), holding};
	Verdict verdict;
	{
		std::lock_guard<std::mutex> guard(state.mutex);
		verdict = judge(state, waiter);
		if(verdict == Verdict::Free) return true;
		if(verdict == Verdict::Blocked) appendWaiter(state, &waiter);
	}
	if(verdict != Verdict::Blocked) return refuse(verdict, head);
	if(waited != nullptr) *waited = true;
	// a thread that the finalising interpreter ends as it takes the lock back leaves the queue too
	struct Queued {
		~Queued() {
			if(waiter.arrival == 0) return;
			std::lock_guard<std::mutex> guard(state.mutex);
			removeWaiter(state, &waiter);
		}
		Table &state;
		Waiter &waiter;
	} queued{state, waiter};
	bool main = _PyOS_IsMainThread() != 0;
	for(;;) {
		PyThreadState *thread_state = PyEval_SaveThread();
		{
			// looks without the interpreter lock until the call may go on (or must end)
			std::unique_lock<std::mutex> guard(state.mutex);
			for(;;) {
				uint64_t generation = state.generation;
				bool woken = state.changed.wait_for(guard, main ? SignalInterval : LookInterval, [&] { return state.generation != generation; });
				if(judge(state, waiter) != Verdict::Blocked || (main && !woken)) break;
			}
		}
		PyEval_RestoreThread(thread_state);
		bool interrupted = main && PyErr_CheckSignals() != 0;
		{
			// the verdict that counts is the one given with the lock: nothing else of the script runs
			// between it and the call
			std::lock_guard<std::mutex> guard(state.mutex);
			verdict = interrupted ? Verdict::Free : judge(state, waiter);
			if(verdict != Verdict::Blocked) {
				removeWaiter(state, &waiter);
				waiter.arrival = 0;
			}
		}
		if(interrupted) return false;
		if(verdict == Verdict::Free) return true;
		if(verdict != Verdict::Blocked) return refuse(verdict, head);
	}
}

PyObjectHold::PyObjectHold(const PyUses &given, bool pause, bool takes_changes) : uses(given), paused(pause), reentrant(takes_changes) {
	if(uses.size() == 0) return;
	thread = PyThread_get_thread_ident();
	parent = static_cast<Id>(get_task_context());
	Table &state = table();
	{
		std::lock_guard<std::mutex> guard(state.mutex);
		id = ++state.ids;
		linkHold(state, this);
		state.count++;
		state.publish();
		// a new hold may close a way of waits that never ends
		state.wake();
	}
	set_task_context(static_cast<uintptr_t>(id));
}

PyObjectHold::~PyObjectHold() {
	if(id == 0) return;
	set_task_context(static_cast<uintptr_t>(parent));
	Table &state = table();
	std::lock_guard<std::mutex> guard(state.mutex);
	if(!linked) return;
	unlinkHold(state, this);
	state.count--;
	state.publish();
	state.wake();
}

PyPausedCall::PyPausedCall() {
	const PyCallFrame *frame = pyInterruption.frame;
	if(frame == nullptr) return;
	frame->name(*frame, uses);
	if(uses.size() != 0) hold.emplace(uses, true, frame->reentrant);
}

} // namespace Kalvoren
