"""The graphics classes Context, Buffer and BufferTable: what the graphics classes share beyond the
protocol suite (tables, constructor forms and texts, the exported conversions and their closed
families, the default objects), then each class's own methods, properties and constants, and what
the clone of a buffer or texture table owns."""
import ctypes
import gc
import os
import subprocess
import sys

import pytest

import exported as module_exports

from exported import POINTER_METHODS

BASETYPE = 1 << 10

BUFFER_FLAGS = ["FlagNone", "FlagRead", "FlagWrite", "FlagSource", "FlagSparse", "FlagShared", "FlagMapped", "FlagExtern",
                "FlagInterop", "FlagDynamic", "FlagUniform", "FlagStorage", "FlagAddress", "FlagTracing", "FlagScratch",
                "FlagBinding", "FlagIndirect", "FlagConditional", "FlagVertex", "FlagIndex", "FlagTexel", "FlagAccel"]

# per class: its constructor lines, its own methods with their calling convention ("n" no arguments,
# "a" positional and keyword ones), its properties and its constants
CLASSES = {
    "Context": dict(
        lines=["(void)", "(Platform platform, uint32_t index)"],
        methods=[("getPlatform", "n"), ("getPlatformName", "n"), ("getIndex", "n"), ("isCreated", "n"),
                 ("create", "n"), ("flush", "n"), ("finish", "n")],
        properties=["platform", "platform_name", "index"],
        constants=[]),
    "Buffer": dict(
        lines=["(void)"],
        methods=[("getPlatform", "n"), ("getPlatformName", "n"), ("getIndex", "n"), ("clear", "n"),
                 ("isCreated", "n"), ("setName", "a"), ("getName", "n"), ("create", "a"), ("isMapped", "n"),
                 ("getFlags", "n"), ("hasFlag", "a"), ("hasFlags", "a"), ("getFlagsName", "n"), ("getFormat", "n"),
                 ("getFormatName", "n"), ("getComponents", "n"), ("getPixelSize", "n"), ("getSize", "n"),
                 ("getPageSize", "n"), ("getDescription", "n")],
        properties=["platform", "platform_name", "index", "name", "flags", "flags_name", "format", "format_name",
                    "components", "pixel_size", "size", "page_size", "description"],
        constants=BUFFER_FLAGS + ["DefaultFlags", "NumFlags"]),
    "BufferTable": dict(
        lines=["(void)"],
        methods=[("getPlatform", "n"), ("getPlatformName", "n"), ("getIndex", "n"), ("clear", "n"),
                 ("isCreated", "n"), ("setName", "a"), ("getName", "n"), ("create", "a"), ("getSize", "n"),
                 ("get", "a"), ("isOwner", "a"), ("getMemory", "n")],
        properties=["platform", "platform_name", "index", "name", "size", "memory"],
        constants=[]),
}
NAMES = list(CLASSES)


def own_methods(name):
    return [m for m, _ in CLASSES[name]["methods"]]


def constructor_text(name):
    return "%s::%s(): unknown arguments:\n%s" % (name, name, "".join(line + "\n" for line in CLASSES[name]["lines"]))


class Exported:
    """The exported conversions isPY<Class> and py<Class>_get of the module's library, called as
    native code calls them (the interpreter lock held, an error raised as it is left)."""

    def __init__(self, kv):
        self._lib = ctypes.PyDLL(kv.__file__)

    def _function(self, name, argtype, restype):
        mangled = "_ZN8Kalvoren%d%sEP7_object" % (len(name), name)
        function = getattr(self._lib, mangled)
        function.argtypes = [argtype]
        function.restype = restype
        return function

    def check(self, cls, obj):
        return self._function("isPY" + cls, ctypes.py_object, ctypes.c_bool)(obj)

    def get(self, cls, obj):
        return self._function("py%s_get" % cls, ctypes.py_object, ctypes.c_void_p)(obj)

    def get_null(self, cls):
        return self._function("py%s_get" % cls, ctypes.c_void_p, ctypes.c_void_p)(None)


@pytest.fixture(scope="module")
def exported(kv):
    return Exported(kv)


# ---- the protocol, over every class

@pytest.mark.parametrize("name", NAMES)
def test_tables(kv, name):
    cls, spec = getattr(kv, name), CLASSES[name]
    module_exports.check_method_table(cls, spec["methods"])
    names = [n for n in vars(cls) if not n.startswith("__")]
    assert names == POINTER_METHODS + own_methods(name) + spec["properties"] + spec["constants"]
    obj = cls()
    for prop in spec["properties"]:
        assert getattr(obj, prop) == getattr(obj, "get" + "".join(p.title() for p in prop.split("_")))()
        with pytest.raises(AttributeError):
            setattr(obj, prop, getattr(obj, prop))


def test_classes_stand_at_their_places(kv):
    types = [n for n in vars(kv) if isinstance(getattr(kv, n), type)]
    assert types.index("Async") < types.index("Buffer") and types.index("Buffer") + 1 == types.index("BufferTable")
    assert types.index("BufferTable") < types.index("Context")


@pytest.mark.parametrize("name", NAMES)
def test_constructors_refuse_with_their_text_and_build_nothing(kv, engine, name):
    cls = getattr(kv, name)
    refused = [((1.5,), {}), (("x",), {}), ((1, 2, 3), {}), ((5,), {"surface": 1}), ((None,), {}), ((cls(),), {})]
    if name != "Context":
        refused.append(((1,), {}))
    gc.collect()
    before = engine.live_objects()
    for args, kwargs in refused:
        with pytest.raises(TypeError) as error:
            cls(*args, **kwargs)
        assert str(error.value) == constructor_text(name)
    gc.collect()
    assert engine.live_objects() == before
    # keywords alone never choose a form
    assert cls(platform=5, index=1, name=1)


@pytest.mark.parametrize("args, kwargs, platform, index, journal_entry", [
    ((), {}, 0, 0, None),
    ((5,), {}, 5, 0, "Context::Context(5, 4294967295)"),
    ((5,), {"index": 1}, 5, 1, "Context::Context(5, 1)"),
    ((), {"platform": 5, "index": 1}, 0, 0, None),  # no positional argument: the default context
    ((-1,), {}, 4294967295, 0, "Context::Context(4294967295, 4294967295)"),
    ((2**32 + 5, -2), {}, 5, 4294967294, "Context::Context(5, 4294967294)"),
    ((True,), {}, 1, 0, "Context::Context(1, 4294967295)"),
])
def test_context_constructor_forms(kv, journal, args, kwargs, platform, index, journal_entry):
    context = kv.Context(*args, **kwargs)
    assert (context.getPlatform(), context.getIndex()) == (platform, index)
    assert journal.entries() == ([journal_entry] if journal_entry else [])


@pytest.mark.parametrize("name", NAMES)
def test_exported_conversions_take_exactly_the_family(kv, exported, name):
    """The families of these classes hold the class alone until the per-API classes are built; a
    script's subclass, another class and None are refused with the class's own text."""
    class Mine(kv.Buffer):
        pass

    candidates = [kv.Context(), kv.Buffer(), kv.BufferTable(), Mine(), kv.Tensor(), kv.String("x"), None, 5]
    for obj in candidates:
        accepted = type(obj) is getattr(kv, name)
        assert exported.check(name, obj) is accepted
        if accepted:
            address = exported.get(name, obj)
            assert id(obj) < address < id(obj) + type(obj).__basicsize__
        else:
            with pytest.raises(TypeError) as error:
                exported.get(name, obj)
            type_name = type(obj).__name__
            if type(obj).__module__ == "kalvoren":
                type_name = "kalvoren." + type_name
            assert str(error.value) == "%s_get(): can't get %s from %s" % (name, name, type_name)
    with pytest.raises(TypeError) as error:
        exported.get_null(name)
    assert str(error.value) == "%s_get(): can't get %s from None" % (name, name)
    # an object of the class whose constructor never ran passes the type test, but holds nothing
    cls = getattr(kv, name)
    fresh = cls.__new__(cls)
    assert exported.check(name, fresh)
    with pytest.raises(ValueError, match=name + " object is not initialized"):
        exported.get(name, fresh)


def test_default_objects_go_quietly_at_exit():
    """Each class's default object is made at its first failed conversion and destroyed at exit."""
    script = ("import ctypes, kalvorend as kv\n"
              "lib = ctypes.PyDLL(kv.__file__)\n"
              "for name in ('Context', 'Buffer', 'BufferTable'):\n"
              "    f = getattr(lib, '_ZN8Kalvoren%dpy%s_getEP7_object' % (len(name) + 6, name))\n"
              "    f.argtypes = [ctypes.py_object]\n"
              "    try:\n"
              "        f(1)\n"
              "    except TypeError:\n"
              "        pass\n"
              "print('done')\n")
    result = subprocess.run([sys.executable, "-c", script], env=dict(os.environ), capture_output=True, text=True, timeout=60)
    assert (result.returncode, result.stdout, result.stderr) == (0, "done\n", "")


@pytest.mark.parametrize("name", ["Context", "Buffer"])
def test_script_subclasses_work_but_are_refused_as_arguments(kv, exported, name):
    cls = getattr(kv, name)

    class Mine(cls):
        pass

    mine = Mine()
    assert mine.getPlatformName() == "Unknown" and mine.getIndex() == 0 and mine.platform == 0
    assert str(mine).startswith(name + " Valid: 1;") and type(mine.clonePtr()) is cls
    assert not exported.check(name, mine)
    with pytest.raises(TypeError, match="%s_get\\(\\): can't get %s from Mine" % (name, name)):
        exported.get(name, mine)
    assert mine.equalPtr(mine) is False  # not of the family, even for itself


def test_a_closed_family_takes_its_listed_members_only(kv_test):
    """The test build's ProbeShader stands for a graphics class: its family lists ProbeCompiler and
    ProbeView, both module types derived from it."""
    kt = kv_test
    shader, compiler, view = kt.ProbeShader(3), kt.ProbeCompiler(), kt.ProbeView(5)
    compiler_of = kt.ProbeCompiler(shader)
    assert [shader.take(o) for o in (shader, compiler_of, view)] == [3, 3, 5]

    class Mine(kt.ProbeShader):
        pass

    for refused in (Mine(7), kt.Probe(1), None, 3):
        with pytest.raises(TypeError) as error:
            shader.take(refused)
        assert str(error.value) == "ProbeShader::take(): unknown arguments:\n(ProbeShader shader) -> int32_t\n"
    assert compiler.take(view) == 5  # a member's methods take the family too


def test_a_class_built_from_its_base_family(kv_test):
    """ProbeCompiler is built as ShaderCompiler is: from one member of its base's family, by
    position alone; with nothing positional it is the default object."""
    kt = kv_test
    shader = kt.ProbeShader(3)
    compiler = kt.ProbeCompiler(shader)
    assert compiler.value == 3 and compiler.getInternalPtr() == shader.getInternalPtr()
    again = kt.ProbeCompiler(compiler)
    assert again.getInternalPtr() == shader.getInternalPtr() and kt.ProbeCompiler(kt.ProbeView(4)).value == 4
    assert kt.ProbeCompiler(shader=shader).getInternalPtr() != shader.getInternalPtr()
    text = "ProbeCompiler::ProbeCompiler(): unknown arguments:\n(void)\n"
    for args, kwargs in [((shader,), {"flags": 0}), ((1,), {}), ((shader, shader), {}), ((kt.Probe(1),), {})]:
        with pytest.raises(TypeError) as error:
            kt.ProbeCompiler(*args, **kwargs)
        assert str(error.value) == text
    with pytest.raises(ValueError, match="ProbeShader object is not initialized"):
        kt.ProbeCompiler(kt.ProbeShader.__new__(kt.ProbeShader))
    assert type(compiler.clonePtr()) is kt.ProbeCompiler and compiler.clonePtr().value == 3
    plain = compiler.getShader()
    assert type(plain) is kt.ProbeShader and plain.equalPtr(compiler) and compiler.equalPtr(compiler)
    assert kt.ProbeCompiler.__flags__ & BASETYPE == 0 and kt.ProbeShader.__flags__ & BASETYPE


# ---- the TypeError texts of the methods that take arguments

def method_texts(kv):
    buffer, table = kv.Buffer(), kv.BufferTable()
    flags = "(Buffer.Flags flags) -> bool\n"
    create = "Buffer::create(): unknown arguments:\n(Buffer.Flags flags, size_t size, Format format) -> bool\n"
    return [
        (lambda: buffer.create(1), create),
        (lambda: buffer.create(1.0, 4), create),
        (lambda: buffer.create(1, 4, 0, 0), create),
        (lambda: buffer.create(1, 2**63), create),
        (lambda: buffer.create(1, 4, fmt=0), create),
        (lambda: buffer.setName(1), "Buffer::setName(): unknown arguments:\n(const char* name) -> void\n"),
        (lambda: buffer.setName(b"x"), "Buffer::setName(): unknown arguments:\n(const char* name) -> void\n"),
        (lambda: buffer.setName("a\0b"), "Buffer::setName(): unknown arguments:\n(const char* name) -> void\n"),
        (lambda: buffer.hasFlag("x"), "Buffer::hasFlag(): unknown arguments:\n" + flags),
        (lambda: buffer.hasFlags(), "Buffer::hasFlags(): unknown arguments:\n" + flags),
        (lambda: buffer.hasFlags(1.5), "Buffer::hasFlags(): unknown arguments:\n" + flags),
        (lambda: table.setName(None), "BufferTable::setName(): unknown arguments:\n(const char* name) -> void\n"),
        (lambda: table.create("4"), "BufferTable::create(): unknown arguments:\n(uint32_t size) -> bool\n"),
        (lambda: table.create(size=4, index=0), "BufferTable::create(): unknown arguments:\n(uint32_t size) -> bool\n"),
        (lambda: table.get(1.0), "BufferTable::get(): unknown arguments:\n(uint32_t index) -> Buffer\n"),
        (lambda: table.get(), "BufferTable::get(): unknown arguments:\n(uint32_t index) -> Buffer\n"),
        (lambda: table.isOwner(None), "BufferTable::isOwner(): unknown arguments:\n(uint32_t index) -> bool\n"),
    ]


def test_method_texts(kv):
    for call, text in method_texts(kv):
        with pytest.raises(TypeError) as error:
            call()
        assert str(error.value) == text


# ---- Context

@pytest.mark.parametrize("platform, index, created, platform_after, name_after", [
    (5, 4294967295, 1, 5, "Vulkan"),
    (0, 4294967295, 1, 5, "Vulkan"),  # unknown and any take the platform the stand-in offers
    (11, 4294967295, 1, 5, "Vulkan"),
    (2, 4294967295, 0, 2, "Direct3D12"),
    (9, 0, 0, 9, "CUDA"),
    (5, 1, 0, 5, "Vulkan"),  # no adapter past the first
    (12, 4294967295, 0, 12, ""),  # past the enumeration: the engine names nothing
    (2**32 - 1, 4294967295, 0, 2**32 - 1, ""),
])
def test_context_creation(kv, journal, platform, index, created, platform_after, name_after):
    context = kv.Context(platform, index)
    assert context.isCreated() == 0
    assert context.flush() == 0 and context.finish() == 0  # nothing to flush before creation
    result = context.create()
    assert type(result) is int and result == created and context.isCreated() == created
    assert (context.platform, context.platform_name) == (platform_after, name_after)
    assert context.create() == created  # creating again keeps the state
    journal.clear()
    assert (context.flush(), context.finish()) == (created, created)
    assert journal.entries() == ["Context::flush()", "Context::finish()"]


# ---- Buffer

def test_buffer_constants(kv):
    values = [getattr(kv.Buffer, name) for name in BUFFER_FLAGS]
    assert values == [0] + [1 << i for i in range(21)]
    assert (kv.Buffer.DefaultFlags, kv.Buffer.NumFlags) == (0, 21)
    assert all(type(v) is int for v in values)


@pytest.mark.parametrize("args, kwargs, created, flags, size, fmt", [
    ((3, 64), {}, 1, 3, 64, 0),
    ((1, 16, 17), {}, 1, 1, 16, 17),
    ((), {"flags": 1 << 20, "size": 8, "format": 52}, 1, 1 << 20, 8, 52),
    ((0, 1), {}, 1, 0, 1, 0),
    ((1, 1 << 30), {}, 1, 1, 1 << 30, 0),  # the largest buffer the stand-in keeps
    ((1, (1 << 30) + 1), {}, 0, 0, 0, 0),
    ((1, 0), {}, 0, 0, 0, 0),
    ((1, -1), {}, 0, 0, 0, 0),  # a negative size reaches the engine as a huge one
    ((1 << 21, 16), {}, 0, 0, 0, 0),  # no such flag
    ((1, 16, 128), {}, 0, 0, 0, 0),  # no such format
    ((2**32 + 1, 16, 2**32 + 17), {}, 1, 1, 16, 17),  # flags and formats are taken modulo 2^32
])
def test_buffer_create(kv, args, kwargs, created, flags, size, fmt):
    buffer = kv.Buffer()
    assert buffer.create(*args, **kwargs) == created
    assert (buffer.isCreated(), buffer.getFlags(), buffer.getSize(), buffer.getFormat()) == (created, flags, size, fmt)
    assert buffer.getPlatform() == (5 if created else 0) and buffer.getPageSize() == (4096 if created else 0)
    assert buffer.isMapped() == 0
    if created:
        buffer.clear()
        assert (buffer.isCreated(), buffer.getSize(), buffer.getDescription()) == (0, 0, "")


def test_buffer_state_reads_back(kv):
    buffer = kv.Buffer()
    assert buffer.getName() == "" and buffer.getDescription() == "" and buffer.getFlagsName() == ""
    assert buffer.setName("vertices é") is None and buffer.getName() == "vertices é" and buffer.name == "vertices é"
    assert buffer.create(kv.Buffer.FlagRead | kv.Buffer.FlagStorage | kv.Buffer.FlagAccel, 256, kv.FormatRGBAf32) == 1
    assert buffer.getFlagsName() == "Read Storage Accel" == buffer.flags_name
    assert buffer.getFormatName() == "RGBAf32" and buffer.getComponents() == 4 and buffer.getPixelSize() == 16
    assert buffer.getDescription() == "RGBAf32 256 bytes (Read Storage Accel)"
    assert buffer.getPlatformName() == "Vulkan" and buffer.getIndex() == 0
    clone = buffer.clonePtr()
    assert (clone.getSize(), clone.getFormat(), clone.getName()) == (256, 52, "vertices é")
    assert clone.getFlags() == buffer.getFlags()


@pytest.mark.parametrize("flags, probe, has_flag, has_flags", [
    (0, 0, 0, 1),
    (3, 0, 0, 1),
    (3, 1, 1, 1),
    (3, 3, 1, 1),
    (1, 3, 1, 0),
    (3, 7, 1, 0),
    (4, 3, 0, 0),
    (1 << 20, -1, 1, 0),  # every bit of 2^32-1
])
def test_buffer_flag_tests(kv, flags, probe, has_flag, has_flags):
    buffer = kv.Buffer()
    assert buffer.create(flags, 16) == 1
    assert (buffer.hasFlag(probe), buffer.hasFlags(probe)) == (has_flag, has_flags)
    assert type(buffer.hasFlag(probe)) is int and buffer.hasFlags(flags=probe) == has_flags


def test_buffer_format_names_follow_the_module_functions(kv):
    buffer = kv.Buffer()
    for fmt in (0, 17, 72, 127):
        assert buffer.create(1, 16, fmt) == 1
        assert (buffer.format, buffer.format_name, buffer.components, buffer.pixel_size) == (
            fmt, kv.getFormatName(fmt), kv.getFormatComponents(fmt), kv.getFormatPixelSize(fmt))


# ---- BufferTable

def test_buffer_table(kv):
    table = kv.BufferTable()
    assert (table.isCreated(), table.getSize(), table.getMemory(), table.getPlatform()) == (0, 0, 0, 0)
    for size in (0, (1 << 20) + 1, -1):
        assert table.create(size) == 0 and table.size == 0
    assert table.create(4) == 1 and table.create(size=4) == 1
    assert (table.isCreated(), table.size, table.memory, table.platform_name) == (1, 4, 0, "Vulkan")
    for index in (0, 3, 4, -1, 2**32 + 1):
        entry = table.get(index)
        assert type(entry) is kv.Buffer and not entry and entry.getInternalPtr() == 0  # an empty entry
        assert table.isOwner(index) == 0
    table.setName("table")
    assert table.getName() == "table" == table.name
    assert table.create((1 << 20)) == 1 and table.getSize() == 1 << 20
    table.clear()
    assert (table.isCreated(), table.getSize()) == (0, 0)


TABLE_KINDS = {
    "BufferTable": lambda kv, device: device.createBuffer(0, 16),
    "TextureTable": lambda kv, device: device.createTexture2D(kv.FormatRGBAu8n, 4),
}
CLONE_RELEASES = {"clear": lambda clone: clone.clear(), "destroyPtr": lambda clone: clone.destroyPtr(), "last reference": lambda clone: None}


@pytest.mark.parametrize("release", CLONE_RELEASES.values(), ids=CLONE_RELEASES.keys())
@pytest.mark.parametrize("kind", TABLE_KINDS)
def test_a_table_clone_shares_the_entries_without_owning_them(kv, kind, release):
    device = kv.Device()
    handles = [TABLE_KINDS[kind](kv, device) for _ in range(2)]
    table = getattr(device, "create" + kind)(handles, True)
    memory = table.getMemory()
    assert memory > 0 and table.isOwner(0) == 1
    clone = table.clonePtr()
    assert (clone.getSize(), clone.getMemory(), clone.isOwner(0), clone.isOwner(1)) == (2, memory, 0, 0)
    assert [clone.get(i).getInternalPtr() for i in range(2)] == [handle.getInternalPtr() for handle in handles]
    release(clone)
    del clone
    gc.collect()
    # the source still owns its entries, and releases them with itself
    assert ([handle.isCreated() for handle in handles], table.getMemory(), table.isOwner(1)) == ([1, 1], memory, 1)
    del table
    gc.collect()
    assert [handle.isCreated() for handle in handles] == [0, 0]
