#!/usr/bin/env python3
"""Small saves against writing the same bytes from Python.

Usage: PYTHONPATH=<build>/python /usr/bin/python3 benchmarks/save_bench.py [saves] [repetitions]

Each row times a batch of saves (300 by default), the two sides interleaved repetition by repetition
and the median kept:
- new files: a Json document of about 100 bytes saved to new files (Json.save against open/write
  of the same text), a 16x16 RGBA picture (Image.save against Pillow's Image.save of the same
  pixels) and a small OBJ mesh without materials (Mesh.save against open/write of the text the
  engine writes); nothing older is there to protect, so neither side flushes;
- over a file: the same Json saved again and again over one file, which the engine flushes before
  it takes the old one's place (against open/write of a new file, os.fsync and os.replace);
- in place: the same Json saved again and again over one file of a folder that takes no new file
  (mode 0555), which the engine writes in place once it has reserved the room (against a Python
  writer that does the same: it opens the file, locks it, reserves the room with
  os.posix_fallocate, writes, truncates and flushes with os.fsync). Root, whom no mode stops, runs
  this row as nobody: it takes nobody's effective user and group ids for the row's repetitions and
  then its own back, the two files given to nobody.
Every batch of new files goes into a folder of its own, made in the timing by both sides.
Prints the module's figure, the peer's and their ratio (module / peer: below 1 is less time), with
the aim of each row.
"""
import contextlib
import fcntl
import itertools
import json
import os
import pwd
import sys
import tempfile

import numpy as np
from PIL import Image as PILImage

import kalvorend as kv
from measure import interleaved, table

OBJ = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3\nf 1/1 3/3 4/4\n"


@contextlib.contextmanager
def closed(root, folder, files):
    """While the block runs, folder takes no new file from this process and the files in it may be
    written: the folder's mode is 0555, and root (whom no mode stops) acts as nobody, to whom the
    files are given, and who may pass through root to reach them."""
    as_root = os.geteuid() == 0
    if as_root:
        nobody = pwd.getpwnam("nobody")
        os.chmod(root, 0o755)
        for name in files:
            os.chown(name, nobody.pw_uid, nobody.pw_gid)
    os.chmod(folder, 0o555)
    try:
        if as_root:
            os.setegid(nobody.pw_gid)
            os.seteuid(nobody.pw_uid)
        try:
            with open(os.path.join(folder, "new"), "wb"):
                pass
        except PermissionError:
            pass
        else:
            raise RuntimeError(f"{folder} takes new files")
        yield
    finally:
        if as_root:
            os.seteuid(0)
            os.setegid(0)
        os.chmod(folder, 0o755)


def main():
    saves = int(sys.argv[1]) if len(sys.argv) > 1 else 300
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    text = json.dumps({"name": "settings", "width": 1280, "height": 720, "scale": 1.5, "tags": ["alpha", "beta", "gamma"], "fullscreen": False})
    document = kv.Json()
    assert document.create(text) == 1
    pixels = np.random.default_rng(3).integers(0, 256, (16, 16, 4), dtype=np.uint8)
    image = kv.Image()
    assert image.create2D(kv.FormatRGBAu8n, 16, 16) == 1
    np.asarray(image)[...] = pixels
    pillow = PILImage.fromarray(pixels, "RGBA")

    with tempfile.TemporaryDirectory() as root:
        with open(os.path.join(root, "source.obj"), "w") as source:
            source.write(OBJ)
        mesh = kv.Mesh()
        assert mesh.load(os.path.join(root, "source.obj")) == 1
        assert mesh.save(os.path.join(root, "written.obj")) == 1
        with open(os.path.join(root, "written.obj"), "rb") as written:
            obj_bytes = written.read()
        assert document.save(os.path.join(root, "written.json"), True) == 1
        with open(os.path.join(root, "written.json"), "rb") as written:
            json_bytes = written.read()
        batches = itertools.count()

        def into_new(extension, save):
            def run():
                folder = os.path.join(root, "batch%d" % next(batches))
                os.mkdir(folder)
                for i in range(saves):
                    save(os.path.join(folder, "%d.%s" % (i, extension)))
            return run

        def write(data):
            def run(name):
                with open(name, "wb") as file:
                    file.write(data)
            return run

        replaced = os.path.join(root, "replaced.json")
        peer_replaced = os.path.join(root, "peer-replaced.json")
        for name in (replaced, peer_replaced):
            with open(name, "wb") as file:
                file.write(json_bytes)

        def save_over():
            for _ in range(saves):
                assert document.save(replaced, True) == 1

        def replace_over():
            for _ in range(saves):
                with open(peer_replaced + ".new", "wb") as file:
                    file.write(json_bytes)
                    file.flush()
                    os.fsync(file.fileno())
                os.replace(peer_replaced + ".new", peer_replaced)

        times = interleaved([
            (into_new("json", lambda name: document.save(name, True)), into_new("json", write(json_bytes))),
            (into_new("png", image.save), into_new("png", pillow.save)),
            (into_new("obj", mesh.save), into_new("obj", write(obj_bytes))),
            (save_over, replace_over),
        ], repetitions)

        shut = os.path.join(root, "shut")
        os.mkdir(shut)
        in_place, peer_in_place = os.path.join(shut, "in-place.json"), os.path.join(shut, "peer-in-place.json")
        for name in (in_place, peer_in_place):
            with open(name, "wb") as file:
                file.write(json_bytes * 2)

        def save_in_place():
            for _ in range(saves):
                assert document.save(in_place, True) == 1

        def write_in_place():
            for _ in range(saves):
                with open(peer_in_place, "r+b") as file:
                    fcntl.flock(file, fcntl.LOCK_EX)
                    os.posix_fallocate(file.fileno(), 0, len(json_bytes))
                    file.write(json_bytes)
                    file.truncate()
                    file.flush()
                    os.fsync(file.fileno())

        with closed(root, shut, (in_place, peer_in_place)):
            times += interleaved([(save_in_place, write_in_place)], repetitions)
        for name in (in_place, peer_in_place):
            with open(name, "rb") as file:
                assert file.read() == json_bytes, name
        assert sorted(os.listdir(shut)) == ["in-place.json", "peer-in-place.json"]

    print(f"{saves} saves a row, {repetitions} interleaved repetitions, medians; Json {len(json_bytes)} B, "
          f"PNG 16x16 RGBA, OBJ {len(obj_bytes)} B")
    table("saves", "Python", [
        ("new Json files, ms (open/write)", *times[0], 2.5),
        ("new PNG files, ms (Pillow)", *times[1], 2.5),
        ("new OBJ files, ms (open/write)", *times[2], 2.5),
        ("Json over a file, ms (fsync, replace)", *times[3], 1.5),
        ("Json in place, ms (fallocate, fsync)", *times[4], 1.5),
    ])
    return 0


if __name__ == "__main__":
    sys.exit(main())
