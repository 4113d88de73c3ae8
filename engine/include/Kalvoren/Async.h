// The engine task pool: worker threads that run queued tasks.
//
// Tasks stay counted until they are collected: check(), wait() and getNumTasks(true) collect the
// finished ones, so a caller that polls sees a task as pending until it has looked. A pool that is
// not initialised runs each task at once on the calling thread.
//
// A wait on a pool from one of its own threads (a task that waits for its pool) runs the pool's
// queued tasks meanwhile and ends once every task that still runs waits as well (for the pool, or
// for the parts of its own call that other threads run), so it never waits for itself; a shutdown
// from one of them waits for no thread. A thread that runs a part of a call that a task of the pool
// made, at any depth of calls on other pools, waits so too: the tasks that wait for its part count
// as waiting while it waits, so two such waits on one pool never wait for each other. A wait on
// another pool does not count so: a task whose callback waits for pool q waits for q's tasks, and a
// wait for that task's pool waits for it. A wait (or a shutdown that waits for the threads) that
// would close a ring of waits, each waiting for tasks that wait for the next (a task of one pool
// waits for another pool whose task waits for the first), ends at once: a wait returns false, a
// shutdown true, its threads left to finish the queued tasks and leave on their own. So does a wait
// that runs the pool's work meanwhile where it closes such a ring once the tasks that it ran have
// ended (a wait in one of them let tasks count as waiting, which they no longer do). Another
// thread's wait or shutdown ends early where the program's interrupt check says so
// (System::setInterruptCheck, looked for every 20 ms): it returns false, and the pool's tasks go on. A forked child keeps its pools: each starts its threads
// anew at its first use there, and the tasks that were queued or running in the parent are not run
// in the child, but for those of the thread that forked, which go on there.
#pragma once

#include <Kalvoren/Handle.h>

#include <cstdint>
#include <functional>

namespace Kalvoren {

class KALVOREN_API Async : public HandleBase {
public:
	// A new pool without threads.
	Async();

	// A new pool without threads; the tasks and threads of this one are not copied.
	Async clonePtr() const;

	// More threads than this would only wait for the cores, and the system may stop the process
	// before it refuses them.
	static constexpr uint32_t MaxThreads = 1024;

	// Starts num worker threads, one per core for 0. False when already running or invalid, for
	// more than MaxThreads, and when the system will not start them all (none is left running).
	// init, shutdown and wait may come from several threads at once, in any order.
	bool init(uint32_t num = 0);
	// Lets the queued tasks finish, then stops and joins the threads. False when not running.
	// From one of the pool's own threads (a task that stops its pool) it returns at once: the
	// threads finish the queued tasks and leave on their own, as another may wait for this one. So
	// does one that would close a ring of waits, and one that the interrupt check ends (false).
	bool shutdown();
	bool isInitialized() const;

	static uint32_t getNumCores();
	uint32_t getNumThreads() const;
	// Whether the calling thread is one of this pool's (runs one of its tasks).
	bool isPoolThread() const;
	// A word that names the pool, the same for every handle of it (0 for an invalid handle), and
	// the word of the pool whose task the calling thread runs (0 on other threads): a wait for a
	// pool's tasks waits for the threads that give its word.
	uintptr_t getPoolKey() const;
	static uintptr_t getThreadPoolKey();
	// A word that names what the calling thread works for on pools (0 for nothing): the tasks it
	// runs and, where it runs a part of a call that another thread made, what that thread works for
	// (the call's thread waits for the part), on and on. worksForPool tells whether that takes in a
	// task of the pool that a key names; it may be asked from another thread while the thread that
	// gave the word waits for something that such work waits for in turn (a blocked thread's word).
	static uintptr_t getThreadWork();
	static bool worksForPool(uintptr_t work, uintptr_t pool);
	// Whether a wait for the tasks of the pool that a key names, from a thread whose word of work is
	// `waiting`, waits for a thread whose word is `work`: that thread runs (or runs a part for) a
	// task of the pool that the wait waits for. A task that waits for the parts of its own call is
	// taken as going on (it does as they end, telling no one). Asked while both threads wait, as
	// worksForPool is.
	static bool waitWaitsFor(uintptr_t waiting, uintptr_t pool, uintptr_t work);

	// A function told of every wait for a pool's tasks (wait, and a shutdown that waits for the
	// threads) once it has joined the waits that the pools follow (none that closes a ring is told),
	// and again as it ends: on the waiting thread, without a lock of the pools', with the pool's key
	// and the waiting thread's word of work as the wait began. A program that follows waits of its
	// own (for objects that its calls hold) puts the pools' waits beside them this way. Null: none.
	using WaitObserver = void (*)(uintptr_t pool, uintptr_t waiting, bool begins);
	static void setWaitObserver(WaitObserver observer);
	// Whether the calling thread, in a forked child, runs a part of a call that a thread the child
	// lacks made: that call's state lies in the other thread's memory, so the part must not go on.
	static bool isCallLost();

	// Drops the queued tasks that have not started.
	void clear();
	// Tasks queued, running or finished and not yet collected; check collects first.
	uint32_t getNumTasks(bool check = false);
	// Collects the finished tasks; true when none is left. False when not running.
	bool check();
	// Blocks until every task has finished, then collects them. False when not running.
	bool wait();

	// Queues a task (runs it at once when the pool has no threads). False on an invalid handle.
	bool run(std::function<void()> task);

	// A word of the calling thread that every task it queues carries: while a pool's thread runs the
	// task, the word is that thread's (and the tasks it queues carry it on), so that work done on a
	// caller's behalf can be told by whom it is done for. 0 on a thread that never set one.
	static uintptr_t getTaskContext();
	static void setTaskContext(uintptr_t context);

private:
	explicit Async(SharedObject *object) : HandleBase(object) {}
};

} // namespace Kalvoren
