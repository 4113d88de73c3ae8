"""Size, Origin, Region, Face, Layer, Mipmap, Slice, Viewport, Scissor and Rect: constructor forms,
defaults, text forms, views, properties and the Size operators."""
import struct
import sys

import pytest

FLT_MAX = struct.unpack("f", struct.pack("I", 0x7F7FFFFF))[0]

FIELDS = {
    "Size": ("width", "height", "depth"),
    "Origin": ("x", "y", "z"),
    "Region": ("x", "y", "z", "width", "height", "depth"),
    "Face": ("base", "size"),
    "Layer": ("base", "size"),
    "Mipmap": ("base", "size"),
    "Slice": ("face", "faces", "layer", "layers", "mipmap", "mipmaps"),
    "Viewport": ("x", "y", "width", "height", "znear", "zfar"),
    "Scissor": ("x", "y", "width", "height"),
    "Rect": ("left", "right", "bottom", "top"),
}


def fields(value):
    return tuple(getattr(value, name) for name in FIELDS[type(value).__name__])


@pytest.mark.parametrize("name, args, kwargs, expected", [
    ("Size", (), {}, (0, 0, 0)),
    ("Size", (4, 2), {}, (4, 2, 1)),
    ("Size", (4, 2, 3), {}, (4, 2, 3)),
    ("Size", (8,), {}, (8, 8, 1)),
    ("Size", (8.9,), {}, (8, 8, 1)),
    ("Size", (-1.0,), {}, (2**32 - 1, 2**32 - 1, 1)),  # a float keeps the low 32 bits of its truncation
    ("Size", (), {"width": 3, "height": 5}, (3, 5, 1)),
    ("Size", (3,), {"height": 5, "depth": 2}, (3, 5, 2)),
    ("Origin", (), {}, (0, 0, 0)),
    ("Origin", (1, 2), {}, (1, 2, 0)),
    ("Origin", (), {"z": 7}, (0, 0, 7)),
    ("Region", (), {}, (0, 0, 0, 0, 0, 0)),
    ("Region", (1, 2, 3, 4), {}, (1, 2, 0, 3, 4, 1)),  # four numbers: a flat region
    ("Region", (), {"x": 1, "y": 2, "width": 3, "height": 4}, (1, 2, 0, 3, 4, 1)),
    ("Region", (1, 2, 3), {}, (1, 2, 3, 0, 0, 0)),
    ("Region", (1, 2, 3, 4, 5), {}, (1, 2, 3, 4, 5, 0)),
    ("Region", (1, 2, 3, 4, 5, 6), {}, (1, 2, 3, 4, 5, 6)),
    ("Region", (), {"z": 9, "depth": 2}, (0, 0, 9, 0, 0, 2)),
    ("Face", (), {}, (0, 1)),
    ("Face", (3,), {}, (3, 1)),
    ("Layer", (2, 3), {}, (2, 3)),
    ("Mipmap", (), {"size": 4}, (0, 4)),
    ("Slice", (), {}, (0, 1, 0, 1, 0, 1)),
    ("Slice", (1, 2, 3, 4, 5, 6), {}, (1, 2, 3, 4, 5, 6)),
    ("Slice", (), {"layers": 6}, (0, 1, 0, 6, 0, 1)),
    ("Viewport", (), {}, (0, 0, 1, 1, 0, 1)),
    ("Viewport", (1, 2, 640, 480), {}, (1, 2, 640, 480, 0, 1)),
    ("Viewport", (), {"zfar": 0.5}, (0, 0, 1, 1, 0, 0.5)),
    ("Scissor", (), {}, (0, 0, 32767, 32767)),
    ("Scissor", (-1, -2, 3), {}, (-1, -2, 3, 32767)),
    ("Rect", (), {}, (FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX)),
    ("Rect", (0, 1, 2, 3), {}, (0, 1, 2, 3)),
])
def test_forms(kv, name, args, kwargs, expected):
    assert fields(getattr(kv, name)(*args, **kwargs)) == expected


@pytest.mark.parametrize("args, expected", [
    (lambda kv: (kv.Face(1, 6),), (1, 6, 0, 1, 0, 1)),
    (lambda kv: (kv.Mipmap(2, 3),), (0, 1, 0, 1, 2, 3)),
    (lambda kv: (kv.Layer(2, 3), kv.Mipmap(1, 4)), (0, 1, 2, 3, 1, 4)),
    (lambda kv: (kv.Layer(4, 2), kv.Face(1, 1), kv.Mipmap(0, 1)), (1, 1, 4, 2, 0, 1)),
    (lambda kv: (kv.Mipmap(1, 1), kv.Mipmap(5, 2)), (0, 1, 0, 1, 5, 2)),  # a later range replaces
])
def test_slice_from_ranges(kv, args, expected):
    assert fields(kv.Slice(*args(kv))) == expected


@pytest.mark.parametrize("name, args, kwargs, error, text", [
    ("Size", (1, 2, 3, 4), {}, TypeError, "invalid arguments"),
    ("Size", (), {"width": 3}, TypeError, "invalid arguments"),  # width and height go together
    ("Size", (1, "x"), {}, TypeError, "invalid arguments"),
    ("Size", ("x",), {}, TypeError, None),
    ("Size", (True,), {}, TypeError, None),
    ("Size", (-1,), {}, OverflowError, None),
    ("Size", (2**32,), {}, OverflowError, None),
    ("Origin", (1, 2, 3, 4), {}, TypeError, "invalid arguments"),
    ("Origin", (1.5,), {}, TypeError, "invalid arguments"),
    ("Region", (1, 2, 3, 4, 5, 6, 7), {}, TypeError, "invalid arguments"),
    ("Region", ("x",), {}, TypeError, "invalid arguments"),
    ("Face", (1, 2, 3), {}, TypeError, "invalid arguments"),
    ("Slice", (1, 2, 3, 4), {}, TypeError, "invalid arguments"),
    ("Slice", (1, 2, 3, 4, 5), {}, TypeError, "invalid arguments"),
    ("Slice", (1, 2, 3, 4, 5, 6, 7), {}, TypeError, "invalid arguments"),
    ("Slice", (5,), {}, TypeError, "invalid arguments"),
    ("Viewport", ("a",), {}, TypeError, "invalid arguments"),
    ("Scissor", (2**31,), {}, TypeError, "invalid arguments"),
    ("Rect", (), {"width": 1}, TypeError, "invalid arguments"),
])
def test_refusals(kv, name, args, kwargs, error, text):
    with pytest.raises(error) as raised:
        getattr(kv, name)(*args, **kwargs)
    if text is not None:
        assert str(raised.value) == text


def test_slice_refuses_a_number_beside_a_range(kv):
    with pytest.raises(TypeError, match="^invalid arguments$"):
        kv.Slice(kv.Face(1, 2), 5)
    with pytest.raises(TypeError, match="^invalid arguments$"):
        kv.Slice(kv.Size(1))


@pytest.mark.parametrize("name, args, text", [
    ("Size", (1, 2, 3), "( 1 2 3 )"),
    ("Origin", (4, 5, 4294967295), "( 4 5 4294967295 )"),
    ("Region", (1, 2, 3, 4, 5, 6), "( 1 2 3 ) - ( 4 5 6 )"),
    ("Face", (1, 2), "( 1 2 )"),
    ("Layer", (), "( 0 1 )"),
    ("Mipmap", (3, 4), "( 3 4 )"),
    ("Slice", (1, 2, 3, 4, 5, 6), "( 1 2 ) : ( 3 4 ) : ( 5 6 )"),
    ("Viewport", (0.5, 1, 2, 3, 0, 1), "( 0.500000 1.000000 2.000000 3.000000 0.000000 1.000000 )"),
    ("Scissor", (-1, 2, 3, 4), "( -1 2 3 4 )"),
])
def test_text_forms(kv, name, args, text):
    assert str(getattr(kv, name)(*args)) == text


def test_rect_has_the_default_text_form(kv):
    rect = kv.Rect()
    assert str(rect).startswith("<kalvoren.Rect object at ") and str(rect) == repr(rect)


@pytest.mark.parametrize("name, fmt, args", [
    ("Size", "I", (1, 2, 3)),
    ("Origin", "I", (4, 5, 6)),
    ("Region", "I", (1, 2, 3, 4, 5, 6)),
    ("Face", "I", (1, 2)),
    ("Layer", "I", (1, 2)),
    ("Mipmap", "I", (1, 2)),
    ("Slice", "I", (1, 2, 3, 4, 5, 6)),
    ("Viewport", "f", (0.5, 1, 2, 3, 0.25, 1)),
    ("Scissor", "i", (-1, 2, 3, 4)),
])
def test_buffer_views(kv, name, fmt, args):
    value = getattr(kv, name)(*args)
    view = memoryview(value)
    assert (view.format, view.shape, view.readonly, view.nbytes) == (fmt, (len(args),), False, 4 * len(args))
    assert view.tolist() == list(args)
    view[0] = 9
    assert fields(value)[0] == 9
    view.release()


def test_rect_has_no_view(kv):
    with pytest.raises(TypeError):
        memoryview(kv.Rect())


@pytest.mark.parametrize("name, args, prop, vector, components", [
    ("Size", (1, 2, 3), "size", "Vector3u", (1, 2, 3)),
    ("Origin", (4, 5, 6), "offset", "Vector3u", (4, 5, 6)),
    ("Region", (1, 2, 3, 4, 5, 6), "offset", "Vector3u", (1, 2, 3)),
    ("Region", (1, 2, 3, 4, 5, 6), "size", "Vector3u", (4, 5, 6)),
    ("Viewport", (1, 2, 3, 4, 5, 6), "offset", "Vector2f", (1, 2)),
    ("Viewport", (1, 2, 3, 4, 5, 6), "size", "Vector2f", (3, 4)),
    ("Scissor", (-1, 2, 3, 4), "offset", "Vector2i", (-1, 2)),
    ("Scissor", (-1, 2, 3, 4), "size", "Vector2i", (3, 4)),
])
def test_vector_properties(kv, name, args, prop, vector, components):
    value = getattr(kv, name)(*args)
    got = getattr(value, prop)
    assert type(got) is getattr(kv, vector)
    assert tuple(getattr(got, c) for c in "xyzw"[:len(components)]) == components
    replaced = tuple(c + 10 for c in components)
    setattr(value, prop, getattr(kv, vector)(*replaced))
    assert tuple(getattr(getattr(value, prop), c) for c in "xyzw"[:len(components)]) == replaced
    before = fields(value)
    with pytest.raises(TypeError, match=f"{vector}_get\\(\\): can't get {vector} from tuple"):
        setattr(value, prop, replaced)
    with pytest.raises(TypeError, match=f"{vector}_get\\(\\): can't get {vector} from None"):
        delattr(value, prop)
    assert fields(value) == before


def test_region_member_docs(kv):
    assert [kv.Region.__dict__[n].__doc__ for n in FIELDS["Region"]] == ["x", "y", "z", "", "", ""]


@pytest.mark.parametrize("name", ["Face", "Layer", "Mipmap", "Slice", "Rect"])
def test_no_properties_or_methods(kv, name):
    assert [n for n in vars(getattr(kv, name)) if not n.startswith("__")] == list(FIELDS[name])


# --- Size operators --------------------------------------------------------------------------

@pytest.mark.parametrize("left, op, right, expected", [
    ((1, 2, 3), "+", (4, 5, 6), (5, 7, 9)),
    ((2**32 - 1, 0, 0), "+", (2, 0, 0), (1, 0, 0)),  # wraps modulo 2^32
    ((5, 7, 9), "-", (4, 5, 6), (1, 2, 3)),
    ((5, 7, 9), "-", (5, 7, 9), (0, 0, 0)),
    ((2, 3, 4), "*", (5, 6, 7), (10, 18, 28)),
    ((2, 3, 4), "*", 3, (6, 9, 12)),
    ((2, 3, 4), "*", -1, (2**32 - 2, 2**32 - 3, 2**32 - 4)),  # the int is taken as int32, wrapped
    ((4, 4, 4), "*", 0.5, (2, 2, 2)),
    ((3, 4, 5), "*", 0.5, (1, 2, 2)),  # truncates
    ((7, 9, 11), "/", (2, 3, 4), (3, 3, 2)),
    ((5, 5, 5), "/", 2, (2, 2, 2)),
    ((7, 7, 7), "/", 2**32 - 1, (0, 0, 0)),
])
def test_size_operators(kv, left, op, right, expected):
    a = kv.Size(*left)
    b = kv.Size(*right) if isinstance(right, tuple) else right
    result = {"+": lambda: a + b, "-": lambda: a - b, "*": lambda: a * b, "/": lambda: a / b}[op]()
    assert type(result) is kv.Size and fields(result) == expected
    assert fields(a) == left


@pytest.mark.parametrize("expression, error, text", [
    # a difference below zero has no size: an error instead of a wrapped extent
    (lambda kv: kv.Size(1, 5, 5) - kv.Size(2, 1, 1), ValueError, "Size::operator-(): invalid size"),
    (lambda kv: kv.Size(5, 5, 0) - kv.Size(1, 1, 1), ValueError, "Size::operator-(): invalid size"),
    (lambda kv: kv.Size(4, 4, 4) / kv.Size(2, 0, 2), ZeroDivisionError, None),
    (lambda kv: kv.Size(4, 4, 4) / 0, ZeroDivisionError, None),
    (lambda kv: kv.Size(4, 4, 4) / -1, OverflowError, None),
    (lambda kv: kv.Size(4, 4, 4) * 2**31, OverflowError, None),
    # operands the slots do not take: Python's own TypeError
    (lambda kv: kv.Size(4, 4, 4) / 2.0, TypeError, "unsupported operand"),
    (lambda kv: 2 * kv.Size(4, 4, 4), TypeError, "unsupported operand"),
    (lambda kv: kv.Size(4, 4, 4) + 1, TypeError, "unsupported operand"),
    (lambda kv: kv.Size(4, 4, 4) - 1, TypeError, "unsupported operand"),
    (lambda kv: kv.Size(4, 4, 4) * True, TypeError, "unsupported operand"),
    (lambda kv: kv.Size(4, 4, 4) + kv.Origin(1, 1, 1), TypeError, "unsupported operand"),
    (lambda kv: kv.Origin(1, 1, 1) + kv.Origin(1, 1, 1), TypeError, "unsupported operand"),
])
def test_size_operator_errors(kv, expression, error, text):
    with pytest.raises(error) as raised:
        expression(kv)
    if text is not None:
        assert text in str(raised.value)


def test_conversion_results_are_new_objects(kv):
    size = kv.Size(2, 2, 2)
    count = sys.getrefcount(size)
    for _ in range(100):
        size * 2
        size + size
    assert sys.getrefcount(size) == count
