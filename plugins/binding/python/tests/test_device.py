"""The graphics device: construction, identity and features, the creation forms as the engine sees
them, buffer data moved through every form against numpy, binding tables, submission, and the
failures of bad ranges, read-only destinations, released objects and destroyed devices."""
import ctypes

import numpy as np
import pytest


def unknown(head, *lines):
    return "Device::%s(): unknown arguments:\n%s" % (head, "".join(line + "\n" for line in lines))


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
