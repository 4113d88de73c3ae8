// The engine's pixel and element formats and the questions asked about them.
//
// The numbers are part of the interface: scripts pass them as plain integers. Names are the
// enumerator names without their "Format" prefix ("RGBAu8n"). Component letters: i and u are
// signed and unsigned integers, n marks normalised values, s sRGB-encoded colour, f floats.
// Plain formats store equal components side by side, mixed formats pack fields of different
// widths into one little-endian word (the first named field in the lowest bits), block formats
// compress blocks of texels. A block format has no pixel size (0); its block size is the bytes
// of one block. Every function answers the failure result (false, 0, FormatUnknown, "") for a
// number outside the table.
#pragma once

#include <Kalvoren/Base.h>

namespace Kalvoren {

enum Format : uint32_t {
	FormatUnknown = 0,
	FormatRi8, FormatRu8, FormatRi8n, FormatRu8n,
	FormatRGi8, FormatRGu8, FormatRGi8n, FormatRGu8n,
	FormatRGBi8, FormatRGBu8, FormatRGBi8n, FormatRGBu8n, FormatRGBu8ns,
	FormatRGBAi8, FormatRGBAu8, FormatRGBAi8n, FormatRGBAu8n, FormatRGBAu8ns,
	FormatBGRAu8n, FormatBGRAu8ns,
	FormatRi16, FormatRu16, FormatRi16n, FormatRu16n, FormatRf16,
	FormatRGi16, FormatRGu16, FormatRGi16n, FormatRGu16n, FormatRGf16,
	FormatRGBi16, FormatRGBu16, FormatRGBi16n, FormatRGBu16n, FormatRGBf16,
	FormatRGBAi16, FormatRGBAu16, FormatRGBAi16n, FormatRGBAu16n, FormatRGBAf16,
	FormatRi32, FormatRu32, FormatRf32,
	FormatRGi32, FormatRGu32, FormatRGf32,
	FormatRGBi32, FormatRGBu32, FormatRGBf32,
	FormatRGBAi32, FormatRGBAu32, FormatRGBAf32,
	FormatRi64, FormatRu64, FormatRf64,
	FormatRGi64, FormatRGu64, FormatRGf64,
	FormatRGBi64, FormatRGBu64, FormatRGBf64,
	FormatRGBAi64, FormatRGBAu64, FormatRGBAf64,
	FormatRGBAu4n, FormatRGBu5Au1n, FormatRu5Gu6Bu5n, FormatRGBu10Au2, FormatRGBu10Au2n, FormatRGf11Bf10, FormatRGBf21,
	FormatBC1RGBu8n, FormatBC1RGBu8ns, FormatBC1RGBAu8n, FormatBC1RGBAu8ns,
	FormatBC2RGBAu8n, FormatBC2RGBAu8ns, FormatBC3RGBAu8n, FormatBC3RGBAu8ns,
	FormatBC4Ri8n, FormatBC4Ru8n, FormatBC5RGi8n, FormatBC5RGu8n,
	FormatBC6RGBf16s, FormatBC6RGBf16u, FormatBC7RGBAu8n, FormatBC7RGBAu8ns,
	FormatEACRi8n, FormatEACRu8n, FormatEACRGi8n, FormatEACRGu8n,
	FormatETC2RGBu8n, FormatETC2RGBu8ns, FormatETC2RGBAu8n, FormatETC2RGBAu8ns, FormatETC2RGBu8Au1n, FormatETC2RGBu8Au1ns,
	FormatASTC44RGBAu8n, FormatASTC44RGBAu8ns, FormatASTC44RGBAf16,
	FormatASTC54RGBAu8n, FormatASTC54RGBAu8ns, FormatASTC54RGBAf16,
	FormatASTC55RGBAu8n, FormatASTC55RGBAu8ns, FormatASTC55RGBAf16,
	FormatASTC65RGBAu8n, FormatASTC65RGBAu8ns, FormatASTC65RGBAf16,
	FormatASTC66RGBAu8n, FormatASTC66RGBAu8ns, FormatASTC66RGBAf16,
	FormatASTC85RGBAu8n, FormatASTC85RGBAu8ns, FormatASTC85RGBAf16,
	FormatASTC86RGBAu8n, FormatASTC86RGBAu8ns, FormatASTC86RGBAf16,
	FormatASTC88RGBAu8n, FormatASTC88RGBAu8ns, FormatASTC88RGBAf16,
	FormatDu16, FormatDu16Su8, FormatDu24, FormatDu24Su8, FormatDf32, FormatDf32Su8,
	FormatNumFormats,
};

KALVOREN_API const char *getFormatName(Format format);
KALVOREN_API Format findFormatName(const char *name);
// The GLSL image format qualifier ("rgba8"); "" where GLSL has none.
KALVOREN_API const char *getGLSLFormatName(Format format);
KALVOREN_API Format findGLSLFormatName(const char *name);

KALVOREN_API bool isColorFormat(Format format);
KALVOREN_API bool isDepthFormat(Format format);
KALVOREN_API bool isStencilFormat(Format format);
// Pixel formats are the formats without blocks: plain, mixed and depth formats.
KALVOREN_API bool isPixelFormat(Format format);
KALVOREN_API bool isPlainFormat(Format format);
KALVOREN_API bool isMixedFormat(Format format);
KALVOREN_API bool isBlockFormat(Format format);

KALVOREN_API bool isNormFormat(Format format);
KALVOREN_API bool isSRGBFormat(Format format);
KALVOREN_API bool isSignedFormat(Format format);
KALVOREN_API bool isUnsignedFormat(Format format);
KALVOREN_API bool isIntegerFormat(Format format);
KALVOREN_API bool isFloatFormat(Format format);

// Component type and width of the plain formats (and of the depth formats with one component).
KALVOREN_API bool isi8Format(Format format);
KALVOREN_API bool isu8Format(Format format);
KALVOREN_API bool is8BitFormat(Format format);
KALVOREN_API bool isi16Format(Format format);
KALVOREN_API bool isu16Format(Format format);
KALVOREN_API bool isf16Format(Format format);
KALVOREN_API bool is16BitFormat(Format format);
KALVOREN_API bool isi32Format(Format format);
KALVOREN_API bool isu32Format(Format format);
KALVOREN_API bool isf32Format(Format format);
KALVOREN_API bool is32BitFormat(Format format);
KALVOREN_API bool isi64Format(Format format);
KALVOREN_API bool isu64Format(Format format);
KALVOREN_API bool isf64Format(Format format);
KALVOREN_API bool is64BitFormat(Format format);

KALVOREN_API bool isBC15Format(Format format);
KALVOREN_API bool isBC67Format(Format format);
// The ETC2 family, EAC included.
KALVOREN_API bool isETC2Format(Format format);
KALVOREN_API bool isASTCFormat(Format format);

// Conversions to a related plain format: the format with the same components that differs in
// the one property named; the format itself when it already has it; FormatUnknown when the
// table has no such format.
KALVOREN_API Format toPixelFormat(Format format);
KALVOREN_API Format toNormFormat(Format format);
KALVOREN_API Format toSRGBFormat(Format format);
KALVOREN_API Format toSignedFormat(Format format);
KALVOREN_API Format toUnsignedFormat(Format format);
KALVOREN_API Format toFloatFormat(Format format);
KALVOREN_API Format to8BitFormat(Format format);
KALVOREN_API Format to16BitFormat(Format format);
KALVOREN_API Format to32BitFormat(Format format);
// The plain format of the same component type with another number of components (1 to 4).
KALVOREN_API Format toFormatComponents(Format format, uint32_t components);

KALVOREN_API uint32_t getFormatComponents(Format format);
KALVOREN_API uint32_t getFormatPixelSize(Format format);
KALVOREN_API uint32_t getFormatBlockSize(Format format);
KALVOREN_API uint32_t getFormatBlockWidth(Format format);
KALVOREN_API uint32_t getFormatBlockHeight(Format format);

// How the pixel formats store their components, for code that reads and writes texels.
struct FormatField {
	enum Type : uint8_t {
		None = 0,
		UInt,   // unsigned integer value
		SInt,   // two's complement integer value
		UNorm,  // unsigned integer code for 0..1
		SNorm,  // signed integer code for -1..1
		Float,  // IEEE float of 16, 32 or 64 bits
		UFloat, // unsigned small float with a 5-bit exponent (11 and 10 bits)
		Float21, // the top 21 bits of a 32-bit float
	};
	uint8_t channel; // 0 red (depth), 1 green (stencil), 2 blue, 3 alpha
	uint8_t type;
	uint8_t offset;  // in bits from the start of the pixel
	uint8_t bits;
};

struct FormatLayout {
	uint32_t fields = 0;
	FormatField field[4] = {};
};

// False for block formats and numbers outside the table.
KALVOREN_API bool getFormatLayout(Format format, FormatLayout &layout);

} // namespace Kalvoren
