/*
 * Checks texel access through a sampler, then JPEG loading by mode, then encoder objects that have
 * no device behind them. The sampler tests write through one path and read through another
 * (coordinates, texel index or the raw bytes), so an error in addressing can't cancel itself out.
 * Several of them also follow the count of data exports, by which an image knows how many samplers
 * hold its pixels. Expected values are small enough to work out by hand from the sizes in each
 * test.
 */
#include <Kalvoren/Allocator.h>
#include <Kalvoren/DecoderJPEG.h>
#include <Kalvoren/Encoders.h>
#include <Kalvoren/ImageSampler.h>

#include <gtest/gtest.h>

#include "TempFolder.h"

#include <bit>
#include <cstring>
#include <vector>

using namespace Kalvoren;

// Texel words are raw: integers stay unscaled and floats travel as their bits. A channel the
// format lacks loses what was written and reads back as 0, or for alpha as the format's one:
// 65535, 1 or the bits of 1.0f here.
TEST(ImageSampler, TexelWordsFollowTheFormat) {
	struct Case {
		Format format;
		ImageColor written, read;
	};
	const Case cases[] = {
		{FormatRGBAu8n, ImageColor(1, 2, 3, 4), ImageColor(1, 2, 3, 4)},
		{FormatRGBu16n, ImageColor(65535, 2, 300, 9), ImageColor(65535, 2, 300, 65535)},
		{FormatRGi8, ImageColor(uint32_t(-5), 7, 0, 0), ImageColor(uint32_t(-5), 7, 0, 1)},
		{FormatRf32, ImageColor(std::bit_cast<uint32_t>(2.5f), 0, 0, 0), ImageColor(std::bit_cast<uint32_t>(2.5f), 0, 0, std::bit_cast<uint32_t>(1.0f))},
		{FormatRGBAf16, ImageColor(std::bit_cast<uint32_t>(-0.5f)), ImageColor(std::bit_cast<uint32_t>(-0.5f))},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(getFormatName(c.format));
		Image image;
		ASSERT_TRUE(image.create2D(c.format, 3, 2));
		ImageSampler sampler(image);
		ASSERT_TRUE(sampler.isCreated());
		EXPECT_EQ(sampler.getTexels(), 6u);
		sampler.set2D(2, 1, c.written);
		ImageColor read = sampler.get2D(2u, 1u);
		EXPECT_EQ(std::memcmp(&read, &c.read, sizeof(read)), 0) << read.r << " " << read.g << " " << read.b << " " << read.a;
		// Index 5 is the same texel as (2, 1), since 1 * 3 + 2 = 5.
		read = sampler.getTexel(5);
		EXPECT_EQ(std::memcmp(&read, &c.read, sizeof(read)), 0);
		const uint8_t *texel = static_cast<const uint8_t *>(image.getData(Slice())) + 5 * getFormatPixelSize(c.format);
		EXPECT_EQ(sampler.getData(), image.getData(Slice()));
		// Both ends of the texel are looked at because one may be zero: 2.5f is 0x40200000, whose
		// first byte in little-endian memory is 0 and whose last is 0x40.
		EXPECT_NE(texel[0] | texel[getFormatPixelSize(c.format) - 1], 0);
	}
}

TEST(ImageSampler, SamplesBetweenTexels) {
	Image image;
	ASSERT_TRUE(image.create2D(FormatRf32, 2, 2));
	float *data = static_cast<float *>(image.getData(Slice()));
	data[0] = 0.0f, data[1] = 4.0f, data[2] = 8.0f, data[3] = 12.0f;
	ImageSampler sampler(image);
	auto value = [](const ImageColor &color) { return std::bit_cast<float>(color.r); };
	// Fractional coordinates count in texels, with whole numbers on the texels themselves: halfway
	// on both axes gives (0 + 4 + 8 + 12) / 4 = 6, and x = 0.25 on the first row gives 0.25 * 4 =
	// 1.
	EXPECT_FLOAT_EQ(value(sampler.get2D(0.5, 0.5)), 6.0f);
	EXPECT_FLOAT_EQ(value(sampler.get2D(0.25, 0.0)), 1.0f);
	// The point filter takes the nearest texel: (0.4, 0.6) goes to (0, 1), which is data[2].
	EXPECT_FLOAT_EQ(value(sampler.get2D(0.4, 0.6, false, Image::FilterPoint)), 8.0f);
	EXPECT_FLOAT_EQ(value(sampler.get2D(-3.0, 5.0)), 8.0f) << "clamped";
	EXPECT_FLOAT_EQ(value(sampler.get2D(1.5, 0.0, true)), 2.0f) << "wrapped between texel 1 and texel 0";
	// Whole coordinates wrap too: 3 modulo the width of 2 is texel 1.
	EXPECT_FLOAT_EQ(value(sampler.get2D(3u, 0u, true)), 4.0f);
	// Multiplies, then adds, in the image's own memory: 4 * 2 + 1 = 9.
	EXPECT_TRUE(sampler.mad(Color(2.0f, 1.0f, 1.0f, 1.0f), Color(1.0f, 0.0f, 0.0f, 0.0f)));
	EXPECT_FLOAT_EQ(data[1], 9.0f);
	EXPECT_TRUE(sampler.clear(Color(0.25f, 0.0f, 0.0f, 0.0f)));
	EXPECT_FLOAT_EQ(data[3], 0.25f);
}

TEST(ImageSampler, CubeDirections) {
	Image cube;
	ASSERT_TRUE(cube.createCube(FormatRGBAu8n, 4));
	ImageSampler sampler(cube, Slice(Face(0, 6)));
	EXPECT_EQ(sampler.getType(), Image::TypeCube);
	EXPECT_EQ(sampler.getFaces(), 6u);
	float tx = 0.0f, ty = 0.0f;
	struct Case {
		float x, y, z;
		uint32_t face;
		float tx, ty;
	};
	// The axis of largest magnitude picks the face, and the other two are divided by it and moved
	// from -1..1 to 0..1. For (0, 2, 1) that is face 2 with ty = (1 / 2 + 1) / 2 = 0.75.
	const Case cases[] = {
		{1, 0, 0, 0, 0.5f, 0.5f}, {-1, 0.5f, 0, 1, 0.5f, 0.25f}, {0, 2, 1, 2, 0.5f, 0.75f}, {0, -1, 0, 3, 0.5f, 0.5f}, {0.5f, 0, 1, 4, 0.75f, 0.5f}, {0, 0, -1, 5, 0.5f, 0.5f},
	};
	for(const Case &c : cases) {
		EXPECT_EQ(sampler.getCubeFace(c.x, c.y, c.z, tx, ty), c.face);
		EXPECT_FLOAT_EQ(tx, c.tx);
		EXPECT_FLOAT_EQ(ty, c.ty);
	}
	sampler.setCube(0.0f, 0.0f, -1.0f, ImageColor(9));
	EXPECT_EQ(sampler.getCube(0.0f, 0.0f, -1.0f, Image::FilterPoint).r, 9u);
	// The direction meets the middle of face 5, and 0.5 * 4 = 2 on both axes, so the texel is (2,
	// 2) of a 4 texel row with 4 bytes each.
	EXPECT_EQ(static_cast<const uint8_t *>(cube.getData(Slice(Face(5, 1))))[(2 * 4 + 2) * 4], 9);
	EXPECT_EQ(ImageSampler(cube).getType(), Image::Type2D) << "one face";
}

TEST(ImageSampler, HoldsItsImage) {
	ImageSampler sampler;
	const void *pixels = nullptr;
	{
		Image image;
		ASSERT_TRUE(image.create2D(FormatRGBAu8n, 4, 4));
		pixels = image.getData(Slice());
		ASSERT_TRUE(sampler.create(image));
		EXPECT_EQ(image.getDataExports(), 1u);
		EXPECT_FALSE(image.create2D(FormatRGBAu8n, 8)) << "no reallocation under a sampler";
		// The copy adds a hold of its own, which ends with this block, as does the image's handle;
		// the count of 1 checked further down is the outer sampler's alone.
		ImageSampler copy = sampler;
		EXPECT_EQ(image.getDataExports(), 2u);
	}
	EXPECT_EQ(sampler.getData(), pixels);
	sampler.set2D(3, 3, ImageColor(7));
	EXPECT_EQ(sampler.getImage().getDataExports(), 1u);
	// Taken before the clear, so that the count can still be read once the sampler has let go.
	// With no holder left the image may be reallocated again.
	Image image = sampler.getImage();
	sampler.clear();
	EXPECT_FALSE(sampler.isCreated());
	EXPECT_EQ(image.getDataExports(), 0u);
	EXPECT_TRUE(image.create2D(FormatRGBAu8n, 8));
	EXPECT_FALSE(sampler.create(image, Slice(Layer(1, 1))));
	Image blocks;
	blocks.create2D(FormatBC1RGBu8n, 4);
	EXPECT_FALSE(sampler.create(blocks));
}

// The pixels of a destroyed image stay while a sampler holds them: a copy of the sampler counts
// as one more holder, so letting go of the copy leaves them to the first.
TEST(ImageSampler, CopiesOverADestroyedImageCountTheirHold) {
	Image image;
	ASSERT_TRUE(image.create2D(FormatRGBAu8n, 4, 4));
	ImageSampler first(image);
	first.set2D(3, 3, ImageColor(7));
	image.destroyPtr();
	// Counted after destroyPtr(), so that only frees made by the samplers show up in the
	// difference.
	size_t frees = Allocator::getTotalFrees();
	{
		ImageSampler copy = first;
		ImageSampler assigned;
		// Assignment has to count a hold just as copy construction does, which makes three with
		// the first sampler.
		assigned = copy;
		EXPECT_EQ(first.getImage().getDataExports(), 3u);
	}
	EXPECT_EQ(first.getImage().getDataExports(), 1u);
	// Stops the test here on a mismatch, since the next line would read freed pixels.
	ASSERT_EQ(Allocator::getTotalFrees(), frees) << "the first sampler still reads the pixels";
	EXPECT_EQ(first.get2D(3u, 3u).r, 7u);
	first.clear();
	EXPECT_EQ(Allocator::getTotalFrees(), frees + 1) << "they go with the last holder";
}

TEST(ImageSampler, MemoryLayoutsAreChecked) {
	std::vector<uint8_t> memory(64 * 4);
	ImageSampler sampler;
	// A row takes 8 * 4 = 32 bytes, so 31 is one short; in the next case four rows of 32 need 128
	// bytes and the layer has 100.
	EXPECT_FALSE(sampler.create(Image::Type2D, FormatRGBAu8n, Size(8, 4, 1), 31, memory.data())) << "stride below a row";
	EXPECT_FALSE(sampler.create(Image::Type3D, FormatRGBAu8n, Size(8, 4, 2), 32, 100, memory.data())) << "layer below the rows";
	EXPECT_FALSE(sampler.create(Image::Type2D, FormatBC1RGBu8n, Size(8, 4, 1), 32, memory.data()));
	EXPECT_FALSE(sampler.create(Image::Type2D, FormatRGBAu8n, Size(8, 4, 1), 32, static_cast<void *>(nullptr)));
	EXPECT_FALSE(sampler.create(Image::Type2D, FormatRGBAu8n, Size(8, 0, 1), 32, memory.data()));
	// Rows of 7 * 4 = 28 bytes lie 40 apart, and the layer size follows from the stride: 4 * 40 =
	// 160.
	ASSERT_TRUE(sampler.create(Image::Type2D, FormatRGBAu8n, Size(7, 4, 1), 40, memory.data()));
	EXPECT_EQ(sampler.getLayerSize(), 160u);
	sampler.set2D(1, 2, ImageColor(1, 2, 3, 4));
	EXPECT_EQ(memory[2 * 40 + 4], 1);
	// Column 7 would land in the padding of row 0, inside the memory, so the bound is the width
	// and not the stride. Index 28 is likewise one past the 7 * 4 texels.
	sampler.set2D(7, 0, ImageColor(5));
	sampler.setTexel(28, ImageColor(5));
	EXPECT_EQ(sampler.getTexel(28).r, 0u) << "indices past the texels do nothing";
	ASSERT_TRUE(sampler.create(Image::Type3D, FormatRu8n, Size(4, 2, 3), 4, 10, memory.data()));
	sampler.set3D(1, 1, 2, ImageColor(6));
	EXPECT_EQ(memory[2 * 10 + 4 + 1], 6);
	// Texel indices skip the padding that byte offsets include: layer 2 starts at texel 2 * 8 but
	// at byte 2 * 10.
	EXPECT_EQ(sampler.getTexel(2 * 8 + 5).r, 6u);
}

TEST(DecoderJPEG, LoadsByMode) {
	Image picture;
	ASSERT_TRUE(picture.create2D(FormatRGBu8n, 24, 16));
	uint8_t *data = static_cast<uint8_t *>(picture.getData(Slice()));
	for(size_t i = 0; i < picture.getMemory(); i++) data[i] = uint8_t(i * 3 % 200);
	TempFolder folder;
	std::string name = folder.path("decoder.jpg");
	ASSERT_TRUE(picture.save(name.c_str(), Image::FlagNone, 90));
	// Decoded from the same file, so the loss of JPEG compression is in both pictures and the
	// comparison below can ask for equality.
	Image reference(name.c_str());
	ASSERT_TRUE(reference.isLoaded());
	struct Case {
		DecoderJPEG::Mode mode;
		Format format;
	};
	for(Case c : {Case{DecoderJPEG::ModeR, FormatRu8n}, Case{DecoderJPEG::ModeRGBA, FormatRGBAu8n}, Case{DecoderJPEG::ModeYUV444, FormatRGBu8n}}) {
		Image image;
		Size size;
		DecoderJPEG::Mode mode = c.mode;
		ASSERT_TRUE(DecoderJPEG::load(name.c_str(), image, mode, size)) << c.mode;
		EXPECT_EQ(image.getFormat(), c.format);
		EXPECT_EQ(size.width, 24u);
		EXPECT_EQ(size.height, 16u);
		if(c.mode == DecoderJPEG::ModeRGBA) {
			EXPECT_EQ(image.toFormat(FormatRGBu8n).compare(reference), 0);
		}
	}
	Image image;
	Size size;
	DecoderJPEG::Mode mode = DecoderJPEG::ModeYUV420;
	// A real mode can be refused as well as a number outside the list: this call takes a single
	// image, and YUV420 fails with it.
	EXPECT_FALSE(DecoderJPEG::load(name.c_str(), image, mode, size));
	mode = DecoderJPEG::Mode(99);
	EXPECT_FALSE(DecoderJPEG::load(name.c_str(), image, mode, size));
	mode = DecoderJPEG::ModeR;
	EXPECT_FALSE(DecoderJPEG::load("/nonexistent.jpg", image, mode, size));
	EXPECT_EQ(size.width, 0u);
	DecoderJPEG decoder;
	EXPECT_FALSE(decoder.isCreated(DecoderJPEG::ModeR));
	EXPECT_TRUE(decoder.clonePtr().isValidPtr());
}

TEST(Encoders, DevicePathsFailWithoutADevice) {
	// FlagsAll leaves the cube flag out: 31 covers bits 0 to 4, while 64 is bit 6.
	EXPECT_EQ(EncoderBC15::FlagCube, 64u);
	EXPECT_EQ(EncoderBC15::FlagsAll, 31u);
	EXPECT_EQ(EncoderBC67::FlagCube, 16u);
	EXPECT_EQ(EncoderASTC::FlagsAll, 7u);
	EncoderBC67 encoder;
	EXPECT_FALSE(encoder.isCreated(EncoderBC67::ModeBC7RGBAu8n));
	EXPECT_FALSE(encoder.isCreated(EncoderBC67::Mode(40)));
	EncoderBC67 copy = encoder.clonePtr();
	EXPECT_TRUE(copy.isValidPtr());
	// A clone has internals of its own, so destroying it below leaves the first encoder alone.
	EXPECT_NE(copy.getInternalPtr(), encoder.getInternalPtr());
	copy.destroyPtr();
	// An encoder must still accept clear() and isCreated() after destroyPtr().
	copy.clear();
	EXPECT_FALSE(copy.isCreated(EncoderBC67::ModeBC7RGBAu8n));
}
