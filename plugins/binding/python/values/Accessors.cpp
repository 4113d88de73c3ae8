/*
 * Moves math values between Python objects and the fields embedded in them, each exported getter
 * and setter forwarding to a template that copies bytes at the closure's offset and leaves type
 * checks, errors and object creation to PyType.
 */
#include "values/Accessors.h"

#include "values/MathTypes.h"

#include <cstring>

namespace Kalvoren {

namespace {

// The value may lie at any offset (a record field, the yzw of a Vector4), so it moves as bytes.
void *place(PyObject *self, void *closure) { return reinterpret_cast<char *>(self) + reinterpret_cast<uintptr_t>(closure); }

template <class Value> PyObject *getValue(PyObject *self, void *closure) {
	Value value;
	std::memcpy(static_cast<void *>(&value), place(self, closure), sizeof(Value));
	return PyType<Value>::make(value);
}

template <class Value> int setValue(PyObject *self, PyObject *object, void *closure) {
	if(!PyType<Value>::check(object)) {
		// Called only for the error it raises on a wrong object; its result is dropped, and -1
		// tells Python that an exception is set.
		PyType<Value>::get(object);
		return -1;
	}
	std::memcpy(place(self, closure), &PyType<Value>::get(object), sizeof(Value));
	return 0;
}

} // namespace

// The generated names must match those declared in Accessors.h: a class listed there but not below
// fails at link time once a property table uses its pair.
#define KALVOREN_ACCESSOR_DEFINE(Class) \
	PyObject *py##Class##_getter(PyObject *self, void *closure) { return getValue<Class>(self, closure); } \
	int py##Class##_setter(PyObject *self, PyObject *value, void *closure) { return setValue<Class>(self, value, closure); }

KALVOREN_ACCESSOR_DEFINE(Vector2i)
KALVOREN_ACCESSOR_DEFINE(Vector2u)
KALVOREN_ACCESSOR_DEFINE(Vector2f)
KALVOREN_ACCESSOR_DEFINE(Vector2d)
KALVOREN_ACCESSOR_DEFINE(Vector3i)
KALVOREN_ACCESSOR_DEFINE(Vector3u)
KALVOREN_ACCESSOR_DEFINE(Vector3f)
KALVOREN_ACCESSOR_DEFINE(Vector3d)
KALVOREN_ACCESSOR_DEFINE(Vector4i)
KALVOREN_ACCESSOR_DEFINE(Vector4u)
KALVOREN_ACCESSOR_DEFINE(Vector4f)
KALVOREN_ACCESSOR_DEFINE(Vector4d)
KALVOREN_ACCESSOR_DEFINE(Matrix3x2f)
KALVOREN_ACCESSOR_DEFINE(Matrix3x2d)
KALVOREN_ACCESSOR_DEFINE(Matrix4x3f)
KALVOREN_ACCESSOR_DEFINE(Matrix4x3d)
KALVOREN_ACCESSOR_DEFINE(Matrix4x4f)
KALVOREN_ACCESSOR_DEFINE(Matrix4x4d)
KALVOREN_ACCESSOR_DEFINE(Quaternionf)
KALVOREN_ACCESSOR_DEFINE(Quaterniond)

} // namespace Kalvoren
