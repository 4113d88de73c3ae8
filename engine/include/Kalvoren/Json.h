// The engine JSON document: a tree of reference-counted nodes.
//
// A Json handle refers to one node: a document root or any member, element or value inside it.
// Parents hold their children, so a node stays alive while its document or any handle holds it;
// a node taken out of its document (removeChild, releaseChildren, the document released) keeps
// its own subtree and has no parent. A node is what its type says: objects and arrays have
// children (the names of array elements are not written), the other types a value.
//
// Documents are read as UTF-8 JSON text (RFC 8259). Numbers keep their kind: integers in the
// 64-bit ranges stay exact, other numbers are doubles; a number out of those ranges, nesting
// deeper than MaxDepth and every other malformed text fail the read, with the reason in the log,
// and leave the node as it was. Every value is a level, the top one the first: a number inside
// MaxDepth arrays lies one level too deep.
//
// Documents are written as ASCII text, with every other character escaped (\u00e9), as JSON
// allows: the text passes through any channel and converts to a script's string at no cost.
//
// Paths: getChild(name) takes a child's name or a path of names joined by '/', where a number
// names an array element by index, ".." the parent and a leading '/' the root; getPathName()
// gives the path from the root ("/" for the root itself).
#pragma once

#include <Kalvoren/Array.h>
#include <Kalvoren/Handle.h>
#include <Kalvoren/String.h>

namespace Kalvoren {

class Stream;
class JsonNode;

class KALVOREN_API Json : public HandleBase {
public:
	enum Type : uint32_t {
		TypeUnknown = 0,
		TypeNull,
		TypeBool,
		TypeNumber,
		TypeString,
		TypeObject,
		TypeArray,
		NumTypes,
	};

	// Values nested deeper than this fail a read, and a save (which writes nothing then, with the
	// reason in the log).
	static constexpr uint32_t MaxDepth = 1024;

	// A new node without parent; with a parent, the new node is its last child.
	Json();
	explicit Json(Type type);
	explicit Json(const char *name, Type type = TypeUnknown);
	explicit Json(const String &name, Type type = TypeUnknown);
	Json(Json *parent, const char *name, Type type = TypeUnknown);
	Json(Json *parent, const String &name, Type type = TypeUnknown);

	// A copy of this node and its subtree, without parent.
	Json clonePtr() const;

	// Drops the children and the value; the name and the place in the parent stay.
	void clear();

	// Reads a document into this node (its type, value and children; name and parent stay).
	// size 0 reads up to the terminating NUL; the text is copied, whatever owner says.
	bool create(const char *str, size_t size = 0, bool owner = false);
	bool create(const String &str, size_t size = 0, bool owner = false);
	bool load(const char *name);
	bool load(const String &name);
	bool load(Stream &stream);
	// Writes this node as a document: compact, or indented by tabs with a final line feed.
	bool save(const char *name, bool compact = false) const;
	bool save(const String &name, bool compact = false) const;
	bool save(Stream &stream, bool compact = false) const;

	// The top of this node's tree (the node itself without parent).
	Json getRoot() const;
	// parent.addChild(*this, check); an empty parent takes the node out of its parent (Maxu32).
	uint32_t setParent(Json &parent, bool check = true);
	Json getParent() const;

	// With check, the child of that name is returned when there is one. A node without type
	// or null becomes an object when it gets a child.
	Json addChild(const char *name, Type type = TypeUnknown, bool check = true);
	// Moves child here (out of its parent) as the last child; with check, a child that is
	// already here stays where it is. The child's index, Maxu32 when child is this node or
	// one of its ancestors.
	uint32_t addChild(Json &child, bool check = true);
	bool removeChild(Json &child);
	void releaseChildren();
	// The first child of that name, Maxu32 for none.
	uint32_t findChild(const char *name) const;
	bool isChild(const char *name) const;
	Json getChild(const char *name) const;
	Json getChild(uint32_t index) const;
	uint32_t getNumChildren() const;
	Array<Json> getChildren() const;
	String getPathName() const;

	void setName(const char *name);
	void setName(const String &name);
	String getName() const;

	// A scalar type drops the children, a container type the value; a value that the new
	// type cannot read becomes its empty value (false, 0, "").
	void setType(Type type);
	Type getType() const;
	// "unknown", "null", "bool", "number", "string", "object", "array"; "" past NumTypes.
	static const char *getTypeName(Type type);
	const char *getTypeName() const;

	// Values. Floats get digits significant digits, in the shorter of the fixed and exponent
	// forms with exponent, else fixed with digits decimals (compact drops trailing zeros); a
	// value that is not finite is null. Integers in radix 10 are numbers, in another radix
	// (2 to 36) strings of their digits; another radix leaves the node as it is. The list
	// forms make an array of size such values (none for a null list).
	void setData(const float32_t *values, uint32_t size, uint32_t digits = 6, bool compact = true, bool exponent = true);
	void setData(const float64_t *values, uint32_t size, uint32_t digits = 12, bool compact = true, bool exponent = true);
	void setData(float32_t value, uint32_t digits = 6, bool compact = true, bool exponent = true);
	void setData(float64_t value, uint32_t digits = 12, bool compact = true, bool exponent = true);
	void setData(const int32_t *values, uint32_t size, uint32_t radix = 10);
	void setData(const uint32_t *values, uint32_t size, uint32_t radix = 10);
	void setData(int32_t value, uint32_t radix = 10);
	void setData(uint32_t value, uint32_t radix = 10);
	void setData(uint64_t value, uint32_t radix = 10);
	void setData(const char **values, uint32_t size);
	void setData(const String *values, uint32_t size);
	void setData(bool value);
	void setData(const char *value);
	void setData(const String &value);

	// The value of the child of that name (read as by the getData forms below), or value when
	// there is no such child.
	int32_t getData(const char *name, int32_t value, uint32_t radix = 10) const;
	uint32_t getData(const char *name, uint32_t value, uint32_t radix = 10) const;
	uint64_t getData(const char *name, uint64_t value, uint32_t radix = 10) const;
	bool getData(const char *name, bool value) const;
	float32_t getData(const char *name, float32_t value) const;
	float64_t getData(const char *name, float64_t value) const;
	String getData(const char *name, const String &value = String::null) const;
	// The values of the first size children; the count written.
	uint32_t getData(int32_t *values, uint32_t size, uint32_t radix = 10) const;
	uint32_t getData(uint32_t *values, uint32_t size, uint32_t radix = 10) const;
	uint32_t getData(float32_t *values, uint32_t size) const;
	uint32_t getData(float64_t *values, uint32_t size) const;
	uint32_t getData(String *values, uint32_t size) const;
	// The value as text: a string's text, a number as written, "true", "false", "null", ""
	// for no type, and the compact document text of an object or array.
	String getData() const;
	// Memory of the caller's for a text: a block of at least size bytes that holds the used bytes
	// written before (a text that outgrows its block asks again), or null to give up. ascii: every
	// byte of the text is below 0x80, as in the text of an object or array.
	using TextRoom = char *(*)(void *context, size_t size, size_t used, bool ascii);
	// getData()'s text written straight into memory that room gives: its size, 0 for an empty
	// text and for a failure (no memory, room gave up), where the caller lets its block go.
	size_t getData(TextRoom room, void *context) const;

	// Numbers by value (saturated to the result's range, fractions cut), strings by their text
	// in radix (numbers in strings), booleans as 1 and 0. True: true, a number not 0, "true".
	bool getDataBool() const;
	int32_t getDatai32(uint32_t radix = 10) const;
	uint32_t getDatau32(uint32_t radix = 10) const;
	uint64_t getDatau64(uint32_t radix = 10) const;
	float32_t getDataf32() const;
	float64_t getDataf64() const;
	// The text of a number / a string; "" for a node of another type.
	String getNumber() const;
	String getString() const;

private:
	friend class JsonNode;
	explicit Json(JsonNode *node) noexcept;
	JsonNode *getNode() const;
};

} // namespace Kalvoren
