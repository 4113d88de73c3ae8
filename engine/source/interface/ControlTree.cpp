#include "ControlKind.h"

#include <algorithm>

namespace Kalvoren {

// ControlTree
TEXT_KIND(ControlTree, TypeTree)
KIND_NEW(ControlTree, TypeTree, (Control * parent), "")
KIND_END

KIND_FIELD(ControlTree, bool, setSelectable, isSelectable, selectable)
KIND_FIELD(ControlTree, bool, setMultiSelection, isMultiSelection, multi_selection)
KIND_TEXT(ControlTree, setFoldedText, getFoldedText, folded_text)
KIND_TEXT(ControlTree, setExpandedText, getExpandedText, expanded_text)
KIND_GET(ControlTree, Texture, getTexture, object->texture)
KIND_GET(ControlTree, String, getTextureName, object->texture_name)
KIND_GET(ControlTree, uint32_t, getTextureRows, object->texture_rows)
KIND_GET(ControlTree, uint32_t, getTextureColumns, object->texture_columns)
KIND_GET(ControlTree, uint32_t, getNumItems, object->tree_items.size())
KIND_GET(ControlTree, uint32_t, getCurrentItem, object->current_item)
KIND_SET(ControlTree, setChangedCallback, const ChangedCallback &, tree_changed)
KIND_SET(ControlTree, setDraggedCallback, const DraggedCallback &, tree_dragged)
KIND_SET(ControlTree, setDroppedCallback, const DroppedCallback &, tree_dropped)
KIND_SET(ControlTree, setClickedCallback, const ClickedCallback &, tree_clicked)
KIND_SET(ControlTree, setClicked2Callback, const ClickedCallback &, tree_clicked2)
KIND_SET(ControlTree, setClickedRightCallback, const ClickedCallback &, tree_clicked_right)
KIND_SET(ControlTree, setExpandedCallback, const ExpandedCallback &, tree_expanded)
KIND_SET(ControlTree, setSelectedCallback, const SelectedCallback &, tree_selected)

void ControlTree::setTextureGrid(uint32_t rows, uint32_t columns) {
	KIND_OBJECT();
	if(object == nullptr || rows == 0 || columns == 0 || rows > ControlMaxItems || columns > ControlMaxItems) return;
	object->texture_rows = rows, object->texture_columns = columns;
}
void ControlTree::setTexture(Texture &texture, uint32_t rows, uint32_t columns) {
	if(ControlObject *object = Access::get<ControlObject>(*this)) object->texture = texture;
	setTextureGrid(rows, columns);
}
void ControlTree::setTextureName(const String &name, uint32_t rows, uint32_t columns) {
	if(ControlObject *object = Access::get<ControlObject>(*this)) object->texture_name = name;
	setTextureGrid(rows, columns);
}
void ControlTree::setTextureName(const char *name, uint32_t rows, uint32_t columns) { setTextureName(String(name), rows, columns); }

// The items of a valid tree; the item at a valid number (a log line when func is given).
static std::vector<TreeItem> *itemsOf(const ControlTree &tree) {
	ControlObject *object = Access::get<ControlObject>(tree);
	return object != nullptr ? &object->tree_items : nullptr;
}
static TreeItem *treeItem(const ControlTree &tree, uint32_t item, const char *func = nullptr) {
	std::vector<TreeItem> *items = itemsOf(tree);
	if(items == nullptr || (func != nullptr && !checkIndex(func, item, items->size())) || item >= items->size()) return nullptr;
	return &(*items)[item];
}

void ControlTree::clearItems() {
	KIND_OBJECT();
	if(object == nullptr) return;
	object->tree_items.clear();
	object->current_item = String::Maxu32;
}

uint32_t ControlTree::addItem(const String &text, uint32_t parent, bool expanded) {
	std::vector<TreeItem> *items = itemsOf(*this);
	if(items == nullptr || items->size() >= ControlMaxItems) return String::Maxu32;
	if(parent != String::Maxu32 && !checkIndex("ControlTree::addItem()", parent, items->size())) return String::Maxu32;
	TreeItem item;
	item.text = text;
	item.parent = parent;
	item.expanded = expanded;
	uint32_t index = uint32_t(items->size());
	items->push_back(item);
	if(parent != String::Maxu32) (*items)[parent].children.push_back(index);
	return index;
}
uint32_t ControlTree::addItem(const char *text, uint32_t parent, bool expanded) { return addItem(String(text), parent, expanded); }

// The item and its descendants, depth first: a walk of its own, as a chain of items may run as
// deep as the tree holds items.
static void collect(const std::vector<TreeItem> &items, uint32_t item, std::vector<uint32_t> &ret) {
	std::vector<uint32_t> pending(1, item);
	while(!pending.empty()) {
		uint32_t next = pending.back();
		pending.pop_back();
		ret.push_back(next);
		const std::vector<uint32_t> &children = items[next].children;
		pending.insert(pending.end(), children.rbegin(), children.rend());
	}
}

void ControlTree::removeItem(uint32_t item, bool children) {
	KIND_OBJECT();
	if(object == nullptr || !checkIndex("ControlTree::removeItem()", item, object->tree_items.size())) return;
	std::vector<TreeItem> &items = object->tree_items;
	std::vector<bool> removed(items.size(), false);
	std::vector<uint32_t> gone;
	if(children) collect(items, item, gone);
	else gone.push_back(item);
	for(uint32_t index : gone) removed[index] = true;
	// the children that stay take the item's place in its parent
	uint32_t parent = items[item].parent;
	std::vector<uint32_t> moved = children ? std::vector<uint32_t>() : items[item].children;
	for(uint32_t child : moved) items[child].parent = parent;
	if(parent != String::Maxu32) {
		std::vector<uint32_t> &list = items[parent].children;
		auto it = std::find(list.begin(), list.end(), item);
		if(it != list.end()) list.insert(list.erase(it), moved.begin(), moved.end());
	}
	std::vector<uint32_t> numbers(items.size(), String::Maxu32);
	std::vector<TreeItem> kept;
	for(uint32_t i = 0; i < items.size(); i++) {
		if(removed[i]) continue;
		numbers[i] = uint32_t(kept.size());
		kept.push_back(std::move(items[i]));
	}
	auto renumber = [&](uint32_t index) { return index < numbers.size() ? numbers[index] : String::Maxu32; };
	for(TreeItem &it : kept) {
		it.parent = renumber(it.parent);
		std::vector<uint32_t> list;
		for(uint32_t child : it.children) {
			if(renumber(child) != String::Maxu32) list.push_back(renumber(child));
		}
		it.children = std::move(list);
	}
	items = std::move(kept);
	object->current_item = renumber(object->current_item);
}

void ControlTree::viewItem(uint32_t item) { Journal::record("ControlTree::viewItem(%u)", item); }

uint32_t ControlTree::getItem(uint32_t index) const { return index < getNumItems() ? index : String::Maxu32; }

// A state of the item (and with children its descendants).
static void setState(ControlTree &tree, uint32_t item, bool TreeItem::*state, bool value, bool children, const char *func) {
	std::vector<TreeItem> *items = itemsOf(tree);
	if(items == nullptr || !checkIndex(func, item, items->size())) return;
	std::vector<uint32_t> targets;
	if(children) collect(*items, item, targets);
	else targets.push_back(item);
	for(uint32_t index : targets) (*items)[index].*state = value;
}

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
	if(parent != String::Maxu32 && (!checkIndex("ControlTree::setItemParent()", parent, items->size()) || isItemParent(parent, item, true) || parent == item)) return;
	TreeItem &it = (*items)[item];
	if(it.parent != String::Maxu32) {
		std::vector<uint32_t> &list = (*items)[it.parent].children;
		list.erase(std::remove(list.begin(), list.end(), item), list.end());
	}
	it.parent = parent;
	if(parent != String::Maxu32) (*items)[parent].children.push_back(item);
}
uint32_t ControlTree::getItemParent(uint32_t item) const {
	const TreeItem *it = treeItem(*this, item);
	return it != nullptr ? it->parent : String::Maxu32;
}
bool ControlTree::isItemParent(uint32_t item, uint32_t parent, bool hierarchy) const {
	const std::vector<TreeItem> *items = itemsOf(*this);
	if(items == nullptr || item >= items->size()) return false;
	for(uint32_t up = (*items)[item].parent; up < items->size(); up = (*items)[up].parent) {
		if(up == parent) return true;
		if(!hierarchy) break;
	}
	return false;
}
void ControlTree::addItemChild(uint32_t item, uint32_t child) { setItemParent(child, item); }
void ControlTree::removeItemChild(uint32_t item, uint32_t child) {
	if(getItemParent(child) == item && item != String::Maxu32) setItemParent(child, String::Maxu32);
}
void ControlTree::addItemChildren(uint32_t item, const Array<uint32_t> &children) {
	for(uint32_t i = 0; i < children.size(); i++) addItemChild(item, children.get()[i]);
}
void ControlTree::removeItemChildren(uint32_t item, const Array<uint32_t> &children) {
	for(uint32_t i = 0; i < children.size(); i++) removeItemChild(item, children.get()[i]);
}
uint32_t ControlTree::findItemChild(uint32_t item, uint32_t child) const {
	const TreeItem *it = treeItem(*this, item);
	if(it == nullptr) return String::Maxu32;
	auto found = std::find(it->children.begin(), it->children.end(), child);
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
const Color &ControlTree::getItemColor(uint32_t item) const {
	const TreeItem *it = treeItem(*this, item);
	return it != nullptr ? it->color : controlDefaults().color;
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
void ControlTree::setItemData(uint32_t item, void *data) {
	if(TreeItem *it = treeItem(*this, item, "ControlTree::setItemData()")) it->data = data;
}
void *ControlTree::getItemData(uint32_t item) const {
	const TreeItem *it = treeItem(*this, item);
	return it != nullptr ? it->data : nullptr;
}

void ControlTree::setCurrentItem(uint32_t item, bool select, bool view, bool callback) {
	KIND_OBJECT();
	if(object == nullptr || (item != String::Maxu32 && !checkIndex("ControlTree::setCurrentItem()", item, object->tree_items.size()))) return;
	object->current_item = item;
	if(view && item != String::Maxu32) viewItem(item);
	if(select && item != String::Maxu32) {
		if(!object->multi_selection) {
			for(TreeItem &it : object->tree_items) it.selected = false;
		}
		object->tree_items[item].selected = true;
	}
	if(!callback) return;
	callBack(object->tree_changed, *this, item);
	if(select && (object = Access::get<ControlObject>(*this)) != nullptr) callBack(object->tree_selected, *this);
}
String ControlTree::getCurrentText() const { return getItemText(getCurrentItem()); }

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
	KIND_OBJECT(const);
	if(object == nullptr || x < object->rect.left || x >= object->rect.right || y < object->rect.bottom) return String::Maxu32;
	float32_t line = std::max(fontPixels(getFontStyleConst()), 1.0f);
	uint32_t row = uint32_t((y - object->rect.bottom) / line);
	// the shown items in order: top-level items, each followed by its expanded children
	std::vector<uint32_t> pending;
	for(uint32_t i = uint32_t(object->tree_items.size()); i-- > 0;) {
		if(object->tree_items[i].parent == String::Maxu32) pending.push_back(i);
	}
	for(uint32_t shown = 0; !pending.empty();) {
		uint32_t item = pending.back();
		pending.pop_back();
		const TreeItem &it = object->tree_items[item];
		if(it.hidden) continue;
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

KIND_FIELD(ControlEdit, bool, setFrame, getFrame, frame_shown)
KIND_FIELD(ControlEdit, bool, setBackground, getBackground, background)
KIND_COLOR(ControlEdit, setEditColor, getEditColor, edit_color)
KIND_ENUM(ControlEdit, ControlEdit::EditMode, setEditMode, getEditMode, edit_mode, NumEditModes)
KIND_FIELD(ControlEdit, uint32_t, setPasswordCode, getPasswordCode, password_code)
KIND_GET(ControlEdit, uint32_t, getNumCodes, object->codes.size() - 1)
KIND_GET(ControlEdit, uint32_t, getSelectionIndex, object->selection_index)
KIND_SET(ControlEdit, setClickedCallback, const ClickedCallback &, edit_clicked)
KIND_GET(ControlEdit, bool, isClicked, object->clicked)
KIND_SET(ControlEdit, setChangedCallback, const ChangedCallback &, edit_changed)
KIND_GET(ControlEdit, bool, isChanged, object->changed)
KIND_SET(ControlEdit, setReturnedCallback, const ReturnedCallback &, edit_returned)
KIND_GET(ControlEdit, bool, isReturned, object->returned)
KIND_ELEMENT(ControlEdit, CanvasMesh, getCanvasMesh, canvas_mesh, TypeMesh)

const uint32_t *ControlEdit::getCodes() const {
	KIND_OBJECT(const);
	return object != nullptr ? object->codes.data() : nullptr;
}

uint32_t ControlEdit::getCurrentIndex() const {
	KIND_OBJECT(const);
	return object != nullptr ? std::min(object->current_index, uint32_t(object->codes.size() - 1)) : 0;
}

void updateEditText(ControlObject *object) {
	std::vector<uint32_t> codes = decodeText(object->canvas_text.getText().get());
	codes.push_back(0);
	object->codes = std::move(codes);
	uint32_t size = uint32_t(object->codes.size() - 1);
	object->current_index = std::min(object->current_index, size);
	if(object->selection_index != String::Maxu32) object->selection_index = std::min(object->selection_index, size);
}

// The codes between the cursor and the selection's other end.
static void selectionRange(const ControlObject *object, uint32_t &begin, uint32_t &end) {
	uint32_t current = std::min(object->current_index, uint32_t(object->codes.size() - 1));
	uint32_t other = object->selection_index == String::Maxu32 ? current : object->selection_index;
	begin = std::min(current, other), end = std::max(current, other);
}

void ControlEdit::setCurrentIndex(uint32_t index, uint32_t selection_index) {
	KIND_OBJECT();
	if(object == nullptr) return;
	uint32_t size = uint32_t(object->codes.size() - 1);
	object->current_index = std::min(index, size);
	object->selection_index = selection_index == String::Maxu32 ? String::Maxu32 : std::min(selection_index, size);
}

void ControlEdit::setSelection(bool current, bool changed) {
	KIND_OBJECT();
	if(object == nullptr) return;
	uint32_t size = uint32_t(object->codes.size() - 1);
	object->current_index = current ? size : 0;
	object->selection_index = current ? 0 : size;
	if(changed) callBack(object->edit_changed, *this);
}

void ControlEdit::clearSelection() {
	if(ControlObject *object = Access::get<ControlObject>(*this)) object->selection_index = String::Maxu32;
}

String ControlEdit::getSelectedText() const {
	KIND_OBJECT(const);
	if(object == nullptr) return String();
	uint32_t begin = 0, end = 0;
	selectionRange(object, begin, end);
	return encodeText(object->codes.data() + begin, end - begin);
}

// Whether the mode takes the character; a code that is no character (a surrogate, past U+10FFFF)
// has no text to go into.
static bool acceptsCode(ControlEdit::EditMode mode, uint32_t code) {
	if(code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
	bool digit = code >= '0' && code <= '9';
	switch(mode) {
		case ControlEdit::EditModeNumber: return digit || code == '.' || code == '-' || code == '+' || code == 'e' || code == 'E';
		case ControlEdit::EditModeSigned: return digit || code == '-' || code == '+';
		case ControlEdit::EditModeUnsigned: return digit;
		case ControlEdit::EditModeHexadecimal: return digit || (code >= 'a' && code <= 'f') || (code >= 'A' && code <= 'F');
		default: return true;
	}
}

bool ControlEdit::updateKeyboard(ControlRoot &root, uint32_t key, uint32_t code) {
	KIND_OBJECT();
	if(object == nullptr || !root.isValidPtr()) return false;
	std::vector<uint32_t> codes(object->codes.begin(), object->codes.end() - 1);
	uint32_t begin = 0, end = 0;
	selectionRange(object, begin, end);
	uint32_t cursor = std::min(object->current_index, uint32_t(codes.size()));
	bool edited = false;
	if(key == KeyReturn) {
		object->returned = true;
		callBack(object->edit_returned, *this);
		return true;
	}
	if(key == KeyBackspace || key == KeyDelete) {
		if(begin == end && key == KeyBackspace && begin > 0) begin--;
		if(begin == end && key == KeyDelete && end < codes.size()) end++;
		codes.erase(codes.begin() + begin, codes.begin() + end);
		cursor = begin;
		edited = true;
	} else if(key == KeyLeft || key == KeyRight || key == KeyHome || key == KeyEnd) {
		if(key == KeyLeft) cursor = cursor > 0 ? cursor - 1 : 0;
		else if(key == KeyRight) cursor = std::min(cursor + 1, uint32_t(codes.size()));
		else cursor = key == KeyHome ? 0 : uint32_t(codes.size());
		object->current_index = cursor;
		object->selection_index = String::Maxu32;
		return true;
	} else {
		uint32_t character = code != 0 ? code : (key < KeyNone ? key : 0);
		if(character < 32 || character == 127 || !acceptsCode(object->edit_mode, character) || codes.size() >= ControlMaxItems) return false;
		codes.erase(codes.begin() + begin, codes.begin() + end);
		codes.insert(codes.begin() + begin, character);
		cursor = begin + 1;
		edited = true;
	}
	if(!edited) return false;
	object->canvas_text.setText(encodeText(codes.data(), codes.size()));
	object->current_index = cursor;
	object->selection_index = String::Maxu32;
	updateEditText(object);
	object->changed = true;
	callBack(object->edit_changed, *this);
	return true;
}

} // namespace Kalvoren
