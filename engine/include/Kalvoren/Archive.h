// A zip archive opened for reading: its members' names, times and sizes, and each member as a
// stream of its uncompressed bytes.
//
// An archive comes from a file or from the bytes left in any stream. The stream's bytes, and a file
// of up to 256 MiB, are read into memory at open; a larger file is read where it lies.
// Members are found by their exact names inside the archive: nothing is ever read or written
// outside the archive's own bytes, whatever a name holds ("..", an absolute path, a link).
// A member's stream outlives the archive. A member of up to 16 MiB is read whole into its
// stream (mapped), and one that cannot be read (missing, corrupt, encrypted) gives an empty
// stream; a larger member is inflated as it is read, and a read that finds it corrupt, shorter or
// longer than its stated size fails, as does every later one. Times are seconds since 1970.
#pragma once

#include <Kalvoren/Stream.h>

namespace Kalvoren {

class KALVOREN_API Archive {
public:
	Archive();
	Archive(const Archive &) = delete;
	Archive &operator=(const Archive &) = delete;
	virtual ~Archive();

	// type is "zip" (any case), empty or null; any other type is refused. A previous archive
	// is closed first.
	bool open(const char *name, const char *type = nullptr);
	bool open(const String &name, const char *type = nullptr);
	bool open(Stream &stream, const char *type = nullptr);
	void close();
	bool isOpened() const;
	// The path, or the stream's name.
	String getName() const;

	uint32_t getNumFiles() const;
	String getFileName(uint32_t index) const;
	uint64_t getFileMTime(uint32_t index) const;
	size_t getFileSize(uint32_t index) const;
	// The member's index, or Maxu32.
	uint32_t findFile(const char *name) const;
	uint32_t findFile(const String &name) const;
	bool isFile(const char *name) const;
	bool isFile(const String &name) const;

	Stream openFile(const char *name);
	Stream openFile(const String &name);
	Stream openFile(uint32_t index);

private:
	bool openPath(const char *name, const char *type);

	struct State;
	State *state = nullptr;
};

} // namespace Kalvoren
