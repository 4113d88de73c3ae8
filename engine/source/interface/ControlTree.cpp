/*
 * Implements two controls whose state sits in parts that are looked up again at each call and may
 * be null. The tree keeps its items in one flat vector, where an item's number is its position; an
 * item stores its parent's number and its children's numbers, so adding, moving and removing must
 * change both sides together. The edit field keeps its text as codes with a closing 0. Typing,
 * pasting and deleting build a new run of codes and hand it to editText, which writes the text,
 * rebuilds the codes and calls the changed callback. String::Maxu32 stands for no item, no parent
 * or no selection.
 */
#include "source/interface/ControlKind.h"

#include <algorithm>

namespace Kalvoren {

// ControlTree
TEXT_KIND(ControlTree, TypeTree)
KIND_NEW(ControlTree, TypeTree, (Control * parent), "")
KIND_END

KIND_FIELD(ControlTree, TreePart, bool, setSelectable, isSelectable, selectable)
KIND_FIELD(ControlTree, TreePart, bool, setMultiSelection, isMultiSelection, multi_selection)
KIND_TEXT(ControlTree, TreePart, setFoldedText, getFoldedText, folded_text)
KIND_TEXT(ControlTree, TreePart, setExpandedText, getExpandedText, expanded_text)
KIND_GET(ControlTree, TreePart, Texture, getTexture, part->texture)
KIND_GET(ControlTree, TreePart, String, getTextureName, part->texture_name)
KIND_GET(ControlTree, TreePart, uint32_t, getTextureRows, part->texture_rows)
KIND_GET(ControlTree, TreePart, uint32_t, getTextureColumns, part->texture_columns)
KIND_GET(ControlTree, TreePart, uint32_t, getNumItems, part->tree_items.size())
KIND_GET(ControlTree, TreePart, uint32_t, getCurrentItem, part->current_item)
KIND_SET(ControlTree, TreePart, setChangedCallback, const ChangedCallback &, tree_changed)
KIND_SET(ControlTree, TreePart, setDraggedCallback, const DraggedCallback &, tree_dragged)
KIND_SET(ControlTree, TreePart, setDroppedCallback, const DroppedCallback &, tree_dropped)
KIND_SET(ControlTree, TreePart, setClickedCallback, const ClickedCallback &, tree_clicked)
KIND_SET(ControlTree, TreePart, setClicked2Callback, const ClickedCallback &, tree_clicked2)
KIND_SET(ControlTree, TreePart, setClickedRightCallback, const ClickedCallback &, tree_clicked_right)
KIND_SET(ControlTree, TreePart, setExpandedCallback, const ExpandedCallback &, tree_expanded)
KIND_SET(ControlTree, TreePart, setSelectedCallback, const SelectedCallback &, tree_selected)

void ControlTree::setTextureGrid(uint32_t rows, uint32_t columns) {
	KIND_PART(, TreePart);
	// A grid with a zero side, or a side above ControlMaxItems, is dropped as a whole, so the old
	// rows and columns stay.
	if(part == nullptr || rows == 0 || columns == 0 || rows > ControlMaxItems || columns > ControlMaxItems) return;
	part->texture_rows = rows, part->texture_columns = columns;
}
void ControlTree::setTexture(Texture &texture, uint32_t rows, uint32_t columns) {
	// The texture is stored before the grid is judged: a refused grid still leaves the new texture
	// in place, with the old rows and columns.
	if(TreePart *part = partOf<TreePart>(*this)) part->texture = texture;
	setTextureGrid(rows, columns);
}
void ControlTree::setTextureName(const String &name, uint32_t rows, uint32_t columns) {
	if(TreePart *part = partOf<TreePart>(*this)) part->texture_name = name;
	setTextureGrid(rows, columns);
}
void ControlTree::setTextureName(const char *name, uint32_t rows, uint32_t columns) { setTextureName(String(name), rows, columns); }

// The items of a valid tree; the item at a valid number (a log line when func is given).
static std::vector<TreeItem> *itemsOf(const ControlTree &tree) {
	TreePart *part = partOf<TreePart>(tree);
	return part != nullptr ? &part->tree_items : nullptr;
}
static TreeItem *treeItem(const ControlTree &tree, uint32_t item, const char *func = nullptr) {
	std::vector<TreeItem> *items = itemsOf(tree);
	if(items == nullptr || (func != nullptr && !checkIndex(func, item, items->size())) || item >= items->size()) return nullptr;
	// This points into the vector, so it holds only until items are added or removed.
	return &(*items)[item];
}

void ControlTree::clearItems() {
	KIND_PART(, TreePart);
	if(part == nullptr) return;
	part->tree_items.clear();
	// The old number would name nothing in the empty vector, or a different item once new ones are
	// added. No callback runs.
	part->current_item = String::Maxu32;
}

uint32_t ControlTree::addItem(const String &text, uint32_t parent, bool expanded) {
	std::vector<TreeItem> *items = itemsOf(*this);
	if(items == nullptr || items->size() >= ControlMaxItems) return String::Maxu32;
	// The parent must already be in the tree, so a new item hangs under an older one and adding
	// cannot close a loop of parents.
	if(parent != String::Maxu32 && !checkIndex("ControlTree::addItem()", parent, items->size())) return String::Maxu32;
	TreeItem item;
	item.text = text;
	item.parent = parent;
	item.expanded = expanded;
	uint32_t index = uint32_t(items->size());
	items->push_back(item);
	// The parent is reached by its number after the push, because push_back may move the items and
	// leave earlier references dangling. In a tree of three items the new one gets number 3, and 3
	// goes to the end of the parent's list.
	if(parent != String::Maxu32) (*items)[parent].children.push_back(index);
	return index;
}
uint32_t ControlTree::addItem(const char *text, uint32_t parent, bool expanded) { return addItem(String(text), parent, expanded); }

// The item and its descendants, depth first: a walk of its own, as a chain of items may run as
// deep as the tree holds items.
static void collect(const std::vector<TreeItem> &items, uint32_t item, std::vector<uint32_t> &ret) {
	// The vector serves as a stack. The walk ends only because parent links form no loop, a rule
	// that setItemParent keeps.
	std::vector<uint32_t> pending(1, item);
	while(!pending.empty()) {
		uint32_t next = pending.back();
		pending.pop_back();
		ret.push_back(next);
		const std::vector<uint32_t> &children = items[next].children;
		// Children go on in reverse, so the first child lies on top and comes out next. If item 0
		// has children 1 and 2, and 1 has child 3, the result is 0, 1, 3, 2.
		pending.insert(pending.end(), children.rbegin(), children.rend());
	}
}

void ControlTree::removeItem(uint32_t item, bool children) {
	KIND_PART(, TreePart);
	if(part == nullptr || !checkIndex("ControlTree::removeItem()", item, part->tree_items.size())) return;
	std::vector<TreeItem> &items = part->tree_items;
	// Marks are kept by old number until the renumbering below; up to then every number in the
	// items still means the old position.
	std::vector<bool> removed(items.size(), false);
	std::vector<uint32_t> gone;
	if(children) collect(items, item, gone);
	else gone.push_back(item);
	for(uint32_t index : gone) removed[index] = true;
	// the children that stay take the item's place in its parent
	uint32_t parent = items[item].parent;
	std::vector<uint32_t> moved = children ? std::vector<uint32_t>() : items[item].children;
	// With children set, moved is empty and the whole subtree goes. Otherwise the children go up
	// one level, or become top-level items when the removed item was one.
	for(uint32_t child : moved) items[child].parent = parent;
	if(parent != String::Maxu32) {
		std::vector<uint32_t> &list = items[parent].children;
		auto it = std::find(list.begin(), list.end(), item);
		// erase returns the place just after the removed entry, so the children land where the
		// item stood: a list 1, 4, 5 that loses 4, whose children are 6 and 7, becomes 1, 6, 7, 5.
		if(it != list.end()) list.insert(list.erase(it), moved.begin(), moved.end());
	}
	// Maps old numbers to new ones, with Maxu32 for a removed item. Taking item 1 out of four
	// gives 0, none, 1, 2.
	std::vector<uint32_t> numbers(items.size(), String::Maxu32);
	std::vector<TreeItem> kept;
	for(uint32_t i = 0; i < items.size(); i++) {
		if(removed[i]) continue;
		numbers[i] = uint32_t(kept.size());
		// Moving empties the old entry, which is fine because the whole vector is replaced below
		// and just its size is still read.
		kept.push_back(std::move(items[i]));
	}
	// Maxu32 lies past the end of the table, so "no parent" and "no current item" map to
	// themselves.
	auto renumber = [&](uint32_t index) { return index < numbers.size() ? numbers[index] : String::Maxu32; };
	for(TreeItem &it : kept) {
		it.parent = renumber(it.parent);
		std::vector<uint32_t> list;
		for(uint32_t child : it.children) {
			// A number that maps to none is left out; the other children keep their order.
			if(renumber(child) != String::Maxu32) list.push_back(renumber(child));
		}
		it.children = std::move(list);
	}
	items = std::move(kept);
	// The current item keeps pointing at the same item under its new number, or becomes none if
	// that item was removed. The changed callback does not run. Callers that hold item numbers
	// must fetch them again, since those above the removed ones have shifted.
	part->current_item = renumber(part->current_item);
}

// Leaves a journal record and changes no state of the tree.
void ControlTree::viewItem(uint32_t item) { Journal::record("ControlTree::viewItem(%u)", item); }

// An item's number is its position, so a valid index is its own answer.
uint32_t ControlTree::getItem(uint32_t index) const { return index < getNumItems() ? index : String::Maxu32; }

// A state of the item (and with children its descendants).
static void setState(ControlTree &tree, uint32_t item, bool TreeItem::*state, bool value, bool children, const char *func) {
	// The state comes as a pointer to a TreeItem member, which lets this one function serve the
	// hidden, expanded and selected flags.
	std::vector<TreeItem> *items = itemsOf(tree);
	if(items == nullptr || !checkIndex(func, item, items->size())) return;
	std::vector<uint32_t> targets;
	if(children) collect(*items, item, targets);
	else targets.push_back(item);
	for(uint32_t index : targets) (*items)[index].*state = value;
}

// Makes a setter, a getter and a switch for one flag. The switch reads the item's own flag and
// gives the opposite value to the whole subtree, so descendants end up equal to the item instead
// of each being flipped. It returns the new value, and also false when there is no such item.
#define TREE_STATE(NAME, FIELD) \
	void ControlTree::setItem##NAME(uint32_t item, bool value, bool children) { \
		setState(*this, item, &TreeItem::FIELD, value, children, "ControlTree::setItem" #NAME "()"); \
	} \
	bool ControlTree::isItem##NAME(uint32_t item) const { \
		const TreeItem *it = treeItem(*this, item); \
		return it != nullptr && it->FIELD; \
	} \
	bool ControlTree::switchItem##NAME(uint32_t item, bool children) { \
		const TreeItem *it = treeItem(*this, item, "ControlTree::switchItem" #NAME "()"); \
		if(it == nullptr) return false; \
		bool value = !it->FIELD; \
		setItem##NAME(item, value, children); \
		return value; \
	}
TREE_STATE(Hidden, hidden)
TREE_STATE(Expanded, expanded)
TREE_STATE(Selected, selected)

void ControlTree::setItemParent(uint32_t item, uint32_t parent) {
	std::vector<TreeItem> *items = itemsOf(*this);
	if(items == nullptr || !checkIndex("ControlTree::setItemParent()", item, items->size())) return;
	// isItemParent climbs from the new parent; if it meets the item, the move would put the item
	// below its own descendant and close a loop that collect could not leave. The climb starts one
	// step above the new parent, so parent == item needs its own test.
	if(parent != String::Maxu32 && (!checkIndex("ControlTree::setItemParent()", parent, items->size()) || isItemParent(parent, item, true) || parent == item)) return;
	TreeItem &it = (*items)[item];
	if(it.parent != String::Maxu32) {
		std::vector<uint32_t> &list = (*items)[it.parent].children;
		// The old parent lets go first, so the item stands in one list at most.
		list.erase(std::remove(list.begin(), list.end(), item), list.end());
	}
	it.parent = parent;
	// The item goes last even when the parent does not change: with children 1, 2, 3, setting the
	// same parent for 1 gives 2, 3, 1.
	if(parent != String::Maxu32) (*items)[parent].children.push_back(item);
}
uint32_t ControlTree::getItemParent(uint32_t item) const {
	const TreeItem *it = treeItem(*this, item);
	return it != nullptr ? it->parent : String::Maxu32;
}
bool ControlTree::isItemParent(uint32_t item, uint32_t parent, bool hierarchy) const {
	const std::vector<TreeItem> *items = itemsOf(*this);
	if(items == nullptr || item >= items->size()) return false;
	// A top-level item's parent is Maxu32, which is not below the size, so the climb stops there.
	// For the same reason, asking whether Maxu32 is the parent gives false even for a top-level
	// item.
	for(uint32_t up = (*items)[item].parent; up < items->size(); up = (*items)[up].parent) {
		if(up == parent) return true;
		if(!hierarchy) break;
	}
	return false;
}
// The child leaves its former parent, as an item has one parent at most. Passing Maxu32 as item
// makes the child top-level.
void ControlTree::addItemChild(uint32_t item, uint32_t child) { setItemParent(child, item); }
void ControlTree::removeItemChild(uint32_t item, uint32_t child) {
	// getItemParent gives Maxu32 both for a top-level child and for a number that is out of range,
	// so a Maxu32 item would match either of them without the second test.
	if(getItemParent(child) == item && item != String::Maxu32) setItemParent(child, String::Maxu32);
}
void ControlTree::addItemChildren(uint32_t item, const Array<uint32_t> &children) {
	// Children are handled one by one: one that is refused is skipped and the rest still move, in
	// the array's order.
	for(uint32_t i = 0; i < children.size(); i++) addItemChild(item, children.get()[i]);
}
void ControlTree::removeItemChildren(uint32_t item, const Array<uint32_t> &children) {
	for(uint32_t i = 0; i < children.size(); i++) removeItemChild(item, children.get()[i]);
}
uint32_t ControlTree::findItemChild(uint32_t item, uint32_t child) const {
	const TreeItem *it = treeItem(*this, item);
	if(it == nullptr) return String::Maxu32;
	auto found = std::find(it->children.begin(), it->children.end(), child);
	// The answer is the place in the child list, not an item number: with children 4, 7, 9,
	// looking for 7 gives 1. getItemChild goes the other way.
	return found != it->children.end() ? uint32_t(found - it->children.begin()) : String::Maxu32;
}
bool ControlTree::isItemChild(uint32_t item, uint32_t child) const { return findItemChild(item, child) != String::Maxu32; }
uint32_t ControlTree::getNumItemChildren(uint32_t item) const {
	const TreeItem *it = treeItem(*this, item);
	return it != nullptr ? uint32_t(it->children.size()) : 0;
}
uint32_t ControlTree::getItemChild(uint32_t item, uint32_t index) const {
	const TreeItem *it = treeItem(*this, item);
	return it != nullptr && index < it->children.size() ? it->children[index] : String::Maxu32;
}

static Array<uint32_t> arrayOf(const std::vector<uint32_t> &items) {
	Array<uint32_t> ret;
	ret.reserve(uint32_t(items.size()));
	for(uint32_t item : items) ret.append(item);
	return ret;
}

Array<uint32_t> ControlTree::getItemChildren(uint32_t item) const {
	const TreeItem *it = treeItem(*this, item);
	return it != nullptr ? arrayOf(it->children) : Array<uint32_t>();
}

void ControlTree::setItemText(uint32_t item, const String &text) {
	if(TreeItem *it = treeItem(*this, item, "ControlTree::setItemText()")) it->text = text;
}
void ControlTree::setItemText(uint32_t item, const char *text) { setItemText(item, String(text)); }
String ControlTree::getItemText(uint32_t item) const {
	const TreeItem *it = treeItem(*this, item);
	return it != nullptr ? it->text : String();
}
// Searches by item number, not in the order shown, so of several equal texts the one with the
// lowest number is found.
uint32_t ControlTree::findItemText(const String &text) const {
	const std::vector<TreeItem> *items = itemsOf(*this);
	for(size_t i = 0; items != nullptr && i < items->size(); i++) {
		if((*items)[i].text == text) return uint32_t(i);
	}
	return String::Maxu32;
}
uint32_t ControlTree::findItemText(const char *text) const { return findItemText(String(text)); }
void ControlTree::setItemColor(uint32_t item, const Color &color) {
	if(TreeItem *it = treeItem(*this, item, "ControlTree::setItemColor()")) it->color = color;
}
// The reference leads into the item itself, so it must not be kept across a call that adds or
// removes items.
const Color &ControlTree::getItemColor(uint32_t item) const {
	const TreeItem *it = treeItem(*this, item);
	return it != nullptr ? it->color : Color::white;
}
void ControlTree::setItemTexture(uint32_t item, uint32_t row, uint32_t column) {
	TreeItem *it = treeItem(*this, item, "ControlTree::setItemTexture()");
	if(it != nullptr) it->row = row, it->column = column;
}
uint32_t ControlTree::getItemTextureRow(uint32_t item) const {
	const TreeItem *it = treeItem(*this, item);
	return it != nullptr ? it->row : 0;
}
uint32_t ControlTree::getItemTextureColumn(uint32_t item) const {
	const TreeItem *it = treeItem(*this, item);
	return it != nullptr ? it->column : 0;
}
// The pointer is stored as it is and not followed here. It moves with its item when removeItem
// gives that item a new number.
void ControlTree::setItemData(uint32_t item, void *data) {
	if(TreeItem *it = treeItem(*this, item, "ControlTree::setItemData()")) it->data = data;
}
void *ControlTree::getItemData(uint32_t item) const {
	const TreeItem *it = treeItem(*this, item);
	return it != nullptr ? it->data : nullptr;
}

void ControlTree::setCurrentItem(uint32_t item, bool select, bool view, bool callback) {
	KIND_PART(, TreePart);
	// Maxu32 is a valid argument that clears the current item, so it skips the index check. It has
	// nothing to view or select, yet the callbacks below still run if asked for.
	if(part == nullptr || (item != String::Maxu32 && !checkIndex("ControlTree::setCurrentItem()", item, part->tree_items.size()))) return;
	part->current_item = item;
	if(view && item != String::Maxu32) viewItem(item);
	if(select && item != String::Maxu32) {
		// In single selection mode the earlier choice is cleared first. In multi selection mode
		// the item joins those already selected.
		if(!part->multi_selection) {
			for(TreeItem &it : part->tree_items) it.selected = false;
		}
		part->tree_items[item].selected = true;
	}
	if(!callback) return;
	callBack(part->tree_changed, *this, item);
	// A callback may do anything to the tree, even drop its state, so the part is fetched again
	// before the second callback. All state is in place before the first one runs.
	if(select && (part = partOf<TreePart>(*this)) != nullptr) callBack(part->tree_selected, *this);
}
String ControlTree::getCurrentText() const { return getItemText(getCurrentItem()); }

// EXPR is pasted into the loop, which is how inverseSelection can read (*items)[i]. Hidden items
// are changed as well, and no callback runs.
#define TREE_SELECTION(NAME, EXPR) \
	void ControlTree::NAME() { \
		std::vector<TreeItem> *items = itemsOf(*this); \
		for(size_t i = 0; items != nullptr && i < items->size(); i++) (*items)[i].selected = EXPR; \
	}
TREE_SELECTION(setSelection, true)
TREE_SELECTION(clearSelection, false)
TREE_SELECTION(inverseSelection, !(*items)[i].selected)

static std::vector<uint32_t> selectedItems(const ControlTree &tree) {
	std::vector<uint32_t> ret;
	const std::vector<TreeItem> *items = itemsOf(tree);
	// The list is built anew at each call, in item number order. Looping over getSelectedItem
	// therefore scans the tree at every step, while getSelectedItems scans it once.
	for(size_t i = 0; items != nullptr && i < items->size(); i++) {
		if((*items)[i].selected) ret.push_back(uint32_t(i));
	}
	return ret;
}
uint32_t ControlTree::getNumSelectedItems() const { return uint32_t(selectedItems(*this).size()); }
uint32_t ControlTree::getSelectedItem(uint32_t index) const {
	std::vector<uint32_t> items = selectedItems(*this);
	return index < items.size() ? items[index] : String::Maxu32;
}
Array<uint32_t> ControlTree::getSelectedItems() const { return arrayOf(selectedItems(*this)); }

uint32_t ControlTree::getItemAt(float32_t x, float32_t y) const {
	KIND_OBJECT_PART(const, TreePart);
	// The left edge belongs to the control and the right edge does not. Rows count from
	// rect.bottom towards larger y; there is no test at the far end, as the walk below runs out of
	// items instead.
	if(part == nullptr || x < object->rect.left || x >= object->rect.right || y < object->rect.bottom) return String::Maxu32;
	// A line height of at least 1 keeps the division below away from zero.
	float32_t line = std::max(fontPixels(getFontStyleConst()), 1.0f);
	uint32_t row = uint32_t((y - object->rect.bottom) / line);
	// the shown items in order: top-level items, each followed by its expanded children
	std::vector<uint32_t> pending;
	// Pushed from the highest number down, so the lowest top-level item is popped first. The
	// decrement inside the test lets an unsigned counter reach 0 without wrapping.
	for(uint32_t i = uint32_t(part->tree_items.size()); i-- > 0;) {
		if(part->tree_items[i].parent == String::Maxu32) pending.push_back(i);
	}
	for(uint32_t shown = 0; !pending.empty();) {
		uint32_t item = pending.back();
		pending.pop_back();
		const TreeItem &it = part->tree_items[item];
		// Leaving here skips the children too: the subtree of a hidden item takes up no rows, even
		// when it is expanded.
		if(it.hidden) continue;
		// The row is compared before the count goes up, so row 0 is the first shown item.
		if(shown++ == row) return item;
		if(it.expanded) pending.insert(pending.end(), it.children.rbegin(), it.children.rend());
	}
	return String::Maxu32;
}

// ControlEdit: the text as codes, a cursor and the other end of a selection.
TEXT_KIND(ControlEdit, TypeEdit)
KIND_NEW(ControlEdit, TypeEdit, (Control * parent), "")
KIND_END
KIND_NEW(ControlEdit, TypeEdit, (Control * parent, const char *text), ", const char* %s", journalText(text))
setText(text);
KIND_END
KIND_NEW(ControlEdit, TypeEdit, (Control * parent, const String &text), ", String %s", text.get())
setText(text);
KIND_END

KIND_FIELD(ControlEdit, EditPart, bool, setFrame, getFrame, frame_shown)
KIND_FIELD(ControlEdit, EditPart, bool, setBackground, getBackground, background)
KIND_COLOR(ControlEdit, EditPart, setEditColor, getEditColor, edit_color)
KIND_ENUM(ControlEdit, EditPart, ControlEdit::EditMode, setEditMode, getEditMode, edit_mode, NumEditModes)
KIND_FIELD(ControlEdit, EditPart, uint32_t, setPasswordCode, getPasswordCode, password_code)
KIND_GET(ControlEdit, EditPart, uint32_t, getNumCodes, part->codes.size() - 1)
KIND_GET(ControlEdit, EditPart, uint32_t, getSelectionIndex, part->selection_index)
KIND_SET(ControlEdit, EditPart, setClickedCallback, const ClickedCallback &, edit_clicked)
KIND_GET(ControlEdit, ControlData, bool, isClicked, part->clicked)
KIND_SET(ControlEdit, EditPart, setChangedCallback, const ChangedCallback &, edit_changed)
KIND_GET(ControlEdit, ControlData, bool, isChanged, part->changed)
KIND_SET(ControlEdit, EditPart, setReturnedCallback, const ReturnedCallback &, edit_returned)
KIND_GET(ControlEdit, ControlData, bool, isReturned, part->returned)
KIND_ELEMENT(ControlEdit, EditPart, CanvasMesh, getCanvasMesh, canvas_mesh, TypeMesh)

const uint32_t *ControlEdit::getCodes() const {
	KIND_PART(const, EditPart);
	// The run of codes ends with a 0. The pointer goes stale when the text changes, since
	// updateEditText puts a new vector in place.
	return part != nullptr ? part->codes.data() : nullptr;
}

uint32_t ControlEdit::getCurrentIndex() const {
	KIND_PART(const, EditPart);
	// Relies on codes holding at least its closing 0; on an empty vector size() - 1 would wrap
	// around.
	return part != nullptr ? std::min(part->current_index, uint32_t(part->codes.size() - 1)) : 0;
}

void updateEditText(TextPart *text, EditPart *edit) {
	// The canvas text is the source and the codes are rebuilt from it, with the closing 0 that the
	// rest of this control counts on.
	std::vector<uint32_t> codes = decodeText(text->canvas_text.getText().get());
	codes.push_back(0);
	edit->codes = std::move(codes);
	uint32_t size = uint32_t(edit->codes.size() - 1);
	edit->current_index = std::min(edit->current_index, size);
	// "No selection" is tested first, because clamping Maxu32 would turn it into a real selection
	// that reaches the end of the text.
	if(edit->selection_index != String::Maxu32) edit->selection_index = std::min(edit->selection_index, size);
}

// The codes between the cursor and the selection's other end.
static void selectionRange(const EditPart *part, uint32_t &begin, uint32_t &end) {
	uint32_t current = std::min(part->current_index, uint32_t(part->codes.size() - 1));
	// The result is ordered, with end exclusive: a cursor at 5 and the other end at 2 give 2 to 5.
	// Without a selection both equal the cursor. The other end is not clamped here, so whoever
	// writes selection_index must keep it within the text.
	uint32_t other = part->selection_index == String::Maxu32 ? current : part->selection_index;
	begin = std::min(current, other), end = std::max(current, other);
}

void ControlEdit::setCurrentIndex(uint32_t index, uint32_t selection_index) {
	KIND_PART(, EditPart);
	if(part == nullptr) return;
	uint32_t size = uint32_t(part->codes.size() - 1);
	part->current_index = std::min(index, size);
	part->selection_index = selection_index == String::Maxu32 ? String::Maxu32 : std::min(selection_index, size);
}

void ControlEdit::setSelection(bool current, bool changed) {
	KIND_PART(, EditPart);
	if(part == nullptr) return;
	uint32_t size = uint32_t(part->codes.size() - 1);
	// The whole text is selected either way; current picks the end where the cursor stands, true
	// meaning after the last code.
	part->current_index = current ? size : 0;
	part->selection_index = current ? 0 : size;
	if(changed) callBack(part->edit_changed, *this);
}

void ControlEdit::clearSelection() {
	if(EditPart *part = partOf<EditPart>(*this)) part->selection_index = String::Maxu32;
}

String ControlEdit::getSelectedText() const {
	KIND_PART(const, EditPart);
	if(part == nullptr) return String();
	uint32_t begin = 0, end = 0;
	selectionRange(part, begin, end);
	return encodeText(part->codes.data() + begin, end - begin);
}

// Whether the mode takes the character; a code that is no character (a surrogate, past U+10FFFF)
// has no text to go into, nor has a control character.
static bool acceptsCode(ControlEdit::EditMode mode, uint32_t code) {
	if(code < 32 || code == 127 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
	bool digit = code >= '0' && code <= '9';
	switch(mode) {
		// Each code is judged on its own: these modes filter characters and do not check that the
		// text as a whole reads as a number.
		case ControlEdit::EditModeNumber: return digit || code == '.' || code == '-' || code == '+' || code == 'e' || code == 'E';
		case ControlEdit::EditModeSigned: return digit || code == '-' || code == '+';
		case ControlEdit::EditModeUnsigned: return digit;
		case ControlEdit::EditModeHexadecimal: return digit || (code >= 'a' && code <= 'f') || (code >= 'A' && code <= 'F');
		default: return true;
	}
}

// The new text of the field, the cursor at the end of what changed, and the changed callback.
static void editText(ControlEdit &edit, std::vector<uint32_t> &&codes, uint32_t cursor) {
	ControlObject *object = Access::get<ControlObject>(edit);
	TextPart *text = partOf<TextPart>(object);
	EditPart *part = partOf<EditPart>(object);
	// The codes come without the closing 0. Both parts are used without a null test, so a caller
	// must have made sure that the control is an edit field.
	text->canvas_text.setText(encodeText(codes.data(), codes.size()));
	part->current_index = cursor;
	part->selection_index = String::Maxu32;
	// Runs after the cursor is set, so that the cursor is clamped to the text as it was really
	// stored.
	updateEditText(text, part);
	object->changed = true;
	// Comes last, as the callback may change or drop the field and nothing here may be read after
	// it.
	callBack(part->edit_changed, edit);
}

// Characters typed or pasted: those the mode takes go in place of the selection, as typing them
// one after another would, while the field has room; one new text and one changed callback.
bool insertCodes(ControlEdit &edit, const uint32_t *codes, size_t count) {
	const EditPart *part = partOf<EditPart>(edit);
	if(part == nullptr) return false;
	uint32_t begin = 0, end = 0;
	selectionRange(part, begin, end);
	size_t length = part->codes.size() - 1;
	std::vector<uint32_t> taken;
	for(size_t i = 0; i < count; i++) {
		if(!acceptsCode(part->edit_mode, codes[i])) continue;
		if(length >= ControlMaxItems) break;
		// The selection's length comes off once, with the first code taken, as the first typed
		// character would replace it. With five codes, 1 to 4 selected and two codes taken, the
		// length goes 5, 2, 3, 4.
		if(taken.empty()) length -= end - begin;
		length++;
		taken.push_back(codes[i]);
	}
	// If no code was taken, the selection and text stay as they are, no callback runs, and
	// updateKeyboard reports the key as not used.
	if(taken.empty()) return false;
	std::vector<uint32_t> text;
	text.reserve(length);
	text.insert(text.end(), part->codes.begin(), part->codes.begin() + begin);
	text.insert(text.end(), taken.begin(), taken.end());
	// The closing 0 is left out, since updateEditText adds it again.
	text.insert(text.end(), part->codes.begin() + end, part->codes.end() - 1);
	editText(edit, std::move(text), uint32_t(begin + taken.size()));
	return true;
}

bool ControlEdit::updateKeyboard(ControlRoot &root, uint32_t key, uint32_t code) {
	KIND_OBJECT_PART(, EditPart);
	if(part == nullptr || !root.isValidPtr()) return false;
	// Return is not put into the text; it sets the returned flag and calls its callback.
	if(key == KeyReturn) {
		object->returned = true;
		callBack(part->edit_returned, *this);
		return true;
	}
	uint32_t size = uint32_t(part->codes.size() - 1), cursor = std::min(part->current_index, size);
	if(key == KeyLeft || key == KeyRight || key == KeyHome || key == KeyEnd) {
		if(key == KeyLeft) cursor = cursor > 0 ? cursor - 1 : 0;
		else if(key == KeyRight) cursor = std::min(cursor + 1, size);
		else cursor = key == KeyHome ? 0 : size;
		part->current_index = cursor;
		// Moving the cursor drops the selection. The step counts from the cursor, not from the
		// selection's edge, and the key counts as used even when the cursor is already at the end.
		part->selection_index = String::Maxu32;
		return true;
	}
	if(key == KeyBackspace || key == KeyDelete) {
		uint32_t begin = 0, end = 0;
		selectionRange(part, begin, end);
		// A selection is erased as it stands; without one, the range grows by a single code to the
		// left or right. Backspace with the cursor at 3 erases code 2 and leaves the cursor at 2.
		if(begin == end && key == KeyBackspace && begin > 0) begin--;
		if(begin == end && key == KeyDelete && end < size) end++;
		std::vector<uint32_t> codes(part->codes.begin(), part->codes.end() - 1);
		codes.erase(codes.begin() + begin, codes.begin() + end);
		editText(*this, std::move(codes), begin);
		return true;
	}
	// A given code wins. Otherwise a key below KeyNone is itself the character, and other keys
	// become 0, which acceptsCode refuses.
	uint32_t character = code != 0 ? code : (key < KeyNone ? key : 0);
	return insertCodes(*this, &character, 1);
}

} // namespace Kalvoren
