/*
 * Exposes the engine's button to scripts: its look, its stroke and gradient styles, its three
 * mouse events and its canvas objects. Each event comes as a pair, a setter that stores a callable
 * and a flag that can be polled, so a script may use either way to follow the button.
 */
#include "interface/ControlKind.h"
#include "interface/ControlMembers.h"

namespace Kalvoren {

namespace {

// No form is added to those that text controls share, so a button is constructed with the same
// arguments as an edit field.
constexpr initproc ControlButton_init = textControlConstructor<ControlButton>();

// Modes travel as unsigned integers under the code "I" and become CanvasElement::Mode before the
// engine call. Callback setters take the engine's member function as a template argument, so the
// event name in the text and the function must be changed together.
constexpr auto ControlButton_members = classMembers(familyUpcast<ControlButton>(),
	method<"ControlButton::setBackground">(
		overload<"(bool background) -> void", "i">([](ControlButton &button, bool background) { button.setBackground(background); })),
	accessor<"getBackground", "(void) -> bool", "background">(memberCall<&ControlButton::getBackground>),
	method<"ControlButton::setButtonMode">(
		overload<"(CanvasElement.Mode mode) -> void", "I">([](ControlButton &button, CanvasElement::Mode mode) { button.setButtonMode(mode); })),
	accessor<"getButtonMode", "(void) -> CanvasElement::Mode", "button_mode">(memberCall<&ControlButton::getButtonMode>),
	method<"ControlButton::setButtonRadius">(
		overload<"(float32_t radius) -> void", "f">([](ControlButton &button, float32_t radius) { button.setButtonRadius(radius); })),
	accessor<"getButtonRadius", "(void) -> float32_t", "button_radius">(memberCall<&ControlButton::getButtonRadius>),
	// a Color only: the four floats are ControlText.setColor's
	method<"ControlButton::setButtonColor">(
		overload<"(const Color color) -> void", "O">([](ControlButton &button, const Color &color) { button.setButtonColor(color); })),
	accessor<"getButtonColor", "(void) -> const Color", "button_color">(memberCall<&ControlButton::getButtonColor>),
	controlStyles<ControlButton, "ControlButton::setStrokeStyle", "ControlButton::setGradientStyle">(),
	callbackSetter<"ControlButton::setPressedCallback", "ControlButton.PressedCallback", &ControlButton::setPressedCallback>(),
	controlFlag<"ControlButton::isPressed", &ControlButton::isPressed>(),
	callbackSetter<"ControlButton::setReleasedCallback", "ControlButton.ReleasedCallback", &ControlButton::setReleasedCallback>(),
	controlFlag<"ControlButton::isReleased", &ControlButton::isReleased>(),
	callbackSetter<"ControlButton::setClickedCallback", "ControlButton.ClickedCallback", &ControlButton::setClickedCallback>(),
	controlFlag<"ControlButton::isClicked", &ControlButton::isClicked>(),
	accessor<"getCanvasRect", "(void) -> CanvasRect", "canvas_rect">(memberCall<&ControlButton::getCanvasRect>),
	accessor<"getCanvasMesh", "(void) -> CanvasMesh", "canvas_mesh">(memberCall<&ControlButton::getCanvasMesh>));

} // namespace

} // namespace Kalvoren

// Both tables come from the one member list above, so a new member is added there and needs no
// change here.
KALVOREN_HANDLE_DEFINE(ControlButton, {.init = ControlButton_init, .methods = ControlButton_members.methods, .getsets = ControlButton_members.getsets})
