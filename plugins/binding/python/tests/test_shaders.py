"""Shader, ShaderCompiler and the shader services: the classes' tables, the shader source arguments
(stage, text, macro text, include folders, SPIR-V words) shared with the programs' stage methods,
shaders compiled for real and refused with a line in the engine log, the process-wide macro,
include and cache tables, and what a compiler gives out, checked against the SPIR-V tools."""
import contextlib
import inspect
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import textwrap
import threading
import time

import pytest

from exported import unknown_arguments as unknown

POINTER_METHODS = ["equalPtr", "clonePtr", "clearPtr", "destroyPtr", "acquirePtr", "unacquirePtr",
                   "isValidPtr", "isOwnerPtr", "isConstPtr", "getCountPtr", "getInternalPtr"]
STAGES = ["Vertex", "Control", "Evaluate", "Geometry", "Fragment", "Compute", "Task", "Mesh",
          "RayGen", "RayMiss", "Closest", "FirstHit", "Intersection", "Callable"]
KINDS = ["Sampler", "Texture", "Surface", "Uniform", "Storage", "Tracing", "Texel", "Table"]
SIZES = ["Patch", "Input", "Output"]
SERVICES = ["hasCache", "setCache*", "loadCache*", "saveCache*", "clearCache", "isMacro*", "setMacro*", "setMacros*",
            "removeMacro*", "clearMacros", "isInclude*", "setInclude*", "removeInclude*", "clearIncludes", "preprocessor*"]
# own methods in table order, "*" where they take arguments
SHADER_METHODS = (["getPlatform", "getPlatformName", "getIndex", "clear", "isCreated", "saveState*", "getType", "getTypeName*"]
                  + ["is" + stage for stage in STAGES]
                  + ["isGraphicsType", "isTessellationType", "isTracingType", "isMeshType", "getName", "getMacros"]
                  + [m for kind in KINDS for m in ("set%sOffset*" % kind, "get%sOffset" % kind)]
                  + [m for size in SIZES for m in ("set%sSize*" % size, "get%sSize" % size)]
                  + ["load*", "create*", "loadGLSL*", "createGLSL*", "loadSPIRV*", "createSPIRV*"] + SERVICES)
SHADER_PROPERTIES = (["platform", "platform_name", "index", "type", "name", "macros"]
                     + [kind.lower() + "_offset" for kind in KINDS] + ["patch_size", "input_size", "output_size"])
SHADER_CONSTANTS = (["TypeUnknown"] + ["Type" + stage for stage in STAGES] + ["NumTypes", "MaskNone"]
                    + ["Mask" + stage for stage in STAGES] + ["MaskVertexFragment", "MaskGraphics", "MaskTracing", "MaskAll"])
COMPILER_METHODS = ["getShader", "setFlags*", "getFlags", "getBinary*", "getSource*"]

VERTEX = "#version 450\nlayout(location = 0) in vec4 position;\nlayout(location = 0) out vec2 uv;\n" \
         "void main() { gl_Position = position * SCALE; uv = position.xy; }\n"
FRAGMENT = "#version 450\nlayout(location = 0) in vec2 uv;\nlayout(location = 0) out vec4 color;\n" \
           "void main() { color = vec4(uv, 0.0, 1.0); }\n"
COMPUTE = "#version 450\nlayout(local_size_x = 64) in;\nlayout(std430, binding = 0) buffer Data { uint data[]; };\n" \
          "void main() { data[gl_GlobalInvocationID.x] += 1u; }\n"
# a minimal compute shader in SPIR-V (OpEntryPoint GLCompute "main", LocalSize 1 1 1)
SPIRV = [0x07230203, 0x00010500, 0x00070000, 0x00000005, 0x00000000, 0x00020011, 0x00000001, 0x0003000e, 0x00000000,
         0x00000001, 0x0005000f, 0x00000005, 0x00000001, 0x6e69616d, 0x00000000, 0x00060010, 0x00000001, 0x00000011,
         0x00000001, 0x00000001, 0x00000001, 0x00020013, 0x00000002, 0x00030021, 0x00000003, 0x00000002, 0x00050036,
         0x00000002, 0x00000001, 0x00000000, 0x00000003, 0x000200f8, 0x00000004, 0x000100fd, 0x00010038]
RAY = "#version 460\n#extension GL_EXT_ray_tracing : require\nvoid main() {}\n"
MESH = "#version 450\n#extension GL_EXT_mesh_shader : require\nlayout(local_size_x = 1) in;\n"
# one source per stage
STAGE_SOURCES = {
    "Vertex": VERTEX.replace("SCALE", "1.0"),
    "Control": "#version 450\nlayout(vertices = 3) out;\nvoid main() { gl_TessLevelOuter[0] = 1.0; }\n",
    "Evaluate": "#version 450\nlayout(triangles) in;\nvoid main() { gl_Position = vec4(0.0); }\n",
    "Geometry": "#version 450\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\nvoid main() { EmitVertex(); }\n",
    "Fragment": FRAGMENT,
    "Compute": COMPUTE,
    "Task": MESH + "void main() { EmitMeshTasksEXT(1, 1, 1); }\n",
    "Mesh": MESH + "layout(triangles, max_vertices = 3, max_primitives = 1) out;\nvoid main() { SetMeshOutputsEXT(0, 0); }\n",
    "RayGen": RAY, "RayMiss": RAY, "Closest": RAY, "FirstHit": RAY, "Intersection": RAY, "Callable": RAY,
}
GROUPS = {"isGraphicsType": ["Vertex", "Control", "Evaluate", "Geometry", "Fragment"],
          "isTessellationType": ["Control", "Evaluate"], "isMeshType": ["Task", "Mesh"],
          "isTracingType": ["RayGen", "RayMiss", "Closest", "FirstHit", "Intersection", "Callable"]}
NO_NAMES = "expected str, bytes, os.PathLike or String"


def text_line(text):
    return "(Shader.Type type, const char* %s, const String macros, const char** includes, uint32_t size) -> bool" % text


def blob_bytes(blob):
    data = bytearray(blob.getSize())
    blob.seek(0)
    assert blob.read(data) == len(data)
    return bytes(data)


def words_of(data):
    return list(struct.unpack("<%dI" % (len(data) // 4), data))


def logged(journal, text):
    return any(entry.startswith("Log::print(") and text in entry for entry in journal.entries())


class Text(str):
    """A script's own str."""


class Items(list):
    """A script's own list."""


@pytest.fixture(autouse=True)
def clean_tables(kv):
    yield
    kv.Shader.clearMacros()
    kv.Shader.clearIncludes()
    kv.Shader.clearCache()


@pytest.fixture
def include_dir(tmp_path):
    """A folder with one include, which uses a macro."""
    (tmp_path / "common.glsl").write_text("int common_value = VALUE;\n")
    return str(tmp_path)


def compiled(kv, stage, src):
    shader = kv.Shader()
    assert shader.createGLSL(getattr(kv.Shader, "Type" + stage), src) == 1, stage
    return shader


# ---- the tables

@pytest.mark.parametrize("name, methods, properties, constants", [
    ("Shader", SHADER_METHODS, SHADER_PROPERTIES, SHADER_CONSTANTS),
    ("ShaderCompiler", COMPILER_METHODS, ["flags", "source"], ["FlagNone", "FlagMSLIndirect"]),
])
def test_tables(kv, name, methods, properties, constants):
    cls = getattr(kv, name)
    names = [n for n in vars(cls) if not n.startswith("__")]
    assert names == POINTER_METHODS + [m.rstrip("*") for m in methods] + properties + constants
    obj = cls()
    for method in methods:
        static = isinstance(vars(cls)[method.rstrip("*")], staticmethod)
        assert static == (method in SERVICES)
        if not method.endswith("*"):
            with pytest.raises(TypeError, match="takes no arguments"):
                getattr(obj, method)(0)
    for prop in properties:
        assert getattr(obj, prop) == getattr(obj, "get" + "".join(p.title() for p in prop.split("_")))()
        with pytest.raises(AttributeError):
            setattr(obj, prop, getattr(obj, prop))


def test_constants(kv):
    S = kv.Shader
    assert [getattr(S, "Type" + stage) for stage in STAGES] == list(range(1, 15))
    assert (S.TypeUnknown, S.NumTypes, S.MaskNone) == (0, 15, 0)
    assert [getattr(S, "Mask" + stage) for stage in STAGES] == [1 << t for t in range(1, 15)]
    masks = {name: sum(getattr(S, "Mask" + stage) for stage in stages) for name, stages in
             [("MaskVertexFragment", ["Vertex", "Fragment"]), ("MaskGraphics", GROUPS["isGraphicsType"]),
              ("MaskTracing", GROUPS["isTracingType"]), ("MaskAll", STAGES)]}
    assert masks == {name: getattr(S, name) for name in masks} == \
        {"MaskVertexFragment": 34, "MaskGraphics": 62, "MaskTracing": 32256, "MaskAll": 32766}
    # the compiler has its own flags and reaches the shader's constants through its base
    assert (kv.ShaderCompiler.FlagNone, kv.ShaderCompiler.FlagMSLIndirect, kv.ShaderCompiler.TypeCompute) == (0, 1, 6)
    with pytest.raises(AttributeError):
        S.FlagMSLIndirect


# ---- compiling and refusing

def test_compiles_a_pair_and_a_compute_shader(kv):
    vertex, fragment, compute = kv.Shader(), kv.Shader(), kv.Shader()
    assert vertex.create(kv.Shader.TypeVertex, VERTEX, "SCALE=2.0") == 1
    assert fragment.createGLSL(kv.Shader.TypeFragment, FRAGMENT) == 1
    assert compute.createGLSL(kv.Shader.TypeCompute, COMPUTE) == 1
    assert [(s.isCreated(), s.getType(), s.type, s.getTypeName()) for s in (vertex, fragment, compute)] == \
        [(1, 1, 1, "Vertex"), (1, 5, 5, "Fragment"), (1, 6, 6, "Compute")]
    assert vertex.getMacros() == vertex.macros == "SCALE=2.0"
    assert vertex.getPlatform() == kv.PlatformVK and vertex.getPlatformName() == kv.getPlatformName(kv.PlatformVK)
    vertex.clear()
    assert (vertex.isCreated(), vertex.getType(), vertex.getMacros()) == (0, 0, "")


def test_engine_text_defines_the_stage_macro_and_glsl_does_not(kv):
    src = "#version 450\n#ifndef COMPUTE_SHADER\n#error not the engine's text\n#endif\nlayout(local_size_x = 1) in;\nvoid main() {}\n"
    shader = kv.Shader()
    assert shader.create(kv.Shader.TypeCompute, src) == 1
    assert shader.createGLSL(kv.Shader.TypeCompute, src) == 0


@pytest.mark.parametrize("stage", STAGES)
def test_stage_queries(kv, stage):
    shader = compiled(kv, stage, STAGE_SOURCES[stage])
    assert shader.getTypeName() == stage
    for other in STAGES:
        assert getattr(shader, "is" + other)() == (1 if other == stage else 0)
    for query, stages in GROUPS.items():
        result = getattr(shader, query)()
        assert type(result) is int and result == (1 if stage in stages else 0), query


def test_type_names(kv, journal):
    shader = compiled(kv, "Vertex", STAGE_SOURCES["Vertex"])
    names = ["Unknown"] + STAGES
    assert [shader.getTypeName(t) for t in range(15)] == names
    assert [kv.Shader().getTypeName(type=t) for t in range(15)] == names
    # past the stages the engine has no name; keywords alone take the shader's own
    assert (shader.getTypeName(15), shader.getTypeName(-1), shader.getTypeName(2**32 + 6)) == ("", "", "Compute")
    assert shader.getTypeName(name=1) == "Vertex" and kv.Shader().getTypeName() == "Unknown"
    for args in [(1, 2), (1.0,), ("Vertex",)]:
        with pytest.raises(TypeError) as raised:
            shader.getTypeName(*args)
        assert str(raised.value) == unknown("Shader::getTypeName", "(Shader.Type type) -> const char*", "(void) -> const char*")


@pytest.mark.parametrize("case", [
    ("invalid GLSL", lambda kv, s: s.createGLSL(kv.Shader.TypeVertex, "void main() { undeclared = 1; }\n"), "undeclared"),
    ("a stage past the types", lambda kv, s: s.createGLSL(-1, COMPUTE), "unknown shader type 4294967295"),
    ("no stage", lambda kv, s: s.create(kv.Shader.TypeUnknown, COMPUTE), "unknown shader type 0"),
    ("an empty source", lambda kv, s: s.create(kv.Shader.TypeCompute, ""), "empty source"),
    ("a missing file", lambda kv, s: s.load(kv.Shader.TypeCompute, "/nonexistent/main.shader"), "can't open"),
    ("a missing SPIR-V file", lambda kv, s: s.loadSPIRV(kv.Shader.TypeCompute, "/nonexistent/main.spv"), "can't open"),
    ("a folder", lambda kv, s: s.load(kv.Shader.TypeCompute, "/"), "can't open"),
    ("a folder as SPIR-V", lambda kv, s: s.loadSPIRV(kv.Shader.TypeCompute, "/"), "can't open"),
    ("a folder as include", lambda kv, s: s.create(kv.Shader.TypeCompute, '#include "tmp"\n' + COMPUTE, "", ["/"]),
     "can't find include"),
    ("a missing include", lambda kv, s: s.create(kv.Shader.TypeCompute, '#include "missing.h"\n' + COMPUTE), "can't find include"),
    ("an include of itself", lambda kv, s: s.create(kv.Shader.TypeCompute, '#include "self.h"\n' + COMPUTE), "includes itself"),
    ("includes in a cycle", lambda kv, s: s.create(kv.Shader.TypeCompute, '#include "ping.h"\n' + COMPUTE), "includes itself"),
    ("empty includes doubled at each level", lambda kv, s: s.create(kv.Shader.TypeCompute, '#include "twice20.h"\n' + COMPUTE),
     "the source with its includes is larger than 16777216 bytes"),
    ("words of another stage", lambda kv, s: s.createSPIRV(kv.Shader.TypeVertex, SPIRV), "no entry point"),
    ("a wrong magic word", lambda kv, s: s.createSPIRV(kv.Shader.TypeCompute, [0xBF800000] + SPIRV[1:]), "wrong SPIR-V magic word"),
    ("too few words", lambda kv, s: s.createSPIRV(kv.Shader.TypeCompute, SPIRV[:4]), "too few SPIR-V words"),
    ("no words", lambda kv, s: s.createSPIRV(kv.Shader.TypeCompute, []), "no SPIR-V words"),
    ("invalid words", lambda kv, s: s.createSPIRV(kv.Shader.TypeCompute, SPIRV[:-1]), ""),
], ids=lambda case: case[0])
def test_bad_sources_fail_with_a_log_line(kv, journal, case):
    _, call, message = case
    kv.Shader.setInclude("self.h", kv.String('#include "self.h"\n'))
    kv.Shader.setInclude("ping.h", kv.String('#include "pong.h"\n'))
    kv.Shader.setInclude("pong.h", kv.String('#include "ping.h"\n'))
    kv.Shader.setInclude("twice0.h", kv.String(""))
    for level in range(1, 21):
        kv.Shader.setInclude("twice%d.h" % level, kv.String('#include "twice%d.h"\n' % (level - 1) * 2))
    shader = kv.Shader()
    assert shader.createGLSL(kv.Shader.TypeCompute, COMPUTE) == 1
    journal.clear()
    assert call(kv, shader) == 0
    assert logged(journal, message), journal.entries()
    # a failure leaves the shader as it was
    assert (shader.isCreated(), shader.getType()) == (1, kv.Shader.TypeCompute)


def test_files(kv, tmp_path, include_dir):
    path = tmp_path / "main.shader"
    path.write_text(COMPUTE.replace("\n", '\n#include "common.glsl"\n', 1))
    shader = kv.Shader()
    assert shader.load(kv.Shader.TypeCompute, str(path), "VALUE=3") == 1
    assert shader.getName() == shader.name == str(path)
    spirv = tmp_path / "main.spv"
    spirv.write_bytes(struct.pack("<%dI" % len(SPIRV), *SPIRV))
    assert shader.loadSPIRV(kv.Shader.TypeCompute, str(spirv)) == 1
    assert (shader.getName(), shader.getMacros()) == (str(spirv), "")
    spirv.write_bytes(spirv.read_bytes()[:-1])
    assert shader.loadSPIRV(kv.Shader.TypeCompute, str(spirv)) == 0


# ---- the shader source arguments

SRC = '#include "common.glsl"\nint value = VALUE;\n'
ABSENT = object()


def source_call(call, macros, includes):
    args = [] if macros is ABSENT else [macros]
    kwargs = {} if includes is ABSENT else {"includes": includes}
    return call(*args, **kwargs)


# (macros, includes) and what the preprocessor gives: a text in its output, or the exception
# that ends the call; "<dir>" stands for the folder of the include
ARGUMENT_CASES = [
    ("VALUE=7", ["<dir>"], "int common_value = 7"),
    ("VALUE=7", ("<dir>",), "int value = 7"),
    ("VALUE=7", Items(["<dir>"]), "int common_value = 7"),
    (Text("VALUE=7"), ["<dir>"], "int value = 7"),
    ("<String>VALUE=7", ["<dir>"], "int value = 7"),
    ("VALUE=7 ,VALUE=8", ["<dir>"], "int value = 8"),
    ("VALUE=7", ["/nonexistent", "<dir>"], "int value = 7"),
    # a folder alone is a list of one
    ("VALUE=7", "<dir>", "int common_value = 7"),
    # no include folders: the include is not found and the result is empty
    ("VALUE=7", ABSENT, ""),
    ("VALUE=7", None, ""),
    # anything else that is no name is refused
    ("VALUE=7", {"<dir>"}, TypeError(NO_NAMES + ", or a list or tuple of them, not set")),
    # the macro text must be a str or a String
    (None, ["<dir>"], TypeError("String_get(): can't get String from NoneType")),
    (7, ["<dir>"], TypeError("String_get(): can't get String from int")),
    (b"VALUE=7", ["<dir>"], TypeError("String_get(): can't get String from bytes")),
    # an include folder is a file name (runtime/FileName.h), without NUL
    ("VALUE=7", [Text("<dir>")], "int common_value = 7"),
    ("VALUE=7", ["<dir>", 5], TypeError(NO_NAMES + " items, not int")),
    ("VALUE=7", ["<dir>\0"], ValueError("embedded null byte")),
]


def resolve(value, include_dir, kv):
    if isinstance(value, str) and value.startswith("<String>"):
        return kv.String(value[len("<String>"):])
    if type(value) in (list, tuple, Items, set):
        return type(value)(resolve(item, include_dir, kv) for item in value)
    if isinstance(value, str):
        return type(value)(value.replace("<dir>", include_dir))
    return value


@pytest.mark.parametrize("macros, includes, expected", ARGUMENT_CASES)
def test_source_arguments_through_the_preprocessor(kv, journal, include_dir, macros, includes, expected):
    macros, includes = resolve(macros, include_dir, kv), resolve(includes, include_dir, kv)
    call = lambda *args, **kwargs: kv.Shader.preprocessor(SRC, *args, **kwargs)
    if isinstance(expected, Exception):
        with pytest.raises(type(expected), match="^%s$" % re.escape(str(expected))):
            source_call(call, macros, includes)
        assert not any(entry.startswith("Shader::preprocessor") for entry in journal.entries())
    else:
        text = source_call(call, macros, includes)
        assert expected in text if expected else text == ""


def test_macro_text_with_a_nul_does_not_take_the_form(kv, journal):
    for macros in ["VALUE=7\0VALUE=8", Text("\0")]:
        with pytest.raises(TypeError) as raised:
            kv.Shader.preprocessor(SRC, macros)
        assert str(raised.value) == unknown("Shader::preprocessor",
                                            "(const char* src, const String macros, const char** includes, uint32_t size) -> String")
    # a text without a UTF-8 form fails its conversion, as a String made from it would
    for macros in ["\udc80", Text("a\ud800")]:
        with pytest.raises(UnicodeEncodeError):
            kv.Shader.preprocessor(SRC, macros)
    assert journal.entries() == []


# every form that takes a source text applies the same rules: (stage, call on a new object, head)
def text_forms(kv):
    S = kv.Shader
    return [
        (1, lambda *a, **k: S().create(S.TypeVertex, *a, **k), "Shader::create", text_line("src")),
        (1, lambda *a, **k: S().createGLSL(S.TypeVertex, *a, **k), "Shader::createGLSL", text_line("src")),
        (1, lambda *a, **k: kv.ShaderCompiler().create(S.TypeVertex, *a, **k), "Shader::create", text_line("src")),
        (1, lambda *a, **k: kv.Pipeline().createShader(S.TypeVertex, *a, **k), "Pipeline::createShader", text_line("src")),
        (9, lambda *a, **k: kv.Traversal().createShaderGLSL(S.TypeRayGen, *a, **k), "Traversal::createShaderGLSL",
         text_line("src")),
        (6, lambda *a, **k: kv.Kernel().createShader(*a, **k), "Kernel::createShader",
         "(const char* src, const String macros, const char** includes, uint32_t size) -> bool"),
    ]


@pytest.mark.parametrize("form", range(6))
def test_every_text_form_takes_the_same_arguments(kv, journal, include_dir, form):
    stage, call, head, line = text_forms(kv)[form]
    journal.clear()
    source_call(lambda *a, **k: call("void main() {}\n", *a, **k), ABSENT, ABSENT)
    source_call(lambda *a, **k: call("void main() {}\n", *a, **k), kv.String("A=1"), [include_dir, include_dir])
    created = [e for e in journal.entries() if e.startswith("Shader::create")]
    assert [e.split("(", 1)[1] for e in created] == ["%d, src, , 0)" % stage, "%d, src, A=1, 2)" % stage]
    journal.clear()
    with pytest.raises(TypeError, match="^String_get\\(\\): can't get String from NoneType$"):
        call("void main() {}\n", None)
    with pytest.raises(TypeError, match="^%s items, not int$" % NO_NAMES):
        call("void main() {}\n", includes=[include_dir, 1])
    for bad in [("void main() {}\n", "A=1\0"), ("void\0main", ), (b"void main() {}\n", ), ()]:
        with pytest.raises(TypeError) as raised:
            call(*bad)
        assert str(raised.value) == unknown(head, line)
    assert [e for e in journal.entries() if not e.startswith("Log::")] == []


def test_spirv_words(kv, journal):
    S = kv.Shader
    shader = S()
    assert shader.createSPIRV(S.TypeCompute, SPIRV) == 1 and shader.getType() == S.TypeCompute
    assert shader.createSPIRV(data=tuple(SPIRV), type=S.TypeCompute) == 1
    # every uint32 word is a word (they reach the engine, which finds them no valid program)
    journal.clear()
    assert shader.createSPIRV(S.TypeCompute, SPIRV + [0xBF800000, 2**32 - 1, 2**31]) == 0
    assert "Shader::createSPIRV(6, 38 words)" in journal.entries()
    journal.clear()
    for words, error in [(SPIRV + [2**32], OverflowError), (SPIRV + [-1], OverflowError), (SPIRV + [1.0], TypeError),
                         (SPIRV + [True], TypeError)]:
        with pytest.raises(error):
            shader.createSPIRV(S.TypeCompute, words)
    # bytes-like words and other sequences do not take the form
    data = struct.pack("<%dI" % len(SPIRV), *SPIRV)
    for words in [data, bytearray(data), memoryview(data), Items(SPIRV), iter(SPIRV), None]:
        with pytest.raises(TypeError) as raised:
            shader.createSPIRV(S.TypeCompute, words)
        assert str(raised.value) == unknown("Shader::createSPIRV", "(Shader.Type type, Array<uint32_t> data) -> bool")
    assert journal.entries() == []


def test_stage_argument(kv, journal):
    shader = kv.Shader()
    assert shader.createGLSL(2**32 + 6, COMPUTE) == 1 and shader.getType() == 6
    for stage in [1.0, "6", None]:
        with pytest.raises(TypeError) as raised:
            shader.createGLSL(stage, COMPUTE)
        assert str(raised.value) == unknown("Shader::createGLSL", text_line("src"))


# ---- offsets, sizes and the saved state

def test_offsets_and_sizes_round_trip(kv):
    shader = kv.Shader()
    for i, kind in enumerate(KINDS):
        getattr(shader, "set%sOffset" % kind)(-1 - i)
    for i, size in enumerate(SIZES):
        getattr(shader, "set%sSize" % size)(-1 - i)
    assert [getattr(shader, kind.lower() + "_offset") for kind in KINDS] == [-1 - i for i in range(8)]
    assert [getattr(shader, "get%sSize" % size)() for size in SIZES] == [2**32 - 1, 2**32 - 2, 2**32 - 3]
    shader.setTableOffset(offset=2**31 - 1)
    assert shader.getTableOffset() == 2**31 - 1
    for bad in [2**31, -2**31 - 1, 1.0]:
        with pytest.raises(TypeError) as raised:
            shader.setSamplerOffset(bad)
        assert str(raised.value) == unknown("Shader::setSamplerOffset", "(int32_t offset) -> void")
    with pytest.raises(TypeError) as raised:
        shader.setPatchSize(1.0)
    assert str(raised.value) == unknown("Shader::setPatchSize", "(uint32_t size) -> void")


def test_saved_state_is_a_stable_image(kv):
    images = []
    for offset in (0, 0, 5):
        shader = kv.Shader()
        assert shader.createGLSL(kv.Shader.TypeCompute, COMPUTE) == 1
        shader.setUniformOffset(offset)
        blob = kv.Blob()
        assert shader.saveState(blob) == 1
        images.append(blob_bytes(blob))
    assert images[0] == images[1] != images[2]
    for stream in [kv.String(), b"", None]:
        with pytest.raises(TypeError) as raised:
            shader.saveState(stream)
        assert str(raised.value) == unknown("Shader::saveState", "(Stream stream) -> bool")


# ---- the process-wide services

@pytest.mark.parametrize("args, entry", [
    ((5,), "int32_t 5"), ((-1,), "int32_t -1"), ((True,), "int32_t 1"), ((2**31 - 1,), "int32_t 2147483647"),
    ((2**31,), "uint32_t 2147483648"), ((2**32 + 5,), "uint32_t 5"), ((-2**31 - 1,), "uint32_t 2147483647"),
    ((), "const char* (null)"), (("text",), "const char* text"), ((Text("x y"),), "const char* x y"),
])
def test_set_macro_forms(kv, journal, args, entry):
    assert kv.Shader.setMacro("NAME", *args) == 1
    assert journal.entries()[0] == "Shader::setMacro(NAME, %s)" % entry
    assert kv.Shader.isMacro("NAME") == 1


def test_set_macro_refusals(kv, journal):
    for args in [("NAME", None), ("NAME", 1.5), ("NAME", b"x"), ("NAME", "a\0b"), (1,), ()]:
        with pytest.raises(TypeError) as raised:
            kv.Shader.setMacro(*args)
        assert str(raised.value) == unknown("Shader::setMacro", "(const char* name, int32_t value) -> bool",
                                            "(const char* name, uint32_t value) -> bool", "(const char* name, const char* value) -> bool")
    assert journal.entries() == []
    assert kv.Shader.setMacro("not a name", 1) == 0


def test_macro_table_reaches_the_engine_text(kv):
    S = kv.Shader
    assert S.setMacro("SIGNED", -3) == S.setMacro("UNSIGNED", 2**31) == S.setMacros("A=1 B;C=x") == 1
    assert [S.isMacro(n) for n in ("SIGNED", "UNSIGNED", "A", "B", "C", "D")] == [1, 1, 1, 1, 1, 0]
    text = S.preprocessor("int v[] = {SIGNED, UNSIGNED, A, C};\n#ifdef B\nint b;\n#endif\n", "A=2")
    assert "{ - 3, 2147483648u, 2, x }" in text and "int b" in text
    assert S.removeMacro("A") == 1 and S.removeMacro("A") == 0 and S.setMacros("1=2") == 0
    S.clearMacros()
    assert S.isMacro("SIGNED") == 0
    assert S.preprocessor("int v = SIGNED;\n") == "int v = SIGNED;\n"


def test_include_table(kv, journal):
    S = kv.Shader
    assert S.setInclude("common.glsl", kv.String("int named = 1;\n")) == 1
    assert S.isInclude("common.glsl") == 1
    assert "int named = 1" in S.preprocessor('#include "common.glsl"\n')
    with pytest.raises(TypeError) as raised:
        S.setInclude("other.glsl", "int named = 2;\n")
    assert str(raised.value) == unknown("Shader::setInclude", "(const char* name, const String src) -> bool")
    assert S.removeInclude("common.glsl") == 1 and S.removeInclude("common.glsl") == 0
    S.setInclude(name="a", src=kv.String(""))
    S.clearIncludes()
    assert S.isInclude("a") == 0


def test_cache_saved_and_loaded_through_a_stream(kv, journal):
    S = kv.Shader
    assert S.hasCache() == 0
    assert S.saveCache(kv.String("hash"), kv.Blob()) == 0
    assert S.setCache("shaders") == 1 and S.hasCache() == 1
    assert kv.Shader().createGLSL(S.TypeCompute, COMPUTE) == 1
    blob = kv.Blob()
    assert S.saveCache(kv.String("hash"), blob) == 1
    saved = blob_bytes(blob)
    S.clearCache()
    assert S.hasCache() == 0
    blob.seek(0)
    assert S.loadCache(kv.String("hash"), blob) == 0  # no cache is set
    assert S.setCache("shaders") == 1
    for hash_text, result in [("other", 0), ("hash", 1)]:
        blob.seek(0)
        assert S.loadCache(hash=kv.String(hash_text), stream=blob) == result
    # the cache now answers for the source it holds
    again = kv.Blob()
    assert S.saveCache(kv.String("hash"), again) == 1 and blob_bytes(again) == saved
    assert S.loadCache(kv.String("hash"), kv.Blob()) == 0
    for args in [("hash", blob), (kv.String("hash"), kv.String()), (kv.String("hash"),), (kv.String("hash"), b"")]:
        for method in ("loadCache", "saveCache"):
            with pytest.raises(TypeError) as raised:
                getattr(S, method)(*args)
            assert str(raised.value) == unknown("Shader::" + method, "(const String hash, Stream stream) -> bool")


def test_services_are_the_same_on_any_shader(kv, journal):
    for owner in (kv.Shader, kv.Shader(), kv.ShaderCompiler, kv.ShaderCompiler()):
        assert owner.setMacro("FROM", 1) == 1 and kv.Shader.isMacro("FROM") == 1
        assert owner.preprocessor("int v = FROM;\n") == "int v = 1;\n"
        owner.clearMacros()
        assert owner.isMacro("FROM") == 0


# ---- the compiler

def test_compiler_constructors(kv):
    shader = kv.Shader()
    assert shader.createGLSL(kv.Shader.TypeCompute, COMPUTE) == 1
    compiler = kv.ShaderCompiler(shader)
    assert compiler.getInternalPtr() == shader.getInternalPtr() and compiler.getType() == kv.Shader.TypeCompute
    assert kv.ShaderCompiler(compiler).getInternalPtr() == shader.getInternalPtr()
    assert kv.ShaderCompiler(shader=shader).getInternalPtr() != shader.getInternalPtr()
    for args, kwargs in [((shader,), {"flags": 0}), ((shader, shader), {}), ((1,), {}), ((kv.Pipeline(),), {})]:
        with pytest.raises(TypeError) as raised:
            kv.ShaderCompiler(*args, **kwargs)
        assert str(raised.value) == "ShaderCompiler::ShaderCompiler(): unknown arguments:\n(void)\n"
    # the compiler's shader and its clone
    plain = compiler.getShader()
    assert type(plain) is kv.Shader and plain.equalPtr(compiler) and plain.getType() == kv.Shader.TypeCompute
    clone = compiler.clonePtr()
    assert type(clone) is kv.ShaderCompiler and not clone.equalPtr(compiler) and clone.getType() == kv.Shader.TypeCompute


def test_compiler_binary_is_valid_spirv(kv, journal, tmp_path):
    compiler = kv.ShaderCompiler()
    assert compiler.createGLSL(kv.Shader.TypeCompute, COMPUTE) == 1
    blob = kv.Blob()
    assert compiler.getBinary(blob) == 1
    assert journal.entries()[-1] == "ShaderCompiler::getBinary(Stream, 0)"
    data = blob_bytes(blob)
    assert words_of(data)[0] == 0x07230203 and len(data) % 4 == 0
    validator = shutil.which("spirv-val")
    if validator is not None:
        path = tmp_path / "compute.spv"
        path.write_bytes(data)
        subprocess.run([validator, "--target-env", "vulkan1.2", str(path)], check=True)
    # the words come back as a shader of their own
    assert kv.Shader().createSPIRV(kv.Shader.TypeCompute, words_of(data)) == 1
    for platform, result in [(kv.PlatformVK, 1), (kv.PlatformGL, 1), (kv.PlatformMTL, 0), (kv.PlatformD3D12, 0)]:
        assert compiler.getBinary(kv.Blob(), platform=platform) == result
        assert journal.entries()[-1] == "ShaderCompiler::getBinary(Stream, %d)" % platform
    assert kv.ShaderCompiler().getBinary(kv.Blob()) == 0
    for args in [(kv.String(),), (), (b"",), (blob, 1.0)]:
        with pytest.raises(TypeError) as raised:
            compiler.getBinary(*args)
        assert str(raised.value) == unknown("ShaderCompiler::getBinary", "(Stream stream, Platform platform) -> bool")


def test_compiler_sources(kv, journal, tmp_path):
    compiler = kv.ShaderCompiler()
    assert compiler.createGLSL(kv.Shader.TypeCompute, COMPUTE) == 1
    journal.clear()
    assert compiler.source == compiler.getSource() == compiler.getSource(kv.PlatformUnknown)
    assert journal.entries() == ["ShaderCompiler::getSource(0)"] * 3
    texts = {platform: compiler.getSource(platform=getattr(kv, platform))
             for platform in ["PlatformVK", "PlatformGLES", "PlatformD3D12", "PlatformMTL", "PlatformWG", "PlatformCU"]}
    assert "void main()" in texts["PlatformVK"] and texts["PlatformGLES"].startswith("#version 320 es")
    assert "RWByteAddressBuffer" in texts["PlatformD3D12"] or "numthreads" in texts["PlatformD3D12"]
    assert "kernel void" in texts["PlatformMTL"]
    assert texts["PlatformWG"] == texts["PlatformCU"] == ""
    # the GLSL given out compiles again, by the reference compiler
    reference = shutil.which("glslangValidator")
    if reference is not None:
        path = tmp_path / "again.comp"
        path.write_text(texts["PlatformVK"])
        subprocess.run([reference, "-V", "--target-env", "vulkan1.2", "-o", str(tmp_path / "again.spv"), str(path)],
                       check=True, stdout=subprocess.DEVNULL)
    assert kv.ShaderCompiler().getSource() == ""
    with pytest.raises(TypeError) as raised:
        compiler.getSource(1.0)
    assert str(raised.value) == unknown("ShaderCompiler::getSource", "(Platform platform) -> String")


def test_compiler_flags(kv):
    compiler = kv.ShaderCompiler()
    for value, stored in [(kv.ShaderCompiler.FlagMSLIndirect, 1), (-1, 2**32 - 1), (2**32 + 1, 1)]:
        compiler.setFlags(value)
        assert compiler.getFlags() == compiler.flags == stored
    compiler.setFlags(flags=0)
    assert compiler.flags == 0
    with pytest.raises(TypeError) as raised:
        compiler.setFlags(1.0)
    assert str(raised.value) == unknown("ShaderCompiler::setFlags", "(ShaderCompiler.Flags flags) -> void")
    # the indirect flag changes the Metal text
    assert compiler.createGLSL(kv.Shader.TypeCompute, COMPUTE) == 1
    direct = compiler.getSource(kv.PlatformMTL)
    compiler.setFlags(kv.ShaderCompiler.FlagMSLIndirect)
    indirect = compiler.getSource(kv.PlatformMTL)
    assert "kernel void" in direct and "kernel void" in indirect
    # the buffer comes through an argument buffer instead of its own slot
    assert "spvDescriptorSet0" in indirect and "spvDescriptorSet0" not in direct


def test_shader_arguments_take_the_shader_family(kv, journal):
    compiler = kv.ShaderCompiler()
    assert compiler.createGLSL(kv.Shader.TypeCompute, COMPUTE) == 1
    kernel = kv.Kernel()
    kernel.setShader(compiler)
    assert type(kernel.compute_shader) is kv.Shader and kernel.compute_shader.equalPtr(compiler)

    class Mine(kv.Shader):
        pass

    for shader in [Mine(), kv.Pipeline(), None]:
        with pytest.raises(TypeError) as raised:
            kernel.setShader(shader)
        assert str(raised.value) == unknown("Kernel::setShader", "(Shader shader, bool owner) -> void")


# ---- errors name the line, and the include, where they stand

LINE_INCLUDES = {
    "six.glsl": "".join("float six_%d = 1.0;\n" % i for i in range(6)),
    "bad.glsl": "float bad_a = 1.0;\nfloat bad_b = bad_name;\n",
    "deep.glsl": 'float deep = 1.0;\n#include "bad.glsl"\n',
    "outer.glsl": 'float outer_a = 1.0;\n#include "six.glsl"\nfloat outer_b = outer_name;\n',
    "fine.glsl": '#include "six.glsl"\nfloat fine = 1.0;\n',
    "stop.glsl": "float stop = 1.0;\n#error stopped here\n",
}
# a vertex shader's body whose third line names an undeclared identifier: line 5 after two lines before it
MAIN_ERROR = "void main() {\n\tgl_Position = vec4(0.0);\n\tfloat x = main_name;\n}\n"

# (a source, and where its error stands: source string 0 or an include's name, the line, what glslang names)
LINE_CASES = [
    ("in the source after an include of six lines", '#version 450\n#include "six.glsl"\n' + MAIN_ERROR, "0:5", "main_name"),
    ("in the source before an include", '#version 450\nfloat x = main_name;\n#include "six.glsl"\nvoid main() {}\n', "0:2", "main_name"),
    ("in an include after another", '#version 450\n#include "six.glsl"\n#include "bad.glsl"\nvoid main() {}\n', "bad.glsl:2", "bad_name"),
    ("in an include within an include", '#version 450\n#include "deep.glsl"\nvoid main() {}\n', "bad.glsl:2", "bad_name"),
    ("in an include after one it includes", '#version 450\n#include "outer.glsl"\nvoid main() {}\n', "outer.glsl:3", "outer_name"),
    ("in the source after nested includes", '#version 450\n#include "fine.glsl"\n' + MAIN_ERROR, "0:5", "main_name"),
    ("in a GLSL 1.50 source, where #line numbers its own line", '#version 150\n#include "six.glsl"\n' + MAIN_ERROR, "0:5", "main_name"),
    ("in a GLSL ES source", '#version 310 es\n#include "six.glsl"\n' + MAIN_ERROR, "0:5", "main_name"),
    ("at an #error in an include", '#version 450\n#include "six.glsl"\n#include "stop.glsl"\n' + MAIN_ERROR, "stop.glsl:2", "#error"),
]


@pytest.mark.parametrize("src, where, token", [case[1:] for case in LINE_CASES], ids=[case[0] for case in LINE_CASES])
def test_an_error_names_its_line_and_include(kv, journal, src, where, token):
    for name, text in LINE_INCLUDES.items():
        kv.Shader.setInclude(name, kv.String(text))
    expected = f"ERROR: {where}: '{token}'"
    journal.clear()
    assert kv.Shader().createGLSL(kv.Shader.TypeVertex, src) == 0
    assert logged(journal, "Shader::createGLSL(): Vertex shader: " + expected), journal.entries()
    # the preprocessor finds an #error where it stands; past it, its text leads a compile to the same place
    journal.clear()
    text = kv.Shader.preprocessor(src)
    if token == "#error":
        assert text == "" and logged(journal, "Shader::preprocessor(): " + expected), journal.entries()
    else:
        assert kv.Shader().createGLSL(kv.Shader.TypeVertex, text) == 0
        assert logged(journal, "Shader::createGLSL(): Vertex shader: " + expected), journal.entries()


# ---- sources that glslang mishandles

# glslang dereferences null on the first; on the pragmas it reads past the pragma's tokens, which
# faults with the system's allocator and may read zeros (and compile) with the sanitizers' one
CRASHING_SOURCES = [
    ("an rvalue given to atomicAdd", "Vertex", "#version 460\nvoid main() {\n\tuint a = 1u;\n\tatomicAdd(a * 2, 0);\n}\n", False),
    ("a bare STDGL pragma", "Fragment", "#version 460\n#pragma STDGL\nvoid main() {}\n", True),
    ("an STDGL pragma of two tokens", "Fragment", "#version 460\n#pragma STDGL invariant\nvoid main() {}\n", True),
    ("an STDGL pragma of three tokens", "Vertex", "#version 460\n#pragma STDGL invariant(\nvoid main() {}\n", True),
]


@pytest.mark.parametrize("stage, src, reads_past", [case[1:] for case in CRASHING_SOURCES], ids=[case[0] for case in CRASHING_SOURCES])
def test_a_source_that_crashes_glslang_fails_its_compile(kv, journal, stage, src, reads_past):
    shader = compiled(kv, "Compute", COMPUTE)
    journal.clear()
    result = shader.createGLSL(getattr(kv.Shader, "Type" + stage), src)
    sanitized = "asan" in os.environ.get("LD_PRELOAD", "")
    assert result == 0 or (reads_past and sanitized)
    if result == 0:
        assert logged(journal, "Shader::createGLSL(): %s shader: the shader compiler ended" % stage), journal.entries()
        assert (shader.isCreated(), shader.getType()) == (1, kv.Shader.TypeCompute)
    # the next compile runs in a new compiler process
    assert kv.Shader().createGLSL(kv.Shader.TypeFragment, FRAGMENT) == 1


# each string holds escapes that the preprocessed text no longer shows as the compiler must see them
ESCAPES = r"""#version 460
#extension GL_EXT_debug_printf : enable
layout(local_size_x = 1) in;
void main() {
	debugPrintfEXT("ASDF \\ \? \x5C %d", 1);
	debugPrintfEXT("\x41\x000042\x41\x8Z");
}
"""


def test_string_escapes_compile_as_with_glslang_validator(kv, tmp_path):
    compiler = kv.ShaderCompiler()
    assert compiler.createGLSL(kv.Shader.TypeCompute, ESCAPES) == 1
    blob = kv.Blob()
    assert compiler.getBinary(blob) == 1
    source, words = tmp_path / "escapes.comp", tmp_path / "escapes.spv"
    source.write_text(ESCAPES)
    subprocess.run(["glslangValidator", "-V", "--target-env", "vulkan1.2", str(source), "-o", str(words)],
                   check=True, capture_output=True)
    assert blob_bytes(blob) == words.read_bytes()
    assert b"ASDF \\ ? \\ %d\0" in words.read_bytes() and b"ABA\x08Z\0" in words.read_bytes()


def doubling_macros(depth):
    """A source of a few hundred bytes whose last macro expands to 2^depth tokens."""
    return ("#version 460\n#define A0 1+\n" + "".join("#define A%d A%d A%d\n" % (i, i - 1, i - 1) for i in range(1, depth + 1))
            + "void main() { int x = A%d 1; }\n" % depth)


def test_macro_expansion_is_bounded(kv, journal):
    src = doubling_macros(29)
    assert len(src) < 650
    shader = compiled(kv, "Compute", COMPUTE)
    journal.clear()
    assert shader.createGLSL(kv.Shader.TypeVertex, src) == 0
    assert logged(journal, "Shader::createGLSL(): Vertex shader: the source expands to more than 4194304 bytes")
    assert kv.Shader.preprocessor(src) == ""
    assert logged(journal, "Shader::preprocessor(): the source expands to more than 4194304 bytes")
    # what stays under the bound expands in full
    assert kv.Shader.preprocessor(doubling_macros(12)).count("1 +") == 4096
    assert kv.Shader().createGLSL(kv.Shader.TypeVertex, doubling_macros(8)) == 1


def proc_text(path):
    """A file of /proc, empty once its thread or process is gone."""
    try:
        with open(path) as file:
            return file.read()
    except (FileNotFoundError, ProcessLookupError):
        return ""


def compilers(pid="self"):
    """The compiler processes that a process started, which are running or not yet reaped."""
    children = [int(child) for task in os.listdir(f"/proc/{pid}/task") for child in proc_text(f"/proc/{pid}/task/{task}/children").split()]
    return [child for child in children if proc_text(f"/proc/{child}/comm").strip() == "kalvoren-glslan"]


def process_state(pid):
    """The state letter of a process ("R", "S", "Z" ...), "gone" once it is reaped."""
    fields = proc_text(f"/proc/{pid}/stat").rsplit(")", 1)
    return fields[1].split()[0] if len(fields) == 2 else "gone"


def kill_compiler(pid):
    os.kill(pid, signal.SIGKILL)
    # it stays a zombie until the engine reaps it, once its other threads (the sanitizer's) are gone too
    while process_state(pid) != "Z" or len(os.listdir(f"/proc/{pid}/task")) > 1:
        time.sleep(0.001)


def test_a_compiler_process_ended_while_idle_is_replaced(kv):
    assert kv.Shader().createGLSL(kv.Shader.TypeCompute, COMPUTE) == 1
    idle = compilers()
    assert len(idle) == 1
    kill_compiler(idle[0])
    assert kv.Shader().createGLSL(kv.Shader.TypeCompute, COMPUTE) == 1


# a compiler killed while idle and collected by something other than the engine: the system (SIGCHLD
# ignored) or the script itself; its pid names no child of the program any more
COLLECTED = """\
import os, signal, sys, time
import kalvorend as kv
{helpers}
COMPUTE = {source!r}
if sys.argv[1] == "ignored":
    signal.signal(signal.SIGCHLD, signal.SIG_IGN)
print(kv.Shader().createGLSL(kv.Shader.TypeCompute, COMPUTE))
[pid] = compilers()
os.kill(pid, signal.SIGKILL)
if sys.argv[1] == "waited":
    os.waitpid(pid, 0)
while process_state(pid) != "gone":
    time.sleep(0.001)
print(kv.Shader().createGLSL(kv.Shader.TypeCompute, COMPUTE))
"""


@pytest.mark.parametrize("collector", ["ignored", "waited"])
def test_a_compiler_that_something_else_collected_is_replaced(tmp_path, collector):
    helpers = "".join(inspect.getsource(helper) for helper in (proc_text, compilers, process_state))
    run = run_interpreter(COLLECTED.format(helpers=helpers, source=COMPUTE), tmp_path, collector)
    stdout, stderr = run.communicate(timeout=120)
    assert (run.returncode, stdout, stderr) == (0, "1\n1\n", "")


def wait_until_ended(thread, seconds=30):
    """Waits for the system to end a joined thread, which join returns before. As it ends, its children
    move to another thread of the process: a look at each thread's children in turn meanwhile may
    find them under neither."""
    deadline = time.monotonic() + seconds
    while os.path.exists(f"/proc/self/task/{thread.native_id}") and time.monotonic() < deadline:
        time.sleep(0.001)
    assert not os.path.exists(f"/proc/self/task/{thread.native_id}")


def test_the_compiler_outlives_the_thread_that_started_it(kv):
    for pid in compilers():
        kill_compiler(pid)
    # a compiler that ended with the thread that asked first would be gone, or fail the compiles after
    first = threading.Thread(target=lambda: kv.Shader().createGLSL(kv.Shader.TypeCompute, COMPUTE))
    first.start()
    first.join()
    wait_until_ended(first)
    started = compilers()
    assert len(started) == 1
    for _ in range(2):
        assert kv.Shader().createGLSL(kv.Shader.TypeCompute, COMPUTE) == 1
    assert compilers() == started and process_state(started[0]) != "Z"


# The compiler holds no descriptor of the script's: a pipe it held would not end while it lives. Each
# script runs in a process of its own, whose compiler it starts.
HOLDS_NOTHING = {
    # the pipe of a piped file: its close waits for the command, which waits for the pipe's end
    "a piped file": """\
f = kv.File()
assert f.popen("cat > /dev/null", "w") == 1
print(kv.Shader().createGLSL(kv.Shader.TypeCompute, COMPUTE))
f.close()
print("closed")
""",
    # a pipe that something else of the script's left inheritable
    "an inheritable pipe": """\
r, w = os.pipe()
os.set_inheritable(w, True)
print(kv.Shader().createGLSL(kv.Shader.TypeCompute, COMPUTE))
os.close(w)
ready, _, _ = select.select([r], [], [], 30)
print("closed" if ready and os.read(r, 1) == b"" else "held")
""",
}


@pytest.mark.parametrize("scene", sorted(HOLDS_NOTHING))
def test_the_compiler_holds_no_descriptor_of_the_script(tmp_path, scene):
    script = "import os, select\nimport kalvorend as kv\nCOMPUTE = %r\n%s" % (COMPUTE, HOLDS_NOTHING[scene])
    run = run_interpreter(script, tmp_path)
    try:
        stdout, stderr = run.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        run.kill()
        stdout, stderr = run.communicate()
    assert (stdout, stderr) == ("1\nclosed\n", "")


# ---- compiles bounded in time and memory, waited for without the interpreter lock

def nothing_macros(depth):
    """A source of a few hundred bytes whose macros call each other 2^depth times and expand to nothing."""
    return ("#version 460\n#define E0(x)\n" + "".join("#define E%d(x) E%d(x) E%d(x)\n" % (i, i - 1, i - 1) for i in range(1, depth + 1))
            + "void main() { E%d(1) }\n" % depth)


def nested_structs(depth):
    """A source of a few hundred bytes that compares structs of 2^depth members."""
    return ("#version 460\nstruct S0 { float a; };\n" + "".join("struct S%d { S%d a, b; };\n" % (i, i - 1) for i in range(1, depth + 1))
            + "void main() { S%d x, y; bool b = x == y; }\n" % depth)


# (source, lowered limits, how it fails): the limits are lowered so that the test is quick. The address
# sanitizer keeps no bound on address space, and there a source that grows runs into the time instead.
@pytest.mark.parametrize("src, seconds, megabytes, limit", [
    (nothing_macros(22), 2, None, "the shader compiler took longer than 2 s"),
    # the time limit stays at its most, so that a busy machine reaches the memory limit first
    (nested_structs(20), 10, 128, "the shader compiler needed more than 128 MiB"),
], ids=["macros", "structs"])
def test_a_compile_past_its_time_or_memory_fails_with_a_log_line(kv, journal, monkeypatch, src, seconds, megabytes, limit):
    assert len(src) < 700
    monkeypatch.setenv("KALVOREN_SHADER_SECONDS", str(seconds))
    if megabytes is not None:
        monkeypatch.setenv("KALVOREN_SHADER_MEGABYTES", str(megabytes))
    sanitized = "asan" in os.environ.get("LD_PRELOAD", "")
    shader = compiled(kv, "Compute", COMPUTE)
    journal.clear()
    assert shader.createGLSL(kv.Shader.TypeVertex, src) == 0
    lines = [entry for entry in journal.entries() if entry.startswith("Log::print(")]
    expected = ["Shader::createGLSL(): Vertex shader: " + limit]
    if sanitized:
        expected.append("Shader::createGLSL(): Vertex shader: the shader compiler took longer than %d s" % seconds)
    assert any(text in line for line in lines for text in expected), lines
    assert (shader.isCreated(), shader.getType()) == (1, kv.Shader.TypeCompute)
    # the next compile runs in a new compiler process, under the usual limits (a new process of the sanitizer
    # build may take longer than the lowered one to start)
    monkeypatch.undo()
    assert kv.Shader().createGLSL(kv.Shader.TypeFragment, FRAGMENT) == 1


def test_the_preprocessor_is_bounded_in_time(kv, journal, monkeypatch):
    monkeypatch.setenv("KALVOREN_SHADER_SECONDS", "2")
    assert kv.Shader.preprocessor(nothing_macros(22)) == ""
    assert logged(journal, "Shader::preprocessor(): the shader compiler took longer than 2 s")


@pytest.fixture
def watchdog():
    """Ends the run with every thread's stack if a call keeps the interpreter lock while it waits for a script."""
    import faulthandler
    faulthandler.dump_traceback_later(120, exit=True)
    yield
    faulthandler.cancel_dump_traceback_later()


# each call reads the include "fed.glsl" from the folder given, or from that of its file "main.shader"
WAITING_CALLS = [
    ("Shader.createGLSL", lambda kv, folder: kv.Shader().createGLSL(kv.Shader.TypeCompute, FED, "", [folder])),
    ("Shader.load", lambda kv, folder: kv.Shader().load(kv.Shader.TypeCompute, folder + "/main.shader")),
    ("Shader.preprocessor", lambda kv, folder: int("int fed = 1;" in kv.Shader.preprocessor(FED, "", [folder]))),
    ("Kernel.createShaderGLSL", lambda kv, folder: kv.Kernel().createShaderGLSL(FED, "", [folder])),
    ("Kernel.loadShader", lambda kv, folder: kv.Kernel().loadShader(folder + "/main.shader")),
    ("Device.loadShaderGLSL", lambda kv, folder: int(kv.Device().loadShaderGLSL(kv.Shader.TypeCompute, folder + "/main.shader").isCreated())),
]
FED = COMPUTE.replace("\n", '\n#include "fed.glsl"\n', 1)


@pytest.mark.parametrize("call", [call for _, call in WAITING_CALLS], ids=[name for name, _ in WAITING_CALLS])
def test_a_compile_lets_the_interpreter_lock_go(kv, tmp_path, watchdog, call):
    # the include is a pipe that a script's thread feeds once the compile opens it: a compile that kept
    # the lock would wait for it for good
    os.mkfifo(tmp_path / "fed.glsl")
    (tmp_path / "main.shader").write_text(FED)

    def feed():
        with open(tmp_path / "fed.glsl", "w") as include:
            include.write("int fed = 1;\n")

    feeder = threading.Thread(target=feed)
    feeder.start()
    try:
        assert call(kv, str(tmp_path)) == 1
    finally:
        feeder.join()


def run_interpreter(script, tmp_path, *args):
    path = tmp_path / "script.py"
    path.write_text(script)
    return subprocess.Popen([sys.executable, str(path), *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True)


# the system call in which the engine waits for the compiler's answer
PPOLL = {"x86_64": 271, "aarch64": 73}.get(os.uname().machine)
known_ppoll = pytest.mark.skipif(PPOLL is None, reason="the number of ppoll on this machine is not known here")


def compiling(pid, seconds=60):
    """Waits until a thread of the process waits for its compiler's answer, and gives the compiler's process id."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        waiting = any(proc_text(f"/proc/{pid}/task/{task}/syscall").split()[:1] == [str(PPOLL)] for task in os.listdir(f"/proc/{pid}/task"))
        found = compilers(pid)
        if waiting and found:
            return found[0]
        time.sleep(0.01)
    pytest.fail(f"process {pid} started no compile within {seconds} s")


ENDLESS = """\
import sys, threading
import kalvorend as kv
src = ("#version 460\\n#define E0(x)\\n" + "".join("#define E%d(x) E%d(x) E%d(x)\\n" % (i, i - 1, i - 1) for i in range(1, 41))
       + "void main() { E40(1) }\\n")
"""


@known_ppoll
def test_ctrl_c_fails_a_compile_and_raises_keyboard_interrupt(tmp_path, watchdog):
    run = run_interpreter(ENDLESS + """\
try:
    print("compiled", kv.Shader().createGLSL(kv.Shader.TypeVertex, src))
except KeyboardInterrupt:
    print("interrupted")
print(kv.Shader().createGLSL(kv.Shader.TypeCompute, "#version 450\\nlayout(local_size_x = 1) in;\\nvoid main() {}\\n"))
""", tmp_path)
    compiling(run.pid)
    run.send_signal(signal.SIGINT)
    stdout, stderr = run.communicate(timeout=60)
    # within the compile's time: past it, the log would say so
    assert (run.returncode, stdout, stderr) == (0, "interrupted\n1\n", "Shader::createGLSL(): Vertex shader: the shader compiler was interrupted\n")


@known_ppoll
def test_the_interpreter_ends_without_waiting_for_a_compile(tmp_path, watchdog):
    run = run_interpreter(ENDLESS + """\
threading.Thread(target=lambda: print("compiled", kv.Shader().createGLSL(kv.Shader.TypeVertex, src)), daemon=True).start()
sys.stdin.readline()
print("leaving")
""", tmp_path)
    compiler = compiling(run.pid)
    # a compile that held the lock, or an exit that waited for it, would end with the compile's time
    stdout, stderr = run.communicate("\n", timeout=60)
    assert (run.returncode, stdout, stderr) == (0, "leaving\n", "")
    while process_state(compiler) not in ("Z", "gone"):  # ended with the program: its zombie waits for init
        time.sleep(0.01)


@known_ppoll
def test_a_killed_interpreter_leaves_no_compiler_behind(tmp_path, watchdog):
    run = run_interpreter(ENDLESS + "kv.Shader().createGLSL(kv.Shader.TypeVertex, src)\n", tmp_path)
    compiler = compiling(run.pid)
    run.kill()
    run.communicate(timeout=60)
    while process_state(compiler) not in ("Z", "gone"):
        time.sleep(0.01)


# ---- compiles in forked copies of the program

@contextlib.contextmanager
def session(script, tmp_path, **env):
    """A script run in a session of its own, which ends with whatever is left of it (a copy of it that hangs)."""
    path = tmp_path / "session.py"
    path.write_text(script)
    run = subprocess.Popen([sys.executable, str(path)], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                           start_new_session=True, env=dict(os.environ, **env))
    try:
        yield run
    finally:
        with contextlib.suppress(ProcessLookupError):
            os.killpg(run.pid, signal.SIGKILL)
        run.communicate(timeout=60)


def compilers_started_by(pids):
    """The compiler processes still running that the processes given started (their argument names them)."""
    found = []
    for entry in filter(str.isdigit, os.listdir("/proc")):
        args = proc_text(f"/proc/{entry}/cmdline").split("\0")
        if os.path.basename(args[0]) == "kalvoren-glslang" and len(args) > 1 and args[1].isdigit() and int(args[1]) in pids:
            found.append(int(entry))
    return found


def left_behind(pids, seconds=10):
    """The compilers of processes that have ended, once those had a while to end too."""
    deadline = time.monotonic() + seconds
    while (found := compilers_started_by(pids)) and time.monotonic() < deadline:
        time.sleep(0.01)
    return found


# a compile in the program, then one in a child of os.fork and four in a pool of two workers that the pool
# forks; each prints who compiled, its process, the result and whether its SPIR-V is the program's
FORKED = """\
import multiprocessing, os
import kalvorend as kv
{helpers}
SOURCE = {source!r}


def compile_once(_=None):
    compiler = kv.ShaderCompiler()
    ok = compiler.createGLSL(kv.Shader.TypeCompute, SOURCE)
    blob = kv.Blob()
    compiler.getBinary(blob)
    data = bytearray(blob.getSize())
    blob.seek(0)
    blob.read(data)
    return os.getpid(), ok, bytes(data)


def report(who, result):
    print(who, result[0], result[1], result[2] == expected[2], flush=True)


expected = compile_once()
report("program", expected)
before = compilers()
child = os.fork()
if child == 0:
    report("child", compile_once())
    os._exit(0)
os.waitpid(child, 0)
with multiprocessing.get_context("fork").Pool(2) as pool:
    for result in pool.map(compile_once, range(4)):
        report("worker", result)
report("program", compile_once())
print("kept", before != [] and compilers() == before, flush=True)
"""


def test_forked_children_and_pool_workers_compile_as_the_program_does(tmp_path):
    helpers = inspect.getsource(proc_text) + inspect.getsource(compilers)
    with session(FORKED.format(helpers=helpers, source=COMPUTE), tmp_path) as run:
        try:
            stdout, stderr = run.communicate(timeout=90)
        except subprocess.TimeoutExpired:
            pytest.fail("a compile in a forked child did not return")
    assert (run.returncode, stderr) == (0, "")
    lines = [line.split() for line in stdout.splitlines()]
    assert [line[0] for line in lines] == ["program", "child"] + ["worker"] * 4 + ["program", "kept"]
    # each compiled the program's SPIR-V, the children in processes of their own; the program kept its compiler
    assert all(line[2:] == ["1", "True"] for line in lines[:-1]) and lines[-1] == ["kept", "True"], stdout
    program, children = int(lines[0][1]), {int(line[1]) for line in lines[1:6]}
    assert program not in children and len(children) in (2, 3)
    assert left_behind(children | {program}) == []


# how a compile in a forked child ends: by its time limit (lowered), by Ctrl-C, or with the child killed;
# and what the child prints then, and what its engine logs
FORKED_ENDINGS = [
    ("time", None, "compiled 0\n", "Shader::createGLSL(): Vertex shader: the shader compiler took longer than 2 s\n"),
    ("Ctrl-C", signal.SIGINT, "interrupted\n", "Shader::createGLSL(): Vertex shader: the shader compiler was interrupted\n"),
    ("killed", signal.SIGKILL, "", ""),
]


@known_ppoll
@pytest.mark.parametrize("signal_number, printed, logged_text", [case[1:] for case in FORKED_ENDINGS], ids=[case[0] for case in FORKED_ENDINGS])
def test_a_compile_in_a_forked_child_keeps_its_limits(tmp_path, signal_number, printed, logged_text):
    script = ENDLESS + textwrap.dedent("""\
        import os
        assert kv.Shader().createGLSL(kv.Shader.TypeCompute, "#version 450\\nlayout(local_size_x = 1) in;\\nvoid main() {}\\n") == 1
        child = os.fork()
        if child == 0:
            try:
                print("compiled", kv.Shader().createGLSL(kv.Shader.TypeVertex, src), flush=True)
            except KeyboardInterrupt:
                print("interrupted", flush=True)
            os._exit(0)
        print(child, flush=True)
        os.waitpid(child, 0)
        """)
    with session(script, tmp_path, KALVOREN_SHADER_SECONDS="2") as run:
        child = int(run.stdout.readline())
        compiler = compiling(child, seconds=30)
        assert compilers_started_by({child}) == [compiler]
        if signal_number is not None:
            os.kill(child, signal_number)
        stdout, stderr = run.communicate(timeout=60)
    assert (run.returncode, stdout, stderr) == (0, printed, logged_text)
    assert left_behind({child}) == []
