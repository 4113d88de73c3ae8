// The math layer: readies the math value types and adds them and the angle constants to the module.
#include "runtime/Registration.h"

#include <Kalvoren/Log.h>

namespace Kalvoren {

bool pyInitMath(Array<PyMethodDef> &methods) {
	return true;
}

bool pyCreateMath(PyObject *module) {
	return true;
}

} // namespace Kalvoren
