// The base layer: readies the base value types, appends the module utility functions and the
// hand-written extras of some engine classes, and adds the types and numeric limits to the module.
#include "runtime/Registration.h"

#include <Kalvoren/Log.h>

namespace Kalvoren {

bool pyInitBase(Array<PyMethodDef> &methods) {
	return true;
}

bool pyCreateBase(PyObject *module) {
	return true;
}

} // namespace Kalvoren
