/*
 * Answers questions about texture and pixel formats (name, channels, storage size, block shape,
 * kind of number) from one constant table. The table has a row for each Format value, and the
 * value itself is the row number, so a query is an array access followed by a test of the row's
 * kind or flags. Two functions go the other way and search the rows from the first real format on:
 * one by name, one by channel count. Nothing here changes after compilation, so the functions need
 * no lock and no order of calls.
 */
#include <Kalvoren/Format.h>

#include <cstring>

namespace Kalvoren {

namespace {

// How the stored bits are read as numbers. SRGB is a kind of its own, so a test for normalised or
// unsigned formats has to name it beside UnsignedNorm, or the sRGB rows drop out of it.
enum class Kind : uint8_t { None, Signed, Unsigned, Float, SignedNorm, UnsignedNorm, SRGB };

// Each row but Unknown has exactly one of Plain, Mixed, Block and Depth. The other flags only
// refine these: Stencil appears only together with Depth, and the compression families (BC15 to
// ASTC) only together with Block. The queries below lean on this, as isColorFormat does when it
// tests Depth alone.
enum : uint32_t {
	Plain = 1u << 0,
	Mixed = 1u << 1,
	Block = 1u << 2,
	Depth = 1u << 3,
	Stencil = 1u << 4,
	BC15 = 1u << 5,
	BC67 = 1u << 6,
	EAC = 1u << 7,
	ETC2 = 1u << 8,
	ASTC = 1u << 9,
};

// What is known of one format. In a plain row the numbers depend on each other: size is components
// * bits / 8, so RGBf16 has 3 * 16 / 8 = 6 bytes. In other rows bits is 0 and size has to be given
// by itself.
struct Info {
	const char *name;
	// A stencil counts as a component: Du24 has 1 and Du24Su8 has 2, though both take 4 bytes.
	uint32_t components;
	// bytes of a pixel, or of a block for block formats
	uint32_t size;
	// Pixels that one unit of size covers: 1 by 1 for plain, mixed and depth formats, 0 by 0 for
	// Unknown.
	uint32_t block_width;
	uint32_t block_height;
	// For a format with depth and stencil this describes the depth part, so Df32Su8 is Float.
	Kind kind;
	// the bits of one channel of a plain format
	uint32_t bits;
	uint32_t flags;
};

// Rows stand in the order of the Format values, as they are found by index. A new format goes at
// the same position here as in the enumeration; two rows swapped would still compile, and each
// would then answer for the other. The names are also what findFormatName compares with, so
// changing one changes which strings it accepts.
constexpr Info formats[] = {
	{"Unknown", 0, 0, 0, 0, Kind::None, 0, 0},
	{"Ri8", 1, 1, 1, 1, Kind::Signed, 8, Plain},
	{"Ru8", 1, 1, 1, 1, Kind::Unsigned, 8, Plain},
	{"Ri8n", 1, 1, 1, 1, Kind::SignedNorm, 8, Plain},
	{"Ru8n", 1, 1, 1, 1, Kind::UnsignedNorm, 8, Plain},
	{"RGi8", 2, 2, 1, 1, Kind::Signed, 8, Plain},
	{"RGu8", 2, 2, 1, 1, Kind::Unsigned, 8, Plain},
	{"RGi8n", 2, 2, 1, 1, Kind::SignedNorm, 8, Plain},
	{"RGu8n", 2, 2, 1, 1, Kind::UnsignedNorm, 8, Plain},
	{"RGBi8", 3, 3, 1, 1, Kind::Signed, 8, Plain},
	{"RGBu8", 3, 3, 1, 1, Kind::Unsigned, 8, Plain},
	{"RGBi8n", 3, 3, 1, 1, Kind::SignedNorm, 8, Plain},
	{"RGBu8n", 3, 3, 1, 1, Kind::UnsignedNorm, 8, Plain},
	{"RGBu8ns", 3, 3, 1, 1, Kind::SRGB, 8, Plain},
	{"RGBAi8", 4, 4, 1, 1, Kind::Signed, 8, Plain},
	{"RGBAu8", 4, 4, 1, 1, Kind::Unsigned, 8, Plain},
	{"RGBAi8n", 4, 4, 1, 1, Kind::SignedNorm, 8, Plain},
	{"RGBAu8n", 4, 4, 1, 1, Kind::UnsignedNorm, 8, Plain},
	{"RGBAu8ns", 4, 4, 1, 1, Kind::SRGB, 8, Plain},
	{"BGRAu8n", 4, 4, 1, 1, Kind::UnsignedNorm, 8, Plain},
	{"BGRAu8ns", 4, 4, 1, 1, Kind::SRGB, 8, Plain},
	{"Ri16", 1, 2, 1, 1, Kind::Signed, 16, Plain},
	{"Ru16", 1, 2, 1, 1, Kind::Unsigned, 16, Plain},
	{"Ri16n", 1, 2, 1, 1, Kind::SignedNorm, 16, Plain},
	{"Ru16n", 1, 2, 1, 1, Kind::UnsignedNorm, 16, Plain},
	{"Rf16", 1, 2, 1, 1, Kind::Float, 16, Plain},
	{"RGi16", 2, 4, 1, 1, Kind::Signed, 16, Plain},
	{"RGu16", 2, 4, 1, 1, Kind::Unsigned, 16, Plain},
	{"RGi16n", 2, 4, 1, 1, Kind::SignedNorm, 16, Plain},
	{"RGu16n", 2, 4, 1, 1, Kind::UnsignedNorm, 16, Plain},
	{"RGf16", 2, 4, 1, 1, Kind::Float, 16, Plain},
	{"RGBi16", 3, 6, 1, 1, Kind::Signed, 16, Plain},
	{"RGBu16", 3, 6, 1, 1, Kind::Unsigned, 16, Plain},
	{"RGBi16n", 3, 6, 1, 1, Kind::SignedNorm, 16, Plain},
	{"RGBu16n", 3, 6, 1, 1, Kind::UnsignedNorm, 16, Plain},
	{"RGBf16", 3, 6, 1, 1, Kind::Float, 16, Plain},
	{"RGBAi16", 4, 8, 1, 1, Kind::Signed, 16, Plain},
	{"RGBAu16", 4, 8, 1, 1, Kind::Unsigned, 16, Plain},
	{"RGBAi16n", 4, 8, 1, 1, Kind::SignedNorm, 16, Plain},
	{"RGBAu16n", 4, 8, 1, 1, Kind::UnsignedNorm, 16, Plain},
	{"RGBAf16", 4, 8, 1, 1, Kind::Float, 16, Plain},
	{"Ri32", 1, 4, 1, 1, Kind::Signed, 32, Plain},
	{"Ru32", 1, 4, 1, 1, Kind::Unsigned, 32, Plain},
	{"Rf32", 1, 4, 1, 1, Kind::Float, 32, Plain},
	{"RGi32", 2, 8, 1, 1, Kind::Signed, 32, Plain},
	{"RGu32", 2, 8, 1, 1, Kind::Unsigned, 32, Plain},
	{"RGf32", 2, 8, 1, 1, Kind::Float, 32, Plain},
	{"RGBi32", 3, 12, 1, 1, Kind::Signed, 32, Plain},
	{"RGBu32", 3, 12, 1, 1, Kind::Unsigned, 32, Plain},
	{"RGBf32", 3, 12, 1, 1, Kind::Float, 32, Plain},
	{"RGBAi32", 4, 16, 1, 1, Kind::Signed, 32, Plain},
	{"RGBAu32", 4, 16, 1, 1, Kind::Unsigned, 32, Plain},
	{"RGBAf32", 4, 16, 1, 1, Kind::Float, 32, Plain},
	{"Ri64", 1, 8, 1, 1, Kind::Signed, 64, Plain},
	{"Ru64", 1, 8, 1, 1, Kind::Unsigned, 64, Plain},
	{"Rf64", 1, 8, 1, 1, Kind::Float, 64, Plain},
	{"RGi64", 2, 16, 1, 1, Kind::Signed, 64, Plain},
	{"RGu64", 2, 16, 1, 1, Kind::Unsigned, 64, Plain},
	{"RGf64", 2, 16, 1, 1, Kind::Float, 64, Plain},
	{"RGBi64", 3, 24, 1, 1, Kind::Signed, 64, Plain},
	{"RGBu64", 3, 24, 1, 1, Kind::Unsigned, 64, Plain},
	{"RGBf64", 3, 24, 1, 1, Kind::Float, 64, Plain},
	{"RGBAi64", 4, 32, 1, 1, Kind::Signed, 64, Plain},
	{"RGBAu64", 4, 32, 1, 1, Kind::Unsigned, 64, Plain},
	{"RGBAf64", 4, 32, 1, 1, Kind::Float, 64, Plain},
	{"RGBAu4n", 4, 2, 1, 1, Kind::UnsignedNorm, 0, Mixed},
	{"RGBu5Au1n", 4, 2, 1, 1, Kind::UnsignedNorm, 0, Mixed},
	{"Ru5Gu6Bu5n", 3, 2, 1, 1, Kind::UnsignedNorm, 0, Mixed},
	{"RGBu10Au2", 4, 4, 1, 1, Kind::Unsigned, 0, Mixed},
	{"RGBu10Au2n", 4, 4, 1, 1, Kind::UnsignedNorm, 0, Mixed},
	{"RGf11Bf10", 3, 4, 1, 1, Kind::Float, 0, Mixed},
	{"RGBf21", 3, 8, 1, 1, Kind::Float, 0, Mixed},
	{"BC1RGBu8n", 3, 8, 4, 4, Kind::UnsignedNorm, 0, Block | BC15},
	{"BC1RGBu8ns", 3, 8, 4, 4, Kind::SRGB, 0, Block | BC15},
	{"BC1RGBAu8n", 4, 8, 4, 4, Kind::UnsignedNorm, 0, Block | BC15},
	{"BC1RGBAu8ns", 4, 8, 4, 4, Kind::SRGB, 0, Block | BC15},
	{"BC2RGBAu8n", 4, 16, 4, 4, Kind::UnsignedNorm, 0, Block | BC15},
	{"BC2RGBAu8ns", 4, 16, 4, 4, Kind::SRGB, 0, Block | BC15},
	{"BC3RGBAu8n", 4, 16, 4, 4, Kind::UnsignedNorm, 0, Block | BC15},
	{"BC3RGBAu8ns", 4, 16, 4, 4, Kind::SRGB, 0, Block | BC15},
	{"BC4Ri8n", 1, 8, 4, 4, Kind::SignedNorm, 0, Block | BC15},
	{"BC4Ru8n", 1, 8, 4, 4, Kind::UnsignedNorm, 0, Block | BC15},
	{"BC5RGi8n", 2, 16, 4, 4, Kind::SignedNorm, 0, Block | BC15},
	{"BC5RGu8n", 2, 16, 4, 4, Kind::UnsignedNorm, 0, Block | BC15},
	{"BC6RGBf16s", 3, 16, 4, 4, Kind::Float, 0, Block | BC67},
	{"BC6RGBf16u", 3, 16, 4, 4, Kind::Float, 0, Block | BC67},
	{"BC7RGBAu8n", 4, 16, 4, 4, Kind::UnsignedNorm, 0, Block | BC67},
	{"BC7RGBAu8ns", 4, 16, 4, 4, Kind::SRGB, 0, Block | BC67},
	{"EACRi8n", 1, 8, 4, 4, Kind::SignedNorm, 0, Block | EAC},
	{"EACRu8n", 1, 8, 4, 4, Kind::UnsignedNorm, 0, Block | EAC},
	{"EACRGi8n", 2, 16, 4, 4, Kind::SignedNorm, 0, Block | EAC},
	{"EACRGu8n", 2, 16, 4, 4, Kind::UnsignedNorm, 0, Block | EAC},
	{"ETC2RGBu8n", 3, 8, 4, 4, Kind::UnsignedNorm, 0, Block | ETC2},
	{"ETC2RGBu8ns", 3, 8, 4, 4, Kind::SRGB, 0, Block | ETC2},
	{"ETC2RGBAu8n", 4, 16, 4, 4, Kind::UnsignedNorm, 0, Block | ETC2},
	{"ETC2RGBAu8ns", 4, 16, 4, 4, Kind::SRGB, 0, Block | ETC2},
	{"ETC2RGBu8Au1n", 4, 8, 4, 4, Kind::UnsignedNorm, 0, Block | ETC2},
	{"ETC2RGBu8Au1ns", 4, 8, 4, 4, Kind::SRGB, 0, Block | ETC2},
	{"ASTC44RGBAu8n", 4, 16, 4, 4, Kind::UnsignedNorm, 0, Block | ASTC},
	{"ASTC44RGBAu8ns", 4, 16, 4, 4, Kind::SRGB, 0, Block | ASTC},
	{"ASTC44RGBAf16", 4, 16, 4, 4, Kind::Float, 0, Block | ASTC},
	{"ASTC54RGBAu8n", 4, 16, 5, 4, Kind::UnsignedNorm, 0, Block | ASTC},
	{"ASTC54RGBAu8ns", 4, 16, 5, 4, Kind::SRGB, 0, Block | ASTC},
	{"ASTC54RGBAf16", 4, 16, 5, 4, Kind::Float, 0, Block | ASTC},
	{"ASTC55RGBAu8n", 4, 16, 5, 5, Kind::UnsignedNorm, 0, Block | ASTC},
	{"ASTC55RGBAu8ns", 4, 16, 5, 5, Kind::SRGB, 0, Block | ASTC},
	{"ASTC55RGBAf16", 4, 16, 5, 5, Kind::Float, 0, Block | ASTC},
	{"ASTC65RGBAu8n", 4, 16, 6, 5, Kind::UnsignedNorm, 0, Block | ASTC},
	{"ASTC65RGBAu8ns", 4, 16, 6, 5, Kind::SRGB, 0, Block | ASTC},
	{"ASTC65RGBAf16", 4, 16, 6, 5, Kind::Float, 0, Block | ASTC},
	{"ASTC66RGBAu8n", 4, 16, 6, 6, Kind::UnsignedNorm, 0, Block | ASTC},
	{"ASTC66RGBAu8ns", 4, 16, 6, 6, Kind::SRGB, 0, Block | ASTC},
	{"ASTC66RGBAf16", 4, 16, 6, 6, Kind::Float, 0, Block | ASTC},
	{"ASTC85RGBAu8n", 4, 16, 8, 5, Kind::UnsignedNorm, 0, Block | ASTC},
	{"ASTC85RGBAu8ns", 4, 16, 8, 5, Kind::SRGB, 0, Block | ASTC},
	{"ASTC85RGBAf16", 4, 16, 8, 5, Kind::Float, 0, Block | ASTC},
	{"ASTC86RGBAu8n", 4, 16, 8, 6, Kind::UnsignedNorm, 0, Block | ASTC},
	{"ASTC86RGBAu8ns", 4, 16, 8, 6, Kind::SRGB, 0, Block | ASTC},
	{"ASTC86RGBAf16", 4, 16, 8, 6, Kind::Float, 0, Block | ASTC},
	{"ASTC88RGBAu8n", 4, 16, 8, 8, Kind::UnsignedNorm, 0, Block | ASTC},
	{"ASTC88RGBAu8ns", 4, 16, 8, 8, Kind::SRGB, 0, Block | ASTC},
	{"ASTC88RGBAf16", 4, 16, 8, 8, Kind::Float, 0, Block | ASTC},
	{"Du16", 1, 2, 1, 1, Kind::UnsignedNorm, 0, Depth},
	{"Du16Su8", 2, 4, 1, 1, Kind::UnsignedNorm, 0, Depth | Stencil},
	{"Du24", 1, 4, 1, 1, Kind::UnsignedNorm, 0, Depth},
	{"Du24Su8", 2, 4, 1, 1, Kind::UnsignedNorm, 0, Depth | Stencil},
	{"Df32", 1, 4, 1, 1, Kind::Float, 0, Depth},
	{"Df32Su8", 2, 8, 1, 1, Kind::Float, 0, Depth | Stencil},
};
// Catches a row added or left out on one side only. It compares counts, not order.
static_assert(sizeof(formats) / sizeof(formats[0]) == FormatNumFormats);

// A value past the end takes row 0, Unknown, instead of reading beyond the table.
const Info &info(Format format) { return formats[format < FormatNumFormats ? format : FormatUnknown]; }

// Whether the format is plain, has channels of this width and is of kind a or b. A caller with one
// kind to accept passes it twice. Since Plain is required, Du16 is not a 16-bit format here, nor
// Df32 a 32-bit one.
bool plain(Format format, Kind a, Kind b, uint32_t bits) {
	const Info &i = info(format);
	return (i.flags & Plain) && i.bits == bits && (i.kind == a || i.kind == b);
}

} // namespace

// The string is a literal in the table: it lasts as long as the program and must not be freed. It
// comes without the "Format" prefix, and findFormatName takes it back as it is.
const char *getFormatName(Format format) { return info(format).name; }

// Finds the format whose name matches exactly, case included. FormatUnknown is the answer for
// null, for a name that is not in the table and for "Unknown" itself, so a caller can't tell these
// apart by the result.
Format findFormatName(const char *name) {
	if(name == nullptr) return FormatUnknown;
	// The prefix is optional and dropped once: "FormatRGBAu8n" and "RGBAu8n" find the same row.
	if(std::strncmp(name, "Format", 6) == 0) name += 6;
	for(uint32_t i = 1; i < FormatNumFormats; i++) {
		if(std::strcmp(formats[i].name, name) == 0) return Format(i);
	}
	return FormatUnknown;
}

uint32_t getFormatComponents(Format format) { return info(format).components; }
// For a block format this is the size of a whole block, not of a pixel: BC1RGBu8n gives 8, for 16
// pixels.
uint32_t getFormatPixelSize(Format format) { return info(format).size; }
// 0 tells that the format has no blocks, whereas the width and height below are 1 for such
// formats.
uint32_t getFormatBlockSize(Format format) { return (info(format).flags & Block) ? info(format).size : 0; }
// Sizes of images follow from width, height and size by rounding up to whole blocks: 10 by 10
// pixels in ASTC54RGBAu8n are 2 by 3 blocks of 16 bytes, 96 in all. The same sum works for pixel
// formats with their 1 by 1 blocks, but FormatUnknown gives 0, so it must be ruled out before
// dividing.
uint32_t getFormatBlockWidth(Format format) { return info(format).block_width; }
uint32_t getFormatBlockHeight(Format format) { return info(format).block_height; }

bool isColorFormat(Format format) { return format != FormatUnknown && !(info(format).flags & Depth); }
bool isDepthFormat(Format format) { return (info(format).flags & Depth) != 0; }
bool isStencilFormat(Format format) { return (info(format).flags & Stencil) != 0; }
bool isPlainFormat(Format format) { return (info(format).flags & Plain) != 0; }
bool isMixedFormat(Format format) { return (info(format).flags & Mixed) != 0; }
bool isBlockFormat(Format format) { return (info(format).flags & Block) != 0; }
// Depth formats are left out, though they too store each pixel by itself.
bool isPixelFormat(Format format) { return (info(format).flags & (Plain | Mixed)) != 0; }
// True also for block and depth formats that hold normalised values, such as BC7RGBAu8n and Du16.
bool isNormFormat(Format format) {
	Kind kind = info(format).kind;
	return kind == Kind::SignedNorm || kind == Kind::UnsignedNorm || kind == Kind::SRGB;
}
bool isSRGBFormat(Format format) { return info(format).kind == Kind::SRGB; }
// Float formats count neither as signed here nor as unsigned below, so one answer is not the
// opposite of the other.
bool isSignedFormat(Format format) { return info(format).kind == Kind::Signed || info(format).kind == Kind::SignedNorm; }
bool isUnsignedFormat(Format format) {
	Kind kind = info(format).kind;
	return kind == Kind::Unsigned || kind == Kind::UnsignedNorm || kind == Kind::SRGB;
}
// Only values read as whole numbers; normalised formats are stored as integers but are not
// counted.
bool isIntegerFormat(Format format) { return info(format).kind == Kind::Signed || info(format).kind == Kind::Unsigned; }
bool isFloatFormat(Format format) { return info(format).kind == Kind::Float; }

bool isi8Format(Format format) { return plain(format, Kind::Signed, Kind::SignedNorm, 8); }
// The helper takes two kinds at most, so sRGB needs a second call.
bool isu8Format(Format format) { return plain(format, Kind::Unsigned, Kind::UnsignedNorm, 8) || plain(format, Kind::SRGB, Kind::SRGB, 8); }
bool is8BitFormat(Format format) { return isi8Format(format) || isu8Format(format); }
bool isi16Format(Format format) { return plain(format, Kind::Signed, Kind::SignedNorm, 16); }
bool isu16Format(Format format) { return plain(format, Kind::Unsigned, Kind::UnsignedNorm, 16); }
bool isf16Format(Format format) { return plain(format, Kind::Float, Kind::Float, 16); }
bool is16BitFormat(Format format) { return isi16Format(format) || isu16Format(format) || isf16Format(format); }
// The table has normalised plain formats of 8 and 16 bits only, so from 32 bits on a single kind
// is tested.
bool isi32Format(Format format) { return plain(format, Kind::Signed, Kind::Signed, 32); }
bool isu32Format(Format format) { return plain(format, Kind::Unsigned, Kind::Unsigned, 32); }
bool isf32Format(Format format) { return plain(format, Kind::Float, Kind::Float, 32); }
bool is32BitFormat(Format format) { return isi32Format(format) || isu32Format(format) || isf32Format(format); }
bool isi64Format(Format format) { return plain(format, Kind::Signed, Kind::Signed, 64); }
bool isu64Format(Format format) { return plain(format, Kind::Unsigned, Kind::Unsigned, 64); }
bool isf64Format(Format format) { return plain(format, Kind::Float, Kind::Float, 64); }
bool is64BitFormat(Format format) { return isi64Format(format) || isu64Format(format) || isf64Format(format); }

bool isBC15Format(Format format) { return (info(format).flags & BC15) != 0; }
bool isBC67Format(Format format) { return (info(format).flags & BC67) != 0; }
// Takes in the one- and two-channel EAC formats as well, which carry a flag of their own.
bool isETC2Format(Format format) { return (info(format).flags & (ETC2 | EAC)) != 0; }
bool isASTCFormat(Format format) { return (info(format).flags & ASTC) != 0; }

// Finds the plain format with the same kind and channel width but another number of channels:
// RGBAf16 with 1 gives Rf16. Where the table has no such row the result is FormatUnknown, as for
// RGBu8ns with 2, so callers have to check it.
Format toFormatComponents(Format format, uint32_t components) {
	const Info &from = info(format);
	// Mixed, block and depth formats have no single channel width to carry over, so they end here,
	// as Unknown does.
	if(!(from.flags & Plain) || components == 0 || components > 4) return FormatUnknown;
	for(uint32_t i = 1; i < FormatNumFormats; i++) {
		const Info &to = formats[i];
		// The test of the first letter keeps the BGRA rows from being chosen, wherever they stand
		// in the table. BGRAu8n with 4 therefore gives RGBAu8n, not itself: the order of the
		// channels changes, and the pixels have to be swapped to match.
		if((to.flags & Plain) && to.kind == from.kind && to.bits == from.bits && to.components == components && to.name[0] == 'R') return Format(i);
	}
	return FormatUnknown;
}

} // namespace Kalvoren
