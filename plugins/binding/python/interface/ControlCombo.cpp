#include "interface/ControlKind.h"
#include "interface/ControlMembers.h"

namespace Kalvoren {

namespace {

constexpr initproc ControlCombo_init = familyConstructor<ControlCombo>(parentForm<ControlCombo>());

// Items are positions, passed as they are: what a position past the items does is the combo box's.
constexpr auto ControlCombo_members = classMembers(familyUpcast<ControlCombo>(),
	method<"ControlCombo::setTextEnabled">(memberForm<"(bool enabled) -> void", "i", &ControlCombo::setTextEnabled>()),
	controlFlag<"ControlCombo::isTextEnabled", &ControlCombo::isTextEnabled>(),
	method<"ControlCombo::setMultiSelection">(memberForm<"(bool multi_selection) -> void", "i", &ControlCombo::setMultiSelection>()),
	controlFlag<"ControlCombo::isMultiSelection", &ControlCombo::isMultiSelection>(),
	textSetter<"ControlCombo::setComboText", ControlCombo>([](ControlCombo &combo, const auto &text) { combo.setComboText(text); }),
	accessor<"getComboText", "(void) -> String", "combo_text">(memberCall<&ControlCombo::getComboText>),
	method<"ControlCombo::setComboColor">(memberForm<"(const Color color) -> void", "O", &ControlCombo::setComboColor>()),
	accessor<"getComboColor", "(void) -> const Color", "combo_color">(memberCall<&ControlCombo::getComboColor>),
	method<"ControlCombo::setItemsSpacing">(memberForm<"(float32_t spacing) -> void", "f", &ControlCombo::setItemsSpacing>()),
	accessor<"getItemsSpacing", "(void) -> float32_t", "items_spacing">(memberCall<&ControlCombo::getItemsSpacing>),
	method<"ControlCombo::clearItems">(memberForm<"(void) -> void", "", &ControlCombo::clearItems>()),
	// inserted at a position, or appended with its position as the result
	method<"ControlCombo::addItem">(
		overload<"(uint32_t index, const char* text) -> void", "Is">([](ControlCombo &combo, uint32_t index, const char *text) { combo.addItem(index, text); }),
		overload<"(uint32_t index, const String text) -> void", "IO">(
			[](ControlCombo &combo, uint32_t index, const String &text) { combo.addItem(index, text); }),
		overload<"(const char* text) -> uint32_t", "s">([](ControlCombo &combo, const char *text) { return combo.addItem(text); }),
		overload<"(const String text) -> uint32_t", "O">([](ControlCombo &combo, const String &text) { return combo.addItem(text); })),
	method<"ControlCombo::removeItem">(memberForm<"(uint32_t index) -> void", "I", &ControlCombo::removeItem>()),
	accessor<"getNumItems", "(void) -> uint32_t", "num_items">(memberCall<&ControlCombo::getNumItems>),
	method<"ControlCombo::switchItemSelected">(memberForm<"(uint32_t index) -> bool", "I", &ControlCombo::switchItemSelected>()),
	method<"ControlCombo::setItemSelected">(memberForm<"(uint32_t index, bool selected) -> void", "Ii", &ControlCombo::setItemSelected>()),
	method<"ControlCombo::isItemSelected">(memberForm<"(uint32_t index) -> bool", "I", &ControlCombo::isItemSelected>()),
	method<"ControlCombo::setItemText">(overload<"(uint32_t index, const char* text) -> void", "Is">(
											[](ControlCombo &combo, uint32_t index, const char *text) { combo.setItemText(index, text); }),
		overload<"(uint32_t index, const String text) -> void", "IO">(
			[](ControlCombo &combo, uint32_t index, const String &text) { combo.setItemText(index, text); })),
	method<"ControlCombo::getItemText">(memberForm<"(uint32_t index) -> String", "I", &ControlCombo::getItemText>()),
	method<"ControlCombo::findItemText">(
		overload<"(const char* text) -> uint32_t", "s">([](ControlCombo &combo, const char *text) { return combo.findItemText(text); }),
		overload<"(const String text) -> uint32_t", "O">([](ControlCombo &combo, const String &text) { return combo.findItemText(text); })),
	method<"ControlCombo::setItemColor">(memberForm<"(uint32_t index, const Color color) -> void", "IO", &ControlCombo::setItemColor>()),
	method<"ControlCombo::getItemColor">(memberForm<"(uint32_t index) -> const Color", "I", &ControlCombo::getItemColor>()),
	method<"ControlCombo::setCurrentIndex">(memberForm<"(uint32_t index, bool callback) -> void", "I|i", &ControlCombo::setCurrentIndex, false>()),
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

KALVOREN_HANDLE_DEFINE(ControlCombo, {.init = ControlCombo_init, .methods = ControlCombo_members.methods, .getsets = ControlCombo_members.getsets})
