#!/usr/bin/env python3
"""Image codecs and resizing against Pillow on one 4096x4096 RGBA image.

Usage: PYTHONPATH=<build>/python /usr/bin/python3 benchmarks/image_bench.py

Measures, for both on the same pixels (a smooth gradient with noise, so the codecs do real work):
PNG save and load, JPEG save and load at quality 90 (Pillow writes the RGB part, as JPEG holds no
alpha), loading a CMYK JPEG as RGB (the inks written by Pillow; Pillow opens and converts it), and
a box resize to 2048x2048. Both use libpng, zlib and libjpeg-turbo underneath. Then loads from
several threads at once: eight threads, each loading a PNG of its own (1024x1024) into an image of
its own, the module's on one task pool that all share (a call given a pool lets the interpreter lock
go and holds only its own image), against Pillow's loads in eight threads (Pillow decodes without
the lock). The two sides run in turn, repetition by repetition; prints the median milliseconds per
operation and how many times faster the module is (above 1: faster).
"""
import os
import statistics
import sys
import tempfile
import time

import numpy as np
from PIL import Image as PILImage

import kalvorend as kv
from measure import in_threads

SIZE = 4096


def interleaved(ours, theirs, repeat=3):
    """Median milliseconds of the two calls run in turn."""
    times = ([], [])
    for _ in range(repeat):
        for function, samples in ((ours, times[0]), (theirs, times[1])):
            start = time.perf_counter()
            function()
            samples.append(time.perf_counter() - start)
    return statistics.median(times[0]) * 1e3, statistics.median(times[1]) * 1e3


def main():
    rng = np.random.default_rng(1)
    y, x = np.mgrid[0:SIZE, 0:SIZE]
    pixels = np.stack([x // 16, y // 16, (x + y) // 32, np.full_like(x, 255)], axis=-1).astype(np.uint8)
    pixels[..., :3] += rng.integers(0, 8, (SIZE, SIZE, 3), dtype=np.uint8)
    image = kv.Image(kv.Image.Type2D, kv.FormatRGBAu8n, kv.Size(SIZE, SIZE))
    np.asarray(image)[...] = pixels
    peer = PILImage.fromarray(pixels, "RGBA")
    peer_rgb = peer.convert("RGB")
    folder = tempfile.mkdtemp()
    ours_png, peer_png = os.path.join(folder, "ours.png"), os.path.join(folder, "peer.png")
    ours_jpg, peer_jpg = os.path.join(folder, "ours.jpg"), os.path.join(folder, "peer.jpg")
    inks_jpg = os.path.join(folder, "inks.jpg")
    PILImage.fromarray(pixels, "CMYK").save(inks_jpg, quality=90)

    def convert_peer(name):
        with PILImage.open(name) as loaded:
            loaded.convert("RGB")

    def load_peer(name):
        with PILImage.open(name) as loaded:
            loaded.load()

    # eight threads, each with a file and an image of its own
    small = image.getResized(kv.Size(SIZE // 4, SIZE // 4), kv.Image.FilterBox, kv.Image.FilterBox)
    threaded = [os.path.join(folder, f"thread{k}.png") for k in range(8)]
    for name in threaded:
        small.save(name)
    pool = kv.Async()
    pool.init()

    def load_ours_on_pool(name):
        kv.Image().load(name, kv.Image.FlagNone, 0, pool)

    rows = [
        ("PNG save", lambda: image.save(ours_png), lambda: peer.save(peer_png)),
        ("PNG load", lambda: kv.Image(ours_png), lambda: load_peer(peer_png)),
        ("JPEG save q90", lambda: image.save(ours_jpg, 0, 90), lambda: peer_rgb.save(peer_jpg, quality=90)),
        ("JPEG load", lambda: kv.Image(ours_jpg), lambda: load_peer(peer_jpg)),
        ("CMYK JPEG load as RGB", lambda: kv.Image(inks_jpg), lambda: convert_peer(inks_jpg)),
        ("box resize to half", lambda: image.getResized(kv.Size(SIZE // 2, SIZE // 2), kv.Image.FilterBox, kv.Image.FilterBox),
         lambda: peer.resize((SIZE // 2, SIZE // 2), PILImage.BOX)),
        ("8 threads' PNG loads", lambda: in_threads(load_ours_on_pool, threaded), lambda: in_threads(load_peer, threaded)),
    ]
    print(f"{'operation':<22}{'module ms':>11}{'Pillow ms':>11}{'ratio':>8}")
    for title, ours, theirs in rows:
        ours_ms, theirs_ms = interleaved(ours, theirs)
        print(f"{title:<22}{ours_ms:>11.1f}{theirs_ms:>11.1f}{theirs_ms / ours_ms:>8.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
