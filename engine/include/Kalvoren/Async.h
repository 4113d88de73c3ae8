// The engine task pool: worker threads that run queued tasks.
//
// Tasks stay counted until they are collected: check(), wait() and getNumTasks(true) collect the
// finished ones, so a caller that polls sees a task as pending until it has looked. A pool that is
// not initialised runs each task at once on the calling thread.
//
// A wait on a pool from one of its own threads (a task that waits for its pool) runs the pool's
// queued tasks meanwhile and ends once every task that still runs waits as well, so it never waits
// for itself. A forked child keeps its pools: each starts its threads anew at its first use there,
// and the tasks that were queued or running in the parent are not run in the child, but for the
// task of the thread that forked (from a pool's thread), which goes on there and counts as running
// until it ends.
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
	bool shutdown();
	bool isInitialized() const;

	static uint32_t getNumCores();
	uint32_t getNumThreads() const;
	// Whether the calling thread is one of this pool's (runs one of its tasks).
	bool isPoolThread() const;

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
