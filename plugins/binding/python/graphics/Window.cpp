#include "graphics/Window.h"

#include "graphics/Surface.h"
#include "media/Image.h"
#include "system/String.h"
#include "values/Color.h"

#include <cstring>
#include <type_traits>

namespace Kalvoren {

namespace {

using Head = GraphicsHead<Window>;

// A dropped file's name is the platform's bytes, not always UTF-8: it reaches the script decoded
// as the os module decodes file names (undecodable bytes as lone surrogates), so os.fsencode gives
// the bytes back and the event is never lost.
struct FileDroppedArguments {
	template <class Type> static PyObject *make(const Type &value) {
		if constexpr(std::is_same_v<Type, const char *>) {
			const char *name = value != nullptr ? value : "";
			return PyUnicode_DecodeUTF8(name, Py_ssize_t(std::strlen(name)), "surrogateescape");
		} else {
			return PyType<Type>::make(value);
		}
	}
};
using FileDroppedTrampoline = PyCallback<void(const char *, uint32_t), FileDroppedArguments>;

// The setter's parameter: the engine's callback type, bound with the conversion above.
struct FileDroppedFunction : Window::FileDroppedCallback {
	FileDroppedFunction(const Window::FileDroppedCallback &function) : Window::FileDroppedCallback(function) {}
};

} // namespace

template <> struct PyCallbackOf<FileDroppedFunction> : FileDroppedTrampoline {};
template <> inline constexpr bool isPyCallbackArgument<FileDroppedFunction> = true;

namespace {

// The trampolines of the callback kinds: PyCallback's, named after each kind's callback type.
[[maybe_unused]] constexpr auto pyWindow_MousePressedCallback = PyCallback<void(Window::Button)>::trampoline;
[[maybe_unused]] constexpr auto pyWindow_MouseReleasedCallback = PyCallback<void(Window::Button)>::trampoline;
[[maybe_unused]] constexpr auto pyWindow_MouseChangedCallback = PyCallback<void(int32_t, int32_t)>::trampoline;
[[maybe_unused]] constexpr auto pyWindow_MouseRotatedCallback = PyCallback<void(Window::Axis, float32_t)>::trampoline;
[[maybe_unused]] constexpr auto pyWindow_TouchChangedCallback = PyCallback<void()>::trampoline;
[[maybe_unused]] constexpr auto pyWindow_KeyboardPressedCallback = PyCallback<void(uint32_t, uint32_t)>::trampoline;
[[maybe_unused]] constexpr auto pyWindow_KeyboardReleasedCallback = PyCallback<void(uint32_t)>::trampoline;
[[maybe_unused]] constexpr auto pyWindow_SizeChangedCallback = PyCallback<void(uint32_t, uint32_t)>::trampoline;
[[maybe_unused]] constexpr auto pyWindow_FocusChangedCallback = PyCallback<void(bool)>::trampoline;
[[maybe_unused]] constexpr auto pyWindow_CloseClickedCallback = PyCallback<void()>::trampoline;
[[maybe_unused]] constexpr auto pyWindow_PauseChangedCallback = PyCallback<void(bool)>::trampoline;
[[maybe_unused]] constexpr auto pyWindow_FileDroppedCallback = FileDroppedTrampoline::trampoline;
[[maybe_unused]] constexpr auto pyWindow_UpdateCallback = PyCallback<void()>::trampoline;
[[maybe_unused]] constexpr auto pyWindow_PresentCallback = PyCallback<void()>::trampoline;
[[maybe_unused]] constexpr auto pyWindow_MainLoopCallback = PyCallback<bool()>::trampoline;

// A callback setter: the kind's name and its engine setter are all that differ.
// Param is the callback type, or a type derived from it that binds the callable its own way.
template <FixedString Kind, class Callback, void (Window::*Set)(const Callback &), class Param = Callback> PyMethodDef callbackSetter() {
	return method<join<"Window::set", Kind, "Callback">()>(
		overload<join<"(const Window.", Kind, "Callback func) -> void">(), "O">([](Window &window, const Param &func) { (window.*Set)(func); }));
}
#define KALVOREN_WINDOW_CALLBACK(KIND, ...) callbackSetter<#KIND, Window::KIND##Callback, &Window::set##KIND##Callback __VA_OPT__(, ) __VA_ARGS__>()

// A method without parameters giving its engine member's result, and a property over such a member.
#define KALVOREN_WINDOW_GET(NAME, LINE) method<"Window::" #NAME>(overload<LINE>([](Window &window) { return window.NAME(); }))
#define KALVOREN_WINDOW_PROPERTY(PROPERTY, NAME) property<#PROPERTY>([](Window &window) { return window.NAME(); })

const initproc Window_init = graphicsConstructor<Window>(
	overload<"(Platform platform, uint32_t index)", "I|I", 4294967295u>([](Platform platform, uint32_t index) { return Window(platform, index); }),
	overload<"(Surface surface)", "O">([](Surface &surface) { return Window(surface); }));

const PyMethodDef Window_methods[] = {
	staticMethod<"Window::getNumWindows">(overload<"(void) -> uint32_t">([] { return Window::getNumWindows(); })),
	staticMethod<"Window::getWindow">(overload<"(uint32_t index) -> Window", "I">([](uint32_t index) { return Window::getWindow(index); })),
	staticMethod<"Window::update">(overload<"(bool wait) -> void", "|i", false>([](bool wait) { Window::update(wait); })),
	Head::getPlatform(),
	Head::getPlatformName(),
	Head::getIndex(),
	method<"Window::setSurface">(overload<"(Surface surface) -> void", "O">([](Window &window, Surface &surface) { window.setSurface(surface); })),
	KALVOREN_WINDOW_GET(getSurface, "(void) -> Surface"),
	KALVOREN_WINDOW_GET(getHandle, "(void) -> void*"),
	KALVOREN_WINDOW_GET(isCreated, "(void) -> bool"),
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
		return PyLong_FromLong(window.grab(image) ? 1 : 0);
	})),
	KALVOREN_WINDOW_GET(render, "(void) -> bool"),
	KALVOREN_WINDOW_GET(present, "(void) -> bool"),
	KALVOREN_WINDOW_GET(finish, "(void) -> bool"),
	KALVOREN_WINDOW_GET(getColorFormat, "(void) -> Format"),
	KALVOREN_WINDOW_GET(getDepthFormat, "(void) -> Format"),
	KALVOREN_WINDOW_GET(getMultisample, "(void) -> uint32_t"),
	KALVOREN_WINDOW_GET(hasMultisample, "(void) -> bool"),
	method<"Window::setFlags">(overload<"(Window.Flags flags) -> void", "I">([](Window &window, Window::Flags flags) { window.setFlags(flags); })),
	KALVOREN_WINDOW_GET(getFlags, "(void) -> Window::Flags"),
	Head::hasFlag(),
	Head::hasFlags(),
	method<"Window::setRefreshRate">(overload<"(uint32_t rate) -> void", "I">([](Window &window, uint32_t rate) { window.setRefreshRate(rate); })),
	KALVOREN_WINDOW_GET(getRefreshRate, "(void) -> uint32_t"),
	method<"Window::setHidden">(overload<"(bool hidden) -> bool", "i">([](Window &window, bool hidden) { return window.setHidden(hidden); })),
	KALVOREN_WINDOW_GET(isHidden, "(void) -> bool"),
	method<"Window::setFocused">(overload<"(bool focused) -> bool", "i">([](Window &window, bool focused) { return window.setFocused(focused); })),
	KALVOREN_WINDOW_GET(isFocused, "(void) -> bool"),
	method<"Window::setMinimized">(overload<"(bool minimized) -> bool", "i">([](Window &window, bool minimized) { return window.setMinimized(minimized); })),
	KALVOREN_WINDOW_GET(isMinimized, "(void) -> bool"),
	method<"Window::setFullscreen">(overload<"(bool fullscreen) -> bool", "i">([](Window &window, bool fullscreen) { return window.setFullscreen(fullscreen); })),
	KALVOREN_WINDOW_GET(isFullscreen, "(void) -> bool"),
	KALVOREN_WINDOW_GET(isOccluded, "(void) -> bool"),
	method<"Window::setTitle">(overload<"(const char* title) -> bool", "s">([](Window &window, const char *title) { return window.setTitle(title); }),
		overload<"(const String title) -> bool", "O">([](Window &window, const String &title) { return window.setTitle(title); })),
	KALVOREN_WINDOW_GET(getTitle, "(void) -> String"),
	method<"Window::setIcon">(overload<"(const Image image) -> bool", "O">([](Window &window, const Image &image) { return window.setIcon(image); })),
	KALVOREN_WINDOW_GET(getIcon, "(void) -> Image"),
	method<"Window::setGeometry">(overload<"(int32_t x, int32_t y, uint32_t width, uint32_t height, bool force) -> bool", "iiII|i", false>(
		[](Window &window, int32_t x, int32_t y, uint32_t width, uint32_t height, bool force) { return window.setGeometry(x, y, width, height, force); })),
	method<"Window::setPosition">(overload<"(int32_t x, int32_t y, bool force) -> bool", "ii|i", false>(
		[](Window &window, int32_t x, int32_t y, bool force) { return window.setPosition(x, y, force); })),
	method<"Window::getPositionX">(overload<"(bool title) -> int32_t", "|i", false>([](Window &window, bool title) { return window.getPositionX(title); })),
	method<"Window::getPositionY">(overload<"(bool title) -> int32_t", "|i", false>([](Window &window, bool title) { return window.getPositionY(title); })),
	method<"Window::setSize">(overload<"(uint32_t width, uint32_t height, bool force) -> bool", "II|i", false>(
		[](Window &window, uint32_t width, uint32_t height, bool force) { return window.setSize(width, height, force); })),
	KALVOREN_WINDOW_GET(getWidth, "(void) -> uint32_t"),
	KALVOREN_WINDOW_GET(getHeight, "(void) -> uint32_t"),
	KALVOREN_WINDOW_GET(getScale, "(void) -> float32_t"),
	KALVOREN_WINDOW_GET(getDpiX, "(void) -> uint32_t"),
	KALVOREN_WINDOW_GET(getDpiY, "(void) -> uint32_t"),
	method<"Window::setMouse">(overload<"(int32_t x, int32_t y, bool force) -> bool", "ii|i", false>(
		[](Window &window, int32_t x, int32_t y, bool force) { return window.setMouse(x, y, force); })),
	KALVOREN_WINDOW_GET(getMouseX, "(void) -> int32_t"),
	KALVOREN_WINDOW_GET(getMouseY, "(void) -> int32_t"),
	method<"Window::setMouseDelta">(overload<"(int32_t dx, int32_t dy) -> bool", "ii">([](Window &window, int32_t dx, int32_t dy) { return window.setMouseDelta(dx, dy); })),
	KALVOREN_WINDOW_GET(getMouseDX, "(void) -> int32_t"),
	KALVOREN_WINDOW_GET(getMouseDY, "(void) -> int32_t"),
	method<"Window::setMouseHidden">(overload<"(bool hidden, bool force) -> bool", "i|i", false>(
		[](Window &window, bool hidden, bool force) { return window.setMouseHidden(hidden, force); })),
	KALVOREN_WINDOW_GET(isMouseHidden, "(void) -> bool"),
	method<"Window::setMouseClipped">(overload<"(bool clipped, bool force) -> bool", "i|i", false>(
		[](Window &window, bool clipped, bool force) { return window.setMouseClipped(clipped, force); })),
	KALVOREN_WINDOW_GET(isMouseClipped, "(void) -> bool"),
	KALVOREN_WINDOW_GET(isMouseInside, "(void) -> bool"),
	method<"Window::setMouseCursor">(overload<"(Window.Cursor cursor, bool force) -> bool", "I|i", false>(
		[](Window &window, Window::Cursor cursor, bool force) { return window.setMouseCursor(cursor, force); })),
	KALVOREN_WINDOW_GET(getMouseCursor, "(void) -> Window::Cursor"),
	method<"Window::setMouseButtons">(overload<"(Window.Button buttons) -> bool", "I">([](Window &window, Window::Button buttons) { return window.setMouseButtons(buttons); })),
	KALVOREN_WINDOW_GET(getMouseButtons, "(void) -> Window::Button"),
	method<"Window::setMouseButton">(overload<"(Window.Button button, bool value) -> bool", "Ii">(
		[](Window &window, Window::Button button, bool value) { return window.setMouseButton(button, value); })),
	method<"Window::getMouseButton">(overload<"(Window.Button button, bool clear) -> bool", "I|i", false>(
		[](Window &window, Window::Button button, bool clear) { return window.getMouseButton(button, clear); })),
	method<"Window::releaseMouseButtons">(overload<"(Window.Button buttons) -> void", "I">([](Window &window, Window::Button buttons) { window.releaseMouseButtons(buttons); })),
	KALVOREN_WINDOW_GET(clearMouseButtons, "(void) -> Window::Button"),
	method<"Window::setMouseAxis">(overload<"(Window.Axis axis, float32_t value) -> bool", "If">(
		[](Window &window, Window::Axis axis, float32_t value) { return window.setMouseAxis(axis, value); })),
	method<"Window::getMouseAxis">(overload<"(Window.Axis axis) -> float32_t", "I">([](Window &window, Window::Axis axis) { return window.getMouseAxis(axis); })),
	method<"Window::clearMouseAxis">(overload<"(Window.Axis axis) -> float32_t", "I">([](Window &window, Window::Axis axis) { return window.clearMouseAxis(axis); })),
	KALVOREN_WINDOW_CALLBACK(MousePressed),
	KALVOREN_WINDOW_CALLBACK(MouseReleased),
	KALVOREN_WINDOW_CALLBACK(MouseChanged),
	KALVOREN_WINDOW_CALLBACK(MouseRotated),
	KALVOREN_WINDOW_GET(getNumTouches, "(void) -> uint32_t"),
	method<"Window::addTouch">(overload<"(int32_t x, int32_t y) -> uint32_t", "ii">([](Window &window, int32_t x, int32_t y) { return window.addTouch(x, y); })),
	method<"Window::getTouchX">(overload<"(uint32_t touch) -> int32_t", "I">([](Window &window, uint32_t touch) { return window.getTouchX(touch); })),
	method<"Window::getTouchY">(overload<"(uint32_t touch) -> int32_t", "I">([](Window &window, uint32_t touch) { return window.getTouchY(touch); })),
	method<"Window::findTouch">(overload<"(int32_t x, int32_t y) -> uint32_t", "ii">([](Window &window, int32_t x, int32_t y) { return window.findTouch(x, y); })),
	method<"Window::clearTouches">(overload<"(void) -> void">([](Window &window) { window.clearTouches(); })),
	KALVOREN_WINDOW_CALLBACK(TouchChanged),
	method<"Window::setKeyboardKey">(overload<"(uint32_t key, bool value) -> void", "Ii">([](Window &window, uint32_t key, bool value) { window.setKeyboardKey(key, value); })),
	method<"Window::getKeyboardKey">(overload<"(uint32_t key, bool clear) -> bool", "I|i", false>(
		[](Window &window, uint32_t key, bool clear) { return window.getKeyboardKey(key, clear); })),
	KALVOREN_WINDOW_CALLBACK(KeyboardPressed),
	KALVOREN_WINDOW_CALLBACK(KeyboardReleased),
	KALVOREN_WINDOW_CALLBACK(SizeChanged),
	KALVOREN_WINDOW_CALLBACK(FocusChanged),
	KALVOREN_WINDOW_CALLBACK(CloseClicked),
	KALVOREN_WINDOW_CALLBACK(PauseChanged),
	KALVOREN_WINDOW_CALLBACK(FileDropped, FileDroppedFunction),
	KALVOREN_WINDOW_CALLBACK(Update),
	KALVOREN_WINDOW_CALLBACK(Present),
	method<"Window::run">(overload<"(const Window.MainLoopCallback func) -> bool", "O">(
		[](Window &window, const Window::MainLoopCallback &func) { return window.run(func); })),
	KALVOREN_WINDOW_GET(isRunning, "(void) -> bool"),
	method<"Window::stop">(overload<"(void) -> void">([](Window &window) { window.stop(); })),
	method<"Window::setCopyText">(overload<"(const char* text) -> bool", "s">([](Window &window, const char *text) { return window.setCopyText(text); }),
		overload<"(const String text) -> bool", "O">([](Window &window, const String &text) { return window.setCopyText(text); })),
	KALVOREN_WINDOW_GET(getPasteText, "(void) -> String"),
};

const PyGetSetDef Window_getsets[] = {
	property<"num_windows">([](Window &) { return Window::getNumWindows(); }),
	Head::platform(),
	Head::platform_name(),
	Head::index(),
	KALVOREN_WINDOW_PROPERTY(surface, getSurface),
	KALVOREN_WINDOW_PROPERTY(handle, getHandle),
	KALVOREN_WINDOW_PROPERTY(color_format, getColorFormat),
	KALVOREN_WINDOW_PROPERTY(depth_format, getDepthFormat),
	KALVOREN_WINDOW_PROPERTY(multisample, getMultisample),
	KALVOREN_WINDOW_PROPERTY(flags, getFlags),
	KALVOREN_WINDOW_PROPERTY(refresh_rate, getRefreshRate),
	KALVOREN_WINDOW_PROPERTY(title, getTitle),
	KALVOREN_WINDOW_PROPERTY(icon, getIcon),
	KALVOREN_WINDOW_PROPERTY(position_x, getPositionX),
	KALVOREN_WINDOW_PROPERTY(position_y, getPositionY),
	KALVOREN_WINDOW_PROPERTY(width, getWidth),
	KALVOREN_WINDOW_PROPERTY(height, getHeight),
	KALVOREN_WINDOW_PROPERTY(scale, getScale),
	KALVOREN_WINDOW_PROPERTY(dpi_x, getDpiX),
	KALVOREN_WINDOW_PROPERTY(dpi_y, getDpiY),
	KALVOREN_WINDOW_PROPERTY(mouse_x, getMouseX),
	KALVOREN_WINDOW_PROPERTY(mouse_y, getMouseY),
	KALVOREN_WINDOW_PROPERTY(mouse_dx, getMouseDX),
	KALVOREN_WINDOW_PROPERTY(mouse_dy, getMouseDY),
	KALVOREN_WINDOW_PROPERTY(mouse_cursor, getMouseCursor),
	KALVOREN_WINDOW_PROPERTY(mouse_buttons, getMouseButtons),
	KALVOREN_WINDOW_PROPERTY(num_touches, getNumTouches),
	KALVOREN_WINDOW_PROPERTY(paste_text, getPasteText),
};

#undef KALVOREN_WINDOW_CALLBACK
#undef KALVOREN_WINDOW_GET
#undef KALVOREN_WINDOW_PROPERTY

#define KALVOREN_WINDOW_CONSTANT(NAME) Constant(#NAME, Window::NAME)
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

KALVOREN_HANDLE_DEFINE(Window, {.init = Window_init, .methods = Window_methods, .getsets = Window_getsets, .constants = Window_constants})
