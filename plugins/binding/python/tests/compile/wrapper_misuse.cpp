// Statements of wrappers that must not build, one per MISUSE_CASE; case 0 is well formed. Each
// case is compiled alone by the test build and must stop with its own diagnostic.
#include "runtime/Accessor.h"
#include "runtime/Wrapper.h"
#include "system/Async.h"

using namespace Kalvoren;

#ifndef MISUSE_CASE
#define MISUSE_CASE 0
#endif

// what a call takes with the interpreter lock held, before it goes
constexpr auto takeOne = [](const Async &, uint32_t) { return 1; };

constexpr MethodDef methods[] = {
#if MISUSE_CASE == 0
	method<"Async::init">(overload<"(uint32_t num) -> bool", "|I", 0u>(withoutLock([](Async &async, uint32_t num) { return async.init(num); })),
		overload<"(const char* name, const void* data) -> bool", "sn">(withoutLock([](Async &, const char *, const void *) { return true; })),
		overload<"(const uint8_t* data, size_t size) -> bool", "nn">(withoutLock([](Async &, Address<const uint8_t *, "size">, size_t) { return true; })),
		errorLine<"(void) -> bool">()),
	method<"Async::wait">(overload<"(uint32_t num) -> bool", "I">(withoutLock<takeOne>([](Async &, uint32_t, Taken<int> taken) { return taken.value == 1; }))),
	staticMethod<"Async::make">(overload<"(int32_t argc, char** argv) -> bool", "O", Keywords{"argv"}>([](const TextList &) { return true; })),
#elif MISUSE_CASE == 1
	// text for a number
	method<"Async::init">(overload<"(int32_t num) -> bool", "s">(withoutLock([](Async &, int32_t) { return true; }))),
#elif MISUSE_CASE == 2
	// an unsigned unit for a float
	method<"Async::init">(overload<"(float32_t num) -> bool", "I">(withoutLock([](Async &, float) { return true; }))),
#elif MISUSE_CASE == 3
	// two units, one parameter
	method<"Async::init">(overload<"(int32_t a, int32_t b) -> bool", "ii">(withoutLock([](Async &, int32_t) { return true; }))),
#elif MISUSE_CASE == 4
	// an optional unit without its default
	method<"Async::init">(overload<"(int32_t a, uint32_t b) -> bool", "i|I">(withoutLock([](Async &, int32_t, uint32_t) { return true; }))),
#elif MISUSE_CASE == 5
	// the line names one parameter, the format has two units
	method<"Async::init">(overload<"(int32_t a) -> bool", "ii">(withoutLock([](Async &, int32_t, int32_t) { return true; }))),
#elif MISUSE_CASE == 6
	// a method of one class stated on another class's object
	method<"Date::init">(overload<"(void) -> bool">(withoutLock([](Async &async) { return async.isInitialized(); }))),
#elif MISUSE_CASE == 7
	// an out-pointer that is not optional
	method<"Async::init">(overload<"(bool* status) -> bool", "O">(withoutLock([](Async &, bool *) { return true; }))),
#elif MISUSE_CASE == 8
	// a task pool that is not optional
	method<"Async::init">(overload<"(Async* async) -> bool", "O">(withoutLock([](Async &, Async *) { return true; }))),
#elif MISUSE_CASE == 10
	// a method line without its result
	method<"Async::init">(overload<"(uint32_t num)", "I">(withoutLock([](Async &, uint32_t) { return true; }))),
#elif MISUSE_CASE == 11
	// a format on the "(void)" line
	method<"Async::init">(overload<"(void) -> bool", "I">(withoutLock([](Async &, uint32_t) { return true; }))),
#elif MISUSE_CASE == 12
	// a lambda that captures
	method<"Async::init">(overload<"(void) -> bool">(withoutLock([captured = 1](Async &) { return captured != 0; }))),
#elif MISUSE_CASE == 13
	// a unit the toolkit does not know
	method<"Async::init">(overload<"(uint32_t num) -> bool", "z">(withoutLock([](Async &, uint32_t) { return true; }))),
#elif MISUSE_CASE == 14
	// text for a raw pointer
	method<"Async::init">(overload<"(const void* data) -> bool", "s">(withoutLock([](Async &, const void *) { return true; }))),
#elif MISUSE_CASE == 16
	// a call given a task pool that keeps the interpreter lock
	method<"Async::wait">(overload<"(void) -> bool">([](Async &async) { return async.wait(); })),
#elif MISUSE_CASE == 17
	// a call without the interpreter lock that takes a Python object
	method<"Async::wait">(overload<"(PyObject* func) -> bool", "O">(withoutLock([](Async &, PyObject *) { return true; }))),
#elif MISUSE_CASE == 18
	// memory at an int without its count
	method<"Async::init">(overload<"(const uint8_t* data, size_t size) -> bool", "nn">(withoutLock([](Async &, const uint8_t *, size_t) { return true; }))),
#elif MISUSE_CASE == 19
	// an address whose count is no parameter of the line
	method<"Async::init">(overload<"(const uint8_t* data, size_t size) -> bool", "nn">(
		withoutLock([](Async &, Address<const uint8_t *, "length">, size_t) { return true; }))),
#elif MISUSE_CASE == 20
	// untyped memory at an int without the function that gives its bytes
	method<"Async::init">(overload<"(const void* data) -> bool", "n">(withoutLock([](Async &, Address<const void *>) { return true; }))),
#elif MISUSE_CASE == 23
	// a lambda that takes what no step took with the lock
	method<"Async::init">(overload<"(uint32_t num) -> bool", "I">(withoutLock([](Async &, uint32_t, Taken<int>) { return true; }))),
#endif
};

#if MISUSE_CASE == 0
constexpr auto members = classMembers(accessor<"getNumThreads", "(void) -> uint32_t", "num_threads">(withLock(memberCall<&Async::getNumThreads>)),
	accessor<"isInitialized", "(void) -> bool", "initialized">(withLock(memberCall<&Async::isInitialized>), errorLine<"(void) -> uint32_t">()),
	staticAccessor<Async, "getNumCores", "(void) -> uint32_t", "num_cores">([] { return Async::getNumCores(); }));
#elif MISUSE_CASE == 21
// an accessor row on a task pool that says nothing of the interpreter lock
constexpr auto members = classMembers(accessor<"getNumThreads", "(void) -> uint32_t", "num_threads">(memberCall<&Async::getNumThreads>));
#elif MISUSE_CASE == 22
// an accessor row whose other line takes arguments
constexpr auto members = classMembers(
	accessor<"getNumThreads", "(void) -> uint32_t", "num_threads">(withLock(memberCall<&Async::getNumThreads>), errorLine<"(bool check) -> uint32_t">()));
#endif

#if MISUSE_CASE == 9
// a constructor line with a result
const initproc init = constructor<"Async">(overload<"(void) -> Async">([] { return Async(); }));
#endif

#if MISUSE_CASE == 15
// a class derived from one with a closed family that the family does not name
#include "graphics/Buffer.h"
namespace Kalvoren {
class StrayBuffer : public Buffer {
public:
	StrayBuffer clonePtr() const { return StrayBuffer(); }
};
} // namespace Kalvoren
KALVOREN_HANDLE_DECLARE(StrayBuffer, Buffer)
const ClassRecord stray = HandleType<StrayBuffer>::record({}, {}, {});
#endif
