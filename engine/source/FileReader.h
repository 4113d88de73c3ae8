// Files that loaders read whole or block by block: read into memory, never mapped. A file that
// another process truncates while it is read gives a failed read, where a mapping of it would end
// the process with SIGBUS at the first page past the new end.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kalvoren {

class FileReader {
public:
	// Opens the file for reading; a folder opens, and its first read fails.
	explicit FileReader(const char *name);
	~FileReader();
	FileReader(const FileReader &) = delete;
	FileReader &operator=(const FileReader &) = delete;

	bool isOpened() const { return descriptor >= 0; }
	// The size of a regular file when it was opened, which is what is to be read; 0 for a pipe
	// or a device, read to its end.
	size_t size() const { return expected; }
	// Up to size bytes; 0 at the end, or after a failure.
	size_t read(void *dest, size_t size);
	// Reads until size bytes or the end; the bytes read.
	size_t readFull(void *dest, size_t size);
	// A read failed, or a regular file ended before its size.
	bool failed() const { return error; }

private:
	int descriptor = -1;
	size_t expected = 0;
	size_t done = 0;
	bool regular = false;
	bool error = false;
};

} // namespace Kalvoren
