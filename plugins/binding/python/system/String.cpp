/*
 * Wraps the engine's string class for Python, from editing and searching to number, unit and
 * encoding conversions. One table, String_methods, holds the methods, and macros write the
 * families that differ only in name, type or default. A macro finds a method's full name by
 * looking its short name up in String_heads, so a new member of a family needs an entry in both
 * places. extension alone passes through a function of its own, which deals with None and leaves
 * other calls to the usual overloads. Results described as const char* are built by textFrom,
 * which measures up to the string's end instead of stopping at a NUL.
 */
#include "system/String.h"

#include "runtime/Wrapper.h"

#include <utility>

namespace Kalvoren {

namespace {

// A short name for use in the lines and macros below. It is the default for most lengths that a
// script may leave out, and for the start position of rfind, where find and count begin at 0.
constexpr uint32_t Maxu32 = String::Maxu32;

// The text from a pointer into the string up to its end, NUL bytes included, as strict UTF-8.
PyObject *textFrom(const String &string, const char *from) { return PyUnicode_DecodeUTF8(from, string.end() - from, nullptr); }

// A first positional int always means a size: String(3, 300) is refused, not read as the address 3
// (String.fromUtf32 reads code points from an address).
constexpr initproc String_init = constructor<"String">(
	overload<"(void)">([] { return String(); }),
	overload<"(uint32_t size, char c)", "I|b", '\0'>([](uint32_t size, char c) { return String(size, c); }),
	overload<"(const char* str, uint32_t length)", "s|I", Maxu32>([](const char *str, uint32_t length) { return String(str, length); }),
	overload<"(const wchar_t* str, uint32_t length)", "u|I", Maxu32>([](const wchar_t *str, uint32_t length) { return String(str, length); }),
	errorLine<"(const uint32_t* str, uint32_t length)">());

// The engine's extension(nullptr) is reached with None, which no format unit reads as a null text.
constexpr MethodDef extension_overloads = method<"String::extension">(
	overload<"(const char* extension) -> String", "s">([](String &string, const char *extension) { return string.extension(extension); }),
	overload<"(void) -> String">([](String &string) { return string.extension(); }));

// Follows the fast call convention: args is a C array with the positional values first, count
// covers only those, and names is null or a tuple with the names of keyword values that follow
// them. The flags of the table entry, METH_FASTCALL and METH_KEYWORDS, must agree with this
// signature.
PyObject *String_extension(PyObject *self, PyObject *const *args, Py_ssize_t count, PyObject *names) {
	// Only a single positional None is picked out. extension(None) has count 1 and no names, so it
	// matches; extension(extension=None) has count 0 and does not. Testing count first also keeps
	// args[0] from being read when there is no positional value.
	bool none = count == 1 && args[0] == Py_None && (names == nullptr || PyTuple_GET_SIZE(names) == 0);
	// Everything else is passed on unchanged: extension() reaches the line without arguments,
	// extension("txt") the one with a text, and a wrong call fails in the same way as for any
	// overloaded method. extension_overloads is not listed in the table; it serves only through
	// this call.
	if(!none) return extension_overloads.ml_meth.fast(self, args, count, names);
	String *string = PyType<String>::self(self);
	// The object behind self has to be there before the engine call below dereferences it; a null
	// goes back to Python as a failed call.
	if(string == nullptr) return nullptr;
	// This path bypasses the overload lines, which convert the results of their lambdas, so the
	// engine's String is turned into the Python result by hand.
	return pyStringResult(string->extension(nullptr));
}

// The search methods share their lines: a byte or a text, from pos.
#define KALVOREN_STRING_SEARCH(name, pos) \
	method<listedHead<String_heads, #name>>( \
		overload<"(char c, uint32_t pos) -> uint32_t", "b|I", pos>([](String &string, char c, uint32_t at) { return string.name(c, at); }), \
		overload<"(const char* str, uint32_t pos) -> uint32_t", "s|I", pos>( \
			[](String &string, const char *str, uint32_t at) { return string.name(str, at); }))

// Here length comes before pos, unlike in the search methods. begins("ab", 1) therefore limits the
// length to 1 and starts at 0, while find("ab", 1) starts at position 1. To give a position by
// place, a script has to state the length too, as in begins("ab", 2, 1).
#define KALVOREN_STRING_TEST(name) \
	method<listedHead<String_heads, #name>>(overload<"(const char* str, uint32_t length, uint32_t pos) -> bool", "s|II", Maxu32, 0u>( \
		[](String &string, const char *str, uint32_t length, uint32_t pos) { return string.name(str, length, pos); }))

// Reads one byte, with index 0 when none is given. std::as_const selects the const member, so the
// lambda reads the character and does not ask for write access to the string. The errorLine has a
// signature but no lambda, so no call ends in it; get has the same pair of lines.
#define KALVOREN_STRING_BYTE(name) \
	method<listedHead<String_heads, #name>>( \
		overload<"(uint32_t index) -> char", "|I", 0u>([](String &string, uint32_t index) { return std::as_const(string).name(index); }), \
		errorLine<"(uint32_t index) -> char">())

// Fits any member that takes no arguments and returns a String, so lower and upper use it as well
// as the three path methods.
#define KALVOREN_STRING_PATH(name) method<listedHead<String_heads, #name>>(overload<"(void) -> String">([](String &string) { return string.name(); }))

// The d forms write the text into a String object and give it back as str.
#define KALVOREN_STRING_FROM_INTEGER(name, type, unit) \
	staticMethod<listedHead<String_heads, #name>>( \
		overload<"(String d, " #type " value, uint32_t radix) -> String", "O" unit "|I", 10u>( \
			[](String &d, type value, uint32_t radix) -> const String & { return String::name(d, value, radix); }), \
		overload<"(" #type " value, uint32_t radix) -> String", unit "|I", 10u>( \
			[](type value, uint32_t radix) { return String::name(value, radix); }))

// The String form comes first and returns a reference, as the stated return type says; without it
// the lambda would return a copy of the String. The adjacent literals join into one format: for
// fromf32 they give "Of|Iii" and "f|Iii". fromf32(1.5) then runs with 6 digits and both flags
// false, and fromf64 starts from 12. The lambda's parameter is called count because digits is a
// macro parameter and would be replaced there by 6u; inside the quoted signature it is left alone.
// The search macro uses at beside pos for the same reason.
#define KALVOREN_STRING_FROM_FLOAT(name, type, unit, digits) \
	staticMethod<listedHead<String_heads, #name>>( \
		overload<"(String d, " #type " value, uint32_t digits, bool compact, bool exponent) -> String", "O" unit "|Iii", digits, false, false>( \
			[](String &d, type value, uint32_t count, bool compact, bool exponent) -> const String & { \
				return String::name(d, value, count, compact, exponent); \
			}), \
		overload<"(" #type " value, uint32_t digits, bool compact, bool exponent) -> String", unit "|Iii", digits, false, false>( \
			[](type value, uint32_t count, bool compact, bool exponent) { return String::name(value, count, compact, exponent); }))

// The text forms parse the given text (radix 10 where the line has none), the last one the
// object's own text.
#define KALVOREN_STRING_TO_INTEGER(name, type) \
	method<listedHead<String_heads, #name>>( \
		overload<"(const char* str, uint32_t radix, uint32_t* size) -> " #type, "s|In", 10u, nullptr>( \
			[](String &, const char *str, uint32_t radix, Address<uint32_t *> size) { return String::name(str, radix, size); }), \
		overload<"(const char* str, uint32_t* size) -> " #type, "sn">( \
			[](String &, const char *str, Address<uint32_t *> size) { return String::name(str, 10, size); }), \
		overload<"(uint32_t radix, uint32_t pos) -> " #type, "|II", 10u, 0u>( \
			[](String &string, uint32_t radix, uint32_t pos) { return string.name(radix, pos); }))

// The type of the first argument decides whose text is parsed. tof32("1.5") parses the given text
// and does not use the object, tof32(3) parses the object's own text from position 3, and tof32()
// does so from 0. size is the address of a uint32_t passed as an integer, null when left out.
#define KALVOREN_STRING_TO_FLOAT(name, type) \
	method<listedHead<String_heads, #name>>( \
		overload<"(const char* str, uint32_t* size) -> " #type, "s|n", nullptr>( \
			[](String &, const char *str, Address<uint32_t *> size) { return String::name(str, size); }), \
		overload<"(uint32_t pos) -> " #type, "|I", 0u>([](String &string, uint32_t pos) { return string.name(pos); }))

// These work on the object's own text, from pos to wherever the engine stops. toRGBAu8 is no hash
// but has the same shape, so it shares the macro.
#define KALVOREN_STRING_HASH(name, type) \
	method<listedHead<String_heads, #name>>(overload<"(uint32_t pos) -> " #type, "|I", 0u>([](String &string, uint32_t pos) { return string.name(pos); }))

// parameter is a quoted name that goes into the signature only. For fromTime the pieces join into
// "(uint64_t usec, uint32_t digits) -> String" with the format "K|I", and digits is 2 when left
// out. fromLength and fromAngle pass float64_t with the unit d, the others uint64_t with K, so
// type and unit have to be changed together.
#define KALVOREN_STRING_FROM_QUANTITY(name, type, unit, parameter) \
	staticMethod<listedHead<String_heads, #name>>(overload<"(" #type " " parameter ", uint32_t digits) -> String", unit "|I", 2u>( \
		[](type value, uint32_t digits) { return String::name(value, digits); }))

// Like the float macro, but the form on the object's own text can take a size address too.
// toBytes("4") parses the argument, toBytes(4) the object's text from position 4 with a null size,
// and in toBytes(4, address) the address goes along.
#define KALVOREN_STRING_TO_QUANTITY(name, type) \
	method<listedHead<String_heads, #name>>( \
		overload<"(const char* str, uint32_t* size) -> " #type, "s|n", nullptr>( \
			[](String &, const char *str, Address<uint32_t *> size) { return String::name(str, size); }), \
		overload<"(uint32_t pos, uint32_t* size) -> " #type, "|In", 0u, nullptr>( \
			[](String &string, uint32_t pos, Address<uint32_t *> size) { return string.name(pos, size); }))

// The literal heads of the methods that the macros below the list state.
constexpr const char *String_heads[] = {
	"String::find", "String::rfind", "String::count", "String::begins", "String::contains", "String::match", "String::front",
	"String::back", "String::pathname", "String::basename", "String::dirname", "String::lower", "String::upper",
	"String::fromi32", "String::fromi64", "String::fromu32", "String::fromu64", "String::fromf32", "String::fromf64",
	"String::toi32", "String::toi64", "String::tou32", "String::tou64", "String::tof32", "String::tof64", "String::toHashu32",
	"String::toHashu64", "String::toRGBAu8", "String::fromTime", "String::fromBytes", "String::fromNumber",
	"String::fromFrequency", "String::fromLength", "String::fromAngle", "String::toBytes", "String::toNumber",
	"String::toFrequency", "String::toLength",
};

// Methods with several lines tell them apart by what the arguments are: append takes a str, a
// String object or a single byte. get(2) gives one character and get() the whole text. begin gives
// the whole text as well, but end always an empty str, since textFrom measures from the end to the
// end. Where a line takes an address, as copy, toUtf32 and toUtf16 do, the script passes an
// integer, and the length beside it counts elements of the pointed type, not bytes. empty is
// worked out from the size here.
constexpr MethodDef String_methods[] = {
	method<"String::reserve">(overload<"(uint32_t size, bool discard) -> String", "I|i", false>(
		[](String &string, uint32_t size, bool discard) { string.reserve(size, discard); })),
	method<"String::resize">(overload<"(uint32_t size, char c, bool reserve) -> String", "I|bi", '\0', false>(
		[](String &string, uint32_t size, char c, bool reserve) { string.resize(size, c, reserve); })),
	method<"String::release">(overload<"(void) -> void">([](String &string) { string.release(); })),
	method<"String::clear">(overload<"(void) -> void">([](String &string) { string.clear(); })),
	method<"String::copy">(
		overload<"(const char* str, uint32_t length) -> void", "s|I", Maxu32>(
			[](String &string, const char *str, uint32_t length) { string.copy(str, length); }),
		overload<"(const wchar_t* str, uint32_t length) -> void", "u|I", Maxu32>(
			[](String &string, const wchar_t *str, uint32_t length) { string.copy(str, length); }),
		overload<"(const uint32_t* str, uint32_t length) -> void", "n|I", Maxu32>(
			[](String &string, Address<const uint32_t *, "length", upToZero> str, uint32_t length) { string.copy(str, length); }),
		overload<"(const String string, uint32_t length) -> void", "O|I", Maxu32>(
			[](String &string, const String &other, uint32_t length) { string.copy(other, length); })),
	method<"String::append">(
		overload<"(const char* str, uint32_t length) -> String", "s|I", Maxu32>(
			[](String &string, const char *str, uint32_t length) { string.append(str, length); }),
		overload<"(const String string, uint32_t length) -> String", "O|I", Maxu32>(
			[](String &string, const String &other, uint32_t length) { string.append(other, length); }),
		overload<"(char c) -> String", "b">([](String &string, char c) { string.append(c); })),
	method<"String::insert">(
		overload<"(uint32_t pos, const char* str, uint32_t length) -> String", "Is|I", Maxu32>(
			[](String &string, uint32_t pos, const char *str, uint32_t length) { string.insert(pos, str, length); }),
		overload<"(uint32_t pos, const String string, uint32_t length) -> String", "IO|I", Maxu32>(
			[](String &string, uint32_t pos, const String &other, uint32_t length) { string.insert(pos, other, length); })),
	method<"String::removeBack">(
		overload<"(uint32_t length) -> String", "|I", 1u>([](String &string, uint32_t length) { string.removeBack(length); })),
	method<"String::remove">(overload<"(uint32_t pos, uint32_t length) -> String", "I|I", 1u>(
		[](String &string, uint32_t pos, uint32_t length) { string.remove(pos, length); })),
	method<"String::reverse">(overload<"(uint32_t pos, uint32_t length) -> String", "|II", 0u, Maxu32>(
		[](String &string, uint32_t pos, uint32_t length) { string.reverse(pos, length); })),
	method<"String::size">(overload<"(void) -> uint32_t">([](String &string) { return string.size(); })),
	method<"String::empty">(overload<"(void) -> bool">([](String &string) { return string.size() == 0; })),
	method<"String::get">(
		overload<"(uint32_t index) -> char", "I">([](String &string, uint32_t index) { return std::as_const(string).get(index); }),
		errorLine<"(uint32_t index) -> char">(),
		overload<"(void) -> const char*">([](String &string) { return textFrom(string, string.begin()); })),
	KALVOREN_STRING_SEARCH(find, 0u),
	KALVOREN_STRING_SEARCH(rfind, Maxu32),
	KALVOREN_STRING_SEARCH(count, 0u),
	KALVOREN_STRING_TEST(begins),
	KALVOREN_STRING_TEST(contains),
	KALVOREN_STRING_TEST(match),
	method<"String::compare">(overload<"(const char* str, uint32_t pos) -> int32_t", "s|I", 0u>(
		[](String &string, const char *str, uint32_t pos) { return string.compare(str, pos); })),
	method<"String::distance">(overload<"(const char* str, bool scan, uint32_t pos) -> uint32_t", "s|iI", false, 0u>(
		[](String &string, const char *str, bool scan, uint32_t pos) { return string.distance(str, scan, pos); })),
	method<"String::begin">(overload<"(void) -> const char*">([](String &string) { return textFrom(string, string.begin()); })),
	method<"String::end">(overload<"(void) -> const char*">([](String &string) { return textFrom(string, string.end()); })),
	KALVOREN_STRING_BYTE(front),
	KALVOREN_STRING_BYTE(back),
	method<"String::substring">(overload<"(uint32_t pos, uint32_t length) -> String", "I|I", Maxu32>(
		[](String &string, uint32_t pos, uint32_t length) { return string.substring(pos, length); })),
	method<"String::replace">(
		overload<"(char before, char after, uint32_t pos) -> String", "bb|I", 0u>(
			[](String &string, char before, char after, uint32_t pos) { return string.replace(before, after, pos); }),
		overload<"(const char* before, const char* after, uint32_t pos) -> String", "ss|I", 0u>(
			[](String &string, const char *before, const char *after, uint32_t pos) { return string.replace(before, after, pos); }),
		overload<"(const String before, const String after, uint32_t pos) -> String", "OO|I", 0u>(
			[](String &string, const String &before, const String &after, uint32_t pos) { return string.replace(before, after, pos); })),
	method<"String::split">(
		overload<"(const char* delimiters, uint32_t length) -> const Array<String>", "s|I", Maxu32>(
			[](String &string, const char *delimiters, uint32_t length) { return string.split(delimiters, length); }),
		overload<"(const String delimiters, uint32_t length) -> const Array<String>", "O|I", Maxu32>(
			[](String &string, const String &delimiters, uint32_t length) { return string.split(delimiters, length); })),
	{"extension", &String_extension, METH_FASTCALL | METH_KEYWORDS, ""},
	KALVOREN_STRING_PATH(pathname),
	KALVOREN_STRING_PATH(basename),
	KALVOREN_STRING_PATH(dirname),
	staticMethod<"String::relname">(
		overload<"(const char* path, const char* str) -> String", "ss">([](const char *path, const char *str) { return String::relname(path, str); }),
		overload<"(const String path, const String str) -> String", "OO">(
			[](const String &path, const String &str) { return String::relname(path, str); })),
	method<"String::capitalize">(overload<"(const char* delimiters, const char* spaces) -> String", "|ss", nullptr, nullptr>(
		[](String &string, const char *delimiters, const char *spaces) { return string.capitalize(delimiters, spaces); })),
	KALVOREN_STRING_PATH(lower),
	KALVOREN_STRING_PATH(upper),
	method<"String::toUtf32">(
		// the decoded code point stays in the engine: the result is the bytes read
		overload<"(const char* str, uint32_t code) -> uint32_t", "sI">(
			[](String &, const char *str, uint32_t code) { return String::toUtf32(str, code); }),
		overload<"(uint32_t* d, uint32_t length) -> uint32_t", "nI">(
			[](String &string, Address<uint32_t *, "length"> d, uint32_t length) { return string.toUtf32(d, length); })),
	// UTF-16 units of two bytes, as scripts size the buffer, although wchar_t has four here
	method<"String::toUtf16">(overload<"(wchar_t* d, uint32_t length) -> uint32_t", "nI">(
		[](String &string, Address<uint16_t *, "length"> d, uint32_t length) { return string.toUtf16(d, length); })),
	staticMethod<"String::fromUtf32">(
		overload<"(String d, uint32_t code) -> uint32_t", "OI">([](String &d, uint32_t code) { return String::fromUtf32(d, code); }),
		overload<"(const uint32_t* str, uint32_t length) -> String", "n|I", Maxu32>(
			[](Address<const uint32_t *, "length", upToZero> str, uint32_t length) { return String::fromUtf32(str, length); })),
	staticMethod<"String::fromUtf16">(overload<"(const wchar_t* str, uint32_t length) -> String", "u|I", Maxu32>(
		[](const wchar_t *str, uint32_t length) { return String::fromUtf16(str, length); })),
	staticMethod<"String::fromUrl">(
		overload<"(const char* str, uint32_t length) -> String", "s|I", Maxu32>(
			[](const char *str, uint32_t length) { return String::fromUrl(str, length); }),
		overload<"(const String string, uint32_t length) -> String", "O|I", Maxu32>(
			[](const String &string, uint32_t length) { return String::fromUrl(string, length); })),
	KALVOREN_STRING_FROM_INTEGER(fromi32, int32_t, "i"),
	KALVOREN_STRING_FROM_INTEGER(fromi64, int64_t, "L"),
	KALVOREN_STRING_FROM_INTEGER(fromu32, uint32_t, "I"),
	KALVOREN_STRING_FROM_INTEGER(fromu64, uint64_t, "K"),
	KALVOREN_STRING_FROM_FLOAT(fromf32, float32_t, "f", 6u),
	KALVOREN_STRING_FROM_FLOAT(fromf64, float64_t, "d", 12u),
	KALVOREN_STRING_TO_INTEGER(toi32, int32_t),
	KALVOREN_STRING_TO_INTEGER(toi64, int64_t),
	KALVOREN_STRING_TO_INTEGER(tou32, uint32_t),
	KALVOREN_STRING_TO_INTEGER(tou64, uint64_t),
	KALVOREN_STRING_TO_FLOAT(tof32, float32_t),
	KALVOREN_STRING_TO_FLOAT(tof64, float64_t),
	KALVOREN_STRING_HASH(toHashu32, uint32_t),
	KALVOREN_STRING_HASH(toHashu64, uint64_t),
	KALVOREN_STRING_HASH(toRGBAu8, uint32_t),
	KALVOREN_STRING_FROM_QUANTITY(fromTime, uint64_t, "K", "usec"),
	KALVOREN_STRING_FROM_QUANTITY(fromBytes, uint64_t, "K", "bytes"),
	KALVOREN_STRING_FROM_QUANTITY(fromNumber, uint64_t, "K", "value"),
	KALVOREN_STRING_FROM_QUANTITY(fromFrequency, uint64_t, "K", "hz"),
	KALVOREN_STRING_FROM_QUANTITY(fromLength, float64_t, "d", "distance"),
	KALVOREN_STRING_FROM_QUANTITY(fromAngle, float64_t, "d", "angle"),
	KALVOREN_STRING_TO_QUANTITY(toBytes, uint64_t),
	KALVOREN_STRING_TO_QUANTITY(toNumber, uint64_t),
	KALVOREN_STRING_TO_QUANTITY(toFrequency, uint64_t),
	KALVOREN_STRING_TO_QUANTITY(toLength, float64_t),
};

} // namespace

} // namespace Kalvoren

// Only a constructor and methods are registered: unlike Stream, this type has no property table,
// so size is called as size(). The macro stands at global scope, after both namespaces are closed.
KALVOREN_HANDLE_DEFINE(String, {.init = String_init, .methods = String_methods})
