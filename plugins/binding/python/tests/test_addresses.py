"""Integer addresses: an int given for memory that the engine reads or writes is taken only where all
the memory the call touches there is mapped with the access it needs (readable, and writable where
the engine writes), and only where it is aligned for the items the engine reads or writes there;
elsewhere the form fails: the next form is tried, or the method's TypeError is raised. Below 65536 nothing is ever mapped, so such an address that the engine would touch (a non-zero
count, or an amount the engine knows) fails without asking. 0 stays the null pointer. The allocator
takes back only its own live blocks. Real addresses come from ctypes arrays, numpy and the engine.

A call that would have read or written an unmapped address ended the process, so those run in a
child interpreter, which names the call that ended it."""
import ctypes
import hashlib
import os
import re
import struct
import subprocess
import sys
from collections import namedtuple

import numpy as np
import pytest

from exported import unknown_arguments

MAPPED = 65536


def address(array):
    return ctypes.addressof(array)


@pytest.fixture
def device(kv):
    return kv.Device()


# calls whose every form refuses the small address: (call, head of the TypeError)
REFUSED = [
    (lambda kv: kv.Blob(255, 16), "Blob::Blob"),
    (lambda kv: kv.Blob().setData(MAPPED - 1, 1), "Blob::setData"),
    (lambda kv: kv.Source(255, 16), "Source::Source"),
    (lambda kv: kv.Source().setData(1, 16), "Source::setData"),
    (lambda kv: kv.String.fromUtf32(255), "String::fromUtf32"),  # up to the NUL: a count that is never 0
    (lambda kv: kv.String("abc").copy(255, 2), "String::copy"),
    (lambda kv: kv.String("abc").toUtf32(255, 4), "String::toUtf32"),
    (lambda kv: kv.String("abc").toUtf16(255, 4), "String::toUtf16"),
    (lambda kv: kv.String().toi32("12", 10, 255), "String::toi32"),  # the count written back
    (lambda kv: kv.Allocator.free(255, 0), "Allocator::free"),  # a block the allocator gave, whatever its size
    (lambda kv: kv.Allocator.reallocate(255, 0, 16), "Allocator::reallocate"),
    (lambda kv: kv.ImageSampler().create(kv.Image.Type2D, kv.FormatRu8n, kv.Size(4, 4), 4, 255), "ImageSampler::create"),
    (lambda kv: kv.ImageSampler().create(kv.Image.Type2D, kv.FormatRu8n, kv.Size(4, 4), 4, 16, 255), "ImageSampler::create"),
    (lambda kv: kv.Device().setBuffer(kv.Device().createBuffer(1, 16), 255), "Device::setBuffer"),
    (lambda kv: kv.Device().getBuffer(kv.Device().createBuffer(1, 16), 255), "Device::getBuffer"),
]


@pytest.mark.parametrize("call, head", REFUSED, ids=[head for _, head in REFUSED])
def test_a_small_address_the_engine_would_touch_fails_its_form(kv, call, head):
    with pytest.raises(TypeError) as raised:
        call(kv)
    assert str(raised.value).startswith(unknown_arguments(head))


def test_a_failed_address_form_lets_the_next_form_take_the_call(kv):
    """The calls that read an address of 255 before: the number forms now take them."""
    json, number = kv.Json(), kv.Json()
    json.setData(255, 16)
    number.setData(255.0, 16)  # (value, digits)
    assert json.getData() == number.getData() == "255"
    xml, number = kv.Xml("node"), kv.Xml("node")
    xml.setAttribute(0, 255, 16)
    number.setAttribute(0, 255.0, 16)
    assert xml.getAttribute(0) == number.getAttribute(0)


def blob_made(kv):
    blob = kv.Blob(255, 0)
    return blob.isValidPtr(), blob.getSize()


def blob_set(kv):
    blob = kv.Blob()
    return blob.setData(255, 0), blob.getSize()


def json_set(kv):
    # the address form with no values, not the number form (that would give "255")
    json = kv.Json()
    return json.setData(255, 0), json.getData()


@pytest.mark.parametrize("call, expected", [
    (blob_made, (True, 0)),
    (blob_set, (1, 0)),
    (lambda kv: kv.String.fromUtf32(255, 0), ""),
    (json_set, (None, "[]")),
], ids=["Blob", "Blob.setData", "String.fromUtf32", "Json.setData"])
def test_a_small_address_with_a_count_of_zero_touches_nothing_and_passes(kv, call, expected):
    # by repr: 1 is not True, and a String object is not the str it holds
    assert repr(call(kv)) == repr(expected)


def test_zero_is_the_null_pointer(kv, device):
    assert not kv.Blob(0, 16).isValidPtr()
    assert kv.String.fromUtf32(0) == ""
    assert kv.ImageSampler().create(kv.Image.Type2D, kv.FormatRu8n, kv.Size(4, 4), 4, 0) == 0
    assert device.setBuffer(device.createBuffer(1, 16), 0) == 0
    assert kv.VKTexture().getTextureRange(0, kv.Slice()) is None


def test_real_addresses_are_read_and_written(kv, device):
    data = (ctypes.c_uint8 * 5)(*b"bytes")
    blob = kv.Blob(address(data), 5)
    assert blob.getSize() == 5 and blob.gets() == "bytes"

    floats = (ctypes.c_float * 3)(1.5, 2.5, 3.5)
    json = kv.Json()
    json.setData(address(floats), 3)
    assert json.getData() == "[1.5,2.5,3.5]"

    code_points = (ctypes.c_uint32 * 3)(0x68, 0xe9, 0x1F600)
    assert kv.String.fromUtf32(address(code_points), 3) == "h\u00e9\U0001F600"
    back = (ctypes.c_uint32 * 4)()
    assert kv.String("h\u00e9\U0001F600").toUtf32(address(back), 4) == 3
    assert list(back)[:3] == list(code_points)

    size = ctypes.c_uint32()
    assert kv.String().toi32("123x", 10, address(size)) == 123 and size.value == 3

    buffer = device.createBuffer(1, 8)
    assert device.setBuffer(buffer, address((ctypes.c_uint8 * 8)(*range(8)))) == 1
    out = (ctypes.c_uint8 * 8)()
    assert device.getBuffer(buffer, address(out)) == 1 and list(out) == list(range(8))


def test_a_sampler_over_an_address_reads_and_writes_that_memory(kv):
    texels = (ctypes.c_uint8 * 16)(*range(16))
    sampler = kv.ImageSampler()
    assert sampler.create(kv.Image.Type2D, kv.FormatRu8n, kv.Size(4, 4), 4, address(texels)) == 1
    assert sampler.getData() == address(texels)
    sampler.set2D(1, 2, kv.ImageColor(200))
    assert texels[2 * 4 + 1] == 200


def test_a_sampler_over_a_buffer_keeps_it_while_it_reads_it(kv):
    import gc
    import weakref

    class Memory(bytearray):
        pass

    memory = Memory(16)
    gone = weakref.ref(memory)
    sampler = kv.ImageSampler()
    assert sampler.create(kv.Image.Type2D, kv.FormatRu8n, kv.Size(4, 4), 4, memory) == 1
    del memory
    gc.collect()
    assert gone() is not None, "the sampler holds the buffer it describes"
    sampler.set2D(3, 3, kv.ImageColor(7))
    assert gone()[15] == 7
    del sampler
    gc.collect()
    assert gone() is None, "let go with the sampler that read it"


def test_the_toolkit_lists_every_address_form_for_the_sweep(kv_test):
    heads = set(kv_test.ToolkitProbe.addressHeads())
    assert {"ImageSampler::create", "Blob::Blob", "Json::setData", "Xml::setAttribute", "String::toi32", "Device::getBuffer"} <= heads
    assert "Blob::getSize" not in heads


def readme_address_heads():
    """The methods that the README's bullet on address arguments names, as "Class::method" (a constructor as
    "Class::Class"); a method it names without its class (`getItemData`) is one that takes no address."""
    with open(os.path.join(os.environ["KALVOREN_SOURCE_DIR"], "README.md"), encoding="utf-8") as readme:
        text = readme.read()
    bullet = re.search(r"^- Address arguments.*?(?=^- |^#)", text, re.S | re.M).group(0)
    return {f"{cls}::{method or cls}" for cls, method in re.findall(r"`([A-Z]\w*)(?:\.(\w+)|\([^`]*\))`", bullet)}


def test_the_readme_names_every_address_form(kv, kv_test):
    """The README names each method the toolkit marked as taking an address, but the per-API views' native handles
    (it names those as a kind) and the test build's own classes."""
    def named_as_a_kind(head):
        name = head.split("::")[0]
        view = getattr(kv, name, None)
        if view is None:
            return True  # a class of the test build alone
        base = view.__base__.__name__
        return name != base and name.endswith(base) and re.fullmatch(r"[A-Z][A-Z0-9]*", name[:-len(base)]) is not None

    marked = {head for head in kv_test.ToolkitProbe.addressHeads() if not named_as_a_kind(head)}
    assert readme_address_heads() == marked


# ---- numbers that are no memory, run in a child interpreter

def run_calls(setup, calls):
    """Runs each (label, expression, expected) of calls in one child interpreter after the setup code,
    and checks what each gives ("gives <repr>") or raises ("raises <first line of the TypeError>")."""
    script = (
        "import ctypes, mmap\n"
        "import kalvorend as kv\n"
        "def regions():\n"
        "    for line in open('/proc/self/maps'):\n"
        "        start, end = (int(part, 16) for part in line.split()[0].split('-'))\n"
        "        yield start, end\n"
        "def unmapped(address):\n"
        "    return not any(start <= address < end for start, end in regions())\n"
        "def sampled(address):\n"
        "    sampler = kv.ImageSampler()\n"
        "    sampler.create(kv.Image.Type2D, kv.FormatRu8n, kv.Size(4, 4), 4, address)\n"
        "    sampler.set2D(1, 1, kv.ImageColor(7))\n"
        "    return ctypes.c_uint8.from_address(address + 5).value\n"
        + setup +
        "def outcome(expression):\n"
        "    try:\n"
        "        return 'gives %r' % (eval(expression),)\n"
        "    except TypeError as error:\n"
        "        return 'raises ' + str(error).split('\\n')[0]\n"
        "for label, expression in " + repr([(label, expression) for label, expression, _ in calls]) + ":\n"
        "    print(label, flush=True)\n"
        "    print(outcome(expression), flush=True)\n")
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=600)
    lines = done.stdout.splitlines()
    assert done.returncode == 0, "the child ended with %d at %s\n%s" % (done.returncode, lines[-1] if lines else "its setup", done.stderr[-3000:])
    assert dict(zip(lines[0::2], lines[1::2])) == {label: expected for label, _, expected in calls}


def refused(head):
    return "raises %s(): unknown arguments:" % head


# What the calls give at an address where nothing is mapped: each read or wrote there before and ended
# the process; now the number takes the next form that fits it, or no form does.
UNMAPPED_SETUP = """
A = 100000
assert unmapped(A)
def json_set(*args):
    json = kv.Json()
    json.setData(*args)
    return json.getData()
def xml_set(*args):
    xml = kv.Xml("n")
    xml.setData(*args)
    return xml.getData()
def numbers(cls, text):
    document = cls()
    document.create(text)
    return document
def mesh():
    return kv.CanvasMesh(kv.Canvas(), kv.CanvasElement.ModeSolid)
device = kv.Device()
buffer = device.createBuffer(1, 16)
texture = device.createTexture2D(kv.FormatRGBAu8n, 4, 4)
compute = device.createCompute()
vk_texture = kv.VKTexture()
assert vk_texture.create(kv.Texture.TypeCube, 37, 5, 1, 0, kv.FormatRGBAu8n) == 1
"""

UNMAPPED = [
    ("Json.setData", "json_set(A, 10)", "gives '100000'"),
    ("Json.setData of ints", "json_set(A, 10, 16)", "gives '100000'"),
    ("Json.getData", "numbers(kv.Json, '[1, 2]').getData(A, 2)", refused("Json::getData")),
    ("Xml.setData", "xml_set(A, 10)", "gives '100000'"),
    ("Xml.getData", "numbers(kv.Xml, '<n>1 2</n>').getData(A, 2)", refused("Xml::getData")),
    ("String.copy", "kv.String('x').copy(A, 4)", refused("String::copy")),
    ("String.fromUtf32", "kv.String.fromUtf32(A)", refused("String::fromUtf32")),
    ("String.fromUtf32 with a length", "kv.String.fromUtf32(A, 3)", refused("String::fromUtf32")),
    ("String.toUtf32", "kv.String('abc').toUtf32(A, 4)", refused("String::toUtf32")),
    ("String.toUtf16", "kv.String('abc').toUtf16(A, 4)", refused("String::toUtf16")),
    ("String.toi32", "kv.String().toi32('12', 10, A)", refused("String::toi32")),
    ("Blob", "kv.Blob(A, 10)", refused("Blob::Blob")),
    ("Blob.setData", "kv.Blob().setData(A, 10)", refused("Blob::setData")),
    ("Source", "kv.Source(A, 10)", refused("Source::Source")),
    ("Source.setData", "kv.Source().setData(A, 10)", refused("Source::setData")),
    ("CanvasMesh.setIndices", "mesh().setIndices(A, 3)", refused("CanvasMesh::setIndices")),
    ("CanvasMesh.addIndices", "mesh().addIndices(indices=A, num_indices=3)", refused("CanvasMesh::addIndices")),
    ("Font.getRect", "kv.Font().getRect(kv.Vector3f(0, 0, 0), kv.FontStyle(), A)", refused("Font::getRect")),
    ("Font.create", "kv.Font().create(device, kv.FontStyle(), A)", refused("Font::create")),
    ("Device.setBuffer", "device.setBuffer(buffer, A)", refused("Device::setBuffer")),
    ("Device.getBuffer", "device.getBuffer(buffer, A)", refused("Device::getBuffer")),
    ("Device.clearBuffer", "device.clearBuffer(buffer, kv.FormatRu32, A)", refused("Device::clearBuffer")),
    ("Device.clearTexture", "device.clearTexture(texture, A)", refused("Device::clearTexture")),
    ("Compute.setBuffer", "compute.setBuffer(buffer, A)", refused("Compute::setBuffer")),
    ("Compute.clearTexture", "compute.clearTexture(texture, A)", refused("Compute::clearTexture")),
    ("ImageSampler.create", "sampled(A)", refused("ImageSampler::create")),
    ("VKTexture.getTextureRange", "vk_texture.getTextureRange(A, kv.Slice())", refused("VKTexture::getTextureRange")),
    # what the allocator never gave it refuses: a free gives nothing back, a reallocation no block
    ("Allocator.free", "kv.Allocator.free(A, 16)", "gives None"),
    ("Allocator.reallocate", "kv.Allocator.reallocate(A, 16, 32)", "gives 0"),
]


def test_a_number_where_nothing_is_mapped_is_no_address():
    run_calls(UNMAPPED_SETUP, UNMAPPED)


# Memory that is mapped, but not all of it with the access the call needs: a read-write page, a
# read-only page after it, and no page after that. The read-write page holds UTF-32 codes "aa", its
# end and the read-only page codes that never end.
ACCESS_SETUP = """
libc = ctypes.CDLL(None, use_errno=True)
libc.mmap.restype = ctypes.c_void_p
libc.mmap.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_long]
libc.mprotect.argtypes = libc.munmap.argtypes = [ctypes.c_void_p, ctypes.c_size_t]
PAGE = mmap.PAGESIZE
BASE = libc.mmap(None, 3 * PAGE, mmap.PROT_READ | mmap.PROT_WRITE, mmap.MAP_PRIVATE | mmap.MAP_ANONYMOUS, -1, 0)
codes = (ctypes.c_uint32 * (PAGE // 2)).from_address(BASE)
codes[:] = [0x61] * (PAGE // 4) + [0x62] * (PAGE // 4)
codes[2] = 0
assert libc.mprotect(BASE + PAGE, PAGE, 1) == 0 and libc.munmap(BASE + 2 * PAGE, PAGE) == 0
READ_ONLY, END = BASE + PAGE, BASE + 2 * PAGE
assert unmapped(END)
def json_type(*args):
    json = kv.Json()
    json.setData(*args)
    return json.getTypeName()
device = kv.Device()
buffer = device.createBuffer(1, 16)
"""

# (the texts come first: the writes that come after them end texts)
ACCESS = [
    ("a text that ends", "str(kv.String.fromUtf32(BASE))", "gives 'aa'"),
    ("a text that runs into nothing", "kv.String.fromUtf32(BASE + 12)", refused("String::fromUtf32")),
    ("a text that its length ends before", "str(kv.String.fromUtf32(END - 8, 2))", "gives 'bb'"),
    ("a text that its length ends past the mapping", "kv.String.fromUtf32(END - 8, 3)", refused("String::fromUtf32")),
    ("a code across the end", "kv.String.fromUtf32(END - 2, 1)", refused("String::fromUtf32")),
    ("Font.getRect, a text that runs into nothing",
     "kv.Font().getRect(kv.Vector3f(0, 0, 0), kv.FontStyle(), BASE + 12)", refused("Font::getRect")),
    ("bytes read up to the end", "kv.Blob(END - 16, 16).getSize()", "gives 16"),
    ("bytes read past the end", "kv.Blob(END - 16, 17)", refused("Blob::Blob")),
    ("floats read up to the end", "json_type(END - 8, 2)", "gives 'array'"),
    ("floats read past the end: a number", "json_type(END - 8, 3)", "gives 'number'"),
    ("written within the read-write page", "kv.String('abc').toUtf32(READ_ONLY - 16, 4)", "gives 3"),
    ("written into the read-only page", "kv.String('abc').toUtf32(READ_ONLY - 8, 4)", refused("String::toUtf32")),
    ("a count written to the read-only page", "kv.String().toi32('12', 10, READ_ONLY)", refused("String::toi32")),
    ("a buffer written to the read-only page", "device.getBuffer(buffer, READ_ONLY)", refused("Device::getBuffer")),
    ("a buffer read from the read-only page", "device.setBuffer(buffer, READ_ONLY)", "gives 1"),
    ("a sampler over the read-only page", "sampled(READ_ONLY)", refused("ImageSampler::create")),
    ("a sampler over the read-write page", "sampled(BASE)", "gives 7"),
    ("mapped memory that is no block of the allocator", "kv.Allocator.free(BASE, 16)", "gives None"),
    ("a block freed twice", "[kv.Allocator.free(block, 64) for block in [kv.Allocator.allocate(64)] * 2]", "gives [None, None]"),
    ("a block reallocated once freed", "[[kv.Allocator.free(block, 64), kv.Allocator.reallocate(block, 64, 128)] "
     "for block in [kv.Allocator.allocate(64)]][0]", "gives [None, 0]"),
]


def test_memory_without_the_access_a_call_needs_is_no_address():
    run_calls(ACCESS_SETUP, ACCESS)


def test_real_addresses_of_numpy_and_the_engine(kv, device):
    floats = np.array([1.5, 2.5, 3.5], np.float32)
    json = kv.Json()
    json.setData(floats.ctypes.data, 3)
    assert json.getData() == "[1.5,2.5,3.5]"
    assert kv.String.fromUtf32(np.array([0x68, 0xe9, 0], np.uint32).ctypes.data) == "h\u00e9"
    data = np.arange(1 << 20, dtype=np.uint32)
    buffer = device.createBuffer(1, data.nbytes)
    assert device.setBuffer(buffer, data.ctypes.data) == 1
    back = np.zeros_like(data)
    assert device.getBuffer(buffer, back.ctypes.data) == 1 and (back == data).all()

    # an engine block: written and read at its address, then given back
    memory = kv.Allocator.getMemory()
    block = kv.Allocator.allocate(64)
    assert kv.String("h\u00e9").toUtf32(block, 16) == 2
    assert kv.String.fromUtf32(block) == "h\u00e9"
    blob = kv.Blob(block, 8)
    assert kv.Blob(blob.getData(), 8).md5 == blob.md5, "the engine's own storage, at the address it gives"
    del blob
    kv.Allocator.free(block, 64)
    assert kv.Allocator.getMemory() == memory


# ---- alignment

def memory_holding(items, size=256):
    """A writable buffer filled with 0xa5 but for the items (a numpy array, or None), which lie at its
    first address aligned for any item: the buffer and that address."""
    memory = np.full(size, 0xa5, np.uint8)
    start = -memory.ctypes.data % 16
    if items is not None:
        memory[start:start + items.nbytes] = items.view(np.uint8)
    return memory, memory.ctypes.data + start


def outcome(call):
    try:
        return "gives %r" % (call(),)
    except TypeError as error:
        return "raises " + str(error).split("\n")[0]


# A form whose items are wider than a byte: the items it reads at the address, the call, what it gives
# at an aligned address and the items it writes there; and at a misaligned one, what the form that
# takes the call then gives for that address, or the head of the method's TypeError.
Form = namedtuple("Form", "label reads call gives writes otherwise")


def check_misaligned(kv, form):
    """At each misaligned address inside mapped, writable memory, the form does not match and writes
    nothing; at an aligned one it still reads and writes."""
    alignment = (form.reads if form.reads is not None else form.writes).dtype.alignment
    assert alignment > 1
    for offset in [offset for offset in (1, 2, 4) if offset % alignment != 0]:
        memory, aligned = memory_holding(form.reads)
        before = memory.copy()
        at = aligned + offset
        expected = refused(form.otherwise) if isinstance(form.otherwise, str) else "gives %r" % (form.otherwise(kv, at),)
        assert outcome(lambda: form.call(kv, at)) == expected, "%s at an offset of %d" % (form.label, offset)
        assert (memory == before).all(), "%s wrote at a misaligned address" % form.label
    memory, aligned = memory_holding(form.reads)
    assert outcome(lambda: form.call(kv, aligned)) == "gives %r" % (form.gives,), form.label
    if form.writes is not None:
        written = memory[aligned - memory.ctypes.data:][:form.writes.nbytes].view(form.writes.dtype)
        assert written.tolist() == form.writes.tolist(), form.label


def json_set(kv, *args, **kwargs):
    json = kv.Json()
    json.setData(*args, **kwargs)
    return json.getData()


def xml_set(kv, *args, **kwargs):
    xml = kv.Xml("n")
    xml.setData(*args, **kwargs)
    return xml.getData()


def attribute_set(kv, *args, **kwargs):
    xml = kv.Xml("n")
    xml.addAttribute("a")
    xml.setAttribute(0, *args, **kwargs)
    return xml.getAttribute(0)


def read_back(kv, cls, text, at):
    """The int32 values that a document made from the text writes at the address."""
    document = cls("n") if cls is kv.Xml else cls()
    if text.startswith("a="):
        document.addAttribute("a")
        document.setAttribute(0, text[2:])
        return document.getAttribute(0, at, 2)
    document.create(text)
    return document.getData(at, 2)


def indices(kv, at, add):
    mesh = kv.CanvasMesh(kv.Canvas(), kv.CanvasElement.ModeSolid)
    if add:
        mesh.addIndices(indices=at, num_indices=3)
    else:
        mesh.setIndices(at, 3)
    return [mesh.getIndex(i) for i in range(mesh.getNumIndices())]


def copied(kv, at):
    text = kv.String("x")
    text.copy(at)
    return text.get()


def font(kv):
    loaded = kv.Font()
    assert loaded.load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf") == 1
    return loaded


def measures_as_str(kv, at):
    rects = [font(kv).getRect(kv.Vector3f(1, 2, 0), kv.FontStyle(), text) for text in (at, "hi")]
    return len({(r.left, r.right, r.bottom, r.top) for r in rects}) == 1


def texture_range(kv, at):
    view = kv.VKTexture()
    assert view.create(kv.Texture.TypeCube, 37, 5, 1, 0, kv.FormatRGBAu8n) == 1
    return view.getTextureRange(at, kv.Slice())


def codes(text):
    return np.array([ord(c) for c in text] + [0], np.uint32)


FLOATS = np.array([1.5, 2.5], np.float32)
INTS = np.array([26, 255], np.int32)
READ_INTS = np.array([1, 2], np.int32)
MISALIGNED = [
    Form("Json.setData of floats", FLOATS, lambda kv, at: json_set(kv, at, 2), "[1.5,2.5]", None,
         lambda kv, at: json_set(kv, float(at), 2)),
    Form("Json.setData of ints", INTS, lambda kv, at: json_set(kv, values=at, size=2, radix=16), '["1a","ff"]', None, "Json::setData"),
    Form("Json.getData", None, lambda kv, at: read_back(kv, kv.Json, "[1, 2]", at), 2, READ_INTS, "Json::getData"),
    Form("Xml.setData of floats", FLOATS, lambda kv, at: xml_set(kv, at, 2), "1.5 2.5", None, lambda kv, at: xml_set(kv, float(at), 2)),
    Form("Xml.setData of ints", INTS, lambda kv, at: xml_set(kv, values=at, size=2, radix=16), "1a ff", None, "Xml::setData"),
    Form("Xml.getData", None, lambda kv, at: read_back(kv, kv.Xml, "<n>1 2</n>", at), 2, READ_INTS, "Xml::getData"),
    Form("Xml.setAttribute of floats", FLOATS, lambda kv, at: attribute_set(kv, at, 2), "1.5 2.5", None,
         lambda kv, at: attribute_set(kv, float(at), 2)),
    Form("Xml.setAttribute of ints", INTS, lambda kv, at: attribute_set(kv, values=at, size=2, radix=16), "1a ff", None,
         "Xml::setAttribute"),
    Form("Xml.getAttribute", None, lambda kv, at: read_back(kv, kv.Xml, "a=1 2", at), 2, READ_INTS, "Xml::getAttribute"),
    Form("String.copy", codes("hi"), copied, "hi", None, "String::copy"),
    Form("String.fromUtf32", codes("hi"), lambda kv, at: kv.String.fromUtf32(at), "hi", None, "String::fromUtf32"),
    Form("String.fromUtf32 with a length", codes("hi"), lambda kv, at: kv.String.fromUtf32(at, 1), "h", None, "String::fromUtf32"),
    Form("String.toUtf32", None, lambda kv, at: kv.String("h\u00e9").toUtf32(at, 4), 2, codes("h\u00e9"), "String::toUtf32"),
    Form("String.toUtf16", None, lambda kv, at: kv.String("h\u00e9").toUtf16(at, 4), 2, codes("h\u00e9").astype(np.uint16),
         "String::toUtf16"),
    Form("CanvasMesh.setIndices", np.array([0, 1, 2], np.uint32), lambda kv, at: indices(kv, at, False), [0, 1, 2], None,
         "CanvasMesh::setIndices"),
    Form("CanvasMesh.addIndices", np.array([0, 1, 2], np.uint32), lambda kv, at: indices(kv, at, True), [0, 1, 2], None,
         "CanvasMesh::addIndices"),
    Form("Font.getRect", codes("hi"), measures_as_str, True, None, "Font::getRect"),
    Form("Font.create", codes("hi"), lambda kv, at: font(kv).create(kv.Device(), kv.FontStyle(), at), None, None, "Font::create"),
    Form("Font.draw", codes("hi"), lambda kv, at: font(kv).draw(kv.Command(), kv.Vector3f(0, 0, 0), kv.FontStyle(), at), None, None,
         "Font::draw"),
    Form("VKTexture.getTextureRange", None, texture_range, None, np.array([1, 0, 1, 0, 1], np.uint32), "VKTexture::getTextureRange"),
] + [
    # the count of characters read, written back
    Form("String.%s" % name, None, lambda kv, at, name=name, text=text: getattr(kv.String(), name)(*text, at), value,
         np.array([len(text[0])], np.uint32), "String::%s" % name)
    for name, text, value in [(name, ("12", 10), 12) for name in ("toi32", "toi64", "tou32", "tou64")] +
    [("tof32", ("1.5",), 1.5), ("tof64", ("1.5",), 1.5), ("toBytes", ("12",), 12), ("toNumber", ("12",), 12),
     ("toFrequency", ("12",), 12), ("toLength", ("12",), 12.0)]
]


@pytest.mark.parametrize("form", MISALIGNED, ids=[form.label for form in MISALIGNED])
def test_an_address_misaligned_for_its_items_fails_its_form(kv, form):
    check_misaligned(kv, form)


def test_items_of_eight_bytes_need_eight_byte_alignment(kv_test):
    """The toolkit's rule for any item: an address aligned for four bytes holds no double."""
    values = np.array([1.5, 2.5], np.float64)
    check_misaligned(kv_test, Form("ToolkitProbe.sum", values, lambda kt, at: kt.ToolkitProbe.sum(at, 2), 4.0, None,
                                   lambda kt, at: float(at) * 2))


def test_untyped_memory_is_taken_at_any_address(kv, device):
    """Bytes, buffer contents, clear values, texel blocks and a sampler's texels are copied as bytes, so an
    odd address serves as well as any (the sanitizer build ends on an item read or written misaligned)."""
    source, aligned = memory_holding(np.array([1.5, -2.0, 0.25, 1.0], np.float32))
    pixel = bytes(source[aligned - source.ctypes.data:][:16])
    dest, dest_aligned = memory_holding(None)
    src, at = aligned + 1, dest_aligned + 3
    source[src - source.ctypes.data:][:16] = np.frombuffer(pixel, np.uint8)
    texels = lambda count: dest[at - dest.ctypes.data:][:16 * count].view(np.float32).reshape(count, 4).tolist()

    assert kv.Blob(src, 16).md5 == hashlib.md5(pixel).hexdigest()
    buffer, compute = device.createBuffer(1, 64), device.createCompute()
    assert device.clearBuffer(buffer, kv.FormatRGBAf32, src) == compute.clearBuffer(buffer, kv.FormatRGBAf32, src) == 1
    assert device.getBuffer(buffer, at) == 1 and texels(4) == [[1.5, -2.0, 0.25, 1.0]] * 4
    assert device.setBuffer(buffer, src + 16) == compute.setBuffer(buffer, src + 16) == 1
    texture = device.createTexture2D(kv.FormatRGBAf32, 2, 2)
    assert device.clearTexture(texture, src) == compute.clearTexture(texture, src) == 1

    sampler = kv.ImageSampler()
    assert sampler.create(kv.Image.Type2D, kv.FormatRGBAf32, kv.Size(2, 2), 32, at) == 1
    assert sampler.clear(kv.Color(0.5, 0.25, 1.0, 1.0)) == 1 and sampler.mad(kv.Color(2.0, 2.0, 2.0, 2.0), kv.Color(0.0, 0.0, 0.0, 0.0)) == 1
    assert texels(4) == [[1.0, 0.5, 2.0, 2.0]] * 4
    color = sampler.get2D(0.5, 0.5)
    assert struct.unpack("4f", struct.pack("4I", color.r, color.g, color.b, color.a)) == (1.0, 0.5, 2.0, 2.0)
