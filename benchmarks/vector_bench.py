#!/usr/bin/env python3
"""Vector3f against numpy on three-element float32 arrays, from Python, for the same operations.

Usage: PYTHONPATH=<build>/python /usr/bin/python3 benchmarks/vector_bench.py

Measures, in one run: construction from three floats, a + b, a * 2.0, the dot product and
normalisation. Prints ns per operation for both and how many times faster Vector3f is.
"""
import sys
import timeit

import numpy as np

import kalvorend as kv

TARGET = 5.0


def nanoseconds(statement, names, number=200_000, repeat=7):
    timeit.timeit(statement, globals=names, number=number // 10)  # let the interpreter specialise first
    times = timeit.repeat(statement, globals=names, number=number, repeat=repeat)
    return min(times) / number * 1e9


def compare(heading, rows, names):
    """Times each (title, module statement, numpy statement) row and prints both and the ratio."""
    width = max(len(heading), *(len(title) for title, _, _ in rows)) + 2
    print(f"{heading:<{width}}{'module ns':>11}{'numpy ns':>11}{'faster':>9}")
    slow = []
    for title, ours, theirs in rows:
        ours_ns, theirs_ns = nanoseconds(ours, names), nanoseconds(theirs, names)
        ratio = theirs_ns / ours_ns
        print(f"{title:<{width}}{ours_ns:>11.1f}{theirs_ns:>11.1f}{ratio:>8.1f}x")
        if ratio < TARGET:
            slow.append(title)
    if slow:
        print(f"below the {TARGET:.0f}x target: {', '.join(slow)}")


def main():
    names = {
        "kv": kv, "np": np, "Vector3f": kv.Vector3f, "float32": np.float32,
        "a": kv.Vector3f(1.0, 2.0, 3.0), "b": kv.Vector3f(4.0, 5.0, 6.0),
        "x": np.array([1.0, 2.0, 3.0], np.float32), "y": np.array([4.0, 5.0, 6.0], np.float32),
        "dot": kv.Vector3f.dot, "norm": np.linalg.norm,
    }
    rows = [
        ("construction", "Vector3f(1.0, 2.0, 3.0)", "np.array((1.0, 2.0, 3.0), float32)"),
        ("a + b", "a + b", "x + y"),
        ("a * 2.0", "a * 2.0", "x * 2.0"),
        ("dot", "Vector3f.dot(a, b)", "np.dot(x, y)"),
        ("normalize", "a.normalize()", "x / norm(x)"),
    ]
    compare("operation", rows, names)
    return 0


if __name__ == "__main__":
    sys.exit(main())
