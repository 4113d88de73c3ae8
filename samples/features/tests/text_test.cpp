// Text both ways across the C interface: decoding that replaces each maximal ill-formed subpart
// with one U+FFFD, String handles deleted after every read, and texts that cannot cross.
#include "Layer.h"
#include "Watch.h"

#include <gtest/gtest.h>

#include <string>

using namespace sample;

namespace {

#define FFFD "\xef\xbf\xbd"

const struct {
	std::string bytes;
	std::string text;
} texts[] = {
	{"", ""},
	{"plain ascii", "plain ascii"},
	{"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
	// the Unicode Standard's example of maximal subparts
	{"\x61\xf1\x80\x80\xe1\x80\xc2\x62\x80\x63\x80\xbf\x64", "a" FFFD FFFD FFFD "b" FFFD "c" FFFD FFFD "d"},
	// overlong forms, surrogates and values past U+10FFFF: every byte is its own subpart
	{"\xc0\xaf", FFFD FFFD},
	{"\xe0\x80\xaf", FFFD FFFD FFFD},
	{"\xed\xa0\x80", FFFD FFFD FFFD},
	{"\xf0\x8f\xbf\xbf", FFFD FFFD FFFD FFFD},
	{"\xf4\x90\x80\x80", FFFD FFFD FFFD FFFD},
	{"\xf5\x80", FFFD FFFD},
	{"\xff\xfe", FFFD FFFD},
	// sequences cut short, at the end and before another character
	{"\xf0\x9f\x98", FFFD},
	{"\xe2\x82" "x", FFFD "x"},
	{"\xc3\xa9\xc3", "\xc3\xa9" FFFD},
	{"\xed\x9f\xbf\xee\x80\x80", "\xed\x9f\xbf\xee\x80\x80"},
};

std::string throughTheEngine(const std::string &bytes) {
	Blob blob;
	blob.writeString(bytes);
	blob.seek(0);
	return blob.readString();
}

} // namespace

TEST(Text, DecodingReplacesEachMaximalSubpart) {
	for(const auto &entry : texts) EXPECT_EQ(decodeUtf8(entry.bytes), entry.text) << entry.text;
}

TEST(Text, EveryEngineStringIsDecodedAndDeleted) {
	for(const auto &entry : texts) {
		Watch watch;
		EXPECT_EQ(throughTheEngine(entry.bytes), entry.text) << entry.text;
		EXPECT_EQ(kvChecks_getLive("String"), 0u);
		EXPECT_EQ(watch[kvCheckCreated], watch[kvCheckDeleted]);
		EXPECT_TRUE(watch.lines.empty());
	}
	EXPECT_EQ(readText(nullptr), "");
}

TEST(Text, ATextCrossesAsANulTerminatedCopy) {
	const std::string text = "title";
	CText copy(text);
	EXPECT_NE(static_cast<const char *>(copy), text.c_str());
	EXPECT_STREQ(copy, "title");
	EXPECT_STREQ(CText(std::string_view()), "");
}

TEST(TextDeathTest, ATextHoldingANulEndsTheProgram) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_DEATH(CText(std::string_view("name\0tail", 9)), "a text of 9 bytes holds a NUL character at byte 4");
	EXPECT_DEATH(logPrint(LogMessage, std::string("line\n\0", 6)), "holds a NUL character");
}
