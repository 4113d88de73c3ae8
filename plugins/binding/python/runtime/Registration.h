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

// Appends one entry to a method, getset or member table: room for one more, then the entry.
template <class Type> void pyAppend(Array<Type> &table, const Type &entry) {
	table.reserve(table.size() + 1);
	table.resize(table.size() + 1);
	table[table.size() - 1] = entry;
}

} // namespace Kalvoren
