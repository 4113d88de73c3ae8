// The value operations of the C interface: the bound tests of a camera in both precisions, and
// the vector and matrix operations they build on.
#include "Watch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One precision's structures and functions, by their suffix.
#define PRECISION(NAME, SCALAR, S) \
	struct NAME { \
		using Scalar = SCALAR; \
		using Vector = kvVector3##S; \
		using Box = kvBoundBox##S; \
		using Sphere = kvBoundSphere##S; \
		using Frustum = kvBoundFrustum##S; \
		using Matrix = kvMatrix4x4##S; \
		using Affine = kvMatrix4x3##S; \
		static constexpr auto perspective = kvMatrix4x4##S##_perspective; \
		static constexpr auto lookAt = kvMatrix4x4##S##_lookAt; \
		static constexpr auto set = kvBoundFrustum##S##_set; \
		static constexpr auto sphere = kvBoundSphere##S##_set_bb; \
		static constexpr auto insideBox = kvBoundFrustum##S##_inside_bb; \
		static constexpr auto insideSphere = kvBoundFrustum##S##_inside_bs; \
		static constexpr auto translateAffine = kvMatrix4x3##S##_translate; \
		static constexpr auto translate = kvMatrix4x4##S##_translate; \
		static constexpr auto mulBox = kvMatrix4x3##S##_mul_bb; \
		static constexpr auto mulSphere = kvMatrix4x4##S##_mul_bs; \
	};
PRECISION(Single, float, f)
PRECISION(Double, double, d)
#undef PRECISION

template <class Vector> void expectVector(const Vector &v, double x, double y, double z) {
	EXPECT_EQ(v.x, x);
	EXPECT_EQ(v.y, y);
	EXPECT_EQ(v.z, z);
}

template <class P> class Bounds : public ::testing::Test {};
using Precisions = ::testing::Types<Single, Double>;
TYPED_TEST_SUITE(Bounds, Precisions);

} // namespace

// A camera at (1, 1, 1) looking at the origin sees the unit box around it, and does not see the
// box moved 10 along x, behind the camera.
TYPED_TEST(Bounds, TheCameraSeesTheBoxAroundItAndNotTheOneBehindIt) {
	using P = TypeParam;
	using S = typename P::Scalar;
	Watch watch;
	typename P::Box box = {{-1, -1, -1}, {1, 1, 1}};
	typename P::Sphere sphere;
	P::sphere(&sphere, &box);
	expectVector(sphere.center, 0, 0, 0);
	EXPECT_EQ(sphere.radius, std::sqrt(S(3)));

	typename P::Matrix projection, modelview;
	P::perspective(&projection, S(60), S(1), S(0.1), S(1000), 0);
	const typename P::Vector eye = {1, 1, 1}, target = {0, 0, 0}, up = {0, 0, 1};
	P::lookAt(&modelview, &eye, &target, &up);
	typename P::Frustum frustum = {};
	P::set(&frustum, &projection, &modelview, S(1));
	EXPECT_NEAR(frustum.camera.x + frustum.camera.y + frustum.camera.z, 3.0, 1e-5);
	EXPECT_EQ(P::insideBox(&frustum, &box), 1);
	EXPECT_EQ(P::insideSphere(&frustum, &sphere), 1);

	typename P::Affine affine;
	typename P::Matrix matrix;
	P::translateAffine(&affine, 10, 0, 0);
	P::translate(&matrix, 10, 0, 0);
	typename P::Box moved;
	typename P::Sphere carried;
	P::mulBox(&moved, &affine, &box);
	P::mulSphere(&carried, &matrix, &sphere);
	expectVector(moved.min, 9, -1, -1);
	expectVector(moved.max, 11, 1, 1);
	expectVector(carried.center, 10, 0, 0);
	EXPECT_EQ(carried.radius, sphere.radius);
	EXPECT_EQ(P::insideBox(&frustum, &moved), 0);
	EXPECT_EQ(P::insideSphere(&frustum, &carried), 0);
	EXPECT_EQ(watch.lines.size(), 0u);
}

TEST(Values, VectorAndMatrixOperations) {
	const kvVector2f a = {3.0f, 1.0f}, b = {64.0f, 32.0f};
	kvVector2f quotient, product;
	kvVector2f_div(&quotient, &a, &b);
	kvVector2f_mul1(&product, &a, 2.0f);
	EXPECT_EQ(quotient.x, 3.0f / 64.0f);
	EXPECT_EQ(quotient.y, 1.0f / 32.0f);
	EXPECT_EQ(product.x, 6.0f);
	EXPECT_EQ(product.y, 2.0f);

	const kvVector3f v = {1.0f, -2.0f, 0.0f};
	const kvVector3d w = {1.0, -2.0, 0.0};
	kvVector3f nv;
	kvVector3d nw;
	kvVector3f_neg(&nv, &v);
	kvVector3d_neg(&nw, &w);
	expectVector(nv, -1, 2, -0.0);
	expectVector(nw, -1, 2, -0.0);
	EXPECT_TRUE(std::signbit(nv.z) && std::signbit(nw.z));

	// Z rotation on the left: the x axis goes to y, and a point on z is lifted by the X rotation first
	kvMatrix4x4f x, z, both;
	kvMatrix4x4f_rotateX(&x, 90.0f);
	kvMatrix4x4f_rotateZ(&z, 90.0f);
	kvMatrix4x4f_mul(&both, &z, &x);
	EXPECT_NEAR(z.m10, 1.0f, 1e-7f);
	EXPECT_NEAR(z.m01, -1.0f, 1e-7f);
	EXPECT_NEAR(x.m21, 1.0f, 1e-7f);
	// (both) * (0, 1, 0): X takes y to z, Z leaves z
	EXPECT_NEAR(both.m01, 0.0f, 1e-7f);
	EXPECT_NEAR(both.m21, 1.0f, 1e-7f);
	kvMatrix4x4f translated;
	kvMatrix4x4f_translate(&translated, 1.0f, 2.0f, 3.0f);
	EXPECT_EQ(translated.m03, 1.0f);
	EXPECT_EQ(translated.m13, 2.0f);
	EXPECT_EQ(translated.m23, 3.0f);
	EXPECT_EQ(translated.m33, 1.0f);
}
