"""The libraries the engine loads when a call first needs one: one that cannot be loaded, lacks a
function the engine needs, or is cut short on disk, fails each call that needs it with a line in the
log, and the script goes on."""
import errno
import os
import shutil
import struct
import subprocess
import sys
import zipfile
from pathlib import Path

import pytest

pytestmark = pytest.mark.skipif(os.environ.get("KALVOREN_FIRST_USE") != "ON",
                                reason="the build links the libraries into the engine")

# a library, the name the log gives it, a call that needs it (the script prints its result twice),
# the call's name in the log (the Class::method() that failed, also for calls that reach the
# library through a codec or a reader), and its result with the library and without it
CALLS = {
    "libzip.so.4": ("libzip", "kv.Archive().open(sys.argv[1] + '/one.zip')", "Archive::open()", "1", "0"),
    "libsimdjson.so.14": ("simdjson", "kv.Json().create('[1, 2]')", "Json::create()", "1", "0"),
    "libsquish.so.0": ("libsquish", "kv.Image(kv.Image.Type2D, kv.FormatRGBAu8n, kv.Size(4, 4)).toFormat(kv.FormatBC1RGBAu8n).isLoaded()",
                       "Image::toFormat()", "1", "0"),
    "libastcenc.so.3d": ("astcenc", "kv.Image(kv.Image.Type2D, kv.FormatRGBAu8n, kv.Size(4, 4)).toFormat(kv.FormatASTC44RGBAu8n).isLoaded()",
                         "Image::toFormat()", "1", "0"),
    "libtinyobjloader.so.2rc10": ("tinyobjloader", "kv.Mesh().load(sys.argv[1] + '/one.obj')", "Mesh::load()", "1", "0"),
}

SCRIPT = """
import os, sys
import kalvorend as kv
try:
    for _ in range(2):
        print({call})
        # what failed to load for good stays failed once the library is whole again
        if len(sys.argv) > 2 and os.path.exists(sys.argv[2]):
            os.remove(sys.argv[2])
finally:
    print("finally")
"""


def broken_library(folder, soname, kind):
    """A copy of the library first on the search path: an empty file, or a library of the right name
    without a function."""
    path = folder / soname
    if kind == "empty":
        path.write_bytes(b"")
    else:
        source = folder / "nothing.c"
        source.write_text("int nothing_here(void) { return 0; }\n")
        subprocess.run([os.environ.get("KALVOREN_CC", "cc"), "-shared", "-fPIC", f"-Wl,-soname,{soname}", "-o", str(path),
                        str(source)], check=True)
    return folder


def run(call, library_path, files, *removed):
    env = dict(os.environ, LD_LIBRARY_PATH=str(library_path))
    return subprocess.run([sys.executable, "-c", SCRIPT.format(call=call), str(files), *map(str, removed)], env=env,
                          capture_output=True, text=True, timeout=120)


@pytest.fixture
def files(tmp_path):
    """The files the calls read: an archive, and an OBJ file with its material library."""
    folder = tmp_path / "files"
    folder.mkdir()
    with zipfile.ZipFile(folder / "one.zip", "w") as out:
        out.writestr("a.txt", "a")
    (folder / "one.obj").write_text("mtllib one.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n")
    (folder / "one.mtl").write_text("newmtl red\nKd 1 0 0\n")
    return folder


@pytest.mark.parametrize("soname", sorted(CALLS))
@pytest.mark.parametrize("kind, reason", [("empty", "file too short"), ("without functions", "undefined symbol: ")])
def test_a_library_that_cannot_be_loaded_fails_each_call_that_needs_it(tmp_path, files, soname, kind, reason):
    library, call, function, _, fails = CALLS[soname]
    folder = tmp_path / "libraries"
    folder.mkdir()
    done = run(call, broken_library(folder, soname, kind), files, folder / soname)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == [fails, fails, "finally"]
    lines = [line for line in done.stderr.splitlines() if f"can't load {library}:" in line]
    assert len(lines) == 2, done.stderr
    assert all(line.startswith(f"{function}: can't load {library}: ") and reason in line for line in lines), lines


@pytest.mark.parametrize("soname", sorted(CALLS))
def test_the_same_calls_work_with_the_library(tmp_path, files, soname):
    _, call, _, works, _ = CALLS[soname]
    done = run(call, tmp_path, files)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == [works, works, "finally"]
    assert "can't load" not in done.stderr


# what a script takes until none is left: descriptors, or address space (where the sanitizers, which
# map memory of their own as they go, let a limit stand), and the reason the loader gives for that
SHORTAGES = {
    "descriptors": ("""
resource.setrlimit(resource.RLIMIT_NOFILE, (64, resource.getrlimit(resource.RLIMIT_NOFILE)[1]))
take, give = lambda: os.open("/dev/null", os.O_RDONLY), os.close
""", os.strerror(errno.EMFILE)),
    "address space": ("""
pages = int(open("/proc/self/statm").read().split()[0])
resource.setrlimit(resource.RLIMIT_AS, (pages * resource.getpagesize() + (64 << 20), resource.getrlimit(resource.RLIMIT_AS)[1]))
take, give = lambda: mmap.mmap(-1, 1 << 16), lambda block: block.close()
""", ""),
}

# the call made when nothing is left, then again once all is given back
SHORT = """
import mmap, os, resource, sys
import kalvorend as kv
{shortage}
taken = []
try:
    while True:
        taken.append(take())
except OSError:
    pass
print({call}, flush=True)
for each in taken:
    give(each)
del taken
print({call})
"""


# (a mesh's file is opened before its library is asked for, and is what finds no descriptor)
@pytest.mark.parametrize("soname", sorted(set(CALLS) - {"libtinyobjloader.so.2rc10"}))
@pytest.mark.parametrize("shortage", sorted(SHORTAGES))
def test_a_library_that_could_not_be_loaded_for_a_shortage_loads_on_a_later_call(files, soname, shortage):
    if "asan" in os.environ.get("LD_PRELOAD", ""):
        # the undefined-behaviour checks look at each object's type through a pipe, which needs a free descriptor
        pytest.skip("the sanitizers need address space without a limit and free descriptors")
    library, call, function, works, fails = CALLS[soname]
    setup, reason = SHORTAGES[shortage]
    done = subprocess.run([sys.executable, "-c", SHORT.format(shortage=setup, call=call), str(files)], capture_output=True,
                          text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == [fails, works]
    [line] = done.stderr.splitlines()
    assert line.startswith(f"{function}: can't load {library}: ") and line.endswith(reason), line


# the engine's own library behind some of the calls above
ENGINE_LIBRARIES = {"libzip.so.4": "Zip", "libsimdjson.so.14": "Json"}


def ends(data):
    """Where the program headers of a 64-bit library end in its file, and where its last loadable segment does."""
    offset, = struct.unpack_from("<Q", data, 32)
    size, count = struct.unpack_from("<HH", data, 54)
    headers = [struct.unpack_from("<IIQQQQQQ", data, offset + i * size) for i in range(count)]
    return offset + count * size, max(header[2] + header[5] for header in headers if header[0] == 1)


# where a damaged install cut a library short: the loader maps segments past the end of the file
CUTS = {
    "in the middle of its segments": lambda data: ends(data)[1] // 2,
    "after its program headers": lambda data: ends(data)[0],
}


@pytest.mark.skipif(sys.byteorder != "little" or sys.maxsize < 2**32, reason="the cuts are measured in 64-bit little-endian ELF")
@pytest.mark.parametrize("soname", sorted(ENGINE_LIBRARIES))
@pytest.mark.parametrize("cut", sorted(CUTS))
def test_an_engine_library_cut_short_fails_each_call_that_needs_it(tmp_path, files, soname, cut):
    library, call, function, _, fails = CALLS[soname]
    # a copy of the engine's folder, whose library the module loads from the library path first
    engine = Path(os.environ["KALVOREN_ENGINE_LIB"])
    folder = tmp_path / "engine"
    folder.mkdir()
    shutil.copy(engine, folder)
    library_file = folder / f"libKalvoren{ENGINE_LIBRARIES[soname]}.so"
    data = (engine.parent / library_file.name).read_bytes()
    library_file.write_bytes(data[:CUTS[cut](data)])
    done = run(call, folder, files)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == [fails, fails, "finally"]
    reason = f"{library_file}: the file is cut short: its segments end past its {library_file.stat().st_size} bytes"
    assert done.stderr.splitlines() == [f"{function}: can't load {library}: {reason}"] * 2


def dynamic_flags(data):
    """The DT_FLAGS word of a 64-bit little-endian library's dynamic segment (0 without one)."""
    offset, = struct.unpack_from("<Q", data, 32)
    size, count = struct.unpack_from("<HH", data, 54)
    for i in range(count):
        kind, _, place, _, _, length, _, _ = struct.unpack_from("<IIQQQQQQ", data, offset + i * size)
        if kind == 2:  # PT_DYNAMIC
            for at in range(place, place + length, 16):
                tag, value = struct.unpack_from("<qQ", data, at)
                if tag == 0:
                    break
                if tag == 30:  # DT_FLAGS
                    return value
    return 0


@pytest.mark.skipif(sys.byteorder != "little" or sys.maxsize < 2**32, reason="the flags are read from 64-bit little-endian ELF")
def test_nothing_loaded_on_first_use_needs_static_thread_local_storage():
    # A library that is loaded once the program runs finds no static TLS left when it needs some:
    # the module and the engine's libraries keep their thread-local data in the dynamic models.
    engine = Path(os.environ["KALVOREN_ENGINE_LIB"])
    import kalvorend
    files = [Path(kalvorend.__file__), engine, *sorted(engine.parent.glob("libKalvoren?*.so"))]
    assert len(files) > 2
    DF_STATIC_TLS = 0x10
    marked = [file.name for file in files if dynamic_flags(file.read_bytes()) & DF_STATIC_TLS]
    assert marked == []
