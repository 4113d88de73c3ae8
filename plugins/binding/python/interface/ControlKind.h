// The constructor forms and members that several control classes share, each stated once. A
// class's constructor lists its forms in its own order; the frame (runtime/Family.h) puts the
// conversion from a base's family and "(void)" before them. A shared member takes its head from
// the class file, where it is written out.
#pragma once

#include "interface/Control.h"
#include "runtime/Accessor.h"
#include "runtime/Wrapper.h"
#include "system/String.h"
#include "values/Color.h"
#include "values/MathTypes.h"
#include "values/Style.h"

#include <tuple>

namespace Kalvoren {

template <class Kind> auto parentForm() {
	return overload<"(Control* parent)", "O">([](Control *parent) { return Kind(parent); });
}

// A text control's own text, as UTF-8 or as a String object.
template <class Kind> auto textForm() {
	return overload<"(Control* parent, const char* text)", "Os">([](Control *parent, const char *text) { return Kind(parent, text); });
}
template <class Kind> auto stringForm() {
	return overload<"(Control* parent, const String text)", "OO">([](Control *parent, const String &text) { return Kind(parent, text); });
}

// A column layout: its number of columns, and the spacing between the controls.
template <class Kind> auto columnsForm() {
	return overload<"(Control* parent, uint32_t columns)", "OI">([](Control *parent, uint32_t columns) { return Kind(parent, columns); });
}
template <class Kind> auto spacingForm() {
	return overload<"(Control* parent, uint32_t columns, float32_t x, float32_t y)", "OIff">(
		[](Control *parent, uint32_t columns, float32_t x, float32_t y) { return Kind(parent, columns, x, y); });
}

// A control under a parent with an optional text, then the kind's own forms.
template <class Kind, class... Forms> initproc textControlConstructor(Forms... forms) {
	return familyConstructor<Kind>(parentForm<Kind>(), textForm<Kind>(), stringForm<Kind>(), forms...);
}

// The control class that declares a member.
template <class Member> struct ControlMember;
template <class Result, class Kind, class... Args> struct ControlMember<Result (Kind::*)(Args...)> {
	using Class = Kind;
};
template <class Result, class Kind, class... Args> struct ControlMember<Result (Kind::*)(Args...) const> {
	using Class = Kind;
};

// A text setter of the engine's two forms, called by Set(control, text) with the UTF-8 text or
// the String: a str takes the first form, a String object the second.
template <FixedString Head, class Kind, class Set> PyMethodDef textSetter(Set) {
	return method<Head>(overload<"(const char* text) -> void", "s">([](Kind &control, const char *text) { Set{}(control, text); }),
		overload<"(const String text) -> void", "O">([](Kind &control, const String &text) { Set{}(control, text); }));
}

// A colour setter: exactly a Color.
template <auto Set> auto colorForm() {
	using Kind = typename ControlMember<decltype(Set)>::Class;
	return overload<"(const Color color) -> void", "O">([](Kind &control, const Color &color) { (control.*Set)(color); });
}

// The tests of an alignment getter's flags: any of them set, and all of them set.
template <auto Get> auto anyAlignForm() {
	using Kind = typename ControlMember<decltype(Get)>::Class;
	return overload<"(Control.Align align) -> bool", "I">([](Kind &control, Control::Align align) { return ((control.*Get)() & align) != 0; });
}
template <auto Get> auto allAlignsForm() {
	using Kind = typename ControlMember<decltype(Get)>::Class;
	return overload<"(Control.Align aligns) -> bool", "I">(
		[](Kind &control, Control::Align aligns) { return ((control.*Get)() & aligns) == aligns; });
}

// The stroke and gradient styles of a button, a group or a rectangle: each setter, then its
// copy from the const getter and its copy from the mutable one.
template <class Kind, FixedString StrokeHead, FixedString GradientHead> auto styleMembers() {
	return std::tuple{
		method<StrokeHead>(overload<"(const StrokeStyle style) -> void", "O">([](Kind &control, const StrokeStyle &style) { control.setStrokeStyle(style); })),
		accessor<"getStrokeStyleConst", "(void) -> const StrokeStyle", "stroke_style_const">(memberCall<&Kind::getStrokeStyleConst>),
		accessor<"getStrokeStyle", "(void) -> StrokeStyle", "stroke_style">(memberCall<&Kind::getStrokeStyle>),
		method<GradientHead>(
			overload<"(const GradientStyle style) -> void", "O">([](Kind &control, const GradientStyle &style) { control.setGradientStyle(style); })),
		accessor<"getGradientStyleConst", "(void) -> const GradientStyle", "gradient_style_const">(memberCall<&Kind::getGradientStyleConst>),
		accessor<"getGradientStyle", "(void) -> GradientStyle", "gradient_style">(memberCall<&Kind::getGradientStyle>),
	};
}

// The column layout of a grid, a panel, a group or an area: columns, the spacing as two floats or
// a Vector2f, the ratio of a column, and the size of the controls laid out.
template <class Kind, FixedString ColumnsHead, FixedString SpacingHead, FixedString SetRatioHead, FixedString GetRatioHead> auto columnMembers() {
	return std::tuple{
		method<ColumnsHead>(overload<"(uint32_t columns) -> void", "I">([](Kind &control, uint32_t columns) { control.setColumns(columns); })),
		accessor<"getColumns", "(void) -> uint32_t", "columns">(memberCall<&Kind::getColumns>),
		method<SpacingHead>(overload<"(float32_t x, float32_t y) -> void", "ff">([](Kind &control, float32_t x, float32_t y) { control.setSpacing(x, y); }),
			overload<"(const Vector2f spacing) -> void", "O">([](Kind &control, const Vector2f &spacing) { control.setSpacing(spacing); })),
		accessor<"getSpacing", "(void) -> const Vector2f", "spacing">(memberCall<&Kind::getSpacing>),
		method<SetRatioHead>(overload<"(uint32_t index, float32_t ratio) -> void", "If">(
			[](Kind &control, uint32_t index, float32_t ratio) { control.setColumnRatio(index, ratio); })),
		method<GetRatioHead>(overload<"(uint32_t index) -> float32_t", "I">([](Kind &control, uint32_t index) { return control.getColumnRatio(index); })),
		accessor<"getControlsSize", "(void) -> const Vector2f", "controls_size">(memberCall<&Kind::getControlsSize>),
	};
}

} // namespace Kalvoren
