// For C++ tests in the embedded interpreter: the pending Python error as text, cleared.
#pragma once

#include <Python.h>

#include <string>

// "<exception type>: <text>", or "" when no error is pending
inline std::string takePythonError() {
	if(!PyErr_Occurred()) return "";
	PyObject *type, *value, *traceback;
	PyErr_Fetch(&type, &value, &traceback);
	PyErr_NormalizeException(&type, &value, &traceback);
	PyObject *text = PyObject_Str(value);
	std::string ret = std::string(reinterpret_cast<PyTypeObject *>(type)->tp_name) + ": " + (text != nullptr ? PyUnicode_AsUTF8(text) : "?");
	Py_XDECREF(text);
	Py_XDECREF(type);
	Py_XDECREF(value);
	Py_XDECREF(traceback);
	PyErr_Clear();
	return ret;
}
