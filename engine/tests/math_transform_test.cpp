/*
 * Checks the builders of rotations, projections, cameras and frames against hand-computed elements
 * and against each other. Expected matrices are listed row by row, and vectors stand on the right
 * as columns, so translations sit in the last column and the rightmost factor of a product acts
 * first. Views look along -Z, and projections map that distance to a depth from 0 to 1, or from 1
 * to 0 when reversed. Float cases pin exact constants, while double cases mostly allow a small
 * rounding error.
 */
#include "math_expect.h"

#include <bit>
#include <cmath>

using namespace Kalvoren;
using namespace MathExpect;

namespace {

// Depth of a view-space point after the projection and the division by w.
template <class Type> Type depth(const Matrix4x4<Type> &projection, Type z) {
	// The point lies on the view axis with w = 1. For the perspective matrices here clip.w is -z,
	// so z must not be 0.
	Vector4<Type> clip = projection * Vector4<Type>(Type(0), Type(0), z, Type(1));
	return clip.z / clip.w;
}

} // namespace

TEST(MathTransform, RotationsUseTheFloatAngleConstants) {
	// cosine of the float product 90 * 0x3C8EFA35, not 0
	Matrix4x3f x = Matrix4x3f::rotateX(90.0f);
	// The constant is given by its bits so that the expected cosine comes from the same float
	// product as the matrix element and can be compared exactly.
	float c = std::cos(90.0f * std::bit_cast<float>(0x3c8efa35u));
	EXPECT_EQ(x.m11, c);
	EXPECT_EQ(x.m22, c);
	EXPECT_NEAR(c, -4.371139e-08f, 1e-13f);
	// These two signs fix the direction of rotation: a positive angle turns +Y toward +Z.
	EXPECT_EQ(x.m12, -1.0f);
	EXPECT_EQ(x.m21, 1.0f);
	// This constant is one lower in the exponent than the one above, thus exactly half of it: a
	// quaternion holds the sine and cosine of half the angle.
	expectElements(Quaternionf::rotateZ(90.0f), {0, 0, std::sin(90.0f * std::bit_cast<float>(0x3c0efa35u)), std::cos(90.0f * std::bit_cast<float>(0x3c0efa35u))});
	// In double the cosine of 90 degrees is about 6e-17 rather than 0, hence the tolerance.
	expectElements(Matrix4x4d::rotateY(90.0), {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1}, 1e-15);
	expectElements(Matrix4x4d::rotateZ(90.0), {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1e-15);
	expectElements(Matrix3x2d::rotate(90.0), {0, -1, 0, 1, 0, 0}, 1e-15);
}

TEST(MathTransform, MatrixAndQuaternionRotationsAgree) {
	struct Case {
		Vector3d axis;
		double angle;
	};
	// Some axes are not of unit length, so both builders have to normalise them to agree.
	for(const Case &c : {Case {Vector3d(1, 0, 0), 30}, Case {Vector3d(0, 2, 0), -75}, Case {Vector3d(0, 0, 5), 200}, Case {Vector3d(1, -2, 3), 47}}) {
		expectSame(Matrix4x3d(Quaterniond::rotate(c.axis, c.angle)), Matrix4x3d::rotate(c.axis, c.angle), 1e-14);
	}
	expectSame(Matrix4x3d::rotate(Vector3d(1, 0, 0), 33.0), Matrix4x3d::rotateX(33.0), 1e-15);
	expectSame(Matrix4x3d::rotate(Vector3d(0, 1, 0), 33.0), Matrix4x3d::rotateY(33.0), 1e-15);
	expectSame(Matrix4x3d::rotate(Vector3d(0, 0, 1), 33.0), Matrix4x3d::rotateZ(33.0), 1e-15);
	expectSame(Matrix4x3d(Quaterniond::rotateX(33.0)), Matrix4x3d::rotateX(33.0), 1e-15);
	// the axis is normalised, so its length does not matter; angle 0 is the identity
	expectElements(Quaternionf::rotate(Vector3f(0, 0, 7), 0.0f), {0, 0, 0, 1});
	expectElements(Quaternionf::rotate(Vector3f(3, 4, 0), 0.0f), {0, 0, 0, 1});
	expectSame(Quaterniond::rotate(Vector3d(3, 4, 12), 60.0), Quaterniond::rotate(Vector3d(3, 4, 12) * 0.01, 60.0), 1e-15);
	// Normalising a zero axis divides by zero and makes x, y and z NaN, while w depends on the
	// angle alone and remains the cosine of 30 degrees.
	expectElements(Quaternionf::rotate(Vector3f(0), 60.0f), {NaN, NaN, NaN, double(std::cos(60.0f * std::bit_cast<float>(0x3c0efa35u)))});
}

TEST(MathTransform, EulerQuaternionsComposeInTheirOrder) {
	expectSame(Quaterniond::rotateXYZ(Vector3d(30, 0, 0)), Quaterniond::rotateX(30.0));
	// The name gives the order of the factors, so the last letter acts on a vector first.
	expectSame(Quaterniond::rotateXYZ(Vector3d(30, 40, 50)), Quaterniond::rotateX(30.0) * Quaterniond::rotateY(40.0) * Quaterniond::rotateZ(50.0), 1e-15);
	expectSame(Quaterniond::rotateZYX(Vector3d(30, 40, 50)), Quaterniond::rotateZ(50.0) * Quaterniond::rotateY(40.0) * Quaterniond::rotateX(30.0), 1e-15);
	Vector3d v = Quaterniond::rotateXYZ(Vector3d(90, 90, 0)) * Vector3d(1, 2, 3);
	Vector3d w = Quaterniond::rotateZYX(Vector3d(90, 90, 0)) * Vector3d(1, 2, 3);
	// With these angles XYZ takes (1, 2, 3) through Y to (3, 2, -1) and through X to (3, 1, 2).
	// ZYX gives (2, -3, -1), about 5.1 away, so swapped orders cannot pass.
	EXPECT_GT(length(v - w), 1.0);
	expectSame(v, Matrix4x3d::rotateX(90.0) * (Matrix4x3d::rotateY(90.0) * Vector3d(1, 2, 3)), 1e-14);
}

TEST(MathTransform, ScaleTranslateAndCompose) {
	expectElements(Matrix4x4f::scale(Vector3f(1, 2, 3)), {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1});
	expectElements(Matrix4x3f::translate(Vector3f(1, 2, 3)), {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3});
	expectElements(Matrix3x2f::scale(Vector2f(1, 2)), {1, 0, 0, 0, 2, 0});
	expectElements(Matrix3x2f::translate(Vector2f(1, 2)), {1, 0, 1, 0, 1, 2});
	const Vector3d position(1, 2, 3), scale(2, 3, 4);
	const Quaterniond rotation = Quaterniond::rotate(Vector3d(1, 1, 0), 40.0);
	// Scale acts first, then rotation, then translation.
	expectSame(Matrix4x4d::compose(position, rotation, scale),
		Matrix4x4d::translate(position) * Matrix4x4d(rotation) * Matrix4x4d::scale(scale), 1e-15);
	// the quaternion is not normalised first
	expectElements(Matrix4x3d::compose(Vector3d(0), Quaterniond(1, 2, 3, 4), Vector3d(1)), {-25, -20, 22, 0, 28, -19, 4, 0, -10, 20, -9, 0});
}

TEST(MathTransform, SetFormsMatchTheBuilders) {
	// One matrix is reused on purpose, since each setter must overwrite what the previous one
	// left. After setPerspective() the bottom row is 0, 0, -1, 0, and setCubeAt() has to restore
	// 0, 0, 0, 1.
	Matrix4x4f m;
	m.setRotateX(30.0f);
	expectSame(m, Matrix4x4f::rotateX(30.0f));
	m.setLookAt(Vector3f(1, 2, 3), Vector3f(0), Vector3f(0, 0, 1));
	expectSame(m, Matrix4x4f::lookAt(Vector3f(1, 2, 3), Vector3f(0), Vector3f(0, 0, 1)));
	m.setPerspective(60.0f, 2.0f, 0.1f, true);
	expectSame(m, Matrix4x4f::perspective(60.0f, 2.0f, 0.1f, true));
	m.setCubeAt(Vector3f(1, 2, 3), 4);
	expectSame(m, Matrix4x4f::cubeAt(Vector3f(1, 2, 3), 4));
	Matrix3x2d m2;
	m2.setRotate(10.0);
	expectSame(m2, Matrix3x2d::rotate(10.0));
	Quaternionf q;
	q.setRotateZYX(Vector3f(1, 2, 3));
	expectSame(q, Quaternionf::rotateZYX(Vector3f(1, 2, 3)));
}

TEST(MathTransform, PerspectiveMapsNearAndFarToTheDepthRange) {
	Matrix4x4f p = Matrix4x4f::perspective(90.0f, 1.0f, 1.0f, 100.0f, false);
	EXPECT_NEAR(p.m00, 1.0f, 1e-6f);
	EXPECT_NEAR(p.m11, 1.0f, 1e-6f);
	// This is far / (near - far). The next element is that times near, and the two are equal here
	// because near is 1.
	EXPECT_FLOAT_EQ(p.m22, 100.0f / (1.0f - 100.0f));
	EXPECT_FLOAT_EQ(p.m23, 100.0f / (1.0f - 100.0f));
	// This row copies -z into clip.w, which gives the perspective division.
	expectElements(p.getRow(3), {0, 0, -1, 0});
	EXPECT_NEAR(depth(p, -1.0f), 0.0f, 1e-6f);
	EXPECT_NEAR(depth(p, -100.0f), 1.0f, 1e-6f);
	Matrix4x4f r = Matrix4x4f::perspective(90.0f, 1.0f, 1.0f, 100.0f, true);
	EXPECT_NEAR(depth(r, -1.0f), 1.0f, 1e-6f);
	EXPECT_NEAR(depth(r, -100.0f), 0.0f, 1e-6f);
	// infinite far: near maps to 0 (1 reversed) and depth tends to 1 (0 reversed)
	Matrix4x4d i = Matrix4x4d::perspective(60.0, 2.0, 0.5, false), ir = Matrix4x4d::perspective(60.0, 2.0, 0.5, true);
	EXPECT_NEAR(depth(i, -0.5), 0.0, 1e-15);
	EXPECT_NEAR(depth(ir, -0.5), 1.0, 1e-15);
	// At distance 1e9 the depth is 1 - 0.5 / 1e9, well within the tolerance.
	EXPECT_NEAR(depth(i, -1e9), 1.0, 1e-8);
	EXPECT_NEAR(depth(ir, -1e9), 0.0, 1e-8);
	// The angle is the full vertical one, so half of 60 degrees enters the tangent; the aspect
	// ratio of 2 divides only the horizontal scale.
	EXPECT_NEAR(i.m11, 1.0 / std::tan(30.0 * Pid / 180.0), 1e-14);
	EXPECT_NEAR(i.m00, i.m11 / 2.0, 1e-14);
}

TEST(MathTransform, FrustumAndOrtho) {
	Matrix4x4d f = Matrix4x4d::frustum(-1.0, 3.0, -2.0, 2.0, 1.0, 10.0, false);
	// The sides are left, right, bottom, top. The scale is 2 * 1 / (3 - -1) = 0.5, and the
	// off-centre window adds (3 + -1) / (3 - -1) = 0.5 in the third column.
	expectElements(f, {0.5, 0, 0.5, 0, 0, 0.5, 0, 0, 0, 0, 10.0 / -9.0, 10.0 / -9.0, 0, 0, -1, 0}, 1e-15);
	EXPECT_NEAR(depth(f, -1.0), 0.0, 1e-15);
	EXPECT_NEAR(depth(f, -10.0), 1.0, 1e-15);
	Matrix4x4d fr = Matrix4x4d::frustum(-1.0, 3.0, -2.0, 2.0, 1.0, 10.0, true);
	EXPECT_NEAR(depth(fr, -1.0), 1.0, 1e-15);
	EXPECT_NEAR(depth(fr, -10.0), 0.0, 1e-15);
	Matrix4x4f fi = Matrix4x4f::frustum(-1.0f, 1.0f, -1.0f, 1.0f, 2.0f, false), fir = Matrix4x4f::frustum(-1.0f, 1.0f, -1.0f, 1.0f, 2.0f, true);
	// With an infinite far plane the depth is 1 - 2 / -z, and 2 / -z when reversed.
	expectElements(fi.getRow(2), {0, 0, -1, -2});
	expectElements(fir.getRow(2), {0, 0, 0, 2});
	Matrix4x4f o = Matrix4x4f::ortho(-1, 1, -1, 1, 0, 1);
	EXPECT_EQ(o.m22, -1.0f);
	EXPECT_EQ(o.m23, 0.0f);
	Matrix4x4d o2 = Matrix4x4d::ortho(0, 4, 0, 2, 1, 5);
	// The far upper right corner maps to (1, 1, 1): its depth is -5 * -0.25 - 0.25. Since w stays
	// 1, no division is needed.
	expectElements(o2 * Vector4d(4, 2, -5, 1), {1, 1, 1, 1});
	expectElements(o2 * Vector4d(0, 0, -1, 1), {-1, -1, 0, 1});
}

TEST(MathTransform, LookAtAndPlaceToAreInverses) {
	const Vector3d from(1, 2, 3), to(-4, 0, 2), up(0, 0, 1);
	Matrix4x4d view = Matrix4x4d::lookAt(from, to, up);
	// The up vector is not perpendicular to the line of sight, so both builders must straighten it
	// in the same way for the product to be the identity.
	expectSame(view * Matrix4x4d::placeTo(from, to, up), Matrix4x4d::identity, 1e-14);
	expectElements(view * from, {0, 0, 0}, 1e-14);
	Vector3d target = view * to;
	EXPECT_NEAR(target.x, 0.0, 1e-14);
	EXPECT_NEAR(target.y, 0.0, 1e-14);
	EXPECT_LT(target.z, 0.0);
	// +Y of the view leans toward the up vector
	EXPECT_GT((view * (from + up)).y, 0.0);
	expectElements(Matrix4x3d::placeTo(from, to, up).getColumn(3), {1, 2, 3});
}

TEST(MathTransform, CubeAtLooksAlongEachFace) {
	const Vector3f p(1, 2, 3);
	const Vector3f directions[6] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, -1)};
	for(uint32_t face = 0; face < 6; face++) {
		SCOPED_TRACE(face);
		Matrix4x3f view = Matrix4x3f::cubeAt(p, face);
		// One unit along the face's direction must land one unit in front of the view, which also
		// shows that the position was subtracted.
		expectElements(view * (p + directions[face]), {0, 0, -1});
		// The absolute value accepts mirrored views as well as rotations.
		EXPECT_EQ(std::fabs(getDeterminant(view)), 1.0f);
	}
	expectElements(Matrix4x3f::cubeAt(p, 0), {0, 0, -1, 3, 0, -1, 0, 2, -1, 0, 0, 1});
	// A face number past 5 gives a zero matrix. The 4x4 form still keeps its bottom row.
	expectElements(Matrix4x3f::cubeAt(p, 6), std::vector<double>(12, 0.0));
	expectElements(Matrix4x4f::cubeAt(p, 100), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
}

TEST(MathTransform, BasisKeepsTheDirectionAsTheThirdColumn) {
	const Vector3f p(7, 8, 9);
	expectElements(Matrix4x3f::basis(Vector3f(0, 0, 1), p), {0, 1, 0, 7, -1, 0, 0, 8, 0, 0, 1, 9});
	expectElements(Matrix4x3f::basis(Vector3f(1, 0, 0), p), {0, 0, 1, 7, 1, 0, 0, 8, 0, 1, 0, 9});
	for(const Vector3d &direction : {normalize(Vector3d(1, 2, 3)), normalize(Vector3d(-3, 1, 0.5)), normalize(Vector3d(0.1, -5, 0.2))}) {
		Matrix4x4d b = Matrix4x4d::basis(direction, Vector3d(0));
		Vector3d c0(b.getColumn(0)), c1(b.getColumn(1)), c2(b.getColumn(2));
		EXPECT_NEAR(dot(c0, c1), 0.0, 1e-15);
		EXPECT_NEAR(length(c0), 1.0, 1e-15);
		EXPECT_NEAR(length(c1), 1.0, 1e-15);
		// Besides right-handedness, this shows that the first two columns are perpendicular to the
		// direction.
		expectSame(cross(c0, c1), c2, 1e-15);
	}
	// the direction is not normalised
	expectElements(Matrix4x3f::basis(Vector3f(0, 0, 2), p).getColumn(2), {0, 0, 2});
}
