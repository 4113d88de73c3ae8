/*
 * Lets Python show the engine's colour chooser. A script makes the dialog, may set its position,
 * title, colour and callbacks, calls run, and then takes the outcome from run's result and the
 * colour from getColor. The constructor forms are written out here because dialogConstructor pairs
 * the title with a second text, while this dialog pairs it with a Color.
 */
#include "interface/DialogColor.h"

#include "interface/Dialog.h"
#include "values/Color.h"

namespace Kalvoren {

namespace {

// An omitted colour is all zeros, as the Color conversion gives for none.
constexpr initproc DialogColor_init = constructor<"DialogColor">(
	overload<"(const char* title, const Color color)", "|sO", nullptr, nullptr>(
		[](const char *title, const Color &color) { return DialogColor(title, color); }),
	overload<"(const String title, const Color color)", "O|O", nullptr>([](const String &title, const Color &color) { return DialogColor(title, color); }));

// setColor hands callback on to the engine and uses false when it is left out, so setColor(c) and
// setColor(c, 0) make the same call. The color property can only be read; a script changes the
// colour through setColor.
constexpr auto DialogColor_members = classMembers(dialogPosition<DialogColor, "DialogColor::setPosition">(),
	dialogTitle<DialogColor, "DialogColor::setTitle">(),
	method<"DialogColor::setColor">(overload<"(const Color color, bool callback) -> void", "O|i", false>(
		[](DialogColor &dialog, const Color &color, bool callback) { dialog.setColor(color, callback); })),
	accessor<"getColor", "(void) -> Color", "color">(memberCall<&DialogColor::getColor>),
	callbackSetter<"DialogColor::setChangedCallback", "DialogColor.ChangedCallback", &DialogColor::setChangedCallback>(),
	callbackSetter<"DialogColor::setUpdateCallback", "DialogColor.UpdateCallback", &DialogColor::setUpdateCallback>(),
	dialogRun<DialogColor, "DialogColor::run", "(DialogColor.Flags flags) -> DialogColor::Result">());

const Constant DialogColor_constants[] = {
	{"FlagNone", DialogColor::FlagNone},
	{"FlagAlpha", DialogColor::FlagAlpha},
	{"FlagMouse", DialogColor::FlagMouse},
	{"DefaultFlags", DialogColor::DefaultFlags},
	{"NumFlags", DialogColor::NumFlags},
	{"ResultCancel", DialogColor::ResultCancel},
	{"ResultOk", DialogColor::ResultOk},
	{"NumResults", DialogColor::NumResults},
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(DialogColor, {.init = DialogColor_init, .methods = DialogColor_members.methods,
	.getsets = DialogColor_members.getsets, .constants = DialogColor_constants})
