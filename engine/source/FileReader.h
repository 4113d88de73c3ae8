// Files and streams that loaders read whole or block by block: read into memory, never mapped. A
// file that another process truncates while it is read gives a failed read, where a mapping of it
// would end the process with SIGBUS at the first page past the new end.
//
// A source that does not tell its size (a pipe, a device, a stream of no size) may never end: it
// is read up to a bound, past which the read fails. Every failure goes to the log once, prefixed by
// the name of the call that reads, and sticks.
//
// Small reads of a regular file are served from a block read ahead, as stdio's are: decoders that
// take a few bytes at a time make one system call per block. Other sources are never read ahead,
// so a stream stands just past what was read.
#pragma once

#include "source/StreamBytes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <sys/types.h>

namespace Kalvoren {

class Stream;

// The most bytes a load takes from a source that does not tell its size.
constexpr size_t MaxUnsizedBytes = size_t(1) << 30;

class SourceReader {
public:
	virtual ~SourceReader() = default;
	SourceReader(const SourceReader &) = delete;
	SourceReader &operator=(const SourceReader &) = delete;

	bool isOpened() const { return opened; }
	// The file's name (a stream's, or "stream"), for the log.
	const char *getName() const { return name.c_str(); }
	// The size of a regular file when it was opened, which is what is to be read; 0 for a source
	// read to its end.
	size_t size() const { return exact ? expected : 0; }
	// Up to size bytes; 0 at the end, or after a failure.
	size_t read(void *dest, size_t size);
	// Reads until size bytes or the end; the bytes read.
	size_t readFull(void *dest, size_t size);
	// Up to size (at most 64) bytes from where the reads stand, which the reads that follow give again.
	size_t peek(uint8_t *dest, size_t size);
	// A read failed, a regular file ended before its size or a source went past its bound.
	bool failed() const { return error; }
	// The bytes left to read of a source that tells its size (a regular file, a stream of a size);
	// SIZE_MAX for one that does not.
	size_t remaining() const;
	// Passes over count bytes: a regular file or a stream that can seek moves, another source is
	// read and the bytes dropped (they count towards its bound). False, and a failure, when the
	// source ends before.
	bool skip(size_t count);

	// Room for size bytes that keeps the first kept bytes it held; null (or std::bad_alloc) when
	// there is no memory for it.
	using Room = std::function<uint8_t *(size_t size, size_t kept)>;
	// Reads the rest of the source into room: a regular file in one block of its size, a source
	// read to its end in growing ones. The bytes read in size; false when any failed.
	bool readRest(const Room &room, size_t &size);

protected:
	// limit bounds what the caller takes from any source; a source without a size is also
	// bounded by MaxUnsizedBytes.
	SourceReader(const char *function, std::string name, size_t limit);
	// Up to size bytes of the source: the count, 0 at its end, or -1 with errno set.
	virtual ssize_t readSource(void *dest, size_t size) = 0;
	// Moves the source count bytes on without reading them, where it can; false where it can't.
	virtual bool skipSource(size_t) { return false; }
	// The bytes the source holds now, where it tells; SIZE_MAX where it doesn't.
	virtual size_t sourceSize() const { return SIZE_MAX; }
	// Takes a source opened: of exactly size bytes (a regular file), or read to its end with size
	// bytes expected (0 when it cannot tell); false when a regular file is larger than the limit.
	bool start(bool is_exact, size_t size);
	void fail(const char *format, ...) __attribute__((format(printf, 2, 3)));

	const char *function;
	std::string name;
	// false when the caller tells of every failure itself
	bool logged = true;

private:
	// What a regular file reads ahead at a time for reads smaller than it.
	static constexpr size_t AheadBlock = size_t(1) << 16;

	size_t take(void *dest, size_t size);
	size_t delivered() const { return done - (ahead_size - ahead_position); }
	// Takes the block that a regular file reads ahead into, once; false without memory for it.
	bool reserveBlock();

	size_t limit;
	size_t bound = 0;
	size_t expected = 0;
	size_t done = 0;
	bool exact = false;
	bool opened = false;
	bool error = false;
	// the bytes read but not yet given: what peek looked at, or a block a regular file read ahead
	uint8_t head[64];
	std::unique_ptr<uint8_t[]> block;
	uint8_t *ahead = head;
	size_t ahead_size = 0;
	size_t ahead_position = 0;
};

class FileReader final : public SourceReader {
public:
	// An optional file (a material library) is read only when it is a regular one, and one that
	// cannot be opened is a warning in the log rather than an error. A quiet one logs nothing: its
	// caller tells of the failure in its own words.
	enum Kind { Required, Optional, Quiet };

	// Opens the file; a folder is refused.
	FileReader(const char *function, const char *name, size_t limit = SIZE_MAX, Kind kind = Required);
	~FileReader() override;

protected:
	ssize_t readSource(void *dest, size_t size) override;
	bool skipSource(size_t count) override;
	size_t sourceSize() const override;

private:
	int descriptor = -1;
};

// A stream from where it stands: a stream that tells its size is read up to it (or the bound, when
// that is more), one that does not up to the bound. A close of the stream (on another thread) while
// it is read fails the read, whatever it reached, and nothing is read of what opens after it.
class StreamReader final : public SourceReader {
public:
	StreamReader(const char *function, Stream &stream, size_t limit = SIZE_MAX);

protected:
	ssize_t readSource(void *dest, size_t size) override;
	bool skipSource(size_t count) override;

private:
	// Fails the read where a close came since it began.
	bool cut();

	// of a valid stream only
	std::optional<StreamBytes::Reads> begun;
};

// Room in a std::vector or std::string for SourceReader::readRest.
template <class Bytes> SourceReader::Room roomIn(Bytes &bytes) {
	return [&bytes](size_t size, size_t) {
		bytes.resize(size);
		return reinterpret_cast<uint8_t *>(bytes.data());
	};
}

} // namespace Kalvoren
