// Method and property tables that are constant data, written out when the module is compiled.
//
// The interpreter's PyMethodDef holds every function as a PyCFunction, so that an entry of a method
// taking keywords needs a cast between function types, which a constant expression cannot hold.
// MethodDef is laid out as PyMethodDef with the function in a union of the calling conventions the
// module uses: a table of them is built by the compiler, and the interpreter reads it as its own.
// A class's whole table (the entries that stand first, the pointer methods, its own entries and the
// closing entry) is joined in one piece at compile time, so that importing the module runs no code
// and copies nothing to set its tables up.
#pragma once

#include <Python.h>

#include <array>
#include <cstddef>
#include <span>

namespace Kalvoren {

struct MethodDef {
	union Function {
		PyCFunction plain;
		PyCFunctionWithKeywords keywords;
		_PyCFunctionFastWithKeywords fast;
		constexpr Function() : plain(nullptr) {}
		constexpr Function(_PyCFunctionFastWithKeywords function) : fast(function) {}
		constexpr Function(PyCFunction function) : plain(function) {}
		constexpr Function(PyCFunctionWithKeywords function) : keywords(function) {}
	};
	const char *ml_name = nullptr;
	Function ml_meth;
	int ml_flags = 0;
	const char *ml_doc = nullptr;
};
static_assert(sizeof(MethodDef) == sizeof(PyMethodDef) && alignof(MethodDef) == alignof(PyMethodDef));
static_assert(offsetof(MethodDef, ml_name) == offsetof(PyMethodDef, ml_name) &&
	offsetof(MethodDef, ml_meth) == offsetof(PyMethodDef, ml_meth) && offsetof(MethodDef, ml_flags) == offsetof(PyMethodDef, ml_flags) &&
	offsetof(MethodDef, ml_doc) == offsetof(PyMethodDef, ml_doc));

// The table as the interpreter takes it; it only reads it.
inline PyMethodDef *pyMethodTable(const MethodDef *table) {
	return const_cast<PyMethodDef *>(reinterpret_cast<const PyMethodDef *>(table));
}
inline PyMethodDef *pyMethodTable(std::span<const MethodDef> table) { return pyMethodTable(table.data()); }

// The parts one after the other and the closing (empty) entry.
template <size_t Size, class Entry, class... Parts> consteval std::array<Entry, Size + 1> pyJoinTables(const Parts &...parts) {
	std::array<Entry, Size + 1> table{};
	size_t next = 0;
	([&] {
		for(const Entry &entry : parts) table[next++] = entry;
	}(), ...);
	return table;
}

} // namespace Kalvoren
