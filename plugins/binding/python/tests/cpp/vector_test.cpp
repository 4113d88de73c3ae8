// The native side of the vector types and the math accessors: family tests, the conversion pair,
// and accessors placed on fields that are not whole values (other offsets, larger fields).
#include <Python.h>
#include <gtest/gtest.h>

#include "tests/cpp/ModuleTest.h"
#include "tests/cpp/PythonError.h"

#include "values/Accessors.h"
#include "values/MathTypes.h"

#include <cstring>

namespace Kalvoren {
namespace {

class Vectors : public ModuleTest {};

// Gives a view into the object, not a copy: it shows later changes and is valid only while the
// object lives.
template <class Value> const Value &valueOf(PyObject *object) { return PyType<Value>::get(object); }

// The accessors take their place as a byte offset from the start of the object, passed in the
// closure pointer of a getter or setter. The value begins at 16, behind the object head, so at(20)
// is one float into it.
void *at(size_t offset) { return reinterpret_cast<void *>(offset); }

TEST_F(Vectors, FamilyTestsTakeEveryElementTypeOfOneSize) {
	// The three arrays share the order int, unsigned, float, double, so index 2 is the float and
	// index 3 the double type in the checks after the loop.
	Object v2[] = {Object(pyVector2i_new(Vector2i(1))), Object(pyVector2u_new(Vector2u(1u))), Object(pyVector2f_new(Vector2f(1.0f))),
		Object(pyVector2d_new(Vector2d(1.0)))};
	Object v3[] = {Object(pyVector3i_new(Vector3i(1))), Object(pyVector3u_new(Vector3u(1u))), Object(pyVector3f_new(Vector3f(1.0f))),
		Object(pyVector3d_new(Vector3d(1.0)))};
	Object v4[] = {Object(pyVector4i_new(Vector4i(1))), Object(pyVector4u_new(Vector4u(1u))), Object(pyVector4f_new(Vector4f(1.0f))),
		Object(pyVector4d_new(Vector4d(1.0)))};
	for(int i = 0; i < 4; i++) {
		EXPECT_TRUE(isPYVector2(v2[i]) && !isPYVector3(v2[i]) && !isPYVector4(v2[i])) << i;
		EXPECT_TRUE(!isPYVector2(v3[i]) && isPYVector3(v3[i]) && !isPYVector4(v3[i])) << i;
		EXPECT_TRUE(!isPYVector2(v4[i]) && !isPYVector3(v4[i]) && isPYVector4(v4[i])) << i;
	}
	// The test for one type is stricter than the family test: it refuses the same size with
	// another element type, and the same element type with another size.
	EXPECT_TRUE(isPYVector3f(v3[2]) && !isPYVector3f(v3[3]) && !isPYVector3f(v4[2]));
	// A quaternion also holds four floats, but it must not pass as a four-component vector.
	Object quaternion(pyQuaternionf_new(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)));
	Object number(PyFloat_FromDouble(1.0));
	// The cast gives the braced list a single element type; a bare nullptr would keep the compiler
	// from deducing it.
	for(PyObject *other : {static_cast<PyObject *>(nullptr), quaternion.object, number.object, Py_None}) {
		EXPECT_FALSE(isPYVector2(other) || isPYVector3(other) || isPYVector4(other));
	}
}

TEST_F(Vectors, ConversionPairHandsOutTheValueInPlace) {
	Object vector(pyVector3f_new(Vector3f(1.0f, 2.0f, 3.0f)));
	ASSERT_NE(vector.object, nullptr);
	Vector3f &value = pyVector3f_get(vector);
	EXPECT_EQ(takePythonError(), "");
	// Written through the reference only; the attribute and the text below have to show 7 because
	// there is no second copy of the value.
	value.y = 7.0f;
	Object y(PyObject_GetAttrString(vector, "y"));
	EXPECT_EQ(PyFloat_AsDouble(y), 7.0);
	Object text(PyObject_Str(vector));
	EXPECT_STREQ(PyUnicode_AsUTF8(text), "( 1.000000 7.000000 3.000000 )");
}

TEST_F(Vectors, ConversionRefusalsNameTheType) {
	Object other(pyVector3d_new(Vector3d(5.0)));
	const Vector3f &fromOther = pyVector3f_get(other);
	EXPECT_EQ(takePythonError(), "TypeError: Vector3f_get(): can't get Vector3f from kalvoren.Vector3d");
	// A refused conversion still gives a readable value, all zeros, so a caller that has not yet
	// looked at the error reads nothing of the other object's 5.0.
	EXPECT_TRUE(fromOther.x == 0.0f && fromOther.y == 0.0f && fromOther.z == 0.0f);
	const Vector4u &fromNull = pyVector4u_get(nullptr);
	EXPECT_EQ(takePythonError(), "TypeError: Vector4u_get(): can't get Vector4u from None");
	EXPECT_TRUE(fromNull.x == 0 && fromNull.w == 0);
	pyVector2i_get(Py_None);
	EXPECT_EQ(takePythonError(), "TypeError: Vector2i_get(): can't get Vector2i from NoneType");
}

// A Vector2f accessor over the middle of a Vector4f reads and writes those two components only.
TEST_F(Vectors, AccessorsServeAnyPlaceInAnObject) {
	Object vector(pyVector4f_new(Vector4f(1.0f, 2.0f, 3.0f, 4.0f)));
	// Offset 20 is 16 for the head plus 4 for x, so the eight bytes read are y and z.
	Object middle(pyVector2f_getter(vector, at(20)));
	ASSERT_TRUE(isPYVector2f(middle));
	EXPECT_TRUE(valueOf<Vector2f>(middle).x == 2.0f && valueOf<Vector2f>(middle).y == 3.0f);
	Object pair(pyVector2f_new(Vector2f(8.0f, 9.0f)));
	ASSERT_EQ(pyVector2f_setter(vector, pair, at(20)), 0);
	const Vector4f &after = valueOf<Vector4f>(vector);
	EXPECT_TRUE(after.x == 1.0f && after.y == 8.0f && after.z == 9.0f && after.w == 4.0f);
}

// Records place four-component values at offsets that are not 16-byte aligned.
TEST_F(Vectors, AccessorsMoveBytesAtUnalignedPlaces) {
	Matrix4x4f matrix = Matrix4x4f::identity;
	Object object(pyMatrix4x4f_new(matrix));
	Object row(pyVector4f_new(Vector4f(5.0f, 6.0f, 7.0f, 8.0f)));
	// Starts one float into the matrix, so 5, 6, 7, 8 land in m01, m02, m03 and m10: the value
	// runs over the end of the first row, and m00 in front of it stays 1.
	ASSERT_EQ(pyVector4f_setter(object, row, at(20)), 0);
	EXPECT_EQ(valueOf<Matrix4x4f>(object).m00, 1.0f);
	EXPECT_EQ(valueOf<Matrix4x4f>(object).m01, 5.0f);
	EXPECT_EQ(valueOf<Matrix4x4f>(object).m10, 8.0f);
	Object back(pyVector4f_getter(object, at(20)));
	EXPECT_EQ(valueOf<Vector4f>(back).z, 7.0f);
	// Offset 36 is 20 bytes or five floats into the matrix, the element m11. The write above ended
	// just before it, so the identity's 1 is still there.
	Object quaternion(pyQuaternionf_getter(object, at(36)));
	ASSERT_TRUE(isPYQuaternionf(quaternion));
	EXPECT_EQ(valueOf<Quaternionf>(quaternion).x, 1.0f);  // m11 of the identity
}

// Takes one getter and setter pair through reading, two refusals and a replacement. Value needs a
// Scalar type and at least two elements, and Other must be a type the setter refuses. The results
// are compared as bytes, so each element counts.
template <class Value, class Other> void expectWholeValueAccessor(getter get, setter set, const char *name, const Value &initial, const Other &other) {
	Object object(PyType<Value>::make(initial));
	Object copy(get(object, at(16)));
	ASSERT_TRUE(PyType<Value>::check(copy));
	EXPECT_EQ(std::memcmp(&valueOf<Value>(copy), &initial, sizeof(Value)), 0);
	// The getter has to make a new object; handing back the owner would let changes to the copy
	// reach it.
	EXPECT_NE(copy.object, object.object);

	Object wrong(PyType<Other>::make(other));
	EXPECT_EQ(set(object, wrong, at(16)), -1);
	EXPECT_EQ(takePythonError(), std::string("TypeError: ") + name + "_get(): can't get " + name + " from " + Py_TYPE(wrong)->tp_name);
	// Python calls a setter with a null value when a script deletes the attribute, so this is the
	// refusal of del.
	EXPECT_EQ(set(object, nullptr, at(16)), -1);
	EXPECT_EQ(takePythonError(), std::string("TypeError: ") + name + "_get(): can't get " + name + " from None");
	// Compared after both refusals, which must leave the whole value untouched.
	EXPECT_EQ(std::memcmp(&valueOf<Value>(object), &initial, sizeof(Value)), 0);

	Value changed = initial;
	// The second element is 0 in the identities and 2 in the Vector3u below, so 42 makes the
	// replacement differ from the initial value in each use.
	reinterpret_cast<typename Value::Scalar *>(&changed)[1] = 42;
	Object replacement(PyType<Value>::make(changed));
	EXPECT_EQ(set(object, replacement, at(16)), 0);
	EXPECT_EQ(std::memcmp(&valueOf<Value>(object), &changed, sizeof(Value)), 0);
}

TEST_F(Vectors, MatrixAndQuaternionAccessorsCopyWholeValues) {
	expectWholeValueAccessor(pyMatrix3x2f_getter, pyMatrix3x2f_setter, "Matrix3x2f", Matrix3x2f::identity, Matrix3x2d::identity);
	expectWholeValueAccessor(pyMatrix3x2d_getter, pyMatrix3x2d_setter, "Matrix3x2d", Matrix3x2d::identity, Matrix3x2f::identity);
	expectWholeValueAccessor(pyMatrix4x3f_getter, pyMatrix4x3f_setter, "Matrix4x3f", Matrix4x3f::identity, Matrix4x4f::identity);
	expectWholeValueAccessor(pyMatrix4x3d_getter, pyMatrix4x3d_setter, "Matrix4x3d", Matrix4x3d::identity, Vector4d(1.0));
	expectWholeValueAccessor(pyMatrix4x4f_getter, pyMatrix4x4f_setter, "Matrix4x4f", Matrix4x4f::identity, Matrix4x3f::identity);
	expectWholeValueAccessor(pyMatrix4x4d_getter, pyMatrix4x4d_setter, "Matrix4x4d", Matrix4x4d::identity, Matrix4x4f::identity);
	// Quaternionf and Vector4f have the same size and element type, so only a check of the type
	// itself can refuse this pair; the Vector3u and Vector3i pair below is alike in size too.
	expectWholeValueAccessor(pyQuaternionf_getter, pyQuaternionf_setter, "Quaternionf", Quaternionf::identity, Vector4f(1.0f));
	expectWholeValueAccessor(pyQuaterniond_getter, pyQuaterniond_setter, "Quaterniond", Quaterniond::identity, Quaternionf::identity);
	expectWholeValueAccessor(pyVector3u_getter, pyVector3u_setter, "Vector3u", Vector3u(1u, 2u, 3u), Vector3i(1));
}

} // namespace
} // namespace Kalvoren
