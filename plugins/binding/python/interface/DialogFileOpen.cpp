/*
 * Lets Python show the engine's dialog for opening a file, with its members put together from the
 * shared dialog templates. A script sets the title, filter and file, calls run, and reads the file
 * back from getFile or the file property.
 */
#include "interface/DialogFileOpen.h"

#include "interface/Dialog.h"

namespace Kalvoren {

namespace {

// The two texts are the title and the file name. The filter has no place in the constructor, so a
// script that wants one calls setFilter before run.
constexpr initproc DialogFileOpen_init = dialogConstructor<DialogFileOpen, "DialogFileOpen", DialogNameConstructor>();

constexpr auto DialogFileOpen_members = classMembers(dialogPosition<DialogFileOpen, "DialogFileOpen::setPosition">(),
	dialogTitle<DialogFileOpen, "DialogFileOpen::setTitle">(), dialogFile<DialogFileOpen, "DialogFileOpen::setFilter", "DialogFileOpen::setFile">(),
	callbackSetter<"DialogFileOpen::setUpdateCallback", "DialogFileOpen.UpdateCallback", &DialogFileOpen::setUpdateCallback>(),
	dialogRun<DialogFileOpen, "DialogFileOpen::run", "(DialogFileOpen.Flags flags) -> DialogFileOpen::Result">());

const Constant DialogFileOpen_constants[] = {
	{"FlagNone", DialogFileOpen::FlagNone},
	{"FlagHidden", DialogFileOpen::FlagHidden},
	{"FlagMouse", DialogFileOpen::FlagMouse},
	{"DefaultFlags", DialogFileOpen::DefaultFlags},
	{"NumFlags", DialogFileOpen::NumFlags},
	{"ResultCancel", DialogFileOpen::ResultCancel},
	{"ResultOk", DialogFileOpen::ResultOk},
	{"NumResults", DialogFileOpen::NumResults},
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(DialogFileOpen, {.init = DialogFileOpen_init, .methods = DialogFileOpen_members.methods,
	.getsets = DialogFileOpen_members.getsets, .constants = DialogFileOpen_constants})
