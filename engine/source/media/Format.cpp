/*
 * Answers questions about pixel, block and depth formats from one table, built on first use and
 * constant afterwards. makeTable fills an Entry per format: plain ones are parsed from their
 * names, packed and depth ones are listed field by field, and block ones come from ranges of the
 * enumeration. The is and get functions read that entry. Most conversions alter parts of a name
 * and look the result up again, so a combination without a name yields FormatUnknown. The names
 * must therefore keep both their spelling and the order of the enumeration.
 */
#include <Kalvoren/Format.h>

#include <array>
#include <cstring>
#include <string>

namespace Kalvoren {

namespace {

// Combined in Entry::flags. Plain, Mixed and Block describe the storage, the others the content or
// the compression family; a format has several at once, such as Color | Plain | Norm | Unsigned
// for RGBAu8n.
enum : uint32_t {
	Color = 1u << 0,
	Depth = 1u << 1,
	Stencil = 1u << 2,
	Plain = 1u << 3,
	Mixed = 1u << 4,
	Block = 1u << 5,
	Norm = 1u << 6,
	SRGB = 1u << 7,
	Signed = 1u << 8,
	Unsigned = 1u << 9,
	Integer = 1u << 10,
	Floating = 1u << 11,
	BC15 = 1u << 12,
	BC67 = 1u << 13,
	ETC2 = 1u << 14,
	ASTC = 1u << 15,
};

// The defaults are the answers for what a format lacks: block formats keep a pixel_size of 0 and
// an empty layout, and formats with no GLSL name keep an empty string.
struct Entry {
	const char *name = "";
	std::string glsl;
	uint32_t components = 0;
	uint32_t pixel_size = 0;
	uint32_t block_size = 0;
	uint32_t block_width = 0;
	uint32_t block_height = 0;
	uint32_t flags = 0;
	// plain formats: the component kind ('i', 'u', 'f') and width in bits
	char kind = 0;
	uint32_t bits = 0;
	// The format this one converts through: itself for uncompressed formats, an uncompressed one
	// for block formats.
	Format pixel = FormatUnknown;
	FormatLayout layout;
};

// Every name, in the order of the enumeration.
constexpr const char *Names[FormatNumFormats] = {
	"Unknown",
	"Ri8", "Ru8", "Ri8n", "Ru8n", "RGi8", "RGu8", "RGi8n", "RGu8n",
	"RGBi8", "RGBu8", "RGBi8n", "RGBu8n", "RGBu8ns", "RGBAi8", "RGBAu8", "RGBAi8n", "RGBAu8n", "RGBAu8ns",
	"BGRAu8n", "BGRAu8ns",
	"Ri16", "Ru16", "Ri16n", "Ru16n", "Rf16", "RGi16", "RGu16", "RGi16n", "RGu16n", "RGf16",
	"RGBi16", "RGBu16", "RGBi16n", "RGBu16n", "RGBf16", "RGBAi16", "RGBAu16", "RGBAi16n", "RGBAu16n", "RGBAf16",
	"Ri32", "Ru32", "Rf32", "RGi32", "RGu32", "RGf32", "RGBi32", "RGBu32", "RGBf32", "RGBAi32", "RGBAu32", "RGBAf32",
	"Ri64", "Ru64", "Rf64", "RGi64", "RGu64", "RGf64", "RGBi64", "RGBu64", "RGBf64", "RGBAi64", "RGBAu64", "RGBAf64",
	"RGBAu4n", "RGBu5Au1n", "Ru5Gu6Bu5n", "RGBu10Au2", "RGBu10Au2n", "RGf11Bf10", "RGBf21",
	"BC1RGBu8n", "BC1RGBu8ns", "BC1RGBAu8n", "BC1RGBAu8ns", "BC2RGBAu8n", "BC2RGBAu8ns", "BC3RGBAu8n", "BC3RGBAu8ns",
	"BC4Ri8n", "BC4Ru8n", "BC5RGi8n", "BC5RGu8n", "BC6RGBf16s", "BC6RGBf16u", "BC7RGBAu8n", "BC7RGBAu8ns",
	"EACRi8n", "EACRu8n", "EACRGi8n", "EACRGu8n",
	"ETC2RGBu8n", "ETC2RGBu8ns", "ETC2RGBAu8n", "ETC2RGBAu8ns", "ETC2RGBu8Au1n", "ETC2RGBu8Au1ns",
	"ASTC44RGBAu8n", "ASTC44RGBAu8ns", "ASTC44RGBAf16", "ASTC54RGBAu8n", "ASTC54RGBAu8ns", "ASTC54RGBAf16",
	"ASTC55RGBAu8n", "ASTC55RGBAu8ns", "ASTC55RGBAf16", "ASTC65RGBAu8n", "ASTC65RGBAu8ns", "ASTC65RGBAf16",
	"ASTC66RGBAu8n", "ASTC66RGBAu8ns", "ASTC66RGBAf16", "ASTC85RGBAu8n", "ASTC85RGBAu8ns", "ASTC85RGBAf16",
	"ASTC86RGBAu8n", "ASTC86RGBAu8ns", "ASTC86RGBAf16", "ASTC88RGBAu8n", "ASTC88RGBAu8ns", "ASTC88RGBAf16",
	"Du16", "Du16Su8", "Du24", "Du24Su8", "Df32", "Df32Su8",
};

uint32_t kindFlags(char kind, bool norm) {
	// Norm replaces Integer, so normalized formats are not integer formats. Plain floats get
	// neither Signed nor Unsigned: 'f' gives Floating alone.
	uint32_t flags = norm ? Norm : (kind == 'f' ? Floating : Integer);
	if(kind == 'i') flags |= Signed;
	if(kind == 'u') flags |= Unsigned;
	return flags;
}

FormatField::Type fieldType(char kind, bool norm) {
	if(kind == 'f') return FormatField::Float;
	if(kind == 'i') return norm ? FormatField::SNorm : FormatField::SInt;
	return norm ? FormatField::UNorm : FormatField::UInt;
}

// Plain formats are read from their names: channels, component kind, bits, n, s.
void setPlain(Entry &entry) {
	const char *name = entry.name;
	// The count ends at the lower-case kind letter: "RGBAu8ns" gives 4.
	size_t channels = std::strspn(name, "RGBA");
	bool bgra = std::strncmp(name, "BGRA", 4) == 0;
	if(bgra) channels = 4;
	const char *p = name + channels;
	entry.kind = *p++;
	// strtoul also moves p past the digits. For "RGBAu8ns" the kind is 'u', bits becomes 8 and p
	// stops at "ns", which the next two lines read.
	entry.bits = uint32_t(std::strtoul(p, const_cast<char **>(&p), 10));
	bool norm = *p == 'n';
	// p[1] is read just after *p proved to be 'n', so it is at worst the terminator.
	bool srgb = norm && p[1] == 's';
	entry.components = uint32_t(channels);
	// RGBf16 gives 3 * 16 / 8 = 6 bytes.
	entry.pixel_size = entry.components * entry.bits / 8;
	entry.block_size = entry.pixel_size;
	// A 1x1 block lets block arithmetic work for plain formats as well.
	entry.block_width = entry.block_height = 1;
	entry.flags = Color | Plain | kindFlags(entry.kind, norm) | (srgb ? SRGB : 0u);
	entry.layout.fields = entry.components;
	for(uint32_t i = 0; i < entry.components; i++) {
		// Fields are listed in memory order, while channel says which colour they hold. For BGRA
		// the first three map to 2, 1, 0 and alpha stays 3.
		uint8_t channel = uint8_t(bgra && i < 3 ? 2 - i : i);
		// The largest bit offset is 3 * 64 = 192, for the last channel of a 64-bit RGBA format,
		// which still fits in a byte.
		entry.layout.field[i] = {channel, uint8_t(fieldType(entry.kind, norm)), uint8_t(i * entry.bits), uint8_t(entry.bits)};
	}
	// GLSL has no three-component image formats, no 64-bit float images and no sRGB images
	if(channels != 3 && !bgra && !srgb && !(entry.kind == 'f' && entry.bits == 64) && !(entry.bits == 64 && channels != 1)) {
		static const char *const glsl_channels[] = {"", "r", "rg", "", "rgba"};
		// The size follows the channels, then a suffix: RGi16n gives "rg16_snorm", Ru32 gives
		// "r32ui", Rf16 gives "r16f" and RGBAu8n plain "rgba8".
		entry.glsl = std::string(glsl_channels[channels]) + std::to_string(entry.bits);
		if(entry.kind == 'f') entry.glsl += "f";
		else if(entry.kind == 'i') entry.glsl += norm ? "_snorm" : "i";
		else if(!norm) entry.glsl += "ui";
	}
}

struct MixedField {
	uint8_t channel, type, offset, bits;
};

// The fields must be listed in the order they should appear in the layout, and their number must
// fit its field array.
void setFields(Entry &entry, std::initializer_list<MixedField> fields) {
	entry.layout.fields = uint32_t(fields.size());
	uint32_t i = 0;
	for(const MixedField &field : fields) entry.layout.field[i++] = {field.channel, field.type, field.offset, field.bits};
}

void setMixed(Entry &entry, uint32_t pixel_size, uint32_t flags, const char *glsl, std::initializer_list<MixedField> fields) {
	// Each field counts as a component, so Du24Su8 has two: depth and stencil.
	entry.components = uint32_t(fields.size());
	entry.pixel_size = entry.block_size = pixel_size;
	entry.block_width = entry.block_height = 1;
	entry.flags = Mixed | flags;
	entry.glsl = glsl;
	setFields(entry, fields);
}

// pixel_size and layout stay at their defaults, because a single texel of a block has no bytes of
// its own.
void setBlock(Entry &entry, uint32_t components, uint32_t block_size, uint32_t width, uint32_t height, uint32_t flags, Format pixel) {
	entry.components = components;
	entry.block_size = block_size;
	entry.block_width = width;
	entry.block_height = height;
	entry.flags = Color | Block | flags;
	entry.pixel = pixel;
}

std::array<Entry, FormatNumFormats> makeTable() {
	std::array<Entry, FormatNumFormats> table;
	// Names go in first: setPlain and the block loops below read their properties out of them.
	for(uint32_t i = 0; i < FormatNumFormats; i++) table[i].name = Names[i];
	// Relies on the plain formats forming one unbroken run of the enumeration. A packed format put
	// inside it would be parsed as a plain one.
	for(uint32_t i = FormatRi8; i <= FormatRGBAf64; i++) {
		setPlain(table[i]);
		table[i].pixel = Format(i);
	}
	constexpr uint8_t UN = FormatField::UNorm, UI = FormatField::UInt, UF = FormatField::UFloat, F = FormatField::Float, F21 = FormatField::Float21;
	const uint32_t unorm = Color | Norm | Unsigned;
	// Each group holds channel, type, bit offset and bit width. The widths have to fit the pixel
	// size: here 4 * 4 = 16 bits in 2 bytes.
	setMixed(table[FormatRGBAu4n], 2, unorm, "", {{0, UN, 0, 4}, {1, UN, 4, 4}, {2, UN, 8, 4}, {3, UN, 12, 4}});
	setMixed(table[FormatRGBu5Au1n], 2, unorm, "", {{0, UN, 0, 5}, {1, UN, 5, 5}, {2, UN, 10, 5}, {3, UN, 15, 1}});
	setMixed(table[FormatRu5Gu6Bu5n], 2, unorm, "", {{0, UN, 0, 5}, {1, UN, 5, 6}, {2, UN, 11, 5}});
	setMixed(table[FormatRGBu10Au2], 4, Color | Integer | Unsigned, "rgb10_a2ui", {{0, UI, 0, 10}, {1, UI, 10, 10}, {2, UI, 20, 10}, {3, UI, 30, 2}});
	setMixed(table[FormatRGBu10Au2n], 4, unorm, "rgb10_a2", {{0, UN, 0, 10}, {1, UN, 10, 10}, {2, UN, 20, 10}, {3, UN, 30, 2}});
	setMixed(table[FormatRGf11Bf10], 4, Color | Floating, "r11f_g11f_b10f", {{0, UF, 0, 11}, {1, UF, 11, 11}, {2, UF, 22, 10}});
	// Three fields of 21 bits use 63 of the 64 bits.
	setMixed(table[FormatRGBf21], 8, Color | Floating, "", {{0, F21, 0, 21}, {1, F21, 21, 21}, {2, F21, 42, 21}});
	for(uint32_t i = FormatRGBAu4n; i <= FormatRGBf21; i++) table[i].pixel = Format(i);

	// One row describes the formats from first to last inclusive, so they have to be neighbours in
	// the enumeration and share components and block size. The BC2 to BC3 row covers four formats.
	struct BlockRow {
		Format first, last;
		uint32_t components, size, width, height, flags;
	};
	const BlockRow blocks[] = {
		{FormatBC1RGBu8n, FormatBC1RGBu8ns, 3, 8, 4, 4, BC15},
		{FormatBC1RGBAu8n, FormatBC1RGBAu8ns, 4, 8, 4, 4, BC15},
		{FormatBC2RGBAu8n, FormatBC3RGBAu8ns, 4, 16, 4, 4, BC15},
		{FormatBC4Ri8n, FormatBC4Ru8n, 1, 8, 4, 4, BC15},
		{FormatBC5RGi8n, FormatBC5RGu8n, 2, 16, 4, 4, BC15},
		{FormatBC6RGBf16s, FormatBC6RGBf16u, 3, 16, 4, 4, BC67},
		{FormatBC7RGBAu8n, FormatBC7RGBAu8ns, 4, 16, 4, 4, BC67},
		{FormatEACRi8n, FormatEACRu8n, 1, 8, 4, 4, ETC2},
		{FormatEACRGi8n, FormatEACRGu8n, 2, 16, 4, 4, ETC2},
		{FormatETC2RGBu8n, FormatETC2RGBu8ns, 3, 8, 4, 4, ETC2},
		{FormatETC2RGBAu8n, FormatETC2RGBAu8ns, 4, 16, 4, 4, ETC2},
		{FormatETC2RGBu8Au1n, FormatETC2RGBu8Au1ns, 4, 8, 4, 4, ETC2},
	};
	for(const BlockRow &row : blocks) {
		for(uint32_t i = row.first; i <= row.last; i++) {
			std::string name = table[i].name;
			// A trailing 's' means sRGB except in BC6RGBf16s, where it means signed. The float
			// branch below takes that name and ignores srgb.
			bool srgb = name.back() == 's';
			bool is_signed = name.find("i8n") != std::string::npos || name.find("f16s") != std::string::npos;
			uint32_t flags = row.flags;
			if(name.find("f16") != std::string::npos) flags |= Floating | (name.back() == 's' ? Signed : Unsigned);
			else flags |= Norm | (is_signed ? Signed : Unsigned) | (srgb ? SRGB : 0u);
			static const Format rgb[] = {FormatUnknown, FormatRu8n, FormatRGu8n, FormatRGBu8n, FormatRGBAu8n};
			// Starts with the unsigned 8-bit format of the same component count; the first case
			// that fits replaces it. BC6 becomes RGBf16, EACRGi8n becomes RGi16n because 8 bits
			// cannot hold EAC's 11-bit values, BC5RGi8n becomes RGi8n and BC1RGBu8ns becomes
			// RGBu8ns.
			Format pixel = rgb[row.components];
			if(flags & Floating) pixel = FormatRGBf16;
			else if(row.flags == ETC2 && row.components <= 2) pixel = is_signed ? (row.components == 1 ? FormatRi16n : FormatRGi16n) : (row.components == 1 ? FormatRu16n : FormatRGu16n);
			else if(is_signed) pixel = row.components == 1 ? FormatRi8n : FormatRGi8n;
			else if(srgb) pixel = row.components == 3 ? FormatRGBu8ns : FormatRGBAu8ns;
			setBlock(table[i], row.components, row.size, row.width, row.height, flags, pixel);
		}
	}
	// Each ASTC block size takes three consecutive entries: linear, sRGB and float.
	for(uint32_t i = FormatASTC44RGBAu8n; i <= FormatASTC88RGBAf16; i += 3) {
		// The two digits after "ASTC" are width and height: "ASTC85RGBAu8n" gives 8 and 5. This
		// reads single digits, so a size such as 10x10 would need other parsing.
		uint32_t width = uint32_t(table[i].name[4] - '0'), height = uint32_t(table[i].name[5] - '0');
		setBlock(table[i], 4, 16, width, height, ASTC | Norm | Unsigned, FormatRGBAu8n);
		setBlock(table[i + 1], 4, 16, width, height, ASTC | Norm | Unsigned | SRGB, FormatRGBAu8ns);
		setBlock(table[i + 2], 4, 16, width, height, ASTC | Floating, FormatRGBAf16);
	}

	const uint32_t depth = Depth | Norm | Unsigned;
	setMixed(table[FormatDu16], 2, depth | Plain, "", {{0, UN, 0, 16}});
	setMixed(table[FormatDu16Su8], 4, depth | Stencil, "", {{0, UN, 0, 16}, {1, UI, 16, 8}});
	setMixed(table[FormatDu24], 4, depth, "", {{0, UN, 0, 24}});
	setMixed(table[FormatDu24Su8], 4, depth | Stencil, "", {{0, UN, 0, 24}, {1, UI, 24, 8}});
	setMixed(table[FormatDf32], 4, Depth | Floating | Plain, "", {{0, F, 0, 32}});
	setMixed(table[FormatDf32Su8], 8, Depth | Floating | Stencil, "", {{0, F, 0, 32}, {1, UI, 32, 8}});
	// the two plain depth formats are no mixed formats
	for(Format format : {FormatDu16, FormatDf32}) {
		Entry &entry = table[format];
		// They keep the Plain flag passed to setMixed. Setting kind and bits makes isu16Format
		// true for Du16 and isf32Format true for Df32, yet changePlain still turns both away
		// because they lack Color.
		entry.flags &= ~uint32_t(Mixed);
		entry.kind = format == FormatDu16 ? 'u' : 'f';
		entry.bits = format == FormatDu16 ? 16 : 32;
	}
	for(uint32_t i = FormatDu16; i <= FormatDf32Su8; i++) table[i].pixel = Format(i);
	return table;
}

const std::array<Entry, FormatNumFormats> &getTable() {
	// Built on the first call; the language guarantees a single initialization even with several
	// threads. The table is never changed later, so pointers into it, such as the names returned
	// to callers, stay valid while it lives.
	static const std::array<Entry, FormatNumFormats> table = makeTable();
	return table;
}

// Null stands for FormatUnknown and for values beyond the enumeration. The callers turn it into
// false, 0, an empty string or FormatUnknown.
const Entry *getEntry(Format format) {
	if(format == FormatUnknown || format >= FormatNumFormats) return nullptr;
	return &getTable()[format];
}

bool has(Format format, uint32_t flags) {
	const Entry *entry = getEntry(format);
	// All the given bits must be set, not just one of them.
	return entry != nullptr && (entry->flags & flags) == flags;
}

bool hasComponent(Format format, char kind, uint32_t bits) {
	const Entry *entry = getEntry(format);
	// Packed, depth-stencil and block formats have kind 0, so they match no component test.
	return entry != nullptr && entry->kind == kind && entry->bits == bits;
}

// A plain format found by its parts; FormatUnknown when the table has none.
Format findPlain(const std::string &channels, char kind, uint32_t bits, bool norm, bool srgb) {
	// The parts "RGBA", 'u', 8, norm and srgb join to "RGBAu8ns". The lookup is also the validity
	// check: "Ru8ns" is not in the table and gives FormatUnknown.
	std::string name = channels + kind + std::to_string(bits) + (norm ? "n" : "") + (srgb ? "s" : "");
	return findFormatName(name.c_str());
}

std::string getChannels(const Entry &entry) {
	size_t channels = std::strncmp(entry.name, "BGRA", 4) == 0 ? 4 : std::strspn(entry.name, "RGBA");
	return std::string(entry.name, channels);
}

// Plain formats with one property changed.
template <class Change> Format changePlain(Format format, Change change) {
	const Entry *entry = getEntry(format);
	// Depth formats are refused here even when they are plain, since their names do not start with
	// colour channels.
	if(entry == nullptr || !(entry->flags & Plain) || !(entry->flags & Color)) return FormatUnknown;
	std::string channels = getChannels(*entry);
	char kind = entry->kind;
	uint32_t bits = entry->bits;
	bool norm = (entry->flags & Norm) != 0;
	bool srgb = (entry->flags & SRGB) != 0;
	// The callback edits the parts in place and need not check that they go together, because
	// findPlain does.
	change(channels, kind, bits, norm, srgb);
	return findPlain(channels, kind, bits, norm, srgb);
}

} // namespace

const char *getFormatName(Format format) {
	const Entry *entry = getEntry(format);
	return entry != nullptr ? entry->name : "";
}

Format findFormatName(const char *name) {
	if(name == nullptr) return FormatUnknown;
	// Starts after the entry for FormatUnknown. The match is exact and case-sensitive, and it
	// reads Names directly, without building the table.
	for(uint32_t i = 1; i < FormatNumFormats; i++) {
		if(std::strcmp(Names[i], name) == 0) return Format(i);
	}
	return FormatUnknown;
}

const char *getGLSLFormatName(Format format) {
	const Entry *entry = getEntry(format);
	return entry != nullptr ? entry->glsl.c_str() : "";
}

Format findGLSLFormatName(const char *name) {
	// An empty name has to be refused first: entries without a GLSL name hold an empty string, and
	// the first of them would match.
	if(name == nullptr || *name == '\0') return FormatUnknown;
	const auto &table = getTable();
	for(uint32_t i = 1; i < FormatNumFormats; i++) {
		if(table[i].glsl == name) return Format(i);
	}
	return FormatUnknown;
}

bool isColorFormat(Format format) { return has(format, Color); }
bool isDepthFormat(Format format) { return has(format, Depth); }
bool isStencilFormat(Format format) { return has(format, Stencil); }
// The null test is needed because has() is false for an invalid format too, and its negation alone
// would call that a pixel format.
bool isPixelFormat(Format format) { return getEntry(format) != nullptr && !has(format, Block); }
bool isPlainFormat(Format format) { return has(format, Plain); }
bool isMixedFormat(Format format) { return has(format, Mixed); }
bool isBlockFormat(Format format) { return has(format, Block); }
bool isNormFormat(Format format) { return has(format, Norm); }
bool isSRGBFormat(Format format) { return has(format, SRGB); }
bool isSignedFormat(Format format) { return has(format, Signed); }
bool isUnsignedFormat(Format format) { return has(format, Unsigned); }
bool isIntegerFormat(Format format) { return has(format, Integer); }
bool isFloatFormat(Format format) { return has(format, Floating); }

// These tests look at component kind and width and disregard normalization and sRGB: isu8Format is
// true for RGBAu8, RGBAu8n and RGBAu8ns alike.
bool isi8Format(Format format) { return hasComponent(format, 'i', 8); }
bool isu8Format(Format format) { return hasComponent(format, 'u', 8); }
bool is8BitFormat(Format format) { return isi8Format(format) || isu8Format(format); }
bool isi16Format(Format format) { return hasComponent(format, 'i', 16); }
bool isu16Format(Format format) { return hasComponent(format, 'u', 16); }
bool isf16Format(Format format) { return hasComponent(format, 'f', 16); }
bool is16BitFormat(Format format) { return isi16Format(format) || isu16Format(format) || isf16Format(format); }
bool isi32Format(Format format) { return hasComponent(format, 'i', 32); }
bool isu32Format(Format format) { return hasComponent(format, 'u', 32); }
bool isf32Format(Format format) { return hasComponent(format, 'f', 32); }
bool is32BitFormat(Format format) { return isi32Format(format) || isu32Format(format) || isf32Format(format); }
bool isi64Format(Format format) { return hasComponent(format, 'i', 64); }
bool isu64Format(Format format) { return hasComponent(format, 'u', 64); }
bool isf64Format(Format format) { return hasComponent(format, 'f', 64); }
bool is64BitFormat(Format format) { return isi64Format(format) || isu64Format(format) || isf64Format(format); }

bool isBC15Format(Format format) { return has(format, BC15); }
bool isBC67Format(Format format) { return has(format, BC67); }
bool isETC2Format(Format format) { return has(format, ETC2); }
bool isASTCFormat(Format format) { return has(format, ASTC); }

Format toPixelFormat(Format format) {
	const Entry *entry = getEntry(format);
	return entry != nullptr ? entry->pixel : FormatUnknown;
}

// Normalized formats go up to 16 bits and are never float, so RGBf32 becomes RGBu16n and Ri32
// becomes Ri16n.
Format toNormFormat(Format format) {
	return changePlain(format, [](std::string &, char &kind, uint32_t &bits, bool &norm, bool &) {
		if(kind == 'f') kind = 'u';
		if(bits > 16) bits = 16;
		norm = true;
	});
}

Format toSRGBFormat(Format format) {
	const Entry *entry = getEntry(format);
	if(entry == nullptr) return FormatUnknown;
	// An sRGB format is returned as it is. Otherwise the next name decides: RGBu8n is followed by
	// RGBu8ns and converts, while Ru8n is followed by RGi8 and gives FormatUnknown.
	if(entry->flags & SRGB) return format;
	// the sRGB forms follow their linear forms in the table
	if(format + 1 < FormatNumFormats && std::string(Names[format + 1]) == std::string(Names[format]) + "s") return Format(format + 1);
	return FormatUnknown;
}

Format toSignedFormat(Format format) {
	const Entry *entry = getEntry(format);
	if(entry == nullptr) return FormatUnknown;
	if(entry->flags & Signed) return format;
	// Plain formats change by their parts. A float stays as it is, and RGBAu8ns becomes RGBAi8n
	// because the table has no signed sRGB form.
	if(entry->flags & Plain) {
		return changePlain(format, [](std::string &, char &kind, uint32_t &, bool &, bool &srgb) {
			if(kind == 'u') kind = 'i';
			srgb = false;
		});
	}
	std::string name = Names[format];
	// Block formats change by name. A match of "u8n" points at the 'u', one of "f16u" at the 'f',
	// and the test of name[pos] below tells them apart: BC4Ru8n becomes BC4Ri8n, BC6RGBf16u
	// becomes BC6RGBf16s. BC7RGBAu8n has no signed partner, so the lookup fails.
	size_t pos = name.rfind("u8n");
	if(pos == std::string::npos) pos = name.rfind("f16u");
	if(pos == std::string::npos) return FormatUnknown;
	if(name[pos] == 'u') name[pos] = 'i';
	else name.back() = 's';
	return findFormatName(name.c_str());
}

Format toUnsignedFormat(Format format) {
	const Entry *entry = getEntry(format);
	if(entry == nullptr) return FormatUnknown;
	if(entry->flags & Unsigned) return format;
	if(entry->flags & Plain) {
		return changePlain(format, [](std::string &, char &kind, uint32_t &, bool &, bool &) {
			if(kind == 'i') kind = 'u';
		});
	}
	std::string name = Names[format];
	// The mirror of toSignedFormat: EACRi8n becomes EACRu8n and BC6RGBf16s becomes BC6RGBf16u.
	size_t pos = name.rfind("i8n");
	if(pos == std::string::npos) pos = name.rfind("f16s");
	if(pos == std::string::npos) return FormatUnknown;
	if(name[pos] == 'i') name[pos] = 'u';
	else name.back() = 'u';
	return findFormatName(name.c_str());
}

Format toFloatFormat(Format format) {
	return changePlain(format, [](std::string &, char &kind, uint32_t &bits, bool &norm, bool &srgb) {
		kind = 'f';
		// There is no 8-bit float, so RGBAu8ns becomes RGBAf16. Wider formats keep their width:
		// Ru32 becomes Rf32.
		if(bits < 16) bits = 16;
		norm = srgb = false;
	});
}

Format to8BitFormat(Format format) {
	return changePlain(format, [](std::string &, char &kind, uint32_t &bits, bool &norm, bool &) {
		// Floats turn into normalized values, RGBf32 into RGBu8n, whereas integers stay integers:
		// Ri32 becomes Ri8.
		if(kind == 'f') {
			kind = 'u';
			norm = true;
		}
		bits = 8;
	});
}

Format to16BitFormat(Format format) {
	return changePlain(format, [](std::string &, char &, uint32_t &bits, bool &, bool &srgb) {
		bits = 16;
		// sRGB exists at 8 bits alone, so RGBAu8ns becomes RGBAu16n. Keeping the flag would make
		// the lookup fail.
		srgb = false;
	});
}

Format to32BitFormat(Format format) {
	return changePlain(format, [](std::string &, char &kind, uint32_t &bits, bool &norm, bool &srgb) {
		// The table has no normalized 32-bit formats, so Ru8n becomes Rf32, while Ru8 becomes
		// Ru32.
		if(norm) kind = 'f';
		bits = 32;
		norm = srgb = false;
	});
}

Format toFormatComponents(Format format, uint32_t components) {
	// Also keeps the index into names within the table below.
	if(components < 1 || components > 4) return FormatUnknown;
	return changePlain(format, [&](std::string &channels, char &, uint32_t &, bool &, bool &srgb) {
		static const char *const names[] = {"", "R", "RG", "RGB", "RGBA"};
		// BGRA order survives when four components are asked for. With fewer, it changes to RGB
		// order: BGRAu8n with 3 gives RGBu8n.
		if(channels == "BGRA" && components == 4) return;
		channels = names[components];
		// sRGB encodes colour: one or two components are plain values
		if(components < 3) srgb = false;
	});
}

uint32_t getFormatComponents(Format format) {
	const Entry *entry = getEntry(format);
	return entry != nullptr ? entry->components : 0;
}

// Zero for block formats; callers that need bytes per pixel go through toPixelFormat first.
uint32_t getFormatPixelSize(Format format) {
	const Entry *entry = getEntry(format);
	return entry != nullptr ? entry->pixel_size : 0;
}

// Equals the pixel size for uncompressed formats, whose block is one pixel.
uint32_t getFormatBlockSize(Format format) {
	const Entry *entry = getEntry(format);
	return entry != nullptr ? entry->block_size : 0;
}

uint32_t getFormatBlockWidth(Format format) {
	const Entry *entry = getEntry(format);
	return entry != nullptr ? entry->block_width : 0;
}

uint32_t getFormatBlockHeight(Format format) {
	const Entry *entry = getEntry(format);
	return entry != nullptr ? entry->block_height : 0;
}

bool getFormatLayout(Format format, FormatLayout &layout) {
	const Entry *entry = getEntry(format);
	// On false, layout is left as the caller passed it.
	if(entry == nullptr || (entry->flags & Block)) return false;
	layout = entry->layout;
	return true;
}

} // namespace Kalvoren
