/*
 * Builds the script type of ControlArea out of two compile-time pieces, the constructor with its
 * argument forms and the member list, and hands both to the handle definition at the end. A call
 * from a script is matched to an overload by its argument codes, its arguments become the C++
 * parameters of a small lambda, and the lambda makes one engine call on the area. Getters skip the
 * lambda and name the engine's member function directly. The binding keeps no state of its own
 * here: scale, steps, values and frames are read from the engine object at each call.
 */
#include "interface/ControlKind.h"
#include "interface/ControlMembers.h"
#include "values/Image.h"

namespace Kalvoren {

namespace {

// Four ways to construct an area: the shared parent, columns and spacing forms, and one of its own
// with two flags. In that form both flags are required, since its codes "Oii" have no optional
// part: ControlArea(parent, True, False) gives the parent object and the integers 1 and 0, which
// arrive as horizontal = true and vertical = false. The flags and the spacing form both put
// numbers after the parent, so keep the place of each form in the list when adding another; a
// number that fits two forms can otherwise reach a different constructor. The lambda returns the
// new area by value.
constexpr initproc ControlArea_init = familyConstructor<ControlArea>(parentForm<ControlArea>(), columnsForm<ControlArea>(),
	overload<"(Control* parent, bool horizontal, bool vertical)", "Oii">(
		[](Control *parent, bool horizontal, bool vertical) { return ControlArea(parent, horizontal, vertical); }),
	spacingForm<ControlArea>());

// Steps, values, frames and ranges are float64; the scale is float32. The scroll bars are full
// ControlScroll objects over the area's own.
constexpr auto ControlArea_members = classMembers(familyUpcast<ControlArea>(),
	method<"ControlArea::setAbsolute">(
		overload<"(bool absolute) -> void", "i">([](ControlArea &area, bool absolute) { area.setAbsolute(absolute); })),
	controlFlag<"ControlArea::isAbsolute", &ControlArea::isAbsolute>(),
	method<"ControlArea::setScalable">(
		overload<"(bool scalable) -> void", "i">([](ControlArea &area, bool scalable) { area.setScalable(scalable); })),
	controlFlag<"ControlArea::isScalable", &ControlArea::isScalable>(),
	method<"ControlArea::setScrollable">(
		overload<"(bool scrollable) -> void", "i">([](ControlArea &area, bool scrollable) { area.setScrollable(scrollable); })),
	controlFlag<"ControlArea::isScrollable", &ControlArea::isScrollable>(),
	method<"ControlArea::setScale">(overload<"(float32_t scale) -> void", "f">([](ControlArea &area, float32_t scale) { area.setScale(scale); })),
	accessor<"getScale", "(void) -> float32_t", "scale">(memberCall<&ControlArea::getScale>),
	method<"ControlArea::setScaleRange">(
		overload<"(float32_t min, float32_t max) -> void", "ff">(
			[](ControlArea &area, float32_t min, float32_t max) { area.setScaleRange(min, max); })),
	accessor<"getMinScale", "(void) -> float32_t", "min_scale">(memberCall<&ControlArea::getMinScale>),
	accessor<"getMaxScale", "(void) -> float32_t", "max_scale">(memberCall<&ControlArea::getMaxScale>),
	method<"ControlArea::setHorizontalStep">(
		overload<"(float64_t step) -> void", "d">([](ControlArea &area, float64_t step) { area.setHorizontalStep(step); })),
	method<"ControlArea::setVerticalStep">(
		overload<"(float64_t step) -> void", "d">([](ControlArea &area, float64_t step) { area.setVerticalStep(step); })),
	method<"ControlArea::setStep">(
		overload<"(float64_t horizontal, float64_t vertical) -> void", "dd">(
			[](ControlArea &area, float64_t horizontal, float64_t vertical) { area.setStep(horizontal, vertical); })),
	accessor<"getHorizontalStep", "(void) -> float64_t", "horizontal_step">(memberCall<&ControlArea::getHorizontalStep>),
	accessor<"getVerticalStep", "(void) -> float64_t", "vertical_step">(memberCall<&ControlArea::getVerticalStep>),
	method<"ControlArea::setHorizontalValue">(
		overload<"(float64_t value) -> void", "d">([](ControlArea &area, float64_t value) { area.setHorizontalValue(value); })),
	method<"ControlArea::setVerticalValue">(
		overload<"(float64_t value) -> void", "d">([](ControlArea &area, float64_t value) { area.setVerticalValue(value); })),
	method<"ControlArea::setValue">(
		overload<"(float64_t horizontal, float64_t vertical) -> void", "dd">(
			[](ControlArea &area, float64_t horizontal, float64_t vertical) { area.setValue(horizontal, vertical); })),
	accessor<"getHorizontalValue", "(void) -> float64_t", "horizontal_value">(memberCall<&ControlArea::getHorizontalValue>),
	accessor<"getVerticalValue", "(void) -> float64_t", "vertical_value">(memberCall<&ControlArea::getVerticalValue>),
	method<"ControlArea::setFrameAlign">(
		overload<"(Control.Align align) -> void", "I">([](ControlArea &area, Control::Align align) { area.setFrameAlign(align); })),
	accessor<"getFrameAlign", "(void) -> Control::Align", "frame_align">(memberCall<&ControlArea::getFrameAlign>),
	accessor<"getHorizontalFrame", "(void) -> float64_t", "horizontal_frame">(memberCall<&ControlArea::getHorizontalFrame>),
	accessor<"getVerticalFrame", "(void) -> float64_t", "vertical_frame">(memberCall<&ControlArea::getVerticalFrame>),
	accessor<"getHorizontalRange", "(void) -> float64_t", "horizontal_range">(memberCall<&ControlArea::getHorizontalRange>),
	accessor<"getVerticalRange", "(void) -> float64_t", "vertical_range">(memberCall<&ControlArea::getVerticalRange>),
	method<"ControlArea::setHorizontalEnabled">(
		overload<"(bool enabled, bool dynamic) -> void", "i|i", false>(
			[](ControlArea &area, bool enabled, bool dynamic) { area.setHorizontalEnabled(enabled, dynamic); })),
	controlFlag<"ControlArea::isHorizontalEnabled", &ControlArea::isHorizontalEnabled>(),
	controlFlag<"ControlArea::isHorizontalDynamic", &ControlArea::isHorizontalDynamic>(),
	controlFlag<"ControlArea::isHorizontalHidden", &ControlArea::isHorizontalHidden>(),
	accessor<"getHorizontalScroll", "(void) -> ControlScroll", "horizontal_scroll">(memberCall<&ControlArea::getHorizontalScroll>),
	method<"ControlArea::setVerticalEnabled">(
		overload<"(bool enabled, bool dynamic) -> void", "i|i", false>(
			[](ControlArea &area, bool enabled, bool dynamic) { area.setVerticalEnabled(enabled, dynamic); })),
	controlFlag<"ControlArea::isVerticalEnabled", &ControlArea::isVerticalEnabled>(),
	controlFlag<"ControlArea::isVerticalDynamic", &ControlArea::isVerticalDynamic>(),
	controlFlag<"ControlArea::isVerticalHidden", &ControlArea::isVerticalHidden>(),
	accessor<"getVerticalScroll", "(void) -> ControlScroll", "vertical_scroll">(memberCall<&ControlArea::getVerticalScroll>),
	method<"ControlArea::setFontSize">(
		overload<"(uint32_t size) -> bool", "I">([](ControlArea &area, uint32_t size) { return area.setFontSize(size); })),
	accessor<"getFontSize", "(void) -> uint32_t", "font_size">(memberCall<&ControlArea::getFontSize>),
	method<"ControlArea::setFontStyle">(
		overload<"(const FontStyle style) -> bool", "O">([](ControlArea &area, const FontStyle &style) { return area.setFontStyle(style); })),
	accessor<"getFontStyleConst", "(void) -> const FontStyle", "font_style_const">(memberCall<&ControlArea::getFontStyleConst>),
	accessor<"getFontStyle", "(void) -> FontStyle", "font_style">(memberCall<&ControlArea::getFontStyle>),
	controlColumns<ControlArea, "ControlArea::setColumns", "ControlArea::setSpacing", "ControlArea::setColumnRatio", "ControlArea::getColumnRatio">(),
	accessor<"getControlsOffset", "(void) -> const Vector2f", "controls_offset">(memberCall<&ControlArea::getControlsOffset>),
	accessor<"getViewRect", "(void) -> const Rect", "view_rect">(memberCall<&ControlArea::getViewRect>));

} // namespace

} // namespace Kalvoren

// Joins the constructor and the two member tables into the type. The initializers must stay in the
// order of the fields, as C++ requires for designated ones, and the names they use are local to
// this source file, so the definition has to stay below them here. Defaults written in the table
// are sent to the engine like given values: setHorizontalEnabled(True) calls the area with enabled
// = true and dynamic = false, so a script that wants the dynamic state must pass it each time. The
// font setters return the engine's bool, which their lambdas pass on; the other setters written
// out in the table return nothing.
KALVOREN_HANDLE_DEFINE(ControlArea, {.init = ControlArea_init, .methods = ControlArea_members.methods, .getsets = ControlArea_members.getsets})
