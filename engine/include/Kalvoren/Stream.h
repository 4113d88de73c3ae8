// The engine byte stream and the interface its kinds implement.
//
// A Stream handle refers to a StreamObject. The kinds (Blob in memory, File on disk, Source by
// name, Socket over the network, SocketSSL over a socket) derive their handle classes from Stream
// and their objects from StreamObject, so every Stream method works on every kind. The typed,
// text and compressed operations are written once here over the object's raw read and write.
//
// Failures are results: 0 counts, false, empty strings; a status out-pointer, where given,
// receives whether the operation read what it asked for. Every method of an empty or invalid
// handle fails that way.
#pragma once

#include <Kalvoren/Handle.h>
#include <Kalvoren/String.h>

#include <cstring>

namespace Kalvoren {

// Where a read up to a byte puts the bytes it read, NULs too: a block of the caller's own (the
// module keeps a line in the object it returns, the engine a String's bytes) that a read appends to
// where there is room, and asks to grow where there is none.
class KALVOREN_API StreamText {
public:
	uint8_t back() const { return length != 0 ? bytes[length - 1] : 0; }
	size_t size() const { return length; }
	const uint8_t *data() const { return bytes; }
	// false, and nothing appended, where there is no room for them
	bool append(const void *from, size_t count) {
		if(count > room - length && !grow(count)) return false;
		if(count != 0) std::memcpy(bytes + length, from, count);
		length += count;
		return true;
	}
	void truncate(size_t size) {
		if(size < length) length = size;
	}

protected:
	StreamText() = default;
	~StreamText() = default;
	// Makes room for count bytes after the size() ones, which it keeps (bytes and room set anew):
	// false where there is none.
	virtual bool grow(size_t count) = 0;

	uint8_t *bytes = nullptr;
	size_t length = 0;
	size_t room = 0;
};

// One item of a read (a line, a token, a text up to a byte, a string with a length, a compressed
// block): shown the bytes at hand, it takes those of the item, and says when the item is whole. A
// kind shows it its bytes with the stream's turn held from the first byte to the last, so that no
// call of another thread takes a byte from the middle of the item.
class KALVOREN_API StreamItem {
public:
	// Takes bytes from the front of size bytes (size > 0) and gives their count in used, at least one
	// unless it fails: true once the item is whole, or where it cannot go on (memory ran out, which it
	// notes itself).
	virtual bool take(const uint8_t *bytes, size_t size, size_t &used) = 0;
	// How many bytes the item takes next for certain (all of them, unless it fails): a kind that
	// would read a byte at a time may read that many at once. 1 where it cannot tell.
	virtual size_t wanted() const { return 1; }

protected:
	~StreamItem() = default;
};

// A part of one item that a stream writes whole (StreamObject::writeParts).
struct StreamPart {
	const void *bytes;
	size_t size;
};

// What a stream kind implements; the defaults describe a stream that holds nothing.
class KALVOREN_API StreamObject : public SharedObject {
public:
	StreamObject *clone() const override;

	virtual bool isOpened() const { return false; }
	// How many times what was open has been closed (or replaced by an open): a read that sees the
	// count change was cut by a close, whatever was opened after it. A kind that counts none gives 0.
	virtual uint64_t getCloses() const { return 0; }
	// How many times the stream was closed, every close counted (also of a stream that was closed):
	// where an open by name that starts now starts (Stream::getOpenStart). A kind that opens nothing
	// by name gives 0.
	virtual uint64_t getOpenStart() const { return 0; }
	// The whole stream is in memory at getData().
	virtual bool isMapped() const { return false; }
	// Bytes are left to read (a socket: bytes wait without blocking).
	virtual bool isAvailable() const { return tell() < getSize(); }
	virtual size_t getSize() const { return 0; }
	virtual const uint8_t *getData() const { return nullptr; }
	// Reads and writes may wait for a peer.
	virtual bool isBlocking() const { return false; }

	virtual size_t tell() const { return 0; }
	// Absolute, from the end, and relative positions; false past either end or on a stream
	// that cannot seek.
	virtual bool seek(size_t offset) { return false; }
	virtual bool seekBack(size_t offset) { return false; }
	virtual bool seekCur(int64_t offset) { return false; }

	// At most size bytes; the count moved.
	virtual size_t read(void *dest, size_t size) { return 0; }
	virtual size_t write(const void *src, size_t size) { return 0; }
	// A read from what was open while the count of closes (getCloses) was closes: nothing where a
	// close came since, so that the parts of one read made by several calls (a copy, a codec's run,
	// a load) all come from the open that the first began on, never from what opened after. A kind
	// whose reads run beside its closes and opens makes the look at the count and the read one step;
	// the default serves a kind that counts none.
	virtual size_t readSince(void *dest, size_t size, uint64_t closes) { return getCloses() == closes ? read(dest, size) : 0; }
	// A relative seek within what was open while the count of closes was closes, as readSince reads.
	virtual bool seekCurSince(int64_t offset, uint64_t closes) { return getCloses() == closes && seekCur(offset); }
	// A write into what was open while the count of closes (getCloses) was closes: nothing where a
	// close came since, so that the parts of one item written by several calls never land on both
	// sides of a close and a new open.
	virtual size_t writeSince(const void *src, size_t size, uint64_t closes) { return getCloses() == closes ? write(src, size) : 0; }
	// The parts of one item (a line and its line feed, a string and its length, a block and its header)
	// written in order, each as writeSince writes it, with the stream's writing turn held from the
	// first byte to the last where the kind has one, so that no write of another thread comes among
	// them, whatever their size. The count written: fewer where a write fell short, and none of the
	// parts after it is written. The default writes one part after the other.
	virtual size_t writeParts(const StreamPart *parts, size_t count, uint64_t closes);
	// Shows item the bytes from the position on until it is whole or the data end, with the stream's
	// turn held throughout where the kind has one. The default reads a byte at a time.
	virtual void readItem(StreamItem &item);
	// Appends the bytes up to and including the byte term to text, all that is left where term does
	// not come: false where memory ran out (what was appended stays). The default is readItem's.
	virtual bool readUntil(StreamText &text, uint8_t term);
	// Appends a line (Stream::gets) to text: the bytes up to a line feed, which it takes but does not
	// keep, without a carriage return just before it (one that ends the data stays). False, and text
	// as it was, where nothing was left, memory ran out or a close (on another thread) cut the line
	// short. The default reads it through readUntil.
	virtual bool readLine(StreamText &text);
	// Appends the first line that is not empty (Stream::readLine) to text, as readLine does, the empty
	// lines before it passed over: false, and text as it was, where none came. The default reads a
	// line at a time through readLine.
	virtual bool readFilledLine(StreamText &text);
	virtual bool flush() { return false; }

	// The name, which a call of one thread may change (an open) while another asks it: each takes a
	// lock that every stream's name shares for as long as it copies the name.
	String getName() const;
	void setName(const String &name);

private:
	String name;
};

class KALVOREN_API Stream : public HandleBase {
public:
	// A stream that holds nothing: every operation fails.
	Stream() noexcept;

	// A new stream object of the same kind holding a copy of this one's state.
	Stream clonePtr() const;
	// A new handle on this stream's object; this handle becomes empty.
	Stream move();

	bool isOpened() const;
	// How many times the stream was closed: a read that sees it change was cut by a close.
	uint64_t getCloses() const;
	// Where an open by name starts (File::open, Source::open): every close of the stream after that
	// ends the open, whatever stage it reached, and none before. An open starts as its call does; a
	// caller that lets other threads run between the start of its open and the call (a script's
	// thread, which lets the interpreter go first) takes the start before, and gives it to the call.
	struct OpenStart {
		uint64_t closes = 0;
	};
	OpenStart getOpenStart() const;
	bool isMapped() const;
	bool isAvailable() const;
	// Reads and writes may wait for a peer (a socket): callers may let other work run meanwhile.
	bool isBlocking() const;
	size_t getSize() const;
	String getName() const;
	const uint8_t *getData() const;

	size_t tell() const;
	bool seek(size_t offset);
	bool seekBack(size_t offset);
	bool seekCur(int64_t offset);

	size_t read(void *dest, size_t size);
	size_t write(const void *src, size_t size);
	bool flush();

	// A text and its line feed / one line without its line feed; status false at the end.
	bool puts(const char *str);
	bool puts(const String &str);
	String gets(bool *status = nullptr);
	// The line that gets gives, appended to line: false (line as it was) where gets gives status false.
	bool gets(StreamText &line);

	// Typed values in little-endian order; the e forms in big-endian order.
	int8_t readi8(bool *status = nullptr);
	uint8_t readu8(bool *status = nullptr);
	int16_t readi16(bool *status = nullptr);
	uint16_t readu16(bool *status = nullptr);
	int32_t readi32(bool *status = nullptr);
	uint32_t readu32(bool *status = nullptr);
	int64_t readi64(bool *status = nullptr);
	uint64_t readu64(bool *status = nullptr);
	float32_t readf32(bool *status = nullptr);
	float64_t readf64(bool *status = nullptr);
	int32_t readi32e(bool *status = nullptr);
	uint32_t readu32e(bool *status = nullptr);
	int64_t readi64e(bool *status = nullptr);
	uint64_t readu64e(bool *status = nullptr);
	bool writei8(int8_t value);
	bool writeu8(uint8_t value);
	bool writei16(int16_t value);
	bool writeu16(uint16_t value);
	bool writei32(int32_t value);
	bool writeu32(uint32_t value);
	bool writei64(int64_t value);
	bool writeu64(uint64_t value);
	bool writef32(float32_t value);
	bool writef64(float64_t value);
	bool writei32e(int32_t value);
	bool writeu32e(uint32_t value);
	bool writei64e(int64_t value);
	bool writeu64e(uint64_t value);

	// Texts: up to the terminating byte (not kept) or size bytes; the length-prefixed form
	// (a 32-bit length, then the bytes) where no terminator is given.
	String readString(char term, bool *status = nullptr, uint32_t size = String::Maxu32);
	String readString(bool *status = nullptr);
	bool writeString(const String &str, char term);
	bool writeString(const char *str, char term);
	bool writeString(const String &str);
	bool writeString(const char *str);

	// A token (bytes up to white space, leading white space skipped) and a line (up to a line
	// feed, a carriage return just before it dropped); with empty, empty lines are kept. clear
	// empties dest first; false when nothing was read.
	bool readToken(String &dest, bool clear = true);
	String readToken(bool *status = nullptr);
	bool readLine(String &dest, bool empty = false, bool clear = true);
	String readLine(bool *status = nullptr);

	// Copies size bytes (0: everything left) between streams; the count copied.
	size_t readStream(Stream &dest, size_t size = 0, bool *status = nullptr);
	size_t writeStream(Stream &src, size_t size = 0, bool *status = nullptr);

	// Compressed blocks: the plain and the compressed size (32 bits each, little-endian; an lz4
	// block adds a CRC-32 of its plain bytes), then the bytes in zlib's format or as an lz4 block.
	// read gives the bytes decompressed into dest (at most its size: the block is passed over all
	// the same) and 0 for a broken block; write gives size. Level -1 is the library's default
	// (zip 0 to 9; lz4 up to 1 is the fast coder, above it the high-compression one up to 12).
	size_t readZip(void *dest, size_t size);
	size_t writeZip(const void *src, size_t size, int32_t level = -1);
	size_t readLz4(void *dest, size_t size);
	size_t writeLz4(const void *src, size_t size, int32_t level = -1);

	// Whole-stream codecs: decode reads compressed bytes of src (size 0: to its end) and writes
	// the plain bytes here, stopping where the compressed data ends (window as zlib's inflateInit2:
	// 15 zlib, -15 raw deflate, 31 gzip); encode writes the compressed form of this stream's
	// remaining bytes (size 0: all of them) to dest, zlib's format or an lz4 frame. The count
	// written; 0 and status false for data that is broken or ends too soon.
	size_t decodeZip(Stream &src, size_t size = 0, bool *status = nullptr, int32_t window = 15);
	size_t encodeZip(Stream &dest, size_t size = 0, bool *status = nullptr, int32_t level = -1);
	size_t decodeLz4(Stream &src, size_t size = 0, bool *status = nullptr);
	size_t encodeLz4(Stream &dest, size_t size = 0, bool *status = nullptr, int32_t level = -1);

protected:
	explicit Stream(StreamObject *object) noexcept : HandleBase(object) {}
	StreamObject *getStream() const { return get<StreamObject>(); }
	// The object of another stream, for the kinds' operations that take one.
	static StreamObject *objectOf(const Stream &stream) { return stream.getStream(); }
};

} // namespace Kalvoren
