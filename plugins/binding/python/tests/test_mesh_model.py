"""The device mesh model: its object, constants, queries, callback setters and error texts."""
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
    (lambda kv, m: m.load(None, None, "model.obj"), LOAD),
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
