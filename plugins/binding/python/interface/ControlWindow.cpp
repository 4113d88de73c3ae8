/*
 * Gives Python the engine's window control, built from a root and two windows that can later be
 * read back through getters or read-only properties. The format string of a form converts the
 * arguments, and its lambda hands them to the matching engine constructor. The macro at the end
 * joins the constructor and the member tables into one type.
 */
#include "interface/ControlKind.h"

#include "graphics/Window.h"
#include "runtime/Accessor.h"

namespace Kalvoren {

namespace {

// No format here has an optional part, so the argument count alone picks the form: 3, 4 or 6. Five
// match none, since x and y come only together.
constexpr initproc ControlWindow_init = familyConstructor<ControlWindow>(
	overload<"(ControlRoot* root, Window parent, Window window)", "OOO">(
		[](ControlRoot *root, Window &parent, Window &window) { return ControlWindow(root, parent, window); }),
	overload<"(ControlRoot* root, Window parent, Window window, uint32_t columns)", "OOOI">(
		[](ControlRoot *root, Window &parent, Window &window, uint32_t columns) { return ControlWindow(root, parent, window, columns); }),
	overload<"(ControlRoot* root, Window parent, Window window, uint32_t columns, float32_t x, float32_t y)", "OOOIff">(
		[](ControlRoot *root, Window &parent, Window &window, uint32_t columns, float32_t x, float32_t y) {
			return ControlWindow(root, parent, window, columns, x, y);
		}));

// The two windows as the engine keeps them, each a new Window object on every call.
constexpr auto ControlWindow_members = classMembers(familyUpcast<ControlWindow>(),
	accessor<"getParentWindow", "(void) -> Window", "parent_window">(memberCall<&ControlWindow::getParentWindow>),
	accessor<"getDialogWindow", "(void) -> Window", "dialog_window">(memberCall<&ControlWindow::getDialogWindow>));

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(ControlWindow, {.init = ControlWindow_init, .methods = ControlWindow_members.methods, .getsets = ControlWindow_members.getsets})
