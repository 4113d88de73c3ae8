#include <Kalvoren/Async.h>
#include <Kalvoren/Journal.h>
#include <Kalvoren/Log.h>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Kalvoren {

namespace {

// The threads share the pool with the handles, so a pool released while a task runs stays alive
// until its last thread has left.
//
// Each init starts a new generation of threads; shutdown and release end the current one. A
// thread leaves once its generation has ended and the queue is empty or a newer generation runs
// it, so an init that comes while a shutdown still joins never keeps the old threads waiting.
struct Pool {
	std::mutex mutex;
	std::condition_variable work;
	std::condition_variable idle;
	std::deque<std::function<void()>> queue;
	std::vector<std::thread> threads;
	uint32_t running = 0;
	uint32_t finished = 0;
	uint64_t generation = 0;
	// the threads of the running generation, 0 while none runs (an initialised pool has at least
	// one): written under the mutex and read without it, so asking a pool its size never waits for
	// one that is busy starting or stopping
	std::atomic<uint32_t> num_threads{0};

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

void work(std::shared_ptr<Pool> pool, uint64_t generation) {
	std::unique_lock<std::mutex> lock(pool->mutex);
	for(;;) {
		pool->work.wait(lock, [&] { return pool->generation != generation || !pool->queue.empty(); });
		if(pool->generation != generation && (pool->queue.empty() || pool->initialized())) return;
		std::function<void()> task = std::move(pool->queue.front());
		pool->queue.pop_front();
		pool->running++;
		lock.unlock();
		// the task counts as done however it leaves, its thread's end included
		struct Done {
			~Done() {
				task = nullptr;
				lock.lock();
				pool.running--;
				pool.finished++;
				pool.idle.notify_all();
			}
			Pool &pool;
			std::unique_lock<std::mutex> &lock;
			std::function<void()> &task;
		} done{*pool, lock, task};
		runTask(task);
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

// The pool's memory may run out: the engine reports that as an empty handle.
SharedObject *newPool() noexcept;

class AsyncObject : public SharedObject {
public:
	std::shared_ptr<Pool> pool = std::make_shared<Pool>();

	SharedObject *clone() const override { return newPool(); }

	// Dropping the last owner must not wait for the threads: a running task may be waiting for
	// the very thread that lets go. The queued tasks are dropped and the threads leave on their own.
	void release() override {
		std::deque<std::function<void()>> dropped;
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
	if(pool->initialized()) return false;
	uint64_t generation = ++pool->generation;
	std::vector<std::thread> threads;
	try {
		threads.reserve(num);
		for(uint32_t i = 0; i < num; i++) threads.emplace_back(work, pool, generation);
	} catch(...) {
		// The system would not start them all: the ones that run leave and are joined.
		pool->generation++;
		lock.unlock();
		pool->work.notify_all();
		join(threads);
		return false;
	}
	pool->threads = std::move(threads);
	pool->num_threads.store(static_cast<uint32_t>(pool->threads.size()), std::memory_order_release);
	return true;
}

bool Async::shutdown() {
	Journal::record("Async::shutdown()");
	AsyncObject *object = get<AsyncObject>();
	if(object == nullptr) return false;
	std::shared_ptr<Pool> pool = object->pool;
	std::vector<std::thread> threads;
	{
		std::lock_guard<std::mutex> guard(pool->mutex);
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

void Async::clear() {
	Journal::record("Async::clear()");
	AsyncObject *object = get<AsyncObject>();
	if(object == nullptr) return;
	std::deque<std::function<void()>> dropped;
	{
		std::lock_guard<std::mutex> guard(object->pool->mutex);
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
	std::lock_guard<std::mutex> guard(pool.mutex);
	if(check) pool.finished = 0;
	return static_cast<uint32_t>(pool.queue.size()) + pool.running + pool.finished;
}

bool Async::check() {
	Journal::record("Async::check()");
	AsyncObject *object = get<AsyncObject>();
	if(object == nullptr) return false;
	Pool &pool = *object->pool;
	std::lock_guard<std::mutex> guard(pool.mutex);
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
	if(!pool->initialized()) return false;
	pool->idle.wait(lock, [&] { return !pool->busy(); });
	pool->finished = 0;
	return true;
}

bool Async::run(std::function<void()> task) {
	AsyncObject *object = get<AsyncObject>();
	if(object == nullptr || !task) return false;
	std::shared_ptr<Pool> pool = object->pool;
	try {
		{
			std::lock_guard<std::mutex> guard(pool->mutex);
			if(pool->initialized()) {
				pool->queue.push_back(std::move(task));
				pool->work.notify_one();
				return true;
			}
		}
	} catch(...) {
		return false;
	}
	return runTask(task);
}

} // namespace Kalvoren
