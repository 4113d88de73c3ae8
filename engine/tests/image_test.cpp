/*
 * Takes images through creation, raw data access, files, streams, format conversion, copies,
 * rotation, resizing and type changes, and compares the results with values worked out in the
 * tests. Most tests build an image by helper or by loop, read its memory as one flat array and
 * compute the position of a pixel by hand, so they depend on the layout that the first test pins
 * down. Failures are expected to show as false, null, 0 or -1. The file tests also damage valid
 * files byte by byte, and one test races two threads over a single image.
 */
#include <Kalvoren/Allocator.h>
#include <Kalvoren/Async.h>
#include <Kalvoren/Image.h>
#include <Kalvoren/Blob.h>
#include <Kalvoren/DecoderJPEG.h>
#include <Kalvoren/File.h>

#include <gtest/gtest.h>

#include "EngineHooks.h"
#include "TempFolder.h"

#include <array>
#include <atomic>
#include <cstdio>

#include <jpeglib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace Kalvoren;

namespace {

Blob makeBlob(const std::vector<uint8_t> &bytes, const char *name = nullptr) { return Blob(bytes.data(), bytes.size(), name); }

std::vector<uint8_t> bytesOf(const Blob &blob) { return std::vector<uint8_t>(blob.getData(), blob.getData() + blob.getSize()); }

// in a folder of the test's own (each test runs as a process of its own), removed at its end
std::string tempPath(const std::string &name) { static TempFolder folder; return folder.path(name); }

// A file that can't be opened gives an empty vector, not an error, so callers first check that the
// save succeeded.
std::vector<uint8_t> readFile(const std::string &name) {
	std::ifstream file(name, std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

void writeFile(const std::string &name, const std::vector<uint8_t> &bytes) {
	std::ofstream file(name, std::ios::binary);
	file.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// A 2D image with a pattern that every position and component tells apart.
Image makePattern(Format format, uint32_t width, uint32_t height, uint32_t layers = 1, uint32_t seed = 1) {
	Image image;
	EXPECT_TRUE(image.create2D(format, width, height, layers));
	// The default slice points at the start of the pixels, and layers and levels follow without
	// gaps, so one loop over getMemory() fills them all.
	uint8_t *data = static_cast<uint8_t *>(image.getData(Slice()));
	// The C++ standard fixes this generator's sequence, so a seed gives the same image on each
	// platform. In float formats the bytes can form any value, NaNs included.
	std::mt19937 random(seed);
	for(size_t i = 0; i < image.getMemory(); i++) data[i] = uint8_t(random());
	return image;
}

// An image without pixels gives an empty vector, so a comparison fails instead of reading through
// null.
std::vector<uint8_t> bytesOf(const Image &image) {
	const uint8_t *data = static_cast<const uint8_t *>(image.getData(Slice()));
	return data != nullptr ? std::vector<uint8_t>(data, data + image.getMemory()) : std::vector<uint8_t>();
}

// The checksum PNG chunks carry, one bit at a time without a table. It lets a test change a header
// and sign it again, so that the decoder gets past the checksum to the changed values.
uint32_t crc32(const uint8_t *data, size_t size) {
	uint32_t crc = 0xffffffffu;
	for(size_t i = 0; i < size; i++) {
		crc ^= data[i];
		// 0u - (crc & 1) is all ones when the low bit is set and 0 otherwise, which applies the
		// polynomial without a branch.
		for(int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
	}
	return ~crc;
}

// Highest byte first, as PNG stores its numbers: 60000 is 0xea60 and becomes 00 00 ea 60.
void putBE32(uint8_t *p, uint32_t v) {
	for(int i = 0; i < 4; i++) p[i] = uint8_t(v >> (24 - 8 * i));
}

} // namespace

// geometry and memory

TEST(Image, GeometryAndLayoutQueries) {
	Image image;
	EXPECT_FALSE(image.isLoaded());
	// Sides of 16, 8, 4, 2 and 1 make five levels, each with 6 * 2 = 12 faces.
	ASSERT_TRUE(image.createCube(FormatRGBAu8n, 16, 2, Image::FlagMipmaps));
	EXPECT_TRUE(image.isLoaded());
	EXPECT_TRUE(image.isAllocated());
	EXPECT_EQ(image.getType(), Image::TypeCube);
	EXPECT_STREQ(image.getTypeName(), "Cube");
	EXPECT_EQ(image.getFaces(), 6u);
	EXPECT_EQ(image.getLayers(), 2u);
	EXPECT_EQ(image.getMipmaps(), 5u);
	EXPECT_EQ(image.getWidth(4), 1u);
	EXPECT_EQ(image.getWidth(5), 0u);
	// Level 1 is 8 wide and level 2 is 4, so a size of 5 goes to the smaller one.
	EXPECT_EQ(image.findMipmap(Size(5, 5, 1)), 2u);
	EXPECT_EQ(image.getStride(1), 32u);
	// The last level has one pixel of 4 bytes, rounded up to the alignment of 8.
	EXPECT_EQ(image.getStride(4, 8), 8u);
	EXPECT_EQ(image.getStride(0, 3), 0u) << "alignments are powers of two";
	EXPECT_EQ(image.getMipmapSize(2), 64u);
	// The bytes of one face at each level, 4 per pixel: 16 * 16 * 4 = 1024 down to 4 for the last,
	// 1364 together.
	size_t levels = 1024 + 256 + 64 + 16 + 4;
	EXPECT_EQ(image.getLayerSize(), 6 * levels);
	EXPECT_EQ(image.getDataSize(), 12 * levels);
	EXPECT_EQ(image.getMemory(), 12 * levels);
	// Levels come first in the layout, then layers, then faces. All 12 faces of level 0 lie ahead;
	// within level 1 the wanted face is number 1 * 6 + 2 = 8, at 256 bytes each. The offset is
	// 12288 + 2048 = 14336.
	EXPECT_EQ(image.getOffset(Slice(Layer(1, 1), Face(2, 1), Mipmap(1, 1))), 12 * 1024 + (6 + 2) * 256);
	// 0 is also the offset of the first slice, so the number alone doesn't tell a caller that the
	// slice was refused.
	EXPECT_EQ(image.getOffset(Slice(Layer(2, 1))), 0u) << "outside the image";
	Slice all = image.getSlice();
	EXPECT_EQ(all.faces, 6u);
	EXPECT_EQ(all.layers, 2u);
	EXPECT_EQ(all.mipmaps, 5u);
	EXPECT_EQ(image.getSlice(3).mipmap, 3u);
	EXPECT_EQ(image.getRegion(1).width, 8u);

	// block formats count blocks, partial blocks included
	ASSERT_TRUE(image.create2D(FormatBC1RGBu8n, 10, 6));
	// BC1 packs 4 x 4 pixels into 8 bytes. 10 pixels take 3 blocks, a stride of 24, and 6 rows
	// take 2 block rows, 48 bytes in all.
	EXPECT_EQ(image.getStride(), 24u);
	EXPECT_EQ(image.getDataSize(), 48u);
	EXPECT_NE(image.getDescription().find("BC1RGBu8n"), String::Maxu32);
}

TEST(Image, CreationRefusesBadDescriptions) {
	Image image;
	struct Case {
		Image::Type type;
		Format format;
		Size size;
		uint32_t layers;
	};
	// Each entry breaks one rule: a type or format outside its list, a side or layer count of 0, a
	// cube whose sides differ, or a size that overflows. The image starts empty and must stay so
	// through all of them.
	const Case cases[] = {
		{Image::TypeUnknown, FormatRGBAu8n, Size(4, 4, 1), 1},
		{Image::NumTypes, FormatRGBAu8n, Size(4, 4, 1), 1},
		{Image::Type2D, FormatUnknown, Size(4, 4, 1), 1},
		{Image::Type2D, Format(500), Size(4, 4, 1), 1},
		{Image::Type2D, FormatRGBAu8n, Size(0, 4, 1), 1},
		{Image::Type2D, FormatRGBAu8n, Size(4, 4, 1), 0},
		{Image::Type3D, FormatRGBAu8n, Size(4, 4, 0), 1},
		{Image::TypeCube, FormatRGBAu8n, Size(4, 8, 1), 1},
		// 2^32 x 2^32 x 32 bytes does not fit in 64 bits
		{Image::Type2D, FormatRGBAf64, Size(0xffffffffu, 0xffffffffu, 1), 4},
	};
	for(const Case &c : cases) {
		EXPECT_FALSE(image.create(c.type, c.format, c.size, c.layers)) << c.type << " " << c.format;
		EXPECT_FALSE(image.isLoaded());
	}
	// sizes that fit in 64 bits but not in memory fail without an exception
	EXPECT_FALSE(image.create3D(FormatRGBAf64, 1u << 20, 1u << 20, 1u << 10));
	// Without allocation the same kind of size is accepted, because only the description is kept:
	// 2^20 * 2^20 * 32 bytes is 2^45. Such an image counts as loaded but not as allocated.
	EXPECT_TRUE(image.create2D(FormatRGBAf64, 1u << 20, 1u << 20, Image::FlagNoAllocate));
	EXPECT_TRUE(image.isLoaded());
	EXPECT_FALSE(image.isAllocated());
	EXPECT_EQ(image.getDataSize(), size_t(1) << 45);
}

TEST(Image, InvalidHandlesGiveFailureResults) {
	Image image = makePattern(FormatRGBAu8n, 4, 4);
	// Shares the object, so destroying it through image must invalidate this handle as well. Both
	// go through the same calls.
	Image other = image;
	image.destroyPtr();
	for(Image *target : {&image, &other}) {
		EXPECT_FALSE(target->isValidPtr());
		EXPECT_FALSE(target->isLoaded());
		EXPECT_EQ(target->getWidth(), 0u);
		EXPECT_EQ(target->getData(Slice()), nullptr);
		// A destroyed object can't be created again through its old handles; a new Image is
		// needed.
		EXPECT_FALSE(target->create2D(FormatRGBAu8n, 4));
		EXPECT_FALSE(target->load(tempPath("none.png").c_str()));
		EXPECT_FALSE(target->save(tempPath("none.png").c_str()));
		EXPECT_FALSE(target->flipX());
		EXPECT_FALSE(target->toFormat(FormatRGBAf32).isValidPtr());
		// -1 means the comparison could not be made, even with itself. 0 would mean equal pixels.
		EXPECT_EQ(target->compare(*target), -1);
		EXPECT_EQ(target->getDescription().size(), 0u);
		target->clear();
	}
}

TEST(Image, DataCopiesFollowSlicesAlignmentAndStride) {
	Image image;
	// Rows of 3 pixels take 9 bytes, a layer of level 0 takes 18, and level 1 is a single pixel of
	// 3 bytes.
	ASSERT_TRUE(image.create2D(FormatRGBu8n, 3, 2, 3, Image::FlagMipmaps));
	// level 0 of layer 2, rows of 9 bytes padded to 12 by alignment 4
	Slice layer2(Layer(2, 1));
	EXPECT_EQ(image.getCopySize(layer2, 4), 24u);
	// A stride, when given, sets the distance between rows: 2 * 16 = 32. It must be at least the
	// row's 9 bytes, or the size is 0.
	EXPECT_EQ(image.getCopySize(layer2, 1, 16), 32u);
	EXPECT_EQ(image.getCopySize(layer2, 1, 8), 0u) << "a stride below the row";
	EXPECT_EQ(image.getCopySize(Slice(Layer(2, 2))), 0u) << "layers outside";
	EXPECT_EQ(image.getCopySize(Slice(Mipmap(0, 2)), 1), 18u + 3u);
	EXPECT_EQ(image.getCopySize(layer2, 3), 0u);

	std::vector<uint8_t> src(24);
	for(size_t i = 0; i < src.size(); i++) src[i] = uint8_t(i + 1);
	ASSERT_TRUE(image.setData(src.data(), layer2, 4));
	const uint8_t *pixels = static_cast<const uint8_t *>(image.getData(layer2));
	EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 9), std::vector<uint8_t>(src.begin(), src.begin() + 9));
	// In the source the second row starts at byte 12 because of the alignment, while the image
	// keeps its rows packed and has it at byte 9.
	EXPECT_EQ(std::vector<uint8_t>(pixels + 9, pixels + 18), std::vector<uint8_t>(src.begin() + 12, src.begin() + 21));
	EXPECT_EQ(static_cast<const uint8_t *>(image.getData(Slice())) + 2 * 18, pixels) << "layers of level 0 lie in one block";

	// The fill value shows which bytes the copy leaves alone. With a stride of 16 the rows land at
	// 0 to 8 and 16 to 24.
	std::vector<uint8_t> dest(32, 0xee);
	ASSERT_TRUE(image.getData(dest.data(), layer2, 1, 16));
	EXPECT_EQ(dest[16], src[12]);
	EXPECT_EQ(dest[9], 0xee) << "gaps between strided rows stay untouched";
	// Layers are 0 to 2, so 3 is the first outside. An alignment of 0 is refused like any other
	// that is no power of two.
	EXPECT_FALSE(image.setData(src.data(), Slice(Layer(3, 1))));
	EXPECT_FALSE(image.getData(dest.data(), layer2, 0));
}

TEST(Image, ExportsKeepThePixels) {
	Image image = makePattern(FormatRGBAu8n, 4, 4);
	std::vector<uint8_t> before = bytesOf(image);
	const void *pixels = image.getData(Slice());
	// From here the address in pixels must stay valid until the matching releaseData(). Anything
	// that would replace or free the pixels is refused meanwhile: create2D(), info() and clear().
	ASSERT_TRUE(image.acquireData());
	EXPECT_EQ(image.getDataExports(), 1u);
	EXPECT_FALSE(image.create2D(FormatRGBAu8n, 8));
	EXPECT_FALSE(image.info(tempPath("none.png").c_str()));
	image.clear();
	EXPECT_TRUE(image.isLoaded()) << "clear is refused while exported";
	EXPECT_EQ(image.getData(Slice()), pixels);
	// Keeps the object reachable after image is destroyed, so that the export can still be given
	// back. The pixel memory outlives the destruction only because of that export.
	Image copy = image;
	image.destroyPtr();
	EXPECT_EQ(std::memcmp(pixels, before.data(), before.size()), 0) << "a destroyed image keeps exported pixels";
	copy.releaseData();
	EXPECT_EQ(copy.getDataExports(), 0u);

	Image other = makePattern(FormatRGBAu8n, 4, 4);
	other.acquireData();
	other.releaseData();
	// One release more than there were exports. The count must stay at 0 and not wrap around, or
	// the image would look exported for ever and refuse the creation below.
	other.releaseData();
	EXPECT_EQ(other.getDataExports(), 0u) << "releases without exports change nothing";
	EXPECT_TRUE(other.create2D(FormatRGBAu8n, 8));
}

// The image's last owner and its last export let go at once from two threads, round after round:
// each round frees the pixels once. Only a round in which both meet could show a second free, so
// without the fault this passes, and with it most runs fail.
TEST(Image, TheLastOwnerAndTheLastExportFreeThePixelsOnce) {
	constexpr int Rounds = 3000;
	ReportedErrors errors;
	Image image, copy;
	// The main thread raises round to start both workers, and each worker adds one to done when it
	// has let go. Between the two, only the workers touch image and copy.
	std::atomic<int> round{0}, done{0};
	auto letGo = [&](bool owner) {
		for(int next = 1; next <= Rounds; next++) {
			// Spins without yielding, so both threads leave the loop as close together as possible
			// and their releases can overlap.
			while(round.load() < next) {
			}
			if(owner) image.destroyPtr();
			else copy.releaseData();
			done++;
		}
	};
	size_t frees = Allocator::getTotalFrees();
	int created = 0;
	std::thread first(letGo, true), second(letGo, false);
	for(int next = 1; next <= Rounds; next++) {
		// The last round destroyed the object behind this handle, and a destroyed image refuses
		// creation, so each round starts with a new one.
		image = Image();
		// Counted instead of asserted: an ASSERT would return from the test while both threads are
		// still joinable, and destroying them would end the program.
		created += image.create2D(FormatRGBAu8n, 4) ? 1 : 0;
		image.acquireData();
		copy = image;
		// Must come last. Until this store the workers wait, so they see the image, its export and
		// the copy complete.
		round = next;
		while(done.load() < 2 * next) std::this_thread::yield();
	}
	first.join();
	second.join();
	EXPECT_EQ(created, Rounds);
	// One free for each round. A larger difference means pixels freed twice, a smaller one pixels
	// left behind.
	EXPECT_EQ(Allocator::getTotalFrees() - frees, size_t(Rounds));
	EXPECT_FALSE(errors.contains("is no block of the allocator")) << "a block was freed a second time";
}

// files and streams

TEST(Image, FilesRoundTrip) {
	struct Case {
		const char *name;
		Format format;
		Image::Type type;
		uint32_t layers;
		bool mipmaps;
	};
	// The common file kinds get one plain 2D image in formats they store without loss. The .kvi
	// entries cover what those can't hold here: layers, levels, cubes, volumes, floats and blocks.
	const Case cases[] = {
		{"grey.png", FormatRu8n, Image::Type2D, 1, false},
		{"grey_alpha.png", FormatRGu8n, Image::Type2D, 1, false},
		{"rgb.png", FormatRGBu8n, Image::Type2D, 1, false},
		{"rgba.png", FormatRGBAu8n, Image::Type2D, 1, false},
		{"rgba16.png", FormatRGBAu16n, Image::Type2D, 1, false},
		{"grey16.pgm", FormatRu16n, Image::Type2D, 1, false},
		{"rgb.ppm", FormatRGBu8n, Image::Type2D, 1, false},
		{"float.kvi", FormatRGBAf32, Image::Type2D, 3, true},
		{"cube.kvi", FormatRGf16, Image::TypeCube, 2, true},
		{"volume.kvi", FormatRi16, Image::Type3D, 1, true},
		{"blocks.kvi", FormatBC3RGBAu8n, Image::Type2D, 1, false},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Image image;
		ASSERT_TRUE(image.create(c.type, c.format, Size(16, 16, c.type == Image::Type3D ? 4 : 1), c.layers, c.mipmaps ? Image::FlagMipmaps : Image::FlagNone));
		uint8_t *data = static_cast<uint8_t *>(image.getData(Slice()));
		// A fixed byte pattern without a short period, so swapped rows or channels show up in the
		// comparison.
		for(size_t i = 0; i < image.getMemory(); i++) data[i] = uint8_t(i * 7 + i / 13);
		image.setMetaInfo("made by a test");
		std::string name = tempPath(c.name);
		ASSERT_TRUE(image.save(name.c_str()));
		Image loaded;
		ASSERT_TRUE(loaded.load(String(name.c_str())));
		EXPECT_EQ(loaded.getFormat(), c.format);
		EXPECT_EQ(loaded.getType(), c.type);
		EXPECT_EQ(loaded.getMipmaps(), image.getMipmaps());
		EXPECT_EQ(loaded.compare(image), 0);
		// ".p" matches .png, .pgm and .ppm, so the meta text is checked for the .kvi files only.
		if(std::string(c.name).find(".p") == std::string::npos) {
			EXPECT_STREQ(loaded.getMetaInfo().get(), "made by a test");
		}

		// info() reads the description without the pixels, so the image is loaded but not
		// allocated and still knows its full data size.
		Image header;
		ASSERT_TRUE(header.info(name.c_str()));
		EXPECT_TRUE(header.isLoaded());
		EXPECT_FALSE(header.isAllocated());
		EXPECT_EQ(header.getDataSize(), image.getDataSize());
	}
}

TEST(Image, FileKindsRefuseWhatTheyCannotHold) {
	Image image = makePattern(FormatRGBAf32, 4, 4);
	EXPECT_FALSE(image.save(tempPath("float.png").c_str()));
	EXPECT_FALSE(image.save(tempPath("float.jpg").c_str()));
	EXPECT_FALSE(image.save(tempPath("float.unknown").c_str()));
	// Two layers are too many for a PNG but fine for the container, which shows that the refusal
	// comes from the file kind and not from the image.
	Image layers = makePattern(FormatRGBAu8n, 4, 4, 2);
	EXPECT_FALSE(layers.save(tempPath("layers.png").c_str()));
	EXPECT_TRUE(layers.save(tempPath("layers.kvi").c_str()));
	Image empty;
	EXPECT_FALSE(empty.save(tempPath("empty.png").c_str()));
	EXPECT_FALSE(empty.load(tempPath("missing.png").c_str()));
	// The cast makes the null a C string and so picks that overload.
	EXPECT_FALSE(empty.load(static_cast<const char *>(nullptr)));
}

TEST(Image, StreamsCarryImagesAtTheirPosition) {
	Image image = makePattern(FormatRGBAu8n, 9, 7);
	Blob stream = makeBlob({'h', 'e', 'a', 'd'});
	// Saving starts at the stream's position, so the four bytes of "head" stay in front. The PNG
	// signature has one byte before its letters, which puts them at 5 to 7.
	stream.seek(4);
	ASSERT_TRUE(image.save(stream));
	std::vector<uint8_t> bytes = bytesOf(stream);
	EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 5, bytes.begin() + 8), std::vector<uint8_t>({'P', 'N', 'G'})) << "a stream without a name gets PNG";
	size_t end = bytes.size();
	stream.seek(0);
	Image loaded;
	// The offset of 4 skips the same bytes from position 0. Loading leaves the stream at the end
	// of the image, so something stored after it could be read next.
	ASSERT_TRUE(loaded.load(stream, Image::FlagNone, 4));
	EXPECT_EQ(loaded.compare(image), 0);
	EXPECT_EQ(stream.tell(), end);

	// The blob's name decides the kind here, and a JPEG starts with the byte 0xff.
	Blob named("picture.jpg");
	ASSERT_TRUE(image.save(named, Image::FlagNone, 90));
	EXPECT_EQ(named.getData()[0], 0xff);
	Image cube;
	ASSERT_TRUE(cube.createCube(FormatRGBAf16, 4));
	Blob container;
	// PNG can't hold a cube, so a stream without a name gets a kind that can, and loading finds it
	// by its content.
	ASSERT_TRUE(cube.save(container));
	container.seek(0);
	ASSERT_TRUE(loaded.load(container));
	EXPECT_EQ(loaded.getType(), Image::TypeCube);
	Stream empty;
	EXPECT_FALSE(loaded.load(empty));
	EXPECT_FALSE(image.save(empty));
}

TEST(Image, JPEGKeepsPixelsWithinTheCodecsError) {
	Image image;
	ASSERT_TRUE(image.create2D(FormatRGBAu8n, 64, 48));
	uint8_t *data = static_cast<uint8_t *>(image.getData(Slice()));
	for(uint32_t y = 0; y < 48; y++) {
		for(uint32_t x = 0; x < 64; x++) {
			uint8_t *p = data + (y * 64 + x) * 4;
			// The gradients stay within a byte, x * 4 up to 252 and 128 + x - y between 81 and
			// 191, so no value wraps into a hard edge that JPEG would keep badly.
			p[0] = uint8_t(x * 4), p[1] = uint8_t(y * 5), p[2] = uint8_t(128 + x - y), p[3] = 255;
		}
	}
	std::string name = tempPath("smooth.jpg");
	ASSERT_TRUE(image.save(name.c_str(), Image::FlagNone, 95));
	Image loaded(name.c_str());
	ASSERT_TRUE(loaded.isLoaded());
	EXPECT_EQ(loaded.getFormat(), FormatRGBu8n);
	// JPEG has no alpha and loads as RGB; the original is brought to the same format before the
	// two are compared.
	Image rgb = image.toFormat(FormatRGBu8n);
	int32_t error = loaded.compare(rgb);
	// At least 1, because 0 would mean that nothing was lost and -1 that the comparison failed.
	EXPECT_GE(error, 1);
	EXPECT_LE(error, 16);
	size_t high = readFile(name).size();
	ASSERT_TRUE(image.save(name.c_str(), Image::FlagNone, 10));
	EXPECT_LT(readFile(name).size(), high) << "quality reaches the encoder";
}

namespace {

// A JPEG of printer's inks written by libjpeg itself: 8x8 blocks of one colour each, so the codec
// keeps them almost exactly. Adobe's marker means inverted inks (255 is none), as Adobe writes them.
std::vector<uint8_t> inkJPEG(J_COLOR_SPACE space, bool adobe, bool restarts, const std::vector<std::array<uint8_t, 4>> &inks) {
	jpeg_compress_struct cinfo;
	jpeg_error_mgr error;
	// libjpeg's standard error handler ends the process on a fatal error, so no return values are
	// checked below.
	cinfo.err = jpeg_std_error(&error);
	jpeg_create_compress(&cinfo);
	unsigned char *buffer = nullptr;
	unsigned long size = 0;
	// libjpeg allocates this buffer with malloc and leaves it to the caller, hence the copy and
	// the free() at the end.
	jpeg_mem_dest(&cinfo, &buffer, &size);
	cinfo.image_width = JDIMENSION(inks.size() * 8);
	cinfo.image_height = 8;
	cinfo.input_components = 4;
	cinfo.in_color_space = JCS_CMYK;
	// The defaults depend on the input color space, so that is set before. jpeg_set_colorspace()
	// in turn sets the Adobe marker for CMYK and YCCK, so the marker is overridden only after it.
	jpeg_set_defaults(&cinfo);
	jpeg_set_colorspace(&cinfo, space);
	cinfo.write_Adobe_marker = adobe;
	cinfo.restart_interval = restarts ? 1 : 0;
	jpeg_set_quality(&cinfo, 100, TRUE);
	jpeg_start_compress(&cinfo, TRUE);
	std::vector<uint8_t> row;
	for(const std::array<uint8_t, 4> &ink : inks) {
		for(int x = 0; x < 8; x++) {
			for(uint8_t value : ink) row.push_back(adobe ? uint8_t(255 - value) : value);
		}
	}
	// All eight rows of the picture are the same, so one row is written again and again.
	while(cinfo.next_scanline < cinfo.image_height) {
		JSAMPROW rows[1] = {row.data()};
		jpeg_write_scanlines(&cinfo, rows, 1);
	}
	jpeg_finish_compress(&cinfo);
	jpeg_destroy_compress(&cinfo);
	std::vector<uint8_t> ret(buffer, buffer + size);
	free(buffer);
	return ret;
}

} // namespace

TEST(Image, InkJPEGsLoadAsRGB) {
	// No ink, one full ink, a mix, a mix with black and black alone.
	const std::vector<std::array<uint8_t, 4>> inks = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 128, 255, 0}, {40, 80, 120, 100}, {0, 0, 0, 255}};
	struct Case {
		const char *name;
		J_COLOR_SPACE space;
		bool adobe;
		bool restarts;
	};
	const Case cases[] = {
		{"CMYK, Adobe", JCS_CMYK, true, false},
		{"YCCK, Adobe", JCS_YCCK, true, false},
		{"YCCK, Adobe, a restart marker after every block", JCS_YCCK, true, true},
		{"CMYK", JCS_CMYK, false, false},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<uint8_t> file = inkJPEG(c.space, c.adobe, c.restarts, inks);
		Blob blob(file.data(), file.size());
		Image image;
		ASSERT_TRUE(image.load(blob));
		ASSERT_EQ(image.getFormat(), FormatRGBu8n);
		ASSERT_EQ(image.getWidth(), inks.size() * 8);
		const uint8_t *pixels = static_cast<const uint8_t *>(image.getData(Slice()));
		for(size_t i = 0; i < inks.size(); i++) {
			// white less the ink, darkened by the black
			for(int channel = 0; channel < 3; channel++) {
				// For the ink 40, 80, 120 with black 100, red is 215 * 155 / 255, about 130.7.
				double expected = (255.0 - inks[i][channel]) * (255.0 - inks[i][3]) / 255.0;
				// Reads row 4 and column 3 of each 8 x 8 block, away from its edges, where the
				// codec can mix neighbouring colors.
				EXPECT_NEAR(pixels[(4 * image.getWidth() + i * 8 + 3) * 3 + channel], expected, 2.0) << i << " " << channel;
			}
		}
	}
}

// Each damaged file is tried by name and as a stream. Loading must return false and leave the
// image without pixels, even where the header claims a size far beyond what the file holds.
TEST(Image, HostileFilesFailWithoutHugeAllocations) {
	Image image = makePattern(FormatRGBAu8n, 32, 32);
	std::string png = tempPath("good.png"), jpg = tempPath("good.jpg");
	ASSERT_TRUE(image.save(png.c_str()));
	ASSERT_TRUE(image.save(jpg.c_str(), Image::FlagNone, 80));
	std::vector<uint8_t> good_png = readFile(png), good_jpg = readFile(jpg);

	std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
	files.push_back({"truncated.png", std::vector<uint8_t>(good_png.begin(), good_png.begin() + good_png.size() / 2)});
	std::vector<uint8_t> crc = good_png;
	// The signature takes 8 bytes and the header chunk 25, so the next chunk starts at 33 and its
	// data at 41. The changed byte no longer matches the chunk's checksum.
	crc[33 + 20] ^= 0x55; // inside the first data chunk after the header chunk
	files.push_back({"crc.png", crc});
	// a header claiming 60000 x 60000 with a valid checksum
	std::vector<uint8_t> huge = good_png;
	// In a PNG the width is at byte 16 and the height at 20. The checksum at 29 covers the chunk's
	// type and its 13 bytes of data, 17 bytes from 12 on, and is computed again so that the
	// claimed size is what gets refused.
	putBE32(&huge[16], 60000);
	putBE32(&huge[20], 60000);
	putBE32(&huge[29], crc32(&huge[12], 17));
	files.push_back({"huge.png", huge});
	putBE32(&huge[16], 0x7fffffff);
	putBE32(&huge[29], crc32(&huge[12], 17));
	files.push_back({"absurd.png", huge});
	files.push_back({"truncated.jpg", std::vector<uint8_t>(good_jpg.begin(), good_jpg.begin() + good_jpg.size() * 2 / 3)});
	std::vector<uint8_t> big_jpg = good_jpg;
	// Looks for the frame header's marker, ff c0. Two length bytes and the sample precision follow
	// it, so the height is at i + 5 and the width at i + 7.
	for(size_t i = 2; i + 8 < big_jpg.size(); i++) {
		if(big_jpg[i] == 0xff && big_jpg[i + 1] == 0xc0) {
			big_jpg[i + 5] = 0xff, big_jpg[i + 6] = 0xf0; // height 65520
			big_jpg[i + 7] = 0xff, big_jpg[i + 8] = 0xf0; // width 65520
			break;
		}
	}
	files.push_back({"huge.jpg", big_jpg});
	files.push_back({"garbage.png", std::vector<uint8_t>(good_png.begin(), good_png.begin() + 8)});
	files.push_back({"empty.jpg", {}});
	files.push_back({"bad.kvi", {'K', 'V', 'I', 'M', 'G', '\r', '\n', 0x1a, 1, 0, 0, 0, 1, 0, 0, 0}});
	files.push_back({"bad.ppm", {'P', '6', ' ', '9', '9', '9', '9', '9', ' ', '9', '9', '9', '9', '9', ' ', '2', '5', '5', '\n', 0}});
	for(const auto &file : files) {
		SCOPED_TRACE(file.first);
		std::string name = tempPath(file.first);
		writeFile(name, file.second);
		Image loaded;
		EXPECT_FALSE(loaded.load(name.c_str()));
		EXPECT_FALSE(loaded.isAllocated());
		Blob stream = makeBlob(file.second);
		EXPECT_FALSE(loaded.load(stream));
	}
}

TEST(Image, OffsetsPassOverWhatComesFirst) {
	Image image = makePattern(FormatRGBAu8n, 9, 7);
	std::string png = tempPath("offset.png");
	ASSERT_TRUE(image.save(png.c_str()));
	// The image starts at byte 4100, behind bytes that belong to no image format.
	std::vector<uint8_t> bytes(4100, 'x'), file = readFile(png);
	bytes.insert(bytes.end(), file.begin(), file.end());
	std::string prefixed = tempPath("prefixed.png");
	writeFile(prefixed, bytes);
	Image loaded, header;
	ASSERT_TRUE(loaded.load(prefixed.c_str(), Image::FlagNone, 4100));
	EXPECT_EQ(loaded.compare(image), 0);
	ASSERT_TRUE(header.info(prefixed.c_str(), Image::FlagNone, 4100));
	EXPECT_EQ(header.getWidth(), 9u);
	QuietLog quiet;
	// One byte short, the data begins with the last 'x' and no longer with the PNG signature.
	EXPECT_FALSE(loaded.load(prefixed.c_str(), Image::FlagNone, 4099)) << "an offset that misses the image";
	EXPECT_FALSE(loaded.load(prefixed.c_str(), Image::FlagNone, uint32_t(bytes.size()))) << "an offset at the end";
	EXPECT_EQ(loaded.compare(image), 0) << "a failed load leaves the image";
}

// A source cut short (on disk, or by another process once it is open, below the offset too) or an
// offset past its end: the load fails with one line in the log, the decoder's or the reader's,
// never both, and the reader's says how many bytes the file had.
TEST(Image, EachFailureOfASourceIsOneLogLine) {
	Image image = makePattern(FormatRGBAu8n, 32, 32);
	std::string png = tempPath("whole.png"), jpg = tempPath("whole.jpg");
	ASSERT_TRUE(image.save(png.c_str()));
	ASSERT_TRUE(image.save(jpg.c_str(), Image::FlagNone, 80));
	const std::vector<uint8_t> png_bytes = readFile(png), jpg_bytes = readFile(jpg);
	auto half = [](const std::vector<uint8_t> &bytes) { return std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2); };
	const std::string half_png = tempPath("half.png"), half_jpg = tempPath("half.jpg"), cut = tempPath("cut");
	writeFile(half_png, half(png_bytes));
	writeFile(half_jpg, half(jpg_bytes));
	const std::string empty = tempPath("empty");
	writeFile(empty, {});
	// One past the file's size, the smallest offset that lies beyond its end.
	const uint32_t past = uint32_t(png_bytes.size() + 1);
	auto load = [](const std::string &name, uint32_t offset = 0) { return Image().load(name.c_str(), Image::FlagNone, offset); };
	auto loadStream = [](const std::vector<uint8_t> &bytes, uint32_t offset = 0) {
		Blob blob = makeBlob(bytes);
		return Image().load(blob, Image::FlagNone, offset);
	};
	// Calls the JPEG decoder directly, whose messages can differ from those of Image::load() when
	// the file gets shorter under it.
	auto decode = [](const std::string &name) {
		Image target;
		DecoderJPEG::Mode mode = DecoderJPEG::ModeRGBA;
		Size size;
		return DecoderJPEG::load(name.c_str(), target, mode, size);
	};
	std::vector<uint8_t> prefixed(4100 + png_bytes.size(), 'x');
	std::copy(png_bytes.begin(), png_bytes.end(), prefixed.begin() + 4100);
	const std::string pnm_head = tempPath("head.ppm");
	// Has the kind and both sizes but stops before the maximum value, so the header itself is
	// incomplete.
	writeFile(pnm_head, {'P', '6', '\n', '3', '2', ' ', '3', '2', '\n'});
	struct Case {
		const char *title;
		// When set, the file is written anew with these bytes before the case and cut to cut_to
		// bytes once the load has opened it.
		const std::vector<uint8_t> *cut_from;
		size_t cut_to;
		// A std::function, since the lambdas capture paths and helpers, which a plain function
		// pointer can't hold.
		std::function<bool()> load;
		std::string logged;
	};
	const std::string beyond = "\" ends before the offset " + std::to_string(past) + "\n";
	const std::string prefixed_size = std::to_string(prefixed.size());
	const Case cases[] = {
		{"a PNG file cut in half", nullptr, 0, [&] { return load(half_png); }, "Image: PNG file is truncated"},
		{"a JPEG file cut in half", nullptr, 0, [&] { return load(half_jpg); }, "Image: JPEG Premature end of JPEG file"},
		{"a JPEG file cut in half, to the decoder", nullptr, 0, [&] { return decode(half_jpg); }, "Image: JPEG Premature end of JPEG file"},
		{"an empty file, to the decoder", nullptr, 0, [&] { return decode(empty); }, "Image: JPEG Premature end of JPEG file"},
		{"a PNM file that ends in its header", nullptr, 0, [&] { return load(pnm_head); }, "Image::load(): truncated PNM header\n"},
		{"a PNG stream cut in half", nullptr, 0, [&] { return loadStream(half(png_bytes)); }, "Image: PNG file is truncated"},
		{"a JPEG stream cut in half", nullptr, 0, [&] { return loadStream(half(jpg_bytes)); }, "Image: JPEG Premature end of JPEG file"},
		{"an offset past the end of a file", nullptr, 0, [&] { return load(png, past); }, "Image::load(): \"" + png + beyond},
		{"an offset past the end of a file, for its header", nullptr, 0, [&] { return Image().info(png.c_str(), Image::FlagNone, past); },
			"Image::info(): \"" + png + beyond},
		{"an offset past the end of a stream", nullptr, 0, [&] { return loadStream(png_bytes, past); }, "Image::load(): \"stream" + beyond},
		{"a PNG file cut once it is open", &png_bytes, png_bytes.size() / 2, [&] { return load(cut); }, "Image::load(): \"" + cut + "\" ended after "},
		{"a JPEG file cut once it is open", &jpg_bytes, jpg_bytes.size() / 2, [&] { return load(cut); }, "Image::load(): \"" + cut + "\" ended after "},
		{"a JPEG file cut once it is open, to the decoder", &jpg_bytes, jpg_bytes.size() / 2, [&] { return decode(cut); }, "DecoderJPEG::load(): \"" + cut + "\" ended after "},
		{"a file cut below the offset once it is open", &prefixed, 2000, [&] { return load(cut, 4100); },
			"Image::load(): \"" + cut + "\" ended after 2000 of its " + prefixed_size + " bytes\n"},
		{"a file cut below the offset once it is open, for its header", &prefixed, 2000, [&] { return Image().info(cut.c_str(), Image::FlagNone, 4100); },
			"Image::info(): \"" + cut + "\" ended after 2000 of its " + prefixed_size + " bytes\n"},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.title);
		// Written before the cutting is set up, so that the cut meets the load's opening and not
		// this one, and for each case anew, because the case before left the file short.
		if(c.cut_from != nullptr) writeFile(cut, *c.cut_from);
		CutOnOpen cutting(c.cut_from != nullptr ? cut : std::string(), c.cut_to);
		ReportedErrors reported;
		EXPECT_FALSE(c.load());
		// The count and the text belong together: the right line alone could still be followed by
		// a second one from another layer.
		EXPECT_EQ(reported.count("Log::printf("), 1u) << reported.text();
		EXPECT_TRUE(reported.contains(c.logged)) << reported.text();
	}
}

// conversions

TEST(Image, FormatConversionsKeepValues) {
	Image image;
	ASSERT_TRUE(image.create2D(FormatRGBAu8n, 2, 1));
	// 51 is a fifth of 255, which makes the values expected below easy to follow.
	const uint8_t pixels[8] = {0, 51, 255, 128, 10, 20, 30, 40};
	image.setData(pixels, Slice());
	Image floats = image.toFormat(FormatRGBAf32);
	const float *f = static_cast<const float *>(floats.getData(Slice()));
	EXPECT_FLOAT_EQ(f[1], 0.2f);
	EXPECT_FLOAT_EQ(f[2], 1.0f);
	EXPECT_EQ(floats.toFormat(FormatRGBAu8n).compare(image), 0);
	Image wide = image.toFormat(FormatRGBAu16n);
	// 65535 / 255 is 257, so widening multiplies exactly: 51 * 257 = 13107.
	EXPECT_EQ(static_cast<const uint16_t *>(wide.getData(Slice()))[1], 51 * 257);
	Image bgra = image.toFormat(FormatBGRAu8n);
	EXPECT_EQ(static_cast<const uint8_t *>(bgra.getData(Slice()))[0], 255) << "blue first";
	Image rgb = image.toFormat(FormatRGBu8n);
	EXPECT_EQ(rgb.getMemory(), 6u);
	Image back = rgb.toFormat(FormatRGBAu8n);
	EXPECT_EQ(static_cast<const uint8_t *>(back.getData(Slice()))[3], 255) << "alpha fills with one";
	Image packed = image.toFormat(FormatRu5Gu6Bu5n);
	// Red is 0, green is 0.2 * 63 = 12.6 and rounds to 13, blue is full at 31. The first component
	// of the name lies in the lowest bits and blue at the top.
	EXPECT_EQ(static_cast<const uint16_t *>(packed.getData(Slice()))[0], (31u << 11) | (13u << 5));
	Image integers = floats.toFormat(FormatRGBAi8);
	const int8_t *i = static_cast<const int8_t *>(integers.getData(Slice()));
	// Integer formats take the number itself, so 1.0 becomes 1 and is not scaled to 127.
	EXPECT_EQ(i[2], 1);
	Image small = image.toFormat(FormatRGf11Bf10).toFormat(FormatRGBAf32);
	// The 11-bit float has 6 bits of mantissa, so its steps near 0.2 are 2^-9, about 0.00195.
	EXPECT_NEAR(static_cast<const float *>(small.getData(Slice()))[1], 0.2f, 0.002f);
	EXPECT_FALSE(image.toFormat(FormatUnknown).isValidPtr());
	EXPECT_FALSE(image.toFormat(FormatETC2RGBu8n).isValidPtr()) << "no ETC2 codec";
}

// Half floats by their bits: rounding to the nearest, ties to even, into and out of the subnormals
// and up to infinity; NaNs stay NaNs.
TEST(Image, HalfFloatsConvertByTheirBits) {
	struct Narrowing {
		uint32_t single;
		uint16_t half;
	};
	const Narrowing narrowings[] = {
		{0x3f800000, 0x3c00},  // 1
		{0xc0000000, 0xc000},  // -2
		{0x80000000, 0x8000},  // -0
		{0x477fe000, 0x7bff},  // 65504, the largest half
		{0x477fefff, 0x7bff},  // below the midpoint to infinity
		{0x477ff000, 0x7c00},  // 65520, the midpoint: to even, which is infinity
		{0x501502f9, 0x7c00},  // 1e10
		{0xff800000, 0xfc00},  // -infinity
		{0x3f801000, 0x3c00},  // 1 + 2^-11, a tie: down to even
		{0x3f803000, 0x3c02},  // 1 + 3 * 2^-11, a tie: up to even
		{0x33800000, 0x0001},  // 2^-24, the smallest subnormal
		{0x33000000, 0x0000},  // 2^-25, a tie: down to zero
		{0x33400000, 0x0001},  // 1.5 * 2^-25
		{0xb3000000, 0x8000},  // -2^-25: zero keeps its sign
		{0x387fe000, 0x0400},  // the tie above the largest subnormal: up to the smallest normal
		{0x7fc00000, 0x7e00},  // NaN
	};
	const uint32_t count = uint32_t(std::size(narrowings));
	Image singles;
	ASSERT_TRUE(singles.create2D(FormatRf32, count, 1));
	// The bits are written through an integer pointer, so no float operation can change a NaN on
	// the way in.
	uint32_t *single = static_cast<uint32_t *>(singles.getData(Slice()));
	for(uint32_t i = 0; i < count; i++) single[i] = narrowings[i].single;
	Image halves = singles.toFormat(FormatRf16);
	ASSERT_TRUE(halves.isAllocated());
	const uint16_t *half = static_cast<const uint16_t *>(halves.getData(Slice()));
	for(uint32_t i = 0; i < count; i++) EXPECT_EQ(half[i], narrowings[i].half) << std::hex << narrowings[i].single;

	struct Widening {
		uint16_t half;
		uint32_t single;
	};
	// Widening is exact, so there is no rounding to test. 0x83ff is the negative subnormal of
	// largest size, -1023 * 2^-24, which becomes a normal single.
	const Widening widenings[] = {
		{0x0001, 0x33800000}, {0x83ff, 0xb87fc000}, {0x0400, 0x38800000}, {0x3555, 0x3eaaa000}, {0x7bff, 0x477fe000},
		{0x7c00, 0x7f800000}, {0xfc00, 0xff800000}, {0x7e00, 0x7fc00000}, {0x8000, 0x80000000},
	};
	Image wide;
	ASSERT_TRUE(wide.create2D(FormatRf16, uint32_t(std::size(widenings)), 1));
	uint16_t *source = static_cast<uint16_t *>(wide.getData(Slice()));
	for(size_t i = 0; i < std::size(widenings); i++) source[i] = widenings[i].half;
	Image widened = wide.toFormat(FormatRf32);
	ASSERT_TRUE(widened.isAllocated());
	const uint32_t *bits = static_cast<const uint32_t *>(widened.getData(Slice()));
	for(size_t i = 0; i < std::size(widenings); i++) EXPECT_EQ(bits[i], widenings[i].single) << std::hex << widenings[i].half;

	// every half but the NaNs comes back with its own bits from the single it widens to
	Image all;
	// 256 x 256 pixels hold each of the 65536 bit patterns once, at the index equal to its bits.
	ASSERT_TRUE(all.create2D(FormatRf16, 256, 256));
	uint16_t *every = static_cast<uint16_t *>(all.getData(Slice()));
	for(uint32_t i = 0; i < 65536; i++) every[i] = uint16_t(i);
	Image back = all.toFormat(FormatRf32).toFormat(FormatRf16);
	ASSERT_TRUE(back.isAllocated());
	const uint16_t *returned = static_cast<const uint16_t *>(back.getData(Slice()));
	uint32_t changed = 0;
	for(uint32_t i = 0; i < 65536; i++) {
		const bool nan = (i & 0x7c00) == 0x7c00 && (i & 0x03ff) != 0;
		// The counter rises for each changed value, but only the first eight are reported one by
		// one, so a broken conversion doesn't print thousands of lines.
		if(!nan && returned[i] != i && changed++ < 8) ADD_FAILURE() << std::hex << "half " << i << " came back as " << returned[i];
	}
	EXPECT_EQ(changed, 0u);
}

TEST(Image, BlockCodecsKeepTheirError) {
	struct Case {
		Format format;
		Format pixel;
		int32_t tolerance;
	};
	const Case cases[] = {
		{FormatBC1RGBu8n, FormatRGBu8n, 40},  {FormatBC2RGBAu8n, FormatRGBAu8n, 40}, {FormatBC3RGBAu8n, FormatRGBAu8n, 40},
		{FormatBC4Ru8n, FormatRu8n, 12},      {FormatBC5RGu8n, FormatRGu8n, 12},     {FormatBC7RGBAu8n, FormatRGBAu8n, 40},
		{FormatASTC44RGBAu8n, FormatRGBAu8n, 40}, {FormatASTC55RGBAu8ns, FormatRGBAu8ns, 48},
	};
	Image image;
	// 18 x 10 leaves partial blocks: 5 x 3 blocks of 4 x 4 pixels, and 4 x 2 of 5 x 5. The pattern
	// reaches 237 at most, so no value wraps.
	ASSERT_TRUE(image.create2D(FormatRGBAu8n, 18, 10));
	uint8_t *data = static_cast<uint8_t *>(image.getData(Slice()));
	for(uint32_t y = 0; y < 10; y++)
		for(uint32_t x = 0; x < 18; x++)
			for(uint32_t c = 0; c < 4; c++) data[(y * 18 + x) * 4 + c] = uint8_t(x * 6 + y * 5 + c * 30);
	for(const Case &c : cases) {
		SCOPED_TRACE(getFormatName(c.format));
		// The source is first reduced to the components the codec keeps, so the comparison below
		// measures the codec's error alone.
		Image source = image.toFormat(c.pixel);
		Image blocks = source.toFormat(c.format);
		ASSERT_TRUE(blocks.isAllocated());
		uint32_t bw = getFormatBlockWidth(c.format), bh = getFormatBlockHeight(c.format);
		// Blocks take 16 bytes, or 8 for formats like BC1: 5 * 3 blocks make 240 or 120 bytes.
		EXPECT_EQ(blocks.getMemory(), size_t((18 + bw - 1) / bw) * ((10 + bh - 1) / bh) * 16 / (getFormatBlockSize(c.format) == 8 ? 2 : 1));
		Image decoded = blocks.toFormat(c.pixel);
		int32_t error = decoded.compare(source);
		// A failed comparison gives -1, which would pass the upper limit by itself.
		EXPECT_GE(error, 0);
		EXPECT_LE(error, c.tolerance);
	}
	Image hdr = image.toFormat(FormatRGBAf32);
	float *h = static_cast<float *>(hdr.getData(Slice()));
	// Spreads the values from 1 to about 38, beyond what a normalized format holds.
	for(size_t i = 0; i < 18 * 10 * 4; i++) h[i] = h[i] * 40.0f + 1.0f;
	// one region of interpolated half floats serves blocks of one sign
	Image negative = hdr.clonePtr();
	float *n = static_cast<float *>(negative.getData(Slice()));
	for(size_t i = 0; i < 18 * 10 * 4; i++) n[i] = -n[i];
	for(Format format : {FormatBC6RGBf16u, FormatBC6RGBf16s}) {
		// The unsigned format comes first in the list and uses the positive values. From here on h
		// points at the negated ones, so the order of the two formats matters.
		if(format == FormatBC6RGBf16s) h = n;
		Image decoded = (format == FormatBC6RGBf16s ? negative : hdr).toFormat(format).toFormat(FormatRGBf32);
		ASSERT_TRUE(decoded.isAllocated()) << getFormatName(format);
		const float *d = static_cast<const float *>(decoded.getData(Slice()));
		for(size_t i = 0; i < 18 * 10; i++) {
			for(size_t c = 0; c < 3; c++) {
				float expected = h[i * 4 + c];
				// The error may grow with the value: at 38 the limit is 2 + 3.04.
				EXPECT_NEAR(d[i * 3 + c], expected, 2.0f + std::fabs(expected) * 0.08f) << getFormatName(format) << " " << i;
			}
		}
	}
}

TEST(Image, ComponentsSwapsAndCopies) {
	Image image = makePattern(FormatRGBAu8n, 5, 3);
	std::vector<uint8_t> before = bytesOf(image);
	ASSERT_TRUE(image.swap(0, 2));
	std::vector<uint8_t> after = bytesOf(image);
	EXPECT_EQ(after[0], before[2]);
	EXPECT_EQ(after[2], before[0]);
	// Byte 5 is the green of the second pixel, which a swap of red and blue must leave alone.
	EXPECT_EQ(after[5], before[5]);
	EXPECT_FALSE(image.swap(0, 4));
	Image green = image.getComponent(1);
	EXPECT_EQ(green.getFormat(), FormatRu8n);
	// Pixel 3 of the green image comes from byte 3 * 4 + 1 = 13.
	EXPECT_EQ(bytesOf(green)[3], after[13]);
	EXPECT_FALSE(image.getComponent(4).isValidPtr());

	Image target = makePattern(FormatRGBAf32, 5, 3);
	// The target's component comes first, the source's second: green goes into alpha and is
	// converted to float on the way.
	ASSERT_TRUE(target.copy(image, 3u, 1u));
	EXPECT_FLOAT_EQ(static_cast<const float *>(target.getData(Slice()))[3], after[1] / 255.0f);
	Image other = makePattern(FormatRGBAf32, 4, 3);
	EXPECT_FALSE(other.copy(image, 0u, 0u)) << "shapes differ";
}

TEST(Image, RegionCopiesChooseTheirForms) {
	Image dest = makePattern(FormatRu8n, 8, 8, 2, 1);
	Image src = makePattern(FormatRu8n, 4, 4, 1, 2);
	std::vector<uint8_t> s = bytesOf(src);
	// Takes 2 x 3 pixels from (1, 1) of the source to (4, 2). The two checks cover the opposite
	// corners: (1, 1) goes to (4, 2) and (2, 3) to (5, 4).
	ASSERT_TRUE(dest.copy(src, Origin(4, 2, 0), Region(1, 1, 0, 2, 3, 1)));
	const uint8_t *d = static_cast<const uint8_t *>(dest.getData(Slice()));
	EXPECT_EQ(d[2 * 8 + 4], s[1 * 4 + 1]);
	EXPECT_EQ(d[4 * 8 + 5], s[3 * 4 + 2]);
	ASSERT_TRUE(dest.copy(src, Slice(Layer(1, 1))));
	EXPECT_EQ(static_cast<const uint8_t *>(dest.getData(Slice(Layer(1, 1))))[3 * 8 + 3], s[15]);
	EXPECT_FALSE(dest.copy(src, Origin(6, 6, 0))) << "outside";
	EXPECT_FALSE(dest.copy(src, Slice(Layer(2, 1))));
	Image floats = src.toFormat(FormatRf32);
	EXPECT_FALSE(dest.copy(floats, Origin())) << "formats differ";
	// within one image
	std::vector<uint8_t> before = bytesOf(dest);
	// Source and destination overlap by six pixels. A plain copy from left to right would spread
	// the first pixel along the row; pixel 7 holding the old pixel 6 shows that it didn't.
	ASSERT_TRUE(dest.copy(dest, Origin(1, 0, 0), Region(0, 0, 0, 7, 1, 1)));
	EXPECT_EQ(bytesOf(dest)[1], before[0]);
	EXPECT_EQ(bytesOf(dest)[7], before[6]);

	Image part = dest.getRegion(Region(2, 3, 0, 3, 2, 1), Slice(Layer(1, 1)));
	EXPECT_EQ(part.getWidth(), 3u);
	EXPECT_EQ(bytesOf(part)[0], static_cast<const uint8_t *>(dest.getData(Slice(Layer(1, 1))))[3 * 8 + 2]);
	Image cube;
	ASSERT_TRUE(cube.createCube(FormatRu8n, 4, 2, Image::FlagMipmaps));
	// Three faces can't form a cube, so they come out as a 2D image with three layers. It starts
	// at level 1 of the cube, which is 2 pixels wide, and has two levels.
	Image faces = cube.getSlice(Slice(Layer(1, 1), Face(2, 3), Mipmap(1, 2)));
	EXPECT_EQ(faces.getType(), Image::Type2D);
	EXPECT_EQ(faces.getLayers(), 3u);
	EXPECT_EQ(faces.getMipmaps(), 2u);
	EXPECT_EQ(faces.getWidth(), 2u);
	EXPECT_EQ(cube.getSlice(Slice(Face(0, 6))).getType(), Image::TypeCube);
	// Faces 4 to 6 are asked for, and the last one is 5.
	EXPECT_FALSE(cube.getSlice(Slice(Face(4, 3))).isValidPtr());
}

TEST(Image, FlipsAndRotations) {
	Image image = makePattern(FormatRGu8n, 3, 2);
	std::vector<uint8_t> p = bytesOf(image);
	auto at = [](const std::vector<uint8_t> &v, uint32_t width, uint32_t x, uint32_t y) { return std::pair(v[(y * width + x) * 2], v[(y * width + x) * 2 + 1]); };
	Image flipped = image.clonePtr();
	ASSERT_TRUE(flipped.flipX());
	EXPECT_EQ(at(bytesOf(flipped), 3, 0, 1), at(p, 3, 2, 1));
	// Works on the image already mirrored in x, and only on its left two columns. The middle
	// column was not moved by that mirroring, so (1, 0) now shows the original (1, 1).
	ASSERT_TRUE(flipped.flipY(Region(0, 0, 0, 2, 2, 1)));
	EXPECT_EQ(at(bytesOf(flipped), 3, 1, 0), at(p, 3, 1, 1));
	EXPECT_EQ(at(bytesOf(flipped), 3, 2, 0), at(p, 3, 0, 0)) << "outside the region";
	EXPECT_FALSE(flipped.flipX(Region(2, 0, 0, 2, 1, 1)));

	// counterclockwise: the top right corner comes to the top left
	Image left = image.getRotated(90);
	EXPECT_EQ(left.getWidth(), 2u);
	EXPECT_EQ(left.getHeight(), 3u);
	EXPECT_EQ(at(bytesOf(left), 2, 0, 0), at(p, 3, 2, 0));
	// Clockwise, the bottom left corner comes to the top left; half a turn brings the bottom right
	// one there.
	EXPECT_EQ(at(bytesOf(image.getRotated(-90)), 2, 0, 0), at(p, 3, 0, 1));
	EXPECT_EQ(at(bytesOf(image.getRotated(180)), 3, 0, 0), at(p, 3, 2, 1));
	EXPECT_EQ(image.getRotated(360).compare(image), 0);
	EXPECT_FALSE(image.getRotated(45).isValidPtr());
}

TEST(Image, ResizeFiltersAndMipmaps) {
	Image image;
	ASSERT_TRUE(image.create2D(FormatRGBAf32, 4, 2));
	float *data = static_cast<float *>(image.getData(Slice()));
	// Each float equals its own index, (y * 4 + x) * 4 + c, so the expected averages can be read
	// off the positions.
	for(int i = 0; i < 32; i++) data[i] = float(i);
	// a box halving averages 2x2 blocks
	Image half = image.getResized(Size(2, 1, 1), Image::FilterBox, Image::FilterBox);
	const float *h = static_cast<const float *>(half.getData(Slice()));
	// Red of the upper left 2 x 2 pixels: 0 and 4 from the first row, 16 and 20 from the second,
	// 10 on average.
	EXPECT_FLOAT_EQ(h[0], (0 + 4 + 16 + 20) / 4.0f);
	EXPECT_FLOAT_EQ(h[7], (11 + 15 + 27 + 31) / 4.0f);
	Image points = image.getResized(Size(8, 4, 1), Image::FilterPoint, Image::FilterPoint);
	// At double size the pixel (5, 3) comes from (2, 1), both halved and rounded down.
	EXPECT_FLOAT_EQ(static_cast<const float *>(points.getData(Slice()))[(3 * 8 + 5) * 4], data[(1 * 4 + 2) * 4]);
	Image maximum = image.getResized(Size(2, 1, 1), Image::FilterMax, Image::FilterMax);
	EXPECT_FLOAT_EQ(static_cast<const float *>(maximum.getData(Slice()))[0], 20.0f);
	for(Image::Filter filter : {Image::FilterLinear, Image::FilterCubic, Image::FilterSinc, Image::FilterCR, Image::FilterMin}) {
		// A resize to the same size must give back the exact values, whatever the filter.
		Image same = image.getResized(Size(4, 2, 1), filter, filter);
		EXPECT_EQ(same.compare(image), 0) << filter;
		Image constant;
		constant.create2D(FormatRGBAf32, 5, 5);
		float *c = static_cast<float *>(constant.getData(Slice()));
		std::fill(c, c + 100, 0.5f);
		// Shrinks one side from 5 to 3 and stretches the other to 7. A constant image stays
		// constant only if the weights of each pixel add up to one, at the borders too.
		Image resized = constant.getResized(Size(3, 7, 1), filter, filter);
		const float *r = static_cast<const float *>(resized.getData(Slice()));
		for(int i = 0; i < 3 * 7 * 4; i++) EXPECT_NEAR(r[i], 0.5f, 1e-5f) << filter;
	}
	EXPECT_FALSE(image.getResized(Size(0, 2, 1)).isValidPtr());
	EXPECT_FALSE(image.getResized(Size(2, 2, 1), Image::NumFilters).isValidPtr());

	Image levels = image.getMipmapped();
	ASSERT_EQ(levels.getMipmaps(), 3u);
	const float *last = static_cast<const float *>(levels.getData(Slice(Mipmap(2, 1))));
	// The levels are 4 x 2, 2 x 1 and 1 x 1, and the last holds the mean of all eight reds, 112 /
	// 8 = 14.
	EXPECT_FLOAT_EQ(last[0], (0 + 4 + 8 + 12 + 16 + 20 + 24 + 28) / 8.0f);
	Async async;
	ASSERT_TRUE(async.init(3));
	Image big = makePattern(FormatRGBAu8n, 64, 48);
	// The second call runs without the pool and leaves the filters at their defaults, so the
	// result also has to match with those.
	EXPECT_EQ(big.getResized(Size(20, 30, 1), Image::FilterSinc, Image::FilterCubic, Image::FlagNone, &async)
				  .compare(big.getResized(Size(20, 30, 1))), 0) << "the pool changes nothing but the threads";
	EXPECT_EQ(big.getMipmapped(Image::FilterMip, Image::FlagNone, &async).getMipmaps(), 7u);
}

TEST(Image, TypeConversions) {
	Image cube;
	ASSERT_TRUE(cube.createCube(FormatRu8n, 4, 2));
	uint8_t *c = static_cast<uint8_t *>(cube.getData(Slice()));
	for(size_t i = 0; i < cube.getMemory(); i++) c[i] = uint8_t(i);
	Image flat = cube.toType(Image::Type2D);
	// Two layers of six faces become twelve plain layers. The way back works because twelve is a
	// multiple of six.
	EXPECT_EQ(flat.getLayers(), 12u);
	EXPECT_EQ(flat.toType(Image::TypeCube).compare(cube), 0);
	Image volume = flat.toType(Image::Type3D);
	EXPECT_EQ(volume.getDepth(), 12u);
	EXPECT_EQ(volume.toType(Image::Type2D).compare(flat), 0);
	// 24 x 4 pixels are six 4 x 4 faces side by side.
	Image strip = makePattern(FormatRu8n, 24, 4);
	Image faces = strip.toType(Image::TypeCube);
	ASSERT_EQ(faces.getFaces(), 6u);
	// Byte 5 of a face is its pixel (1, 1). Face 3 starts at column 12 of the strip, so the same
	// pixel is at column 13 of row 1.
	EXPECT_EQ(static_cast<const uint8_t *>(faces.getData(Slice(Face(3, 1))))[5], bytesOf(strip)[1 * 24 + 3 * 4 + 1]);
	EXPECT_FALSE(makePattern(FormatRu8n, 5, 4).toType(Image::TypeCube).isValidPtr());
	EXPECT_FALSE(cube.toType(Image::NumTypes).isValidPtr());
}
