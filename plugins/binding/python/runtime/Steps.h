// The two steps through which every layer readies its types and adds its types and constants to
// the module, so that each reports failure the same way. They are PyType_Ready and
// PyModule_AddObject unless the module entry hands over others (the test build's can be told to
// refuse one named type or constant).
#pragma once

#include <Python.h>

namespace Kalvoren {

int pyReadyType(PyTypeObject *type);
int pyAddObject(PyObject *module, const char *name, PyObject *object);

struct PyRegistrationSteps {
	int (*ready)(PyTypeObject *type);
	int (*add)(PyObject *module, const char *name, PyObject *object);
};

// Called by the module entry before any layer runs.
void pyUseRegistrationSteps(const PyRegistrationSteps &steps);

} // namespace Kalvoren
