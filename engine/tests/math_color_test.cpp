/*
 * Pins down how colours are built, combined, packed to bytes and passed through transfer curves.
 * Each test feeds literal inputs through the value code and hands the result to the helpers of
 * math_expect.h, which compare exactly unless a tolerance is given. Expected values are therefore
 * computed in float and then widened, because a plain double such as 0.8 differs from 0.8f.
 * Refused calls are made while a ReportedErrors object is alive, so that their messages can be
 * searched afterwards.
 */
#include "math_expect.h"

#include <bit>

using namespace Kalvoren;
using namespace MathExpect;

namespace {

const float fnan = std::numeric_limits<float>::quiet_NaN();

} // namespace

TEST(MathColor, SetAndGetByCount) {
	const float values[4] = {0.5f, 0.25f, 0.125f, 0.0625f};
	struct Case {
		uint32_t size;
		std::vector<double> expected;
	};
	// One value fills all four channels, two are grey plus alpha, three are a colour with alpha 1,
	// and four are taken as they stand.
	for(const Case &c : {Case {1, {0.5, 0.5, 0.5, 0.5}}, Case {2, {0.5, 0.5, 0.5, 0.25}}, Case {3, {0.5, 0.25, 0.125, 1}},
			Case {4, {0.5, 0.25, 0.125, 0.0625}}}) {
		expectElements(Color(values, c.size), c.expected);
	}
	ReportedErrors errors;
	Color c(1, 2, 3, 4);
	EXPECT_FALSE(c.set(values, 5));
	EXPECT_FALSE(c.set(values, 0));
	expectElements(c, {1, 2, 3, 4});
	// A refused size in the constructor leaves a zero colour, whereas a refused set() above keeps
	// the old channels.
	expectElements(Color(values, 7), {0, 0, 0, 0});
	EXPECT_TRUE(errors.contains("Color::set(): invalid size"));
	float out[5] = {-1, -1, -1, -1, -1};
	EXPECT_TRUE(c.get(out, 3));
	EXPECT_EQ(out[2], 3.0f);
	EXPECT_EQ(out[3], -1.0f);
	// out holds 1, 2, 3 from the call before; a refused get() that still wrote red would turn
	// out[1] from 2 into 1.
	EXPECT_FALSE(c.get(out + 1, 2));
	EXPECT_EQ(out[1], 2.0f);
	EXPECT_TRUE(errors.contains("Color::get(): invalid size"));
	Color copy;
	c.get(copy);
	expectSame(copy, c);
}

TEST(MathColor, ScalarOperatorsLeaveAlphaAlone) {
	expectElements(Color(1, 1, 1, 1) + 0.5f, {1.5, 1.5, 1.5, 1});
	expectElements(Color(0.2f, 0.4f, 0.6f, 0.8f) * 2.0f, {double(0.2f * 2), double(0.4f * 2), double(0.6f * 2), double(0.8f)});
	expectElements(Color(1, 2, 3, 4) - 1.0f, {0, 1, 2, 4});
	// Division by a scalar multiplies by the reciprocal, so 9 / 10 must equal 9.0f * 0.1f bit for
	// bit; the expected values repeat that product instead of dividing.
	expectElements(Color(9, 3, 1, 4) / 10.0f, {double(9.0f * 0.1f), double(3.0f * 0.1f), double(0.1f), 4});
	expectElements(Color(1, 2, 3, 4) + Color(1, 1, 1, 1), {2, 3, 4, 5});
	expectElements(Color(1, 2, 3, 4) * Color(2, 2, 2, 0.5f), {2, 4, 6, 2});
	// colour by colour through the refined reciprocal: close, and NaN for a zero channel
	expectElements(Color(1, 2, 3, 4) / Color(3, 7, 0, 0.5f), {1.0 / 3, 2.0 / 7, NaN, 8}, 1e-6);
}

TEST(MathColor, EightBitPacking) {
	struct Case {
		Color color;
		uint32_t rgba;
	};
	// Red sits in the low byte and alpha in the high one. Channels are clamped to 0..1 and
	// truncated, not rounded: 0.5 * 255 = 127.5 gives 0x7f. A NaN channel packs as 0.
	for(const Case &c : {Case {Color(1, 0, 0, 1), 0xff0000ffu}, Case {Color(0, 0, 1, 0.5f), 0x7fff0000u}, Case {Color(1.2f, -0.1f, 0.5f, 1.0f), 0xff7f00ffu},
			Case {Color(-0.5f, 2.0f, fnan, 0), 0x0000ff00u}}) {
		EXPECT_EQ(c.color.getRGBAu8(), c.rgba);
	}
	const Color red(1, 0, 0, 0);
	EXPECT_EQ(red.getRGBAu8(), 255u);
	EXPECT_EQ(red.getBGRAu8(), 255u << 16);
	EXPECT_EQ(red.getABGRu8(), 255u << 24);
	Color c;
	c.setRGBAu8(0x80ff0000u);
	expectElements(c, {0, 0, 1, double(128.0f * std::bit_cast<float>(0x3b808081u))});
	EXPECT_FLOAT_EQ(c.a, 0.5019608f);
	// the three layouts round-trip every byte
	const Color source(1.0f, 64.0f / 255, 128.0f / 255, 254.0f / 255);
	// setRGBAu8 also has an overload taking four channels, so the cast is needed to pick the one
	// that takes a packed value.
	for(auto [get, set] : {std::pair {&Color::getRGBAu8, static_cast<void (Color::*)(uint32_t)>(&Color::setRGBAu8)},
			std::pair {&Color::getBGRAu8, &Color::setBGRAu8}, std::pair {&Color::getABGRu8, &Color::setABGRu8}}) {
		Color back;
		(back.*set)((source.*get)());
		expectElements(back, elementsOf(source), 1e-6);
	}
	// Only the low byte of each argument counts: 0x1ff becomes 0xff, while 0x100 becomes 0 instead
	// of being clamped to full blue.
	c.setRGBAu8(0x1ff, 0, 0x100, 0xff);
	expectElements(c, {1, 0, 0, 1});
	EXPECT_EQ(Color(0, 0.5f, 0, 0).getGu8(), 127u);
}

TEST(MathColor, TransferFunctionsAndTheirThresholds) {
	// The largest float under the limit must still take the linear segment, which is a plain
	// multiplication by 12.92.
	const float below = std::nextafter(Color::SRGBLinearLimit, 0.0f);
	EXPECT_EQ(Color(below, 0, 0, 0.3f).linearToSRGB().r, below * 12.92f);
	EXPECT_EQ(Color(0.0031308f, 0, 0, 0).linearToSRGB().r, 1.055f * std::pow(0.0031308f, std::bit_cast<float>(0x3ed55555u)) - 0.055f);
	EXPECT_NEAR(Color(1, 1, 1, 1).linearToSRGB().r, 1.0f, 1e-6f);
	const float threshold = std::bit_cast<float>(0x3d25aed5u);
	// Neighbouring floats on either side of the switch show that the threshold itself already
	// belongs to the power curve.
	const float encoded_below = std::nextafter(threshold, 0.0f);
	EXPECT_EQ(Color(encoded_below, 0, 0, 0).sRGBtoLinear().r, encoded_below * std::bit_cast<float>(0x3d9e8391u));
	EXPECT_EQ(Color(threshold, 0, 0, 0).sRGBtoLinear().r,
		std::pow(threshold * std::bit_cast<float>(0x3f72a76fu) + std::bit_cast<float>(0x3d55891au), 2.4f));
	EXPECT_EQ(Color(0.04045f, 0, 0, 0).sRGBtoLinear().r, std::pow(0.04045f * (1.0f / 1.055f) + 0.055f / 1.055f, 2.4f));
	EXPECT_NEAR(Color(0.5f, 0.5f, 0.5f, 0.5f).linearToSRGB().sRGBtoLinear().g, 0.5f, 1e-6f);
	EXPECT_EQ(Color(0.5f, 0, 0, 0.7f).gammaToLinear().r, std::pow(0.5f, 2.2f));
	EXPECT_EQ(Color(0.5f, 0, 0, 0.7f).linearToGamma().r, std::pow(0.5f, std::bit_cast<float>(0x3ee8ba2eu)));
	EXPECT_EQ(Color(0.5f, 0, 0, 0.7f).linearToGamma().a, 0.7f);
	EXPECT_EQ(Color(0.5f, 0, 0, 0.7f).sRGBtoLinear().a, 0.7f);
}

TEST(MathColor, ComponentFunctions) {
	expectElements(lerp(Color(0, 0, 0, 0), Color(1, 1, 1, 1), 0.25f), {0.25, 0.25, 0.25, 0.25});
	// NaN saturates to 0, so it can't spread into later arithmetic.
	expectElements(saturate(Color(-1, 0.5f, 2, fnan)), {0, 0.5, 1, 0});
	expectElements(min(Color(1, 5, 0, 2), Color(2, 4, 0, 1)), {1, 4, 0, 1});
	expectElements(max(Color(1, 5, 0, 2), Color(2, 4, 0, 1)), {2, 5, 0, 2});
	expectElements(clamp(Color(-1, 0.5f, 2, 0), Color(0, 0, 0, 0.5f), Color(1, 1, 1, 1)), {0, 0.5, 1, 0.5});
}

TEST(MathColor, NamedColoursAndImageColor) {
	struct Case {
		const Color &color;
		std::vector<double> expected;
	};
	for(const Case &c : {Case {Color::zero, {0, 0, 0, 0}}, Case {Color::black, {0, 0, 0, 1}}, Case {Color::white, {1, 1, 1, 1}},
			Case {Color::gray, {0.5, 0.5, 0.5, 1}}, Case {Color::red, {1, 0, 0, 1}}, Case {Color::yellow, {1, 1, 0, 1}},
			Case {Color::green, {0, 1, 0, 1}}, Case {Color::cyan, {0, 1, 1, 1}}, Case {Color::blue, {0, 0, 1, 1}},
			Case {Color::magenta, {1, 0, 1, 1}}}) {
		expectElements(c.color, c.expected);
	}
	expectElements(Color(), {0, 0, 0, 0});
	// A single value fills alpha as well; with two, the first fills the colour channels and the
	// second is alpha.
	const ImageColor one(7), two(7, 255), four(1, 2, 3, 4);
	EXPECT_EQ(one.a, 7u);
	EXPECT_EQ(two.a, 255u);
	EXPECT_EQ(two.b, 7u);
	EXPECT_EQ(four.g, 2u);
	EXPECT_EQ(ImageColor().r, 0u);
}
