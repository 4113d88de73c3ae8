// How the pixel formats store their components, for code that reads and writes texels.
#pragma once

#include <Kalvoren/Format.h>

namespace Kalvoren {

struct FormatField {
	enum Type : uint8_t {
		None = 0,
		UInt,    // unsigned integer value
		SInt,    // two's complement integer value
		UNorm,   // unsigned integer code for 0..1
		SNorm,   // signed integer code for -1..1
		Float,   // IEEE float of 16, 32 or 64 bits
		UFloat,  // unsigned small float with a 5-bit exponent (11 and 10 bits)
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

// Plain formats store equal components side by side (BGRA in that order); mixed and depth
// formats pack fields of different widths into one little-endian word, the first named field in
// the lowest bits. False for block formats and numbers outside the table.
bool getFormatLayout(Format format, FormatLayout &layout);

// The format's name, "" where it has none.
inline const char *getFormatText(Format format) {
	const char *name = getFormatName(format);
	return name != nullptr ? name : "";
}

} // namespace Kalvoren
