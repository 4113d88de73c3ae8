/*
 * Turns constant records into Python objects and binds them, in order, to a module or a type. The
 * adder gets each value from pyConstantObject; entries bound before a failure stay in place.
 */
#include "runtime/Constant.h"

#include "runtime/Steps.h"

namespace Kalvoren {

PyObject *pyConstantObject(const Constant &constant) {
	switch(constant.kind) {
		case Constant::Kind::Signed: return PyLong_FromLongLong(constant.value.signed_value);
		case Constant::Kind::Unsigned: return PyLong_FromUnsignedLongLong(constant.value.unsigned_value);
		case Constant::Kind::Real: return PyFloat_FromDouble(constant.value.real);
		case Constant::Kind::Text: {
			const char *text = constant.value.text != nullptr ? *constant.value.text : nullptr;
			return PyUnicode_FromString(text != nullptr ? text : "");
		}
		case Constant::Kind::Object: return constant.value.make();
	}
	return nullptr;
}

bool pyAddConstants(PyObject *owner, std::span<const Constant> constants) {
	bool type = PyType_Check(owner);
	for(const Constant &constant : constants) {
		PyObject *value = pyConstantObject(constant);
		if(value == nullptr) return false;
		if(type) {
			int status = PyDict_SetItemString(reinterpret_cast<PyTypeObject *>(owner)->tp_dict, constant.name, value);
			// The dictionary holds its own reference, so ours is dropped on success and failure
			// alike; pyAddObject leaves it to us only on failure.
			Py_DECREF(value);
			if(status < 0) return false;
		} else if(pyAddObject(owner, constant.name, value) < 0) {
			Py_DECREF(value);
			return false;
		}
	}
	// Direct writes to tp_dict bypass the type's attribute cache, which could otherwise keep
	// serving stale lookups.
	if(type && !constants.empty()) PyType_Modified(reinterpret_cast<PyTypeObject *>(owner));
	return true;
}

} // namespace Kalvoren
