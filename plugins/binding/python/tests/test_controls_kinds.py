"""The text control kinds: ControlText and the button, check box, tree, combo box, slider, scroll bar,
group and edit field over it. Their tables in registration order, the TypeError text of every method
that takes arguments, one table of calls per class with what the engine kept (read back through the
getters and properties, the callbacks or the journal), the bad input each refuses or ignores, and
one scripted interaction per behaving control, checked through its callbacks."""
import ctypes
import sys

import pytest

import kalvorend as kv
from control_tables import check_refusal, check_tables, codes, refusal

NONE = 2**32 - 1
KINDS = ["ControlButton", "ControlCheck", "ControlCombo", "ControlEdit", "ControlGroup", "ControlScroll", "ControlSlider",
         "ControlTree"]


STYLES = "setStrokeStyle a, getStrokeStyleConst n, getStrokeStyle n, setGradientStyle a, getGradientStyleConst n, getGradientStyle n"
STYLE_PROPERTIES = "stroke_style_const stroke_style gradient_style_const gradient_style"
TABLES = {
    "ControlText": (
        "getControl n, setMode a, getMode n, setPipeline a, getPipeline n, setColor a, getColor n, setFilter a, getFilter n, "
        "setAnisotropy a, getAnisotropy n, setBlend a, getBlendOp n, getBlendSrcFunc n, getBlendDestFunc n, setFontName a, "
        "getFontName n, setFontColor a, getFontColor n, setFontSize a, getFontSize n, setFontStyle a, getFontStyleConst n, "
        "getFontStyle n, setFontAlign a, getFontAlign n, hasFontAlign a, hasFontAligns a, setText a, getText n, getCanvasText n",
        "mode pipeline color filter anisotropy blend_op blend_src_func blend_dest_func font_name font_color font_size "
        "font_style_const font_style font_align text canvas_text", []),
    "ControlButton": (
        "getControlText n, setBackground a, getBackground n, setButtonMode a, getButtonMode n, setButtonRadius a, getButtonRadius n, "
        "setButtonColor a, getButtonColor n, " + STYLES + ", setPressedCallback a, isPressed n, setReleasedCallback a, "
        "isReleased n, setClickedCallback a, isClicked n, getCanvasRect n, getCanvasMesh n",
        "background button_mode button_radius button_color " + STYLE_PROPERTIES + " canvas_rect canvas_mesh", []),
    "ControlCheck": (
        "getControlText n, setCheckText a, getCheckText n, setCheckColor a, getCheckColor n, setCheckedColor a, getCheckedColor n, "
        "switchChecked a, setChecked a, isChecked n, setClickedCallback a, isClicked n, getCanvasMesh n",
        "check_text check_color checked_color canvas_mesh", []),
    "ControlCombo": (
        "getControlText n, setTextEnabled a, isTextEnabled n, setMultiSelection a, isMultiSelection n, setComboText a, "
        "getComboText n, setComboColor a, getComboColor n, setItemsSpacing a, getItemsSpacing n, clearItems n, addItem a, "
        "removeItem a, getNumItems n, switchItemSelected a, setItemSelected a, isItemSelected a, setItemText a, getItemText a, "
        "findItemText a, setItemColor a, getItemColor a, setCurrentIndex a, setCurrentText a, getCurrentIndex n, "
        "getCurrentText n, setClickedCallback a, isClicked n, setChangedCallback a, isChanged n, getCanvasMesh n",
        "combo_text combo_color items_spacing num_items current_index current_text canvas_mesh", []),
    "ControlSlider": (
        "getControlText n, setConstrained a, isConstrained n, setTextEnabled a, isTextEnabled n, setSliderColor a, "
        "getSliderColor n, setDigits a, getDigits n, setStep a, getStep n, setBase a, getBase n, setFormat a, getFormat n, "
        "setValue a, getValue a, getValuef32 a, getValueu32 a, getValuei32 a, setRange a, getMinRange a, getMaxRange a, "
        "setHandleSize a, getHandleSize n, setFormatCallback a, setPressedCallback a, isPressed n, setReleasedCallback a, "
        "isReleased n, setClickedCallback a, setClicked2Callback a, setClickedRightCallback a, isClicked n, "
        "setChangedCallback a, isChanged a, getCanvasMesh n",
        "slider_color digits step base format value valuef32 valueu32 valuei32 min_range max_range handle_size canvas_mesh", []),
    "ControlScroll": (
        "getControlText n, setVertical a, isHorizontal n, isVertical n, setPrevText a, getPrevText n, setNextText a, "
        "getNextText n, setScrollColor a, getScrollColor n, setStep a, getStep n, setValue a, getValue n, setFrame a, "
        "getFrame n, setRange a, getRange n, setFrameAlign a, getFrameAlign n, hasFrameAlign a, hasFrameAligns a, "
        "setClickedCallback a, isClicked n, setChangedCallback a, isChanged a, getCanvasMesh n",
        "prev_text next_text scroll_color step value frame range frame_align canvas_mesh", []),
    "ControlTree": (
        "getControlText n, setSelectable a, isSelectable n, setMultiSelection a, isMultiSelection n, setFoldedText a, "
        "getFoldedText n, setExpandedText a, getExpandedText n, setTexture a, getTexture n, setTextureName a, "
        "getTextureName n, setTextureGrid a, getTextureRows n, getTextureColumns n, clearItems n, addItem a, removeItem a, "
        "viewItem a, getNumItems n, getItem a, switchItemHidden a, setItemHidden a, isItemHidden a, switchItemExpanded a, "
        "setItemExpanded a, isItemExpanded a, switchItemSelected a, setItemSelected a, isItemSelected a, setItemParent a, "
        "getItemParent a, isItemParent a, addItemChild a, removeItemChild a, addItemChildren a, removeItemChildren a, "
        "findItemChild a, isItemChild a, getNumItemChildren a, getItemChild a, getItemChildren a, setItemText a, "
        "getItemText a, findItemText a, setItemColor a, getItemColor a, setItemTexture a, getItemTextureRow a, "
        "getItemTextureColumn a, setItemData a, getItemData a, setCurrentItem a, getCurrentItem n, getCurrentText n, "
        "setSelection n, clearSelection n, inverseSelection n, getNumSelectedItems n, getSelectedItem a, "
        "getSelectedItems n, setChangedCallback a, setDraggedCallback a, setDroppedCallback a, setClickedCallback a, "
        "setClicked2Callback a, setClickedRightCallback a, setExpandedCallback a, setSelectedCallback a",
        "folded_text expanded_text texture texture_name texture_rows texture_columns num_items current_item current_text "
        "num_selected_items", []),
    "ControlGroup": (
        "getControlText n, setAbove a, isAbove n, isBelow n, setFoldable a, isFoldable n, setExpanded a, isExpanded n, "
        "setBackground a, getBackground n, setGroupRadius a, getGroupRadius n, setGroupColor a, getGroupColor n, " + STYLES +
        ", setFoldedText a, getFoldedText n, setExpandedText a, getExpandedText n, setColumns a, getColumns n, setSpacing a, "
        "getSpacing n, setColumnRatio a, getColumnRatio a, getControlsSize n, setClickedCallback a, isClicked n, "
        "getCanvasRect n",
        "background group_radius group_color " + STYLE_PROPERTIES + " folded_text expanded_text columns spacing controls_size "
        "canvas_rect", []),
    "ControlEdit": (
        "getControlText n, setFrame a, getFrame n, setBackground a, getBackground n, setEditColor a, getEditColor n, "
        "setEditMode a, getEditMode n, setPasswordCode a, getPasswordCode n, getNumCodes n, getCodes n, setCurrentIndex a, "
        "getCurrentIndex n, getSelectionIndex n, setSelection a, clearSelection n, getSelectedText n, updateKeyboard a, "
        "setClickedCallback a, isClicked n, setChangedCallback a, isChanged n, setReturnedCallback a, isReturned n, "
        "getCanvasMesh n",
        "frame background edit_color edit_mode password_code num_codes codes current_index selection_index selected_text canvas_mesh",
        [("EditModeText", 0), ("EditModePassword", 1), ("EditModeNumber", 2), ("EditModeSigned", 3), ("EditModeUnsigned", 4),
         ("EditModeHexadecimal", 5)]),
}


# ---- the lines of every method that takes arguments, in trial order; a callback setter is named by its type

TEXT = ["(const char* text) -> void", "(const String text) -> void"]
COLOR = ["(const Color color) -> void"]
STYLE_LINES = {"setStrokeStyle": ["(const StrokeStyle style) -> void"], "setGradientStyle": ["(const GradientStyle style) -> void"]}
ITEM = {result: ["(uint32_t item) -> " + result] for result in ("uint32_t", "bool", "String", "const Color", "void*", "void", "Array<uint32_t>")}
CHILD = {result: ["(uint32_t item, uint32_t child) -> " + result] for result in ("void", "uint32_t", "bool")}
ITEM_STATE = "(uint32_t item, bool children) -> bool"
ALIGNS = {"any": ["(Control.Align align) -> bool"], "all": ["(Control.Align aligns) -> bool"]}
EXPONENT = {result: ["(bool exponent) -> " + result] for result in ("float64_t", "float32_t", "uint32_t", "int32_t")}
LINES = {
    "ControlText": {
        "setMode": ["(CanvasElement.Mode mode) -> void"],
        "setPipeline": ["(Pipeline pipeline, const CanvasElement.DrawCallback func) -> void", "(Pipeline pipeline) -> void"],
        "setColor": ["(float32_t r, float32_t g, float32_t b, float32_t a) -> void"] + COLOR,
        "setFilter": ["(Sampler.Filter filter) -> void"],
        "setAnisotropy": ["(uint32_t anisotropy) -> void"],
        "setBlend": ["(Pipeline.BlendOp op, Pipeline.BlendFunc src, Pipeline.BlendFunc dest) -> void"],
        "setFontName": ["(const char* name) -> void", "(const String name) -> void"],
        "setFontColor": COLOR,
        "setFontSize": ["(uint32_t size) -> bool"],
        "setFontStyle": ["(const FontStyle style) -> bool"],
        "setFontAlign": ["(Control.Align align) -> void"],
        "hasFontAlign": ALIGNS["any"], "hasFontAligns": ALIGNS["all"],
        "setText": TEXT,
    },
    "ControlButton": dict(STYLE_LINES, **{
        "setBackground": ["(bool background) -> void"],
        "setButtonMode": ["(CanvasElement.Mode mode) -> void"],
        "setButtonRadius": ["(float32_t radius) -> void"],
        "setButtonColor": COLOR,
        "setPressedCallback": "PressedCallback", "setReleasedCallback": "ReleasedCallback", "setClickedCallback": "ClickedCallback",
    }),
    "ControlCheck": {
        "setCheckText": TEXT, "setCheckColor": COLOR, "setCheckedColor": COLOR,
        "switchChecked": ["(bool callback) -> bool"],
        "setChecked": ["(bool checked, bool callback) -> void"],
        "setClickedCallback": "ClickedCallback",
    },
    "ControlCombo": {
        "setTextEnabled": ["(bool enabled) -> void"],
        "setMultiSelection": ["(bool multi_selection) -> void"],
        "setComboText": TEXT, "setComboColor": COLOR,
        "setItemsSpacing": ["(float32_t spacing) -> void"],
        "addItem": ["(uint32_t index, const char* text) -> void", "(uint32_t index, const String text) -> void",
                    "(const char* text) -> uint32_t", "(const String text) -> uint32_t"],
        "removeItem": ["(uint32_t index) -> void"],
        "switchItemSelected": ["(uint32_t index) -> bool"], "isItemSelected": ["(uint32_t index) -> bool"],
        "setItemSelected": ["(uint32_t index, bool selected) -> void"],
        "setItemText": ["(uint32_t index, const char* text) -> void", "(uint32_t index, const String text) -> void"],
        "getItemText": ["(uint32_t index) -> String"],
        "findItemText": ["(const char* text) -> uint32_t", "(const String text) -> uint32_t"],
        "setItemColor": ["(uint32_t index, const Color color) -> void"],
        "getItemColor": ["(uint32_t index) -> const Color"],
        "setCurrentIndex": ["(uint32_t index, bool callback) -> void"],
        "setCurrentText": ["(const char* text, bool callback) -> bool", "(const String text, bool callback) -> bool"],
        "setClickedCallback": "ClickedCallback", "setChangedCallback": "ChangedCallback",
    },
    "ControlSlider": {
        "setConstrained": ["(bool contrained) -> void"],
        "setTextEnabled": ["(bool enabled) -> void"],
        "setSliderColor": COLOR,
        "setDigits": ["(uint32_t digits) -> void"],
        "setStep": ["(float64_t step) -> void"], "setBase": ["(float64_t base) -> void"],
        "setFormat": ["(const char* format) -> void", "(const String format) -> void"],
        "setValue": ["(float64_t value, bool callback, bool exponent) -> void"],
        "getValue": EXPONENT["float64_t"], "getValuef32": EXPONENT["float32_t"], "getValueu32": EXPONENT["uint32_t"],
        "getValuei32": EXPONENT["int32_t"], "getMinRange": EXPONENT["float64_t"], "getMaxRange": EXPONENT["float64_t"],
        "setRange": ["(float64_t min, float64_t max, bool exponent) -> void"],
        "setHandleSize": ["(float32_t size) -> void"],
        "setFormatCallback": "FormatCallback", "setPressedCallback": "PressedCallback", "setReleasedCallback": "ReleasedCallback",
        "setClickedCallback": "ClickedCallback", "setClicked2Callback": "ClickedCallback", "setClickedRightCallback": "ClickedCallback",
        "setChangedCallback": "ChangedCallback",
        "isChanged": ["(bool clear) -> bool"],
    },
    "ControlScroll": {
        "setVertical": ["(bool vertical, bool text) -> void"],
        "setPrevText": TEXT, "setNextText": TEXT, "setScrollColor": COLOR,
        "setStep": ["(float64_t step) -> void"],
        "setValue": ["(float64_t value, bool callback) -> void"],
        "setFrame": ["(float64_t frame) -> void"], "setRange": ["(float64_t range) -> void"],
        "setFrameAlign": ["(Control.Align align) -> void"],
        "hasFrameAlign": ALIGNS["any"], "hasFrameAligns": ALIGNS["all"],
        "setClickedCallback": "ClickedCallback", "setChangedCallback": "ChangedCallback",
        "isChanged": ["(bool clear) -> bool"],
    },
    "ControlTree": {
        "setSelectable": ["(bool selectable) -> void"],
        "setMultiSelection": ["(bool multi_selection) -> void"],
        "setFoldedText": TEXT, "setExpandedText": TEXT,
        "setTexture": ["(Texture texture, uint32_t rows, uint32_t columns) -> void"],
        "setTextureName": ["(const char* name, uint32_t rows, uint32_t columns) -> void",
                           "(const String name, uint32_t rows, uint32_t columns) -> void"],
        "setTextureGrid": ["(uint32_t rows, uint32_t columns) -> void"],
        "addItem": ["(const char* text, uint32_t parent, bool expanded) -> uint32_t",
                    "(const String text, uint32_t parent, bool expanded) -> uint32_t"],
        "removeItem": ["(uint32_t item, bool children) -> void"],
        "viewItem": ITEM["void"],
        "getItem": ["(uint32_t index) -> uint32_t"], "getSelectedItem": ["(uint32_t index) -> uint32_t"],
        "switchItemHidden": [ITEM_STATE], "switchItemExpanded": [ITEM_STATE], "switchItemSelected": [ITEM_STATE],
        "setItemHidden": ["(uint32_t item, bool hidden, bool children) -> void"],
        "setItemExpanded": ["(uint32_t item, bool expanded, bool children) -> void"],
        "setItemSelected": ["(uint32_t item, bool selected, bool children) -> void"],
        "isItemHidden": ITEM["bool"], "isItemExpanded": ITEM["bool"], "isItemSelected": ITEM["bool"],
        "setItemParent": ["(uint32_t item, uint32_t parent) -> void"],
        "getItemParent": ITEM["uint32_t"],
        "isItemParent": ["(uint32_t item, uint32_t parent, bool hierarchy) -> bool"],
        "addItemChild": CHILD["void"], "removeItemChild": CHILD["void"],
        "addItemChildren": ["(uint32_t item, Array<uint32_t> children) -> void"],
        "removeItemChildren": ["(uint32_t item, Array<uint32_t> children) -> void"],
        "findItemChild": CHILD["uint32_t"], "isItemChild": CHILD["bool"],
        "getNumItemChildren": ITEM["uint32_t"],
        "getItemChild": ["(uint32_t item, uint32_t index) -> uint32_t"],
        "getItemChildren": ITEM["Array<uint32_t>"],
        "setItemText": ["(uint32_t item, const char* text) -> void", "(uint32_t item, const String text) -> void"],
        "getItemText": ITEM["String"],
        "findItemText": ["(const char* text) -> uint32_t", "(const String text) -> uint32_t"],
        "setItemColor": ["(uint32_t item, const Color color) -> void"],
        "getItemColor": ITEM["const Color"],
        "setItemTexture": ["(uint32_t item, uint32_t row, uint32_t column) -> void"],
        "getItemTextureRow": ITEM["uint32_t"], "getItemTextureColumn": ITEM["uint32_t"],
        "setItemData": ["(uint32_t item, void* data) -> void"],
        "getItemData": ITEM["void*"],
        "setCurrentItem": ["(uint32_t item, bool select, bool view, bool callback) -> void"],
        "setChangedCallback": "ChangedCallback", "setDraggedCallback": "DraggedCallback", "setDroppedCallback": "DroppedCallback",
        "setClickedCallback": "ClickedCallback", "setClicked2Callback": "ClickedCallback", "setClickedRightCallback": "ClickedCallback",
        "setExpandedCallback": "ExpandedCallback", "setSelectedCallback": "SelectedCallback",
    },
    "ControlGroup": dict(STYLE_LINES, **{
        "setAbove": ["(bool above, bool text) -> void"],
        "setFoldable": ["(bool foldable) -> void"], "setExpanded": ["(bool expanded) -> void"],
        "setBackground": ["(bool background) -> void"],
        "setGroupRadius": ["(float32_t radius) -> void"],
        "setGroupColor": COLOR,
        "setFoldedText": TEXT, "setExpandedText": TEXT,
        "setColumns": ["(uint32_t columns) -> void"],
        "setSpacing": ["(float32_t x, float32_t y) -> void", "(const Vector2f spacing) -> void"],
        "setColumnRatio": ["(uint32_t index, float32_t ratio) -> void"],
        "getColumnRatio": ["(uint32_t index) -> float32_t"],
        "setClickedCallback": "ClickedCallback",
    }),
    "ControlEdit": {
        "setFrame": ["(bool frame) -> void"], "setBackground": ["(bool background) -> void"],
        "setEditColor": COLOR,
        "setEditMode": ["(ControlEdit.EditMode mode) -> void"],
        "setPasswordCode": ["(uint32_t code) -> void"],
        "setCurrentIndex": ["(uint32_t index, uint32_t selection_index) -> void"],
        "setSelection": ["(bool current, bool changed) -> void"],
        "updateKeyboard": ["(ControlRoot root, uint32_t key, uint32_t code) -> bool"],
        "setClickedCallback": "ClickedCallback", "setChangedCallback": "ChangedCallback", "setReturnedCallback": "ReturnedCallback",
    },
}


def lines(name, method):
    given = LINES[name][method]
    if isinstance(given, str):
        return ["(const %s.%s func) -> void" % (name, given)]
    return given


def unknown(name, method):
    return refusal(name, method, lines(name, method))


@pytest.mark.parametrize("name", sorted(TABLES))
def test_methods_properties_and_constants_in_order(name):
    cls = getattr(kv, name)
    methods, properties, constants = TABLES[name]
    check_tables(cls, methods, properties, cls())
    assert [(key, value) for key, value in vars(cls).items() if type(value) is int] == constants
    # every method that takes arguments has its lines here
    assert sorted(method for method, code in codes(methods) if code == "a") == sorted(LINES[name])


@pytest.mark.parametrize("name, method", [(name, method) for name in sorted(LINES) for method in LINES[name]])
def test_every_method_lists_its_forms(name, method):
    check_refusal(getattr(kv, name)(), name, method, lines(name, method))


def test_methods_without_arguments_refuse_one():
    for name, (methods, _, _) in TABLES.items():
        control = getattr(kv, name)()
        for method, code in codes(methods):
            if code == "n":
                with pytest.raises(TypeError, match="takes no arguments"):
                    getattr(control, method)(1)


# ---- calls and what the engine kept

class Objects:
    """A root with one control of each kind under it, a tree and a combo box with items, and a
    record of the callbacks the calls run."""

    def __init__(self):
        self.canvas = kv.Canvas()
        self.root = kv.ControlRoot(self.canvas)
        self.text = kv.ControlText(self.root, "t")
        self.button = kv.ControlButton(self.root, "b")
        self.check = kv.ControlCheck(self.root, "c")
        # a control alone would be the conversion from the Control family, and keywords alone take
        # "(void)": an empty keyword dictionary makes the parent the form's
        self.tree = kv.ControlTree(self.root, **{})
        # a (0) holds b (1) and c (2, folded); d (3) stands alone
        for text, parent, expanded in [("a", NONE, 1), ("b", 0, 1), ("c", 0, 0), ("d", NONE, 1)]:
            self.tree.addItem(text, parent, expanded)
        self.combo = kv.ControlCombo(self.root, **{})
        for text in "abc":
            self.combo.addItem(text)
        self.slider = kv.ControlSlider(self.root, "s", 2, 0.0, 0.0, 100.0)
        self.scroll = kv.ControlScroll(self.root, 0.0, 10.0, 100.0)
        self.group = kv.ControlGroup(self.root, "g")
        self.edit = kv.ControlEdit(self.root, "hello")
        self.string = kv.String("str")
        self.calls = []

    def record(self, name):
        """A callable that notes its call: the name, then the classes of the objects and the numbers."""
        def callback(*args):
            self.calls.append((name,) + tuple(type(arg).__name__ if hasattr(arg, "equalPtr") else arg for arg in args))
        return callback

    def answer(self, value):
        return lambda *args: value


@pytest.fixture
def o():
    return Objects()


FIELDS = {kv.Color: "r g b a", kv.Vector2f: "x y", kv.StrokeStyle: "width color_r color_g color_b color_a",
          kv.GradientStyle: "radius length color_0_r color_1_b", kv.FontStyle: "size scale color_r"}


def plain(value):
    """Values as tuples of their fields, so a table can state them."""
    if type(value) in FIELDS:
        return tuple(plain(getattr(value, field)) for field in FIELDS[type(value)].split())
    if isinstance(value, (tuple, list)):
        return type(value)(plain(item) for item in value)
    return value


def color(*rgba):
    return "kv.Color(%s)" % ", ".join(str(value) for value in rgba)


# (control, statements, what is read afterwards, what it gives); c is the control, o the objects
CALLS = [
    # the text control, and through it every kind
    ("text", "c.setMode(kv.CanvasElement.ModeGradient)", "c.getMode(), c.mode", (11, 11)),
    ("text", "c.setFilter(kv.Sampler.FilterPoint)", "c.getFilter(), c.filter", (kv.Sampler.FilterPoint,) * 2),
    ("text", "c.setAnisotropy(8)", "c.getAnisotropy(), c.anisotropy", (8, 8)),
    ("text", "c.setBlend(kv.Pipeline.BlendOpMax, dest=kv.Pipeline.BlendFuncOne, src=kv.Pipeline.BlendFuncZero)",
     "c.blend_op, c.blend_src_func, c.getBlendDestFunc()", (kv.Pipeline.BlendOpMax, kv.Pipeline.BlendFuncZero, kv.Pipeline.BlendFuncOne)),
    ("text", "c.setFontName('mono')", "c.getFontName(), c.font_name", ("mono", "mono")),
    ("text", "c.setFontName(o.string)", "c.font_name", "str"),
    ("text", "c.setFontColor(%s)" % color(0, 0.5, 1, 1), "c.getFontColor(), c.font_color", ((0.0, 0.5, 1.0, 1.0),) * 2),
    ("text", "r = c.setFontSize(24)", "r, c.getFontSize(), c.font_size", (1, 24, 24)),
    ("text", "s = c.getFontStyle(); s.size = 30; r = c.setFontStyle(s)", "r, c.font_size",
     (1, 30)),
    # a style read is a copy until it is set again
    ("text", "s = c.getFontStyle(); s.size = 99", "c.font_size, c.font_style_const.size", (16, 16)),
    ("text", "r = c.setFontSize(0)", "r, c.font_size", (0, 16)),
    ("text", "c.setFontAlign(kv.Control.AlignCenterX)", "c.font_align, c.hasFontAlign(kv.Control.AlignCenter), "
     "c.hasFontAligns(kv.Control.AlignCenter), c.hasFontAlign(0), c.hasFontAligns(0), c.hasFontAlign(-1)", (16, 1, 0, 0, 1, 1)),
    # all 32 bits are no set of alignments: the engine keeps what it had
    ("text", "c.setFontAlign(kv.Control.AlignLeft); c.setFontAlign(-1)", "c.getFontAlign()", 1),
    ("text", "c.setText('abc')", "c.getText(), c.text", ("abc", "abc")),
    ("text", "c.setText(text='h\u00e9\U0001F600')", "c.text", "h\u00e9\U0001F600"),
    ("text", "c.setText(o.string)", "c.text", "str"),
    ("text", "c.setColor(1, 0, 0, 1)", "c.getColor(), c.color", ((1.0, 0.0, 0.0, 1.0),) * 2),
    ("text", "c.setColor(r=0, g=1, b=0, a=0.5)", "c.color", (0.0, 1.0, 0.0, 0.5)),
    ("text", "c.setColor(%s)" % color(0, 0, 1, 1), "c.color", (0.0, 0.0, 1.0, 1.0)),
    ("text", "p = kv.D3D12Pipeline(); c.setPipeline(p)", "type(c.getPipeline()).__name__, c.pipeline.equalPtr(p)", ("Pipeline", True)),
    ("text", "p = kv.FUPipeline(); c.setPipeline(func=o.answer(True), pipeline=p)", "c.pipeline.equalPtr(p)", True),
    ("text", "", "type(c.canvas_text).__name__, c.getCanvasText() is c.getCanvasText(), "
     "c.getCanvasText().equalPtr(c.canvas_text)", ("CanvasText", False, True)),
    ("button", "c.setText('OK')", "kv.ControlText.getText(c), c.text", ("OK", "OK")),
    # the button
    ("button", "c.setBackground(0)", "c.getBackground(), c.background", (0, 0)),
    ("button", "c.setButtonMode(3)", "c.getButtonMode(), c.button_mode", (3, 3)),
    ("button", "c.setButtonRadius(2.5)", "c.getButtonRadius(), c.button_radius", (2.5, 2.5)),
    ("button", "c.setButtonColor(%s)" % color(0.25, 0.5, 0.75, 1), "c.button_color", (0.25, 0.5, 0.75, 1.0)),
    # the button's colour takes a Color only; the four floats are the text's colour
    ("button", "kv.ControlText.setColor(c, 1, 0, 0, 1)", "c.color, c.button_color", ((1.0, 0.0, 0.0, 1.0), (1.0,) * 4)),
    ("button", "s = kv.StrokeStyle(); s.width = 3; c.setStrokeStyle(s)", "c.stroke_style.width, c.getStrokeStyleConst().width", (3.0, 3.0)),
    ("button", "g = kv.GradientStyle(); g.radius = 5; c.setGradientStyle(g)", "c.gradient_style.radius, c.gradient_style_const.radius",
     (5.0, 5.0)),
    ("button", "c.getStrokeStyle().width = 7", "c.stroke_style.width", 0.0),
    ("button", "", "c.isPressed(), c.isReleased(), c.isClicked()", (0, 0, 0)),
    ("button", "", "type(c.canvas_rect).__name__, type(c.getCanvasMesh()).__name__", ("CanvasRect", "CanvasMesh")),
    # the check box
    ("check", "c.setCheckText('Enabled')", "c.getCheckText(), c.check_text", ("Enabled", "Enabled")),
    ("check", "c.setCheckText(o.string)", "c.check_text", "str"),
    ("check", "c.setCheckColor(%s); c.setCheckedColor(%s)" % (color(1, 0, 0, 1), color(0, 1, 0, 1)), "c.check_color, c.checked_color",
     ((1.0, 0.0, 0.0, 1.0), (0.0, 1.0, 0.0, 1.0))),
    ("check", "c.setClickedCallback(o.record('clicked')); r = c.switchChecked()", "r, c.isChecked(), o.calls", (1, 1, [])),
    ("check", "c.setClickedCallback(o.record('clicked')); r = c.switchChecked(True)", "r, o.calls", (1, [("clicked", "ControlCheck")])),
    ("check", "c.setClickedCallback(o.record('clicked')); c.switchChecked(callback=1); r = c.switchChecked(True)",
     "r, len(o.calls)", (0, 2)),
    ("check", "c.setClickedCallback(o.record('clicked')); c.setChecked(True)", "c.isChecked(), o.calls", (1, [])),
    ("check", "c.setClickedCallback(o.record('clicked')); c.setChecked(checked=1, callback=1)", "c.isChecked(), o.calls",
     (1, [("clicked", "ControlCheck")])),
    ("check", "", "type(c.canvas_mesh).__name__, c.isClicked()", ("CanvasMesh", 0)),
    # the tree's item model
    ("tree", "", "c.num_items, c.getItemParent(0), c.getItemParent(1), c.isItemExpanded(0), c.isItemExpanded(2)", (4, NONE, 0, 1, 0)),
    ("tree", "r = c.addItem('e')", "r, c.getItemParent(r), c.isItemExpanded(r)", (4, NONE, 1)),
    ("tree", "r = c.addItem('e', expanded=0)", "c.getItemParent(r), c.isItemExpanded(r)", (NONE, 0)),
    ("tree", "r = c.addItem(text='e', parent=3)", "c.getItemParent(r), c.getItemChildren(3)", (3, (4,))),
    ("tree", "r = c.addItem(o.string, 1)", "c.getItemText(r), c.getItemParent(r)", ("str", 1)),
    ("tree", "", "c.getItemChildren(0), c.getNumItemChildren(0), c.getItemChild(0, 1), c.findItemChild(0, 2), "
     "c.isItemChild(0, 1), c.isItemChild(3, 1)", ((1, 2), 2, 2, 1, 1, 0)),
    ("tree", "", "c.getItemChildren(3), c.getItemChildren(99), c.getSelectedItems()", ((), (), ())),
    ("tree", "c.setItemParent(2, 1)", "c.getItemParent(2), c.isItemParent(2, 0), c.isItemParent(2, 0, True), c.getItemChildren(0)",
     (1, 0, 1, (1,))),
    ("tree", "c.addItemChildren(3, [1, 2])", "c.getItemChildren(3), c.getItemChildren(0)", ((1, 2), ())),
    ("tree", "c.removeItemChildren(0, (2,)); c.addItemChild(3, 0)", "c.getItemParent(2), c.getItemChildren(3)", (NONE, (0,))),
    ("tree", "c.addItemChildren(0, []); c.removeItemChild(0, 1)", "c.getItemChildren(0)", (2,)),
    ("tree", "c.addItemChildren(3, [NONE, 2, 7])", "c.getItemChildren(3)", (2,)),
    ("tree", "c.setItemText(1, 'B'); c.setItemText(2, o.string)", "c.getItemText(1), c.findItemText('B'), c.findItemText(o.string), "
     "c.findItemText('none')", ("B", 1, 2, NONE)),
    ("tree", "c.setItemColor(1, %s)" % color(0, 0, 0, 1), "c.getItemColor(1), c.getItemColor(2)", ((0.0, 0.0, 0.0, 1.0), (1.0,) * 4)),
    ("tree", "c.setItemTexture(1, 2)", "c.getItemTextureRow(1), c.getItemTextureColumn(1)", (2, 0)),
    ("tree", "c.setItemTexture(1, 2, column=3)", "c.getItemTextureColumn(1)", 3),
    # the data is an address the tree keeps for the script: every int a getter gives can go back
    ("tree", "c.setItemData(1, -1)", "c.getItemData(1), c.getItemData(2)", (2**64 - 1, 0)),
    ("tree", "c.setItemData(1, 2**64 - 1); c.setItemData(2, -2**63)", "c.getItemData(1), c.getItemData(2)", (2**64 - 1, 2**63)),
    ("tree", "c.setItemHidden(1, True)", "c.isItemHidden(1), c.switchItemHidden(1), c.isItemHidden(1)", (1, 0, 0)),
    ("tree", "c.setItemExpanded(0, False)", "c.isItemExpanded(0), c.isItemExpanded(1)", (0, 1)),
    ("tree", "c.setItemExpanded(0, False, True)", "c.isItemExpanded(1), c.switchItemExpanded(0, children=1), c.isItemExpanded(2)", (0, 1, 1)),
    ("tree", "c.setItemSelected(0, True, True)", "c.getSelectedItems(), c.num_selected_items, c.getSelectedItem(2), c.getSelectedItem(3)",
     ((0, 1, 2), 3, 2, NONE)),
    ("tree", "c.setSelection(); c.switchItemSelected(2)", "c.getSelectedItems(), c.isItemSelected(2)", ((0, 1, 3), 0)),
    ("tree", "c.setItemSelected(1, 1); c.inverseSelection()", "c.getSelectedItems()", (0, 2, 3)),
    ("tree", "c.setSelection(); c.clearSelection()", "c.getNumSelectedItems()", 0),
    ("tree", "c.setChangedCallback(o.record('changed')); c.setCurrentItem(1)",
     "c.getCurrentItem(), c.current_item, c.current_text, c.isItemSelected(1), o.calls", (1, 1, "b", 0, [])),
    ("tree", "c.setChangedCallback(o.record('changed')); c.setSelectedCallback(o.record('selected')); "
     "c.setCurrentItem(2, select=1, callback=1)", "c.isItemSelected(2), o.calls",
     (1, [("changed", "ControlTree", 2), ("selected", "ControlTree")])),
    ("tree", "c.removeItem(0)", "c.num_items, c.getItemParent(0), c.getItemText(0), c.getItemParent(2), c.getItemText(2)",
     (3, NONE, "b", NONE, "d")),
    ("tree", "c.removeItem(0, True)", "c.num_items, c.getItemText(0)", (1, "d")),
    ("tree", "c.clearItems()", "c.num_items, c.current_item", (0, NONE)),
    # item numbers by the full uint32 range, taken modulo 2**32
    ("tree", "", "c.getItem(1), c.getItem(-1), c.getItem(NONE), c.getItem(2**32 + 1), c.getItem(2**64 + 3)", (1, NONE, NONE, 1, 3)),
    ("tree", "c.setTexture(kv.VKTexture(), 2, 3)", "type(c.getTexture()).__name__, c.texture_rows, c.texture_columns",
     ("Texture", 2, 3)),
    ("tree", "t = kv.FUTexture(); c.setTextureGrid(4, 5); c.setTexture(t)", "c.texture.equalPtr(t), c.getTextureRows(), c.getTextureColumns()",
     (True, 1, 1)),
    ("tree", "c.setTextureGrid(4, 5); c.setTextureName('icons.png')", "c.texture_name, c.texture_rows, c.texture_columns",
     ("icons.png", 1, 1)),
    ("tree", "c.setTextureName(o.string, columns=2)", "c.getTextureName(), c.texture_rows, c.texture_columns", ("str", 1, 2)),
    ("tree", "c.setFoldedText('>'); c.setExpandedText(o.string)", "c.getFoldedText(), c.folded_text, c.expanded_text", (">", ">", "str")),
    ("tree", "c.setSelectable(0); c.setMultiSelection(1)", "c.isSelectable(), c.isMultiSelection()", (0, 1)),
    # the combo box
    ("combo", "r = c.addItem('d')", "r, c.num_items, c.getItemText(3)", (3, 4, "d")),
    ("combo", "r = c.addItem(text=o.string)", "r, c.getItemText(3)", (3, "str")),
    ("combo", "r = c.addItem(0, 'z')", "r, c.getItemText(0), c.getItemText(1)", (None, "z", "a")),
    ("combo", "r = c.addItem(index=2, text=o.string)", "r, c.getItemText(2), c.getNumItems()", (None, "str", 4)),
    ("combo", "c.setChangedCallback(o.record('changed')); c.setCurrentIndex(1)", "c.getCurrentIndex(), c.current_text, o.calls",
     (1, "b", [])),
    ("combo", "c.setChangedCallback(o.record('changed')); c.setCurrentIndex(2, True)", "c.current_index, o.calls",
     (2, [("changed", "ControlCombo")])),
    ("combo", "c.setChangedCallback(o.record('changed')); r = c.setCurrentText('b')", "r, c.current_index, o.calls, c.isChanged()",
     (1, 1, [], 1)),
    ("combo", "r = c.setCurrentText('none'), c.setCurrentText(o.string, callback=1)", "r, c.current_index", ((0, 0), NONE)),
    ("combo", "c.setItemSelected(0, True)", "c.isItemSelected(0), c.switchItemSelected(0), c.isItemSelected(0)", (1, 0, 0)),
    ("combo", "c.setItemText(1, 'B'); c.setItemText(2, o.string)", "c.getItemText(1), c.findItemText('B'), c.findItemText(o.string)",
     ("B", 1, 2)),
    ("combo", "c.setItemColor(1, %s)" % color(1, 0, 0, 1), "c.getItemColor(1), c.getItemColor(9)", ((1.0, 0.0, 0.0, 1.0), (1.0,) * 4)),
    ("combo", "c.setItemsSpacing(2)", "c.getItemsSpacing(), c.items_spacing", (2.0, 2.0)),
    ("combo", "c.setItemsSpacing(0.1)", "c.items_spacing", 0.10000000149011612),
    ("combo", "c.setComboText('pick'); c.setComboColor(%s)" % color(0, 1, 0, 1), "c.getComboText(), c.combo_text, c.combo_color",
     ("pick", "pick", (0.0, 1.0, 0.0, 1.0))),
    ("combo", "c.setTextEnabled(0); c.setMultiSelection(1)", "c.isTextEnabled(), c.isMultiSelection()", (0, 1)),
    ("combo", "c.setCurrentIndex(2); c.removeItem(0)", "c.num_items, c.current_index, c.getItemText(0)", (2, 1, "b")),
    ("combo", "c.clearItems()", "c.num_items, c.current_index, c.current_text", (0, NONE, "")),
    ("combo", "", "c.isClicked(), c.getCanvasMesh() is c.getCanvasMesh(), c.canvas_mesh.equalPtr(c.getCanvasMesh())", (0, False, True)),
    # the slider
    ("slider", "c.setValue(50)", "c.getValue(), c.value, c.valuef32, c.valueu32, c.valuei32, c.getValue(False)",
     (50.0, 50.0, 50.0, 50, 50, 50.0)),
    ("slider", "c.setRange(-10, 10)", "c.getMinRange(), c.min_range, c.getMaxRange(), c.max_range", (-10.0, -10.0, 10.0, 10.0)),
    ("slider", "c.setRange(-10, 10); c.setValue(-3.6)", "c.getValuei32(), c.getValueu32(), c.getValuef32()", (-4, 0, -3.5999999046325684)),
    ("slider", "c.setChangedCallback(o.record('changed')); c.setValue(5)", "o.calls", []),
    ("slider", "c.setChangedCallback(o.record('changed')); c.setValue(5, True)", "o.calls", [("changed", "ControlSlider")]),
    # with the exponent, values are powers of the base
    ("slider", "c.setBase(10); c.setValue(100, exponent=True)", "c.value, c.getValue(True), c.getValue(exponent=1), c.getValueu32(True)",
     (2.0, 100.0, 100.0, 100)),
    ("slider", "c.setBase(2); c.setRange(1, 8, True)", "c.min_range, c.max_range, c.getMaxRange(True)", (0.0, 3.0, 8.0)),
    ("slider", "c.setValue(5)", "c.isChanged(False), c.isChanged(), c.isChanged()", (1, 1, 0)),
    ("slider", "c.setDigits(3)", "c.getDigits(), c.digits", (3, 3)),
    ("slider", "c.setDigits(3); c.setDigits(-1)", "c.digits", 3),
    ("slider", "c.setStep(0.5); c.setValue(2.3)", "c.getStep(), c.step, c.value", (0.5, 0.5, 2.5)),
    ("slider", "c.setBase(2)", "c.getBase(), c.base", (2.0, 2.0)),
    ("slider", "c.setHandleSize(4)", "c.getHandleSize(), c.handle_size", (4.0, 4.0)),
    ("slider", "c.setConstrained(contrained=True); c.setValue(500)", "c.isConstrained(), c.value", (1, 100.0)),
    ("slider", "c.setTextEnabled(0)", "c.isTextEnabled()", 0),
    ("slider", "c.setSliderColor(%s)" % color(0, 0, 1, 1), "c.getSliderColor(), c.slider_color", ((0.0, 0.0, 1.0, 1.0),) * 2),
    ("slider", "c.setFormat('%.1f%%'); c.setValue(25)", "c.getFormat(), c.format, c.text", ("%.1f%%", "%.1f%%", "25.0%")),
    ("slider", "c.setFormat(o.string)", "c.format", "str"),
    # the number's text holds 511 characters: a width or precision past that is cut to it, so a wide
    # field still ends with its number; a conversion that does not parse is handed on as it is
    ("slider", "c.setFormat('%600.1f|'); c.setValue(1.5)", "len(c.text), c.text.lstrip()", (512, "1.5|")),
    ("slider", "c.setFormat('[%-+0700.2e]'); c.setValue(1.5)", "len(c.text), c.text.replace(' ', '')", (513, "[+1.50e+00]")),
    ("slider", "c.setFormat('%.99999999999999g')", "len(c.text), c.text", (1, "0")),
    ("slider", "c.setFormat('%.9999f')", "c.text", "0." + "0" * 509),
    ("slider", "c.setFormat('%5.1.f|%.1f')", "c.text", "%5.1.f|%.1f"),
    # a format callback's text becomes the slider's text, at once and as the value changes
    ("slider", "c.setFormatCallback(lambda s: 'v=%g' % s.value); c.setValue(7)", "c.text", "v=7"),
    ("slider", "c.setFormatCallback(o.answer(o.string))", "c.text", "str"),
    ("slider", "c.setFormatCallback(o.answer(None))", "c.text", ""),
    ("slider", "c.setFormatCallback(o.answer(5))", "c.text", ""),
    ("slider", "", "c.isPressed(), c.isReleased(), c.isClicked(), type(c.canvas_mesh).__name__", (0, 0, 0, "CanvasMesh")),
    # the scroll bar
    ("scroll", "c.setValue(30)", "c.getValue(), c.value, c.getFrame(), c.frame, c.getRange(), c.range", (30.0, 30.0, 10.0, 10.0, 100.0, 100.0)),
    ("scroll", "c.setValue(1000)", "c.value", 90.0),
    ("scroll", "c.setChangedCallback(o.record('changed')); c.setValue(5)", "o.calls, c.isChanged(False), c.isChanged(), c.isChanged()",
     ([], 1, 1, 0)),
    ("scroll", "c.setChangedCallback(o.record('changed')); c.setValue(5, callback=True)", "o.calls", [("changed", "ControlScroll")]),
    ("scroll", "c.setRange(50); c.setFrame(20); c.setValue(45)", "c.range, c.frame, c.value", (50.0, 20.0, 30.0)),
    ("scroll", "c.setStep(4); c.setValue(9)", "c.getStep(), c.step, c.value", (4.0, 4.0, 8.0)),
    ("scroll", "c.setVertical(True)", "c.isVertical(), c.isHorizontal()", (1, 0)),
    ("scroll", "c.setFrameAlign(9)", "c.getFrameAlign(), c.frame_align, c.hasFrameAlign(1), c.hasFrameAlign(2), c.hasFrameAligns(9), "
     "c.hasFrameAligns(3), c.hasFrameAligns(0), c.hasFrameAlign(0)", (9, 9, 1, 0, 1, 0, 1, 0)),
    ("scroll", "c.setPrevText('up'); c.setNextText(o.string)", "c.getPrevText(), c.prev_text, c.getNextText(), c.next_text",
     ("up", "up", "str", "str")),
    ("scroll", "c.setScrollColor(%s)" % color(1, 1, 0, 1), "c.getScrollColor(), c.scroll_color", ((1.0, 1.0, 0.0, 1.0),) * 2),
    ("scroll", "", "c.isClicked(), type(c.canvas_mesh).__name__", (0, "CanvasMesh")),
    # the group
    ("group", "c.setAbove(True)", "c.isAbove(), c.isBelow()", (1, 0)),
    ("group", "c.setFoldable(1); c.setExpanded(0)", "c.isFoldable(), c.isExpanded()", (1, 0)),
    ("group", "c.setBackground(0)", "c.getBackground(), c.background", (0, 0)),
    ("group", "c.setGroupRadius(6)", "c.getGroupRadius(), c.group_radius", (6.0, 6.0)),
    # the group's colour is its own, not its text's
    ("group", "c.setGroupColor(%s); c.setColor(1, 0, 0, 1)" % color(0, 1, 0, 1), "c.getGroupColor(), c.group_color, c.color",
     ((0.0, 1.0, 0.0, 1.0),) * 2 + ((1.0, 0.0, 0.0, 1.0),)),
    ("group", "s = c.getStrokeStyle(); s.width = 4", "c.stroke_style.width", 0.0),
    ("group", "s = c.getStrokeStyle(); s.width = 4; c.setStrokeStyle(s)", "c.stroke_style.width, c.stroke_style_const.width", (4.0, 4.0)),
    ("group", "g = c.gradient_style; g.length = 3; c.setGradientStyle(g)", "c.getGradientStyle().length, c.gradient_style_const.length",
     (3.0, 3.0)),
    ("group", "c.setFoldedText('+'); c.setExpandedText(o.string)", "c.getFoldedText(), c.folded_text, c.getExpandedText(), c.expanded_text",
     ("+", "+", "str", "str")),
    ("group", "c.setColumns(3)", "c.getColumns(), c.columns", (3, 3)),
    ("group", "c.setSpacing(4, 2)", "c.getSpacing(), c.spacing", ((4.0, 2.0),) * 2),
    ("group", "c.setSpacing(kv.Vector2f(1, 2))", "c.spacing", (1.0, 2.0)),
    ("group", "c.setColumns(2); c.setColumnRatio(1, 0.5)", "c.getColumnRatio(0), c.getColumnRatio(1), c.getColumnRatio(5)", (1.0, 0.5, 0.0)),
    ("group", "", "c.controls_size, c.getControlsSize(), type(c.canvas_rect).__name__, c.isClicked()",
     ((0.0, 0.0), (0.0, 0.0), "CanvasRect", 0)),
    # the edit field
    ("edit", "c.setFrame(0); c.setBackground(0)", "c.getFrame(), c.frame, c.getBackground(), c.background", (0, 0, 0, 0)),
    ("edit", "c.setEditColor(%s)" % color(0, 1, 1, 1), "c.getEditColor(), c.edit_color", ((0.0, 1.0, 1.0, 1.0),) * 2),
    ("edit", "c.setEditMode(kv.ControlEdit.EditModeHexadecimal)", "c.getEditMode(), c.edit_mode", (5, 5)),
    ("edit", "c.setPasswordCode(ord('#'))", "c.getPasswordCode(), c.password_code", (35, 35)),
    ("edit", "", "c.getNumCodes(), c.num_codes, c.getCodes() == c.codes != 0, read_codes(c)", (5, 5, True, "hello")),
    ("edit", "c.setCurrentIndex(3)", "c.getCurrentIndex(), c.current_index, c.getSelectionIndex(), c.selection_index, c.selected_text",
     (3, 3, NONE, NONE, "")),
    ("edit", "c.setCurrentIndex(3, 1)", "c.selection_index, c.getSelectedText(), c.selected_text", (1, "el", "el")),
    ("edit", "c.setChangedCallback(o.record('changed')); c.setSelection()", "c.current_index, c.selection_index, c.selected_text, o.calls",
     (0, 5, "hello", [])),
    ("edit", "c.setChangedCallback(o.record('changed')); c.setSelection(True, True)", "c.current_index, c.selection_index, o.calls",
     (5, 0, [("changed", "ControlEdit")])),
    ("edit", "c.setSelection(); c.clearSelection()", "c.selection_index, c.selected_text", (NONE, "")),
    ("edit", "c.setText('new text')", "c.num_codes, read_codes(c), c.current_index", (8, "new text", 5)),
    ("edit", "", "type(c.canvas_mesh).__name__, c.isClicked(), c.isChanged(), c.isReturned()", ("CanvasMesh", 0, 0, 0)),
]


def read_codes(edit):
    """The edit field's text read from the address of its UTF-32 codes."""
    return "".join(map(chr, (ctypes.c_uint32 * edit.num_codes).from_address(edit.codes)))


def run(o, kind, statements, read):
    scope = dict(c=getattr(o, kind), o=o, kv=kv, NONE=NONE, read_codes=read_codes)
    exec(statements, scope)
    return plain(eval(read, scope))


@pytest.mark.parametrize("kind, statements, read, expected", CALLS, ids=["%s: %s" % (case[0], case[1] or case[2]) for case in CALLS])
def test_calls(o, kind, statements, read, expected):
    assert run(o, kind, statements, read) == expected


# The flags that leave nothing else to read, as the journal shows them.
@pytest.mark.parametrize("kind, statements, journaled", [
    ("group", "c.setAbove(False)", ["ControlGroup::setAbove(0, 1)"]),
    ("group", "c.setAbove(1, text=0)", ["ControlGroup::setAbove(1, 0)"]),
    ("scroll", "c.setVertical(True)", ["ControlScroll::setVertical(1, 1)"]),
    ("scroll", "c.setVertical(vertical=2, text=False)", ["ControlScroll::setVertical(1, 0)"]),
    ("tree", "c.viewItem(-1)", ["ControlTree::viewItem(4294967295)"]),
    ("tree", "c.setCurrentItem(1)", []),
    ("tree", "c.setCurrentItem(1, view=True)", ["ControlTree::viewItem(1)"]),
], ids=lambda value: value if isinstance(value, str) else None)
def test_journaled_flags(o, journal, kind, statements, journaled):
    journal.clear()
    run(o, kind, statements, "None")
    assert [entry for entry in journal.entries() if entry.startswith("Control")] == journaled


# ---- bad input: the method's own TypeError, the list conversion's error, or a write the engine ignores

class Items(list):
    pass


# (control, call, exception type, text: None for the method's own TypeError)
REFUSED = [
    ("text", "c.setText(b'abc')", TypeError, None),
    ("text", "c.setText(None)", TypeError, None),
    ("text", "c.setText(name='abc')", TypeError, None),
    ("text", "c.setText('a\\0b')", TypeError, None),
    ("text", "c.setText('\\ud800')", TypeError, None),
    ("text", "c.setColor(1, 0, 0)", TypeError, None),
    ("text", "c.setColor(kv.Color(), 1)", TypeError, None),
    ("text", "c.setColor((1, 0, 0, 1))", TypeError, None),
    ("text", "c.setFontColor(kv.Vector4f())", TypeError, None),
    ("text", "c.setFontStyle(kv.Color())", TypeError, None),
    ("text", "c.setPipeline(kv.Pipeline(), None)", TypeError, None),
    ("text", "c.setPipeline(kv.Pipeline(), 5)", TypeError, None),
    ("text", "c.setPipeline(None)", TypeError, None),
    ("text", "c.setPipeline(kv.VKTexture())", TypeError, None),
    ("text", "c.setMode(1.5)", TypeError, None),
    ("button", "c.setButtonColor(1, 0, 0, 1)", TypeError, None),
    ("button", "c.setClickedCallback(None)", TypeError, None),
    ("button", "c.setPressedCallback(5)", TypeError, None),
    ("button", "c.setBackground(2**31)", TypeError, None),
    ("check", "c.setChecked()", TypeError, None),
    ("check", "c.setCheckText(None)", TypeError, None),
    ("check", "c.switchChecked(callback=2**40)", TypeError, None),
    ("tree", "c.addItem(b'a')", TypeError, None),
    ("tree", "c.addItem('a\\0b')", TypeError, None),
    ("tree", "c.addItemChildren(0, {1, 2})", TypeError, None),
    ("tree", "c.addItemChildren(0, Items([1, 2]))", TypeError, None),
    ("tree", "c.addItemChildren(0, (i for i in [1]))", TypeError, None),
    ("tree", "c.addItemChildren(0, None)", TypeError, None),
    ("tree", "c.addItemChildren(0, [True])", TypeError, "bad argument type for built-in operation"),
    ("tree", "c.removeItemChildren(0, [1, 2.0])", TypeError, "bad argument type for built-in operation"),
    ("tree", "c.addItemChildren(0, [1, '2'])", TypeError, "bad argument type for built-in operation"),
    # an item list takes the whole uint32 range and no more, unlike a single item number
    ("tree", "c.addItemChildren(3, [1, -1])", OverflowError, "can't convert negative value to unsigned int"),
    ("tree", "c.removeItemChildren(0, [2**32])", OverflowError, "Python int too large to convert to C unsigned long"),
    ("tree", "c.setItemColor(1, (1, 0, 0, 1))", TypeError, None),
    ("tree", "c.setItemData(1, 2**64)", TypeError, None),
    ("tree", "c.setItemData(1, -2**63 - 1)", TypeError, None),
    ("tree", "c.setItemData(1, 1.5)", TypeError, None),
    ("tree", "c.setItemText(1, None)", TypeError, None),
    ("tree", "c.setTexture(kv.Image())", TypeError, None),
    ("tree", "c.setTexture(type('Mine', (kv.Texture,), {})())", TypeError, None),
    ("tree", "c.setClickedCallback(None)", TypeError, None),
    ("tree", "c.setSelectable(2**31)", TypeError, None),
    ("combo", "c.addItem(1)", TypeError, None),
    ("combo", "c.addItem(1, 2)", TypeError, None),
    ("combo", "c.setItemsSpacing('2')", TypeError, None),
    ("combo", "c.setComboColor((1, 0, 0, 1))", TypeError, None),
    ("combo", "c.setChangedCallback(None)", TypeError, None),
    ("slider", "c.setConstrained(constrained=True)", TypeError, None),
    ("slider", "c.setDigits(2.0)", TypeError, None),
    ("slider", "c.setFormat(5)", TypeError, None),
    ("slider", "c.setFormat('%s\\0')", TypeError, None),
    ("slider", "c.setValue('1')", TypeError, None),
    ("slider", "c.setValue(10**400)", TypeError, None),
    ("slider", "c.setChangedCallback(None)", TypeError, None),
    ("slider", "c.setFormatCallback(kv.String('x'))", TypeError, None),
    ("scroll", "c.setVertical()", TypeError, None),
    ("scroll", "c.setPrevText(1)", TypeError, None),
    ("group", "c.setSpacing((4, 2))", TypeError, None),
    ("group", "c.setSpacing(4)", TypeError, None),
    ("group", "c.setGroupColor(kv.Vector4f())", TypeError, None),
    ("group", "c.setStrokeStyle(kv.GradientStyle())", TypeError, None),
    ("edit", "c.updateKeyboard(o.text, 65, 65)", TypeError, None),
    ("edit", "c.updateKeyboard(None, 65, 65)", TypeError, None),
    ("edit", "c.updateKeyboard(o.root.getControl(), 65, 65)", TypeError, None),
    ("edit", "c.setCurrentIndex()", TypeError, None),
    ("edit", "c.setEditColor(1, 0, 0, 1)", TypeError, None),
    # methods without arguments are the interpreter's to refuse
    ("edit", "c.isChanged(True)", TypeError, "ControlEdit.isChanged() takes no arguments (1 given)"),
    ("group", "c.getStrokeStyle(1)", TypeError, "ControlGroup.getStrokeStyle() takes no arguments (1 given)"),
    ("tree", "c.clearItems(1)", TypeError, "ControlTree.clearItems() takes no arguments (1 given)"),
    ("combo", "c.isChanged(True)", TypeError, "ControlCombo.isChanged() takes no arguments (1 given)"),
    ("slider", "c.value = 1.0", AttributeError, None),
    ("text", "c.text = 'abc'", AttributeError, None),
]


def method_of(call):
    return call.split("(")[0].split(".")[-1]


@pytest.mark.parametrize("kind, call, error, text", REFUSED, ids=["%s: %s" % (case[0], case[1]) for case in REFUSED])
def test_refused(o, kind, call, error, text):
    control = getattr(o, kind)
    scope = dict(c=control, o=o, kv=kv, Items=Items)
    before = str(control), control.text
    with pytest.raises(error) as raised:
        exec(call, scope)
    if text is not None:
        assert str(raised.value) == text
    elif error is TypeError:
        name = type(control).__name__
        owner = name if method_of(call) in LINES[name] else "ControlText"
        assert str(raised.value) == unknown(owner, method_of(call))
    assert (str(control), control.text) == before


def test_a_refused_list_leaves_the_tree_as_it_was(o):
    tree = o.tree
    with pytest.raises(TypeError):
        tree.addItemChildren(3, [1, 2, True])
    with pytest.raises(OverflowError):
        tree.addItemChildren(3, [1, -1, 2])
    assert tree.getItemChildren(3) == () and tree.getItemChildren(0) == (1, 2)


# Item numbers and positions that are not there: reads give the defaults, writes are ignored.
@pytest.mark.parametrize("kind, statements, read, expected", [
    ("tree", "c.setItemText(99, 'x'); c.setItemColor(NONE, kv.Color()); c.setItemData(99, 5); c.setItemTexture(99, 1, 1)",
     "c.num_items, c.findItemText('x'), c.getItemData(99), c.getItemTextureRow(99)", (4, NONE, 0, 0)),
    ("tree", "c.removeItem(99, True); c.setItemParent(1, 99); c.setItemParent(99, 1); c.addItemChild(0, 0)",
     "c.num_items, c.getItemParent(1), c.getItemChildren(0)", (4, 0, (1, 2))),
    ("tree", "c.setItemHidden(99, True, True); c.setItemSelected(-1, True)",
     "c.isItemHidden(99), c.switchItemHidden(99), c.isItemSelected(NONE), c.num_selected_items", (0, 0, 0, 0)),
    ("tree", "c.setCurrentItem(99, True, True, True)", "c.current_item, c.current_text, c.getItemText(99), c.getItemColor(99)",
     (NONE, "", "", (1.0,) * 4)),
    ("tree", "r = c.addItem('x', 99)", "r, c.num_items", (NONE, 4)),
    ("tree", "c.setTextureGrid(0, 3)", "c.texture_rows, c.texture_columns", (1, 1)),
    ("combo", "c.removeItem(-1); c.setItemText(3, 'x'); c.setItemSelected(9, True); c.setCurrentIndex(3)",
     "c.num_items, c.findItemText('x'), c.isItemSelected(9), c.switchItemSelected(9), c.current_index", (3, NONE, 0, 0, NONE)),
    ("combo", "c.addItem(2**32 + 1, 'x'); c.addItem(-1, 'y')", "[c.getItemText(i) for i in range(c.num_items)]", ["a", "x", "b", "c", "y"]),
    ("group", "c.setColumns(0); c.setColumnRatio(7, 2)", "c.columns, c.getColumnRatio(7)", (1, 0.0)),
    ("edit", "c.setCurrentIndex(99, 2**32 + 1)", "c.current_index, c.selection_index, c.selected_text", (5, 1, "ello")),
    ("edit", "c.setEditMode(6)", "c.edit_mode", 0),
    ("slider", "c.setValue(float('nan')); c.setRange(float('nan'), 1)", "c.value, c.min_range", (0.0, 0.0)),
    ("scroll", "c.setRange(-1); c.setFrame(float('nan')); c.setValue(float('nan'))", "c.range, c.frame, c.value", (100.0, 10.0, 0.0)),
])
def test_numbers_that_are_not_there(o, kind, statements, read, expected):
    assert run(o, kind, statements, read) == expected


def test_callback_setters_keep_one_reference_and_refuse_what_is_not_callable(o):
    slider = o.slider
    callback = o.record("changed")
    before = sys.getrefcount(callback)
    slider.setChangedCallback(callback)
    slider.setChangedCallback(func=callback)
    assert sys.getrefcount(callback) == before + 2
    with pytest.raises(TypeError):
        slider.setChangedCallback(None)
    slider.setValue(3, True)
    assert o.calls == [("changed", "ControlSlider")]
    # one callable through the three click setters of one type
    tree = o.tree
    for setter in ("setClickedCallback", "setClicked2Callback", "setClickedRightCallback"):
        getattr(tree, setter)(callback)
    assert sys.getrefcount(callback) == before + 5


def test_a_callback_receives_a_new_object_of_its_class_for_the_same_control(o):
    seen = []
    o.check.setClickedCallback(seen.append)
    o.check.switchChecked(True)
    o.edit.setChangedCallback(seen.append)
    o.edit.setSelection(changed=True)
    for received, control in zip(seen, (o.check, o.edit)):
        assert type(received) is type(control) and received is not control
        assert received.getInternalPtr() == control.getInternalPtr() and received.getText() == control.getText()


def test_a_format_callback_that_raises_leaves_an_empty_text(o, capfd):
    def fails(slider):
        raise ValueError("no text")

    o.slider.setFormatCallback(fails)
    assert o.slider.text == ""
    o.slider.setValue(9)
    assert o.slider.text == ""
    err = capfd.readouterr().err
    assert err.count("ValueError: no text") == 2


def test_update_keyboard_edits_the_text(o):
    edit, root = o.edit, o.root
    edit.setChangedCallback(o.record("changed"))
    edit.setReturnedCallback(o.record("returned"))
    edit.setCurrentIndex(5)
    steps = [(ord("!"), ord("!"), 1, "hello!"), (kv.Control.KeyLeft, 0, 1, "hello!"), (0, 0x1F600, 1, "hello\U0001F600!"),
             (kv.Control.KeyBackspace, 0, 1, "hello!"), (kv.Control.KeyHome, 0, 1, "hello!"), (kv.Control.KeyDelete, 0, 1, "ello!"),
             (0, 0xD800, 0, "ello!"), (kv.Control.KeyTab, 0, 0, "ello!"), (kv.Control.KeyReturn, 0, 1, "ello!")]
    for key, code, taken, text in steps:
        assert (edit.updateKeyboard(o.root, key, code), edit.text) == (taken, text)
    assert o.calls == [("changed", "ControlEdit")] * 4 + [("returned", "ControlEdit")]
    assert edit.isChanged() == 1 and edit.isReturned() == 1 and read_codes(edit) == "ello!"
    # by keyword, and modulo 2**32 like every uint32
    edit.setEditMode(kv.ControlEdit.EditModeUnsigned)
    assert edit.updateKeyboard(root=root, key=2**32 + ord("7"), code=ord("7")) == 1 and edit.text == "7ello!"
    assert edit.updateKeyboard(root, ord("x"), ord("x")) == 0


def peak_kib():
    with open("/proc/self/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmHWM:"))


def test_a_format_never_formats_more_digits_than_the_text_keeps(o):
    # every digit of a hundred million would take about half a gigabyte while it is formatted
    with open("/proc/self/clear_refs", "w") as refs:
        refs.write("5")
    before = peak_kib()
    o.slider.setFormat("%.100000000f")
    assert peak_kib() - before < 32 << 10
    assert o.slider.text == "0." + "0" * 509


def paste(root, text):
    """Ctrl+V with a paste callback that gives the text."""
    root.setPasteCallback(lambda owner: text)
    for key, code in ((kv.Control.KeyCtrl, 0), (ord("v"), ord("v"))):
        root.setKeyboardKey(key, code, True)
    root.update()
    for key in (kv.Control.KeyCtrl, ord("v")):
        root.setKeyboardKey(key, 0, False)


# (mode, cursor and selection, pasted text, the text then, the cursor then, changed callbacks); the
# field holds "hello". A paste is one edit: characters only (what the mode takes and no control
# character), replacing the selection, with one changed callback when anything went in.
PASTES = [
    ("EditModeText", (5, NONE), "ab\u00e9\U0001F600", "helloab\u00e9\U0001F600", 9, 1),
    ("EditModeText", (4, 1), "XY", "hXYo", 3, 1),
    ("EditModeText", (0, NONE), "a\tb\nc\x7f", "abchello", 3, 1),
    # what reads as a key code elsewhere is a character here
    ("EditModeText", (5, NONE), "\x82\x85", "hello\x82\x85", 7, 1),
    ("EditModeUnsigned", (2, NONE), "3a4-5", "he345llo", 5, 1),
    ("EditModeUnsigned", (4, 1), "abc", "hello", 4, 0),
    ("EditModeText", (3, NONE), "", "hello", 3, 0),
]


@pytest.mark.parametrize("mode, cursor, pasted, text, after, changed", PASTES, ids=[repr(case[2]) for case in PASTES])
def test_a_paste_goes_in_as_one_edit(o, mode, cursor, pasted, text, after, changed):
    edit = o.edit
    o.root.setInputControl(edit)
    edit.setEditMode(getattr(kv.ControlEdit, mode))
    edit.setCurrentIndex(*cursor)
    edit.setChangedCallback(o.record("changed"))
    paste(o.root, pasted)
    assert (edit.text, read_codes(edit), edit.current_index) == (text, text, after)
    assert o.calls == [("changed", "ControlEdit")] * changed
    assert edit.getSelectionIndex() == (NONE if changed else cursor[1])


def test_a_paste_fills_the_field_up_to_its_limit(o):
    limit = 1 << 20
    edit = o.edit
    o.root.setInputControl(edit)
    edit.setText("")
    edit.setChangedCallback(o.record("changed"))
    paste(o.root, "ab" * (limit // 2 + 8))
    assert (edit.num_codes, edit.current_index, edit.text[:4], edit.text[-2:]) == (limit, limit, "abab", "ab")
    assert o.calls == [("changed", "ControlEdit")]
    # a full field takes nothing more
    paste(o.root, "c")
    assert (edit.num_codes, len(o.calls)) == (limit, 1)


# ---- scripted interactions: the mouse and keys given to the root, each followed by its update

def play(root, steps):
    """down/up: the left button held or let go at a point; click: both; right: a right click;
    wheel: the wheel turned over a point; key: a key pressed with its character code."""
    left, none = kv.Control.ButtonLeft, kv.Control.ButtonNone
    for step, *args in steps:
        if step in ("down", "click"):
            root.setMouse(*args, left)
            root.update()
        if step in ("up", "click"):
            root.setMouse(*args, none)
            root.update()
        if step == "right":
            for buttons in (kv.Control.ButtonRight, none):
                root.setMouse(*args, buttons)
                root.update()
        if step == "wheel":
            x, y, delta = args
            root.setMouse(x, y, none)
            root.setMouseAxis(kv.Control.AxisY, delta)
            root.update()
        if step == "key":
            root.setKeyboardKey(*args, True)
            root.update()
            root.setKeyboardKey(*args, False)


RECORDED = {
    "button": ["Pressed", "Released", "Clicked"], "check": ["Clicked"], "slider": ["Pressed", "Released", "Clicked", "Changed"],
    "scroll": ["Clicked", "Changed"], "tree": ["Changed", "Clicked", "ClickedRight", "Selected", "Expanded"],
    "edit": ["Clicked", "Changed", "Returned"], "group": ["Clicked"], "combo": ["Clicked", "Changed"],
}

# (control: its constructor under the root, set-up, steps, callbacks in order, what is read afterwards,
# what it gives); every control stands at 0, 0 with the size 100 x 20 unless its set-up says otherwise
INTERACTIONS = [
    ("button", "kv.ControlButton(root, 'b')", "", [("click", 15, 12), ("down", 5, 5), ("up", 300, 200)],
     [("Pressed", "ControlButton", 15.0, 12.0), ("Released", "ControlButton", 15.0, 12.0), ("Clicked", "ControlButton"),
      ("Pressed", "ControlButton", 5.0, 5.0), ("Released", "ControlButton", 300.0, 200.0)], "c.isReleased(), c.isClicked()", (1, 0)),
    ("button", "kv.ControlButton(root, 'b')", "c.setPosition(50, 100)", [("click", 60, 110)],
     [("Pressed", "ControlButton", 10.0, 10.0), ("Released", "ControlButton", 10.0, 10.0), ("Clicked", "ControlButton")],
     "c.isClicked()", 1),
    # a callback may destroy its control: the later callbacks of the click do not come
    ("button", "kv.ControlButton(root, 'b')", "c.setPressedCallback(lambda button, x, y: button.destroyPtr())",
     [("click", 5, 5), ("click", 5, 5)], [], "bool(c), o.root.getNumChildren()", (False, 0)),
    ("check", "kv.ControlCheck(root, 'c')", "", [("click", 5, 5), ("down", 5, 5), ("up", 300, 200)],
     [("Clicked", "ControlCheck")], "c.isChecked()", 1),
    ("check", "kv.ControlCheck(root, 'c', True)", "", [("click", 5, 5)], [("Clicked", "ControlCheck")], "c.isChecked()", 0),
    # a drag along the slider sets its value; the format callback's text becomes its text
    ("slider", "kv.ControlSlider(root, 's', 2, 0.0, 0.0, 10.0)", "c.setFormatCallback(lambda s: 'at %.1f' % s.value)",
     [("down", 10, 5), ("down", 50, 5), ("up", 50, 5)],
     [("Pressed", "ControlSlider"), ("Changed", "ControlSlider"), ("Changed", "ControlSlider"), ("Released", "ControlSlider"),
      ("Clicked", "ControlSlider")], "c.value, c.text, c.isChanged()", (5.0, "at 5.0", 1)),
    ("slider", "kv.ControlSlider(root, 's', 2, 0.0, 0.0, 10.0)", "c.setStep(2.5)", [("down", 40, 5), ("up", 300, 5)],
     [("Pressed", "ControlSlider"), ("Changed", "ControlSlider"), ("Released", "ControlSlider")], "c.value", 5.0),
    ("slider", "kv.ControlSlider(root, 's', 2, 4.0, 0.0, 10.0)", "", [("wheel", 5, 5, 10)], [("Changed", "ControlSlider")], "c.value", 5.0),
    ("scroll", "kv.ControlScroll(root, 0.0, 10.0, 100.0)", "", [("wheel", 5, 5, -3), ("click", 50, 5)],
     [("Changed", "ControlScroll"), ("Changed", "ControlScroll"), ("Clicked", "ControlScroll")], "c.value", 50.0),
    # the tree's lines run up from its bottom, one font size each: first, child, second
    ("tree", "kv.ControlTree(root, **{})", "c.setSize(100, 200); c.setFontSize(20); c.addItem('first'); c.addItem('child', 0); "
     "c.addItem('second')", [("click", 10, 1), ("click", 10, 41), ("right", 10, 41), ("click", 10, 61)],
     [("Changed", "ControlTree", 0), ("Selected", "ControlTree"), ("Clicked", "ControlTree", 0),
      ("Changed", "ControlTree", 2), ("Selected", "ControlTree"), ("Clicked", "ControlTree", 2), ("ClickedRight", "ControlTree", 2)],
     "c.current_item, c.current_text, c.getSelectedItems()", (2, "second", (2,))),
    ("tree", "kv.ControlTree(root, **{})", "c.setSize(100, 200); c.setFontSize(20); c.addItem('first'); c.addItem('child', 0); "
     "c.addItem('second'); c.setItemExpanded(0, False); c.setSelectable(False)", [("click", 10, 21)],
     [("Changed", "ControlTree", 2), ("Clicked", "ControlTree", 2)], "c.current_item, c.getSelectedItems()", (2, ())),
    # a click makes the edit field take the keys
    ("edit", "kv.ControlEdit(root, 'ab')", "", [("key", ord("x"), ord("x")), ("click", 5, 5), ("key", ord("c"), ord("c")),
                                                 ("key", ord("d"), ord("d")), ("key", kv.Control.KeyBackspace, 0),
                                                 ("key", kv.Control.KeyReturn, 0)],
     [("Clicked", "ControlEdit"), ("Changed", "ControlEdit"), ("Changed", "ControlEdit"), ("Changed", "ControlEdit"),
      ("Returned", "ControlEdit")], "c.text, c.num_codes, o.root.getInputControl().equalPtr(c)", ("abc", 3, True)),
    ("group", "kv.ControlGroup(root, 'g')", "c.setFoldable(True)", [("click", 5, 5)], [("Clicked", "ControlGroup")],
     "c.isExpanded(), c.isClicked()", (0, 1)),
    ("combo", "kv.ControlCombo(root, **{})", "c.addItem('a'); c.addItem('b')", [("click", 5, 5)], [("Clicked", "ControlCombo")],
     "c.num_items, c.isClicked()", (2, 1)),
]


@pytest.mark.parametrize("kind, make, setup, steps, calls, read, expected", INTERACTIONS,
                         ids=["%s: %s" % (case[0], " ".join(step[0] for step in case[3])) for case in INTERACTIONS])
def test_scripted_interaction(o, kind, make, setup, steps, calls, read, expected):
    o.root = root = kv.ControlRoot(o.canvas)
    root.setViewport(400, 300)
    control = eval(make, dict(kv=kv, root=root))
    control.setSize(100, 20)
    for name in RECORDED[kind]:
        getattr(control, "set%sCallback" % name)(o.record(name))
    scope = dict(c=control, o=o, kv=kv)
    exec(setup, scope)
    play(root, steps)
    assert o.calls == calls
    assert plain(eval(read, scope)) == expected
