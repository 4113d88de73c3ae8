/*
 * Exposes the engine's named sources to Python: streams that read from memory or from a file by
 * name. A source is constructed empty or over an address and size, and can be pointed elsewhere
 * later with open, setName or setData. Names pass through FileName for a str and FileNameString
 * for a String object. Only the two forms of open let the interpreter lock go; the static queries
 * on a name keep it.
 */
#include "system/Source.h"

#include "runtime/Wrapper.h"

namespace Kalvoren {

namespace {

// Memory is given as an integer address with its size, both read by the unit n; name may be left
// out and is then null.
constexpr initproc Source_init = constructor<"Source">(
	overload<"(void)">([] { return Source(); }),
	overload<"(const uint8_t* data, size_t size, const char* name)", "nn|s", nullptr>(
		[](Address<const uint8_t *, "size"> data, size_t size, const char *name) { return Source(data, size, name); }));

// A name that no memory is bound to opens the file of that name, which may be a pipe: open runs
// marked withoutLock, and starts before the lock goes (openStart).
constexpr MethodDef Source_methods[] = {
	method<"Source::open">(
		overload<"(const char* name, bool callback, bool write) -> bool", "s|ii", true, false>(withoutLock<openStart>(
			[](Source &source, FileName name, bool callback, bool write, Taken<Stream::OpenStart> start) {
				// Scripts pass at most name, callback and write: open("a") arrives here with
				// callback true and write false. start is added by withoutLock<openStart> as the
				// last argument, and handing its value on is what lets the engine notice a close
				// made in between.
				return source.open(name, callback, write, start.value);
			})),
		overload<"(const String name, bool callback, bool write) -> bool", "O|ii", true, false>(withoutLock<openStart>(
			[](Source &source, const FileNameString &name, bool callback, bool write, Taken<Stream::OpenStart> start) {
				// The same call for a String object, so both kinds of name behave alike towards a
				// close from another thread.
				return source.open(name, callback, write, start.value);
			}))),
	method<"Source::close">(overload<"(void) -> void">([](Source &source) { source.close(); })),
	method<"Source::setName">(
		overload<"(const char* name, size_t offset, size_t size) -> void", "snn">(
			[](Source &source, FileName name, size_t offset, size_t size) { source.setName(name, offset, size); }),
		overload<"(const String name, size_t offset, size_t size) -> void", "Onn">(
			[](Source &source, const FileNameString &name, size_t offset, size_t size) { source.setName(name, offset, size); })),
	method<"Source::setData">(overload<"(const uint8_t* data, size_t size, const char* name) -> void", "nn|s", nullptr>(
		[](Source &source, Address<const uint8_t *, "size"> data, size_t size, const char *name) { source.setData(data, size, name); })),
	staticMethod<"Source::isSource">(
		overload<"(const char* name) -> bool", "s">([](FileName name) { return Source::isSource(name); }),
		overload<"(const String name) -> bool", "O">([](const FileNameString &name) { return Source::isSource(name); })),
	staticMethod<"Source::getMTime">(overload<"(const char* name) -> uint64_t", "s">([](FileName name) { return Source::getMTime(name); })),
	staticMethod<"Source::getSize">(overload<"(const char* name) -> size_t", "s">([](FileName name) { return Source::getSize(name); })),
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(Source, {.init = Source_init, .methods = Source_methods})
