// The engine library's matrix and quaternion functions: inverses, interpolation and the Jacobi
// eigen decomposition. None checks its input: a singular matrix gives infinities or NaN.
#include <Kalvoren/math/Math.h>

namespace Kalvoren {

namespace {

// Inverts the 2x2 part through its adjugate, then sets the translation to -inverse * t. A scale of
// 2 with translation (4, 6) has determinant 4 and gives a scale of 0.5 with translation (-2, -3).
template <class Type> Matrix3x2<Type> inverseAffine(const Matrix3x2<Type> &m) {
	Type id = Type(1) / (m.m00 * m.m11 - m.m01 * m.m10);
	Type i00 = m.m11 * id, i01 = -m.m01 * id;
	Type i10 = -m.m10 * id, i11 = m.m00 * id;
	return Matrix3x2<Type>(Vector3<Type>(i00, i01, -(i00 * m.m02 + i01 * m.m12)), Vector3<Type>(i10, i11, -(i10 * m.m02 + i11 * m.m12)));
}

// The inverse of the 3x3 part of rows 0-2; with `affine` the translation becomes -inverse * t,
// else 0.
template <class Type, class Matrix> Matrix4x3<Type> inverse3x3(const Matrix &m, bool affine) {
	// The cofactors are named by their place in the inverse, so they are already transposed: c10
	// belongs to m01. That is why the determinant below runs along row 0 of m but down the first
	// column of c.
	Type c00 = m.m11 * m.m22 - m.m12 * m.m21, c01 = m.m02 * m.m21 - m.m01 * m.m22, c02 = m.m01 * m.m12 - m.m02 * m.m11;
	Type c10 = m.m12 * m.m20 - m.m10 * m.m22, c11 = m.m00 * m.m22 - m.m02 * m.m20, c12 = m.m02 * m.m10 - m.m00 * m.m12;
	Type c20 = m.m10 * m.m21 - m.m11 * m.m20, c21 = m.m01 * m.m20 - m.m00 * m.m21, c22 = m.m00 * m.m11 - m.m01 * m.m10;
	Type id = Type(1) / (m.m00 * c00 + m.m01 * c10 + m.m02 * c20);
	Vector3<Type> r0(c00 * id, c01 * id, c02 * id), r1(c10 * id, c11 * id, c12 * id), r2(c20 * id, c21 * id, c22 * id);
	Vector3<Type> t = affine ? -Vector3<Type>(dot(r0, getTranslate(m)), dot(r1, getTranslate(m)), dot(r2, getTranslate(m))) : Vector3<Type>(Type(0));
	return Matrix4x3<Type>(Vector4<Type>(r0, t.x), Vector4<Type>(r1, t.y), Vector4<Type>(r2, t.z));
}

// Cofactors from the 2x2 minors of rows 0-1 and rows 2-3.
template <class Type> Matrix4x4<Type> inverseGeneral(const Matrix4x4<Type> &m) {
	// s0-s5 are the minors of rows 0-1 over the column pairs 01, 02, 03, 12, 13, 23; c0-c5 are
	// those of rows 2-3 in the same order. The determinant multiplies each by the minor of the two
	// other columns, hence s0 with c5 and s1 with c4.
	Type s0 = m.m00 * m.m11 - m.m10 * m.m01, s1 = m.m00 * m.m12 - m.m10 * m.m02, s2 = m.m00 * m.m13 - m.m10 * m.m03;
	Type s3 = m.m01 * m.m12 - m.m11 * m.m02, s4 = m.m01 * m.m13 - m.m11 * m.m03, s5 = m.m02 * m.m13 - m.m12 * m.m03;
	Type c5 = m.m22 * m.m33 - m.m32 * m.m23, c4 = m.m21 * m.m33 - m.m31 * m.m23, c3 = m.m21 * m.m32 - m.m31 * m.m22;
	Type c2 = m.m20 * m.m33 - m.m30 * m.m23, c1 = m.m20 * m.m32 - m.m30 * m.m22, c0 = m.m20 * m.m31 - m.m30 * m.m21;
	Type id = Type(1) / (s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0);
	// Each element is a signed 3x3 cofactor built from three shared minors. The first two columns
	// of the result use the c minors, the last two the s minors.
	return Matrix4x4<Type>(Vector4<Type>((m.m11 * c5 - m.m12 * c4 + m.m13 * c3) * id, (-m.m01 * c5 + m.m02 * c4 - m.m03 * c3) * id,
							   (m.m31 * s5 - m.m32 * s4 + m.m33 * s3) * id, (-m.m21 * s5 + m.m22 * s4 - m.m23 * s3) * id),
		Vector4<Type>((-m.m10 * c5 + m.m12 * c2 - m.m13 * c1) * id, (m.m00 * c5 - m.m02 * c2 + m.m03 * c1) * id,
			(-m.m30 * s5 + m.m32 * s2 - m.m33 * s1) * id, (m.m20 * s5 - m.m22 * s2 + m.m23 * s1) * id),
		Vector4<Type>((m.m10 * c4 - m.m11 * c2 + m.m13 * c0) * id, (-m.m00 * c4 + m.m01 * c2 - m.m03 * c0) * id,
			(m.m30 * s4 - m.m31 * s2 + m.m33 * s0) * id, (-m.m20 * s4 + m.m21 * s2 - m.m23 * s0) * id),
		Vector4<Type>((-m.m10 * c3 + m.m11 * c1 - m.m12 * c0) * id, (m.m00 * c3 - m.m01 * c1 + m.m02 * c0) * id,
			(-m.m30 * s3 + m.m31 * s1 - m.m32 * s0) * id, (m.m20 * s3 - m.m21 * s1 + m.m22 * s0) * id));
}

// Blends element by element, so the result of two rotations need not be a rotation: halfway
// between identity and a half turn about z, the x and y axes shrink to 0. k is not clamped, and
// values outside 0..1 extrapolate.
template <class Matrix> Matrix lerpElements(const Matrix &m0, const Matrix &m1, typename Matrix::Scalar k) {
	Matrix ret;
	for(uint32_t i = 0; i < Matrix::Rows * Matrix::Columns; i++) ret.data()[i] = (m1.data()[i] - m0.data()[i]) * k + m0.data()[i];
	return ret;
}

// Normalised interpolation along the shorter arc.
template <class Type> Quaternion<Type> lerpRotation(const Quaternion<Type> &q0, const Quaternion<Type> &q1, Type k) {
	Vector4<Type> v0(q0.x, q0.y, q0.z, q0.w), v1(q1.x, q1.y, q1.z, q1.w);
	// q and -q are the same rotation, so flipping one end picks the shorter arc. Without it, (0,
	// 0, 0, 1) and (0, 0, 0, -1) would meet at a zero vector for k = 0.5, which has no direction
	// to normalise.
	if(dot(v0, v1) < Type(0)) v1 = -v1;
	return normalize(Quaternion<Type>(lerp(v0, v1, k)));
}

// Constant angular speed along the shorter arc; nearly equal rotations fall back to lerp.
template <class Type> Quaternion<Type> slerpRotation(const Quaternion<Type> &q0, const Quaternion<Type> &q1, Type k) {
	Vector4<Type> v0(q0.x, q0.y, q0.z, q0.w), v1(q1.x, q1.y, q1.z, q1.w);
	Type c = dot(v0, v1);
	// Both signs must change together: c has to stay the cosine between v0 and the v1 that is
	// blended below.
	if(c < Type(0)) {
		c = -c;
		v1 = -v1;
	}
	// Near-parallel inputs would divide by a sine close to 0, and a dot product rounded above 1
	// would make acos return NaN; both cases end here. The limit is an angle of about 1.8 degrees
	// between the four-component vectors.
	if(c > Type(0.9995)) return normalize(Quaternion<Type>(lerp(v0, v1, k)));
	Type angle = std::acos(c);
	Type is = Type(1) / std::sin(angle);
	// Not normalised, so the result has unit length only if both inputs do. With c = 0 and k = 0.5
	// each weight is sin(45°) = 0.707.
	return Quaternion<Type>(v0 * (std::sin((Type(1) - k) * angle) * is) + v1 * (std::sin(k * angle) * is));
}

// Cyclic Jacobi rotations on the symmetric 3x3 part (its mean with its transpose).
template <class Type> Matrix4x3<Type> jacobiRotations(const Matrix4x3<Type> &m, Matrix4x3<Type> &vectors, Type tolerance) {
	// a is driven towards a diagonal matrix holding the eigenvalues, while v collects the
	// rotations, so its columns become the eigenvectors.
	Type a[3][3], v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
	for(uint32_t i = 0; i < 3; i++) {
		for(uint32_t j = 0; j < 3; j++) a[i][j] = (m.data()[i * 4 + j] + m.data()[j * 4 + i]) * Type(0.5);
	}
	// Clearing one pair can refill another, so sweeps repeat. The cap guarantees an end when the
	// tolerance is never met, for example with NaN input.
	constexpr uint32_t max_sweeps = 32;
	constexpr uint32_t pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
	for(uint32_t sweep = 0; sweep < max_sweeps; sweep++) {
		Type off = Kalvoren::abs(a[0][1]) + Kalvoren::abs(a[0][2]) + Kalvoren::abs(a[1][2]);
		// The tolerance is absolute, compared with the sum of the three off-diagonal magnitudes,
		// so it has to suit the scale of the matrix.
		if(off <= tolerance) break;
		for(const auto &pair : pairs) {
			uint32_t p = pair[0], q = pair[1];
			// An element already 0 needs no rotation and would divide by zero in theta. The
			// negated test skips NaN as well.
			if(!(Kalvoren::abs(a[p][q]) > Type(0))) continue;
			Type theta = (a[q][q] - a[p][p]) / (Type(2) * a[p][q]);
			// t is the tangent of the rotation angle, the smaller root of t * t + 2 * theta * t -
			// 1 = 0, which keeps the turn within 45 degrees. Diagonal 2, 2 with off-diagonal 1
			// gives theta = 0, t = 1 and c = s = 0.707, and the diagonal becomes 1 and 3.
			Type t = Type(1) / (Kalvoren::abs(theta) + Kalvoren::sqrt(theta * theta + Type(1)));
			if(theta < Type(0)) t = -t;
			Type c = Type(1) / Kalvoren::sqrt(t * t + Type(1));
			Type s = t * c;
			// A = J^T A J and V = V J with J the rotation in the (p, q) plane.
			for(uint32_t k = 0; k < 3; k++) {
				Type akp = a[k][p], akq = a[k][q];
				a[k][p] = c * akp - s * akq;
				a[k][q] = s * akp + c * akq;
			}
			// The row pass must read what the column pass wrote, as the two together form the
			// product. Each pass saves both old values before overwriting either.
			for(uint32_t k = 0; k < 3; k++) {
				Type apk = a[p][k], aqk = a[q][k];
				a[p][k] = c * apk - s * aqk;
				a[q][k] = s * apk + c * aqk;
			}
			for(uint32_t k = 0; k < 3; k++) {
				Type vkp = v[k][p], vkq = v[k][q];
				v[k][p] = c * vkp - s * vkq;
				v[k][q] = s * vkp + c * vkq;
			}
		}
	}
	// m was read in full before this write, so the same matrix may be passed for both. Column i of
	// the vectors belongs to diagonal element i of the result; the eigenvalues are not sorted.
	vectors = Matrix4x3<Type>(Vector4<Type>(v[0][0], v[0][1], v[0][2], Type(0)), Vector4<Type>(v[1][0], v[1][1], v[1][2], Type(0)),
		Vector4<Type>(v[2][0], v[2][1], v[2][2], Type(0)));
	return Matrix4x3<Type>(Vector4<Type>(a[0][0], a[0][1], a[0][2], Type(0)), Vector4<Type>(a[1][0], a[1][1], a[1][2], Type(0)),
		Vector4<Type>(a[2][0], a[2][1], a[2][2], Type(0)));
}

} // namespace

// Wraps the templates in plain overloads for one element type. inverse3x3 needs its element type
// spelled out because it cannot be deduced from the matrix argument.
#define KALVOREN_MATRIX_FUNCTIONS(TYPE) \
	Matrix3x2<TYPE> inverse(const Matrix3x2<TYPE> &m) { return inverseAffine(m); } \
	Matrix4x3<TYPE> inverse(const Matrix4x3<TYPE> &m) { return inverse3x3<TYPE>(m, true); } \
	Matrix4x4<TYPE> inverse(const Matrix4x4<TYPE> &m) { return inverseGeneral(m); } \
	Matrix4x3<TYPE> inverse33(const Matrix4x3<TYPE> &m) { return inverse3x3<TYPE>(m, false); } \
	Matrix4x4<TYPE> inverse43(const Matrix4x4<TYPE> &m) { return Matrix4x4<TYPE>(inverse3x3<TYPE>(m, true)); } \
	Matrix4x3<TYPE> lerp(const Matrix4x3<TYPE> &m0, const Matrix4x3<TYPE> &m1, TYPE k) { return lerpElements(m0, m1, k); } \
	Matrix4x4<TYPE> lerp(const Matrix4x4<TYPE> &m0, const Matrix4x4<TYPE> &m1, TYPE k) { return lerpElements(m0, m1, k); } \
	Matrix4x3<TYPE> jacobi(const Matrix4x3<TYPE> &m, Matrix4x3<TYPE> &vectors, TYPE tolerance) { return jacobiRotations(m, vectors, tolerance); } \
	Quaternion<TYPE> lerp(const Quaternion<TYPE> &q0, const Quaternion<TYPE> &q1, TYPE k) { return lerpRotation(q0, q1, k); } \
	Quaternion<TYPE> slerp(const Quaternion<TYPE> &q0, const Quaternion<TYPE> &q1, TYPE k) { return slerpRotation(q0, q1, k); }
KALVOREN_MATRIX_FUNCTIONS(float32_t)
KALVOREN_MATRIX_FUNCTIONS(float64_t)
#undef KALVOREN_MATRIX_FUNCTIONS

} // namespace Kalvoren
