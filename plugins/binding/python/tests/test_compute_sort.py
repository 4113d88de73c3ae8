"""The prefix scan and the radix and bitonic sorts: their tables, what create records and the getters
answer, and one table of calls per class, each with the engine overload and arguments the journal
shows or the TypeError that stops the call before the engine sees it. The other compute tests take
their case helpers from here."""
import ctypes
import types

import pytest

import exported
import kalvorend as kv

PS, RS, BS = kv.PrefixScan, kv.RadixSort, kv.BitonicSort
ALGORITHMS = tuple(name + "::" for name in ("PrefixScan", "RadixSort", "BitonicSort", "SpatialGrid", "SpatialTree", "CubeFilter",
                                             "SeparableFilter", "FourierTransform", "TensorGraph"))
NONE = 0xffffffff


def unknown(head, *lines):
    return "%s(): unknown arguments:\n%s" % (head, "".join(line + "\n" for line in lines))


LINES = {
    "PrefixScan::isCreated": ["(PrefixScan.Flags flags) -> bool"],
    "PrefixScan::create": [
        "(const Device device, PrefixScan.Mode mode, uint32_t groups, uint32_t regions, Async* async) -> bool",
        "(const Device device, PrefixScan.Flags flags, uint32_t groups, uint32_t regions, Async* async) -> bool"],
    "PrefixScan::dispatch": [
        "(Compute compute, Buffer data, uint32_t count, const uint32_t* offsets, const uint32_t* sizes, PrefixScan.Flags flags) -> bool",
        "(Compute compute, Buffer data, uint32_t offset, uint32_t size) -> bool"],
    "PrefixScan::dispatchIndirect": [
        "(Compute compute, Buffer data, Buffer count, Buffer dispatch, uint32_t count_offset, uint32_t dispatch_offset, "
        "PrefixScan.Flags flags, uint32_t max_size) -> bool",
        "(Compute compute, Buffer data, uint32_t count, Buffer dispatch, uint32_t offset, PrefixScan.Flags flags, uint32_t max_size) -> bool",
        "(Compute compute, Buffer data, Buffer dispatch, uint32_t offset, PrefixScan.Flags flags, uint32_t max_size) -> bool"],
    "RadixSort::isCreated": ["(RadixSort.Flags flags) -> bool"],
    "RadixSort::create": [
        "(const Device device, RadixSort.Mode mode, PrefixScan scan, uint32_t size, uint32_t groups, uint32_t regions, Async* async) -> bool",
        "(const Device device, RadixSort.Flags flags, PrefixScan scan, uint32_t size, uint32_t groups, uint32_t regions, Async* async) -> bool"],
    "RadixSort::dispatch": [
        "(Compute compute, Buffer data, uint32_t count, const uint32_t* keys_offsets, const uint32_t* data_offsets, const uint32_t* sizes, "
        "RadixSort.Flags flags, uint32_t bits) -> bool",
        "(Compute compute, Buffer data, uint32_t keys_offset, uint32_t data_offset, uint32_t size, RadixSort.Flags flags, uint32_t bits) -> bool"],
    "RadixSort::dispatchIndirect": [
        "(Compute compute, Buffer data, Buffer count, Buffer dispatch, uint32_t count_offset, uint32_t dispatch_offset, RadixSort.Flags flags, "
        "uint32_t bits, uint32_t max_size) -> bool",
        "(Compute compute, Buffer data, uint32_t count, Buffer dispatch, uint32_t offset, RadixSort.Flags flags, uint32_t bits, "
        "uint32_t max_size) -> bool",
        "(Compute compute, Buffer data, Buffer dispatch, uint32_t offset, RadixSort.Flags flags, uint32_t bits, uint32_t max_size) -> bool"],
    "BitonicSort::isCreated": ["(BitonicSort.Flags flags) -> bool"],
    "BitonicSort::create": [
        "(const Device device, BitonicSort.Mode mode, uint32_t size, uint32_t groups, uint32_t regions, Async* async) -> bool",
        "(const Device device, BitonicSort.Flags flags, uint32_t size, uint32_t groups, uint32_t regions, Async* async) -> bool"],
    "BitonicSort::dispatch": [
        "(Compute compute, Buffer data, uint32_t count, const uint32_t* keys_offsets, const uint32_t* data_offsets, const uint32_t* sizes, "
        "BitonicSort.Flags flags) -> bool",
        "(Compute compute, Buffer data, uint32_t keys_offset, uint32_t data_offset, uint32_t size, BitonicSort.Flags flags) -> bool"],
    "BitonicSort::dispatchIndirect": [
        "(Compute compute, Buffer data, Buffer count, Buffer dispatch, uint32_t count_offset, uint32_t dispatch_offset, "
        "BitonicSort.Flags flags) -> bool",
        "(Compute compute, Buffer data, uint32_t count, Buffer dispatch, uint32_t offset, BitonicSort.Flags flags) -> bool",
        "(Compute compute, Buffer data, Buffer dispatch, uint32_t offset, BitonicSort.Flags flags) -> bool"],
}


def refused(head):
    return TypeError, unknown(head, *LINES[head])


ASYNC_NONE = (TypeError, "Async_get(): can't get Async from NoneType")


def not_initialized(name):
    return ValueError, "%s object is not initialized" % name


# ---- the tables

TABLES = {
    PS: ([("clear", "n"), ("isCreated", "a"), ("getGroupSize", "n"), ("getScanElements", "n"), ("getMaxElements", "n"),
          ("getMaxRegions", "n"), ("create", "a"), ("dispatch", "a"), ("dispatchIndirect", "a")],
         ["group_size", "scan_elements", "max_elements", "max_regions"],
         [("ModeSingle", 0), ("ModeMultiple", 1), ("NumModes", 2), ("FlagNone", 0), ("FlagSingle", 1), ("FlagMultiple", 2),
          ("FlagIndirect", 4), ("FlagRepeat", 8), ("FlagsAll", 7)]),
    RS: ([("clear", "n"), ("isCreated", "a"), ("getDataSize", "n"), ("getGroupSize", "n"), ("getSortElements", "n"),
          ("getUpdateElements", "n"), ("getMaxElements", "n"), ("getMaxRegions", "n"), ("getPrefixScan", "n"), ("getDataBuffer", "n"),
          ("create", "a"), ("dispatch", "a"), ("dispatchIndirect", "a")],
         ["data_size", "group_size", "sort_elements", "update_elements", "max_elements", "max_regions", "prefix_scan", "data_buffer"],
         [("ModeSingle", 0), ("ModeMultiple", 1), ("NumModes", 2), ("FlagNone", 0), ("FlagSingle", 1), ("FlagMultiple", 2),
          ("FlagIndirect", 4), ("FlagOrder", 8), ("FlagTracing", 16), ("FlagScratch", 32), ("FlagsAll", 15)]),
    BS: ([("clear", "n"), ("isCreated", "a"), ("getDataSize", "n"), ("getGroupSize", "n"), ("getSortElements", "n"),
          ("getMaxRegions", "n"), ("create", "a"), ("dispatch", "a"), ("dispatchIndirect", "a")],
         ["data_size", "group_size", "sort_elements", "max_regions"],
         [("ModeSingle", 0), ("ModeMultiple", 1), ("NumModes", 2), ("FlagNone", 0), ("FlagSingle", 1), ("FlagMultiple", 2),
          ("FlagIndirect", 4), ("FlagOrder", 8), ("FlagsAll", 15)]),
}


def check_tables(cls, methods, properties, constants):
    exported.check_method_table(cls, methods)
    assert [name for name, item in vars(cls).items() if type(item).__name__ == "getset_descriptor"] == properties
    assert [(name, value) for name, value in vars(cls).items() if type(value) is int] == constants
    assert cls.__flags__ & (1 << 10) == 0  # no script subclasses


@pytest.mark.parametrize("cls", TABLES, ids=lambda cls: cls.__name__)
def test_methods_properties_and_constants_in_order(cls):
    check_tables(cls, *TABLES[cls])


# ---- objects the calls take

class ScriptDevice(kv.Device):
    pass


class ScriptCompute(kv.Compute):
    pass


class ScriptBuffer(kv.Buffer):
    pass


def bench():
    """A device, its compute and buffers, views of them, objects of the wrong kinds, a pool with
    threads, and arrays whose addresses the several-region forms take."""
    device = kv.Device()
    made = types.SimpleNamespace(device=device, compute=device.createCompute(), command=device.createCommand())
    made.data = device.createBuffer(kv.Buffer.FlagStorage, 1 << 16)
    made.counts = device.createBuffer(kv.Buffer.FlagStorage, 64)
    made.dispatches = device.createBuffer(kv.Buffer.FlagStorage, 256)
    made.vk_device, made.vk_compute, made.vk_buffer = kv.VKDevice(device), kv.VKCompute(made.compute), kv.VKBuffer(made.data)
    # views of other platforms hold engine objects of their own, which are not created
    made.fu_compute, made.cu_buffer = kv.FUCompute(made.compute), kv.CUBuffer(made.data)
    made.script_device, made.script_compute = ScriptDevice(), ScriptCompute()
    made.script_buffer = ScriptBuffer()
    made.empty_device = kv.Device()
    made.empty_device.clearPtr()
    made.pool = kv.Async()
    made.pool.init(2)
    # three regions of offsets, data offsets and sizes, as a script hands them over
    made.arrays = [(ctypes.c_uint32 * 3)(0, 64, 128), (ctypes.c_uint32 * 3)(256, 320, 384), (ctypes.c_uint32 * 3)(64, 64, 64)]
    made.address = [ctypes.addressof(array) for array in made.arrays]
    made.text = {"a%d" % i: "0x%x" % address for i, address in enumerate(made.address)}
    return made


@pytest.fixture
def o(engine):
    """The bench, with the algorithms created for every flag and new ones."""
    made = bench()
    made.scan, made.sort, made.bitonic = PS(), RS(), BS()
    made.new_scan, made.new_sort, made.new_bitonic = PS(), RS(), BS()
    assert made.scan.create(made.device, flags=PS.FlagsAll, regions=4) == 1
    assert made.sort.create(made.device, flags=RS.FlagsAll, scan=PS(), size=4096, regions=4) == 1
    assert made.bitonic.create(made.device, flags=BS.FlagsAll, size=4096, regions=4) == 1
    made.uninitialized_scan = PS.__new__(PS)
    engine.clear()
    yield made
    made.pool.shutdown()


def algorithm_entries(journal):
    return [entry for entry in journal.entries() if entry.startswith(ALGORITHMS)]


def run_case(o, journal, call, expected):
    journal.clear()
    if isinstance(expected[0], type):
        error, text = expected
        with pytest.raises(error) as raised:
            call(o)
        assert str(raised.value) == text
        # nothing reached the engine
        assert journal.entries() == []
    else:
        result, entries = expected
        got = call(o)
        assert type(got) is int
        assert (got, algorithm_entries(journal)) == (result, [entry.format(**o.text) for entry in entries])


def took(result, *entries):
    return result, list(entries)


def cases(rows):
    return pytest.mark.parametrize("call, expected", [row[1:] for row in rows], ids=[row[0] for row in rows])


# ---- PrefixScan

SCAN_CREATE = "PrefixScan::create(%s %d, groups %d, regions %d, async %s)"
SCAN_ROWS = [
    ("mode", lambda o: o.new_scan.create(o.device, PS.ModeMultiple), took(1, SCAN_CREATE % ("mode", 1, 256, 1, "null"))),
    ("mode by keyword", lambda o: o.new_scan.create(device=o.device, mode=0, groups=64, regions=3),
     took(1, SCAN_CREATE % ("mode", 0, 64, 3, "null"))),
    ("flags by keyword", lambda o: o.new_scan.create(o.device, flags=PS.FlagIndirect | PS.FlagSingle),
     took(1, SCAN_CREATE % ("flags", 5, 256, 1, "null"))),
    ("flags without a mode", lambda o: o.new_scan.create(o.device, flags=PS.FlagIndirect), took(0, SCAN_CREATE % ("flags", 4, 256, 1, "null"))),
    ("a flag given by position is a mode", lambda o: o.new_scan.create(o.device, PS.FlagIndirect),
     took(0, SCAN_CREATE % ("mode", 4, 256, 1, "null"))),
    ("mode modulo 2**32", lambda o: o.new_scan.create(o.device, 2**32 + 1), took(1, SCAN_CREATE % ("mode", 1, 256, 1, "null"))),
    ("negative mode", lambda o: o.new_scan.create(o.device, -1), took(0, SCAN_CREATE % ("mode", NONE, 256, 1, "null"))),
    ("task pool", lambda o: o.new_scan.create(o.device, 0, tasks=o.pool), took(1, SCAN_CREATE % ("mode", 0, 256, 1, "pool"))),
    ("flags and task pool", lambda o: o.new_scan.create(o.device, flags=1, groups=1024, tasks=o.pool),
     took(1, SCAN_CREATE % ("flags", 1, 1024, 1, "pool"))),
    ("backend device", lambda o: o.new_scan.create(o.vk_device, 0), took(1, SCAN_CREATE % ("mode", 0, 256, 1, "null"))),
    ("empty device", lambda o: o.new_scan.create(o.empty_device, 0), took(0, SCAN_CREATE % ("mode", 0, 256, 1, "null"))),
    ("groups not a power of two", lambda o: o.new_scan.create(o.device, 0, 96), took(0, SCAN_CREATE % ("mode", 0, 96, 1, "null"))),
    ("no regions", lambda o: o.new_scan.create(o.device, 0, regions=0), took(0, SCAN_CREATE % ("mode", 0, 256, 0, "null"))),
    ("tasks None", lambda o: o.new_scan.create(o.device, 0, tasks=None), ASYNC_NONE),
    ("tasks of another type", lambda o: o.new_scan.create(o.device, flags=0, tasks=o.device),
     (TypeError, "Async_get(): can't get Async from kalvoren.Device")),
    ("async keyword", lambda o: o.new_scan.create(o.device, 0, **{"async": o.pool}), refused("PrefixScan::create")),
    ("mode and flags", lambda o: o.new_scan.create(o.device, 0, flags=1), refused("PrefixScan::create")),
    ("float mode", lambda o: o.new_scan.create(o.device, 1.0), refused("PrefixScan::create")),
    ("command for device", lambda o: o.new_scan.create(o.command, 0), refused("PrefixScan::create")),
    ("script device", lambda o: o.new_scan.create(o.script_device, 0), refused("PrefixScan::create")),
    ("None device", lambda o: o.new_scan.create(None, 0), refused("PrefixScan::create")),
    ("uninitialized receiver", lambda o: o.uninitialized_scan.create(o.device, 0), not_initialized("PrefixScan")),
    ("isCreated without flags", lambda o: o.scan.isCreated(), refused("PrefixScan::isCreated")),
    ("isCreated of a str", lambda o: o.scan.isCreated("1"), refused("PrefixScan::isCreated")),
    ("one region", lambda o: o.scan.dispatch(o.compute, o.data, 0, 1024), took(1, "PrefixScan::dispatch(offset 0, size 1024)")),
    ("one region by keyword", lambda o: o.scan.dispatch(compute=o.compute, data=o.data, offset=16, size=4),
     took(1, "PrefixScan::dispatch(offset 16, size 4)")),
    ("one region past the buffer", lambda o: o.scan.dispatch(o.compute, o.data, 16000, 1000),
     took(0, "PrefixScan::dispatch(offset 16000, size 1000)")),
    ("regions", lambda o: o.scan.dispatch(o.compute, o.data, 3, o.address[0], o.address[2]),
     took(1, "PrefixScan::dispatch(count 3, offsets {a0}, sizes {a2}, flags 0)")),
    ("regions with flags", lambda o: o.scan.dispatch(o.compute, o.data, 2, o.address[0], o.address[2], PS.FlagRepeat),
     took(1, "PrefixScan::dispatch(count 2, offsets {a0}, sizes {a2}, flags 8)")),
    ("regions past the created ones", lambda o: o.scan.dispatch(o.compute, o.data, 5, o.address[0], o.address[2]),
     took(0, "PrefixScan::dispatch(count 5, offsets {a0}, sizes {a2}, flags 0)")),
    ("no region, no arrays", lambda o: o.scan.dispatch(o.compute, o.data, 0, 0, 0), took(0, "PrefixScan::dispatch(count 0, offsets 0x0, sizes 0x0, flags 0)")),
    # addresses that nothing maps are passed on and never read
    ("addresses never read", lambda o: o.scan.dispatch(o.compute, o.data, 3, 2**44, 2**44 + 4096),
     took(1, "PrefixScan::dispatch(count 3, offsets 0x100000000000, sizes 0x100000001000, flags 0)")),
    ("address past 2**64", lambda o: o.scan.dispatch(o.compute, o.data, 1, 2**64, o.address[2]), refused("PrefixScan::dispatch")),
    ("list for an address", lambda o: o.scan.dispatch(o.compute, o.data, 1, [0], [4]), refused("PrefixScan::dispatch")),
    ("backend compute and buffer", lambda o: o.scan.dispatch(o.vk_compute, o.vk_buffer, 0, 4), took(1, "PrefixScan::dispatch(offset 0, size 4)")),
    ("views of other platforms", lambda o: o.scan.dispatch(o.fu_compute, o.cu_buffer, 0, 4), took(0, "PrefixScan::dispatch(offset 0, size 4)")),
    ("command for compute", lambda o: o.scan.dispatch(o.command, o.data, 0, 4), refused("PrefixScan::dispatch")),
    ("script compute", lambda o: o.scan.dispatch(o.script_compute, o.data, 0, 4), refused("PrefixScan::dispatch")),
    ("script buffer", lambda o: o.scan.dispatch(o.compute, o.script_buffer, 0, 4), refused("PrefixScan::dispatch")),
    ("one region of a scan not created", lambda o: o.new_scan.dispatch(o.compute, o.data, 0, 4), took(0, "PrefixScan::dispatch(offset 0, size 4)")),
    ("indirect with a count buffer", lambda o: o.scan.dispatchIndirect(o.compute, o.data, o.counts, o.dispatches, 0, 16),
     took(1, "PrefixScan::dispatchIndirect(count buffer at 0, dispatch buffer at 16, flags 0, max_size 4294967295)")),
    ("indirect with a count", lambda o: o.scan.dispatchIndirect(o.compute, o.data, 4, o.dispatches, 0),
     took(1, "PrefixScan::dispatchIndirect(count 4, dispatch buffer at 0, flags 0, max_size 4294967295)")),
    ("indirect with a count past the dispatch buffer", lambda o: o.scan.dispatchIndirect(o.compute, o.data, 4, o.dispatches, 200, 0, 64),
     took(0, "PrefixScan::dispatchIndirect(count 4, dispatch buffer at 200, flags 0, max_size 64)")),
    ("indirect one region", lambda o: o.scan.dispatchIndirect(o.compute, o.data, o.dispatches, 0),
     took(1, "PrefixScan::dispatchIndirect(dispatch buffer at 0, flags 0, max_size 4294967295)")),
    ("indirect by keywords", lambda o: o.scan.dispatchIndirect(o.compute, o.data, dispatch=o.dispatches, offset=32, max_size=9),
     took(1, "PrefixScan::dispatchIndirect(dispatch buffer at 32, flags 0, max_size 9)")),
    ("indirect without FlagIndirect", lambda o: o.new_scan.create(o.device, PS.ModeSingle) and o.new_scan.dispatchIndirect(o.compute, o.data, o.dispatches, 0),
     took(0, SCAN_CREATE % ("mode", 0, 256, 1, "null"), "PrefixScan::dispatchIndirect(dispatch buffer at 0, flags 0, max_size 4294967295)")),
    ("indirect of five ints", lambda o: o.scan.dispatchIndirect(o.compute, o.data, 1, 2, 3), refused("PrefixScan::dispatchIndirect")),
]


@cases(SCAN_ROWS)
def test_prefix_scan_calls(o, journal, call, expected):
    run_case(o, journal, call, expected)


# ---- RadixSort

SORT_CREATE = "RadixSort::create(%s %d, scan, size %d, groups %d, regions %d, async %s)"
SORT_ROWS = [
    # the scan is created for the sort when it is not yet
    ("mode", lambda o: o.new_sort.create(o.device, RS.ModeSingle, o.new_scan, 1 << 20),
     took(1, SORT_CREATE % ("mode", 0, 1 << 20, 256, 1, "null"), SCAN_CREATE % ("flags", 1, 256, 1, "null"))),
    ("flags", lambda o: o.new_sort.create(o.device, flags=RS.FlagIndirect | RS.FlagMultiple, scan=o.new_scan, size=1024, regions=2),
     took(1, SORT_CREATE % ("flags", 6, 1024, 256, 2, "null"), SCAN_CREATE % ("flags", 6, 256, 2, "null"))),
    ("created scan", lambda o: o.new_sort.create(o.device, 1, o.scan, 4096, 256, 4, o.pool), took(1, SORT_CREATE % ("mode", 1, 4096, 256, 4, "pool"))),
    ("size past the scan's elements", lambda o: o.new_sort.create(o.device, 0, o.scan, (1 << 20) + 1),
     took(0, SORT_CREATE % ("mode", 0, (1 << 20) + 1, 256, 1, "null"))),
    ("zero size", lambda o: o.new_sort.create(o.device, 0, o.scan, 0), took(0, SORT_CREATE % ("mode", 0, 0, 256, 1, "null"))),
    ("mode past the modes", lambda o: o.new_sort.create(o.device, RS.NumModes, o.scan, 16), took(0, SORT_CREATE % ("mode", 2, 16, 256, 1, "null"))),
    ("empty device", lambda o: o.new_sort.create(o.empty_device, 0, o.new_scan, 16), took(0, SORT_CREATE % ("mode", 0, 16, 256, 1, "null"))),
    ("sort for scan", lambda o: o.new_sort.create(o.device, 0, o.sort, 1024), refused("RadixSort::create")),
    ("uninitialized scan", lambda o: o.new_sort.create(o.device, 0, o.uninitialized_scan, 1024), not_initialized("PrefixScan")),
    ("no size", lambda o: o.new_sort.create(o.device, 0, o.scan), refused("RadixSort::create")),
    ("tasks None", lambda o: o.new_sort.create(o.device, 0, o.scan, 1024, tasks=None), ASYNC_NONE),
    ("one region", lambda o: o.sort.dispatch(o.compute, o.data, 0, 4096, 1000),
     took(1, "RadixSort::dispatch(keys_offset 0, data_offset 4096, size 1000, flags 0, bits 32)")),
    ("one region, order and bits", lambda o: o.sort.dispatch(o.compute, o.data, 0, 4096, 1000, flags=RS.FlagOrder, bits=16),
     took(1, "RadixSort::dispatch(keys_offset 0, data_offset 4096, size 1000, flags 8, bits 16)")),
    # seven positional arguments fit the several-region form first: no region at 0x1000, 0x3e8 and 0x8
    ("seven positional arguments", lambda o: o.sort.dispatch(o.compute, o.data, 0, 4096, 1000, RS.FlagOrder, 16),
     took(0, "RadixSort::dispatch(count 0, keys_offsets 0x1000, data_offsets 0x3e8, sizes 0x8, flags 16, bits 32)")),
    ("no bits", lambda o: o.sort.dispatch(o.compute, o.data, 0, 4096, 1000, bits=0),
     took(0, "RadixSort::dispatch(keys_offset 0, data_offset 4096, size 1000, flags 0, bits 0)")),
    ("regions", lambda o: o.sort.dispatch(o.compute, o.data, 3, *o.address),
     took(1, "RadixSort::dispatch(count 3, keys_offsets {a0}, data_offsets {a1}, sizes {a2}, flags 0, bits 32)")),
    ("regions by keyword", lambda o: o.sort.dispatch(o.compute, o.data, count=0, keys_offsets=0, data_offsets=0, sizes=0, bits=8),
     took(0, "RadixSort::dispatch(count 0, keys_offsets 0x0, data_offsets 0x0, sizes 0x0, flags 0, bits 8)")),
    ("indirect with a count buffer", lambda o: o.sort.dispatchIndirect(o.compute, o.data, o.counts, o.dispatches, 4, 0),
     took(1, "RadixSort::dispatchIndirect(count buffer at 4, dispatch buffer at 0, flags 0, bits 32, max_size 4294967295)")),
    ("indirect with a count", lambda o: o.sort.dispatchIndirect(o.compute, o.data, 2, o.dispatches, 0, bits=24, max_size=100),
     took(1, "RadixSort::dispatchIndirect(count 2, dispatch buffer at 0, flags 0, bits 24, max_size 100)")),
    ("indirect one region", lambda o: o.sort.dispatchIndirect(o.compute, o.data, o.dispatches, 0),
     took(1, "RadixSort::dispatchIndirect(dispatch buffer at 0, flags 0, bits 32, max_size 4294967295)")),
    ("indirect of a sort not created", lambda o: o.new_sort.dispatchIndirect(o.compute, o.data, o.dispatches, 0),
     took(0, "RadixSort::dispatchIndirect(dispatch buffer at 0, flags 0, bits 32, max_size 4294967295)")),
    ("command for compute", lambda o: o.sort.dispatch(o.command, o.data, 0, 0, 4), refused("RadixSort::dispatch")),
    ("float size", lambda o: o.sort.dispatch(o.compute, o.data, 0, 0, 4.0), refused("RadixSort::dispatch")),
]


@cases(SORT_ROWS)
def test_radix_sort_calls(o, journal, call, expected):
    run_case(o, journal, call, expected)


# ---- BitonicSort

BITONIC_CREATE = "BitonicSort::create(%s %d, size %d, groups %d, regions %d, async %s)"
BITONIC_ROWS = [
    ("mode", lambda o: o.new_bitonic.create(o.device, 0, 4096), took(1, BITONIC_CREATE % ("mode", 0, 4096, 256, 1, "null"))),
    ("flags", lambda o: o.new_bitonic.create(o.device, flags=BS.FlagsAll, size=64, groups=32, regions=8, tasks=o.pool),
     took(1, BITONIC_CREATE % ("flags", 15, 64, 32, 8, "pool"))),
    ("no size", lambda o: o.new_bitonic.create(o.device, 0), refused("BitonicSort::create")),
    ("tasks None", lambda o: o.new_bitonic.create(o.device, flags=1, size=4, tasks=None), ASYNC_NONE),
    ("groups past the device's", lambda o: o.new_bitonic.create(o.device, 0, 64, 2048), took(0, BITONIC_CREATE % ("mode", 0, 64, 2048, 1, "null"))),
    ("one region", lambda o: o.bitonic.dispatch(o.compute, o.data, 0, 4096, 1000),
     took(1, "BitonicSort::dispatch(keys_offset 0, data_offset 4096, size 1000, flags 0)")),
    ("regions", lambda o: o.bitonic.dispatch(o.compute, o.data, 3, *o.address, BS.FlagOrder),
     took(1, "BitonicSort::dispatch(count 3, keys_offsets {a0}, data_offsets {a1}, sizes {a2}, flags 8)")),
    ("no bits", lambda o: o.bitonic.dispatch(o.compute, o.data, 0, 0, 4, bits=32), refused("BitonicSort::dispatch")),
    ("indirect with a count buffer", lambda o: o.bitonic.dispatchIndirect(o.compute, o.data, o.counts, o.dispatches, 0, 0, 8),
     took(1, "BitonicSort::dispatchIndirect(count buffer at 0, dispatch buffer at 0, flags 8)")),
    ("indirect with a count", lambda o: o.bitonic.dispatchIndirect(o.compute, o.data, 4, o.dispatches, 0),
     took(1, "BitonicSort::dispatchIndirect(count 4, dispatch buffer at 0, flags 0)")),
    ("indirect one region", lambda o: o.bitonic.dispatchIndirect(o.compute, o.data, o.dispatches, 240),
     took(1, "BitonicSort::dispatchIndirect(dispatch buffer at 240, flags 0)")),
    # a Buffer fourth fails the first form, an int third the second, six arguments the third
    ("indirect of six mixed arguments", lambda o: o.bitonic.dispatchIndirect(o.compute, o.data, o.dispatches, 0, 0, 7),
     refused("BitonicSort::dispatchIndirect")),
]


@cases(BITONIC_ROWS)
def test_bitonic_sort_calls(o, journal, call, expected):
    run_case(o, journal, call, expected)


# ---- small addresses

ADDRESS_ROWS = [
    ("scan", lambda o: o.scan.dispatch(o.compute, o.data, 2, 16, 32), refused("PrefixScan::dispatch")),
    ("scan, one small address", lambda o: o.scan.dispatch(o.compute, o.data, 2, o.address[0], 4096), refused("PrefixScan::dispatch")),
    # the next form takes the ints as offsets and a size
    ("radix sort", lambda o: o.sort.dispatch(o.compute, o.data, 1, 1, 2, 3),
     took(1, "RadixSort::dispatch(keys_offset 1, data_offset 1, size 2, flags 3, bits 32)")),
    ("bitonic sort", lambda o: o.bitonic.dispatch(o.compute, o.data, 1, 16, 32, 8),
     took(1, "BitonicSort::dispatch(keys_offset 1, data_offset 16, size 32, flags 8)")),
    ("a count of 0 keeps null", lambda o: o.sort.dispatch(o.compute, o.data, 0, 0, 0, 0),
     took(0, "RadixSort::dispatch(count 0, keys_offsets 0x0, data_offsets 0x0, sizes 0x0, flags 0, bits 32)")),
]


@cases(ADDRESS_ROWS)
def test_small_addresses_with_a_count_fail_the_form(o, journal, call, expected):
    run_case(o, journal, call, expected)


# ---- what create records

def test_getters_answer_what_create_recorded(o):
    scan, sort, bitonic = o.new_scan, o.new_sort, o.new_bitonic
    for algorithm in (scan, sort, bitonic):
        assert algorithm.getGroupSize() == algorithm.group_size == 0 and algorithm.isCreated(0) == 0
    assert scan.create(o.device, PS.ModeSingle, 64, 3) == 1
    assert (scan.group_size, scan.scan_elements, scan.max_elements, scan.max_regions) == (64, 256, 256 ** 2, 3)
    assert [scan.isCreated(flags) for flags in (PS.FlagNone, PS.FlagSingle, PS.FlagMultiple, PS.FlagIndirect)] == [1, 1, 0, 0]
    assert sort.create(o.device, flags=RS.FlagsAll, scan=scan, size=4000, groups=128, regions=2) == 1
    # the sort created the script's own scan for its modes
    assert scan.isCreated(PS.FlagsAll) == 1 and scan.group_size == 128
    assert (sort.data_size, sort.group_size, sort.sort_elements, sort.update_elements, sort.max_elements, sort.max_regions) == (
        4000, 128, 512, 2048, 512 ** 2, 2)
    assert [sort.getDataSize(), sort.getGroupSize(), sort.getSortElements(), sort.getUpdateElements(), sort.getMaxElements(),
            sort.getMaxRegions()] == [4000, 128, 512, 2048, 512 ** 2, 2]
    first, second = sort.getPrefixScan(), sort.prefix_scan
    assert type(first) is PS and first is not second and first.equalPtr(scan) and second.equalPtr(scan)
    data = sort.getDataBuffer()
    assert type(data) is kv.Buffer and data.getSize() == 4000 * 8 and data.equalPtr(sort.data_buffer)
    assert bitonic.create(o.device, BS.ModeMultiple, 100, 32, 5) == 1
    assert (bitonic.data_size, bitonic.group_size, bitonic.sort_elements, bitonic.max_regions) == (100, 32, 128, 5)
    assert [bitonic.isCreated(flags) for flags in (BS.FlagSingle, BS.FlagMultiple)] == [0, 1]
    # clear, and a failed create, leave nothing created
    sort.clear()
    assert (sort.data_size, sort.max_elements, sort.isCreated(0)) == (0, 0, 0)
    assert not sort.getPrefixScan() and not sort.getDataBuffer()
    assert bitonic.create(o.device, BS.ModeMultiple, 0) == 0
    assert (bitonic.data_size, bitonic.isCreated(0)) == (0, 0)


def test_clones_keep_what_was_created(o):
    clone = o.sort.clonePtr()
    assert type(clone) is RS and not clone.equalPtr(o.sort)
    assert (clone.data_size, clone.max_regions, clone.isCreated(RS.FlagsAll)) == (4096, 4, 1)
    clone.clear()
    assert o.sort.data_size == 4096


def test_a_destroyed_algorithm_answers_nothing(o, journal):
    o.scan.destroyPtr()
    assert (o.scan.isCreated(0), o.scan.group_size) == (0, 0)
    assert o.scan.dispatch(o.compute, o.data, 0, 4) == 0
    assert o.scan.create(o.device, 0) == 0
