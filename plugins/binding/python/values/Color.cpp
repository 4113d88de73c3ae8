/*
 * Describes the two Python colour types to the value frame: how they are built, printed, combined
 * and exposed. Each constructor starts from a fixed value and goes through channelForms, which
 * picks a form from the argument count and types. Operators and methods work on the engine value
 * inside the object and return new objects, except the methods that unpack an integer, which write
 * in place. Many conversions leave their error pending and carry on; the frame's guards then turn
 * the outcome into a failure. The named colours can be made only once the Color type is ready.
 */
#include "values/Color.h"

#include "runtime/Constant.h"

#include "values/Accessors.h"
#include "values/MathTypes.h"

#include <utility>

namespace Kalvoren {

namespace {

// The number on the right of a colour operator: an exact float as float32, an exact int through
// the engine's 32-bit long (OverflowError outside it).
float32_t colorNumber(PyObject *object) {
	if(PyFloat_CheckExact(object)) return static_cast<float32_t>(PyFloat_AS_DOUBLE(object));
	// An int that does not fit still yields a number here; the frame's result() sees the pending
	// error and drops the colour computed from it.
	return static_cast<float32_t>(pyLong_AsInt32(object));
}

// Exactly Count arguments, each exactly a Color; false (nothing raised) otherwise.
template <size_t Count> bool colorArguments(PyObject *args, const Color *(&colors)[Count]) {
	if(PyTuple_GET_SIZE(args) != static_cast<Py_ssize_t>(Count)) return false;
	for(size_t i = 0; i < Count; i++) {
		PyObject *item = PyTuple_GET_ITEM(args, i);
		if(!isPYColor(item)) return false;
		// Points into the argument object, which the args tuple keeps alive for the call, so no
		// reference is taken.
		colors[i] = &pyColor_get(item);
	}
	return true;
}

// The constructor forms that Color and ImageColor share, in this order: all four channels by
// position or keyword; one object that `single` takes (it answers whether it did); one list or
// tuple of at least four numbers; up to three numbers (a single argument that matched nothing
// counts as one), which `counted` expands.
template <class Channel, class Value, class Single, class Counted>
int channelForms(Value &value, PyObject *args, PyObject *kwargs, const char *format, Single single, Counted counted) {
	Py_ssize_t count = PyTuple_GET_SIZE(args);
	// Any keyword leads here, so Color(1, a=0.5) is parsed too, and channels not given keep what
	// init assigned. The format letters must match the channel type, since the variadic parser
	// cannot check the pointers.
	if(count == 4 || pyHasKeywords(kwargs)) {
		return pyParseArguments(args, kwargs, format, {"r", "g", "b", "a"}, &value.r, &value.g, &value.b, &value.a) ? 0 : -1;
	}
	if(count == 1) {
		PyObject *arg = PyTuple_GET_ITEM(args, 0);
		if(single(arg)) return 0;
		Channel channels[4] = {};
		// Returning 0 with an error pending is deliberate: pyCheckedStatus makes it -1, and the
		// half-read value is never stored. A list too short for this form falls through and is
		// tried as a single number.
		if(isPYArray(arg) && (pyArray_get(arg, channels, 4) == 4 || PyErr_Occurred())) {
			value = Value(channels[0], channels[1], channels[2], channels[3]);
			return 0;
		}
	}
	if(count > 4) {
		pyBadArguments();
		return -1;
	}
	Channel values[4] = {};
	// The args tuple itself is read as the array; at most three arguments get this far. If nothing
	// is read, the value stays as init set it.
	uint32_t read = pyArray_get(args, values, 3);
	if(read != 0) counted(values, read);
	return 0;
}

struct ColorType : ValueType<ColorType, Color, PYColor_Type> {
	static constexpr char Name[] = "Color";
	static constexpr ValueKind Kind = ValueKind::Base;
	// The 16-byte object header plus four 4-byte channels; setup() does not compile if the layout
	// gives another size.
	static constexpr Py_ssize_t BasicSize = 32;
	using Buffer = BufferShape<float32_t, 4>;

	static int init(Color &value, PyObject *args, PyObject *kwargs) {
		// The frame passes in a copy of the current value, so without this reset a second __init__
		// with only r= would keep the old g, b and a.
		value = Color::zero;
		return channelForms<float32_t>(
			value, args, kwargs, "|ffff",
			[&](PyObject *arg) {
				if(isPYColor(arg)) value = pyColor_get(arg);
				else if(isPYVector4f(arg)) {
					const Vector4f &v = pyVector4f_get(arg);
					value = Color(v.x, v.y, v.z, v.w);
				} else return false;
				return true;
			},
			// (v), (v, a) or (r, g, b) with alpha 1
			[&](const float32_t *values, uint32_t count) { value.set(values, count); });
	}

	static PyObject *str(const Color &c) { return pyText(String::format("( %f %f %f %f )", c.r, c.g, c.b, c.a)); }

	template <class Same, class Number> static PyObject *operation(PyObject *left, PyObject *right, Same same, Number number) {
		// No reflected form is passed on, so color * 2 works while 2 * color answers
		// NotImplemented and ends in a TypeError.
		return binary(left, right, same, [&](const Color &c, PyObject *v) { return number(c, colorNumber(v)); });
	}
	static PyObject *add(PyObject *l, PyObject *r) {
		return operation(l, r, [](const Color &a, const Color &b) { return a + b; }, [](const Color &c, float32_t v) { return c + v; });
	}
	static PyObject *subtract(PyObject *l, PyObject *r) {
		return operation(l, r, [](const Color &a, const Color &b) { return a - b; }, [](const Color &c, float32_t v) { return c - v; });
	}
	static PyObject *multiply(PyObject *l, PyObject *r) {
		return operation(l, r, [](const Color &a, const Color &b) { return a * b; }, [](const Color &c, float32_t v) { return c * v; });
	}
	// Exact quotients channel by channel, so a zero channel gives an infinity as float division does.
	static PyObject *divide(PyObject *l, PyObject *r) {
		// For example (1, 1, 1, 1) / (2, 4, 0, 1) gives (0.5, 0.25, inf, 1).
		return operation(
			l, r, [](const Color &a, const Color &b) { return Color(a.r / b.r, a.g / b.g, a.b / b.b, a.a / b.a); },
			[](const Color &c, float32_t v) { return c / v; });
	}
	static void number(PyNumberMethods &slots) {
		// Slots not set here stay null. In-place operators have none, so c += d falls back to add
		// and binds c to a new object.
		slots.nb_add = add;
		slots.nb_subtract = subtract;
		slots.nb_multiply = multiply;
		slots.nb_true_divide = divide;
	}

	// the transfer functions take any arguments and ignore them
	template <Color (Color::*Transfer)() const> static PyObject *transfer(PyObject *self, PyObject *) {
		// The transfer function is a const member, so self keeps its value and the result is a new
		// Color.
		return make((value(self).*Transfer)());
	}

	template <void (Color::*Unpack)(uint32_t)> static PyObject *unpack(PyObject *self, PyObject *args) {
		if(PyTuple_GET_SIZE(args) != 1 || !PyLong_Check(PyTuple_GET_ITEM(args, 0))) return pyBadArguments();
		uint32_t packed = pyLong_AsUint32(PyTuple_GET_ITEM(args, 0));
		// This check cannot be left to the frame: its guard runs after the function returns, when
		// self would already have been overwritten.
		if(PyErr_Occurred()) return nullptr;
		(value(self).*Unpack)(packed);
		Py_RETURN_NONE;
	}

	template <uint32_t (Color::*Pack)() const> static PyObject *pack(PyObject *self, PyObject *) {
		return PyLong_FromUnsignedLong((value(self).*Pack)());
	}

	template <Color (*Combine)(const Color &, const Color &)> static PyObject *combine(PyObject *, PyObject *args) {
		const Color *colors[2];
		// Registered as static, so the first parameter carries no object and both colours come
		// from the arguments.
		if(!colorArguments(args, colors)) return pyBadArguments();
		return make(Combine(*colors[0], *colors[1]));
	}

	static PyObject *clamp(PyObject *self, PyObject *args) {
		const Color *limits[2];
		if(!colorArguments(args, limits)) return pyBadArguments();
		// The qualifier is needed, because inside this struct plain clamp names the binding
		// method; saturate and lerp are qualified for the same reason.
		return make(Kalvoren::clamp(value(self), *limits[0], *limits[1]));
	}

	static PyObject *saturate(PyObject *self, PyObject *) { return make(Kalvoren::saturate(value(self))); }

	// an instance method whose own value is not used: (a, b, k)
	static PyObject *lerp(PyObject *, PyObject *args) {
		if(PyTuple_GET_SIZE(args) != 3) return pyBadArguments();
		PyObject *a = PyTuple_GET_ITEM(args, 0), *b = PyTuple_GET_ITEM(args, 1), *k = PyTuple_GET_ITEM(args, 2);
		if(!isPYColor(a) || !isPYColor(b) || !isPYScalar(k)) return pyBadArguments();
		// If converting k fails, a colour is still made; the method guard releases it and returns
		// null.
		return make(Kalvoren::lerp(pyColor_get(a), pyColor_get(b), pyNumber<float32_t>(k)));
	}

	// The flags matter to the bodies: METH_VARARGS guarantees the tuple that the unchecked PyTuple
	// macros read. The empty entry ends the table.
	static inline PyMethodDef methods[] = {
		pyMethodEntry<transfer<&Color::gammaToLinear>, METH_VARARGS>("gammaToLinear"),
		pyMethodEntry<transfer<&Color::linearToGamma>, METH_VARARGS>("linearToGamma"),
		pyMethodEntry<transfer<&Color::sRGBtoLinear>, METH_VARARGS>("sRGBtoLinear"),
		pyMethodEntry<transfer<&Color::linearToSRGB>, METH_VARARGS>("linearToSRGB"),
		pyMethodEntry<unpack<&Color::setRGBAu8>, METH_VARARGS>("setRGBAu8"),
		pyMethodEntry<unpack<&Color::setBGRAu8>, METH_VARARGS>("setBGRAu8"),
		pyMethodEntry<unpack<&Color::setABGRu8>, METH_VARARGS>("setABGRu8"),
		pyMethodEntry<pack<&Color::getRGBAu8>, METH_NOARGS>("getRGBAu8"),
		pyMethodEntry<pack<&Color::getBGRAu8>, METH_NOARGS>("getBGRAu8"),
		pyMethodEntry<pack<&Color::getABGRu8>, METH_NOARGS>("getABGRu8"),
		pyMethodEntry<combine<Kalvoren::min>, METH_VARARGS | METH_STATIC>("min"),
		pyMethodEntry<combine<Kalvoren::max>, METH_VARARGS | METH_STATIC>("max"),
		pyMethodEntry<clamp, METH_VARARGS>("clamp"),
		pyMethodEntry<saturate, METH_NOARGS>("saturate"),
		pyMethodEntry<lerp, METH_VARARGS>("lerp"),
		{},
	};
	static inline PyMemberDef members[] = {
		KALVOREN_MEMBER("r", r), KALVOREN_MEMBER("g", g), KALVOREN_MEMBER("b", b), KALVOREN_MEMBER("a", a), {},
	};
	// The closure is the byte offset of r in the object, so vec covers all four channels and
	// relies on r, g, b and a lying next to each other in that order.
	static inline PyGetSetDef getsets[] = {KALVOREN_PROPERTY("vec", r, pyVector4f_getter, pyVector4f_setter), {}};
};

struct ImageColorType : ValueType<ImageColorType, ImageColor, PYImageColor_Type> {
	static constexpr char Name[] = "ImageColor";
	static constexpr ValueKind Kind = ValueKind::Base;
	static constexpr Py_ssize_t BasicSize = 32;
	using Buffer = BufferShape<uint32_t, 4>;

	static int init(ImageColor &value, PyObject *args, PyObject *kwargs) {
		value = ImageColor();
		return channelForms<uint32_t>(
			value, args, kwargs, "|IIII",
			[&](PyObject *arg) {
				// With a Vector4f whose x is 1.0, r becomes 1065353216, the bit pattern of that
				// float, not 1.
				if(isPYImageColor(arg)) value = pyImageColor_get(arg);
				// the four 32-bit words as they are: float bits stay float bits, read back through vecf
				else if(isPYVector4i(arg)) std::memcpy(static_cast<void *>(&value), &pyVector4i_get(arg), sizeof(ImageColor));
				else if(isPYVector4u(arg)) std::memcpy(static_cast<void *>(&value), &pyVector4u_get(arg), sizeof(ImageColor));
				else if(isPYVector4f(arg)) std::memcpy(static_cast<void *>(&value), &pyVector4f_get(arg), sizeof(ImageColor));
				else return false;
				return true;
			},
			[&](const uint32_t *values, uint32_t count) {
				// One or two numbers are expanded by the engine's constructors. Three get a fourth
				// word of 255, so ImageColor(10, 20, 30) has a = 255.
				if(count == 1) value = ImageColor(values[0]);
				else if(count == 2) value = ImageColor(values[0], values[1]);
				else value = ImageColor(values[0], values[1], values[2], 255);
			});
	}

	static PyObject *str(const ImageColor &c) { return pyText(String::format("( %u %u %u %u )", c.r, c.g, c.b, c.a)); }

	// a number table without operators
	static void number(PyNumberMethods &) {}

	static inline PyMemberDef members[] = {
		KALVOREN_MEMBER("r", r), KALVOREN_MEMBER("g", g), KALVOREN_MEMBER("b", b), KALVOREN_MEMBER("a", a), {},
	};
	// Both properties cover the same 16 bytes, once as unsigned integers and once as floats, so
	// writing either changes the other and r, g, b and a.
	static inline PyGetSetDef getsets[] = {
		KALVOREN_PROPERTY("vec", r, pyVector4u_getter, pyVector4u_setter),
		KALVOREN_PROPERTY("vecf", r, pyVector4f_getter, pyVector4f_setter),
		{},
	};
};

} // namespace

// These define the type objects and functions declared in the header, so they must stay outside
// the anonymous namespace to be linkable.
KALVOREN_VALUE_DEFINE(Color, ColorType)
KALVOREN_VALUE_DEFINE(ImageColor, ImageColorType)

PyObject *pyColor_getter(PyObject *self, void *closure) {
	Color color;
	// Because the value is copied out, changing a channel of the returned Color does not reach the
	// record; the whole property must be assigned.
	std::memcpy(static_cast<void *>(&color), reinterpret_cast<const char *>(self) + reinterpret_cast<uintptr_t>(closure), sizeof(Color));
	return pyColor_new(color);
}

int pyColor_setter(PyObject *self, PyObject *value, void *closure) {
	Color color = Color::zero;
	if(value != nullptr) {
		color = pyColor_get(value);
		// For a wrong type pyColor_get returns a fallback value with the error set, so the check
		// must come before the copy into the object.
		if(PyErr_Occurred()) return -1;
	}
	std::memcpy(reinterpret_cast<char *>(self) + reinterpret_cast<uintptr_t>(closure), &color, sizeof(Color));
	return 0;
}

// Taking the colour as a template argument gives each constant its own function without
// parameters, which reads the colour when called, not when the table is built.
template <const Color &Value> PyObject *colorConstant() { return pyColor_new(Value); }

bool pyColor_constants() {
	static const Constant named[] = {
		{"zero", &colorConstant<Color::zero>}, {"black", &colorConstant<Color::black>}, {"white", &colorConstant<Color::white>},
		{"gray", &colorConstant<Color::gray>}, {"red", &colorConstant<Color::red>}, {"yellow", &colorConstant<Color::yellow>},
		{"green", &colorConstant<Color::green>}, {"cyan", &colorConstant<Color::cyan>}, {"blue", &colorConstant<Color::blue>},
		{"magenta", &colorConstant<Color::magenta>},
	};
	// Each constant is created by pyColor_new, which raises SystemError until the type has been
	// readied, so this must run afterwards.
	return pyAddConstants(reinterpret_cast<PyObject *>(&PYColor_Type), named);
}

} // namespace Kalvoren
