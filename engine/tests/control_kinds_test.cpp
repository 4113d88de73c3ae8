#include <Kalvoren/Control.h>

#include <gtest/gtest.h>

using namespace Kalvoren;

// A tree as deep as it is long: every walk of it (removal with the children, the states of the
// children, the items a click hits) goes down the chain without using the stack for each level.
TEST(ControlKindsTest, ADeepTreeIsWalkedWithoutRecursion) {
	Canvas canvas;
	ControlRoot root(canvas);
	ControlTree tree(&root);
	constexpr uint32_t depth = 400000;
	uint32_t parent = String::Maxu32;
	for(uint32_t i = 0; i < depth; i++) parent = tree.addItem("item", parent);
	ASSERT_EQ(tree.getNumItems(), depth);
	tree.setItemSelected(0, true, true);
	EXPECT_EQ(tree.getNumSelectedItems(), depth);
	tree.setPosition(0.0f, 0.0f);
	tree.setSize(100.0f, 100.0f);
	root.setViewport(200u, 200u);
	root.update();
	EXPECT_EQ(tree.getItemAt(1.0f, 1.0f), 0u);
	EXPECT_EQ(tree.getItemAt(1.0f, float32_t(tree.getFontSize()) * 2.5f), 2u);
	tree.removeItem(1, true);
	EXPECT_EQ(tree.getNumItems(), 1u);
	EXPECT_EQ(tree.getNumItemChildren(0), 0u);
}

// Hidden items and their children take no line; the lines follow the order of the children.
TEST(ControlKindsTest, TheShownItemsAreTheExpandedAndVisibleOnes) {
	Canvas canvas;
	ControlRoot root(canvas);
	ControlTree tree(&root);
	uint32_t a = tree.addItem("a"), b = tree.addItem("b", a), c = tree.addItem("c", b), d = tree.addItem("d", a), e = tree.addItem("e");
	tree.setSize(100.0f, 200.0f);
	root.setViewport(200u, 200u);
	root.update();
	float32_t line = float32_t(tree.getFontSize());
	auto shown = [&] {
		std::vector<uint32_t> ret;
		for(uint32_t row = 0;; row++) {
			uint32_t item = tree.getItemAt(1.0f, (float32_t(row) + 0.5f) * line);
			if(item == String::Maxu32) return ret;
			ret.push_back(item);
		}
	};
	EXPECT_EQ(shown(), (std::vector<uint32_t>{a, b, c, d, e}));
	tree.setItemHidden(b, true);
	tree.setItemExpanded(e, false);
	EXPECT_EQ(shown(), (std::vector<uint32_t>{a, d, e}));
	tree.setItemHidden(b, false);
	tree.setItemExpanded(b, false);
	EXPECT_EQ(shown(), (std::vector<uint32_t>{a, b, d, e}));
}

// A group's colour and radius are its own, apart from the colour of its text.
TEST(ControlKindsTest, AGroupColourIsNotItsTextColour) {
	ControlGroup group(nullptr, "g");
	group.setGroupColor(Color(0.0f, 1.0f, 0.0f, 1.0f));
	group.setColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
	group.setGroupRadius(6.0f);
	EXPECT_EQ(group.getGroupColor().g, 1.0f);
	EXPECT_EQ(group.getGroupColor().r, 0.0f);
	EXPECT_EQ(group.getColor().r, 1.0f);
	EXPECT_EQ(group.getGroupRadius(), 6.0f);
}

// Codes that are no character are not taken: the text keeps every code it was given.
TEST(ControlKindsTest, AnEditFieldTakesCharactersOnly) {
	Canvas canvas;
	ControlRoot root(canvas);
	ControlEdit edit(&root, "a");
	edit.setCurrentIndex(1);
	for(uint32_t code : {0xd800u, 0xdfffu, 0x110000u, 0xffffffffu}) EXPECT_FALSE(edit.updateKeyboard(root, 0, code)) << code;
	EXPECT_TRUE(edit.updateKeyboard(root, 0, 0x1f600u));
	EXPECT_EQ(edit.getText(), "a\xf0\x9f\x98\x80");
	EXPECT_EQ(edit.getNumCodes(), 2u);
	EXPECT_EQ(edit.getCodes()[1], 0x1f600u);
}
