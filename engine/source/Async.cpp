#include <Kalvoren/Async.h>
#include <Kalvoren/Journal.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace Kalvoren {

namespace {

// The threads share the pool with the handles, so a pool released while a task runs stays alive
// until its last thread has left.
struct Pool {
	std::mutex mutex;
	std::condition_variable work;
	std::condition_variable idle;
	std::deque<std::function<void()>> queue;
	std::vector<std::thread> threads;
	uint32_t running = 0;
	uint32_t finished = 0;
	bool stopping = false;
	bool initialized = false;

	bool busy() const { return !queue.empty() || running != 0; }
};

void work(std::shared_ptr<Pool> pool) {
	std::unique_lock<std::mutex> lock(pool->mutex);
	for(;;) {
		pool->work.wait(lock, [&] { return pool->stopping || !pool->queue.empty(); });
		if(pool->queue.empty()) return;
		std::function<void()> task = std::move(pool->queue.front());
		pool->queue.pop_front();
		pool->running++;
		lock.unlock();
		task();
		task = nullptr;
		lock.lock();
		pool->running--;
		pool->finished++;
		pool->idle.notify_all();
	}
}

class AsyncObject : public SharedObject {
public:
	std::shared_ptr<Pool> pool = std::make_shared<Pool>();

	SharedObject *clone() const override { return new AsyncObject(); }

	// Dropping the last owner must not wait for the threads: a running task may be waiting for
	// the very thread that lets go. The queued tasks are dropped and the threads leave on their own.
	void release() override {
		std::deque<std::function<void()>> dropped;
		std::vector<std::thread> threads;
		{
			std::lock_guard<std::mutex> guard(pool->mutex);
			dropped.swap(pool->queue);
			threads.swap(pool->threads);
			pool->stopping = true;
			pool->initialized = false;
		}
		pool->work.notify_all();
		for(std::thread &thread : threads) thread.detach();
	}
};

} // namespace

Async::Async() : HandleBase(new AsyncObject()) {}

Async Async::clonePtr() const {
	AsyncObject *object = get<AsyncObject>();
	return Async(object != nullptr ? object->clone() : nullptr);
}

bool Async::init(uint32_t num) {
	Journal::record("Async::init(%u)", num);
	AsyncObject *object = get<AsyncObject>();
	if(object == nullptr) return false;
	std::shared_ptr<Pool> pool = object->pool;
	std::lock_guard<std::mutex> guard(pool->mutex);
	if(pool->initialized) return false;
	if(num == 0) num = getNumCores();
	pool->stopping = false;
	try {
		for(uint32_t i = 0; i < num; i++) pool->threads.emplace_back(work, pool);
	} catch(const std::system_error &) {
		pool->stopping = true;
		pool->work.notify_all();
		for(std::thread &thread : pool->threads) thread.detach();
		pool->threads.clear();
		return false;
	}
	pool->initialized = true;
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
		if(!pool->initialized) return false;
		pool->initialized = false;
		pool->stopping = true;
		threads.swap(pool->threads);
	}
	pool->work.notify_all();
	for(std::thread &thread : threads) {
		if(thread.get_id() == std::this_thread::get_id()) thread.detach();
		else thread.join();
	}
	return true;
}

bool Async::isInitialized() const {
	AsyncObject *object = get<AsyncObject>();
	if(object == nullptr) return false;
	std::lock_guard<std::mutex> guard(object->pool->mutex);
	return object->pool->initialized;
}

uint32_t Async::getNumCores() {
	uint32_t cores = std::thread::hardware_concurrency();
	return cores != 0 ? cores : 1;
}

uint32_t Async::getNumThreads() const {
	AsyncObject *object = get<AsyncObject>();
	if(object == nullptr) return 0;
	std::lock_guard<std::mutex> guard(object->pool->mutex);
	return object->pool->initialized ? static_cast<uint32_t>(object->pool->threads.size()) : 0;
}

void Async::clear() {
	Journal::record("Async::clear()");
	AsyncObject *object = get<AsyncObject>();
	if(object == nullptr) return;
	std::deque<std::function<void()>> dropped;
	std::lock_guard<std::mutex> guard(object->pool->mutex);
	dropped.swap(object->pool->queue);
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
	if(!pool.initialized) return false;
	pool.finished = 0;
	return !pool.busy();
}

bool Async::wait() {
	Journal::record("Async::wait()");
	AsyncObject *object = get<AsyncObject>();
	if(object == nullptr) return false;
	std::shared_ptr<Pool> pool = object->pool;
	std::unique_lock<std::mutex> lock(pool->mutex);
	if(!pool->initialized) return false;
	pool->idle.wait(lock, [&] { return !pool->busy() || pool->threads.empty(); });
	pool->finished = 0;
	return true;
}

bool Async::run(std::function<void()> task) {
	AsyncObject *object = get<AsyncObject>();
	if(object == nullptr || !task) return false;
	std::shared_ptr<Pool> pool = object->pool;
	{
		std::lock_guard<std::mutex> guard(pool->mutex);
		if(pool->initialized) {
			pool->queue.push_back(std::move(task));
			pool->work.notify_one();
			return true;
		}
	}
	task();
	return true;
}

} // namespace Kalvoren
