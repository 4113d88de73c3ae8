/*
 * Exposes ten small engine structs to Python as value types: extents, offsets, item ranges and
 * viewport-like rectangles. Each description derives from RecordType with itself as template
 * argument and supplies constants, a field list and, where the shared behaviour is not enough, its
 * own init, operators or properties. Construction writes straight into the engine value and
 * returns -1 on failure. The operators pass lambdas to the shared binary helper, and a lambda that
 * fails leaves a Python error pending beside a placeholder result. The macros at the end tie each
 * description to its engine class.
 */
#include "values/Image.h"

#include "values/Accessors.h"
#include "values/Record.h"
#include "values/Scalar.h"

#include <optional>

namespace Kalvoren {

namespace {

struct SizeType : RecordType<SizeType, Size, PYSize_Type> {
	static constexpr char Name[] = "Size";
	// Instance size in bytes on 64-bit CPython: a 16-byte object header plus three uint32 values
	// makes 28, rounded up to a multiple of 8. The other types follow the same sum, for example 16
	// + 6 * 4 = 40 for six fields, so work it out again when the fields change.
	static constexpr Py_ssize_t BasicSize = 32;
	using Buffer = BufferShape<uint32_t, 3>;
	using Fields = FieldList<Size, &Size::width, &Size::height, &Size::depth>;
	// Runs parallel to Fields: the name at an index is the keyword of the field at that index. The
	// element count of Buffer and the conversions in Text have to match the same list.
	static constexpr const char *Names[] = {"width", "height", "depth"};
	static constexpr char Text[] = "( %u %u %u )";

	// (width, height[, depth = 1]) by position or keyword; (value) for a square of depth 1; () zeros
	static int init(Size &value, PyObject *args, PyObject *kwargs) {
		Py_ssize_t count = PyTuple_GET_SIZE(args);
		// Keywords select the parser whatever the positional count, so Size(4, height=5) gives
		// width 4, height 5 and the depth of 1 stored beforehand. Width and height are required in
		// this form.
		if(count == 2 || count == 3 || pyHasKeywords(kwargs)) {
			value = Size(0, 0, 1);
			return pyParseArguments(args, kwargs, "II|I", Names, &value.width, &value.height, &value.depth) ? 0 : -1;
		}
		value = Size();
		if(count == 1) value = Size(pyScalaru_get(PyTuple_GET_ITEM(args, 0)));
		if(count > 3) pyBadArguments();
		return count > 3 ? -1 : 0;
	}

	static PyObject *add(PyObject *l, PyObject *r) {
		return binary(l, r, [](const Size &a, const Size &b) { return a + b; }, nullptr);
	}
	// A right component above the left one has no size as its difference: ValueError, with the
	// engine's text, instead of a difference wrapped around 2^32.
	static PyObject *subtract(PyObject *l, PyObject *r) {
		return binary(
			l, r,
			[](const Size &a, const Size &b) {
				// Size(4, 4, 1) - Size(5, 1, 1) would need a width of 4 - 5, which is 4294967295
				// in uint32. The lambda has to return a Size even when it fails, so the one after
				// the error is only a placeholder.
				if(a.contains(b)) return a - b;
				PyErr_SetString(PyExc_ValueError, "Size::operator-(): invalid size");
				return Size();
			},
			nullptr);
	}
	// an int through the engine's 32-bit long, each component times it modulo 2^32; a float in float32
	static PyObject *multiply(PyObject *l, PyObject *r) {
		// The second lambda takes a scalar operand. Only an exact Python float scales in floating
		// point; any other operand that gets here goes through the int conversion.
		return binary(
			l, r, [](const Size &a, const Size &b) { return a * b; },
			[](const Size &a, PyObject *v) { return PyFloat_CheckExact(v) ? a * PyFloat_AS_DOUBLE(v) : a * pyLong_AsInt32(v); });
	}
	// unsigned quotients by a Size or an int from 0 to 2^32-1; a float gives NotImplemented
	static PyObject *divide(PyObject *l, PyObject *r) {
		return binary(
			l, r, [](const Size &a, const Size &b) { return quotient(a, b); },
			[](const Size &a, PyObject *v) -> std::optional<Size> {
				// An empty optional means that the operand is not supported, which is different
				// from a failed conversion: that one leaves its own error pending and returns a
				// placeholder.
				if(PyFloat_CheckExact(v)) return std::nullopt;
				uint32_t divisor = pyLong_AsUint32(v);
				if(PyErr_Occurred()) return Size();
				// The divisor fills all three components, depth included, so an int 0 meets the
				// same test in quotient as a Size with a zero in it.
				return quotient(a, Size(divisor, divisor, divisor));
			});
	}
	static Size quotient(const Size &a, const Size &b) {
		// One zero component refuses the whole division, because integer division by zero is
		// undefined in C++. Size(8, 8, 1) / Size(2, 2, 0) raises even though width and height
		// could be divided.
		if(b.width != 0 && b.height != 0 && b.depth != 0) return a / b;
		PyErr_SetString(PyExc_ZeroDivisionError, "Size::operator/(): division by zero");
		return Size();
	}
	static void number(PyNumberMethods &slots) {
		slots.nb_add = add;
		slots.nb_subtract = subtract;
		slots.nb_multiply = multiply;
		slots.nb_true_divide = divide;
	}

	// The property covers three consecutive uint32 values starting at width, so width, height and
	// depth must stay adjacent and in this order. The empty entry ends the table for CPython.
	static inline PyGetSetDef getsets[] = {KALVOREN_PROPERTY("size", width, pyVector3u_getter, pyVector3u_setter), {}};
};

struct OriginType : RecordType<OriginType, Origin, PYOrigin_Type> {
	static constexpr char Name[] = "Origin";
	static constexpr Py_ssize_t BasicSize = 32;
	using Buffer = BufferShape<uint32_t, 3>;
	using Fields = FieldList<Origin, &Origin::x, &Origin::y, &Origin::z>;
	static constexpr const char *Names[] = {"x", "y", "z"};
	static constexpr char Text[] = "( %u %u %u )";
	static inline PyGetSetDef getsets[] = {KALVOREN_PROPERTY("offset", x, pyVector3u_getter, pyVector3u_setter), {}};
};

struct RegionType : RecordType<RegionType, Region, PYRegion_Type> {
	static constexpr char Name[] = "Region";
	static constexpr Py_ssize_t BasicSize = 40;
	using Buffer = BufferShape<uint32_t, 6>;
	using Fields = FieldList<Region, &Region::x, &Region::y, &Region::z, &Region::width, &Region::height, &Region::depth>;
	static constexpr const char *Names[] = {"x", "y", "z", "width", "height", "depth"};
	static constexpr size_t DocumentedFields = 3;
	static constexpr char Text[] = "( %u %u %u ) - ( %u %u %u )";

	// four numbers are a flat region (z 0, depth 1); any other count sets the fields in order
	static int init(Region &value, PyObject *args, PyObject *kwargs) {
		value = Region();
		// The flat form is tried first, so Region(1, 2, 3, 4) means x 1, y 2, width 3, height 4,
		// and never z 3.
		if(pyParseArguments(args, kwargs, "IIII", {"x", "y", "width", "height"}, &value.x, &value.y, &value.width, &value.height)) {
			value.depth = 1;
			return 0;
		}
		// The failed attempt leaves an error pending and may have stored some fields already. Both
		// are reset, since CPython rejects a success returned with an error set.
		PyErr_Clear();
		value = Region();
		return Fields::parse(value, args, kwargs, Names) ? 0 : -1;
	}

	static inline PyGetSetDef getsets[] = {
		KALVOREN_PROPERTY("offset", x, pyVector3u_getter, pyVector3u_setter),
		KALVOREN_PROPERTY("size", width, pyVector3u_getter, pyVector3u_setter),
		{},
	};
};

// Face, Layer and Mipmap: the size items from base on
template <class Range, PyTypeObject &Type, const char *TypeName> struct RangeType : RecordType<RangeType<Range, Type, TypeName>, Range, Type> {
	static constexpr const char *Name = TypeName;
	static constexpr Py_ssize_t BasicSize = 24;
	using Buffer = BufferShape<uint32_t, 2>;
	using Fields = FieldList<Range, &Range::base, &Range::size>;
	static constexpr const char *Names[] = {"base", "size"};
	static constexpr char Text[] = "( %u %u )";
	static inline PyGetSetDef getsets[] = {{}};
};

// Named arrays, because a string literal cannot be a template argument. The aliases below also
// keep the commas of the template arguments out of the macro calls at the end.
constexpr char FaceName[] = "Face";
constexpr char LayerName[] = "Layer";
constexpr char MipmapName[] = "Mipmap";
using FaceType = RangeType<Face, PYFace_Type, FaceName>;
using LayerType = RangeType<Layer, PYLayer_Type, LayerName>;
using MipmapType = RangeType<Mipmap, PYMipmap_Type, MipmapName>;

struct SliceType : RecordType<SliceType, Slice, PYSlice_Type> {
	static constexpr char Name[] = "Slice";
	static constexpr Py_ssize_t BasicSize = 40;
	using Buffer = BufferShape<uint32_t, 6>;
	using Fields = FieldList<Slice, &Slice::face, &Slice::faces, &Slice::layer, &Slice::layers, &Slice::mipmap, &Slice::mipmaps>;
	static constexpr const char *Names[] = {"face", "faces", "layer", "layers", "mipmap", "mipmaps"};
	static constexpr char Text[] = "( %u %u ) : ( %u %u ) : ( %u %u )";

	// all six fields, or up to three ranges in any order (a later one of a kind replaces an earlier one)
	static int init(Slice &value, PyObject *args, PyObject *kwargs) {
		value = Slice();
		Py_ssize_t count = PyTuple_GET_SIZE(args);
		if(count == 6 || pyHasKeywords(kwargs)) return Fields::parse(value, args, kwargs, Names) ? 0 : -1;
		if(count > 3) {
			pyBadArguments();
			return -1;
		}
		// Each pass rebuilds the slice from one new range and the two it already holds, so
		// Slice(Layer(2, 3), Face(1, 1)) sets layer 2, layers 3, face 1, faces 1 and leaves the
		// mipmap range at its default. No arguments leave the default slice.
		for(Py_ssize_t i = 0; i < count; i++) {
			PyObject *range = PyTuple_GET_ITEM(args, i);
			if(isPYFace(range)) value = Slice(value.getLayer(), pyFace_get(range), value.getMipmap());
			else if(isPYLayer(range)) value = Slice(pyLayer_get(range), value.getFace(), value.getMipmap());
			else if(isPYMipmap(range)) value = Slice(value.getLayer(), value.getFace(), pyMipmap_get(range));
			else {
				pyBadArguments();
				return -1;
			}
		}
		return 0;
	}

	static inline PyGetSetDef getsets[] = {{}};
};

struct ViewportType : RecordType<ViewportType, Viewport, PYViewport_Type> {
	static constexpr char Name[] = "Viewport";
	static constexpr Py_ssize_t BasicSize = 40;
	using Buffer = BufferShape<float32_t, 6>;
	using Fields = FieldList<Viewport, &Viewport::x, &Viewport::y, &Viewport::width, &Viewport::height, &Viewport::znear, &Viewport::zfar>;
	static constexpr const char *Names[] = {"x", "y", "width", "height", "znear", "zfar"};
	static constexpr char Text[] = "( %f %f %f %f %f %f )";
	// Each property spans two adjacent floats, x with y and width with height, so znear and zfar
	// are reachable only as separate fields.
	static inline PyGetSetDef getsets[] = {
		KALVOREN_PROPERTY("offset", x, pyVector2f_getter, pyVector2f_setter),
		KALVOREN_PROPERTY("size", width, pyVector2f_getter, pyVector2f_setter),
		{},
	};
};

struct ScissorType : RecordType<ScissorType, Scissor, PYScissor_Type> {
	static constexpr char Name[] = "Scissor";
	static constexpr Py_ssize_t BasicSize = 32;
	using Buffer = BufferShape<int32_t, 4>;
	using Fields = FieldList<Scissor, &Scissor::x, &Scissor::y, &Scissor::width, &Scissor::height>;
	static constexpr const char *Names[] = {"x", "y", "width", "height"};
	static constexpr char Text[] = "( %d %d %d %d )";
	// Signed vectors here, matching the int32 fields and the %d conversions, unlike the unsigned
	// types above.
	static inline PyGetSetDef getsets[] = {
		KALVOREN_PROPERTY("offset", x, pyVector2i_getter, pyVector2i_setter),
		KALVOREN_PROPERTY("size", width, pyVector2i_getter, pyVector2i_setter),
		{},
	};
};

// no string form and no view: Python's default form
struct RectType : RecordType<RectType, Rect, PYRect_Type> {
	static constexpr char Name[] = "Rect";
	static constexpr Py_ssize_t BasicSize = 32;
	using Fields = FieldList<Rect, &Rect::left, &Rect::right, &Rect::bottom, &Rect::top>;
	static constexpr const char *Names[] = {"left", "right", "bottom", "top"};
	static inline PyGetSetDef getsets[] = {{}};
};

} // namespace

// These stand outside the unnamed namespace because the header declares the same names for other
// sources.
KALVOREN_VALUE_DEFINE(Size, SizeType)
KALVOREN_VALUE_DEFINE(Origin, OriginType)
KALVOREN_VALUE_DEFINE(Region, RegionType)
KALVOREN_VALUE_DEFINE(Face, FaceType)
KALVOREN_VALUE_DEFINE(Layer, LayerType)
KALVOREN_VALUE_DEFINE(Mipmap, MipmapType)
KALVOREN_VALUE_DEFINE(Slice, SliceType)
KALVOREN_VALUE_DEFINE(Viewport, ViewportType)
KALVOREN_VALUE_DEFINE(Scissor, ScissorType)
KALVOREN_VALUE_DEFINE(Rect, RectType)

} // namespace Kalvoren
