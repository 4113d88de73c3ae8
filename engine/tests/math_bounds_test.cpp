/*
 * Pins the exact numeric behaviour of the bounding volumes: rects, boxes, circles, spheres and
 * frustums in float and double. Much of it follows from the empty value, where rects and boxes
 * start with min above max and circles and spheres with a huge negative radius, so growing needs
 * no separate flag. The tests go from that empty state through growing, overlap, signed distance,
 * conversion and transformation to frustum culling. Each test builds its own values, so they share
 * no state and can run in any order.
 */
#include "math_expect.h"

#include <bit>
#include <cstring>

using namespace Kalvoren;
using namespace MathExpect;

TEST(MathBounds, EmptyValuesUseTheFloatLimitInBothPrecisions) {
	BoundBoxf box;
	EXPECT_EQ(std::bit_cast<uint32_t>(box.min.x), 0x7f7fffffu);
	EXPECT_EQ(std::bit_cast<uint32_t>(box.max.z), 0xff7fffffu);
	BoundBoxd boxd;
	// This is FLT_MAX widened to double, not DBL_MAX, so a double bound converts to float and back
	// without changing its empty value.
	EXPECT_EQ(std::bit_cast<uint64_t>(boxd.min.y), 0x47efffffe0000000u);
	EXPECT_EQ(std::bit_cast<uint64_t>(boxd.max.y), 0xc7efffffe0000000u);
	expectElements(BoundRectd().min, {3.4028234663852886e38, 3.4028234663852886e38});
	EXPECT_EQ(BoundSphered().radius, -3.4028234663852886e38);
	EXPECT_EQ(BoundCirclef().radius, -FLT_MAX);
	expectElements(BoundCirclef().center, {0, 0});
	EXPECT_FALSE(BoundSpheref().isValid());
	// NaN fails every ordered comparison, so validity can't be a plain "radius >= 0" test; a NaN
	// radius has to count as valid.
	EXPECT_TRUE(BoundSpheref(Vector3f(0), std::nanf("")).isValid());
}

namespace {

// Every bound type from its empty value: what expand, inside and distance do with it.
template <class Bound> void expectEmptyBehaviour(bool insideAtOrigin, double distanceAtOrigin) {
	using Vector = typename Bound::Vector;
	using Type = typename Bound::Scalar;
	const Vector origin(Type(0)), point(Type(1));
	Bound bound;
	EXPECT_EQ(bound.inside(origin), insideAtOrigin);
	// Infinity needs the exact comparison: EXPECT_NEAR would subtract infinity from infinity, and
	// the resulting NaN is within no tolerance.
	if(std::isinf(distanceAtOrigin)) EXPECT_EQ(double(bound.distance(origin)), distanceAtOrigin);
	else EXPECT_NEAR(double(bound.distance(origin)), distanceAtOrigin, distanceAtOrigin * 1e-6);
	// expanding by an empty bound changes nothing; expanding by a point makes it hold the point
	bound.expand(Bound());
	EXPECT_EQ(bound.inside(origin), insideAtOrigin);
	bound.expand(point);
	EXPECT_TRUE(bound.inside(point));
	// Rects and boxes collapse to the point and give 0, while circles and spheres keep a tiny
	// positive radius and give a value just below 0.
	EXPECT_LE(double(bound.distance(point)), 0.0);
	EXPECT_FALSE(bound.inside(Vector(Type(3))));
}

} // namespace

TEST(MathBounds, EmptyBoundsUnderExpandInsideAndDistance) {
	// rects and boxes hold nothing; the radius of circles and spheres squares to a huge value
	expectEmptyBehaviour<BoundRectf>(false, Inf);
	expectEmptyBehaviour<BoundBoxf>(false, Inf);
	// Each axis is FLT_MAX away from the origin. Squaring that overflows in float, hence Inf
	// above, but fits in double, so the length over two axes is FLT_MAX * sqrt(2).
	expectEmptyBehaviour<BoundRectd>(false, 3.4028234663852886e38 * std::sqrt(2.0));
	expectEmptyBehaviour<BoundBoxd>(false, 3.4028234663852886e38 * std::sqrt(3.0));
	// The origin is also the empty centre, so the distance is 0 - (-FLT_MAX) = FLT_MAX, and the
	// squared distance 0 is below the squared radius.
	expectEmptyBehaviour<BoundCirclef>(true, FLT_MAX);
	expectEmptyBehaviour<BoundSpheref>(true, FLT_MAX);
	expectEmptyBehaviour<BoundCircled>(true, 3.4028234663852886e38);
	expectEmptyBehaviour<BoundSphered>(true, 3.4028234663852886e38);
}

TEST(MathBounds, BoxesAndRectsGrowByMinAndMax) {
	BoundBoxf box;
	box.expand(Vector3f(1, 2, 3));
	expectElements(box.min, {1, 2, 3});
	expectElements(box.max, {1, 2, 3});
	box.expand(BoundBoxf());
	expectElements(box.min, {1, 2, 3});
	// Each axis grows on its own: y keeps its min of 2 but takes the max 6, while z takes 0 and 9.
	box.expand(BoundBoxf(Vector3f(-1, 5, 0), Vector3f(0, 6, 9)));
	expectElements(box.min, {-1, 2, 0});
	expectElements(box.max, {1, 6, 9});
	BoundBoxd boxd;
	// 4e38 lies beyond the empty limit, so min keeps FLT_MAX and only max moves to the point.
	boxd.expand(Vector3d(4e38, 1, 1));
	EXPECT_EQ(boxd.min.x, 3.4028234663852886e38);
	EXPECT_EQ(boxd.max.x, 4e38);
	BoundRectf rect;
	rect.expand(Vector2f(-1, -1), Vector2f(2, 3));
	expectElements(rect.getCenter(), {0.5, 1});
}

TEST(MathBounds, CirclesAndSpheresGrowToTheSmallestHull) {
	struct Case {
		const char *name;
		BoundCirclef circle;
		BoundCirclef other;
		std::vector<double> center;
		double radius;
	};
	for(const Case &c : {
			// The hull spans both far edges: from x = -1 to x = 4 is a width of 5, so the radius
			// is 2.5 and the centre 1.5. In the "same centre" case the centres give no direction
			// to move along.
			Case {"disjoint", BoundCirclef(Vector2f(0, 0), 1), BoundCirclef(Vector2f(3, 0), 1), {1.5, 0}, 2.5},
			Case {"other inside", BoundCirclef(Vector2f(0, 0), 1), BoundCirclef(Vector2f(0.5f, 0), 0.25f), {0, 0}, 1},
			Case {"same centre", BoundCirclef(Vector2f(0, 0), 1), BoundCirclef(Vector2f(0, 0), 2), {0, 0}, 2},
			Case {"this inside", BoundCirclef(Vector2f(1, 0), 0.5f), BoundCirclef(Vector2f(0, 0), 3), {0, 0}, 3},
			Case {"empty takes the other", BoundCirclef(), BoundCirclef(Vector2f(5, 6), 2), {5, 6}, 2},
		}) {
		SCOPED_TRACE(c.name);
		BoundCirclef circle = c.circle;
		circle.expand(c.other);
		expectElements(circle.center, c.center, 1e-6);
		EXPECT_NEAR(circle.radius, c.radius, 1e-6);
	}
	BoundSpheref sphere;
	sphere.expand(Vector3f(1, 2, 3));
	expectElements(sphere.center, {1, 2, 3});
	// A single point gives the smallest normal float as radius, not 0, so the sphere counts as
	// valid; the double circle below uses the same float value.
	EXPECT_EQ(sphere.radius, FLT_MIN);
	EXPECT_TRUE(sphere.isValid());
	sphere.expand(Vector3f(3, 2, 3));
	// The new sphere has the two points as ends of a diameter: they are 2 apart, so the radius is
	// 1, and FLT_MIN is lost in rounding.
	expectElements(sphere.center, {2, 2, 3});
	EXPECT_EQ(sphere.radius, 1.0f);
	// This point is 0.5 from the centre, already within the radius, so nothing changes.
	sphere.expand(Vector3f(2, 2.5f, 3));
	EXPECT_EQ(sphere.radius, 1.0f);
	BoundCircled circle;
	circle.expand(Vector2d(1, 1));
	EXPECT_EQ(circle.radius, double(FLT_MIN));
}

TEST(MathBounds, ExpandRadiusKeepsTheCentre) {
	BoundSphered sphere(Vector3d(0), 1);
	sphere.expandRadius(Vector3d(0, 3, 4));
	EXPECT_EQ(sphere.radius, 5.0);
	// The other sphere reaches 1 + 2 = 3 from this centre, less than 5, so the radius must not
	// shrink.
	sphere.expandRadius(BoundSphered(Vector3d(1, 0, 0), 2));
	EXPECT_EQ(sphere.radius, 5.0);
	sphere.expandRadius(Vector3d(6, 0, 0), 1);
	EXPECT_EQ(sphere.radius, 7.0);
	expectElements(sphere.center, {0, 0, 0});
	// no emptiness test: the empty radius simply loses against any distance
	BoundCirclef circle;
	circle.expandRadius(Vector2f(3, 4));
	EXPECT_EQ(circle.radius, 5.0f);
}

TEST(MathBounds, InsideTests) {
	const BoundBoxf box(Vector3f(0), Vector3f(2));
	// For volumes, inside means overlap, not containment: this box reaches x = 3 and only touches
	// the face at x = 2, and touching counts.
	EXPECT_TRUE(box.inside(BoundBoxf(Vector3f(2, 0, 0), Vector3f(3, 2, 2))));
	EXPECT_FALSE(box.inside(BoundBoxf(Vector3f(2.1f, 0, 0), Vector3f(3, 2, 2))));
	EXPECT_TRUE(box.inside(Vector3f(2, 2, 2)));
	// A NaN coordinate has to end up outside, so the comparisons must be ones that NaN makes fail.
	EXPECT_FALSE(box.inside(Vector3f(std::nanf(""), 1, 1)));
	EXPECT_FALSE(BoundBoxf().inside(Vector3f(0)));
	EXPECT_FALSE(BoundBoxf().inside(box));
	EXPECT_TRUE(BoundRectd(Vector2d(0), Vector2d(1)).inside(Vector2d(0), Vector2d(0)));
	// the empty radius squared overflows to infinity in float only
	EXPECT_TRUE(BoundSpheref().inside(Vector3f(3e38f, 3e38f, 0)));
	// In double the squared radius is about 1.16e77: this point gives 2e76 and is inside, the next
	// gives 1.8e77 and is not.
	EXPECT_TRUE(BoundSphered().inside(Vector3d(1e38, 1e38, 0)));
	EXPECT_FALSE(BoundSphered().inside(Vector3d(3e38, 3e38, 0)));
	const BoundCirclef circle(Vector2f(0), 1);
	// The centres are 3 apart and the radii add up to 3, so the circles just touch.
	EXPECT_TRUE(circle.inside(BoundCirclef(Vector2f(3, 0), 2)));
	EXPECT_FALSE(circle.inside(BoundCirclef(Vector2f(3.1f, 0), 2)));
	EXPECT_TRUE(circle.inside(Vector2f(0.6f, 0.8f)));
	EXPECT_FALSE(circle.inside(Vector2f(0.6f, 0.81f)));
}

TEST(MathBounds, SignedDistances) {
	const BoundBoxf box(Vector3f(0), Vector3f(2));
	EXPECT_EQ(box.distance(Vector3f(1, 1, 1)), -1.0f);
	EXPECT_EQ(box.distance(Vector3f(4, 1, 1)), 2.0f);
	// Outside, the result is the length of the per-axis excess: 3 in x, 4 in y and 0 in z give 5.
	EXPECT_EQ(box.distance(Vector3f(5, 6, 1)), 5.0f);
	// Inside, the result is minus the distance to the nearest face, here x = 2.
	EXPECT_EQ(box.distance(Vector3f(1.5f, 1, 1)), -0.5f);
	EXPECT_EQ(BoundRectf(Vector2f(0), Vector2f(2, 4)).distance(Vector2f(1, 3.5f)), -0.5f);
	EXPECT_EQ(BoundBoxf().distance(Vector3f(0)), std::numeric_limits<float>::infinity());
	EXPECT_NEAR(BoundBoxd().distance(Vector3d(0)), 5.8938e38, 1e34);
	EXPECT_EQ(BoundSphered(Vector3d(1, 0, 0), 2).distance(Vector3d(1, 3, 4)), 3.0);
	EXPECT_EQ(BoundCirclef(Vector2f(0), 2).distance(Vector2f(0)), -2.0f);
}

TEST(MathBounds, ConversionsBetweenVolumes) {
	BoundBoxf box(BoundSpheref(Vector3f(1, 2, 3), 2));
	expectElements(box.min, {-1, 0, 1});
	expectElements(box.max, {3, 4, 5});
	BoundCirclef circle(BoundRectf(Vector2f(0), Vector2f(2)));
	expectElements(circle.center, {1, 1});
	EXPECT_FLOAT_EQ(circle.radius, std::sqrt(2.0f));
	BoundRectd rect(BoundCircled(Vector2d(1, 1), 0.5));
	expectElements(rect.min, {0.5, 0.5});
	BoundSphered sphere;
	// The sphere goes through the corners: the half extents (1, 1, 0.5) have length 1.5.
	sphere.set(Vector3d(0), Vector3d(2, 2, 1));
	expectElements(sphere.center, {1, 1, 0.5});
	EXPECT_EQ(sphere.radius, 1.5);
}

TEST(MathBounds, TransformedVolumes) {
	// The rotation applies first, so (x, y) goes to (10 - y, x): y from -2 to 1.5 becomes x from
	// 8.5 to 12.
	Matrix4x3f m = Matrix4x3f::translate(Vector3f(10, 0, 0)) * Matrix4x3f::rotateZ(90.0f);
	BoundRectf rect = m * BoundRectf(Vector2f(-1, -2), Vector2f(3, 1.5f));
	expectElements(rect.min, {8.5, -1}, 1e-6);
	expectElements(rect.max, {12, 3}, 1e-6);
	// Each vector fills a row, so x becomes x + 5; the last row of nines has no effect, as there
	// is no divide by w.
	Matrix4x4d columns(Vector4d(1, 0, 0, 5), Vector4d(0, 2, 0, 0), Vector4d(0, 0, 3, 0), Vector4d(9, 9, 9, 9));
	// The radius grows by the largest axis scale, 2 * 3 = 6, so the result still encloses the
	// stretched sphere.
	BoundSphered sphere = columns * BoundSphered(Vector3d(1, 1, 1), 2);
	EXPECT_EQ(sphere.radius, 6.0);
	expectElements(sphere.center, {6, 2, 3});
	// Only x and y count for a circle, so the scale of 3 in z is ignored and the radius is 2 * 2 =
	// 4.
	BoundCircled circle = columns * BoundCircled(Vector2d(1, 1), 2);
	EXPECT_EQ(circle.radius, 4.0);
	expectElements(circle.center, {6, 2});
	// The result is the axis-aligned box around the turned cube, so x and y grow to sqrt(2) while
	// z stays 1.
	BoundBoxf rotated = Matrix4x4f::rotateZ(45.0f) * BoundBoxf(Vector3f(-1), Vector3f(1));
	expectElements(rotated.max, {std::sqrt(2.0), std::sqrt(2.0), 1}, 1e-6);
	// empty bounds are not treated apart, and stay empty
	BoundBoxf empty = Matrix4x4f::rotateZ(45.0f) * BoundBoxf();
	EXPECT_GT(empty.min.x, empty.max.x);
	EXPECT_GT(empty.min.z, empty.max.z);
}

TEST(MathBounds, FrustumPlanesAndTests) {
	// With 90 degrees and aspect 1, the visible half width equals the distance from the camera,
	// which explains the side tests below.
	const Matrix4x4f projection = Matrix4x4f::perspective(90.0f, 1.0f, 1.0f, 100.0f, false);
	const Matrix4x4f view = Matrix4x4f::lookAt(Vector3f(0, 0, 10), Vector3f(0), Vector3f(0, 1, 0));
	BoundFrustumf frustum(projection, view);
	expectSame(frustum.projection, projection);
	expectElements(frustum.camera, {0, 0, 10}, 1e-6);
	// Unit normals make the plane equation yield true distances, which can be compared directly
	// with a sphere's radius.
	for(uint32_t i = 0; i < BoundFrustumf::Planes; i++) EXPECT_NEAR(length3(frustum.getPlanes()[i]), 1.0f, 1e-6f);
	// planes from the rows of projection * view: the near plane (row 3 + row 2) holds where the
	// clip z is at least -w, 100 / 199 in front of the camera; the far plane at view z = -100
	expectElements(frustum.plane_n, {0, 0, -1, 10.0 - 100.0 / 199.0}, 1e-6);
	expectElements(frustum.plane_f, {0, 0, 1, 90}, 1e-5);
	EXPECT_EQ(frustum.selectors[4][2], 0);
	EXPECT_EQ(frustum.selectors[0][0], 1);
	EXPECT_TRUE(frustum.inside(BoundBoxf(Vector3f(-1), Vector3f(1))));
	EXPECT_FALSE(frustum.inside(BoundBoxf(Vector3f(-1, -1, 20), Vector3f(1, 1, 30))));
	// At z = -1 the view reaches only 11 to each side, so a box starting at x = 50 is out.
	EXPECT_FALSE(frustum.inside(BoundBoxf(Vector3f(50, -1, -1), Vector3f(60, 1, 1))));
	EXPECT_TRUE(frustum.inside(BoundBoxf(Vector3f(-1, -1, 8), Vector3f(1, 1, 30))));
	// The near plane lies at z = 9.4975, so this centre is about 1.0025 behind it: a radius of 1.1
	// reaches across, 0.9 does not.
	EXPECT_TRUE(frustum.inside(BoundSpheref(Vector3f(0, 0, 10.5f), 1.1f)));
	EXPECT_FALSE(frustum.inside(BoundSpheref(Vector3f(0, 0, 10.5f), 0.9f)));
	EXPECT_FALSE(frustum.inside(BoundSpheref(Vector3f(0, 0, -200), 50)));
	// the aspect divides m00 unless it is 1 or NaN
	EXPECT_EQ(BoundFrustumf(projection, view, 2.0f).projection.m00, projection.m00 / 2.0f);
	EXPECT_EQ(BoundFrustumf(projection, view, std::nanf("")).projection.m00, projection.m00);
	// Widening float to double is exact, so the planes match without tolerance and survive the way
	// back unchanged.
	BoundFrustumd converted(frustum);
	expectElements(converted.plane_n, elementsOf(frustum.plane_n));
	EXPECT_EQ(std::memcmp(converted.selectors, frustum.selectors, sizeof(frustum.selectors)), 0);
	BoundFrustumf back(converted);
	expectSame(back.plane_l, frustum.plane_l);
}
