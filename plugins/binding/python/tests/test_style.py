"""FontStyle, StrokeStyle, GradientStyle and the canvas vertices: defaults, keyword constructors,
members and the vector and colour properties."""
import pytest


def vec(value):
    return tuple(getattr(value, c) for c in ("xyzw" if hasattr(value, "x") else "rgba") if hasattr(value, c))


def rgba(color):
    return (color.r, color.g, color.b, color.a)


WHITE, BLACK = (1.0, 1.0, 1.0, 1.0), (0.0, 0.0, 0.0, 1.0)

# type, property, what it holds by default
DEFAULTS = [
    ("FontStyle", "size", 16),
    ("FontStyle", "scale", 100),
    ("FontStyle", "fixed", False),
    ("FontStyle", "kerning", True),
    ("FontStyle", "spacing", (0.0, 0.0)),
    ("FontStyle", "color", WHITE),
    ("FontStyle", "offset", (0.0, 0.0, 0.0)),
    ("FontStyle", "shadow", BLACK),
    ("StrokeStyle", "width", 0.0),
    ("StrokeStyle", "offset", 0.0),
    ("StrokeStyle", "color", WHITE),
    ("GradientStyle", "radius", 0.0),
    ("GradientStyle", "length", 0.0),
    ("GradientStyle", "center", (0.0, 0.0)),
    ("GradientStyle", "axis", (0.0, 0.0)),
    ("GradientStyle", "color_0", WHITE),
    ("GradientStyle", "color_1", BLACK),
    ("CanvasVertex", "position", (0.0, 0.0, 0.0)),
    ("CanvasVertex", "texcoord", (0.0, 0.0)),
    ("CanvasVertex", "color", 0),
    ("CanvasShapeVertex", "position", (0.0, 0.0, 0.0, 0.0)),
    ("CanvasShapeVertex", "parameters", (0.0, 0.0, 0.0, 0.0)),
    ("CanvasShapeVertex", "texcoord", (0.0, 0.0)),
    ("CanvasStripVertex", "position", (0.0, 0.0, 0.0, 0.0)),
    ("CanvasStripVertex", "parameters", (0.0, 0.0, 0.0, 0.0)),
    ("CanvasStripVertex", "adjacencies", (0.0, 0.0, 0.0, 0.0)),
]


def read(value):
    if isinstance(value, (bool, int, float)):
        return value
    return rgba(value) if hasattr(value, "r") else vec(value)


@pytest.mark.parametrize("name, prop, expected", DEFAULTS)
def test_defaults(kv, name, prop, expected):
    got = getattr(getattr(kv, name)(), prop)
    assert read(got) == expected and type(read(got)) is type(expected)


@pytest.mark.parametrize("make, prop, expected", [
    (lambda kv: kv.FontStyle(24, 50), "size", 24),
    (lambda kv: kv.FontStyle(24, 50), "scale", 50),
    (lambda kv: kv.FontStyle(fixed=True), "fixed", True),
    (lambda kv: kv.FontStyle(fixed=True), "kerning", True),
    (lambda kv: kv.FontStyle(kerning=0), "kerning", False),
    (lambda kv: kv.FontStyle(fixed=2), "fixed", True),
    (lambda kv: kv.FontStyle(fixed=256), "fixed", False),  # the low byte only
    (lambda kv: kv.FontStyle(color=kv.Color.red), "color", (1, 0, 0, 1)),
    (lambda kv: kv.FontStyle(spacing=kv.Vector2f(1, 2)), "spacing", (1, 2)),
    (lambda kv: kv.FontStyle(offset=kv.Vector3f(1, 2, 3), shadow=kv.Color(0.5)), "shadow", (0.5, 0.5, 0.5, 0.5)),
    (lambda kv: kv.FontStyle(offset=kv.Vector3f(1, 2, 3)), "offset", (1, 2, 3)),
    (lambda kv: kv.StrokeStyle(2, 1), "width", 2),
    (lambda kv: kv.StrokeStyle(2, 1, kv.Color.blue), "color", (0, 0, 1, 1)),
    (lambda kv: kv.GradientStyle(1, 2, kv.Vector2f(3, 4)), "center", (3, 4)),
    (lambda kv: kv.GradientStyle(axis=kv.Vector2f(0, 1)), "axis", (0, 1)),
    (lambda kv: kv.GradientStyle(color_1=kv.Color.green), "color_1", (0, 1, 0, 1)),
    (lambda kv: kv.GradientStyle(color_1=kv.Color.green), "color_0", WHITE),
    (lambda kv: kv.CanvasVertex(1, 2, 3, 0.5, 0.25, 0xFF0000FF), "position", (1, 2, 3)),
    (lambda kv: kv.CanvasVertex(1, 2, 3, 0.5, 0.25, 0xFF0000FF), "texcoord", (0.5, 0.25)),
    (lambda kv: kv.CanvasVertex(1, 2, 3, 0.5, 0.25, 0xFF0000FF), "color", 0xFF0000FF),
    (lambda kv: kv.CanvasVertex(1, 2, 3, position=kv.Vector3f(4, 5, 6)), "position", (4, 5, 6)),
    (lambda kv: kv.CanvasVertex(tx=1, texcoord=kv.Vector2f(7, 8)), "texcoord", (7, 8)),
    (lambda kv: kv.CanvasShapeVertex(kv.Vector4f(1, 2, 3, 4)), "position", (1, 2, 3, 4)),
    (lambda kv: kv.CanvasShapeVertex(texcoord=kv.Vector2f(1, 2)), "texcoord", (1, 2)),
    (lambda kv: kv.CanvasStripVertex(adjacencies=kv.Vector4f(1, 2, 3, 4)), "adjacencies", (1, 2, 3, 4)),
    (lambda kv: kv.CanvasStripVertex(parameters=kv.Vector4f(5, 6, 7, 8)), "parameters", (5, 6, 7, 8)),
])
def test_constructors(kv, make, prop, expected):
    assert read(getattr(make(kv), prop)) == expected


@pytest.mark.parametrize("make, error, text", [
    (lambda kv: kv.FontStyle(color=kv.Vector4f(1, 0, 0, 1)), TypeError, "Color_get(): can't get Color from kalvoren.Vector4f"),
    (lambda kv: kv.FontStyle(shadow=None), TypeError, "Color_get(): can't get Color from NoneType"),
    (lambda kv: kv.FontStyle(spacing=kv.Vector2d(1, 2)), TypeError, "Vector2f_get(): can't get Vector2f from kalvoren.Vector2d"),
    (lambda kv: kv.FontStyle(offset=(1, 2, 3)), TypeError, "Vector3f_get(): can't get Vector3f from tuple"),
    (lambda kv: kv.FontStyle(size=-1.5), TypeError, "invalid arguments"),
    (lambda kv: kv.FontStyle(weight=1), TypeError, "invalid arguments"),
    (lambda kv: kv.FontStyle(1, 2, 3, 4, None, None, None, None, None), TypeError, "invalid arguments"),
    (lambda kv: kv.StrokeStyle(color=kv.Color), TypeError, "Color_get(): can't get Color from type"),
    (lambda kv: kv.StrokeStyle("wide"), TypeError, "invalid arguments"),
    (lambda kv: kv.GradientStyle(center=kv.Vector3f(1, 2, 3)), TypeError, "Vector2f_get(): can't get Vector2f from kalvoren.Vector3f"),
    (lambda kv: kv.CanvasVertex(position=kv.Vector4f(1, 2, 3, 4)), TypeError, "Vector3f_get(): can't get Vector3f from kalvoren.Vector4f"),
    (lambda kv: kv.CanvasVertex(color=1.0), TypeError, "invalid arguments"),
    (lambda kv: kv.CanvasShapeVertex(kv.Vector3f(1, 2, 3)), TypeError, "Vector4f_get(): can't get Vector4f from kalvoren.Vector3f"),
    (lambda kv: kv.CanvasStripVertex(1, 2, 3, 4), TypeError, "invalid arguments"),
])
def test_refusals(kv, make, error, text):
    with pytest.raises(error) as raised:
        make(kv)
    assert str(raised.value) == text


@pytest.mark.parametrize("name, prop", [
    ("FontStyle", "color"), ("FontStyle", "shadow"), ("StrokeStyle", "color"),
    ("GradientStyle", "color_0"), ("GradientStyle", "color_1"),
])
def test_colour_properties(kv, name, prop):
    style = getattr(kv, name)()
    color = getattr(style, prop)
    assert type(color) is kv.Color
    color.r = 0.25
    assert getattr(style, prop).r != 0.25  # a copy
    setattr(style, prop, color)
    assert getattr(style, prop).r == 0.25  # assigning it back stores it
    before = rgba(getattr(style, prop))
    for wrong, type_name in [((1, 2, 3, 4), "tuple"), (kv.Vector4f(1, 2, 3, 4), "kalvoren.Vector4f"), (None, "NoneType")]:
        with pytest.raises(TypeError) as raised:
            setattr(style, prop, wrong)
        assert str(raised.value) == f"Color_get(): can't get Color from {type_name}"
        assert rgba(getattr(style, prop)) == before
    delattr(style, prop)  # deleting writes the zero colour
    assert rgba(getattr(style, prop)) == (0, 0, 0, 0)


def test_members_follow_the_fields(kv):
    style = kv.FontStyle(color=kv.Color(0.1, 0.2, 0.3, 0.4))
    assert (style.color_r, style.color_a) == pytest.approx((0.1, 0.4))
    style.color_g = 1.0
    style.spacing_y = 3.0
    style.offset_z = -1.0
    style.shadow_a = 0.5
    assert rgba(style.color)[1] == 1.0 and style.spacing.y == 3.0 and style.offset.z == -1.0 and style.shadow.a == 0.5
    style.kerning = False
    assert style.kerning is False and style.fixed is False
    assert kv.FontStyle.__dict__["color_r"].__doc__ == "r"
    assert kv.FontStyle.__dict__["color_g"].__doc__ == ""
    vertex = kv.CanvasStripVertex()
    vertex.adjacencies_w = 7
    vertex.position_x = 1
    assert vec(vertex.adjacencies) == (0, 0, 0, 7) and vec(vertex.position) == (1, 0, 0, 0)
    gradient = kv.GradientStyle()
    gradient.color_1_r = 0.5
    gradient.axis_y = 2
    assert gradient.color_1.r == 0.5 and gradient.axis.y == 2


@pytest.mark.parametrize("name, members", [
    ("FontStyle", ["size", "scale", "fixed", "kerning", "spacing_x", "spacing_y", "color_r", "color_g", "color_b", "color_a",
                   "offset_x", "offset_y", "offset_z", "shadow_r", "shadow_g", "shadow_b", "shadow_a",
                   "spacing", "color", "offset", "shadow"]),
    ("StrokeStyle", ["width", "offset", "color_r", "color_g", "color_b", "color_a", "color"]),
    ("GradientStyle", ["radius", "length", "center_x", "center_y", "axis_x", "axis_y", "color_0_r", "color_0_g", "color_0_b",
                       "color_0_a", "color_1_r", "color_1_g", "color_1_b", "color_1_a", "center", "axis", "color_0", "color_1"]),
    ("CanvasVertex", ["position_x", "position_y", "position_z", "texcoord_x", "texcoord_y", "color", "position", "texcoord"]),
    ("CanvasShapeVertex", ["position_x", "position_y", "position_z", "position_w", "parameters_x", "parameters_y",
                           "parameters_z", "parameters_w", "texcoord_x", "texcoord_y", "position", "parameters", "texcoord"]),
    ("CanvasStripVertex", ["position_x", "position_y", "position_z", "position_w", "parameters_x", "parameters_y",
                           "parameters_z", "parameters_w", "adjacencies_x", "adjacencies_y", "adjacencies_z",
                           "adjacencies_w", "position", "parameters", "adjacencies"]),
])
def test_tables(kv, name, members):
    cls = getattr(kv, name)
    assert [n for n in vars(cls) if not n.startswith("__")] == members
    with pytest.raises(TypeError):
        memoryview(cls())  # no view
    assert str(cls()).startswith(f"<kalvoren.{name} object at ")  # no string form
