#include "interface/Callbacks.h"
#include "interface/ControlKind.h"

namespace Kalvoren {

namespace {

const initproc ControlCheck_init = textControlConstructor<ControlCheck>(
	overload<"(Control* parent, const char* text, bool checked)", "Osi">(
		[](Control *parent, const char *text, bool checked) { return ControlCheck(parent, text, checked); }),
	overload<"(Control* parent, const String text, bool checked)", "OOi">(
		[](Control *parent, const String &text, bool checked) { return ControlCheck(parent, text, checked); }));

const auto ControlCheck_members = classMembers(familyUpcast<ControlCheck>(),
	textSetter<"ControlCheck::setCheckText", ControlCheck>([](ControlCheck &check, const auto &text) { check.setCheckText(text); }),
	accessor<"getCheckText", "(void) -> String", "check_text">(memberCall<&ControlCheck::getCheckText>),
	method<"ControlCheck::setCheckColor">(colorForm<&ControlCheck::setCheckColor>()),
	accessor<"getCheckColor", "(void) -> const Color", "check_color">(memberCall<&ControlCheck::getCheckColor>),
	method<"ControlCheck::setCheckedColor">(colorForm<&ControlCheck::setCheckedColor>()),
	accessor<"getCheckedColor", "(void) -> const Color", "checked_color">(memberCall<&ControlCheck::getCheckedColor>),
	method<"ControlCheck::switchChecked">(
		overload<"(bool callback) -> bool", "|i", false>([](ControlCheck &check, bool callback) { return check.switchChecked(callback); })),
	method<"ControlCheck::setChecked">(overload<"(bool checked, bool callback) -> void", "i|i", false>(
		[](ControlCheck &check, bool checked, bool callback) { check.setChecked(checked, callback); })),
	method<"ControlCheck::isChecked">(overload<"(void) -> bool">([](ControlCheck &check) { return check.isChecked(); })),
	interfaceSetter<"ControlCheck::setClickedCallback", "ControlCheck.ClickedCallback", &ControlCheck::setClickedCallback>(),
	method<"ControlCheck::isClicked">(overload<"(void) -> bool">([](ControlCheck &check) { return check.isClicked(); })),
	accessor<"getCanvasMesh", "(void) -> CanvasMesh", "canvas_mesh">(memberCall<&ControlCheck::getCanvasMesh>));

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(ControlCheck, {.init = ControlCheck_init, .methods = ControlCheck_members.methods, .getsets = ControlCheck_members.getsets})
