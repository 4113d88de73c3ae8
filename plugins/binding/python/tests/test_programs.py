"""Pipeline, Kernel and Traversal: each class's table against the registration order, the members a
class does not have, the shader stages and binding layout that the three share, every setter read
back through its getter, the two-form pipeline setters through the engine's journal, create() and
the saved state, and the TypeError texts."""
import re

import pytest

from exported import unknown_arguments as unknown

POINTER_METHODS = ["equalPtr", "clonePtr", "clearPtr", "destroyPtr", "acquirePtr", "unacquirePtr",
                   "isValidPtr", "isOwnerPtr", "isConstPtr", "getCountPtr", "getInternalPtr"]

# per class: its own methods in table order ("*" where they take arguments), then its properties
TABLES = {
    "Kernel": (
        "getPlatform getPlatformName getIndex clear isCreated setName* getName create setParameters* saveState* "
        "setShader* getComputeShader loadShader* loadShaderGLSL* loadShaderSPIRV* createShader* createShaderGLSL* "
        "createShaderSPIRV* addSampler setSamplers* getNumSamplers setSamplerOffset* getSamplerOffset setSamplerArray* "
        "getSamplerArray* addTexture setTextures* getNumTextures setTextureOffset* getTextureOffset setTextureArray* "
        "getTextureArray* addSurface setSurfaces* getNumSurfaces setSurfaceOffset* getSurfaceOffset setSurfaceArray* "
        "getSurfaceArray* addUniform* setUniforms* getNumUniforms setUniformOffset* getUniformOffset setUniformFlags* "
        "getUniformFlags* addStorage* setStorages* getNumStorages setStorageOffset* getStorageOffset setStorageFlags* "
        "getStorageFlags* addTracing setTracings* getNumTracings setTracingOffset* getTracingOffset addTexel setTexels* "
        "getNumTexels setTexelOffset* getTexelOffset addTable* getNumTables setTableOffset* getTableOffset setTableType* "
        "getTableType* getTableSize* setTableFlags* getTableFlags* setGroupSize* getGroupSizeX getGroupSizeY "
        "getGroupSizeZ "
        ,
        "platform platform_name index name compute_shader num_samplers sampler_offset num_textures texture_offset "
        "num_surfaces surface_offset num_uniforms uniform_offset num_storages storage_offset num_tracings tracing_offset "
        "num_texels texel_offset num_tables table_offset group_size_x group_size_y group_size_z "
    ),
    "Pipeline": (
        "getPlatform getPlatformName getIndex clear isCreated setName* getName create setParameters* saveState* "
        "addShader* getVertexShader getControlShader getEvaluateShader getGeometryShader getFragmentShader getTaskShader "
        "getMeshShader loadShader* loadShaderGLSL* loadShaderSPIRV* createShader* createShaderGLSL* createShaderSPIRV* "
        "addSampler* getNumSamplers setSamplerOffset* getSamplerOffset setSamplerMask* getSamplerMask* setSamplerMasks* "
        "getSamplerMasks* setSamplerArray* getSamplerArray* addTexture* getNumTextures setTextureOffset* getTextureOffset "
        "setTextureMask* getTextureMask* setTextureMasks* getTextureMasks* setTextureArray* getTextureArray* addSurface* "
        "getNumSurfaces setSurfaceOffset* getSurfaceOffset setSurfaceMask* getSurfaceMask* setSurfaceMasks* "
        "getSurfaceMasks* setSurfaceArray* getSurfaceArray* addUniform* getNumUniforms setUniformOffset* getUniformOffset "
        "setUniformMask* getUniformMask* setUniformMasks* getUniformMasks* setUniformFlags* getUniformFlags* addStorage* "
        "getNumStorages setStorageOffset* getStorageOffset setStorageMask* getStorageMask* setStorageMasks* "
        "getStorageMasks* setStorageFlags* getStorageFlags* addTracing* getNumTracings setTracingOffset* getTracingOffset "
        "setTracingMask* getTracingMask* setTracingMasks* getTracingMasks* addTexel* getNumTexels setTexelOffset* "
        "getTexelOffset setTexelMask* getTexelMask* setTexelMasks* getTexelMasks* addTable* getNumTables setTableOffset* "
        "getTableOffset setTableType* getTableType* getTableSize* setTableMask* getTableMask* setTableFlags* "
        "getTableFlags* getNumVertices getVertexStride* getVertexRate* addAttribute* setAttribute* setAttributeType* "
        "setAttributeFormat* setAttributeVertex* setAttributeOffset* setAttributeStride* setAttributeRate* "
        "getNumAttributes getAttributeType* getAttributeFormat* getAttributeVertex* getAttributeOffset* "
        "getAttributeStride* getAttributeRate* setPrimitive* getPrimitive setFillMode* getFillMode setCullMode* "
        "getCullMode setFrontMode* getFrontMode setDepthBias* getDepthBias getDepthSlope getDepthClamp setMultisample* "
        "getMultisample setSampleMask* getSampleMask setDepthClip* getDepthClip setDepthReplace* getDepthReplace "
        "setScissorTest* getScissorTest setRasterDiscard* getRasterDiscard setSampleShading* getSampleShading "
        "setAlphaToCoverage* getAlphaToCoverage setMultisampleRaster* getMultisampleRaster setConservativeRaster* "
        "getConservativeRaster setNumViewports* getNumTargets getNumViewports setNumClipDistances* getNumClipDistances "
        "setBlend* setBlendColor* setBlendAlpha* getBlendColorOp* getBlendAlphaOp* getBlendSrcColorFunc* "
        "getBlendSrcAlphaFunc* getBlendDestColorFunc* getBlendDestAlphaFunc* setColorMask* setColorFormat* getColorMask* "
        "getColorFormat* setDepthMask* setDepthFunc* setDepthFormat* getDepthMask getDepthFunc getDepthFormat "
        "setStencilMask* setStencilBackMask* setStencilFrontMask* setStencilFunc* setStencilBackFunc* "
        "setStencilFrontFunc* getStencilBackMask getStencilBackFunc getStencilBackFailOp getStencilBackDepthFailOp "
        "getStencilBackDepthPassOp getStencilFrontMask getStencilFrontFunc getStencilFrontFailOp "
        "getStencilFrontDepthFailOp getStencilFrontDepthPassOp "
        ,
        "platform platform_name index name vertex_shader control_shader evaluate_shader geometry_shader fragment_shader "
        "task_shader mesh_shader num_samplers sampler_offset num_textures texture_offset num_surfaces surface_offset "
        "num_uniforms uniform_offset num_storages storage_offset num_tracings tracing_offset num_texels texel_offset "
        "num_tables table_offset num_vertices num_attributes primitive fill_mode cull_mode front_mode depth_bias "
        "depth_slope depth_clamp multisample sample_mask depth_clip depth_replace scissor_test raster_discard "
        "sample_shading alpha_to_coverage multisample_raster conservative_raster num_targets num_viewports "
        "num_clip_distances depth_mask depth_func depth_format stencil_back_mask stencil_back_func stencil_back_fail_op "
        "stencil_back_depth_fail_op stencil_back_depth_pass_op stencil_front_mask stencil_front_func "
        "stencil_front_fail_op stencil_front_depth_fail_op stencil_front_depth_pass_op "
    ),
    "Traversal": (
        "getPlatform getPlatformName getIndex clear isCreated setName* getName create setParameters* saveState* "
        "addShader* getRayGenShader loadShader* loadShaderGLSL* loadShaderSPIRV* createShader* createShaderGLSL* "
        "createShaderSPIRV* addSampler* getNumSamplers setSamplerOffset* getSamplerOffset setSamplerMask* getSamplerMask* "
        "setSamplerMasks* getSamplerMasks* setSamplerArray* getSamplerArray* addTexture* getNumTextures setTextureOffset* "
        "getTextureOffset setTextureMask* getTextureMask* setTextureMasks* getTextureMasks* setTextureArray* "
        "getTextureArray* addSurface* getNumSurfaces setSurfaceOffset* getSurfaceOffset setSurfaceMask* getSurfaceMask* "
        "setSurfaceMasks* getSurfaceMasks* setSurfaceArray* getSurfaceArray* addUniform* getNumUniforms setUniformOffset* "
        "getUniformOffset setUniformMask* getUniformMask* setUniformMasks* getUniformMasks* setUniformFlags* "
        "getUniformFlags* addStorage* getNumStorages setStorageOffset* getStorageOffset setStorageMask* getStorageMask* "
        "setStorageMasks* getStorageMasks* setStorageFlags* getStorageFlags* addTracing* getNumTracings setTracingOffset* "
        "getTracingOffset setTracingMask* getTracingMask* setTracingMasks* getTracingMasks* addTexel* getNumTexels "
        "setTexelOffset* getTexelOffset setTexelMask* getTexelMask* setTexelMasks* getTexelMasks* addTable* getNumTables "
        "setTableOffset* getTableOffset setTableType* getTableType* getTableSize* setTableMask* getTableMask* "
        "setTableFlags* getTableFlags* setRecursionDepth* getRecursionDepth "
        ,
        "platform platform_name index name ray_gen_shader num_samplers sampler_offset num_textures texture_offset "
        "num_surfaces surface_offset num_uniforms uniform_offset num_storages storage_offset num_tracings tracing_offset "
        "num_texels texel_offset num_tables table_offset recursion_depth "
    ),
}
NAMES = list(TABLES)
MASKED = ["Pipeline", "Traversal"]

VERTEX = "#version 450\nlayout(location = 0) in vec4 position;\nvoid main() { gl_Position = position; }\n"
FRAGMENT = "#version 450\nlayout(location = 0) out vec4 color;\nvoid main() { color = vec4(1.0); }\n"
COMPUTE = "#version 450\nlayout(local_size_x = 64) in;\nvoid main() {}\n"
RAY = "#version 460\n#extension GL_EXT_ray_tracing : require\nvoid main() {}\n"
SPIRV = [0x07230203, 0x00010500, 0x00070000, 0x00000005, 0x00000000, 0x00020011, 0x00000001, 0x0003000e, 0x00000000,
         0x00000001, 0x0005000f, 0x00000005, 0x00000001, 0x6e69616d, 0x00000000, 0x00060010, 0x00000001, 0x00000011,
         0x00000001, 0x00000001, 0x00000001, 0x00020013, 0x00000002, 0x00030021, 0x00000003, 0x00000002, 0x00050036,
         0x00000002, 0x00000001, 0x00000000, 0x00000003, 0x000200f8, 0x00000004, 0x000100fd, 0x00010038]

# the kinds of bindings and what each has besides masks and offsets
KINDS = {"Sampler": "array", "Texture": "array", "Surface": "array", "Uniform": "flags", "Storage": "flags",
         "Tracing": "", "Texel": "", "Table": "table"}


def blob_bytes(blob):
    data = bytearray(blob.getSize())
    blob.seek(0)
    assert blob.read(data) == len(data)
    return bytes(data)


def state_of(program, kv):
    blob = kv.Blob()
    assert program.saveState(blob) == 1
    return blob_bytes(blob)


def logged(journal, text):
    return any(entry.startswith("Log::print(") and text in entry for entry in journal.entries())


def shader(kv, stage, src):
    made = kv.Shader()
    assert made.createGLSL(getattr(kv.Shader, "Type" + stage), src) == 1
    return made


# ---- the tables

@pytest.mark.parametrize("name", NAMES)
def test_tables(kv, name):
    cls = getattr(kv, name)
    methods, properties = (part.split() for part in TABLES[name])
    names = [n for n in vars(cls) if not n.startswith("__")]
    constants = [n for n in names if n[0].isupper()]
    assert names == POINTER_METHODS + [m.rstrip("*") for m in methods] + properties + constants
    assert bool(constants) == (name == "Pipeline")
    obj = cls()
    for method in methods:
        if not method.endswith("*"):
            with pytest.raises(TypeError, match="takes no arguments"):
                getattr(obj, method)(0)
    for prop in properties:
        value, getter = getattr(obj, prop), getattr(obj, "get" + "".join(p.title() for p in prop.split("_")))()
        if isinstance(value, kv.Shader):
            assert type(value) is kv.Shader and value.getInternalPtr() == getter.getInternalPtr()
        else:
            assert value == getter
        with pytest.raises(AttributeError, match="not writable"):
            setattr(obj, prop, value)


def test_pipeline_constants(kv):
    P = kv.Pipeline
    groups = [("Primitive", 11, "NumPrimitiveTypes"), ("Attribute", 10, "NumAttributeTypes"), ("FillMode", 2, "NumFillModes"),
              ("CullMode", 3, "NumCullModes"), ("FrontMode", 2, "NumFrontModes"), ("BlendOp", 4, "NumBlendOperations"),
              ("BlendFunc", 19, "NumBlendFunctions"), ("DepthMask", 3, "NumDepthMasks"), ("DepthFunc", 9, "NumDepthFunctions"),
              ("StencilOp", 7, "NumStencilOperations"), ("StencilFunc", 9, "NumStencilFunctions")]
    names = [n for n in vars(P) if n[0].isupper()]
    for prefix, count, last in groups:
        group = [n for n in names if n.startswith(prefix) and not n.startswith(prefix + "s")]
        if prefix == "DepthMask" or prefix == "FillMode":
            group = [n for n in group if not n.startswith("DepthMasks")]
        assert [getattr(P, n) for n in group] == list(range(count)), prefix
        assert getattr(P, last) == count and names.index(last) == names.index(group[-1]) + 1
    assert (P.PrimitiveTriangle, P.BlendFuncInvFactorAlpha, P.StencilOpDecrSat, P.DepthFuncGreaterEqual) == (6, 18, 6, 8)
    colors = [n for n in names if n.startswith("ColorMask")]
    assert [(n, getattr(P, n)) for n in colors] == [("ColorMaskNone", 0), ("ColorMaskR", 1), ("ColorMaskG", 2), ("ColorMaskB", 4),
                                                     ("ColorMaskA", 8), ("ColorMaskUnknown", 16), ("ColorMaskRGB", 7),
                                                     ("ColorMaskAll", 15)]
    assert len(names) == 98


# members that a class does not have: the matrix's empty cells
ABSENT = {
    "Pipeline": ["setSamplers", "setUniforms", "setTables", "setTableMasks", "getTableMasks", "setUniformArray", "setTableArray",
                 "setSamplerFlags", "getTexelFlags", "setShader", "getComputeShader", "getRayGenShader", "setGroupSize",
                 "setRecursionDepth"],
    "Kernel": ["setSamplerMask", "getSamplerMask", "setUniformMasks", "getTableMask", "setTables", "setTexelArray",
               "getTracingFlags", "addShader", "getVertexShader", "getRayGenShader", "setPrimitive", "setRecursionDepth",
               "num_vertices"],
    "Traversal": ["setSamplers", "setTexels", "setTableMasks", "getTableMasks", "setStorageArray", "getSurfaceFlags", "setShader",
                  "getVertexShader", "getComputeShader", "setGroupSize", "setBlend", "group_size_x"],
}


@pytest.mark.parametrize("name", NAMES)
def test_absent_members(kv, name):
    obj = getattr(kv, name)()
    for member in ABSENT[name]:
        with pytest.raises(AttributeError):
            getattr(obj, member)


# ---- the binding layout

def binding_round_trip(kv, program, kind, masked):
    S, flags, table = kv.Shader, kv.BindBindFlagRead, KINDS[kind]
    add, masks = getattr(program, "add" + kind), ((S.MaskVertex,) if masked else ())
    # two bindings, by add or by count
    if table == "table":
        extra = (kv.TableTypeStorage, 8) + masks
        assert add(*extra) == 0 and add(*extra, *((flags,) if masked else ())) == 1
        assert program.getTableFlags(1) == (flags if masked else 0)
    else:
        extra = masks + ((flags,) if table == "flags" else ())
        assert add(*extra) == 0
        if table == "flags":
            assert getattr(program, "get%sFlags" % kind)(0) == flags
        if masked:
            assert add(*extra) == 1
        else:
            new = getattr(program, "set%ss" % kind)(2)
            assert type(new) is type(program) and new.equalPtr(program)
    assert getattr(program, "getNum%ss" % kind)() == getattr(program, "num_%ss" % kind.lower()) == 2
    new = getattr(program, "set%sOffset" % kind)(7)
    assert type(new) is type(program) and new is not program and new.equalPtr(program)
    assert getattr(program, "get%sOffset" % kind)() == getattr(program, kind.lower() + "_offset") == 7
    if masked:
        get_mask = getattr(program, "get%sMask" % kind)
        assert get_mask(0) == S.MaskVertex
        getattr(program, "set%sMask" % kind)(1, S.MaskFragment)
        assert get_mask(1) == S.MaskFragment
        if table != "table":
            getattr(program, "set%sMasks" % kind)(0, 2, S.MaskCompute)
            assert getattr(program, "get%sMasks" % kind)(0, 2) == S.MaskCompute
            getattr(program, "set%sMask" % kind)(1, S.MaskTask)
            assert getattr(program, "get%sMasks" % kind)(index=0, num=2) == S.MaskCompute | S.MaskTask
    if table == "array":
        get_array = getattr(program, "get%sArray" % kind)
        assert get_array(0) == 0
        getattr(program, "set%sArray" % kind)(0, 2, True)
        assert (get_array(0), get_array(1)) == (1, 1)
        if masked:
            setter = getattr(program, "set%sMasks" % kind)
            setter(0, 1, S.MaskAll)
            assert get_array(0) == 0  # array left out is false
            setter(0, 1, S.MaskAll, -1)
            assert get_array(0) == 1
    if table in ("flags", "table"):
        get_flags = getattr(program, "get%sFlags" % kind)
        getattr(program, "set%sFlags" % kind)(0, kv.BindBindFlagFixed)
        # binding 1 has lost its flags to a mask setter that left them out
        assert (get_flags(0), get_flags(1)) == (kv.BindBindFlagFixed, 0)
    if table == "table":
        args = (1, kv.TableTypeTexture, 4) + masks
        new = program.setTableType(*args)
        assert type(new) is type(program)
        assert (program.getTableType(1), program.getTableSize(1), program.getTableFlags(1)) == (kv.TableTypeTexture, 4, 0)


@pytest.mark.parametrize("name", NAMES)
@pytest.mark.parametrize("kind", KINDS)
def test_binding_layout_round_trips(kv, name, kind):
    binding_round_trip(kv, getattr(kv, name)(), kind, name in MASKED)


def test_kernel_counts(kv):
    kernel = kv.Kernel()
    for kind in KINDS:
        if kind != "Table":
            getattr(kernel, "set%ss" % kind)(3)
            assert getattr(kernel, "getNum%ss" % kind)() == 3
    kernel.setUniforms(2, kv.BindBindFlagRead)
    kernel.setStorages(num=2)
    assert (kernel.getUniformFlags(1), kernel.getStorageFlags(1)) == (kv.BindBindFlagRead, 0)
    assert (kernel.addUniform(), kernel.addUniform(flags=kv.BindBindFlagRead), kernel.getUniformFlags(3)) == (2, 3, 2)
    kernel.addTable(kv.TableTypeStorage, 8)
    kernel.setTableType(0, kv.TableTypeTexture, 16)
    assert (kernel.getTableType(0), kernel.getTableSize(0), kernel.getTableFlags(0)) == (kv.TableTypeTexture, 16, 0)


@pytest.mark.parametrize("name", MASKED)
def test_binding_defaults_and_refusals(kv, journal, name):
    program, S = getattr(kv, name)(), kv.Shader
    assert program.addUniform(S.MaskFragment) == 0 and program.addUniform(S.MaskFragment, kv.BindBindFlagNone) == 1
    assert program.addUniform(mask=S.MaskFragment, flags=kv.BindBindFlagFixed) == 2
    assert [program.getUniformFlags(i) for i in range(3)] == [0, 0, 1]
    program.setUniformMask(2, S.MaskVertex)
    assert program.getUniformFlags(2) == 0  # flags left out are none
    # values outside their range reach the engine, which refuses them
    journal.clear()
    assert program.getUniformMask(-1) == 0
    assert logged(journal, "index 4294967295 is past 3")
    assert program.addSampler(1) == program.addSampler(S.MaskAll + 2) == 2**32 - 1
    assert program.addTable(kv.TableTypeNumTableTypes, 8, S.MaskAll) == 2**32 - 1
    program.setUniformFlags(0, 4)
    assert program.getUniformFlags(0) == 0


# the TypeError of each form, the class name where it is the program's
TYPE_ERRORS = [
    (MASKED, "addSampler", [(), (1.0,), (1, 2)], "(Shader.Mask mask) -> uint32_t"),
    (MASKED, "setTableType", [(0, 1, 8), (0, 1, 8, 0, 0, 0)],
     "(uint32_t index, TableType type, uint32_t size, Shader.Mask mask, BindFlags flags) -> {cls}"),
    (MASKED, "setSamplerMasks", [(0, 4, 32, 2**31), (0, 4, 32, -2**31 - 1), (0, 4)],
     "(uint32_t index, uint32_t num, Shader.Mask mask, bool array) -> {cls}"),
    (MASKED, "getTexelMasks", [(0,), (0, 1, 2)], "(uint32_t index, uint32_t num) -> Shader::Mask"),
    (MASKED, "setUniformFlags", [(0,)], "(uint32_t index, BindFlags flags) -> {cls}"),
    (MASKED, "setSurfaceArray", [(0, 1)], "(uint32_t index, uint32_t num, bool array) -> {cls}"),
    (["Kernel"], "setTableType", [(0, 1), (0, 1, 8, 0, 0)], "(uint32_t index, TableType type, uint32_t size, BindFlags flags) -> Kernel"),
    (["Kernel"], "setUniforms", [(), (1, 2, 3)], "(uint32_t num, BindFlags flags) -> Kernel"),
    (["Kernel"], "addTable", [(0, 16, 0), (0,)], "(TableType type, uint32_t size) -> uint32_t"),
    (["Kernel"], "addUniform", [(1, 2), (1.0,)], "(BindFlags flags) -> uint32_t"),
    (MASKED + ["Kernel"], "setUniformOffset", [(1.0,), ("1",), ()], "(uint32_t offset) -> {cls}"),
    (MASKED + ["Kernel"], "getTableSize", [(), (None,)], "(uint32_t index) -> uint32_t"),
    (MASKED + ["Kernel"], "setName", [("a\0b",), (b"name",), ()], "(const char* name) -> void"),
    (MASKED + ["Kernel"], "saveState", [(b"",), (None,), ("path",)], "(Stream stream) -> bool"),
    (["Pipeline"], "setParameters", [(None,), ("Kernel",), ("Mine",)], "(const Pipeline pipeline) -> void"),
    (["Kernel"], "setParameters", [("Traversal",), ("Pipeline",)], "(const Kernel kernel) -> void"),
    (["Traversal"], "setParameters", [("Kernel",)], "(const Traversal traversal) -> void"),
    (["Kernel"], "setGroupSize", [(), (1, 2, 3, 4), (1.5,)], "(uint32_t width, uint32_t height, uint32_t depth) -> void"),
    (["Traversal"], "setRecursionDepth", [(), (1.0,)], "(uint32_t depth) -> void"),
    (["Pipeline"], "setDepthBias", [(1.0,), ("1", 2.0)], "(float32_t bias, float32_t slope, float32_t clamp) -> void"),
    (["Pipeline"], "setDepthClip", [(1.5,), (2**31,)], "(bool enabled) -> void"),
    (["Pipeline"], "getColorFormat", [()], "(uint32_t index) -> Format"),
    (["Pipeline"], "addAttribute", [(0, 1, 0, 0), (0, 1, 0, -1, 2**63)],
     "(Pipeline.Attribute attribute, Format format, uint32_t vertex, size_t offset, size_t stride, uint32_t rate) -> uint32_t"),
    (["Pipeline"], "setAttributeOffset", [(0, 1.0)], "(uint32_t index, size_t offset) -> Pipeline"),
    (["Pipeline"], "setCullMode", [(None,)], "(Pipeline.CullMode mode) -> void"),
    (MASKED, "addShader", [("Shader", 2**31), (None,), ("Pipeline",), ("Mine",)], "(Shader shader, bool owner) -> void"),
    (["Kernel"], "setShader", [("Shader", 1.0)], "(Shader shader, bool owner) -> void"),
    (["Kernel"], "loadShader", [(6, "main.shader"), ()], "(const char* name, const String macros, const char** includes, uint32_t size) -> bool"),
    (MASKED, "loadShader", [("main.shader",), (1, "main.shader", "A=1\0")],
     "(Shader.Type type, const char* name, const String macros, const char** includes, uint32_t size) -> bool"),
    (MASKED, "createShaderSPIRV", [(6, b"\x03\x02\x23\x07"), (6,)], "(Shader.Type type, Array<uint32_t> data) -> bool"),
    (["Kernel"], "createShaderSPIRV", [(bytearray(4),), (6, SPIRV)], "(Array<uint32_t> data) -> bool"),
    (["Kernel"], "loadShaderSPIRV", [(6, "main.spv")], "(const char* name) -> bool"),
]


def resolve(kv, name, arg):
    if arg in NAMES + ["Shader"]:
        return getattr(kv, arg)()
    if arg == "Mine":
        return type("Mine", (getattr(kv, name if name != "Kernel" else "Shader"),), {})()
    return arg


@pytest.mark.parametrize("classes, method, calls, line", TYPE_ERRORS, ids=[case[1] for case in TYPE_ERRORS])
def test_type_errors(kv, journal, classes, method, calls, line):
    for name in classes:
        obj = getattr(kv, name)()
        for args in calls:
            with pytest.raises(TypeError) as raised:
                getattr(obj, method)(*[resolve(kv, name, arg) for arg in args])
            assert str(raised.value) == unknown("%s::%s" % (name, method), line.format(cls=name)), args
    assert [e for e in journal.entries() if not e.startswith("Log::")] == []


def test_changing_members_return_new_objects_of_the_class(kv):
    for name in NAMES:
        cls = getattr(kv, name)
        mine = type("Mine", (cls,), {})()
        result = mine.setTextureOffset(1)
        assert type(result) is cls and result is not mine and mine.equalPtr(result)
        # a chain acts on the one engine object
        result.setSamplerOffset(2).setUniformOffset(4)
        assert (mine.getTextureOffset(), mine.getSamplerOffset(), mine.uniform_offset) == (1, 2, 4)


# ---- shader stages

def test_stages_attach_and_read_back(kv, journal):
    pipeline, vertex = kv.Pipeline(), shader(kv, "Vertex", VERTEX)
    journal.clear()
    for args, kwargs, owner in [((vertex,), {}, 0), ((vertex, True), {}, 1), ((vertex, 2), {}, 1), ((), {"shader": vertex, "owner": 1}, 1),
                                ((vertex, -1), {}, 1)]:
        assert pipeline.addShader(*args, **kwargs) is None
        assert journal.entries()[-1] == "Pipeline::addShader(Shader, %d)" % owner
    compiler = kv.ShaderCompiler()
    assert compiler.createGLSL(kv.Shader.TypeFragment, FRAGMENT) == 1
    pipeline.addShader(compiler)
    first, second = pipeline.getFragmentShader(), pipeline.getFragmentShader()
    assert type(first) is type(second) is kv.Shader and first is not second
    assert first.equalPtr(compiler) and pipeline.fragment_shader.equalPtr(compiler)
    assert pipeline.vertex_shader.equalPtr(vertex)
    # a stage never set gives an empty shader
    assert [bool(getattr(pipeline, stage + "_shader")) for stage in ("control", "evaluate", "geometry", "task", "mesh")] == [False] * 5
    # a shader goes only to a program that has its stage
    compute, ray = shader(kv, "Compute", COMPUTE), shader(kv, "RayGen", RAY)
    kernel, traversal = kv.Kernel(), kv.Traversal()
    for program, attach, given, getter in [(pipeline, "addShader", compute, "getVertexShader"), (kernel, "setShader", vertex, "getComputeShader"),
                                           (traversal, "addShader", compute, "getRayGenShader")]:
        journal.clear()
        getattr(program, attach)(given)
        assert logged(journal, "") and not getattr(program, getter)().equalPtr(given)
    kernel.setShader(compute)
    traversal.addShader(ray, owner=1)
    assert kernel.compute_shader.equalPtr(compute) and traversal.ray_gen_shader.equalPtr(ray)


@pytest.mark.parametrize("name, stage, getter", [("Pipeline", 1, "getVertexShader"), ("Kernel", None, "getComputeShader"),
                                                 ("Traversal", 9, "getRayGenShader")])
def test_stage_sources(kv, journal, tmp_path, name, stage, getter):
    sources = {1: VERTEX, None: COMPUTE, 9: RAY}
    engine_stage = 6 if stage is None else stage
    staged = () if stage is None else (stage,)
    path = tmp_path / "main.shader"
    path.write_text(sources[stage])
    spirv = tmp_path / "main.spv"
    forms = [
        ("loadShader", staged + (str(path), "A=1"), "Shader::load(%d, %s, A=1, 0)" % (engine_stage, path)),
        ("loadShaderGLSL", staged + (str(path),), "Shader::loadGLSL(%d, %s, , 0)" % (engine_stage, path)),
        ("createShader", staged + (sources[stage],), "Shader::create(%d, src, , 0)" % engine_stage),
        ("createShaderGLSL", staged + (sources[stage], kv.String("B"), [str(tmp_path)]), "Shader::createGLSL(%d, src, B, 1)" % engine_stage),
    ]
    if stage is None:
        spirv.write_bytes(b"".join(word.to_bytes(4, "little") for word in SPIRV))
        forms += [("loadShaderSPIRV", (str(spirv),), "Shader::loadSPIRV(6, %s)" % spirv),
                  ("createShaderSPIRV", (tuple(SPIRV),), "Shader::createSPIRV(6, 35 words)")]
    for method, args, entry in forms:
        program = getattr(kv, name)()
        journal.clear()
        assert getattr(program, method)(*args) == 1, method
        assert entry in journal.entries()
        made = getattr(program, getter)()
        assert type(made) is kv.Shader and made.getType() == engine_stage and made.isCreated() == 1
    # a failed source attaches nothing
    program = getattr(kv, name)()
    assert program.createShaderGLSL(*staged, "void main() { undeclared = 1; }\n") == 0
    assert not getattr(program, getter)()


def test_programs_take_their_own_stages(kv, journal):
    S = kv.Shader
    cases = [(kv.Pipeline(), "createShaderGLSL", (S.TypeCompute, COMPUTE)), (kv.Pipeline(), "createShader", (S.TypeRayGen, RAY)),
             (kv.Traversal(), "createShaderGLSL", (S.TypeVertex, VERTEX)), (kv.Traversal(), "createShader", (S.TypeUnknown, RAY)),
             (kv.Pipeline(), "createShaderSPIRV", (S.TypeCompute, SPIRV)), (kv.Pipeline(), "createShader", (-1, VERTEX))]
    for program, method, args in cases:
        journal.clear()
        before = state_of(program, kv)
        assert getattr(program, method)(*args) == 0
        assert logged(journal, "has no place") or logged(journal, "unknown shader type"), journal.entries()
        assert state_of(program, kv) == before


# ---- creation and the saved state

def pipeline_with_vertex(kv):
    pipeline = kv.Pipeline()
    assert pipeline.createShader(kv.Shader.TypeVertex, VERTEX) == 1
    return pipeline


@pytest.mark.parametrize("case", [
    ("an empty pipeline", lambda kv: kv.Pipeline(), 0, "no vertex or mesh shader"),
    ("a vertex shader", pipeline_with_vertex, 1, None),
    ("a fragment shader alone", lambda kv: kv.Pipeline().createShaderGLSL(kv.Shader.TypeFragment, FRAGMENT) and None, None, None),
    ("a stage no longer compiled", lambda kv: cleared_stage(kv), 0, "not compiled"),
    ("an attribute without format", lambda kv: with_attribute(kv, 0), 0, "without a format"),
    ("an attribute with its format", lambda kv: with_attribute(kv, kv.FormatRGBf32), 1, None),
    ("depth tested without a format", lambda kv: with_depth(kv, 0), 0, "depth format"),
    ("depth tested with a format", lambda kv: with_depth(kv, kv.FormatDf32), 1, None),
    ("an empty kernel", lambda kv: kv.Kernel(), 0, "no compute shader"),
    ("a kernel with its shader", lambda kv: made(kv.Kernel(), "createShaderGLSL", COMPUTE), 1, None),
    ("an empty traversal", lambda kv: kv.Traversal(), 0, "ray-generation shaders"),
    ("a traversal with its shader", lambda kv: made(kv.Traversal(), "createShader", kv.Shader.TypeRayGen, RAY), 1, None),
    ("a traversal too deep", lambda kv: deep(kv, 32), 0, "recursion depth 32"),
    ("a traversal not deep", lambda kv: deep(kv, 0), 0, "recursion depth 0"),
], ids=lambda case: case[0])
def test_create(kv, journal, case):
    _, build, result, message = case
    program = build(kv)
    if program is None:
        return
    journal.clear()
    assert program.create() == result and program.isCreated() == result
    if message is not None:
        assert logged(journal, message), journal.entries()


def made(program, method, *args):
    assert getattr(program, method)(*args) == 1
    return program


def cleared_stage(kv):
    pipeline, fragment = pipeline_with_vertex(kv), shader(kv, "Fragment", FRAGMENT)
    pipeline.addShader(fragment)
    fragment.clear()
    return pipeline


def with_attribute(kv, format):
    pipeline = pipeline_with_vertex(kv)
    assert pipeline.addAttribute(kv.Pipeline.AttributePosition, format, 0, 0, 16) == 0
    return pipeline


def with_depth(kv, format):
    pipeline = pipeline_with_vertex(kv)
    pipeline.setDepthFunc(kv.Pipeline.DepthFuncLess)
    pipeline.setDepthFormat(format)
    return pipeline


def deep(kv, depth):
    traversal = made(kv.Traversal(), "createShader", kv.Shader.TypeRayGen, RAY)
    traversal.setRecursionDepth(depth)
    return traversal


@pytest.mark.parametrize("name", NAMES)
def test_saved_state_and_parameters(kv, name):
    cls = getattr(kv, name)
    first, second, other = cls(), cls(), cls()
    for program in (first, second):
        program.setName("program")
        program.setSamplerOffset(3)
    assert state_of(first, kv) == state_of(second, kv)
    second.setUniformOffset(1)
    assert state_of(first, kv) != state_of(second, kv)
    other.setParameters(second)
    assert state_of(other, kv) == state_of(second, kv) and other.getUniformOffset() == 1
    other.setParameters(pipeline=second) if name == "Pipeline" else other.setParameters(second)
    assert cls().saveState(kv.Blob()) == 1


# ---- the pipeline's own state

P = "Pipeline."
# setter and its arguments, then getters with their arguments and what they give (names of
# constants of Pipeline or the module are looked up)
PIPELINE_STATE = [
    ("setPrimitive", (P + "PrimitiveLineStrip",), [("getPrimitive", (), 4), ("primitive", None, 4)]),
    ("setFillMode", (P + "FillModeLine",), [("getFillMode", (), 0), ("fill_mode", None, 0)]),
    ("setCullMode", (P + "CullModeFront",), [("getCullMode", (), 2), ("cull_mode", None, 2)]),
    ("setFrontMode", (P + "FrontModeCW",), [("getFrontMode", (), 1), ("front_mode", None, 1)]),
    ("setDepthBias", (0.5, 2.0, 0.25), [("getDepthBias", (), 0.5), ("depth_slope", None, 2.0), ("depth_clamp", None, 0.25)]),
    ("setDepthBias", (0.5, 2.0), [("getDepthClamp", (), 0.0)]),
    ("setMultisample", (4,), [("getMultisample", (), 4), ("multisample", None, 4)]),
    ("setSampleMask", (0xff00,), [("getSampleMask", (), 0xff00), ("sample_mask", None, 0xff00)]),
    ("setDepthClip", (0,), [("getDepthClip", (), 0), ("depth_clip", None, 0)]),
    ("setDepthReplace", (2,), [("getDepthReplace", (), 1), ("depth_replace", None, 1)]),
    ("setScissorTest", (True,), [("getScissorTest", (), 1)]),
    ("setRasterDiscard", (-1,), [("getRasterDiscard", (), 1)]),
    ("setSampleShading", (1,), [("sample_shading", None, 1)]),
    ("setAlphaToCoverage", (1,), [("alpha_to_coverage", None, 1)]),
    ("setMultisampleRaster", (1,), [("multisample_raster", None, 1)]),
    ("setConservativeRaster", (1,), [("conservative_raster", None, 1)]),
    ("setNumViewports", (4,), [("getNumViewports", (), 4), ("num_viewports", None, 4)]),
    ("setNumClipDistances", (2,), [("getNumClipDistances", (), 2), ("num_clip_distances", None, 2)]),
    ("setColorFormat", (2, "FormatRGBAu8n"), [("getColorFormat", (2,), "FormatRGBAu8n"), ("getNumTargets", (), 3), ("num_targets", None, 3)]),
    ("setColorFormat", ("FormatRGBAf16",), [("getColorFormat", (0,), "FormatRGBAf16"), ("getNumTargets", (), 1)]),
    ("setColorMask", (1, P + "ColorMaskR"), [("getColorMask", (1,), 1), ("getColorMask", (0,), 15)]),
    ("setColorMask", (P + "ColorMaskRGB",), [("getColorMask", (7,), 7)]),
    ("setBlend", (3, P + "BlendOpSub", P + "BlendFuncOne", P + "BlendFuncZero"),
     [("getBlendColorOp", (3,), 1), ("getBlendAlphaOp", (3,), 1), ("getBlendSrcColorFunc", (3,), 2), ("getBlendDestAlphaFunc", (3,), 1),
      ("getBlendColorOp", (2,), 0)]),
    ("setBlendColor", (P + "BlendOpMax", P + "BlendFuncSrcColor", P + "BlendFuncDestColor"),
     [("getBlendColorOp", (7,), 3), ("getBlendSrcColorFunc", (0,), 3), ("getBlendDestColorFunc", (5,), 7), ("getBlendAlphaOp", (0,), 0)]),
    ("setBlendAlpha", (1, P + "BlendOpMin", P + "BlendFuncSrcAlpha", P + "BlendFuncInvSrcAlpha"),
     [("getBlendAlphaOp", (1,), 2), ("getBlendSrcAlphaFunc", (1,), 4), ("getBlendDestAlphaFunc", (1,), 12), ("getBlendColorOp", (1,), 0)]),
    ("setDepthMask", (P + "DepthMaskWrite",), [("getDepthMask", (), 2), ("depth_mask", None, 2)]),
    ("setDepthFunc", (P + "DepthFuncGreaterEqual",), [("getDepthFunc", (), 8), ("depth_func", None, 8)]),
    ("setDepthFormat", ("FormatDf32",), [("getDepthFormat", (), "FormatDf32"), ("depth_format", None, "FormatDf32")]),
    ("setStencilMask", (0x0f,), [("getStencilBackMask", (), 0x0f), ("stencil_front_mask", None, 0x0f)]),
    ("setStencilBackMask", (0x3c,), [("stencil_back_mask", None, 0x3c), ("getStencilFrontMask", (), 0xff)]),
    ("setStencilFrontMask", (0x3c,), [("stencil_front_mask", None, 0x3c), ("getStencilBackMask", (), 0xff)]),
    ("setStencilFunc", (P + "StencilFuncEqual", P + "StencilOpInvert", P + "StencilOpReplace", P + "StencilOpIncrSat"),
     [("stencil_back_func", None, 3), ("stencil_back_fail_op", None, 1), ("stencil_back_depth_fail_op", None, 2),
      ("stencil_back_depth_pass_op", None, 5), ("stencil_front_func", None, 3), ("getStencilFrontDepthPassOp", (), 5)]),
    ("setStencilBackFunc", (P + "StencilFuncLess", P + "StencilOpDecrWrap"),
     [("getStencilBackFunc", (), 4), ("getStencilBackFailOp", (), 0), ("getStencilBackDepthPassOp", (), 4), ("getStencilFrontFunc", (), 0)]),
    ("setStencilFrontFunc", (P + "StencilFuncNever", P + "StencilOpKeep", P + "StencilOpZero" if False else P + "StencilOpDecrSat",
                             P + "StencilOpIncrWrap"),
     [("stencil_front_func", None, 1), ("stencil_front_fail_op", None, 0), ("stencil_front_depth_fail_op", None, 6),
      ("stencil_front_depth_pass_op", None, 3), ("getStencilBackFunc", (), 0)]),
]


def constant(kv, value):
    if isinstance(value, str) and value.startswith(P):
        return getattr(kv.Pipeline, value[len(P):])
    if isinstance(value, str) and value.startswith("Format"):
        return getattr(kv, value)
    return value


@pytest.mark.parametrize("setter, args, reads", PIPELINE_STATE, ids=[case[0] for case in PIPELINE_STATE])
def test_pipeline_state_round_trips(kv, setter, args, reads):
    pipeline = kv.Pipeline()
    assert getattr(pipeline, setter)(*[constant(kv, a) for a in args]) is None
    for getter, getter_args, expected in reads:
        value = getattr(pipeline, getter) if getter_args is None else getattr(pipeline, getter)(*getter_args)
        assert value == constant(kv, expected) and type(value) is type(constant(kv, expected)), getter


def test_pipeline_name_and_vertex_input(kv):
    P_ = kv.Pipeline
    pipeline = P_()
    pipeline.setName("pipeline \u00e9")
    assert pipeline.getName() == pipeline.name == "pipeline \u00e9"
    assert pipeline.addAttribute(P_.AttributePosition, kv.FormatRGBf32, 0, 0, 32) == 0
    assert pipeline.addAttribute(P_.AttributeTexCoord, kv.FormatRGf32, 1, 12, 24, rate=1) == 1
    assert (pipeline.getNumAttributes(), pipeline.num_attributes, pipeline.getNumVertices(), pipeline.num_vertices) == (2, 2, 2, 2)
    assert [pipeline.getAttributeRate(i) for i in range(2)] == [0, 1]
    assert (pipeline.getVertexStride(1), pipeline.getVertexRate(1)) == (24, 1)
    setters = [("setAttributeType", P_.AttributeNormal, "getAttributeType"), ("setAttributeFormat", kv.FormatRGBAf16, "getAttributeFormat"),
               ("setAttributeVertex", 3, "getAttributeVertex"), ("setAttributeOffset", 48, "getAttributeOffset"),
               ("setAttributeStride", 64, "getAttributeStride"), ("setAttributeRate", 2, "getAttributeRate")]
    for setter, value, getter in setters:
        result = getattr(pipeline, setter)(1, value)
        assert type(result) is P_ and result is not pipeline and result.equalPtr(pipeline)
        assert getattr(result, getter)(1) == getattr(pipeline, getter)(1) == value
    result = pipeline.setAttribute(0, P_.AttributeColor, kv.FormatRGBAu8n, 2, 4, 8)
    assert [result.getAttributeType(0), pipeline.getAttributeFormat(0), pipeline.getAttributeVertex(0), pipeline.getAttributeOffset(0),
            pipeline.getAttributeStride(0), pipeline.getAttributeRate(0)] == [P_.AttributeColor, kv.FormatRGBAu8n, 2, 4, 8, 0]
    # an offset past 32 bits is refused by the engine and the attribute keeps its own
    pipeline.setAttributeOffset(0, 2**32)
    assert pipeline.getAttributeOffset(0) == 4


# the two-form setters: which engine form a call reaches
ROUTES = [
    ("setBlend", (0, 4, 12), {}, "setBlend(0, 4, 12)"),
    ("setBlend", (1, 0, 4, 12), {}, "setBlend(1, 0, 4, 12)"),
    ("setBlendColor", (), {"op": 1, "src": 2, "dest": 3}, "setBlendColor(1, 2, 3)"),
    ("setBlendAlpha", (), {"index": 2, "op": 1, "src": 2, "dest": 3}, "setBlendAlpha(2, 1, 2, 3)"),
    ("setBlendAlpha", (-1, 1, 2, 3), {}, "setBlendAlpha(4294967295, 1, 2, 3)"),
    ("setColorMask", (7,), {}, "setColorMask(7)"),
    ("setColorMask", (1, 15), {}, "setColorMask(1, 15)"),
    ("setColorMask", (), {"mask": 1}, "setColorMask(1)"),
    ("setColorFormat", ("FormatRGBAu8n",), {}, "setColorFormat(format {FormatRGBAu8n}, num 1)"),
    ("setColorFormat", ("FormatRGBAu8n",), {"num": 2}, "setColorFormat(format {FormatRGBAu8n}, num 2)"),
    ("setColorFormat", ("FormatRGBAu8n", 2), {}, "setColorFormat(index {FormatRGBAu8n}, format 2)"),
    ("setColorFormat", (), {"format": "FormatRGBAu8n"}, "setColorFormat(format {FormatRGBAu8n}, num 1)"),
    ("setColorFormat", (), {"index": 1, "format": "FormatRGBAu8n"}, "setColorFormat(index 1, format {FormatRGBAu8n})"),
    ("setStencilFunc", (2, 2), {}, "setStencilFunc(2, 2)"),
    ("setStencilFunc", (2, 1, 0, 6), {}, "setStencilFunc(2, 1, 0, 6)"),
    ("setStencilBackFunc", (), {"func": 3, "dpass_op": 3}, "setStencilBackFunc(3, 3)"),
    ("setStencilFrontFunc", (), {"func": 3, "fail_op": 1, "dfail_op": 2, "dpass_op": 3}, "setStencilFrontFunc(3, 1, 2, 3)"),
]


@pytest.mark.parametrize("method, args, kwargs, entry", ROUTES)
def test_two_form_setters_route_by_their_arguments(kv, journal, method, args, kwargs, entry):
    pipeline = kv.Pipeline()
    resolve_format = lambda value: getattr(kv, value) if value == "FormatRGBAu8n" else value
    args = [resolve_format(a) for a in args]
    kwargs = {k: resolve_format(v) for k, v in kwargs.items()}
    journal.clear()
    assert getattr(pipeline, method)(*args, **kwargs) is None
    assert journal.entries()[0] == "Pipeline::" + entry.format(FormatRGBAu8n=kv.FormatRGBAu8n)


TWO_FORM_ERRORS = {
    "setBlend": ([(1, 2), (1, 2, 3, 4, 5), (1.0, 2, 3)],
                 ["(uint32_t index, Pipeline.BlendOp op, Pipeline.BlendFunc src, Pipeline.BlendFunc dest) -> void",
                  "(Pipeline.BlendOp op, Pipeline.BlendFunc src, Pipeline.BlendFunc dest) -> void"]),
    "setColorMask": ([(), (1, 2, 3)], ["(uint32_t index, Pipeline.ColorMask mask) -> void", "(Pipeline.ColorMask mask) -> void"]),
    "setColorFormat": ([(), (1, 2, 3)], ["(uint32_t index, Format format) -> void", "(Format format, uint32_t num) -> void"]),
    "setStencilFunc": ([(1, 2, 3), (1,), ()],
                       ["(Pipeline.StencilFunc func, Pipeline.StencilOp fail_op, Pipeline.StencilOp dfail_op, Pipeline.StencilOp dpass_op) -> void",
                        "(Pipeline.StencilFunc func, Pipeline.StencilOp dpass_op) -> void"]),
}


@pytest.mark.parametrize("method", TWO_FORM_ERRORS)
def test_two_form_setters_refuse_with_both_lines(kv, journal, method):
    calls, lines = TWO_FORM_ERRORS[method]
    pipeline = kv.Pipeline()
    for args in calls:
        with pytest.raises(TypeError) as raised:
            getattr(pipeline, method)(*args)
        assert str(raised.value) == unknown("Pipeline::" + method, *lines)
    with pytest.raises(TypeError):
        pipeline.setColorFormat(1, num=2, index=1)
    assert [e for e in journal.entries() if e.startswith("Pipeline::")] == []


# ---- the kernel's group size and the traversal's depth

def test_kernel_group_size(kv):
    kernel = kv.Kernel()
    assert (kernel.group_size_x, kernel.group_size_y, kernel.group_size_z) == (1, 1, 1)
    for args, kwargs, size in [((64,), {}, (64, 1, 1)), ((8, 8), {}, (8, 8, 1)), ((), {"width": 4, "depth": 2}, (4, 1, 2)),
                               ((2048,), {}, (4, 1, 2)), ((0, 1, 1), {}, (4, 1, 2))]:
        kernel.setGroupSize(*args, **kwargs)
        assert (kernel.getGroupSizeX(), kernel.getGroupSizeY(), kernel.getGroupSizeZ()) == size
        assert (kernel.group_size_x, kernel.group_size_y, kernel.group_size_z) == size


def test_traversal_recursion_depth(kv):
    traversal = kv.Traversal()
    for args, kwargs, depth in [((2,), {}, 2), ((), {"depth": 5}, 5), ((-1,), {}, 2**32 - 1), ((2**32 + 3,), {}, 3)]:
        traversal.setRecursionDepth(*args, **kwargs)
        assert traversal.getRecursionDepth() == traversal.recursion_depth == depth
