// The engine library's share of the value math: constants, inverses, interpolation, jacobi.
#include "math_expect.h"

#include <random>

using namespace Kalvoren;
using namespace MathExpect;

namespace {

// Draws each element from -2 to 2 in double, whatever the matrix's scalar type, then adds 5 along
// the leading diagonal, which ends up between 3 and 7. The diagonal step is Columns + 1, so a
// Matrix4x3, stored as three rows of four, is raised at indices 0, 5 and 10.
template <class Matrix> Matrix randomMatrix(std::mt19937 &random) {
	std::uniform_real_distribution<double> element(-2.0, 2.0);
	Matrix m;
	for(uint32_t i = 0; i < Matrix::Rows * Matrix::Columns; i++) m.data()[i] = typename Matrix::Scalar(element(random));
	// keep it well conditioned
	for(uint32_t i = 0; i < std::min(Matrix::Rows, Matrix::Columns); i++) m.data()[i * Matrix::Columns + i] += typename Matrix::Scalar(5);
	return m;
}

// One NaN or infinite element is enough to return false.
template <class Matrix> bool finite(const Matrix &m) {
	for(double e : elementsOf(m)) {
		if(!std::isfinite(e)) return false;
	}
	return true;
}

} // namespace

TEST(MathEngine, ConstantsHoldTheirNames) {
	expectElements(Vector2i::zero, {0, 0});
	expectElements(Vector3u::zero, {0, 0, 0});
	expectElements(Vector4f::zero, {0, 0, 0, 0});
	expectElements(Vector4d::one, {1, 1, 1, 1});
	expectElements(Vector2f::one, {1, 1});
	expectElements(Vector3d::one, {1, 1, 1});
	expectElements(Quaternionf::identity, {0, 0, 0, 1});
	expectElements(Quaterniond::zero, {0, 0, 0, 0});
	expectElements(Matrix3x2d::identity, {1, 0, 0, 0, 1, 0});
	expectElements(Matrix4x3f::identity, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
	expectElements(Matrix4x4d::identity, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
	expectElements(Matrix4x4f::zero, std::vector<double>(16, 0.0));
	expectElements(Matrix3x2f::zero, std::vector<double>(6, 0.0));
}

TEST(MathEngine, InversesUndoTheirMatrices) {
	// The fixed seed repeats the same matrices on every run; an extra draw inside the loop would
	// change all the matrices after it.
	std::mt19937 random(5);
	for(int i = 0; i < 10; i++) {
		Matrix4x4d m4 = randomMatrix<Matrix4x4d>(random);
		expectSame(m4 * inverse(m4), Matrix4x4d::identity, 1e-13);
		// The float copy comes from the same matrix but needs a much wider tolerance, since float
		// carries about seven digits.
		Matrix4x4f m4f(m4);
		expectSame(m4f * inverse(m4f), Matrix4x4f::identity, 1e-5);
		Matrix4x3d m3 = randomMatrix<Matrix4x3d>(random);
		// Both orders are checked, because the translation column takes part differently on each
		// side.
		expectSame(m3 * inverse(m3), Matrix4x3d::identity, 1e-13);
		expectSame(inverse(m3) * m3, Matrix4x3d::identity, 1e-13);
		Matrix3x2f m2 = randomMatrix<Matrix3x2f>(random);
		expectSame(m2 * inverse(m2), Matrix3x2f::identity, 1e-5);
		// inverse33: the 3x3 part only, with a zero translation
		Matrix4x3d i33 = inverse33(m3);
		expectElements(getTranslate(i33), {0, 0, 0});
		// getRotate removes the translation of m3 first; otherwise the product would keep a fourth
		// column and miss the identity.
		expectSame(i33 * getRotate(m3), Matrix4x3d::identity, 1e-13);
		// inverse43: rows 0-2 as an affine transform, row 3 ignored
		Matrix4x4d affine(m3);
		affine.setRow(3, Vector4d(7, 8, 9, 10));
		// The row 7, 8, 9, 10 would change a full 4x4 inverse, so agreement with the affine
		// inverse shows that it never enters the result.
		expectSame(inverse43(affine), Matrix4x4d(inverse(m3)), 1e-15);
	}
	// the camera position is the translation of the inverse of a view matrix
	Matrix4x4f view = Matrix4x4f::lookAt(Vector3f(3, -2, 7), Vector3f(0), Vector3f(0, 1, 0));
	expectElements(getTranslate(inverse43(view)), {3, -2, 7}, 1e-6);
	expectSame(inverse(Matrix4x4d::perspective(60.0, 1.5, 0.1, 100.0, false)) * Matrix4x4d::perspective(60.0, 1.5, 0.1, 100.0, false),
		Matrix4x4d::identity, 1e-12);
	// singular input gives non-finite elements and nothing else
	EXPECT_FALSE(finite(inverse(Matrix4x4f::zero)));
	EXPECT_FALSE(finite(inverse(Matrix4x3d::zero)));
	EXPECT_FALSE(finite(inverse33(Matrix4x3f::zero)));
	EXPECT_FALSE(finite(inverse(Matrix3x2d::zero)));
}

TEST(MathEngine, MatrixLerpIsElementWise) {
	// Halfway, the diagonal is the mean of 1 and 3, 5, 7, giving 2, 3, 4, and the translation 2,
	// 4, 6 is halved to 1, 2, 3.
	Matrix4x4f a = Matrix4x4f::translate(Vector3f(2, 4, 6)), b = Matrix4x4f::scale(Vector3f(3, 5, 7));
	expectElements(lerp(a, b, 0.5f), {2, 0, 0, 1, 0, 3, 0, 2, 0, 0, 4, 3, 0, 0, 0, 1});
	expectSame(lerp(Matrix4x3d(a), Matrix4x3d(b), 0.0), Matrix4x3d(a));
	// extrapolates: 2 b - a
	expectElements(lerp(Matrix4x3d(a), Matrix4x3d(b), 2.0), {5, 0, 0, -2, 0, 9, 0, -4, 0, 0, 13, -6});
}

TEST(MathEngine, QuaternionInterpolationTakesTheShorterArc) {
	const Quaterniond q0 = Quaterniond::rotateZ(0.0), q1 = Quaterniond::rotateZ(90.0);
	expectSame(slerp(q0, q1, 0.5), Quaterniond::rotateZ(45.0), 1e-15);
	// A third of the way through 90 degrees must be exactly 30, which pins the constant angular
	// speed of slerp. At the midpoint lerp gives the same rotation by symmetry, so 0.5 alone
	// couldn't tell the two apart.
	expectSame(slerp(q0, q1, 1.0 / 3.0), Quaterniond::rotateZ(30.0), 1e-15);
	expectSame(slerp(q0, q1, 0.0), q0, 1e-15);
	expectSame(slerp(q0, q1, 1.0), q1, 1e-15);
	// the negated end is the same rotation: the path stays short
	expectSame(slerp(q0, q1 * -1.0, 0.5), Quaterniond::rotateZ(45.0), 1e-15);
	expectSame(lerp(q0, q1 * -1.0, 0.5), Quaterniond::rotateZ(45.0), 1e-15);
	expectSame(lerp(q0, q1, 0.5), Quaterniond::rotateZ(45.0), 1e-15);
	// The ends have lengths 1 and 3, so the blend is 0.75 + 0.75 = 1.5 long; getting the unit
	// quaternion back shows that lerp normalises its result.
	expectSame(lerp(Quaternionf::rotateX(10.0f), Quaternionf::rotateX(10.0f) * 3.0f, 0.25f), Quaternionf::rotateX(10.0f), 1e-6);
	// nearly equal rotations and zero quaternions neither fail nor hang
	expectSame(slerp(q0, Quaterniond::rotateZ(1e-6), 0.5), Quaterniond::rotateZ(5e-7), 1e-15);
	expectElements(slerp(Quaternionf::zero, Quaternionf::zero, 0.5f), {0, 0, 0, 0});
	// Unlike slerp, lerp has no zero case: normalising a zero blend divides by zero and gives NaN
	// in every element.
	expectElements(lerp(Quaternionf::zero, Quaternionf::zero, 0.5f), {NaN, NaN, NaN, NaN});
}

TEST(MathEngine, JacobiDiagonalisesTheSymmetricPart) {
	// The 9s fill the translation column, which the decomposition must ignore; the checks below
	// compare with getRotate(m) for that reason.
	const Matrix4x3d m(Vector4d(4, 1, -2, 9), Vector4d(1, 2, 0, 9), Vector4d(-2, 0, 3, 9));
	Matrix4x3d vectors;
	// The diagonal matrix is returned, while the eigenvectors are written to the second argument.
	Matrix4x3d diagonal = jacobi(m, vectors, 1e-12);
	EXPECT_NEAR(diagonal.m01, 0.0, 1e-12);
	EXPECT_NEAR(diagonal.m02, 0.0, 1e-12);
	EXPECT_NEAR(diagonal.m12, 0.0, 1e-12);
	// The rotations preserve the trace, here 4 + 2 + 3 = 9.
	EXPECT_NEAR(diagonal.m00 + diagonal.m11 + diagonal.m22, 9.0, 1e-12);
	expectSame(vectors * transpose(vectors), Matrix4x3d::identity, 1e-12);
	// Since the vectors are orthonormal, their transpose is their inverse, and this product must
	// rebuild the input.
	expectSame(vectors * diagonal * transpose(vectors), getRotate(m), 1e-12);
	for(uint32_t i = 0; i < 3; i++) {
		Vector3d v = vectors.getColumn(i);
		// Column i belongs to diagonal element i; with four stored columns per row these lie at
		// indices 0, 5 and 10.
		expectSame(getRotate(m) * v, v * diagonal.data()[i * 5], 1e-12);
	}
	// float with the default tolerance of the script layer
	Matrix4x3f vf;
	Matrix4x3f df = jacobi(Matrix4x3f(m), vf, 1e-6f);
	EXPECT_NEAR(df.m00 + df.m11 + df.m22, 9.0f, 1e-5f);
	expectSame(vf * df * transpose(vf), Matrix4x3f(getRotate(m)), 1e-5);
	// a diagonal matrix is returned as it is; NaN input ends after the bounded sweeps
	Matrix4x3d v2;
	// Even a tolerance of 0 must end here, as the off-diagonal elements are zero from the start
	// and the vectors stay the identity.
	expectSame(jacobi(Matrix4x3d::scale(Vector3d(1, 2, 3)), v2, 0.0), Matrix4x3d::scale(Vector3d(1, 2, 3)));
	expectSame(v2, Matrix4x3d::identity);
	Matrix4x3d nan = m;
	nan.m01 = NaN;
	// The result is dropped on purpose: reaching the next line is the whole check, since a loop
	// waiting for a NaN to fall under the tolerance would never end.
	jacobi(nan, v2, 1e-12);
	SUCCEED();
}
