// Folders: the listing of one folder (its files and sub-folders with their attributes, times and
// sizes) and the operations on paths (tests, attributes, copy, rename, remove, create, the working
// folder and the well-known folders).
//
// Times are seconds since 1970-01-01 00:00:00 UTC. A folder's "creation" time is its birth time
// where the file system keeps one, else its last status change. Attributes are the owner's read,
// write and execute permissions, and Hidden for a name that begins with '.'; nothing is
// Temporary here. A listing holds regular files and folders (links to them included, dangling
// links and special files left out), sorted by name; with children it also holds everything
// below, named by their paths under the opened folder (links to folders are listed, not entered).
// A missing path, an index past the listing or a String with a NUL in it gives 0, "", an empty
// listing or false.
#pragma once

#include <Kalvoren/Handle.h>
#include <Kalvoren/String.h>

namespace Kalvoren {

class KALVOREN_API Directory : public HandleBase {
public:
	enum Attributes : uint32_t {
		AttributeNone = 0,
		AttributeRead = 1 << 0,
		AttributeWrite = 1 << 1,
		AttributeHidden = 1 << 2,
		AttributeExecute = 1 << 3,
		AttributeTemporary = 1 << 4,
		NumAttributes = 5,
	};

	Directory();

	// A new directory with this one's listing.
	Directory clonePtr() const;

	// Lists the folder (and with children everything below it); false, with an empty listing,
	// when it cannot be read.
	bool open(const char *name, bool children = false);
	bool open(const String &name, bool children = false);
	void close();
	bool isOpened() const;
	// The folder's path as open was given it.
	String getName() const;

	uint32_t getNumFiles() const;
	String getFileName(uint32_t index) const;
	Attributes getFileAttributes(uint32_t index) const;
	static Attributes getFileAttributes(const char *name);
	uint64_t getFileMTime(uint32_t index) const;
	static uint64_t getFileMTime(const char *name);
	uint64_t getFileATime(uint32_t index) const;
	static uint64_t getFileATime(const char *name);
	uint64_t getFileCTime(uint32_t index) const;
	static uint64_t getFileCTime(const char *name);
	size_t getFileSize(uint32_t index) const;
	static size_t getFileSize(const char *name);
	static size_t getFileSize(const String &name);
	Array<String> getFiles() const;

	uint32_t getNumDirectories() const;
	String getDirectoryName(uint32_t index) const;
	Attributes getDirectoryAttributes(uint32_t index) const;
	uint64_t getDirectoryCTime(uint32_t index) const;
	// The number of entries right inside the sub-folder.
	uint32_t getDirectorySize(uint32_t index) const;
	Array<String> getDirectories() const;

	static bool isFile(const char *name);
	static bool isFile(const String &name);
	// Sets the owner's read, write and execute permissions; the other bits are not settable here.
	static bool setFileAttributes(const char *name, Attributes attributes);
	static bool setFileMTime(const char *name, uint64_t time);
	static bool removeFile(const char *name);
	static bool removeFile(const String &name);
	// Copies the contents and the permissions over new_name (replacing a file there); with
	// attributes also the access and modification times.
	static bool copyFile(const char *name, const char *new_name, bool attributes = false);
	static bool copyFile(const String &name, const String &new_name, bool attributes = false);

	static bool isDirectory(const char *name);
	static bool isDirectory(const String &name);
	static bool changeDirectory(const char *name);
	static bool changeDirectory(const String &name);
	// True when the folder exists afterwards; children creates missing parents too.
	static bool createDirectory(const char *name, bool children = false);
	static bool createDirectory(const String &name, bool children = false);
	// An empty folder, or with children the folder and everything in it (links are removed, not
	// followed); never the root of the file system.
	static bool removeDirectory(const char *name, bool children = false);
	static bool removeDirectory(const String &name, bool children = false);
	// Copies the folder and everything in it to new_name, which must not exist and must not lie
	// inside it; links are copied as links. With attributes the files keep their times.
	static bool copyDirectory(const char *name, const char *new_name, bool attributes = false);
	static bool copyDirectory(const String &name, const String &new_name, bool attributes = false);
	// Moves a file or folder; never replaces anything at new_name.
	static bool rename(const char *name, const char *new_name);
	static bool rename(const String &name, const String &new_name);

	// Paths without a trailing separator.
	static String getCurrentDirectory();
	static String getHomeDirectory();
	static String getTempDirectory();
	static String getConfigDirectory();
	static String getDocumentsDirectory();
	// The roots of the file system: "/" here.
	static Array<String> getDriveNames();

private:
	explicit Directory(SharedObject *object) : HandleBase(object) {}
	bool openFolder(const char *name, bool children);
};

} // namespace Kalvoren
