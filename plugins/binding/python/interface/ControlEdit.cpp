/*
 * Exposes the engine's edit field to scripts: its look and input mode, the cursor and selection,
 * keyboard input and three events. The mode constants at the end give scripts the numbers that
 * setEditMode takes and getEditMode returns. Text positions are indices passed on unchanged, and
 * the events can be followed by a callable or by polling a flag.
 */
#include "interface/ControlKind.h"
#include "interface/ControlMembers.h"

namespace Kalvoren {

namespace {

// Only the shared text forms are offered; the mode and the password code are set after
// construction.
constexpr initproc ControlEdit_init = textControlConstructor<ControlEdit>();

// Omitted arguments are replaced by the defaults beside the codes. setCurrentIndex(5) passes index
// 5 and selection_index 0xffffffff, the largest uint32_t, so leaving the argument out differs from
// passing 0. In setSelection both flags are optional, and an empty call passes false for both.
// updateKeyboard needs all three arguments and returns the engine's bool to the script.
constexpr auto ControlEdit_members = classMembers(familyUpcast<ControlEdit>(),
	method<"ControlEdit::setFrame">(overload<"(bool frame) -> void", "i">([](ControlEdit &edit, bool frame) { edit.setFrame(frame); })),
	accessor<"getFrame", "(void) -> bool", "frame">(memberCall<&ControlEdit::getFrame>),
	method<"ControlEdit::setBackground">(
		overload<"(bool background) -> void", "i">([](ControlEdit &edit, bool background) { edit.setBackground(background); })),
	accessor<"getBackground", "(void) -> bool", "background">(memberCall<&ControlEdit::getBackground>),
	method<"ControlEdit::setEditColor">(
		overload<"(const Color color) -> void", "O">([](ControlEdit &edit, const Color &color) { edit.setEditColor(color); })),
	accessor<"getEditColor", "(void) -> const Color", "edit_color">(memberCall<&ControlEdit::getEditColor>),
	method<"ControlEdit::setEditMode">(
		overload<"(ControlEdit.EditMode mode) -> void", "I">([](ControlEdit &edit, ControlEdit::EditMode mode) { edit.setEditMode(mode); })),
	accessor<"getEditMode", "(void) -> ControlEdit::EditMode", "edit_mode">(memberCall<&ControlEdit::getEditMode>),
	method<"ControlEdit::setPasswordCode">(
		overload<"(uint32_t code) -> void", "I">([](ControlEdit &edit, uint32_t code) { edit.setPasswordCode(code); })),
	accessor<"getPasswordCode", "(void) -> uint32_t", "password_code">(memberCall<&ControlEdit::getPasswordCode>),
	accessor<"getNumCodes", "(void) -> uint32_t", "num_codes">(memberCall<&ControlEdit::getNumCodes>),
	// the address of the text's UTF-32 codes, valid until the text changes
	accessor<"getCodes", "(void) -> const uint32_t*", "codes">(memberCall<&ControlEdit::getCodes>),
	method<"ControlEdit::setCurrentIndex">(
		overload<"(uint32_t index, uint32_t selection_index) -> void", "I|I", 0xffffffffu>(
			[](ControlEdit &edit, uint32_t index, uint32_t selection_index) { edit.setCurrentIndex(index, selection_index); })),
	accessor<"getCurrentIndex", "(void) -> uint32_t", "current_index">(memberCall<&ControlEdit::getCurrentIndex>),
	accessor<"getSelectionIndex", "(void) -> uint32_t", "selection_index">(memberCall<&ControlEdit::getSelectionIndex>),
	method<"ControlEdit::setSelection">(
		overload<"(bool current, bool changed) -> void", "|ii", false, false>(
			[](ControlEdit &edit, bool current, bool changed) { edit.setSelection(current, changed); })),
	method<"ControlEdit::clearSelection">(overload<"(void) -> void">(memberCall<&ControlEdit::clearSelection>)),
	accessor<"getSelectedText", "(void) -> String", "selected_text">(memberCall<&ControlEdit::getSelectedText>),
	// exactly a root, whose own handle the edit field reads the keys with
	method<"ControlEdit::updateKeyboard">(
		overload<"(ControlRoot root, uint32_t key, uint32_t code) -> bool", "OII">(
			[](ControlEdit &edit, ControlRoot &root, uint32_t key, uint32_t code) { return edit.updateKeyboard(root, key, code); })),
	callbackSetter<"ControlEdit::setClickedCallback", "ControlEdit.ClickedCallback", &ControlEdit::setClickedCallback>(),
	controlFlag<"ControlEdit::isClicked", &ControlEdit::isClicked>(),
	callbackSetter<"ControlEdit::setChangedCallback", "ControlEdit.ChangedCallback", &ControlEdit::setChangedCallback>(),
	controlFlag<"ControlEdit::isChanged", &ControlEdit::isChanged>(),
	callbackSetter<"ControlEdit::setReturnedCallback", "ControlEdit.ReturnedCallback", &ControlEdit::setReturnedCallback>(),
	controlFlag<"ControlEdit::isReturned", &ControlEdit::isReturned>(),
	accessor<"getCanvasMesh", "(void) -> CanvasMesh", "canvas_mesh">(memberCall<&ControlEdit::getCanvasMesh>));

// Names for the modes as scripts see them. Each value is taken from the engine's enumerator, so a
// renumbering there needs no edit here, but a new mode has no name in scripts until it gets a row.
const Constant ControlEdit_constants[] = {
	{"EditModeText", ControlEdit::EditModeText},
	{"EditModePassword", ControlEdit::EditModePassword},
	{"EditModeNumber", ControlEdit::EditModeNumber},
	{"EditModeSigned", ControlEdit::EditModeSigned},
	{"EditModeUnsigned", ControlEdit::EditModeUnsigned},
	{"EditModeHexadecimal", ControlEdit::EditModeHexadecimal},
};

} // namespace

} // namespace Kalvoren

// This type also passes a constants table, which has to come last in the list because designated
// initializers follow the order of the fields.
KALVOREN_HANDLE_DEFINE(ControlEdit, {.init = ControlEdit_init, .methods = ControlEdit_members.methods, .getsets = ControlEdit_members.getsets, .constants = ControlEdit_constants})
