// The libraries the engine loads when a call first needs one: each test runs in a process of its
// own, so the calls here are the first ones.
#include <Kalvoren/Blob.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace Kalvoren;

namespace {

// SHA1 of "first use"
constexpr const char *Expected = "55c961fc76eae92dd90b4ae5ddadf8fff0c1bc93";

} // namespace

TEST(FirstUse, ThreadsFirstCallingOneFunctionTogetherAllGetItsAnswer) {
	constexpr int Count = 16;
	std::vector<std::string> digests(Count);
	std::atomic<int> waiting{Count};
	std::vector<std::thread> threads;
	for(int i = 0; i < Count; i++) {
		threads.emplace_back([&, i] {
			waiting.fetch_sub(1);
			while(waiting.load() > 0) std::this_thread::yield();
			digests[i] = Blob::getSHA1("first use", 9).get();
		});
	}
	for(std::thread &thread : threads) thread.join();
	for(const std::string &digest : digests) EXPECT_EQ(digest, Expected);
}
