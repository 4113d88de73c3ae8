// The shape of the twelve vector value types, written once over the engine vector it holds
// (Vector2, Vector3, Vector4 of int32, uint32, float and double); values/Vector.cpp lists the
// twelve. Arithmetic is the engine's, in the element type: integers wrap modulo 2^32, shift counts
// are taken modulo 32, floats stay in their own precision. Where the engine's own forms would trap
// or differ from what scripts get, the types say so below (integer division, Vector4f division).
#pragma once

#include "values/Accessors.h"
#include "runtime/Tables.h"
#include "values/ElementBuffer.h"
#include "values/MathTypes.h"

#include <functional>
#include <optional>

namespace Kalvoren {

template <class... Types> struct TypeList {};

// the element-type variants of one vector size, in the order the conversions test them
template <template <class> class Vector> using VectorVariants = TypeList<Vector<int32_t>, Vector<uint32_t>, Vector<float32_t>, Vector<float64_t>>;

template <class... A, class... B> TypeList<A..., B...> operator+(TypeList<A...>, TypeList<B...>);

// the vectors a one-argument constructor takes: its own size and every larger one
template <uint32_t Components> struct VectorSources;
template <> struct VectorSources<4> {
	using Types = VectorVariants<Vector4>;
};
template <> struct VectorSources<3> {
	using Types = decltype(VectorVariants<Vector3>() + VectorSources<4>::Types());
};
template <> struct VectorSources<2> {
	using Types = decltype(VectorVariants<Vector2>() + VectorSources<3>::Types());
};

template <uint32_t Components> struct VectorNames;
template <> struct VectorNames<2> {
	static constexpr const char *const names[] = {"x", "y"};
};
template <> struct VectorNames<3> {
	static constexpr const char *const names[] = {"x", "y", "z"};
};
template <> struct VectorNames<4> {
	static constexpr const char *const names[] = {"x", "y", "z", "w"};
};

template <class Vector, PyTypeObject &Type, const char *TypeName, Py_ssize_t Size>
struct VectorValueType : ValueType<VectorValueType<Vector, Type, TypeName, Size>, Vector, Type> {
	using Base = ValueType<VectorValueType, Vector, Type>;
	using Value = Vector;
	using Scalar = typename Vector::Scalar;
	using Base::check;
	using Base::make;
	using Base::value;

	static constexpr uint32_t N = Vector::Components;
	static constexpr bool Real = std::is_floating_point_v<Scalar>;

	static constexpr const char *Name = TypeName;
	static constexpr ValueKind Kind = ValueKind::Math;
	static constexpr Py_ssize_t BasicSize = Size;
	using Buffer = BufferShape<Scalar, N>;

	// A number operand or argument (exactly a float or an int) in the element type.
	static Scalar scalar(PyObject *object) { return pyNumber<Scalar>(object); }

	static int init(Value &value, PyObject *args, PyObject *kwargs) {
		value = Value(Scalar(0));
		return construct(value, args, kwargs) ? 0 : -1;
	}

	static PyObject *str(const Value &v) { return text(v, std::make_index_sequence<N>()); }

	static void number(PyNumberMethods &slots) {
		slots.nb_add = arithmetic<std::plus<>>;
		slots.nb_subtract = arithmetic<std::minus<>>;
		slots.nb_multiply = arithmetic<std::multiplies<>>;
		slots.nb_true_divide = divide;
		if constexpr(std::is_signed_v<Scalar>) {
			slots.nb_negative = negative;
			slots.nb_absolute = absolute;
		}
		if constexpr(!Real) {
			slots.nb_lshift = shift<true>;
			slots.nb_rshift = shift<false>;
			slots.nb_and = arithmetic<std::bit_and<>>;
			slots.nb_xor = arithmetic<std::bit_xor<>>;
			slots.nb_or = arithmetic<std::bit_or<>>;
		}
	}

	static PyMemberDef *members() {
		static PyMemberDef table[] = {member(0), member(1), member(2), member(3), {}};
		return table;
	}

	// the swizzles: every run of two and of three components that is not the whole vector
	static PyGetSetDef *getsets() {
		using Pair = PyAccessor<Vector2<Scalar>>;
		using Triple = PyAccessor<Vector3<Scalar>>;
		if constexpr(N == 2) {
			static PyGetSetDef table[] = {{}};
			return table;
		} else if constexpr(N == 3) {
			static PyGetSetDef table[] = {
				pyPropertyEntry<Pair::get, Pair::set>("xy", component(0)),
				pyPropertyEntry<Pair::get, Pair::set>("yz", component(1)),
				{},
			};
			return table;
		} else {
			static PyGetSetDef table[] = {
				pyPropertyEntry<Pair::get, Pair::set>("xy", component(0)),
				pyPropertyEntry<Pair::get, Pair::set>("yz", component(1)),
				pyPropertyEntry<Pair::get, Pair::set>("zw", component(2)),
				pyPropertyEntry<Triple::get, Triple::set>("xyz", component(0)),
				pyPropertyEntry<Triple::get, Triple::set>("yzw", component(1)),
				{},
			};
			return table;
		}
	}

	// Built once, when the type is set up; the type keeps the storage.
	static PyMethodDef *methods() {
		constexpr int Static = METH_VARARGS | METH_STATIC;
		Array<PyMethodDef> table;
		bool built = true;
		auto add = [&](const PyMethodDef &entry) { built = built && pyAppend(table, entry); };
		add(KALVOREN_METHOD("min", pair<minimum>, Static));
		add(KALVOREN_METHOD("max", pair<maximum>, Static));
		add(KALVOREN_METHOD("clamp", clamp, METH_VARARGS));
		if constexpr(Real) {
			add(KALVOREN_METHOD("saturate", unary<saturated>, METH_NOARGS));
			add(KALVOREN_METHOD("dot", pair<dotted>, Static));
			add(KALVOREN_METHOD("cross", pair<crossed>, Static));
			add(KALVOREN_METHOD("length", unary<measured>, METH_NOARGS));
			add(KALVOREN_METHOD("normalize", unary<normalized>, METH_NOARGS));
			add(KALVOREN_METHOD("lerp", lerp, Static));
			if constexpr(N == 4) {
				add(KALVOREN_METHOD("dot33", pair<dotted33>, Static));
				add(KALVOREN_METHOD("dot43", pair<dotted43>, Static));
				add(KALVOREN_METHOD("dot34", pair<dotted34>, Static));
				add(KALVOREN_METHOD("length3", unary<measured3>, METH_NOARGS));
				add(KALVOREN_METHOD("normalize3", unary<normalized3>, METH_NOARGS));
			}
		}
		return pyClosedTable(table, built);
	}

private:
	static PyMemberDef member(uint32_t index) {
		if(index >= N) return {};
		return pyMemberEntry<Scalar>(VectorNames<4>::names[index], ValueOffset + index * sizeof(Scalar));
	}
	static void *component(uint32_t index) { return pyClosure(ValueOffset + index * sizeof(Scalar)); }

	// Construction

	static bool construct(Value &ret, PyObject *args, PyObject *kwargs) {
		Py_ssize_t count = PyTuple_GET_SIZE(args);
		if(count == N || pyHasKeywords(kwargs)) return parse(ret, args, kwargs, std::make_index_sequence<N>());
		if(count == 0) return true;
		PyObject *first = PyTuple_GET_ITEM(args, 0);
		if(count == 1) return fromOne(ret, first);
		if constexpr(N == 3) {
			if(count == 2) return extend(ret, converted<Vector2>(first), PyTuple_GET_ITEM(args, 1));
		} else if constexpr(N == 4) {
			if(count == 2) return extend(ret, converted<Vector3>(first), PyTuple_GET_ITEM(args, 1));
			if(count == 3) return extend(ret, converted<Vector2>(first), PyTuple_GET_ITEM(args, 1), PyTuple_GET_ITEM(args, 2));
		}
		return false;
	}

	// The component form: "|fff" (one unit per component in the element's letter) with the
	// component names as keywords; missing components stay zero.
	template <size_t... I> static bool parse(Value &ret, PyObject *args, PyObject *kwargs, std::index_sequence<I...>) {
		if(kwargs == nullptr && parseExact(ret, args)) return true;
		static constexpr std::array<char, N + 2> format = {'|', ((void)I, pyBufferFormat<Scalar>()[0])..., '\0'};
		return pyParseArguments(args, kwargs, format.data(), VectorNames<N>::names, &ret.data()[I]...);
	}

	// The common call, N exact floats (real vectors) or N exact ints (integer vectors), read the
	// way the parse units read them, without the parser's overhead.
	static bool parseExact(Value &ret, PyObject *args) {
		for(uint32_t i = 0; i < N; i++) {
			PyObject *item = PyTuple_GET_ITEM(args, i);
			if constexpr(Real) {
				if(!PyFloat_CheckExact(item)) return false;
				ret.data()[i] = static_cast<Scalar>(PyFloat_AS_DOUBLE(item));
			} else {
				if(!PyLong_CheckExact(item)) return false;
				if constexpr(std::is_signed_v<Scalar>) {
					int overflow = 0;
					long long number = PyLong_AsLongLongAndOverflow(item, &overflow);
					if(overflow != 0 || number < INT32_MIN || number > INT32_MAX) return false;
					ret.data()[i] = static_cast<Scalar>(number);
				} else {
					ret.data()[i] = static_cast<Scalar>(PyLong_AsUnsignedLongLongMask(item));
				}
			}
		}
		return true;
	}

	// One argument: a vector of this size or larger (its leading components converted), a number
	// for every component, a list or tuple of at least N numbers, or a buffer of N items.
	static bool fromOne(Value &ret, PyObject *argument) {
		if(std::optional<Value> vector = convertedFrom<Value>(argument, typename VectorSources<N>::Types())) {
			ret = *vector;
			return true;
		}
		if(isPYScalar(argument)) {
			ret = Value(scalar(argument));
			return true;
		}
		if(isPYArray(argument)) return pyArray_get(argument, ret.data(), N) == N;
		return ElementBuffer(argument).readAll(ret.data(), N);
	}

	// A smaller vector of any element type and the missing components as numbers.
	template <class Part, class... Numbers> static bool extend(Value &ret, const std::optional<Part> &part, Numbers... numbers) {
		if(!part) return false;
		ret = Value(*part, scalar(numbers)...);
		return true;
	}

	template <template <class> class Shape> static std::optional<Shape<Scalar>> converted(PyObject *object) {
		return convertedFrom<Shape<Scalar>>(object, VectorVariants<Shape>());
	}
	template <class Target, class... Sources> static std::optional<Target> convertedFrom(PyObject *object, TypeList<Sources...>) {
		std::optional<Target> ret;
		(void)((PyType<Sources>::check(object) ? (ret.emplace(PyType<Sources>::get(object)), true) : false) || ...);
		return ret;
	}

	// Text: "( x y z )" with %d, %u or %f (six decimals).
	static constexpr auto TextFormat = [] {
		constexpr const char *unit = std::is_same_v<Scalar, int32_t> ? " %d" : std::is_same_v<Scalar, uint32_t> ? " %u" : " %f";
		std::array<char, 4 + 3 * N> ret{};
		size_t length = 0;
		ret[length++] = '(';
		for(uint32_t i = 0; i < N; i++) {
			for(size_t j = 0; j < 3; j++) ret[length++] = unit[j];
		}
		ret[length++] = ' ';
		ret[length++] = ')';
		return ret;
	}();
	static auto printable(Scalar v) {
		if constexpr(Real) return static_cast<double>(v);
		else return v;
	}
	template <size_t... I> static PyObject *text(const Value &v, std::index_sequence<I...>) {
		return pyText(String::format(TextFormat.data(), printable(v.data()[I])...));
	}

	// Operators: a vector of exactly this type with another one or with a number on either side.

	template <class Op> static PyObject *arithmetic(PyObject *left, PyObject *right) {
		return Base::binary(left, right, Op(), [](const Value &a, PyObject *number) { return numberFirst<Op>(a, number); },
			[](PyObject *number, const Value &b) { return numberFirst<Op, true>(b, number); });
	}
	template <class Op, bool NumberOnLeft = false> static std::optional<Value> numberFirst(const Value &v, PyObject *number) {
		Scalar s = scalar(number);
		if(PyErr_Occurred()) return std::nullopt;
		if constexpr(NumberOnLeft) return Op()(Value(s), v);
		else return Op()(v, Value(s));
	}

	// Real division is IEEE in every lane, Vector4f included (the engine's Vector4<float> divides
	// through a reciprocal estimate); a vector divided by a number is multiplied by its reciprocal.
	// Integer division truncates toward zero; a zero divisor raises ZeroDivisionError and the
	// int32 minimum divided by -1 wraps to itself.
	struct Quotient {
		std::optional<Value> operator()(const Value &a, const Value &b) const {
			if constexpr(Real) {
				return Value::combine(a, b, [](Scalar x, Scalar y) { return x / y; });
			} else {
				for(uint32_t i = 0; i < N; i++) {
					if(b.data()[i] == 0) {
						PyErr_SetString(PyExc_ZeroDivisionError, "integer division by zero");
						return std::nullopt;
					}
				}
				return Value::combine(a, b, [](Scalar x, Scalar y) { return Element::div(x, y); });
			}
		}
	};
	static PyObject *divide(PyObject *left, PyObject *right) {
		return Base::binary(left, right, Quotient(), [](const Value &a, PyObject *number) -> std::optional<Value> {
				Scalar s = scalar(number);
				if(PyErr_Occurred()) return std::nullopt;
				if constexpr(Real) return a * (Scalar(1) / s);
				else return Quotient()(a, Value(s));
			},
			[](PyObject *number, const Value &b) { return numberFirst<Quotient, true>(b, number); });
	}

	// only a vector shifted by a number; the count is taken modulo 32
	template <bool Left> static PyObject *shift(PyObject *left, PyObject *right) {
		return Base::binary(left, right, nullptr, [](const Value &a, PyObject *number) -> std::optional<Value> {
			Scalar count = scalar(number);
			if(PyErr_Occurred()) return std::nullopt;
			if constexpr(Left) return a << count;
			else return a >> count;
		});
	}

	static PyObject *negative(PyObject *self) { return make(-value(self)); }
	static PyObject *absolute(PyObject *self) { return make(Kalvoren::abs(value(self))); }

	// Methods: exact argument counts and exactly this vector type.

	static bool arguments(PyObject *args, Py_ssize_t count, Py_ssize_t vectors) {
		if(args == nullptr || PyTuple_GET_SIZE(args) != count) return false;
		for(Py_ssize_t i = 0; i < vectors; i++) {
			if(!check(PyTuple_GET_ITEM(args, i))) return false;
		}
		return true;
	}
	static const Value &argument(PyObject *args, Py_ssize_t index) { return value(PyTuple_GET_ITEM(args, index)); }
	template <class Result> static PyObject *result(const Result &ret) { return PyType<Result>::make(ret); }

	template <auto Function> static PyObject *pair(PyObject *, PyObject *args) {
		if(!arguments(args, 2, 2)) return pyBadArguments();
		return result(Function(argument(args, 0), argument(args, 1)));
	}
	template <auto Function> static PyObject *unary(PyObject *self, PyObject *) { return result(Function(value(self))); }

	static PyObject *clamp(PyObject *self, PyObject *args) {
		if(!arguments(args, 2, 2)) return pyBadArguments();
		return make(Kalvoren::clamp(value(self), argument(args, 0), argument(args, 1)));
	}
	static PyObject *lerp(PyObject *, PyObject *args) {
		if(!arguments(args, 3, 2) || !isPYScalar(PyTuple_GET_ITEM(args, 2))) return pyBadArguments();
		Scalar k = scalar(PyTuple_GET_ITEM(args, 2));
		if(PyErr_Occurred()) return nullptr;
		return make(Kalvoren::lerp(argument(args, 0), argument(args, 1), k));
	}

	static Value minimum(const Value &a, const Value &b) { return Kalvoren::min(a, b); }
	static Value maximum(const Value &a, const Value &b) { return Kalvoren::max(a, b); }
	static Value saturated(const Value &v) { return Kalvoren::saturate(v); }
	static Scalar dotted(const Value &a, const Value &b) { return Kalvoren::dot(a, b); }
	static auto crossed(const Value &a, const Value &b) { return Kalvoren::cross(a, b); }
	static Scalar measured(const Value &v) { return Kalvoren::length(v); }
	static Value normalized(const Value &v) { return Kalvoren::normalize(v); }
	// the four-component set, on two vectors of this type: dot43 adds the first one's w (a plane and
	// a point), dot34 the second one's
	static Scalar dotted33(const Value &a, const Value &b) { return Kalvoren::dot33(a, b); }
	static Scalar dotted43(const Value &a, const Value &b) { return Kalvoren::dot43(a, Vector3<Scalar>(b)); }
	static Scalar dotted34(const Value &a, const Value &b) { return Kalvoren::dot34(Vector3<Scalar>(a), b); }
	static Scalar measured3(const Value &v) { return Kalvoren::length3(v); }
	static Value normalized3(const Value &v) { return Kalvoren::normalize3(v); }
};

} // namespace Kalvoren
