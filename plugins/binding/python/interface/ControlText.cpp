/*
 * Exposes ControlText to Python: font, alignment and text settings, along with the drawing
 * settings that come from a shared helper. The helper is instantiated for ControlText under a
 * short alias, and each of its entries is given the full method name to use. Most setters return
 * nothing, but setFontSize and setFontStyle pass a bool from the C++ call back to the script. The
 * font style has two getters, one returning a const FontStyle and one a mutable one, each with its
 * own property.
 */
#include "interface/ControlKind.h"
#include "interface/ControlMembers.h"

namespace Kalvoren {

namespace {

// No form is passed, so every signature this constructor accepts comes from textControlConstructor
// itself. A change to that helper therefore changes this constructor directly, as well as the
// slider's, which adds forms of its own.
constexpr initproc ControlText_init = textControlConstructor<ControlText>();

using Drawing = ControlDrawing<ControlText>;

// The text kinds reach every member here through their ControlText part.
constexpr auto ControlText_members = classMembers(familyUpcast<ControlText>(),
	Drawing::mode<"ControlText::setMode">(),
	Drawing::pipeline<"ControlText::setPipeline">(),
	Drawing::color<"ControlText::setColor">(),
	Drawing::filter<"ControlText::setFilter">(),
	Drawing::anisotropy<"ControlText::setAnisotropy">(),
	Drawing::blend<"ControlText::setBlend">(),
	method<"ControlText::setFontName">(overload<"(const char* name) -> void", "s">([](ControlText &text, const char *name) { text.setFontName(name); }),
		overload<"(const String name) -> void", "O">([](ControlText &text, const String &name) { text.setFontName(name); })),
	accessor<"getFontName", "(void) -> String", "font_name">(memberCall<&ControlText::getFontName>),
	method<"ControlText::setFontColor">(
		overload<"(const Color color) -> void", "O">([](ControlText &text, const Color &color) { text.setFontColor(color); })),
	accessor<"getFontColor", "(void) -> const Color", "font_color">(memberCall<&ControlText::getFontColor>),
	method<"ControlText::setFontSize">(
		overload<"(uint32_t size) -> bool", "I">([](ControlText &text, uint32_t size) { return text.setFontSize(size); })),
	accessor<"getFontSize", "(void) -> uint32_t", "font_size">(memberCall<&ControlText::getFontSize>),
	method<"ControlText::setFontStyle">(
		overload<"(const FontStyle style) -> bool", "O">([](ControlText &text, const FontStyle &style) { return text.setFontStyle(style); })),
	accessor<"getFontStyleConst", "(void) -> const FontStyle", "font_style_const">(memberCall<&ControlText::getFontStyleConst>),
	accessor<"getFontStyle", "(void) -> FontStyle", "font_style">(memberCall<&ControlText::getFontStyle>),
	method<"ControlText::setFontAlign">(
		overload<"(Control.Align align) -> void", "I">([](ControlText &text, Control::Align align) { text.setFontAlign(align); })),
	accessor<"getFontAlign", "(void) -> Control::Align", "font_align">(memberCall<&ControlText::getFontAlign>),
	controlAlignTests<ControlText, "ControlText::hasFontAlign", "ControlText::hasFontAligns", &ControlText::getFontAlign>(),
	textSetter<"ControlText::setText", ControlText>([](ControlText &control, const auto &text) { control.setText(text); }),
	accessor<"getText", "(void) -> String", "text">(memberCall<&ControlText::getText>),
	accessor<"getCanvasText", "(void) -> CanvasText", "canvas_text">(memberCall<&ControlText::getCanvasText>));

} // namespace

} // namespace Kalvoren

// Both constants are constexpr, so they are ready before any run-time initialization and the type
// definition can use them whatever the order of start-up.
KALVOREN_HANDLE_DEFINE(ControlText, {.init = ControlText_init, .methods = ControlText_members.methods, .getsets = ControlText_members.getsets})
