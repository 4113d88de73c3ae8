#!/usr/bin/env python3
"""Blob against io.BytesIO, and zip blocks against Python's zlib at the same level, in one run.

Usage: PYTHONPATH=<build>/python /usr/bin/python3 benchmarks/stream_bench.py

Measures: writing then reading 64 MB in 64 KB chunks through a Blob and through io.BytesIO
(readinto one reused buffer on both sides); writeZip then readZip of 16 MB against zlib.compress
then zlib.decompress, at levels 1, 6 and 9. Prints the best of several interleaved runs and the ratio
(the module's time over Python's; 1.0 is as fast, the aim is at most 1.1).
"""
import io
import sys
import time
import zlib

import kalvorend as kv

TARGET = 1.1
CHUNK = 64 * 1024
TOTAL = 64 * 1024 * 1024


def seconds(run):
    start = time.perf_counter()
    run()
    return time.perf_counter() - start


def best(ours, theirs, repeat):
    """The best time of each, the runs interleaved so that both meet the same load of a shared machine."""
    runs = [(seconds(ours), seconds(theirs)) for _ in range(repeat)]
    return min(r[0] for r in runs), min(r[1] for r in runs)


def blob_round_trip(chunk, buffer):
    blob = kv.Blob()
    write, read = blob.write, blob.read
    for _ in range(TOTAL // CHUNK):
        write(chunk)
    blob.seek(0)
    for _ in range(TOTAL // CHUNK):
        read(buffer)


def bytesio_round_trip(chunk, buffer):
    stream = io.BytesIO()
    write, readinto = stream.write, stream.readinto
    for _ in range(TOTAL // CHUNK):
        write(chunk)
    stream.seek(0)
    for _ in range(TOTAL // CHUNK):
        readinto(buffer)


def zip_round_trip(data, out, level):
    blob = kv.Blob()
    blob.writeZip(data, level)
    blob.seek(0)
    assert blob.readZip(out) == len(data)


def zlib_round_trip(data, out, level):
    packed = zlib.compress(data, level)
    out[:] = zlib.decompress(packed, bufsize=len(data))


def main():
    chunk = bytes(range(256)) * (CHUNK // 256)
    buffer = bytearray(CHUNK)
    # text-like data that compresses as real files do
    words = b" ".join(b"stream%d blob%d" % (i % 977, i % 131) for i in range(2_000_000))
    data = words[: 16 * 1024 * 1024]
    out = bytearray(len(data))
    rows = [("64 MB in 64 KB chunks", lambda: blob_round_trip(chunk, buffer), lambda: bytesio_round_trip(chunk, buffer))]
    for level in (1, 6, 9):
        rows.append((f"zip 16 MB level {level}", lambda level=level: zip_round_trip(data, out, level),
                     lambda level=level: zlib_round_trip(data, out, level)))
    print(f"{'operation':<26}{'module ms':>11}{'python ms':>11}{'ratio':>8}")
    slow = []
    for title, ours, theirs in rows:
        ours_s, theirs_s = best(ours, theirs, 5 if "chunks" in title else 3)
        ratio = ours_s / theirs_s
        print(f"{title:<26}{ours_s * 1e3:>11.1f}{theirs_s * 1e3:>11.1f}{ratio:>8.2f}")
        if ratio > TARGET:
            slow.append(title)
    if slow:
        print(f"above the {TARGET}x aim: {', '.join(slow)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
