/*
 * Lets Python show the engine's message box. A script gives the title and message to the
 * constructor or to the setters, picks the buttons and the kind of message with flags, and
 * compares what run returns with the Result constants.
 */
#include "interface/DialogMessage.h"

#include "interface/Dialog.h"

namespace Kalvoren {

namespace {

// The type of the two texts picks the form. DialogMessage() and DialogMessage("Title") take the
// first, with null for what is missing; a String title may still go without a message. A String
// message needs a title before it, as the formats "sO" and "OO" have no optional part.
constexpr initproc DialogMessage_init = dialogConstructor<DialogMessage, "DialogMessage", DialogMessageConstructor>();

constexpr auto DialogMessage_members = classMembers(dialogPosition<DialogMessage, "DialogMessage::setPosition">(),
	dialogTitle<DialogMessage, "DialogMessage::setTitle">(), dialogMessage<DialogMessage, "DialogMessage::setMessage">(),
	callbackSetter<"DialogMessage::setUpdateCallback", "DialogMessage.UpdateCallback", &DialogMessage::setUpdateCallback>(),
	dialogRun<DialogMessage, "DialogMessage::run", "(DialogMessage.Flags flags) -> DialogMessage::Result">());

const Constant DialogMessage_constants[] = {
	{"FlagNone", DialogMessage::FlagNone},
	{"FlagYes", DialogMessage::FlagYes},
	{"FlagNo", DialogMessage::FlagNo},
	{"FlagOk", DialogMessage::FlagOk},
	{"FlagCancel", DialogMessage::FlagCancel},
	{"FlagClose", DialogMessage::FlagClose},
	{"FlagMessage", DialogMessage::FlagMessage},
	{"FlagWarning", DialogMessage::FlagWarning},
	{"FlagQuestion", DialogMessage::FlagQuestion},
	{"FlagError", DialogMessage::FlagError},
	{"FlagMouse", DialogMessage::FlagMouse},
	{"FlagYesNo", DialogMessage::FlagYesNo},
	{"FlagOkCancel", DialogMessage::FlagOkCancel},
	{"DefaultFlags", DialogMessage::DefaultFlags},
	{"NumFlags", DialogMessage::NumFlags},
	{"ResultClose", DialogMessage::ResultClose},
	{"ResultCancel", DialogMessage::ResultCancel},
	{"ResultOk", DialogMessage::ResultOk},
	{"ResultNo", DialogMessage::ResultNo},
	{"ResultYes", DialogMessage::ResultYes},
	{"NumResults", DialogMessage::NumResults},
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(DialogMessage, {.init = DialogMessage_init, .methods = DialogMessage_members.methods,
	.getsets = DialogMessage_members.getsets, .constants = DialogMessage_constants})
