// The engine's pixel formats and the functions that describe them.
//
// A format name is its enumerator without the "Format" prefix ("RGBAu8n"): components, then
// the component type (i signed, u unsigned, f float), its bits, n for normalized and ns for
// normalized sRGB. Block formats give the size of one block as their pixel size. Functions
// given a value past the enumeration answer with their failure result (null, false, 0,
// FormatUnknown); so do the conversions for a format that has no such counterpart.
#pragma once

#include <Kalvoren/Base.h>

namespace Kalvoren {

enum Format : uint32_t {
	FormatUnknown = 0,
	FormatRi8,
	FormatRu8,
	FormatRi8n,
	FormatRu8n,
	FormatRGi8,
	FormatRGu8,
	FormatRGi8n,
	FormatRGu8n,
	FormatRGBi8,
	FormatRGBu8,
	FormatRGBi8n,
	FormatRGBu8n,
	FormatRGBu8ns,
	FormatRGBAi8,
	FormatRGBAu8,
	FormatRGBAi8n,
	FormatRGBAu8n,
	FormatRGBAu8ns,
	FormatBGRAu8n,
	FormatBGRAu8ns,
	FormatRi16,
	FormatRu16,
	FormatRi16n,
	FormatRu16n,
	FormatRf16,
	FormatRGi16,
	FormatRGu16,
	FormatRGi16n,
	FormatRGu16n,
	FormatRGf16,
	FormatRGBi16,
	FormatRGBu16,
	FormatRGBi16n,
	FormatRGBu16n,
	FormatRGBf16,
	FormatRGBAi16,
	FormatRGBAu16,
	FormatRGBAi16n,
	FormatRGBAu16n,
	FormatRGBAf16,
	FormatRi32,
	FormatRu32,
	FormatRf32,
	FormatRGi32,
	FormatRGu32,
	FormatRGf32,
	FormatRGBi32,
	FormatRGBu32,
	FormatRGBf32,
	FormatRGBAi32,
	FormatRGBAu32,
	FormatRGBAf32,
	FormatRi64,
	FormatRu64,
	FormatRf64,
	FormatRGi64,
	FormatRGu64,
	FormatRGf64,
	FormatRGBi64,
	FormatRGBu64,
	FormatRGBf64,
	FormatRGBAi64,
	FormatRGBAu64,
	FormatRGBAf64,
	FormatRGBAu4n,
	FormatRGBu5Au1n,
	FormatRu5Gu6Bu5n,
	FormatRGBu10Au2,
	FormatRGBu10Au2n,
	FormatRGf11Bf10,
	FormatRGBf21,
	FormatBC1RGBu8n,
	FormatBC1RGBu8ns,
	FormatBC1RGBAu8n,
	FormatBC1RGBAu8ns,
	FormatBC2RGBAu8n,
	FormatBC2RGBAu8ns,
	FormatBC3RGBAu8n,
	FormatBC3RGBAu8ns,
	FormatBC4Ri8n,
	FormatBC4Ru8n,
	FormatBC5RGi8n,
	FormatBC5RGu8n,
	FormatBC6RGBf16s,
	FormatBC6RGBf16u,
	FormatBC7RGBAu8n,
	FormatBC7RGBAu8ns,
	FormatEACRi8n,
	FormatEACRu8n,
	FormatEACRGi8n,
	FormatEACRGu8n,
	FormatETC2RGBu8n,
	FormatETC2RGBu8ns,
	FormatETC2RGBAu8n,
	FormatETC2RGBAu8ns,
	FormatETC2RGBu8Au1n,
	FormatETC2RGBu8Au1ns,
	FormatASTC44RGBAu8n,
	FormatASTC44RGBAu8ns,
	FormatASTC44RGBAf16,
	FormatASTC54RGBAu8n,
	FormatASTC54RGBAu8ns,
	FormatASTC54RGBAf16,
	FormatASTC55RGBAu8n,
	FormatASTC55RGBAu8ns,
	FormatASTC55RGBAf16,
	FormatASTC65RGBAu8n,
	FormatASTC65RGBAu8ns,
	FormatASTC65RGBAf16,
	FormatASTC66RGBAu8n,
	FormatASTC66RGBAu8ns,
	FormatASTC66RGBAf16,
	FormatASTC85RGBAu8n,
	FormatASTC85RGBAu8ns,
	FormatASTC85RGBAf16,
	FormatASTC86RGBAu8n,
	FormatASTC86RGBAu8ns,
	FormatASTC86RGBAf16,
	FormatASTC88RGBAu8n,
	FormatASTC88RGBAu8ns,
	FormatASTC88RGBAf16,
	FormatDu16,
	FormatDu16Su8,
	FormatDu24,
	FormatDu24Su8,
	FormatDf32,
	FormatDf32Su8,
	FormatNumFormats,
};

// Names: the format name and the GLSL image format qualifier ("rgba8", "r32f"; null for formats
// that GLSL images cannot hold). The find functions are their inverses, case-sensitive;
// FormatUnknown for any other text.
KALVOREN_API const char *getFormatName(Format format);
KALVOREN_API Format findFormatName(const char *name);
KALVOREN_API const char *getGLSLFormatName(Format format);
KALVOREN_API Format findGLSLFormatName(const char *name);

// Classes. Color and depth formats; pixel formats (one value per pixel, depth included) against
// block formats; plain formats (uniform byte-sized components) against mixed (packed) ones.
KALVOREN_API bool isColorFormat(Format format);
KALVOREN_API bool isDepthFormat(Format format);
KALVOREN_API bool isPixelFormat(Format format);
KALVOREN_API bool isPlainFormat(Format format);
KALVOREN_API bool isMixedFormat(Format format);
KALVOREN_API bool isBlockFormat(Format format);
KALVOREN_API bool isStencilFormat(Format format);
// Component kinds. Float formats count as signed, except BC6RGBf16u.
KALVOREN_API bool isNormFormat(Format format);
KALVOREN_API bool isSRGBFormat(Format format);
KALVOREN_API bool isSignedFormat(Format format);
KALVOREN_API bool isUnsignedFormat(Format format);
KALVOREN_API bool isIntegerFormat(Format format);
KALVOREN_API bool isFloatFormat(Format format);
// Component widths, for the plain formats and the one-component depth formats.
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
// Block compression families.
KALVOREN_API bool isBC15Format(Format format);
KALVOREN_API bool isBC67Format(Format format);
KALVOREN_API bool isETC2Format(Format format);
KALVOREN_API bool isASTCFormat(Format format);

// Conversions. toPixelFormat gives the pixel format a block format decodes to (a pixel format
// gives itself); the others give the plain format with the same components and the asked kind
// or width, the format itself when it already is one.
KALVOREN_API Format toPixelFormat(Format format);
KALVOREN_API Format toNormFormat(Format format);
KALVOREN_API Format toSRGBFormat(Format format);
KALVOREN_API Format toSignedFormat(Format format);
KALVOREN_API Format toUnsignedFormat(Format format);
KALVOREN_API Format toFloatFormat(Format format);
KALVOREN_API Format to8BitFormat(Format format);
KALVOREN_API Format to16BitFormat(Format format);
KALVOREN_API Format to32BitFormat(Format format);
// The plain format of the same kind and width with 1 to 4 components.
KALVOREN_API Format toFormatComponents(Format format, uint32_t components);

// Sizes in bytes and texels: a plain format is a block of one pixel.
KALVOREN_API uint32_t getFormatComponents(Format format);
KALVOREN_API uint32_t getFormatPixelSize(Format format);
KALVOREN_API uint32_t getFormatBlockSize(Format format);
KALVOREN_API uint32_t getFormatBlockWidth(Format format);
KALVOREN_API uint32_t getFormatBlockHeight(Format format);

} // namespace Kalvoren
