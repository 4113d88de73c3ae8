"""The base layer's share of the module: the base value types in their order with their type
objects' shape, the eight utility functions first in the function table, the numeric limits."""
import struct

import pytest

# short name, basic size, number slots, buffer view, string form, methods, properties
BASE_TYPES = [
    ("Scalari", 24, False, True, False, False, False),
    ("Scalaru", 24, False, True, False, False, False),
    ("Scalarf", 24, False, True, False, False, False),
    ("Scalard", 24, False, True, False, False, False),
    ("Color", 32, True, True, True, True, True),
    ("ImageColor", 32, False, True, True, False, True),
    ("BoundRectf", 32, False, False, True, True, True),
    ("BoundRectd", 48, False, False, True, True, True),
    ("BoundCirclef", 32, False, False, True, True, True),
    ("BoundCircled", 40, False, False, True, True, True),
    ("BoundBoxf", 40, False, False, True, True, True),
    ("BoundBoxd", 64, False, False, True, True, True),
    ("BoundSpheref", 32, False, False, True, True, True),
    ("BoundSphered", 48, False, False, True, True, True),
    ("BoundFrustumf", 288, False, False, False, True, True),
    ("BoundFrustumd", 528, False, False, False, True, True),
    ("Origin", 32, False, True, True, False, True),
    ("Size", 32, True, True, True, False, True),
    ("Region", 40, False, True, True, False, True),
    ("Face", 24, False, True, True, False, False),
    ("Layer", 24, False, True, True, False, False),
    ("Mipmap", 24, False, True, True, False, False),
    ("Slice", 40, False, True, True, False, False),
    ("Viewport", 40, False, True, True, False, True),
    ("Scissor", 32, False, True, True, False, True),
    ("Rect", 32, False, False, False, False, False),
    ("FontStyle", 80, False, False, False, False, True),
    ("StrokeStyle", 40, False, False, False, False, True),
    ("GradientStyle", 72, False, False, False, False, True),
    ("CanvasVertex", 40, False, False, False, False, True),
    ("CanvasShapeVertex", 64, False, False, False, False, True),
    ("CanvasStripVertex", 64, False, False, False, False, True),
    ("Tensor", 104, False, False, False, True, True),  # the value, then the Buffer object it points into
]
BASE_NAMES = [row[0] for row in BASE_TYPES]

FUNCTIONS = ["ispot", "isaligned", "npot", "align", "udiv", "clamp", "saturate", "lerp"]

LIMITS = [
    ("Mini8", -128), ("Maxi8", 127), ("Maxu8", 255),
    ("Mini16", -32768), ("Maxi16", 32767), ("Maxu16", 65535),
    ("Mini32", -2**31), ("Maxi32", 2**31 - 1), ("Maxu32", 2**32 - 1),
    ("Mini64", -2**63), ("Maxi64", 2**63 - 1), ("Maxu64", 2**64 - 1),
    ("MaxSize", 2**64 - 1),
    ("Onef16", 0x3C00), ("Onef21", 0x7C000), ("Onef24", 0x3E0000),
    ("Onef32", struct.unpack("I", struct.pack("f", 1.0))[0]), ("Onef64", struct.unpack("Q", struct.pack("d", 1.0))[0]),
    ("Signf16", 2**15), ("Signf21", 2**20), ("Signf24", 2**23), ("Signf32", 2**31), ("Signf64", 2**63),
    ("Minf16", 2.0**-24), ("Maxf16", 65504.0),
    ("Minf32", 2.0**-126), ("Maxf32", struct.unpack("f", struct.pack("I", 0x7F7FFFFF))[0]),
    ("Minf64", 2.0**-1022), ("Maxf64", 1.7976931348623157e308),
]


def module_names(kv):
    return [name for name in vars(kv) if not name.startswith("__")]


def test_base_types_are_present(kv):
    for name in BASE_NAMES:
        assert isinstance(getattr(kv, name), type), name


def test_types_in_registration_order(kv):
    """The module functions, then the base types in their order, then the numeric limits."""
    names = module_names(kv)
    start = names.index(BASE_NAMES[0])
    assert names[start:start + len(BASE_NAMES)] == BASE_NAMES
    assert not any(isinstance(getattr(kv, name), type) for name in names[:start])
    after = start + len(BASE_NAMES)
    assert names[after:after + len(LIMITS)] == [name for name, _ in LIMITS]


@pytest.mark.parametrize("name, size, number, buffer, text, methods, properties", BASE_TYPES)
def test_type_objects(kv, name, size, number, buffer, text, methods, properties):
    cls = getattr(kv, name)
    assert cls.__name__ == name and cls.__module__ == "kalvoren" and cls.__qualname__ == name
    assert cls.__basicsize__ == size and cls.__itemsize__ == 0
    assert ("__add__" in cls.__dict__) == number
    assert ("__str__" in cls.__dict__) == text
    assert _has_buffer(cls) == buffer
    kinds = {type(item).__name__ for n, item in vars(cls).items() if not n.startswith("__")}
    assert bool(kinds & {"method_descriptor", "staticmethod", "builtin_function_or_method"}) == methods
    # a double member is served as a property that stores only what it accepted
    assert ("getset_descriptor" in kinds) == (properties or name == "Scalard")


def _has_buffer(cls):
    try:
        memoryview(cls.__new__(cls)).release()
        return True
    except TypeError:
        return False


def test_functions_open_the_module(kv):
    names = module_names(kv)
    assert names[:len(FUNCTIONS)] == FUNCTIONS
    for name in FUNCTIONS:
        assert type(getattr(kv, name)).__name__ == "builtin_function_or_method"


@pytest.mark.parametrize("name, value", LIMITS)
def test_limits(kv, name, value):
    got = getattr(kv, name)
    assert got == value and type(got) is type(value)


def test_limit_details(kv):
    assert kv.Onef32 == 1065353216 and type(kv.Onef32) is int
    assert kv.Minf16 == 5.960464477539063e-08  # the smallest subnormal half, not the smallest normal one
    assert kv.Maxf32 == 3.4028234663852886e38
    assert struct.unpack("e", struct.pack("H", 1))[0] == kv.Minf16
    assert struct.unpack("e", struct.pack("H", kv.Onef16))[0] == 1.0
    assert struct.unpack("d", struct.pack("Q", kv.Onef64))[0] == 1.0


def test_colour_constants_are_class_attributes(kv):
    assert type(kv.Color.red) is kv.Color
    assert (kv.Color.red.r, kv.Color.red.g, kv.Color.red.b, kv.Color.red.a) == (1, 0, 0, 1)
    assert "red" not in vars(kv)


@pytest.mark.parametrize("name, buffer", [(row[0], row[3]) for row in BASE_TYPES])
def test_never_initialised_objects_hold_zeros(kv, name, buffer):
    cls = getattr(kv, name)
    raw = cls.__new__(cls)
    if buffer:
        assert set(memoryview(raw).cast("B").tolist()) == {0}
    str(raw)
