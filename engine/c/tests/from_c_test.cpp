/*
 * Runs the C side's checks under a Watch, expecting no reports and balanced handles.
 */
#include "Watch.h"

#include <gtest/gtest.h>

extern "C" int kalvorencFromC(void);

TEST(FromC, TheHeaderServesACProgram) {
	Watch watch;
	EXPECT_EQ(kalvorencFromC(), 0);
	EXPECT_EQ(watch.lines.size(), 0u);
	EXPECT_EQ(watch[kvCheckCreated], watch[kvCheckDeleted]);
}
