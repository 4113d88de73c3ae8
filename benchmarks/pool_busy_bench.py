#!/usr/bin/env python3
"""Pooled calls while the pool's threads are busy, and callbacks that call on other pools.

Usage: /usr/bin/python3 benchmarks/pool_busy_bench.py [build dir] [repetitions]   (default: build, 5)

- Beside two long tasks on a pool of two threads (pooled loads whose callbacks wait until the row is
  done): Mesh.load of a small OBJ, Mesh.createNormals without a progress callback and PrefixScan.create,
  each given that pool, against the same call given a pool without threads (the peer: what the
  caller's own thread costs). A busy pool takes nothing from the call, so the aim is a ratio near 1.
- A chain of pooled loads six deep whose vertex callbacks load on the next pool: across two pools of
  one thread each, against the same chain on one pool of one thread (the peer); the aim is near 1.
The two sides of each row run in turn, repetition by repetition; printed are the medians in ms and
their ratio (ours / peer; below 1 is faster).
"""
import os
import sys
import tempfile
import threading

from measure import interleaved
from mesh_bench import grid_obj


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    sys.path.insert(0, os.path.join(build, "python"))
    import kalvorend as kv

    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "grid.obj")
        with open(path, "w") as file:
            file.write(grid_obj(16))
        device, pipeline = kv.Device(), kv.Pipeline()
        busy = kv.Async()
        assert busy.init(2) == 1
        # a pool without threads: the call runs on the calling thread
        threadless = kv.Async()
        mesh = kv.Mesh()
        assert mesh.load(path) == 1

        def beside_long_tasks(call):
            """call() while both threads of the busy pool run a task that waits until it returns."""
            release, started = threading.Event(), threading.Semaphore(0)

            def hold(data, size, flag):
                started.release()
                release.wait(60)
                return True

            def long_load():
                model = kv.MeshModel()
                model.setVertexBufferCallback(hold)
                model.load(device, pipeline, path, kv.MeshModel.FlagNone, busy)

            threads = [threading.Thread(target=long_load) for _ in range(2)]
            for thread in threads:
                thread.start()
            for _ in threads:
                started.acquire()
            try:
                for _ in range(5):
                    call()
            finally:
                release.set()
                for thread in threads:
                    thread.join()

        def chain(pools, depth=6):
            def step(level):
                model = kv.MeshModel()
                called = []

                def made(data, size, flag):
                    if not called and level + 1 < depth:
                        called.append(True)
                        step(level + 1)
                    return True

                model.setVertexBufferCallback(made)
                assert model.load(device, pipeline, path, kv.MeshModel.FlagNone, pools[level % len(pools)]) == 1

            step(0)

        singles = [kv.Async(), kv.Async()]
        for single in singles:
            assert single.init(1) == 1

        rows = [
            ("Mesh.load, busy pool", lambda pool: assert_one(kv.Mesh().load(path, kv.Mesh.FlagNone, pool))),
            ("createNormals, busy pool", lambda pool: assert_one(mesh.createNormals(True, pool))),
            ("PrefixScan.create, busy pool", lambda pool: assert_one(kv.PrefixScan().create(device, kv.PrefixScan.ModeSingle, 256, 1, pool))),
        ]
        sides = [(lambda make=make: beside_long_tasks(lambda: make(busy)), lambda make=make: beside_long_tasks(lambda: make(threadless)))
                 for _, make in rows]
        sides.append((lambda: chain(singles), lambda: chain(singles[:1])))
        times = interleaved(sides, repetitions)
        titles = [title + " (x5)" for title, _ in rows] + ["6-deep chain over 2 pools"]
        peers = ["threadless pool"] * len(rows) + ["one pool"]
        print(f"{'operation':<34}{'ours ms':>10}{'peer ms':>10}{'ratio':>8}  peer")
        for title, (ours_ms, peer_ms), peer in zip(titles, times, peers):
            print(f"{title:<34}{ours_ms:>10.2f}{peer_ms:>10.2f}{ours_ms / peer_ms:>8.2f}  {peer}")


def assert_one(result):
    assert result == 1, result


if __name__ == "__main__":
    main()
