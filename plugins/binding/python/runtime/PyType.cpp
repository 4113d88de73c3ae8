#include "runtime/PyType.h"

#include <vector>

namespace Kalvoren {

void pyConversionError(PyObject *object, const char *name) {
	if(object == nullptr) PyErr_Format(PyExc_TypeError, "%s_get(): can't get %s from None", name, name);
	else PyErr_Format(PyExc_TypeError, "%s_get(): can't get %s from %s", name, name, Py_TYPE(object)->tp_name);
}

void pyNotInitialized(PyObject *object) {
	PyErr_Format(PyExc_ValueError, "%s object is not initialized", _PyType_Name(Py_TYPE(object)));
}

namespace {

struct FallbackStore {
	std::vector<PyFallbackSlot> slots;
	~FallbackStore() {
		for(PyFallbackSlot &slot : slots) {
			if(slot.value != nullptr) slot.destroy(slot.value);
		}
	}
};
thread_local FallbackStore fallbacks;

} // namespace

PyFallbackSlot &pyFallbackSlot(const void *key) {
	for(PyFallbackSlot &slot : fallbacks.slots) {
		if(slot.key == key) return slot;
	}
	return fallbacks.slots.emplace_back(PyFallbackSlot{key, nullptr, nullptr});
}

int pyNoView() {
	PyErr_SetString(PyExc_BufferError, "no view to fill");
	return -1;
}

} // namespace Kalvoren
