#include "system/File.h"

#include "runtime/Wrapper.h"

namespace Kalvoren {

namespace {

constexpr initproc File_init = constructor<"File">(overload<"(void)">([] { return File(); }));

// Opening a pipe by name waits for its other end, and a close (also the one that an open makes) of
// a command waits for it to end: open, popen and close run marked withoutLock, and let the lock go
// where they are given a name or the file holds a pipe, a device or a command (system/Stream.h). An
// open by name starts before the lock goes (openStart).
constexpr MethodDef File_methods[] = {
	method<"File::open">(
		overload<"(int32_t fd, const char* name, const char* mode) -> bool", "iss">(
			withoutLock([](File &file, int32_t fd, FileName name, const char *mode) { return file.open(fd, name, mode); })),
		overload<"(int32_t fd, const String name, const char* mode) -> bool", "iOs">(
			withoutLock([](File &file, int32_t fd, const FileNameString &name, const char *mode) { return file.open(fd, name.get(), mode); })),
		overload<"(const char* name, const char* mode) -> bool", "ss">(withoutLock<openStart>(
			[](File &file, FileName name, const char *mode, Taken<Stream::OpenStart> start) { return file.open(name, mode, start.value); })),
		overload<"(const String name, const char* mode) -> bool", "Os">(withoutLock<openStart>(
			[](File &file, const FileNameString &name, const char *mode, Taken<Stream::OpenStart> start) { return file.open(name, mode, start.value); }))),
	method<"File::popen">(
		overload<"(const char* command, const char* mode) -> bool", "ss">(
			withoutLock([](File &file, CommandLine command, const char *mode) { return file.popen(command, mode); })),
		overload<"(const String command, const char* mode) -> bool", "Os">(
			withoutLock([](File &file, const CommandLineString &command, const char *mode) { return file.popen(command, mode); }))),
	method<"File::close">(overload<"(void) -> void">(withoutLock([](File &file) { file.close(); }))),
	staticMethod<"File::isFile">(
		overload<"(const char* name) -> bool", "s">([](FileName name) { return File::isFile(name); }),
		overload<"(const String name) -> bool", "O">([](const FileNameString &name) { return File::isFile(name); })),
	staticMethod<"File::getMTime">(overload<"(const char* name) -> uint64_t", "s">([](FileName name) { return File::getMTime(name); })),
	staticMethod<"File::getSize">(overload<"(const char* name) -> size_t", "s">([](FileName name) { return File::getSize(name); })),
	staticMethod<"File::remove">(overload<"(const char* name) -> bool", "s">([](FileName name) { return File::remove(name); })),
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(File, {.init = File_init, .methods = File_methods})
