// The native side of the matrix, quaternion and bound types: family tests and the conversion pair
// as engine bindings use them (a null object raises for the math types and is silent for bounds).
#include <Python.h>
#include <gtest/gtest.h>

#include "tests/cpp/ModuleTest.h"
#include "tests/cpp/PythonError.h"

#include "values/Bound.h"
#include "values/MathTypes.h"

#include <cfloat>

namespace Kalvoren {
namespace {

class MatrixTypes : public ModuleTest {};

TEST_F(MatrixTypes, FamilyTestsTakeBothPrecisionsOfOneShape) {
	Object objects[] = {
		Object(pyMatrix3x2f_new(Matrix3x2f::identity)), Object(pyMatrix3x2d_new(Matrix3x2d::identity)),
		Object(pyMatrix4x3f_new(Matrix4x3f::identity)), Object(pyMatrix4x3d_new(Matrix4x3d::identity)),
		Object(pyMatrix4x4f_new(Matrix4x4f::identity)), Object(pyMatrix4x4d_new(Matrix4x4d::identity)),
		Object(pyQuaternionf_new(Quaternionf::identity)), Object(pyQuaterniond_new(Quaterniond::identity)),
	};
	bool (*const families[])(PyObject *) = {isPYMatrix3x2, isPYMatrix4x3, isPYMatrix4x4, isPYQuaternion};
	for(size_t i = 0; i < std::size(objects); i++) {
		ASSERT_NE(objects[i].object, nullptr);
		for(size_t family = 0; family < std::size(families); family++) EXPECT_EQ(families[family](objects[i]), family == i / 2) << i << " " << family;
	}
	EXPECT_TRUE(isPYMatrix4x4f(objects[4]) && !isPYMatrix4x4f(objects[5]) && !isPYMatrix4x3f(objects[4]));
	Object vector(pyVector4f_new(Vector4f(0.0f)));
	for(auto family : families) EXPECT_FALSE(family(vector) || family(nullptr) || family(Py_None));
}

TEST_F(MatrixTypes, ConversionPairHandsOutTheValueInPlace) {
	Object matrix(pyMatrix4x3d_new(Matrix4x3d::identity));
	ASSERT_NE(matrix.object, nullptr);
	pyMatrix4x3d_get(matrix).m13 = 7.5;
	EXPECT_EQ(takePythonError(), "");
	Object m13(PyObject_GetAttrString(matrix, "m13"));
	EXPECT_EQ(PyFloat_AsDouble(m13), 7.5);
	Object column(PyObject_GetAttrString(matrix, "col_3"));
	ASSERT_TRUE(isPYVector3d(column));
	EXPECT_EQ(pyVector3d_get(column).y, 7.5);

	Object box(pyBoundBoxf_new(BoundBoxf(Vector3f(1.0f), Vector3f(2.0f))));
	pyBoundBoxf_get(box).max.z = 4.0f;
	Object text(PyObject_Str(box));
	EXPECT_STREQ(PyUnicode_AsUTF8(text), "( 1.000000 1.000000 1.000000 ) : ( 2.000000 2.000000 4.000000 )");
}

TEST_F(MatrixTypes, RefusalsNameTheTypeAndGiveTheDefault) {
	Object quaternion(pyQuaternionf_new(Quaternionf::identity));
	const Matrix4x4f &fromQuaternion = pyMatrix4x4f_get(quaternion);
	EXPECT_EQ(takePythonError(), "TypeError: Matrix4x4f_get(): can't get Matrix4x4f from kalvoren.Quaternionf");
	EXPECT_EQ(fromQuaternion.m00, 0.0f);
	const Quaterniond &fromNull = pyQuaterniond_get(nullptr);
	EXPECT_EQ(takePythonError(), "TypeError: Quaterniond_get(): can't get Quaterniond from None");
	EXPECT_TRUE(fromNull.x == 0.0 && fromNull.w == 0.0);
	pyMatrix3x2f_get(Py_None);
	EXPECT_EQ(takePythonError(), "TypeError: Matrix3x2f_get(): can't get Matrix3x2f from NoneType");

	// the bounds are base types: a null object gives the empty value without an error
	const BoundSphered &sphere = pyBoundSphered_get(nullptr);
	EXPECT_EQ(takePythonError(), "");
	EXPECT_EQ(sphere.radius, -double(FLT_MAX));
	const BoundRectf &rect = pyBoundRectf_get(quaternion);
	EXPECT_EQ(takePythonError(), "TypeError: BoundRectf_get(): can't get BoundRectf from kalvoren.Quaternionf");
	EXPECT_TRUE(rect.min.x == FLT_MAX && rect.max.y == -FLT_MAX);
	const BoundFrustumf &frustum = pyBoundFrustumf_get(nullptr);
	EXPECT_TRUE(frustum.camera.x == 0.0f && frustum.plane_f.w == 0.0f && frustum.selectors[5][2] == 0);
}

// A caller that writes through the default it was handed does not change what the next one gets.
TEST_F(MatrixTypes, TheDefaultStaysTheDefault) {
	pyMatrix4x4d_get(Py_None).m00 = 9.0;
	EXPECT_NE(takePythonError(), "");
	EXPECT_EQ(pyMatrix4x4d_get(Py_None).m00, 0.0);
	EXPECT_NE(takePythonError(), "");
	pyBoundBoxd_get(nullptr).min.x = 1.0;
	EXPECT_EQ(pyBoundBoxd_get(nullptr).min.x, double(FLT_MAX));
}

} // namespace
} // namespace Kalvoren
