// Native dialogs, headless: no display is needed and run() never blocks.
//
// A dialog keeps its title, texts, position and values as real state. run(flags) records its
// flags in the journal, calls the update callback once when one is set, and returns the result
// that a test chose through the hook below, else its class's "nothing chosen" result (Cancel;
// Close for a message box). A colour dialog's run calls its changed callback with its colour; a
// menu's run clicks the item the hook chose (an item callback runs, a check item toggles).
// The journal shows which constructor, text setter and addItem form ran (a C text as
// "const char* <text>", "(null)" for none; a String as "String <text>"), and the values that
// the setters of the colour, the progress and the menu items were given, refused ones included.
#pragma once

#include <Kalvoren/Function.h>
#include <Kalvoren/Image.h>
#include <Kalvoren/Interface.h>
#include <Kalvoren/String.h>
#include <Kalvoren/math/Color.h>

namespace Kalvoren {

// The members every dialog has, declared once.
#define KALVOREN_DIALOG_CLASS(CLASS) \
	KALVOREN_INTERFACE_CLASS(CLASS, HandleBase) \
	using UpdateCallback = Function<bool()>; \
	void setPosition(int32_t x, int32_t y); \
	int32_t getPositionX() const; \
	int32_t getPositionY() const; \
	Result run(Flags flags = DefaultFlags);
#define KALVOREN_DIALOG_TITLE \
	void setTitle(const char *title); \
	void setTitle(const String &title); \
	String getTitle() const; \
	void setUpdateCallback(const UpdateCallback &func);
// A text member with its two setters and its getter.
#define KALVOREN_DIALOG_TEXT(SET, GET, NAME) \
	void SET(const char *NAME); \
	void SET(const String &NAME); \
	String GET() const;
// The constructors of the dialogs made from two texts.
#define KALVOREN_DIALOG_TEXTS(CLASS, SECOND) \
	CLASS(const char *title, const char *SECOND = nullptr); \
	CLASS(const String &title, const char *SECOND = nullptr); \
	CLASS(const char *title, const String &SECOND); \
	CLASS(const String &title, const String &SECOND);

class KALVOREN_API DialogColor : public HandleBase {
public:
	enum Flags : uint32_t { FlagNone = 0, FlagAlpha = 1u << 0, FlagMouse = 1u << 1, DefaultFlags = FlagNone, NumFlags = 2 };
	enum Result : uint32_t { ResultCancel = 0, ResultOk, NumResults };
	KALVOREN_DIALOG_CLASS(DialogColor)
	KALVOREN_DIALOG_TITLE

	using ChangedCallback = Function<void(Color)>;

	DialogColor(const char *title, const Color &color = Color());
	DialogColor(const String &title, const Color &color = Color());

	// With callback, the changed callback is called with the new colour.
	void setColor(const Color &color, bool callback = false);
	const Color &getColor() const;
	void setChangedCallback(const ChangedCallback &func);
};

class KALVOREN_API DialogDirectory : public HandleBase {
public:
	enum Flags : uint32_t { FlagNone = 0, FlagMouse = 1u << 0, DefaultFlags = FlagNone, NumFlags = 1 };
	enum Result : uint32_t { ResultCancel = 0, ResultOk, NumResults };
	KALVOREN_DIALOG_CLASS(DialogDirectory)
	KALVOREN_DIALOG_TITLE
	KALVOREN_DIALOG_TEXTS(DialogDirectory, name)
	KALVOREN_DIALOG_TEXT(setDirectory, getDirectory, name)
};

// A filter is a list of patterns separated by ';' or ','; the file is the chosen name.
#define KALVOREN_DIALOG_FILE(CLASS) \
	KALVOREN_DIALOG_CLASS(CLASS) \
	KALVOREN_DIALOG_TITLE \
	KALVOREN_DIALOG_TEXTS(CLASS, name) \
	KALVOREN_DIALOG_TEXT(setFilter, getFilter, filter) \
	KALVOREN_DIALOG_TEXT(setFile, getFile, name)

class KALVOREN_API DialogFileOpen : public HandleBase {
public:
	enum Flags : uint32_t { FlagNone = 0, FlagHidden = 1u << 0, FlagMouse = 1u << 1, DefaultFlags = FlagNone, NumFlags = 2 };
	enum Result : uint32_t { ResultCancel = 0, ResultOk, NumResults };
	KALVOREN_DIALOG_FILE(DialogFileOpen)
};

class KALVOREN_API DialogFileSave : public HandleBase {
public:
	enum Flags : uint32_t {
		FlagNone = 0,
		FlagHidden = 1u << 0,
		FlagOverwrite = 1u << 1,
		FlagMouse = 1u << 2,
		DefaultFlags = FlagOverwrite,
		NumFlags = 3,
	};
	enum Result : uint32_t { ResultCancel = 0, ResultOk, NumResults };
	KALVOREN_DIALOG_FILE(DialogFileSave)
};

// A popup menu of items; each has a text, a key text, an image, a check state, enabled and
// hidden flags, a group and one callback fixed when it is added. Items of a group (a range of
// consecutive items) are checked one at a time.
class KALVOREN_API DialogMenu : public HandleBase {
public:
	enum Flags : uint32_t { FlagNone = 0, FlagMouse = 1u << 0, DefaultFlags = FlagNone, NumFlags = 1 };
	enum Result : uint32_t { ResultCancel = 0, ResultClick, NumResults };
	KALVOREN_DIALOG_CLASS(DialogMenu)
	void setUpdateCallback(const UpdateCallback &func);

	using ChangedCallback = Function<void(bool)>;
	using ClickedCallback = Function<void()>;

	uint32_t getNumItems() const;
	void setItemText(uint32_t index, const char *text);
	void setItemText(uint32_t index, const String &text);
	String getItemText(uint32_t index) const;
	void setItemKey(uint32_t index, const char *key);
	String getItemKey(uint32_t index) const;
	// The menu keeps a copy of the image (an empty image clears it).
	void setItemImage(uint32_t index, const Image &image);
	Image getItemImage(uint32_t index) const;
	// With callback, a check item's changed callback is called with the new state.
	void setItemChecked(uint32_t index, bool checked, bool callback = false);
	bool isItemChecked(uint32_t index) const;
	void setItemEnabled(uint32_t index, bool enabled);
	bool isItemEnabled(uint32_t index) const;
	void setItemHidden(uint32_t index, bool hidden);
	bool isItemHidden(uint32_t index) const;
	// Makes the size items from the index one group (a size of 0 or 1 ungroups them).
	void setItemsGroup(uint32_t index, uint32_t size);
	// The group's first item and size; the item itself and 1 for an item of no group.
	uint32_t getItemGroupIndex(uint32_t index) const;
	uint32_t getItemGroupSize(uint32_t index) const;

	// The new item's index (Maxu32 when the menu is full). Items with a ChangedCallback are
	// check items.
	static constexpr uint32_t MaxItems = 1u << 16;
	uint32_t addItem(const char *text, const Image &image, bool checked, const ChangedCallback &func, const char *key = nullptr);
	uint32_t addItem(const String &text, const Image &image, bool checked, const ChangedCallback &func, const char *key = nullptr);
	uint32_t addItem(const char *text, const Image &image, const ClickedCallback &func, const char *key = nullptr);
	uint32_t addItem(const String &text, const Image &image, const ClickedCallback &func, const char *key = nullptr);
	uint32_t addItem(const char *text, bool checked, const ChangedCallback &func, const char *key = nullptr);
	uint32_t addItem(const String &text, bool checked, const ChangedCallback &func, const char *key = nullptr);
	uint32_t addItem(const char *text, const Image &image, const char *key = nullptr);
	uint32_t addItem(const String &text, const Image &image, const char *key = nullptr);
	uint32_t addItem(const char *text, const ClickedCallback &func, const char *key = nullptr);
	uint32_t addItem(const String &text, const ClickedCallback &func, const char *key = nullptr);
	uint32_t addItem(const char *text, const char *key = nullptr);
	uint32_t addItem(const String &text, const char *key = nullptr);
};

class KALVOREN_API DialogMessage : public HandleBase {
public:
	enum Flags : uint32_t {
		FlagNone = 0,
		FlagYes = 1u << 0,
		FlagNo = 1u << 1,
		FlagOk = 1u << 2,
		FlagCancel = 1u << 3,
		FlagClose = 1u << 4,
		FlagMessage = 1u << 5,
		FlagWarning = 1u << 6,
		FlagQuestion = 1u << 7,
		FlagError = 1u << 8,
		FlagMouse = 1u << 9,
		FlagYesNo = FlagYes | FlagNo,
		FlagOkCancel = FlagOk | FlagCancel,
		DefaultFlags = FlagOk,
		NumFlags = 10,
	};
	enum Result : uint32_t { ResultClose = 0, ResultCancel, ResultOk, ResultNo, ResultYes, NumResults };
	KALVOREN_DIALOG_CLASS(DialogMessage)
	KALVOREN_DIALOG_TITLE
	KALVOREN_DIALOG_TEXTS(DialogMessage, message)
	KALVOREN_DIALOG_TEXT(setMessage, getMessage, message)
};

// A progress window: run() shows it and returns at once; close() closes it.
class KALVOREN_API DialogProgress : public HandleBase {
public:
	enum Flags : uint32_t { FlagNone = 0, FlagMouse = 1u << 0, DefaultFlags = FlagNone, NumFlags = 1 };
	enum Result : uint32_t { ResultCancel = 0, ResultOk, NumResults };
	KALVOREN_DIALOG_CLASS(DialogProgress)
	KALVOREN_DIALOG_TEXTS(DialogProgress, message)
	void setTitle(const char *title);
	void setTitle(const String &title);
	String getTitle() const;
	KALVOREN_DIALOG_TEXT(setMessage, getMessage, message)
	// The progress in percent, up to 100.
	void setProgress(uint32_t progress);
	uint32_t getProgress() const;
	bool isShown() const;
	void close();
};

} // namespace Kalvoren

// The test hook: chooses the result the next run() of the dialog whose internal pointer
// (getInternalPtr) is given returns, and for a menu the item that run clicks (Maxu32: none).
// 0 when no live dialog has that pointer or the result is out of the class's range.
extern "C" {
KALVOREN_API int kalvoren_dialog_choose(const void *dialog, unsigned int result, unsigned int item);
}
