#!/usr/bin/env python3
"""Blob against io.BytesIO, File against Python's own file of a regular file, and zip blocks against
Python's zlib at the same level, in one run.

Usage: PYTHONPATH=<build>/python /usr/bin/python3 benchmarks/stream_bench.py [words of the rows to run]

Measures: writing then reading 64 MB in 64 KB chunks through a Blob and through io.BytesIO
(readinto one reused buffer on both sides); the same through a File and through open(..., "w+b") of
a regular file in a scratch folder; 4-byte writes then reads (256k of each) through a File and a file
of Python's (write, readinto); 64k lines read with File.gets and with Source.gets (a Source opened by
the file's name) against readline; writeZip then readZip
of 16 MB against zlib.compress then zlib.decompress, at levels 1, 6 and 9; os.fork in the parent
beside 1,000 open Files (a line read from each) against beside 1,000 of Python's open files, the
median of 30 forks whose children end at once. Prints the best of several interleaved runs, the
ratio (the module's time over Python's; 1.0 is as fast) and its aim: at most 1.1 for the blocks, at
most 1.5 for the lines (each gives a str where readline gives bytes, through the module's call), at
most 2.0 for the fork. Reads of a few bytes cross the module's call and the engine's stream for each, so
their ratio shows what a call costs more than a file of Python's, and is kept to watch, not aimed at.
A File over a descriptor that the caller keeps, whose calls stay where a close ends them: 64 KB reads of
/dev/zero against os.read (at most 2.0), and a byte written to `cat` over a pty in raw mode and read back,
against os.write and os.read on the same descriptor: the stream over the slave side (at most 1.5), and
over the master side, whose calls each cross to a helper thread (kept to watch, not aimed at).
"""
import io
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time
import tty
import zlib

import kalvorend as kv

TARGET = 1.1
LINES_TARGET = 1.5
FORK_TARGET = 2.0
FORK_FILES = 1000
FORKS = 30
CHUNK = 64 * 1024
TOTAL = 64 * 1024 * 1024
SMALL = 256 * 1024
LINES = 64 * 1024
ZERO_READS = 20000
EXCHANGES = 1000
# the aims of rows that are neither blocks nor lines
AIMS = {"given /dev/zero 64 KB": 2.0, "given pty slave exchange": 1.5, "given pty master exchange": None}


def seconds(run):
    start = time.perf_counter()
    run()
    return time.perf_counter() - start


def best(ours, theirs, repeat, own=False):
    """The best time of each, the runs interleaved so that both meet the same load of a shared machine (own: the
    time that each run gives, else the time it takes)."""
    runs = [(ours(), theirs()) if own else (seconds(ours), seconds(theirs)) for _ in range(repeat)]
    return min(r[0] for r in runs), min(r[1] for r in runs)


def round_trip(stream, read, data, buffer, count):
    """count writes of data, then back to the start and count reads into buffer (read: the stream's read or
    readinto)."""
    write = stream.write
    for _ in range(count):
        write(data)
    stream.seek(0)
    for _ in range(count):
        read(buffer)


def blob_round_trip(data, buffer, count):
    blob = kv.Blob()
    round_trip(blob, blob.read, data, buffer, count)


def bytesio_round_trip(data, buffer, count):
    stream = io.BytesIO()
    round_trip(stream, stream.readinto, data, buffer, count)


def file_round_trip(path, data, buffer, count):
    file = kv.File()
    assert file.open(path, "w+b") == 1
    round_trip(file, file.read, data, buffer, count)
    file.close()


def python_file_round_trip(path, data, buffer, count):
    with open(path, "w+b") as file:
        round_trip(file, file.readinto, data, buffer, count)


def stream_lines(stream, opened):
    assert opened == 1
    gets = stream.gets
    for _ in range(LINES):
        gets()
    stream.close()


def file_lines(path):
    file = kv.File()
    stream_lines(file, file.open(path, "rb"))


def source_lines(path):
    source = kv.Source()
    stream_lines(source, source.open(path))


def python_file_lines(path):
    with open(path, "rb") as file:
        readline = file.readline
        for _ in range(LINES):
            readline()


def engine_file(path):
    file = kv.File()
    assert file.open(path, "rb") == 1 and file.gets()
    return file


def python_file(path):
    file = open(path, "rb")
    assert file.readline()
    return file


def fork_beside(open_file, path):
    """The median time that os.fork takes in the parent beside FORK_FILES files that open_file opened, each child
    ending at once."""
    files = [open_file(path) for _ in range(FORK_FILES)]
    times = []
    for _ in range(FORKS):
        start = time.perf_counter()
        child = os.fork()
        if child == 0:
            os._exit(0)
        times.append(time.perf_counter() - start)
        os.waitpid(child, 0)
    for file in files:
        file.close()
    return statistics.median(times)
def zero_reads(read, buffer):
    for _ in range(ZERO_READS):
        read(buffer)


def pty_exchanges(read_one, write_one):
    """A byte to the program at the other end of the pty, which it sends back, EXCHANGES times."""
    for _ in range(EXCHANGES):
        write_one(b"x")
        read_one()


def echoed_pty(side):
    """One side of a pty whose other side `cat` reads and writes, in raw mode; the program."""
    master, slave = os.openpty()
    tty.setraw(slave)
    ours, theirs = (slave, master) if side == "slave" else (master, slave)
    # (cat's end meets an error once the script's side closes)
    program = subprocess.Popen(["cat"], stdin=theirs, stdout=theirs, stderr=subprocess.DEVNULL)
    os.close(theirs)
    return ours, program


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
    folder = tempfile.TemporaryDirectory()
    path = os.path.join(folder.name, "bench.bin")
    lines = os.path.join(folder.name, "lines.txt")
    with open(lines, "wb") as text:
        text.write(b"".join(b"line %d of the file, as a log might hold it\n" % i for i in range(LINES)))
    word, small = b"word", bytearray(4)
    chunks = TOTAL // CHUNK
    rows = [("64 MB in 64 KB chunks", lambda: blob_round_trip(chunk, buffer, chunks), lambda: bytesio_round_trip(chunk, buffer, chunks)),
            ("File 64 MB in 64 KB", lambda: file_round_trip(path, chunk, buffer, chunks),
             lambda: python_file_round_trip(path, chunk, buffer, chunks)),
            ("File 256k 4-byte each", lambda: file_round_trip(path, word, small, SMALL), lambda: python_file_round_trip(path, word, small, SMALL)),
            ("File 64k lines", lambda: file_lines(lines), lambda: python_file_lines(lines)),
            ("Source 64k lines", lambda: source_lines(lines), lambda: python_file_lines(lines))]
    for level in (1, 6, 9):
        rows.append((f"zip 16 MB level {level}", lambda level=level: zip_round_trip(data, out, level),
                     lambda level=level: zlib_round_trip(data, out, level)))
    zero = os.open("/dev/zero", os.O_RDONLY)
    given_zero = kv.File()
    assert given_zero.open(zero, "zero", "rb") == 1
    rows.append(("given /dev/zero 64 KB", lambda: zero_reads(given_zero.read, buffer), lambda: zero_reads(lambda _: os.read(zero, CHUNK), buffer)))
    ptys, one = [], bytearray(1)
    for side in ("slave", "master"):
        fd, program = echoed_pty(side)
        given = kv.File()
        assert given.open(fd, "pty", "r+b") == 1
        ptys.append((fd, program, given))
        rows.append((f"given pty {side} exchange", lambda given=given: pty_exchanges(lambda: given.read(one), given.write),
                     lambda fd=fd: pty_exchanges(lambda: os.read(fd, 1), lambda byte: os.write(fd, byte))))
    wanted = sys.argv[1:]
    rows = [row for row in rows if all(word in row[0] for word in wanted)]
    print(f"{'operation':<26}{'module ms':>11}{'python ms':>11}{'ratio':>8}{'aim':>8}")
    slow = []
    for title, ours, theirs in rows:
        ours_s, theirs_s = best(ours, theirs, 3 if "zip" in title else 5)
        ratio = ours_s / theirs_s
        aim = AIMS[title] if title in AIMS else None if "each" in title else LINES_TARGET if "lines" in title else TARGET
        shown = f"<={aim:.2f}" if aim is not None else ""
        print(f"{title:<26}{ours_s * 1e3:>11.1f}{theirs_s * 1e3:>11.1f}{ratio:>8.2f}{shown:>8}")
        if aim is not None and ratio > aim:
            slow.append(title)
    # the files of both sides are open in turn, never together: a fork beside them pays for each
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 4 * FORK_FILES)), hard))
    ours_s, theirs_s = best(lambda: fork_beside(engine_file, lines), lambda: fork_beside(python_file, lines), 3, own=True)
    title = f"fork beside {FORK_FILES} Files"
    print(f"{title:<26}{ours_s * 1e3:>11.2f}{theirs_s * 1e3:>11.2f}{ours_s / theirs_s:>8.2f}{f'<={FORK_TARGET:.2f}':>8}")
    if ours_s / theirs_s > FORK_TARGET:
        slow.append(title)
    if slow:
        print(f"past the aim: {', '.join(slow)}")
    given_zero.close()
    os.close(zero)
    for fd, program, given in ptys:
        given.close()
        os.close(fd)
        program.wait()
    folder.cleanup()
    return 0


if __name__ == "__main__":
    sys.exit(main())
