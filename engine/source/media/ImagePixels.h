// Texel values of the pixel formats: every format's components read into four channels and
// written back. Missing colour channels read 0 and a missing alpha 1; normalised codes read as
// 0..1 or -1..1, integers as their values, floats as they are. Writing rounds to the nearest
// code and clamps to the code range (NaN writes 0 to integer codes).
#pragma once

#include "source/media/FormatLayout.h"

namespace Kalvoren {

class PixelCodec {
public:
	// False for block formats and unknown numbers.
	bool init(Format format);

	Format getFormat() const { return format; }
	uint32_t getPixelSize() const { return pixel_size; }
	// Values of the channel of a field; the number of fields.
	uint32_t getFields() const { return layout.fields; }
	uint32_t getChannel(uint32_t field) const { return layout.field[field].channel; }

	void decode(const uint8_t *src, size_t count, float *dest) const;
	void decode(const uint8_t *src, size_t count, double *dest) const;
	void encode(const float *src, size_t count, uint8_t *dest) const;
	void encode(const double *src, size_t count, uint8_t *dest) const;

	// One field of one pixel.
	double readField(const uint8_t *pixel, uint32_t field) const;
	void writeField(uint8_t *pixel, uint32_t field, double value) const;
	// Texel words: integer codes (signed ones as int32 bits), float values as float bits. A
	// pixel to four words by channel (a missing channel 0, a missing alpha one) and back.
	void readWords(const uint8_t *pixel, uint32_t *words) const;
	void writeWords(uint8_t *pixel, const uint32_t *words) const;

private:
	template <class Type> void decodeAny(const uint8_t *src, size_t count, Type *dest) const;
	template <class Type> void encodeAny(const Type *src, size_t count, uint8_t *dest) const;

	Format format = FormatUnknown;
	uint32_t pixel_size = 0;
	FormatLayout layout;
	double alpha = 1.0;
	bool bytes_u8n = false;
	bool floats_32 = false;
};

float halfToFloat(uint16_t value);
uint16_t floatToHalf(float value);

} // namespace Kalvoren
