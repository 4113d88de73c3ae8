// A test-only static class of the test build that shows what the wrapper toolkit decides by itself:
// whether a call marked withoutLock let the interpreter lock go, what it hands back, which
// methods the toolkit marked as taking integer addresses, and which addresses it takes.
#include <Python.h>

#include "runtime/ClassRecord.h"
#include "runtime/Wrapper.h"
#include "system/Async.h"
#include "system/Stream.h"
#include "system/String.h"

namespace Kalvoren {

namespace {

// Called without the lock or with it: whether this thread holds the lock now.
bool holdsLock() { return PyGILState_Check() == 1; }

// The check of a marked call runs with the lock held, before anything else.
constexpr auto refuseEmpty = [](const String &text, const auto &...) {
	if(!text.empty()) return true;
	PyErr_SetString(PyExc_ValueError, "ToolkitProbe: refused before the engine call");
	return false;
};

// What a marked call takes with the lock held, before it lets the lock go: whether it held the lock
// then.
constexpr auto takeHeld = [](const Stream &, const auto &...) { return holdsLock(); };

constexpr MethodDef ToolkitProbe_methods[] = {
	staticMethod<"ToolkitProbe::holdsLock">(
		overload<"(Stream stream, Async* async) -> bool", "O|O", nullptr>(withoutLock([](Stream &, Async *) { return holdsLock(); })),
		overload<"(const ToolkitProbe.Callback* func) -> bool", "|O", nullptr>(
			withoutLock([](const Function<void()> *) { return holdsLock(); }))),
	staticMethod<"ToolkitProbe::holdsLockAlways">(overload<"(void) -> bool">(withoutLock<always>([] { return holdsLock(); }))),
	staticMethod<"ToolkitProbe::append">(overload<"(String dest, Stream stream) -> bool", "OO">(withoutLock([](String &dest, Stream &) {
		dest.append("!");
		return holdsLock();
	}))),
	// the heads of the methods and constructors that take an integer address or a native handle
	staticMethod<"ToolkitProbe::addressHeads">(overload<"(void) -> Array<String>">([] {
		Array<String> heads;
		for(const char *head : pyAddressHeads()) heads.append(String(head));
		return heads;
	})),
	// items of eight bytes at an address, which no engine call here takes: their sum (0 for the
	// null address, as an engine call gives its failure result); a number times the count where the
	// address form fails
	staticMethod<"ToolkitProbe::sum">(
		overload<"(const float64_t* values, uint32_t count) -> float64_t", "nI">([](Address<const double *, "count"> values, uint32_t count) {
			const double *items = values;
			double sum = 0.0;
			for(uint32_t i = 0; items != nullptr && i < count; i++) sum += items[i];
			return sum;
		}),
		overload<"(float64_t value, uint32_t count) -> float64_t", "dI">([](double value, uint32_t count) { return value * count; })),
	staticMethod<"ToolkitProbe::checked">(
		overload<"(const String text, Stream stream) -> bool", "OO">(withoutLock<refuseEmpty>([](const String &, Stream &) { return holdsLock(); }))),
	// whether the lock was held where the call took what it takes (2), and in the engine call (1)
	staticMethod<"ToolkitProbe::taken">(overload<"(Stream stream) -> uint32_t", "O">(withoutLock<takeHeld>([](Stream &, Taken<bool> held) {
		return (held.value ? 2u : 0u) | (holdsLock() ? 1u : 0u);
	}))),
};

} // namespace

} // namespace Kalvoren

KALVOREN_STATIC_DEFINE_WITH(pyRegisterTestClass, ToolkitProbe, {.methods = ToolkitProbe_methods})
