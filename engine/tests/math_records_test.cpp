/*
 * Pins the default values and constructors of the small parameter records, then the arithmetic of
 * sizes and scalar helpers. Slices and sizes are flattened to plain lists by the overloads of one
 * helper, so a single comparison covers all their fields; the other records are read field by
 * field. The scalar tests run tables of inputs, and many rows sit on edges such as zero divisors,
 * wrap-around at 32 bits and NaN. The tests share no state and can run in any order.
 */
#include "math_expect.h"

#include <climits>

using namespace Kalvoren;
using namespace MathExpect;

namespace {

std::vector<uint32_t> fieldsOf(const Slice &s) { return {s.face, s.faces, s.layer, s.layers, s.mipmap, s.mipmaps}; }
std::vector<uint32_t> fieldsOf(const Size &s) { return {s.width, s.height, s.depth}; }

} // namespace

TEST(MathRecords, DefaultsAndRangeConstructors) {
	EXPECT_EQ(fieldsOf(Slice()), (std::vector<uint32_t> {0, 1, 0, 1, 0, 1}));
	EXPECT_EQ(fieldsOf(Slice(Mipmap(2, 3))), (std::vector<uint32_t> {0, 1, 0, 1, 2, 3}));
	EXPECT_EQ(fieldsOf(Slice(Face(5, 6))), (std::vector<uint32_t> {5, 6, 0, 1, 0, 1}));
	// The constructor takes the layer first, but the list starts with the face, so Layer(4, 2)
	// shows up as the third and fourth values.
	EXPECT_EQ(fieldsOf(Slice(Layer(4, 2), Face(1, 1), Mipmap(0, 1))), (std::vector<uint32_t> {1, 1, 4, 2, 0, 1}));
	Slice slice(Layer(4, 2), Face(1, 3), Mipmap(7, 8));
	EXPECT_EQ(slice.getLayer().base, 4u);
	EXPECT_EQ(slice.getFace().size, 3u);
	EXPECT_EQ(slice.getMipmap().base, 7u);
	EXPECT_EQ(Face().size, 1u);
	const Scissor scissor;
	EXPECT_EQ(scissor.width, 32767);
	EXPECT_EQ(scissor.x, 0);
	const Viewport viewport;
	EXPECT_EQ(viewport.width, 1.0f);
	EXPECT_EQ(viewport.znear, 0.0f);
	EXPECT_EQ(viewport.zfar, 1.0f);
	EXPECT_EQ(Region().depth, 0u);
	EXPECT_EQ(Origin().z, 0u);
	const Rect rect;
	// The default rectangle is inverted, left above right, so widening it by minimum and maximum
	// with a first point yields exactly that point.
	EXPECT_EQ(rect.left, FLT_MAX);
	EXPECT_EQ(rect.right, -FLT_MAX);
	EXPECT_EQ(rect.top, -FLT_MAX);
}

TEST(MathRecords, StylesAndTensorDefaults) {
	const FontStyle font;
	EXPECT_EQ(font.size, 16u);
	EXPECT_EQ(font.scale, 100u);
	EXPECT_FALSE(font.fixed);
	EXPECT_TRUE(font.kerning);
	expectElements(font.spacing, {0, 0});
	expectSame(font.color, Color::white);
	expectSame(font.shadow, Color::black);
	const StrokeStyle stroke;
	EXPECT_EQ(stroke.width, 0.0f);
	expectSame(stroke.color, Color::white);
	const GradientStyle gradient;
	expectSame(gradient.color_0, Color::white);
	expectSame(gradient.color_1, Color::black);
	expectElements(gradient.axis, {0, 0});
	const Tensor tensor;
	EXPECT_EQ(tensor.buffer, nullptr);
	EXPECT_EQ(tensor.kernel, 2u);
	EXPECT_EQ(tensor.stride, 1u);
	EXPECT_EQ(tensor.dilation, 1u);
	EXPECT_EQ(tensor.scale, 1.0f);
	// Width starts at 0 while height and layers start at 1, so a default tensor holds no elements
	// until a width is set.
	EXPECT_EQ(tensor.width, 0u);
	EXPECT_EQ(tensor.height, 1u);
	EXPECT_EQ(tensor.layers, 1u);
}

TEST(MathRecords, SizeArithmetic) {
	// One argument sets width and height and leaves depth at 1, while the default size has depth
	// 0.
	EXPECT_EQ(fieldsOf(Size(8)), (std::vector<uint32_t> {8, 8, 1}));
	EXPECT_EQ(fieldsOf(Size()), (std::vector<uint32_t> {0, 0, 0}));
	// Each product is truncated: 1.5, 2.0 and 2.5 become 1, 2 and 2.
	EXPECT_EQ(fieldsOf(Size(3, 4, 5) * 0.5f), (std::vector<uint32_t> {1, 2, 2}));
	EXPECT_EQ(fieldsOf(Size(7, 7, 7) / 2), (std::vector<uint32_t> {3, 3, 3}));
	EXPECT_EQ(fieldsOf(Size(7, 8, 9) / Size(2, 0, 3)), (std::vector<uint32_t> {3, 0, 3}));
	EXPECT_EQ(fieldsOf(Size(7, 7, 7) / 0u), (std::vector<uint32_t> {0, 0, 0}));
	EXPECT_EQ(fieldsOf(Size(1, 2, 3) + Size(4, 5, 6)), (std::vector<uint32_t> {5, 7, 9}));
	EXPECT_EQ(fieldsOf(Size(1, 2, 3) * Size(4, 5, 6)), (std::vector<uint32_t> {4, 10, 18}));
	// Unsigned products wrap: 65536 * 65536 is 2^32, which leaves 0.
	EXPECT_EQ(fieldsOf(Size(65536, 2, 3) * 65536u), (std::vector<uint32_t> {0, 131072, 196608}));
	// the float product goes through float: 2^24 + 1 is not representable
	EXPECT_EQ(fieldsOf(Size(16777217, 1, 1) * 1.0), (std::vector<uint32_t> {16777216, 1, 1}));
	// C++ leaves converting a negative float straight to unsigned undefined; here -1 must become
	// 2^32 - 1.
	EXPECT_EQ(fieldsOf(Size(1, 2, 3) * -1.0f), (std::vector<uint32_t> {4294967295u, 4294967294u, 4294967293u}));
	EXPECT_EQ(fieldsOf(Size(1, 2, 3) * std::nanf("")), (std::vector<uint32_t> {0, 0, 0}));
	EXPECT_EQ(fieldsOf(Size(5, 5, 5) - Size(1, 2, 3)), (std::vector<uint32_t> {4, 3, 2}));
	ReportedErrors errors;
	// 5 - 6 wraps and is reported, yet the other two elements are still computed. The collector
	// has to exist before this call to see the message.
	EXPECT_EQ(fieldsOf(Size(5, 5, 5) - Size(6, 2, 3)), (std::vector<uint32_t> {4294967295u, 3, 2}));
	EXPECT_TRUE(errors.contains("Size::operator-(): invalid size"));
}

TEST(MathScalar, AlignmentAndPowersOfTwo) {
	struct Case {
		uint32_t value, alignment, aligned;
		bool isAligned;
	};
	// In each row isAligned holds exactly when aligned equals value. Alignments need not be powers
	// of two: 7 to 6 gives 12, where a bit mask would give (7 + 5) & ~5 = 8. Alignment 0 gives 0,
	// and 0xffffffff rounded up to 2 wraps to 0.
	for(const Case &c : {Case {5, 4, 8, false}, Case {8, 4, 8, true}, Case {7, 6, 12, false}, Case {12, 6, 12, true}, Case {5, 0, 0, false},
			Case {0, 0, 0, true}, Case {13, 8, 16, false}, Case {13, 6, 18, false}, Case {0xffffffffu, 2, 0, false}, Case {12, 3, 12, true}}) {
		EXPECT_EQ(align(c.value, c.alignment), c.aligned) << c.value << " " << c.alignment;
		EXPECT_EQ(isaligned(c.value, c.alignment), c.isAligned) << c.value << " " << c.alignment;
	}
	struct PowerCase {
		uint32_t value, npot;
		bool ispot;
	};
	// above 2^31 no 32-bit power of two exists: 0, at once
	for(const PowerCase &c : {PowerCase {0, 1, true}, PowerCase {1, 1, true}, PowerCase {5, 8, false}, PowerCase {64, 64, true},
			PowerCase {6, 8, false}, PowerCase {0x80000000u, 0x80000000u, true}, PowerCase {0x80000001u, 0, false},
			PowerCase {0xffffffffu, 0, false}}) {
		// Zero is the odd case: ispot(0) is true although npot(0) is 1.
		EXPECT_EQ(npot(c.value), c.npot) << c.value;
		EXPECT_EQ(ispot(c.value), c.ispot) << c.value;
	}
	struct DivisionCase {
		uint32_t a, b, quotient;
	};
	// a zero divisor gives 0; a + b - 1 wraps
	for(const DivisionCase &c : {DivisionCase {10, 3, 4}, DivisionCase {9, 3, 3}, DivisionCase {0, 3, 0}, DivisionCase {7, 0, 0},
			DivisionCase {0xffffffffu, 2, 0}, DivisionCase {0xfffffff0u, 1, 0xfffffff0u}}) {
		// Rounds up: (10 + 3 - 1) / 3 is 4. For 0xffffffff and 2 the sum wraps to 0, and so does
		// the quotient.
		EXPECT_EQ(udiv(c.a, c.b), c.quotient) << c.a << " " << c.b;
	}
}

TEST(MathScalar, ClampingAndComparisons) {
	const double nan = std::nan("");
	EXPECT_EQ(Kalvoren::clamp(5.0f, 0.0f, 1.0f), 1.0f);
	EXPECT_EQ(Kalvoren::clamp(float(nan), 0.0f, 1.0f), 0.0f);
	EXPECT_EQ(Kalvoren::clamp(nan, 0.0, 1.0), 0.0);
	// With crossed bounds the upper one wins: max(2, 5) is 5, then min(5, 1) is 1.
	EXPECT_EQ(Kalvoren::clamp(2, 5, 1), 1);
	EXPECT_EQ(Kalvoren::clamp(int64_t(-5000000000), int64_t(0), int64_t(3)), 0);
	// 4294967291 has the bits of -5, so a signed compare would give 0.
	EXPECT_EQ(Kalvoren::clamp(4294967291u, 0u, 1u), 1u);
	EXPECT_EQ(Kalvoren::saturate(nan), 0.0);
	EXPECT_EQ(Kalvoren::saturate(1.5f), 1.0f);
	EXPECT_EQ(Kalvoren::saturate(-0.5), 0.0);
	EXPECT_EQ(Kalvoren::max(1.0f, 3.0f, 2.0f), 3.0f);
	EXPECT_EQ(Kalvoren::max(1.0, 2.0, 3.0), 3.0);
	// A comparison with NaN is false and then the second operand is returned, so the order of the
	// arguments decides whether NaN survives.
	EXPECT_EQ(Kalvoren::max(nan, 1.0), 1.0);
	EXPECT_TRUE(std::isnan(Kalvoren::max(1.0, nan)));
	EXPECT_EQ(Kalvoren::min(-1, 1), -1);
	EXPECT_EQ(Kalvoren::min(0xffffffffu, 1u), 1u);
	// 2^31 does not fit an int, so the value wraps back to itself.
	EXPECT_EQ(Kalvoren::abs(INT_MIN), INT_MIN);
	EXPECT_EQ(Kalvoren::abs(-7), 7);
	EXPECT_FALSE(std::signbit(Kalvoren::abs(-0.0f)));
	EXPECT_EQ(Kalvoren::lerp(1.0, 3.0, 0.25), 1.5);
	// The factor is not clamped: 1 + (3 - 1) * 2 is 5.
	EXPECT_EQ(Kalvoren::lerp(1.0, 3.0, 2.0), 5.0);
	EXPECT_EQ(Kalvoren::rsqrt(4.0f), 0.5f);
	float s, c;
	Kalvoren::sincos(Pi05, s, c);
	EXPECT_EQ(s, 1.0f);
	EXPECT_EQ(c, std::cos(Pi05));
	EXPECT_EQ(Pi, 3.1415927410125732f);
	// Widening a float to double is exact, so these comparisons pin the stored float value itself.
	EXPECT_EQ(Deg2Rad, float(0.01745329238474369));
	EXPECT_EQ(double(Rad2Deg), 57.295780181884766);
	EXPECT_EQ(double(Sqrt2), 1.4142135381698608);
	EXPECT_EQ(Pi2d, 6.283185307179586);
}
