// The engine's vectors: Vector2, Vector3 and Vector4 over int32, uint32, float and double.
//
// Layout: the elements x, y[, z[, w]] back to back, nothing else; Vector4 is aligned to 16 bytes
// so that it loads as one SSE register. Arithmetic is done in the element type (floats are never
// widened, integers wrap modulo 2^32). Division of float vectors differs by size:
//   Vector2/3 by a vector: IEEE per element; by a scalar s: every element times 1 / s;
//   Vector4<float> by a vector or a scalar: the refined reciprocal estimate (divideRefined),
//     so a divisor of 0 gives NaN in that lane;
//   Vector4<double>, and every Vector4 /= scalar: IEEE per element.
#pragma once

#include <Kalvoren/math/Scalar.h>

#include <concepts>

namespace Kalvoren {

template <class Type> struct Vector2;
template <class Type> struct Vector3;
template <class Type> struct Vector4;

template <class Vector> struct IsVectorType : std::false_type {};
template <class Type> struct IsVectorType<Vector2<Type>> : std::true_type {};
template <class Type> struct IsVectorType<Vector3<Type>> : std::true_type {};
template <class Type> struct IsVectorType<Vector4<Type>> : std::true_type {};
template <class Vector> concept VectorType = IsVectorType<Vector>::value;
template <class Vector> concept RealVectorType = VectorType<Vector> && std::is_floating_point_v<typename Vector::Scalar>;

// What the three sizes share: the operators, written once over the vectors' element-wise
// combine() and map(), and the elements as an array.
template <class Vector, class Type> struct VectorBase {
#define KALVOREN_VECTOR_OPERATOR(OP, EXPRESSION, ...) \
	friend constexpr Vector operator OP(const Vector &a, const Vector &b) __VA_ARGS__ { \
		return Vector::combine(a, b, [](Type x, Type y) { return EXPRESSION; }); \
	} \
	friend constexpr Vector operator OP(const Vector &a, Type y) __VA_ARGS__ { \
		return a.map([y](Type x) { return EXPRESSION; }); \
	}
	KALVOREN_VECTOR_OPERATOR(+, Element::add(x, y))
	KALVOREN_VECTOR_OPERATOR(-, Element::sub(x, y))
	KALVOREN_VECTOR_OPERATOR(*, Element::mul(x, y))
	KALVOREN_VECTOR_OPERATOR(&, Type(x & y), requires std::is_integral_v<Type>)
	KALVOREN_VECTOR_OPERATOR(|, Type(x | y), requires std::is_integral_v<Type>)
	KALVOREN_VECTOR_OPERATOR(^, Type(x ^ y), requires std::is_integral_v<Type>)
#undef KALVOREN_VECTOR_OPERATOR

	friend constexpr Vector operator<<(const Vector &a, Type count) requires std::is_integral_v<Type> {
		return a.map([count](Type x) { return Element::shl(x, count); });
	}
	friend constexpr Vector operator>>(const Vector &a, Type count) requires std::is_integral_v<Type> {
		return a.map([count](Type x) { return Element::shr(x, count); });
	}
	friend constexpr Vector operator-(const Vector &a) requires(!std::is_unsigned_v<Type>) {
		return a.map([](Type x) { return Element::neg(x); });
	}

	friend constexpr Vector operator/(const Vector &a, const Vector &b) {
		if constexpr(refinedDivision()) {
			Vector ret;
			divideRefined(a.data(), b.data(), ret.data());
			return ret;
		} else {
			return Vector::combine(a, b, [](Type x, Type y) { return Element::div(x, y); });
		}
	}
	friend constexpr Vector operator/(const Vector &a, Type s) {
		if constexpr(refinedDivision()) {
			return a / Vector(s);
		} else if constexpr(std::is_floating_point_v<Type> && Vector::Components < 4) {
			return a * (Type(1) / s);
		} else {
			return a.map([s](Type x) { return Element::div(x, s); });
		}
	}

	constexpr Vector &operator+=(const Vector &b) { return self() = self() + b; }
	constexpr Vector &operator-=(const Vector &b) { return self() = self() - b; }
	constexpr Vector &operator*=(const Vector &b) { return self() = self() * b; }
	constexpr Vector &operator/=(const Vector &b) { return self() = self() / b; }
	constexpr Vector &operator+=(Type s) { return self() = self() + s; }
	constexpr Vector &operator-=(Type s) { return self() = self() - s; }
	constexpr Vector &operator*=(Type s) { return self() = self() * s; }
	// In place, Vector4 divides every element by s exactly (no reciprocal estimate).
	constexpr Vector &operator/=(Type s) {
		if constexpr(Vector::Components == 4) return self() = self().map([s](Type x) { return Element::div(x, s); });
		else return self() = self() / s;
	}

	Type *data() { return reinterpret_cast<Type *>(&self()); }
	const Type *data() const { return reinterpret_cast<const Type *>(&static_cast<const Vector &>(*this)); }

private:
	static constexpr bool refinedDivision() { return std::is_same_v<Type, float32_t> && Vector::Components == 4; }
	constexpr Vector &self() { return static_cast<Vector &>(*this); }
};

template <class Type> struct Vector2 : VectorBase<Vector2<Type>, Type> {
	using Scalar = Type;
	static constexpr uint32_t Components = 2;

	Vector2() noexcept = default;
	constexpr Vector2(Type x, Type y) noexcept : x(x), y(y) {}
	constexpr explicit Vector2(Type value) noexcept : x(value), y(value) {}
	template <std::same_as<Type> From> constexpr explicit Vector2(const From *array) noexcept : x(array[0]), y(array[1]) {}
	template <class From>
	constexpr explicit Vector2(const Vector2<From> &v) noexcept : x(convertElement<Type>(v.x)), y(convertElement<Type>(v.y)) {}
	template <class From>
	constexpr explicit Vector2(const Vector3<From> &v) noexcept : x(convertElement<Type>(v.x)), y(convertElement<Type>(v.y)) {}
	template <class From>
	constexpr explicit Vector2(const Vector4<From> &v) noexcept : x(convertElement<Type>(v.x)), y(convertElement<Type>(v.y)) {}

	constexpr void set(Type X, Type Y) {
		x = X;
		y = Y;
	}
	constexpr void get(Type *array) const {
		array[0] = x;
		array[1] = y;
	}
	template <class Op> static constexpr Vector2 combine(const Vector2 &a, const Vector2 &b, Op op) {
		return Vector2(op(a.x, b.x), op(a.y, b.y));
	}
	template <class Op> constexpr Vector2 map(Op op) const { return Vector2(op(x), op(y)); }

	// Engine constants: zero of every element type, one of float and double.
	static const Vector2 zero;
	static const Vector2 one;

	Type x, y;
};

template <class Type> struct Vector3 : VectorBase<Vector3<Type>, Type> {
	using Scalar = Type;
	static constexpr uint32_t Components = 3;

	Vector3() noexcept = default;
	constexpr Vector3(Type x, Type y, Type z) noexcept : x(x), y(y), z(z) {}
	constexpr explicit Vector3(Type value) noexcept : x(value), y(value), z(value) {}
	constexpr Vector3(const Vector2<Type> &v, Type z) noexcept : x(v.x), y(v.y), z(z) {}
	template <std::same_as<Type> From>
	constexpr explicit Vector3(const From *array) noexcept : x(array[0]), y(array[1]), z(array[2]) {}
	template <class From>
	constexpr explicit Vector3(const Vector3<From> &v) noexcept
		: x(convertElement<Type>(v.x)), y(convertElement<Type>(v.y)), z(convertElement<Type>(v.z)) {}
	template <class From>
	constexpr explicit Vector3(const Vector4<From> &v) noexcept
		: x(convertElement<Type>(v.x)), y(convertElement<Type>(v.y)), z(convertElement<Type>(v.z)) {}

	constexpr void set(Type X, Type Y, Type Z) {
		x = X;
		y = Y;
		z = Z;
	}
	constexpr void set(const Vector3 &v) { *this = v; }
	constexpr void get(Type *array) const {
		array[0] = x;
		array[1] = y;
		array[2] = z;
	}
	template <class Op> static constexpr Vector3 combine(const Vector3 &a, const Vector3 &b, Op op) {
		return Vector3(op(a.x, b.x), op(a.y, b.y), op(a.z, b.z));
	}
	template <class Op> constexpr Vector3 map(Op op) const { return Vector3(op(x), op(y), op(z)); }

	static const Vector3 zero;
	static const Vector3 one;

	Type x, y, z;
};

template <class Type> struct alignas(16) Vector4 : VectorBase<Vector4<Type>, Type> {
	using Scalar = Type;
	static constexpr uint32_t Components = 4;

	Vector4() noexcept = default;
	constexpr Vector4(Type x, Type y, Type z, Type w) noexcept : x(x), y(y), z(z), w(w) {}
	constexpr explicit Vector4(Type value) noexcept : x(value), y(value), z(value), w(value) {}
	constexpr Vector4(const Vector3<Type> &v, Type w) noexcept : x(v.x), y(v.y), z(v.z), w(w) {}
	constexpr Vector4(const Vector2<Type> &v, Type z, Type w) noexcept : x(v.x), y(v.y), z(z), w(w) {}
	template <std::same_as<Type> From>
	constexpr explicit Vector4(const From *array) noexcept : x(array[0]), y(array[1]), z(array[2]), w(array[3]) {}
	template <class From>
	constexpr explicit Vector4(const Vector4<From> &v) noexcept
		: x(convertElement<Type>(v.x)), y(convertElement<Type>(v.y)), z(convertElement<Type>(v.z)), w(convertElement<Type>(v.w)) {}

	constexpr void set(Type X, Type Y, Type Z, Type W) {
		x = X;
		y = Y;
		z = Z;
		w = W;
	}
	constexpr void set(const Vector4 &v) { *this = v; }
	constexpr void get(Type *array) const {
		array[0] = x;
		array[1] = y;
		array[2] = z;
		array[3] = w;
	}
	template <class Op> static constexpr Vector4 combine(const Vector4 &a, const Vector4 &b, Op op) {
		return Vector4(op(a.x, b.x), op(a.y, b.y), op(a.z, b.z), op(a.w, b.w));
	}
	template <class Op> constexpr Vector4 map(Op op) const { return Vector4(op(x), op(y), op(z), op(w)); }

	static const Vector4 zero;
	static const Vector4 one;

	Type x, y, z, w;
};

using Vector2i = Vector2<int32_t>;
using Vector2u = Vector2<uint32_t>;
using Vector2f = Vector2<float32_t>;
using Vector2d = Vector2<float64_t>;
using Vector3i = Vector3<int32_t>;
using Vector3u = Vector3<uint32_t>;
using Vector3f = Vector3<float32_t>;
using Vector3d = Vector3<float64_t>;
using Vector4i = Vector4<int32_t>;
using Vector4u = Vector4<uint32_t>;
using Vector4f = Vector4<float32_t>;
using Vector4d = Vector4<float64_t>;

// The constants live in the engine library.
#define KALVOREN_VECTOR_CONSTANT(VECTOR, TYPE, NAME) template <> KALVOREN_API const VECTOR<TYPE> VECTOR<TYPE>::NAME;
#define KALVOREN_VECTOR_CONSTANTS(VECTOR) \
	KALVOREN_VECTOR_CONSTANT(VECTOR, int32_t, zero) \
	KALVOREN_VECTOR_CONSTANT(VECTOR, uint32_t, zero) \
	KALVOREN_VECTOR_CONSTANT(VECTOR, float32_t, zero) \
	KALVOREN_VECTOR_CONSTANT(VECTOR, float64_t, zero) \
	KALVOREN_VECTOR_CONSTANT(VECTOR, float32_t, one) \
	KALVOREN_VECTOR_CONSTANT(VECTOR, float64_t, one)
KALVOREN_VECTOR_CONSTANTS(Vector2)
KALVOREN_VECTOR_CONSTANTS(Vector3)
KALVOREN_VECTOR_CONSTANTS(Vector4)
#undef KALVOREN_VECTOR_CONSTANTS
#undef KALVOREN_VECTOR_CONSTANT

KALVOREN_VALUE_LAYOUT(Vector2i, 8, 4)
KALVOREN_VALUE_LAYOUT(Vector2u, 8, 4)
KALVOREN_VALUE_LAYOUT(Vector2f, 8, 4)
KALVOREN_VALUE_LAYOUT(Vector2d, 16, 8)
KALVOREN_VALUE_LAYOUT(Vector3i, 12, 4)
KALVOREN_VALUE_LAYOUT(Vector3u, 12, 4)
KALVOREN_VALUE_LAYOUT(Vector3f, 12, 4)
KALVOREN_VALUE_LAYOUT(Vector3d, 24, 8)
KALVOREN_VALUE_LAYOUT(Vector4i, 16, 16)
KALVOREN_VALUE_LAYOUT(Vector4u, 16, 16)
KALVOREN_VALUE_LAYOUT(Vector4f, 16, 16)
KALVOREN_VALUE_LAYOUT(Vector4d, 32, 16)

// Element-wise functions of every size.
template <VectorType Vector> constexpr Vector min(const Vector &a, const Vector &b) {
	return Vector::combine(a, b, [](auto x, auto y) { return Kalvoren::min(x, y); });
}
template <VectorType Vector> constexpr Vector max(const Vector &a, const Vector &b) {
	return Vector::combine(a, b, [](auto x, auto y) { return Kalvoren::max(x, y); });
}
// min(max(v, lo), hi) per element: a NaN element gives lo, and lo > hi gives hi.
template <VectorType Vector> constexpr Vector clamp(const Vector &v, const Vector &lo, const Vector &hi) {
	return Kalvoren::min(Kalvoren::max(v, lo), hi);
}
template <RealVectorType Vector> constexpr Vector saturate(const Vector &v) {
	using Type = typename Vector::Scalar;
	return Kalvoren::clamp(v, Vector(Type(0)), Vector(Type(1)));
}
template <VectorType Vector> requires(!std::is_unsigned_v<typename Vector::Scalar>) constexpr Vector abs(const Vector &v) {
	return v.map([](auto x) { return Element::abs(x); });
}
template <RealVectorType Vector> constexpr Vector sqrt(const Vector &v) {
	return v.map([](auto x) { return Kalvoren::sqrt(x); });
}
// (b - a) t + a: t = 0 gives a exactly, t outside [0, 1] extrapolates.
template <RealVectorType Vector> constexpr Vector lerp(const Vector &a, const Vector &b, std::type_identity_t<typename Vector::Scalar> t) {
	return (b - a) * t + a;
}

// Products summed pairwise, so the four-element forms map onto two SIMD additions.
template <class Type> requires std::is_floating_point_v<Type> constexpr Type dot(const Vector2<Type> &a, const Vector2<Type> &b) {
	return a.x * b.x + a.y * b.y;
}
template <class Type> requires std::is_floating_point_v<Type> constexpr Type dot(const Vector3<Type> &a, const Vector3<Type> &b) {
	return (a.x * b.x + a.y * b.y) + a.z * b.z;
}
template <class Type> requires std::is_floating_point_v<Type> constexpr Type dot(const Vector4<Type> &a, const Vector4<Type> &b) {
	return (a.x * b.x + a.y * b.y) + (a.z * b.z + a.w * b.w);
}
// w takes no part.
template <class Type> requires std::is_floating_point_v<Type> constexpr Type dot33(const Vector4<Type> &a, const Vector4<Type> &b) {
	return (a.x * b.x + a.y * b.y) + a.z * b.z;
}
// A point and a plane: the plane's w is added.
template <class Type> requires std::is_floating_point_v<Type> constexpr Type dot34(const Vector3<Type> &a, const Vector4<Type> &b) {
	return (a.x * b.x + a.y * b.y) + (a.z * b.z + b.w);
}
template <class Type> requires std::is_floating_point_v<Type> constexpr Type dot43(const Vector4<Type> &a, const Vector3<Type> &b) {
	return (a.x * b.x + a.y * b.y) + (a.z * b.z + a.w);
}

// The 2-D cross is a.y b.x - a.x b.y: the negative of the z of the 3-D cross of (a, 0) and (b, 0).
template <class Type> requires std::is_floating_point_v<Type> constexpr Type cross(const Vector2<Type> &a, const Vector2<Type> &b) {
	return a.y * b.x - a.x * b.y;
}
template <class Type> requires std::is_floating_point_v<Type> constexpr Vector3<Type> cross(const Vector3<Type> &a, const Vector3<Type> &b) {
	return Vector3<Type>(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
template <class Type> requires std::is_floating_point_v<Type> constexpr Vector4<Type> cross(const Vector4<Type> &a, const Vector4<Type> &b) {
	return Vector4<Type>(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, Type(0));
}

template <RealVectorType Vector> constexpr typename Vector::Scalar length2(const Vector &v) { return dot(v, v); }
template <RealVectorType Vector> constexpr typename Vector::Scalar length(const Vector &v) { return Kalvoren::sqrt(dot(v, v)); }
template <class Type> requires std::is_floating_point_v<Type> constexpr Type length3(const Vector4<Type> &v) {
	return Kalvoren::sqrt(dot33(v, v));
}
// v times 1 / |v|; a zero vector gives NaN in every element (0 times infinity), untested on purpose.
template <RealVectorType Vector> constexpr Vector normalize(const Vector &v) {
	using Type = typename Vector::Scalar;
	return v * (Type(1) / Kalvoren::sqrt(dot(v, v)));
}
// All four elements scaled by 1 / |xyz|: the normalisation of a plane equation.
template <class Type> requires std::is_floating_point_v<Type> constexpr Vector4<Type> normalize3(const Vector4<Type> &v) {
	return v * (Type(1) / length3(v));
}

} // namespace Kalvoren
