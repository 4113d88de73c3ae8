// The bound types: rectangles and boxes (min, max), circles and spheres (center, radius) and view
// frustums, each in float and double.
#include "values/Bound.h"

#include "values/Accessors.h"
#include "values/MathForms.h"
#include "values/MathTypes.h"

namespace Kalvoren {

namespace {

// the shape that one argument of the other kind converts from: a circle's square, a rectangle's circle
template <class Bound> struct Partner;
// The pairing runs both ways and keeps the element type, so BoundRect<float> pairs with
// BoundCircle<float> and not with the double circle.
template <class Type> struct Partner<BoundRect<Type>> {
	using Bound = BoundCircle<Type>;
};
template <class Type> struct Partner<BoundCircle<Type>> {
	using Bound = BoundRect<Type>;
};
template <class Type> struct Partner<BoundBox<Type>> {
	using Bound = BoundSphere<Type>;
};
template <class Type> struct Partner<BoundSphere<Type>> {
	using Bound = BoundBox<Type>;
};

// Indexed by component, so the two-component shapes use only the first two names of each list.
constexpr const char *LowNames[] = {"x0", "y0", "z0"};
constexpr const char *HighNames[] = {"x1", "y1", "z1"};
constexpr const char *CenterNames[] = {"x", "y", "z"};

// "( %f %f ) : ( %f %f )" for min and max, "( %f %f ) : %f" for center and radius (%lf for double)
template <class Type, uint32_t Components, bool Extent> constexpr auto boundText() {
	constexpr std::string_view unit = std::is_same_v<Type, float> ? " %f" : " %lf";
	// Room for two groups of units of up to four characters, plus 16 for the punctuation. A double
	// box needs the most: 15 characters for the first group and 18 for the second, 33 of 2 * 3 * 4
	// + 16 = 40. The array starts zeroed, so the unused tail ends the string.
	std::array<char, 2 * Components * 4 + 16> text{};
	size_t length = 0;
	auto append = [&](std::string_view part) {
		for(char c : part) text[length++] = c;
	};
	for(uint32_t group = 0; group < (Extent ? 2 : 1); group++) {
		append(group == 0 ? "(" : " : (");
		for(uint32_t i = 0; i < Components; i++) append(unit);
		append(" )");
	}
	// Shapes with a center went through the loop once, so the radius follows the closing
	// parenthesis as a bare number.
	if(!Extent) append(std::is_same_v<Type, float> ? " : %f" : " : %lf");
	return text;
}

template <template <class> class Shape, class Type, PyTypeObject &Object, const char *TypeName, Py_ssize_t Size>
struct BoundType : ValueType<BoundType<Shape, Type, Object, TypeName, Size>, Shape<Type>, Object> {
	using Bound = Shape<Type>;
	using Value = Bound;
	using Base = ValueType<BoundType, Bound, Object>;
	using Base::check;
	using Base::value;
	using Vector = typename Bound::Vector;
	static constexpr uint32_t Components = Vector::Components;
	// min and max (rectangles, boxes) or center and radius (circles, spheres)
	static constexpr bool Extent = requires(Bound bound) { bound.min; };

	static constexpr const char *Name = TypeName;
	static constexpr ValueKind Kind = ValueKind::Base;
	// Size in bytes of the whole Python object, written out in the aliases below. It has to cover
	// the object header and the value: BoundRectf has 32, and BoundRectd has 48 because its four
	// elements take 4 bytes more each. A field added to a shape can call for a new number there.
	static constexpr Py_ssize_t BasicSize = Size;

	// Returns a reference, so the empty bound is a static constant that outlives the call.
	static const Bound &defaultValue() {
		static constexpr Bound empty;
		return empty;
	}

	// Two arguments or keywords: the two vectors (min, max), or the center and a radius that stays
	// empty when not given; one argument: the same shape in either precision, or the partner shape
	// in this precision.
	static int init(Bound &value, PyObject *args, PyObject *kwargs) {
		Py_ssize_t count = PyTuple_GET_SIZE(args);
		// Resetting first makes a call without arguments give the empty bound, and also supplies
		// the radius that fromArguments falls back on.
		value = Bound();
		// Keywords lead here whatever the positional count, so BoundSpheref(center=c), with a
		// count of 0, and BoundRectf(a, max=b), with a count of 1, are both parsed by name.
		if(count == 2 || pyHasKeywords(kwargs)) return fromArguments(value, args, kwargs) ? 0 : -1;
		if(count == 1) {
			auto from = [&value](const auto &source) { value = boundOf(source); };
			// The lambda is generic because the source type differs per candidate; overload
			// resolution on boundOf then picks the conversion. BoundRectf accepts a BoundRectf, a
			// BoundRectd or a BoundCirclef, but not a BoundCircled.
			return pyVisitFirst<Shape<float32_t>, Shape<float64_t>, typename Partner<Bound>::Bound>(PyTuple_GET_ITEM(args, 0), from) ? 0 : -1;
		}
		// No arguments keep the empty bound set above; three or more without keywords fail.
		return count == 0 ? 0 : -1;
	}
	// a missing vector is a conversion of nothing, which fails with the vector type's error
	static bool fromArguments(Bound &ret, PyObject *args, PyObject *kwargs) {
		PyObject *first = nullptr;
		if constexpr(Extent) {
			PyObject *second = nullptr;
			if(!pyParseArguments(args, kwargs, "|OO", {"min", "max"}, &first, &second)) return false;
			Vector min = PyType<Vector>::get(first);
			// Checked before the second conversion, so that it does not run with an error already
			// pending and the first error is the one reported.
			if(PyErr_Occurred()) return false;
			Vector max = PyType<Vector>::get(second);
			ret = Bound(min, max);
		} else {
			// The unit for the radius has to agree with Type, since parsing writes through the
			// address of radius and a mismatch would write the wrong number of bytes.
			static constexpr auto format = pyElementFormat<Type>("|Of");
			// Seeded from the bound that init has just reset, so an omitted radius keeps the empty
			// bound's value instead of being indeterminate.
			Type radius = ret.radius;
			if(!pyParseArguments(args, kwargs, format.data(), {"center", "radius"}, &first, &radius)) return false;
			ret = Bound(PyType<Vector>::get(first), radius);
		}
		// Catches a failed conversion of the second vector or of the center. ret has been assigned
		// by then, but init still reports failure.
		return !PyErr_Occurred();
	}
	// Handles the same shape in either precision, with From deduced from the argument; going from
	// double to float narrows every element, the radius included.
	template <class From> static Bound boundOf(const Shape<From> &source) {
		if constexpr(Extent) return Bound(Vector(source.min), Vector(source.max));
		else return Bound(Vector(source.center), Type(source.radius));
	}
	// Relies on the shape's own constructor from its partner, which is why the partner must have
	// the same precision.
	static Bound boundOf(const typename Partner<Bound>::Bound &source) { return Bound(source); }

	static PyObject *str(const Bound &bound) {
		static constexpr auto Text = boundText<Type, Components, Extent>();
		if constexpr(Extent) return text(Text.data(), bound.min, bound.max, std::make_index_sequence<Components>());
		else return text(Text.data(), bound.center, bound.radius, std::make_index_sequence<Components>());
	}
	// Index expands each vector into its components in the order of the format: a rectangle passes
	// min x, min y, max x, max y for its four units. All are cast to double, which is what both %f
	// and %lf read in printf-style formatting.
	template <class Second, size_t... Index> static PyObject *text(const char *format, const Vector &first, const Second &second, std::index_sequence<Index...>) {
		if constexpr(Extent) return pyText(String::format(format, double(first.data()[Index])..., double(second.data()[Index])...));
		else return pyText(String::format(format, double(first.data()[Index])..., double(second)));
	}

	// Methods take exactly one argument: a point (a vector of this precision) or a bound of this type.
	template <bool Bounds, class Operation> static PyObject *withArgument(PyObject *self, PyObject *args, Operation operation) {
		// The operation gets a reference to the value inside self, so its changes stay in the
		// Python object, and a copy of the argument. The copy matters for a call such as
		// rect.expand(rect), where both would otherwise be the same memory.
		if(PyTuple_GET_SIZE(args) != 1) return pyBadArguments();
		PyObject *arg = PyTuple_GET_ITEM(args, 0);
		if(PyType<Vector>::check(arg)) return operation(value(self), Vector(PyType<Vector>::get(arg)));
		if constexpr(Bounds) {
			if(check(arg)) return operation(value(self), Bound(value(arg)));
		}
		return pyBadArguments();
	}
	static PyObject *expand(PyObject *self, PyObject *args) {
		return withArgument<true>(self, args, [](Bound &bound, const auto &other) {
			bound.expand(other);
			Py_RETURN_NONE;
		});
	}
	// Named only in the method table of the center and radius shapes, so the template does not
	// instantiate it for rectangles and boxes, and those need not provide expandRadius.
	static PyObject *expandRadius(PyObject *self, PyObject *args) {
		return withArgument<true>(self, args, [](Bound &bound, const auto &other) {
			bound.expandRadius(other);
			Py_RETURN_NONE;
		});
	}
	static PyObject *inside(PyObject *self, PyObject *args) {
		return withArgument<true>(self, args, [](Bound &bound, const auto &other) { return PyBool_FromLong(bound.inside(other)); });
	}
	// Passing false leaves the bound branch of withArgument uncompiled, since this lambda takes
	// only a point; a bound as argument ends in pyBadArguments. The result is a Python float in
	// both precisions.
	static PyObject *distance(PyObject *self, PyObject *args) {
		return withArgument<false>(self, args, [](Bound &bound, const Vector &point) { return PyFloat_FromDouble(bound.distance(point)); });
	}

	// Python keeps pointers into the method table, so it must be static, and the empty last entry
	// marks its end.
	static PyMethodDef *methods() {
		if constexpr(Extent) {
			static PyMethodDef table[] = {KALVOREN_METHOD("expand", expand, METH_VARARGS), KALVOREN_METHOD("inside", inside, METH_VARARGS),
				KALVOREN_METHOD("distance", distance, METH_VARARGS), {}};
			return table;
		} else {
			static PyMethodDef table[] = {KALVOREN_METHOD("expand", expand, METH_VARARGS), KALVOREN_METHOD("expandRadius", expandRadius, METH_VARARGS),
				KALVOREN_METHOD("inside", inside, METH_VARARGS), KALVOREN_METHOD("distance", distance, METH_VARARGS), {}};
			return table;
		}
	}

	// x0, y0 (, z0), x1, y1 (, z1) over min and max; radius, x, y (, z) over the center
	static PyMemberDef *members() {
		// Built once, on the first call, and kept for the life of the program because the type
		// refers to it. The size fits the larger case: a rectangle fills 4 of 5 entries and a
		// circle 3, and the zeroed rest ends the list.
		static auto table = [] {
			std::array<PyMemberDef, 2 * Components + 1> ret{};
			size_t count = 0;
			// Offsets count from the start of the Python object, so ValueOffset is added to the
			// place within the bound. For z1 of a BoundBoxf that is ValueOffset, plus the offset
			// of max, plus 2 * 4 bytes.
			auto add = [&](const char *name, size_t offset) { ret[count++] = pyMemberEntry<Type>(name, ValueOffset + offset); };
			if constexpr(Extent) {
				for(uint32_t i = 0; i < Components; i++) add(LowNames[i], offsetof(Bound, min) + i * sizeof(Type));
				for(uint32_t i = 0; i < Components; i++) add(HighNames[i], offsetof(Bound, max) + i * sizeof(Type));
			} else {
				add("radius", offsetof(Bound, radius));
				for(uint32_t i = 0; i < Components; i++) add(CenterNames[i], offsetof(Bound, center) + i * sizeof(Type));
			}
			return ret;
		}();
		return table.data();
	}
	// These properties cover the same memory as the single-number members: assigning min to a
	// rectangle also changes x0 and y0.
	static PyGetSetDef *getsets() {
		using Accessor = PyAccessor<Vector>;
		if constexpr(Extent) {
			static PyGetSetDef table[] = {KALVOREN_PROPERTY("min", min, Accessor::get, Accessor::set), KALVOREN_PROPERTY("max", max, Accessor::get, Accessor::set), {}};
			return table;
		} else {
			static PyGetSetDef table[] = {KALVOREN_PROPERTY("center", center, Accessor::get, Accessor::set), {}};
			return table;
		}
	}
};

// The view volume of a projection and a modelview matrix: the matrices, the camera position and the
// six planes are properties; the only method tests boxes and spheres.
template <class Type, PyTypeObject &Object, const char *TypeName, Py_ssize_t Size>
struct FrustumType : ValueType<FrustumType<Type, Object, TypeName, Size>, BoundFrustum<Type>, Object> {
	using Base = ValueType<FrustumType, BoundFrustum<Type>, Object>;
	using Value = BoundFrustum<Type>;
	using Base::value;

	static constexpr const char *Name = TypeName;
	static constexpr ValueKind Kind = ValueKind::Base;
	static constexpr Py_ssize_t BasicSize = Size;

	// two matrices of this precision and an optional aspect (float32 in both forms), or one frustum
	// of either precision; nothing gives all zeros
	static int init(Value &value, PyObject *args, PyObject *kwargs) {
		Py_ssize_t count = PyTuple_GET_SIZE(args);
		// Done before any parsing, so a call that fails on its arguments leaves zeros rather than
		// a half-set frustum.
		std::memset(static_cast<void *>(&value), 0, sizeof(value));
		if(count == 2 || count == 3 || pyHasKeywords(kwargs)) {
			PyObject *projection = nullptr, *modelview = nullptr;
			// The f unit writes a C float, so this stays float32_t even for the double frustum and
			// is widened only when passed to set; an aspect of 0.1 arrives there as about
			// 0.1000000015.
			float32_t aspect = 1.0f;
			if(!pyParseArguments(args, kwargs, "|OOf", {"projection", "modelview", "aspect"}, &projection, &modelview, &aspect)) return -1;
			using Matrix = PyType<Matrix4x4<Type>>;
			// Matrices are not converted between precisions: a BoundFrustumd does not take a
			// Matrix4x4f.
			if(!Matrix::check(projection) || !Matrix::check(modelview)) return -1;
			value.set(Matrix::get(projection), Matrix::get(modelview), Type(aspect));
			return 0;
		}
		if(count == 1) {
			auto from = [&value](const auto &source) { value = Value(source); };
			return pyVisitFirst<BoundFrustumf, BoundFrustumd>(PyTuple_GET_ITEM(args, 0), from) ? 0 : -1;
		}
		return count == 0 ? 0 : -1;
	}

	static PyObject *inside(PyObject *self, PyObject *args) {
		if(PyTuple_GET_SIZE(args) != 1) return pyBadArguments();
		PyObject *arg = PyTuple_GET_ITEM(args, 0);
		bool ret = false;
		// The answer leaves through ret because the return value of pyVisitFirst tells whether the
		// argument had a fitting type; this keeps "outside" (False) apart from a wrong argument.
		// Only boxes and spheres of the frustum's own precision fit.
		if(!pyVisitFirst<BoundBox<Type>, BoundSphere<Type>>(arg, [&](const auto &bound) { ret = value(self).inside(bound); })) return pyBadArguments();
		return PyBool_FromLong(ret);
	}

	static inline PyMethodDef methods[] = {KALVOREN_METHOD("inside", inside, METH_VARARGS), {}};
	// Only the end marker: a frustum has no single-number members, and its fields are reached
	// through getsets.
	static inline PyMemberDef members[] = {{}};
	using MatrixAccess = PyAccessor<Matrix4x4<Type>>;
	using PointAccess = PyAccessor<Vector3<Type>>;
	using PlaneAccess = PyAccessor<Vector4<Type>>;
	// Each property is stored on its own: assigning projection copies the matrix bytes and leaves
	// modelview, camera and the planes as they were.
	static inline PyGetSetDef getsets[] = {
		KALVOREN_PROPERTY("projection", projection, MatrixAccess::get, MatrixAccess::set),
		KALVOREN_PROPERTY("modelview", modelview, MatrixAccess::get, MatrixAccess::set),
		KALVOREN_PROPERTY("camera", camera, PointAccess::get, PointAccess::set),
		KALVOREN_PROPERTY("plane_l", plane_l, PlaneAccess::get, PlaneAccess::set),
		KALVOREN_PROPERTY("plane_r", plane_r, PlaneAccess::get, PlaneAccess::set),
		KALVOREN_PROPERTY("plane_b", plane_b, PlaneAccess::get, PlaneAccess::set),
		KALVOREN_PROPERTY("plane_t", plane_t, PlaneAccess::get, PlaneAccess::set),
		KALVOREN_PROPERTY("plane_n", plane_n, PlaneAccess::get, PlaneAccess::set),
		KALVOREN_PROPERTY("plane_f", plane_f, PlaneAccess::get, PlaneAccess::set),
		{},
	};
};

// A string literal cannot be a template argument, so each type name gets a named array whose
// address can be passed as TypeName.
#define KALVOREN_BOUND_NAME(Class) constexpr char Class##Name[] = #Class;
KALVOREN_BOUND_NAME(BoundRectf)
KALVOREN_BOUND_NAME(BoundRectd)
KALVOREN_BOUND_NAME(BoundCirclef)
KALVOREN_BOUND_NAME(BoundCircled)
KALVOREN_BOUND_NAME(BoundBoxf)
KALVOREN_BOUND_NAME(BoundBoxd)
KALVOREN_BOUND_NAME(BoundSpheref)
KALVOREN_BOUND_NAME(BoundSphered)
KALVOREN_BOUND_NAME(BoundFrustumf)
KALVOREN_BOUND_NAME(BoundFrustumd)
#undef KALVOREN_BOUND_NAME

using BoundRectfType = BoundType<BoundRect, float32_t, PYBoundRectf_Type, BoundRectfName, 32>;
using BoundRectdType = BoundType<BoundRect, float64_t, PYBoundRectd_Type, BoundRectdName, 48>;
using BoundCirclefType = BoundType<BoundCircle, float32_t, PYBoundCirclef_Type, BoundCirclefName, 32>;
using BoundCircledType = BoundType<BoundCircle, float64_t, PYBoundCircled_Type, BoundCircledName, 40>;
using BoundBoxfType = BoundType<BoundBox, float32_t, PYBoundBoxf_Type, BoundBoxfName, 40>;
using BoundBoxdType = BoundType<BoundBox, float64_t, PYBoundBoxd_Type, BoundBoxdName, 64>;
using BoundSpherefType = BoundType<BoundSphere, float32_t, PYBoundSpheref_Type, BoundSpherefName, 32>;
using BoundSpheredType = BoundType<BoundSphere, float64_t, PYBoundSphered_Type, BoundSpheredName, 48>;
using BoundFrustumfType = FrustumType<float32_t, PYBoundFrustumf_Type, BoundFrustumfName, 288>;
using BoundFrustumdType = FrustumType<float64_t, PYBoundFrustumd_Type, BoundFrustumdName, 528>;

} // namespace

// These stand outside the unnamed namespace because they define what Bound.h declares for other
// sources; the two lists of ten must stay in step.
KALVOREN_VALUE_DEFINE(BoundRectf, BoundRectfType)
KALVOREN_VALUE_DEFINE(BoundRectd, BoundRectdType)
KALVOREN_VALUE_DEFINE(BoundCirclef, BoundCirclefType)
KALVOREN_VALUE_DEFINE(BoundCircled, BoundCircledType)
KALVOREN_VALUE_DEFINE(BoundBoxf, BoundBoxfType)
KALVOREN_VALUE_DEFINE(BoundBoxd, BoundBoxdType)
KALVOREN_VALUE_DEFINE(BoundSpheref, BoundSpherefType)
KALVOREN_VALUE_DEFINE(BoundSphered, BoundSpheredType)
KALVOREN_VALUE_DEFINE(BoundFrustumf, BoundFrustumfType)
KALVOREN_VALUE_DEFINE(BoundFrustumd, BoundFrustumdType)

} // namespace Kalvoren
