/*
 * Tests Json as a parser, as a writer and as a tree of nodes reached through handles. Most cases
 * parse a text, act on the tree and compare the text it writes, which is compact unless false is
 * passed to the text helper. Copying a handle shares its node, a parent keeps its children alive,
 * and a child does not keep its parent, which is what the tests of lifetime rely on. Failures are
 * also looked up in the journal, so tests that search it for a failure often clear it first.
 */
#include <Kalvoren/Json.h>

#include "DocumentTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Kalvoren;
using namespace Kalvoren::Testing;

namespace {

Json parse(const std::string &text) { return Testing::parse<Json>(text); }

using JsonTest = DocumentTest;

// Containers of the type, each the only child of the one before, levels deep in all; the innermost
// holds a number where one is asked for.
Json chain(uint32_t levels, Json::Type type, bool number = false) {
	Json root(type);
	// A second handle to the same node walks down while root stays at the top, since the returned
	// handle is what keeps the chain alive.
	Json node = root;
	// The root is the first level, so the count starts at 1: three levels of arrays give [[[]]].
	for(uint32_t i = 1; i < levels; i++) node = node.addChild("k", type, false);
	// The number is a level of its own below the containers: two levels of arrays with a number
	// give [[7]], which is three levels deep.
	if(number) node.addChild("n", Json::TypeNumber, false).setData(7);
	return root;
}

} // namespace

TEST_F(JsonTest, DocumentsReadAndWriteBack) {
	const WrittenBack cases[] = {
		{"{}", "{}"},
		{" [ ] ", "[]"},
		{"null", "null"},
		{"true", "true"},
		{"\"text\"", "\"text\""},
		{"{\"a\": 1, \"b\": [true, false, null], \"c\": {\"d\": \"e\"}}", "{\"a\":1,\"b\":[true,false,null],\"c\":{\"d\":\"e\"}}"},
		{"[[], {}, [[]], {\"\": {}}]", "[[],{},[[]],{\"\":{}}]"},
		// numbers keep their kind: integers exact in 64 bits, doubles shortest and still doubles
		{"[0, -0, 1, -1, 9223372036854775807, -9223372036854775808, 18446744073709551615]",
		 "[0,0,1,-1,9223372036854775807,-9223372036854775808,18446744073709551615]"},
		{"[1.0, -0.0, 0.1, 1.5e3, 1e300, 5e-324, 1.7976931348623157e308, 2.5E-3]",
		 "[1.0,-0.0,0.1,1500.0,1e+300,5e-324,1.7976931348623157e+308,0.0025]"},
		{"[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\", \"\\u0001\\u001f\", \"\\u00e9\\u65e5\\ud83d\\ude00\", \"caf\xc3\xa9\"]",
		 "[\"\\\"\\\\/\\b\\f\\n\\r\\t\",\"\\u0001\\u001f\",\"\\u00e9\\u65e5\\ud83d\\ude00\",\"caf\\u00e9\"]"},
		{"[\"a\\u0000b\"]", "[\"a\\u0000b\"]"},
		// repeated names stay, in order
		{"{\"k\": 1, \"k\": 2}", "{\"k\":1,\"k\":2}"},
	};
	expectWrittenBack<Json>(cases);
}

TEST_F(JsonTest, IndentedTextUsesTabsAndEndsTheLine) {
	Json json = parse("{\"a\": [1, {\"b\": null}], \"c\": {}, \"d\": []}");
	// Empty containers stay on one line, even in indented text.
	EXPECT_EQ(text(json, false), "{\n\t\"a\": [\n\t\t1,\n\t\t{\n\t\t\t\"b\": null\n\t\t}\n\t],\n\t\"c\": {},\n\t\"d\": []\n}\n");
	// A number node that was never given a value writes 0.
	EXPECT_EQ(text(Json(Json::TypeNumber), false), "0\n");
}

TEST_F(JsonTest, MalformedTextFailsAndLeavesTheNode) {
	// Both deep texts are well formed, so nothing but their 10000 levels can make the parser
	// refuse them.
	std::string deep_arrays(10000, '[');
	deep_arrays += std::string(10000, ']');
	std::string deep_objects;
	for(int i = 0; i < 10000; i++) deep_objects += "{\"a\":";
	deep_objects.append("1").append(10000, '}');
	const std::string cases[] = {
		"",
		"   ",
		"{\"a\": 1",
		"[1, 2",
		"\"open",
		"{\"a\" 1}",
		"{\"a\": 1,}",
		"[1,]",
		"[1 2]",
		"{\"a\": 1}}",
		"[1] x",
		"{} {}",
		"nul",
		"tru",
		"NaN",
		"Infinity",
		"'single'",
		"[01]",
		"[1.]",
		"[-]",
		"[.5]",
		"[+1]",
		"[1e400]",
		"[-1e400]",
		"[18446744073709551616]",
		"[-9223372036854775809]",
		"[123456789012345678901234567890]",
		"[\"\\x\"]",
		"[\"\\u12\"]",
		"[\"\\ud800\"]",
		"[\"\\udc00\"]",
		"[\"\\ud800\\u0041\"]",
		"[\"tab\there\"]",
		"[\"\xff\"]",
		"[\"\xc0\xaf\"]",
		"[\"\xed\xa0\x80\"]",
		"{\"\xe6\x97\"}",
		"[1] // comment",
		deep_arrays,
		deep_objects,
	};
	for(const std::string &c : cases) {
		// The deep cases are tens of thousands of characters long, so the trace shows only their
		// start.
		SCOPED_TRACE(c.substr(0, 40));
		// Each case starts from a fresh tree, so that a create which emptied or half filled the
		// node before failing would show in the text below.
		Json json = parse("{\"kept\": [1, 2]}");
		Journal::clear();
		EXPECT_FALSE(json.create(c.c_str(), c.size()));
		EXPECT_EQ(text(json), "{\"kept\":[1,2]}");
		EXPECT_NE(journal().find("Log::printf(1, Json::create(): "), std::string::npos) << journal();
	}
}

TEST_F(JsonTest, NestingIsBoundedByMaxDepth) {
	auto nested = [](uint32_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
	Json json;
	// The outermost array counts as level one, so MaxDepth brackets are the most that load.
	EXPECT_TRUE(json.create(nested(Json::MaxDepth).c_str()));
	EXPECT_FALSE(json.create(nested(Json::MaxDepth + 1).c_str()));
	// every value is a level: a number inside MaxDepth arrays is one too many
	auto around = [](uint32_t depth) { return std::string(depth, '[') + "1" + std::string(depth, ']'); };
	EXPECT_TRUE(json.create(around(Json::MaxDepth - 1).c_str()));
	EXPECT_FALSE(json.create(around(Json::MaxDepth).c_str()));

	// a save takes as deep a tree as a load, counted from the node saved; past it, it fails with its
	// line in the log and writes nothing
	struct Case {
		const char *what;
		std::function<Json()> make;
		bool saved;
	};
	// Trees are built through addChild, which sets no limit on depth, so that only the save can
	// refuse them. In the case that takes the first child, the temporary root goes as the function
	// returns, and the child is left as a tree of exactly MaxDepth levels.
	const Case cases[] = {
		{"arrays MaxDepth deep", [] { return chain(Json::MaxDepth, Json::TypeArray); }, true},
		{"objects MaxDepth deep", [] { return chain(Json::MaxDepth, Json::TypeObject); }, true},
		{"a number in arrays a level less deep", [] { return chain(Json::MaxDepth - 1, Json::TypeArray, true); }, true},
		{"the first child of arrays a level deeper", [] { return chain(Json::MaxDepth + 1, Json::TypeArray).getChild(0u); }, true},
		{"arrays a level deeper", [] { return chain(Json::MaxDepth + 1, Json::TypeArray); }, false},
		{"objects a level deeper", [] { return chain(Json::MaxDepth + 1, Json::TypeObject); }, false},
		{"a number in arrays MaxDepth deep", [] { return chain(Json::MaxDepth, Json::TypeArray, true); }, false},
		{"a number in objects MaxDepth deep", [] { return chain(Json::MaxDepth, Json::TypeObject, true); }, false},
	};
	std::string name = temporaryPath("kalvoren_json_deep.json");
	for(const Case &c : cases) {
		for(bool compact : {true, false}) {
			SCOPED_TRACE(testing::Message() << c.what << (compact ? " compact" : " indented"));
			Json tree = c.make();
			{
				// The temporary stream closes at the end of the statement, so the file is complete
				// before the save. Its known content shows whether a refused save touched the
				// file.
				std::ofstream(name) << "[\"kept\"]";
			}
			Journal::clear();
			Blob blob;
			EXPECT_EQ(tree.save(name.c_str(), compact), c.saved);
			EXPECT_EQ(tree.save(blob, compact), c.saved);
			std::ifstream file(name);
			std::string saved(std::istreambuf_iterator<char>(file), {});
			if(!c.saved) {
				EXPECT_EQ(saved, "[\"kept\"]");
				EXPECT_EQ(blob.getSize(), 0u);
				// The message spells out 1025 and 1024, so a change of Json::MaxDepth has to be
				// made here as well.
				EXPECT_NE(journal().find("Json::save(): values nested 1025 levels deep, past Json::MaxDepth (1024), so the document would not load back"),
						  std::string::npos)
					<< journal();
				continue;
			}
			// Saving to a stream and saving to a file by name must give the same bytes.
			EXPECT_EQ(bytesOf(blob), saved);
			Json loaded;
			EXPECT_TRUE(loaded.load(name.c_str()));
			EXPECT_EQ(text(loaded, compact), saved);
		}
	}
}

TEST_F(JsonTest, CreateTakesSizeAndCopiesTheText) {
	Json json;
	char buffer[] = "[1, 2, 3] trailing";
	// The size 9 covers just "[1, 2, 3]", so the word after it is never parsed; read as a whole,
	// the buffer would be malformed.
	EXPECT_TRUE(json.create(buffer, 9, true));
	// Changing the buffer afterwards shows that the tree took its own copy of the text.
	buffer[1] = '7';
	EXPECT_EQ(text(json), "[1,2,3]");
	// a size past a String's text reads only the text
	EXPECT_TRUE(json.create(String("[4]"), 100));
	EXPECT_EQ(text(json), "[4]");
	EXPECT_FALSE(json.create(String("[5, 6]"), 3, false));
	// The journal shows the size and then the last argument as 1 or 0; the call with size 100
	// leaves that argument out, so its default is false.
	for(const char *call : {"Json::create(9, 1)\n", "Json::create(100, 0)\n", "Json::create(3, 0)\n"}) EXPECT_NE(journal().find(call), std::string::npos) << call;
	// [5 alone is cut short
	EXPECT_EQ(text(json), "[4]");
}

TEST_F(JsonTest, CreateKeepsTheNameAndThePlace) {
	Json root = parse("{\"a\": 1, \"b\": 2}");
	Json b = root.getChild("b");
	// Creating into a child replaces its value only: its name, its parent and its position among
	// the other children stay.
	EXPECT_TRUE(b.create("[true]"));
	EXPECT_EQ(str(b.getName()), "b");
	EXPECT_EQ(b.getParent().getInternalPtr(), root.getInternalPtr());
	EXPECT_EQ(text(root), "{\"a\":1,\"b\":[true]}");
}

TEST_F(JsonTest, FilesAndStreams) {
	std::string name = temporaryPath("kalvoren_json_test.json");
	Json json = parse("{\"a\": [1, \"x\"]}");
	EXPECT_TRUE(json.save(name.c_str()));
	Json loaded;
	EXPECT_TRUE(loaded.load(String(name.c_str())));
	EXPECT_EQ(text(loaded), "{\"a\":[1,\"x\"]}");
	EXPECT_TRUE(json.save(String(name.c_str()), true));
	EXPECT_TRUE(loaded.load(name.c_str()));
	EXPECT_EQ(text(loaded), "{\"a\":[1,\"x\"]}");
	std::remove(name.c_str());

	// Emptied so that the line looked for below can come only from the load that fails next.
	Journal::clear();
	EXPECT_FALSE(loaded.load(name.c_str()));
	EXPECT_NE(journal().find("Json::load(): can't open"), std::string::npos);
	EXPECT_FALSE(json.save("/nonexistent-directory/x.json"));
	// A failed load leaves the tree as it was, just as a failed create does.
	EXPECT_EQ(text(loaded), "{\"a\":[1,\"x\"]}");

	// a large document through streams that show their bytes and through those that do not
	std::string large = "[";
	for(int i = 0; i < 5000; i++) large.append(i ? "," : "").append(std::to_string(i));
	large += "]";
	for(bool in_memory : {true, false}) {
		SCOPED_TRACE(in_memory);
		// The stream starts past the two x characters, which would be malformed JSON. The load
		// must begin at the current position and leave the stream at its end, two bytes past the
		// length of the document.
		Stream input = streamOf("xx" + large, in_memory, 2);
		Json read;
		EXPECT_TRUE(read.load(input));
		EXPECT_EQ(input.tell(), large.size() + 2);
		EXPECT_EQ(read.getNumChildren(), 5000u);
		EXPECT_EQ(text(read), large);
	}
	File file;
	ASSERT_TRUE(file.open(name.c_str(), "wb"));
	EXPECT_TRUE(json.save(file, false));
	// Closed before the load, so that everything written has reached the file.
	file.close();
	EXPECT_TRUE(loaded.load(name.c_str()));
	EXPECT_EQ(text(loaded), "{\"a\":[1,\"x\"]}");
	std::remove(name.c_str());
	Blob empty;
	Stream none;
	// A stream with no bytes and an empty stream handle both fail, as there is no document in
	// either.
	EXPECT_FALSE(json.load(empty));
	EXPECT_FALSE(json.load(none));
	EXPECT_FALSE(json.save(none));
}

TEST_F(JsonTest, ChildrenByNameIndexAndPath) {
	Json root = parse("{\"a\": {\"b\": [10, {\"c\": true}]}, \"x/y\": 1, \"n\": null}");
	struct Case {
		const char *path;
		const char *value; // the child's text, nullptr for none
	};
	// A leading slash changes nothing when asking the root, a dot stays at the node and two dots
	// go up, so "a/./b/../b/0" comes to "a/b/0". The name "x/y" holds a slash itself and is still
	// found. Going above the root, or using -1 as an index, finds nothing.
	const Case cases[] = {
		{"a/b/0", "10"},
		{"a/b/1/c", "true"},
		{"/a/b/1/c", "true"},
		{"a/./b/../b/0", "10"},
		{"x/y", "1"},
		{"a/b/2", nullptr},
		{"a/z", nullptr},
		{"a/b/-1", nullptr},
		{"..", nullptr},
		{"n", "null"},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.path);
		Json child = root.getChild(c.path);
		EXPECT_EQ(child.isValidPtr(), c.value != nullptr);
		if(c.value != nullptr) {
			EXPECT_EQ(str(child.getData()), c.value);
		}
	}
	Json c = root.getChild("a/b/1/c");
	EXPECT_EQ(str(c.getPathName()), "/a/b/1/c");
	EXPECT_EQ(str(root.getPathName()), "/");
	// A path from getPathName, given back to the root, must lead to the same node.
	EXPECT_EQ(root.getChild(c.getPathName().get()).getInternalPtr(), c.getInternalPtr());
	EXPECT_EQ(c.getRoot().getInternalPtr(), root.getInternalPtr());
	EXPECT_EQ(root.findChild("n"), 2u);
	// findChild takes the name of a direct child and not a path, so "a/b" is not found although
	// getChild would reach it.
	EXPECT_EQ(root.findChild("a/b"), Max);
	EXPECT_TRUE(root.isChild("x/y"));
	EXPECT_FALSE(root.isChild("missing"));
	EXPECT_EQ(root.getChild(2u).getType(), Json::TypeNull);
	// There are three children, so index 3 is the first past the end and gives an empty handle.
	EXPECT_FALSE(root.getChild(3u).isValidPtr());

	Array<Json> children = root.getChildren();
	ASSERT_EQ(children.size(), 3u);
	EXPECT_EQ(str(children[1].getName()), "x/y");
	EXPECT_EQ(Json(Json::TypeArray).getChildren().size(), 0u);

	// a repeated name is reached by index in the path
	Json twice = parse("{\"k\": 1, \"k\": 2}");
	EXPECT_EQ(str(twice.getChild(1u).getPathName()), "/1");
	EXPECT_EQ(str(twice.getChild("k").getData()), "1");
}

TEST_F(JsonTest, AddingMovingAndRemovingChildren) {
	Json root(Json::TypeObject);
	Json a = root.addChild("a", Json::TypeArray);
	EXPECT_EQ(a.getType(), Json::TypeArray);
	// with check the child of that name comes back, without it a second one is added
	EXPECT_EQ(root.addChild("a").getInternalPtr(), a.getInternalPtr());
	Json second = root.addChild("a", Json::TypeNull, false);
	EXPECT_NE(second.getInternalPtr(), a.getInternalPtr());
	EXPECT_EQ(root.getNumChildren(), 2u);
	EXPECT_TRUE(root.removeChild(second));
	// The first call already took the node out, so the second has nothing to remove. The handle
	// keeps the node alive without a parent.
	EXPECT_FALSE(root.removeChild(second));
	EXPECT_FALSE(second.getParent().isValidPtr());

	// a node without type or null takes children as an object; a scalar takes none
	Json loose;
	EXPECT_TRUE(loose.addChild("x").isValidPtr());
	EXPECT_EQ(loose.getType(), Json::TypeObject);
	Json number(Json::TypeNumber);
	EXPECT_FALSE(number.addChild("x").isValidPtr());
	// Max stands for no index: the scalar refuses the node.
	EXPECT_EQ(number.addChild(second), Max);
	EXPECT_EQ(number.getNumChildren(), 0u);

	// moving: out of the old parent, to the end of the new one
	Json b(&root, "b", Json::TypeString);
	EXPECT_EQ(b.getParent().getInternalPtr(), root.getInternalPtr());
	// addChild and setParent return the index the node now has. It is the first child of a, so 0,
	// and root is left with a alone.
	EXPECT_EQ(a.addChild(b), 0u);
	EXPECT_EQ(root.getNumChildren(), 1u);
	EXPECT_EQ(b.setParent(root), 1u);
	// Setting the same parent again moves the node to the end, where it already is, so the index
	// stays 1 and no duplicate appears.
	EXPECT_EQ(b.setParent(root), 1u);
	// Moving a to the end turns the order from a, b into b, a, which the next check confirms.
	EXPECT_EQ(root.addChild(a, false), 1u);
	EXPECT_EQ(str(root.getChild(0u).getName()), "b");
	// an empty parent takes the node out
	Json none = Json(Json::TypeNull).getParent();
	// Max is no failure here: the node has left its parent and so has no index.
	EXPECT_EQ(b.setParent(none), Max);
	EXPECT_EQ(root.getNumChildren(), 1u);
	EXPECT_FALSE(b.getParent().isValidPtr());

	// no cycles
	Json c = a.addChild("c", Json::TypeArray);
	// Here root holds a and a holds c, so each of these calls would put a node below itself. They
	// must be refused and leave the tree whole.
	EXPECT_EQ(c.addChild(root), Max);
	EXPECT_EQ(c.addChild(a), Max);
	EXPECT_EQ(c.addChild(c), Max);
	EXPECT_EQ(root.setParent(c), Max);
	EXPECT_EQ(text(root), "{\"a\":[[]]}");

	// Children that are still held by a handle are only detached: a keeps its own subtree.
	root.releaseChildren();
	EXPECT_EQ(root.getNumChildren(), 0u);
	EXPECT_FALSE(a.getParent().isValidPtr());
	EXPECT_EQ(text(a), "[[]]");
}

TEST_F(JsonTest, NodesOutliveTheirDocument) {
	Json child;
	{
		Json root = parse("{\"a\": {\"b\": [1, 2]}, \"c\": 3}");
		// When the block ends the last handle to the root goes. The child does not hold its
		// parent, so the document goes and the child becomes a root.
		child = root.getChild("a");
	}
	EXPECT_TRUE(child.isValidPtr());
	EXPECT_FALSE(child.getParent().isValidPtr());
	EXPECT_EQ(child.getRoot().getInternalPtr(), child.getInternalPtr());
	EXPECT_EQ(text(child), "{\"b\":[1,2]}");

	// destroying a node takes it out of its document; its handles stay safe
	Json root = parse("{\"a\": [1], \"b\": 2}");
	Json a = root.getChild("a");
	Json element = a.getChild(0u);
	// destroyPtr ends the node even though the tree still held it, while letting go of a handle
	// would leave it in place. The element lives on only because a handle of its own holds it.
	a.destroyPtr();
	EXPECT_FALSE(a.isValidPtr());
	EXPECT_EQ(text(root), "{\"b\":2}");
	EXPECT_EQ(a.getNumChildren(), 0u);
	EXPECT_FALSE(element.getParent().isValidPtr());
	EXPECT_EQ(str(element.getData()), "1");
	// A destroyed handle has no node to add, so the call returns Max and root is left as it is.
	EXPECT_EQ(root.addChild(a), Max);
}

TEST_F(JsonTest, HandlesFollowTheirNodesBetweenDocuments) {
	Json from = parse("{\"a\": {\"b\": [1, {\"c\": true}]}, \"d\": 2}");
	Json a = from.getChild("a");
	Json c = from.getChild("a/b/1/c");
	// a child counts its parent as an owner, as long as it is in the tree
	EXPECT_EQ(c.getCountPtr(), 2u);
	Json to(Json::TypeArray);
	// Moving a node takes its whole subtree along, so the handle c, deep inside it, now belongs to
	// the new document without being fetched again.
	EXPECT_EQ(to.addChild(a), 0u);
	EXPECT_EQ(text(from), "{\"d\":2}");
	EXPECT_EQ(text(to), "[{\"b\":[1,{\"c\":true}]}]");
	EXPECT_EQ(c.getRoot().getInternalPtr(), to.getInternalPtr());
	// A moved node keeps its name even in an array, and its path uses that name, though the index
	// reaches it as well, as in "0/b" below.
	EXPECT_EQ(str(c.getPathName()), "/a/b/1/c");
	c.setData("moved");
	EXPECT_EQ(text(to), "[{\"b\":[1,{\"c\":\"moved\"}]}]");
	EXPECT_EQ(from.getChild("a/b/1/c").isValidPtr(), false);

	// a handle that owns nothing stays valid while the tree holds its node
	Json b = to.getChild("0/b");
	b.unacquirePtr();
	EXPECT_TRUE(b.isValidPtr());
	EXPECT_EQ(b.getNumChildren(), 2u);

	// most of a large document let go: what handles hold keeps its subtree and its handles
	std::string large = "[";
	for(int i = 0; i < 20000; i++) large += std::string(i ? "," : "") + "{\"k\": [" + std::to_string(i) + ", \"text of some length\"]}";
	large += "]";
	Json document = parse(large.c_str());
	Json kept = document.getChild("12345");
	Json inner = document.getChild("12345/k/1");
	// This drops the last handle to the root while kept and inner still point into the tree. Only
	// item 12345 and what lies below it has to survive.
	document = Json();
	EXPECT_TRUE(kept.isValidPtr());
	EXPECT_FALSE(kept.getParent().isValidPtr());
	EXPECT_EQ(text(kept), "{\"k\":[12345,\"text of some length\"]}");
	// Two steps up from the inner value, through the array k, must reach the very node that kept
	// holds.
	EXPECT_EQ(inner.getParent().getParent().getInternalPtr(), kept.getInternalPtr());
	inner.setData(7);
	EXPECT_EQ(text(kept), "{\"k\":[12345,7]}");
	// and a document rewritten many times keeps working on what it holds now
	Json again = parse("[]");
	for(int i = 0; i < 50; i++) {
		// Only the first of the 64 values changes from round to round, so after the last round it
		// must be 49, and the count must be 64 and not the sum of all rounds.
		int32_t values[64] = {i};
		again.setData(values, 64);
		again.setName(std::to_string(i).c_str());
	}
	EXPECT_EQ(again.getNumChildren(), 64u);
	EXPECT_EQ(again.getChild(0u).getDatai32(), 49);
	EXPECT_EQ(str(again.getName()), "49");
}

TEST_F(JsonTest, NodesHeldPastTheirDocumentStayDocumentsOfTheirOwn) {
	// a fifth of the items of a large document held, the document let go, most of them let go after
	constexpr uint32_t Items = 10000, Step = 5;
	std::string large = "[";
	for(uint32_t i = 0; i < Items; i++) large += std::string(i ? "," : "") + "{\"k\": [" + std::to_string(i) + "]}";
	large += "]";
	Json document = parse(large);
	std::vector<Json> kept;
	// Every fifth item is kept, so 2000 handles, where kept[1] is the item with 5 and kept[2] the
	// one with 10.
	for(uint32_t i = 0; i < Items; i += Step) kept.push_back(document.getChild(i));
	document = Json();
	// Gives the text expected of a kept item from its place in the vector: item(3) is {"k":[15]}.
	auto item = [&](size_t i) { return "{\"k\":[" + std::to_string(i * Step) + "]}"; };
	for(size_t i = 0; i < kept.size(); i++) {
		EXPECT_FALSE(kept[i].getParent().isValidPtr());
		EXPECT_EQ(text(kept[i]), item(i));
	}
	// one moves into another and out again, another is destroyed: the others stay as they were
	EXPECT_EQ(kept[0].getChild("k").addChild(kept[1]), 1u);
	EXPECT_EQ(text(kept[0]), "{\"k\":[0,{\"k\":[5]}]}");
	EXPECT_EQ(kept[1].getRoot().getInternalPtr(), kept[0].getInternalPtr());
	Json none = Json(Json::TypeNull).getParent();
	EXPECT_EQ(kept[1].setParent(none), Max);
	kept[2].destroyPtr();
	EXPECT_EQ(text(kept[0]), item(0));
	EXPECT_EQ(text(kept[1]), item(1));
	// Lets 1800 of the 2000 go. The checks resume at 3, because kept[2] was destroyed and the
	// first two were checked above.
	kept.resize(kept.size() / 10);
	for(size_t i = 3; i < kept.size(); i++) EXPECT_EQ(text(kept[i]), item(i));
	kept[3].getChild("k/0").setData(-1);
	EXPECT_EQ(text(kept[3]), "{\"k\":[-1]}");
	EXPECT_EQ(text(kept[4]), item(4));
}

TEST_F(JsonTest, TreesOfAnyDepthWithoutRecursion) {
	constexpr int Depth = 200000;
	Json root(Json::TypeArray);
	Json node = root;
	// Built with a loop, one array inside the other, so that with the root there are Depth + 1
	// levels, far more than calls could nest on the stack.
	for(int i = 0; i < Depth; i++) node = node.addChild("", Json::TypeArray);
	std::string expected = std::string(Depth + 1, '[') + std::string(Depth + 1, ']');
	// written without recursion as the data of the root; no save writes it, as no load takes it
	EXPECT_EQ(str(root.getData()), expected);
	Blob stream;
	EXPECT_FALSE(root.save(stream, true));
	EXPECT_EQ(stream.getSize(), 0u);
	Json copy = root.clonePtr();
	EXPECT_EQ(copy.getChild(0u).getChild(0u).getNumChildren(), 1u);
	// Each level adds two characters to the path, so a child with an empty name takes up more than
	// a bare slash.
	EXPECT_EQ(str(node.getPathName()).size(), size_t(Depth) * 2);
	EXPECT_EQ(node.getRoot().getInternalPtr(), root.getInternalPtr());
	// a deep document that the parser refuses is no problem for the tree
	EXPECT_FALSE(root.create(expected.c_str()));
	node = Json();
	// Letting the copy go frees its 200001 levels at once, so freeing a tree must not recurse
	// either.
	copy = Json();
}

TEST_F(JsonTest, CloneCopiesTheSubtree) {
	Json root = parse("{\"a\": {\"b\": [1, \"x\", 2.5]}}");
	// The clone is a root of its own: it keeps the name but has no parent, and a change to it must
	// not reach the source.
	Json copy = root.getChild("a").clonePtr();
	EXPECT_NE(copy.getInternalPtr(), root.getChild("a").getInternalPtr());
	EXPECT_FALSE(copy.getParent().isValidPtr());
	EXPECT_EQ(str(copy.getName()), "a");
	EXPECT_EQ(text(copy), "{\"b\":[1,\"x\",2.5]}");
	copy.getChild("b/1").setData("y");
	EXPECT_EQ(text(root), "{\"a\":{\"b\":[1,\"x\",2.5]}}");
}

TEST_F(JsonTest, ScalarValues) {
	struct Case {
		const char *name;
		std::function<void(Json &)> set;
		const char *text;
		Json::Type type;
	};
	const float nan = std::numeric_limits<float>::quiet_NaN();
	// The numbers after a value are its digits, then whether to drop trailing zeros, then whether
	// an exponent may be used. With an exponent allowed, digits count significant figures, so
	// 3.14159265 in 3 gives 3.14. Without one they count decimals, so 2.5 in 3 gives 2.500, or 2.5
	// with the zeros dropped. Integers in a radix other than ten are stored as strings, as JSON
	// has no such numbers.
	const Case cases[] = {
		{"float", [](Json &j) { j.setData(1.5f); }, "1.5", Json::TypeNumber},
		{"float digits", [](Json &j) { j.setData(3.14159265f, 3); }, "3.14", Json::TypeNumber},
		{"float large", [](Json &j) { j.setData(1e20f); }, "1e+20", Json::TypeNumber},
		{"float fixed", [](Json &j) { j.setData(2.5f, 3, false, false); }, "2.500", Json::TypeNumber},
		{"float fixed compact", [](Json &j) { j.setData(2.5f, 3, true, false); }, "2.5", Json::TypeNumber},
		{"float whole compact", [](Json &j) { j.setData(5.0f, 6, true, false); }, "5", Json::TypeNumber},
		{"double", [](Json &j) { j.setData(0.1, 17); }, "0.10000000000000001", Json::TypeNumber},
		// digits that would round past the largest double give way to those that name it
		{"largest double in two digits", [](Json &j) { j.setData(std::numeric_limits<double>::max(), 2); }, "1.7976931348623157e+308",
			Json::TypeNumber},
		{"lowest double in one digit", [](Json &j) { j.setData(std::numeric_limits<double>::lowest(), 1); }, "-1.7976931348623157e+308",
			Json::TypeNumber},
		{"largest double in six digits", [](Json &j) { j.setData(std::numeric_limits<double>::max(), 6); }, "1.79769e+308", Json::TypeNumber},
		// a reader refuses an integer past 64 bits: a whole number past them stays a double
		{"whole double past 64 bits", [](Json &j) { j.setData(1e22, 3, true, false); }, "10000000000000000000000.0", Json::TypeNumber},
		{"whole float past 64 bits", [](Json &j) { j.setData(1e20f, 3, true, false); }, "100000002004087734272.0", Json::TypeNumber},
		{"negative whole double past 64 bits", [](Json &j) { j.setData(-1e19, 0, true, false); }, "-10000000000000000000.0", Json::TypeNumber},
		{"whole double past 64 bits in 25 digits", [](Json &j) { j.setData(1e22, 25); }, "10000000000000000000000.0", Json::TypeNumber},
		{"whole double in 64 bits", [](Json &j) { j.setData(1e19, 0, true, false); }, "10000000000000000000", Json::TypeNumber},
		// a reader takes "-0" for the integer 0: a negative zero is written as one
		{"negative zero", [](Json &j) { j.setData(-0.0); }, "-0.0", Json::TypeNumber},
		{"negative zero float", [](Json &j) { j.setData(-0.0f); }, "-0.0", Json::TypeNumber},
		{"negative zero fixed", [](Json &j) { j.setData(-0.0, 2, false, false); }, "-0.00", Json::TypeNumber},
		{"negative zero fixed compact", [](Json &j) { j.setData(-0.0, 2, true, false); }, "-0.0", Json::TypeNumber},
		{"a small negative number in no digits", [](Json &j) { j.setData(-1e-9, 3, true, false); }, "-0.0", Json::TypeNumber},
		{"zero", [](Json &j) { j.setData(0.0); }, "0", Json::TypeNumber},
		{"not finite", [nan](Json &j) { j.setData(nan); }, "null", Json::TypeNull},
		{"infinite", [](Json &j) { j.setData(std::numeric_limits<double>::infinity()); }, "null", Json::TypeNull},
		{"int", [](Json &j) { j.setData(-42); }, "-42", Json::TypeNumber},
		{"int radix 16", [](Json &j) { j.setData(255, 16u); }, "\"ff\"", Json::TypeString},
		{"int radix 2", [](Json &j) { j.setData(-5, 2u); }, "\"-101\"", Json::TypeString},
		{"bad radix keeps", [](Json &j) { j.setData(5, 1u); }, "\"before\"", Json::TypeString},
		{"uint", [](Json &j) { j.setData(4294967295u); }, "4294967295", Json::TypeNumber},
		{"uint64", [](Json &j) { j.setData(uint64_t(18446744073709551615ull)); }, "18446744073709551615", Json::TypeNumber},
		{"bool", [](Json &j) { j.setData(true); }, "true", Json::TypeBool},
		{"text", [](Json &j) { j.setData("a\"b"); }, "\"a\\\"b\"", Json::TypeString},
		// the text is ASCII; bytes that are no UTF-8 become U+FFFD
		{"invalid text", [](Json &j) { j.setData("\x7f\xff\xe6\x97"); }, "\"\x7f\\ufffd\\ufffd\\ufffd\"", Json::TypeString},
		{"null text", [](Json &j) { j.setData(static_cast<const char *>(nullptr)); }, "\"\"", Json::TypeString},
		{"String", [](Json &j) { j.setData(String("s")); }, "\"s\"", Json::TypeString},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The value is set on a child, so that both its own text and the text of the document
		// around it are checked.
		Json root = parse("{\"child\": \"before\"}");
		Json json = root.getChild("child");
		c.set(json);
		EXPECT_EQ(text(json), c.text);
		EXPECT_EQ(text(root), std::string("{\"child\":") + c.text + "}");
		EXPECT_EQ(json.getType(), c.type);
		// what the save wrote reads back as the value it was, its sign too
		Json back = parse(text(json));
		EXPECT_EQ(back.getType(), c.type);
		double value = json.getDataf64(), read = back.getDataf64();
		// The bytes are compared because == takes -0.0 and 0.0 for equal and would miss a lost
		// sign.
		EXPECT_EQ(std::memcmp(&value, &read, sizeof(value)), 0) << value << " read back as " << read;
	}
	// a scalar drops the children it had
	Json json = parse("[1, 2]");
	json.setData(7);
	EXPECT_EQ(json.getNumChildren(), 0u);
}

TEST_F(JsonTest, ListValues) {
	const float floats[] = {1.5f, -2.0f, std::numeric_limits<float>::infinity()};
	const double doubles[] = {0.25};
	const double zeros[] = {-0.0, 0.0, -1e-300};
	const float float_zeros[] = {-0.0f, 0.0f};
	const int32_t ints[] = {-1, 26};
	const uint32_t uints[] = {4294967295u};
	const char *texts[] = {"a", nullptr, "c"};
	const String strings[] = {String("x"), String("y")};
	struct Case {
		const char *name;
		std::function<void(Json &)> set;
		const char *text;
	};
	// A list replaces whatever the node held with an array. Missing texts become empty strings, an
	// infinite float becomes null, and 26 in radix 36 is the digit q. A null pointer gives an
	// empty array whatever the count.
	const Case cases[] = {
		{"floats", [&](Json &j) { j.setData(floats, 3); }, "[1.5,-2,null]"},
		{"negative zeros", [&](Json &j) { j.setData(zeros, 3); }, "[-0.0,0,-1e-300]"},
		{"negative zeros as floats", [&](Json &j) { j.setData(float_zeros, 2, 1); }, "[-0.0,0]"},
		{"floats fixed", [&](Json &j) { j.setData(floats, 2, 2, false, false); }, "[1.50,-2.00]"},
		{"doubles", [&](Json &j) { j.setData(doubles, 1); }, "[0.25]"},
		{"ints", [&](Json &j) { j.setData(ints, 2); }, "[-1,26]"},
		{"ints radix 36", [&](Json &j) { j.setData(ints, 2, 36u); }, "[\"-1\",\"q\"]"},
		{"uints", [&](Json &j) { j.setData(uints, 1); }, "[4294967295]"},
		{"texts", [&](Json &j) { j.setData(texts, 3); }, "[\"a\",\"\",\"c\"]"},
		{"strings", [&](Json &j) { j.setData(strings, 2); }, "[\"x\",\"y\"]"},
		{"none", [&](Json &j) { j.setData(static_cast<const int32_t *>(nullptr), 5); }, "[]"},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Json json = parse("{\"old\": 1}");
		c.set(json);
		EXPECT_EQ(text(json), c.text);
	}
}

TEST_F(JsonTest, ReadingValues) {
	Json root = parse("{\"i\": -7, \"big\": 1e20, \"neg\": -5, \"u\": 18446744073709551615, \"f\": 2.75, \"hex\": \"ff\","
					  " \"s\": \"12.5\", \"t\": true, \"n\": null, \"o\": {\"x\": 1}, \"a\": [1, \"2\", 3.5, true]}");
	// The second argument is the default, and its type also picks the type read. Values that do
	// not fit are held to the nearest limit: 1e20 reads as the largest int32_t and -5 as 0 when
	// unsigned.
	EXPECT_EQ(root.getData("i", 0), -7);
	EXPECT_EQ(root.getData("big", 0), std::numeric_limits<int32_t>::max());
	EXPECT_EQ(root.getData("neg", 0u), 0u);
	EXPECT_EQ(root.getData("u", uint64_t(0)), std::numeric_limits<uint64_t>::max());
	EXPECT_EQ(root.getData("u", 0), std::numeric_limits<int32_t>::max());
	EXPECT_EQ(root.getData("f", 0), 2);
	EXPECT_EQ(root.getData("hex", 0, 16), 255);
	// The default stands in only where the child is missing. "ff" is there but is no decimal
	// number, so it would read as 0 whatever the default.
	EXPECT_EQ(root.getData("hex", 0u, 10), 0u);
	EXPECT_EQ(root.getData("s", 0), 12);
	EXPECT_EQ(root.getData("missing", 33), 33);
	EXPECT_EQ(root.getData("t", 0), 1);
	EXPECT_FLOAT_EQ(root.getData("f", 0.0f), 2.75f);
	EXPECT_DOUBLE_EQ(root.getData("s", 0.0), 12.5);
	EXPECT_DOUBLE_EQ(root.getData("missing", 1.25), 1.25);
	EXPECT_TRUE(root.getData("t", false));
	EXPECT_TRUE(root.getData("i", false));
	// A null that is present reads as false even with a default of true; two lines below, a
	// missing child does give the default.
	EXPECT_FALSE(root.getData("n", true));
	EXPECT_TRUE(root.getData("missing", true));
	EXPECT_EQ(str(root.getData("s")), "12.5");
	EXPECT_EQ(str(root.getData("o")), "{\"x\":1}");
	EXPECT_EQ(str(root.getData("n", String("d"))), "null");
	EXPECT_EQ(str(root.getData("missing", String("d"))), "d");
	EXPECT_EQ(str(root.getData("missing")), "");
	EXPECT_EQ(str(root.getData("a/1")), "2");

	Json a = root.getChild("a");
	int32_t ints[6] = {};
	// The result is the number of values written, the smaller of the room and the children: 4 here
	// with room for 6, and 2 below with room for 2. Strings and booleans are converted on the way,
	// and 3.5 is cut to 3.
	EXPECT_EQ(a.getData(ints, 6), 4u);
	EXPECT_EQ(ints[0], 1);
	EXPECT_EQ(ints[1], 2);
	EXPECT_EQ(ints[2], 3);
	EXPECT_EQ(ints[3], 1);
	uint32_t uints[2] = {};
	EXPECT_EQ(a.getData(uints, 2), 2u);
	float floats[4] = {};
	EXPECT_EQ(a.getData(floats, 4), 4u);
	EXPECT_FLOAT_EQ(floats[2], 3.5f);
	double doubles[1] = {};
	EXPECT_EQ(a.getData(doubles, 1), 1u);
	String strings[4];
	EXPECT_EQ(a.getData(strings, 4), 4u);
	EXPECT_EQ(str(strings[1]), "2");
	EXPECT_EQ(str(strings[3]), "true");
	EXPECT_EQ(a.getData(static_cast<int32_t *>(nullptr), 4), 0u);

	struct Case {
		const char *path;
		int32_t i32;
		uint32_t u32;
		uint64_t u64;
		double f64;
		bool flag;
		const char *number;
		const char *string;
	};
	// Each row is one node read in every way. Reading as a number converts strings and booleans
	// too, while getNumber and getString give text only for a node of that very type.
	const Case cases[] = {
		{"i", -7, 0, 0, -7.0, true, "-7", ""},
		{"big", 2147483647, 4294967295u, 18446744073709551615ull, 1e20, true, "1e+20", ""},
		{"f", 2, 2, 2, 2.75, true, "2.75", ""},
		{"s", 12, 12, 12, 12.5, true, "", "12.5"},
		{"t", 1, 1, 1, 1.0, true, "", ""},
		{"n", 0, 0, 0, 0.0, false, "", ""},
		{"o", 0, 0, 0, 0.0, false, "", ""},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.path);
		Json node = root.getChild(c.path);
		EXPECT_EQ(node.getDatai32(), c.i32);
		EXPECT_EQ(node.getDatau32(), c.u32);
		EXPECT_EQ(node.getDatau64(), c.u64);
		EXPECT_DOUBLE_EQ(node.getDataf64(), c.f64);
		EXPECT_FLOAT_EQ(node.getDataf32(), static_cast<float>(c.f64));
		EXPECT_EQ(node.getDataBool(), c.flag);
		EXPECT_EQ(str(node.getNumber()), c.number);
		EXPECT_EQ(str(node.getString()), c.string);
	}
	EXPECT_EQ(root.getChild("hex").getDatai32(16), 255);
	// The same "ff" in radix 36 is 15 * 36 + 15 = 555.
	EXPECT_EQ(root.getChild("hex").getDatau64(36), 555u);
}

TEST_F(JsonTest, TypesAndTheirChanges) {
	EXPECT_STREQ(Json::getTypeName(Json::TypeUnknown), "unknown");
	EXPECT_STREQ(Json::getTypeName(Json::TypeArray), "array");
	// NumTypes is the bound and not a type. It has no name, and a constructor given a value out of
	// range falls back to TypeUnknown.
	EXPECT_STREQ(Json::getTypeName(Json::NumTypes), "");
	EXPECT_STREQ(Json::getTypeName(static_cast<Json::Type>(-1)), "");
	EXPECT_STREQ(parse("{}").getTypeName(), "object");
	EXPECT_EQ(Json(static_cast<Json::Type>(99)).getType(), Json::TypeUnknown);

	struct Case {
		const char *input;
		Json::Type type;
		const char *text;
	};
	// Scalars are converted where they can be, and text that is no number becomes 0. Arrays and
	// objects keep their children when turned into each other, with empty names where there were
	// none, but lose them when turned into a string. NumTypes is refused and changes nothing.
	const Case cases[] = {
		{"\"12.5\"", Json::TypeNumber, "12.5"},
		{"\"abc\"", Json::TypeNumber, "0"},
		{"true", Json::TypeNumber, "1"},
		{"2.5", Json::TypeString, "\"2.5\""},
		{"true", Json::TypeString, "\"true\""},
		{"[1]", Json::TypeString, "\"\""},
		{"0", Json::TypeBool, "false"},
		{"\"true\"", Json::TypeBool, "true"},
		{"[1, 2]", Json::TypeObject, "{\"\":1,\"\":2}"},
		{"{\"a\": 1}", Json::TypeArray, "[1]"},
		{"\"x\"", Json::TypeArray, "[]"},
		{"5", Json::TypeNull, "null"},
		{"5", Json::TypeUnknown, "null"},
		{"5", Json::NumTypes, "5"},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.input << " as " << c.type);
		Json json = parse(c.input);
		json.setType(c.type);
		EXPECT_EQ(text(json), c.text);
	}
	Json json = parse("{\"a\": 1}");
	json.clear();
	EXPECT_EQ(json.getType(), Json::TypeUnknown);
	EXPECT_EQ(json.getNumChildren(), 0u);
	// The data of a node without a type is empty, although writing such a node gives null.
	EXPECT_EQ(str(json.getData()), "");
}

TEST_F(JsonTest, NamesAreBytes) {
	Json json(String("name"));
	EXPECT_EQ(str(json.getName()), "name");
	// Names are kept as the bytes given, with the quote and the é unescaped; escaping belongs to
	// writing.
	json.setName("a\"b\xc3\xa9");
	EXPECT_EQ(str(json.getName()), "a\"b\xc3\xa9");
	json.setName(static_cast<const char *>(nullptr));
	EXPECT_EQ(str(json.getName()), "");
	// Long enough to show that names are not cut to some small fixed size.
	std::string long_name(300, 'n');
	json.setName(String(long_name.c_str()));
	EXPECT_EQ(str(json.getName()), long_name);
	Json parent(Json::TypeObject);
	Json child(&parent, String(long_name.c_str()), Json::TypeBool);
	EXPECT_EQ(text(parent), "{\"" + long_name + "\":false}");
}

TEST_F(JsonTest, DataTextIntoTheCallersMemory) {
	// blocks of just the size asked, where a write past the end is caught
	struct Room {
		std::vector<std::unique_ptr<char[]>> blocks;
		std::vector<size_t> sizes;
		std::vector<bool> ascii;
		bool refuse = false;
		// The callback getData asks for memory: it gets the size wanted and how many bytes of the
		// last block are already filled, which it must carry over into the new one. It records
		// each request before it may refuse, so that refusals are counted too.
		static char *give(void *context, size_t size, size_t used, bool ascii) {
			Room &room = *static_cast<Room *>(context);
			EXPECT_LE(used, room.sizes.empty() ? 0 : room.sizes.back());
			room.sizes.push_back(size);
			room.ascii.push_back(ascii);
			if(room.refuse) return nullptr;
			auto block = std::make_unique<char[]>(size);
			if(used != 0) std::memcpy(block.get(), room.blocks.back().get(), used);
			// Earlier blocks are kept and not freed, so the one being copied from stays valid.
			room.blocks.push_back(std::move(block));
			return room.blocks.back().get();
		}
		std::string text(size_t size) const { return blocks.empty() ? std::string() : std::string(blocks.back().get(), size); }
	};
	std::string large = "[";
	for(int i = 0; i < 20000; i++) large += std::string(i != 0 ? "," : "") + "{\"name\":\"caf\\u00e9\\n\",\"ratio\":0.125,\"big\":18446744073709551615}";
	large += "]";
	struct Case {
		std::string document;
		bool ascii;
	};
	const Case cases[] = {
		{"{\"a\":[1,2.5,\"\\u00e9\"]}", true},
		// every byte of a string escaped, up to twelve bytes for four
		{"[\"\\u0001\\u001f\\ud83d\\ude00\\\"\", \"\\u00e9\\u65e5\"]", true},
		{large, true},
		{"\"caf\\u00e9\"", false},
		{"\"a\\u0000b\"", true},
		{"-2.5", true},
		{"18446744073709551615", true},
		{"true", true},
		{"null", true},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.document.substr(0, 40));
		Json json = parse(c.document);
		Room room;
		size_t size = json.getData(&Room::give, &room);
		EXPECT_EQ(room.text(size), str(json.getData()));
		// the first block holds the whole text: its size is taken before it is written
		ASSERT_EQ(room.sizes.size(), 1u);
		// The room asked for may be larger than the text, so the returned size and not the block's
		// gives its length.
		EXPECT_LE(size, room.sizes[0]);
		EXPECT_EQ(room.ascii[0], c.ascii);
	}
	// no text, no room asked
	Room none;
	Json destroyed = parse("[1]");
	destroyed.destroyPtr();
	EXPECT_EQ(Json().getData(&Room::give, &none), 0u);
	EXPECT_EQ(parse("\"\"").getData(&Room::give, &none), 0u);
	EXPECT_EQ(destroyed.getData(&Room::give, &none), 0u);
	EXPECT_TRUE(none.sizes.empty());
	// Without a callback there is nowhere to write, so the size is 0.
	EXPECT_EQ(parse("[1]").getData(nullptr, nullptr), 0u);
	// a room that gives up fails the text
	Room refusing;
	refusing.refuse = true;
	EXPECT_EQ(parse("[1]").getData(&Room::give, &refusing), 0u);
	EXPECT_EQ(refusing.sizes.size(), 1u);
	// A refused room is reported only through the result: nothing may be logged for any of the
	// calls above.
	EXPECT_EQ(journal().find("Log::printf("), std::string::npos) << journal();
}

TEST_F(JsonTest, EmptyAndDestroyedHandlesFailQuietly) {
	Json destroyed = parse("{\"a\": [1]}");
	destroyed.destroyPtr();
	Json cleared = parse("[1]");
	cleared.clearPtr();
	// Both kinds of handle must behave alike: one whose node was destroyed, and one that was
	// merely emptied.
	for(Json *json : {&destroyed, &cleared}) {
		Json other = parse("{}");
		Blob stream;
		int32_t ints[2] = {};
		String strings[1];
		EXPECT_FALSE(json->create("[1]"));
		EXPECT_FALSE(json->load(stream));
		EXPECT_FALSE(json->save(stream));
		EXPECT_FALSE(json->clonePtr().isValidPtr());
		EXPECT_FALSE(json->getRoot().isValidPtr());
		EXPECT_FALSE(json->addChild("x").isValidPtr());
		EXPECT_EQ(json->addChild(other), Max);
		// Refused in both directions: an empty handle can neither take a child nor become one.
		EXPECT_EQ(other.addChild(*json), Max);
		EXPECT_EQ(json->setParent(other), Max);
		EXPECT_FALSE(json->removeChild(other));
		EXPECT_EQ(json->findChild("a"), Max);
		EXPECT_FALSE(json->getChild("a").isValidPtr());
		EXPECT_EQ(json->getChildren().size(), 0u);
		EXPECT_EQ(str(json->getPathName()), "");
		json->setName("n");
		EXPECT_EQ(str(json->getName()), "");
		json->setType(Json::TypeArray);
		EXPECT_EQ(json->getType(), Json::TypeUnknown);
		json->setData(5);
		json->setData(ints, 2);
		// With no node there is no child either, so the default comes back.
		EXPECT_EQ(json->getData("a", 9), 9);
		EXPECT_EQ(json->getData(ints, 2), 0u);
		EXPECT_EQ(json->getData(strings, 1), 0u);
		EXPECT_EQ(str(json->getData()), "");
		EXPECT_EQ(json->getDatai32(), 0);
		EXPECT_EQ(str(json->getNumber()), "");
		json->clear();
		json->releaseChildren();
		// None of the refused calls may have left anything in the valid node they were given.
		EXPECT_EQ(text(other), "{}");
	}
	// all-zero bytes are an empty handle
	alignas(Json) unsigned char bytes[sizeof(Json)] = {};
	Json &zero = *reinterpret_cast<Json *>(bytes);
	EXPECT_FALSE(zero.isValidPtr());
	EXPECT_FALSE(zero.create("[]"));
	EXPECT_EQ(zero.getNumChildren(), 0u);
}
