// Families: a class that is a kind of its base class (VKBuffer of Buffer; ControlWindow of
// ControlDialog, itself of ControlPanel, down to Control) and shares one engine object with every
// object of its chain that the engine's conversions make. What such a class gets from its chain is
// stated here once:
//
// - the upcast getter to the direct base (getBuffer, getControlDialog): a new object of exactly the
//   base's type over the same engine object; the class's method table opens with it;
// - the conversion constructor: a call with exactly one positional argument, an object of the
//   family of one of the class's bases, and no keyword builds the class over the argument's engine
//   object, by the engine's conversion from that base's part of it (which gives an empty handle
//   when the engine object is not of the class); the bases are tested from the nearest outward, and
//   the TypeError text does not name the form;
// - the family equalPtr: True for every object of the chain's root family that holds the same
//   engine object; the record states it in place of the class's own.
//
// A base names the engine member of its upcast once, and each class of the family is declared
// with its base in place of KALVOREN_HANDLE_DECLARE:
//
//	KALVOREN_FAMILY_UPCAST(ControlPanel, getControlPanel)
//	KALVOREN_FAMILY_DECLARE(ControlDialog, ControlPanel)
//
//	constexpr MethodDef ControlDialog_methods[] = {familyUpcast<ControlDialog>(), method<"ControlDialog::...">(...)};
//	KALVOREN_HANDLE_DEFINE(ControlDialog, {.init = familyConstructor<ControlDialog>(
//		overload<"(Control* parent)", "O">([](Control *parent) { return ControlDialog(parent); })), .methods = ControlDialog_methods})
//
// After the conversion the constructor takes "(void)" whenever no positional argument is given
// (keywords alone are not looked at), then the class's own forms; its TypeError lists "(void)" and
// the own forms.
#pragma once

#include <Python.h>

#include "runtime/FixedString.h"
#include "runtime/HandleType.h"
#include "runtime/Wrapper.h"

#include <type_traits>

namespace Kalvoren {

// The upcast getter to Base that every class of a family derived from Base has: its name, and the
// engine member of that name that it calls. Specialised by KALVOREN_FAMILY_UPCAST.
template <class Base> struct FamilyUpcast;

// The root of a class's chain of bases.
template <class Class> struct FamilyRoot {
	using Type = Class;
};
template <class Class>
	requires(!std::is_void_v<typename HandleClass<Class>::Base>)
struct FamilyRoot<Class> : FamilyRoot<typename HandleClass<Class>::Base> {};

// Whether a class was declared with KALVOREN_FAMILY_DECLARE.
template <class Class> inline constexpr bool inFamily = !std::is_same_v<typename HandleEqualClass<Class>::Type, Class>;

// What a call with one positional argument and an empty keyword dictionary (Class(base, **{}))
// does: takes the forms, as any call with keywords does (the default), or converts.
enum class EmptyKeywords { Forms, Convert };

namespace FamilyDetail {

// The argument of the conversion, or null when the call is not the conversion's.
inline PyObject *conversionArgument(PyObject *args, PyObject *kwargs, EmptyKeywords empty) {
	if(args == nullptr || PyTuple_GET_SIZE(args) != 1) return nullptr;
	if(kwargs != nullptr && (empty == EmptyKeywords::Forms || PyDict_GET_SIZE(kwargs) != 0)) return nullptr;
	return PyTuple_GET_ITEM(args, 0);
}

// Builds the class from the part of the item that belongs to the first of its bases, from Ancestor
// outward, whose family the item is in: the constructor's result, or 1 when the item is in none.
template <class Class, class Ancestor> int convert(PyObject *self, PyObject *item) {
	if(PyType<Ancestor>::check(item)) {
		Ancestor *part = PyType<Ancestor>::self(item);
		if(part == nullptr) return -1;
		return PyType<Class>::place(self, [&] { return Class(*part); });
	}
	using Next = typename HandleClass<Ancestor>::Base;
	if constexpr(std::is_void_v<Next>) return 1;
	else return convert<Class, Next>(self, item);
}

} // namespace FamilyDetail

// The upcast getter of a class of a family, for the first entry of its method table.
template <class Class> constexpr MethodDef familyUpcast() {
	static_assert(inFamily<Class>, "the class is declared with KALVOREN_FAMILY_DECLARE");
	using Base = typename HandleClass<Class>::Base;
	PyCFunction get = [](PyObject *self, PyObject *) -> PyObject * {
		Class *object = PyType<Class>::self(self);
		if(object == nullptr) return nullptr;
		return PyType<Base>::make(FamilyUpcast<Base>::call(*object));
	};
	return {FamilyUpcast<Base>::name, get, METH_NOARGS, ""};
}

// The constructor of a class of a family: the conversion, "(void)", then the class's own forms.
template <class Class, EmptyKeywords Empty = EmptyKeywords::Forms, class... Forms> constexpr initproc familyConstructor(Forms...) {
	static_assert(inFamily<Class>, "the class is declared with KALVOREN_FAMILY_DECLARE");
	return [](PyObject *self, PyObject *args, PyObject *kwargs) -> int {
		if(PyObject *item = FamilyDetail::conversionArgument(args, kwargs, Empty)) {
			int status = FamilyDetail::convert<Class, typename HandleClass<Class>::Base>(self, item);
			if(status != 1) return status;
		}
		static constexpr FixedString<sizeof(HandleClass<Class>::name)> name{HandleClass<Class>::name};
		// No static initproc here: a function-local static of a template is one object in the whole
		// process, so the test build loaded beside the module would run the module's forms.
		return constructor<name>(overload<"(void)">([] { return Class(); }), Forms{}...)(self, args, kwargs);
	};
}

} // namespace Kalvoren

// The upcast getter to a base class, named after the engine member it calls.
#define KALVOREN_FAMILY_UPCAST(Base, Getter) \
	namespace Kalvoren { \
	template <> struct FamilyUpcast<Base> { \
		static constexpr char name[] = #Getter; \
		template <class Member> static Base call(Member &member) { return member.Getter(); } \
	}; \
	}

// A class of its base's family: KALVOREN_HANDLE_DECLARE, with the family's equalPtr.
#define KALVOREN_FAMILY_DECLARE(Class, Base) \
	namespace Kalvoren { \
	template <> struct HandleEqualClass<Class> { \
		using Type = typename FamilyRoot<Base>::Type; \
	}; \
	} \
	KALVOREN_HANDLE_DECLARE(Class, Base)
