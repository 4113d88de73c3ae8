#include "runtime/Steps.h"

namespace Kalvoren {

namespace {

PyRegistrationSteps steps = {&PyType_Ready, &PyModule_AddObject};

// The module's types are static and immutable and live as long as the process, and so does
// everything their dictionaries hold: the cycle collector need not look at those objects (some
// 10,000 descriptors and functions), which it would otherwise walk on every full collection of
// every script and when the interpreter exits. An object that lives for good may go untracked, as
// what it refers to is reachable anyway; each keeps a reference of its own here, since the
// interpreter's deallocators of descriptors take for granted that the object is tracked.
void untrackLifelong(PyTypeObject *type) {
	PyObject *dict = type->tp_dict;
	if(dict == nullptr) return;
	Py_ssize_t position = 0;
	PyObject *key, *value;
	while(PyDict_Next(dict, &position, &key, &value)) {
		if(!PyObject_GC_IsTracked(value)) continue;
		PyObject_GC_UnTrack(value);
		Py_INCREF(value);
	}
	if(PyObject_GC_IsTracked(dict)) {
		PyObject_GC_UnTrack(dict);
		Py_INCREF(dict);
	}
}

} // namespace

int pyReadyType(PyTypeObject *type) {
	int status = steps.ready(type);
	if(status == 0 && !PyType_HasFeature(type, Py_TPFLAGS_HEAPTYPE)) untrackLifelong(type);
	return status;
}

int pyAddObject(PyObject *module, const char *name, PyObject *object) { return steps.add(module, name, object); }

void pyUseRegistrationSteps(const PyRegistrationSteps &given) { steps = given; }

} // namespace Kalvoren
