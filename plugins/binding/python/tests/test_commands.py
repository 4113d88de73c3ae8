"""The recorders Command and Compute and the records of their indirect draws and dispatches: the
tables, the engine call each form reaches with its defaults, the raw data setters on both of their
paths, list and bytes-like arguments, the exact TypeError texts, and the engine's refusals."""
import array
import contextlib
import ctypes
import os
import struct
import sys

import pytest

from exported import POINTER_METHODS, unknown_arguments as unknown


COMMAND_METHODS = [
    "setUniform", "setStorage", "setVertices", "setIndices", "setIndirect", *POINTER_METHODS,
    "getPlatform", "getPlatformName", "getIndex", "setPipeline", "getPipeline", "setViewport", "setViewports",
    "setScissor", "setScissors", "setSampler", "setSamplers", "setTexture", "setTextures", "setSurfaceTexture",
    "setSurfaceTextures", "getUniformData", "setUniformData", "setUniformBuffer", "setUniformOffset",
    "setUniformBuffers", "getStorageData", "setStorageData", "setStorageBuffer", "setStorageOffset",
    "setStorageBuffers", "setTracing", "setTracings", "setTexelBuffer", "setTexelBuffers", "setTextureTable",
    "setTextureTables", "setStorageTable", "setStorageTables", "getVertexData", "setVertexData", "setVertexBuffer",
    "setVertexOffset", "setVertexBuffers", "getIndexData", "setIndexData", "setIndexBuffer", "setIndexOffset",
    "getIndirectData", "setIndirectData", "setIndirectBuffer", "setIndirectOffset", "setBlendColor",
    "setStencilRef", "drawArrays", "drawArraysInstanced", "drawArraysIndirect", "drawElements",
    "drawElementsInstanced", "drawElementsIndirect", "drawMesh", "drawMeshIndirect", "beginConditional",
    "endConditional", "beginQuery", "endQuery"]
COMPUTE_METHODS = [
    "setUniform", "setStorage", "setIndirect", *POINTER_METHODS,
    "getPlatform", "getPlatformName", "getIndex", "setKernel", "getKernel", "setTraversal", "getTraversal",
    "setSampler", "setSamplers", "setTexture", "setTextures", "setSurfaceTexture", "setSurfaceTextures",
    "getUniformData", "setUniformData", "setUniformBuffer", "setUniformOffset", "setUniformBuffers",
    "getStorageData", "setStorageData", "setStorageBuffer", "setStorageOffset", "setStorageBuffers", "setTracing",
    "setTracings", "setTexelBuffer", "setTexelBuffers", "setTextureTable", "setTextureTables", "setStorageTable",
    "setStorageTables", "getIndirectData", "setIndirectData", "setIndirectBuffer", "setIndirectOffset", "dispatch",
    "dispatchIndirect", "setBuffer", "copyBuffer", "clearBuffer", "copyTexture", "clearTexture", "barrier",
    "beginConditional", "endConditional", "beginQuery", "endQuery"]
# calls without arguments (the others take positional and keyword ones)
NO_ARGUMENTS = {"getPlatform", "getPlatformName", "getIndex", "getPipeline", "endConditional", "getKernel",
                "getTraversal", "dispatchIndirect"}

# the recorder's data blocks as the engine's test hook numbers them
UNIFORM, STORAGE, VERTEX, INDEX, INDIRECT = range(5)


def fnv(data):
    """The hash that the engine's copy members record of the bytes they get."""
    value = 0xcbf29ce484222325
    for byte in bytes(data):
        value = ((value ^ byte) * 0x100000001b3) & 0xffffffffffffffff
    return "0x%016x" % value


class Recorders:
    """The engine's test hooks of the recorders: the data block of a recorder, and the switch that
    makes get<Kind>Data give no memory."""

    def __init__(self):
        self._lib = ctypes.CDLL(os.environ["KALVOREN_ENGINE_LIB"])
        self._lib.kalvoren_recorder_data.restype = ctypes.c_void_p
        self._lib.kalvoren_recorder_data.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_uint,
                                                     ctypes.POINTER(ctypes.c_ulonglong)]

    def block(self, recorder, kind, index=0):
        size = ctypes.c_ulonglong()
        address = self._lib.kalvoren_recorder_data(recorder.getInternalPtr(), kind, index, ctypes.byref(size))
        return ctypes.string_at(address, size.value) if address else None

    @contextlib.contextmanager
    def without_memory(self):
        self._lib.kalvoren_recorder_arena(0)
        try:
            yield
        finally:
            self._lib.kalvoren_recorder_arena(1)


@pytest.fixture(scope="module")
def recorders():
    return Recorders()


def calls(journal):
    """The engine calls in the journal, without the log lines of refusals."""
    entries = journal.entries()
    return [entry for entry in entries if not entry.startswith("Log::") and entry != ")"]


def refusals(journal):
    return [entry for entry in journal.entries() if entry.startswith("Log::print(1, ")]


@pytest.fixture
def buffer(kv):
    buffer = kv.Buffer()
    assert buffer.create(kv.Buffer.FlagStorage | kv.Buffer.FlagIndirect, 256) == 1
    return buffer


class Things:
    """One created object of each class a recorder binds besides buffers."""

    def __init__(self, kv):
        self.texture = kv.Texture()
        assert self.texture.create2D(kv.FormatRGBAu8n, 16, 16) == 1
        self.other = kv.Texture()
        assert self.other.create2D(kv.FormatRGBAu8n, 8, 8) == 1
        self.sampler = kv.Sampler()
        assert self.sampler.create() == 1
        self.tracing = kv.Tracing()
        assert self.tracing.create(kv.Tracing.TypeInstance) == 1
        self.table = kv.TextureTable()
        assert self.table.create(kv.Texture.Type2D, 4) == 1
        self.query = kv.Query()
        assert self.query.create(kv.Query.TypeTime) == 1
        self.image = kv.Image()


@pytest.fixture
def things(kv):
    return Things(kv)


# ---- the tables

@pytest.mark.parametrize("name, methods, properties", [
    ("Command", COMMAND_METHODS, ["platform", "platform_name", "index", "pipeline"]),
    ("Compute", COMPUTE_METHODS, ["platform", "platform_name", "index", "kernel", "traversal"]),
])
def test_tables(kv, name, methods, properties):
    cls = getattr(kv, name)
    own = [key for key in vars(cls) if not key.startswith("__")]
    assert [key for key in own if type(vars(cls)[key]).__name__ == "method_descriptor"] == methods
    assert [key for key in own if type(vars(cls)[key]).__name__ == "getset_descriptor"] == properties
    assert cls.__flags__ & (1 << 10)
    with pytest.raises(TypeError, match=r"^%s::%s\(\): unknown arguments:\n\(void\)\n$" % (name, name)):
        cls(0)
    obj = cls()
    for method in methods:
        if method in NO_ARGUMENTS:
            # the interpreter refuses arguments to a method that takes none
            with pytest.raises(TypeError, match="takes no arguments"):
                getattr(obj, method)(1)
    assert obj.getPlatform() == obj.platform == 0 and obj.getIndex() == obj.index == 0
    assert obj.getPlatformName() == obj.platform_name


def test_a_script_subclass_reaches_every_method(kv, recorders, journal):
    class Recorder(kv.Command):
        pass

    recorder = Recorder()
    recorder.setUniform(0, b"ab")
    recorder.drawMesh(4)
    assert recorders.block(recorder, UNIFORM, 0) == b"ab"
    assert calls(journal) == ["Command::getUniformData(0, 2) -> memory", "Command::drawMesh(4, 1, 1)"]


# ---- the program a recorder runs

VERTEX_SHADER = "#version 450\nlayout(location = 0) in vec4 position;\nvoid main() { gl_Position = position; }\n"
COMPUTE_SHADER = "#version 450\nlayout(local_size_x = 64) in;\nvoid main() {}\n"
RAY_SHADER = "#version 460\n#extension GL_EXT_ray_tracing : require\nvoid main() {}\n"


def created(program, method, *args):
    assert getattr(program, method)(*args) == 1 and program.create() == 1
    return program


PROGRAMS = [
    # class, setter, getter and property, the program made, the draw or dispatch it lets run, what runs without it
    ("Command", "setPipeline", "getPipeline", "pipeline", lambda kv: created(kv.Pipeline(), "createShader", kv.Shader.TypeVertex, VERTEX_SHADER),
     lambda r: r.drawArrays(3), "no created pipeline"),
    ("Compute", "setKernel", "getKernel", "kernel", lambda kv: created(kv.Kernel(), "createShaderGLSL", COMPUTE_SHADER),
     lambda r: r.dispatch(kv_size(100)), "no created kernel or traversal"),
    ("Compute", "setTraversal", "getTraversal", "traversal",
     lambda kv: created(kv.Traversal(), "createShader", kv.Shader.TypeRayGen, RAY_SHADER), lambda r: r.dispatch(2, 2), "no created kernel or traversal"),
]


def kv_size(width):
    import kalvorend
    return kalvorend.Size(width, 1, 1)


@pytest.mark.parametrize("name, setter, getter, prop, make, run, refusal", PROGRAMS)
def test_a_program_is_kept_and_lets_its_work_run(kv, journal, name, setter, getter, prop, make, run, refusal):
    recorder = getattr(kv, name)()
    program = make(kv)
    cls = type(program)
    empty = getattr(recorder, getter)()
    assert type(empty) is cls and not empty.isCreated()
    run(recorder)
    assert any(refusal in line for line in refusals(journal))
    journal.clear()
    assert getattr(recorder, setter)(program) is None
    assert calls(journal) == ["%s::%s(%s)" % (name, setter, cls.__name__)]
    for kept in (getattr(recorder, getter)(), getattr(recorder, prop)):
        assert type(kept) is cls and kept.equalPtr(program) and kept is not program
    journal.clear()
    run(recorder)
    assert refusals(journal) == []
    # the recorder holds the program: released by the script, it still runs
    del program, kept
    journal.clear()
    run(recorder)
    assert refusals(journal) == []


def test_draws_and_dispatches_of_nothing_are_refused(kv, journal):
    command = kv.Command()
    command.setPipeline(PROGRAMS[0][4](kv))
    compute = kv.Compute()
    compute.setKernel(PROGRAMS[1][4](kv))
    for call, refusal in [(lambda: command.drawArrays(0), "nothing to draw"),
                          (lambda: command.drawElementsInstanced(3, 0, 0), "nothing to draw"),
                          (lambda: compute.dispatch(0), "a dispatch of no groups"),
                          (lambda: compute.dispatch(8, 0), "a dispatch of no groups"),
                          (lambda: compute.dispatch(kv.Size(0, 1, 1)), "a dispatch of no groups")]:
        journal.clear()
        assert call() is None
        assert any(refusal in line for line in refusals(journal)), journal.entries()


def test_per_api_objects_pass_for_their_generic_class(kv, recorders, journal):
    command, compute = kv.VKCommand(), kv.FUCompute()
    command.setUniform(0, b"ab")
    assert recorders.block(command, UNIFORM, 0) == b"ab"
    buffer = kv.VKBuffer()
    assert kv.Buffer.create(buffer, kv.Buffer.FlagStorage, 64) == 1  # the generic form
    pipeline, kernel, texture = kv.FUPipeline(), kv.FUKernel(), kv.FUTexture()
    journal.clear()
    command.setPipeline(pipeline)
    command.setStorageBuffers(0, [buffer, kv.FUBuffer()])
    command.setSamplers(0, (kv.FUSampler(),))
    compute.setKernel(kernel)
    compute.barrier([texture])
    assert compute.beginQuery(kv.FUQuery()) == 0
    assert calls(journal) == ["Command::setPipeline(Pipeline)", "Command::setStorageBuffers(0, Array<Buffer> 2)",
                              "Command::setSamplers(0, Array<Sampler> 1)", "Compute::setKernel(Kernel)",
                              "Compute::barrier(Array<Texture> 1)", "Compute::beginQuery(Query)"]
    # what comes back is of the generic class, over the same engine object
    for got, given, cls in ((command.getPipeline(), pipeline, kv.Pipeline), (command.pipeline, pipeline, kv.Pipeline),
                            (compute.getKernel(), kernel, kv.Kernel), (compute.kernel, kernel, kv.Kernel)):
        assert type(got) is cls and got.equalPtr(given)


# ---- the engine call each form reaches, with its defaults

def command_cases(kv, buffer):
    table = kv.BufferTable()
    texture = kv.Texture()
    assert texture.create2D(kv.FormatRGBAu8n, 4, 4) == 1
    viewport, scissor = kv.Viewport(0, 0, 640, 480), kv.Scissor(0, 0, 10, 10)
    data = b"0123456789abcdef"
    indices = array.array("H", [0, 1, 2])
    record = kv.CommandDrawArraysIndirect()
    record.num_vertices = 3
    fmt = kv.FormatRu16
    return [
        (lambda c: c.setViewport(1, viewport), ["Command::setViewport(1, Viewport(0 0 640 480))"]),
        (lambda c: c.setViewports([]), ["Command::setViewports(null, 0)"]),
        (lambda c: c.setViewports((viewport, viewport)), ["Command::setViewports(viewports, 2)"]),
        (lambda c: c.setScissor(0, scissor), ["Command::setScissor(0, Scissor(0 0 10 10))"]),
        (lambda c: c.setScissors([scissor]), ["Command::setScissors(scissors, 1)"]),
        (lambda c: c.setTexture(3, texture, kv.Slice(kv.Mipmap(0, 1))), ["Command::setTexture(3, Texture, Slice(0 1 0 1 0 1))"]),
        (lambda c: c.setTexture(index=3, texture=texture), ["Command::setTexture(3, Texture)"]),
        (lambda c: c.setUniformData(2, data), ["Command::setUniformData(2, 16, %s)" % fnv(data)]),
        (lambda c: c.setUniformData(index=2, src=b""), ["Command::setUniformData(2, 0, %s)" % fnv(b"")]),
        (lambda c: c.setUniformBuffer(0, buffer), ["Command::setUniformBuffer(0, Buffer, 0, 0)"]),
        (lambda c: c.setUniformBuffer(0, buffer, size=32), ["Command::setUniformBuffer(0, Buffer, 0, 32)"]),
        (lambda c: c.setUniformOffset(0, 64), ["Command::setUniformOffset(0, 64, 0)"]),
        (lambda c: c.setUniformOffset(0, 64, 2), ["Command::setUniformOffset(0, 64, 1)"]),
        (lambda c: c.setUniformBuffers(0, [buffer, buffer]), ["Command::setUniformBuffers(0, Array<Buffer> 2)"]),
        (lambda c: c.setUniformBuffers(0, (buffer,), [0, 256, 2 ** 64 - 1]),
         ["Command::setUniformBuffers(0, Array<Buffer> 1, Array<size_t> 3)"]),
        (lambda c: c.setStorageData(1, memoryview(data)[:4]), ["Command::setStorageData(1, 4, %s)" % fnv(data[:4])]),
        (lambda c: c.setStorageBuffer(1, buffer, 128), ["Command::setStorageBuffer(1, Buffer, 128, 0)"]),
        (lambda c: c.setStorageOffset(1, 8, relative=1), ["Command::setStorageOffset(1, 8, 1)"]),
        (lambda c: c.setStorageBuffers(0, [buffer], [2 ** 40]), ["Command::setStorageBuffers(0, Array<Buffer> 1, Array<size_t> 1)"]),
        (lambda c: c.setTexelBuffer(3, buffer), ["Command::setTexelBuffer(3, Buffer)"]),
        (lambda c: c.setTexelBuffers(0, []), ["Command::setTexelBuffers(0, Array<Buffer> 0)"]),
        (lambda c: c.setStorageTable(0, table), ["Command::setStorageTable(0, BufferTable)"]),
        (lambda c: c.setStorageTables(0, (table, table)), ["Command::setStorageTables(0, Array<BufferTable> 2)"]),
        (lambda c: c.setVertexData(1, data), ["Command::setVertexData(1, 16, %s)" % fnv(data)]),
        (lambda c: c.setVertexBuffer(1, buffer), ["Command::setVertexBuffer(1, Buffer, 0)"]),
        (lambda c: c.setVertexOffset(0, 256), ["Command::setVertexOffset(0, 256, 0)"]),
        (lambda c: c.setVertexOffset(0, 256, 5), ["Command::setVertexOffset(0, 256, 1)"]),
        (lambda c: c.setVertexBuffers(2, [buffer], ()), ["Command::setVertexBuffers(2, Array<Buffer> 1, Array<size_t> 0)"]),
        (lambda c: c.setIndexData(fmt, memoryview(indices)), ["Command::setIndexData(%d, 6, %s)" % (fmt, fnv(indices))]),
        (lambda c: c.setIndexBuffer(fmt, buffer), ["Command::setIndexBuffer(%d, Buffer, 0)" % fmt]),
        (lambda c: c.setIndexOffset(4), ["Command::setIndexOffset(4, 0)"]),
        (lambda c: c.setIndirectData(record), ["Command::setIndirectData(16, %s)" % fnv(record)]),
        (lambda c: c.setIndirectBuffer(buffer), ["Command::setIndirectBuffer(Buffer, 0)"]),
        (lambda c: c.setIndirectOffset(8, True), ["Command::setIndirectOffset(8, 1)"]),
        (lambda c: c.setBlendColor(0.5, 0.25, 1, 0), ["Command::setBlendColor(0.5 0.25 1 0)"]),
        (lambda c: c.setBlendColor(kv.Color(1, 0, 0.5, 1)), ["Command::setBlendColor(1 0 0.5 1)"]),
        (lambda c: c.setStencilRef(-1), ["Command::setStencilRef(4294967295)"]),
        (lambda c: c.drawArrays(3), ["Command::drawArrays(3, 0)"]),
        (lambda c: c.drawArraysInstanced(3, 0, 10), ["Command::drawArraysInstanced(3, 0, 10, 0)"]),
        (lambda c: c.drawArraysIndirect(3), ["Command::drawArraysIndirect(3, 16)"]),
        (lambda c: c.drawArraysIndirect(buffer, 0, 1), ["Command::drawArraysIndirect(Buffer, 0, 1, 16)"]),
        (lambda c: c.drawArraysIndirect(buffer, 32, 2, 32), ["Command::drawArraysIndirect(Buffer, 32, 2, 32)"]),
        (lambda c: c.drawElements(36), ["Command::drawElements(36, 0, 0)"]),
        (lambda c: c.drawElements(36, 6, -2), ["Command::drawElements(36, 6, -2)"]),
        (lambda c: c.drawElementsInstanced(36, 0, -1, 4), ["Command::drawElementsInstanced(36, 0, -1, 4, 0)"]),
        (lambda c: c.drawElementsInstanced(36, 0, 4), ["Command::drawElementsInstanced(36, 0, 4)"]),
        (lambda c: c.drawElementsIndirect(buffer, 0, 3), ["Command::drawElementsIndirect(Buffer, 0, 3, 20)"]),
        (lambda c: c.drawElementsIndirect(2), ["Command::drawElementsIndirect(2, 20)"]),
        (lambda c: c.drawMesh(8), ["Command::drawMesh(8, 1, 1)"]),
        (lambda c: c.drawMesh(64, depth=2), ["Command::drawMesh(64, 1, 2)"]),
        (lambda c: c.drawMeshIndirect(buffer, 0, 1), ["Command::drawMeshIndirect(Buffer, 0, 1, 16)"]),
        (lambda c: c.drawMeshIndirect(1), ["Command::drawMeshIndirect(1, 16)"]),
        (lambda c: c.beginConditional(buffer, 4), ["Command::beginConditional(Buffer, 4)"]),
        (lambda c: c.endConditional(), ["Command::endConditional()"]),
    ]


def compute_cases(kv, buffer, things):
    t = things
    origin, region = kv.Origin(1, 2), kv.Region(0, 0, 4, 4)
    slice = kv.Slice(kv.Mipmap(0, 1))
    small = kv.Buffer()
    assert small.create(kv.Buffer.FlagStorage, 16) == 1
    data = bytes(range(16))
    value = ctypes.create_string_buffer(b"\x01\x02\x03\x04", 256)  # kept alive by the calls that read it
    record = kv.ComputeDispatchIndirect()
    return [
        # the uploads of images: no device copies them here
        (lambda c: c.setTexture(t.texture, origin, slice, t.image, slice), 0, ["Compute::setTexture(Texture, Origin, Slice, Image, Slice)"]),
        (lambda c: c.setTexture(0, t.texture, slice), None, ["Compute::setTexture(0, Texture, Slice(0 1 0 1 0 1))"]),
        (lambda c: c.setTexture(t.texture, origin, t.image), 0, ["Compute::setTexture(Texture, Origin, Image)"]),
        (lambda c: c.setTexture(t.texture, slice, t.image), 0, ["Compute::setTexture(Texture, Slice, Image)"]),
        (lambda c: c.setTexture(t.texture, dest_slice=slice, image=t.image), 0, ["Compute::setTexture(Texture, Slice, Image)"]),
        (lambda c: c.setTexture(1, t.texture), None, ["Compute::setTexture(1, Texture)"]),
        (lambda c: c.setTexture(t.texture, t.image), 0, ["Compute::setTexture(Texture, Image)"]),
        (lambda c: c.setUniformData(0, data[:8]), None, ["Compute::setUniformData(0, 8, %s)" % fnv(data[:8])]),
        (lambda c: c.setUniformBuffer(2, buffer, 16, 64), None, ["Compute::setUniformBuffer(2, Buffer, 16, 64)"]),
        (lambda c: c.setStorageBuffers(0, [buffer, small]), None, ["Compute::setStorageBuffers(0, Array<Buffer> 2)"]),
        (lambda c: c.setIndirectData(record), None, ["Compute::setIndirectData(16, %s)" % fnv(bytes(16))]),
        (lambda c: c.dispatch(8), None, ["Compute::dispatch(8, 1, 1)"]),
        (lambda c: c.dispatch(8, 4), None, ["Compute::dispatch(8, 4, 1)"]),
        (lambda c: c.dispatch(width=8, depth=2), None, ["Compute::dispatch(8, 1, 2)"]),
        (lambda c: c.dispatch(kv.Size(100, 1, 1)), None, ["Compute::dispatch(Size(100 1 1))"]),
        (lambda c: c.dispatch(t.texture), None, ["Compute::dispatch(Texture)"]),
        (lambda c: c.dispatchIndirect(), None, ["Compute::dispatchIndirect()"]),
        (lambda c: c.setBuffer(buffer, 64, data), 1, ["Compute::setBuffer(Buffer, 64, %s, 16)" % fnv(data)]),
        (lambda c: c.setBuffer(buffer, 250, data), 0, ["Compute::setBuffer(Buffer, 250, %s, 16)" % fnv(data)]),
        (lambda c: c.setBuffer(small, data), 1, ["Compute::setBuffer(Buffer, %s, 16)" % fnv(data)]),
        (lambda c: c.setBuffer(buffer, ctypes.addressof(value)), 1, ["Compute::setBuffer(Buffer, address)"]),
        (lambda c: c.setBuffer(buffer, 0), 0, ["Compute::setBuffer(Buffer, null)"]),
        (lambda c: c.copyBuffer(buffer, 8, small, 4, 12), 1, ["Compute::copyBuffer(Buffer, 8, Buffer, 4, 12)"]),
        (lambda c: c.copyBuffer(buffer, 0, small, 128), 0, ["Compute::copyBuffer(Buffer, 0, Buffer, 128)"]),
        (lambda c: c.copyBuffer(buffer, small, 16), 1, ["Compute::copyBuffer(Buffer, Buffer, 16)"]),
        (lambda c: c.copyBuffer(small, buffer), 1, ["Compute::copyBuffer(Buffer, Buffer)"]),
        (lambda c: c.clearBuffer(buffer), 1, ["Compute::clearBuffer(Buffer)"]),
        (lambda c: c.clearBuffer(buffer, kv.FormatRu32, data[:4]), 1,
         ["Compute::clearBuffer(Buffer, %d, %s, 4)" % (kv.FormatRu32, fnv(data[:4]))]),
        (lambda c: c.clearBuffer(buffer, kv.FormatRu32, 0, data[:2]), 0,
         ["Compute::clearBuffer(Buffer, %d, 0, %s, 2)" % (kv.FormatRu32, fnv(data[:2]))]),
        (lambda c: c.clearBuffer(buffer, kv.FormatRu16, ctypes.addressof(value)), 1, ["Compute::clearBuffer(Buffer, %d, address)" % kv.FormatRu16]),
        (lambda c: c.copyTexture(t.texture, origin, slice, t.other, region, slice), 1,
         ["Compute::copyTexture(Texture, Origin(1 2 0), Slice(0 1 0 1 0 1), Texture, Region(0 0 0 4 4 1), Slice(0 1 0 1 0 1))"]),
        (lambda c: c.copyTexture(t.texture, origin, t.other, region), 1,
         ["Compute::copyTexture(Texture, Origin(1 2 0), Texture, Region(0 0 0 4 4 1))"]),
        (lambda c: c.copyTexture(t.texture, slice, t.other, slice), 1,
         ["Compute::copyTexture(Texture, Slice(0 1 0 1 0 1), Texture, Slice(0 1 0 1 0 1))"]),
        (lambda c: c.copyTexture(t.texture, t.other), 1, ["Compute::copyTexture(Texture, Texture)"]),
        (lambda c: c.copyTexture(t.other, origin, t.texture, kv.Region(0, 0, 16, 16)), 0,
         ["Compute::copyTexture(Texture, Origin(1 2 0), Texture, Region(0 0 0 16 16 1))"]),
        (lambda c: c.clearTexture(t.texture, region, slice, ctypes.addressof(value)), 1,
         ["Compute::clearTexture(Texture, Region(0 0 0 4 4 1), Slice(0 1 0 1 0 1), address)"]),
        (lambda c: c.clearTexture(t.texture, region, ctypes.addressof(value)), 1,
         ["Compute::clearTexture(Texture, Region(0 0 0 4 4 1), address)"]),
        (lambda c: c.clearTexture(t.texture, slice, ctypes.addressof(value)), 1,
         ["Compute::clearTexture(Texture, Slice(0 1 0 1 0 1), address)"]),
        (lambda c: c.clearTexture(t.texture, ctypes.addressof(value)), 1, ["Compute::clearTexture(Texture, address)"]),
        (lambda c: c.barrier(t.texture), None, ["Compute::barrier(Texture)"]),
        (lambda c: c.barrier([t.texture, t.other]), None, ["Compute::barrier(Array<Texture> 2)"]),
        (lambda c: c.barrier(textures=(t.texture,)), None, ["Compute::barrier(Array<Texture> 1)"]),
        (lambda c: c.barrier([]), None, ["Compute::barrier(Array<Texture> 0)"]),
        (lambda c: c.barrier(buffer), None, ["Compute::barrier(Buffer)"]),
        (lambda c: c.barrier(buffers=[buffer, small]), None, ["Compute::barrier(Array<Buffer> 2)"]),
        (lambda c: c.beginConditional(buffer, 0), None, ["Compute::beginConditional(Buffer, 0)"]),
        (lambda c: c.endConditional(), None, ["Compute::endConditional()"]),
    ]


def shared_cases(kv, things):
    """The forms both recorders have, with their results and the engine call (after the class)."""
    t = things
    slice = kv.Slice(kv.Mipmap(0, 1))
    return [
        (lambda r: r.setSampler(4, t.sampler), None, "setSampler(4, Sampler)"),
        (lambda r: r.setSamplers(1, [t.sampler, t.sampler]), None, "setSamplers(1, Array<Sampler> 2)"),
        (lambda r: r.setSamplers(0, []), None, "setSamplers(0, Array<Sampler> 0)"),
        (lambda r: r.setTextures(0, (t.texture, t.other)), None, "setTextures(0, Array<Texture> 2)"),
        (lambda r: r.setTextures(0, ()), None, "setTextures(0, Array<Texture> 0)"),
        (lambda r: r.setSurfaceTexture(0, t.texture, slice), None, "setSurfaceTexture(0, Texture, Slice, 0)"),
        (lambda r: r.setSurfaceTexture(0, t.texture, slice, kv.FormatRGBAu8n),
         None, "setSurfaceTexture(0, Texture, Slice, %d)" % kv.FormatRGBAu8n),
        (lambda r: r.setSurfaceTexture(2, t.texture), None, "setSurfaceTexture(2, Texture)"),
        (lambda r: r.setSurfaceTextures(1, [t.texture]), None, "setSurfaceTextures(1, Array<Texture> 1)"),
        (lambda r: r.setTracing(0, t.tracing), None, "setTracing(0, Tracing)"),
        (lambda r: r.setTracings(0, [t.tracing]), None, "setTracings(0, Array<Tracing> 1)"),
        (lambda r: r.setTextureTable(1, t.table), None, "setTextureTable(1, TextureTable)"),
        (lambda r: r.setTextureTables(0, []), None, "setTextureTables(0, Array<TextureTable> 0)"),
        (lambda r: r.setTextureTables(0, [t.table, t.table]), None, "setTextureTables(0, Array<TextureTable> 2)"),
        (lambda r: r.beginQuery(t.query), 1, "beginQuery(Query)"),
        (lambda r: r.beginQuery(t.query), 0, "beginQuery(Query)"),  # already begun
        (lambda r: r.endQuery(t.query), None, "endQuery(Query)"),
        (lambda r: r.beginQuery(kv.Query()), 0, "beginQuery(Query)"),  # never created
    ]


@pytest.mark.parametrize("name", ["Command", "Compute"])
def test_shared_forms_reach_their_engine_calls(kv, things, journal, name):
    recorder = getattr(kv, name)()
    for call, result, entry in shared_cases(kv, things):
        journal.clear()
        got = call(recorder)
        assert got == result and type(got) is type(result)
        assert calls(journal) == ["%s::%s" % (name, entry)]
    assert refusals(journal) == []


def test_command_forms_reach_their_engine_calls(kv, buffer, journal):
    command = kv.Command()
    for call, expected in command_cases(kv, buffer):
        journal.clear()
        assert call(command) is None
        assert calls(journal) == expected


def test_compute_forms_reach_their_engine_calls(kv, buffer, things, journal):
    compute = kv.Compute()
    for call, result, expected in compute_cases(kv, buffer, things):
        journal.clear()
        got = call(compute)
        assert got == result and type(got) is type(result)
        assert calls(journal) == expected


@pytest.mark.parametrize("name", ["Command", "Compute"])
def test_data_memory_is_an_address(kv, recorders, journal, name):
    recorder = getattr(kv, name)()
    address = recorder.getUniformData(3, 8)
    assert type(address) is int and address != 0
    ctypes.memmove(address, b"12345678", 8)
    assert recorders.block(recorder, UNIFORM, 3) == b"12345678"
    assert recorder.getIndirectData(64) != 0
    with recorders.without_memory():
        assert recorder.getStorageData(0, 8) == 0
        assert recorder.getIndirectData(64) == 0
    assert recorder.getUniformData(64, 8) == 0
    assert calls(journal) == ["%s::getUniformData(3, 8) -> memory" % name, "%s::getIndirectData(64) -> memory" % name,
                              "%s::getStorageData(0, 8) -> null" % name, "%s::getIndirectData(64) -> null" % name,
                              "%s::getUniformData(64, 8) -> null" % name]


# ---- the raw data setters

RAW_SETTERS = [
    # class, method, first keyword, its value, engine kind, the block's index, the memory and copy entries
    ("Command", "setUniform", "index", 3, "Uniform", UNIFORM, 3),
    ("Command", "setStorage", "index", 5, "Storage", STORAGE, 5),
    ("Command", "setVertices", "index", 2, "Vertex", VERTEX, 2),
    ("Command", "setIndices", "format", "FormatRu16", "Index", INDEX, 0),
    ("Command", "setIndirect", "index", 7, "Indirect", INDIRECT, 0),
    ("Compute", "setUniform", "index", 1, "Uniform", UNIFORM, 1),
    ("Compute", "setStorage", "index", 0, "Storage", STORAGE, 0),
    ("Compute", "setIndirect", "index", 7, "Indirect", INDIRECT, 0),
]


def raw_entries(name, kind, first, size, data, memory):
    argument = "" if kind == "Indirect" else "%d, " % first
    if memory:
        return ["%s::get%sData(%s%d) -> memory" % (name, kind, argument, size)]
    return ["%s::get%sData(%s%d) -> null" % (name, kind, argument, size),
            "%s::set%sData(%s%d, %s)" % (name, kind, argument, size, fnv(data))]


@pytest.mark.parametrize("name, method, keyword, first, kind, block, index", RAW_SETTERS)
def test_raw_setters_take_both_paths(kv, recorders, journal, name, method, keyword, first, kind, block, index):
    recorder = getattr(kv, name)()
    first = getattr(kv, first) if isinstance(first, str) else first
    setter = getattr(recorder, method)
    data = bytes(range(1, 13))
    # the engine gives memory: the bytes are copied into it, and no copy member runs
    assert setter(first, data) is None
    assert calls(journal) == raw_entries(name, kind, first, 12, data, True)
    assert recorders.block(recorder, block, index) == data
    # no memory: the engine copies from the script's bytes
    journal.clear()
    record = bytearray(b"\xff" * 20)
    with recorders.without_memory():
        setter(**{keyword: first, "data": memoryview(record)[4:]})
    assert calls(journal) == raw_entries(name, kind, first, 16, record[4:], False)
    assert recorders.block(recorder, block, index) == bytes(record[4:])
    # no bytes: no engine call at all
    journal.clear()
    setter(first, b"")
    setter(first, bytearray())
    assert journal.entries() == []
    assert recorders.block(recorder, block, index) == bytes(record[4:])


def test_raw_setters_take_records_and_ignore_the_indirect_index(kv, recorders):
    command = kv.Command()
    record = kv.CommandDrawElementsIndirect()
    record.num_indices, record.base_vertex = 36, -1
    command.setIndirect(7, record)
    first = recorders.block(command, INDIRECT)
    command.setIndirect(0, record)
    assert first == recorders.block(command, INDIRECT) == bytes(record)
    compute = kv.Compute()
    compute.setStorage(1, memoryview(b"abcd"))
    assert recorders.block(compute, STORAGE, 1) == b"abcd"
    compute.setStorage(index=1, data=array.array("I", [1, 2]))
    assert recorders.block(compute, STORAGE, 1) == struct.pack("=II", 1, 2)


@pytest.mark.parametrize("call", [
    lambda r: r.setUniform(),
    lambda r: r.setUniform(0),
    lambda r: r.setUniform(0, "abc"),
    lambda r: r.setUniform(0, b"x", 1),
    lambda r: r.setUniform(1.5, b"x"),
    lambda r: r.setUniform(None, b"x"),
    lambda r: r.setUniform(index=0, dat=b"x"),
    lambda r: r.setUniform(0, data=b"x", index=0),
    lambda r: r.setStorage(0, memoryview(b"abcdef")[::2]),
    lambda r: r.setStorage(0, [1, 2]),
    lambda r: r.setIndirect(b"x"),
    lambda r: r.setIndirect(format=0, data=b"x"),
])
@pytest.mark.parametrize("name", ["Command", "Compute"])
def test_raw_setters_refuse_with_one_text(kv, journal, name, call):
    with pytest.raises(TypeError) as error:
        call(getattr(kv, name)())
    assert str(error.value) == "invalid arguments"
    assert journal.entries() == []


@pytest.mark.parametrize("call", [
    lambda c, kv: c.setIndices(kv.FormatRu16),
    lambda c, kv: c.setIndices(index=0, data=b"xx"),
    lambda c, kv: c.setVertices(0, "abc"),
])
def test_command_raw_setters_refuse_with_one_text(kv, journal, call):
    with pytest.raises(TypeError) as error:
        call(kv.Command(), kv)
    assert str(error.value) == "invalid arguments"
    assert journal.entries() == []


def test_raw_setters_keep_the_arguments_counts(kv):
    command = kv.Command()
    data = bytearray(b"abcdefgh")
    before = sys.getrefcount(data)
    for _ in range(100):
        command.setVertices(1, data)
        with pytest.raises(TypeError):
            command.setVertices(1, data, 1)
    assert sys.getrefcount(data) == before
    data.extend(b"more")  # no view of it is left


# ---- the records

RECORDS = {
    "CommandDrawArraysIndirect": (16, [("num_vertices", 0, "I"), ("num_instances", 4, "I"), ("base_vertex", 8, "I"),
                                       ("base_instance", 12, "I")]),
    "CommandDrawElementsIndirect": (20, [("num_indices", 0, "I"), ("num_instances", 4, "I"), ("base_index", 8, "I"),
                                         ("base_vertex", 12, "i"), ("base_instance", 16, "I")]),
    "CommandDrawMeshIndirect": (16, [("group_width", 0, "I"), ("group_height", 4, "I"), ("group_depth", 8, "I")]),
    "ComputeDispatchIndirect": (16, [("group_width", 0, "I"), ("group_height", 4, "I"), ("group_depth", 8, "I")]),
}


@pytest.mark.parametrize("name", list(RECORDS))
def test_record_members_sit_at_their_offsets(kv, name):
    size, fields = RECORDS[name]
    cls = getattr(kv, name)
    assert cls.__name__ == name and cls.__module__ == "kalvoren" and cls.__flags__ & (1 << 10) == 0
    record = cls(1, 2, three=3)
    assert bytes(record) == bytes(size)
    assert [key for key, item in vars(cls).items() if type(item).__name__ == "member_descriptor"] == [f for f, _, _ in fields]
    for number, (field, offset, code) in enumerate(fields):
        value = -(number + 2) if code == "i" else 0x01020304 * (number + 1)
        setattr(record, field, value)
        assert struct.unpack_from("<" + code, bytes(record), offset)[0] == value
    # written through the view, read by the member
    view = memoryview(record)
    assert (len(view), view.nbytes, view.itemsize, view.format, view.readonly) == (1, size, size, "%ds" % size, False)
    flat = view.cast("B")
    for field, offset, code in fields:
        struct.pack_into("<" + code, flat, offset, 77)
        assert getattr(record, field) == 77
    flat.release()
    view.release()
    with pytest.raises(TypeError):
        type("Derived", (cls,), {})
    # the interpreter's own member conversion: a warning, and the low 32 bits
    with pytest.warns(RuntimeWarning, match="Truncation"):
        setattr(record, fields[0][0], 2 ** 32 + 5)
    assert getattr(record, fields[0][0]) == 5
    assert str(record).startswith("<kalvoren.%s object at " % name)


def test_signed_base_vertex_and_padding(kv):
    record = kv.CommandDrawElementsIndirect()
    record.base_vertex = -1
    assert bytes(record)[12:16] == b"\xff\xff\xff\xff" and record.base_vertex == -1
    for name in ("CommandDrawMeshIndirect", "ComputeDispatchIndirect"):
        record = getattr(kv, name)()
        record.group_width, record.group_height, record.group_depth = 8, 4, 1
        assert bytes(record) == struct.pack("<IIII", 8, 4, 1, 0)
        memoryview(record).cast("B")[12:16] = b"pads"
        assert (record.group_width, record.group_height, record.group_depth) == (8, 4, 1)
        assert bytes(record)[12:] == b"pads"


# ---- lists

def test_lists_are_exact_lists_or_tuples_of_their_items(kv, buffer, things, journal):
    command = kv.Command()
    viewport = kv.Viewport(0, 0, 1, 1)

    class Items(list):
        pass

    cases = [
        (lambda: command.setViewports([viewport, 1]), "Viewport_get(): can't get Viewport from int"),
        (lambda: command.setScissors((kv.Scissor(), viewport)), "Scissor_get(): can't get Scissor from kalvoren.Viewport"),
        (lambda: command.setTexelBuffers(0, [buffer, None]), "Buffer_get(): can't get Buffer from NoneType"),
        (lambda: command.setStorageTables(0, [buffer]), "BufferTable_get(): can't get BufferTable from kalvoren.Buffer"),
        (lambda: command.setStorageBuffers(0, [buffer], ["0"]), "bad argument type for built-in operation"),
        (lambda: command.setUniformBuffers(0, [buffer], [1.0]), "bad argument type for built-in operation"),
        # a wrong buffer ends the call whatever the offsets are
        (lambda: command.setVertexBuffers(0, [kv.BufferTable()], 5), "Buffer_get(): can't get Buffer from kalvoren.BufferTable"),
        (lambda: kv.Compute().barrier(buffers=[buffer, viewport]), "Buffer_get(): can't get Buffer from kalvoren.Viewport"),
        # a list given positionally is one of textures, whatever its items
        (lambda: kv.Compute().barrier([buffer]), "Texture_get(): can't get Texture from kalvoren.Buffer"),
        (lambda: kv.Compute().barrier(textures=[things.texture, buffer]), "Texture_get(): can't get Texture from kalvoren.Buffer"),
        (lambda: command.setSamplers(0, [things.sampler, None]), "Sampler_get(): can't get Sampler from NoneType"),
        (lambda: command.setTextures(0, [things.texture, buffer]), "Texture_get(): can't get Texture from kalvoren.Buffer"),
        (lambda: kv.Compute().setSurfaceTextures(0, (things.table,)), "Texture_get(): can't get Texture from kalvoren.TextureTable"),
        (lambda: command.setTracings(0, [things.texture]), "Tracing_get(): can't get Tracing from kalvoren.Texture"),
        (lambda: command.setTextureTables(0, [things.table, kv.BufferTable()]),
         "TextureTable_get(): can't get TextureTable from kalvoren.BufferTable"),
        (lambda: command.setTextureTables(0, things.table),
         unknown("Command::setTextureTables", "(uint32_t index, Array<TextureTable> tables) -> void")),
        (lambda: command.setViewports(Items([viewport])), unknown("Command::setViewports", "(const Viewport viewports[]) -> void")),
        (lambda: command.setViewports({viewport}), unknown("Command::setViewports", "(const Viewport viewports[]) -> void")),
        (lambda: command.setTexelBuffers(0, buffer),
         unknown("Command::setTexelBuffers", "(uint32_t index, Array<Buffer> buffers) -> void")),
    ]
    for call, text in cases:
        with pytest.raises(TypeError) as error:
            call()
        assert str(error.value) == text
    for offsets in ([2 ** 64], [-1]):
        with pytest.raises(OverflowError):
            command.setStorageBuffers(0, [buffer], offsets)
    assert journal.entries() == []


def test_objects_of_other_families_and_subclasses_are_refused(kv, buffer, things, journal):
    class MyBuffer(kv.Buffer):
        pass

    class MySampler(kv.Sampler):
        pass

    class MyTexture(kv.Texture):
        pass

    command = kv.Command()
    for argument in (MyBuffer(), kv.BufferTable(), kv.Context(), None):
        with pytest.raises(TypeError) as error:
            command.setTexelBuffer(0, argument)
        assert str(error.value) == unknown("Command::setTexelBuffer", "(uint32_t index, Buffer buffer) -> void")
    with pytest.raises(TypeError):
        command.setStorageTable(0, buffer)
    compute = kv.Compute()
    for call in (lambda: command.setSampler(0, MySampler()), lambda: compute.setSamplers(0, [MySampler()]),
                 lambda: compute.barrier(MyTexture()), lambda: compute.dispatch(MyTexture()),
                 lambda: command.setTextureTable(0, kv.BufferTable()), lambda: compute.endQuery(things.sampler),
                 lambda: compute.setTexture(things.texture, kv.Sampler())):
        with pytest.raises(TypeError):
            call()
    with pytest.raises(ValueError, match="^Buffer object is not initialized$"):
        command.setTexelBuffer(0, kv.Buffer.__new__(kv.Buffer))
    assert journal.entries() == []


# ---- exact TypeError texts

B = "Buffer buffer"
TEXTS = [
    ("Command", lambda c, b, kv: c.setIndirectData("text"),
     unknown("Command::setIndirectData", "(const void* src, size_t size) -> void")),
    ("Command", lambda c, b, kv: c.setIndexData(0, "text"),
     unknown("Command::setIndexData", "(Format format, const void* src, size_t size) -> void")),
    ("Command", lambda c, b, kv: c.setTexture(0, texture(kv), kv.Region()),
     unknown("Command::setTexture", "(uint32_t index, Texture texture, const Slice slice) -> void",
             "(uint32_t index, Texture texture) -> void")),
    ("Command", lambda c, b, kv: c.setViewport(0, kv.Scissor()),
     unknown("Command::setViewport", "(uint32_t index, const Viewport viewport) -> void")),
    ("Command", lambda c, b, kv: c.setBlendColor(1, 2),
     unknown("Command::setBlendColor", "(float32_t r, float32_t g, float32_t b, float32_t a) -> void",
             "(const Color color) -> void")),
    ("Command", lambda c, b, kv: c.setStorageBuffers(0, [b, b], 0),
     unknown("Command::setStorageBuffers", "(uint32_t index, Array<Buffer> buffers, Array<size_t> offsets) -> void",
             "(uint32_t index, Array<Buffer> buffers) -> void")),
    ("Command", lambda c, b, kv: c.drawArraysIndirect(b),
     unknown("Command::drawArraysIndirect", "(%s, size_t offset, uint32_t num_draws, size_t stride) -> void" % B,
             "(uint32_t num_draws, size_t stride) -> void")),
    ("Command", lambda c, b, kv: c.drawElementsInstanced(1, 2),
     unknown("Command::drawElementsInstanced",
             "(uint32_t num_indices, uint32_t base_index, int32_t base_vertex, uint32_t num_instances, uint32_t base_instance) -> void",
             "(uint32_t num_indices, uint32_t base_index, uint32_t num_instances) -> void")),
    ("Command", lambda c, b, kv: c.drawMesh(1.5),
     unknown("Command::drawMesh", "(uint32_t width, uint32_t height, uint32_t depth) -> void")),
    ("Command", lambda c, b, kv: c.beginConditional(b),
     unknown("Command::beginConditional", "(%s, size_t offset) -> void" % B)),
    ("Command", lambda c, b, kv: c.setIndexOffset(offset=1, relative=1, more=2),
     unknown("Command::setIndexOffset", "(size_t offset, bool relative) -> void")),
    ("Command", lambda c, b, kv: c.beginQuery(b), unknown("Command::beginQuery", "(Query query) -> bool")),
    ("Command", lambda c, b, kv: c.setPipeline(kv.Kernel()), unknown("Command::setPipeline", "(Pipeline pipeline) -> void")),
    ("Compute", lambda c, b, kv: c.setKernel(kv.Pipeline()), unknown("Compute::setKernel", "(Kernel kernel) -> void")),
    ("Compute", lambda c, b, kv: c.setTraversal(kv.Kernel()), unknown("Compute::setTraversal", "(Traversal traversal) -> void")),
    ("Compute", lambda c, b, kv: c.dispatch(kv.Region()),
     unknown("Compute::dispatch", "(uint32_t width, uint32_t height, uint32_t depth) -> void",
             "(const Texture texture) -> void", "(const Size size) -> void")),
    ("Compute", lambda c, b, kv: c.copyBuffer(b),
     unknown("Compute::copyBuffer", "(%s, size_t dest_offset, Buffer src, size_t src_offset, size_t size) -> bool" % B,
             "(%s, size_t dest_offset, Buffer src, size_t size) -> bool" % B, "(%s, Buffer src, size_t size) -> bool" % B,
             "(%s, Buffer src) -> bool" % B)),
    ("Compute", lambda c, b, kv: c.clearBuffer(b, 0),
     unknown("Compute::clearBuffer", "(%s, Format format, size_t offset, const void* src, size_t size) -> bool" % B,
             "(%s, Format format, const void* src, size_t size) -> bool" % B,
             "(%s, Format format, const void* src) -> bool" % B, "(%s) -> bool" % B)),
    ("Compute", lambda c, b, kv: c.setBuffer(b, "text"),
     unknown("Compute::setBuffer", "(%s, size_t offset, const void* src, size_t size) -> bool" % B,
             "(%s, const void* src, size_t size) -> bool" % B, "(%s, const void* src) -> bool" % B)),
    ("Compute", lambda c, b, kv: c.barrier(kv.Region()),
     unknown("Compute::barrier", "(Texture texture) -> void", "(%s) -> void" % B, "(Array<Texture> textures) -> void",
             "(Array<Buffer> buffers) -> void")),
    ("Compute", lambda c, b, kv: c.setTexture(texture(kv), kv.Origin(), kv.Slice(), kv.Image()),
     unknown("Compute::setTexture",
             "(Texture texture, const Origin dest_origin, const Slice dest_slice, const Image image, const Slice src_slice) -> bool",
             "(uint32_t index, Texture texture, const Slice slice) -> void",
             "(Texture texture, const Origin dest_origin, const Image image) -> bool",
             "(Texture texture, const Slice dest_slice, const Image image) -> bool", "(uint32_t index, Texture texture) -> void",
             "(Texture texture, const Image image) -> bool")),
    ("Compute", lambda c, b, kv: c.setSurfaceTexture(0, texture(kv), kv.Region()),
     unknown("Compute::setSurfaceTexture", "(uint32_t index, Texture texture, const Slice slice, Format format) -> void",
             "(uint32_t index, Texture texture) -> void")),
    ("Compute", lambda c, b, kv: c.copyTexture(texture(kv), kv.Slice(), texture(kv), kv.Region()),
     unknown("Compute::copyTexture",
             "(Texture texture, const Origin dest_origin, const Slice dest_slice, Texture src, const Region src_region, const Slice src_slice) -> bool",
             "(Texture texture, const Origin dest_origin, Texture src, const Region src_region) -> bool",
             "(Texture texture, const Slice dest_slice, Texture src, const Slice src_slice) -> bool",
             "(Texture texture, Texture src) -> bool")),
    ("Compute", lambda c, b, kv: c.clearTexture(texture(kv), kv.Origin(), 0),
     unknown("Compute::clearTexture", "(Texture texture, const Region region, const Slice slice, const void* src) -> bool",
             "(Texture texture, const Region region, const void* src) -> bool",
             "(Texture texture, const Slice slice, const void* src) -> bool", "(Texture texture, const void* src) -> bool")),
    ("Compute", lambda c, b, kv: c.copyTexture(b, b),
     unknown("Compute::copyTexture",
             "(Texture texture, const Origin dest_origin, const Slice dest_slice, Texture src, const Region src_region, const Slice src_slice) -> bool",
             "(Texture texture, const Origin dest_origin, Texture src, const Region src_region) -> bool",
             "(Texture texture, const Slice dest_slice, Texture src, const Slice src_slice) -> bool",
             "(Texture texture, Texture src) -> bool")),
    ("Compute", lambda c, b, kv: c.setUniformOffset(0),
     unknown("Compute::setUniformOffset", "(uint32_t index, size_t offset, bool relative) -> void")),
    ("Compute", lambda c, b, kv: c.beginConditional(b),
     unknown("Compute::beginConditional", "(%s, size_t offset) -> void" % B)),
]


def texture(kv):
    return kv.Texture()


@pytest.mark.parametrize("name, call, text", TEXTS)
def test_type_error_texts(kv, buffer, journal, name, call, text):
    with pytest.raises(TypeError) as error:
        call(getattr(kv, name)(), buffer, kv)
    assert str(error.value) == text
    assert journal.entries() == []


# ---- the engine's refusals

REFUSED = [
    ("Command", lambda c, b: c.drawArrays(3), "Command::drawArrays(3, 0)", "no created pipeline"),
    ("Command", lambda c, b: c.drawArraysIndirect(b, 240, 2), "Command::drawArraysIndirect(Buffer, 240, 2, 16)",
     "past the buffer"),
    ("Command", lambda c, b: c.setUniformData(64, b"x"), "Command::setUniformData(64, 1, %s)" % fnv(b"x"),
     "data index 64 is past 64"),
    ("Command", lambda c, b: c.setVertexBuffer(16, b), "Command::setVertexBuffer(16, Buffer, 0)", "vertex index 16 is past 16"),
    ("Command", lambda c, b: c.setTexelBuffer(0, kv_buffer_empty()), "Command::setTexelBuffer(0, Buffer)", "texel 0 is not valid"),
    ("Command", lambda c, b: c.setStorageBuffer(0, b, 200, 100), "Command::setStorageBuffer(0, Buffer, 200, 100)",
     "100 bytes at 200 are past"),
    ("Command", lambda c, b: c.setIndexData(0, b"xx"), "Command::setIndexData(0, 2, %s)" % fnv(b"xx"), "invalid index format 0"),
    ("Command", lambda c, b: c.setTexture(0, kv_texture(), kv_slice_past()), "Command::setTexture(0, Texture, Slice(0 1 0 1 3 1))",
     "slice is past the texture"),
    ("Command", lambda c, b: c.setViewport(16, kv_viewport()), "Command::setViewport(16, Viewport(0 0 1 1))", "viewport 16 is past 16"),
    ("Compute", lambda c, b: c.dispatch(0), "Compute::dispatch(0, 1, 1)", "no created kernel or traversal"),
    ("Compute", lambda c, b: c.setStorageBuffers(60, [b] * 5), "Compute::setStorageBuffers(60, Array<Buffer> 5)",
     "5 storage bindings from 60 are past 64"),
    ("Compute", lambda c, b: c.setUniformOffset(3, 16), "Compute::setUniformOffset(3, 16, 0)", "nothing bound at uniform 3"),
]


def kv_buffer_empty():
    import kalvorend
    buffer = kalvorend.Buffer()
    buffer.destroyPtr()
    return buffer


def kv_texture():
    import kalvorend
    texture = kalvorend.Texture()
    assert texture.create2D(kalvorend.FormatRGBAu8n, 4, 4) == 1
    return texture


def kv_slice_past():
    import kalvorend
    return kalvorend.Slice(kalvorend.Mipmap(3, 1))


def kv_viewport():
    import kalvorend
    return kalvorend.Viewport()


@pytest.mark.parametrize("name, call, entry, refusal", REFUSED)
def test_engine_refusals(kv, buffer, journal, name, call, entry, refusal):
    recorder = getattr(kv, name)()
    assert call(recorder, buffer) is None
    assert [line for line in calls(journal) if line.startswith(name + "::")] == [entry]
    assert any(refusal in line for line in refusals(journal)), journal.entries()


def test_an_empty_recorder_answers_with_failures(kv, buffer, recorders, journal):
    for name in ("Command", "Compute"):
        recorder = getattr(kv, name)()
        recorder.clearPtr()
        assert not recorder and recorder.getUniformData(0, 4) == 0
        recorder.setUniform(0, b"abcd")
        recorder.setIndirect(0, b"abcd")
        assert recorder.getPlatformName() == recorder.platform_name
        assert recorders.block(recorder, UNIFORM, 0) is None
    assert kv.Compute().copyBuffer(buffer, buffer) == 1
    empty = kv.Compute()
    empty.destroyPtr()
    assert empty.copyBuffer(buffer, buffer) == 0 and empty.setBuffer(buffer, b"x") == 0
