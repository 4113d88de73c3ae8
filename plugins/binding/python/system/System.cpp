/*
 * Gives Python the engine's process services as static calls on one class. A single constant table
 * pairs each signature with a format string and a small lambda that forwards to the engine, and
 * the definition at the end hands that table to the class. Calls that take a name or command come
 * in two forms, one for plain text and one for an engine String object. A library handle travels
 * as an integer: the value from loadLibrary is what getFunction and closeLibrary take back.
 */
#include "system/System.h"

#include "system/String.h"

#include "runtime/Wrapper.h"

namespace Kalvoren {

namespace {

// Units after the bar in a format are optional and take their defaults from the overload's
// trailing arguments, so exec("make") runs System::exec with wait false.
constexpr MethodDef System_methods[] = {
	staticMethod<"System::getThreadID">(overload<"(void) -> uint32_t">([] { return System::getThreadID(); })),
	staticMethod<"System::setEnvironment">(
		overload<"(const char* name, const char* value) -> bool", "ss">(
			[](const char *name, const char *value) { return System::setEnvironment(name, value); }),
		overload<"(const String name, const char* value) -> bool", "Os">(
			[](const String &name, const char *value) { return System::setEnvironment(name, value); })),
	staticMethod<"System::getEnvironment">(
		overload<"(const char* name) -> String", "s">([](const char *name) { return System::getEnvironment(name); }),
		overload<"(const String name) -> String", "O">([](const String &name) { return System::getEnvironment(name); })),
	staticMethod<"System::loadLibrary">(
		overload<"(const char* name) -> void*", "s">(withoutLock([](FileName name) { return System::loadLibrary(name); })),
		overload<"(const String name) -> void*", "O">(withoutLock([](const FileNameString &name) { return System::loadLibrary(name); }))),
	staticMethod<"System::getFunction">(
		overload<"(void* handle, const char* name) -> void*", "ns">([](void *handle, const char *name) { return System::getFunction(handle, name); }),
		overload<"(void* handle, const String name) -> void*", "nO">(
			[](void *handle, const String &name) { return System::getFunction(handle, name); })),
	staticMethod<"System::closeLibrary">(overload<"(void* handle) -> void", "n">([](void *handle) { System::closeLibrary(handle); })),
	staticMethod<"System::exec">(
		overload<"(const char* command, bool wait) -> bool", "s|i", false>(
			withoutLock<always>([](CommandLine command, bool wait) { return System::exec(command, wait); })),
		overload<"(const String command, bool wait) -> bool", "O|i", false>(
			withoutLock<always>([](const CommandLineString &command, bool wait) { return System::exec(command, wait); }))),
	staticMethod<"System::open">(
		overload<"(const char* command) -> bool", "s">([](CommandLine command) { return System::open(command); }),
		overload<"(const String command) -> bool", "O">([](const CommandLineString &command) { return System::open(command); })),
};

} // namespace

} // namespace Kalvoren

// Only methods are passed, as this class has no constants.
KALVOREN_STATIC_DEFINE(System, {.methods = System_methods})
