/*
 * Makes the engine's XML element a Python class that can be built, loaded, walked and edited. The
 * constructor and one member table are built as constants, and the definition at the end joins
 * them into the class. Rows for the tree and for most single data values come from the shared
 * template DocumentLines, while construction, attributes and array data are stated here. A lambda
 * receives the converted arguments and forwards them to the engine object, so the bindings keep no
 * state of their own. A signature given through errorLine has no call behind it.
 */
#include "system/Xml.h"

#include "system/Document.h"

namespace Kalvoren {

namespace {

// The literal heads of the methods that the macros below the list state.
constexpr const char *Xml_heads[] = {
	"Xml::clear", "Xml::create", "Xml::load", "Xml::save", "Xml::getRoot", "Xml::setParent", "Xml::getParent",
	"Xml::removeChild", "Xml::releaseChildren", "Xml::findChild", "Xml::isChild", "Xml::getChild", "Xml::getChildren",
	"Xml::setName", "Xml::getDatai32", "Xml::getDatau32", "Xml::getDatau64", "Xml::addAttribute", "Xml::removeAttribute",
	"Xml::findAttribute", "Xml::isAttribute",
};

using Lines = DocumentLines<Xml, Xml_heads>;
// The default wrap for the three array forms of setData. Its type matches their uint32_t
// parameter, and a call such as setData(address, 4) passes it on as the last argument.
constexpr uint32_t Maxu32 = String::Maxu32;

// Two choices give the last four lines: the name is text or a String, and a parent comes first or
// is left out. An object followed by text fits both "O|s" and "Os|s", so the unit alone can't tell
// a String name from an Xml parent; the lambda's parameter type, const String & or Xml *, does.
// Xml("node") reaches the engine as Xml("node", nullptr), because attributes are optional on each
// of these lines. Constructor lines state no result, since the toolkit refuses to build one that
// does.
constexpr initproc Xml_init = constructor<"Xml">(
	overload<"(void)">([] { return Xml(); }),
	overload<"(const char* name, const char* attributes)", "s|s", nullptr>([](const char *name, const char *attributes) { return Xml(name, attributes); }),
	overload<"(const String name, const char* attributes)", "O|s", nullptr>(
		[](const String &name, const char *attributes) { return Xml(name, attributes); }),
	overload<"(Xml* parent, const char* name, const char* attributes)", "Os|s", nullptr>(
		[](Xml *parent, const char *name, const char *attributes) { return Xml(parent, name, attributes); }),
	overload<"(Xml* parent, const String name, const char* attributes)", "OO|s", nullptr>(
		[](Xml *parent, const String &name, const char *attributes) { return Xml(parent, name, attributes); }));

// The attribute methods that take a name.
#define KALVOREN_XML_BY_NAME(call, result) \
	method<listedHead<Xml_heads, #call>>(overload<"(const char* name) -> " #result, "s">([](Xml &xml, const char *name) { return xml.call(name); }))

// One list yields both methods and properties: an accessor row names a getter and a property
// together, as with getNumAttributes and num_attributes. A raw address arrives as a plain integer,
// which can't say whether it points at floats or doubles, so of each such pair only one element
// type has a call and the other is an errorLine. addChild does two jobs: given a text name it
// returns the new Xml, given an existing Xml it returns a number. Rows made with
// KALVOREN_XML_BY_NAME take their head from Xml_heads, so a new one needs its name added there
// too.
constexpr auto Xml_members = classMembers(
	Lines::clear(),
	Lines::create(),
	Lines::load(),
	Lines::save(),
	Lines::getRoot<"(void) -> const Xml", "(void) -> Xml">(),
	Lines::root(),
	Lines::setParent<"(Xml parent, bool check) -> uint32_t">(),
	Lines::getParent<"(void) -> const Xml", "(void) -> Xml">(),
	Lines::parent(),
	method<"Xml::addChild">(overload<"(const char* name, bool check) -> Xml", "s|i", true>(
								[](Xml &xml, const char *name, bool check) { return xml.addChild(name, check); }),
		Lines::addExistingChild<"(Xml child, bool check) -> uint32_t">()),
	Lines::removeChild<"(Xml child) -> bool">(),
	Lines::releaseChildren(),
	Lines::findChild(),
	Lines::isChild(),
	Lines::getChild<"(const char* name) -> const Xml", "(const char* name) -> Xml", "(uint32_t index) -> const Xml",
		"(uint32_t index) -> Xml">(),
	Lines::getNumChildren(),
	Lines::getChildren<"(void) -> const Array<Xml>", "(void) -> Array<Xml>">(),
	Lines::getPathName(),
	Lines::setName(),
	Lines::getName(),
	method<"Xml::setData">(
		overload<"(const float32_t* values, uint32_t size, uint32_t digits, bool compact, bool exponent, uint32_t wrap) -> void", "nI|IiiI", 6u,
			true, true, Maxu32>([](Xml &xml, Address<const float *, "size"> values, uint32_t size, uint32_t digits, bool compact, bool exponent, uint32_t wrap) {
			// The caller passes the address as an integer and must keep that memory alive for the
			// call; size counts floats, so 16 covers 64 bytes. With only those two given, the
			// engine gets digits 6, compact true, exponent true and wrap Maxu32. The two flags are
			// read with the int unit "i" and reach the lambda as bool.
			xml.setData(values, size, digits, compact, exponent, wrap);
		}),
		errorLine<"(const float64_t* values, uint32_t size, uint32_t digits, bool compact, bool exponent, uint32_t wrap) -> void">(),
		Lines::setFloat(),
		Lines::setDouble(),
		overload<"(const int32_t* values, uint32_t size, uint32_t radix, uint32_t wrap) -> void", "nI|II", 10u, Maxu32>(
			[](Xml &xml, Address<const int32_t *, "size"> values, uint32_t size, uint32_t radix, uint32_t wrap) { xml.setData(values, size, radix, wrap); }),
		errorLine<"(const uint32_t* values, uint32_t size, uint32_t radix, uint32_t wrap) -> void">(),
		overload<"(const char** values, uint32_t size, uint32_t wrap) -> void", "OI|I", Maxu32>(
			[](Xml &xml, TextList &values, uint32_t size, uint32_t wrap) { xml.setData(values.get(), Lines::listSize(values, size), wrap); }),
		errorLine<"(const String* values, uint32_t size, uint32_t wrap) -> void">(),
		Lines::setInt(),
		Lines::setUint(),
		Lines::setUint64(),
		Lines::setBool(),
		Lines::setText(),
		Lines::setString()),
	method<"Xml::getData">(
		Lines::getInt(),
		Lines::getUint(),
		Lines::getUint64(),
		Lines::getInts(),
		Lines::getUints(),
		Lines::getString(),
		Lines::getBool(),
		errorLine<"(const char* name, float32_t value) -> float32_t">(),
		Lines::getDouble(),
		Lines::getStrings(),
		Lines::getFloats(),
		Lines::getDoubles(),
		Lines::getText()),
	Lines::data(),
	Lines::getDataBool(),
	Lines::getDatai32(),
	Lines::datai32(),
	Lines::getDatau32(),
	Lines::datau32(),
	Lines::getDatau64(),
	Lines::datau64(),
	Lines::getDataf32(),
	Lines::getDataf64(),
	KALVOREN_XML_BY_NAME(addAttribute, uint32_t),
	KALVOREN_XML_BY_NAME(removeAttribute, bool),
	KALVOREN_XML_BY_NAME(findAttribute, uint32_t),
	KALVOREN_XML_BY_NAME(isAttribute, bool),
	method<"Xml::removeAttributes">(overload<"(void) -> void">([](Xml &xml) { xml.removeAttributes(); })),
	accessor<"getNumAttributes", "(void) -> uint32_t", "num_attributes">(memberCall<&Xml::getNumAttributes>),
	method<"Xml::getAttributeName">(
		overload<"(uint32_t index) -> String", "I">([](Xml &xml, uint32_t index) { return xml.getAttributeName(index); })),
	method<"Xml::setAttributes">(overload<"(const char* str) -> bool", "s">([](Xml &xml, const char *str) { return xml.setAttributes(str); })),
	method<"Xml::setAttribute">(
		overload<"(uint32_t index, const float32_t* values, uint32_t size, uint32_t digits, bool compact, bool exponent) -> void", "InI|Iii",
			6u, true, true>([](Xml &xml, uint32_t index, Address<const float *, "size"> values, uint32_t size, uint32_t digits, bool compact, bool exponent) {
			// Follows the float array form of setData, with the attribute index in front and no
			// wrap. setAttribute(0, address, 3) becomes index 0, three floats, digits 6, compact
			// true and exponent true.
			xml.setAttribute(index, values, size, digits, compact, exponent);
		}),
		errorLine<"(uint32_t index, const float64_t* values, uint32_t size, uint32_t digits, bool compact, bool exponent) -> void">(),
		// a single number is kept as the double it is, as setData keeps it
		errorLine<"(uint32_t index, float32_t value, uint32_t digits, bool compact, bool exponent) -> void">(),
		overload<"(uint32_t index, float64_t value, uint32_t digits, bool compact, bool exponent) -> void", "Id|Iii", 6u, true, true>(
			[](Xml &xml, uint32_t index, double value, uint32_t digits, bool compact, bool exponent) {
				// The argument after the value means digits here and defaults to 6, whereas on the
				// integer lines below the same position is the radix and defaults to 10. So
				// setAttribute(2, 0.5) passes 2, 0.5, 6, true, true.
				xml.setAttribute(index, value, digits, compact, exponent);
			}),
		overload<"(uint32_t index, const char** values, uint32_t size, const char* delimiter) -> void", "IOI|s", nullptr>(
			[](Xml &xml, uint32_t index, TextList &values, uint32_t size, const char *delimiter) {
				// The size given by the caller is separate from the list itself, so both go
				// through listSize and its result is the count the engine sees. An omitted
				// delimiter arrives as nullptr.
				xml.setAttribute(index, values.get(), Lines::listSize(values, size), delimiter);
			}),
		errorLine<"(uint32_t index, const String* values, uint32_t size, const char* delimiter) -> void">(),
		overload<"(uint32_t index, const int32_t* values, uint32_t size, uint32_t radix) -> void", "InI|I", 10u>(
			[](Xml &xml, uint32_t index, Address<const int32_t *, "size"> values, uint32_t size, uint32_t radix) { xml.setAttribute(index, values, size, radix); }),
		errorLine<"(uint32_t index, const uint32_t* values, uint32_t size, uint32_t radix) -> void">(),
		overload<"(uint32_t index, int32_t value, uint32_t radix) -> void", "Ii|I", 10u>(
			[](Xml &xml, uint32_t index, int32_t value, uint32_t radix) { xml.setAttribute(index, value, radix); }),
		overload<"(uint32_t index, uint32_t value, uint32_t radix) -> void", "II|I", 10u>(
			[](Xml &xml, uint32_t index, uint32_t value, uint32_t radix) { xml.setAttribute(index, value, radix); }),
		errorLine<"(uint32_t index, uint64_t value, uint32_t radix) -> void">(),
		errorLine<"(uint32_t index, bool value) -> void">(),
		overload<"(uint32_t index, const char* value) -> void", "Is">([](Xml &xml, uint32_t index, const char *value) { xml.setAttribute(index, value); }),
		overload<"(uint32_t index, const String value) -> void", "IO">(
			[](Xml &xml, uint32_t index, const String &value) { xml.setAttribute(index, value); })),
	method<"Xml::getAttribute">(
		overload<"(uint32_t index, String* values, uint32_t size, const char* delimiter) -> uint32_t", "IOI|s", nullptr>(
			[](Xml &xml, uint32_t index, String *values, uint32_t size, const char *delimiter) {
				// values is one String object, not an array, so the count is capped at 1: a size
				// of 5 becomes 1, and 0 stays 0. Without the cap the engine would be told of room
				// for Strings that don't exist.
				return xml.getAttribute(index, values, std::min(size, 1u), delimiter);
			}),
		overload<"(uint32_t index, int32_t* values, uint32_t size, uint32_t radix) -> uint32_t", "InI|I", 10u>(
			[](Xml &xml, uint32_t index, Address<int32_t *, "size"> values, uint32_t size, uint32_t radix) {
				// Here the engine writes into the caller's memory, so the address must have room
				// for size int32_t entries: a size of 8 needs 32 writable bytes. Unlike the String
				// form above, size is passed on unchanged, because the address can refer to a real
				// array.
				return xml.getAttribute(index, values, size, radix);
			}),
		errorLine<"(uint32_t index, uint32_t* values, uint32_t size, uint32_t radix) -> uint32_t">(),
		overload<"(const char* name, int32_t value, uint32_t radix) -> int32_t", "si|I", 10u>(
			[](Xml &xml, const char *name, int32_t value, uint32_t radix) { return xml.getAttribute(name, value, radix); }),
		overload<"(const char* name, uint32_t value, uint32_t radix) -> uint32_t", "sI|I", 10u>(
			[](Xml &xml, const char *name, uint32_t value, uint32_t radix) { return xml.getAttribute(name, value, radix); }),
		errorLine<"(const char* name, uint64_t value, uint32_t radix) -> uint64_t">(),
		errorLine<"(uint32_t index, float32_t* values, uint32_t size) -> uint32_t">(),
		errorLine<"(uint32_t index, float64_t* values, uint32_t size) -> uint32_t">(),
		overload<"(const char* name, const String value) -> String", "s|O", nullptr>(
			[](Xml &xml, const char *name, const String &value) { return xml.getAttribute(name, value); }),
		errorLine<"(const char* name, bool value) -> bool">(),
		errorLine<"(const char* name, float32_t value) -> float32_t">(),
		errorLine<"(const char* name, float64_t value) -> float64_t">(),
		overload<"(uint32_t index) -> String", "I">([](Xml &xml, uint32_t index) { return xml.getAttribute(index); })),
	method<"Xml::getAttributei32">(overload<"(uint32_t index, uint32_t radix) -> int32_t", "I|I", 10u>(
		[](Xml &xml, uint32_t index, uint32_t radix) { return xml.getAttributei32(index, radix); })),
	method<"Xml::getAttributeu32">(overload<"(uint32_t index, uint32_t radix) -> uint32_t", "I|I", 10u>(
		[](Xml &xml, uint32_t index, uint32_t radix) { return xml.getAttributeu32(index, radix); })),
	method<"Xml::getAttributeu64">(overload<"(uint32_t index, uint32_t radix) -> uint64_t", "I|I", 10u>(
		[](Xml &xml, uint32_t index, uint32_t radix) { return xml.getAttributeu64(index, radix); })),
	method<"Xml::getAttributef32">(
		overload<"(uint32_t index) -> float32_t", "I">([](Xml &xml, uint32_t index) { return xml.getAttributef32(index); })),
	method<"Xml::getAttributef64">(
		overload<"(uint32_t index) -> float64_t", "I">([](Xml &xml, uint32_t index) { return xml.getAttributef64(index); })));

#undef KALVOREN_XML_BY_NAME

} // namespace

} // namespace Kalvoren

// Methods and getsets are both taken from Xml_members, so a row added to that list needs no change
// here. The init entry is what lets Python construct an Xml, which the static classes System and
// Time don't provide.
KALVOREN_HANDLE_DEFINE(Xml, {.init = Xml_init, .methods = Xml_members.methods, .getsets = Xml_members.getsets})
