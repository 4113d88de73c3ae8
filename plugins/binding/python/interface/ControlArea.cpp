#include "interface/ControlKind.h"
#include "interface/ControlMembers.h"
#include "values/Image.h"

namespace Kalvoren {

namespace {

constexpr initproc ControlArea_init = familyConstructor<ControlArea>(parentForm<ControlArea>(), columnsForm<ControlArea>(),
	overload<"(Control* parent, bool horizontal, bool vertical)", "Oii">(
		[](Control *parent, bool horizontal, bool vertical) { return ControlArea(parent, horizontal, vertical); }),
	spacingForm<ControlArea>());

// Steps, values, frames and ranges are float64; the scale is float32. The scroll bars are full
// ControlScroll objects over the area's own.
constexpr auto ControlArea_members = classMembers(familyUpcast<ControlArea>(),
	method<"ControlArea::setAbsolute">(memberForm<"(bool absolute) -> void", "i", &ControlArea::setAbsolute>()),
	controlFlag<"ControlArea::isAbsolute", &ControlArea::isAbsolute>(),
	method<"ControlArea::setScalable">(memberForm<"(bool scalable) -> void", "i", &ControlArea::setScalable>()),
	controlFlag<"ControlArea::isScalable", &ControlArea::isScalable>(),
	method<"ControlArea::setScrollable">(memberForm<"(bool scrollable) -> void", "i", &ControlArea::setScrollable>()),
	controlFlag<"ControlArea::isScrollable", &ControlArea::isScrollable>(),
	method<"ControlArea::setScale">(memberForm<"(float32_t scale) -> void", "f", &ControlArea::setScale>()),
	accessor<"getScale", "(void) -> float32_t", "scale">(memberCall<&ControlArea::getScale>),
	method<"ControlArea::setScaleRange">(memberForm<"(float32_t min, float32_t max) -> void", "ff", &ControlArea::setScaleRange>()),
	accessor<"getMinScale", "(void) -> float32_t", "min_scale">(memberCall<&ControlArea::getMinScale>),
	accessor<"getMaxScale", "(void) -> float32_t", "max_scale">(memberCall<&ControlArea::getMaxScale>),
	method<"ControlArea::setHorizontalStep">(memberForm<"(float64_t step) -> void", "d", &ControlArea::setHorizontalStep>()),
	method<"ControlArea::setVerticalStep">(memberForm<"(float64_t step) -> void", "d", &ControlArea::setVerticalStep>()),
	method<"ControlArea::setStep">(memberForm<"(float64_t horizontal, float64_t vertical) -> void", "dd", &ControlArea::setStep>()),
	accessor<"getHorizontalStep", "(void) -> float64_t", "horizontal_step">(memberCall<&ControlArea::getHorizontalStep>),
	accessor<"getVerticalStep", "(void) -> float64_t", "vertical_step">(memberCall<&ControlArea::getVerticalStep>),
	method<"ControlArea::setHorizontalValue">(memberForm<"(float64_t value) -> void", "d", &ControlArea::setHorizontalValue>()),
	method<"ControlArea::setVerticalValue">(memberForm<"(float64_t value) -> void", "d", &ControlArea::setVerticalValue>()),
	method<"ControlArea::setValue">(memberForm<"(float64_t horizontal, float64_t vertical) -> void", "dd", &ControlArea::setValue>()),
	accessor<"getHorizontalValue", "(void) -> float64_t", "horizontal_value">(memberCall<&ControlArea::getHorizontalValue>),
	accessor<"getVerticalValue", "(void) -> float64_t", "vertical_value">(memberCall<&ControlArea::getVerticalValue>),
	method<"ControlArea::setFrameAlign">(memberForm<"(Control.Align align) -> void", "I", &ControlArea::setFrameAlign>()),
	accessor<"getFrameAlign", "(void) -> Control::Align", "frame_align">(memberCall<&ControlArea::getFrameAlign>),
	accessor<"getHorizontalFrame", "(void) -> float64_t", "horizontal_frame">(memberCall<&ControlArea::getHorizontalFrame>),
	accessor<"getVerticalFrame", "(void) -> float64_t", "vertical_frame">(memberCall<&ControlArea::getVerticalFrame>),
	accessor<"getHorizontalRange", "(void) -> float64_t", "horizontal_range">(memberCall<&ControlArea::getHorizontalRange>),
	accessor<"getVerticalRange", "(void) -> float64_t", "vertical_range">(memberCall<&ControlArea::getVerticalRange>),
	method<"ControlArea::setHorizontalEnabled">(memberForm<"(bool enabled, bool dynamic) -> void", "i|i", &ControlArea::setHorizontalEnabled, false>()),
	controlFlag<"ControlArea::isHorizontalEnabled", &ControlArea::isHorizontalEnabled>(),
	controlFlag<"ControlArea::isHorizontalDynamic", &ControlArea::isHorizontalDynamic>(),
	controlFlag<"ControlArea::isHorizontalHidden", &ControlArea::isHorizontalHidden>(),
	accessor<"getHorizontalScroll", "(void) -> ControlScroll", "horizontal_scroll">(memberCall<&ControlArea::getHorizontalScroll>),
	method<"ControlArea::setVerticalEnabled">(memberForm<"(bool enabled, bool dynamic) -> void", "i|i", &ControlArea::setVerticalEnabled, false>()),
	controlFlag<"ControlArea::isVerticalEnabled", &ControlArea::isVerticalEnabled>(),
	controlFlag<"ControlArea::isVerticalDynamic", &ControlArea::isVerticalDynamic>(),
	controlFlag<"ControlArea::isVerticalHidden", &ControlArea::isVerticalHidden>(),
	accessor<"getVerticalScroll", "(void) -> ControlScroll", "vertical_scroll">(memberCall<&ControlArea::getVerticalScroll>),
	method<"ControlArea::setFontSize">(memberForm<"(uint32_t size) -> bool", "I", &ControlArea::setFontSize>()),
	accessor<"getFontSize", "(void) -> uint32_t", "font_size">(memberCall<&ControlArea::getFontSize>),
	method<"ControlArea::setFontStyle">(memberForm<"(const FontStyle style) -> bool", "O", &ControlArea::setFontStyle>()),
	accessor<"getFontStyleConst", "(void) -> const FontStyle", "font_style_const">(memberCall<&ControlArea::getFontStyleConst>),
	accessor<"getFontStyle", "(void) -> FontStyle", "font_style">(memberCall<&ControlArea::getFontStyle>),
	controlColumns<ControlArea, "ControlArea::setColumns", "ControlArea::setSpacing", "ControlArea::setColumnRatio", "ControlArea::getColumnRatio">(),
	accessor<"getControlsOffset", "(void) -> const Vector2f", "controls_offset">(memberCall<&ControlArea::getControlsOffset>),
	accessor<"getViewRect", "(void) -> const Rect", "view_rect">(memberCall<&ControlArea::getViewRect>));

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(ControlArea, {.init = ControlArea_init, .methods = ControlArea_members.methods, .getsets = ControlArea_members.getsets})
