"""Tracing and its records TracingInstance and TracingBuildIndirect: the tables, the geometry a
tracing keeps, the two ways its buffer methods refuse an argument, and the instance record's
reference to its tracing."""
import ctypes
import gc
import struct
import sys

import pytest

import kalvorend as kv

from exported import unknown_arguments

POINTER_METHODS = ["equalPtr", "clonePtr", "clearPtr", "destroyPtr", "acquirePtr", "unacquirePtr",
                   "isValidPtr", "isOwnerPtr", "isConstPtr", "getCountPtr", "getInternalPtr"]
METHODS = ["getPlatform", "getPlatformName", "getIndex", "clear", "isCreated", "isBuilt", "setName", "getName", "create",
           "getType", "getTypeName", "isInstanceType", "isTriangleType", "isBoundType", "isGeometryType", "setParameters",
           "getNumGeometries", "setInstanceBuffer", "setNumInstances", "getNumInstances", "getInstanceBuffer",
           "getInstanceOffset", "setIndirectBuffer", "getIndirectBuffer", "getIndirectOffset", "addVertexBuffer",
           "setVertexBuffer", "setNumVertices", "getNumVertices", "getVertexFormat", "getVertexStride", "getVertexBuffer",
           "getVertexOffset", "addIndexBuffer", "setIndexBuffer", "setNumIndices", "getNumIndices", "getIndexFormat",
           "getIndexBuffer", "getIndexOffset", "addBoundBuffer", "setBoundBuffer", "setNumBounds", "getNumBounds",
           "getBoundStride", "getBoundBuffer", "getBoundOffset", "getDescription", "getTracingAddress", "getBuildSize",
           "getUpdateSize", "getMemory"]
PROPERTIES = ["platform", "platform_name", "index", "name", "type", "num_geometries", "num_instances", "instance_buffer",
              "instance_offset", "indirect_buffer", "indirect_offset", "description", "tracing_address", "build_size",
              "update_size", "memory"]
CONSTANTS = [("TypeUnknown", 0), ("TypeInstance", 1), ("TypeTriangle", 2), ("TypeBound", 3), ("NumTypes", 4), ("FlagNone", 0),
             ("FlagInfo", 1), ("FlagUpdate", 2), ("FlagCompact", 4), ("FlagTransparent", 8), ("FlagFastBuild", 16),
             ("FlagFastTrace", 32), ("DefaultFlags", 0), ("NumFlags", 6), ("InstanceSize", 64)]


def unknown(method, *lines):
    return unknown_arguments("Tracing::" + method, *lines)


def raises(error, text, call, *args, **kwargs):
    with pytest.raises(error) as caught:
        call(*args, **kwargs)
    assert str(caught.value) == text


def buffer(size):
    created = kv.Buffer()
    assert created.create(kv.Buffer.FlagTracing, size) == 1
    return created


def tracing(kind, flags=0):
    created = kv.Tracing()
    assert created.create(kind, flags) == 1
    return created


def test_tables():
    assert [key for key, value in vars(kv.Tracing).items() if type(value).__name__ == "method_descriptor"] == POINTER_METHODS + METHODS
    assert [key for key, value in vars(kv.Tracing).items() if type(value).__name__ == "getset_descriptor"] == PROPERTIES
    assert [(key, value) for key, value in vars(kv.Tracing).items() if type(value) is int] == CONSTANTS
    obj = kv.Tracing()
    for prop in PROPERTIES:
        with pytest.raises(AttributeError):
            setattr(obj, prop, getattr(obj, prop))
    instance = kv.TracingInstance()
    assert [key for key, value in vars(kv.TracingInstance).items() if type(value).__name__ == "getset_descriptor"] == ["tracing", "transform"]
    assert [key for key, value in vars(kv.TracingInstance).items() if type(value).__name__ == "member_descriptor"] \
        == ["data", "mask", "flags", "offset"]
    assert [key for key, value in vars(kv.TracingBuildIndirect).items() if type(value).__name__ == "member_descriptor"] \
        == ["num_primitives", "base_primitive", "base_vertex", "base_transform"]
    assert not [key for key, value in vars(kv.TracingInstance).items() if type(value).__name__ == "method_descriptor"]
    assert instance.tracing is None


@pytest.mark.parametrize("args, kwargs, entry, kind", [
    ((kv.Tracing.TypeBound,), {}, "Tracing::create(3, 0)", 3),
    ((), dict(type=1, flags=kv.Tracing.FlagUpdate | kv.Tracing.FlagCompact), "Tracing::create(1, 6)", 1),
    ((2, 2 ** 32 + 32), {}, "Tracing::create(2, 32)", 2),
    ((kv.Tracing.TypeUnknown,), {}, "Tracing::create(0, 0)", 0),
    ((1, 64), {}, "Tracing::create(1, 64)", 0),
])
def test_create(journal, args, kwargs, entry, kind):
    obj = kv.Tracing()
    assert obj.create(*args, **kwargs) == (1 if kind else 0)
    assert journal.entries()[0] == entry
    names = ["isInstanceType", "isTriangleType", "isBoundType", "isGeometryType"]
    answers = tuple(getattr(obj, name)() for name in names)
    assert answers == (int(kind == 1), int(kind == 2), int(kind == 3), int(kind in (2, 3)))
    assert all(type(answer) is int for answer in answers)
    assert obj.type == kind and obj.isCreated() == (1 if kind else 0)
    assert obj.getTypeName() == ["Unknown", "Instance", "Triangle", "Bound"][kind]
    assert obj.getTypeName(3) == obj.getTypeName(type=3) == "Bound" and obj.getTypeName(4) == ""


def test_type_name_needs_an_object():
    assert kv.Tracing().getTypeName(kv.Tracing.TypeTriangle) == "Triangle"
    with pytest.raises(TypeError):
        kv.Tracing.getTypeName(kv.Tracing.TypeTriangle)
    raises(TypeError, unknown("getTypeName", "(Tracing.Type type) -> const char*", "(void) -> const char*"),
           kv.Tracing().getTypeName, "Bound")


def test_triangle_geometry_round_trips():
    vertices, indices, other = buffer(64 * 12), buffer(96 * 4), buffer(4096)
    obj = tracing(kv.Tracing.TypeTriangle)
    table = [
        # the adder's call, then what each getter gives for the geometry
        (lambda: obj.addVertexBuffer(36, kv.FormatRGBf32, 12, vertices), (36, kv.FormatRGBf32, 12, vertices, 0)),
        (lambda: obj.addVertexBuffer(num_vertices=8, format=kv.FormatRGBAf32, stride=16, buffer=other, offset=256),
         (8, kv.FormatRGBAf32, 16, other, 256)),
        (lambda: obj.addVertexBuffer(4, kv.FormatRGf32, 8, other, 2048), (4, kv.FormatRGf32, 8, other, 2048)),
    ]
    for index, (add, (count, fmt, stride, buf, offset)) in enumerate(table):
        assert add() == index
        assert (obj.getNumVertices(index), obj.getVertexFormat(index), obj.getVertexStride(index), obj.getVertexOffset(index)) \
            == (count, fmt, stride, offset)
        got = obj.getVertexBuffer(index)
        assert type(got) is kv.Buffer and got.getInternalPtr() == buf.getInternalPtr()
    assert obj.num_geometries == obj.getNumGeometries() == 3
    assert obj.addIndexBuffer(96, kv.FormatRu32, indices) == 0
    assert obj.addIndexBuffer(num_indices=6, format=kv.FormatRu16, buffer=other, offset=8) == 1
    assert [(obj.getNumIndices(i), obj.getIndexFormat(i), obj.getIndexOffset(i)) for i in range(3)] \
        == [(96, kv.FormatRu32, 0), (6, kv.FormatRu16, 8), (0, 0, 0)]
    assert obj.getIndexBuffer(1).getInternalPtr() == other.getInternalPtr()
    # setters: the form with a count, the form without, keywords alone
    obj.setVertexBuffer(0, other)
    assert (obj.getVertexBuffer(0).getInternalPtr(), obj.getVertexOffset(0), obj.getNumVertices(0)) == (other.getInternalPtr(), 0, 36)
    obj.setVertexBuffer(0, 100, other, 256)
    assert (obj.getNumVertices(0), obj.getVertexOffset(0)) == (100, 256)
    obj.setVertexBuffer(index=1, buffer=vertices, offset=16)
    assert (obj.getVertexBuffer(1).getInternalPtr(), obj.getVertexOffset(1), obj.getNumVertices(1)) == (vertices.getInternalPtr(), 16, 8)
    obj.setNumVertices(2, 3)
    obj.setIndexBuffer(0, 12, other, 4)
    obj.setNumIndices(index=1, num_indices=4)
    assert (obj.getNumVertices(2), obj.getNumIndices(0), obj.getIndexOffset(0), obj.getNumIndices(1)) == (3, 12, 4, 4)
    # a geometry past the list: the engine's failure result, nothing changed
    obj.setVertexBuffer(3, 1, other)
    obj.setNumIndices(2 ** 32 - 1, 1)
    assert obj.num_geometries == 3
    assert (obj.getNumVertices(3), obj.getVertexFormat(-1), obj.getVertexStride(7), obj.getVertexOffset(3)) == (0, 0, 0, 0)
    empty = obj.getVertexBuffer(3)
    assert type(empty) is kv.Buffer and not empty
    # a copy of the whole description
    copy = kv.Tracing()
    copy.setParameters(obj)
    assert (copy.type, copy.num_geometries, copy.getNumVertices(0), copy.getIndexFormat(1)) == (2, 3, 100, kv.FormatRu16)
    obj.clear()
    assert (obj.type, obj.num_geometries, obj.isCreated()) == (0, 0, 0) and copy.num_geometries == 3


def test_bound_geometry_round_trips():
    boxes = buffer(10 * 32)
    obj = tracing(kv.Tracing.TypeBound)
    assert obj.addBoundBuffer(10, 32, boxes) == 0
    assert obj.addBoundBuffer(num_bounds=4, stride=24, buffer=boxes, offset=64) == 1
    assert [(obj.getNumBounds(i), obj.getBoundStride(i), obj.getBoundOffset(i)) for i in range(2)] == [(10, 32, 0), (4, 24, 64)]
    obj.setBoundBuffer(1, 2, boxes, 128)
    obj.setNumBounds(0, 5)
    obj.setBoundBuffer(index=0, buffer=boxes, offset=32)
    assert [(obj.getNumBounds(i), obj.getBoundOffset(i)) for i in range(2)] == [(5, 32), (2, 128)]
    assert obj.getBoundBuffer(0).getInternalPtr() == boxes.getInternalPtr()
    # too many boxes for the buffer: refused
    obj.setNumBounds(0, 11)
    assert obj.getNumBounds(0) == 5
    assert obj.addBoundBuffer(11, 32, boxes) == 2 ** 32 - 1
    assert obj.addVertexBuffer(3, kv.FormatRGBf32, 12, boxes) == 2 ** 32 - 1
    assert obj.num_geometries == 2
    assert (obj.build_size, obj.update_size, obj.memory, obj.tracing_address) == (0, 0, 0, 0)
    assert obj.getTracingAddress() == obj.tracing_address and obj.getDescription() == "Bound tracing of 2 geometries"


def test_instance_and_indirect_buffers():
    records = buffer(4 * 64 + 64)
    obj = tracing(kv.Tracing.TypeInstance)
    obj.setInstanceBuffer(4, records, 64)
    assert (obj.num_instances, obj.instance_offset, obj.getInstanceBuffer().getInternalPtr()) == (4, 64, records.getInternalPtr())
    obj.setInstanceBuffer(records)
    assert (obj.getNumInstances(), obj.getInstanceOffset()) == (4, 0)
    obj.setNumInstances(5)
    assert obj.num_instances == 5
    # a buffer too small for the count: the engine keeps what it had
    for call in (lambda: obj.setNumInstances(6), lambda: obj.setInstanceBuffer(5, records, 128), lambda: obj.setInstanceBuffer(records, 65)):
        call()
        assert (obj.num_instances, obj.instance_offset) == (5, 0)
    assert type(obj.instance_buffer) is kv.Buffer
    indirect = buffer(32)
    obj.setIndirectBuffer(indirect, 16)
    assert (obj.indirect_offset, obj.getIndirectBuffer().getInternalPtr()) == (16, indirect.getInternalPtr())
    obj.setIndirectBuffer(buffer=indirect, offset=17)
    assert obj.getIndirectOffset() == 16
    assert obj.description == "Instance tracing of 5 instances"


BUFFER_SETTERS = [
    ("setInstanceBuffer", [(1, "texture"), ("texture",), (1, "subclass", 0)],
     ["(uint32_t num_instances, Buffer buffer, size_t offset) -> void", "(Buffer buffer, size_t offset) -> void"]),
    ("setIndirectBuffer", [("texture",), (None,), ()], ["(Buffer buffer, size_t offset) -> void"]),
    ("setVertexBuffer", [(0, 64, "texture"), (0, "subclass"), (0,)],
     ["(uint32_t index, uint32_t num_vertices, Buffer buffer, size_t offset) -> void", "(uint32_t index, Buffer buffer, size_t offset) -> void"]),
    ("setIndexBuffer", [(0, 6, None, 0), (0, 1.5)],
     ["(uint32_t index, uint32_t num_indices, Buffer buffer, size_t offset) -> void", "(uint32_t index, Buffer buffer, size_t offset) -> void"]),
    ("setBoundBuffer", [(0, "texture", 8)],
     ["(uint32_t index, uint32_t num_bounds, Buffer buffer, size_t offset) -> void", "(uint32_t index, Buffer buffer, size_t offset) -> void"]),
    ("setNumInstances", [(1.5,)], ["(uint32_t num_instances) -> void"]),
    ("setNumVertices", [(0,)], ["(uint32_t index, uint32_t num_vertices) -> void"]),
    ("setNumIndices", [(0, "1")], ["(uint32_t index, uint32_t num_indices) -> void"]),
    ("setNumBounds", [(None, 1)], ["(uint32_t index, uint32_t num_bounds) -> void"]),
    ("setName", [(3,)], ["(const char* name) -> void"]),
    ("create", [(), (1.0,)], ["(Tracing.Type type, Tracing.Flags flags) -> bool"]),
    ("setParameters", [(None,), ("texture",), ("subclass_tracing",)], ["(const Tracing tracing) -> void"]),
    ("getNumVertices", [(1.5,), ()], ["(uint32_t index) -> uint32_t"]),
    ("getVertexFormat", [("0",)], ["(uint32_t index) -> Format"]),
    ("getVertexBuffer", [(None,)], ["(uint32_t index) -> Buffer"]),
    ("getVertexOffset", [(0, 1)], ["(uint32_t index) -> size_t"]),
    ("getIndexBuffer", [(0.0,)], ["(uint32_t index) -> Buffer"]),
    ("getBoundStride", [()], ["(uint32_t index) -> uint32_t"]),
    ("getBoundOffset", [("x",)], ["(uint32_t index) -> size_t"]),
]


@pytest.fixture
def odd_objects():
    return {"texture": kv.Texture(), "subclass": type("MyBuffer", (kv.Buffer,), {})(),
            "subclass_tracing": type("MyTracing", (kv.Tracing,), {})()}


@pytest.mark.parametrize("method, calls, lines", BUFFER_SETTERS, ids=[case[0] for case in BUFFER_SETTERS])
def test_error_texts(odd_objects, method, calls, lines):
    obj = tracing(kv.Tracing.TypeTriangle)
    for args in calls:
        args = tuple(odd_objects.get(a, a) if isinstance(a, str) else a for a in args)
        raises(TypeError, unknown(method, *lines), getattr(obj, method), *args)


@pytest.mark.parametrize("method, args", [
    ("addVertexBuffer", (3, kv.FormatRGBf32, 12)),
    ("addIndexBuffer", (3, kv.FormatRu32)),
    ("addBoundBuffer", (3, 24)),
])
def test_adders_convert_their_buffer(odd_objects, journal, method, args):
    kind = kv.Tracing.TypeBound if method == "addBoundBuffer" else kv.Tracing.TypeTriangle
    obj = tracing(kind)
    add = getattr(obj, method)
    journal.clear()
    raises(TypeError, "Buffer_get(): can't get Buffer from None", add, *args)
    raises(TypeError, "Buffer_get(): can't get Buffer from NoneType", add, *args, None)
    raises(TypeError, "Buffer_get(): can't get Buffer from kalvoren.Texture", add, *args, odd_objects["texture"])
    raises(TypeError, "Buffer_get(): can't get Buffer from MyBuffer", add, *args, buffer=odd_objects["subclass"])
    raises(ValueError, "Buffer object is not initialized", add, *args, kv.Buffer.__new__(kv.Buffer))
    assert obj.num_geometries == 0 and journal.entries() == []
    # the arguments before the buffer parse first: a bad one gives the method's own text
    line = {"addVertexBuffer": "(uint32_t num_vertices, Format format, size_t stride, Buffer buffer, size_t offset) -> uint32_t",
            "addIndexBuffer": "(uint32_t num_indices, Format format, Buffer buffer, size_t offset) -> uint32_t",
            "addBoundBuffer": "(uint32_t num_bounds, size_t stride, Buffer buffer, size_t offset) -> uint32_t"}[method]
    raises(TypeError, unknown(method, line), add, 1.5, *args[1:])
    assert add(*args, buffer(4096)) == 0 and obj.num_geometries == 1


def test_buffers_of_the_family_pass():
    # a buffer's clone is a plain Buffer; the family's per-API objects pass the same test
    source = buffer(1024)
    obj = tracing(kv.Tracing.TypeTriangle)
    assert obj.addVertexBuffer(3, kv.FormatRGBf32, 12, source.clonePtr()) == 0
    assert obj.getVertexBuffer(0).getInternalPtr() != source.getInternalPtr()
    kept = obj.getVertexBuffer(0)
    assert kept.getCountPtr() >= 2


# ---- records

def test_instance_record_layout():
    record = kv.TracingInstance("ignored", key=1)
    view = memoryview(record)
    assert (view.nbytes, len(view), view.itemsize, view.format, view.readonly) == (80, 1, 80, "80s", False)
    assert bytes(view) == bytes(80)
    # the engine keeps its instances 16-aligned, and so does the record object
    assert ctypes.addressof(ctypes.c_char.from_buffer(record)) % 16 == 0
    record.data, record.mask, record.flags, record.offset = 0x11111111, 0xff, 2 ** 32 - 1, 7
    assert struct.unpack_from("<4I", bytes(record), 48) == (0x11111111, 0xff, 2 ** 32 - 1, 7)
    assert bytes(record)[:48] == bytes(48) and bytes(record)[64:] == bytes(16)
    with pytest.warns(RuntimeWarning):
        record.mask = 2 ** 32 + 5
    assert record.mask == 5
    with pytest.raises(TypeError):
        record.data = 1.5
    matrix = kv.Matrix4x3f(list(range(12)))
    record.transform = matrix
    assert struct.unpack_from("<12f", bytes(record), 0) == tuple(float(i) for i in range(12))
    copy = record.transform
    assert type(copy) is kv.Matrix4x3f and copy is not record.transform
    view.cast("B")[0:4] = struct.pack("<f", 9.5)
    assert struct.unpack_from("<f", bytes(memoryview(record.transform)))[0] == 9.5
    before = bytes(record)
    for bad in (kv.Matrix4x4f(), (0.0,) * 12, None):
        raises(TypeError, "Matrix4x3f_get(): can't get Matrix4x3f from %s" % type(bad).__name__.replace("Matrix4x4f", "kalvoren.Matrix4x4f"),
               setattr, record, "transform", bad)
    raises(TypeError, "Matrix4x3f_get(): can't get Matrix4x3f from None", delattr, record, "transform")
    assert bytes(record) == before
    view.release()
    with pytest.raises(TypeError):
        type("Derived", (kv.TracingInstance,), {})


def test_build_indirect_record():
    record = kv.TracingBuildIndirect(1, 2)
    assert bytes(record) == bytes(16) and memoryview(record).itemsize == 16
    for index, name in enumerate(["num_primitives", "base_primitive", "base_vertex", "base_transform"]):
        setattr(record, name, index + 0x01020300)
    assert struct.unpack("<4I", bytes(record)) == tuple(index + 0x01020300 for index in range(4))
    assert str(record).startswith("<kalvoren.TracingBuildIndirect object at 0x")
    memoryview(record).cast("B")[12:16] = b"\xff\xff\xff\xff"
    assert record.base_transform == 2 ** 32 - 1


def test_instance_keeps_its_tracing():
    record = kv.TracingInstance()
    obj = tracing(kv.Tracing.TypeInstance)
    references = sys.getrefcount(obj)
    record.tracing = obj
    assert sys.getrefcount(obj) == references + 1
    pointer = struct.unpack_from("<Q", bytes(record), 64)[0]
    assert pointer != 0
    got = record.tracing
    assert type(got) is kv.Tracing and got is not obj and got.getInternalPtr() == obj.getInternalPtr()
    internal = obj.getInternalPtr()
    del obj, got
    gc.collect()
    again = record.tracing
    assert again.getInternalPtr() == internal and again.getType() == kv.Tracing.TypeInstance
    # a second tracing takes the first one's place, and the first one goes
    other = tracing(kv.Tracing.TypeBound)
    record.tracing = other
    assert record.tracing.getType() == kv.Tracing.TypeBound
    assert struct.unpack_from("<Q", bytes(record), 64)[0] != pointer
    del record
    gc.collect()
    assert sys.getrefcount(other) == references


def test_instance_forged_pointer_reads_none():
    record = kv.TracingInstance()
    obj = tracing(kv.Tracing.TypeTriangle)
    record.tracing = obj
    view = memoryview(record).cast("B")
    stored = bytes(view[64:72])
    for forged in (struct.pack("<Q", 0x1000), struct.pack("<Q", id(obj)), bytes(8)):
        view[64:72] = forged
        assert record.tracing is None
    # the address the record stored, written back, names the tracing it still holds
    view[64:72] = stored
    assert record.tracing.getInternalPtr() == obj.getInternalPtr()
    view.release()
    # bytes written into a fresh record are never followed
    fresh = kv.TracingInstance()
    memoryview(fresh).cast("B")[64:72] = stored
    assert fresh.tracing is None


def test_instance_tracing_setter_refuses(odd_objects):
    record = kv.TracingInstance()
    obj = tracing(kv.Tracing.TypeInstance)
    record.tracing = obj
    before = bytes(record)
    for bad, name in ((1, "int"), (None, "NoneType"), (odd_objects["texture"], "kalvoren.Texture"),
                      (odd_objects["subclass_tracing"], "MyTracing")):
        raises(TypeError, "Tracing_get(): can't get Tracing from %s" % name, setattr, record, "tracing", bad)
    raises(TypeError, "Tracing_get(): can't get Tracing from None", delattr, record, "tracing")
    with pytest.raises(ValueError):
        record.tracing = kv.Tracing.__new__(kv.Tracing)
    assert bytes(record) == before and record.tracing.getInternalPtr() == obj.getInternalPtr()


def test_empty_tracing_answers_failure():
    obj = kv.Tracing()
    obj.destroyPtr()
    assert not obj
    assert (obj.create(1), obj.num_geometries, obj.getTypeName(), obj.getNumVertices(0)) == (0, 0, "Unknown", 0)
    assert obj.addVertexBuffer(1, kv.FormatRGBf32, 12, buffer(16)) == 2 ** 32 - 1
    assert type(obj.instance_buffer) is kv.Buffer and not obj.instance_buffer
    record = kv.TracingInstance()
    record.tracing = obj
    assert record.tracing is not None and not record.tracing
