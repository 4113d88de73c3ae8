/* The bare calls that benchmarks/call_overhead.py measures the wrappers against: a type with one
   method of each kind of flags and a property, doing the least such a member can do, and the same search as
   String.find over the same text. Each method taking arguments comes twice: with METH_VARARGS |
   METH_KEYWORDS and the interpreter's parser, and with METH_FASTCALL | METH_KEYWORDS and the
   parse a hand-written method does (the positional arguments as they come, keywords by name). */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <limits.h>
#include <pthread.h>
#include <string.h>

static const char text[] = "hello world";
#define TEXT_LENGTH (sizeof(text) - 1)
#define NOT_FOUND 0xffffffffu

static PyObject *bare_none(PyObject *self, PyObject *unused) { return PyLong_FromLong(1); }

/* A read-only property doing the least: the peer of an accessor row's property. */
static PyObject *bare_get_none(PyObject *self, void *unused) { return PyLong_FromLong(1); }

/* The number a static getter hands out (App.getVersion's, given by the benchmark), so that both
   sides build the same int. */
static unsigned long static_number = 1;

static PyObject *bare_number_static(PyObject *self, PyObject *unused) { return PyLong_FromUnsignedLong(static_number); }

static PyObject *bare_set_number(PyObject *self, PyObject *arg) {
	static_number = PyLong_AsUnsignedLong(arg);
	if(static_number == (unsigned long)-1 && PyErr_Occurred()) return NULL;
	Py_RETURN_NONE;
}

/* What a task pool's getter does: read a count under the pool's own mutex. */
static pthread_mutex_t pool_mutex = PTHREAD_MUTEX_INITIALIZER;
static unsigned int pool_threads = 0;

static PyObject *bare_pool_count(PyObject *self, PyObject *unused) {
	unsigned int count;
	pthread_mutex_lock(&pool_mutex);
	count = pool_threads;
	pthread_mutex_unlock(&pool_mutex);
	return PyLong_FromUnsignedLong(count);
}

/* What waiting on an idle pool does: let the interpreter lock go, see under the pool's mutex that
   nothing runs, take the lock again. */
static PyObject *bare_wait_idle(PyObject *self, PyObject *unused) {
	int idle;
	Py_BEGIN_ALLOW_THREADS
	pthread_mutex_lock(&pool_mutex);
	idle = pool_threads == 0;
	pthread_mutex_unlock(&pool_mutex);
	Py_END_ALLOW_THREADS
	return PyBool_FromLong(idle);
}

static PyObject *bare_none_unlocked(PyObject *self, PyObject *unused) {
	long value;
	Py_BEGIN_ALLOW_THREADS
	value = 1;
	Py_END_ALLOW_THREADS
	return PyLong_FromLong(value);
}

/* Fills given[] with the arguments by position and by name; absent optional ones stay NULL. */
static int unpack(PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames, const char *const *names, Py_ssize_t count,
	Py_ssize_t required, PyObject **given) {
	Py_ssize_t i, k, keywords = kwnames == NULL ? 0 : PyTuple_GET_SIZE(kwnames);
	if(nargs + keywords > count) {
		PyErr_SetString(PyExc_TypeError, "too many arguments");
		return 0;
	}
	for(i = 0; i < nargs; i++) given[i] = args[i];
	for(k = 0; k < keywords; k++) {
		PyObject *name = PyTuple_GET_ITEM(kwnames, k);
		for(i = nargs; i < count; i++) {
			if(PyUnicode_CompareWithASCIIString(name, names[i]) == 0) break;
		}
		if(i == count || given[i] != NULL) {
			PyErr_Format(PyExc_TypeError, "unexpected keyword argument '%U'", name);
			return 0;
		}
		given[i] = args[nargs + k];
	}
	for(i = 0; i < required; i++) {
		if(given[i] == NULL) {
			PyErr_Format(PyExc_TypeError, "missing argument '%s'", names[i]);
			return 0;
		}
	}
	return 1;
}

static PyObject *position(const char *found) { return PyLong_FromUnsignedLong(found != NULL ? (unsigned long)(found - text) : NOT_FOUND); }

static PyObject *search_char(unsigned char c, unsigned int pos) {
	return position(pos < TEXT_LENGTH ? memchr(text + pos, c, TEXT_LENGTH - pos) : NULL);
}

static PyObject *search_text(const char *str, unsigned int pos) { return position(pos <= TEXT_LENGTH ? strstr(text + pos, str) : NULL); }

static PyObject *bare_value(PyObject *self, PyObject *args, PyObject *kwargs) {
	static char *names[] = {"value", NULL};
	int value = 0;
	if(!PyArg_ParseTupleAndKeywords(args, kwargs, "i", names, &value)) return NULL;
	return PyLong_FromLong(value);
}

static PyObject *bare_value_fast(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
	static const char *const names[] = {"value"};
	PyObject *given[1] = {NULL};
	if(!unpack(args, nargs, kwnames, names, 1, 1, given)) return NULL;
	long value = PyLong_AsLong(given[0]);
	if(value == -1 && PyErr_Occurred()) return NULL;
	if(value < INT_MIN || value > INT_MAX) {
		PyErr_SetString(PyExc_OverflowError, "signed integer is out of range");
		return NULL;
	}
	return PyLong_FromLong(value);
}

static PyObject *bare_find(PyObject *self, PyObject *args, PyObject *kwargs) {
	static char *names[] = {"c", "pos", NULL};
	unsigned char c = 0;
	unsigned int pos = 0;
	if(!PyArg_ParseTupleAndKeywords(args, kwargs, "b|I", names, &c, &pos)) return NULL;
	return search_char(c, pos);
}

static PyObject *bare_find_fast(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
	static const char *const names[] = {"c", "pos"};
	PyObject *given[2] = {NULL, NULL};
	if(!unpack(args, nargs, kwnames, names, 2, 1, given)) return NULL;
	long c = PyLong_AsLong(given[0]);
	if(c == -1 && PyErr_Occurred()) return NULL;
	if(c < 0 || c > UCHAR_MAX) {
		PyErr_SetString(PyExc_OverflowError, "unsigned byte integer is out of range");
		return NULL;
	}
	unsigned long pos = 0;
	if(given[1] != NULL) {
		pos = PyLong_AsUnsignedLongMask(given[1]);
		if(pos == (unsigned long)-1 && PyErr_Occurred()) return NULL;
	}
	return search_char((unsigned char)c, (unsigned int)pos);
}

static PyObject *bare_find_text(PyObject *self, PyObject *args, PyObject *kwargs) {
	static char *names[] = {"str", "pos", NULL};
	const char *str = NULL;
	unsigned int pos = 0;
	if(!PyArg_ParseTupleAndKeywords(args, kwargs, "s|I", names, &str, &pos)) return NULL;
	return search_text(str, pos);
}

static PyObject *bare_find_text_fast(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
	static const char *const names[] = {"str", "pos"};
	PyObject *given[2] = {NULL, NULL};
	if(!unpack(args, nargs, kwnames, names, 2, 1, given)) return NULL;
	if(!PyUnicode_Check(given[0])) {
		PyErr_SetString(PyExc_TypeError, "str expected");
		return NULL;
	}
	Py_ssize_t length = 0;
	const char *str = PyUnicode_AsUTF8AndSize(given[0], &length);
	if(str == NULL) return NULL;
	if(strlen(str) != (size_t)length) {
		PyErr_SetString(PyExc_ValueError, "embedded null character");
		return NULL;
	}
	unsigned long pos = 0;
	if(given[1] != NULL) {
		pos = PyLong_AsUnsignedLongMask(given[1]);
		if(pos == (unsigned long)-1 && PyErr_Occurred()) return NULL;
	}
	return search_text(str, (unsigned int)pos);
}

#define KEYWORDS(function) (PyCFunction)(void (*)(void))(function)

static PyMethodDef bare_methods[] = {
	{"none", bare_none, METH_NOARGS, ""},
	{"noneStatic", bare_none, METH_NOARGS | METH_STATIC, ""},
	{"noneUnlocked", bare_none_unlocked, METH_NOARGS, ""},
	{"waitIdle", bare_wait_idle, METH_NOARGS, ""},
	{"numberStatic", bare_number_static, METH_NOARGS | METH_STATIC, ""},
	{"setNumber", bare_set_number, METH_O | METH_STATIC, ""},
	{"poolCount", bare_pool_count, METH_NOARGS, ""},
	{"value", KEYWORDS(bare_value), METH_VARARGS | METH_KEYWORDS, ""},
	{"valueFast", KEYWORDS(bare_value_fast), METH_FASTCALL | METH_KEYWORDS, ""},
	{"find", KEYWORDS(bare_find), METH_VARARGS | METH_KEYWORDS, ""},
	{"findFast", KEYWORDS(bare_find_fast), METH_FASTCALL | METH_KEYWORDS, ""},
	{"findText", KEYWORDS(bare_find_text), METH_VARARGS | METH_KEYWORDS, ""},
	{"findTextFast", KEYWORDS(bare_find_text_fast), METH_FASTCALL | METH_KEYWORDS, ""},
	{NULL, NULL, 0, NULL},
};

static PyGetSetDef bare_getsets[] = {
	{"one", bare_get_none, NULL, "", NULL},
	{NULL, NULL, NULL, NULL, NULL},
};

static PyTypeObject bare_type = {
	PyVarObject_HEAD_INIT(NULL, 0)
	.tp_name = "kalvoren_bench.Bare",
	.tp_basicsize = sizeof(PyObject),
	.tp_flags = Py_TPFLAGS_IMMUTABLETYPE,
	.tp_new = PyType_GenericNew,
	.tp_methods = bare_methods,
	.tp_getset = bare_getsets,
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
