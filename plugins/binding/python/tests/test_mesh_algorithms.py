"""The static mesh algorithms: forms, defaults and their progress callbacks."""
import threading

import numpy as np
import pytest


def grid(kv, n, name="grid"):
    geometry = kv.MeshGeometry(name)
    position = kv.MeshAttribute(kv.MeshAttribute.TypePosition, kv.FormatRGBf32, (n + 1) * (n + 1))
    xs, ys = np.meshgrid(np.arange(n + 1), np.arange(n + 1))
    np.asarray(position)[:] = np.stack([xs.ravel(), ys.ravel(), np.zeros(xs.size)], axis=1)
    indices = kv.MeshIndices(kv.MeshIndices.TypeTriangle, kv.FormatRu32, n * n * 6)
    quads = [(y * (n + 1) + x) for y in range(n) for x in range(n)]
    np.asarray(indices)[:] = [t for a in quads for t in ((a, a + 1, a + n + 2), (a, a + n + 2, a + n + 1))]
    geometry.addAttribute(position, indices)
    return geometry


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
