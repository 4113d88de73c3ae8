#include <Kalvoren/Async.h>
#include <Kalvoren/Journal.h>
#include <Kalvoren/Log.h>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <pthread.h>

namespace Kalvoren {

namespace {

// A queued task and the context word of the thread that queued it.
struct Task {
	std::function<void()> call;
	uintptr_t context = 0;
};

// The context word of this thread (Async::setTaskContext), and the pool whose task it runs.
thread_local uintptr_t task_context = 0;
struct Pool;
thread_local const Pool *current_pool = nullptr;
// The tasks of that pool that this thread runs (one inside another where a task waits for its
// pool), and the waits for the pool among them: a forked child counts the forking thread's.
thread_local uint32_t running_here = 0;
thread_local uint32_t inside_here = 0;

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
	// running tasks that wait for this pool from its own threads (Async::wait)
	uint32_t inside = 0;
	uint64_t generation = 0;
	// the threads of the running generation, 0 while none runs (an initialised pool has at least
	// one): written under the mutex and read without it, so asking a pool its size never waits for
	// one that is busy starting or stopping
	std::atomic<uint32_t> num_threads{0};
	// set in a forked child, whose copy of the pool has no threads: the next use starts them anew
	bool forked = false;
	// the pools of the process, for fork
	Pool *previous = nullptr;
	Pool *next = nullptr;

	bool initialized() const { return num_threads.load(std::memory_order_acquire) != 0; }
	bool busy() const { return !queue.empty() || running != 0; }
	// Ends the current generation of threads and hands them over; under the mutex.
	std::vector<std::thread> stop() {
		generation++;
		num_threads.store(0, std::memory_order_release);
		std::vector<std::thread> ret;
		ret.swap(threads);
		return ret;
	}
};

// Runs a task; false (and a log line) when it ended with an exception. A thread that the task
// ends with pthread_exit (an interpreter that finalizes so ends the threads that call into it)
// unwinds through: that unwind must never be caught and dropped.
bool runTask(std::function<void()> &task) {
	try {
		task();
		return true;
	} catch(...) {
		// a forced unwind is no exception of the program's (none is current for it; the type that
		// __cxa_current_exception_type gives for it is whatever lies before it)
		if(std::current_exception() == nullptr) throw;
		Log::printf(Log::Error, "Async: a task ended with an exception\n");
		return false;
	}
}

// Runs the task at the queue's front on this thread, with the context of the thread that queued
// it; the lock is held before and after, let go meanwhile.
void runFront(Pool &pool, std::unique_lock<std::mutex> &lock) {
	Task task = std::move(pool.queue.front());
	pool.queue.pop_front();
	pool.running++;
	running_here++;
	lock.unlock();
	// the task counts as done however it leaves, its thread's end included
	struct Done {
		~Done() {
			task.call = nullptr;
			task_context = context;
			lock.lock();
			pool.running--;
			running_here--;
			pool.finished++;
			pool.idle.notify_all();
		}
		Pool &pool;
		std::unique_lock<std::mutex> &lock;
		Task &task;
		uintptr_t context;
	} done{pool, lock, task, task_context};
	task_context = task.context;
	runTask(task.call);
}

void work(std::shared_ptr<Pool> pool, uint64_t generation) {
	current_pool = pool.get();
	std::unique_lock<std::mutex> lock(pool->mutex);
	for(;;) {
		pool->work.wait(lock, [&] { return pool->generation != generation || !pool->queue.empty(); });
		if(pool->generation != generation && (pool->queue.empty() || pool->initialized())) return;
		runFront(*pool, lock);
	}
}

// Starts num threads of a new generation; under the mutex. False (none left running) when the
// system will not start them all.
bool start(const std::shared_ptr<Pool> &pool, std::unique_lock<std::mutex> &lock, uint32_t num) {
	uint64_t generation = ++pool->generation;
	std::vector<std::thread> threads;
	try {
		threads.reserve(num);
		for(uint32_t i = 0; i < num; i++) threads.emplace_back(work, pool, generation);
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
// by a thread that it does not have; the child then makes each pool's locks anew and marks it, and
// the pool starts its threads again at its next use there.
struct Registry {
	std::mutex mutex;
	Pool *first = nullptr;
};
Registry &registry() {
	// never destroyed: pools may go while the process ends
	static Registry *instance = new Registry();
	return *instance;
}

void beforeFork() {
	Registry &pools = registry();
	pools.mutex.lock();
	for(Pool *pool = pools.first; pool != nullptr; pool = pool->next) pool->mutex.lock();
}
void afterForkInParent() {
	Registry &pools = registry();
	for(Pool *pool = pools.first; pool != nullptr; pool = pool->next) pool->mutex.unlock();
	pools.mutex.unlock();
}
void afterForkInChild() {
	Registry &pools = registry();
	// the waiters of these were threads of the parent: nothing may wait for them here
	new(&pools.mutex) std::mutex();
	for(Pool *pool = pools.first; pool != nullptr; pool = pool->next) {
		new(&pool->mutex) std::mutex();
		new(&pool->work) std::condition_variable();
		new(&pool->idle) std::condition_variable();
		// the threads are not in the child: their handles are left as they are, never joined; the
		// task that the forking thread runs goes on there, and is counted until it ends
		new(&pool->threads) std::vector<std::thread>();
		bool own = pool == current_pool;
		pool->running = own ? running_here : 0;
		pool->inside = own ? inside_here : 0;
		pool->forked = true;
	}
}

Pool::Pool() {
	static const bool registered = pthread_atfork(&beforeFork, &afterForkInParent, &afterForkInChild) == 0;
	(void)registered;
	Registry &pools = registry();
	std::lock_guard<std::mutex> guard(pools.mutex);
	next = pools.first;
	if(next != nullptr) next->previous = this;
	pools.first = this;
}

Pool::~Pool() {
	Registry &pools = registry();
	std::lock_guard<std::mutex> guard(pools.mutex);
	if(previous != nullptr) previous->next = next;
	else pools.first = next;
	if(next != nullptr) next->previous = previous;
}

// A pool that a fork copied starts its threads again, as many as it had, and drops the tasks of the
// parent's threads; under the mutex. Where the system will not start them, its tasks run on the
// threads that queue them.
void revive(const std::shared_ptr<Pool> &pool, std::unique_lock<std::mutex> &lock) {
	if(!pool->forked) [[likely]] return;
	pool->forked = false;
	std::deque<Task> dropped;
	dropped.swap(pool->queue);
	uint32_t num = pool->num_threads.load(std::memory_order_relaxed);
	pool->num_threads.store(0, std::memory_order_release);
	if(num != 0 && !start(pool, lock, num)) Log::printf(Log::Error, "Async: can't start %u threads after fork\n", num);
	lock.unlock();
	dropped.clear();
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
			dropped.swap(pool->queue);
			threads = pool->stop();
		}
		pool->work.notify_all();
		pool->idle.notify_all();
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

// Joins the threads, except the calling one (a task that stops its own pool), which leaves on its own.
void join(std::vector<std::thread> &threads) {
	for(std::thread &thread : threads) {
		if(thread.get_id() == std::this_thread::get_id()) thread.detach();
		else thread.join();
	}
	threads.clear();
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
	std::vector<std::thread> threads;
	{
		std::unique_lock<std::mutex> lock(pool->mutex);
		revive(pool, lock);
		if(!pool->initialized()) return false;
		threads = pool->stop();
	}
	pool->work.notify_all();
	join(threads);
	return true;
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

void Async::clear() {
	Journal::record("Async::clear()");
	AsyncObject *object = get<AsyncObject>();
	if(object == nullptr) return;
	std::deque<Task> dropped;
	{
		std::unique_lock<std::mutex> lock(object->pool->mutex);
		revive(object->pool, lock);
		dropped.swap(object->pool->queue);
	}
	// a wait for tasks that will now never run is over
	object->pool->idle.notify_all();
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
	if(current_pool == pool.get()) {
		// a task that waits for its own pool: it runs the queued tasks itself, and its wait is over
		// once every task that still runs waits so too
		struct Inside {
			explicit Inside(Pool &pool) : pool(pool) {
				pool.inside++;
				inside_here++;
			}
			~Inside() {
				pool.inside--;
				inside_here--;
				pool.idle.notify_all();
			}
			Pool &pool;
		} inside(*pool);
		for(;;) {
			if(!pool->queue.empty()) runFront(*pool, lock);
			else if(pool->running == pool->inside) break;
			else pool->idle.wait(lock);
		}
	} else {
		pool->idle.wait(lock, [&] { return !pool->busy(); });
	}
	pool->finished = 0;
	return true;
}

bool Async::run(std::function<void()> task) {
	AsyncObject *object = get<AsyncObject>();
	if(object == nullptr || !task) return false;
	std::shared_ptr<Pool> pool = object->pool;
	try {
		std::unique_lock<std::mutex> lock(pool->mutex);
		revive(pool, lock);
		if(pool->initialized()) {
			pool->queue.push_back({std::move(task), task_context});
			pool->work.notify_one();
			return true;
		}
	} catch(...) {
		return false;
	}
	return runTask(task);
}

uintptr_t Async::getTaskContext() { return task_context; }

void Async::setTaskContext(uintptr_t context) { task_context = context; }

} // namespace Kalvoren
