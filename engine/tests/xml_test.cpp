/*
 * Tests reading, writing, checking and editing of Xml trees, and the log lines that failures
 * leave. Texts go through create or load into a tree, and come back through save or text for
 * comparison with an expected string or, by way of difference, with another tree. Xml objects act
 * as handles: a copy refers to the same element, and clonePtr makes separate ones. The log is
 * shared between the cases of a test, so loops that look for a failure's reason mostly clear the
 * Journal just before the call they check.
 */
#include <Kalvoren/Xml.h>

#include "DocumentTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <string>

using namespace Kalvoren;
using namespace Kalvoren::Testing;

namespace {

// The name is qualified because this function hides the template of the same name from an
// unqualified call.
Xml parse(const std::string &text) { return Testing::parse<Xml>(text); }

using XmlTest = DocumentTest;

// The first place where two trees differ (a name, the data, the attributes or the children), empty
// where they are the same.
std::string difference(const Xml &first, const Xml &second) {
	// The pairs still to compare lie on an explicit stack and not on the call stack, so trees of
	// 100000 levels can be compared. Children are pushed in order and popped from the back, so
	// where two siblings differ, the later one is reported.
	std::vector<std::pair<Xml, Xml>> stack{{first, second}};
	while(!stack.empty()) {
		// The pair is copied out before pop_back destroys it. The lambda below refers to these
		// copies, so they have to outlive the pop.
		auto [a, b] = stack.back();
		stack.pop_back();
		auto at = [&](const std::string &what) { return str(a.getPathName()) + ": " + what; };
		if(str(a.getName()) != str(b.getName())) return at("the name \"" + str(b.getName()) + "\"");
		if(str(a.getData()) != str(b.getData())) return at("the data \"" + str(b.getData()) + "\" for \"" + str(a.getData()) + "\"");
		// The counts are compared before the loop, which then can use one index for both elements.
		// Attributes are matched by position: the same ones in another order count as a
		// difference.
		if(a.getNumAttributes() != b.getNumAttributes()) return at(std::to_string(b.getNumAttributes()) + " attributes");
		for(uint32_t i = 0; i < a.getNumAttributes(); i++) {
			if(str(a.getAttributeName(i)) != str(b.getAttributeName(i)) || str(a.getAttribute(i)) != str(b.getAttribute(i)))
				return at("the attribute " + str(b.getAttributeName(i)) + "=\"" + str(b.getAttribute(i)) + "\" for \"" + str(a.getAttribute(i)) + "\"");
		}
		// Equal counts are needed before children are paired by index, since the loop takes its
		// bound from the first element alone.
		if(a.getNumChildren() != b.getNumChildren()) return at(std::to_string(b.getNumChildren()) + " children");
		for(uint32_t i = 0; i < a.getNumChildren(); i++) stack.emplace_back(a.getChild(i), b.getChild(i));
	}
	return {};
}

// The tree saved to a file and to a stream loads back from each as it is.
void expectLoadsBack(const Xml &xml, bool compact) {
	// The ASSERT macros return from this helper only, so a caller goes on with its next case after
	// a failure here. They guard steps whose failure would make the comparison after them
	// meaningless.
	std::string name = temporaryPath("kalvoren_xml_back.xml");
	ASSERT_TRUE(xml.save(name.c_str(), compact));
	Xml file;
	ASSERT_TRUE(file.load(name.c_str()));
	EXPECT_EQ(difference(xml, file), "") << "from the file";
	Blob blob;
	ASSERT_TRUE(xml.save(blob, compact));
	// A load reads on from the stream's current position, so the blob is taken back to its start
	// after the save has written to it.
	ASSERT_TRUE(blob.seek(0));
	Xml stream;
	ASSERT_TRUE(stream.load(blob));
	EXPECT_EQ(difference(xml, stream), "") << "from the stream";
}

// Elements "e" each the only child of the one before, depth levels in all.
Xml chain(uint32_t depth) {
	// The root counts as the first level, so the loop starts at 1: a depth of 3 gives the root and
	// two elements below it. The handle "element" moves down to the newest one while "root" keeps
	// the tree, and the deepest element gets the data.
	Xml root("e");
	Xml element = root;
	for(uint32_t i = 1; i < depth; i++) element = element.addChild("e", false);
	element.setData("leaf");
	return root;
}

} // namespace

TEST_F(XmlTest, DocumentsReadAndWriteBack) {
	// Each pair is a text to read and the compact text expected back. Quotes come back double, and
	// declarations, comments and instructions vanish without splitting the text around them:
	// "-<!---->-" gives "--". In attribute values a raw line break or tab is read as a space, so
	// 'p\nq\tr' gives "p q r", while the reference &#10; stands for a real line break and is
	// written as a reference again.
	const WrittenBack cases[] = {
		{"<a/>", "<a/>"},
		{"\xef\xbb\xbf<a></a>", "<a/>"},
		{"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- note -->\n<a  x = '1'  y=\"2\" >text</a>\n<?after?>\n",
		 "<a x=\"1\" y=\"2\">text</a>"},
		{"<a t='&lt;&amp;&quot;&apos;&gt;&#65;&#x42;'>&lt;b&gt; &amp; &#x263A;&#128512;</a>",
		 "<a t=\"&lt;&amp;&quot;'&gt;AB\">&lt;b&gt; &amp; \xe2\x98\xba\xf0\x9f\x98\x80</a>"},
		{"<a><![CDATA[<x> & ]]y]]></a>", "<a>&lt;x&gt; &amp; ]]y</a>"},
		// the data of an element is all its text, before its children
		{"<a>one<b/>two<c>3</c>three</a>", "<a>onetwothree<b/><c>3</c></a>"},
		{"<a>\n  <b> x </b>\n\t<c/>\n</a>", "<a><b> x </b><c/></a>"},
		{"<a v='x&#10;y&#9;z&#13;' w='p\nq\tr'>x&#13;y</a>", "<a v=\"x&#10;y&#9;z&#13;\" w=\"p q r\">x&#13;y</a>"},
		{"<\xc3\xa9 \xc3\xbc='\xc3\xb6'>\xe6\x97\xa5\xe6\x9c\xac</\xc3\xa9>", "<\xc3\xa9 \xc3\xbc=\"\xc3\xb6\">\xe6\x97\xa5\xe6\x9c\xac</\xc3\xa9>"},
		{"<n:a xmlns:n='urn:x'><n:b n:c='d'/></n:a>", "<n:a xmlns:n=\"urn:x\"><n:b n:c=\"d\"/></n:a>"},
		// a document type's entities are never used, so they are harmless unused
		{"<!DOCTYPE a [<!ENTITY e 'x'>]><a>t</a>", "<a>t</a>"},
		// what XML 1.0 takes beside what it refuses: "]]" and ">" in text, "]]>" in an attribute value, a
		// comment of dashes, instructions named beside "xml", characters past the controls
		{"<a v=']]>'>]] > ]>-- -<!---->-<!-- - --></a>", "<a v=\"]]&gt;\">]] &gt; ]&gt;-- --</a>"},
		{"<?xml version = '1.0' encoding = 'utf-8' standalone = 'no' ?><?xml-model x?><a><?xmlx?>t</a><?Xm?>", "<a>t</a>"},
		{"<!DOCTYPE a PUBLIC '-//x//y' 'none.dtd' [<!ELEMENT a ANY><!-- ]> --><?p ]>?><!ATTLIST a v CDATA '>'>]><a/>", "<a/>"},
		{"<a>\x7f\xc2\x85\xef\xbf\xbd\xf4\x8f\xbf\xbf&#x10FFFF;&#9;</a>", "<a>\x7f\xc2\x85\xef\xbf\xbd\xf4\x8f\xbf\xbf\xf4\x8f\xbf\xbf\t</a>"},
		{"<r><i/><i k='2'/><i>3</i></r>", "<r><i/><i k=\"2\"/><i>3</i></r>"},
	};
	expectWrittenBack<Xml>(cases);
}

TEST_F(XmlTest, IndentedTextBreaksLinesOnlyBetweenElements) {
	// Element b holds only elements, so its children get lines of their own. Element e has the
	// data "t", so what lies inside it, down to g within f, stays on one line: a break added there
	// would be read back as part of the data.
	Xml xml = parse("<r a='1'><b><c>x</c><d/></b><e>t<f><g/></f></e></r>");
	EXPECT_EQ(text(xml, false), "<r a=\"1\">\n\t<b>\n\t\t<c>x</c>\n\t\t<d/>\n\t</b>\n\t<e>t<f><g/></f></e>\n</r>\n");
	EXPECT_EQ(str(parse(text(xml, false)).getChild("e").getData()), "t");
}

// Data that is only white space, which a load drops as the space between elements, is written as
// references, and texts with white space beside other characters as they are: each loads back as it
// was, compact and indented, in an element with and without children, at the top and below an
// element whose children are indented. So do attribute values of white space.
TEST_F(XmlTest, WhiteSpaceLoadsBack) {
	const char *const texts[] = {" ", "  ", "\n", "\t", "\r", " \t\n ", "\r\n", "  a  ", "\n x\n", "a\n\t", "\t\tb"};
	// Eleven texts, compact or indented, with and without children, make 44 trees, and each is
	// saved from two of its elements.
	for(const char *each : texts) {
		for(bool compact : {true, false}) {
			for(bool children : {false, true}) {
				SCOPED_TRACE(testing::Message() << '"' << each << "\" compact " << compact << " children " << children);
				Xml top("t");
				top.setData(each);
				top.setAttribute(top.addAttribute("v"), each);
				// The element r has no data of its own, so its children are indented, while those
				// of "top" are written in line because "top" has data. The same white space in e
				// is so tested in both surroundings.
				Xml below(&top, "r");
				Xml element(&below, "e");
				element.setData(each);
				if(children) {
					// Both elements get one child without data and one with the text. The handles
					// made here are temporaries; the new elements stay in the tree because their
					// parent holds them.
					for(Xml *parent : {&top, &element}) {
						Xml(parent, "a");
						Xml(parent, "b").setData(each);
					}
				}
				expectLoadsBack(top, compact);
				// Saved by itself, r becomes the root of the text, and its indented layout is used
				// where the save of "top" had it in line.
				expectLoadsBack(below, compact);
			}
		}
	}
	// references only where the data is all white space
	Xml xml("t");
	xml.setData(" \t\n\r");
	Xml(&xml, "c").setData(" x ");
	// A space is 32, a tab 9, a line feed 10 and a carriage return 13. The child's " x " has a
	// character beside its spaces and needs no references.
	EXPECT_EQ(text(xml), "<t>&#32;&#9;&#10;&#13;<c> x </c></t>");
	EXPECT_EQ(text(xml, false), "<t>&#32;&#9;&#10;&#13;<c> x </c></t>\n");
	// Once the data is empty the child moves to a line of its own. Data of white space alone is
	// still data and had kept it in line, as the expectation before shows.
	xml.setData("");
	EXPECT_EQ(text(xml, false), "<t>\n\t<c> x </c>\n</t>\n");
	// data of text and character data that is only white space (the text's own is dropped)
	xml = parse("<t> <![CDATA[ \t]]>\n<c/><![CDATA[\n]]></t>");
	// The two character data sections, " \t" and "\n", are joined across the child c, while the
	// plain space and line break around them are dropped.
	EXPECT_EQ(str(xml.getData()), " \t\n");
	for(bool compact : {true, false}) expectLoadsBack(xml, compact);
}

TEST_F(XmlTest, MalformedAndHostileTextFailsAndLeavesTheElement) {
	// These tags are balanced, so the nesting of 10000 levels, far past Xml::MaxDepth, is the
	// reason for the refusal.
	std::string deep;
	for(int i = 0; i < 10000; i++) deep += "<a>";
	for(int i = 0; i < 10000; i++) deep += "</a>";
	// Every entity after the first names the one before it ten times: lol1 stands for 10 copies of
	// "lol" and lol9 for 10 to the power of 9, about 3 billion characters if a reader expanded it.
	// For i = 1 the number is left out, since the first entity is plain "lol".
	std::string laughs = "<?xml version='1.0'?><!DOCTYPE lolz [<!ENTITY lol 'lol'>";
	for(int i = 1; i < 10; i++) {
		laughs += "<!ENTITY lol" + std::to_string(i) + " '";
		for(int j = 0; j < 10; j++) laughs += "&lol" + (i > 1 ? std::to_string(i - 1) : std::string()) + ";";
		laughs += "'>";
	}
	laughs += "]><lolz>&lol9;</lolz>";
	// an external document type would define the entity; it is never read
	std::string dtd = temporaryPath("kalvoren_xml_test.dtd");
	// The stream is a temporary that closes at the end of this statement, so the file is complete
	// before a case names it.
	std::ofstream(dtd) << "<!ENTITY x 'INJECTED'>";
	// The case with a NUL is built with its length, 10, because a string made from the bare
	// literal would end at the NUL and hold only "<a>x". The references to xxe and x have to fail,
	// not to bring in the content of a file.
	const std::string cases[] = {
		"",
		"text only",
		"<a>",
		"<a></b>",
		"<a><b></a></b>",
		"<a x='1></a>",
		"<a x=1/>",
		"<1a/>",
		"<a><!-- open</a>",
		"<a><![CDATA[x</a>",
		"<a>&foo;</a>",
		"<a>&amp</a>",
		"<a>& b</a>",
		"<a>&#0;</a>",
		"<a>&#xD800;</a>",
		"<a>&#x110000;</a>",
		"<a>&#xZZ;</a>",
		"<a>&#;</a>",
		"<a v='&bad;'/>",
		"<a v='x<y'/>",
		"<a x='1' x='2'/>",
		"<a/><b/>",
		"text<a/>",
		"<a/>tail",
		"<a>\xff</a>",
		"<a>\xc0\xaf</a>",
		"<a>\xed\xa0\x80</a>",
		std::string("<a>x\0y</a>", 10),
		laughs,
		"<!DOCTYPE a [<!ENTITY xxe SYSTEM 'file:///etc/passwd'>]><a>&xxe;</a>",
		"<!DOCTYPE a SYSTEM '" + dtd + "'><a>&x;</a>",
		deep,
	};
	for(const std::string &c : cases) {
		// The trace is cut to 60 characters because the deepest case alone has 70000.
		SCOPED_TRACE(c.substr(0, 60));
		Xml xml = parse("<kept k='v'><c/></kept>");
		// The log is emptied after the parse and before the create, so the line looked for below
		// comes from this case and not from an earlier one.
		Journal::clear();
		// The size is passed along, so the text after a NUL belongs to the input too.
		EXPECT_FALSE(xml.create(c.c_str(), c.size()));
		EXPECT_EQ(text(xml), "<kept k=\"v\"><c/></kept>");
		EXPECT_NE(journal().find("Log::printf(1, Xml::create(): "), std::string::npos) << journal();
	}
	std::remove(dtd.c_str());
}

// What XML 1.0 refuses and the parser under the reader takes as it comes: characters that it has not,
// raw, names that it has not, "--" in a comment, "]]>" in text, declarations out of place and
// malformed, a malformed document type. Each fails a create and a load from a stream, in memory and
// from a file, with the reason and the byte where it lies in the log, and leaves the element.
TEST_F(XmlTest, WhatXml10RefusesFailsWithItsPlace) {
	// The places count bytes from 0: in "<a v='x\x0by'/>" the control character follows seven
	// bytes and lies at byte 7. A bad name is placed at its first byte, wherever in the name the
	// refused character is. A document type out of place is reported at its name, so a second one
	// after "<!DOCTYPE a>" is at 12 + 10 = 22.
	const struct {
		std::string text;
		const char *line;
	} cases[] = {
		{"<a>\x01</a>", "U+0001, which no XML 1.0 text holds, at byte 3"},
		{"<a v='x\x0by'/>", "U+000B, which no XML 1.0 text holds, at byte 7"},
		{"<a><![CDATA[\x1f]]></a>", "U+001F, which no XML 1.0 text holds, at byte 12"},
		{"<a>\xef\xbf\xbf</a>", "U+FFFF, which no XML 1.0 text holds, at byte 3"},
		{"<a\xef\xbf\xbe/>", "U+FFFE, which no XML 1.0 text holds, at byte 2"},
		{"<!-- \x0c --><a/>", "U+000C, which no XML 1.0 text holds, at byte 5"},
		{"<a>\xed\xa0\x80</a>", "bytes that are no UTF-8 at byte 3"},
		{std::string("<a>x\0y</a>", 10), "a NUL byte at byte 4"},
		{"<a\xc3\x97/>", "an element name that is no XML name at byte 1"},
		{"<\xc2\xb7/>", "an element name that is no XML name at byte 1"},
		{"<r><a b\xc3\x97='1'/></r>", "an attribute name that is no XML name at byte 6"},
		{"<a><?p\xc3\x97 x?></a>", "an instruction whose target is no XML name at byte 5"},
		{"<a><!-- x -- y --></a>", "a '--' in a comment at byte 10"},
		{"<a/><!-- x ---->", "a '--' in a comment at byte 11"},
		{"<a>x]]>y</a>", "a ']]>' in text at byte 4"},
		{"<a><b/>x]]></a>", "a ']]>' in text at byte 8"},
		{" <?xml version='1.0'?><a/>", "an XML declaration past the start of the text at byte 3"},
		{"<?XML version='1.0'?><a/>", "an instruction target that only the XML declaration may have at byte 2"},
		{"<a/><?xMl?>", "an instruction target that only the XML declaration may have at byte 6"},
		{"<?xml?><a/>", "an XML declaration without a version at byte 5"},
		{"<?xml encoding='UTF-8'?><a/>", "a malformed XML declaration at byte 6"},
		{"<?xml version='1.0'encoding='UTF-8'?><a/>", "a malformed XML declaration at byte 19"},
		{"<?xml version='1.0' standalone='maybe'?><a/>", "a malformed XML declaration at byte 32"},
		{"<?xml version='1.0' encoding='8bit'?><a/>", "a malformed XML declaration at byte 30"},
		{"<a/><!DOCTYPE a>", "a document type declaration out of place at byte 14"},
		{"<!DOCTYPE a><!DOCTYPE a><a/>", "a document type declaration out of place at byte 22"},
		{"<!DOCTYPE a [ x ]><a/>", "syntax error at byte 14"},
		{"<!DOCTYPE a [<!ENTITY e 'x\x01'>]><a/>", "U+0001, which no XML 1.0 text holds, at byte 26"},
		{"<!DOCTYPEa><a/>", "not well-formed (invalid token) at byte 10"},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.text);
		Xml xml = parse("<kept k='v'><c/></kept>");
		Journal::clear();
		EXPECT_FALSE(xml.create(c.text.c_str(), c.text.size()));
		// The stream loads have to give the same reason and place as the create, whether the bytes
		// lie in memory or in a file.
		for(bool in_memory : {true, false}) {
			Stream input = streamOf(c.text, in_memory, 0);
			EXPECT_FALSE(xml.load(input)) << in_memory;
		}
		// One comparison after the create and both loads is enough, because a change made by one
		// of them would still show here.
		EXPECT_EQ(text(xml), "<kept k=\"v\"><c/></kept>");
		std::string log = journal();
		for(const char *function : {"Xml::create(): ", "Xml::load(): "}) {
			// The line break belongs to the searched text: without it "at byte 3" would also be
			// found in "at byte 30".
			EXPECT_NE(log.find(std::string("Log::printf(1, ") + function + c.line + "\n"), std::string::npos) << log;
		}
	}
}

// The reader looks at sixteen bytes at a time where it can: a character it refuses, and its
// neighbours that it takes, at every place of such a block, and in the bytes past the last; and
// what it finds there that the rest of the read looks at again.
TEST_F(XmlTest, CharactersAreCheckedAtEveryPlace) {
	// Forty places cover two whole blocks of sixteen and eight bytes more. The three bytes of
	// "<a>" before the data shift the places against the blocks, but every offset within a block
	// still occurs.
	for(size_t place = 0; place < 40; place++) {
		for(const char *character : {"\x01", "\x1f", "\x7f", "\t", "\xc2\x85", "\xef\xbf\xbe", "\xef\xbf\xbd"}) {
			// The tail has 1 to 9 characters depending on the place, so the end of the document
			// also moves against the blocks.
			std::string data = std::string(place, 'x') + character + std::string(1 + place % 9, 'y');
			std::string document = "<a>" + data + "</a>";
			// The cast through uint8_t keeps bytes from 0x80 up from being printed as negative
			// numbers where char is signed.
			SCOPED_TRACE(testing::Message() << place << " " << static_cast<int>(static_cast<uint8_t>(character[0])));
			// U+0001, U+001F and U+FFFE are refused. The others are close neighbours that have to
			// pass: DEL, tab, U+0085 and U+FFFD.
			bool refused = std::string_view(character) == "\x01" || std::string_view(character) == "\x1f" || std::string_view(character) == "\xef\xbf\xbe";
			Xml xml;
			Journal::clear();
			EXPECT_EQ(xml.create(document.c_str(), document.size()), !refused) << journal();
			// "<a>" takes bytes 0 to 2, so the character at place 5 is reported at byte 8.
			if(refused) EXPECT_NE(journal().find(" at byte " + std::to_string(3 + place) + "\n"), std::string::npos) << journal();
			else EXPECT_EQ(str(xml.getData()), data);
		}
		// what the look at each byte finds for later: a name past ASCII, a ']' that begins "]]>"
		const std::pair<std::string, std::string> later[] = {
			{"<a" + std::string(place, 'b') + "\xc3\x97/>", "an element name that is no XML name at byte 1\n"},
			{"<a>" + std::string(place, 'x') + "]]></a>", "a ']]>' in text at byte " + std::to_string(3 + place) + "\n"},
		};
		// The reported byte for the name stays 1 while the refused character moves along it, but
		// the byte for "]]>" moves with the place.
		for(const auto &[document, line] : later) {
			SCOPED_TRACE(document);
			Xml xml;
			Journal::clear();
			EXPECT_FALSE(xml.create(document.c_str(), document.size()));
			EXPECT_NE(journal().find(line), std::string::npos) << journal();
		}
	}
}

TEST_F(XmlTest, NestingIsBoundedByMaxDepth) {
	// Start and end tags are written in two runs, so the text has exactly the given number of
	// levels and no data.
	auto nested = [](uint32_t depth) {
		std::string ret;
		for(uint32_t i = 0; i < depth; i++) ret += "<e>";
		for(uint32_t i = 0; i < depth; i++) ret += "</e>";
		return ret;
	};
	Xml xml;
	// Both calls leave out the size, so the text is read to its terminating NUL. Together they fix
	// the limit from both sides: MaxDepth levels pass and one more fails.
	EXPECT_TRUE(xml.create(nested(Xml::MaxDepth).c_str()));
	EXPECT_FALSE(xml.create(nested(Xml::MaxDepth + 1).c_str()));
	// a save takes as deep a tree as a load, counted from the element saved: one level deeper fails
	// (SavesFailWhereTheTextWouldNotLoadBack), and its children save
	Xml deepest = chain(Xml::MaxDepth), deeper = chain(Xml::MaxDepth + 1);
	for(bool compact : {true, false}) {
		SCOPED_TRACE(compact);
		expectLoadsBack(deepest, compact);
		expectLoadsBack(deeper.getChild(0u), compact);
		Blob blob;
		EXPECT_FALSE(deeper.save(blob, compact));
		// A refused save has to be decided before the first byte is written, so the blob is still
		// empty.
		EXPECT_EQ(blob.getSize(), 0u);
	}
}

TEST_F(XmlTest, TreesOfAnyDepthWithoutRecursion) {
	constexpr int Depth = 100000;
	Xml root("e");
	Xml element = root;
	// The loop adds 100000 elements below the root, 100001 in all. The handle moves down with
	// each, so no path has to be searched for the deepest.
	for(int i = 0; i < Depth; i++) element = element.addChild("e");
	element.setData("leaf");
	// the save's check walks it too, and refuses it: no load takes it
	Blob blob;
	EXPECT_FALSE(root.save(blob));
	EXPECT_EQ(blob.getSize(), 0u);
	// The reported depth is 1025, the first level past the limit, and not the depth of the whole
	// tree.
	EXPECT_NE(journal().find("Xml::save(): element \"e\" lies 1025 levels deep"), std::string::npos) << journal();
	Xml copy = root.clonePtr();
	EXPECT_EQ(difference(root, copy), "");
	// The path leaves out the root and adds "/e", two characters, for each of the 100000 levels
	// below it.
	EXPECT_EQ(str(element.getPathName()).size(), size_t(Depth) * 2);
	element = Xml();
	// This was the only handle to the copy, so its whole chain is released here. A destructor that
	// called itself for each child would need 100000 nested calls.
	copy = Xml();
}

TEST_F(XmlTest, CreateReplacesTheElementInItsPlace) {
	Xml root = parse("<r><a/><b/></r>");
	Xml a = root.getChild("a");
	char buffer[] = "<n x='1'>d</n> and more";
	// The element's text is 14 characters long, and " and more" lies past the given size and is
	// not read. The buffer is changed right after the call, so a tree that still pointed into it
	// would show an m as its name.
	EXPECT_TRUE(a.create(buffer, 14, true));
	buffer[1] = 'm';
	EXPECT_EQ(text(root), "<r><n x=\"1\">d</n><b/></r>");
	// The handle still refers to the element at its old place: its parent is the root and b still
	// follows it, though name, attributes and data are new.
	EXPECT_EQ(a.getParent().getInternalPtr(), root.getInternalPtr());
	// A size greater than the text does no harm, as reading stops at the end of the String. The
	// size 3 in the next call cuts "<t/>" down to "<t/", which is malformed and leaves the element
	// s in place.
	EXPECT_TRUE(a.create(String("<s/>"), 1000));
	EXPECT_FALSE(a.create(String("<t/>"), 3));
	EXPECT_NE(journal().find("Xml::create(14, 1)\nXml::create(1000, 0)\n"), std::string::npos);
	EXPECT_EQ(text(root), "<r><s/><b/></r>");
}

TEST_F(XmlTest, FilesAndStreams) {
	std::string name = temporaryPath("kalvoren_xml_test.xml");
	Xml xml = parse("<a k='v'><b>text</b></a>");
	EXPECT_TRUE(xml.save(name.c_str()));
	Xml loaded;
	EXPECT_TRUE(loaded.load(String(name.c_str())));
	EXPECT_EQ(text(loaded), "<a k=\"v\"><b>text</b></a>");
	EXPECT_TRUE(xml.save(String(name.c_str()), true));
	EXPECT_TRUE(loaded.load(name.c_str()));
	std::remove(name.c_str());
	// The file has been removed, so the load fails, and the handle keeps what it had loaded
	// before, as the comparison below checks.
	EXPECT_FALSE(loaded.load(name.c_str()));
	EXPECT_FALSE(xml.save("/nonexistent-directory/x.xml"));
	EXPECT_EQ(text(loaded), "<a k=\"v\"><b>text</b></a>");

	// 3000 elements make a text of nearly 38000 bytes, and the comparison with the original finds
	// a part lost or read twice along the way.
	std::string large = "<list>";
	for(int i = 0; i < 3000; i++) large += "<i n=\"" + std::to_string(i) + "\"/>";
	large += "</list>";
	for(bool in_memory : {true, false}) {
		SCOPED_TRACE(in_memory);
		// The stream starts at offset 2, past the "--". A load that went back to the start of the
		// stream would meet text before the root and fail.
		Stream input = streamOf("--" + large, in_memory, 2);
		Xml read;
		EXPECT_TRUE(read.load(input));
		EXPECT_EQ(read.getNumChildren(), 3000u);
		EXPECT_EQ(text(read), large);
	}
	Stream none;
	EXPECT_FALSE(xml.load(none));
	EXPECT_FALSE(xml.save(none));
}

// A save of a document that would not load back fails, with its line in the log, and writes nothing:
// the file that was there stays, a stream gets no byte.
TEST_F(XmlTest, SavesFailWhereTheTextWouldNotLoadBack) {
	// A case builds its tree only when the loop calls "make". The line is the start of the
	// expected message, so several cases leave out its end.
	struct Case {
		const char *what;
		std::function<Xml()> make;
		const char *line;
	};
	// These helpers return a function that keeps the pointers it is given, not copies of the
	// texts. That holds because the cases pass string literals, which live as long as the program.
	auto named = [](const char *name) { return [name] { return Xml(name); }; };
	auto data = [](const char *text) {
		return [text] {
			Xml xml("r");
			xml.setData(text);
			return xml;
		};
	};
	auto attribute = [](const char *name, const char *value) {
		return [name, value] {
			Xml xml("a");
			xml.setAttribute(xml.addAttribute(name), value);
			return xml;
		};
	};
	// Some names are written as two adjacent literals, such as "\xc2\xb7" "a", because a
	// hexadecimal escape takes in the hexadecimal digits after it and would swallow the a.
	const Case refused[] = {
		{"a new element", [] { return Xml(); }, "the name of element \"\" is no XML name"},
		// a document made anew, given children moved from another
		{"a root without a name over moved children", [] {
			 // Adding the child moves it out of the other document, so the new root has content
			 // but still no name, and the save refuses it for that.
			 Xml other = parse("<o><c/></o>"), root;
			 Xml child = other.getChild(0u);
			 root.addChild(child);
			 return root;
		 }, "the name of element \"\" is no XML name"},
		{"a child without a name", [] {
			 Xml root("r");
			 root.addChild("", false);
			 return root;
		 }, "the name of element \"\" is no XML name"},
		{"a name with a leading digit", named("1a"), "the name of element \"1a\""},
		{"a name with a leading dash", named("-a"), "the name of element \"-a\""},
		{"a name with a space", named("a b"), "the name of element \"a b\""},
		{"a name with a quote", named("a\"b"), "the name of element \"a\"b\""},
		{"a name that is not UTF-8", named("a\xff"), "the name of element \"a\xff\""},
		{"an attribute without a name", attribute("", "v"), "the name of attribute \"\" of element \"a\""},
		{"an attribute name with a space", attribute("x y", "v"), "the name of attribute \"x y\""},
		{"an attribute value that is not UTF-8", attribute("x", "\xc3("), "the value of attribute \"x\" of element \"a\" is no UTF-8 text"},
		{"data that is not UTF-8", [] {
			 Xml xml("r");
			 Xml(&xml, "c").setData("\xed\xa0\x80");
			 return xml;
		 }, "the data of element \"c\" is no UTF-8 text"},
		// characters that XML 1.0 has not, not even as references: the reader refuses &#1; as it refuses the byte
		{"data with U+0001", data("a\x01"), "the data of element \"r\" holds U+0001, which no XML 1.0 text can carry"},
		{"data with U+0008", data("\x08"), "the data of element \"r\" holds U+0008"},
		{"data with U+000B", data("\x0b"), "the data of element \"r\" holds U+000B"},
		{"data with U+000C", data("\x0c"), "the data of element \"r\" holds U+000C"},
		{"data with U+000E", data("\x0e"), "the data of element \"r\" holds U+000E"},
		{"data with U+001F", data("x\x1f"), "the data of element \"r\" holds U+001F"},
		{"data with U+FFFE", data("\xef\xbf\xbe"), "the data of element \"r\" holds U+FFFE"},
		{"data with U+FFFF", data("\xef\xbf\xbf"), "the data of element \"r\" holds U+FFFF"},
		{"an attribute value with U+0001", attribute("x", "\x01"), "the value of attribute \"x\" of element \"a\" holds U+0001"},
		{"an attribute value with U+001B", attribute("x", "a\x1b"), "the value of attribute \"x\" of element \"a\" holds U+001B"},
		{"an attribute value with U+FFFF", attribute("x", "\xef\xbf\xbf"), "the value of attribute \"x\" of element \"a\" holds U+FFFF"},
		// names past ASCII that are no XML 1.0 names: a character that may not begin one, or none of a name
		{"a name that is a multiplication sign", named("\xc3\x97"), "the name of element \"\xc3\x97\" is no XML name"},
		{"a name that is a division sign", named("a\xc3\xb7"), "the name of element \"a\xc3\xb7\" is no XML name"},
		{"a name led by a middle dot", named("\xc2\xb7" "a"), "the name of element \"\xc2\xb7" "a\""},
		{"a name led by a combining mark", named("\xcc\x80" "a"), "the name of element \"\xcc\x80" "a\""},
		{"a name led by an undertie", named("\xe2\x80\xbf" "a"), "the name of element \"\xe2\x80\xbf" "a\""},
		{"a name with a Greek question mark", named("a\xcd\xbe" "b"), "the name of element \"a\xcd\xbe" "b\""},
		{"a name with an en quad", named("a\xe2\x80\x80"), "the name of element \"a\xe2\x80\x80\""},
		{"a name of U+FDD0", named("\xef\xb7\x90"), "the name of element \"\xef\xb7\x90\""},
		{"a name with U+FFFE", named("a\xef\xbf\xbe"), "the name of element \"a\xef\xbf\xbe\""},
		{"a name of plane 15", named("\xf3\xb0\x80\x80"), "the name of element \"\xf3\xb0\x80\x80\""},
		{"an attribute name with a multiplication sign", attribute("x\xc3\x97", "v"), "the name of attribute \"x\xc3\x97\" of element \"a\""},
		// addChild sets no bound on the depth that a load refuses
		{"a tree deeper than MaxDepth", [] { return chain(Xml::MaxDepth + 1); },
		 "element \"e\" lies 1025 levels deep, past Xml::MaxDepth (1024), so the document would not load back"},
	};
	std::string name = temporaryPath("kalvoren_xml_refused.xml");
	for(const Case &c : refused) {
		SCOPED_TRACE(c.what);
		Xml xml = c.make();
		{
			// The file is written anew for each case and closed at the end of the block, so the
			// save meets a complete file that it could overwrite.
			std::ofstream(name) << "<kept/>";
		}
		EXPECT_FALSE(xml.save(name.c_str()));
		EXPECT_NE(journal().find(std::string("Xml::save(): ") + c.line), std::string::npos) << journal();
		// The old content has to be there in full. A save that opened the file for writing before
		// its check would have emptied it.
		std::ifstream file(name);
		EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "<kept/>");
		Blob blob;
		EXPECT_FALSE(xml.save(blob));
		EXPECT_EQ(blob.getSize(), 0u);
	}
	// names that are XML names, beyond ASCII too (the first and last characters of the ranges that begin
	// one or go on one), and texts of any character that XML 1.0 has
	const char *names[] = {"a", "_", ":", "n:a", "a-1.b_2", "\xc3\xa9", "\xe6\x97\xa5\xe6\x9c\xac", "\xc3\x80\xc3\x96\xc3\x98\xc3\xb6\xc3\xb8\xcb\xbf",
						   "\xcd\xb0\xcd\xbd\xcd\xbf\xe1\xbf\xbf", "\xe2\x80\x8c\xe2\x80\x8d", "\xe2\x81\xb0\xe2\x86\x8f\xe2\xb0\x80\xe2\xbf\xaf",
						   "\xe3\x80\x81\xed\x9f\xbf\xef\xa4\x80\xef\xb7\x8f\xef\xb7\xb0\xef\xbf\xbd", "\xf0\x90\x80\x80\xf3\xaf\xbf\xbf",
						   "a\xc2\xb7\xcc\x80\xcd\xaf\xe2\x80\xbf\xe2\x81\x80", "\xc5\xbf"};
	// Each name serves the element, its attribute and its child, so the save's check and the
	// reader have to agree on it in all three roles.
	for(const char *each : names) {
		SCOPED_TRACE(each);
		Xml xml(each);
		xml.setAttribute(xml.addAttribute(each), "\xf0\x9f\x98\x80 <&>\t\x7f\xc2\x85");
		// The data ends in a carriage return, a line feed and a tab. A raw carriage return before
		// a line feed would be read as one line feed, so it has to be written as a reference to
		// come back.
		Xml(&xml, each).setData("\xe2\x98\xba \x7f\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbd\xf4\x8f\xbf\xbf\r\n\t");
		EXPECT_TRUE(xml.save(name.c_str()));
		Xml loaded;
		EXPECT_TRUE(loaded.load(name.c_str()));
		EXPECT_EQ(text(loaded), text(xml));
	}
}

TEST_F(XmlTest, ElementsAndPaths) {
	Xml root("root", "version='2'");
	EXPECT_EQ(text(root), "<root version=\"2\"/>");
	Xml item(&root, "item", "id=\"1\"");
	Xml other(&root, String("item"));
	Xml leaf = other.addChild("leaf");
	// By default a name that is already there gives the existing child. With false, in the next
	// line, a second child of the same name is added.
	EXPECT_EQ(other.addChild("leaf").getInternalPtr(), leaf.getInternalPtr());
	EXPECT_NE(other.addChild("leaf", false).getInternalPtr(), leaf.getInternalPtr());
	EXPECT_EQ(text(root), "<root version=\"2\"><item id=\"1\"/><item><leaf/><leaf/></item></root>");
	EXPECT_EQ(str(item.getPathName()), "/item");
	// Two children of the root are named item. The name finds the first, so the path of the second
	// uses its index, 1. The leaf is the first of its name and keeps the name in the path.
	EXPECT_EQ(str(leaf.getPathName()), "/1/leaf");
	EXPECT_EQ(root.getChild("1/leaf").getInternalPtr(), leaf.getInternalPtr());
	EXPECT_EQ(root.getChild("item").getInternalPtr(), item.getInternalPtr());
	EXPECT_EQ(root.findChild("item"), 0u);
	EXPECT_TRUE(root.isChild("item"));
	EXPECT_EQ(root.getChildren().size(), 2u);
	EXPECT_EQ(leaf.getRoot().getInternalPtr(), root.getInternalPtr());

	// Adding an element that has a parent moves it: the second item leaves the root and becomes
	// child 0 of the first.
	EXPECT_EQ(item.addChild(other), 0u);
	// The root is by now an ancestor of this element, so adding it would close a circle. Max is
	// returned as the index and nothing moves.
	EXPECT_EQ(other.addChild(root), Max);
	// The leaf leaves its old parent, where the second leaf stays, and comes after item in the
	// root, so its index is 1.
	EXPECT_EQ(leaf.setParent(root), 1u);
	EXPECT_TRUE(root.removeChild(item));
	EXPECT_EQ(text(root), "<root version=\"2\"><leaf/></root>");
	// The removed element lives on through its handle, together with the elements below it.
	EXPECT_EQ(text(item), "<item id=\"1\"><item><leaf/></item></item>");

	// an invalid attributes text is logged and gives no attributes
	Xml odd("odd", "x='1'/><injected");
	EXPECT_EQ(text(odd), "<odd/>");
	EXPECT_NE(journal().find("Log::printf(1, Xml::Xml(): "), std::string::npos);
	Xml copy = item.clonePtr();
	EXPECT_EQ(text(copy), text(item));
	// The change is made in the copy, and the comparison after it shows that the two trees share
	// no element.
	copy.getChild("item/leaf").setData("changed");
	EXPECT_EQ(text(item), "<item id=\"1\"><item><leaf/></item></item>");

	// Clearing takes away the attributes and the children and leaves the name.
	item.clear();
	EXPECT_EQ(text(item), "<item/>");
}

TEST_F(XmlTest, DataValues) {
	const float floats[] = {1.5f, -2.0f, 0.25f, 8.0f, 9.5f};
	const double doubles[] = {0.1};
	const int32_t ints[] = {-1, 26, 3};
	const uint32_t uints[] = {4294967295u, 7u};
	const char *texts[] = {"a", nullptr, "c"};
	const String strings[] = {String("x"), String("y")};
	struct Case {
		const char *name;
		std::function<void(Xml &)> set;
		const char *data;
	};
	// The last argument of the list setters says how many values go on a line: five floats with 2
	// give lines of two, two and one. In radix 36 the value 26 is "q". A null text leaves an empty
	// place between two spaces, and a radix of 37 changes nothing. The largest double is written
	// in full though one digit is asked for, since rounded up to 2e+308 it would be past the
	// range.
	const Case cases[] = {
		{"float", [](Xml &x) { x.setData(1.5f); }, "1.5"},
		{"float fixed", [](Xml &x) { x.setData(2.0f, 2, false, false); }, "2.00"},
		{"double", [](Xml &x) { x.setData(1e-7); }, "1e-07"},
		{"largest double in one digit", [](Xml &x) { x.setData(std::numeric_limits<double>::max(), 1); }, "1.7976931348623157e+308"},
		{"whole double past 64 bits", [](Xml &x) { x.setData(1e22, 0, true, false); }, "10000000000000000000000"},
		{"not finite", [](Xml &x) { x.setData(std::numeric_limits<double>::infinity()); }, "inf"},
		{"int", [](Xml &x) { x.setData(-42); }, "-42"},
		{"int radix 16", [](Xml &x) { x.setData(255, 16u); }, "ff"},
		{"bad radix keeps", [](Xml &x) { x.setData(255, 37u); }, "before"},
		{"uint", [](Xml &x) { x.setData(4294967295u); }, "4294967295"},
		{"uint64", [](Xml &x) { x.setData(uint64_t(1) << 40); }, "1099511627776"},
		{"bool", [](Xml &x) { x.setData(false); }, "false"},
		{"text", [](Xml &x) { x.setData("a<b"); }, "a<b"},
		{"String", [](Xml &x) { x.setData(String("s")); }, "s"},
		{"floats", [&](Xml &x) { x.setData(floats, 5); }, "1.5 -2 0.25 8 9.5"},
		{"floats wrapped", [&](Xml &x) { x.setData(floats, 5, 6, true, true, 2); }, "1.5 -2\n0.25 8\n9.5"},
		{"doubles", [&](Xml &x) { x.setData(doubles, 1); }, "0.1"},
		{"ints", [&](Xml &x) { x.setData(ints, 3); }, "-1 26 3"},
		{"ints radix 36 wrapped", [&](Xml &x) { x.setData(ints, 3, 36u, 1u); }, "-1\nq\n3"},
		{"uints", [&](Xml &x) { x.setData(uints, 2, 16u); }, "ffffffff 7"},
		{"texts", [&](Xml &x) { x.setData(texts, 3); }, "a  c"},
		{"strings", [&](Xml &x) { x.setData(strings, 2, 1u); }, "x\ny"},
		{"no list", [&](Xml &x) { x.setData(static_cast<const float *>(nullptr), 3); }, ""},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Xml xml = parse("<e>before</e>");
		c.set(xml);
		EXPECT_EQ(str(xml.getData()), c.data);
		// The value also has to survive being written and read, which adds escaping for texts such
		// as "a<b".
		EXPECT_EQ(str(parse(text(xml)).getData()), c.data);
	}

	Xml root = parse("<r><i>-7</i><big>1e20</big><hex>ff</hex><t>true</t><f>2.75</f><list>1 2.5 x 4</list></r>");
	EXPECT_EQ(root.getData("i", 0), -7);
	// Values outside the type's range go to its nearest end: -7 gives 0 as an unsigned number, and
	// 1e20 gives the largest value of int32_t and of uint64_t.
	EXPECT_EQ(root.getData("i", 0u), 0u);
	EXPECT_EQ(root.getData("big", 0), std::numeric_limits<int32_t>::max());
	EXPECT_EQ(root.getData("big", uint64_t(0)), std::numeric_limits<uint64_t>::max());
	EXPECT_EQ(root.getData("hex", 0, 16), 255);
	// The second argument is returned when there is no child of that name.
	EXPECT_EQ(root.getData("missing", 5), 5);
	EXPECT_TRUE(root.getData("t", false));
	EXPECT_FLOAT_EQ(root.getData("f", 0.0f), 2.75f);
	EXPECT_DOUBLE_EQ(root.getData("missing", 0.5), 0.5);
	EXPECT_EQ(str(root.getData("f")), "2.75");
	EXPECT_EQ(str(root.getData("missing", String("d"))), "d");
	Xml list = root.getChild("list");
	int32_t ints_out[8] = {};
	// The count is that of the values found, 4, not the room for 8. As integers "2.5" gives 2, and
	// "x" gives 0 but still takes its place, so the 4 after it keeps index 3.
	EXPECT_EQ(list.getData(ints_out, 8), 4u);
	EXPECT_EQ(ints_out[1], 2);
	EXPECT_EQ(ints_out[2], 0);
	float floats_out[2] = {};
	// The room for two values ends the reading, though the list has four.
	EXPECT_EQ(list.getData(floats_out, 2), 2u);
	EXPECT_FLOAT_EQ(floats_out[1], 2.5f);
	String strings_out[3];
	EXPECT_EQ(list.getData(strings_out, 3), 3u);
	EXPECT_EQ(str(strings_out[2]), "x");
	EXPECT_EQ(root.getChild("hex").getDatau32(16), 255u);
	EXPECT_EQ(root.getChild("i").getDatai32(), -7);
	EXPECT_EQ(root.getChild("big").getDatau64(), std::numeric_limits<uint64_t>::max());
	EXPECT_TRUE(root.getChild("t").getDataBool());
	EXPECT_FALSE(root.getChild("hex").getDataBool());
	EXPECT_DOUBLE_EQ(root.getChild("f").getDataf64(), 2.75);
}

TEST_F(XmlTest, Attributes) {
	Xml xml = parse("<e a='1' b='two' c='3 4 5'/>");
	EXPECT_EQ(xml.getNumAttributes(), 3u);
	EXPECT_EQ(str(xml.getAttributeName(1)), "b");
	// An index past the last attribute gives an empty name and not a failure.
	EXPECT_EQ(str(xml.getAttributeName(3)), "");
	EXPECT_EQ(xml.findAttribute("c"), 2u);
	EXPECT_EQ(xml.findAttribute("z"), Max);
	// A name that is already there returns its index, and a new one is added at the end with an
	// empty value.
	EXPECT_EQ(xml.addAttribute("b"), 1u);
	EXPECT_EQ(xml.addAttribute("d"), 3u);
	EXPECT_TRUE(xml.isAttribute("d"));
	// The attributes after the removed one move down, so from here on b has index 0, c index 1 and
	// d index 2.
	EXPECT_TRUE(xml.removeAttribute("a"));
	EXPECT_FALSE(xml.removeAttribute("a"));
	EXPECT_EQ(text(xml), "<e b=\"two\" c=\"3 4 5\" d=\"\"/>");

	EXPECT_EQ(str(xml.getAttribute(0u)), "two");
	EXPECT_EQ(str(xml.getAttribute(9u)), "");
	EXPECT_EQ(str(xml.getAttribute("b")), "two");
	EXPECT_EQ(str(xml.getAttribute("z", String("d"))), "d");
	// Read as a single number, "3 4 5" gives its first one.
	EXPECT_EQ(xml.getAttribute("c", 0), 3);
	EXPECT_EQ(xml.getAttribute("z", 7u), 7u);
	EXPECT_EQ(xml.getAttributei32(1), 3);
	int32_t ints[4] = {};
	EXPECT_EQ(xml.getAttribute(1, ints, 4), 3u);
	EXPECT_EQ(ints[2], 5);
	double doubles[2] = {};
	EXPECT_EQ(xml.getAttribute(1, doubles, 2), 2u);
	String values[4];
	EXPECT_EQ(xml.getAttribute(1, values, 4), 3u);
	EXPECT_EQ(str(values[1]), "4");
	// The last argument replaces white space as the separator. Split at "4", the value gives "3 "
	// and " 5" with their spaces kept.
	EXPECT_EQ(xml.getAttribute(1, values, 4, "4"), 2u);
	EXPECT_EQ(str(values[0]), "3 ");
	EXPECT_EQ(xml.getAttribute(9, values, 4), 0u);

	const float floats[] = {0.5f, 2.0f};
	const int32_t numbers[] = {10, -11};
	const char *texts[] = {"p", "q"};
	const String strings[] = {String("s"), String("t")};
	struct Case {
		const char *name;
		std::function<void(Xml &)> set;
		const char *value;
	};
	// A radix of 0 leaves the old value, and so does an index past the end, which adds no
	// attribute either. The separator between texts can be chosen and is a space by default.
	const Case cases[] = {
		{"float", [](Xml &x) { x.setAttribute(0, 5.0f); }, "5"},
		{"double digits", [](Xml &x) { x.setAttribute(0, 3.14159, 3); }, "3.14"},
		{"floats", [&](Xml &x) { x.setAttribute(0, floats, 2); }, "0.5 2"},
		{"ints", [&](Xml &x) { x.setAttribute(0, numbers, 2, 16u); }, "a -b"},
		{"int", [](Xml &x) { x.setAttribute(0, -3); }, "-3"},
		{"int radix 2", [](Xml &x) { x.setAttribute(0, 5, 2u); }, "101"},
		{"bad radix keeps", [](Xml &x) { x.setAttribute(0, 5, 0u); }, "old"},
		{"uint", [](Xml &x) { x.setAttribute(0, 4294967295u); }, "4294967295"},
		{"uint64", [](Xml &x) { x.setAttribute(0, uint64_t(1) << 33); }, "8589934592"},
		{"bool", [](Xml &x) { x.setAttribute(0, true); }, "true"},
		{"text", [](Xml &x) { x.setAttribute(0, "\"quoted\" & <tagged>"); }, "\"quoted\" & <tagged>"},
		{"String", [](Xml &x) { x.setAttribute(0, String("S")); }, "S"},
		{"texts", [&](Xml &x) { x.setAttribute(0, texts, 2, ", "); }, "p, q"},
		{"strings", [&](Xml &x) { x.setAttribute(0, strings, 2); }, "s t"},
		{"index past the end", [](Xml &x) { x.setAttribute(1, "x"); }, "old"},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Xml element = parse("<e v='old'/>");
		c.set(element);
		EXPECT_EQ(element.getNumAttributes(), 1u);
		EXPECT_EQ(str(element.getAttribute(0u)), c.value);
		EXPECT_EQ(str(parse(text(element)).getAttribute("v")), c.value);
	}

	Xml numbers_element = parse("<e i='-9' h='0x1f' f='1.25' b='true' n='x'/>");
	EXPECT_EQ(numbers_element.getAttributei32(0), -9);
	EXPECT_EQ(numbers_element.getAttributeu32(0), 0u);
	// With radix 16 the prefix "0x" is accepted, so "0x1f" gives 31.
	EXPECT_EQ(numbers_element.getAttributeu64(1, 16), 31u);
	EXPECT_FLOAT_EQ(numbers_element.getAttributef32(2), 1.25f);
	EXPECT_DOUBLE_EQ(numbers_element.getAttributef64(2), 1.25);
	EXPECT_TRUE(numbers_element.getAttribute("b", false));
	// The default stands in for a missing attribute only. This one exists, and its value "x" is
	// read as false although the default is true.
	EXPECT_FALSE(numbers_element.getAttribute("n", true));
	EXPECT_FLOAT_EQ(numbers_element.getAttribute("f", 0.0f), 1.25f);
	EXPECT_EQ(numbers_element.getAttributei32(9), 0);

	// setAttributes replaces them all, or none for a text that is no attributes
	EXPECT_TRUE(xml.setAttributes("x='1' y=\"&lt;\""));
	EXPECT_EQ(text(xml), "<e x=\"1\" y=\"&lt;\"/>");
	// Some of these would end the tag and go on with other content, and the others have no value,
	// a repeated name or an unknown entity. Each has to leave the attributes of the last good
	// call.
	for(const char *bad : {"x='1'/><b", "x", "x='1' x='2'", "x='1'>text</e", "x='&nope;'"}) {
		SCOPED_TRACE(bad);
		EXPECT_FALSE(xml.setAttributes(bad));
		EXPECT_EQ(text(xml), "<e x=\"1\" y=\"&lt;\"/>");
	}
	// An empty text is valid and removes the attributes there were.
	EXPECT_TRUE(xml.setAttributes(""));
	EXPECT_EQ(xml.getNumAttributes(), 0u);
	xml.addAttribute("k");
	xml.removeAttributes();
	EXPECT_EQ(xml.getNumAttributes(), 0u);
}

TEST_F(XmlTest, EmptyAndDestroyedHandlesFailQuietly) {
	Xml destroyed = parse("<a><b/></a>");
	destroyed.destroyPtr();
	Xml cleared = parse("<a/>");
	cleared.clearPtr();
	// The same calls run on a handle whose element was destroyed and on one that was cleared. They
	// return false, 0, Max, an empty text, the default or an invalid handle, and the setters do
	// nothing.
	for(Xml *xml : {&destroyed, &cleared}) {
		Xml other = parse("<o/>");
		Blob stream;
		int32_t ints[2] = {};
		String strings[1];
		EXPECT_FALSE(xml->create("<a/>"));
		EXPECT_FALSE(xml->load(stream));
		EXPECT_FALSE(xml->save(stream));
		EXPECT_FALSE(xml->clonePtr().isValidPtr());
		EXPECT_FALSE(xml->addChild("x").isValidPtr());
		EXPECT_EQ(xml->addChild(other), Max);
		// An empty handle is refused as a child as well as a parent, and the check at the end of
		// the loop shows that the valid element is unchanged by both attempts.
		EXPECT_EQ(other.addChild(*xml), Max);
		EXPECT_EQ(xml->getChildren().size(), 0u);
		xml->setData("d");
		xml->setData(ints, 2);
		EXPECT_EQ(str(xml->getData()), "");
		EXPECT_EQ(xml->getData(strings, 1), 0u);
		EXPECT_EQ(xml->getData("x", 4), 4);
		EXPECT_EQ(xml->addAttribute("a"), Max);
		EXPECT_FALSE(xml->setAttributes("a='1'"));
		xml->setAttribute(0, "v");
		EXPECT_EQ(xml->getNumAttributes(), 0u);
		EXPECT_EQ(str(xml->getAttribute(0u)), "");
		EXPECT_EQ(xml->getAttribute("a", 3), 3);
		EXPECT_EQ(xml->getAttribute(0, ints, 2), 0u);
		xml->removeAttributes();
		xml->clear();
		EXPECT_EQ(text(other), "<o/>");
	}
}
