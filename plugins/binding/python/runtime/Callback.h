// Callback setters as rows. A setter of any class is one row: its head, the name of its callback
// type (as its line shows it) and the engine setter, whose parameter names the callback's
// signature:
//
//	callbackSetter<"Window::setMousePressedCallback", "Window.MousePressedCallback", &Window::setMousePressedCallback>(),
//	callbackSetter<"ControlRect::setClicked2Callback", "ControlRect.ClickedCallback", &ControlRect::setClicked2Callback>(),
//
// The setter takes one callable, by position or as the keyword func, binds it for good through the
// trampoline of its signature (runtime/Trampoline.h) and hands the engine its Function; anything
// that is not callable, None included, fails the one line "(const <Type> func) -> void" and the
// setter raises "<Class>::set<Name>Callback(): unknown arguments:" with it, the engine's callback
// unchanged. A fourth argument gives the callback's own argument conversion:
//
//	callbackSetter<"Window::setFileDroppedCallback", "Window.FileDroppedCallback", &Window::setFileDroppedCallback,
//		PyCallbackTextArguments<fileName>>(),
//
// A method that takes a callback beside other arguments (a pipeline and its draw callback, a menu
// item and its click) states the Function<S> parameter in an ordinary overload: the callable test
// is then part of matching that form.
#pragma once

#include "runtime/FixedString.h"
#include "runtime/Trampoline.h"
#include "runtime/Wrapper.h"

#include <type_traits>

namespace Kalvoren {

namespace CallbackDetail {

template <class Setter> struct SetterOf;
template <class Class, class Result, class Signature> struct SetterOf<Result (Class::*)(const Function<Signature> &)> {
	using Receiver = Class;
	using Callback = Signature;
};

consteval bool endsWith(const char *text, size_t length, const char *tail, size_t tail_length) {
	if(length < tail_length) return false;
	for(size_t i = 0; i < tail_length; i++) {
		if(text[length - tail_length + i] != tail[i]) return false;
	}
	return true;
}

// "<Class>::set<Name>Callback" and "<Class>.<Name>Callback"
template <FixedString Head, FixedString Type> consteval bool isSetterRow() {
	size_t name = WrapperDetail::nameOffset<Head>();
	bool setter = name != 0 && Head.text[name] == 's' && Head.text[name + 1] == 'e' && Head.text[name + 2] == 't' &&
		endsWith(Head.text, Head.length(), "Callback", 8);
	bool dotted = false;
	for(size_t i = 0; i < Type.length(); i++) dotted = dotted || Type.text[i] == '.';
	return setter && dotted && endsWith(Type.text, Type.length(), "Callback", 8);
}

} // namespace CallbackDetail

template <FixedString Head, FixedString Type, auto Set, class Conversion = PyCallbackArguments> constexpr MethodDef callbackSetter() {
	static_assert(CallbackDetail::isSetterRow<Head, Type>(), "a setter row is \"<Class>::set<Name>Callback\" with its type \"<Class>.<Name>Callback\"");
	using Setter = CallbackDetail::SetterOf<decltype(Set)>;
	using Signature = typename Setter::Callback;
	using Param = std::conditional_t<std::is_same_v<Conversion, PyCallbackArguments>, Function<Signature>, PyConvertedCallback<Signature, Conversion>>;
	return method<Head>(overload<join<"(const ", Type, " func) -> void">(), "O">(
		[](typename Setter::Receiver &object, const Param &func) { (object.*Set)(func); }));
}

} // namespace Kalvoren
