/*
 * Exposes the engine's check box to scripts, with its text, its two colors, its checked state and
 * its click event. The state can be set, switched or read, and the calls that change it take a
 * flag for the callback that is off unless given.
 */
#include "interface/ControlKind.h"
#include "interface/ControlMembers.h"

namespace Kalvoren {

namespace {

// Adds the initial state to the shared text forms, once for a plain string and once for a String
// object. Here checked is required, so ControlCheck(parent, "On") is left to the shared forms.
constexpr initproc ControlCheck_init = textControlConstructor<ControlCheck>(
	overload<"(Control* parent, const char* text, bool checked)", "Osi">(
		[](Control *parent, const char *text, bool checked) { return ControlCheck(parent, text, checked); }),
	overload<"(Control* parent, const String text, bool checked)", "OOi">(
		[](Control *parent, const String &text, bool checked) { return ControlCheck(parent, text, checked); }));

// The text setter's lambda is generic, so one body serves each text type it is called with.
// Omitted callback flags become false: switchChecked() passes false, and setChecked(True) passes
// checked = true, callback = false.
constexpr auto ControlCheck_members = classMembers(familyUpcast<ControlCheck>(),
	textSetter<"ControlCheck::setCheckText", ControlCheck>([](ControlCheck &check, const auto &text) { check.setCheckText(text); }),
	accessor<"getCheckText", "(void) -> String", "check_text">(memberCall<&ControlCheck::getCheckText>),
	method<"ControlCheck::setCheckColor">(
		overload<"(const Color color) -> void", "O">([](ControlCheck &check, const Color &color) { check.setCheckColor(color); })),
	accessor<"getCheckColor", "(void) -> const Color", "check_color">(memberCall<&ControlCheck::getCheckColor>),
	method<"ControlCheck::setCheckedColor">(
		overload<"(const Color color) -> void", "O">([](ControlCheck &check, const Color &color) { check.setCheckedColor(color); })),
	accessor<"getCheckedColor", "(void) -> const Color", "checked_color">(memberCall<&ControlCheck::getCheckedColor>),
	method<"ControlCheck::switchChecked">(
		overload<"(bool callback) -> bool", "|i", false>([](ControlCheck &check, bool callback) { return check.switchChecked(callback); })),
	method<"ControlCheck::setChecked">(
		overload<"(bool checked, bool callback) -> void", "i|i", false>(
			[](ControlCheck &check, bool checked, bool callback) { check.setChecked(checked, callback); })),
	controlFlag<"ControlCheck::isChecked", &ControlCheck::isChecked>(),
	callbackSetter<"ControlCheck::setClickedCallback", "ControlCheck.ClickedCallback", &ControlCheck::setClickedCallback>(),
	controlFlag<"ControlCheck::isClicked", &ControlCheck::isClicked>(),
	accessor<"getCanvasMesh", "(void) -> CanvasMesh", "canvas_mesh">(memberCall<&ControlCheck::getCanvasMesh>));

} // namespace

} // namespace Kalvoren

// The initializers follow the field order, which C++ demands of designated ones.
KALVOREN_HANDLE_DEFINE(ControlCheck, {.init = ControlCheck_init, .methods = ControlCheck_members.methods, .getsets = ControlCheck_members.getsets})
