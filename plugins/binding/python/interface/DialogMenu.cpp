/*
 * Lets Python build and show the engine's popup menu. A script makes an empty menu, fills it with
 * addItem, may change single items by index, and calls run. The forms of addItem differ in whether
 * the text is a str or a String and in which of image, check state and callback come with it; the
 * key is optional in them and null when left out. Callbacks may change the menu while run is still
 * going, which is why the type is marked reentrant in its header.
 */
#include "interface/DialogMenu.h"

#include "interface/Dialog.h"
#include "media/Image.h"

namespace Kalvoren {

namespace {

// The menu has no title or other text to start from, so dialogConstructor does not fit and the one
// form takes no arguments. Items come only through addItem.
constexpr initproc DialogMenu_init = constructor<"DialogMenu">(overload<"(void)">([] { return DialogMenu(); }));

// A callable is bound only when its whole form was taken. Forms 7 and 9 (and 8 and 10) share
// their format: the second object decides, an Image or a callable.
constexpr MethodDef DialogMenu_addItem = method<"DialogMenu::addItem">(
	overload<"(const char* text, const Image image, bool checked, const DialogMenu.ChangedCallback func, const char* key) -> uint32_t", "sOiO|s",
		nullptr>([](DialogMenu &menu, const char *text, const Image &image, bool checked, const DialogMenu::ChangedCallback &func, const char *key) {
		// This form needs at least four arguments. With addItem("Grid", image, 1, f) the key is
		// null and checked is true. The form for a clicked callback also accepts four, but there
		// the third is the callable and the fourth the key, so the two cannot be confused.
		return menu.addItem(text, image, checked, func, key);
	}),
	overload<"(const String text, const Image image, bool checked, const DialogMenu.ChangedCallback func, const char* key) -> uint32_t", "OOiO|s",
		nullptr>([](DialogMenu &menu, const String &text, const Image &image, bool checked, const DialogMenu::ChangedCallback &func, const char *key) {
		// Here the text is an exact String object, which the "s" of the form before does not
		// accept. The same pairing, str and then String, runs through the whole list, and both
		// lambdas pass on the same arguments in the same order.
		return menu.addItem(text, image, checked, func, key);
	}),
	overload<"(const char* text, const Image image, const DialogMenu.ClickedCallback func, const char* key) -> uint32_t", "sOO|s", nullptr>(
		[](DialogMenu &menu, const char *text, const Image &image, const DialogMenu::ClickedCallback &func, const char *key) {
			// Without a check state the callable is a ClickedCallback, not a ChangedCallback, so
			// the C++ parameter type must change along with the format. addItem("Open", image, f)
			// comes here because the first form still lacks its fourth argument.
			return menu.addItem(text, image, func, key);
		}),
	overload<"(const String text, const Image image, const DialogMenu.ClickedCallback func, const char* key) -> uint32_t", "OOO|s", nullptr>(
		[](DialogMenu &menu, const String &text, const Image &image, const DialogMenu::ClickedCallback &func, const char *key) {
			// Three objects in a row, "OOO", leave the choice to the conversions: the first must
			// be a String, the second an Image and the third a callable.
			return menu.addItem(text, image, func, key);
		}),
	overload<"(const char* text, bool checked, const DialogMenu.ChangedCallback func, const char* key) -> uint32_t", "siO|s", nullptr>(
		[](DialogMenu &menu, const char *text, bool checked, const DialogMenu::ChangedCallback &func, const char *key) {
			// Also three arguments at the least, but the second is a number where the forms above
			// want an Image: addItem("Grid", 1, f) comes here. Wherever checked appears in
			// addItem, func is required, so an item cannot be given a check state here without a
			// callback.
			return menu.addItem(text, checked, func, key);
		}),
	overload<"(const String text, bool checked, const DialogMenu.ChangedCallback func, const char* key) -> uint32_t", "OiO|s", nullptr>(
		[](DialogMenu &menu, const String &text, bool checked, const DialogMenu::ChangedCallback &func, const char *key) {
			// The six forms after this one take no check state. The last two are the plain ones:
			// in addItem("Open", "Ctrl+O") the second argument is neither an Image nor a callable,
			// so the forms that want one of these fail and the str becomes the key.
			return menu.addItem(text, checked, func, key);
		}),
	overload<"(const char* text, const Image image, const char* key) -> uint32_t", "sO|s", nullptr>(
		[](DialogMenu &menu, const char *text, const Image &image, const char *key) { return menu.addItem(text, image, key); }),
	overload<"(const String text, const Image image, const char* key) -> uint32_t", "OO|s", nullptr>(
		[](DialogMenu &menu, const String &text, const Image &image, const char *key) { return menu.addItem(text, image, key); }),
	overload<"(const char* text, const DialogMenu.ClickedCallback func, const char* key) -> uint32_t", "sO|s", nullptr>(
		[](DialogMenu &menu, const char *text, const DialogMenu::ClickedCallback &func, const char *key) { return menu.addItem(text, func, key); }),
	overload<"(const String text, const DialogMenu.ClickedCallback func, const char* key) -> uint32_t", "OO|s", nullptr>(
		[](DialogMenu &menu, const String &text, const DialogMenu::ClickedCallback &func, const char *key) { return menu.addItem(text, func, key); }),
	overload<"(const char* text, const char* key) -> uint32_t", "s|s", nullptr>(
		[](DialogMenu &menu, const char *text, const char *key) { return menu.addItem(text, key); }),
	overload<"(const String text, const char* key) -> uint32_t", "O|s", nullptr>(
		[](DialogMenu &menu, const String &text, const char *key) { return menu.addItem(text, key); }));

// Indices reach the engine by their low 32 bits (-1 is 4294967295); flags are true when not 0.
constexpr auto DialogMenu_members = classMembers(dialogPosition<DialogMenu, "DialogMenu::setPosition">(),
	accessor<"getNumItems", "(void) -> uint32_t", "num_items">(memberCall<&DialogMenu::getNumItems>),
	method<"DialogMenu::setItemText">(overload<"(uint32_t index, const char* text) -> void", "Is">(
										  [](DialogMenu &menu, uint32_t index, const char *text) { menu.setItemText(index, text); }),
		overload<"(uint32_t index, const String text) -> void", "IO">(
			[](DialogMenu &menu, uint32_t index, const String &text) { menu.setItemText(index, text); })),
	method<"DialogMenu::getItemText">(
		overload<"(uint32_t index) -> String", "I">([](DialogMenu &menu, uint32_t index) { return menu.getItemText(index); })),
	method<"DialogMenu::setItemKey">(overload<"(uint32_t index, const char* key) -> void", "Is">(
		[](DialogMenu &menu, uint32_t index, const char *key) { menu.setItemKey(index, key); })),
	method<"DialogMenu::getItemKey">(
		overload<"(uint32_t index) -> String", "I">([](DialogMenu &menu, uint32_t index) { return menu.getItemKey(index); })),
	method<"DialogMenu::setItemImage">(overload<"(uint32_t index, const Image image) -> void", "IO">(
		[](DialogMenu &menu, uint32_t index, const Image &image) { menu.setItemImage(index, image); })),
	method<"DialogMenu::getItemImage">(
		overload<"(uint32_t index) -> Image", "I">([](DialogMenu &menu, uint32_t index) { return menu.getItemImage(index); })),
	method<"DialogMenu::setItemChecked">(overload<"(uint32_t index, bool checked, bool callback) -> void", "Ii|i", false>(
		[](DialogMenu &menu, uint32_t index, bool checked, bool callback) { menu.setItemChecked(index, checked, callback); })),
	method<"DialogMenu::isItemChecked">(
		overload<"(uint32_t index) -> bool", "I">([](DialogMenu &menu, uint32_t index) { return menu.isItemChecked(index); })),
	method<"DialogMenu::setItemEnabled">(overload<"(uint32_t index, bool enabled) -> void", "Ii">(
		[](DialogMenu &menu, uint32_t index, bool enabled) { menu.setItemEnabled(index, enabled); })),
	method<"DialogMenu::isItemEnabled">(
		overload<"(uint32_t index) -> bool", "I">([](DialogMenu &menu, uint32_t index) { return menu.isItemEnabled(index); })),
	method<"DialogMenu::setItemHidden">(overload<"(uint32_t index, bool hidden) -> void", "Ii">(
		[](DialogMenu &menu, uint32_t index, bool hidden) { menu.setItemHidden(index, hidden); })),
	method<"DialogMenu::isItemHidden">(
		overload<"(uint32_t index) -> bool", "I">([](DialogMenu &menu, uint32_t index) { return menu.isItemHidden(index); })),
	method<"DialogMenu::setItemsGroup">(overload<"(uint32_t index, uint32_t size) -> void", "II">(
		[](DialogMenu &menu, uint32_t index, uint32_t size) { menu.setItemsGroup(index, size); })),
	method<"DialogMenu::getItemGroupIndex">(
		overload<"(uint32_t index) -> uint32_t", "I">([](DialogMenu &menu, uint32_t index) { return menu.getItemGroupIndex(index); })),
	method<"DialogMenu::getItemGroupSize">(
		overload<"(uint32_t index) -> uint32_t", "I">([](DialogMenu &menu, uint32_t index) { return menu.getItemGroupSize(index); })),
	DialogMenu_addItem, callbackSetter<"DialogMenu::setUpdateCallback", "DialogMenu.UpdateCallback", &DialogMenu::setUpdateCallback>(),
	dialogRun<DialogMenu, "DialogMenu::run", "(DialogMenu.Flags flags) -> DialogMenu::Result">());

// Where the other dialogs report ResultOk, the menu reports ResultClick. These results do not say
// which item it was, so a script that needs to know learns it from the callback bound to that
// item.
const Constant DialogMenu_constants[] = {
	{"FlagNone", DialogMenu::FlagNone},
	{"FlagMouse", DialogMenu::FlagMouse},
	{"DefaultFlags", DialogMenu::DefaultFlags},
	{"NumFlags", DialogMenu::NumFlags},
	{"ResultCancel", DialogMenu::ResultCancel},
	{"ResultClick", DialogMenu::ResultClick},
	{"NumResults", DialogMenu::NumResults},
};

} // namespace

} // namespace Kalvoren

// Designated initializers must follow the order in which the fields are declared, so init,
// methods, getsets and constants keep this order. A table added here but not named in this list
// does not reach the type.
KALVOREN_HANDLE_DEFINE(DialogMenu, {.init = DialogMenu_init, .methods = DialogMenu_members.methods, .getsets = DialogMenu_members.getsets,
	.constants = DialogMenu_constants})
