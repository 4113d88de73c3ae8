/*
 * Runs the dialog classes without showing a window: run() calls the dialog's callbacks and returns
 * a result chosen beforehand through kalvoren_dialog_choose, or the class's own "nothing chosen"
 * value. The classes share one kind of object, DialogObject, and macros write most of their
 * members. Objects stay in a list guarded by a mutex for as long as they live, so the hook can
 * find them by address. A choice is used up by the run that takes it, so it has to be made again
 * before the next one.
 */
#include "source/interface/InterfaceObjects.h"
#include "source/media/ImageObject.h"

#include <mutex>
#include <set>

namespace Kalvoren {

using Access = InterfaceAccess;

// An entry of a menu. group_index is the number of the first item in its group, or Maxu32 for an
// item without a group, whose group_size is 1. check decides what a click does: toggle and call
// changed, or call clicked.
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
	// text has a different role in each class: setMessage, setFile and setDirectory all write it.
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
	// num_results is the bound for results that the hook accepts, and nothing is the result of a
	// run for which none was chosen. The constructor replaces both defaults with the class's own
	// values.
	uint32_t num_results = 2, nothing = 0;
};

struct DialogObject final : SharedObject, DialogData {
	DialogObject(uint32_t num_results, uint32_t nothing);
	DialogObject(const DialogObject &other);
	~DialogObject() override;
	SharedObject *clone() const override { return new DialogObject(*this); }
	// Empties the members that can hold on to other objects: the two callbacks, and the menu items
	// with their images and callbacks.
	void release() override {
		update = {};
		changed = {};
		items.clear();
	}
};

// The live dialogs, for the test hook; never destroyed, so dialogs alive at exit still find it.
struct DialogList {
	// Guards the set, and also the result and item fields of the dialogs in it, which the hook
	// writes and a run takes.
	std::mutex mutex;
	std::set<DialogObject *> dialogs;
};
static DialogList &dialogList() {
	// C++ runs this initialiser once, even if two threads arrive here together.
	static DialogList *ret = new DialogList();
	return *ret;
}

DialogObject::DialogObject(uint32_t count, uint32_t none) {
	// Assigned in the body, as members of the DialogData base cannot be named in this
	// constructor's initialiser list. It is done before the object enters the list, so the hook
	// does not see the default bounds.
	num_results = count, nothing = none;
	std::lock_guard<std::mutex> guard(dialogList().mutex);
	dialogList().dialogs.insert(this);
}
DialogObject::DialogObject(const DialogObject &other) : SharedObject(), DialogData(other) {
	// A copy takes over the texts, items and callbacks but not a pending choice, which was made
	// for the other object. It then registers under its own address.
	result = item = String::Maxu32;
	std::lock_guard<std::mutex> guard(dialogList().mutex);
	dialogList().dialogs.insert(this);
}
DialogObject::~DialogObject() {
	// The hook holds this lock while it writes to an object, so destruction waits for it and the
	// object is off the list before its members go.
	std::lock_guard<std::mutex> guard(dialogList().mutex);
	dialogList().dialogs.erase(this);
}

// The result of a run: the one the hook chose, else the class's "nothing chosen"; and the menu
// item the hook chose, if any. Both are taken, as the hook may be called from another thread.
static uint32_t takeResult(DialogObject *object, uint32_t *item = nullptr) {
	std::lock_guard<std::mutex> guard(dialogList().mutex);
	uint32_t ret = object->result != String::Maxu32 ? object->result : object->nothing;
	// Cleared so that a choice serves one run; the next falls back to nothing unless the hook is
	// called again.
	object->result = String::Maxu32;
	if(item != nullptr) *item = object->item;
	// Dropped even when the caller did not ask for it, so an item chosen for a dialog that is not
	// a menu does not linger.
	object->item = String::Maxu32;
	return ret;
}

static const DialogData &dialogDefaults() {
	// Stands in for the object of an empty handle, so getters read plain defaults: progress 0, not
	// shown, no items. It is not destroyed, which keeps the reference that getColor may return
	// valid until exit.
	static const DialogData *defaults = new DialogData();
	return *defaults;
}

// The argument is const or nothing. The pointer is null for a dialog without an object, so uses
// must test it.
#define DIALOG_OBJECT(CONST) CONST DialogObject *object = Access::get<DialogObject>(*this)
// EXPR is written in terms of object, the name declared inside. TYPE(EXPR) converts the value, for
// instance items.size() to uint32_t.
#define DIALOG_GET(CLASS, TYPE, NAME, EXPR) \
	TYPE CLASS::NAME() const { \
		const DialogData *object = Access::get<DialogObject>(*this); \
		if(object == nullptr) object = &dialogDefaults(); \
		return TYPE(EXPR); \
	}
// Does nothing on a dialog without an object, and unlike DIALOG_TEXT leaves no journal record.
#define DIALOG_SET(CLASS, NAME, TYPE, FIELD) \
	void CLASS::NAME(TYPE value) { \
		if(DialogObject *object = Access::get<DialogObject>(*this)) object->FIELD = value; \
	}
// A text member: both setters record which of them ran.
#define DIALOG_TEXT(CLASS, SET, GET, FIELD) \
	void CLASS::SET(const String &value) { \
		Journal::record(#CLASS "::" #SET "(String %s)", value.get()); \
		if(DialogObject *object = Access::get<DialogObject>(*this)) object->FIELD = value; \
	} \
	void CLASS::SET(const char *value) { \
		Journal::record(#CLASS "::" #SET "(const char* %s)", journalText(value)); \
		if(DialogObject *object = Access::get<DialogObject>(*this)) object->FIELD = String(value); \
	} \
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
// DialogProgress has a title but no update callback here, and DialogMenu has the callback but no
// title, so those two list their members themselves.
#define DIALOG_TITLE(CLASS) \
	DIALOG_TEXT(CLASS, setTitle, getTitle, title) \
	DIALOG_SET(CLASS, setUpdateCallback, const UpdateCallback &, update)
// The four constructors from two texts; each records which of them ran.
#define DIALOG_TEXTS(CLASS, SECOND) \
	CLASS::CLASS(const char *title, const char *SECOND) : CLASS(newTextsDialog<CLASS>(String(title), String(SECOND))) { \
		Journal::record(#CLASS "::" #CLASS "(const char* %s, const char* %s)", journalText(title), journalText(SECOND)); \
	} \
	CLASS::CLASS(const String &title, const char *SECOND) : CLASS(newTextsDialog<CLASS>(title, String(SECOND))) { \
		Journal::record(#CLASS "::" #CLASS "(String %s, const char* %s)", title.get(), journalText(SECOND)); \
	} \
	CLASS::CLASS(const char *title, const String &SECOND) : CLASS(newTextsDialog<CLASS>(String(title), SECOND)) { \
		Journal::record(#CLASS "::" #CLASS "(const char* %s, String %s)", journalText(title), SECOND.get()); \
	} \
	CLASS::CLASS(const String &title, const String &SECOND) : CLASS(newTextsDialog<CLASS>(title, SECOND)) { \
		Journal::record(#CLASS "::" #CLASS "(String %s, String %s)", title.get(), SECOND.get()); \
	}

// Must agree with the NOTHING value given to DIALOG_CLASS: run() returns that one before the
// dialog starts, and runDialog returns this one if the object is gone after a callback.
template <class Dialog> uint32_t nothingChosen() { return Dialog::ResultCancel; }
template <> uint32_t nothingChosen<DialogMessage>() { return DialogMessage::ResultClose; }

// The object of a dialog made from a title and a second text (its message, file or directory).
template <class Dialog> SharedObject *newTextsDialog(const String &title, const String &text) {
	// A failed allocation gives null instead of throwing, and the null is passed on to the
	// dialog's constructor.
	DialogObject *object = new(std::nothrow) DialogObject(Dialog::NumResults, nothingChosen<Dialog>());
	if(object != nullptr) object->title = title, object->text = text;
	return object;
}

// What every run does: the update callback once, then the class's own step.
template <class Dialog> uint32_t runDialog(Dialog &dialog, DialogObject *object) {
	// The callback may do anything to the dialog, so the object is fetched again afterwards. It is
	// fetched through run()'s own copy of the handle, not the caller's variable.
	callBack(object->update);
	if((object = Access::get<DialogObject>(dialog)) == nullptr) return nothingChosen<Dialog>();
	// isShown of a progress dialog therefore stays true after run() returns, until close() is
	// called.
	object->shown = true;
	return takeResult(object);
}

// This specialisation and the one for DialogMenu have to stand before the DIALOG_CLASS lines,
// whose run() would otherwise instantiate the general template.
template <> uint32_t runDialog<DialogColor>(DialogColor &dialog, DialogObject *object) {
	callBack(object->update);
	if((object = Access::get<DialogObject>(dialog)) == nullptr) return DialogColor::ResultCancel;
	// The current colour is reported once per run, whichever result is returned. This callback can
	// drop the object too, hence the second lookup below.
	callBack(object->changed, object->color);
	if((object = Access::get<DialogObject>(dialog)) == nullptr) return DialogColor::ResultCancel;
	return takeResult(object);
}

// Declared ahead because the run below needs it, while its body uses menuItem, which is defined
// further down.
static void clickItem(DialogMenu &menu, uint32_t index);

template <> uint32_t runDialog<DialogMenu>(DialogMenu &dialog, DialogObject *object) {
	callBack(object->update);
	if((object = Access::get<DialogObject>(dialog)) == nullptr) return DialogMenu::ResultCancel;
	uint32_t item = String::Maxu32;
	uint32_t ret = takeResult(object, &item);
	// The chosen result counts only when no item was chosen. With an item, the run clicks it and
	// returns ResultClick whatever result came along.
	if(item == String::Maxu32) return ret;
	clickItem(dialog, item);
	return DialogMenu::ResultClick;
}

DIALOG_CLASS(DialogColor, ResultCancel)
DIALOG_TITLE(DialogColor)
static SharedObject *newColorDialog(const String &title, const Color &color) {
	DialogObject *object = new(std::nothrow) DialogObject(DialogColor::NumResults, DialogColor::ResultCancel);
	if(object != nullptr) object->title = title, object->color = color;
	return object;
}
DialogColor::DialogColor(const char *title, const Color &color) : DialogColor(newColorDialog(String(title), color)) {
	Journal::record("DialogColor::DialogColor(const char* %s, Color %g %g %g %g)", journalText(title), color.r, color.g, color.b, color.a);
}
DialogColor::DialogColor(const String &title, const Color &color) : DialogColor(newColorDialog(title, color)) {
	Journal::record("DialogColor::DialogColor(String %s, Color %g %g %g %g)", title.get(), color.r, color.g, color.b, color.a);
}
DIALOG_SET(DialogColor, setChangedCallback, const ChangedCallback &, changed)
const Color &DialogColor::getColor() const {
	// Written by hand because it returns a reference: it leads into the object, so it shows later
	// setColor calls and must not outlive the dialog.
	DIALOG_OBJECT(const);
	return object != nullptr ? object->color : dialogDefaults().color;
}
void DialogColor::setColor(const Color &color, bool callback) {
	Journal::record("DialogColor::setColor(%g %g %g %g, %d)", color.r, color.g, color.b, color.a, callback ? 1 : 0);
	DIALOG_OBJECT();
	if(object == nullptr) return;
	// Stored before the callback, so a callback that asks for the colour gets the new one.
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
	Journal::record("DialogProgress::setProgress(%u)", progress);
	DIALOG_OBJECT();
	// A value that checkEnum refuses against the count of 101 leaves the old progress in place.
	if(object != nullptr && checkEnum("DialogProgress::setProgress()", progress, 101)) object->progress = progress;
}
void DialogProgress::close() {
	Journal::record("DialogProgress::close()");
	// Takes back the flag that run() set; a choice still waiting for the next run is not touched.
	if(DialogObject *object = Access::get<DialogObject>(*this)) object->shown = false;
}

// DialogMenu
DIALOG_CLASS(DialogMenu, ResultCancel)
DIALOG_SET(DialogMenu, setUpdateCallback, const UpdateCallback &, update)
DIALOG_GET(DialogMenu, uint32_t, getNumItems, object->items.size())

static MenuItem *menuItem(const DialogMenu &menu, uint32_t index, const char *func = nullptr) {
	DialogObject *object = Access::get<DialogObject>(menu);
	// Setters pass func so that a bad number is reported, while getters leave it out and fall back
	// to a default in silence.
	if(object == nullptr || (func != nullptr && !checkIndex(func, index, object->items.size())) || index >= object->items.size()) return nullptr;
	// Points into the vector, so an addItem that makes it grow leaves this pointer dangling.
	return &object->items[index];
}

void DialogMenu::setItemText(uint32_t index, const String &text) {
	Journal::record("DialogMenu::setItemText(%u, String %s)", index, text.get());
	if(MenuItem *item = menuItem(*this, index, "DialogMenu::setItemText()")) item->text = text;
}
void DialogMenu::setItemText(uint32_t index, const char *text) {
	Journal::record("DialogMenu::setItemText(%u, const char* %s)", index, journalText(text));
	if(MenuItem *item = menuItem(*this, index, "DialogMenu::setItemText()")) item->text = String(text);
}
String DialogMenu::getItemText(uint32_t index) const {
	const MenuItem *item = menuItem(*this, index);
	return item != nullptr ? item->text : String();
}
void DialogMenu::setItemKey(uint32_t index, const char *key) {
	Journal::record("DialogMenu::setItemKey(%u, %s)", index, journalText(key));
	if(MenuItem *item = menuItem(*this, index, "DialogMenu::setItemKey()")) item->key = key;
}
String DialogMenu::getItemKey(uint32_t index) const {
	const MenuItem *item = menuItem(*this, index);
	return item != nullptr ? item->key : String();
}

// The menu's own copy of an image; an empty handle for an image without pixels.
static Image copyImage(const Image &image) { return image.isAllocated() ? image.clonePtr() : ImageAccess::empty(); }

void DialogMenu::setItemImage(uint32_t index, const Image &image) {
	Journal::record("DialogMenu::setItemImage(%u, Image)", index);
	// The item gets a clone, so later drawing into the caller's image does not show in the menu.
	if(MenuItem *item = menuItem(*this, index, "DialogMenu::setItemImage()")) item->image = copyImage(image);
}
Image DialogMenu::getItemImage(uint32_t index) const {
	const MenuItem *item = menuItem(*this, index);
	return item != nullptr ? item->image : ImageAccess::empty();
}

void DialogMenu::setItemChecked(uint32_t index, bool checked, bool callback) {
	Journal::record("DialogMenu::setItemChecked(%u, %d, %d)", index, checked ? 1 : 0, callback ? 1 : 0);
	DIALOG_OBJECT();
	MenuItem *item = menuItem(*this, index, "DialogMenu::setItemChecked()");
	// An item that was found implies a dialog object, so object needs no test of its own below.
	if(item == nullptr) return;
	// one item of a group is checked at a time; a later group may have taken some of its range
	if(checked && item->group_index != String::Maxu32) {
		for(uint32_t i = item->group_index; i < item->group_index + item->group_size && i < object->items.size(); i++) {
			// Suppose a group of three is set at 0 and then a group of two at 2: items 0 and 1
			// keep group 0, while 2 and 3 have group 2. Checking item 1 walks 0 to 2 but leaves
			// item 2 alone, as its group_index differs.
			if(object->items[i].group_index == item->group_index) object->items[i].checked = false;
		}
	}
	// Comes after the loop, which has cleared this item along with the rest of its group.
	// Unchecking skips the loop, so a group may have no checked item.
	item->checked = checked;
	// The callback is called through a copy: it may add items, and growing the vector would
	// destroy the stored function while it runs.
	if(callback) callBack(DialogMenu::ChangedCallback(item->changed), checked);
}
bool DialogMenu::isItemChecked(uint32_t index) const {
	const MenuItem *item = menuItem(*this, index);
	return item != nullptr && item->checked;
}
// Unlike setItemChecked, these setters run no callback and ignore groups.
#define MENU_FLAG(SET, IS, FIELD) \
	void DialogMenu::SET(uint32_t index, bool value) { \
		Journal::record("DialogMenu::" #SET "(%u, %d)", index, value ? 1 : 0); \
		if(MenuItem *item = menuItem(*this, index, "DialogMenu::" #SET "()")) item->FIELD = value; \
	} \
	bool DialogMenu::IS(uint32_t index) const { \
		const MenuItem *item = menuItem(*this, index); \
		return item != nullptr && item->FIELD; \
	}
MENU_FLAG(setItemEnabled, isItemEnabled, enabled)
MENU_FLAG(setItemHidden, isItemHidden, hidden)

void DialogMenu::setItemsGroup(uint32_t index, uint32_t size) {
	Journal::record("DialogMenu::setItemsGroup(%u, %u)", index, size);
	DIALOG_OBJECT();
	// The index is checked first, so the subtraction cannot wrap, and comparing this way avoids an
	// overflow in index + size. Of five items, index 3 allows a size of up to 2.
	if(object == nullptr || !checkIndex("DialogMenu::setItemsGroup()", index, object->items.size()) || size > object->items.size() - index) return;
	for(uint32_t i = index; i < index + size; i++) {
		// A size of 1 takes the item out of its group, and a size of 0 changes nothing. Checked
		// marks stay as they are, even if several items of the new group have one.
		object->items[i].group_index = size > 1 ? index : String::Maxu32;
		object->items[i].group_size = size > 1 ? size : 1;
	}
}
uint32_t DialogMenu::getItemGroupIndex(uint32_t index) const {
	const MenuItem *item = menuItem(*this, index);
	if(item == nullptr) return String::Maxu32;
	// An item without a group reports itself as the start of a group of one, which matches its
	// group_size of 1.
	return item->group_index != String::Maxu32 ? item->group_index : index;
}
uint32_t DialogMenu::getItemGroupSize(uint32_t index) const {
	const MenuItem *item = menuItem(*this, index);
	return item != nullptr ? item->group_size : 0;
}

// What an addItem form gives beside its text and key.
struct ItemParts {
	// A null pointer means that the form did not give this part. The pointers lead to the caller's
	// arguments, so they are good only during the call.
	const Image *image = nullptr;
	const DialogMenu::ChangedCallback *changed = nullptr;
	const DialogMenu::ClickedCallback *clicked = nullptr;
	bool checked = false;
};

// Every addItem form: records which form ran (the text's type, then what it gives), then adds the
// item. A check item is one added with a ChangedCallback.
static uint32_t addMenuItem(DialogMenu &menu, const char *text_type, const String &text, const char *key, const ItemParts &parts) {
	// Recorded before the checks, so an add that is refused leaves a record too. For a checked
	// item with a ChangedCallback, the part after the text reads ", 1, ChangedCallback".
	Journal::record("DialogMenu::addItem(%s %s%s%s%s, %s)", text_type, text.get(), parts.image != nullptr ? ", Image" : "",
		parts.changed != nullptr ? (parts.checked ? ", 1, ChangedCallback" : ", 0, ChangedCallback") : "",
		parts.clicked != nullptr ? ", ClickedCallback" : "", journalText(key));
	DialogObject *object = Access::get<DialogObject>(menu);
	if(object == nullptr || object->items.size() >= DialogMenu::MaxItems) return String::Maxu32;
	MenuItem item;
	item.text = text;
	item.key = key;
	if(parts.image != nullptr) item.image = copyImage(*parts.image);
	if(parts.changed != nullptr) item.check = true, item.checked = parts.checked, item.changed = *parts.changed;
	if(parts.clicked != nullptr) item.clicked = *parts.clicked;
	// Growing the vector can run out of memory. The caller then gets the same Maxu32 as for a full
	// menu, and the items already there stay.
	try {
		object->items.push_back(std::move(item));
	} catch(const std::bad_alloc &) {
		return String::Maxu32;
	}
	return uint32_t(object->items.size() - 1);
}

// Makes the six forms for one text type. Members not named in the braces keep their null or false
// defaults, which is how addMenuItem tells the forms apart. The named ones must follow their order
// in ItemParts, as C++ requires.
#define MENU_ADD_ITEM(TEXT, TEXT_TYPE, TEXT_VALUE) \
	uint32_t DialogMenu::addItem(TEXT text, const Image &image, bool checked, const ChangedCallback &func, const char *key) { \
		return addMenuItem(*this, TEXT_TYPE, TEXT_VALUE, key, {.image = &image, .changed = &func, .checked = checked}); \
	} \
	uint32_t DialogMenu::addItem(TEXT text, const Image &image, const ClickedCallback &func, const char *key) { \
		return addMenuItem(*this, TEXT_TYPE, TEXT_VALUE, key, {.image = &image, .clicked = &func}); \
	} \
	uint32_t DialogMenu::addItem(TEXT text, bool checked, const ChangedCallback &func, const char *key) { \
		return addMenuItem(*this, TEXT_TYPE, TEXT_VALUE, key, {.changed = &func, .checked = checked}); \
	} \
	uint32_t DialogMenu::addItem(TEXT text, const Image &image, const char *key) { \
		return addMenuItem(*this, TEXT_TYPE, TEXT_VALUE, key, {.image = &image}); \
	} \
	uint32_t DialogMenu::addItem(TEXT text, const ClickedCallback &func, const char *key) { \
		return addMenuItem(*this, TEXT_TYPE, TEXT_VALUE, key, {.clicked = &func}); \
	} \
	uint32_t DialogMenu::addItem(TEXT text, const char *key) { return addMenuItem(*this, TEXT_TYPE, TEXT_VALUE, key, {}); }
MENU_ADD_ITEM(const char *, "const char*", String(text))
MENU_ADD_ITEM(const String &, "String", text)

// A click on an item: a check item toggles and tells its new state, any other calls its callback.
static void clickItem(DialogMenu &menu, uint32_t index) {
	// The hook stores an item number without checking it, so a bad one is found here and reported
	// under the name of run().
	const MenuItem *item = menuItem(menu, index, "DialogMenu::run()");
	if(item == nullptr || !item->enabled || item->hidden) return;
	// Going through setItemChecked keeps the rule of one checked item per group and runs the
	// callback. Clicking a checked item of a group unchecks it.
	if(item->check) menu.setItemChecked(index, !item->checked, true);
	else callBack(DialogMenu::ClickedCallback(item->clicked));
}

} // namespace Kalvoren

using namespace Kalvoren;

// Sets the outcome of the dialog's next run; C linkage lets a caller reach it by its plain name,
// without the C++ types. It returns 1 if the choice was stored and 0 otherwise.
extern "C" int kalvoren_dialog_choose(const void *dialog, unsigned int result, unsigned int item) {
	DialogList &list = dialogList();
	std::lock_guard<std::mutex> guard(list.mutex);
	for(DialogObject *object : list.dialogs) {
		// The pointer is compared with the live dialogs and not followed, so an address that is
		// not in the list just gives 0. It must be the address of the DialogObject, not of a
		// handle to it.
		if(object != dialog) continue;
		// The bound belongs to the dialog's own class. A refused result leaves an earlier choice
		// in place.
		if(result >= object->num_results) return 0;
		object->result = result;
		// Maxu32 means that no item is clicked. Other numbers matter to a menu's run and are
		// dropped by the other dialogs.
		object->item = item;
		return 1;
	}
	return 0;
}
