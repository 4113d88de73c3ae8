/*
 * Serves small number helpers to Python by testing a positional tuple against a list of argument
 * kinds, converting it to C++ values and wrapping the answer as a Python object. A kind pairs a
 * type test with a conversion; a wrapper names its kinds and hands a lambda to the shared call
 * template, which does the rest. Errors travel as the interpreter's pending exception, so a lambda
 * that refuses its operands sets one and its return value is dropped.
 */
#include "runtime/ModuleFunctions.h"

#include <Kalvoren/math/Scalar.h>
#include "runtime/Conversions.h"

#include <tuple>
#include <utility>

namespace Kalvoren {

namespace {

// Argument kinds: which objects a position takes (int means the int-subclass flag, so bool passes;
// float the float type or a subclass) and how they convert. The unsigned kind takes 0 to 2^32-1
// and raises OverflowError outside.
struct Unsigned {
	using Type = uint32_t;
	static bool accepts(PyObject *object) { return PyLong_Check(object); }
	static Type convert(PyObject *object) { return pyLong_AsUint32(object); }
};
struct Integer {
	using Type = int64_t;
	static bool accepts(PyObject *object) { return PyLong_Check(object); }
	// PyLong_AsLongLong returns -1 for a real -1 and for a failure alike, which is why call asks
	// PyErr_Occurred. An int of 2^63 passes accepts and raises OverflowError here.
	static Type convert(PyObject *object) { return PyLong_AsLongLong(object); }
};
struct Real {
	using Type = double;
	static bool accepts(PyObject *object) { return PyFloat_Check(object); }
	static Type convert(PyObject *object) { return PyFloat_AsDouble(object); }
};

PyObject *result(bool value) { return PyBool_FromLong(value ? 1 : 0); }
PyObject *result(uint32_t value) { return PyLong_FromUnsignedLong(value); }
PyObject *result(int64_t value) { return PyLong_FromLongLong(value); }
PyObject *result(double value) { return PyFloat_FromDouble(value); }

template <class... Kinds> bool accepts(PyObject *args) {
	// The count comes first because PyTuple_GET_ITEM does no bounds check.
	if(PyTuple_GET_SIZE(args) != static_cast<Py_ssize_t>(sizeof...(Kinds))) return false;
	return [&]<size_t... Index>(std::index_sequence<Index...>) {
		return (Kinds::accepts(PyTuple_GET_ITEM(args, Index)) && ...);
	}(std::index_sequence_for<Kinds...>{});
}

// The exact count and every argument's kind are tested before anything converts; conversions stop
// at the first error, and so does a function that refuses its operands.
template <class... Kinds, class Function> PyObject *call(PyObject *args, Function function) {
	if(!accepts<Kinds...>(args)) return pyBadArguments();
	return [&]<size_t... Index>(std::index_sequence<Index...>) -> PyObject * {
		std::tuple<typename Kinds::Type...> values;
		// The fold over && runs left to right and stops at the first false, so no conversion runs
		// with an exception pending. An exception already set on entry would count as a failed
		// conversion.
		bool converted = ((std::get<Index>(values) = Kinds::convert(PyTuple_GET_ITEM(args, Index)), !PyErr_Occurred()) && ...);
		if(!converted) return nullptr;
		auto value = function(std::get<Index>(values)...);
		if(PyErr_Occurred()) return nullptr;
		return result(value);
	}(std::index_sequence_for<Kinds...>{});
}

PyObject *ispot(PyObject *, PyObject *args) {
	return call<Unsigned>(args, [](uint32_t value) { return Kalvoren::ispot(value); });
}

PyObject *isaligned(PyObject *, PyObject *args) {
	return call<Unsigned, Unsigned>(args, [](uint32_t value, uint32_t alignment) { return Kalvoren::isaligned(value, alignment); });
}

PyObject *npot(PyObject *, PyObject *args) {
	return call<Unsigned>(args, [](uint32_t value) {
		// 2^31 = 2147483648 is itself a power of two and passes; 2147483649 raises.
		if(value > 0x80000000u) PyErr_Format(PyExc_OverflowError, "npot(): no 32-bit power of two is at least %u", value);
		return Kalvoren::npot(value);
	});
}

PyObject *align(PyObject *, PyObject *args) {
	return call<Unsigned, Unsigned>(args, [](uint32_t value, uint32_t alignment) { return Kalvoren::align(value, alignment); });
}

PyObject *udiv(PyObject *, PyObject *args) {
	return call<Unsigned, Unsigned>(args, [](uint32_t a, uint32_t b) {
		if(b == 0) PyErr_SetString(PyExc_ZeroDivisionError, "udiv(): division by zero");
		return Kalvoren::udiv(a, b);
	});
}

// three ints or three floats, never mixed
PyObject *clamp(PyObject *, PyObject *args) {
	// Tested apart from call, which would answer a mismatch with pyBadArguments before the floats
	// were tried. clamp(5, 0, 3) goes this way; clamp(5, 0.0, 3.0) fits neither set and is refused
	// by the call below.
	if(accepts<Integer, Integer, Integer>(args)) {
		return call<Integer, Integer, Integer>(args, [](int64_t v, int64_t lo, int64_t hi) { return Kalvoren::clamp(v, lo, hi); });
	}
	return call<Real, Real, Real>(args, [](double v, double lo, double hi) { return Kalvoren::clamp(v, lo, hi); });
}

PyObject *saturate(PyObject *, PyObject *args) {
	return call<Real>(args, [](double x) { return Kalvoren::saturate(x); });
}

PyObject *lerp(PyObject *, PyObject *args) {
	return call<Real, Real, Real>(args, [](double a, double b, double k) { return Kalvoren::lerp(a, b, k); });
}

// No empty entry closes this table: the span made from it carries the length, so a reader must
// stop by size.
const PyMethodDef module_functions[] = {
	{"ispot", ispot, METH_VARARGS, ""},
	{"isaligned", isaligned, METH_VARARGS, ""},
	{"npot", npot, METH_VARARGS, ""},
	{"align", align, METH_VARARGS, ""},
	{"udiv", udiv, METH_VARARGS, ""},
	{"clamp", clamp, METH_VARARGS, ""},
	{"saturate", saturate, METH_VARARGS, ""},
	{"lerp", lerp, METH_VARARGS, ""},
};

} // namespace

std::span<const PyMethodDef> pyModuleFunctions() { return module_functions; }

} // namespace Kalvoren
