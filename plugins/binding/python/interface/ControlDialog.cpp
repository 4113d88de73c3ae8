/*
 * Exposes the engine's dialog to scripts, adding constraint, resizing, the mouse position and the
 * update event to what its base kind offers. The resize alignment can be read whole or tested, and
 * both ways go through the same engine getter.
 */
#include "interface/ControlKind.h"
#include "interface/ControlMembers.h"

namespace Kalvoren {

namespace {

// All three forms are the shared ones: a parent, a parent with columns, and those with spacing. A
// dialog has no constructor arguments of its own, so its flags are set after construction.
constexpr initproc ControlDialog_init = familyConstructor<ControlDialog>(parentForm<ControlDialog>(), columnsForm<ControlDialog>(), spacingForm<ControlDialog>());

// The alignment tests receive getResizeAlign as a template argument and so test the value that the
// resize_align accessor reads.
constexpr auto ControlDialog_members = classMembers(familyUpcast<ControlDialog>(),
	// the keyword is spelled as the engine's parameter
	method<"ControlDialog::setConstrained">(
		overload<"(bool contrained) -> void", "i">([](ControlDialog &dialog, bool contrained) { dialog.setConstrained(contrained); })),
	controlFlag<"ControlDialog::isConstrained", &ControlDialog::isConstrained>(),
	method<"ControlDialog::setResizable">(
		overload<"(bool resizable) -> void", "i">([](ControlDialog &dialog, bool resizable) { dialog.setResizable(resizable); })),
	controlFlag<"ControlDialog::isResizable", &ControlDialog::isResizable>(),
	method<"ControlDialog::setResizeArea">(
		overload<"(float32_t area) -> void", "f">([](ControlDialog &dialog, float32_t area) { dialog.setResizeArea(area); })),
	accessor<"getResizeArea", "(void) -> float32_t", "resize_area">(memberCall<&ControlDialog::getResizeArea>),
	accessor<"getResizeAlign", "(void) -> Control::Align", "resize_align">(memberCall<&ControlDialog::getResizeAlign>),
	controlAlignTests<ControlDialog, "ControlDialog::hasResizeAlign", "ControlDialog::hasResizeAligns", &ControlDialog::getResizeAlign>(),
	method<"ControlDialog::setMousePosition">(
		overload<"(const Vector2f position) -> void", "O">(
			[](ControlDialog &dialog, const Vector2f &position) { dialog.setMousePosition(position); })),
	accessor<"getMousePosition", "(void) -> const Vector2f", "mouse_position">(memberCall<&ControlDialog::getMousePosition>),
	// a window's updates reach the callable as a ControlDialog
	callbackSetter<"ControlDialog::setUpdatedCallback", "ControlDialog.UpdatedCallback", &ControlDialog::setUpdatedCallback>(),
	controlFlag<"ControlDialog::isUpdated", &ControlDialog::isUpdated>());

} // namespace

} // namespace Kalvoren

// The names used here have internal linkage, so this definition must stay in the same source file.
KALVOREN_HANDLE_DEFINE(ControlDialog, {.init = ControlDialog_init, .methods = ControlDialog_members.methods, .getsets = ControlDialog_members.getsets})
