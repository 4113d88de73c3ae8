// The sample's value structures: the C interface's structures with constructors, and the
// operations that the engine computes through the C interface.
#pragma once

#include <KalvorenC.h>

namespace sample {

// Like the other structures here, this one adds no fields and no virtual functions to its C base,
// so its address can go straight to the C functions, which expect a pointer to the base.
struct Vector2u : kvVector2u {
	constexpr Vector2u() noexcept : kvVector2u{0, 0} {}
	constexpr Vector2u(uint32_t x, uint32_t y) noexcept : kvVector2u{x, y} {}
};

struct Vector2f : kvVector2f {
	constexpr Vector2f() noexcept : kvVector2f{0.0f, 0.0f} {}
	constexpr Vector2f(float x, float y) noexcept : kvVector2f{x, y} {}
	// Explicit, so a lone number does not silently become a vector where one is expected.
	constexpr explicit Vector2f(float v) noexcept : kvVector2f{v, v} {}
	// Whole numbers above 16777216 may be rounded, as a float has 24 significant bits: 16777217
	// becomes 16777216.
	constexpr explicit Vector2f(const kvVector2u &v) noexcept : kvVector2f{static_cast<float>(v.x), static_cast<float>(v.y)} {}

	Vector2f operator*(float k) const {
		// The C functions write their result through the first pointer. A fresh local takes it, so
		// the operand stays unchanged and the result is returned by value; the other operations
		// here follow the same pattern.
		Vector2f ret;
		kvVector2f_mul1(&ret, this, k);
		return ret;
	}
	// Field by field.
	Vector2f operator/(const kvVector2f &v) const {
		// For example, (6, 8) / (2, 4) gives (3, 2).
		Vector2f ret;
		kvVector2f_div(&ret, this, &v);
		return ret;
	}
};

struct Vector3f : kvVector3f {
	constexpr Vector3f() noexcept : kvVector3f{0.0f, 0.0f, 0.0f} {}
	constexpr Vector3f(float x, float y, float z) noexcept : kvVector3f{x, y, z} {}
	// Takes the C base, so a Vector2f and a plain kvVector2f both fit.
	constexpr Vector3f(const kvVector2f &xy, float z) noexcept : kvVector3f{xy.x, xy.y, z} {}

	static constexpr Vector3f zero() { return Vector3f(); }
	static constexpr Vector3f one() { return Vector3f(1.0f, 1.0f, 1.0f); }

	Vector3f operator-() const {
		Vector3f ret;
		kvVector3f_neg(&ret, this);
		return ret;
	}
};

struct Vector3d : kvVector3d {
	constexpr Vector3d() noexcept : kvVector3d{0.0, 0.0, 0.0} {}
	constexpr Vector3d(double x, double y, double z) noexcept : kvVector3d{x, y, z} {}

	static constexpr Vector3d zero() { return Vector3d(); }
	static constexpr Vector3d one() { return Vector3d(1.0, 1.0, 1.0); }

	Vector3d operator-() const {
		Vector3d ret;
		kvVector3d_neg(&ret, this);
		return ret;
	}
};

struct Vector4f : kvVector4f {
	constexpr Vector4f() noexcept : kvVector4f{0.0f, 0.0f, 0.0f, 0.0f} {}
	constexpr Vector4f(float x, float y, float z, float w) noexcept : kvVector4f{x, y, z, w} {}
	// Sets w to v as well, not to 0 or 1.
	constexpr explicit Vector4f(float v) noexcept : kvVector4f{v, v, v, v} {}
};

struct ImageColor : kvImageColor {
	constexpr ImageColor() noexcept : kvImageColor{0, 0, 0, 0} {}
	// Fills alpha too: ImageColor(255) is opaque white in 8-bit terms, while the default
	// constructor leaves alpha at 0.
	constexpr explicit ImageColor(uint32_t v) noexcept : kvImageColor{v, v, v, v} {}
	constexpr ImageColor(uint32_t r, uint32_t g, uint32_t b, uint32_t a) noexcept : kvImageColor{r, g, b, a} {}
};

struct Slice : kvSlice {
	constexpr Slice() noexcept : kvSlice{0, 0, 0, 0, 0, 0} {}
	// All six arguments have the same type, so a swapped pair compiles unnoticed; keep the order
	// of index followed by count.
	constexpr Slice(uint32_t face, uint32_t faces, uint32_t layer, uint32_t layers, uint32_t mipmap, uint32_t mipmaps) noexcept
		: kvSlice{face, faces, layer, layers, mipmap, mipmaps} {}
};

struct BoundBoxf : kvBoundBoxf {
	// Both corners start at zero, so the default is a box without size at the origin. Merging
	// other boxes into it would keep the origin included.
	constexpr BoundBoxf() noexcept : kvBoundBoxf{} {}
	// The corners are stored as given; nothing here sorts them or checks that min lies below max.
	constexpr BoundBoxf(const kvVector3f &min, const kvVector3f &max) noexcept : kvBoundBoxf{min, max} {}
};

struct BoundBoxd : kvBoundBoxd {
	constexpr BoundBoxd() noexcept : kvBoundBoxd{} {}
	constexpr BoundBoxd(const kvVector3d &min, const kvVector3d &max) noexcept : kvBoundBoxd{min, max} {}
};

// A box from (-1 -1 -1) to (1 1 1) gives the centre (0 0 0) and the radius 1.7320508, half the
// box's diagonal. The constructor is explicit because the sphere covers more space than the box,
// so the change should be visible at the call.
struct BoundSpheref : kvBoundSpheref {
	constexpr BoundSpheref() noexcept : kvBoundSpheref{} {}
	// The sphere around the box.
	explicit BoundSpheref(const kvBoundBoxf &box) : kvBoundSpheref{} { kvBoundSpheref_set_bb(this, &box); }
};

struct BoundSphered : kvBoundSphered {
	constexpr BoundSphered() noexcept : kvBoundSphered{} {}
	explicit BoundSphered(const kvBoundBoxd &box) : kvBoundSphered{} { kvBoundSphered_set_bb(this, &box); }
};

struct Matrix4x3f : kvMatrix4x3f {
	// The identity, stored as three rows of four. The fourth row is not stored and stands for 0 0
	// 0 1, which is enough for affine transforms.
	constexpr Matrix4x3f() noexcept : kvMatrix4x3f{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f} {}

	static Matrix4x3f translate(float x, float y, float z) {
		Matrix4x3f ret;
		kvMatrix4x3f_translate(&ret, x, y, z);
		return ret;
	}
	// The result is again a box along the axes. Moved by 10 in x, the box from (-1 -1 -1) to (1 1
	// 1) becomes (9 -1 -1) to (11 1 1).
	BoundBoxf operator*(const kvBoundBoxf &box) const {
		BoundBoxf ret;
		kvMatrix4x3f_mul_bb(&ret, this, &box);
		return ret;
	}
};

struct Matrix4x3d : kvMatrix4x3d {
	constexpr Matrix4x3d() noexcept : kvMatrix4x3d{1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0} {}

	static Matrix4x3d translate(double x, double y, double z) {
		Matrix4x3d ret;
		kvMatrix4x3d_translate(&ret, x, y, z);
		return ret;
	}
	BoundBoxd operator*(const kvBoundBoxd &box) const {
		BoundBoxd ret;
		kvMatrix4x3d_mul_bb(&ret, this, &box);
		return ret;
	}
};

struct Matrix4x4f : kvMatrix4x4f {
	constexpr Matrix4x4f() noexcept
		: kvMatrix4x4f{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f} {}

	static Matrix4x4f translate(float x, float y, float z) {
		Matrix4x4f ret;
		kvMatrix4x4f_translate(&ret, x, y, z);
		return ret;
	}
	// Angles in degrees.
	static Matrix4x4f rotateX(float angle) {
		Matrix4x4f ret;
		kvMatrix4x4f_rotateX(&ret, angle);
		return ret;
	}
	static Matrix4x4f rotateZ(float angle) {
		Matrix4x4f ret;
		kvMatrix4x4f_rotateZ(&ret, angle);
		return ret;
	}
	// The direction from eye to target must not be zero or parallel to up, or the view has no
	// defined sideways axis.
	static Matrix4x4f lookAt(const kvVector3f &eye, const kvVector3f &target, const kvVector3f &up) {
		Matrix4x4f ret;
		kvMatrix4x4f_lookAt(&ret, &eye, &target, &up);
		return ret;
	}
	// fov: the vertical field of view in degrees.
	static Matrix4x4f perspective(float fov, float aspect, float znear, float zfar) {
		Matrix4x4f ret;
		// The last argument is fixed at 0, here and in the double version, so callers cannot
		// choose it.
		kvMatrix4x4f_perspective(&ret, fov, aspect, znear, zfar, 0);
		return ret;
	}
	// This matrix is the left factor and m the right one; swapping them generally changes the
	// result.
	Matrix4x4f operator*(const kvMatrix4x4f &m) const {
		Matrix4x4f ret;
		kvMatrix4x4f_mul(&ret, this, &m);
		return ret;
	}
	BoundSpheref operator*(const kvBoundSpheref &sphere) const {
		BoundSpheref ret;
		kvMatrix4x4f_mul_bs(&ret, this, &sphere);
		return ret;
	}
};

struct Matrix4x4d : kvMatrix4x4d {
	constexpr Matrix4x4d() noexcept : kvMatrix4x4d{1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0} {}

	static Matrix4x4d translate(double x, double y, double z) {
		Matrix4x4d ret;
		kvMatrix4x4d_translate(&ret, x, y, z);
		return ret;
	}
	static Matrix4x4d lookAt(const kvVector3d &eye, const kvVector3d &target, const kvVector3d &up) {
		Matrix4x4d ret;
		kvMatrix4x4d_lookAt(&ret, &eye, &target, &up);
		return ret;
	}
	// Takes the same units as the single version: fov is vertical and in degrees.
	static Matrix4x4d perspective(double fov, double aspect, double znear, double zfar) {
		Matrix4x4d ret;
		kvMatrix4x4d_perspective(&ret, fov, aspect, znear, zfar, 0);
		return ret;
	}
	BoundSphered operator*(const kvBoundSphered &sphere) const {
		BoundSphered ret;
		kvMatrix4x4d_mul_bs(&ret, this, &sphere);
		return ret;
	}
};

struct BoundFrustumf : kvBoundFrustumf {
	// The two identities fill the matrices and the remaining fields start at zero. Only the
	// constructor with two matrices calls the C function that sets up the frustum.
	BoundFrustumf() noexcept : kvBoundFrustumf{Matrix4x4f(), Matrix4x4f()} {}
	// Delegating first gives every field a defined value before kvBoundFrustumf_set receives the
	// pointer.
	BoundFrustumf(const kvMatrix4x4f &projection, const kvMatrix4x4f &modelview) : BoundFrustumf() {
		kvBoundFrustumf_set(this, &projection, &modelview, 1.0f);
	}
	bool inside(const kvBoundBoxf &box) const { return kvBoundFrustumf_inside_bb(this, &box); }
	// A sphere around a box reaches further than the box, so near the border this overload can
	// accept what the box overload rejects.
	bool inside(const kvBoundSpheref &sphere) const { return kvBoundFrustumf_inside_bs(this, &sphere); }
};

struct BoundFrustumd : kvBoundFrustumd {
	BoundFrustumd() noexcept : kvBoundFrustumd{Matrix4x4d(), Matrix4x4d()} {}
	BoundFrustumd(const kvMatrix4x4d &projection, const kvMatrix4x4d &modelview) : BoundFrustumd() {
		kvBoundFrustumd_set(this, &projection, &modelview, 1.0);
	}
	bool inside(const kvBoundBoxd &box) const { return kvBoundFrustumd_inside_bb(this, &box); }
	bool inside(const kvBoundSphered &sphere) const { return kvBoundFrustumd_inside_bs(this, &sphere); }
};

// The sizes are those of the bare fields, for example three floats in 12 bytes. An added member, a
// virtual function or padding would break passing these structures, or arrays of them, to the C
// interface, and stops the build here.
static_assert(sizeof(Vector2u) == 8 && sizeof(Vector2f) == 8 && sizeof(Vector3f) == 12 && sizeof(Vector3d) == 24 && sizeof(Vector4f) == 16);
static_assert(sizeof(ImageColor) == 16 && sizeof(Slice) == 24);
static_assert(sizeof(Matrix4x3f) == 48 && sizeof(Matrix4x3d) == 96 && sizeof(Matrix4x4f) == 64 && sizeof(Matrix4x4d) == 128);
static_assert(sizeof(BoundBoxf) == 24 && sizeof(BoundBoxd) == 48 && sizeof(BoundSpheref) == 16 && sizeof(BoundSphered) == 32);
// The two matrices take 128 of the 264 bytes in single precision and 256 of the 504 in double.
static_assert(sizeof(BoundFrustumf) == 264 && sizeof(BoundFrustumd) == 504);

} // namespace sample
