/*
 * Checks quaternion products, their rotation of vectors, and conversion to and from matrices.
 * Quaternions are listed as x, y, z, w. The matrix form acts as the reference: composing and
 * rotating with quaternions must agree with doing the same through matrices, also when the
 * quaternion isn't of unit length. Rotations recovered from a matrix are compared up to sign, as q
 * and -q rotate alike.
 */
#include "math_expect.h"

#include <random>

using namespace Kalvoren;
using namespace MathExpect;

namespace {

Quaterniond randomRotation(std::mt19937 &random) {
	std::uniform_real_distribution<double> element(-1.0, 1.0);
	return normalize(Quaterniond(element(random), element(random), element(random), element(random)));
}

// The same rotation up to the sign of the quaternion.
void expectSameRotation(const Quaterniond &q, const Quaterniond &expected, double tolerance) {
	// A negative dot product means the two lie on opposite sides, so q is flipped before the
	// elements are compared.
	double sign = (q.w * expected.w + q.x * expected.x + q.y * expected.y + q.z * expected.z) < 0.0 ? -1.0 : 1.0;
	expectElements(q * sign, elementsOf(expected), tolerance);
}

} // namespace

TEST(MathQuaternion, HamiltonProductAppliesTheRightOperandFirst) {
	// x times y gives z, and swapping the operands gives -z, which fixes the handedness of the
	// product.
	expectElements(Quaternionf(1, 0, 0, 0) * Quaternionf(0, 1, 0, 0), {0, 0, 1, 0});
	expectElements(Quaternionf(0, 1, 0, 0) * Quaternionf(1, 0, 0, 0), {0, 0, -1, 0});
	// The x element is 4 * 5 + 1 * 8 + 2 * 7 - 3 * 6 = 24.
	expectElements(Quaterniond(1, 2, 3, 4) * Quaterniond(5, 6, 7, 8), {24, 48, 48, -6});
	expectElements(Quaternionf(1, 2, 3, 4) * Quaternionf(5, 6, 7, 8), {24, 48, 48, -6});
	std::mt19937 random(3);
	for(int i = 0; i < 10; i++) {
		Quaterniond q0 = randomRotation(random), q1 = randomRotation(random);
		expectSame(Matrix4x4d(q0 * q1), Matrix4x4d(q0) * Matrix4x4d(q1), 1e-12);
		Vector3d v(0.3, -2, 5);
		expectSame((q0 * q1) * v, q0 * (q1 * v), 1e-12);
	}
	expectElements(Quaternionf(1, 2, 3, 4) * 2.0f, {2, 4, 6, 8});
	// the float product gives the bits of the written-out sums
	std::uniform_real_distribution<float> element(-3.0f, 3.0f);
	for(int i = 0; i < 100; i++) {
		Quaternionf a(element(random), element(random), element(random), element(random));
		Quaternionf b(element(random), element(random), element(random), element(random));
		// Compared without tolerance, so the grouping of the terms matters as much as their signs.
		expectElements(a * b, {((a.x * b.w + a.y * b.z) - a.z * b.y) + a.w * b.x, ((a.y * b.w - a.x * b.z) + b.x * a.z) + a.w * b.y,
			((a.x * b.y - a.y * b.x) + a.z * b.w) + a.w * b.z, a.w * b.w - ((a.x * b.x + a.y * b.y) + a.z * b.z)});
	}
}

TEST(MathQuaternion, RotationRowsUseTheQuaternionAsItIs) {
	Vector4f r0, r1, r2;
	Quaternionf::identity.toRotationRows(r0, r1, r2);
	expectElements(Matrix4x3f(r0, r1, r2), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
	// Equal z and w of a unit quaternion are a 90 degree turn about z, which sends the x axis to
	// y.
	Quaternionf(0, 0, 0.7071068f, 0.7071068f).toRotationRows(r0, r1, r2);
	expectElements(Matrix4x3f(r0, r1, r2), {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}, 1e-6);
	// not a unit quaternion: the rows scale and shear, uncorrected
	Quaternionf(1, 2, 3, 4).toRotationRows(r0, r1, r2);
	expectElements(Matrix4x3f(r0, r1, r2), {-25, -20, 22, 0, 28, -19, 4, 0, -10, 20, -9, 0});
	// the zero quaternion gives the identity rows
	expectSame(Matrix4x3f(Quaternionf::zero), Matrix4x3f::identity);
}

TEST(MathQuaternion, VectorRotationOnBothSides) {
	const Quaternionf z90(0, 0, 0.7071068f, 0.7071068f);
	expectElements(z90 * Vector3f(1, 0, 0), {0, 1, 0}, 1e-6);
	// With the vector on the left the transposed matrix applies, so a unit quaternion turns the
	// opposite way.
	expectElements(Vector3f(1, 0, 0) * z90, {0, -1, 0}, 1e-6);
	// w is carried through unrotated, here 5.
	expectElements(z90 * Vector4f(1, 0, 0, 5), {0, 1, 0, 5}, 1e-6);
	expectElements(Vector4f(1, 0, 0, 5) * z90, {0, -1, 0, 5}, 1e-6);
	expectElements(z90 * Vector2f(0, 1), {-1, 0}, 1e-6);
	expectElements(Vector2f(0, 1) * z90, {1, 0}, 1e-6);
	// the rotation matrix of the rows, for a non-unit quaternion too
	const Quaterniond q(1, 2, 3, 4);
	// Multiplying by ones adds up each row of the matrix above; the vector on the left adds up the
	// columns.
	expectElements(q * Vector3d(1, 1, 1), {-25 - 20 + 22, 28 - 19 + 4, -10 + 20 - 9});
	expectElements(Vector3d(1, 1, 1) * q, {-25 + 28 - 10, -20 - 19 + 20, 22 + 4 - 9});
	std::mt19937 random(13);
	for(int i = 0; i < 10; i++) {
		// The factor 1.5 makes the quaternion non-unit, so the agreement must hold for the
		// uncorrected matrix and not just for true rotations.
		Quaterniond r = randomRotation(random) * 1.5;
		Vector3d v(0.25, -3, 2);
		expectSame(r * v, Matrix4x3d(r) * v, 1e-14);
		expectSame(v * r, v * Matrix4x3d(r), 1e-14);
		expectSame(Quaternionf(r) * Vector3f(v), Matrix4x3f(Quaternionf(r)) * Vector3f(v), 1e-6);
	}
}

TEST(MathQuaternion, InverseNormalizeAndLength) {
	// Only x, y and z change sign; nothing is divided by the squared length 30. The result undoes
	// a rotation only if the quaternion has unit length.
	expectElements(inverse(Quaternionf(1, 2, 3, 4)), {-1, -2, -3, 4});
	expectElements(normalize(Quaternionf(1, 2, 3, 4)), {0.18257, 0.36515, 0.54772, 0.73030}, 1e-4);
	expectElements(normalize(Quaternionf::zero), {NaN, NaN, NaN, NaN});
	EXPECT_EQ(length2(Quaterniond(1, 2, 3, 4)), 30.0);
	EXPECT_EQ(length(Quaternionf(0, 0, 3, 4)), 5.0f);
	expectElements(Quaterniond(Quaternionf(0.1f, 0, 0, 1)), {double(0.1f), 0, 0, 1});
	expectElements(Quaternionf(Quaterniond(0.1, 0, 0, 1)), {double(0.1f), 0, 0, 1});
	const float array[] = {1, 2, 3, 4};
	expectElements(Quaternionf(array), {1, 2, 3, 4});
}

TEST(MathQuaternion, FromRotationRowsTakesEachBranch) {
	struct Case {
		const char *name;
		Matrix4x3d rotation;
		std::vector<double> expected;
	};
	// Each half turn has trace -1 and w = 0, so w can't serve as the divisor and the largest
	// diagonal element picks the branch. For x the diagonal is 1, -1, -1.
	for(const Case &c : {
			Case {"positive trace", Matrix4x3d::identity, {0, 0, 0, 1}},
			Case {"x largest", Matrix4x3d::rotateX(180.0), {1, 0, 0, 0}},
			Case {"y largest", Matrix4x3d::rotateY(180.0), {0, 1, 0, 0}},
			Case {"z largest", Matrix4x3d::rotateZ(180.0), {0, 0, 1, 0}},
		}) {
		SCOPED_TRACE(c.name);
		expectElements(Quaterniond(c.rotation), c.expected, 1e-12);
		expectElements(Quaterniond(Matrix4x4d(c.rotation)), c.expected, 1e-12);
	}
	std::mt19937 random(11);
	for(int i = 0; i < 20; i++) {
		Quaterniond q = randomRotation(random);
		// The conversion may return either sign of q, so a plain element comparison would fail on
		// some of these.
		expectSameRotation(Quaterniond(Matrix4x3d(q)), q, 1e-12);
	}
	// scaled rows are not normalised first: r = sqrt(trace + 1)
	expectElements(Quaterniond(Matrix4x3d::scale(Vector3d(4, 4, 4))), {0, 0, 0, std::sqrt(13.0) * 0.5});
}
