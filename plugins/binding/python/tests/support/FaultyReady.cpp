// The test build of the registration calls: KALVOREN_REFUSE_TYPE names a type (short name) that
// readying refuses, KALVOREN_REFUSE_ADD a name that adding to the module refuses. Only this
// variant of the module reads them; the normal module has no such switch.
#include "registration/Registration.h"

#include <cstdlib>
#include <cstring>

namespace Kalvoren {

namespace {

bool refused(const char *variable, const char *name) {
	const char *value = std::getenv(variable);
	return value != nullptr && name != nullptr && std::strcmp(value, name) == 0;
}

const char *shortName(const PyTypeObject *type) {
	const char *dot = std::strrchr(type->tp_name, '.');
	return dot != nullptr ? dot + 1 : type->tp_name;
}

int readyType(PyTypeObject *type) {
	if(refused("KALVOREN_REFUSE_TYPE", shortName(type))) {
		PyErr_Format(PyExc_RuntimeError, "type %s refused by the test build", type->tp_name);
		return -1;
	}
	return PyType_Ready(type);
}

int addObject(PyObject *module, const char *name, PyObject *object) {
	if(refused("KALVOREN_REFUSE_ADD", name)) {
		PyErr_Format(PyExc_RuntimeError, "%s refused by the test build", name);
		return -1;
	}
	return PyModule_AddObject(module, name, object);
}

} // namespace

PyRegistrationSteps pyModuleSteps() { return {&readyType, &addObject}; }

} // namespace Kalvoren
