"""Control, ControlRoot and ControlWindow: their tables and error texts, what the methods hand the engine
and give back, the tree a script builds, the root's style tables, tracked controls and blobs, and the
input a script gives the root reaching the callbacks through update()."""
import io
import os
import subprocess
import sys

import numpy as np
import pytest

import kalvorend as kv
from control_tables import Sentinel, check_refusal, check_tables, raw, texts

C = kv.Control
MAXU32 = 2**32 - 1

METHODS = {
    "Control": (
        "getType n, getTypeName a, isUnknown n, isRoot n, isText n, isRect n, isGrid n, isGroup n, isPanel n, isDialog n, "
        "isWindow n, isCheck n, isCombo n, isButton n, isSlider n, isScroll n, isSplit n, isArea n, isTree n, isEdit n, "
        "setAlign a, getAlign n, hasAlign a, hasAligns a, isSpacer n, setCreated a, isCreated n, setEnabled a, isEnabled n, "
        "wasEnabled n, wasUpdated n, setDisabled a, isDisabled n, getCanvas n, getRoot n, getPanel n, setParent a, getParent n, "
        "isParentEnabled n, isParentDisabled n, addChild a, setChild a, raiseChild a, lowerChild a, removeChild a, "
        "releaseChildren n, findChild a, isChild a, getNumChildren n, getChildren n, getChild a, setSize a, getSize n, "
        "getWidth n, getHeight n, setPosition a, getPosition n, getPositionX n, getPositionY n, setOffset a, getOffset n, "
        "getOffsetX n, getOffsetY n, setMargin a, getMargin n, getRect n, getState n",
        "type align canvas root panel parent num_children size width height position position_x position_y offset offset_x "
        "offset_y margin rect state"),
    "ControlRoot": (
        "getControl n, setViewport a, getViewport n, getFontName n, setFontName a, setFontBlob a, setFontSize a, getFontSize n, "
        "setFontScale a, getFontScale n, setFontStyle a, getFontStyle n, getTextureName n, setTextureName a, setTextureBlob a, "
        "getTextureWidth n, getTextureHeight n, setTextColor a, setTextOffset a, getTextColor a, getTextOffset a, setMeshColor a, "
        "setMeshRegion a, setMeshRegions a, getMeshColor a, getMeshGrid a, getMeshMargin a, getMeshRegion a, setGroupRadius a, "
        "setGroupColor a, getGroupRadius n, getGroupColor n, setPanelRadius a, setPanelColor a, getPanelRadius n, getPanelColor n, "
        "setCheckedColor a, getCheckedColor n, setSplitSize a, getSplitSize n, setMouse a, getMouse n, getMouseButtons n, "
        "getMouseX n, getMouseY n, setMouseAxis a, setMouseAlign a, getMouseAlign n, hasMouseAlign a, hasMouseAligns a, "
        "setKeyboardKey a, getKeyboardKey a, clearCurrentControl n, setCurrentControl a, getCurrentControl n, "
        "isCurrentControl n, getControlGrab n, clearFocusedControl n, setFocusedControl a, getFocusedControl n, "
        "isFocusedControl n, clearMouseControl n, setMouseControl a, getMouseControl n, isMouseControl n, clearInputControl n, "
        "setInputControl a, getInputControl n, isInputControl n, clearModalControl n, setModalControl a, getModalControl n, "
        "isModalControl n, setOverlayOrder a, getOverlayOrder n, update a, setCopyText a, getPasteText n, setCopyCallback a, "
        "setPasteCallback a",
        "viewport font_name font_size font_scale font_style texture_name texture_width texture_height group_radius group_color "
        "panel_radius panel_color checked_color split_size mouse mouse_buttons mouse_x mouse_y mouse_align current_control "
        "control_grab focused_control mouse_control input_control modal_control overlay_order paste_text"),
    "ControlWindow": ("getControlDialog n, getParentWindow n, getDialogWindow n", "parent_window dialog_window"),
}

ALIGN, ALIGNS = ["(Control.Align align) -> bool"], ["(Control.Align aligns) -> bool"]
GEOMETRY = ["(float32_t x, float32_t y, float32_t z) -> void"]
TEXTS = {
    "Control": {
        "getTypeName": ["(Control.Type type) -> const char*", "(void) -> const char*"],
        "setAlign": ["(Control.Align align) -> void"], "hasAlign": ALIGN, "hasAligns": ALIGNS,
        "setCreated": ["(bool created) -> void"], "setEnabled": ["(bool enabled) -> void"],
        "setDisabled": ["(bool disabled) -> void"], "setParent": ["(Control parent) -> uint32_t"],
        "addChild": ["(Control child) -> uint32_t"], "setChild": ["(uint32_t index, Control child) -> Control"],
        "raiseChild": ["(Control child) -> bool"], "lowerChild": ["(Control child) -> bool"],
        "removeChild": ["(Control child) -> bool"], "findChild": ["(const Control child) -> uint32_t"],
        "isChild": ["(const Control child, bool hierarchy) -> bool"],
        "getChild": ["(uint32_t index) -> const Control", "(uint32_t index) -> Control"],
        "setSize": ["(float32_t width, float32_t height) -> void", "(const Vector2f size) -> void"],
        "setPosition": GEOMETRY + ["(const Vector3f position) -> void"],
        "setOffset": GEOMETRY + ["(const Vector3f offset) -> void"],
        "setMargin": ["(float32_t left, float32_t right, float32_t bottom, float32_t top) -> void",
                      "(float32_t horizontal, float32_t vertical) -> void", "(float32_t value) -> void",
                      "(const Rect margin) -> void"],
    },
    "ControlRoot": {
        "setViewport": ["(uint32_t width, uint32_t height) -> void", "(float32_t width, float32_t height) -> void",
                        "(const Viewport viewport) -> void"],
        "setFontName": ["(const char* name) -> void", "(const String name) -> void"],
        "setFontBlob": ["(const uint8_t(*)[256] blob, const char* name) -> bool"],
        "setFontSize": ["(uint32_t size, bool update) -> bool"], "setFontScale": ["(uint32_t scale, bool update) -> bool"],
        "setFontStyle": ["(const FontStyle style, bool update) -> bool"],
        "setTextureName": ["(const char* name, uint32_t width, uint32_t height, float32_t border) -> bool",
                           "(const String name, uint32_t width, uint32_t height, float32_t border) -> bool"],
        "setTextureBlob": ["(const uint8_t(*)[256] blob, const char* name, uint32_t width, uint32_t height, float32_t border) -> bool"],
        "setTextColor": ["(Control.Type type, Control.State state, const Color color) -> void"],
        "setTextOffset": ["(Control.Type type, Control.State state, const Vector3f offset) -> void"],
        "getTextColor": ["(Control.Type type, Control.State state) -> const Color"],
        "getTextOffset": ["(Control.Type type, Control.State state) -> const Vector3f"],
        "setMeshColor": ["(Control.Mesh mesh, Control.State state, const Color color) -> void"],
        "setMeshRegion": ["(Control.Mesh mesh, const Rect grid, const Rect region, const Vector2f border) -> void"],
        "setMeshRegions": ["(Control.Mesh mesh, const Rect grid, const Rect regions, const Vector2f border) -> void"],
        "getMeshColor": ["(Control.Mesh mesh, Control.State state) -> uint32_t"],
        "getMeshGrid": ["(Control.Mesh mesh) -> const Rect"], "getMeshMargin": ["(Control.Mesh mesh) -> const Rect"],
        "getMeshRegion": ["(Control.Mesh mesh, Control.State state) -> const Rect"],
        "setGroupRadius": ["(float32_t radius) -> void"], "setGroupColor": ["(const Color color) -> void"],
        "setPanelRadius": ["(float32_t radius) -> void"], "setPanelColor": ["(const Color color) -> void"],
        "setCheckedColor": ["(const Color color) -> void"], "setSplitSize": ["(float32_t size) -> void"],
        "setMouse": ["(int32_t x, int32_t y, Control.Button buttons) -> void",
                     "(float32_t x, float32_t y, Control.Button buttons) -> void"],
        "setMouseAxis": ["(Control.Axis axis, float32_t delta) -> void"],
        "setMouseAlign": ["(Control.Align align, bool clear) -> void"], "hasMouseAlign": ALIGN, "hasMouseAligns": ALIGNS,
        "setKeyboardKey": ["(uint32_t key, uint32_t code, bool value) -> bool"],
        "getKeyboardKey": ["(uint32_t key, bool clear) -> bool"],
        "setCurrentControl": ["(Control control, bool grab) -> void"],
        "setFocusedControl": ["(Control control) -> void"], "setMouseControl": ["(Control control) -> void"],
        "setInputControl": ["(Control control) -> void"], "setModalControl": ["(Control control) -> void"],
        "setOverlayOrder": ["(int32_t order) -> void"], "update": ["(uint32_t scale, int32_t order) -> bool"],
        "setCopyText": ["(const char* text) -> void", "(const String text) -> void"],
        "setCopyCallback": ["(const ControlRoot.CopyCallback func) -> void"],
        "setPasteCallback": ["(const ControlRoot.PasteCallback func) -> void"],
    },
}

CONSTANTS = (
    [(name, i) for i, name in enumerate(
        "TypeUnknown TypeRoot TypeText TypeRect TypeGrid TypeGroup TypePanel TypeDialog TypeWindow TypeCheck TypeCombo "
        "TypeButton TypeSlider TypeScroll TypeSplit TypeArea TypeTree TypeEdit NumTypes".split())] +
    [(name, i) for i, name in enumerate("StateUnknown StateNormal StateFocused StatePressed StateDisabled NumStates".split())] +
    [(name, i) for i, name in enumerate(
        "MeshCheck MeshButton MeshSliderLine MeshHScrollLine MeshVScrollLine MeshSliderHandle MeshHScrollHandle "
        "MeshVScrollHandle MeshBackground MeshSelection MeshBorder MeshFrame NumMeshes".split())] +
    [("AlignNone", 0), ("AlignLeft", 1), ("AlignRight", 2), ("AlignBottom", 4), ("AlignTop", 8), ("AlignCenterX", 16),
     ("AlignCenterY", 32), ("AlignExpandX", 64), ("AlignExpandY", 128), ("AlignOverlap", 256), ("AlignSpacer", 512),
     ("AlignAspect", 1024), ("AlignLeftBottom", 5), ("AlignLeftTop", 9), ("AlignRightBottom", 6), ("AlignRightTop", 10),
     ("AlignCenter", 48), ("AlignExpand", 192), ("NumAligns", 11)] +
    [("ButtonNone", 0), ("ButtonLeft", 1), ("ButtonLeft2", 2), ("ButtonRight", 4), ("ButtonRight2", 8),
     ("ButtonMiddle", 16), ("ButtonMiddle2", 32), ("NumButtons", 6)] +
    [(name, i) for i, name in enumerate("AxisUnknown AxisX AxisY AxisZ AxisW NumAxes".split())] +
    [(name, 128 + i) for i, name in enumerate(
        "KeyNone KeyTab KeyBackspace KeyDelete KeyInsert KeyReturn KeyPrior KeyNext KeyEnd KeyHome KeyUp KeyDown KeyLeft "
        "KeyRight KeyShift KeyCtrl KeyAlt KeyCmd NumKeys".split())])

# every control class, in the order of the type numbers of their engine controls
KINDS = ["Control", "ControlRoot", "ControlText", "ControlRect", "ControlGrid", "ControlGroup", "ControlPanel", "ControlDialog",
         "ControlWindow", "ControlCheck", "ControlCombo", "ControlButton", "ControlSlider", "ControlScroll", "ControlSplit",
         "ControlArea", "ControlTree", "ControlEdit"]
KIND_TESTS = ["isUnknown", "isRoot", "isText", "isRect", "isGrid", "isGroup", "isPanel", "isDialog", "isWindow", "isCheck",
              "isCombo", "isButton", "isSlider", "isScroll", "isSplit", "isArea", "isTree", "isEdit"]


def as_control(obj):
    """A Control object over the engine control of an object of any control class."""
    root = kv.ControlRoot()
    root.setModalControl(obj)
    return root.getModalControl()


@pytest.fixture
def canvas():
    return kv.Canvas()


@pytest.fixture
def root(canvas):
    """A root on the canvas, its viewport 800 by 600."""
    made = kv.ControlRoot(canvas)
    made.setViewport(800, 600)
    return made


def placed(parent, x, y, width, height, kind=kv.ControlRect):
    """A rectangle (of mode 0), or a panel or dialog (of one column) under the parent, at a place and
    of a size."""
    control = kind(parent, 0 if kind is kv.ControlRect else 1)
    part = as_control(control)
    part.setPosition(x, y)
    part.setSize(width, height)
    return control


# ---- tables and texts

@pytest.mark.parametrize("name", sorted(METHODS))
def test_tables(name):
    cls = getattr(kv, name)
    check_tables(cls, *METHODS[name], cls())


def test_control_names_and_constants():
    names = [name for name in vars(C) if not name.startswith("__")]
    assert len(names) == 187
    assert [(name, getattr(C, name)) for name in names[-90:]] == CONSTANTS
    # every kind finds them through its bases
    assert kv.ControlButton.AlignCenter == 48 and kv.ControlWindow.KeyNone == 128 and kv.ControlGroup.StatePressed == 3
    assert not hasattr(kv.ControlDialog(), "getParentWindow") and not hasattr(kv.ControlRoot, "parent_window")


@pytest.mark.parametrize("cls, method, lines", texts(TEXTS))
def test_error_texts(cls, method, lines):
    check_refusal(getattr(kv, cls)(), cls, method, lines)


# ---- Control

def test_type_names_on_both_paths():
    slider = kv.ControlSlider()
    assert slider.getTypeName() == "Slider" and kv.ControlRoot().getTypeName(C.TypeSlider) == "Slider"
    assert slider.getTypeName(type=C.TypeEdit) == "Edit" and slider.getTypeName(C.NumTypes) == ""
    # keywords other than the type are not looked at on the second path
    assert slider.getTypeName(kind=3) == "Slider"


@pytest.mark.parametrize("index, name", list(enumerate(KINDS)))
def test_kind_tests_ask_the_engine_control(index, name):
    control = as_control(getattr(kv, name)())
    assert type(control) is C and control.getType() == index
    answers = [getattr(control, test)() for test in KIND_TESTS]
    assert answers == [int(i == index) for i in range(len(KIND_TESTS))] and all(type(answer) is int for answer in answers)


def test_alignment_flags_and_spacers():
    control, button = C(), kv.ControlButton()
    control.setAlign(C.AlignCenterX)
    assert (control.hasAlign(C.AlignCenter), control.hasAligns(C.AlignCenter)) == (1, 0)
    assert (control.hasAlign(0), control.hasAligns(0), control.hasAligns(C.AlignCenterX)) == (0, 1, 1)
    # all 32 bits reach the engine, which keeps to its alignments
    control.setAlign(-1)
    assert control.getAlign() == C.AlignCenterX
    assert control.isSpacer() == 0
    control.setAlign(C.AlignSpacer)
    button.setAlign(C.AlignSpacer)
    assert (control.isSpacer(), button.isSpacer(), button.align) == (1, 0, C.AlignSpacer)


@pytest.mark.parametrize("value, expected", [(True, 1), (2, 1), (-1, 1), (0, 0), (False, 0)])
def test_flags_take_ints_and_give_ints(value, expected):
    control = C()
    for setter, getter in [("setEnabled", "isEnabled"), ("setDisabled", "isDisabled"), ("setCreated", "isCreated")]:
        getattr(control, setter)(value)
        assert getattr(control, getter)() == expected and type(getattr(control, getter)()) is int


@pytest.mark.parametrize("wrong", [1.5, 2**31, "1", None])
def test_a_flag_is_an_int32(wrong):
    with pytest.raises(TypeError, match="Control::setEnabled"):
        C().setEnabled(wrong)


def test_parents_pass_on_their_state():
    parent, child = C(), C()
    parent.addChild(child)
    assert (child.isParentEnabled(), child.isParentDisabled(), child.state) == (1, 0, C.StateNormal)
    parent.setEnabled(0)
    parent.setDisabled(1)
    assert (child.isParentEnabled(), child.isParentDisabled(), child.state, child.isEnabled()) == (0, 1, C.StateDisabled, 1)


def test_geometry_forms():
    control = C()
    control.setPosition(1, 2)
    assert raw(control.position) == raw(kv.Vector3f(1, 2, 0))
    control.setOffset(x=3, y=4)
    control.setPosition(kv.Vector3f(5, 6, 7))
    assert raw(control.offset) == raw(kv.Vector3f(3, 4, 0)) and raw(control.position) == raw(kv.Vector3f(5, 6, 7))
    control.setSize(10, 20)
    assert (control.width, control.height, control.position_x, control.offset_y) == (10.0, 20.0, 5.0, 4.0)
    control.setSize(size=kv.Vector2f(30, 40))
    assert raw(control.size) == raw(kv.Vector2f(30, 40))
    # before any layout the rectangle is the position and the size
    assert raw(control.rect) == raw(kv.Rect(5, 35, 6, 46))
    for args, margin in [((5,), (5, 5, 5, 5)), ((1, 2), (1, 1, 2, 2)), ((1, 2, 3, 4), (1, 2, 3, 4)), ((kv.Rect(4, 3, 2, 1),), (4, 3, 2, 1))]:
        control.setMargin(*args)
        assert raw(control.margin) == raw(kv.Rect(*margin))
    with pytest.raises(TypeError, match="setPosition"):
        control.setPosition((1, 2, 3))
    with pytest.raises(TypeError, match="setMargin"):
        control.setMargin(1, 2, 3)


def test_results_are_of_the_declared_class(root, canvas):
    dialog = kv.ControlDialog(root, 1)
    button = kv.ControlButton(dialog, "ok")
    parent = as_control(button).getParent()
    assert type(parent) is C and parent.isDialog() == 1 and parent.equalPtr(dialog)
    assert type(parent.getParent()) is C and parent.getParent().equalPtr(root)
    for obj in (button, parent, root):
        assert type(kv.Control.getRoot(as_control(obj))) is kv.ControlRoot and as_control(obj).root.equalPtr(root)
        assert type(as_control(obj).canvas) is kv.Canvas and as_control(obj).canvas.equalPtr(canvas)
    # the nearest panel above, a dialog here
    panel = as_control(button).getPanel()
    assert type(panel) is kv.ControlPanel and panel.equalPtr(dialog)
    lone = C()
    assert not lone.getParent() and not lone.root and not lone.panel and not lone.canvas and lone.getChildren() == ()


def test_children_come_as_new_control_objects(root):
    kinds = [kv.ControlButton(root, "a"), kv.ControlSlider(root, "b"), kv.ControlDialog(root, 1)]
    first, second = root.getChildren(), as_control(root).getChildren()
    assert [type(child) for child in first] == [C, C, C]
    assert [child.getInternalPtr() for child in first] == [child.getInternalPtr() for child in second] == [k.getInternalPtr() for k in kinds]
    assert all(a is not b for a, b in zip(first, second))
    assert [child.getTypeName() for child in first] == ["Button", "Slider", "Dialog"]
    assert type(root.getChild(1)) is C and root.getChild(1).isSlider() and not root.getChild(3)


class ScriptText(kv.ControlText):
    pass


@pytest.mark.parametrize("wrong", [None, 5, "button", ScriptText(), kv.Canvas()], ids=["None", "int", "str", "subclass", "Canvas"])
def test_a_control_argument_is_an_object_of_a_control_class(wrong):
    control = C()
    for method in ("addChild", "setParent", "removeChild", "findChild", "isChild"):
        with pytest.raises(TypeError) as raised:
            getattr(control, method)(wrong)
        assert str(raised.value).startswith("Control::%s(): unknown arguments:\n" % method)
    with pytest.raises(ValueError, match="Control object is not initialized"):
        control.addChild(C.__new__(C))
    assert control.getNumChildren() == 0
    for accepted in (kv.ControlText(), kv.ControlWindow(), C()):
        assert control.addChild(accepted) == control.getNumChildren() - 1


# ---- the tree

def shape(control, names):
    """The tree below a control as nested (name, children) pairs, named by the engine objects."""
    return [(names[child.getInternalPtr()], shape(child, names)) for child in control.getChildren()]


def test_tree_operations(root):
    panel = kv.ControlPanel(root, 1)
    a, b, c = kv.ControlRect(panel, 0), kv.ControlButton(panel, "b"), C(as_control(panel))
    dialog = kv.ControlDialog(root, 1)
    names = {obj.getInternalPtr(): name for name, obj in [("panel", panel), ("a", a), ("b", b), ("c", c), ("dialog", dialog)]}
    assert shape(root, names) == [("panel", [("a", []), ("b", []), ("c", [])]), ("dialog", [])]
    P = as_control(panel)
    assert (P.raiseChild(a), P.lowerChild(c)) == (1, 1)
    assert [name for name, _ in shape(panel.getControlRect().getControl(), names)] == ["c", "b", "a"]
    assert (P.findChild(a), P.findChild(dialog), P.isChild(a), root.isChild(a)) == (2, MAXU32, 1, 0)
    assert (root.isChild(a, 1), root.isChild(child=a, hierarchy=1), P.isChild(root, 1)) == (1, 1, 0)
    # the dialog takes c's place, from the root; c leaves the tree
    replaced = P.setChild(0, dialog)
    assert type(replaced) is C and replaced.equalPtr(c) and not as_control(c).getParent()
    assert shape(root, names) == [("panel", [("dialog", []), ("b", []), ("a", [])])]
    assert (P.removeChild(b), P.removeChild(b), P.getNumChildren()) == (1, 0, 2)
    assert as_control(b).setParent(dialog) == 0 and as_control(b).parent.equalPtr(dialog)
    # no control becomes its own ancestor, and a root is nobody's child
    assert P.setParent(b) == MAXU32 and as_control(dialog).addChild(root) == MAXU32
    assert shape(root, names) == [("panel", [("dialog", [("b", [])]), ("a", [])])]
    assert not P.setChild(5, c) and P.getNumChildren() == 2
    P.releaseChildren()
    assert shape(root, names) == [("panel", [])] and not as_control(a).parent


# A chain of controls, each the only child of the one before, cycling through the kinds that lay
# their children out each in their own way; a button with a text at the bottom. The update lays the
# chain out, hit tests down to the button and finds it by its text for the window script's click.
DEEP_CHAIN = """
import sys
import kalvorend as kv

depth, end = int(sys.argv[1]), sys.argv[2]
root = kv.ControlRoot(kv.Canvas())
root.setViewport(100, 100)
kinds = [lambda p: kv.Control(p, 10.0, 10.0), lambda p: kv.ControlPanel(p, 1), lambda p: kv.ControlSplit(p, False),
         lambda p: kv.ControlArea(p, 1), lambda p: kv.ControlGroup(p, "g", False), lambda p: kv.ControlGrid(p, 2)]
c = root
for level in range(depth):
    c = kinds[level % len(kinds)](c)
leaf = kv.ControlButton(c, "leaf")
clicks = []
leaf.setClickedCallback(lambda button: clicks.append(button.text))
assert leaf.getRoot().equalPtr(root) and root.isChild(leaf, True) and not leaf.isChild(root, True)
root.setMouse(1, 1, 0)
window = kv.Window()
assert window.create("chain") and window.run(lambda: root.update() and False)
assert clicks == ["leaf"] and root.getMouseControl().equalPtr(leaf), (clicks, root.getMouseControl().getTypeName())
r = leaf.getRect()
assert (r.left, r.right, r.bottom, r.top) == (0, 32, 0, 16)
del c, leaf
if end == "destroyPtr":
    root.destroyPtr()
elif end == "releaseChildren":
    root.releaseChildren()
del root
print("released")
"""


@pytest.mark.parametrize("end", ["drop the root", "destroyPtr", "releaseChildren"])
def test_a_deep_chain_is_laid_out_hit_and_released(tmp_path, end):
    """Far deeper than the machine stack would take one frame a level, in a child so a crash fails
    only this test."""
    script = tmp_path / "chain.script"
    script.write_text("0 click leaf\n")
    env = dict(os.environ, KALVOREN_WINDOW_SCRIPT=str(script))
    done = subprocess.run([sys.executable, "-X", "faulthandler", "-c", DEEP_CHAIN, "100000", end], env=env,
                          capture_output=True, text=True, timeout=600)
    assert (done.returncode, done.stdout, done.stderr[-2000:]) == (0, "released\n", "")

def test_style_tables_keep_to_their_ranges(root):
    red, green = kv.Color(1, 0, 0, 1), kv.Color(0, 1, 0, 1)
    root.setTextColor(C.TypeButton, C.StateFocused, red)
    root.setTextOffset(type=C.TypeEdit, state=C.StateDisabled, offset=kv.Vector3f(1, 2, 3))
    root.setMeshColor(C.MeshFrame, C.StatePressed, green)
    assert raw(root.getTextColor(C.TypeButton, C.StateFocused)) == raw(red)
    assert raw(root.getTextOffset(C.TypeEdit, C.StateDisabled)) == raw(kv.Vector3f(1, 2, 3))
    assert root.getMeshColor(C.MeshFrame, C.StatePressed) == green.getRGBAu8()
    default_color, default_mesh = root.getTextColor(C.TypeText, C.StateNormal), root.getMeshColor(C.MeshCheck, C.StateNormal)
    # numbers past their ranges are written nowhere and read as the default
    for type_, state in [(C.NumTypes, 0), (0, C.NumStates), (-1, 1), (1, 2**32 + 5)]:
        root.setTextColor(type_, state, red)
        assert raw(root.getTextColor(type_, state)) == raw(default_color)
    # numbers arrive modulo 2**32
    root.setTextColor(1, 2**32 + 1, red)
    assert raw(root.getTextColor(1, 1)) == raw(red)
    root.setMeshColor(C.NumMeshes, 0, red)
    assert root.getMeshColor(C.NumMeshes, 0) == default_mesh and raw(root.getMeshRegion(C.NumMeshes, 9)) == raw(kv.Rect())
    root.setMeshRegions(C.MeshButton, kv.Rect(0, 1, 0, 1), kv.Rect(0, 40, 0, 10), kv.Vector2f(2, 3))
    assert [root.getMeshRegion(C.MeshButton, state).left for state in range(5)] == [0, 0, 10, 20, 30]
    assert raw(root.getMeshMargin(C.MeshButton)) == raw(kv.Rect(2, 2, 3, 3))
    root.setMeshRegion(mesh=C.MeshCheck, grid=kv.Rect(0, 1, 0, 1), region=kv.Rect(5, 6, 7, 8), border=kv.Vector2f(0, 0))
    assert raw(root.getMeshRegion(C.MeshCheck, C.StatePressed)) == raw(kv.Rect(5, 6, 7, 8))
    root.setMouseAxis(C.NumAxes, 1.0)
    for setter, value in [("setGroupRadius", 6.0), ("setPanelRadius", 7.0), ("setSplitSize", 9.0)]:
        getattr(root, setter)(value)
    root.setGroupColor(red), root.setPanelColor(green), root.setCheckedColor(red)
    assert (root.group_radius, root.panel_radius, root.split_size) == (6.0, 7.0, 9.0)
    assert [raw(c) for c in (root.group_color, root.panel_color, root.checked_color)] == [raw(red), raw(green), raw(red)]


def test_fonts_textures_and_viewports(root):
    for args in [(800, 600), (800.0, 600.0), (800, 600.5), (kv.Viewport(0, 0, 800, 600),)]:
        root.setViewport(*args)
        assert (root.viewport.width, root.viewport.height) == (800, args[1] if len(args) == 2 else 600)
    root.setViewport(width=640, height=480)
    assert (root.viewport.width, root.viewport.height) == (640, 480)
    assert (root.setFontSize(12), root.font_size, root.setFontScale(2), root.font_scale) == (1, 12, 1, 2)
    # a negative size arrives modulo 2**32, which the engine refuses
    assert (root.setFontSize(-1), root.font_size) == (0, 12)
    style = root.getFontStyle()
    style.size = 30
    assert root.font_size == 12 and root.setFontStyle(style, 1) == 1 and root.font_size == 30
    root.setFontName("sans")
    root.setFontName(kv.String("serif"))
    assert root.font_name == "serif"
    assert root.setTextureName("skin") == 1 and (root.texture_name, root.texture_width) == ("skin", 0.0)
    assert root.setTextureName(kv.String("other"), 64, 32, 1.5) == 1 and (root.texture_width, root.texture_height) == (64.0, 32.0)
    with pytest.raises(TypeError, match="setCopyText"):
        root.setCopyText("a\0b")
    root.setOverlayOrder(-3)
    assert root.overlay_order == -3


def png(width, height):
    from PIL import Image
    data = io.BytesIO()
    Image.new("RGBA", (width, height), (255, 0, 0, 255)).save(data, "PNG")
    return data.getvalue()


@pytest.mark.parametrize("make", [bytes, bytearray, memoryview, lambda data: np.frombuffer(data, np.uint8)],
                         ids=["bytes", "bytearray", "memoryview", "numpy"])
def test_blobs_are_whole_rows_of_bytes(root, journal, make):
    image = png(16, 8)
    rows = (len(image) + 255) // 256
    blob = make(image + bytes(rows * 256 - len(image)))
    assert root.setTextureBlob(blob, "skin") == 1
    # the engine has the rows; a size of 0 is the texture's own
    assert (root.texture_name, root.texture_width, root.texture_height) == ("skin", 16.0, 8.0)
    assert "ControlRoot::setTextureBlob(blob, skin, 0, 0, 0, %d)" % rows in journal.entries()
    assert root.setFontBlob(blob, name="face") == 0
    assert "ControlRoot::setFontBlob(blob, face, %d)" % rows in journal.entries()


def test_a_blob_of_another_kind_or_length_is_refused(root, journal):
    for wrong in ["text", None, [0] * 256, kv.Blob(), memoryview(bytearray(512))[::2]]:
        for method in ("setFontBlob", "setTextureBlob"):
            with pytest.raises(TypeError, match=method):
                getattr(root, method)(wrong)
    for size in (0, 255, 300):
        with pytest.raises(ValueError, match="whole rows of 256 bytes, not %d bytes" % size):
            root.setFontBlob(bytes(size))
    assert not [entry for entry in journal.entries() if "Blob(" in entry]


def test_tracked_controls(root):
    button = kv.ControlButton(root, "ok")
    for slot in ("Current", "Focused", "Mouse", "Input", "Modal"):
        setter, getter, test, clear = ("%s%sControl" % (verb, slot) for verb in ("set", "get", "is", "clear"))
        assert getattr(root, test)() == 0 and not getattr(root, getter)()
        getattr(root, setter)(button)
        got = getattr(root, getter)()
        assert type(got) is C and got.equalPtr(button) and getattr(root, test)() == 1
        assert getattr(root, slot.lower() + "_control").equalPtr(button)
        with pytest.raises(TypeError, match=setter):
            getattr(root, setter)(None)
        assert getattr(root, getter)().equalPtr(button)
        getattr(root, clear)()
        assert getattr(root, test)() == 0 and type(getattr(root, getter)()) is C
    root.setCurrentControl(button)
    assert root.getControlGrab() == 0
    root.setCurrentControl(control=button, grab=1)
    assert root.control_grab == 1 and as_control(button).state == C.StatePressed


def test_mouse_and_keys(root):
    root.setMouse(10, 20, C.ButtonLeft | C.ButtonRight)
    assert (root.mouse_x, root.mouse_y, root.mouse_buttons) == (10.0, 20.0, 5)
    root.setMouse(10.5, 20, 0)
    assert raw(root.mouse) == raw(kv.Vector2f(10.5, 20))
    root.setMouseAlign(C.AlignLeft)
    root.setMouseAlign(C.AlignTop, 0)
    assert root.mouse_align == C.AlignLeftTop and (root.hasMouseAlign(0), root.hasMouseAligns(0)) == (0, 1)
    root.setMouseAlign(C.AlignRight)
    assert root.mouse_align == C.AlignRight
    assert (root.setKeyboardKey(C.KeyShift, 0, 1), root.setKeyboardKey(C.NumKeys, 0, 1)) == (1, 0)
    assert (root.getKeyboardKey(C.KeyShift), root.getKeyboardKey(C.KeyShift, 1), root.getKeyboardKey(C.KeyShift)) == (1, 1, 0)
    assert root.getKeyboardKey(C.NumKeys) == 0


# ---- input through update()

def recorder(events, name, target=None):
    def record(*args):
        events.append((name,) + tuple(type(arg).__name__ if hasattr(arg, "getInternalPtr") else arg for arg in args))
        if target is not None:
            assert args[0].getInternalPtr() == target.getInternalPtr()
    return record


def watch(rect, events, label):
    rect.setPressedCallback(recorder(events, label + " pressed", rect))
    rect.setReleasedCallback(recorder(events, label + " released", rect))
    rect.setClickedCallback(recorder(events, label + " clicked", rect))
    rect.setClicked2Callback(recorder(events, label + " clicked2", rect))
    rect.setClickedRightCallback(recorder(events, label + " right", rect))


def test_a_scripted_interaction_reaches_the_callbacks(root):
    events = []
    button = placed(root, 100, 200, 80, 24)
    other = placed(root, 300, 200, 80, 24, kv.ControlPanel)
    watch(button, events, "button")
    watch(other, events, "other")
    steps = [
        ((110, 210, C.ButtonLeft), [("button pressed", "ControlRect", 10.0, 10.0)]),
        ((120, 212, C.ButtonLeft), []),
        ((125, 214, 0), [("button released", "ControlRect", 25.0, 14.0), ("button clicked", "ControlRect")]),
        # a drag from the button to the panel: the button hears its press and release, nobody a click
        ((101, 201, C.ButtonLeft), [("button pressed", "ControlRect", 1.0, 1.0)]),
        ((310, 220, C.ButtonLeft), []),
        ((320, 221, 0), [("button released", "ControlRect", 220.0, 21.0)]),
        # a panel's callbacks receive a ControlRect; second and right clicks
        ((305, 205, C.ButtonLeft2), [("other clicked2", "ControlRect")]),
        ((305, 205, C.ButtonRight), [("other right", "ControlRect")]),
        ((0, 0, C.ButtonLeft), []),
        ((0, 0, 0), []),
    ]
    root.update()
    for (x, y, buttons), expected in steps:
        root.setMouse(x, y, buttons)
        del events[:]
        root.update()
        assert events == expected, (x, y, buttons)
        if expected[:1] == [("button pressed", "ControlRect", 10.0, 10.0)]:
            assert root.getCurrentControl().equalPtr(button) and root.control_grab == 1
            assert as_control(button).state == C.StatePressed
    assert not root.isMouseControl() and not root.isCurrentControl()
    # clicks that the control does not take
    button.setCallback(0)
    for buttons in (C.ButtonLeft, 0):
        root.setMouse(110, 210, buttons)
        root.update()
    assert events == []


def test_copy_and_paste_go_through_the_callbacks(root):
    seen = []
    root.setCopyCallback(lambda owner, text: seen.append(("copy", type(owner).__name__, owner.equalPtr(root), text)))
    root.setPasteCallback(lambda owner: seen.append(("paste", type(owner).__name__)) or "pasted \u00e9")
    root.setCopyText("copied")
    root.setKeyboardKey(C.KeyCtrl, 0, 1)
    root.setKeyboardKey(ord("c"), ord("c"), 1)
    root.setKeyboardKey(ord("v"), ord("v"), 1)
    assert seen == [] and root.paste_text == ""
    root.update()
    assert seen == [("copy", "ControlRoot", True, "copied"), ("paste", "ControlRoot")]
    assert root.getPasteText() == "pasted \u00e9"
    # without Ctrl a c is a c
    root.setKeyboardKey(C.KeyCtrl, 0, 0)
    root.setKeyboardKey(ord("c"), ord("c"), 1)
    root.update()
    assert len(seen) == 2
    for setter in ("setCopyCallback", "setPasteCallback"):
        with pytest.raises(TypeError, match=setter):
            getattr(root, setter)(None)


def test_a_dragged_dialog_moves_and_tells(root):
    dialog = placed(root, 100, 100, 200, 100, kv.ControlDialog)
    updates = []
    dialog.setUpdatedCallback(lambda d: updates.append((type(d).__name__, d.getControlPanel().getControlRect().getControl().rect.left)))
    root.update()
    assert updates == [("ControlDialog", 100.0)] and dialog.isUpdated() == 1
    root.update()
    assert len(updates) == 1 and dialog.isUpdated() == 0
    for x, y, buttons in [(150, 150, C.ButtonLeft), (180, 130, C.ButtonLeft), (180, 130, 0)]:
        root.setMouse(x, y, buttons)
        root.update()
    control = as_control(dialog)
    assert updates[-1] == ("ControlDialog", 130.0) and (control.position_x, control.position_y) == (130.0, 80.0)
    assert raw(dialog.mouse_position) == raw(kv.Vector2f(50, 50)) and control.wasUpdated() == 0


# Callbacks that take apart what is calling them, during the update that calls them.
ACTIONS = {
    "destroy itself": lambda root, rect, dialog, canvas: rect.destroyPtr(),
    "destroy the root": lambda root, rect, dialog, canvas: root.destroyPtr(),
    "release the tree": lambda root, rect, dialog, canvas: root.releaseChildren(),
    "update again": lambda root, rect, dialog, canvas: root.update(),
    "build the root anew": lambda root, rect, dialog, canvas: root.__init__(canvas),
    "clear the handles": lambda root, rect, dialog, canvas: (rect.clearPtr(), root.clearPtr()),
    "destroy the dialog": lambda root, rect, dialog, canvas: dialog.destroyPtr(),
    "leave the tree": lambda root, rect, dialog, canvas: root.removeChild(rect),
}


@pytest.mark.parametrize("action", sorted(ACTIONS))
def test_callbacks_may_take_apart_what_calls_them(root, canvas, action):
    rect = placed(root, 10, 10, 50, 50)
    dialog = placed(root, 300, 300, 10, 10, kv.ControlDialog)
    calls = []

    def act(*args):
        calls.append(args[0])
        ACTIONS[action](root, rect, dialog, canvas)
        return "text"

    for setter in ("setPressedCallback", "setReleasedCallback", "setClickedCallback"):
        getattr(rect, setter)(act)
    dialog.setUpdatedCallback(act)
    root.setCopyCallback(act)
    root.setPasteCallback(act)
    for buttons in (C.ButtonLeft, 0):
        root.setMouse(20, 20, buttons)
        root.update()
    for key in (C.KeyCtrl, ord("c"), ord("v")):
        root.setKeyboardKey(key, key, 1)
    root.update()
    assert calls and all(type(arg) in (kv.ControlRect, kv.ControlDialog, kv.ControlRoot) for arg in calls)
    root.update()


# ---- the window control

def test_window_control_windows():
    root, parent, window = kv.ControlRoot(), kv.Window(), kv.Window()
    control = kv.ControlWindow(root, parent, window)
    first, second = control.getParentWindow(), control.parent_window
    assert type(first) is kv.Window and first is not second and first.equalPtr(parent) and second.equalPtr(parent)
    assert control.getDialogWindow().equalPtr(window) and control.dialog_window.equalPtr(window)
    assert control.getControlDialog().getControlPanel().getControlRect().getControl().getParent().equalPtr(root)
    assert not kv.ControlWindow().parent_window
