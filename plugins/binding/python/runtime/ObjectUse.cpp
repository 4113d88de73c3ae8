#include "runtime/ObjectUse.h"

#include "runtime/Trampoline.h"

#include <pthread.h>
#include <pythread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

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

enum class Verdict { Free, Blocked, Changes, Deadlock, Forked };

// A call that waits for objects, in its own frame, from its arrival until it may go on.
struct Waiter {
	const PyUses *uses;
	// the hold whose work its thread does (0: none)
	Id acting;
	bool holding;
	// its thread, and what that works for on pools (Async::getThreadWork, 0: nothing; see waitsFor)
	unsigned long thread;
	uintptr_t work;
	// the number of the last hold made before it came: its thread's later holds are of calls made
	// while it waits (a signal handler's), which it waits for
	Id mark = 0;
	uint64_t arrival = std::numeric_limits<uint64_t>::max();
	Waiter *previous = nullptr;
	Waiter *next = nullptr;
	// what the last look at the table found for it, and its own wake: a change of the table wakes
	// only the waiters that it lets go on (or end)
	Verdict verdict = Verdict::Blocked;
	std::condition_variable wake;
};

// Whether a wait for a pool waits for a thread that works as `work` says (a waiter's, or that of
// another wait for a pool): the thread runs a task of the pool that the wait waits for, or a part of
// a call that such a task made, at any depth of calls on pools (a wait for a pool lower on that
// thread's stack runs its queued tasks). A wait from a thread that works for a task of the pool does
// not wait for the tasks that rest, nor for those it works for itself (Async::waitWaitsFor). Every
// such question, of the waiters and of the waits for pools alike, goes here.
bool (*wait_waits_for)(uintptr_t waiting, uintptr_t pool, uintptr_t work) = nullptr;
bool waitsFor(const PyPoolWait &wait, uintptr_t work) {
	if(wait.pool == 0 || work == 0 || wait_waits_for == nullptr) return false;
	return wait_waits_for(wait.work, wait.pool, work);
}

// The objects of a call as the counts (see Counts) compare them: a bit of each object's key, those of
// the objects it changes, and its one object in place where it names one.
struct Summary {
	explicit Summary(const PyUses &uses) : uses(&uses) {
		for(size_t i = 0; i < uses.size(); i++) {
			uint64_t bit = uint64_t{1} << ((reinterpret_cast<uintptr_t>(uses[i].key) >> 4) % 64);
			keys |= bit;
			if(uses[i].access == PyAccess::Change) changes |= bit;
		}
		if(uses.size() == 1) one = uses[0];
	}
	const PyUses *uses;
	uint64_t keys = 0, changes = 0;
	PyUse one{nullptr, PyAccess::Read};
};
struct WaiterCount {
	Waiter *waiter;
	Summary uses;
	// the holds that keep it out, the earlier waiters that it cannot go beside, and whether an
	// earlier waiter is of its thread
	uint32_t holds_ahead = 0;
	uint32_t turns_ahead = 0;
	bool follows = false;
};
struct HoldCount {
	PyObjectHold *hold;
	Summary uses;
	// the waiters that it keeps out, and those whose threads act for it
	uint32_t blocking = 0;
	uint32_t workers = 0;
};

// The holds and the waiters (in the order they came), under a mutex of their own: a thread that
// the finalising interpreter ends lets its holds go without the interpreter lock.
struct Table {
	std::mutex mutex;
	Id ids = 0;
	uint64_t arrivals = 0;
	PyObjectHold *holds = nullptr;
	Waiter *first = nullptr;
	Waiter *last = nullptr;
	PyPoolWait *pool_waits = nullptr;
	// holds and waiters
	size_t count = 0;
	// the parts handed over to their wholes (pyHandOverPart), by whole (PyDroppedPart::other), each
	// let go once no call holds its whole
	PyDroppedPart *dropped = nullptr;
	size_t dropped_count = 0;
	// the waiters' verdicts are not those of the table as it is: the last look had no memory (or
	// the process forked), and the waiters look again now and then
	bool stale = false;
	// the counts of the waiters (in the order they came) and of the holds (in the order they were
	// made), while they hold every one (Counts)
	std::vector<WaiterCount> waiter_counts;
	std::vector<HoldCount> hold_counts;
	bool counting = true;
	// what keeps the table from being plain (Counts): holds that keep a waiter out while a waiter's
	// thread works for them, holds that a waiter's thread made after it came, waiters of a thread
	// that has an earlier one, and holds that a forked child keeps for good
	uint32_t tangles = 0;

	// a part that waits for its whole counts too, so that the next call looks whether it may go
	void publish() { pyHeldObjects.store(count + dropped_count, std::memory_order_relaxed); }
};

Table &table() {
	// never destroyed: engine threads may let holds go while the process ends
	static Table *instance = new Table();
	return *instance;
}

bool heldByAny(const Table &state, const void *key) {
	for(const PyObjectHold *hold = state.holds; hold != nullptr; hold = hold->next) {
		for(size_t i = 0; i < hold->uses.size(); i++) {
			if(hold->uses[i].key == key) return true;
		}
	}
	return false;
}

// Takes out the parts handed over to wholes that no call holds now (and, with forget, leaves them
// for good). The caller lets them go once the mutex is let go, with the interpreter lock held
// throughout: no call then works on those wholes, and none can begin to before the lock is let go.
// Looks at each whole once, however many parts wait for it.
PyDroppedPart *takeFreedParts(Table &state, bool forget = false) {
	PyDroppedPart *freed = nullptr;
	for(PyDroppedPart **link = &state.dropped; *link != nullptr;) {
		PyDroppedPart *parts = *link;
		if(heldByAny(state, parts->key)) {
			link = &parts->other;
			continue;
		}
		*link = parts->other;
		state.dropped_count -= parts->count;
		if(forget) continue;
		parts->other = freed;
		freed = parts;
	}
	state.publish();
	return freed;
}
void letGo(PyDroppedPart *wholes) {
	while(wholes != nullptr) {
		PyDroppedPart *other = wholes->other;
		for(PyDroppedPart *part = wholes; part != nullptr;) {
			PyDroppedPart *next = part->next;
			part->free(part);
			part = next;
		}
		wholes = other;
	}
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
bool usesConflict(const PyUses &one, const PyUses &other) {
	for(size_t i = 0; i < one.size(); i++) {
		for(size_t j = 0; j < other.size(); j++) {
			if(conflicts(one[i], other[j])) return true;
		}
	}
	return false;
}

// Whether the waiter changes an object of the hold, whose call its thread acts for.
bool changesOf(const Waiter &waiter, const PyObjectHold &hold) {
	if(hold.reentrant) return false;
	for(size_t i = 0; i < waiter.uses->size(); i++) {
		const PyUse &use = (*waiter.uses)[i];
		if(use.access != PyAccess::Change) continue;
		for(size_t j = 0; j < hold.uses.size(); j++) {
			if(hold.uses[j].key == use.key) return true;
		}
	}
	return false;
}
// A change of an object of a call that the waiter's thread acts for (see actsFor).
bool changesOwn(const Table &state, const Waiter &waiter) {
	for(Id acting = waiter.acting; acting != 0;) {
		const PyObjectHold *hold = state.holds;
		while(hold != nullptr && hold->id != acting) hold = hold->next;
		if(hold == nullptr) return false;
		if(changesOf(waiter, *hold)) return true;
		acting = hold->parent;
	}
	return false;
}

// The counts that make the table's common changes cheap. Where no way of waiting can lead back to a
// waiter's own call or thread (the table is plain: no waiter is kept out by a hold that a waiter's
// thread works for, no thread made a hold or waits twice while a call of it waits, no thread waits
// for a pool, and no hold is kept for good by a forked child), no wait is endless and every waiter
// lets each earlier one that it cannot go beside go first: a waiter goes on once no hold keeps it
// out and no earlier waiter uses what it uses in a way they cannot go beside, and it waits
// otherwise. Each change of the table updates the counts of the waiters and holds that it touches,
// kept in two arrays that a change walks in a few microseconds for a thousand waiters, and a plain
// table's verdicts follow from them without a look at the ways (Ways); a table that is not plain is
// looked at as a whole. Where the arrays found no memory, every look is whole until the table is
// empty.
bool mayConflict(const Summary &one, const Summary &other) { return (one.keys & other.changes) != 0 || (one.changes & other.keys) != 0; }
bool conflict(const Summary &one, const Summary &other) {
	if(!mayConflict(one, other)) return false;
	if(one.one.key != nullptr && other.one.key != nullptr) return conflicts(one.one, other.one);
	return usesConflict(*one.uses, *other.uses);
}
// The hold's count, found by its number (the array is in the order of the numbers).
HoldCount *countOf(Table &state, Id id) {
	auto found = std::lower_bound(state.hold_counts.begin(), state.hold_counts.end(), id,
	                              [](const HoldCount &count, Id wanted) { return count.hold->id < wanted; });
	return found != state.hold_counts.end() && found->hold->id == id ? &*found : nullptr;
}
// The holds that a thread acting for `acting` acts for (see actsFor).
template <class Visit> void actingChain(Table &state, Id acting, Visit &&visit) {
	for(HoldCount *count = countOf(state, acting); count != nullptr;) {
		visit(*count);
		Id parent = count->hold->parent;
		count = parent < count->hold->id ? countOf(state, parent) : nullptr;
	}
}
// Whether the hold keeps the waiter out (not where the waiter's thread acts for it).
bool keptOut(Table &state, const Waiter &waiter, const Summary &uses, const HoldCount &hold) {
	if((uses.keys & hold.uses.keys) == 0) return false;
	bool kept = false;
	for(size_t i = 0; i < waiter.uses->size() && !kept; i++) {
		const PyUse &use = (*waiter.uses)[i];
		for(size_t j = 0; j < hold.hold->uses.size() && !kept; j++) {
			kept = hold.hold->uses[j].key == use.key && holdBlocks(*hold.hold, hold.hold->uses[j], use.access, waiter.holding);
		}
	}
	if(!kept) return false;
	bool acts = false;
	actingChain(state, waiter.acting, [&](const HoldCount &count) { acts = acts || &count == &hold; });
	return !acts;
}
// A hold tangles the table while it keeps a waiter out and a waiter's thread works for it.
void countHold(Table &state, HoldCount &hold, int blocking, int workers) {
	bool before = hold.blocking != 0 && hold.workers != 0;
	hold.blocking = static_cast<uint32_t>(static_cast<int64_t>(hold.blocking) + blocking);
	hold.workers = static_cast<uint32_t>(static_cast<int64_t>(hold.workers) + workers);
	bool after = hold.blocking != 0 && hold.workers != 0;
	state.tangles = static_cast<uint32_t>(static_cast<int64_t>(state.tangles) + after - before);
}
void tangle(Table &state, int by) { state.tangles = static_cast<uint32_t>(static_cast<int64_t>(state.tangles) + by); }
// The counts of a waiter that comes after every other.
void countNewWaiter(Table &state, Waiter &waiter) {
	if(!state.counting) return;
	try {
		state.waiter_counts.push_back({&waiter, Summary(*waiter.uses)});
	} catch(const std::bad_alloc &) {
		state.counting = false;
		return;
	}
	WaiterCount &own = state.waiter_counts.back();
	for(HoldCount &hold : state.hold_counts) {
		// (a hold that its thread made after it came: where the table is counted anew)
		if(hold.hold->thread == waiter.thread && hold.hold->id > waiter.mark) tangle(state, 1);
		if(!keptOut(state, waiter, own.uses, hold)) continue;
		own.holds_ahead++;
		countHold(state, hold, 1, 0);
	}
	actingChain(state, waiter.acting, [&](HoldCount &hold) { countHold(state, hold, 0, 1); });
	for(auto earlier = state.waiter_counts.begin(); earlier + 1 != state.waiter_counts.end(); earlier++) {
		if(conflict(own.uses, earlier->uses)) own.turns_ahead++;
		own.follows = own.follows || earlier->waiter->thread == waiter.thread;
	}
	tangle(state, own.follows);
}
// A waiter that goes: the later waiters of its objects and thread count it no more.
void countGoneWaiter(Table &state, Waiter &waiter) {
	if(!state.counting) return;
	auto own = std::find_if(state.waiter_counts.begin(), state.waiter_counts.end(), [&](const WaiterCount &count) { return count.waiter == &waiter; });
	for(HoldCount &hold : state.hold_counts) {
		if(keptOut(state, waiter, own->uses, hold)) countHold(state, hold, -1, 0);
		if(hold.hold->thread == waiter.thread && hold.hold->id > waiter.mark) tangle(state, -1);
	}
	actingChain(state, waiter.acting, [&](HoldCount &hold) { countHold(state, hold, 0, -1); });
	bool first_of_thread = !own->follows;
	for(auto later = own + 1; later != state.waiter_counts.end(); later++) {
		if(conflict(own->uses, later->uses)) later->turns_ahead--;
		if(first_of_thread && later->waiter->thread == waiter.thread) {
			// the thread's next waiter is its first now
			later->follows = false;
			first_of_thread = false;
			tangle(state, -1);
		}
	}
	if(own->follows) tangle(state, -1);
	state.waiter_counts.erase(own);
}
// A new hold, made after every other: no waiter's thread acts for it.
void countNewHold(Table &state, PyObjectHold &hold) {
	if(!state.counting) return;
	try {
		state.hold_counts.push_back({&hold, Summary(hold.uses)});
	} catch(const std::bad_alloc &) {
		state.counting = false;
		return;
	}
	HoldCount &own = state.hold_counts.back();
	for(WaiterCount &waiter : state.waiter_counts) {
		if(keptOut(state, *waiter.waiter, waiter.uses, own)) {
			waiter.holds_ahead++;
			countHold(state, own, 1, 0);
		}
		if(waiter.waiter->thread == hold.thread) tangle(state, 1);
	}
}
void recount(Table &state);
// A hold that goes; where a waiter's thread acted for it, the acting chains are cut: all is counted
// anew.
void countGoneHold(Table &state, PyObjectHold &hold) {
	if(!state.counting) return;
	HoldCount *own = countOf(state, hold.id);
	if(own->workers != 0) {
		state.hold_counts.erase(state.hold_counts.begin() + (own - state.hold_counts.data()));
		recount(state);
		return;
	}
	for(WaiterCount &waiter : state.waiter_counts) {
		if(keptOut(state, *waiter.waiter, waiter.uses, *own)) {
			waiter.holds_ahead--;
			countHold(state, *own, -1, 0);
		}
		if(waiter.waiter->thread == hold.thread && hold.id > waiter.waiter->mark) tangle(state, -1);
	}
	state.hold_counts.erase(state.hold_counts.begin() + (own - state.hold_counts.data()));
}
// The counts of the table as it is, anew (the holds are linked newest first).
void recount(Table &state) {
	state.waiter_counts.clear();
	state.hold_counts.clear();
	state.tangles = 0;
	state.counting = true;
	PyObjectHold *oldest = state.holds;
	while(oldest != nullptr && oldest->next != nullptr) oldest = oldest->next;
	for(PyObjectHold *hold = oldest; hold != nullptr; hold = hold->previous) {
		countNewHold(state, *hold);
		if(hold->forked) tangle(state, 1);
	}
	for(Waiter *waiter = state.first; waiter != nullptr; waiter = waiter->next) countNewWaiter(state, *waiter);
}
bool plain(const Table &state) { return state.counting && state.tangles == 0 && state.pool_waits == nullptr && !state.stale; }
Verdict counted(const WaiterCount &waiter) { return waiter.holds_ahead == 0 && waiter.turns_ahead == 0 ? Verdict::Free : Verdict::Blocked; }

// The ways of waiting, read from the table at once: a waiter waits for the holds that keep it out
// (holds of other chains on its objects, in a way it cannot go beside) and for the earlier waiters
// that it lets go first; a hold's call waits for every waiter whose thread works for it (a callback
// of the call, or one that a callback of it runs in turn) and for every wait for a pool on such a
// thread; a wait for a pool waits for the waiters and the other waits for pools whose threads run
// the tasks it waits for (waitsFor), so that a way may pass any number of held objects and pools in
// any order; a waiter whose thread made a later call meanwhile waits for that call's hold and for
// its thread's later waiters.
//
// A waiter lets an earlier one go first where it uses what the earlier one waits for in a way they
// cannot go beside, unless the earlier one's waits (through holds, their callbacks and every
// earlier waiter that each cannot go beside) lead to the waiter's own call or thread: letting it go
// first would then never end. A wait never ends where the waiter's own waits, through the earlier
// waiters it lets go first, lead there.
//
// Nodes are the waiters (in the order they came), the holds, the waits for pools and, for each
// object, two chains over its waiters in their order (all of them, and those that change it), by
// which a waiter reaches every earlier one that it cannot go beside with one way, so that the ways
// grow with the waiters, not with their pairs. Each waiter's question (which nodes lead to its own
// call or thread) is one search backwards, made once per reading where it is asked; the search
// through the turns a waiter gives is made only for a waiter whose coarser question says it may
// never end. No step takes memory of Python's; a reading without memory throws bad_alloc.
class Ways {
public:
	// Reads the table, and the candidate where given: a waiter that has not joined the queue yet, which
	// comes after every other and to which no way leads.
	void read(const Table &state, Waiter *candidate) {
		waiters.clear();
		holds.clear();
		pool_waits.clear();
		for(Waiter *waiter = state.first; waiter != nullptr; waiter = waiter->next) waiters.push_back(waiter);
		joined = static_cast<uint32_t>(waiters.size());
		if(candidate != nullptr) waiters.push_back(candidate);
		for(const PyObjectHold *hold = state.holds; hold != nullptr; hold = hold->next) holds.push_back(hold);
		for(const PyPoolWait *wait = state.pool_waits; wait != nullptr; wait = wait->next) pool_waits.push_back(wait);
		waiter_count = static_cast<uint32_t>(waiters.size());
		hold_base = waiter_count;
		pool_base = hold_base + static_cast<uint32_t>(holds.size());
		chain_base = pool_base + static_cast<uint32_t>(pool_waits.size());
		node_count = chain_base;

		by_id.clear();
		for(uint32_t j = 0; j < holds.size(); j++) by_id.push_back({holds[j]->id, j});
		std::sort(by_id.begin(), by_id.end());
		parents.assign(holds.size(), None);
		for(uint32_t j = 0; j < holds.size(); j++) {
			uint32_t parent = find(holds[j]->parent);
			if(parent != None && holds[parent]->id < holds[j]->id) parents[j] = parent;
		}

		edges.clear();
		blocked.assign(waiter_count, 0);
		forked.assign(waiter_count, 0);
		linkHolds();
		linkThreads();
		linkWorkers();
		linkTurns();
		index(forward, forward_start, false);
		index(backward, backward_start, true);

		words = (waiter_count + 63) / 64;
		rows.assign(static_cast<size_t>(waiter_count) * words, 0);
		row_done.assign(waiter_count, 0);
		seen.assign(node_count, 0);
		met.assign(node_count, 0);
		aimed.assign(holds.size(), 0);
		seen_stamp = met_stamp = aim_stamp = 0;
	}

	uint32_t size() const { return waiter_count; }
	Waiter &waiter(uint32_t i) const { return *waiters[i]; }

	// What keeps the waiter out, or ends its wait, with the table as read.
	Verdict judge(uint32_t i) {
		const Waiter &own = *waiters[i];
		bool changes = false;
		actingChain(own.acting, [&](uint32_t j) { changes = changes || changesOf(own, *holds[j]); });
		if(changes) return Verdict::Changes;
		if(forked[i]) return Verdict::Forked;
		bool waits = blocked[i] != 0;
		for(uint32_t earlier = 0; !waits && earlier < i; earlier++) waits = defers(i, earlier);
		if(!waits) return Verdict::Free;
		// the turns that it gives are some of the ways past its earlier waiters: where no way at all
		// leads back, none through them does
		if(!leadsBack(i, i)) return Verdict::Blocked;
		return endless(i) ? Verdict::Deadlock : Verdict::Blocked;
	}

private:
	static constexpr uint32_t None = std::numeric_limits<uint32_t>::max();

	uint32_t find(Id id) const {
		if(id == 0) return None;
		auto found = std::lower_bound(by_id.begin(), by_id.end(), std::make_pair(id, uint32_t{0}));
		return found != by_id.end() && found->first == id ? found->second : None;
	}
	// the holds that a thread acting for `acting` acts for (see actsFor)
	template <class Visit> void actingChain(Id acting, Visit &&visit) const {
		for(uint32_t j = find(acting); j != None; j = parents[j]) visit(j);
	}
	bool actsFor(Id acting, uint32_t hold) const {
		for(uint32_t j = find(acting); j != None; j = parents[j]) {
			if(j == hold) return true;
		}
		return false;
	}
	// the holds that a waiter's thread works for: those it acts for, and those that a wait for a pool
	// lower on its stack acts for (the wait runs the pool's queued tasks above it)
	template <class Visit> void worksFor(unsigned long thread, Id acting, Visit &&visit) const {
		actingChain(acting, visit);
		for(const PyPoolWait *wait : pool_waits) {
			if(wait->thread == thread) actingChain(wait->acting, visit);
		}
	}
	// the same for a wait for a pool: only the waits lower on its stack than this one; the calls of the
	// others, made by tasks that this one ran above it, do not wait for it (it waits for them)
	template <class Visit> void worksFor(const PyPoolWait &wait, Visit &&visit) const {
		actingChain(wait.acting, visit);
		for(const PyPoolWait *outer = wait.outer; outer != nullptr; outer = outer->outer) actingChain(outer->acting, visit);
	}

	void link(uint32_t from, uint32_t to) { edges.push_back({from, to}); }
	using ByThread = std::vector<std::pair<unsigned long, uint32_t>>;
	static std::pair<ByThread::const_iterator, ByThread::const_iterator> sameThread(const ByThread &items, unsigned long thread) {
		return std::equal_range(items.begin(), items.end(), std::make_pair(thread, uint32_t{0}),
		                        [](const auto &one, const auto &other) { return one.first < other.first; });
	}

	// a waiter to the holds that keep it out, and to the later holds of its thread
	void linkHolds() {
		held.clear();
		hold_threads.clear();
		for(uint32_t j = 0; j < holds.size(); j++) {
			hold_threads.push_back({holds[j]->thread, j});
			for(uint32_t k = 0; k < holds[j]->uses.size(); k++) held.push_back({holds[j]->uses[k].key, j, k});
		}
		std::sort(held.begin(), held.end(), [](const Held &one, const Held &other) { return std::less<const void *>()(one.key, other.key); });
		std::sort(hold_threads.begin(), hold_threads.end());
		for(uint32_t i = 0; i < waiter_count; i++) {
			const Waiter &waiter = *waiters[i];
			for(size_t u = 0; u < waiter.uses->size(); u++) {
				const PyUse &use = (*waiter.uses)[u];
				auto same = std::equal_range(held.begin(), held.end(), Held{use.key, 0, 0},
				                             [](const Held &one, const Held &other) { return std::less<const void *>()(one.key, other.key); });
				for(auto item = same.first; item != same.second; item++) {
					const PyObjectHold &hold = *holds[item->hold];
					if(!holdBlocks(hold, hold.uses[item->use], use.access, waiter.holding) || actsFor(waiter.acting, item->hold)) continue;
					link(i, hold_base + item->hold);
					blocked[i] = 1;
					forked[i] |= hold.forked ? 1 : 0;
				}
			}
			auto own = sameThread(hold_threads, waiter.thread);
			for(auto item = own.first; item != own.second; item++) {
				if(holds[item->second]->id > waiter.mark) link(i, hold_base + item->second);
			}
		}
	}

	// a waiter to the next waiter of its thread (a call made while it waits)
	void linkThreads() {
		waiter_threads.clear();
		for(uint32_t i = 0; i < joined; i++) waiter_threads.push_back({waiters[i]->thread, i});
		std::sort(waiter_threads.begin(), waiter_threads.end());
		for(size_t k = 1; k < waiter_threads.size(); k++) {
			if(waiter_threads[k].first == waiter_threads[k - 1].first) link(waiter_threads[k - 1].second, waiter_threads[k].second);
		}
	}

	// a hold to the waiters whose threads work for it and to the waits for pools on such threads, and
	// a wait for a pool to the waiters and the waits for pools whose threads run the tasks it waits for
	void linkWorkers() {
		for(uint32_t i = 0; i < joined; i++) {
			worksFor(waiters[i]->thread, waiters[i]->acting, [&](uint32_t j) { link(hold_base + j, i); });
		}
		for(uint32_t k = 0; k < pool_waits.size(); k++) {
			worksFor(*pool_waits[k], [&](uint32_t j) { link(hold_base + j, pool_base + k); });
			for(uint32_t i = 0; i < joined; i++) {
				if(waitsFor(*pool_waits[k], waiters[i]->work)) link(pool_base + k, i);
			}
			for(uint32_t m = 0; m < pool_waits.size(); m++) {
				if(m != k && waitsFor(*pool_waits[k], pool_waits[m]->work)) link(pool_base + k, pool_base + m);
			}
		}
	}

	// a waiter to every earlier waiter that it cannot go beside, through the chains of its objects
	void linkTurns() {
		turns.clear();
		for(uint32_t i = 0; i < waiter_count; i++) {
			const PyUses &uses = *waiters[i]->uses;
			for(size_t u = 0; u < uses.size(); u++) turns.push_back({uses[u].key, i, uses[u].access == PyAccess::Change});
		}
		std::sort(turns.begin(), turns.end(), [](const Turn &one, const Turn &other) {
			if(one.key != other.key) return std::less<const void *>()(one.key, other.key);
			return one.waiter < other.waiter;
		});
		uint32_t all = None, changes = None;
		for(size_t k = 0; k < turns.size(); k++) {
			if(k == 0 || turns[k].key != turns[k - 1].key) all = changes = None;
			// one waiter that names an object twice uses it as its stronger use
			bool change = turns[k].change;
			uint32_t i = turns[k].waiter;
			if(k + 1 < turns.size() && turns[k + 1].key == turns[k].key && turns[k + 1].waiter == i) {
				turns[k + 1].change = turns[k + 1].change || change;
				continue;
			}
			uint32_t before = change ? all : changes;
			if(before != None) link(i, before);
			uint32_t node = node_count++;
			link(node, i);
			if(all != None) link(node, all);
			all = node;
			if(change) {
				node = node_count++;
				link(node, i);
				if(changes != None) link(node, changes);
				changes = node;
			}
		}
	}

	void index(std::vector<uint32_t> &targets, std::vector<uint32_t> &start, bool reverse) {
		start.assign(node_count + 1, 0);
		for(const auto &edge : edges) start[(reverse ? edge.second : edge.first) + 1]++;
		for(uint32_t n = 0; n < node_count; n++) start[n + 1] += start[n];
		targets.resize(edges.size());
		fill.assign(start.begin(), start.end() - 1);
		for(const auto &edge : edges) {
			uint32_t from = reverse ? edge.second : edge.first, to = reverse ? edge.first : edge.second;
			targets[fill[from]++] = to;
		}
	}

	static void restamp(std::vector<uint32_t> &marks, uint32_t &stamp) {
		if(++stamp != 0) return;
		std::fill(marks.begin(), marks.end(), 0);
		stamp = 1;
	}

	// the holds that the waiter's call or thread works for, marked
	void aim(const Waiter &seeker) {
		restamp(aimed, aim_stamp);
		worksFor(seeker.thread, seeker.acting, [&](uint32_t j) { aimed[j] = aim_stamp; });
	}

	// Whether the earlier waiter's waits lead to the waiter's own call or thread: to a hold that its
	// thread works for, to a wait for a pool that waits for its thread, or to another waiter of its
	// thread. One search backwards from those answers it for every waiter at once.
	bool leadsBack(uint32_t seeker, uint32_t from) {
		if(!row_done[seeker]) {
			const Waiter &own = *waiters[seeker];
			restamp(seen, seen_stamp);
			queue.clear();
			auto reach = [&](uint32_t node) {
				if(seen[node] == seen_stamp) return;
				seen[node] = seen_stamp;
				queue.push_back(node);
			};
			// (no way leads to the candidate)
			auto others = sameThread(waiter_threads, own.thread);
			for(auto item = others.first; item != others.second; item++) {
				if(item->second != seeker) reach(item->second);
			}
			worksFor(own.thread, own.acting, [&](uint32_t j) { reach(hold_base + j); });
			for(uint32_t k = 0; k < pool_waits.size(); k++) {
				if(waitsFor(*pool_waits[k], own.work)) reach(pool_base + k);
			}
			for(size_t next = 0; next < queue.size(); next++) {
				uint32_t node = queue[next];
				for(uint32_t e = backward_start[node]; e < backward_start[node + 1]; e++) reach(backward[e]);
			}
			uint64_t *row = &rows[static_cast<size_t>(seeker) * words];
			for(uint32_t node : queue) {
				if(node >= waiter_count) continue;
				row[node / 64] |= uint64_t{1} << (node % 64);
				row_done[seeker] = 2;
			}
			row_done[seeker] |= 1;
		}
		return (rows[static_cast<size_t>(seeker) * words + from / 64] >> (from % 64)) & 1;
	}

	bool defers(uint32_t waiter, uint32_t earlier) {
		return usesConflict(*waiters[waiter]->uses, *waiters[earlier]->uses) && !leadsBack(waiter, earlier);
	}
	// Whether the waiter lets every earlier waiter that it cannot go beside go first: no earlier
	// waiter's waits lead back to it (its row is empty).
	bool defersToAll(uint32_t waiter) {
		leadsBack(waiter, waiter);
		return row_done[waiter] != 3;
	}

	// Whether the waiter's waits, through the earlier waiters it lets go first, lead back to it.
	bool endless(uint32_t start) {
		const Waiter &own = *waiters[start];
		aim(own);
		restamp(met, met_stamp);
		search.clear();
		auto reach = [&](uint32_t node) {
			if(met[node] == met_stamp) return;
			met[node] = met_stamp;
			search.push_back(node);
		};
		reach(start);
		for(size_t next = 0; next < search.size(); next++) {
			uint32_t node = search[next];
			if(node < waiter_count) {
				if(node != start && waiters[node]->thread == own.thread) return true;
			} else if(node < pool_base) {
				if(aimed[node - hold_base] == aim_stamp) return true;
			} else if(node < chain_base) {
				if(waitsFor(*pool_waits[node - pool_base], own.work)) return true;
			}
			// a waiter that lets every earlier one that it cannot go beside go first reaches them through
			// the chains of its objects, each link once in the search; another, each that it lets go first
			bool chains = node >= chain_base || (node < waiter_count && defersToAll(node));
			for(uint32_t e = forward_start[node]; e < forward_start[node + 1]; e++) {
				if(forward[e] < chain_base || chains) reach(forward[e]);
			}
			if(node >= waiter_count || chains) continue;
			for(uint32_t earlier = 0; earlier < node; earlier++) {
				if(met[earlier] != met_stamp && defers(node, earlier)) reach(earlier);
			}
		}
		return false;
	}

	struct Held {
		const void *key;
		uint32_t hold;
		uint32_t use;
	};
	struct Turn {
		const void *key;
		uint32_t waiter;
		bool change;
	};

	std::vector<Waiter *> waiters;
	std::vector<const PyObjectHold *> holds;
	std::vector<const PyPoolWait *> pool_waits;
	uint32_t joined = 0, waiter_count = 0, hold_base = 0, pool_base = 0, chain_base = 0, node_count = 0;
	std::vector<std::pair<Id, uint32_t>> by_id;
	std::vector<uint32_t> parents;
	std::vector<Held> held;
	ByThread hold_threads, waiter_threads;
	std::vector<Turn> turns;
	std::vector<std::pair<uint32_t, uint32_t>> edges;
	std::vector<uint32_t> forward, forward_start, backward, backward_start, fill;
	std::vector<uint8_t> blocked, forked, row_done;
	size_t words = 0;
	std::vector<uint64_t> rows;
	std::vector<uint32_t> seen, met, aimed, queue, search;
	uint32_t seen_stamp = 0, met_stamp = 0, aim_stamp = 0;
};

// The reading's memory, kept from one look to the next (under the table's mutex).
Ways &ways() {
	static Ways *instance = new Ways();
	return *instance;
}

// Looks at the table once it changed: gives every waiter its verdict and wakes those that may go on
// or must end. Without memory the verdicts stay, and every waiter looks again now and then.
void settle(Table &state) {
	// counts that found no memory are tried again once the table is empty
	if(!state.counting && state.first == nullptr && state.holds == nullptr) recount(state);
	if(state.first == nullptr) {
		state.stale = false;
		return;
	}
	if(plain(state)) {
		for(const WaiterCount &count : state.waiter_counts) {
			Verdict verdict = counted(count);
			if(verdict == count.waiter->verdict) continue;
			count.waiter->verdict = verdict;
			if(verdict != Verdict::Blocked) count.waiter->wake.notify_one();
		}
		return;
	}
	Ways &look = ways();
	try {
		look.read(state, nullptr);
		for(uint32_t i = 0; i < look.size(); i++) {
			Waiter &waiter = look.waiter(i);
			waiter.verdict = look.judge(i);
			if(waiter.verdict != Verdict::Blocked) waiter.wake.notify_one();
		}
		state.stale = false;
	} catch(const std::bad_alloc &) {
		state.stale = true;
		for(Waiter *waiter = state.first; waiter != nullptr; waiter = waiter->next) waiter->wake.notify_one();
	}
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
	countNewWaiter(state, *waiter);
	waiter->arrival = ++state.arrivals;
	waiter->previous = state.last;
	if(state.last != nullptr) state.last->next = waiter;
	else state.first = waiter;
	state.last = waiter;
	state.count++;
	state.publish();
	// a new waiter may close a way of waits that never ends, or open one past an earlier waiter
	settle(state);
}
// The innermost wait for a pool on this thread (PyPoolWait::outer: those below it).
thread_local PyPoolWait *pool_wait_here = nullptr;
void unlinkPoolWait(Table &state, PyPoolWait *wait) {
	if(wait->previous != nullptr) wait->previous->next = wait->next;
	else state.pool_waits = wait->next;
	if(wait->next != nullptr) wait->next->previous = wait->previous;
	wait->linked = false;
}
void removeWaiter(Table &state, Waiter *waiter) {
	countGoneWaiter(state, *waiter);
	if(waiter->previous != nullptr) waiter->previous->next = waiter->next;
	else state.first = waiter->next;
	if(waiter->next != nullptr) waiter->next->previous = waiter->previous;
	else state.last = waiter->previous;
	state.count--;
	state.publish();
	settle(state);
}

// The verdict of a call that comes to wait: most go on at once, kept out by no hold and behind no
// waiter that they cannot go beside; the others wait where the table stays plain with them, and are
// judged with the ways of the table otherwise.
Verdict judgeNew(Table &state, Waiter &waiter) {
	if(changesOwn(state, waiter)) return Verdict::Changes;
	bool free = true;
	if(state.counting) {
		// as the counts would have it
		Summary uses(*waiter.uses);
		bool tangles = false;
		for(const HoldCount &hold : state.hold_counts) {
			if(!keptOut(state, waiter, uses, hold)) continue;
			free = false;
			tangles = tangles || hold.workers != 0;
		}
		actingChain(state, waiter.acting, [&](const HoldCount &hold) { tangles = tangles || hold.blocking != 0; });
		for(const WaiterCount &earlier : state.waiter_counts) {
			free = free && !conflict(uses, earlier.uses);
			tangles = tangles || earlier.waiter->thread == waiter.thread;
		}
		if(free) return Verdict::Free;
		if(!tangles && plain(state)) return Verdict::Blocked;
	} else {
		for(const PyObjectHold *hold = state.holds; hold != nullptr && free; hold = hold->next) {
			for(size_t i = 0; i < waiter.uses->size() && free; i++) {
				const PyUse &use = (*waiter.uses)[i];
				for(size_t j = 0; j < hold->uses.size() && free; j++) {
					const PyUse &held = hold->uses[j];
					free = !(held.key == use.key && holdBlocks(*hold, held, use.access, waiter.holding) && !actsFor(state, waiter.acting, hold->id));
				}
			}
		}
		for(const Waiter *earlier = state.first; earlier != nullptr && free; earlier = earlier->next) free = !usesConflict(*waiter.uses, *earlier->uses);
		if(free) return Verdict::Free;
	}
	Ways &look = ways();
	try {
		look.read(state, &waiter);
		return look.judge(look.size() - 1);
	} catch(const std::bad_alloc &) {
		// it waits, and looks again
		return Verdict::Blocked;
	}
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

// The main thread looks for Ctrl-C this often while it waits; every waiter looks at the table this
// often while its verdicts are stale (a look had no memory), else only as a change wakes it.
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
			new(&waiter->wake) std::condition_variable();
			waiter->previous = state.last;
			waiter->next = nullptr;
			if(state.last != nullptr) state.last->next = waiter;
			else state.first = waiter;
			state.last = waiter;
			state.count++;
		}
		waiter = next;
	}
	// a part whose whole another thread of the parent held stays for good: that call never returns
	// here, and its whole may be in the middle of its work
	takeFreedParts(state, true);
	recount(state);
	state.publish();
	// the kept waiters look again as they wait
	state.stale = true;
}

} // namespace

bool pyObjectUseInit(uintptr_t (*get_context)(), void (*set_context)(uintptr_t), uintptr_t (*thread_work)(), bool (*waits_for)(uintptr_t, uintptr_t, uintptr_t)) {
	get_task_context = get_context;
	set_task_context = set_context;
	get_task_pool = thread_work;
	wait_waits_for = waits_for;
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
	PyDroppedPart *freed = nullptr;
	{
		std::lock_guard<std::mutex> guard(state.mutex);
		if(state.dropped != nullptr) freed = takeFreedParts(state);
		waiter.mark = state.ids;
		verdict = judgeNew(state, waiter);
		if(verdict == Verdict::Blocked) appendWaiter(state, &waiter);
	}
	letGo(freed);
	if(verdict == Verdict::Free) return true;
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
			// waits without the interpreter lock until a change of the table lets the call go on (or
			// ends it); the main thread looks for signals meanwhile
			std::unique_lock<std::mutex> guard(state.mutex);
			for(;;) {
				if(state.stale) settle(state);
				if(waiter.verdict != Verdict::Blocked) break;
				if(main) {
					if(waiter.wake.wait_for(guard, SignalInterval) == std::cv_status::timeout) break;
				} else if(state.stale) {
					waiter.wake.wait_for(guard, LookInterval);
				} else {
					waiter.wake.wait(guard);
				}
			}
		}
		PyEval_RestoreThread(thread_state);
		bool interrupted = main && PyErr_CheckSignals() != 0;
		{
			// the verdict that counts is the one given with the lock: nothing else of the script runs
			// between it and the call
			std::lock_guard<std::mutex> guard(state.mutex);
			if(!interrupted && state.stale) settle(state);
			verdict = interrupted ? Verdict::Free : state.stale ? Verdict::Blocked : waiter.verdict;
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
		countNewHold(state, *this);
		state.count++;
		state.publish();
		// a new hold may close a way of waits that never ends
		settle(state);
	}
	set_task_context(static_cast<uintptr_t>(id));
}

PyObjectHold::PyObjectHold(const PyUses &given, const PyObjectHold &original)
	: uses(given), paused(original.paused), reentrant(original.reentrant), forked(true), id(original.id), parent(original.parent) {}

PyObjectHold::~PyObjectHold() {
	if(id == 0 || forked) return;
	set_task_context(static_cast<uintptr_t>(parent));
	Table &state = table();
	PyDroppedPart *freed = nullptr;
	{
		std::lock_guard<std::mutex> guard(state.mutex);
		if(!linked) return;
		unlinkHold(state, this);
		countGoneHold(state, *this);
		state.count--;
		// the parts handed over to a whole that this hold was the last to hold go now, before a waiter
		// for the whole can take the interpreter lock. Not at the end of a callback's hold: the call
		// paused under it works on its objects again as it returns; nor on a thread that the finalising
		// interpreter ends, which has no lock. Those leave them to the next call.
		if(state.dropped != nullptr && !paused && pyLockHeld()) freed = takeFreedParts(state);
		state.publish();
		settle(state);
	}
	letGo(freed);
}

bool pyHandOverPart(PyDroppedPart *part) {
	Table &state = table();
	PyDroppedPart *freed = nullptr;
	bool held;
	{
		std::lock_guard<std::mutex> guard(state.mutex);
		held = heldByAny(state, part->key);
		if(held) {
			// first of the parts of its whole
			PyDroppedPart **link = &state.dropped;
			while(*link != nullptr && (*link)->key != part->key) link = &(*link)->other;
			part->next = *link;
			part->count = *link != nullptr ? (*link)->count + 1 : 1;
			part->other = *link != nullptr ? (*link)->other : nullptr;
			*link = part;
			state.dropped_count++;
			state.publish();
		} else if(state.dropped != nullptr) {
			freed = takeFreedParts(state);
		}
	}
	letGo(freed);
	return held;
}

bool pyObjectHeld(const void *key) {
	Table &state = table();
	std::lock_guard<std::mutex> guard(state.mutex);
	return heldByAny(state, key);
}

PyPoolWait::PyPoolWait(uintptr_t key) : pool(key), acting(static_cast<Id>(get_task_context())), thread(PyThread_get_thread_ident()), outer(pool_wait_here) {
	pool_wait_here = this;
}

PyPoolWait::~PyPoolWait() {
	pool_wait_here = outer;
	if(linked) leave();
}

void PyPoolWait::leave() {
	Table &state = table();
	std::lock_guard<std::mutex> guard(state.mutex);
	if(!linked) return;
	unlinkPoolWait(state, this);
	// the waiters' verdicts are those of the table as it is
	settle(state);
}

void pyPoolWaitObserved(uintptr_t pool, uintptr_t waiting, bool begins) {
	// the engine's waits nest on a thread as the calls that make them do
	PyPoolWait *wait = pool_wait_here;
	if(wait == nullptr || wait->pool != pool || wait->observed == begins) return;
	wait->observed = begins;
	if(!begins) {
		if(wait->linked) wait->leave();
		return;
	}
	wait->work = waiting;
	// a thread that acts for no call and works for no pool's task is no way to one (a thread whose
	// call has ended acts for an id that no hold has again)
	if(wait->acting == 0 && waiting == 0) return;
	Table &state = table();
	std::lock_guard<std::mutex> guard(state.mutex);
	wait->previous = nullptr;
	wait->next = state.pool_waits;
	if(wait->next != nullptr) wait->next->previous = wait;
	state.pool_waits = wait;
	wait->linked = true;
	// the wait may close a way of waits that never ends
	settle(state);
}

PyPausedCall::PyPausedCall() {
	const PyCallFrame *frame = pyInterruption.frame;
	if(frame == nullptr) return;
	frame->name(*frame, uses);
	if(uses.size() != 0) hold.emplace(uses, true, frame->reentrant);
}

} // namespace Kalvoren
