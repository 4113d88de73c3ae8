"""The Vulkan, OpenGL, OpenGL ES and WebGPU views: each API's own members as a table of calls and
their results or exact errors, what create and the setters keep for the getters, and these views
where their generic class is taken. What every view shares is in test_backends.py."""
import ctypes
import gc

import pytest

from backend_calls import HIGH, TOP, run, table, text


# ---- Vulkan

VK_CREATE = "(VkInstance instance, PFN_vkGetInstanceProcAddr func, VkPhysicalDevice adapter, VkDevice device, uint32_t family, uint32_t index) -> bool"
VK_BUFFER_CREATE = "(Buffer.Flags flags, size_t size, VkBuffer buffer, uint32_t access) -> bool"
VK_TEXTURE_CREATE = ("(Texture.Type type, uint32_t format, VkImage texture, uint32_t layout, Texture.Flags flags, "
                     "Format texture_format) -> bool")
VK_RANGE = "(void* range, const Slice slice) -> void"
VK_FENCE = "(void* fence, uint64_t timeout, bool reset) -> bool"

VK_ROWS = [
    ("VKContext", "create", (1, 2, 3, 4, 5, 0), {}, 1),
    ("VKContext", "create", (), {"instance": HIGH, "func": TOP, "adapter": -1, "device": 4, "family": -1, "index": 0}, 1),
    ("VKContext", "create", (0, 2, 3, 4, 5, 0), {}, 0),          # no instance
    ("VKContext", "create", (1, 2, 3, 0, 5, 0), {}, 0),          # no device
    ("VKContext", "create", (), {}, text("VKContext::create", VK_CREATE)),
    ("VKContext", "create", (1, 2, 3, 4, 5), {}, text("VKContext::create", VK_CREATE)),
    ("VKContext", "create", (1, 2, 3, 4, 5, "0"), {}, text("VKContext::create", VK_CREATE)),
    ("VKContext", "create", (1, 2, 3, 2**64, 5, 0), {}, text("VKContext::create", VK_CREATE)),
    ("VKContext", "create", (1, 2, 3, None, 5, 0), {}, text("VKContext::create", VK_CREATE)),
    ("VKContext", "getQueueFlags", (0,), {}, 0),                 # a context not created has no queue
    ("VKContext", "getQueueFlags", (-1,), {}, 0),
    ("VKContext", "getQueueFlags", ("0",), {}, text("VKContext::getQueueFlags", "(uint32_t index) -> uint32_t")),
    ("VKContext", "getQueueFamily", (), {}, text("VKContext::getQueueFamily", "(uint32_t index) -> uint32_t")),
    ("VKContext", "getNumQueues", (), {}, 0),
    ("VKContext", "addContextExtension", ("VK_KHR_surface",), {}, None),
    ("VKContext", "addContextExtension", (b"VK_KHR_surface",), {}, text("VKContext::addContextExtension", "(const char* name) -> void")),
    ("VKContext", "addAdapterExtension", ("a\0b",), {}, text("VKContext::addAdapterExtension", "(const char* name) -> void")),
    ("VKContext", "addAdapterFeatures", (HIGH,), {}, None),
    ("VKContext", "addAdapterFeatures", (1.0,), {}, text("VKContext::addAdapterFeatures", "(void* features) -> void")),
    ("VKContext", "getProcAddress", ("vkCreateDevice",), {}, 0),
    ("VKContext", "getProcAddress", (None,), {}, text("VKContext::getProcAddress", "(const char* name) -> void*")),
    ("VKContext", "getDeviceProcAddress", (), {}, 0),
    ("VKContext", "error", (0,), {}, 0),
    ("VKContext", "error", (3,), {}, 0),                          # a positive status is no error
    ("VKContext", "error", (-4,), {}, 1),                         # taken modulo 2^32: a negative VkResult
    ("VKContext", "error", (2**32 - 1,), {}, 1),
    ("VKDevice", "waitVKFence", (1, -1, 1), {}, 0),               # nothing native to wait on
    ("VKDevice", "waitVKFence", (), {"fence": TOP, "timeout": 0, "reset": True}, 0),
    ("VKDevice", "waitVKFence", (1, 0, 2**31), {}, text("VKDevice::waitVKFence", VK_FENCE)),
    ("VKDevice", "waitVKFence", (1, 0), {}, text("VKDevice::waitVKFence", VK_FENCE)),
    ("VKDevice", "signalVKFence", (0,), {}, 0),
    ("VKDevice", "waitSemaphore", (5, -1), {}, None),
    ("VKDevice", "signalSemaphore", (), {}, text("VKDevice::signalSemaphore", "(void* semaphore) -> void")),
    ("VKDevice", "hasMemoryType", (0x1 | 0x2 | 0x4 | 0x8,), {}, 1),
    ("VKDevice", "hasMemoryType", (0x10,), {}, 0),
    ("VKDevice", "getMemoryIndex", (0x3, 0x1), {}, 0),
    ("VKDevice", "getMemoryIndex", (0x2, 0x1), {}, 2**32 - 1),    # no such type
    ("VKDevice", "getMemoryIndex", (0x3,), {}, text("VKDevice::getMemoryIndex", "(uint32_t types, uint32_t flags) -> uint32_t")),
    ("VKSurface", "setColorImage", (HIGH,), {}, None),
    ("VKSurface", "setColorImage", ("1",), {}, text("VKSurface::setColorImage", "(VkImage image) -> void")),
    ("VKSurface", "setRenderPass", (), {"pass": 1}, text("VKSurface::setRenderPass", "(VkRenderPass render_pass) -> void")),
    ("VKSurface", "setDepthImageView", (2**64,), {}, text("VKSurface::setDepthImageView", "(VkImageView image_view) -> void")),
    ("VKBuffer", "create", (1, 64, 7, 1), {}, 1),
    ("VKBuffer", "create", (1, 64, 0, 1), {}, 0),                 # no native buffer
    ("VKBuffer", "create", (1, 2**62, 7, 1), {}, 0),              # more than the stand-in's memory
    ("VKBuffer", "create", (1, -1, 7, 1), {}, text("VKBuffer::create", VK_BUFFER_CREATE)),
    ("VKBuffer", "create", (1, 64, 7), {}, text("VKBuffer::create", VK_BUFFER_CREATE)),
    ("VKBuffer", "setBufferAccess", (1.5,), {}, text("VKBuffer::setBufferAccess", "(uint32_t access) -> void")),
    ("VKTexture", "create", (1, 37, 5, 1), {}, 1),
    ("VKTexture", "create", (1, 37, 0, 1), {}, 0),                # no native image
    ("VKTexture", "create", (0, 37, 5, 1), {}, 0),                # no type
    ("VKTexture", "create", (1, 37, 5), {}, text("VKTexture::create", VK_TEXTURE_CREATE)),
    ("VKTexture", "setTextureLayout", (-1,), {}, None),
]


@table(VK_ROWS)
def test_vulkan_calls(case):
    run(case)


def test_vulkan_context_create_round_trips(kv):
    context = kv.VKContext()
    assert context.create(HIGH, TOP, 3, 4, 5, 0) == 1
    assert (context.getInstance(), context.getAdapter(), context.getDevice(), context.getFamily()) == (HIGH, 3, 4, 5)
    assert (context.instance, context.adapter, context.device, context.family) == (HIGH, 3, 4, 5)
    assert (context.getQueue(), context.getCommand(), context.queue, context.command) == (0, 0, 0, 0)
    assert context.getNumQueues() == context.num_queues == 1
    assert (context.getQueueFlags(0), context.getQueueFamily(0), context.getQueueFlags(1)) == (7, 5, 0)
    # the statics answer alike on the class and an object, and their properties with them
    assert kv.VKContext.getInstanceProcAddress() == context.getInstanceProcAddress() == context.instance_proc_address == TOP
    assert kv.VKContext.getDeviceProcAddress() == context.device_proc_address == 0
    # the engine object is the generic context's, created, with the view's API
    generic = context.getContext()
    assert generic.isCreated() == 1 and generic.getPlatform() == kv.PlatformVK
    assert kv.VKContext(generic).device == 4
    # getDevice here is the native device, not an upcast
    assert type(context.getDevice()) is int
    for name in ("instance", "device", "instance_proc_address"):
        with pytest.raises(AttributeError):
            setattr(context, name, 1)


def test_vulkan_context_create_hides_the_generic_create(kv):
    context = kv.VKContext()
    with pytest.raises(TypeError):
        context.create()
    assert kv.Context.create(context) == 1 and context.getContext().isCreated() == 1
    assert context.instance == 0


def test_vulkan_statics_reach_the_engine(kv, journal):
    kv.VKContext.addContextExtension("VK_KHR_surface")
    kv.VKContext().addAdapterExtension(name="VK_KHR_swapchain")
    kv.VKContext.addAdapterFeatures(features=0x40)
    kv.VKContext.getProcAddress("vkQueueSubmit")
    assert journal.entries() == ["VKContext::addContextExtension(VK_KHR_surface)", "VKContext::addAdapterExtension(VK_KHR_swapchain)",
                                 "VKContext::addAdapterFeatures(0x40)", "VKContext::getProcAddress(vkQueueSubmit)"]


def test_vulkan_surface_takes_exactly_a_vulkan_context(kv):
    context = kv.VKContext()
    context.create(1, 0, 2, 3, 9, 0)
    surface = kv.VKSurface(context)
    assert (surface.instance, surface.adapter, surface.device, surface.family) == (1, 2, 3, 9)
    assert surface.getSurface().getPlatform() == kv.PlatformVK
    refused = "VKSurface::VKSurface(): unknown arguments:\n(void)\n(VKContext context)\n"
    for other in (kv.GLContext(), kv.Context(), None, (context,)):
        with pytest.raises(TypeError) as error:
            kv.VKSurface(other)
        assert str(error.value) == refused
    with pytest.raises(TypeError) as error:
        kv.VKSurface(context, context)
    assert str(error.value) == refused
    # keywords alone take (void)
    assert kv.VKSurface(context=context).instance == 0


def test_vulkan_surface_setters_round_trip(kv):
    surface = kv.VKSurface()
    pairs = [("ColorImage", "color_image", 1), ("DepthImage", "depth_image", HIGH), ("ColorImageView", "color_image_view", TOP),
             ("DepthImageView", "depth_image_view", 4), ("RenderPass", "render_pass", -1), ("Framebuffer", "framebuffer", 6)]
    for name, prop, value in pairs:
        getattr(surface, "set" + name)(value)
    for name, prop, value in pairs:
        assert getattr(surface, "get" + name)() == getattr(surface, prop) == value % 2**64, name
    surface.setRenderPass(render_pass=0)
    assert surface.render_pass == 0
    # the native formats of the surface's formats
    assert (surface.getColorPixelFormat(), surface.color_pixel_format) == (37, 37)
    assert (surface.getDepthPixelFormat(), surface.depth_pixel_format) == (126, 126)


def test_vulkan_device_forms(kv):
    context = kv.VKContext()
    context.create(1, 0, 2, 3, 9, 0)
    for made in (kv.VKDevice(context), kv.VKDevice(kv.VKSurface(context))):
        assert made.isValidPtr() and (made.instance, made.adapter, made.vk_device, made.family) == (1, 2, 3, 9)
        assert type(made.getDevice()) is kv.Device
    # a context of another API, or a window, gives a device without Vulkan objects
    for source in (kv.Context(), kv.GLContext(), kv.Window()):
        made = kv.VKDevice(source)
        assert made.vk_device == 0
    refused = "VKDevice::VKDevice(): unknown arguments:\n(void)\n(Context context)\n(Surface surface)\n(Window window)\n"
    device = kv.VKDevice()
    for args, kwargs in (((None,), {}), ((3,), {}), ((device,), {"context": context})):
        with pytest.raises(TypeError) as error:
            kv.VKDevice(*args, **kwargs)
        assert str(error.value) == refused
    assert kv.VKDevice(context=context).vk_device == 0


def test_vulkan_device_waits_pass_their_values(kv, journal):
    device = kv.VKDevice()
    assert device.waitVKFence(HIGH, -1, 2**31 - 1) == 0
    assert device.waitVKFence(fence=-1, timeout=2**64 + 3, reset=False) == 0    # "K" takes the timeout modulo 2^64
    device.waitSemaphore(semaphore=TOP, mask=-1)
    device.signalSemaphore(0)
    assert journal.entries() == ["VKDevice::waitVKFence(%#x, %d, 1)" % (HIGH, TOP), "VKDevice::waitVKFence(%#x, 3, 0)" % TOP,
                                 "VKDevice::waitSemaphore(%#x, %d)" % (TOP, 2**32 - 1), "VKDevice::signalSemaphore(0)"]


def test_vulkan_device_records_of_buffers_and_textures(kv):
    device = kv.VKDevice()
    buffer, texture = kv.VKBuffer(), kv.VKTexture()
    assert device.setBufferAccess(buffer, -1) is None
    assert buffer.getBufferAccess() == buffer.buffer_access == 2**32 - 1
    device.setTextureLayout(texture=texture, layout=5)
    assert texture.getTextureLayout() == texture.texture_layout == 5
    # any buffer of the family is taken; only a Vulkan one has the record
    for other in (kv.Buffer(), kv.FUBuffer(), kv.GLBuffer()):
        assert device.setBufferAccess(other, 3) is None
    for wrong in ((kv.Texture(), 1), (buffer,), (buffer, "1")):
        with pytest.raises(TypeError) as error:
            device.setBufferAccess(*wrong)
        assert str(error.value) == text("VKDevice::setBufferAccess", "(Buffer buffer, uint32_t access) -> void")
    with pytest.raises(TypeError) as error:
        device.setTextureLayout(buffer, 1)
    assert str(error.value) == text("VKDevice::setTextureLayout", "(Texture texture, uint32_t layout) -> void")


def test_vulkan_buffer_create_round_trips(kv):
    buffer = kv.VKBuffer()
    assert buffer.create(kv.Buffer.FlagStorage, 256, HIGH, -1) == 1
    assert buffer.getVKBuffer() == buffer.vk_buffer == HIGH
    assert buffer.getBufferAccess() == buffer.buffer_access == 2**32 - 1
    # the generic buffer was created with the size, and the generic create stays reachable
    assert buffer.getSize() == 256 and kv.Buffer.getSize(buffer) == 256
    assert kv.Buffer.create(buffer, kv.Buffer.FlagStorage, 16) == 1 and buffer.getSize() == 16
    assert buffer.create(size=32, flags=0, access=1, buffer=2) == 1 and buffer.vk_buffer == 2
    for name in ("getBufferView", "getBufferAddress", "getSharedPtr", "getInteropHandle"):
        assert getattr(buffer, name)() == 0


def test_vulkan_texture_create_defaults_and_keywords(kv, journal):
    texture = kv.VKTexture()
    calls = [((kv.Texture.Type2D, 37, 5, 1), {}, "VKTexture::create(1, 37, 0x5, 1, 0, 0)"),
             ((kv.Texture.Type2D, 37, 5, 1), {"flags": 8}, "VKTexture::create(1, 37, 0x5, 1, 8, 0)"),
             ((kv.Texture.Type3D, 44, HIGH, 2, 4), {"texture_format": kv.FormatRGBAu8n},
              "VKTexture::create(2, 44, %#x, 2, 4, %d)" % (HIGH, kv.FormatRGBAu8n))]
    for args, kwargs, entry in calls:
        journal.clear()
        assert texture.create(*args, **kwargs) == 1
        assert journal.entries() == [entry]
    assert (texture.getVKTexture(), texture.vk_texture, texture.getPixelFormat(), texture.pixel_format) == (HIGH, HIGH, 44, 44)
    assert texture.getTextureLayout() == texture.texture_layout == 2
    assert texture.getTextureView() == texture.texture_view == 0


def test_vulkan_texture_range_of_a_slice(kv):
    texture = kv.VKTexture()
    assert texture.create(kv.Texture.TypeCube, 37, 5, 1, 0, kv.FormatRGBAu8n) == 1
    record = (ctypes.c_uint32 * 6)(*([0] * 5 + [0xdeadbeef]))
    slice = kv.Slice(kv.Layer(1, 1), kv.Face(2, 3), kv.Mipmap(1, 2))
    assert texture.getTextureRange(ctypes.addressof(record), slice) is None
    # colour aspect, base level, levels, base layer (a cube's faces are layers), layers; nothing past them
    assert list(record) == [1, 1, 2, 8, 3, 0xdeadbeef]
    texture.getTextureRange(range=ctypes.addressof(record), slice=kv.Slice())
    assert list(record)[:5] == [1, 0, 1, 0, 1]
    # 0 is the null pointer, where nothing is written
    assert texture.getTextureRange(0, slice) is None
    refused = text("VKTexture::getTextureRange", VK_RANGE)
    for args in ((ctypes.addressof(record), (0, 1)), (ctypes.addressof(record), kv.Region()),
                 (ctypes.addressof(record),), ("1", slice)):
        with pytest.raises(TypeError) as error:
            texture.getTextureRange(*args)
        assert str(error.value) == refused


def test_vulkan_recorders_name_their_command_buffer_apart(kv, journal):
    command, compute = kv.VKCommand(), kv.VKCompute()
    assert type(command.getCommand()) is kv.Command and command.getCommand().getInternalPtr() == command.getInternalPtr()
    assert command.getVKCommand() == command.vk_command == 0
    assert type(compute.getCommand()) is int and compute.command == 0
    assert type(compute.getCompute()) is kv.Compute
    for recorder in (command, compute):
        for name in ("sampler", "image", "buffer", "tracing", "texel"):
            assert getattr(recorder, "get%sDescriptor" % name.title())() == getattr(recorder, name + "_descriptor") == 0
    assert command.update() is None and compute.update() is None
    assert journal.entries()[-2:] == ["VKCommand::update()", "VKCompute::update()"]
    with pytest.raises(TypeError):
        kv.VKCommand(kv.Compute())


def test_vulkan_tracing_shader_fence_and_target(kv):
    tracing = kv.VKTracing()
    first, second = tracing.getTracingBuffer(), tracing.tracing_buffer
    assert type(first) is kv.Buffer and type(second) is kv.Buffer and first is not second
    assert (tracing.build_geometry_info, tracing.build_size_info, tracing.acceleration_structure) == (0, 0, 0)
    assert kv.VKShader().getModule() == kv.VKShader().module == 0
    fence = kv.VKFence()
    assert (fence.vk_fence, fence.semaphore, fence.shared_handle) == (0, 0, 0)
    assert type(fence.getFence()) is kv.Fence
    target = kv.VKTarget()
    assert (target.getRenderPass(), target.render_pass, target.getFramebuffer(), target.framebuffer) == (0, 0, 0, 0)


# ---- OpenGL and OpenGL ES

def gl_rows(api):
    return [
        (api + "Buffer", "create", (0, 0x8892, 7), {}, 1),
        (api + "Buffer", "create", (0, 0x8892, 0), {}, 0),         # no buffer name
        (api + "Buffer", "create", (0, 0x8892), {}, text(api + "Buffer::create", "(Buffer.Flags flags, uint32_t target, uint32_t buffer_id) -> bool")),
        (api + "Context", "create", (HIGH,), {}, 1),
        (api + "Context", "create", (0,), {}, 0),                  # no native context
        (api + "Context", "create", (), {}, text(api + "Context::create", "(void* context) -> bool")),
        (api + "Context", "getProcAddress", ("glClear",), {}, 0),
        (api + "Context", "getProcAddress", (b"glClear",), {}, text(api + "Context::getProcAddress", "(const char* name) -> void*")),
        (api + "Context", "error", (0,), {}, 0),
        (api + "Context", "error", (0x500,), {}, 1),
        (api + "Context", "error", ("0",), {}, text(api + "Context::error", "(uint32_t result) -> bool")),
        (api + "Context", "check", (), {}, 0),
        (api + "Shader", "attachShader", (3,), {}, 0),              # no program is linked here
        (api + "Shader", "attachShader", (), {}, text(api + "Shader::attachShader", "(uint32_t program_id) -> bool")),
        (api + "Surface", "setColorTextureID", (-1,), {}, None),
        (api + "Surface", "setFramebufferID", (None,), {}, text(api + "Surface::setFramebufferID", "(uint32_t framebuffer_id) -> void")),
        (api + "Texture", "create", (0xde1, 9), {}, 1),
        (api + "Texture", "create", (0xde1, 0), {}, 0),             # no texture name
        (api + "Texture", "create", (0xde1,), {}, text(api + "Texture::create", "(uint32_t target, uint32_t texture_id, Texture.Flags flags, Format format) -> bool")),
    ]


@table(gl_rows("GL") + gl_rows("GLES"))
def test_opengl_calls(case):
    run(case)


@pytest.mark.parametrize("api", ["GL", "GLES"])
def test_opengl_context(kv, api):
    context = getattr(kv, api + "Context")()
    lower = api.lower()
    assert context.create(context=HIGH) == 1
    assert getattr(context, "get%sContext" % api)() == getattr(context, lower + "_context") == HIGH
    assert getattr(context, lower + "_display") == getattr(context, lower + "_config") == 0
    assert context.getContext().isCreated() == 1 and context.getPlatform() == getattr(kv, "Platform" + api)
    with pytest.raises(TypeError):
        context.check(1)
    # the visual and the native surface are the desktop interface's only
    own = [name for name in vars(type(context)) if not name.startswith("__")]
    visual = ["getGLVisual", "getGLSurface", "gl_visual", "gl_surface"]
    if api == "GL":
        assert all(name in own for name in visual)
        assert own[-5:] == ["gl_display", "gl_visual", "gl_config", "gl_surface", "gl_context"]
    else:
        assert not any(hasattr(context, name) for name in visual + ["getGLESVisual", "gles_visual", "getGLESSurface", "gles_surface"])
        assert own[-3:] == ["gles_display", "gles_config", "gles_context"]


@pytest.mark.parametrize("api", ["GL", "GLES"])
def test_opengl_surface(kv, api):
    context_class, surface_class = getattr(kv, api + "Context"), getattr(kv, api + "Surface")
    context = context_class()
    context.create(0x99)
    surface = surface_class(context)
    assert surface.getContext() == surface.context == 0x99
    for name, prop, value in (("ColorTextureID", "color_texture_id", 2**32 - 1), ("DepthTextureID", "depth_texture_id", 4),
                              ("FramebufferID", "framebuffer_id", 5)):
        getattr(surface, "set" + name)(value)
        assert getattr(surface, "get" + name)() == getattr(surface, prop) == value
    with pytest.raises(AttributeError):
        surface.color_texture_id = 1
    assert surface.getColorInternalFormat() == surface.color_internal_format == 0x8058        # GL_RGBA8
    assert surface.getDepthInternalFormat() == surface.depth_internal_format == 0x8cac        # GL_DEPTH_COMPONENT32F
    other = "GLES" if api == "GL" else "GL"
    refused = "%sSurface::%sSurface(): unknown arguments:\n(void)\n(%sContext context)\n" % (api, api, api)
    for wrong in (getattr(kv, other + "Context")(), kv.Context(), 5):
        with pytest.raises(TypeError) as error:
            surface_class(wrong)
        assert str(error.value) == refused
    assert surface_class(kv.Surface()).isValidPtr() is False      # the cast form: a surface of no API


@pytest.mark.parametrize("api", ["GL", "GLES"])
def test_opengl_resources_round_trip(kv, api, journal):
    texture = getattr(kv, api + "Texture")()
    assert texture.create(target=0xde1, texture_id=9, format=kv.FormatRGBAf16) == 1
    assert journal.entries() == ["%sTexture::create(3553, 9, 0, %d)" % (api, kv.FormatRGBAf16)]
    assert (texture.target, texture.texture_id, texture.internal_format) == (0xde1, 9, 0x881a)     # GL_RGBA16F
    assert (texture.getTarget(), texture.getTextureID(), texture.getInternalFormat()) == (0xde1, 9, 0x881a)
    buffer = getattr(kv, api + "Buffer")()
    assert buffer.create(kv.Buffer.FlagNone, -1, 7) == 1
    assert (buffer.getTarget(), buffer.target, buffer.getBufferID(), buffer.buffer_id) == (2**32 - 1, 2**32 - 1, 7, 7)
    # the generic create stays reachable
    assert kv.Buffer.create(buffer, kv.Buffer.FlagNone, 16) == 1 and buffer.getSize() == 16


# ---- WebGPU

WG_LINE = "(WGPUInstance instance, WGPUAdapter adapter, WGPUDevice device) -> bool"
WG_ROWS = [
    ("WGContext", "open", (1, 2, 3), {}, 1),
    ("WGContext", "open", (), {"instance": HIGH, "adapter": TOP, "device": -1}, 1),
    ("WGContext", "open", (1, 0, 3), {}, 0),
    ("WGContext", "open", (1, 2), {}, text("WGContext::open", WG_LINE)),
    ("WGContext", "open", (1, 2, None), {}, text("WGContext::open", WG_LINE)),
    ("WGContext", "create", (1, 2, 3), {}, 1),
    ("WGContext", "create", (1, 2, 0), {}, 0),
    ("WGContext", "create", (), {}, text("WGContext::create", WG_LINE)),
    ("WGContext", "create", (1, 2), {}, text("WGContext::create", WG_LINE)),
    ("WGContext", "create", (1, 2, 3), {"device": 3}, text("WGContext::create", WG_LINE)),
]


@table(WG_ROWS)
def test_webgpu_calls(case):
    run(case)


def test_webgpu_context(kv, journal):
    context = kv.WGContext()
    # open is static: the class and an object answer alike
    assert kv.WGContext.open(1, 2, 3) == context.open(instance=1, adapter=2, device=3) == 1
    assert journal.entries() == ["WGContext::open(0x1, 0x2, 0x3)"] * 2
    assert context.create(HIGH, 2, 3) == 1
    assert (context.getInstance(), context.instance, context.getAdapter(), context.adapter) == (HIGH, HIGH, 2, 2)
    assert context.getDevice() == context.device == 3
    assert context.getContext().isCreated() == 1
    # the generic creation on the upcast
    fresh = kv.WGContext()
    assert fresh.getContext().create() == 0      # no WebGPU here
    assert fresh.instance == 0


# ---- where the generic class is taken

def test_views_stand_where_their_generic_class_does(kv):
    vk, gl, gles = kv.VKBuffer(), kv.GLBuffer(), kv.GLESBuffer()
    vk.create(kv.Buffer.FlagStorage, 64, 1, 0)
    # generic methods act on the view's object
    assert kv.Buffer.getSize(vk) == vk.getSize() == 64 and kv.Buffer.isCreated(gl) == 0
    fused = kv.FUBuffer([vk, gl, gles])
    assert [fused.getBuffer(i).getInternalPtr() for i in range(3)] == [vk.getInternalPtr(), gl.getInternalPtr(), gles.getInternalPtr()]
    # a view built over the fused object's member shares the member
    assert kv.VKBuffer(fused.getBuffer(0)).vk_buffer == 1
    assert kv.GLBuffer(fused.getBuffer(0)).isValidPtr() is False
    for context in (kv.VKContext(), kv.GLContext(), kv.WGContext()):
        device = kv.Device(context)
        assert device.isValidPtr() == (context.getPlatform() == kv.PlatformVK)
    # a device's buffer methods take the views: the engine works on their objects
    other = kv.VKBuffer()
    other.create(kv.Buffer.FlagStorage, 64, 2, 0)
    assert kv.Device().copyBuffer(vk, 0, other, 0, 64) == 1
    assert kv.Device().copyBuffer(buffer=vk, dest_offset=0, src=fused, src_offset=0, size=4) == 0   # nothing created
    del fused
    gc.collect()
    assert vk.getCountPtr() == 1
