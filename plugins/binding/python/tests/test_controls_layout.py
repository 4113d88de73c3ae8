"""The layout controls (ControlArea, ControlGrid, ControlSplit) and the rectangle, panel and dialog
controls: their tables and error texts, what their methods hand the engine and give back, and where
update() lays their children out."""
import sys

import numpy as np
import pytest

import kalvorend as kv
from control_tables import check_refusal, check_tables, raw, texts

C = kv.Control

COLUMNS = ("setColumns a, getColumns n, setSpacing a, getSpacing n, setColumnRatio a, getColumnRatio a, getControlsSize n",
           "columns spacing controls_size")
METHODS = {
    "ControlArea": (
        "getControl n, setAbsolute a, isAbsolute n, setScalable a, isScalable n, setScrollable a, isScrollable n, setScale a, "
        "getScale n, setScaleRange a, getMinScale n, getMaxScale n, setHorizontalStep a, setVerticalStep a, setStep a, "
        "getHorizontalStep n, getVerticalStep n, setHorizontalValue a, setVerticalValue a, setValue a, getHorizontalValue n, "
        "getVerticalValue n, setFrameAlign a, getFrameAlign n, getHorizontalFrame n, getVerticalFrame n, getHorizontalRange n, "
        "getVerticalRange n, setHorizontalEnabled a, isHorizontalEnabled n, isHorizontalDynamic n, isHorizontalHidden n, "
        "getHorizontalScroll n, setVerticalEnabled a, isVerticalEnabled n, isVerticalDynamic n, isVerticalHidden n, "
        "getVerticalScroll n, setFontSize a, getFontSize n, setFontStyle a, getFontStyleConst n, getFontStyle n, "
        + COLUMNS[0] + ", getControlsOffset n, getViewRect n",
        "scale min_scale max_scale horizontal_step vertical_step horizontal_value vertical_value frame_align horizontal_frame "
        "vertical_frame horizontal_range vertical_range horizontal_scroll vertical_scroll font_size font_style_const font_style "
        + COLUMNS[1] + " controls_offset view_rect"),
    "ControlGrid": ("getControl n, " + COLUMNS[0], COLUMNS[1]),
    "ControlPanel": ("getControlRect n, " + COLUMNS[0], COLUMNS[1]),
    "ControlSplit": (
        "getControl n, setAbsolute a, isAbsolute n, setVertical a, isHorizontal n, isVertical n, setValue a, getValue n, "
        "setHandleSize a, getHandleSize n, getControlsSize n", "value handle_size controls_size"),
    "ControlRect": (
        "getControl n, setCallback a, getCallback n, setFullscreen a, isFullscreen n, setMode a, getMode n, setPipeline a, "
        "getPipeline n, setRadius a, getRadius n, setColor a, getColor n, setStrokeStyle a, getStrokeStyleConst n, "
        "getStrokeStyle n, setGradientStyle a, getGradientStyleConst n, getGradientStyle n, setMipmap a, getMipmap n, "
        "setFilter a, getFilter n, setAnisotropy a, getAnisotropy n, setWrapMode a, getWrapMode n, setBlend a, getBlendOp n, "
        "getBlendSrcFunc n, getBlendDestFunc n, setTexture a, getTexture n, getTextureLinear n, setTextureName a, "
        "getTextureName n, setTextureScale a, getTextureScaleX n, getTextureScaleY n, setTextureFlip a, getTextureFlipX n, "
        "getTextureFlipY n, setTextureProj a, getTextureProj n, setTexCoord a, getTexCoord n, setPressedCallback a, "
        "setReleasedCallback a, setClickedCallback a, setClicked2Callback a, setClickedRightCallback a, getCanvasRect n, "
        "getCanvasMesh n",
        "callback mode pipeline radius color stroke_style_const stroke_style gradient_style_const gradient_style mipmap filter "
        "anisotropy wrap_mode blend_op blend_src_func blend_dest_func texture texture_linear texture_name texture_scale_x "
        "texture_scale_y texture_flip_x texture_flip_y texture_proj tex_coord canvas_rect canvas_mesh"),
    "ControlDialog": (
        "getControlPanel n, setConstrained a, isConstrained n, setResizable a, isResizable n, setResizeArea a, getResizeArea n, "
        "getResizeAlign n, hasResizeAlign a, hasResizeAligns a, setMousePosition a, getMousePosition n, setUpdatedCallback a, "
        "isUpdated n", "resize_area resize_align mouse_position"),
}

COLUMN_TEXTS = {
    "setColumns": ["(uint32_t columns) -> void"],
    "setSpacing": ["(float32_t x, float32_t y) -> void", "(const Vector2f spacing) -> void"],
    "setColumnRatio": ["(uint32_t index, float32_t ratio) -> void"], "getColumnRatio": ["(uint32_t index) -> float32_t"],
}
BOOL = "(bool %s) -> void"
CLICKED = ["(const ControlRect.ClickedCallback func) -> void"]
TEXTS = {
    "ControlArea": dict({
        "setAbsolute": [BOOL % "absolute"], "setScalable": [BOOL % "scalable"], "setScrollable": [BOOL % "scrollable"],
        "setScale": ["(float32_t scale) -> void"], "setScaleRange": ["(float32_t min, float32_t max) -> void"],
        "setHorizontalStep": ["(float64_t step) -> void"], "setVerticalStep": ["(float64_t step) -> void"],
        "setStep": ["(float64_t horizontal, float64_t vertical) -> void"],
        "setHorizontalValue": ["(float64_t value) -> void"], "setVerticalValue": ["(float64_t value) -> void"],
        "setValue": ["(float64_t horizontal, float64_t vertical) -> void"], "setFrameAlign": ["(Control.Align align) -> void"],
        "setHorizontalEnabled": ["(bool enabled, bool dynamic) -> void"], "setVerticalEnabled": ["(bool enabled, bool dynamic) -> void"],
        "setFontSize": ["(uint32_t size) -> bool"], "setFontStyle": ["(const FontStyle style) -> bool"]}, **COLUMN_TEXTS),
    "ControlGrid": COLUMN_TEXTS,
    "ControlPanel": COLUMN_TEXTS,
    "ControlSplit": {"setAbsolute": [BOOL % "absolute"], "setVertical": [BOOL % "vertical"], "setValue": ["(float32_t value) -> void"],
                     "setHandleSize": ["(float32_t size) -> void"]},
    "ControlRect": {
        "setCallback": [BOOL % "callback"], "setFullscreen": [BOOL % "fullscreen"], "setMode": ["(CanvasElement.Mode mode) -> void"],
        "setPipeline": ["(Pipeline pipeline, const CanvasElement.DrawCallback func) -> void", "(Pipeline pipeline) -> void"],
        "setRadius": ["(float32_t radius) -> void"],
        "setColor": ["(float32_t r, float32_t g, float32_t b, float32_t a) -> void", "(const Color color) -> void"],
        "setStrokeStyle": ["(const StrokeStyle style) -> void"], "setGradientStyle": ["(const GradientStyle style) -> void"],
        "setMipmap": ["(float32_t mipmap) -> void"], "setFilter": ["(Sampler.Filter filter) -> void"],
        "setAnisotropy": ["(uint32_t anisotropy) -> void"], "setWrapMode": ["(Sampler.WrapMode mode) -> void"],
        "setBlend": ["(Pipeline.BlendOp op, Pipeline.BlendFunc src, Pipeline.BlendFunc dest) -> void"],
        "setTexture": ["(Texture texture, bool linear) -> void"],
        "setTextureName": ["(const char* name) -> void", "(const String name) -> void"],
        "setTextureScale": ["(float32_t scale_x, float32_t scale_y) -> void"], "setTextureFlip": ["(bool flip_x, bool flip_y) -> void"],
        "setTextureProj": [BOOL % "projection"],
        "setTexCoord": ["(float32_t left, float32_t right, float32_t bottom, float32_t top) -> void", "(const Rect texcoord) -> void"],
        "setPressedCallback": ["(const ControlRect.PressedCallback func) -> void"],
        "setReleasedCallback": ["(const ControlRect.ReleasedCallback func) -> void"],
        "setClickedCallback": CLICKED, "setClicked2Callback": CLICKED, "setClickedRightCallback": CLICKED},
    "ControlDialog": {
        "setConstrained": [BOOL % "contrained"], "setResizable": [BOOL % "resizable"], "setResizeArea": ["(float32_t area) -> void"],
        "hasResizeAlign": ["(Control.Align align) -> bool"], "hasResizeAligns": ["(Control.Align aligns) -> bool"],
        "setMousePosition": ["(const Vector2f position) -> void"],
        "setUpdatedCallback": ["(const ControlDialog.UpdatedCallback func) -> void"]},
}


def as_control(obj):
    """A Control object over the engine control of an object of any control class."""
    root = kv.ControlRoot()
    root.setModalControl(obj)
    return root.getModalControl()


def sized(control, width, height, x=0, y=0):
    part = as_control(control)
    part.setPosition(x, y)
    part.setSize(width, height)
    return control


def edges(control):
    rect = as_control(control).rect
    return (rect.left, rect.right, rect.bottom, rect.top)


@pytest.fixture
def root():
    made = kv.ControlRoot(kv.Canvas())
    made.setViewport(800, 600)
    return made


@pytest.mark.parametrize("name", sorted(METHODS))
def test_tables(name):
    cls = getattr(kv, name)
    check_tables(cls, *METHODS[name], cls())


@pytest.mark.parametrize("cls, method, lines", texts(TEXTS))
def test_error_texts(cls, method, lines):
    check_refusal(getattr(kv, cls)(), cls, method, lines)


# ---- ControlArea

def test_area_numbers_keep_their_widths():
    area = kv.ControlArea()
    area.setStep(0.1, 0.2)
    area.setHorizontalValue(0.1)
    area.setVerticalValue(value=1e-300)
    # steps and values are float64, the scale float32
    assert (area.horizontal_step, area.vertical_step, area.horizontal_value, area.vertical_value) == (0.1, 0.2, 0.1, 1e-300)
    area.setScale(0.3)
    assert area.scale == float(np.float32(0.3)) != 0.3
    area.setScale(100)
    assert area.scale == area.max_scale == 10.0
    area.setScaleRange(2, 3)
    assert (area.min_scale, area.max_scale, area.scale) == (2.0, 3.0, 3.0)
    area.setScaleRange(5, 4)
    area.setScale(float("nan"))
    assert (area.min_scale, area.max_scale, area.scale) == (2.0, 3.0, 3.0)
    area.setValue(3.5, 4.5)
    area.setValue(float("nan"), float("nan"))
    assert (area.horizontal_value, area.vertical_value) == (3.5, 4.5)


def test_area_flags_and_fonts():
    area = kv.ControlArea()
    area.setHorizontalEnabled(True)
    area.setVerticalEnabled(1, 1)
    assert (area.isHorizontalEnabled(), area.isHorizontalDynamic(), area.isVerticalEnabled(), area.isVerticalDynamic()) == (1, 0, 1, 1)
    area.setHorizontalEnabled(enabled=0)
    assert (area.isHorizontalEnabled(), area.isHorizontalHidden()) == (0, 1)
    for setter, getter in [("setAbsolute", "isAbsolute"), ("setScalable", "isScalable"), ("setScrollable", "isScrollable")]:
        getattr(area, setter)(7)
        assert getattr(area, getter)() == 1
    area.setFrameAlign(C.AlignCenter)
    assert area.frame_align == C.AlignCenter
    assert (area.setFontSize(12), area.font_size, area.setFontSize(0), area.font_size) == (1, 12, 0, 12)
    with pytest.raises(TypeError, match="ControlArea::setFontSize"):
        area.setFontSize(12, True)
    style = area.getFontStyle()
    style.size = 20
    assert area.font_size == 12 and area.setFontStyle(style) == 1 and area.font_style_const.size == 20


def test_area_scroll_bars_are_control_scroll_objects():
    area = kv.ControlArea()
    horizontal, vertical = area.getHorizontalScroll(), area.vertical_scroll
    assert type(horizontal) is kv.ControlScroll and type(vertical) is kv.ControlScroll
    assert horizontal is not area.horizontal_scroll and horizontal.equalPtr(area.horizontal_scroll)
    assert not horizontal.equalPtr(vertical) and not horizontal.equalPtr(area)
    part = horizontal.getControlText().getControl()
    assert part.isScroll() == 1 and part.getTypeName() == "Scroll"
    part.setSize(30, 10)
    assert raw(area.getHorizontalScroll().getControlText().getControl().size) == raw(kv.Vector2f(30, 10))


def test_area_shows_part_of_its_content(root):
    area = sized(kv.ControlArea(root, 1), 100, 50, x=400)
    content = sized(kv.ControlGrid(as_control(area), 1), 300, 200)
    area.setValue(1000, 20)
    root.update()
    assert (area.horizontal_frame, area.vertical_frame, area.horizontal_range, area.vertical_range) == (100, 50, 300, 200)
    # the values stay inside the content and move it
    assert (area.horizontal_value, area.vertical_value) == (200, 20)
    assert raw(area.controls_offset) == raw(kv.Vector2f(-200, -20)) and raw(area.controls_size) == raw(kv.Vector2f(300, 200))
    assert edges(area) == (400, 500, 0, 50) and raw(area.view_rect) == raw(as_control(area).rect)
    assert edges(content)[:3] == (200, 500, -20)
    # what is scrolled out of the area is not under the mouse
    root.setMouse(250, 10, 0)
    root.update()
    assert not root.isMouseControl()
    root.setMouse(450, 10, 0)
    root.update()
    assert root.getMouseControl().equalPtr(content)
    area.setHorizontalEnabled(1, 1)
    as_control(area).setSize(400, 300)
    root.update()
    assert area.isHorizontalHidden() == 1 and area.horizontal_value == 0


# ---- columns

@pytest.mark.parametrize("kind", ["ControlGrid", "ControlPanel", "ControlArea"])
def test_columns(kind):
    control = getattr(kv, kind)()
    control.setColumns(3)
    control.setColumns(0)
    assert control.columns == 3
    control.setSpacing(4, 5)
    assert raw(control.spacing) == raw(kv.Vector2f(4, 5))
    control.setSpacing(x=1.5, y=2)
    control.setSpacing(kv.Vector2f(6, 7))
    control.setSpacing(spacing=kv.Vector2f(8, 9))
    assert raw(control.getSpacing()) == raw(kv.Vector2f(8, 9))
    for wrong in [(1.0,), ((1, 2),), (kv.Vector3f(),)]:
        with pytest.raises(TypeError, match="%s::setSpacing" % kind):
            control.setSpacing(*wrong)
    control.setColumnRatio(1, 2.5)
    # an index past the columns is ignored and reads 0
    control.setColumnRatio(3, 9.0)
    assert (control.getColumnRatio(index=1), control.getColumnRatio(0), control.getColumnRatio(3)) == (2.5, 1.0, 0.0)


@pytest.mark.parametrize("kind", ["ControlGrid", "ControlPanel", "ControlDialog"])
def test_columns_lay_out_rows_from_the_bottom(root, kind):
    grid = sized(getattr(kv, kind)(root, 2, 10.0, 5.0), 0, 0, x=20, y=30)
    cells = [sized(kv.ControlRect(as_control(grid), 0), width, height) for width, height in [(40, 10), (60, 20), (50, 30)]]
    root.update()
    # columns as wide as their widest cell, rows as high as their highest, with the spacing between
    assert [edges(cell) for cell in cells] == [(20, 60, 30, 40), (80, 140, 30, 50), (20, 70, 55, 85)]
    assert raw(grid.controls_size) == raw(kv.Vector2f(120, 55)) and edges(grid) == (20, 140, 30, 85)


# ---- ControlSplit

@pytest.mark.parametrize("vertical, absolute, value, first, second", [
    (0, 0, 0.25, (0, 50, 0, 100), (58, 208, 0, 100)),
    (0, 1, 30, (0, 30, 0, 100), (38, 208, 0, 100)),
    (0, 0, 7.0, (0, 200, 0, 100), (208, 208, 0, 100)),
    (1, 0, 0.5, (0, 208, 54, 100), (0, 208, 0, 46)),
])
def test_split_halves(root, vertical, absolute, value, first, second):
    split = sized(kv.ControlSplit(root, float(value), vertical), 208, 100)
    split.setAbsolute(absolute)
    split.setHandleSize(8)
    halves = [kv.ControlRect(as_control(split), 0) for _ in range(2)]
    for half in halves:
        as_control(half).setAlign(C.AlignExpand)
    root.update()
    assert [edges(half) for half in halves] == [first, second]
    assert (split.isVertical(), split.isHorizontal(), split.isAbsolute(), split.value, split.handle_size) == (
        vertical, 1 - vertical, absolute, value, 8.0)
    assert split.controls_size.x == (8 if not vertical else 0)


# ---- ControlRect

def test_rect_textures_and_pipelines():
    rect = kv.ControlRect()
    texture = kv.VKTexture()
    rect.setTexture(texture)
    assert type(rect.texture) is kv.Texture and rect.texture.equalPtr(texture) and rect.texture_linear == 0
    rect.setTexture(texture=texture, linear=1)
    assert rect.getTextureLinear() == 1
    for wrong in [None, kv.Image()]:
        with pytest.raises(TypeError, match="ControlRect::setTexture"):
            rect.setTexture(wrong)
    pipeline, draw = kv.D3D12Pipeline(), (lambda command, element: True)
    count = sys.getrefcount(draw)
    rect.setPipeline(func=draw, pipeline=pipeline)
    assert sys.getrefcount(draw) == count + 1
    assert type(rect.pipeline) is kv.Pipeline and rect.pipeline.equalPtr(pipeline)
    rect.setPipeline(kv.Pipeline())
    assert not rect.getPipeline().equalPtr(pipeline)
    for wrong in [(pipeline, None), (pipeline, 5), (None,), (kv.Texture(),)]:
        with pytest.raises(TypeError, match="ControlRect::setPipeline"):
            rect.setPipeline(*wrong)
    rect.setTextureName("skin")
    rect.setTextureName(kv.String("other"))
    assert rect.texture_name == "other"


def test_rect_settings():
    rect = kv.ControlRect()
    for value, expected in [(True, 1), (2, 1), (-1, 1), (0, 0), (False, 0)]:
        rect.setCallback(value)
        assert rect.getCallback() == rect.callback == expected
    with pytest.raises(TypeError, match="setCallback"):
        rect.setCallback(lambda: None)
    rect.setColor(1, 0, 0, 1)
    assert raw(rect.color) == raw(kv.Color(1, 0, 0, 1))
    rect.setColor(r=0, g=1, b=0, a=1)
    rect.setColor(kv.Color(0, 0, 1, 1))
    assert raw(rect.getColor()) == raw(kv.Color(0, 0, 1, 1))
    for wrong in [(1, 0, 0), (kv.Color(), 1), ((1, 0, 0, 1),)]:
        with pytest.raises(TypeError, match="setColor"):
            rect.setColor(*wrong)
    rect.setTexCoord(0, 1, 0.5, 1)
    assert raw(rect.tex_coord) == raw(kv.Rect(0, 1, 0.5, 1))
    rect.setTexCoord(kv.Rect(1, 0, 1, 0))
    assert raw(rect.getTexCoord()) == raw(kv.Rect(1, 0, 1, 0))
    rect.setMode(kv.CanvasElement.ModeGradient)
    rect.setMode(kv.CanvasElement.NumModes)
    rect.setFilter(kv.Sampler.FilterPoint)
    rect.setWrapMode(kv.Sampler.WrapModeRepeat)
    rect.setBlend(kv.Pipeline.BlendOpMax, kv.Pipeline.BlendFuncOne, kv.Pipeline.BlendFuncZero)
    rect.setBlend(kv.Pipeline.BlendOpMax, 999, 0)
    assert (rect.mode, rect.filter, rect.wrap_mode) == (kv.CanvasElement.ModeGradient, kv.Sampler.FilterPoint, kv.Sampler.WrapModeRepeat)
    assert (rect.blend_op, rect.blend_src_func, rect.blend_dest_func) == (
        kv.Pipeline.BlendOpMax, kv.Pipeline.BlendFuncOne, kv.Pipeline.BlendFuncZero)
    rect.setTextureScale(2, 3)
    rect.setTextureFlip(1, 0)
    rect.setTextureProj(5)
    rect.setFullscreen(1)
    rect.setRadius(4)
    rect.setMipmap(0.5)
    rect.setAnisotropy(8)
    assert (rect.texture_scale_x, rect.texture_scale_y, rect.texture_flip_x, rect.texture_flip_y, rect.texture_proj) == (2, 3, 1, 0, 1)
    assert (rect.isFullscreen(), rect.radius, rect.mipmap, rect.anisotropy) == (1, 4, 0.5, 8)
    stroke = rect.getStrokeStyle()
    stroke.width = 3
    assert rect.stroke_style.width != 3
    rect.setStrokeStyle(stroke)
    assert rect.getStrokeStyleConst().width == 3
    gradient = rect.gradient_style
    gradient.radius = 5
    rect.setGradientStyle(gradient)
    assert raw(rect.getGradientStyleConst()) == raw(gradient)
    assert type(rect.canvas_rect) is kv.CanvasRect and rect.canvas_rect.equalPtr(rect.getCanvasRect())
    assert type(rect.getCanvasMesh()) is kv.CanvasMesh and not rect.canvas_mesh.equalPtr(rect.canvas_rect)


def test_base_methods_act_on_a_window():
    window = kv.ControlWindow()
    kv.ControlRect.setColor(window, kv.Color(1, 0, 0, 1))
    kv.ControlPanel.setColumns(window, 4)
    assert raw(window.getControlDialog().getControlPanel().getControlRect().color) == raw(kv.Color(1, 0, 0, 1))
    assert window.columns == kv.ControlPanel.getColumns(window) == 4


def test_clicks_reach_a_dialog_as_a_rect(root):
    dialog = sized(kv.ControlDialog(root, 1), 50, 50, x=10, y=10)
    seen = []
    dialog.setClickedCallback(seen.append)
    with pytest.raises(TypeError, match="ControlRect::setClickedCallback"):
        dialog.setClickedCallback(None)
    for buttons in (C.ButtonLeft, 0):
        root.setMouse(20, 20, buttons)
        root.update()
    assert len(seen) == 1 and type(seen[0]) is kv.ControlRect and seen[0].equalPtr(dialog)


# ---- ControlDialog

def test_dialog_settings():
    dialog = kv.ControlDialog()
    dialog.setConstrained(contrained=True)
    assert dialog.isConstrained() == 1
    with pytest.raises(TypeError) as raised:
        dialog.setConstrained(constrained=True)
    assert str(raised.value) == "ControlDialog::setConstrained(): unknown arguments:\n(bool contrained) -> void\n"
    dialog.setResizable(1)
    dialog.setResizeArea(6)
    dialog.setMousePosition(kv.Vector2f(3, 4))
    assert (dialog.isResizable(), dialog.resize_area, raw(dialog.mouse_position)) == (1, 6.0, raw(kv.Vector2f(3, 4)))
    assert (dialog.resize_align, dialog.hasResizeAlign(0), dialog.hasResizeAligns(0)) == (0, 0, 1)


@pytest.mark.parametrize("x, y, align, size", [
    (295, 150, C.AlignRight, (220, 100)), (105, 150, C.AlignLeft, (180, 100)),
    (150, 195, C.AlignTop, (200, 120)), (297, 103, C.AlignRightBottom, (220, 80)),
])
def test_a_resizable_dialog_resizes_at_its_edges(root, x, y, align, size):
    window = sized(kv.ControlWindow(root, kv.Window(), kv.Window()), 200, 100, x=100, y=100)
    window.setResizable(1)
    window.setResizeArea(10)
    updated = []
    window.setUpdatedCallback(lambda dialog: updated.append(type(dialog)))
    root.update()
    root.setMouse(x, y, 0)
    root.update()
    assert (window.resize_align, window.hasResizeAligns(align), updated) == (align, 1, [kv.ControlDialog])
    for buttons, move in [(C.ButtonLeft, 0), (C.ButtonLeft, 20), (0, 20)]:
        root.setMouse(x + move, y + move, buttons)
        root.update()
    assert (as_control(window).width, as_control(window).height) == size and updated == [kv.ControlDialog] * 2
