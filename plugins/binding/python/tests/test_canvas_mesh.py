"""kalvoren.CanvasMesh: its tables and the TypeError text of every method, the seven forms of addVertex, the
vertex lists, the indices by value and at an address (only by the keyword indices, and never below the
first mapped page with a count), and the vertex and index storage read and written with ctypes."""
import ctypes

import pytest

import exported
from test_canvas import MAX, plain, rect, refused, table

import kalvorend as kv

METHODS = """getCanvasElement n, setTextureName a, getTextureName n, setGradientStyle a, getGradientStyleConst n,
    getGradientStyle n, clearVertices n, setNumVertices a, reserveVertices a, getNumVertices n, setVertices a, addVertices a,
    getVertices n, setVertex a, getVertex a, setVertexPosition a, getVertexPosition a, setVertexTexCoord a,
    getVertexTexCoord a, setVertexColor a, getVertexColor a, addVertex a, clearIndices n, setNumIndices a, reserveIndices a,
    getNumIndices n, setIndices a, addIndices a, getIndices n, setIndex a, getIndex a, addIndex a, setRect a"""
PROPERTIES = ["texture_name", "gradient_style_const", "gradient_style", "num_vertices", "vertices", "num_indices", "indices"]
ADDRESS = "(const uint32_t* indices, uint32_t num_indices) -> void"
LINES = {
    "setTextureName": ["(const char* name) -> void", "(const String name) -> void"],
    "setGradientStyle": ["(const GradientStyle style) -> void"],
    "setNumVertices": ["(uint32_t num_vertices) -> void"],
    "reserveVertices": ["(uint32_t num_vertices) -> void"],
    "setVertices": ["(const CanvasVertex vertices[]) -> void"],
    "addVertices": ["(const CanvasVertex vertices[]) -> void"],
    "setVertex": ["(uint32_t index, const CanvasVertex vertex) -> void"],
    "getVertex": ["(uint32_t index) -> const CanvasVertex", "(uint32_t index) -> CanvasVertex"],
    "setVertexPosition": ["(uint32_t index, float32_t x, float32_t y, float32_t z) -> void",
                          "(uint32_t index, const Vector3f position) -> void"],
    "getVertexPosition": ["(uint32_t index) -> Vector3f"],
    "setVertexTexCoord": ["(uint32_t index, float32_t s, float32_t t) -> void", "(uint32_t index, const Vector2f texcoord) -> void"],
    "getVertexTexCoord": ["(uint32_t index) -> Vector2f"],
    "setVertexColor": ["(uint32_t index, const Color color) -> void", "(uint32_t index, uint32_t color) -> void"],
    "getVertexColor": ["(uint32_t index) -> uint32_t"],
    "addVertex": ["(float32_t x, float32_t y, float32_t z, float32_t s, float32_t t, uint32_t color) -> uint32_t",
                  "(float32_t x, float32_t y, float32_t z, uint32_t color) -> uint32_t",
                  "(const Vector3f position, const Vector2f texcoord, uint32_t color) -> uint32_t",
                  "(float32_t x, float32_t y, uint32_t color) -> uint32_t",
                  "(const Vector3f position, uint32_t color) -> uint32_t",
                  "(const Vector3f position, const Vector2f texcoord) -> uint32_t",
                  "(const Vector3f position) -> uint32_t"],
    "setNumIndices": ["(uint32_t num_indices) -> void"],
    "reserveIndices": ["(uint32_t num_indices) -> void"],
    "setIndices": [ADDRESS],
    "addIndices": ["(uint32_t i0, uint32_t i1, uint32_t i2, uint32_t i3) -> void", "(uint32_t i0, uint32_t i1, uint32_t i2) -> void",
                   ADDRESS, "(uint32_t i0, uint32_t i1) -> void"],
    "setIndex": ["(uint32_t index, uint32_t value) -> void"],
    "getIndex": ["(uint32_t index) -> uint32_t"],
    "addIndex": ["(uint32_t i0) -> void"],
    "setRect": ["(const Rect rect) -> void"],
}
WHITE = 0xFFFFFFFF


class Vertex(ctypes.Structure):
    """The engine's vertex record: position, texture coordinate, packed colour."""
    _fields_ = [("x", ctypes.c_float), ("y", ctypes.c_float), ("z", ctypes.c_float), ("s", ctypes.c_float),
                ("t", ctypes.c_float), ("color", ctypes.c_uint32)]

    def row(self):
        return (self.x, self.y, self.z, self.s, self.t, self.color)


def raises_unknown(call, method):
    refused(call, "CanvasMesh::" + method, LINES[method])


def vertices_at(mesh):
    """The vertices, read at the address the mesh gives."""
    count = mesh.getNumVertices()
    return [] if count == 0 else [v.row() for v in (Vertex * count).from_address(mesh.getVertices())]


def indices_at(mesh):
    count = mesh.getNumIndices()
    return [] if count == 0 else list((ctypes.c_uint32 * count).from_address(mesh.getIndices()))


def vertex(x=0.0, y=0.0, z=0.0, s=0.0, t=0.0, color=WHITE):
    made = kv.CanvasVertex()
    made.position_x, made.position_y, made.position_z, made.texcoord_x, made.texcoord_y, made.color = x, y, z, s, t, color
    return made


@pytest.fixture
def mesh():
    return kv.CanvasMesh(kv.Canvas(), kv.CanvasElement.ModeSolid)


# ---- tables and texts

def test_method_and_property_tables(mesh):
    exported.check_method_table(kv.CanvasMesh, table(METHODS))
    assert [name for name, item in vars(kv.CanvasMesh).items() if exported.is_property(item)] == PROPERTIES
    mesh.addVertex(1, 2)
    mesh.addIndex(0)
    for name in PROPERTIES:
        getter = "get" + "".join(part.capitalize() for part in name.split("_"))
        value, expected = getattr(mesh, name), getattr(mesh, getter)()
        assert type(value) is type(expected) and plain(value) == plain(expected), name
        with pytest.raises(AttributeError):
            setattr(mesh, name, expected)


@pytest.mark.parametrize("method", sorted(LINES))
def test_every_method_lists_its_forms(mesh, method):
    raises_unknown(lambda: getattr(mesh, method)(object(), object(), object()), method)


# ---- vertices

@pytest.mark.parametrize("args, kwargs, expected", [
    # three numbers are a point in space with the default colour
    ((1, 2, 3), {}, (1, 2, 3, 0, 0, WHITE)),
    ((1, 2), {"color": 3}, (1, 2, 0, 0, 0, 3)),
    ((1, 2), {}, (1, 2, 0, 0, 0, WHITE)),
    ((1, 2, 3, 0.5, 0.5), {}, (1, 2, 3, 0.5, 0.5, WHITE)),
    ((1, 2, 3, 0.5, 0.5, 7), {}, (1, 2, 3, 0.5, 0.5, 7)),
    ((1, 2, 3, -1), {}, (1, 2, 3, 0, 0, WHITE)),
    ((kv.Vector3f(1, 2, 3), 9), {}, (1, 2, 3, 0, 0, 9)),
    ((kv.Vector3f(1, 2, 3), kv.Vector2f(0.25, 0.75)), {}, (1, 2, 3, 0.25, 0.75, WHITE)),
    ((kv.Vector3f(1, 2, 3), kv.Vector2f(0.25, 0.75), 5), {}, (1, 2, 3, 0.25, 0.75, 5)),
    ((kv.Vector3f(1, 2, 3),), {}, (1, 2, 3, 0, 0, WHITE)),
    ((), {"position": kv.Vector3f(1, 2, 3), "color": 2**32 + 4}, (1, 2, 3, 0, 0, 4)),
    ((), {"x": 1, "y": 2, "z": 3, "s": 4, "t": 5}, (1, 2, 3, 4, 5, WHITE)),
])
def test_the_seven_forms_of_add_vertex(mesh, args, kwargs, expected):
    assert mesh.addVertex(0, 0, 0) == 0
    assert mesh.addVertex(*args, **kwargs) == 1
    assert vertices_at(mesh)[1] == expected


@pytest.mark.parametrize("args", [(1,), (kv.Vector2f(1, 2),), (kv.Vector3f(), kv.Vector3f()), (kv.Vector3f(), kv.Vector2f(), 1.5),
                                  (1, 2, "3"), (kv.Vector3f(), kv.Vector2f(), 1, 2)])
def test_add_vertex_refuses(mesh, args):
    raises_unknown(lambda: mesh.addVertex(*args), "addVertex")
    assert mesh.num_vertices == 0


def test_vertex_lists_and_their_storage(mesh):
    assert mesh.getVertices() == mesh.vertices == 0
    mesh.setVertices([vertex(1, 1), vertex(2, 2, color=5)])
    mesh.addVertices((vertex(3, 3),))
    mesh.addVertices([])
    assert [row[:2] for row in vertices_at(mesh)] == [(1, 1), (2, 2), (3, 3)] and vertices_at(mesh)[1][5] == 5
    # the address is the storage: a write there is what the mesh holds
    stored = (Vertex * 3).from_address(mesh.vertices)
    stored[2].x, stored[2].color = 30, 0x11223344
    got = mesh.getVertex(2)
    assert (got.position_x, got.color, mesh.getVertexColor(2)) == (30, 0x11223344, 0x11223344)
    got.position_x = -1  # a copy
    assert mesh.getVertexPosition(2).x == 30
    mesh.setVertex(0, vertex(9, 9, 9, 1, 1, 1))
    assert vertices_at(mesh)[0] == (9, 9, 9, 1, 1, 1)
    mesh.setNumVertices(4)
    mesh.reserveVertices(64)
    assert vertices_at(mesh)[3] == (0, 0, 0, 0, 0, 0)
    mesh.setNumVertices(MAX)  # past what the stand-in holds: ignored
    mesh.setVertices(())
    assert mesh.num_vertices == 0 and mesh.vertices == 0
    mesh.addVertex(1, 1)
    mesh.clearVertices()
    assert vertices_at(mesh) == []


@pytest.mark.parametrize("method", ["setVertices", "addVertices"])
def test_a_wrong_vertex_changes_nothing(mesh, method):
    mesh.addVertex(1, 1)
    for wrong, name in [([vertex(), kv.Vector3f()], "kalvoren.Vector3f"), ((vertex(), None), "NoneType"), ([1], "int")]:
        with pytest.raises(TypeError) as raised:
            getattr(mesh, method)(wrong)
        assert str(raised.value) == "CanvasVertex_get(): can't get CanvasVertex from %s" % name
    for wrong in (vertex(), None, {1: vertex()}):
        raises_unknown(lambda: getattr(mesh, method)(wrong), method)
    assert vertices_at(mesh) == [(1, 1, 0, 0, 0, WHITE)]


def test_vertex_parts(mesh):
    mesh.addVertex(0, 0)
    mesh.setVertexPosition(0, 1, 2)
    assert tuple(vertices_at(mesh)[0][:3]) == (1, 2, 0)
    mesh.setVertexPosition(index=0, position=kv.Vector3f(4, 5, 6))
    mesh.setVertexTexCoord(0, 0.5, 0.25)
    assert vertices_at(mesh)[0][:5] == (4, 5, 6, 0.5, 0.25)
    mesh.setVertexTexCoord(0, texcoord=kv.Vector2f(1, 1))
    texcoord = mesh.getVertexTexCoord(0)
    assert (texcoord.x, texcoord.y) == (1, 1)
    mesh.setVertexColor(0, 255)
    assert mesh.getVertexColor(0) == 255
    mesh.setVertexColor(0, kv.Color(1, 0, 0, 1))
    assert mesh.getVertexColor(0) == 0xFF0000FF
    raises_unknown(lambda: mesh.setVertexColor(0, 1.5), "setVertexColor")
    raises_unknown(lambda: mesh.setVertexTexCoord(0, 0.5), "setVertexTexCoord")
    # an index past the end is ignored, or gives the default
    for call in (lambda: mesh.setVertexColor(1, 7), lambda: mesh.setVertexPosition(MAX, 1, 1),
                 lambda: mesh.setVertex(5, vertex(1)), lambda: mesh.setVertexTexCoord(-1, 1, 1)):
        call()
    assert mesh.num_vertices == 1 and mesh.getVertexColor(0) == 0xFF0000FF
    assert (mesh.getVertexColor(1), mesh.getVertexPosition(MAX).x, mesh.getVertex(3).color) == (0, 0, 0)


# ---- indices

def test_indices_by_value_and_their_storage(mesh):
    assert mesh.getIndices() == mesh.indices == 0
    mesh.addIndices(0, 1, 2, 3)
    mesh.addIndices(4, 5, 6)
    mesh.addIndices(7, 8)
    mesh.addIndices(i0=9, i1=10)
    mesh.addIndices(i0=11, i1=12, i2=13)
    mesh.addIndex(-1)
    assert indices_at(mesh) == list(range(14)) + [MAX]
    stored = (ctypes.c_uint32 * 15).from_address(mesh.indices)
    stored[0] = 99
    assert mesh.getIndex(0) == 99
    mesh.setIndex(1, 42)
    mesh.setIndex(15, 1)  # past the end: ignored
    assert (mesh.getIndex(1), mesh.getIndex(15), mesh.num_indices) == (42, 0, 15)
    mesh.setNumIndices(2)
    mesh.reserveIndices(1000)
    assert indices_at(mesh) == [99, 42]
    mesh.clearIndices()
    assert mesh.num_indices == 0 and mesh.indices == 0


def test_indices_at_an_address(journal, mesh):
    source = (ctypes.c_uint32 * 4)(5, 6, 7, 8)
    address = ctypes.addressof(source)
    mesh.setIndices(address, 3)
    assert indices_at(mesh) == [5, 6, 7]
    mesh.addIndices(indices=address, num_indices=4)
    mesh.addIndices(num_indices=1, indices=ctypes.addressof(source) + 12)
    assert indices_at(mesh) == [5, 6, 7, 5, 6, 7, 8, 8]
    mesh.setIndices(indices=address, num_indices=1)
    assert indices_at(mesh) == [5]
    # the null address is passed on: the engine reads nothing and keeps the indices
    mesh.setIndices(0, 4)
    mesh.addIndices(indices=0, num_indices=4)
    assert indices_at(mesh) == [5]
    # a count of 0 reads nothing wherever the address points
    mesh.addIndices(indices=8, num_indices=0)
    mesh.setIndices(8, 0)
    assert mesh.num_indices == 0


@pytest.mark.parametrize("call, method", [
    # nothing is mapped below 65536: with a count, such an address is never read
    (lambda m, a: m.setIndices(4096, 1), "setIndices"),
    (lambda m, a: m.setIndices(65535, 2**32 + 1), "setIndices"),
    (lambda m, a: m.addIndices(indices=1, num_indices=4), "addIndices"),
    # positional ints are indices, never an address
    (lambda m, a: m.addIndices(a, num_indices=2), "addIndices"),
    (lambda m, a: m.addIndices(a), "addIndices"),
    (lambda m, a: m.addIndices(indices=a), "addIndices"),
    (lambda m, a: m.addIndices(indices=a, num_indices=1.0), "addIndices"),
    (lambda m, a: m.setIndices(float(a), 1), "setIndices"),
    (lambda m, a: m.setIndices(-2**63 - 1, 1), "setIndices"),
    (lambda m, a: m.setIndices(2**64, 1), "setIndices"),
])
def test_addresses_refused(mesh, call, method):
    mesh.addIndices(1, 2)
    source = (ctypes.c_uint32 * 4)(5, 6, 7, 8)
    raises_unknown(lambda: call(mesh, ctypes.addressof(source)), method)
    assert indices_at(mesh) == [1, 2]


def test_two_positional_ints_are_two_indices(mesh):
    source = (ctypes.c_uint32 * 2)(5, 6)
    mesh.addIndices(ctypes.addressof(source), 2)
    assert indices_at(mesh) == [ctypes.addressof(source) & MAX, 2]


def test_rect_and_texture_name(mesh):
    mesh.addVertex(1, 1)
    mesh.addVertex(3, 4)
    assert rect(mesh.getRect()) == (1, 3, 1, 4)
    mesh.setRect(kv.Rect(0, 10, 0, 20))
    assert rect(mesh.rect) == (0, 10, 0, 20)
    raises_unknown(lambda: mesh.setRect((0, 1, 0, 1)), "setRect")
    mesh.setTextureName("atlas")
    assert mesh.texture_name == "atlas"
