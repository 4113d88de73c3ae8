"""Quaternionf and Quaterniond: construction, the product operator, rotation builders and methods."""
import math

import numpy as np
import pytest

QUATERNIONS = [("Quaternionf", "f", np.float32, 32), ("Quaterniond", "d", np.float64, 48)]
NAMES = [q[0] for q in QUATERNIONS]


def parts(q):
    return [q.x, q.y, q.z, q.w]


def rounded(name, values):
    return np.array(values, dtype=np.float32 if name.endswith("f") else np.float64).astype(np.float64).tolist()


def hamilton(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return [aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw, aw * bw - (ax * bx + ay * by + az * bz)]


def rotation_matrix(q):
    x, y, z, w = q
    return np.array([[1 - 2 * y * y - 2 * z * z, 2 * x * y - 2 * w * z, 2 * x * z + 2 * w * y],
                     [2 * x * y + 2 * w * z, 1 - 2 * x * x - 2 * z * z, 2 * y * z - 2 * w * x],
                     [2 * x * z - 2 * w * y, 2 * y * z + 2 * w * x, 1 - 2 * x * x - 2 * y * y]])


def vector(kv, size, letter, values):
    return getattr(kv, "Vector%d%s" % (size, letter))(*map(float, values))


@pytest.mark.parametrize("name, letter, dtype, size", QUATERNIONS)
def test_type_object(kv, name, letter, dtype, size):
    cls = getattr(kv, name)
    assert cls.__basicsize__ == size and cls.__dict__["__doc__"] == ""
    assert {"x", "y", "z", "w"} <= set(dir(cls))
    with pytest.raises(TypeError):
        type("Derived", (cls,), {})
    view = memoryview(cls(1, 2, 3, 4))
    assert view.format == letter and view.shape == (4,) and view.strides == (np.dtype(dtype).itemsize,) and not view.readonly
    assert view.tolist() == [1, 2, 3, 4]


@pytest.mark.parametrize("name", NAMES)
@pytest.mark.parametrize("args, kwargs, expected", [
    ((), {}, [0, 0, 0, 1]),
    ((), {"w": 1}, [0, 0, 0, 1]),
    ((), {"x": 1}, [1, 0, 0, 0]),
    ((0, 0, 0, 1), {}, [0, 0, 0, 1]),
    ((1.5, -2, 3.25, 4), {}, [1.5, -2, 3.25, 4]),
    ((1, 2), {"w": 5}, [1, 2, 0, 5]),
    (([1, 2, 3, 4, 5],), {}, [1, 2, 3, 4]),
    (((0.1, 0.2, 0.3, 0.4),), {}, [0.1, 0.2, 0.3, 0.4]),
    ((np.array([1, 2, 3, 4], dtype=np.float32),), {}, [1, 2, 3, 4]),
    ((np.array([0.1, 0.2, 0.3, 0.4]),), {}, [0.1, 0.2, 0.3, 0.4]),
    ((np.arange(12.0).reshape(4, 3),), {}, [0, 3, 6, 9]),         # the first dimension, at its stride
    ((np.arange(8.0)[::2],), {}, [0, 2, 4, 6]),
    ((np.arange(4.0)[::-1],), {}, [3, 2, 1, 0]),
    ((np.arange(4, dtype=np.int32),), {}, [0, 1, 2, 3]),          # integer items by value, as vectors take them
    ((np.array([1, 2, 3, 250], dtype=np.uint8),), {}, [1, 2, 3, 250]),
])
def test_constructor(kv, name, args, kwargs, expected):
    assert parts(getattr(kv, name)(*args, **kwargs)) == rounded(name, expected)


@pytest.mark.parametrize("name", NAMES)
@pytest.mark.parametrize("source", ["Quaternionf", "Quaterniond", "Vector4f", "Vector4d"])
def test_conversion_from_four_components(kv, name, source):
    values = [0.1, -0.2, 0.3, 0.9]
    made = getattr(kv, source)(*values)
    assert parts(getattr(kv, name)(made)) == rounded(name, rounded(source, values))


@pytest.mark.parametrize("name", NAMES)
@pytest.mark.parametrize("matrix", ["Matrix4x4f", "Matrix4x4d", "Matrix4x3f", "Matrix4x3d"])
def test_conversion_from_rotation_matrices(kv, name, matrix):
    assert parts(getattr(kv, name)(getattr(kv, matrix).identity)) == [0, 0, 0, 1]
    for axis in ((1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 2, 3), (-3, 1, 0.5)):
        for angle in (30.0, 170.0, 200.0):
            letter = matrix[-1]
            m = getattr(kv, matrix).rotate(vector(kv, 3, letter, axis), angle)
            q = getattr(kv, name)(m)
            expected = getattr(kv, "Quaternion" + letter).rotate(vector(kv, 3, letter, axis), angle)
            # the same rotation: q or -q
            sign = 1 if np.dot(parts(q), parts(expected)) >= 0 else -1
            assert np.allclose(parts(q), sign * np.array(parts(expected)), atol=1e-5)


@pytest.mark.parametrize("name", NAMES)
@pytest.mark.parametrize("args, kwargs", [
    ((1, 2, 3), {}),
    ((1, 2), {}),
    ((1, 2, 3, 4, 5), {}),
    ((), {"v": 1}),
    (("1", 2, 3, 4), {}),
    (([1, 2, 3],), {}),
    ((1.0,), {}),
    ((None,), {}),
    (("abcd",), {}),
    ((np.arange(3.0),), {}),
    ((bytearray(16),), {}),
    ((np.zeros((3, 4)),), {}),
])
def test_bad_arguments(kv, name, args, kwargs):
    with pytest.raises(TypeError, match="^invalid arguments$"):
        getattr(kv, name)(*args, **kwargs)


@pytest.mark.parametrize("name", NAMES)
def test_list_items_must_be_numbers_and_failures_keep_the_value(kv, name):
    q = getattr(kv, name)(1, 2, 3, 4)
    with pytest.raises(TypeError, match="bad argument type"):
        q.__init__([1, 2, None, 4])
    for args in ((1, 2, 3), (1, 2, "3", 4), (object(),)):
        with pytest.raises(TypeError):
            q.__init__(*args)
    assert parts(q) == [1, 2, 3, 4]


@pytest.mark.parametrize("name", NAMES)
def test_text(kv, name):
    assert str(getattr(kv, name)()) == "( 0.000000 0.000000 0.000000 1.000000 )"
    assert str(getattr(kv, name)(0.5, -1.25, 1e6, 0)) == "( 0.500000 -1.250000 1000000.000000 0.000000 )"


@pytest.mark.parametrize("name, letter, dtype, size", QUATERNIONS)
def test_products(kv, name, letter, dtype, size):
    cls = getattr(kv, name)
    a, b = [0.1, 0.2, -0.3, 0.9], [-0.5, 0.4, 0.2, 0.7]
    tol = 1e-6 if letter == "f" else 1e-15
    assert np.allclose(parts(cls(*a) * cls(*b)), hamilton(a, b), atol=tol)
    # vectors are rotated by R(q), without normalising q; a row vector by its transpose
    r = rotation_matrix(a)
    v = [1.5, -2.0, 0.5]
    assert np.allclose(np.array(cls(*a) * vector(kv, 3, letter, v)), r @ v, atol=tol * 10)
    assert np.allclose(np.array(vector(kv, 3, letter, v) * cls(*a)), r.T @ v, atol=tol * 10)
    assert np.allclose(np.array(cls(*a) * vector(kv, 2, letter, v[:2])), r[:2, :2] @ v[:2], atol=tol * 10)
    rotated = cls(*a) * vector(kv, 4, letter, v + [7.0])
    assert type(rotated).__name__ == "Vector4" + letter
    assert np.allclose(np.array(rotated), np.append(r @ v, 7.0), atol=tol * 10)
    assert np.allclose(np.array(vector(kv, 2, letter, v[:2]) * cls(*a)), r.T[:2, :2] @ v[:2], atol=tol * 10)
    assert parts(cls(1, 2, 3, 4) * 2) == [2, 4, 6, 8]
    assert parts(cls(1, 2, 3, 4) * 0.5) == [0.5, 1, 1.5, 2]
    q = cls(1, 2, 3, 4)
    q * cls(5, 6, 7, 8)
    assert parts(q) == [1, 2, 3, 4]


@pytest.mark.parametrize("name", NAMES)
def test_unsupported_operands(kv, name):
    q = getattr(kv, name)()
    other = "f" if name.endswith("d") else "d"
    for left, right in [(2, q), (2.0, q), (q, True), (q, vector(kv, 3, other, (1, 0, 0))), (vector(kv, 3, other, (1, 0, 0)), q),
                        (q, getattr(kv, "Quaternion" + other)()), (q, kv.Matrix4x4f()), (q, "2"), (q, None), (q, 2 ** 2000)]:
        with pytest.raises((TypeError, OverflowError)):
            left * right
    for right in (q, 1.0):
        with pytest.raises(TypeError):
            q + right


@pytest.mark.parametrize("name, letter, dtype, size", QUATERNIONS)
def test_rotation_builders(kv, name, letter, dtype, size):
    cls = getattr(kv, name)
    half = math.radians(30.0) / 2
    s, c = math.sin(half), math.cos(half)
    tol = 1e-7 if letter == "f" else 1e-15
    assert np.allclose(parts(cls.rotateX(30.0)), [s, 0, 0, c], atol=tol)
    assert np.allclose(parts(cls.rotateY(30)), [0, s, 0, c], atol=tol)
    assert np.allclose(parts(cls.rotateZ(30.0)), [0, 0, s, c], atol=tol)
    # the axis is normalised; its length does not matter
    assert np.allclose(parts(cls.rotate(vector(kv, 3, letter, (0, 0, 5)), 30.0)), [0, 0, s, c], atol=tol)
    assert parts(cls.rotate(vector(kv, 3, letter, (1, 2, 3)), 0)) == [0, 0, 0, 1]
    xyz = cls.rotateX(30) * cls.rotateY(40) * cls.rotateZ(50)
    zyx = cls.rotateZ(50) * cls.rotateY(40) * cls.rotateX(30)
    for build, expected in ((cls.rotateXYZ, xyz), (cls.rotateZYX, zyx)):
        assert np.allclose(parts(build(30, 40, 50)), parts(expected), atol=tol * 10)
        assert np.allclose(parts(build(vector(kv, 3, letter, (30, 40, 50)))), parts(expected), atol=tol * 10)
    assert not np.allclose(parts(xyz), parts(zyx))
    z90 = cls.rotateZ(90)
    assert np.allclose(np.array(z90 * vector(kv, 3, letter, (1, 0, 0))), [0, 1, 0], atol=1e-7)
    assert np.allclose(np.array(vector(kv, 3, letter, (1, 0, 0)) * z90), [0, -1, 0], atol=1e-7)
    # static methods ignore an instance
    assert parts(cls().rotateX(30.0)) == parts(cls.rotateX(30.0))


@pytest.mark.parametrize("name", NAMES)
def test_builder_arguments(kv, name):
    cls = getattr(kv, name)
    other = "f" if name.endswith("d") else "d"
    axis = vector(kv, 3, name[-1], (0, 0, 1))
    for build, args in [
        (cls.rotateX, ()), (cls.rotateX, ("30",)), (cls.rotateX, (True,)), (cls.rotateX, (30, 40)),
        (cls.rotate, (axis,)), (cls.rotate, (axis, "30")), (cls.rotate, (vector(kv, 3, other, (0, 0, 1)), 30.0)), (cls.rotate, (0, 0, 1, 30)),
        (cls.rotateXYZ, (30, 40)), (cls.rotateXYZ, (vector(kv, 3, other, (1, 2, 3)),)), (cls.rotateZYX, ()), (cls.rotateZYX, (1, 2, 3, 4)),
    ]:
        with pytest.raises(TypeError, match="^invalid arguments$"):
            build(*args)
    with pytest.raises(TypeError, match="bad argument type"):
        cls.rotateXYZ(30, "40", 50)


@pytest.mark.parametrize("name", NAMES)
def test_methods(kv, name):
    cls = getattr(kv, name)
    q = cls(1, 2, 2, 4)
    normalized = q.normalize()
    assert np.allclose(parts(normalized), np.array([1, 2, 2, 4]) / 5, atol=1e-7)
    assert parts(q) == [1, 2, 2, 4]  # the object itself is unchanged
    assert all(math.isnan(v) for v in parts(cls(0, 0, 0, 0).normalize()))
    assert parts(q.inverse()) == [-1, -2, -2, 4]  # the conjugate, not divided by the squared length
    a, b = cls.rotateZ(0), cls.rotateZ(90)
    for interpolate in (cls.lerp, cls.slerp):
        assert np.allclose(parts(interpolate(a, b, 0)), parts(a), atol=1e-7)
        assert np.allclose(parts(interpolate(a, b, 1)), parts(b), atol=1e-7)
        middle = interpolate(a, b, 0.5)
        assert np.allclose(parts(middle), parts(cls.rotateZ(45)), atol=1e-6)
        for args in ((a, b), (a, b, "k"), (a, 1.0, 0.5), (a, b, 0.5, 1), (a, getattr(kv, "Quaternion" + ("f" if name.endswith("d") else "d"))(), 0.5)):
            with pytest.raises(TypeError, match="^invalid arguments$"):
                interpolate(*args)
    with pytest.raises(TypeError):
        q.normalize(1)


def test_method_table(kv):
    expected = ["rotateX", "rotateY", "rotateZ", "rotateXYZ", "rotateZYX", "rotate", "normalize", "inverse", "lerp", "slerp"]
    for name in NAMES:
        cls = getattr(kv, name)
        methods = [key for key, value in cls.__dict__.items() if not key.startswith("__") and (callable(value) or isinstance(value, staticmethod))]
        assert methods == expected
        assert [key for key in methods if not isinstance(cls.__dict__[key], staticmethod)] == ["normalize", "inverse"]


def test_view_writes_through(kv):
    q = kv.Quaternionf()
    view = memoryview(q)
    view[0] = 0.5
    assert q.x == 0.5
    array = np.asarray(q)
    array[3] = 2
    assert q.w == 2
