"""Presentation: Window (state, input, callbacks and main loop), Surface and Target, over the headless
window of the engine stand-in, whose events the tests feed through the engine's test hook."""
import ctypes
import gc
import os
import sys

import pytest

import exported as module_exports

from exported import unknown_arguments

# the engine's event kinds, in the order of its queue's enumeration
EVENTS = ["MousePressed", "MouseReleased", "MouseChanged", "MouseRotated", "TouchChanged", "KeyboardPressed",
          "KeyboardReleased", "SizeChanged", "FocusChanged", "CloseClicked", "PauseChanged", "FileDropped", "Update",
          "Present"]
VULKAN = 5


@pytest.fixture(scope="module")
def feed():
    """Queues an event for a window: feed(window, kind, a, b, value, text) is 1 when a live window took it."""
    hook = ctypes.CDLL(os.environ["KALVOREN_ENGINE_LIB"]).kalvoren_window_event
    hook.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_float, ctypes.c_char_p]
    hook.restype = ctypes.c_int

    def call(window, kind, a=0, b=0, value=0.0, text=None):
        return hook(window.getInternalPtr(), EVENTS.index(kind), a & 0xffffffff, b & 0xffffffff, value, text)
    return call


@pytest.fixture
def window(kv):
    """A created window, released afterwards so that no test sees another's in the list."""
    win = kv.Window(VULKAN)
    assert win.create("test") == 1
    yield win
    win.release()


# ---- the tables of the classes

WINDOW_METHODS = [
    ("getNumWindows", "sn"), ("getWindow", "sa"), ("update", "sa"), ("getPlatform", "n"), ("getPlatformName", "n"),
    ("getIndex", "n"), ("setSurface", "a"), ("getSurface", "n"), ("getHandle", "n"), ("isCreated", "n"), ("create", "a"),
    ("release", "n"), ("clear", "a"), ("grab", "a"), ("render", "n"), ("present", "n"), ("finish", "n"),
    ("getColorFormat", "n"), ("getDepthFormat", "n"), ("getMultisample", "n"), ("hasMultisample", "n"),
    ("setFlags", "a"), ("getFlags", "n"), ("hasFlag", "a"), ("hasFlags", "a"), ("setRefreshRate", "a"),
    ("getRefreshRate", "n"), ("setHidden", "a"), ("isHidden", "n"), ("setFocused", "a"), ("isFocused", "n"),
    ("setMinimized", "a"), ("isMinimized", "n"), ("setFullscreen", "a"), ("isFullscreen", "n"), ("isOccluded", "n"),
    ("setTitle", "a"), ("getTitle", "n"), ("setIcon", "a"), ("getIcon", "n"), ("setGeometry", "a"),
    ("setPosition", "a"), ("getPositionX", "a"), ("getPositionY", "a"), ("setSize", "a"), ("getWidth", "n"),
    ("getHeight", "n"), ("getScale", "n"), ("getDpiX", "n"), ("getDpiY", "n"), ("setMouse", "a"), ("getMouseX", "n"),
    ("getMouseY", "n"), ("setMouseDelta", "a"), ("getMouseDX", "n"), ("getMouseDY", "n"), ("setMouseHidden", "a"),
    ("isMouseHidden", "n"), ("setMouseClipped", "a"), ("isMouseClipped", "n"), ("isMouseInside", "n"),
    ("setMouseCursor", "a"), ("getMouseCursor", "n"), ("setMouseButtons", "a"), ("getMouseButtons", "n"),
    ("setMouseButton", "a"), ("getMouseButton", "a"), ("releaseMouseButtons", "a"), ("clearMouseButtons", "n"),
    ("setMouseAxis", "a"), ("getMouseAxis", "a"), ("clearMouseAxis", "a"), ("setMousePressedCallback", "a"),
    ("setMouseReleasedCallback", "a"), ("setMouseChangedCallback", "a"), ("setMouseRotatedCallback", "a"),
    ("getNumTouches", "n"), ("addTouch", "a"), ("getTouchX", "a"), ("getTouchY", "a"), ("findTouch", "a"),
    ("clearTouches", "n"), ("setTouchChangedCallback", "a"), ("setKeyboardKey", "a"), ("getKeyboardKey", "a"),
    ("setKeyboardPressedCallback", "a"), ("setKeyboardReleasedCallback", "a"), ("setSizeChangedCallback", "a"),
    ("setFocusChangedCallback", "a"), ("setCloseClickedCallback", "a"), ("setPauseChangedCallback", "a"),
    ("setFileDroppedCallback", "a"), ("setUpdateCallback", "a"), ("setPresentCallback", "a"), ("run", "a"),
    ("isRunning", "n"), ("stop", "n"), ("setCopyText", "a"), ("getPasteText", "n")]
WINDOW_PROPERTIES = ["num_windows", "platform", "platform_name", "index", "surface", "handle", "color_format",
                     "depth_format", "multisample", "flags", "refresh_rate", "title", "icon", "position_x", "position_y",
                     "width", "height", "scale", "dpi_x", "dpi_y", "mouse_x", "mouse_y", "mouse_dx", "mouse_dy",
                     "mouse_cursor", "mouse_buttons", "num_touches", "paste_text"]
FLAGS = ["FlagNone", "FlagTitle", "FlagClose", "FlagFrame", "FlagResize", "FlagMinimize", "FlagMaximize",
         "FlagTransient", "FlagFullscreen", "FlagTransparent", "FlagFileDropped", "FlagMultisample2", "FlagMultisample4",
         "FlagMultisample8", "FlagVerticalSync", "FlagRefreshSync", "FlagColorRGBAu8ns", "FlagColorRGBu10Au2n",
         "FlagColorRGBAf16"]
CURSORS = ["CursorArrow", "CursorInvalid", "CursorLeft", "CursorRight", "CursorBottom", "CursorTop", "CursorWidth",
           "CursorHeight", "CursorMajor", "CursorMinor", "CursorAll"]
BUTTONS = ["ButtonNone", "ButtonLeft", "ButtonLeft2", "ButtonRight", "ButtonRight2", "ButtonMiddle", "ButtonMiddle2",
           "ButtonAux", "ButtonAux2"]
KEYS = ["KeyEsc", "KeyTab", "KeyBackspace", "KeyDelete", "KeyInsert", "KeyReturn", "KeyPause", "KeyPrior", "KeyNext",
        "KeyEnd", "KeyHome", "KeyUp", "KeyDown", "KeyLeft", "KeyRight", "KeyNum", "KeyCaps", "KeyScroll", "KeyShift",
        "KeyCtrl", "KeyAlt", "KeyWin", "KeyCmd", "KeyMenu"] + ["KeyF%d" % i for i in range(1, 13)]
WINDOW_CONSTANTS = (FLAGS + ["FlagMultisample", "DefaultFlags", "NumFlags"] + CURSORS + ["NumCursors"] + BUTTONS
                    + ["NumButtons", "AxisX", "AxisY", "AxisZ", "AxisW", "NumAxes", "NumTouches", "KeyNone"] + KEYS
                    + ["NumKeys"])

SURFACE_METHODS = [
    ("getPlatform", "n"), ("getPlatformName", "n"), ("getIndex", "n"), ("setSize", "a"), ("getWidth", "n"),
    ("getHeight", "n"), ("setMultisample", "a"), ("getMultisample", "n"), ("hasMultisample", "n"),
    ("setColorLayer", "a"), ("setDepthLayer", "a"), ("getColorLayer", "n"), ("getDepthLayer", "n"),
    ("getColorLayers", "n"), ("getDepthLayers", "n"), ("hasColorLayers", "n"), ("hasDepthLayers", "n"),
    ("setColorFormat", "a"), ("setDepthFormat", "a"), ("getColorFormat", "n"), ("getDepthFormat", "n")]
SURFACE_PROPERTIES = ["platform", "platform_name", "index", "width", "height", "multisample", "color_layer",
                      "depth_layer", "color_layers", "depth_layers", "color_format", "depth_format"]


def getter(prop):
    return {"mouse_dx": "getMouseDX", "mouse_dy": "getMouseDY"}.get(
        prop, "get" + "".join(part.title() for part in prop.split("_")))


@pytest.mark.parametrize("name, methods, properties, constants", [
    ("Window", WINDOW_METHODS, WINDOW_PROPERTIES, WINDOW_CONSTANTS),
    ("Surface", SURFACE_METHODS, SURFACE_PROPERTIES, []),
])
def test_tables(kv, name, methods, properties, constants):
    cls = getattr(kv, name)
    module_exports.check_method_table(cls, methods)
    names = [n for n in vars(cls) if not n.startswith("__") and n not in module_exports.POINTER_METHODS]
    assert names == [m for m, _ in methods] + properties + constants
    obj = cls(VULKAN)
    for prop in properties:
        value = getattr(obj, prop)
        expected = getattr(obj, getter(prop))()
        if isinstance(value, (kv.Surface, kv.Image)):
            assert type(value) is type(expected) and value.equalPtr(expected) or not value
        else:
            assert value == expected
        with pytest.raises(AttributeError):
            setattr(obj, prop, value)


def test_window_constants(kv):
    W = kv.Window
    assert [getattr(W, n) for n in FLAGS] == [0] + [1 << i for i in range(18)]
    assert (W.FlagMultisample, W.DefaultFlags, W.NumFlags) == (7168, 59, 18)
    assert [getattr(W, n) for n in CURSORS + ["NumCursors"]] == list(range(12))
    assert [getattr(W, n) for n in BUTTONS] == [0] + [1 << i for i in range(8)] and W.NumButtons == 8
    assert [W.AxisX, W.AxisY, W.AxisZ, W.AxisW, W.NumAxes, W.NumTouches] == [0, 1, 2, 3, 4, 16]
    assert [getattr(W, n) for n in ["KeyNone"] + KEYS + ["NumKeys"]] == list(range(128, 166))
    assert (W.KeyEsc, W.KeyF1, W.KeyF12) == (129, 153, 164)


# ---- Window: creation, the list of windows and the headless state

def test_a_headless_window(kv, journal):
    win = kv.Window(VULKAN)
    assert (win.isCreated(), win.getNumWindows()) == (0, kv.Window.getNumWindows())
    before = kv.Window.getNumWindows()
    assert win.create("first") == 1 and win.create("again") == 0  # created once
    try:
        assert (win.isCreated(), win.getHandle(), win.handle) == (1, 0, 0)
        assert (win.getPlatform(), win.getPlatformName(), win.getIndex()) == (VULKAN, "Vulkan", 0)
        assert kv.Window.getNumWindows() == before + 1 == win.num_windows
        listed = kv.Window.getWindow(before)
        assert type(listed) is kv.Window and listed.equalPtr(win) and listed.getTitle() == "first"
        assert not kv.Window.getWindow(before + 1) and not win.getWindow(2**32 - 1)
        assert (win.render(), win.present(), win.finish()) == (1, 1, 1)
        assert (win.getWidth(), win.getHeight(), win.getScale(), win.getDpiX(), win.getDpiY()) == (1600, 900, 1.0, 96, 96)
        assert journal.entries() == ["Context::Context(5, 4294967295)", "Window::create(first, 59)",
                                     "Window::create(again, 59)", "Window::render()", "Window::present()",
                                     "Window::finish()"]
    finally:
        win.release()
    assert (win.isCreated(), kv.Window.getNumWindows()) == (0, before)
    assert (win.render(), win.present(), win.finish()) == (0, 0, 0)


@pytest.mark.parametrize("args, kwargs, platform, index, created", [
    ((), {}, VULKAN, 0, 1),
    ((), {"platform": 2, "index": 1}, VULKAN, 0, 1),  # keywords alone take the form without arguments
    ((VULKAN,), {}, VULKAN, 0, 1),
    ((VULKAN, 1), {}, VULKAN, 1, 0),  # no adapter past the first
    ((2,), {}, 2, 0, 0),  # a platform the stand-in does not offer
    (("vulkan surface",), {}, VULKAN, 0, 1),
    (("direct3d surface",), {}, 2, 0, 0),
    (("empty surface",), {}, 0, 0, 0),
])
def test_window_constructors(kv, args, kwargs, platform, index, created):
    surfaces = {"vulkan surface": lambda: kv.Surface(VULKAN), "direct3d surface": lambda: kv.Surface(2),
                "empty surface": kv.Surface}
    args = tuple(surfaces[a]() if isinstance(a, str) else a for a in args)
    win = kv.Window(*args, **kwargs)
    try:
        assert win.create() == created
        assert (win.platform, win.index, win.isCreated()) == (platform, index, created)
    finally:
        win.release()


@pytest.mark.parametrize("name, args, text", [
    ("Window", (1.5,), "(void)\n(Platform platform, uint32_t index)\n(Surface surface)\n"),
    ("Window", ("context",), "(void)\n(Platform platform, uint32_t index)\n(Surface surface)\n"),
    ("Window", (5, 0, 0), "(void)\n(Platform platform, uint32_t index)\n(Surface surface)\n"),
    ("Surface", ("x",), "(void)\n(Context context)\n(Platform platform)\n"),
    ("Surface", (None,), "(void)\n(Context context)\n(Platform platform)\n"),
    ("Target", (1,), "(void)\n"),
])
def test_constructor_texts(kv, name, args, text):
    args = tuple(kv.Context(VULKAN) if a == "context" else a for a in args)
    with pytest.raises(TypeError) as error:
        getattr(kv, name)(*args)
    assert str(error.value) == "%s::%s(): unknown arguments:\n%s" % (name, name, text)


@pytest.mark.parametrize("args, kwargs, entry, title", [
    (("main",), {}, "Window::create(main, 59)", "main"),
    (("main", 7), {}, "Window::create(main, 7)", "main"),
    ((), {"title": "kw", "flags": 1}, "Window::create(kw, 1)", "kw"),
    (("String",), {"flags": 3, "as_string": True}, "Window::create(String String, 3)", "String"),
    ((), {}, "Window::create(59)", ""),
    ((7,), {}, "Window::create(7)", ""),
    ((), {"flags": 1}, "Window::create(1)", ""),
    ((-1,), {}, "Window::create(4294967295)", None),  # refused by the engine: no such flags
    (("é ✓", 2**32 + 1), {}, "Window::create(é ✓, 1)", "é ✓"),
])
def test_create_routes(kv, journal, args, kwargs, entry, title):
    kwargs = dict(kwargs)
    if kwargs.pop("as_string", False):
        args = (kv.String(args[0]),) + args[1:]
    win = kv.Window(VULKAN)
    journal.clear()
    try:
        result = win.create(*args, **kwargs)
        assert type(result) is int and result == (title is not None)
        assert [e for e in journal.entries() if e.startswith("Window::")] == [entry]
        if title is not None:
            assert win.getTitle() == title == win.title
    finally:
        win.release()


@pytest.mark.parametrize("call, entry, state", [
    (lambda w, kv: w.setTitle("t"), "Window::setTitle(t)", lambda w: w.title == "t"),
    (lambda w, kv: w.setTitle(kv.String("s")), "Window::setTitle(String s)", lambda w: w.title == "s"),
    (lambda w, kv: w.setTitle(title="k"), "Window::setTitle(k)", lambda w: w.title == "k"),
    (lambda w, kv: w.setGeometry(-5, 6, 320, 200), "Window::setGeometry(-5, 6, 320, 200, 0)",
     lambda w: (w.position_x, w.position_y, w.width, w.height) == (-5, 6, 320, 200)),
    (lambda w, kv: w.setGeometry(1, 2, 3, 4, True), "Window::setGeometry(1, 2, 3, 4, 1)",
     lambda w: (w.width, w.height, w.surface.width, w.surface.height) == (3, 4, 3, 4)),
    (lambda w, kv: w.setPosition(x=-2**31, y=2**31 - 1, force=5), "Window::setPosition(-2147483648, 2147483647, 1)",
     lambda w: (w.getPositionX(), w.getPositionY(True)) == (-2**31, 2**31 - 1)),
    (lambda w, kv: w.setSize(640, 480), "Window::setSize(640, 480, 0)", lambda w: (w.width, w.height) == (640, 480)),
    (lambda w, kv: w.setSize(-1, 10), "Window::setSize(4294967295, 10, 0)", lambda w: w.width == 1600),
    (lambda w, kv: w.setMouse(7, -8), "Window::setMouse(7, -8, 0)", lambda w: (w.mouse_x, w.mouse_y) == (7, -8)),
    (lambda w, kv: w.setMouseHidden(True), "Window::setMouseHidden(1, 0)", lambda w: w.isMouseHidden() == 1),
    (lambda w, kv: w.setMouseClipped(1, force=True), "Window::setMouseClipped(1, 1)", lambda w: w.isMouseClipped() == 1),
    (lambda w, kv: w.setMouseCursor(kv.Window.CursorAll), "Window::setMouseCursor(10, 0)", lambda w: w.mouse_cursor == 10),
    (lambda w, kv: w.setMouseCursor(11), "Window::setMouseCursor(11, 0)", lambda w: w.mouse_cursor == 0),
    (lambda w, kv: w.setCopyText("clip"), "Window::setCopyText(clip)", lambda w: w.paste_text == "clip"),
    (lambda w, kv: w.setCopyText(kv.String("str")), "Window::setCopyText(String str)", lambda w: w.getPasteText() == "str"),
    (lambda w, kv: w.stop(), "Window::stop()", lambda w: w.isRunning() == 0),
])
def test_setters_route_and_read_back(kv, journal, window, call, entry, state):
    journal.clear()
    call(window, kv)
    assert journal.entries() == [entry]
    assert state(window)


def test_state_reads_back(kv, window):
    W = kv.Window
    assert window.getPositionX() == 0 and window.setMouseDelta(-3, 4) == 1
    assert (window.mouse_dx, window.mouse_dy) == (-3, 4)
    for setter, reader in [("setHidden", "isHidden"), ("setFocused", "isFocused"), ("setMinimized", "isMinimized"),
                           ("setFullscreen", "isFullscreen")]:
        for value, expected in [(True, 1), (5, 1), (0, 0)]:
            assert getattr(window, setter)(value) == 1 and getattr(window, reader)() == expected
    assert window.setHidden(1) == 1 and window.isOccluded() == 1 and window.setHidden(0) == 1
    window.setRefreshRate(144)
    assert window.getRefreshRate() == 144 == window.refresh_rate
    window.setFlags(W.FlagMultisample4 | W.FlagColorRGBAf16)
    assert (window.flags, window.multisample, window.hasMultisample()) == (W.FlagMultisample4 | W.FlagColorRGBAf16, 4, 1)
    assert window.getColorFormat() == kv.FormatRGBAf16 and window.getDepthFormat() == kv.FormatDf32
    assert (window.hasFlag(0), window.hasFlags(0)) == (0, 1)
    assert (window.hasFlag(W.FlagMultisample), window.hasFlags(W.FlagMultisample)) == (1, 0)
    window.setFlags(2**18)  # no such flag: refused by the engine
    assert window.getFlags() == W.FlagMultisample4 | W.FlagColorRGBAf16
    # buttons, axes, touches and keys
    assert window.setMouseButtons(W.ButtonLeft | W.ButtonAux) == 1 and window.mouse_buttons == 65
    assert window.setMouseButtons(256) == 0 and window.setMouseButton(W.ButtonRight, True) == 1
    assert window.getMouseButton(W.ButtonRight, clear=True) == 1 and window.getMouseButton(W.ButtonRight) == 0
    window.releaseMouseButtons(W.ButtonLeft)
    assert window.clearMouseButtons() == W.ButtonAux and window.getMouseButtons() == 0
    assert window.setMouseAxis(W.AxisZ, 2.5) == 1 and window.getMouseAxis(W.AxisZ) == 2.5
    assert window.clearMouseAxis(W.AxisZ) == 2.5 and window.getMouseAxis(axis=W.AxisZ) == 0.0
    assert window.setMouseAxis(W.NumAxes, 1.0) == 0 and window.getMouseAxis(-1) == 0.0
    assert [window.addTouch(i, -i) for i in range(16)] == list(range(16))
    assert window.addTouch(0, 0) == 2**32 - 1 and window.num_touches == 16
    assert (window.getTouchX(3), window.getTouchY(3), window.findTouch(5, -5), window.findTouch(5, 5)) == (3, -3, 5, 2**32 - 1)
    assert window.getTouchX(16) == 0
    window.clearTouches()
    assert window.getNumTouches() == 0
    window.setKeyboardKey(W.KeyF5, True)
    assert window.getKeyboardKey(W.KeyF5, True) == 1 and window.getKeyboardKey(W.KeyF5) == 0
    window.setKeyboardKey(W.NumKeys, True)
    assert window.getKeyboardKey(W.NumKeys) == 0 and window.getKeyboardKey(-1) == 0
    assert window.isMouseInside() == 1 and window.setMouse(-1, 0) == 1 and window.isMouseInside() == 0


def test_clear_grab_and_icon(kv, window):
    image = kv.Image()
    assert window.setSize(4, 2) == 1 and window.clear(kv.Color(1.0, 0.5, 0.0, 1.0)) == 1
    assert window.grab(image) == 1
    assert (image.getWidth(), image.getHeight()) == (4, 2)
    assert bytes(memoryview(image)) == b"\xff\x80\x00\xff" * 8  # the colour the window was cleared to
    assert window.getIcon().getInternalPtr() == 0 and not window.icon
    assert window.setIcon(kv.Image()) == 0  # an image without pixels
    assert window.setIcon(image) == 1
    icon = window.getIcon()
    assert type(icon) is kv.Image and (icon.getWidth(), icon.getHeight()) == (4, 2)
    assert not icon.equalPtr(image)  # the window keeps its own copy
    assert window.icon is not window.icon
    released = kv.Window(VULKAN)
    assert released.grab(image) == 0 and released.clear(kv.Color()) == 0


def test_surfaces_shared_with_the_window(kv, window):
    surface = window.getSurface()
    assert type(surface) is kv.Surface and surface.getWidth() == 1600
    surface.setSize(320, 200)
    assert window.surface.height == 200  # one engine surface
    assert window.getSurface() is not window.getSurface()
    own = kv.Surface(VULKAN)
    window.setSurface(surface=own)
    assert window.getSurface().equalPtr(own)
    built = kv.Window(own)
    assert built.getSurface().equalPtr(own) and built.platform == VULKAN
    built_from_context = kv.Surface(kv.Context(VULKAN))
    assert built_from_context.getPlatform() == VULKAN


def test_window_calls_on_class_and_instances(kv, window):
    n = kv.Window.getNumWindows()
    assert window.getNumWindows() == n and kv.Window.getWindow(n - 1).equalPtr(window)
    assert kv.Window.update() is None and window.update(True) is None and kv.Window.update(wait=1) is None


def test_destroyed_and_empty_windows_answer_failure(kv):
    win = kv.Window(VULKAN)
    assert win.create() == 1
    n = kv.Window.getNumWindows()
    win.destroyPtr()
    assert kv.Window.getNumWindows() == n - 1
    for call in [win.isCreated, win.render, win.present, win.getWidth, win.getNumTouches, win.isRunning,
                 lambda: win.create("x"), lambda: win.setSize(2, 2), lambda: win.run(lambda: True),
                 lambda: win.setCopyText("x")]:
        assert call() == 0
    assert win.addTouch(1, 1) == 2**32 - 1
    assert win.getTitle() == "" and win.getPasteText() == "" and not win.getSurface()
    win.setCloseClickedCallback(print)
    win.stop()


# ---- the TypeError texts

def text(method, *lines):
    return unknown_arguments("Window::" + method, *lines)


CREATE = ("(const char* title, Window.Flags flags) -> bool", "(const String title, Window.Flags flags) -> bool",
          "(Window.Flags flags) -> bool")


def window_texts(kv):
    class MySurface(kv.Surface):
        pass

    return [
        (lambda w: w.create("a\0b"), text("create", *CREATE)),
        (lambda w: w.create(kv.Tensor()), text("create", *CREATE)),
        (lambda w: w.create(1.0), text("create", *CREATE)),
        (lambda w: w.create("x", 1, 2), text("create", *CREATE)),
        (lambda w: w.setTitle(None), text("setTitle", "(const char* title) -> bool", "(const String title) -> bool")),
        (lambda w: w.setTitle(title=kv.Image()), text("setTitle", "(const char* title) -> bool", "(const String title) -> bool")),
        (lambda w: w.grab(kv.Tensor()), text("grab", "(Image image) -> bool")),
        (lambda w: w.setCopyText(b"x"), text("setCopyText", "(const char* text) -> bool", "(const String text) -> bool")),
        (lambda w: w.setSurface(kv.Window()), text("setSurface", "(Surface surface) -> void")),
        (lambda w: w.setSurface(MySurface()), text("setSurface", "(Surface surface) -> void")),
        (lambda w: w.setPosition(2**31, 0), text("setPosition", "(int32_t x, int32_t y, bool force) -> bool")),
        (lambda w: w.setSize(640), text("setSize", "(uint32_t width, uint32_t height, bool force) -> bool")),
        (lambda w: w.setHidden(1.0), text("setHidden", "(bool hidden) -> bool")),
        (lambda w: w.setGeometry(0, 0, 1, 1.5),
         text("setGeometry", "(int32_t x, int32_t y, uint32_t width, uint32_t height, bool force) -> bool")),
        (lambda w: w.clear((1.0, 0.0, 0.0, 1.0)), text("clear", "(const Color color) -> bool")),
        (lambda w: w.setIcon(None), text("setIcon", "(const Image image) -> bool")),
        (lambda w: w.getWindow(), text("getWindow", "(uint32_t index) -> Window")),
        (lambda w: w.update(1.5), text("update", "(bool wait) -> void")),
        (lambda w: w.hasFlag(), text("hasFlag", "(Window.Flags flags) -> bool")),
        (lambda w: w.setMouseAxis(0, "x"), text("setMouseAxis", "(Window.Axis axis, float32_t value) -> bool")),
        (lambda w: w.addTouch(0.5, 0), text("addTouch", "(int32_t x, int32_t y) -> uint32_t")),
        (lambda w: w.getKeyboardKey(), text("getKeyboardKey", "(uint32_t key, bool clear) -> bool")),
        (lambda w: w.setUpdateCallback(None), text("setUpdateCallback", "(const Window.UpdateCallback func) -> void")),
        (lambda w: w.setUpdateCallback(5), text("setUpdateCallback", "(const Window.UpdateCallback func) -> void")),
        (lambda w: w.setUpdateCallback(print, print),
         text("setUpdateCallback", "(const Window.UpdateCallback func) -> void")),
        (lambda w: w.setFileDroppedCallback(),
         text("setFileDroppedCallback", "(const Window.FileDroppedCallback func) -> void")),
        (lambda w: w.run("x"), text("run", "(const Window.MainLoopCallback func) -> bool")),
    ]


def test_window_texts(kv, journal):
    win = kv.Window(VULKAN)
    journal.clear()
    for call, expected in window_texts(kv):
        with pytest.raises(TypeError) as error:
            call(win)
        assert str(error.value) == expected
    assert journal.entries() == []  # nothing reached the engine


def test_methods_without_parameters_refuse_arguments(kv):
    win, surface = kv.Window(), kv.Surface()
    for call in (lambda: win.getWidth(1), lambda: win.release(0), lambda: surface.getWidth(1),
                 lambda: kv.Window.getNumWindows(1)):
        with pytest.raises(TypeError, match="takes no arguments"):
            call()


# ---- callbacks

# per kind: the event fed (a, b, value, text) and the arguments its callable receives
DELIVERIES = [
    ("MousePressed", (4, 0, 0.0, None), (4,)),
    ("MouseReleased", (2**31, 0, 0.0, None), (2**31,)),
    ("MouseChanged", (-20, 30, 0.0, None), (-20, 30)),
    ("MouseRotated", (1, 0, -1.5, None), (1, -1.5)),
    ("TouchChanged", (0, 0, 0.0, None), ()),
    ("KeyboardPressed", (153, 97, 0.0, None), (153, 97)),
    ("KeyboardReleased", (129, 0, 0.0, None), (129,)),
    ("SizeChanged", (320, 200, 0.0, None), (320, 200)),
    ("FocusChanged", (5, 0, 0.0, None), (1,)),
    ("CloseClicked", (0, 0, 0.0, None), ()),
    ("PauseChanged", (0, 0, 0.0, None), (0,)),
    ("FileDropped", (3, 0, 0.0, "drop é.txt".encode()), ("drop é.txt", 3)),
    ("Update", (0, 0, 0.0, None), ()),
    ("Present", (0, 0, 0.0, None), ()),
]


@pytest.mark.parametrize("kind, event, received", DELIVERIES)
def test_every_event_kind_reaches_its_callback(kv, window, feed, kind, event, received):
    calls = []
    getattr(window, "set%sCallback" % kind)(lambda *args: calls.append(args))
    assert feed(window, kind, *event) == 1
    kv.Window.update()
    # the update callback also runs once after each window's queue is drained
    assert calls == [received] * (2 if kind == "Update" else 1)
    assert all(type(a) is type(b) for a, b in zip(calls[0], received))


def test_events_change_the_window_state(kv, window, feed):
    for kind, event in [("MousePressed", (5,)), ("MouseReleased", (1,)), ("MouseChanged", (10, -4)),
                        ("MouseRotated", (2, 0, 0.5)), ("KeyboardPressed", (65, 0)), ("SizeChanged", (64, 32)),
                        ("FocusChanged", (0,))]:
        assert feed(window, kind, *event) == 1
    assert window.mouse_buttons == 0 and window.update() is None  # queued until then
    assert (window.mouse_buttons, window.mouse_x, window.mouse_y) == (4, 10, -4)
    assert (window.getMouseAxis(2), window.getKeyboardKey(65), window.width, window.surface.height) == (0.5, 1, 64, 32)
    assert window.isFocused() == 0


def test_a_file_name_not_in_utf8_keeps_its_bytes(kv, window, feed):
    names = []
    window.setFileDroppedCallback(lambda name, index: names.append((name, index)))
    assert feed(window, "FileDropped", 1, 0, 0.0, b"\xff\xfe.txt") == 1
    window.update()
    assert names == [("\udcff\udcfe.txt", 1)] and os.fsencode(names[0][0]) == b"\xff\xfe.txt"


def test_a_callable_of_the_wrong_shape_is_printed_and_the_loop_goes_on(kv, window, feed, capfd):
    calls = []
    window.setSizeChangedCallback(lambda: calls.append("never"))
    window.setFocusChangedCallback(lambda focused: calls.append(focused))
    for kind, event in [("SizeChanged", (10, 10)), ("FocusChanged", (1,)), ("SizeChanged", (20, 20))]:
        feed(window, kind, *event)
    assert window.update() is None
    assert calls == [1] and window.width == 20
    err = capfd.readouterr().err
    assert err.count("TypeError: ") == 2 and "takes 0 positional arguments but 2 were given" in err


def test_callables_stay_referenced(kv, window, feed):
    calls = []

    def close():
        calls.append("close")

    before = sys.getrefcount(close)
    window.setCloseClickedCallback(close)
    window.setCloseClickedCallback(func=close)
    assert sys.getrefcount(close) == before + 2
    del close
    gc.collect()
    feed(window, "CloseClicked")
    window.update()
    assert calls == ["close"] and window.isCreated() == 1


# ---- the main loop

@pytest.mark.parametrize("result, frames", [
    (True, None), (1, 1), ("yes", 1), ([1], 1), (None, 1), (False, 1),
])
def test_the_loop_goes_on_only_on_true(kv, window, result, frames):
    calls = []

    def loop():
        calls.append(window.isRunning())
        if len(calls) == 5:
            window.stop()
        return result

    assert window.run(loop) == 1
    # True runs until stop() takes effect at the end of the fifth frame
    assert calls == [1] * (frames or 5)
    assert window.isRunning() == 0


def test_run_lambda_one_calls_once(kv, window):
    calls = []
    assert window.run(lambda: calls.append(1) or 1) == 1 and calls == [1]


def test_run_stops_at_its_cap(kv, window):
    frames = []
    assert window.run(lambda: frames.append(0) is None) == 1
    assert len(frames) == 65536


def test_run_on_a_window_not_created(kv):
    calls = []
    win = kv.Window(VULKAN)
    assert win.run(lambda: calls.append(1)) == 0 and calls == []


def test_a_close_click_without_callback_ends_the_loop(kv, window, feed):
    frames = []

    def loop():
        frames.append(0)
        if len(frames) == 3:
            feed(window, "CloseClicked")
        return True

    assert window.run(loop) == 1 and len(frames) == 3


def test_a_raising_loop_is_printed_and_ends(kv, window, capfd):
    def loop():
        raise ValueError("broken loop")

    assert window.run(loop) == 1
    err = capfd.readouterr().err
    assert "ValueError: broken loop" in err and "Traceback" in err


def exit_with(code):
    def stop(*args):
        sys.exit(code)
    return stop


def interrupt(*args):
    raise KeyboardInterrupt


@pytest.mark.parametrize("stop, kind", [(exit_with(3), SystemExit), (interrupt, KeyboardInterrupt)])
def test_an_exit_from_a_callback_surfaces_from_run(kv, window, feed, capfd, stop, kind):
    frames, after = [], []
    window.setCloseClickedCallback(stop)
    window.setPresentCallback(lambda: after.append("present"))

    def loop():
        frames.append(0)
        if len(frames) == 2:
            feed(window, "CloseClicked")
            feed(window, "Present")  # the same drain: never delivered once the exit is kept
        return True

    with pytest.raises(kind) as raised:
        window.run(loop)
    assert len(frames) == 2 and after == [] and window.isRunning() == 0
    if kind is SystemExit:
        assert raised.value.code == 3
    assert capfd.readouterr().err == ""
    # nothing is kept for the next call
    assert window.present() == 1 and after == ["present"]


def test_an_exit_from_a_callback_surfaces_from_update(kv, window, feed):
    window.setKeyboardReleasedCallback(exit_with("bye"))
    feed(window, "KeyboardReleased", 129)
    with pytest.raises(SystemExit) as raised:
        kv.Window.update()
    assert raised.value.code == "bye"
    window.setKeyboardReleasedCallback(lambda key: None)


def test_an_exit_from_the_loop_surfaces_from_run(kv, window):
    with pytest.raises(SystemExit):
        window.run(exit_with(0))
    assert window.isRunning() == 0


def test_a_callback_that_destroys_its_window(kv, feed):
    win = kv.Window(VULKAN)
    assert win.create("doomed") == 1
    n = kv.Window.getNumWindows()
    seen = []

    def close():
        seen.append("close")
        win.destroyPtr()

    win.setCloseClickedCallback(close)
    win.setUpdateCallback(lambda: seen.append("update"))
    frames = []

    def loop():
        frames.append(0)
        feed(win, "CloseClicked")
        feed(win, "Update")
        return True

    assert win.run(loop) == 1
    assert frames == [0] and seen == ["update", "close"] and kv.Window.getNumWindows() == n - 1
    assert win.isValidPtr() == 0 and win.run(loop) == 0


def test_a_callback_that_releases_its_window_ends_the_loop(kv, window, feed):
    window.setCloseClickedCallback(window.release)

    def loop():
        feed(window, "CloseClicked")
        return True

    assert window.run(loop) == 1 and window.isCreated() == 0


# ---- Surface

def test_surface_state(kv, journal):
    surface = kv.Surface(VULKAN)
    assert (surface.platform, surface.platform_name, surface.index) == (VULKAN, "Vulkan", 0)
    assert surface.setSize(width=640, height=480) is None and (surface.width, surface.height) == (640, 480)
    surface.setMultisample(4)
    assert (surface.getMultisample(), surface.hasMultisample()) == (4, 1)
    surface.setColorLayer(1, 2)
    surface.setDepthLayer(layer=3, layers=1)
    assert (surface.color_layer, surface.color_layers, surface.hasColorLayers()) == (1, 2, 1)
    assert (surface.depth_layer, surface.depth_layers, surface.hasDepthLayers()) == (3, 1, 0)
    surface.setColorFormat(kv.FormatRGBAu8n)
    surface.setDepthFormat(kv.FormatDf32)
    assert (surface.color_format, surface.depth_format) == (kv.FormatRGBAu8n, kv.FormatDf32)
    assert type(surface.hasMultisample()) is int


@pytest.mark.parametrize("call, line", [
    (lambda s: s.setSize(640), "setSize(): unknown arguments:\n(uint32_t width, uint32_t height) -> void\n"),
    (lambda s: s.setMultisample(4.0), "setMultisample(): unknown arguments:\n(uint32_t multisample) -> void\n"),
    (lambda s: s.setColorLayer(0), "setColorLayer(): unknown arguments:\n(uint32_t layer, uint32_t layers) -> void\n"),
    (lambda s: s.setDepthFormat(None), "setDepthFormat(): unknown arguments:\n(Format format) -> void\n"),
])
def test_surface_texts(kv, call, line):
    with pytest.raises(TypeError) as error:
        call(kv.Surface())
    assert str(error.value) == "Surface::" + line


def test_surface_values_wrap_to_32_bits(kv, journal):
    surface = kv.Surface(VULKAN)
    surface.setMultisample(-1)  # reaches the engine as 2^32-1, which it refuses
    surface.setSize(2**32 + 5, 7)
    assert (surface.getMultisample(), surface.getWidth(), surface.getHeight()) == (1, 5, 7)
    assert "Surface::setMultisample(): invalid multisample 4294967295" in "".join(journal.entries())


# ---- Target

TARGET_METHODS = [
    ("getPlatform", "n"), ("getPlatformName", "n"), ("getIndex", "n"), ("begin", "a"), ("end", "a"), ("swap", "a"),
    ("isEnabled", "n"), ("getColorFormat", "a"), ("getDepthFormat", "n"), ("getMultisample", "n"),
    ("hasMultisample", "n"), ("isFlipped", "n"), ("isAtomic", "n"), ("getWidth", "n"), ("getHeight", "n"),
    ("getDepth", "n"), ("getFaces", "n"), ("getLayers", "n"), ("getMipmaps", "n"), ("setClearColor", "a"),
    ("setColorTexture", "a"), ("setColorResolve", "a"), ("getNumTargets", "n"), ("getClearColor", "a"),
    ("getColorOp", "a"), ("getColorTexture", "a"), ("getColorResolve", "a"), ("getColorTextureSlice", "a"),
    ("getColorResolveSlice", "a"), ("setClearDepth", "a"), ("setDepthTexture", "a"), ("setDepthResolve", "a"),
    ("getClearDepth", "n"), ("getClearStencil", "n"), ("getDepthOp", "n"), ("getDepthTexture", "n"),
    ("getDepthResolve", "n"), ("getDepthTextureSlice", "n"), ("getDepthResolveSlice", "n")]
TARGET_PROPERTIES = ["platform", "platform_name", "index", "color_format", "depth_format", "multisample", "width",
                     "height", "depth", "faces", "layers", "mipmaps", "num_targets", "clear_color", "color_op",
                     "clear_depth", "clear_stencil", "depth_op", "depth_texture", "depth_resolve",
                     "depth_texture_slice", "depth_resolve_slice"]
TARGET_CONSTANTS = [("BeginLoad", 1), ("BeginClear", 2), ("BeginDiscard", 4), ("BeginMask", 7), ("EndStore", 8),
                    ("EndResolve", 16), ("EndDiscard", 32), ("EndMask", 56), ("OpNone", 0), ("OpLoad", 1),
                    ("OpLoadStore", 9), ("OpClearStore", 10), ("OpClearDiscard", 34), ("OpDefault", 10)]


def texture(kv, fmt, width=64, height=32, layers=1):
    tex = kv.Texture()
    assert tex.create2D(fmt, width, height, layers) == 1
    return tex


@pytest.fixture
def attached(kv):
    """A target with a colour and a depth texture attached."""
    target = kv.Target()
    color, depth = texture(kv, kv.FormatRGBAu8n), texture(kv, kv.FormatDf32)
    target.setColorTexture(color)
    target.setDepthTexture(depth)
    return target, color, depth


def test_target_table(kv, attached):
    target = attached[0]
    module_exports.check_method_table(kv.Target, TARGET_METHODS)
    names = [n for n in vars(kv.Target) if not n.startswith("__") and n not in module_exports.POINTER_METHODS]
    assert names == [m for m, _ in TARGET_METHODS] + TARGET_PROPERTIES + [c for c, _ in TARGET_CONSTANTS]
    assert [getattr(kv.Target, c) for c, _ in TARGET_CONSTANTS] == [v for _, v in TARGET_CONSTANTS]
    for prop in TARGET_PROPERTIES:
        value, expected = getattr(target, prop), getattr(target, getter(prop))()
        if isinstance(value, kv.Texture):
            assert type(value) is kv.Texture and (value.equalPtr(expected) if expected else not value)
        else:
            assert type(value) is type(expected) and str(value) == str(expected)
        with pytest.raises(AttributeError):
            setattr(target, prop, value)


def test_target_state_from_its_attachments(kv, attached):
    target, color, depth = attached
    assert (target.getNumTargets(), target.width, target.height, target.depth, target.layers) == (1, 64, 32, 1, 1)
    assert (target.getColorFormat(), target.getColorFormat(0), target.depth_format) == (kv.FormatRGBAu8n,) * 2 + (kv.FormatDf32,)
    assert (target.getColorOp(), target.color_op, target.depth_op) == (10, 10, 10)
    first, second = target.getColorTexture(0), target.getColorTexture(index=0)
    assert type(first) is kv.Texture and first is not second and first.equalPtr(color) and second.equalPtr(color)
    assert target.depth_texture is not target.depth_texture and target.getDepthTexture().equalPtr(depth)
    assert not target.getColorTexture(1) and not target.getColorTexture(2**32 - 1) and not target.depth_resolve
    assert (target.hasMultisample(), target.isFlipped(), target.isAtomic()) == (0, 0, 0)


@pytest.mark.parametrize("args, kwargs, entry", [
    (("tex",), {}, "Target::setColorTexture(0, Texture, 10, Slice(0 1 0 1 0 1))"),
    (("tex", 9), {}, "Target::setColorTexture(0, Texture, 9, Slice(0 1 0 1 0 1))"),
    ((0, "tex", 9), {}, "Target::setColorTexture(0, Texture, 9, Slice(0 1 0 1 0 1))"),
    ((1, "tex"), {}, "Target::setColorTexture(1, Texture, 10, Slice(0 1 0 1 0 1))"),
    ((2, "tex", 1, "slice"), {}, "Target::setColorTexture(2, Texture, 1, Slice(0 1 1 2 0 1))"),
    (("tex",), {"op": 34, "slice": "slice"}, "Target::setColorTexture(0, Texture, 34, Slice(0 1 1 2 0 1))"),
    (("tex",), {"op": -1}, "Target::setColorTexture(0, Texture, 4294967295, Slice(0 1 0 1 0 1))"),
])
def test_set_color_texture_forms(kv, journal, args, kwargs, entry):
    target, tex, slice_ = kv.Target(), texture(kv, kv.FormatRGBAu8n, layers=3), kv.Slice(kv.Layer(1, 2))
    swap = {"tex": tex, "slice": slice_}
    args = tuple(swap.get(a, a) if isinstance(a, str) else a for a in args)
    kwargs = {k: swap.get(v, v) if isinstance(v, str) else v for k, v in kwargs.items()}
    journal.clear()
    assert target.setColorTexture(*args, **kwargs) is None
    assert journal.entries()[0] == entry


def test_depth_and_resolve_attachments(kv, journal):
    target = kv.Target()
    depth, resolve = texture(kv, kv.FormatDf32, layers=2), texture(kv, kv.FormatDf32, layers=2)
    journal.clear()
    target.setDepthTexture(depth, op=kv.Target.OpClearDiscard)
    target.setDepthResolve(resolve, kv.Slice(kv.Layer(1)))
    assert journal.entries() == ["Target::setDepthTexture(Texture, 34, Slice(0 1 0 1 0 1))"]
    assert target.depth_op == 34 and target.getDepthResolve().equalPtr(resolve)
    assert str(target.depth_resolve_slice) == str(kv.Slice(kv.Layer(1))) and type(target.getDepthResolveSlice()) is kv.Slice
    colour, colour_resolve = texture(kv, kv.FormatRGBAu8n), texture(kv, kv.FormatRGBAu8n)
    target.setColorTexture(colour)
    target.setColorResolve(0, colour_resolve)
    target.setColorResolve(colour_resolve, slice=kv.Slice())
    assert target.getColorResolve(0).equalPtr(colour_resolve) and not target.getColorResolve(1)
    assert str(target.getColorResolveSlice(0)) == str(kv.Slice()) == str(target.getColorTextureSlice(7))


@pytest.mark.parametrize("args, index, rgba", [
    ((0.0, 0.0, 0.0, 1.0), 0, (0.0, 0.0, 0.0, 1.0)),
    ((0, 0, 0, 1), 0, (0.0, 0.0, 0.0, 1.0)),  # four ints take the form without index
    ((1, 0.25, 0.5, 0.75, 1.0), 1, (0.25, 0.5, 0.75, 1.0)),
    (("color",), 0, (0.5, 0.25, 1.0, 0.0)),
    ((3, "color"), 3, (0.5, 0.25, 1.0, 0.0)),
])
def test_set_clear_color_forms(kv, args, index, rgba):
    target = kv.Target()
    args = tuple(kv.Color(0.5, 0.25, 1.0, 0.0) if a == "color" else a for a in args)
    assert target.setClearColor(*args) is None
    color = target.getClearColor(index)
    assert type(color) is kv.Color and str(color) == str(kv.Color(*rgba))
    if index:
        assert str(target.getClearColor()) == str(kv.Color(0.0, 0.0, 0.0, 0.0)) == str(target.clear_color)


def test_clear_depth_and_stencil(kv):
    target = kv.Target()
    target.setClearDepth(1.0)
    assert (target.getClearDepth(), target.clear_stencil) == (1.0, 0)
    target.setClearDepth(0.5, 255)
    assert (target.clear_depth, target.getClearStencil()) == (0.5, 255)


def test_a_pass(kv, journal, attached):
    target = attached[0]
    fence = kv.Fence()
    assert fence.create() == 1
    journal.clear()
    result = target.begin()
    assert type(result) is int and result == 1 and target.isEnabled() == 1
    assert target.end() is None and target.isEnabled() == 0
    assert target.begin(fence) == 1 and target.end(fence=fence) is None
    assert target.begin(fence=5) == 1 and target.end(other=1) is None  # keywords alone take the form without fence
    assert [e for e in journal.entries() if e.startswith("Target::")] == [
        "Target::begin()", "Target::end()", "Target::begin(Fence)", "Target::begin()", "Target::end(Fence)", "Target::end()",
        "Target::begin()", "Target::end()"]  # the fence forms go on to the plain ones
    assert kv.Target().begin() == 0  # nothing to draw into
    journal.clear()
    target.swap(kv.Surface(VULKAN))  # not the target's surface: refused by the engine
    assert journal.entries()[0] == "Target::swap(Surface)"


def target_texts(kv):
    color_texture = ("(uint32_t index, Texture texture, Target.Operation op, const Slice slice) -> void",
                     "(Texture texture, Target.Operation op, const Slice slice) -> void")
    clear_color = ("(uint32_t index, float32_t r, float32_t g, float32_t b, float32_t a) -> void",
                   "(float32_t r, float32_t g, float32_t b, float32_t a) -> void",
                   "(uint32_t index, const Color color) -> void", "(const Color color) -> void")
    resolve = ("(uint32_t index, Texture texture, const Slice slice) -> void", "(Texture texture, const Slice slice) -> void")
    tex = texture(kv, kv.FormatRGBAu8n)

    class MyTexture(kv.Texture):
        pass

    def t(head, *lines):
        return "Target::%s(): unknown arguments:\n%s" % (head, "".join(line + "\n" for line in lines))

    return [
        (lambda g: g.begin(5), t("begin", "(Fence fence) -> bool", "(void) -> bool")),
        (lambda g: g.begin(kv.Fence(), 1), t("begin", "(Fence fence) -> bool", "(void) -> bool")),
        (lambda g: g.end(tex), t("end", "(Fence fence) -> void", "(void) -> void")),
        (lambda g: g.swap(kv.Window()), t("swap", "(Surface surface) -> void")),
        (lambda g: g.swap(), t("swap", "(Surface surface) -> void")),
        (lambda g: g.setClearColor((1.0, 0.0, 0.0, 1.0)), t("setClearColor", *clear_color)),
        (lambda g: g.setClearColor(0, (1.0, 0.0, 0.0, 1.0)), t("setClearColor", *clear_color)),
        (lambda g: g.setClearColor(0, 0.0, 0.0, 0.0, kv.Color()), t("setClearColor", *clear_color)),
        (lambda g: g.setColorTexture(kv.Image()), t("setColorTexture", *color_texture)),
        (lambda g: g.setColorTexture(kv.Buffer()), t("setColorTexture", *color_texture)),
        (lambda g: g.setColorTexture(0, MyTexture()), t("setColorTexture", *color_texture)),
        (lambda g: g.setColorTexture(0, None), t("setColorTexture", *color_texture)),
        (lambda g: g.setColorResolve(1), t("setColorResolve", *resolve)),
        (lambda g: g.setDepthTexture(tex, 1.5), t("setDepthTexture", "(Texture texture, Target.Operation op, const Slice slice) -> void")),
        (lambda g: g.setDepthResolve(None), t("setDepthResolve", "(Texture texture, const Slice slice) -> void")),
        (lambda g: g.setClearDepth(), t("setClearDepth", "(float32_t depth, uint32_t stencil) -> void")),
        (lambda g: g.getColorTexture(), t("getColorTexture", "(uint32_t index) -> Texture")),
        (lambda g: g.getColorResolveSlice(-1.0), t("getColorResolveSlice", "(uint32_t index) -> const Slice")),
        (lambda g: g.getClearColor("0"), t("getClearColor", "(uint32_t index) -> const Color")),
        (lambda g: g.getColorOp(0, 1), t("getColorOp", "(uint32_t index) -> Target::Operation")),
        # a slice of another type ends the call once its form is chosen
        (lambda g: g.setColorTexture(tex, 10, 5), "Slice_get(): can't get Slice from int"),
        (lambda g: g.setColorTexture(0, tex, 10, None), "Slice_get(): can't get Slice from NoneType"),
        (lambda g: g.setColorResolve(tex, slice=kv.Layer(1)), "Slice_get(): can't get Slice from kalvoren.Layer"),
        (lambda g: g.setDepthTexture(tex, 10, (0, 1)), "Slice_get(): can't get Slice from tuple"),
        (lambda g: g.setDepthResolve(tex, "slice"), "Slice_get(): can't get Slice from str"),
    ]


def test_target_texts(kv, journal):
    target = kv.Target()
    calls = target_texts(kv)
    journal.clear()
    for call, expected in calls:
        with pytest.raises(TypeError) as error:
            call(target)
        assert str(error.value) == expected
    assert journal.entries() == []  # nothing reached the engine
