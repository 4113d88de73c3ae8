/*
 * Binds the engine's Window to Python through three tables: constructor overloads, members and
 * constants, which the last line hands to the type definition. A script call reaches a row of the
 * member table, whose signature text and format letters describe the accepted arguments, and a
 * small lambda forwards the converted values to the engine object. Events travel the other way: a
 * callbackSetter row installs a script callable that the engine later calls. Dropped file names
 * take their own conversion on that path. Rows common to graphics classes, such as platform, index
 * and the flag tests, come from GraphicsHead through the alias Head.
 */
#include "graphics/Window.h"

#include "graphics/Surface.h"
#include "media/Image.h"
#include "runtime/Callback.h"
#include "system/String.h"
#include "values/Color.h"

#include <cstring>

namespace Kalvoren {

namespace {

using Head = GraphicsHead<Window>;

// A dropped file's name is the platform's bytes, not always UTF-8: it reaches the script decoded
// as the os module decodes file names (undecodable bytes as lone surrogates), so os.fsencode gives
// the bytes back and the event is never lost.
PyObject *fileName(const char *name) { return pyFileNameText(name, name != nullptr ? std::strlen(name) : 0); }

// A property over a member without parameters.
#define KALVOREN_WINDOW_PROPERTY(PROPERTY, NAME) property<#PROPERTY>([](Window &window) { return window.NAME(); })

// In the format text, letters before the bar are required arguments and letters after it optional
// ones, and the values after the format fill in the optional ones. With "I|I", Window(platform)
// therefore calls the engine constructor with index 4294967295, the largest uint32_t, while
// Window(platform, 0) passes 0. A single argument can fit either form, and its kind tells them
// apart: an integer is a platform, a Surface object selects the second form. A new optional
// parameter needs its letter, its default and its lambda parameter added together, in the same
// position.
constexpr initproc Window_init = graphicsConstructor<Window>(
	overload<"(Platform platform, uint32_t index)", "I|I", 4294967295u>([](Platform platform, uint32_t index) { return Window(platform, index); }),
	overload<"(Surface surface)", "O">([](Surface &surface) { return Window(surface); }));

// An accessor row yields a method and a property from one getter, such as getWidth() and width.
// The position getters take an optional title flag, so each needs two rows: a method that passes
// the flag and a property that calls the getter without arguments. Defaults belong to the letters
// after the bar: setGeometry(0, 0, 640, 480) fills "iiII" and leaves force false. Forms of one
// method must differ in their arguments: create() fits only the last form, as the other two
// require a title. Static rows take no window, and run receives its callback as an ordinary
// argument, not through callbackSetter.
constexpr auto Window_members = classMembers(
	staticAccessor<Window, "getNumWindows", "(void) -> uint32_t", "num_windows">([] { return Window::getNumWindows(); }),
	staticMethod<"Window::getWindow">(overload<"(uint32_t index) -> Window", "I">([](uint32_t index) { return Window::getWindow(index); })),
	staticMethod<"Window::update">(overload<"(bool wait) -> void", "|i", false>([](bool wait) { Window::update(wait); })),
	Head::platform(),
	Head::platform_name(),
	Head::index(),
	method<"Window::setSurface">(overload<"(Surface surface) -> void", "O">([](Window &window, Surface &surface) { window.setSurface(surface); })),
	accessor<"getSurface", "(void) -> Surface", "surface">(memberCall<&Window::getSurface>),
	accessor<"getHandle", "(void) -> void*", "handle">(memberCall<&Window::getHandle>),
	method<"Window::isCreated">(overload<"(void) -> bool">([](Window &window) { return window.isCreated(); })),
	method<"Window::create">(
		overload<"(const char* title, Window.Flags flags) -> bool", "s|I", Window::DefaultFlags>(
			[](Window &window, const char *title, Window::Flags flags) { return window.create(title, flags); }),
		overload<"(const String title, Window.Flags flags) -> bool", "O|I", Window::DefaultFlags>(
			[](Window &window, const String &title, Window::Flags flags) { return window.create(title, flags); }),
		overload<"(Window.Flags flags) -> bool", "|I", Window::DefaultFlags>([](Window &window, Window::Flags flags) { return window.create(flags); })),
	method<"Window::release">(overload<"(void) -> void">([](Window &window) { window.release(); })),
	method<"Window::clear">(overload<"(const Color color) -> bool", "O">([](Window &window, const Color &color) { return window.clear(color); })),
	method<"Window::grab">(overload<"(Image image) -> bool", "O">([](Window &window, Image &image) -> PyObject * {
		// the image's pixels are made anew
		if(!pyImageMayReallocate(image)) return nullptr;
		// The lambda returns PyObject * instead of bool so that the refusal above can return
		// nullptr, which Python's C API takes as a raised exception. The successful path must then
		// build its own result: the script gets a new int, 1 or 0, so a failed grab is the value 0
		// and not an exception, and comparing the result with "is True" does not hold even on
		// success. The permission test has to come before the grab, because afterwards the old
		// pixels would already have been replaced. setIcon has no such test, as it takes its image
		// as const.
		return PyLong_FromLong(window.grab(image) ? 1 : 0);
	})),
	method<"Window::render">(overload<"(void) -> bool">([](Window &window) { return window.render(); })),
	method<"Window::present">(overload<"(void) -> bool">([](Window &window) { return window.present(); })),
	method<"Window::finish">(overload<"(void) -> bool">([](Window &window) { return window.finish(); })),
	accessor<"getColorFormat", "(void) -> Format", "color_format">(memberCall<&Window::getColorFormat>),
	accessor<"getDepthFormat", "(void) -> Format", "depth_format">(memberCall<&Window::getDepthFormat>),
	accessor<"getMultisample", "(void) -> uint32_t", "multisample">(memberCall<&Window::getMultisample>),
	method<"Window::hasMultisample">(overload<"(void) -> bool">([](Window &window) { return window.hasMultisample(); })),
	method<"Window::setFlags">(overload<"(Window.Flags flags) -> void", "I">([](Window &window, Window::Flags flags) { window.setFlags(flags); })),
	accessor<"getFlags", "(void) -> Window::Flags", "flags">(memberCall<&Window::getFlags>),
	Head::hasFlag<"Window::hasFlag", "(Window.Flags flags) -> bool">(),
	Head::hasFlags<"Window::hasFlags", "(Window.Flags flags) -> bool">(),
	method<"Window::setRefreshRate">(overload<"(uint32_t rate) -> void", "I">([](Window &window, uint32_t rate) { window.setRefreshRate(rate); })),
	accessor<"getRefreshRate", "(void) -> uint32_t", "refresh_rate">(memberCall<&Window::getRefreshRate>),
	method<"Window::setHidden">(overload<"(bool hidden) -> bool", "i">([](Window &window, bool hidden) { return window.setHidden(hidden); })),
	method<"Window::isHidden">(overload<"(void) -> bool">([](Window &window) { return window.isHidden(); })),
	method<"Window::setFocused">(overload<"(bool focused) -> bool", "i">([](Window &window, bool focused) { return window.setFocused(focused); })),
	method<"Window::isFocused">(overload<"(void) -> bool">([](Window &window) { return window.isFocused(); })),
	method<"Window::setMinimized">(overload<"(bool minimized) -> bool", "i">([](Window &window, bool minimized) { return window.setMinimized(minimized); })),
	method<"Window::isMinimized">(overload<"(void) -> bool">([](Window &window) { return window.isMinimized(); })),
	method<"Window::setFullscreen">(overload<"(bool fullscreen) -> bool", "i">([](Window &window, bool fullscreen) { return window.setFullscreen(fullscreen); })),
	method<"Window::isFullscreen">(overload<"(void) -> bool">([](Window &window) { return window.isFullscreen(); })),
	method<"Window::isOccluded">(overload<"(void) -> bool">([](Window &window) { return window.isOccluded(); })),
	method<"Window::setTitle">(overload<"(const char* title) -> bool", "s">([](Window &window, const char *title) { return window.setTitle(title); }),
		overload<"(const String title) -> bool", "O">([](Window &window, const String &title) { return window.setTitle(title); })),
	accessor<"getTitle", "(void) -> String", "title">(memberCall<&Window::getTitle>),
	method<"Window::setIcon">(overload<"(const Image image) -> bool", "O">([](Window &window, const Image &image) { return window.setIcon(image); })),
	accessor<"getIcon", "(void) -> Image", "icon">(memberCall<&Window::getIcon>),
	method<"Window::setGeometry">(overload<"(int32_t x, int32_t y, uint32_t width, uint32_t height, bool force) -> bool", "iiII|i", false>(
		[](Window &window, int32_t x, int32_t y, uint32_t width, uint32_t height, bool force) { return window.setGeometry(x, y, width, height, force); })),
	method<"Window::setPosition">(overload<"(int32_t x, int32_t y, bool force) -> bool", "ii|i", false>(
		[](Window &window, int32_t x, int32_t y, bool force) { return window.setPosition(x, y, force); })),
	method<"Window::getPositionX">(overload<"(bool title) -> int32_t", "|i", false>([](Window &window, bool title) { return window.getPositionX(title); })),
	KALVOREN_WINDOW_PROPERTY(position_x, getPositionX),
	method<"Window::getPositionY">(overload<"(bool title) -> int32_t", "|i", false>([](Window &window, bool title) { return window.getPositionY(title); })),
	KALVOREN_WINDOW_PROPERTY(position_y, getPositionY),
	method<"Window::setSize">(overload<"(uint32_t width, uint32_t height, bool force) -> bool", "II|i", false>(
		[](Window &window, uint32_t width, uint32_t height, bool force) { return window.setSize(width, height, force); })),
	accessor<"getWidth", "(void) -> uint32_t", "width">(memberCall<&Window::getWidth>),
	accessor<"getHeight", "(void) -> uint32_t", "height">(memberCall<&Window::getHeight>),
	accessor<"getScale", "(void) -> float32_t", "scale">(memberCall<&Window::getScale>),
	accessor<"getDpiX", "(void) -> uint32_t", "dpi_x">(memberCall<&Window::getDpiX>),
	accessor<"getDpiY", "(void) -> uint32_t", "dpi_y">(memberCall<&Window::getDpiY>),
	method<"Window::setMouse">(overload<"(int32_t x, int32_t y, bool force) -> bool", "ii|i", false>(
		[](Window &window, int32_t x, int32_t y, bool force) { return window.setMouse(x, y, force); })),
	accessor<"getMouseX", "(void) -> int32_t", "mouse_x">(memberCall<&Window::getMouseX>),
	accessor<"getMouseY", "(void) -> int32_t", "mouse_y">(memberCall<&Window::getMouseY>),
	method<"Window::setMouseDelta">(overload<"(int32_t dx, int32_t dy) -> bool", "ii">([](Window &window, int32_t dx, int32_t dy) { return window.setMouseDelta(dx, dy); })),
	accessor<"getMouseDX", "(void) -> int32_t", "mouse_dx">(memberCall<&Window::getMouseDX>),
	accessor<"getMouseDY", "(void) -> int32_t", "mouse_dy">(memberCall<&Window::getMouseDY>),
	method<"Window::setMouseHidden">(overload<"(bool hidden, bool force) -> bool", "i|i", false>(
		[](Window &window, bool hidden, bool force) { return window.setMouseHidden(hidden, force); })),
	method<"Window::isMouseHidden">(overload<"(void) -> bool">([](Window &window) { return window.isMouseHidden(); })),
	method<"Window::setMouseClipped">(overload<"(bool clipped, bool force) -> bool", "i|i", false>(
		[](Window &window, bool clipped, bool force) { return window.setMouseClipped(clipped, force); })),
	method<"Window::isMouseClipped">(overload<"(void) -> bool">([](Window &window) { return window.isMouseClipped(); })),
	method<"Window::isMouseInside">(overload<"(void) -> bool">([](Window &window) { return window.isMouseInside(); })),
	method<"Window::setMouseCursor">(overload<"(Window.Cursor cursor, bool force) -> bool", "I|i", false>(
		[](Window &window, Window::Cursor cursor, bool force) { return window.setMouseCursor(cursor, force); })),
	accessor<"getMouseCursor", "(void) -> Window::Cursor", "mouse_cursor">(memberCall<&Window::getMouseCursor>),
	method<"Window::setMouseButtons">(overload<"(Window.Button buttons) -> bool", "I">([](Window &window, Window::Button buttons) { return window.setMouseButtons(buttons); })),
	accessor<"getMouseButtons", "(void) -> Window::Button", "mouse_buttons">(memberCall<&Window::getMouseButtons>),
	method<"Window::setMouseButton">(overload<"(Window.Button button, bool value) -> bool", "Ii">(
		[](Window &window, Window::Button button, bool value) { return window.setMouseButton(button, value); })),
	method<"Window::getMouseButton">(overload<"(Window.Button button, bool clear) -> bool", "I|i", false>(
		[](Window &window, Window::Button button, bool clear) { return window.getMouseButton(button, clear); })),
	method<"Window::releaseMouseButtons">(overload<"(Window.Button buttons) -> void", "I">([](Window &window, Window::Button buttons) { window.releaseMouseButtons(buttons); })),
	method<"Window::clearMouseButtons">(overload<"(void) -> Window::Button">([](Window &window) { return window.clearMouseButtons(); })),
	method<"Window::setMouseAxis">(overload<"(Window.Axis axis, float32_t value) -> bool", "If">(
		[](Window &window, Window::Axis axis, float32_t value) { return window.setMouseAxis(axis, value); })),
	method<"Window::getMouseAxis">(overload<"(Window.Axis axis) -> float32_t", "I">([](Window &window, Window::Axis axis) { return window.getMouseAxis(axis); })),
	method<"Window::clearMouseAxis">(overload<"(Window.Axis axis) -> float32_t", "I">([](Window &window, Window::Axis axis) { return window.clearMouseAxis(axis); })),
	callbackSetter<"Window::setMousePressedCallback", "Window.MousePressedCallback", &Window::setMousePressedCallback>(),
	callbackSetter<"Window::setMouseReleasedCallback", "Window.MouseReleasedCallback", &Window::setMouseReleasedCallback>(),
	callbackSetter<"Window::setMouseChangedCallback", "Window.MouseChangedCallback", &Window::setMouseChangedCallback>(),
	callbackSetter<"Window::setMouseRotatedCallback", "Window.MouseRotatedCallback", &Window::setMouseRotatedCallback>(),
	accessor<"getNumTouches", "(void) -> uint32_t", "num_touches">(memberCall<&Window::getNumTouches>),
	method<"Window::addTouch">(overload<"(int32_t x, int32_t y) -> uint32_t", "ii">([](Window &window, int32_t x, int32_t y) { return window.addTouch(x, y); })),
	method<"Window::getTouchX">(overload<"(uint32_t touch) -> int32_t", "I">([](Window &window, uint32_t touch) { return window.getTouchX(touch); })),
	method<"Window::getTouchY">(overload<"(uint32_t touch) -> int32_t", "I">([](Window &window, uint32_t touch) { return window.getTouchY(touch); })),
	method<"Window::findTouch">(overload<"(int32_t x, int32_t y) -> uint32_t", "ii">([](Window &window, int32_t x, int32_t y) { return window.findTouch(x, y); })),
	method<"Window::clearTouches">(overload<"(void) -> void">([](Window &window) { window.clearTouches(); })),
	callbackSetter<"Window::setTouchChangedCallback", "Window.TouchChangedCallback", &Window::setTouchChangedCallback>(),
	method<"Window::setKeyboardKey">(overload<"(uint32_t key, bool value) -> void", "Ii">([](Window &window, uint32_t key, bool value) { window.setKeyboardKey(key, value); })),
	method<"Window::getKeyboardKey">(overload<"(uint32_t key, bool clear) -> bool", "I|i", false>(
		[](Window &window, uint32_t key, bool clear) { return window.getKeyboardKey(key, clear); })),
	callbackSetter<"Window::setKeyboardPressedCallback", "Window.KeyboardPressedCallback", &Window::setKeyboardPressedCallback>(),
	callbackSetter<"Window::setKeyboardReleasedCallback", "Window.KeyboardReleasedCallback", &Window::setKeyboardReleasedCallback>(),
	callbackSetter<"Window::setSizeChangedCallback", "Window.SizeChangedCallback", &Window::setSizeChangedCallback>(),
	callbackSetter<"Window::setFocusChangedCallback", "Window.FocusChangedCallback", &Window::setFocusChangedCallback>(),
	callbackSetter<"Window::setCloseClickedCallback", "Window.CloseClickedCallback", &Window::setCloseClickedCallback>(),
	callbackSetter<"Window::setPauseChangedCallback", "Window.PauseChangedCallback", &Window::setPauseChangedCallback>(),
	callbackSetter<"Window::setFileDroppedCallback", "Window.FileDroppedCallback", &Window::setFileDroppedCallback,
		PyCallbackTextArguments<fileName>>(),
	callbackSetter<"Window::setUpdateCallback", "Window.UpdateCallback", &Window::setUpdateCallback>(),
	callbackSetter<"Window::setPresentCallback", "Window.PresentCallback", &Window::setPresentCallback>(),
	method<"Window::run">(overload<"(const Window.MainLoopCallback func) -> bool", "O">(
		[](Window &window, const Window::MainLoopCallback &func) { return window.run(func); })),
	method<"Window::isRunning">(overload<"(void) -> bool">([](Window &window) { return window.isRunning(); })),
	method<"Window::stop">(overload<"(void) -> void">([](Window &window) { window.stop(); })),
	method<"Window::setCopyText">(overload<"(const char* text) -> bool", "s">([](Window &window, const char *text) { return window.setCopyText(text); }),
		overload<"(const String text) -> bool", "O">([](Window &window, const String &text) { return window.setCopyText(text); })),
	accessor<"getPasteText", "(void) -> String", "paste_text">(memberCall<&Window::getPasteText>));

#undef KALVOREN_WINDOW_PROPERTY

// One argument gives both halves of an entry: AxisX becomes Constant("AxisX", Window::AxisX), so
// the name a script sees cannot drift from the engine's enumerator. The argument must be the bare
// name, since the macro adds the Window:: scope itself and a qualified name would also end up in
// the string. The macro is removed right after the table, as the property macro is after the
// member table, which keeps both out of the rest of the translation unit.
#define KALVOREN_WINDOW_CONSTANT(NAME) Constant(#NAME, Window::NAME)
// The values are read from the engine's own enumerators, so a changed value follows on the next
// build and a removed or renamed one stops the compilation. Nothing here detects an enumerator
// newly added to the engine: it needs its own row before this table offers it. Flags, cursors,
// buttons, axes and keys share one flat list, so the prefix in each name is what keeps them apart,
// as with CursorLeft, ButtonLeft and KeyLeft. DefaultFlags is the same value that the create
// overloads use when flags is omitted. The list has no closing null row, so a reader needs the
// array's length.
const Constant Window_constants[] = {
	KALVOREN_WINDOW_CONSTANT(FlagNone), KALVOREN_WINDOW_CONSTANT(FlagTitle), KALVOREN_WINDOW_CONSTANT(FlagClose),
	KALVOREN_WINDOW_CONSTANT(FlagFrame), KALVOREN_WINDOW_CONSTANT(FlagResize), KALVOREN_WINDOW_CONSTANT(FlagMinimize),
	KALVOREN_WINDOW_CONSTANT(FlagMaximize), KALVOREN_WINDOW_CONSTANT(FlagTransient), KALVOREN_WINDOW_CONSTANT(FlagFullscreen),
	KALVOREN_WINDOW_CONSTANT(FlagTransparent), KALVOREN_WINDOW_CONSTANT(FlagFileDropped), KALVOREN_WINDOW_CONSTANT(FlagMultisample2),
	KALVOREN_WINDOW_CONSTANT(FlagMultisample4), KALVOREN_WINDOW_CONSTANT(FlagMultisample8), KALVOREN_WINDOW_CONSTANT(FlagVerticalSync),
	KALVOREN_WINDOW_CONSTANT(FlagRefreshSync), KALVOREN_WINDOW_CONSTANT(FlagColorRGBAu8ns), KALVOREN_WINDOW_CONSTANT(FlagColorRGBu10Au2n),
	KALVOREN_WINDOW_CONSTANT(FlagColorRGBAf16), KALVOREN_WINDOW_CONSTANT(FlagMultisample), KALVOREN_WINDOW_CONSTANT(DefaultFlags),
	KALVOREN_WINDOW_CONSTANT(NumFlags),
	KALVOREN_WINDOW_CONSTANT(CursorArrow), KALVOREN_WINDOW_CONSTANT(CursorInvalid), KALVOREN_WINDOW_CONSTANT(CursorLeft),
	KALVOREN_WINDOW_CONSTANT(CursorRight), KALVOREN_WINDOW_CONSTANT(CursorBottom), KALVOREN_WINDOW_CONSTANT(CursorTop),
	KALVOREN_WINDOW_CONSTANT(CursorWidth), KALVOREN_WINDOW_CONSTANT(CursorHeight), KALVOREN_WINDOW_CONSTANT(CursorMajor),
	KALVOREN_WINDOW_CONSTANT(CursorMinor), KALVOREN_WINDOW_CONSTANT(CursorAll), KALVOREN_WINDOW_CONSTANT(NumCursors),
	KALVOREN_WINDOW_CONSTANT(ButtonNone), KALVOREN_WINDOW_CONSTANT(ButtonLeft), KALVOREN_WINDOW_CONSTANT(ButtonLeft2),
	KALVOREN_WINDOW_CONSTANT(ButtonRight), KALVOREN_WINDOW_CONSTANT(ButtonRight2), KALVOREN_WINDOW_CONSTANT(ButtonMiddle),
	KALVOREN_WINDOW_CONSTANT(ButtonMiddle2), KALVOREN_WINDOW_CONSTANT(ButtonAux), KALVOREN_WINDOW_CONSTANT(ButtonAux2),
	KALVOREN_WINDOW_CONSTANT(NumButtons),
	KALVOREN_WINDOW_CONSTANT(AxisX), KALVOREN_WINDOW_CONSTANT(AxisY), KALVOREN_WINDOW_CONSTANT(AxisZ), KALVOREN_WINDOW_CONSTANT(AxisW),
	KALVOREN_WINDOW_CONSTANT(NumAxes),
	KALVOREN_WINDOW_CONSTANT(NumTouches),
	KALVOREN_WINDOW_CONSTANT(KeyNone), KALVOREN_WINDOW_CONSTANT(KeyEsc), KALVOREN_WINDOW_CONSTANT(KeyTab), KALVOREN_WINDOW_CONSTANT(KeyBackspace),
	KALVOREN_WINDOW_CONSTANT(KeyDelete), KALVOREN_WINDOW_CONSTANT(KeyInsert), KALVOREN_WINDOW_CONSTANT(KeyReturn), KALVOREN_WINDOW_CONSTANT(KeyPause),
	KALVOREN_WINDOW_CONSTANT(KeyPrior), KALVOREN_WINDOW_CONSTANT(KeyNext), KALVOREN_WINDOW_CONSTANT(KeyEnd), KALVOREN_WINDOW_CONSTANT(KeyHome),
	KALVOREN_WINDOW_CONSTANT(KeyUp), KALVOREN_WINDOW_CONSTANT(KeyDown), KALVOREN_WINDOW_CONSTANT(KeyLeft), KALVOREN_WINDOW_CONSTANT(KeyRight),
	KALVOREN_WINDOW_CONSTANT(KeyNum), KALVOREN_WINDOW_CONSTANT(KeyCaps), KALVOREN_WINDOW_CONSTANT(KeyScroll), KALVOREN_WINDOW_CONSTANT(KeyShift),
	KALVOREN_WINDOW_CONSTANT(KeyCtrl), KALVOREN_WINDOW_CONSTANT(KeyAlt), KALVOREN_WINDOW_CONSTANT(KeyWin), KALVOREN_WINDOW_CONSTANT(KeyCmd),
	KALVOREN_WINDOW_CONSTANT(KeyMenu), KALVOREN_WINDOW_CONSTANT(KeyF1), KALVOREN_WINDOW_CONSTANT(KeyF2), KALVOREN_WINDOW_CONSTANT(KeyF3),
	KALVOREN_WINDOW_CONSTANT(KeyF4), KALVOREN_WINDOW_CONSTANT(KeyF5), KALVOREN_WINDOW_CONSTANT(KeyF6), KALVOREN_WINDOW_CONSTANT(KeyF7),
	KALVOREN_WINDOW_CONSTANT(KeyF8), KALVOREN_WINDOW_CONSTANT(KeyF9), KALVOREN_WINDOW_CONSTANT(KeyF10), KALVOREN_WINDOW_CONSTANT(KeyF11),
	KALVOREN_WINDOW_CONSTANT(KeyF12), KALVOREN_WINDOW_CONSTANT(NumKeys),
};
#undef KALVOREN_WINDOW_CONSTANT

} // namespace

} // namespace Kalvoren

// This is where the three tables meet, and Window passes a constants table where Traversal has
// none. The line stands outside namespace Kalvoren, yet it names Window_init, Window_members and
// Window_constants without a qualifier, so the macro itself has to bring that namespace into
// reach. The tables sit in an unnamed namespace and are visible in this translation unit alone,
// which is why the definition has to stay in the same source file and below them. The fields must
// be given in their declared order, so a new one cannot simply be appended at the end.
KALVOREN_HANDLE_DEFINE(Window, {.init = Window_init, .methods = Window_members.methods, .getsets = Window_members.getsets, .constants = Window_constants})
