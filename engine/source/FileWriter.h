// Whole files that savers write. The bytes go into a new file beside the target, which takes the
// target's place only once everything is written, so a save that fails part way (a full disk, a
// file size limit) leaves the file that was there. A new file that replaces one is put on disk
// before it takes its place, so that a crash leaves the old content or the new; one that creates
// the target is not, as there is nothing older to lose. Where the folder takes no new file but the
// target may be written, the bytes are kept in memory and written over the target only once the
// room for all of them is reserved (on a file system that writes overwritten blocks anew, free room
// for all of them), under an exclusive lock on the target from then until they are flushed, so that
// saves in place take turns (a process killed while it writes there leaves old and new bytes
// mixed, and a program that writes without the lock may mix its bytes with them). An existing file
// keeps its permissions; a symbolic link is written through (the link stays, the file it names is
// replaced); a target that is no regular file (a pipe, a device) is written directly. Every failure
// goes to the log once, prefixed by the name of the call that saves, and the new file is removed.
// The locks of a save (this one's and its folders', see commitTogether) are let go as it ends, also
// where a child forked meanwhile holds their descriptors.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

#include <sys/types.h>

namespace Kalvoren {

class FileWriter {
public:
	FileWriter(const char *function, const char *name);
	// Removes the new file unless it took the target's place.
	~FileWriter();
	FileWriter(const FileWriter &) = delete;
	FileWriter &operator=(const FileWriter &) = delete;

	bool isOpened() const { return descriptor >= 0; }
	bool write(const void *data, size_t size);
	// Puts what was written on disk where it replaces a file, and closes the file; false when any
	// of it failed. A target written in place gets the room for it reserved, and is written at
	// commit.
	bool finish();
	// Finishes the file and puts it in the target's place. Kept, the file it replaces stays beside
	// it until the writer ends, for restore.
	bool commit(bool keep = false);
	// Puts back the file that a commit that kept it replaced (removes the new one where there was
	// none); a file written in place or directly stays as it is.
	void restore();
	bool isInPlace() const { return in_place; }

private:
	friend bool commitTogether(std::initializer_list<FileWriter *> files);

	bool fail(const char *what, int error);
	void create(const std::string &target, unsigned mode, unsigned owner, unsigned group);
	bool reserve();
	void restoreSize();
	bool writeInPlace();
	// Closes the file, letting go of its lock where it was written in place.
	int closeDescriptor();
	bool placeKeeping();
	void putBack();

	const char *function;
	std::string name;
	std::string target;
	std::string fresh;   // the new file beside the target; empty when written directly or in place
	std::string pending; // what is written over the target in place, at commit
	std::string kept;    // the file that a commit replaced, until the writer ends
	int descriptor = -1;
	pid_t locker = 0; // the process that locked a target written in place
	long long old_size = -1; // the size a target written in place goes back to when not committed
	bool existing = false;
	bool in_place = false;
	bool failed = false;
	bool finished = false;
	bool committed = false;
	bool restorable = false; // committed by a rename that kept what the target was
};

// Saves size bytes from data as the whole file name.
bool saveFile(const char *function, const char *name, const void *data, size_t size);

// Commits the files of one save (a mesh and its materials), all or none: all are finished (the
// room of those written in place reserved) before any takes its place, and when one can't, those
// placed before it are put back. A fault of the device while a file is written in place is the
// one failure that leaves files placed before it, as it leaves that file itself part written.
// Saves of several files take turns placing them, under an exclusive lock on the folders they go
// to, so that two saves of one set of files at once leave the files of one of them; a folder that
// the process may not read, or whose file system locks nothing, is not locked.
bool commitTogether(std::initializer_list<FileWriter *> files);

} // namespace Kalvoren
