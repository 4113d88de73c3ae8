// The three registration layers of the module and the two calls through which they ready and
// add their types, so that every step reports failure the same way.
#pragma once

#include <Python.h>

#include <Kalvoren/Array.h>

namespace Kalvoren {

// base value types, module utility functions, hand-written class extras, numeric limits
bool pyInitBase(Array<PyMethodDef> &methods);
bool pyCreateBase(PyObject *module);

// math value types and the angle constants
bool pyInitMath(Array<PyMethodDef> &methods);
bool pyCreateMath(PyObject *module);

// engine classes, their module functions and the module-level enumeration constants
bool pyInitAPI(Array<PyMethodDef> &methods);
bool pyCreateAPI(PyObject *module);

// PyType_Ready and PyModule_AddObject as the registration steps call them. The test build of the
// module links a variant of these that can be told to refuse one named type or constant.
int pyReadyType(PyTypeObject *type);
int pyAddObject(PyObject *module, const char *name, PyObject *object);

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
