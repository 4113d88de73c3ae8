#!/usr/bin/env python3
"""Meshes: loading an OBJ file, smooth normals and reading positions, against the peers a script
would otherwise use, in one run.

Usage: /usr/bin/python3 benchmarks/mesh_bench.py [build dir]   (default: build)

- OBJ load of a 256 x 256 grid (131072 triangles): Mesh.load against tinyobjloader's own Python
  module (the same reader, its arrays in Python lists).
- Smooth normals of that grid: MeshGeometry.createNormals against numpy (face normals, np.add.at
  onto the vertices, normalised).
- Reading the positions: a numpy view of the attribute against a copy through getData.
Prints ms per run and the ratio (ours / peer; below 1 is faster).
"""
import os
import sys
import tempfile
import timeit

import numpy as np


def grid_obj(n):
    lines = [f"v {x} {y} {((x * 7 + y * 3) % 5) * 0.1}" for y in range(n + 1) for x in range(n + 1)]
    for y in range(n):
        for x in range(n):
            a = y * (n + 1) + x + 1
            lines.append(f"f {a} {a + 1} {a + n + 2}")
            lines.append(f"f {a} {a + n + 2} {a + n + 1}")
    return "\n".join(lines) + "\n"


def milliseconds(call, repeat=5):
    call()
    return min(timeit.repeat(call, number=1, repeat=repeat)) * 1e3


def numpy_normals(points, triangles):
    p0, p1, p2 = (points[triangles[:, i]] for i in range(3))
    faces = np.cross(p1 - p0, p2 - p0)
    normals = np.zeros_like(points)
    for i in range(3):
        np.add.at(normals, triangles[:, i], faces)
    return normals / np.linalg.norm(normals, axis=1, keepdims=True)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    sys.path.insert(0, os.path.join(build, "python"))
    import kalvorend as kv
    import tinyobjloader

    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "grid.obj")
        with open(path, "w") as file:
            file.write(grid_obj(256))

        def ours_load():
            mesh = kv.Mesh()
            assert mesh.load(path) == 1
            return mesh

        def peer_load():
            reader = tinyobjloader.ObjReader()
            assert reader.ParseFromFile(path)
            attrib = reader.GetAttrib()
            return attrib.vertices, [index.vertex_index for shape in reader.GetShapes() for index in shape.mesh.indices]

        mesh = ours_load()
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

        rows = [
            ("OBJ load, 131072 triangles", ours_load, peer_load, "tinyobjloader module"),
            ("smooth normals", ours_normals, lambda: numpy_normals(points, triangles), "numpy"),
            ("read positions", ours_view, peer_copy, "getData copy"),
        ]
        print(f"{'operation':<28}{'ours ms':>10}{'peer ms':>10}{'ratio':>8}  peer")
        for title, ours, peer, name in rows:
            ours_ms, peer_ms = milliseconds(ours), milliseconds(peer)
            print(f"{title:<28}{ours_ms:>10.2f}{peer_ms:>10.2f}{ours_ms / peer_ms:>8.2f}  {name}")


if __name__ == "__main__":
    main()
