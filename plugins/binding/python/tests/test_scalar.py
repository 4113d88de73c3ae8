"""Scalari, Scalaru, Scalarf and Scalard: one-number holders with a member and a writable view."""
import struct
import sys

import pytest

# name, buffer format, item size
SCALARS = [("Scalari", "i", 4), ("Scalaru", "I", 4), ("Scalarf", "f", 4), ("Scalard", "d", 8)]


def float32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


class WithFloat:
    def __float__(self):
        return 2.25


@pytest.mark.parametrize("name, fmt, size", SCALARS)
def test_type_object(kv, name, fmt, size):
    cls = getattr(kv, name)
    assert cls.__name__ == name and cls.__module__ == "kalvoren"
    assert cls.__basicsize__ == 24 and cls.__itemsize__ == 0
    assert [n for n in dir(cls) if not n.startswith("__")] == ["value"]


@pytest.mark.parametrize("name, args, kwargs, expected", [
    ("Scalari", (5,), {}, 5),
    ("Scalari", (-2**31,), {}, -2**31),
    ("Scalari", (2**31 - 1,), {}, 2**31 - 1),
    ("Scalari", (True,), {}, 1),  # the "i" unit takes any int, bool included
    ("Scalaru", (-1,), {}, 4294967295),  # "I" keeps the low 32 bits
    ("Scalaru", (2**32 + 5,), {}, 5),
    ("Scalaru", (2**32 - 1,), {}, 2**32 - 1),
    ("Scalarf", (1.5,), {}, 1.5),
    ("Scalarf", (3,), {}, 3.0),
    ("Scalarf", (0.1,), {}, float32(0.1)),
    ("Scalarf", (WithFloat(),), {}, 2.25),
    ("Scalarf", (1.0,), {"x": 2}, 1.0),  # keywords are ignored
    ("Scalard", (0.1,), {}, 0.1),
    ("Scalard", (2**53,), {}, float(2**53)),
])
def test_constructor(kv, name, args, kwargs, expected):
    value = getattr(kv, name)(*args, **kwargs).value
    assert value == expected and type(value) is type(expected)


@pytest.mark.parametrize("name, args, kwargs", [
    ("Scalarf", (), {}),
    ("Scalarf", (1.0, 2.0), {}),
    ("Scalarf", ("1",), {}),
    ("Scalarf", (None,), {}),
    ("Scalard", (), {"value": 1.0}),
    ("Scalari", (2.5,), {}),
    ("Scalari", (2**31,), {}),
    ("Scalari", (-2**31 - 1,), {}),
    ("Scalari", ("3",), {}),
    ("Scalaru", (1.0,), {}),
    ("Scalard", (2**1024,), {}),
])
def test_constructor_refuses(kv, name, args, kwargs):
    with pytest.raises(TypeError) as error:
        getattr(kv, name)(*args, **kwargs)
    assert str(error.value) == "invalid arguments"


@pytest.mark.parametrize("name", [s[0] for s in SCALARS])
def test_init_again(kv, name):
    cls = getattr(kv, name)
    scalar = cls(3)
    scalar.__init__(7)
    assert scalar.value == 7
    with pytest.raises(TypeError, match="invalid arguments"):
        scalar.__init__()
    assert scalar.value == 7  # a refused form changes nothing
    assert cls.__new__(cls).value == 0  # never initialised: zeros


@pytest.mark.parametrize("name, assigned, expected", [
    ("Scalari", -7, -7),
    ("Scalaru", 4000000000, 4000000000),
    ("Scalarf", 0.1, float32(0.1)),
    ("Scalard", 0.1, 0.1),
])
def test_member(kv, name, assigned, expected):
    scalar = getattr(kv, name)(1)
    scalar.value = assigned
    assert scalar.value == expected
    with pytest.raises(TypeError):
        del scalar.value
    with pytest.raises(TypeError):
        scalar.value = "x"
    assert scalar.value == expected
    with pytest.raises(AttributeError):
        scalar.other = 1


@pytest.mark.parametrize("name, fmt, size", SCALARS)
def test_buffer_view(kv, name, fmt, size):
    scalar = getattr(kv, name)(5)
    view = memoryview(scalar)
    assert (view.format, view.itemsize, view.ndim, view.shape, view.strides, view.nbytes, view.readonly) == \
        (fmt, size, 1, (1,), (size,), size, False)
    assert bytes(view) == struct.pack(fmt, 5)
    view[0] = 9
    assert scalar.value == 9
    scalar.value = 11
    assert view[0] == 11
    struct.pack_into(fmt, scalar, 0, 12)  # any function that takes a writable bytes-like object
    assert scalar.value == 12
    view.release()


def test_view_holds_the_object(kv):
    scalar = kv.Scalard(1.5)
    count = sys.getrefcount(scalar)
    view = memoryview(scalar)
    assert sys.getrefcount(scalar) == count + 1
    del scalar
    assert view[0] == 1.5
    view[0] = 2.5
    assert view.tolist() == [2.5]
    view.release()


def test_numpy_reads_and_writes_through_the_view(kv):
    numpy = pytest.importorskip("numpy")
    scalar = kv.Scalarf(0.5)
    array = numpy.frombuffer(scalar, dtype=numpy.float32)
    assert array.flags.writeable and array[0] == 0.5
    array[0] = 4.0
    assert scalar.value == 4.0


def test_identity_semantics(kv):
    a, b = kv.Scalari(1), kv.Scalari(1)
    assert a != b and a == a
    assert hash(a) != hash(b)
    assert str(a).startswith("<kalvoren.Scalari object at ")
    assert repr(a) == str(a)
