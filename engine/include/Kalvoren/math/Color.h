// The engine's colours: Color (r, g, b, a as float, 4-byte aligned so that it packs into the
// style records) and ImageColor (four 32-bit texel words).
//
// Channels are not limited: only the 8-bit conversions and saturate() clamp. Operators with a
// scalar leave alpha alone; operators with another colour combine all four channels.
#pragma once

#include <Kalvoren/math/Scalar.h>

namespace Kalvoren {

struct Color {
	constexpr Color() noexcept : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
	constexpr Color(float32_t r, float32_t g, float32_t b, float32_t a) noexcept : r(r), g(g), b(b), a(a) {}
	// A size outside 1..4 is reported and leaves the zero colour.
	Color(const float32_t *values, uint32_t size) : Color() { set(values, size); }

	// size 1: all four = values[0]; 2: r, g, b = values[0], a = values[1]; 3: r, g, b and a = 1;
	// 4: all four. Any other size is reported and changes nothing.
	bool set(const float32_t *values, uint32_t size) {
		switch(size) {
			case 1: *this = Color(values[0], values[0], values[0], values[0]); return true;
			case 2: *this = Color(values[0], values[0], values[0], values[1]); return true;
			case 3: *this = Color(values[0], values[1], values[2], 1.0f); return true;
			case 4: *this = Color(values[0], values[1], values[2], values[3]); return true;
		}
		reportMathError("Color::set(): invalid size");
		return false;
	}
	// size 4 writes r, g, b, a; 3 writes r, g, b; any other size is reported and writes nothing.
	bool get(float32_t *values, uint32_t size) const {
		if(size != 3 && size != 4) {
			reportMathError("Color::get(): invalid size");
			return false;
		}
		const float32_t channels[4] = {r, g, b, a};
		for(uint32_t i = 0; i < size; i++) values[i] = channels[i];
		return true;
	}
	constexpr void get(Color &color) const { color = *this; }

	friend constexpr Color operator+(const Color &c0, const Color &c1) { return Color(c0.r + c1.r, c0.g + c1.g, c0.b + c1.b, c0.a + c1.a); }
	friend constexpr Color operator-(const Color &c0, const Color &c1) { return Color(c0.r - c1.r, c0.g - c1.g, c0.b - c1.b, c0.a - c1.a); }
	friend constexpr Color operator*(const Color &c0, const Color &c1) { return Color(c0.r * c1.r, c0.g * c1.g, c0.b * c1.b, c0.a * c1.a); }
	// Through the refined reciprocal estimate: a zero channel of the divisor gives NaN.
	friend Color operator/(const Color &c0, const Color &c1) {
		Color ret;
		divideRefined(&c0.r, &c1.r, &ret.r);
		return ret;
	}
	friend constexpr Color operator+(const Color &c, float32_t v) { return Color(c.r + v, c.g + v, c.b + v, c.a); }
	friend constexpr Color operator-(const Color &c, float32_t v) { return Color(c.r - v, c.g - v, c.b - v, c.a); }
	friend constexpr Color operator*(const Color &c, float32_t v) { return Color(c.r * v, c.g * v, c.b * v, c.a); }
	friend constexpr Color operator/(const Color &c, float32_t v) { return c * (1.0f / v); }

	// Transfer functions on r, g, b; alpha is unchanged.
	Color gammaToLinear() const { return transfer([](float32_t c) { return Kalvoren::pow(c, Gamma); }); }
	Color linearToGamma() const { return transfer([](float32_t c) { return Kalvoren::pow(c, InverseGamma); }); }
	// IEC 61966-2-1 in float; a NaN channel takes the linear branch in both directions.
	Color linearToSRGB() const {
		return transfer([](float32_t c) { return !(c >= SRGBLinearLimit) ? c * 12.92f : 1.055f * Kalvoren::pow(c, 1.0f / 2.4f) - 0.055f; });
	}
	Color sRGBtoLinear() const {
		return transfer([](float32_t c) {
			return !(c >= SRGBEncodedLimit) ? c * (1.0f / 12.92f) : Kalvoren::pow(c * (1.0f / 1.055f) + 0.055f / 1.055f, 2.4f);
		});
	}

	// 8-bit packings (bit 31 most significant): RGBAu8 is a b g r, BGRAu8 a r g b, ABGRu8 r g b a
	// from the top byte down, so the names give the byte order in memory on a little-endian
	// machine. Each channel is clamped to [0, 1] (NaN gives 0), scaled by 255 and truncated.
	constexpr uint32_t getRGBAu8() const { return pack(getRu8(), getGu8(), getBu8(), getAu8()); }
	constexpr uint32_t getBGRAu8() const { return pack(getBu8(), getGu8(), getRu8(), getAu8()); }
	constexpr uint32_t getABGRu8() const { return pack(getAu8(), getBu8(), getGu8(), getRu8()); }
	constexpr uint32_t getRu8() const { return toU8(r); }
	constexpr uint32_t getGu8() const { return toU8(g); }
	constexpr uint32_t getBu8() const { return toU8(b); }
	constexpr uint32_t getAu8() const { return toU8(a); }
	constexpr void setRGBAu8(uint32_t value) { setRGBAu8(value, value >> 8, value >> 16, value >> 24); }
	constexpr void setBGRAu8(uint32_t value) { setRGBAu8(value >> 16, value >> 8, value, value >> 24); }
	constexpr void setABGRu8(uint32_t value) { setRGBAu8(value >> 24, value >> 16, value >> 8, value); }
	// The low 8 bits of each argument times the float 1/255, so 255 gives exactly 1.
	constexpr void setRGBAu8(uint32_t R, uint32_t G, uint32_t B, uint32_t A) {
		*this = Color(float32_t(R & 0xffu) * InverseU8, float32_t(G & 0xffu) * InverseU8, float32_t(B & 0xffu) * InverseU8,
			float32_t(A & 0xffu) * InverseU8);
	}

	static constexpr float32_t Gamma = 2.2f;
	static constexpr float32_t InverseGamma = 1.0f / Gamma;
	static constexpr float32_t SRGBLinearLimit = 0.0031308f;
	// The float product 0.0031308 * 12.92, not 0.04045, so both directions switch at one point.
	static constexpr float32_t SRGBEncodedLimit = SRGBLinearLimit * 12.92f;
	static constexpr float32_t InverseU8 = 1.0f / 255.0f;

	// Engine constants: zero is (0, 0, 0, 0), the others are opaque.
	static const Color zero, black, white, gray, red, yellow, green, cyan, blue, magenta;

	float32_t r, g, b, a;

private:
	template <class Function> Color transfer(Function function) const { return Color(function(r), function(g), function(b), a); }
	static constexpr uint32_t toU8(float32_t x) {
		x = (x > 0.0f) ? x : 0.0f;
		x = (x < 1.0f) ? x : 1.0f;
		return uint32_t(x * 255.0f) & 0xffu;
	}
	static constexpr uint32_t pack(uint32_t low, uint32_t byte1, uint32_t byte2, uint32_t high) {
		return low | (byte1 << 8) | (byte2 << 16) | (high << 24);
	}
};

static_assert(std::bit_cast<uint32_t>(Color::InverseGamma) == 0x3ee8ba2eu);
static_assert(std::bit_cast<uint32_t>(Color::SRGBEncodedLimit) == 0x3d25aed5u);
static_assert(std::bit_cast<uint32_t>(1.0f / 2.4f) == 0x3ed55555u);
static_assert(std::bit_cast<uint32_t>(1.0f / 12.92f) == 0x3d9e8391u);
static_assert(std::bit_cast<uint32_t>(1.0f / 1.055f) == 0x3f72a76fu);
static_assert(std::bit_cast<uint32_t>(0.055f / 1.055f) == 0x3d55891au);
static_assert(std::bit_cast<uint32_t>(Color::InverseU8) == 0x3b808081u);
KALVOREN_VALUE_LAYOUT(Color, 16, 4)

inline Color min(const Color &c0, const Color &c1) {
	return Color(Kalvoren::min(c0.r, c1.r), Kalvoren::min(c0.g, c1.g), Kalvoren::min(c0.b, c1.b), Kalvoren::min(c0.a, c1.a));
}
inline Color max(const Color &c0, const Color &c1) {
	return Color(Kalvoren::max(c0.r, c1.r), Kalvoren::max(c0.g, c1.g), Kalvoren::max(c0.b, c1.b), Kalvoren::max(c0.a, c1.a));
}
inline Color clamp(const Color &c, const Color &lo, const Color &hi) { return min(max(c, lo), hi); }
// Every channel, alpha included, to [0, 1]; NaN gives 0.
inline Color saturate(const Color &c) {
	return Color(Kalvoren::saturate(c.r), Kalvoren::saturate(c.g), Kalvoren::saturate(c.b), Kalvoren::saturate(c.a));
}
// Every channel, alpha included: (c1 - c0) k + c0.
inline Color lerp(const Color &c0, const Color &c1, float32_t k) {
	return Color((c1.r - c0.r) * k + c0.r, (c1.g - c0.g) * k + c0.g, (c1.b - c0.b) * k + c0.b, (c1.a - c0.a) * k + c0.a);
}

struct ImageColor {
	constexpr ImageColor() noexcept : r(0), g(0), b(0), a(0) {}
	constexpr explicit ImageColor(uint32_t v) noexcept : r(v), g(v), b(v), a(v) {}
	constexpr ImageColor(uint32_t v, uint32_t a) noexcept : r(v), g(v), b(v), a(a) {}
	constexpr ImageColor(uint32_t r, uint32_t g, uint32_t b, uint32_t a) noexcept : r(r), g(g), b(b), a(a) {}

	uint32_t r, g, b, a;
};

KALVOREN_VALUE_LAYOUT(ImageColor, 16, 4)

} // namespace Kalvoren
