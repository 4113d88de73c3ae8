/* The bare calls that benchmarks/call_overhead.py measures the wrappers against: a type with one
   method of each kind of flags, doing the least such a method can do. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

static PyObject *bare_none(PyObject *self, PyObject *unused) { return PyLong_FromLong(1); }

static PyObject *bare_value(PyObject *self, PyObject *args, PyObject *kwargs) {
	static char *names[] = {"value", NULL};
	int value = 0;
	if(!PyArg_ParseTupleAndKeywords(args, kwargs, "i", names, &value)) return NULL;
	return PyLong_FromLong(value);
}

static PyMethodDef bare_methods[] = {
	{"none", bare_none, METH_NOARGS, ""},
	{"value", (PyCFunction)(void (*)(void))bare_value, METH_VARARGS | METH_KEYWORDS, ""},
	{NULL, NULL, 0, NULL},
};

static PyTypeObject bare_type = {
	PyVarObject_HEAD_INIT(NULL, 0)
	.tp_name = "kalvoren_bench.Bare",
	.tp_basicsize = sizeof(PyObject),
	.tp_flags = Py_TPFLAGS_IMMUTABLETYPE,
	.tp_new = PyType_GenericNew,
	.tp_methods = bare_methods,
};

static PyModuleDef bench_module = {PyModuleDef_HEAD_INIT, "kalvoren_bench", "", -1, NULL};

PyMODINIT_FUNC PyInit_kalvoren_bench(void) {
	if(PyType_Ready(&bare_type) < 0) return NULL;
	PyObject *module = PyModule_Create(&bench_module);
	if(module == NULL) return NULL;
	Py_INCREF(&bare_type);
	if(PyModule_AddObject(module, "Bare", (PyObject *)&bare_type) < 0) {
		Py_DECREF(&bare_type);
		Py_DECREF(module);
		return NULL;
	}
	return module;
}
