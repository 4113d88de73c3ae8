/*
 * Makes the ControlScroll control constructible and usable from Python. One constant turns the
 * constructor forms into a CPython init function, another turns the member entries into a method
 * list and a property list, and the closing macro line joins them into the Python type. A script
 * call is matched against a form's format string, its arguments are converted, and a small lambda
 * forwards them to the C++ object. The tables are constants, so this code holds no state of its
 * own between calls.
 */
#include "interface/ControlKind.h"
#include "interface/ControlMembers.h"

namespace Kalvoren {

namespace {

// The order of the forms matters, since an earlier form that fits takes the call. The value after
// the bar in a format string is optional, and the template argument after the string is its
// default, so (parent) alone gives vertical = false. An int as the second of two arguments fits
// the first form: (parent, 1) means vertical = true, while (parent, 0.5) is a value of 0.5.
constexpr initproc ControlScroll_init = familyConstructor<ControlScroll>(
	overload<"(Control* parent, bool vertical)", "O|i", false>([](Control *parent, bool vertical) { return ControlScroll(parent, vertical); }),
	overload<"(Control* parent, float64_t value, bool vertical)", "Od|i", false>(
		[](Control *parent, float64_t value, bool vertical) { return ControlScroll(parent, value, vertical); }),
	overload<"(Control* parent, float64_t value, float64_t frame, float64_t range, bool vertical)", "Oddd|i", false>(
		[](Control *parent, float64_t value, float64_t frame, float64_t range, bool vertical) {
			// Plain ints arrive here as doubles: (parent, 2, 1, 10) gives value 2.0, frame 1.0,
			// range 10.0 and vertical = false.
			return ControlScroll(parent, value, frame, range, vertical);
		}),
	// taken only by a number too large for a double
	overload<"(Control* parent, uint32_t value, uint32_t frame, uint32_t range, bool vertical)", "OIII|i", false>(
		[](Control *parent, uint32_t value, uint32_t frame, uint32_t range, bool vertical) {
			// The call reads like the one in the floating-point form, but its arguments are
			// uint32_t, so the parameter types of the lambda decide which C++ constructor is
			// chosen.
			return ControlScroll(parent, value, frame, range, vertical);
		}),
	// every call it would take is taken by the floating-point form
	errorLine<"(Control* parent, int32_t value, int32_t frame, int32_t range, bool vertical)">());

// Setters are methods, while an accessor entry gives both a getter and a property, so a script
// writes setStep(2.0) and reads step. Defaults are fixed here: setValue(3.0) calls setValue(3.0,
// false), setVertical(True) passes text = true, and isChanged() passes clear = true. That argument
// is why isChanged is a method entry and not a controlFlag, which is given no argument.
constexpr auto ControlScroll_members = classMembers(familyUpcast<ControlScroll>(),
	method<"ControlScroll::setVertical">(
		overload<"(bool vertical, bool text) -> void", "i|i", true>(
			[](ControlScroll &scroll, bool vertical, bool text) { scroll.setVertical(vertical, text); })),
	controlFlag<"ControlScroll::isHorizontal", &ControlScroll::isHorizontal>(),
	controlFlag<"ControlScroll::isVertical", &ControlScroll::isVertical>(),
	textSetter<"ControlScroll::setPrevText", ControlScroll>([](ControlScroll &scroll, const auto &text) { scroll.setPrevText(text); }),
	accessor<"getPrevText", "(void) -> String", "prev_text">(memberCall<&ControlScroll::getPrevText>),
	textSetter<"ControlScroll::setNextText", ControlScroll>([](ControlScroll &scroll, const auto &text) { scroll.setNextText(text); }),
	accessor<"getNextText", "(void) -> String", "next_text">(memberCall<&ControlScroll::getNextText>),
	method<"ControlScroll::setScrollColor">(
		overload<"(const Color color) -> void", "O">([](ControlScroll &scroll, const Color &color) { scroll.setScrollColor(color); })),
	accessor<"getScrollColor", "(void) -> const Color", "scroll_color">(memberCall<&ControlScroll::getScrollColor>),
	method<"ControlScroll::setStep">(overload<"(float64_t step) -> void", "d">([](ControlScroll &scroll, float64_t step) { scroll.setStep(step); })),
	accessor<"getStep", "(void) -> float64_t", "step">(memberCall<&ControlScroll::getStep>),
	method<"ControlScroll::setValue">(
		overload<"(float64_t value, bool callback) -> void", "d|i", false>(
			[](ControlScroll &scroll, float64_t value, bool callback) { scroll.setValue(value, callback); })),
	accessor<"getValue", "(void) -> float64_t", "value">(memberCall<&ControlScroll::getValue>),
	method<"ControlScroll::setFrame">(
		overload<"(float64_t frame) -> void", "d">([](ControlScroll &scroll, float64_t frame) { scroll.setFrame(frame); })),
	accessor<"getFrame", "(void) -> float64_t", "frame">(memberCall<&ControlScroll::getFrame>),
	method<"ControlScroll::setRange">(
		overload<"(float64_t range) -> void", "d">([](ControlScroll &scroll, float64_t range) { scroll.setRange(range); })),
	accessor<"getRange", "(void) -> float64_t", "range">(memberCall<&ControlScroll::getRange>),
	method<"ControlScroll::setFrameAlign">(
		overload<"(Control.Align align) -> void", "I">([](ControlScroll &scroll, Control::Align align) { scroll.setFrameAlign(align); })),
	accessor<"getFrameAlign", "(void) -> Control::Align", "frame_align">(memberCall<&ControlScroll::getFrameAlign>),
	controlAlignTests<ControlScroll, "ControlScroll::hasFrameAlign", "ControlScroll::hasFrameAligns", &ControlScroll::getFrameAlign>(),
	callbackSetter<"ControlScroll::setClickedCallback", "ControlScroll.ClickedCallback", &ControlScroll::setClickedCallback>(),
	controlFlag<"ControlScroll::isClicked", &ControlScroll::isClicked>(),
	callbackSetter<"ControlScroll::setChangedCallback", "ControlScroll.ChangedCallback", &ControlScroll::setChangedCallback>(),
	method<"ControlScroll::isChanged">(
		overload<"(bool clear) -> bool", "|i", true>([](ControlScroll &scroll, bool clear) { return scroll.isChanged(clear); })),
	accessor<"getCanvasMesh", "(void) -> CanvasMesh", "canvas_mesh">(memberCall<&ControlScroll::getCanvasMesh>));

} // namespace

} // namespace Kalvoren

// The init function and both lists have internal linkage, so the type has to be defined in the
// same source file as they are.
KALVOREN_HANDLE_DEFINE(ControlScroll, {.init = ControlScroll_init, .methods = ControlScroll_members.methods, .getsets = ControlScroll_members.getsets})
