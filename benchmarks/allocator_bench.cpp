// The engine allocator against the system's malloc, and engine String appends against std::string,
// on one thread and on eight at once: the time of one operation on each thread, the ratio of ours to
// the peer's (below 1 is faster), and what one operation costs on eight threads against one (1 where
// the threads do not slow each other down). The runs of all cases are interleaved and each case's
// fastest run counts, so that other load on the machine weighs as little as possible.
// Usage: allocator_bench [runs]
#include <Kalvoren/Allocator.h>
#include <Kalvoren/String.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace Kalvoren;

namespace {

constexpr uint32_t ThreadCounts[] = {1, 8};

void engineBlocks(size_t count) {
	for(size_t i = 0; i < count; i++) {
		void *block = Allocator::allocate(64);
		benchmark::DoNotOptimize(block);
		Allocator::free(block, 64);
	}
}

void systemBlocks(size_t count) {
	for(size_t i = 0; i < count; i++) {
		void *block = std::malloc(64);
		benchmark::DoNotOptimize(block);
		std::free(block);
	}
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
	double fastest[std::size(ThreadCounts)];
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

} // namespace

int main(int argc, char **argv) {
	int runs = argc > 1 ? std::atoi(argv[1]) : 9;
	if(runs < 1) {
		std::fprintf(stderr, "usage: %s [runs]\n", argv[0]);
		return 1;
	}
	// pairs: ours, then the peer it is compared with
	Case cases[] = {
		{"Allocator allocate+free 64 B", 400000, engineBlocks, {}},
		{"malloc+free 64 B", 400000, systemBlocks, {}},
		{"String append (1-4 bytes)", 480000, appends<String>, {}},
		{"std::string append (1-4 bytes)", 480000, appends<std::string>, {}},
	};
	for(Case &test : cases) std::fill(std::begin(test.fastest), std::end(test.fastest), std::numeric_limits<double>::infinity());
	for(int run = 0; run < runs; run++) {
		for(size_t c = 0; c < std::size(ThreadCounts); c++) {
			for(Case &test : cases) test.fastest[c] = std::min(test.fastest[c], timeRun(test, ThreadCounts[c]));
		}
	}

	std::printf("ns per operation on each thread, fastest of %d runs\n", runs);
	std::printf("%-32s %10s %10s %10s\n", "", "1 thread", "8 threads", "8 / 1");
	for(size_t c = 0; c < std::size(cases); c += 2) {
		for(const Case &test : {cases[c], cases[c + 1]}) {
			std::printf("%-32s %10.1f %10.1f %10.2f\n", test.name, test.fastest[0], test.fastest[1], test.fastest[1] / test.fastest[0]);
		}
		std::printf("%-32s %10.2f %10.2f\n\n", "  ratio, ours / peer", cases[c].fastest[0] / cases[c + 1].fastest[0],
			cases[c].fastest[1] / cases[c + 1].fastest[1]);
	}
	return 0;
}
