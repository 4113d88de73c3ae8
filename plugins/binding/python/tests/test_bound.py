"""The bound types: rectangles, circles, boxes, spheres and frustums in float and double."""
import math
import struct

import numpy as np
import pytest

FLT_MAX = struct.unpack("f", struct.pack("I", 0x7F7FFFFF))[0]
FLT_MIN = struct.unpack("f", struct.pack("I", 0x00800000))[0]

# name, dimensions, basic size, whether it has min and max (else center and radius)
BOUNDS = [
    ("BoundRectf", 2, 32, True), ("BoundRectd", 2, 48, True),
    ("BoundCirclef", 2, 32, False), ("BoundCircled", 2, 40, False),
    ("BoundBoxf", 3, 40, True), ("BoundBoxd", 3, 64, True),
    ("BoundSpheref", 3, 32, False), ("BoundSphered", 3, 48, False),
]
NAMES = [b[0] for b in BOUNDS]
EXTENT = {b[0]: b[3] for b in BOUNDS}
SIZE = {b[0]: b[1] for b in BOUNDS}
PARTNER = {"BoundRect": "BoundCircle", "BoundCircle": "BoundRect", "BoundBox": "BoundSphere", "BoundSphere": "BoundBox"}


def v(kv, name, *values):
    """The point of a bound type: the vector of its size and precision."""
    return getattr(kv, "Vector%d%s" % (SIZE[name], name[-1]))(*map(float, values[:SIZE[name]]))


def components(vector):
    return list(np.array(vector, dtype=np.float64))


def make(kv, name, a, b):
    """A bound from two corners or a center and a radius."""
    cls = getattr(kv, name)
    return cls(v(kv, name, *a), v(kv, name, *b)) if EXTENT[name] else cls(v(kv, name, *a), b)


def fields(bound, name):
    return (components(bound.min), components(bound.max)) if EXTENT[name] else (components(bound.center), bound.radius)


@pytest.mark.parametrize("name, dimensions, size, extent", BOUNDS)
def test_type_object_and_members(kv, name, dimensions, size, extent):
    cls = getattr(kv, name)
    assert cls.__basicsize__ == size and cls.__dict__["__doc__"] == ""
    axes = "xyz"[:dimensions]
    members = [a + "0" for a in axes] + [a + "1" for a in axes] if extent else ["radius"] + list(axes)
    properties = ["min", "max"] if extent else ["center"]
    methods = ["expand", "inside", "distance"] if extent else ["expand", "expandRadius", "inside", "distance"]
    public = [n for n in cls.__dict__ if not n.startswith("__")]
    assert sorted(public) == sorted(members + properties + methods)
    assert [n for n in public if n in methods] == methods
    with pytest.raises(AttributeError):
        cls().other = 1
    with pytest.raises(TypeError):
        type("Derived", (cls,), {})
    with pytest.raises(TypeError):
        memoryview(cls())


@pytest.mark.parametrize("name", NAMES)
def test_empty_value(kv, name):
    bound = getattr(kv, name)()
    n = SIZE[name]
    if EXTENT[name]:
        assert fields(bound, name) == ([FLT_MAX] * n, [-FLT_MAX] * n)
    else:
        assert fields(bound, name) == ([0.0] * n, -FLT_MAX)


@pytest.mark.parametrize("name", NAMES)
def test_members_and_properties(kv, name):
    bound = make(kv, name, (1, 2, 3)[:SIZE[name]], (4, 5, 6)[:SIZE[name]] if EXTENT[name] else 7.5)
    if EXTENT[name]:
        assert [bound.x0, bound.y0, bound.x1, bound.y1] == [1, 2, 4, 5]
        bound.min = v(kv, name, 0, 0, 0)
        assert bound.x0 == 0 and bound.y0 == 0
        bound.x1 = 9.5
        assert components(bound.max)[0] == 9.5
    else:
        assert [bound.radius, bound.x, bound.y] == [7.5, 1, 2]
        bound.center = v(kv, name, 9, 8, 7)
        assert [bound.x, bound.y] == [9, 8]
    copy = bound.min if EXTENT[name] else bound.center
    other = "Vector%d%s" % (SIZE[name], "d" if name.endswith("f") else "f")
    before = fields(bound, name)
    with pytest.raises(TypeError, match=r"_get\(\): can't get Vector\d[fd] from kalvoren\.%s$" % other):
        setattr(bound, "min" if EXTENT[name] else "center", getattr(kv, other)())
    copy_values = components(copy)
    copy.x = 123
    assert fields(bound, name) == before and components(copy)[0] == 123 != copy_values[0]


@pytest.mark.parametrize("name", NAMES)
def test_constructor_forms(kv, name):
    cls = getattr(kv, name)
    n = SIZE[name]
    stem, letter = name[:-1], name[-1]
    if EXTENT[name]:
        bound = cls(max=v(kv, name, 4, 5, 6), min=v(kv, name, 1, 2, 3))
        assert fields(bound, name) == ([1, 2, 3][:n], [4, 5, 6][:n])
        vector_name = "Vector%d%s" % (n, letter)
        with pytest.raises(TypeError, match=r"^%s_get\(\): can't get %s from None$" % (vector_name, vector_name)):
            cls(min=v(kv, name, 0, 0, 0))
        with pytest.raises(TypeError, match=r"^%s_get\(\): can't get %s from int$" % (vector_name, vector_name)):
            cls(1, 2)
    else:
        assert fields(cls(center=v(kv, name, 1, 2, 3)), name) == ([1, 2, 3][:n], -FLT_MAX)  # radius keeps the empty value
        with pytest.raises(TypeError, match="^invalid arguments$"):
            cls(v(kv, name, 1, 2, 3))  # one argument is a bound to convert
        assert fields(cls(center=v(kv, name, 1, 2, 3), radius=2), name) == ([1, 2, 3][:n], 2.0)
        vector_name = "Vector%d%s" % (n, letter)
        with pytest.raises(TypeError, match=r"^%s_get\(\): can't get %s from None$" % (vector_name, vector_name)):
            cls(radius=2.0)
        with pytest.raises(TypeError, match="^invalid arguments$"):
            cls(v(kv, name, 1, 2, 3), "2")
    # conversions: either precision of the same shape, the partner shape of this precision only
    source = make(kv, stem + ("d" if letter == "f" else "f"), (0.1, 0.2, 0.3)[:n], (1.1, 1.2, 1.3)[:n] if EXTENT[name] else 0.7)
    converted = cls(source)
    expected = fields(source, name)
    assert np.allclose(np.hstack(fields(converted, name)), np.hstack(expected), rtol=1e-7)
    assert fields(cls(cls()), name) == fields(cls(), name)
    partner = getattr(kv, PARTNER[stem] + letter)
    with pytest.raises(TypeError, match="^invalid arguments$"):
        cls(getattr(kv, PARTNER[stem] + ("d" if letter == "f" else "f"))())
    for args in ((1.0,), (None,), (v(kv, name, 1, 2, 3),), (1, 2, 3), (partner(), 1)):
        with pytest.raises(TypeError):
            cls(*args)


@pytest.mark.parametrize("letter", "fd")
def test_partner_conversions(kv, letter):
    V2 = lambda *a: getattr(kv, "Vector2" + letter)(*map(float, a))
    V3 = lambda *a: getattr(kv, "Vector3" + letter)(*map(float, a))
    circle = getattr(kv, "BoundCircle" + letter)(getattr(kv, "BoundRect" + letter)(V2(0, 0), V2(2, 2)))
    assert components(circle.center) == [1, 1] and circle.radius == pytest.approx(math.sqrt(2), rel=1e-7)
    square = getattr(kv, "BoundRect" + letter)(getattr(kv, "BoundCircle" + letter)(V2(1, 2), 0.5))
    assert components(square.min) == [0.5, 1.5] and components(square.max) == [1.5, 2.5]
    cube = getattr(kv, "BoundBox" + letter)(getattr(kv, "BoundSphere" + letter)(V3(1, 2, 3), 1.0))
    assert components(cube.min) == [0, 1, 2] and components(cube.max) == [2, 3, 4]
    sphere = getattr(kv, "BoundSphere" + letter)(cube)
    assert components(sphere.center) == [1, 2, 3] and sphere.radius == pytest.approx(math.sqrt(3), rel=1e-7)


@pytest.mark.parametrize("name", NAMES)
def test_failed_reinit_keeps_the_value(kv, name):
    bound = make(kv, name, (1, 2, 3)[:SIZE[name]], (4, 5, 6)[:SIZE[name]] if EXTENT[name] else 2.0)
    before = fields(bound, name)
    for args, kwargs in (((1, 2), {}), ((), {"bad": 1}), ((object(),), {}), ((1, 2, 3), {})):
        with pytest.raises(TypeError):
            bound.__init__(*args, **kwargs)
        assert fields(bound, name) == before


@pytest.mark.parametrize("name, text", [
    ("BoundRectf", "( 1.000000 2.000000 ) : ( 3.000000 4.500000 )"),
    ("BoundRectd", "( 1.000000 2.000000 ) : ( 3.000000 4.500000 )"),
    ("BoundCirclef", "( 1.000000 2.000000 ) : 4.500000"),
    ("BoundCircled", "( 1.000000 2.000000 ) : 4.500000"),
    ("BoundBoxf", "( 1.000000 2.000000 0.000000 ) : ( 3.000000 4.500000 0.000000 )"),
    ("BoundBoxd", "( 1.000000 2.000000 0.000000 ) : ( 3.000000 4.500000 0.000000 )"),
    ("BoundSpheref", "( 1.000000 2.000000 0.000000 ) : 4.500000"),
    ("BoundSphered", "( 1.000000 2.000000 0.000000 ) : 4.500000"),
])
def test_text(kv, name, text):
    n = SIZE[name]
    bound = make(kv, name, (1, 2, 0)[:n], (3, 4.5, 0)[:n] if EXTENT[name] else 4.5)
    assert str(bound) == text


def test_frustum_has_no_text_of_its_own(kv):
    assert str(kv.BoundFrustumf()).startswith("<kalvoren.BoundFrustumf object at")


@pytest.mark.parametrize("name", [n for n in NAMES if EXTENT[n]])
def test_rectangles_and_boxes(kv, name):
    n = SIZE[name]
    box = getattr(kv, name)()
    assert not box.inside(v(kv, name, 0, 0, 0))  # empty
    assert box.expand(v(kv, name, 1, 2, 3)) is None
    assert fields(box, name) == ([1, 2, 3][:n], [1, 2, 3][:n])
    box.expand(getattr(kv, name)())  # an empty bound changes nothing
    assert fields(box, name) == ([1, 2, 3][:n], [1, 2, 3][:n])
    box.expand(make(kv, name, (-1, 0, 5), (0, 0, 6)))
    assert fields(box, name) == ([-1, 0, 3][:n], [1, 2, 6][:n])
    assert box.inside(v(kv, name, 1, 2, 6)) and not box.inside(v(kv, name, 1.5, 2, 6))  # both ends inclusive
    assert box.inside(v(kv, name, -1, 0, 3))
    assert not box.inside(v(kv, name, float("nan"), 1, 4))
    touching = make(kv, name, (1, 2, 6), (5, 5, 9))
    assert box.inside(touching) and touching.inside(box)
    assert not box.inside(make(kv, name, (1.01, 2, 6), (5, 5, 9)))
    unit = make(kv, name, (0, 0, 0), (2, 2, 2))
    assert unit.distance(v(kv, name, 1, 1, 1)) == -1
    assert unit.distance(v(kv, name, 4, 1, 1)) == 2
    assert unit.distance(v(kv, name, 5, 6, 1)) == 5
    for method, args in ((box.distance, (box,)), (box.expand, ()), (box.inside, (1.0,)), (box.inside, (v(kv, name, 1, 2, 3), v(kv, name, 1, 2, 3))),
                         (box.expand, (getattr(kv, name[:-1] + ("d" if name.endswith("f") else "f"))(),))):
        with pytest.raises(TypeError, match="^invalid arguments$"):
            method(*args)


@pytest.mark.parametrize("name", [n for n in NAMES if not EXTENT[n]])
def test_circles_and_spheres(kv, name):
    n = SIZE[name]
    sphere = getattr(kv, name)()
    # the empty radius squared overflows in float, so every finite point counts as inside; in double
    # every point closer than about 3.4e38 does
    assert sphere.inside(v(kv, name, 1, 2, 3)) and sphere.inside(v(kv, name, 1e30, 0, 0))
    if name.endswith("d"):
        assert not sphere.inside(v(kv, name, 1e39, 0, 0))
    sphere.expand(v(kv, name, 1, 2, 3))
    assert fields(sphere, name) == ([1, 2, 3][:n], pytest.approx(FLT_MIN, rel=1e-6))
    sphere.expand(v(kv, name, 3, 2, 3))
    assert fields(sphere, name) == ([2, 2, 3][:n], pytest.approx(1.0))
    circle = make(kv, name, (0, 0, 0), 1.0)
    circle.expand(make(kv, name, (3, 0, 0), 1.0))
    assert fields(circle, name) == ([1.5, 0, 0][:n], 2.5)
    circle.expand(make(kv, name, (2, 0, 0), 0.25))  # inside already
    assert fields(circle, name) == ([1.5, 0, 0][:n], 2.5)
    circle.expand(make(kv, name, (1.5, 0, 0), 5.0))  # holds this one
    assert fields(circle, name) == ([1.5, 0, 0][:n], 5.0)
    grown = make(kv, name, (0, 0, 0), 1.0)
    grown.expandRadius(v(kv, name, 0, 3, 4))
    assert fields(grown, name) == ([0, 0, 0][:n], 5.0 if n == 3 else 3.0)
    grown.expandRadius(make(kv, name, (1, 0, 0), 6.0))
    assert fields(grown, name) == ([0, 0, 0][:n], 7.0)
    grown.expandRadius(v(kv, name, 0, 0, 0))
    assert grown.radius == 7.0
    assert grown.inside(v(kv, name, 7, 0, 0)) and not grown.inside(v(kv, name, 7.01, 0, 0))
    assert grown.inside(make(kv, name, (10, 0, 0), 3.0)) and not grown.inside(make(kv, name, (10.01, 0, 0), 3.0))
    assert grown.distance(v(kv, name, 10, 0, 0)) == 3.0
    assert grown.distance(v(kv, name, 0, 0, 0)) == -7.0
    for method, args in ((grown.distance, (grown,)), (grown.expandRadius, (1.0,)), (grown.inside, ()), (grown.expand, (grown, grown))):
        with pytest.raises(TypeError, match="^invalid arguments$"):
            method(*args)


# ---------------------------------------------------------------------------------------------
# frustums


def camera(kv, letter):
    V3 = lambda *a: getattr(kv, "Vector3" + letter)(*map(float, a))
    matrix = getattr(kv, "Matrix4x4" + letter)
    eye = V3(10, 5, 20)
    projection = matrix.perspective(60.0, 1.0, 0.5, 100.0)
    modelview = matrix.lookAt(eye, V3(10, 5, 0), V3(0, 1, 0))
    return projection, modelview, eye


@pytest.mark.parametrize("letter", "fd")
def test_frustum_from_a_camera(kv, letter):
    cls = getattr(kv, "BoundFrustum" + letter)
    V3 = lambda *a: getattr(kv, "Vector3" + letter)(*map(float, a))
    box = lambda lo, hi: getattr(kv, "BoundBox" + letter)(V3(*lo), V3(*hi))
    sphere = lambda c, r: getattr(kv, "BoundSphere" + letter)(V3(*c), r)
    projection, modelview, eye = camera(kv, letter)
    frustum = cls(projection, modelview)
    assert np.allclose(components(frustum.camera), components(eye), atol=1e-4)
    assert np.array_equal(np.array(frustum.projection), np.array(projection))
    assert np.array_equal(np.array(frustum.modelview), np.array(modelview))
    # every plane is normalised and faces inward: the point the camera looks at is inside all six
    for plane in ("plane_l", "plane_r", "plane_b", "plane_t", "plane_n", "plane_f"):
        a, b, c, d = components(getattr(frustum, plane))
        assert math.sqrt(a * a + b * b + c * c) == pytest.approx(1, rel=1e-5)
        assert a * 10 + b * 5 + c * 0 + d > 0
    assert frustum.inside(box((9, 4, -1), (11, 6, 1)))
    assert frustum.inside(box((-1000, -1000, -1000), (1000, 1000, 1000)))  # straddling every plane
    assert not frustum.inside(box((9, 4, 25), (11, 6, 30)))  # behind the camera
    assert not frustum.inside(box((9, 4, -200), (11, 6, -150)))  # past the far plane
    assert not frustum.inside(box((100, 4, -1), (101, 6, 1)))  # off to the side
    assert frustum.inside(sphere((10, 5, 0), 1.0))
    assert not frustum.inside(sphere((10, 5, 25), 1.0))
    assert frustum.inside(sphere((10, 5, 25), 6.0))  # reaches past the near plane
    assert not frustum.inside(sphere((100, 5, 0), 1.0))
    other = "d" if letter == "f" else "f"
    for args in ((V3(10, 5, 0),), (getattr(kv, "BoundBox" + other)(),), (), (box((0, 0, 0), (1, 1, 1)), 1), (getattr(kv, "BoundRect" + letter)(),)):
        with pytest.raises(TypeError, match="^invalid arguments$"):
            frustum.inside(*args)


@pytest.mark.parametrize("letter", "fd")
def test_frustum_constructor(kv, letter):
    cls = getattr(kv, "BoundFrustum" + letter)
    other = "d" if letter == "f" else "f"
    projection, modelview, eye = camera(kv, letter)
    empty = cls()
    assert not np.array(empty.projection).any() and not np.array(empty.plane_f).any() and not np.array(empty.camera).any()
    assert np.array(cls(projection, modelview, 1.0).projection)[0, 0] == np.array(projection)[0, 0]
    halved = cls(projection=projection, modelview=modelview, aspect=2.0)
    assert np.array(halved.projection)[0, 0] == np.array(projection)[0, 0] / 2
    assert np.array(cls(projection, modelview, 2).projection)[0, 0] == np.array(halved.projection)[0, 0]
    # the other precision converts, selectors included: the converted frustum culls the same
    converted = cls(getattr(kv, "BoundFrustum" + other)(*camera(kv, other)[:2]))
    assert np.allclose(np.array(converted.plane_l), np.array(cls(projection, modelview).plane_l), atol=1e-5)
    box = getattr(kv, "BoundBox" + letter)
    V3 = lambda *a: getattr(kv, "Vector3" + letter)(*map(float, a))
    assert converted.inside(box(V3(9, 4, -1), V3(11, 6, 1))) and not converted.inside(box(V3(9, 4, 25), V3(11, 6, 30)))
    wrong = getattr(kv, "Matrix4x4" + other)()
    for args, kwargs in (((projection,), {}), ((projection, wrong), {}), ((projection, modelview, "2"), {}), ((), {"projection": projection}),
                         ((projection, modelview, 1.0, 1), {}), ((getattr(kv, "Matrix4x3" + letter)(), modelview), {}), ((1.0,), {})):
        with pytest.raises(TypeError, match="^invalid arguments$"):
            cls(*args, **kwargs)
    frustum = cls(projection, modelview)
    before = np.array(frustum.plane_t)
    with pytest.raises(TypeError):
        frustum.__init__(projection, wrong)
    assert np.array_equal(np.array(frustum.plane_t), before)


def test_frustum_type_object(kv):
    for name, size in (("BoundFrustumf", 288), ("BoundFrustumd", 528)):
        cls = getattr(kv, name)
        assert cls.__basicsize__ == size
        public = [n for n in cls.__dict__ if not n.startswith("__")]
        assert public == ["inside", "projection", "modelview", "camera", "plane_l", "plane_r", "plane_b", "plane_t", "plane_n", "plane_f"]
        frustum = cls()
        frustum.camera = getattr(kv, "Vector3" + name[-1])(1, 2, 3)
        assert components(frustum.camera) == [1, 2, 3]
        with pytest.raises(TypeError):
            frustum.projection = getattr(kv, "Matrix4x3" + name[-1])()
