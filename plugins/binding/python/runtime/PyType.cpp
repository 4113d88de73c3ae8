#include "runtime/PyType.h"

namespace Kalvoren {

void pyConversionError(PyObject *object, const char *name) {
	if(object == nullptr) PyErr_Format(PyExc_TypeError, "%s_get(): can't get %s from None", name, name);
	else PyErr_Format(PyExc_TypeError, "%s_get(): can't get %s from %s", name, name, Py_TYPE(object)->tp_name);
}

void pyNotInitialized(PyObject *object) {
	PyErr_Format(PyExc_ValueError, "%s object is not initialized", _PyType_Name(Py_TYPE(object)));
}

int pyNoView() {
	PyErr_SetString(PyExc_BufferError, "no view to fill");
	return -1;
}

} // namespace Kalvoren
