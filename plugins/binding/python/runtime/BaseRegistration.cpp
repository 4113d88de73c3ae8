// The base layer: readies the base value types, appends the module utility functions and the
// hand-written extras of some engine classes, and adds the types and numeric limits to the module.
#include "runtime/Registration.h"

#include "values/Frame.h"
#include "values/Scalar.h"

namespace Kalvoren {

namespace {

// the base value types in registration order: the order of readying and of adding to the module
const ValueTypeRecord base_types[] = {
	KALVOREN_VALUE_RECORD(Scalari),
	KALVOREN_VALUE_RECORD(Scalaru),
	KALVOREN_VALUE_RECORD(Scalarf),
	KALVOREN_VALUE_RECORD(Scalard),
};

} // namespace

bool pyInitBase(Array<PyMethodDef> &methods) {
	if(!pyReadyValueTypes("pyInitBase", base_types)) return false;
	return true;
}

bool pyCreateBase(PyObject *module) {
	if(!pyAddValueTypes("pyCreateBase", module, base_types)) return false;
	return true;
}

} // namespace Kalvoren
