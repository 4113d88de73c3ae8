/*
 * Lets scripts read archives: open takes a file name or a Stream, after which entries are counted,
 * queried by index or looked up by name, and openFile returns a Stream for one of them. Two kinds
 * of name pass through here. The archive's own name uses the file name types going in and
 * fileNameResult coming out, while entry names are passed as ordinary text or String in both
 * directions.
 */
#include "system/Archive.h"

#include "system/Stream.h"
#include "system/String.h"

#include "runtime/Accessor.h"
#include "runtime/Wrapper.h"

namespace Kalvoren {

namespace {

// Takes no name, so a script constructs the object first and calls open afterwards, whose bool
// result reports whether that worked.
constexpr initproc Archive_init = constructor<"Archive">(overload<"(void)">([] { return Archive(); }));

// A name may be a pipe and a stream a socket, which wait for their peer: open runs marked
// withoutLock. The archive's name is the file name it was opened by.
constexpr auto Archive_members = classMembers(
	method<"Archive::open">(
		overload<"(const char* name, const char* type) -> bool", "s|s", nullptr>(
			withoutLock([](Archive &archive, FileName name, const char *type) { return archive.open(name, type); })),
		overload<"(const String name, const char* type) -> bool", "O|s", nullptr>(
			withoutLock([](Archive &archive, const FileNameString &name, const char *type) { return archive.open(name, type); })),
		overload<"(Stream stream, const char* type) -> bool", "O|s", nullptr>(
			withoutLock([](Archive &archive, Stream &stream, const char *type) { return archive.open(stream, type); }))),
	method<"Archive::close">(overload<"(void) -> void">([](Archive &archive) { archive.close(); })),
	method<"Archive::isOpened">(overload<"(void) -> bool">([](Archive &archive) { return archive.isOpened(); })),
	accessor<"getName", "(void) -> String", "name">([](Archive &archive) { return fileNameResult(archive.getName()); }),
	accessor<"getNumFiles", "(void) -> uint32_t", "num_files">(memberCall<&Archive::getNumFiles>),
	method<"Archive::getFileName">(
		overload<"(uint32_t index) -> String", "I">([](Archive &archive, uint32_t index) { return archive.getFileName(index); })),
	method<"Archive::getFileMTime">(
		overload<"(uint32_t index) -> uint64_t", "I">([](Archive &archive, uint32_t index) { return archive.getFileMTime(index); })),
	method<"Archive::getFileSize">(
		overload<"(uint32_t index) -> size_t", "I">([](Archive &archive, uint32_t index) { return archive.getFileSize(index); })),
	method<"Archive::findFile">(
		overload<"(const char* name) -> uint32_t", "s">([](Archive &archive, const char *name) { return archive.findFile(name); }),
		overload<"(const String name) -> uint32_t", "O">([](Archive &archive, const String &name) { return archive.findFile(name); })),
	method<"Archive::isFile">(
		overload<"(const char* name) -> bool", "s">([](Archive &archive, const char *name) { return archive.isFile(name); }),
		overload<"(const String name) -> bool", "O">([](Archive &archive, const String &name) { return archive.isFile(name); })),
	method<"Archive::openFile">(
		overload<"(const char* name) -> Stream", "s">([](Archive &archive, const char *name) { return archive.openFile(name); }),
		overload<"(const String name) -> Stream", "O">([](Archive &archive, const String &name) { return archive.openFile(name); }),
		overload<"(uint32_t index) -> Stream", "I">([](Archive &archive, uint32_t index) { return archive.openFile(index); })));

} // namespace

} // namespace Kalvoren

// Archive_members yields two tables and both are needed: name and num_files are attributes as well
// as getter methods, and the attribute form would be lost without .getsets. Entry indices count
// from 0 up to num_files - 1, so an archive of three files has 0, 1 and 2. findFile turns a name
// into an index, and its result is passed on as the engine gives it, with no exception raised here
// for a name that is absent.
KALVOREN_HANDLE_DEFINE_WITHOUT_NEW(Archive, {.init = Archive_init, .methods = Archive_members.methods, .getsets = Archive_members.getsets})
