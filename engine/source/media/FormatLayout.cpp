/*
 * Works out where each component of a pixel lies, in bits. Plain formats are computed from their
 * component count and pixel size, while packed and depth formats are looked up in a fixed table. A
 * format found by neither route gives false and leaves the caller's layout untouched.
 */
#include "source/media/FormatLayout.h"

#include <cstring>
#include <initializer_list>

namespace Kalvoren {

namespace {

constexpr uint8_t UN = FormatField::UNorm, UI = FormatField::UInt, SN = FormatField::SNorm, SI = FormatField::SInt;
constexpr uint8_t UF = FormatField::UFloat, F = FormatField::Float, F21 = FormatField::Float21;

struct Packed {
	Format format;
	std::initializer_list<FormatField> fields;
};

// Each field reads channel, type, bit offset, width. A row can hold at most four fields, the
// capacity of FormatLayout::field.
const Packed packed[] = {
	{FormatRGBAu4n, {{0, UN, 0, 4}, {1, UN, 4, 4}, {2, UN, 8, 4}, {3, UN, 12, 4}}},
	{FormatRGBu5Au1n, {{0, UN, 0, 5}, {1, UN, 5, 5}, {2, UN, 10, 5}, {3, UN, 15, 1}}},
	{FormatRu5Gu6Bu5n, {{0, UN, 0, 5}, {1, UN, 5, 6}, {2, UN, 11, 5}}},
	{FormatRGBu10Au2, {{0, UI, 0, 10}, {1, UI, 10, 10}, {2, UI, 20, 10}, {3, UI, 30, 2}}},
	{FormatRGBu10Au2n, {{0, UN, 0, 10}, {1, UN, 10, 10}, {2, UN, 20, 10}, {3, UN, 30, 2}}},
	{FormatRGf11Bf10, {{0, UF, 0, 11}, {1, UF, 11, 11}, {2, UF, 22, 10}}},
	{FormatRGBf21, {{0, F21, 0, 21}, {1, F21, 21, 21}, {2, F21, 42, 21}}},
	{FormatDu16, {{0, UN, 0, 16}}},
	{FormatDu16Su8, {{0, UN, 0, 16}, {1, UI, 16, 8}}},
	{FormatDu24, {{0, UN, 0, 24}}},
	{FormatDu24Su8, {{0, UN, 0, 24}, {1, UI, 24, 8}}},
	{FormatDf32, {{0, F, 0, 32}}},
	{FormatDf32Su8, {{0, F, 0, 32}, {1, UI, 32, 8}}},
};

} // namespace

bool getFormatLayout(Format format, FormatLayout &layout) {
	if(isPlainFormat(format)) {
		uint32_t components = getFormatComponents(format);
		// An 8-byte pixel with 4 components gives 8 * 8 / 4 = 16 bits each.
		uint32_t bits = getFormatPixelSize(format) * 8 / components;
		bool bgra = std::strncmp(getFormatText(format), "BGRA", 4) == 0;
		uint8_t type = isFloatFormat(format) ? F : (isNormFormat(format) ? (isSignedFormat(format) ? SN : UN) : (isSignedFormat(format) ? SI : UI));
		layout.fields = components;
		// BGRA swaps the first and third channels: i = 0, 1, 2 become 2, 1, 0, and alpha stays 3.
		for(uint32_t i = 0; i < components; i++) layout.field[i] = {uint8_t(bgra && i < 3 ? 2 - i : i), type, uint8_t(i * bits), uint8_t(bits)};
		return true;
	}
	for(const Packed &entry : packed) {
		if(entry.format != format) continue;
		// Reset first because the count doubles as the write index, and the caller may pass a
		// layout used before.
		layout.fields = 0;
		for(const FormatField &field : entry.fields) layout.field[layout.fields++] = field;
		return true;
	}
	return false;
}

} // namespace Kalvoren
