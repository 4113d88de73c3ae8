// Argument forms that the quaternion, matrix and bound types share: results that give way to a
// pending conversion error and numbers read from the argument tuple.
#pragma once

#include "values/ElementBuffer.h"
#include "values/Frame.h"


namespace Kalvoren {

// A new object of the engine value's Python type, or null when a conversion left an error pending.
template <class Value> PyObject *pyMade(const Value &value) {
	if(PyErr_Occurred()) return nullptr;
	return PyType<Value>::make(value);
}

// The positional arguments, when there are exactly Count and every one is a number (an item that is
// not leaves the conversion's TypeError pending and the call fails with it).
template <class Element, uint32_t Count> bool pyTupleNumbers(PyObject *args, Element (&values)[Count]) {
	if(PyTuple_GET_SIZE(args) != static_cast<Py_ssize_t>(Count)) return false;
	return pyArray_get(args, values, Count) == Count && !PyErr_Occurred();
}

// The failure of a form that matched nothing: the pending conversion error, else "invalid arguments".
inline PyObject *pyFailed() { return PyErr_Occurred() ? nullptr : pyBadArguments(); }

// Calls `apply` with the value inside the object when the object is exactly one of the Sources
// (the first that matches); false when it is none of them.
template <class... Sources, class Apply> bool pyVisitFirst(PyObject *object, Apply &&apply) {
	return ((PyType<Sources>::check(object) ? (apply(PyType<Sources>::get(object)), true) : false) || ...);
}

// An argument that must be exactly a Python float or int, converted to the element type.
template <class Element> struct Number {};

template <class Argument> struct ArgumentType {
	static bool check(PyObject *object) { return PyType<Argument>::check(object); }
	static const Argument &get(PyObject *object) { return PyType<Argument>::get(object); }
};
template <class Element> struct ArgumentType<Number<Element>> {
	static bool check(PyObject *object) { return isPYScalar(object); }
	static Element get(PyObject *object) { return pyNumber<Element>(object); }
};

// Whether the positional arguments are exactly Arguments, in number and in exact type.
template <class... Arguments> bool pyArgumentsAre(PyObject *args) {
	if(PyTuple_GET_SIZE(args) != static_cast<Py_ssize_t>(sizeof...(Arguments))) return false;
	return [args]<size_t... Index>(std::index_sequence<Index...>) {
		return (ArgumentType<Arguments>::check(PyTuple_GET_ITEM(args, Index)) && ...);
	}(std::index_sequence_for<Arguments...>{});
}

// The new object that `build` makes from the positional arguments when they are exactly
// Arguments; "invalid arguments" otherwise.
template <class... Arguments, class Build> PyObject *pyExact(PyObject *args, Build &&build) {
	if(!pyArgumentsAre<Arguments...>(args)) return pyBadArguments();
	return [&]<size_t... Index>(std::index_sequence<Index...>) {
		return pyMade(build(ArgumentType<Arguments>::get(PyTuple_GET_ITEM(args, Index))...));
	}(std::index_sequence_for<Arguments...>{});
}

// A parse format written with float units, in the element type's units.
template <class Element, size_t Length> constexpr std::array<char, Length> pyElementFormat(const char (&format)[Length]) {
	std::array<char, Length> ret{};
	for(size_t i = 0; i < Length; i++) ret[i] = (format[i] == 'f' && std::is_same_v<Element, double>) ? 'd' : format[i];
	return ret;
}

} // namespace Kalvoren
