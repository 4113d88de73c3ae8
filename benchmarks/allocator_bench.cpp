// The engine allocator against the system's malloc, and engine String appends against std::string,
// on one thread and on several at once: the time of one operation on each thread, the ratio of ours
// to the peer's (below 1 is faster), and what one operation costs on the threads against one (1
// where the threads do not slow each other down). The allocator is measured with one live block (each
// allocation freed at once) and with 256 live blocks of random sizes on each thread, one of them freed
// and another allocated in its place at each operation. The runs of all cases are interleaved and
// each case's median counts. Run it on idle cores: threads that share a core wait for each other,
// which reads as a cost the allocator does not have (8 threads on 6 free cores read 2-3x on their own).
// Usage: allocator_bench [runs] [threads]    (default: 9 runs, 8 threads)
#include <Kalvoren/Allocator.h>
#include <Kalvoren/String.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace Kalvoren;

namespace {

void *engineAllocate(size_t size) { return Allocator::allocate(size); }
void engineFree(void *block, size_t size) { Allocator::free(block, size); }
void *systemAllocate(size_t size) { return std::malloc(size); }
void systemFree(void *block, size_t) { std::free(block); }

template <void *(*Allocate)(size_t), void (*Free)(void *, size_t)> void oneBlock(size_t count) {
	for(size_t i = 0; i < count; i++) {
		void *block = Allocate(64);
		benchmark::DoNotOptimize(block);
		Free(block, 64);
	}
}

// The blocks a program holds at once while it works: each operation frees one, picked at random,
// and allocates another of a random size in its place.
constexpr size_t LiveBlocks = 256;
constexpr size_t SmallestBlock = 16;
constexpr size_t LargestBlock = 4096;

template <void *(*Allocate)(size_t), void (*Free)(void *, size_t)> void liveBlocks(size_t count) {
	// the same sequence on every thread and on both sides
	uint64_t state = 0x9e3779b97f4a7c15ull;
	auto next = [&state] {
		state ^= state << 13;
		state ^= state >> 7;
		state ^= state << 17;
		return state;
	};
	auto sizeOf = [](uint64_t random) { return SmallestBlock + size_t(random >> 40) % (LargestBlock - SmallestBlock + 1); };
	std::array<std::pair<void *, size_t>, LiveBlocks> held;
	for(auto &[block, size] : held) {
		size = sizeOf(next());
		block = Allocate(size);
	}
	for(size_t i = 0; i < count; i++) {
		uint64_t random = next();
		auto &[block, size] = held[random % LiveBlocks];
		Free(block, size);
		size = sizeOf(random);
		block = Allocate(size);
		benchmark::DoNotOptimize(block);
	}
	for(auto &[block, size] : held) Free(block, size);
}

// Texts of about 40 bytes built from short pieces and dropped, as a script's loop builds its lines.
const char *const pieces[] = {"a", "bc", "def", " ", "ghij", "k"};
constexpr size_t AppendsPerText = 24;

const char *bytesOf(const String &text) { return text.get(); }
const char *bytesOf(const std::string &text) { return text.data(); }

template <class Text> void appends(size_t count) {
	for(size_t i = 0; i < count; i += AppendsPerText) {
		Text text;
		for(size_t j = 0; j < AppendsPerText; j++) text.append(pieces[j % std::size(pieces)]);
		const char *bytes = bytesOf(text);
		benchmark::DoNotOptimize(bytes);
	}
}

struct Case {
	const char *name;
	size_t count;  // operations on each thread in one run
	void (*run)(size_t count);
	double aim;  // for the cost on all threads against one, 0 for none
	std::vector<double> times[2];  // of each run: on one thread, on all
};

// Nanoseconds per operation on each thread, averaged over the threads, which start together.
double timeRun(const Case &test, uint32_t threads) {
	std::atomic<uint32_t> ready{0};
	std::atomic<bool> start{false};
	std::vector<double> times(threads);
	std::vector<std::thread> workers;
	for(uint32_t t = 0; t < threads; t++) {
		workers.emplace_back([&, t] {
			ready++;
			while(!start.load()) std::this_thread::yield();
			auto begin = std::chrono::steady_clock::now();
			test.run(test.count);
			times[t] = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begin).count() / double(test.count);
		});
	}
	while(ready.load() < threads) std::this_thread::yield();
	start = true;
	for(std::thread &worker : workers) worker.join();
	double sum = 0.0;
	for(double time : times) sum += time;
	return sum / threads;
}

double median(std::vector<double> values) {
	std::sort(values.begin(), values.end());
	size_t middle = values.size() / 2;
	return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

} // namespace

int main(int argc, char **argv) {
	int runs = argc > 1 ? std::atoi(argv[1]) : 9;
	int threads = argc > 2 ? std::atoi(argv[2]) : 8;
	if(argc > 3 || runs < 1 || threads < 1) {
		std::fprintf(stderr, "usage: %s [runs] [threads]\n", argv[0]);
		return 1;
	}
	const uint32_t thread_counts[2] = {1, uint32_t(threads)};
	// pairs: ours, then the peer it is compared with
	Case cases[] = {
		{"Allocator allocate+free 64 B", 400000, oneBlock<engineAllocate, engineFree>, 0.0, {}},
		{"malloc+free 64 B", 400000, oneBlock<systemAllocate, systemFree>, 0.0, {}},
		{"Allocator, 256 live, 16-4096 B", 400000, liveBlocks<engineAllocate, engineFree>, 3.0, {}},
		{"malloc, 256 live, 16-4096 B", 400000, liveBlocks<systemAllocate, systemFree>, 0.0, {}},
		{"String append (1-4 bytes)", 480000, appends<String>, 0.0, {}},
		{"std::string append (1-4 bytes)", 480000, appends<std::string>, 0.0, {}},
	};
	for(int run = 0; run < runs; run++) {
		for(size_t c = 0; c < std::size(thread_counts); c++) {
			for(Case &test : cases) test.times[c].push_back(timeRun(test, thread_counts[c]));
		}
	}

	std::printf("ns per operation on each thread, median of %d runs\n", runs);
	char many[32];
	std::snprintf(many, sizeof(many), "%d threads", threads);
	std::printf("%-32s %10s %10s %10s %8s\n", "", "1 thread", many, "many / 1", "aim");
	std::vector<const char *> missed;
	for(size_t c = 0; c < std::size(cases); c += 2) {
		double one[2], all[2];
		for(size_t side = 0; side < 2; side++) {
			const Case &test = cases[c + side];
			one[side] = median(test.times[0]);
			all[side] = median(test.times[1]);
			double scaling = all[side] / one[side];
			std::printf("%-32s %10.1f %10.1f %10.2f", test.name, one[side], all[side], scaling);
			if(test.aim > 0.0) std::printf("   <=%.2f", test.aim);
			std::printf("\n");
			if(test.aim > 0.0 && scaling > test.aim) missed.push_back(test.name);
		}
		std::printf("%-32s %10.2f %10.2f\n\n", "  ratio, ours / peer", one[0] / one[1], all[0] / all[1]);
	}
	for(const char *name : missed) std::printf("past the aim: %s\n", name);
	return 0;
}
