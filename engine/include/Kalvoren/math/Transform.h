// The engine's transform builders: rotations, scales, translations, view matrices, cube-map
// views, projections and rotation quaternions, each as a static builder returning a new value
// and as an in-place set form (setRotateX ...) that overwrites the value it is called on.
//
// Conventions: column vectors (the translation is the last column, A * B applies B first), a
// right-handed frame whose view looks down -Z with +Y up, depth 0 at the near plane and 1 at the
// far plane (swapped by `reverse`), angles in degrees (half angles for quaternions), arithmetic
// in the element type. Nothing checks its arguments: degenerate input gives infinities or NaN.
//
// The builders live in small bases of the matrix and quaternion types, so that Matrix4x3 and
// Matrix4x4 share one copy of the affine ones.
#pragma once

#include <Kalvoren/math/Vector.h>

namespace Kalvoren {

template <class Type> struct Matrix3x2;
template <class Type> struct Matrix4x3;
template <class Type> struct Matrix4x4;
template <class Type> struct Quaternion;

// 2-D affine builders of Matrix3x2.
template <class Type> struct PlaneTransforms {
	static Matrix3x2<Type> rotate(Type angle) {
		Type s, c;
		sincos(angle * DegToRad<Type>, s, c);
		return Matrix3x2<Type>(Vector3<Type>(c, -s, Type(0)), Vector3<Type>(s, c, Type(0)));
	}
	static constexpr Matrix3x2<Type> scale(const Vector2<Type> &v) {
		return Matrix3x2<Type>(Vector3<Type>(v.x, Type(0), Type(0)), Vector3<Type>(Type(0), v.y, Type(0)));
	}
	static constexpr Matrix3x2<Type> translate(const Vector2<Type> &v) {
		return Matrix3x2<Type>(Vector3<Type>(Type(1), Type(0), v.x), Vector3<Type>(Type(0), Type(1), v.y));
	}

	void setRotate(Type angle) { self() = rotate(angle); }
	constexpr void setScale(const Vector2<Type> &v) { self() = scale(v); }
	constexpr void setTranslate(const Vector2<Type> &v) { self() = translate(v); }

private:
	constexpr Matrix3x2<Type> &self() { return static_cast<Matrix3x2<Type> &>(*this); }
};

// 3-D affine builders shared by Matrix4x3 and Matrix4x4 (whose fourth row is 0 0 0 1). Each
// builds the three rows and converts them to the matrix type.
template <class Matrix, class Type> struct AffineTransforms {
	using Point = Kalvoren::Vector3<Type>;
	using Row = Kalvoren::Vector4<Type>;

	// The axis is normalised; its length does not matter.
	static Matrix rotate(const Point &axis, Type angle) {
		Point n = normalize(axis);
		Type s, c;
		sincos(angle * DegToRad<Type>, s, c);
		Type t = Type(1) - c;
		return rows(Row(n.x * n.x * t + c, n.x * n.y * t - n.z * s, n.x * n.z * t + n.y * s, Type(0)),
			Row(n.x * n.y * t + n.z * s, n.y * n.y * t + c, n.y * n.z * t - n.x * s, Type(0)),
			Row(n.x * n.z * t - n.y * s, n.y * n.z * t + n.x * s, n.z * n.z * t + c, Type(0)));
	}
	static Matrix rotateX(Type angle) {
		Type s, c;
		sincos(angle * DegToRad<Type>, s, c);
		return rows(Row(Type(1), Type(0), Type(0), Type(0)), Row(Type(0), c, -s, Type(0)), Row(Type(0), s, c, Type(0)));
	}
	static Matrix rotateY(Type angle) {
		Type s, c;
		sincos(angle * DegToRad<Type>, s, c);
		return rows(Row(c, Type(0), s, Type(0)), Row(Type(0), Type(1), Type(0), Type(0)), Row(-s, Type(0), c, Type(0)));
	}
	static Matrix rotateZ(Type angle) {
		Type s, c;
		sincos(angle * DegToRad<Type>, s, c);
		return rows(Row(c, -s, Type(0), Type(0)), Row(s, c, Type(0), Type(0)), Row(Type(0), Type(0), Type(1), Type(0)));
	}
	static constexpr Matrix scale(const Point &v) {
		return rows(Row(v.x, Type(0), Type(0), Type(0)), Row(Type(0), v.y, Type(0), Type(0)), Row(Type(0), Type(0), v.z, Type(0)));
	}
	static constexpr Matrix translate(const Point &v) {
		return rows(Row(Type(1), Type(0), Type(0), v.x), Row(Type(0), Type(1), Type(0), v.y), Row(Type(0), Type(0), Type(1), v.z));
	}

	// World to view: the camera at `from` looking at `to`.
	static Matrix lookAt(const Point &from, const Point &to, const Point &up) {
		Point x, y, z;
		viewAxes(from, to, up, x, y, z);
		return rows(Row(x, -dot(x, from)), Row(y, -dot(y, from)), Row(z, -dot(z, from)));
	}
	// Object to world, the inverse of lookAt with the same arguments: columns x, y, z and `from`.
	static Matrix placeTo(const Point &from, const Point &to, const Point &up) {
		Point x, y, z;
		viewAxes(from, to, up, x, y, z);
		return rows(Row(x.x, y.x, z.x, from.x), Row(x.y, y.y, z.y, from.y), Row(x.z, y.z, z.z, from.z));
	}

	// A frame whose third column is the direction itself (not normalised) and whose translation
	// is the position; for a unit direction the columns are orthonormal and right-handed.
	static Matrix basis(const Point &v, const Point &position) {
		Point c0, c1;
		if(Kalvoren::abs(v.z) >= Kalvoren::abs(v.x) && Kalvoren::abs(v.z) > Kalvoren::abs(v.y)) {
			Type q = Kalvoren::sqrt(v.y * v.y + v.z * v.z);
			Type iq = Type(1) / q;
			c0 = Point(Type(0), -v.z * iq, v.y * iq);
			c1 = Point(q, -(v.x * v.y) * iq, -(v.x * v.z) * iq);
		} else {
			Type q = Kalvoren::sqrt(v.x * v.x + v.y * v.y);
			Type iq = Type(1) / q;
			c0 = Point(-v.y * iq, v.x * iq, Type(0));
			c1 = Point(-(v.x * v.z) * iq, -(v.y * v.z) * iq, q);
		}
		return rows(Row(c0.x, c1.x, v.x, position.x), Row(c0.y, c1.y, v.y, position.y), Row(c0.z, c1.z, v.z, position.z));
	}

	// translate(position) * rotation * scale(scale); the quaternion is used as it is.
	static Matrix compose(const Point &position, const Quaternion<Type> &rotation, const Point &scale) {
		Row r0, r1, r2;
		rotation.toRotationRows(r0, r1, r2);
		return rows(Row(r0.x * scale.x, r0.y * scale.y, r0.z * scale.z, position.x),
			Row(r1.x * scale.x, r1.y * scale.y, r1.z * scale.z, position.y),
			Row(r2.x * scale.x, r2.y * scale.y, r2.z * scale.z, position.z));
	}

	// The view of cube-map face 0..5 (+X, -X, +Y, -Y, +Z, -Z) from the position; a face above 5
	// gives a zero 3x3 part and a zero translation.
	static Matrix cubeAt(const Point &position, uint32_t face) {
		static constexpr int8_t faces[6][3][3] = {
			{{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}},
			{{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
			{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
			{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
			{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
			{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
		};
		if(face >= 6) return rows(Row(Type(0)), Row(Type(0)), Row(Type(0)));
		Row r[3];
		for(uint32_t i = 0; i < 3; i++) {
			Point row{Type(faces[face][i][0]), Type(faces[face][i][1]), Type(faces[face][i][2])};
			r[i] = Row(row, -dot(row, position));
		}
		return rows(r[0], r[1], r[2]);
	}

	void setRotate(const Point &axis, Type angle) { self() = rotate(axis, angle); }
	void setRotateX(Type angle) { self() = rotateX(angle); }
	void setRotateY(Type angle) { self() = rotateY(angle); }
	void setRotateZ(Type angle) { self() = rotateZ(angle); }
	constexpr void setScale(const Point &v) { self() = scale(v); }
	constexpr void setTranslate(const Point &v) { self() = translate(v); }
	void setLookAt(const Point &from, const Point &to, const Point &up) { self() = lookAt(from, to, up); }
	void setPlaceTo(const Point &from, const Point &to, const Point &up) { self() = placeTo(from, to, up); }
	void setBasis(const Point &direction, const Point &position) { self() = basis(direction, position); }
	void setCompose(const Point &position, const Quaternion<Type> &rotation, const Point &scale) {
		self() = compose(position, rotation, scale);
	}
	void setCubeAt(const Point &position, uint32_t face) { self() = cubeAt(position, face); }

private:
	static constexpr Matrix rows(const Row &row0, const Row &row1, const Row &row2) {
		return Matrix(Matrix4x3<Type>(row0, row1, row2));
	}
	static void viewAxes(const Point &from, const Point &to, const Point &up, Point &x, Point &y, Point &z) {
		z = normalize(from - to);
		x = normalize(cross(up, z));
		y = normalize(cross(z, x));
	}
	constexpr Matrix &self() { return static_cast<Matrix &>(*this); }
};

// Projections of Matrix4x4: fourth row 0 0 -1 0, so the clip w is -z. The infinite forms have
// no far plane: depth tends to 1 (0 with reverse) as z goes to -infinity.
template <class Type> struct ProjectionTransforms {
	using Row = Kalvoren::Vector4<Type>;

	static constexpr Matrix4x4<Type> ortho(Type left, Type right, Type bottom, Type top, Type znear, Type zfar) {
		Type a = Type(1) / (right - left);
		Type b = Type(1) / (top - bottom);
		Type d = Type(1) / (znear - zfar);
		return Matrix4x4<Type>(Row(Type(2) * a, Type(0), Type(0), -(left + right) * a),
			Row(Type(0), Type(2) * b, Type(0), -(bottom + top) * b), Row(Type(0), Type(0), d, znear * d),
			Row(Type(0), Type(0), Type(0), Type(1)));
	}
	static constexpr Matrix4x4<Type> frustum(Type left, Type right, Type bottom, Type top, Type znear, Type zfar, bool reverse) {
		Type d = Type(1) / (znear - zfar);
		if(reverse) return frustumRows(left, right, bottom, top, znear, -(zfar * d) - Type(1), -(znear * zfar * d));
		return frustumRows(left, right, bottom, top, znear, zfar * d, znear * zfar * d);
	}
	static constexpr Matrix4x4<Type> frustum(Type left, Type right, Type bottom, Type top, Type znear, bool reverse) {
		if(reverse) return frustumRows(left, right, bottom, top, znear, Type(0), znear);
		return frustumRows(left, right, bottom, top, znear, Type(-1), -znear);
	}
	// fov is the vertical field of view in degrees.
	static Matrix4x4<Type> perspective(Type fov, Type aspect, Type znear, Type zfar, bool reverse) {
		Type d = Type(1) / (znear - zfar);
		if(reverse) return perspectiveRows(fov, aspect, -(zfar * d) - Type(1), -(znear * zfar * d));
		return perspectiveRows(fov, aspect, zfar * d, znear * zfar * d);
	}
	static Matrix4x4<Type> perspective(Type fov, Type aspect, Type znear, bool reverse) {
		if(reverse) return perspectiveRows(fov, aspect, Type(0), znear);
		return perspectiveRows(fov, aspect, Type(-1), -znear);
	}

	constexpr void setOrtho(Type left, Type right, Type bottom, Type top, Type znear, Type zfar) {
		self() = ortho(left, right, bottom, top, znear, zfar);
	}
	constexpr void setFrustum(Type left, Type right, Type bottom, Type top, Type znear, Type zfar, bool reverse) {
		self() = frustum(left, right, bottom, top, znear, zfar, reverse);
	}
	constexpr void setFrustum(Type left, Type right, Type bottom, Type top, Type znear, bool reverse) {
		self() = frustum(left, right, bottom, top, znear, reverse);
	}
	void setPerspective(Type fov, Type aspect, Type znear, Type zfar, bool reverse) { self() = perspective(fov, aspect, znear, zfar, reverse); }
	void setPerspective(Type fov, Type aspect, Type znear, bool reverse) { self() = perspective(fov, aspect, znear, reverse); }

private:
	static constexpr Matrix4x4<Type> frustumRows(Type left, Type right, Type bottom, Type top, Type znear, Type m22, Type m23) {
		Type a = Type(1) / (right - left);
		Type b = Type(1) / (top - bottom);
		return Matrix4x4<Type>(Row(Type(2) * znear * a, Type(0), (left + right) * a, Type(0)),
			Row(Type(0), Type(2) * znear * b, (bottom + top) * b, Type(0)), Row(Type(0), Type(0), m22, m23),
			Row(Type(0), Type(0), Type(-1), Type(0)));
	}
	static Matrix4x4<Type> perspectiveRows(Type fov, Type aspect, Type m22, Type m23) {
		Type f = Type(1) / Kalvoren::tan(fov * HalfDegToRad<Type>);
		return Matrix4x4<Type>(Row(f / aspect, Type(0), Type(0), Type(0)), Row(Type(0), f, Type(0), Type(0)),
			Row(Type(0), Type(0), m22, m23), Row(Type(0), Type(0), Type(-1), Type(0)));
	}
	constexpr Matrix4x4<Type> &self() { return static_cast<Matrix4x4<Type> &>(*this); }
};

// Rotation builders of Quaternion, on half angles.
template <class Type> struct RotationTransforms {
	static Quaternion<Type> rotate(const Vector3<Type> &axis, Type angle) {
		Vector3<Type> n = normalize(axis);
		Type s, c;
		sincos(angle * HalfDegToRad<Type>, s, c);
		return Quaternion<Type>(n.x * s, n.y * s, n.z * s, c);
	}
	static Quaternion<Type> rotateX(Type angle) {
		Type s, c;
		sincos(angle * HalfDegToRad<Type>, s, c);
		return Quaternion<Type>(s, Type(0), Type(0), c);
	}
	static Quaternion<Type> rotateY(Type angle) {
		Type s, c;
		sincos(angle * HalfDegToRad<Type>, s, c);
		return Quaternion<Type>(Type(0), s, Type(0), c);
	}
	static Quaternion<Type> rotateZ(Type angle) {
		Type s, c;
		sincos(angle * HalfDegToRad<Type>, s, c);
		return Quaternion<Type>(Type(0), Type(0), s, c);
	}
	// rotateX(angles.x) * rotateY(angles.y) * rotateZ(angles.z)
	static Quaternion<Type> rotateXYZ(const Vector3<Type> &angles) {
		Type sx, cx, sy, cy, sz, cz;
		halfAngles(angles, sx, cx, sy, cy, sz, cz);
		return Quaternion<Type>(sx * cy * cz + cx * sy * sz, cx * sy * cz - sx * cy * sz, cx * cy * sz + sx * sy * cz, cx * cy * cz - sx * sy * sz);
	}
	// rotateZ(angles.z) * rotateY(angles.y) * rotateX(angles.x)
	static Quaternion<Type> rotateZYX(const Vector3<Type> &angles) {
		Type sx, cx, sy, cy, sz, cz;
		halfAngles(angles, sx, cx, sy, cy, sz, cz);
		return Quaternion<Type>(sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz, cx * cy * cz + sx * sy * sz);
	}

	void setRotate(const Vector3<Type> &axis, Type angle) { self() = rotate(axis, angle); }
	void setRotateX(Type angle) { self() = rotateX(angle); }
	void setRotateY(Type angle) { self() = rotateY(angle); }
	void setRotateZ(Type angle) { self() = rotateZ(angle); }
	void setRotateXYZ(const Vector3<Type> &angles) { self() = rotateXYZ(angles); }
	void setRotateZYX(const Vector3<Type> &angles) { self() = rotateZYX(angles); }

private:
	static void halfAngles(const Vector3<Type> &angles, Type &sx, Type &cx, Type &sy, Type &cy, Type &sz, Type &cz) {
		sincos(angles.x * HalfDegToRad<Type>, sx, cx);
		sincos(angles.y * HalfDegToRad<Type>, sy, cy);
		sincos(angles.z * HalfDegToRad<Type>, sz, cz);
	}
	constexpr Quaternion<Type> &self() { return static_cast<Quaternion<Type> &>(*this); }
};

} // namespace Kalvoren
