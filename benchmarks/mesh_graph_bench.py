#!/usr/bin/env python3
"""Splitting a mesh into islands: MeshGraph.create against scipy and numpy, in one run.

Usage: /usr/bin/python3 benchmarks/mesh_graph_bench.py [build dir] [repetitions] [largest]
       (default: build, 5, 1280000 triangles)

The mesh is a row of separate 4 x 4 tiles (32 triangles and 25 vertices each), so that the islands
MeshGraph.create(dest, src, 25, 32) forms are the connected pieces, and both sides make the same
split. Ours: a child geometry per island, holding its own points and indices, plus its bounds.
Peer: scipy.sparse.csgraph.connected_components over the triangle-vertex graph, then numpy groups
the triangles by piece and gives each piece its own points (np.unique over piece and vertex) and
indices into them, split into one pair of arrays per piece.
Printed per size: the medians in ns per triangle and their ratio (ours / peer; below 1 is faster).
Near-linear growth shows as a flat column of ns per triangle.
"""
import os
import statistics
import sys
import time

import numpy as np
from scipy.sparse import coo_matrix
from scipy.sparse.csgraph import connected_components

TILE = 4


def tiles(count):
    """Points and triangles of count separate TILE x TILE grids in a row."""
    side = TILE + 1
    ys, xs = np.divmod(np.arange(side * side), side)
    tile = np.stack([xs, ys, (xs * 7 + ys * 3) % 5 * 0.1], axis=1)
    points = (tile[None] + np.stack([np.arange(count) * (side + 1), np.zeros(count), np.zeros(count)], axis=1)[:, None]).reshape(-1, 3)
    quads = np.array([y * side + x for y in range(TILE) for x in range(TILE)])
    triangles = np.stack([quads, quads + 1, quads + side + 1, quads, quads + side + 1, quads + side], axis=1).reshape(-1, 3)
    triangles = (triangles[None] + (np.arange(count) * side * side)[:, None, None]).reshape(-1, 3)
    return points.astype(np.float32), triangles.astype(np.uint32)


def peer_split(points, triangles):
    """The pieces of a triangle list, each as its own points and indices into them."""
    count, vertices = len(triangles), len(points)
    rows = np.repeat(np.arange(count), 3)
    graph = coo_matrix((np.ones(rows.size, np.int8), (rows, count + triangles.ravel().astype(np.int64))), shape=(count + vertices,) * 2)
    pieces, labels = connected_components(graph.tocsr(), directed=False)
    labels = labels[:count]
    order = np.argsort(labels, kind="stable")
    piece = np.repeat(labels[order], 3)
    unique, local = np.unique(piece * vertices + triangles[order].ravel(), return_inverse=True)
    first = np.searchsorted(unique, np.arange(pieces, dtype=np.int64) * vertices)
    indices = (local - first[piece]).reshape(-1, 3)
    own = points[unique % vertices]
    return list(zip(np.split(own, first[1:]), np.split(indices, np.searchsorted(labels[order], np.arange(1, pieces)))))


def interleaved(ours, peer, repetitions):
    """Medians in s of the two calls run in turn; what a call returns is freed outside the clock."""
    times = ([], [])
    for _ in range(repetitions):
        for call, samples in ((ours, times[0]), (peer, times[1])):
            start = time.perf_counter()
            result = call()
            samples.append(time.perf_counter() - start)
            del result
    return statistics.median(times[0]), statistics.median(times[1])


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    largest = int(sys.argv[3]) if len(sys.argv) > 3 else 1280000
    sys.path.insert(0, os.path.join(build, "python"))
    import kalvorend as kv

    print(f"{'triangles':>10}{'islands':>9}{'ours ns/tri':>13}{'peer ns/tri':>13}{'ratio':>8}  peer: scipy connected_components + numpy")
    size = 20000
    while size <= largest:
        points, triangles = tiles(size // (2 * TILE * TILE))
        geometry = kv.MeshGeometry("tiles")
        position = kv.MeshAttribute(kv.MeshAttribute.TypePosition, kv.FormatRGBf32, len(points))
        np.asarray(position)[:] = points
        indices = kv.MeshIndices(kv.MeshIndices.TypeTriangle, kv.FormatRu32, triangles.size)
        np.asarray(indices)[:] = triangles
        geometry.addAttribute(position, indices)
        source = kv.Mesh()
        source.addGeometry(geometry)

        def ours():
            dest = kv.Mesh()
            assert kv.MeshGraph.create(dest, source, (TILE + 1) ** 2, 2 * TILE * TILE) == 1
            return dest

        islands = ours().getGeometry(0).num_children
        assert islands == len(peer_split(points, triangles)), "both sides make the same split"
        ours_s, peer_s = interleaved(ours, lambda: peer_split(points, triangles), repetitions)
        count = len(triangles)
        print(f"{count:>10}{islands:>9}{ours_s / count * 1e9:>13.0f}{peer_s / count * 1e9:>13.0f}{ours_s / peer_s:>8.2f}")
        size *= 4


if __name__ == "__main__":
    main()
