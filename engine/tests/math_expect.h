// Comparisons for the value math tests: every value as its list of elements, compared exactly
// (the default) or within a relative tolerance; a NaN among the expected elements expects NaN. What
// the value code reports through the engine log is caught with ReportedErrors.
#pragma once

#include <Kalvoren/math/Math.h>

#include "EngineHooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace MathExpect {

inline const double NaN = std::numeric_limits<double>::quiet_NaN();
inline const double Inf = std::numeric_limits<double>::infinity();

template <class Value> std::vector<double> elementsOf(const Value &value) {
	std::vector<double> ret;
	if constexpr(requires { Value::Components; }) {
		for(uint32_t i = 0; i < Value::Components; i++) ret.push_back(double(value.data()[i]));
	} else if constexpr(requires { Value::Rows; }) {
		for(uint32_t i = 0; i < Value::Rows * Value::Columns; i++) ret.push_back(double(value.data()[i]));
	} else if constexpr(requires { value.w; }) {
		ret = {double(value.x), double(value.y), double(value.z), double(value.w)};
	} else {
		ret = {double(value.r), double(value.g), double(value.b), double(value.a)};
	}
	return ret;
}

inline std::string describe(const std::vector<double> &elements) {
	std::string ret = "(";
	for(double e : elements) ret.append(" ").append(std::to_string(e));
	return ret + " )";
}

template <class Value> void expectElements(const Value &value, const std::vector<double> &expected, double tolerance = 0.0) {
	std::vector<double> actual = elementsOf(value);
	ASSERT_EQ(actual.size(), expected.size());
	for(size_t i = 0; i < actual.size(); i++) {
		if(std::isnan(expected[i])) {
			EXPECT_TRUE(std::isnan(actual[i])) << "element " << i << " of " << describe(actual);
		} else if(tolerance == 0.0) {
			EXPECT_EQ(actual[i], expected[i]) << "element " << i << " of " << describe(actual);
		} else {
			EXPECT_NEAR(actual[i], expected[i], tolerance * std::max(1.0, std::fabs(expected[i]))) << "element " << i << " of " << describe(actual);
		}
	}
}

template <class Value> void expectSame(const Value &a, const Value &b, double tolerance = 0.0) { expectElements(a, elementsOf(b), tolerance); }

} // namespace MathExpect
