// Quaternionf and Quaterniond: rotations with the product operator, the rotation builders,
// normalisation, conjugation and interpolation.
#include "values/MathForms.h"
#include "values/MathTypes.h"

namespace Kalvoren {

namespace {

// One template serves both precisions. The name comes in as a pointer to a static character array,
// because a string literal cannot be a template argument.
template <class Type, PyTypeObject &Object, const char *TypeName, Py_ssize_t Size>
struct QuaternionType : ValueType<QuaternionType<Type, Object, TypeName, Size>, Quaternion<Type>, Object> {
	using Base = ValueType<QuaternionType, Quaternion<Type>, Object>;
	using Value = Quaternion<Type>;
	using Base::check;
	using Base::result;
	using Base::value;

	// The size must cover the object header and the value: 32 holds a 16-byte header and four
	// 4-byte floats, 48 the same header and four doubles.
	static constexpr const char *Name = TypeName;
	static constexpr ValueKind Kind = ValueKind::Math;
	static constexpr Py_ssize_t BasicSize = Size;
	using Buffer = BufferShape<Type, 4>;

	static int init(Value &value, PyObject *args, PyObject *kwargs) {
		Py_ssize_t count = PyTuple_GET_SIZE(args);
		// With no arguments the identity stays as the result.
		value = Value::identity;
		if(count == 4 || pyHasKeywords(kwargs)) {
			static constexpr auto format = pyElementFormat<Type>("|ffff");
			// Components left out of a keyword call must read as 0, not as the identity's, so the
			// value is cleared before parsing: Quaternionf(x=1) ends as (1, 0, 0, 0), with w at 0.
			value = Value::zero;
			return pyParseArguments(args, kwargs, format.data(), {"x", "y", "z", "w"}, &value.x, &value.y, &value.z, &value.w) ? 0 : -1;
		}
		// This is reached only without keywords, so a single positional argument beside a keyword
		// is parsed as the number x instead.
		if(count == 1) return convert(value, PyTuple_GET_ITEM(args, 0)) ? 0 : -1;
		return count == 0 ? 0 : -1;
	}

	// One argument: another quaternion, the rotation of a matrix, a Vector4, four numbers of a list
	// or tuple, or a buffer whose first dimension holds four float32 or float64 items.
	static bool convert(Value &ret, PyObject *object) {
		// The generic lambda lets overload resolution on quaternionOf pick the conversion for
		// whichever type the visit below finds.
		auto from = [&ret](const auto &source) { ret = quaternionOf(source); };
		if(pyVisitFirst<Quaternionf, Quaterniond, Matrix4x4f, Matrix4x4d, Matrix4x3f, Matrix4x3d, Vector4f, Vector4d>(object, from)) return true;
		if(isPYArray(object)) {
			// A list or tuple is settled here and never falls through to the buffer path. The
			// comma expression assigns ret only after four elements were read and no Python error
			// is pending.
			Type elements[4];
			return pyArray_get(object, elements, 4) == 4 && !PyErr_Occurred() && (ret = Value(elements), true);
		}
		Type elements[4];
		// The elements go through a local array, so ret is untouched when the buffer cannot supply
		// all four.
		if(!ElementBuffer(object).readAll(elements, 4)) return false;
		ret = Value(elements);
		return true;
	}
	template <class From> static Value quaternionOf(const Quaternion<From> &q) { return Value(q); }
	// The rotation is taken from the matrix in the matrix's own precision and only then converted
	// to Type; a Vector4 is converted first.
	template <class From> static Value quaternionOf(const Matrix4x3<From> &m) { return Value(Quaternion<From>(m)); }
	template <class From> static Value quaternionOf(const Matrix4x4<From> &m) { return Value(Quaternion<From>(m)); }
	template <class From> static Value quaternionOf(const Vector4<From> &v) { return Value(Vector4<Type>(v)); }

	static PyObject *str(const Value &q) {
		if constexpr(std::is_same_v<Type, float>) return pyText(String::format("( %f %f %f %f )", q.x, q.y, q.z, q.w));
		else return pyText(String::format("( %lf %lf %lf %lf )", q.x, q.y, q.z, q.w));
	}

	// Quaternion times quaternion, vector or number, and vector times quaternion (the transposed
	// rotation); vectors of the same precision only.
	static PyObject *multiply(PyObject *a, PyObject *b) {
		// Python calls this slot with the quaternion on either side, so both operands have to be
		// tested before value() is used on one of them.
		PyObject *ret = nullptr;
		if(check(a)) {
			const Value &q = value(a);
			if(check(b)) return result(q * value(b));
			if(pyVisitFirst<Vector2<Type>, Vector3<Type>, Vector4<Type>>(b, [&](const auto &v) { ret = pyMade(q * v); })) return ret;
			// A number is accepted on the right only: q * 2 scales, while 2 * q matches no branch
			// and ends in the not-implemented result.
			if(isPYScalar(b)) return result(q * pyNumber<Type>(b));
		} else if(check(b)) {
			const Value &q = value(b);
			if(pyVisitFirst<Vector2<Type>, Vector3<Type>, Vector4<Type>>(a, [&](const auto &v) { ret = pyMade(v * q); })) return ret;
		}
		// Unsupported pairs return NotImplemented rather than raise, which lets Python try the
		// other operand's type before it reports a TypeError.
		return pyNotImplemented();
	}
	static void number(PyNumberMethods &slots) { slots.nb_multiply = multiply; }

	// The builder is a template argument because a method table entry is a plain C function
	// pointer and cannot carry state. The unnamed first parameter is null for static methods.
	template <Value (*Build)(Type)> static PyObject *axisAngle(PyObject *, PyObject *args) {
		return pyExact<Number<Type>>(args, Build);
	}
	static PyObject *rotate(PyObject *, PyObject *args) {
		return pyExact<Vector3<Type>, Number<Type>>(args, [](const Vector3<Type> &axis, Type angle) { return Value::rotate(axis, angle); });
	}
	// one Vector3 of angles, or the three angles as numbers
	template <Value (*Build)(const Vector3<Type> &)> static PyObject *angles(PyObject *, PyObject *args) {
		// The type check must come first: it establishes that item 0 exists and is a vector of
		// this precision.
		if(pyArgumentsAre<Vector3<Type>>(args)) return result(Build(PyType<Vector3<Type>>::get(PyTuple_GET_ITEM(args, 0))));
		Type values[3];
		if(pyTupleNumbers(args, values)) return result(Build(Vector3<Type>(values)));
		return pyFailed();
	}
	// The qualification is required here and in inverse, since the member of the same name hides
	// the namespace function.
	static PyObject *normalize(PyObject *self, PyObject *) { return result(Kalvoren::normalize(value(self))); }
	static PyObject *inverse(PyObject *self, PyObject *) { return result(Kalvoren::inverse(value(self))); }
	template <Value (*Interpolate)(const Value &, const Value &, Type)> static PyObject *interpolate(PyObject *, PyObject *args) {
		return pyExact<Value, Value, Number<Type>>(args, Interpolate);
	}

	// The casts on lerp and slerp fix one exact signature, as a template argument must name a
	// single function even if the name is overloaded. The empty entry ends the table.
	static inline PyMethodDef methods[] = {
		KALVOREN_METHOD("rotateX", axisAngle<&Value::rotateX>, METH_VARARGS | METH_STATIC),
		KALVOREN_METHOD("rotateY", axisAngle<&Value::rotateY>, METH_VARARGS | METH_STATIC),
		KALVOREN_METHOD("rotateZ", axisAngle<&Value::rotateZ>, METH_VARARGS | METH_STATIC),
		KALVOREN_METHOD("rotateXYZ", angles<&Value::rotateXYZ>, METH_VARARGS | METH_STATIC),
		KALVOREN_METHOD("rotateZYX", angles<&Value::rotateZYX>, METH_VARARGS | METH_STATIC),
		KALVOREN_METHOD("rotate", rotate, METH_VARARGS | METH_STATIC),
		KALVOREN_METHOD("normalize", normalize, METH_NOARGS),
		KALVOREN_METHOD("inverse", inverse, METH_NOARGS),
		KALVOREN_METHOD("lerp", interpolate<static_cast<Value (*)(const Value &, const Value &, Type)>(&Kalvoren::lerp)>, METH_VARARGS | METH_STATIC),
		KALVOREN_METHOD("slerp", interpolate<static_cast<Value (*)(const Value &, const Value &, Type)>(&Kalvoren::slerp)>, METH_VARARGS | METH_STATIC),
		{},
	};
	static inline PyMemberDef members[] = {KALVOREN_MEMBER("x", x), KALVOREN_MEMBER("y", y), KALVOREN_MEMBER("z", z), KALVOREN_MEMBER("w", w), {}};
};

constexpr char QuaternionfName[] = "Quaternionf";
constexpr char QuaterniondName[] = "Quaterniond";
using QuaternionfType = QuaternionType<float32_t, PYQuaternionf_Type, QuaternionfName, 32>;
using QuaterniondType = QuaternionType<float64_t, PYQuaterniond_Type, QuaterniondName, 48>;

} // namespace

KALVOREN_VALUE_DEFINE(Quaternionf, QuaternionfType)
KALVOREN_VALUE_DEFINE(Quaterniond, QuaterniondType)

bool isPYQuaternion(PyObject *object) { return isPYQuaternionf(object) || isPYQuaterniond(object); }

} // namespace Kalvoren
