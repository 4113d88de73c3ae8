// The engine's matrices over float or double, stored row by row (element mRC is row R, column C):
//   Matrix3x2: 2 rows of 3, a 2-D affine transform (implicit third row 0 0 1);
//   Matrix4x3: 3 rows of 4, a 3-D affine transform (implicit fourth row 0 0 0 1), aligned to 16;
//   Matrix4x4: 4 rows of 4, aligned to 16.
// They act on column vectors (M * v); a vector on the left is a row vector. The translation is
// the last column. Matrix4x4 * Vector2/Vector3 ignores row 3, while Vector2/Vector3 * Matrix4x4
// adds row 3 as a translation. The builders are in Transform.h; inverses, interpolation and the
// Jacobi decomposition are engine library functions declared at the end.
#pragma once

#include <Kalvoren/math/Quaternion.h>

#include <span>

namespace Kalvoren {

// Flat array access: for each accepted (count, row_major) the storage index of every array
// position; Pad is a padding element (written 0, skipped when read), Zero and One constants
// (written as they stand, not read). set() starts from the identity, so what the count does not
// cover is affine; counts outside the tables are reported and change nothing.
namespace MatrixFlat {

constexpr int8_t Pad = -1, Zero = -2, One = -3;

struct Layout {
	uint32_t count;
	bool row_major;
	int8_t positions[16];
};

inline constexpr Layout layouts3x2[] = {
	{6, true, {0, 1, 2, 3, 4, 5}},
	{6, false, {0, 3, 1, 4, 2, 5}},
	{8, true, {0, 1, 2, Pad, 3, 4, 5, Pad}},
	{9, true, {0, 1, 2, 3, 4, 5, Zero, Zero, One}},
};
#define KALVOREN_MATRIX_FLAT_AFFINE \
	{6, true, {0, 1, 3, 4, 5, 7}}, {6, false, {0, 4, 1, 5, 3, 7}}, {9, true, {0, 1, 2, 4, 5, 6, 8, 9, 10}}, \
		{9, false, {0, 4, 8, 1, 5, 9, 2, 6, 10}}, {12, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}, \
		{12, false, {0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11}}
inline constexpr Layout layouts4x3[] = {
	KALVOREN_MATRIX_FLAT_AFFINE,
	{16, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, Zero, Zero, Zero, One}},
	{16, false, {0, 4, 8, Zero, 1, 5, 9, Zero, 2, 6, 10, Zero, 3, 7, 11, One}},
};
inline constexpr Layout layouts4x4[] = {
	KALVOREN_MATRIX_FLAT_AFFINE,
	{16, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
	{16, false, {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}},
};
#undef KALVOREN_MATRIX_FLAT_AFFINE

} // namespace MatrixFlat

// What the three shapes share: the elements as an array (row by row), rows, columns and the flat
// array access.
template <class Matrix, class Type, uint32_t RowCount, uint32_t ColumnCount> struct MatrixElements {
	static constexpr uint32_t Rows = RowCount;
	static constexpr uint32_t Columns = ColumnCount;
	using RowVector = std::conditional_t<Columns == 3, Vector3<Type>, Vector4<Type>>;
	using ColumnVector = std::conditional_t<Rows == 2, Vector2<Type>, std::conditional_t<Rows == 3, Vector3<Type>, Vector4<Type>>>;

	Type *data() { return reinterpret_cast<Type *>(&self()); }
	const Type *data() const { return reinterpret_cast<const Type *>(&static_cast<const Matrix &>(*this)); }

	// index < Rows, unchecked.
	RowVector getRow(uint32_t index) const { return RowVector(data() + index * Columns); }
	void setRow(uint32_t index, const RowVector &row) { row.get(data() + index * Columns); }

	// An index of Columns or more is reported; getColumn then gives zeros, setColumn writes nothing.
	ColumnVector getColumn(uint32_t index) const {
		Type elements[Rows] = {};
		if(index < Columns) {
			for(uint32_t r = 0; r < Rows; r++) elements[r] = data()[r * Columns + index];
		} else {
			reportMathError("%s::getColumn(): index < Columns", Matrix::Name);
		}
		return ColumnVector(static_cast<const Type *>(elements));
	}
	bool setColumn(uint32_t index, const ColumnVector &column) {
		if(index >= Columns) {
			reportMathError("%s::setColumn(): index < Columns", Matrix::Name);
			return false;
		}
		Type elements[Rows];
		column.get(elements);
		for(uint32_t r = 0; r < Rows; r++) data()[r * Columns + index] = elements[r];
		return true;
	}

	// The counts of the MatrixFlat tables; any other is reported and changes nothing.
	bool set(const Type *array, uint32_t count, bool row_major) {
		const MatrixFlat::Layout *layout = find(count, row_major);
		if(layout == nullptr) {
			reportMathError("%s::set(): invalid count", Matrix::Name);
			return false;
		}
		Matrix ret = Matrix::identity;
		for(uint32_t i = 0; i < count; i++) {
			if(layout->positions[i] >= 0) ret.data()[layout->positions[i]] = array[i];
		}
		self() = ret;
		return true;
	}
	bool get(Type *array, uint32_t count, bool row_major) const {
		const MatrixFlat::Layout *layout = find(count, row_major);
		if(layout == nullptr) {
			reportMathError("%s::get(): invalid count", Matrix::Name);
			return false;
		}
		for(uint32_t i = 0; i < count; i++) {
			int8_t position = layout->positions[i];
			array[i] = (position >= 0) ? data()[position] : (position == MatrixFlat::One) ? Type(1) : Type(0);
		}
		return true;
	}

private:
	static const MatrixFlat::Layout *find(uint32_t count, bool row_major) {
		std::span<const MatrixFlat::Layout> layouts = MatrixFlat::layouts4x4;
		if constexpr(Rows == 2) layouts = MatrixFlat::layouts3x2;
		if constexpr(Rows == 3) layouts = MatrixFlat::layouts4x3;
		for(const MatrixFlat::Layout &layout : layouts) {
			if(layout.count == count && layout.row_major == row_major) return &layout;
		}
		return nullptr;
	}
	Matrix &self() { return static_cast<Matrix &>(*this); }
};

template <class Type> struct Matrix3x2 : MatrixElements<Matrix3x2<Type>, Type, 2, 3>, PlaneTransforms<Type> {
	static_assert(std::is_floating_point_v<Type>);
	using Scalar = Type;
	static constexpr const char *Name = "Matrix3x2";

	Matrix3x2() noexcept = default;
	constexpr Matrix3x2(const Vector3<Type> &row0, const Vector3<Type> &row1) noexcept
		: m00(row0.x), m01(row0.y), m02(row0.z), m10(row1.x), m11(row1.y), m12(row1.z) {}
	template <class From>
	constexpr explicit Matrix3x2(const Matrix3x2<From> &m) noexcept
		: m00(Type(m.m00)), m01(Type(m.m01)), m02(Type(m.m02)), m10(Type(m.m10)), m11(Type(m.m11)), m12(Type(m.m12)) {}
	// An unaccepted count leaves the zero matrix.
	Matrix3x2(const Type *array, uint32_t count, bool row_major) : Matrix3x2(zero) { this->set(array, count, row_major); }

	// The affine product: the linear parts multiplied, translation = A's linear part times B's
	// translation plus A's translation.
	friend constexpr Matrix3x2 operator*(const Matrix3x2 &a, const Matrix3x2 &b) {
		return Matrix3x2(Vector3<Type>(a.m00 * b.m00 + a.m01 * b.m10, a.m00 * b.m01 + a.m01 * b.m11, a.m00 * b.m02 + a.m01 * b.m12 + a.m02),
			Vector3<Type>(a.m10 * b.m00 + a.m11 * b.m10, a.m10 * b.m01 + a.m11 * b.m11, a.m10 * b.m02 + a.m11 * b.m12 + a.m12));
	}
	friend constexpr Vector2<Type> operator*(const Matrix3x2 &m, const Vector2<Type> &v) {
		return Vector2<Type>(m.m00 * v.x + m.m01 * v.y + m.m02, m.m10 * v.x + m.m11 * v.y + m.m12);
	}
	// No translation for a row vector.
	friend constexpr Vector2<Type> operator*(const Vector2<Type> &v, const Matrix3x2 &m) {
		return Vector2<Type>(v.x * m.m00 + v.y * m.m10, v.x * m.m01 + v.y * m.m11);
	}

	static const Matrix3x2 zero;
	static const Matrix3x2 identity;

	Type m00, m01, m02;
	Type m10, m11, m12;
};

template <class Type> struct alignas(16) Matrix4x3 : MatrixElements<Matrix4x3<Type>, Type, 3, 4>, AffineTransforms<Matrix4x3<Type>, Type> {
	static_assert(std::is_floating_point_v<Type>);
	using Scalar = Type;
	static constexpr const char *Name = "Matrix4x3";

	Matrix4x3() noexcept = default;
	constexpr Matrix4x3(const Vector4<Type> &row0, const Vector4<Type> &row1, const Vector4<Type> &row2) noexcept
		: m00(row0.x), m01(row0.y), m02(row0.z), m03(row0.w), m10(row1.x), m11(row1.y), m12(row1.z), m13(row1.w), m20(row2.x),
		  m21(row2.y), m22(row2.z), m23(row2.w) {}
	template <class From>
	explicit Matrix4x3(const Matrix4x3<From> &m) noexcept
		: Matrix4x3(Vector4<Type>(m.getRow(0)), Vector4<Type>(m.getRow(1)), Vector4<Type>(m.getRow(2))) {}
	// Rows 0-2 of a Matrix4x4 of either element type.
	template <class From>
	explicit Matrix4x3(const Matrix4x4<From> &m) noexcept
		: Matrix4x3(Vector4<Type>(m.getRow(0)), Vector4<Type>(m.getRow(1)), Vector4<Type>(m.getRow(2))) {}
	// The rotation rows of the quaternion, not normalised first; zero translation.
	explicit Matrix4x3(const Quaternion<Type> &q) noexcept {
		Vector4<Type> row0, row1, row2;
		q.toRotationRows(row0, row1, row2);
		*this = Matrix4x3(row0, row1, row2);
	}
	// An unaccepted count leaves the zero matrix.
	Matrix4x3(const Type *array, uint32_t count, bool row_major) : Matrix4x3(zero) { this->set(array, count, row_major); }

	// The affine product with the implicit fourth rows.
	friend Matrix4x3 operator*(const Matrix4x3 &a, const Matrix4x3 &b) {
		Matrix4x3 ret;
#if KALVOREN_MATH_SSE
		if constexpr(std::is_same_v<Type, float32_t>) {
			const float32_t *pa = a.data(), *pb = b.data();
			__m128 b0 = _mm_load_ps(pb), b1 = _mm_load_ps(pb + 4), b2 = _mm_load_ps(pb + 8);
			// (-0, -0, -0, A's translation): -0 adds nothing to the linear sums, not even to a -0
			const __m128 last = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
			const __m128 zeros = _mm_set_ps(0.0f, -0.0f, -0.0f, -0.0f);
			for(uint32_t i = 0; i < 3; i++) {
				__m128 ra = _mm_load_ps(pa + i * 4);
				__m128 r = _mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(ra, ra, 0x00), b0), _mm_mul_ps(_mm_shuffle_ps(ra, ra, 0x55), b1));
				r = _mm_add_ps(r, _mm_mul_ps(_mm_shuffle_ps(ra, ra, 0xaa), b2));
				__m128 t = _mm_shuffle_ps(ra, ra, 0xff);
				_mm_store_ps(ret.data() + i * 4, _mm_add_ps(r, _mm_or_ps(_mm_and_ps(t, last), zeros)));
			}
			return ret;
		}
#endif
		const Type *pa = a.data(), *pb = b.data();
		for(uint32_t i = 0; i < 3; i++) {
			for(uint32_t j = 0; j < 4; j++) {
				Type sum = pa[i * 4] * pb[j] + pa[i * 4 + 1] * pb[4 + j] + pa[i * 4 + 2] * pb[8 + j];
				ret.data()[i * 4 + j] = (j == 3) ? sum + pa[i * 4 + 3] : sum;
			}
		}
		return ret;
	}
	// w passes through: rows 0-2 with w times the translation.
	friend constexpr Vector4<Type> operator*(const Matrix4x3 &m, const Vector4<Type> &v) {
		return Vector4<Type>(m.m00 * v.x + m.m01 * v.y + m.m02 * v.z + m.m03 * v.w, m.m10 * v.x + m.m11 * v.y + m.m12 * v.z + m.m13 * v.w,
			m.m20 * v.x + m.m21 * v.y + m.m22 * v.z + m.m23 * v.w, v.w);
	}
	// Row vectors: no translation, w passes through.
	friend constexpr Vector2<Type> operator*(const Vector2<Type> &v, const Matrix4x3 &m) {
		return Vector2<Type>(v.x * m.m00 + v.y * m.m10, v.x * m.m01 + v.y * m.m11);
	}
	friend constexpr Vector3<Type> operator*(const Vector3<Type> &v, const Matrix4x3 &m) {
		return Vector3<Type>(v.x * m.m00 + v.y * m.m10 + v.z * m.m20, v.x * m.m01 + v.y * m.m11 + v.z * m.m21, v.x * m.m02 + v.y * m.m12 + v.z * m.m22);
	}
	friend constexpr Vector4<Type> operator*(const Vector4<Type> &v, const Matrix4x3 &m) {
		return Vector4<Type>(Vector3<Type>(v) * m, v.w);
	}

	static const Matrix4x3 zero;
	static const Matrix4x3 identity;

	Type m00, m01, m02, m03;
	Type m10, m11, m12, m13;
	Type m20, m21, m22, m23;
};

template <class Type>
struct alignas(16) Matrix4x4 : MatrixElements<Matrix4x4<Type>, Type, 4, 4>, AffineTransforms<Matrix4x4<Type>, Type>, ProjectionTransforms<Type> {
	static_assert(std::is_floating_point_v<Type>);
	using Scalar = Type;
	static constexpr const char *Name = "Matrix4x4";

	Matrix4x4() noexcept = default;
	constexpr Matrix4x4(const Vector4<Type> &row0, const Vector4<Type> &row1, const Vector4<Type> &row2, const Vector4<Type> &row3) noexcept
		: m00(row0.x), m01(row0.y), m02(row0.z), m03(row0.w), m10(row1.x), m11(row1.y), m12(row1.z), m13(row1.w), m20(row2.x),
		  m21(row2.y), m22(row2.z), m23(row2.w), m30(row3.x), m31(row3.y), m32(row3.z), m33(row3.w) {}
	template <class From>
	explicit Matrix4x4(const Matrix4x4<From> &m) noexcept
		: Matrix4x4(Vector4<Type>(m.getRow(0)), Vector4<Type>(m.getRow(1)), Vector4<Type>(m.getRow(2)), Vector4<Type>(m.getRow(3))) {}
	// Rows 0-2 of a Matrix4x3 of either element type, row 3 = 0 0 0 1.
	template <class From>
	explicit Matrix4x4(const Matrix4x3<From> &m) noexcept
		: Matrix4x4(Vector4<Type>(m.getRow(0)), Vector4<Type>(m.getRow(1)), Vector4<Type>(m.getRow(2)), Vector4<Type>(Type(0), Type(0), Type(0), Type(1))) {}
	explicit Matrix4x4(const Quaternion<Type> &q) noexcept : Matrix4x4(Matrix4x3<Type>(q)) {}
	// An unaccepted count leaves the zero matrix.
	Matrix4x4(const Type *array, uint32_t count, bool row_major) : Matrix4x4(zero) { this->set(array, count, row_major); }

	friend Matrix4x4 operator*(const Matrix4x4 &a, const Matrix4x4 &b) {
		Matrix4x4 ret;
#if KALVOREN_MATH_SSE
		if constexpr(std::is_same_v<Type, float32_t>) {
			const float32_t *pa = a.data(), *pb = b.data();
			__m128 b0 = _mm_load_ps(pb), b1 = _mm_load_ps(pb + 4), b2 = _mm_load_ps(pb + 8), b3 = _mm_load_ps(pb + 12);
			for(uint32_t i = 0; i < 4; i++) {
				__m128 ra = _mm_load_ps(pa + i * 4);
				__m128 r = _mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(ra, ra, 0x00), b0), _mm_mul_ps(_mm_shuffle_ps(ra, ra, 0x55), b1));
				r = _mm_add_ps(r, _mm_mul_ps(_mm_shuffle_ps(ra, ra, 0xaa), b2));
				_mm_store_ps(ret.data() + i * 4, _mm_add_ps(r, _mm_mul_ps(_mm_shuffle_ps(ra, ra, 0xff), b3)));
			}
			return ret;
		}
#endif
		const Type *pa = a.data(), *pb = b.data();
		for(uint32_t i = 0; i < 4; i++) {
			for(uint32_t j = 0; j < 4; j++) {
				ret.data()[i * 4 + j] = pa[i * 4] * pb[j] + pa[i * 4 + 1] * pb[4 + j] + pa[i * 4 + 2] * pb[8 + j] + pa[i * 4 + 3] * pb[12 + j];
			}
		}
		return ret;
	}
	// Each row summed as (x and z terms) + (y and w terms): with SSE the interleaved row pairs
	// depend on the matrix alone, so a loop over many vectors keeps them in registers.
	friend Vector4<Type> operator*(const Matrix4x4 &m, const Vector4<Type> &v) {
#if KALVOREN_MATH_SSE
		if constexpr(std::is_same_v<Type, float32_t>) {
			__m128 r0 = _mm_load_ps(m.data()), r1 = _mm_load_ps(m.data() + 4), r2 = _mm_load_ps(m.data() + 8), r3 = _mm_load_ps(m.data() + 12);
			__m128 xy01 = _mm_unpacklo_ps(r0, r1), xy23 = _mm_unpacklo_ps(r2, r3), zw01 = _mm_unpackhi_ps(r0, r1), zw23 = _mm_unpackhi_ps(r2, r3);
			__m128 vv = _mm_load_ps(v.data());
			__m128 xxyy = _mm_unpacklo_ps(vv, vv), zzww = _mm_unpackhi_ps(vv, vv);
			__m128 sums01 = _mm_add_ps(_mm_mul_ps(xy01, xxyy), _mm_mul_ps(zw01, zzww));
			__m128 sums23 = _mm_add_ps(_mm_mul_ps(xy23, xxyy), _mm_mul_ps(zw23, zzww));
			Vector4<Type> ret;
			_mm_store_ps(ret.data(), _mm_add_ps(_mm_movelh_ps(sums01, sums23), _mm_movehl_ps(sums23, sums01)));
			return ret;
		}
#endif
		return Vector4<Type>((m.m00 * v.x + m.m02 * v.z) + (m.m01 * v.y + m.m03 * v.w), (m.m10 * v.x + m.m12 * v.z) + (m.m11 * v.y + m.m13 * v.w),
			(m.m20 * v.x + m.m22 * v.z) + (m.m21 * v.y + m.m23 * v.w), (m.m30 * v.x + m.m32 * v.z) + (m.m31 * v.y + m.m33 * v.w));
	}
	// Row vectors: row 3 acts as the translation.
	friend constexpr Vector2<Type> operator*(const Vector2<Type> &v, const Matrix4x4 &m) {
		return Vector2<Type>(v.x * m.m00 + v.y * m.m10 + m.m30, v.x * m.m01 + v.y * m.m11 + m.m31);
	}
	friend constexpr Vector3<Type> operator*(const Vector3<Type> &v, const Matrix4x4 &m) {
		return Vector3<Type>(v.x * m.m00 + v.y * m.m10 + v.z * m.m20 + m.m30, v.x * m.m01 + v.y * m.m11 + v.z * m.m21 + m.m31,
			v.x * m.m02 + v.y * m.m12 + v.z * m.m22 + m.m32);
	}
	friend constexpr Vector4<Type> operator*(const Vector4<Type> &v, const Matrix4x4 &m) {
		return Vector4<Type>(v.x * m.m00 + v.y * m.m10 + v.z * m.m20 + v.w * m.m30, v.x * m.m01 + v.y * m.m11 + v.z * m.m21 + v.w * m.m31,
			v.x * m.m02 + v.y * m.m12 + v.z * m.m22 + v.w * m.m32, v.x * m.m03 + v.y * m.m13 + v.z * m.m23 + v.w * m.m33);
	}

	static const Matrix4x4 zero;
	static const Matrix4x4 identity;

	Type m00, m01, m02, m03;
	Type m10, m11, m12, m13;
	Type m20, m21, m22, m23;
	Type m30, m31, m32, m33;
};

using Matrix3x2f = Matrix3x2<float32_t>;
using Matrix3x2d = Matrix3x2<float64_t>;
using Matrix4x3f = Matrix4x3<float32_t>;
using Matrix4x3d = Matrix4x3<float64_t>;
using Matrix4x4f = Matrix4x4<float32_t>;
using Matrix4x4d = Matrix4x4<float64_t>;

KALVOREN_VALUE_LAYOUT(Matrix3x2f, 24, 4)
KALVOREN_VALUE_LAYOUT(Matrix3x2d, 48, 8)
KALVOREN_VALUE_LAYOUT(Matrix4x3f, 48, 16)
KALVOREN_VALUE_LAYOUT(Matrix4x3d, 96, 16)
KALVOREN_VALUE_LAYOUT(Matrix4x4f, 64, 16)
KALVOREN_VALUE_LAYOUT(Matrix4x4d, 128, 16)

// Matrix4x3 and Matrix4x4 share the products with Vector2 and Vector3 (rows 0-2 with the
// translation, no division by a fourth coordinate) and the functions of their 3x4 part.
template <class Matrix> struct IsSpatialMatrix : std::false_type {};
template <class Type> struct IsSpatialMatrix<Matrix4x3<Type>> : std::true_type {};
template <class Type> struct IsSpatialMatrix<Matrix4x4<Type>> : std::true_type {};
template <class Matrix> concept SpatialMatrix = IsSpatialMatrix<Matrix>::value;

template <SpatialMatrix Matrix>
constexpr Vector2<typename Matrix::Scalar> operator*(const Matrix &m, const Vector2<typename Matrix::Scalar> &v) {
	return Vector2<typename Matrix::Scalar>(m.m00 * v.x + m.m01 * v.y + m.m03, m.m10 * v.x + m.m11 * v.y + m.m13);
}
template <SpatialMatrix Matrix>
constexpr Vector3<typename Matrix::Scalar> operator*(const Matrix &m, const Vector3<typename Matrix::Scalar> &v) {
	return Vector3<typename Matrix::Scalar>(m.m00 * v.x + m.m01 * v.y + m.m02 * v.z + m.m03, m.m10 * v.x + m.m11 * v.y + m.m12 * v.z + m.m13,
		m.m20 * v.x + m.m21 * v.y + m.m22 * v.z + m.m23);
}

// The linear part transposed, the translation kept.
template <class Type> constexpr Matrix3x2<Type> transpose(const Matrix3x2<Type> &m) {
	return Matrix3x2<Type>(Vector3<Type>(m.m00, m.m10, m.m02), Vector3<Type>(m.m01, m.m11, m.m12));
}
template <class Type> constexpr Matrix4x3<Type> transpose(const Matrix4x3<Type> &m) {
	return Matrix4x3<Type>(Vector4<Type>(m.m00, m.m10, m.m20, m.m03), Vector4<Type>(m.m01, m.m11, m.m21, m.m13), Vector4<Type>(m.m02, m.m12, m.m22, m.m23));
}
// The full transpose.
template <class Type> Matrix4x4<Type> transpose(const Matrix4x4<Type> &m) {
	return Matrix4x4<Type>(m.getColumn(0), m.getColumn(1), m.getColumn(2), m.getColumn(3));
}

template <class Type> constexpr Type getDeterminant(const Matrix3x2<Type> &m) { return m.m00 * m.m11 - m.m01 * m.m10; }
// The determinant of the upper-left 3x3 block only, also for Matrix4x4.
template <SpatialMatrix Matrix> constexpr typename Matrix::Scalar getDeterminant(const Matrix &m) {
	return m.m00 * (m.m11 * m.m22 - m.m12 * m.m21) - m.m01 * (m.m10 * m.m22 - m.m12 * m.m20) + m.m02 * (m.m10 * m.m21 - m.m11 * m.m20);
}

// The linear part, scale included, with a zero translation (and row 3 = 0 0 0 1).
template <class Type> constexpr Matrix3x2<Type> getRotate(const Matrix3x2<Type> &m) {
	return Matrix3x2<Type>(Vector3<Type>(m.m00, m.m01, Type(0)), Vector3<Type>(m.m10, m.m11, Type(0)));
}
template <SpatialMatrix Matrix> Matrix getRotate(const Matrix &m) {
	using Type = typename Matrix::Scalar;
	return Matrix(Matrix4x3<Type>(Vector4<Type>(m.m00, m.m01, m.m02, Type(0)), Vector4<Type>(m.m10, m.m11, m.m12, Type(0)),
		Vector4<Type>(m.m20, m.m21, m.m22, Type(0))));
}

// The lengths of the linear columns.
template <class Type> constexpr Vector2<Type> getScale(const Matrix3x2<Type> &m) {
	return Vector2<Type>(Kalvoren::sqrt(m.m00 * m.m00 + m.m10 * m.m10), Kalvoren::sqrt(m.m01 * m.m01 + m.m11 * m.m11));
}
template <SpatialMatrix Matrix> Vector3<typename Matrix::Scalar> getScale(const Matrix &m) {
	return Vector3<typename Matrix::Scalar>(length(Vector3<typename Matrix::Scalar>(m.getColumn(0))),
		length(Vector3<typename Matrix::Scalar>(m.getColumn(1))), length(Vector3<typename Matrix::Scalar>(m.getColumn(2))));
}

template <class Type> constexpr Vector2<Type> getTranslate(const Matrix3x2<Type> &m) { return Vector2<Type>(m.m02, m.m12); }
template <SpatialMatrix Matrix> constexpr Vector3<typename Matrix::Scalar> getTranslate(const Matrix &m) {
	return Vector3<typename Matrix::Scalar>(m.m03, m.m13, m.m23);
}

// Re-orthonormalises the rows from rows 0 and 1 (row 2 is rebuilt, not read): row 2 = r0 x r1,
// row 1 = row 2 x r0, each normalised, row 0 = all of r0 over |r0.xyz|. The translation is not
// kept: it becomes (m03 / |r0|, 0, 0). Parallel rows give NaN in rows 1 and 2.
template <SpatialMatrix Matrix> Matrix normalize(const Matrix &m) {
	using Type = typename Matrix::Scalar;
	Vector4<Type> r0 = m.getRow(0);
	Vector4<Type> row2 = cross(r0, m.getRow(1));
	row2 = row2 * (Type(1) / length3(row2));
	Vector4<Type> row1 = cross(row2, r0);
	row1 = row1 * (Type(1) / length3(row1));
	return Matrix(Matrix4x3<Type>(r0 * (Type(1) / length3(r0)), row1, row2));
}

template <class Type> Quaternion<Type>::Quaternion(const Matrix4x3<Type> &m) {
	fromRotationRows(Vector3<Type>(m.getRow(0)), Vector3<Type>(m.getRow(1)), Vector3<Type>(m.getRow(2)));
}
template <class Type> Quaternion<Type>::Quaternion(const Matrix4x4<Type> &m) {
	fromRotationRows(Vector3<Type>(m.getRow(0)), Vector3<Type>(m.getRow(1)), Vector3<Type>(m.getRow(2)));
}

#define KALVOREN_MATRIX_CONSTANTS(MATRIX) \
	template <> KALVOREN_API const MATRIX<float32_t> MATRIX<float32_t>::zero; \
	template <> KALVOREN_API const MATRIX<float32_t> MATRIX<float32_t>::identity; \
	template <> KALVOREN_API const MATRIX<float64_t> MATRIX<float64_t>::zero; \
	template <> KALVOREN_API const MATRIX<float64_t> MATRIX<float64_t>::identity;
KALVOREN_MATRIX_CONSTANTS(Matrix3x2)
KALVOREN_MATRIX_CONSTANTS(Matrix4x3)
KALVOREN_MATRIX_CONSTANTS(Matrix4x4)
#undef KALVOREN_MATRIX_CONSTANTS

// Engine library functions. A singular matrix gives infinities or NaN; nothing is reported.
//   inverse: the general inverse (Matrix3x2 and Matrix4x3 as affine transforms);
//   inverse33: the inverse of the 3x3 part of a Matrix4x3, with a zero translation;
//   inverse43: a Matrix4x4 inverted as an affine transform (rows 0-2), row 3 = 0 0 0 1: the
//     translation column of the inverse of a view matrix is the camera position;
//   lerp: element-wise (m1 - m0) k + m0;
//   jacobi: the eigen decomposition of the symmetric 3x3 part of m. Returns the diagonal matrix D
//     of the eigenvalues and fills `vectors` with the eigenvectors as columns (zero translations),
//     so that m's 3x3 part is vectors * D * transpose(vectors). Rotations stop once every
//     off-diagonal element is within the tolerance (or after a bounded number of sweeps).
#define KALVOREN_MATRIX_FUNCTIONS(TYPE) \
	KALVOREN_API Matrix3x2<TYPE> inverse(const Matrix3x2<TYPE> &m); \
	KALVOREN_API Matrix4x3<TYPE> inverse(const Matrix4x3<TYPE> &m); \
	KALVOREN_API Matrix4x4<TYPE> inverse(const Matrix4x4<TYPE> &m); \
	KALVOREN_API Matrix4x3<TYPE> inverse33(const Matrix4x3<TYPE> &m); \
	KALVOREN_API Matrix4x4<TYPE> inverse43(const Matrix4x4<TYPE> &m); \
	KALVOREN_API Matrix4x3<TYPE> lerp(const Matrix4x3<TYPE> &m0, const Matrix4x3<TYPE> &m1, TYPE k); \
	KALVOREN_API Matrix4x4<TYPE> lerp(const Matrix4x4<TYPE> &m0, const Matrix4x4<TYPE> &m1, TYPE k); \
	KALVOREN_API Matrix4x3<TYPE> jacobi(const Matrix4x3<TYPE> &m, Matrix4x3<TYPE> &vectors, TYPE tolerance);
KALVOREN_MATRIX_FUNCTIONS(float32_t)
KALVOREN_MATRIX_FUNCTIONS(float64_t)
#undef KALVOREN_MATRIX_FUNCTIONS

} // namespace Kalvoren
