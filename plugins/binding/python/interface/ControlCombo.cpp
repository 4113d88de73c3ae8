/*
 * Exposes the engine's combo box to scripts: a list of items addressed by position, each with a
 * text, a color and a selected state, along with a current item and the click and change events.
 * Calls that take a text come in two forms, one for a plain string and one for a String object,
 * and both end in the engine function of the same name. Positions, results and flags go straight
 * through the lambdas with no test or correction on the way, so the item list and its rules live
 * wholly in the engine object.
 */
#include "interface/ControlKind.h"
#include "interface/ControlMembers.h"

namespace Kalvoren {

namespace {

// A combo box is constructed from its parent alone, with no form for a text or items, so a script
// fills it afterwards with addItem. The forms of that method differ in their result as well as
// their arguments: addItem(0, "Red") matches "Is", inserts at position 0 and returns nothing,
// while addItem("Red") matches "s" and returns the uint32_t position of the new item. Positions
// held by a script are plain numbers, not references to items, so they have to be looked up again
// after an insertion or removal shifts the list.
constexpr initproc ControlCombo_init = familyConstructor<ControlCombo>(parentForm<ControlCombo>());

// Items are positions, passed as they are: what a position past the items does is the combo box's.
constexpr auto ControlCombo_members = classMembers(familyUpcast<ControlCombo>(),
	method<"ControlCombo::setTextEnabled">(
		overload<"(bool enabled) -> void", "i">([](ControlCombo &combo, bool enabled) { combo.setTextEnabled(enabled); })),
	controlFlag<"ControlCombo::isTextEnabled", &ControlCombo::isTextEnabled>(),
	method<"ControlCombo::setMultiSelection">(
		overload<"(bool multi_selection) -> void", "i">([](ControlCombo &combo, bool multi_selection) { combo.setMultiSelection(multi_selection); })),
	controlFlag<"ControlCombo::isMultiSelection", &ControlCombo::isMultiSelection>(),
	textSetter<"ControlCombo::setComboText", ControlCombo>([](ControlCombo &combo, const auto &text) { combo.setComboText(text); }),
	accessor<"getComboText", "(void) -> String", "combo_text">(memberCall<&ControlCombo::getComboText>),
	method<"ControlCombo::setComboColor">(
		overload<"(const Color color) -> void", "O">([](ControlCombo &combo, const Color &color) { combo.setComboColor(color); })),
	accessor<"getComboColor", "(void) -> const Color", "combo_color">(memberCall<&ControlCombo::getComboColor>),
	method<"ControlCombo::setItemsSpacing">(
		overload<"(float32_t spacing) -> void", "f">([](ControlCombo &combo, float32_t spacing) { combo.setItemsSpacing(spacing); })),
	accessor<"getItemsSpacing", "(void) -> float32_t", "items_spacing">(memberCall<&ControlCombo::getItemsSpacing>),
	method<"ControlCombo::clearItems">(overload<"(void) -> void">(memberCall<&ControlCombo::clearItems>)),
	// inserted at a position, or appended with its position as the result
	method<"ControlCombo::addItem">(
		overload<"(uint32_t index, const char* text) -> void", "Is">([](ControlCombo &combo, uint32_t index, const char *text) { combo.addItem(index, text); }),
		overload<"(uint32_t index, const String text) -> void", "IO">(
			[](ControlCombo &combo, uint32_t index, const String &text) { combo.addItem(index, text); }),
		overload<"(const char* text) -> uint32_t", "s">([](ControlCombo &combo, const char *text) { return combo.addItem(text); }),
		overload<"(const String text) -> uint32_t", "O">([](ControlCombo &combo, const String &text) { return combo.addItem(text); })),
	method<"ControlCombo::removeItem">(
		overload<"(uint32_t index) -> void", "I">([](ControlCombo &combo, uint32_t index) { combo.removeItem(index); })),
	accessor<"getNumItems", "(void) -> uint32_t", "num_items">(memberCall<&ControlCombo::getNumItems>),
	method<"ControlCombo::switchItemSelected">(
		overload<"(uint32_t index) -> bool", "I">([](ControlCombo &combo, uint32_t index) { return combo.switchItemSelected(index); })),
	method<"ControlCombo::setItemSelected">(
		overload<"(uint32_t index, bool selected) -> void", "Ii">(
			[](ControlCombo &combo, uint32_t index, bool selected) { combo.setItemSelected(index, selected); })),
	method<"ControlCombo::isItemSelected">(
		overload<"(uint32_t index) -> bool", "I">([](ControlCombo &combo, uint32_t index) { return combo.isItemSelected(index); })),
	method<"ControlCombo::setItemText">(overload<"(uint32_t index, const char* text) -> void", "Is">(
											[](ControlCombo &combo, uint32_t index, const char *text) { combo.setItemText(index, text); }),
		overload<"(uint32_t index, const String text) -> void", "IO">(
			[](ControlCombo &combo, uint32_t index, const String &text) { combo.setItemText(index, text); })),
	method<"ControlCombo::getItemText">(
		overload<"(uint32_t index) -> String", "I">([](ControlCombo &combo, uint32_t index) { return combo.getItemText(index); })),
	method<"ControlCombo::findItemText">(
		overload<"(const char* text) -> uint32_t", "s">([](ControlCombo &combo, const char *text) { return combo.findItemText(text); }),
		overload<"(const String text) -> uint32_t", "O">([](ControlCombo &combo, const String &text) { return combo.findItemText(text); })),
	method<"ControlCombo::setItemColor">(
		overload<"(uint32_t index, const Color color) -> void", "IO">(
			[](ControlCombo &combo, uint32_t index, const Color &color) { combo.setItemColor(index, color); })),
	method<"ControlCombo::getItemColor">(
		overload<"(uint32_t index) -> const Color", "I">([](ControlCombo &combo, uint32_t index) { return combo.getItemColor(index); })),
	method<"ControlCombo::setCurrentIndex">(
		overload<"(uint32_t index, bool callback) -> void", "I|i", false>(
			[](ControlCombo &combo, uint32_t index, bool callback) { combo.setCurrentIndex(index, callback); })),
	method<"ControlCombo::setCurrentText">(overload<"(const char* text, bool callback) -> bool", "s|i", false>(
											   [](ControlCombo &combo, const char *text, bool callback) { return combo.setCurrentText(text, callback); }),
		overload<"(const String text, bool callback) -> bool", "O|i", false>(
			[](ControlCombo &combo, const String &text, bool callback) { return combo.setCurrentText(text, callback); })),
	accessor<"getCurrentIndex", "(void) -> uint32_t", "current_index">(memberCall<&ControlCombo::getCurrentIndex>),
	accessor<"getCurrentText", "(void) -> String", "current_text">(memberCall<&ControlCombo::getCurrentText>),
	callbackSetter<"ControlCombo::setClickedCallback", "ControlCombo.ClickedCallback", &ControlCombo::setClickedCallback>(),
	controlFlag<"ControlCombo::isClicked", &ControlCombo::isClicked>(),
	callbackSetter<"ControlCombo::setChangedCallback", "ControlCombo.ChangedCallback", &ControlCombo::setChangedCallback>(),
	controlFlag<"ControlCombo::isChanged", &ControlCombo::isChanged>(),
	accessor<"getCanvasMesh", "(void) -> CanvasMesh", "canvas_mesh">(memberCall<&ControlCombo::getCanvasMesh>));

} // namespace

} // namespace Kalvoren

// Publishes the constructor and both tables as the script type. Two defaults in the table matter
// to callers: setCurrentIndex(2) reaches the engine as index 2 with callback = false, and
// setCurrentText("Red") likewise passes false, so a script that wants the callback has to ask for
// it with True. The text form also returns the engine's bool, while the index form returns
// nothing. The number from findItemText is handed back as the engine gives it, without a change to
// None or an exception. The initializers must keep the order of the fields.
KALVOREN_HANDLE_DEFINE(ControlCombo, {.init = ControlCombo_init, .methods = ControlCombo_members.methods, .getsets = ControlCombo_members.getsets})
