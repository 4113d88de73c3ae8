#include "interface/ControlKind.h"
#include "interface/ControlMembers.h"

#include "graphics/Texture.h"

namespace Kalvoren {

namespace {

constexpr initproc ControlTree_init = familyConstructor<ControlTree>(parentForm<ControlTree>());

// Items are numbers of the engine's, passed as they are: what an item that is not there does is the
// tree's. Lists of items cross as lists or tuples of ints by the full uint32 range.
constexpr auto ControlTree_members = classMembers(familyUpcast<ControlTree>(),
	method<"ControlTree::setSelectable">(memberForm<"(bool selectable) -> void", "i", &ControlTree::setSelectable>()),
	controlFlag<"ControlTree::isSelectable", &ControlTree::isSelectable>(),
	method<"ControlTree::setMultiSelection">(memberForm<"(bool multi_selection) -> void", "i", &ControlTree::setMultiSelection>()),
	controlFlag<"ControlTree::isMultiSelection", &ControlTree::isMultiSelection>(),
	textSetter<"ControlTree::setFoldedText", ControlTree>([](ControlTree &tree, const auto &text) { tree.setFoldedText(text); }),
	accessor<"getFoldedText", "(void) -> String", "folded_text">(memberCall<&ControlTree::getFoldedText>),
	textSetter<"ControlTree::setExpandedText", ControlTree>([](ControlTree &tree, const auto &text) { tree.setExpandedText(text); }),
	accessor<"getExpandedText", "(void) -> String", "expanded_text">(memberCall<&ControlTree::getExpandedText>),
	method<"ControlTree::setTexture">(memberForm<"(Texture texture, uint32_t rows, uint32_t columns) -> void", "O|II", &ControlTree::setTexture, 1u, 1u>()),
	accessor<"getTexture", "(void) -> Texture", "texture">(memberCall<&ControlTree::getTexture>),
	method<"ControlTree::setTextureName">(overload<"(const char* name, uint32_t rows, uint32_t columns) -> void", "s|II", 1u, 1u>(
											  [](ControlTree &tree, const char *name, uint32_t rows, uint32_t columns) { tree.setTextureName(name, rows, columns); }),
		overload<"(const String name, uint32_t rows, uint32_t columns) -> void", "O|II", 1u, 1u>(
			[](ControlTree &tree, const String &name, uint32_t rows, uint32_t columns) { tree.setTextureName(name, rows, columns); })),
	accessor<"getTextureName", "(void) -> String", "texture_name">(memberCall<&ControlTree::getTextureName>),
	method<"ControlTree::setTextureGrid">(memberForm<"(uint32_t rows, uint32_t columns) -> void", "II", &ControlTree::setTextureGrid>()),
	accessor<"getTextureRows", "(void) -> uint32_t", "texture_rows">(memberCall<&ControlTree::getTextureRows>),
	accessor<"getTextureColumns", "(void) -> uint32_t", "texture_columns">(memberCall<&ControlTree::getTextureColumns>),
	method<"ControlTree::clearItems">(memberForm<"(void) -> void", "", &ControlTree::clearItems>()),
	// without a parent, a top-level item
	method<"ControlTree::addItem">(overload<"(const char* text, uint32_t parent, bool expanded) -> uint32_t", "s|Ii", 0xffffffffu, true>(
									   [](ControlTree &tree, const char *text, uint32_t parent, bool expanded) { return tree.addItem(text, parent, expanded); }),
		overload<"(const String text, uint32_t parent, bool expanded) -> uint32_t", "O|Ii", 0xffffffffu, true>(
			[](ControlTree &tree, const String &text, uint32_t parent, bool expanded) { return tree.addItem(text, parent, expanded); })),
	method<"ControlTree::removeItem">(memberForm<"(uint32_t item, bool children) -> void", "I|i", &ControlTree::removeItem, false>()),
	method<"ControlTree::viewItem">(memberForm<"(uint32_t item) -> void", "I", &ControlTree::viewItem>()),
	accessor<"getNumItems", "(void) -> uint32_t", "num_items">(memberCall<&ControlTree::getNumItems>),
	method<"ControlTree::getItem">(memberForm<"(uint32_t index) -> uint32_t", "I", &ControlTree::getItem>()),
	method<"ControlTree::switchItemHidden">(memberForm<"(uint32_t item, bool children) -> bool", "I|i", &ControlTree::switchItemHidden, false>()),
	method<"ControlTree::setItemHidden">(
		memberForm<"(uint32_t item, bool hidden, bool children) -> void", "Ii|i", &ControlTree::setItemHidden, false>()),
	method<"ControlTree::isItemHidden">(memberForm<"(uint32_t item) -> bool", "I", &ControlTree::isItemHidden>()),
	method<"ControlTree::switchItemExpanded">(memberForm<"(uint32_t item, bool children) -> bool", "I|i", &ControlTree::switchItemExpanded, false>()),
	method<"ControlTree::setItemExpanded">(
		memberForm<"(uint32_t item, bool expanded, bool children) -> void", "Ii|i", &ControlTree::setItemExpanded, false>()),
	method<"ControlTree::isItemExpanded">(memberForm<"(uint32_t item) -> bool", "I", &ControlTree::isItemExpanded>()),
	method<"ControlTree::switchItemSelected">(memberForm<"(uint32_t item, bool children) -> bool", "I|i", &ControlTree::switchItemSelected, false>()),
	method<"ControlTree::setItemSelected">(
		memberForm<"(uint32_t item, bool selected, bool children) -> void", "Ii|i", &ControlTree::setItemSelected, false>()),
	method<"ControlTree::isItemSelected">(memberForm<"(uint32_t item) -> bool", "I", &ControlTree::isItemSelected>()),
	method<"ControlTree::setItemParent">(memberForm<"(uint32_t item, uint32_t parent) -> void", "II", &ControlTree::setItemParent>()),
	method<"ControlTree::getItemParent">(memberForm<"(uint32_t item) -> uint32_t", "I", &ControlTree::getItemParent>()),
	method<"ControlTree::isItemParent">(
		memberForm<"(uint32_t item, uint32_t parent, bool hierarchy) -> bool", "II|i", &ControlTree::isItemParent, false>()),
	method<"ControlTree::addItemChild">(memberForm<"(uint32_t item, uint32_t child) -> void", "II", &ControlTree::addItemChild>()),
	method<"ControlTree::removeItemChild">(memberForm<"(uint32_t item, uint32_t child) -> void", "II", &ControlTree::removeItemChild>()),
	method<"ControlTree::addItemChildren">(memberForm<"(uint32_t item, Array<uint32_t> children) -> void", "IO", &ControlTree::addItemChildren>()),
	method<"ControlTree::removeItemChildren">(memberForm<"(uint32_t item, Array<uint32_t> children) -> void", "IO", &ControlTree::removeItemChildren>()),
	method<"ControlTree::findItemChild">(memberForm<"(uint32_t item, uint32_t child) -> uint32_t", "II", &ControlTree::findItemChild>()),
	method<"ControlTree::isItemChild">(memberForm<"(uint32_t item, uint32_t child) -> bool", "II", &ControlTree::isItemChild>()),
	method<"ControlTree::getNumItemChildren">(memberForm<"(uint32_t item) -> uint32_t", "I", &ControlTree::getNumItemChildren>()),
	method<"ControlTree::getItemChild">(memberForm<"(uint32_t item, uint32_t index) -> uint32_t", "II", &ControlTree::getItemChild>()),
	method<"ControlTree::getItemChildren">(memberForm<"(uint32_t item) -> Array<uint32_t>", "I", &ControlTree::getItemChildren>()),
	method<"ControlTree::setItemText">(overload<"(uint32_t item, const char* text) -> void", "Is">(
										   [](ControlTree &tree, uint32_t item, const char *text) { tree.setItemText(item, text); }),
		overload<"(uint32_t item, const String text) -> void", "IO">([](ControlTree &tree, uint32_t item, const String &text) { tree.setItemText(item, text); })),
	method<"ControlTree::getItemText">(memberForm<"(uint32_t item) -> String", "I", &ControlTree::getItemText>()),
	method<"ControlTree::findItemText">(overload<"(const char* text) -> uint32_t", "s">([](ControlTree &tree, const char *text) { return tree.findItemText(text); }),
		overload<"(const String text) -> uint32_t", "O">([](ControlTree &tree, const String &text) { return tree.findItemText(text); })),
	method<"ControlTree::setItemColor">(memberForm<"(uint32_t item, const Color color) -> void", "IO", &ControlTree::setItemColor>()),
	method<"ControlTree::getItemColor">(memberForm<"(uint32_t item) -> const Color", "I", &ControlTree::getItemColor>()),
	method<"ControlTree::setItemTexture">(memberForm<"(uint32_t item, uint32_t row, uint32_t column) -> void", "II|I", &ControlTree::setItemTexture, 0u>()),
	method<"ControlTree::getItemTextureRow">(memberForm<"(uint32_t item) -> uint32_t", "I", &ControlTree::getItemTextureRow>()),
	method<"ControlTree::getItemTextureColumn">(memberForm<"(uint32_t item) -> uint32_t", "I", &ControlTree::getItemTextureColumn>()),
	// an address the tree keeps for the script and never reads
	method<"ControlTree::setItemData">(memberForm<"(uint32_t item, void* data) -> void", "In", &ControlTree::setItemData>()),
	method<"ControlTree::getItemData">(memberForm<"(uint32_t item) -> void*", "I", &ControlTree::getItemData>()),
	method<"ControlTree::setCurrentItem">(memberForm<"(uint32_t item, bool select, bool view, bool callback) -> void", "I|iii",
		&ControlTree::setCurrentItem, false, false, false>()),
	accessor<"getCurrentItem", "(void) -> uint32_t", "current_item">(memberCall<&ControlTree::getCurrentItem>),
	accessor<"getCurrentText", "(void) -> String", "current_text">(memberCall<&ControlTree::getCurrentText>),
	method<"ControlTree::setSelection">(memberForm<"(void) -> void", "", &ControlTree::setSelection>()),
	method<"ControlTree::clearSelection">(memberForm<"(void) -> void", "", &ControlTree::clearSelection>()),
	method<"ControlTree::inverseSelection">(memberForm<"(void) -> void", "", &ControlTree::inverseSelection>()),
	accessor<"getNumSelectedItems", "(void) -> uint32_t", "num_selected_items">(memberCall<&ControlTree::getNumSelectedItems>),
	method<"ControlTree::getSelectedItem">(memberForm<"(uint32_t index) -> uint32_t", "I", &ControlTree::getSelectedItem>()),
	method<"ControlTree::getSelectedItems">(memberForm<"(void) -> Array<uint32_t>", "", &ControlTree::getSelectedItems>()),
	callbackSetter<"ControlTree::setChangedCallback", "ControlTree.ChangedCallback", &ControlTree::setChangedCallback>(),
	callbackSetter<"ControlTree::setDraggedCallback", "ControlTree.DraggedCallback", &ControlTree::setDraggedCallback>(),
	callbackSetter<"ControlTree::setDroppedCallback", "ControlTree.DroppedCallback", &ControlTree::setDroppedCallback>(),
	callbackSetter<"ControlTree::setClickedCallback", "ControlTree.ClickedCallback", &ControlTree::setClickedCallback>(),
	callbackSetter<"ControlTree::setClicked2Callback", "ControlTree.ClickedCallback", &ControlTree::setClicked2Callback>(),
	callbackSetter<"ControlTree::setClickedRightCallback", "ControlTree.ClickedCallback", &ControlTree::setClickedRightCallback>(),
	callbackSetter<"ControlTree::setExpandedCallback", "ControlTree.ExpandedCallback", &ControlTree::setExpandedCallback>(),
	callbackSetter<"ControlTree::setSelectedCallback", "ControlTree.SelectedCallback", &ControlTree::setSelectedCallback>());

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(ControlTree, {.init = ControlTree_init, .methods = ControlTree_members.methods, .getsets = ControlTree_members.getsets})
