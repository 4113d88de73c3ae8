#include "runtime/Trampoline.h"

namespace Kalvoren {

namespace {

// What this thread keeps for the wrappers in whose engine calls it runs callbacks.
struct Interruption {
	uint32_t depth = 0;
	PyObject *type = nullptr;
	PyObject *value = nullptr;
	PyObject *traceback = nullptr;
};
thread_local Interruption interruption;

bool isInterruption() { return PyErr_ExceptionMatches(PyExc_SystemExit) || PyErr_ExceptionMatches(PyExc_KeyboardInterrupt); }

} // namespace

void pyCallbackPrintError() {
	if(PyErr_Occurred() == nullptr) return;
	if(isInterruption() && interruption.depth != 0 && interruption.type == nullptr) {
		PyErr_Fetch(&interruption.type, &interruption.value, &interruption.traceback);
		return;
	}
	if(PyErr_ExceptionMatches(PyExc_SystemExit)) {
		// PyErr_PrintEx would exit the process here, under the engine's feet and maybe off the
		// main thread.
		PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
		PyErr_Fetch(&type, &value, &traceback);
		PyErr_NormalizeException(&type, &value, &traceback);
		if(traceback != nullptr && value != nullptr) PyException_SetTraceback(value, traceback);
		PyErr_Display(type, value, traceback);
		Py_XDECREF(type);
		Py_XDECREF(value);
		Py_XDECREF(traceback);
	} else {
		PyErr_PrintEx(0);
	}
	PyErr_Clear();
}

bool pyCallbackInterrupted() { return interruption.type != nullptr; }

PyCallbackCall::PyCallbackCall() : kept_before(interruption.type != nullptr) { interruption.depth++; }

PyCallbackCall::~PyCallbackCall() {
	interruption.depth--;
	// not raised by its wrapper: an outer call raises it, else it is printed as before
	if(interruption.depth == 0 && !kept_before && interruption.type != nullptr) {
		PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
		PyErr_Fetch(&type, &value, &traceback);
		PyErr_Restore(interruption.type, interruption.value, interruption.traceback);
		interruption.type = interruption.value = interruption.traceback = nullptr;
		pyCallbackPrintError();
		PyErr_Restore(type, value, traceback);
	}
}

bool PyCallbackCall::raiseKept() {
	if(kept_before || interruption.type == nullptr) return false;
	PyErr_Restore(interruption.type, interruption.value, interruption.traceback);
	interruption.type = interruption.value = interruption.traceback = nullptr;
	return true;
}

String pyCallbackStrText(PyObject *result) {
	Py_ssize_t size = 0;
	const char *text = PyUnicode_AsUTF8AndSize(result, &size);
	if(text == nullptr) {
		pyCallbackPrintError();
		return String();
	}
	if(static_cast<size_t>(size) >= String::Maxu32) {
		PyErr_SetString(PyExc_OverflowError, "callback text is longer than a String can hold");
		pyCallbackPrintError();
		return String();
	}
	return String(text, static_cast<uint32_t>(size));
}

PyCallbackScope::PyCallbackScope() : state(PyGILState_Ensure()) {
	PyErr_Fetch(&type, &value, &traceback);
}

PyCallbackScope::~PyCallbackScope() {
	if(!pyLockHeld()) return;
	PyErr_Restore(type, value, traceback);
	PyGILState_Release(state);
}

} // namespace Kalvoren
