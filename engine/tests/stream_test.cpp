/*
 * Exercises the stream classes over memory, files, pipes, commands and bound names: typed values,
 * text, block and whole-stream codecs, digests, and what a close does to calls of an earlier open.
 * Tests run in StreamTest, which compares engine memory and live objects before and after, so
 * streams have to be gone when a body ends. pattern supplies data, while text and contents give
 * views for comparing. The later tests go below the stream through Inner, passing a close count or
 * an OpenStart that ties a call to one open. Drained and OwnText stand for the far end of a write
 * and a caller's own line buffer.
 */
#include <Kalvoren/Allocator.h>
#include <Kalvoren/Blob.h>
#include <Kalvoren/File.h>
#include <Kalvoren/Source.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <limits>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Kalvoren;

namespace {

// Uses the stored size, so bytes after a NUL are compared too.
std::string_view text(const String &s) { return std::string_view(s.get(), s.size()); }

// Views the blob's whole data, whatever its position. The view points into the blob's storage and
// is stale once that storage is moved or released.
std::string_view contents(const Blob &blob) {
	return std::string_view(reinterpret_cast<const char *>(blob.getData()), blob.getSize());
}

// Every test ends with the engine memory and objects it began with.
class StreamTest : public testing::Test {
protected:
	void SetUp() override {
		memory = Allocator::getMemory();
		objects = SharedObject::getLiveObjects();
	}
	// Runs after the test body has returned and its local streams are destroyed, so what is still
	// counted here has leaked.
	void TearDown() override {
		EXPECT_EQ(Allocator::getMemory(), memory) << "engine memory leaked";
		EXPECT_EQ(SharedObject::getLiveObjects(), objects) << "stream objects leaked";
	}
	size_t memory = 0;
	size_t objects = 0;
};

// i * 7 alone repeats every 256 bytes; the xor with i >> 9 changes the pattern every 512, so a
// misplaced block shows. Index 1 gives 7, index 512 gives 0 ^ 1 = 1. The data stays regular enough
// to compress.
std::vector<uint8_t> pattern(size_t size) {
	std::vector<uint8_t> bytes(size);
	for(size_t i = 0; i < size; i++) bytes[i] = static_cast<uint8_t>((i * 7) ^ (i >> 9));
	return bytes;
}

// A temporary directory that goes with the test.
class TempDir {
public:
	TempDir() {
		// mkdtemp writes the chosen name over the X's, so it needs a writable array rather than a
		// literal.
		char name[] = "/tmp/kalvoren_stream_XXXXXX";
		path = mkdtemp(name);
	}
	~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
	std::string operator/(const char *name) const { return path + "/" + name; }
	std::string path;
};

} // namespace

// Writes one value per case, compares the raw bytes and reads it back. The plain calls store the
// low byte first and the ones ending in e the high byte first: 0x01020304 becomes 04 03 02 01 with
// writeu32 and 01 02 03 04 with writeu32e.
TEST_F(StreamTest, TypedValuesHaveTheirByteOrder) {
	struct Case {
		const char *name;
		std::function<bool(Stream &)> write;
		std::function<bool(Stream &)> readBack;
		// Values with zero bytes need an explicit length: -32768 is stored as 00 80, and a view
		// made from the bare literal would be empty.
		std::string_view bytes;
	};
	const Case cases[] = {
		{"i8", [](Stream &s) { return s.writei8(-2); }, [](Stream &s) { return s.readi8() == -2; }, "\xfe"},
		{"u8", [](Stream &s) { return s.writeu8(255); }, [](Stream &s) { return s.readu8() == 255; }, "\xff"},
		{"i16", [](Stream &s) { return s.writei16(-32768); }, [](Stream &s) { return s.readi16() == -32768; }, std::string_view("\x00\x80", 2)},
		{"u16", [](Stream &s) { return s.writeu16(0x1234); }, [](Stream &s) { return s.readu16() == 0x1234; }, "\x34\x12"},
		{"i32", [](Stream &s) { return s.writei32(-2); }, [](Stream &s) { return s.readi32() == -2; }, "\xfe\xff\xff\xff"},
		{"u32", [](Stream &s) { return s.writeu32(0x01020304); }, [](Stream &s) { return s.readu32() == 0x01020304; }, "\x04\x03\x02\x01"},
		{"i64", [](Stream &s) { return s.writei64(INT64_MIN); }, [](Stream &s) { return s.readi64() == INT64_MIN; }, std::string_view("\0\0\0\0\0\0\0\x80", 8)},
		{"u64", [](Stream &s) { return s.writeu64(0x0102030405060708ull); }, [](Stream &s) { return s.readu64() == 0x0102030405060708ull; }, "\x08\x07\x06\x05\x04\x03\x02\x01"},
		{"f32", [](Stream &s) { return s.writef32(1.0f); }, [](Stream &s) { return s.readf32() == 1.0f; }, std::string_view("\0\0\x80\x3f", 4)},
		{"f64", [](Stream &s) { return s.writef64(-2.0); }, [](Stream &s) { return s.readf64() == -2.0; }, std::string_view("\0\0\0\0\0\0\0\xc0", 8)},
		{"i32e", [](Stream &s) { return s.writei32e(-2); }, [](Stream &s) { return s.readi32e() == -2; }, "\xff\xff\xff\xfe"},
		{"u32e", [](Stream &s) { return s.writeu32e(0x01020304); }, [](Stream &s) { return s.readu32e() == 0x01020304; }, "\x01\x02\x03\x04"},
		{"i64e", [](Stream &s) { return s.writei64e(-2); }, [](Stream &s) { return s.readi64e() == -2; }, "\xff\xff\xff\xff\xff\xff\xff\xfe"},
		{"u64e", [](Stream &s) { return s.writeu64e(0x0102030405060708ull); }, [](Stream &s) { return s.readu64e() == 0x0102030405060708ull; }, "\x01\x02\x03\x04\x05\x06\x07\x08"},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Blob blob;
		ASSERT_TRUE(c.write(blob));
		EXPECT_EQ(contents(blob), c.bytes);
		ASSERT_TRUE(blob.seek(0));
		EXPECT_TRUE(c.readBack(blob));
		// past the end: status false and the value 0
		bool status = true;
		// The value's own read has used up the blob, so this one starts at its end.
		EXPECT_EQ(blob.readu64e(&status), 0u);
		EXPECT_FALSE(status);
	}
	Blob short_blob;
	short_blob.writeu16(7);
	short_blob.seek(0);
	bool status = true;
	// 2 of the 4 bytes are there; the result is 0, not 7.
	EXPECT_EQ(short_blob.readu32(&status), 0u) << "a partial value is no value";
	EXPECT_FALSE(status);
}

TEST_F(StreamTest, StringsTokensAndLines) {
	Blob blob;
	// The blob is built in the order the reads below expect: "abc;", a text with its length in
	// front, "  first token\r\n", an empty line, "last\n" and "tail" with no end.
	EXPECT_TRUE(blob.writeString("abc", ';'));
	EXPECT_TRUE(blob.writeString(String("length")));
	EXPECT_TRUE(blob.puts("  first token\r"));
	EXPECT_TRUE(blob.puts(""));
	EXPECT_TRUE(blob.puts("last"));
	blob.write("tail", 4);
	blob.seek(0);

	bool status = false;
	EXPECT_EQ(text(blob.readString(';', &status)), "abc");
	EXPECT_TRUE(status);
	EXPECT_EQ(text(blob.readString(&status)), "length");
	EXPECT_TRUE(status);
	String token("kept ");
	// With false the token is added to what the string holds: blanks are skipped and "first" goes
	// after "kept ". The other form below gives the token alone.
	EXPECT_TRUE(blob.readToken(token, false));
	EXPECT_EQ(text(token), "kept first");
	EXPECT_EQ(text(blob.readToken(&status)), "token");
	String line("old");
	// the rest of the line ("\r"), then the empty line, are skipped unless empty lines are kept
	EXPECT_TRUE(blob.readLine(line, true));
	EXPECT_EQ(text(line), "");
	EXPECT_TRUE(blob.readLine(line, true));
	EXPECT_EQ(text(line), "");
	EXPECT_EQ(text(blob.readLine(&status)), "last");
	EXPECT_EQ(text(blob.gets(&status)), "tail") << "a last line without its line feed";
	EXPECT_TRUE(status);
	// At the end an empty text alone would look like an empty line; the status tells them apart.
	EXPECT_EQ(text(blob.gets(&status)), "");
	EXPECT_FALSE(status);
	EXPECT_FALSE(blob.readLine(line));
	EXPECT_FALSE(blob.readToken(line));

	// texts keep bytes past a NUL; a length past the stream's end gives nothing
	Blob binary;
	binary.writeString(String("a\0b", 3));
	const uint8_t bytes[] = {'a', 0, 'b'};
	binary.write(bytes, 3);
	binary.writeu32(1000);
	binary.write("xy", 2);
	binary.seek(0);
	// The text written with its length comes back as "a", while the raw bytes after it keep their
	// NUL in the read below.
	EXPECT_EQ(text(binary.readString(&status)), std::string_view("a", 1));
	// '\xff' does not occur in the data, so the limit of 3 bytes is what ends the text, and that
	// counts as success.
	EXPECT_EQ(text(binary.readString('\xff', &status, 3)), std::string_view("a\0b", 3));
	EXPECT_TRUE(status) << "the size ends the text";
	// The prefix asks for 1000 bytes and 2 follow, so nothing is given, not even those 2.
	EXPECT_EQ(text(binary.readString(&status)), "");
	EXPECT_FALSE(status);
}

TEST_F(StreamTest, PositionsStayInsideTheStream) {
	Blob blob;
	blob.write("0123456789", 10);
	EXPECT_EQ(blob.tell(), 10u);
	// Position 10, the end, is allowed, but 11 is not. A refused seek leaves the position alone:
	// after seekBack(3) it is 7, the refused moves to 11 and -1 change nothing, and seekCur(-7)
	// still lands on 0.
	EXPECT_FALSE(blob.seek(11));
	EXPECT_TRUE(blob.seekBack(3));
	EXPECT_EQ(blob.tell(), 7u);
	EXPECT_FALSE(blob.seekCur(4));
	EXPECT_FALSE(blob.seekCur(-8));
	// The smallest int64_t has no positive counterpart, so a check that negates the offset would
	// overflow.
	EXPECT_FALSE(blob.seekCur(std::numeric_limits<int64_t>::min()));
	EXPECT_TRUE(blob.seekCur(-7));
	char buffer[16] = {};
	EXPECT_EQ(blob.read(buffer, sizeof(buffer)), 10u);
	EXPECT_FALSE(blob.isAvailable());
	// a blob writing a part of itself
	blob.seek(8);
	// The blob grows from 10 to 18 bytes while the source points into it, so its storage may move.
	// The ranges also overlap at 8 and 9: the old "89" has to be read before "01" is written over
	// it, or the end of the result would be wrong.
	EXPECT_EQ(blob.write(blob.getData(), 10), 10u);
	EXPECT_EQ(contents(blob), "012345670123456789");
}

TEST_F(StreamTest, EmptyAndDestroyedStreamsFail) {
	Blob destroyed("x");
	destroyed.write("abc", 3);
	// Both handles share one object, so destroying it through other leaves destroyed without one
	// as well.
	Blob other = destroyed;
	other.destroyPtr();
	Stream moved_from = Blob("y");
	Stream taken = moved_from.move();
	EXPECT_TRUE(taken.isOpened());
	// Runs the same checks on a destroyed, a moved-from and a default-constructed stream: the
	// calls fail with 0, false or an empty name.
	for(Stream *stream : std::initializer_list<Stream *>{&destroyed, &moved_from}) {
		Stream empty;
		for(Stream *s : {stream, &empty}) {
			uint8_t byte = 0;
			bool status = true;
			EXPECT_FALSE(s->isOpened());
			EXPECT_EQ(s->write("a", 1), 0u);
			EXPECT_EQ(s->read(&byte, 1), 0u);
			EXPECT_EQ(s->readu32(&status), 0u);
			EXPECT_FALSE(status);
			EXPECT_FALSE(s->puts("x"));
			EXPECT_EQ(s->writeZip("abc", 3), 0u);
			EXPECT_EQ(s->readZip(&byte, 1), 0u);
			EXPECT_EQ(s->getName().size(), 0u);
			EXPECT_EQ(s->readStream(taken), 0u);
			// The default-constructed stream clones to a valid one; the destroyed and the
			// moved-from ones do not.
			EXPECT_EQ(s->clonePtr().isValidPtr(), s == &empty) << "a stream that holds nothing clones to one";
		}
	}
}

TEST_F(StreamTest, ZipAndLz4BlocksRoundTrip) {
	using Write = size_t (Stream::*)(const void *, size_t, int32_t);
	using Read = size_t (Stream::*)(void *, size_t);
	// Pointers to members let one test body run both codecs; the levels differ because their
	// ranges do.
	struct Codec {
		const char *name;
		Write write;
		Read read;
		std::vector<int32_t> levels;
	};
	const Codec codecs[] = {
		{"zip", &Stream::writeZip, &Stream::readZip, {-1, 0, 1, 9}},
		{"lz4", &Stream::writeLz4, &Stream::readLz4, {-1, 1, 12}},
	};
	std::vector<uint8_t> data = pattern(300000);
	for(const Codec &codec : codecs) {
		for(int32_t level : codec.levels) {
			SCOPED_TRACE(std::string(codec.name) + " level " + std::to_string(level));
			Blob blob;
			ASSERT_EQ((blob.*codec.write)(data.data(), data.size(), level), data.size());
			// An empty block returns 0, just as a failed write does, so the marker 42 written next
			// is what shows that the stream is still in step.
			ASSERT_EQ((blob.*codec.write)("", 0, level), 0u) << "an empty block";
			EXPECT_TRUE(blob.writeu8(42));
			blob.seek(0);
			// 10 bytes more than the data, so the returned count has to come from the block and
			// not from the size of the destination.
			std::vector<uint8_t> out(data.size() + 10);
			EXPECT_EQ((blob.*codec.read)(out.data(), out.size()), data.size());
			EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
			EXPECT_EQ((blob.*codec.read)(out.data(), out.size()), 0u);
			EXPECT_EQ(blob.readu8(), 42) << "each block ends where it should";

			// a smaller destination gets the first bytes, and the block is passed over
			blob.seek(0);
			std::vector<uint8_t> part(1000);
			// Taking 1000 of the 300000 bytes still moves past the whole block. Otherwise the next
			// two reads would start inside it and not reach 42.
			EXPECT_EQ((blob.*codec.read)(part.data(), part.size()), part.size());
			EXPECT_TRUE(std::equal(part.begin(), part.end(), data.begin()));
			(blob.*codec.read)(part.data(), 0);
			EXPECT_EQ(blob.readu8(), 42);
		}
		Blob blob;
		EXPECT_EQ((blob.*codec.write)(data.data(), data.size(), 13), 0u) << "a level out of range";
		// The level is refused before a header is written, so the blob stays empty.
		EXPECT_EQ(blob.getSize(), 0u);
	}
}

TEST_F(StreamTest, BrokenBlocksReadNothing) {
	std::vector<uint8_t> data = pattern(5000);
	for(auto write : {&Stream::writeZip, &Stream::writeLz4}) {
		Blob good;
		ASSERT_NE((good.*write)(data.data(), data.size(), -1), 0u);
		// Picks the reader that belongs to the writer, as the block formats differ.
		auto read = write == &Stream::writeZip ? &Stream::readZip : &Stream::readLz4;
		std::vector<uint8_t> out(data.size());
		const size_t size = good.getSize();
		// Each entry damages a fresh copy. The plain size is at byte 0 and the compressed size at
		// byte 4, low byte first. Flipping bit 3 of the first byte turns 5000 (0x1388) into 4992
		// (0x1380), 8 bytes less than the data gives. Setting byte 7 to 0x7f makes the compressed
		// size about 2 GiB. A cut to 5 bytes ends inside the second field.
		const std::function<void(Blob &)> breaks[] = {
			[&](Blob &b) { b.setSize(size - 1); },                              // truncated
			[&](Blob &b) { b.getData()[size / 2] ^= 0x55; },                     // corrupt
			[&](Blob &b) { b.getData()[4] = 0xff; b.getData()[7] = 0x7f; },       // compressed size too big
			[&](Blob &b) { b.getData()[0] ^= 8; },                                // a plain size short of the data
			[&](Blob &b) { b.setSize(5); },                                       // no whole header
		};
		for(const auto &breaking : breaks) {
			SCOPED_TRACE(&breaking - breaks);
			// false copies the bytes instead of taking them over, so good is intact for the next
			// entry.
			Blob broken(good, false);
			breaking(broken);
			broken.seek(0);
			std::fill(out.begin(), out.end(), 0);
			EXPECT_EQ((broken.*read)(out.data(), out.size()), 0u);
		}
	}
}

TEST_F(StreamTest, WholeStreamCodecsRoundTripAndStopAtTheirEnd) {
	std::vector<uint8_t> data = pattern(700000);
	using Encode = size_t (Stream::*)(Stream &, size_t, bool *, int32_t);
	struct Case {
		const char *name;
		Encode encode;
		std::function<size_t(Stream &, Stream &, size_t, bool *)> decode;
	};
	const Case cases[] = {
		{"zip", &Stream::encodeZip, [](Stream &to, Stream &from, size_t size, bool *status) { return to.decodeZip(from, size, status); }},
		{"lz4", &Stream::encodeLz4, [](Stream &to, Stream &from, size_t size, bool *status) { return to.decodeLz4(from, size, status); }},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Blob plain(data.data(), data.size());
		Blob packed;
		bool status = false;
		// A size of 0 codes everything from the position to the end, and the return value is the
		// number of packed bytes, which the later steps use.
		size_t packed_size = (plain.*c.encode)(packed, 0, &status, -1);
		EXPECT_TRUE(status);
		EXPECT_EQ(packed_size, packed.getSize());
		// Follows the packed data directly. A decoder that takes its input in blocks will read
		// into it and has to set the position back.
		packed.writeString("after", 0);
		packed.seek(0);
		Blob out;
		EXPECT_EQ(c.decode(out, packed, 0, &status), data.size());
		EXPECT_TRUE(status);
		EXPECT_EQ(contents(out), std::string_view(reinterpret_cast<const char *>(data.data()), data.size()));
		EXPECT_EQ(text(packed.readString(char(0))), "after") << "the decoder gives back what follows its data";

		// truncated: the status says so and the count is 0
		packed.seek(0);
		Blob cut;
		packed.readStream(cut, packed_size / 2);
		cut.seek(0);
		Blob lost;
		// The first half may well decode to some bytes; the count is 0 all the same, so a caller
		// cannot take a part for the whole.
		EXPECT_EQ(c.decode(lost, cut, 0, &status), 0u);
		EXPECT_FALSE(status);
		// garbage
		Blob junk("junk");
		junk.write("this is not compressed at all", 29);
		junk.seek(0);
		EXPECT_EQ(c.decode(lost, junk, 0, &status), 0u);
		EXPECT_FALSE(status);
		// a part of the plain stream, and a stream coded into itself
		plain.seek(100);
		Blob part;
		EXPECT_NE((plain.*c.encode)(part, 1000, &status, 1), 0u);
		part.seek(0);
		Blob back;
		// The plain stream was coded from position 100 for 1000 bytes, so the result is compared
		// with the data from offset 100.
		EXPECT_EQ(c.decode(back, part, 0, &status), 1000u);
		EXPECT_EQ(std::memcmp(back.getData(), data.data() + 100, 1000), 0);
		// Source and target share one position here, so coding a stream into itself is refused.
		EXPECT_EQ((plain.*c.encode)(plain, 0, &status, -1), 0u);
		EXPECT_FALSE(status);
	}
	// zlib's own format without its two-byte header and four-byte check is raw deflate
	Blob plain(data.data(), data.size());
	Blob packed;
	size_t size = plain.encodeZip(packed, 0, nullptr, 6);
	Blob out;
	bool status = false;
	packed.seek(2);
	// Starting at 2 skips the header, and size - 6 leaves out both the 2 header and the 4 check
	// bytes. A negative window size tells zlib to expect raw deflate, here with a window of 2^15
	// bytes.
	EXPECT_EQ(out.decodeZip(packed, size - 6, &status, -15), data.size());
	EXPECT_TRUE(status);
	packed.seek(0);
	EXPECT_EQ(out.decodeZip(packed, 0, &status, 99), 0u) << "a window zlib refuses";
	EXPECT_FALSE(status);
}

TEST_F(StreamTest, CopiesBetweenStreams) {
	std::vector<uint8_t> data = pattern(200000);
	Blob from(data.data(), data.size());
	Blob to;
	bool status = false;
	EXPECT_EQ(from.readStream(to, 1000, &status), 1000u);
	EXPECT_TRUE(status);
	// 0 means the rest: the first copy left from at 1000, so 199000 bytes follow and to holds all
	// 200000 in order.
	EXPECT_EQ(to.writeStream(from, 0, &status), data.size() - 1000);
	EXPECT_TRUE(status);
	EXPECT_EQ(std::memcmp(to.getData(), data.data(), data.size()), 0);
	// An exact count that cannot be met gives a false status, even at a regular end.
	EXPECT_EQ(from.readStream(to, 5, &status), 0u) << "nothing left";
	EXPECT_FALSE(status);
	from.seek(0);
	EXPECT_EQ(from.readStream(from, 0, &status), 0u) << "a stream copied into itself";
	EXPECT_FALSE(status);
}

TEST_F(StreamTest, BlobStorageAndConstructors) {
	const uint8_t block[256] = {1, 2, 3};
	// The argument is a pointer to an array, so the size of 256 comes from its type; the bytes not
	// listed in block are zero.
	Blob a(&block, "block");
	EXPECT_EQ(a.getSize(), 256u);
	EXPECT_EQ(text(a.getName()), "block");
	Blob b(reinterpret_cast<const uint8_t *>("hello"), 5, "mem");
	// true takes the storage and leaves b with size 0; false, used below, makes a copy of its own.
	Blob moved(b, true);
	EXPECT_EQ(contents(moved), "hello");
	EXPECT_EQ(text(moved.getName()), "mem");
	EXPECT_EQ(b.getSize(), 0u) << "taken over";
	Blob copied(moved, false);
	EXPECT_EQ(contents(moved), "hello");
	EXPECT_NE(copied.getData(), moved.getData());
	Blob clone = copied.clonePtr();
	EXPECT_EQ(contents(clone), "hello");
	EXPECT_NE(clone.getInternalPtr(), copied.getInternalPtr());

	clone.setCapacity(1000);
	EXPECT_GE(clone.getCapacity(), 1000u);
	clone.seek(5);
	// Shrinking pulls the position along, from 5 to 2, so it stays inside the data.
	clone.setSize(2);
	EXPECT_EQ(clone.tell(), 2u);
	// Growing again has to give zero bytes, not the "ll" that the storage held before the cut.
	clone.setSize(4);
	EXPECT_EQ(contents(clone), std::string_view("he\0\0", 4));
	EXPECT_TRUE(clone.setData(&block));
	EXPECT_EQ(clone.getSize(), 256u);
	EXPECT_TRUE(clone.setData(moved));
	EXPECT_EQ(contents(clone), "hello");
	// The source lies inside the blob's own data: 3 bytes from offset 1 of "hello" have to move to
	// the front without being overwritten first.
	EXPECT_TRUE(clone.setData(clone.getData() + 1, 3));
	EXPECT_EQ(contents(clone), "ell");
	clone.clear();
	EXPECT_EQ(clone.getSize(), 0u);
	// clear keeps the storage for reuse, while release gives it back and leaves a null pointer.
	EXPECT_GE(clone.getCapacity(), 3u);
	clone.release();
	EXPECT_EQ(clone.getCapacity(), 0u);
	EXPECT_EQ(clone.getData(), nullptr);
}

TEST_F(StreamTest, DigestsAndBase64) {
	Blob blob(reinterpret_cast<const uint8_t *>("abcdef"), 6);
	// The count limits the digest to the first 3 bytes, so it equals the digest of "abc" made by
	// the static calls.
	EXPECT_EQ(text(blob.getMD5(3)), "900150983cd24fb0d6963f7d28e17f72");
	EXPECT_EQ(text(Blob::getMD5("abc", 3)), "900150983cd24fb0d6963f7d28e17f72");
	EXPECT_EQ(text(Blob::getMD5(String("abc"))), "900150983cd24fb0d6963f7d28e17f72");
	EXPECT_EQ(text(Blob::getSHA1("abc", 3)), "a9993e364706816aba3e25717850c26c9cd0d89d");
	EXPECT_EQ(text(Blob::getSHA1(String())), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
	EXPECT_EQ(text(blob.getSHA1()), text(Blob::getSHA1("abcdef", 6)));
	blob.seek(3);
	EXPECT_EQ(text(Blob::getMD5(blob)), text(Blob::getMD5("def", 3))) << "the rest of a stream";
	blob.seek(0);
	EXPECT_EQ(text(Blob::getMD5(blob, 3)), "900150983cd24fb0d6963f7d28e17f72");
	// The previous call left the position at 3, so 3 of the 4 bytes are there. The result is empty
	// instead of a digest of fewer bytes.
	EXPECT_EQ(text(Blob::getMD5(blob, 4)), "") << "fewer bytes than asked for";

	EXPECT_EQ(text(blob.encodeBase64()), "YWJjZGVm");
	// 4 bytes are one full group of three and one byte over, which base64 pads with two equal
	// signs.
	EXPECT_EQ(text(blob.encodeBase64(4)), "YWJjZA==");
	// Line breaks inside the text are skipped, while the '*' below fails the whole decode.
	EXPECT_TRUE(blob.decodeBase64("aGVs\nbG8="));
	EXPECT_EQ(contents(blob), "hello");
	EXPECT_FALSE(blob.decodeBase64("not*base64"));
	EXPECT_EQ(contents(blob), "hello") << "unchanged by a failed decode";
	EXPECT_TRUE(blob.decodeBase64(""));
	EXPECT_EQ(blob.getSize(), 0u);
}

TEST_F(StreamTest, FilesOnDisk) {
	TempDir dir;
	std::string name = dir / "a.bin";
	File file;
	EXPECT_FALSE(file.open((dir / "missing/x").c_str(), "rb"));
	EXPECT_FALSE(file.isOpened());
	ASSERT_TRUE(file.open(name.c_str(), "w+b"));
	EXPECT_TRUE(file.writeu32(0xdeadbeef));
	EXPECT_TRUE(file.puts("line"));
	// 4 bytes of the number, 4 of "line" and its line feed make 9.
	EXPECT_EQ(file.getSize(), 9u);
	// reading straight after writing, with no seek between them
	EXPECT_EQ(file.readu8(), 0) << "at the end";
	EXPECT_TRUE(file.seek(0));
	EXPECT_EQ(file.readu32(), 0xdeadbeefu);
	// The position is 4 after the number, so this replaces the 'l' of "line"; the later gets gives
	// "Line".
	EXPECT_TRUE(file.writeu8('L'));
	EXPECT_FALSE(file.seek(100));
	file.close();
	EXPECT_TRUE(File::isFile(name.c_str()));
	EXPECT_FALSE(File::isFile(dir.path.c_str()));
	EXPECT_EQ(File::getSize(name.c_str()), 9u);
	// The bound is 1500000000 seconds expressed in microseconds, so a time given in seconds or
	// milliseconds would fail.
	EXPECT_GT(File::getMTime(name.c_str()), 1500000000ull * 1000000ull);

	// over a descriptor: closing the file leaves the caller's descriptor open
	int fd = ::open(name.c_str(), O_RDONLY);
	ASSERT_GE(fd, 0);
	ASSERT_TRUE(file.open(fd, "desc", "rb"));
	EXPECT_EQ(text(file.getName()), "desc");
	// Skips the number at the start of the file.
	file.seek(4);
	EXPECT_EQ(text(file.gets()), "Line");
	file.close();
	char byte = 0;
	// pread works on the caller's descriptor itself, so it fails if closing the file closed that
	// one too.
	EXPECT_EQ(pread(fd, &byte, 1, 4), 1);
	EXPECT_EQ(byte, 'L');
	::close(fd);
	EXPECT_FALSE(file.open(-1, "x", "rb"));

	ASSERT_TRUE(file.popen("printf 'one\\ntwo\\n'", "r"));
	// A command's output is a pipe and has no positions.
	EXPECT_FALSE(file.seek(0));
	EXPECT_EQ(text(file.gets()), "one");
	EXPECT_EQ(text(file.gets()), "two");
	file.close();
	// popen's modes: reading or writing, with "e" or without
	EXPECT_FALSE(file.popen("true", "rb"));
	EXPECT_FALSE(file.popen("true", "rw"));
	EXPECT_FALSE(file.popen("true", ""));
	ASSERT_TRUE(file.popen("cat > /dev/null", "we"));
	EXPECT_EQ(file.read(&byte, 1), 0u) << "a command's input is not read";
	EXPECT_TRUE(file.puts("to cat"));
	file.close();
	EXPECT_TRUE(File::remove(name.c_str()));
	EXPECT_FALSE(File::remove(name.c_str()));
	// A missing file has size 0, the same as an empty one.
	EXPECT_EQ(File::getSize(name.c_str()), 0u);
}

TEST_F(StreamTest, SourcesByNameAndInMemory) {
	TempDir dir;
	std::string name = dir / "s.txt";
	{
		File file;
		ASSERT_TRUE(file.open(name.c_str(), "wb"));
		file.write("from disk", 9);
	}
	Source source(reinterpret_cast<const uint8_t *>("memory bytes"), 12, "mem");
	EXPECT_TRUE(source.isMapped());
	EXPECT_EQ(text(source.getName()), "mem");
	EXPECT_EQ(source.write("x", 1), 0u) << "a memory source is read-only";
	// Binds 5 bytes from offset 7 of the 12, which is "bytes". With 6 the range would end at 13,
	// past the data, so the name below is not bound.
	source.setName("kalvoren-test-bound", 7, 5);
	EXPECT_TRUE(Source::isSource("kalvoren-test-bound"));
	EXPECT_EQ(Source::getSize("kalvoren-test-bound"), 5u);
	source.setName("kalvoren-test-outside", 7, 6);
	EXPECT_FALSE(Source::isSource("kalvoren-test-outside"));

	Source reader;
	EXPECT_FALSE(reader.open("kalvoren-test-none"));
	ASSERT_TRUE(reader.open("kalvoren-test-bound"));
	source.close();
	// Zeroed and larger than the 5 bytes read, so the text ends in a NUL for the comparison.
	char bytes[16] = {};
	EXPECT_EQ(reader.read(bytes, sizeof(bytes)), 5u) << "the binding keeps its bytes";
	EXPECT_STREQ(bytes, "bytes");
	EXPECT_FALSE(reader.open("kalvoren-test-bound", true, true)) << "bound blocks cannot be written";

	EXPECT_FALSE(reader.open(name.c_str(), false)) << "files need the callback";
	ASSERT_TRUE(reader.open(name.c_str()));
	EXPECT_EQ(reader.getSize(), 9u);
	EXPECT_EQ(Source::getSize(name.c_str()), 9u);
	EXPECT_EQ(Source::getMTime(name.c_str()), File::getMTime(name.c_str()));
	String word;
	EXPECT_TRUE(reader.readToken(word));
	EXPECT_EQ(text(word), "from");
	Source copy = reader.clonePtr();
	EXPECT_FALSE(copy.isOpened()) << "a file source's clone is closed";

	// Replaces the open file with memory and drops its name.
	reader.setData(reinterpret_cast<const uint8_t *>("xyz"), 3);
	EXPECT_EQ(text(reader.getName()), "");
	Source clone = reader.clonePtr();
	clone.seek(1);
	// The clone moves on its own: it reads from 1 while the reader's position stays at 0.
	EXPECT_EQ(clone.readu8(), 'y');
	EXPECT_EQ(reader.tell(), 0u);
}

TEST_F(StreamTest, ACloseEndsTheCallsThatWaitOnAFileOfAPipeAtOnce) {
	TempDir dir;
	std::string name = dir / "pipe";
	ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
	// open both ways: the file's open finds a writer, and nothing is ever written
	int other = ::open(name.c_str(), O_RDWR);
	ASSERT_GE(other, 0);
	File file;
	ASSERT_TRUE(file.open(name.c_str(), "rb"));
	EXPECT_TRUE(file.isOpened());
	std::vector<std::thread> readers;
	std::atomic<size_t> moved{0};
	// Four threads share one file. One that waits is woken by the close and one that comes late
	// finds the file closed; both add 0.
	for(int i = 0; i < 4; i++) {
		readers.emplace_back([&] {
			char bytes[16];
			moved += file.read(bytes, sizeof(bytes));
			moved += file.gets().size();
		});
	}
	// Gives the readers time to reach their waits. The test's result does not depend on it, as a
	// reader that is late also gets nothing.
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	file.close();
	for(std::thread &reader : readers) reader.join();
	EXPECT_EQ(moved.load(), 0u);
	EXPECT_FALSE(file.isOpened());
	char byte = 0;
	// Closed after the joins: giving up the last writer earlier would end the reads by itself and
	// hide a close that wakes nobody.
	EXPECT_EQ(file.read(&byte, 1), 0u);
	::close(other);
}

namespace {

// The object of a stream, whose reads of a given open the engine's copies, codecs and loads make.
struct Inner : Stream {
	static StreamObject &of(const Stream &stream) { return *objectOf(stream); }
};

// A regular file holding its own name.
std::string written(const TempDir &dir, const char *name) {
	std::string path = dir / name;
	File file;
	if(file.open(path.c_str(), "wb")) file.write(path.data(), path.size());
	return path;
}

// Opens the stream on first and reads of it, then on second: the reads of the first open move nothing of the
// second, which the stream then reads whole from its start. Each open holds its name.
void expectReadsOfTheirOpen(Stream &stream, const std::function<bool(const std::string &)> &open, const std::string &first,
	const std::string &second) {
	StreamObject &object = Inner::of(stream);
	ASSERT_TRUE(open(first));
	// Taken after the open, because opening may itself move the count.
	uint64_t closes = stream.getCloses();
	char head[4] = {};
	// Taking just 4 bytes leaves the rest of the first open unread, so bytes still buffered from
	// it would show up in the second.
	ASSERT_EQ(object.readSince(head, sizeof(head), closes), sizeof(head)) << "a read of the open there";
	EXPECT_EQ(std::string_view(head, sizeof(head)), std::string_view(first).substr(0, 4));
	ASSERT_TRUE(open(second));
	char taken[64] = {};
	EXPECT_EQ(object.readSince(taken, sizeof(taken), closes), 0u) << "nothing of the open after a close";
	// A refused move has to leave the position at the start too, or the read below would come up
	// short.
	EXPECT_FALSE(object.seekCurSince(1, closes));
	std::string rest(second.size(), '\0');
	EXPECT_EQ(stream.read(rest.data(), rest.size()), second.size());
	EXPECT_EQ(rest, second) << "the new open whole, from its start";
}

} // namespace

TEST_F(StreamTest, AReadOfAnOpenMovesNothingOfTheOpenAfterIt) {
	TempDir dir;
	auto named = [&](File &file) { return [&](const std::string &name) { return file.open(name.c_str(), "rb"); }; };
	{
		SCOPED_TRACE("File of regular files");
		File file;
		expectReadsOfTheirOpen(file, named(file), written(dir, "first"), written(dir, "second"));
	}
	{
		SCOPED_TRACE("File of pipes whose other end the test holds");
		std::vector<int> ends;
		auto fed = [&](const char *name) {
			std::string path = dir / name;
			EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
			// Opened both ways, so neither this open nor the stream's waits for another end. It
			// stays open until the checks are done: a pipe drops its bytes once nobody has it
			// open. The name is short enough for the write to finish with no reader.
			ends.push_back(::open(path.c_str(), O_RDWR));
			EXPECT_EQ(::write(ends.back(), path.data(), path.size()), ssize_t(path.size()));
			return path;
		};
		File file;
		expectReadsOfTheirOpen(file, named(file), fed("pipe1"), fed("pipe2"));
		for(int end : ends) ::close(end);
	}
	{
		SCOPED_TRACE("File of commands");
		File file;
		std::string first = written(dir, "command1"), second = written(dir, "command2");
		// Each open starts a new cat, so the second command's output replaces what is unread of
		// the first.
		expectReadsOfTheirOpen(file, [&](const std::string &name) { return file.popen(("cat '" + name + "'").c_str(), "r"); }, first, second);
	}
	{
		SCOPED_TRACE("Source of regular files");
		Source source;
		expectReadsOfTheirOpen(source, [&](const std::string &name) { return source.open(name.c_str()); }, written(dir, "source1"),
			written(dir, "source2"));
	}
	{
		SCOPED_TRACE("Source of memory");
		auto bound = [&](const char *name) {
			std::string path = dir / name;
			// The temporary Source ends with this statement, yet the name is opened later: the
			// binding has to outlive the source that made it.
			Source(reinterpret_cast<const uint8_t *>(path.data()), path.size()).setName(path.c_str(), 0, path.size());
			return path;
		};
		Source source;
		expectReadsOfTheirOpen(source, [&](const std::string &name) { return source.open(name.c_str()); }, bound("memory1"), bound("memory2"));
	}
}

// Opens by name given a start taken earlier (Stream::getOpenStart): a close after the start ends the
// open, also one that came before the call, which then opens nothing and waits for no pipe's other
// end; one that started after the close opens.
TEST_F(StreamTest, AnOpenByNameIsEndedByEveryCloseAfterItsStart) {
	TempDir dir;
	std::string regular = written(dir, "regular"), pipe = dir / "pipe";
	ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
	Source bytes(reinterpret_cast<const uint8_t *>("bound bytes"), 11, "bytes");
	bytes.setName("kalvoren-test-started", 0, 11);
	// a stream of the kind, its open from a start and its close
	auto check = [&](Stream &stream, const std::function<bool(Stream::OpenStart)> &open, const std::function<void()> &close) {
		Stream::OpenStart start = stream.getOpenStart();
		close();
		// The stream was not open, but its close still has to count, or an open that is about to
		// begin would miss it.
		EXPECT_NE(stream.getOpenStart().closes, start.closes) << "the close of a closed stream counts";
		// (a pipe's other end comes only where the open still waits for good)
		std::promise<bool> ended;
		std::future<bool> opened = ended.get_future();
		// The open runs on another thread so that one which waits for good can be noticed and
		// released.
		std::thread opener([&] { ended.set_value(open(start)); });
		bool waited = opened.wait_for(std::chrono::seconds(60)) != std::future_status::ready;
		// Opening the pipe both ways gives a waiting open its other end, so the join returns and
		// the test reports a failure instead of hanging.
		if(waited) ::close(::open(pipe.c_str(), O_RDWR));
		opener.join();
		EXPECT_FALSE(waited) << "the open waited for the pipe's other end";
		EXPECT_FALSE(opened.get());
		EXPECT_FALSE(stream.isOpened());
		// with the pipe's other end there, an open that started after the close opens
		int other = ::open(pipe.c_str(), O_RDWR);
		EXPECT_TRUE(open(stream.getOpenStart()));
		EXPECT_TRUE(stream.isOpened());
		close();
		::close(other);
	};
	auto file = [&](const std::string &name, const char *mode) {
		File stream;
		check(stream, [&](Stream::OpenStart start) { return stream.open(name.c_str(), mode, start); }, [&] { stream.close(); });
	};
	auto source = [&](const std::string &name, bool write) {
		Source stream;
		check(stream, [&](Stream::OpenStart start) { return stream.open(name.c_str(), true, write, start); }, [&] { stream.close(); });
	};
	// Each entry makes its own stream, so no close count carries over from one case to the next.
	const std::pair<const char *, std::function<void()>> cases[] = {
		{"a File of a regular file", [&] { file(regular, "rb"); }},
		{"a File of a pipe, reading", [&] { file(pipe, "rb"); }},
		{"a File of a pipe, writing", [&] { file(pipe, "wb"); }},
		{"a Source of a regular file", [&] { source(regular, false); }},
		{"a Source of a pipe, reading", [&] { source(pipe, false); }},
		{"a Source of a pipe, writing", [&] { source(pipe, true); }},
		{"a Source of a bound name", [&] { source("kalvoren-test-started", false); }},
	};
	for(const auto &[name, run] : cases) {
		SCOPED_TRACE(name);
		run();
	}
}

namespace {

// The bytes that a peer end takes until the writer's end, on a thread of its own.
class Drained {
public:
	explicit Drained(int fd) : fd(fd), thread([this] {
		char block[65536];
		// Goes on after an interrupted read and stops at 0, when the last writer has closed or
		// shut down its side, or on another error.
		for(ssize_t count; (count = ::read(this->fd, block, sizeof(block))) > 0 || (count < 0 && errno == EINTR);) {
			if(count > 0) bytes.append(block, size_t(count));
		}
	}) {}
	// Joins first, so bytes is read without a lock once the thread is done. It has to be called
	// exactly once, after the writing side has ended: without that end the join waits for good,
	// and an unjoined std::thread ends the program when destroyed.
	std::string take() {
		thread.join();
		::close(fd);
		return bytes;
	}

private:
	int fd;
	std::string bytes;
	// Declared last, so fd and bytes exist before the thread starts to use them.
	std::thread thread;
};

// A block of the caller's own for the lines that gets reads: it grows by what each append asks for and no more, up to
// limit bytes.
class OwnText final : public StreamText {
public:
	explicit OwnText(size_t limit) : limit(limit) {}
	// free matches the realloc in grow; a block that was not grown is null, which free accepts.
	~OwnText() { std::free(bytes); }
	OwnText(const OwnText &) = delete;
	OwnText &operator=(const OwnText &) = delete;

	std::string_view view() const { return {reinterpret_cast<const char *>(bytes), length}; }
	// Keeps the block and its room, so the next line can reuse it.
	void clear() { length = 0; }

private:
	// A refusal changes neither the block nor the length, and a failed realloc leaves the old
	// block valid. With a limit of 4 and "ab" held, room for "first" would make 2 + 5 = 7, so it
	// is refused.
	bool grow(size_t count) override {
		if(length + count > limit) return false;
		void *grown = std::realloc(bytes, length + count);
		if(grown == nullptr) return false;
		bytes = static_cast<uint8_t *>(grown);
		// Exactly what was asked for, so an append that goes beyond it has to call grow again.
		room = length + count;
		return true;
	}
	const size_t limit;
};

} // namespace

TEST_F(StreamTest, TheBytesOfEveryPartGoInOrderWhateverTheirSizes) {
	// a byte pattern cut into parts of these sizes: several spans of one send, more spans than one send takes, parts
	// larger than a pipe holds (so that a write goes on from inside a part), empty parts among them
	const std::vector<std::vector<size_t>> layouts = {
		{0, 1, 0},
		{3, 0, 2, 1},
		{0, 1, 70000, 3, 0, 65536, 5, 100000, 7, 0, 1, 20000},
	};
	TempDir dir;
	// a kind: the stream opened, and what gives all that its peer got once the stream is closed
	struct Kind {
		const char *name;
		// Points stream at the opened object and returns the function that closes it and collects
		// the bytes. The opened stream is shared by the layouts, so collecting has to come before
		// the next open.
		std::function<std::function<std::string()>(Stream *&)> open;
	};
	Blob blob;
	File file;
	const Kind kinds[] = {
		{"Blob", [&](Stream *&stream) -> std::function<std::string()> {
			 // The blob is used for each layout, so the bytes of the previous one have to go
			 // first.
			 blob.clear();
			 stream = &blob;
			 return [&] { return std::string(contents(blob)); };
		 }},
		{"File of a regular file", [&](Stream *&stream) -> std::function<std::string()> {
			 std::string path = dir / "parts";
			 stream = &file;
			 EXPECT_TRUE(file.open(path.c_str(), "wb"));
			 return [&, path] {
				 // Closed before it is opened for reading, so that written bytes still in a buffer
				 // reach the disk.
				 file.close();
				 std::string bytes;
				 EXPECT_TRUE(file.open(path.c_str(), "rb"));
				 bytes.resize(file.getSize());
				 EXPECT_EQ(file.read(bytes.data(), bytes.size()), bytes.size());
				 file.close();
				 return bytes;
			 };
		 }},
		{"File of a pipe", [&](Stream *&stream) -> std::function<std::string()> {
			 int ends[2];
			 EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
			 // Shared, because std::function needs a function object that can be copied, and a
			 // Drained with its thread cannot be.
			 auto peer = std::make_shared<Drained>(ends[0]);
			 stream = &file;
			 EXPECT_TRUE(file.open(ends[1], "pipe", "wb"));
			 ::close(ends[1]);
			 return [&, peer] {
				 // The test's own copy of the write end was closed right after the open, so this
				 // closes the last one and lets the reader see the end.
				 file.close();
				 return peer->take();
			 };
		 }},
		{"File of a socket", [&](Stream *&stream) -> std::function<std::string()> {
			 int ends[2];
			 EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
			 auto peer = std::make_shared<Drained>(ends[0]);
			 stream = &file;
			 EXPECT_TRUE(file.open(ends[1], "socket", "wb"));
			 // The test keeps its descriptor here, so closing the file does not end the
			 // connection; the shutdown tells the reader that no more comes. given is a copy, as
			 // ends is gone by then.
			 return [&, peer, given = ends[1]] {
				 file.close();
				 ::shutdown(given, SHUT_WR);
				 ::close(given);
				 return peer->take();
			 };
		 }},
	};
	for(const Kind &kind : kinds) {
		for(const std::vector<size_t> &sizes : layouts) {
			SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(sizes.size()) + " parts");
			size_t total = 0;
			for(size_t size : sizes) total += size;
			std::vector<uint8_t> bytes = pattern(total);
			std::vector<StreamPart> parts;
			// i moves on in the loop's last step, after the part is made, so the offset is the sum
			// of the sizes before it: {3, 0, 2, 1} gives offsets 0, 3, 3 and 5.
			for(size_t at = 0, i = 0; i < sizes.size(); at += sizes[i++]) parts.push_back({bytes.data() + at, sizes[i]});
			Stream *stream = nullptr;
			std::function<std::string()> collect = kind.open(stream);
			ASSERT_NE(stream, nullptr);
			StreamObject &object = Inner::of(*stream);
			// This close count belongs to no open so far, so the write has to be refused whole.
			// Bytes that slipped through would stand in front of the real ones below.
			EXPECT_EQ(object.writeParts(parts.data(), parts.size(), stream->getCloses() + 1), 0u) << "nothing into another open";
			EXPECT_EQ(object.writeParts(parts.data(), parts.size(), stream->getCloses()), total);
			// Compared inside EXPECT_TRUE, so a mismatch does not print some 255000 bytes.
			EXPECT_TRUE(collect() == std::string_view(reinterpret_cast<const char *>(bytes.data()), total));
		}
	}
	blob.release();
}

TEST_F(StreamTest, ALineGoesIntoTheCallersOwnBlock) {
	TempDir dir;
	std::string name = dir / "lines.txt";
	// short lines, one with a NUL and a carriage return before its end, one longer than a read of a file, and a last one
	// without its end
	std::string long_line(70000, 'y');
	// A NUL in the middle, so a line whose length is found by searching for a NUL would stop at
	// 35000.
	long_line[35000] = '\0';
	const std::vector<std::string> lines = {"first", "", std::string("with\0nul", 8), long_line, "short", "last without end"};
	std::string bytes = "first\n\n" + std::string("with\0nul\r\n", 10) + long_line + "\nshort\r\nlast without end";
	{
		File file;
		ASSERT_TRUE(file.open(name.c_str(), "wb"));
		ASSERT_EQ(file.write(bytes.data(), bytes.size()), bytes.size());
	}
	File file, both;
	Source source;
	Blob blob;
	const std::pair<const char *, Stream *> kinds[] = {{"File", &file}, {"File read and written", &both}, {"Source", &source}, {"Blob", &blob}};
	// Puts the four streams back at the start for both rounds; the files are opened anew, the blob
	// only moves its position.
	auto open = [&] {
		return file.open(name.c_str(), "rb") && both.open(name.c_str(), "r+b") && source.open(name.c_str()) && blob.seek(0);
	};
	ASSERT_EQ(blob.write(bytes.data(), bytes.size()), bytes.size());
	ASSERT_TRUE(open());
	for(const auto &[kind, stream] : kinds) {
		SCOPED_TRACE(kind);
		OwnText text(SIZE_MAX);
		for(const std::string &line : lines) {
			// gets adds to what the text holds, so each line needs an empty text.
			text.clear();
			EXPECT_TRUE(stream->gets(text));
			EXPECT_EQ(text.view(), line);
		}
		text.clear();
		EXPECT_FALSE(stream->gets(text)) << "nothing is left";
		EXPECT_EQ(text.size(), 0u);
	}
	// a block that cannot grow to hold the line: the line fails, and the block keeps what it held
	ASSERT_TRUE(open());
	for(const auto &[kind, stream] : kinds) {
		SCOPED_TRACE(kind);
		// Room for 2 more bytes, while the first line needs 5. Even a part that was added before
		// the failure has to be taken back.
		OwnText text(4);
		ASSERT_TRUE(text.append("ab", 2));
		EXPECT_FALSE(stream->gets(text));
		EXPECT_EQ(text.view(), "ab");
	}
}

TEST_F(StreamTest, ACarriageReturnIsDroppedOnlyBeforeTheLineFeedThatEndsItsLine) {
	TempDir dir;
	std::string name = dir / "returns.txt";
	// a carriage return that ends the first 64 KiB (a block of a file's reads) and its line feed after it, a line of a
	// carriage return alone, and a last line that ends the data in one
	std::string first(65535, 'x');
	std::string bytes = first + "\r\nnext\r\n\r\n\r\r\nlast\r";
	// Of "\r\r\n" one carriage return belongs to the line's end and the other is its text.
	// "last\r" has no line feed after it, so it keeps its own.
	const std::vector<std::string> lines = {first, "next", "", "\r", "last\r"};
	{
		File file;
		ASSERT_TRUE(file.open(name.c_str(), "wb"));
		ASSERT_EQ(file.write(bytes.data(), bytes.size()), bytes.size());
	}
	File file, both, command;
	Source source, memory(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
	Blob blob;
	ASSERT_EQ(blob.write(bytes.data(), bytes.size()), bytes.size());
	const std::pair<const char *, Stream *> kinds[] = {{"File", &file}, {"File read and written", &both}, {"File of a command", &command},
		{"Source", &source}, {"Source of memory", &memory}, {"Blob", &blob}};
	// (read, whether it gives empty lines)
	for(bool empty : {true, false}) {
		ASSERT_TRUE(file.open(name.c_str(), "rb") && both.open(name.c_str(), "r+b") && command.popen(("cat '" + name + "'").c_str(), "r"));
		ASSERT_TRUE(source.open(name.c_str()) && memory.seek(0) && blob.seek(0));
		for(const auto &[kind, stream] : kinds) {
			SCOPED_TRACE(std::string(kind) + (empty ? ", gets" : ", readLine"));
			for(const std::string &line : lines) {
				// readLine passes over empty lines, so they are left out of what it should give.
				// The line holding a lone carriage return is not empty and stays.
				if(!empty && line.empty()) continue;
				bool status = false;
				String got = empty ? stream->gets(&status) : stream->readLine(&status);
				EXPECT_TRUE(status);
				EXPECT_EQ(text(got), line);
			}
			// Starts as true here and as false above, so a call that leaves it unset fails in both
			// places.
			bool status = true;
			EXPECT_EQ(text(empty ? stream->gets(&status) : stream->readLine(&status)), "");
			EXPECT_FALSE(status) << "nothing is left";
		}
		command.close();
	}
}
