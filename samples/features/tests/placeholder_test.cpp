/*
 * Checks that toText prints 1.0f as 1, without a fraction.
 */
#include "Content.h"
#include "Print.h"
#include <gtest/gtest.h>
TEST(Placeholder, Builds) { EXPECT_EQ(sample::toText(1.0f), "1"); }
