#include "system/Async.h"

#include "runtime/Accessor.h"
#include "runtime/ObjectUse.h"
#include "runtime/Wrapper.h"

namespace Kalvoren {

namespace {

constexpr initproc Async_init = constructor<"Async">(overload<"(void)">([] { return Async(); }));

// init (which joins the threads it started when the system refuses more), shutdown, clear, check and
// wait run without the interpreter lock, as they may wait for the pool's tasks, which may call
// scripts back; the getters only read the pool's state and keep it. A wait for the tasks is one
// of the ways the holds follow (a task that would wait for what the waiting thread's call holds
// is refused), for as long as the engine waits (PyPoolWait); a shutdown from one of the pool's own
// threads waits for none.
constexpr auto Async_members = classMembers(
	method<"Async::init">(overload<"(uint32_t num) -> bool", "|I", 0u>(withoutLock([](Async &async, uint32_t num) { return async.init(num); }))),
	method<"Async::shutdown">(overload<"(void) -> bool">(withoutLock([](Async &async) {
		PyPoolWait waiting(async.getPoolKey());
		return async.shutdown();
	}))),
	method<"Async::isInitialized">(overload<"(void) -> bool">(withLock([](Async &async) { return async.isInitialized(); }))),
	staticAccessor<Async, "getNumCores", "(void) -> uint32_t", "num_cores">([] { return Async::getNumCores(); }),
	accessor<"getNumThreads", "(void) -> uint32_t", "num_threads">(withLock(memberCall<&Async::getNumThreads>)),
	method<"Async::clear">(overload<"(void) -> void">(withoutLock([](Async &async) { async.clear(); }))),
	method<"Async::getNumTasks">(
		overload<"(bool check) -> uint32_t", "|i", false>(withLock([](Async &async, bool check) { return async.getNumTasks(check); }))),
	property<"num_tasks">(withLock([](Async &async) { return async.getNumTasks(false); })),
	method<"Async::check">(overload<"(void) -> bool">(withoutLock([](Async &async) { return async.check(); }))),
	method<"Async::wait">(overload<"(void) -> bool">(withoutLock([](Async &async) {
		PyPoolWait waiting(async.getPoolKey());
		return async.wait();
	}))));

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(Async, {.init = Async_init, .methods = Async_members.methods, .getsets = Async_members.getsets})
