#include <Kalvoren/Async.h>
#include <Kalvoren/Device.h>
#include <Kalvoren/MeshModel.h>
#include <Kalvoren/PrefixScan.h>

#include <gtest/gtest.h>

#include "BoundedChild.h"
#include "MeshGrid.h"
#include "TempFolder.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace Kalvoren;

namespace {

// Holds tasks until released, so a test can look at a pool with work in flight.
struct Gate {
	std::mutex mutex;
	std::condition_variable opened;
	std::atomic<bool> entered{false};
	bool open = false;
	// called by a task: it has started and now waits
	void pass() {
		entered = true;
		std::unique_lock<std::mutex> lock(mutex);
		opened.wait(lock, [&] { return open; });
	}
	void awaitEntry() const {
		while(!entered.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	void release() {
		std::lock_guard<std::mutex> guard(mutex);
		open = true;
		opened.notify_all();
	}
};

// The threads of the process as the system counts them.
size_t processThreads() {
	auto tasks = std::filesystem::directory_iterator("/proc/self/task");
	return static_cast<size_t>(std::distance(begin(tasks), end(tasks)));
}

// A pool that runs and collects work.
bool serves(Async &async, uint32_t threads) {
	std::atomic<int> ran{0};
	bool ok = async.init(threads) && async.getNumThreads() == threads;
	for(int i = 0; i < 10; i++) ok = async.run([&] { ran++; }) && ok;
	ok = async.wait() && ran.load() == 10 && ok;
	return async.shutdown() && ok;
}

// Joins a thread that must end; one that never does fails the test and ends the process, since
// the objects it works on are about to go.
void expectEnds(std::thread &thread, std::future<void> &ended, const char *what) {
	if(ended.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
		ADD_FAILURE() << what << " never returned";
		std::fflush(nullptr);
		std::_Exit(1);
	}
	thread.join();
}

// Runs call on a thread of its own and gives what it returned; a call that never returns fails the
// test and ends the process, as expectEnds does.
template <class Call> auto endsWith(Call call, const char *what) {
	std::packaged_task<decltype(call())()> task(std::move(call));
	auto result = task.get_future();
	std::thread thread(std::move(task));
	if(result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
		ADD_FAILURE() << what << " never returned";
		std::fflush(nullptr);
		std::_Exit(1);
	}
	thread.join();
	return result.get();
}

// Counts the waits for each pool's tasks that have joined the waits that the pools follow.
struct JoinedWaits {
	JoinedWaits() {
		instance = this;
		Async::setWaitObserver([](uintptr_t pool, uintptr_t, bool begins) {
			std::lock_guard<std::mutex> guard(instance->mutex);
			instance->waiting[pool] += begins ? 1 : -1;
		});
	}
	~JoinedWaits() { Async::setWaitObserver(nullptr); }
	int on(const Async &pool) {
		std::lock_guard<std::mutex> guard(mutex);
		return waiting[pool.getPoolKey()];
	}
	void awaitOn(const Async &pool, int count) {
		while(on(pool) < count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	static JoinedWaits *instance;
	std::mutex mutex;
	std::map<uintptr_t, int> waiting;
};
JoinedWaits *JoinedWaits::instance = nullptr;

// A mesh file of a small grid, for loads that call back from a pool's threads.
struct GridFile {
	TempFolder folder;
	std::string name = folder.path("grid.mesh");
	bool saved = savedGrid(2, name);
};

} // namespace

TEST(Async, RunsTasksOnItsThreadsAndWaits) {
	Async async;
	ASSERT_TRUE(async.init(3));
	EXPECT_TRUE(async.isInitialized());
	EXPECT_EQ(async.getNumThreads(), 3u);
	EXPECT_FALSE(async.init(2)) << "a running pool is not started twice";

	std::atomic<int> done{0};
	std::thread::id caller = std::this_thread::get_id();
	std::atomic<bool> on_caller{false};
	for(int i = 0; i < 100; i++) {
		async.run([&] {
			if(std::this_thread::get_id() == caller) on_caller = true;
			done++;
		});
	}
	EXPECT_TRUE(async.wait());
	EXPECT_EQ(done.load(), 100);
	EXPECT_FALSE(on_caller.load());
	EXPECT_EQ(async.getNumTasks(), 0u);
	EXPECT_TRUE(async.shutdown());
	EXPECT_FALSE(async.isInitialized());
	EXPECT_EQ(async.getNumThreads(), 0u);
	EXPECT_FALSE(async.shutdown());
}

TEST(Async, FinishedTasksStayCountedUntilCollected) {
	Async async;
	ASSERT_TRUE(async.init(1));
	Gate gate;
	std::atomic<int> ran{0};
	async.run([&] {
		gate.pass();
		ran++;
	});
	async.run([&] { ran++; });
	EXPECT_EQ(async.getNumTasks(), 2u);
	EXPECT_FALSE(async.check());
	gate.release();
	while(ran.load() != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
	EXPECT_EQ(async.getNumTasks(false), 2u) << "nothing has collected them yet";
	EXPECT_TRUE(async.wait());
	EXPECT_EQ(async.getNumTasks(true), 0u);
	EXPECT_TRUE(async.check());
}

TEST(Async, ClearDropsTasksThatHaveNotStarted) {
	Async async;
	ASSERT_TRUE(async.init(1));
	Gate gate;
	std::atomic<int> ran{0};
	async.run([&] {
		gate.pass();
		ran++;
	});
	gate.awaitEntry();  // the first task occupies the only thread
	for(int i = 0; i < 5; i++) async.run([&] { ran++; });
	async.clear();
	gate.release();
	EXPECT_TRUE(async.wait());
	EXPECT_EQ(ran.load(), 1);
}

TEST(Async, PoolWithoutThreadsRunsTasksAtOnce) {
	Async async;
	int ran = 0;
	EXPECT_TRUE(async.run([&] { ran++; }));
	EXPECT_EQ(ran, 1);
	EXPECT_FALSE(async.wait());
	EXPECT_FALSE(async.check());
	EXPECT_EQ(async.getNumTasks(true), 0u);
}

TEST(Async, ReleasingTheLastOwnerNeverWaitsForTheTasks) {
	size_t live = SharedObject::getLiveObjects();
	Gate gate;
	std::atomic<bool> finished{false};
	{
		Async async;
		ASSERT_TRUE(async.init(2));
		async.run([&] {
			gate.pass();
			finished = true;
		});
		gate.awaitEntry();
	}
	// the handle is gone while its task still waits: letting go did not block
	EXPECT_FALSE(finished.load());
	gate.release();
	for(int i = 0; i < 5000 && !finished.load(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(1));
	EXPECT_TRUE(finished.load()) << "the running task was let finish";
	EXPECT_EQ(SharedObject::getLiveObjects(), live);
}

TEST(Async, EmptyAndDestroyedHandlesFailQuietly) {
	Async destroyed;
	ASSERT_TRUE(destroyed.init(1));
	destroyed.destroyPtr();
	Async cleared;
	cleared.clearPtr();
	for(Async *async : {&destroyed, &cleared}) {
		EXPECT_FALSE(async->init(1));
		EXPECT_FALSE(async->shutdown());
		EXPECT_FALSE(async->isInitialized());
		EXPECT_EQ(async->getNumThreads(), 0u);
		EXPECT_EQ(async->getNumTasks(true), 0u);
		EXPECT_FALSE(async->check());
		EXPECT_FALSE(async->wait());
		EXPECT_FALSE(async->run([] {}));
		async->clear();
		EXPECT_FALSE(async->clonePtr().isValidPtr());
	}
}

TEST(Async, CloneIsANewPoolWithoutThreads) {
	Async async;
	ASSERT_TRUE(async.init(2));
	Async clone = async.clonePtr();
	EXPECT_TRUE(clone.isValidPtr());
	EXPECT_NE(clone.getInternalPtr(), async.getInternalPtr());
	EXPECT_FALSE(clone.isInitialized());
	EXPECT_TRUE(async.shutdown());
}

TEST(Async, CountsBeyondWhatTheSystemCanStartAreRefused) {
	size_t threads = processThreads();
	Async async;
	for(uint32_t num : {Async::MaxThreads + 1, 65535u, 0xffffffffu}) {
		SCOPED_TRACE(num);
		EXPECT_FALSE(async.init(num));
		EXPECT_FALSE(async.isInitialized());
		EXPECT_EQ(async.getNumThreads(), 0u);
		// threads of earlier tests may still be leaving, but none is added
		EXPECT_LE(processThreads(), threads) << "no thread is left behind";
	}
	EXPECT_TRUE(serves(async, 2)) << "the pool stays usable";
}

#if !defined(__SANITIZE_ADDRESS__) // the sanitizer cannot run in a bounded address space
TEST(Async, ThreadsTheSystemRefusesAreJoined) {
	// a child process whose address space holds a few thread stacks at most
	int status = runBounded(64u << 20, [] {
		Async async;
		if(async.init(Async::MaxThreads)) return 11;
		if(async.isInitialized() || processThreads() != 1) return 12;
		return serves(async, 2) ? 0 : 13;
	});
	EXPECT_EQ(status, 0) << "11: started them all, 12: threads left, 13: pool unusable, 100: no limit, 101: an exception, above 128: a signal";
}
#endif

TEST(Async, InitWhileAShutdownJoinsLetsTheShutdownReturn) {
	Async async;
	ASSERT_TRUE(async.init(1));
	Gate gate;
	std::atomic<int> ran{0};
	async.run([&] {
		gate.pass();
		ran++;
	});
	gate.awaitEntry();
	bool stopped = false, waited = false;
	std::packaged_task<void()> stop([&] { stopped = async.shutdown(); });
	std::future<void> stop_ended = stop.get_future();
	std::thread stopper(std::move(stop));
	// the shutdown has taken the threads and now joins the busy one
	while(async.isInitialized()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
	EXPECT_TRUE(async.init(2));
	std::packaged_task<void()> wait([&] { waited = async.wait(); });
	std::future<void> wait_ended = wait.get_future();
	std::thread waiter(std::move(wait));
	gate.release();
	expectEnds(stopper, stop_ended, "shutdown");
	expectEnds(waiter, wait_ended, "wait");
	EXPECT_TRUE(stopped);
	EXPECT_TRUE(waited);
	EXPECT_EQ(ran.load(), 1);
	EXPECT_TRUE(async.isInitialized());
	EXPECT_EQ(async.getNumThreads(), 2u);
	EXPECT_TRUE(async.shutdown());
	EXPECT_TRUE(serves(async, 3));
}

TEST(Async, InitShutdownAndWaitFromSeveralThreadsInAnyOrder) {
	Async async;
	std::atomic<int> queued{0}, ran{0};
	auto calls = [&](unsigned seed) {
		std::minstd_rand random(seed);
		for(int i = 0; i < 400; i++) {
			switch(random() % 6) {
			case 0: async.init(1 + random() % 3); break;
			case 1: async.shutdown(); break;
			case 2: async.wait(); break;
			case 3: async.check(); break;
			case 4: async.getNumTasks(true); break;
			default:
				if(async.run([&] { ran++; })) queued++;
				break;
			}
		}
	};
	std::vector<std::thread> threads;
	std::vector<std::future<void>> ended;
	for(unsigned seed = 1; seed <= 4; seed++) {
		std::packaged_task<void()> task([&calls, seed] { calls(seed); });
		ended.push_back(task.get_future());
		threads.emplace_back(std::move(task));
	}
	for(size_t i = 0; i < threads.size(); i++) expectEnds(threads[i], ended[i], "a caller");
	async.shutdown();
	EXPECT_EQ(ran.load(), queued.load()) << "every task that was taken has run";
	EXPECT_TRUE(serves(async, 2));
}

// Calls on a pool from its own tasks end: a wait that a shutdown from another task would join, a
// create that queues its preparation on the pool's only thread, which runs the task that waits.
TEST(Async, CallsOnThePoolFromItsOwnTasksEnd) {
	Async pair;
	ASSERT_TRUE(pair.init(2));
	Gate both;
	std::atomic<int> inside{0};
	std::atomic<bool> waited{false}, stopped{false};
	pair.run([&] {
		inside++;
		both.pass();
		waited = pair.wait();
	});
	pair.run([&] {
		inside++;
		both.pass();
		// the other task is in its wait by now, or about to be: neither waits for the other
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
		stopped = pair.shutdown();
	});
	while(inside.load() != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
	both.release();
	Async single;
	ASSERT_TRUE(single.init(1));
	Device device;
	PrefixScan scan;
	bool created = false;
	single.run([&] { created = scan.create(device, PrefixScan::ModeSingle, 256, 1, &single); });
	std::packaged_task<void()> waits([&] { single.wait(); });
	std::future<void> ended = waits.get_future();
	std::thread waiter(std::move(waits));
	expectEnds(waiter, ended, "a create from the pool's only thread");
	EXPECT_TRUE(created);
	EXPECT_EQ(scan.getGroupSize(), 256u);
	for(int i = 0; i < 6000 && !(waited && stopped); i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
	if(!waited || !stopped) {
		// the tasks still use what the test is about to drop
		ADD_FAILURE() << "the wait and the shutdown from the pool's tasks never returned";
		std::fflush(nullptr);
		std::_Exit(1);
	}
	EXPECT_FALSE(pair.isInitialized());
	// the shutdown's threads leave on their own once their tasks are done
	while(pair.getNumTasks(true) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A task T of P waits for Q, whose only task closes a ring with a wait on P (or a shutdown of P) once
// many more tasks of P wait for a third pool: the closing call ends at once however many other waits
// the search for the ring meets, and every other wait ends once the third pool's task does.
TEST(Async, ARingOfTwoPoolsIsFoundBehindManyOtherWaits) {
	struct Case {
		bool stops;
		uint32_t others;
	};
	for(const Case &item : {Case{false, 66}, Case{true, 66}, Case{false, 200}}) {
		SCOPED_TRACE(testing::Message() << (item.stops ? "shutdown" : "wait") << " behind " << item.others);
		JoinedWaits joined;
		Async p, q, r;
		ASSERT_TRUE(p.init(item.others + 4) && q.init(1) && r.init(1));
		Gate busy, closing;
		std::promise<bool> closed;
		std::atomic<int> ended{0}, ended_true{0};
		ASSERT_TRUE(r.run([&] { busy.pass(); }));
		ASSERT_TRUE(q.run([&] {
			closing.pass();
			closed.set_value(item.stops ? p.shutdown() : p.wait());
		}));
		closing.awaitEntry();
		auto waitsFor = [&](Async &pool) {
			return [&, target = &pool] {
				bool done = target->wait();
				ended_true += done ? 1 : 0;
				ended++;
			};
		};
		ASSERT_TRUE(p.run(waitsFor(q)));
		joined.awaitOn(q, 1);
		for(uint32_t k = 0; k < item.others; k++) ASSERT_TRUE(p.run(waitsFor(r)));
		joined.awaitOn(r, int(item.others));
		closing.release();
		std::future<bool> result = closed.get_future();
		if(result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
			ADD_FAILURE() << "the call that closes the ring never returned";
			std::fflush(nullptr);
			std::_Exit(1);
		}
		EXPECT_EQ(result.get(), item.stops) << "a wait that closes the ring returns false, a shutdown true";
		busy.release();
		for(int i = 0; i < 6000 && ended.load() != int(item.others) + 1; i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
		ASSERT_EQ(ended.load(), int(item.others) + 1) << "the other waits never returned";
		EXPECT_EQ(ended_true.load(), ended.load());
		EXPECT_TRUE(q.wait() && r.wait());
		if(!item.stops) {
			EXPECT_TRUE(p.wait());
		}
	}
}

// A load on one of two pools whose callback loads on the other, and so on: the innermost callback's
// wait on the outermost pool (or its shutdown) runs the pool's work meanwhile and returns, however
// deep the calls nest.
TEST(Async, AWaitOnAPoolFromItsOwnWorkEndsAtAnyDepth) {
	GridFile grid;
	ASSERT_TRUE(grid.saved);
	Device device;
	Pipeline pipeline;
	const std::string &name = grid.name;
	struct Case {
		uint32_t depth;
		bool stops;
	};
	for(const Case &item : {Case{2, false}, Case{300, false}, Case{300, true}, Case{600, false}}) {
		SCOPED_TRACE(testing::Message() << (item.stops ? "shutdown" : "wait") << " " << item.depth << " calls deep");
		Async pools[2];
		ASSERT_TRUE(pools[0].init(1) && pools[1].init(1));
		std::vector<int> innermost;
		std::function<bool(uint32_t)> step = [&](uint32_t level) {
			MeshModel model;
			bool called = false;
			model.setVertexBufferCallback(MeshModel::CreateCallback([&](const void *, size_t, bool) {
				if(called) return true;
				called = true;
				if(level + 1 < item.depth) return step(level + 1);
				innermost.push_back(item.stops ? pools[0].shutdown() : pools[0].wait());
				return true;
			}));
			return model.load(device, pipeline, name.c_str(), MeshModel::DefaultFlags, &pools[level % 2]);
		};
		EXPECT_TRUE(endsWith([&] { return step(0); }, "the nested loads"));
		EXPECT_EQ(innermost, std::vector<int>{1});
		EXPECT_EQ(pools[0].isInitialized(), !item.stops);
	}
}

// A wait on Q from a task X of P, one pool deeper than a task of Q, runs a task of Q whose callback
// waits for P, which lets X rest. Meanwhile a task Y of P, one pool deeper than another task of Q,
// waits for P too, and both waits wait for a third task of P until it ends. Where the inner wait goes
// on first, X rests no more: Y's wait waits for X, and X's wait on Q for the task of Q that waits for
// Y's part. The wait on Q closes that ring as it waits again, and returns false; the others end.
TEST(Async, AWaitWhoseOwnWorkEndsFindsTheRingItLeaves) {
	GridFile grid;
	ASSERT_TRUE(grid.saved);
	Device device;
	Pipeline pipeline;
	const std::string &name = grid.name;
	// a load on the pool whose first vertex callback calls first()
	auto load = [&](Async &pool, std::function<void()> first) {
		MeshModel model;
		std::atomic<bool> called{false};
		model.setVertexBufferCallback(MeshModel::CreateCallback([&](const void *, size_t, bool) {
			if(!called.exchange(true)) first();
			return true;
		}));
		return model.load(device, pipeline, name.c_str(), MeshModel::DefaultFlags, &pool);
	};
	std::vector<int> outers;
	for(int round = 0; round < 20; round++) {
		JoinedWaits joined;
		Async p, q;
		ASSERT_TRUE(p.init(3) && q.init(2));
		Gate other, y;
		std::atomic<int> inner{-1}, waited{-1}, outer{-1};
		std::thread::id outer_thread, inner_thread;
		std::vector<std::future<bool>> loads;
		auto start = [&](std::function<bool()> call) { loads.push_back(std::async(std::launch::async, std::move(call))); };
		start([&] { return load(p, [&] { other.pass(); }); });
		other.awaitEntry();
		start([&] { return load(q, [&] { load(p, [&] { y.pass(); waited = p.wait(); }); }); });
		y.awaitEntry();
		start([&] {
			return load(q, [&] {
				load(p, [&] {
					outer_thread = std::this_thread::get_id();
					outer = q.wait();
				});
			});
		});
		joined.awaitOn(q, 1);
		// (the wait takes the next task of Q once it waits for one)
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
		start([&] { return load(q, [&] { inner_thread = std::this_thread::get_id(); inner = p.wait(); }); });
		joined.awaitOn(p, 1);
		ASSERT_EQ(inner_thread, outer_thread) << "the outer wait did not run the inner call's task";
		y.release();
		while(joined.on(p) < 2 && waited.load() == -1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
		other.release();
		for(std::future<bool> &ended : loads) {
			if(ended.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
				ADD_FAILURE() << "round " << round << ": the waits never returned";
				std::fflush(nullptr);
				std::_Exit(1);
			}
			EXPECT_TRUE(ended.get());
		}
		EXPECT_EQ(inner.load(), 1);
		EXPECT_EQ(waited.load(), 1);
		outers.push_back(outer.load());
	}
	for(int result : outers) EXPECT_TRUE(result == 0 || result == 1) << result;
}
