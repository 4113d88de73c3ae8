// What the two document classes, Json and Xml, state alike: the methods of the node tree and the
// lines of their data methods, written once over the class and its name. Each class file lists
// them in its own registration order beside its own lines.
//
// The sizes that scripts pass with lists and String outputs are limited to what they gave: a text
// list to its items, a String output to its one string, a text to its bytes. Loads and saves are
// marked withoutLock: by name (which may name a pipe) and through a stream that may wait for a peer
// they let the interpreter lock go.
#pragma once

#include "runtime/Accessor.h"
#include "runtime/Wrapper.h"
#include "system/Stream.h"
#include "system/String.h"

#include <algorithm>
#include <cstring>

namespace Kalvoren {

template <class Document, const auto &Heads> struct DocumentLines {
	template <FixedString Method> static constexpr auto head() { return listedHead<Heads, Method>; }

	// The byte length of a text, or size where that is shorter (0 keeps meaning "all").
	static size_t textSize(const char *str, size_t size) { return std::min(size, std::strlen(str)); }
	static uint32_t listSize(const TextList &values, uint32_t size) { return std::min(size, values.size()); }

	static constexpr MethodDef clear() { return method<head<"clear">()>(overload<"(void) -> void">([](Document &document) { document.clear(); })); }

	static constexpr MethodDef create() {
		return method<head<"create">()>(
			overload<"(const char* str, size_t size, bool owner) -> bool", "s|ni", size_t(0), false>(
				[](Document &document, const char *str, size_t size, bool owner) { return document.create(str, textSize(str, size), owner); }),
			overload<"(const String str, size_t size, bool owner) -> bool", "O|ni", size_t(0), false>(
				[](Document &document, const String &str, size_t size, bool owner) {
					return document.create(str, std::min<size_t>(size, str.size()), owner);
				}));
	}

	static constexpr MethodDef load() {
		return method<head<"load">()>(
			overload<"(const char* name) -> bool", "s">(withoutLock([](Document &document, FileName name) { return document.load(name); })),
			overload<"(const String name) -> bool", "O">(withoutLock([](Document &document, const FileNameString &name) { return document.load(name); })),
			overload<"(Stream stream) -> bool", "O">(withoutLock([](Document &document, Stream &stream) { return document.load(stream); })));
	}

	static constexpr MethodDef save() {
		return method<head<"save">()>(
			overload<"(const char* name, bool compact) -> bool", "s|i", false>(
				withoutLock([](Document &document, FileName name, bool compact) { return document.save(name, compact); })),
			overload<"(const String name, bool compact) -> bool", "O|i", false>(
				withoutLock([](Document &document, const FileNameString &name, bool compact) { return document.save(name, compact); })),
			overload<"(Stream stream, bool compact) -> bool", "O|i", false>(
				withoutLock([](Document &document, Stream &stream, bool compact) { return document.save(stream, compact); })));
	}

	template <FixedString Line, FixedString Other> static constexpr MethodDef getRoot() {
		return method<head<"getRoot">()>(overload<Line>([](Document &document) { return document.getRoot(); }), errorLine<Other>());
	}

	template <FixedString Line> static constexpr MethodDef setParent() {
		return method<head<"setParent">()>(
			overload<Line, "O|i", true>([](Document &document, Document &parent, bool check) { return document.setParent(parent, check); }));
	}

	template <FixedString Line, FixedString Other> static constexpr MethodDef getParent() {
		return method<head<"getParent">()>(overload<Line>([](Document &document) { return document.getParent(); }), errorLine<Other>());
	}

	// addChild's second line; the first is the class's own
	template <FixedString Line> static constexpr auto addExistingChild() {
		return overload<Line, "O|i", true>([](Document &document, Document &child, bool check) { return document.addChild(child, check); });
	}

	template <FixedString Line> static constexpr MethodDef removeChild() {
		return method<head<"removeChild">()>(overload<Line, "O">([](Document &document, Document &child) { return document.removeChild(child); }));
	}

	static constexpr MethodDef releaseChildren() {
		return method<head<"releaseChildren">()>(overload<"(void) -> void">([](Document &document) { document.releaseChildren(); }));
	}

	static constexpr MethodDef findChild() {
		return method<head<"findChild">()>(
			overload<"(const char* name) -> uint32_t", "s">([](Document &document, const char *name) { return document.findChild(name); }));
	}

	static constexpr MethodDef isChild() {
		return method<head<"isChild">()>(
			overload<"(const char* name) -> bool", "s">([](Document &document, const char *name) { return document.isChild(name); }));
	}

	template <FixedString ByName, FixedString ByNameOther, FixedString ByIndex, FixedString ByIndexOther> static constexpr MethodDef getChild() {
		return method<head<"getChild">()>(overload<ByName, "s">([](Document &document, const char *name) { return document.getChild(name); }),
			errorLine<ByNameOther>(), overload<ByIndex, "I">([](Document &document, uint32_t index) { return document.getChild(index); }),
			errorLine<ByIndexOther>());
	}

	static constexpr AccessorRow getNumChildren() {
		return accessor<"getNumChildren", "(void) -> uint32_t", "num_children">(memberCall<&Document::getNumChildren>);
	}

	template <FixedString Line, FixedString Other> static constexpr MethodDef getChildren() {
		return method<head<"getChildren">()>(overload<Line>([](Document &document) { return document.getChildren(); }), errorLine<Other>());
	}

	static constexpr AccessorRow getPathName() {
		return accessor<"getPathName", "(void) -> String", "path_name">(memberCall<&Document::getPathName>);
	}

	static constexpr MethodDef setName() {
		return method<head<"setName">()>(
			overload<"(const char* name) -> void", "s">([](Document &document, const char *name) { document.setName(name); }),
			overload<"(const String name) -> void", "O">([](Document &document, const String &name) { document.setName(name); }));
	}

	static constexpr AccessorRow getName() {
		return accessor<"getName", "(void) -> String", "name">(memberCall<&Document::getName>);
	}

	// ---- data

	// setData: a single number (an int, a bool or a float), or a float with digits, compact and
	// exponent. It is kept as the double it is: the float64 line takes every call that the float32
	// line before it would, which stays in the error text only (a float32 would turn 1e300 into an
	// infinity, 1e-300 into 0 and 16777217 into 16777216). A value that a float32 holds exactly is
	// written as before, as both forms format the same double.
	static constexpr auto setFloat() { return errorLine<"(float32_t value, uint32_t digits, bool compact, bool exponent) -> void">(); }
	static constexpr auto setDouble() {
		return overload<"(float64_t value, uint32_t digits, bool compact, bool exponent) -> void", "d|Iii", 6u, true, true>(
			[](Document &document, double value, uint32_t digits, bool compact, bool exponent) { document.setData(value, digits, compact, exponent); });
	}
	// setData: integers, with radix given by keyword
	static constexpr auto setInt() {
		return overload<"(int32_t value, uint32_t radix) -> void", "i|I", 10u>(
			[](Document &document, int32_t value, uint32_t radix) { document.setData(value, radix); });
	}
	static constexpr auto setUint() {
		return overload<"(uint32_t value, uint32_t radix) -> void", "I|I", 10u>(
			[](Document &document, uint32_t value, uint32_t radix) { document.setData(value, radix); });
	}
	static constexpr auto setUint64() { return errorLine<"(uint64_t value, uint32_t radix) -> void">(); }
	static constexpr auto setBool() { return errorLine<"(bool value) -> void">(); }
	static constexpr auto setText() {
		return overload<"(const char* value) -> void", "s">([](Document &document, const char *value) { document.setData(value); });
	}
	static constexpr auto setString() {
		return overload<"(const String value) -> void", "O">([](Document &document, const String &value) { document.setData(value); });
	}

	// getData: the value of a named child, with a default whose type picks the result
	static constexpr auto getInt() {
		return overload<"(const char* name, int32_t value, uint32_t radix) -> int32_t", "si|I", 10u>(
			[](Document &document, const char *name, int32_t value, uint32_t radix) { return document.getData(name, value, radix); });
	}
	static constexpr auto getUint() {
		return overload<"(const char* name, uint32_t value, uint32_t radix) -> uint32_t", "sI|I", 10u>(
			[](Document &document, const char *name, uint32_t value, uint32_t radix) { return document.getData(name, value, radix); });
	}
	static constexpr auto getUint64() { return errorLine<"(const char* name, uint64_t value, uint32_t radix) -> uint64_t">(); }
	// getData: the values written to an address
	static constexpr auto getInts() {
		return overload<"(int32_t* values, uint32_t size, uint32_t radix) -> uint32_t", "nI|I", 10u>(
			[](Document &document, Address<int32_t *, "size"> values, uint32_t size, uint32_t radix) { return document.getData(values, size, radix); });
	}
	static constexpr auto getUints() { return errorLine<"(uint32_t* values, uint32_t size, uint32_t radix) -> uint32_t">(); }
	static constexpr auto getBool() { return errorLine<"(const char* name, bool value) -> bool">(); }
	static constexpr auto getDouble() { return errorLine<"(const char* name, float64_t value) -> float64_t">(); }
	static constexpr auto getString() {
		return overload<"(const char* name, const String value) -> String", "s|O", nullptr>(
			[](Document &document, const char *name, const String &value) { return document.getData(name, value); });
	}
	// getData: the values written into a String object, which holds one
	static constexpr auto getStrings() {
		return overload<"(String* values, uint32_t size) -> uint32_t", "OI">(
			[](Document &document, String *values, uint32_t size) { return document.getData(values, std::min(size, 1u)); });
	}
	static constexpr auto getFloats() { return errorLine<"(float32_t* values, uint32_t size) -> uint32_t">(); }
	static constexpr auto getDoubles() { return errorLine<"(float64_t* values, uint32_t size) -> uint32_t">(); }
	static constexpr auto getText() { return overload<"(void) -> String">([](Document &document) { return document.getData(); }); }

	static constexpr AccessorRow getDataBool() {
		return accessor<"getDataBool", "(void) -> bool", "data_bool">(memberCall<&Document::getDataBool>);
	}

	static constexpr MethodDef getDatai32() {
		return method<head<"getDatai32">()>(
			overload<"(uint32_t radix) -> int32_t", "|I", 10u>([](Document &document, uint32_t radix) { return document.getDatai32(radix); }));
	}

	static constexpr MethodDef getDatau32() {
		return method<head<"getDatau32">()>(
			overload<"(uint32_t radix) -> uint32_t", "|I", 10u>([](Document &document, uint32_t radix) { return document.getDatau32(radix); }));
	}

	static constexpr MethodDef getDatau64() {
		return method<head<"getDatau64">()>(
			overload<"(uint32_t radix) -> uint64_t", "|I", 10u>([](Document &document, uint32_t radix) { return document.getDatau64(radix); }));
	}

	static constexpr AccessorRow getDataf32() {
		return accessor<"getDataf32", "(void) -> float32_t", "dataf32">(memberCall<&Document::getDataf32>);
	}

	static constexpr AccessorRow getDataf64() {
		return accessor<"getDataf64", "(void) -> float64_t", "dataf64">(memberCall<&Document::getDataf64>);
	}

	// ---- the properties over getters that take arguments or have a second line, beside their methods

	static constexpr PyGetSetDef root() { return property<"root">([](Document &document) { return document.getRoot(); }); }
	static constexpr PyGetSetDef parent() { return property<"parent">([](Document &document) { return document.getParent(); }); }
	static constexpr PyGetSetDef data() { return property<"data">([](Document &document) { return document.getData(); }); }
	static constexpr PyGetSetDef datai32() { return property<"datai32">([](Document &document) { return document.getDatai32(10); }); }
	static constexpr PyGetSetDef datau32() { return property<"datau32">([](Document &document) { return document.getDatau32(10); }); }
	static constexpr PyGetSetDef datau64() { return property<"datau64">([](Document &document) { return document.getDatau64(10); }); }
};

} // namespace Kalvoren
