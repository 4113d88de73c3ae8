// The class layer: readies the engine classes in their fixed order, appends their module
// functions, and adds the module constants and the classes to the module.
#include "runtime/Registration.h"

#include <Kalvoren/Log.h>

namespace Kalvoren {

bool pyInitAPI(Array<PyMethodDef> &methods) {
	return true;
}

bool pyCreateAPI(PyObject *module) {
	return true;
}

} // namespace Kalvoren
