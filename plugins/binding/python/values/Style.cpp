/*
 * Describes six style and canvas vertex records to Python, each with its own constructor, flat
 * number members and whole-field properties. A constructor resets the record to its defaults,
 * parses plain numbers into it and gathers vector and colour arguments as object pointers, which
 * are converted into their fields only after parsing has succeeded. The two vertex types made of
 * objects alone share one helper for this. Members and properties are two views of the same
 * storage. RecordType supplies the kind and the default value, while the init and members here
 * take the place of its field-list versions.
 */
#include "values/Style.h"

#include "values/Accessors.h"
#include "values/Color.h"
#include "values/Record.h"
#include "values/MathTypes.h"

#include <array>
#include <utility>

namespace Kalvoren {

namespace {

// An object unit of a constructor, converted into its field only when it was given; false once a
// conversion has raised, so the constructor stops there.
template <class Field> bool given(PyObject *object, Field &field) {
	// Null means the argument was omitted, so the field keeps its default.
	if(object != nullptr) field = PyType<Field>::get(object);
	// The conversion returns a value and no status, so failure shows only as a pending Python
	// error. An error already pending on entry would also give false.
	return !PyErr_Occurred();
}

// A constructor whose units are all objects, each optional and converted into its field when given.
template <auto... Fields, class Record>
int objectUnits(Record &value, PyObject *args, PyObject *kwargs, const char *const (&names)[sizeof...(Fields)]) {
	// Built at compile time from the number of fields: three fields give "|OOO".
	static constexpr auto format = [] {
		// The array has two extra places, for the bar and the terminator. Elements without an
		// initialiser are zero and the loop stops before the last one, so the string stays
		// terminated.
		std::array<char, sizeof...(Fields) + 2> ret{'|'};
		for(size_t i = 1; i <= sizeof...(Fields); i++) ret[i] = 'O';
		return ret;
	}();
	// All pointers start null because the parser leaves omitted arguments alone, and given()
	// relies on null to recognise them.
	PyObject *objects[sizeof...(Fields)] = {};
	// The index pack exists only to expand the array into one output address per field, in the
	// order of the names.
	bool parsed = [&]<size_t... Index>(std::index_sequence<Index...>) {
		return pyParseArguments(args, kwargs, format.data(), names, &objects[Index]...);
	}(std::index_sequence_for<decltype(Fields)...>{});
	if(!parsed) return -1;
	size_t index = 0;
	// The fold runs left to right, so index++ pairs object 0 with the first field, object 1 with
	// the second, and so on. It stops at the first failed conversion; fields before that one are
	// already replaced.
	return (given(objects[index++], value.*Fields) && ...) ? 0 : -1;
}

// the members of a vector or colour field: <prefix>_x ... or <prefix>_r ...
#define KALVOREN_VECTOR2_MEMBERS(prefix, field) KALVOREN_MEMBER(prefix "_x", field.x), KALVOREN_MEMBER(prefix "_y", field.y)
// Each size extends the smaller one, so the four-component form yields _x, _y, _z and _w in order.
// The prefix must be a string literal, since the suffix is joined by literal concatenation:
// "offset" "_z" becomes offset_z.
#define KALVOREN_VECTOR3_MEMBERS(prefix, field) KALVOREN_VECTOR2_MEMBERS(prefix, field), KALVOREN_MEMBER(prefix "_z", field.z)
#define KALVOREN_VECTOR4_MEMBERS(prefix, field) KALVOREN_VECTOR3_MEMBERS(prefix, field), KALVOREN_MEMBER(prefix "_w", field.w)
// Works for prefixes that already end in a number: "color_0" gives color_0_r to color_0_a.
#define KALVOREN_COLOR_MEMBERS(prefix, field) \
	KALVOREN_MEMBER(prefix "_r", field.r), KALVOREN_MEMBER(prefix "_g", field.g), KALVOREN_MEMBER(prefix "_b", field.b), \
		KALVOREN_MEMBER(prefix "_a", field.a)
// Exposes the colour as one object beside its four component members.
#define KALVOREN_COLOR_PROPERTY(name, field) KALVOREN_PROPERTY(name, field, pyColor_getter, pyColor_setter)

struct FontStyleType : RecordType<FontStyleType, FontStyle, PYFontStyle_Type> {
	static constexpr char Name[] = "FontStyle";
	static constexpr Py_ssize_t BasicSize = 80;

	static int init(FontStyle &value, PyObject *args, PyObject *kwargs) {
		value = FontStyle();
		// The B unit writes an unsigned char, so the flags are parsed into locals and not into the
		// record. They start from the record's defaults, which therefore survive when the
		// arguments are omitted.
		unsigned char fixed = value.fixed, kerning = value.kerning;
		PyObject *spacing = nullptr, *color = nullptr, *offset = nullptr, *shadow = nullptr;
		if(!pyParseArguments(args, kwargs, "|IIBBOOOO", {"size", "scale", "fixed", "kerning", "spacing", "color", "offset", "shadow"},
			   &value.size, &value.scale, &fixed, &kerning, &spacing, &color, &offset, &shadow)) {
			return -1;
		}
		// the flags take an int's low byte; stored as true or false so the engine reads a real bool
		value.fixed = fixed != 0;
		// For example 2 is stored as true, while 256, whose low byte is 0, is stored as false.
		value.kerning = kerning != 0;
		// The chain stops at the first conversion that raises, so no further conversion runs with
		// an error pending.
		return given(spacing, value.spacing) && given(color, value.color) && given(offset, value.offset) && given(shadow, value.shadow) ? 0 : -1;
	}

	// The color members are written out because color_r passes a third argument, which the colour
	// macro has no place for.
	static inline PyMemberDef members[] = {
		KALVOREN_MEMBER("size", size),
		KALVOREN_MEMBER("scale", scale),
		KALVOREN_MEMBER("fixed", fixed),
		KALVOREN_MEMBER("kerning", kerning),
		KALVOREN_VECTOR2_MEMBERS("spacing", spacing),
		KALVOREN_MEMBER("color_r", color.r, "r"),
		KALVOREN_MEMBER("color_g", color.g),
		KALVOREN_MEMBER("color_b", color.b),
		KALVOREN_MEMBER("color_a", color.a),
		KALVOREN_VECTOR3_MEMBERS("offset", offset),
		KALVOREN_COLOR_MEMBERS("shadow", shadow),
		{},
	};
	// These reach the same fields as the component members: assigning spacing also changes what
	// spacing_x and spacing_y read.
	static inline PyGetSetDef getsets[] = {
		KALVOREN_PROPERTY("spacing", spacing, pyVector2f_getter, pyVector2f_setter),
		KALVOREN_COLOR_PROPERTY("color", color),
		KALVOREN_PROPERTY("offset", offset, pyVector3f_getter, pyVector3f_setter),
		KALVOREN_COLOR_PROPERTY("shadow", shadow),
		{},
	};
};

struct StrokeStyleType : RecordType<StrokeStyleType, StrokeStyle, PYStrokeStyle_Type> {
	static constexpr char Name[] = "StrokeStyle";
	static constexpr Py_ssize_t BasicSize = 40;

	static int init(StrokeStyle &value, PyObject *args, PyObject *kwargs) {
		// Starting from a fresh record keeps nothing from an earlier value, and gives omitted
		// arguments their defaults.
		value = StrokeStyle();
		PyObject *color = nullptr;
		if(!pyParseArguments(args, kwargs, "|ffO", {"width", "offset", "color"}, &value.width, &value.offset, &color)) return -1;
		// When the colour fails to convert, width and offset have already been written.
		return given(color, value.color) ? 0 : -1;
	}

	static inline PyMemberDef members[] = {
		KALVOREN_MEMBER("width", width),
		KALVOREN_MEMBER("offset", offset),
		KALVOREN_COLOR_MEMBERS("color", color),
		{},
	};
	static inline PyGetSetDef getsets[] = {KALVOREN_COLOR_PROPERTY("color", color), {}};
};

struct GradientStyleType : RecordType<GradientStyleType, GradientStyle, PYGradientStyle_Type> {
	static constexpr char Name[] = "GradientStyle";
	static constexpr Py_ssize_t BasicSize = 72;

	static int init(GradientStyle &value, PyObject *args, PyObject *kwargs) {
		value = GradientStyle();
		PyObject *center = nullptr, *axis = nullptr, *color_0 = nullptr, *color_1 = nullptr;
		// The names, the format units and the addresses correspond by position, so a new argument
		// has to be added at the same place in all three.
		if(!pyParseArguments(args, kwargs, "|ffOOOO", {"radius", "length", "center", "axis", "color_0", "color_1"}, &value.radius,
			   &value.length, &center, &axis, &color_0, &color_1)) {
			return -1;
		}
		return given(center, value.center) && given(axis, value.axis) && given(color_0, value.color_0) && given(color_1, value.color_1) ? 0 : -1;
	}

	// The two numbers are plain members only; the vectors and colours appear again as whole
	// properties below.
	static inline PyMemberDef members[] = {
		KALVOREN_MEMBER("radius", radius),
		KALVOREN_MEMBER("length", length),
		KALVOREN_VECTOR2_MEMBERS("center", center),
		KALVOREN_VECTOR2_MEMBERS("axis", axis),
		KALVOREN_COLOR_MEMBERS("color_0", color_0),
		KALVOREN_COLOR_MEMBERS("color_1", color_1),
		{},
	};
	static inline PyGetSetDef getsets[] = {
		KALVOREN_PROPERTY("center", center, pyVector2f_getter, pyVector2f_setter),
		KALVOREN_PROPERTY("axis", axis, pyVector2f_getter, pyVector2f_setter),
		KALVOREN_COLOR_PROPERTY("color_0", color_0),
		KALVOREN_COLOR_PROPERTY("color_1", color_1),
		{},
	};
};

struct CanvasVertexType : RecordType<CanvasVertexType, CanvasVertex, PYCanvasVertex_Type> {
	static constexpr char Name[] = "CanvasVertex";
	static constexpr Py_ssize_t BasicSize = 40;

	// position and texcoord objects replace the numbers given for them
	static int init(CanvasVertex &value, PyObject *args, PyObject *kwargs) {
		value = CanvasVertex();
		PyObject *position = nullptr, *texcoord = nullptr;
		// The numbers go straight into the nested vectors. Objects are applied afterwards and win
		// as a whole: x=1 with a position of (5, 6, 7) leaves position.x at 5, and y or z given as
		// numbers are lost too.
		if(!pyParseArguments(args, kwargs, "|fffffIOO", {"x", "y", "z", "tx", "ty", "color", "position", "texcoord"}, &value.position.x,
			   &value.position.y, &value.position.z, &value.texcoord.x, &value.texcoord.y, &value.color, &position, &texcoord)) {
			return -1;
		}
		return given(position, value.position) && given(texcoord, value.texcoord) ? 0 : -1;
	}

	// Attribute names differ from the constructor's keywords: x is read back as position_x and tx
	// as texcoord_x. The color here is a single unsigned number, so it has no component members or
	// property.
	static inline PyMemberDef members[] = {
		KALVOREN_VECTOR3_MEMBERS("position", position),
		KALVOREN_VECTOR2_MEMBERS("texcoord", texcoord),
		KALVOREN_MEMBER("color", color),
		{},
	};
	static inline PyGetSetDef getsets[] = {
		KALVOREN_PROPERTY("position", position, pyVector3f_getter, pyVector3f_setter),
		KALVOREN_PROPERTY("texcoord", texcoord, pyVector2f_getter, pyVector2f_setter),
		{},
	};
};

struct CanvasShapeVertexType : RecordType<CanvasShapeVertexType, CanvasShapeVertex, PYCanvasShapeVertex_Type> {
	static constexpr char Name[] = "CanvasShapeVertex";
	static constexpr Py_ssize_t BasicSize = 64;

	static int init(CanvasShapeVertex &value, PyObject *args, PyObject *kwargs) {
		value = CanvasShapeVertex();
		// Field pointers and names must be listed in the same order, as the helper matches them by
		// position only. Each argument is optional, so texcoord alone leaves the other two at
		// their defaults.
		return objectUnits<&CanvasShapeVertex::position, &CanvasShapeVertex::parameters, &CanvasShapeVertex::texcoord>(
			value, args, kwargs, {"position", "parameters", "texcoord"});
	}

	static inline PyMemberDef members[] = {
		KALVOREN_VECTOR4_MEMBERS("position", position),
		KALVOREN_VECTOR4_MEMBERS("parameters", parameters),
		KALVOREN_VECTOR2_MEMBERS("texcoord", texcoord),
		{},
	};
	static inline PyGetSetDef getsets[] = {
		KALVOREN_PROPERTY("position", position, pyVector4f_getter, pyVector4f_setter),
		KALVOREN_PROPERTY("parameters", parameters, pyVector4f_getter, pyVector4f_setter),
		KALVOREN_PROPERTY("texcoord", texcoord, pyVector2f_getter, pyVector2f_setter),
		{},
	};
};

struct CanvasStripVertexType : RecordType<CanvasStripVertexType, CanvasStripVertex, PYCanvasStripVertex_Type> {
	static constexpr char Name[] = "CanvasStripVertex";
	static constexpr Py_ssize_t BasicSize = 64;

	static int init(CanvasStripVertex &value, PyObject *args, PyObject *kwargs) {
		value = CanvasStripVertex();
		// All three fields are four-component vectors, so swapping two of the pointers would still
		// compile and silently exchange the arguments.
		return objectUnits<&CanvasStripVertex::position, &CanvasStripVertex::parameters, &CanvasStripVertex::adjacencies>(
			value, args, kwargs, {"position", "parameters", "adjacencies"});
	}

	static inline PyMemberDef members[] = {
		KALVOREN_VECTOR4_MEMBERS("position", position),
		KALVOREN_VECTOR4_MEMBERS("parameters", parameters),
		KALVOREN_VECTOR4_MEMBERS("adjacencies", adjacencies),
		{},
	};
	static inline PyGetSetDef getsets[] = {
		KALVOREN_PROPERTY("position", position, pyVector4f_getter, pyVector4f_setter),
		KALVOREN_PROPERTY("parameters", parameters, pyVector4f_getter, pyVector4f_setter),
		KALVOREN_PROPERTY("adjacencies", adjacencies, pyVector4f_getter, pyVector4f_setter),
		{},
	};
};

#undef KALVOREN_VECTOR2_MEMBERS
#undef KALVOREN_VECTOR3_MEMBERS
#undef KALVOREN_VECTOR4_MEMBERS
#undef KALVOREN_COLOR_MEMBERS
#undef KALVOREN_COLOR_PROPERTY

} // namespace

// These stand outside the unnamed namespace so that they match the declarations in the header,
// which other sources use.
KALVOREN_VALUE_DEFINE(FontStyle, FontStyleType)
KALVOREN_VALUE_DEFINE(StrokeStyle, StrokeStyleType)
KALVOREN_VALUE_DEFINE(GradientStyle, GradientStyleType)
KALVOREN_VALUE_DEFINE(CanvasVertex, CanvasVertexType)
KALVOREN_VALUE_DEFINE(CanvasShapeVertex, CanvasShapeVertexType)
KALVOREN_VALUE_DEFINE(CanvasStripVertex, CanvasStripVertexType)

} // namespace Kalvoren
