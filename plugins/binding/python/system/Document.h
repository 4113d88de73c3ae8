// What the two document classes, Json and Xml, state alike: the methods of the node tree and the
// lines of their data methods, written once over the class and its name. Each class file lists
// them in its own registration order beside its own lines.
//
// The sizes that scripts pass with lists and String outputs are limited to what they gave: a text
// list to its items, a String output to its one string, a text to its bytes. Loads and saves through
// a stream are marked withoutLock: one that may wait for a peer lets the interpreter lock go.
#pragma once

#include "runtime/Wrapper.h"
#include "system/Stream.h"
#include "system/String.h"

#include <algorithm>
#include <cstring>

namespace Kalvoren {

template <class Document, FixedString Name> struct DocumentLines {
	template <FixedString Method> static constexpr auto head() { return join<Name, "::", Method>(); }

	// The byte length of a text, or size where that is shorter (0 keeps meaning "all").
	static size_t textSize(const char *str, size_t size) { return std::min(size, std::strlen(str)); }
	static uint32_t listSize(const TextList &values, uint32_t size) { return std::min(size, values.size()); }

	static PyMethodDef clear() { return method<head<"clear">()>(overload<"(void) -> void">([](Document &document) { document.clear(); })); }

	static PyMethodDef create() {
		return method<head<"create">()>(
			overload<"(const char* str, size_t size, bool owner) -> bool", "s|ni", size_t(0), false>(
				[](Document &document, const char *str, size_t size, bool owner) { return document.create(str, textSize(str, size), owner); }),
			overload<"(const String str, size_t size, bool owner) -> bool", "O|ni", size_t(0), false>(
				[](Document &document, const String &str, size_t size, bool owner) {
					return document.create(str, std::min<size_t>(size, str.size()), owner);
				}));
	}

	static PyMethodDef load() {
		return method<head<"load">()>(
			overload<"(const char* name) -> bool", "s">([](Document &document, const char *name) { return document.load(name); }),
			overload<"(const String name) -> bool", "O">([](Document &document, const String &name) { return document.load(name); }),
			overload<"(Stream stream) -> bool", "O">(withoutLock([](Document &document, Stream &stream) { return document.load(stream); })));
	}

	static PyMethodDef save() {
		return method<head<"save">()>(
			overload<"(const char* name, bool compact) -> bool", "s|i", false>(
				[](Document &document, const char *name, bool compact) { return document.save(name, compact); }),
			overload<"(const String name, bool compact) -> bool", "O|i", false>(
				[](Document &document, const String &name, bool compact) { return document.save(name, compact); }),
			overload<"(Stream stream, bool compact) -> bool", "O|i", false>(
				withoutLock([](Document &document, Stream &stream, bool compact) { return document.save(stream, compact); })));
	}

	static PyMethodDef getRoot() {
		return method<head<"getRoot">()>(overload<join<"(void) -> const ", Name>()>([](Document &document) { return document.getRoot(); }),
			errorLine<join<"(void) -> ", Name>()>());
	}

	static PyMethodDef setParent() {
		return method<head<"setParent">()>(overload<join<"(", Name, " parent, bool check) -> uint32_t">(), "O|i", true>(
			[](Document &document, Document &parent, bool check) { return document.setParent(parent, check); }));
	}

	static PyMethodDef getParent() {
		return method<head<"getParent">()>(overload<join<"(void) -> const ", Name>()>([](Document &document) { return document.getParent(); }),
			errorLine<join<"(void) -> ", Name>()>());
	}

	// addChild's second line; the first is the class's own
	static constexpr auto addExistingChild() {
		return overload<join<"(", Name, " child, bool check) -> uint32_t">(), "O|i", true>(
			[](Document &document, Document &child, bool check) { return document.addChild(child, check); });
	}

	static PyMethodDef removeChild() {
		return method<head<"removeChild">()>(
			overload<join<"(", Name, " child) -> bool">(), "O">([](Document &document, Document &child) { return document.removeChild(child); }));
	}

	static PyMethodDef releaseChildren() {
		return method<head<"releaseChildren">()>(overload<"(void) -> void">([](Document &document) { document.releaseChildren(); }));
	}

	static PyMethodDef findChild() {
		return method<head<"findChild">()>(
			overload<"(const char* name) -> uint32_t", "s">([](Document &document, const char *name) { return document.findChild(name); }));
	}

	static PyMethodDef isChild() {
		return method<head<"isChild">()>(
			overload<"(const char* name) -> bool", "s">([](Document &document, const char *name) { return document.isChild(name); }));
	}

	static PyMethodDef getChild() {
		return method<head<"getChild">()>(
			overload<join<"(const char* name) -> const ", Name>(), "s">([](Document &document, const char *name) { return document.getChild(name); }),
			errorLine<join<"(const char* name) -> ", Name>()>(),
			overload<join<"(uint32_t index) -> const ", Name>(), "I">([](Document &document, uint32_t index) { return document.getChild(index); }),
			errorLine<join<"(uint32_t index) -> ", Name>()>());
	}

	static PyMethodDef getNumChildren() {
		return method<head<"getNumChildren">()>(overload<"(void) -> uint32_t">([](Document &document) { return document.getNumChildren(); }));
	}

	static PyMethodDef getChildren() {
		return method<head<"getChildren">()>(
			overload<join<"(void) -> const Array<", Name, ">">()>([](Document &document) { return document.getChildren(); }),
			errorLine<join<"(void) -> Array<", Name, ">">()>());
	}

	static PyMethodDef getPathName() {
		return method<head<"getPathName">()>(overload<"(void) -> String">([](Document &document) { return document.getPathName(); }));
	}

	static PyMethodDef setName() {
		return method<head<"setName">()>(
			overload<"(const char* name) -> void", "s">([](Document &document, const char *name) { document.setName(name); }),
			overload<"(const String name) -> void", "O">([](Document &document, const String &name) { document.setName(name); }));
	}

	static PyMethodDef getName() {
		return method<head<"getName">()>(overload<"(void) -> String">([](Document &document) { return document.getName(); }));
	}

	// ---- data

	// setData: a single float, or a float with digits, compact and exponent
	static constexpr auto setFloat() {
		return overload<"(float32_t value, uint32_t digits, bool compact, bool exponent) -> void", "f|Iii", 6u, true, true>(
			[](Document &document, float value, uint32_t digits, bool compact, bool exponent) { document.setData(value, digits, compact, exponent); });
	}
	static constexpr auto setDouble() { return errorLine<"(float64_t value, uint32_t digits, bool compact, bool exponent) -> void">(); }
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
			[](Document &document, int32_t *values, uint32_t size, uint32_t radix) { return document.getData(values, size, radix); });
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

	static PyMethodDef getDataBool() {
		return method<head<"getDataBool">()>(overload<"(void) -> bool">([](Document &document) { return document.getDataBool(); }));
	}

	static PyMethodDef getDatai32() {
		return method<head<"getDatai32">()>(
			overload<"(uint32_t radix) -> int32_t", "|I", 10u>([](Document &document, uint32_t radix) { return document.getDatai32(radix); }));
	}

	static PyMethodDef getDatau32() {
		return method<head<"getDatau32">()>(
			overload<"(uint32_t radix) -> uint32_t", "|I", 10u>([](Document &document, uint32_t radix) { return document.getDatau32(radix); }));
	}

	static PyMethodDef getDatau64() {
		return method<head<"getDatau64">()>(
			overload<"(uint32_t radix) -> uint64_t", "|I", 10u>([](Document &document, uint32_t radix) { return document.getDatau64(radix); }));
	}

	static PyMethodDef getDataf32() {
		return method<head<"getDataf32">()>(overload<"(void) -> float32_t">([](Document &document) { return document.getDataf32(); }));
	}

	static PyMethodDef getDataf64() {
		return method<head<"getDataf64">()>(overload<"(void) -> float64_t">([](Document &document) { return document.getDataf64(); }));
	}

	// ---- the properties both classes have, in their order; Json puts type between name and data

	static PyGetSetDef root() { return property<"root">([](Document &document) { return document.getRoot(); }); }
	static PyGetSetDef parent() { return property<"parent">([](Document &document) { return document.getParent(); }); }
	static PyGetSetDef numChildren() { return property<"num_children">([](Document &document) { return document.getNumChildren(); }); }
	static PyGetSetDef pathName() { return property<"path_name">([](Document &document) { return document.getPathName(); }); }
	static PyGetSetDef name() { return property<"name">([](Document &document) { return document.getName(); }); }
	static PyGetSetDef data() { return property<"data">([](Document &document) { return document.getData(); }); }
	static PyGetSetDef dataBool() { return property<"data_bool">([](Document &document) { return document.getDataBool(); }); }
	static PyGetSetDef datai32() { return property<"datai32">([](Document &document) { return document.getDatai32(10); }); }
	static PyGetSetDef datau32() { return property<"datau32">([](Document &document) { return document.getDatau32(10); }); }
	static PyGetSetDef datau64() { return property<"datau64">([](Document &document) { return document.getDatau64(10); }); }
	static PyGetSetDef dataf32() { return property<"dataf32">([](Document &document) { return document.getDataf32(); }); }
	static PyGetSetDef dataf64() { return property<"dataf64">([](Document &document) { return document.getDataf64(); }); }
};

} // namespace Kalvoren
