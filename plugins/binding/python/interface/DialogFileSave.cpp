/*
 * Lets Python show the engine's dialog for saving a file. It has the same members as the dialog
 * for opening one and differs in its flags, where overwriting is a matter of its own. A script
 * prepares title, filter and file, calls run, and reads the file back.
 */
#include "interface/DialogFileSave.h"

#include "interface/Dialog.h"

namespace Kalvoren {

namespace {

constexpr initproc DialogFileSave_init = dialogConstructor<DialogFileSave, "DialogFileSave", DialogNameConstructor>();

// run without flags asks before overwriting (DefaultFlags is FlagOverwrite)
constexpr auto DialogFileSave_members = classMembers(dialogPosition<DialogFileSave, "DialogFileSave::setPosition">(),
	dialogTitle<DialogFileSave, "DialogFileSave::setTitle">(), dialogFile<DialogFileSave, "DialogFileSave::setFilter", "DialogFileSave::setFile">(),
	callbackSetter<"DialogFileSave::setUpdateCallback", "DialogFileSave.UpdateCallback", &DialogFileSave::setUpdateCallback>(),
	dialogRun<DialogFileSave, "DialogFileSave::run", "(DialogFileSave.Flags flags) -> DialogFileSave::Result">());

// Flags given to run replace DefaultFlags and are not added to it. A script that wants FlagMouse
// and still wants the overwrite question passes FlagMouse | FlagOverwrite.
const Constant DialogFileSave_constants[] = {
	{"FlagNone", DialogFileSave::FlagNone},
	{"FlagHidden", DialogFileSave::FlagHidden},
	{"FlagOverwrite", DialogFileSave::FlagOverwrite},
	{"FlagMouse", DialogFileSave::FlagMouse},
	{"DefaultFlags", DialogFileSave::DefaultFlags},
	{"NumFlags", DialogFileSave::NumFlags},
	{"ResultCancel", DialogFileSave::ResultCancel},
	{"ResultOk", DialogFileSave::ResultOk},
	{"NumResults", DialogFileSave::NumResults},
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(DialogFileSave, {.init = DialogFileSave_init, .methods = DialogFileSave_members.methods,
	.getsets = DialogFileSave_members.getsets, .constants = DialogFileSave_constants})
