/*
 * Publishes CanvasText to Python, with its text, font settings and position. Text and font name
 * can each be given as a plain string or as the engine's String, and the constructor offers the
 * same choice. Getters appear both as methods and as attributes.
 */
#include "interface/CanvasKind.h"

namespace Kalvoren {

namespace {

// The two forms differ in the second argument: a Python str fits "s" and reaches the engine as
// const char*, while a String object does not fit "s" and is taken by the "OO" form. Both need the
// text, so there is no form here with the canvas alone.
constexpr initproc CanvasText_init = canvasKindConstructor<CanvasText>(
	overload<"(Canvas canvas, const char* text)", "Os">([](Canvas &canvas, const char *text) { return CanvasText(canvas, text); }),
	overload<"(Canvas canvas, const String text)", "OO">([](Canvas &canvas, const String &text) { return CanvasText(canvas, text); }));

// The font setters answer the engine's bool, which the wrappers give unchanged.
constexpr auto CanvasText_members = classMembers(familyUpcast<CanvasText>(),
	textSetter<"CanvasText::setFontName", "(const char* name) -> void", "(const String name) -> void", CanvasText, &CanvasText::setFontName,
		&CanvasText::setFontName>(),
	accessor<"getFontName", "(void) -> String", "font_name">(memberCall<&CanvasText::getFontName>),
	memberMethod<"CanvasText::setFontColor", "(const Color color) -> void", "O", &CanvasText::setFontColor>(),
	accessor<"getFontColor", "(void) -> Color", "font_color">(memberCall<&CanvasText::getFontColor>),
	memberMethod<"CanvasText::setFontSize", "(uint32_t scale) -> bool", "I", &CanvasText::setFontSize>(),
	accessor<"getFontSize", "(void) -> uint32_t", "font_size">(memberCall<&CanvasText::getFontSize>),
	memberMethod<"CanvasText::setFontScale", "(uint32_t scale) -> bool", "I", &CanvasText::setFontScale>(),
	accessor<"getFontScale", "(void) -> uint32_t", "font_scale">(memberCall<&CanvasText::getFontScale>),
	memberMethod<"CanvasText::setFontStyle", "(const FontStyle style) -> bool", "O", &CanvasText::setFontStyle>(),
	accessor<"getFontStyleConst", "(void) -> FontStyle", "font_style_const">(memberCall<&CanvasText::getFontStyleConst>),
	accessor<"getFontStyle", "(void) -> FontStyle", "font_style">(memberCall<&CanvasText::getFontStyle>),
	positionSetter<"CanvasText::setPosition", CanvasText, &CanvasText::setPosition, &CanvasText::setPosition>(),
	accessor<"getPosition", "(void) -> Vector3f", "position">(memberCall<&CanvasText::getPosition>),
	textSetter<"CanvasText::setText", "(const char* text) -> void", "(const String text) -> void", CanvasText, &CanvasText::setText,
		&CanvasText::setText>(),
	accessor<"getText", "(void) -> String", "text">(memberCall<&CanvasText::getText>),
	method<"CanvasText::clearBatches">(overload<"(void) -> void">(memberCall<&CanvasText::clearBatches>)));

} // namespace

} // namespace Kalvoren

// In the tables passed here, setFontSize, setFontScale and setFontStyle return bool while
// setFontColor and setFontName return nothing, so a script can test just the first three.
// getFontStyle and getFontStyleConst stay separate entries with separate attributes, font_style
// and font_style_const.
KALVOREN_HANDLE_DEFINE(CanvasText, {.init = CanvasText_init, .methods = CanvasText_members.methods, .getsets = CanvasText_members.getsets})
