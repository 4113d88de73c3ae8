"""The twelve vector types Vector2i ... Vector4d: construction, text, views, operators and methods."""
import array
import math
import operator

import numpy as np
import pytest

INT_MIN, INT_MAX, UINT_MAX = -2**31, 2**31 - 1, 2**32 - 1
NAN, INF = float("nan"), float("inf")

# element letter: buffer format, item size, numpy type
ELEMENTS = {"i": ("i", 4, np.int32), "u": ("I", 4, np.uint32), "f": ("f", 4, np.float32), "d": ("d", 8, np.float64)}
TYPES = [f"Vector{n}{e}" for n in (2, 3, 4) for e in "iufd"]
BASIC_SIZES = dict(zip(TYPES, [24, 24, 24, 32, 32, 32, 32, 40, 32, 32, 32, 48]))


def size_of(name):
    return int(name[6])


def element_of(name):
    return name[7]


def dtype_of(name):
    return ELEMENTS[element_of(name)][2]


def f32(value):
    return float(np.float32(value))


def components(vector):
    return [getattr(vector, c) for c in "xyzw"[:size_of(type(vector).__name__)]]


def same(actual, expected):
    """Component lists equal bit for bit in their values, NaN equal to NaN."""
    assert len(actual) == len(expected), (actual, expected)
    for a, e in zip(actual, expected):
        if isinstance(e, float) and math.isnan(e):
            assert math.isnan(a), (actual, expected)
        else:
            assert a == e and math.copysign(1, a) == math.copysign(1, e), (actual, expected)


class V:
    """A vector argument of a case, made when the test runs."""

    def __init__(self, name, *args):
        self.name, self.args = name, args

    def __call__(self, kv):
        return getattr(kv, self.name)(*self.args)

    def __repr__(self):
        return f"{self.name}{self.args}"


def made(kv, value):
    if isinstance(value, V):
        return value(kv)
    if isinstance(value, tuple):
        return tuple(made(kv, item) for item in value)
    return value


class WithFloat:
    def __float__(self):
        return 2.25


class ListSubclass(list):
    pass


# --- the types -------------------------------------------------------------------------------


@pytest.mark.parametrize("name", TYPES)
def test_type_object(kv, name):
    cls = getattr(kv, name)
    n, element = size_of(name), element_of(name)
    assert cls.__name__ == name and cls.__module__ == "kalvoren" and cls.__dict__["__doc__"] == ""
    assert cls.__basicsize__ == BASIC_SIZES[name] and cls.__itemsize__ == 0
    with pytest.raises(TypeError):
        type("Derived", (cls,), {})
    methods = ["min", "max", "clamp"]
    if element in "fd":
        methods += ["saturate", "dot", "cross", "length", "normalize", "lerp"]
        if n == 4:
            methods += ["dot33", "dot43", "dot34", "length3", "normalize3"]
    assert [k for k, v in cls.__dict__.items() if type(v).__name__ in ("method_descriptor", "staticmethod")] == methods
    static = {"min", "max", "dot", "cross", "lerp", "dot33", "dot43", "dot34"}
    for method in methods:
        assert isinstance(cls.__dict__[method], staticmethod) == (method in static), method
    swizzles = {2: [], 3: ["xy", "yz"], 4: ["xy", "yz", "zw", "xyz", "yzw"]}[n]
    assert [k for k in swizzles if k in cls.__dict__] == swizzles
    for component in "xyzw"[:n]:
        assert component in cls.__dict__
    assert all(component not in cls.__dict__ for component in "xyzw"[n:])
    assert (hasattr(cls, "zero"), hasattr(cls, "one")) == ((element in "fd"),) * 2


@pytest.mark.parametrize("name", [n for n in TYPES if element_of(n) in "fd"])
def test_constants(kv, name):
    cls = getattr(kv, name)
    assert type(cls.zero) is cls and type(cls.one) is cls
    assert components(cls.zero) == [0.0] * size_of(name) and components(cls.one) == [1.0] * size_of(name)
    assert cls().zero is cls.zero  # one shared object, also through an instance


def test_module_constants(kv):
    assert (kv.Pi, kv.Pid) == (3.1415927410125732, 3.141592653589793)
    assert (kv.Pi2, kv.Pi2d) == (6.2831854820251465, 6.283185307179586)
    assert (kv.Pi05, kv.Pi05d) == (1.5707963705062866, 1.5707963267948966)
    assert (kv.Sqrt2, kv.Sqrt2d) == (1.4142135381698608, 1.4142135623730951)
    assert (kv.Deg2Rad, kv.Deg2Radd) == (0.01745329238474369, 0.017453292519943295)
    assert (kv.Rad2Deg, kv.Rad2Degd) == (57.295780181884766, 57.29577951308232)


# --- construction ----------------------------------------------------------------------------

CONSTRUCTED = [
    ("Vector3f", (), {}, [0.0, 0.0, 0.0]),
    ("Vector3f", (), {"z": 5}, [0.0, 0.0, 5.0]),
    ("Vector3f", (1,), {"z": 5}, [1.0, 0.0, 5.0]),
    ("Vector4d", (), {"w": 2.5, "x": 1}, [1.0, 0.0, 0.0, 2.5]),
    ("Vector2i", (), {"y": -3}, [0, -3]),
    ("Vector3f", (2,), {}, [2.0, 2.0, 2.0]),
    ("Vector3f", (1, 2, 3), {}, [1.0, 2.0, 3.0]),
    ("Vector3f", (0.1, 2.0, 3.0), {}, [f32(0.1), 2.0, 3.0]),
    ("Vector3d", (0.1, 2, 3), {}, [0.1, 2.0, 3.0]),
    ("Vector3f", (WithFloat(), 2, 3), {}, [2.25, 2.0, 3.0]),  # the "f" unit takes __float__
    ("Vector2i", (INT_MAX, INT_MIN), {}, [INT_MAX, INT_MIN]),
    ("Vector3u", (-1, 0, 0), {}, [UINT_MAX, 0, 0]),  # "I" keeps the low 32 bits
    ("Vector3u", (2**32 + 5, 1, 2), {}, [5, 1, 2]),
    ("Vector3i", (1.9,), {}, [1, 1, 1]),
    ("Vector3i", (-1.9,), {}, [-1, -1, -1]),
    ("Vector2u", (3.7,), {}, [3, 3]),
    ("Vector2u", (-1.0,), {}, [UINT_MAX, UINT_MAX]),
    ("Vector4f", (2**24 + 1,), {}, [float(2**24)] * 4),
    ("Vector3f", ([1, 2, 3, 4],), {}, [1.0, 2.0, 3.0]),
    ("Vector3f", ((1.5, 2, 3),), {}, [1.5, 2.0, 3.0]),
    ("Vector2i", ([1.9, -2.9],), {}, [1, -2]),
    ("Vector2u", ((UINT_MAX, 0),), {}, [UINT_MAX, 0]),
    ("Vector3f", (V("Vector4d", 1, 2, 3, 4),), {}, [1.0, 2.0, 3.0]),
    ("Vector3f", (V("Vector3f", 1, 2, 3),), {}, [1.0, 2.0, 3.0]),
    ("Vector2d", (V("Vector4u", 7, 8, 9, 10),), {}, [7.0, 8.0]),
    ("Vector2f", (V("Vector3i", -1, 5, 9),), {}, [-1.0, 5.0]),
    ("Vector4i", (V("Vector4d", 1.5, -1.5, 3e9, NAN),), {}, [1, -1, INT_MIN, INT_MIN]),
    ("Vector3i", (V("Vector3f", 1.9, -1.9, 0.5),), {}, [1, -1, 0]),
    ("Vector3i", (V("Vector3u", UINT_MAX, 0, 0),), {}, [-1, 0, 0]),
    ("Vector3u", (V("Vector3i", -1, 0, 0),), {}, [UINT_MAX, 0, 0]),
    ("Vector3d", (V("Vector3u", UINT_MAX, 0, 0),), {}, [4294967295.0, 0.0, 0.0]),
    ("Vector3f", (V("Vector3u", UINT_MAX, 0, 0),), {}, [4294967296.0, 0.0, 0.0]),
    ("Vector3u", (V("Vector3f", -1.5, 5e9, NAN),), {}, [UINT_MAX, 5_000_000_000 - 2**32, 0]),
    ("Vector3f", (V("Vector2f", 1, 2), 3), {}, [1.0, 2.0, 3.0]),
    ("Vector3i", (V("Vector2d", 1.9, -1.9), 3.9), {}, [1, -1, 3]),
    ("Vector4f", (V("Vector3f", 1, 2, 3), 4), {}, [1.0, 2.0, 3.0, 4.0]),
    ("Vector4f", (V("Vector2i", 1, 2), 3, 4), {}, [1.0, 2.0, 3.0, 4.0]),
    ("Vector4u", (V("Vector2f", 1, 2), 3, 4.5), {}, [1, 2, 3, 4]),
]


@pytest.mark.parametrize("name, args, kwargs, expected", CONSTRUCTED)
def test_constructor(kv, name, args, kwargs, expected):
    vector = getattr(kv, name)(*made(kv, args), **kwargs)
    assert type(vector) is getattr(kv, name)
    same(components(vector), expected)
    assert all(type(c) is type(e) for c, e in zip(components(vector), expected))


# buffers: every native number format by value, floats by the element conversion
BUFFERS = [
    ("Vector3f", lambda: np.array([1, 2, 3], np.float64), [1.0, 2.0, 3.0]),
    ("Vector3d", lambda: np.array([0.1, 2, 3], np.float32), [f32(0.1), 2.0, 3.0]),
    ("Vector3f", lambda: np.array([0.5, 2, 3], np.float16), [0.5, 2.0, 3.0]),
    ("Vector3f", lambda: np.arange(15, dtype=np.float64).reshape(3, 5), [0.0, 5.0, 10.0]),  # first item of each row
    ("Vector3f", lambda: np.arange(6, dtype=np.float32)[::2], [0.0, 2.0, 4.0]),  # strided
    ("Vector3i", lambda: np.array([1.9, -1.9, NAN], np.float32), [1, -1, INT_MIN]),
    ("Vector2u", lambda: np.array([-1.5, 5e9]), [UINT_MAX, 5_000_000_000 - 2**32]),
    ("Vector3i", lambda: np.array([1, -2, 3], np.int32), [1, -2, 3]),
    ("Vector4i", lambda: np.array([-128, 127, 0, 1], np.int8), [-128, 127, 0, 1]),
    ("Vector2u", lambda: np.array([UINT_MAX, 0], np.uint64), [UINT_MAX, 0]),
    ("Vector2d", lambda: np.array([2**53, -1], np.int64), [float(2**53), -1.0]),
    ("Vector3f", lambda: bytes([1, 2, 3]), [1.0, 2.0, 3.0]),
    ("Vector2d", lambda: array.array("d", [1.5, -2]), [1.5, -2.0]),
    ("Vector2i", lambda: memoryview(np.array([7, 8], "<i2")), [7, 8]),
]


@pytest.mark.parametrize("name, source, expected", BUFFERS)
def test_constructor_from_buffer(kv, name, source, expected):
    same(components(getattr(kv, name)(source())), expected)


INVALID = "invalid arguments"
BAD_ARGUMENT = "bad argument type for built-in operation"

REFUSED = [
    ("Vector3f", (True,), {}, TypeError, INVALID),  # bool is not exactly an int
    ("Vector3f", ([1, 2],), {}, TypeError, INVALID),
    ("Vector3f", ((),), {}, TypeError, INVALID),
    ("Vector3f", (V("Vector2f", 1, 2),), {}, TypeError, INVALID),  # a smaller vector alone
    ("Vector4f", (V("Vector3f", 1, 2, 3),), {}, TypeError, INVALID),
    ("Vector3f", (1, 2), {}, TypeError, INVALID),
    ("Vector3f", (V("Vector3f"), 2), {}, TypeError, INVALID),
    ("Vector4f", (V("Vector2f"), 2), {}, TypeError, INVALID),
    ("Vector4f", (V("Vector3f"), 2, 3), {}, TypeError, INVALID),
    ("Vector2f", (1, 2, 3), {}, TypeError, INVALID),
    ("Vector3f", (1, 2, 3, 4), {}, TypeError, INVALID),
    ("Vector3i", (1.9, 2, 3), {}, TypeError, INVALID),  # "i" refuses a float
    ("Vector3u", (1.0, 2, 3), {}, TypeError, INVALID),
    ("Vector3i", (2**31, 0, 0), {}, TypeError, INVALID),
    ("Vector3f", (10**400, 0, 0), {}, TypeError, INVALID),
    ("Vector3f", ("1", 2, 3), {}, TypeError, INVALID),
    ("Vector3f", (), {"q": 1}, TypeError, INVALID),
    ("Vector3f", (1,), {"x": 2}, TypeError, INVALID),
    ("Vector2f", (), {"z": 2}, TypeError, INVALID),
    ("Vector3f", ("abc",), {}, TypeError, INVALID),
    ("Vector3f", (None,), {}, TypeError, INVALID),
    ("Vector3f", (ListSubclass([1, 2, 3]),), {}, TypeError, INVALID),
    ("Vector3f", ({1: 2},), {}, TypeError, INVALID),
    ("Vector3f", (V("Scalarf", 1.0),), {}, TypeError, INVALID),  # a one-item buffer
    ("Vector3f", (V("Vector2f", 1, 2), "s"), {}, TypeError, BAD_ARGUMENT),
    ("Vector4f", (V("Vector2f", 1, 2), 3, None), {}, TypeError, BAD_ARGUMENT),
    ("Vector4f", (V("Vector3f", 1, 2, 3), True), {}, TypeError, BAD_ARGUMENT),
    ("Vector3i", (V("Vector2i", 1, 2), 2**40), {}, OverflowError, None),
    ("Vector3u", (V("Vector2u", 1, 2), -1), {}, OverflowError, None),
    ("Vector3i", (2**40,), {}, OverflowError, None),
    ("Vector3u", (-1,), {}, OverflowError, None),
    ("Vector3f", ([1, "a", 3],), {}, TypeError, BAD_ARGUMENT),
    ("Vector3f", ([1, True, 3],), {}, TypeError, BAD_ARGUMENT),
    ("Vector3i", ([1, 2**40, 3],), {}, OverflowError, None),
    ("Vector3u", ([-1, 0, 0],), {}, OverflowError, None),
]


@pytest.mark.parametrize("name, args, kwargs, error, text", REFUSED)
def test_constructor_refuses(kv, name, args, kwargs, error, text):
    with pytest.raises(error) as caught:
        getattr(kv, name)(*made(kv, args), **kwargs)
    if text is not None:
        assert str(caught.value) == text


REFUSED_BUFFERS = [
    ("Vector3f", lambda: np.zeros(4, np.float32), TypeError),  # shape differs
    ("Vector3f", lambda: np.zeros(2, np.float32), TypeError),
    ("Vector3f", lambda: np.zeros((), np.float32), TypeError),  # no dimension
    ("Vector3f", lambda: np.zeros(3, ">f4"), TypeError),  # byte-swapped items
    ("Vector3f", lambda: np.zeros(3, np.complex64), TypeError),
    ("Vector3f", lambda: np.zeros(3, np.bool_), TypeError),
    ("Vector3f", lambda: np.zeros(3, [("a", "f4")]), TypeError),
    ("Vector3i", lambda: np.array([2**40, 0, 0], np.int64), OverflowError),
    ("Vector3i", lambda: np.array([2**31, 0, 0], np.uint32), OverflowError),
    ("Vector3u", lambda: np.array([-1, 0, 0], np.int32), OverflowError),
]


@pytest.mark.parametrize("name, source, error", REFUSED_BUFFERS)
def test_constructor_refuses_buffer(kv, name, source, error):
    with pytest.raises(error) as caught:
        getattr(kv, name)(source())
    if error is TypeError:
        assert str(caught.value) == INVALID


@pytest.mark.parametrize("args", [([1, 2],), ([1, "a", 3],), (np.zeros(3, np.complex64),), (1, "x=1"), (2**40,)])
def test_failed_init_keeps_the_value(kv, args):
    vector = kv.Vector3i(4, 5, 6)
    with pytest.raises((TypeError, OverflowError)):
        vector.__init__(*args)
    assert components(vector) == [4, 5, 6]
    vector.__init__(7)
    assert components(vector) == [7, 7, 7]


def test_init_on_an_uninitialised_object(kv):
    vector = kv.Vector4f.__new__(kv.Vector4f)
    assert components(vector) == [0.0] * 4
    vector.__init__(kv.Vector2f(1, 2), 3, 4)
    assert components(vector) == [1.0, 2.0, 3.0, 4.0]


# --- text and views ------------------------------------------------------------------------


@pytest.mark.parametrize("vector, text", [
    (V("Vector3f", 1, 2, 3), "( 1.000000 2.000000 3.000000 )"),
    (V("Vector2u", 1, 2), "( 1 2 )"),
    (V("Vector3u", UINT_MAX, 0, 1), "( 4294967295 0 1 )"),
    (V("Vector4i", -1, 0, INT_MIN, INT_MAX), "( -1 0 -2147483648 2147483647 )"),
    (V("Vector2d", 0.5, 1), "( 0.500000 1.000000 )"),
    (V("Vector4d", 1e20, -0.0, NAN, -INF), "( 100000000000000000000.000000 -0.000000 nan -inf )"),
    (V("Vector2f", 0.1, 1e-7), "( 0.100000 0.000000 )"),
])
def test_text(kv, vector, text):
    made_vector = vector(kv)
    assert str(made_vector) == text
    assert repr(made_vector).startswith(f"<kalvoren.{vector.name} object at 0x")


@pytest.mark.parametrize("name", TYPES)
def test_buffer_view(kv, name):
    n = size_of(name)
    fmt, itemsize, dtype = ELEMENTS[element_of(name)]
    vector = getattr(kv, name)(*range(1, n + 1))
    view = memoryview(vector)
    assert (view.format, view.itemsize, view.shape, view.strides, view.nbytes) == (fmt, itemsize, (n,), (itemsize,), n * itemsize)
    assert not view.readonly and view.ndim == 1 and view.c_contiguous
    assert view.tolist() == list(range(1, n + 1))
    view[0] = 9
    assert vector.x == 9
    vector.y = 7
    assert view[1] == 7
    np.frombuffer(vector, dtype)[n - 1] = 5  # writable through numpy too
    assert components(vector)[-1] == 5
    del vector
    assert view[0] == 9  # the view keeps the object alive


def test_buffer_round_trip_through_numpy(kv):
    vector = kv.Vector4d(0.1, -2, 3e300, 5e-324)
    again = kv.Vector4d(np.asarray(vector))
    assert components(again) == components(vector)


# --- operators --------------------------------------------------------------------------------

# per element: two operand vectors (sliced to the size) and numbers that convert to the element
OPERANDS = {
    "i": ([7, -7, INT_MAX, INT_MIN], [2, 3, 1, -1], [3, -2, 2.9]),
    "u": ([UINT_MAX, 8, 1, 0], [2, 3, UINT_MAX, 5], [3, 2.9, UINT_MAX]),
    "f": ([1.5, -2.25, 1e30, 0.1], [0.5, 3.0, -1e-30, 7.0], [0.1, 3, -2.5]),
    "d": ([1.5, -2.25, 1e300, 0.1], [0.5, 3.0, -1e-300, 7.0], [0.1, 3, -2.5]),
}


def element_value(element, number):
    """A number as the element's conversion gives it: floats truncate into integers."""
    if element == "i":
        return np.int32(int(number))
    if element == "u":
        return np.uint32(int(number) % 2**32)
    return ELEMENTS[element][2](number)


def truncated_quotient(a, b, dtype):
    a, b = int(a), int(b)
    q = abs(a) // abs(b) * (1 if (a < 0) == (b < 0) else -1)
    return np.array(q % 2**32).astype(np.uint32).view(dtype) if dtype == np.int32 else dtype(q)


def oracle(op, a, b, dtype, vector_by_number=False):
    a, b = np.asarray(a, dtype), np.asarray(b, dtype)
    with np.errstate(all="ignore"):
        if op is operator.truediv:
            if dtype in (np.int32, np.uint32):
                return [truncated_quotient(x, y, dtype) for x, y in zip(a, b)]
            if vector_by_number:
                return a * (dtype(1) / b)
            return a / b
        return op(a, b)


def as_list(values, dtype):
    return [float(v) if dtype in (np.float32, np.float64) else int(v) for v in np.asarray(values, dtype).ravel()]


ARITHMETIC = [operator.add, operator.sub, operator.mul, operator.truediv]


@pytest.mark.parametrize("name", TYPES)
@pytest.mark.parametrize("op", ARITHMETIC, ids=lambda op: op.__name__)
def test_arithmetic_against_numpy(kv, name, op):
    cls, n, element, dtype = getattr(kv, name), size_of(name), element_of(name), dtype_of(name)
    left, right, numbers = OPERANDS[element][0][:n], OPERANDS[element][1][:n], OPERANDS[element][2]
    a, b = cls(left), cls(right)
    same(components(op(a, b)), as_list(oracle(op, left, right, dtype), dtype))
    for number in numbers:
        s = element_value(element, number)
        same(components(op(a, number)), as_list(oracle(op, left, [s] * n, dtype, vector_by_number=True), dtype))
        divisor_ok = op is not operator.truediv or element in "fd" or all(right)
        if divisor_ok:
            same(components(op(number, b)), as_list(oracle(op, [s] * n, right, dtype), dtype))
    assert components(a) == components(cls(left)) and components(b) == components(cls(right))  # operands unchanged


@pytest.mark.parametrize("name", [n for n in TYPES if element_of(n) in "iu"])
@pytest.mark.parametrize("op", [operator.and_, operator.or_, operator.xor], ids=lambda op: op.__name__)
def test_bitwise_against_numpy(kv, name, op):
    cls, n, element, dtype = getattr(kv, name), size_of(name), element_of(name), dtype_of(name)
    left, right = OPERANDS[element][0][:n], OPERANDS[element][1][:n]
    same(components(op(cls(left), cls(right))), as_list(op(np.array(left, dtype), np.array(right, dtype)), dtype))
    for number in OPERANDS[element][2]:
        s = element_value(element, number)
        expected = as_list(op(np.array(left, dtype), s), dtype)
        same(components(op(cls(left), number)), expected)
        same(components(op(number, cls(left))), expected)


@pytest.mark.parametrize("name", [n for n in TYPES if element_of(n) in "iu"])
@pytest.mark.parametrize("count", [0, 1, 5, 31, 32, 33, 63, 2.9])
def test_shifts_take_the_count_modulo_32(kv, name, count):
    cls, n, element, dtype = getattr(kv, name), size_of(name), element_of(name), dtype_of(name)
    left = OPERANDS[element][0][:n]
    bits = int(count) % 32
    same(components(cls(left) << count), as_list(np.left_shift(np.array(left, dtype), dtype(bits)), dtype))
    same(components(cls(left) >> count), as_list(np.right_shift(np.array(left, dtype), dtype(bits)), dtype))


@pytest.mark.parametrize("expression, expected", [
    (lambda kv: kv.Vector3f(1, 2, 3) + 1, [2.0, 3.0, 4.0]),
    (lambda kv: 1 + kv.Vector3f(1, 2, 3), [2.0, 3.0, 4.0]),
    (lambda kv: 10 - kv.Vector3f(1, 2, 3), [9.0, 8.0, 7.0]),
    (lambda kv: kv.Vector3f(1, 2, 3) - 10, [-9.0, -8.0, -7.0]),
    (lambda kv: 1 / kv.Vector2f(2, 4), [0.5, 0.25]),
    (lambda kv: kv.Vector2f(2, 4) / 2, [1.0, 2.0]),
    (lambda kv: kv.Vector2f(1, 1) / 0.0, [INF, INF]),
    (lambda kv: kv.Vector3f(1, 0, -1) / 0, [INF, NAN, -INF]),
    (lambda kv: kv.Vector4f(1, 2, 3, 4) / 0.0, [INF] * 4),  # IEEE, not the reciprocal estimate's NaN
    (lambda kv: kv.Vector4f(1, 0, -1, 2) / kv.Vector4f(0, 0, 0, INF), [INF, NAN, -INF, 0.0]),
    (lambda kv: 1 / kv.Vector4f(0, -0.0, INF, 3), [INF, -INF, 0.0, f32(1 / 3)]),
    (lambda kv: kv.Vector4f(1, 2, 3, 4) / kv.Vector4f(3, 3, 3, 3), [f32(1 / 3), f32(2 / 3), 1.0, f32(4 / 3)]),
    (lambda kv: kv.Vector4d(1, 0, -1, 1) / 0.0, [INF, NAN, -INF, INF]),
    (lambda kv: kv.Vector3i(-7, 7, 0) / 2, [-3, 3, 0]),
    (lambda kv: kv.Vector3i(5, 5, 5) * 2.9, [10, 10, 10]),
    (lambda kv: kv.Vector3i(INT_MIN, 5, 0) / -1, [INT_MIN, -5, 0]),
    (lambda kv: kv.Vector3i(INT_MIN, 1, 1) / kv.Vector3i(-1, 1, 1), [INT_MIN, 1, 1]),
    (lambda kv: kv.Vector3u(1, 2, 3) - 2, [UINT_MAX, 0, 1]),
    (lambda kv: kv.Vector3i(INT_MAX, 0, 0) + 1, [INT_MIN, 1, 1]),
    (lambda kv: kv.Vector2i(65536, 3) * kv.Vector2i(65536, -3), [0, -9]),
    (lambda kv: kv.Vector3i(1, 2, 3) & 1.5, [1, 0, 1]),  # a float operand truncates
    (lambda kv: kv.Vector3i(1, 1, 1) << 33, [2, 2, 2]),
    (lambda kv: kv.Vector3i(1, 1, 1) << -1, [INT_MIN, INT_MIN, INT_MIN]),
    (lambda kv: kv.Vector3i(-8, 8, 0) >> 1, [-4, 4, 0]),
    (lambda kv: kv.Vector3u(UINT_MAX, 8, 0) >> 1, [2**31 - 1, 4, 0]),
    (lambda kv: -kv.Vector3f(0, 1, -1), [-0.0, -1.0, 1.0]),
    (lambda kv: -kv.Vector2i(INT_MIN, 5), [INT_MIN, -5]),
    (lambda kv: abs(kv.Vector2i(INT_MIN, -5)), [INT_MIN, 5]),
    (lambda kv: abs(kv.Vector4d(-0.0, -INF, NAN, -2)), [0.0, INF, NAN, 2.0]),
    (lambda kv: abs(kv.Vector3f(-1.5, 0, 2)), [1.5, 0.0, 2.0]),
])
def test_operator_cases(kv, expression, expected):
    same(components(expression(kv)), expected)


@pytest.mark.parametrize("expression", [
    lambda kv: kv.Vector3f(1, 2, 3) + kv.Vector3d(1, 2, 3),
    lambda kv: kv.Vector3d(1, 2, 3) - kv.Vector3f(1, 2, 3),
    lambda kv: kv.Vector3f(1, 2, 3) * kv.Vector4f(),
    lambda kv: kv.Vector3i() / kv.Vector3u(1, 1, 1),
    lambda kv: kv.Vector3f(1, 2, 3) + True,
    lambda kv: True * kv.Vector3f(1, 2, 3),
    lambda kv: kv.Vector3f(1, 2, 3) + [1, 2, 3],
    lambda kv: (1, 2, 3) + kv.Vector3f(1, 2, 3),
    lambda kv: kv.Vector3f(1, 2, 3) + kv.Scalarf(1.0),
    lambda kv: kv.Vector3f(1, 2, 3) + None,
    lambda kv: kv.Vector3f(1, 2, 3) + "1",
    lambda kv: kv.Vector3f(1, 2, 3) * 1j,
    lambda kv: kv.Vector3i(1, 2, 3) & kv.Vector3u(1, 2, 3),
    lambda kv: 1 << kv.Vector3i(1, 1, 1),
    lambda kv: kv.Vector3i(1, 1, 1) << kv.Vector3i(1, 1, 1),
    lambda kv: kv.Vector3u(1, 1, 1) >> True,
    lambda kv: kv.Vector3f(1, 1, 1) << 1,
    lambda kv: kv.Vector3f(1, 1, 1) & 1,
    lambda kv: -kv.Vector3u(1, 2, 3),
    lambda kv: abs(kv.Vector3u(1, 2, 3)),
    lambda kv: +kv.Vector3f(1, 2, 3),
    lambda kv: ~kv.Vector3i(1, 2, 3),
    lambda kv: kv.Vector3i(1, 2, 3) // 2,
    lambda kv: kv.Vector3f(1, 2, 3) % 2,
    lambda kv: kv.Vector3f(1, 2, 3) ** 2,
    lambda kv: kv.Vector3f(1, 2, 3) @ kv.Vector3f(1, 2, 3),
    lambda kv: kv.Vector3f(1, 2, 3) < kv.Vector3f(1, 2, 3),
])
def test_unsupported_operands_raise_typeerror(kv, expression):
    with pytest.raises(TypeError) as caught:
        expression(kv)
    assert str(caught.value) != "invalid arguments"  # Python's own text, after NotImplemented


@pytest.mark.parametrize("expression, error", [
    (lambda kv: kv.Vector3i(1, 2, 3) + 2**40, OverflowError),
    (lambda kv: 2**31 - kv.Vector3i(1, 2, 3), OverflowError),
    (lambda kv: kv.Vector3u(1, 2, 3) - -1, OverflowError),
    (lambda kv: kv.Vector3u(1, 2, 3) << -1, OverflowError),
    (lambda kv: kv.Vector3f(1, 2, 3) * 10**400, OverflowError),
    (lambda kv: kv.Vector3i(1, 2, 3) / 0, ZeroDivisionError),
    (lambda kv: kv.Vector3i(1, 2, 3) / 0.5, ZeroDivisionError),  # the number truncates to 0
    (lambda kv: kv.Vector3u(1, 2, 3) / kv.Vector3u(1, 0, 1), ZeroDivisionError),
    (lambda kv: 6 / kv.Vector4i(1, 2, 0, 3), ZeroDivisionError),
    (lambda kv: kv.Vector2u(1, 2) / -1, OverflowError),  # the conversion's error wins
])
def test_operand_errors(kv, expression, error):
    with pytest.raises(error):
        expression(kv)


def test_no_in_place_forms(kv):
    v = kv.Vector3f(1, 1, 1)
    w = v
    v += 1
    assert components(w) == [1.0, 1.0, 1.0] and components(v) == [2.0, 2.0, 2.0] and v is not w
    assert (kv.Vector3f(1, 2, 3) == kv.Vector3f(1, 2, 3)) is False  # identity, no comparison of its own
    assert bool(kv.Vector3f()) is True


# --- methods ---------------------------------------------------------------------------------

METHODS = [
    (lambda kv: kv.Vector3f.min(kv.Vector3f(1, 5, -1), kv.Vector3f(2, 4, -3)), [1.0, 4.0, -3.0]),
    (lambda kv: kv.Vector3f(9, 9, 9).min(kv.Vector3f(1, 5, -1), kv.Vector3f(2, 4, -3)), [1.0, 4.0, -3.0]),
    (lambda kv: kv.Vector3f.max(kv.Vector3f(1, 5, -1), kv.Vector3f(2, 4, -3)), [2.0, 5.0, -1.0]),
    (lambda kv: kv.Vector3i.min(kv.Vector3i(-1, 1, 5), kv.Vector3i(0, 2, 5)), [-1, 1, 5]),
    (lambda kv: kv.Vector3u.min(kv.Vector3u(UINT_MAX, 1, 5), kv.Vector3u(0, 2, 5)), [0, 1, 5]),  # unsigned compare
    (lambda kv: kv.Vector2u.max(kv.Vector2u(UINT_MAX, 1), kv.Vector2u(0, 2)), [UINT_MAX, 2]),
    (lambda kv: kv.Vector4d.max(kv.Vector4d(NAN, 1, 2, 3), kv.Vector4d(1, NAN, 2, 4)), [1.0, NAN, 2.0, 4.0]),
    (lambda kv: kv.Vector3f(5, -1, 0.5).clamp(kv.Vector3f(0, 0, 0), kv.Vector3f(1, 1, 1)), [1.0, 0.0, 0.5]),
    (lambda kv: kv.Vector2f(0.5, -5).clamp(kv.Vector2f(1, 1), kv.Vector2f(0, 0)), [0.0, 0.0]),  # lo above hi gives hi
    (lambda kv: kv.Vector2u(UINT_MAX - 4, 0).clamp(kv.Vector2u(0, 0), kv.Vector2u(1, 1)), [1, 0]),
    (lambda kv: kv.Vector4i(-9, 9, 3, INT_MIN).clamp(kv.Vector4i(-5), kv.Vector4i(5)), [-5, 5, 3, -5]),
    (lambda kv: kv.Vector3f(2, 2, 2).saturate(), [1.0, 1.0, 1.0]),
    (lambda kv: kv.Vector4f(-0.5, 0.3, 1.7, NAN).saturate(), [0.0, f32(0.3), 1.0, 0.0]),
    (lambda kv: kv.Vector3f.cross(kv.Vector3f(1, 0, 0), kv.Vector3f(0, 1, 0)), [0.0, 0.0, 1.0]),
    (lambda kv: kv.Vector3d.cross(kv.Vector3d(1, 2, 3), kv.Vector3d(-2, 0.5, 4)), [6.5, -10.0, 4.5]),
    (lambda kv: kv.Vector4f.cross(kv.Vector4f(1, 2, 3, 9), kv.Vector4f(-2, 0.5, 4, 7)), [6.5, -10.0, 4.5, 0.0]),
    (lambda kv: kv.Vector3f(0, 0, 0).normalize(), [NAN] * 3),
    (lambda kv: kv.Vector2d(3, 4).normalize(), [0.6000000000000001, 0.8]),
    (lambda kv: kv.Vector4f(3, 4, 0, 10).normalize3(), [f32(0.6), f32(0.8), 0.0, 2.0]),
    (lambda kv: kv.Vector3f.lerp(kv.Vector3f(0, 0, 0), kv.Vector3f(10, 10, 10), 1.5), [15.0, 15.0, 15.0]),
    (lambda kv: kv.Vector2f.lerp(kv.Vector2f(1, 2), kv.Vector2f(-2, 0.5), 0.25), [0.25, 1.625]),
    (lambda kv: kv.Vector2d.lerp(kv.Vector2d(1, 2), kv.Vector2d(3, 4), 0), [1.0, 2.0]),
]


@pytest.mark.parametrize("call, expected", METHODS)
def test_methods(kv, call, expected):
    same(components(call(kv)), expected)


SCALAR_METHODS = [
    (lambda kv: kv.Vector2f.cross(kv.Vector2f(1, 0), kv.Vector2f(0, 1)), -1.0),
    (lambda kv: kv.Vector2d.cross(kv.Vector2d(1, 2), kv.Vector2d(-2, 0.5)), -4.5),
    (lambda kv: kv.Vector3f(3, 4, 0).length(), 5.0),
    (lambda kv: kv.Vector3f(1, 1, 1).length(), f32(math.sqrt(3))),
    (lambda kv: kv.Vector4f(3, 4, 0, 10).length3(), 5.0),
    (lambda kv: kv.Vector3f.dot(kv.Vector3f(0.1, 0.2, 0.3), kv.Vector3f(1, 1, 1)),
     float((np.float32(0.1) + np.float32(0.2)) + np.float32(0.3))),
    (lambda kv: kv.Vector4d.dot(kv.Vector4d(1, 2, 3, 4), kv.Vector4d(5, 6, 7, 8)), 70.0),
    (lambda kv: kv.Vector4f.dot33(kv.Vector4f(1, 2, 3, 4), kv.Vector4f(-2, 0.5, 4, 1)), 11.0),
    (lambda kv: kv.Vector4f.dot43(kv.Vector4f(0, 0, 1, -2), kv.Vector4f(5, 5, 3, 9)), 1.0),
    (lambda kv: kv.Vector4f.dot34(kv.Vector4f(0, 0, 1, -2), kv.Vector4f(5, 5, 3, 9)), 12.0),
    (lambda kv: kv.Vector4d.dot43(kv.Vector4d(1, 2, 3, 4), kv.Vector4d(-2, 0.5, 4, 100)), 15.0),
]


@pytest.mark.parametrize("call, expected", SCALAR_METHODS)
def test_scalar_methods(kv, call, expected):
    result = call(kv)
    assert type(result) is float and result == expected


@pytest.mark.parametrize("name", [n for n in TYPES if element_of(n) in "fd"])
def test_dot_and_length_in_element_precision(kv, name):
    cls, n, dtype = getattr(kv, name), size_of(name), dtype_of(name)
    a, b = [0.1, -0.7, 1e-3, 3.3][:n], [1 / 3, 2.5, -7.1, 0.9][:n]
    x, y = np.array(a, dtype), np.array(b, dtype)
    products = x * y
    expected = products[0] + products[1]
    if n == 3:
        expected = expected + products[2]
    elif n == 4:
        expected = expected + (products[2] + products[3])
    assert cls.dot(cls(a), cls(b)) == float(expected)
    assert cls(a).length() == float(np.sqrt(dtype(cls.dot(cls(a), cls(a)))))
    scale = dtype(1) / np.sqrt(dtype(cls.dot(cls(a), cls(a))))
    same(components(cls(a).normalize()), as_list(x * scale, dtype))


@pytest.mark.parametrize("call", [
    lambda kv: kv.Vector3f(1, 2, 3).min(kv.Vector3f()),  # static: both vectors are arguments
    lambda kv: kv.Vector3f.min(kv.Vector3f(), kv.Vector3d()),
    lambda kv: kv.Vector3f.min(kv.Vector3f(), kv.Vector3f(), kv.Vector3f()),
    lambda kv: kv.Vector3i.max(kv.Vector3i(), [1, 2, 3]),
    lambda kv: kv.Vector3f().clamp(kv.Vector3f()),
    lambda kv: kv.Vector3f().clamp(kv.Vector3f(), kv.Vector3i()),
    lambda kv: kv.Vector3f.dot(kv.Vector3f(), 1.0),
    lambda kv: kv.Vector2f.cross(kv.Vector2f(), kv.Vector3f()),
    lambda kv: kv.Vector3f.lerp(kv.Vector3f(), kv.Vector3f(), True),
    lambda kv: kv.Vector3f.lerp(kv.Vector3f(), kv.Vector3f(), "0.5"),
    lambda kv: kv.Vector3f.lerp(kv.Vector3f(), kv.Vector3f()),
    lambda kv: kv.Vector4f.dot43(kv.Vector4f(), kv.Vector3f()),  # both arguments are Vector4
    lambda kv: kv.Vector4d.dot34(kv.Vector3d(), kv.Vector4d()),
])
def test_method_arguments_are_exact(kv, call):
    with pytest.raises(TypeError, match="^invalid arguments$"):
        call(kv)


def test_methods_refuse_keywords_and_extra_arguments(kv):
    with pytest.raises(TypeError):
        kv.Vector3f.min(a=kv.Vector3f(), b=kv.Vector3f())
    with pytest.raises(TypeError):
        kv.Vector3f().length(1)
    with pytest.raises(TypeError):
        kv.Vector3f.length()  # an instance method needs its vector
    assert not hasattr(kv.Vector3i, "dot") and not hasattr(kv.Vector3f, "dot33")


def test_lerp_overflowing_weight(kv):
    with pytest.raises(OverflowError):
        kv.Vector2d.lerp(kv.Vector2d(), kv.Vector2d(), 10**400)


@pytest.mark.parametrize("switch, name, log", [
    ("KALVOREN_REFUSE_TYPE", "Vector2i", "pyInitMath(): can't init Vector2i type"),
    ("KALVOREN_REFUSE_TYPE", "Vector4d", "pyInitMath(): can't init Vector4d type"),
    ("KALVOREN_REFUSE_ADD", "Vector3f", "pyCreateMath(): can't add Vector3f type"),
    ("KALVOREN_REFUSE_ADD", "Rad2Degd", None),  # a refused angle constant ends the import silently
])
def test_failing_math_step_ends_the_import(switch, name, log):
    from test_module import run_faulty_import
    stdout, stderr = run_faulty_import(**{switch: name})
    assert stdout[-1] == "False" and stdout[0].startswith("RuntimeError: ") and name in stdout[0]
    assert [line for line in stderr if "can't" in line] == ([log] if log else [])
