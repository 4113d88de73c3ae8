// What the control classes' tables are made of, each shape stated once: a flag of the control
// without a property,
//
//	controlFlag<"ControlSplit::isVertical", &ControlSplit::isVertical>(),
//
// and the members that several classes share (the column layout of grids, panels, groups and areas,
// the drawing settings of rectangles and texts, the stroke and gradient styles, the tests of an
// alignment), as blocks: tuples of methods and accessor rows for classMembers (runtime/Accessor.h),
// placed where the class's table has them. The class file gives the head of every method with
// arguments as a literal, so that a search for the text of its TypeError finds the class file; the
// block checks that the head names its method:
//
//	ControlDrawing<ControlRect>::mode<"ControlRect::setMode">(),
//	controlColumns<ControlGrid, "ControlGrid::setColumns", "ControlGrid::setSpacing", "ControlGrid::setColumnRatio",
//		"ControlGrid::getColumnRatio">(),
#pragma once

#include "graphics/Command.h"
#include "graphics/Pipeline.h"
#include "interface/Control.h"
#include "runtime/Accessor.h"
#include "runtime/Callback.h"
#include "runtime/Wrapper.h"
#include "values/Color.h"
#include "values/MathTypes.h"
#include "values/Style.h"

#include <tuple>

namespace Kalvoren {

// A flag of the control without a property.
template <FixedString Head, auto Member> constexpr MethodDef controlFlag() { return method<Head>(overload<"(void) -> bool">(memberCall<Member>)); }

// The head, once it is checked to name the method: "ControlGrid::setColumns" for "setColumns".
template <FixedString Head, FixedString Method> consteval auto controlHead() {
	constexpr size_t offset = WrapperDetail::nameOffset<Head>();
	static_assert(offset != 0 && WrapperDetail::sameText(Method.text, Method.length(), Head.text + offset),
		"the head names the method that the block makes");
	return Head;
}

// hasX: the alignment that Get reads shares a bit with the argument (so never for 0); hasXs: every
// bit of the argument is set in it (so always for 0).
template <class Class, FixedString HasOne, FixedString HasAll, Control::Align (Class::*Get)() const> constexpr auto controlAlignTests() {
	return std::tuple{
		method<HasOne>(overload<"(Control.Align align) -> bool", "I">(
			[](Class &object, Control::Align align) { return ((object.*Get)() & align) != 0; })),
		method<HasAll>(overload<"(Control.Align aligns) -> bool", "I">(
			[](Class &object, Control::Align aligns) { return ((object.*Get)() & aligns) == aligns; }))};
}

// The column layout: columns, the spacing between the controls, a ratio per column and the size
// the controls take.
template <class Class, FixedString SetColumns, FixedString SetSpacing, FixedString SetColumnRatio, FixedString GetColumnRatio>
constexpr auto controlColumns() {
	return std::tuple{
		method<controlHead<SetColumns, "setColumns">()>(
			overload<"(uint32_t columns) -> void", "I">([](Class &object, uint32_t columns) { object.setColumns(columns); })),
		accessor<"getColumns", "(void) -> uint32_t", "columns">(memberCall<&Class::getColumns>),
		method<controlHead<SetSpacing, "setSpacing">()>(
			overload<"(float32_t x, float32_t y) -> void", "ff">([](Class &object, float32_t x, float32_t y) { object.setSpacing(x, y); }),
			overload<"(const Vector2f spacing) -> void", "O">([](Class &object, const Vector2f &spacing) { object.setSpacing(spacing); })),
		accessor<"getSpacing", "(void) -> const Vector2f", "spacing">(memberCall<&Class::getSpacing>),
		method<controlHead<SetColumnRatio, "setColumnRatio">()>(
			overload<"(uint32_t index, float32_t ratio) -> void", "If">(
				[](Class &object, uint32_t index, float32_t ratio) { object.setColumnRatio(index, ratio); })),
		method<controlHead<GetColumnRatio, "getColumnRatio">()>(
			overload<"(uint32_t index) -> float32_t", "I">([](Class &object, uint32_t index) { return object.getColumnRatio(index); })),
		accessor<"getControlsSize", "(void) -> const Vector2f", "controls_size">(memberCall<&Class::getControlsSize>)};
}

// The stroke and gradient styles, each with its constant getter and its getter of the control's
// own (both give a copy).
template <class Class, FixedString SetStroke, FixedString SetGradient> constexpr auto controlStyles() {
	return std::tuple{
		method<controlHead<SetStroke, "setStrokeStyle">()>(
			overload<"(const StrokeStyle style) -> void", "O">([](Class &object, const StrokeStyle &style) { object.setStrokeStyle(style); })),
		accessor<"getStrokeStyleConst", "(void) -> const StrokeStyle", "stroke_style_const">(memberCall<&Class::getStrokeStyleConst>),
		accessor<"getStrokeStyle", "(void) -> StrokeStyle", "stroke_style">(memberCall<&Class::getStrokeStyle>),
		method<controlHead<SetGradient, "setGradientStyle">()>(
			overload<"(const GradientStyle style) -> void", "O">([](Class &object, const GradientStyle &style) { object.setGradientStyle(style); })),
		accessor<"getGradientStyleConst", "(void) -> const GradientStyle", "gradient_style_const">(memberCall<&Class::getGradientStyleConst>),
		accessor<"getGradientStyle", "(void) -> GradientStyle", "gradient_style">(memberCall<&Class::getGradientStyle>)};
}

// How a rectangle or a text is drawn: its mode, pipeline, colour, filter, anisotropy and blending.
template <class Class> struct ControlDrawing {
	template <FixedString SetMode> static constexpr auto mode() {
		return std::tuple{method<controlHead<SetMode, "setMode">()>(
			overload<"(CanvasElement.Mode mode) -> void", "I">([](Class &object, CanvasElement::Mode mode) { object.setMode(mode); })),
			accessor<"getMode", "(void) -> CanvasElement::Mode", "mode">(memberCall<&Class::getMode>)};
	}

	// The draw callback comes with the pipeline or not at all: a func that is not callable fails
	// the first form, and the second refuses two arguments.
	template <FixedString SetPipeline> static constexpr auto pipeline() {
		return std::tuple{
			method<controlHead<SetPipeline, "setPipeline">()>(
				overload<"(Pipeline pipeline, const CanvasElement.DrawCallback func) -> void", "OO">(
					[](Class &object, Pipeline &pipeline, const CanvasElement::DrawCallback &func) { object.setPipeline(pipeline, func); }),
				overload<"(Pipeline pipeline) -> void", "O">([](Class &object, Pipeline &pipeline) { object.setPipeline(pipeline); })),
			accessor<"getPipeline", "(void) -> Pipeline", "pipeline">(memberCall<&Class::getPipeline>)};
	}

	template <FixedString SetColor> static constexpr auto color() {
		return std::tuple{method<controlHead<SetColor, "setColor">()>(
							  overload<"(float32_t r, float32_t g, float32_t b, float32_t a) -> void", "ffff">(
								  [](Class &object, float32_t r, float32_t g, float32_t b, float32_t a) { object.setColor(r, g, b, a); }),
							  overload<"(const Color color) -> void", "O">([](Class &object, const Color &color) { object.setColor(color); })),
			accessor<"getColor", "(void) -> const Color", "color">(memberCall<&Class::getColor>)};
	}

	template <FixedString SetFilter> static constexpr auto filter() {
		return std::tuple{method<controlHead<SetFilter, "setFilter">()>(
			overload<"(Sampler.Filter filter) -> void", "I">([](Class &object, Sampler::Filter filter) { object.setFilter(filter); })),
			accessor<"getFilter", "(void) -> Sampler::Filter", "filter">(memberCall<&Class::getFilter>)};
	}

	template <FixedString SetAnisotropy> static constexpr auto anisotropy() {
		return std::tuple{method<controlHead<SetAnisotropy, "setAnisotropy">()>(
			overload<"(uint32_t anisotropy) -> void", "I">([](Class &object, uint32_t anisotropy) { object.setAnisotropy(anisotropy); })),
			accessor<"getAnisotropy", "(void) -> uint32_t", "anisotropy">(memberCall<&Class::getAnisotropy>)};
	}

	template <FixedString SetBlend> static constexpr auto blend() {
		return std::tuple{
			method<controlHead<SetBlend, "setBlend">()>(
				overload<"(Pipeline.BlendOp op, Pipeline.BlendFunc src, Pipeline.BlendFunc dest) -> void", "III">(
					[](Class &object, Pipeline::BlendOp op, Pipeline::BlendFunc src, Pipeline::BlendFunc dest) { object.setBlend(op, src, dest); })),
			accessor<"getBlendOp", "(void) -> Pipeline::BlendOp", "blend_op">(memberCall<&Class::getBlendOp>),
			accessor<"getBlendSrcFunc", "(void) -> Pipeline::BlendFunc", "blend_src_func">(memberCall<&Class::getBlendSrcFunc>),
			accessor<"getBlendDestFunc", "(void) -> Pipeline::BlendFunc", "blend_dest_func">(memberCall<&Class::getBlendDestFunc>)};
	}
};

} // namespace Kalvoren
