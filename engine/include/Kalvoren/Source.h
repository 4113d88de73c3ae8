// The engine named-source stream: opened by name, or made over a block of memory.
//
// Names resolve first to the blocks bound with setName (in any source, for the whole process),
// then, where the source callback is allowed, through it: here the callback is the file system,
// so a name that is bound to no block opens the file of that name. A memory source is read-only
// and holds its own copy of the bytes it was given.
#pragma once

#include <Kalvoren/Stream.h>

namespace Kalvoren {

class KALVOREN_API Source : public Stream {
public:
	// A closed source.
	Source();
	// A source over a copy of size bytes at data.
	Source(const uint8_t *data, size_t size, const char *name = nullptr);

	// A new source over the same bytes at the same position.
	Source clonePtr() const;

	// Opens a bound name for reading, or through the callback the file of that name for reading
	// or, with write, for writing (created or emptied). Bound blocks cannot be written.
	bool open(const char *name, bool callback = true, bool write = false);
	bool open(const String &name, bool callback = true, bool write = false);
	// An open by name that started at start (Stream::getOpenStart), before its call.
	bool open(const char *name, bool callback, bool write, OpenStart start);
	bool open(const String &name, bool callback, bool write, OpenStart start);
	void close();

	// Binds name to size bytes from offset of this memory source (the range must lie inside it);
	// the binding keeps those bytes alive.
	void setName(const char *name, size_t offset, size_t size);
	void setName(const String &name, size_t offset, size_t size);
	// Makes this a memory source over a copy of size bytes at data.
	void setData(const uint8_t *data, size_t size, const char *name = nullptr);

	// A bound name or a file by that name / when it was bound or modified (microseconds since the
	// epoch) / its size.
	static bool isSource(const char *name);
	static bool isSource(const String &name);
	static uint64_t getMTime(const char *name);
	static size_t getSize(const char *name);
	using Stream::getSize;

private:
	explicit Source(StreamObject *object) noexcept : Stream(object) {}
	class SourceObject *getSource() const;
};

} // namespace Kalvoren
