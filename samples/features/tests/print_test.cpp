// The print forms of numbers, truth values, vectors and bounds, and the feature print-out.
#include "Bounds.h"
#include "Print.h"
#include "Values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace sample;

namespace {

// A final newline adds no empty entry, so the number of entries equals the number of lines.
std::vector<std::string> lines(const std::string &text) {
	std::vector<std::string> ret;
	std::istringstream stream(text);
	for(std::string line; std::getline(stream, line);) ret.push_back(line);
	return ret;
}

} // namespace

// The tables cover the ends of the range. The largest float needs 8 significant digits and is
// filled up with zeros to 39; the smallest subnormal reads back from a single digit in the 45th
// decimal place. NaN loses its sign, but -0 keeps it.
TEST(Print, NumbersInTheShortestPlainForm) {
	const float inf = std::numeric_limits<float>::infinity();
	const struct {
		float value;
		const char *text;
	} singles[] = {
		{1.0f, "1"},
		{0.5f, "0.5"},
		{-2.25f, "-2.25"},
		{0.1f, "0.1"},
		{240.0f, "240"},
		{8.5f, "8.5"},
		{1.7320508f, "1.7320508"},
		{1e20f, "100000000000000000000"},
		{std::numeric_limits<float>::max(), "340282350000000000000000000000000000000"},
		{1e-45f, "0.000000000000000000000000000000000000000000001"},
		{0.0f, "0"},
		{-0.0f, "-0"},
		{inf, "inf"},
		{-inf, "-inf"},
		{std::nanf(""), "NaN"},
		{-std::nanf(""), "NaN"},
	};
	for(const auto &entry : singles) EXPECT_EQ(toText(entry.value), entry.text) << entry.text;
	const struct {
		double value;
		const char *text;
	} doubles[] = {
		{0.1, "0.1"},
		{1.7320508075688772, "1.7320508075688772"},
		{1e20, "100000000000000000000"},
		{-0.0, "-0"},
		{-1.5e-7, "-0.00000015"},
		{std::numeric_limits<double>::infinity(), "inf"},
		{std::nan(""), "NaN"},
	};
	for(const auto &entry : doubles) EXPECT_EQ(toText(entry.value), entry.text) << entry.text;
	EXPECT_EQ(toText(true), "true");
	EXPECT_EQ(toText(false), "false");
}

TEST(Print, EveryNumberReadsBackWithoutAnExponentInAnyLocale) {
	const char *previous = std::setlocale(LC_ALL, nullptr);
	// Copied at once, as a later setlocale call may overwrite the string behind the pointer.
	std::string saved = previous != nullptr ? previous : "C";
	// German writes a decimal comma, which would show up in the text if toText followed the
	// locale.
	std::setlocale(LC_ALL, "de_DE.UTF-8");
	// A fixed seed gives the same numbers on each run.
	std::mt19937 bits(20240515);
	for(int i = 0; i < 20000; i++) {
		uint32_t word = bits();
		float value;
		// Random bits rather than random values reach all exponents, very small and very large
		// numbers included. Patterns for infinity and NaN are skipped below.
		std::memcpy(&value, &word, sizeof(value));
		if(!std::isfinite(value)) continue;
		std::string text = toText(value);
		ASSERT_EQ(text.find_first_of("eE,"), std::string::npos) << text;
		// strtof follows the locale and would stop at the point under the German one, so reading
		// back takes place in the C locale.
		std::setlocale(LC_ALL, "C");
		EXPECT_EQ(std::strtof(text.c_str(), nullptr), value) << text;
		std::setlocale(LC_ALL, "de_DE.UTF-8");
	}
	std::setlocale(LC_ALL, saved.c_str());
}

TEST(Print, VectorsAndBounds) {
	EXPECT_EQ(toText(BoundBoxf(Vector3f(-1.0f, -1.0f, -1.0f), Vector3f(1.0f, 1.0f, 1.0f))), "(-1 -1 -1) : (1 1 1)");
	BoundSpheref sphere;
	sphere.radius = 0.5f;
	EXPECT_EQ(toText(sphere), "(0 0 0) : 0.5");
	EXPECT_EQ(toText(Vector3d(0.1, -0.0, 1e20)), "(0.1 -0 100000000000000000000)");
}

TEST(Print, TheBoundLines) {
	// The second line is the first moved by 10 along x: the box spans 9 to 11, the sphere keeps
	// its radius, the square root of 3, and both fall outside the frustum.
	EXPECT_EQ(boundLinesSingle(), (BoundLines{"(-1 -1 -1) : (1 1 1) true (0 0 0) : 1.7320508 true\n", "(9 -1 -1) : (11 1 1) false (10 0 0) : 1.7320508 false\n"}));
	EXPECT_EQ(boundLinesDouble(), (BoundLines{"(-1 -1 -1) : (1 1 1) true (0 0 0) : 1.7320508075688772 true\n",
									  "(9 -1 -1) : (11 1 1) false (10 0 0) : 1.7320508075688772 false\n"}));
}

TEST(Print, TheFeaturePrintOut) {
	kvDeviceFeatures zero = {};
	std::vector<std::string> text = lines(featuresText(zero));
	ASSERT_EQ(text.size(), 78u);
	EXPECT_EQ(text.front(), "thread_access: 0");
	// The first 73 fields print in decimal, the last 5 in hexadecimal with a 0x prefix.
	for(size_t i = 0; i < 73; i++) EXPECT_EQ(text[i].substr(text[i].size() - 3), ": 0") << text[i];
	for(size_t i = 73; i < 78; i++) EXPECT_EQ(text[i].substr(text[i].size() - 5), ": 0x0") << text[i];
	EXPECT_EQ(text.back(), "pci_device_id: 0x0");
	// Checked apart, because splitting into lines hides whether the last newline is there.
	EXPECT_EQ(featuresText(zero).back(), '\n');

	kvDeviceFeatures features = {};
	features.vendorID = 4318;
	features.pciBusID = 255;
	// This is 2 to the power of 33, which would print as 0 if cut to 32 bits; the storage size
	// below would print as -1 if taken as signed.
	features.videoMemory = 8589934592u;
	features.conservativeRaster = 2;
	features.maxTexture2DSize = 16384;
	features.maxStorageSize = 0xffffffffffffffffu;
	text = lines(featuresText(features));
	for(const char *line : {"vendor_id: 0x10de", "pci_bus_id: 0xff", "video_memory: 8589934592", "conservative_raster: 2",
			"max_texture2d_size: 16384", "max_storage_size: 18446744073709551615", "recursion_depth: 0"}) {
		// The search compares whole lines, so label and value must both match in full.
		EXPECT_NE(std::find(text.begin(), text.end(), line), text.end()) << line;
	}
}
