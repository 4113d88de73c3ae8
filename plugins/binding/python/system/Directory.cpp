/*
 * Puts directory listing and file system operations under one Python type. One part works on an
 * object: open names the directory, and its entries are then asked for by index. The other part
 * takes paths or asks for well-known places and goes through the engine's static calls, so it does
 * not depend on an opened directory. Macros generate the repeated shapes from the name of the
 * engine call, and each name is looked up in Directory_heads, which has to grow with every new
 * use.
 */
#include "system/Directory.h"

#include "system/String.h"

#include "runtime/Accessor.h"
#include "runtime/Wrapper.h"

namespace Kalvoren {

namespace {

// No path is taken here; open is a separate step, and a directory that cannot be opened shows in
// its bool result rather than as a failed construction.
constexpr initproc Directory_init = constructor<"Directory">(overload<"(void)">([] { return Directory(); }));

using Attributes = Directory::Attributes;

// Names are file names (runtime/FileName.h): taken and given back as Python's os functions do.

// A listed entry by index, or a path through the static engine form.
#define KALVOREN_DIRECTORY_FILE_TIME(call) \
	method<listedHead<Directory_heads, #call>>( \
		overload<"(uint32_t index) -> uint64_t", "I">([](Directory &dir, uint32_t index) { return dir.call(index); }), \
		overload<"(const char* name) -> uint64_t", "s">([](Directory &, FileName name) { return Directory::call(name); }))
// For values offered by index alone, with no path form beside it.
// KALVOREN_DIRECTORY_INDEX(getDirectorySize, uint32_t) makes getDirectorySize(index) and calls the
// same method on dir. The type fills in the signature text and converts nothing, so it has to be
// kept equal to the engine's return type by hand.
#define KALVOREN_DIRECTORY_INDEX(call, type) \
	method<listedHead<Directory_heads, #call>>(overload<"(uint32_t index) -> " #type, "I">([](Directory &dir, uint32_t index) { return dir.call(index); }))
// The name of a listed entry, or the list of them.
#define KALVOREN_DIRECTORY_NAME(call) \
	method<listedHead<Directory_heads, #call>>( \
		overload<"(uint32_t index) -> String", "I">([](Directory &dir, uint32_t index) { return fileNameResult(dir.call(index)); }))
// The array passes through fileNameResult just as a single name does, so that getFiles() and
// getFileName(0) give a script names in the same form, fit to be handed back to the path calls.
#define KALVOREN_DIRECTORY_NAMES(call) \
	method<listedHead<Directory_heads, #call>>(overload<"(void) -> const Array<String>">([](Directory &dir) { return fileNameResult(dir.call()); }))
// Returns the engine's value unconverted, so a call that yields a file name does not belong here;
// getName is written out with fileNameResult for that reason.
#define KALVOREN_DIRECTORY_GET(call, type) method<listedHead<Directory_heads, #call>>(overload<"(void) -> " #type>([](Directory &dir) { return dir.call(); }))
// Static path operations, by str and by String.
#define KALVOREN_DIRECTORY_PATH(call) \
	staticMethod<listedHead<Directory_heads, #call>>( \
		overload<"(const char* name) -> bool", "s">([](FileName name) { return Directory::call(name); }), \
		overload<"(const String name) -> bool", "O">([](const FileNameString &name) { return Directory::call(name); }))
// The flag may be left out and is false then: removeDirectory(name) reaches the engine as
// removeDirectory(name, false). Its name serves the signature text, while the lambda calls the
// parameter value. Both lines need the same default, otherwise the outcome would depend on whether
// the path came as str or as String.
#define KALVOREN_DIRECTORY_PATH_FLAG(call, flag) \
	staticMethod<listedHead<Directory_heads, #call>>( \
		overload<"(const char* name, bool " #flag ") -> bool", "s|i", false>( \
			[](FileName name, bool value) { return Directory::call(name, value); }), \
		overload<"(const String name, bool " #flag ") -> bool", "O|i", false>( \
			[](const FileNameString &name, bool value) { return Directory::call(name, value); }))
// The two lines pair str with str and String with String; no signature states a mix. As attributes
// defaults to false, copyFile(a, b) becomes Directory::copyFile(a, b, false).
#define KALVOREN_DIRECTORY_COPY(call) \
	staticMethod<listedHead<Directory_heads, #call>>( \
		overload<"(const char* name, const char* new_name, bool attributes) -> bool", "ss|i", false>( \
			[](FileName name, FileName new_name, bool attributes) { return Directory::call(name, new_name, attributes); }), \
		overload<"(const String name, const String new_name, bool attributes) -> bool", "OO|i", false>( \
			[](const FileNameString &name, const FileNameString &new_name, bool attributes) { return Directory::call(name, new_name, attributes); }))
// Expands to two entries, hence the comma between them: a static method and an attribute. With
// getTempDirectory and temp_directory, a script can call Directory.getTempDirectory() without an
// object or read dir.temp_directory on one. The attribute ignores its object, and nothing is
// stored here, so each read asks the engine again; after changeDirectory, current_directory gives
// what the engine reports at that moment.
#define KALVOREN_DIRECTORY_PLACE(call, PROPERTY) \
	staticMethod<listedHead<Directory_heads, #call>>(overload<"(void) -> String">([] { return fileNameResult(Directory::call()); })), \
		property<#PROPERTY>([](Directory &) { return fileNameResult(Directory::call()); })

// The literal heads of the methods that the macros below the list state.
constexpr const char *Directory_heads[] = {
	"Directory::isOpened", "Directory::getFileName", "Directory::getFileMTime", "Directory::getFileATime",
	"Directory::getFileCTime", "Directory::getFiles", "Directory::getDirectoryName", "Directory::getDirectoryAttributes",
	"Directory::getDirectoryCTime", "Directory::getDirectorySize", "Directory::getDirectories", "Directory::isFile",
	"Directory::removeFile", "Directory::copyFile", "Directory::isDirectory", "Directory::changeDirectory",
	"Directory::createDirectory", "Directory::removeDirectory", "Directory::copyDirectory",
	"Directory::getCurrentDirectory", "Directory::getHomeDirectory", "Directory::getTempDirectory",
	"Directory::getConfigDirectory", "Directory::getDocumentsDirectory",
};

// Some methods serve a listed entry and a path under one name: dir.getFileSize(2) is entry 2 of
// the listing, while dir.getFileSize("a.txt") goes to the static engine call and ignores dir, so
// the name is not looked up in the opened directory. An object is still needed for the path form,
// as the shared entry is an instance method. Files and directories are numbered apart: getFileName
// runs up to num_files - 1 and getDirectoryName up to num_directories - 1.
constexpr auto Directory_members = classMembers(
	method<"Directory::open">(
		overload<"(const char* name, bool children) -> bool", "s|i", false>(
			[](Directory &dir, FileName name, bool children) { return dir.open(name, children); }),
		overload<"(const String name, bool children) -> bool", "O|i", false>(
			[](Directory &dir, const FileNameString &name, bool children) { return dir.open(name, children); })),
	method<"Directory::close">(overload<"(void) -> void">([](Directory &dir) { dir.close(); })),
	KALVOREN_DIRECTORY_GET(isOpened, bool),
	accessor<"getName", "(void) -> String", "name">([](Directory &dir) { return fileNameResult(dir.getName()); }),
	accessor<"getNumFiles", "(void) -> uint32_t", "num_files">(memberCall<&Directory::getNumFiles>),
	KALVOREN_DIRECTORY_NAME(getFileName),
	method<"Directory::getFileAttributes">(
		overload<"(uint32_t index) -> Directory::Attributes", "I">([](Directory &dir, uint32_t index) { return dir.getFileAttributes(index); }),
		overload<"(const char* name) -> Directory::Attributes", "s">([](Directory &, FileName name) { return Directory::getFileAttributes(name); })),
	KALVOREN_DIRECTORY_FILE_TIME(getFileMTime),
	KALVOREN_DIRECTORY_FILE_TIME(getFileATime),
	KALVOREN_DIRECTORY_FILE_TIME(getFileCTime),
	method<"Directory::getFileSize">(
		overload<"(uint32_t index) -> size_t", "I">([](Directory &dir, uint32_t index) { return dir.getFileSize(index); }),
		overload<"(const char* name) -> size_t", "s">([](Directory &, FileName name) { return Directory::getFileSize(name); }),
		overload<"(const String name) -> size_t", "O">([](Directory &, const FileNameString &name) { return Directory::getFileSize(name); })),
	KALVOREN_DIRECTORY_NAMES(getFiles),
	accessor<"getNumDirectories", "(void) -> uint32_t", "num_directories">(memberCall<&Directory::getNumDirectories>),
	KALVOREN_DIRECTORY_NAME(getDirectoryName),
	KALVOREN_DIRECTORY_INDEX(getDirectoryAttributes, Directory::Attributes),
	KALVOREN_DIRECTORY_INDEX(getDirectoryCTime, uint64_t),
	KALVOREN_DIRECTORY_INDEX(getDirectorySize, uint32_t),
	KALVOREN_DIRECTORY_NAMES(getDirectories),
	KALVOREN_DIRECTORY_PATH(isFile),
	staticMethod<"Directory::setFileAttributes">(overload<"(const char* name, Directory.Attributes attributes) -> bool", "sI">(
		[](FileName name, Attributes attributes) { return Directory::setFileAttributes(name, attributes); })),
	staticMethod<"Directory::setFileMTime">(overload<"(const char* name, uint64_t time) -> bool", "sK">(
		[](FileName name, uint64_t time) { return Directory::setFileMTime(name, time); })),
	KALVOREN_DIRECTORY_PATH(removeFile),
	KALVOREN_DIRECTORY_COPY(copyFile),
	KALVOREN_DIRECTORY_PATH(isDirectory),
	KALVOREN_DIRECTORY_PATH(changeDirectory),
	KALVOREN_DIRECTORY_PATH_FLAG(createDirectory, children),
	KALVOREN_DIRECTORY_PATH_FLAG(removeDirectory, children),
	KALVOREN_DIRECTORY_COPY(copyDirectory),
	staticMethod<"Directory::rename">(
		overload<"(const char* name, const char* new_name) -> bool", "ss">(
			[](FileName name, FileName new_name) { return Directory::rename(name, new_name); }),
		overload<"(const String name, const String new_name) -> bool", "OO">(
			[](const FileNameString &name, const FileNameString &new_name) { return Directory::rename(name, new_name); })),
	KALVOREN_DIRECTORY_PLACE(getCurrentDirectory, current_directory),
	KALVOREN_DIRECTORY_PLACE(getHomeDirectory, home_directory),
	KALVOREN_DIRECTORY_PLACE(getTempDirectory, temp_directory),
	KALVOREN_DIRECTORY_PLACE(getConfigDirectory, config_directory),
	KALVOREN_DIRECTORY_PLACE(getDocumentsDirectory, documents_directory),
	staticMethod<"Directory::getDriveNames">(overload<"(void) -> const Array<String>">([] { return fileNameResult(Directory::getDriveNames()); })));

#undef KALVOREN_DIRECTORY_FILE_TIME
#undef KALVOREN_DIRECTORY_INDEX
#undef KALVOREN_DIRECTORY_NAME
#undef KALVOREN_DIRECTORY_NAMES
#undef KALVOREN_DIRECTORY_GET
#undef KALVOREN_DIRECTORY_PATH
#undef KALVOREN_DIRECTORY_PATH_FLAG
#undef KALVOREN_DIRECTORY_COPY
#undef KALVOREN_DIRECTORY_PLACE

// Scripts compare these with the results of getFileAttributes and getDirectoryAttributes and pass
// them to setFileAttributes. The values come from the engine header; a new attribute has to be
// added here by name.
const Constant Directory_constants[] = {
	{"AttributeNone", Directory::AttributeNone}, {"AttributeRead", Directory::AttributeRead},
	{"AttributeWrite", Directory::AttributeWrite}, {"AttributeHidden", Directory::AttributeHidden},
	{"AttributeExecute", Directory::AttributeExecute}, {"AttributeTemporary", Directory::AttributeTemporary},
	{"NumAttributes", Directory::NumAttributes},
};

} // namespace

} // namespace Kalvoren

// The place attributes such as home_directory exist in .getsets, their static methods in .methods,
// so dropping either table would remove one of the two ways to reach them.
KALVOREN_HANDLE_DEFINE(Directory, {.init = Directory_init, .methods = Directory_members.methods, .getsets = Directory_members.getsets,
	.constants = Directory_constants})
