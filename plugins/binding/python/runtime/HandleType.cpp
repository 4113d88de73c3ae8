/*
 * Untemplated helpers behind HandleType: they set its errors, format a handle's text and find the
 * module type under a script's subclass.
 */
#include "runtime/HandleType.h"

#include <Kalvoren/String.h>

namespace Kalvoren {

PyObject *pyNotReady(const char *name) {
	PyErr_Format(PyExc_SystemError, "%s is used before the module readied it", name);
	return nullptr;
}

PyObject *pyHandleText(const char *name, const HandleBase *handle) {
	static const HandleBase empty;
	// str() passes null for an object whose constructor never ran, so that it still prints.
	if(handle == nullptr) handle = &empty;
	// the address as %p would print it, but the empty handle shows 0x0 rather than "(nil)"
	String text = String::format("%s Valid: %u; Owner: %u; Const: %u; Count: %u; Internal: 0x%llx", name, handle->isValidPtr() ? 1u : 0u,
		handle->isOwnerPtr() ? 1u : 0u, handle->isConstPtr() ? 1u : 0u, handle->getCountPtr(),
		static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handle->getInternalPtr())));
	return PyUnicode_FromStringAndSize(text.get(), text.size());
}

PyTypeObject *pyModuleType(PyObject *object) {
	// Class statements make heap types, the module's are static: for B(A) and A(Blob) the walk
	// passes B and A and stops at Blob, which place() compares with its own type.
	PyTypeObject *type = Py_TYPE(object);
	while(type != nullptr && PyType_HasFeature(type, Py_TPFLAGS_HEAPTYPE)) type = type->tp_base;
	return type;
}

void pyForeignInit(PyObject *object, const char *name) {
	PyErr_Format(PyExc_TypeError, "%s.__init__() cannot initialize a %s object", name, Py_TYPE(object)->tp_name);
}

} // namespace Kalvoren
