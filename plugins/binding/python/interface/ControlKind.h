// The constructor forms that several control classes share, each stated once, and the text setter
// of the text kinds. A class's constructor lists its forms in its own order; the frame
// (runtime/Family.h) puts the conversion from a base's family and "(void)" before them.
#pragma once

#include "interface/Control.h"
#include "runtime/Wrapper.h"
#include "system/String.h"

namespace Kalvoren {

template <class Kind> constexpr auto parentForm() {
	return overload<"(Control* parent)", "O">([](Control *parent) { return Kind(parent); });
}

// A text control's own text, as UTF-8 or as a String object.
template <class Kind> constexpr auto textForm() {
	return overload<"(Control* parent, const char* text)", "Os">([](Control *parent, const char *text) { return Kind(parent, text); });
}
template <class Kind> constexpr auto stringForm() {
	return overload<"(Control* parent, const String text)", "OO">([](Control *parent, const String &text) { return Kind(parent, text); });
}

// A column layout: its number of columns, and the spacing between the controls.
template <class Kind> constexpr auto columnsForm() {
	return overload<"(Control* parent, uint32_t columns)", "OI">([](Control *parent, uint32_t columns) { return Kind(parent, columns); });
}
template <class Kind> constexpr auto spacingForm() {
	return overload<"(Control* parent, uint32_t columns, float32_t x, float32_t y)", "OIff">(
		[](Control *parent, uint32_t columns, float32_t x, float32_t y) { return Kind(parent, columns, x, y); });
}

// A control under a parent with an optional text, then the kind's own forms.
template <class Kind, class... Forms> constexpr initproc textControlConstructor(Forms... forms) {
	return familyConstructor<Kind>(parentForm<Kind>(), textForm<Kind>(), stringForm<Kind>(), forms...);
}

// A text setter of the engine's two forms, called by Set(control, text) with the UTF-8 text or
// the String: a str takes the first form, a String object the second.
template <FixedString Head, class Kind, class Set> constexpr MethodDef textSetter(Set) {
	return method<Head>(overload<"(const char* text) -> void", "s">([](Kind &control, const char *text) { Set{}(control, text); }),
		overload<"(const String text) -> void", "O">([](Kind &control, const String &text) { Set{}(control, text); }));
}

} // namespace Kalvoren
