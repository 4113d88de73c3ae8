#include "system/Stream.h"

#include "runtime/Wrapper.h"

namespace Kalvoren {

namespace {

const initproc Stream_init = constructor<"Stream">(overload<"(void)">([] { return Stream(); }));

// One read or write on the receiver (and any stream argument), through pyStreamCall.
#define KALVOREN_STREAM_IO(...) pyStreamCall([&](Stream &io) { return __VA_ARGS__; }, stream)

// The typed values: a reader and a writer per row.
#define KALVOREN_STREAM_VALUE(name, type, unit) \
	method<"Stream::read" #name>(overload<"(bool* status) -> " #type, "|O", nullptr>( \
		[](Stream &stream, bool *status) { return KALVOREN_STREAM_IO(io.read##name(status)); })), \
	method<"Stream::write" #name>(overload<"(" #type " value) -> bool", unit>( \
		[](Stream &stream, type value) { return KALVOREN_STREAM_IO(io.write##name(value)); }))

// The zip and lz4 block writers: the plain one with its level, the fixed levels.
#define KALVOREN_STREAM_BLOCK(name, fast, best) \
	method<"Stream::read" #name>(overload<"(void* dest, size_t size) -> size_t", "y*">( \
		[](Stream &stream, WritableBytes dest) { return KALVOREN_STREAM_IO(io.read##name(dest.data, dest.size)); })), \
	method<"Stream::write" #name>(overload<"(const void* src, size_t size, int32_t level) -> size_t", "y*|i", -1>( \
		[](Stream &stream, Bytes src, int32_t level) { return KALVOREN_STREAM_IO(io.write##name(src.data, src.size, level)); })), \
	method<"Stream::write" #name "Fast">(overload<"(const void* src, size_t size) -> size_t", "y*">( \
		[](Stream &stream, Bytes src) { return KALVOREN_STREAM_IO(io.write##name(src.data, src.size, fast)); })), \
	method<"Stream::write" #name "Best">(overload<"(const void* src, size_t size) -> size_t", "y*">( \
		[](Stream &stream, Bytes src) { return KALVOREN_STREAM_IO(io.write##name(src.data, src.size, best)); }))

// The whole-stream encoders: the plain one with its level, the fixed levels.
#define KALVOREN_STREAM_ENCODE(name, fast, best) \
	method<"Stream::encode" #name>(overload<"(Stream dest, size_t size, bool* status, int32_t level) -> size_t", "O|nOi", 0u, nullptr, -1>( \
		[](Stream &stream, Stream &dest, size_t size, bool *status, int32_t level) { \
			return pyStreamCall([&](Stream &io, Stream &to) { return io.encode##name(to, size, status, level); }, stream, dest); \
		})), \
	method<"Stream::encode" #name "Fast">(overload<"(Stream dest, size_t size, bool* status) -> size_t", "O|nO", 0u, nullptr>( \
		[](Stream &stream, Stream &dest, size_t size, bool *status) { \
			return pyStreamCall([&](Stream &io, Stream &to) { return io.encode##name(to, size, status, fast); }, stream, dest); \
		})), \
	method<"Stream::encode" #name "Best">(overload<"(Stream dest, size_t size, bool* status) -> size_t", "O|nO", 0u, nullptr>( \
		[](Stream &stream, Stream &dest, size_t size, bool *status) { \
			return pyStreamCall([&](Stream &io, Stream &to) { return io.encode##name(to, size, status, best); }, stream, dest); \
		}))

// A String given to fill runs on a copy while the lock is released, and takes the result after.
template <class Read> bool fill(Stream &stream, String &dest, Read read) {
	if(!stream.isBlocking()) return read(stream, dest);
	String text = dest;
	bool ret = pyStreamCall([&](Stream &io) { return read(io, text); }, stream);
	dest = std::move(text);
	return ret;
}

const PyMethodDef Stream_methods[] = {
	method<"Stream::move">(overload<"(void) -> Stream">([](Stream &stream) { return stream.move(); })),
	method<"Stream::isOpened">(overload<"(void) -> bool">([](Stream &stream) { return stream.isOpened(); })),
	method<"Stream::isMapped">(overload<"(void) -> bool">([](Stream &stream) { return stream.isMapped(); })),
	method<"Stream::isAvailable">(overload<"(void) -> bool">([](Stream &stream) { return stream.isAvailable(); })),
	method<"Stream::getSize">(overload<"(void) -> size_t">([](Stream &stream) { return stream.getSize(); })),
	method<"Stream::getName">(overload<"(void) -> String">([](Stream &stream) { return stream.getName(); })),
	method<"Stream::tell">(overload<"(void) -> size_t">([](Stream &stream) { return stream.tell(); })),
	method<"Stream::seek">(overload<"(size_t offset) -> bool", "n">([](Stream &stream, size_t offset) { return stream.seek(offset); })),
	method<"Stream::seekBack">(overload<"(size_t offset) -> bool", "n">([](Stream &stream, size_t offset) { return stream.seekBack(offset); })),
	method<"Stream::seekCur">(overload<"(int64_t offset) -> bool", "L">([](Stream &stream, int64_t offset) { return stream.seekCur(offset); })),
	method<"Stream::getData">(overload<"(void) -> const uint8_t*">([](Stream &stream) { return stream.getData(); })),
	method<"Stream::read">(overload<"(void* dest, size_t size) -> size_t", "y*">(
		[](Stream &stream, WritableBytes dest) { return KALVOREN_STREAM_IO(io.read(dest.data, dest.size)); })),
	method<"Stream::write">(overload<"(const void* src, size_t size) -> size_t", "y*">(
		[](Stream &stream, Bytes src) { return KALVOREN_STREAM_IO(io.write(src.data, src.size)); })),
	method<"Stream::flush">(overload<"(void) -> bool">([](Stream &stream) { return KALVOREN_STREAM_IO(io.flush()); })),
	method<"Stream::puts">(
		overload<"(const char* str) -> bool", "s">([](Stream &stream, const char *str) { return KALVOREN_STREAM_IO(io.puts(str)); }),
		overload<"(const String str) -> bool", "O">([](Stream &stream, const String &str) { return KALVOREN_STREAM_IO(io.puts(str)); })),
	method<"Stream::gets">(overload<"(bool* status) -> String", "|O", nullptr>(
		[](Stream &stream, bool *status) { return KALVOREN_STREAM_IO(io.gets(status)); })),
	KALVOREN_STREAM_VALUE(i8, int8_t, "b"),
	KALVOREN_STREAM_VALUE(u8, uint8_t, "b"),
	KALVOREN_STREAM_VALUE(i16, int16_t, "h"),
	KALVOREN_STREAM_VALUE(u16, uint16_t, "H"),
	KALVOREN_STREAM_VALUE(i32, int32_t, "i"),
	KALVOREN_STREAM_VALUE(u32, uint32_t, "I"),
	KALVOREN_STREAM_VALUE(i64, int64_t, "L"),
	KALVOREN_STREAM_VALUE(u64, uint64_t, "K"),
	KALVOREN_STREAM_VALUE(f32, float32_t, "f"),
	KALVOREN_STREAM_VALUE(f64, float64_t, "d"),
	KALVOREN_STREAM_VALUE(i32e, int32_t, "i"),
	KALVOREN_STREAM_VALUE(u32e, uint32_t, "I"),
	KALVOREN_STREAM_VALUE(i64e, int64_t, "L"),
	KALVOREN_STREAM_VALUE(u64e, uint64_t, "K"),
	method<"Stream::readString">(
		overload<"(char term, bool* status, uint32_t size) -> String", "b|OI", nullptr, String::Maxu32>(
			[](Stream &stream, char term, bool *status, uint32_t size) { return KALVOREN_STREAM_IO(io.readString(term, status, size)); }),
		overload<"(bool* status) -> String", "|O", nullptr>([](Stream &stream, bool *status) { return KALVOREN_STREAM_IO(io.readString(status)); })),
	method<"Stream::writeString">(
		overload<"(const String str, char term) -> bool", "Ob">(
			[](Stream &stream, const String &str, char term) { return KALVOREN_STREAM_IO(io.writeString(str, term)); }),
		overload<"(const char* str, char term) -> bool", "sb">(
			[](Stream &stream, const char *str, char term) { return KALVOREN_STREAM_IO(io.writeString(str, term)); }),
		overload<"(const String str) -> bool", "O">([](Stream &stream, const String &str) { return KALVOREN_STREAM_IO(io.writeString(str)); }),
		overload<"(const char* str) -> bool", "s">([](Stream &stream, const char *str) { return KALVOREN_STREAM_IO(io.writeString(str)); })),
	method<"Stream::readToken">(
		overload<"(String dest, bool clear) -> bool", "O|i", true>([](Stream &stream, String &dest, bool clear) {
			return fill(stream, dest, [&](Stream &io, String &to) { return io.readToken(to, clear); });
		}),
		overload<"(bool* status) -> String", "|O", nullptr>([](Stream &stream, bool *status) { return KALVOREN_STREAM_IO(io.readToken(status)); })),
	method<"Stream::readLine">(
		overload<"(String dest, bool empty, bool clear) -> bool", "O|ii", false, true>([](Stream &stream, String &dest, bool empty, bool clear) {
			return fill(stream, dest, [&](Stream &io, String &to) { return io.readLine(to, empty, clear); });
		}),
		overload<"(bool* status) -> String", "|O", nullptr>([](Stream &stream, bool *status) { return KALVOREN_STREAM_IO(io.readLine(status)); })),
	method<"Stream::readStream">(overload<"(Stream dest, size_t size, bool* status) -> size_t", "O|nO", 0u, nullptr>(
		[](Stream &stream, Stream &dest, size_t size, bool *status) {
			return pyStreamCall([&](Stream &io, Stream &to) { return io.readStream(to, size, status); }, stream, dest);
		})),
	method<"Stream::writeStream">(overload<"(Stream src, size_t size, bool* status) -> size_t", "O|nO", 0u, nullptr>(
		[](Stream &stream, Stream &src, size_t size, bool *status) {
			return pyStreamCall([&](Stream &io, Stream &from) { return io.writeStream(from, size, status); }, stream, src);
		})),
	KALVOREN_STREAM_BLOCK(Zip, 1, 9),
	KALVOREN_STREAM_BLOCK(Lz4, 1, 12),
	method<"Stream::decodeZip">(overload<"(Stream src, size_t size, bool* status, int32_t window) -> size_t", "O|nOi", 0u, nullptr, 15>(
		[](Stream &stream, Stream &src, size_t size, bool *status, int32_t window) {
			return pyStreamCall([&](Stream &io, Stream &from) { return io.decodeZip(from, size, status, window); }, stream, src);
		})),
	KALVOREN_STREAM_ENCODE(Zip, 1, 9),
	method<"Stream::decodeLz4">(overload<"(Stream src, size_t size, bool* status) -> size_t", "O|nO", 0u, nullptr>(
		[](Stream &stream, Stream &src, size_t size, bool *status) {
			return pyStreamCall([&](Stream &io, Stream &from) { return io.decodeLz4(from, size, status); }, stream, src);
		})),
	KALVOREN_STREAM_ENCODE(Lz4, 1, 12),
};

#undef KALVOREN_STREAM_VALUE
#undef KALVOREN_STREAM_BLOCK
#undef KALVOREN_STREAM_ENCODE
#undef KALVOREN_STREAM_IO

const PyGetSetDef Stream_getsets[] = {
	property<"size">([](Stream &stream) { return stream.getSize(); }),
	property<"name">([](Stream &stream) { return stream.getName(); }),
	property<"data">([](Stream &stream) { return stream.getData(); }),
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(Stream, {.init = Stream_init, .methods = Stream_methods, .getsets = Stream_getsets})
