/*
 * Gives Python the ControlSlider control: its constructor forms, its settings, its value and range
 * in several number types, and its callbacks. The constructor goes through the helper for controls
 * that carry text, to which the slider adds its own numeric forms. The getters that can take an
 * exponent argument are produced by one local template, and the member table mixes its results
 * with ordinary entries. The macro at the end ties the init function and the two lists to the
 * Python type.
 */
#include "interface/ControlKind.h"
#include "interface/ControlMembers.h"

#include <tuple>

namespace Kalvoren {

namespace {

// The argument count settles most calls: three or four arguments put digits after the text, six
// put digits before value, min and max, and five leave digits out. So (parent, "x", 2, 0.5) means
// digits 2 and value 0.5, but (parent, "x", 5, 0, 10) means value 5.0, min 0.0 and max 10.0. Only
// the five-argument forms compete with each other, and there the floating-point one must stay
// ahead of the unsigned one. The errorLine entry has a signature and no lambda, so it adds nothing
// that can be called.
constexpr initproc ControlSlider_init = textControlConstructor<ControlSlider>(
	overload<"(Control* parent, const char* text, uint32_t digits)", "OsI">(
		[](Control *parent, const char *text, uint32_t digits) { return ControlSlider(parent, text, digits); }),
	overload<"(Control* parent, const char* text, uint32_t digits, float64_t value)", "OsId">(
		[](Control *parent, const char *text, uint32_t digits, float64_t value) { return ControlSlider(parent, text, digits, value); }),
	overload<"(Control* parent, const char* text, uint32_t digits, float64_t value, float64_t min, float64_t max)", "OsIddd">(
		[](Control *parent, const char *text, uint32_t digits, float64_t value, float64_t min, float64_t max) {
			// Here digits is a uint32_t and the three numbers behind it are doubles: (parent, "x",
			// 3, 0.5, 0, 1) gives digits 3, value 0.5 and the range 0.0 to 1.0.
			return ControlSlider(parent, text, digits, value, min, max);
		}),
	overload<"(Control* parent, const char* text, float64_t value, float64_t min, float64_t max)", "Osddd">(
		[](Control *parent, const char *text, float64_t value, float64_t min, float64_t max) { return ControlSlider(parent, text, value, min, max); }),
	// taken only by a number too large for a double
	overload<"(Control* parent, const char* text, uint32_t value, uint32_t min, uint32_t max)", "OsIII">(
		[](Control *parent, const char *text, uint32_t value, uint32_t min, uint32_t max) { return ControlSlider(parent, text, value, min, max); }),
	// every call it would take is taken by the floating-point form
	errorLine<"(Control* parent, const char* text, int32_t value, int32_t min, int32_t max)">());

// A getter of the value or the range, with or without the exponent, and its property without it.
template <FixedString Head, FixedString Line, FixedString Property, auto Get> constexpr auto exponentGetter() {
	// Get is a pointer to a member function taking one bool, passed as a template argument so that
	// neither lambda has to capture anything. The method's optional argument defaults to false and
	// the property passes false outright, so getValue() and value make the same call, and only
	// getValue(True) reaches Get with true. A property cannot take an argument, which is why the
	// exponent is reachable through the method alone. Keep the two falses equal, or the method and
	// its property would report different things.
	return std::tuple{method<Head>(overload<Line, "|i", false>([](ControlSlider &slider, bool exponent) { return (slider.*Get)(exponent); })),
		property<Property>([](ControlSlider &slider) { return (slider.*Get)(false); })};
}

// The exponent argument defaults to false in the setters as well as in the getters, so setRange(0,
// 10) calls setRange(0.0, 10.0, false) and min_range reads getMinRange(false). Changing the
// default on one side only would make plain writes and plain reads disagree. In setValue the
// callback flag comes before exponent, so setValue(2.0, False, True) is the call that sets only
// exponent. setFormat has a form for a Python string and one for a String object. The three
// clicked callbacks are separate slots that share one callback type name.
constexpr auto ControlSlider_members = classMembers(familyUpcast<ControlSlider>(),
	method<"ControlSlider::setConstrained">(
		overload<"(bool contrained) -> void", "i">([](ControlSlider &slider, bool contrained) { slider.setConstrained(contrained); })),
	controlFlag<"ControlSlider::isConstrained", &ControlSlider::isConstrained>(),
	method<"ControlSlider::setTextEnabled">(
		overload<"(bool enabled) -> void", "i">([](ControlSlider &slider, bool enabled) { slider.setTextEnabled(enabled); })),
	controlFlag<"ControlSlider::isTextEnabled", &ControlSlider::isTextEnabled>(),
	method<"ControlSlider::setSliderColor">(
		overload<"(const Color color) -> void", "O">([](ControlSlider &slider, const Color &color) { slider.setSliderColor(color); })),
	accessor<"getSliderColor", "(void) -> const Color", "slider_color">(memberCall<&ControlSlider::getSliderColor>),
	method<"ControlSlider::setDigits">(
		overload<"(uint32_t digits) -> void", "I">([](ControlSlider &slider, uint32_t digits) { slider.setDigits(digits); })),
	accessor<"getDigits", "(void) -> uint32_t", "digits">(memberCall<&ControlSlider::getDigits>),
	method<"ControlSlider::setStep">(overload<"(float64_t step) -> void", "d">([](ControlSlider &slider, float64_t step) { slider.setStep(step); })),
	accessor<"getStep", "(void) -> float64_t", "step">(memberCall<&ControlSlider::getStep>),
	method<"ControlSlider::setBase">(overload<"(float64_t base) -> void", "d">([](ControlSlider &slider, float64_t base) { slider.setBase(base); })),
	accessor<"getBase", "(void) -> float64_t", "base">(memberCall<&ControlSlider::getBase>),
	method<"ControlSlider::setFormat">(
		overload<"(const char* format) -> void", "s">([](ControlSlider &slider, const char *format) { slider.setFormat(format); }),
		overload<"(const String format) -> void", "O">([](ControlSlider &slider, const String &format) { slider.setFormat(format); })),
	accessor<"getFormat", "(void) -> String", "format">(memberCall<&ControlSlider::getFormat>),
	method<"ControlSlider::setValue">(
		overload<"(float64_t value, bool callback, bool exponent) -> void", "d|ii", false, false>(
			[](ControlSlider &slider, float64_t value, bool callback, bool exponent) { slider.setValue(value, callback, exponent); })),
	exponentGetter<"ControlSlider::getValue", "(bool exponent) -> float64_t", "value", &ControlSlider::getValue>(),
	exponentGetter<"ControlSlider::getValuef32", "(bool exponent) -> float32_t", "valuef32", &ControlSlider::getValuef32>(),
	exponentGetter<"ControlSlider::getValueu32", "(bool exponent) -> uint32_t", "valueu32", &ControlSlider::getValueu32>(),
	exponentGetter<"ControlSlider::getValuei32", "(bool exponent) -> int32_t", "valuei32", &ControlSlider::getValuei32>(),
	method<"ControlSlider::setRange">(
		overload<"(float64_t min, float64_t max, bool exponent) -> void", "dd|i", false>(
			[](ControlSlider &slider, float64_t min, float64_t max, bool exponent) { slider.setRange(min, max, exponent); })),
	exponentGetter<"ControlSlider::getMinRange", "(bool exponent) -> float64_t", "min_range", &ControlSlider::getMinRange>(),
	exponentGetter<"ControlSlider::getMaxRange", "(bool exponent) -> float64_t", "max_range", &ControlSlider::getMaxRange>(),
	method<"ControlSlider::setHandleSize">(
		overload<"(float32_t size) -> void", "f">([](ControlSlider &slider, float32_t size) { slider.setHandleSize(size); })),
	accessor<"getHandleSize", "(void) -> float32_t", "handle_size">(memberCall<&ControlSlider::getHandleSize>),
	// the text of what it returns becomes the slider's text
	callbackSetter<"ControlSlider::setFormatCallback", "ControlSlider.FormatCallback", &ControlSlider::setFormatCallback>(),
	callbackSetter<"ControlSlider::setPressedCallback", "ControlSlider.PressedCallback", &ControlSlider::setPressedCallback>(),
	controlFlag<"ControlSlider::isPressed", &ControlSlider::isPressed>(),
	callbackSetter<"ControlSlider::setReleasedCallback", "ControlSlider.ReleasedCallback", &ControlSlider::setReleasedCallback>(),
	controlFlag<"ControlSlider::isReleased", &ControlSlider::isReleased>(),
	callbackSetter<"ControlSlider::setClickedCallback", "ControlSlider.ClickedCallback", &ControlSlider::setClickedCallback>(),
	callbackSetter<"ControlSlider::setClicked2Callback", "ControlSlider.ClickedCallback", &ControlSlider::setClicked2Callback>(),
	callbackSetter<"ControlSlider::setClickedRightCallback", "ControlSlider.ClickedCallback", &ControlSlider::setClickedRightCallback>(),
	controlFlag<"ControlSlider::isClicked", &ControlSlider::isClicked>(),
	callbackSetter<"ControlSlider::setChangedCallback", "ControlSlider.ChangedCallback", &ControlSlider::setChangedCallback>(),
	method<"ControlSlider::isChanged">(
		overload<"(bool clear) -> bool", "|i", true>([](ControlSlider &slider, bool clear) { return slider.isChanged(clear); })),
	accessor<"getCanvasMesh", "(void) -> CanvasMesh", "canvas_mesh">(memberCall<&ControlSlider::getCanvasMesh>));

} // namespace

} // namespace Kalvoren

// The macro has to accept a variable number of arguments, because the preprocessor does not treat
// braces as grouping and splits the initializer at its commas. Designated initializers must follow
// the order in which the fields are declared, so keep init, methods and getsets in this order.
KALVOREN_HANDLE_DEFINE(ControlSlider, {.init = ControlSlider_init, .methods = ControlSlider_members.methods, .getsets = ControlSlider_members.getsets})
