/*
 * Checks the String class by its visible results: text, sizes, return codes and behaviour on null,
 * out-of-range and refused requests. Most tests are tables whose rows pair a name with a lambda
 * and an expected value; check runs the rows that yield a String and expect those that yield a
 * plain value, each under a trace naming the row. The fixture brackets each test with two readings
 * of the engine's memory count, so a String that outlives its test body shows up as a failure.
 * Three tests also change state shared by the process, namely the journal, the numeric locale and
 * an allocation limit, and have to put it back.
 */
#include <Kalvoren/Allocator.h>
#include <Kalvoren/Journal.h>
#include <Kalvoren/String.h>

#include "EngineHooks.h"
#include "Texts.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

using namespace Kalvoren;

namespace {

// Plays two parts below: as an argument it means "to the end" or a position past any text, and as
// a result it means "not found" or, for distance, "failed".
constexpr uint32_t Max = String::Maxu32;

// Takes the length from size() rather than from the first NUL, so inner NUL bytes take part in
// comparisons. The view borrows the memory of s and must not be kept once s changes or dies.
std::string_view bytes(const String &s) { return std::string_view(s.get(), s.size()); }

// Every test ends with the engine memory it began with.
class StringTest : public testing::Test {
protected:
	// The reading is taken before the test body and compared after it, when the body's local
	// Strings are already destroyed. A String kept in a static variable inside a test would
	// therefore count as a leak.
	void SetUp() override { memory = Allocator::getMemory(); }
	void TearDown() override { EXPECT_EQ(Allocator::getMemory(), memory) << "engine memory leaked"; }
	size_t memory = 0;
};

// One row for check. The String is built by a call, not stored in the row, so that it is created
// under the row's trace and a failure names its row.
struct Case {
	const char *name;
	std::function<String()> make;
	// A view owns nothing, so the text behind it has to live until check returns. Literals do, and
	// so does a temporary made within the check call itself, such as the 64 ones in
	// IntegersToText.
	std::string_view expected;
};

void check(std::initializer_list<Case> cases) {
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		String s = c.make();
		EXPECT_EQ(bytes(s), c.expected);
		// size() leaves the terminator out, so this reads the byte just behind the text. It
		// catches an operation that sets the right length but forgets to write the closing NUL.
		EXPECT_EQ(s.get()[s.size()], '\0');
	}
}

// The text of a string after an edit.
Case edit(const char *name, const char *initial, std::function<void(String &)> step, std::string_view expected) {
	// Captures by value because the lambda runs later, inside check, when the parameters of edit
	// are gone; capturing by reference would leave it with dangling ones.
	return {name, [=] {
				String s(initial);
				step(s);
				return s;
			},
			expected};
}

// One row for expect, the counterpart of Case for results that are not Strings.
template <class Type> struct Expect {
	const char *name;
	std::function<Type()> call;
	Type expected;
};

// The caller names Type, as in expect<uint32_t>, because it cannot be deduced from nested braces
// holding lambdas. Literals in the rows are then converted to that type before they are compared.
template <class Type> void expect(std::initializer_list<Expect<Type>> cases) {
	for(const Expect<Type> &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(c.call(), c.expected);
	}
}

} // namespace

TEST_F(StringTest, Construction) {
	// The surrogate 0xd800 and 0x110000, one past the last code point, are no valid characters;
	// each becomes its own U+FFFD. The closing 0 ends the list when no length is given.
	static const uint32_t codes[] = {0x48, 0x1f600, 0xd800, 0x110000, 0x69, 0};
	static const wchar_t wide[] = {L'h', static_cast<wchar_t>(0xe9), 0};
	// The two surrogate halves are stored as separate units even where wchar_t has 32 bits, so
	// joining them into U+1F600 is expected on either width.
	static const wchar_t pair[] = {static_cast<wchar_t>(0xd83d), static_cast<wchar_t>(0xde00), 0};
	// Expected values with NUL bytes are written as a string_view with a length, since a plain
	// literal would end at its first NUL and compare as empty.
	check({
		{"empty", [] { return String(); }, ""},
		{"size", [] { return String(3u); }, std::string_view("\0\0\0", 3)},
		{"size and byte", [] { return String(3u, 'A'); }, "AAA"},
		{"text", [] { return String("abc"); }, "abc"},
		{"text cut by length", [] { return String("abcdef", 3); }, "abc"},
		{"length past the text stops at its NUL", [] { return String("ab", 1000); }, "ab"},
		{"null text", [] { return String(static_cast<const char *>(nullptr)); }, ""},
		{"wide", [] { return String(wide); }, "h\u00e9"},
		{"wide surrogate pair", [] { return String(pair); }, "\U0001f600"},
		{"wide cut", [] { return String(wide, 1); }, "h"},
		{"null wide", [] { return String(static_cast<const wchar_t *>(nullptr)); }, ""},
		{"code points, bad ones replaced", [] { return String(codes); }, "H\U0001f600\ufffd\ufffdi"},
		{"code points cut", [] { return String(codes, 2); }, "H\U0001f600"},
		{"null code points", [] { return String(static_cast<const uint32_t *>(nullptr), 5); }, ""},
		{"copy keeps inner NUL", [] { return String(String(3u, '\0')); }, std::string_view("\0\0\0", 3)},
		{"format", [] { return String::format("%d-%s", 7, "x"); }, "7-x"},
		{"null format", [] { return String::vformat(nullptr, nullptr); }, ""},
	});
}

TEST_F(StringTest, Editing) {
	// The rows that pass s.get() + 1 hand the String a pointer into its own buffer, which growing
	// may move or overwrite. The argument has to count as it was before the edit: "abc" with its
	// tail "bc" inserted at 0 gives "bcabc". Ranges are a position and a length, so reverse(1, 3)
	// turns "bcd" within "abcde" into "dcb". When a range cuts a character in two, the bytes are
	// swapped singly: 61 c3 a9 reversed over two bytes becomes c3 61 a9.
	check({
		edit("append text", "ab", [](String &s) { s.append("cde", 2); }, "abcd"),
		edit("append String", "ab", [](String &s) { s.append(String("cd")); }, "abcd"),
		edit("append String keeps NUL bytes", "ab", [](String &s) { s.append(String(2u, '\0'), 1); },
			 std::string_view("ab\0", 3)),
		edit("append byte", "ab", [](String &s) { s.append('c'); }, "abc"),
		edit("append itself", "abc", [](String &s) { s.append(s); }, "abcabc"),
		edit("append own tail", "abc", [](String &s) { s.append(s.get() + 1); }, "abcbc"),
		edit("append null", "ab", [](String &s) { s.append(static_cast<const char *>(nullptr)); }, "ab"),
		edit("insert", "ad", [](String &s) { s.insert(1, "bcx", 2); }, "abcd"),
		edit("insert String", "ad", [](String &s) { s.insert(1, String("bc")); }, "abcd"),
		edit("insert past the end appends", "ab", [](String &s) { s.insert(Max, "c"); }, "abc"),
		edit("insert own text", "abc", [](String &s) { s.insert(0, s.get() + 1); }, "bcabc"),
		edit("removeBack", "abc", [](String &s) { s.removeBack(); }, "ab"),
		edit("removeBack past the start", "abc", [](String &s) { s.removeBack(Max); }, ""),
		edit("remove", "abcd", [](String &s) { s.remove(1); }, "acd"),
		edit("remove to the end", "abcd", [](String &s) { s.remove(1, Max); }, "a"),
		edit("remove past the end", "abcd", [](String &s) { s.remove(Max, 2); }, "abcd"),
		edit("reverse", "abcd", [](String &s) { s.reverse(); }, "dcba"),
		edit("reverse part", "abcde", [](String &s) { s.reverse(1, 3); }, "adcbe"),
		edit("reverse keeps characters", "h\u00e9\U0001f600!", [](String &s) { s.reverse(); }, "!\U0001f600\u00e9h"),
		edit("reverse through a character keeps bytes", "a\u00e9", [](String &s) { s.reverse(0, 2); },
			 "\xc3" "a\xa9"),
		edit("reverse past the end", "ab", [](String &s) { s.reverse(Max, Max); }, "ab"),
		edit("copy", "xyz", [](String &s) { s.copy("abc", 2); }, "ab"),
		edit("copy own tail", "abc", [](String &s) { s.copy(s.get() + 1); }, "bc"),
		edit("copy wide", "xyz", [](String &s) { s.copy(L"\u00e9t\u00e9"); }, "\u00e9t\u00e9"),
		edit("copy code points", "xyz", [](String &s) { static const uint32_t c[] = {0x3c0, 0}; s.copy(c); }, "\u03c0"),
		edit("copy String", "xyz", [](String &s) { s.copy(String("abcd"), 3); }, "abc"),
		edit("copy itself", "abcd", [](String &s) { s.copy(s, 2); }, "ab"),
		edit("copy null", "abc", [](String &s) { s.copy(static_cast<const char *>(nullptr)); }, ""),
		edit("resize grows with a byte", "ab", [](String &s) { s.resize(4, 'x'); }, "abxx"),
		edit("resize shrinks", "abcd", [](String &s) { s.resize(1); }, "a"),
		edit("reserve keeps the text", "ab", [](String &s) { s.reserve(1000); }, "ab"),
		edit("reserve may discard", "ab", [](String &s) { s.reserve(1000, true); }, ""),
		edit("release", "ab", [](String &s) { s.release(); }, ""),
		edit("clear", "ab", [](String &s) { s.clear(); }, ""),
		edit("assign own tail", "abc", [](String &s) { s = s.get() + 2; }, "c"),
	});
}

TEST_F(StringTest, StorageSteps) {
	String s("ab");
	s.reserve(100);
	// The capacity includes the terminating NUL, so room for 100 bytes of text means at least 101.
	EXPECT_GE(s.capacity(), 101u);
	s.release();
	EXPECT_EQ(s.capacity(), 0u);
	// Without storage get() still returns a readable empty string, not null, so callers need no
	// check after release.
	EXPECT_STREQ(s.get(), "");
	// A size the string cannot hold leaves it as it was.
	s = "ab";
	s.resize(Max, 'x');
	// Shows that the refused resize left a working string behind, not just unchanged bytes: "c"
	// put before "ab" gives "cab".
	s.insert(0, "c", 1);
	EXPECT_EQ(bytes(s), "cab");
}

TEST_F(StringTest, OnlyTheStorageCallsAreJournaled) {
	// The journal is shared by the whole process, so it is emptied first; text left by earlier
	// calls would otherwise end up in the comparison.
	Journal::clear();
	Journal::setEnabled(true);
	String s;
	s.append("abc");
	s.reserve(64, true);
	s.resize(3, 'x', true);
	s.release();
	// Recording stops before the text is read and before s is destroyed, so the comparison covers
	// just the calls above.
	Journal::setEnabled(false);
	// Arguments are recorded as numbers: 'x' appears as 120 and true as 1. The append leaves no
	// line although it had to obtain storage, so work done inside a call is not recorded as a
	// separate call.
	EXPECT_STREQ(kalvoren_journal_text(), "String::reserve(64, 1)\nString::resize(3, 120, 1)\nString::release()\n");
	Journal::clear();
}

TEST_F(StringTest, Access) {
	String s("h\xe9!");
	EXPECT_EQ(s.get(1u), '\xe9');
	// The cast picks the const overload, which returns a value for reading; past the end that
	// value is NUL.
	EXPECT_EQ(static_cast<const String &>(s).get(99u), '\0');
	EXPECT_EQ(s.front(), 'h');
	EXPECT_EQ(s.front(2), '!');
	EXPECT_EQ(s.back(), '!');
	// Offsets count from zero at either end: for these three bytes back(0) is '!', back(2) is 'h',
	// and back(3) is already outside and reads as NUL.
	EXPECT_EQ(s.back(2), 'h');
	EXPECT_EQ(s.back(3), '\0');
	EXPECT_STREQ(s.begin(), "h\xe9!");
	EXPECT_STREQ(s.end(), "");
	// Writing outside the text changes nothing.
	s.get(3u) = 'x';
	// The non-const accessors return a reference, so even an offset outside the text has to refer
	// to something writable that is not part of the text.
	s.back(Max) = 'x';
	s.front(Max) = 'x';
	EXPECT_EQ(bytes(s), "h\xe9!");
	s.get(0u) = 'H';
	EXPECT_EQ(bytes(s), "H\xe9!");
	String empty;
	// Equal ends let a loop from begin to end run zero times on a String that has no storage.
	EXPECT_EQ(empty.begin(), empty.end());
	EXPECT_EQ(empty.back(), '\0');
}

TEST_F(StringTest, Searching) {
	const String s("abcabc");
	// Results are positions in the whole text, even when the search starts later: find('c', 3)
	// gives 5, not 2. For rfind the second argument is the last position where a match may start,
	// so rfind("abc", 2) skips the one at 3 and gives 0. count steps over each match, finding "aa"
	// twice in "aaaa", not three times. Null acts as an empty pattern. distance counts edited
	// characters, not bytes, and its scanning form takes the best matching part of the text, so
	// "sitten" is one edit away from "kitten".
	expect<uint32_t>({
		{"find byte", [&] { return s.find('c'); }, 2},
		{"find byte from", [&] { return s.find('c', 3); }, 5},
		{"find byte missing", [&] { return s.find('x'); }, Max},
		{"find text", [&] { return s.find("bc"); }, 1},
		{"find text from", [&] { return s.find("bc", 2); }, 4},
		{"find empty text", [&] { return s.find("", 3); }, 3},
		{"find past the end", [&] { return s.find("a", 7); }, Max},
		{"find null", [&] { return s.find(static_cast<const char *>(nullptr)); }, 0},
		{"rfind byte", [&] { return s.rfind('a'); }, 3},
		{"rfind byte before", [&] { return s.rfind('a', 2); }, 0},
		{"rfind text", [&] { return s.rfind("abc"); }, 3},
		{"rfind text before", [&] { return s.rfind("abc", 2); }, 0},
		{"rfind missing", [&] { return s.rfind("x"); }, Max},
		{"count bytes", [&] { return s.count('b'); }, 2},
		{"count bytes from", [&] { return s.count('b', 2); }, 1},
		{"count text", [&] { return String("aaaa").count("aa"); }, 2},
		{"count empty text", [&] { return s.count(""); }, 0},
		{"count past the end", [&] { return s.count('a', Max); }, 0},
		{"distance equal", [&] { return s.distance("abcabc"); }, 0},
		{"distance", [] { return String("kitten").distance("sitting"); }, 3},
		{"distance by characters", [] { return String("na\u00efve").distance("naive"); }, 1},
		{"distance from", [&] { return s.distance("abc", false, 3); }, 0},
		{"distance scanning", [] { return String("the kitten sat").distance("sitten", true); }, 1},
		{"distance to nothing", [&] { return s.distance(nullptr); }, 6},
	});
	// The arguments after the pattern are its length and then the start in the text. With start 1
	// the text is "bcabc", which holds "ab" but not "abca". match has to cover everything from the
	// start to the end, so "abc" fails on "abcabc"; a question mark stands for one character,
	// however many bytes it takes.
	expect<bool>({
		{"begins", [&] { return s.begins("abca"); }, true},
		{"begins cut pattern", [&] { return s.begins("abx", 2); }, true},
		{"begins at", [&] { return s.begins("ca", Max, 2); }, true},
		{"begins not", [&] { return s.begins("b"); }, false},
		{"begins longer", [&] { return s.begins("abcabcd"); }, false},
		{"begins empty", [&] { return s.begins(""); }, true},
		{"contains", [&] { return s.contains("cab"); }, true},
		{"contains from", [&] { return s.contains("ab", Max, 1); }, true},
		{"contains not from", [&] { return s.contains("abca", Max, 1); }, false},
		{"match star", [&] { return s.match("a*c"); }, true},
		{"match question", [&] { return s.match("ab?ab?"); }, true},
		{"match whole text only", [&] { return s.match("abc"); }, false},
		{"match from", [&] { return s.match("c*", Max, 2); }, true},
		{"match stars", [&] { return s.match("**b*b*"); }, true},
		{"match character", [] { return String("\u00e9t\u00e9").match("?t?"); }, true},
		{"match fails", [&] { return s.match("*x*"); }, false},
		{"match empty", [] { return String().match(""); }, true},
	});
	// The result is exactly -1, 0 or 1, not just a sign. Bytes compare as unsigned: 0xe9 is 233
	// and sorts after 'a' at 97, while a signed char would make it negative and turn the order
	// round. When one text is the start of the other, the longer one is greater.
	expect<int32_t>({
		{"compare equal", [&] { return s.compare("abcabc"); }, 0},
		{"compare less", [&] { return s.compare("abd"); }, -1},
		{"compare greater", [&] { return s.compare("abcab"); }, 1},
		{"compare from", [&] { return s.compare("cabc", 2); }, 0},
		{"compare unsigned bytes", [] { return String("\xe9").compare("a"); }, 1},
		{"compare with null", [&] { return s.compare(nullptr); }, 1},
	});
}

TEST_F(StringTest, NewStrings) {
	const String s("a,b,,c");
	// A start position leaves the part before it alone: in "a,b,,c" the commas sit at 1, 3 and 4,
	// so removing them from 3 on gives "a,bc". An empty or null search text matches nothing here
	// and returns the text unchanged, unlike in find, where it matches at the start position.
	check({
		{"substring", [&] { return s.substring(2, 3); }, "b,,"},
		{"substring to the end", [&] { return s.substring(4); }, ",c"},
		{"substring past the end", [&] { return s.substring(Max); }, ""},
		{"replace bytes", [&] { return s.replace(',', ';'); }, "a;b;;c"},
		{"replace bytes from", [&] { return s.replace(',', ';', 2); }, "a,b;;c"},
		{"replace text", [&] { return s.replace(",", ", "); }, "a, b, , c"},
		{"replace text from", [&] { return s.replace(",", "", 3); }, "a,bc"},
		{"replace longer text", [] { return String("aaaa").replace("aa", "b"); }, "bb"},
		{"replace empty text", [&] { return s.replace("", "x"); }, "a,b,,c"},
		{"replace null", [&] { return s.replace(nullptr, nullptr); }, "a,b,,c"},
		{"replace Strings", [&] { return s.replace(String(",,"), String("+")); }, "a,b+c"},
	});
	EXPECT_EQ(bytes(s), "a,b,,c");

	struct Split {
		const char *text;
		const char *delimiters;
		// Limits how many bytes of delimiters are used, not how many parts come out: with ",;" and
		// 1 just the comma splits, so "a,b;c" gives "a" and "b;c".
		uint32_t length;
		std::vector<std::string> expected;
	};
	// Delimiters are a set of whole characters. U+00E9 and U+00E8 are c3 a9 and c3 a8 in UTF-8, so
	// splitting by bytes would tear the first apart at the shared c3. Empty parts are dropped,
	// which is why ",,," yields none, and without delimiters the whole text is one part.
	const Split splits[] = {
		{"a,b,,c", ",", Max, {"a", "b", "c"}},
		{"  one two\tthree ", " \t", Max, {"one", "two", "three"}},
		{"a,b;c", ",;", 1, {"a", "b;c"}},
		{"a\u2192b\u2192c", "\u2192", Max, {"a", "b", "c"}},
		{"\u00e9\u00e8", "\u00e8", Max, {"\u00e9"}},
		{"abc", "", Max, {"abc"}},
		{"abc", nullptr, Max, {"abc"}},
		{",,,", ",", Max, {}},
		{"", ",", Max, {}},
	};
	for(const Split &split : splits) {
		SCOPED_TRACE(split.text);
		Array<String> parts = String(split.text).split(split.delimiters, split.length);
		EXPECT_EQ(texts(parts), split.expected);
	}
	// The length 1 leaves just 'x' as delimiter, so the space no longer splits; the next call uses
	// both characters and gets two parts.
	EXPECT_EQ(String("a b").split(String("x "), 1).size(), 1u);
	EXPECT_EQ(String("a b").split(String("x ")).size(), 2u);
}

TEST_F(StringTest, Paths) {
	struct Path {
		const char *path, *extension, *pathname, *basename, *dirname;
	};
	// pathname keeps its trailing slashes and joined with basename gives back the path, while
	// dirname drops them unless only the root is left, as for "/file". A dot starts an extension
	// only inside the last name, not as its first character and not with nothing behind it.
	const Path paths[] = {
		{"/usr/lib/file.txt", "txt", "/usr/lib/", "file.txt", "/usr/lib"},
		{"archive.tar.gz", "gz", "", "archive.tar.gz", ""},
		{"dir.d/file", "", "dir.d/", "file", "dir.d"},
		{"/home/.bashrc", "", "/home/", ".bashrc", "/home"},
		{"..", "", "", "..", ""},
		{"file.", "", "", "file.", ""},
		{"/file", "", "/", "file", "/"},
		{"a//b", "", "a//", "b", "a"},
		{"/a/b/", "", "/a/b/", "", "/a/b"},
		// a backslash is part of a name
		{"C:\\data\\image.png", "png", "", "C:\\data\\image.png", ""},
		{"dir/back\\ slash.obj", "obj", "dir/", "back\\ slash.obj", "dir"},
		{"", "", "", "", ""},
	};
	for(const Path &p : paths) {
		SCOPED_TRACE(p.path);
		String s(p.path);
		// Without an argument extension() returns the extension itself; with one, as in the table
		// below, it returns the whole path with the extension exchanged.
		EXPECT_STREQ(s.extension().get(), p.extension);
		EXPECT_STREQ(s.pathname().get(), p.pathname);
		EXPECT_STREQ(s.basename().get(), p.basename);
		EXPECT_STREQ(s.dirname().get(), p.dirname);
	}
	// Just the last extension is exchanged, so removing it from "file.tar.gz" leaves "file.tar".
	// relname takes the first path up to its last slash as the base directory, then writes one
	// ".." for each base directory not shared with the target: from "/a/b/c/" to "/a/x" only "a"
	// is shared, so b and c give "../../x". An absolute and a relative path share no root, and the
	// target comes back as it is.
	check({
		{"new extension", [] { return String("a/file.txt").extension("png"); }, "a/file.png"},
		{"new extension with dot", [] { return String("a/file.txt").extension(".png"); }, "a/file.png"},
		{"added extension", [] { return String("a.d/file").extension("png"); }, "a.d/file.png"},
		{"removed by null", [] { return String("a/file.tar.gz").extension(nullptr); }, "a/file.tar"},
		{"removed by empty", [] { return String("a/file.txt").extension(""); }, "a/file"},
		{"hidden file keeps its name", [] { return String(".bashrc").extension("bak"); }, ".bashrc.bak"},
		{"relname below", [] { return String::relname("/a/b/", "/a/b/c/d.txt"); }, "c/d.txt"},
		{"relname from a file", [] { return String::relname("/a/b/scene.mesh", "/a/b/tex/t.png"); }, "tex/t.png"},
		{"relname across", [] { return String::relname("/a/b/x.txt", "/a/c/d.txt"); }, "../c/d.txt"},
		{"relname up two", [] { return String::relname("/a/b/c/", "/a/x"); }, "../../x"},
		{"relname same directory", [] { return String::relname("/a/b/", "/a/b/"); }, "."},
		{"relname of a directory", [] { return String::relname("/a/", "/a/b/"); }, "b/"},
		{"relname normalises", [] { return String::relname("/a/./x/../b/", "/a/b//c"); }, "c"},
		{"relname relative", [] { return String::relname("src/", "src/app/main.c"); }, "app/main.c"},
		{"relname mixed roots", [] { return String::relname("/a/", "b/c"); }, "b/c"},
		{"relname backslashes in names", [] { return String::relname("/a\\b/", "/a\\b/c\\d.txt"); }, "c\\d.txt"},
		{"relname null", [] { return String::relname(nullptr, nullptr); }, "."},
		{"relname Strings", [] { return String::relname(String("/a/"), String("/a/b")); }, "b"},
	});
}

TEST_F(StringTest, Case) {
	// Case changes work on whole characters, whose code points may lie far apart: U+00FF becomes
	// U+0178. Both forms of the small sigma become one capital, so lower cannot undo upper. U+00D7
	// stands among the accented capitals but is no letter and stays. The second argument of
	// capitalize lists characters to turn into spaces, and a word begins after each of them. In
	// the last row the 'a' behind two NUL bytes stays small, because NUL neither begins a word nor
	// ends the text.
	check({
		{"lower", [] { return String("Hello World 42").lower(); }, "hello world 42"},
		{"upper", [] { return String("Hello World 42").upper(); }, "HELLO WORLD 42"},
		{"latin", [] { return String("\u00c9t\u00e9 \u00c0 \u00ff \u00d7").upper(); }, "\u00c9T\u00c9 \u00c0 \u0178 \u00d7"},
		{"latin lower", [] { return String("\u00c9T\u00c9 \u0178 \u0141\u00d8").lower(); }, "\u00e9t\u00e9 \u00ff \u0142\u00f8"},
		{"greek", [] { return String("\u03b1\u03b2\u03b3 \u03c3\u03c2 \u03ac").upper(); }, "\u0391\u0392\u0393 \u03a3\u03a3 \u0386"},
		{"cyrillic", [] { return String("\u041f\u0440\u0438\u0432\u0435\u0442 \u0401").lower(); }, "\u043f\u0440\u0438\u0432\u0435\u0442 \u0451"},
		{"fullwidth", [] { return String("\uff41\uff5a").upper(); }, "\uff21\uff3a"},
		{"invalid bytes stay", [] { return String("a\xff\xc3").upper(); }, "A\xff\xc3"},
		{"capitalize words", [] { return String("hello big  world").capitalize(); }, "Hello Big  World"},
		{"capitalize delimiters", [] { return String("one-two three").capitalize("-"); }, "One-Two three"},
		{"capitalize spaces", [] { return String("mesh_node_name").capitalize(nullptr, "_"); }, "Mesh Node Name"},
		{"capitalize characters", [] { return String("\u00e9t\u00e9 \u00e0").capitalize(); }, "\u00c9t\u00e9 \u00c0"},
		{"capitalize keeps the rest", [] { return String("hELLO").capitalize(); }, "HELLO"},
		{"lower keeps NULs", [] { return String(3).lower(); }, std::string_view("\0\0\0", 3)},
		{"upper keeps NULs", [] { return String("a").append('\0').append('b').upper(); }, std::string_view("A\0B", 3)},
		{"capitalize keeps NULs", [] { return String(2).append("ab c").capitalize(); }, std::string_view("\0\0ab C", 6)},
	});
}

TEST_F(StringTest, Unicode) {
	struct Decode {
		const char *text;
		uint32_t code, size;
	};
	// A malformed sequence yields U+FFFD and a size of 1, so a caller can step over one byte and
	// go on; even the three bytes of an encoded surrogate are not taken together. Size 0 is left
	// to mean the end of the text.
	const Decode decodes[] = {
		{"A", 0x41, 1},          {"\u00e9x", 0xe9, 2},   {"\u20ac", 0x20ac, 3}, {"\U0001f600", 0x1f600, 4},
		{"\xff", 0xfffd, 1},     {"\xc3", 0xfffd, 1},    {"\xc0\xaf", 0xfffd, 1} /* overlong */,
		{"\xed\xa0\x80", 0xfffd, 1} /* surrogate */,     {"", 0, 0},
	};
	for(const Decode &d : decodes) {
		SCOPED_TRACE(d.text);
		// Starts at a value no row expects, so a call that fails to write the code is noticed.
		uint32_t code = 7;
		EXPECT_EQ(String::toUtf32(d.text, code), d.size);
		EXPECT_EQ(code, d.code);
	}
	uint32_t code = 7;
	EXPECT_EQ(String::toUtf32(static_cast<const char *>(nullptr), code), 0u);
	EXPECT_EQ(code, 0u);

	const String s("a\u00e9\U0001f600");
	uint32_t utf32[8] = {9, 9, 9, 9, 9, 9, 9, 9};
	// A null buffer asks for the count without the terminating zero, so the caller has to allocate
	// one element more.
	EXPECT_EQ(s.toUtf32(nullptr, 0), 3u);
	EXPECT_EQ(s.toUtf32(utf32, 8), 3u);
	EXPECT_EQ(utf32[0], 0x61u);
	EXPECT_EQ(utf32[1], 0xe9u);
	EXPECT_EQ(utf32[2], 0x1f600u);
	EXPECT_EQ(utf32[3], 0u);
	// The fillers of 9 show where writing stops: three code points and the zero use elements 0 to
	// 3, and the rest of the buffer stays untouched although the length allows it.
	EXPECT_EQ(utf32[4], 9u);
	// A short buffer gets what fits and its terminating zero, nothing past its length.
	uint32_t short32[3] = {9, 9, 9};
	// The result is what was written, not what the text needs: of two elements one goes to the
	// zero, leaving room for just the 'a'.
	EXPECT_EQ(s.toUtf32(short32, 2), 1u);
	EXPECT_EQ(short32[1], 0u);
	EXPECT_EQ(short32[2], 9u);
	// A real buffer of length 0 gives 0, so it is not mistaken for the null buffer that asks for
	// the count.
	EXPECT_EQ(s.toUtf32(short32, 0), 0u);

	uint16_t utf16[6] = {9, 9, 9, 9, 9, 9};
	EXPECT_EQ(s.toUtf16(static_cast<uint16_t *>(nullptr), 0), 4u);
	// U+1F600 takes two units in UTF-16, so the same three characters count as four.
	EXPECT_EQ(s.toUtf16(utf16, 6), 4u);
	EXPECT_EQ(utf16[2], 0xd83du);
	EXPECT_EQ(utf16[3], 0xde00u);
	EXPECT_EQ(utf16[4], 0u);
	// A surrogate pair is never cut.
	EXPECT_EQ(s.toUtf16(utf16, 4), 2u);
	// Four elements leave three for text once the zero is set aside. 'a' and U+00E9 take two, and
	// the pair does not fit in the one left, so the zero goes to element 2, where 0xd83d stood
	// before.
	EXPECT_EQ(utf16[2], 0u);
	EXPECT_EQ(bytes(String::fromUtf16(utf16, 2)), "a\u00e9");
	// The lone low surrogate 0xdc00 becomes U+FFFD and reading goes on with the 'A'. Cutting the
	// list after one unit leaves a lone high surrogate, which is replaced the same way.
	const uint16_t pair[] = {0xd83d, 0xde00, 0xdc00, 0x41, 0};
	EXPECT_EQ(bytes(String::fromUtf16(pair)), "\U0001f600\ufffdA");
	EXPECT_EQ(bytes(String::fromUtf16(pair, 1)), "\ufffd");

	wchar_t wide[8];
	uint32_t units = s.toUtf16(wide, 8);
	// Where wchar_t has 16 bits the pair counts as two units; where it is wider one unit holds the
	// code point.
	EXPECT_EQ(units, sizeof(wchar_t) == 2 ? 4u : 3u);
	EXPECT_EQ(bytes(String::fromUtf16(wide)), bytes(s));
	// An invalid byte passes through case changes as it is and becomes U+FFFD only when the text
	// is converted to another encoding.
	EXPECT_EQ(bytes(String("\xff").upper()), "\xff");
	uint32_t replaced[2];
	EXPECT_EQ(String("\xff").toUtf32(replaced, 2), 1u);
	EXPECT_EQ(replaced[0], 0xfffdu);

	// Grows over the whole loop, since this form of fromUtf32 appends to its first argument and
	// returns the number of bytes added. Zero, surrogates and codes above 0x10ffff add nothing and
	// return 0.
	String d("x");
	struct Encode {
		uint32_t code, size;
	};
	for(Encode e : {Encode{0x41, 1}, Encode{0xe9, 2}, Encode{0x20ac, 3}, Encode{0x1f600, 4}, Encode{0, 0}, Encode{0xd800, 0},
					Encode{0x110000, 0}}) {
		EXPECT_EQ(String::fromUtf32(d, e.code), e.size) << e.code;
	}
	EXPECT_EQ(bytes(d), "xA\u00e9\u20ac\U0001f600");

	// Escapes turn into raw bytes, so three of them together form the euro sign. An incomplete
	// escape stays as text: four bytes of "%41%42" are "%41%", which gives "A%". A plus sign is
	// not turned into a space.
	check({
		{"url", [] { return String::fromUrl("a%20b%2Fc%e2%82%ac+"); }, "a b/c\u20ac+"},
		{"url bad escapes stay", [] { return String::fromUrl("%zz%4%"); }, "%zz%4%"},
		{"url NUL stays escaped", [] { return String::fromUrl("a%00b"); }, "a%00b"},
		{"url cut", [] { return String::fromUrl("%41%42", 3); }, "A"},
		{"url String", [] { return String::fromUrl(String("%41%42"), 4); }, "A%"},
		{"url String keeps NULs", [] { return String::fromUrl(String(1).append("%41b")); }, std::string_view("\0Ab", 3)},
		{"url null", [] { return String::fromUrl(nullptr); }, ""},
	});
}

TEST_F(StringTest, IntegersToText) {
	// Negative numbers are a sign and a magnitude in any radix, so -255 gives "-ff" and no two's
	// complement digits. The smallest values matter because their magnitude, such as 2147483648,
	// does not fit the signed type. A radix outside 2 to 36 gives an empty text.
	check({
		{"decimal", [] { return String::fromi32(-42); }, "-42"},
		{"hexadecimal", [] { return String::fromu32(255, 16); }, "ff"},
		{"negative hexadecimal", [] { return String::fromi32(-255, 16); }, "-ff"},
		{"binary", [] { return String::fromu32(5, 2); }, "101"},
		{"radix 36", [] { return String::fromu64(35, 36); }, "z"},
		{"smallest i32", [] { return String::fromi32(std::numeric_limits<int32_t>::min()); }, "-2147483648"},
		{"smallest i64", [] { return String::fromi64(std::numeric_limits<int64_t>::min(), 16); }, "-8000000000000000"},
		{"largest u64 in binary", [] { return String::fromu64(~0ull, 2); }, std::string_view(std::string(64, '1'))},
		{"largest u64", [] { return String::fromu64(~0ull); }, "18446744073709551615"},
		{"radix 0", [] { return String::fromi32(5, 0); }, ""},
		{"radix 1", [] { return String::fromi32(5, 1); }, ""},
		{"radix 37", [] { return String::fromu64(5, 37); }, ""},
		{"into d", [] {
			 // The forms that take a String first replace its text and return a reference to it.
			 // On a bad radix the old text is cleared too, as the next row shows.
			 String d("old text");
			 String &ret = String::fromi64(d, -7, 10);
			 EXPECT_EQ(&ret, &d);
			 return d;
		 }, "-7"},
		{"into d, bad radix", [] {
			 String d("old");
			 return String::fromu32(d, 7, 99);
		 }, ""},
	});
}

TEST_F(StringTest, TextToIntegers) {
	// One text read by four parsers. size is the number of bytes used, including leading spaces,
	// sign and prefix, and it is the same for each width.
	struct Parse {
		const char *text;
		uint32_t radix;
		int64_t i32, i64;
		uint64_t u32, u64;
		uint32_t size;
	};
	constexpr int64_t I32 = std::numeric_limits<int32_t>::max(), I64 = std::numeric_limits<int64_t>::max();
	constexpr uint64_t U32 = 0xffffffffull, U64 = ~0ull;
	// Radix 0 picks the radix from 0x, 0b or 0o, but a plain leading zero stays decimal: "017" is
	// 17. In radix 16 the "0b101" is read as digits, giving 0xb101. A prefix without digits behind
	// it counts as the number 0 with size 1. Values out of range stop at the nearest limit, yet
	// their digits are still used up, as the size 23 shows; the unsigned parsers give 0 for
	// negative numbers.
	const Parse parses[] = {
		{"42", 10, 42, 42, 42, 42, 2},
		{"  -17xyz", 10, -17, -17, 0, 0, 5},
		{"+8", 10, 8, 8, 8, 8, 2},
		{"ff", 16, 255, 255, 255, 255, 2},
		{"0xFF", 16, 255, 255, 255, 255, 4},
		{"0x", 16, 0, 0, 0, 0, 1},
		{"0xg", 0, 0, 0, 0, 0, 1},
		{"0b101", 0, 5, 5, 5, 5, 5},
		{"0o17", 0, 15, 15, 15, 15, 4},
		{"017", 0, 17, 17, 17, 17, 3},
		{"0b101", 16, 0xb101, 0xb101, 0xb101, 0xb101, 5},
		{"zz", 36, 1295, 1295, 1295, 1295, 2},
		{"12", 2, 1, 1, 1, 1, 1},
		{"2147483648", 10, I32, 2147483648, 2147483648, 2147483648, 10},
		{"-2147483649", 10, -I32 - 1, -2147483649, 0, 0, 11},
		{"4294967296", 10, I32, 4294967296, U32, 4294967296, 10},
		{"99999999999999999999999", 10, I32, I64, U32, U64, 23},
		{"-9223372036854775808", 10, -I32 - 1, -I64 - 1, 0, 0, 20},
		{"-", 10, 0, 0, 0, 0, 0},
		{"", 10, 0, 0, 0, 0, 0},
		{"12", 1, 0, 0, 0, 0, 0},
		{"12", 37, 0, 0, 0, 0, 0},
	};
	for(const Parse &p : parses) {
		SCOPED_TRACE(testing::Message() << p.text << " radix " << p.radix);
		uint32_t size = 99;
		EXPECT_EQ(String::toi32(p.text, p.radix, &size), p.i32);
		EXPECT_EQ(size, p.size);
		EXPECT_EQ(String::toi64(p.text, p.radix, &size), p.i64);
		EXPECT_EQ(String::tou32(p.text, p.radix, &size), p.u32);
		EXPECT_EQ(String::tou64(p.text, p.radix, &size), p.u64);
		EXPECT_EQ(size, p.size);
	}
	EXPECT_EQ(String::toi32(nullptr), 0);
	const String s("x=0x1f;");
	EXPECT_EQ(s.toi32(16, 2), 31);
	// A literal 0 would also convert to a null pointer and so could mean the static overload that
	// takes a text. A variable of type uint32_t matches the radix parameter exactly.
	const uint32_t any_radix = 0;
	EXPECT_EQ(s.toi64(any_radix, 2), 31);
	EXPECT_EQ(s.tou32(10, 2), 0u);
	EXPECT_EQ(s.tou64(16, Max), 0u);
	EXPECT_EQ(String("12").toi32(), 12);
}

TEST_F(StringTest, Floats) {
	// Compact drops trailing zeros, and the point if nothing follows it, but leaves the exponent
	// alone: 1.500000e+03 becomes 1.5e+03. 2.5 without digits gives "2" because it lies exactly
	// halfway and rounds to the even neighbour. 1e308 has 309 digits before the point, so that row
	// looks at the first five.
	check({
		{"f64 default", [] { return String::fromf64(3.25); }, "3.250000000000"},
		{"f32 default", [] { return String::fromf32(0.1f); }, "0.100000"},
		{"digits", [] { return String::fromf64(2.0 / 3.0, 3); }, "0.667"},
		{"no digits", [] { return String::fromf64(2.5, 0); }, "2"},
		{"compact", [] { return String::fromf64(1.5, 6, true); }, "1.5"},
		{"compact whole", [] { return String::fromf64(100.0, 6, true); }, "100"},
		{"exponent", [] { return String::fromf64(12345.678, 3, false, true); }, "1.235e+04"},
		{"compact exponent", [] { return String::fromf32(1500.0f, 6, true, true); }, "1.5e+03"},
		{"negative", [] { return String::fromf32(-0.5f, 2); }, "-0.50"},
		{"infinity", [] { return String::fromf64(-HUGE_VAL); }, "-inf"},
		{"nan", [] { return String::fromf64(NAN, 2, true); }, "nan"},
		{"huge digits are capped", [] { return String::fromf64(1.0, Max, true); }, "1"},
		{"largest", [] { return String::fromf64(1e308, 0).substring(0, 5); }, "10000"},
		{"into d", [] {
			 String d("old");
			 return String::fromf32(d, 2.0f, 1);
		 }, "2.0"},
	});
	struct Parse {
		const char *text;
		double value;
		uint32_t size;
	};
	// The size counts leading spaces and the exponent: "  -2e3x" uses six bytes and stops at the
	// x. Overflow gives infinity and still uses up the number.
	const Parse parses[] = {
		{"3.5", 3.5, 3}, {"  -2e3x", -2000.0, 6}, {".5", 0.5, 2}, {"1e999", HUGE_VAL, 5}, {"inf", HUGE_VAL, 3},
		{"abc", 0.0, 0}, {"", 0.0, 0},
	};
	for(const Parse &p : parses) {
		SCOPED_TRACE(p.text);
		uint32_t size = 99;
		EXPECT_EQ(String::tof64(p.text, &size), p.value);
		EXPECT_EQ(size, p.size);
		EXPECT_EQ(String::tof32(p.text, &size), static_cast<float>(p.value));
		EXPECT_EQ(size, p.size);
	}
	EXPECT_EQ(String::tof64(nullptr), 0.0);
	EXPECT_EQ(String("v=1.25").tof32(2), 1.25f);
	EXPECT_EQ(String("v=1.25").tof64(Max), 0.0);
}

TEST_F(StringTest, NumbersIgnoreTheLocale) {
	const char *previous = std::setlocale(LC_NUMERIC, nullptr);
	// Copied because the pointer from setlocale may refer to memory that the next call to
	// setlocale overwrites.
	std::string saved = previous != nullptr ? previous : "C";
	ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "the locale de_DE.UTF-8 is missing: scripts/setup.sh makes it";
	// Makes sure that the C library now really uses a comma; otherwise the checks below would pass
	// without proving anything.
	EXPECT_STREQ(std::localeconv()->decimal_point, ",");
	EXPECT_STREQ(String::fromf64(1.5, 1).get(), "1.5");
	EXPECT_EQ(String::tof64("1.5"), 1.5);
	EXPECT_EQ(String::toLength("1.5 km"), 1500.0);
	// The locale belongs to the whole process, so leaving it changed would reach the tests that
	// run later.
	std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(StringTest, HashesAndColours) {
	// Empty text hashes to a fixed start value, not to zero. A position past the end counts as
	// empty text, and a position inside hashes just the rest, so "xa" from 1 equals "a".
	EXPECT_EQ(String().toHashu32(), 0x811c9dc5u);
	EXPECT_EQ(String("a").toHashu32(), 0xe40c292cu);
	EXPECT_EQ(String("a").toHashu64(), 0xaf63dc4c8601ec8cull);
	EXPECT_EQ(String("xa").toHashu32(1), String("a").toHashu32());
	EXPECT_EQ(String("a").toHashu64(Max), 0xcbf29ce484222325ull);
	// Red lands in the lowest byte and alpha in the highest: ff, 80, 00 with the default alpha ff
	// gives 0xff0080ff. Short forms double each digit, so "f80" reads as ff8800. Failure is 0,
	// which stays apart from opaque black, 0xff000000.
	expect<uint32_t>({
		{"rrggbb", [] { return String("#ff8000").toRGBAu8(); }, 0xff0080ffu},
		{"rrggbbaa", [] { return String("#11223344").toRGBAu8(); }, 0x44332211u},
		{"rgb", [] { return String("#f80").toRGBAu8(); }, 0xff0088ffu},
		{"rgba", [] { return String("1234").toRGBAu8(); }, 0x44332211u},
		{"from", [] { return String("color: #000000").toRGBAu8(7); }, 0xff000000u},
		{"five digits", [] { return String("#12345").toRGBAu8(); }, 0u},
		{"not hexadecimal", [] { return String("#12345g").toRGBAu8(); }, 0u},
		{"too long", [] { return String("#123456789").toRGBAu8(); }, 0u},
		{"empty", [] { return String().toRGBAu8(); }, 0u},
	});
}

TEST_F(StringTest, Quantities) {
	// Times are given in microseconds. The unit is chosen with rounding in mind: 999999 us would
	// print as "1000.00 ms", so it moves up to "1.00 s". Bytes step by 1024 and the other
	// quantities by 1000, and the smallest unit of time, bytes, numbers and frequencies is written
	// without decimals.
	check({
		{"time us", [] { return String::fromTime(999); }, "999 us"},
		{"time ms", [] { return String::fromTime(1500); }, "1.50 ms"},
		{"time s", [] { return String::fromTime(2500000, 1); }, "2.5 s"},
		{"time rounds up a unit", [] { return String::fromTime(999999); }, "1.00 s"},
		{"time min", [] { return String::fromTime(90000000); }, "1.50 min"},
		{"time h", [] { return String::fromTime(5400000000ull); }, "1.50 h"},
		{"time d", [] { return String::fromTime(172800000000ull, 0); }, "2 d"},
		{"bytes", [] { return String::fromBytes(512); }, "512 B"},
		{"kilobytes", [] { return String::fromBytes(1536); }, "1.50 KB"},
		{"bytes round up", [] { return String::fromBytes(1023 * 1024 + 1023, 1); }, "1.0 MB"},
		{"exabytes", [] { return String::fromBytes(~0ull); }, "16.00 EB"},
		{"number", [] { return String::fromNumber(999); }, "999"},
		{"number K", [] { return String::fromNumber(1234, 1); }, "1.2 K"},
		{"number M", [] { return String::fromNumber(2500000); }, "2.50 M"},
		{"frequency", [] { return String::fromFrequency(60); }, "60 Hz"},
		{"frequency GHz", [] { return String::fromFrequency(3200000000ull); }, "3.20 GHz"},
		{"zero", [] { return String::fromFrequency(0); }, "0 Hz"},
		{"length m", [] { return String::fromLength(1.5); }, "1.50 m"},
		{"length km", [] { return String::fromLength(12345.0, 1); }, "12.3 km"},
		{"length cm", [] { return String::fromLength(0.05); }, "5.00 cm"},
		{"length mm", [] { return String::fromLength(-0.0025); }, "-2.50 mm"},
		{"length nm", [] { return String::fromLength(3e-9); }, "3.00 nm"},
		{"length rounds up a unit", [] { return String::fromLength(0.99999); }, "1.00 m"},
		{"length zero", [] { return String::fromLength(0.0); }, "0.00 m"},
		{"length nan", [] { return String::fromLength(NAN); }, "nan m"},
		{"angle", [] { return String::fromAngle(90.0); }, "90.00\u00b0"},
		{"angle negative", [] { return String::fromAngle(-0.125, 3); }, "-0.125\u00b0"},
		{"digits are capped", [] { return String::fromNumber(1500, Max).substring(0, 6); }, "1.5000"},
	});
	struct Parse {
		const char *text;
		// The names are overloaded with members that take a position; this pointer type selects
		// the static forms that take a text.
		uint64_t (*parse)(const char *, uint32_t *);
		uint64_t value;
		uint32_t size;
	};
	const Parse parses[] = {
		{"512", String::toBytes, 512, 3},
		{"1.5 KB", String::toBytes, 1536, 6},
		{"2MiB", String::toBytes, 2097152, 4},
		{"1 g", String::toBytes, 1073741824, 3},
		{"3 bytes", String::toBytes, 3, 1},
		{"-5 KB", String::toBytes, 0, 0},
		{"1e30 EB", String::toBytes, ~0ull, 7},
		{"0x10", String::toBytes, 0, 1},
		{"2.5M", String::toNumber, 2500000, 4},
		{"7 k items", String::toNumber, 7000, 3},
		{"1e3", String::toNumber, 1000, 3},
		{"3.2 GHz", String::toFrequency, 3200000000ull, 7},
		{"60hz", String::toFrequency, 60, 4},
		{"1.5 ms", String::toTime, 1500, 6},
		{"2 min", String::toTime, 120000000, 5},
		{"1 sec", String::toTime, 1000000, 5},
		{"3 \u00b5s", String::toTime, 3, 5},
		{"", String::toNumber, 0, 0},
		{nullptr, String::toNumber, 0, 0},
	};
	for(const Parse &p : parses) {
		SCOPED_TRACE(p.text != nullptr ? p.text : "null");
		uint32_t size = 99;
		EXPECT_EQ(p.parse(p.text, &size), p.value);
		EXPECT_EQ(size, p.size);
	}
	struct Length {
		const char *text;
		double value;
		uint32_t size;
	};
	// Lengths are in metres, may be negative, and mind the case of their unit: "Mm" is not taken
	// for "mm", so just the 3 is used.
	for(Length l : {Length{"1.5 km", 1500.0, 6}, Length{"-10cm", -0.1, 5}, Length{"5 mm", 0.005, 4}, Length{"2", 2.0, 1},
					Length{"3 Mm", 3.0, 1}, Length{"4 \u00b5m", 4e-6, 5}, Length{"x", 0.0, 0}}) {
		SCOPED_TRACE(l.text);
		uint32_t size = 99;
		// Compares with a small tolerance because values such as 0.1 have no exact binary form and
		// scaling may round differently.
		EXPECT_DOUBLE_EQ(String::toLength(l.text, &size), l.value);
		EXPECT_EQ(size, l.size);
	}
	uint32_t size = 0;
	EXPECT_EQ(String("size: 2 KB").toBytes(6, &size), 2048u);
	// Counted from the start position, not from the beginning of the text: "2 KB" is four bytes.
	EXPECT_EQ(size, 4u);
	EXPECT_EQ(String("f=1kHz").toFrequency(2), 1000u);
	EXPECT_EQ(String("t=1s").toTime(2), 1000000u);
	EXPECT_EQ(String("n=1K").toNumber(2), 1000u);
	EXPECT_DOUBLE_EQ(String("d=1cm").toLength(2), 0.01);
	EXPECT_EQ(String("1 KB").toBytes(Max, &size), 0u);
	EXPECT_EQ(size, 0u);
	// What the formatters write, the parsers read back.
	for(uint64_t bytes : {0ull, 1ull, 1024ull, 1ull << 30, 5ull << 40}) EXPECT_EQ(String::fromBytes(bytes).toBytes(), bytes);
	// This works because these values are exact in two decimals. 1234 us would be written as "1.23
	// ms" and read back as 1230.
	for(uint64_t usec : {0ull, 1ull, 1000ull, 60000000ull}) EXPECT_EQ(String::fromTime(usec).toTime(), usec);
}

TEST_F(StringTest, NullAndOutOfRangeArgumentsAreHarmless) {
	String s("abc");
	const char *null = nullptr;
	s.append(null, 5).insert(Max, null).insert(0, null, Max);
	s.copy(static_cast<const wchar_t *>(nullptr));
	// Copying null has just emptied the text, so it is set again for the checks that follow.
	s = "abc";
	// Null acts as an empty pattern, but a start past the end still counts as not found. rfind
	// gives 3, the end of "abc", as the last place where an empty pattern fits.
	EXPECT_EQ(s.find(null, Max), Max);
	EXPECT_EQ(s.rfind(null), 3u);
	EXPECT_EQ(s.count(null), 0u);
	EXPECT_TRUE(s.begins(null));
	EXPECT_TRUE(s.contains(null, 0, Max));
	EXPECT_FALSE(s.match(null));
	// Scanning looks for the best part of the text, and an empty part matches an empty pattern at
	// no cost. Without scanning the distance to null is the length of the text, as in Searching.
	EXPECT_EQ(s.distance(null, true), 0u);
	EXPECT_EQ(bytes(s.extension(null)), "abc");
	EXPECT_EQ(bytes(s.capitalize(null, null)), "Abc");
	EXPECT_EQ(String::toTime(null), 0u);
	EXPECT_EQ(String::toLength(null), 0.0);
	// A null buffer asks for the count whatever length comes with it.
	EXPECT_EQ(s.toUtf16(static_cast<wchar_t *>(nullptr), 99), 3u);
	EXPECT_EQ(bytes(String::fromUtf32(static_cast<const uint32_t *>(nullptr))), "");
	EXPECT_EQ(bytes(String::fromUtf16(static_cast<const wchar_t *>(nullptr))), "");
	EXPECT_EQ(s.substring(Max, Max).size(), 0u);
	EXPECT_EQ(s.replace('a', 'b', Max), s);
	EXPECT_EQ(s.replace("a", "b", Max), s);
	EXPECT_EQ(s.toi32(10, Max), 0);
	EXPECT_EQ(s.toHashu32(Max), 0x811c9dc5u);
	EXPECT_EQ(s, "abc");
}

TEST_F(StringTest, RefusedMemoryGivesTheFailureResult) {
	const String text(100, 'a');
	const String list("a,b,c,d,e,f");
	const String path("/a/b/c/d/e/f/");
	String grown(text);
	// The long texts are built before this line, since 100 bytes would be refused once the limit
	// holds.
	AllocationLimit limit(64);
	// Failure has a value of its own for distance, Max, but split returns an empty array, just as
	// it does for a text with no parts.
	expect<uint32_t>({
		{"distance", [&] { return text.distance("ab"); }, Max},
		{"scanning distance", [&] { return text.distance("ab", true); }, Max},
		{"split", [&] { return list.split(",").size(); }, 0u},
	});
	// A refused result is an empty String, so a caller can tell failure from success only by
	// knowing that the input was not empty.
	check({
		{"relname", [&] { return String::relname(path, String("/a/b/c/d/e/g/h")); }, ""},
		{"lower", [&] { return text.lower(); }, ""},
		{"upper", [&] { return text.upper(); }, ""},
		{"capitalize", [&] { return text.capitalize(); }, ""},
	});
	// Each step is refused and leaves the text whole, yet still returns the String so that the
	// chain can go on. A half-done step would show as extra bytes in the comparison below.
	grown.resize(200, 'x').append(text).insert(0, text);
	EXPECT_EQ(bytes(grown), bytes(text));
	// what fits is still served
	EXPECT_EQ(String("ab").distance("b"), 1u);
	// The same call with six parts is refused above; two parts stay within the limit.
	EXPECT_EQ(String("a,b").split(",").size(), 2u);
}
