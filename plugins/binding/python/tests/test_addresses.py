"""Integer addresses: an int given for memory that the engine reads or writes is taken as ctypes takes
it, except that an address below 65536 that the engine would touch (a non-zero count, or an amount
the engine knows) fails its form: the next form is tried, or the method's TypeError is raised.
0 stays the null pointer. Real addresses come from ctypes arrays."""
import ctypes
import os
import re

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
