// Windows, headless: there is no display behind the stand-in.
//
// A window keeps its geometry, flags, title, mouse, keyboard and touch state in memory and owns
// a surface; created windows are listed for getNumWindows and getWindow, and getHandle() is
// null. Its contents are the colour it was last cleared to: grab() reads them back. Sizes run
// from 1 to MaxExtent. Input arrives as events queued for the window (the test hook below feeds them);
// update() drains every window's queue on the calling thread, applies each event to the state
// and calls the callback of its kind, then calls each update callback once. run() loops
// update() and the main-loop function until the function returns false, stop() is called, the
// window is released or destroyed, or MaxRunFrames have run. A close click stops the window
// when no close callback is set.
#pragma once

#include <Kalvoren/Function.h>
#include <Kalvoren/Surface.h>
#include <Kalvoren/math/Color.h>

namespace Kalvoren {

class Image;

class KALVOREN_API Window : public HandleBase {
	KALVOREN_HANDLE_CLASS(Window)

	enum Flags : uint32_t {
		FlagNone = 0,
		FlagTitle = 1u << 0,
		FlagClose = 1u << 1,
		FlagFrame = 1u << 2,
		FlagResize = 1u << 3,
		FlagMinimize = 1u << 4,
		FlagMaximize = 1u << 5,
		FlagTransient = 1u << 6,
		FlagFullscreen = 1u << 7,
		FlagTransparent = 1u << 8,
		FlagFileDropped = 1u << 9,
		FlagMultisample2 = 1u << 10,
		FlagMultisample4 = 1u << 11,
		FlagMultisample8 = 1u << 12,
		FlagVerticalSync = 1u << 13,
		FlagRefreshSync = 1u << 14,
		FlagColorRGBAu8ns = 1u << 15,
		FlagColorRGBu10Au2n = 1u << 16,
		FlagColorRGBAf16 = 1u << 17,
		FlagMultisample = FlagMultisample2 | FlagMultisample4 | FlagMultisample8,
		DefaultFlags = FlagTitle | FlagClose | FlagResize | FlagMinimize | FlagMaximize,
		NumFlags = 18,
	};

	enum Cursor : uint32_t {
		CursorArrow = 0,
		CursorInvalid,
		CursorLeft,
		CursorRight,
		CursorBottom,
		CursorTop,
		CursorWidth,
		CursorHeight,
		CursorMajor,
		CursorMinor,
		CursorAll,
		NumCursors,
	};

	enum Button : uint32_t {
		ButtonNone = 0,
		ButtonLeft = 1u << 0,
		ButtonLeft2 = 1u << 1,
		ButtonRight = 1u << 2,
		ButtonRight2 = 1u << 3,
		ButtonMiddle = 1u << 4,
		ButtonMiddle2 = 1u << 5,
		ButtonAux = 1u << 6,
		ButtonAux2 = 1u << 7,
		NumButtons = 8,
	};

	enum Axis : uint32_t { AxisX = 0, AxisY, AxisZ, AxisW, NumAxes };

	enum : uint32_t { NumTouches = 16 };

	// Keys below KeyNone are the ASCII codes of their characters.
	enum Key : uint32_t {
		KeyNone = 128,
		KeyEsc,
		KeyTab,
		KeyBackspace,
		KeyDelete,
		KeyInsert,
		KeyReturn,
		KeyPause,
		KeyPrior,
		KeyNext,
		KeyEnd,
		KeyHome,
		KeyUp,
		KeyDown,
		KeyLeft,
		KeyRight,
		KeyNum,
		KeyCaps,
		KeyScroll,
		KeyShift,
		KeyCtrl,
		KeyAlt,
		KeyWin,
		KeyCmd,
		KeyMenu,
		KeyF1,
		KeyF2,
		KeyF3,
		KeyF4,
		KeyF5,
		KeyF6,
		KeyF7,
		KeyF8,
		KeyF9,
		KeyF10,
		KeyF11,
		KeyF12,
		NumKeys,
	};

	// The most frames one run() lasts.
	static constexpr uint32_t MaxRunFrames = 1u << 16;
	// The largest width or height a window takes.
	static constexpr uint32_t MaxExtent = 8192;

	using MousePressedCallback = Function<void(Button)>;
	using MouseReleasedCallback = Function<void(Button)>;
	using MouseChangedCallback = Function<void(int32_t, int32_t)>;
	using MouseRotatedCallback = Function<void(Axis, float32_t)>;
	using TouchChangedCallback = Function<void()>;
	using KeyboardPressedCallback = Function<void(uint32_t, uint32_t)>;
	using KeyboardReleasedCallback = Function<void(uint32_t)>;
	using SizeChangedCallback = Function<void(uint32_t, uint32_t)>;
	using FocusChangedCallback = Function<void(bool)>;
	using CloseClickedCallback = Function<void()>;
	using PauseChangedCallback = Function<void(bool)>;
	using FileDroppedCallback = Function<void(const char *, uint32_t)>;
	using UpdateCallback = Function<void()>;
	using PresentCallback = Function<void()>;
	using MainLoopCallback = Function<bool()>;

	explicit Window(Platform platform, uint32_t index = String::Maxu32);
	explicit Window(Surface &surface);

	// Created windows, in creation order.
	static uint32_t getNumWindows();
	static Window getWindow(uint32_t index);
	// Drains the event queues of every window (wait makes no difference: nothing blocks).
	static void update(bool wait = false);

	Platform getPlatform() const;
	uint32_t getIndex() const;
	void setSurface(Surface &surface);
	Surface getSurface() const;
	void *getHandle() const;

	virtual bool isCreated() const;
	virtual bool create(Flags flags = DefaultFlags);
	virtual bool create(const String &title, Flags flags = DefaultFlags);
	virtual bool create(const char *title, Flags flags = DefaultFlags);
	virtual void release();
	virtual bool render();
	// Calls the present callback.
	virtual bool present();
	virtual bool finish();

	bool clear(const Color &color);
	// The window's contents into the image, made anew as RGBAu8n of the window's size; false for a
	// window that is not created or an image whose pixels are held by a view.
	bool grab(Image &image) const;

	Format getColorFormat() const;
	Format getDepthFormat() const;
	uint32_t getMultisample() const;
	bool hasMultisample() const;

	virtual void setFlags(Flags flags);
	Flags getFlags() const;

	void setRefreshRate(uint32_t rate);
	uint32_t getRefreshRate() const;
	virtual bool setHidden(bool hidden);
	bool isHidden() const;
	virtual bool setFocused(bool focused);
	bool isFocused() const;
	virtual bool setMinimized(bool minimized);
	bool isMinimized() const;
	virtual bool setFullscreen(bool fullscreen);
	bool isFullscreen() const;
	bool isOccluded() const;

	virtual bool setTitle(const String &title);
	virtual bool setTitle(const char *title);
	String getTitle() const;
	// The window keeps a copy of an image with pixels; getIcon gives that copy (an empty handle
	// while there is none).
	virtual bool setIcon(const Image &image);
	Image getIcon() const;

	virtual bool setGeometry(int32_t x, int32_t y, uint32_t width, uint32_t height, bool force = false);
	virtual bool setPosition(int32_t x, int32_t y, bool force = false);
	int32_t getPositionX(bool title = false) const;
	int32_t getPositionY(bool title = false) const;
	virtual bool setSize(uint32_t width, uint32_t height, bool force = false);
	uint32_t getWidth() const;
	uint32_t getHeight() const;
	float32_t getScale() const;
	uint32_t getDpiX() const;
	uint32_t getDpiY() const;

	virtual bool setMouse(int32_t x, int32_t y, bool force = false);
	int32_t getMouseX() const;
	int32_t getMouseY() const;
	bool setMouseDelta(int32_t dx, int32_t dy);
	int32_t getMouseDX() const;
	int32_t getMouseDY() const;
	virtual bool setMouseHidden(bool hidden, bool force = false);
	bool isMouseHidden() const;
	virtual bool setMouseClipped(bool clipped, bool force = false);
	bool isMouseClipped() const;
	bool isMouseInside() const;
	virtual bool setMouseCursor(Cursor cursor, bool force = false);
	Cursor getMouseCursor() const;
	bool setMouseButtons(Button buttons);
	Button getMouseButtons() const;
	bool setMouseButton(Button button, bool value);
	bool getMouseButton(Button button, bool clear = false);
	void releaseMouseButtons(Button buttons);
	Button clearMouseButtons();
	bool setMouseAxis(Axis axis, float32_t value);
	float32_t getMouseAxis(Axis axis) const;
	float32_t clearMouseAxis(Axis axis);

	uint32_t getNumTouches() const;
	// The new touch's index; Maxu32 when NumTouches are down.
	uint32_t addTouch(int32_t x, int32_t y);
	int32_t getTouchX(uint32_t touch) const;
	int32_t getTouchY(uint32_t touch) const;
	// The touch at the point; Maxu32 when none is.
	uint32_t findTouch(int32_t x, int32_t y) const;
	void clearTouches();

	void setKeyboardKey(uint32_t key, bool value);
	bool getKeyboardKey(uint32_t key, bool clear = false);

	void setMousePressedCallback(const MousePressedCallback &func);
	void setMouseReleasedCallback(const MouseReleasedCallback &func);
	void setMouseChangedCallback(const MouseChangedCallback &func);
	void setMouseRotatedCallback(const MouseRotatedCallback &func);
	void setTouchChangedCallback(const TouchChangedCallback &func);
	void setKeyboardPressedCallback(const KeyboardPressedCallback &func);
	void setKeyboardReleasedCallback(const KeyboardReleasedCallback &func);
	void setSizeChangedCallback(const SizeChangedCallback &func);
	void setFocusChangedCallback(const FocusChangedCallback &func);
	void setCloseClickedCallback(const CloseClickedCallback &func);
	void setPauseChangedCallback(const PauseChangedCallback &func);
	void setFileDroppedCallback(const FileDroppedCallback &func);
	void setUpdateCallback(const UpdateCallback &func);
	void setPresentCallback(const PresentCallback &func);

	// False for a window that is not created.
	virtual bool run(const MainLoopCallback &func);
	virtual bool isRunning() const;
	virtual void stop();

	// The clipboard, shared by every window of the process.
	bool setCopyText(const char *text);
	bool setCopyText(const String &text);
	String getPasteText() const;

	// Queues an event for update(); what the test hook feeds.
	enum Event : uint32_t {
		EventMousePressed = 0,
		EventMouseReleased,
		EventMouseChanged,
		EventMouseRotated,
		EventTouchChanged,
		EventKeyboardPressed,
		EventKeyboardReleased,
		EventSizeChanged,
		EventFocusChanged,
		EventCloseClicked,
		EventPauseChanged,
		EventFileDropped,
		EventUpdate,
		EventPresent,
		NumEvents,
	};
	// a and b are the event's numbers (as uint32, floats by value for EventMouseRotated's b),
	// text the dropped file's name, any bytes. False for an unknown kind or an invalid window.
	bool queueEvent(Event event, uint32_t a = 0, uint32_t b = 0, const char *text = nullptr);
};

} // namespace Kalvoren

// The test hook: queues an event for the window whose internal pointer (getInternalPtr) is
// given; 0 when no live window has that pointer. value is the float of EventMouseRotated.
extern "C" {
KALVOREN_API int kalvoren_window_event(const void *window, unsigned int event, unsigned int a, unsigned int b, float value,
	const char *text);
}
