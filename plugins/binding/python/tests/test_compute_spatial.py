"""The spatial grid and tree: their tables, what create records and the getters answer, and the
forms of each method with the engine overload the journal shows or the TypeError that stops the
call, the tree's five, six and seven positional arguments among them."""
import pytest

import kalvorend as kv
from test_compute_sort import (ASYNC_NONE, RS, bench, cases, check_tables, not_initialized, run_case,
                               took, unknown)

SG, ST = kv.SpatialGrid, kv.SpatialTree

LINES = {
    "SpatialGrid::create": ["(const Device device, RadixSort sort, uint32_t groups) -> bool"],
    "SpatialGrid::dispatch": ["(Compute compute, Buffer data, uint32_t offset, uint32_t size, uint32_t bits) -> bool"],
    "SpatialGrid::dispatchIndirect": ["(Compute compute, Buffer data, Buffer dispatch, uint32_t offset, uint32_t max_size) -> bool"],
    "SpatialTree::isCreated": ["(SpatialTree.Flags flags) -> bool"],
    "SpatialTree::create": [
        "(const Device device, SpatialTree.Mode mode, RadixSort sort, uint32_t size, uint32_t groups, uint32_t regions, Async* async) -> bool",
        "(const Device device, SpatialTree.Flags flags, RadixSort sort, uint32_t size, uint32_t groups, uint32_t regions, Async* async) -> bool"],
    "SpatialTree::dispatch": [
        "(Compute compute, SpatialTree.Hash hash, Buffer nodes, uint32_t count, const uint32_t* offsets, const uint32_t* sizes, "
        "SpatialTree.Flags flags) -> bool",
        "(Compute compute, SpatialTree.Hash hash, Buffer nodes, uint32_t offset, uint32_t size, SpatialTree.Flags flags) -> bool"],
    "SpatialTree::dispatchIndirect": [
        "(Compute compute, SpatialTree.Hash hash, Buffer nodes, uint32_t count, Buffer dispatch, uint32_t offset, uint32_t max_size) -> bool",
        "(Compute compute, SpatialTree.Hash hash, Buffer nodes, Buffer dispatch, uint32_t offset, uint32_t max_size) -> bool"],
}


def refused(head):
    return TypeError, unknown(head, *LINES[head])


TABLES = {
    SG: ([("clear", "n"), ("isCreated", "n"), ("getGroupSize", "n"), ("getRadixSort", "n"), ("create", "a"), ("dispatch", "a"),
          ("dispatchIndirect", "a")], ["group_size", "radix_sort"], []),
    ST: ([("clear", "n"), ("isCreated", "a"), ("getGroupSize", "n"), ("getBoundsNodes", "n"), ("getMaxNodes", "n"), ("getMaxRegions", "n"),
          ("getRadixSort", "n"), ("getHashBuffer", "n"), ("getParentsBuffer", "n"), ("getCounterBuffer", "n"), ("create", "a"),
          ("dispatch", "a"), ("dispatchIndirect", "a")],
         ["group_size", "bounds_nodes", "max_nodes", "max_regions", "radix_sort", "hash_buffer", "parents_buffer", "counter_buffer"],
         [("ModeSingle", 0), ("ModeMultiple", 1), ("NumModes", 2), ("HashXYZ10", 0), ("HashXYZ9", 1), ("HashXYZ8", 2), ("HashXY15", 3),
          ("HashXY14", 4), ("HashXY12", 5), ("HashXY10", 6), ("FlagNone", 0), ("FlagSingle", 1), ("FlagMultiple", 2), ("FlagUpdate", 4),
          ("FlagOptimize", 8), ("FlagTracing", 16), ("FlagScratch", 32), ("FlagAtomic", 64), ("FlagSingleUpdate", 5),
          ("FlagMultipleUpdate", 6), ("FlagSingleOptimize", 9), ("FlagMultipleOptimize", 10), ("FlagsAll", 3), ("FlagsAllOptimize", 11)]),
}


@pytest.mark.parametrize("cls", TABLES, ids=lambda cls: cls.__name__)
def test_methods_properties_and_constants_in_order(cls):
    check_tables(cls, *TABLES[cls])


@pytest.fixture
def o(engine):
    """The bench with a sort for every flag and one for single regions only, a grid and a tree
    created on the first, and new ones."""
    made = bench()
    made.nodes = made.device.createBuffer(kv.Buffer.FlagStorage, 48 * 4096)
    made.sort, made.single_sort, made.new_sort = RS(), RS(), RS()
    assert made.sort.create(made.device, flags=RS.FlagsAll, scan=kv.PrefixScan(), size=4096, regions=4) == 1
    assert made.single_sort.create(made.device, RS.ModeSingle, kv.PrefixScan(), 1024) == 1
    made.grid, made.new_grid, made.single_grid = SG(), SG(), SG()
    assert made.grid.create(made.device, made.sort) == 1
    assert made.single_grid.create(made.device, made.single_sort) == 1
    made.tree, made.new_tree = ST(), ST()
    assert made.tree.create(made.device, flags=ST.FlagsAllOptimize | ST.FlagUpdate, sort=made.sort, size=1024, regions=4) == 1
    made.scan, made.bitonic = kv.PrefixScan(), kv.BitonicSort()
    made.uninitialized_sort = RS.__new__(RS)
    engine.clear()
    yield made
    made.pool.shutdown()


GRID_ROWS = [
    ("create", lambda o: o.new_grid.create(o.device, o.sort), took(1, "SpatialGrid::create(sort, groups 256)")),
    ("create by keywords", lambda o: o.new_grid.create(groups=64, sort=o.sort, device=o.vk_device), took(1, "SpatialGrid::create(sort, groups 64)")),
    ("a sort not created", lambda o: o.new_grid.create(o.device, o.new_sort), took(0, "SpatialGrid::create(sort, groups 256)")),
    ("a scan for the sort", lambda o: o.new_grid.create(o.device, o.scan), refused("SpatialGrid::create")),
    ("a bitonic sort for the sort", lambda o: o.new_grid.create(o.device, o.bitonic), refused("SpatialGrid::create")),
    ("an uninitialized sort", lambda o: o.new_grid.create(o.device, o.uninitialized_sort), not_initialized("RadixSort")),
    ("script device", lambda o: o.new_grid.create(o.script_device, o.sort), refused("SpatialGrid::create")),
    ("isCreated takes nothing", lambda o: o.grid.isCreated(1), (TypeError, "SpatialGrid.isCreated() takes no arguments (1 given)")),
    ("dispatch", lambda o: o.grid.dispatch(o.compute, o.data, 0, 4096), took(1, "SpatialGrid::dispatch(offset 0, size 4096, bits 32)")),
    ("dispatch with bits", lambda o: o.grid.dispatch(o.compute, o.data, 16, 8, 20), took(1, "SpatialGrid::dispatch(offset 16, size 8, bits 20)")),
    ("dispatch past the sort's size", lambda o: o.grid.dispatch(o.compute, o.data, 0, 4097), took(0, "SpatialGrid::dispatch(offset 0, size 4097, bits 32)")),
    ("dispatch of a grid not created", lambda o: o.new_grid.dispatch(o.compute, o.data, 0, 8), took(0, "SpatialGrid::dispatch(offset 0, size 8, bits 32)")),
    ("indirect", lambda o: o.grid.dispatchIndirect(o.compute, o.data, o.dispatches, 0),
     took(1, "SpatialGrid::dispatchIndirect(dispatch buffer at 0, max_size 4294967295)")),
    ("indirect with a sort of single regions", lambda o: o.single_grid.dispatchIndirect(o.compute, o.data, o.dispatches, 0, 100),
     took(0, "SpatialGrid::dispatchIndirect(dispatch buffer at 0, max_size 100)")),
    ("indirect with an int dispatch", lambda o: o.grid.dispatchIndirect(o.compute, o.data, 0, 0), refused("SpatialGrid::dispatchIndirect")),
    ("command for compute", lambda o: o.grid.dispatch(o.command, o.data, 0, 8), refused("SpatialGrid::dispatch")),
    ("script buffer", lambda o: o.grid.dispatch(o.compute, o.script_buffer, 0, 8), refused("SpatialGrid::dispatch")),
]


@cases(GRID_ROWS)
def test_spatial_grid_calls(o, journal, call, expected):
    run_case(o, journal, call, expected)


TREE_CREATE = "SpatialTree::create(%s %d, sort, size %d, groups %d, regions %d, async %s)"
TREE_ROWS = [
    ("mode", lambda o: o.new_tree.create(o.device, ST.ModeMultiple, o.sort, 1024), took(1, TREE_CREATE % ("mode", 1, 1024, 256, 1, "null"))),
    ("flags", lambda o: o.new_tree.create(o.device, flags=ST.FlagsAll, sort=o.sort, size=1024), took(1, TREE_CREATE % ("flags", 3, 1024, 256, 1, "null"))),
    ("task pool", lambda o: o.new_tree.create(o.device, 0, o.sort, 16, 64, 2, o.pool), took(1, TREE_CREATE % ("mode", 0, 16, 64, 2, "pool"))),
    ("tasks None", lambda o: o.new_tree.create(o.device, 1, o.sort, 1024, tasks=None), ASYNC_NONE),
    ("a sort not created for several regions", lambda o: o.new_tree.create(o.device, ST.ModeMultiple, o.single_sort, 16),
     took(0, TREE_CREATE % ("mode", 1, 16, 256, 1, "null"))),
    ("size past the sort's", lambda o: o.new_tree.create(o.device, 0, o.sort, 4097), took(0, TREE_CREATE % ("mode", 0, 4097, 256, 1, "null"))),
    ("a scan for the sort", lambda o: o.new_tree.create(o.device, 0, o.scan, 16), refused("SpatialTree::create")),
    ("a bitonic sort for the sort", lambda o: o.new_tree.create(o.device, 0, o.bitonic, 16), refused("SpatialTree::create")),
    ("isCreated without flags", lambda o: o.tree.isCreated(), refused("SpatialTree::isCreated")),
    ("five positional arguments", lambda o: o.tree.dispatch(o.compute, ST.HashXYZ10, o.nodes, 0, 1024),
     took(1, "SpatialTree::dispatch(hash 0, offset 0, size 1024, flags 0)")),
    # the sixth positional argument is sizes: no region, at addresses 0x400 and 0x4
    ("six positional arguments", lambda o: o.tree.dispatch(o.compute, ST.HashXYZ9, o.nodes, 0, 1024, ST.FlagUpdate),
     took(0, "SpatialTree::dispatch(hash 1, count 0, offsets 0x400, sizes 0x4, flags 0)")),
    ("seven positional arguments", lambda o: o.tree.dispatch(o.compute, ST.HashXY15, o.nodes, 3, o.address[0], o.address[2], ST.FlagOptimize),
     took(1, "SpatialTree::dispatch(hash 3, count 3, offsets {a0}, sizes {a2}, flags 8)")),
    ("flags by keyword", lambda o: o.tree.dispatch(o.compute, ST.HashXYZ10, o.nodes, 0, 1024, flags=ST.FlagUpdate),
     took(1, "SpatialTree::dispatch(hash 0, offset 0, size 1024, flags 4)")),
    ("offset by keyword", lambda o: o.tree.dispatch(o.compute, ST.HashXYZ10, o.nodes, offset=2048, size=1024),
     took(1, "SpatialTree::dispatch(hash 0, offset 2048, size 1024, flags 0)")),
    ("a tree past the nodes", lambda o: o.tree.dispatch(o.compute, 0, o.nodes, 3072, 1024), took(0, "SpatialTree::dispatch(hash 0, offset 3072, size 1024, flags 0)")),
    ("a hash past the hashes", lambda o: o.tree.dispatch(o.compute, 7, o.nodes, 0, 8), took(0, "SpatialTree::dispatch(hash 7, offset 0, size 8, flags 0)")),
    ("atomic flags not created", lambda o: o.new_tree.create(o.device, 0, o.sort, 64) and o.new_tree.dispatch(o.compute, 0, o.nodes, 0, 8, flags=4),
     took(0, TREE_CREATE % ("mode", 0, 64, 256, 1, "null"), "SpatialTree::dispatch(hash 0, offset 0, size 8, flags 4)")),
    ("indirect with a count", lambda o: o.tree.dispatchIndirect(o.compute, 0, o.nodes, 2, o.dispatches, 0),
     took(1, "SpatialTree::dispatchIndirect(hash 0, count 2, dispatch buffer at 0, max_size 4294967295)")),
    ("indirect one region", lambda o: o.tree.dispatchIndirect(o.compute, 0, o.nodes, o.dispatches, 16, 64),
     took(1, "SpatialTree::dispatchIndirect(hash 0, dispatch buffer at 16, max_size 64)")),
    ("indirect of five ints", lambda o: o.tree.dispatchIndirect(o.compute, 0, o.nodes, 2, 3), refused("SpatialTree::dispatchIndirect")),
    ("None for the nodes", lambda o: o.tree.dispatch(o.compute, 0, None, 0, 8), refused("SpatialTree::dispatch")),
    ("script compute", lambda o: o.tree.dispatch(o.script_compute, 0, o.nodes, 0, 8), refused("SpatialTree::dispatch")),
    ("float hash", lambda o: o.tree.dispatch(o.compute, 0.0, o.nodes, 0, 8), refused("SpatialTree::dispatch")),
]


@cases(TREE_ROWS)
def test_spatial_tree_calls(o, journal, call, expected):
    run_case(o, journal, call, expected)


ADDRESS_ROWS = [
    # a count with addresses below 65536 fails the several-region form: six arguments take the other
    ("six positional arguments with a count", lambda o: o.tree.dispatch(o.compute, 0, o.nodes, 2, 64, ST.FlagUpdate),
     took(1, "SpatialTree::dispatch(hash 0, offset 2, size 64, flags 4)")),
    ("seven positional arguments with a count", lambda o: o.tree.dispatch(o.compute, 0, o.nodes, 2, 64, 4, 0), refused("SpatialTree::dispatch")),
]


@cases(ADDRESS_ROWS)
def test_small_addresses_with_a_count_fail_the_form(o, journal, call, expected):
    run_case(o, journal, call, expected)


def test_getters_answer_what_create_recorded(o):
    grid, tree = o.new_grid, o.new_tree
    assert (grid.isCreated(), grid.group_size, tree.isCreated(0), tree.max_nodes) == (0, 0, 0, 0)
    assert not grid.getRadixSort() and not tree.getHashBuffer()
    assert grid.create(o.device, o.sort, 128) == 1
    assert (grid.isCreated(), grid.getGroupSize(), grid.group_size) == (1, 128, 128)
    sort = grid.getRadixSort()
    assert type(sort) is RS and sort.equalPtr(o.sort) and grid.radix_sort is not grid.radix_sort
    assert tree.create(o.device, flags=ST.FlagMultipleUpdate, sort=o.sort, size=1000, groups=64, regions=3) == 1
    assert [tree.isCreated(flags) for flags in (ST.FlagMultiple, ST.FlagMultipleUpdate, ST.FlagSingle, ST.FlagOptimize)] == [1, 1, 0, 0]
    assert (tree.group_size, tree.bounds_nodes, tree.max_nodes, tree.max_regions) == (64, 128, 1999, 3)
    assert [tree.getGroupSize(), tree.getBoundsNodes(), tree.getMaxNodes(), tree.getMaxRegions()] == [64, 128, 1999, 3]
    assert tree.getRadixSort().equalPtr(o.sort)
    sizes = {"getHashBuffer": 8000, "getParentsBuffer": 1999 * 4, "getCounterBuffer": 48}
    for name, size in sizes.items():
        first, second = getattr(tree, name)(), getattr(tree, name)()
        assert type(first) is kv.Buffer and first is not second and first.equalPtr(second) and first.getSize() == size, name
    assert tree.hash_buffer.equalPtr(tree.getHashBuffer()) and tree.counter_buffer.getSize() == 48
    tree.clear()
    grid.clear()
    assert (tree.max_nodes, tree.isCreated(0), grid.isCreated()) == (0, 0, 0)
    assert not tree.parents_buffer and not grid.radix_sort
