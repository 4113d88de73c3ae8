/*
 * Forwards to CPython and returns its status unchanged.
 */
#include "runtime/Registration.h"

namespace Kalvoren {

int pyReadyType(PyTypeObject *type) { return PyType_Ready(type); }

// Takes over the caller's reference only on success.
int pyAddObject(PyObject *module, const char *name, PyObject *object) {
	return PyModule_AddObject(module, name, object);
}

} // namespace Kalvoren
