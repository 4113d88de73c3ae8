#include "runtime/FileName.h"

#include <cstring>

namespace Kalvoren {

namespace {

// A type's __fspath__, looked up as os.fspath does, without raising for a type that has none.
bool hasFileSystemPath(PyObject *object) {
	static PyObject *name = PyUnicode_InternFromString("__fspath__");
	if(name == nullptr) {
		PyErr_Clear();
		return false;
	}
	return _PyType_Lookup(Py_TYPE(object), name) != nullptr;
}

} // namespace

bool pyFileName(PyObject *object, PyObject *&held, const char *&text) {
	// a NUL would cut the name short, and the engine would open another file
	if(PyUnicode_Check(object) && PyUnicode_IS_READY(object) && PyUnicode_IS_ASCII(object)) {
		text = static_cast<const char *>(PyUnicode_DATA(object));
		if(std::strlen(text) != static_cast<size_t>(PyUnicode_GET_LENGTH(object))) return false;
		held = Py_NewRef(object);
		return true;
	}
	if(!PyUnicode_Check(object) && !PyBytes_Check(object) && !hasFileSystemPath(object)) return false;
	PyObject *path = PyOS_FSPath(object);
	PyObject *bytes = nullptr;
	if(path != nullptr && PyUnicode_Check(path)) bytes = PyUnicode_EncodeFSDefault(path);
	else if(path != nullptr) bytes = Py_NewRef(path);
	Py_XDECREF(path);
	if(bytes != nullptr && std::strlen(PyBytes_AS_STRING(bytes)) != static_cast<size_t>(PyBytes_GET_SIZE(bytes))) Py_CLEAR(bytes);
	if(bytes == nullptr) {
		PyErr_Clear();
		return false;
	}
	held = bytes;
	text = PyBytes_AS_STRING(bytes);
	return true;
}

PyObject *pyFileNameText(const char *name, size_t size) {
	return PyUnicode_DecodeFSDefaultAndSize(name != nullptr ? name : "", name != nullptr ? static_cast<Py_ssize_t>(size) : 0);
}

PyObject *PyType<FileNameTexts>::make(const FileNameTexts &texts) {
	PyObject *tuple = PyTuple_New(texts.names.size());
	for(uint32_t i = 0; tuple != nullptr && i < texts.names.size(); i++) {
		const String &name = texts.names.get()[i];
		PyObject *item = pyFileNameText(name.get(), name.size());
		if(item == nullptr) Py_CLEAR(tuple);
		else PyTuple_SET_ITEM(tuple, i, item);
	}
	return tuple;
}

} // namespace Kalvoren
