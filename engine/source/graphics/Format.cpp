/*
 * Keeps one constant table of texture and depth formats, indexed by the Format value, and answers
 * every query and conversion from it. Queries read a single row through info(), whose null result
 * for an out-of-range value becomes false, 0 or nullptr. Conversions work on the names instead:
 * they take a row's name apart, compose the name of the target and look it up, so a target without
 * a row comes out as FormatUnknown. The spelling of the names is therefore part of the logic, not
 * just display text. Only constant data is shared, so calls may come in any order.
 */
#include <Kalvoren/Format.h>

#include <cstring>
#include <string>

namespace Kalvoren {

namespace {

// Class bits combined in FormatInfo::flags. Every row but "Unknown" has exactly one of IsColor and
// IsDepth, one of IsPixel and IsBlock, one of IsSigned and IsUnsigned, and one of IsNorm, IsFloat
// and IsInteger. Color pixel formats are further either IsPlain or IsMixed, while depth formats
// are neither.
enum : uint32_t {
	IsColor = 1u << 0,
	IsDepth = 1u << 1,
	IsStencil = 1u << 2,
	IsPixel = 1u << 3,
	// Marks the rows whose name has the regular layout, kind, bits, suffix form that split() can
	// take apart. Setting it on a name such as "RGBu5Au1n" would make split() cut that name in the
	// wrong places.
	IsPlain = 1u << 4,
	IsMixed = 1u << 5,
	IsBlock = 1u << 6,
	IsNorm = 1u << 7,
	// Set together with IsNorm in each row that has it, and matched by a trailing "ns" in the
	// name, which toSRGBFormat() and toPixelFormat() depend on.
	IsSRGB = 1u << 8,
	IsFloat = 1u << 9,
	IsSigned = 1u << 10,
	IsUnsigned = 1u << 11,
	IsInteger = 1u << 12,
	IsBC15 = 1u << 13,
	IsBC67 = 1u << 14,
	IsETC2 = 1u << 15,
	IsASTC = 1u << 16,
};

// One row of the table. Rows are filled by position, so a new field must go into the same place in
// every initializer.
struct FormatInfo {
	// Unique and never null: findFormatName() passes it to strcmp() unchecked, and the conversions
	// find their result by it.
	const char *name;
	// GLSL image layout qualifier, or nullptr where the table gives none, as for the sRGB, BGRA
	// and block formats.
	const char *glsl;
	uint32_t components;
	// Bytes per pixel, for example 3 components * 16 bits / 8 = 6 for "RGBf16". Block formats
	// repeat block_size here, so for them this is the size of a whole block, not of one texel.
	uint32_t pixel_size;
	// Bytes per block. Pixel formats count as blocks of 1x1, so the same block arithmetic covers
	// both groups.
	uint32_t block_size;
	uint32_t block_width;
	uint32_t block_height;
	// component type and width of the plain formats and the one-component depth formats
	char kind;
	// Stays 0, like kind, for mixed, block and combined depth-stencil formats and also for "Du24",
	// so none of the width tests matches those.
	uint32_t bits;
	uint32_t flags;
};

// The row order must follow the Format enumeration, because info() indexes by the enum value and
// the find functions cast the row index back to a Format. Too many rows fail to compile, but too
// few leave zero-filled rows at the end, whose null name would reach strcmp() in findFormatName().
constexpr FormatInfo formats[FormatNumFormats] = {
	{"Unknown", nullptr, 0, 0, 0, 0, 0, 0, 0, 0},
	{"Ri8", "r8i", 1, 1, 1, 1, 1, 'i', 8, IsColor | IsPixel | IsPlain | IsSigned | IsInteger},
	{"Ru8", "r8ui", 1, 1, 1, 1, 1, 'u', 8, IsColor | IsPixel | IsPlain | IsUnsigned | IsInteger},
	{"Ri8n", "r8_snorm", 1, 1, 1, 1, 1, 'i', 8, IsColor | IsPixel | IsPlain | IsNorm | IsSigned},
	{"Ru8n", "r8", 1, 1, 1, 1, 1, 'u', 8, IsColor | IsPixel | IsPlain | IsNorm | IsUnsigned},
	{"RGi8", "rg8i", 2, 2, 2, 1, 1, 'i', 8, IsColor | IsPixel | IsPlain | IsSigned | IsInteger},
	{"RGu8", "rg8ui", 2, 2, 2, 1, 1, 'u', 8, IsColor | IsPixel | IsPlain | IsUnsigned | IsInteger},
	{"RGi8n", "rg8_snorm", 2, 2, 2, 1, 1, 'i', 8, IsColor | IsPixel | IsPlain | IsNorm | IsSigned},
	{"RGu8n", "rg8", 2, 2, 2, 1, 1, 'u', 8, IsColor | IsPixel | IsPlain | IsNorm | IsUnsigned},
	{"RGBi8", nullptr, 3, 3, 3, 1, 1, 'i', 8, IsColor | IsPixel | IsPlain | IsSigned | IsInteger},
	{"RGBu8", nullptr, 3, 3, 3, 1, 1, 'u', 8, IsColor | IsPixel | IsPlain | IsUnsigned | IsInteger},
	{"RGBi8n", nullptr, 3, 3, 3, 1, 1, 'i', 8, IsColor | IsPixel | IsPlain | IsNorm | IsSigned},
	{"RGBu8n", nullptr, 3, 3, 3, 1, 1, 'u', 8, IsColor | IsPixel | IsPlain | IsNorm | IsUnsigned},
	{"RGBu8ns", nullptr, 3, 3, 3, 1, 1, 'u', 8, IsColor | IsPixel | IsPlain | IsNorm | IsSRGB | IsUnsigned},
	{"RGBAi8", "rgba8i", 4, 4, 4, 1, 1, 'i', 8, IsColor | IsPixel | IsPlain | IsSigned | IsInteger},
	{"RGBAu8", "rgba8ui", 4, 4, 4, 1, 1, 'u', 8, IsColor | IsPixel | IsPlain | IsUnsigned | IsInteger},
	{"RGBAi8n", "rgba8_snorm", 4, 4, 4, 1, 1, 'i', 8, IsColor | IsPixel | IsPlain | IsNorm | IsSigned},
	{"RGBAu8n", "rgba8", 4, 4, 4, 1, 1, 'u', 8, IsColor | IsPixel | IsPlain | IsNorm | IsUnsigned},
	{"RGBAu8ns", nullptr, 4, 4, 4, 1, 1, 'u', 8, IsColor | IsPixel | IsPlain | IsNorm | IsSRGB | IsUnsigned},
	{"BGRAu8n", nullptr, 4, 4, 4, 1, 1, 'u', 8, IsColor | IsPixel | IsPlain | IsNorm | IsUnsigned},
	{"BGRAu8ns", nullptr, 4, 4, 4, 1, 1, 'u', 8, IsColor | IsPixel | IsPlain | IsNorm | IsSRGB | IsUnsigned},
	{"Ri16", "r16i", 1, 2, 2, 1, 1, 'i', 16, IsColor | IsPixel | IsPlain | IsSigned | IsInteger},
	{"Ru16", "r16ui", 1, 2, 2, 1, 1, 'u', 16, IsColor | IsPixel | IsPlain | IsUnsigned | IsInteger},
	{"Ri16n", "r16_snorm", 1, 2, 2, 1, 1, 'i', 16, IsColor | IsPixel | IsPlain | IsNorm | IsSigned},
	{"Ru16n", "r16", 1, 2, 2, 1, 1, 'u', 16, IsColor | IsPixel | IsPlain | IsNorm | IsUnsigned},
	{"Rf16", "r16f", 1, 2, 2, 1, 1, 'f', 16, IsColor | IsPixel | IsPlain | IsFloat | IsSigned},
	{"RGi16", "rg16i", 2, 4, 4, 1, 1, 'i', 16, IsColor | IsPixel | IsPlain | IsSigned | IsInteger},
	{"RGu16", "rg16ui", 2, 4, 4, 1, 1, 'u', 16, IsColor | IsPixel | IsPlain | IsUnsigned | IsInteger},
	{"RGi16n", "rg16_snorm", 2, 4, 4, 1, 1, 'i', 16, IsColor | IsPixel | IsPlain | IsNorm | IsSigned},
	{"RGu16n", "rg16", 2, 4, 4, 1, 1, 'u', 16, IsColor | IsPixel | IsPlain | IsNorm | IsUnsigned},
	{"RGf16", "rg16f", 2, 4, 4, 1, 1, 'f', 16, IsColor | IsPixel | IsPlain | IsFloat | IsSigned},
	{"RGBi16", nullptr, 3, 6, 6, 1, 1, 'i', 16, IsColor | IsPixel | IsPlain | IsSigned | IsInteger},
	{"RGBu16", nullptr, 3, 6, 6, 1, 1, 'u', 16, IsColor | IsPixel | IsPlain | IsUnsigned | IsInteger},
	{"RGBi16n", nullptr, 3, 6, 6, 1, 1, 'i', 16, IsColor | IsPixel | IsPlain | IsNorm | IsSigned},
	{"RGBu16n", nullptr, 3, 6, 6, 1, 1, 'u', 16, IsColor | IsPixel | IsPlain | IsNorm | IsUnsigned},
	{"RGBf16", nullptr, 3, 6, 6, 1, 1, 'f', 16, IsColor | IsPixel | IsPlain | IsFloat | IsSigned},
	{"RGBAi16", "rgba16i", 4, 8, 8, 1, 1, 'i', 16, IsColor | IsPixel | IsPlain | IsSigned | IsInteger},
	{"RGBAu16", "rgba16ui", 4, 8, 8, 1, 1, 'u', 16, IsColor | IsPixel | IsPlain | IsUnsigned | IsInteger},
	{"RGBAi16n", "rgba16_snorm", 4, 8, 8, 1, 1, 'i', 16, IsColor | IsPixel | IsPlain | IsNorm | IsSigned},
	{"RGBAu16n", "rgba16", 4, 8, 8, 1, 1, 'u', 16, IsColor | IsPixel | IsPlain | IsNorm | IsUnsigned},
	{"RGBAf16", "rgba16f", 4, 8, 8, 1, 1, 'f', 16, IsColor | IsPixel | IsPlain | IsFloat | IsSigned},
	{"Ri32", "r32i", 1, 4, 4, 1, 1, 'i', 32, IsColor | IsPixel | IsPlain | IsSigned | IsInteger},
	{"Ru32", "r32ui", 1, 4, 4, 1, 1, 'u', 32, IsColor | IsPixel | IsPlain | IsUnsigned | IsInteger},
	{"Rf32", "r32f", 1, 4, 4, 1, 1, 'f', 32, IsColor | IsPixel | IsPlain | IsFloat | IsSigned},
	{"RGi32", "rg32i", 2, 8, 8, 1, 1, 'i', 32, IsColor | IsPixel | IsPlain | IsSigned | IsInteger},
	{"RGu32", "rg32ui", 2, 8, 8, 1, 1, 'u', 32, IsColor | IsPixel | IsPlain | IsUnsigned | IsInteger},
	{"RGf32", "rg32f", 2, 8, 8, 1, 1, 'f', 32, IsColor | IsPixel | IsPlain | IsFloat | IsSigned},
	{"RGBi32", nullptr, 3, 12, 12, 1, 1, 'i', 32, IsColor | IsPixel | IsPlain | IsSigned | IsInteger},
	{"RGBu32", nullptr, 3, 12, 12, 1, 1, 'u', 32, IsColor | IsPixel | IsPlain | IsUnsigned | IsInteger},
	{"RGBf32", nullptr, 3, 12, 12, 1, 1, 'f', 32, IsColor | IsPixel | IsPlain | IsFloat | IsSigned},
	{"RGBAi32", "rgba32i", 4, 16, 16, 1, 1, 'i', 32, IsColor | IsPixel | IsPlain | IsSigned | IsInteger},
	{"RGBAu32", "rgba32ui", 4, 16, 16, 1, 1, 'u', 32, IsColor | IsPixel | IsPlain | IsUnsigned | IsInteger},
	{"RGBAf32", "rgba32f", 4, 16, 16, 1, 1, 'f', 32, IsColor | IsPixel | IsPlain | IsFloat | IsSigned},
	{"Ri64", "r64i", 1, 8, 8, 1, 1, 'i', 64, IsColor | IsPixel | IsPlain | IsSigned | IsInteger},
	{"Ru64", "r64ui", 1, 8, 8, 1, 1, 'u', 64, IsColor | IsPixel | IsPlain | IsUnsigned | IsInteger},
	{"Rf64", nullptr, 1, 8, 8, 1, 1, 'f', 64, IsColor | IsPixel | IsPlain | IsFloat | IsSigned},
	{"RGi64", nullptr, 2, 16, 16, 1, 1, 'i', 64, IsColor | IsPixel | IsPlain | IsSigned | IsInteger},
	{"RGu64", nullptr, 2, 16, 16, 1, 1, 'u', 64, IsColor | IsPixel | IsPlain | IsUnsigned | IsInteger},
	{"RGf64", nullptr, 2, 16, 16, 1, 1, 'f', 64, IsColor | IsPixel | IsPlain | IsFloat | IsSigned},
	{"RGBi64", nullptr, 3, 24, 24, 1, 1, 'i', 64, IsColor | IsPixel | IsPlain | IsSigned | IsInteger},
	{"RGBu64", nullptr, 3, 24, 24, 1, 1, 'u', 64, IsColor | IsPixel | IsPlain | IsUnsigned | IsInteger},
	{"RGBf64", nullptr, 3, 24, 24, 1, 1, 'f', 64, IsColor | IsPixel | IsPlain | IsFloat | IsSigned},
	{"RGBAi64", nullptr, 4, 32, 32, 1, 1, 'i', 64, IsColor | IsPixel | IsPlain | IsSigned | IsInteger},
	{"RGBAu64", nullptr, 4, 32, 32, 1, 1, 'u', 64, IsColor | IsPixel | IsPlain | IsUnsigned | IsInteger},
	{"RGBAf64", nullptr, 4, 32, 32, 1, 1, 'f', 64, IsColor | IsPixel | IsPlain | IsFloat | IsSigned},
	{"RGBAu4n", nullptr, 4, 2, 2, 1, 1, 0, 0, IsColor | IsPixel | IsMixed | IsNorm | IsUnsigned},
	{"RGBu5Au1n", nullptr, 4, 2, 2, 1, 1, 0, 0, IsColor | IsPixel | IsMixed | IsNorm | IsUnsigned},
	{"Ru5Gu6Bu5n", nullptr, 3, 2, 2, 1, 1, 0, 0, IsColor | IsPixel | IsMixed | IsNorm | IsUnsigned},
	{"RGBu10Au2", "rgb10_a2ui", 4, 4, 4, 1, 1, 0, 0, IsColor | IsPixel | IsMixed | IsUnsigned | IsInteger},
	{"RGBu10Au2n", "rgb10_a2", 4, 4, 4, 1, 1, 0, 0, IsColor | IsPixel | IsMixed | IsNorm | IsUnsigned},
	{"RGf11Bf10", "r11f_g11f_b10f", 3, 4, 4, 1, 1, 0, 0, IsColor | IsPixel | IsMixed | IsFloat | IsSigned},
	{"RGBf21", nullptr, 3, 8, 8, 1, 1, 0, 0, IsColor | IsPixel | IsMixed | IsFloat | IsSigned},
	{"BC1RGBu8n", nullptr, 3, 8, 8, 4, 4, 0, 0, IsColor | IsBlock | IsNorm | IsBC15 | IsUnsigned},
	{"BC1RGBu8ns", nullptr, 3, 8, 8, 4, 4, 0, 0, IsColor | IsBlock | IsNorm | IsSRGB | IsBC15 | IsUnsigned},
	{"BC1RGBAu8n", nullptr, 4, 8, 8, 4, 4, 0, 0, IsColor | IsBlock | IsNorm | IsBC15 | IsUnsigned},
	{"BC1RGBAu8ns", nullptr, 4, 8, 8, 4, 4, 0, 0, IsColor | IsBlock | IsNorm | IsSRGB | IsBC15 | IsUnsigned},
	{"BC2RGBAu8n", nullptr, 4, 16, 16, 4, 4, 0, 0, IsColor | IsBlock | IsNorm | IsBC15 | IsUnsigned},
	{"BC2RGBAu8ns", nullptr, 4, 16, 16, 4, 4, 0, 0, IsColor | IsBlock | IsNorm | IsSRGB | IsBC15 | IsUnsigned},
	{"BC3RGBAu8n", nullptr, 4, 16, 16, 4, 4, 0, 0, IsColor | IsBlock | IsNorm | IsBC15 | IsUnsigned},
	{"BC3RGBAu8ns", nullptr, 4, 16, 16, 4, 4, 0, 0, IsColor | IsBlock | IsNorm | IsSRGB | IsBC15 | IsUnsigned},
	{"BC4Ri8n", nullptr, 1, 8, 8, 4, 4, 0, 0, IsColor | IsBlock | IsNorm | IsBC15 | IsSigned},
	{"BC4Ru8n", nullptr, 1, 8, 8, 4, 4, 0, 0, IsColor | IsBlock | IsNorm | IsBC15 | IsUnsigned},
	{"BC5RGi8n", nullptr, 2, 16, 16, 4, 4, 0, 0, IsColor | IsBlock | IsNorm | IsBC15 | IsSigned},
	{"BC5RGu8n", nullptr, 2, 16, 16, 4, 4, 0, 0, IsColor | IsBlock | IsNorm | IsBC15 | IsUnsigned},
	{"BC6RGBf16s", nullptr, 3, 16, 16, 4, 4, 0, 0, IsColor | IsBlock | IsBC67 | IsFloat | IsSigned},
	{"BC6RGBf16u", nullptr, 3, 16, 16, 4, 4, 0, 0, IsColor | IsBlock | IsBC67 | IsFloat | IsUnsigned},
	{"BC7RGBAu8n", nullptr, 4, 16, 16, 4, 4, 0, 0, IsColor | IsBlock | IsNorm | IsBC67 | IsUnsigned},
	{"BC7RGBAu8ns", nullptr, 4, 16, 16, 4, 4, 0, 0, IsColor | IsBlock | IsNorm | IsSRGB | IsBC67 | IsUnsigned},
	{"EACRi8n", nullptr, 1, 8, 8, 4, 4, 0, 0, IsColor | IsBlock | IsNorm | IsETC2 | IsSigned},
	{"EACRu8n", nullptr, 1, 8, 8, 4, 4, 0, 0, IsColor | IsBlock | IsNorm | IsETC2 | IsUnsigned},
	{"EACRGi8n", nullptr, 2, 16, 16, 4, 4, 0, 0, IsColor | IsBlock | IsNorm | IsETC2 | IsSigned},
	{"EACRGu8n", nullptr, 2, 16, 16, 4, 4, 0, 0, IsColor | IsBlock | IsNorm | IsETC2 | IsUnsigned},
	{"ETC2RGBu8n", nullptr, 3, 8, 8, 4, 4, 0, 0, IsColor | IsBlock | IsNorm | IsETC2 | IsUnsigned},
	{"ETC2RGBu8ns", nullptr, 3, 8, 8, 4, 4, 0, 0, IsColor | IsBlock | IsNorm | IsSRGB | IsETC2 | IsUnsigned},
	{"ETC2RGBAu8n", nullptr, 4, 16, 16, 4, 4, 0, 0, IsColor | IsBlock | IsNorm | IsETC2 | IsUnsigned},
	{"ETC2RGBAu8ns", nullptr, 4, 16, 16, 4, 4, 0, 0, IsColor | IsBlock | IsNorm | IsSRGB | IsETC2 | IsUnsigned},
	{"ETC2RGBu8Au1n", nullptr, 4, 8, 8, 4, 4, 0, 0, IsColor | IsBlock | IsNorm | IsETC2 | IsUnsigned},
	{"ETC2RGBu8Au1ns", nullptr, 4, 8, 8, 4, 4, 0, 0, IsColor | IsBlock | IsNorm | IsSRGB | IsETC2 | IsUnsigned},
	{"ASTC44RGBAu8n", nullptr, 4, 16, 16, 4, 4, 0, 0, IsColor | IsBlock | IsNorm | IsASTC | IsUnsigned},
	{"ASTC44RGBAu8ns", nullptr, 4, 16, 16, 4, 4, 0, 0, IsColor | IsBlock | IsNorm | IsSRGB | IsASTC | IsUnsigned},
	{"ASTC44RGBAf16", nullptr, 4, 16, 16, 4, 4, 0, 0, IsColor | IsBlock | IsASTC | IsFloat | IsSigned},
	{"ASTC54RGBAu8n", nullptr, 4, 16, 16, 5, 4, 0, 0, IsColor | IsBlock | IsNorm | IsASTC | IsUnsigned},
	{"ASTC54RGBAu8ns", nullptr, 4, 16, 16, 5, 4, 0, 0, IsColor | IsBlock | IsNorm | IsSRGB | IsASTC | IsUnsigned},
	{"ASTC54RGBAf16", nullptr, 4, 16, 16, 5, 4, 0, 0, IsColor | IsBlock | IsASTC | IsFloat | IsSigned},
	{"ASTC55RGBAu8n", nullptr, 4, 16, 16, 5, 5, 0, 0, IsColor | IsBlock | IsNorm | IsASTC | IsUnsigned},
	{"ASTC55RGBAu8ns", nullptr, 4, 16, 16, 5, 5, 0, 0, IsColor | IsBlock | IsNorm | IsSRGB | IsASTC | IsUnsigned},
	{"ASTC55RGBAf16", nullptr, 4, 16, 16, 5, 5, 0, 0, IsColor | IsBlock | IsASTC | IsFloat | IsSigned},
	{"ASTC65RGBAu8n", nullptr, 4, 16, 16, 6, 5, 0, 0, IsColor | IsBlock | IsNorm | IsASTC | IsUnsigned},
	{"ASTC65RGBAu8ns", nullptr, 4, 16, 16, 6, 5, 0, 0, IsColor | IsBlock | IsNorm | IsSRGB | IsASTC | IsUnsigned},
	{"ASTC65RGBAf16", nullptr, 4, 16, 16, 6, 5, 0, 0, IsColor | IsBlock | IsASTC | IsFloat | IsSigned},
	{"ASTC66RGBAu8n", nullptr, 4, 16, 16, 6, 6, 0, 0, IsColor | IsBlock | IsNorm | IsASTC | IsUnsigned},
	{"ASTC66RGBAu8ns", nullptr, 4, 16, 16, 6, 6, 0, 0, IsColor | IsBlock | IsNorm | IsSRGB | IsASTC | IsUnsigned},
	{"ASTC66RGBAf16", nullptr, 4, 16, 16, 6, 6, 0, 0, IsColor | IsBlock | IsASTC | IsFloat | IsSigned},
	{"ASTC85RGBAu8n", nullptr, 4, 16, 16, 8, 5, 0, 0, IsColor | IsBlock | IsNorm | IsASTC | IsUnsigned},
	{"ASTC85RGBAu8ns", nullptr, 4, 16, 16, 8, 5, 0, 0, IsColor | IsBlock | IsNorm | IsSRGB | IsASTC | IsUnsigned},
	{"ASTC85RGBAf16", nullptr, 4, 16, 16, 8, 5, 0, 0, IsColor | IsBlock | IsASTC | IsFloat | IsSigned},
	{"ASTC86RGBAu8n", nullptr, 4, 16, 16, 8, 6, 0, 0, IsColor | IsBlock | IsNorm | IsASTC | IsUnsigned},
	{"ASTC86RGBAu8ns", nullptr, 4, 16, 16, 8, 6, 0, 0, IsColor | IsBlock | IsNorm | IsSRGB | IsASTC | IsUnsigned},
	{"ASTC86RGBAf16", nullptr, 4, 16, 16, 8, 6, 0, 0, IsColor | IsBlock | IsASTC | IsFloat | IsSigned},
	{"ASTC88RGBAu8n", nullptr, 4, 16, 16, 8, 8, 0, 0, IsColor | IsBlock | IsNorm | IsASTC | IsUnsigned},
	{"ASTC88RGBAu8ns", nullptr, 4, 16, 16, 8, 8, 0, 0, IsColor | IsBlock | IsNorm | IsSRGB | IsASTC | IsUnsigned},
	{"ASTC88RGBAf16", nullptr, 4, 16, 16, 8, 8, 0, 0, IsColor | IsBlock | IsASTC | IsFloat | IsSigned},
	{"Du16", nullptr, 1, 2, 2, 1, 1, 'u', 16, IsDepth | IsPixel | IsNorm | IsUnsigned},
	{"Du16Su8", nullptr, 2, 4, 4, 1, 1, 0, 0, IsDepth | IsPixel | IsStencil | IsNorm | IsUnsigned},
	{"Du24", nullptr, 1, 4, 4, 1, 1, 0, 0, IsDepth | IsPixel | IsNorm | IsUnsigned},
	{"Du24Su8", nullptr, 2, 4, 4, 1, 1, 0, 0, IsDepth | IsPixel | IsStencil | IsNorm | IsUnsigned},
	{"Df32", nullptr, 1, 4, 4, 1, 1, 'f', 32, IsDepth | IsPixel | IsFloat | IsSigned},
	{"Df32Su8", nullptr, 2, 8, 8, 1, 1, 0, 0, IsDepth | IsPixel | IsStencil | IsFloat | IsSigned},
};

// The bounds check every other lookup relies on: a value at or above FormatNumFormats gives
// nullptr instead of a read past the table. FormatUnknown is not treated specially here.
const FormatInfo *info(Format format) { return format < FormatNumFormats ? &formats[format] : nullptr; }

// True if at least one bit of flag is set in the row. The "Unknown" row has no flags, so it
// belongs to no class, just like an out-of-range value.
bool has(Format format, uint32_t flag) {
	const FormatInfo *f = info(format);
	return f != nullptr && (f->flags & flag) != 0;
}

// Tests the component type and width; a kind of 0 accepts any type. Depth formats with one typed
// component match as well, so "Du16" passes for 'u' and 16, and "Df32" for 'f' and 32.
bool component(Format format, char kind, uint32_t bits) {
	const FormatInfo *f = info(format);
	// The row's own kind is checked first so that the wildcard cannot accept a format without a
	// uniform component type.
	return f != nullptr && f->kind != 0 && (kind == 0 || f->kind == kind) && f->bits == bits;
}

// Last step of the conversions: turns a composed name into a Format, or into FormatUnknown if the
// table has no such combination.
Format find(const std::string &name) { return findFormatName(name.c_str()); }

// A plain format's name in parts: "RGBA" "u" "8" "n".
struct PlainName {
	std::string layout, kind, bits, suffix;
};

// Fills parts from the name of a plain format. Returns false and leaves parts untouched for mixed,
// block, depth, unknown and out-of-range formats. "RGBAu8ns" gives k = 4 and s = 6, hence "RGBA",
// "u", "8" and "ns"; "Rf32" has no 'n' and gives "R", "f", "32" and an empty suffix.
bool split(Format format, PlainName &parts) {
	const FormatInfo *f = info(format);
	if(f == nullptr || !(f->flags & IsPlain)) return false;
	std::string name = f->name;
	// Layout letters are upper case in all plain names, so the first of these lower case letters
	// is the component kind.
	size_t k = name.find_first_of("iuf");
	size_t s = name.find('n', k);
	parts.layout = name.substr(0, k);
	parts.kind = name.substr(k, 1);
	// The digits lie between the kind letter and the suffix, or run to the end of the name if
	// there is no suffix.
	parts.bits = name.substr(k + 1, (s == std::string::npos ? name.size() : s) - k - 1);
	parts.suffix = s == std::string::npos ? "" : name.substr(s);
	return true;
}

// Replaces every component kind letter a by b in a name ("BC4Ru8n" -> "BC4Ri8n").
Format swapKind(Format format, char a, char b) {
	const FormatInfo *f = info(format);
	if(f == nullptr || format == FormatUnknown) return FormatUnknown;
	std::string name = f->name;
	// Without a replacement the name would find the input format again. Tracking the change lets
	// the function report FormatUnknown instead, as for "Rf16" when an unsigned version is asked
	// for.
	bool changed = false;
	for(size_t i = 1; i < name.size(); i++) {
		// A kind letter is always followed by its bit count. Requiring a digit keeps suffix
		// letters out, such as the final 's' of "RGBAu8ns".
		if(name[i] == a && i + 1 < name.size() && name[i + 1] >= '0' && name[i + 1] <= '9') {
			name[i] = b;
			changed = true;
		}
	}
	// The BC6 names carry their sign as a last letter with no digit behind it, which the loop
	// skips: "BC6RGBf16u" becomes "BC6RGBf16s" here, and the next line does the reverse. The
	// length test keeps size() - 4 from wrapping around on short names.
	if(a == 'u' && name.size() > 4 && name.compare(name.size() - 4, 4, "f16u") == 0) name.back() = 's', changed = true;
	if(a == 's' && name.size() > 4 && name.compare(name.size() - 4, 4, "f16s") == 0) name.back() = 'u', changed = true;
	return changed ? find(name) : FormatUnknown;
}

// Changes the bits per component and keeps the layout. The kind and suffix are kept too where the
// table has such formats, otherwise a neighbouring kind is chosen. Only plain formats can be
// converted; others pass only if they already have the width.
Format toWidth(Format format, uint32_t width) {
	// a format of that width already, the one-component depth formats included
	if(component(format, 0, width)) return format;
	PlainName p;
	if(!split(format, p)) return FormatUnknown;
	// The table has no 8-bit floats, so they fall to unsigned normalized: "RGBAf16" at width 8
	// gives "RGBAu8n". At other widths the kind stays, so "Rf16" at 32 gives "Rf32".
	if(p.kind == "f") return width == 8 ? find(p.layout + "u8n") : find(p.layout + "f" + std::to_string(width));
	// There are no 32-bit normalized formats either, so these go to float: "RGBAu8n" and
	// "RGBAu8ns" both give "RGBAf32".
	if(width == 32 && !p.suffix.empty()) return find(p.layout + "f32");
	// The suffix goes along, so "RGu8n" at 16 gives "RGu16n", while "RGBAu8ns" at 16 asks for
	// "RGBAu16ns", which has no row, and ends as FormatUnknown.
	return find(p.layout + p.kind + std::to_string(width) + p.suffix);
}

} // namespace

// The result points to a string literal in the table: it stays valid for the whole run and must
// not be freed. Out-of-range values give nullptr, which needs a check before the result is used as
// a string.
const char *getFormatName(Format format) {
	const FormatInfo *f = info(format);
	return f != nullptr ? f->name : nullptr;
}

// Exact, case-sensitive linear search. A null or unmatched name gives FormatUnknown, which the
// conversions rely on as their failure result.
Format findFormatName(const char *name) {
	if(name == nullptr) return FormatUnknown;
	for(uint32_t i = 0; i < FormatNumFormats; i++) {
		if(std::strcmp(formats[i].name, name) == 0) return static_cast<Format>(i);
	}
	return FormatUnknown;
}

// nullptr has two causes here: the value is out of range, or the format has no GLSL name in the
// table.
const char *getGLSLFormatName(Format format) {
	const FormatInfo *f = info(format);
	return f != nullptr ? f->glsl : nullptr;
}

// Reverse of getGLSLFormatName(). Each qualifier occurs in one row only, so the first match is the
// only one.
Format findGLSLFormatName(const char *name) {
	if(name == nullptr) return FormatUnknown;
	for(uint32_t i = 0; i < FormatNumFormats; i++) {
		// Many rows have no qualifier, and strcmp() must not be given their null pointer.
		if(formats[i].glsl != nullptr && std::strcmp(formats[i].glsl, name) == 0) return static_cast<Format>(i);
	}
	return FormatUnknown;
}

// Generates one public predicate per class bit. Each is a plain has() call, so a new class needs a
// flag, its use in the table rows and one line below.
#define KALVOREN_FORMAT_CLASS(NAME, FLAG) \
	bool NAME(Format format) { return has(format, FLAG); }
// The generated functions must agree in name and signature with their declarations, since they are
// defined as free functions of this namespace.
KALVOREN_FORMAT_CLASS(isColorFormat, IsColor)
KALVOREN_FORMAT_CLASS(isDepthFormat, IsDepth)
KALVOREN_FORMAT_CLASS(isPixelFormat, IsPixel)
KALVOREN_FORMAT_CLASS(isPlainFormat, IsPlain)
KALVOREN_FORMAT_CLASS(isMixedFormat, IsMixed)
KALVOREN_FORMAT_CLASS(isBlockFormat, IsBlock)
KALVOREN_FORMAT_CLASS(isStencilFormat, IsStencil)
KALVOREN_FORMAT_CLASS(isNormFormat, IsNorm)
KALVOREN_FORMAT_CLASS(isSRGBFormat, IsSRGB)
KALVOREN_FORMAT_CLASS(isSignedFormat, IsSigned)
KALVOREN_FORMAT_CLASS(isUnsignedFormat, IsUnsigned)
KALVOREN_FORMAT_CLASS(isIntegerFormat, IsInteger)
KALVOREN_FORMAT_CLASS(isFloatFormat, IsFloat)
KALVOREN_FORMAT_CLASS(isBC15Format, IsBC15)
KALVOREN_FORMAT_CLASS(isBC67Format, IsBC67)
KALVOREN_FORMAT_CLASS(isETC2Format, IsETC2)
KALVOREN_FORMAT_CLASS(isASTCFormat, IsASTC)
#undef KALVOREN_FORMAT_CLASS

#define KALVOREN_FORMAT_WIDTH(NAME, KIND, BITS) \
	bool NAME(Format format) { return component(format, KIND, BITS); }
KALVOREN_FORMAT_WIDTH(isi8Format, 'i', 8)
KALVOREN_FORMAT_WIDTH(isu8Format, 'u', 8)
KALVOREN_FORMAT_WIDTH(is8BitFormat, 0, 8)
KALVOREN_FORMAT_WIDTH(isi16Format, 'i', 16)
KALVOREN_FORMAT_WIDTH(isu16Format, 'u', 16)
KALVOREN_FORMAT_WIDTH(isf16Format, 'f', 16)
KALVOREN_FORMAT_WIDTH(is16BitFormat, 0, 16)
KALVOREN_FORMAT_WIDTH(isi32Format, 'i', 32)
KALVOREN_FORMAT_WIDTH(isu32Format, 'u', 32)
KALVOREN_FORMAT_WIDTH(isf32Format, 'f', 32)
KALVOREN_FORMAT_WIDTH(is32BitFormat, 0, 32)
KALVOREN_FORMAT_WIDTH(isi64Format, 'i', 64)
KALVOREN_FORMAT_WIDTH(isu64Format, 'u', 64)
KALVOREN_FORMAT_WIDTH(isf64Format, 'f', 64)
KALVOREN_FORMAT_WIDTH(is64BitFormat, 0, 64)
#undef KALVOREN_FORMAT_WIDTH

Format toPixelFormat(Format format) {
	// Picks the uncompressed format that holds the decoded texels of a block format. Formats that
	// are not block compressed, depth formats and FormatUnknown included, are returned unchanged.
	const FormatInfo *f = info(format);
	if(f == nullptr) return FormatUnknown;
	if(!(f->flags & IsBlock)) return format;
	// the block family's prefix stripped: "BC1RGBAu8ns" -> "RGBAu8ns"
	std::string name = f->name;
	// No family prefix (BC, EAC, ETC2, ASTC with its digits) contains an 'R', so the first one
	// starts the layout. A block format named with another leading channel would break this.
	size_t start = name.find('R');
	std::string core = name.substr(start);
	// Both BC6 variants share one target, as the 16-bit float pixel formats have no sign suffix.
	// compare() clamps the length to the string, so short cores such as "Ri8n" simply do not
	// match.
	if(core.compare(0, 7, "RGBf16s") == 0 || core.compare(0, 7, "RGBf16u") == 0) core = "RGBf16";
	// "ETC2RGBu8Au1n" leaves "RGBu8Au1n", which is not a row. Its one-bit alpha is widened to a
	// full 8-bit channel, giving "RGBAu8n", or "RGBAu8ns" for the sRGB variant.
	if(core.compare(0, 7, "RGBu8Au") == 0) core = std::string("RGBAu8") + (f->flags & IsSRGB ? "ns" : "n");
	return find(core);
}

// Adds the "n" suffix to a plain integer format: "RGBAu8" gives "RGBAu8n". Formats already
// normalized, sRGB among them, come back as they are; floats are refused, and "Ru32" fails in the
// lookup because "Ru32n" has no row.
Format toNormFormat(Format format) {
	if(isNormFormat(format)) return format;
	PlainName p;
	if(!split(format, p) || p.kind == "f") return FormatUnknown;
	return find(p.layout + p.kind + p.bits + "n");
}

// Relies on each sRGB name being its linear name plus "s", for pixel and block formats alike:
// "BC7RGBAu8n" gives "BC7RGBAu8ns". Names without such a partner, like "Ru8n" or "RGBAf16", give
// FormatUnknown.
Format toSRGBFormat(Format format) {
	if(isSRGBFormat(format)) return format;
	const char *name = getFormatName(format);
	if(name == nullptr || format == FormatUnknown) return FormatUnknown;
	return find(std::string(name) + "s");
}

// Swaps the kind letter, so "BC4Ru8n" gives "BC4Ri8n". Nearly all float formats count as signed
// and return at once; "BC6RGBf16u" is the exception and is handled by the suffix step in
// swapKind(). "RGBAu8ns" has no signed partner and gives FormatUnknown.
Format toSignedFormat(Format format) {
	if(isSignedFormat(format)) return format;
	return swapKind(format, 'u', 'i');
}

Format toUnsignedFormat(Format format) {
	if(isUnsignedFormat(format)) return format;
	// Floats have no 'i' to replace; their sign can only sit in the BC6 suffix. "BC6RGBf16s" gives
	// "BC6RGBf16u", and every other signed float ends as FormatUnknown.
	if(isFloatFormat(format)) return swapKind(format, 's', 'u');
	return swapKind(format, 'i', 'u');
}

// Keeps layout and width and drops any suffix, so "RGu16n" gives "RGf16". Non-float formats that
// are not plain give FormatUnknown.
Format toFloatFormat(Format format) {
	if(isFloatFormat(format)) return format;
	PlainName p;
	if(!split(format, p)) return FormatUnknown;
	// 16 bits is the narrowest float in the plain formats, so 8-bit components are widened:
	// "RGBAu8n" gives "RGBAf16".
	std::string bits = p.bits == "8" ? "16" : p.bits;
	return find(p.layout + "f" + bits);
}

Format to8BitFormat(Format format) { return toWidth(format, 8); }
Format to16BitFormat(Format format) { return toWidth(format, 16); }
Format to32BitFormat(Format format) { return toWidth(format, 32); }

// Replaces the layout and keeps kind, width and suffix: "RGBAu8n" with 2 gives "RGu8n". The old
// layout is not consulted, so "BGRAu8n" with 4 gives "RGBAu8n".
Format toFormatComponents(Format format, uint32_t components) {
	static const char *const layouts[] = {"R", "RG", "RGB", "RGBA"};
	PlainName p;
	// The range check protects the layouts index below, which is components - 1 and would wrap
	// around for 0.
	if(components < 1 || components > 4 || !split(format, p)) return FormatUnknown;
	return find(layouts[components - 1] + p.kind + p.bits + p.suffix);
}

// Generates one getter per numeric field, returning 0 for an out-of-range value.
#define KALVOREN_FORMAT_SIZE(NAME, FIELD) \
	uint32_t NAME(Format format) { \
		const FormatInfo *f = info(format); \
		return f != nullptr ? f->FIELD : 0; \
	}
// The "Unknown" row yields 0 from these getters too, block width and height included, so test the
// result before dividing by it.
KALVOREN_FORMAT_SIZE(getFormatComponents, components)
KALVOREN_FORMAT_SIZE(getFormatPixelSize, pixel_size)
KALVOREN_FORMAT_SIZE(getFormatBlockSize, block_size)
KALVOREN_FORMAT_SIZE(getFormatBlockWidth, block_width)
KALVOREN_FORMAT_SIZE(getFormatBlockHeight, block_height)
#undef KALVOREN_FORMAT_SIZE

} // namespace Kalvoren
