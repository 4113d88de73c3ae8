// Value types: Python objects that hold one engine value in place, right after the object header.
//
// A value type states only its own fields, forms and formats; the frame supplies the type object's
// fields (flags 0, empty doc, PyType_GenericNew), the layout (basic size 16 + the value rounded up
// to 8), the conversion trio, the writable buffer view, and guards that stop every constructor,
// method, slot and setter at the first conversion error. Declare a type in its family's header
// (inside namespace Kalvoren):
//
//   KALVOREN_VALUE_DECLARE(Color, Color)  // PYColor_Type, isPYColor, pyColor_get, pyColor_new, PyType<Color>
//
// then describe and define it in the family's source:
//
//   struct ColorType : ValueType<ColorType, Color, PYColor_Type> {
//       static constexpr char Name[] = "Color";
//       static constexpr ValueKind Kind = ValueKind::Base;      // how py<Class>_get treats null
//       static constexpr Py_ssize_t BasicSize = 32;             // checked against the layout
//       using Buffer = BufferShape<float, 4>;                   // optional: the writable view
//       static const Color &defaultValue() { return ...; }       // optional: zeros otherwise
//       static int init(Color &value, PyObject *args, PyObject *kwargs) {
//           value = Color::zero;
//           return pyParseArguments(args, kwargs, "|ffff", {"r", "g", "b", "a"}, &value.r, &value.g, &value.b, &value.a) ? 0 : -1;
//       }
//       static PyObject *str(const Color &c) { return pyText(String::format("( %f %f %f %f )", c.r, c.g, c.b, c.a)); }
//       static PyObject *add(PyObject *left, PyObject *right) { return binary(left, right, sum, sumNumber); }
//       static void number(PyNumberMethods &slots) { slots.nb_add = add; }
//       static PyObject *saturate(PyObject *self, PyObject *) { return make(value(self).saturate()); }
//       static inline PyMemberDef members[] = {KALVOREN_MEMBER("r", r), KALVOREN_MEMBER("g", g), ..., {}};
//       static inline PyGetSetDef getsets[] = {KALVOREN_PROPERTY("vec", r, pyVector4f_getter, pyVector4f_setter), {}};
//       static inline PyMethodDef methods[] = {KALVOREN_METHOD("saturate", saturate, METH_NOARGS), {}};
//   };
//   KALVOREN_VALUE_DEFINE(Color, ColorType)
//
// and add KALVOREN_VALUE_RECORD(Color) to its layer's ordered table. Every optional part that a
// description leaves out stays unset in the type object. Conversions inside init, methods, slots,
// getters and setters may leave their error pending and carry on: the frame turns the outcome into
// the failure (-1 or null). One engine type backs one Python type (PyType<Engine> is unique); types
// without py<Class>_get and py<Class>_new use the _TYPE_ forms of the macros. A description may give
// `static int init(PyObject *self, ...)`, `methods` as a function returning the table (the math
// types build theirs at registration), its own `make`, and an `Extra` struct stored after the value
// (zeroed on creation, `static void release(Extra &)` on deallocation) for a value that must keep
// Python objects alive.
#pragma once

#include <Python.h>
#include <structmember.h>

#include <Kalvoren/String.h>

#include "runtime/Conversions.h"
#include "runtime/Members.h"
#include "runtime/PyType.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

namespace Kalvoren {

// where the value lies in every value object: right after the standard header
constexpr Py_ssize_t ValueOffset = sizeof(PyObject);
static_assert(ValueOffset == 16);

// null given to py<Class>_get: the base types answer their default silently, the math types raise
enum class ValueKind { Base, Math };

// a new str from an engine string (formatted with String::format), or null with the error
PyObject *pyText(const String &text);

// Returns the result of an operation, or null when a conversion left an error pending: no
// operation hands out a result while an exception is set.
PyObject *pyCheckedResult(PyObject *result);
int pyCheckedStatus(int status);

// whether a constructor or method call carries keywords (the full form of most value types)
inline bool pyHasKeywords(PyObject *kwargs) { return kwargs != nullptr && PyDict_GET_SIZE(kwargs) != 0; }

// PyArg_ParseTupleAndKeywords with the keyword names listed in place; a refused parse leaves the
// TypeError "invalid arguments" set in place of the parser's own (clear it to try another form).
template <size_t Count, class... Targets>
bool pyParseArguments(PyObject *args, PyObject *kwargs, const char *format, const char *const (&keywords)[Count], Targets... targets) {
	const char *names[Count + 1] = {};
	std::copy(keywords, keywords + Count, names);
	if(PyArg_ParseTupleAndKeywords(args, kwargs, format, const_cast<char **>(names), targets...)) return true;
	PyErr_Clear();
	pyBadArguments();
	return false;
}

template <class Type> constexpr const char *pyBufferFormat() {
	if constexpr(std::is_same_v<Type, float>) return "f";
	else if constexpr(std::is_same_v<Type, double>) return "d";
	else if constexpr(std::is_same_v<Type, int32_t>) return "i";
	else if constexpr(std::is_same_v<Type, uint32_t>) return "I";
	else static_assert(!sizeof(Type), "no buffer format for this element");
}

// The view of a value: element type and dimensions, outermost first (a matrix is <float, 3, 4>).
template <class Element, Py_ssize_t... Dimensions> struct BufferShape {
	using Type = Element;
	static constexpr int Rank = sizeof...(Dimensions);
	static constexpr Py_ssize_t Count = (Dimensions * ...);
	static constexpr const char *Format = pyBufferFormat<Element>();
	static inline Py_ssize_t shape[] = {Dimensions...};
	static inline std::array<Py_ssize_t, Rank> strides = [] {
		constexpr Py_ssize_t dimensions[] = {Dimensions...};
		std::array<Py_ssize_t, Rank> ret{};
		Py_ssize_t stride = sizeof(Element);
		for(int i = Rank - 1; i >= 0; i--) {
			ret[i] = stride;
			stride *= dimensions[i];
		}
		return ret;
	}();
};

inline void *pyClosure(Py_ssize_t offset) { return reinterpret_cast<void *>(static_cast<uintptr_t>(offset)); }

namespace ValueGuards {

template <auto Function> PyObject *method(PyObject *self, PyObject *args) { return pyCheckedResult(Function(self, args)); }
template <auto Function> PyObject *keywordMethod(PyObject *self, PyObject *args, PyObject *kwargs) {
	return pyCheckedResult(Function(self, args, kwargs));
}
template <auto Getter> PyObject *getter(PyObject *self, void *closure) { return pyCheckedResult(Getter(self, closure)); }
template <auto Setter> int setter(PyObject *self, PyObject *value, void *closure) {
	return pyCheckedStatus(Setter(self, value, closure));
}

} // namespace ValueGuards

// A method entry with the empty doc; the flags must fit the function's signature.
template <auto Function, int Flags> PyMethodDef pyMethodEntry(const char *name) {
	constexpr bool keywords = std::is_invocable_r_v<PyObject *, decltype(Function), PyObject *, PyObject *, PyObject *>;
	static_assert(keywords == ((Flags & METH_KEYWORDS) != 0), "METH_KEYWORDS goes with (self, args, kwargs) and only with it");
	static_assert(keywords || std::is_invocable_r_v<PyObject *, decltype(Function), PyObject *, PyObject *>, "a method takes (self, args)");
	if constexpr(keywords) {
		return {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&ValueGuards::keywordMethod<Function>)), Flags, ""};
	} else {
		return {name, &ValueGuards::method<Function>, Flags, ""};
	}
}

// A property entry with the empty doc; the setter may be nullptr (read-only).
template <auto Getter, auto Setter> PyGetSetDef pyPropertyEntry(const char *name, void *closure) {
	if constexpr(std::is_null_pointer_v<decltype(Setter)>) {
		return {name, &ValueGuards::getter<Getter>, nullptr, "", closure};
	} else {
		return {name, &ValueGuards::getter<Getter>, &ValueGuards::setter<Setter>, "", closure};
	}
}

template <class Field> constexpr PyMemberDef pyMemberEntry(const char *name, Py_ssize_t offset, const char *doc = "") {
	return {name, pyMemberType<std::remove_cvref_t<Field>>(), offset, 0, doc};
}

// Entries of the tables of a description (they use its Value): a member over a field (the type
// follows the field; an optional doc text), a property whose closure is the field's place in the
// object, a property with a closure of its own, a method.
#define KALVOREN_MEMBER(name, field, ...) \
	::Kalvoren::pyMemberEntry<decltype(std::declval<Value &>().field)>(name, ::Kalvoren::ValueOffset + offsetof(Value, field), "" __VA_ARGS__)
#define KALVOREN_PROPERTY(name, field, getter, setter) \
	::Kalvoren::pyPropertyEntry<getter, setter>(name, ::Kalvoren::pyClosure(::Kalvoren::ValueOffset + offsetof(Value, field)))
#define KALVOREN_GETSET(name, getter, setter, closure) \
	::Kalvoren::pyPropertyEntry<getter, setter>(name, reinterpret_cast<void *>(static_cast<uintptr_t>(closure)))
#define KALVOREN_METHOD(name, function, flags) ::Kalvoren::pyMethodEntry<function, flags>(name)

struct QualifiedName {
	char text[64]{};
};
constexpr QualifiedName pyQualifiedName(const char *name) {
	QualifiedName ret;
	size_t length = 0;
	for(char c : std::string_view("kalvoren.")) ret.text[length++] = c;
	for(size_t i = 0; name[i] != '\0'; i++) ret.text[length++] = name[i];
	return ret;
}

// CPython's setters of double and 64-bit members store the error result (-1) before they report a
// refused value. Such members are served instead as properties that run the same conversion on a
// scratch copy and store only what it accepted; the others stay plain members. Called once per type.
struct MemberTables {
	PyMemberDef *members;
	PyGetSetDef *getsets;
};
MemberTables pyGuardedMembers(PyMemberDef *members, PyGetSetDef *getsets);

template <class Description, class EngineValue, PyTypeObject &Type> class ValueType {
public:
	using Value = EngineValue;
	static_assert(std::is_trivially_copyable_v<Value>, "a value type copies its value as bytes");
	static_assert(alignof(Value) <= 16, "value objects are 16-byte aligned");

	// the value rounded up to 8 bytes, as the value's share of the basic size
	static constexpr Py_ssize_t ValueSize = (sizeof(Value) + 7) / 8 * 8;

	static PyTypeObject &type() { return Type; }

	// isPY<Class>: exactly this type, never a subtype (the types cannot be subclassed)
	static bool check(PyObject *object) { return object != nullptr && Py_TYPE(object) == &Type; }

	// the value inside an object known to be of this type
	static Value &value(PyObject *object) {
		return *std::launder(reinterpret_cast<Value *>(reinterpret_cast<char *>(object) + ValueOffset));
	}

	// py<Class>_get: a reference into an object of exactly this type; otherwise the conversion's
	// error (none for a null object of a base type) and the fallback of runtime/PyType.h.
	static Value &get(PyObject *object) {
		if(Description::check(object)) return Description::value(object);
		if(object != nullptr || Description::Kind == ValueKind::Math) pyConversionError(object, Description::Name);
		return pyFallback<Value>([] {
			Value ret;
			if constexpr(requires { Description::defaultValue(); }) std::memcpy(static_cast<void *>(&ret), &Description::defaultValue(), sizeof(Value));
			else std::memset(static_cast<void *>(&ret), 0, sizeof(Value));
			return ret;
		});
	}

	// py<Class>_new: a new object holding a copy of the value; tp_init does not run
	static PyObject *make(const Value &value) {
		if(!PyType_HasFeature(&Type, Py_TPFLAGS_READY)) {
			PyErr_Format(PyExc_SystemError, "%s is used before the module readied it", Description::Name);
			return nullptr;
		}
		PyObject *object = _PyObject_New(&Type);
		if(object == nullptr) return nullptr;
		std::memset(reinterpret_cast<char *>(object) + ValueOffset, 0, Type.tp_basicsize - ValueOffset);
		std::memcpy(static_cast<void *>(&Description::value(object)), &value, sizeof(Value));
		return object;
	}

	// The usual two-operand slot of a value type. The left operand must be exactly the type (a number
	// on the left only where a reflected form is given); `same` combines two values, `number` a value
	// and an exact float or int. `number` and `reflected` answer std::nullopt for an operand they do
	// not take (NotImplemented) and may pass nullptr for none; an error they leave pending wins.
	template <class Same, class Number, class Reflected = std::nullptr_t>
	static PyObject *binary(PyObject *left, PyObject *right, Same same, Number number, Reflected reflected = nullptr) {
		if(Description::check(left)) {
			if constexpr(!std::is_null_pointer_v<Same>) {
				if(Description::check(right)) return result(same(Description::value(left), Description::value(right)));
			}
			if constexpr(!std::is_null_pointer_v<Number>) {
				if(isPYScalar(right)) return result(number(Description::value(left), right));
			}
		} else if constexpr(!std::is_null_pointer_v<Reflected>) {
			if(isPYScalar(left) && Description::check(right)) return result(reflected(left, Description::value(right)));
		}
		return pyNotImplemented();
	}

	static PyObject *result(const Value &value) { return PyErr_Occurred() ? nullptr : Description::make(value); }
	static PyObject *result(const std::optional<Value> &value) {
		if(PyErr_Occurred()) return nullptr;
		return value ? Description::make(*value) : pyNotImplemented();
	}

	// Fills the type object; the layer's registration then readies it.
	static void setup() {
		static_assert(Description::BasicSize == basicSize(), "the basic size stated differs from the layout");
		static constexpr QualifiedName name = pyQualifiedName(Description::Name);
		PyTypeObject &type = Type;
		type.tp_name = name.text;
		type.tp_basicsize = basicSize();
		type.tp_itemsize = 0;
		type.tp_flags = 0;
		type.tp_doc = "";
		type.tp_new = PyType_GenericNew;
		type.tp_init = &initSlot;
		if constexpr(requires(const Value &value) { Description::str(value); }) type.tp_str = &strSlot;
		if constexpr(requires(PyNumberMethods &slots) { Description::number(slots); }) {
			Description::number(numberSlots);
			type.tp_as_number = &numberSlots;
		}
		if constexpr(requires { typename Description::Buffer; }) {
			bufferSlots.bf_getbuffer = &getBuffer;
			type.tp_as_buffer = &bufferSlots;
		}
		if constexpr(requires { Description::methods; }) type.tp_methods = table<PyMethodDef>(Description::methods);
		static const MemberTables tables = pyGuardedMembers(memberTable(), getsetTable());
		type.tp_members = tables.members;
		type.tp_getset = tables.getsets;
		if constexpr(hasExtra()) type.tp_dealloc = &dealloc;
	}

	static constexpr bool hasExtra() { return requires { typename Description::Extra; }; }

	// the place after the value where an Extra lies
	template <class D = Description> static typename D::Extra &extra(PyObject *object) {
		return *std::launder(reinterpret_cast<typename D::Extra *>(reinterpret_cast<char *>(object) + ValueOffset + ValueSize));
	}

	static constexpr Py_ssize_t basicSize() {
		if constexpr(hasExtra()) return ValueOffset + ValueSize + sizeof(typename Description::Extra);
		else return ValueOffset + ValueSize;
	}

private:
	template <class Entry, class Table> static Entry *table(Table &entries) {
		if constexpr(std::is_invocable_v<Table &>) return entries();
		else return entries;
	}
	static PyMemberDef *memberTable() {
		if constexpr(requires { Description::members; }) return table<PyMemberDef>(Description::members);
		else return nullptr;
	}
	static PyGetSetDef *getsetTable() {
		if constexpr(requires { Description::getsets; }) return table<PyGetSetDef>(Description::getsets);
		else return nullptr;
	}

	// A value is built aside and stored only when its form succeeded: a failed __init__ on a living
	// object leaves it as it was.
	static int initSlot(PyObject *self, PyObject *args, PyObject *kwargs) {
		if constexpr(requires(Value &value) { Description::init(value, args, kwargs); }) {
			Value fresh = Description::value(self);
			int status = pyCheckedStatus(Description::init(fresh, args, kwargs));
			if(status == 0) std::memcpy(static_cast<void *>(&Description::value(self)), &fresh, sizeof(Value));
			return status;
		} else {
			return pyCheckedStatus(Description::init(self, args, kwargs));
		}
	}

	static PyObject *strSlot(PyObject *self) { return pyCheckedResult(Description::str(Description::value(self))); }

	// Writable whatever the flags ask; the view holds a reference to the object.
	static int getBuffer(PyObject *self, Py_buffer *view, int flags) {
		using Shape = typename Description::Buffer;
		if(view == nullptr) return pyNoView();
		view->buf = &Description::value(self);
		view->obj = Py_NewRef(self);
		view->len = Shape::Count * static_cast<Py_ssize_t>(sizeof(typename Shape::Type));
		view->itemsize = sizeof(typename Shape::Type);
		view->readonly = 0;
		view->ndim = Shape::Rank;
		view->format = const_cast<char *>(Shape::Format);
		view->shape = Shape::shape;
		view->strides = Shape::strides.data();
		view->suboffsets = nullptr;
		view->internal = nullptr;
		return 0;
	}

	static void dealloc(PyObject *self) {
		Description::release(extra(self));
		Py_TYPE(self)->tp_free(self);
	}

	static inline PyNumberMethods numberSlots{};
	static inline PyBufferProcs bufferSlots{};
};

// The registration record of a value type and the walks that ready and add a layer's ordered table
// of them. Readying stops at the first refused type with "<step>(): can't init <name> type\n" in the
// engine log, adding with "<step>(): can't add <name> type\n"; both leave the interpreter's error
// set. A readied type holds one more reference, which the module takes when the type is added.
struct ValueTypeRecord {
	const char *name;
	PyTypeObject *type;
	void (*setup)();
};

bool pyReadyValueTypes(const char *step, std::span<const ValueTypeRecord> records);
bool pyAddValueTypes(const char *step, PyObject *module, std::span<const ValueTypeRecord> records);

// The exported names of a value type: type object, type test and setup for every type; the
// conversion pair and PyType<Engine> for those that exchange values with engine code.
#define KALVOREN_VALUE_TYPE_DECLARE(Class) \
	extern PyTypeObject PY##Class##_Type; \
	bool isPY##Class(PyObject *object); \
	void py##Class##_setup();

#define KALVOREN_VALUE_DECLARE(Class, Engine) \
	KALVOREN_VALUE_TYPE_DECLARE(Class) \
	Engine &py##Class##_get(PyObject *object); \
	PyObject *py##Class##_new(const Engine &value); \
	template <> struct PyType<Engine> { \
		static bool check(PyObject *object) { return isPY##Class(object); } \
		static Engine &get(PyObject *object) { return py##Class##_get(object); } \
		static PyObject *make(const Engine &value) { return py##Class##_new(value); } \
	};

#define KALVOREN_VALUE_TYPE_DEFINE(Class, Description) \
	PyTypeObject PY##Class##_Type = {PyVarObject_HEAD_INIT(nullptr, 0)}; \
	static_assert(std::string_view(Description::Name) == #Class, "the description names another type"); \
	bool isPY##Class(PyObject *object) { return Description::check(object); } \
	void py##Class##_setup() { Description::setup(); }

#define KALVOREN_VALUE_DEFINE(Class, Description) \
	KALVOREN_VALUE_TYPE_DEFINE(Class, Description) \
	Description::Value &py##Class##_get(PyObject *object) { return Description::get(object); } \
	PyObject *py##Class##_new(const Description::Value &value) { return Description::make(value); }

#define KALVOREN_VALUE_RECORD(Class) \
	::Kalvoren::ValueTypeRecord { #Class, &PY##Class##_Type, &py##Class##_setup }

} // namespace Kalvoren
