/*
 * Checks controls in a tree under one root, built fresh for each test together with its canvas.
 * Input goes in at the root: a test sets mouse or key states, calls update, and reads the outcome
 * from callbacks and getters. Controls passed around are handles to shared objects, so copies act
 * on the same control, and a parent keeps its children when the local handle is gone. The last
 * test has callbacks destroy or detach the very control that called them.
 */
#include <Kalvoren/Control.h>
#include <Kalvoren/Journal.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Kalvoren;

extern "C" {
const char *kalvoren_journal_text(void);
}

// A root with a viewport and the controls a test puts under it at fixed places.
struct ControlRootTest : ::testing::Test {
	// Declared before root because root's initialiser uses it; members are initialised in the
	// order of declaration.
	Canvas canvas;
	ControlRoot root{canvas};
	void SetUp() override { root.setViewport(400u, 300u); }
	// The control comes by value, but the copy is a handle to the same object, so the position
	// reaches the caller's control even when the result is ignored, as one test below does.
	// Returning Kind lets a test build and place in one expression.
	template <class Kind> Kind place(Kind control, float32_t x, float32_t y, float32_t width = 100.0f, float32_t height = 20.0f) {
		control.setPosition(x, y);
		control.setSize(width, height);
		return control;
	}
	// A press and a release of the left button at a point, each followed by an update.
	void click(float32_t x, float32_t y) {
		root.setMouse(x, y, Control::ButtonLeft);
		root.update();
		root.setMouse(x, y, Control::ButtonNone);
		root.update();
	}
};

TEST_F(ControlRootTest, DowncastsFollowTheClassChains) {
	ControlDialog dialog(&root, 1, 4.0f, 4.0f);
	ControlButton button(&dialog, "OK");
	struct Case {
		const char *name;
		Control control;
		std::function<bool(Control &)> is;
		bool expected;
	};
	const Case cases[] = {
		{"dialog as panel", dialog, [](Control &c) { return ControlPanel(c).isValidPtr(); }, true},
		{"dialog as rect", dialog, [](Control &c) { return ControlRect(c).isValidPtr(); }, true},
		{"dialog as window", dialog, [](Control &c) { return ControlWindow(c).isValidPtr(); }, false},
		{"dialog as text", dialog, [](Control &c) { return ControlText(c).isValidPtr(); }, false},
		{"button as text", button, [](Control &c) { return ControlText(c).isValidPtr(); }, true},
		{"button as check", button, [](Control &c) { return ControlCheck(c).isValidPtr(); }, false},
		{"root as root", root, [](Control &c) { return ControlRoot(c).isValidPtr(); }, true},
		{"root as grid", root, [](Control &c) { return ControlGrid(c).isValidPtr(); }, false},
	};
	for(const Case &item : cases) {
		Control control = item.control;
		EXPECT_EQ(item.is(control), item.expected) << item.name;
	}
	ControlText text(button);
	EXPECT_EQ(text.getText(), "OK");
	EXPECT_EQ(button.getControlText().getInternalPtr(), button.getInternalPtr());
	EXPECT_EQ(String(Control::getTypeName(Control::TypeSlider)), "Slider");
	EXPECT_EQ(String(Control::getTypeName(Control::Type(18))), "");
	EXPECT_EQ(String(button.getTypeName()), "Button");
}

TEST_F(ControlRootTest, ConstructorsAreJournaled) {
	Journal::setEnabled(true);
	// Cleared first, and switched off before the text is read, so what is searched comes from the
	// one constructor.
	Journal::clear();
	ControlSlider slider(&root, "R", 2u, 1.0, 0.0, 1.0);
	Journal::setEnabled(false);
	std::string journal = kalvoren_journal_text();
	EXPECT_NE(journal.find("ControlSlider::ControlSlider(Control* Root, const char* R, 2, 1, 0, 1)"), std::string::npos) << journal;
}

TEST_F(ControlRootTest, TreeOperationsKeepParentsAndOrder) {
	ControlPanel panel(&root);
	ControlText a(&panel, "a"), b(&panel, "b"), c(&panel, "c");
	EXPECT_EQ(panel.getNumChildren(), 3u);
	EXPECT_TRUE(panel.raiseChild(a));
	EXPECT_EQ(panel.findChild(a), 2u);
	EXPECT_TRUE(root.isChild(b, true));
	EXPECT_FALSE(root.isChild(b, false));
	EXPECT_EQ(b.getRoot().getInternalPtr(), root.getInternalPtr());
	EXPECT_EQ(b.getPanel().getInternalPtr(), panel.getInternalPtr());
	EXPECT_EQ(b.getCanvas().getInternalPtr(), canvas.getInternalPtr());
	// root is above panel, and panel is the parent of b, so both calls would close a loop. The
	// failure shows as Maxu32 in place of an index.
	EXPECT_EQ(panel.addChild(root), String::Maxu32);
	EXPECT_EQ(b.addChild(panel), String::Maxu32);
	// The order here is b, c, a. Placing c at index 0 pushes b out and returns it, and c leaves
	// its old place instead of being listed twice, so c, a remain.
	Control old = panel.setChild(0, c);
	EXPECT_EQ(old.getInternalPtr(), b.getInternalPtr());
	EXPECT_FALSE(b.getParent().isValidPtr());
	EXPECT_EQ(panel.getNumChildren(), 2u);
	EXPECT_TRUE(panel.removeChild(c));
	EXPECT_FALSE(panel.removeChild(c));
	Array<Control> children = panel.getChildren();
	ASSERT_EQ(children.size(), 1u);
	EXPECT_EQ(children.get()[0].getInternalPtr(), a.getInternalPtr());
	// a control dropped by the script stays in its parent's tree
	{
		ControlButton kept(&panel, "kept");
	}
	EXPECT_EQ(panel.getNumChildren(), 2u);
	panel.setMargin(1.0f, 2.0f);
	EXPECT_EQ(panel.getMargin().top, 2.0f);
}

TEST_F(ControlRootTest, RootTablesAreBoundsChecked) {
	root.setTextColor(Control::TypeButton, Control::StatePressed, Color(1.0f, 0.0f, 0.0f, 1.0f));
	EXPECT_EQ(root.getTextColor(Control::TypeButton, Control::StatePressed).g, 0.0f);
	root.setTextColor(Control::Type(40), Control::StateNormal, Color::black);
	EXPECT_EQ(root.getTextColor(Control::Type(40), Control::StateNormal).r, 1.0f);
	root.setMeshColor(Control::MeshFrame, Control::StateNormal, Color(1.0f, 0.0f, 0.0f, 1.0f));
	// Packed with red in the lowest byte and alpha in the highest: opaque red is 0xff0000ff.
	EXPECT_EQ(root.getMeshColor(Control::MeshFrame, Control::StateNormal), 0xff0000ffu);
	// out of range: the colour a mesh has before any is set
	EXPECT_EQ(root.getMeshColor(Control::Mesh(12), Control::StateNormal), root.getMeshColor(Control::MeshCheck, Control::StateNormal));
	EXPECT_EQ(root.getMeshColor(Control::Mesh(12), Control::StateNormal), 0xffffffffu);
	root.setMeshRegions(Control::MeshButton, Rect(0, 1, 0, 1), Rect(0.0f, 40.0f, 0.0f, 10.0f), Vector2f(2.0f, 3.0f));
	// The region is cut into equal parts along its width, one for each state: 40 wide over four
	// states gives 10 each, and the disabled part starts at 30.
	EXPECT_EQ(root.getMeshRegion(Control::MeshButton, Control::StateDisabled).left, 30.0f);
	EXPECT_EQ(root.getMeshMargin(Control::MeshButton).top, 3.0f);
	EXPECT_FALSE(root.setKeyboardKey(Control::NumKeys, 0, true));
	root.setMouseAxis(Control::Axis(9), 1.0f);
	ControlButton button(&root, "b");
	root.setFocusedControl(button);
	EXPECT_TRUE(root.isFocusedControl());
	root.clearFocusedControl();
	EXPECT_FALSE(root.getFocusedControl().isValidPtr());
}

TEST_F(ControlRootTest, AClickReachesTheButtonOnce) {
	ControlButton button = place(ControlButton(&root, "b"), 10.0f, 10.0f);
	std::vector<std::string> events;
	// The position is relative to the control: a press at (15, 12) on a button placed at (10, 10)
	// arrives as (5, 2).
	button.setPressedCallback([&](ControlButton, float32_t x, float32_t y) { events.push_back(String::format("pressed %g %g", x, y).get()); });
	button.setReleasedCallback([&](ControlButton, float32_t, float32_t) { events.push_back("released"); });
	button.setClickedCallback([&](ControlButton b) { events.push_back(std::string("clicked ") + b.getText().get()); });
	click(15.0f, 12.0f);
	click(300.0f, 200.0f);
	EXPECT_EQ(events, (std::vector<std::string>{"pressed 5 2", "released", "clicked b"}));
	EXPECT_EQ(button.getRect().left, 10.0f);
	// pressed over the button and released elsewhere: no click
	root.setMouse(15.0f, 12.0f, Control::ButtonLeft);
	root.update();
	// The pointer is far off by now, yet the button still gets its release, because the press
	// began on it. The missing clicked event is what marks the difference.
	root.setMouse(300.0f, 200.0f, Control::ButtonNone);
	root.update();
	EXPECT_EQ(events.back(), "released");
}

TEST_F(ControlRootTest, KindsAnswerTheMouse) {
	ControlCheck check = place(ControlCheck(&root, "c"), 0.0f, 0.0f);
	ControlSlider slider = place(ControlSlider(&root, "s", 2u, 0.0, 0.0, 10.0), 0.0f, 30.0f);
	ControlGroup group = place(ControlGroup(&root, "g"), 0.0f, 60.0f);
	ControlTree tree = place(ControlTree(&root), 200.0f, 0.0f, 100.0f, 200.0f);
	ControlScroll scroll = place(ControlScroll(&root, 0.0, 10.0, 100.0), 0.0f, 90.0f);
	uint32_t checks = 0, changes = 0, groups = 0, scrolls = 0;
	std::vector<uint32_t> items;
	check.setClickedCallback([&](ControlCheck) { checks++; });
	slider.setChangedCallback([&](ControlSlider) { changes++; });
	slider.setFormatCallback([](ControlSlider s) { return String::format("value %.1f", s.getValue()); });
	group.setFoldable(true);
	group.setClickedCallback([&](ControlGroup) { groups++; });
	scroll.setChangedCallback([&](ControlScroll) { scrolls++; });
	uint32_t first = tree.addItem("first");
	tree.addItem("child", first);
	uint32_t second = tree.addItem("second");
	tree.setClickedCallback([&](ControlTree, uint32_t item) { items.push_back(item); });

	click(5.0f, 5.0f);
	EXPECT_TRUE(check.isChecked());
	EXPECT_EQ(checks, 1u);
	// a drag along the slider sets the value
	root.setMouse(10.0f, 35.0f, Control::ButtonLeft);
	root.update();
	root.setMouse(50.0f, 35.0f, Control::ButtonLeft);
	root.update();
	root.setMouse(50.0f, 35.0f, Control::ButtonNone);
	root.update();
	// The slider runs from 0 to 10 over a width of 100, so x 10 gives 1 and x 50 gives 5. Those
	// are the two changes counted; the release at the same x adds none.
	EXPECT_DOUBLE_EQ(slider.getValue(), 5.0);
	EXPECT_EQ(changes, 2u);
	EXPECT_EQ(slider.getText(), "value 5.0");
	click(5.0f, 65.0f);
	EXPECT_FALSE(group.isExpanded());
	EXPECT_EQ(groups, 1u);
	root.setMouse(5.0f, 95.0f, Control::ButtonNone);
	// The pointer rests over the scroll with no button down, and a negative axis raises the value:
	// -3 takes it from 0 to 3.
	root.setMouseAxis(Control::AxisY, -3.0f);
	root.update();
	EXPECT_EQ(scroll.getValue(), 3.0);
	EXPECT_EQ(scrolls, 1u);
	// the tree's lines run up from its bottom: first, child, second
	float32_t line = float32_t(tree.getFontSize());
	click(210.0f, 1.0f);
	click(210.0f, 2.0f * line + 1.0f);
	EXPECT_EQ(items, (std::vector<uint32_t>{first, second}));
	EXPECT_EQ(tree.getCurrentItem(), second);
}

TEST_F(ControlRootTest, TreeItemsRoundTrip) {
	ControlTree tree(&root);
	uint32_t a = tree.addItem("a"), b = tree.addItem("b", a), c = tree.addItem("c", a), d = tree.addItem("d", b);
	EXPECT_EQ(tree.getItemParent(d), b);
	EXPECT_TRUE(tree.isItemParent(d, a, true));
	EXPECT_FALSE(tree.isItemParent(d, a));
	tree.setItemParent(a, d);  // would be a cycle
	EXPECT_EQ(tree.getItemParent(a), String::Maxu32);
	tree.setItemColor(c, Color::black);
	EXPECT_EQ(tree.getItemColor(c).r, 0.0f);
	int data = 0;
	tree.setItemData(c, &data);
	EXPECT_EQ(tree.getItemData(c), &data);
	tree.setItemSelected(a, true, true);
	EXPECT_EQ(tree.getNumSelectedItems(), 4u);
	tree.setItemExpanded(a, false);
	EXPECT_FALSE(tree.isItemExpanded(a));
	// Without the flag for children, b goes alone and its child d moves up into its place under a,
	// ahead of c. The items after b shift down as well: d was 3 and is found at 2 afterwards, so
	// the numbers kept in c and d no longer fit.
	tree.removeItem(b);
	EXPECT_EQ(tree.getNumItems(), 3u);
	Array<uint32_t> children = tree.getItemChildren(a);
	ASSERT_EQ(children.size(), 2u);
	EXPECT_EQ(tree.getItemText(children.get()[0]), "d");
	EXPECT_EQ(tree.getItemText(children.get()[1]), "c");
	EXPECT_EQ(tree.findItemText("d"), 2u);
	EXPECT_EQ(tree.getItemText(99), "");
}

TEST_F(ControlRootTest, EditTakesKeysAndTheRootCopiesAndPastes) {
	ControlEdit edit = place(ControlEdit(&root, "ab"), 0.0f, 0.0f);
	uint32_t changed = 0, returned = 0;
	std::string copied;
	edit.setChangedCallback([&](ControlEdit) { changed++; });
	edit.setReturnedCallback([&](ControlEdit) { returned++; });
	root.setCopyCallback([&](ControlRoot, const char *text) { copied = text; });
	root.setPasteCallback([](ControlRoot) { return String("XY"); });
	click(5.0f, 5.0f);
	EXPECT_TRUE(root.getInputControl().isValidPtr());
	root.setKeyboardKey('c', 'c', true);
	root.update();
	EXPECT_EQ(edit.getText(), "abc");
	edit.setSelection(true);
	root.setKeyboardKey(Control::KeyCtrl, 0, true);
	root.setKeyboardKey('c', 'c', true);
	root.update();
	EXPECT_EQ(copied, "abc");
	edit.setCurrentIndex(1);
	root.setKeyboardKey('v', 'v', true);
	// Ctrl goes up before the update, but v was pressed while it was down and still pastes. Key
	// events are therefore taken in the order they were set, not from the final state. The paste
	// goes in at index 1, between a and bc.
	root.setKeyboardKey(Control::KeyCtrl, 0, false);
	root.setKeyboardKey(Control::KeyReturn, 0, true);
	root.update();
	EXPECT_EQ(edit.getText(), "aXYbc");
	EXPECT_EQ(root.getPasteText(), "XY");
	EXPECT_EQ(edit.getNumCodes(), 5u);
	EXPECT_EQ(edit.getCodes()[1], uint32_t('X'));
	// the typed c and the paste, which is one edit
	EXPECT_EQ(changed, 2u);
	EXPECT_EQ(returned, 1u);
	ControlRoot other(canvas);
	edit.setEditMode(ControlEdit::EditModeUnsigned);
	EXPECT_FALSE(edit.updateKeyboard(other, 'z', 'z'));
	EXPECT_TRUE(edit.updateKeyboard(other, '7', '7'));
}

TEST_F(ControlRootTest, DialogsReportChangedRectangles) {
	ControlDialog dialog(&root, 1, 8.0f, 8.0f);
	dialog.setAlign(Control::AlignCenter);
	dialog.setSize(240.0f, 180.0f);
	ControlButton button(&dialog, "Button");
	button.setAlign(Control::AlignExpand);
	std::vector<Rect> updates;
	dialog.setUpdatedCallback([&](ControlDialog d) { updates.push_back(d.getRect()); });
	root.update();
	root.update();
	// Two updates give one report, since the second finds the rectangle unchanged. Centred in 400
	// by 300, a dialog of 240 by 180 starts at (400 - 240) / 2 = 80 and (300 - 180) / 2 = 60.
	ASSERT_EQ(updates.size(), 1u);
	EXPECT_EQ(updates[0].left, 80.0f);
	EXPECT_EQ(updates[0].bottom, 60.0f);
	EXPECT_EQ(button.getRect().right - button.getRect().left, 240.0f);
	// A wider viewport moves the centred dialog to (600 - 240) / 2 = 180, which counts as a change
	// though its size is the same.
	root.setViewport(600u, 300u);
	root.update();
	EXPECT_EQ(updates.size(), 2u);
}

TEST_F(ControlRootTest, CallbacksMayDestroyTheirControls) {
	// On the heap so that the callback can delete the wrapper as well as destroy the object. The
	// callback destroys through self, its own handle, and button is null before it returns.
	ControlButton *button = new ControlButton(&root, "b");
	place(*button, 0.0f, 0.0f);
	ControlButton other = place(ControlButton(&root, "other"), 0.0f, 50.0f);
	uint32_t released = 0;
	button->setPressedCallback([&](ControlButton self, float32_t, float32_t) {
		self.destroyPtr();
		delete button;
		button = nullptr;
	});
	button->setReleasedCallback([&](ControlButton, float32_t, float32_t) { released++; });
	click(5.0f, 5.0f);
	EXPECT_EQ(released, 0u);
	EXPECT_EQ(root.getNumChildren(), 1u);
	click(5.0f, 55.0f);
	EXPECT_TRUE(other.isClicked());
	// a changed callback that removes its slider from the tree
	ControlSlider slider = place(ControlSlider(&root, "s", 2u, 0.0, 0.0, 1.0), 200.0f, 0.0f);
	// The click at x 250 changes the value from 0, and the slider is detached during its own
	// event; the update has to go on without it in the tree.
	slider.setChangedCallback([&](ControlSlider self) { root.removeChild(self); });
	click(250.0f, 5.0f);
	EXPECT_EQ(root.findChild(slider), String::Maxu32);
}
