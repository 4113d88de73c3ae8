#include "interface/ControlKind.h"
#include "interface/ControlMembers.h"

namespace Kalvoren {

namespace {

constexpr initproc ControlCheck_init = textControlConstructor<ControlCheck>(
	overload<"(Control* parent, const char* text, bool checked)", "Osi">(
		[](Control *parent, const char *text, bool checked) { return ControlCheck(parent, text, checked); }),
	overload<"(Control* parent, const String text, bool checked)", "OOi">(
		[](Control *parent, const String &text, bool checked) { return ControlCheck(parent, text, checked); }));

constexpr auto ControlCheck_members = classMembers(familyUpcast<ControlCheck>(),
	textSetter<"ControlCheck::setCheckText", ControlCheck>([](ControlCheck &check, const auto &text) { check.setCheckText(text); }),
	accessor<"getCheckText", "(void) -> String", "check_text">(memberCall<&ControlCheck::getCheckText>),
	method<"ControlCheck::setCheckColor">(memberForm<"(const Color color) -> void", "O", &ControlCheck::setCheckColor>()),
	accessor<"getCheckColor", "(void) -> const Color", "check_color">(memberCall<&ControlCheck::getCheckColor>),
	method<"ControlCheck::setCheckedColor">(memberForm<"(const Color color) -> void", "O", &ControlCheck::setCheckedColor>()),
	accessor<"getCheckedColor", "(void) -> const Color", "checked_color">(memberCall<&ControlCheck::getCheckedColor>),
	method<"ControlCheck::switchChecked">(memberForm<"(bool callback) -> bool", "|i", &ControlCheck::switchChecked, false>()),
	method<"ControlCheck::setChecked">(memberForm<"(bool checked, bool callback) -> void", "i|i", &ControlCheck::setChecked, false>()),
	controlFlag<"ControlCheck::isChecked", &ControlCheck::isChecked>(),
	callbackSetter<"ControlCheck::setClickedCallback", "ControlCheck.ClickedCallback", &ControlCheck::setClickedCallback>(),
	controlFlag<"ControlCheck::isClicked", &ControlCheck::isClicked>(),
	accessor<"getCanvasMesh", "(void) -> CanvasMesh", "canvas_mesh">(memberCall<&ControlCheck::getCanvasMesh>));

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(ControlCheck, {.init = ControlCheck_init, .methods = ControlCheck_members.methods, .getsets = ControlCheck_members.getsets})
