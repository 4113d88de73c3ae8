"""Texture, TextureTable, Sampler, Query, QueryStatistics and Fence: their tables, the overload each call
reaches (told by the engine's journal where the state cannot tell), what they read back, and the
TypeError texts of refused calls."""
import gc
import struct

import pytest

import kalvorend as kv

from exported import unknown_arguments as unknown

POINTER_METHODS = ["equalPtr", "clonePtr", "clearPtr", "destroyPtr", "acquirePtr", "unacquirePtr",
                   "isValidPtr", "isOwnerPtr", "isConstPtr", "getCountPtr", "getInternalPtr"]
HEAD = ["getPlatform", "getPlatformName", "getIndex", "clear", "isCreated"]

FORMAT_PREDICATES = ["isColorFormat", "isDepthFormat", "isPixelFormat", "isPlainFormat", "isMixedFormat", "isBlockFormat",
                     "isStencilFormat", "isNormFormat", "isSRGBFormat", "isFloatFormat", "isSignedFormat", "isUnsignedFormat",
                     "isIntegerFormat", "isi8Format", "isu8Format", "is8BitFormat", "isi16Format", "isu16Format", "isf16Format",
                     "is16BitFormat", "isi32Format", "isu32Format", "isf32Format", "is32BitFormat", "isi64Format", "isu64Format",
                     "isf64Format", "is64BitFormat", "isBC15Format", "isBC67Format", "isETC2Format", "isASTCFormat"]
FORMAT_SIZES = {"getComponents": "getFormatComponents", "getPixelSize": "getFormatPixelSize", "getBlockSize": "getFormatBlockSize",
                "getBlockWidth": "getFormatBlockWidth", "getBlockHeight": "getFormatBlockHeight"}

# the method table after the pointer methods, and the properties, in registration order
TABLES = {
    "Texture": (HEAD + ["setName", "getName", "create", "create2D", "create3D", "createCube", "getType", "getTypeName",
                        "is2DType", "is3DType", "isCubeType", "getFormat", "getFormatName"] + FORMAT_PREDICATES
                + list(FORMAT_SIZES) + ["getFlags", "hasFlag", "hasFlags", "getFlagsName", "getMultisample", "hasMultisample",
                                        "getWidth", "getHeight", "getDepth", "getFaces", "getLayers", "getMipmaps", "findMipmap",
                                        "hasFaces", "hasLayers", "hasMipmaps", "getSize", "getRegion", "getSlice", "getTileWidth",
                                        "getTileHeight", "getTileDepth", "getTileMipmaps", "getTileSize", "getDescription",
                                        "getMemory"],
                ["platform", "platform_name", "index", "name", "type", "format", "format_name", "components", "pixel_size",
                 "block_size", "block_width", "block_height", "flags", "flags_name", "multisample", "width", "height", "depth",
                 "faces", "layers", "mipmaps", "size", "region", "slice", "tile_width", "tile_height", "tile_depth",
                 "tile_mipmaps", "tile_size", "description", "memory"]),
    "TextureTable": (HEAD + ["setName", "getName", "create", "getType", "getTypeName", "getSize", "get", "isOwner", "getMemory"],
                     ["platform", "platform_name", "index", "name", "type", "type_name", "size", "memory"]),
    "Sampler": (HEAD + ["create", "setParameters", "setFilter", "getFilter", "isPointFilter", "setAnisotropy", "getAnisotropy",
                        "hasAnisotropy", "setWrapMode", "setWrapModeS", "getWrapModeS", "setWrapModeT", "getWrapModeT",
                        "setWrapModeR", "getWrapModeR", "setLod", "setLodMin", "getLodMin", "setLodMax", "getLodMax", "setLodBias",
                        "getLodBias", "setBorderColor", "getBorderColor", "setCompareFunc", "getCompareFunc", "setReductionMode",
                        "getReductionMode"],
                ["platform", "platform_name", "index", "filter", "anisotropy", "wrap_mode_s", "wrap_mode_t", "wrap_mode_r",
                 "lod_min", "lod_max", "lod_bias", "border_color", "compare_func", "reduction_mode"]),
    "Query": (HEAD + ["isAvailable", "isBegan", "isEnded", "create", "getType", "getTypeName", "getTypeSize", "isTime", "isClock",
                      "isSamples", "isSamples1", "isStatistics", "isTimeType", "isSamplesType", "get", "getTime", "getSamples",
                      "getStatistics"],
              ["platform", "platform_name", "index", "type", "type_size", "time", "samples", "statistics"]),
    "Fence": (HEAD + ["create", "getFlags", "hasFlag", "hasFlags", "getFlagsName", "getDescription"],
              ["platform", "platform_name", "index", "flags", "flags_name", "description"]),
}

TEXTURE_FLAGS = ["FlagRead", "FlagWrite", "FlagTarget", "FlagBuffer", "FlagSource", "FlagSparse", "FlagShared", "FlagExtern",
                 "FlagInterop", "FlagSurface", "FlagMutable", "FlagMipmaps", "FlagGenerate", "FlagFormatNorm", "FlagFormatSRGB",
                 "FlagFormatSigned", "FlagMultisample2", "FlagMultisample4", "FlagMultisample8", "FlagClearOne", "FlagClearZero",
                 "FlagClearNormal"]
CONSTANTS = {
    "Texture": [("TypeUnknown", 0), ("Type2D", 1), ("Type3D", 2), ("TypeCube", 3), ("NumTypes", 4), ("FlagNone", 0)]
    + [(name, 1 << bit) for bit, name in enumerate(TEXTURE_FLAGS)]
    + [("FlagMultisample", 458752), ("DefaultFlags", 0), ("NumFlags", 22)],
    "TextureTable": [],
    "Sampler": [(name, value) for value, name in enumerate(["FilterPoint", "FilterLinear", "FilterBipoint", "FilterBilinear",
                                                             "FilterTrilinear", "NumFilters"])]
    + [("MinAnisotropy", 1), ("MaxAnisotropy", 16)]
    + [(name, value) for value, name in enumerate(["WrapModeClamp", "WrapModeRepeat", "WrapModeMirror", "WrapModeBorder",
                                                    "NumWrapModes"])]
    + [(name, value) for value, name in enumerate(["CompareFuncNone", "CompareFuncEqual", "CompareFuncLess", "CompareFuncGreater",
                                                    "CompareFuncNotEqual", "CompareFuncLessEqual", "CompareFuncGreaterEqual",
                                                    "NumCompareFunctions"])]
    + [(name, value) for value, name in enumerate(["ReductionModeAverage", "ReductionModeMin", "ReductionModeMax",
                                                    "NumReductionModes"])],
    "Query": [(name, value) for value, name in enumerate(["TypeUnknown", "TypeTime", "TypeClock", "TypeSamples", "TypeSamples1",
                                                          "TypeStatistics", "NumTypes"])],
    "Fence": [("FlagNone", 0), ("FlagSemaphore", 1), ("FlagSignaled", 2), ("FlagShared", 4), ("FlagExtern", 8),
              ("DefaultFlags", 0), ("NumFlags", 4)],
}


def raises_text(text, call, *args, **kwargs):
    with pytest.raises(TypeError) as error:
        call(*args, **kwargs)
    assert str(error.value) == text


@pytest.fixture
def rgba():
    return kv.FormatRGBAu8n


# ---- tables

@pytest.mark.parametrize("name", list(TABLES))
def test_tables_in_registration_order(name):
    cls = getattr(kv, name)
    methods, properties = TABLES[name]
    own = [key for key, value in vars(cls).items() if type(value).__name__ == "method_descriptor"]
    assert own == POINTER_METHODS + methods
    assert [key for key, value in vars(cls).items() if type(value).__name__ == "getset_descriptor"] == properties
    assert [(key, value) for key, value in vars(cls).items() if type(value) is int] == CONSTANTS[name]
    obj = cls()
    for prop in properties:
        with pytest.raises(AttributeError):
            setattr(obj, prop, getattr(obj, prop))


def test_property_is_its_getter():
    texture = kv.Texture()
    assert texture.create2D(kv.FormatBC1RGBu8n, 12, 8, 3, kv.Texture.FlagSparse | kv.Texture.FlagMipmaps) == 1
    texture.setName("albedo")
    sampler = kv.Sampler()
    sampler.setBorderColor(0.5, 0.25, 0.125, 1)
    query = kv.Query()
    query.create(kv.Query.TypeStatistics)
    fence = kv.Fence()
    fence.create(kv.Fence.FlagShared)
    table = kv.TextureTable()
    table.create(kv.Texture.TypeCube, 5)
    for obj in (texture, table, sampler, query, fence):
        for prop in TABLES[type(obj).__name__][1]:
            getter = "get" + "".join(part.capitalize() for part in prop.split("_"))
            value = getattr(obj, prop)
            expected = getattr(obj, getter)()
            if hasattr(expected, "__buffer__") or type(expected).__module__ == "kalvoren":
                assert type(value) is type(expected) and bytes(memoryview(value)) == bytes(memoryview(expected)), prop
            else:
                assert value == expected and type(value) is type(expected), prop


# ---- Texture

TEXTURE_ROUTES = [
    # call, args, kwargs, journal entry, (type, width, height, depth, layers, flags)
    ("create2D", (1, 256, 256), {}, "Texture::create2D(1, 256, 256, 0)", (1, 256, 256, 1, 1, 0)),
    ("create2D", (), dict(format=1, width=256, height=256, flags=4), "Texture::create2D(1, 256, 256, 4)", (1, 256, 256, 1, 1, 4)),
    ("create2D", (1, 256, 256, 4), {}, "Texture::create2D(1, 256, 256, 4, 0)", (1, 256, 256, 1, 4, 0)),
    ("create2D", (1, 256, 4), {}, "Texture::create2D(1, 256, 4, 0)", (1, 256, 4, 1, 1, 0)),
    ("create2D", (1, 256), dict(flags=4), "Texture::create2D(1, 256, 4)", (1, 256, 256, 1, 1, 4)),
    ("create2D", (1, 8, 8, 2, 1), {}, "Texture::create2D(1, 8, 8, 2, 1)", (1, 8, 8, 1, 2, 1)),
    ("create3D", (1, 64, 1), {}, "Texture::create3D(1, 64, 1)", (2, 64, 64, 64, 1, 1)),
    ("create3D", (1, 8, 4, 2), {}, "Texture::create3D(1, 8, 4, 2, 0)", (2, 8, 4, 2, 1, 0)),
    ("create3D", (1, 8, 4, 2), dict(flags=2), "Texture::create3D(1, 8, 4, 2, 2)", (2, 8, 4, 2, 1, 2)),
    ("createCube", (1, 128, 6), {}, "Texture::createCube(1, 128, 6, 0)", (3, 128, 128, 1, 6, 0)),
    ("createCube", (1, 16), dict(flags=1), "Texture::createCube(1, 16, 1)", (3, 16, 16, 1, 1, 1)),
    ("createCube", (1, 16), {}, "Texture::createCube(1, 16, 0)", (3, 16, 16, 1, 1, 0)),
    ("create", (1, 1, "size", 1), {}, "Texture::create(1, 1, 256x128x1, 1, 0)", (1, 256, 128, 1, 1, 0)),
    ("create", (), dict(type=3, format=1, size="size", layers=2, flags=1), "Texture::create(3, 1, 256x128x1, 2, 1)", None),
    # the low 32 bits of a negative number reach the engine, which refuses them
    ("create2D", (1, 16, 16, -1), {}, "Texture::create2D(1, 16, 16, 4294967295, 0)", None),
    ("create2D", (1 + 2 ** 32, 16), dict(flags=-1), "Texture::create2D(1, 16, 4294967295)", None),
]


@pytest.mark.parametrize("method, args, kwargs, entry, state", TEXTURE_ROUTES)
def test_texture_creation_routes(journal, method, args, kwargs, entry, state):
    size = kv.Size(256, 128, 1)
    args = tuple(size if a == "size" else a for a in args)
    kwargs = {k: size if v == "size" else v for k, v in kwargs.items()}
    texture = kv.Texture()
    result = getattr(texture, method)(*args, **kwargs)
    assert journal.entries()[0] == entry
    assert result == (1 if state is not None else 0) and type(result) is int
    if state is None:
        assert texture.isCreated() == 0
        return
    assert (texture.type, texture.width, texture.height, texture.depth, texture.layers, texture.flags) == state
    assert texture.format == kv.FormatRi8 == 1
    assert texture.faces == (6 if state[0] == 3 else 1)
    assert texture.memory == state[1] * state[2] * state[3] * state[4] * texture.faces


def test_every_format_answers_as_the_module_functions():
    formats = sorted({getattr(kv, name) for name in dir(kv) if name.startswith("Format")})
    assert formats == list(range(129))
    for value in formats:
        texture = kv.Texture()
        # the engine refuses FormatUnknown and the count past the last format: the texture keeps format 0
        created = texture.create2D(value, 13, 7)
        assert created == (0 if value in (kv.FormatUnknown, kv.FormatNumFormats) else 1), value
        held = value if created else kv.FormatUnknown
        assert texture.getFormat() == texture.format == held
        assert texture.getFormatName() == texture.format_name == kv.getFormatName(held)
        for name in FORMAT_PREDICATES:
            answer = getattr(texture, name)()
            assert answer == getattr(kv, name)(held) and type(answer) is int, (value, name)
        for name, function in FORMAT_SIZES.items():
            assert getattr(texture, name)() == getattr(kv, function)(held), (value, name)
        if created:
            width, height = kv.getFormatBlockWidth(value), kv.getFormatBlockHeight(value)
            blocks = -(-13 // width) * -(-7 // height)
            assert texture.memory == blocks * kv.getFormatBlockSize(value), value


def test_texture_levels_and_whole():
    texture = kv.Texture()
    assert texture.create2D(kv.FormatRGBAu8n, 8, 4, 2, kv.Texture.FlagMipmaps) == 1
    assert texture.getMipmaps() == 4
    levels = [(8, 4), (4, 2), (2, 1), (1, 1), (0, 0)]
    for mipmap, (width, height) in enumerate(levels):
        assert (texture.getWidth(mipmap), texture.getHeight(mipmap)) == (width, height)
        assert texture.getWidth(mipmap=mipmap) == width
        size = texture.getSize(mipmap)
        assert (size.width, size.height, size.depth) == (width, height, 1 if width else 0)
        region = texture.getRegion(mipmap)
        assert (region.x, region.y, region.z, region.width, region.height) == (0, 0, 0, width, height)
        piece = texture.getSlice(mipmap)
        if width:
            assert (piece.face, piece.faces, piece.layer, piece.layers, piece.mipmap, piece.mipmaps) == (0, 1, 0, 2, mipmap, 1)
        else:
            assert (piece.faces, piece.layers, piece.mipmaps) == (0, 0, 0)
    whole = texture.getSlice()
    assert (whole.layers, whole.mipmaps) == (2, 4)
    assert texture.findMipmap(kv.Size(2, 1, 1)) == 2
    assert texture.findMipmap(kv.Size(3, 1, 1)) == 4294967295
    # no positional argument: the whole texture, whatever the keywords say
    for name in ("getWidth", "getHeight", "getDepth", "getSize", "getRegion", "getSlice"):
        method = getattr(texture, name)
        assert bytes(memoryview(method(mipmap=1.5))) == bytes(memoryview(method())) if name.startswith("getS") or name == "getRegion" \
            else method(mipmap=1.5) == method(nothing="x") == method()
    assert texture.getTypeName(nothing=1) == "2D"


def test_texture_value_results_are_copies():
    texture = kv.Texture()
    texture.create3D(kv.FormatRf32, 4, 2, 2)
    size = texture.getSize()
    size.width = 99
    assert texture.width == 4 and texture.getSize().width == 4 and texture.size is not texture.size
    region = texture.region
    region.depth = 7
    assert texture.getRegion().depth == 2
    piece = texture.getSlice()
    piece.layers = 9
    assert texture.slice.layers == 1


@pytest.mark.parametrize("create, answers", [
    # is2DType, is3DType, isCubeType, hasFaces, hasLayers, hasMipmaps, hasMultisample
    (lambda t: None, (0, 0, 0, 0, 0, 0, 0)),
    (lambda t: t.create2D(kv.FormatRu8, 4), (1, 0, 0, 0, 0, 0, 0)),
    (lambda t: t.create2D(kv.FormatRu8, 4, 4, 3), (1, 0, 0, 0, 1, 0, 0)),
    (lambda t: t.create3D(kv.FormatRu8, 4, flags=kv.Texture.FlagMipmaps), (0, 1, 0, 0, 0, 1, 0)),
    (lambda t: t.createCube(kv.FormatRu8, 4), (0, 0, 1, 1, 0, 0, 0)),
    (lambda t: t.create2D(kv.FormatRu8, 4, flags=kv.Texture.FlagMultisample4), (1, 0, 0, 0, 0, 0, 1)),
])
def test_texture_computed_predicates(create, answers):
    texture = kv.Texture()
    create(texture)
    names = ["is2DType", "is3DType", "isCubeType", "hasFaces", "hasLayers", "hasMipmaps", "hasMultisample"]
    got = tuple(getattr(texture, name)() for name in names)
    assert got == answers and all(type(value) is int for value in got)
    assert texture.isCreated() is not True


def test_texture_flag_tests():
    texture = kv.Texture()
    texture.create2D(kv.FormatRu8, 4, flags=kv.Texture.FlagMultisample2 | kv.Texture.FlagTarget)
    cases = [(0, 0, 1), (kv.Texture.FlagTarget, 1, 1), (kv.Texture.FlagMultisample, 1, 0),
             (kv.Texture.FlagTarget | kv.Texture.FlagMultisample2, 1, 1), (kv.Texture.FlagRead, 0, 0)]
    for flags, any_bit, every_bit in cases:
        assert (texture.hasFlag(flags), texture.hasFlags(flags=flags)) == (any_bit, every_bit), flags
    assert texture.getFlagsName() == texture.flags_name == "Target Multisample2"
    assert texture.getMultisample() == 2


def test_texture_names_and_description():
    texture = kv.Texture()
    assert (texture.getTypeName(), texture.getTypeName(kv.Texture.TypeCube), texture.getTypeName(99)) == ("Unknown", "Cube", "")
    assert texture.getDescription() == "" and texture.getName() == ""
    texture.setName(name="bricks")
    assert texture.name == "bricks"
    assert texture.createCube(kv.FormatRGBAf16, 32, 2, kv.Texture.FlagMipmaps) == 1
    assert texture.getTypeName() == "Cube" and texture.getTypeName(type=kv.Texture.Type3D) == "3D"
    assert texture.getDescription() == "Cube RGBAf16 32x32 2 layers 6 mipmaps"
    with pytest.raises(TypeError):
        kv.Texture.getTypeName(kv.Texture.TypeCube)


def test_texture_sparse_tiles():
    texture = kv.Texture()
    assert texture.getTileSize().width == 0 and texture.tile_mipmaps == 0
    texture.create2D(kv.FormatRGBAu8n, 1024, 512, flags=kv.Texture.FlagSparse | kv.Texture.FlagMipmaps)
    tile = texture.tile_size
    assert (tile.width, tile.height, tile.depth) == (texture.tile_width, texture.tile_height, texture.tile_depth) == (128, 128, 1)
    assert tile.width * tile.height * texture.pixel_size == 65536
    assert texture.getTileMipmaps() == 3


@pytest.mark.parametrize("args", [
    (kv.FormatRGBAf32, 2 ** 31, 2 ** 31), (kv.FormatRGBAf64, 2 ** 32 - 1, 2 ** 32 - 1, 2 ** 32 - 1), (kv.FormatRGBAu8n, 0, 4),
    (kv.FormatUnknown, 4, 4), (129, 4, 4), (kv.FormatRGBAf32, 16384, 16384),
])
def test_texture_sizes_past_memory_are_refused(args):
    texture = kv.Texture()
    assert texture.create2D(kv.FormatBC1RGBu8n, 10, 6) == 1
    assert texture.memory == 3 * 2 * 8
    assert texture.create2D(*args) == 0
    assert (texture.format, texture.width, texture.height, texture.memory) == (kv.FormatBC1RGBu8n, 10, 6, 48)


TEXTURE_ERRORS = [
    ("setName", [(1,), ("a\0b",), ()], ["(const char* name) -> void"]),
    ("create", [(1, 1, (4, 4, 1), 1), (1, 1, kv.Size(4, 4, 1)), (1,), (1, 1.0, kv.Size(4, 4, 1), 1)],
     ["(Texture.Type type, Format format, const Size size, uint32_t layers, Texture.Flags flags) -> bool"]),
    ("create2D", [(1, 1.5, 2), (1,), ("1", 4), ()],
     ["(Format format, uint32_t width, uint32_t height, uint32_t layers, Texture.Flags flags) -> bool",
      "(Format format, uint32_t width, uint32_t height, Texture.Flags flags) -> bool",
      "(Format format, uint32_t size, Texture.Flags flags) -> bool"]),
    ("create3D", [(1,), (1, 4, 4, 4, 0, 0), (1, 4.0)],
     ["(Format format, uint32_t width, uint32_t height, uint32_t depth, Texture.Flags flags) -> bool",
      "(Format format, uint32_t size, Texture.Flags flags) -> bool"]),
    ("createCube", [(1,), (1, None), (1, 4, 1, 0, 0)],
     ["(Format format, uint32_t size, uint32_t layers, Texture.Flags flags) -> bool",
      "(Format format, uint32_t size, Texture.Flags flags) -> bool"]),
    ("getTypeName", [("Cube",), (1, 2)], ["(Texture.Type type) -> const char*", "(void) -> const char*"]),
    ("hasFlag", [(1.5,), ()], ["(Texture.Flags flags) -> bool"]),
    ("hasFlags", [("1",)], ["(Texture.Flags flags) -> bool"]),
    ("getWidth", [(1.5,)], ["(uint32_t mipmap) -> uint32_t", "(void) -> uint32_t"]),
    ("getHeight", [(None,)], ["(uint32_t mipmap) -> uint32_t", "(void) -> uint32_t"]),
    ("getDepth", [(1, 2)], ["(uint32_t mipmap) -> uint32_t", "(void) -> uint32_t"]),
    ("findMipmap", [((1, 1, 1),), (kv.Region(),), ()], ["(const Size size) -> uint32_t"]),
    ("getSize", [(1.5,)], ["(uint32_t mipmap) -> Size", "(void) -> Size"]),
    ("getRegion", [("0",)], ["(uint32_t mipmap) -> Region", "(void) -> Region"]),
    ("getSlice", [([0],)], ["(uint32_t mipmap) -> Slice", "(void) -> Slice"]),
]


@pytest.mark.parametrize("method, calls, lines", TEXTURE_ERRORS, ids=[case[0] for case in TEXTURE_ERRORS])
def test_texture_error_texts(method, calls, lines):
    texture = kv.Texture()
    for args in calls:
        raises_text(unknown("Texture::" + method, *lines), getattr(texture, method), *args)
    assert texture.isCreated() == 0


def test_texture_methods_without_arguments_refuse_them():
    texture = kv.Texture()
    for name in ["getType", "getFormat", "isColorFormat", "getFaces", "getTileSize", "getMemory", "hasLayers"]:
        with pytest.raises(TypeError, match="takes no arguments"):
            getattr(texture, name)(0)


# ---- TextureTable

def test_texture_table_state():
    table = kv.TextureTable()
    assert (table.isCreated(), table.size, table.type, table.type_name, table.memory) == (0, 0, 0, "Unknown", 0)
    assert table.create(kv.Texture.Type2D, 16) == 1
    other = kv.TextureTable()
    assert other.create(type=kv.Texture.Type2D, size=16) == 1
    for t in (table, other):
        assert (t.getSize(), t.getType(), t.getTypeName(), t.type_name) == (16, 1, "2D", "2D")
    assert table.create(kv.Texture.TypeUnknown, 4) == 0 and table.create(kv.Texture.Type3D, 0) == 0
    assert table.size == 16
    first, second = table.get(3), table.get(3)
    assert first is not second and type(first) is kv.Texture and type(second) is kv.Texture
    # an entry that holds no texture and an index past the table give the engine's empty handle
    for index in (3, 16, -1, 2 ** 32 - 1):
        texture = table.get(index)
        assert type(texture) is kv.Texture and not texture and texture.isCreated() == 0
        assert table.isOwner(index) == 0 and type(table.isOwner(index)) is int
    table.setName("materials")
    assert table.getName() == table.name == "materials"
    table.clear()
    assert (table.isCreated(), table.size, table.type) == (0, 0, 0)


@pytest.mark.parametrize("method, args, lines", [
    ("setName", (None,), ["(const char* name) -> void"]),
    ("create", (kv.Texture.Type2D,), ["(Texture.Type type, uint32_t size) -> bool"]),
    ("create", (1, 2.0), ["(Texture.Type type, uint32_t size) -> bool"]),
    ("get", (1.0,), ["(uint32_t index) -> Texture"]),
    ("get", (), ["(uint32_t index) -> Texture"]),
    ("isOwner", ("0",), ["(uint32_t index) -> bool"]),
])
def test_texture_table_error_texts(method, args, lines):
    raises_text(unknown("TextureTable::" + method, *lines), getattr(kv.TextureTable(), method), *args)


def test_texture_table_refuses_subclasses():
    with pytest.raises(TypeError, match="not an acceptable base type"):
        type("Derived", (kv.TextureTable,), {})


# ---- Sampler

SAMPLER_ROUND_TRIPS = [
    ("setFilter", (kv.Sampler.FilterTrilinear,), "getFilter", kv.Sampler.FilterTrilinear),
    ("setFilter", (kv.Sampler.FilterPoint,), "isPointFilter", 1),
    ("setAnisotropy", (8,), "getAnisotropy", 8),
    ("setAnisotropy", (8,), "hasAnisotropy", 1),
    ("setWrapModeS", (kv.Sampler.WrapModeMirror,), "getWrapModeS", 2),
    ("setWrapModeT", (kv.Sampler.WrapModeBorder,), "getWrapModeT", 3),
    ("setWrapModeR", (kv.Sampler.WrapModeClamp,), "getWrapModeR", 0),
    ("setLodMin", (1,), "getLodMin", 1.0),
    ("setLodMax", (-0.5,), "getLodMax", -0.5),
    ("setLodBias", (0.1,), "getLodBias", 0.10000000149011612),
    ("setLod", (0.1, 2, 3.3), "getLodMin", 0.10000000149011612),
    ("setLod", (0.1, 2, 3.3), "getLodBias", 3.299999952316284),
    ("setCompareFunc", (kv.Sampler.CompareFuncLessEqual,), "getCompareFunc", 5),
    ("setReductionMode", (kv.Sampler.ReductionModeMin,), "getReductionMode", 1),
]


@pytest.mark.parametrize("setter, args, getter, expected", SAMPLER_ROUND_TRIPS)
def test_sampler_round_trips(setter, args, getter, expected):
    sampler = kv.Sampler()
    assert getattr(sampler, setter)(*args) is None
    value = getattr(sampler, getter)()
    assert value == expected and type(value) is type(expected)
    copy = kv.Sampler()
    copy.setParameters(sampler)
    assert getattr(copy, getter)() == expected


def test_sampler_values_reach_the_engine_unchanged(journal):
    sampler = kv.Sampler()
    sampler.setFilter(kv.Sampler.NumFilters)
    sampler.setCompareFunc(-1)
    sampler.setWrapMode(kv.Sampler.WrapModeRepeat)
    sampler.setWrapMode(mode=kv.Sampler.WrapModeMirror)
    sampler.setWrapMode(0, 1, 2)
    sampler.setBorderColor(1, 0, 0, 1)
    sampler.setBorderColor(r=0, g=1, b=0, a=0.5)
    sampler.setBorderColor(kv.Color(0, 0, 1, 1))
    sampler.setBorderColor(color=kv.Color(0.25, 0.25, 0.25, 0.25))
    entries = journal.entries()
    assert [entry for entry in entries if entry.startswith("Sampler::")] == [
        "Sampler::setWrapMode(1)", "Sampler::setWrapMode(2)", "Sampler::setWrapMode(0, 1, 2)",
        "Sampler::setBorderColor(1, 0, 0, 1)", "Sampler::setBorderColor(0, 1, 0, 0.5)",
        "Sampler::setBorderColor(Color(0 0 1 1))", "Sampler::setBorderColor(Color(0.25 0.25 0.25 0.25))"]
    text = "\n".join(entries)
    assert "Sampler::setFilter(): invalid value 5" in text and "Sampler::setCompareFunc(): invalid value 4294967295" in text
    # the engine refused both and kept its values; it holds the anisotropy to its bounds
    assert (sampler.filter, sampler.compare_func) == (kv.Sampler().filter, 0)
    for given, kept in ((0, 1), (64, 16), (-1, 16)):
        sampler.setAnisotropy(given)
        assert sampler.anisotropy == kept
    assert (sampler.wrap_mode_s, sampler.wrap_mode_t, sampler.wrap_mode_r) == (0, 1, 2)


def test_sampler_border_color_is_a_copy():
    sampler = kv.Sampler()
    sampler.setBorderColor(0.5, 0.25, 0.125, 1.0)
    color = sampler.getBorderColor()
    assert (color.r, color.g, color.b, color.a) == (0.5, 0.25, 0.125, 1.0)
    color.r = 0.0
    assert sampler.border_color.r == 0.5 and sampler.getBorderColor() is not sampler.getBorderColor()


def test_sampler_parameters_from_a_family_member_only():
    sampler, source = kv.Sampler(), kv.Sampler()
    source.setLodBias(2.0)
    sampler.setParameters(sampler=source)
    assert sampler.lod_bias == 2.0
    text = unknown("Sampler::setParameters", "(const Sampler sampler) -> void")
    derived = type("Derived", (kv.Sampler,), {})()
    for other in (None, kv.Texture(), derived, ()):
        raises_text(text, sampler.setParameters, other)
    with pytest.raises(ValueError, match="not initialized"):
        sampler.setParameters(kv.Sampler.__new__(kv.Sampler))


SAMPLER_ERRORS = [
    ("setParameters", [(1,)], ["(const Sampler sampler) -> void"]),
    ("setFilter", [(1.0,), ()], ["(Sampler.Filter filter) -> void"]),
    ("setAnisotropy", [(2.0,)], ["(uint32_t anisotropy) -> void"]),
    ("setWrapMode", [(0, 1), (1.0,), (0, 1, 2, 3)],
     ["(Sampler.WrapMode mode_s, Sampler.WrapMode mode_t, Sampler.WrapMode mode_r) -> void", "(Sampler.WrapMode mode) -> void"]),
    ("setWrapModeS", [("0",)], ["(Sampler.WrapMode mode) -> void"]),
    ("setWrapModeT", [(None,)], ["(Sampler.WrapMode mode) -> void"]),
    ("setWrapModeR", [(0.5,)], ["(Sampler.WrapMode mode) -> void"]),
    ("setLod", [(1, 2)], ["(float32_t min, float32_t max, float32_t bias) -> void"]),
    ("setLodMin", [("1",)], ["(float32_t min) -> void"]),
    ("setLodMax", [(None,)], ["(float32_t max) -> void"]),
    ("setLodBias", [()], ["(float32_t bias) -> void"]),
    ("setBorderColor", [(1, 0, 0), ((1, 0, 0, 1),), (kv.Vector4f(1, 0, 0, 1),)],
     ["(float32_t r, float32_t g, float32_t b, float32_t a) -> void", "(const Color color) -> void"]),
    ("setCompareFunc", [(1.0,)], ["(Sampler.CompareFunc func) -> void"]),
    ("setReductionMode", [("max",)], ["(Sampler.ReductionMode mode) -> void"]),
]


@pytest.mark.parametrize("method, calls, lines", SAMPLER_ERRORS, ids=[case[0] for case in SAMPLER_ERRORS])
def test_sampler_error_texts(method, calls, lines):
    sampler = kv.Sampler()
    for args in calls:
        raises_text(unknown("Sampler::" + method, *lines), getattr(sampler, method), *args)


def test_sampler_create_and_clear():
    sampler = kv.Sampler()
    assert sampler.isCreated() == 0 and sampler.create() == 1 and sampler.isCreated() == 1
    assert sampler.platform == kv.PlatformVK and sampler.getPlatformName() == kv.getPlatformName(kv.PlatformVK)
    sampler.setLodBias(3)
    sampler.clear()
    assert sampler.isCreated() == 0 and sampler.lod_bias == 0.0


# ---- Query and its statistics

@pytest.mark.parametrize("kind, answers", [
    # isTime, isClock, isSamples, isSamples1, isStatistics, isTimeType, isSamplesType
    (kv.Query.TypeTime, (1, 0, 0, 0, 0, 1, 0)),
    (kv.Query.TypeClock, (0, 1, 0, 0, 0, 1, 0)),
    (kv.Query.TypeSamples, (0, 0, 1, 0, 0, 0, 1)),
    (kv.Query.TypeSamples1, (0, 0, 0, 1, 0, 0, 1)),
    (kv.Query.TypeStatistics, (0, 0, 0, 0, 1, 0, 0)),
    (kv.Query.TypeUnknown, (0, 0, 0, 0, 0, 0, 0)),
])
def test_query_types(kind, answers):
    query = kv.Query()
    assert query.create(kind) == (0 if kind == kv.Query.TypeUnknown else 1)
    names = ["isTime", "isClock", "isSamples", "isSamples1", "isStatistics", "isTimeType", "isSamplesType"]
    got = tuple(getattr(query, name)() for name in names)
    assert got == answers and all(type(value) is int for value in got)
    assert query.type == query.getType() == kind
    assert query.type_size == {0: 0, 1: 8, 2: 8, 3: 4, 4: 4, 5: 88}[kind]
    # no device ran the query: nothing is available and the readers give zeros
    assert (query.isAvailable(), query.isBegan(), query.isEnded()) == (0, 0, 0)
    assert (query.time, query.samples) == (0, 0)


def test_query_names_and_low_bits():
    query = kv.Query()
    assert query.create(2 ** 32 + 1) == 1 and query.getType() == kv.Query.TypeTime
    assert query.getTypeName() == "Time" and query.getTypeName(kv.Query.TypeStatistics) == "Statistics"
    assert query.getTypeName(type=kv.Query.TypeClock) == "Clock" and query.getTypeName(kv.Query.NumTypes) == ""
    query.clear()
    assert (query.isCreated(), query.type, query.getTypeName()) == (0, 0, "Unknown")


def test_query_readers_take_no_status_pointer(journal):
    query = kv.Query()
    query.create(kv.Query.TypeTime)
    journal.clear()
    calls = [((0, None), {}), ((), dict(wait=0)), ((), dict(status=object())), ((1, []), {}), ((), {})]
    for args, kwargs in calls:
        assert query.getTime(*args, **kwargs) == 0
        assert query.getSamples(*args, **kwargs) == 0
        assert bytes(memoryview(query.getStatistics(*args, **kwargs))) == bytes(88)
    expected = []
    for wait in (0, 0, 1, 1, 1):
        expected += ["Query::getTime(%d, null)" % wait, "Query::getSamples(%d, null)" % wait, "Query::getStatistics(%d, null)" % wait]
    assert journal.entries() == expected
    journal.clear()
    assert (query.time, query.samples) == (0, 0)
    assert journal.entries() == ["Query::getTime(1, null)", "Query::getSamples(1, null)"]


def test_query_get_fills_writable_destinations(journal):
    query = kv.Query()
    query.create(kv.Query.TypeStatistics)
    statistics = kv.QueryStatistics()
    destinations = [(bytearray(16), (), "Query::get(16, 1)"), (bytearray(16), (0,), "Query::get(16, 0)"),
                    (statistics, (), "Query::get(88, 1)"), (memoryview(bytearray(24)), dict(wait=7), "Query::get(24, 1)")]
    for dest, extra, entry in destinations:
        journal.clear()
        result = query.get(dest, **extra) if isinstance(extra, dict) else query.get(dest, *extra)
        assert result == 0 and type(result) is int
        assert journal.entries() == [entry]
    text = unknown("Query::get", "(void* dest, size_t size, bool wait) -> bool")
    journal.clear()
    for args in [(bytes(16),), (memoryview(bytes(8)),), ("text",), (bytearray(8), 2 ** 31), (), (None,)]:
        raises_text(text, query.get, *args)
    assert journal.entries() == []


def test_query_statistics_are_new_copies():
    query = kv.Query()
    query.create(kv.Query.TypeStatistics)
    first, second = query.statistics, query.getStatistics()
    assert type(first) is kv.QueryStatistics and first is not second and first is not query.statistics
    first.num_vertices = 5
    assert query.statistics.num_vertices == 0


@pytest.mark.parametrize("method, args, lines", [
    ("create", (1.0,), ["(Query.Type type) -> bool"]),
    ("create", (), ["(Query.Type type) -> bool"]),
    ("getTypeName", ("Time",), ["(Query.Type type) -> const char*", "(void) -> const char*"]),
    ("getTime", (1.5,), ["(bool wait, bool* status) -> uint64_t"]),
    ("getSamples", (1, None, 3), ["(bool wait, bool* status) -> uint32_t"]),
    ("getStatistics", (2 ** 40,), ["(bool wait, bool* status) -> Query::Statistics"]),
])
def test_query_error_texts(method, args, lines):
    raises_text(unknown("Query::" + method, *lines), getattr(kv.Query(), method), *args)


STATISTICS = ["num_vertices", "num_primitives", "vertex_invocations", "control_invocations", "evaluate_invocations",
              "geometry_invocations", "geometry_primitives", "fragment_invocations", "compute_invocations",
              "clipping_invocations", "clipping_primitives"]


def test_query_statistics_record():
    record = kv.QueryStatistics(1, 2, key=3)
    view = memoryview(record)
    assert (view.nbytes, len(view), view.itemsize, view.format, view.readonly, view.ndim) == (88, 1, 88, "88s", False, 1)
    assert bytes(view) == bytes(88)
    for index, name in enumerate(STATISTICS):
        setattr(record, name, (index + 1) * 0x0101010101 + (1 << 63))
    assert list(struct.unpack("<11Q", bytes(record))) == [(index + 1) * 0x0101010101 + (1 << 63) for index in range(11)]
    view.cast("B")[80:88] = bytes(range(1, 9))
    assert record.clipping_primitives == 0x0807060504030201
    fields = ("member_descriptor", "getset_descriptor")
    assert [key for key, value in vars(kv.QueryStatistics).items() if type(value).__name__ in fields] == STATISTICS
    fresh = str(kv.QueryStatistics())
    assert fresh == "\n".join("%s: 0" % name for name in STATISTICS)
    record.num_vertices = 2 ** 64 - 1
    assert str(record).splitlines()[0] == "num_vertices: 18446744073709551615"
    with pytest.raises(TypeError):
        type("Derived", (kv.QueryStatistics,), {})
    with pytest.raises(TypeError):
        del record.num_vertices
    view.release()


# ---- Fence

def test_fence_flags():
    fence = kv.Fence()
    assert fence.create() == 1 and fence.getFlags() == kv.Fence.DefaultFlags == 0
    assert fence.create(flags=kv.Fence.FlagShared | kv.Fence.FlagSemaphore) == 1 and fence.flags == 5
    for flags, any_bit, every_bit in [(4, 1, 1), (6, 1, 0), (5, 1, 1), (0, 0, 1), (8, 0, 0), (2 ** 32 + 6, 1, 0)]:
        assert (fence.hasFlag(flags), fence.hasFlags(flags)) == (any_bit, every_bit), flags
    assert fence.getFlagsName() == fence.flags_name == "Semaphore Shared"
    assert fence.flags_name is not fence.flags_name
    assert fence.getDescription() == fence.description == "Fence (Semaphore Shared)"
    # a bit past the named four: the engine refuses it and keeps what it had
    assert fence.create(16) == 0 and fence.flags == 5
    fence.clear()
    assert (fence.isCreated(), fence.flags, fence.description) == (0, 0, "")


@pytest.mark.parametrize("method, args", [("create", ("1",)), ("create", (1.0,)), ("hasFlag", (1.5,)), ("hasFlags", ())])
def test_fence_error_texts(method, args):
    raises_text(unknown("Fence::" + method, "(Fence.Flags flags) -> bool"), getattr(kv.Fence(), method), *args)


# ---- objects that hold nothing

@pytest.mark.parametrize("name", list(TABLES))
def test_empty_handles_answer_failure(name):
    obj = getattr(kv, name)()
    obj.destroyPtr()
    assert not obj and obj.isValidPtr() is False
    for method in TABLES[name][0]:
        function = getattr(obj, method)
        try:
            function()
        except TypeError as error:
            assert "unknown arguments" in str(error)
    for prop in TABLES[name][1]:
        getattr(obj, prop)
    gc.collect()
