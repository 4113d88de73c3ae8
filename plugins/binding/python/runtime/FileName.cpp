#include "runtime/FileName.h"

#include "runtime/Trampoline.h"

#include <cstring>

namespace Kalvoren {

namespace {

// A type's __fspath__, looked up as os.fspath does (on the type), without raising for a type that
// has none: a borrowed reference, or null.
PyObject *fileSystemPath(PyObject *object) {
	static PyObject *name = PyUnicode_InternFromString("__fspath__");
	if(name == nullptr) {
		PyErr_Clear();
		return nullptr;
	}
	return _PyType_Lookup(Py_TYPE(object), name);
}

// What the object's __fspath__ gives, called as os.fspath calls it; null with what it raised.
PyObject *callFileSystemPath(PyObject *object, PyObject *method) {
	// a function of the class takes the object itself, without a bound method made for the call
	if(PyFunction_Check(method)) return PyObject_CallOneArg(method, object);
	PyObject *bound = nullptr;
	if(descrgetfunc get = Py_TYPE(method)->tp_descr_get) bound = get(method, object, reinterpret_cast<PyObject *>(Py_TYPE(object)));
	else bound = Py_NewRef(method);
	if(bound == nullptr) return nullptr;
	PyObject *path = PyObject_CallNoArgs(bound);
	Py_DECREF(bound);
	return path;
}

} // namespace

bool pyWholeFileName(const char *text, size_t size) {
	if(std::memchr(text, '\0', size) == nullptr) [[likely]] return true;
	PyErr_SetString(PyExc_ValueError, "embedded null byte");
	return false;
}

PyNameOutcome pyFileName(PyObject *object, PyObject *&held, const char *&text) {
	if(PyUnicode_Check(object) && PyUnicode_IS_READY(object) && PyUnicode_IS_ASCII(object)) [[likely]] {
		text = static_cast<const char *>(PyUnicode_DATA(object));
		if(!pyWholeFileName(text, static_cast<size_t>(PyUnicode_GET_LENGTH(object)))) return PyNameOutcome::Refused;
		held = Py_NewRef(object);
		return PyNameOutcome::Taken;
	}
	PyObject *path = nullptr;
	if(PyUnicode_Check(object) || PyBytes_Check(object)) {
		path = Py_NewRef(object);
	} else if(PyObject *method = fileSystemPath(object)) {
		// the call may drop the type's last reference to the method
		Py_INCREF(method);
		path = callFileSystemPath(object, method);
		Py_DECREF(method);
		if(path == nullptr) return PyNameOutcome::Refused;
		if(!PyUnicode_Check(path) && !PyBytes_Check(path)) {
			PyErr_Format(PyExc_TypeError, "expected %.200s.__fspath__() to return str or bytes, not %.200s", Py_TYPE(object)->tp_name, Py_TYPE(path)->tp_name);
			Py_DECREF(path);
			return PyNameOutcome::Refused;
		}
	} else {
		return PyNameOutcome::NoName;
	}
	PyObject *bytes = path;
	if(PyUnicode_Check(path)) {
		bytes = PyUnicode_EncodeFSDefault(path);
		Py_DECREF(path);
		// a str without a form in the encoding, as running out of memory, ends the call
		if(bytes == nullptr) return PyNameOutcome::Refused;
	}
	if(!pyWholeFileName(PyBytes_AS_STRING(bytes), static_cast<size_t>(PyBytes_GET_SIZE(bytes)))) {
		Py_DECREF(bytes);
		return PyNameOutcome::Refused;
	}
	held = bytes;
	text = PyBytes_AS_STRING(bytes);
	return PyNameOutcome::Taken;
}

PyKeptError::~PyKeptError() {
	// a thread that the finalising interpreter ends unwinds through here without the lock
	if(type != nullptr && pyLockHeld()) {
		Py_DECREF(type);
		Py_XDECREF(value);
		Py_XDECREF(traceback);
	}
}

namespace {

// What a list of names takes, for its errors.
constexpr const char *listed_names = "str, bytes, os.PathLike or String";

// One name of a list, String objects among them: a String's text is copied, as another thread may
// change it while the call runs without the interpreter lock.
bool listedName(PyObject *object, PyStringOf stringOf, PyObject *&held, const char *&text) {
	if(const String *string = stringOf(object)) {
		if(!pyWholeFileName(string->get(), string->size())) return false;
		held = PyBytes_FromStringAndSize(string->get(), string->size());
		text = held != nullptr ? PyBytes_AS_STRING(held) : nullptr;
		return held != nullptr;
	}
	if(PyErr_Occurred() != nullptr) return false;
	if(pyFileName(object, held, text) == PyNameOutcome::Taken) return true;
	if(PyErr_Occurred() == nullptr) PyErr_Format(PyExc_TypeError, "expected %s items, not %.200s", listed_names, Py_TYPE(object)->tp_name);
	return false;
}

} // namespace

bool pyFileNames(PyObject *object, Array<PyObject *> &held, FileNameList &names, PyStringOf stringOf) {
	if(object == Py_None) return true;
	// a list's items are taken from a copy, which an __fspath__ of an item cannot change
	PyObject *items = nullptr;
	if(PyList_Check(object)) {
		items = PyList_AsTuple(object);
	} else if(PyTuple_Check(object)) {
		items = Py_NewRef(object);
	} else if(PyUnicode_Check(object) || PyBytes_Check(object) || fileSystemPath(object) != nullptr || stringOf(object) != nullptr) {
		items = PyTuple_Pack(1, object);
	} else {
		if(PyErr_Occurred() == nullptr) PyErr_Format(PyExc_TypeError, "expected %s, or a list or tuple of them, not %.200s", listed_names, Py_TYPE(object)->tp_name);
		return false;
	}
	if(items == nullptr) return false;
	uint32_t size = static_cast<uint32_t>(PyTuple_GET_SIZE(items));
	bool done = held.reserve(size) && names.reserve(size);
	if(!done) PyErr_NoMemory();
	for(uint32_t i = 0; done && i < size; i++) {
		PyObject *name = nullptr;
		const char *text = nullptr;
		done = listedName(PyTuple_GET_ITEM(items, i), stringOf, name, text);
		if(done) {
			held.append(name);
			names.append(text);
		}
	}
	Py_DECREF(items);
	return done;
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
