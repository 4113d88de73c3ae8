"""MeshAttribute and MeshIndices: element access, raw data, views and their exports."""
import numpy as np
import pytest

# format name, numpy dtype, components, Python type of get()
FORMATS = [
    ("FormatRi32", np.int32, 1, int), ("FormatRu32", np.uint32, 1, int), ("FormatRf32", np.float32, 1, float),
    ("FormatRGi32", np.int32, 2, "Vector2i"), ("FormatRGu32", np.uint32, 2, "Vector2u"), ("FormatRGf32", np.float32, 2, "Vector2f"),
    ("FormatRGBi32", np.int32, 3, "Vector3i"), ("FormatRGBu32", np.uint32, 3, "Vector3u"), ("FormatRGBf32", np.float32, 3, "Vector3f"),
    ("FormatRGBAi32", np.int32, 4, "Vector4i"), ("FormatRGBAu32", np.uint32, 4, "Vector4u"), ("FormatRGBAf32", np.float32, 4, "Vector4f"),
]


def components_of(value, count):
    if count == 1:
        return [value]
    return [getattr(value, c) for c in "xyzw"[:count]]


@pytest.mark.parametrize("name, dtype, count, kind", FORMATS)
def test_set_get_round_trip_over_the_formats(kv, name, dtype, count, kind):
    attribute = kv.MeshAttribute(kv.MeshAttribute.TypeTexCoord, getattr(kv, name), 5)
    values = np.array([[(-1) ** i * (7 * i + j) for j in range(count)] for i in range(5)])
    if dtype == np.uint32:
        values = np.abs(values) + 2**31
    values = values.astype(dtype)
    for i in range(5):
        attribute.set(i, values[i].tobytes())
    for i in range(5):
        got = attribute.get(i)
        if isinstance(kind, str):
            assert type(got) is getattr(kv, kind)
        else:
            assert type(got) is kind
        assert components_of(got, count) == values[i].tolist()
    view = np.asarray(attribute)
    assert view.shape == (5, count)
    assert view.dtype == dtype
    assert np.array_equal(view, values)
    out = bytearray(values.nbytes)
    attribute.getData(out)
    assert bytes(out) == values.tobytes()


def test_attribute_view_writes_through_and_pins_the_storage(kv):
    attribute = kv.MeshAttribute(kv.MeshAttribute.TypePosition, kv.FormatRGBAf32, 4)
    view = memoryview(attribute)
    assert (view.format, view.shape, view.strides, view.itemsize, view.readonly) == ("f", (4, 4), (16, 4), 4, False)
    assert view.nbytes == 64
    np.asarray(view)[2] = [1, 2, 3, 4]
    assert [attribute.get(2).x, attribute.get(2).w] == [1.0, 4.0]
    other = kv.MeshGeometry("g")
    other.addAttribute(attribute)
    same = other.getAttribute(index=0)
    for call in (lambda: attribute.setSize(10), lambda: same.setSize(10), lambda: attribute.create(1, kv.FormatRf32, 2), lambda: same.clear()):
        with pytest.raises(BufferError):
            call()
    assert attribute.size == 4
    # a second __init__ keeps the viewed storage alive for the view
    attribute.__init__(kv.MeshAttribute.TypeColor, kv.FormatRf32, 1)
    assert np.asarray(view)[2].tolist() == [1, 2, 3, 4]
    view.release()
    same.setSize(10)
    assert same.size == 10


@pytest.mark.parametrize("format_name, count, shape, strides, letter", [
    ("FormatRu16", 9, (3, 3), (6, 2), "H"),
    ("FormatRu16", 10, (3, 3), (6, 2), "H"),
    ("FormatRu32", 6, (2, 3), (12, 4), "I"),
    ("FormatRu8", 7, (2, 3), (3, 1), "B"),
])
def test_index_views_export_whole_primitives(kv, format_name, count, shape, strides, letter):
    indices = kv.MeshIndices(kv.MeshIndices.TypeTriangle, getattr(kv, format_name), count)
    view = memoryview(indices)
    assert (view.shape, view.strides, view.format) == (shape, strides, letter)
    assert view.nbytes == shape[0] * shape[1] * view.itemsize
    np.asarray(view)[1] = [4, 5, 6]
    assert indices.get(3, 0, 0, 0) == (4, 5, 6)
    with pytest.raises(BufferError):
        indices.setSize(1)
    view.release()
    indices.setSize(1)


def test_views_of_formats_without_items_are_refused(kv):
    with pytest.raises(TypeError, match="invalid arguments"):
        memoryview(kv.MeshIndices(kv.MeshIndices.TypeUnknown, kv.FormatRu16, 3))
    with pytest.raises(TypeError, match="invalid arguments"):
        memoryview(kv.MeshAttribute(kv.MeshAttribute.TypeColor, kv.FormatRGBu10Au2n, 3))
    # bytes of a format without a typed view read through setData and getData alike
    attribute = kv.MeshAttribute(kv.MeshAttribute.TypeColor, kv.FormatRGBAu8n, 2)
    attribute.setData(b"\x01\x02\x03\x04\x05\x06\x07\x08")
    with pytest.raises(NotImplementedError, match="MeshAttribute_get\\(\\): unknown format"):
        attribute.get(0)
    out = bytearray(8)
    attribute.getData(out)
    assert bytes(out) == b"\x01\x02\x03\x04\x05\x06\x07\x08"


def test_short_buffers_are_refused_before_the_engine(kv):
    attribute = kv.MeshAttribute(kv.MeshAttribute.TypePosition, kv.FormatRGBf32, 4)
    with pytest.raises(ValueError, match="holds 47 bytes, 48 are needed"):
        attribute.setData(bytes(47))
    with pytest.raises(ValueError, match="holds 20 bytes, 28 are needed"):
        attribute.getData(bytearray(20), 2, 16)
    # two elements 16 bytes apart: the first 12 bytes of each
    attribute.setData(np.arange(8, dtype=np.float32).tobytes(), 2, 16)
    assert [attribute.get(1).x, attribute.get(1).z] == [4.0, 6.0]
    indices = kv.MeshIndices(kv.MeshIndices.TypeTriangle, kv.FormatRu32, 6)
    with pytest.raises(ValueError, match="holds 5 bytes, 6 are needed"):
        indices.setData(bytes(5), kv.FormatRu8)
    with pytest.raises(ValueError, match="holds 23 bytes, 24 are needed"):
        indices.getData(bytearray(23), kv.FormatRu16, 6, 2)
    indices.setData(bytes([1, 2, 3]), kv.FormatRu8, 3, 2)
    assert [indices.get(i) for i in range(6)] == [1, 2, 3, 1, 2, 3]
    out = np.zeros(6, np.uint16)
    indices.getData(out, kv.FormatRu16)
    assert out.tolist() == [1, 2, 3, 1, 2, 3]
    indices.setData(9, 2, 4)
    assert indices.get(5) == 9
    # empty buffers copy nothing
    attribute.setData(b"")
    indices.getData(bytearray())


@pytest.mark.parametrize("call, error, text", [
    (lambda kv, a, i: a.get(4), IndexError, "MeshAttribute_get(): invalid index"),
    (lambda kv, a, i: a.set(4, b"x"), IndexError, "MeshAttribute_set(): invalid index"),
    (lambda kv, a, i: a.set(0, bytes(13)), TypeError, "MeshAttribute_set(): invalid stride"),
    (lambda kv, a, i: a.get("x"), TypeError, "invalid arguments"),
    (lambda kv, a, i: a.getData(b"read only"), TypeError, "invalid arguments"),
    (lambda kv, a, i: a.getData(np.empty(12, dtype=object)), TypeError, "invalid arguments"),
    (lambda kv, a, i: i.getData(np.empty(12, dtype=object)), TypeError, "invalid arguments"),
    (lambda kv, a, i: a.getValue(0, np.empty(12, dtype=object)), TypeError,
     "MeshAttribute::getValue(): unknown arguments:\n(uint32_t index, void* dest, size_t size) -> void\n"),
    (lambda kv, a, i: a.setData(1.5), TypeError, "invalid arguments"),
    (lambda kv, a, i: a.getValue(4, bytearray(12)), IndexError, "MeshAttribute::getValue(): invalid index"),
    (lambda kv, a, i: a.setValue(9, b""), IndexError, "MeshAttribute::setValue(): invalid index"),
    (lambda kv, a, i: a.getPtr(4), IndexError, "MeshAttribute::getPtr(): invalid index"),
    (lambda kv, a, i: i.get(6), IndexError, "MeshIndices: invalid index"),
    (lambda kv, a, i: i.set(4, 1, 2, 3), IndexError, "MeshIndices: invalid index"),
    (lambda kv, a, i: i.getPtr(-1), IndexError, "MeshIndices: invalid index"),
    (lambda kv, a, i: i.getData(bytes(2)), TypeError, "invalid arguments"),
    (lambda kv, a, i: i.setData("x"), TypeError, "invalid arguments"),
    (lambda kv, a, i: a.compare(a, None), TypeError, "Matrix4x3f_get(): can't get Matrix4x3f from NoneType"),
    (lambda kv, a, i: i.set(1), TypeError,
     "MeshIndices::set(): unknown arguments:\n(uint32_t index, uint32_t value_0, uint32_t value_1, uint32_t value_2, uint32_t value_3) -> void\n"
     "(uint32_t index, uint32_t value_0, uint32_t value_1, uint32_t value_2) -> void\n(uint32_t index, uint32_t value_0, uint32_t value_1) -> void\n"
     "(uint32_t index, uint32_t value) -> void\n"),
    (lambda kv, a, i: kv.MeshAttribute(None), TypeError,
     "MeshAttribute::MeshAttribute(): unknown arguments:\n(const char* name, uint32_t index)\n"
     "(MeshAttribute.Type type, Format format, const char* name, uint32_t index)\n"
     "(MeshAttribute.Type type, Format format, uint32_t size, const char* name, uint32_t index)\n"
     "(MeshAttribute.Type type, Format format, uint32_t size, uint32_t index)\n"),
    (lambda kv, a, i: kv.MeshIndices(None), TypeError,
     "MeshIndices::MeshIndices(): unknown arguments:\n(const char* name)\n(MeshIndices.Type type, Format format, const char* name)\n"
     "(MeshIndices.Type type, Format format, uint32_t size, const char* name)\n"),
    (lambda kv, a, i: i.toType(3, i), TypeError,
     "MeshIndices::toType(): unknown arguments:\n(MeshIndices.Type type, const MeshAttribute position_attribute) -> MeshIndices\n"
     "(MeshIndices.Type type) -> MeshIndices\n"),
])
def test_errors_and_their_texts(kv, call, error, text):
    attribute = kv.MeshAttribute(kv.MeshAttribute.TypePosition, kv.FormatRGBf32, 4)
    indices = kv.MeshIndices(kv.MeshIndices.TypeTriangle, kv.FormatRu16, 6)
    with pytest.raises(error) as raised:
        call(kv, attribute, indices)
    assert str(raised.value) == text


# over an attribute of two RGBf32 elements (12 bytes each): a call given a buffer of a size, and the
# exception it raises (None: it succeeds)
@pytest.mark.parametrize("call, size, error", [
    (lambda a, b: a.set(0, b), 4, None),
    (lambda a, b: a.set(0, b), 100, TypeError),
    (lambda a, b: a.set(5, b), 100, IndexError),
    (lambda a, b: a.getData(b), 100, None),
    (lambda a, b: a.getData(b), 4, ValueError),
    (lambda a, b: a.setData(b), 100, None),
    (lambda a, b: a.setData(b), 4, ValueError),
    (lambda a, b: a.getValue(0, b), 100, None),
    (lambda a, b: a.getValue(9, b), 100, IndexError),
    (lambda a, b: a.setValue(1, b), 12, None),
    (lambda a, b: a.setValue(1, b), 100, ValueError),
    (lambda a, b: a.setValue(9, b), 100, IndexError),
])
def test_buffers_are_released_on_every_path(kv, call, size, error):
    attribute = kv.MeshAttribute(kv.MeshAttribute.TypePosition, kv.FormatRGBf32, 2)
    buffer = bytearray(size)
    if error is None:
        assert call(attribute, buffer) is None
    else:
        with pytest.raises(error):
            call(attribute, buffer)
    # a buffer still exported cannot be resized
    buffer.append(0)
    del buffer[-1]


def test_constructor_forms_and_predicates(kv):
    T = kv.MeshAttribute
    assert kv.MeshAttribute().size == 0
    assert T(T.TypeNormal, kv.FormatRGBf32, "n", 2).name == "n"
    assert T(T.TypeNormal, kv.FormatRGBf32, 8, "n", 2).size == 8
    four = T(T.TypeNormal, kv.FormatRGBf32, 8, 1)
    assert (four.size, four.index, four.name) == (8, 1, "")
    keyword = T(type=T.TypeNormal, format=kv.FormatRGBf32, size=8, index=1)
    assert keyword.size == 8
    crease = T(T.TypeCrease, kv.FormatRf32, 1)
    position = T(T.TypePosition, kv.FormatRGBf32, 1)
    assert (crease.isVertex(), position.isSpatial(), position.isNormalized(), position.isVertex()) == (0, 1, 0, 1)
    assert position.getTypeName() == "Position" and position.getTypeName(T.TypeNormal) == "Normal"
    assert T(1000, kv.FormatRf32, 1).isVertex() == 0
    I = kv.MeshIndices
    assert I(I.TypeTriangle, kv.FormatRu16, 300).size == 300
    triangles, tetrahedra, island = I(I.TypeTriangle, kv.FormatRu16), I(I.TypeTetrahedron, kv.FormatRu16), I(I.TypeIsland, kv.FormatRu16)
    assert (triangles.isPrimitive(), triangles.isSolid(), triangles.isTriangle(), triangles.isVolume()) == (1, 1, 1, 0)
    assert (tetrahedra.isVolume(), tetrahedra.isTetrahedron(), tetrahedra.isSolid()) == (1, 1, 0)
    names = ["isUnknown", "isPoint", "isLine", "isTriangle", "isQuadrilateral", "isTetrahedron", "isPrimitive", "isSolid", "isVolume",
             "isMaterial", "isGroup", "isJoint", "isEdge"]
    assert [getattr(island, name)() for name in names] == [0] * len(names)
    assert (I.TypeEdge, I.NumTypes, T.TypeIndex, T.NumTypes) == (10, 11, 11, 12)


NORMALS = np.array([[0, -1, 0], [0.6, 0.8, 0], [0.1, -0.25, 1]], np.float32)
TANGENTS = np.array([[-1, 0, 0, 1], [0.8, -0.6, 0, -1], [1, 0.5, -0.1, 1]], np.float32)


def basis_parts(kv, size=3):
    T = kv.MeshAttribute
    normal, tangent = T(T.TypeNormal, kv.FormatRGBf32, size), T(T.TypeTangent, kv.FormatRGBAf32, size)
    np.asarray(normal)[:] = NORMALS[:size]
    np.asarray(tangent)[:] = TANGENTS[:size]
    return normal, tangent, T(T.TypeBasis, kv.FormatRGBAu32, 3)


def test_two_attributes_pack_side_by_side_in_the_format_and_unpack(kv):
    T = kv.MeshAttribute
    normal, tangent, basis = basis_parts(kv)
    assert basis.packAttributes(normal, tangent, kv.FormatRGBAf16) == 1
    assert (basis.isPacked(), basis.getType(), basis.getFormat(), basis.size) == (1, T.TypeBasis, kv.FormatRGBAu32, 3)
    # each element: the normal as four halves (w 0), then the tangent's four
    halves = np.asarray(basis).view(np.float16).reshape(3, 2, 4)
    assert np.array_equal(halves[:, 0], np.hstack([NORMALS, np.zeros((3, 1), np.float32)]).astype(np.float16))
    assert np.array_equal(halves[:, 1], TANGENTS.astype(np.float16))
    normal_back, tangent_back = T(T.TypeNormal, kv.FormatRGBf32, 0), T(T.TypeTangent, kv.FormatRGBAf32, 0)
    assert basis.unpackAttributes(normal_back, tangent_back) == 1
    assert np.array_equal(np.asarray(normal_back), NORMALS.astype(np.float16).astype(np.float32))
    assert np.array_equal(np.asarray(tangent_back), TANGENTS.astype(np.float16).astype(np.float32))
    # 32-bit halves of two components fill a 16-byte element just as well
    texcoords = T(T.TypeTexCoord, kv.FormatRGBAf32, 0)
    assert texcoords.packAttributes(normal, tangent, kv.FormatRGf32) == 1
    assert np.array_equal(np.asarray(texcoords), np.hstack([NORMALS[:, :2], TANGENTS[:, :2]]))


@pytest.mark.parametrize("case", ["halves wider than the element", "sizes differ", "no element format", "a block format"])
def test_a_pack_that_cannot_hold_both_fails_and_leaves_the_attribute(kv, case):
    normal, tangent, basis = basis_parts(kv, 2 if case == "sizes differ" else 3)
    if case == "sizes differ":
        normal = basis_parts(kv)[0]
    before = bytes(memoryview(basis))
    format_name = {"halves wider than the element": "FormatRGBAf32", "no element format": "FormatUnknown", "a block format": "FormatBC1RGBu8n"}
    assert basis.packAttributes(normal, tangent, getattr(kv, format_name.get(case, "FormatRGBAf16"))) == 0
    assert basis.isPacked() == 0 and bytes(memoryview(basis)) == before
    # nothing packed, nothing to unpack
    assert basis.unpackAttributes(normal, tangent) == 0
