#include <Kalvoren/Async.h>
#include <Kalvoren/Journal.h>
#include <Kalvoren/Log.h>

#include "source/AsyncParts.h"
#include "source/Interrupt.h"
#include "source/Linked.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include <pthread.h>

namespace Kalvoren {

namespace {

struct Pool;
struct Group;

// The forks that made this process (a child's threads of the parent are not there).
uint64_t forks = 0;

// The threads of one generation of a pool: those that have not left yet, under the pool's mutex.
struct Crew {
	uint32_t staying = 0;
	const uint64_t forked = forks;
};

// A queued task and the context word of the thread that queued it; or a helper of a call's parts
// (runParts), which takes that call's parts until none is left.
struct Task {
	std::function<void()> call;
	uintptr_t context = 0;
	std::shared_ptr<Group> group;
};

// The context word of this thread (Async::setTaskContext), and the pool whose task it runs.
thread_local uintptr_t task_context = 0;
thread_local const Pool *current_pool = nullptr;

// What this thread does for the pools, innermost first: the tasks it runs (a wait on a pool from
// one of its threads runs queued tasks inside the task that waits), its waits on a pool that it
// works for, and the parts of calls that it runs. A forked child, whose one thread is the one that
// forked, counts from these what still runs there. A thread that runs a part of a call, or a helper
// of it, works for what the call's thread did as it made the call as well (Group::from): a wait at
// any depth of nested calls on pools knows the tasks that wait for it (workedFor).
struct Frame {
	enum Kind : uint8_t { Running, Inside, Part };
	Frame(Kind kind, const void *pool, const Group *group);
	~Frame();
	Frame(const Frame &) = delete;
	Frame &operator=(const Frame &) = delete;

	const Kind kind;
	const void *const pool;
	// the call whose parts a task helps with or a part belongs to
	const Group *const group;
	Frame *const outer;
	// of a task: the waits that it rests in (see rest), which a wait on the pool from a thread that
	// works for a task of it does not wait for, and of those its waits for the parts of its own calls;
	// changed under the pool's mutex, read by the searches for rings of waits too
	mutable std::atomic<uint32_t> resting{0};
	mutable std::atomic<uint32_t> parked{0};
	// of the walks through what threads work for (see walk), under their mutex: the number of the last
	// walk that reached the frame, the next frame that walk has still to visit, and the number of the
	// last walk that found the frame among what a waiting thread works for
	mutable uint64_t walked = 0;
	mutable const Frame *pending = nullptr;
	mutable uint64_t owned = 0;
};
thread_local Frame *frames = nullptr;
Frame::Frame(Kind kind, const void *pool, const Group *group) : kind(kind), pool(pool), group(group), outer(frames) { frames = this; }
Frame::~Frame() { frames = outer; }

// The threads share the pool with the handles, so a pool released while a task runs stays alive
// until its last thread has left.
//
// Each init starts a new generation of threads; shutdown and release end the current one. A
// thread leaves once its generation has ended and the queue is empty or a newer generation runs
// it, so an init that comes while a shutdown still joins never keeps the old threads waiting.
struct Pool {
	Pool();
	~Pool();
	Pool(const Pool &) = delete;
	Pool &operator=(const Pool &) = delete;

	std::mutex mutex;
	std::condition_variable work;
	std::condition_variable idle;
	std::deque<Task> queue;
	std::vector<std::thread> threads;
	uint32_t running = 0;
	uint32_t finished = 0;
	// the running tasks that rest (see rest)
	uint32_t resting = 0;
	// the threads that wait for a task to take: idle ones, and those of waits on the pool that run
	// its tasks meanwhile
	uint32_t free = 0;
	uint32_t takers = 0;
	// the threads whose helper of a call has no part left to take and returns to the queue without
	// waiting for anything: a call made as its last part ends counts them as free (set before the
	// part's end is told, so without the mutex)
	std::atomic<uint32_t> finishing{0};
	// the calls that wait for their parts, for fork
	Linked<Group> groups;
	uint64_t generation = 0;
	// the threads of the running generation, 0 while none runs (an initialised pool has at least
	// one): written under the mutex and read without it, so asking a pool its size never waits for
	// one that is busy starting or stopping
	std::atomic<uint32_t> num_threads{0};
	// the threads of the running generation, for a shutdown that waits for them to leave
	std::shared_ptr<Crew> crew;
	// set in a forked child, whose copy of the pool has no threads: the next use starts them anew
	bool forked = false;
	// the number of the last search for a ring (closesRing) that followed a wait for the pool from a
	// thread that works for none of its tasks, under the waits' mutex
	mutable uint64_t searched = 0;
	// the pools of the process, for fork
	Pool *previous = nullptr;
	Pool *next = nullptr;

	bool initialized() const { return num_threads.load(std::memory_order_acquire) != 0; }
	bool busy() const { return !queue.empty() || running != 0; }
	// Ends the current generation of threads and hands them over; under the mutex.
	std::vector<std::thread> stop();
	// Takes the queued tasks out, to be dropped once the mutex is let go; under it.
	std::deque<Task> take();
};

// The parts of one call (runParts): each runs once, on the first thread that claims it. The
// claims and the count of parts done are atomic, so parts never wait for each other; the rest is
// guarded by the pool's mutex, under which the call waits for its own condition, so that a fork
// finds a call's state as whole as the pool's (and the child makes the condition anew).
struct Group {
	Group(std::shared_ptr<Pool> pool, const std::function<void(uint32_t)> &work, uint32_t count) : pool(std::move(pool)), work(work), count(count) {}

	const std::shared_ptr<Pool> pool;
	// told of the last part's end, of helpers that end or are dropped, and of the pool's end
	std::condition_variable changed;
	// valid while a part may begin: no part begins once they are all claimed
	const std::function<void(uint32_t)> &work;
	const uint32_t count;
	std::atomic<uint32_t> claimed{0};
	std::atomic<uint32_t> done{0};
	// under the pool's mutex: the call's helpers in the queue and running, the thread of the call,
	// whether a fork lost parts, and the calls of the pool that wait
	uint32_t queued = 0;
	uint32_t helping = 0;
	pthread_t caller = pthread_self();
	// the frames of the call's thread as it made the call, which wait for the call's parts; cut in a
	// forked child where that thread is not there
	const Frame *from = frames;
	bool lost = false;
	Group *previous = nullptr;
	Group *next = nullptr;
};

// The walks through what threads work for: from a thread's frames, each frame's outer one and, where
// it runs a part or a helper of a call, the frames of the call's thread as it made the call, which
// wait for it (a walk follows every frame, however deep the calls nest). Ways part and meet again (a
// wait on a pool runs a helper of a call that another of its tasks made): each frame is visited once,
// marked with the walk's number, and the frames still to visit are linked through themselves, so that
// a walk takes no memory and no depth of the machine's stack. One walk runs at a time.
struct Walks {
	std::mutex mutex;
	uint64_t last = 0;
};
Walks &walks() {
	// never destroyed: pool threads may wait while the process ends
	static Walks *instance = new Walks();
	return *instance;
}

// Visits the frames that `from` works for, each once, until visit says so: true then. Under the
// walks' mutex.
template <class Visit> bool walk(Walks &state, const Frame *from, Visit &&visit) {
	const uint64_t mark = ++state.last;
	const Frame *pending = nullptr;
	auto reach = [&](const Frame *frame) {
		if(frame == nullptr || frame->walked == mark) return;
		frame->walked = mark;
		frame->pending = pending;
		pending = frame;
	};
	reach(from);
	while(pending != nullptr) {
		const Frame *frame = pending;
		pending = frame->pending;
		if(visit(*frame)) return true;
		reach(frame->outer);
		if(frame->group != nullptr) reach(frame->group->from);
	}
	return false;
}

// Whether what the frame works for takes in a task of the pool, or of any pool for null (the frames of
// a thread that waits, and those of the calls that its parts serve, stay while it waits).
bool worksFor(const Frame *from, const Pool *pool) {
	if(from == nullptr) return false;
	Walks &state = walks();
	std::lock_guard<std::mutex> guard(state.mutex);
	return walk(state, from, [&](const Frame &frame) { return frame.kind == Frame::Running && (pool == nullptr || frame.pool == pool); });
}

// Which tasks a walk passes by: none, those that rest (see rest), or those that rest in a wait (a task
// that waits for the parts of its own call rests only until they end, and tells no one that it goes
// on: a search that judges a wait once, as it comes, takes it as going on).
enum class Resting : uint8_t { Visited, Passed, PassedInWaits };
bool passed(const Frame &task, Resting resting) {
	if(resting == Resting::Visited) return false;
	uint32_t rests = task.resting.load(std::memory_order_acquire);
	return resting == Resting::Passed ? rests != 0 : rests != task.parked.load(std::memory_order_acquire);
}

// A task rests while it waits on its own pool: while a wait for the pool from a thread that works
// for it waits (the task's own thread, or one that runs a part of a call that the task made, at any
// depth of calls on other pools: the task waits for that part), and while it waits for the parts of a
// call on the pool that other threads run. A wait on the pool from a thread that works for a task of
// it waits for none that rest: it ends once every task that runs rests or is one that it works for,
// so two such waits on one pool never wait for each other. The pool counts its tasks that rest; both
// under its mutex.
void rest(Pool &pool, const Frame &task) {
	if(task.resting.fetch_add(1, std::memory_order_acq_rel) == 0) pool.resting++;
}
void wake(Pool &pool, const Frame &task) {
	if(task.resting.fetch_sub(1, std::memory_order_acq_rel) == 1) pool.resting--;
}
// The same for every task of the pool that what the frame works for takes in.
void restAll(Pool &pool, const Frame *from, bool rests) {
	if(from == nullptr) return;
	Walks &state = walks();
	std::lock_guard<std::mutex> guard(state.mutex);
	walk(state, from, [&](const Frame &frame) {
		if(frame.kind != Frame::Running || frame.pool != &pool) return false;
		if(rests) rest(pool, frame);
		else wake(pool, frame);
		return false;
	});
}

// The waits for pools' tasks (Async::wait, and a shutdown that waits for the threads to finish
// them), so that a wait that the others wait for in a ring is told: each waits for tasks of its pool
// that work for the next one's thread.
struct PoolWait {
	PoolWait(const Frame *from, const Pool *pool, bool inside) : from(from), pool(pool), inside(inside) {}
	~PoolWait();
	PoolWait(const PoolWait &) = delete;
	PoolWait &operator=(const PoolWait &) = delete;

	// Joins the waits, unless it would close a ring of waits that wait for each other, none of which
	// would end: false then.
	bool join();
	// Whether the wait, among the others, closes such a ring now: it then leaves them at once, so
	// that of the waits on the ring one ends.
	bool closes();

	// what the waiting thread works for, and the pool it waits for
	const Frame *const from;
	const Pool *const pool;
	// a wait from a thread that works for a task of the pool: it waits for the tasks that do not rest
	// and that it does not work for itself only
	const bool inside;
	const pthread_t thread = pthread_self();
	bool linked = false;
	PoolWait *previous = nullptr;
	PoolWait *next = nullptr;
	// of the searches for rings (closesRing), under the waits' mutex: the number of the last search
	// that reached the wait, and the wait that search reached after it
	mutable uint64_t searched = 0;
	mutable const PoolWait *found = nullptr;
};
struct PoolWaits {
	std::mutex mutex;
	Linked<PoolWait> list;
	uint64_t searches = 0;
};
PoolWaits &poolWaits() {
	// never destroyed: pool threads may wait while the process ends
	static PoolWaits *instance = new PoolWaits();
	return *instance;
}
PoolWait::~PoolWait() {
	if(!linked) return;
	PoolWaits &waits = poolWaits();
	std::lock_guard<std::mutex> guard(waits.mutex);
	waits.list.unlink(this);
}

// Whether a wait for the pool's tasks from a thread whose work `from` names waits for a thread whose
// work `work` names: that thread runs, or runs a part for, a task of the pool that the wait waits
// for. A wait from a thread that works for a task of the pool (inside) waits for the tasks that do not
// rest (as resting says) and that it does not work for itself; another, for every task. (Read while
// both wait: their frames stay.)
bool waitsFor(const Frame *from, const Pool *pool, bool inside, const Frame *work, Resting resting) {
	if(work == nullptr) return false;
	Walks &state = walks();
	std::lock_guard<std::mutex> guard(state.mutex);
	if(!inside) resting = Resting::Visited;
	auto waited = [&](const Frame &task) { return task.kind == Frame::Running && task.pool == pool && !passed(task, resting); };
	// most threads work for no task of the pool: the one walk tells
	bool found = walk(state, work, waited);
	if(!found || from == nullptr) return found;
	// the frames that the waiting thread works for keep the number of the walk that found them
	const uint64_t own = state.last + 1;
	walk(state, from, [&](const Frame &frame) {
		frame.owned = own;
		return false;
	});
	return walk(state, work, [&](const Frame &task) { return waited(task) && task.owned != own; });
}
// Whether one wait waits for the other to end, as it joins them.
bool waitsOn(const PoolWait &one, const PoolWait &other) { return waitsFor(one.from, one.pool, one.inside, other.from, Resting::Passed); }

// Whether the wait, not yet among the others, closes a ring of waits that wait for each other;
// under their mutex (or the wait among them, which the search passes by). The search follows every
// wait that the new one waits for, on and on, each once (linked through the waits themselves, so that
// it takes no memory), and asks of each whether it waits for the new one.
bool closesRing(PoolWaits &waits, const PoolWait &wait) {
	// a wait waits only for threads that work for a pool's task
	if(!worksFor(wait.from, nullptr)) return false;
	const uint64_t search = ++waits.searches;
	wait.searched = search;
	wait.found = nullptr;
	const PoolWait *last = &wait;
	for(const PoolWait *from = &wait; from != nullptr; from = from->found) {
		// the waits for one pool from threads that work for none of its tasks wait for the same tasks
		// (a fan-out of another pool's tasks onto it): the first of them tells for all
		if(!from->inside) {
			if(from->pool->searched == search) continue;
			from->pool->searched = search;
		}
		if(from != &wait && waitsOn(*from, wait)) return true;
		for(const PoolWait *other = waits.list.first; other != nullptr; other = other->next) {
			if(other->searched == search || !waitsOn(*from, *other)) continue;
			other->searched = search;
			other->found = nullptr;
			last->found = other;
			last = other;
		}
	}
	return false;
}

// The function told of the waits for pools' tasks (Async::setWaitObserver).
std::atomic<Async::WaitObserver> wait_observer{nullptr};

// Tells the observer of a wait that has joined the others, and of its end as this goes; without the
// pool's mutex, which is as it was before each.
struct Observed {
	Observed(std::unique_lock<std::mutex> &lock, const PoolWait &wait)
		: lock(lock), pool(reinterpret_cast<uintptr_t>(wait.pool)), from(reinterpret_cast<uintptr_t>(wait.from)), observer(wait_observer.load(std::memory_order_acquire)) {
		tell(true);
	}
	~Observed() { tell(false); }
	Observed(const Observed &) = delete;
	Observed &operator=(const Observed &) = delete;

	void tell(bool begins) {
		if(observer == nullptr) return;
		bool held = lock.owns_lock();
		if(held) lock.unlock();
		observer(pool, from, begins);
		if(held) lock.lock();
	}

	std::unique_lock<std::mutex> &lock;
	const uintptr_t pool, from;
	const Async::WaitObserver observer;
};

bool PoolWait::join() {
	PoolWaits &waits = poolWaits();
	std::lock_guard<std::mutex> guard(waits.mutex);
	// told and joined at once, so that of two waits that close a ring together one is told
	if(closesRing(waits, *this)) return false;
	waits.list.link(this);
	linked = true;
	return true;
}

bool PoolWait::closes() {
	PoolWaits &waits = poolWaits();
	std::lock_guard<std::mutex> guard(waits.mutex);
	if(!linked || !closesRing(waits, *this)) return false;
	waits.list.unlink(this);
	linked = false;
	return true;
}

// The task of the pool that this thread runs itself, innermost, or null.
Frame *runningTask(const Pool *pool) {
	for(Frame *frame = frames; frame != nullptr; frame = frame->outer) {
		if(frame->kind == Frame::Running && frame->pool == pool) return frame;
	}
	return nullptr;
}

// Tells the calls that wait for their parts to look at the pool again; under the mutex.
void lookAgain(Pool &pool) {
	for(Group *group = pool.groups.first; group != nullptr; group = group->next) group->changed.notify_all();
}

std::vector<std::thread> Pool::stop() {
	generation++;
	num_threads.store(0, std::memory_order_release);
	std::vector<std::thread> ret;
	ret.swap(threads);
	// the calls that wait for their parts take them themselves now
	lookAgain(*this);
	return ret;
}

std::deque<Task> Pool::take() {
	std::deque<Task> ret;
	ret.swap(queue);
	for(Task &task : ret) {
		if(task.group == nullptr) continue;
		// a call whose helpers are gone takes its parts itself
		task.group->queued--;
		task.group->changed.notify_all();
	}
	// a wait for tasks that will now never run is over
	idle.notify_all();
	return ret;
}

// Runs a call; false (and a log line) when it ended with an exception. A thread that the call
// ends with pthread_exit (an interpreter that finalizes so ends the threads that call into it)
// unwinds through: that unwind must never be caught and dropped.
template <class Call> bool runCaught(Call &&call) {
	try {
		call();
		return true;
	} catch(...) {
		// a forced unwind is no exception of the program's (none is current for it; the type that
		// __cxa_current_exception_type gives for it is whatever lies before it)
		if(std::current_exception() == nullptr) throw;
		Log::printf(Log::Error, "Async: a task ended with an exception\n");
		return false;
	}
}

// Runs part index of the call on this thread; it counts as done however it leaves, and the last
// one tells the call. A helper of the pool's (finishing given) that has no part left to take counts
// as finishing before the part's end is seen: the call's thread may make the next call at once.
void runPart(Group &group, uint32_t index, bool *finishing = nullptr) {
	struct Done {
		~Done() {
			if(finishing != nullptr && group.claimed.load(std::memory_order_acquire) >= group.count) {
				*finishing = true;
				group.pool->finishing.fetch_add(1, std::memory_order_acq_rel);
			}
			if(group.done.fetch_add(1, std::memory_order_acq_rel) + 1 != group.count) return;
			std::lock_guard<std::mutex> guard(group.pool->mutex);
			group.changed.notify_all();
		}
		Group &group;
		bool *finishing;
	} done{group, finishing};
	Frame frame(Frame::Part, group.pool.get(), &group);
	group.work(index);
}

// A helper of a call: takes its parts until none is left.
void help(Group &group, bool *finishing = nullptr) {
	for(uint32_t index; (index = group.claimed.fetch_add(1, std::memory_order_acq_rel)) < group.count;) runPart(group, index, finishing);
}

// Runs the task at the queue's front on this thread, with the context of the thread that queued
// it; the lock is held before and after, let go meanwhile.
void runFront(Pool &pool, std::unique_lock<std::mutex> &lock) {
	Task task = std::move(pool.queue.front());
	pool.queue.pop_front();
	pool.running++;
	Group *group = task.group.get();
	if(group != nullptr) {
		group->queued--;
		group->helping++;
	}
	lock.unlock();
	// the task counts as done however it leaves, its thread's end included; the group goes with
	// the task under the lock, and the pool outlives it (the thread keeps the pool)
	struct Done {
		~Done() {
			task.call = nullptr;
			task_context = context;
			lock.lock();
			pool.running--;
			pool.finished++;
			// free again (or a taker) as the mutex is let go next
			if(finishing) pool.finishing.fetch_sub(1, std::memory_order_acq_rel);
			if(task.group != nullptr) {
				task.group->helping--;
				task.group->changed.notify_all();
			}
			pool.idle.notify_all();
		}
		Pool &pool;
		std::unique_lock<std::mutex> &lock;
		Task &task;
		uintptr_t context;
		bool finishing = false;
	} done{pool, lock, task, task_context};
	Frame frame(Frame::Running, &pool, group);
	task_context = task.context;
	if(group != nullptr) runCaught([&] { help(*group, &done.finishing); });
	else runCaught(task.call);
}

void work(std::shared_ptr<Pool> pool, uint64_t generation, std::shared_ptr<Crew> crew) {
	current_pool = pool.get();
	std::unique_lock<std::mutex> lock(pool->mutex);
	// a shutdown waits for the thread until it leaves, however it leaves
	struct Leaving {
		~Leaving() {
			if(!lock.owns_lock()) lock.lock();
			crew.staying--;
			pool.idle.notify_all();
		}
		Pool &pool;
		Crew &crew;
		std::unique_lock<std::mutex> &lock;
	} leaving{*pool, *crew, lock};
	// free from its start (see start) until it takes a task, and again once that has ended
	for(;;) {
		pool->work.wait(lock, [&] { return pool->generation != generation || !pool->queue.empty(); });
		pool->free--;
		if(pool->generation != generation && (pool->queue.empty() || pool->initialized())) {
			// a call that counted on this thread takes its parts itself
			lookAgain(*pool);
			return;
		}
		runFront(*pool, lock);
		pool->free++;
	}
}

// Starts num threads of a new generation; under the mutex. False (none left running) when the
// system will not start them all.
bool start(const std::shared_ptr<Pool> &pool, std::unique_lock<std::mutex> &lock, uint32_t num) {
	uint64_t generation = ++pool->generation;
	std::vector<std::thread> threads;
	try {
		std::shared_ptr<Crew> crew = std::make_shared<Crew>();
		pool->crew = crew;
		threads.reserve(num);
		for(uint32_t i = 0; i < num; i++) {
			threads.emplace_back(work, pool, generation, crew);
			pool->free++;
			crew->staying++;
		}
	} catch(...) {
		// the ones that run leave and are joined
		pool->generation++;
		lock.unlock();
		pool->work.notify_all();
		for(std::thread &thread : threads) thread.join();
		lock.lock();
		return false;
	}
	pool->threads = std::move(threads);
	pool->num_threads.store(static_cast<uint32_t>(pool->threads.size()), std::memory_order_release);
	return true;
}

// The pools of the process. At fork every pool's mutex is taken, so that the child finds none held
// by a thread that it does not have, and no call's parts half counted; the child then makes each
// pool's locks anew and marks it, and the pool starts its threads again at its next use there.
struct Registry {
	std::mutex mutex;
	Linked<Pool> list;
};
Registry &registry() {
	// never destroyed: pools may go while the process ends
	static Registry *instance = new Registry();
	return *instance;
}

void beforeFork() {
	Registry &pools = registry();
	pools.mutex.lock();
	for(Pool *pool = pools.list.first; pool != nullptr; pool = pool->next) pool->mutex.lock();
	// taken under a pool's mutex
	poolWaits().mutex.lock();
}
void afterForkInParent() {
	poolWaits().mutex.unlock();
	Registry &pools = registry();
	for(Pool *pool = pools.list.first; pool != nullptr; pool = pool->next) pool->mutex.unlock();
	pools.mutex.unlock();
}
// What the thread that forked does for the pool goes on in the child: the tasks and parts it
// runs, and its waits. The others' threads are not there: the parts they ran are lost to their
// calls, and a call whose thread is not there takes no more parts (nothing waits for them).
void recount(Pool &pool) {
	pool.running = pool.resting = pool.free = pool.takers = 0;
	// a helper that ended its last part as the fork came is not there to take its count back
	pool.finishing.store(0, std::memory_order_relaxed);
	for(const Frame *frame = frames; frame != nullptr; frame = frame->outer) {
		if(frame->pool == &pool && frame->kind == Frame::Running) pool.running++;
	}
	for(Group *group = pool.groups.first; group != nullptr;) {
		Group *next = group->next;
		new(&group->changed) std::condition_variable();
		uint32_t mine = 0, helping = 0;
		for(const Frame *frame = frames; frame != nullptr; frame = frame->outer) {
			if(frame->group != group) continue;
			if(frame->kind == Frame::Part) mine++;
			else if(frame->kind == Frame::Running) helping++;
		}
		uint32_t claimed = std::min(group->claimed.load(), group->count);
		uint32_t ran = claimed - std::min(group->done.load(), claimed);
		if(ran > mine) {
			group->done += ran - mine;
			group->lost = true;
		}
		group->helping = helping;
		if(!pthread_equal(group->caller, pthread_self())) {
			group->claimed.store(group->count);
			// the caller's frames lie on a stack that the child may give to a new thread
			group->from = nullptr;
			pool.groups.unlink(group);
		}
		group = next;
	}
}
// Set in a forked child on its thread where that runs a part of a call whose thread is not there:
// the part works on that thread's memory (its frame), which the child may give to a new thread.
thread_local bool lost_caller = false;

void afterForkInChild() {
	forks++;
	// a walk that another thread of the parent was making (Async::worksForPool takes no mutex of the
	// pools') has no thread here to end it
	new(&walks().mutex) std::mutex();
	for(const Frame *frame = frames; frame != nullptr; frame = frame->outer) {
		if(frame->group != nullptr && !pthread_equal(frame->group->caller, pthread_self())) lost_caller = true;
	}
	// the waits of the parent's other threads are not in the child (their frames lie on stacks that
	// it may give to new threads)
	PoolWaits &waits = poolWaits();
	new(&waits.mutex) std::mutex();
	for(PoolWait *wait = waits.list.first; wait != nullptr;) {
		PoolWait *next = wait->next;
		if(!pthread_equal(wait->thread, pthread_self())) waits.list.unlink(wait);
		wait = next;
	}
	Registry &pools = registry();
	// the waiters of these were threads of the parent: nothing may wait for them here
	new(&pools.mutex) std::mutex();
	for(Pool *pool = pools.list.first; pool != nullptr; pool = pool->next) {
		new(&pool->mutex) std::mutex();
		new(&pool->work) std::condition_variable();
		new(&pool->idle) std::condition_variable();
		// the threads are not in the child: their handles are left as they are, never joined
		new(&pool->threads) std::vector<std::thread>();
		recount(*pool);
		pool->forked = true;
	}
	// the tasks of this thread rest in its own waits only: those of the parent's other threads are not
	// there (and the calls of those threads, cut above, are no longer walked)
	for(const Frame *frame = frames; frame != nullptr; frame = frame->outer) {
		frame->resting.store(0, std::memory_order_relaxed);
		frame->parked.store(0, std::memory_order_relaxed);
	}
	for(const Frame *frame = frames; frame != nullptr; frame = frame->outer) {
		if(frame->kind == Frame::Inside) restAll(*static_cast<Pool *>(const_cast<void *>(frame->pool)), frame->outer, true);
	}
}

Pool::Pool() {
	static const bool registered = pthread_atfork(&beforeFork, &afterForkInParent, &afterForkInChild) == 0;
	(void)registered;
	Registry &pools = registry();
	std::lock_guard<std::mutex> guard(pools.mutex);
	pools.list.link(this);
}

Pool::~Pool() {
	Registry &pools = registry();
	std::lock_guard<std::mutex> guard(pools.mutex);
	pools.list.unlink(this);
}

// A pool that a fork copied starts its threads again, as many as it had, and drops the tasks of the
// parent's threads; under the mutex. Where the system will not start them, its tasks run on the
// threads that queue them.
void revive(const std::shared_ptr<Pool> &pool, std::unique_lock<std::mutex> &lock) {
	if(!pool->forked) [[likely]] return;
	pool->forked = false;
	std::deque<Task> dropped = pool->take();
	uint32_t num = pool->num_threads.load(std::memory_order_relaxed);
	pool->num_threads.store(0, std::memory_order_release);
	bool started = num == 0 || start(pool, lock, num);
	lock.unlock();
	dropped.clear();
	if(!started) Log::printf(Log::Error, "Async: can't start %u threads after fork\n", num);
	lock.lock();
}

// The pool's memory may run out: the engine reports that as an empty handle.
SharedObject *newPool() noexcept;

class AsyncObject : public SharedObject {
public:
	std::shared_ptr<Pool> pool = std::make_shared<Pool>();

	SharedObject *clone() const override { return newPool(); }

	// Dropping the last owner must not wait for the threads: a running task may be waiting for
	// the very thread that lets go. The queued tasks are dropped and the threads leave on their own.
	void release() override {
		std::deque<Task> dropped;
		std::vector<std::thread> threads;
		{
			std::lock_guard<std::mutex> guard(pool->mutex);
			dropped = pool->take();
			threads = pool->stop();
		}
		pool->work.notify_all();
		for(std::thread &thread : threads) thread.detach();
	}
};

SharedObject *newPool() noexcept {
	try {
		return new AsyncObject();
	} catch(...) {
		return nullptr;
	}
}

// Waits on the pool (under its mutex) until done() says so: true then. An interrupt is looked for
// every 20 ms meanwhile (source/Interrupt.h), however often the pool changes (the main thread's
// wait takes Ctrl-C): false where it ends the wait.
template <class Done> bool waitUntil(Pool &pool, std::unique_lock<std::mutex> &lock, Done &&done) {
	constexpr auto Interval = std::chrono::milliseconds(20);
	auto look = std::chrono::steady_clock::now() + Interval;
	while(!done()) {
		pool.idle.wait_until(lock, look);
		if(std::chrono::steady_clock::now() < look) continue;
		lock.unlock();
		bool ends = interruptedMeanwhile();
		lock.lock();
		if(ends) return false;
		look = std::chrono::steady_clock::now() + Interval;
	}
	return true;
}

// Whether the call's parts may wait for the pool's threads, from what the pool does now; under the
// mutex. A thread that works for a task of the pool (own) takes them at once, as the pool's threads
// may all wait for it; so does a call whose helpers no free thread of the pool will take before the
// tasks queued ahead of them end.
bool leftToPool(const Pool &pool, const Group &group, Claims claims, bool own) {
	if(claims == Claims::AtOnce || own || !pool.initialized() || pool.forked) return false;
	if(group.helping != 0) return true;
	if(group.queued == 0) return false;
	uint32_t ahead = 0, takers = pool.free + pool.takers + pool.finishing.load(std::memory_order_acquire);
	for(const Task &task : pool.queue) {
		if(task.group.get() == &group) break;
		if(++ahead >= takers) return false;
	}
	return ahead < takers;
}

} // namespace

Async::Async() : HandleBase(newPool()) {}

Async Async::clonePtr() const {
	AsyncObject *object = get<AsyncObject>();
	return Async(object != nullptr ? object->clone() : nullptr);
}

bool Async::init(uint32_t num) {
	Journal::record("Async::init(%u)", num);
	AsyncObject *object = get<AsyncObject>();
	if(object == nullptr) return false;
	if(num == 0) num = getNumCores();
	if(num > MaxThreads) return false;
	std::shared_ptr<Pool> pool = object->pool;
	std::unique_lock<std::mutex> lock(pool->mutex);
	revive(pool, lock);
	if(pool->initialized()) return false;
	return start(pool, lock, num);
}

bool Async::shutdown() {
	Journal::record("Async::shutdown()");
	AsyncObject *object = get<AsyncObject>();
	if(object == nullptr) return false;
	std::shared_ptr<Pool> pool = object->pool;
	std::unique_lock<std::mutex> lock(pool->mutex);
	revive(pool, lock);
	if(!pool->initialized()) return false;
	std::shared_ptr<Crew> crew = pool->crew;
	std::vector<std::thread> threads = pool->stop();
	pool->work.notify_all();
	// A task that stops its own pool waits for none of its threads: another may wait for it (in a
	// wait on the pool, or for what its call holds). Nor does a shutdown that would close a ring of
	// waits (a task of the pool waits for this thread's task on another pool). They finish the
	// queued tasks and leave on their own.
	bool waits = current_pool != pool.get() && !worksFor(frames, pool.get());
	std::optional<PoolWait> registered;
	std::optional<Observed> observed;
	if(waits && crew->staying != 0) {
		registered.emplace(frames, pool.get(), false);
		waits = registered->join();
		if(waits) observed.emplace(lock, *registered);
	}
	// the threads of a forked child's parent are not there to wait for
	bool ended = !waits || waitUntil(*pool, lock, [&] { return crew->staying == 0 || crew->forked != forks; });
	bool here = crew->forked == forks;
	lock.unlock();
	if(!here) {
		// their handles are left as they are, never joined (as a fork leaves the pool's)
		new(&threads) std::vector<std::thread>();
	}
	for(std::thread &thread : threads) {
		if(waits && ended) thread.join();
		else thread.detach();
	}
	return ended;
}

bool Async::isInitialized() const {
	AsyncObject *object = get<AsyncObject>();
	if(object == nullptr) return false;
	return object->pool->initialized();
}

uint32_t Async::getNumCores() {
	uint32_t cores = std::thread::hardware_concurrency();
	return cores != 0 ? cores : 1;
}

uint32_t Async::getNumThreads() const {
	AsyncObject *object = get<AsyncObject>();
	if(object == nullptr) return 0;
	return object->pool->num_threads.load(std::memory_order_acquire);
}

bool Async::isPoolThread() const {
	AsyncObject *object = get<AsyncObject>();
	return object != nullptr && current_pool == object->pool.get();
}

uintptr_t Async::getPoolKey() const {
	AsyncObject *object = get<AsyncObject>();
	return object != nullptr ? reinterpret_cast<uintptr_t>(object->pool.get()) : 0;
}

uintptr_t Async::getThreadPoolKey() { return reinterpret_cast<uintptr_t>(current_pool); }

uintptr_t Async::getThreadWork() { return reinterpret_cast<uintptr_t>(frames); }

void Async::clear() {
	Journal::record("Async::clear()");
	AsyncObject *object = get<AsyncObject>();
	if(object == nullptr) return;
	std::deque<Task> dropped;
	std::unique_lock<std::mutex> lock(object->pool->mutex);
	revive(object->pool, lock);
	dropped = object->pool->take();
	lock.unlock();
}

uint32_t Async::getNumTasks(bool check) {
	Journal::record("Async::getNumTasks(%d)", check ? 1 : 0);
	AsyncObject *object = get<AsyncObject>();
	if(object == nullptr) return 0;
	Pool &pool = *object->pool;
	std::unique_lock<std::mutex> lock(pool.mutex);
	revive(object->pool, lock);
	if(check) pool.finished = 0;
	return static_cast<uint32_t>(pool.queue.size()) + pool.running + pool.finished;
}

bool Async::check() {
	Journal::record("Async::check()");
	AsyncObject *object = get<AsyncObject>();
	if(object == nullptr) return false;
	Pool &pool = *object->pool;
	std::unique_lock<std::mutex> lock(pool.mutex);
	revive(object->pool, lock);
	if(!pool.initialized()) return false;
	pool.finished = 0;
	return !pool.busy();
}

bool Async::wait() {
	Journal::record("Async::wait()");
	AsyncObject *object = get<AsyncObject>();
	if(object == nullptr) return false;
	std::shared_ptr<Pool> pool = object->pool;
	std::unique_lock<std::mutex> lock(pool->mutex);
	revive(pool, lock);
	if(!pool->initialized()) return false;
	// a task that waits for its own pool, or a part of a call that a task of the pool made (one pool
	// or more deeper): it runs the queued tasks itself, the tasks that it works for rest meanwhile,
	// and its wait is over once every task that still runs rests
	bool own = worksFor(frames, pool.get());
	struct Inside {
		explicit Inside(Pool &pool) : pool(pool), frame(Frame::Inside, &pool, nullptr) {
			restAll(pool, frame.outer, true);
			pool.idle.notify_all();
		}
		~Inside() {
			restAll(pool, frame.outer, false);
			pool.idle.notify_all();
		}
		Pool &pool;
		Frame frame;
	};
	// (the observer is told of the end once the tasks no longer rest in it)
	std::optional<Observed> observed;
	std::optional<Inside> inside;
	if(own) inside.emplace(*pool);
	// a wait that others wait for in a ring ends at once (a pool without tasks waits for none); the
	// search sees the tasks that this thread works for resting in it, as the others' waits count them
	std::optional<PoolWait> registered;
	if(pool->busy()) {
		registered.emplace(frames, pool.get(), own);
		if(!registered->join()) return false;
		observed.emplace(lock, *registered);
	}
	if(own) {
		for(bool ran = false;;) {
			if(!pool->queue.empty()) {
				runFront(*pool, lock);
				ran = true;
			} else if(pool->running <= pool->resting) {
				break;
			} else {
				// the tasks that it ran may have ended waits of theirs, which woke the tasks that rested
				// in them, this thread's among them: the tasks of the pool that waited for those may wait
				// for this wait in turn, which closes a ring of waits once it waits again
				if(ran && registered && registered->closes()) {
					lookAgain(*pool);
					return false;
				}
				ran = false;
				pool->takers++;
				pool->idle.wait(lock);
				pool->takers--;
			}
		}
		// a call that counted on this thread to take its parts takes them itself
		lookAgain(*pool);
	} else if(!waitUntil(*pool, lock, [&] {
		// in a forked child (a signal handler of this wait forked) the parent's tasks are not run
		if(pool->forked) revive(pool, lock);
		return !pool->busy();
	})) {
		return false;
	}
	pool->finished = 0;
	return true;
}

bool Async::worksForPool(uintptr_t work, uintptr_t pool) {
	return work != 0 && pool != 0 && worksFor(reinterpret_cast<const Frame *>(work), reinterpret_cast<const Pool *>(pool));
}

bool Async::waitWaitsFor(uintptr_t waiting, uintptr_t pool, uintptr_t work) {
	if(pool == 0 || work == 0) return false;
	const Frame *from = reinterpret_cast<const Frame *>(waiting);
	const Pool *waited = reinterpret_cast<const Pool *>(pool);
	return waitsFor(from, waited, worksFor(from, waited), reinterpret_cast<const Frame *>(work), Resting::PassedInWaits);
}

void Async::setWaitObserver(WaitObserver observer) { wait_observer.store(observer, std::memory_order_release); }

bool Async::isCallLost() { return lost_caller; }

bool Async::run(std::function<void()> task) {
	AsyncObject *object = get<AsyncObject>();
	if(object == nullptr || !task) return false;
	std::shared_ptr<Pool> pool = object->pool;
	// a task that cannot be queued is dropped once the lock is let go
	Task queued{std::move(task), task_context, nullptr};
	try {
		std::unique_lock<std::mutex> lock(pool->mutex);
		revive(pool, lock);
		if(pool->initialized()) {
			pool->queue.push_back(std::move(queued));
			pool->work.notify_one();
			// a task that waits for its pool takes it too
			if(pool->takers != 0) pool->idle.notify_all();
			return true;
		}
	} catch(...) {
		return false;
	}
	return runCaught(queued.call);
}

uintptr_t Async::getTaskContext() { return task_context; }

void Async::setTaskContext(uintptr_t context) { task_context = context; }

bool runParts(Async *async, uint32_t count, const std::function<void(uint32_t)> &work, Claims claims) {
	std::shared_ptr<Pool> pool = async != nullptr && async->isValidPtr() ? static_cast<AsyncObject *>(async->getInternalPtr())->pool : nullptr;
	uint32_t threads = pool != nullptr ? pool->num_threads.load(std::memory_order_acquire) : 0;
	uint32_t helpers = std::min(threads, claims == Claims::AtOnce ? count - std::min(count, 1u) : count);
	std::shared_ptr<Group> group;
	std::vector<Task> tasks;
	try {
		if(helpers != 0) group = std::make_shared<Group>(pool, work, count);
		tasks.reserve(helpers);
		for(uint32_t i = 0; i < helpers; i++) tasks.push_back({nullptr, task_context, group});
	} catch(const std::bad_alloc &) {
		// fewer helpers, or none: the caller runs what they would have
	}
	if(group == nullptr) {
		for(uint32_t i = 0; i < count; i++) work(i);
		return true;
	}
	std::unique_lock<std::mutex> lock(pool->mutex);
	revive(pool, lock);
	if(pool->initialized()) {
		try {
			for(Task &task : tasks) {
				pool->queue.push_back(std::move(task));
				group->queued++;
			}
		} catch(const std::bad_alloc &) {
		}
		if(group->queued != 0) {
			pool->work.notify_all();
			if(pool->takers != 0) pool->idle.notify_all();
		}
	}
	pool->groups.link(group.get());
	// The call waits until every part that began has ended, also when it leaves by an unwind:
	// no part may begin or run after it, as the work is the call's own.
	struct Waiting {
		~Waiting() {
			uint32_t claimed = std::min(group.claimed.exchange(group.count, std::memory_order_acq_rel), group.count);
			if(!lock.owns_lock()) lock.lock();
			// only the last part tells: this rare wait looks again now and then
			while(group.done.load(std::memory_order_acquire) < claimed) group.changed.wait_for(lock, std::chrono::milliseconds(10));
			pool.groups.unlink(&group);
		}
		Pool &pool;
		Group &group;
		std::unique_lock<std::mutex> &lock;
	} waiting{*pool, *group, lock};
	bool own = worksFor(frames, pool.get());
	for(;;) {
		if(group->claimed.load(std::memory_order_acquire) >= count) break;
		if(!leftToPool(*pool, *group, claims, own)) {
			// parts that call no script are taken until none is left; others one at a time, so that
			// threads of the pool that become free take the rest
			lock.unlock();
			if(claims == Claims::AtOnce) help(*group);
			else if(uint32_t index = group->claimed.fetch_add(1, std::memory_order_acq_rel); index < count) runPart(*group, index);
			lock.lock();
			continue;
		}
		// a free thread of the pool takes them; the call looks again as the pool changes
		group->changed.wait_for(lock, std::chrono::milliseconds(100));
	}
	// waits for the parts that other threads run as a task that waits for its pool does: a wait on
	// the pool from its other threads is over once the others wait too
	Frame *parks = runningTask(pool.get());
	if(parks != nullptr) {
		parks->parked++;
		rest(*pool, *parks);
		pool->idle.notify_all();
	}
	group->changed.wait(lock, [&] { return group->done.load(std::memory_order_acquire) >= count; });
	if(parks != nullptr) {
		wake(*pool, *parks);
		parks->parked--;
	}
	return !group->lost;
}

} // namespace Kalvoren
