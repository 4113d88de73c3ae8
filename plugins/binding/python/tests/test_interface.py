"""The canvas and control classes as objects: their chains of bases and upcasts, the conversion from
an object of a base's family, every constructor form with what the engine received (its journal) or
the exact TypeError, objects whose constructor never ran, a second __init__, and scripts' subclasses."""
import gc
import types

import pytest

import kalvorend as kv

CONTROL_CHAINS = {
    "Control": [],
    "ControlRoot": ["Control"], "ControlText": ["Control"], "ControlRect": ["Control"], "ControlGrid": ["Control"],
    "ControlSplit": ["Control"], "ControlArea": ["Control"],
    "ControlGroup": ["ControlText", "Control"], "ControlCheck": ["ControlText", "Control"],
    "ControlCombo": ["ControlText", "Control"], "ControlButton": ["ControlText", "Control"],
    "ControlSlider": ["ControlText", "Control"], "ControlScroll": ["ControlText", "Control"],
    "ControlTree": ["ControlText", "Control"], "ControlEdit": ["ControlText", "Control"],
    "ControlPanel": ["ControlRect", "Control"], "ControlDialog": ["ControlPanel", "ControlRect", "Control"],
    "ControlWindow": ["ControlDialog", "ControlPanel", "ControlRect", "Control"],
}
ELEMENT_KINDS = ["CanvasText", "CanvasMesh", "CanvasRect", "CanvasTriangle", "CanvasEllipse", "CanvasShape", "CanvasStrip"]
CHAINS = dict(CONTROL_CHAINS, Canvas=[], CanvasElement=[], **{kind: ["CanvasElement"] for kind in ELEMENT_KINDS})
SUBCLASSABLE = {"Control", "ControlText", "ControlRect", "ControlPanel", "ControlDialog", "CanvasElement"}
UPCASTS = {"Control": "getControl", "ControlText": "getControlText", "ControlRect": "getControlRect",
           "ControlPanel": "getControlPanel", "ControlDialog": "getControlDialog", "CanvasElement": "getCanvasElement"}
DERIVED = [name for name, chain in CHAINS.items() if chain]
TEXTURES = ["Texture", "D3D12Texture", "D3D11Texture", "MTLTexture", "VKTexture", "GLTexture", "GLESTexture", "CUTexture",
            "HIPTexture", "FUTexture"]

PARENT = "(Control* parent)"
TEXT = ["(Control* parent, const char* text)", "(Control* parent, const String text)"]
COLUMNS = ["(Control* parent, uint32_t columns)", "(Control* parent, uint32_t columns, float32_t x, float32_t y)"]
WINDOW = "(ControlRoot* root, Window parent, Window window"
# The lines of each constructor's TypeError, after "(void)".
LINES = {
    "Control": [PARENT, "(Control* parent, float32_t width, float32_t height)"],
    "ControlRoot": ["(Canvas canvas, bool blob)"],
    "ControlText": [PARENT] + TEXT,
    "ControlRect": [PARENT, "(Control* parent, Texture texture)", "(Control* parent, const char* name)",
                    "(Control* parent, CanvasElement.Mode mode)"],
    "ControlGrid": [PARENT] + COLUMNS,
    "ControlSplit": ["(Control* parent, bool vertical)", "(Control* parent, float32_t value, bool vertical)"],
    "ControlArea": [PARENT, COLUMNS[0], "(Control* parent, bool horizontal, bool vertical)", COLUMNS[1]],
    "ControlPanel": [PARENT] + COLUMNS,
    "ControlDialog": [PARENT] + COLUMNS,
    "ControlWindow": [WINDOW + ")", WINDOW + ", uint32_t columns)", WINDOW + ", uint32_t columns, float32_t x, float32_t y)"],
    "ControlGroup": ["(Control* parent, bool above)", "(Control* parent, const char* text, bool above)",
                     "(Control* parent, const String text, bool above)",
                     "(Control* parent, const char* text, uint32_t columns, bool above)",
                     "(Control* parent, const char* text, uint32_t columns, float32_t x, float32_t y, bool above)"],
    "ControlCheck": [PARENT] + TEXT + ["(Control* parent, const char* text, bool checked)",
                                       "(Control* parent, const String text, bool checked)"],
    "ControlCombo": [PARENT],
    "ControlTree": [PARENT],
    "ControlButton": [PARENT] + TEXT,
    "ControlEdit": [PARENT] + TEXT,
    "ControlSlider": [PARENT] + TEXT + [
        "(Control* parent, const char* text, uint32_t digits)",
        "(Control* parent, const char* text, uint32_t digits, float64_t value)",
        "(Control* parent, const char* text, uint32_t digits, float64_t value, float64_t min, float64_t max)",
        "(Control* parent, const char* text, float64_t value, float64_t min, float64_t max)",
        "(Control* parent, const char* text, uint32_t value, uint32_t min, uint32_t max)",
        "(Control* parent, const char* text, int32_t value, int32_t min, int32_t max)"],
    "ControlScroll": ["(Control* parent, bool vertical)", "(Control* parent, float64_t value, bool vertical)",
                      "(Control* parent, float64_t value, float64_t frame, float64_t range, bool vertical)",
                      "(Control* parent, uint32_t value, uint32_t frame, uint32_t range, bool vertical)",
                      "(Control* parent, int32_t value, int32_t frame, int32_t range, bool vertical)"],
    "Canvas": ["(Canvas* parent)"],
    "CanvasElement": [],
    "CanvasText": ["(Canvas canvas)", "(Canvas canvas, const char* text)", "(Canvas canvas, const String text)"],
    "CanvasMesh": ["(Canvas canvas)", "(Canvas canvas, CanvasElement.Mode mode)"],
    "CanvasRect": ["(Canvas canvas)", "(Canvas canvas, float32_t radius)", "(Canvas canvas, float32_t radius, const Vector2f size)"],
    "CanvasTriangle": ["(Canvas canvas)", "(Canvas canvas, float32_t radius)"],
    "CanvasEllipse": ["(Canvas canvas)", "(Canvas canvas, float32_t radius)"],
    "CanvasShape": ["(Canvas canvas)", "(Canvas canvas, bool cubic)"],
    "CanvasStrip": ["(Canvas canvas)", "(Canvas canvas, float32_t width)"],
}


def unknown(name):
    return "%s::%s(): unknown arguments:\n" % (name, name) + "".join(line + "\n" for line in ["(void)"] + LINES[name])


class TextSubclass(str):
    pass


@pytest.fixture
def o():
    """One object of each kind that the constructors take."""
    canvas = kv.Canvas()
    rect = kv.CanvasRect(canvas)
    return types.SimpleNamespace(
        canvas=canvas, root=kv.ControlRoot(canvas), window=kv.Window(), string=kv.String("hi"),
        panel=kv.ControlPanel(), dialog=kv.ControlDialog(), control_window=kv.ControlWindow(), rect=kv.ControlRect(),
        button=kv.ControlButton(), check=kv.ControlCheck(), text_element=kv.CanvasText(canvas), rect_element=rect,
        element=rect.getCanvasElement())


def constructions(journal):
    """The journal's entries of the interface constructors (an engine's log line about a value it
    ignores is left out)."""
    return [entry for entry in journal.entries() if entry.split("::")[0] in CHAINS]


def built(journal, o, call):
    """What the call built and the constructors it called."""
    journal.clear()
    result = call(o)
    return result, constructions(journal)


# ---- chains, flags, upcasts

@pytest.mark.parametrize("name", sorted(CHAINS))
def test_chain_and_flags(name):
    cls = getattr(kv, name)
    assert [base.__name__ for base in cls.__mro__[1:-1]] == CHAINS[name]
    assert bool(cls.__flags__ & (1 << 10)) == (name in SUBCLASSABLE)
    if name in SUBCLASSABLE:
        assert issubclass(type("Script" + name, (cls,), {}), cls)
    else:
        with pytest.raises(TypeError, match="is not an acceptable base type"):
            type("Script" + name, (cls,), {})


@pytest.mark.parametrize("name", DERIVED)
def test_upcast_gives_exactly_the_direct_base_over_the_same_object(name):
    cls = getattr(kv, name)
    base = CHAINS[name][0]
    getter = UPCASTS[base]
    # the twelfth entry, after the pointer methods
    assert [key for key in vars(cls) if not key.startswith("__")][11] == getter
    obj = cls()
    up = getattr(obj, getter)()
    assert type(up) is getattr(kv, base)
    assert str(up).startswith(base + " Valid: 1;")
    assert up.equalPtr(obj) and obj.equalPtr(up)
    assert up.getInternalPtr() == obj.getInternalPtr()


def test_five_levels_reach_one_engine_object():
    window = kv.ControlWindow()
    dialog = window.getControlDialog()
    panel = dialog.getControlPanel()
    rect = panel.getControlRect()
    control = rect.getControl()
    assert [type(x).__name__ for x in (dialog, panel, rect, control)] == ["ControlDialog", "ControlPanel", "ControlRect", "Control"]
    assert len({x.getInternalPtr() for x in (window, dialog, panel, rect, control)}) == 1
    # a base's method called through the base type works on the window's part of that class
    assert kv.ControlDialog.getControlPanel(window).equalPtr(window)
    assert kv.Control.isValidPtr(window) and kv.ControlRect.getControl(window).equalPtr(control)
    clone = window.clonePtr()
    assert type(clone) is kv.ControlWindow and not clone.equalPtr(window)
    assert clone.getControlDialog().getControlPanel().getControlRect().getControl().equalPtr(clone)


def test_equal_ptr_compares_across_the_family_only():
    canvas = kv.Canvas()
    button = kv.ControlButton()
    text = kv.ControlText(button)
    assert text.equalPtr(button) and button.equalPtr(text.getControl())
    assert not button.equalPtr(kv.ControlButton()) and not button.equalPtr(canvas) and not button.equalPtr(None)
    element = kv.CanvasText(canvas)
    assert element.equalPtr(element.getCanvasElement()) and not element.equalPtr(kv.CanvasRect(canvas))
    assert not element.equalPtr(button)


def family(name):
    """The classes whose objects the family test of the class accepts."""
    return {other for other, chain in CHAINS.items() if other == name or name in chain}


def test_exported_family_tests_and_unwraps(kv_test):
    """isPY<Class> and py<Class>_get, as native code linked against the module calls them."""
    probe = kv_test.InterfaceProbe
    objects = {name: getattr(kv_test, name)() for name in list(CHAINS) + ["Font"]}

    class Mine(kv_test.ControlText):
        pass

    mine = Mine()
    for name in objects:
        members = family(name) if name != "Font" else {"Font"}
        assert {other for other, obj in objects.items() if probe.isPY(name, obj)} == members
        assert not probe.isPY(name) and not probe.isPY(name, mine) and not probe.isPY(name, None)
        for other, obj in objects.items():
            if other in members:
                assert probe.get(name, obj) == obj.getInternalPtr()
            else:
                with pytest.raises(TypeError) as raised:
                    probe.get(name, obj)
                assert str(raised.value) == "%s_get(): can't get %s from kalvoren.%s" % (name, name, other)
        for given, shown in [((), "None"), ((None,), "NoneType"), ((mine,), "Mine")]:
            with pytest.raises(TypeError) as raised:
                probe.get(name, *given)
            assert str(raised.value) == "%s_get(): can't get %s from %s" % (name, name, shown)


# ---- constructors

def forms(*cases):
    return pytest.mark.parametrize("call, expected", [case[1:] for case in cases], ids=[case[0] for case in cases])


def check_form(journal, o, call, expected):
    """expected: the journal of the engine's constructor calls, or the class whose TypeError the call raises."""
    if isinstance(expected, str):
        journal.clear()
        with pytest.raises(TypeError) as raised:
            call(o)
        assert str(raised.value) == unknown(expected)
        assert journal.entries() == []
    else:
        result, entries = built(journal, o, call)
        assert entries == expected
        assert result


@forms(
    ("Control()", lambda o: kv.Control(), ["Control::Control()"]),
    ("Control keywords only", lambda o: kv.Control(parent=o.panel, width=3.0), ["Control::Control()"]),
    ("Control no conversion", lambda o: kv.Control(o.panel), ["Control::Control(Control* Panel)"]),
    ("Control width", lambda o: kv.Control(o.panel, 3), ["Control::Control(Control* Panel, 3, 0)"]),
    ("Control height", lambda o: kv.Control(o.panel, 3, height=4.5), ["Control::Control(Control* Panel, 3, 4.5)"]),
    ("Control None", lambda o: kv.Control(None), "Control"),
    ("Control str width", lambda o: kv.Control(o.panel, "3"), "Control"),
    ("Root canvas", lambda o: kv.ControlRoot(o.canvas), ["ControlRoot::ControlRoot(Canvas, 0)"]),
    ("Root blob", lambda o: kv.ControlRoot(o.canvas, 7), ["ControlRoot::ControlRoot(Canvas, 1)"]),
    ("Root keywords only", lambda o: kv.ControlRoot(canvas=o.canvas, blob=1), ["ControlRoot::ControlRoot()"]),
    ("Root blob beyond int32", lambda o: kv.ControlRoot(o.canvas, 2**31), "ControlRoot"),
    ("Root control and blob", lambda o: kv.ControlRoot(o.panel, 1), "ControlRoot"),
    ("Text child", lambda o: kv.ControlText(o.panel, **{}), ["ControlText::ControlText(Control* Panel)"]),
    ("Text str", lambda o: kv.ControlText(o.panel, "hi"), ["ControlText::ControlText(Control* Panel, const char* hi)"]),
    ("Text str subclass", lambda o: kv.ControlText(o.panel, TextSubclass("sub")),
     ["ControlText::ControlText(Control* Panel, const char* sub)"]),
    ("Text String", lambda o: kv.ControlText(o.panel, text=o.string), ["ControlText::ControlText(Control* Panel, String hi)"]),
    ("Text NUL", lambda o: kv.ControlText(o.panel, "a\0b"), "ControlText"),
    ("Text lone surrogate", lambda o: kv.ControlText(o.panel, "\ud800"), "ControlText"),
    ("Text bytes", lambda o: kv.ControlText(o.panel, b"hi"), "ControlText"),
    ("Rect child", lambda o: kv.ControlRect(o.panel, **{}), ["ControlRect::ControlRect(Control* Panel)"]),
    ("Rect name", lambda o: kv.ControlRect(o.panel, "name"), ["ControlRect::ControlRect(Control* Panel, const char* name)"]),
    ("Rect mode", lambda o: kv.ControlRect(o.panel, kv.CanvasElement.ModeGradient), ["ControlRect::ControlRect(Control* Panel, 11)"]),
    ("Rect mode -1", lambda o: kv.ControlRect(o.panel, mode=-1), ["ControlRect::ControlRect(Control* Panel, 4294967295)"]),
    ("Rect mode low bits", lambda o: kv.ControlRect(o.panel, 2**64 + 5), ["ControlRect::ControlRect(Control* Panel, 5)"]),
    ("Rect canvas", lambda o: kv.ControlRect(o.panel, o.canvas), "ControlRect"),
    ("Grid columns", lambda o: kv.ControlGrid(o.panel, 2), ["ControlGrid::ControlGrid(Control* Panel, 2)"]),
    ("Grid columns -1", lambda o: kv.ControlGrid(o.panel, -1), ["ControlGrid::ControlGrid(Control* Panel, 4294967295)"]),
    ("Grid x alone", lambda o: kv.ControlGrid(o.panel, 2, 1.5), ["ControlGrid::ControlGrid(Control* Panel, 2, 1.5, 0)"]),
    ("Grid too many", lambda o: kv.ControlGrid(o.panel, 2, 1.5, 2.5, 1), "ControlGrid"),
    ("Split int", lambda o: kv.ControlSplit(o.panel, 1), ["ControlSplit::ControlSplit(Control* Panel, 1)"]),
    ("Split keyword", lambda o: kv.ControlSplit(o.panel, vertical=1), ["ControlSplit::ControlSplit(Control* Panel, 1)"]),
    ("Split float", lambda o: kv.ControlSplit(o.panel, 0.25), ["ControlSplit::ControlSplit(Control* Panel, 0.25, 0)"]),
    ("Split float vertical", lambda o: kv.ControlSplit(o.panel, 0.25, 1), ["ControlSplit::ControlSplit(Control* Panel, 0.25, 1)"]),
    ("Split str", lambda o: kv.ControlSplit(o.panel, "x"), "ControlSplit"),
    ("Area columns", lambda o: kv.ControlArea(o.panel, 3), ["ControlArea::ControlArea(Control* Panel, 3)"]),
    ("Area two flags", lambda o: kv.ControlArea(o.panel, 1, 0), ["ControlArea::ControlArea(Control* Panel, 1, 0)"]),
    ("Area spacing", lambda o: kv.ControlArea(o.panel, 3, 1.0, 2.0), ["ControlArea::ControlArea(Control* Panel, 3, 1, 2)"]),
    ("Area flag beyond int32", lambda o: kv.ControlArea(o.panel, 2**31, 0), "ControlArea"),
    ("Panel columns", lambda o: kv.ControlPanel(o.panel, 2), ["ControlPanel::ControlPanel(Control* Panel, 2)"]),
    ("Panel spacing", lambda o: kv.ControlPanel(o.panel, 2, 1.0, 2.0), ["ControlPanel::ControlPanel(Control* Panel, 2, 1, 2)"]),
    ("Panel x alone", lambda o: kv.ControlPanel(o.panel, 2, 1.0), "ControlPanel"),
    ("Dialog child", lambda o: kv.ControlDialog(o.control_window, **{}), ["ControlDialog::ControlDialog(Control* Window)"]),
    ("Dialog x alone", lambda o: kv.ControlDialog(o.panel, 2, 1.0), "ControlDialog"),
    ("Window", lambda o: kv.ControlWindow(o.root, o.window, o.window),
     ["ControlWindow::ControlWindow(ControlRoot* Root, Window valid, Window valid)"]),
    ("Window columns", lambda o: kv.ControlWindow(o.root, o.window, window=o.window, columns=2),
     ["ControlWindow::ControlWindow(ControlRoot* Root, Window valid, Window valid, 2)"]),
    ("Window spacing", lambda o: kv.ControlWindow(o.root, o.window, o.window, 2, 1.0, 2.0),
     ["ControlWindow::ControlWindow(ControlRoot* Root, Window valid, Window valid, 2, 1, 2)"]),
    ("Window keywords only", lambda o: kv.ControlWindow(root=o.root), ["ControlWindow::ControlWindow()"]),
    ("Window other control as root", lambda o: kv.ControlWindow(o.panel, o.window, o.window), "ControlWindow"),
    ("Window window as root", lambda o: kv.ControlWindow(o.window, o.window, o.window), "ControlWindow"),
    ("Window root as window", lambda o: kv.ControlWindow(o.root, o.root, o.window), "ControlWindow"),
)
def test_control_constructors_first_classes(journal, o, call, expected):
    check_form(journal, o, call, expected)


@forms(
    ("Group above", lambda o: kv.ControlGroup(o.panel, 1), ["ControlGroup::ControlGroup(Control* Panel, 1)"]),
    ("Group text", lambda o: kv.ControlGroup(o.panel, "t"), ["ControlGroup::ControlGroup(Control* Panel, const char* t, 0)"]),
    ("Group text int is above", lambda o: kv.ControlGroup(o.panel, "t", 1),
     ["ControlGroup::ControlGroup(Control* Panel, const char* t, 1)"]),
    ("Group columns keyword", lambda o: kv.ControlGroup(o.panel, "t", columns=3),
     ["ControlGroup::ControlGroup(Control* Panel, const char* t, 3, 0)"]),
    ("Group columns", lambda o: kv.ControlGroup(o.panel, "t", 3, 1), ["ControlGroup::ControlGroup(Control* Panel, const char* t, 3, 1)"]),
    ("Group spacing", lambda o: kv.ControlGroup(o.panel, "t", 3, 1.0, 2.0),
     ["ControlGroup::ControlGroup(Control* Panel, const char* t, 3, 1, 2, 0)"]),
    ("Group String", lambda o: kv.ControlGroup(o.panel, o.string, 1), ["ControlGroup::ControlGroup(Control* Panel, String hi, 1)"]),
    ("Group above beyond int32", lambda o: kv.ControlGroup(o.panel, 2**31), "ControlGroup"),
    ("Check text", lambda o: kv.ControlCheck(o.panel, "t"), ["ControlCheck::ControlCheck(Control* Panel, const char* t, 0)"]),
    ("Check checked", lambda o: kv.ControlCheck(o.panel, "t", True), ["ControlCheck::ControlCheck(Control* Panel, const char* t, 1)"]),
    ("Check String", lambda o: kv.ControlCheck(o.panel, o.string), ["ControlCheck::ControlCheck(Control* Panel, String hi, 0)"]),
    ("Check String checked", lambda o: kv.ControlCheck(o.panel, o.string, True),
     ["ControlCheck::ControlCheck(Control* Panel, String hi, 1)"]),
    ("Check checked beyond int32", lambda o: kv.ControlCheck(o.panel, "t", checked=2**40), "ControlCheck"),
    ("Combo child", lambda o: kv.ControlCombo(o.panel, **{}), ["ControlCombo::ControlCombo(Control* Panel)"]),
    ("Combo text", lambda o: kv.ControlCombo(o.panel, "t"), "ControlCombo"),
    ("Tree child", lambda o: kv.ControlTree(o.panel, **{}), ["ControlTree::ControlTree(Control* Panel)"]),
    ("Tree None", lambda o: kv.ControlTree(None), "ControlTree"),
    ("Button text", lambda o: kv.ControlButton(o.panel, "t"), ["ControlButton::ControlButton(Control* Panel, const char* t)"]),
    ("Button String", lambda o: kv.ControlButton(o.panel, o.string), ["ControlButton::ControlButton(Control* Panel, String hi)"]),
    ("Button int text", lambda o: kv.ControlButton(o.panel, 5), "ControlButton"),
    ("Edit text", lambda o: kv.ControlEdit(o.panel, text="t"), ["ControlEdit::ControlEdit(Control* Panel, const char* t)"]),
    ("Edit NUL", lambda o: kv.ControlEdit(o.panel, "a\0b"), "ControlEdit"),
    ("Slider text", lambda o: kv.ControlSlider(o.panel, "t"), ["ControlSlider::ControlSlider(Control* Panel, const char* t)"]),
    ("Slider String", lambda o: kv.ControlSlider(o.panel, o.string), ["ControlSlider::ControlSlider(Control* Panel, String hi)"]),
    ("Slider digits", lambda o: kv.ControlSlider(o.panel, "t", -1), ["ControlSlider::ControlSlider(Control* Panel, const char* t, 4294967295)"]),
    ("Slider digits value", lambda o: kv.ControlSlider(o.panel, "t", 2, 0.5),
     ["ControlSlider::ControlSlider(Control* Panel, const char* t, 2, 0.5)"]),
    ("Slider digits range", lambda o: kv.ControlSlider(o.panel, "t", 2, 0.5, 0, 1),
     ["ControlSlider::ControlSlider(Control* Panel, const char* t, 2, 0.5, 0, 1)"]),
    ("Slider ints are doubles", lambda o: kv.ControlSlider(o.panel, "t", 1, 2, 3),
     ["ControlSlider::ControlSlider(Control* Panel, const char* t, float64_t 1, 2, 3)"]),
    ("Slider beyond double", lambda o: kv.ControlSlider(o.panel, "t", 2**1100 + 5, 0, max=10),
     ["ControlSlider::ControlSlider(Control* Panel, const char* t, uint32_t 5, 0, 10)"]),
    ("Slider float alone", lambda o: kv.ControlSlider(o.panel, "t", 0.5), "ControlSlider"),
    ("Scroll vertical", lambda o: kv.ControlScroll(o.panel, 1), ["ControlScroll::ControlScroll(Control* Panel, 1)"]),
    ("Scroll vertical keyword", lambda o: kv.ControlScroll(o.panel, vertical=1), ["ControlScroll::ControlScroll(Control* Panel, 1)"]),
    ("Scroll value", lambda o: kv.ControlScroll(o.panel, 0.5), ["ControlScroll::ControlScroll(Control* Panel, 0.5, 0)"]),
    ("Scroll ints are doubles", lambda o: kv.ControlScroll(o.panel, 1, 2, 3),
     ["ControlScroll::ControlScroll(Control* Panel, float64_t 1, 2, 3, 0)"]),
    ("Scroll range vertical", lambda o: kv.ControlScroll(o.panel, 1, 2, 3, 1),
     ["ControlScroll::ControlScroll(Control* Panel, float64_t 1, 2, 3, 1)"]),
    ("Scroll beyond double", lambda o: kv.ControlScroll(o.panel, 2**1100 + 5, 1, 2),
     ["ControlScroll::ControlScroll(Control* Panel, uint32_t 5, 1, 2, 0)"]),
    ("Scroll str", lambda o: kv.ControlScroll(o.panel, "x"), "ControlScroll"),
)
def test_control_constructors_text_kinds(journal, o, call, expected):
    check_form(journal, o, call, expected)


@forms(
    ("Canvas()", lambda o: kv.Canvas(), ["Canvas::Canvas()"]),
    ("Canvas keyword only", lambda o: kv.Canvas(parent=o.canvas), ["Canvas::Canvas()"]),
    ("Canvas parent", lambda o: kv.Canvas(o.canvas), ["Canvas::Canvas(Canvas* parent)"]),
    ("Canvas None", lambda o: kv.Canvas(None), "Canvas"),
    ("Canvas int", lambda o: kv.Canvas(1), "Canvas"),
    ("Canvas element", lambda o: kv.Canvas(o.element), "Canvas"),
    ("Element()", lambda o: kv.CanvasElement(x=1), ["CanvasElement::CanvasElement()"]),
    ("Element int", lambda o: kv.CanvasElement(1), "CanvasElement"),
    ("Element element", lambda o: kv.CanvasElement(o.element), "CanvasElement"),
    ("Rect canvas", lambda o: kv.CanvasRect(o.canvas), ["CanvasRect::CanvasRect(Canvas)"]),
    ("Rect radius", lambda o: kv.CanvasRect(o.canvas, 4.0), ["CanvasRect::CanvasRect(Canvas, 4)"]),
    ("Rect radius keyword", lambda o: kv.CanvasRect(o.canvas, radius=4.0), ["CanvasRect::CanvasRect(Canvas, 4)"]),
    ("Rect size", lambda o: kv.CanvasRect(o.canvas, 4.0, kv.Vector2f(1.0, 2.0)), ["CanvasRect::CanvasRect(Canvas, 4, 1 2)"]),
    ("Rect size tuple", lambda o: kv.CanvasRect(o.canvas, 4.0, (1.0, 2.0)), "CanvasRect"),
    ("Rect keywords only", lambda o: kv.CanvasRect(canvas=o.canvas), ["CanvasRect::CanvasRect()"]),
    ("Rect element as canvas", lambda o: kv.CanvasRect(o.element, 4.0), "CanvasRect"),
    ("Text str", lambda o: kv.CanvasText(o.canvas, "hi"), ["CanvasText::CanvasText(Canvas, const char* hi)"]),
    ("Text String", lambda o: kv.CanvasText(o.canvas, o.string), ["CanvasText::CanvasText(Canvas, String hi)"]),
    ("Text None", lambda o: kv.CanvasText(o.canvas, None), "CanvasText"),
    ("Text bytes", lambda o: kv.CanvasText(o.canvas, b"hi"), "CanvasText"),
    ("Mesh mode -1", lambda o: kv.CanvasMesh(o.canvas, -1), ["CanvasMesh::CanvasMesh(Canvas, 4294967295)"]),
    ("Shape cubic 2", lambda o: kv.CanvasShape(o.canvas, 2), ["CanvasShape::CanvasShape(Canvas, 1)"]),
    ("Shape cubic 0", lambda o: kv.CanvasShape(o.canvas, 0), ["CanvasShape::CanvasShape(Canvas, 0)"]),
    ("Strip width", lambda o: kv.CanvasStrip(o.canvas, width=1.5), ["CanvasStrip::CanvasStrip(Canvas, 1.5)"]),
    ("Triangle radius", lambda o: kv.CanvasTriangle(o.canvas, 2), ["CanvasTriangle::CanvasTriangle(Canvas, 2)"]),
    ("Ellipse radius", lambda o: kv.CanvasEllipse(o.canvas, 2.0), ["CanvasEllipse::CanvasEllipse(Canvas, 2)"]),
    ("Ellipse element and radius", lambda o: kv.CanvasEllipse(o.text_element, 2.0), "CanvasEllipse"),
)
def test_canvas_constructors(journal, o, call, expected):
    check_form(journal, o, call, expected)


@pytest.mark.parametrize("texture", TEXTURES)
def test_control_rect_takes_every_texture_of_the_family(journal, o, texture):
    check_form(journal, o, lambda o: kv.ControlRect(o.panel, getattr(kv, texture)()),
               ["ControlRect::ControlRect(Control* Panel, Texture)"])


@pytest.mark.parametrize("name", sorted(LINES))
def test_every_constructor_lists_its_forms(journal, o, name):
    check_form(journal, o, lambda o: getattr(kv, name)(object(), object(), object()), name)


# The conversion: one positional object of a base's family and no keyword dictionary builds the
# kind over the argument's engine object, through the nearest base's part first; an engine object
# of another kind gives an empty handle.
@pytest.mark.parametrize("kind, source, journalled, same", [
    ("ControlRect", "panel", "ControlRect::ControlRect(Control Panel)", True),
    ("ControlPanel", "control_window", "ControlPanel::ControlPanel(ControlRect Window)", True),
    ("ControlPanel", "button", "ControlPanel::ControlPanel(Control Button)", False),
    ("ControlDialog", "control_window", "ControlDialog::ControlDialog(ControlPanel Window)", True),
    ("ControlDialog", "rect", "ControlDialog::ControlDialog(ControlRect Rect)", False),
    ("ControlWindow", "control_window", "ControlWindow::ControlWindow(ControlDialog Window)", True),
    ("ControlWindow", "dialog", "ControlWindow::ControlWindow(ControlDialog Dialog)", False),
    ("ControlWindow", "panel", "ControlWindow::ControlWindow(ControlPanel Panel)", False),
    ("ControlWindow", "rect", "ControlWindow::ControlWindow(ControlRect Rect)", False),
    ("ControlWindow", "button", "ControlWindow::ControlWindow(Control Button)", False),
    ("ControlText", "button", "ControlText::ControlText(Control Button)", True),
    ("ControlButton", "button", "ControlButton::ControlButton(ControlText Button)", True),
    ("ControlButton", "check", "ControlButton::ControlButton(ControlText Check)", False),
    ("ControlButton", "panel", "ControlButton::ControlButton(Control Panel)", False),
    ("ControlCombo", "panel", "ControlCombo::ControlCombo(Control Panel)", False),
    ("ControlRoot", "root", "ControlRoot::ControlRoot(Control Root)", True),
    ("ControlSplit", "panel", "ControlSplit::ControlSplit(Control Panel)", False),
    ("CanvasText", "text_element", "CanvasText::CanvasText(CanvasElement Text)", True),
    ("CanvasRect", "element", "CanvasRect::CanvasRect(CanvasElement Rect)", True),
    ("CanvasEllipse", "text_element", "CanvasEllipse::CanvasEllipse(CanvasElement Text)", False),
])
def test_conversion_from_a_base_family(journal, o, kind, source, journalled, same):
    given = getattr(o, source)
    result, entries = built(journal, o, lambda o: getattr(kv, kind)(given))
    assert type(result) is getattr(kv, kind) and entries == [journalled]
    assert bool(result) == same and result.equalPtr(given) == same
    if same:
        assert result.getInternalPtr() == given.getInternalPtr()
    else:
        assert str(result) == "%s Valid: 0; Owner: 0; Const: 0; Count: 0; Internal: 0x0" % kind


def test_an_empty_keyword_dictionary_takes_the_forms_instead(journal, o):
    result, entries = built(journal, o, lambda o: kv.ControlRect(o.panel, **{}))
    assert entries == ["ControlRect::ControlRect(Control* Panel)"] and not result.equalPtr(o.panel)
    result, entries = built(journal, o, lambda o: kv.ControlSplit(o.panel, vertical=0))
    assert entries == ["ControlSplit::ControlSplit(Control* Panel, 0)"]
    # a canvas is in no control family: the root's own form takes it
    result, entries = built(journal, o, lambda o: kv.ControlRoot(o.canvas))
    assert entries == ["ControlRoot::ControlRoot(Canvas, 0)"]


# ---- objects whose constructor never ran, a second __init__, scripts' subclasses

@pytest.mark.parametrize("name", DERIVED)
def test_an_object_never_constructed_is_refused_everywhere(journal, o, name):
    cls = getattr(kv, name)
    fresh = cls.__new__(cls)
    assert not fresh and str(fresh) == "%s Valid: 0; Owner: 0; Const: 0; Count: 0; Internal: 0x0" % name
    with pytest.raises(ValueError, match=name + " object is not initialized"):
        getattr(fresh, UPCASTS[CHAINS[name][0]])()
    journal.clear()
    # as the argument of a conversion, and as a parent or canvas
    with pytest.raises(ValueError, match=name + " object is not initialized"):
        getattr(kv, name)(fresh)
    if name.startswith("Control"):
        with pytest.raises(ValueError, match=name + " object is not initialized"):
            kv.ControlButton(fresh, "x")
    assert journal.entries() == []


def test_init_again_replaces_the_object_or_keeps_it(journal, o, engine):
    button = kv.ControlButton(o.panel, "a")
    kept = button.getControlText()
    with pytest.raises(TypeError) as raised:
        button.__init__(None)
    assert str(raised.value) == unknown("ControlButton") and button.equalPtr(kept)
    button.__init__(o.check)  # a conversion to an empty handle replaces it too
    assert not button and kept
    button.__init__(o.panel, "b")
    assert button and not button.equalPtr(kept)
    gc.collect()
    before = engine.live_objects()
    for _ in range(20):
        with pytest.raises(TypeError):
            button.__init__(o.panel, 2**31, "x")
        with pytest.raises(TypeError):
            kv.CanvasRect(o.canvas, 4.0, (1.0, 2.0))
    gc.collect()
    assert engine.live_objects() == before


def test_script_subclasses_run_inherited_methods_but_fail_family_tests(journal, o):
    class Label(kv.ControlText):
        pass

    class Element(kv.CanvasElement):
        pass

    label = Label(o.panel, "x")
    # equalPtr is a family test too: the base object takes the subclass's object for another
    assert label and label.equalPtr(label.getControl()) and not label.getControl().equalPtr(label)
    assert kv.Control.getInternalPtr(label) == label.getInternalPtr() and kv.Control.isValidPtr(label)
    element = Element()
    assert element and element.isValidPtr() and type(element.clonePtr()) is kv.CanvasElement
    journal.clear()
    for call, name in [(lambda: kv.ControlButton(label), "ControlButton"), (lambda: kv.ControlText(label), "ControlText"),
                       (lambda: kv.Control(label), "Control"), (lambda: kv.ControlButton(label, "y"), "ControlButton"),
                       (lambda: kv.CanvasRect(element), "CanvasRect"), (lambda: kv.CanvasText(element), "CanvasText")]:
        with pytest.raises(TypeError) as raised:
            call()
        assert str(raised.value) == unknown(name)
    assert journal.entries() == []
    with pytest.raises(TypeError):
        type("Child", (kv.String,), {})
