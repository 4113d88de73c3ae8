#include "interface/ControlKind.h"
#include "interface/ControlMembers.h"

namespace Kalvoren {

namespace {

constexpr initproc ControlScroll_init = familyConstructor<ControlScroll>(
	overload<"(Control* parent, bool vertical)", "O|i", false>([](Control *parent, bool vertical) { return ControlScroll(parent, vertical); }),
	overload<"(Control* parent, float64_t value, bool vertical)", "Od|i", false>(
		[](Control *parent, float64_t value, bool vertical) { return ControlScroll(parent, value, vertical); }),
	overload<"(Control* parent, float64_t value, float64_t frame, float64_t range, bool vertical)", "Oddd|i", false>(
		[](Control *parent, float64_t value, float64_t frame, float64_t range, bool vertical) {
			return ControlScroll(parent, value, frame, range, vertical);
		}),
	// taken only by a number too large for a double
	overload<"(Control* parent, uint32_t value, uint32_t frame, uint32_t range, bool vertical)", "OIII|i", false>(
		[](Control *parent, uint32_t value, uint32_t frame, uint32_t range, bool vertical) {
			return ControlScroll(parent, value, frame, range, vertical);
		}),
	// every call it would take is taken by the floating-point form
	errorLine<"(Control* parent, int32_t value, int32_t frame, int32_t range, bool vertical)">());

constexpr auto ControlScroll_members = classMembers(familyUpcast<ControlScroll>(),
	method<"ControlScroll::setVertical">(memberForm<"(bool vertical, bool text) -> void", "i|i", &ControlScroll::setVertical, true>()),
	controlFlag<"ControlScroll::isHorizontal", &ControlScroll::isHorizontal>(),
	controlFlag<"ControlScroll::isVertical", &ControlScroll::isVertical>(),
	textSetter<"ControlScroll::setPrevText", ControlScroll>([](ControlScroll &scroll, const auto &text) { scroll.setPrevText(text); }),
	accessor<"getPrevText", "(void) -> String", "prev_text">(memberCall<&ControlScroll::getPrevText>),
	textSetter<"ControlScroll::setNextText", ControlScroll>([](ControlScroll &scroll, const auto &text) { scroll.setNextText(text); }),
	accessor<"getNextText", "(void) -> String", "next_text">(memberCall<&ControlScroll::getNextText>),
	method<"ControlScroll::setScrollColor">(memberForm<"(const Color color) -> void", "O", &ControlScroll::setScrollColor>()),
	accessor<"getScrollColor", "(void) -> const Color", "scroll_color">(memberCall<&ControlScroll::getScrollColor>),
	method<"ControlScroll::setStep">(memberForm<"(float64_t step) -> void", "d", &ControlScroll::setStep>()),
	accessor<"getStep", "(void) -> float64_t", "step">(memberCall<&ControlScroll::getStep>),
	method<"ControlScroll::setValue">(memberForm<"(float64_t value, bool callback) -> void", "d|i", &ControlScroll::setValue, false>()),
	accessor<"getValue", "(void) -> float64_t", "value">(memberCall<&ControlScroll::getValue>),
	method<"ControlScroll::setFrame">(memberForm<"(float64_t frame) -> void", "d", &ControlScroll::setFrame>()),
	accessor<"getFrame", "(void) -> float64_t", "frame">(memberCall<&ControlScroll::getFrame>),
	method<"ControlScroll::setRange">(memberForm<"(float64_t range) -> void", "d", &ControlScroll::setRange>()),
	accessor<"getRange", "(void) -> float64_t", "range">(memberCall<&ControlScroll::getRange>),
	method<"ControlScroll::setFrameAlign">(memberForm<"(Control.Align align) -> void", "I", &ControlScroll::setFrameAlign>()),
	accessor<"getFrameAlign", "(void) -> Control::Align", "frame_align">(memberCall<&ControlScroll::getFrameAlign>),
	controlAlignTests<ControlScroll, "ControlScroll::hasFrameAlign", "ControlScroll::hasFrameAligns", &ControlScroll::getFrameAlign>(),
	callbackSetter<"ControlScroll::setClickedCallback", "ControlScroll.ClickedCallback", &ControlScroll::setClickedCallback>(),
	controlFlag<"ControlScroll::isClicked", &ControlScroll::isClicked>(),
	callbackSetter<"ControlScroll::setChangedCallback", "ControlScroll.ChangedCallback", &ControlScroll::setChangedCallback>(),
	method<"ControlScroll::isChanged">(memberForm<"(bool clear) -> bool", "|i", &ControlScroll::isChanged, true>()),
	accessor<"getCanvasMesh", "(void) -> CanvasMesh", "canvas_mesh">(memberCall<&ControlScroll::getCanvasMesh>));

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(ControlScroll, {.init = ControlScroll_init, .methods = ControlScroll_members.methods, .getsets = ControlScroll_members.getsets})
