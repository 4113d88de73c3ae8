#include <Kalvoren/Allocator.h>
#include <Kalvoren/Async.h>
#include <Kalvoren/Blob.h>
#include <Kalvoren/Journal.h>
#include <Kalvoren/Log.h>
#include <Kalvoren/Shader.h>
#include <Kalvoren/System.h>
#include <Kalvoren/Time.h>

#include "BoundedChild.h"
#include "TempFolder.h"
#include "Texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace Kalvoren;

TEST(Allocator, BlocksAndCounters) {
	size_t memory = Allocator::getMemory();
	size_t blocks = Allocator::getAllocations();
	char *block = static_cast<char *>(Allocator::allocate(16));
	ASSERT_NE(block, nullptr);
	std::memcpy(block, "0123456789abcdef", 16);
	EXPECT_EQ(Allocator::getMemory(), memory + 16);
	EXPECT_EQ(Allocator::getAllocations(), blocks + 1);

	block = static_cast<char *>(Allocator::reallocate(block, 16, 4096));
	ASSERT_NE(block, nullptr);
	EXPECT_EQ(std::memcmp(block, "0123456789abcdef", 16), 0) << "growing keeps the bytes";
	EXPECT_EQ(Allocator::getMemory(), memory + 4096);
	block = static_cast<char *>(Allocator::reallocate(block, 4096, 4));
	EXPECT_EQ(std::memcmp(block, "0123", 4), 0);
	EXPECT_EQ(Allocator::getMemory(), memory + 4);
	EXPECT_EQ(Allocator::getAllocations(), blocks + 1);

	// sizes no process can have fail at once and leave the block and the counters alone
	const size_t huge[] = {Allocator::MaxSize + 1, SIZE_MAX, SIZE_MAX / 2};
	for(size_t size : huge) {
		EXPECT_EQ(Allocator::allocate(size), nullptr);
		EXPECT_EQ(Allocator::reallocate(block, 4, size), nullptr);
		EXPECT_EQ(std::memcmp(block, "0123", 4), 0);
	}
	EXPECT_EQ(Allocator::allocate(0), nullptr);
	EXPECT_EQ(Allocator::getMemory(), memory + 4);

	EXPECT_EQ(Allocator::reallocate(block, 4, 0), nullptr) << "a new size of 0 frees";
	EXPECT_EQ(Allocator::getMemory(), memory);
	EXPECT_EQ(Allocator::getAllocations(), blocks);
	void *fresh = Allocator::reallocate(nullptr, 0, 8);
	ASSERT_NE(fresh, nullptr) << "a null block is allocated";
	EXPECT_EQ(Allocator::getAllocations(), blocks + 1);
	Allocator::free(fresh, 8);
	Allocator::free(nullptr, 8);
	EXPECT_EQ(Allocator::getMemory(), memory);
	EXPECT_EQ(Allocator::getAllocations(), blocks);
}

namespace {

// The standard error stream sent to a file in a folder of its own while this lives.
class StreamToFile {
public:
	StreamToFile() : saved(dup(STDERR_FILENO)) {
		std::fflush(stderr);
		int file = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		EXPECT_TRUE(file >= 0 && dup2(file, STDERR_FILENO) >= 0);
		if(file >= 0) close(file);
	}
	~StreamToFile() {
		std::fflush(stderr);
		dup2(saved, STDERR_FILENO);
		close(saved);
	}
	StreamToFile(const StreamToFile &) = delete;
	StreamToFile &operator=(const StreamToFile &) = delete;

	std::string text() const {
		std::fflush(stderr);
		return TempFolder::read(name);
	}
	// How often the text holds part.
	size_t count(const std::string &part) const {
		std::string all = text();
		size_t ret = 0;
		for(size_t at = all.find(part); at != std::string::npos; at = all.find(part, at + part.size())) ret++;
		return ret;
	}

private:
	TempFolder folder;
	std::string name = folder.path("stream");
	int saved;
};

// Captures what the log hands to a callback; restores the level and the stream afterwards.
class LogTest : public testing::Test {
protected:
	void SetUp() override {
		level = Log::getLevel();
		messages().clear();
	}
	void TearDown() override {
		Log::setCallback(Log::Callback());
		Log::setLevel(level);
	}
	static std::vector<std::pair<uint32_t, std::string>> &messages() {
		static std::vector<std::pair<uint32_t, std::string>> list;
		return list;
	}
	static void collect(Log::Level level, const char *str) { messages().emplace_back(level, str); }
	Log::Level level = Log::Message;
};

} // namespace

// Anything but a live block of its own (never handed out, or given back already) is refused with a
// log line: nothing of it reaches the system's heap, where such a free ends the process.
TEST_F(LogTest, AllocatorRefusesWhatItDidNotGive) {
	Log::setCallback(collect);
	size_t memory = Allocator::getMemory(), blocks = Allocator::getAllocations(), frees = Allocator::getTotalFrees();
	char *block = static_cast<char *>(Allocator::allocate(64));
	ASSERT_NE(block, nullptr);
	void *foreign = std::malloc(64);
	int local = 0;
	const std::pair<const char *, void *> strangers[] = {
		{"a block of the system's heap", foreign},
		{"the inside of a block", block + 16},
		{"the stack", &local},
		{"nothing mapped", reinterpret_cast<void *>(uintptr_t(100000))},
	};
	for(const auto &[what, ptr] : strangers) {
		SCOPED_TRACE(what);
		Allocator::free(ptr, 64);
		EXPECT_EQ(Allocator::reallocate(ptr, 64, 128), nullptr);
	}
	EXPECT_EQ(Allocator::getMemory(), memory + 64);
	EXPECT_EQ(Allocator::getAllocations(), blocks + 1);

	Allocator::free(block, 64);
	Allocator::free(block, 64);
	EXPECT_EQ(Allocator::reallocate(block, 64, 128), nullptr) << "a block given back is no longer the allocator's";
	EXPECT_EQ(Allocator::getMemory(), memory);
	EXPECT_EQ(Allocator::getAllocations(), blocks);
	EXPECT_EQ(Allocator::getTotalFrees(), frees + 1);
	ASSERT_EQ(messages().size(), 2 * std::size(strangers) + 2);
	for(const auto &[level, text] : messages()) {
		EXPECT_EQ(level, Log::Error);
		EXPECT_NE(text.find("is no block of the allocator"), std::string::npos) << text;
	}
	std::free(foreign);
}

TEST(Allocator, CountersFollowTheSizesBlocksWereGivenWith) {
	size_t memory = Allocator::getMemory();
	void *block = Allocator::allocate(100);
	Allocator::free(block, 7);
	EXPECT_EQ(Allocator::getMemory(), memory);
	block = Allocator::reallocate(Allocator::allocate(100), 3, 200);
	EXPECT_EQ(Allocator::getMemory(), memory + 200);
	Allocator::free(block, 1);
	EXPECT_EQ(Allocator::getMemory(), memory);
}

// Blocks allocated, resized and freed by many threads at once are each kept apart.
TEST(Allocator, ThreadsAtOnce) {
	size_t memory = Allocator::getMemory(), blocks = Allocator::getAllocations();
	std::atomic<size_t> wrong{0};
	std::vector<std::thread> threads;
	for(uint32_t t = 0; t < 8; t++) {
		threads.emplace_back([t, &wrong] {
			std::vector<std::pair<uint32_t *, uint32_t>> held;
			for(uint32_t i = 0; i < 20000; i++) {
				uint32_t tag = t << 24 | i;
				auto *block = static_cast<uint32_t *>(Allocator::allocate(sizeof(uint32_t) * (1 + i % 7)));
				if(block == nullptr) {
					wrong++;
					continue;
				}
				*block = tag;
				if(i % 3 == 0) {
					auto *grown = static_cast<uint32_t *>(Allocator::reallocate(block, 0, sizeof(uint32_t) * 64));
					if(grown != nullptr) block = grown;
					else wrong++;
				}
				held.emplace_back(block, tag);
				if(held.size() > 64 || i % 5 == 0) {
					auto [old, old_tag] = held[i % held.size()];
					if(old == nullptr || *old != old_tag) wrong++;
					Allocator::free(old, 0);
					held[i % held.size()] = held.back();
					held.pop_back();
				}
			}
			for(auto [block, tag] : held) {
				if(*block != tag) wrong++;
				Allocator::free(block, 0);
			}
		});
	}
	for(std::thread &thread : threads) thread.join();
	EXPECT_EQ(wrong.load(), 0u);
	EXPECT_EQ(Allocator::getMemory(), memory);
	EXPECT_EQ(Allocator::getAllocations(), blocks);
}

// Threads that allocate, move blocks by reallocation (most of them to another address, and so to
// another part of the table) and free at once, each also handing the allocator blocks it never gave:
// the counters come out exact, with blocks still held and once all are freed, and each stranger is
// refused.
TEST_F(LogTest, AllocatorCountsExactlyWhileThreadsShareIt) {
	Log::setCallback(collect);
	// what a turn of the callback does not take (Log::MaxHanded) goes to the stream
	StreamToFile stream;
	size_t memory = Allocator::getMemory(), blocks = Allocator::getAllocations();
	size_t allocations = Allocator::getTotalAllocations(), frees = Allocator::getTotalFrees();
	struct Held {
		unsigned char *bytes;
		size_t size;
		unsigned char tag;  // every byte of the block
		bool intact(size_t count) const {
			return std::all_of(bytes, bytes + count, [this](unsigned char c) { return c == tag; });
		}
	};
	struct Tally {
		size_t allocations = 0, frees = 0, moves = 0, strangers = 0, wrong = 0;
		std::vector<Held> held;
	};
	constexpr uint32_t Threads = 8;
	std::vector<Tally> tallies(Threads);
	std::vector<std::thread> threads;
	for(uint32_t t = 0; t < Threads; t++) {
		threads.emplace_back([t, &tally = tallies[t]] {
			void *foreign = std::malloc(32);
			int local = 0;
			for(uint32_t i = 0; i < 3000; i++) {
				size_t size = 2 + (i * 37 + t * 11) % 300;
				// a reallocation of null allocates, and counts as an allocation
				void *block = i % 4 == 0 ? Allocator::reallocate(nullptr, 0, size) : Allocator::allocate(size);
				if(block == nullptr) {
					tally.wrong++;
					continue;
				}
				tally.allocations++;
				Held fresh = {static_cast<unsigned char *>(block), size, static_cast<unsigned char>(t * 31 + i)};
				std::memset(fresh.bytes, fresh.tag, size);
				tally.held.push_back(fresh);
				if(i % 3 == 0) {
					Held &moved = tally.held[(i * 7) % tally.held.size()];
					size_t wanted = 2 + (i * 91 + t) % 5000;
					auto *bytes = static_cast<unsigned char *>(Allocator::reallocate(moved.bytes, moved.size, wanted));
					if(bytes == nullptr) {
						tally.wrong++;
					} else {
						tally.moves += bytes != moved.bytes;
						moved.bytes = bytes;
						if(!moved.intact(std::min(moved.size, wanted))) tally.wrong++;
						moved.size = wanted;
						std::memset(moved.bytes, moved.tag, wanted);
					}
				}
				if(i % 5 == 0) {
					const Held &inside = tally.held.back();
					void *strangers[] = {foreign, &local, inside.bytes + inside.size / 2, reinterpret_cast<void *>(uintptr_t(100000))};
					for(void *stranger : strangers) {
						Allocator::free(stranger, 16);
						if(Allocator::reallocate(stranger, 16, 64) != nullptr) tally.wrong++;
					}
					tally.strangers += 2 * std::size(strangers);
				}
				if(tally.held.size() > 48 || i % 2 == 0) {
					Held &old = tally.held[(i * 13) % tally.held.size()];
					if(!old.intact(old.size)) tally.wrong++;
					// a new size of 0 frees, and counts as a free
					if(i % 6 == 0) Allocator::reallocate(old.bytes, old.size, 0);
					else Allocator::free(old.bytes, old.size);
					tally.frees++;
					old = tally.held.back();
					tally.held.pop_back();
				}
			}
			std::free(foreign);
		});
	}
	for(std::thread &thread : threads) thread.join();

	Tally all;
	for(const Tally &tally : tallies) {
		all.allocations += tally.allocations;
		all.frees += tally.frees;
		all.moves += tally.moves;
		all.strangers += tally.strangers;
		all.wrong += tally.wrong;
		all.held.insert(all.held.end(), tally.held.begin(), tally.held.end());
	}
	EXPECT_EQ(all.wrong, 0u);
	EXPECT_GT(all.moves, all.allocations / 20) << "reallocation moved blocks";
	size_t held_bytes = 0;
	for(const Held &held : all.held) held_bytes += held.size;
	EXPECT_EQ(Allocator::getMemory(), memory + held_bytes);
	EXPECT_EQ(Allocator::getAllocations(), blocks + all.held.size());
	EXPECT_EQ(Allocator::getTotalAllocations(), allocations + all.allocations);
	EXPECT_EQ(Allocator::getTotalFrees(), frees + all.frees);
	EXPECT_EQ(messages().size() + stream.count("is no block of the allocator"), all.strangers);
	for(const auto &[level, text] : messages()) EXPECT_NE(text.find("is no block of the allocator"), std::string::npos) << text;

	// freed by another thread than the one that allocated them
	for(const Held &held : all.held) {
		EXPECT_TRUE(held.intact(held.size));
		Allocator::free(held.bytes, held.size);
	}
	EXPECT_EQ(Allocator::getMemory(), memory);
	EXPECT_EQ(Allocator::getAllocations(), blocks);
	EXPECT_EQ(Allocator::getTotalAllocations(), allocations + all.allocations);
	EXPECT_EQ(Allocator::getTotalFrees(), frees + all.frees + all.held.size());
}

// A child forked while other threads allocate finds no part of the allocator locked (the sanitizer's
// own allocator may stay locked in such a child).
#if !defined(__SANITIZE_ADDRESS__)
TEST(Allocator, AForkedChildAllocates) {
	std::atomic<bool> stop{false};
	std::vector<std::thread> threads;
	for(int t = 0; t < 4; t++) {
		threads.emplace_back([&stop] {
			while(!stop) Allocator::free(Allocator::allocate(16), 16);
		});
	}
	for(int i = 0; i < 20; i++) {
		int status = runBounded(size_t(256) << 20, [] {
			alarm(10);
			// enough blocks to reach every part of the allocator
			std::vector<void *> held;
			for(int j = 0; j < 4096; j++) held.push_back(Allocator::allocate(16));
			for(void *block : held) Allocator::free(block, 16);
			return 0;
		});
		EXPECT_EQ(status, 0) << "fork " << i;
	}
	stop = true;
	for(std::thread &thread : threads) thread.join();
}
#endif

TEST_F(LogTest, LevelsAndCallback) {
	Log::setCallback(collect);
	EXPECT_TRUE(Log::hasCallback());
	Log::setLevel(Log::Warning);
	Log::print(Log::Error, "error %s\n");
	Log::print(Log::Warning, "warning\n");
	Log::print(Log::Message, "dropped\n");
	Log::print("dropped too\n");
	Log::printe(Log::Fatal, "fatal\n");
	Log::printf(Log::Warning, "%d%%\n", 50);
	Log::setLevel(Log::Verbose);
	Log::print("message\n");
	Log::printe(Log::Verbose, "plain\n");
	Log::print(static_cast<Log::Level>(Log::NumLevels), "past the levels\n");
	Log::print(static_cast<Log::Level>(0xffffffffu), "far past\n");
	Log::setLevel(static_cast<Log::Level>(17));
	EXPECT_EQ(Log::getLevel(), Log::Verbose) << "a level past the enumeration is refused";
	const std::vector<std::pair<uint32_t, std::string>> expected = {
		{Log::Error, "error %s\n"}, {Log::Warning, "warning\n"}, {Log::Fatal, "Fatal: fatal\n"},
		{Log::Warning, "50%\n"},    {Log::Message, "message\n"}, {Log::Verbose, "plain\n"},
	};
	EXPECT_EQ(messages(), expected);

	Log::setCallback(Log::Callback());
	EXPECT_FALSE(Log::hasCallback());
	testing::internal::CaptureStderr();
	Log::print(Log::Error, "to the stream\n");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "to the stream\n");
}

TEST_F(LogTest, LockedCallbackAndCallbackThatLogs) {
	Log::setCallback([](Log::Level level, const char *str) {
		messages().emplace_back(level, str);
		Log::print(Log::Error, "from the callback\n");
	});
	testing::internal::CaptureStderr();
	Log::print(Log::Error, "one\n");
	Log::lockCallback();
	Log::lockCallback();
	Log::print(Log::Error, "held\n");
	Log::unlockCallback();
	Log::print(Log::Error, "still held\n");
	Log::unlockCallback();
	Log::unlockCallback(); // an unlock too many does nothing
	Log::print(Log::Error, "two\n");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "from the callback\nheld\nstill held\nfrom the callback\n");
	const std::vector<std::pair<uint32_t, std::string>> expected = {{Log::Error, "one\n"}, {Log::Error, "two\n"}};
	EXPECT_EQ(messages(), expected);
}

// Runs the scene in a child process that an alarm ends where its threads wait for each other for
// good: its exit status, 0 where the scene held.
static int inBoundedChild(bool (*scene)()) {
	pid_t child = fork();
	if(child == 0) {
		alarm(30);
		_exit(scene() ? 0 : 1);
	}
	int status = -1;
	if(child < 0 || waitpid(child, &status, 0) != child) return -1;
	return status;
}

// A callback that waits for a thread which logs meanwhile: the thread hands its message over
// instead of waiting for the callback, and the callback's thread calls it with that message once it
// returns, before its own print does.
TEST_F(LogTest, ACallbackThatWaitsForAThreadWhichLogs) {
	using Wait = void (*)(const char *text);
	static const std::pair<const char *, Wait> waits[] = {
		{"a thread that the callback joins", [](const char *text) { std::thread([text] { Log::print(Log::Error, text); }).join(); }},
		{"a pool's task that the callback waits for", [](const char *text) {
			 Async pool;
			 if(!pool.init(2) || !pool.run([text] { Log::print(Log::Error, text); })) std::_Exit(2);
			 if(!pool.wait()) std::_Exit(3);
		 }},
	};
	static Wait waiting;
	for(const auto &[what, wait] : waits) {
		waiting = wait;
		EXPECT_EQ(inBoundedChild([] {
			Log::setCallback([](Log::Level, const char *str) {
				messages().emplace_back(0, str);
				if(std::string(str) == "first\n") waiting("from the thread\n");
				messages().emplace_back(1, str);
			});
			Log::print(Log::Error, "first\n");
			const std::vector<std::pair<uint32_t, std::string>> expected = {
				{0, "first\n"}, {1, "first\n"}, {0, "from the thread\n"}, {1, "from the thread\n"}};
			return messages() == expected;
		}), 0) << what;
	}
}

// Threads that log at once while the callback, now and then, waits for another thread that logs:
// each message reaches the callback once, those of one thread in the order it logged them, and no
// two calls of the callback overlap.
TEST_F(LogTest, EveryMessageOnceAndInOrderWhileThreadsLogAtOnce) {
	EXPECT_EQ(inBoundedChild([] {
		constexpr uint32_t Threads = 6, Messages = 300;
		static std::atomic<uint32_t> inside{0}, overlaps{0};
		Log::setCallback([](Log::Level, const char *str) {
			if(inside.fetch_add(1) != 0) overlaps++;
			messages().emplace_back(0, str);
			unsigned thread = 0, number = 0;
			if(std::sscanf(str, "%u %u", &thread, &number) == 2 && number % 50 == 0) {
				inside--;
				std::thread([text = std::string(str)] { Log::print(Log::Error, ("joined " + text).c_str()); }).join();
				inside++;
			}
			inside--;
		});
		std::vector<std::thread> threads;
		for(uint32_t t = 0; t < Threads; t++) {
			threads.emplace_back([t] {
				for(uint32_t m = 0; m < Messages; m++) Log::print(Log::Error, (std::to_string(t) + " " + std::to_string(m)).c_str());
			});
		}
		for(std::thread &thread : threads) thread.join();
		std::vector<uint32_t> next(Threads, 0);
		uint32_t joined = 0;
		bool ordered = true;
		for(const auto &[level, text] : messages()) {
			unsigned thread = 0, number = 0;
			if(text.rfind("joined ", 0) == 0) joined++;
			else if(std::sscanf(text.c_str(), "%u %u", &thread, &number) != 2 || thread >= Threads || number != next[thread]++) ordered = false;
		}
		bool held = overlaps == 0 && ordered && next == std::vector<uint32_t>(Threads, Messages) && joined == Threads * Messages / 50;
		if(!held) std::fprintf(stderr, "overlaps %u, joined %u, in order %d\n", overlaps.load(), joined, int(ordered));
		return held;
	}), 0);
}

namespace {

// Messages "<thread> <number>\n" that threads logged, counts[thread] each, as they reached the
// callback and the stream (where lines of other forms are left out): whether each came once, those
// of one thread in each of the two in the order it logged them. streamed: how many in the stream.
bool eachOnceInOrder(const std::vector<std::string> &received, const std::string &text, const std::vector<uint32_t> &counts, uint32_t &streamed) {
	uint32_t threads = static_cast<uint32_t>(counts.size());
	std::vector<std::string> stream;
	for(size_t begin = 0, end; begin < text.size(); begin = end + 1) {
		end = text.find('\n', begin);
		if(end == std::string::npos) end = text.size();
		stream.push_back(text.substr(begin, end - begin) + "\n");
	}
	std::vector<std::vector<bool>> seen;
	for(uint32_t count : counts) seen.emplace_back(count, false);
	bool held = true;
	streamed = 0;
	for(const std::vector<std::string> *each : {&received, static_cast<const std::vector<std::string> *>(&stream)}) {
		std::vector<int64_t> last(threads, -1);
		for(const std::string &message : *each) {
			unsigned thread = 0, number = 0;
			char end = 0;
			if(std::sscanf(message.c_str(), "%u %u%c", &thread, &number, &end) != 3 || end != '\n' || thread >= threads || number >= counts[thread]) continue;
			held = held && !seen[thread][number] && number > last[thread];
			seen[thread][number] = true;
			last[thread] = number;
			streamed += each == &stream;
		}
	}
	for(const std::vector<bool> &thread : seen) held = held && std::find(thread.begin(), thread.end(), false) == thread.end();
	if(!held) std::fprintf(stdout, "a message lost, twice or out of order\n");
	// (the scene's child ends without flushing its streams)
	std::fflush(stdout);
	return held;
}
bool eachOnceInOrder(const std::vector<std::string> &received, const std::string &text, uint32_t threads, uint32_t count, uint32_t &streamed) {
	return eachOnceInOrder(received, text, std::vector<uint32_t>(threads, count), streamed);
}

std::string numbered(uint32_t thread, uint32_t number) { return std::to_string(thread) + " " + std::to_string(number) + "\n"; }

} // namespace

// The first print's callback waits while four threads log more than MaxHanded messages between
// them without pause, and one of them forks a child that logs. The print hands on its own message
// and the first MaxHanded of theirs, all that waited for it; the rest went to the stream at once,
// so no thread waited, nothing is lost, and the next print takes a turn of its own. The child starts
// without the parent's messages and logs to the callback.
TEST_F(LogTest, APrintHandsOnABoundedShareOfWhatOthersLog) {
	EXPECT_EQ(inBoundedChild([] {
		constexpr uint32_t Threads = 4, Messages = Log::MaxHanded / 2;
		static std::vector<std::string> received;
		static std::thread::id printing;
		static uint32_t handed_on = 0;
		static unsigned long long most_waiting = 0, waiting_after = 0;
		static std::atomic<int> child_status{-1};
		StreamToFile stream;
		printing = std::this_thread::get_id();
		Log::setCallback([](Log::Level, const char *str) {
			most_waiting = std::max(most_waiting, kalvoren_log_waiting());
			received.emplace_back(str);
			if(std::this_thread::get_id() == printing && received.size() > 1 && received.back() != "last\n") handed_on++;
			if(received.back() != "first\n") return;
			std::vector<std::thread> threads;
			for(uint32_t t = 0; t < Threads; t++) {
				threads.emplace_back([t] {
					for(uint32_t m = 0; m < Messages; m++) Log::print(Log::Error, numbered(t, m).c_str());
					if(t != 0) return;
					pid_t child = fork();
					if(child == 0) {
						alarm(10);
						received.clear();
						Log::print(Log::Error, "child\n");
						_exit(received == std::vector<std::string>{"child\n"} && kalvoren_log_waiting() == 0 ? 0 : 1);
					}
					int status = -1;
					if(child > 0 && waitpid(child, &status, 0) == child) child_status = status;
				});
			}
			// they never wait for this callback
			for(std::thread &thread : threads) thread.join();
			// the most that ever waited: nothing left it meanwhile
			waiting_after = kalvoren_log_waiting();
			most_waiting = std::max(most_waiting, waiting_after);
		});
		Log::print(Log::Error, "first\n");
		bool handed = handed_on == Log::MaxHanded && waiting_after == Log::MaxHanded && most_waiting == Log::MaxHanded &&
			kalvoren_log_waiting() == 0 && received.size() == Log::MaxHanded + 1;
		Log::print(Log::Error, "last\n");
		uint32_t streamed = 0;
		bool once = eachOnceInOrder(received, stream.text(), Threads, Messages, streamed);
		bool held = handed && once && received.back() == "last\n" && streamed == Threads * Messages - Log::MaxHanded && child_status == 0;
		if(!held) {
			std::fprintf(stdout, "handed on %u, waiting %llu at most, %llu after, streamed %u, child %d\n", handed_on, most_waiting, waiting_after,
						 streamed, child_status.load());
			std::fflush(stdout);
		}
		return held;
	}), 0);
}

// Four threads log without pause while the callback now and then logs too (to the stream): every
// print returns having called the callback for at most MaxHanded messages of others, no more wait
// for it, each message reaches the callback or the stream once, and those of one thread each of
// them in the order it logged them.
TEST_F(LogTest, ThreadsThatLogWithoutPauseEachHandOnABoundedShare) {
	EXPECT_EQ(inBoundedChild([] {
		constexpr uint32_t Threads = 4, Messages = 5000, Echoed = 64;
		static std::vector<std::string> received;
		static thread_local int self = -1;
		static thread_local uint32_t for_others = 0;
		static unsigned long long most_waiting = 0;
		static uint32_t echoes = 0;
		static std::atomic<uint32_t> most_for_others{0};
		StreamToFile stream;
		Log::setCallback([](Log::Level, const char *str) {
			most_waiting = std::max(most_waiting, kalvoren_log_waiting());
			received.emplace_back(str);
			unsigned thread = 0, number = 0;
			if(std::sscanf(str, "%u %u", &thread, &number) != 2) return;
			if(static_cast<int>(thread) != self) for_others++;
			if(number % Echoed == 0) {
				echoes++;
				Log::print(Log::Error, ("from the callback " + std::string(str)).c_str());
			}
		});
		std::vector<std::thread> threads;
		for(uint32_t t = 0; t < Threads; t++) {
			threads.emplace_back([t] {
				self = static_cast<int>(t);
				for(uint32_t m = 0; m < Messages; m++) {
					for_others = 0;
					Log::print(Log::Error, numbered(t, m).c_str());
					uint32_t most = most_for_others.load();
					while(for_others > most && !most_for_others.compare_exchange_weak(most, for_others)) {
					}
				}
			});
		}
		for(std::thread &thread : threads) thread.join();
		uint32_t streamed = 0;
		bool once = eachOnceInOrder(received, stream.text(), Threads, Messages, streamed);
		size_t streamed_echoes = stream.count("from the callback ");
		bool held = once && most_for_others <= Log::MaxHanded && most_waiting <= Log::MaxHanded && streamed_echoes == echoes &&
			received.size() + streamed == Threads * Messages;
		if(!held) {
			std::fprintf(stdout, "for others %u at most, waiting %llu at most, echoes %zu of %u\n", most_for_others.load(), most_waiting,
						 streamed_echoes, echoes);
			std::fflush(stdout);
		}
		return held;
	}), 0);
}

namespace {

// Callbacks of generations that a test replaces one by one while threads log: each holds a block of
// its own, which goes once it is replaced, and counts the calls under way and those that began once it
// was replaced, when none may.
struct Generations {
	static constexpr uint32_t Count = 16;
	struct Held {
		uint32_t generation;
		std::vector<std::string> *received;
	};
	static inline std::atomic<uint32_t> inside[Count];
	static inline std::atomic<bool> retired[Count];
	static inline std::atomic<uint32_t> late{0}, busy{0}, contended{0};
	static inline Held *held[Count];
	static inline std::vector<std::string> received;

	static Log::Callback make(uint32_t generation) {
		Held *block = held[generation] = new Held{generation, &received};
		return Log::Callback([block](Log::Level, const char *str) {
			uint32_t each = block->generation;
			inside[each]++;
			if(retired[each]) late++;
			block->received->emplace_back(str);
			inside[each]--;
		});
	}
	// Sets next in the place of the generation's callback, which must then be done with.
	static void replace(uint32_t generation, const Log::Callback &next) {
		if(inside[generation] != 0 || kalvoren_log_waiting() != 0) contended++;
		Log::setCallback(next);
		retired[generation] = true;
		if(inside[generation] != 0) busy++;
		delete held[generation];
	}
};

} // namespace

// Eight threads log without pause to a slow callback while it is replaced again and again, by another
// or by none: once setCallback returns, the callback it replaced is in no call and begins none, so
// what it holds may go (each generation's block goes at once); every message reaches a callback or the
// stream once, those of one thread each in the order it logged them.
TEST_F(LogTest, ACallbackReplacedIsDoneOnceSetCallbackReturns) {
	static bool by_none;
	for(bool none : {false, true}) {
		by_none = none;
		EXPECT_EQ(inBoundedChild([] {
			constexpr uint32_t Threads = 8;
			using G = Generations;
			StreamToFile stream;
			Log::setCallback(G::make(0));
			std::atomic<bool> stop{false};
			std::vector<uint32_t> counts(Threads, 0);
			std::vector<std::thread> threads;
			for(uint32_t t = 0; t < Threads; t++) {
				threads.emplace_back([t, &stop, &counts] {
					// until every change was made, while they were made
					while(!stop) Log::print(Log::Error, numbered(t, counts[t]++).c_str());
				});
			}
			for(uint32_t g = 1; g < G::Count; g++) {
				std::this_thread::sleep_for(std::chrono::milliseconds(2));
				if(by_none) {
					G::replace(g - 1, Log::Callback());
					std::this_thread::sleep_for(std::chrono::milliseconds(1));
					Log::setCallback(G::make(g));
				} else {
					G::replace(g - 1, G::make(g));
				}
			}
			G::replace(G::Count - 1, Log::Callback());
			stop = true;
			for(std::thread &thread : threads) thread.join();
			uint32_t streamed = 0;
			bool once = eachOnceInOrder(G::received, stream.text(), counts, streamed);
			bool held = once && G::late == 0 && G::busy == 0 && G::contended != 0;
			if(!held) {
				std::fprintf(stdout, "late calls %u, replaced while in a call %u, replaced while called %u of %u\n", G::late.load(), G::busy.load(),
							 G::contended.load(), G::Count);
				std::fflush(stdout);
			}
			return held;
		}), 0) << (none ? "replaced by none" : "replaced by another");
	}
}

// A callback that replaces itself while eight threads log: the call returns at once, as no thread can
// wait for its own call; that call is the last of the callback, and the messages handed on for it go to
// the new one, nothing lost, each thread's in order.
TEST_F(LogTest, ACallbackThatReplacesItself) {
	EXPECT_EQ(inBoundedChild([] {
		constexpr uint32_t Threads = 8, Messages = 3000;
		static std::vector<std::string> received;
		static std::atomic<uint32_t> late{0}, handed_on{0}, after{0};
		static std::atomic<bool> replaced{false};
		StreamToFile stream;
		Log::setCallback([](Log::Level, const char *str) {
			if(replaced) late++;
			received.emplace_back(str);
			std::this_thread::sleep_for(std::chrono::microseconds(20));
			if(received.size() != 2000) return;
			handed_on = static_cast<uint32_t>(kalvoren_log_waiting());
			Log::setCallback([](Log::Level, const char *str) {
				received.emplace_back(str);
				after++;
			});
			replaced = true;
		});
		std::vector<std::thread> threads;
		for(uint32_t t = 0; t < Threads; t++) {
			threads.emplace_back([t] {
				for(uint32_t m = 0; m < Messages; m++) Log::print(Log::Error, numbered(t, m).c_str());
			});
		}
		for(std::thread &thread : threads) thread.join();
		Log::setCallback(Log::Callback());
		uint32_t streamed = 0;
		bool once = eachOnceInOrder(received, stream.text(), Threads, Messages, streamed);
		bool held = once && replaced && late == 0 && handed_on != 0 && after >= handed_on;
		if(!held) {
			std::fprintf(stdout, "late calls %u, handed on at the change %u, calls of the new one %u\n", late.load(), handed_on.load(), after.load());
			std::fflush(stdout);
		}
		return held;
	}), 0);
}

// A callback that calls the engine back about what the call that logged works on: the call logs
// once it has let its locks go. One row a call that logged under a lock of its own.
TEST_F(LogTest, ACallbackThatCallsBackTheCallThatLogged) {
	static const std::pair<const char *, bool (*)()> calls[] = {
		{"a shader cache loaded where no cache is set, whose log asks for a macro", [] {
			 Shader::clearCache();
			 Blob cache;
			 if(!Shader::setCache("log test") || !Shader::saveCache(String("hash"), cache) || !cache.seek(0)) return false;
			 Shader::clearCache();
			 Log::setCallback([](Log::Level, const char *str) {
				 messages().emplace_back(Shader::isMacro("LOG_TEST"), str);
			 });
			 return !Shader::loadCache(String("hash"), cache) && messages().size() == 1 &&
				 messages()[0].second.find("no cache is set") != std::string::npos;
		 }},
	};
	for(const auto &[what, call] : calls) EXPECT_EQ(inBoundedChild(call), 0) << what;
}

TEST_F(LogTest, ThePrintsAreJournaled) {
	Journal::clear();
	Journal::setEnabled(true);
	Log::setCallback(collect);
	Log::print("a");
	Log::print(Log::Warning, "b");
	Log::printe(Log::Error, "c");
	Log::lockCallback();
	Log::unlockCallback();
	Journal::setEnabled(false);
	EXPECT_STREQ(kalvoren_journal_text(), "Log::print(a)\nLog::print(2, b)\nLog::printe(1, c)\nLog::lockCallback()\nLog::unlockCallback()\n");
	Journal::clear();
}

TEST(Time, MonotonicClockAndSleep) {
	timespec before = {}, after = {};
	clock_gettime(CLOCK_MONOTONIC, &before);
	uint64_t now = Time::current();
	float64_t seconds = Time::seconds();
	clock_gettime(CLOCK_MONOTONIC, &after);
	EXPECT_GE(now, uint64_t(before.tv_sec) * 1000000 + uint64_t(before.tv_nsec) / 1000);
	EXPECT_LE(now, uint64_t(after.tv_sec) * 1000000 + uint64_t(after.tv_nsec) / 1000);
	EXPECT_GE(seconds, now * 1e-6);
	EXPECT_LE(seconds, after.tv_sec + after.tv_nsec * 1e-9);

	uint64_t start = Time::current();
	Time::sleep(20 * Time::MSeconds);
	EXPECT_GE(Time::current() - start, 20u * Time::MSeconds) << "sleeps at least that long";
	EXPECT_EQ(uint32_t(Time::Seconds), 1000000u);
}

namespace {

class SystemTest : public testing::Test {
protected:
	void TearDown() override { unsetenv("KALVOREN_TEST_VARIABLE"); }
	TempFolder folder;
};

} // namespace

TEST_F(SystemTest, Environment) {
	EXPECT_TRUE(System::setEnvironment("KALVOREN_TEST_VARIABLE", "value one"));
	EXPECT_STREQ(std::getenv("KALVOREN_TEST_VARIABLE"), "value one");
	EXPECT_STREQ(System::getEnvironment("KALVOREN_TEST_VARIABLE").get(), "value one");
	EXPECT_TRUE(System::setEnvironment(String("KALVOREN_TEST_VARIABLE"), ""));
	EXPECT_STREQ(System::getEnvironment(String("KALVOREN_TEST_VARIABLE")).get(), "");
	EXPECT_TRUE(System::setEnvironment("KALVOREN_TEST_VARIABLE", nullptr));
	EXPECT_EQ(std::getenv("KALVOREN_TEST_VARIABLE"), nullptr);
	EXPECT_STREQ(System::getEnvironment("KALVOREN_TEST_VARIABLE").get(), "");

	const char *bad[] = {"", "A=B", nullptr};
	for(const char *name : bad) EXPECT_FALSE(System::setEnvironment(name, "x"));
	EXPECT_FALSE(System::setEnvironment(withNul("KALVOREN_TEST_VARIABLE"), "x"));
	EXPECT_EQ(std::getenv("KALVOREN_TEST_VARIABLE"), nullptr) << "the name cut at the NUL was not set";
	EXPECT_STREQ(System::getEnvironment(withNul("HOME")).get(), "");
}

TEST_F(SystemTest, Libraries) {
	void *libc = System::loadLibrary("libc.so.6");
	ASSERT_NE(libc, nullptr);
	auto length = reinterpret_cast<size_t (*)(const char *)>(System::getFunction(libc, "strlen"));
	ASSERT_NE(length, nullptr);
	EXPECT_EQ(length("four"), 4u);
	EXPECT_EQ(System::getFunction(libc, String("strlen")), reinterpret_cast<void *>(length));
	EXPECT_EQ(System::getFunction(libc, "no_such_function_here"), nullptr);
	EXPECT_EQ(System::getFunction(libc, withNul("strlen")), nullptr);

	// only handles that loadLibrary gave are used
	int local = 0;
	void *bogus[] = {nullptr, &local, reinterpret_cast<void *>(uintptr_t(16)), reinterpret_cast<char *>(libc) + 1};
	for(void *handle : bogus) {
		EXPECT_EQ(System::getFunction(handle, "strlen"), nullptr);
		System::closeLibrary(handle);
	}
	void *again = System::loadLibrary(String("libc.so.6"));
	EXPECT_EQ(again, libc);
	System::closeLibrary(again);
	EXPECT_NE(System::getFunction(libc, "strlen"), nullptr) << "still loaded once";
	System::closeLibrary(libc);
	EXPECT_EQ(System::getFunction(libc, "strlen"), nullptr) << "a closed handle is no longer taken";
	System::closeLibrary(libc);

	EXPECT_EQ(System::loadLibrary("libkalvoren-no-such-library.so"), nullptr);
	EXPECT_EQ(System::loadLibrary(""), nullptr);
	EXPECT_EQ(System::loadLibrary(withNul("libc.so.6")), nullptr);
}

TEST_F(SystemTest, Programs) {
	setenv("KALVOREN_TEST_VARIABLE", "a b", 1);
	struct Case {
		const char *command;
		bool result;
	};
	const Case cases[] = {
		{"true", true},
		{"false", false},
		{"  true  ", true},
		{"kalvoren-no-such-program", false},
		{"", false},
		{"   ", false},
		{"sh -c 'exit 3'", false},
		{"sh -c 'test \"$KALVOREN_TEST_VARIABLE\" = \"a b\"'", true},
		{"sh -c \"test \\\"$KALVOREN_TEST_VARIABLE\\\" = 'a b'\"", true},
		{"test a\\ b = 'a b'", true},
		{"test \"\" = ''", true},
		{"test $HOME = '$HOME'", true},   // nothing is expanded
		{"true ; false", true},           // no shell: ";" is an argument
		{"false || true", false},
		{"sh -c 'unterminated", false},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.command);
		EXPECT_EQ(System::exec(c.command, true), c.result);
	}
	EXPECT_TRUE(System::exec(String("true"), true));
	EXPECT_FALSE(System::exec(withNul("true"), true));
	EXPECT_FALSE(System::exec(static_cast<const char *>(nullptr)));
	EXPECT_FALSE(System::exec("kalvoren-no-such-program")) << "a program that cannot start fails without waiting too";

	std::string mark = folder.path("mark");
	ASSERT_TRUE(System::exec(("touch " + mark).c_str()));
	for(int i = 0; i < 500 && !std::filesystem::exists(mark); i++) Time::sleep(10 * Time::MSeconds);
	EXPECT_TRUE(std::filesystem::exists(mark)) << "the program ran on its own";

	// no desktop session here
	unsetenv("DISPLAY");
	unsetenv("WAYLAND_DISPLAY");
	EXPECT_FALSE(System::open(mark.c_str()));
	EXPECT_FALSE(System::open(String(mark.c_str())));
}

TEST_F(SystemTest, ProgramsAreJournaledWithTheirForm) {
	Journal::clear();
	Journal::setEnabled(true);
	System::exec("true");
	System::exec(String("true"), true);
	System::open("x");
	System::open(String("y"));
	Journal::setEnabled(false);
	EXPECT_STREQ(kalvoren_journal_text(), "System::exec(true, 0)\nSystem::exec(String true, 1)\nSystem::open(x)\nSystem::open(String y)\n");
	Journal::clear();
}

TEST(System, ThreadID) {
	uint32_t main_id = System::getThreadID();
	EXPECT_EQ(main_id, static_cast<uint32_t>(gettid()));
	uint32_t other = 0;
	std::thread([&] { other = System::getThreadID(); }).join();
	EXPECT_NE(other, 0u);
	EXPECT_NE(other, main_id);
}
