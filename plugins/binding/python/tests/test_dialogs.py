"""The seven native dialogs: their tables, every constructor form, the shared members (position,
texts given as str or as an exact String, run with the class's default flags, the update callback),
the colour dialog, the menu's twelve addItem forms and item members, and the progress window. The
headless stand-in opens no window and never waits: it journals which engine overload ran, and a test
chooses what run gives (and which menu item it clicks) through the engine's hook."""
import ctypes
import gc
import os
import sys

import pytest

import exported as module_exports
from exported import POINTER_METHODS

import kalvorend as kv

TEXTS_SECOND = {"DialogDirectory": "name", "DialogFileOpen": "name", "DialogFileSave": "name",
                "DialogMessage": "message", "DialogProgress": "message"}
NAMES = ["DialogMessage", "DialogFileOpen", "DialogFileSave", "DialogDirectory", "DialogProgress", "DialogColor", "DialogMenu"]
UPDATED = [name for name in NAMES if name != "DialogProgress"]

POSITION = [("setPosition", "a"), ("getPositionX", "n"), ("getPositionY", "n")]
TITLE = [("setTitle", "a"), ("getTitle", "n")]
FILE = POSITION + TITLE + [("setFilter", "a"), ("getFilter", "n"), ("setFile", "a"), ("getFile", "n"),
                           ("setUpdateCallback", "a"), ("run", "a")]
FILE_CONSTANTS = [("FlagNone", 0), ("FlagHidden", 1), ("FlagMouse", 2), ("DefaultFlags", 0), ("NumFlags", 2),
                  ("ResultCancel", 0), ("ResultOk", 1), ("NumResults", 2)]
MOUSE_ONLY = [("FlagNone", 0), ("FlagMouse", 1), ("DefaultFlags", 0), ("NumFlags", 1), ("ResultCancel", 0),
              ("ResultOk", 1), ("NumResults", 2)]
TABLES = {
    "DialogMessage": (POSITION + TITLE + [("setMessage", "a"), ("getMessage", "n"), ("setUpdateCallback", "a"), ("run", "a")],
                      ["position_x", "position_y", "title", "message"],
                      [("FlagNone", 0), ("FlagYes", 1), ("FlagNo", 2), ("FlagOk", 4), ("FlagCancel", 8), ("FlagClose", 16),
                       ("FlagMessage", 32), ("FlagWarning", 64), ("FlagQuestion", 128), ("FlagError", 256), ("FlagMouse", 512),
                       ("FlagYesNo", 3), ("FlagOkCancel", 12), ("DefaultFlags", 4), ("NumFlags", 10), ("ResultClose", 0),
                       ("ResultCancel", 1), ("ResultOk", 2), ("ResultNo", 3), ("ResultYes", 4), ("NumResults", 5)]),
    "DialogFileOpen": (FILE, ["position_x", "position_y", "title", "filter", "file"], FILE_CONSTANTS),
    "DialogFileSave": (FILE, ["position_x", "position_y", "title", "filter", "file"],
                       [("FlagNone", 0), ("FlagHidden", 1), ("FlagOverwrite", 2), ("FlagMouse", 4), ("DefaultFlags", 2),
                        ("NumFlags", 3), ("ResultCancel", 0), ("ResultOk", 1), ("NumResults", 2)]),
    "DialogDirectory": (POSITION + TITLE + [("setDirectory", "a"), ("getDirectory", "n"), ("setUpdateCallback", "a"), ("run", "a")],
                        ["position_x", "position_y", "title", "directory"], MOUSE_ONLY),
    "DialogProgress": (POSITION + TITLE + [("setMessage", "a"), ("getMessage", "n"), ("setProgress", "a"), ("getProgress", "n"),
                                           ("run", "a"), ("close", "n")],
                       ["position_x", "position_y", "title", "message", "progress"], MOUSE_ONLY),
    "DialogColor": (POSITION + TITLE + [("setColor", "a"), ("getColor", "n"), ("setChangedCallback", "a"),
                                        ("setUpdateCallback", "a"), ("run", "a")],
                    ["position_x", "position_y", "title", "color"],
                    [("FlagNone", 0), ("FlagAlpha", 1), ("FlagMouse", 2), ("DefaultFlags", 0), ("NumFlags", 2),
                     ("ResultCancel", 0), ("ResultOk", 1), ("NumResults", 2)]),
    "DialogMenu": (POSITION + [("getNumItems", "n"), ("setItemText", "a"), ("getItemText", "a"), ("setItemKey", "a"),
                               ("getItemKey", "a"), ("setItemImage", "a"), ("getItemImage", "a"), ("setItemChecked", "a"),
                               ("isItemChecked", "a"), ("setItemEnabled", "a"), ("isItemEnabled", "a"), ("setItemHidden", "a"),
                               ("isItemHidden", "a"), ("setItemsGroup", "a"), ("getItemGroupIndex", "a"),
                               ("getItemGroupSize", "a"), ("addItem", "a"), ("setUpdateCallback", "a"), ("run", "a")],
                   ["position_x", "position_y", "num_items"],
                   [("FlagNone", 0), ("FlagMouse", 1), ("DefaultFlags", 0), ("NumFlags", 1), ("ResultCancel", 0),
                    ("ResultClick", 1), ("NumResults", 2)]),
}

# the text members: class, setter, getter, property, parameter
TEXT_MEMBERS = [(name, "setTitle", "getTitle", "title", "title") for name in NAMES if name != "DialogMenu"] + [
    ("DialogMessage", "setMessage", "getMessage", "message", "message"),
    ("DialogProgress", "setMessage", "getMessage", "message", "message"),
    ("DialogDirectory", "setDirectory", "getDirectory", "directory", "name"),
    ("DialogFileOpen", "setFilter", "getFilter", "filter", "filter"), ("DialogFileOpen", "setFile", "getFile", "file", "name"),
    ("DialogFileSave", "setFilter", "getFilter", "filter", "filter"), ("DialogFileSave", "setFile", "getFile", "file", "name"),
]

ADD_ITEM_LINES = [
    "(const char* text, const Image image, bool checked, const DialogMenu.ChangedCallback func, const char* key) -> uint32_t",
    "(const String text, const Image image, bool checked, const DialogMenu.ChangedCallback func, const char* key) -> uint32_t",
    "(const char* text, const Image image, const DialogMenu.ClickedCallback func, const char* key) -> uint32_t",
    "(const String text, const Image image, const DialogMenu.ClickedCallback func, const char* key) -> uint32_t",
    "(const char* text, bool checked, const DialogMenu.ChangedCallback func, const char* key) -> uint32_t",
    "(const String text, bool checked, const DialogMenu.ChangedCallback func, const char* key) -> uint32_t",
    "(const char* text, const Image image, const char* key) -> uint32_t",
    "(const String text, const Image image, const char* key) -> uint32_t",
    "(const char* text, const DialogMenu.ClickedCallback func, const char* key) -> uint32_t",
    "(const String text, const DialogMenu.ClickedCallback func, const char* key) -> uint32_t",
    "(const char* text, const char* key) -> uint32_t",
    "(const String text, const char* key) -> uint32_t",
]


def unknown(head, *lines):
    return "%s(): unknown arguments:\n%s" % (head, "".join(line + "\n" for line in lines))


def constructor_text(name):
    if name == "DialogColor":
        lines = ["(const char* title, const Color color)", "(const String title, const Color color)"]
    elif name == "DialogMenu":
        lines = ["(void)"]
    else:
        second = TEXTS_SECOND[name]
        lines = ["(%s title, %s %s)" % (title, other, second) for title, other in
                 [("const char*", "const char*"), ("const String", "const char*"), ("const char*", "const String"),
                  ("const String", "const String")]]
    return unknown("%s::%s" % (name, name), *lines)


def run_text(name):
    return unknown(name + "::run", "(%s.Flags flags) -> %s::Result" % (name, name))


def calls(journal, prefix="Dialog"):
    return [entry for entry in journal.entries() if entry.startswith(prefix)]


@pytest.fixture(scope="module")
def choose():
    """The engine's hook: what the next run of a dialog gives, and the menu item it clicks."""
    library = ctypes.CDLL(os.environ["KALVOREN_ENGINE_LIB"])
    hook = library.kalvoren_dialog_choose
    hook.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_uint]
    hook.restype = ctypes.c_int

    def choose_(dialog, result, item=2**32 - 1):
        assert hook(dialog.getInternalPtr(), result, item) == 1

    return choose_


def image(width=2, height=2):
    made = kv.Image()
    assert made.create2D(kv.FormatRGBAu8n, width, height)
    return made


# ---- tables

@pytest.mark.parametrize("name", NAMES)
def test_tables(name):
    cls = getattr(kv, name)
    methods, properties, constants = TABLES[name]
    module_exports.check_method_table(cls, methods)
    own = [n for n in vars(cls) if not n.startswith("__")]
    assert own == POINTER_METHODS + [m for m, _ in methods] + properties + [c for c, _ in constants]
    assert [(c, getattr(cls, c)) for c, _ in constants] == constants
    assert cls.__base__ is object and not cls.__flags__ & module_exports.BASE_TYPE
    obj = cls()
    for prop in properties:
        getter = "get" + "".join(part.title() for part in prop.split("_"))
        value = getattr(obj, prop)
        assert type(value) is type(getattr(obj, getter)())
        with pytest.raises(AttributeError):
            setattr(obj, prop, value)


# ---- constructors

def texts_forms(name):
    second = TEXTS_SECOND[name]
    s = kv.String
    head = "%s::%s" % (name, name)
    return [
        ((), {}, head + "(const char* (null), const char* (null))", ("", "")),
        (("t",), {}, head + "(const char* t, const char* (null))", ("t", "")),
        (("t", "n"), {}, head + "(const char* t, const char* n)", ("t", "n")),
        ((), {second: "n"}, head + "(const char* (null), const char* n)", ("", "n")),
        ((s("t"),), {}, head + "(String t, const char* (null))", ("t", "")),
        ((), {"title": s("t"), second: "n"}, head + "(String t, const char* n)", ("t", "n")),
        (("t", s("n")), {}, head + "(const char* t, String n)", ("t", "n")),
        ((s("t"), s("n")), {}, head + "(String t, String n)", ("t", "n")),
        (("h\u00e9\U0001F600",), {}, head + "(const char* h\u00e9\U0001F600, const char* (null))", ("h\u00e9\U0001F600", "")),
    ]


@pytest.mark.parametrize("name", sorted(TEXTS_SECOND))
def test_constructor_forms_of_the_two_text_dialogs(journal, name):
    cls = getattr(kv, name)
    getter = {"name": "getFile" if "File" in name else "getDirectory", "message": "getMessage"}[TEXTS_SECOND[name]]
    for args, kwargs, entry, (title, second) in texts_forms(name):
        journal.clear()
        dialog = cls(*args, **kwargs)
        assert calls(journal) == [entry]
        assert (dialog.getTitle(), getattr(dialog, getter)()) == (title, second)


class Text(str):
    pass


REFUSED_CONSTRUCTIONS = [(None,), ("t", None), (kv.String("t"), 5), (1,), (b"t",), ("a\0b",), ("\ud800",), ("t", "n", "x"),
                         (kv.String("t"), kv.String("n"), kv.String("x")), (kv.Color(),)]


@pytest.mark.parametrize("name", NAMES)
def test_refused_constructions_build_nothing(journal, engine, name):
    cls = getattr(kv, name)
    refused = [(1,), ("t",)] if name == "DialogMenu" else REFUSED_CONSTRUCTIONS
    if name == "DialogColor":
        refused = [(None,), ("t", 5), ("t", (0.0, 0.0, 0.0, 1.0)), (kv.String("t"), None), ("a\0b",), (1,), ("t", kv.Color(), 1)]
    gc.collect()
    before = engine.live_objects()
    journal.clear()
    for args in refused:
        with pytest.raises(TypeError) as raised:
            cls(*args)
        assert str(raised.value) == constructor_text(name)
    del raised
    gc.collect()
    assert engine.live_objects() == before and calls(journal) == []
    # a second __init__ that fails keeps the dialog it had
    dialog = cls()
    internal = dialog.getInternalPtr()
    with pytest.raises(TypeError):
        dialog.__init__(*refused[0])
    assert dialog.getInternalPtr() == internal and dialog


def test_a_str_subclass_is_a_text_and_a_string_cannot_be_subclassed():
    assert kv.DialogMessage(Text("t"), Text("m")).getMessage() == "m"
    with pytest.raises(TypeError, match="not an acceptable base type"):
        type("MyString", (kv.String,), {})


def test_an_uninitialized_string_ends_the_call():
    with pytest.raises(ValueError, match="String object is not initialized"):
        kv.DialogDirectory(kv.String.__new__(kv.String))


@pytest.mark.parametrize("args, kwargs, entry, rgba", [
    ((), {}, "DialogColor::DialogColor(const char* (null), Color 0 0 0 0)", (0, 0, 0, 0)),
    (("t",), {}, "DialogColor::DialogColor(const char* t, Color 0 0 0 0)", (0, 0, 0, 0)),
    (("t", kv.Color(0.5, 0.25, 1.0, 0.75)), {}, "DialogColor::DialogColor(const char* t, Color 0.5 0.25 1 0.75)", (0.5, 0.25, 1.0, 0.75)),
    ((), {"color": kv.Color(1, 1, 1, 1)}, "DialogColor::DialogColor(const char* (null), Color 1 1 1 1)", (1, 1, 1, 1)),
    ((kv.String("t"),), {}, "DialogColor::DialogColor(String t, Color 0 0 0 0)", (0, 0, 0, 0)),
    ((kv.String("t"), kv.Color(0, 0.5, 0, 1)), {}, "DialogColor::DialogColor(String t, Color 0 0.5 0 1)", (0, 0.5, 0, 1)),
])
def test_colour_dialog_constructor_forms(journal, args, kwargs, entry, rgba):
    journal.clear()
    dialog = kv.DialogColor(*args, **kwargs)
    assert calls(journal) == [entry]
    color = dialog.getColor()
    assert (color.r, color.g, color.b, color.a) == rgba


def test_menu_constructor_takes_no_argument_and_ignores_keywords(journal):
    assert kv.DialogMenu().getNumItems() == 0
    assert kv.DialogMenu(items=3).getNumItems() == 0
    assert calls(journal) == ["DialogMenu::DialogMenu()"] * 2


# ---- shared members

@pytest.mark.parametrize("name", NAMES)
def test_position(name):
    dialog = getattr(kv, name)()
    dialog.setPosition(-5, 7)
    assert (dialog.getPositionX(), dialog.getPositionY(), dialog.position_x, dialog.position_y) == (-5, 7, -5, 7)
    dialog.setPosition(y=-2**31, x=2**31 - 1)
    assert (dialog.position_x, dialog.position_y) == (2**31 - 1, -2**31)
    for args in [(1,), (2**31, 0), (0, -2**31 - 1), (None, 0), ("1", 0), (1.5, 0), (1, 2, 3)]:
        with pytest.raises(TypeError) as raised:
            dialog.setPosition(*args)
        assert str(raised.value) == unknown(name + "::setPosition", "(int32_t x, int32_t y) -> void")
    assert (dialog.position_x, dialog.position_y) == (2**31 - 1, -2**31)


@pytest.mark.parametrize("name, setter, getter, prop, param", TEXT_MEMBERS, ids=["%s.%s" % row[:2] for row in TEXT_MEMBERS])
def test_text_members(journal, name, setter, getter, prop, param):
    dialog = getattr(kv, name)()
    set_text = getattr(dialog, setter)
    journal.clear()
    set_text("first")
    assert getattr(dialog, getter)() == getattr(dialog, prop) == "first"
    set_text(kv.String("h\u00e9"))
    assert getattr(dialog, getter)() == "h\u00e9"
    set_text(**{param: "by keyword"})
    set_text(**{param: kv.String("String by keyword")})
    assert getattr(dialog, prop) == "String by keyword"
    head = "%s::%s" % (name, setter)
    assert calls(journal) == [head + "(const char* first)", head + "(String h\u00e9)", head + "(const char* by keyword)",
                              head + "(String String by keyword)"]
    journal.clear()
    refused = [((None,), {}), ((5,), {}), ((), {}), (("a", "b"), {}), ((), {"text": "x"}), ((kv.Image(),), {})]
    # a file or folder is a file name (test_file_names.py): bytes name it, and open()'s errors end the call
    texts = [((b"x",), {}), (("a\0b",), {}), (("\ud800",), {})]
    for args, kwargs in refused + (texts if param != "name" else []):
        with pytest.raises(TypeError) as raised:
            set_text(*args, **kwargs)
        assert str(raised.value) == unknown(head, "(const char* %s) -> void" % param, "(const String %s) -> void" % param)
    if param == "name":
        for text, error in [("a\0b", ValueError), ("\ud800", UnicodeEncodeError)]:
            with pytest.raises(error):
                set_text(text)
    assert calls(journal) == [] and getattr(dialog, prop) == "String by keyword"


@pytest.mark.parametrize("name, default", [(name, getattr(kv, name).DefaultFlags) for name in NAMES])
def test_run_passes_the_default_flags_and_any_int_by_its_low_bits(journal, name, default):
    dialog = getattr(kv, name)()
    journal.clear()
    results = [dialog.run(), dialog.run(0), dialog.run(flags=1), dialog.run(-1), dialog.run(2**32 + 1), dialog.run(True)]
    runs = [entry for entry in calls(journal) if "::run(" in entry]
    assert runs == ["%s::run(%d)" % (name, flags) for flags in (default, 0, 1, 2**32 - 1, 1, 1)]
    # nothing chosen: Close for the message box, Cancel for the others (0 for every class)
    assert results == [0] * 6 and all(type(result) is int for result in results)
    for args in [(None,), (1.5,), ("1",), (1, 2)]:
        with pytest.raises(TypeError) as raised:
            dialog.run(*args)
        assert str(raised.value) == run_text(name)
    with pytest.raises(TypeError):
        dialog.run(mode=1)


def test_run_defaults_named_by_the_classes(journal):
    assert kv.DialogFileSave.DefaultFlags == kv.DialogFileSave.FlagOverwrite == 2
    assert kv.DialogMessage.DefaultFlags == kv.DialogMessage.FlagOk == 4
    kv.DialogMessage().run(kv.DialogMessage.FlagYesNo)
    assert calls(journal) == ["DialogMessage::DialogMessage(const char* (null), const char* (null))", "DialogMessage::run(3)"]


@pytest.mark.parametrize("name", NAMES)
def test_run_gives_what_the_hook_chose_once(choose, name):
    cls = getattr(kv, name)
    dialog = cls()
    results = [value for key, value in vars(cls).items() if key.startswith("Result")]
    for result in results:
        choose(dialog, result)
        assert dialog.run() == result
        assert dialog.run() == 0
    # a copy made by clonePtr is a dialog of its own
    choose(dialog, results[-1])
    assert dialog.clonePtr().run() == 0 and dialog.run() == results[-1]


@pytest.mark.parametrize("name", UPDATED)
def test_update_callback_runs_once_per_run(name, capfd):
    dialog = getattr(kv, name)()
    seen = []
    dialog.setUpdateCallback(lambda: seen.append("first") or True)
    dialog.run()
    dialog.setUpdateCallback(func=lambda: seen.append("second"))
    dialog.run()
    assert seen == ["first", "second"]
    for func in (None, 5, "callable?"):
        with pytest.raises(TypeError) as raised:
            dialog.setUpdateCallback(func)
        assert str(raised.value) == unknown(name + "::setUpdateCallback", "(const %s.UpdateCallback func) -> void" % name)
    dialog.run()
    assert seen == ["first", "second", "second"]

    def broken():
        raise ValueError("update of " + name)

    dialog.setUpdateCallback(broken)
    assert dialog.run() == 0
    err = capfd.readouterr().err
    assert "Traceback (most recent call last):" in err and "ValueError: update of " + name in err


def test_a_raising_update_callback_leaves_the_colour_dialog_going(choose, capfd):
    dialog = kv.DialogColor("c", kv.Color(0.5, 0.5, 0.5, 1.0))
    seen = []
    dialog.setUpdateCallback(lambda: 1 / 0)
    dialog.setChangedCallback(lambda color: seen.append((type(color), color.r)))
    choose(dialog, kv.DialogColor.ResultOk)
    assert dialog.run() == kv.DialogColor.ResultOk
    assert seen == [(kv.Color, 0.5)] and "ZeroDivisionError" in capfd.readouterr().err


def test_system_exit_in_a_callback_ends_run_and_is_raised_from_it():
    dialog = kv.DialogColor()
    seen = []
    dialog.setUpdateCallback(lambda: sys.exit(3))
    dialog.setChangedCallback(lambda color: seen.append(color))
    with pytest.raises(SystemExit) as raised:
        dialog.run()
    assert raised.value.code == 3 and seen == []
    dialog.setUpdateCallback(lambda: True)
    dialog.run()
    assert len(seen) == 1


# ---- the colour dialog

def test_colour_set_and_changed(journal):
    dialog = kv.DialogColor()
    seen = []
    dialog.setChangedCallback(lambda color: seen.append((color.r, color.g, color.b, color.a)))
    journal.clear()
    dialog.setColor(kv.Color(1.0, 0.5, 0.25, 1.0))
    dialog.setColor(kv.Color(0.0, 0.5, 0.25, 1.0), True)
    dialog.setColor(color=kv.Color(0.25, 0.5, 0.25, 1.0), callback=2)
    dialog.setColor(kv.Color(0.5, 0.5, 0.25, 1.0), False)
    assert calls(journal) == ["DialogColor::setColor(1 0.5 0.25 1, 0)", "DialogColor::setColor(0 0.5 0.25 1, 1)",
                              "DialogColor::setColor(0.25 0.5 0.25 1, 1)", "DialogColor::setColor(0.5 0.5 0.25 1, 0)"]
    assert seen == [(0.0, 0.5, 0.25, 1.0), (0.25, 0.5, 0.25, 1.0)]
    # getColor gives a new object each time; changing it leaves the dialog as it was
    first = dialog.getColor()
    assert first is not dialog.getColor() and type(dialog.color) is kv.Color
    first.r = 0.0
    assert dialog.color.r == 0.5
    for args in [((1.0, 0.5, 0.25, 1.0),), (None,), (), (kv.Color(), "yes"), (kv.Color(), 2**31)]:
        with pytest.raises(TypeError) as raised:
            dialog.setColor(*args)
        assert str(raised.value) == unknown("DialogColor::setColor", "(const Color color, bool callback) -> void")
    with pytest.raises(TypeError) as raised:
        dialog.setChangedCallback(5)
    assert str(raised.value) == unknown("DialogColor::setChangedCallback", "(const DialogColor.ChangedCallback func) -> void")


# ---- the progress window

def test_progress(journal):
    dialog = kv.DialogProgress("Copying", "file 1 of 3")
    journal.clear()
    dialog.setProgress(40)
    dialog.setProgress(-1)  # reaches the engine as 4294967295, which it refuses
    dialog.setProgress(progress=2**32 + 60)
    assert (dialog.getProgress(), dialog.progress) == (60, 60)
    assert dialog.run() == kv.DialogProgress.ResultCancel and dialog.close() is None
    assert calls(journal) == ["DialogProgress::setProgress(40)", "DialogProgress::setProgress(4294967295)",
                              "DialogProgress::setProgress(60)", "DialogProgress::run(0)", "DialogProgress::close()"]
    for args in [(None,), (1.5,), ()]:
        with pytest.raises(TypeError) as raised:
            dialog.setProgress(*args)
        assert str(raised.value) == unknown("DialogProgress::setProgress", "(uint32_t progress) -> void")
    with pytest.raises(TypeError, match="takes no arguments"):
        dialog.close(1)


# ---- the menu

def callable_(name, seen):
    def callback(*args):
        seen.append((name,) + args)
    return callback


def add_item_forms():
    s, img = kv.String, image()
    f = "callable"
    # args with "callable" for the callback, the form's number and the journal entry after "addItem("
    return [
        (("a", img, 1, f), {}, 1, "const char* a, Image, 1, ChangedCallback, (null)"),
        (("a", img, False, f, "K"), {}, 1, "const char* a, Image, 0, ChangedCallback, K"),
        ((s("a"), img, True, f), {}, 2, "String a, Image, 1, ChangedCallback, (null)"),
        (("a", img, f), {}, 3, "const char* a, Image, ClickedCallback, (null)"),
        ((), {"text": "a", "image": img, "func": f, "key": "K"}, 3, "const char* a, Image, ClickedCallback, K"),
        ((s("a"), img, f, "K"), {}, 4, "String a, Image, ClickedCallback, K"),
        (("a", 0, f), {}, 5, "const char* a, 0, ChangedCallback, (null)"),
        (("a", True, f), {}, 5, "const char* a, 1, ChangedCallback, (null)"),
        ((s("a"), 7, f, "K"), {}, 6, "String a, 1, ChangedCallback, K"),
        (("a", img), {}, 7, "const char* a, Image, (null)"),
        (("a", img, "K"), {}, 7, "const char* a, Image, K"),
        ((s("a"), img), {}, 8, "String a, Image, (null)"),
        (("a", f), {}, 9, "const char* a, ClickedCallback, (null)"),
        (("a",), {"func": f}, 9, "const char* a, ClickedCallback, (null)"),
        ((s("a"), f, "K"), {}, 10, "String a, ClickedCallback, K"),
        (("a",), {}, 11, "const char* a, (null)"),
        (("a", "K"), {}, 11, "const char* a, K"),
        ((), {"text": "a", "key": "K"}, 11, "const char* a, K"),
        ((s("a"),), {}, 12, "String a, (null)"),
        ((s("a"),), {"key": "K"}, 12, "String a, K"),
    ]


@pytest.mark.parametrize("args, kwargs, form, entry", add_item_forms(), ids=["%d: %s" % (row[2], row[3]) for row in add_item_forms()])
def test_add_item_forms(journal, choose, args, kwargs, form, entry):
    menu = kv.DialogMenu()
    menu.addItem("first")
    seen = []
    func = callable_("item", seen)
    args = tuple(func if value == "callable" else value for value in args)
    kwargs = {key: func if value == "callable" else value for key, value in kwargs.items()}
    count = sys.getrefcount(func)
    journal.clear()
    index = menu.addItem(*args, **kwargs)
    assert type(index) is int and index == 1 and menu.num_items == 2
    assert calls(journal) == ["DialogMenu::addItem(" + entry + ")"]
    # one reference for each bound callable, kept for good
    assert sys.getrefcount(func) == count + (1 if "Callback" in entry else 0)
    assert menu.getItemText(1) == "a" and menu.getItemKey(1) == ("K" if entry.endswith("K") else "")
    assert menu.getItemImage(1).isValidPtr() == ("Image" in entry)
    checked = 1 if ", 1, ChangedCallback" in entry else 0
    assert menu.isItemChecked(1) == checked
    # the hook clicks the item: a check item toggles and tells its new state as an int
    choose(menu, kv.DialogMenu.ResultClick, 1)
    assert menu.run() == kv.DialogMenu.ResultClick
    if "ChangedCallback" in entry:
        assert seen == [("item", 1 - checked)] and type(seen[0][1]) is int and menu.isItemChecked(1) == 1 - checked
    elif "ClickedCallback" in entry:
        assert seen == [("item",)]
    else:
        assert seen == []


def test_add_item_refusals_bind_nothing(journal):
    menu = kv.DialogMenu()
    func = callable_("never", [])
    refused = [("a", None), ("a", 5), (None,), (), ("a", img := image(), 1, 2), ("a", "not an image", func), ("a", img, func, 5),
               ("a", None, func), ("a\0b", func), (kv.String("a"), img, 2**31, func), ("a", img, func, "K", "x"),
               ("\ud800", img, func), (kv.Color(), func)]
    count = sys.getrefcount(func)
    journal.clear()
    for args in refused:
        with pytest.raises(TypeError) as raised:
            menu.addItem(*args)
        assert str(raised.value) == unknown("DialogMenu::addItem", *ADD_ITEM_LINES)
    with pytest.raises(TypeError):
        menu.addItem(text="a", image=img, bogus=func)
    # an Image whose constructor never ran ends the call before the callable is bound
    with pytest.raises(ValueError, match="Image object is not initialized"):
        menu.addItem("a", kv.Image.__new__(kv.Image), func)
    assert sys.getrefcount(func) == count and menu.num_items == 0 and calls(journal) == []


def test_callables_stay_referenced_one_count_per_binding():
    menu, color = kv.DialogMenu(), kv.DialogColor()
    func = lambda *args: None  # noqa: E731
    count = sys.getrefcount(func)
    menu.setUpdateCallback(func)
    menu.setUpdateCallback(func)
    menu.addItem("a", func)
    menu.addItem("b", False, func)
    color.setChangedCallback(func)
    color.setUpdateCallback(func)
    assert sys.getrefcount(func) == count + 6
    del menu, color
    gc.collect()
    assert sys.getrefcount(func) == count + 6
    with pytest.raises(TypeError):
        kv.DialogMessage().setUpdateCallback(func, 1)
    assert sys.getrefcount(func) == count + 6


def test_menu_items(journal):
    menu = kv.DialogMenu()
    source = image(3, 2)
    for text in ("Open", "Left", "Right", "Centre"):
        menu.addItem(text)
    journal.clear()
    menu.setItemText(0, "Open\u2026")
    menu.setItemText(index=1, text=kv.String("Left side"))
    menu.setItemKey(0, "Ctrl+O")
    menu.setItemImage(0, source)
    menu.setItemEnabled(3, 0)
    menu.setItemHidden(2, True)
    menu.setItemsGroup(1, 3)
    menu.setItemChecked(1, 1)
    menu.setItemChecked(2, 5)
    assert calls(journal) == [
        "DialogMenu::setItemText(0, const char* Open\u2026)", "DialogMenu::setItemText(1, String Left side)",
        "DialogMenu::setItemKey(0, Ctrl+O)", "DialogMenu::setItemImage(0, Image)", "DialogMenu::setItemEnabled(3, 0)",
        "DialogMenu::setItemHidden(2, 1)", "DialogMenu::setItemsGroup(1, 3)", "DialogMenu::setItemChecked(1, 1, 0)",
        "DialogMenu::setItemChecked(2, 1, 0)"]
    assert [menu.getItemText(i) for i in range(4)] == ["Open\u2026", "Left side", "Right", "Centre"]
    assert menu.getItemKey(0) == "Ctrl+O" and menu.getItemKey(1) == ""
    # the menu keeps a copy of the image
    kept = menu.getItemImage(0)
    assert type(kept) is kv.Image and kept.getInternalPtr() != source.getInternalPtr()
    assert (kept.getWidth(), kept.getHeight()) == (3, 2) and not menu.getItemImage(1).isValidPtr()
    # the group checks one item at a time; flags come back as the ints 0 and 1
    states = [(menu.isItemChecked(i), menu.isItemEnabled(i), menu.isItemHidden(i)) for i in range(4)]
    assert states == [(0, 1, 0), (0, 1, 0), (1, 1, 1), (0, 0, 0)]
    assert all(type(value) is int for state in states for value in state)
    assert [(menu.getItemGroupIndex(i), menu.getItemGroupSize(i)) for i in range(4)] == [(0, 1), (1, 3), (1, 3), (1, 3)]
    # an index that names no item reaches the engine by its low 32 bits and changes nothing
    journal.clear()
    menu.setItemEnabled(-1, 1)
    menu.setItemText(2**32, "wrapped")
    assert calls(journal) == ["DialogMenu::setItemEnabled(4294967295, 1)", "DialogMenu::setItemText(0, const char* wrapped)"]
    assert menu.getItemText(-1) == "" and menu.isItemEnabled(-1) == 0 and not menu.getItemImage(99).isValidPtr()
    assert menu.getItemText(0) == "wrapped"


@pytest.mark.parametrize("method, args, line", [
    ("setItemText", (0, None), ["(uint32_t index, const char* text) -> void", "(uint32_t index, const String text) -> void"]),
    ("setItemText", ("0", "x"), ["(uint32_t index, const char* text) -> void", "(uint32_t index, const String text) -> void"]),
    ("getItemText", (None,), ["(uint32_t index) -> String"]),
    ("setItemKey", (0, kv.String("K")), ["(uint32_t index, const char* key) -> void"]),
    ("setItemKey", (0, None), ["(uint32_t index, const char* key) -> void"]),
    ("getItemKey", (1.0,), ["(uint32_t index) -> String"]),
    ("setItemImage", (0, None), ["(uint32_t index, const Image image) -> void"]),
    ("getItemImage", (), ["(uint32_t index) -> Image"]),
    ("setItemChecked", (0,), ["(uint32_t index, bool checked, bool callback) -> void"]),
    ("setItemChecked", (0, 1, 2**31), ["(uint32_t index, bool checked, bool callback) -> void"]),
    ("isItemChecked", ("0",), ["(uint32_t index) -> bool"]),
    ("setItemEnabled", (0, None), ["(uint32_t index, bool enabled) -> void"]),
    ("isItemEnabled", (0, 1), ["(uint32_t index) -> bool"]),
    ("setItemHidden", (0,), ["(uint32_t index, bool hidden) -> void"]),
    ("isItemHidden", (None,), ["(uint32_t index) -> bool"]),
    ("setItemsGroup", (0, None), ["(uint32_t index, uint32_t size) -> void"]),
    ("getItemGroupIndex", (), ["(uint32_t index) -> uint32_t"]),
    ("getItemGroupSize", ("1",), ["(uint32_t index) -> uint32_t"]),
])
def test_menu_item_refusals(journal, method, args, line):
    menu = kv.DialogMenu()
    menu.addItem("a")
    journal.clear()
    with pytest.raises(TypeError) as raised:
        getattr(menu, method)(*args)
    assert str(raised.value) == unknown("DialogMenu::" + method, *line) and calls(journal) == []


def test_menu_run_clicks_through_the_hook(journal, choose, capfd):
    menu = kv.DialogMenu()
    seen = []
    menu.setUpdateCallback(lambda: seen.append("update"))
    menu.addItem("Open", callable_("open", seen), "Ctrl+O")
    menu.addItem("Wrap", True, callable_("wrap", seen))
    menu.addItem("Broken", lambda: 1 / 0)
    disabled = menu.addItem("Disabled", callable_("disabled", seen))
    menu.setItemEnabled(disabled, False)
    journal.clear()
    assert menu.run() == kv.DialogMenu.ResultCancel
    for index in (0, 1, 1, 2, disabled):
        choose(menu, kv.DialogMenu.ResultClick, index)
        assert menu.run(kv.DialogMenu.FlagMouse) == kv.DialogMenu.ResultClick
    assert seen == ["update", "update", ("open",), "update", ("wrap", 0), "update", ("wrap", 1), "update", "update"]
    assert "ZeroDivisionError" in capfd.readouterr().err
    # setItemChecked tells the item's callback only when asked to
    menu.setItemChecked(1, 0)
    menu.setItemChecked(1, 1, True)
    assert seen[-1] == ("wrap", 1) and seen.count(("wrap", 1)) == 2
    assert [entry for entry in calls(journal) if "run" in entry] == ["DialogMenu::run(0)"] + ["DialogMenu::run(1)"] * 5


# ---- the exported conversions

class Exported:
    """isPY<Class> and py<Class>_get of the module's library, called as native code calls them."""

    def __init__(self):
        self._lib = ctypes.PyDLL(kv.__file__)

    def _function(self, name, restype):
        function = getattr(self._lib, "_ZN8Kalvoren%d%sEP7_object" % (len(name), name))
        function.argtypes = [ctypes.py_object]
        function.restype = restype
        return function

    def check(self, cls, obj):
        return self._function("isPY" + cls, ctypes.c_bool)(obj)

    def get(self, cls, obj):
        return self._function("py%s_get" % cls, ctypes.c_void_p)(obj)


@pytest.mark.parametrize("name", NAMES)
def test_exported_conversions(name):
    exported = Exported()
    dialog = getattr(kv, name)()
    # the engine dialog held inside the object itself
    assert exported.check(name, dialog) and id(dialog) < exported.get(name, dialog) < id(dialog) + type(dialog).__basicsize__
    other = kv.DialogMenu() if name != "DialogMenu" else kv.DialogColor()
    assert not exported.check(name, other)
    with pytest.raises(TypeError, match=r"^%s_get\(\): can't get %s from kalvoren\.%s$" % (name, name, type(other).__name__)):
        exported.get(name, other)
