#!/usr/bin/env python3
"""Device buffer uploads and read-backs of 256 MB against numpy's own copy of the same bytes.

Usage: PYTHONPATH=<build>/python /usr/bin/python3 benchmarks/device_transfer_bench.py

Measures Device.setBuffer from a numpy array into a host-memory buffer and Device.getBuffer from
it into a numpy array, each against np.copyto between two arrays of the same size (one copy each
way). The pages of every array and of the buffer are touched before timing, so no run pays for
first faults. Prints GB/s and the bandwidth ratio (above 1: faster than numpy's copy).
"""
import time

import numpy as np

import kalvorend as kv

SIZE = 256 << 20


def best(function, repeat=7):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        function()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    device = kv.Device()
    buffer = device.createBuffer(kv.Buffer.FlagNone, SIZE)
    assert buffer, "the device could not make a buffer of 256 MB"
    source = np.random.default_rng(1).integers(0, 255, SIZE, dtype=np.uint8)
    target = np.ones(SIZE, np.uint8)
    peer = np.ones(SIZE, np.uint8)
    assert device.clearBuffer(buffer)

    def upload():
        assert device.setBuffer(buffer, source)

    def readback():
        assert device.getBuffer(buffer, target)

    upload()
    readback()
    assert np.array_equal(source, target)

    rows = [("setBuffer from numpy", upload), ("getBuffer into numpy", readback)]
    numpy_seconds = best(lambda: np.copyto(peer, source))
    print(f"{'transfer of 256 MB':<24}{'module GB/s':>13}{'np.copyto GB/s':>16}{'ratio':>8}")
    for title, ours in rows:
        seconds = best(ours)
        print(f"{title:<24}{SIZE / seconds / 1e9:>13.2f}{SIZE / numpy_seconds / 1e9:>16.2f}{numpy_seconds / seconds:>8.2f}")


if __name__ == "__main__":
    main()
