"""The CUDA and HIP views: their own members as a table of calls and their results or exact errors,
what the twins share and where they differ, and the statics reaching the engine."""
import pytest

from backend_calls import run, table, text

TWINS = ["CU", "HIP"]
NAME = "(const char* name) -> void*"
ERROR = "(uint32_t result) -> bool"


def rows(api, level):
    context = api + "Context"
    return [
        (context, "getProcAddress", ("cuInit",), {}, 0),
        (context, "getProcAddress", (), {"name": "cuMemAlloc"}, 0),
        (context, "getProcAddress", (None,), {}, text(context + "::getProcAddress", NAME)),
        (context, "getProcAddress", (5,), {}, text(context + "::getProcAddress", NAME)),
        (context, "getProcAddress", ("cu\0Init",), {}, text(context + "::getProcAddress", NAME)),
        (context, "getProcAddress", (b"cuInit",), {}, text(context + "::getProcAddress", NAME)),
        (context, "getProcAddress", ("a", "b"), {}, text(context + "::getProcAddress", NAME)),
        (context, "error", (0,), {}, 0),
        (context, "error", (1,), {}, 1),
        (context, "error", (), {"result": 2**32 - 1}, 1),
        (context, "error", (-1,), {}, 1),                   # taken modulo 2^32
        (context, "error", (2**32,), {}, 0),
        (context, "error", (), {}, text(context + "::error", ERROR)),
        (context, "error", ("0",), {}, text(context + "::error", ERROR)),
        (context, "error", (1.0,), {}, text(context + "::error", ERROR)),
        (api + "Texture", "getTextureLevel", (0,), {}, 0),   # a texture not created has no level
        (api + "Texture", "getTextureLevel", (-1,), {}, 0),
        (api + "Texture", "getTextureLevel", (), {"index": 2}, 0),
        (api + "Texture", "getTextureLevel", ("0",), {}, text(api + "Texture::getTextureLevel", "(uint32_t index) -> " + level)),
        (api + "Texture", "getTextureLevel", (), {}, text(api + "Texture::getTextureLevel", "(uint32_t index) -> " + level)),
        (api + "Texture", "getTextureLevel", (0, 1), {}, text(api + "Texture::getTextureLevel", "(uint32_t index) -> " + level)),
    ]


@table(rows("CU", "CUarray") + rows("HIP", "void*"))
def test_compute_calls(case):
    run(case)


# (class, [(method, property)]) in table order, per API
OWN = {
    "CU": {
        "Buffer": [("getBufferPtr", "buffer_ptr"), ("getBufferData", "buffer_data"), ("getBufferEvent", "buffer_event"),
                   ("getArrayFormat", "array_format"), ("getArrayChannels", "array_channels"), ("getSharedMemory", "shared_memory")],
        "Context": [("getDevice", "device"), ("getCUContext", "cu_context"), ("getStream", "stream")],
        "Shader": [("getModule", "module"), ("getFunction", "function")],
        "Texture": [("getArrayFormat", "array_format"), ("getArrayChannels", "array_channels"), ("getSharedMemory", "shared_memory")],
    },
    "HIP": {
        "Buffer": [("getBufferPtr", "buffer_ptr"), ("getBufferData", "buffer_data"), ("getBufferEvent", "buffer_event"),
                   ("getArrayFormat", "array_format"), ("getArrayChannels", "array_channels"), ("getSharedMemory", "shared_memory")],
        "Context": [("getDevice", "device"), ("getHIPContext", "hip_context"), ("getStream", "stream")],
        "Shader": [("getModule", "module"), ("getFunction", "function")],
        "Texture": [("getTextureArray", "texture_array"), ("getChannelFormat", "channel_format")],
    },
}
# the own methods without property, and where they stand
EXTRA = {"Context": (3, ["getProcAddress", "error"]), "Texture": (0, ["getTextureLevel"])}
CASES = [(api, kind) for api in TWINS for kind in OWN[api]]


@pytest.mark.parametrize("api,kind", CASES, ids=["%s%s" % case for case in CASES])
def test_compute_tables_and_accessors(kv, api, kind):
    cls = getattr(kv, api + kind)
    own = [name for name in vars(cls) if not name.startswith("__")]
    methods = [method for method, _ in OWN[api][kind]]
    properties = [prop for _, prop in OWN[api][kind]]
    # every own method after the pointer methods and the upcast, then the properties, in order
    place, extra = EXTRA.get(kind, (0, []))
    if api == "HIP" and kind == "Texture":
        place = 1
    expected = methods[:place] + extra + methods[place:]
    assert own[12:] == expected + properties
    view = cls()
    for method, prop in OWN[api][kind]:
        value = getattr(view, method)()
        assert type(value) is int and value == getattr(view, prop) == 0, method
        with pytest.raises(AttributeError):
            setattr(view, prop, 1)
        with pytest.raises(TypeError):
            getattr(view, method)(1)


def test_compute_twins_differ_where_their_interfaces_do(kv):
    for name in ("getTextureArray", "getChannelFormat", "texture_array", "channel_format"):
        assert not hasattr(kv.CUTexture, name)
    for name in ("getArrayFormat", "getArrayChannels", "getSharedMemory", "array_format", "shared_memory"):
        assert not hasattr(kv.HIPTexture, name)
    assert not hasattr(kv.CUContext, "hip_context") and not hasattr(kv.HIPContext, "cu_context")
    for api in TWINS:
        # the statics take no object: the class and an object answer alike
        context = getattr(kv, api + "Context")
        assert isinstance(vars(context)["error"], staticmethod) and isinstance(vars(context)["getProcAddress"], staticmethod)
        assert context.error(3) == context().error(3) == 1


@pytest.mark.parametrize("api", TWINS)
def test_compute_statics_reach_the_engine(kv, journal, api):
    context = getattr(kv, api + "Context")
    context.getProcAddress("cuModuleLoad")
    context().getProcAddress(name="x" * 300)
    assert journal.entries() == ["%sContext::getProcAddress(cuModuleLoad)" % api, "%sContext::getProcAddress(%s)" % (api, "x" * 300)]


@pytest.mark.parametrize("api", TWINS)
def test_compute_views_use_the_generic_create(kv, api):
    buffer = getattr(kv, api + "Buffer")()
    # no create of their own: the generic one acts on the view's object
    assert "create" not in vars(type(buffer))
    assert buffer.create(kv.Buffer.FlagStorage, 64) == 1 and buffer.getSize() == 64
    assert buffer.getBufferPtr() == buffer.buffer_data == 0
    context = getattr(kv, api + "Context")()
    assert context.create() == 0 and context.getPlatform() == getattr(kv, "Platform" + api)
    assert context.getDevice() == 0 and type(context.getContext()) is kv.Context


def test_compute_cast_shares_only_its_interface(kv):
    cu = kv.CUBuffer()
    assert kv.CUBuffer(cu.getBuffer()).getInternalPtr() == cu.getInternalPtr()
    assert kv.HIPBuffer(cu).isValidPtr() is False
    hip = kv.HIPTexture()
    assert kv.CUTexture(hip).getTextureLevel(0) == 0
    assert str(kv.CUBuffer()).startswith("CUBuffer Valid: 1; Owner: 1; Const: 0; Count: 1; Internal: ")
