#!/usr/bin/env python3
"""Directory listing against os.scandir, and reading zip members through Archive against zipfile.

Usage: PYTHONPATH=<build>/python /usr/bin/python3 benchmarks/directory_archive_bench.py

Measures, in one run: listing the file names of a folder of 10,000 files (Directory.open and getFiles
against a scandir loop that keeps the names of the files), and reading every member of a zip of 1,000
members, half stored and half deflated (Archive.openFile and Stream.read against ZipFile.read). Prints
ms per run for both and how many times faster the module is.
"""
import os
import random
import sys
import tempfile
import timeit
import zipfile

import kalvorend as kv

TARGETS = {"list 10,000 files": 1.0, "read 1,000 zip members": 2.0}


def milliseconds(ours, theirs, number=5, repeat=15):
    """The best time of each, measured in turns so that a busy machine slows both alike."""
    ours(), theirs()
    best = [float("inf"), float("inf")]
    for _ in range(repeat):
        for side, function in enumerate((ours, theirs)):
            best[side] = min(best[side], timeit.timeit(function, number=number) / number * 1e3)
    return best


def make_folder(root):
    folder = os.path.join(root, "files")
    os.mkdir(folder)
    for i in range(10_000):
        with open(os.path.join(folder, "file%05d.txt" % i), "wb") as f:
            f.write(b"x" * (i % 100))
    os.mkdir(os.path.join(folder, "sub"))
    return folder


def make_zip(root):
    path = os.path.join(root, "members.zip")
    rng = random.Random(5)
    with zipfile.ZipFile(path, "w") as archive:
        for i in range(1_000):
            text = " ".join(rng.choice(("alpha", "beta", "gamma", "delta")) for _ in range(rng.randint(50, 800)))
            method = zipfile.ZIP_DEFLATED if i % 2 else zipfile.ZIP_STORED
            archive.writestr(zipfile.ZipInfo("dir%02d/member%04d.txt" % (i % 10, i)), text.encode(), method)
    return path


def main():
    with tempfile.TemporaryDirectory() as root:
        folder, zipped = make_folder(root), make_zip(root)

        def listing():
            directory = kv.Directory()
            directory.open(folder)
            return directory.getFiles()

        def scanning():
            return [entry.name for entry in os.scandir(folder) if entry.is_file()]

        def members():
            archive = kv.Archive()
            archive.open(zipped)
            contents = []
            for index in range(archive.num_files):
                data = bytearray(archive.getFileSize(index))
                archive.openFile(index).read(data)
                contents.append(data)
            return contents

        def zipfile_members():
            with zipfile.ZipFile(zipped) as archive:
                return [archive.read(info) for info in archive.infolist()]

        assert sorted(scanning()) == list(listing())
        assert members() == zipfile_members()
        rows = [("list 10,000 files", listing, scanning), ("read 1,000 zip members", members, zipfile_members)]
        width = max(len(title) for title, _, _ in rows) + 2
        print(f"{'operation':<{width}}{'module ms':>11}{'peer ms':>10}{'faster':>9}")
        slow = []
        for title, ours, theirs in rows:
            ours_ms, theirs_ms = milliseconds(ours, theirs)
            ratio = theirs_ms / ours_ms
            print(f"{title:<{width}}{ours_ms:>11.2f}{theirs_ms:>10.2f}{ratio:>8.2f}x")
            if ratio < TARGETS[title]:
                slow.append(title)
        if slow:
            print(f"below the target: {', '.join(slow)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
