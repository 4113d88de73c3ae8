#include <Kalvoren/Xml.h>
#include <Kalvoren/Journal.h>
#include <Kalvoren/Stream.h>

#include "libraries/XmlLibrary.h"
#include "source/Document.h"
#include "source/StringCodec.h"

#include <bit>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace Kalvoren {

using Document::guard;
using Document::Node;
using Document::NodeRef;
using Document::Output;
using Document::Text;
using Document::toString;
using Document::view;

namespace {

constexpr uint32_t Maxu32 = String::Maxu32;
// up to this many attributes of one element are checked for repeated names pairwise
constexpr size_t FewAttributes = 16;

// What a read found wrong, and where in the text.
struct ReadError {
	const char *what = nullptr;
	const char *where = nullptr;
};

void appendUtf8(std::string &out, uint32_t code) {
	if(code < 0x80) {
		out += static_cast<char>(code);
	} else if(code < 0x800) {
		out += static_cast<char>(0xc0 | (code >> 6));
		out += static_cast<char>(0x80 | (code & 0x3f));
	} else if(code < 0x10000) {
		out += static_cast<char>(0xe0 | (code >> 12));
		out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
		out += static_cast<char>(0x80 | (code & 0x3f));
	} else {
		out += static_cast<char>(0xf0 | (code >> 18));
		out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
		out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
		out += static_cast<char>(0x80 | (code & 0x3f));
	}
}

// A character that XML 1.0 allows.
bool isChar(uint32_t code) {
	return code == 0x9 || code == 0xa || code == 0xd || (code >= 0x20 && code <= 0xd7ff) || (code >= 0xe000 && code <= 0xfffd) ||
		   (code >= 0x10000 && code <= 0x10ffff);
}

// Appends text with its references resolved: the five predefined entities and character
// references. Any other entity (a document type's own included) is an error: nothing is
// expanded from elsewhere.
bool decode(std::string_view text, std::string &out, ReadError &error) {
	size_t begin = 0;
	size_t amp = 0;
	while((amp = text.find('&', begin)) != std::string_view::npos) {
		out.append(text.data() + begin, amp - begin);
		size_t end = text.find(';', amp);
		error.where = text.data() + amp;
		if(end == std::string_view::npos || end - amp > 16) {
			error.what = "an '&' that starts no reference";
			return false;
		}
		std::string_view name = text.substr(amp + 1, end - amp - 1);
		static const struct {
			std::string_view name;
			char c;
		} entities[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
		bool found = false;
		for(const auto &entity : entities) {
			if(entity.name == name) {
				out += entity.c;
				found = true;
			}
		}
		if(!found && name.size() >= 2 && name[0] == '#') {
			bool hex = name[1] == 'x';
			std::string_view digits = name.substr(hex ? 2 : 1);
			uint32_t code = 0;
			std::from_chars_result result = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
			if(digits.empty() || result.ec != std::errc() || result.ptr != digits.data() + digits.size() || !isChar(code)) {
				error.what = "an invalid character reference";
				return false;
			}
			appendUtf8(out, code);
			found = true;
		}
		if(!found) {
			error.what = "a reference to an undefined entity";
			return false;
		}
		begin = end + 1;
	}
	out.append(text.data() + begin, text.size() - begin);
	return true;
}

// Bytes that text and attribute values write as references.
struct Escapes {
	bool text[256];
	bool attribute[256];
	constexpr Escapes() : text(), attribute() {
		for(char c : {'&', '<', '>', '\r'}) text[static_cast<uint8_t>(c)] = attribute[static_cast<uint8_t>(c)] = true;
		for(char c : {'"', '\n', '\t'}) attribute[static_cast<uint8_t>(c)] = true;
	}
};
constexpr Escapes escapes;

void writeEscaped(Output &output, std::string_view text, const bool (&escape)[256]) {
	size_t begin = 0;
	for(size_t i = 0; i < text.size(); i++) {
		uint8_t c = static_cast<uint8_t>(text[i]);
		if(!escape[c]) continue;
		output.put(text.substr(begin, i - begin));
		begin = i + 1;
		switch(c) {
			case '&': output.put("&amp;"); break;
			case '<': output.put("&lt;"); break;
			case '>': output.put("&gt;"); break;
			case '"': output.put("&quot;"); break;
			case '\n': output.put("&#10;"); break;
			case '\r': output.put("&#13;"); break;
			case '\t': output.put("&#9;"); break;
		}
	}
	output.put(text.substr(begin));
}

// Whether a text is only blanks, which a reader drops as the white space between elements.
bool isBlank(std::string_view text) { return text.find_first_not_of(" \t\n\r") == std::string_view::npos; }

// Data as a reader takes it back: data that is only blanks written as references, which the reader
// keeps as text (" \n" as "&#32;&#10;").
void writeData(Output &output, std::string_view data) {
	if(data.empty() || !isBlank(data)) return writeEscaped(output, data, escapes.text);
	for(char c : data) {
		switch(c) {
			case ' ': output.put("&#32;"); break;
			case '\t': output.put("&#9;"); break;
			case '\n': output.put("&#10;"); break;
			default: output.put("&#13;"); break;
		}
	}
}

// Whether a code point may begin an XML 1.0 name (NameStartChar), or go on one (NameChar).
bool isNameStart(uint32_t code) {
	if(code < 0x80) return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') || code == '_' || code == ':';
	static constexpr std::pair<uint32_t, uint32_t> ranges[] = {
		{0xc0, 0xd6},     {0xd8, 0xf6},     {0xf8, 0x2ff},    {0x370, 0x37d},   {0x37f, 0x1fff},   {0x200c, 0x200d},
		{0x2070, 0x218f}, {0x2c00, 0x2fef}, {0x3001, 0xd7ff}, {0xf900, 0xfdcf}, {0xfdf0, 0xfffd}, {0x10000, 0xeffff},
	};
	for(const auto &[first, last] : ranges) {
		if(code < first) return false;
		if(code <= last) return true;
	}
	return false;
}
bool isNameChar(uint32_t code) {
	return isNameStart(code) || (code >= '0' && code <= '9') || code == '-' || code == '.' || code == 0xb7 || (code >= 0x300 && code <= 0x36f) ||
		   code == 0x203f || code == 0x2040;
}

// Whether a name is an XML 1.0 name: UTF-8 whose first character may begin one and the rest go on it.
bool isName(std::string_view name) {
	const char *s = name.data(), *end = s + name.size();
	for(bool first = true; s < end; first = false) {
		uint32_t code;
		s += StringCodec::decode(s, end, code);
		if(code == StringCodec::Invalid || !(first ? isNameStart(code) : isNameChar(code))) return false;
	}
	return !name.empty();
}

// What a text holds that a reader of it looks at further: bytes past ASCII, which names that the
// parser takes may hold, and ']', which may begin "]]>".
struct Held {
	bool pastAscii = false;
	bool brackets = false;
};

// Where a text stops being UTF-8 of characters that XML 1.0 has (none has a NUL, the controls but tab,
// line feed and carriage return, U+FFFE or U+FFFF, not even as a reference): the offset of the first
// character it has not, that character in refused (StringCodec::Invalid for bytes that are no UTF-8);
// the size of the text where it has none. Utf8: the text is known to be UTF-8, so that only the
// controls and the characters from U+F000 (whose first byte is 0xef) need a look, and what it holds
// goes into held (a text that is not is taken to hold everything).
template <bool Utf8> size_t refusedAt(std::string_view text, uint32_t &refused, Held &held) {
	using Block = uint8_t __attribute__((vector_size(16)));
	using Mask = decltype(Block() == 0);
	const char *begin = text.data(), *s = begin, *end = s + text.size();
	Block bytes = {};
	Mask brackets = {};
	// whether a vector has any of the bits of mask set in a byte
	auto holds = [](const auto &vector, uint64_t mask) {
		uint64_t halves[2];
		std::memcpy(halves, &vector, sizeof(halves));
		return ((halves[0] | halves[1]) & mask) != 0;
	};
	if constexpr(!Utf8) held = {true, true};
	while(s < end) {
		// sixteen bytes at a time while none needs a look, then on at the first that does
		while(end - s >= static_cast<ptrdiff_t>(sizeof(Block))) {
			Block block;
			std::memcpy(&block, s, sizeof(block));
			auto look = (block < 0x20) & (block != '\t') & (block != '\n') & (block != '\r');
			if constexpr(Utf8) {
				look |= block == 0xef;
				bytes |= block;
				brackets |= block == ']';
			} else {
				look |= block >= 0x80;
			}
			if(!holds(look, ~uint64_t(0))) {
				s += sizeof(Block);
				continue;
			}
			uint64_t halves[2];
			std::memcpy(halves, &look, sizeof(halves));
			// (the first byte of the text is the lowest of a half on a little-endian machine)
			auto first = [](uint64_t half) {
				return (std::endian::native == std::endian::little ? std::countr_zero(half) : std::countl_zero(half)) / 8;
			};
			s += halves[0] != 0 ? first(halves[0]) : 8 + first(halves[1]);
			break;
		}
		if(s == end) break;
		// a character at a time past the last whole block, and where one needs a look (through the
		// characters past ASCII that follow it, where each does); what the block above took of it
		// is taken again
		bool rest = end - s < static_cast<ptrdiff_t>(sizeof(Block));
		do {
			const char *character = s;
			uint32_t code = static_cast<uint8_t>(*s);
			if(code >= 0x20 && code < 0x80) {
				held.brackets = held.brackets || code == ']';
				s++;
				continue;
			}
			held.pastAscii = held.pastAscii || code >= 0x80;
			if(code < 0x80) s++;
			else if(!Utf8 || code == 0xef) s += StringCodec::decode(s, end, code);
			else {
				// a byte that begins a character before U+F000 or goes on one: XML 1.0 has them all
				s++;
				continue;
			}
			if(code == StringCodec::Invalid || !isChar(code)) {
				refused = code;
				return static_cast<size_t>(character - begin);
			}
		} while(s < end && (rest || (!Utf8 && static_cast<uint8_t>(*s) >= 0x80)));
	}
	if constexpr(Utf8) {
		held.pastAscii = held.pastAscii || holds(bytes, 0x8080808080808080u);
		held.brackets = held.brackets || holds(brackets, ~uint64_t(0));
	}
	return text.size();
}

// Whether a text can be written, false with the first character it has not in refused (see refusedAt).
bool isText(std::string_view text, uint32_t &refused) {
	Held held;
	return refusedAt<false>(text, refused, held) == text.size();
}

// Whether a name that the parser took is an XML 1.0 name: the parser holds ASCII names to the rules
// itself, and takes every byte past ASCII for a name's.
bool isParsedName(std::string_view name) {
	for(char c : name) {
		if(static_cast<uint8_t>(c) >= 0x80) return isName(name);
	}
	return true;
}

bool isBlankCharacter(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

constexpr std::string_view ByteOrderMark = "\xef\xbb\xbf";

// What the parser does not check of an XML declaration at the start of a text (after a byte order
// mark): its pseudo-attributes, which are a version, then an encoding and whether the document
// stands alone, the last two optional, each after white space, their values quoted, of letters,
// digits, '.', '-' and '_', an encoding's beginning with a letter and the third "yes" or "no". Null
// where the text begins with no declaration or with one that has them right, else what is wrong
// and where; declared tells whether it begins with one. The version is not held to "1.x": expat, the
// reader of Python's xml modules, takes any.
const char *declarationFault(std::string_view text, bool &declared, const char *&where) {
	if(text.starts_with(ByteOrderMark)) text.remove_prefix(ByteOrderMark.size());
	declared = text.starts_with("<?xml") && text.size() > 5 && (isBlankCharacter(text[5]) || text[5] == '?');
	size_t end = declared ? text.find("?>", 5) : std::string_view::npos;
	// one without an end is the parser's to refuse
	if(end == std::string_view::npos) return nullptr;
	const char *s = text.data() + 5, *stop = text.data() + end;
	auto fault = [&](const char *what) {
		where = s;
		return what;
	};
	auto blanks = [&] {
		while(s < stop && isBlankCharacter(*s)) s++;
	};
	static constexpr std::string_view keys[] = {"version", "encoding", "standalone"};
	for(size_t next = 0;; next++) {
		// white space, then the end or the next pseudo-attribute
		if(s != stop && !isBlankCharacter(*s)) return fault("a malformed XML declaration");
		blanks();
		if(s == stop) return next == 0 ? fault("an XML declaration without a version") : nullptr;
		const char *name = s;
		while(s < stop && *s != '=' && !isBlankCharacter(*s)) s++;
		std::string_view key(name, static_cast<size_t>(s - name));
		// the version first, the others in their order
		while(next != 0 && next < std::size(keys) && key != keys[next]) next++;
		if(next == std::size(keys) || key != keys[next]) {
			s = name;
			return fault("a malformed XML declaration");
		}
		blanks();
		if(s == stop || *s != '=') return fault("a malformed XML declaration");
		s++;
		blanks();
		if(s == stop || (*s != '"' && *s != '\'')) return fault("a malformed XML declaration");
		char quote = *s++;
		const char *value = s;
		while(s < stop && (isAsciiLetter(*s) || (*s >= '0' && *s <= '9') || *s == '.' || *s == '-' || *s == '_')) s++;
		std::string_view content(value, static_cast<size_t>(s - value));
		bool right = s != stop && *s == quote && (next != 1 || (!content.empty() && isAsciiLetter(content[0]))) &&
					 (next != 2 || content == "yes" || content == "no");
		if(!right) {
			s = value;
			return fault("a malformed XML declaration");
		}
		s++;
	}
}

// Whether the prologue of a text holds a document type declaration: whether, after a byte order
// mark, white space, comments and instructions (the XML declaration among them), it goes on with one.
bool hasDocumentType(std::string_view text) {
	size_t at = text.starts_with(ByteOrderMark) ? ByteOrderMark.size() : 0;
	for(;;) {
		while(at < text.size() && isBlankCharacter(text[at])) at++;
		std::string_view rest = text.substr(at);
		std::string_view open, close;
		if(rest.starts_with("<!--")) open = "<!--", close = "-->";
		else if(rest.starts_with("<?")) open = "<?", close = "?>";
		else return rest.starts_with("<!DOCTYPE");
		size_t end = rest.find(close, open.size());
		if(end == std::string_view::npos) return false;
		at += end + close.size();
	}
}

// Values joined by delimiter, with a line feed in its place after every wrap values.
template <class Type, class Format> std::string joinValues(const Type *values, uint32_t size, std::string_view delimiter, uint32_t wrap, Format &&format) {
	std::string ret;
	if(values == nullptr) return ret;
	for(uint32_t i = 0; i < size; i++) {
		if(i != 0) {
			if(wrap != 0 && i % wrap == 0) ret += '\n';
			else ret += delimiter;
		}
		ret += format(values[i]);
	}
	return ret;
}

template <class Type> std::optional<std::string> integerText(Type value, uint32_t radix) {
	if(!Document::isRadix(radix)) return std::nullopt;
	return Document::formatInteger(value, radix);
}

template <class Type> std::optional<std::string> integerList(const Type *values, uint32_t size, uint32_t radix, std::string_view delimiter, uint32_t wrap) {
	if(!Document::isRadix(radix)) return std::nullopt;
	return joinValues(values, size, delimiter, wrap, [&](Type value) { return Document::formatInteger(value, radix); });
}

template <class Type> std::string floatList(const Type *values, uint32_t size, uint32_t digits, bool compact, bool exponent, std::string_view delimiter, uint32_t wrap) {
	return joinValues(values, size, delimiter, wrap, [&](Type value) { return Document::formatFloat(value, digits, compact, exponent); });
}

std::string textList(const char *const *values, uint32_t size, std::string_view delimiter, uint32_t wrap) {
	return joinValues(values, size, delimiter, wrap, [](const char *value) { return std::string_view(value != nullptr ? value : ""); });
}

std::string textList(const String *values, uint32_t size, std::string_view delimiter, uint32_t wrap) {
	return joinValues(values, size, delimiter, wrap, [](const String &value) { return view(value); });
}

// The first size values of text, split at any character of delimiters (white space without).
template <class Type, class Convert> uint32_t textValues(std::string_view text, Type *values, uint32_t size, const char *delimiters, Convert &&convert) {
	if(values == nullptr) return 0;
	std::vector<std::string_view> items = Document::splitText(text, delimiters);
	uint32_t count = static_cast<uint32_t>(std::min<size_t>(size, items.size()));
	for(uint32_t i = 0; i < count; i++) values[i] = convert(items[i]);
	return count;
}

// What a read checks of a text that the parser does not, beside the tree it builds, and the failures
// it logs. Its checks before and around the tree are kept out of the loop that builds it.
class TextCheck {
public:
	static constexpr const char *LateDeclaration = "an XML declaration past the start of the text";
	static constexpr const char *LateDocumentType = "a document type declaration out of place";

	TextCheck(const char *function, const XmlLibrary &xml, const char *text, size_t size) : function(function), xml(xml), text(text), size(size) {}

	// Logs why the read fails, and where in its text: false. (A value that is empty may lie outside
	// the text.)
	bool fail(const char *what, const char *where) const {
		if(where != nullptr && where >= text && where <= text + size) Log::printf(Log::Error, "%s: %s at byte %zu\n", function, what, static_cast<size_t>(where - text));
		else Log::printf(Log::Error, "%s: %s\n", function, what);
		return false;
	}

	// What the parser does not look at: the characters, the XML declaration and the inside of a
	// document type declaration (which expat reads as far as its end).
	[[gnu::noinline]] bool beforeParse() {
		// where the text is no UTF-8, the first byte that is not, or a character before it, is refused
		uint32_t refused = 0;
		std::string_view whole(text, size);
		size_t at = xml.isUtf8(text, size) ? refusedAt<true>(whole, refused, held) : refusedAt<false>(whole, refused, held);
		if(at != size) {
			char what[64] = "a NUL byte";
			if(refused == StringCodec::Invalid) std::snprintf(what, sizeof(what), "bytes that are no UTF-8");
			else if(refused != 0) std::snprintf(what, sizeof(what), "U+%04X, which no XML 1.0 text holds,", refused);
			return fail(what, text + at);
		}
		const char *where = nullptr;
		if(const char *what = declarationFault(whole, declared, where)) return fail(what, where);
		typed = hasDocumentType(whole);
		const char *reason = nullptr;
		size_t offset = 0;
		return !typed || xml.checkDocumentType(text, size, reason, offset) || fail(reason, text + offset);
	}

	// The root element of a parsed text, after a check of the nodes beside it; null where one is
	// malformed or there is no root element.
	[[gnu::noinline]] XmlLibrary::Node root(const pugi::xml_document *document) {
		XmlLibrary::Node ret = nullptr;
		bool first = true;
		for(XmlLibrary::Node node = xml.child(xml.root(document)); node != nullptr; node = xml.next(node), first = false) {
			bool right = true;
			switch(xml.type(node)) {
				case XmlLibrary::Element:
					right = ret == nullptr || fail("a second root element", xml.name(node));
					ret = node;
					break;
				case XmlLibrary::Text:
				case XmlLibrary::Data: right = fail("text outside the root element", xml.value(node)); break;
				case XmlLibrary::Comment:
				case XmlLibrary::Instruction: right = aside(node); break;
				case XmlLibrary::Declaration:
					// "xml" in any case; the XML declaration only first
					if(std::string_view(xml.name(node)) != "xml") right = fail(Reserved, xml.name(node));
					else right = (first && declared) || fail(LateDeclaration, xml.name(node));
					break;
				case XmlLibrary::DocumentType:
					// the one that expat read, before the root element
					right = (typed && ret == nullptr) || fail(LateDocumentType, xml.value(node));
					typed = false;
					break;
			}
			if(!right) return nullptr;
		}
		if(ret == nullptr) fail("no root element", nullptr);
		return ret;
	}

	// Whether a comment or an instruction is well-formed, which the parser takes as it comes: a
	// comment without "--", an instruction whose target is a name other than "xml" in any case
	// (which only the XML declaration may have).
	[[gnu::noinline]] bool aside(XmlLibrary::Node node) const {
		if(xml.type(node) == XmlLibrary::Comment) {
			std::string_view comment = xml.value(node);
			size_t dashes = comment.find("--");
			if(dashes == std::string_view::npos && comment.ends_with('-')) dashes = comment.size() - 1;
			return dashes == std::string_view::npos || fail("a '--' in a comment", comment.data() + dashes);
		}
		std::string_view target = xml.name(node);
		if(!named(target)) return fail("an instruction whose target is no XML name", target.data());
		bool reserved = target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l';
		return !reserved || fail(Reserved, target.data());
	}

	// Whether a name that the parser took is an XML name (names of ASCII alone it has held to the
	// rules itself).
	bool named(std::string_view name) const { return !held.pastAscii || isParsedName(name); }
	// Whether text may hold "]]>".
	bool brackets() const { return held.brackets; }

private:
	static constexpr const char *Reserved = "an instruction target that only the XML declaration may have";

	const char *function;
	const XmlLibrary &xml;
	const char *text;
	size_t size;
	Held held;
	// whether the text begins with an XML declaration, and holds a document type declaration that
	// expat read and no node has been taken for yet
	bool declared = false;
	bool typed = false;
};

} // namespace

class XmlNode final : public Node {
public:
	static void *operator new(size_t size) { return pool().allocate(); }
	static void operator delete(void *block) noexcept { pool().free(block); }

	// A new element, or an empty handle without memory; with a parent, appended to it.
	static Xml make(XmlNode *parent, std::string_view name, const char *attributes) noexcept;

	NodeRef copyNode() const override {
		XmlNode *node = new XmlNode();
		NodeRef ret(node);
		node->name = name;
		node->data = data;
		node->attributes = attributes;
		return ret;
	}

	XmlNode *child(uint32_t index) const { return static_cast<XmlNode *>(getChild(index)); }
	XmlNode *child(const char *name) const { return name != nullptr ? static_cast<XmlNode *>(findPath(name)) : nullptr; }
	XmlNode *addChild() { return static_cast<XmlNode *>(appendChild(NodeRef(new XmlNode()))); }

	uint32_t findAttribute(const char *name) const {
		if(name == nullptr) return Maxu32;
		for(size_t i = 0; i < attributes.size(); i++) {
			if(attributes[i].first.view() == name) return static_cast<uint32_t>(i);
		}
		return Maxu32;
	}
	const Text *attribute(uint32_t index) const { return index < attributes.size() ? &attributes[index].second : nullptr; }
	const Text *attribute(const char *name) const { return attribute(findAttribute(name)); }

	// Reads a document into this element; false with the reason in the log, the element unchanged.
	bool read(const char *function, Document::Input &input);
	// The attributes of a start tag's text; false for anything else.
	bool readAttributes(const char *function, const char *str);
	// Whether the element and its subtree write as a document that XML readers read back as they are
	// (names that are XML 1.0 names, texts of UTF-8 that XML 1.0 can carry); false with the first that
	// does not in the log.
	bool writable(const char *function) const;
	void write(Output &output, bool compact) const;

	Text data;
	Document::List<std::pair<Text, Text>> attributes;

private:
	static Document::BlockPool &pool() {
		// never destroyed: elements may outlive the statics
		static Document::BlockPool *nodes = new Document::BlockPool(sizeof(XmlNode));
		return *nodes;
	}
};

Xml XmlNode::make(XmlNode *parent, std::string_view name, const char *attributes) noexcept {
	return guard("Xml::Xml()", Xml(static_cast<XmlNode *>(nullptr)), [&] {
		XmlNode *node = new XmlNode();
		Xml ret(node);
		node->name.assign(name);
		if(attributes != nullptr) node->readAttributes("Xml::Xml()", attributes);
		if(parent != nullptr) parent->attachChild(node, false);
		return ret;
	});
}

/*
 * Reading and writing
 */

bool XmlNode::read(const char *function, Document::Input &input) {
	char *text = input.data();
	size_t size = input.size();
	const XmlLibrary *xml = library<XmlLibrary>(function);
	if(xml == nullptr) return false;
	TextCheck check(function, *xml, text, size);
	if(!check.beforeParse()) return false;
	const char *reason = nullptr;
	size_t offset = 0;
	// references are resolved here, strictly
	std::unique_ptr<pugi::xml_document, decltype(xml->release)> document(xml->parse(text, size, reason, offset), xml->release);
	if(document == nullptr) return check.fail(reason, text + offset);
	XmlLibrary::Node root = check.root(document.get());
	if(root == nullptr) return false;
	auto fail = [&](const char *what, const char *where) { return check.fail(what, where); };

	struct Item {
		XmlLibrary::Node source;
		XmlNode *target;
		uint32_t depth;
	};
	XmlNode *element = new XmlNode();
	NodeRef hold(element);
	std::vector<Item> stack{{root, element, 1}};
	std::string value;
	ReadError error;
	std::unordered_set<std::string_view> names;
	// text onto value, its references resolved; "]]>" only ends character data
	auto addText = [&](std::string_view raw) {
		size_t end = check.brackets() ? raw.find("]]>") : std::string_view::npos;
		if(end != std::string_view::npos) return fail("a ']]>' in text", raw.data() + end);
		return decode(raw, value, error) || fail(error.what, error.where);
	};
	while(!stack.empty()) {
		auto [source, target, depth] = stack.back();
		stack.pop_back();
		std::string_view name = xml->name(source);
		if(depth > Xml::MaxDepth) return fail("elements nested too deep", name.data());
		if(!check.named(name)) return fail("an element name that is no XML name", name.data());
		target->name.assign(name);
		size_t count = 0;
		for(XmlLibrary::Attribute attribute = xml->attribute(source); attribute != nullptr; attribute = xml->nextAttribute(attribute)) count++;
		target->attributes.reserve(count);
		// a few names are compared in place; many go through a set, so one element's attributes
		// cost time in proportion to their number
		if(count > FewAttributes) {
			names.clear();
			names.reserve(count);
		}
		for(XmlLibrary::Attribute attribute = xml->attribute(source); attribute != nullptr; attribute = xml->nextAttribute(attribute)) {
			std::string_view attribute_name = xml->attributeName(attribute);
			const char *attribute_value = xml->attributeValue(attribute);
			bool repeated = false;
			if(count > FewAttributes) repeated = !names.insert(attribute_name).second;
			else {
				for(const auto &known : target->attributes) repeated = repeated || known.first.view() == attribute_name;
			}
			if(repeated) return fail("a repeated attribute", attribute_name.data());
			if(!check.named(attribute_name)) return fail("an attribute name that is no XML name", attribute_name.data());
			value.clear();
			if(const char *less = std::strchr(attribute_value, '<')) return fail("a '<' in an attribute value", less);
			if(!decode(attribute_value, value, error)) return fail(error.what, error.where);
			target->attributes.emplace_back(Text(attribute_name), Text(value));
		}
		value.clear();
		if(!addText(xml->value(source))) return false;
		size_t elements = 0;
		for(XmlLibrary::Node node = xml->child(source); node != nullptr; node = xml->next(node)) elements += xml->type(node) == XmlLibrary::Element;
		target->children.reserve(elements);
		for(XmlLibrary::Node node = xml->child(source); node != nullptr; node = xml->next(node)) {
			switch(xml->type(node)) {
				case XmlLibrary::Element: stack.push_back({node, target->addChild(), depth + 1}); break;
				case XmlLibrary::Text:
					if(!addText(xml->value(node))) return false;
					break;
				case XmlLibrary::Data: value += xml->value(node); break;
				case XmlLibrary::Comment:
				case XmlLibrary::Instruction:
					if(!check.aside(node)) return false;
					break;
				case XmlLibrary::Declaration: return fail(TextCheck::LateDeclaration, xml->name(node));
				case XmlLibrary::DocumentType: return fail(TextCheck::LateDocumentType, xml->value(node));
			}
		}
		target->data.assign(value);
	}
	// the element keeps its place
	name = std::move(element->name);
	data = std::move(element->data);
	attributes = std::move(element->attributes);
	element->moveChildrenTo(*this);
	return true;
}

bool XmlNode::readAttributes(const char *function, const char *str) {
	std::string tag = std::string("<a ") + str + "/>";
	Document::Input input;
	XmlNode *element = new XmlNode();
	NodeRef hold(element);
	if(!input.copy(function, tag.data(), tag.size()) || !element->read(function, input)) return false;
	if(!element->children.empty() || !element->data.empty()) {
		Log::printf(Log::Error, "%s: \"%s\" is no attributes text\n", function, str);
		return false;
	}
	attributes = std::move(element->attributes);
	return true;
}

bool XmlNode::writable(const char *function) const {
	// (an empty view may hold no address, which %.*s does not take)
	auto text = [](std::string_view view) { return view.empty() ? "" : view.data(); };
	// the message is made only where a check fails: the <what> of [attribute "a" of ]element "e" <why>
	auto fail = [&](const char *what, std::string_view element, const std::string_view *attribute, const char *why) {
		std::string_view name = attribute != nullptr ? *attribute : std::string_view();
		Log::printf(Log::Error, "%s: the %s of %s%.*s%selement \"%.*s\" %s, so the document would not load back\n", function, what,
					attribute != nullptr ? "attribute \"" : "", static_cast<int>(name.size()), text(name), attribute != nullptr ? "\" of " : "",
					static_cast<int>(element.size()), text(element), why);
		return false;
	};
	uint32_t refused = 0;
	char character[64];
	auto unwritten = [&] {
		if(refused == StringCodec::Invalid) return "is no UTF-8 text";
		std::snprintf(character, sizeof(character), "holds U+%04X, which no XML 1.0 text can carry", refused);
		return static_cast<const char *>(character);
	};
	// the element saved is the root of its text, one level deep
	std::vector<std::pair<const XmlNode *, uint32_t>> stack{{this, 1}};
	while(!stack.empty()) {
		auto [item, depth] = stack.back();
		const XmlNode &node = *item;
		stack.pop_back();
		std::string_view element = node.name.view();
		if(depth > Xml::MaxDepth) {
			Log::printf(Log::Error, "%s: element \"%.*s\" lies %u levels deep, past Xml::MaxDepth (%u), so the document would not load back\n", function,
						static_cast<int>(element.size()), text(element), depth, Xml::MaxDepth);
			return false;
		}
		if(!isName(element)) return fail("name", element, nullptr, "is no XML name");
		if(!isText(node.data.view(), refused)) return fail("data", element, nullptr, unwritten());
		for(const auto &[name, value] : node.attributes) {
			std::string_view attribute = name.view();
			if(!isName(attribute)) return fail("name", element, &attribute, "is no XML name");
			if(!isText(value.view(), refused)) return fail("value", element, &attribute, unwritten());
		}
		for(uint32_t i = node.getNumChildren(); i > 0; i--) stack.push_back({node.child(i - 1), depth + 1});
	}
	return true;
}

void XmlNode::write(Output &output, bool compact) const {
	struct Frame {
		const XmlNode *node;
		size_t next;
		bool indent;
	};
	std::vector<Frame> stack;
	auto close = [&](const XmlNode &node) {
		output.put("</");
		output.put(node.name.view());
		output.put('>');
	};
	auto open = [&](const XmlNode &node) {
		output.put('<');
		output.put(node.name.view());
		for(const auto &[name, value] : node.attributes) {
			output.put(' ');
			output.put(name.view());
			output.put("=\"");
			writeEscaped(output, value.view(), escapes.attribute);
			output.put('"');
		}
		if(node.children.empty() && node.data.empty()) return output.put("/>");
		output.put('>');
		writeData(output, node.data.view());
		if(node.children.empty()) return close(node);
		// line breaks inside an element with data would join its data: none in all of it
		bool inside = stack.empty() ? !compact : stack.back().indent;
		stack.push_back({&node, 0, inside && node.data.empty()});
	};
	open(*this);
	while(!stack.empty()) {
		Frame &frame = stack.back();
		const XmlNode &node = *frame.node;
		bool indent = frame.indent;
		if(frame.next == node.children.size()) {
			stack.pop_back();
			if(indent) output.indent(static_cast<uint32_t>(stack.size()));
			close(node);
			continue;
		}
		const XmlNode &child = *node.child(static_cast<uint32_t>(frame.next++));
		if(indent) output.indent(static_cast<uint32_t>(stack.size()));
		open(child);
	}
	if(!compact) output.put('\n');
}

/*
 * Xml
 */

namespace {

template <class Result, class Call> Result onNode(const char *function, XmlNode *node, Result failure, Call &&call) noexcept {
	if(node == nullptr) return failure;
	return guard(function, failure, [&] { return call(*node); });
}
template <class Call> void onNode(const char *function, XmlNode *node, Call &&call) noexcept {
	if(node != nullptr) guard(function, [&] { call(*node); });
}

// Sets the data of the element, or the value of its attribute at index, to the text that make
// gives; no text leaves it as it is.
template <class Make> void setData(XmlNode *node, Make &&make) {
	onNode("Xml::setData()", node, [&](XmlNode &element) {
		std::optional<std::string> text = make();
		if(text) element.data.assign(*text);
	});
}
template <class Make> void setAttribute(XmlNode *node, uint32_t index, Make &&make) {
	onNode("Xml::setAttribute()", node, [&](XmlNode &element) {
		if(index >= element.attributes.size()) return;
		std::optional<std::string> text = make();
		if(text) element.attributes[index].second.assign(*text);
	});
}

// Reads a text (or value without it) as the given type.
template <class Type> Type textValue(const Text *text, Type value, uint32_t radix = 10) {
	if(text == nullptr) return value;
	if constexpr(std::is_same_v<Type, bool>) return Document::parseBool(text->view());
	else if constexpr(std::is_floating_point_v<Type>) return static_cast<Type>(Document::parseFloat(text->view()));
	else return Document::parseInteger<Type>(text->view(), radix);
}

const Text *childData(XmlNode *node, const char *name) {
	XmlNode *child = node != nullptr ? node->child(name) : nullptr;
	return child != nullptr ? &child->data : nullptr;
}

const Text *attributeText(XmlNode *node, uint32_t index) { return node != nullptr ? node->attribute(index) : nullptr; }
const Text *attributeText(XmlNode *node, const char *name) { return node != nullptr ? node->attribute(name) : nullptr; }

template <class Type> uint32_t textNumbers(const Text *text, Type *values, uint32_t size, uint32_t radix, const char *delimiters = nullptr) {
	if(text == nullptr) return 0;
	return textValues(text->view(), values, size, delimiters, [&](std::string_view item) {
		if constexpr(std::is_floating_point_v<Type>) return static_cast<Type>(Document::parseFloat(item));
		else return Document::parseInteger<Type>(item, radix);
	});
}

uint32_t textStrings(const Text *text, String *values, uint32_t size, const char *delimiters) {
	if(text == nullptr) return 0;
	return textValues(text->view(), values, size, delimiters, [](std::string_view item) { return toString(item); });
}

} // namespace

Xml::Xml(XmlNode *node) noexcept : HandleBase(node) {}

XmlNode *Xml::getNode() const { return get<XmlNode>(); }

Xml::Xml() : HandleBase(XmlNode::make(nullptr, {}, nullptr)) {}
Xml::Xml(const char *name, const char *attributes) : HandleBase(XmlNode::make(nullptr, name != nullptr ? name : "", attributes)) {}
Xml::Xml(const String &name, const char *attributes) : HandleBase(XmlNode::make(nullptr, view(name), attributes)) {}
Xml::Xml(Xml *parent, const char *name, const char *attributes)
	: HandleBase(XmlNode::make(parent != nullptr ? parent->getNode() : nullptr, name != nullptr ? name : "", attributes)) {}
Xml::Xml(Xml *parent, const String &name, const char *attributes)
	: HandleBase(XmlNode::make(parent != nullptr ? parent->getNode() : nullptr, view(name), attributes)) {}

Xml Xml::clonePtr() const {
	return onNode("Xml::clonePtr()", getNode(), Xml(static_cast<XmlNode *>(nullptr)), [](XmlNode &node) {
		NodeRef copy = node.copyTree();
		return Xml(static_cast<XmlNode *>(copy.get()));
	});
}

void Xml::clear() {
	onNode("Xml::clear()", getNode(), [](XmlNode &node) {
		node.releaseChildren();
		node.data.clear();
		node.attributes.clear();
	});
}

bool Xml::create(const char *str, size_t size, bool owner) {
	Journal::record("Xml::create(%zu, %u)", size, owner);
	if(str == nullptr) return false;
	if(size == 0) size = std::strlen(str);
	return onNode("Xml::create()", getNode(), false, [&](XmlNode &node) {
		Document::Input input;
		return input.copy("Xml::create()", str, size) && node.read("Xml::create()", input);
	});
}

bool Xml::create(const String &str, size_t size, bool owner) {
	Journal::record("Xml::create(%zu, %u)", size, owner);
	if(size == 0 || size > str.size()) size = str.size();
	return onNode("Xml::create()", getNode(), false, [&](XmlNode &node) {
		Document::Input input;
		return input.copy("Xml::create()", str.get(), size) && node.read("Xml::create()", input);
	});
}

bool Xml::load(const char *name) {
	return onNode("Xml::load()", getNode(), false, [&](XmlNode &node) {
		Document::Input input;
		return input.readFile("Xml::load()", name) && node.read("Xml::load()", input);
	});
}

bool Xml::load(const String &name) { return load(name.get()); }

bool Xml::load(Stream &stream) {
	return onNode("Xml::load()", getNode(), false, [&](XmlNode &node) {
		Document::Input input;
		return input.readStream("Xml::load()", stream) && node.read("Xml::load()", input);
	});
}

bool Xml::save(const char *name, bool compact) const {
	return onNode("Xml::save()", getNode(), false, [&](XmlNode &node) {
		if(!node.writable("Xml::save()")) return false;
		Document::FileOutput output("Xml::save()", name);
		if(!output.isOpened()) return false;
		node.write(output, compact);
		return output.commit();
	});
}

bool Xml::save(const String &name, bool compact) const { return save(name.get(), compact); }

bool Xml::save(Stream &stream, bool compact) const {
	return onNode("Xml::save()", getNode(), false, [&](XmlNode &node) {
		if(!node.writable("Xml::save()")) return false;
		Document::StreamOutput output(stream);
		node.write(output, compact);
		return output.finish();
	});
}

Xml Xml::getRoot() const {
	XmlNode *node = getNode();
	return Xml(node != nullptr ? static_cast<XmlNode *>(node->getRoot()) : nullptr);
}

uint32_t Xml::setParent(Xml &parent, bool check) {
	XmlNode *node = getNode();
	if(node == nullptr) return Maxu32;
	if(parent.getNode() == nullptr) {
		if(node->parent != nullptr) node->parent->detachChild(node);
		return Maxu32;
	}
	return parent.addChild(*this, check);
}

Xml Xml::getParent() const {
	XmlNode *node = getNode();
	return Xml(node != nullptr ? static_cast<XmlNode *>(node->parent) : nullptr);
}

Xml Xml::addChild(const char *name, bool check) {
	return onNode("Xml::addChild()", getNode(), Xml(static_cast<XmlNode *>(nullptr)), [&](XmlNode &node) {
		if(name == nullptr) name = "";
		if(check) {
			uint32_t index = node.findChild(name);
			if(index != Maxu32) return Xml(node.child(index));
		}
		return XmlNode::make(&node, name, nullptr);
	});
}

uint32_t Xml::addChild(Xml &child, bool check) {
	XmlNode *node = child.getNode();
	return onNode("Xml::addChild()", getNode(), Maxu32, [&](XmlNode &parent) { return parent.attachChild(node, check); });
}

bool Xml::removeChild(Xml &child) {
	XmlNode *node = getNode();
	return node != nullptr && node->detachChild(child.getNode());
}

void Xml::releaseChildren() {
	if(XmlNode *node = getNode()) node->releaseChildren();
}

uint32_t Xml::findChild(const char *name) const {
	XmlNode *node = getNode();
	return node != nullptr && name != nullptr ? node->findChild(name) : Maxu32;
}

bool Xml::isChild(const char *name) const { return findChild(name) != Maxu32; }

Xml Xml::getChild(const char *name) const {
	XmlNode *node = getNode();
	return Xml(node != nullptr ? node->child(name) : nullptr);
}

Xml Xml::getChild(uint32_t index) const {
	XmlNode *node = getNode();
	return Xml(node != nullptr ? node->child(index) : nullptr);
}

uint32_t Xml::getNumChildren() const {
	XmlNode *node = getNode();
	return node != nullptr ? node->getNumChildren() : 0;
}

Array<Xml> Xml::getChildren() const {
	return onNode("Xml::getChildren()", getNode(), Array<Xml>(), [](XmlNode &node) {
		Array<Xml> ret(node.getNumChildren());
		for(uint32_t i = 0; i < ret.size(); i++) ret[i] = Xml(node.child(i));
		return ret;
	});
}

String Xml::getPathName() const {
	return onNode("Xml::getPathName()", getNode(), String(), [](XmlNode &node) { return toString(node.getPathName()); });
}

void Xml::setName(const char *name) {
	onNode("Xml::setName()", getNode(), [&](XmlNode &node) { node.name.assign(name != nullptr ? name : ""); });
}

void Xml::setName(const String &name) {
	onNode("Xml::setName()", getNode(), [&](XmlNode &node) { node.name.assign(view(name)); });
}

String Xml::getName() const {
	XmlNode *node = getNode();
	return node != nullptr ? toString(node->name.view()) : String();
}

/*
 * Data
 */

void Xml::setData(const float32_t *values, uint32_t size, uint32_t digits, bool compact, bool exponent, uint32_t wrap) {
	Kalvoren::setData(getNode(), [&] { return std::optional(floatList(values, size, digits, compact, exponent, " ", wrap)); });
}

void Xml::setData(const float64_t *values, uint32_t size, uint32_t digits, bool compact, bool exponent, uint32_t wrap) {
	Kalvoren::setData(getNode(), [&] { return std::optional(floatList(values, size, digits, compact, exponent, " ", wrap)); });
}

void Xml::setData(float32_t value, uint32_t digits, bool compact, bool exponent) {
	Kalvoren::setData(getNode(), [&] { return std::optional(Document::formatFloat(value, digits, compact, exponent)); });
}

void Xml::setData(float64_t value, uint32_t digits, bool compact, bool exponent) {
	Kalvoren::setData(getNode(), [&] { return std::optional(Document::formatFloat(value, digits, compact, exponent)); });
}

void Xml::setData(const int32_t *values, uint32_t size, uint32_t radix, uint32_t wrap) {
	Kalvoren::setData(getNode(), [&] { return integerList(values, size, radix, " ", wrap); });
}

void Xml::setData(const uint32_t *values, uint32_t size, uint32_t radix, uint32_t wrap) {
	Kalvoren::setData(getNode(), [&] { return integerList(values, size, radix, " ", wrap); });
}

void Xml::setData(const char **values, uint32_t size, uint32_t wrap) {
	Kalvoren::setData(getNode(), [&] { return std::optional(textList(values, size, " ", wrap)); });
}

void Xml::setData(const String *values, uint32_t size, uint32_t wrap) {
	Kalvoren::setData(getNode(), [&] { return std::optional(textList(values, size, " ", wrap)); });
}

void Xml::setData(int32_t value, uint32_t radix) {
	Kalvoren::setData(getNode(), [&] { return integerText(value, radix); });
}

void Xml::setData(uint32_t value, uint32_t radix) {
	Kalvoren::setData(getNode(), [&] { return integerText(value, radix); });
}

void Xml::setData(uint64_t value, uint32_t radix) {
	Kalvoren::setData(getNode(), [&] { return integerText(value, radix); });
}

void Xml::setData(bool value) {
	Kalvoren::setData(getNode(), [&] { return std::optional<std::string>(value ? "true" : "false"); });
}

void Xml::setData(const char *value) {
	Kalvoren::setData(getNode(), [&] { return std::optional<std::string>(value != nullptr ? value : ""); });
}

void Xml::setData(const String &value) {
	Kalvoren::setData(getNode(), [&] { return std::optional<std::string>(view(value)); });
}

int32_t Xml::getData(const char *name, int32_t value, uint32_t radix) const { return textValue(childData(getNode(), name), value, radix); }
uint32_t Xml::getData(const char *name, uint32_t value, uint32_t radix) const { return textValue(childData(getNode(), name), value, radix); }
uint64_t Xml::getData(const char *name, uint64_t value, uint32_t radix) const { return textValue(childData(getNode(), name), value, radix); }
bool Xml::getData(const char *name, bool value) const { return textValue(childData(getNode(), name), value); }
float32_t Xml::getData(const char *name, float32_t value) const { return textValue(childData(getNode(), name), value); }
float64_t Xml::getData(const char *name, float64_t value) const { return textValue(childData(getNode(), name), value); }

String Xml::getData(const char *name, const String &value) const {
	return onNode("Xml::getData()", getNode(), String(), [&](XmlNode &node) {
		const Text *text = childData(&node, name);
		return text != nullptr ? toString(text->view()) : value;
	});
}

uint32_t Xml::getData(int32_t *values, uint32_t size, uint32_t radix) const {
	XmlNode *node = getNode();
	return textNumbers(node != nullptr ? &node->data : nullptr, values, size, radix);
}

uint32_t Xml::getData(uint32_t *values, uint32_t size, uint32_t radix) const {
	XmlNode *node = getNode();
	return textNumbers(node != nullptr ? &node->data : nullptr, values, size, radix);
}

uint32_t Xml::getData(float32_t *values, uint32_t size) const {
	XmlNode *node = getNode();
	return textNumbers(node != nullptr ? &node->data : nullptr, values, size, 10);
}

uint32_t Xml::getData(float64_t *values, uint32_t size) const {
	XmlNode *node = getNode();
	return textNumbers(node != nullptr ? &node->data : nullptr, values, size, 10);
}

uint32_t Xml::getData(String *values, uint32_t size) const {
	return onNode("Xml::getData()", getNode(), 0u, [&](XmlNode &node) { return textStrings(&node.data, values, size, nullptr); });
}

String Xml::getData() const {
	return onNode("Xml::getData()", getNode(), String(), [](XmlNode &node) { return toString(node.data.view()); });
}

bool Xml::getDataBool() const {
	XmlNode *node = getNode();
	return textValue(node != nullptr ? &node->data : nullptr, false);
}

int32_t Xml::getDatai32(uint32_t radix) const {
	XmlNode *node = getNode();
	return textValue(node != nullptr ? &node->data : nullptr, int32_t(0), radix);
}

uint32_t Xml::getDatau32(uint32_t radix) const {
	XmlNode *node = getNode();
	return textValue(node != nullptr ? &node->data : nullptr, uint32_t(0), radix);
}

uint64_t Xml::getDatau64(uint32_t radix) const {
	XmlNode *node = getNode();
	return textValue(node != nullptr ? &node->data : nullptr, uint64_t(0), radix);
}

float32_t Xml::getDataf32() const {
	XmlNode *node = getNode();
	return textValue(node != nullptr ? &node->data : nullptr, 0.0f);
}

float64_t Xml::getDataf64() const {
	XmlNode *node = getNode();
	return textValue(node != nullptr ? &node->data : nullptr, 0.0);
}

/*
 * Attributes
 */

uint32_t Xml::addAttribute(const char *name) {
	return onNode("Xml::addAttribute()", getNode(), Maxu32, [&](XmlNode &node) {
		if(name == nullptr) return Maxu32;
		uint32_t index = node.findAttribute(name);
		if(index != Maxu32) return index;
		node.attributes.emplace_back(Text(name), Text());
		return static_cast<uint32_t>(node.attributes.size() - 1);
	});
}

bool Xml::removeAttribute(const char *name) {
	XmlNode *node = getNode();
	uint32_t index = node != nullptr ? node->findAttribute(name) : Maxu32;
	if(index == Maxu32) return false;
	node->attributes.erase(node->attributes.begin() + index);
	return true;
}

uint32_t Xml::findAttribute(const char *name) const {
	XmlNode *node = getNode();
	return node != nullptr ? node->findAttribute(name) : Maxu32;
}

bool Xml::isAttribute(const char *name) const { return findAttribute(name) != Maxu32; }

void Xml::removeAttributes() {
	if(XmlNode *node = getNode()) node->attributes.clear();
}

uint32_t Xml::getNumAttributes() const {
	XmlNode *node = getNode();
	return node != nullptr ? static_cast<uint32_t>(node->attributes.size()) : 0;
}

String Xml::getAttributeName(uint32_t index) const {
	return onNode("Xml::getAttributeName()", getNode(), String(), [&](XmlNode &node) {
		return index < node.attributes.size() ? toString(node.attributes[index].first.view()) : String();
	});
}

bool Xml::setAttributes(const char *str) {
	return onNode("Xml::setAttributes()", getNode(), false, [&](XmlNode &node) { return str != nullptr && node.readAttributes("Xml::setAttributes()", str); });
}

void Xml::setAttribute(uint32_t index, const float32_t *values, uint32_t size, uint32_t digits, bool compact, bool exponent) {
	Kalvoren::setAttribute(getNode(), index, [&] { return std::optional(floatList(values, size, digits, compact, exponent, " ", Maxu32)); });
}

void Xml::setAttribute(uint32_t index, const float64_t *values, uint32_t size, uint32_t digits, bool compact, bool exponent) {
	Kalvoren::setAttribute(getNode(), index, [&] { return std::optional(floatList(values, size, digits, compact, exponent, " ", Maxu32)); });
}

void Xml::setAttribute(uint32_t index, float32_t value, uint32_t digits, bool compact, bool exponent) {
	Kalvoren::setAttribute(getNode(), index, [&] { return std::optional(Document::formatFloat(value, digits, compact, exponent)); });
}

void Xml::setAttribute(uint32_t index, float64_t value, uint32_t digits, bool compact, bool exponent) {
	Kalvoren::setAttribute(getNode(), index, [&] { return std::optional(Document::formatFloat(value, digits, compact, exponent)); });
}

void Xml::setAttribute(uint32_t index, const char **values, uint32_t size, const char *delimiter) {
	Kalvoren::setAttribute(getNode(), index, [&] { return std::optional(textList(values, size, delimiter != nullptr ? delimiter : " ", Maxu32)); });
}

void Xml::setAttribute(uint32_t index, const String *values, uint32_t size, const char *delimiter) {
	Kalvoren::setAttribute(getNode(), index, [&] { return std::optional(textList(values, size, delimiter != nullptr ? delimiter : " ", Maxu32)); });
}

void Xml::setAttribute(uint32_t index, const int32_t *values, uint32_t size, uint32_t radix) {
	Kalvoren::setAttribute(getNode(), index, [&] { return integerList(values, size, radix, " ", Maxu32); });
}

void Xml::setAttribute(uint32_t index, const uint32_t *values, uint32_t size, uint32_t radix) {
	Kalvoren::setAttribute(getNode(), index, [&] { return integerList(values, size, radix, " ", Maxu32); });
}

void Xml::setAttribute(uint32_t index, int32_t value, uint32_t radix) {
	Kalvoren::setAttribute(getNode(), index, [&] { return integerText(value, radix); });
}

void Xml::setAttribute(uint32_t index, uint32_t value, uint32_t radix) {
	Kalvoren::setAttribute(getNode(), index, [&] { return integerText(value, radix); });
}

void Xml::setAttribute(uint32_t index, uint64_t value, uint32_t radix) {
	Kalvoren::setAttribute(getNode(), index, [&] { return integerText(value, radix); });
}

void Xml::setAttribute(uint32_t index, bool value) {
	Kalvoren::setAttribute(getNode(), index, [&] { return std::optional<std::string>(value ? "true" : "false"); });
}

void Xml::setAttribute(uint32_t index, const char *value) {
	Kalvoren::setAttribute(getNode(), index, [&] { return std::optional<std::string>(value != nullptr ? value : ""); });
}

void Xml::setAttribute(uint32_t index, const String &value) {
	Kalvoren::setAttribute(getNode(), index, [&] { return std::optional<std::string>(view(value)); });
}

uint32_t Xml::getAttribute(uint32_t index, String *values, uint32_t size, const char *delimiter) const {
	return onNode("Xml::getAttribute()", getNode(), 0u, [&](XmlNode &node) { return textStrings(node.attribute(index), values, size, delimiter); });
}

uint32_t Xml::getAttribute(uint32_t index, int32_t *values, uint32_t size, uint32_t radix) const {
	return textNumbers(attributeText(getNode(), index), values, size, radix);
}

uint32_t Xml::getAttribute(uint32_t index, uint32_t *values, uint32_t size, uint32_t radix) const {
	return textNumbers(attributeText(getNode(), index), values, size, radix);
}

uint32_t Xml::getAttribute(uint32_t index, float32_t *values, uint32_t size) const {
	return textNumbers(attributeText(getNode(), index), values, size, 10);
}

uint32_t Xml::getAttribute(uint32_t index, float64_t *values, uint32_t size) const {
	return textNumbers(attributeText(getNode(), index), values, size, 10);
}

int32_t Xml::getAttribute(const char *name, int32_t value, uint32_t radix) const { return textValue(attributeText(getNode(), name), value, radix); }
uint32_t Xml::getAttribute(const char *name, uint32_t value, uint32_t radix) const { return textValue(attributeText(getNode(), name), value, radix); }
uint64_t Xml::getAttribute(const char *name, uint64_t value, uint32_t radix) const { return textValue(attributeText(getNode(), name), value, radix); }
bool Xml::getAttribute(const char *name, bool value) const { return textValue(attributeText(getNode(), name), value); }
float32_t Xml::getAttribute(const char *name, float32_t value) const { return textValue(attributeText(getNode(), name), value); }
float64_t Xml::getAttribute(const char *name, float64_t value) const { return textValue(attributeText(getNode(), name), value); }

String Xml::getAttribute(const char *name, const String &value) const {
	return onNode("Xml::getAttribute()", getNode(), String(), [&](XmlNode &node) {
		const Text *text = node.attribute(name);
		return text != nullptr ? toString(text->view()) : value;
	});
}

String Xml::getAttribute(uint32_t index) const {
	return onNode("Xml::getAttribute()", getNode(), String(), [&](XmlNode &node) {
		const Text *text = node.attribute(index);
		return text != nullptr ? toString(text->view()) : String();
	});
}

int32_t Xml::getAttributei32(uint32_t index, uint32_t radix) const { return textValue(attributeText(getNode(), index), int32_t(0), radix); }
uint32_t Xml::getAttributeu32(uint32_t index, uint32_t radix) const { return textValue(attributeText(getNode(), index), uint32_t(0), radix); }
uint64_t Xml::getAttributeu64(uint32_t index, uint32_t radix) const { return textValue(attributeText(getNode(), index), uint64_t(0), radix); }
float32_t Xml::getAttributef32(uint32_t index) const { return textValue(attributeText(getNode(), index), 0.0f); }
float64_t Xml::getAttributef64(uint32_t index) const { return textValue(attributeText(getNode(), index), 0.0); }

} // namespace Kalvoren
