// The engine's bounding volumes over float or double: BoundRect and BoundBox (axis-aligned, min and
// max), BoundCircle and BoundSphere (center and radius) and BoundFrustum (a camera's six planes).
//
// Empty values: a rect or box has min = +FLT_MAX and max = -FLT_MAX in every component (the
// double forms widen the float limit, they do not use DBL_MAX), so min/max arithmetic grows it
// without a test; a circle or sphere has radius -FLT_MAX and is empty while its radius is not
// greater than 0. The float limit is what the engine stores, so converted values compare equal.
#pragma once

#include <Kalvoren/math/Matrix.h>

namespace Kalvoren {

template <class Type> inline constexpr Type BoundEmpty = Type(FLT_MAX);

template <class Point> struct RoundBound;
template <class Vector> typename Vector::Scalar boxDistance(const Vector &min, const Vector &max, const Vector &point);
template <class Vector> void expandSphere(Vector &c0, typename Vector::Scalar &r0, const Vector &c1, typename Vector::Scalar r1);
template <class Vector> void expandSphere(Vector &c0, typename Vector::Scalar &r0, const Vector &p);

// BoundRect (over Vector2) and BoundBox (over Vector3): min and max.
template <class Point> struct AlignedBound {
	using Vector = Point;
	using Scalar = typename Vector::Scalar;

	constexpr AlignedBound() noexcept : min(BoundEmpty<Scalar>), max(-BoundEmpty<Scalar>) {}
	constexpr AlignedBound(const Vector &min, const Vector &max) noexcept : min(min), max(max) {}
	constexpr explicit AlignedBound(const RoundBound<Vector> &round) noexcept { set(round.center, round.radius); }

	constexpr void set(const Vector &center, Scalar radius) {
		min = center - radius;
		max = center + radius;
	}
	constexpr void expand(const Vector &point) { expand(point, point); }
	constexpr void expand(const Vector &lo, const Vector &hi) {
		min = Kalvoren::min(min, lo);
		max = Kalvoren::max(max, hi);
	}
	constexpr void expand(const AlignedBound &bound) { expand(bound.min, bound.max); }
	// Overlap, touching included.
	bool inside(const Vector &lo, const Vector &hi) const {
		for(uint32_t i = 0; i < Vector::Components; i++) {
			if(min.data()[i] > hi.data()[i] || lo.data()[i] > max.data()[i]) return false;
		}
		return true;
	}
	bool inside(const AlignedBound &bound) const { return inside(bound.min, bound.max); }
	// Both ends inclusive; any comparison with NaN fails.
	bool inside(const Vector &point) const {
		for(uint32_t i = 0; i < Vector::Components; i++) {
			if(!(min.data()[i] <= point.data()[i] && point.data()[i] <= max.data()[i])) return false;
		}
		return true;
	}
	Scalar distance(const Vector &point) const { return boxDistance(min, max, point); }
	constexpr Vector getCenter() const { return (min + max) * Scalar(0.5); }

	Vector min;
	Vector max;
};

// BoundCircle (over Vector2) and BoundSphere (over Vector3): center and radius, empty while the
// radius is not greater than 0.
template <class Point> struct RoundBound {
	using Vector = Point;
	using Scalar = typename Vector::Scalar;

	constexpr RoundBound() noexcept : center(Scalar(0)), radius(-BoundEmpty<Scalar>) {}
	constexpr RoundBound(const Vector &center, Scalar radius) noexcept : center(center), radius(radius) {}
	explicit RoundBound(const AlignedBound<Vector> &aligned) noexcept { set(aligned.min, aligned.max); }

	void set(const Vector &min, const Vector &max) {
		center = (min + max) * Scalar(0.5);
		radius = length(max - center);
	}
	// A NaN radius counts as valid here, while expand() treats it as empty.
	constexpr bool isValid() const { return !(radius <= Scalar(0)); }
	void expand(const Vector &c, Scalar r) { expandSphere(center, radius, c, r); }
	void expand(const RoundBound &bound) { expand(bound.center, bound.radius); }
	void expand(const Vector &point) { expandSphere(center, radius, point); }
	// The centre stays; the radius grows only when the new one is greater.
	void expandRadius(const Vector &c, Scalar r) { radius = Kalvoren::max(length(c - center) + r, radius); }
	void expandRadius(const RoundBound &bound) { expandRadius(bound.center, bound.radius); }
	void expandRadius(const Vector &point) { radius = Kalvoren::max(length(point - center), radius); }
	// Validity is not consulted: the empty radius squared overflows to infinity in float.
	constexpr bool inside(const Vector &c, Scalar r) const { return (radius + r) * (radius + r) >= length2(c - center); }
	constexpr bool inside(const RoundBound &bound) const { return inside(bound.center, bound.radius); }
	constexpr bool inside(const Vector &point) const { return radius * radius >= length2(point - center); }
	Scalar distance(const Vector &point) const { return length(point - center) - radius; }

	Vector center;
	Scalar radius;
};

template <class Type> using BoundRect = AlignedBound<Vector2<Type>>;
template <class Type> using BoundBox = AlignedBound<Vector3<Type>>;
template <class Type> using BoundCircle = RoundBound<Vector2<Type>>;
template <class Type> using BoundSphere = RoundBound<Vector3<Type>>;

// Signed distance to a rect or box (negative inside): the length of the positive part of
// q = |p - c| - h plus the largest q when that is negative.
template <class Vector> typename Vector::Scalar boxDistance(const Vector &min, const Vector &max, const Vector &point) {
	using Type = typename Vector::Scalar;
	Vector center = (min + max) * Type(0.5);
	Vector half = (max - min) * Type(0.5);
	Vector q = abs(point - center) - half;
	Type largest = q.x;
	for(uint32_t i = 1; i < Vector::Components; i++) largest = Kalvoren::max(q.data()[i], largest);
	return length(Kalvoren::max(q, Vector(Type(0)))) + Kalvoren::min(largest, Type(0));
}

// The smallest circle or sphere holding (c0, r0) and (c1, r1); an empty one becomes the other.
template <class Vector> void expandSphere(Vector &c0, typename Vector::Scalar &r0, const Vector &c1, typename Vector::Scalar r1) {
	using Type = typename Vector::Scalar;
	if(!(r0 > Type(0))) {
		c0 = c1;
		r0 = r1;
		return;
	}
	Type d2 = length2(c1 - c0);
	if(!(d2 > Type(0))) {
		r0 = Kalvoren::max(r0, r1);
		return;
	}
	Type d = Kalvoren::sqrt(d2);
	if(r0 < r1 - d) {
		c0 = c1;
		r0 = r1;
		return;
	}
	if(r0 >= d + r1) return;
	Type k = (r1 - r0) / d;
	c0 = ((c0 + c1) + (c1 - c0) * k) * Type(0.5);
	r0 = ((r0 + r1) + d) * Type(0.5);
}

// Grows to hold the point; an empty one becomes the point with the radius FLT_MIN, which makes
// it valid.
template <class Vector> void expandSphere(Vector &c0, typename Vector::Scalar &r0, const Vector &p) {
	using Type = typename Vector::Scalar;
	if(!(r0 > Type(0))) {
		c0 = p;
		r0 = Type(FLT_MIN);
		return;
	}
	Type d2 = length2(p - c0);
	if(d2 > r0 * r0) {
		Type d = Kalvoren::sqrt(d2);
		Type k = r0 / d;
		c0 = (c0 + p - (p - c0) * k) * Type(0.5);
		r0 = (d + r0) * Type(0.5);
	}
}

// A camera's view volume: its projection and modelview, the camera position and six normalised
// planes (x, y, z the inward normal, w the offset), with per plane the corner selectors of the
// box test: byte i is 1 when the normal's component i is positive (or NaN), so the box corner
// farthest along the normal is read without a comparison. The default constructor leaves it
// unset.
template <class Type> struct alignas(16) BoundFrustum {
	using Scalar = Type;
	static constexpr uint32_t Planes = 6;

	BoundFrustum() noexcept = default;
	BoundFrustum(const Matrix4x4<Type> &projection, const Matrix4x4<Type> &modelview, Type aspect = Type(1)) {
		set(projection, modelview, aspect);
	}
	// Matrices, camera and planes converted, selectors copied.
	template <class From>
	explicit BoundFrustum(const BoundFrustum<From> &frustum)
		: projection(frustum.projection), modelview(frustum.modelview), camera(Vector3<Type>(frustum.camera)) {
		for(uint32_t i = 0; i < Planes; i++) {
			getPlanes()[i] = Vector4<Type>(frustum.getPlanes()[i]);
			for(uint32_t j = 0; j < 4; j++) selectors[i][j] = frustum.selectors[i][j];
		}
	}

	// An aspect other than 1 divides the projection's m00 (a NaN aspect counts as 1).
	void set(const Matrix4x4<Type> &projection_, const Matrix4x4<Type> &modelview_, Type aspect = Type(1)) {
		projection = projection_;
		if(aspect != Type(1) && aspect == aspect) projection.m00 /= aspect;
		modelview = modelview_;
		camera = getTranslate(inverse43(modelview));
		Matrix4x4<Type> m = projection * modelview;
		Vector4<Type> r0 = m.getRow(0), r1 = m.getRow(1), r2 = m.getRow(2), r3 = m.getRow(3);
		const Vector4<Type> planes[Planes] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
		for(uint32_t i = 0; i < Planes; i++) {
			Vector4<Type> plane = planes[i];
			Type normal = length3(plane);
			plane = Vector4<Type>(plane.x / normal, plane.y / normal, plane.z / normal, plane.w / normal);
			getPlanes()[i] = plane;
			selectors[i][0] = !(plane.x <= Type(0));
			selectors[i][1] = !(plane.y <= Type(0));
			selectors[i][2] = !(plane.z <= Type(0));
			selectors[i][3] = 0;
		}
	}

	// False as soon as the box's corner farthest along a plane's normal lies behind that plane:
	// a box that straddles a plane counts as inside.
	bool inside(const BoundBox<Type> &box) const {
		const Vector3<Type> *corners[2] = {&box.min, &box.max};
		for(uint32_t i = 0; i < Planes; i++) {
			const Vector4<Type> &plane = getPlanes()[i];
			Vector3<Type> p(corners[selectors[i][0]]->x, corners[selectors[i][1]]->y, corners[selectors[i][2]]->z);
			if(dot34(p, plane) < Type(0)) return false;
		}
		return true;
	}
	bool inside(const BoundSphere<Type> &sphere) const {
		for(uint32_t i = 0; i < Planes; i++) {
			if(dot34(sphere.center, getPlanes()[i]) < -sphere.radius) return false;
		}
		return true;
	}

	// The planes in the order left, right, bottom, top, near, far.
	Vector4<Type> *getPlanes() { return &plane_l; }
	const Vector4<Type> *getPlanes() const { return &plane_l; }

	Matrix4x4<Type> projection;
	Matrix4x4<Type> modelview;
	Vector3<Type> camera;
	Vector4<Type> plane_l, plane_r, plane_b, plane_t, plane_n, plane_f;
	uint8_t selectors[Planes][4];
};

// A bound transformed by the 3x4 part of a Matrix4x3 or Matrix4x4 (row 3 is never used; empty
// bounds are not treated apart): the centre goes through the matrix, the half extents through the
// absolute linear part, the radius scales by the longest linear column (2-D: of the upper-left 2x2).
template <SpatialMatrix Matrix, class Vector> requires std::same_as<typename Vector::Scalar, typename Matrix::Scalar>
AlignedBound<Vector> operator*(const Matrix &m, const AlignedBound<Vector> &bound) {
	using Kalvoren::abs;
	Vector center = bound.getCenter();
	Vector e = bound.max - center;
	if constexpr(Vector::Components == 2) {
		e = Vector(abs(m.m00) * e.x + abs(m.m01) * e.y, abs(m.m10) * e.x + abs(m.m11) * e.y);
	} else {
		e = Vector(abs(m.m00) * e.x + abs(m.m01) * e.y + abs(m.m02) * e.z, abs(m.m10) * e.x + abs(m.m11) * e.y + abs(m.m12) * e.z,
			abs(m.m20) * e.x + abs(m.m21) * e.y + abs(m.m22) * e.z);
	}
	center = m * center;
	return AlignedBound<Vector>(center - e, center + e);
}
template <SpatialMatrix Matrix, class Vector> requires std::same_as<typename Vector::Scalar, typename Matrix::Scalar>
RoundBound<Vector> operator*(const Matrix &m, const RoundBound<Vector> &bound) {
	typename Vector::Scalar scale;
	if constexpr(Vector::Components == 2) {
		scale = Kalvoren::max(m.m00 * m.m00 + m.m10 * m.m10, m.m01 * m.m01 + m.m11 * m.m11);
	} else {
		scale = Kalvoren::max(m.m00 * m.m00 + m.m10 * m.m10 + m.m20 * m.m20, m.m01 * m.m01 + m.m11 * m.m11 + m.m21 * m.m21,
			m.m02 * m.m02 + m.m12 * m.m12 + m.m22 * m.m22);
	}
	return RoundBound<Vector>(m * bound.center, bound.radius * Kalvoren::sqrt(scale));
}

using BoundRectf = BoundRect<float32_t>;
using BoundRectd = BoundRect<float64_t>;
using BoundCirclef = BoundCircle<float32_t>;
using BoundCircled = BoundCircle<float64_t>;
using BoundBoxf = BoundBox<float32_t>;
using BoundBoxd = BoundBox<float64_t>;
using BoundSpheref = BoundSphere<float32_t>;
using BoundSphered = BoundSphere<float64_t>;
using BoundFrustumf = BoundFrustum<float32_t>;
using BoundFrustumd = BoundFrustum<float64_t>;

KALVOREN_VALUE_LAYOUT(BoundRectf, 16, 4)
KALVOREN_VALUE_LAYOUT(BoundRectd, 32, 8)
KALVOREN_VALUE_LAYOUT(BoundCirclef, 12, 4)
KALVOREN_VALUE_LAYOUT(BoundCircled, 24, 8)
KALVOREN_VALUE_LAYOUT(BoundBoxf, 24, 4)
KALVOREN_VALUE_LAYOUT(BoundBoxd, 48, 8)
KALVOREN_VALUE_LAYOUT(BoundSpheref, 16, 4)
KALVOREN_VALUE_LAYOUT(BoundSphered, 32, 8)
KALVOREN_VALUE_LAYOUT(BoundFrustumf, 272, 16)
KALVOREN_VALUE_LAYOUT(BoundFrustumd, 512, 16)
static_assert(offsetof(BoundFrustumf, camera) == 128 && offsetof(BoundFrustumf, plane_l) == 144 && offsetof(BoundFrustumf, selectors) == 240);
static_assert(offsetof(BoundFrustumd, camera) == 256 && offsetof(BoundFrustumd, plane_l) == 288 && offsetof(BoundFrustumd, selectors) == 480);

} // namespace Kalvoren
