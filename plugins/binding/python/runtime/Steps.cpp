#include "runtime/Steps.h"

namespace Kalvoren {

namespace {

PyRegistrationSteps steps = {&PyType_Ready, &PyModule_AddObject};

} // namespace

int pyReadyType(PyTypeObject *type) { return steps.ready(type); }

int pyAddObject(PyObject *module, const char *name, PyObject *object) { return steps.add(module, name, object); }

void pyUseRegistrationSteps(const PyRegistrationSteps &given) { steps = given; }

} // namespace Kalvoren
