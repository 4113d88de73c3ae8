// Growing the method, getset and member tables that the frames fill at set-up.
#pragma once

#include <Python.h>

#include <Kalvoren/Array.h>

namespace Kalvoren {

// Appends one entry to a method, getset or member table: room for one more, then the entry. False
// with MemoryError, the table as it was, when it cannot grow.
template <class Type> bool pyAppend(Array<Type> &table, const Type &entry) {
	uint32_t size = table.size();
	if(!table.reserve(size + 1) || !table.resize(size + 1)) {
		PyErr_NoMemory();
		return false;
	}
	table[size] = entry;
	return true;
}

// A table of entries built at set-up closed by its empty entry, or, when it could not be built,
// an empty table (MemoryError is pending then).
template <class Type> Type *pyClosedTable(Array<Type> &table, bool built) {
	static Type empty[1] = {};
	if(built && pyAppend(table, Type{})) return table.release();
	return empty;
}

} // namespace Kalvoren
