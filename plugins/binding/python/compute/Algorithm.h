// What the nine compute algorithm classes share. Each is a handle class of runtime/HandleType.h
// (its object, slots, pointer methods, conversions and record), built only by "(void)", that no
// script can subclass; a class file states its own methods, properties and constants:
//
//	// compute/PrefixScan.cpp
//	constexpr initproc PrefixScan_init = algorithmConstructor<"PrefixScan", PrefixScan>();
//	constexpr MethodDef PrefixScan_methods[] = {method<"PrefixScan::clear">(...), ...};
//	KALVOREN_HANDLE_DEFINE(PrefixScan, {.init = PrefixScan_init, .methods = PrefixScan_methods, ...})
//
// and its records, each with the record frame of runtime/RecordType.h.
#pragma once

#include "runtime/HandleType.h"
#include "runtime/Wrapper.h"
#include "system/Async.h"

#include <type_traits>

namespace Kalvoren {

// "(void)" alone: a positional argument fails with the text that lists it, and keywords alone are
// not looked at (PrefixScan(size=4) builds a new scan).
template <FixedString Class, class Algorithm> constexpr initproc algorithmConstructor() {
	return constructor<Class>(overload<"(void)">([] { return Algorithm(); }));
}

// An optional value that a form takes without a test: omitted, the given default; an object of
// exactly the value's type, the value inside it; anything else (None included) its conversion's
// TypeError, which ends the call (null).
template <class Value> const Value *optionalValue(PyObject *object, const Value &omitted) {
	if(object == nullptr) return &omitted;
	const Value &value = PyType<Value>::get(object);
	return PyErr_Occurred() == nullptr ? &value : nullptr;
}

// A truth result for the forms that may end with an error.
inline PyObject *pyTruth(bool value) { return PyLong_FromLong(value ? 1 : 0); }

} // namespace Kalvoren
