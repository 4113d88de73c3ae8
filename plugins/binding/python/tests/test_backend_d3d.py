"""The Direct3D 12 and Direct3D 11 views: each API's own members as a table of calls and their
results or exact errors, what create and the setters keep for the getters, and the casts between
these views and their generic classes. What every view shares is in test_backends.py."""
import pytest

import kalvorend
from backend_calls import HIGH, TOP, run, table, text

U32 = 2**32 - 1

# ---- Direct3D 12

D12_CONTEXT = "(ID3D12Device* device, ID3D12CommandQueue* queue) -> bool"
D12_BUFFER = "(Buffer.Flags flags, ID3D12Resource* buffer, uint32_t state) -> bool"
D12_TEXTURE = "(Texture.Type type, ID3D12Resource* texture, uint32_t state, Texture.Flags flags, Format format) -> bool"
D12_SET_BUFFER = "(Buffer buffer, uint32_t state) -> void"
D12_SET_TEXTURE = "(Texture texture, uint32_t state) -> void"

D3D12_ROWS = [
    ("D3D12Context", "create", (1, 2), {}, 1),
    ("D3D12Context", "create", (), {"device": HIGH, "queue": -1}, 1),
    ("D3D12Context", "create", (0, 2), {}, 0),                   # no device
    ("D3D12Context", "create", (1, 0), {}, 0),                   # no queue
    ("D3D12Context", "create", (), {}, text("D3D12Context::create", D12_CONTEXT)),
    ("D3D12Context", "create", (1,), {}, text("D3D12Context::create", D12_CONTEXT)),
    ("D3D12Context", "create", (1, None), {}, text("D3D12Context::create", D12_CONTEXT)),
    ("D3D12Context", "create", (1, 2**64), {}, text("D3D12Context::create", D12_CONTEXT)),
    ("D3D12Context", "create", (1, 2), {"queue": 2}, text("D3D12Context::create", D12_CONTEXT)),
    ("D3D12Context", "getProcAddress", ("D3D12CreateDevice",), {}, 0),
    ("D3D12Context", "getProcAddress", (None,), {}, text("D3D12Context::getProcAddress", "(const char* name) -> void*")),
    ("D3D12Context", "getProcAddress", ("a\0b",), {}, text("D3D12Context::getProcAddress", "(const char* name) -> void*")),
    ("D3D12Context", "error", (0,), {}, 0),
    ("D3D12Context", "error", (1,), {}, 0),                       # S_FALSE is no error
    ("D3D12Context", "error", (0x80004005,), {}, 1),              # E_FAIL
    ("D3D12Context", "error", (-2147467259,), {}, 1),             # E_FAIL as a signed HRESULT, taken modulo 2^32
    ("D3D12Context", "error", (2**32,), {}, 0),
    ("D3D12Context", "error", ("0",), {}, text("D3D12Context::error", "(uint32_t result) -> bool")),
    ("D3D12Device", "setBufferState", (kalvorend.Buffer(), 1), {}, None),
    ("D3D12Device", "setBufferState", (kalvorend.Texture(), 1), {}, text("D3D12Device::setBufferState", D12_SET_BUFFER)),
    ("D3D12Device", "setBufferState", (None, 1), {}, text("D3D12Device::setBufferState", D12_SET_BUFFER)),
    ("D3D12Device", "setBufferState", (kalvorend.Buffer(),), {}, text("D3D12Device::setBufferState", D12_SET_BUFFER)),
    ("D3D12Device", "setTextureState", (kalvorend.Buffer(), 1), {}, text("D3D12Device::setTextureState", D12_SET_TEXTURE)),
    ("D3D12Device", "setTextureState", (), {"texture": kalvorend.Texture(), "state": 2}, None),
    ("D3D12Surface", "setSwapChain", (0,), {}, None),
    ("D3D12Surface", "setSwapChain", (None,), {}, text("D3D12Surface::setSwapChain", "(IDXGISwapChain* swap_chain) -> void")),
    ("D3D12Surface", "setRenderTarget", (2**64,), {}, text("D3D12Surface::setRenderTarget", "(ID3D12Resource* render_target) -> void")),
    ("D3D12Surface", "setDepthStencilView", (1.0,), {}, text("D3D12Surface::setDepthStencilView", "(size_t depth_stencil_view) -> void")),
    ("D3D12Surface", "setRenderTargetView", (), {"view": 1}, text("D3D12Surface::setRenderTargetView", "(size_t render_target_view) -> void")),
    ("D3D12Buffer", "create", (1, 7, 4), {}, 1),
    ("D3D12Buffer", "create", (), {"flags": 0, "buffer": TOP, "state": -1}, 1),
    ("D3D12Buffer", "create", (1, 0, 4), {}, 0),                  # no resource
    ("D3D12Buffer", "create", (1, 7), {}, text("D3D12Buffer::create", D12_BUFFER)),
    ("D3D12Buffer", "create", (1, None, 4), {}, text("D3D12Buffer::create", D12_BUFFER)),
    ("D3D12Buffer", "setBufferState", (), {}, text("D3D12Buffer::setBufferState", "(uint32_t state) -> void")),
    ("D3D12Buffer", "setBufferState", (1.5,), {}, text("D3D12Buffer::setBufferState", "(uint32_t state) -> void")),
    ("D3D12Buffer", "getBufferAddress", (), {}, 0),
    ("D3D12Texture", "create", (1, 7, 0), {}, 1),
    ("D3D12Texture", "create", (1, 0, 0), {}, 0),                 # no resource
    ("D3D12Texture", "create", (0, 7, 0), {}, 0),                 # no type
    ("D3D12Texture", "create", (1, 7, 0, 0, 10**6), {}, 0),       # no such format
    ("D3D12Texture", "create", (1, 7), {}, text("D3D12Texture::create", D12_TEXTURE)),
    ("D3D12Texture", "create", (1, 7, 0), {"texture_format": 1}, text("D3D12Texture::create", D12_TEXTURE)),
    ("D3D12Texture", "setTextureState", ("1",), {}, text("D3D12Texture::setTextureState", "(uint32_t state) -> void")),
    ("D3D12Tracing", "getGeometryDesc", (0,), {}, 0),
    ("D3D12Tracing", "getGeometryDesc", (), {}, text("D3D12Tracing::getGeometryDesc", "(uint32_t index) -> void*")),
    ("D3D12Tracing", "getGeometryDesc", (0,), {"slot": 0}, text("D3D12Tracing::getGeometryDesc", "(uint32_t index) -> void*")),
    ("D3D12Tracing", "getGeometryDesc", (0.0,), {}, text("D3D12Tracing::getGeometryDesc", "(uint32_t index) -> void*")),
    ("D3D12Command", "update", (), {}, None),
    ("D3D12Compute", "update", (), {}, None),
    ("D3D12Compute", "getCommand", (), {}, 0),
    ("D3D12Kernel", "getRootSignature", (), {}, 0),
    ("D3D12Pipeline", "getRootSignature", (), {}, 0),
    ("D3D12Traversal", "getRootSignature", (), {}, 0),
    ("D3D12Shader", "getShaderBlob", (), {}, 0),
    ("D3D12Target", "getRenderTargetViews", (), {}, 0),
    ("D3D12Target", "getDepthStencilView", (), {}, 0),
]


@table(D3D12_ROWS)
def test_direct3d12_calls(case):
    run(case)


# ---- Direct3D 11

D11_BUFFER = "(Buffer.Flags flags, ID3D11Buffer* buffer) -> bool"
D11_TEXTURE = "(Texture.Type type, ID3D11Texture2D* texture, Texture.Flags flags, Format format) -> bool"

D3D11_ROWS = [
    ("D3D11Buffer", "create", (1, 7), {}, 1),
    ("D3D11Buffer", "create", (), {"flags": -1, "buffer": HIGH}, 1),
    ("D3D11Buffer", "create", (1, 0), {}, 0),                     # no buffer
    ("D3D11Buffer", "create", (1,), {}, text("D3D11Buffer::create", D11_BUFFER)),
    ("D3D11Buffer", "create", (1, "7"), {}, text("D3D11Buffer::create", D11_BUFFER)),
    ("D3D11Context", "create", (TOP,), {}, 1),
    ("D3D11Context", "create", (0,), {}, 0),                      # no device
    ("D3D11Context", "create", (), {}, text("D3D11Context::create", "(ID3D11Device* device) -> bool")),
    ("D3D11Context", "create", (None,), {}, text("D3D11Context::create", "(ID3D11Device* device) -> bool")),
    ("D3D11Context", "getProcAddress", ("D3D11CreateDevice",), {}, 0),
    ("D3D11Context", "getProcAddress", (b"x",), {}, text("D3D11Context::getProcAddress", "(const char* name) -> void*")),
    ("D3D11Context", "error", (0x80070057,), {}, 1),              # E_INVALIDARG
    ("D3D11Context", "error", (-2147024809,), {}, 1),             # the same, signed
    ("D3D11Context", "error", (0,), {}, 0),
    ("D3D11Context", "error", (), {}, text("D3D11Context::error", "(uint32_t result) -> bool")),
    ("D3D11Surface", "setSwapChain", (0,), {}, None),
    ("D3D11Surface", "setSwapChain", (None,), {}, text("D3D11Surface::setSwapChain", "(IDXGISwapChain* swap_chain) -> void")),
    ("D3D11Surface", "setRenderTarget", (-2**63 - 1,), {}, text("D3D11Surface::setRenderTarget", "(ID3D11Texture2D* render_target) -> void")),
    ("D3D11Surface", "setDepthStencil", (), {}, text("D3D11Surface::setDepthStencil", "(ID3D11Texture2D* depth_stencil) -> void")),
    ("D3D11Surface", "setRenderTargetView", ("1",), {},
     text("D3D11Surface::setRenderTargetView", "(ID3D11RenderTargetView* render_target_view) -> void")),
    ("D3D11Surface", "setDepthStencilView", (1, 2), {},
     text("D3D11Surface::setDepthStencilView", "(ID3D11DepthStencilView* depth_stencil_view) -> void")),
    ("D3D11Texture", "create", (1, 7), {}, 1),
    ("D3D11Texture", "create", (3, 7, 0, 0), {}, 1),
    ("D3D11Texture", "create", (1, 0), {}, 0),                    # no texture
    ("D3D11Texture", "create", (4, 7), {}, 0),                    # no such type
    ("D3D11Texture", "create", (1,), {}, text("D3D11Texture::create", D11_TEXTURE)),
    ("D3D11Texture", "create", (1, 7, 0, 0, 0), {}, text("D3D11Texture::create", D11_TEXTURE)),
    ("D3D11Device", "getD3D11Device", (), {}, 0),
    ("D3D11Device", "getCommand", (), {}, 0),
    ("D3D11Shader", "getD3D11Shader", (), {}, 0),
    ("D3D11Target", "getRenderTargetViews", (), {}, 0),
]


@table(D3D11_ROWS)
def test_direct3d11_calls(case):
    run(case)


# ---- contexts, surfaces and devices

@pytest.mark.parametrize("api, create, natives", [
    ("D3D12", (HIGH, TOP), [("device", "getDevice", HIGH), ("queue", "getQueue", TOP), ("factory", "getFactory", 0),
                            ("command", "getCommand", 0)]),
    ("D3D11", (HIGH,), [("device", "getDevice", HIGH), ("factory", "getFactory", 0), ("d3d11_context", "getD3D11Context", 0)]),
])
def test_context_create_and_the_surface_made_from_it(kv, api, create, natives):
    context_class, surface_class = getattr(kv, api + "Context"), getattr(kv, api + "Surface")
    context = context_class()
    # the generic create is reached through the upcast: no Direct3D here
    assert context.getContext().create() == 0
    assert context.create(*create) == 1
    for prop, getter, value in natives:
        assert getattr(context, prop) == getattr(context, getter)() == value, prop
    generic = context.getContext()
    assert type(generic) is kv.Context and generic.isCreated() == 1 and generic.getPlatform() == getattr(kv, "Platform" + api)
    assert generic.create() == 1                                   # already created
    # a surface over the context holds its device objects
    surface = surface_class(context)
    assert surface.isValidPtr() is True and surface.device == surface.getDevice() == HIGH
    assert surface.getSurface().getPlatform() == getattr(kv, "Platform" + api)
    if api == "D3D12":
        assert surface.queue == TOP
    refused = text("%sSurface::%sSurface" % (api, api), "(void)", "(%sContext context)" % api)
    other = kv.D3D11Context() if api == "D3D12" else kv.D3D12Context()
    for wrong in (other, kv.Context(), kv.VKContext(), None, 5):
        with pytest.raises(TypeError) as error:
            surface_class(wrong)
        assert str(error.value) == refused
    with pytest.raises(TypeError) as error:
        surface_class(context, context)
    assert str(error.value) == refused
    # keywords alone take (void); any surface of the family is a cast
    assert surface_class(context=context).device == 0
    assert surface_class(surface).device == HIGH
    assert surface_class(kv.Surface()).isValidPtr() is False


SURFACE_SETTERS = {
    "D3D12": [("SwapChain", "swap_chain"), ("RenderTarget", "render_target"), ("DepthStencil", "depth_stencil"),
              ("RenderTargetView", "render_target_view"), ("DepthStencilView", "depth_stencil_view")],
    "D3D11": [("SwapChain", "swap_chain"), ("RenderTarget", "render_target"), ("DepthStencil", "depth_stencil"),
              ("RenderTargetView", "render_target_view"), ("DepthStencilView", "depth_stencil_view")],
}


@pytest.mark.parametrize("api", ["D3D12", "D3D11"])
def test_surface_setters_round_trip(kv, api):
    surface = getattr(kv, api + "Surface")()
    pairs = SURFACE_SETTERS[api]
    values = [HIGH, TOP, -1, 2**63, 7]
    for (name, prop), value in zip(pairs, values):
        getattr(surface, "set" + name)(value)
    for (name, prop), value in zip(pairs, values):
        assert getattr(surface, "get" + name)() == getattr(surface, prop) == value % 2**64, name
    # by keyword, and 0 as none
    getattr(surface, "set" + pairs[0][0])(**{pairs[0][1]: 0})
    assert getattr(surface, pairs[0][1]) == 0
    with pytest.raises(AttributeError):
        surface.swap_chain = 1
    # DXGI_FORMAT_R8G8B8A8_UNORM and DXGI_FORMAT_D32_FLOAT for the surface's default formats
    assert (surface.getColorDXGIFormat(), surface.color_dxgi_format) == (28, 28)
    assert (surface.getDepthDXGIFormat(), surface.depth_dxgi_format) == (40, 40)


@pytest.mark.parametrize("api", ["D3D12", "D3D11"])
def test_device_forms(kv, api):
    device_class = getattr(kv, api + "Device")
    context = getattr(kv, api + "Context")()
    context.create(*((1, 2) if api == "D3D12" else (1,)))
    # every Context and Surface of the family and a Window are taken; no Direct3D device is made here
    sources = [context, kv.Context(), kv.VKContext(), kv.D3D11Context(), kv.D3D12Surface(), kv.Surface(), kv.Window()]
    for source in sources:
        made = device_class(source)
        assert type(made) is device_class and made.isValidPtr() is False
    refused = text("%sDevice::%sDevice" % (api, api), "(void)", "(Context context)", "(Surface surface)", "(Window window)")

    class MyContext(kv.Context):
        pass

    for args, kwargs in (((None,), {}), ((3,), {}), ((MyContext(),), {}), ((kv.Buffer(),), {}), ((context,), {"context": context})):
        with pytest.raises(TypeError) as error:
            device_class(*args, **kwargs)
        assert str(error.value) == refused
    assert device_class(window=kv.Window()).isValidPtr() is True         # keywords alone: (void)
    # the cast form: a device of any API
    assert device_class(kv.Device()).isValidPtr() is False
    assert device_class(device_class()).isValidPtr() is True


def test_device_sets_the_state_of_any_family_object(kv):
    device = kv.D3D12Device()
    buffer, texture = kv.D3D12Buffer(), kv.D3D12Texture()
    generic = buffer.getBuffer()
    assert device.setBufferState(generic, -1) is None
    assert kv.D3D12Buffer(generic).getBufferState() == buffer.buffer_state == U32
    device.setBufferState(buffer=buffer, state=2**32)
    assert buffer.getBufferState() == 0
    device.setTextureState(texture.getTexture(), 2**32 + 5)
    assert texture.getTextureState() == texture.texture_state == 5
    # every buffer of the family is taken; only a Direct3D 12 one keeps a state
    vk = kv.VKBuffer()
    for other in (kv.Buffer(), vk, kv.FUBuffer(), kv.D3D11Buffer()):
        assert device.setBufferState(other, 3) is None
    assert kv.D3D12Buffer(vk).isValidPtr() is False

    class MyBuffer(kv.Buffer):
        pass

    with pytest.raises(TypeError) as error:
        device.setBufferState(MyBuffer(), 1)
    assert str(error.value) == text("D3D12Device::setBufferState", D12_SET_BUFFER)
    with pytest.raises(TypeError) as error:
        device.setTextureState(buffer, 1)
    assert str(error.value) == text("D3D12Device::setTextureState", D12_SET_TEXTURE)


# ---- resources

@pytest.mark.parametrize("api", ["D3D12", "D3D11"])
def test_texture_create_defaults_and_keywords(kv, api, journal):
    texture = getattr(kv, api + "Texture")()
    state = (0x80,) if api == "D3D12" else ()
    named_state = {"state": 0x80} if api == "D3D12" else {}
    head = "%sTexture::create(" % api + "%u, %#x" + (", 128" if api == "D3D12" else "") + ", %u, %u)"
    calls = [((kv.Texture.Type2D, 5) + state, {}, head % (1, 5, 0, 0)),
             ((), dict(type=kv.Texture.Type3D, texture=HIGH, format=kv.FormatRGBAf16, **named_state), head % (2, HIGH, 0, kv.FormatRGBAf16)),
             ((kv.Texture.TypeCube, 5) + state + (-1,), {}, head % (3, 5, U32, 0))]
    for args, kwargs, entry in calls:
        journal.clear()
        assert texture.create(*args, **kwargs) == 1
        assert journal.entries() == [entry]
    prop = api.lower() + "_texture"
    assert getattr(texture, "get%sTexture" % api)() == getattr(texture, prop) == 5
    # the DXGI format given, else the texture's own
    texture.create(kv.Texture.Type2D, 5, *state, format=kv.FormatBGRAu8n)
    assert texture.getDXGIFormat() == texture.dxgi_format == 87           # DXGI_FORMAT_B8G8R8A8_UNORM
    plain = getattr(kv, api + "Texture")()
    assert plain.getTexture().create2D(kv.FormatRGBAf32, 4) == 1
    assert plain.dxgi_format == 2                                         # DXGI_FORMAT_R32G32B32A32_FLOAT
    if api == "D3D12":
        assert texture.texture_state == 0x80
        texture.setTextureState(-1)
        assert texture.getTextureState() == U32


def test_direct3d12_buffer_create_round_trips(kv, journal):
    buffer = kv.D3D12Buffer()
    assert buffer.create(kv.Buffer.FlagStorage, HIGH, -1) == 1
    assert journal.entries() == ["D3D12Buffer::create(%u, %#x, %u)" % (kv.Buffer.FlagStorage, HIGH, U32)]
    assert buffer.getD3D12Buffer() == buffer.d3d12_buffer == HIGH
    assert buffer.getBufferState() == buffer.buffer_state == U32
    # an address read back is passed back unchanged
    assert buffer.create(0, buffer.d3d12_buffer, 1) == 1 and buffer.d3d12_buffer == HIGH
    address = buffer.getBufferAddress()
    assert type(address) is int and address == buffer.buffer_address == 0
    for name in ("unordered_access_view", "shader_resource_view", "shared_handle", "interop_handle"):
        assert getattr(buffer, name) == 0
    # the generic create stays reachable
    assert kv.Buffer.create(buffer, kv.Buffer.FlagStorage, 16) == 1 and buffer.getSize() == 16
    buffer.setBufferState(state=2**32 + 1)
    assert buffer.buffer_state == 1
    with pytest.raises(AttributeError):
        buffer.buffer_state = 0


def test_direct3d11_buffer_create_round_trips(kv, journal):
    buffer = kv.D3D11Buffer()
    assert buffer.create(flags=kv.Buffer.FlagVertex, buffer=TOP) == 1
    assert journal.entries() == ["D3D11Buffer::create(%u, %#x)" % (kv.Buffer.FlagVertex, TOP)]
    assert buffer.getD3D11Buffer() == buffer.d3d11_buffer == TOP
    assert (buffer.unordered_access_view, buffer.shader_resource_view, buffer.interop_handle) == (0, 0, 0)


# ---- recorders and tracing

def test_direct3d12_recorders_and_tracing(kv, journal):
    command, compute = kv.D3D12Command(), kv.D3D12Compute()
    assert type(command.getCommand()) is kv.Command and command.getCommand().getInternalPtr() == command.getInternalPtr()
    assert command.getD3D12Command() == command.d3d12_command == 0
    assert type(compute.getCompute()) is kv.Compute and compute.command == 0
    command.update()
    compute.update()
    tracing = kv.D3D12Tracing()
    assert tracing.getGeometryDesc(-1) == 0
    assert journal.entries() == ["D3D12Command::update()", "D3D12Compute::update()", "D3D12Tracing::getGeometryDesc(4294967295)"]
    # one buffer per tracing, each call a new generic object over it
    first, second = tracing.getTracingBuffer(), tracing.tracing_buffer
    assert type(first) is kv.Buffer and type(second) is kv.Buffer and first is not second
    assert first.getInternalPtr() == second.getInternalPtr() != 0
    assert kv.D3D12Buffer(first).isValidPtr() is True
    assert kv.D3D12Tracing().getTracingBuffer().getInternalPtr() != first.getInternalPtr()
    assert (tracing.build_inputs, tracing.prebuild_info, tracing.build_desc, tracing.shader_resource_view) == (0, 0, 0, 0)
    # a tracing that is not there has no buffer
    tracing.destroyPtr()
    assert tracing.getTracingBuffer().isValidPtr() is False


# ---- casts and upcasts

UPCASTS = [
    ("D3D12Buffer", "Buffer"), ("D3D12Command", "Command"), ("D3D12Compute", "Compute"), ("D3D12Context", "Context"),
    ("D3D12Device", "Device"), ("D3D12Kernel", "Kernel"), ("D3D12Pipeline", "Pipeline"), ("D3D12Shader", "Shader"),
    ("D3D12Surface", "Surface"), ("D3D12Target", "Target"), ("D3D12Texture", "Texture"), ("D3D12Tracing", "Tracing"),
    ("D3D12Traversal", "Traversal"), ("D3D11Buffer", "Buffer"), ("D3D11Context", "Context"), ("D3D11Device", "Device"),
    ("D3D11Shader", "Shader"), ("D3D11Surface", "Surface"), ("D3D11Target", "Target"), ("D3D11Texture", "Texture"),
]


@pytest.mark.parametrize("view_name, kind", UPCASTS)
def test_casts_between_views_and_generic_classes(kv, view_name, kind):
    view_class, kind_class = getattr(kv, view_name), getattr(kv, kind)
    view = view_class()
    assert view.isValidPtr() is True and isinstance(view, kind_class) and view.getPlatform() == getattr(kv, "Platform" + view_name[:5])
    generic = getattr(view, "get" + kind)()
    assert type(generic) is kind_class and generic.getInternalPtr() == view.getInternalPtr()
    # back from the generic object, and from another view of it: the same engine object
    for source in (generic, view):
        again = view_class(source)
        assert type(again) is view_class and again.getInternalPtr() == view.getInternalPtr()
    assert view.equalPtr(generic) is True and type(view.clonePtr()) is view_class
    # a generic object of another API gives an empty view
    other = "D3D11" if view_name.startswith("D3D12") else "D3D12"
    foreign = getattr(kv, other + kind)() if hasattr(kv, other + kind) else kind_class()
    assert view_class(foreign).isValidPtr() is False
    assert str(view).startswith(view_name + " Valid: ")


@pytest.mark.parametrize("view_name, wrong", [
    ("D3D12Kernel", "Pipeline"), ("D3D12Command", "Compute"), ("D3D12Traversal", "Tracing"), ("D3D12Buffer", "Texture"),
    ("D3D11Texture", "Buffer"), ("D3D11Shader", "Kernel"), ("D3D12Context", "Device"),
])
def test_casts_refuse_other_kinds(kv, view_name, wrong):
    with pytest.raises(TypeError) as error:
        getattr(kv, view_name)(getattr(kv, wrong)())
    assert str(error.value) == text("%s::%s" % (view_name, view_name), "(void)")


@pytest.mark.parametrize("api", ["D3D12", "D3D11"])
def test_shader_views_cast_a_compiler(kv, api):
    # the cast form: a compiler of the stand-in's API gives an empty view
    view = getattr(kv, api + "Shader")(kv.ShaderCompiler())
    assert type(view) is getattr(kv, api + "Shader") and view.isValidPtr() is False


@pytest.mark.parametrize("api", ["D3D12", "D3D11"])
def test_context_statics_on_the_class(kv, api, journal):
    context_class = getattr(kv, api + "Context")
    assert context_class.getProcAddress(name="CreateDXGIFactory") == context_class().getProcAddress("x") == 0
    assert context_class.error(-1) == context_class.error(result=U32) == 1
    asked = [entry for entry in journal.entries() if "getProcAddress" in entry]
    assert asked == ["%sContext::getProcAddress(CreateDXGIFactory)" % api, "%sContext::getProcAddress(x)" % api]
    # getDevice on a context is the native device, not an upcast
    assert type(context_class().getDevice()) is int
