// For C++ tests over the module's types: the module imported once per suite, no Python error left
// pending after a test, owned references released at the end of their scope, and Python
// expressions evaluated.
#pragma once

#include <Python.h>
#include <gtest/gtest.h>

#include "tests/cpp/PythonError.h"

namespace Kalvoren {

class ModuleTest : public testing::Test {
protected:
	static void SetUpTestSuite() {
		module = PyImport_ImportModule("kalvorend");
		ASSERT_NE(module, nullptr) << takePythonError();
	}
	static void TearDownTestSuite() { Py_CLEAR(module); }
	void TearDown() override { EXPECT_EQ(takePythonError(), ""); }

	static inline PyObject *module = nullptr;
};

// an owned reference that is released at the end of the test
struct Object {
	PyObject *object;
	explicit Object(PyObject *made) : object(made) {}
	~Object() { Py_XDECREF(object); }
	Object(const Object &) = delete;
	Object &operator=(const Object &) = delete;
	operator PyObject *() const { return object; }
};

// a new reference to the value of an expression, evaluated with the builtins in a namespace of its
// own; null with the error pending when it raised
inline PyObject *evaluate(const char *expression) {
	Object globals(PyDict_New());
	PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
	return PyRun_String(expression, Py_eval_input, globals, globals);
}

} // namespace Kalvoren
