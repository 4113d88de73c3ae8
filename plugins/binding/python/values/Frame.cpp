#include "values/Frame.h"

#include <Kalvoren/Log.h>

#include "runtime/Registration.h"

namespace Kalvoren {

PyObject *pyText(const String &text) { return PyUnicode_FromString(text.get()); }

PyObject *pyCheckedResult(PyObject *result) {
	if(result != nullptr && PyErr_Occurred()) {
		Py_DECREF(result);
		return nullptr;
	}
	return result;
}

int pyCheckedStatus(int status) {
	if(status == 0 && PyErr_Occurred()) return -1;
	if(status != 0 && !PyErr_Occurred()) pyBadArguments();
	return status == 0 ? 0 : -1;
}

bool pyReadyValueTypes(const char *step, std::span<const ValueTypeRecord> records) {
	for(const ValueTypeRecord &record : records) {
		if(record.setup != nullptr) record.setup();
		if(pyReadyType(record.type) < 0) {
			Log::printf(Log::Error, "%s(): can't init %s type\n", step, record.name);
			return false;
		}
		Py_INCREF(record.type);
	}
	return true;
}

bool pyAddValueTypes(const char *step, PyObject *module, std::span<const ValueTypeRecord> records) {
	for(const ValueTypeRecord &record : records) {
		if(pyAddObject(module, record.name, reinterpret_cast<PyObject *>(record.type)) < 0) {
			Log::printf(Log::Error, "%s(): can't add %s type\n", step, record.name);
			return false;
		}
	}
	return true;
}

bool pySetTypeConstant(PyTypeObject &type, const char *name, PyObject *value) {
	if(value == nullptr) return false;
	int status = PyDict_SetItemString(type.tp_dict, name, value);
	Py_DECREF(value);
	if(status < 0) return false;
	PyType_Modified(&type);
	return true;
}

} // namespace Kalvoren
