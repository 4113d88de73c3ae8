/*
 * Binds the engine's byte stream to Python: position, raw reads and writes, typed values, text and
 * compression. Most entries are lambdas in Stream_members, where macros spell out the families
 * that repeat one pattern. Anything that moves data is marked withoutLock, so the lambdas work on
 * engine values and buffers and leave Python objects alone. gets has its own path: the stream
 * fills a LineText, which grows as needed, and PyType<LineText> turns the finished line into a
 * str.
 */
#include "system/Stream.h"

#include "runtime/Accessor.h"
#include "runtime/Wrapper.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace Kalvoren {

namespace {

// The line of a gets, which the str is made from straight away: no engine String per line. A line
// of up to Inline bytes stays in the object itself; a longer one moves to a block of its own.
class LineText final : public StreamText {
public:
	// Starts on the inline buffer, so a short line needs no allocation. While bytes equals own
	// there is nothing to free, and the move, the growth and the destructor all go by that
	// comparison.
	LineText() {
		bytes = own;
		room = Inline;
	}
	// A plain copy of the members would leave bytes pointing into the other object's own array.
	// Delegating to the default constructor first aims bytes at this object's array, which is
	// already right for a short line.
	LineText(LineText &&other) noexcept : LineText() {
		if(other.bytes == other.own) {
			// A short line has to be copied, as its bytes live inside the other object; only the
			// filled part is taken.
			std::memcpy(own, other.own, other.length);
		} else {
			// A long line hands over its block without copying. The other object goes back to its
			// inline buffer, so its destructor does not free the block that now belongs here.
			bytes = std::exchange(other.bytes, other.own);
			room = std::exchange(other.room, Inline);
		}
		// The other line is left empty in both cases, which matches the buffer it is left with.
		length = std::exchange(other.length, 0);
	}
	// Lines are moved only while being constructed, so there is no case of a target that already
	// owns a block.
	LineText &operator=(LineText &&) = delete;
	~LineText() {
		// own is part of the object and must not reach free.
		if(bytes != own) std::free(bytes);
	}

	// an ASCII line is copied as it is, and anything else decoded strictly (a line of one byte too: the
	// interpreter keeps one str of each)
	PyObject *str() const {
		const char *text = reinterpret_cast<const char *>(bytes);
		// Lines of no or one byte skip the fast path and go to the decoder.
		if(length >= 2) {
			// A maximum character of 127 asks for a compact ASCII str with one byte per character,
			// so the line's length in bytes is also its length in characters.
			PyObject *made = PyUnicode_New(static_cast<Py_ssize_t>(length), 127);
			if(made == nullptr) return nullptr;
			// The copy and the check are one pass, so a line that turns out not to be ASCII has
			// already been written into made. That str breaks its own promise of ASCII and is
			// dropped before anyone else sees it.
			if(copiedAscii(reinterpret_cast<char *>(PyUnicode_1BYTE_DATA(made)), text, length)) return made;
			Py_DECREF(made);
		}
		// With null for the error mode, bytes that are not valid UTF-8 raise UnicodeDecodeError
		// and give null.
		return PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(length), nullptr);
	}

private:
	// Also the value that room must have whenever bytes points at own.
	static constexpr size_t Inline = 240;

	// as much as an engine String holds
	bool grow(size_t count) override {
		// Subtracting from the limit avoids a sum that could wrap. Since each accepted growth
		// keeps length + count below Maxu32, the difference does not go below zero.
		if(count >= String::Maxu32 - length) return false;
		// Doubling keeps the number of reallocations low for long lines. From 240 full bytes, 60
		// more give max(300, 480) = 480, while 1000 more give max(1240, 480) = 1240.
		size_t wanted = std::max(length + count, room * 2);
		// The inline array did not come from malloc, so the first growth passes null, which makes
		// realloc allocate a new block.
		uint8_t *grown = static_cast<uint8_t *>(std::realloc(bytes != own ? bytes : nullptr, wanted));
		// After a failed realloc the old block is still valid, and bytes still points to it, so
		// the line stays intact and the destructor frees it.
		if(grown == nullptr) return false;
		// realloc had no old block to copy from here, so the inline bytes are brought over by
		// hand. This must come before bytes is redirected, as the comparison would fail
		// afterwards.
		if(bytes == own) std::memcpy(grown, own, length);
		bytes = grown;
		room = wanted;
		return true;
	}

	// Copies the bytes, eight at a time (the last eight, some again, closing a text of eight or more),
	// and tells whether they are all ASCII.
	static bool copiedAscii(char *to, const char *from, size_t size) {
		// high collects the bits of all bytes seen, so one test at the end replaces a test per
		// byte.
		uint64_t high = 0, word = 0;
		// Below eight bytes the closing step would read before the start of the text, so these go
		// byte by byte.
		if(size < 8) {
			for(size_t at = 0; at < size; at++) high |= static_cast<uint8_t>(to[at] = from[at]);
			return (high & 0x80) == 0;
		}
		// The strict comparison leaves the last word to the closing step. For 20 bytes the loop
		// copies from 0 and 8; for 16 only from 0; for exactly 8 it does not run.
		for(size_t at = 0; at + 8 < size; at += 8) {
			// memcpy to a local word works at any alignment, which a read through a uint64_t
			// pointer would not.
			std::memcpy(&word, from + at, 8);
			std::memcpy(to + at, &word, 8);
			high |= word;
		}
		// With 20 bytes this takes 12 to 19, so 12 to 15 are copied a second time with the same
		// values. No byte past the end is read or written.
		std::memcpy(&word, from + size - 8, 8);
		std::memcpy(to + size - 8, &word, 8);
		// A byte outside ASCII has its top bit set, and the mask has that bit for each of the
		// eight. In UTF-8 é is C3 A9, so it fails the test wherever it falls in the word.
		return ((high | word) & 0x8080808080808080u) == 0;
	}

	// Not initialised: only the first length bytes mean anything, and none once bytes points to a
	// block.
	uint8_t own[Inline];
};

} // namespace

// Tells the binding how a returned LineText becomes a Python object. Building the str calls the
// Python API, which needs the interpreter lock, so it is kept out of the gets lambda, which may
// run without it. The specialization has to stand before Stream_members, whose gets entry uses it.
template <> struct PyType<LineText> {
	static PyObject *make(const LineText &line) { return line.str(); }
};

namespace {

// A stream made by a script starts as the engine's default one; the derived types bring
// constructors of their own.
constexpr initproc Stream_init = constructor<"Stream">(overload<"(void)">([] { return Stream(); }));

// Reads, writes and copies run marked withoutLock: on a stream that may wait for a peer (a
// socket) they let the interpreter lock go, on copies of the stream handles.

// The typed values: a reader and a writer per row, each its head and engine member.
#define KALVOREN_STREAM_VALUE(READ_HEAD, READ, WRITE_HEAD, WRITE, type, unit) \
	method<READ_HEAD>(overload<"(bool* status) -> " #type, "|O", nullptr>(withoutLock([](Stream &stream, bool *status) { return stream.READ(status); }))), \
	method<WRITE_HEAD>(overload<"(" #type " value) -> bool", unit>(withoutLock([](Stream &stream, type value) { return stream.WRITE(value); })))

// The zip and lz4 block writers: the plain one with its level, the fixed levels.
#define KALVOREN_STREAM_BLOCK(READ_HEAD, READ, WRITE_HEAD, FAST_HEAD, BEST_HEAD, WRITE, fast, best) \
	method<READ_HEAD>(overload<"(void* dest, size_t size) -> size_t", "y*">( \
		withoutLock([](Stream &stream, WritableBytes dest) { return stream.READ(dest.data, dest.size); }))), \
	method<WRITE_HEAD>(overload<"(const void* src, size_t size, int32_t level) -> size_t", "y*|i", -1>( \
		withoutLock([](Stream &stream, Bytes src, int32_t level) { return stream.WRITE(src.data, src.size, level); }))), \
	method<FAST_HEAD>(overload<"(const void* src, size_t size) -> size_t", "y*">( \
		withoutLock([](Stream &stream, Bytes src) { return stream.WRITE(src.data, src.size, fast); }))), \
	method<BEST_HEAD>(overload<"(const void* src, size_t size) -> size_t", "y*">( \
		withoutLock([](Stream &stream, Bytes src) { return stream.WRITE(src.data, src.size, best); })))

// The whole-stream encoders: the plain one with its level, the fixed levels.
#define KALVOREN_STREAM_ENCODE(HEAD, FAST_HEAD, BEST_HEAD, ENCODE, fast, best) \
	method<HEAD>(overload<"(Stream dest, size_t size, bool* status, int32_t level) -> size_t", "O|nOi", 0u, nullptr, -1>(withoutLock( \
		[](Stream &stream, Stream &dest, size_t size, bool *status, int32_t level) { return stream.ENCODE(dest, size, status, level); }))), \
	method<FAST_HEAD>(overload<"(Stream dest, size_t size, bool* status) -> size_t", "O|nO", 0u, nullptr>( \
		withoutLock([](Stream &stream, Stream &dest, size_t size, bool *status) { return stream.ENCODE(dest, size, status, fast); }))), \
	method<BEST_HEAD>(overload<"(Stream dest, size_t size, bool* status) -> size_t", "O|nO", 0u, nullptr>( \
		withoutLock([](Stream &stream, Stream &dest, size_t size, bool *status) { return stream.ENCODE(dest, size, status, best); })))

// Where a signature shows a pointer and a size, the unit y* takes one buffer object that carries
// both, so write(b"abc") passes three bytes. A status left out arrives as null. The fixed levels
// are 1 and 9 for zip, 1 and 12 for lz4, and -1 goes to the engine when a plain writer is given
// none. readToken and readLine have a form that fills a String and one that returns the text; a
// call without arguments can only mean the second, since dest is required.
constexpr auto Stream_members = classMembers(
	method<"Stream::move">(overload<"(void) -> Stream">([](Stream &stream) { return stream.move(); })),
	method<"Stream::isOpened">(overload<"(void) -> bool">([](Stream &stream) { return stream.isOpened(); })),
	method<"Stream::isMapped">(overload<"(void) -> bool">([](Stream &stream) { return stream.isMapped(); })),
	method<"Stream::isAvailable">(overload<"(void) -> bool">([](Stream &stream) { return stream.isAvailable(); })),
	accessor<"getSize", "(void) -> size_t", "size">(memberCall<&Stream::getSize>),
	// a file's name as it was opened (runtime/FileName.h)
	accessor<"getName", "(void) -> String", "name">([](Stream &stream) { return fileNameResult(stream.getName()); }),
	method<"Stream::tell">(overload<"(void) -> size_t">([](Stream &stream) { return stream.tell(); })),
	method<"Stream::seek">(overload<"(size_t offset) -> bool", "n">([](Stream &stream, size_t offset) { return stream.seek(offset); })),
	method<"Stream::seekBack">(overload<"(size_t offset) -> bool", "n">([](Stream &stream, size_t offset) { return stream.seekBack(offset); })),
	method<"Stream::seekCur">(overload<"(int64_t offset) -> bool", "L">([](Stream &stream, int64_t offset) { return stream.seekCur(offset); })),
	accessor<"getData", "(void) -> const uint8_t*", "data">(memberCall<&Stream::getData>),
	method<"Stream::read">(overload<"(void* dest, size_t size) -> size_t", "y*">(
		withoutLock([](Stream &stream, WritableBytes dest) { return stream.read(dest.data, dest.size); }))),
	method<"Stream::write">(overload<"(const void* src, size_t size) -> size_t", "y*">(
		withoutLock([](Stream &stream, Bytes src) { return stream.write(src.data, src.size); }))),
	method<"Stream::flush">(overload<"(void) -> bool">(withoutLock([](Stream &stream) { return stream.flush(); }))),
	method<"Stream::puts">(
		overload<"(const char* str) -> bool", "s">(withoutLock([](Stream &stream, const char *str) { return stream.puts(str); })),
		overload<"(const String str) -> bool", "O">(withoutLock([](Stream &stream, const String &str) { return stream.puts(str); }))),
	method<"Stream::gets">(overload<"(bool* status) -> String", "|O", nullptr>(withoutLock([](Stream &stream, bool *status) {
		// The line lives on this call's stack, so threads reading at the same time do not share a
		// buffer.
		LineText line;
		bool done = stream.gets(line);
		// status is null unless the script gave an object for it. The text read so far is returned
		// even when done is false, so only status tells the two outcomes apart.
		if(status != nullptr) *status = done;
		// Returned by value: either built in place or moved, which is why the move constructor has
		// to re-aim bytes.
		return line;
	}))),
	KALVOREN_STREAM_VALUE("Stream::readi8", readi8, "Stream::writei8", writei8, int8_t, "b"),
	KALVOREN_STREAM_VALUE("Stream::readu8", readu8, "Stream::writeu8", writeu8, uint8_t, "b"),
	KALVOREN_STREAM_VALUE("Stream::readi16", readi16, "Stream::writei16", writei16, int16_t, "h"),
	KALVOREN_STREAM_VALUE("Stream::readu16", readu16, "Stream::writeu16", writeu16, uint16_t, "H"),
	KALVOREN_STREAM_VALUE("Stream::readi32", readi32, "Stream::writei32", writei32, int32_t, "i"),
	KALVOREN_STREAM_VALUE("Stream::readu32", readu32, "Stream::writeu32", writeu32, uint32_t, "I"),
	KALVOREN_STREAM_VALUE("Stream::readi64", readi64, "Stream::writei64", writei64, int64_t, "L"),
	KALVOREN_STREAM_VALUE("Stream::readu64", readu64, "Stream::writeu64", writeu64, uint64_t, "K"),
	KALVOREN_STREAM_VALUE("Stream::readf32", readf32, "Stream::writef32", writef32, float32_t, "f"),
	KALVOREN_STREAM_VALUE("Stream::readf64", readf64, "Stream::writef64", writef64, float64_t, "d"),
	KALVOREN_STREAM_VALUE("Stream::readi32e", readi32e, "Stream::writei32e", writei32e, int32_t, "i"),
	KALVOREN_STREAM_VALUE("Stream::readu32e", readu32e, "Stream::writeu32e", writeu32e, uint32_t, "I"),
	KALVOREN_STREAM_VALUE("Stream::readi64e", readi64e, "Stream::writei64e", writei64e, int64_t, "L"),
	KALVOREN_STREAM_VALUE("Stream::readu64e", readu64e, "Stream::writeu64e", writeu64e, uint64_t, "K"),
	method<"Stream::readString">(
		overload<"(char term, bool* status, uint32_t size) -> String", "b|OI", nullptr, String::Maxu32>(
			withoutLock([](Stream &stream, char term, bool *status, uint32_t size) { return stream.readString(term, status, size); })),
		overload<"(bool* status) -> String", "|O", nullptr>(withoutLock([](Stream &stream, bool *status) { return stream.readString(status); }))),
	method<"Stream::writeString">(
		overload<"(const String str, char term) -> bool", "Ob">(
			withoutLock([](Stream &stream, const String &str, char term) { return stream.writeString(str, term); })),
		overload<"(const char* str, char term) -> bool", "sb">(
			withoutLock([](Stream &stream, const char *str, char term) { return stream.writeString(str, term); })),
		overload<"(const String str) -> bool", "O">(withoutLock([](Stream &stream, const String &str) { return stream.writeString(str); })),
		overload<"(const char* str) -> bool", "s">(withoutLock([](Stream &stream, const char *str) { return stream.writeString(str); }))),
	method<"Stream::readToken">(
		overload<"(String dest, bool clear) -> bool", "O|i", true>(
			withoutLock([](Stream &stream, String &dest, bool clear) { return stream.readToken(dest, clear); })),
		overload<"(bool* status) -> String", "|O", nullptr>(withoutLock([](Stream &stream, bool *status) { return stream.readToken(status); }))),
	method<"Stream::readLine">(
		overload<"(String dest, bool empty, bool clear) -> bool", "O|ii", false, true>(
			withoutLock([](Stream &stream, String &dest, bool empty, bool clear) { return stream.readLine(dest, empty, clear); })),
		overload<"(bool* status) -> String", "|O", nullptr>(withoutLock([](Stream &stream, bool *status) { return stream.readLine(status); }))),
	method<"Stream::readStream">(overload<"(Stream dest, size_t size, bool* status) -> size_t", "O|nO", 0u, nullptr>(
		withoutLock([](Stream &stream, Stream &dest, size_t size, bool *status) { return stream.readStream(dest, size, status); }))),
	method<"Stream::writeStream">(overload<"(Stream src, size_t size, bool* status) -> size_t", "O|nO", 0u, nullptr>(
		withoutLock([](Stream &stream, Stream &src, size_t size, bool *status) { return stream.writeStream(src, size, status); }))),
	KALVOREN_STREAM_BLOCK("Stream::readZip", readZip, "Stream::writeZip", "Stream::writeZipFast", "Stream::writeZipBest", writeZip, 1, 9),
	KALVOREN_STREAM_BLOCK("Stream::readLz4", readLz4, "Stream::writeLz4", "Stream::writeLz4Fast", "Stream::writeLz4Best", writeLz4, 1, 12),
	method<"Stream::decodeZip">(overload<"(Stream src, size_t size, bool* status, int32_t window) -> size_t", "O|nOi", 0u, nullptr, 15>(
		withoutLock([](Stream &stream, Stream &src, size_t size, bool *status, int32_t window) { return stream.decodeZip(src, size, status, window); }))),
	KALVOREN_STREAM_ENCODE("Stream::encodeZip", "Stream::encodeZipFast", "Stream::encodeZipBest", encodeZip, 1, 9),
	method<"Stream::decodeLz4">(overload<"(Stream src, size_t size, bool* status) -> size_t", "O|nO", 0u, nullptr>(
		withoutLock([](Stream &stream, Stream &src, size_t size, bool *status) { return stream.decodeLz4(src, size, status); }))),
	KALVOREN_STREAM_ENCODE("Stream::encodeLz4", "Stream::encodeLz4Fast", "Stream::encodeLz4Best", encodeLz4, 1, 12));

#undef KALVOREN_STREAM_VALUE
#undef KALVOREN_STREAM_BLOCK
#undef KALVOREN_STREAM_ENCODE

} // namespace

} // namespace Kalvoren

// Socket and Source name this type as their base in their headers, so the members gathered here
// serve them as well.
KALVOREN_HANDLE_DEFINE(Stream, {.init = Stream_init, .methods = Stream_members.methods, .getsets = Stream_members.getsets})
