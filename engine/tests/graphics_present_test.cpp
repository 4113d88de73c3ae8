/*
 * Drives windows without a user: events are injected through kalvoren_window_event, wait in the
 * window, and reach callbacks and window state when Window::update() runs. Window objects are
 * handles, so copies refer to one window and destroying it through one copy invalidates the
 * others. The tests lean on this to end run loops and event draining from inside callbacks. Others
 * cover creation, window state, grabbing pixels and swapping targets, partly by reading the text
 * that a JournalScope collects from engine calls.
 */
#include <Kalvoren/Device.h>
#include <Kalvoren/Image.h>
#include <Kalvoren/Journal.h>

#include "EngineHooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace Kalvoren;

namespace {

// Returns 1 when the event is accepted and 0 when it is refused; nothing is delivered until
// Window::update(). The meaning of a and b depends on the event: a button mask, coordinates, a key
// and its character, or a size. Negative coordinates travel as their unsigned bit pattern, so -20
// is passed as uint32_t(-20).
int feed(const Window &window, Window::Event event, uint32_t a = 0, uint32_t b = 0, float value = 0.0f, const char *text = nullptr) {
	return kalvoren_window_event(window.getInternalPtr(), event, a, b, value, text);
}

// A window whose every callback appends what it received to a log.
struct LoggedWindow {
	Window window{PlatformVK};
	std::vector<std::string> log;

	// The callbacks hold a copy of add, and add holds this. The object must therefore stay where
	// it was built: callbacks of a copied or moved one would still append to the log of the first.
	LoggedWindow() {
		// ASSERT_TRUE returns from the enclosing function and cannot be used in a constructor, so
		// a failure is recorded here and registration goes on.
		EXPECT_TRUE(window.create("events"));
		auto add = [this](std::string text) { log.push_back(std::move(text)); };
		window.setMousePressedCallback(Window::MousePressedCallback([=](Window::Button b) { add("pressed " + std::to_string(b)); }));
		window.setMouseReleasedCallback(Window::MouseReleasedCallback([=](Window::Button b) { add("released " + std::to_string(b)); }));
		window.setMouseChangedCallback(Window::MouseChangedCallback([=](int32_t x, int32_t y) { add("mouse " + std::to_string(x) + " " + std::to_string(y)); }));
		// std::to_string prints a float with six decimals, which is why -1.5 is expected as
		// "-1.500000".
		window.setMouseRotatedCallback(Window::MouseRotatedCallback([=](Window::Axis a, float32_t v) { add("rotated " + std::to_string(a) + " " + std::to_string(v)); }));
		window.setTouchChangedCallback(Window::TouchChangedCallback([=]() { add("touch"); }));
		window.setKeyboardPressedCallback(Window::KeyboardPressedCallback([=](uint32_t k, uint32_t c) { add("key " + std::to_string(k) + " " + std::to_string(c)); }));
		window.setKeyboardReleasedCallback(Window::KeyboardReleasedCallback([=](uint32_t k) { add("key up " + std::to_string(k)); }));
		window.setSizeChangedCallback(Window::SizeChangedCallback([=](uint32_t w, uint32_t h) { add("size " + std::to_string(w) + " " + std::to_string(h)); }));
		window.setFocusChangedCallback(Window::FocusChangedCallback([=](bool f) { add("focus " + std::to_string(f)); }));
		window.setCloseClickedCallback(Window::CloseClickedCallback([=]() { add("close"); }));
		window.setPauseChangedCallback(Window::PauseChangedCallback([=](bool p) { add("pause " + std::to_string(p)); }));
		window.setFileDroppedCallback(Window::FileDroppedCallback([=](const char *name, uint32_t i) { add(std::string("file ") + name + " " + std::to_string(i)); }));
		window.setUpdateCallback(Window::UpdateCallback([=]() { add("update"); }));
		window.setPresentCallback(Window::PresentCallback([=]() { add("present"); }));
	}
};

} // namespace

TEST(GraphicsPresent, EveryEventKindReachesItsCallbackAndState) {
	LoggedWindow logged;
	Window &window = logged.window;
	// The rows run in order on one window and build on each other. The press gives 65, which is 1
	// for ButtonLeft plus 64 for ButtonAux; the release of ButtonLeft then leaves ButtonAux held.
	// The mouse deltas equal the position because the pointer starts at 0, 0.
	const struct {
		Window::Event event;
		// A flag event takes any nonzero value as true: the pause row sends 7 and its callback
		// reports 1.
		uint32_t a, b;
		float value;
		// File names pass through byte for byte; the row's \xff\xfe is not valid UTF-8 and must
		// arrive unchanged.
		const char *text;
		const char *received;
		// A nullptr row makes an empty std::function, which tests false and skips the state check.
		std::function<bool(const Window &)> state;
	} cases[] = {
		{Window::EventMousePressed, Window::ButtonLeft | Window::ButtonAux, 0, 0.0f, nullptr, "pressed 65",
			[](const Window &w) { return w.getMouseButtons() == (Window::ButtonLeft | Window::ButtonAux); }},
		{Window::EventMouseReleased, Window::ButtonLeft, 0, 0.0f, nullptr, "released 1",
			[](const Window &w) { return w.getMouseButtons() == Window::ButtonAux; }},
		{Window::EventMouseChanged, uint32_t(-20), 30, 0.0f, nullptr, "mouse -20 30",
			[](const Window &w) { return w.getMouseX() == -20 && w.getMouseY() == 30 && w.getMouseDX() == -20 && w.getMouseDY() == 30; }},
		{Window::EventMouseRotated, Window::AxisY, 0, -1.5f, nullptr, "rotated 1 -1.500000",
			[](const Window &w) { return w.getMouseAxis(Window::AxisY) == -1.5f; }},
		{Window::EventTouchChanged, 0, 0, 0.0f, nullptr, "touch", nullptr},
		{Window::EventKeyboardPressed, Window::KeyF1, 'a', 0.0f, nullptr, "key 153 97",
			[](const Window &w) { return const_cast<Window &>(w).getKeyboardKey(Window::KeyF1); }},
		{Window::EventKeyboardReleased, Window::KeyF1, 0, 0.0f, nullptr, "key up 153",
			[](const Window &w) { return !const_cast<Window &>(w).getKeyboardKey(Window::KeyF1); }},
		{Window::EventSizeChanged, 320, 200, 0.0f, nullptr, "size 320 200",
			[](const Window &w) { return w.getWidth() == 320 && w.getHeight() == 200 && w.getSurface().getWidth() == 320; }},
		{Window::EventFocusChanged, 0, 0, 0.0f, nullptr, "focus 0", [](const Window &w) { return !w.isFocused(); }},
		{Window::EventCloseClicked, 0, 0, 0.0f, nullptr, "close", nullptr},
		{Window::EventPauseChanged, 7, 0, 0.0f, nullptr, "pause 1", nullptr},
		{Window::EventFileDropped, 2, 0, 0.0f, "\xff\xfe.txt", "file \xff\xfe.txt 2", nullptr},
		{Window::EventUpdate, 0, 0, 0.0f, nullptr, "update", nullptr},
		{Window::EventPresent, 0, 0, 0.0f, nullptr, "present", nullptr},
	};
	// A new event kind without a row here stops the build.
	static_assert(std::size(cases) == Window::NumEvents);
	for(const auto &c : cases) {
		SCOPED_TRACE(c.received);
		logged.log.clear();
		ASSERT_EQ(feed(window, c.event, c.a, c.b, c.value, c.text), 1);
		// Feeding only queues the event; a callback running already at this point would be a
		// failure.
		EXPECT_TRUE(logged.log.empty());
		Window::update();
		// the event's callback, then the update callback of every update
		ASSERT_EQ(logged.log.size(), 2u);
		EXPECT_EQ(logged.log[0], c.received);
		EXPECT_EQ(logged.log[1], "update");
		if(c.state) {
			EXPECT_TRUE(c.state(window));
		}
	}
	// events of an unknown kind, for no window, or outside the window's sizes are refused
	EXPECT_EQ(feed(window, Window::NumEvents), 0);
	int other = 0;
	EXPECT_EQ(kalvoren_window_event(&other, Window::EventUpdate, 0, 0, 0.0f, nullptr), 0);
	logged.log.clear();
	// The result of feed is left open; what counts is that no size callback runs and the width
	// stays at the 320 set by the table.
	feed(window, Window::EventSizeChanged, Window::MaxExtent + 1, 10);
	Window::update();
	EXPECT_EQ(logged.log, std::vector<std::string>{"update"});
	EXPECT_EQ(window.getWidth(), 320u);
}

TEST(GraphicsPresent, RunLoopEnds) {
	struct Case {
		const char *name;
		std::function<bool(Window &, uint32_t)> frame;  // the main-loop function at the given frame
		// Counts calls, including the one that ends the loop. The first case answers false at
		// frame 4, the fifth call, so it expects 5; stop() at frame 2 lets that call finish and
		// gives 3.
		uint32_t frames;
		bool valid_after;
	};
	const Case cases[] = {
		{"false answer", [](Window &, uint32_t frame) { return frame < 4; }, 5, true},
		{"stop", [](Window &w, uint32_t frame) { if(frame == 2) w.stop(); return true; }, 3, true},
		{"release", [](Window &w, uint32_t frame) { if(frame == 1) w.release(); return true; }, 2, true},
		{"destroyed by its own callback", [](Window &w, uint32_t) { w.destroyPtr(); return true; }, 1, false},
		{"hard cap", [](Window &, uint32_t) { return true; }, Window::MaxRunFrames, true},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Window window(PlatformVK);
		ASSERT_TRUE(window.create());
		uint32_t frames = 0;
		// A second handle to the same window, so stopping, releasing or destroying through it acts
		// on the running window, and window.isValidPtr() sees the result.
		Window loop_window = window;
		// run() answers true however the loop ended, even when the callback destroyed the window.
		EXPECT_TRUE(window.run(Window::MainLoopCallback([&]() { return c.frame(loop_window, frames++); })));
		EXPECT_EQ(frames, c.frames);
		EXPECT_FALSE(window.isRunning());
		EXPECT_EQ(window.isValidPtr(), c.valid_after);
	}

	// a close click stops a window without a close callback; a callback that destroys its window
	// while update() drains its events ends the draining
	Window window(PlatformVK);
	ASSERT_TRUE(window.create());
	feed(window, Window::EventCloseClicked);
	uint32_t frames = 0;
	// The close click is already queued and is handled before the first frame, so the callback is
	// never called. The limit of 100 only ends the loop should the click be ignored.
	EXPECT_TRUE(window.run(Window::MainLoopCallback([&]() { return ++frames < 100; })));
	EXPECT_EQ(frames, 0u);
	int sizes = 0;
	// Two size events are queued, but the first callback destroys the window, so the second must
	// be dropped and sizes stays at 1.
	window.setSizeChangedCallback(Window::SizeChangedCallback([&](uint32_t, uint32_t) {
		sizes++;
		window.destroyPtr();
	}));
	feed(window, Window::EventSizeChanged, 10, 10);
	feed(window, Window::EventSizeChanged, 20, 20);
	Window::update();
	EXPECT_EQ(sizes, 1);
	EXPECT_FALSE(window.isValidPtr());
	EXPECT_FALSE(window.run(Window::MainLoopCallback([&]() { return true; })));
	EXPECT_EQ(kalvoren_window_event(window.getInternalPtr(), Window::EventUpdate, 0, 0, 0.0f, nullptr), 0);

	// never created: no loop
	Window idle(PlatformVK);
	EXPECT_FALSE(idle.run(Window::MainLoopCallback([&]() { return true; })));
}

TEST(GraphicsPresent, WindowStateRoundTripsAndFailsWithoutAWindow) {
	Window window(PlatformVK);
	ASSERT_TRUE(window.create("title", Window::Flags(Window::DefaultFlags | Window::FlagMultisample4)));
	EXPECT_EQ(window.getMultisample(), 4u);
	EXPECT_EQ(window.getSurface().getMultisample(), 4u);
	// A window that is already created refuses a second create().
	EXPECT_FALSE(window.create());
	JournalScope on;
	EXPECT_TRUE(window.setGeometry(-5, 6, 640, 480, true));
	EXPECT_EQ(window.getPositionX(true), -5);
	EXPECT_EQ(window.getPositionY(), 6);
	// The journal holds the calls made since the scope began, with defaulted arguments written
	// out: getPositionY() appears with 0 for its omitted flag.
	EXPECT_EQ(on.text(), "Window::setGeometry(-5, 6, 640, 480, 1)\nWindow::getPositionX(1)\nWindow::getPositionY(0)\n");
	EXPECT_EQ(window.getSurface().getWidth(), 640u);
	// A refused size changes nothing: the width is still 640 after both the oversized and the zero
	// request.
	EXPECT_FALSE(window.setSize(Window::MaxExtent + 1, 10));
	EXPECT_FALSE(window.setSize(0, 10));
	EXPECT_EQ(window.getWidth(), 640u);
	EXPECT_TRUE(window.setTitle(String("second")));
	EXPECT_EQ(window.getTitle(), "second");
	EXPECT_TRUE(window.setMouseCursor(Window::CursorAll));
	EXPECT_FALSE(window.setMouseCursor(Window::NumCursors));
	EXPECT_EQ(window.getMouseCursor(), Window::CursorAll);
	EXPECT_EQ(window.addTouch(3, 4), 0u);
	EXPECT_EQ(window.findTouch(3, 4), 0u);
	// Touches are found by exact position, so swapped coordinates find nothing and give Maxu32
	// instead of an index.
	EXPECT_EQ(window.findTouch(4, 3), String::Maxu32);
	EXPECT_TRUE(window.setCopyText("clip"));
	// The clipboard does not belong to one window: another window, not even created, reads the
	// text.
	EXPECT_EQ(Window(PlatformVK).getPasteText(), "clip");

	// a destroyed window and an empty handle answer the failure result
	Window copy = window;
	window.destroyPtr();
	// An index out of range gives an empty handle, which must behave just like the handle of a
	// destroyed window.
	Window empty = Window::getWindow(String::Maxu32);
	for(Window *w : {&copy, &empty}) {
		EXPECT_FALSE(w->isCreated());
		EXPECT_EQ(w->getWidth(), 0u);
		EXPECT_EQ(w->getTitle(), "");
		EXPECT_EQ(w->getPlatform(), PlatformUnknown);
		EXPECT_FALSE(w->setSize(10, 10));
		EXPECT_FALSE(w->setTitle("x"));
		// A destroyed window cannot be brought back through an old handle.
		EXPECT_FALSE(w->create());
		EXPECT_FALSE(w->setCopyText("x"));
		EXPECT_EQ(w->getPasteText(), "");
		EXPECT_FALSE(w->getSurface().isValidPtr());
		EXPECT_FALSE(w->getIcon().isValidPtr());
		EXPECT_EQ(w->addTouch(1, 1), String::Maxu32);
	}
}

TEST(GraphicsPresent, CreateRefusesWhatTheStandInHasNot) {
	const struct {
		const char *name;
		std::function<Window()> make;
		Window::Flags flags;
	} cases[] = {
		{"another platform", [] { return Window(PlatformD3D12); }, Window::DefaultFlags},
		{"another adapter", [] { return Window(PlatformVK, 1); }, Window::DefaultFlags},
		{"unknown flags", [] { return Window(PlatformVK); }, Window::Flags(1u << Window::NumFlags)},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Window window = c.make();
		// Counted after make(), so that the comparison covers only what the failed create() leaves
		// behind.
		uint32_t before = Window::getNumWindows();
		EXPECT_FALSE(window.create(c.flags));
		EXPECT_EQ(Window::getNumWindows(), before);
	}
	// a window made on a surface draws on that very surface; one made empty gets a surface at creation
	Surface surface(PlatformVK);
	Window on_surface(surface);
	EXPECT_EQ(on_surface.getSurface(), surface);
	Window empty;
	EXPECT_FALSE(empty.getSurface().isValidPtr());
	EXPECT_TRUE(empty.create());
	EXPECT_EQ(empty.getPlatform(), PlatformVK);
	// The newest window has the last index.
	EXPECT_EQ(Window::getWindow(Window::getNumWindows() - 1), empty);
}

TEST(GraphicsPresent, GrabGivesTheClearColourAndIconsAreCopies) {
	Window window(PlatformVK);
	Image image;
	EXPECT_FALSE(window.grab(image));
	ASSERT_TRUE(window.create());
	ASSERT_TRUE(window.setSize(3, 2));
	// Components are clamped to 0..1 and scaled to bytes: 1.0 gives 255, 0.5 gives 127.5 and
	// rounds to 128, -1.0 gives 0 and 2.0 gives 255. The 3 x 2 window yields six such pixels.
	ASSERT_TRUE(window.clear(Color(1.0f, 0.5f, -1.0f, 2.0f)));
	ASSERT_TRUE(window.grab(image));
	EXPECT_EQ(image.getFormat(), FormatRGBAu8n);
	EXPECT_EQ(image.getWidth(), 3u);
	EXPECT_EQ(image.getHeight(), 2u);
	const uint8_t *pixels = static_cast<const uint8_t *>(image.getData());
	for(uint32_t i = 0; i < 6; i++) {
		const uint8_t expected[4] = {255, 128, 0, 255};
		EXPECT_EQ(std::memcmp(pixels + i * 4, expected, 4), 0) << i;
	}
	// pixels held by a view are not replaced
	ASSERT_TRUE(image.acquireData());
	EXPECT_FALSE(window.grab(image));
	// Ends the hold taken by acquireData(), which made the grab above fail.
	image.releaseData();

	EXPECT_FALSE(window.getIcon().isValidPtr());
	EXPECT_FALSE(window.setIcon(Image()));
	EXPECT_TRUE(window.setIcon(image));
	Image icon = window.getIcon();
	// Comparing handles tells images apart, while compare() looks at contents and gives 0 when
	// equal. The icon is thus a separate image with the same pixels, and repeated getIcon() calls
	// return that same one.
	EXPECT_NE(icon, image);
	EXPECT_EQ(icon.compare(image), 0);
	EXPECT_EQ(window.getIcon(), icon);
}

TEST(GraphicsPresent, TargetSwapsOntoItsOwnSurface) {
	Device device;
	Window window(PlatformVK);
	ASSERT_TRUE(window.create());
	Surface surface = window.getSurface();
	Target target = device.createTarget(window);
	EXPECT_EQ(target.getWidth(), window.getWidth());
	EXPECT_EQ(target.getNumTargets(), 1u);
	JournalScope on;
	target.swap(surface);
	EXPECT_EQ(on.text(), "Target::swap(Surface)\n");
	Surface other(PlatformVK);
	target.swap(other);
	EXPECT_NE(on.text().find("not the target's surface"), std::string::npos);
	// Without this the message from the previous swap would still be in the text and satisfy the
	// last check.
	kalvoren_journal_clear();
	// A target made without a window has no surface of its own, so even a valid surface is not
	// accepted.
	Target empty = device.createTarget();
	empty.swap(surface);
	EXPECT_NE(on.text().find("not the target's surface"), std::string::npos);
}
