"""The device mesh model: its object, constants, creation with its buffer callbacks, queries and error texts."""
import ctypes
import faulthandler
import threading

import numpy as np
import pytest

FLAGS = {
    "FlagNone": 0, "FlagDirect": 1, "FlagVerbose": 2, "FlagOptimize": 4, "FlagMaterials": 8, "FlagIndices10": 16,
    "FlagIndices16": 32, "FlagIndices32": 64, "FlagMeshlet64x84": 128, "FlagMeshlet64x126": 256, "FlagMeshlet96x169": 512,
    "FlagMeshlet128x212": 1024, "FlagBufferWrite": 2048, "FlagBufferSource": 4096, "FlagBufferStorage": 8192,
    "FlagBufferTracing": 16384, "FlagBufferAddress": 32768, "FlagBufferTexel": 65536, "FlagMeshlets": 1920,
    "DefaultFlags": 10, "NumFlags": 17,
}

PROPERTIES = ["flags", "num_vertices", "num_vertex_buffers", "vertex_buffer", "num_indices", "index_format", "index_buffer",
              "num_meshlets", "meshlet_buffer", "num_geometries", "memory"]


def test_object_glue(kv):
    model = kv.MeshModel()
    assert str(model) == "MeshModel" and bool(model) is True
    assert isinstance(kv.MeshModel(x=1), kv.MeshModel)
    with pytest.raises(TypeError) as error:
        kv.MeshModel(1)
    assert str(error.value) == "MeshModel::MeshModel(): unknown arguments:\n(void)\n"
    for name in ("clonePtr", "equalPtr", "isValidPtr"):
        assert not hasattr(model, name)
    assert {name: getattr(kv.MeshModel, name) for name in FLAGS} == FLAGS
    with pytest.raises(TypeError):
        kv.MeshModel.DefaultFlags = 3
    with pytest.raises(TypeError):
        memoryview(model)


def test_empty_model_answers_nothing(kv):
    model = kv.MeshModel()
    assert (model.isCreated(), model.getFlags(), model.getNumVertices(), model.getNumIndices(), model.getMemory()) == (0, 0, 0, 0, 0)
    assert model.getIndexFormat() == kv.FormatUnknown
    assert (model.getVertexBufferStride(3), model.getVertexBufferOffset(0), model.getNumMaterials(0), model.getMaterialBaseIndex(1, 2)) == (0, 0, 0, 0)
    for buffer in (model.getVertexBuffer(), model.index_buffer, model.meshlet_buffer):
        assert type(buffer) is kv.Buffer and not buffer
    # no flag is shared with 0, every bit of 0 is set
    assert (model.hasFlag(0), model.hasFlags(0), model.hasFlag(kv.MeshModel.FlagVerbose)) == (0, 1, 0)
    assert [getattr(model, name) for name in PROPERTIES if name.startswith("num_")] == [0] * 5
    for name in PROPERTIES:
        with pytest.raises(AttributeError):
            setattr(model, name, 1)
    model.clear()


def test_callback_setters_take_callables_only(kv):
    model = kv.MeshModel()
    for name in ("setVertexBufferCallback", "setIndexBufferCallback", "setMeshBufferCallback"):
        setter = getattr(model, name)
        assert setter(lambda data, size, flag: True) is None
        assert setter(func=print) is None
        text = "MeshModel::%s(): unknown arguments:\n(const MeshModel.CreateCallback func) -> void\n" % name
        for args in ((None,), (1,), ()):
            with pytest.raises(TypeError) as error:
                setter(*args)
            assert str(error.value) == text


CREATE = ("MeshModel::create(): unknown arguments:\n"
          "(const Device device, const Pipeline pipeline, const char* name, MeshModel.Flags flags) -> bool\n"
          "(const Device device, const Pipeline pipeline, const Mesh mesh, MeshModel.Flags flags) -> bool\n"
          "(const Device device, const Pipeline pipeline, const MeshGeometry geometry, MeshModel.Flags flags) -> bool\n"
          "(const Device device, const Pipeline pipeline, Array<MeshGeometry> geometries, MeshModel.Flags flags) -> bool\n")
LOAD = ("MeshModel::load(): unknown arguments:\n"
        "(const Device device, const Pipeline pipeline, const char* name, MeshModel.Flags flags, Async* async) -> bool\n"
        "(const Device device, const Pipeline pipeline, Stream stream, MeshModel.Flags flags, Async* async) -> bool\n")
DRAW = ("MeshModel::draw(): unknown arguments:\n(Command command, uint32_t geometry, uint32_t material) -> void\n"
        "(Command command, uint32_t geometry) -> void\n(Command command) -> void\n")
DRAW_INSTANCED = ("MeshModel::drawInstanced(): unknown arguments:\n"
                  "(Command command, uint32_t geometry, uint32_t material, uint32_t num_instances, uint32_t base_instance) -> void\n"
                  "(Command command, uint32_t geometry, uint32_t num_instances, uint32_t base_instance) -> void\n")
SET_BUFFERS = "MeshModel::setBuffers(): unknown arguments:\n(Command command, uint32_t index, const Pipeline* pipeline) -> void\n"


def one_line(method, line):
    return "MeshModel::%s(): unknown arguments:\n%s\n" % (method, line)


@pytest.mark.parametrize("call, text", [
    (lambda kv, m: m.hasFlag("x"), one_line("hasFlag", "(MeshModel.Flags flags) -> bool")),
    (lambda kv, m: m.hasFlags(1.5), one_line("hasFlags", "(MeshModel.Flags flags) -> bool")),
    (lambda kv, m: m.getVertexBufferStride(), one_line("getVertexBufferStride", "(uint32_t index) -> uint32_t")),
    (lambda kv, m: m.getVertexBufferOffset("0"), one_line("getVertexBufferOffset", "(uint32_t index) -> size_t")),
    (lambda kv, m: m.getNumGeometryMeshlets(None), one_line("getNumGeometryMeshlets", "(uint32_t geometry) -> uint32_t")),
    (lambda kv, m: m.getGeometryBaseVertex(material=1), one_line("getGeometryBaseVertex", "(uint32_t geometry) -> uint32_t")),
    (lambda kv, m: m.getMaterialBaseMeshlet(1), one_line("getMaterialBaseMeshlet", "(uint32_t geometry, uint32_t material) -> uint32_t")),
    (lambda kv, m: m.getNumMaterialVertices(1, "2"), one_line("getNumMaterialVertices", "(uint32_t geometry, uint32_t material) -> uint32_t")),
    (lambda kv, m: m.create(kv.Mesh(), kv.Mesh(), kv.Mesh()), CREATE),
    (lambda kv, m: m.create(None, None, []), CREATE),
    (lambda kv, m: m.create(kv.Context(), kv.Pipeline(), kv.Mesh()), CREATE),
    (lambda kv, m: m.create(kv.Device(), kv.Device(), kv.Mesh()), CREATE),
    (lambda kv, m: m.create(kv.Device(), kv.Pipeline(), {kv.MeshGeometry()}), CREATE),
    (lambda kv, m: m.create(kv.Device(), kv.Pipeline(), mesh=kv.MeshGeometry()), CREATE),
    (lambda kv, m: m.create(kv.Device(), kv.Pipeline(), [triangle(kv), "x"]), "MeshGeometry_get(): can't get MeshGeometry from str"),
    (lambda kv, m: m.load(None, None, "model.obj"), LOAD),
    (lambda kv, m: m.load(kv.Device(), kv.Pipeline(), kv.Mesh()), LOAD),
    (lambda kv, m: m.load(kv.Device(), kv.Pipeline(), "model.obj", tasks=None), "Async_get(): can't get Async from NoneType"),
    (lambda kv, m: m.draw(None), DRAW),
    (lambda kv, m: m.drawInstanced(None, 1, 2, 3), DRAW_INSTANCED),
    (lambda kv, m: m.setBuffers(None, 0, None), SET_BUFFERS),
])
def test_type_error_texts(kv, call, text):
    with pytest.raises(TypeError) as error:
        call(kv, kv.MeshModel())
    assert str(error.value) == text


def test_queries_take_their_arguments_by_keyword(kv):
    model = kv.MeshModel()
    assert model.getVertexBufferStride(index=0) == 0
    assert model.getNumMaterialIndices(geometry=0, material=0) == 0
    assert model.hasFlags(flags=0) == 1


def test_uninitialized_model_reaches_no_engine_call(kv):
    model = kv.MeshModel.__new__(kv.MeshModel)
    assert not model
    for call in (model.isCreated, model.clear, lambda: model.hasFlag(1), lambda: model.setVertexBufferCallback(print),
                 lambda: model.draw(None), lambda: model.num_indices):
        with pytest.raises(ValueError, match="MeshModel object is not initialized"):
            call()
    del model
    # a second __init__ replaces the model
    model = kv.MeshModel()
    model.__init__()
    assert model.isCreated() == 0


def triangle(kv, name="triangle"):
    geometry = kv.MeshGeometry(name)
    position = kv.MeshAttribute(kv.MeshAttribute.TypePosition, kv.FormatRGBf32, 4)
    np.asarray(position)[:] = [[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]]
    indices = kv.MeshIndices(kv.MeshIndices.TypeTriangle, kv.FormatRu32, 6)
    np.asarray(indices)[:] = [[0, 1, 2], [0, 2, 3]]
    geometry.addAttribute(position, indices)
    return geometry


class Recorder:
    """A buffer callback that keeps its arguments, the bytes at the address and its thread."""

    def __init__(self, answer=True):
        self.calls, self.answer = [], answer

    def __call__(self, address, size, flag):
        self.calls.append((type(address), type(size), flag, ctypes.string_at(address, size), threading.get_ident()))
        return self.answer


def read(device, buffer):
    data = bytearray(buffer.size)
    assert device.getBuffer(buffer, data) == 1
    return bytes(data)


@pytest.mark.parametrize("source, entry", [
    (lambda kv: triangle(kv), "MeshModel::create(geometry, 10)"),
    (lambda kv: [triangle(kv)], "MeshModel::create(1 geometries, 10)"),
    (lambda kv: (triangle(kv),), "MeshModel::create(1 geometries, 10)"),
    (lambda kv: mesh_of(kv, triangle(kv)), "MeshModel::create(mesh, 10)"),
])
def test_created_with_the_callbacks_arguments(kv, journal, source, entry):
    device, model = kv.Device(), kv.MeshModel()
    vertices, indices, meshlets = Recorder(), Recorder(), Recorder()
    model.setVertexBufferCallback(vertices)
    model.setIndexBufferCallback(indices)
    model.setMeshBufferCallback(meshlets)
    assert model.create(device, kv.Pipeline(), source(kv)) == 1
    assert entry in journal.entries()
    assert (model.isCreated(), model.flags, model.num_vertices, model.num_indices, model.num_geometries) == (1, 10, 4, 6, 1)
    assert (model.index_format, model.num_vertex_buffers, model.getVertexBufferStride(0)) == (kv.FormatRu16, 1, 12)
    assert (model.hasFlag(kv.MeshModel.FlagVerbose), model.hasFlags(kv.MeshModel.FlagVerbose | kv.MeshModel.FlagDirect)) == (1, 0)
    # the callbacks saw (int, int, 0) and the bytes the buffers then held
    assert [call[:3] for call in vertices.calls + indices.calls] == [(int, int, 0)] * 2
    assert vertices.calls[0][3] == read(device, model.vertex_buffer) and indices.calls[0][3] == read(device, model.index_buffer)
    assert meshlets.calls == []
    points = np.frombuffer(vertices.calls[0][3], dtype=np.float32).reshape(-1, 3)
    corners = points[np.frombuffer(indices.calls[0][3], dtype=np.uint16)]
    np.testing.assert_array_equal(corners, [[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 0, 0], [1, 1, 0], [0, 1, 0]])
    assert model.memory == 4 * 12 + 6 * 2


def mesh_of(kv, *geometries):
    mesh = kv.Mesh()
    for geometry in geometries:
        mesh.addGeometry(geometry)
    return mesh


def test_ranges_flags_and_meshlets(kv):
    device, model = kv.Device(), kv.MeshModel()
    flags = kv.MeshModel.FlagIndices32 | kv.MeshModel.FlagMeshlet64x84 | kv.MeshModel.FlagBufferWrite
    meshlets = Recorder()
    model.setMeshBufferCallback(meshlets)
    assert model.create(device, kv.Pipeline(), [triangle(kv, "a"), triangle(kv, "b")], flags) == 1
    assert (model.flags, model.index_format, model.num_meshlets) == (flags, kv.FormatRu32, 2)
    assert [model.getGeometryBaseIndex(1), model.getGeometryBaseVertex(1), model.getGeometryBaseMeshlet(1)] == [6, 4, 1]
    assert [model.getNumMaterials(1), model.getNumMaterialIndices(1, 0), model.getNumMaterialVertices(1, 0)] == [1, 6, 4]
    assert model.getNumGeometryIndices(2) == 0 and model.getMaterialBaseIndex(1, 1) == 0
    assert meshlets.calls[0][2] == 1 and meshlets.calls[0][3] == read(device, model.meshlet_buffer)
    record = np.frombuffer(meshlets.calls[0][3][:32], dtype=np.uint32).reshape(2, 4)
    assert record[:, 2:].tolist() == [[4, 2], [4, 2]]


@pytest.mark.parametrize("setter, flags, line", [
    ("setIndexBufferCallback", "FlagNone", "the index buffer was not made"),
    ("setVertexBufferCallback", "FlagNone", "the vertex buffer was not made"),
    ("setMeshBufferCallback", "FlagMeshlet64x84", "the meshlet buffer was not made"),
], ids=["index", "vertex", "meshlet"])
@pytest.mark.parametrize("answer", [1, None, "raise", 1.0, "yes", [True]])
def test_only_true_accepts_a_buffer(kv, capfd, journal, setter, flags, line, answer):
    """A bool callback answers true only with True itself: any other answer, 1 or a truthy object too,
    is a buffer that was not made, and the model's creation fails with its line in the log."""
    def callback(address, size, flag):
        if answer == "raise":
            raise RuntimeError("no buffer today")
        return answer
    model = kv.MeshModel()
    getattr(model, setter)(callback)
    assert model.create(kv.Device(), kv.Pipeline(), triangle(kv), getattr(kv.MeshModel, flags)) == 0
    assert model.isCreated() == 0 and not model.vertex_buffer
    assert ("no buffer today" in capfd.readouterr().err) == (answer == "raise")
    assert any("MeshModel::create(): " + line in entry for entry in journal.entries()), journal.entries()


@pytest.mark.parametrize("call", [
    lambda kv, m: m.create(kv.Device(kv.Context(kv.PlatformD3D12)), kv.Pipeline(), triangle(kv)),
    lambda kv, m: m.create(kv.Device(), kv.Pipeline(), []),
    lambda kv, m: m.create(kv.Device(), kv.Pipeline(), kv.MeshGeometry("empty")),
    lambda kv, m: m.create(kv.Device(), kv.Pipeline(), kv.Mesh()),
    lambda kv, m: m.create(kv.Device(), kv.Pipeline(), "/nonexistent/model.obj"),
    lambda kv, m: m.load(kv.Device(), kv.Pipeline(), "/nonexistent/model.obj"),
])
def test_bad_input_fails_without_an_exception(kv, call):
    model = kv.MeshModel()
    assert model.create(kv.Device(), kv.Pipeline(), triangle(kv)) == 1
    assert call(kv, model) == 0
    assert model.isCreated() == 0 and model.memory == 0


def test_load_from_files_streams_and_the_pool(kv, tmp_path, journal):
    path = str(tmp_path / "model.obj")
    assert mesh_of(kv, triangle(kv)).save(path) == 1
    blob = kv.Blob()
    assert mesh_of(kv, triangle(kv)).save(blob) == 1
    device, pipeline, model = kv.Device(), kv.Pipeline(), kv.MeshModel()
    recorder = Recorder()
    model.setVertexBufferCallback(recorder)
    pool = kv.Async()
    pool.init(2)
    faulthandler.dump_traceback_later(300, exit=True)
    try:
        assert model.load(device, pipeline, path) == 1
        assert model.load(device, pipeline, path, tasks=pool) == 1
        blob.seek(0)
        assert model.load(device, pipeline, blob, kv.MeshModel.FlagNone, pool) == 1
        assert model.create(device, pipeline, path, kv.MeshModel.FlagIndices32) == 1
    finally:
        faulthandler.cancel_dump_traceback_later()
        pool.shutdown()
    threads = [call[4] for call in recorder.calls]
    assert threads[0] == threads[3] == threading.get_ident()
    assert threading.get_ident() not in threads[1:3]
    assert model.num_indices == 6 and model.index_format == kv.FormatRu32
    entries = journal.entries()
    assert "MeshModel::load(%s, 10, null)" % path in entries and "MeshModel::load(%s, 10, async)" % path in entries
    assert "MeshModel::load(stream, 0, async)" in entries and "MeshModel::create(%s, 64)" % path in entries


def test_draws_record_into_the_command(kv, journal):
    device, model = kv.Device(), kv.MeshModel()
    assert model.create(device, kv.Pipeline(), [triangle(kv, "a"), triangle(kv, "b")]) == 1
    command = device.createCommand()
    model.setBuffers(command)
    model.setBuffers(command, 2, kv.Pipeline())
    model.draw(command)
    model.draw(command, 1)
    model.draw(command, 1, 0)
    model.drawInstanced(command, 1, 2, 3)
    model.drawInstanced(command, 1, 0, 4, 5)
    model.drawInstanced(command, 0, 2)
    entries = journal.entries()
    for entry in ("MeshModel::setBuffers(0, null)", "MeshModel::setBuffers(2, pipeline)", "MeshModel::draw()", "MeshModel::draw(1)",
                  "MeshModel::draw(1, 0)", "MeshModel::drawInstanced(1, 2, 3)", "MeshModel::drawInstanced(1, 0, 4, 5)",
                  "MeshModel::drawInstanced(0, 2, 0)", "Command::drawElementsInstanced(6, 6, 4, 2, 3)"):
        assert entry in entries
    with pytest.raises(TypeError, match="Pipeline_get"):
        model.setBuffers(command, 0, None)
