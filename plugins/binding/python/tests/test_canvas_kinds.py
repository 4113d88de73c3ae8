"""The rectangle, triangle, ellipse, shape, strip and text elements: their tables, the TypeError text of every
method, the accessor groups they share (radius, texture name, stroke, gradient, texture coordinates),
positions by point and as a list whose storage a script reads with ctypes, the curve and SVG builders,
and the text element's font setters."""
import ctypes

import pytest

import exported
from test_canvas import MAX, plain, rect, refused, table

import kalvorend as kv

RADIUS = "setRadius a, getRadius n"
TEXTURE_NAME = "setTextureName a, getTextureName n"
STROKE = "setStrokeColor a, getStrokeColor n, setStrokeStyle a, getStrokeStyleConst n, getStrokeStyle n"
GRADIENT = "setGradientStyle a, getGradientStyleConst n, getGradientStyle n"
TEXCOORD = "setTexCoord a, getTexCoord n"
POSITIONS = """clearPositions n, setNumPositions a, reservePositions a, getNumPositions n, setPositions a, addPositions a,
    getPositions n, setPosition a, getPosition a, addPosition a"""
METHODS = {
    "CanvasRect": [RADIUS, TEXTURE_NAME, STROKE, GRADIENT, "setSize a, getSize n, getWidth n, getHeight n, setPosition a",
                   "getPosition n", TEXCOORD],
    "CanvasTriangle": [RADIUS, STROKE, GRADIENT, "setPosition0 a, setPosition1 a, setPosition2 a, setPosition a",
                       "getPosition0 n, getPosition1 n, getPosition2 n"],
    "CanvasEllipse": [RADIUS, TEXTURE_NAME, STROKE, GRADIENT, "setPosition a, setPosition0 a, setPosition1 a",
                      "getPosition0 n, getPosition1 n", TEXCOORD],
    "CanvasShape": ["setCubic a, isCubic n, setThreshold a, getThreshold n", STROKE, GRADIENT, "createSVG a", POSITIONS, TEXCOORD],
    "CanvasStrip": ["setWidth a, getWidth n, setOffset a, getOffset n", STROKE, "createQuadratic a, createCubic a", POSITIONS],
    "CanvasText": ["""setFontName a, getFontName n, setFontColor a, getFontColor n, setFontSize a, getFontSize n, setFontScale a,
                      getFontScale n, setFontStyle a, getFontStyleConst n, getFontStyle n, setPosition a, getPosition n,
                      setText a, getText n, clearBatches n"""],
}
STROKE_PROPERTIES = ["stroke_color", "stroke_style_const", "stroke_style"]
GRADIENT_PROPERTIES = ["gradient_style_const", "gradient_style"]
PROPERTIES = {
    "CanvasRect": ["radius", "texture_name", *STROKE_PROPERTIES, *GRADIENT_PROPERTIES, "size", "width", "height", "position",
                   "tex_coord"],
    "CanvasTriangle": ["radius", *STROKE_PROPERTIES, *GRADIENT_PROPERTIES, "position0", "position1", "position2"],
    "CanvasEllipse": ["radius", "texture_name", *STROKE_PROPERTIES, *GRADIENT_PROPERTIES, "position0", "position1", "tex_coord"],
    "CanvasShape": ["threshold", *STROKE_PROPERTIES, *GRADIENT_PROPERTIES, "num_positions", "positions", "tex_coord"],
    "CanvasStrip": ["width", "offset", *STROKE_PROPERTIES, "num_positions", "positions"],
    "CanvasText": ["font_name", "font_color", "font_size", "font_scale", "font_style_const", "font_style", "position", "text"],
}

POINT = ["(float32_t x, float32_t y, float32_t z) -> void", "(const Vector3f position) -> void"]
GROUP_LINES = {
    "setRadius": ["(float32_t radius) -> void"],
    "setTextureName": ["(const char* name) -> void", "(const String name) -> void"],
    "setStrokeColor": ["(const Color color) -> void"],
    "setStrokeStyle": ["(const StrokeStyle style) -> void"],
    "setGradientStyle": ["(const GradientStyle style) -> void"],
    "setTexCoord": ["(float32_t left, float32_t right, float32_t bottom, float32_t top) -> void", "(const Rect texcoord) -> void"],
}
POSITION_LINES = {
    "setNumPositions": ["(uint32_t num_positions) -> void"],
    "reservePositions": ["(uint32_t num_positions) -> void"],
    "setPositions": ["(const Vector3f positions[]) -> void"],
    "addPositions": ["(const Vector3f positions[]) -> void"],
    "setPosition": ["(uint32_t index, float32_t x, float32_t y, float32_t z) -> void", "(uint32_t index, const Vector3f position) -> void"],
    "getPosition": ["(uint32_t index) -> const Vector3f", "(uint32_t index) -> Vector3f"],
    "addPosition": ["(float32_t x, float32_t y, float32_t z) -> uint32_t", "(const Vector2f position) -> uint32_t",
                    "(const Vector3f position) -> uint32_t"],
}
LINES = {
    "CanvasRect": dict(setSize=["(float32_t width, float32_t height) -> void", "(const Vector2f size) -> void"], setPosition=POINT),
    "CanvasTriangle": dict(setPosition0=POINT, setPosition1=POINT, setPosition2=POINT, setPosition=[
        "(const Vector3f position_0, const Vector3f position_1, const Vector3f position_2) -> void"]),
    "CanvasEllipse": dict(setPosition0=POINT, setPosition1=POINT, setPosition=[
        POINT[0], "(const Vector3f position_0, const Vector3f position_1) -> void", POINT[1]]),
    "CanvasShape": dict(POSITION_LINES, setCubic=["(bool cubic) -> void"], setThreshold=["(float32_t threshold) -> void"],
                        createSVG=["(const char* src, float32_t scale) -> bool"]),
    "CanvasStrip": dict(POSITION_LINES, setWidth=["(float32_t width) -> void"], setOffset=["(float32_t offset) -> void"],
                        createQuadratic=["(const Vector2f p0, const Vector2f p1, const Vector2f p2, float32_t threshold) -> void",
                                         "(const Vector3f p0, const Vector3f p1, const Vector3f p2, float32_t threshold) -> void"],
                        createCubic=["(const Vector2f p0, const Vector2f p1, const Vector2f p2, const Vector2f p3, "
                                     "float32_t threshold) -> void",
                                     "(const Vector3f p0, const Vector3f p1, const Vector3f p2, const Vector3f p3, "
                                     "float32_t threshold) -> void"]),
    "CanvasText": dict(setFontName=["(const char* name) -> void", "(const String name) -> void"],
                       setFontColor=["(const Color color) -> void"], setFontSize=["(uint32_t scale) -> bool"],
                       setFontScale=["(uint32_t scale) -> bool"], setFontStyle=["(const FontStyle style) -> bool"],
                       setPosition=POINT, setText=["(const char* text) -> void", "(const String text) -> void"]),
}
for kind, methods in METHODS.items():
    for name, _ in table(", ".join(methods)):
        if name in GROUP_LINES:
            LINES[kind][name] = GROUP_LINES[name]
KINDS = sorted(METHODS)


def raises_unknown(call, kind, method):
    refused(call, "%s::%s" % (kind, method), LINES[kind][method])


def make(kind):
    return getattr(kv, kind)(kv.Canvas())


def vector(v):
    return (v.x, v.y, v.z) if hasattr(v, "z") else (v.x, v.y)


# ---- tables and texts

@pytest.mark.parametrize("kind", KINDS)
def test_method_and_property_tables(kind):
    cls = getattr(kv, kind)
    exported.check_method_table(cls, table("getCanvasElement n, " + ", ".join(METHODS[kind])))
    assert [name for name, item in vars(cls).items() if exported.is_property(item)] == PROPERTIES[kind]
    element = make(kind)
    getters = {name for name, code in table(", ".join(METHODS[kind])) if code == "n"}
    for name in PROPERTIES[kind]:
        getter = "get" + "".join(part.capitalize() for part in name.split("_"))
        assert getter in getters, name
        value, expected = getattr(element, name), getattr(element, getter)()
        assert type(value) is type(expected) and plain(value) == plain(expected), name
        with pytest.raises(AttributeError):
            setattr(element, name, expected)


@pytest.mark.parametrize("kind, method", [(kind, method) for kind in KINDS for method in sorted(LINES[kind])])
def test_every_method_lists_its_forms(kind, method):
    raises_unknown(lambda: getattr(make(kind), method)(object(), object(), object()), kind, method)


# ---- the groups, on every kind that has them

def kinds_with(group):
    return [kind for kind in KINDS if group in METHODS[kind]]


@pytest.mark.parametrize("kind", kinds_with(RADIUS))
def test_radius(kind):
    element = make(kind)
    element.setRadius(radius=3)
    assert (element.getRadius(), element.radius) == (3.0, 3.0)
    raises_unknown(lambda: element.setRadius("3"), kind, "setRadius")


@pytest.mark.parametrize("kind", kinds_with(TEXTURE_NAME))
def test_texture_name_as_str_or_string(kind):
    element = make(kind)
    element.setTextureName("t\u00e9x")
    assert element.getTextureName() == element.texture_name == "t\u00e9x" and type(element.texture_name) is str
    element.setTextureName(name=kv.String("other"))
    assert element.getTextureName() == "other"
    for wrong in (b"bytes", "a\0b", None):
        raises_unknown(lambda: element.setTextureName(wrong), kind, "setTextureName")
    assert element.getTextureName() == "other"


@pytest.mark.parametrize("kind", kinds_with(STROKE))
def test_stroke_styles_are_independent_copies(kind):
    element = make(kind)
    style = kv.StrokeStyle()
    style.width, style.offset = 2.5, 1.0
    element.setStrokeStyle(style)
    element.setStrokeColor(kv.Color(1, 0, 0, 1))
    copies = [element.getStrokeStyle(), element.getStrokeStyleConst(), element.stroke_style, element.stroke_style_const]
    assert len({plain(copy) for copy in copies}) == 1 and copies[0].width == 2.5
    copies[0].width = 9.0
    assert element.getStrokeStyle().width == 2.5 and copies[1].width == 2.5
    assert (element.getStrokeColor().r, element.stroke_color.g) == (1.0, 0.0)
    raises_unknown(lambda: element.setStrokeStyle(kv.GradientStyle()), kind, "setStrokeStyle")
    raises_unknown(lambda: element.setStrokeColor((1, 0, 0, 1)), kind, "setStrokeColor")


@pytest.mark.parametrize("kind", kinds_with(GRADIENT) + ["CanvasMesh"])
def test_gradient_styles_are_independent_copies(kind):
    element = make(kind)
    style = kv.GradientStyle()
    style.radius = 4.0
    element.setGradientStyle(style=style)
    copies = [element.getGradientStyle(), element.getGradientStyleConst(), element.gradient_style, element.gradient_style_const]
    assert {copy.radius for copy in copies} == {4.0}
    copies[0].radius = 1.0
    assert element.gradient_style.radius == 4.0


@pytest.mark.parametrize("kind", kinds_with(TEXCOORD))
def test_texture_coordinates(kind):
    element = make(kind)
    element.setTexCoord(0, 0.5, 0.25, 1)
    assert rect(element.getTexCoord()) == rect(element.tex_coord) == (0, 0.5, 0.25, 1)
    element.setTexCoord(kv.Rect(0, 1, 0, 1))
    assert rect(element.tex_coord) == (0, 1, 0, 1)
    element.setTexCoord(left=1, right=2, bottom=3, top=4)
    assert rect(element.tex_coord) == (1, 2, 3, 4)
    raises_unknown(lambda: element.setTexCoord(0, 1, 0), kind, "setTexCoord")


# ---- points

@pytest.mark.parametrize("kind, setter, getter", [
    ("CanvasRect", "setPosition", "getPosition"), ("CanvasText", "setPosition", "getPosition"),
    ("CanvasTriangle", "setPosition0", "getPosition0"), ("CanvasTriangle", "setPosition2", "getPosition2"),
    ("CanvasEllipse", "setPosition1", "getPosition1")])
def test_a_point_from_floats_or_a_vector(kind, setter, getter):
    element = make(kind)
    set_it, get_it = getattr(element, setter), getattr(element, getter)
    set_it(1, 2)
    assert vector(get_it()) == (1, 2, 0)
    set_it(x=1, y=2, z=3)
    assert vector(get_it()) == (1, 2, 3)
    set_it(kv.Vector3f(4, 5, 6))
    assert vector(get_it()) == (4, 5, 6)
    got = get_it()
    got.x = 100
    assert vector(get_it()) == (4, 5, 6)
    for wrong in [(1,), (kv.Vector2f(1, 2),), ("1", 2), (kv.Vector3f(), 5)]:
        raises_unknown(lambda: set_it(*wrong), kind, setter)
    assert vector(get_it()) == (4, 5, 6)


def test_ellipse_and_triangle_positions():
    ellipse = make("CanvasEllipse")
    ellipse.setPosition(1, 2)
    assert (vector(ellipse.position0), vector(ellipse.position1)) == ((1, 2, 0), (1, 2, 0))
    ellipse.setPosition(kv.Vector3f(1, 1, 1), kv.Vector3f(2, 2, 2))
    assert (vector(ellipse.position0), vector(ellipse.position1)) == ((1, 1, 1), (2, 2, 2))
    ellipse.setPosition(position=kv.Vector3f(3, 3, 3))
    assert (vector(ellipse.position0), vector(ellipse.position1)) == ((3, 3, 3), (3, 3, 3))
    raises_unknown(lambda: ellipse.setPosition(kv.Vector3f(), 5), "CanvasEllipse", "setPosition")
    triangle = make("CanvasTriangle")
    triangle.setPosition(kv.Vector3f(1, 0, 0), kv.Vector3f(0, 1, 0), position_2=kv.Vector3f(0, 0, 1))
    assert [vector(getattr(triangle, "position%d" % i)) for i in range(3)] == [(1, 0, 0), (0, 1, 0), (0, 0, 1)]
    raises_unknown(lambda: triangle.setPosition(1, 2, 3), "CanvasTriangle", "setPosition")
    raises_unknown(lambda: triangle.setPosition(kv.Vector3f(), kv.Vector3f(), kv.Vector2f()), "CanvasTriangle", "setPosition")
    assert rect(triangle.getRect()) == (0, 1, 0, 1)


def test_rectangle_size():
    element = make("CanvasRect")
    element.setSize(width=5, height=6)
    assert (vector(element.size), element.width, element.getHeight()) == ((5, 6), 5, 6)
    element.setSize(kv.Vector2f(2, 3))
    element.setPosition(1, 1)
    assert vector(element.getSize()) == (2, 3) and rect(element.rect) == (1, 3, 1, 4)
    raises_unknown(lambda: element.setSize(5), "CanvasRect", "setSize")
    built = kv.CanvasRect(kv.Canvas(), 1.5, kv.Vector2f(7, 8))
    assert (built.radius, vector(built.size)) == (1.5, (7, 8))


# ---- position lists

def positions_at(element):
    """The element's positions, read at the address its getter gives."""
    count = element.getNumPositions()
    if count == 0:
        return []
    floats = (ctypes.c_float * (3 * count)).from_address(element.getPositions())
    return [tuple(floats[3 * i:3 * i + 3]) for i in range(count)]


@pytest.mark.parametrize("kind", ["CanvasShape", "CanvasStrip"])
def test_position_lists(kind):
    element = make(kind)
    assert element.getPositions() == element.positions == 0
    assert element.addPosition(1, 2) == 0 and element.addPosition(kv.Vector2f(3, 4)) == 1
    assert element.addPosition(position=kv.Vector3f(5, 6, 7)) == 2 and element.addPosition(x=8, y=9, z=10) == 3
    assert positions_at(element) == [(1, 2, 0), (3, 4, 0), (5, 6, 7), (8, 9, 10)] and element.num_positions == 4
    # the address is the storage itself
    floats = (ctypes.c_float * 3).from_address(element.positions)
    floats[0] = 42
    assert vector(element.getPosition(0)) == (42, 2, 0)
    element.setPosition(1, 5, 5)
    element.setPosition(index=2, position=kv.Vector3f(6, 6, 6))
    got = element.getPosition(1)
    got.x = -1
    assert [vector(element.getPosition(i)) for i in range(3)] == [(42, 2, 0), (5, 5, 0), (6, 6, 6)]
    # indices past the end are ignored, or give the default
    element.setPosition(4, 1, 1)
    element.setPosition(MAX, kv.Vector3f(1, 1, 1))
    assert vector(element.getPosition(4)) == (0, 0, 0) and vector(element.getPosition(-1)) == (0, 0, 0)
    element.setPositions((kv.Vector3f(1, 1, 1), kv.Vector3f(2, 2, 2)))
    element.addPositions([kv.Vector3f(3, 3, 3)])
    element.addPositions([])
    assert positions_at(element) == [(1, 1, 1), (2, 2, 2), (3, 3, 3)]
    element.setNumPositions(5)
    element.reservePositions(100)
    assert positions_at(element)[3:] == [(0, 0, 0), (0, 0, 0)]
    element.setNumPositions(MAX)  # past what the stand-in holds: ignored
    assert element.num_positions == 5
    element.clearPositions()
    assert (element.num_positions, element.positions) == (0, 0)
    element.setPositions(())
    assert element.num_positions == 0


@pytest.mark.parametrize("kind", ["CanvasShape", "CanvasStrip"])
@pytest.mark.parametrize("method", ["setPositions", "addPositions"])
def test_a_wrong_item_changes_nothing(kind, method):
    element = make(kind)
    element.addPosition(1, 1)
    for wrong, name in [([kv.Vector3f(), kv.Vector2f()], "kalvoren.Vector2f"), ((kv.Vector3f(), (1, 2, 3)), "tuple"),
                        ([None], "NoneType")]:
        with pytest.raises(TypeError) as raised:
            getattr(element, method)(wrong)
        assert str(raised.value) == "Vector3f_get(): can't get Vector3f from %s" % name
    for wrong in (kv.Vector3f(), iter([kv.Vector3f()]), "abc"):
        raises_unknown(lambda: getattr(element, method)(wrong), kind, method)
    assert positions_at(element) == [(1, 1, 0)]


def test_shape_flags_and_svg():
    shape = kv.CanvasShape(kv.Canvas(), 1)
    assert shape.isCubic() == 1 and type(shape.isCubic()) is int
    shape.setCubic(False)
    shape.setThreshold(threshold=0.5)
    assert (shape.isCubic(), shape.threshold, shape.getThreshold()) == (0, 0.5, 0.5)
    raises_unknown(lambda: shape.setCubic(2**31), "CanvasShape", "setCubic")
    assert shape.createSVG("M 0 0 L 10 0 l 0 5 Z") == 1
    assert positions_at(shape) == [(0, 0, 0), (10, 0, 0), (10, 5, 0), (0, 0, 0)]
    assert shape.createSVG(src="M 1 1 H 3", scale=2) == 1 and positions_at(shape) == [(2, 2, 0), (6, 2, 0)]
    # what the stand-in does not read fails, the positions kept
    assert shape.createSVG("M 0 0 C 1 1 2 2 3 3") == 0 and shape.num_positions == 2
    for wrong in (kv.String("M 0 0"), b"M 0 0", "M 0\0"):
        raises_unknown(lambda: shape.createSVG(wrong), "CanvasShape", "createSVG")


def test_strip_curves():
    strip = kv.CanvasStrip(kv.Canvas(), 2.0)
    strip.setOffset(0.5)
    assert (strip.width, strip.getOffset(), strip.offset) == (2.0, 0.5, 0.5)
    strip.setWidth(width=3)
    assert strip.getWidth() == 3.0
    strip.createQuadratic(kv.Vector2f(0, 0), kv.Vector2f(5, 5), kv.Vector2f(10, 0), threshold=100)
    assert positions_at(strip) == [(0, 0, 0), (10, 0, 0)]
    # one point more than segments of the threshold's length (1) along the control points
    strip.createQuadratic(kv.Vector3f(0, 0, 1), kv.Vector3f(1, 0, 1), kv.Vector3f(2, 0, 1))
    assert positions_at(strip)[2:] == [(0, 0, 1), (1, 0, 1), (2, 0, 1)]
    strip.clearPositions()
    strip.createCubic(kv.Vector2f(0, 0), kv.Vector2f(0, 1), kv.Vector2f(1, 1), kv.Vector2f(1, 0), 10)
    strip.createCubic(p0=kv.Vector3f(), p1=kv.Vector3f(), p2=kv.Vector3f(), p3=kv.Vector3f(1, 0, 0), threshold=0.0)
    assert positions_at(strip) == [(0, 0, 0), (1, 0, 0), (0, 0, 0), (1, 0, 0)]
    for call, method in [(lambda: strip.createQuadratic(kv.Vector2f(), kv.Vector3f(), kv.Vector2f()), "createQuadratic"),
                         (lambda: strip.createCubic(kv.Vector3f(), kv.Vector3f(), kv.Vector3f()), "createCubic"),
                         (lambda: strip.createCubic(kv.Vector3f(), kv.Vector3f(), kv.Vector3f(), kv.Vector3f(), "1"), "createCubic")]:
        raises_unknown(call, "CanvasStrip", method)
    assert strip.num_positions == 4


# ---- text

def test_text_font_and_text():
    text = kv.CanvasText(kv.Canvas(), "start")
    text.setFontName("sans")
    text.setText(kv.String("h\u00e9llo"))
    assert (text.getFontName(), text.font_name, text.getText(), text.text) == ("sans", "sans", "h\u00e9llo", "h\u00e9llo")
    text.setText(text="plain")
    text.setFontName(name=kv.String("serif"))
    assert (text.text, text.font_name) == ("plain", "serif")
    assert text.setFontSize(scale=24) == 1 and type(text.setFontSize(24)) is int and text.font_size == 24
    assert text.setFontScale(150) == 1 and text.getFontScale() == 150
    # values the stand-in refuses answer 0 and leave the style
    assert text.setFontSize(-1) == 0 and text.setFontScale(0) == 0 and (text.font_size, text.font_scale) == (24, 150)
    raises_unknown(lambda: text.setFontSize(size=24), "CanvasText", "setFontSize")
    raises_unknown(lambda: text.setFontScale(1.5), "CanvasText", "setFontScale")
    style = kv.FontStyle()
    style.size = 30
    assert text.setFontStyle(style) == 1
    copies = [text.getFontStyle(), text.getFontStyleConst(), text.font_style, text.font_style_const]
    assert {copy.size for copy in copies} == {30}
    copies[0].size = 1
    assert text.font_style.size == 30
    style.size = 0
    assert text.setFontStyle(style=style) == 0 and text.font_size == 30
    text.setFontColor(kv.Color(0, 1, 0, 1))
    assert (text.getFontColor().g, text.font_color.r) == (1.0, 0.0)
    raises_unknown(lambda: text.setFontColor(kv.Vector4f()), "CanvasText", "setFontColor")
    for wrong in (b"x", None, 5):
        raises_unknown(lambda: text.setText(wrong), "CanvasText", "setText")
    assert text.text == "plain"
    text.setPosition(10, 20)
    assert vector(text.position) == (10, 20, 0)
    assert text.clearBatches() is None
    with pytest.raises(TypeError):
        text.clearBatches(1)
