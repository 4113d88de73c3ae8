"""The Metal views: their own members as a table of calls and their results or exact errors, what
create and the setters keep for the getters, the forms of flush, and the devices and surfaces made
from a Metal context."""
import pytest

from backend_calls import HIGH, TOP, run, table, text

CREATE = "(void* device, void* queue) -> bool"
BUFFER_CREATE = "(Buffer.Flags flags, void* buffer) -> bool"
TEXTURE_CREATE = "(void* texture, Texture.Flags flags, Format format) -> bool"
INDIRECT = "(bool enabled) -> void"
FLUSH = ("(void* encoder, bool enqueue) -> void", "(bool create, bool enqueue) -> void")
RECORDERS = ["MTLCommand", "MTLCompute"]
INDIRECTS = ["MTLSampler", "MTLShader", "MTLPipeline", "MTLKernel"]


def encoder_rows(cls):
    return [
        (cls, "getRenderEncoder", (HIGH,), {}, 0),              # no render pass begins here
        (cls, "getRenderEncoder", (), {"descriptor": -1}, 0),
        (cls, "getRenderEncoder", (), {}, text(cls + "::getRenderEncoder", "(void* descriptor) -> void*")),
        (cls, "getRenderEncoder", ("1",), {}, text(cls + "::getRenderEncoder", "(void* descriptor) -> void*")),
        (cls, "getRenderEncoder", (2**64,), {}, text(cls + "::getRenderEncoder", "(void* descriptor) -> void*")),
        (cls, "endEncoder", (), {}, None),
        (cls, "getEncoder", (), {}, 0),
    ]


MTL_ROWS = encoder_rows("MTLContext") + encoder_rows("MTLDevice") + [
    ("MTLContext", "create", (1, 2), {}, 1),
    ("MTLContext", "create", (), {"device": HIGH, "queue": TOP}, 1),
    ("MTLContext", "create", (0, 2), {}, 0),                     # no device
    ("MTLContext", "create", (1, 0), {}, 0),                     # no queue
    ("MTLContext", "create", (1,), {}, text("MTLContext::create", CREATE)),
    ("MTLContext", "create", (1.0, 2), {}, text("MTLContext::create", CREATE)),
    ("MTLContext", "create", ("1", 2), {}, text("MTLContext::create", CREATE)),
    ("MTLContext", "create", (1,), {"device": 1}, text("MTLContext::create", CREATE)),
    ("MTLContext", "create", (1, 2, 3), {}, text("MTLContext::create", CREATE)),
    ("MTLSurface", "setDescriptor", (HIGH,), {}, None),
    ("MTLSurface", "setDescriptor", (), {}, text("MTLSurface::setDescriptor", "(void* descriptor) -> void")),
    ("MTLSurface", "setDescriptor", (None,), {}, text("MTLSurface::setDescriptor", "(void* descriptor) -> void")),
    ("MTLBuffer", "create", (1, 7), {}, 1),
    ("MTLBuffer", "create", (), {"flags": 0, "buffer": TOP}, 1),
    ("MTLBuffer", "create", (1, 0), {}, 0),                      # no native buffer
    ("MTLBuffer", "create", (), {"buffer": 7}, text("MTLBuffer::create", BUFFER_CREATE)),
    ("MTLBuffer", "create", (1, 64, 0), {}, text("MTLBuffer::create", BUFFER_CREATE)),   # the generic create's arguments
    ("MTLTexture", "create", (5,), {}, 1),
    ("MTLTexture", "create", (5, 1, 2**32 - 1), {}, 0),          # no such format
    ("MTLTexture", "create", (0,), {}, 0),                       # no native texture
    ("MTLTexture", "create", (), {}, text("MTLTexture::create", TEXTURE_CREATE)),
    ("MTLTexture", "create", (), {"format": 1}, text("MTLTexture::create", TEXTURE_CREATE)),
    ("MTLTexture", "create", (5, 0, 0, 0), {}, text("MTLTexture::create", TEXTURE_CREATE)),
    ("MTLTexture", "create", (5,), {"texture_format": 1}, text("MTLTexture::create", TEXTURE_CREATE)),
    ("MTLTracing", "getGeometryDesc", (0,), {}, 0),              # a tracing without geometries
    ("MTLTracing", "getGeometryDesc", (), {"index": 2}, 0),
    ("MTLTracing", "getGeometryDesc", (-1,), {}, 0),
    ("MTLTracing", "getGeometryDesc", (), {}, text("MTLTracing::getGeometryDesc", "(uint32_t index) -> void*")),
    ("MTLTracing", "getGeometryDesc", ("0",), {}, text("MTLTracing::getGeometryDesc", "(uint32_t index) -> void*")),
] + [row for cls in RECORDERS for row in [
    (cls, "flush", (), {}, None),
    (cls, "flush", (5, True), {}, None),
    (cls, "flush", (5,), {"create": True}, text(cls + "::flush", *FLUSH)),
    (cls, "flush", ("5",), {}, text(cls + "::flush", *FLUSH)),
    (cls, "flush", (1.5,), {}, text(cls + "::flush", *FLUSH)),
    (cls, "flush", (), {"encoder": 1, "create": 1}, text(cls + "::flush", *FLUSH)),
    (cls, "flush", (), {"encoder": True}, text(cls + "::flush", *FLUSH)),   # a bool is no encoder
    (cls, "flush", (1, 2, 3), {}, text(cls + "::flush", *FLUSH)),
    (cls, "update", (), {}, None),
]] + [row for cls in INDIRECTS for row in [
    (cls, "setIndirect", (), {}, text(cls + "::setIndirect", INDIRECT)),
    (cls, "setIndirect", (2**31,), {}, text(cls + "::setIndirect", INDIRECT)),
    (cls, "setIndirect", ("1",), {}, text(cls + "::setIndirect", INDIRECT)),
    (cls, "isIndirect", (), {}, 0),
]]


@table(MTL_ROWS)
def test_metal_calls(case):
    run(case)


# the own methods after the pointer methods and the upcast, then the properties
TABLES = {
    "MTLContext": (["create", "getDevice", "getQueue", "getCommand", "getEncoder", "getRenderEncoder", "getComputeEncoder",
                    "getTracingEncoder", "getBlitEncoder", "endEncoder"],
                   ["device", "queue", "command", "encoder", "compute_encoder", "tracing_encoder", "blit_encoder"]),
    "MTLDevice": (["getMTLDevice", "getQueue", "getCommand", "getEncoder", "getRenderEncoder", "getComputeEncoder",
                   "getTracingEncoder", "getBlitEncoder", "endEncoder"],
                  ["mtl_device", "queue", "command", "encoder", "compute_encoder", "tracing_encoder", "blit_encoder"]),
    "MTLSurface": (["getDevice", "getQueue", "getCommand", "setDescriptor", "getDescriptor", "getColorPixelFormat", "getDepthPixelFormat"],
                   ["device", "queue", "command", "descriptor", "color_pixel_format", "depth_pixel_format"]),
    "MTLTarget": (["getDescriptor"], ["descriptor"]),
    "MTLBuffer": (["create", "getMTLBuffer", "getSharedPtr"], ["mtl_buffer", "shared_ptr"]),
    "MTLTexture": (["create", "getPixelFormat", "getTextureType", "getMTLTexture", "getMTLBuffer", "getSharedPtr"],
                   ["pixel_format", "texture_type", "mtl_texture", "mtl_buffer", "shared_ptr"]),
    "MTLSampler": (["setIndirect", "isIndirect"], []),
    "MTLShader": (["setIndirect", "isIndirect", "getLibrary", "getFunction"], ["library", "function"]),
    "MTLPipeline": (["setIndirect", "isIndirect", "getVertexFunction", "getFragmentFunction"], ["vertex_function", "fragment_function"]),
    "MTLKernel": (["setIndirect", "isIndirect", "getComputeFunction"], ["compute_function"]),
    "MTLCommand": (["getEncoder", "flush", "update"], ["encoder"]),
    "MTLCompute": (["getEncoder", "flush", "update"], ["encoder"]),
    "MTLTracing": (["getGeometryDesc", "getPrimitiveDesc", "getInstanceDesc", "getAccelerationStructure"],
                   ["primitive_desc", "instance_desc", "acceleration_structure"]),
}


@pytest.mark.parametrize("name", list(TABLES))
def test_metal_tables(kv, name):
    cls = getattr(kv, name)
    methods, properties = TABLES[name]
    own = [item for item in vars(cls) if not item.startswith("__")]
    assert own[12:] == methods + properties
    # each property reads what its accessor does, and cannot be assigned
    view = cls()
    for prop in properties:
        accessor = next(method for method in methods if method.lower() == "get" + prop.replace("_", ""))
        value = getattr(view, prop)
        assert value == getattr(view, accessor)() and type(value) is int
        assert value == 0 or prop.endswith("pixel_format")        # no native object yet
        with pytest.raises(AttributeError):
            setattr(view, prop, 1)


def test_metal_device_names_its_native_device_apart(kv):
    assert hasattr(kv.MTLDevice, "mtl_device") and "device" not in vars(kv.MTLDevice)
    assert type(kv.MTLDevice().getDevice()) is kv.Device          # the upcast
    assert type(kv.MTLContext().getDevice()) is int and type(kv.MTLSurface().getDevice()) is int


def test_metal_context_create_and_the_objects_made_from_it(kv):
    context = kv.MTLContext()
    assert context.create(queue=TOP, device=HIGH) == 1
    assert (context.getDevice(), context.device, context.getQueue(), context.queue) == (HIGH, HIGH, TOP, TOP)
    assert context.getContext().isCreated() == 1 and context.getPlatform() == kv.PlatformMTL
    # no Metal device is available here: a device made from the context is empty
    for made in (kv.MTLDevice(context), kv.MTLDevice(kv.MTLSurface(context))):
        assert made.isValidPtr() is False and (made.getMTLDevice(), made.mtl_device, made.queue) == (0, 0, 0)
    surface = kv.MTLSurface(context)
    assert (surface.device, surface.queue, surface.command) == (HIGH, TOP, 0)
    assert surface.getSurface().getPlatform() == kv.PlatformMTL
    # the surface's formats in Metal's terms: RGBA8Unorm and Depth32Float
    assert (surface.getColorPixelFormat(), surface.color_pixel_format) == (70, 70)
    assert (surface.getDepthPixelFormat(), surface.depth_pixel_format) == (252, 252)
    # the generic create stays reachable, and takes no native objects
    fresh = kv.MTLContext()
    assert kv.Context.create(fresh) == 0 and fresh.device == 0


def test_metal_surface_takes_exactly_a_metal_context(kv):
    refused = "MTLSurface::MTLSurface(): unknown arguments:\n(void)\n(MTLContext context)\n"
    for other in (kv.Context(), kv.VKContext(), kv.CUContext(), 5):
        with pytest.raises(TypeError) as error:
            kv.MTLSurface(other)
        assert str(error.value) == refused
    assert kv.MTLSurface(context=kv.MTLContext()).device == 0      # keywords alone take (void)
    assert kv.MTLSurface(kv.Surface()).isValidPtr() is False       # the cast: a surface of no API
    # a device of another API's context or a window is made without Metal objects
    for source in (kv.VKContext(), kv.Window(), kv.Surface()):
        assert kv.MTLDevice(source).mtl_device == 0


def test_metal_setters_round_trip(kv):
    surface = kv.MTLSurface()
    for value in (HIGH, TOP, -1, 0):
        surface.setDescriptor(descriptor=value)
        assert surface.getDescriptor() == surface.descriptor == value % 2**64
    for name in INDIRECTS:
        view = getattr(kv, name)()
        for value, expected in ((5, 1), (True, 1), (0, 0), (-1, 1), (False, 0)):
            view.setIndirect(value)
            assert view.isIndirect() == expected and type(view.isIndirect()) is int
        view.setIndirect(enabled=5)
        assert view.isIndirect() == 1
        # every view of the object reads the flag
        assert getattr(kv, name)(getattr(view, "get" + name[3:])()).isIndirect() == 1
    assert not [prop for prop in vars(kv.MTLSampler) if type(vars(kv.MTLSampler)[prop]).__name__ == "getset_descriptor"]


def test_metal_resources_create(kv, journal):
    buffer = kv.MTLBuffer()
    assert buffer.create(kv.Buffer.FlagStorage, HIGH) == 1
    assert buffer.getMTLBuffer() == buffer.mtl_buffer == HIGH and buffer.shared_ptr == 0
    # the generic create is reached through the generic class
    assert kv.Buffer.create(buffer, kv.Buffer.FlagStorage, 16) == 1 and buffer.getSize() == 16
    texture = kv.MTLTexture()
    journal.clear()
    calls = [((5,), {}, "MTLTexture::create(0x5, 0, 0)", 0),
             ((TOP, kv.Texture.FlagNone), {"format": kv.FormatRGBAu8n}, "MTLTexture::create(%#x, 0, %d)" % (TOP, kv.FormatRGBAu8n), 70),
             ((), {"texture": 6, "flags": 8, "format": kv.FormatRGBAf32}, "MTLTexture::create(0x6, 8, %d)" % kv.FormatRGBAf32, 125),
             ((7, 4), {}, "MTLTexture::create(0x7, 4, 0)", 0)]
    for args, kwargs, entry, pixel_format in calls:
        journal.clear()
        assert texture.create(*args, **kwargs) == 1
        assert journal.entries() == [entry]
        assert texture.getPixelFormat() == texture.pixel_format == pixel_format
    assert texture.mtl_texture == texture.getMTLTexture() == 7


@pytest.mark.parametrize("name", RECORDERS)
def test_metal_flush_forms(kv, journal, name):
    view = getattr(kv, name)()
    calls = [
        ((), {}, "flush(0, 0)"),
        ((HIGH,), {}, "flush(%#x, 0)" % HIGH),
        ((5, True), {}, "flush(0x5, 1)"),
        ((), {"encoder": -1, "enqueue": 1}, "flush(%#x, 1)" % TOP),
        ((0,), {}, "flush(0x0, 0)"),                     # the address 0 is the encoder form's too
        ((1,), {}, "flush(0x1, 0)"),
        ((), {"create": True, "enqueue": True}, "flush(1, 1)"),
        ((), {"enqueue": True}, "flush(0, 1)"),
        # a bool first is the create form's flag, never the address 1
        ((True,), {}, "flush(1, 0)"),
        ((False, True), {}, "flush(0, 1)"),
        ((True,), {"enqueue": True}, "flush(1, 1)"),
    ]
    for args, kwargs, entry in calls:
        journal.clear()
        assert view.flush(*args, **kwargs) is None
        assert journal.entries() == ["%s::%s" % (name, entry)], (args, kwargs)
    journal.clear()
    view.update()
    assert journal.entries() == [name + "::update()"]


def test_metal_encoders_reach_the_engine(kv, journal):
    for name in ("MTLContext", "MTLDevice"):
        view = getattr(kv, name)()
        journal.clear()
        assert view.getRenderEncoder(HIGH) == 0
        assert view.endEncoder() is None
        assert journal.entries() == ["%s::getRenderEncoder(%#x)" % (name, HIGH), name + "::endEncoder()"]
    # no property of the methods that take arguments or return nothing
    for prop in ("render_encoder", "end_encoder"):
        assert not hasattr(kv.MTLContext, prop) and not hasattr(kv.MTLDevice, prop)


def test_metal_views_cast_within_their_kind(kv):
    refused = "MTLCommand::MTLCommand(): unknown arguments:\n(void)\n"
    with pytest.raises(TypeError) as error:
        kv.MTLCommand(kv.Compute())
    assert str(error.value) == refused
    tracing = kv.MTLTracing()
    assert kv.MTLTracing(kv.VKTracing()).isValidPtr() is False
    assert kv.MTLTracing(tracing.getTracing()).getInternalPtr() == tracing.getInternalPtr()
    shader = kv.MTLShader(kv.ShaderCompiler())
    assert type(shader) is kv.MTLShader and shader.isValidPtr() is False
