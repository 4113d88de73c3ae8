/*
 * Drives the dialogs without a user and measures text with fonts. kalvoren_dialog_choose queues an
 * answer on a dialog, the next run() returns it and calls the matching callback, and a run() with
 * nothing queued reports closing or cancelling. The font test compares the fixed widths of an
 * unloaded font with those of a real face.
 */
#include <Kalvoren/Dialog.h>
#include <Kalvoren/Font.h>
#include <Kalvoren/Blob.h>
#include <Kalvoren/Journal.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace Kalvoren;

extern "C" const char *kalvoren_journal_text(void);

TEST(DialogTest, RunReturnsTheChosenResultOrNothingChosen) {
	DialogMessage message("title", "text");
	DialogFileSave save("save", "a.txt");
	DialogProgress progress("p", "m");
	EXPECT_EQ(message.run(), DialogMessage::ResultClose);
	// The queued answer serves one run: the next returns Yes, the one after that Close again.
	EXPECT_EQ(kalvoren_dialog_choose(message.getInternalPtr(), DialogMessage::ResultYes, 0xffffffffu), 1);
	EXPECT_EQ(message.run(DialogMessage::FlagYesNo), DialogMessage::ResultYes);
	EXPECT_EQ(message.run(), DialogMessage::ResultClose);
	// NumResults lies one past the last result, and below the address of the handle is passed
	// instead of the object's; the hook refuses both with 0.
	EXPECT_EQ(kalvoren_dialog_choose(message.getInternalPtr(), DialogMessage::NumResults, 0), 0);
	EXPECT_EQ(kalvoren_dialog_choose(&message, 0, 0), 0);
	EXPECT_EQ(save.run(), DialogFileSave::ResultCancel);
	EXPECT_EQ(save.getFile(), "a.txt");
	progress.setProgress(101);
	progress.setProgress(40);
	EXPECT_EQ(progress.getProgress(), 40u);
	// Returns at once and leaves the dialog shown until close().
	progress.run();
	EXPECT_TRUE(progress.isShown());
	progress.close();
	EXPECT_FALSE(progress.isShown());
	// The journal is shared by the process, so it is cleared before the run and switched off right
	// after, to hold little besides this run.
	Journal::setEnabled(true);
	Journal::clear();
	save.run();
	Journal::setEnabled(false);
	EXPECT_NE(std::string(kalvoren_journal_text()).find("DialogFileSave::run(2)"), std::string::npos);
}

TEST(DialogTest, RunCallsTheUpdateAndColorCallbacks) {
	DialogColor dialog("colour", Color(0.5f, 0.25f, 0.0f, 1.0f));
	uint32_t updates = 0;
	std::vector<float32_t> greens;
	dialog.setUpdateCallback([&]() {
		updates++;
		return true;
	});
	dialog.setChangedCallback([&](Color color) { greens.push_back(color.g); });
	dialog.setPosition(-5, 7);
	EXPECT_EQ(dialog.run(), DialogColor::ResultCancel);
	dialog.setColor(Color(0.0f, 0.75f, 0.0f, 1.0f), true);
	EXPECT_EQ(updates, 1u);
	// 0.25 is the green of the starting colour and 0.75 comes from setColor, whose second argument
	// asks for the callback. Both are exact in binary, so equality is fine.
	EXPECT_EQ(greens, (std::vector<float32_t>{0.25f, 0.75f}));
	EXPECT_EQ(dialog.getPositionX(), -5);
}

TEST(DialogTest, MenuItemsAreStoredAndClickedThroughTheHook) {
	DialogMenu menu;
	std::vector<std::string> events;
	Image image(Image::Type2D, FormatRGBAu8n, Size(2, 2));
	uint32_t open = menu.addItem("Open", [&]() { events.push_back("open"); }, "Ctrl+O");
	uint32_t wrap = menu.addItem("Wrap", image, true, [&](bool checked) { events.push_back(checked ? "wrap on" : "wrap off"); });
	uint32_t left = menu.addItem("Left"), right = menu.addItem("Right");
	EXPECT_EQ(menu.getNumItems(), 4u);
	EXPECT_EQ(menu.getItemKey(open), "Ctrl+O");
	Image copy = menu.getItemImage(wrap);
	EXPECT_TRUE(copy.isAllocated());
	// The menu stores a copy of the image, not a handle to the caller's.
	EXPECT_NE(copy.getInternalPtr(), image.getInternalPtr());
	// Groups two items starting at left. Checking right then unchecks left, as with radio buttons.
	menu.setItemsGroup(left, 2);
	menu.setItemChecked(left, true);
	menu.setItemChecked(right, true);
	EXPECT_FALSE(menu.isItemChecked(left));
	EXPECT_EQ(menu.getItemGroupIndex(right), left);
	EXPECT_EQ(menu.getItemGroupSize(right), 2u);
	EXPECT_EQ(menu.run(), DialogMenu::ResultCancel);
	kalvoren_dialog_choose(menu.getInternalPtr(), DialogMenu::ResultClick, wrap);
	EXPECT_EQ(menu.run(), DialogMenu::ResultClick);
	kalvoren_dialog_choose(menu.getInternalPtr(), DialogMenu::ResultClick, open);
	menu.run();
	// The item started checked, so the click toggles it and reports "wrap off".
	EXPECT_EQ(events, (std::vector<std::string>{"wrap off", "open"}));
	menu.setItemText(99, "none");
	EXPECT_EQ(menu.getItemText(99), "");
	EXPECT_FALSE(menu.getItemImage(99).isValidPtr());
}

TEST(FontTest, LoadsFacesAndMeasures) {
	Font font;
	FontStyle style;
	style.size = 20;
	float32_t fixed = font.getAdvance(style, 'W');
	EXPECT_EQ(fixed, 10.0f);
	EXPECT_FALSE(font.load("/nonexistent.ttf"));
	EXPECT_FALSE(font.load("/"));
	Blob junk(reinterpret_cast<const uint8_t *>("not a font"), 10);
	EXPECT_FALSE(font.load(junk));
	const char *name = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
	// Needs the DejaVu Sans face installed at this path; the rest of the test cannot run without
	// it.
	ASSERT_TRUE(font.load(name));
	EXPECT_TRUE(font.isLoaded());
	float32_t w = font.getAdvance(style, 'W'), i = font.getAdvance(style, 'i');
	EXPECT_GT(w, i);
	Rect rect = font.getRect(Vector3f(5.0f, 0.0f, 0.0f), style, "Wi\nW");
	// The box is as wide as its widest line, "Wi", not the sum of both lines, and the difference
	// removes the starting x of 5.
	EXPECT_FLOAT_EQ(rect.right - rect.left, w + i);
	EXPECT_GT(rect.top, 40.0f);
	// The list of character codes ends with 0. Drawn from the origin, its right edge is the width
	// itself.
	const uint32_t codes[] = {'W', 'i', 0};
	EXPECT_FLOAT_EQ(font.getRect(Vector3f::zero, style, codes).right, w + i);
	font.clear();
	EXPECT_EQ(font.getAdvance(style, 'W'), 10.0f);
}
