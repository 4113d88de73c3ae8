// Device texture data against images: creation from images, uploads and read-backs of regions and
// slices for every kind of texture, loading from files and streams, and the window's image forms.
#include <Kalvoren/Blob.h>
#include <Kalvoren/Device.h>
#include <Kalvoren/Image.h>

#include <gtest/gtest.h>

#include "TempFolder.h"

#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace Kalvoren;

namespace {

// Fills every byte of the image's pixels with a pattern that differs from byte to byte.
void fill(Image &image, uint8_t seed = 1) {
	// Byte 0 gets 1 and byte 1 gets 32 with the default seed. The product alone would repeat every
	// 256 bytes; the last term breaks that, so byte 256 gets 2, and rows or surfaces swapped by a
	// wrong offset show up.
	uint8_t *data = static_cast<uint8_t *>(image.getData());
	for(size_t i = 0; i < image.getDataSize(); i++) data[i] = uint8_t(i * 31 + seed + i / 251);
}

// An image without pixels gives an empty vector, so two such images compare equal; callers assert
// allocation first where that matters.
std::vector<uint8_t> bytes(const Image &image) {
	const uint8_t *data = static_cast<const uint8_t *>(image.getData());
	return data != nullptr ? std::vector<uint8_t>(data, data + image.getDataSize()) : std::vector<uint8_t>();
}

// The bytes of one face of one layer of a level of an image.
std::vector<uint8_t> surfaceBytes(const Image &image, uint32_t mipmap, uint32_t layer = 0, uint32_t face = 0) {
	// The slice selects one surface, whose bytes are then read as one contiguous run of
	// getMipmapSize(mipmap).
	const uint8_t *data = static_cast<const uint8_t *>(image.getData(Slice(Layer(layer, 1), Face(face, 1), Mipmap(mipmap, 1))));
	return data != nullptr ? std::vector<uint8_t>(data, data + image.getMipmapSize(mipmap)) : std::vector<uint8_t>();
}

// Reads the whole texture back into a new image.
Image readBack(const Device &device, Texture &texture) {
	Image image;
	// EXPECT rather than ASSERT, because ASSERT can only leave a function that returns void. After
	// a failure the caller's comparison works on whatever the image then holds.
	EXPECT_TRUE(device.getTexture(texture, image));
	return image;
}

// One kind of image to send through a texture and back. The name also becomes the test's name, so
// names must stay unique once their spaces have turned into underscores.
struct ImageCase {
	const char *name;
	Image::Type type;
	Format format;
	Size size;
	uint32_t layers;
	Image::Flags flags;
};

// The sizes are chosen for awkward layouts: 13 RGBA texels make a row of 52 bytes, 5x4x3 shrinks
// to 2x2x1 and then 1x1x1, and 10x6 in 4x4 blocks needs 3x2 blocks although neither side divides
// by 4.
const ImageCase image_cases[] = {
	{"2D odd size", Image::Type2D, FormatRGBAu8n, Size(13, 7), 1, Image::FlagNone},
	{"2D layers and levels", Image::Type2D, FormatRf32, Size(16, 8), 3, Image::FlagMipmaps},
	{"3D levels", Image::Type3D, FormatRGBAu16, Size(5, 4, 3), 1, Image::FlagMipmaps},
	{"cube layers and levels", Image::TypeCube, FormatRGu8n, Size(8, 8), 2, Image::FlagMipmaps},
	{"packed format", Image::Type2D, FormatRGBu10Au2n, Size(9, 9), 1, Image::FlagNone},
	{"blocks with partial edges", Image::Type2D, FormatBC1RGBu8n, Size(10, 6), 2, Image::FlagMipmaps},
	{"large blocks", Image::Type2D, FormatBC7RGBAu8n, Size(8, 8), 1, Image::FlagNone},
};

class DeviceImageRoundTrip : public testing::TestWithParam<ImageCase> {};

} // namespace

TEST_P(DeviceImageRoundTrip, TextureHoldsTheImage) {
	const ImageCase &c = GetParam();
	Device device;
	Image image(c.type, c.format, c.size, c.layers, c.flags);
	// Without pixels both sides of the byte comparisons below would be empty and equal.
	ASSERT_TRUE(image.isAllocated());
	fill(image);
	Texture texture = device.createTexture(image);
	ASSERT_TRUE(texture.isCreated());
	// The two enumerations are distinct types, so they are compared by number; image and texture
	// types must keep the same numbering.
	EXPECT_EQ(uint32_t(texture.getType()), uint32_t(c.type));
	EXPECT_EQ(texture.getFormat(), c.format);
	EXPECT_EQ(texture.getSize().depth, image.getDepth());
	EXPECT_EQ(texture.getWidth(), c.size.width);
	EXPECT_EQ(texture.getLayers(), c.layers);
	EXPECT_EQ(texture.getFaces(), image.getFaces());
	EXPECT_EQ(texture.getMipmaps(), image.getMipmaps());
	EXPECT_EQ(texture.getMemory(), image.getDataSize());
	// the whole texture into an empty image, and into an image of its geometry
	Image back = readBack(device, texture);
	EXPECT_EQ(back.getType(), c.type);
	EXPECT_EQ(back.getMipmaps(), image.getMipmaps());
	EXPECT_EQ(bytes(back), bytes(image));
	// Overwritten with another seed, so that the comparison after the second read cannot pass on
	// the bytes left by the first.
	fill(back, 9);
	EXPECT_TRUE(device.getTexture(texture, back));
	EXPECT_EQ(bytes(back), bytes(image));
	// a second upload of other bytes replaces them all
	Image other = image.clonePtr();
	// The clone has pixels of its own, so image keeps the first pattern while other gets a new
	// one.
	fill(other, 77);
	EXPECT_TRUE(device.setTexture(texture, other));
	EXPECT_EQ(bytes(readBack(device, texture)), bytes(other));
}

// GoogleTest accepts only letters, digits and underscores in a parameter's name, so "2D odd size"
// becomes "2D_odd_size".
INSTANTIATE_TEST_SUITE_P(Kinds, DeviceImageRoundTrip, testing::ValuesIn(image_cases), [](const testing::TestParamInfo<ImageCase> &info) {
	std::string name = info.param.name;
	// The cast matters because isalnum is undefined for negative char values.
	for(char &c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
	return name;
});

TEST(DeviceImage, UploadsPlaceRegionsInSlices) {
	Device device;
	// 16x8, 2 layers, levels 16x8, 8x4, 4x2, 2x1, 1x1
	Texture texture = device.createTexture2D(FormatRGBAu8n, 16, 8, 2, Texture::FlagMipmaps);
	ASSERT_EQ(texture.getMipmaps(), 5u);
	// Its own chain has three levels: 4x2, 2x1 and 1x1.
	Image small(Image::Type2D, FormatRGBAu8n, Size(4, 2), Image::FlagMipmaps);
	fill(small);
	const size_t pixel = 4;
	// The expected level of the texture after an upload of small's levels at origin (x, y).
	auto expected = [&](uint32_t width, uint32_t height, uint32_t x, uint32_t y, uint32_t level) {
		// Starts as zeros, the state clearTexture leaves, and then places the rows of small's
		// level. The caller passes the texture level's size and the origin already halved for it.
		std::vector<uint8_t> ret(size_t(width) * height * pixel, 0);
		std::vector<uint8_t> src = surfaceBytes(small, level);
		uint32_t w = small.getWidth(level), h = small.getHeight(level);
		// Rows are tightly packed on both sides, but with different widths. For origin (12, 6) in
		// the 16-wide level, the first row lands at byte (6 * 16 + 12) * 4 = 432.
		for(uint32_t row = 0; row < h; row++) std::memcpy(&ret[((y + row) * width + x) * pixel], &src[row * w * pixel], w * pixel);
		return ret;
	};
	// The upload is a closure so that it runs after the texture has been cleared. The numbers say
	// where its pixels must appear: first level, layer, origin at that first level, and count of
	// levels.
	struct Case {
		const char *name;
		std::function<bool()> upload;
		uint32_t mipmap, layer, x, y, levels;
	};
	// The first upload ends exactly at the corner, 12 + 4 = 16 and 6 + 2 = 8, and writes one level
	// although small has three. The second starts at the texture's level 2, which is 4x2 like
	// small's level 0. The third puts level 0 at (4, 2) and level 1 at (2, 1).
	const Case cases[] = {
		{"origin: first face, layer and level", [&] { return device.setTexture(texture, Origin(12, 6, 0), small); }, 0, 0, 12, 6, 1},
		{"slice: its levels from the origin", [&] { return device.setTexture(texture, Slice(Layer(1, 1), Face(0, 1), Mipmap(2, 2)), small); }, 2, 1, 0, 0, 2},
		{"origin and slices, halved per level",
			[&] { return device.setTexture(texture, Origin(4, 2, 0), Slice(Layer(1, 1), Face(0, 1), Mipmap(0, 2)), small, Slice(Mipmap(0, 2))); }, 0,
			1, 4, 2, 2},
		{"compute recorder", [&] { return device.createCompute().setTexture(texture, Origin(8, 0, 0), small); }, 0, 0, 8, 0, 1},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Clears what the previous case wrote; a null value stands for zeros, the background that
		// the comparison expects.
		ASSERT_TRUE(device.clearTexture(texture, nullptr));
		ASSERT_TRUE(c.upload());
		Image back = readBack(device, texture);
		// Checks all levels and both layers, so a write that strays outside the intended slice
		// fails as well.
		for(uint32_t m = 0; m < texture.getMipmaps(); m++) {
			for(uint32_t layer = 0; layer < 2; layer++) {
				uint32_t width = texture.getWidth(m), height = texture.getHeight(m);
				bool written = layer == c.layer && m >= c.mipmap && m < c.mipmap + c.levels;
				// Wraps around for levels below c.mipmap, which does no harm because step is used
				// only when written is true.
				uint32_t step = m - c.mipmap;
				std::vector<uint8_t> want = written ? expected(width, height, c.x >> step, c.y >> step, step) : std::vector<uint8_t>(size_t(width) * height * pixel, 0);
				EXPECT_EQ(surfaceBytes(back, m, layer), want) << "level " << m << " layer " << layer;
			}
		}
	}
}

TEST(DeviceImage, ReadBacksFillSlices) {
	Device device;
	// Two layers of six faces with levels 4x4, 2x2 and 1x1, one byte per texel.
	Image source(Image::TypeCube, FormatRu8, Size(4, 4), 2, Image::FlagMipmaps);
	fill(source);
	Texture cube = device.createTexture(source);
	ASSERT_TRUE(cube.isCreated());
	// face 3 of layer 1, level 1, into face 0 of a one-layer cube image's level 1
	Image target(Image::TypeCube, FormatRu8, Size(4, 4), Image::FlagMipmaps);
	EXPECT_TRUE(device.getTexture(cube, Slice(Layer(1, 1), Face(3, 1), Mipmap(1, 1)), target, Slice(Layer(0, 1), Face(0, 1), Mipmap(1, 1))));
	// surfaceBytes takes level, layer, face: target's level 1, layer 0, face 0 must equal the
	// source's level 1, layer 1, face 3.
	EXPECT_EQ(surfaceBytes(target, 1, 0, 0), surfaceBytes(source, 1, 1, 3));
	// the one-slice form reads the same counts from the first face, layer and level
	EXPECT_TRUE(device.getTexture(cube, target, Slice(Layer(0, 1), Face(0, 6), Mipmap(0, 3))));
	// Level 2 is the last of the three requested, so a read that stopped early would miss it.
	for(uint32_t face = 0; face < 6; face++) EXPECT_EQ(surfaceBytes(target, 2, 0, face), surfaceBytes(source, 2, 0, face)) << face;
	// image levels of another size, other formats and too many faces are refused
	Image wrong(Image::Type2D, FormatRu8, Size(3, 4));
	EXPECT_FALSE(device.getTexture(cube, Slice(), wrong, Slice()));
	Image wide(Image::TypeCube, FormatRGu8, Size(4, 4));
	EXPECT_FALSE(device.getTexture(cube, Slice(), wide, Slice()));
	EXPECT_FALSE(device.getTexture(cube, wrong, Slice(Face(0, 6))));
}

TEST(DeviceImage, RefusalsChangeNothing) {
	Device device;
	// Nothing is uploaded to this texture, so it must read back as zeros after each refusal.
	Texture texture = device.createTexture2D(FormatRGBAu8n, 8, 8, 2);
	Texture block = device.createTexture2D(FormatBC1RGBu8n, 8, 8);
	Image image(Image::Type2D, FormatRGBAu8n, Size(4, 4));
	fill(image);
	// 16 bytes per texel against the texture's 4.
	Image floats(Image::Type2D, FormatRGBAf32, Size(4, 4));
	Image layered(Image::Type2D, FormatRGBAu8n, Size(4, 4), 2);
	Image described;
	// Geometry without pixels. The assertion makes sure the refusals below come from the absent
	// pixels and not from a failed description.
	ASSERT_TRUE(described.create(Image::Type2D, FormatRGBAu8n, Size(4, 4), Image::FlagNoAllocate));
	Image blocks(Image::Type2D, FormatBC1RGBu8n, Size(4, 4));
	// A clone is destroyed because destroyPtr on another handle to image would take away the
	// pixels the other cases use.
	Image destroyed = image.clonePtr();
	destroyed.destroyPtr();
	Device gone;
	gone.destroyPtr();
	Texture uncreated;
	// Each closure must return false; those that create a texture report whether the handle is
	// valid. In the first, 6 + 4 = 10 exceeds the width of 8. In the block case, the origin 2
	// falls inside a 4x4 block.
	const std::pair<const char *, std::function<bool()>> cases[] = {
		{"past the texture", [&] { return device.setTexture(texture, Origin(6, 0, 0), image); }},
		{"past the layers", [&] { return device.setTexture(texture, Slice(Layer(2, 1)), image); }},
		{"origin past the level", [&] { return device.setTexture(texture, Origin(0, 0, 1), image); }},
		{"other block layout", [&] { return device.setTexture(texture, floats); }},
		{"more layers than the slice", [&] { return device.setTexture(texture, Origin(), Slice(Layer(0, 1)), layered, Slice(Layer(0, 2))); }},
		{"image slice past the image", [&] { return device.setTexture(texture, Origin(), Slice(Layer(1, 1)), image, Slice(Layer(1, 1))); }},
		{"image without pixels", [&] { return device.setTexture(texture, described); }},
		{"destroyed image", [&] { return device.setTexture(texture, destroyed); }},
		{"not whole blocks", [&] { return device.setTexture(block, Origin(2, 0, 0), blocks); }},
		{"uncreated texture", [&] { return device.setTexture(uncreated, image); }},
		{"destroyed device", [&] { return gone.setTexture(texture, image); }},
		{"creation without pixels", [&] { return device.createTexture(described).isValidPtr(); }},
		{"creation from a destroyed image", [&] { return device.createTexture(destroyed).isValidPtr(); }},
		{"read-back into a destroyed image", [&] { return device.getTexture(texture, destroyed); }},
		{"read-back from an uncreated texture", [&] { return device.getTexture(uncreated, image); }},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.first);
		EXPECT_FALSE(c.second());
		// Read after each case, so a refusal that had already written something is reported under
		// its own name.
		Image back = readBack(device, texture);
		for(uint8_t byte : bytes(back)) ASSERT_EQ(byte, 0);
	}
	// The same blocks at an origin on a block boundary are accepted, which shows that the origin
	// caused the refusal above.
	EXPECT_TRUE(device.setTexture(block, Origin(4, 4, 0), blocks));
}

TEST(DeviceImage, ReadBackKeepsExportedPixelsInPlace) {
	Device device;
	Texture texture = device.createTexture2D(FormatRGBAu8n, 4, 4);
	uint32_t value = 0x01020304u;
	ASSERT_TRUE(device.clearTexture(texture, &value));
	Image image(Image::Type2D, FormatRGBAu8n, Size(4, 4));
	// While the data is acquired, the pixels must stay at the address a holder was given.
	ASSERT_TRUE(image.acquireData());
	const void *pixels = image.getData();
	// same geometry: written where a view sees it; another geometry would move the pixels: refused
	EXPECT_TRUE(device.getTexture(texture, image));
	EXPECT_EQ(image.getData(), pixels);
	// Compares the value as it lies in memory, so the check does not depend on the byte order of
	// the machine.
	EXPECT_EQ(std::memcmp(pixels, &value, 4), 0);
	Texture larger = device.createTexture2D(FormatRGBAu8n, 8, 4);
	EXPECT_FALSE(device.getTexture(larger, image));
	EXPECT_EQ(image.getWidth(), 4u);
	// Once released, the image may be laid out anew: the read-back just refused now succeeds and
	// widens it to 8.
	image.releaseData();
	EXPECT_TRUE(device.getTexture(larger, image));
	EXPECT_EQ(image.getWidth(), 8u);
}

TEST(DeviceImage, CreationGeneratesMissingLevels) {
	Device device;
	Image image(Image::Type2D, FormatRu8, Size(8, 4));
	fill(image);
	// The image has one level and the flag asks for the rest: 8x4, 4x2, 2x1 and 1x1 make four.
	Texture texture = device.createTexture(image, Texture::FlagMipmaps);
	ASSERT_EQ(texture.getMipmaps(), 4u);
	EXPECT_EQ(texture.getFlags(), Texture::FlagMipmaps);
	Image back = readBack(device, texture);
	std::vector<uint8_t> level0 = surfaceBytes(image, 0), level1 = surfaceBytes(back, 1);
	// point-sampled: the texel at twice the coordinates
	for(uint32_t y = 0; y < 2; y++) {
		// Texel (1, 1) of level 1 is byte 5 and must equal byte 2 * 8 + 2 = 18 of level 0.
		for(uint32_t x = 0; x < 4; x++) EXPECT_EQ(level1[y * 4 + x], level0[(y * 2) * 8 + x * 2]) << x << " " << y;
	}
	EXPECT_EQ(surfaceBytes(back, 3).size(), 1u);
	// block formats keep the image's levels
	Image blocks(Image::Type2D, FormatBC1RGBu8n, Size(8, 8));
	EXPECT_EQ(device.createTexture(blocks, Texture::FlagMipmaps).getMipmaps(), 1u);
}

TEST(DeviceImage, LoadTextureFromFilesAndStreams) {
	TempFolder folder;
	Image image(Image::Type2D, FormatRGBAu8n, Size(6, 5));
	fill(image);
	std::string name = folder.path("texture.png");
	ASSERT_TRUE(image.save(name.c_str()));
	std::string file = TempFolder::read(name);
	Device device;
	// The same encoded PNG held in memory, for the stream form of the loader.
	Blob blob(reinterpret_cast<const uint8_t *>(file.data()), file.size());
	const std::pair<const char *, std::function<Texture()>> cases[] = {
		{"name", [&] { return device.loadTexture(name.c_str()); }},
		{"String", [&] { return device.loadTexture(String(name.c_str())); }},
		{"stream", [&] { return device.loadTexture(blob); }},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.first);
		Texture texture = c.second();
		ASSERT_TRUE(texture.isCreated());
		EXPECT_EQ(texture.getFormat(), FormatRGBAu8n);
		EXPECT_EQ(bytes(readBack(device, texture)), bytes(image));
	}
	// the image loader's flags reach it: a chain of levels, and the texture takes them all
	Texture levels = device.loadTexture(name.c_str(), Texture::FlagNone, Image::FlagMipmaps);
	// 6x5 halves to 3x2 and then 1x1, so three levels.
	EXPECT_EQ(levels.getMipmaps(), 3u);
	EXPECT_FALSE(device.loadTexture(folder.path("missing.png").c_str()).isValidPtr());
	// A bare nullptr would not say which overload is meant; the cast picks the one taking a name.
	EXPECT_FALSE(device.loadTexture(static_cast<const char *>(nullptr)).isValidPtr());
	EXPECT_FALSE(device.loadTexture(folder.path().c_str()).isValidPtr());
	Device gone;
	gone.destroyPtr();
	EXPECT_FALSE(gone.loadTexture(name.c_str()).isValidPtr());
}

TEST(WindowImage, GrabAndIcon) {
	Window window;
	Image image;
	EXPECT_FALSE(window.grab(image));
	ASSERT_TRUE(window.create("grab"));
	ASSERT_TRUE(window.setSize(5, 3));
	ASSERT_TRUE(window.clear(Color(1.0f, 0.0f, 1.0f, 1.0f)));
	ASSERT_TRUE(window.grab(image));
	EXPECT_EQ(image.getFormat(), window.getColorFormat());
	EXPECT_EQ(image.getWidth(), 5u);
	EXPECT_EQ(image.getHeight(), 3u);
	std::vector<uint8_t> pixels = bytes(image);
	// Four bytes per pixel: 5 * 3 * 4 = 60.
	ASSERT_EQ(pixels.size(), 5u * 3u * 4u);
	// Red and blue are both full, so the expected bytes are the same whether the colour format
	// stores red or blue first.
	for(size_t i = 0; i < pixels.size(); i += 4) EXPECT_EQ((std::vector<uint8_t>(pixels.begin() + i, pixels.begin() + i + 4)), (std::vector<uint8_t>{255, 0, 255, 255}));
	// the icon is a copy of an image with pixels
	EXPECT_FALSE(window.getIcon().isValidPtr());
	EXPECT_FALSE(window.setIcon(Image()));
	ASSERT_TRUE(window.setIcon(image));
	// Changes the image after it was set, so the icon matches the old pixels only if setIcon
	// copied them.
	fill(image);
	Image icon = window.getIcon();
	EXPECT_EQ(icon.getWidth(), 5u);
	EXPECT_EQ(bytes(icon), pixels);
	// Asking twice gives the same object, not a new copy per call.
	EXPECT_EQ(window.getIcon().getInternalPtr(), icon.getInternalPtr());
}
