// Whole files that savers write. The bytes go into a new file beside the target, which takes the
// target's place only once everything is written and on disk, so a save that fails part way (a
// full disk, a file size limit) leaves the file that was there. An existing file keeps its
// permissions; a symbolic link is written through (the link stays, the file it names is replaced);
// a target that is no regular file (a pipe, a device) is written directly. Every failure goes to
// the log once, prefixed by the name of the call that saves, and the new file is removed.
#pragma once

#include <cstddef>
#include <string>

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
	// Puts what was written on disk and closes the file; false when any of it failed.
	bool finish();
	// Finishes the file and puts it in the target's place.
	bool commit();

private:
	bool fail(const char *what, int error);
	void create(const std::string &target, bool existing, unsigned mode, unsigned owner, unsigned group);

	const char *function;
	std::string name;
	std::string target;
	std::string fresh; // the new file beside the target; empty when written directly
	int descriptor = -1;
	bool failed = false;
	bool finished = false;
	bool committed = false;
};

// Saves size bytes from data as the whole file name.
bool saveFile(const char *function, const char *name, const void *data, size_t size);

} // namespace Kalvoren
