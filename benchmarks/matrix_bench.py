#!/usr/bin/env python3
"""Matrix and quaternion products against numpy matmul on float32 arrays of the same shapes.

Usage: PYTHONPATH=<build>/python /usr/bin/python3 benchmarks/matrix_bench.py

Measures Matrix4x4f * Matrix4x4f (numpy: 4x4 @ 4x4), Matrix4x4f * Vector4f (4x4 @ 4) and
Quaternionf * Vector3f (the rotation as 3x3 @ 3). Prints ns per product for both and how many
times faster the module is.
"""
import sys

import numpy as np

import kalvorend as kv
from vector_bench import compare


def main():
    rng = np.random.default_rng(1)
    a, b = (rng.uniform(-1, 1, (4, 4)).astype(np.float32) for _ in range(2))
    q = kv.Quaternionf.rotate(kv.Vector3f(1.0, 2.0, 3.0), 40.0)
    names = {
        "ma": kv.Matrix4x4f(a), "mb": kv.Matrix4x4f(b), "v4": kv.Vector4f(1.0, 2.0, 3.0, 1.0),
        "q": q, "v3": kv.Vector3f(1.0, 2.0, 3.0), "matmul": np.matmul,
        "a": a, "b": b, "x4": np.array([1.0, 2.0, 3.0, 1.0], np.float32),
        "r": np.array(kv.Matrix4x3f(q), np.float32)[:, :3].copy(), "x3": np.array([1.0, 2.0, 3.0], np.float32),
    }
    rows = [
        ("Matrix4x4f * Matrix4x4f", "ma * mb", "matmul(a, b)"),
        ("Matrix4x4f * Vector4f", "ma * v4", "matmul(a, x4)"),
        ("Quaternionf * Vector3f", "q * v3", "matmul(r, x3)"),
    ]
    compare("product", rows, names)
    return 0


if __name__ == "__main__":
    sys.exit(main())
