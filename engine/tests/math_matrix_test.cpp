/*
 * Checks the three matrix shapes: flat array access, columns, parts, normalisation, products and
 * conversions. Most inputs are numbered row by row, so an expected list can be read directly as
 * the positions an operation picked. Random products are compared without tolerance against sums
 * written out in a fixed order, which makes the order of additions part of what is tested.
 * Matrix4x3 behaves as a 4x4 whose fourth row is 0 0 0 1, and Matrix3x2 likewise as a 3x3 ending
 * in 0 0 1.
 */
#include "math_expect.h"

#include <bit>
#include <random>

using namespace Kalvoren;
using namespace MathExpect;

namespace {

// Elements numbered 1, 2, 3 ... row by row.
template <class Matrix> Matrix numbered() {
	Matrix m;
	// Row r, column c holds r * Columns + c + 1; in a 4x4, row 1, column 2 is 7.
	for(uint32_t i = 0; i < Matrix::Rows * Matrix::Columns; i++) m.data()[i] = typename Matrix::Scalar(i + 1);
	return m;
}

template <class Matrix> Matrix randomMatrix(std::mt19937 &random) {
	std::uniform_real_distribution<float> element(-4.0f, 4.0f);
	Matrix m;
	for(uint32_t i = 0; i < Matrix::Rows * Matrix::Columns; i++) m.data()[i] = element(random);
	return m;
}

// The products written out element by element, summed left to right as the engine does.
template <class Type> Matrix4x4<Type> referenceProduct(const Matrix4x4<Type> &a, const Matrix4x4<Type> &b) {
	Matrix4x4<Type> ret;
	for(uint32_t i = 0; i < 4; i++) {
		for(uint32_t j = 0; j < 4; j++) {
			// The sum starts with the first product and not with 0, and adds in ascending k. Float
			// addition isn't associative, so another order could differ in the last bit and fail
			// the exact comparison.
			Type sum = a.data()[i * 4] * b.data()[j];
			for(uint32_t k = 1; k < 4; k++) sum = sum + a.data()[i * 4 + k] * b.data()[k * 4 + j];
			ret.data()[i * 4 + j] = sum;
		}
	}
	return ret;
}

// One layout of flat access: how many scalars are written, in which order, and the array expected
// afterwards.
struct FlatCase {
	const char *name;
	uint32_t count;
	bool row_major;
	std::vector<double> array;
};

template <class Matrix> void expectGet(const Matrix &m, const FlatCase &c) {
	SCOPED_TRACE(c.name);
	// One extra slot keeps the marker -99, so a write past the requested count shows up in the
	// last check.
	std::vector<typename Matrix::Scalar> array(c.count + 1, -99);
	EXPECT_TRUE(m.get(array.data(), c.count, c.row_major));
	for(uint32_t i = 0; i < c.count; i++) EXPECT_EQ(array[i], c.array[i]) << "position " << i;
	EXPECT_EQ(array[c.count], -99) << "written past the count";
}

} // namespace

TEST(MathMatrix, GetWritesTheListedPositions) {
	const Matrix3x2f m32 = numbered<Matrix3x2f>();
	// Count 8 pads each row of three to four with a 0; count 9 appends the implied row 0 0 1.
	for(const FlatCase &c : {
			FlatCase {"3x2 count 6 rows", 6, true, {1, 2, 3, 4, 5, 6}},
			FlatCase {"3x2 count 6 columns", 6, false, {1, 4, 2, 5, 3, 6}},
			FlatCase {"3x2 count 8 padded", 8, true, {1, 2, 3, 0, 4, 5, 6, 0}},
			FlatCase {"3x2 count 9", 9, true, {1, 2, 3, 4, 5, 6, 0, 0, 1}},
		}) {
		expectGet(m32, c);
	}
	const Matrix4x3d m43 = numbered<Matrix4x3d>();
	// Count 6 is the 2D affine part: columns 0, 1 and 3 of the first two rows, which skips the
	// elements 3 and 7. Count 9 is the 3x3 part without translation, and count 16 adds the implied
	// row 0 0 0 1. Column order lists the same elements, transposed.
	for(const FlatCase &c : {
			FlatCase {"4x3 count 6 rows", 6, true, {1, 2, 4, 5, 6, 8}},
			FlatCase {"4x3 count 6 columns", 6, false, {1, 5, 2, 6, 4, 8}},
			FlatCase {"4x3 count 9 rows", 9, true, {1, 2, 3, 5, 6, 7, 9, 10, 11}},
			FlatCase {"4x3 count 9 columns", 9, false, {1, 5, 9, 2, 6, 10, 3, 7, 11}},
			FlatCase {"4x3 count 12 columns", 12, false, {1, 5, 9, 2, 6, 10, 3, 7, 11, 4, 8, 12}},
			FlatCase {"4x3 count 16 rows", 16, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 1}},
			FlatCase {"4x3 count 16 columns", 16, false, {1, 5, 9, 0, 2, 6, 10, 0, 3, 7, 11, 0, 4, 8, 12, 1}},
		}) {
		expectGet(m43, c);
	}
	// A 4x4 stores its fourth row, so 13 to 16 appear here instead of the implied 0 0 0 1.
	expectGet(numbered<Matrix4x4f>(), FlatCase {"4x4 count 16 columns", 16, false, {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}});
	expectGet(numbered<Matrix4x4f>(), FlatCase {"4x4 count 6 rows", 6, true, {1, 2, 4, 5, 6, 8}});
}

TEST(MathMatrix, SetReadsTheListedPositionsAndKeepsTheRestAffine) {
	// The values start at 10 so that none can be mistaken for a 0 or 1 filled in by set().
	const float a[16] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
	struct Case {
		const char *name;
		uint32_t count;
		bool row_major;
		std::vector<double> rows;
	};
	// With count 6 the third and fourth scalar of a row go to columns 3 and 0 of the next: 10, 11,
	// 12 fills columns 0, 1, 3. Elements the array doesn't supply are reset to the identity, not
	// kept. Count 16 by columns drops 13, 17, 21 and 25, which would belong to the fourth row.
	for(const Case &c : {
			Case {"count 6 rows", 6, true, {10, 11, 0, 12, 13, 14, 0, 15, 0, 0, 1, 0}},
			Case {"count 6 columns", 6, false, {10, 12, 0, 14, 11, 13, 0, 15, 0, 0, 1, 0}},
			Case {"count 9 rows", 9, true, {10, 11, 12, 0, 13, 14, 15, 0, 16, 17, 18, 0}},
			Case {"count 12 columns", 12, false, {10, 13, 16, 19, 11, 14, 17, 20, 12, 15, 18, 21}},
			Case {"count 16 columns skips the fourth of each column", 16, false, {10, 14, 18, 22, 11, 15, 19, 23, 12, 16, 20, 24}},
		}) {
		SCOPED_TRACE(c.name);
		// Starting from a numbered matrix exposes elements that set() failed to overwrite: after
		// count 9 the translation must be 0, not 4, 8, 12.
		Matrix4x3f m = numbered<Matrix4x3f>();
		EXPECT_TRUE(m.set(a, c.count, c.row_major));
		expectElements(m, c.rows);
	}
	Matrix4x4f m4 = numbered<Matrix4x4f>();
	m4.set(a, 9, true);
	expectElements(m4, {10, 11, 12, 0, 13, 14, 15, 0, 16, 17, 18, 0, 0, 0, 0, 1});
	m4.set(a, 16, false);
	expectElements(m4, {10, 14, 18, 22, 11, 15, 19, 23, 12, 16, 20, 24, 13, 17, 21, 25});
	Matrix3x2f m32 = numbered<Matrix3x2f>();
	// Count 8 reads rows of four and skips the fourth of each, here 13 and 17.
	m32.set(a, 8, true);
	expectElements(m32, {10, 11, 12, 14, 15, 16});
	expectElements(Matrix3x2d(std::array<double, 6> {1, 2, 3, 4, 5, 6}.data(), 6, false), {1, 3, 5, 2, 4, 6});
}

TEST(MathMatrix, FlatAccessRefusesOtherCountsWithoutTouchingAnything) {
	const double a[16] = {};
	struct Case {
		uint32_t count;
		bool row_major;
	};
	ReportedErrors errors;
	// Count 8 belongs to Matrix3x2 alone. Count 17 is larger than the array a, so the count must
	// be checked before anything is read.
	for(const Case &c : {Case {8, true}, Case {8, false}, Case {0, true}, Case {7, true}, Case {17, false}}) {
		Matrix4x3d m = numbered<Matrix4x3d>();
		EXPECT_FALSE(m.set(a, c.count, c.row_major)) << c.count;
		expectSame(m, numbered<Matrix4x3d>());
		double out[20];
		std::fill(std::begin(out), std::end(out), -1.0);
		EXPECT_FALSE(m.get(out, c.count, c.row_major));
		EXPECT_EQ(out[0], -1.0);
	}
	// Matrix3x2 takes counts 8 and 9 in row order only, so asking for columns is refused like an
	// unknown count.
	for(const Case &c : {Case {8, false}, Case {9, false}, Case {12, true}}) {
		Matrix3x2d m = numbered<Matrix3x2d>();
		EXPECT_FALSE(m.set(a, c.count, c.row_major)) << c.count;
		expectSame(m, numbered<Matrix3x2d>());
	}
	EXPECT_TRUE(errors.contains("Matrix4x3::set(): invalid count"));
	EXPECT_TRUE(errors.contains("Matrix3x2::set(): invalid count"));
	// A refused count in the constructor gives the zero matrix, not the identity.
	expectElements(Matrix4x4f(std::array<float, 8> {}.data(), 8, true), std::vector<double>(16, 0.0));
}

TEST(MathMatrix, ColumnsAndTheirBounds) {
	Matrix4x3f m(Vector4f(0, 1, 2, 3), Vector4f(4, 5, 6, 7), Vector4f(8, 9, 10, 11));
	expectElements(m.getColumn(3), {3, 7, 11});
	Matrix3x2f z = Matrix3x2f::zero;
	EXPECT_TRUE(z.setColumn(1, Vector2f(7, 8)));
	expectElements(z, {0, 7, 0, 0, 8, 0});
	expectElements(numbered<Matrix4x4d>().getColumn(2), {3, 7, 11, 15});
	ReportedErrors errors;
	// A column index out of range reads as a zero vector, whereas setColumn() returns false and
	// leaves the matrix alone.
	expectElements(z.getColumn(3), {0, 0});
	EXPECT_FALSE(z.setColumn(3, Vector2f(1, 1)));
	Matrix4x4f m4 = numbered<Matrix4x4f>();
	EXPECT_FALSE(m4.setColumn(4, Vector4f(0)));
	expectSame(m4, numbered<Matrix4x4f>());
	EXPECT_TRUE(errors.contains("Matrix4x4::setColumn(): index < Columns"));
}

TEST(MathMatrix, DeterminantTransposeAndParts) {
	Matrix4x4f m(Vector4f(1, 2, 3, 4), Vector4f(2, -1, 0.5f, 5), Vector4f(0, 3, 2, 6), Vector4f(7, 8, 9, 10));
	// Only the 3x3 part counts, even for a 4x4: 1 * (-2 - 1.5) - 2 * (4 - 0) + 3 * (6 - 0) = 6.5.
	// The fourth row and column don't enter.
	EXPECT_EQ(getDeterminant(m), 6.5f);
	EXPECT_EQ(getDeterminant(Matrix4x3f(m)), 6.5f);
	EXPECT_EQ(getDeterminant(Matrix3x2d(Vector3d(1, 2, 3), Vector3d(4, 5, 6))), -3.0);
	// Only the square part is transposed, since the shape has no row to receive the translation: 3
	// and 6 stay in place.
	expectElements(transpose(Matrix3x2f(Vector3f(1, 2, 3), Vector3f(4, 5, 6))), {1, 4, 3, 2, 5, 6});
	expectElements(transpose(numbered<Matrix4x3d>()), {1, 5, 9, 4, 2, 6, 10, 8, 3, 7, 11, 12});
	expectElements(transpose(numbered<Matrix4x4f>()), {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16});
	expectElements(getScale(Matrix4x4f::scale(Vector3f(1, 2, 3))), {1, 2, 3});
	// Scale is the length of each column: (3, 4) gives 5, and (0, -2) gives 2, so a mirroring sign
	// is lost.
	expectElements(getScale(Matrix3x2d(Vector3d(3, 0, 9), Vector3d(4, -2, 9))), {5, 2});
	Matrix4x4f rt = Matrix4x4f::translate(Vector3f(5, 6, 7)) * Matrix4x4f::rotateZ(30.0f);
	expectElements(getTranslate(rt), {5, 6, 7});
	Matrix4x4f r = getRotate(rt);
	expectSame(r, Matrix4x4f::rotateZ(30.0f));
	expectElements(getRotate(Matrix3x2f(Vector3f(1, 2, 3), Vector3f(4, 5, 6))), {1, 2, 0, 4, 5, 0});
	Matrix4x4f full = numbered<Matrix4x4f>();
	// The fourth row is reset to 0 0 0 1 along with the translation column.
	expectElements(getRotate(full), {1, 2, 3, 0, 5, 6, 7, 0, 9, 10, 11, 0, 0, 0, 0, 1});
}

TEST(MathMatrix, NormalizeRebuildsTheRowsFromTheFirstTwo) {
	Matrix4x3f m(Vector4f(1, 2, 3, 10), Vector4f(0.5f, 4, 1, 20), Vector4f(7, -1, 2, 30));
	// Row 0 is divided by its 3D length, translation included: 10 / sqrt(14) = 2.6726. Row 2 is
	// the normalised cross product of rows 0 and 1, and row 1 is then rebuilt perpendicular to
	// both. The given row 2 is ignored, and the translations of rows 1 and 2 become 0.
	expectElements(normalize(m), {0.26726, 0.53452, 0.80178, 2.6726, -0.11506, 0.8438, -0.52418, 0, -0.95673, 0.047836, 0.28702, 0}, 1e-4);
	Matrix4x4d unit = Matrix4x4d::translate(Vector3d(5, 6, 7));
	unit.m33 = 9;
	// Just the x translation survives, because row 0 alone carries its fourth element along; m33
	// returns to 1.
	expectElements(normalize(unit), {1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
	// Row 1 is twice row 0, so their cross product is zero and normalising it yields NaN.
	Matrix4x3f parallel(Vector4f(1, 2, 3, 0), Vector4f(2, 4, 6, 0), Vector4f(0));
	Matrix4x3f n = normalize(parallel);
	EXPECT_TRUE(std::isnan(n.m10) && std::isnan(n.m22));
}

TEST(MathMatrix, MatrixProductsMatchTheWrittenOutSums) {
	std::mt19937 random(7);
	for(int i = 0; i < 20; i++) {
		Matrix4x4f a = randomMatrix<Matrix4x4f>(random), b = randomMatrix<Matrix4x4f>(random);
		expectSame(a * b, referenceProduct(a, b));
		Matrix4x4d ad(a), bd(b);
		expectSame(ad * bd, referenceProduct(ad, bd));
		// Matrix4x3 is the 4x4 product with the implicit fourth rows
		Matrix4x3f a3(a), b3(b);
		expectSame(a3 * b3, Matrix4x3f(referenceProduct(Matrix4x4f(a3), Matrix4x4f(b3))));
		Matrix4x3d a3d(a), b3d(b);
		expectSame(a3d * b3d, Matrix4x3d(referenceProduct(Matrix4x4d(a3d), Matrix4x4d(b3d))));
		// Matrix4x4 * Vector4 sums the x and z terms, then the y and w terms
		Vector4f v(a.m00, b.m11, a.m22, b.m33);
		for(uint32_t r = 0; r < 4; r++) {
			const float *row = a.data() + r * 4;
			// The grouping has to be repeated here exactly, as a left-to-right sum could round
			// differently.
			EXPECT_EQ((a * v).data()[r], (row[0] * v.x + row[2] * v.z) + (row[1] * v.y + row[3] * v.w));
			const double *rowd = ad.data() + r * 4;
			Vector4d vd(v);
			EXPECT_EQ((ad * vd).data()[r], (rowd[0] * vd.x + rowd[2] * vd.z) + (rowd[1] * vd.y + rowd[3] * vd.w));
		}
	}
	// sums of negative zeros stay negative zeros in the affine product
	Matrix4x3f negative(Vector4f(-1, -1, -1, 0), Vector4f(0), Vector4f(0));
	// Each term is -1 * 0 = -0. Adding a +0 for the implied row would turn the sum into +0, and
	// since the two compare equal, only signbit can tell.
	EXPECT_TRUE(std::signbit((negative * Matrix4x3f::zero).m00));
	Matrix3x2f r = Matrix3x2f::translate(Vector2f(1, 2)) * Matrix3x2f::scale(Vector2f(3, 4));
	// The right operand acts first: scaling before translating leaves 1, 2 alone, while the
	// reverse order below scales them to 3 and 8.
	expectElements(r, {3, 0, 1, 0, 4, 2});
	expectElements(Matrix3x2f::scale(Vector2f(3, 4)) * Matrix3x2f::translate(Vector2f(1, 2)), {3, 0, 3, 0, 4, 8});
}

TEST(MathMatrix, VectorProductsFollowTheColumnAndRowRules) {
	const Matrix4x4f t = Matrix4x4f::translate(Vector3f(1, 2, 3));
	expectElements(t * Vector3f(0), {1, 2, 3});
	// A row vector meets the translation only if it lies in row 3, hence the transpose in the next
	// check.
	expectElements(Vector3f(0) * t, {0, 0, 0});
	expectElements(Vector3f(0) * transpose(t), {1, 2, 3});
	// A Vector4 brings its own w: 2 doubles the translation and is passed through unchanged.
	expectElements(Matrix4x3f::translate(Vector3f(1, 2, 3)) * Vector4f(0, 0, 0, 2), {2, 4, 6, 2});
	expectElements(Vector2f(1, 1) * Matrix4x3f::translate(Vector3f(5, 5, 5)), {1, 1});
	expectElements(Vector2f(1, 1) * transpose(t), {2, 3});
	expectElements(t * Vector2f(1, 1), {2, 3});
	const Matrix4x4d m = numbered<Matrix4x4d>();
	// Matrix4x4 times Vector2 and Vector3 ignores row 3; row vectors add row 3
	expectElements(m * Vector3d(1, 1, 1), {1 + 2 + 3 + 4, 5 + 6 + 7 + 8, 9 + 10 + 11 + 12});
	// Ones in x and w add up columns 0 and 3 of each row.
	expectElements(m * Vector4d(1, 0, 0, 1), {1 + 4, 5 + 8, 9 + 12, 13 + 16});
	expectElements(Vector4d(1, 0, 0, 1) * m, {1 + 13, 2 + 14, 3 + 15, 4 + 16});
	expectElements(Vector3d(1, 0, 0) * m, {1 + 13, 2 + 14, 3 + 15});
	// Matrix4x3 has no stored row 3, so nothing is added for a row vector: just rows 0 and 2.
	expectElements(Vector3d(1, 0, 1) * Matrix4x3d(m), {1 + 9, 2 + 10, 3 + 11});
	expectElements(Vector4d(1, 0, 1, 7) * Matrix4x3d(m), {1 + 9, 2 + 10, 3 + 11, 7});
	// As a column, the vector has an implied 1 that adds 3 and 6; as a row, in the next check, it
	// leaves that column out.
	expectElements(Matrix3x2d(Vector3d(1, 2, 3), Vector3d(4, 5, 6)) * Vector2d(1, 1), {6, 15});
	expectElements(Vector2d(1, 1) * Matrix3x2d(Vector3d(1, 2, 3), Vector3d(4, 5, 6)), {5, 7});
	expectElements(Matrix3x2d::rotate(90.0) * Vector2d(1, 0), {0, 1}, 1e-15);
}

TEST(MathMatrix, ConversionsBetweenShapesAndElementTypes) {
	Matrix4x4d m = numbered<Matrix4x4d>();
	m.m00 = 0.1;
	Matrix4x3f m3(m);
	expectElements(m3, {double(0.1f), 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
	// The detour through Matrix4x3 loses the row 13 to 16, and widening fills in 0 0 0 1.
	expectElements(Matrix4x4d(Matrix4x3f(m)), {double(0.1f), 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 1});
	expectElements(Matrix3x2f(Matrix3x2d(Vector3d(0.1, 2, 3), Vector3d(4, 5, 6))), {double(0.1f), 2, 3, 4, 5, 6});
	expectSame(Matrix4x4f(Quaternionf::identity), Matrix4x4f::identity);
	// The quaternion isn't normalised first: the first element is 1 - 2 * (2 * 2 + 3 * 3) = -25.
	expectElements(Matrix4x3d(Quaterniond(1, 2, 3, 4)), {-25, -20, 22, 0, 28, -19, 4, 0, -10, 20, -9, 0});
}
