#include "system/Async.h"

#include "runtime/Wrapper.h"

namespace Kalvoren {

namespace {

// Waiting for the pool runs without the interpreter lock: its tasks may call scripts back. The
// wait works on a copy of the handle, since another thread may replace the object meanwhile.
template <bool (Async::*Wait)()> bool waitUnlocked(Async &async) {
	Async pool = async;
	return callUnlocked([&] { return (pool.*Wait)(); });
}

const initproc Async_init = constructor<"Async">(overload<"(void)">([] { return Async(); }));

const PyMethodDef Async_methods[] = {
	method<"Async::init">(overload<"(uint32_t num) -> bool", "|I", 0u>([](Async &async, uint32_t num) { return async.init(num); })),
	method<"Async::shutdown">(overload<"(void) -> bool">([](Async &async) { return waitUnlocked<&Async::shutdown>(async); })),
	method<"Async::isInitialized">(overload<"(void) -> bool">([](Async &async) { return async.isInitialized(); })),
	staticMethod<"Async::getNumCores">(overload<"(void) -> uint32_t">([] { return Async::getNumCores(); })),
	method<"Async::getNumThreads">(overload<"(void) -> uint32_t">([](Async &async) { return async.getNumThreads(); })),
	method<"Async::clear">(overload<"(void) -> void">([](Async &async) { async.clear(); })),
	method<"Async::getNumTasks">(
		overload<"(bool check) -> uint32_t", "|i", false>([](Async &async, bool check) { return async.getNumTasks(check); })),
	method<"Async::check">(overload<"(void) -> bool">([](Async &async) { return waitUnlocked<&Async::check>(async); })),
	method<"Async::wait">(overload<"(void) -> bool">([](Async &async) { return waitUnlocked<&Async::wait>(async); })),
};

const PyGetSetDef Async_getsets[] = {
	property<"num_cores">([](Async &) { return Async::getNumCores(); }),
	property<"num_threads">([](Async &async) { return async.getNumThreads(); }),
	property<"num_tasks">([](Async &async) { return async.getNumTasks(false); }),
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(Async, {.init = Async_init, .methods = Async_methods, .getsets = Async_getsets})
