/*
 * Raises the module's conversion errors and keeps, per thread, the storage in which failed
 * conversions build their fallback objects.
 */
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
			// The storage is raw memory, so a living object is ended by hand before its room is
			// freed with the alignment it was allocated with.
			if(slot.destroy != nullptr) slot.destroy(slot.storage);
			::operator delete(slot.storage, std::align_val_t(slot.align));
		}
	}
};
thread_local FallbackStore fallbacks;

} // namespace

PyFallbackSlot &pyFallbackSlot(const void *key, std::size_t size, std::size_t align) {
	for(PyFallbackSlot &slot : fallbacks.slots) {
		if(slot.key == key) return slot;
	}
	// The room lies outside the vector, so objects stay put as slots grow; the returned slot
	// reference lasts only until this thread adds another.
	void *storage = ::operator new(size, std::align_val_t(align));
	return fallbacks.slots.emplace_back(PyFallbackSlot{key, storage, align, nullptr});
}

int pyNoView() {
	PyErr_SetString(PyExc_BufferError, "no view to fill");
	return -1;
}

} // namespace Kalvoren
