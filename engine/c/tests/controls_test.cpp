// The canvas and controls through the C interface: a panel as a program builds it, the callbacks
// that lend their control as a handle of the library's, and bad input.
#include "Watch.h"

#include <Kalvoren/Control.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr uint32_t AlignCenter = 48, AlignExpandX = 64;
constexpr uint32_t ButtonLeft = 1;

// Copies the text before deleting the handle, so no character is read from a deleted string and
// the created and deleted counts stay balanced.
std::string take(kvString string) {
	std::string ret = kvString_get_c(string);
	kvString_delete(string);
	return ret;
}

// Works for the root, dialog, button and slider alike, since kvChecks_getObject climbs to the base
// class. The result is dereferenced unchecked, so the handle must be live and of a control.
Kalvoren::Control &engine(const void *handle) {
	return *static_cast<Kalvoren::Control *>(kvChecks_getObject(static_cast<kvHandle>(const_cast<void *>(handle)), "Control"));
}

// A canvas and a root with a dialog of one button and one slider, each child made on a base
// handle of the dialog that is deleted right after.
struct Panel {
	// Declared before root, whose initializer takes it.
	kvCanvas canvas = kvCanvas_new();
	kvControlRoot root = kvControlRoot_new_Cb(canvas, 1);
	kvControlDialog dialog = nullptr;
	kvControlButton button = nullptr;
	kvControlSlider slider = nullptr;

	Panel() {
		EXPECT_EQ(kvControlRoot_setFontSize(root, 24, 0), 1);
		kvControl parent = kvControlRoot_baseControlPtr(root);
		dialog = kvControlDialog_new_Cuff(&parent, 1, 8.0f, 8.0f);
		kvControl_delete(parent);
		kvControl_setAlign(dialog, AlignCenter);
		kvControl_setSize_ff(dialog, 240.0f, 180.0f);
		// A fresh base handle is made for each child, since the previous one is already deleted.
		// Only the handle goes; the dialog stays.
		parent = kvControlRect_baseControlPtr(dialog);
		button = kvControlButton_new_Cs(&parent, "Button");
		kvControl_delete(parent);
		parent = kvControlRect_baseControlPtr(dialog);
		slider = kvControlSlider_new_Csuf64f64f64(&parent, "G", 2, 1.0, 0.0, 1.0);
		kvControl_delete(parent);
		kvControl_setAlign(slider, AlignExpandX);
		kvControlRoot_setViewport_ff(root, 1600.0f, 900.0f);
	}
	~Panel() {
		// Handles go in the reverse order of their creation, children before the dialog and the
		// root.
		kvControlSlider_delete(slider);
		kvControlButton_delete(button);
		kvControlDialog_delete(dialog);
		kvControlRoot_delete(root);
		kvCanvas_delete(canvas);
	}

	// The mouse at the centre of the control, the left button as given, and one update.
	void mouse(const void *control, uint32_t buttons, float along = 0.5f) {
		// The rectangle is the one left by earlier updates, so a test updates the root once before
		// it aims the mouse. along runs from 0 at the left edge to 1 at the right.
		const Kalvoren::Rect &rect = engine(control).getRect();
		kvControlRoot_setMouse_ffCB(root, rect.left + (rect.right - rect.left) * along, (rect.bottom + rect.top) * 0.5f, buttons);
		kvControlRoot_update(root, 100, 0);
	}
};

// What a callback saw of the handle it was given.
struct Seen {
	std::vector<std::string> events;
	kvHandle handle = nullptr;
	void *data = nullptr;
};

} // namespace

TEST(Controls, APanelIsLaidOutOnTheRootsViewport) {
	// Outlives the inner block, so the panel's own deletes are in the counts compared at the end.
	Watch watch;
	{
		Panel panel;
		EXPECT_EQ(kvControlRoot_update(panel.root, 100, 0), 0);
		EXPECT_EQ(kvControl_getWidth(panel.dialog), 240.0f);
		EXPECT_EQ(kvControl_getHeight(panel.dialog), 180.0f);
		const Kalvoren::Rect &rect = engine(panel.dialog).getRect();
		// Centred in 1600 x 900, the 240 x 180 dialog starts at (1600 - 240) / 2 = 680 and (900 -
		// 180) / 2 = 360.
		EXPECT_EQ(rect.left, 680.0f);
		EXPECT_EQ(rect.bottom, 360.0f);
		EXPECT_EQ(take(kvControlText_getText(panel.button)), "Button");
		EXPECT_EQ(kvControlSlider_getValuef32(panel.slider, 0), 1.0f);
		// Compares the engine objects, because the base handle the button was made on no longer
		// exists.
		EXPECT_EQ(engine(panel.button).getParent().getInternalPtr(), engine(panel.dialog).getInternalPtr());
		// the base handles were the caller's, on the same engine objects
		EXPECT_EQ(kvChecks_getLive("Control"), 0u);
		EXPECT_EQ(engine(panel.dialog).getChildren().size(), 2u);
	}
	EXPECT_EQ(watch[kvCheckCreated], watch[kvCheckDeleted]);
	EXPECT_EQ(watch.lines, std::vector<std::string>());
}

// Each control callback gets its control as a handle of the library's for the call: usable with
// its own class's functions and its bases', never the caller's to delete, and gone afterwards.
TEST(Controls, ACallbackIsLentItsControlForTheCallOnly) {
	Panel panel;
	Seen dialog, button, slider;
	// The callbacks are lambdas without captures, as a C function pointer requires, so their
	// results travel through data.
	kvControlDialog_setUpdatedCallback(
		panel.dialog,
		[](kvControlDialog handle, void *data) {
			Seen &seen = *static_cast<Seen *>(data);
			seen.handle = handle, seen.data = data;
			// Records position, width, ownership and the live ControlDialog handles. The expected
			// "0 2" means not owned, and two handles on one dialog: the panel's and the lent one.
			seen.events.push_back("updated " + std::to_string(kvControl_getPositionX(handle)) + " " + std::to_string(kvControl_getWidth(handle)) + " " +
				std::to_string(kvControlDialog_isOwnerPtr(handle)) + " " + std::to_string(kvChecks_getLive("ControlDialog")));
		},
		&dialog);
	kvControlButton_setClickedCallback(
		panel.button,
		[](kvControlButton handle, void *data) {
			Seen &seen = *static_cast<Seen *>(data);
			seen.handle = handle, seen.data = data;
			// Counts just the two refused deletes below. Its destructor clears the log callback,
			// so no outer Watch may be active while the events run.
			Watch watch;
			// Both the class's own delete and the base's are tried. Each is refused as a bad
			// argument with one line, hence "2 2", and the button's text can still be read
			// afterwards.
			kvControlButton_delete(handle);
			kvControl_delete(handle);
			seen.events.push_back("clicked " + take(kvControlText_getText(handle)) + " " + std::to_string(kvControlButton_isOwnerPtr(handle)) + " " +
				std::to_string(watch[kvCheckBadArguments]) + " " + std::to_string(watch.lines.size()));
		},
		&button);
	kvControlSlider_setChangedCallback(
		panel.slider,
		[](kvControlSlider handle, void *data) {
			Seen &seen = *static_cast<Seen *>(data);
			seen.handle = handle, seen.data = data;
			seen.events.push_back("changed " + std::to_string(kvControlSlider_getValuef32(handle, 0)));
		},
		&slider);
	// Taken before any callback runs; the same count afterwards shows that each lent handle was
	// withdrawn.
	const uint64_t live = kvChecks_getLive(nullptr);

	kvControlRoot_update(panel.root, 100, 0);
	// A click takes a press and a release, each with its own update.
	panel.mouse(panel.button, ButtonLeft);
	panel.mouse(panel.button, 0);
	// Pressing at the left edge pulls the slider from 1 to its minimum 0, and the callback already
	// reads the new value.
	panel.mouse(panel.slider, ButtonLeft, 0.0f);
	// Four updates have run by now, yet the dialog must have reported only the first.
	EXPECT_EQ(dialog.events, (std::vector<std::string>{"updated 0.000000 240.000000 0 2"}));
	EXPECT_EQ(button.events, (std::vector<std::string>{"clicked Button 0 2 2"}));
	EXPECT_EQ(slider.events, (std::vector<std::string>{"changed 0.000000"}));
	for(Seen *seen : {&dialog, &button, &slider}) {
		EXPECT_EQ(seen->data, seen);
		EXPECT_NE(seen->handle, nullptr);
	}
	EXPECT_EQ(kvChecks_getLive(nullptr), live);

	// afterwards the lent handles are stale, whatever class they are used as
	Watch watch;
	// The slots may have been reused by now, but their generations have moved on. The two reads
	// count as stale uses and the delete as a double delete, which makes three lines.
	EXPECT_EQ(kvControl_getWidth(static_cast<kvControl>(dialog.handle)), 0.0f);
	EXPECT_EQ(kvControlText_getText(static_cast<kvControlText>(button.handle)), nullptr);
	kvControlSlider_delete(static_cast<kvControlSlider>(slider.handle));
	EXPECT_EQ(watch[kvCheckStaleUses], 2);
	EXPECT_EQ(watch[kvCheckDoubleDeletes], 1);
	EXPECT_EQ(watch.lines.size(), 3u);
	// The panel's own handle still works and holds the value the mouse set.
	EXPECT_EQ(kvControlSlider_getValuef32(panel.slider, 0), 0.0f);
}

TEST(Controls, ACanvasIsCreatedAndDrawnForTheWindowsTarget) {
	kvWindow window = kvWindow_new_Pu(0, 0);
	// Without a window the rest cannot run, so this assertion ends the test.
	ASSERT_EQ(kvWindow_create_sWF(window, "controls", 59), 1);
	kvDevice device = kvDevice_new_W(window);
	kvTarget target = kvDevice_createTarget_cW(device, window);
	Panel panel;
	// Starts after the panel is built, so the lines checked below come from the canvas and target
	// calls.
	Watch watch;
	EXPECT_EQ(kvCanvas_getScale(panel.canvas, target, 100), 100u);
	EXPECT_EQ(kvCanvas_create_cDcTu(panel.canvas, device, target, 0), 1);
	EXPECT_EQ(kvTarget_begin(target), 1);
	kvCommand command = kvDevice_createCommand_cT(device, target);
	kvCanvas_draw_CcT(panel.canvas, command, target);
	// The command is deleted before the target's frame ends.
	kvCommand_delete(command);
	kvTarget_end(target);
	EXPECT_EQ(watch.lines, std::vector<std::string>());
	kvTarget_delete(target);
	kvDevice_delete(device);
	kvWindow_delete(window);
}

// Bad input gives the failure result and one line in the log; the engine objects keep their state.
TEST(Controls, BadInputGivesTheFailureResultAndOneReport) {
	Panel panel;
	// Gives the cases below a handle that was real once and is now stale, while image serves as a
	// live handle of the wrong class.
	kvControl gone = kvControlRoot_baseControlPtr(panel.root);
	kvControl_delete(gone);
	kvImage image = kvImage_new();
	const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
	// Each entry pairs the name its log line must carry with a call that returns true when the
	// failure result came back or the engine's state did not change. The kv names are reported by
	// the interface, the Control ones by the engine.
	const struct {
		const char *function;
		std::function<bool()> failed;
	} cases[] = {
		{"kvControl_getWidth", [] { return kvControl_getWidth(nullptr) == 0.0f; }},
		{"kvControlRoot_update", [&] { return kvControlRoot_update(reinterpret_cast<kvControlRoot>(panel.dialog), 0, 0) == 0; }},
		{"kvControlText_getText", [&] { return kvControlText_getText(reinterpret_cast<kvControlText>(panel.dialog)) == nullptr; }},
		{"kvControlRect_baseControlPtr", [&] { return kvControlRect_baseControlPtr(reinterpret_cast<kvControlRect>(panel.button)) == nullptr; }},
		{"kvControlButton_new_Cs", [&] { return kvControlButton_new_Cs(&gone, "orphan") == nullptr; }},
		{"kvControlSlider_new_Csuf64f64f64", [&] {
			 return kvControlSlider_new_Csuf64f64f64(reinterpret_cast<const kvControl *>(&image), "S", 2, 0.5, 0.0, 1.0) == nullptr;
		 }},
		{"kvControlRoot_new_Cb", [&] { return kvControlRoot_new_Cb(reinterpret_cast<kvCanvas>(image), 1) == nullptr; }},
		{"kvCanvas_getScale", [&] { return kvCanvas_getScale(panel.canvas, nullptr, 100) == 0; }},
		{"kvControlDialog_setUpdatedCallback", [&] {
			 // A setter without a result has nothing to compare, so this case rests on the log
			 // line alone.
			 kvControlDialog_setUpdatedCallback(reinterpret_cast<kvControlDialog>(panel.slider), nullptr, nullptr);
			 return true;
		 }},
		// out of the engine's ranges
		{"Control::setAlign", [&] {
			 kvControl_setAlign(panel.dialog, 1u << 11);
			 return engine(panel.dialog).getAlign() == AlignCenter;
		 }},
		{"ControlRoot::setMouse", [&] {
			 // Only the buttons are refused: the position is taken, and the later NaN case relies
			 // on finding 1.0 as the mouse's x. These two entries must keep their order.
			 kvControlRoot_setMouse_ffCB(panel.root, 1.0f, 2.0f, 1u << 6);
			 return engine(panel.root).getRoot().getMouseButtons() == 0;
		 }},
		{"ControlRoot::setFontStyle", [&] { return kvControlRoot_setFontSize(panel.root, 0, 0) == 0; }},
		// numbers that are no coordinates
		{"kvControl_setSize_ff", [&] {
			 // The valid height does not help: one bad number refuses the whole call, and the
			 // width stays at the panel's 240.
			 kvControl_setSize_ff(panel.dialog, nan, 180.0f);
			 return kvControl_getWidth(panel.dialog) == 240.0f;
		 }},
		{"kvControl_setMargin_ffff", [&] {
			 kvControl_setMargin_ffff(panel.button, 0.0f, inf, 0.0f, 0.0f);
			 return engine(panel.button).getMargin().right == 0.0f;
		 }},
		{"kvControlRoot_setViewport_ff", [&] {
			 kvControlRoot_setViewport_ff(panel.root, inf, 900.0f);
			 return engine(panel.root).getRoot().getViewport().width == 1600.0f;
		 }},
		{"kvControlRoot_setMouse_ffCB", [&] {
			 kvControlRoot_setMouse_ffCB(panel.root, nan, 0.0f, 0);
			 return engine(panel.root).getRoot().getMouseX() == 1.0f;
		 }},
		{"kvControlDialog_new_Cuff", [&] { return kvControlDialog_new_Cuff(nullptr, 1, -inf, 8.0f) == nullptr; }},
		{"kvControlSlider_new_Csuf64f64f64", [&] { return kvControlSlider_new_Csuf64f64f64(nullptr, "S", 2, 0.5, 0.0, 1.0 / 0.0) == nullptr; }},
	};
	for(const auto &entry : cases) {
		// A new Watch for each case keeps one case's lines and counts out of the next.
		Watch watch;
		EXPECT_TRUE(entry.failed()) << entry.function;
		// Asserted rather than expected, because the next line reads lines[0].
		ASSERT_EQ(watch.lines.size(), 1u) << entry.function;
		EXPECT_NE(watch.lines[0].find(std::string(entry.function) + "(): "), std::string::npos) << watch.lines[0];
		// A second changed counter would mean a side effect, such as a handle given out despite
		// the refusal. None at all is accepted as well.
		EXPECT_LE(watch.changed().size(), 1u) << entry.function;
	}
	// the tree is whole and lays out as before
	kvControlRoot_update(panel.root, 100, 0);
	// The same 680 as in a fresh panel shows that size, alignment and viewport survived the
	// refused calls, and two children show that none was added or lost.
	EXPECT_EQ(engine(panel.dialog).getRect().left, 680.0f);
	EXPECT_EQ(engine(panel.dialog).getChildren().size(), 2u);
	kvImage_delete(image);
}
