#include "InterfaceObjects.h"
#include "../media/ImageObject.h"

#include <mutex>
#include <set>

namespace Kalvoren {

using Access = InterfaceAccess;

struct MenuItem {
	String text, key;
	Image image = ImageAccess::empty();
	bool checked = false, enabled = true, hidden = false, check = false;
	uint32_t group_index = String::Maxu32, group_size = 1;
	DialogMenu::ChangedCallback changed;
	DialogMenu::ClickedCallback clicked;
};

// Every dialog class's state: each uses its part.
struct DialogData {
	String title, text, filter, file;
	int32_t x = 0, y = 0;
	Color color;
	uint32_t progress = 0;
	bool shown = false;
	std::vector<MenuItem> items;
	Function<bool()> update;
	DialogColor::ChangedCallback changed;
	// what the test hook chose for the next run
	uint32_t result = String::Maxu32, item = String::Maxu32;
	uint32_t num_results = 2, nothing = 0;
};

struct DialogObject final : SharedObject, DialogData {
	DialogObject(uint32_t num_results, uint32_t nothing);
	DialogObject(const DialogObject &other);
	~DialogObject() override;
	SharedObject *clone() const override { return new DialogObject(*this); }
	void release() override {
		update = {};
		changed = {};
		items.clear();
	}
};

// The live dialogs, for the test hook; never destroyed, so dialogs alive at exit still find it.
struct DialogList {
	std::mutex mutex;
	std::set<DialogObject *> dialogs;
};
static DialogList &dialogList() {
	static DialogList *ret = new DialogList();
	return *ret;
}

DialogObject::DialogObject(uint32_t count, uint32_t none) {
	num_results = count, nothing = none;
	std::lock_guard<std::mutex> guard(dialogList().mutex);
	dialogList().dialogs.insert(this);
}
DialogObject::DialogObject(const DialogObject &other) : SharedObject(), DialogData(other) {
	result = item = String::Maxu32;
	std::lock_guard<std::mutex> guard(dialogList().mutex);
	dialogList().dialogs.insert(this);
}
DialogObject::~DialogObject() {
	std::lock_guard<std::mutex> guard(dialogList().mutex);
	dialogList().dialogs.erase(this);
}

// The result of a run: the one the hook chose, else the class's "nothing chosen".
static uint32_t takeResult(DialogObject *object) {
	std::lock_guard<std::mutex> guard(dialogList().mutex);
	uint32_t ret = object->result != String::Maxu32 ? object->result : object->nothing;
	object->result = String::Maxu32;
	return ret;
}

static const DialogData &dialogDefaults() {
	static const DialogData *defaults = new DialogData();
	return *defaults;
}

#define DIALOG_OBJECT(CONST) CONST DialogObject *object = Access::get<DialogObject>(*this)
#define DIALOG_GET(CLASS, TYPE, NAME, EXPR) \
	TYPE CLASS::NAME() const { \
		const DialogData *object = Access::get<DialogObject>(*this); \
		if(object == nullptr) object = &dialogDefaults(); \
		return TYPE(EXPR); \
	}
#define DIALOG_SET(CLASS, NAME, TYPE, FIELD) \
	void CLASS::NAME(TYPE value) { \
		if(DialogObject *object = Access::get<DialogObject>(*this)) object->FIELD = value; \
	}
#define DIALOG_TEXT(CLASS, SET, GET, FIELD) \
	DIALOG_SET(CLASS, SET, const String &, FIELD) \
	void CLASS::SET(const char *value) { SET(String(value)); } \
	DIALOG_GET(CLASS, String, GET, object->FIELD)
// The members every dialog has: the new object, position and run.
#define DIALOG_CLASS(CLASS, NOTHING) \
	KALVOREN_INTERFACE_DEFINE(CLASS, DialogObject, new(std::nothrow) DialogObject(NumResults, NOTHING)) \
	void CLASS::setPosition(int32_t x, int32_t y) { \
		DIALOG_OBJECT(); \
		if(object != nullptr) object->x = x, object->y = y; \
	} \
	DIALOG_GET(CLASS, int32_t, getPositionX, object->x) \
	DIALOG_GET(CLASS, int32_t, getPositionY, object->y) \
	CLASS::Result CLASS::run(Flags flags) { \
		Journal::record(#CLASS "::run(%u)", uint32_t(flags)); \
		CLASS self = *this; \
		DialogObject *object = Access::get<DialogObject>(self); \
		if(object == nullptr) return Result(NOTHING); \
		if(!checkFlags(#CLASS "::run()", flags, (1u << NumFlags) - 1)) return Result(NOTHING); \
		return Result(runDialog(self, object)); \
	}
#define DIALOG_TITLE(CLASS) \
	DIALOG_TEXT(CLASS, setTitle, getTitle, title) \
	DIALOG_SET(CLASS, setUpdateCallback, const UpdateCallback &, update)
// The four constructors from two texts.
#define DIALOG_TEXTS(CLASS, SECOND) \
	CLASS::CLASS(const String &title, const String &SECOND) : CLASS(new(std::nothrow) DialogObject(NumResults, nothingChosen<CLASS>())) { \
		Journal::record(#CLASS "::" #CLASS "(%s, %s)", title.get(), SECOND.get()); \
		if(DialogObject *object = Access::get<DialogObject>(*this)) object->title = title, object->text = SECOND; \
	} \
	CLASS::CLASS(const char *title, const char *SECOND) : CLASS(String(title), String(SECOND)) {} \
	CLASS::CLASS(const String &title, const char *SECOND) : CLASS(title, String(SECOND)) {} \
	CLASS::CLASS(const char *title, const String &SECOND) : CLASS(String(title), SECOND) {}

template <class Dialog> uint32_t nothingChosen() { return Dialog::ResultCancel; }
template <> uint32_t nothingChosen<DialogMessage>() { return DialogMessage::ResultClose; }

// What every run does: the update callback once, then the class's own step.
template <class Dialog> uint32_t runDialog(Dialog &dialog, DialogObject *object) {
	callBack(object->update);
	if((object = Access::get<DialogObject>(dialog)) == nullptr) return nothingChosen<Dialog>();
	object->shown = true;
	return takeResult(object);
}

template <> uint32_t runDialog<DialogColor>(DialogColor &dialog, DialogObject *object) {
	callBack(object->update);
	if((object = Access::get<DialogObject>(dialog)) == nullptr) return DialogColor::ResultCancel;
	callBack(object->changed, object->color);
	if((object = Access::get<DialogObject>(dialog)) == nullptr) return DialogColor::ResultCancel;
	return takeResult(object);
}

static void clickItem(DialogMenu &menu, uint32_t index);

template <> uint32_t runDialog<DialogMenu>(DialogMenu &dialog, DialogObject *object) {
	callBack(object->update);
	if((object = Access::get<DialogObject>(dialog)) == nullptr) return DialogMenu::ResultCancel;
	uint32_t item = object->item;
	object->item = String::Maxu32;
	uint32_t ret = takeResult(object);
	if(item == String::Maxu32) return ret;
	clickItem(dialog, item);
	return DialogMenu::ResultClick;
}

DIALOG_CLASS(DialogColor, ResultCancel)
DIALOG_TITLE(DialogColor)
DialogColor::DialogColor(const String &title, const Color &color) : DialogColor(new(std::nothrow) DialogObject(NumResults, ResultCancel)) {
	Journal::record("DialogColor::DialogColor(%s, %g %g %g %g)", title.get(), color.r, color.g, color.b, color.a);
	if(DialogObject *object = Access::get<DialogObject>(*this)) object->title = title, object->color = color;
}
DialogColor::DialogColor(const char *title, const Color &color) : DialogColor(String(title), color) {}
DIALOG_SET(DialogColor, setChangedCallback, const ChangedCallback &, changed)
const Color &DialogColor::getColor() const {
	DIALOG_OBJECT(const);
	return object != nullptr ? object->color : dialogDefaults().color;
}
void DialogColor::setColor(const Color &color, bool callback) {
	DIALOG_OBJECT();
	if(object == nullptr) return;
	object->color = color;
	if(callback) callBack(object->changed, color);
}

DIALOG_CLASS(DialogDirectory, ResultCancel)
DIALOG_TITLE(DialogDirectory)
DIALOG_TEXTS(DialogDirectory, name)
DIALOG_TEXT(DialogDirectory, setDirectory, getDirectory, text)

DIALOG_CLASS(DialogFileOpen, ResultCancel)
DIALOG_TITLE(DialogFileOpen)
DIALOG_TEXTS(DialogFileOpen, name)
DIALOG_TEXT(DialogFileOpen, setFilter, getFilter, filter)
DIALOG_TEXT(DialogFileOpen, setFile, getFile, text)

DIALOG_CLASS(DialogFileSave, ResultCancel)
DIALOG_TITLE(DialogFileSave)
DIALOG_TEXTS(DialogFileSave, name)
DIALOG_TEXT(DialogFileSave, setFilter, getFilter, filter)
DIALOG_TEXT(DialogFileSave, setFile, getFile, text)

DIALOG_CLASS(DialogMessage, ResultClose)
DIALOG_TITLE(DialogMessage)
DIALOG_TEXTS(DialogMessage, message)
DIALOG_TEXT(DialogMessage, setMessage, getMessage, text)

DIALOG_CLASS(DialogProgress, ResultCancel)
DIALOG_TEXTS(DialogProgress, message)
DIALOG_TEXT(DialogProgress, setTitle, getTitle, title)
DIALOG_TEXT(DialogProgress, setMessage, getMessage, text)
DIALOG_GET(DialogProgress, uint32_t, getProgress, object->progress)
DIALOG_GET(DialogProgress, bool, isShown, object->shown)
void DialogProgress::setProgress(uint32_t progress) {
	DIALOG_OBJECT();
	if(object != nullptr && checkEnum("DialogProgress::setProgress()", progress, 101)) object->progress = progress;
}
void DialogProgress::close() {
	Journal::record("DialogProgress::close()");
	if(DialogObject *object = Access::get<DialogObject>(*this)) object->shown = false;
}

// DialogMenu
DIALOG_CLASS(DialogMenu, ResultCancel)
DIALOG_SET(DialogMenu, setUpdateCallback, const UpdateCallback &, update)
DIALOG_GET(DialogMenu, uint32_t, getNumItems, object->items.size())

static MenuItem *menuItem(const DialogMenu &menu, uint32_t index, const char *func = nullptr) {
	DialogObject *object = Access::get<DialogObject>(menu);
	if(object == nullptr || (func != nullptr && !checkIndex(func, index, object->items.size())) || index >= object->items.size()) return nullptr;
	return &object->items[index];
}

void DialogMenu::setItemText(uint32_t index, const String &text) {
	if(MenuItem *item = menuItem(*this, index, "DialogMenu::setItemText()")) item->text = text;
}
void DialogMenu::setItemText(uint32_t index, const char *text) { setItemText(index, String(text)); }
String DialogMenu::getItemText(uint32_t index) const {
	const MenuItem *item = menuItem(*this, index);
	return item != nullptr ? item->text : String();
}
void DialogMenu::setItemKey(uint32_t index, const char *key) {
	if(MenuItem *item = menuItem(*this, index, "DialogMenu::setItemKey()")) item->key = key;
}
String DialogMenu::getItemKey(uint32_t index) const {
	const MenuItem *item = menuItem(*this, index);
	return item != nullptr ? item->key : String();
}

// The menu's own copy of an image; an empty handle for an image without pixels.
static Image copyImage(const Image &image) { return image.isAllocated() ? image.clonePtr() : ImageAccess::empty(); }

void DialogMenu::setItemImage(uint32_t index, const Image &image) {
	if(MenuItem *item = menuItem(*this, index, "DialogMenu::setItemImage()")) item->image = copyImage(image);
}
Image DialogMenu::getItemImage(uint32_t index) const {
	const MenuItem *item = menuItem(*this, index);
	return item != nullptr ? item->image : ImageAccess::empty();
}

void DialogMenu::setItemChecked(uint32_t index, bool checked, bool callback) {
	DIALOG_OBJECT();
	MenuItem *item = menuItem(*this, index, "DialogMenu::setItemChecked()");
	if(item == nullptr) return;
	// one item of a group is checked at a time
	if(checked && item->group_index != String::Maxu32) {
		for(uint32_t i = item->group_index; i < item->group_index + item->group_size && i < object->items.size(); i++) object->items[i].checked = false;
	}
	item->checked = checked;
	if(callback) callBack(DialogMenu::ChangedCallback(item->changed), checked);
}
bool DialogMenu::isItemChecked(uint32_t index) const {
	const MenuItem *item = menuItem(*this, index);
	return item != nullptr && item->checked;
}
#define MENU_FLAG(SET, IS, FIELD) \
	void DialogMenu::SET(uint32_t index, bool value) { \
		if(MenuItem *item = menuItem(*this, index, "DialogMenu::" #SET "()")) item->FIELD = value; \
	} \
	bool DialogMenu::IS(uint32_t index) const { \
		const MenuItem *item = menuItem(*this, index); \
		return item != nullptr && item->FIELD; \
	}
MENU_FLAG(setItemEnabled, isItemEnabled, enabled)
MENU_FLAG(setItemHidden, isItemHidden, hidden)

void DialogMenu::setItemsGroup(uint32_t index, uint32_t size) {
	DIALOG_OBJECT();
	if(object == nullptr || !checkIndex("DialogMenu::setItemsGroup()", index, object->items.size()) || size > object->items.size() - index) return;
	for(uint32_t i = index; i < index + size; i++) {
		object->items[i].group_index = size > 1 ? index : String::Maxu32;
		object->items[i].group_size = size > 1 ? size : 1;
	}
}
uint32_t DialogMenu::getItemGroupIndex(uint32_t index) const {
	const MenuItem *item = menuItem(*this, index);
	if(item == nullptr) return String::Maxu32;
	return item->group_index != String::Maxu32 ? item->group_index : index;
}
uint32_t DialogMenu::getItemGroupSize(uint32_t index) const {
	const MenuItem *item = menuItem(*this, index);
	return item != nullptr ? item->group_size : 0;
}

// Every addItem form: the item with what the form gives.
static uint32_t addMenuItem(DialogMenu &menu, MenuItem &&item) {
	DialogObject *object = Access::get<DialogObject>(menu);
	if(object == nullptr || object->items.size() >= DialogMenu::MaxItems) return String::Maxu32;
	object->items.push_back(std::move(item));
	return uint32_t(object->items.size() - 1);
}
static MenuItem newItem(const String &text, const Image *image, const char *key) {
	MenuItem item;
	item.text = text;
	item.key = key;
	if(image != nullptr) item.image = copyImage(*image);
	return item;
}
static MenuItem checkItem(MenuItem &&item, bool checked, const DialogMenu::ChangedCallback &func) {
	item.check = true, item.checked = checked, item.changed = func;
	return std::move(item);
}
static MenuItem clickItem(MenuItem &&item, const DialogMenu::ClickedCallback &func) {
	item.clicked = func;
	return std::move(item);
}

uint32_t DialogMenu::addItem(const String &text, const Image &image, bool checked, const ChangedCallback &func, const char *key) {
	return addMenuItem(*this, checkItem(newItem(text, &image, key), checked, func));
}
uint32_t DialogMenu::addItem(const String &text, const Image &image, const ClickedCallback &func, const char *key) {
	return addMenuItem(*this, clickItem(newItem(text, &image, key), func));
}
uint32_t DialogMenu::addItem(const String &text, bool checked, const ChangedCallback &func, const char *key) {
	return addMenuItem(*this, checkItem(newItem(text, nullptr, key), checked, func));
}
uint32_t DialogMenu::addItem(const String &text, const Image &image, const char *key) { return addMenuItem(*this, newItem(text, &image, key)); }
uint32_t DialogMenu::addItem(const String &text, const ClickedCallback &func, const char *key) {
	return addMenuItem(*this, clickItem(newItem(text, nullptr, key), func));
}
uint32_t DialogMenu::addItem(const String &text, const char *key) { return addMenuItem(*this, newItem(text, nullptr, key)); }
uint32_t DialogMenu::addItem(const char *text, const Image &image, bool checked, const ChangedCallback &func, const char *key) {
	return addItem(String(text), image, checked, func, key);
}
uint32_t DialogMenu::addItem(const char *text, const Image &image, const ClickedCallback &func, const char *key) {
	return addItem(String(text), image, func, key);
}
uint32_t DialogMenu::addItem(const char *text, bool checked, const ChangedCallback &func, const char *key) { return addItem(String(text), checked, func, key); }
uint32_t DialogMenu::addItem(const char *text, const Image &image, const char *key) { return addItem(String(text), image, key); }
uint32_t DialogMenu::addItem(const char *text, const ClickedCallback &func, const char *key) { return addItem(String(text), func, key); }
uint32_t DialogMenu::addItem(const char *text, const char *key) { return addItem(String(text), key); }

// A click on an item: a check item toggles and tells its new state, any other calls its callback.
static void clickItem(DialogMenu &menu, uint32_t index) {
	const MenuItem *item = menuItem(menu, index, "DialogMenu::run()");
	if(item == nullptr || !item->enabled || item->hidden) return;
	if(item->check) menu.setItemChecked(index, !item->checked, true);
	else callBack(DialogMenu::ClickedCallback(item->clicked));
}

} // namespace Kalvoren

using namespace Kalvoren;

extern "C" int kalvoren_dialog_choose(const void *dialog, unsigned int result, unsigned int item) {
	DialogList &list = dialogList();
	std::lock_guard<std::mutex> guard(list.mutex);
	for(DialogObject *object : list.dialogs) {
		if(object != dialog) continue;
		if(result >= object->num_results) return 0;
		object->result = result;
		object->item = item;
		return 1;
	}
	return 0;
}
