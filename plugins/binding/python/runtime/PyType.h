// How a C++ type moves between Python objects and engine values.
//
// PyType<T> is specialised here for the plain C++ kinds, by the value-type frame for every value
// type and by the handle protocol for every engine class. Wrappers, trampolines and list
// conversions all go through it, so a type is taught to the module in one place. Members, where
// a kind has them:
//   static bool check(PyObject *object);      exact type (or closed family) test, never raises
//   static T &get(PyObject *object);          the value inside an object that passed check
//   static PyObject *make(const T &value);    a new reference to a new Python object, or null
//                                             with an exception set
// Engine classes add name, initialized(object) and self(object) (runtime/HandleType.h), which the
// wrapper toolkit uses for receivers and for objects whose constructor never ran.
#pragma once

#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace Kalvoren {

template <class Type, class Enable = void> struct PyType;

// A type whose objects, given for an optional pointer parameter, must convert: anything else ends
// the call with the conversion's error instead of passing over the overload (the task pool).
template <class Type> inline constexpr bool pyRefusalEndsCall = false;

// A type whose objects, given to an engine call, may make it wait for threads that call scripts
// back (the task pool): such a call runs without the interpreter lock (runtime/Wrapper.h), and does
// not build unless it is marked so.
template <class Type> inline constexpr bool pyWaitsForThreads = false;

// Whether an object given to a call marked withoutLock makes that call wait, so that it lets the
// interpreter lock go: a class specialises this with `static bool waits(const Class &)` (a stream
// while it may wait for a peer); a derived class has its base's answer.
template <class Type> struct PyWaits;

// The failure texts of every conversion of the module: TypeError "<name>_get(): can't get <name>
// from <type name>" ("from None" for null), and ValueError "<Class> object is not initialized",
// named after the object's type.
void pyConversionError(PyObject *object, const char *name);
void pyNotInitialized(PyObject *object);
// BufferError for a buffer request without a view to fill; -1.
int pyNoView();

// What a failed py<Class>_get hands out with its error: one place per type and thread, where an
// object is made anew (by make, or by the default constructor) on every failure, so a caller that
// writes through it cannot change what the next failed conversion returns. The places live in one
// store per thread (runtime/PyType.cpp), freed with the thread, so that the module's own
// thread-local storage stays a few dozen bytes (runtime/Trampoline.h says why that matters).
struct PyFallbackSlot {
	const void *key;
	void *storage;                          // room for one object, kept for the thread's life
	std::size_t align;
	void (*destroy)(void *object) noexcept; // ends the object there; null while none lives there
};
// this thread's slot for a key, its room made the first time
PyFallbackSlot &pyFallbackSlot(const void *key, std::size_t size, std::size_t align);
template <class Type> inline constexpr char PyFallbackKey = 0;

template <class Type, class Make> Type &pyFallback(Make &&make) {
	PyFallbackSlot &slot = pyFallbackSlot(&PyFallbackKey<Type>, sizeof(Type), alignof(Type));
	if(void (*destroy)(void *) noexcept = slot.destroy) {
		slot.destroy = nullptr;
		destroy(slot.storage);
	}
	Type *value = ::new(slot.storage) Type(make());
	slot.destroy = [](void *object) noexcept { static_cast<Type *>(object)->~Type(); };
	return *value;
}
template <class Type> Type &pyFallback() {
	return pyFallback<Type>([] { return Type(); });
}

template <> struct PyType<bool> {
	static PyObject *make(bool value) { return PyLong_FromLong(value ? 1 : 0); }
};

template <class Type>
struct PyType<Type, std::enable_if_t<std::is_integral_v<Type> && std::is_signed_v<Type> && !std::is_same_v<Type, bool>>> {
	static PyObject *make(Type value) { return PyLong_FromLongLong(static_cast<long long>(value)); }
};

template <class Type>
struct PyType<Type, std::enable_if_t<std::is_integral_v<Type> && std::is_unsigned_v<Type> && !std::is_same_v<Type, bool>>> {
	static PyObject *make(Type value) { return PyLong_FromUnsignedLongLong(static_cast<unsigned long long>(value)); }
};

template <class Type> struct PyType<Type, std::enable_if_t<std::is_enum_v<Type>>> {
	static PyObject *make(Type value) {
		return PyLong_FromUnsignedLongLong(static_cast<unsigned long long>(static_cast<std::underlying_type_t<Type>>(value)));
	}
};

template <class Type> struct PyType<Type, std::enable_if_t<std::is_floating_point_v<Type>>> {
	static PyObject *make(Type value) { return PyFloat_FromDouble(static_cast<double>(value)); }
};

// Text from the engine: a null text is the empty string; invalid UTF-8 raises.
template <> struct PyType<const char *> {
	static PyObject *make(const char *value) { return PyUnicode_FromString(value != nullptr ? value : ""); }
};
template <> struct PyType<char *> : PyType<const char *> {};

// Addresses travel as ints.
template <class Type> struct PyType<Type *, std::enable_if_t<!std::is_same_v<std::remove_cv_t<Type>, char>>> {
	static PyObject *make(Type *value) {
		return PyLong_FromUnsignedLongLong(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(value)));
	}
};

} // namespace Kalvoren
