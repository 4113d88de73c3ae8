#include "interface/Callbacks.h"
#include "interface/ControlKind.h"

namespace Kalvoren {

namespace {

const initproc ControlButton_init = textControlConstructor<ControlButton>();

const auto ControlButton_members = classMembers(familyUpcast<ControlButton>(),
	method<"ControlButton::setBackground">(
		overload<"(bool background) -> void", "i">([](ControlButton &button, bool background) { button.setBackground(background); })),
	accessor<"getBackground", "(void) -> bool", "background">(memberCall<&ControlButton::getBackground>),
	method<"ControlButton::setButtonMode">(
		overload<"(CanvasElement.Mode mode) -> void", "I">([](ControlButton &button, CanvasElement::Mode mode) { button.setButtonMode(mode); })),
	accessor<"getButtonMode", "(void) -> CanvasElement::Mode", "button_mode">(memberCall<&ControlButton::getButtonMode>),
	method<"ControlButton::setButtonRadius">(
		overload<"(float32_t radius) -> void", "f">([](ControlButton &button, float32_t radius) { button.setButtonRadius(radius); })),
	accessor<"getButtonRadius", "(void) -> float32_t", "button_radius">(memberCall<&ControlButton::getButtonRadius>),
	// only a Color: the four floats are ControlText.setColor's
	method<"ControlButton::setButtonColor">(colorForm<&ControlButton::setButtonColor>()),
	accessor<"getButtonColor", "(void) -> const Color", "button_color">(memberCall<&ControlButton::getButtonColor>),
	styleMembers<ControlButton, "ControlButton::setStrokeStyle", "ControlButton::setGradientStyle">(),
	interfaceSetter<"ControlButton::setPressedCallback", "ControlButton.PressedCallback", &ControlButton::setPressedCallback>(),
	method<"ControlButton::isPressed">(overload<"(void) -> bool">([](ControlButton &button) { return button.isPressed(); })),
	interfaceSetter<"ControlButton::setReleasedCallback", "ControlButton.ReleasedCallback", &ControlButton::setReleasedCallback>(),
	method<"ControlButton::isReleased">(overload<"(void) -> bool">([](ControlButton &button) { return button.isReleased(); })),
	interfaceSetter<"ControlButton::setClickedCallback", "ControlButton.ClickedCallback", &ControlButton::setClickedCallback>(),
	method<"ControlButton::isClicked">(overload<"(void) -> bool">([](ControlButton &button) { return button.isClicked(); })),
	accessor<"getCanvasRect", "(void) -> CanvasRect", "canvas_rect">(memberCall<&ControlButton::getCanvasRect>),
	accessor<"getCanvasMesh", "(void) -> CanvasMesh", "canvas_mesh">(memberCall<&ControlButton::getCanvasMesh>));

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(ControlButton, {.init = ControlButton_init, .methods = ControlButton_members.methods, .getsets = ControlButton_members.getsets})
