// The engine's rotation quaternion over float or double: x, y, z (the vector part) and w, laid out
// like a Vector4 and aligned to 16 bytes. Nothing normalises a quaternion implicitly: the rotation
// rows, the vector rotation and inverse() use it as it is.
#pragma once

#include <Kalvoren/math/Transform.h>

namespace Kalvoren {

template <class Type> struct alignas(16) Quaternion : RotationTransforms<Type> {
	static_assert(std::is_floating_point_v<Type>);
	using Scalar = Type;

	Quaternion() noexcept = default;
	constexpr Quaternion(Type x, Type y, Type z, Type w) noexcept : x(x), y(y), z(z), w(w) {}
	constexpr explicit Quaternion(const Vector4<Type> &v) noexcept : x(v.x), y(v.y), z(v.z), w(v.w) {}
	template <std::same_as<Type> From>
	constexpr explicit Quaternion(const From *array) noexcept : x(array[0]), y(array[1]), z(array[2]), w(array[3]) {}
	template <class From>
	constexpr explicit Quaternion(const Quaternion<From> &q) noexcept : x(Type(q.x)), y(Type(q.y)), z(Type(q.z)), w(Type(q.w)) {}
	// The rotation held in the upper-left 3x3 block (fromRotationRows); defined with the matrices.
	explicit Quaternion(const Matrix4x3<Type> &m);
	explicit Quaternion(const Matrix4x4<Type> &m);

	constexpr void set(Type X, Type Y, Type Z, Type W) {
		x = X;
		y = Y;
		z = Z;
		w = W;
	}
	constexpr void get(Type *array) const {
		array[0] = x;
		array[1] = y;
		array[2] = z;
		array[3] = w;
	}

	// The rows of the rotation matrix R(q), each with fourth element 0.
	constexpr void toRotationRows(Vector4<Type> &row0, Vector4<Type> &row1, Vector4<Type> &row2) const {
		Rotation r(*this);
		row0 = Vector4<Type>(r.m00, r.m01, r.m02, Type(0));
		row1 = Vector4<Type>(r.m10, r.m11, r.m12, Type(0));
		row2 = Vector4<Type>(r.m20, r.m21, r.m22, Type(0));
	}
	// From the rows of a rotation matrix; the rows are not normalised first.
	void fromRotationRows(const Vector3<Type> &row0, const Vector3<Type> &row1, const Vector3<Type> &row2) {
		const Type m00 = row0.x, m01 = row0.y, m02 = row0.z;
		const Type m10 = row1.x, m11 = row1.y, m12 = row1.z;
		const Type m20 = row2.x, m21 = row2.y, m22 = row2.z;
		const Type half = Type(0.5);
		Type trace = m00 + m11 + m22;
		if(trace > Type(0)) {
			Type r = Kalvoren::sqrt(trace + Type(1));
			Type f = half / r;
			set((m21 - m12) * f, (m02 - m20) * f, (m10 - m01) * f, r * half);
		} else if(m00 > m11 && m00 > m22) {
			Type r = Kalvoren::sqrt(m00 + Type(1) - m11 - m22);
			Type f = half / r;
			set(r * half, (m01 + m10) * f, (m02 + m20) * f, (m21 - m12) * f);
		} else if(m11 > m22) {
			Type r = Kalvoren::sqrt(m11 + Type(1) - m00 - m22);
			Type f = half / r;
			set((m10 + m01) * f, r * half, (m12 + m21) * f, (m02 - m20) * f);
		} else {
			Type r = Kalvoren::sqrt(m22 + Type(1) - m00 - m11);
			Type f = half / r;
			set((m02 + m20) * f, (m12 + m21) * f, r * half, (m10 - m01) * f);
		}
	}

	// Hamilton product: R(q0 * q1) = R(q0) R(q1), so q1 rotates first. Each element sums its four
	// products in one order (w's subtraction as the addition of negated products, which rounds
	// the same), so the SSE form gives the same bits as the written one.
	friend Quaternion operator*(const Quaternion &q0, const Quaternion &q1) {
#if KALVOREN_MATH_SSE
		if constexpr(std::is_same_v<Type, float32_t>) {
			__m128 a = _mm_load_ps(&q0.x), b = _mm_load_ps(&q1.x);
			const __m128 sign3 = _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, 0, 0, 0));
			const __m128 sign123 = _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, INT32_MIN, INT32_MIN, 0));
			const __m128 sign03 = _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, 0, 0, INT32_MIN));
			// (x0 w1, y0 w1, x0 y1, -x0 x1) + (y0 z1, -x0 z1, -y0 x1, -y0 y1) + (-z0 y1, z0 x1, z0 w1, -z0 z1) + w0 q1
			__m128 t = _mm_mul_ps(_mm_xor_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(0, 0, 1, 0)), sign3), _mm_shuffle_ps(b, b, _MM_SHUFFLE(0, 1, 3, 3)));
			t = _mm_add_ps(t, _mm_mul_ps(_mm_xor_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 1, 0, 1)), sign123), _mm_shuffle_ps(b, b, _MM_SHUFFLE(1, 0, 2, 2))));
			t = _mm_add_ps(t, _mm_mul_ps(_mm_xor_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 2, 2, 2)), sign03), _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 3, 0, 1))));
			Quaternion ret;
			_mm_store_ps(&ret.x, _mm_add_ps(t, _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 3, 3)), b)));
			return ret;
		}
#endif
		return Quaternion(((q0.x * q1.w + q0.y * q1.z) - q0.z * q1.y) + q0.w * q1.x,
			((q0.y * q1.w - q0.x * q1.z) + q1.x * q0.z) + q0.w * q1.y,
			((q0.x * q1.y - q0.y * q1.x) + q0.z * q1.w) + q0.w * q1.z,
			q0.w * q1.w - ((q0.x * q1.x + q0.y * q1.y) + q0.z * q1.z));
	}
	friend constexpr Quaternion operator*(const Quaternion &q, Type s) { return Quaternion(q.x * s, q.y * s, q.z * s, q.w * s); }

	// q * v is R(q) v; v * q is the row vector times R(q), which is R of the conjugate applied to
	// v: the inverse rotation for a unit q. Vector2 takes z = 0 and keeps x, y; Vector4 keeps its w.
	friend constexpr Vector3<Type> operator*(const Quaternion &q, const Vector3<Type> &v) { return rotateVector(q, q.w, v); }
	friend constexpr Vector2<Type> operator*(const Quaternion &q, const Vector2<Type> &v) {
		return Vector2<Type>(rotateVector(q, q.w, Vector3<Type>(v, Type(0))));
	}
	friend constexpr Vector4<Type> operator*(const Quaternion &q, const Vector4<Type> &v) { return Vector4<Type>(rotateVector(q, q.w, Vector3<Type>(v)), v.w); }
	friend constexpr Vector3<Type> operator*(const Vector3<Type> &v, const Quaternion &q) { return rotateVector(q, -q.w, v); }
	friend constexpr Vector2<Type> operator*(const Vector2<Type> &v, const Quaternion &q) {
		return Vector2<Type>(rotateVector(q, -q.w, Vector3<Type>(v, Type(0))));
	}
	friend constexpr Vector4<Type> operator*(const Vector4<Type> &v, const Quaternion &q) { return Vector4<Type>(rotateVector(q, -q.w, Vector3<Type>(v)), v.w); }

	static const Quaternion zero;
	static const Quaternion identity;

	Type x, y, z, w;

private:
	// R(q) v expanded: R(q) = I + 2w [u]x + 2 [u]x^2 with u the vector part, for any length of q,
	// so v + 2 (w (u x v) + u x (u x v)) is R(q) v without forming the nine coefficients.
	static constexpr Vector3<Type> rotateVector(const Quaternion &q, Type w, const Vector3<Type> &v) {
		Vector3<Type> u(q.x, q.y, q.z);
		Vector3<Type> uv = cross(u, v);
		return v + (uv * w + cross(u, uv)) * Type(2);
	}

	// The nine coefficients of R(q), for toRotationRows.
	struct Rotation {
		constexpr explicit Rotation(const Quaternion &q) {
			Type x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
			m00 = (Type(1) - q.y * y2) - q.z * z2;
			m01 = q.x * y2 - q.w * z2;
			m02 = q.w * y2 + q.z * x2;
			m10 = q.w * z2 + q.x * y2;
			m11 = (Type(1) - q.x * x2) - q.z * z2;
			m12 = q.y * z2 - q.w * x2;
			m20 = q.z * x2 - q.w * y2;
			m21 = q.y * z2 + q.w * x2;
			m22 = (Type(1) - q.x * x2) - q.y * y2;
		}
		Type m00, m01, m02, m10, m11, m12, m20, m21, m22;
	};
};

using Quaternionf = Quaternion<float32_t>;
using Quaterniond = Quaternion<float64_t>;

KALVOREN_VALUE_LAYOUT(Quaternionf, 16, 16)
KALVOREN_VALUE_LAYOUT(Quaterniond, 32, 16)

// The conjugate: the inverse of a unit quaternion only (no division by the squared length).
template <class Type> constexpr Quaternion<Type> inverse(const Quaternion<Type> &q) { return Quaternion<Type>(-q.x, -q.y, -q.z, q.w); }
template <class Type> constexpr Type length2(const Quaternion<Type> &q) { return (q.x * q.x + q.y * q.y) + (q.z * q.z + q.w * q.w); }
template <class Type> constexpr Type length(const Quaternion<Type> &q) { return Kalvoren::sqrt(length2(q)); }
// The zero quaternion gives four NaN.
template <class Type> constexpr Quaternion<Type> normalize(const Quaternion<Type> &q) { return q * (Type(1) / length(q)); }

template <> KALVOREN_API const Quaternion<float32_t> Quaternion<float32_t>::zero;
template <> KALVOREN_API const Quaternion<float32_t> Quaternion<float32_t>::identity;
template <> KALVOREN_API const Quaternion<float64_t> Quaternion<float64_t>::zero;
template <> KALVOREN_API const Quaternion<float64_t> Quaternion<float64_t>::identity;

// Engine library: interpolation along the shorter arc, the result normalised; factor 0 gives q0
// and 1 gives q1 (or its negation, the same rotation). slerp moves at constant angular speed.
KALVOREN_API Quaternion<float32_t> lerp(const Quaternion<float32_t> &q0, const Quaternion<float32_t> &q1, float32_t k);
KALVOREN_API Quaternion<float64_t> lerp(const Quaternion<float64_t> &q0, const Quaternion<float64_t> &q1, float64_t k);
KALVOREN_API Quaternion<float32_t> slerp(const Quaternion<float32_t> &q0, const Quaternion<float32_t> &q1, float32_t k);
KALVOREN_API Quaternion<float64_t> slerp(const Quaternion<float64_t> &q0, const Quaternion<float64_t> &q1, float64_t k);

} // namespace Kalvoren
