/*
 * Does the parts of wrapping that need no template: it places a call's Python arguments on a
 * form's units, converts addresses and wide text, hands back out-values and builds the TypeError
 * text. The wrapper templates first gather objects into the given array, which holds borrowed
 * references, then convert them unit by unit. A gathering refusal leaves no exception, so the next
 * form can be tried. Heads of address-taking methods collect in one shared list as the module
 * loads.
 */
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

// Returns null in every case, so a caller can return it directly. If building the text fails, text
// becomes null, the loop stops and that failure's exception stays pending instead of the
// TypeError.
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

PyObject *PyArguments::keyword(const char *name) const {
	if(dict != nullptr) return PyDict_GetItemString(dict, name);
	size_t given = keywords();
	for(size_t i = 0; i < given; i++) {
		// Keyword values follow the positional ones: with count 2, the first keyword's value is
		// values[2].
		if(PyUnicode_CompareWithASCIIString(PyTuple_GET_ITEM(names, i), name) == 0) return values[count + i];
	}
	return nullptr;
}

namespace {

// Places a keyword's value on the unit that it names: false where none is named, or one given by
// position.
bool placeKeyword(PyObject *key, PyObject *value, char *const *names, size_t units, size_t count, PyObject **given) {
	if(!PyUnicode_Check(key)) return false;
	const char *name = PyUnicode_AsUTF8(key);
	if(name == nullptr) {
		PyErr_Clear();
		return false;
	}
	size_t unit = 0;
	while(unit < units && std::strcmp(names[unit], name) != 0) unit++;
	if(unit < count || unit == units) return false;
	given[unit] = value;
	return true;
}

} // namespace

bool pyGatherArguments(const PyArguments &args, char *const *names, size_t units, size_t required, PyObject **given) {
	size_t count = args.count;
	if(count > units) return false;
	for(size_t i = 0; i < count; i++) given[i] = args.values[i];
	// Keywords fill only the units they name, so the rest must be null beforehand to read as left
	// out.
	for(size_t i = count; i < units; i++) given[i] = nullptr;
	size_t keywords = args.keywords();
	if(keywords != 0) {
		// With 3 units, 2 positional arguments and 2 keywords are refused here, as 4 exceeds 3.
		if(count + keywords > units) return false;
		if(args.dict != nullptr) {
			Py_ssize_t position = 0;
			PyObject *key = nullptr, *value = nullptr;
			while(PyDict_Next(args.dict, &position, &key, &value)) {
				if(!placeKeyword(key, value, names, units, count, given)) return false;
			}
		} else {
			for(size_t i = 0; i < keywords; i++) {
				if(!placeKeyword(PyTuple_GET_ITEM(args.names, i), args.values[count + i], names, units, count, given)) return false;
			}
		}
	}
	for(size_t i = 0; i < required; i++) {
		if(given[i] == nullptr) return false;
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
		// A negative int wraps: -1 becomes the highest address.
		address = static_cast<uintptr_t>(value);
	} else if(overflow > 0) {
		unsigned long long unsigned_value = PyLong_AsUnsignedLongLong(number);
		// ULLONG_MAX is both a valid address and the error value, so only a pending exception
		// tells 2^64-1 from 2^64.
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
	// The size counts past an inner NUL, where wcslen stops: "a\0b" gives 3 against 1.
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
	// The list now owns value, so releasing items is enough on both outcomes below.
	PyList_SET_ITEM(items, 0, value);
	int status = PyList_SetSlice(target, 0, PY_SSIZE_T_MAX, items);
	Py_DECREF(items);
	return status == 0;
}

namespace {

// Built on first use, because marks are made by static initialisers that may run before this
// file's own. Only the pointers are kept, so each head must outlive the list.
std::vector<const char *> &addressHeads() {
	static std::vector<const char *> heads;
	return heads;
}

} // namespace

void pyMarkAddressHead(const char *head) { addressHeads().push_back(head); }

std::span<const char *const> pyAddressHeads() { return addressHeads(); }

PyObject *pyStringResult(const String &string) { return PyUnicode_DecodeUTF8(string.get(), string.size(), nullptr); }

} // namespace Kalvoren
