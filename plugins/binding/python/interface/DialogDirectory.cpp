/*
 * Lets Python show the engine's folder chooser. A script makes the dialog from a title and a
 * folder, which may both be left out and set later, calls run, and reads the folder back from
 * getDirectory or the directory property.
 */
#include "interface/DialogDirectory.h"

#include "interface/Dialog.h"

namespace Kalvoren {

namespace {

constexpr initproc DialogDirectory_init = dialogConstructor<DialogDirectory, "DialogDirectory", DialogNameConstructor>();

// dialogText ignores the setter object it is given and builds it again as Set{} in both overloads,
// so that lambda must capture nothing. Its auto parameter lets one body serve the FileName and the
// FileNameString form.
constexpr auto DialogDirectory_members = classMembers(dialogPosition<DialogDirectory, "DialogDirectory::setPosition">(),
	dialogTitle<DialogDirectory, "DialogDirectory::setTitle">(),
	// the chosen folder is a file name (runtime/FileName.h), given and given back
	dialogText<DialogDirectory, "DialogDirectory::setDirectory", DialogNameLines, "getDirectory", "directory">(
		[](DialogDirectory &dialog, const auto &name) { dialog.setDirectory(name); },
		[](DialogDirectory &dialog) { return fileNameResult(dialog.getDirectory()); }),
	callbackSetter<"DialogDirectory::setUpdateCallback", "DialogDirectory.UpdateCallback", &DialogDirectory::setUpdateCallback>(),
	dialogRun<DialogDirectory, "DialogDirectory::run", "(DialogDirectory.Flags flags) -> DialogDirectory::Result">());

const Constant DialogDirectory_constants[] = {
	{"FlagNone", DialogDirectory::FlagNone},
	{"FlagMouse", DialogDirectory::FlagMouse},
	{"DefaultFlags", DialogDirectory::DefaultFlags},
	{"NumFlags", DialogDirectory::NumFlags},
	{"ResultCancel", DialogDirectory::ResultCancel},
	{"ResultOk", DialogDirectory::ResultOk},
	{"NumResults", DialogDirectory::NumResults},
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(DialogDirectory, {.init = DialogDirectory_init, .methods = DialogDirectory_members.methods,
	.getsets = DialogDirectory_members.getsets, .constants = DialogDirectory_constants})
