// Property accessors of the math values: a getter and a setter per math type that serve a value
// lying at a fixed place inside any Python object, the place being the property's closure (a byte
// offset from the start of the object, its header included). Value types and engine records use
// them for their vector, matrix and quaternion fields:
//
//   KALVOREN_PROPERTY("center", center, pyVector3f_getter, pyVector3f_setter)
//
// The getter returns a new object holding a copy of the bytes; the setter takes exactly the
// accessor's type (no other element type, no subtype) and otherwise raises the TypeError of
// py<Class>_get, storing nothing; deleting the property raises "<Class>_get(): can't get <Class>
// from None". The closure is not checked against the object: the property table guarantees it.
#pragma once

#include <Python.h>

#include <Kalvoren/math/Matrix.h>

namespace Kalvoren {

// The accessor pair of an engine math type, for templates that build property tables.
template <class Value> struct PyAccessor;

#define KALVOREN_ACCESSOR_DECLARE(Class) \
	PyObject *py##Class##_getter(PyObject *self, void *closure); \
	int py##Class##_setter(PyObject *self, PyObject *value, void *closure); \
	template <> struct PyAccessor<Class> { \
		static constexpr getter get = &py##Class##_getter; \
		static constexpr setter set = &py##Class##_setter; \
	};

KALVOREN_ACCESSOR_DECLARE(Vector2i)
KALVOREN_ACCESSOR_DECLARE(Vector2u)
KALVOREN_ACCESSOR_DECLARE(Vector2f)
KALVOREN_ACCESSOR_DECLARE(Vector2d)
KALVOREN_ACCESSOR_DECLARE(Vector3i)
KALVOREN_ACCESSOR_DECLARE(Vector3u)
KALVOREN_ACCESSOR_DECLARE(Vector3f)
KALVOREN_ACCESSOR_DECLARE(Vector3d)
KALVOREN_ACCESSOR_DECLARE(Vector4i)
KALVOREN_ACCESSOR_DECLARE(Vector4u)
KALVOREN_ACCESSOR_DECLARE(Vector4f)
KALVOREN_ACCESSOR_DECLARE(Vector4d)
KALVOREN_ACCESSOR_DECLARE(Matrix3x2f)
KALVOREN_ACCESSOR_DECLARE(Matrix3x2d)
KALVOREN_ACCESSOR_DECLARE(Matrix4x3f)
KALVOREN_ACCESSOR_DECLARE(Matrix4x3d)
KALVOREN_ACCESSOR_DECLARE(Matrix4x4f)
KALVOREN_ACCESSOR_DECLARE(Matrix4x4d)
KALVOREN_ACCESSOR_DECLARE(Quaternionf)
KALVOREN_ACCESSOR_DECLARE(Quaterniond)

#undef KALVOREN_ACCESSOR_DECLARE

} // namespace Kalvoren
