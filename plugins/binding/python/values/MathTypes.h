// The twenty math value types: vectors of two, three and four components over int32, uint32, float
// and double, the three matrix shapes and the quaternion, each in float and double. Every type
// has PY<Class>_Type, isPY<Class>, py<Class>_get (null raises "<Class>_get(): can't get <Class>
// from None") and py<Class>_new; the families have a test over their element types.
#pragma once

#include <Kalvoren/math/Matrix.h>
#include "values/Frame.h"

namespace Kalvoren {

KALVOREN_VALUE_DECLARE(Vector2i, Vector2i)
KALVOREN_VALUE_DECLARE(Vector2u, Vector2u)
KALVOREN_VALUE_DECLARE(Vector2f, Vector2f)
KALVOREN_VALUE_DECLARE(Vector2d, Vector2d)
KALVOREN_VALUE_DECLARE(Vector3i, Vector3i)
KALVOREN_VALUE_DECLARE(Vector3u, Vector3u)
KALVOREN_VALUE_DECLARE(Vector3f, Vector3f)
KALVOREN_VALUE_DECLARE(Vector3d, Vector3d)
KALVOREN_VALUE_DECLARE(Vector4i, Vector4i)
KALVOREN_VALUE_DECLARE(Vector4u, Vector4u)
KALVOREN_VALUE_DECLARE(Vector4f, Vector4f)
KALVOREN_VALUE_DECLARE(Vector4d, Vector4d)
KALVOREN_VALUE_DECLARE(Matrix3x2f, Matrix3x2f)
KALVOREN_VALUE_DECLARE(Matrix3x2d, Matrix3x2d)
KALVOREN_VALUE_DECLARE(Matrix4x3f, Matrix4x3f)
KALVOREN_VALUE_DECLARE(Matrix4x3d, Matrix4x3d)
KALVOREN_VALUE_DECLARE(Matrix4x4f, Matrix4x4f)
KALVOREN_VALUE_DECLARE(Matrix4x4d, Matrix4x4d)
KALVOREN_VALUE_DECLARE(Quaternionf, Quaternionf)
KALVOREN_VALUE_DECLARE(Quaterniond, Quaterniond)

// exactly one of the family's element-type variants; false for null
bool isPYVector2(PyObject *object);
bool isPYVector3(PyObject *object);
bool isPYVector4(PyObject *object);
bool isPYMatrix3x2(PyObject *object);
bool isPYMatrix4x3(PyObject *object);
bool isPYMatrix4x4(PyObject *object);
bool isPYQuaternion(PyObject *object);

} // namespace Kalvoren
