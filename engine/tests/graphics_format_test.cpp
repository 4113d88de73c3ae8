/*
 * Checks the engine's format tables and its choice of graphics platform. The format tests compare
 * lookups, sizes, class flags and conversions either with their own inverse or with rows of
 * literal expectations, so a changed table entry shows up as a mismatch. They share no state and
 * can run in any order. The last test turns from pure functions to Context objects, where the
 * platform asked for decides whether create() succeeds.
 */
#include <Kalvoren/Context.h>
#include <Kalvoren/Format.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace Kalvoren;

TEST(GraphicsFormat, NamesRoundTrip) {
	// Not all formats need a GLSL name, so a null one is skipped. The count keeps that skip from
	// hiding an empty GLSL table: at least 41 names must have been found.
	uint32_t glsl = 0;
	for(uint32_t i = 0; i < FormatNumFormats; i++) {
		Format format = Format(i);
		const char *name = getFormatName(format);
		ASSERT_NE(name, nullptr) << i;
		// The round trip also proves names unique: if two formats shared one, the lookup could
		// return just one of them and the other would fail here.
		EXPECT_EQ(findFormatName(name), format) << name;
		if(const char *glsl_name = getGLSLFormatName(format)) {
			EXPECT_EQ(findGLSLFormatName(glsl_name), format) << glsl_name;
			glsl++;
		}
	}
	EXPECT_GT(glsl, 40u);
	EXPECT_EQ(getFormatName(FormatNumFormats), nullptr);
	// Read as a signed integer this value is -1, so a bounds check done in signed arithmetic would
	// let it through.
	EXPECT_EQ(getFormatName(Format(0xffffffffu)), nullptr);
	// The two name sets are separate: "rgba8" is unknown here, yet two lines down it finds
	// FormatRGBAu8n among the GLSL names.
	EXPECT_EQ(findFormatName("rgba8"), FormatUnknown);
	EXPECT_EQ(findFormatName(nullptr), FormatUnknown);
	EXPECT_EQ(findGLSLFormatName("rgba8"), FormatRGBAu8n);
}

TEST(GraphicsFormat, Table) {
	struct Case {
		Format format;
		// Sizes are in bytes, width and height in pixels. For block formats the pixel size equals
		// the block size: BC1 expects 8 for both, although those 8 bytes cover 4 x 4 pixels.
		uint32_t components, pixel, block, width, height;
		// The flags overlap: FormatDu24Su8 is depth, stencil and normalized at once, and the sRGB
		// rows are normalized too.
		bool color, depth, stencil, block_format, norm, srgb, is_float, integer;
	};
	const Case cases[] = {
		{FormatUnknown, 0, 0, 0, 0, 0, false, false, false, false, false, false, false, false},
		{FormatRGBAu8n, 4, 4, 4, 1, 1, true, false, false, false, true, false, false, false},
		{FormatRGBAu8ns, 4, 4, 4, 1, 1, true, false, false, false, true, true, false, false},
		{FormatRi32, 1, 4, 4, 1, 1, true, false, false, false, false, false, false, true},
		{FormatRGBf32, 3, 12, 12, 1, 1, true, false, false, false, false, false, true, false},
		{FormatRGBAf64, 4, 32, 32, 1, 1, true, false, false, false, false, false, true, false},
		{FormatRu5Gu6Bu5n, 3, 2, 2, 1, 1, true, false, false, false, true, false, false, false},
		{FormatBC1RGBu8n, 3, 8, 8, 4, 4, true, false, false, true, true, false, false, false},
		{FormatBC7RGBAu8ns, 4, 16, 16, 4, 4, true, false, false, true, true, true, false, false},
		{FormatASTC86RGBAf16, 4, 16, 16, 8, 6, true, false, false, true, false, false, true, false},
		{FormatDu24Su8, 2, 4, 4, 1, 1, false, true, true, false, true, false, false, false},
		{FormatDf32, 1, 4, 4, 1, 1, false, true, false, false, false, false, true, false},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(getFormatName(c.format));
		EXPECT_EQ(getFormatComponents(c.format), c.components);
		EXPECT_EQ(getFormatPixelSize(c.format), c.pixel);
		EXPECT_EQ(getFormatBlockSize(c.format), c.block);
		EXPECT_EQ(getFormatBlockWidth(c.format), c.width);
		EXPECT_EQ(getFormatBlockHeight(c.format), c.height);
		EXPECT_EQ(isColorFormat(c.format), c.color);
		EXPECT_EQ(isDepthFormat(c.format), c.depth);
		EXPECT_EQ(isStencilFormat(c.format), c.stencil);
		EXPECT_EQ(isBlockFormat(c.format), c.block_format);
		EXPECT_EQ(isNormFormat(c.format), c.norm);
		EXPECT_EQ(isSRGBFormat(c.format), c.srgb);
		EXPECT_EQ(isFloatFormat(c.format), c.is_float);
		EXPECT_EQ(isIntegerFormat(c.format), c.integer);
	}
	// every format is exactly one of unknown, pixel and block
	for(uint32_t i = 1; i < FormatNumFormats; i++) EXPECT_NE(isPixelFormat(Format(i)), isBlockFormat(Format(i))) << i;
	// Values past the table answer like FormatUnknown: false for a class, 0 for a size.
	EXPECT_FALSE(isColorFormat(Format(0x80000000u)));
	EXPECT_EQ(getFormatPixelSize(FormatNumFormats), 0u);
}

TEST(GraphicsFormat, Conversions) {
	struct Case {
		// The pointer lets one table drive all conversions of this signature; toFormatComponents
		// also takes a count and is checked after the loop.
		Format (*convert)(Format);
		Format from, to;
	};
	// A format that already fits comes back unchanged, and one without a counterpart gives
	// FormatUnknown. Widening depends on the kind of value: to32BitFormat turns FormatRu8 into
	// FormatRu32, but the normalized FormatRu8n into FormatRf32.
	const Case cases[] = {
		{toPixelFormat, FormatBC1RGBAu8ns, FormatRGBAu8ns},
		{toPixelFormat, FormatBC6RGBf16u, FormatRGBf16},
		{toPixelFormat, FormatETC2RGBu8Au1n, FormatRGBAu8n},
		{toPixelFormat, FormatRGBAf32, FormatRGBAf32},
		{toNormFormat, FormatRGu16, FormatRGu16n},
		{toNormFormat, FormatRu32, FormatUnknown},
		{toSRGBFormat, FormatBGRAu8n, FormatBGRAu8ns},
		{toSRGBFormat, FormatBC3RGBAu8n, FormatBC3RGBAu8ns},
		{toSRGBFormat, FormatRGBAf16, FormatUnknown},
		{toSignedFormat, FormatRGBAu8n, FormatRGBAi8n},
		{toSignedFormat, FormatBC4Ru8n, FormatBC4Ri8n},
		{toSignedFormat, FormatBC6RGBf16u, FormatBC6RGBf16s},
		{toUnsignedFormat, FormatRi16, FormatRu16},
		{toUnsignedFormat, FormatRf32, FormatUnknown},
		{toFloatFormat, FormatRGu8n, FormatRGf16},
		{toFloatFormat, FormatRi32, FormatRf32},
		{to8BitFormat, FormatRGBAu16n, FormatRGBAu8n},
		{to8BitFormat, FormatRGBAf32, FormatRGBAu8n},
		{to16BitFormat, FormatRGBAf32, FormatRGBAf16},
		{to32BitFormat, FormatRu8, FormatRu32},
		{to32BitFormat, FormatRu8n, FormatRf32},
		// the one-component depth formats have a width too, and keep it
		{to16BitFormat, FormatDu16, FormatDu16},
		{to32BitFormat, FormatDf32, FormatDf32},
		{to8BitFormat, FormatDu16, FormatUnknown},
	};
	for(const Case &c : cases) EXPECT_EQ(c.convert(c.from), c.to) << getFormatName(c.from) << " -> " << getFormatName(c.to);
	EXPECT_EQ(toFormatComponents(FormatRGBAu8n, 1), FormatRu8n);
	EXPECT_EQ(toFormatComponents(FormatRf32, 3), FormatRGBf32);
	EXPECT_EQ(toFormatComponents(FormatRf32, 5), FormatUnknown);
	EXPECT_EQ(toFormatComponents(FormatBC1RGBu8n, 1), FormatUnknown);
}

TEST(GraphicsFormat, OnePlatformIsAvailable) {
	uint32_t available = 0;
	// Each true adds 1, so a sum of 1 together with the PlatformVK check below rules out the
	// others.
	for(uint32_t i = 0; i < PlatformNumPlatforms; i++) available += isPlatformAvailable(Platform(i));
	EXPECT_EQ(available, 1u);
	EXPECT_TRUE(isPlatformAvailable(PlatformVK));
	EXPECT_FALSE(isPlatformAvailable(Platform(0xffffffffu)));
	// PlatformUnknown and PlatformAny are requests that resolve to PlatformVK once the context is
	// created.
	for(Platform platform : {PlatformUnknown, PlatformAny, PlatformVK}) {
		Context context(platform);
		EXPECT_TRUE(context.create()) << platform;
		EXPECT_EQ(context.getPlatform(), PlatformVK);
	}
	Context other(PlatformD3D12);
	EXPECT_FALSE(other.create());
	EXPECT_FALSE(other.isCreated());
	EXPECT_FALSE(Context(PlatformVK, 1).create());
}
