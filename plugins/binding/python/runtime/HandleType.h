// The protocol every engine class object follows, written once and instantiated per class.
//
// A class states itself in two places. Its header, which other classes include to take and return
// its objects, declares it (inside no namespace):
//
//	// system/Date.h
//	#include <Kalvoren/Date.h>
//	#include "runtime/HandleType.h"
//	KALVOREN_HANDLE_DECLARE(Date)            // a derived class names its base: (Blob, Stream)
//
// Its source states the wrappers (runtime/Wrapper.h) and hands over the record:
//
//	// system/Date.cpp
//	#include "system/Date.h"
//	#include "runtime/Wrapper.h"
//	namespace Kalvoren {
//	namespace {
//	const initproc Date_init = constructor<"Date">(
//		overload<"(void)">([] { return Date(); }),
//		overload<"(uint64_t time)", "K">([](uint64_t time) { return Date(time); }),
//		overload<"(const char* str, bool local)", "s|i", true>([](const char *str, bool local) { return Date(str, local); }));
//	const PyMethodDef Date_methods[] = {
//		method<"Date::setString">(
//			overload<"(const char* str, bool local) -> bool", "s|i", true>(
//				[](Date &date, const char *str, bool local) { return date.setString(str, local); }),
//			overload<"(const String str, bool local) -> bool", "O|i", true>(
//				[](Date &date, const String &str, bool local) { return date.setString(str, local); }),
//			overload<"(uint64_t time, bool local) -> bool", "K|i", true>(
//				[](Date &date, uint64_t time, bool local) { return date.setTime(time, local); })),
//		method<"Date::getYear">(overload<"(void) -> uint32_t">([](Date &date) { return date.getYear(); })),
//		staticMethod<"Date::getTimeZone">(overload<"(void) -> int32_t">([] { return Date::getTimeZone(); })),
//	};
//	const PyGetSetDef Date_getsets[] = {property<"year">([](Date &date) { return date.getYear(); })};
//	const ClassConstant Date_constants[] = {{"Epoch", 1970}};
//	} // namespace
//	} // namespace Kalvoren
//
//	KALVOREN_HANDLE_DEFINE(Date, {.init = Date_init, .methods = Date_methods, .getsets = Date_getsets,
//		.constants = Date_constants})
//
// That gives PYDate_Type, PYDate_methods, PYDate_getsets, PYDate_number, isPYDate, pyDate_get,
// both pyDate_new and PyType<Date>, and registers the record that pyInitAPI walks at the class's
// place in the registration order: the eleven pointer methods first for a reference-counted
// handle, then the class's methods; tp_init, tp_dealloc, tp_str and nb_bool from here; flags 256,
// or 1280 for a class that another class names as its base.
//
// Objects: the header, a state word, then the engine object in place. A derived class's object
// begins with its base's whole object (so base methods find their part where the base keeps it)
// and adds its own engine object. An object whose constructor never ran holds none: its methods
// raise ValueError("<Class> object is not initialized"), it shows the empty handle and is false,
// and deallocating it runs no engine destructor. A second __init__ builds the new engine object
// first and replaces the old one only when that succeeded.
//
// A class whose object carries more than its engine object (the view of a stream kind, the
// generic handle of a per-API class) specialises HandleHooks in its header, after the declaration:
// attached(object, first) runs after every construction or change of the engine object (init, new,
// clonePtr, clearPtr, destroyPtr, acquirePtr, unacquirePtr), destroyed(object) after its
// destruction; engine(object) and fallback() may replace the access to the engine object and the
// default that py<Class>_get hands out on failure.
#pragma once

#include <Python.h>

#include <Kalvoren/Handle.h>

#include "registration/ClassRecord.h"
#include <Kalvoren/Array.h>
#include "runtime/PyType.h"

#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

namespace Kalvoren {

struct HandleHead {
	PyObject_HEAD
	uint32_t state;  // nonzero once a constructor has placed the engine object
};

template <class Engine, class Prefix> struct HandleObject {
	Prefix prefix;
	Engine engine;
};

template <class Engine> struct HandleClass;

template <class Engine> struct HandleHooks {
	static void attached(PyObject *object, bool first) {}
	static void destroyed(PyObject *object) {}
};

template <class Base = void> struct HandleBaseOf {
	using Type = Base;
};
template <class Base> struct HandlePrefix {
	using Type = typename HandleClass<Base>::Object;
};
template <> struct HandlePrefix<void> {
	using Type = HandleHead;
};

// What a class file gives its record; everything else follows from the class.
struct HandleMembers {
	initproc init = nullptr;
	std::span<const PyMethodDef> methods;
	std::span<const PyGetSetDef> getsets;
	std::span<const ClassConstant> constants;
	PyBufferProcs *buffer = nullptr;
};

// ValueError "<Class> object is not initialized", named after the object's type.
void pyNotInitialized(PyObject *object);
// TypeError "<name>_get(): can't get <name> from <type name>" ("from None" for null).
void pyConversionError(PyObject *object, const char *name);
// SystemError for an object made before its type was readied.
PyObject *pyNotReady(const char *name);
// "<name> Valid: %u; Owner: %u; Const: %u; Count: %u; Internal: %p"; null shows the empty handle.
PyObject *pyHandleText(const char *name, const HandleBase *handle);

template <class Engine> class HandleType {
public:
	using Class = HandleClass<Engine>;
	using Hooks = HandleHooks<Engine>;
	using Object = typename Class::Object;
	using Base = typename Class::Base;

	// a reference-counted handle (pointer methods, handle text) or the engine object itself
	static constexpr bool shared = std::is_base_of_v<HandleBase, Engine>;
	static constexpr const char *name = Class::name;

	static PyTypeObject &type() { return Class::type(); }

	// isPY<Class>: exactly the class, or for a class others derive from one of its family, the
	// module's own types derived from it; never a Python subclass.
	static bool check(PyObject *object) {
		if(object == nullptr) return false;
		PyTypeObject *object_type = Py_TYPE(object);
		if(object_type == &type()) return true;
		return PyType_HasFeature(&type(), Py_TPFLAGS_BASETYPE) && !PyType_HasFeature(object_type, Py_TPFLAGS_HEAPTYPE) &&
			PyType_IsSubtype(object_type, &type());
	}

	static bool initialized(PyObject *object) { return head(object).state != 0; }

	// the engine object of an object of the class or its family, no test
	static Engine &engine(PyObject *object) {
		if constexpr(requires { Hooks::engine(object); }) return Hooks::engine(object);
		else return field(object);
	}

	// py<Class>_get: the engine object; otherwise the conversion's error and the default
	static Engine &get(PyObject *object) {
		if(!check(object)) pyConversionError(object, name);
		else if(!initialized(object)) pyNotInitialized(object);
		else return engine(object);
		return fallback();
	}

	// the receiver of a method: null with the ValueError when the constructor never ran
	static Engine *self(PyObject *object) {
		if(initialized(object)) return &engine(object);
		pyNotInitialized(object);
		return nullptr;
	}

	// py<Class>_new: a new object of exactly this class, the engine object moved or copied in
	template <class Value> static PyObject *make(Value &&value) {
		PyTypeObject &object_type = type();
		if(!PyType_HasFeature(&object_type, Py_TPFLAGS_READY)) return pyNotReady(name);
		PyObject *object = object_type.tp_alloc(&object_type, 0);
		if(object == nullptr) return nullptr;
		new(&field(object)) Engine(std::forward<Value>(value));
		head(object).state = 1;
		Hooks::attached(object, true);
		return object;
	}

	// The constructor's last step: the new engine object is built before the old one goes.
	template <class Build> static int place(PyObject *object, Build &&build) {
		if(!initialized(object)) {
			new(&field(object)) Engine(build());
			head(object).state = 1;
			Hooks::attached(object, true);
			return 0;
		}
		if constexpr(std::is_move_constructible_v<Engine>) {
			Engine fresh(build());
			if constexpr(std::is_move_assignable_v<Engine>) {
				field(object) = std::move(fresh);
			} else {
				std::destroy_at(&field(object));
				new(&field(object)) Engine(std::move(fresh));
			}
			Hooks::attached(object, false);
		} else {
			// An engine object that cannot move (App) is rebuilt where it lies. The build runs after
			// every argument was converted, so nothing can fail between the two steps.
			std::destroy_at(&field(object));
			Hooks::destroyed(object);
			new(&field(object)) Engine(build());
			Hooks::attached(object, true);
		}
		return 0;
	}

	static void dealloc(PyObject *object) {
		if(initialized(object)) {
			std::destroy_at(&field(object));
			head(object).state = 0;
			Hooks::destroyed(object);
		}
		Py_TYPE(object)->tp_free(object);
	}

	static PyObject *str(PyObject *object) {
		if constexpr(shared) return pyHandleText(name, initialized(object) ? &engine(object) : nullptr);
		else return PyUnicode_FromString(name);
	}

	static int truth(PyObject *object) {
		if(!initialized(object)) return 0;
		if constexpr(shared) return engine(object).isValidPtr() ? 1 : 0;
		else return 1;
	}

	static ClassRecord record(const HandleMembers &members) {
		ClassRecord record;
		record.name = Class::name;
		record.type_name = Class::type_name;
		record.kind = ClassKind::Handle;
		record.type = &type();
		if constexpr(!std::is_void_v<Base>) record.base = &HandleClass<Base>::type();
		record.basicsize = sizeof(Object);
		record.methods = &Class::methods();
		if constexpr(shared) record.pointer_methods = pointer_methods;
		record.own_methods = members.methods;
		record.getsets = &Class::getsets();
		record.own_getsets = members.getsets;
		record.number = &Class::number();
		record.nb_bool = &truth;
		record.buffer = members.buffer;
		record.dealloc = &dealloc;
		record.init = members.init;
		record.str = &str;
		record.constants = members.constants;
		return record;
	}

private:
	static HandleHead &head(PyObject *object) { return *reinterpret_cast<HandleHead *>(object); }
	static Engine &field(PyObject *object) { return reinterpret_cast<Object *>(object)->engine; }

	static Engine &fallback() {
		if constexpr(requires { Hooks::fallback(); }) {
			return Hooks::fallback();
		} else {
			static Engine value;
			return value;
		}
	}

	// The pointer methods forward to the engine handle; a change of the handle is announced.
	template <class Action> static PyObject *change(PyObject *object, Action action) {
		Engine *handle = self(object);
		if(handle == nullptr) return nullptr;
		action(*handle);
		Hooks::attached(object, false);
		Py_RETURN_NONE;
	}
	template <class Answer> static PyObject *ask(PyObject *object, Answer answer) {
		Engine *handle = self(object);
		return handle != nullptr ? answer(*handle) : nullptr;
	}

	// True for an object of the class's family holding the same engine object.
	static PyObject *equalPtr(PyObject *object, PyObject *args) {
		Engine *handle = self(object);
		if(handle == nullptr) return nullptr;
		if(!PyTuple_Check(args) || PyTuple_GET_SIZE(args) != 1) {
			PyErr_Format(PyExc_TypeError, "equalPtr() takes exactly one argument (%zd given)", PyTuple_Check(args) ? PyTuple_GET_SIZE(args) : 0);
			return nullptr;
		}
		PyObject *other = PyTuple_GET_ITEM(args, 0);
		bool equal = check(other) && initialized(other) && handle->getInternalPtr() != nullptr &&
			engine(other).getInternalPtr() == handle->getInternalPtr();
		return PyBool_FromLong(equal ? 1 : 0);
	}
	static PyObject *clonePtr(PyObject *object, PyObject *) {
		return ask(object, [](Engine &handle) { return make(handle.clonePtr()); });
	}
	static PyObject *clearPtr(PyObject *object, PyObject *) {
		return change(object, [](Engine &handle) { handle.clearPtr(); });
	}
	static PyObject *destroyPtr(PyObject *object, PyObject *) {
		return change(object, [](Engine &handle) { handle.destroyPtr(); });
	}
	static PyObject *acquirePtr(PyObject *object, PyObject *) {
		return change(object, [](Engine &handle) { handle.acquirePtr(); });
	}
	static PyObject *unacquirePtr(PyObject *object, PyObject *) {
		return change(object, [](Engine &handle) { handle.unacquirePtr(); });
	}
	static PyObject *isValidPtr(PyObject *object, PyObject *) {
		return ask(object, [](Engine &handle) { return PyBool_FromLong(handle.isValidPtr() ? 1 : 0); });
	}
	static PyObject *isOwnerPtr(PyObject *object, PyObject *) {
		return ask(object, [](Engine &handle) { return PyBool_FromLong(handle.isOwnerPtr() ? 1 : 0); });
	}
	static PyObject *isConstPtr(PyObject *object, PyObject *) {
		return ask(object, [](Engine &handle) { return PyBool_FromLong(handle.isConstPtr() ? 1 : 0); });
	}
	static PyObject *getCountPtr(PyObject *object, PyObject *) {
		return ask(object, [](Engine &handle) { return PyLong_FromUnsignedLong(handle.getCountPtr()); });
	}
	static PyObject *getInternalPtr(PyObject *object, PyObject *) {
		return ask(object, [](Engine &handle) { return PyLong_FromVoidPtr(handle.getInternalPtr()); });
	}

	static inline const PyMethodDef pointer_methods[] = {
		{"equalPtr", &equalPtr, METH_VARARGS, ""},
		{"clonePtr", &clonePtr, METH_NOARGS, ""},
		{"clearPtr", &clearPtr, METH_NOARGS, ""},
		{"destroyPtr", &destroyPtr, METH_NOARGS, ""},
		{"acquirePtr", &acquirePtr, METH_NOARGS, ""},
		{"unacquirePtr", &unacquirePtr, METH_NOARGS, ""},
		{"isValidPtr", &isValidPtr, METH_NOARGS, ""},
		{"isOwnerPtr", &isOwnerPtr, METH_NOARGS, ""},
		{"isConstPtr", &isConstPtr, METH_NOARGS, ""},
		{"getCountPtr", &getCountPtr, METH_NOARGS, ""},
		{"getInternalPtr", &getInternalPtr, METH_NOARGS, ""},
	};
};

} // namespace Kalvoren

// The exported names of a handle class and its PyType, for its header; a derived class names its
// base class as the second argument. A by-value class that only scripts construct (App, Archive)
// uses the _WITHOUT_NEW forms: it has no py<Class>_new, and its engine object need not move.
#define KALVOREN_HANDLE_DECLARE(Class, ...) \
	KALVOREN_HANDLE_DECLARE_WITHOUT_NEW(Class, __VA_ARGS__) \
	namespace Kalvoren { \
	PyObject *py##Class##_new(Class &&value); \
	PyObject *py##Class##_new(const Class &value); \
	}
#define KALVOREN_HANDLE_DECLARE_WITHOUT_NEW(Class, ...) \
	namespace Kalvoren { \
	extern PyTypeObject PY##Class##_Type; \
	extern Array<PyMethodDef> PY##Class##_methods; \
	extern Array<PyGetSetDef> PY##Class##_getsets; \
	extern PyNumberMethods PY##Class##_number; \
	bool isPY##Class(PyObject *object); \
	Class &py##Class##_get(PyObject *object); \
	template <> struct HandleClass<Class> { \
		using Base = typename HandleBaseOf<__VA_ARGS__>::Type; \
		using Object = HandleObject<Class, typename HandlePrefix<Base>::Type>; \
		static constexpr char name[] = #Class; \
		static constexpr char type_name[] = "kalvoren." #Class; \
		static PyTypeObject &type() { return PY##Class##_Type; } \
		static Array<PyMethodDef> &methods() { return PY##Class##_methods; } \
		static Array<PyGetSetDef> &getsets() { return PY##Class##_getsets; } \
		static PyNumberMethods &number() { return PY##Class##_number; } \
	}; \
	template <> struct PyType<Class> : HandleType<Class> {}; \
	}

// The definitions of those names and the class's record, for its source: the second argument is
// the braced HandleMembers.
#define KALVOREN_HANDLE_DEFINE_WITH(Registration, Class, ...) \
	KALVOREN_HANDLE_DEFINE_WITHOUT_NEW_WITH(Registration, Class, __VA_ARGS__) \
	namespace Kalvoren { \
	PyObject *py##Class##_new(Class &&value) { return HandleType<Class>::make(std::move(value)); } \
	PyObject *py##Class##_new(const Class &value) { return HandleType<Class>::make(value); } \
	}
#define KALVOREN_HANDLE_DEFINE_WITHOUT_NEW_WITH(Registration, Class, ...) \
	namespace Kalvoren { \
	PyTypeObject PY##Class##_Type = {PyVarObject_HEAD_INIT(nullptr, 0)}; \
	Array<PyMethodDef> PY##Class##_methods; \
	Array<PyGetSetDef> PY##Class##_getsets; \
	PyNumberMethods PY##Class##_number; \
	bool isPY##Class(PyObject *object) { return HandleType<Class>::check(object); } \
	Class &py##Class##_get(PyObject *object) { return HandleType<Class>::get(object); } \
	[[maybe_unused]] static const bool Class##_registered = Registration(HandleType<Class>::record(HandleMembers __VA_ARGS__)); \
	}
#define KALVOREN_HANDLE_DEFINE(Class, ...) KALVOREN_HANDLE_DEFINE_WITH(pyRegisterClass, Class, __VA_ARGS__)
#define KALVOREN_HANDLE_DEFINE_WITHOUT_NEW(Class, ...) KALVOREN_HANDLE_DEFINE_WITHOUT_NEW_WITH(pyRegisterClass, Class, __VA_ARGS__)
