"""The graphics device: construction, identity and features, the creation forms as the engine sees
them, buffer data moved through every form against numpy, binding tables, submission, and the
failures of bad ranges, read-only destinations, released objects and destroyed devices."""
import ctypes

import numpy as np
import pytest

from exported import unknown_arguments


def unknown(method, *lines):
    return unknown_arguments("Device::" + method, *lines)


@pytest.fixture
def device(kv):
    return kv.Device()


def pattern(size, seed=1):
    return (np.arange(size, dtype=np.uint64) * 31 + seed + np.arange(size, dtype=np.uint64) // 251).astype(np.uint8)


# ---- construction and identity

def test_devices_on_contexts_of_each_platform(kv):
    assert kv.Device()
    context = kv.Context(kv.PlatformVK)
    assert context.create()
    assert kv.Device(context).platform == kv.PlatformVK
    other = kv.Device(kv.Context(kv.PlatformD3D12))
    assert not other
    assert other.createBuffer(0, 16).isValidPtr() == 0


def test_identity_and_read_only_properties(device, kv):
    assert (device.getName(), device.getVendor(), device.getVersion()) == (device.name, device.vendor, device.version)
    assert device.name and device.vendor and device.version
    assert device.getPlatformName() == device.platform_name == kv.getPlatformName(kv.PlatformVK)
    for name in ("name", "vendor", "version", "features", "platform", "index"):
        with pytest.raises(AttributeError):
            setattr(device, name, 1)


def test_features_are_a_snapshot(device, kv):
    first, second = device.features, device.getFeatures()
    assert type(first) is kv.DeviceFeatures and first is not second
    assert bytes(memoryview(first)) == bytes(memoryview(second))
    assert first.vendorID == 0x1af4 and first.uniformAlignment == 256 and first.threadAccess == 1
    first.vendorID = 7
    first.threadAccess = False
    assert device.features.vendorID == 0x1af4 and device.features.threadAccess == 1


def test_features_text_reads_any_byte_of_a_flag(device):
    features = device.features
    lines = str(features).split("\n")
    assert len(lines) == 78
    assert "vendorID: 0x1af4" in lines and "threadAccess: 1" in lines and "rayTracing: 0" in lines
    memoryview(features).cast("B")[1] = 0xfe  # sparseBuffer, written as no bool can be
    assert "sparseBuffer: 1" in str(features).split("\n")
    blank = str(type(features)()).split("\n")
    assert len(blank) == 78 and blank[0] == "threadAccess: 0" and blank[-1] == "pciDeviceID: 0x0"
    assert "maxStorageSize: 0" in blank and "recursionDepth: 0" in blank


def test_capabilities(device, kv):
    assert device.hasTexture(kv.FormatRGBAu8n) == 1
    assert device.hasTexture(kv.FormatRGBAu8n + 2**32) == 1  # the low 32 bits
    assert device.hasSurface(kv.FormatRGBAu8n) == 1 and device.hasSurface(kv.FormatRf32) == 0
    assert device.hasTexture(0xffffffff) == 0


# ---- creation forms as the engine receives them

@pytest.mark.parametrize("args, kwargs, entry, size", [
    ((1, 1024), {}, "Device::createBuffer(1, 1024, 0)", 1024),
    ((1, 1024, 17), {}, "Device::createBuffer(1, 1024, 17)", 1024),
    ((1, b"abcdefgh"), {}, "Device::createBuffer(1, src, 8, 0)", 8),
    ((2, bytearray(12)), {"format": 3}, "Device::createBuffer(2, src, 12, 3)", 12),
    ((), {"flags": 1, "src": np.zeros(4, np.float32)}, "Device::createBuffer(1, src, 16, 0)", 16),
    ((), {}, "Device::createBuffer()", 0),
])
def test_create_buffer_routing(device, journal, args, kwargs, entry, size):
    buffer = device.createBuffer(*args, **kwargs)
    assert journal.entries() == [entry]
    assert buffer.getSize() == size


def test_create_buffer_from_data_keeps_the_bytes(device):
    data = pattern(100)
    buffer = device.createBuffer(0, data)
    out = np.zeros(100, np.uint8)
    assert device.getBuffer(buffer, out) == 1
    np.testing.assert_array_equal(out, data)


def test_shared_buffer_is_the_same_object(device, journal):
    buffer = device.createBuffer(0, 16)
    shared = device.createBuffer(buffer)
    assert journal.entries()[-1] == "Device::createBuffer(Buffer)"
    assert type(shared).__name__ == "Buffer" and shared.equalPtr(buffer)


@pytest.mark.parametrize("method, args", [
    ("createBuffer", (1, "text")),
    ("createBuffer", (None,)),
    ("createDevice", ()),
    ("releaseBuffer", (None,)),
    ("flip", (None,)),
    ("createBufferTable", ("x",)),
])
def test_unknown_arguments_reach_nothing(device, journal, method, args):
    lines = {
        "createBuffer": ["(Buffer.Flags flags, const void* src, size_t size, Format format) -> Buffer",
                         "(Buffer.Flags flags, size_t size, Format format) -> Buffer", "(Buffer shared) -> Buffer",
                         "(void) -> Buffer"],
        "createDevice": ["(uint32_t index, uint32_t frames) -> Device"],
        "releaseBuffer": ["(Buffer buffer) -> void"],
        "flip": ["(Fence fence) -> bool", "(void) -> bool"],
        "createBufferTable": ["(Array<Buffer> buffers, bool owner) -> BufferTable", "(uint32_t size) -> BufferTable",
                              "(void) -> BufferTable"],
    }[method]
    with pytest.raises(TypeError) as error:
        getattr(device, method)(*args)
    assert str(error.value) == unknown(method, *lines)
    assert journal.entries() == []


def test_further_devices(device):
    for create in (device.createCommandDevice, device.createComputeDevice, device.createCopyDevice):
        assert create() and create(2) and not create(0)
    assert device.createDevice(0) and not device.createDevice(1)
    assert type(device.createDevice(0)).__name__ == "Device"


@pytest.mark.parametrize("args, entry, size", [
    (([],), "Device::createBufferTable(Array<Buffer> 0, 0)", 0),
    ((5,), "Device::createBufferTable(5)", 5),
    ((), "Device::createBufferTable()", 0),
    (("pair", 1), "Device::createBufferTable(Array<Buffer> 2, 1)", 2),
])
def test_buffer_table_creation(device, journal, args, entry, size):
    if args and args[0] == "pair":
        args = ((device.createBuffer(0, 4), device.createBuffer(0, 8)),) + args[1:]
        journal.clear()
    table = device.createBufferTable(*args)
    assert journal.entries() == [entry]
    assert table.getSize() == size


def test_buffer_table_items_outside_the_family(device, journal):
    with pytest.raises(TypeError, match="^Buffer_get\\(\\): can't get Buffer from int$"):
        device.createBufferTable([device.createBuffer(0, 4), 5])
    assert journal.entries() == ["Device::createBuffer(0, 4, 0)"]


def test_set_buffer_table_forms(device, journal, kv):
    table = device.createBufferTable(4)
    first, second = device.createBuffer(0, 4), device.createBuffer(0, 8)
    journal.clear()
    assert device.setBufferTable(table, 0, first) == 1
    assert device.setBufferTable(table, 1, [first, second], 1) == 1
    assert device.setBufferTable(table, 3, [first, second]) == 0  # past the table
    assert journal.entries() == ["Device::setBufferTable(BufferTable, 0, Buffer, 0)",
                                 "Device::setBufferTable(BufferTable, 1, Array<Buffer> 2, 1)",
                                 "Device::setBufferTable(BufferTable, 3, Array<Buffer> 2, 0)"]
    assert table.get(2).equalPtr(second)
    with pytest.raises(TypeError):
        device.setBufferTable(kv.Buffer(), 0, first)
    device.releaseBufferTable(table)
    assert journal.entries()[-1] == "Device::releaseBufferTable(BufferTable)"


# ---- buffer data: every form against numpy

SIZE = 256


def fresh(device):
    buffer = device.createBuffer(0, SIZE)
    device.setBuffer(buffer, pattern(SIZE, 7))
    return buffer, pattern(SIZE, 7)


def contents(device, buffer):
    out = np.zeros(buffer.getSize(), np.uint8)
    assert device.getBuffer(buffer, out) == 1
    return out


SOURCES = {
    "bytes": lambda data: data.tobytes(),
    "bytearray": lambda data: bytearray(data.tobytes()),
    "numpy": lambda data: data.copy(),
    "numpy float32": lambda data: data.view(np.float32).copy() if data.size % 4 == 0 else data.copy(),
    "memoryview": lambda data: memoryview(data.tobytes()),
}


@pytest.mark.parametrize("kind", SOURCES)
@pytest.mark.parametrize("offset, size", [(None, SIZE), (None, 10), (0, 1), (64, 100), (SIZE - 3, 3), (17, 0)])
def test_set_buffer_writes_exactly_its_range(device, kind, offset, size):
    buffer, expected = fresh(device)
    data = pattern(size, 99)
    args = (buffer, SOURCES[kind](data)) if offset is None else (buffer, offset, SOURCES[kind](data))
    assert device.setBuffer(*args) == 1
    start = offset or 0
    expected[start:start + size] = data
    np.testing.assert_array_equal(contents(device, buffer), expected)


@pytest.mark.parametrize("offset, size", [(None, SIZE), (None, 5), (0, 1), (100, 156), (SIZE - 1, 1), (9, 0)])
@pytest.mark.parametrize("kind", ["bytearray", "numpy", "numpy uint32", "memoryview of bytearray"])
def test_get_buffer_reads_exactly_its_range(device, kind, offset, size):
    buffer, data = fresh(device)
    if kind == "numpy uint32" and size % 4:
        kind = "numpy"
    dest = {"bytearray": lambda: bytearray(size), "numpy": lambda: np.zeros(size, np.uint8),
            "numpy uint32": lambda: np.zeros(size // 4, np.uint32),
            "memoryview of bytearray": lambda: memoryview(bytearray(size))}[kind]()
    args = (buffer, dest) if offset is None else (buffer, offset, dest)
    assert device.getBuffer(*args) == 1
    start = offset or 0
    assert bytes(dest) == data[start:start + size].tobytes()


def test_address_forms_move_the_whole_buffer(device):
    buffer, data = fresh(device)
    source = pattern(SIZE, 3)
    assert device.setBuffer(buffer, source.ctypes.data) == 1
    target = ctypes.create_string_buffer(SIZE)
    assert device.getBuffer(buffer, ctypes.addressof(target)) == 1
    assert target.raw == source.tobytes()
    assert device.setBuffer(buffer, 0) == 0  # a null address
    np.testing.assert_array_equal(contents(device, buffer), source)


def test_mapped_memory_is_the_buffer(device):
    buffer, data = fresh(device)
    address = device.mapBuffer(buffer)
    assert address != 0 and buffer.isMapped()
    view = (ctypes.c_uint8 * SIZE).from_address(address)
    np.testing.assert_array_equal(np.frombuffer(view, np.uint8), data)
    view[5] = 0xab
    assert contents(device, buffer)[5] == 0xab
    assert device.mapBuffer(buffer, 16, 32) == address + 16
    assert device.mapBuffer(buffer, 8) == address
    assert device.mapBuffer(buffer, SIZE - 4, 8) == 0
    assert device.unmapBuffer(buffer) == 1 and not buffer.isMapped()
    assert device.unmapBuffer(buffer) == 0


@pytest.mark.parametrize("args, dest_start, src_start, size", [
    (("dest", 10, "src", 20, 30), 10, 20, 30),
    (("dest", 10, "src", 30), 10, 0, 30),
    (("dest", "src", 50), 0, 0, 50),
    (("dest", "src"), 0, 0, SIZE // 2),
])
def test_copy_buffer_forms(device, args, dest_start, src_start, size):
    dest, expected = fresh(device)
    src = device.createBuffer(0, pattern(SIZE // 2, 40))
    call = [dest if a == "dest" else src if a == "src" else a for a in args]
    assert device.copyBuffer(*call) == 1
    expected[dest_start:dest_start + size] = pattern(SIZE // 2, 40)[src_start:src_start + size]
    np.testing.assert_array_equal(contents(device, dest), expected)


def test_clear_buffer_forms(device, kv):
    buffer, expected = fresh(device)
    value = np.array([0x11223344], np.uint32)
    assert device.clearBuffer(buffer, kv.FormatRu32, 64, value) == 1
    expected[64:] = np.tile(value.view(np.uint8), (SIZE - 64) // 4)
    np.testing.assert_array_equal(contents(device, buffer), expected)
    assert device.clearBuffer(buffer, kv.FormatRu32, np.array([7], np.uint32).ctypes.data) == 1
    np.testing.assert_array_equal(contents(device, buffer).view(np.uint32), np.full(SIZE // 4, 7, np.uint32))
    assert device.clearBuffer(buffer, kv.FormatRu32, b"\x01\x02\x03\x04") == 1
    assert contents(device, buffer).view(np.uint32)[-1] == 0x04030201
    assert device.clearBuffer(buffer) == 1
    assert not contents(device, buffer).any()


@pytest.mark.parametrize("call", [
    lambda d, b: d.setBuffer(b, SIZE - 3, b"abcd"),
    lambda d, b: d.setBuffer(b, bytes(SIZE + 1)),
    lambda d, b: d.setBuffer(b, 2**63 - 1, b"a"),
    lambda d, b: d.getBuffer(b, SIZE, bytearray(1)),
    lambda d, b: d.getBuffer(b, bytearray(SIZE + 1)),
    lambda d, b: d.copyBuffer(b, SIZE - 8, b, 0, 9),
    lambda d, b: d.copyBuffer(b, 0, b, 2**63 - 4, 8),
    lambda d, b: d.clearBuffer(b, 0, SIZE + 1, b"\x01"),
])
def test_ranges_past_the_buffer_change_nothing(device, call):
    buffer, expected = fresh(device)
    assert call(device, buffer) == 0
    np.testing.assert_array_equal(contents(device, buffer), expected)


@pytest.mark.parametrize("method, args", [
    ("getBuffer", (b"abcd",)),
    ("getBuffer", (4, b"abcd")),
    ("getBuffer", (np.zeros(4, np.uint8)[::2],)),
    ("setBuffer", ("text",)),
])
def test_destinations_that_cannot_take_the_bytes(device, method, args):
    buffer, expected = fresh(device)
    frozen = np.zeros(4, np.uint8)
    frozen.flags.writeable = False
    with pytest.raises(TypeError, match="^Device::%s\\(\\): unknown arguments:\n" % method):
        getattr(device, method)(buffer, *args)
    with pytest.raises(TypeError):
        device.getBuffer(buffer, frozen)
    np.testing.assert_array_equal(contents(device, buffer), expected)


def test_a_size_keyword_beside_a_range_matches_nothing(device):
    buffer, _ = fresh(device)
    with pytest.raises(TypeError):
        device.setBuffer(buffer=buffer, src=b"abcd", size=4)
    assert device.setBuffer(buffer=buffer, src=b"abcd") == 1
    assert device.getBuffer(buffer=buffer, offset=2, dest=bytearray(2)) == 1


def test_flush_buffers(device, journal, kv):
    buffer = device.createBuffer(0, 4)
    journal.clear()
    assert device.flushBuffer(buffer) == 1
    assert device.flushBuffers([]) == 1
    assert device.flushBuffers((buffer, buffer), 4) == 1
    assert journal.entries() == ["Device::flushBuffer(Buffer, 0)", "Device::flushBuffers(Array<Buffer> 0, 0)",
                                 "Device::flushBuffers(Array<Buffer> 2, 4)"]

    class Listed(list):
        pass

    for wrong in (buffer, Listed([buffer])):
        with pytest.raises(TypeError, match="^Device::flushBuffers"):
            device.flushBuffers(wrong)
    with pytest.raises(TypeError, match="^Buffer_get\\(\\): can't get Buffer from NoneType$"):
        device.flushBuffers([buffer, None])


def test_subclassed_buffers_are_refused(device, kv):
    class Mine(kv.Buffer):
        pass

    with pytest.raises(TypeError):
        device.setBuffer(Mine(), b"abcd")


# ---- released resources and destroyed devices

def test_released_buffer_moves_nothing(device, journal):
    buffer, _ = fresh(device)
    other = device.createBuffer(0, SIZE)
    device.releaseBuffer(buffer)
    assert journal.entries()[-1] == "Device::releaseBuffer(Buffer)"
    assert buffer.getSize() == 0
    assert device.setBuffer(buffer, b"abcd") == 0
    assert device.getBuffer(buffer, bytearray(4)) == 0
    assert device.mapBuffer(buffer) == 0
    assert device.copyBuffer(other, buffer) == 0 and device.copyBuffer(buffer, other) == 0
    assert not contents(device, other).any()


def test_destroyed_device_fails_everything(kv):
    device = kv.Device()
    buffer = device.createBuffer(0, 16)
    keep = device.clonePtr()
    device.destroyPtr()
    assert not device
    for call in (lambda: device.setBuffer(buffer, b"abcd"), lambda: device.getBuffer(buffer, bytearray(4)),
                 lambda: device.mapBuffer(buffer), lambda: device.flush(), lambda: device.finish(),
                 lambda: device.flip(), lambda: device.check(), lambda: device.clearBuffer(buffer)):
        assert call() == 0
    assert not device.createBuffer(0, 16)
    assert device.name == "" and device.features.vendorID == 0
    assert keep.getBuffer(buffer, bytearray(4)) == 1


def test_uninitialized_device(kv):
    device = kv.Device.__new__(kv.Device)
    with pytest.raises(ValueError, match="Device object is not initialized"):
        device.flush()
    with pytest.raises(ValueError, match="Device object is not initialized"):
        device.features


# ---- submission

def test_submission_completes_at_once(device, journal):
    assert (device.flush(), device.finish(), device.flip(), device.check()) == (1, 1, 1, 1)
    assert device.execute(device.createCommandDevice()) == 1
    assert journal.entries() == ["Device::flush()", "Device::finish()", "Device::flip()", "Device::execute(Device)"]
    with pytest.raises(TypeError, match="^Device::execute"):
        device.execute(None)


# ---- textures: creation, transfer against numpy, tables, flushes

def image_of(kv, fmt, size, layers=1, kind="Type2D", seed=1):
    image = kv.Image(getattr(kv.Image, kind), fmt, size, layers, 0)
    pixels = np.asarray(image)
    pixels[...] = pattern(pixels.size, seed).reshape(pixels.shape).view(pixels.dtype) if pixels.dtype == np.uint8 else \
        pattern(pixels.nbytes, seed).view(pixels.dtype).reshape(pixels.shape)
    return image


@pytest.mark.parametrize("method, args, kwargs, entry", [
    ("createTexture2D", ("F", 8, 4, 3), {}, "Device::createTexture2D(F, 8, 4, 3, 0)"),
    ("createTexture2D", ("F", 8, 4), {}, "Device::createTexture2D(F, 8, 4, 0)"),
    ("createTexture2D", ("F", 8), {"flags": 0}, "Device::createTexture2D(F, 8, 0)"),
    ("createTexture2D", (), {"format": "F", "size": 16}, "Device::createTexture2D(F, 16, 0)"),
    ("createTexture3D", ("F", 4, 4, 2), {}, "Device::createTexture3D(F, 4, 4, 2, 0)"),
    ("createTexture3D", ("F", 4), {}, "Device::createTexture3D(F, 4, 0)"),
    ("createTextureCube", ("F", 8, 2), {}, "Device::createTextureCube(F, 8, 2, 0)"),
    ("createTextureCube", ("F", 8), {}, "Device::createTextureCube(F, 8, 0)"),
    ("createTexture", ("2D", "F", "size", 2), {}, "Device::createTexture(T, F, 4x2x1, 2, 0)"),
    ("createTexture", ("2D", "F", "size"), {}, "Device::createTexture(T, F, 4x2x1, 0)"),
    ("createTexture", (), {}, "Device::createTexture()"),
    ("createTextureTable", ("2D", 3), {}, "Device::createTextureTable(T, 3)"),
    ("createTextureTable", ([],), {}, "Device::createTextureTable(Array<Texture> 0, 0)"),
    ("createSampler", (1,), {}, "Device::createSampler(1, 1, 16)"),
    ("createTracing", (3,), {}, "Device::createTracing(3, Buffer, 0, 0)"),
    ("createTracing", (6, 0, 12, 0, 0), {}, "Device::createTracing(6, 0, 12, 0, 0, 0)"),
    ("createQuery", (1,), {}, "Device::createQuery(1)"),
    ("createFence", (), {}, "Device::createFence()"),
])
def test_texture_and_object_creation_routing(device, journal, kv, method, args, kwargs, entry):
    fmt, kind = kv.FormatRGBAu8n, kv.Texture.Type2D
    swap = {"F": fmt, "2D": kind, "size": kv.Size(4, 2)}
    args = tuple(swap.get(a, a) if isinstance(a, str) else a for a in args)
    kwargs = {k: swap.get(v, v) if isinstance(v, str) else v for k, v in kwargs.items()}
    result = getattr(device, method)(*args, **kwargs)
    assert journal.entries()[0] == entry.replace("(F", "(%d" % fmt).replace(", F,", ", %d," % fmt).replace("(T", "(%d" % kind)
    assert type(result).__name__ in ("Texture", "TextureTable", "Sampler", "Tracing", "Query", "Fence")


def test_texture_creators_take_layers_before_flags(device, kv):
    assert device.createTexture2D(kv.FormatRGBAu8n, 8, 4, 3).getLayers() == 3
    assert device.createTexture2D(kv.FormatRGBAu8n, 8, 4).getHeight() == 4
    assert device.createTexture2D(kv.FormatRGBAu8n, 8).getHeight() == 8
    assert device.createTextureCube(kv.FormatRGBAu8n, 8, 2).getLayers() == 2
    with pytest.raises(TypeError, match="^Device::createTexture2D"):
        device.createTexture2D()


@pytest.mark.parametrize("fmt, size, layers", [
    ("FormatRGBAu8n", (13, 7), 1), ("FormatRf32", (8, 8), 3), ("FormatRGBAu16", (5, 3), 1), ("FormatRGu8n", (1, 1), 1),
])
def test_texture_round_trips_through_images(device, kv, fmt, size, layers):
    image = image_of(kv, getattr(kv, fmt), kv.Size(*size), layers)
    texture = device.createTexture(image)
    assert texture and texture.getFormat() == getattr(kv, fmt) and texture.getLayers() == layers
    back = kv.Image()
    assert device.getTexture(texture, back) == 1
    np.testing.assert_array_equal(np.asarray(back), np.asarray(image))
    other = image_of(kv, getattr(kv, fmt), kv.Size(*size), layers, seed=9)
    assert device.setTexture(texture, other) == 1
    assert device.getTexture(texture, back) == 1
    np.testing.assert_array_equal(np.asarray(back), np.asarray(other))


def test_texture_regions_and_levels_against_numpy(device, kv):
    texture = device.createTexture2D(kv.FormatRGBAu8n, 8, 8)
    base = image_of(kv, kv.FormatRGBAu8n, kv.Size(8, 8))
    assert device.setTexture(texture, base) == 1
    patch = image_of(kv, kv.FormatRGBAu8n, kv.Size(3, 2), seed=5)
    assert device.setTexture(texture, kv.Origin(4, 5), patch) == 1
    expected = np.asarray(base).copy()
    expected[5:7, 4:7] = np.asarray(patch)
    back = kv.Image()
    assert device.getTexture(texture, back) == 1
    np.testing.assert_array_equal(np.asarray(back), expected)
    assert device.setTexture(texture, kv.Origin(6, 7), patch) == 0  # past the texture's edge
    assert device.getTexture(texture, back) == 1
    np.testing.assert_array_equal(np.asarray(back), expected)

    src = device.createTexture(image_of(kv, kv.FormatRGBAu8n, kv.Size(8, 8), seed=3))
    assert device.copyTexture(texture, kv.Origin(1, 2), src, kv.Region(2, 3, 4, 2)) == 1
    expected[2:4, 1:5] = np.asarray(image_of(kv, kv.FormatRGBAu8n, kv.Size(8, 8), seed=3))[3:5, 2:6]
    assert device.getTexture(texture, back) == 1
    np.testing.assert_array_equal(np.asarray(back), expected)
    assert device.copyTexture(texture, src) == 1
    assert device.getTexture(texture, back) == 1
    np.testing.assert_array_equal(np.asarray(back), np.asarray(image_of(kv, kv.FormatRGBAu8n, kv.Size(8, 8), seed=3)))


def test_mipmap_levels(device, kv):
    texture = device.createTexture2D(kv.FormatRGBAu8n, 8, 8, flags=kv.Texture.FlagMipmaps)
    assert texture.getMipmaps() == 4
    level = image_of(kv, kv.FormatRGBAu8n, kv.Size(4, 4), seed=11)
    assert device.setTexture(texture, kv.Slice(kv.Mipmap(1)), level) == 1
    back = kv.Image(kv.Image.Type2D, kv.FormatRGBAu8n, kv.Size(4, 4))
    assert device.getTexture(texture, kv.Slice(kv.Mipmap(1)), back, kv.Slice()) == 1
    np.testing.assert_array_equal(np.asarray(back), np.asarray(level))
    solid = kv.Image(kv.Image.Type2D, kv.FormatRGBAu8n, kv.Size(8, 8))
    np.asarray(solid)[...] = 200
    assert device.setTexture(texture, solid) == 1 and device.createMipmaps(texture) == 1
    corner = kv.Image(kv.Image.Type2D, kv.FormatRGBAu8n, kv.Size(1, 1))
    assert device.getTexture(texture, kv.Slice(kv.Mipmap(3)), corner, kv.Slice()) == 1
    assert np.asarray(corner).ravel().tolist() == [200] * 4


def test_clear_texture_reads_one_pixel_at_the_address(device, kv):
    texture = device.createTexture2D(kv.FormatRGBAu8n, 4, 4)
    value = np.array([1, 2, 3, 4], np.uint8)
    assert device.clearTexture(texture, value.ctypes.data) == 1
    assert device.clearTexture(texture, kv.Region(0, 0, 2, 1), 0) == 1
    back = kv.Image()
    assert device.getTexture(texture, back) == 1
    pixels = np.asarray(back)
    assert pixels[0, :2].tolist() == [[0, 0, 0, 0]] * 2 and pixels[3, 3].tolist() == [1, 2, 3, 4]
    with pytest.raises(TypeError, match="^Device::clearTexture"):
        device.clearTexture(texture, b"\x01\x02\x03\x04")


def test_read_back_into_a_viewed_image_is_refused(device, kv):
    texture = device.createTexture2D(kv.FormatRGBAu8n, 4, 4)
    image = kv.Image(kv.Image.Type2D, kv.FormatRGBAu8n, kv.Size(2, 2))
    view = np.asarray(image)
    with pytest.raises(BufferError):
        device.getTexture(texture, image)
    del view
    assert device.getTexture(texture, image) == 1 and image.getWidth() == 4


@pytest.mark.parametrize("method, args, lines", [
    ("setTexture", ("texture", "region", "image"),
     ["(Texture texture, const Origin dest_origin, const Slice dest_slice, const Image image, const Slice src_slice) -> bool",
      "(Texture texture, const Origin dest_origin, const Image image) -> bool",
      "(Texture texture, const Slice dest_slice, const Image image) -> bool", "(Texture texture, const Image image) -> bool"]),
    ("getTexture", ("texture", b"x"),
     ["(Texture texture, const Slice src_slice, Image image, const Slice dest_slice) -> bool",
      "(Texture texture, Image image, const Slice dest_slice) -> bool", "(Texture texture, Image image) -> bool"]),
    ("flushTexture", ("texture", None),
     ["(Texture texture, const Slice slice, Texture.Flags flags) -> bool", "(Texture texture, Texture.Flags flags) -> bool"]),
    ("bindTexture", ("texture", [], [], 1, 5),
     ["(Texture texture, const Region regions[], const Slice slices[], bool commit, Fence fence) -> bool",
      "(Texture texture, const Region regions[], const Slice slices[], bool commit) -> bool",
      "(Texture texture, const Region region, const Slice slice, bool commit, Fence fence) -> bool",
      "(Texture texture, const Region region, const Slice slice, bool commit) -> bool"]),
    ("createMipmaps", ("texture", 0), ["(Texture texture, const Slice slice) -> bool", "(Texture texture) -> bool"]),
    ("setTracing", ("tracing", "instance"), ["(Tracing tracing, const Tracing.Instance instances[]) -> bool"]),
    ("copyQueries", ("query", "buffer"), ["(Array<Query> queries, Buffer buffer, size_t offset, size_t stride) -> bool"]),
    ("createTextureTable", (None,), ["(Texture.Type type, uint32_t size) -> TextureTable",
                                     "(Array<Texture> textures, bool owner) -> TextureTable", "(void) -> TextureTable"]),
])
def test_texture_transfer_error_texts(device, journal, kv, method, args, lines):
    objects = {"texture": device.createTexture2D(kv.FormatRGBAu8n, 4), "region": kv.Region(0, 0, 1, 1),
               "image": kv.Image(), "tracing": device.createTracing(1), "instance": kv.TracingInstance(),
               "query": device.createQuery(1), "buffer": device.createBuffer(0, 8)}
    journal.clear()
    with pytest.raises(TypeError) as error:
        getattr(device, method)(*(objects.get(a, a) if isinstance(a, str) else a for a in args))
    assert str(error.value) == unknown(method, *lines)
    assert journal.entries() == []


def test_bind_and_flush_forms(device, journal, kv):
    texture = device.createTexture2D(kv.FormatRGBAu8n, 4)
    fence = device.createFence()
    journal.clear()
    device.bindTexture(texture, [kv.Region(0, 0, 1, 1)], (kv.Slice(), kv.Slice()), 1)
    device.bindTexture(texture, [], [], 0, fence)
    device.bindTexture(texture, kv.Region(0, 0, 1, 1), kv.Slice(), 1)
    assert device.flushTexture(texture, 4) == 1
    assert device.flushTexture(texture, kv.Slice()) == 1
    assert device.flushTextures(()) == 1
    assert journal.entries() == ["Device::bindTexture(Texture, 1 regions, 2 slices, 1)", "Device::bindTexture(Texture, 0 regions, 0 slices, 0)",
                                 "Device::bindTexture(Texture, 1 regions, 1 slices, 1)", "Device::flushTexture(Texture, 4)",
                                 "Device::flushTexture(Texture, Slice, 0)", "Device::flushTextures(Array<Texture> 0, 0)"]
    with pytest.raises(TypeError, match="^Region_get\\(\\): can't get Region from int$"):
        device.bindTexture(texture, [1], [], 0)
    with pytest.raises(TypeError, match="^Texture_get\\(\\): can't get Texture from str$"):
        device.flushTextures([texture, "x"])


def test_texture_tables(device, journal, kv):
    textures = [device.createTexture2D(kv.FormatRGBAu8n, 4) for _ in range(2)]
    table = device.createTextureTable(kv.Texture.Type2D, 3)
    journal.clear()
    assert device.setTextureTable(table, 0, textures[0]) == 1
    assert device.setTextureTable(table, 1, textures, 1) == 1
    assert journal.entries() == ["Device::setTextureTable(TextureTable, 0, Texture, 0)",
                                 "Device::setTextureTable(TextureTable, 1, Array<Texture> 2, 1)"]
    assert device.createTextureTable(textures).getSize() == 2
    with pytest.raises(TypeError):
        device.setTextureTable(device.createBufferTable(3), 0, textures[0])
    device.releaseTextureTable(table)
    device.releaseTexture(textures[0])
    assert journal.entries()[-2:] == ["Device::releaseTextureTable(TextureTable)", "Device::releaseTexture(Texture)"]
    assert not textures[0].isCreated()
    assert device.setTexture(textures[0], kv.Image(kv.Image.Type2D, kv.FormatRGBAu8n, kv.Size(4, 4))) == 0


def test_load_texture_from_files_strings_and_streams(device, journal, kv, tmp_path):
    image = image_of(kv, kv.FormatRGBAu8n, kv.Size(6, 5))
    name = str(tmp_path / "pixels.png")
    assert image.save(name)
    blob = kv.Blob()
    data = (tmp_path / "pixels.png").read_bytes()
    assert blob.write(data) == len(data)
    blob.seek(0)
    pool = kv.Async()
    pool.init(2)
    for source, kwargs in ((name, {}), (kv.String(name), {}), (blob, {}), (name, {"tasks": pool})):
        texture = device.loadTexture(source, **kwargs)
        assert texture and texture.getWidth() == 6
        back = kv.Image()
        assert device.getTexture(texture, back) == 1
        np.testing.assert_array_equal(np.asarray(back), np.asarray(image))
    assert not device.loadTexture(str(tmp_path / "missing.png"))
    with pytest.raises(TypeError, match="^Async_get\\(\\): can't get Async from NoneType$"):
        device.loadTexture(name, 0, 0, 0, None)


# ---- tracings, queries and fences

def test_tracing_forms(device, journal, kv):
    instances = device.createBuffer(0, 2 * 64)
    tracing = device.createTracing(2, instances)
    record = kv.TracingInstance()
    record.mask = 0xff
    journal.clear()
    assert device.setTracing(tracing, [record, record]) == 1
    assert device.setTracing(tracing, []) == 1
    assert journal.entries() == ["Device::setTracing(Tracing, 2 instances)", "Device::setTracing(Tracing, 0 instances)"]
    assert contents(device, instances)[48 + 3] == 0xff  # the mask in the top byte of the packed word
    with pytest.raises(TypeError, match="^TracingInstance_get\\(\\): can't get TracingInstance from int$"):
        device.setTracing(tracing, [record, 3])
    with pytest.raises(TypeError, match="^Buffer_get\\(\\): can't get Buffer from str$"):
        device.createTracing(2, "buffer")
    scratch = device.createBuffer(0, 64)
    journal.clear()
    device.buildTracing(tracing, scratch)
    device.buildTracing(tracing, scratch, 256)
    device.buildTracing(tracing, scratch, 0, 4)
    device.copyTracing(tracing, scratch)
    device.copyTracings([tracing], scratch, 0)
    assert device.flushTracings(()) == 1
    assert ["Device::buildTracing(Tracing, Buffer, 0, 0)", "Device::buildTracing(Tracing, Buffer, 256, 0)",
                                 "Device::buildTracing(Tracing, Buffer, 0, 4)", "Device::copyTracing(Tracing, Buffer, 0)",
                                 "Device::copyTracings(Array<Tracing> 1, Buffer, 0, 0)"] == journal.entries()[:5]


def test_queries_and_fences(device, journal, kv):
    query = device.createQuery(1)
    fence = device.createFence()
    buffer = device.createBuffer(0, 64)
    journal.clear()
    assert device.beginQuery(query) == 1
    assert device.endQuery(query) is None
    device.copyQuery(query, buffer)
    device.copyQueries([], buffer)
    assert device.signalFence(fence) == 1 and device.waitFence(fence) == 1
    assert device.flip(fence) == 1
    assert [e for e in journal.entries() if e.startswith("Device::")] == [
                                 "Device::beginQuery(Query)", "Device::endQuery(Query)", "Device::copyQuery(Query, Buffer, 0)",
                                 "Device::copyQueries(Array<Query> 0, Buffer, 0, 0)", "Device::signalFence(Fence)",
                                 "Device::waitFence(Fence)", "Device::flip(Fence)", "Device::signalFence(Fence)"]
    assert device.hasQuery(1) == 1 and device.hasQuery(0) == 0
    with pytest.raises(TypeError, match="^Query_get\\(\\): can't get Query from int$"):
        device.copyQueries([query, 1], buffer)
    assert device.createFence(fence).equalPtr(fence)


# ---- shaders, programs and targets

VERTEX = "#version 450\nlayout(location = 0) in vec4 position;\nvoid main() { gl_Position = position; }\n"


@pytest.mark.parametrize("method, args, kwargs, entry", [
    ("createShader", ("vertex", VERTEX), {}, "Device::createShader(1, src, )"),
    ("createShader", ("vertex", VERTEX, "SCALE=2"), {}, "Device::createShader(1, src, SCALE=2)"),
    ("createShader", ("vertex", VERTEX), {"macros": "string"}, "Device::createShader(1, src, A=1)"),
    ("createShader", (), {}, "Device::createShader()"),
    ("createShaderGLSL", ("vertex", VERTEX), {}, "Device::createShaderGLSL(1, src, )"),
    ("createShaderSPIRV", ("vertex", []), {}, "Device::createShaderSPIRV(1, 0 words)"),
    ("createShaderSPIRV", ("vertex", (0x07230203, 2**32 - 1)), {}, "Device::createShaderSPIRV(1, 2 words)"),
    ("loadShader", ("vertex", "missing.vert"), {}, "Device::loadShader(1, missing.vert, )"),
    ("loadShaderGLSL", ("vertex", "missing.vert"), {}, "Device::loadShaderGLSL(1, missing.vert, )"),
    ("loadShaderSPIRV", ("vertex", "missing.spv"), {}, "Device::loadShaderSPIRV(1, missing.spv)"),
    ("createKernel", (), {}, "Device::createKernel()"),
    ("createPipeline", (), {}, "Device::createPipeline()"),
    ("createTraversal", (), {}, "Device::createTraversal()"),
    ("createTarget", (), {}, "Device::createTarget()"),
])
def test_shader_and_program_routing(device, journal, kv, method, args, kwargs, entry):
    swap = {"vertex": kv.Shader.TypeVertex}
    args = tuple(swap.get(a, a) if isinstance(a, str) else a for a in args)
    if kwargs.get("macros") == "string":
        kwargs = {"macros": kv.String("A=1")}
    result = getattr(device, method)(*args, **kwargs)
    assert journal.entries()[0] == entry
    assert type(result).__name__ in ("Shader", "Kernel", "Pipeline", "Traversal", "Target")


def test_shader_compiles_from_source(device, kv):
    assert device.createShader(kv.Shader.TypeVertex, VERTEX).isCreated()
    assert not device.createShader(kv.Shader.TypeVertex, "void main( {").isCreated()
    assert device.hasShader(kv.Shader.TypeVertex) == 1 and device.hasShader(0) == 0


@pytest.mark.parametrize("method, args, error", [
    ("loadShader", ("vertex", "a.vert", None), "String_get(): can't get String from NoneType"),
    ("createShaderSPIRV", ("vertex", [1, "x"]), None),
    ("createShaderSPIRV", ("vertex", [2**32]), None),
    ("createShaderSPIRV", ("vertex", b"\x03\x02\x23\x07"), unknown("createShaderSPIRV", "(Shader.Type type, Array<uint32_t> data) -> Shader")),
    ("createShaderGLSL", (), unknown("createShaderGLSL", "(Shader.Type type, const char* src, const String macros) -> Shader")),
    ("createShader", ("vertex", "void main() {}\0"), None),
])
def test_shader_argument_errors_reach_nothing(device, journal, kv, method, args, error):
    args = tuple(kv.Shader.TypeVertex if a == "vertex" else a for a in args)
    with pytest.raises((TypeError, OverflowError, ValueError)) as raised:
        getattr(device, method)(*args)
    if error is not None:
        assert str(raised.value) == error
    assert journal.entries() == []


def test_program_copies_and_releases(device, journal, kv):
    for name in ("Kernel", "Pipeline", "Traversal"):
        description = getattr(kv, name)()
        made = getattr(device, "create" + name)(description)
        assert type(made).__name__ == name and not made.equalPtr(description)
        getattr(device, "release" + name)(made)
        assert journal.entries()[-1] == "Device::release%s(%s)" % (name, name)
        with pytest.raises(TypeError, match="^Device::release%s\\(\\): unknown arguments:\n" % name):
            getattr(device, "release" + name)(None)


def test_targets_on_windows_and_surfaces(device, journal, kv):
    window = kv.Window()
    target = device.createTarget(window)
    assert journal.entries()[-1] == "Device::createTarget(Window)"
    assert type(target).__name__ == "Target"
    surface = kv.Surface()
    device.createTarget(surface)
    assert journal.entries()[-1] == "Device::createTarget(Surface)"
    with pytest.raises(TypeError, match="^Device::createTarget"):
        device.createTarget(device)


def test_recorders(device, journal, kv):
    assert type(device.createCompute()).__name__ == "Compute"
    assert type(device.createCommand()).__name__ == "Command"
    target = device.createTarget(kv.Window())
    device.createCommand(target)
    assert [e for e in journal.entries() if e.startswith("Device::create")] == [
        "Device::createCompute()", "Device::createCommand()", "Device::createTarget(Window)", "Device::createCommand(Target)"]
    with pytest.raises(TypeError) as error:
        device.createCompute(1)
    with pytest.raises(TypeError) as error:
        device.createCommand(window := kv.Window())
    assert str(error.value) == unknown("createCommand", "(Target target) -> Command", "(void) -> Command")
