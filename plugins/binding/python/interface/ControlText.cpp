#include "interface/Callbacks.h"
#include "interface/ControlKind.h"

#include "graphics/Pipeline.h"

namespace Kalvoren {

namespace {

const initproc ControlText_init = textControlConstructor<ControlText>();

// The text kinds reach every member here through their ControlText part.
const auto ControlText_members = classMembers(familyUpcast<ControlText>(),
	method<"ControlText::setMode">(overload<"(CanvasElement.Mode mode) -> void", "I">([](ControlText &text, CanvasElement::Mode mode) { text.setMode(mode); })),
	accessor<"getMode", "(void) -> CanvasElement::Mode", "mode">(memberCall<&ControlText::getMode>),
	method<"ControlText::setPipeline">(overload<"(Pipeline pipeline, const CanvasElement.DrawCallback func) -> void", "OO">(
										   [](ControlText &text, Pipeline &pipeline, const InterfaceFunction<"CanvasElement.DrawCallback"> &func) {
											   text.setPipeline(pipeline, func);
										   }),
		overload<"(Pipeline pipeline) -> void", "O">([](ControlText &text, Pipeline &pipeline) { text.setPipeline(pipeline); })),
	accessor<"getPipeline", "(void) -> Pipeline", "pipeline">(memberCall<&ControlText::getPipeline>),
	method<"ControlText::setColor">(overload<"(float32_t r, float32_t g, float32_t b, float32_t a) -> void", "ffff">(
										[](ControlText &text, float32_t r, float32_t g, float32_t b, float32_t a) { text.setColor(r, g, b, a); }),
		overload<"(const Color color) -> void", "O">([](ControlText &text, const Color &color) { text.setColor(color); })),
	accessor<"getColor", "(void) -> const Color", "color">(memberCall<&ControlText::getColor>),
	method<"ControlText::setFilter">(overload<"(Sampler.Filter filter) -> void", "I">([](ControlText &text, Sampler::Filter filter) { text.setFilter(filter); })),
	accessor<"getFilter", "(void) -> Sampler::Filter", "filter">(memberCall<&ControlText::getFilter>),
	method<"ControlText::setAnisotropy">(
		overload<"(uint32_t anisotropy) -> void", "I">([](ControlText &text, uint32_t anisotropy) { text.setAnisotropy(anisotropy); })),
	accessor<"getAnisotropy", "(void) -> uint32_t", "anisotropy">(memberCall<&ControlText::getAnisotropy>),
	method<"ControlText::setBlend">(overload<"(Pipeline.BlendOp op, Pipeline.BlendFunc src, Pipeline.BlendFunc dest) -> void", "III">(
		[](ControlText &text, Pipeline::BlendOp op, Pipeline::BlendFunc src, Pipeline::BlendFunc dest) { text.setBlend(op, src, dest); })),
	accessor<"getBlendOp", "(void) -> Pipeline::BlendOp", "blend_op">(memberCall<&ControlText::getBlendOp>),
	accessor<"getBlendSrcFunc", "(void) -> Pipeline::BlendFunc", "blend_src_func">(memberCall<&ControlText::getBlendSrcFunc>),
	accessor<"getBlendDestFunc", "(void) -> Pipeline::BlendFunc", "blend_dest_func">(memberCall<&ControlText::getBlendDestFunc>),
	method<"ControlText::setFontName">(overload<"(const char* name) -> void", "s">([](ControlText &text, const char *name) { text.setFontName(name); }),
		overload<"(const String name) -> void", "O">([](ControlText &text, const String &name) { text.setFontName(name); })),
	accessor<"getFontName", "(void) -> String", "font_name">(memberCall<&ControlText::getFontName>),
	method<"ControlText::setFontColor">(colorForm<&ControlText::setFontColor>()),
	accessor<"getFontColor", "(void) -> const Color", "font_color">(memberCall<&ControlText::getFontColor>),
	method<"ControlText::setFontSize">(overload<"(uint32_t size) -> bool", "I">([](ControlText &text, uint32_t size) { return text.setFontSize(size); })),
	accessor<"getFontSize", "(void) -> uint32_t", "font_size">(memberCall<&ControlText::getFontSize>),
	method<"ControlText::setFontStyle">(
		overload<"(const FontStyle style) -> bool", "O">([](ControlText &text, const FontStyle &style) { return text.setFontStyle(style); })),
	accessor<"getFontStyleConst", "(void) -> const FontStyle", "font_style_const">(memberCall<&ControlText::getFontStyleConst>),
	accessor<"getFontStyle", "(void) -> FontStyle", "font_style">(memberCall<&ControlText::getFontStyle>),
	method<"ControlText::setFontAlign">(overload<"(Control.Align align) -> void", "I">([](ControlText &text, Control::Align align) { text.setFontAlign(align); })),
	accessor<"getFontAlign", "(void) -> Control::Align", "font_align">(memberCall<&ControlText::getFontAlign>),
	method<"ControlText::hasFontAlign">(anyAlignForm<&ControlText::getFontAlign>()),
	method<"ControlText::hasFontAligns">(allAlignsForm<&ControlText::getFontAlign>()),
	textSetter<"ControlText::setText", ControlText>([](ControlText &control, const auto &text) { control.setText(text); }),
	accessor<"getText", "(void) -> String", "text">(memberCall<&ControlText::getText>),
	accessor<"getCanvasText", "(void) -> CanvasText", "canvas_text">(memberCall<&ControlText::getCanvasText>));

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(ControlText, {.init = ControlText_init, .methods = ControlText_members.methods, .getsets = ControlText_members.getsets})
