// The hand-written entries that the base layer installs on engine classes before the class layer
// appends its generated ones (so they come first) and hands the tables to the type objects.
#pragma once

#include <Python.h>

#include <Kalvoren/Array.h>

#include <span>

namespace Kalvoren {

// One install: a method appended to a class's method table, a property appended to its property
// table, or the getbuffer procedure of its buffer record. Lists of installs end with an empty one.
struct ClassExtra {
	Array<PyMethodDef> *methods = nullptr;
	PyMethodDef method{};
	Array<PyGetSetDef> *getsets = nullptr;
	PyGetSetDef getset{};
	PyBufferProcs *buffer = nullptr;
	getbufferproc getbuffer = nullptr;
};

inline ClassExtra pyExtraMethod(Array<PyMethodDef> &table, const char *name, PyCFunction function, int flags) {
	return {.methods = &table, .method = {name, function, flags, ""}};
}
inline ClassExtra pyExtraProperty(Array<PyGetSetDef> &table, const char *name, getter get, setter set) {
	return {.getsets = &table, .getset = {name, get, set, "", nullptr}};
}
inline ClassExtra pyExtraBuffer(PyBufferProcs &procs, getbufferproc getbuffer) { return {.buffer = &procs, .getbuffer = getbuffer}; }

// Installs the list in its order up to the empty install: entries are appended after whatever a
// table holds (no closing entry is written), buffer procedures are stored. False with MemoryError
// when a table cannot grow.
bool pyInstallClassExtras(const ClassExtra *extras);

} // namespace Kalvoren
