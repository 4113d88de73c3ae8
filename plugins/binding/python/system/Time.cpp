/*
 * Lets Python read the engine clock, sleep and use its unit constants.
 */
#include "system/Time.h"

#include "runtime/Wrapper.h"

namespace Kalvoren {

namespace {

// The sleep count is a 32-bit number of microseconds, so one call asks for at most 4294967295,
// about 71 minutes.
constexpr MethodDef Time_methods[] = {
	staticMethod<"Time::current">(overload<"(void) -> uint64_t">([] { return Time::current(); })),
	staticMethod<"Time::seconds">(overload<"(void) -> float64_t">([] { return Time::seconds(); })),
	staticMethod<"Time::sleep">(overload<"(uint32_t usec) -> void", "I">([](uint32_t usec) { Time::sleep(usec); })),
};

const Constant Time_constants[] = {{"Seconds", Time::Seconds}, {"MSeconds", Time::MSeconds}, {"USeconds", Time::USeconds}};

} // namespace

} // namespace Kalvoren

KALVOREN_STATIC_DEFINE(Time, {.methods = Time_methods, .constants = Time_constants})
