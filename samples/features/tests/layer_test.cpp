// The object layer's wrappers: who frees a handle and how often, the application from the
// process arguments, console output, user-data cells and flags.
#include "Layer.h"
#include "Watch.h"

#include <Kalvoren/App.h>
#include <Kalvoren/Control.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sample;

TEST(Layer, AnOwnerFreesItsHandleOnceAlsoAfterAMove) {
	Watch watch;
	{
		Blob first;
		Blob second = std::move(first);
		// The source of a move gives up both the handle and the ownership, so its destructor has
		// nothing to free.
		EXPECT_EQ(first.handle, nullptr);
		EXPECT_FALSE(first.owner);
		Blob third;
		// The assignment has to free third's own blob before taking over the other one, which
		// leaves a single live blob.
		third = std::move(second);
		EXPECT_EQ(kvChecks_getLive("Blob"), 1u);
	}
	// Only first and third create a blob; the moves create none. One is deleted by the assignment,
	// the other at the end of the block.
	EXPECT_EQ(watch[kvCheckCreated], 2);
	EXPECT_EQ(watch[kvCheckDeleted], 2);
	EXPECT_EQ(watch[kvCheckDoubleDeletes], 0);
	// a wrapper that does not own its handle leaves it alone
	kvBlob raw = kvBlob_new_s(nullptr);
	{
		Blob borrowed;
		borrowed = Blob();
		Wrapper<kvBlob, kvBlob_delete> view(raw, false);
	}
	// The write succeeds only if the handle outlived the view, which was made with ownership off.
	// The raw handle is then freed by hand.
	EXPECT_EQ(kvStream_writeString_s(raw, "still mine"), 1);
	kvBlob_delete(raw);
	EXPECT_EQ(watch.lines.size(), 0u);
}

TEST(Layer, APipelineGivenBackByAMaskSetterIsAWrapperOfItsOwn) {
	Window window(0, 0);
	ASSERT_TRUE(window.create("layer", WindowFlag::Default | WindowFlag::VerticalSync));
	Device device(window);
	// Starts after the window and device exist, so the counts below cover the pipelines alone.
	Watch watch;
	Pipeline pipeline = device.createPipeline();
	ASSERT_TRUE(pipeline.owner);
	{
		// The setter returns a new handle to the pipeline, not the one it was called on. The
		// wrapper has to free it, or each setter call would leave a handle behind.
		Pipeline again = pipeline.setSamplerMask(0, 32);
		EXPECT_NE(again.handle, pipeline.handle);
		EXPECT_TRUE(again.owner);
	}
	// The ignored results are temporaries, freed at the end of their statements. With the one from
	// the block above that makes three deletions, while the pipeline itself stays live.
	pipeline.setTextureMask(0, 32);
	pipeline.setUniformMask(0, 2);
	EXPECT_EQ(kvChecks_getLive("Pipeline"), 1u);
	EXPECT_EQ(watch[kvCheckDeleted], 3);
	EXPECT_EQ(watch.lines.size(), 0u);
}

TEST(Layer, CopiesOfTheWindowAndDeviceShareTheirObjects) {
	Window window(0, 0);
	ASSERT_TRUE(window.create("copies", WindowFlag::Default));
	Device device(window);
	Window second = window.copy();
	Device other = device.copy();
	EXPECT_NE(second.handle, window.handle);
	EXPECT_TRUE(second.owner && other.owner);
	// Resizing through one wrapper and reading the width through the other shows that both handles
	// lead to the same window.
	EXPECT_TRUE(second.setSize(320, 200));
	EXPECT_EQ(window.getWidth(), 320u);
	EXPECT_EQ(other.getName(), device.getName());
	EXPECT_EQ(window.getPlatformName(), "Vulkan");
}

TEST(Layer, TheApplicationComesFromTheProcessArguments) {
	const char *alone[] = {"/usr/bin/sample"};
	App app(1, alone);
	EXPECT_TRUE(app.owner);
	auto *engine = static_cast<Kalvoren::App *>(kvChecks_getObject(app.handle, "App"));
	ASSERT_NE(engine, nullptr);
	EXPECT_EQ(engine->getNumArguments(), 1u);
	EXPECT_EQ(engine->getArgument(0u), "/usr/bin/sample");
	EXPECT_TRUE(app.create());
	// Without a -width argument the default applies.
	EXPECT_EQ(app.getWidth(), 1600u);

	const char *sized[] = {"sample", "-width", "800", "-height", "600", "\xc3\xa9t\xc3\xa9"};
	App other(6, sized);
	EXPECT_EQ(other.getWidth(), 800u);
	EXPECT_EQ(other.getHeight(), 600u);
	// The last argument holds bytes above 0x7f, which must arrive unchanged.
	EXPECT_EQ(static_cast<Kalvoren::App *>(kvChecks_getObject(other.handle, "App"))->getArgument(5u), "\xc3\xa9t\xc3\xa9");
	// rfind with position 0 tests the beginning only, so the rest of the build text may vary.
	EXPECT_EQ(App::getBuildInfo().rfind("Kalvoren 20240515", 0), 0u);
}

TEST(Layer, ConsoleOutputIsTheTextWhole) {
	testing::internal::CaptureStdout();
	logPrint(LogMessage, "Stream: title\n");
	logPrint(LogMessage, "");
	logPrint(LogMessage, "Done\n");
	// No prefix and no added line ends: the three texts simply follow each other, and the empty
	// one leaves no trace.
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Stream: title\nDone\n");
}

TEST(Layer, UserDataCellsHoldTheirStateForGood) {
	struct Shared {
		float color[4];
	} shared = {{1.0f, 1.0f, 1.0f, 1.0f}};
	// The cell holds a copy of its argument, here a pointer, hence the double pointer; the shared
	// object itself is not copied.
	Shared **pointer = newUserData(&shared);
	struct alignas(32) Wide {
		double values[4];
	};
	Wide *wide = newUserData(Wide{{1.0, 2.0, 3.0, 4.0}});
	EXPECT_EQ(*pointer, &shared);
	// A type with a stricter alignment than usual must still get a suitably aligned cell.
	EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 32, 0u);
	EXPECT_EQ(wide->values[3], 4.0);
	EXPECT_NE(static_cast<void *>(pointer), static_cast<void *>(wide));
	EXPECT_NE(placeholderUserData, nullptr);
}

TEST(Layer, FlagsCombineAndTest) {
	WindowFlags flags = WindowFlag::Default | WindowFlag::VerticalSync;
	EXPECT_EQ(flags.bits, 59u | 8192u);
	WindowButtons buttons = WindowButton::None;
	// test is true if at least one bit of the mask is set: Left2 alone satisfies Left | Left2, but
	// not Left.
	EXPECT_FALSE(test(buttons, WindowButton::Left | WindowButton::Left2));
	buttons |= WindowButton::Left2;
	EXPECT_TRUE(test(buttons, WindowButton::Left | WindowButton::Left2));
	EXPECT_FALSE(test(buttons, WindowButton::Left));
}

// A parent made by baseControlPtr lives for its constructor call only; a wrapper of a handle the
// library lends a callback never frees it.
TEST(Layer, ControlWrappersFreeTheirOwnHandlesOnly) {
	Canvas canvas;
	ControlRoot root(canvas, true);
	Watch watch;
	ControlDialog dialog(root.baseControlPtr(), 1, 8.0f, 8.0f);
	EXPECT_EQ(kvChecks_getLive("Control"), 0u);
	ControlButton button(dialog.baseControlPtr(), "Button");
	EXPECT_EQ(kvChecks_getLive("Control"), 0u);
	EXPECT_TRUE(dialog.owner && button.owner);
	// The two deletions are the temporary parents, one for the dialog and one for the button.
	EXPECT_EQ(watch[kvCheckDeleted], 2);
	EXPECT_EQ(button.getText(), "Button");

	// Static, because the callback is a plain function pointer and its lambda can capture nothing.
	static std::vector<std::string> seen;
	kvControlButton_setClickedCallback(
		button.handle,
		[](kvControlButton handle, void *) {
			// Passed marks the handle as lent, so the destructor at the end of the callback leaves
			// the button's handle alone.
			ControlButton lent(Passed{}, handle);
			seen.push_back(lent.getText() + (lent.owner ? " owned" : " lent"));
		},
		placeholderUserData);
	auto *engine = static_cast<Kalvoren::Control *>(kvChecks_getObject(button.handle, "Control"));
	root.setViewport(1600.0f, 900.0f);
	// The first update lays out the controls, so the rectangle is valid before its centre is used.
	// Press and release each need an update of their own for the root to see a click.
	root.update(100);
	const Kalvoren::Rect &rect = engine->getRect();
	root.setMouse((rect.left + rect.right) * 0.5f, (rect.bottom + rect.top) * 0.5f, ControlMouseButton::Left);
	root.update(100);
	root.setMouse((rect.left + rect.right) * 0.5f, (rect.bottom + rect.top) * 0.5f, ControlMouseButton::None);
	root.update(100);
	EXPECT_EQ(seen, (std::vector<std::string>{"Button lent"}));
	EXPECT_EQ(watch[kvCheckDoubleDeletes] + watch[kvCheckBadArguments], 0);
	EXPECT_EQ(watch.lines, std::vector<std::string>());
}
