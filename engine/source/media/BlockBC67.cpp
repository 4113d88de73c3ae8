/*
 * Encodes and decodes 4x4 texel blocks of 16 bytes, using one mode of each format: BC7 mode 6 for
 * 8-bit RGBA and BC6H mode 11 for half-float RGB. Both encoders fit a line through the block's
 * colours, quantise its two ends, give each texel the nearest of 16 interpolated steps and pack
 * the fields low bit first. The decoders read the fields back in the same order and refuse blocks
 * of another mode. Encoder and decoder share the weights and the interpolation, so the encoder
 * measures its error on the steps the decoder will rebuild.
 */
#include "source/media/BlockBC67.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Kalvoren {

namespace {

// Weights in 64ths. Entries i and 15 - i add up to 64, so exchanging the endpoints and replacing
// each index by 15 - index gives exactly the same colours; the encoders rely on this.
constexpr int Weights4[16] = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};

// Little-endian bit fields of a 128-bit block.
struct Bits {
	// put only sets bits and never clears them, so the block must be zeroed first. Neither reader
	// nor writer checks for the end: the field widths of each format have to add up to 128.
	uint8_t *data;
	uint32_t pos = 0;
	void put(uint32_t value, uint32_t count) {
		for(uint32_t i = 0; i < count; i++, pos++) {
			if((value >> i) & 1) data[pos / 8] |= uint8_t(1u << (pos % 8));
		}
	}
};

struct ConstBits {
	const uint8_t *data;
	uint32_t pos = 0;
	uint32_t get(uint32_t count) {
		uint32_t value = 0;
		for(uint32_t i = 0; i < count; i++, pos++) value |= uint32_t((data[pos / 8] >> (pos % 8)) & 1) << i;
		return value;
	}
};

// The principal axis of points through their mean: endpoints at the extreme projections.
template <int N> void findEndpoints(const float (*points)[N], float (&lo)[N], float (&hi)[N]) {
	float mean[N] = {};
	for(int i = 0; i < 16; i++)
		for(int c = 0; c < N; c++) mean[c] += points[i][c] / 16.0f;
	// Left as a plain sum, since the axis is rescaled on every iteration and a constant factor
	// would drop out.
	float cov[N][N] = {};
	for(int i = 0; i < 16; i++)
		for(int a = 0; a < N; a++)
			for(int b = 0; b < N; b++) cov[a][b] += (points[i][a] - mean[a]) * (points[i][b] - mean[b]);
	float axis[N];
	for(int c = 0; c < N; c++) axis[c] = 1.0f;
	for(int iteration = 0; iteration < 8; iteration++) {
		float next[N] = {};
		for(int a = 0; a < N; a++)
			for(int b = 0; b < N; b++) next[a] += cov[a][b] * axis[b];
		float length = 0.0f;
		for(int c = 0; c < N; c++) length = std::max(length, std::fabs(next[c]));
		// A block of one colour has zero covariance: stopping avoids a division by zero and keeps
		// the starting axis. All projections are then 0, and both ends equal the mean.
		if(length == 0.0f) break;
		for(int c = 0; c < N; c++) axis[c] = next[c] / length;
	}
	float tmin = 0.0f, tmax = 0.0f, norm = 0.0f;
	for(int c = 0; c < N; c++) norm += axis[c] * axis[c];
	for(int i = 0; i < 16 && norm > 0.0f; i++) {
		float t = 0.0f;
		for(int c = 0; c < N; c++) t += (points[i][c] - mean[c]) * axis[c];
		// The axis is scaled by its largest component and is not of unit length, so the projection
		// is divided by its squared length.
		t /= norm;
		tmin = std::min(tmin, t), tmax = std::max(tmax, t);
	}
	for(int c = 0; c < N; c++) lo[c] = mean[c] + axis[c] * tmin, hi[c] = mean[c] + axis[c] * tmax;
}

// BC7 mode 6

int interpolate(int e0, int e1, int weight) { return ((64 - weight) * e0 + weight * e1 + 32) >> 6; }

} // namespace

// Takes 16 RGBA texels of four bytes each. block is written while texels are still being read, so
// the two must not overlap.
void encodeBC7Block(const uint8_t *texels, uint8_t *block) {
	float points[16][4];
	for(int i = 0; i < 16; i++)
		for(int c = 0; c < 4; c++) points[i][c] = texels[i * 4 + c];
	float lo[4], hi[4];
	findEndpoints<4>(points, lo, hi);
	uint32_t best_error = UINT32_MAX;
	uint8_t best[16];
	std::memset(best, 0, sizeof(best));
	// each p-bit completes the 7-bit endpoints of its end: try all four pairs
	for(int p0 = 0; p0 < 2; p0++) {
		for(int p1 = 0; p1 < 2; p1++) {
			int q0[4], q1[4], e0[4], e1[4];
			for(int c = 0; c < 4; c++) {
				// Inverts q << 1 | p. For an end at 201, p = 1 gives 100 and restores 201 exactly,
				// while p = 0 rounds to 101 and gives 202. The clamp is needed because the fitted
				// ends can lie outside 0..255.
				q0[c] = std::clamp(int(std::lround((lo[c] - p0) / 2.0f)), 0, 127);
				q1[c] = std::clamp(int(std::lround((hi[c] - p1) / 2.0f)), 0, 127);
				e0[c] = q0[c] << 1 | p0;
				e1[c] = q1[c] << 1 | p1;
			}
			int palette[16][4];
			for(int i = 0; i < 16; i++)
				for(int c = 0; c < 4; c++) palette[i][c] = interpolate(e0[c], e1[c], Weights4[i]);
			uint32_t error = 0;
			uint8_t indices[16];
			for(int t = 0; t < 16; t++) {
				uint32_t best_texel = UINT32_MAX;
				for(int i = 0; i < 16; i++) {
					uint32_t e = 0;
					for(int c = 0; c < 4; c++) {
						int d = palette[i][c] - texels[t * 4 + c];
						e += uint32_t(d * d);
					}
					if(e < best_texel) best_texel = e, indices[t] = uint8_t(i);
				}
				error += best_texel;
			}
			if(error < best_error) {
				best_error = error;
				std::memset(block, 0, 16);
				// the first index has no top bit: swap the ends when it needs one
				bool swap = indices[0] >= 8;
				Bits bits{block};
				// The mode is coded as six zero bits followed by a one.
				bits.put(1u << 6, 7);
				for(int c = 0; c < 4; c++) {
					bits.put(uint32_t(swap ? q1[c] : q0[c]), 7);
					bits.put(uint32_t(swap ? q0[c] : q1[c]), 7);
				}
				bits.put(uint32_t(swap ? p1 : p0), 1);
				bits.put(uint32_t(swap ? p0 : p1), 1);
				for(int t = 0; t < 16; t++) {
					// With swapped ends a first index of 9 becomes 6, which fits its three bits.
					// All the other indices must be mirrored too, and the p-bits above follow
					// their ends.
					uint32_t index = swap ? 15u - indices[t] : indices[t];
					bits.put(index, t == 0 ? 3 : 4);
				}
				std::memcpy(best, block, 16);
			}
		}
	}
	std::memcpy(block, best, 16);
}

// Returns false for any other mode and leaves the texels untouched.
bool decodeBC7Block(const uint8_t *block, uint8_t *texels) {
	ConstBits bits{block};
	if(bits.get(7) != (1u << 6)) return false;
	int e0[4], e1[4];
	for(int c = 0; c < 4; c++) {
		// The shift leaves room for the p-bits, which come only after all eight endpoint values.
		e0[c] = int(bits.get(7)) << 1;
		e1[c] = int(bits.get(7)) << 1;
	}
	int p0 = int(bits.get(1)), p1 = int(bits.get(1));
	for(int c = 0; c < 4; c++) e0[c] |= p0, e1[c] |= p1;
	for(int t = 0; t < 16; t++) {
		int index = int(bits.get(t == 0 ? 3 : 4));
		for(int c = 0; c < 4; c++) texels[t * 4 + c] = uint8_t(interpolate(e0[c], e1[c], Weights4[index]));
	}
	return true;
}

// BC6H mode 11: endpoints in the unquantised integer domain of the format.

namespace {

constexpr uint32_t BC6Mode11 = 0x03;

// Widens a 10-bit code to the middle of its step, code * 64 + 32: unsigned 512 gives 32800. The
// lowest and highest codes are mapped apart so that they reach the exact ends of the range.
int unquantize(int code, bool is_signed) {
	if(!is_signed) {
		if(code == 0) return 0;
		if(code == 1023) return 0xffff;
		return ((code << 16) + 0x8000) >> 10;
	}
	bool negative = code < 0;
	int value = negative ? -code : code;
	int result;
	if(value == 0) result = 0;
	else if(value >= 511) result = 0x7fff;
	else result = ((value << 15) + 0x4000) >> 9;
	return negative ? -result : result;
}

// The finished value as half bits.
uint16_t finish(int value, bool is_signed) {
	// The factor 31/64 brings the top value 0xffff to 0x7bff, the largest finite half. The signed
	// branches use 31/32 for their half-sized range and set the sign as a separate bit.
	if(!is_signed) return uint16_t((value * 31) >> 6);
	if(value < 0) return uint16_t(0x8000 | (((-value) * 31) >> 5));
	return uint16_t((value * 31) >> 5);
}

// Half bits as a number that grows with the value (negative halves below zero).
int halfOrder(uint16_t half, bool is_signed) {
	// Infinities and NaN are limited to the largest finite half; negative values become 0 in the
	// unsigned format.
	int magnitude = std::min<int>(half & 0x7fff, 0x7bff);
	if(!(half & 0x8000)) return magnitude;
	return is_signed ? -magnitude : 0;
}

} // namespace

void encodeBC6Block(const uint16_t *texels, bool is_signed, uint8_t *block) {
	// work on the unquantised scale: half order times 64/31 (unsigned) or 32/31 (signed)
	float scale = is_signed ? 32.0f / 31.0f : 64.0f / 31.0f;
	float points[16][3];
	for(int i = 0; i < 16; i++)
		for(int c = 0; c < 3; c++) points[i][c] = float(halfOrder(texels[i * 3 + c], is_signed)) * scale;
	float lo[3], hi[3];
	findEndpoints<3>(points, lo, hi);
	int q0[3], q1[3], u0[3], u1[3];
	auto quantize = [&](float value) {
		// the inverse of unquantize, refined by looking at the neighbours
		int limit = is_signed ? 511 : 1023, lowest = is_signed ? -511 : 0;
		int guess = std::clamp(int(std::lround(is_signed ? value / 64.0f : (value - 32.0f) / 64.0f)), lowest, limit);
		int best = guess;
		// The guess can be one code off, as the signed formula ignores the offset of 32: 100 gives
		// code 2, which stands for 160, while its neighbour 1 stands for 96 and wins.
		for(int candidate = std::max(lowest, guess - 1); candidate <= std::min(limit, guess + 1); candidate++) {
			if(std::fabs(float(unquantize(candidate, is_signed)) - value) < std::fabs(float(unquantize(best, is_signed)) - value)) best = candidate;
		}
		return best;
	};
	for(int c = 0; c < 3; c++) {
		q0[c] = quantize(lo[c]), q1[c] = quantize(hi[c]);
		u0[c] = unquantize(q0[c], is_signed), u1[c] = unquantize(q1[c], is_signed);
	}
	uint8_t indices[16];
	for(int t = 0; t < 16; t++) {
		// Errors are summed as floats because three squared differences on this 16-bit scale can
		// exceed 32 bits.
		float best = INFINITY;
		for(int i = 0; i < 16; i++) {
			float e = 0.0f;
			for(int c = 0; c < 3; c++) {
				float d = float(interpolate(u0[c], u1[c], Weights4[i])) - points[t][c];
				e += d * d;
			}
			if(e < best) best = e, indices[t] = uint8_t(i);
		}
	}
	bool swap = indices[0] >= 8;
	std::memset(block, 0, 16);
	Bits bits{block};
	bits.put(BC6Mode11, 5);
	for(int end = 0; end < 2; end++) {
		// Picks q0 first, or q1 first when swapped. Unlike BC7, all three channels of one end
		// precede the other end.
		const int *q = (end == 0) != swap ? q0 : q1;
		// The mask keeps the low ten bits of a negative code in two's complement: -1 is stored as
		// 0x3ff.
		for(int c = 0; c < 3; c++) bits.put(uint32_t(q[c]) & 0x3ffu, 10);
	}
	for(int t = 0; t < 16; t++) bits.put(swap ? 15u - indices[t] : indices[t], t == 0 ? 3 : 4);
}

// The block does not record its signedness, so is_signed must match the value used for encoding.
bool decodeBC6Block(const uint8_t *block, bool is_signed, uint16_t *texels) {
	ConstBits bits{block};
	if(bits.get(5) != BC6Mode11) return false;
	int u[2][3];
	for(int end = 0; end < 2; end++) {
		for(int c = 0; c < 3; c++) {
			int code = int(bits.get(10));
			// Restores the sign of a ten-bit code: 0x3ff becomes -1.
			if(is_signed && (code & 0x200)) code -= 0x400;
			u[end][c] = unquantize(code, is_signed);
		}
	}
	for(int t = 0; t < 16; t++) {
		int index = int(bits.get(t == 0 ? 3 : 4));
		for(int c = 0; c < 3; c++) texels[t * 3 + c] = finish(interpolate(u[0][c], u[1][c], Weights4[index]), is_signed);
	}
	return true;
}

} // namespace Kalvoren
