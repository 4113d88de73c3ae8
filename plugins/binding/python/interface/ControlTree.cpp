/*
 * Puts the ControlTree control within reach of Python scripts, covering its items, hierarchy,
 * selection, textures and callbacks. Items are not objects on the Python side: addItem returns a
 * uint32 number, and the script passes that number to the later calls on the item. The lambdas
 * forward the numbers unchanged, so the tree itself is the only holder of item state. Calls that
 * take a list of items convert it to an Array before the tree sees it. The Texture header is
 * needed because setTexture works on a Texture object and not just on a name.
 */
#include "interface/ControlKind.h"
#include "interface/ControlMembers.h"

#include "graphics/Texture.h"

namespace Kalvoren {

namespace {

// The parent form is the only one given, so items, textures and selection modes are set by method
// calls after construction. A first item shows how the defaults work: addItem("a") passes parent =
// 0xffffffff and expanded = true, which makes an expanded top-level item. Zero does not stand for
// a missing parent, so addItem("b", 0) names item 0 as the parent. To give expanded by position
// for a top-level item, a script has to write the parent out as 0xffffffff, which is 4294967295.
constexpr initproc ControlTree_init = familyConstructor<ControlTree>(parentForm<ControlTree>());

// Items are numbers of the engine's, passed as they are: what an item that is not there does is the
// tree's. Lists of items cross as lists or tuples of ints by the full uint32 range.
constexpr auto ControlTree_members = classMembers(familyUpcast<ControlTree>(),
	method<"ControlTree::setSelectable">(
		overload<"(bool selectable) -> void", "i">([](ControlTree &tree, bool selectable) { tree.setSelectable(selectable); })),
	controlFlag<"ControlTree::isSelectable", &ControlTree::isSelectable>(),
	method<"ControlTree::setMultiSelection">(
		overload<"(bool multi_selection) -> void", "i">([](ControlTree &tree, bool multi_selection) { tree.setMultiSelection(multi_selection); })),
	controlFlag<"ControlTree::isMultiSelection", &ControlTree::isMultiSelection>(),
	textSetter<"ControlTree::setFoldedText", ControlTree>([](ControlTree &tree, const auto &text) { tree.setFoldedText(text); }),
	accessor<"getFoldedText", "(void) -> String", "folded_text">(memberCall<&ControlTree::getFoldedText>),
	textSetter<"ControlTree::setExpandedText", ControlTree>([](ControlTree &tree, const auto &text) { tree.setExpandedText(text); }),
	accessor<"getExpandedText", "(void) -> String", "expanded_text">(memberCall<&ControlTree::getExpandedText>),
	method<"ControlTree::setTexture">(
		overload<"(Texture texture, uint32_t rows, uint32_t columns) -> void", "O|II", 1u, 1u>(
			[](ControlTree &tree, Texture &texture, uint32_t rows, uint32_t columns) { tree.setTexture(texture, rows, columns); })),
	accessor<"getTexture", "(void) -> Texture", "texture">(memberCall<&ControlTree::getTexture>),
	method<"ControlTree::setTextureName">(overload<"(const char* name, uint32_t rows, uint32_t columns) -> void", "s|II", 1u, 1u>(
											  [](ControlTree &tree, const char *name, uint32_t rows, uint32_t columns) { tree.setTextureName(name, rows, columns); }),
		overload<"(const String name, uint32_t rows, uint32_t columns) -> void", "O|II", 1u, 1u>(
			[](ControlTree &tree, const String &name, uint32_t rows, uint32_t columns) { tree.setTextureName(name, rows, columns); })),
	accessor<"getTextureName", "(void) -> String", "texture_name">(memberCall<&ControlTree::getTextureName>),
	method<"ControlTree::setTextureGrid">(
		overload<"(uint32_t rows, uint32_t columns) -> void", "II">(
			[](ControlTree &tree, uint32_t rows, uint32_t columns) { tree.setTextureGrid(rows, columns); })),
	accessor<"getTextureRows", "(void) -> uint32_t", "texture_rows">(memberCall<&ControlTree::getTextureRows>),
	accessor<"getTextureColumns", "(void) -> uint32_t", "texture_columns">(memberCall<&ControlTree::getTextureColumns>),
	method<"ControlTree::clearItems">(overload<"(void) -> void">(memberCall<&ControlTree::clearItems>)),
	// without a parent, a top-level item
	method<"ControlTree::addItem">(overload<"(const char* text, uint32_t parent, bool expanded) -> uint32_t", "s|Ii", 0xffffffffu, true>(
									   [](ControlTree &tree, const char *text, uint32_t parent, bool expanded) { return tree.addItem(text, parent, expanded); }),
		overload<"(const String text, uint32_t parent, bool expanded) -> uint32_t", "O|Ii", 0xffffffffu, true>(
			[](ControlTree &tree, const String &text, uint32_t parent, bool expanded) { return tree.addItem(text, parent, expanded); })),
	method<"ControlTree::removeItem">(
		overload<"(uint32_t item, bool children) -> void", "I|i", false>(
			[](ControlTree &tree, uint32_t item, bool children) { tree.removeItem(item, children); })),
	method<"ControlTree::viewItem">(overload<"(uint32_t item) -> void", "I">([](ControlTree &tree, uint32_t item) { tree.viewItem(item); })),
	accessor<"getNumItems", "(void) -> uint32_t", "num_items">(memberCall<&ControlTree::getNumItems>),
	method<"ControlTree::getItem">(
		overload<"(uint32_t index) -> uint32_t", "I">([](ControlTree &tree, uint32_t index) { return tree.getItem(index); })),
	method<"ControlTree::switchItemHidden">(
		overload<"(uint32_t item, bool children) -> bool", "I|i", false>(
			[](ControlTree &tree, uint32_t item, bool children) { return tree.switchItemHidden(item, children); })),
	method<"ControlTree::setItemHidden">(
		overload<"(uint32_t item, bool hidden, bool children) -> void", "Ii|i", false>(
			[](ControlTree &tree, uint32_t item, bool hidden, bool children) { tree.setItemHidden(item, hidden, children); })),
	method<"ControlTree::isItemHidden">(
		overload<"(uint32_t item) -> bool", "I">([](ControlTree &tree, uint32_t item) { return tree.isItemHidden(item); })),
	method<"ControlTree::switchItemExpanded">(
		overload<"(uint32_t item, bool children) -> bool", "I|i", false>(
			[](ControlTree &tree, uint32_t item, bool children) { return tree.switchItemExpanded(item, children); })),
	method<"ControlTree::setItemExpanded">(
		overload<"(uint32_t item, bool expanded, bool children) -> void", "Ii|i", false>(
			[](ControlTree &tree, uint32_t item, bool expanded, bool children) { tree.setItemExpanded(item, expanded, children); })),
	method<"ControlTree::isItemExpanded">(
		overload<"(uint32_t item) -> bool", "I">([](ControlTree &tree, uint32_t item) { return tree.isItemExpanded(item); })),
	method<"ControlTree::switchItemSelected">(
		overload<"(uint32_t item, bool children) -> bool", "I|i", false>(
			[](ControlTree &tree, uint32_t item, bool children) { return tree.switchItemSelected(item, children); })),
	method<"ControlTree::setItemSelected">(
		overload<"(uint32_t item, bool selected, bool children) -> void", "Ii|i", false>(
			[](ControlTree &tree, uint32_t item, bool selected, bool children) { tree.setItemSelected(item, selected, children); })),
	method<"ControlTree::isItemSelected">(
		overload<"(uint32_t item) -> bool", "I">([](ControlTree &tree, uint32_t item) { return tree.isItemSelected(item); })),
	method<"ControlTree::setItemParent">(
		overload<"(uint32_t item, uint32_t parent) -> void", "II">(
			[](ControlTree &tree, uint32_t item, uint32_t parent) { tree.setItemParent(item, parent); })),
	method<"ControlTree::getItemParent">(
		overload<"(uint32_t item) -> uint32_t", "I">([](ControlTree &tree, uint32_t item) { return tree.getItemParent(item); })),
	method<"ControlTree::isItemParent">(
		overload<"(uint32_t item, uint32_t parent, bool hierarchy) -> bool", "II|i", false>(
			[](ControlTree &tree, uint32_t item, uint32_t parent, bool hierarchy) { return tree.isItemParent(item, parent, hierarchy); })),
	method<"ControlTree::addItemChild">(
		overload<"(uint32_t item, uint32_t child) -> void", "II">(
			[](ControlTree &tree, uint32_t item, uint32_t child) { tree.addItemChild(item, child); })),
	method<"ControlTree::removeItemChild">(
		overload<"(uint32_t item, uint32_t child) -> void", "II">(
			[](ControlTree &tree, uint32_t item, uint32_t child) { tree.removeItemChild(item, child); })),
	method<"ControlTree::addItemChildren">(
		overload<"(uint32_t item, Array<uint32_t> children) -> void", "IO">(
			[](ControlTree &tree, uint32_t item, const Array<uint32_t> &children) { tree.addItemChildren(item, children); })),
	method<"ControlTree::removeItemChildren">(
		overload<"(uint32_t item, Array<uint32_t> children) -> void", "IO">(
			[](ControlTree &tree, uint32_t item, const Array<uint32_t> &children) { tree.removeItemChildren(item, children); })),
	method<"ControlTree::findItemChild">(
		overload<"(uint32_t item, uint32_t child) -> uint32_t", "II">(
			[](ControlTree &tree, uint32_t item, uint32_t child) { return tree.findItemChild(item, child); })),
	method<"ControlTree::isItemChild">(
		overload<"(uint32_t item, uint32_t child) -> bool", "II">(
			[](ControlTree &tree, uint32_t item, uint32_t child) { return tree.isItemChild(item, child); })),
	method<"ControlTree::getNumItemChildren">(
		overload<"(uint32_t item) -> uint32_t", "I">([](ControlTree &tree, uint32_t item) { return tree.getNumItemChildren(item); })),
	method<"ControlTree::getItemChild">(
		overload<"(uint32_t item, uint32_t index) -> uint32_t", "II">(
			[](ControlTree &tree, uint32_t item, uint32_t index) { return tree.getItemChild(item, index); })),
	method<"ControlTree::getItemChildren">(
		overload<"(uint32_t item) -> Array<uint32_t>", "I">([](ControlTree &tree, uint32_t item) { return tree.getItemChildren(item); })),
	method<"ControlTree::setItemText">(overload<"(uint32_t item, const char* text) -> void", "Is">(
										   [](ControlTree &tree, uint32_t item, const char *text) { tree.setItemText(item, text); }),
		overload<"(uint32_t item, const String text) -> void", "IO">([](ControlTree &tree, uint32_t item, const String &text) { tree.setItemText(item, text); })),
	method<"ControlTree::getItemText">(
		overload<"(uint32_t item) -> String", "I">([](ControlTree &tree, uint32_t item) { return tree.getItemText(item); })),
	method<"ControlTree::findItemText">(overload<"(const char* text) -> uint32_t", "s">([](ControlTree &tree, const char *text) { return tree.findItemText(text); }),
		overload<"(const String text) -> uint32_t", "O">([](ControlTree &tree, const String &text) { return tree.findItemText(text); })),
	method<"ControlTree::setItemColor">(
		overload<"(uint32_t item, const Color color) -> void", "IO">(
			[](ControlTree &tree, uint32_t item, const Color &color) { tree.setItemColor(item, color); })),
	method<"ControlTree::getItemColor">(
		overload<"(uint32_t item) -> const Color", "I">([](ControlTree &tree, uint32_t item) { return tree.getItemColor(item); })),
	method<"ControlTree::setItemTexture">(
		overload<"(uint32_t item, uint32_t row, uint32_t column) -> void", "II|I", 0u>(
			[](ControlTree &tree, uint32_t item, uint32_t row, uint32_t column) { tree.setItemTexture(item, row, column); })),
	method<"ControlTree::getItemTextureRow">(
		overload<"(uint32_t item) -> uint32_t", "I">([](ControlTree &tree, uint32_t item) { return tree.getItemTextureRow(item); })),
	method<"ControlTree::getItemTextureColumn">(
		overload<"(uint32_t item) -> uint32_t", "I">([](ControlTree &tree, uint32_t item) { return tree.getItemTextureColumn(item); })),
	// an address the tree keeps for the script and never reads
	method<"ControlTree::setItemData">(
		overload<"(uint32_t item, void* data) -> void", "In">([](ControlTree &tree, uint32_t item, void *data) { tree.setItemData(item, data); })),
	method<"ControlTree::getItemData">(
		overload<"(uint32_t item) -> void*", "I">([](ControlTree &tree, uint32_t item) { return tree.getItemData(item); })),
	method<"ControlTree::setCurrentItem">(
		overload<"(uint32_t item, bool select, bool view, bool callback) -> void", "I|iii", false, false, false>(
			[](ControlTree &tree, uint32_t item, bool select, bool view, bool callback) { tree.setCurrentItem(item, select, view, callback); })),
	accessor<"getCurrentItem", "(void) -> uint32_t", "current_item">(memberCall<&ControlTree::getCurrentItem>),
	accessor<"getCurrentText", "(void) -> String", "current_text">(memberCall<&ControlTree::getCurrentText>),
	method<"ControlTree::setSelection">(overload<"(void) -> void">(memberCall<&ControlTree::setSelection>)),
	method<"ControlTree::clearSelection">(overload<"(void) -> void">(memberCall<&ControlTree::clearSelection>)),
	method<"ControlTree::inverseSelection">(overload<"(void) -> void">(memberCall<&ControlTree::inverseSelection>)),
	accessor<"getNumSelectedItems", "(void) -> uint32_t", "num_selected_items">(memberCall<&ControlTree::getNumSelectedItems>),
	method<"ControlTree::getSelectedItem">(
		overload<"(uint32_t index) -> uint32_t", "I">([](ControlTree &tree, uint32_t index) { return tree.getSelectedItem(index); })),
	method<"ControlTree::getSelectedItems">(overload<"(void) -> Array<uint32_t>">(memberCall<&ControlTree::getSelectedItems>)),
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
