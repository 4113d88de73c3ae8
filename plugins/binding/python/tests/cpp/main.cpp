// The C++ tests run inside an embedded interpreter in which the module can be imported.
#include <Python.h>
#include <gtest/gtest.h>

extern "C" PyObject *PyInit_kalvorend();

int main(int argc, char **argv) {
	testing::InitGoogleTest(&argc, argv);
	PyImport_AppendInittab("kalvorend", PyInit_kalvorend);
	Py_InitializeEx(0);
	int ret = RUN_ALL_TESTS();
	Py_FinalizeEx();
	return ret;
}
