#include <Kalvoren/Time.h>
#include <Kalvoren/Journal.h>

#include <cerrno>
#include <ctime>

namespace Kalvoren {

namespace {
timespec now() {
	timespec ts = {};
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return ts;
}
} // namespace

uint64_t Time::current() {
	timespec ts = now();
	return static_cast<uint64_t>(ts.tv_sec) * Seconds + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

float64_t Time::seconds() {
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
