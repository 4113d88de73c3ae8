"""Color and ImageColor: constructor forms, text forms, operators, methods, packings, constants."""
import math
import struct

import pytest


def f32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def rgba(color):
    return (color.r, color.g, color.b, color.a)


def same(actual, expected):
    """Component-wise equality in which NaN equals NaN."""
    return len(actual) == len(expected) and all(
        (math.isnan(a) and math.isnan(e)) if isinstance(e, float) and math.isnan(e) else a == e
        for a, e in zip(actual, expected))


# --- constructors ----------------------------------------------------------------------------

COLOR_FORMS = [
    ((), {}, (0, 0, 0, 0)),
    ((0.5,), {}, (0.5, 0.5, 0.5, 0.5)),
    ((0.5, 0.25), {}, (0.5, 0.5, 0.5, 0.25)),
    ((1, 0, 0), {}, (1, 0, 0, 1)),  # three numbers: opaque
    ((0.1, 0.2, 0.3, 0.4), {}, (f32(0.1), f32(0.2), f32(0.3), f32(0.4))),
    ((), {"r": 1}, (1, 0, 0, 0)),
    ((), {"a": 0.5, "b": 2}, (0, 0, 2, 0.5)),
    ((1, 2, 3), {"a": 4}, (1, 2, 3, 4)),  # any keyword takes the full form
    (([1, 2, 3, 4, 5],), {}, (1, 2, 3, 4)),
    (((1.5, 2, 3, 4),), {}, (1.5, 2, 3, 4)),
]


@pytest.mark.parametrize("args, kwargs, expected", COLOR_FORMS)
def test_color_forms(kv, args, kwargs, expected):
    assert rgba(kv.Color(*args, **kwargs)) == expected


def test_color_from_values(kv):
    source = kv.Color(1, 2, 3, 4)
    copy = kv.Color(source)
    assert rgba(copy) == (1, 2, 3, 4)
    copy.r = 9
    assert source.r == 1  # a copy, not a view
    assert rgba(kv.Color(kv.Vector4f(0.5, 1.5, 2.5, 3.5))) == (0.5, 1.5, 2.5, 3.5)


@pytest.mark.parametrize("args, kwargs, error, text", [
    ((1, 2, 3, 4, 5), {}, TypeError, "invalid arguments"),
    ((), {"r": "x"}, TypeError, "invalid arguments"),
    ((), {"q": 1}, TypeError, "invalid arguments"),
    ((1, 2, 3, 4), {"r": 1}, TypeError, "invalid arguments"),
    (([1, 2, 3],), {}, TypeError, None),  # a short list is not a colour
    (([1, "a", 3, 4],), {}, TypeError, None),
    (("x",), {}, TypeError, None),
    ((None,), {}, TypeError, None),
    ((True,), {}, TypeError, None),  # numbers are exactly float or int
    ((1, "x"), {}, TypeError, None),
    ((2**1024,), {}, OverflowError, None),
])
def test_color_refusals(kv, args, kwargs, error, text):
    with pytest.raises(error) as raised:
        kv.Color(*args, **kwargs)
    if text is not None:
        assert str(raised.value) == text


def test_color_refuses_other_vectors(kv):
    with pytest.raises(TypeError):
        kv.Color(kv.Vector4d(1, 2, 3, 4))
    with pytest.raises(TypeError):
        kv.Color(kv.ImageColor(1))


IMAGE_COLOR_FORMS = [
    ((), {}, (0, 0, 0, 0)),
    ((7,), {}, (7, 7, 7, 7)),
    ((7, 8), {}, (7, 7, 7, 8)),
    ((7, 8, 9), {}, (7, 8, 9, 255)),
    ((1, 2, 3, 4), {}, (1, 2, 3, 4)),
    ((-1, 0, 0, 2**32 + 5), {}, (2**32 - 1, 0, 0, 5)),  # the "I" unit keeps the low 32 bits
    ((), {"g": 5}, (0, 5, 0, 0)),
    ((2.9,), {}, (2, 2, 2, 2)),  # floats truncate
    (([1, 2.9, 3, 4, 5],), {}, (1, 2, 3, 4)),
    (((4294967295, 0, 1, 2),), {}, (4294967295, 0, 1, 2)),
]


@pytest.mark.parametrize("args, kwargs, expected", IMAGE_COLOR_FORMS)
def test_image_color_forms(kv, args, kwargs, expected):
    assert rgba(kv.ImageColor(*args, **kwargs)) == expected


def test_image_color_keeps_vector_words(kv):
    from_float = kv.ImageColor(kv.Vector4f(1.0, 0.0, 0.0, 1.0))
    assert from_float.r == 1065353216 and from_float.a == 1065353216
    vecf = from_float.vecf
    assert type(vecf) is kv.Vector4f and (vecf.x, vecf.y, vecf.z, vecf.w) == (1, 0, 0, 1)
    assert rgba(kv.ImageColor(kv.Vector4i(-1, 2, 3, 4))) == (2**32 - 1, 2, 3, 4)
    assert rgba(kv.ImageColor(kv.Vector4u(5, 6, 7, 8))) == (5, 6, 7, 8)
    assert rgba(kv.ImageColor(kv.ImageColor(1, 2, 3, 4))) == (1, 2, 3, 4)


@pytest.mark.parametrize("args, error, text", [
    (lambda kv: (1, 2, 3, 4, 5), TypeError, "invalid arguments"),
    (lambda kv: (-1,), OverflowError, None),
    (lambda kv: (2**32,), OverflowError, None),
    (lambda kv: ([1, 2],), TypeError, None),
    (lambda kv: ("x",), TypeError, None),
    (lambda kv: (kv.Vector4d(1, 2, 3, 4),), TypeError, None),
])
def test_image_color_refusals(kv, args, error, text):
    with pytest.raises(error) as raised:
        kv.ImageColor(*args(kv))
    if text is not None:
        assert str(raised.value) == text


@pytest.mark.parametrize("make, text", [
    (lambda kv: kv.Color(1, 0.5, 0.25, 0), "( 1.000000 0.500000 0.250000 0.000000 )"),
    (lambda kv: kv.Color(-1.5, 1e10, 0, 1), "( -1.500000 10000000000.000000 0.000000 1.000000 )"),
    (lambda kv: kv.ImageColor(1, 2, 3, 4294967295), "( 1 2 3 4294967295 )"),
])
def test_text_forms(kv, make, text):
    assert str(make(kv)) == text


# --- operators -------------------------------------------------------------------------------

@pytest.mark.parametrize("left, op, right, expected", [
    ((1, 1, 1, 1), "+", 0.5, (1.5, 1.5, 1.5, 1)),  # a number leaves alpha alone
    ((1, 1, 1, 1), "+", 2, (3, 3, 3, 1)),
    ((0.5, 0.5, 0.5, 0.5), "-", 1, (-0.5, -0.5, -0.5, 0.5)),
    ((0.2, 0.4, 0.6, 0.8), "*", 2, (f32(f32(0.2) * 2), f32(f32(0.4) * 2), f32(f32(0.6) * 2), f32(0.8))),
    ((1, 2, 3, 4), "/", 4, (0.25, 0.5, 0.75, 4)),
    ((1, 1, 1, 1), "/", 0.0, (math.inf, math.inf, math.inf, 1)),
    ((1, 2, 3, 4), "+", (1, 1, 1, 1), (2, 3, 4, 5)),  # two colours combine all four
    ((1, 2, 3, 4), "-", (1, 1, 1, 1), (0, 1, 2, 3)),
    ((1, 2, 3, 4), "*", (2, 2, 2, 0.5), (2, 4, 6, 2)),
    ((1, 2, 3, 4), "/", (2, 4, 8, 16), (0.5, 0.5, 0.375, 0.25)),  # exact quotients
    ((1, 3, 0, -1), "/", (3, 3, 0, 0), (f32(1 / 3), 1, math.nan, -math.inf)),
])
def test_color_operators(kv, left, op, right, expected):
    a = kv.Color(*left)
    b = kv.Color(*right) if isinstance(right, tuple) else right
    result = {"+": lambda: a + b, "-": lambda: a - b, "*": lambda: a * b, "/": lambda: a / b}[op]()
    assert type(result) is kv.Color
    assert same(rgba(result), expected)
    assert rgba(a) == tuple(f32(v) for v in left)  # operands never change


@pytest.mark.parametrize("expression", [
    lambda kv, c: 1 + c,  # a number on the left is not supported
    lambda kv, c: 2.0 * c,
    lambda kv, c: c + "x",
    lambda kv, c: c + True,  # bool is not exactly an int
    lambda kv, c: c * kv.Vector4f(1, 1, 1, 1),
    lambda kv, c: c + [1, 2, 3, 4],
    lambda kv, c: c // 2,
    lambda kv, c: -c,
    lambda kv, c: kv.ImageColor(1) + kv.ImageColor(2),  # ImageColor has no operators
])
def test_unsupported_operands(kv, expression):
    with pytest.raises(TypeError, match="unsupported operand|bad operand"):
        expression(kv, kv.Color(1, 1, 1, 1))


def test_number_outside_the_32_bit_long(kv):
    with pytest.raises(OverflowError):
        kv.Color(1, 1, 1, 1) + 2**31


# --- methods ---------------------------------------------------------------------------------

def srgb_to_linear(c):
    c = f32(c)
    if c < f32(0.0031308 * 12.92):
        return f32(c * f32(1 / 12.92))
    return f32(f32(c * f32(1 / 1.055) + f32(0.055 / 1.055)) ** f32(2.4))


def linear_to_srgb(c):
    c = f32(c)
    if c < f32(0.0031308):
        return f32(c * f32(12.92))
    return f32(f32(1.055) * f32(c ** f32(1 / 2.4)) - f32(0.055))


@pytest.mark.parametrize("method, channel", [
    ("gammaToLinear", lambda c: f32(c) ** f32(2.2)),
    ("linearToGamma", lambda c: f32(c) ** f32(1 / 2.2)),
    ("sRGBtoLinear", srgb_to_linear),
    ("linearToSRGB", linear_to_srgb),
])
def test_transfer_functions(kv, method, channel):
    for value in (0.0, 0.001, 0.0031308, 0.04, 0.04045, 0.2, 0.5, 1.0):
        color = kv.Color(value, value, 0.75, 0.3)
        result = getattr(color, method)()
        assert result.r == pytest.approx(channel(value), rel=2e-6, abs=1e-9)
        assert result.b == pytest.approx(channel(0.75), rel=2e-6)
        assert result.a == f32(0.3)  # alpha unchanged
        assert rgba(color) == (f32(value), f32(value), 0.75, f32(0.3))
    assert getattr(kv.Color(1, 1, 1, 1), method)(1, "ignored") is not None  # arguments are ignored


def test_srgb_branches(kv):
    # 0.0031308 encodes on the power branch; 0.04045 decodes on it
    assert kv.Color(0.0031308).linearToSRGB().r == pytest.approx(0.04045, rel=1e-4)
    assert kv.Color(0.04045).sRGBtoLinear().r == pytest.approx(0.0031308, rel=1e-3)
    assert kv.Color(1.0).linearToSRGB().r == pytest.approx(1.0, rel=1e-6)
    assert math.isnan(kv.Color(math.nan).linearToSRGB().r)


@pytest.mark.parametrize("method, packed, expected", [
    ("setRGBAu8", 0x80FF0000, (0, 0, 1, f32(128 * f32(1 / 255)))),
    ("setRGBAu8", 0xFFFFFFFF, (1, 1, 1, 1)),  # 255 gives exactly 1
    ("setBGRAu8", 0x80FF0000, (1, 0, 0, f32(128 * f32(1 / 255)))),
    ("setABGRu8", 0xFF000080, (1, 0, 0, f32(128 * f32(1 / 255)))),
    ("setRGBAu8", True, (f32(1 / 255), 0, 0, 0)),  # bool is an int
])
def test_unpacking(kv, method, packed, expected):
    color = kv.Color(0.3, 0.3, 0.3, 0.3)
    assert getattr(color, method)(packed) is None
    assert rgba(color) == expected
    assert color.a == pytest.approx(expected[3])


@pytest.mark.parametrize("channels, rgba8, bgra8, abgr8", [
    ((1, 0, 0, 1), 0xFF0000FF, 0xFFFF0000, 0xFF0000FF),
    ((1, 0, 0, 0), 255, 255 << 16, 255 << 24),
    ((0, 0, 1, 0.5), 0x7FFF0000, 0x7F0000FF, 0x0000FF7F),  # 127.5 truncates
    ((1.2, -0.1, 0.5, 1.0), 0xFF7F00FF, 0xFFFF007F, 0xFF007FFF),
    ((math.nan, 2.0, -0.5, math.inf), 0xFF00FF00, 0xFF00FF00, 0x00FF00FF),
])
def test_packing(kv, channels, rgba8, bgra8, abgr8):
    color = kv.Color(*channels)
    assert (color.getRGBAu8(), color.getBGRAu8(), color.getABGRu8()) == (rgba8, bgra8, abgr8)
    unpacked = kv.Color()
    unpacked.setRGBAu8(rgba8)
    assert unpacked.getRGBAu8() == rgba8


@pytest.mark.parametrize("args, error", [
    ((-1,), OverflowError),
    ((2**32,), OverflowError),
    ((1.0,), TypeError),
    ((), TypeError),
    ((1, 2), TypeError),
])
def test_unpacking_refuses(kv, args, error):
    color = kv.Color(0.25, 0.5, 0.75, 1)
    with pytest.raises(error):
        color.setRGBAu8(*args)
    assert rgba(color) == (0.25, 0.5, 0.75, 1)  # unchanged


def test_min_max_clamp_saturate_lerp(kv):
    a, b = kv.Color(0, 5, -1, 1), kv.Color(1, 2, -2, 0.5)
    assert rgba(kv.Color.min(a, b)) == (0, 2, -2, 0.5)
    assert rgba(kv.Color.max(a, b)) == (1, 5, -1, 1)
    assert rgba(a.min(a, b)) == (0, 2, -2, 0.5)  # a static method, also through an instance
    clamped = kv.Color(-1, 0.5, 2, math.nan).clamp(kv.Color(0, 0, 0, 0), kv.Color(1, 1, 1, 1))
    assert rgba(clamped)[:3] == (0, 0.5, 1)
    assert rgba(kv.Color(1.5, -0.5, math.nan, 0.5).saturate()) == (1, 0, 0, 0.5)
    anything = kv.Color(9, 9, 9, 9)
    lerped = anything.lerp(kv.Color(0, 0, 0, 0), kv.Color(1, 1, 1, 1), 0.25)
    assert rgba(lerped) == (0.25, 0.25, 0.25, 0.25)  # alpha included; the own value is not used
    assert rgba(anything.lerp(kv.Color(0, 0, 0, 0), kv.Color(2, 4, 6, 8), 1)) == (2, 4, 6, 8)


@pytest.mark.parametrize("call", [
    lambda kv, c: kv.Color.min(c),
    lambda kv, c: kv.Color.min(c, c, c),
    lambda kv, c: kv.Color.max(c, kv.Vector4f(1, 1, 1, 1)),
    lambda kv, c: c.clamp(c),
    lambda kv, c: c.clamp(c, (1, 1, 1, 1)),
    lambda kv, c: kv.Color.lerp(c, c, 0.5),  # on the class c is the own value: two arguments left
    lambda kv, c: c.lerp(c, c, "x"),
    lambda kv, c: c.lerp(c, c, True),
    lambda kv, c: c.lerp(c, 1.0, 0.5),
])
def test_method_refusals(kv, call):
    with pytest.raises(TypeError, match="^invalid arguments$"):
        call(kv, kv.Color(1, 1, 1, 1))


def test_method_table(kv):
    methods = [name for name, item in vars(kv.Color).items() if not name.startswith("__") and type(item).__name__ in ("method_descriptor", "staticmethod", "builtin_function_or_method")]
    assert methods == ["gammaToLinear", "linearToGamma", "sRGBtoLinear", "linearToSRGB", "setRGBAu8", "setBGRAu8",
                       "setABGRu8", "getRGBAu8", "getBGRAu8", "getABGRu8", "min", "max", "clamp", "saturate", "lerp"]
    assert [name for name in vars(kv.ImageColor) if not name.startswith("__")] == ["r", "g", "b", "a", "vec", "vecf"]


# --- constants, properties, views ------------------------------------------------------------

@pytest.mark.parametrize("name, value", [
    ("zero", (0, 0, 0, 0)), ("black", (0, 0, 0, 1)), ("white", (1, 1, 1, 1)), ("gray", (0.5, 0.5, 0.5, 1)),
    ("red", (1, 0, 0, 1)), ("yellow", (1, 1, 0, 1)), ("green", (0, 1, 0, 1)), ("cyan", (0, 1, 1, 1)),
    ("blue", (0, 0, 1, 1)), ("magenta", (1, 0, 1, 1)),
])
def test_constants(kv, name, value):
    constant = getattr(kv.Color, name)
    assert type(constant) is kv.Color and rgba(constant) == value
    assert getattr(kv.Color(), name) is constant


def test_constants_are_ordinary_objects(kv):
    names = [name for name, item in vars(kv.Color).items() if type(item) is kv.Color]
    assert names == ["zero", "black", "white", "gray", "red", "yellow", "green", "cyan", "blue", "magenta"]
    red = kv.Color.red
    saved = rgba(red)
    try:
        red.g = 0.5  # mutable, as the engine's copies are
        assert kv.Color.red.g == 0.5
    finally:
        red.g = saved[1]


def test_vec_properties(kv):
    color = kv.Color(1, 2, 3, 4)
    vec = color.vec
    assert type(vec) is kv.Vector4f and (vec.x, vec.y, vec.z, vec.w) == (1, 2, 3, 4)
    vec.x = 9
    assert color.r == 1  # a copy
    color.vec = kv.Vector4f(5, 6, 7, 8)
    assert rgba(color) == (5, 6, 7, 8)
    with pytest.raises(TypeError, match="Vector4f_get\\(\\): can't get Vector4f from kalvoren.Color"):
        color.vec = kv.Color(0)
    assert rgba(color) == (5, 6, 7, 8)
    image = kv.ImageColor(1, 2, 3, 4)
    assert type(image.vec) is kv.Vector4u and image.vec.w == 4
    image.vecf = kv.Vector4f(1.0, 0, 0, 0)
    assert image.r == 1065353216


@pytest.mark.parametrize("name, fmt, values", [
    ("Color", "f", (0.5, 1.5, 2.5, 3.5)),
    ("ImageColor", "I", (1, 2, 3, 4294967295)),
])
def test_buffer_views(kv, name, fmt, values):
    color = getattr(kv, name)(*values)
    view = memoryview(color)
    assert (view.format, view.shape, view.strides, view.nbytes, view.readonly) == (fmt, (4,), (4,), 16, False)
    assert view.tolist() == list(values)
    view[3] = 7
    assert color.a == 7
    view.release()


def test_members_are_floats_and_words(kv):
    color = kv.Color()
    color.g = 0.1
    assert color.g == f32(0.1)
    with pytest.raises(TypeError):
        color.r = "x"
    image = kv.ImageColor()
    image.b = 2**32 - 1
    assert image.b == 2**32 - 1
    with pytest.raises(TypeError):
        image.b = 1.5
    assert image.b == 2**32 - 1
