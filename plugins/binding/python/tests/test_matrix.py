"""The six matrix types: construction, text, views, properties, products and the transform builders."""
import math

import numpy as np
import pytest

# name, rows, columns, element dtype, basic size
MATRICES = [
    ("Matrix3x2f", 2, 3, np.float32, 40),
    ("Matrix3x2d", 2, 3, np.float64, 64),
    ("Matrix4x3f", 3, 4, np.float32, 64),
    ("Matrix4x3d", 3, 4, np.float64, 112),
    ("Matrix4x4f", 4, 4, np.float32, 80),
    ("Matrix4x4d", 4, 4, np.float64, 144),
]
NAMES = [m[0] for m in MATRICES]
SHAPE = {m[0]: (m[1], m[2]) for m in MATRICES}
DTYPE = {m[0]: m[3] for m in MATRICES}
SPATIAL = [n for n in NAMES if not n.startswith("Matrix3x2")]
PROJECTIVE = ["Matrix4x4f", "Matrix4x4d"]


def suffix(name):
    return name[-1]


def elements(m):
    """The elements as a float64 array, rows by columns (read through the buffer view)."""
    return np.array(m, dtype=np.float64)


def full(name, values):
    """The square affine form of an element array: 3x3 for Matrix3x2, 4x4 for the 3-D shapes."""
    rows, columns = SHAPE[name]
    ret = np.eye(columns)
    ret[:rows] = values
    return ret


def random_matrix(kv, name, seed, diagonal=0.0):
    """A matrix of random elements (plus a diagonal, to keep its inverse tame) and its elements."""
    rows, columns = SHAPE[name]
    values = (np.random.default_rng(seed).uniform(-2, 2, (rows, columns)) + diagonal * np.eye(rows, columns)).astype(DTYPE[name])
    return getattr(kv, name)(values), values.astype(np.float64)


def vector(kv, size, letter, values):
    return getattr(kv, "Vector%d%s" % (size, letter))(*map(float, values))


def components(v):
    return np.array(v, dtype=np.float64)


def tolerance(name):
    return 1e-5 if suffix(name) == "f" else 1e-12


@pytest.mark.parametrize("name, rows, columns, dtype, size", MATRICES)
def test_type_object(kv, name, rows, columns, dtype, size):
    cls = getattr(kv, name)
    assert cls.__module__ == "kalvoren" and cls.__name__ == name
    assert cls.__basicsize__ == size and cls.__itemsize__ == 0 and cls.__dict__["__doc__"] == ""
    with pytest.raises(TypeError):
        type("Derived", (cls,), {})
    members = {"m%d%d" % (r, c) for r in range(rows) for c in range(columns)}
    properties = {"det"} | {"row_%d" % r for r in range(rows)} | {"col_%d" % c for c in range(columns)}
    assert members | properties <= set(dir(cls))
    assert not {"m%d%d" % (rows, 0), "row_%d" % rows, "col_%d" % columns} & set(dir(cls))


@pytest.mark.parametrize("name", NAMES)
def test_no_arguments_is_the_identity_and_keywords_start_from_zero(kv, name):
    cls = getattr(kv, name)
    rows, columns = SHAPE[name]
    assert np.array_equal(elements(cls()), np.eye(rows, columns))
    m = cls(m00=2, m11=3.5)
    expected = np.zeros((rows, columns))
    expected[0, 0], expected[1, 1] = 2, 3.5
    assert np.array_equal(elements(m), expected)
    m = cls(1, 2, m10=3)
    assert np.array_equal(elements(m)[:2, :2], [[1, 2], [3, 0]])


@pytest.mark.parametrize("name", NAMES)
def test_all_elements_by_position(kv, name):
    rows, columns = SHAPE[name]
    values = list(range(1, rows * columns + 1))
    m = getattr(kv, name)(*values)
    assert np.array_equal(elements(m), np.reshape(values, (rows, columns)))
    assert m.m01 == 2 and getattr(m, "m%d%d" % (rows - 1, columns - 1)) == rows * columns


@pytest.mark.parametrize("name", NAMES)
def test_bad_arguments(kv, name):
    cls = getattr(kv, name)
    rows, columns = SHAPE[name]
    count = rows * columns
    for args, kwargs in [
        ((0.0,) * (count + 1), {}),          # one element too many
        ((), {"m%d0" % rows: 1.0}),          # no such row
        ((), {"x": 1.0}),
        (("1",) + (0.0,) * (count - 1), {}),  # not a number
        ((1.0,), {}),                        # no scalar form
        ((2,), {}),
        ((1.0, 2.0, 3.0, 4.0, 5.0)[:rows + 1], {}),
        (("text",), {}),
        ((None,), {}),
    ]:
        with pytest.raises(TypeError, match="^invalid arguments$"):
            cls(*args, **kwargs)


@pytest.mark.parametrize("name", NAMES)
def test_failed_reinit_leaves_the_value(kv, name):
    rows, columns = SHAPE[name]
    values = np.arange(1, rows * columns + 1, dtype=np.float64).reshape(rows, columns)
    m = getattr(kv, name)(values)
    for args, kwargs in [((1.0,) * (rows * columns - 1) + ("x",), {}), ((), {"m00": 5.0, "bad": 1.0}), ((object(),), {})]:
        with pytest.raises(TypeError):
            m.__init__(*args, **kwargs)
        assert np.array_equal(elements(m), values)


@pytest.mark.parametrize("target, source, expected", [
    ("Matrix3x2f", "Matrix3x2d", lambda v: v[:2, :3].astype(np.float32)),
    ("Matrix3x2d", "Matrix3x2f", lambda v: v[:2, :3].astype(np.float32)),
    ("Matrix4x3f", "Matrix4x4d", lambda v: v[:3].astype(np.float32)),
    ("Matrix4x3d", "Matrix4x4f", lambda v: v[:3].astype(np.float32)),
    ("Matrix4x3d", "Matrix4x3f", lambda v: v[:3].astype(np.float32)),
    ("Matrix4x4d", "Matrix4x3f", lambda v: np.vstack([v[:3].astype(np.float32), [0, 0, 0, 1]])),
    ("Matrix4x4f", "Matrix4x3d", lambda v: np.vstack([v[:3].astype(np.float32), [0, 0, 0, 1]])),
    ("Matrix4x4f", "Matrix4x4d", lambda v: v.astype(np.float32)),
])
def test_conversion_from_matrices(kv, target, source, expected):
    values = np.random.default_rng(3).uniform(-10, 10, (4, 4)) + 0.1
    rows, columns = SHAPE[source]
    m = getattr(kv, target)(getattr(kv, source)(values[:rows, :columns]))
    assert np.array_equal(elements(m), expected(values).astype(np.float64))


@pytest.mark.parametrize("name", SPATIAL)
@pytest.mark.parametrize("quaternion", ["Quaternionf", "Quaterniond"])
def test_conversion_from_quaternions(kv, name, quaternion):
    assert np.array_equal(elements(getattr(kv, name)(getattr(kv, quaternion)(0, 0, 0, 1))), np.eye(*SHAPE[name]))
    q = getattr(kv, quaternion).rotateZ(90.0)
    m = getattr(kv, name)(q)
    expected = np.eye(4)[:SHAPE[name][0]]
    expected[:2, :2] = [[0, -1], [1, 0]]
    assert np.allclose(elements(m), expected, atol=1e-6)
    # not normalised first: (0, 0, 1, 1) is twice the rotation's length, its rows scale by two
    assert elements(getattr(kv, name)(getattr(kv, quaternion)(0, 0, 1, 1)))[0, :2].tolist() == [-1.0, -2.0]


@pytest.mark.parametrize("name", NAMES)
def test_lists_and_tuples(kv, name):
    cls = getattr(kv, name)
    rows, columns = SHAPE[name]
    values = [float(i) + 0.5 for i in range(rows * columns)]
    assert np.array_equal(elements(cls(values)).ravel(), values)
    assert np.array_equal(elements(cls(tuple(values) + (99, 100))).ravel(), values)  # extra items are ignored
    with pytest.raises(TypeError, match="^invalid arguments$"):
        cls(values[:-1])
    with pytest.raises(TypeError, match="bad argument type"):
        cls(values[:-1] + [None])


@pytest.mark.parametrize("name", NAMES)
@pytest.mark.parametrize("dtype", [np.float32, np.float64])
def test_buffers_match_numpy(kv, name, dtype):
    cls = getattr(kv, name)
    rows, columns = SHAPE[name]
    data = np.random.default_rng(5).uniform(-3, 3, (rows + 1, columns)).astype(dtype)
    expected = data.astype(DTYPE[name]).astype(np.float64)
    # two dimensions: C order, a taller buffer gives its first rows, a strided view its own items
    assert np.array_equal(elements(cls(data[:rows])), expected[:rows])
    assert np.array_equal(elements(cls(data)), expected[:rows])
    assert np.array_equal(elements(cls(np.asfortranarray(data[:rows]))), expected[:rows])
    square = np.random.default_rng(6).uniform(-3, 3, (columns, columns)).astype(dtype)
    assert np.array_equal(elements(cls(square.T[:rows])), square.T[:rows].astype(DTYPE[name]))
    reversed_rows = data[::-1]
    assert np.array_equal(elements(cls(reversed_rows)), reversed_rows[:rows].astype(DTYPE[name]))
    # one dimension: all elements row by row
    assert np.array_equal(elements(cls(data[:rows].ravel())), expected[:rows])
    assert np.array_equal(elements(cls(data[:rows].ravel()[::-1])), expected[:rows].ravel()[::-1].reshape(rows, columns))


@pytest.mark.parametrize("name, buffer", [
    ("Matrix4x4f", np.zeros(12)),                       # too few elements in one dimension
    ("Matrix4x4d", np.zeros((3, 4))),                   # too few rows
    ("Matrix4x3f", np.zeros((3, 3))),                   # wrong column count
    ("Matrix3x2f", np.zeros(6, dtype=">f4")),           # the other byte order
    ("Matrix3x2d", bytearray(48)),                      # bytes, not doubles
    ("Matrix4x4f", np.zeros(0)),
])
def test_refused_buffers(kv, name, buffer):
    m = getattr(kv, name)()
    with pytest.raises(TypeError, match="^invalid arguments$"):
        m.__init__(buffer)
    assert np.array_equal(elements(m), np.eye(*SHAPE[name]))


@pytest.mark.parametrize("dtype", [np.int32, np.uint8, np.int64, np.float16])
def test_integer_and_half_buffers_are_read_by_value_as_vectors_read_them(kv, dtype):
    data = np.arange(16).reshape(4, 4).astype(dtype)
    assert np.array_equal(elements(kv.Matrix4x4f(data)), data.astype(np.float64))
    assert np.array_equal(elements(kv.Matrix4x3d(data)), data[:3].astype(np.float64))
    assert np.array_equal(np.frombuffer(kv.Vector4f(data[1]), dtype=np.float32), data[1].astype(np.float32))


def test_buffer_shape_rules(kv):
    assert np.array_equal(elements(kv.Matrix4x3f(np.arange(12.0))), np.arange(12.0).reshape(3, 4))
    # [6, 2] is not rows by columns for a Matrix3x2, but six items lie along its first dimension
    tall = np.arange(12.0).reshape(6, 2)
    assert np.array_equal(elements(kv.Matrix3x2d(tall)).ravel(), tall[:, 0])
    # a third dimension is not looked at
    cube = np.arange(32.0).reshape(4, 4, 2)
    assert np.array_equal(elements(kv.Matrix4x4d(cube)), cube[:, :, 0])
    assert np.array_equal(elements(kv.Matrix4x4f(memoryview(np.arange(16.0, dtype=np.float32)))).ravel(), np.arange(16.0))
    little = np.arange(6.0, dtype="<f8")
    assert np.array_equal(elements(kv.Matrix3x2d(little)).ravel(), little)


@pytest.mark.parametrize("name", NAMES)
def test_rows(kv, name):
    rows, columns = SHAPE[name]
    values = np.arange(1, rows * columns + 1, dtype=np.float64).reshape(rows, columns)
    cls = getattr(kv, name)
    m = cls(*[vector(kv, columns, suffix(name), row) for row in values])
    assert np.array_equal(elements(m), values)
    other = "f" if suffix(name) == "d" else "d"
    wrong = [vector(kv, columns, suffix(name), row) for row in values]
    wrong[-1] = vector(kv, columns, other, values[-1])
    expected_name = "Vector%d%s" % (columns, suffix(name))
    with pytest.raises(TypeError, match=r"^%s_get\(\): can't get %s from kalvoren\.Vector%d%s$" % (expected_name, expected_name, columns, other)):
        cls(*wrong)


@pytest.mark.parametrize("name", NAMES)
def test_text(kv, name):
    rows, columns = SHAPE[name]
    text = str(getattr(kv, name)())
    groups = ["( " + " ".join("1.000000" if r == c else "0.000000" for c in range(columns)) + " )" for r in range(rows)]
    assert text == " : ".join(groups)
    assert str(getattr(kv, name)(m00=0.1)).startswith("( 0.100000 0.000000")


@pytest.mark.parametrize("name, rows, columns, dtype, size", MATRICES)
def test_view(kv, name, rows, columns, dtype, size):
    m = getattr(kv, name)()
    view = memoryview(m)
    item = np.dtype(dtype).itemsize
    assert view.shape == (rows, columns) and view.strides == (columns * item, item)
    assert view.format == ("f" if item == 4 else "d") and view.nbytes == rows * columns * item
    assert not view.readonly and view.ndim == 2
    view[rows - 1, 0] = 7.5
    assert getattr(m, "m%d0" % (rows - 1)) == 7.5
    del m
    assert view.obj is not None and view[rows - 1, 0] == 7.5


@pytest.mark.parametrize("name", NAMES)
def test_determinant_rows_and_columns(kv, name):
    rows, columns = SHAPE[name]
    m, values = random_matrix(kv, name, 11)
    square = values[:, :columns - 1] if rows == 2 else values[:3, :3]
    assert m.det == pytest.approx(np.linalg.det(square), rel=1e-5, abs=1e-5)
    with pytest.raises(AttributeError):
        m.det = 1.0
    for r in range(rows):
        row = getattr(m, "row_%d" % r)
        assert type(row).__name__ == "Vector%d%s" % (columns, suffix(name))
        assert np.array_equal(components(row), values[r])
    for c in range(columns):
        col = getattr(m, "col_%d" % c)
        assert type(col).__name__ == "Vector%d%s" % (rows, suffix(name))
        assert np.array_equal(components(col), values[:, c])
    # setters take exactly the vector type and leave the matrix alone otherwise
    new_column = vector(kv, rows, suffix(name), range(10, 10 + rows))
    m.col_1 = new_column
    assert np.array_equal(elements(m)[:, 1], range(10, 10 + rows))
    m.row_0 = vector(kv, columns, suffix(name), range(20, 20 + columns))
    assert np.array_equal(elements(m)[0], range(20, 20 + columns))
    before = elements(m)
    column_name = "Vector%d%s" % (rows, suffix(name))
    with pytest.raises(TypeError, match=r"^%s_get\(\): can't get %s from float$" % (column_name, column_name)):
        m.col_0 = 1.0
    with pytest.raises(TypeError, match=r"^%s_get\(\): can't get %s from None$" % (column_name, column_name)):
        del m.col_0
    with pytest.raises(TypeError):
        m.row_1 = vector(kv, columns, "d" if suffix(name) == "f" else "f", range(columns))
    assert np.array_equal(elements(m), before)


def test_determinant_of_the_linear_part(kv):
    assert kv.Matrix4x4f(m00=1, m11=1, m22=1, m33=5).det == 1.0
    assert kv.Matrix3x2f(2, 0, 7, 0, 3, 9).det == 6.0
    assert kv.Matrix4x4d(1, 2, 3, 4, 2, -1, 0.5, 5, 0, 3, 2, 6, 7, 8, 9, 10).det == 6.5


# ---------------------------------------------------------------------------------------------
# products


def product_kinds(name):
    """What a matrix type multiplies with: (right operands, left operands) as type-name stems."""
    e = suffix(name)
    if name.startswith("Matrix3x2"):
        return [name, "Vector2" + e], ["Vector2" + e]
    right = [name, "Vector2" + e, "Vector3" + e, "Vector4" + e] + [b + e for b in ("BoundRect", "BoundCircle", "BoundBox", "BoundSphere")]
    return right, ["Vector2" + e, "Vector3" + e, "Vector4" + e]


OPERANDS = NAMES + ["Vector%d%s" % (n, e) for n in (2, 3, 4) for e in "iufd"] + ["Quaternionf", "Quaterniond"] + [
    b + e for b in ("BoundRect", "BoundCircle", "BoundBox", "BoundSphere", "BoundFrustum") for e in "fd"] + ["float", "int", "bool"]


def operand(kv, name):
    return {"float": 2.0, "int": 2, "bool": True}.get(name) if name in ("float", "int", "bool") else getattr(kv, name)()


@pytest.mark.parametrize("name", NAMES)
@pytest.mark.parametrize("other", OPERANDS)
def test_product_dispatch(kv, name, other):
    right, left = product_kinds(name)
    m = getattr(kv, name)()
    if other in right:
        assert type(m * operand(kv, other)).__name__ == other
    elif other not in NAMES and not other.startswith("Vector") and not other.startswith("Quaternion"):
        with pytest.raises(TypeError, match="unsupported operand"):
            m * operand(kv, other)
    else:
        with pytest.raises(TypeError):
            m * operand(kv, other)
    if other in left:
        assert type(operand(kv, other) * m).__name__ == other
    elif other not in NAMES:
        with pytest.raises(TypeError):
            operand(kv, other) * m


@pytest.mark.parametrize("name", NAMES)
def test_matrix_products_match_numpy(kv, name):
    a, va = random_matrix(kv, name, 1)
    b, vb = random_matrix(kv, name, 2)
    product = a * b
    assert type(product) is type(a)
    expected = (full(name, va) @ full(name, vb))[:SHAPE[name][0]]
    assert np.allclose(elements(product), expected, rtol=0, atol=tolerance(name) * 10)
    assert np.array_equal(elements(a), va) and np.array_equal(elements(b), vb)  # operands unchanged


@pytest.mark.parametrize("name", NAMES)
def test_vector_products_match_numpy(kv, name):
    m, values = random_matrix(kv, name, 4)
    rows, columns = SHAPE[name]
    square = full(name, values) if rows != 4 else values
    e = suffix(name)
    v2, v3, v4 = [0.5, -1.25], [0.5, -1.25, 2.0], [0.5, -1.25, 2.0, 3.0]
    atol = tolerance(name) * 10
    if rows == 2:
        cases = [(m * vector(kv, 2, e, v2), (square @ (v2 + [1]))[:2]), (vector(kv, 2, e, v2) * m, np.array(v2) @ values[:, :2])]
    else:
        cases = [
            (m * vector(kv, 2, e, v2), (square @ (v2 + [0, 1]))[:2]),
            (m * vector(kv, 3, e, v3), (square @ (v3 + [1]))[:3]),
            (m * vector(kv, 4, e, v4), square @ v4),
            (vector(kv, 3, e, v3) * m, (np.array(v3 + [1 if rows == 4 else 0]) @ square)[:3]),
            (vector(kv, 4, e, v4) * m, np.array(v4) @ square if rows == 4 else np.append(np.array(v3) @ values[:3, :3], v4[3])),
            (vector(kv, 2, e, v2) * m, (np.array(v2 + [0, 1 if rows == 4 else 0]) @ square)[:2]),
        ]
    for result, expected in cases:
        assert np.allclose(components(result), expected, rtol=0, atol=atol)


def test_documented_products(kv):
    t = kv.Matrix4x4f.translate(1, 2, 3)
    assert components(t * kv.Vector3f(0, 0, 0)).tolist() == [1, 2, 3]
    assert components(kv.Vector3f(0, 0, 0) * t).tolist() == [0, 0, 0]
    assert components(kv.Vector3f(0, 0, 0) * t.transpose()).tolist() == [1, 2, 3]
    assert components(kv.Matrix4x3f.translate(1, 2, 3) * kv.Vector4f(0, 0, 0, 2)).tolist() == [2, 4, 6, 2]
    assert components(kv.Vector2f(1, 1) * kv.Matrix4x3f.translate(5, 5, 5)).tolist() == [1, 1]
    assert np.allclose(components(kv.Matrix3x2d.rotate(90.0) * kv.Vector2d(1, 0)), [0, 1], atol=1e-15)


def corners(lo, hi):
    return np.array(np.meshgrid(*zip(lo, hi))).reshape(len(lo), -1).T


@pytest.mark.parametrize("name", SPATIAL)
def test_bound_products(kv, name):
    e = suffix(name)
    m, values = random_matrix(kv, name, 9)
    square = full(name, values) if SHAPE[name][0] == 3 else values
    atol = 1e-4 if e == "f" else 1e-12
    # rectangles and boxes become the box around their transformed corners
    for size, bound in ((2, "BoundRect"), (3, "BoundBox")):
        lo, hi = [-1.0, 0.5, 2.0][:size], [3.0, 1.5, 2.5][:size]
        result = m * getattr(kv, bound + e)(vector(kv, size, e, lo), vector(kv, size, e, hi))
        assert type(result).__name__ == bound + e
        points = corners(lo, hi)
        homogeneous = np.hstack([points, np.zeros((len(points), 3 - size)), np.ones((len(points), 1))])
        moved = (homogeneous @ square.T)[:, :size]
        assert np.allclose(components(result.min), moved.min(axis=0), atol=atol)
        assert np.allclose(components(result.max), moved.max(axis=0), atol=atol)
    # circles and spheres: the center moves, the radius scales by the longest linear column
    for size, bound in ((2, "BoundCircle"), (3, "BoundSphere")):
        center = [1.0, -2.0, 0.5][:size]
        result = m * getattr(kv, bound + e)(vector(kv, size, e, center), 2.0)
        point = np.concatenate([center, np.zeros(3 - size), [1]])
        assert np.allclose(components(result.center), (square @ point)[:size], atol=atol)
        longest = np.sqrt((square[:size, :size] ** 2).sum(axis=0).max())
        assert result.radius == pytest.approx(2.0 * longest, rel=1e-5)


def test_documented_bound_products(kv):
    sphere = kv.Matrix4x4d.scale(2.0) * kv.BoundSphered(kv.Vector3d(0, 0, 0), 1.0)
    assert sphere.radius == 2.0
    rect = kv.Matrix4x4f.rotateZ(45.0) * kv.BoundRectf(kv.Vector2f(-1, -1), kv.Vector2f(1, 1))
    assert components(rect.max) == pytest.approx([math.sqrt(2)] * 2, rel=1e-6)
    moved = kv.Matrix4x3f(kv.Matrix4x4f.translate(10, 0, 0) * kv.Matrix4x4f.rotateZ(90.0)) * kv.BoundRectf(kv.Vector2f(-1, -2), kv.Vector2f(3, 1.5))
    assert components(moved.min) == pytest.approx([8.5, -1]) and components(moved.max) == pytest.approx([12, 3])


# ---------------------------------------------------------------------------------------------
# builders and methods


@pytest.mark.parametrize("name", NAMES)
def test_scale_and_translate_forms(kv, name):
    cls = getattr(kv, name)
    e = suffix(name)
    size = 2 if name.startswith("Matrix3x2") else 3
    rows, columns = SHAPE[name]
    values = [2.0, 3.0, 4.0][:size]
    for build, expected in (
        (cls.scale, lambda v: np.diag(list(v) + [1] * (columns - size))[:rows]),
        (cls.translate, lambda v: np.hstack([np.eye(rows, size), np.reshape(list(v) + [1] * (rows - size), (rows, 1))])),
    ):
        for args in ((vector(kv, size, e, values),), tuple(values), tuple(int(v) for v in values)):
            assert np.array_equal(elements(build(*args)), expected(values))
        assert np.array_equal(elements(build(2.5)), expected([2.5] * size))
        wrong_counts = [(1.0,) * count for count in ({2: (0, 3), 3: (0, 2, 4)}[size])]
        for args in wrong_counts + [("a",), (vector(kv, size, "d" if e == "f" else "f", values),), (True,)]:
            with pytest.raises(TypeError, match="^invalid arguments$"):
                build(*args)
        with pytest.raises(TypeError, match="bad argument type"):
            build(*((1.0,) * (size - 1) + ("a",)))
    # static methods ignore an instance
    assert np.array_equal(elements(cls().scale(2.0)), elements(cls.scale(2.0)))


def rotation(axis, degrees):
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    x, y, z = np.array(axis) / np.linalg.norm(axis)
    return np.array([[c + x * x * (1 - c), x * y * (1 - c) - z * s, x * z * (1 - c) + y * s],
                     [y * x * (1 - c) + z * s, c + y * y * (1 - c), y * z * (1 - c) - x * s],
                     [z * x * (1 - c) - y * s, z * y * (1 - c) + x * s, c + z * z * (1 - c)]])


@pytest.mark.parametrize("name", SPATIAL)
def test_rotations(kv, name):
    cls = getattr(kv, name)
    e = suffix(name)
    atol = 1e-6 if e == "f" else 1e-14
    for method, axis in (("rotateX", (1, 0, 0)), ("rotateY", (0, 1, 0)), ("rotateZ", (0, 0, 1))):
        m = getattr(cls, method)(30.0)
        assert np.allclose(elements(m)[:3, :3], rotation(axis, 30), atol=atol)
        assert np.array_equal(elements(getattr(cls, method)(30)), elements(m))
        for args in ((), ("30",), (30.0, 1.0), (vector(kv, 3, e, (1, 0, 0)),)):
            with pytest.raises(TypeError, match="^invalid arguments$"):
                getattr(cls, method)(*args)
    axis = (1.0, 2.0, 2.0)
    expected = rotation(axis, 40)
    assert np.allclose(elements(cls.rotate(vector(kv, 3, e, axis), 40.0))[:3, :3], expected, atol=atol)
    assert np.allclose(elements(cls.rotate(1, 2, 2, 40))[:3, :3], expected, atol=atol)
    assert np.array_equal(elements(cls.rotate(vector(kv, 3, e, axis), 40.0))[:, 3], np.zeros(SHAPE[name][0]) if SHAPE[name][0] == 3 else [0, 0, 0, 1])
    for args in ((vector(kv, 3, e, axis),), (vector(kv, 3, e, axis), "40"), (1, 2, 40), (vector(kv, 3, "d" if e == "f" else "f", axis), 40.0)):
        with pytest.raises(TypeError, match="^invalid arguments$"):
            cls.rotate(*args)
    with pytest.raises(TypeError, match="bad argument type"):
        cls.rotate(1, "2", 2, 40)


def test_planar_rotation(kv):
    m = kv.Matrix3x2f.rotate(90.0)
    assert elements(m)[0, 1] == -1.0 and elements(m)[1, 0] == 1.0
    assert elements(m)[0, 0] == pytest.approx(-4.371139e-08)  # the float cosine of the rounded angle
    with pytest.raises(TypeError, match="^invalid arguments$"):
        kv.Matrix3x2f.rotate(kv.Vector3f(0, 0, 1), 90.0)


@pytest.mark.parametrize("name", SPATIAL)
def test_view_builders(kv, name):
    cls = getattr(kv, name)
    e = suffix(name)
    V = lambda *v: vector(kv, 3, e, v)
    eye, target, up = V(1, 2, 3), V(0, 0, 0), V(0, 1, 0)
    view = cls.lookAt(eye, target, up)
    place = cls.placeTo(eye, target, up)
    atol = 1e-5 if e == "f" else 1e-12
    assert np.allclose(components(view * eye), [0, 0, 0], atol=atol)
    forward = components(view * target)
    assert forward[:2] == pytest.approx([0, 0], abs=atol) and forward[2] == pytest.approx(-math.sqrt(14), rel=1e-6)
    assert np.allclose(full(name, elements(view))[:3] @ full(name, elements(place)), np.eye(4)[:3], atol=atol)
    for build in (cls.lookAt, cls.placeTo):
        for args in ((eye, target), (eye, target, up, up), (eye, target, 1.0), (eye, target, vector(kv, 3, "d" if e == "f" else "f", (0, 1, 0)))):
            with pytest.raises(TypeError, match="^invalid arguments$"):
                build(*args)
    # compose = translate(position) * rotation * scale
    q = getattr(kv, "Quaternion" + e).rotateZ(90.0)
    composed = cls.compose(V(5, 6, 7), q, V(2, 3, 4))
    expected = elements(cls.translate(5, 6, 7) * cls(q) * cls.scale(2, 3, 4))
    assert np.allclose(elements(composed), expected, atol=atol)
    with pytest.raises(TypeError, match="^invalid arguments$"):
        cls.compose(V(5, 6, 7), V(0, 0, 0), V(2, 3, 4))
    basis = elements(cls.basis(V(0, 0, 1), V(4, 5, 6)))
    assert np.allclose(basis[:3], [[0, 1, 0, 4], [-1, 0, 0, 5], [0, 0, 1, 6]], atol=atol)
    with pytest.raises(TypeError, match="^invalid arguments$"):
        cls.basis(V(0, 0, 1))


@pytest.mark.parametrize("name", SPATIAL)
def test_cube_faces(kv, name):
    cls = getattr(kv, name)
    e = suffix(name)
    position = vector(kv, 3, e, (1, 2, 3))
    face = cls.cubeAt(position, 0)
    assert np.array_equal(elements(cls.cubeAt(1, 2, 3, 0)), elements(face))
    assert np.array_equal(elements(cls.cubeAt(1, 2, 3, 0.9)), elements(face))  # a float face truncates
    assert np.allclose(components(face * vector(kv, 3, e, (2, 2, 3))), [0, 0, -1])
    assert not elements(cls.cubeAt(position, 6))[:3, :3].any()
    with pytest.raises(OverflowError):
        cls.cubeAt(0, 0, 0, -1)
    with pytest.raises(TypeError, match="bad argument type"):
        cls.cubeAt(position, "0")
    for args in ((position,), (1, 2, 0), (position, 0, 1)):
        with pytest.raises(TypeError, match="^invalid arguments$"):
            cls.cubeAt(*args)


@pytest.mark.parametrize("name", NAMES)
def test_operations_on_the_matrix(kv, name):
    m, values = random_matrix(kv, name, 13, diagonal=4.0)
    rows, columns = SHAPE[name]
    atol = tolerance(name) * 100
    square = full(name, values)
    transposed = elements(m.transpose())
    if rows == 4:
        assert np.array_equal(transposed, values.T)
    else:
        assert np.array_equal(transposed[:, :columns - 1], values[:, :columns - 1].T)
        assert np.array_equal(transposed[:, columns - 1], values[:, columns - 1])
    inverse = m.inverse()
    assert type(inverse) is type(m)
    inverse_square = full(name, elements(inverse)) if rows != 4 else elements(inverse)
    assert np.allclose(inverse_square @ (square if rows != 4 else values), np.eye(columns), atol=atol)
    linear = values[:, :columns - 1] if rows == 2 else values[:3, :3]
    assert np.allclose(components(m.getScale()), np.linalg.norm(linear, axis=0), atol=atol)
    assert np.array_equal(components(m.getTranslate()), values[:min(rows, 3), columns - 1])
    rotate = elements(m.getRotate())
    assert not rotate[:min(rows, 3), columns - 1].any()
    assert np.array_equal(rotate[:min(rows, 3), :columns - 1], values[:min(rows, 3), :columns - 1])
    assert np.array_equal(elements(m), values)  # the matrix itself is unchanged
    for method in ("transpose", "inverse", "getScale", "getTranslate", "getRotate"):
        with pytest.raises(TypeError):
            getattr(m, method)(1)


@pytest.mark.parametrize("name", SPATIAL)
def test_spatial_operations(kv, name):
    cls = getattr(kv, name)
    m = cls(1, 2, 3, 10, 0.5, 4, 1, 20, 7, -1, 2, 30, *([0, 0, 0, 1] if name in PROJECTIVE else []))
    normalized = elements(m.normalize())
    assert np.allclose(normalized[:3], [[0.26726, 0.53452, 0.80178, 2.6726], [-0.11506, 0.8438, -0.52418, 0], [-0.95673, 0.047836, 0.28702, 0]], atol=1e-4)
    a, va = random_matrix(kv, name, 21)
    b, vb = random_matrix(kv, name, 22)
    assert np.allclose(elements(cls.lerp(a, b, 0.25)), va + (vb - va) * 0.25, atol=tolerance(name) * 10)
    for args in ((a, b), (a, b, "k"), (a, kv.Matrix4x4d() if name != "Matrix4x4d" else kv.Matrix4x4f(), 0.5)):
        with pytest.raises(TypeError, match="^invalid arguments$"):
            cls.lerp(*args)


@pytest.mark.parametrize("name", ["Matrix4x3f", "Matrix4x3d"])
def test_jacobi_and_inverse33(kv, name):
    cls = getattr(kv, name)
    symmetric = np.array([[4.0, 1.0, 0.5], [1.0, 3.0, 0.25], [0.5, 0.25, 2.0]])
    m = cls(np.hstack([symmetric, [[1], [2], [3]]]))
    for result in (m.jacobi(), m.jacobi(1e-9)):
        assert type(result) is tuple and [type(x) for x in result] == [cls, cls]
        diagonal, vectors = (elements(x)[:, :3] for x in result)
        assert np.allclose(vectors @ diagonal @ vectors.T, symmetric, atol=1e-4)
        assert np.allclose(np.sort(np.diag(diagonal)), np.linalg.eigvalsh(symmetric), atol=1e-4)
    for args in (("tolerance",), (1e-6, 2)):
        with pytest.raises(TypeError, match="^invalid arguments$"):
            m.jacobi(*args)
    inverse = elements(m.inverse33())
    assert np.allclose(inverse[:, :3] @ symmetric, np.eye(3), atol=1e-5) and not inverse[:, 3].any()


@pytest.mark.parametrize("name", PROJECTIVE)
def test_inverse43_gives_the_camera(kv, name):
    cls = getattr(kv, name)
    e = suffix(name)
    view = cls.lookAt(vector(kv, 3, e, (1, 2, 3)), vector(kv, 3, e, (0, 0, 0)), vector(kv, 3, e, (0, 1, 0)))
    camera = elements(view.inverse43())
    assert np.allclose(camera[:3, 3], [1, 2, 3], atol=1e-5) and np.array_equal(camera[3], [0, 0, 0, 1])


def project(m, z):
    clip = elements(m) @ [0, 0, z, 1]
    return clip[2] / clip[3]


@pytest.mark.parametrize("name", PROJECTIVE)
def test_projections(kv, name):
    cls = getattr(kv, name)
    rel = 1e-5 if name.endswith("f") else 1e-12
    ortho = elements(cls.ortho(-1, 1, -1, 1, 0, 1))
    assert ortho[2, 2] == -1 and ortho[2, 3] == 0 and ortho[3, 3] == 1
    assert np.array_equal(elements(cls.ortho(left=-1, right=1, bottom=-1, top=1, znear=0, zfar=1)), ortho)
    finite = cls.perspective(90.0, 1.0, 1.0, 100.0)
    assert elements(finite)[0, 0] == pytest.approx(1, rel=rel) and elements(finite)[3, 2] == -1
    assert project(finite, -1) == pytest.approx(0, abs=rel) and project(finite, -100) == pytest.approx(1, rel=rel)
    reversed_depth = cls.perspective(90.0, 1.0, 1.0, 100.0, 1)
    assert project(reversed_depth, -1) == pytest.approx(1, rel=rel) and project(reversed_depth, -100) == pytest.approx(0, abs=rel)
    infinite = cls.perspective(90.0, 1.0, 1.0)
    assert project(infinite, -1) == pytest.approx(0, abs=rel) and project(infinite, -1e6) == pytest.approx(1, rel=1e-4)
    # the form without a far plane is tried first: an int fourth argument is `reverse`, a float the far plane
    assert np.array_equal(elements(cls.perspective(90.0, 1.0, 1.0, 100)), elements(cls.perspective(90.0, 1.0, 1.0, reverse=1)))
    assert np.array_equal(elements(cls.perspective(fov=90.0, aspect=1.0, znear=1.0, zfar=100.0)), elements(finite))
    # a 90 degree field of view is the frustum from -1 to 1 at depth 1
    assert np.allclose(elements(cls.frustum(-1, 1, -1, 1, 1.0, 100.0)), elements(finite), rtol=rel)
    assert np.array_equal(elements(cls.frustum(-1, 1, -1, 1, 1.0, 100)), elements(cls.frustum(-1, 1, -1, 1, 1.0, reverse=True)))
    assert np.allclose(elements(cls.frustum(-1, 1, -1, 1, 1.0)), elements(infinite), rtol=rel)
    assert np.allclose(elements(cls.frustum(left=-1, right=1, bottom=-1, top=1, znear=1, zfar=100, reverse=1)), elements(reversed_depth), rtol=rel)
    for build, args, kwargs in (
        (cls.ortho, (-1, 1, -1, 1, 0), {}),
        (cls.ortho, (-1, 1, -1, 1, 0, 1, 2), {}),
        (cls.perspective, (90.0, 1.0), {}),
        (cls.perspective, (90.0, 1.0, 1.0), {"far": 2.0}),
        (cls.frustum, (-1, 1, -1, 1), {}),
        (cls.frustum, ("-1", 1, -1, 1, 1.0), {}),
    ):
        with pytest.raises(TypeError, match="^invalid arguments$"):
            build(*args, **kwargs)


def test_method_tables(kv):
    planar = ["scale", "translate", "transpose", "inverse", "getScale", "getTranslate", "getRotate", "rotate"]
    spatial = ["scale", "translate", "transpose", "inverse", "getScale", "getTranslate", "getRotate", "rotateX", "rotateY", "rotateZ", "rotate",
               "lookAt", "placeTo", "cubeAt", "compose", "basis", "normalize", "lerp"]
    expected = {"Matrix3x2": planar, "Matrix4x3": spatial + ["inverse33", "jacobi"], "Matrix4x4": spatial + ["inverse43", "ortho", "frustum", "perspective"]}
    instance = {"transpose", "inverse", "getScale", "getTranslate", "getRotate", "normalize", "inverse33", "inverse43", "jacobi"}
    for name in NAMES:
        cls = getattr(kv, name)
        methods = [key for key, value in cls.__dict__.items() if callable(value) or isinstance(value, staticmethod)]
        methods = [key for key in methods if not key.startswith("__")]
        assert methods == expected[name[:-1]], name
        for method in methods:
            assert isinstance(cls.__dict__[method], staticmethod) == (method not in instance), (name, method)
            assert getattr(cls, method).__doc__ in ("", None)
