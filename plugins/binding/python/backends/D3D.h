// What the Direct3D 12 and Direct3D 11 views state alike.
#pragma once

#include "backends/Backend.h"

#include <type_traits>

namespace Kalvoren {

// The class and value of a setter: D3D12Surface and size_t for &D3D12Surface::setRenderTargetView.
template <class Member> struct SetterClass;
template <class Class, class Arg> struct SetterClass<void (Class::*)(Arg)> {
	using Type = Class;
	using Value = Arg;
};

// A setter of one native value, "(<Param>) -> void" with "n". A value the engine declares as an
// integer (a descriptor handle) is read by the address rule too, so every value a getter returns
// can be passed back.
template <auto Setter, FixedString Method, FixedString Param> PyMethodDef nativeSetter() {
	using View = typename SetterClass<decltype(Setter)>::Type;
	using Value = typename SetterClass<decltype(Setter)>::Value;
	return method<join<viewName<View>, "::", Method>()>(overload<join<"(", Param, ") -> void">(), "n">([](View &view, void *value) {
		if constexpr(std::is_pointer_v<Value>) (view.*Setter)(static_cast<Value>(value));
		else (view.*Setter)(nativeValue<Value>(value));
	}));
}

// The two statics of a context: getProcAddress and error.
template <class View> struct ContextStatics {
	static PyMethodDef getProcAddress() {
		return staticMethod<join<viewName<View>, "::getProcAddress">()>(
			overload<"(const char* name) -> void*", "s">([](const char *name) { return View::getProcAddress(name); }));
	}
	static PyMethodDef error() {
		return staticMethod<join<viewName<View>, "::error">()>(
			overload<"(uint32_t result) -> bool", "I">([](uint32_t result) { return View::error(result); }));
	}
};

} // namespace Kalvoren
