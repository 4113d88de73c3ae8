#include <Kalvoren/Stream.h>
#include <Kalvoren/Journal.h>

#include "libraries/LZ4Library.h"
#include "source/ForkLock.h"
#include "source/StreamBytes.h"

#include <zlib.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <utility>
#include <limits>
#include <new>
#include <string>

namespace Kalvoren {

using namespace StreamBytes;

namespace {

constexpr size_t ChunkSize = 64 * 1024;
// A zip or lz4 block: its plain size and its compressed size (32 bits each, little-endian), then
// the compressed bytes.
constexpr size_t BlockHeader = 8;

const char *statusText(const bool *status) { return status != nullptr ? "status" : "null"; }

void setStatus(bool *status, bool value) {
	if(status != nullptr) *status = value;
}

bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Appends size bytes to the buffer: false (and nothing appended) where memory ran out.
bool appendTo(Buffer &buffer, const uint8_t *bytes, size_t size) {
	size_t offset = buffer.size();
	if(size == 0) return true;
	if(!buffer.resize(offset + size)) return false;
	std::memcpy(buffer.data() + offset, bytes, size);
	return true;
}

// The text of a buffer.
String textOf(const Buffer &buffer) { return makeString(reinterpret_cast<const char *>(buffer.data()), buffer.size()); }

// A text up to the byte term (taken, not kept) or limit bytes.
class StringItem final : public StreamItem {
public:
	StringItem(Buffer &text, uint8_t term, size_t limit) : text(text), term(term), limit(limit) {}
	bool take(const uint8_t *bytes, size_t size, size_t &used) override {
		size_t room = std::min(size, limit - text.size());
		const void *found = std::memchr(bytes, term, room);
		size_t kept = found != nullptr ? size_t(static_cast<const uint8_t *>(found) - bytes) : room;
		if(!appendTo(text, bytes, kept)) {
			used = 0;
			failed = true;
			return true;
		}
		ended = found != nullptr;
		used = ended ? kept + 1 : kept;
		return whole();
	}
	bool whole() const { return ended || text.size() == limit; }
	bool failed = false;

private:
	Buffer &text;
	const uint8_t term;
	const size_t limit;
	bool ended = false;
};

// An item of a header and the bytes whose count it gives (a string with a length, a zip or lz4
// block), read as one item under the stream's reading turn (StreamObject::readItem), so that no
// other reader takes a byte between the count and its bytes. The bytes are gathered as they come,
// so that a count read from a corrupt header allocates no more than the stream gives, and used in
// place where they are all in view at once. A mapped stream shows every byte it has left at once:
// there a count past them is refused at once, the header alone taken.
template <size_t HeaderSize> class SizedItem : public StreamItem {
public:
	explicit SizedItem(const StreamObject &object) : mapped(object.isMapped()) {}

	bool take(const uint8_t *bytes, size_t size, size_t &used) final {
		used = 0;
		if(got < HeaderSize) {
			used = std::min(size, HeaderSize - got);
			std::memcpy(header + got, bytes, used);
			got += used;
			if(got < HeaderSize) return false;
			if(!sized(header, count) || (mapped && count > size - used)) return true;
		}
		size_t part = std::min(size - used, count - gathered.size());
		if(gathered.size() == 0 && part == count) {
			used += part;
			return finish(bytes + used - part);
		}
		// where memory ran out, the bytes gathered are taken and the rest left in the stream
		if(!appendTo(gathered, bytes + used, part)) return true;
		used += part;
		return gathered.size() == count && finish(gathered.data());
	}
	size_t wanted() const final { return got < HeaderSize ? HeaderSize - got : std::max<size_t>(count - gathered.size(), 1); }

	// read whole (and used)
	bool whole() const { return ended; }
	// the count of the item's bytes
	size_t size() const { return count; }

protected:
	// The count of bytes that the header gives, or false where it gives none.
	virtual bool sized(const uint8_t *header, size_t &count) = 0;
	// The item's bytes, once all came.
	virtual void use(const uint8_t *bytes, size_t size) = 0;

private:
	bool finish(const uint8_t *bytes) {
		use(bytes, count);
		return ended = true;
	}

	const bool mapped;
	uint8_t header[HeaderSize];
	size_t got = 0;
	size_t count = 0;
	Buffer gathered;
	bool ended = false;
};

template <class Type> Type swapBytes(Type value) {
	if constexpr(sizeof(Type) == 1) return value;
	else if constexpr(sizeof(Type) == 2) return static_cast<Type>(__builtin_bswap16(static_cast<uint16_t>(value)));
	else if constexpr(sizeof(Type) == 4) return static_cast<Type>(__builtin_bswap32(static_cast<uint32_t>(value)));
	else return static_cast<Type>(__builtin_bswap64(static_cast<uint64_t>(value)));
}

template <class Type, bool BigEndian> Type readValue(StreamObject *object, bool *status) {
	Type value{};
	bool done = object != nullptr && object->read(&value, sizeof(value)) == sizeof(value);
	setStatus(status, done);
	if(!done) return Type{};
	if constexpr(BigEndian) value = swapBytes(value);
	return value;
}

template <class Type, bool BigEndian> bool writeValue(StreamObject *object, Type value) {
	if(object == nullptr) return false;
	if constexpr(BigEndian) value = swapBytes(value);
	return object->write(&value, sizeof(value)) == sizeof(value);
}

// An lz4 block adds a CRC-32 of its plain bytes after the sizes: lz4 has no check of its own.
bool writeBlock(StreamObject *object, size_t plain, const uint8_t *compressed, size_t size, const uint32_t *sum = nullptr) {
	uint32_t header[3] = {static_cast<uint32_t>(plain), static_cast<uint32_t>(size), sum != nullptr ? *sum : 0};
	size_t header_size = sum != nullptr ? sizeof(header) : BlockHeader;
	return Writes(object).write(header, header_size, compressed, size);
}

uint32_t checksum(const void *data, size_t size) {
	uLong sum = crc32(0, nullptr, 0);
	const Bytef *bytes = static_cast<const Bytef *>(data);
	for(size_t offset = 0; offset < size; offset += 1u << 30) sum = crc32(sum, bytes + offset, static_cast<uInt>(std::min<size_t>(size - offset, 1u << 30)));
	return static_cast<uint32_t>(sum);
}

// Where a decoder read past the end of its compressed data, the source is put back there.
void giveBack(const Reads &src, size_t unused) {
	if(unused != 0) src.seekCur(-static_cast<int64_t>(unused));
}

} // namespace

/*
 * Handle
 */

void StreamObject::readItem(StreamItem &item) {
	// a mapped stream shows what it has left at once
	if(const uint8_t *data = isMapped() ? getData() : nullptr) {
		size_t size = getSize(), position = std::min(tell(), size), used = 0;
		if(position < size) item.take(data + position, size - position, used);
		if(used != 0) seekCur(static_cast<int64_t>(used));
		return;
	}
	// the bytes that the item surely takes at once, which it takes all of
	uint8_t block[4096];
	for(size_t count = 0; (count = read(block, std::clamp<size_t>(item.wanted(), 1, sizeof(block)))) != 0;) {
		for(size_t at = 0, used = 0; at < count; at += used) {
			if(item.take(block + at, count - at, used) || used == 0) return;
		}
	}
}

size_t StreamObject::writeParts(const StreamPart *parts, size_t count, uint64_t closes) {
	size_t total = 0;
	for(size_t i = 0; i < count; i++) {
		if(parts[i].size == 0) continue;
		size_t written = writeSince(parts[i].bytes, parts[i].size, closes);
		total += written;
		if(written != parts[i].size) break;
	}
	return total;
}

bool StreamObject::readUntil(StreamText &text, uint8_t term) {
	UntilItem item(text, term);
	readItem(item);
	return !item.failed;
}

// A line that its line feed ends is whole whatever came after it; only one without asks whether a
// close came (the count of closes first and last, as Reads looks).
bool StreamObject::readLine(StreamText &text) {
	size_t start = text.size();
	uint64_t closes = getCloses();
	bool read = readUntil(text, '\n');
	return lineRead(*this, text, start, read, closes);
}

bool StreamObject::readFilledLine(StreamText &text) {
	size_t start = text.size();
	while(readLine(text)) {
		if(text.size() != start) return true;
	}
	return false;
}

StreamObject *StreamObject::clone() const {
	StreamObject *ret = new(std::nothrow) StreamObject();
	if(ret != nullptr) ret->setName(getName());
	return ret;
}

namespace {

// The lock of the streams' names, taken for a copy only, under a stream's own lock or none, and
// a leaf of the locks that a fork takes (source/ForkLock.h): a fork waits for a copy that another
// thread makes, so that the child gets the lock free.
std::mutex &nameMutex() {
	// never destroyed: streams may go while the program ends
	static std::mutex *mutex = new std::mutex();
	return *mutex;
}
void lockNames() { nameMutex().lock(); }
void unlockNames() { nameMutex().unlock(); }
[[maybe_unused]] const bool names_at_fork = atFork(ForkStep::Leaves, lockNames, unlockNames, unlockNames);

} // namespace

String StreamObject::getName() const {
	std::lock_guard<std::mutex> lock(nameMutex());
	return name;
}

void StreamObject::setName(const String &new_name) {
	String old;
	{
		std::lock_guard<std::mutex> lock(nameMutex());
		old = std::move(name);
		name = new_name;
	}
}

Stream::Stream() noexcept : HandleBase(new(std::nothrow) StreamObject()) {}

Stream Stream::clonePtr() const {
	StreamObject *object = getStream();
	return Stream(object != nullptr ? static_cast<StreamObject *>(object->clone()) : nullptr);
}

Stream Stream::move() {
	Stream ret;
	static_cast<HandleBase &>(ret) = std::move(static_cast<HandleBase &>(*this));
	return ret;
}

#define KALVOREN_STREAM_QUERY(TYPE, NAME, FAILURE) \
	TYPE Stream::NAME() const { \
		StreamObject *object = getStream(); \
		return object != nullptr ? object->NAME() : FAILURE; \
	}
KALVOREN_STREAM_QUERY(bool, isOpened, false)
KALVOREN_STREAM_QUERY(uint64_t, getCloses, 0)
KALVOREN_STREAM_QUERY(bool, isMapped, false)
KALVOREN_STREAM_QUERY(bool, isAvailable, false)
KALVOREN_STREAM_QUERY(bool, isBlocking, false)
KALVOREN_STREAM_QUERY(size_t, getSize, 0)
KALVOREN_STREAM_QUERY(const uint8_t *, getData, nullptr)
KALVOREN_STREAM_QUERY(size_t, tell, 0)
#undef KALVOREN_STREAM_QUERY

Stream::OpenStart Stream::getOpenStart() const {
	StreamObject *object = getStream();
	return {object != nullptr ? object->getOpenStart() : 0};
}

String Stream::getName() const {
	StreamObject *object = getStream();
	return object != nullptr ? object->getName() : String();
}

bool Stream::seek(size_t offset) {
	StreamObject *object = getStream();
	return object != nullptr && object->seek(offset);
}

bool Stream::seekBack(size_t offset) {
	StreamObject *object = getStream();
	return object != nullptr && object->seekBack(offset);
}

bool Stream::seekCur(int64_t offset) {
	StreamObject *object = getStream();
	return object != nullptr && object->seekCur(offset);
}

size_t Stream::read(void *dest, size_t size) {
	StreamObject *object = getStream();
	if(object == nullptr || dest == nullptr || size == 0) return 0;
	return object->read(dest, size);
}

size_t Stream::write(const void *src, size_t size) {
	StreamObject *object = getStream();
	if(object == nullptr || src == nullptr || size == 0) return 0;
	return object->write(src, size);
}

bool Stream::flush() {
	StreamObject *object = getStream();
	return object != nullptr && object->flush();
}

/*
 * Texts
 */

bool Stream::puts(const char *str) {
	StreamObject *object = getStream();
	if(object == nullptr) return false;
	size_t size = str != nullptr ? std::strlen(str) : 0;
	return Writes(object).write(str, size, "\n", size_t(1));
}

bool Stream::puts(const String &str) {
	StreamObject *object = getStream();
	return object != nullptr && Writes(object).write(str.get(), size_t(str.size()), "\n", size_t(1));
}

namespace {

// The text of a read up to a byte that becomes an engine String: at most what a String holds.
class StringBytes final : public StreamText {
public:
	StringBytes() = default;
	~StringBytes() { std::free(bytes); }
	StringBytes(const StringBytes &) = delete;
	StringBytes &operator=(const StringBytes &) = delete;

	String string() const { return makeString(reinterpret_cast<const char *>(bytes), length); }

private:
	bool grow(size_t count) override {
		if(count >= String::Maxu32 - length) return false;
		size_t wanted = std::max(length + count, std::max(room * 2, size_t(256)));
		void *grown = std::realloc(bytes, wanted);
		if(grown == nullptr) return false;
		bytes = static_cast<uint8_t *>(grown);
		room = wanted;
		return true;
	}
};

} // namespace

String Stream::gets(bool *status) {
	StringBytes line;
	bool done = gets(line);
	setStatus(status, done);
	return done ? line.string() : String();
}

bool Stream::gets(StreamText &line) {
	StreamObject *object = getStream();
	return object != nullptr && object->readLine(line);
}

/*
 * Typed values
 */

#define KALVOREN_STREAM_VALUE(NAME, TYPE, BIG) \
	TYPE Stream::read##NAME(bool *status) { return readValue<TYPE, BIG>(getStream(), status); } \
	bool Stream::write##NAME(TYPE value) { return writeValue<TYPE, BIG>(getStream(), value); }
KALVOREN_STREAM_VALUE(i8, int8_t, false)
KALVOREN_STREAM_VALUE(u8, uint8_t, false)
KALVOREN_STREAM_VALUE(i16, int16_t, false)
KALVOREN_STREAM_VALUE(u16, uint16_t, false)
KALVOREN_STREAM_VALUE(i32, int32_t, false)
KALVOREN_STREAM_VALUE(u32, uint32_t, false)
KALVOREN_STREAM_VALUE(i64, int64_t, false)
KALVOREN_STREAM_VALUE(u64, uint64_t, false)
KALVOREN_STREAM_VALUE(f32, float32_t, false)
KALVOREN_STREAM_VALUE(f64, float64_t, false)
KALVOREN_STREAM_VALUE(i32e, int32_t, true)
KALVOREN_STREAM_VALUE(u32e, uint32_t, true)
KALVOREN_STREAM_VALUE(i64e, int64_t, true)
KALVOREN_STREAM_VALUE(u64e, uint64_t, true)
#undef KALVOREN_STREAM_VALUE

/*
 * Strings, tokens and lines
 */

String Stream::readString(char term, bool *status, uint32_t size) {
	Journal::record("Stream::readString(%d, %s, %u)", term, statusText(status), size);
	StreamObject *object = getStream();
	Buffer text;
	bool done = false;
	if(object != nullptr) {
		// the largest String is one byte short of Maxu32
		StringItem item(text, static_cast<uint8_t>(term), std::min(size, String::Maxu32 - 1));
		if(!item.whole()) object->readItem(item);
		done = !item.failed && item.whole();
		if(item.failed) text.clear();
	}
	setStatus(status, done);
	return textOf(text);
}

namespace {

// A string with a length: a 32-bit length, then the bytes.
class LengthString final : public SizedItem<4> {
public:
	using SizedItem::SizedItem;
	String text;

private:
	bool sized(const uint8_t *header, size_t &count) override {
		uint32_t length = 0;
		std::memcpy(&length, header, sizeof(length));
		count = length;
		// the largest String is one byte short of Maxu32
		return length < String::Maxu32;
	}
	void use(const uint8_t *bytes, size_t size) override { text = makeString(reinterpret_cast<const char *>(bytes), size); }
};

} // namespace

String Stream::readString(bool *status) {
	Journal::record("Stream::readString(%s)", statusText(status));
	StreamObject *object = getStream();
	if(object == nullptr) {
		setStatus(status, false);
		return String();
	}
	LengthString item(*object);
	object->readItem(item);
	// a string that no memory was left for is no string read
	bool done = item.whole() && item.text.size() == item.size();
	setStatus(status, done);
	return done ? std::move(item.text) : String();
}

bool Stream::writeString(const String &str, char term) {
	StreamObject *object = getStream();
	return Writes(object).write(str.get(), size_t(str.size()), &term, size_t(1));
}

bool Stream::writeString(const char *str, char term) {
	StreamObject *object = getStream();
	return Writes(object).write(str, str != nullptr ? std::strlen(str) : 0, &term, size_t(1));
}

bool Stream::writeString(const String &str) {
	StreamObject *object = getStream();
	uint32_t length = str.size();
	return Writes(object).write(&length, sizeof(length), str.get(), size_t(length));
}

bool Stream::writeString(const char *str) {
	StreamObject *object = getStream();
	size_t size = str != nullptr ? std::strlen(str) : 0;
	if(size >= String::Maxu32) return false;
	uint32_t length = static_cast<uint32_t>(size);
	return Writes(object).write(&length, sizeof(length), str, size_t(length));
}

namespace {

// A token: white space before it passed over, the white space after it taken with it.
class TokenItem final : public StreamItem {
public:
	explicit TokenItem(Buffer &token) : token(token) {}
	bool take(const uint8_t *bytes, size_t size, size_t &used) override {
		size_t at = 0;
		if(token.size() == 0) {
			while(at < size && isSpace(bytes[at])) at++;
		}
		size_t start = at;
		while(at < size && !isSpace(bytes[at])) at++;
		if(!appendTo(token, bytes + start, at - start)) {
			used = start;
			failed = true;
			return true;
		}
		ended = at < size && token.size() != 0;
		used = ended ? at + 1 : at;
		return ended;
	}
	// a white space ended it
	bool ended = false;
	bool failed = false;

private:
	Buffer &token;
};

// A token, or false where there was none, memory ran out or a close of the stream cut it short.
bool readTokenBytes(StreamObject *object, Buffer &token) {
	Reads begun(*object);
	TokenItem item(token);
	object->readItem(item);
	return !item.failed && token.size() != 0 && (item.ended || !begun.cut());
}

} // namespace

bool Stream::readToken(String &dest, bool clear) {
	Journal::record("Stream::readToken(String, %u)", clear ? 1u : 0u);
	if(clear) dest.clear();
	StreamObject *object = getStream();
	Buffer token;
	if(object == nullptr || !readTokenBytes(object, token)) return false;
	dest.append(textOf(token));
	return true;
}

String Stream::readToken(bool *status) {
	Journal::record("Stream::readToken(%s)", statusText(status));
	StreamObject *object = getStream();
	Buffer token;
	bool done = object != nullptr && readTokenBytes(object, token);
	setStatus(status, done);
	return done ? textOf(token) : String();
}

bool Stream::readLine(String &dest, bool empty, bool clear) {
	Journal::record("Stream::readLine(String, %u, %u)", empty ? 1u : 0u, clear ? 1u : 0u);
	if(clear) dest.clear();
	StreamObject *object = getStream();
	if(object == nullptr) return false;
	StringBytes line;
	if(!(empty ? object->readLine(line) : object->readFilledLine(line))) return false;
	return appendBytes(dest, line.data(), line.size());
}

String Stream::readLine(bool *status) {
	Journal::record("Stream::readLine(%s)", statusText(status));
	String line;
	bool done = readLine(line);
	setStatus(status, done);
	return line;
}

/*
 * Copies between streams
 */

namespace {

// The closes that cut a copy or a codec's run: of the stream it reads and of the one it writes.
class Cuts {
public:
	Cuts(StreamObject &from, StreamObject &to) : from(from), to(to) {}
	bool cut() const { return from.cut() || to.cut(); }

	// the reads of the stream read, of the open that the run began on only
	const Reads from;

private:
	const Reads to;
};

// Copies size bytes (0: to the end of from) from one stream object to another. A close of either (on
// another thread) cuts the copy, whatever it reached: what opens after is not the stream it began on.
size_t copyStream(StreamObject *from, StreamObject *to, size_t size, bool *status) {
	// a stream copied into itself would read what it writes
	if(from == nullptr || to == nullptr || from == to) {
		setStatus(status, false);
		return 0;
	}
	size_t count = 0;
	bool done = true;
	if(from->isMapped() && from->getData() != nullptr) {
		size_t position = std::min(from->tell(), from->getSize());
		size_t left = from->getSize() - position;
		size_t wanted = size != 0 ? std::min(size, left) : left;
		count = wanted != 0 ? Writes(to).put(from->getData() + position, wanted) : 0;
		from->seekCur(static_cast<int64_t>(count));
		done = count == wanted && (size == 0 || count == size);
	} else {
		Buffer buffer;
		if(!buffer.resize(ChunkSize)) {
			setStatus(status, false);
			return 0;
		}
		Cuts cuts(*from, *to);
		// each chunk into what was open as the copy began
		const Writes into(to);
		while(size == 0 || count < size) {
			if(cuts.cut()) {
				done = false;
				break;
			}
			size_t chunk = size != 0 ? std::min(ChunkSize, size - count) : ChunkSize;
			// nothing of what opened after a close, also where it came since the look just above
			size_t read = cuts.from.read(buffer.data(), chunk);
			if(read == 0) {
				// the end of the data, or a close
				done = size == 0;
				break;
			}
			size_t written = into.put(buffer.data(), read);
			count += written;
			if(written != read) {
				done = false;
				break;
			}
		}
		// a close while the last bytes were read or written
		done = done && !cuts.cut();
	}
	setStatus(status, done);
	return count;
}

} // namespace

size_t Stream::readStream(Stream &dest, size_t size, bool *status) {
	Journal::record("Stream::readStream(Stream, %zu, %s)", size, statusText(status));
	return copyStream(getStream(), dest.getStream(), size, status);
}

size_t Stream::writeStream(Stream &src, size_t size, bool *status) {
	Journal::record("Stream::writeStream(Stream, %zu, %s)", size, statusText(status));
	return copyStream(src.getStream(), getStream(), size, status);
}

/*
 * Compressed blocks
 */

namespace {

// A compressed block: its plain size and its compressed size (an lz4 block then a CRC-32 of its
// plain bytes), then the compressed bytes, decompressed into dest (room bytes) by decode.
template <size_t HeaderSize, class Decode> class Block final : public SizedItem<HeaderSize> {
public:
	// largest: the largest plain and compressed sizes that the decoder takes
	Block(const StreamObject &object, void *dest, size_t room, const uint32_t (&largest)[2], Decode decode)
		: SizedItem<HeaderSize>(object), dest(dest), room(room), largest{largest[0], largest[1]}, decode(decode) {}

	// Reads the block from the stream: the bytes decompressed into dest; 0 for a broken block, or
	// none.
	size_t read(StreamObject &object) {
		object.readItem(*this);
		return this->whole() ? count : 0;
	}

private:
	bool sized(const uint8_t *header, size_t &size) override {
		uint32_t compressed = 0;
		std::memcpy(&plain, header, 4);
		std::memcpy(&compressed, header + 4, 4);
		if constexpr(HeaderSize > BlockHeader) std::memcpy(&sum, header + BlockHeader, 4);
		size = compressed;
		return plain <= largest[0] && compressed <= largest[1];
	}
	void use(const uint8_t *bytes, size_t size) override { count = decode(bytes, size, static_cast<uint8_t *>(dest), std::min<size_t>(plain, room), plain, sum); }

	void *const dest;
	const size_t room;
	const uint32_t largest[2];
	const Decode decode;
	uint32_t plain = 0;
	uint32_t sum = 0;
	size_t count = 0;
};

template <size_t HeaderSize, class Decode> Block<HeaderSize, Decode> block(const StreamObject &object, void *dest, size_t room, const uint32_t (&largest)[2], Decode decode) {
	return Block<HeaderSize, Decode>(object, dest, room, largest, decode);
}

} // namespace

size_t Stream::readZip(void *dest, size_t size) {
	StreamObject *object = getStream();
	if(object == nullptr || dest == nullptr) return 0;
	// wanted bytes of plain ones; both sizes come from 32-bit fields, so they fit zlib's counters
	auto inflated = [](const uint8_t *bytes, size_t size, uint8_t *to, size_t wanted, uint32_t plain, uint32_t) -> size_t {
		z_stream stream = {};
		if(inflateInit(&stream) != Z_OK) return 0;
		stream.next_in = const_cast<Bytef *>(bytes);
		stream.avail_in = static_cast<uInt>(size);
		stream.next_out = to;
		stream.avail_out = static_cast<uInt>(wanted);
		int ret = inflate(&stream, wanted == plain ? Z_FINISH : Z_SYNC_FLUSH);
		size_t made = stream.total_out;
		inflateEnd(&stream);
		// the whole block must end exactly at its plain size; a part of it must fill dest
		if(wanted == plain) return ret == Z_STREAM_END && made == plain ? made : 0;
		return (ret == Z_OK || ret == Z_BUF_ERROR) && made == wanted ? made : 0;
	};
	return block<BlockHeader>(*object, dest, size, {UINT32_MAX, UINT32_MAX}, inflated).read(*object);
}

size_t Stream::writeZip(const void *src, size_t size, int32_t level) {
	Journal::record("Stream::writeZip(%zu, %d)", size, level);
	StreamObject *object = getStream();
	if(object == nullptr || (src == nullptr && size != 0) || level < -1 || level > 9) return 0;
	if(size > std::numeric_limits<uint32_t>::max()) return 0;
	uLongf bound = compressBound(static_cast<uLong>(size));
	Buffer buffer;
	if(!buffer.resize(bound)) return 0;
	if(compress2(buffer.data(), &bound, static_cast<const Bytef *>(src), static_cast<uLong>(size), level) != Z_OK) return 0;
	if(bound > std::numeric_limits<uint32_t>::max()) return 0;
	return writeBlock(object, size, buffer.data(), bound) ? size : 0;
}

size_t Stream::readLz4(void *dest, size_t size) {
	StreamObject *object = getStream();
	if(object == nullptr || dest == nullptr) return 0;
	const LZ4Library *lz4 = library<LZ4Library>("Stream::readLz4()");
	if(lz4 == nullptr) return 0;
	// wanted bytes of plain ones, no more than lz4 takes in a block, so that the sizes fit an int
	auto decompressed = [lz4](const uint8_t *bytes, size_t size, uint8_t *to, size_t wanted, uint32_t plain, uint32_t sum) -> size_t {
		const char *from = reinterpret_cast<const char *>(bytes);
		if(wanted == plain) {
			int made = lz4->LZ4_decompress_safe(from, reinterpret_cast<char *>(to), static_cast<int>(size), static_cast<int>(plain));
			return made == static_cast<int>(plain) && checksum(to, plain) == sum ? plain : 0;
		}
		int made = lz4->LZ4_decompress_safe_partial(from, reinterpret_cast<char *>(to), static_cast<int>(size), static_cast<int>(wanted), static_cast<int>(wanted));
		return made == static_cast<int>(wanted) ? wanted : 0;
	};
	return block<BlockHeader + 4>(*object, dest, size, {LZ4_MAX_INPUT_SIZE, LZ4_COMPRESSBOUND(LZ4_MAX_INPUT_SIZE)}, decompressed).read(*object);
}

size_t Stream::writeLz4(const void *src, size_t size, int32_t level) {
	Journal::record("Stream::writeLz4(%zu, %d)", size, level);
	StreamObject *object = getStream();
	if(object == nullptr || (src == nullptr && size != 0) || level < -1 || level > LZ4HC_CLEVEL_MAX) return 0;
	if(size > static_cast<size_t>(LZ4_MAX_INPUT_SIZE)) return 0;
	const LZ4Library *lz4 = library<LZ4Library>("Stream::writeLz4()");
	if(lz4 == nullptr) return 0;
	int bound = lz4->LZ4_compressBound(static_cast<int>(size));
	Buffer buffer;
	if(!buffer.resize(static_cast<size_t>(bound))) return 0;
	const char *from = static_cast<const char *>(src);
	char *to = reinterpret_cast<char *>(buffer.data());
	int count = 0;
	if(size == 0) count = lz4->LZ4_compress_default("", to, 0, bound);
	else if(level <= 1) count = lz4->LZ4_compress_default(from, to, static_cast<int>(size), bound);
	else count = lz4->LZ4_compress_HC(from, to, static_cast<int>(size), bound, level);
	if(count <= 0) return 0;
	uint32_t sum = checksum(src, size);
	return writeBlock(object, size, buffer.data(), static_cast<size_t>(count), &sum) ? size : 0;
}

/*
 * Whole-stream codecs
 */

namespace {

// A codec step: takes in_size bytes at in (consumed of them used) and writes at most out_size
// bytes at out (produced of them written); -1 on an error, 1 when the coded data has ended,
// 0 to go on.
using CodecStep = std::function<int(const uint8_t *in, size_t in_size, size_t &consumed, uint8_t *out, size_t out_size, size_t &produced)>;

// Feeds src (size 0: to its end) through a codec into dest. A decoder (no finish) must meet the
// end of its data, else the data was truncated; an encoder is drained by finish (given no input)
// until it reports 1.
size_t runCodec(StreamObject *src, StreamObject *dest, size_t size, bool *status, const CodecStep &step, const CodecStep *finish) {
	bool done = false;
	size_t written = 0;
	Buffer input;
	Buffer output;
	// a stream coded into itself would read what it writes
	if(src != nullptr && dest != nullptr && src != dest && input.resize(ChunkSize) && output.resize(ChunkSize * 4)) {
		size_t read_total = 0;
		bool ended = false;
		bool failed = false;
		Cuts cuts(*src, *dest);
		const Writes into(dest);
		while(!ended && !failed) {
			// a close of either stream on another thread cuts the run, whatever it reached, and
			// nothing is taken of what opened after it
			failed = cuts.cut();
			if(failed) break;
			size_t chunk = size != 0 ? std::min(ChunkSize, size - read_total) : ChunkSize;
			size_t count = chunk != 0 ? cuts.from.read(input.data(), chunk) : 0;
			read_total += count;
			if(count == 0) {
				failed = cuts.cut();
				break;
			}
			const uint8_t *in = input.data();
			size_t in_left = count;
			for(;;) {
				size_t consumed = 0;
				size_t produced = 0;
				int ret = step(in, in_left, consumed, output.data(), output.size(), produced);
				in += consumed;
				in_left -= consumed;
				written += produced;
				if(ret < 0 || !into.write(output.data(), produced)) {
					failed = true;
					break;
				}
				if(ret > 0) {
					ended = true;
					// not into what opened after a close
					failed = cuts.cut();
					if(!failed) giveBack(cuts.from, in_left);
					break;
				}
				// on when input is left or the output filled up (more may be pending)
				if(in_left == 0 && produced < output.size()) break;
				if(consumed == 0 && produced == 0) {
					failed = true;
					break;
				}
			}
		}
		if(finish == nullptr) {
			done = ended && !failed;
		} else if(!failed) {
			for(;;) {
				size_t consumed = 0;
				size_t produced = 0;
				int ret = (*finish)(nullptr, 0, consumed, output.data(), output.size(), produced);
				written += produced;
				if(ret < 0 || !into.write(output.data(), produced)) break;
				if(ret > 0) {
					done = true;
					break;
				}
				if(produced == 0) break;
			}
		}
		done = done && !cuts.cut();
	}
	setStatus(status, done);
	return done ? written : 0;
}

} // namespace

size_t Stream::decodeZip(Stream &src, size_t size, bool *status, int32_t window) {
	Journal::record("Stream::decodeZip(Stream, %zu, %s, %d)", size, statusText(status), window);
	z_stream stream = {};
	if(inflateInit2(&stream, window) != Z_OK) {
		setStatus(status, false);
		return 0;
	}
	CodecStep step = [&](const uint8_t *in, size_t in_size, size_t &consumed, uint8_t *out, size_t out_size, size_t &produced) {
		stream.next_in = const_cast<Bytef *>(in);
		stream.avail_in = static_cast<uInt>(in_size);
		stream.next_out = out;
		stream.avail_out = static_cast<uInt>(out_size);
		int ret = inflate(&stream, Z_NO_FLUSH);
		consumed = in_size - stream.avail_in;
		produced = out_size - stream.avail_out;
		if(ret == Z_STREAM_END) return 1;
		return ret == Z_OK || ret == Z_BUF_ERROR ? 0 : -1;
	};
	size_t count = runCodec(src.getStream(), getStream(), size, status, step, nullptr);
	inflateEnd(&stream);
	return count;
}

size_t Stream::encodeZip(Stream &dest, size_t size, bool *status, int32_t level) {
	Journal::record("Stream::encodeZip(Stream, %zu, %s, %d)", size, statusText(status), level);
	z_stream stream = {};
	if(level < -1 || level > 9 || deflateInit(&stream, level) != Z_OK) {
		setStatus(status, false);
		return 0;
	}
	auto deflateStep = [&](int flush, const uint8_t *in, size_t in_size, size_t &consumed, uint8_t *out, size_t out_size, size_t &produced) {
		stream.next_in = const_cast<Bytef *>(in);
		stream.avail_in = static_cast<uInt>(in_size);
		stream.next_out = out;
		stream.avail_out = static_cast<uInt>(out_size);
		int ret = deflate(&stream, flush);
		consumed = in_size - stream.avail_in;
		produced = out_size - stream.avail_out;
		if(ret == Z_STREAM_END) return 1;
		return ret == Z_OK || ret == Z_BUF_ERROR ? 0 : -1;
	};
	CodecStep step = [&](const uint8_t *in, size_t in_size, size_t &consumed, uint8_t *out, size_t out_size, size_t &produced) {
		return deflateStep(Z_NO_FLUSH, in, in_size, consumed, out, out_size, produced);
	};
	CodecStep finish = [&](const uint8_t *in, size_t in_size, size_t &consumed, uint8_t *out, size_t out_size, size_t &produced) {
		return deflateStep(Z_FINISH, in, in_size, consumed, out, out_size, produced);
	};
	size_t count = runCodec(getStream(), dest.getStream(), size, status, step, &finish);
	deflateEnd(&stream);
	return count;
}

size_t Stream::decodeLz4(Stream &src, size_t size, bool *status) {
	Journal::record("Stream::decodeLz4(Stream, %zu, %s)", size, statusText(status));
	const LZ4Library *lz4 = library<LZ4Library>("Stream::decodeLz4()");
	LZ4F_dctx *context = nullptr;
	if(lz4 == nullptr || lz4->LZ4F_isError(lz4->LZ4F_createDecompressionContext(&context, LZ4F_VERSION))) {
		setStatus(status, false);
		return 0;
	}
	CodecStep step = [&](const uint8_t *in, size_t in_size, size_t &consumed, uint8_t *out, size_t out_size, size_t &produced) {
		consumed = in_size;
		produced = out_size;
		size_t hint = lz4->LZ4F_decompress(context, out, &produced, in, &consumed, nullptr);
		if(lz4->LZ4F_isError(hint)) return -1;
		return hint == 0 ? 1 : 0;
	};
	size_t count = runCodec(src.getStream(), getStream(), size, status, step, nullptr);
	lz4->LZ4F_freeDecompressionContext(context);
	return count;
}

size_t Stream::encodeLz4(Stream &dest, size_t size, bool *status, int32_t level) {
	Journal::record("Stream::encodeLz4(Stream, %zu, %s, %d)", size, statusText(status), level);
	StreamObject *to = dest.getStream();
	bool usable = level >= -1 && level <= LZ4HC_CLEVEL_MAX && to != nullptr && getStream() != nullptr && to != getStream();
	const LZ4Library *lz4 = usable ? library<LZ4Library>("Stream::encodeLz4()") : nullptr;
	LZ4F_cctx *context = nullptr;
	if(lz4 == nullptr || lz4->LZ4F_isError(lz4->LZ4F_createCompressionContext(&context, LZ4F_VERSION))) {
		setStatus(status, false);
		return 0;
	}
	LZ4F_preferences_t preferences = {};
	preferences.compressionLevel = level < 0 ? 0 : level;
	// the frame's header goes out with the first block (or the end), after the first read: a close
	// from then on cuts the run
	bool begun = false;
	auto begin = [&](uint8_t *out, size_t out_size) -> size_t {
		if(begun) return 0;
		begun = true;
		return lz4->LZ4F_compressBegin(context, out, out_size, &preferences);
	};
	// one call takes at most a chunk, whose coded form fits the output buffer with the header
	CodecStep step = [&](const uint8_t *in, size_t in_size, size_t &consumed, uint8_t *out, size_t out_size, size_t &produced) {
		size_t header = begin(out, out_size);
		consumed = std::min(in_size, ChunkSize);
		size_t body = lz4->LZ4F_isError(header) ? header : lz4->LZ4F_compressUpdate(context, out + header, out_size - header, in, consumed, nullptr);
		if(lz4->LZ4F_isError(body)) {
			produced = consumed = 0;
			return -1;
		}
		produced = header + body;
		return 0;
	};
	CodecStep finish = [&](const uint8_t *, size_t, size_t &, uint8_t *out, size_t out_size, size_t &produced) {
		size_t header = begin(out, out_size);
		size_t end = lz4->LZ4F_isError(header) ? header : lz4->LZ4F_compressEnd(context, out + header, out_size - header, nullptr);
		if(lz4->LZ4F_isError(end)) {
			produced = 0;
			return -1;
		}
		produced = header + end;
		return 1;
	};
	size_t count = runCodec(getStream(), to, size, status, step, &finish);
	lz4->LZ4F_freeCompressionContext(context);
	return count;
}

} // namespace Kalvoren
