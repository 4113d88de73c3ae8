/*
 * Lets Python show and drive the engine's progress window. A script makes it from a title and a
 * message, shows it with run, moves it on with setProgress and ends it with close. Unlike the
 * other dialogs it offers no callback setter.
 */
#include "interface/DialogProgress.h"

#include "interface/Dialog.h"

namespace Kalvoren {

namespace {

constexpr initproc DialogProgress_init = dialogConstructor<DialogProgress, "DialogProgress", DialogMessageConstructor>();

// The format "I" keeps the low 32 bits and does no range check, so setProgress(-1) hands the
// engine 4294967295. The progress property can only be read. Since run keeps the interpreter lock,
// another Python thread cannot call setProgress or close while the engine holds the thread inside
// run.
constexpr auto DialogProgress_members = classMembers(dialogPosition<DialogProgress, "DialogProgress::setPosition">(),
	dialogTitle<DialogProgress, "DialogProgress::setTitle">(), dialogMessage<DialogProgress, "DialogProgress::setMessage">(),
	method<"DialogProgress::setProgress">(
		overload<"(uint32_t progress) -> void", "I">([](DialogProgress &dialog, uint32_t progress) { dialog.setProgress(progress); })),
	accessor<"getProgress", "(void) -> uint32_t", "progress">(memberCall<&DialogProgress::getProgress>),
	dialogRun<DialogProgress, "DialogProgress::run", "(DialogProgress.Flags flags) -> DialogProgress::Result">(),
	method<"DialogProgress::close">(overload<"(void) -> void">([](DialogProgress &dialog) { dialog.close(); })));

const Constant DialogProgress_constants[] = {
	{"FlagNone", DialogProgress::FlagNone},
	{"FlagMouse", DialogProgress::FlagMouse},
	{"DefaultFlags", DialogProgress::DefaultFlags},
	{"NumFlags", DialogProgress::NumFlags},
	{"ResultCancel", DialogProgress::ResultCancel},
	{"ResultOk", DialogProgress::ResultOk},
	{"NumResults", DialogProgress::NumResults},
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(DialogProgress, {.init = DialogProgress_init, .methods = DialogProgress_members.methods,
	.getsets = DialogProgress_members.getsets, .constants = DialogProgress_constants})
