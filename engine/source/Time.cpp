#include <Kalvoren/Time.h>
#include <Kalvoren/Journal.h>

#include <atomic>
#include <cerrno>
#include <ctime>

namespace Kalvoren {

namespace {
// Microseconds of the virtual clock that the window script drives; negative: the system's clock.
std::atomic<int64_t> virtual_clock{-1};

timespec now() {
	timespec ts = {};
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return ts;
}
} // namespace

uint64_t Time::current() {
	if(int64_t usec = virtual_clock.load(std::memory_order_relaxed); usec >= 0) return static_cast<uint64_t>(usec);
	timespec ts = now();
	return static_cast<uint64_t>(ts.tv_sec) * Seconds + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

float64_t Time::seconds() {
	if(int64_t usec = virtual_clock.load(std::memory_order_relaxed); usec >= 0) return static_cast<float64_t>(usec) / float64_t(Seconds);
	timespec ts = now();
	return static_cast<float64_t>(ts.tv_sec) + static_cast<float64_t>(ts.tv_nsec) * 1e-9;
}

void Time::sleep(uint32_t usec) {
	Journal::record("Time::sleep(%u)", usec);
	timespec left = {static_cast<time_t>(usec / Seconds), static_cast<long>(usec % Seconds) * 1000};
	// a signal cuts nanosleep short; the rest is slept on
	while(nanosleep(&left, &left) != 0 && errno == EINTR) {
	}
}

} // namespace Kalvoren

extern "C" void kalvoren_clock_set(long long usec) { Kalvoren::virtual_clock.store(usec >= 0 ? usec : -1); }
