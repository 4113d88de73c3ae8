// The engine XML document: a tree of reference-counted elements.
//
// An Xml handle refers to one element: the root of a document or any element below it. An
// element has a name, ordered attributes, text data and child elements; parents hold their
// children, so an element stays alive while its document or any handle holds it, and one taken
// out of its document keeps its own subtree and has no parent.
//
// Documents are read as UTF-8 XML 1.0 with one root element. The data of an element is its text
// and CDATA sections joined, without the text that is only white space; comments, processing
// instructions and the document type are not kept. Entity references are the five predefined
// ones and character references: a document type's own entities are never expanded and a
// reference to one fails the read, as does every other malformed text, nesting deeper than
// MaxDepth or invalid UTF-8, with the reason and the byte where it lies in the log, leaving the
// element as it was. Malformed is what XML 1.0 refuses: a character it has not (a control but tab,
// line feed and carriage return, U+FFFE, U+FFFF), raw or referred to, anywhere; a name that is no
// XML name (by the same rules as a save's); "--" in a comment; "]]>" in text; an instruction named
// "xml" in any case but the XML declaration; an XML declaration past the start or with
// pseudo-attributes out of order or malformed (its version is any of letters, digits, '.', '-' and '_', as expat takes, and the text
// is UTF-8 whatever encoding it names); a document type declaration after the root element, twice,
// or malformed inside, which expat reads up to its end.
//
// Writing puts the data of an element before its children; indented output breaks lines only
// inside elements without data, so reading it again gives the same data. Data that is only white
// space, which a read would take for the space between elements, is written as character
// references ("&#32;&#10;"). A save fails, writing nothing and with the reason in the log, where the
// text would not read back: a name of an element or an attribute that is no XML name (none at all,
// as a new element has, or one that starts with a digit or holds a space), a text that is not UTF-8
// without NUL bytes, or elements nested deeper than MaxDepth below the one saved (which is the
// first level).
//
// Paths work as for Json: getChild(name) takes a child's name or a path of names joined by '/'
// (a number names a child by index, ".." the parent, a leading '/' the root).
//
// The attributes text of the constructors and setAttributes is written as in a start tag:
// name="value" pairs separated by white space, with the same references.
#pragma once

#include <Kalvoren/Array.h>
#include <Kalvoren/Handle.h>
#include <Kalvoren/String.h>

namespace Kalvoren {

class Stream;
class XmlNode;

class KALVOREN_API Xml : public HandleBase {
public:
	// Elements nested deeper than this fail a read, and a save.
	static constexpr uint32_t MaxDepth = 1024;

	// A new element without parent; with a parent, the new element is its last child. Invalid
	// attributes text is logged and leaves the element without attributes.
	Xml();
	explicit Xml(const char *name, const char *attributes = nullptr);
	explicit Xml(const String &name, const char *attributes = nullptr);
	Xml(Xml *parent, const char *name, const char *attributes = nullptr);
	Xml(Xml *parent, const String &name, const char *attributes = nullptr);

	// A copy of this element and its subtree, without parent.
	Xml clonePtr() const;

	// Drops the children, the attributes and the data; the name and the place in the parent stay.
	void clear();

	// Reads a document into this element (its name, attributes, data and children; the place in
	// the parent stays). size 0 reads up to the terminating NUL; the text is copied, whatever
	// owner says.
	bool create(const char *str, size_t size = 0, bool owner = false);
	bool create(const String &str, size_t size = 0, bool owner = false);
	bool load(const char *name);
	bool load(const String &name);
	bool load(Stream &stream);
	// Writes this element as a document: compact, or indented by tabs with a final line feed.
	bool save(const char *name, bool compact = false) const;
	bool save(const String &name, bool compact = false) const;
	bool save(Stream &stream, bool compact = false) const;

	Xml getRoot() const;
	// parent.addChild(*this, check); an empty parent takes the element out of its parent (Maxu32).
	uint32_t setParent(Xml &parent, bool check = true);
	Xml getParent() const;

	// With check, the child of that name is returned when there is one.
	Xml addChild(const char *name, bool check = true);
	// Moves child here (out of its parent) as the last child; with check, a child that is
	// already here stays where it is. The child's index, Maxu32 when child is this element or
	// one of its ancestors.
	uint32_t addChild(Xml &child, bool check = true);
	bool removeChild(Xml &child);
	void releaseChildren();
	uint32_t findChild(const char *name) const;
	bool isChild(const char *name) const;
	Xml getChild(const char *name) const;
	Xml getChild(uint32_t index) const;
	uint32_t getNumChildren() const;
	Array<Xml> getChildren() const;
	String getPathName() const;

	void setName(const char *name);
	void setName(const String &name);
	String getName() const;

	// Data. Floats as in Json (digits, compact, exponent); integers in radix 2 to 36 (another
	// radix leaves the data as it is); lists joined by spaces with a line feed after every wrap
	// values; booleans "true" and "false".
	void setData(const float32_t *values, uint32_t size, uint32_t digits = 6, bool compact = true, bool exponent = true, uint32_t wrap = String::Maxu32);
	void setData(const float64_t *values, uint32_t size, uint32_t digits = 12, bool compact = true, bool exponent = true, uint32_t wrap = String::Maxu32);
	void setData(float32_t value, uint32_t digits = 6, bool compact = true, bool exponent = true);
	void setData(float64_t value, uint32_t digits = 12, bool compact = true, bool exponent = true);
	void setData(const int32_t *values, uint32_t size, uint32_t radix = 10, uint32_t wrap = String::Maxu32);
	void setData(const uint32_t *values, uint32_t size, uint32_t radix = 10, uint32_t wrap = String::Maxu32);
	void setData(const char **values, uint32_t size, uint32_t wrap = String::Maxu32);
	void setData(const String *values, uint32_t size, uint32_t wrap = String::Maxu32);
	void setData(int32_t value, uint32_t radix = 10);
	void setData(uint32_t value, uint32_t radix = 10);
	void setData(uint64_t value, uint32_t radix = 10);
	void setData(bool value);
	void setData(const char *value);
	void setData(const String &value);

	// The data of the child of that name, or value when there is no such child.
	int32_t getData(const char *name, int32_t value, uint32_t radix = 10) const;
	uint32_t getData(const char *name, uint32_t value, uint32_t radix = 10) const;
	uint64_t getData(const char *name, uint64_t value, uint32_t radix = 10) const;
	bool getData(const char *name, bool value) const;
	float32_t getData(const char *name, float32_t value) const;
	float64_t getData(const char *name, float64_t value) const;
	String getData(const char *name, const String &value = String::null) const;
	// The first size values of the data, split at white space; the count written.
	uint32_t getData(int32_t *values, uint32_t size, uint32_t radix = 10) const;
	uint32_t getData(uint32_t *values, uint32_t size, uint32_t radix = 10) const;
	uint32_t getData(float32_t *values, uint32_t size) const;
	uint32_t getData(float64_t *values, uint32_t size) const;
	uint32_t getData(String *values, uint32_t size) const;
	String getData() const;

	// The data as a number (saturated to the result's range, fractions cut in radix 10) or a
	// boolean ("true" or a number not 0).
	bool getDataBool() const;
	int32_t getDatai32(uint32_t radix = 10) const;
	uint32_t getDatau32(uint32_t radix = 10) const;
	uint64_t getDatau64(uint32_t radix = 10) const;
	float32_t getDataf32() const;
	float64_t getDataf64() const;

	// Attributes, in their order. addAttribute gives the index of the attribute of that name,
	// appended empty when there is none; find gives Maxu32 for none.
	uint32_t addAttribute(const char *name);
	bool removeAttribute(const char *name);
	uint32_t findAttribute(const char *name) const;
	bool isAttribute(const char *name) const;
	void removeAttributes();
	uint32_t getNumAttributes() const;
	String getAttributeName(uint32_t index) const;
	// Replaces the attributes by those of the text; false (attributes unchanged) for invalid text.
	bool setAttributes(const char *str);

	// The value of the attribute at index, as setData writes data; lists are joined by the
	// delimiter (a space without one). An index past the attributes changes nothing.
	void setAttribute(uint32_t index, const float32_t *values, uint32_t size, uint32_t digits = 6, bool compact = true, bool exponent = true);
	void setAttribute(uint32_t index, const float64_t *values, uint32_t size, uint32_t digits = 12, bool compact = true, bool exponent = true);
	void setAttribute(uint32_t index, float32_t value, uint32_t digits = 6, bool compact = true, bool exponent = true);
	void setAttribute(uint32_t index, float64_t value, uint32_t digits = 12, bool compact = true, bool exponent = true);
	void setAttribute(uint32_t index, const char **values, uint32_t size, const char *delimiter = nullptr);
	void setAttribute(uint32_t index, const String *values, uint32_t size, const char *delimiter = nullptr);
	void setAttribute(uint32_t index, const int32_t *values, uint32_t size, uint32_t radix = 10);
	void setAttribute(uint32_t index, const uint32_t *values, uint32_t size, uint32_t radix = 10);
	void setAttribute(uint32_t index, int32_t value, uint32_t radix = 10);
	void setAttribute(uint32_t index, uint32_t value, uint32_t radix = 10);
	void setAttribute(uint32_t index, uint64_t value, uint32_t radix = 10);
	void setAttribute(uint32_t index, bool value);
	void setAttribute(uint32_t index, const char *value);
	void setAttribute(uint32_t index, const String &value);

	// Values of the attribute at index split at any character of the delimiter (white space
	// without one); the count written.
	uint32_t getAttribute(uint32_t index, String *values, uint32_t size, const char *delimiter = nullptr) const;
	uint32_t getAttribute(uint32_t index, int32_t *values, uint32_t size, uint32_t radix = 10) const;
	uint32_t getAttribute(uint32_t index, uint32_t *values, uint32_t size, uint32_t radix = 10) const;
	uint32_t getAttribute(uint32_t index, float32_t *values, uint32_t size) const;
	uint32_t getAttribute(uint32_t index, float64_t *values, uint32_t size) const;
	// The value of the attribute of that name, or value when there is none.
	int32_t getAttribute(const char *name, int32_t value, uint32_t radix = 10) const;
	uint32_t getAttribute(const char *name, uint32_t value, uint32_t radix = 10) const;
	uint64_t getAttribute(const char *name, uint64_t value, uint32_t radix = 10) const;
	bool getAttribute(const char *name, bool value) const;
	float32_t getAttribute(const char *name, float32_t value) const;
	float64_t getAttribute(const char *name, float64_t value) const;
	String getAttribute(const char *name, const String &value = String::null) const;
	String getAttribute(uint32_t index) const;
	int32_t getAttributei32(uint32_t index, uint32_t radix = 10) const;
	uint32_t getAttributeu32(uint32_t index, uint32_t radix = 10) const;
	uint64_t getAttributeu64(uint32_t index, uint32_t radix = 10) const;
	float32_t getAttributef32(uint32_t index) const;
	float64_t getAttributef64(uint32_t index) const;

private:
	friend class XmlNode;
	explicit Xml(XmlNode *node) noexcept;
	XmlNode *getNode() const;
};

} // namespace Kalvoren
