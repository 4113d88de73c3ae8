/*
 * Pins what vectors of two, three and four elements do with ordinary input and at the edges, where
 * plain C++ is undefined or where the sizes differ. Scalar conversions are checked first, then the
 * constructors that apply them to each element, then integer and float operators, comparisons,
 * products and interpolation. Expected elements are lists of doubles, which hold any 32-bit
 * integer exactly. Results that depend on the size or on the operator form are part of the
 * contract, so a change to one form must not be copied blindly to another.
 */
#include "math_expect.h"

#include <bit>
#include <climits>

using namespace Kalvoren;
using namespace MathExpect;

namespace {

template <class To, class From> struct ConversionCase {
	From from;
	To expected;
};

// The cases are nested brace lists, from which C++ cannot deduce template arguments, so callers
// name the target and source types.
template <class To, class From> void expectConversions(std::initializer_list<ConversionCase<To, From>> cases) {
	for(const auto &c : cases) EXPECT_EQ(convertElement<To>(c.from), c.expected) << "from " << c.from;
}

const float fnan = std::numeric_limits<float>::quiet_NaN();
const float finf = std::numeric_limits<float>::infinity();

} // namespace

TEST(MathVector, FloatToIntegerConversionsHaveDefinedResultsForEveryInput) {
	// INT_MIN for NaN, infinities and everything outside the int range
	expectConversions<int32_t, float>({{-1.5f, -1}, {3.7f, 3}, {-0.9f, 0}, {fnan, INT_MIN}, {finf, INT_MIN}, {-finf, INT_MIN},
		{2147483648.0f, INT_MIN}, {-2147483648.0f, INT_MIN}, {2147483520.0f, 2147483520}, {5e9f, INT_MIN}});
	// The range is judged after truncation: 2147483647.9 still fits and gives INT_MAX. INT_MIN is
	// both a valid result and the mark of failure, so the result alone does not tell them apart.
	expectConversions<int32_t, double>({{-2147483648.9, INT_MIN}, {2147483647.9, INT_MAX}, {2147483648.0, INT_MIN}, {-2147483649.0, INT_MIN}});
	// through a 64-bit truncation whose low 32 bits remain; 0 for NaN, infinities and 2^63 or more
	expectConversions<uint32_t, float>({{-1.5f, 4294967295u}, {3.7f, 3u}, {5e9f, 705032704u}, {fnan, 0u}, {finf, 0u}, {-finf, 0u},
		{9.3e18f, 0u}, {-9.3e18f, 0u}, {-2.0f, 4294967294u}});
	// 4294967296.0 is 2^32 and leaves 0 in the low half. In the float cases above, 5e9 - 2^32
	// leaves 705032704.
	expectConversions<uint32_t, double>({{4294967295.5, 4294967295u}, {4294967296.0, 0u}, {-9223372036854775808.0, 0u}, {9.3e18, 0u}, {9.2e18, 2643984384u}});
	// integers keep their bits; floats round to nearest, ties to even
	expectConversions<int32_t, uint32_t>({{4294967295u, -1}, {2147483648u, INT_MIN}});
	expectConversions<uint32_t, int32_t>({{-1, 4294967295u}});
	// 16777217 lies halfway between two floats and goes down to the even 16777216, while 16777219
	// goes up to 16777220.
	expectConversions<float, uint32_t>({{4294967295u, 4294967296.0f}, {16777217u, 16777216.0f}, {16777219u, 16777220.0f}});
	expectConversions<double, uint32_t>({{4294967295u, 4294967295.0}});
	expectConversions<float, double>({{0.1, 0.1f}});
}

TEST(MathVector, ConvertingConstructorsConvertEveryElement) {
	expectElements(Vector2u(Vector2f(-1.5f, 3.7f)), {4294967295.0, 3});
	expectElements(Vector2i(Vector2f(-1.5f, 3.7f)), {-1, 3});
	// The same NaN gives INT_MIN for signed targets and 0 for unsigned ones.
	expectElements(Vector2i(Vector2f(fnan, 1.0f)), {INT_MIN, 1});
	expectElements(Vector2u(Vector2f(fnan, 1.0f)), {0, 1});
	expectElements(Vector3i(Vector3u(4294967295u, 0, 0)), {-1, 0, 0});
	expectElements(Vector3d(Vector3u(4294967295u, 0, 0)), {4294967295.0, 0, 0});
	// smaller targets take the first elements
	expectElements(Vector2d(Vector4u(7, 8, 9, 10)), {7, 8});
	expectElements(Vector3f(Vector4d(1, 2, 3, 4)), {1, 2, 3});
	// added elements take the destination's element type
	expectElements(Vector3f(Vector2f(1, 2), 3), {1, 2, 3});
	expectElements(Vector4f(Vector3f(1, 2, 3), 4), {1, 2, 3, 4});
	expectElements(Vector4i(Vector2i(1, 2), 3, 4), {1, 2, 3, 4});
	const double array[] = {5, 6, 7, 8};
	expectElements(Vector4d(array), {5, 6, 7, 8});
	expectElements(Vector3i(-4), {-4, -4, -4});
	double out[4] = {};
	// get() writes all four elements, so the caller's array must have room for them.
	Vector4d(1, 2, 3, 4).get(out);
	EXPECT_EQ(out[3], 4);
}

TEST(MathVector, IntegerArithmeticWrapsAndNeverTraps) {
	// The positive value of INT_MIN does not fit, so negation and abs() both return it unchanged.
	expectElements(-Vector2i(INT_MIN, 5), {INT_MIN, -5});
	expectElements(abs(Vector2i(INT_MIN, -5)), {INT_MIN, 5});
	expectElements(abs(Vector4i(INT_MIN, -5, 0, 7)), {INT_MIN, 5, 0, 7});
	expectElements(Vector3i(INT_MAX, 0, 0) + 1, {INT_MIN, 1, 1});
	expectElements(Vector3u(1, 2, 3) - 2u, {4294967295.0, 0, 1});
	// 65536 * 65536 is 2^32, whose low 32 bits are 0.
	expectElements(Vector4i(65536, -65536, 3, INT_MIN) * Vector4i(65536, 65536, -1, -1), {0, 0, -3, INT_MIN});
	// truncating division; a zero divisor gives 0 and INT_MIN / -1 gives INT_MIN
	expectElements(Vector3i(-7, 7, -8) / 2, {-3, 3, -4});
	expectElements(Vector3i(-7, 7, INT_MIN) / Vector3i(0, -1, -1), {0, -7, INT_MIN});
	expectElements(Vector4i(INT_MIN, 5, 6, 7) / -1, {INT_MIN, -5, -6, -7});
	expectElements(Vector2u(4294967295u, 9) / 0u, {0, 0});
	expectElements(Vector4u(4294967295u, 9, 8, 1) / Vector4u(2, 0, 3, 1), {2147483647, 0, 2, 1});
	Vector4i v(10, 20, 30, 40);
	// The in-place form follows the same zero-divisor rule as the operator.
	v /= 0;
	expectElements(v, {0, 0, 0, 0});
}

TEST(MathVector, ShiftsAndBitOperations) {
	expectElements(Vector3u(4294967295u, 8, 9) >> 1u, {2147483647, 4, 4});
	// Signed right shifts keep the sign. In the left shift below, the top bit of INT_MIN is lost
	// and 0 remains.
	expectElements(Vector2i(-8, 8) >> 1, {-4, 4});
	expectElements(Vector4i(-8, 8, 1, INT_MIN) << 1, {-16, 16, 2, 0});
	// counts are taken modulo 32 by every size
	expectElements(Vector3i(1, 1, 1) << 33, {2, 2, 2});
	expectElements(Vector4i(1, 1, 1, 1) << 33, {2, 2, 2, 2});
	// A count of -1 is 31 modulo 32, which leaves just the sign: -1 or 0.
	expectElements(Vector2i(-8, 8) >> -1, {-1, 0});
	expectElements(Vector4u(0x80000000u, 1, 2, 3) >> 32u, {2147483648.0, 1, 2, 3});
	expectElements(Vector2u(0xf0u, 0x0fu) & Vector2u(0x3cu, 0xffu), {0x30, 0x0f});
	expectElements(Vector3i(1, 2, 4) | 8, {9, 10, 12});
	expectElements(Vector4u(0xffu, 0, 1, 2) ^ 0xffu, {0, 255, 254, 253});
}

TEST(MathVector, FloatDivisionFollowsTheSizeRules) {
	// Vector4<float>: the refined reciprocal estimate, NaN for a zero or infinite divisor
	expectElements(Vector4f(1, 2, 3, 4) / 0.0f, {NaN, NaN, NaN, NaN});
	// Refining multiplies the divisor by its estimated reciprocal, and 0 * Inf is NaN. The
	// estimate is also why these cases need a tolerance.
	expectElements(Vector4f(1, 2, 3, 4) / Vector4f(0, finf, 2, -8), {NaN, NaN, 1.5, -0.5}, 1e-6);
	expectElements(Vector4f(1, 2, 3, 4) / Vector4f(3, 7, 10, 0.1f), {1.0 / 3, 2.0 / 7, 0.3, 40}, 1e-6);
	// Vector2/3: IEEE by a vector, the reciprocal times each element by a scalar
	expectElements(Vector3f(1, 0, -1) / 0.0f, {Inf, NaN, -Inf});
	expectElements(Vector3f(9, 9, 9) / Vector3f(10, 10, 10), {double(9.0f / 10.0f), double(9.0f / 10.0f), double(9.0f / 10.0f)});
	expectElements(Vector3f(9, 5, 3) / 10.0f, {double(9.0f * 0.1f), double(5.0f * 0.1f), double(3.0f * 0.1f)});
	// Multiplying by the rounded reciprocal differs from a true division in the last bits, so the
	// two forms cannot be exchanged without changing results.
	EXPECT_NE(std::bit_cast<uint32_t>((Vector2f(9, 9) / 10.0f).x), std::bit_cast<uint32_t>(9.0f / 10.0f));
	// Vector4<double> and the in-place scalar division of Vector4: IEEE per element
	expectElements(Vector4d(1, -1, 0, 3) / 0.0, {Inf, -Inf, NaN, Inf});
	Vector4f v(9, 1, -1, 0);
	// For Vector4f, v /= s and v / s are not the same operation: this one gives Inf for a zero
	// divisor where the operator gives NaN.
	v /= 10.0f;
	expectElements(v, {double(9.0f / 10.0f), double(1.0f / 10.0f), double(-1.0f / 10.0f), 0});
	v /= 0.0f;
	expectElements(v, {Inf, Inf, -Inf, NaN});
}

TEST(MathVector, ComparisonsTakeTheSecondOperandWithNaN) {
	// The comparison fails for NaN and the second operand is returned, so NaN survives only from
	// the second place.
	expectElements(max(Vector2f(fnan, 1), Vector2f(1, fnan)), {1, NaN});
	expectElements(min(Vector2f(fnan, 1), Vector2f(1, fnan)), {1, NaN});
	expectElements(saturate(Vector4f(-0.5f, 0.3f, 1.7f, fnan)), {0, double(0.3f), 1, 0});
	// The bounds are crossed. The lower one is applied first and the upper one last, so 0.5 goes
	// to 1 and then to 0.
	expectElements(clamp(Vector2f(0.5f, -5), Vector2f(1, 1), Vector2f(0, 0)), {0, 0});
	expectElements(clamp(Vector3f(fnan, 5, -5), Vector3f(0), Vector3f(1)), {0, 1, 0});
	// signed and unsigned compares
	expectElements(clamp(Vector2u(4294967291u, 0), Vector2u(0), Vector2u(1)), {1, 0});
	expectElements(clamp(Vector2i(-5, 3), Vector2i(0), Vector2i(1)), {0, 1});
	expectElements(max(Vector3i(-1, 2, INT_MIN), Vector3i(0)), {0, 2, 0});
}

TEST(MathVector, FloatAbsClearsTheSignBit) {
	Vector4f v = abs(Vector4f(-0.0f, -finf, -fnan, -2.5f));
	EXPECT_FALSE(std::signbit(v.x));
	EXPECT_EQ(v.y, finf);
	EXPECT_TRUE(std::isnan(v.z) && !std::signbit(v.z));
	EXPECT_EQ(v.w, 2.5f);
	// Negation flips the sign bit; subtracting from 0 would give +0.
	EXPECT_TRUE(std::signbit((-Vector2f(0, 1)).x));
}

TEST(MathVector, ProductsCrossesAndLengths) {
	// The two-element cross is a.y * b.x - a.x * b.y, here -4 - 0.5. Its sign is opposite to the z
	// that the three-element form gives for the same numbers.
	EXPECT_EQ(cross(Vector2f(1, 2), Vector2f(-2, 0.5f)), -4.5f);
	expectElements(cross(Vector3f(1, 2, 3), Vector3f(-2, 0.5f, 4)), {6.5, -10, 4.5});
	expectElements(cross(Vector4d(1, 2, 3, 9), Vector4d(-2, 0.5, 4, -7)), {6.5, -10, 4.5, 0});
	// A three-element operand counts as having w = 1: the xyz part is 11, plus 1 * 1. dot43 adds 4
	// * 1 in the same way, and dot33 ignores w.
	EXPECT_EQ(dot34(Vector3f(1, 2, 3), Vector4f(-2, 0.5f, 4, 1)), 12.0f);
	EXPECT_EQ(dot43(Vector4f(1, 2, 3, 4), Vector3f(-2, 0.5f, 4)), 15.0f);
	EXPECT_EQ(dot33(Vector4f(1, 2, 3, 4), Vector4f(-2, 0.5f, 4, 1)), 11.0f);
	EXPECT_EQ(dot43(Vector4f(0, 0, 1, -2), Vector3f(5, 5, 3)), 1.0f);
	// the four-element dot sums pairwise: (1e8 + 1) + (-1e8 + 1) is 0 in float, not 1
	EXPECT_EQ(dot(Vector4f(1e8f, 1, -1e8f, 1), Vector4f(1)), 0.0f);
	EXPECT_EQ(length(Vector3f(3, 4, 0)), 5.0f);
	EXPECT_EQ(length2(Vector2d(3, 4)), 25.0);
	EXPECT_EQ(length3(Vector4f(3, 4, 0, 100)), 5.0f);
	// There is no guard for zero length; callers get NaN.
	expectElements(normalize(Vector3f(0, 0, 0)), {NaN, NaN, NaN});
	expectElements(normalize(Vector3d(0, 3, 4)), {0, 0.6, 0.8}, 1e-15);
	// The length comes from x, y and z, but w is divided by it too: 4 / sqrt(14) is 1.069.
	expectElements(normalize3(Vector4f(1, 2, 3, 4)), {0.2672612, 0.5345225, 0.8017837, 1.0690450}, 1e-6);
	expectElements(normalize3(Vector4f(3, 4, 0, 10)), {0.6, 0.8, 0, 2}, 1e-6);
	expectElements(sqrt(Vector2d(4, -1)), {2, NaN});
}

TEST(MathVector, LerpComputesFromTheFirstOperand) {
	expectElements(lerp(Vector2f(1, 2), Vector2f(-2, 0.5f), 0.25f), {0.25, 1.625});
	// Computing a + (b - a) * t returns the first operand exactly at t = 0.
	expectElements(lerp(Vector3f(0.1f, 0.2f, 0.3f), Vector3f(7, 8, 9), 0.0f), {double(0.1f), double(0.2f), double(0.3f)});
	expectElements(lerp(Vector3f(0), Vector3f(10), 1.5f), {15, 15, 15});
	expectElements(lerp(Vector4d(0), Vector4d(1, 2, 3, 4), 0.5), {0.5, 1, 1.5, 2});
}

TEST(MathVector, CompoundAssignmentsMatchTheOperators) {
	Vector3i v(1, 2, 3);
	v += Vector3i(1);
	v *= 2;
	v -= 1;
	expectElements(v, {3, 5, 7});
	Vector2f f(1, 2);
	f /= Vector2f(4, 8);
	expectElements(f, {0.25, 0.25});
}
