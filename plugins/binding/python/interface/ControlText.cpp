#include "interface/ControlKind.h"
#include "interface/ControlMembers.h"

namespace Kalvoren {

namespace {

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
	method<"ControlText::setFontColor">(memberForm<"(const Color color) -> void", "O", &ControlText::setFontColor>()),
	accessor<"getFontColor", "(void) -> const Color", "font_color">(memberCall<&ControlText::getFontColor>),
	method<"ControlText::setFontSize">(memberForm<"(uint32_t size) -> bool", "I", &ControlText::setFontSize>()),
	accessor<"getFontSize", "(void) -> uint32_t", "font_size">(memberCall<&ControlText::getFontSize>),
	method<"ControlText::setFontStyle">(memberForm<"(const FontStyle style) -> bool", "O", &ControlText::setFontStyle>()),
	accessor<"getFontStyleConst", "(void) -> const FontStyle", "font_style_const">(memberCall<&ControlText::getFontStyleConst>),
	accessor<"getFontStyle", "(void) -> FontStyle", "font_style">(memberCall<&ControlText::getFontStyle>),
	method<"ControlText::setFontAlign">(memberForm<"(Control.Align align) -> void", "I", &ControlText::setFontAlign>()),
	accessor<"getFontAlign", "(void) -> Control::Align", "font_align">(memberCall<&ControlText::getFontAlign>),
	controlAlignTests<ControlText, "ControlText::hasFontAlign", "ControlText::hasFontAligns", &ControlText::getFontAlign>(),
	textSetter<"ControlText::setText", ControlText>([](ControlText &control, const auto &text) { control.setText(text); }),
	accessor<"getText", "(void) -> String", "text">(memberCall<&ControlText::getText>),
	accessor<"getCanvasText", "(void) -> CanvasText", "canvas_text">(memberCall<&ControlText::getCanvasText>));

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(ControlText, {.init = ControlText_init, .methods = ControlText_members.methods, .getsets = ControlText_members.getsets})
