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
	// its thread, and what that works for on pools (Async::getThreadWork, 0: nothing; see samePool)
	unsigned long thread;
	uintptr_t pool;
	// the number of the last hold made before it came: its thread's later holds are of calls made
	// while it waits (a signal handler's), which it waits for
	Id mark = 0;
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
	PyPoolWait *pool_waits = nullptr;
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
// The waits for pools on this thread.
thread_local size_t pool_waits_here = 0;
void unlinkPoolWait(Table &state, PyPoolWait *wait) {
	if(wait->previous != nullptr) wait->previous->next = wait->next;
	else state.pool_waits = wait->next;
	if(wait->next != nullptr) wait->next->previous = wait->previous;
	wait->linked = false;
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

// Whether a thread that acts for `acting` works for the hold: it acts for it, or a wait for a pool
// lower on its stack does (the wait runs the pool's queued tasks above it).
bool worksFor(const Table &state, unsigned long thread, Id acting, Id hold) {
	if(actsFor(state, acting, hold)) return true;
	for(const PyPoolWait *wait = state.pool_waits; wait != nullptr; wait = wait->next) {
		if(wait->thread == thread && actsFor(state, wait->acting, hold)) return true;
	}
	return false;
}

// Whether a thread that works for `work` (Async::getThreadWork) works for a task of the pool that
// `pool` names (a wait for which would wait for that thread): the tasks it runs and those that wait
// for the parts of calls it runs, at any depth of calls on pools. Every such comparison goes here.
bool (*works_for_pool)(uintptr_t work, uintptr_t pool) = nullptr;
bool samePool(uintptr_t work, uintptr_t pool) {
	return work != 0 && pool != 0 && works_for_pool != nullptr && works_for_pool(work, pool);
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

// Who asks whether a wait leads back to it: a waiter, the hold whose work its thread does, and its
// thread, whose other waiters (those of the calls that a signal handler, a collection's callback
// or a finalizer interrupted as they waited) go on only once it has returned.
struct Seeker {
	const Waiter *own;
	Id acting;
	unsigned long thread;
	uintptr_t pool;
};
Seeker seekerOf(const Waiter &waiter) { return {&waiter, waiter.acting, waiter.thread, waiter.pool}; }

// The ways of waiting: a waiter waits for the holds that keep it out and for the earlier waiters
// that it lets go first; a hold's call waits for every waiter whose thread works for it (a callback
// of the call, or one that a callback of it runs in turn) and, through a thread of it that waits
// for a pool, for every task of that pool; a waiter whose thread made a later call meanwhile waits
// for that call's hold and waiter.
class Search {
public:
	// Exact follows the earlier waiters that a waiter lets go first; Any every earlier waiter that
	// it cannot go beside, whatever it lets go first (a bound that needs no search of its own).
	enum class Turns { Exact, Any };
	Search(const Table &state, Turns turns) : state(state), turns(turns) {}

	// Whether what keeps the waiter out leads to the seeker: to a hold that its thread works for, to
	// a wait for the pool whose task that thread runs, or to another waiter of its thread.
	bool leads(const Waiter &start, const Seeker &seeker) {
		if(!reachable(seeker)) return false;
		expand(start);
		for(size_t next_hold = 0, next_waiter = 0; next_hold < hold_count || next_waiter < waiter_count;) {
			if(next_waiter < waiter_count) {
				const Waiter &waiter = *waiters[next_waiter++];
				if(&waiter != seeker.own && waiter.thread == seeker.thread) return true;
				continue;
			}
			const PyObjectHold &hold = *holds[next_hold++];
			if(worksFor(state, seeker.thread, seeker.acting, hold.id)) return true;
			for(const Waiter *waiter = state.first; waiter != nullptr; waiter = waiter->next) {
				if(worksFor(state, waiter->thread, waiter->acting, hold.id)) expand(*waiter);
			}
			for(const PyPoolWait *wait = state.pool_waits; wait != nullptr; wait = wait->next) {
				if(wait->pool == 0 || !worksFor(state, wait->thread, wait->acting, hold.id)) continue;
				if(samePool(seeker.pool, wait->pool)) return true;
				for(const Waiter *waiter = state.first; waiter != nullptr; waiter = waiter->next) {
					if(samePool(waiter->pool, wait->pool)) expand(*waiter);
				}
			}
		}
		return false;
	}

	// Whether the waiter lets an earlier one go first: it uses what the earlier waits for in a way
	// they cannot go beside, unless the earlier waits, through holds, their callbacks and the waiters
	// before it, for the waiter's own call or thread (letting it go first would then never end).
	static bool defersTo(const Table &state, const Waiter &waiter, const Waiter &earlier) {
		if(!usesConflict(*waiter.uses, *earlier.uses)) return false;
		return !Search(state, Turns::Any).leads(earlier, seekerOf(waiter));
	}

private:
	// Ways past these many are not followed: a wait so entangled is taken to end.
	static constexpr size_t Most = 128;

	// nothing leads to a thread that acts for no hold, runs no pool's task and waits nowhere else
	bool reachable(const Seeker &seeker) const {
		if(seeker.acting != 0 || seeker.pool != 0) return true;
		for(const Waiter *waiter = state.first; waiter != nullptr; waiter = waiter->next) {
			if(waiter != seeker.own && waiter->thread == seeker.thread) return true;
		}
		for(const PyPoolWait *wait = state.pool_waits; wait != nullptr; wait = wait->next) {
			if(wait->thread == seeker.thread) return true;
		}
		return false;
	}

	void add(const PyObjectHold &hold) {
		if(hold_count < Most && std::find(holds, holds + hold_count, &hold) == holds + hold_count) holds[hold_count++] = &hold;
	}

	void expand(const Waiter &waiter) {
		if(std::find(waiters, waiters + waiter_count, &waiter) != waiters + waiter_count || waiter_count == Most) return;
		waiters[waiter_count++] = &waiter;
		blockingHolds(state, waiter, [&](const PyObjectHold &hold) { add(hold); });
		for(const PyObjectHold *hold = state.holds; hold != nullptr; hold = hold->next) {
			if(hold->thread == waiter.thread && hold->id > waiter.mark) add(*hold);
		}
		for(const Waiter *later = waiter.next; later != nullptr; later = later->next) {
			if(later->thread == waiter.thread) expand(*later);
		}
		for(const Waiter *earlier = state.first; earlier != nullptr && earlier->arrival < waiter.arrival; earlier = earlier->next) {
			bool follows = turns == Turns::Exact ? defersTo(state, waiter, *earlier) : usesConflict(*waiter.uses, *earlier->uses);
			if(follows) expand(*earlier);
		}
	}

	const Table &state;
	Turns turns;
	const PyObjectHold *holds[Most];
	size_t hold_count = 0;
	const Waiter *waiters[Most];
	size_t waiter_count = 0;
};

enum class Verdict { Free, Blocked, Changes, Deadlock, Forked };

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
	bool blocked = false, forked = false;
	blockingHolds(state, waiter, [&](const PyObjectHold &hold) {
		blocked = true;
		forked = forked || hold.forked;
	});
	if(forked) return Verdict::Forked;
	for(const Waiter *earlier = state.first; !blocked && earlier != nullptr && earlier->arrival < waiter.arrival; earlier = earlier->next) {
		blocked = Search::defersTo(state, waiter, *earlier);
	}
	if(!blocked) return Verdict::Free;
	return Search(state, Search::Turns::Exact).leads(waiter, seekerOf(waiter)) ? Verdict::Deadlock : Verdict::Blocked;
}

bool refuse(Verdict verdict, const char *head) {
	if(verdict == Verdict::Changes) PyErr_Format(PyExc_RuntimeError, "%s(): an object it changes is in use by the call that runs this callback", head);
	else if(verdict == Verdict::Forked) PyErr_Format(PyExc_RuntimeError, "%s(): an object it uses is held by a call that never returns in this forked process", head);
	else PyErr_Format(PyExc_RuntimeError, "%s(): an object it uses is held by a call that waits for this thread", head);
	return false;
}

// The task context of this thread: the engine's, once the module hands it over.
thread_local uintptr_t own_context = 0;
uintptr_t ownContext() { return own_context; }
void setOwnContext(uintptr_t context) { own_context = context; }
uintptr_t (*get_task_context)() = &ownContext;
void (*set_task_context)(uintptr_t) = &setOwnContext;
uintptr_t noPool() { return 0; }
uintptr_t (*get_task_pool)() = &noPool;

// The main thread looks for Ctrl-C this often while it waits; the others look again for a wait
// that no longer ends this often, beside the wakes of every change.
constexpr auto SignalInterval = std::chrono::milliseconds(20);
constexpr auto LookInterval = std::chrono::milliseconds(250);

void beforeFork() { table().mutex.lock(); }
void afterForkInParent() { table().mutex.unlock(); }

// A copy of a hold of another thread, in memory of the child's own; null without memory.
PyObjectHold *forkedCopy(const PyObjectHold &original) {
	struct Copy {
		explicit Copy(const PyObjectHold &original) : hold(uses, original) {
			for(size_t i = 0; i < original.uses.size(); i++) uses.add(original.uses[i].key, original.uses[i].access);
		}
		PyUses uses;
		PyObjectHold hold;
	};
	Copy *copy = new(std::nothrow) Copy(original);
	if(copy != nullptr && copy->uses.failed()) {
		delete copy;
		copy = nullptr;
	}
	return copy != nullptr ? &copy->hold : nullptr;
}

// Copies the holds of the calls that a thread of a forked child acts for, from acting on, where
// other threads of the parent made them (see afterForkInChild).
void keepForked(Table &state, Id acting, unsigned long me) {
	while(acting != 0) {
		PyObjectHold *hold = state.holds;
		while(hold != nullptr && hold->id != acting) hold = hold->next;
		if(hold == nullptr) break;
		acting = hold->parent;
		if(hold->thread == me || hold->forked) continue;
		if(PyObjectHold *copy = forkedCopy(*hold)) {
			copy->previous = hold->previous;
			copy->next = hold->next;
			if(copy->previous != nullptr) copy->previous->next = copy;
			else state.holds = copy;
			if(copy->next != nullptr) copy->next->previous = copy;
			copy->linked = true;
		}
	}
}

// The threads of the parent but the one that forked are not in the child: their holds and
// waiters go (their frames lie on stacks that the child may give to new threads), and the locks
// are made anew, as nothing can wait on them. The forking thread keeps its own, and the holds of
// the calls that it works for (a pool task's callback works for a call of another thread, which
// goes on in the child as far as the task takes it): those are copied, and never let go, as their
// calls never return in the child.
void afterForkInChild() {
	Table &state = table();
	new(&state.mutex) std::mutex();
	new(&state.changed) std::condition_variable();
	unsigned long me = PyThread_get_thread_ident();
	// the calls it acts for, and those that its waits for pools lower on its stack act for (such a
	// wait runs the pool's tasks above it, of other calls)
	keepForked(state, static_cast<Id>(get_task_context()), me);
	for(const PyPoolWait *wait = state.pool_waits; wait != nullptr; wait = wait->next) {
		if(wait->thread == me) keepForked(state, wait->acting, me);
	}
	state.count = 0;
	for(PyObjectHold *hold = state.holds; hold != nullptr;) {
		PyObjectHold *next = hold->next;
		if(hold->thread != me && !hold->forked) unlinkHold(state, hold);
		else state.count++;
		hold = next;
	}
	// a waiter of the forking thread waits under a call of its own (a signal handler's that forked)
	Waiter *waiter = state.first;
	state.first = state.last = nullptr;
	for(PyPoolWait *wait = state.pool_waits; wait != nullptr;) {
		PyPoolWait *next = wait->next;
		if(wait->thread != me) unlinkPoolWait(state, wait);
		wait = next;
	}
	while(waiter != nullptr) {
		Waiter *next = waiter->next;
		if(waiter->thread == me) {
			waiter->previous = state.last;
			waiter->next = nullptr;
			if(state.last != nullptr) state.last->next = waiter;
			else state.first = waiter;
			state.last = waiter;
			state.count++;
		}
		waiter = next;
	}
	state.publish();
}

} // namespace

bool pyObjectUseInit(uintptr_t (*get_context)(), void (*set_context)(uintptr_t), uintptr_t (*thread_work)(), bool (*works_for)(uintptr_t, uintptr_t)) {
	get_task_context = get_context;
	set_task_context = set_context;
	get_task_pool = thread_work;
	works_for_pool = works_for;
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
	Waiter waiter = {&uses, static_cast<Id>(get_task_context()), holding, PyThread_get_thread_ident(), get_task_pool()};
	Verdict verdict;
	{
		std::lock_guard<std::mutex> guard(state.mutex);
		waiter.mark = state.ids;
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

PyObjectHold::PyObjectHold(const PyUses &given, const PyObjectHold &original)
	: uses(given), paused(original.paused), reentrant(original.reentrant), forked(true), id(original.id), parent(original.parent) {}

PyObjectHold::~PyObjectHold() {
	if(id == 0 || forked) return;
	set_task_context(static_cast<uintptr_t>(parent));
	Table &state = table();
	std::lock_guard<std::mutex> guard(state.mutex);
	if(!linked) return;
	unlinkHold(state, this);
	state.count--;
	state.publish();
	state.wake();
}

PyPoolWait::PyPoolWait(uintptr_t key) : pool(key), acting(static_cast<Id>(get_task_context())) {
	// a thread that acts for no call, and waits for no other pool below, is no way to one (a thread
	// whose call has ended acts for an id that no hold has again)
	if(acting == 0 && pool_waits_here == 0) return;
	thread = PyThread_get_thread_ident();
	pool_waits_here++;
	Table &state = table();
	std::lock_guard<std::mutex> guard(state.mutex);
	next = state.pool_waits;
	if(next != nullptr) next->previous = this;
	state.pool_waits = this;
	linked = true;
	// the wait may close a way of waits that never ends
	state.wake();
}

PyPoolWait::~PyPoolWait() {
	if(!linked) return;
	pool_waits_here--;
	Table &state = table();
	std::lock_guard<std::mutex> guard(state.mutex);
	if(linked) unlinkPoolWait(state, this);
}

PyPausedCall::PyPausedCall() {
	const PyCallFrame *frame = pyInterruption.frame;
	if(frame == nullptr) return;
	frame->name(*frame, uses);
	if(uses.size() != 0) hold.emplace(uses, true, frame->reentrant);
}

} // namespace Kalvoren
