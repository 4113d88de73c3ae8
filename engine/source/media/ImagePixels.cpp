#include "source/media/ImagePixels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace Kalvoren {

// IEEE half floats by their bits, as a conversion instruction gives them (not every compiler has a
// half-float type): a NaN keeps its sign and its high payload bits and comes out quiet, and a float
// is rounded to the nearest half, ties to even, past the largest to infinity.
float halfToFloat(uint16_t value) {
	uint32_t sign = uint32_t(value & 0x8000) << 16;
	uint32_t exponent = (value >> 10) & 31, mantissa = value & 1023;
	if(exponent == 31) return std::bit_cast<float>(sign | 0x7f800000 | (mantissa != 0 ? 0x400000 : 0) | (mantissa << 13));
	if(exponent == 0) {
		float magnitude = std::ldexp(float(mantissa), -24);
		return sign != 0 ? -magnitude : magnitude;
	}
	return std::bit_cast<float>(sign | ((exponent + 112) << 23) | (mantissa << 13));
}

uint16_t floatToHalf(float value) {
	uint32_t bits = std::bit_cast<uint32_t>(value);
	uint16_t sign = uint16_t((bits >> 16) & 0x8000);
	uint32_t exponent = (bits >> 23) & 255, mantissa = bits & 0x7fffff;
	if(exponent == 255) return uint16_t(sign | 0x7c00 | (mantissa != 0 ? 0x200 | (mantissa >> 13) : 0));
	if(exponent >= 143) return uint16_t(sign | 0x7c00);
	// the half's bits before rounding, and how many of the float's mantissa bits fall below them
	uint32_t half, shift;
	if(exponent > 112) {
		half = ((exponent - 112) << 10) | (mantissa >> 13);
		shift = 13;
	} else {
		shift = 126 - exponent;
		if(shift > 24) return sign;
		if(exponent != 0) mantissa |= 0x800000;
		half = mantissa >> shift;
	}
	// a carry runs on into the exponent: the largest subnormal to the smallest normal, the largest
	// finite half to infinity
	uint32_t rest = mantissa & ((1u << shift) - 1), halfway = 1u << (shift - 1);
	if(rest > halfway || (rest == halfway && (half & 1) != 0)) half++;
	return uint16_t(sign | half);
}

namespace {

uint64_t loadBits(const uint8_t *pixel, uint32_t offset, uint32_t bits) {
	uint64_t word = 0;
	if((offset & 7) == 0 && (bits & 7) == 0) {
		std::memcpy(&word, pixel + offset / 8, bits / 8);
		return word;
	}
	// mixed fields lie in a pixel of at most 8 bytes: read the bytes the field covers
	uint32_t first = offset / 8, last = (offset + bits - 1) / 8;
	std::memcpy(&word, pixel + first, last - first + 1);
	word >>= offset - first * 8;
	return word & ((uint64_t(1) << bits) - 1);
}

void storeBits(uint8_t *pixel, uint32_t offset, uint32_t bits, uint64_t value) {
	if((offset & 7) == 0 && (bits & 7) == 0) {
		std::memcpy(pixel + offset / 8, &value, bits / 8);
		return;
	}
	// read, change and write back the bytes the field covers
	uint32_t first = offset / 8, last = (offset + bits - 1) / 8;
	uint64_t word = 0;
	std::memcpy(&word, pixel + first, last - first + 1);
	uint32_t shift = offset - first * 8;
	uint64_t mask = (bits == 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1) << shift;
	word = (word & ~mask) | ((value << shift) & mask);
	std::memcpy(pixel + first, &word, last - first + 1);
}

double decodeUFloat(uint64_t code, uint32_t bits) {
	uint32_t mantissa_bits = bits - 5;
	uint32_t exponent = uint32_t(code >> mantissa_bits) & 31;
	double mantissa = double(code & ((1u << mantissa_bits) - 1)) / double(1u << mantissa_bits);
	if(exponent == 0) return std::ldexp(mantissa, -14);
	if(exponent == 31) return mantissa == 0.0 ? INFINITY : NAN;
	return std::ldexp(1.0 + mantissa, int(exponent) - 15);
}

uint64_t encodeUFloat(double value, uint32_t bits) {
	uint32_t mantissa_bits = bits - 5;
	if(std::isnan(value)) return (uint64_t(31) << mantissa_bits) | 1;
	if(!(value > 0.0)) return 0;
	uint16_t half = floatToHalf(float(value));
	uint32_t exponent = (half >> 10) & 31;
	uint32_t mantissa = half & 1023;
	if(exponent == 31) return uint64_t(31) << mantissa_bits;
	uint32_t drop = 10 - mantissa_bits;
	mantissa = (mantissa + (1u << (drop - 1))) >> drop;
	if(mantissa >> mantissa_bits) {
		mantissa = 0;
		exponent++;
	}
	if(exponent >= 31) return (uint64_t(30) << mantissa_bits) | ((1u << mantissa_bits) - 1);
	return (uint64_t(exponent) << mantissa_bits) | mantissa;
}

double roundClamp(double value, double lo, double hi) {
	if(std::isnan(value)) return 0.0;
	value = std::nearbyint(value);
	return value < lo ? lo : (value > hi ? hi : value);
}

} // namespace

bool PixelCodec::init(Format new_format) {
	if(!getFormatLayout(new_format, layout)) return false;
	format = new_format;
	pixel_size = getFormatPixelSize(format);
	alpha = 1.0;
	bytes_u8n = floats_32 = layout.fields > 0;
	for(uint32_t i = 0; i < layout.fields; i++) {
		const FormatField &field = layout.field[i];
		bytes_u8n = bytes_u8n && field.type == FormatField::UNorm && field.bits == 8 && field.offset == i * 8;
		floats_32 = floats_32 && field.type == FormatField::Float && field.bits == 32 && field.offset == i * 32;
	}
	return true;
}

double PixelCodec::readField(const uint8_t *pixel, uint32_t index) const {
	const FormatField &field = layout.field[index];
	uint64_t code = loadBits(pixel, field.offset, field.bits);
	switch(field.type) {
		case FormatField::UInt: return double(code);
		case FormatField::SInt: return double(field.bits == 64 ? int64_t(code) : int64_t(code << (64 - field.bits)) >> (64 - field.bits));
		case FormatField::UNorm: return double(code) / double((uint64_t(1) << field.bits) - 1);
		case FormatField::SNorm: {
			int64_t value = int64_t(code << (64 - field.bits)) >> (64 - field.bits);
			double result = double(value) / double((uint64_t(1) << (field.bits - 1)) - 1);
			return result < -1.0 ? -1.0 : result;
		}
		case FormatField::Float:
			if(field.bits == 16) return halfToFloat(uint16_t(code));
			if(field.bits == 32) return std::bit_cast<float>(uint32_t(code));
			return std::bit_cast<double>(code);
		case FormatField::UFloat: return decodeUFloat(code, field.bits);
		case FormatField::Float21: return std::bit_cast<float>(uint32_t(code << 11));
	}
	return 0.0;
}

void PixelCodec::writeField(uint8_t *pixel, uint32_t index, double value) const {
	const FormatField &field = layout.field[index];
	uint64_t code = 0;
	switch(field.type) {
		case FormatField::UInt: {
			double max = field.bits == 64 ? 18446744073709549568.0 : double((uint64_t(1) << field.bits) - 1);
			code = uint64_t(roundClamp(value, 0.0, max));
			break;
		}
		case FormatField::SInt: {
			double max = field.bits == 64 ? 9223372036854774784.0 : double((uint64_t(1) << (field.bits - 1)) - 1);
			code = uint64_t(int64_t(roundClamp(value, -max - 1.0, max)));
			break;
		}
		case FormatField::UNorm: {
			double max = double((uint64_t(1) << field.bits) - 1);
			code = uint64_t(roundClamp(value * max, 0.0, max));
			break;
		}
		case FormatField::SNorm: {
			double max = double((uint64_t(1) << (field.bits - 1)) - 1);
			code = uint64_t(int64_t(roundClamp(value * max, -max, max)));
			break;
		}
		case FormatField::Float:
			if(field.bits == 16) code = floatToHalf(float(value));
			else if(field.bits == 32) code = std::bit_cast<uint32_t>(float(value));
			else code = std::bit_cast<uint64_t>(value);
			break;
		case FormatField::UFloat: code = encodeUFloat(value, field.bits); break;
		case FormatField::Float21: {
			uint32_t bits = std::bit_cast<uint32_t>(float(value));
			if(std::isnan(value)) code = 0x7fc00000u >> 11;
			else code = (bits + 0x3ffu + ((bits >> 11) & 1u)) >> 11;
			break;
		}
	}
	storeBits(pixel, field.offset, field.bits, code);
}

void PixelCodec::readWords(const uint8_t *pixel, uint32_t *words) const {
	words[0] = words[1] = words[2] = words[3] = 0;
	bool has_alpha = false;
	for(uint32_t f = 0; f < layout.fields; f++) {
		const FormatField &field = layout.field[f];
		uint64_t code = loadBits(pixel, field.offset, field.bits);
		uint32_t word = uint32_t(code);
		if(field.type == FormatField::SInt || field.type == FormatField::SNorm) word = uint32_t(int32_t(int64_t(code << (64 - field.bits)) >> (64 - field.bits)));
		else if(field.type == FormatField::Float || field.type == FormatField::UFloat || field.type == FormatField::Float21) word = std::bit_cast<uint32_t>(float(readField(pixel, f)));
		words[field.channel] = word;
		has_alpha = has_alpha || field.channel == 3;
	}
	if(!has_alpha && layout.fields > 0) {
		const FormatField &field = layout.field[0];
		if(field.type == FormatField::UNorm) words[3] = uint32_t(std::min<uint64_t>((uint64_t(1) << field.bits) - 1, 0xffffffffu));
		else if(field.type == FormatField::SNorm) words[3] = uint32_t((uint64_t(1) << (field.bits - 1)) - 1);
		else if(field.type == FormatField::UInt || field.type == FormatField::SInt) words[3] = 1;
		else words[3] = std::bit_cast<uint32_t>(1.0f);
	}
}

void PixelCodec::writeWords(uint8_t *pixel, const uint32_t *words) const {
	for(uint32_t f = 0; f < layout.fields; f++) {
		const FormatField &field = layout.field[f];
		uint32_t word = words[field.channel];
		if(field.type == FormatField::Float || field.type == FormatField::UFloat || field.type == FormatField::Float21) writeField(pixel, f, std::bit_cast<float>(word));
		else if(field.type == FormatField::SInt || field.type == FormatField::SNorm) storeBits(pixel, field.offset, field.bits, uint64_t(int64_t(int32_t(word))));
		else storeBits(pixel, field.offset, field.bits, word);
	}
}

template <class Type> void PixelCodec::decodeAny(const uint8_t *src, size_t count, Type *dest) const {
	if(bytes_u8n) {
		constexpr Type scale = Type(1) / Type(255);
		for(size_t i = 0; i < count; i++, src += pixel_size, dest += 4) {
			dest[0] = dest[1] = dest[2] = 0;
			dest[3] = 1;
			for(uint32_t f = 0; f < layout.fields; f++) dest[layout.field[f].channel] = Type(src[f]) * scale;
		}
		return;
	}
	for(size_t i = 0; i < count; i++, src += pixel_size, dest += 4) {
		dest[0] = dest[1] = dest[2] = 0;
		dest[3] = Type(alpha);
		for(uint32_t f = 0; f < layout.fields; f++) dest[layout.field[f].channel] = Type(readField(src, f));
	}
}

template <class Type> void PixelCodec::encodeAny(const Type *src, size_t count, uint8_t *dest) const {
	if(bytes_u8n) {
		for(size_t i = 0; i < count; i++, src += 4, dest += pixel_size) {
			for(uint32_t f = 0; f < layout.fields; f++) {
				Type value = src[layout.field[f].channel] * Type(255) + Type(0.5);
				// NaN and negatives give 0
				dest[f] = value >= Type(255) ? 255 : (value >= Type(1) ? uint8_t(value) : 0);
			}
		}
		return;
	}
	if(floats_32) {
		for(size_t i = 0; i < count; i++, src += 4, dest += pixel_size) {
			for(uint32_t f = 0; f < layout.fields; f++) {
				float value = float(src[layout.field[f].channel]);
				std::memcpy(dest + f * 4, &value, 4);
			}
		}
		return;
	}
	for(size_t i = 0; i < count; i++, src += 4, dest += pixel_size) {
		for(uint32_t f = 0; f < layout.fields; f++) writeField(dest, f, double(src[layout.field[f].channel]));
	}
}

void PixelCodec::decode(const uint8_t *src, size_t count, float *dest) const { decodeAny(src, count, dest); }
void PixelCodec::decode(const uint8_t *src, size_t count, double *dest) const { decodeAny(src, count, dest); }
void PixelCodec::encode(const float *src, size_t count, uint8_t *dest) const { encodeAny(src, count, dest); }
void PixelCodec::encode(const double *src, size_t count, uint8_t *dest) const { encodeAny(src, count, dest); }

} // namespace Kalvoren
