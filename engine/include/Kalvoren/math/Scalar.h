// Scalar functions of the engine value math: element conversions, wrapping integer arithmetic,
// alignment and power-of-two helpers, clamping and interpolation, angle constants.
//
// Everything here is inline and pure. Integer arithmetic wraps modulo 2^32 and never traps:
// the cases the processor would fault on (division by zero, INT_MIN / -1, shift counts outside
// 0..31) have the defined results documented at each function.
#pragma once

#include <Kalvoren/Base.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#define KALVOREN_MATH_SSE 1
#endif

namespace Kalvoren {

// Angle and root constants: the float forms are the floats nearest to the exact values.
constexpr float32_t Pi = 3.14159265358979323846f;
constexpr float64_t Pid = 3.14159265358979323846;
constexpr float32_t Pi2 = 6.28318530717958647692f;
constexpr float64_t Pi2d = 6.28318530717958647692;
constexpr float32_t Pi05 = 1.57079632679489661923f;
constexpr float64_t Pi05d = 1.57079632679489661923;
constexpr float32_t Sqrt2 = 1.41421356237309504880f;
constexpr float64_t Sqrt2d = 1.41421356237309504880;
constexpr float32_t Deg2Rad = 0.01745329251994329577f;
constexpr float64_t Deg2Radd = 0.01745329251994329577;
constexpr float32_t Rad2Deg = 57.2957795130823208768f;
constexpr float64_t Rad2Degd = 57.2957795130823208768;

static_assert(std::bit_cast<uint32_t>(Deg2Rad) == 0x3c8efa35u);
static_assert(std::bit_cast<uint32_t>(Deg2Rad * 0.5f) == 0x3c0efa35u);

// Degrees to radians in the element type; the half-angle form serves the quaternion builders.
template <class Type> inline constexpr Type DegToRad = Type(Deg2Radd);
template <class Type> inline constexpr Type HalfDegToRad = DegToRad<Type> * Type(0.5);
static_assert(DegToRad<float32_t> == Deg2Rad);

// Reports a caller error of the value code (an invalid count, size or index) through the engine
// log at the error level. The operation then goes on in its documented way; nothing stops.
KALVOREN_API void reportMathError(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The value types store these values in place, so their sizes and alignments are interface.
#define KALVOREN_VALUE_LAYOUT(TYPE, SIZE, ALIGNMENT) \
	static_assert(sizeof(TYPE) == (SIZE) && alignof(TYPE) == (ALIGNMENT), #TYPE); \
	static_assert(std::is_standard_layout_v<TYPE> && std::is_trivially_copyable_v<TYPE>, #TYPE);

// Element conversion of the vector types, whatever the processor does with out-of-range values:
//   float to int: truncation; NaN, infinities and values outside the int range give INT_MIN;
//   float to unsigned: truncation to a 64-bit integer whose low 32 bits remain (-1.5 gives
//     4294967295); NaN, infinities and magnitudes of 2^63 or more give 0;
//   int and unsigned: the same 32 bits; to float: the nearest value (ties to even).
template <class To, class From> constexpr To convertElement(From value) {
	static_assert(std::is_arithmetic_v<To> && std::is_arithmetic_v<From>);
	if constexpr(std::is_same_v<To, From> || std::is_floating_point_v<To>) {
		return static_cast<To>(value);
	} else if constexpr(std::is_floating_point_v<From>) {
		float64_t v = static_cast<float64_t>(value);
		if constexpr(std::is_signed_v<To>) {
			if(!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
			return static_cast<To>(v);
		} else {
			if(!(v > -9223372036854775808.0 && v < 9223372036854775808.0)) return 0;
			return static_cast<To>(static_cast<uint64_t>(static_cast<int64_t>(v)));
		}
	} else {
		return static_cast<To>(value);
	}
}

// Element arithmetic of the vector types. Signed integers wrap like unsigned ones.
namespace Element {

template <class Type> constexpr bool isSigned = std::is_integral_v<Type> && std::is_signed_v<Type>;

template <class Type> constexpr Type add(Type a, Type b) {
	if constexpr(isSigned<Type>) return Type(uint32_t(a) + uint32_t(b));
	else return a + b;
}
template <class Type> constexpr Type sub(Type a, Type b) {
	if constexpr(isSigned<Type>) return Type(uint32_t(a) - uint32_t(b));
	else return a - b;
}
template <class Type> constexpr Type mul(Type a, Type b) {
	if constexpr(isSigned<Type>) return Type(uint32_t(a) * uint32_t(b));
	else return a * b;
}
template <class Type> constexpr Type neg(Type a) {
	if constexpr(isSigned<Type>) return Type(0u - uint32_t(a));
	else return -a;
}
// Integer division truncates toward zero. Defined results where the processor traps: a zero
// divisor gives 0, and INT_MIN / -1 gives INT_MIN (the product that wraps, like every other
// integer operation here).
template <class Type> constexpr Type div(Type a, Type b) {
	if constexpr(std::is_integral_v<Type>) {
		if(b == 0) return 0;
		if constexpr(isSigned<Type>) {
			if(b == -1) return neg(a);
		}
	}
	return a / b;
}
// Shift counts are taken modulo 32 (a count of 33 shifts by 1, -1 by 31). Right shifts are
// arithmetic for int and logical for unsigned.
template <class Type> constexpr Type shl(Type a, Type count) { return Type(uint32_t(a) << (uint32_t(count) & 31u)); }
template <class Type> constexpr Type shr(Type a, Type count) { return Type(a >> (uint32_t(count) & 31u)); }
// (x XOR s) - s with s the sign mask: abs(INT_MIN) stays INT_MIN.
template <class Type> constexpr Type abs(Type a) {
	if constexpr(isSigned<Type>) {
		uint32_t s = uint32_t(a >> 31);
		return Type((uint32_t(a) ^ s) - s);
	} else {
		return std::fabs(a);
	}
}

} // namespace Element

// Comparisons as written: with a NaN the second operand is taken.
template <class Type> requires std::is_arithmetic_v<Type> constexpr Type min(Type a, Type b) { return (a < b) ? a : b; }
template <class Type> requires std::is_arithmetic_v<Type> constexpr Type max(Type a, Type b) { return (a > b) ? a : b; }
template <class Type> requires std::is_floating_point_v<Type> constexpr Type max(Type a, Type b, Type c) {
	return max(max(a, b), c);
}
// min(max(v, lo), hi): a NaN value gives lo, and lo > hi gives hi.
template <class Type> requires std::is_arithmetic_v<Type> constexpr Type clamp(Type v, Type lo, Type hi) {
	return min(max(v, lo), hi);
}
template <class Type> requires std::is_floating_point_v<Type> constexpr Type saturate(Type x) {
	return min(max(x, Type(0)), Type(1));
}
template <class Type> requires std::is_floating_point_v<Type> constexpr Type lerp(Type a, Type b, Type k) {
	return a + (b - a) * k;
}

constexpr int32_t abs(int32_t x) { return Element::abs(x); }
inline float32_t abs(float32_t x) { return std::fabs(x); }
inline float64_t abs(float64_t x) { return std::fabs(x); }
inline float32_t sqrt(float32_t x) { return std::sqrt(x); }
inline float64_t sqrt(float64_t x) { return std::sqrt(x); }
inline float32_t rsqrt(float32_t x) { return 1.0f / std::sqrt(x); }
inline float64_t rsqrt(float64_t x) { return 1.0 / std::sqrt(x); }
inline float32_t pow(float32_t x, float32_t y) { return std::pow(x, y); }
inline float32_t tan(float32_t angle) { return std::tan(angle); }
inline float64_t tan(float64_t angle) { return std::tan(angle); }

// Sine and cosine of one angle (radians) from one evaluation.
template <class Type> requires std::is_floating_point_v<Type> inline void sincos(Type angle, Type &s, Type &c) {
#if defined(__GLIBC__)
	if constexpr(std::is_same_v<Type, float32_t>) ::sincosf(angle, &s, &c);
	else ::sincos(angle, &s, &c);
#else
	s = std::sin(angle);
	c = std::cos(angle);
#endif
}

// True for 0 and for every power of two.
constexpr bool ispot(uint32_t value) { return (value & (value - 1u)) == 0; }

// A power-of-two alignment (0 included) takes the mask path: align(v, 0) is 0, and only 0 is
// aligned to 0. value + alignment - 1 wraps modulo 2^32.
constexpr bool isaligned(uint32_t value, uint32_t alignment) {
	if(ispot(alignment)) return (value & (alignment - 1u)) == 0;
	return value % alignment == 0;
}
constexpr uint32_t align(uint32_t value, uint32_t alignment) {
	uint32_t t = value + alignment - 1u;
	if(ispot(alignment)) return t & (0u - alignment);
	return t - t % alignment;
}

// The smallest power of two not below the value: npot(0) = npot(1) = 1. Above 2^31 no 32-bit
// power of two exists and the result is 0 (the doubling wrapped), so it never loops.
constexpr uint32_t npot(uint32_t value) {
	if(value <= 1u) return 1u;
	if(value > 0x80000000u) return 0u;
	return 1u << (32 - std::countl_zero(value - 1u));
}

// a / b rounded up; b + a - 1 wraps modulo 2^32. A zero divisor gives 0.
constexpr uint32_t udiv(uint32_t a, uint32_t b) {
	if(b == 0) return 0;
	return (b + a - 1u) / b;
}

// Four float quotients through the processor's reciprocal estimate refined by one Newton-Raphson
// step (r = 2r0 - d r0^2): a few units in the last place off the exact quotient, and NaN for a
// divisor of 0 or infinity.
inline void divideRefined(const float32_t *dividend, const float32_t *divisor, float32_t *ret) {
#if KALVOREN_MATH_SSE
	__m128 d = _mm_loadu_ps(divisor);
	__m128 r = _mm_rcp_ps(d);
	r = _mm_sub_ps(_mm_add_ps(r, r), _mm_mul_ps(d, _mm_mul_ps(r, r)));
	_mm_storeu_ps(ret, _mm_mul_ps(_mm_loadu_ps(dividend), r));
#else
	for(uint32_t i = 0; i < 4; i++) {
		float32_t r = 1.0f / divisor[i];
		r = (r + r) - divisor[i] * (r * r);
		ret[i] = dividend[i] * r;
	}
#endif
}

} // namespace Kalvoren
