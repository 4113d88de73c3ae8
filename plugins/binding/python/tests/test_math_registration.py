"""The math step of the import: the twenty math types, their constants and the angle constants."""
import pytest

MATH_TYPES = ["Vector2i", "Vector2u", "Vector2f", "Vector2d", "Vector3i", "Vector3u", "Vector3f", "Vector3d",
              "Vector4i", "Vector4u", "Vector4f", "Vector4d", "Matrix3x2f", "Matrix3x2d", "Matrix4x3f", "Matrix4x3d",
              "Matrix4x4f", "Matrix4x4d", "Quaternionf", "Quaterniond"]

# the single-precision value widened, then the double value
ANGLE_CONSTANTS = [
    ("Pi", 3.1415927410125732), ("Pid", 3.141592653589793),
    ("Pi2", 6.2831854820251465), ("Pi2d", 6.283185307179586),
    ("Pi05", 1.5707963705062866), ("Pi05d", 1.5707963267948966),
    ("Sqrt2", 1.4142135381698608), ("Sqrt2d", 1.4142135623730951),
    ("Deg2Rad", 0.01745329238474369), ("Deg2Radd", 0.017453292519943295),
    ("Rad2Deg", 57.295780181884766), ("Rad2Degd", 57.29577951308232),
]


def test_types_and_constants_follow_the_base_step_in_order(kv):
    names = list(kv.__dict__)
    start = names.index("Vector2i")
    assert names[start:start + 20] == MATH_TYPES
    assert names[start + 20:start + 32] == [name for name, _ in ANGLE_CONSTANTS]
    assert names[start + 32] == "VendorARM"  # the registration step's first constant
    assert names[start - 1] == "Maxf64"  # the base step's last constant
    for name in MATH_TYPES:
        cls = getattr(kv, name)
        assert cls.__module__ == "kalvoren" and cls.__qualname__ == name
        assert cls.__dict__["__doc__"] == ""
        with pytest.raises(TypeError):
            type("Derived", (cls,), {})


@pytest.mark.parametrize("name, value", ANGLE_CONSTANTS)
def test_angle_constants(kv, name, value):
    constant = getattr(kv, name)
    assert type(constant) is float and constant == value


@pytest.mark.parametrize("name, constants, expected", [
    ("Vector2f", ("zero", "one"), ([0, 0], [1, 1])),
    ("Vector2d", ("zero", "one"), ([0, 0], [1, 1])),
    ("Vector3f", ("zero", "one"), ([0, 0, 0], [1, 1, 1])),
    ("Vector3d", ("zero", "one"), ([0, 0, 0], [1, 1, 1])),
    ("Vector4f", ("zero", "one"), ([0, 0, 0, 0], [1, 1, 1, 1])),
    ("Vector4d", ("zero", "one"), ([0, 0, 0, 0], [1, 1, 1, 1])),
    ("Matrix3x2f", ("identity",), ([1, 0, 0, 0, 1, 0],)),
    ("Matrix3x2d", ("identity",), ([1, 0, 0, 0, 1, 0],)),
    ("Matrix4x3f", ("identity",), ([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0],)),
    ("Matrix4x3d", ("identity",), ([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0],)),
    ("Matrix4x4f", ("identity",), ([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1],)),
    ("Matrix4x4d", ("identity",), ([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1],)),
    ("Quaternionf", ("identity",), ([0, 0, 0, 1],)),
    ("Quaterniond", ("identity",), ([0, 0, 0, 1],)),
])
def test_type_constants(kv, name, constants, expected):
    cls = getattr(kv, name)
    for constant, values in zip(constants, expected):
        value = cls.__dict__[constant]
        assert type(value) is cls
        assert memoryview(value).cast("B").cast(memoryview(value).format).tolist() == values
        assert getattr(cls(), constant) is value  # one shared object, also through an instance
    assert not {"zero", "one", "identity"} - set(constants) & set(cls.__dict__)


@pytest.mark.parametrize("name", ["Vector2i", "Vector2u", "Vector3i", "Vector3u", "Vector4i", "Vector4u"])
def test_integer_vectors_have_no_constants(kv, name):
    for constant in ("zero", "one", "identity"):
        with pytest.raises(AttributeError):
            getattr(getattr(kv, name), constant)


def test_constants_are_ordinary_mutable_objects(kv):
    identity = kv.Quaternionf.identity
    try:
        identity.w = 5.0
        assert kv.Quaternionf.identity.w == 5.0
    finally:
        identity.w = 1.0
    assert kv.Quaternionf.identity.w == 1.0
