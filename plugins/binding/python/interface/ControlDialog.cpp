#include "interface/ControlKind.h"
#include "interface/ControlMembers.h"

namespace Kalvoren {

namespace {

constexpr initproc ControlDialog_init = familyConstructor<ControlDialog>(parentForm<ControlDialog>(), columnsForm<ControlDialog>(), spacingForm<ControlDialog>());

constexpr auto ControlDialog_members = classMembers(familyUpcast<ControlDialog>(),
	// the keyword is spelled as the engine's parameter
	method<"ControlDialog::setConstrained">(memberForm<"(bool contrained) -> void", "i", &ControlDialog::setConstrained>()),
	controlFlag<"ControlDialog::isConstrained", &ControlDialog::isConstrained>(),
	method<"ControlDialog::setResizable">(memberForm<"(bool resizable) -> void", "i", &ControlDialog::setResizable>()),
	controlFlag<"ControlDialog::isResizable", &ControlDialog::isResizable>(),
	method<"ControlDialog::setResizeArea">(memberForm<"(float32_t area) -> void", "f", &ControlDialog::setResizeArea>()),
	accessor<"getResizeArea", "(void) -> float32_t", "resize_area">(memberCall<&ControlDialog::getResizeArea>),
	accessor<"getResizeAlign", "(void) -> Control::Align", "resize_align">(memberCall<&ControlDialog::getResizeAlign>),
	controlAlignTests<ControlDialog, "ControlDialog::hasResizeAlign", "ControlDialog::hasResizeAligns", &ControlDialog::getResizeAlign>(),
	method<"ControlDialog::setMousePosition">(memberForm<"(const Vector2f position) -> void", "O", &ControlDialog::setMousePosition>()),
	accessor<"getMousePosition", "(void) -> const Vector2f", "mouse_position">(memberCall<&ControlDialog::getMousePosition>),
	// a window's updates reach the callable as a ControlDialog
	callbackSetter<"ControlDialog::setUpdatedCallback", "ControlDialog.UpdatedCallback", &ControlDialog::setUpdatedCallback>(),
	controlFlag<"ControlDialog::isUpdated", &ControlDialog::isUpdated>());

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(ControlDialog, {.init = ControlDialog_init, .methods = ControlDialog_members.methods, .getsets = ControlDialog_members.getsets})
