"""The static mesh algorithms: forms, defaults and their progress callbacks."""
import subprocess
import sys
import threading

import numpy as np
import pytest

import bounded


def tiles(kv, sizes, name="tiles"):
    """One geometry of separate grids of quads in the xy plane, side by side, sizes[i] = (columns,
    rows); with its positions and triangles as arrays."""
    points, triangles, left = [], [], 0
    for columns, rows in sizes:
        first = sum(len(p) for p in points)
        ys, xs = np.divmod(np.arange((columns + 1) * (rows + 1)), columns + 1)
        points.append(np.stack([xs + left, ys, np.zeros(xs.size)], axis=1))
        quads = [first + y * (columns + 1) + x for y in range(rows) for x in range(columns)]
        triangles += [t for a in quads for t in ((a, a + 1, a + columns + 2), (a, a + columns + 2, a + columns + 1))]
        left += columns + 2
    points, triangles = np.concatenate(points).astype(np.float32), np.array(triangles)
    geometry = kv.MeshGeometry(name)
    position = kv.MeshAttribute(kv.MeshAttribute.TypePosition, kv.FormatRGBf32, len(points))
    np.asarray(position)[:] = points
    indices = kv.MeshIndices(kv.MeshIndices.TypeTriangle, kv.FormatRu32, triangles.size)
    np.asarray(indices)[:] = triangles
    geometry.addAttribute(position, indices)
    return geometry, points, triangles


def grid(kv, n, name="grid"):
    return tiles(kv, [(n, n)], name)[0]


def mesh_of(kv, count, n=4):
    mesh = kv.Mesh()
    for i in range(count):
        geometry = grid(kv, n, f"g{i}")
        mesh.addGeometry(geometry)
    return mesh


@pytest.mark.parametrize("call, entry", [
    (lambda kv: kv.MeshSolid.create(kv.MeshGeometry("d"), kv.MeshGeometry("s")), "MeshSolid::create(geometry, 1, 0.9, empty, 4294967295)"),
    (lambda kv: kv.MeshSolid.create(kv.Mesh(), kv.Mesh()), "MeshSolid::create(mesh, 1, 0.9, empty)"),
    (lambda kv: kv.MeshReduce.collapse(kv.MeshGeometry("d"), kv.MeshGeometry("s"), 0.5), "MeshReduce::collapse(geometry, 0.5, 0, empty, 4294967295)"),
    (lambda kv: kv.MeshReduce.collapse(kv.Mesh(), kv.Mesh(), 0.5, func=lambda p: True), "MeshReduce::collapse(mesh, 0.5, 0, func)"),
    (lambda kv: kv.MeshRefine.subdiv(kv.MeshGeometry("d"), kv.MeshGeometry("s"), 2), "MeshRefine::subdiv(geometry, 2, 4294967295)"),
    (lambda kv: kv.MeshRefine.subdiv(kv.Mesh(), kv.Mesh(), 1), "MeshRefine::subdiv(mesh, 1)"),
    (lambda kv: kv.MeshGraph.create(kv.Mesh(), kv.Mesh(), 64, 126), "MeshGraph::create(64, 126, empty, null)"),
])
def test_forms_and_defaults(kv, journal, call, entry):
    call(kv)
    assert entry in journal.entries()


@pytest.mark.parametrize("call, text", [
    (lambda kv: kv.MeshReduce.collapse(kv.MeshGeometry(), kv.MeshGeometry()),
     "MeshReduce::collapse(): unknown arguments:\n(MeshGeometry dest, const MeshGeometry src, float32_t ratio, float32_t threshold, "
     "const MeshReduce.ProgressCallback* func, uint32_t position) -> bool\n(Mesh dest, const Mesh src, float32_t ratio, float32_t threshold, "
     "const MeshReduce.ProgressCallback* func) -> bool\n"),
    (lambda kv: kv.MeshRefine.subdiv(kv.MeshGeometry(), kv.Mesh(), 1),
     "MeshRefine::subdiv(): unknown arguments:\n(MeshGeometry dest, const MeshGeometry src, uint32_t steps, uint32_t position) -> bool\n"
     "(Mesh dest, const Mesh src, uint32_t steps) -> bool\n"),
    (lambda kv: kv.MeshGraph.create(kv.Mesh(), kv.Mesh(), 64, 126, None),
     "MeshGraph::create(): unknown arguments:\n(Mesh dest, Mesh src, uint32_t max_attributes, uint32_t max_primitives, "
     "const MeshGraph.ProgressCallback* func, Async* async) -> bool\n"),
    (lambda kv: kv.MeshGraph.create(kv.Mesh(), kv.Mesh(), 64, 126, tasks=None), "Async_get(): can't get Async from NoneType"),
])
def test_type_error_texts(kv, call, text):
    with pytest.raises(TypeError) as error:
        call(kv)
    assert str(error.value) == text


def test_static_only_classes(kv):
    for name in ("MeshGraph", "MeshReduce", "MeshRefine", "MeshSolid"):
        with pytest.raises(TypeError):
            getattr(kv, name)()


def test_reduce_calls_back_and_stops_on_false(kv):
    src, dest = grid(kv, 16), kv.MeshGeometry("dest")
    seen = []
    assert kv.MeshReduce.collapse(dest, src, 0.25, func=lambda p: seen.append(p) or True) == 1
    assert seen == [0, 50, 100]
    triangles = dest.getAttribute(kv.MeshAttribute.TypePosition).indices.size // 3
    assert 0 < triangles <= 512 // 4 + 8
    # an answer other than True itself stops the work
    for answer in (1, None, False):
        calls = []
        assert kv.MeshReduce.collapse(dest, src, 0.5, func=lambda p, a=answer: calls.append(p) or a) == 0
        assert calls == [0]


def test_a_raising_callable_is_printed_and_counts_as_false(kv, capfd):
    def progress(value):
        raise RuntimeError("progress failed")
    assert kv.MeshSolid.create(kv.MeshGeometry("d"), grid(kv, 2), func=progress) == 0
    assert "progress failed" in capfd.readouterr().err


def test_graph_calls_back_from_the_pool_without_deadlock(kv):
    pool = kv.Async()
    pool.init(3)
    src, dest = mesh_of(kv, 4, 6), kv.Mesh()
    threads = []
    assert kv.MeshGraph.create(dest, src, 16, 12, lambda p: threads.append(threading.get_ident()) or True, pool) == 1
    assert len(threads) == 4
    assert threading.get_ident() not in threads
    assert dest.num_geometries >= 4 + 24
    assert dest.getGeometry(0).num_children >= 6
    assert kv.MeshGraph.create(dest, src, 16, 12, lambda p: False, tasks=pool) == 0
    pool.shutdown()


# The head of the scenes that run in an interpreter of their own: plane(name, n) is a geometry of
# n by n quads in the xy plane.
PLANES = r"""
import sys
import numpy as np
import kalvorend as kv

def plane(name, n):
    geometry = kv.MeshGeometry(name)
    ys, xs = np.divmod(np.arange((n + 1) ** 2), n + 1)
    position = kv.MeshAttribute(kv.MeshAttribute.TypePosition, kv.FormatRGBf32, (n + 1) ** 2)
    np.asarray(position)[:] = np.stack([xs, ys, np.zeros(xs.size)], axis=1)
    quads = [y * (n + 1) + x for y in range(n) for x in range(n)]
    indices = kv.MeshIndices(kv.MeshIndices.TypeTriangle, kv.FormatRu32, len(quads) * 6)
    np.asarray(indices).reshape(-1)[:] = [t for a in quads for t in (a, a + 1, a + n + 2, a, a + n + 2, a + n + 1)]
    geometry.addAttribute(position, indices)
    return geometry
"""

GRAPH_WHOSE_PROGRESS_WAITS = PLANES + r"""
pool = kv.Async()
assert pool.init(int(sys.argv[1]))
for _ in range(int(sys.argv[2])):
    src, dest, values = kv.Mesh(), kv.Mesh(), []
    for name in ("a", "b"):
        src.addGeometry(plane(name, 4))
    def progress(value):
        values.append(value)
        pool.wait()
        return True
    assert kv.MeshGraph.create(dest, src, 16, 12, progress, pool) == 1
    # each geometry reported once, the values rising
    assert values == [50, 100], values
    assert [dest.getGeometry(i).num_children for i in range(2)] == [3, 3] and dest.num_geometries == 8
pool.shutdown()
print("whole")
"""


@pytest.mark.parametrize("threads", [2, 4])
def test_a_graph_whose_progress_waits_for_its_pool(tmp_path, threads):
    """The progress of a pooled graph calls the pool's wait, which waits for the graph's other
    parts, or runs them on the callback's thread: those parts report their progress without
    waiting for the callback that runs, which reports it for them once it returns."""
    try:
        scene = subprocess.run([sys.executable, "-c", GRAPH_WHOSE_PROGRESS_WAITS, str(threads), "40"], cwd=tmp_path,
                               capture_output=True, text=True, timeout=60)
    except subprocess.TimeoutExpired as expired:
        pytest.fail("the graph did not end: %s" % expired.stderr)
    assert (scene.returncode, scene.stdout) == (0, "whole\n"), scene.stderr[-3000:]


@pytest.mark.parametrize("sizes, max_attributes, max_primitives, counts", [
    # all three tiles fit one island, also under the largest limits
    ([(1, 1), (2, 2), (3, 1)], 64, 126, [16]),
    ([(1, 1), (2, 2), (3, 1)], 2**32 - 1, 2**32 - 1, [16]),
    # the triangle limit parts the tiles
    ([(2, 2)] * 4, 64, 8, [8, 8, 8, 8]),
    # the position limit: a quad per island
    ([(2, 2)], 4, 126, [2, 2, 2, 2]),
    # islands across tiles: the first takes a tile and part of the next
    ([(1, 1), (2, 2)], 64, 5, [5, 5]),
    # a triangle per island
    ([(1, 1)] * 3 + [(6, 3)], 3, 1, [1] * 42),
])
def test_graph_splits_into_children_of_their_own_positions(kv, sizes, max_attributes, max_primitives, counts):
    geometry, points, triangles = tiles(kv, sizes)
    src, dest = kv.Mesh(), kv.Mesh()
    src.addGeometry(geometry)
    assert kv.MeshGraph.create(dest, src, max_attributes, max_primitives) == 1
    parent = dest.getGeometry(0)
    assert parent.name == "tiles" and parent.num_children == len(counts)
    assert dest.num_geometries == 1 + len(counts)
    first = 0
    for i, count in enumerate(counts):
        child = parent.getChild(i)
        assert child.name == f"tiles_{i}" and child.getParent0().equalPtr(parent)
        assert dest.getGeometry(1 + i).equalPtr(child)
        position = child.getAttribute(kv.MeshAttribute.TypePosition)
        corners = np.asarray(position.indices).reshape(-1)
        own = triangles[first:first + count].reshape(-1)
        # the child's triangles are the island's, over its own positions only
        assert len(corners) == count * 3
        assert np.array_equal(np.asarray(position)[corners], points[own])
        assert position.size == len(np.unique(own)) == len(np.unique(corners))
        first += count
    assert first == len(triangles)
    # the source keeps its single geometry, without children
    assert src.num_geometries == 1 and src.getGeometry(0).num_children == 0


def test_refine_and_solid_results(kv):
    fine = kv.MeshGeometry("fine")
    assert kv.MeshRefine.subdiv(fine, grid(kv, 1), 2) == 1
    assert fine.getAttribute(kv.MeshAttribute.TypePosition).indices.size == 2 * 16 * 3
    mesh = mesh_of(kv, 2, 2)
    out = kv.Mesh()
    assert kv.MeshSolid.create(out, mesh) == 1
    assert out.num_geometries == 2


@pytest.fixture
def watchdog():
    """Ends the run with every thread's stack if the test hangs, instead of waiting forever."""
    import faulthandler
    faulthandler.dump_traceback_later(300, exit=True)
    yield
    faulthandler.cancel_dump_traceback_later()


def test_no_deadlock_while_other_threads_want_the_lock(kv, watchdog):
    # script threads keep asking for the interpreter lock while the pool's threads call back
    pool = kv.Async()
    pool.init(4)
    stop = threading.Event()
    spins = []

    def spin():
        while not stop.is_set():
            spins.append(1)
            del spins[:]

    others = [threading.Thread(target=spin) for _ in range(2)]
    for thread in others:
        thread.start()
    try:
        for _ in range(3):
            seen = set()
            assert kv.MeshGraph.create(kv.Mesh(), mesh_of(kv, 6, 4), 16, 12, lambda p: seen.add(threading.get_ident()) or True, pool) == 1
            assert seen and threading.get_ident() not in seen
    finally:
        stop.set()
        for thread in others:
            thread.join()
        pool.shutdown()


@pytest.mark.parametrize("run", [
    lambda kv, func: kv.MeshReduce.collapse(kv.MeshGeometry("d"), grid(kv, 8), 0.5, func=func),
    lambda kv, func: kv.MeshSolid.create(kv.MeshGeometry("d"), grid(kv, 4), func=func),
    lambda kv, func: kv.MeshReduce.collapse(kv.Mesh(), mesh_of(kv, 2), 0.5, func=func),
    lambda kv, func: kv.MeshSolid.create(kv.Mesh(), mesh_of(kv, 2), func=func),
])
def test_progress_without_a_pool_runs_on_the_calling_thread(kv, run):
    seen = []
    assert run(kv, lambda p: seen.append((threading.get_ident(), p)) or True) == 1
    assert len(seen) >= 2 and {thread for thread, _ in seen} == {threading.get_ident()}
    assert [p for _, p in seen] == sorted(p for _, p in seen) and all(0 <= p <= 100 for _, p in seen)
    # stopped at once, the work ends with 0 after one call
    calls = []
    assert run(kv, lambda p: calls.append(p) and False) == 0
    assert len(calls) == 1


def listing(mesh):
    """The engine objects of a mesh's geometries, in its order."""
    return [geometry.getInternalPtr() for geometry in mesh.getGeometries()]


@pytest.mark.parametrize("threads", [0, 4])
def test_a_graph_of_a_graph_lists_each_geometry_once(kv, threads):
    """A graph made from a graph keeps the children its geometries had (which the mesh lists
    already) and adds their new islands: the mesh lists every geometry once and every child of
    its geometries, each geometry's children are distinct, generation after generation."""
    pool = kv.Async() if threads else None
    if pool is not None:
        pool.init(threads)
    try:
        mesh = mesh_of(kv, 2, 4)
        for generation in range(1, 4):
            graph = kv.Mesh()
            assert kv.MeshGraph.create(graph, mesh, 16, 12, tasks=pool) if pool else kv.MeshGraph.create(graph, mesh, 16, 12)
            listed = listing(graph)
            assert len(set(listed)) == len(listed), "generation %d lists %d of %d geometries twice" % (
                generation, len(listed) - len(set(listed)), len(listed))
            for geometry in graph.getGeometries():
                children = [child.getInternalPtr() for child in geometry.getChildren()]
                assert len(set(children)) == len(children) and set(children) <= set(listed)
            # each geometry of the source comes back once, with at least one island of its own
            assert len(listed) >= 2 * mesh.num_geometries
            mesh = graph
    finally:
        if pool is not None:
            pool.shutdown()


# The whole-mesh calls that work on each geometry (on a pool's threads where they are given one),
# and the call of the geometry that each makes.
WHOLE_MESH_CALLS = [
    ("createBounds", lambda mesh, *pool: mesh.createBounds(True, *pool)),
    ("createNormals", lambda mesh, *pool: mesh.createNormals(True, *pool)),
    ("createNormals", lambda mesh, *pool: mesh.createNormals(45.0, True, *pool)),  # by an angle
    ("createTangents", lambda mesh, *pool: mesh.createTangents(True, *pool)),
    ("createBasis", lambda mesh, *pool: mesh.createBasis(True, *pool)),
    ("createIslands", lambda mesh, *pool: mesh.createIslands(16, 12, True, *pool)),
    ("optimizeIndices", lambda mesh, *pool: mesh.optimizeIndices(32, False, *pool)),
    ("optimizeAttributes", lambda mesh, *pool: mesh.optimizeAttributes(*pool)),
    ("optimizeMaterials", lambda mesh, *pool: mesh.optimizeMaterials()),
]


@pytest.mark.parametrize("threads", [0, 4])
@pytest.mark.parametrize("name, call", WHOLE_MESH_CALLS)
def test_a_whole_mesh_call_works_on_each_distinct_geometry_once(kv, journal, name, call, threads):
    """A mesh may list a geometry twice (added again without the check): the call works on it
    once, as on a mesh that lists it once, with a pool or without."""
    pool = [kv.Async()] if threads else []
    for each in pool:
        assert each.init(threads)

    def works(listings):
        first, second = grid(kv, 4, "first"), grid(kv, 4, "second")
        mesh = kv.Mesh()
        for geometry in [first] * listings + [second]:
            mesh.addGeometry(geometry, False)
        assert mesh.num_geometries == listings + 1
        journal.clear()
        call(mesh, *pool)
        return sum(entry.startswith("MeshGeometry::%s(" % name) for entry in journal.entries())
    try:
        once = works(1)
        assert once >= 2
        assert works(3) == once
    finally:
        for each in pool:
            each.shutdown()


TWICE_LISTED = PLANES + r"""
pool = kv.Async()
assert pool.init(8)
for _ in range(int(sys.argv[1])):
    geometry = plane("plane", 8)
    mesh = kv.Mesh()
    for _ in range(16):
        mesh.addGeometry(geometry, False)
    assert mesh.createNormals(True, pool) == 1
    assert geometry.getNumAttributes(kv.MeshAttribute.TypeNormal) == 1
    normal = geometry.getAttribute(kv.MeshAttribute.TypeNormal)
    assert np.allclose(np.asarray(normal)[:, :3], [0.0, 0.0, 1.0]), np.asarray(normal)
pool.shutdown()
print("whole")
"""


def test_pooled_normals_of_a_geometry_listed_twice(tmp_path):
    """A pooled createNormals over a mesh that lists one geometry sixteen times makes its normals
    once, on one thread: no two pool threads add the attribute while another reads the list."""
    scene = subprocess.run([sys.executable, "-c", TWICE_LISTED, "300"], cwd=tmp_path, capture_output=True, text=True, timeout=600)
    assert (scene.returncode, scene.stdout) == (0, "whole\n"), scene.stderr[-3000:]


def shuffled_grid(kv, n, seed):
    """The index list of an n x n grid's triangles in a shuffled order, over positions and texture
    coordinates stored in another shuffled order (so that ordering the triangles and the vertices
    has work to do), and those two attributes, which name the list."""
    rng = np.random.default_rng(seed)
    ys, xs = np.divmod(np.arange((n + 1) ** 2), n + 1)
    quads = [y * (n + 1) + x for y in range(n) for x in range(n)]
    triangles = np.array([t for a in quads for t in ((a, a + 1, a + n + 2), (a, a + n + 2, a + n + 1))])
    slot = rng.permutation(len(xs))
    triangles = slot[triangles][rng.permutation(len(triangles))]
    indices = kv.MeshIndices(kv.MeshIndices.TypeTriangle, kv.FormatRu32, triangles.size)
    np.asarray(indices).reshape(-1)[:] = triangles.reshape(-1)
    stored = np.argsort(slot)
    position = kv.MeshAttribute(kv.MeshAttribute.TypePosition, kv.FormatRGBf32, len(xs))
    np.asarray(position)[:] = np.stack([xs, ys, (xs * 7 + ys * 3) % 5 * 0.1], axis=1)[stored]
    texcoord = kv.MeshAttribute(kv.MeshAttribute.TypeTexCoord, kv.FormatRGf32, len(xs))
    np.asarray(texcoord)[:] = (np.stack([xs, ys], axis=1) / n)[stored]
    for attribute in (position, texcoord):
        attribute.setIndices(indices)
    return indices, [position, texcoord]


def sharers(kv, parts, count, which=lambda i: 0, listed=lambda i: True, attributes=lambda i, shared: shared):
    """count geometries, the i-th holding the attributes that attributes(i, shared) gives of the
    parts[which(i)] and, where listed(i), their index list, all added without the check."""
    geometries = []
    for i in range(count):
        indices, shared = parts[which(i)]
        geometry = kv.MeshGeometry(f"g{i}")
        if listed(i):
            geometry.addIndices(indices, False)
        for attribute in attributes(i, shared):
            geometry.addAttribute(attribute, False)
        geometries.append(geometry)
    return geometries


GRID = 8

# How geometries of one mesh share their parts: each builds the geometries in the order the mesh
# lists them.
SHARING = {
    "eight share one list and its attributes": lambda kv: sharers(kv, [shuffled_grid(kv, GRID, 1)], 8),
    # two by two: neighbours in the list share, and so do the pairs of each set
    "two sets of sharers, interleaved": lambda kv: sharers(kv, [shuffled_grid(kv, GRID, 1), shuffled_grid(kv, GRID, 2)], 8,
                                                           which=lambda i: i // 2 % 2),
    "sharers listed twice": lambda kv: (lambda g: [g[0], g[1], g[2], g[3], g[2], g[0], g[3], g[1]])(
        sharers(kv, [shuffled_grid(kv, GRID, 1)], 4)),
    # a clone of an attribute names the original's index list, which some geometries do not list
    "clones beside the attributes": lambda kv: sharers(kv, [shuffled_grid(kv, GRID, 1)], 8, listed=lambda i: i % 4 != 3,
                                                       attributes=lambda i, shared: shared if i % 4 < 2 else [a.clonePtr() for a in shared]),
}

# The pooled whole-mesh calls that change what geometries share: the index lists in place, the
# attributes, and the geometry that a shared list names (the last that took it for its normals).
CHANGING_CALLS = {
    "optimizeIndices": lambda mesh, *pool: mesh.optimizeIndices(32, False, *pool),
    "optimizeAttributes": lambda mesh, *pool: mesh.optimizeAttributes(*pool),
    "createNormals": lambda mesh, *pool: mesh.createNormals(True, *pool),
    "createTangents": lambda mesh, *pool: mesh.createTangents(True, *pool),
    "createBasis": lambda mesh, *pool: mesh.createBasis(True, *pool),
}


def outcome(kv, mesh, answer):
    """The call's answer, the mesh in the engine's binary format and the geometry that each index
    list and attribute of each geometry names."""
    blob = kv.Blob()
    assert mesh.save(blob) == 1
    blob.seek(0)
    data = bytearray(blob.getSize())
    blob.read(data)
    named = [[part.geometry.name for part in list(geometry.getIndices()) + list(geometry.getAttributes())]
             for geometry in mesh.getGeometries()]
    return answer, bytes(data), named


@pytest.mark.parametrize("threads", [0, 1, 2, 4])
@pytest.mark.parametrize("shape", list(SHARING))
@pytest.mark.parametrize("name", list(CHANGING_CALLS))
def test_a_pooled_call_gives_the_unpooled_result_however_geometries_share(kv, name, shape, threads):
    """Geometries that share an index list or an attribute are worked on by one thread, one after
    the other in the mesh's order: a list that eight geometries share is rewritten eight times in
    turn, as the call without a pool does, on a pool of any size (none running too)."""
    pool = kv.Async()
    if threads:
        assert pool.init(threads)

    def run(*pool):
        mesh = kv.Mesh()
        for geometry in SHARING[shape](kv):
            mesh.addGeometry(geometry, False)
        return outcome(kv, mesh, CHANGING_CALLS[name](mesh, *pool))
    try:
        unpooled = run()
        assert unpooled[0] == 1
        # two threads or more raced in a few percent of the calls where they shared a part (more often
        # in the slower sanitizer build); a pool of one thread or none mostly leaves the caller alone
        rounds = 200 if threads > 1 else 20
        for round in range(rounds // 4 if bounded.sanitized() else rounds):
            assert run(pool) == unpooled, f"{name} differs in round {round}"
    finally:
        if threads:
            pool.shutdown()
