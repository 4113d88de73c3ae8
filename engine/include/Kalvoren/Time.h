// The engine clock: microseconds of the system's monotonic clock, and sleeping.
#pragma once

#include <Kalvoren/Base.h>

namespace Kalvoren {

class KALVOREN_API Time {
public:
	// Microseconds per unit.
	enum : uint32_t {
		Seconds = 1000000,
		MSeconds = 1000,
		USeconds = 1,
	};

	Time() = delete;

	// Microseconds of the monotonic clock (CLOCK_MONOTONIC: it never steps back and does not
	// follow changes of the wall clock).
	static uint64_t current();
	// The same clock in seconds.
	static float64_t seconds();
	// Sleeps for at least usec microseconds.
	static void sleep(uint32_t usec);
};

} // namespace Kalvoren

// The test hook of the window script: the engine clock stands at usec microseconds until set
// again; a negative value gives back the system's clock.
extern "C" {
KALVOREN_API void kalvoren_clock_set(long long usec);
}
