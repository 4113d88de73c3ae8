#include "runtime/Wrapper.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <vector>

namespace Kalvoren {

bool pyHoldsObjects(PyObject *exporter) {
	Py_buffer view;
	if(PyObject_GetBuffer(exporter, &view, PyBUF_FORMAT | PyBUF_STRIDES) < 0) {
		PyErr_Clear();
		return false;
	}
	bool objects = view.format != nullptr && std::strchr(view.format, 'O') != nullptr;
	PyBuffer_Release(&view);
	return objects;
}

PyObject *pyUnknownArguments(const char *head, bool constructor, const char *const *lines, size_t count) {
	PyObject *text = constructor ? PyUnicode_FromFormat("%s::%s(): unknown arguments:\n", head, head)
								 : PyUnicode_FromFormat("%s(): unknown arguments:\n", head);
	for(size_t i = 0; i < count && text != nullptr; i++) PyUnicode_AppendAndDel(&text, PyUnicode_FromFormat("%s\n", lines[i]));
	if(text != nullptr) {
		PyErr_SetObject(PyExc_TypeError, text);
		Py_DECREF(text);
	}
	return nullptr;
}

// False only where the interpreter's parser would surely refuse the positional arguments: too
// many or too few of them, a float, str or None for an integer unit, a str or None for a number,
// anything but a str for text, a str or an object without buffer for "y*". Mismatched overloads
// are then passed over without an exception being raised and cleared.
bool pyCanParse(PyObject *args, bool keywords, const char *format, size_t units, size_t required) {
	size_t given = static_cast<size_t>(PyTuple_GET_SIZE(args));
	if(given > units || (!keywords && given < required)) return false;
	const char *unit = format;
	for(size_t i = 0; i < given; i++, unit++) {
		if(*unit == '|') unit++;
		PyObject *arg = PyTuple_GET_ITEM(args, i);
		switch(*unit) {
			case 'b':
			case 'h':
			case 'H':
			case 'i':
			case 'I':
			case 'L':
			case 'K':
			case 'n':
				if(PyFloat_Check(arg) || PyUnicode_Check(arg) || arg == Py_None) return false;
				break;
			case 'f':
			case 'd':
				if(PyUnicode_Check(arg) || arg == Py_None) return false;
				break;
			case 's':
				if(!PyUnicode_Check(arg)) return false;
				break;
			case 'y':
				if(PyUnicode_Check(arg) || !PyObject_CheckBuffer(arg)) return false;
				unit++;
				break;
			default:
				break;
		}
	}
	return true;
}

// Any int from -2^63 to 2^64-1, so that every address a getter returns can be passed back.
bool pyAddressArgument(PyObject *object, uintptr_t &address) {
	PyObject *number = PyNumber_Index(object);
	if(number == nullptr) return false;
	int overflow = 0;
	long long value = PyLong_AsLongLongAndOverflow(number, &overflow);
	if(overflow == 0) {
		address = static_cast<uintptr_t>(value);
	} else if(overflow > 0) {
		unsigned long long unsigned_value = PyLong_AsUnsignedLongLong(number);
		if(unsigned_value == ULLONG_MAX && PyErr_Occurred() != nullptr) {
			Py_DECREF(number);
			return false;
		}
		address = static_cast<uintptr_t>(unsigned_value);
	} else {
		PyErr_SetString(PyExc_OverflowError, "address out of range");
	}
	Py_DECREF(number);
	return overflow >= 0 && PyErr_Occurred() == nullptr;
}

// The str's text as wide characters, as the interpreter's retired "u" unit took it: any str,
// no embedded NUL. Freed with PyMem_Free.
wchar_t *pyWideArgument(PyObject *object) {
	if(!PyUnicode_Check(object)) return nullptr;
	Py_ssize_t size = 0;
	wchar_t *text = PyUnicode_AsWideCharString(object, &size);
	if(text == nullptr) return nullptr;
	if(std::wcslen(text) != static_cast<size_t>(size)) {
		PyMem_Free(text);
		PyErr_SetString(PyExc_ValueError, "embedded null character");
		return nullptr;
	}
	return text;
}

// An out-pointer's value reaches the script through a list given in its place.
bool pyStoreOut(PyObject *target, PyObject *value) {
	if(value == nullptr) return false;
	PyObject *items = PyList_New(1);
	if(items == nullptr) {
		Py_DECREF(value);
		return false;
	}
	PyList_SET_ITEM(items, 0, value);
	int status = PyList_SetSlice(target, 0, PY_SSIZE_T_MAX, items);
	Py_DECREF(items);
	return status == 0;
}

namespace {

std::vector<const char *> &addressHeads() {
	static std::vector<const char *> heads;
	return heads;
}

} // namespace

void pyMarkAddressHead(const char *head) { addressHeads().push_back(head); }

std::span<const char *const> pyAddressHeads() { return addressHeads(); }

PyObject *pyStringResult(const String &string) { return PyUnicode_DecodeUTF8(string.get(), string.size(), nullptr); }

} // namespace Kalvoren
