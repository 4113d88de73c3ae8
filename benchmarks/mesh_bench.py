#!/usr/bin/env python3
"""Meshes: loading an OBJ file, smooth normals and reading positions, against the peers a script
would otherwise use, in one run.

Usage: /usr/bin/python3 benchmarks/mesh_bench.py [build dir] [repetitions]   (default: build, 5)

- OBJ load of a 708 x 708 grid (1002528 triangles, 502681 vertices): Mesh.load against np.loadtxt
  reading the numbers of the same text (every line's three numbers as a float array), which is the
  least a script reading the file itself would do. Its memory is measured once per side in a fresh
  interpreter: the peak while loading (VmHWM) over what the interpreter held before, the resident
  memory while the result lives and after it was freed (medians of three).
- Smooth normals of that grid: MeshGeometry.createNormals against numpy (face normals, np.add.at
  onto the vertices, normalised).
- Reading the positions: a numpy view of the attribute against a copy through getData.
- Loads from several threads at once: eight threads, each loading an OBJ of its own (a 200 x 200 grid)
  into a mesh of its own, the module's on one task pool of four threads that all share (a call given
  a pool lets the interpreter lock go, holds only its own mesh and waits for its own load), against
  np.loadtxt of the same files in eight threads.
- Bounds of many small geometries on a task pool: Mesh.createBounds on a pool of four threads over
  4,096 geometries of 8 triangles each (the call first sorts them into sets that share no part, one
  part of the call each), against numpy's minimum and maximum over the same points as one array.
The two sides of each row run in turn, repetition by repetition; printed are the medians in ms and
their ratio (ours / peer; below 1 is faster).
"""
import json
import os
import sys
import tempfile

import numpy as np

from measure import in_threads, interleaved, load_memory, memory_rows, table


def grid_obj(n):
    lines = [f"v {x} {y} {((x * 7 + y * 3) % 5) * 0.1}" for y in range(n + 1) for x in range(n + 1)]
    for y in range(n):
        for x in range(n):
            a = y * (n + 1) + x + 1
            lines.append(f"f {a} {a + 1} {a + n + 2}")
            lines.append(f"f {a} {a + n + 2} {a + n + 1}")
    return "\n".join(lines) + "\n"


def numpy_normals(points, triangles):
    p0, p1, p2 = (points[triangles[:, i]] for i in range(3))
    faces = np.cross(p1 - p0, p2 - p0)
    normals = np.zeros_like(points)
    for i in range(3):
        np.add.at(normals, triangles[:, i], faces)
    return normals / np.linalg.norm(normals, axis=1, keepdims=True)


def load(kv, path):
    mesh = kv.Mesh()
    assert mesh.load(path) == 1
    return mesh


def peer_load(path):
    return np.loadtxt(path, usecols=(1, 2, 3))


def memory_child(side, path):
    """In a fresh interpreter: load_memory's figures of loading the file."""
    import kalvorend as kv
    print(json.dumps(load_memory(lambda: peer_load(path) if side == "peer" else load(kv, path))))


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    sys.path.insert(0, os.path.join(build, "python"))
    import kalvorend as kv

    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "grid.obj")
        with open(path, "w") as file:
            file.write(grid_obj(708))

        memory = memory_rows(__file__, [path], 3)
        mesh = load(kv, path)
        geometry = mesh.getGeometry(0)
        position = geometry.getAttribute(kv.MeshAttribute.TypePosition)
        points = np.asarray(position).astype(np.float32)
        triangles = np.asarray(position.indices).astype(np.int64)

        def ours_normals():
            assert geometry.createNormals(force=True) != 0xFFFFFFFF

        def ours_view():
            return np.asarray(position).sum()

        def peer_copy():
            out = bytearray(position.bytes)
            position.getData(out)
            return np.frombuffer(out, np.float32).sum()

        threaded = [os.path.join(directory, f"thread{k}.obj") for k in range(8)]
        for name in threaded:
            with open(name, "w") as file:
                file.write(grid_obj(200))
        pool = kv.Async()
        assert pool.init(4) == 1

        def load_on_pool(name):
            assert kv.Mesh().load(name, pool) == 1

        small = kv.Mesh()
        ys, xs = np.divmod(np.arange(9), 3)
        cell = np.stack([xs, ys, (xs * 7 + ys * 3) % 5 * 0.1], axis=1).astype(np.float32)
        cells = cell[None] + np.arange(4096, dtype=np.float32)[:, None, None]
        corners = np.array([a + d for a in (0, 1, 3, 4) for d in (0, 1, 4, 0, 4, 3)], dtype=np.uint32)
        for k in range(len(cells)):
            piece = kv.MeshGeometry(f"cell{k}")
            position = kv.MeshAttribute(kv.MeshAttribute.TypePosition, kv.FormatRGBf32, 9)
            np.asarray(position)[:] = cells[k]
            indices = kv.MeshIndices(kv.MeshIndices.TypeTriangle, kv.FormatRu16, corners.size)
            np.asarray(indices).reshape(-1)[:] = corners
            piece.addAttribute(position, indices)
            small.addGeometry(piece, False)

        def ours_bounds():
            assert small.createBounds(True, pool) == 1

        rows = [
            ("OBJ load, 1M triangles", lambda: load(kv, path), lambda: peer_load(path), "np.loadtxt"),
            ("smooth normals", ours_normals, lambda: numpy_normals(points, triangles), "numpy"),
            ("read positions", ours_view, peer_copy, "getData copy"),
            ("8 threads' OBJ loads", lambda: in_threads(load_on_pool, threaded), lambda: in_threads(peer_load, threaded), "np.loadtxt"),
            ("pooled bounds, 4096 pieces", ours_bounds, lambda: (cells.min(axis=1), cells.max(axis=1)), "numpy min/max"),
        ]
        times = interleaved([(ours, peer) for _, ours, peer, _ in rows], repetitions)
        print(f"{'operation':<28}{'ours ms':>10}{'peer ms':>10}{'ratio':>8}  peer")
        for (title, _, _, name), (ours_ms, peer_ms) in zip(rows, times):
            print(f"{title:<28}{ours_ms:>10.2f}{peer_ms:>10.2f}{ours_ms / peer_ms:>8.2f}  {name}")
    print()
    table("OBJ load, 1M triangles", "np.loadtxt", memory)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--memory":
        sys.exit(memory_child(sys.argv[2], sys.argv[3]))
    main()
