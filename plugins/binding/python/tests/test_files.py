"""Files: what loads make of special files (endless devices, pipes, folders) and of memory that runs
out, and saves that never destroy the file that was there.

Loads run in child interpreters that cap the address space they may map (where the sanitizers let
them), so that a load that takes all the memory there is, or ends its process, fails its case
instead of the test run. A child writes a line to its standard error before each case, so that the
engine's log lines, which go there too, fall under the case that wrote them; it writes each case's
outcome to its standard output."""
import errno
import fcntl
import itertools
import json
import os
import pathlib
import pwd
import random
import resource
import select
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zipfile
import zlib

import pytest
from stream_items import (ITEM_READS, NUMBERED_BYTES, assert_every_item_once, ctrl_c_rounds, item_bytes, item_read, read_by_four,
                          waiting_in)

HERE = os.path.abspath(__file__)
FACE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
# the most a load takes from a source without a size, in the children that lower it
BOUND = 8 << 20
ORIGINAL = b"the file that was there\n"


def sanitized():
    return "asan" in os.environ.get("LD_PRELOAD", "")


# ---- the children's side

def cap_memory(room):
    """Lets the process map room bytes more than it maps now (the sanitizers' shadow memory takes
    no cap); None lifts the cap."""
    if sanitized():
        return
    hard = resource.getrlimit(resource.RLIMIT_AS)[1]
    if room is None:
        resource.setrlimit(resource.RLIMIT_AS, (hard, hard))
        return
    pages = int(open("/proc/self/statm").read().split()[0])
    resource.setrlimit(resource.RLIMIT_AS, (pages * resource.getpagesize() + room, hard))


def lower_bound(size):
    """The most a load takes from a source without a size, from now on."""
    import ctypes
    engine = ctypes.CDLL(os.environ["KALVOREN_ENGINE_LIB"])
    engine.kalvoren_unsized_limit.argtypes = [ctypes.c_ulonglong]
    engine.kalvoren_unsized_limit(size)


def status(field):
    with open("/proc/self/status") as lines:
        return next(int(line.split()[1]) << 10 for line in lines if line.startswith(field + ":"))


def measured(name, call):
    """Runs a case between its mark and its outcome: the result and what the resident memory rose
    to above where it was."""
    sys.stderr.write("@@ %s\n" % name)
    sys.stderr.flush()
    start = status("VmRSS")
    with open("/proc/self/clear_refs", "w") as clear:
        clear.write("5")
    result = call()
    print(json.dumps([name, bool(result), status("VmHWM") - start]), flush=True)


def stream(kv, name, opens=True):
    opened = kv.File()
    assert opened.open(name, "rb") == opens
    return opened


def endless_pipe(folder):
    """A pipe whose writer gives zeros to every reader that opens it, for as long as it reads."""
    name = os.path.join(folder, "endless")
    os.mkfifo(name)
    writer = subprocess.Popen(["sh", "-c", 'while :; do cat /dev/zero > "$0"; done', name], stderr=subprocess.DEVNULL)
    return name, writer


# Every loader that reads a file: by name, and from a stream where it takes one.
LOADS = [
    ("Mesh.load", lambda kv, source: kv.Mesh().load(source)),
    ("Mesh.info", lambda kv, source: kv.Mesh().info(source)),
    ("Json.load", lambda kv, source: kv.Json().load(source)),
    ("Xml.load", lambda kv, source: kv.Xml().load(source)),
    ("Image.load", lambda kv, source: kv.Image().load(source)),
    ("Image.info", lambda kv, source: kv.Image().info(source)),
    ("DecoderJPEG.load", lambda kv, source: kv.DecoderJPEG.load(source, kv.Image(), kv.DecoderJPEG.ModeRGBA, kv.Size())),
    ("Font.load", lambda kv, source: kv.Font().load(source)),
    ("Archive.open", lambda kv, source: kv.Archive().open(source)),
]
NAMED_LOADS = LOADS + [("Shader.load", lambda kv, name: kv.Shader().load(kv.Shader.TypeVertex, name))]


def special_child(kind, folder):
    import kalvorend as kv
    lower_bound(BOUND)
    cap_memory(512 << 20)
    writer = None
    if kind == "pipe":
        source, writer = endless_pipe(folder)
    else:
        source = {"zeros": "/dev/zero", "noise": "/dev/urandom", "folder": folder}[kind]
    for name, load in NAMED_LOADS:
        measured(name, lambda: load(kv, source))
    for name, load in LOADS:
        # a folder opens as no file, with its line
        measured(name + " of a stream", lambda: load(kv, stream(kv, source, kind != "folder")))
    if writer is not None:
        writer.kill()
    return 0


# Files that pass through a pipe whole: each is loaded with the bound at its size and one byte
# below, by name and from a stream of a command's output.
PIPED = [
    ("Json", "document.json", lambda kv, source: kv.Json().load(source)),
    ("Xml", "document.xml", lambda kv, source: kv.Xml().load(source)),
    ("OBJ", "scene.obj", lambda kv, source: kv.Mesh().load(source)),
    ("native mesh", "scene.kvm", lambda kv, source: kv.Mesh().load(source)),
    ("Font", "face.ttf", lambda kv, source: kv.Font().load(source)),
    ("Archive", "files.zip", lambda kv, source: kv.Archive().open(source)),
    ("PNG", "picture.png", lambda kv, source: kv.Image().load(source)),
    ("JPEG", "picture.jpg", lambda kv, source: kv.Image().load(source)),
    ("kvi", "picture.kvi", lambda kv, source: kv.Image().load(source)),
    ("JPEG to the decoder", "picture.jpg", lambda kv, source: kv.DecoderJPEG.load(source, kv.Image(), kv.DecoderJPEG.ModeRGBA, kv.Size())),
]


def piped_child(folder):
    import kalvorend as kv
    cap_memory(512 << 20)
    pipe = os.path.join(folder, "pipe")
    os.mkfifo(pipe)
    for kind, file_name, load in PIPED:
        path = os.path.join(folder, file_name)
        size = os.path.getsize(path)
        for bound in (size, size - 1):
            lower_bound(bound)
            writer = subprocess.Popen(["sh", "-c", 'cat "$0" > "$1"', path, pipe], stderr=subprocess.DEVNULL)
            measured("%s through a pipe, bound %d" % (kind, bound - size), lambda: load(kv, pipe))
            writer.wait()
            command = kv.File()
            assert command.popen("cat '%s'" % path, "r") == 1
            measured("%s from a command, bound %d" % (kind, bound - size), lambda: load(kv, command))
            command.close()
    return 0


def endless_png(target):
    """Writes to target (a pipe, or "-" for the standard output) the start of a PNG of 4096 x 4096
    grey pixels whose data never ends: data chunks of stored deflate blocks of zeros, for as long as
    it is read."""
    import struct
    import zlib

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    stored = b"\x00\xff\xff\x00\x00" + bytes(65535)
    start = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4096, 4096, 8, 0, 0, 0, 0)) + chunk(b"IDAT", b"\x78\x01" + stored)
    block = chunk(b"IDAT", stored)
    out = os.open(target, os.O_WRONLY) if target != "-" else 1
    try:
        os.write(out, start)
        while True:
            os.write(out, block)
    except BrokenPipeError:
        return 0


# Loads of an image whose data never ends, by the source it comes from, and whether each succeeds:
# a header is read as from any file.
ENDLESS = [
    ("Image.load", "pipe", False),
    ("Image.load", "stream of the pipe", False),
    ("Image.load", "command", False),
    ("Image.info", "pipe", True),
    ("Image.info", "command", True),
]


def endless_image_child(folder):
    import kalvorend as kv
    lower_bound(BOUND)
    cap_memory(512 << 20)
    pipe = os.path.join(folder, "endless.png")
    os.mkfifo(pipe)
    for call, kind, _ in ENDLESS:
        writer = None
        if kind == "command":
            source = kv.File()
            assert source.popen("'%s' '%s' endless_png -" % (sys.executable, HERE), "r") == 1
        else:
            # a writer for each reader: one that went on would give the next reader the middle of its data
            writer = subprocess.Popen([sys.executable, HERE, "endless_png", pipe])
            source = stream(kv, pipe) if kind == "stream of the pipe" else pipe
        image = kv.Image()
        measured("%s of a %s" % (call, kind), lambda: getattr(image, call.split(".")[1])(source))
        if kind != "pipe":
            source.close()
        if writer is not None:
            writer.wait()
    return 0


def materials_child(folder, cases):
    import kalvorend as kv
    writer = None
    for name, room in json.loads(cases):
        if name == "a pipe":
            library, writer = endless_pipe(folder)
            os.symlink(library, os.path.join(folder, "pipe.mtl"))
        cap_memory(room)
        mesh = kv.Mesh()
        measured(name, lambda: mesh.load(os.path.join(folder, "%s.obj" % name)))
        cap_memory(None)
        print(json.dumps([name, [mesh.getGeometry(g).getNumMaterials() for g in range(mesh.getNumGeometries())]]), flush=True)
    if writer is not None:
        writer.kill()
    return 0


def pressure_child(kind, name, expected):
    """Loads the file under caps of the address space rising from a few MiB until it loads twice:
    each outcome is written with whether the loaded object was complete (the one in the file
    expected) or, for a failed load, empty."""
    import kalvorend as kv
    load, check = PRESSED[kind]
    with open(expected) as text:
        expected = json.load(text)
    # the libraries a load maps on first use are mapped once, and for good, when it first succeeds
    assert load(kv, name)[1]
    room, step, loaded = 0, 256 << 10, 0
    while loaded < 2 and room < (1 << 30):
        cap_memory(room)
        target, result = load(kv, name)
        cap_memory(None)
        print(json.dumps([room, bool(result), check(kv, target, bool(result), expected)]), flush=True)
        loaded += bool(result)
        room += step
    return 0


# ---- loads of special files

@pytest.mark.parametrize("kind", ["zeros", "noise", "pipe", "folder"])
def test_special_files_fail_every_load_cleanly(tmp_path, kind):
    """An endless device, one of noise, a pipe that never ends and a folder: every loader, by name
    and from a stream, fails with a line in the log, takes little memory and leaves its process
    running."""
    done, outcomes, logs = spawn(tmp_path, "special", kind, str(tmp_path))
    assert done.returncode == 0, ended(done, logs)
    assert [outcome[0] for outcome in outcomes] == [name for name, _ in NAMED_LOADS] + [name + " of a stream" for name, _ in LOADS]
    for name, result, grew in outcomes:
        assert not result, name
        assert logs[name].strip(), "%s wrote nothing to the log" % name
        assert grew < 64 << 20, "%s took %d MiB" % (name, grew >> 20)


def test_pipes_carry_files_whole_up_to_the_bound(tmp_path, kv):
    """A pipe is read to its end, up to the bound of a source without a size: a file of the bound's
    size loads through it, by name and as a stream of a command's output; one byte more fails."""
    write_piped_files(kv, tmp_path)
    done, outcomes, logs = spawn(tmp_path, "piped", str(tmp_path))
    assert done.returncode == 0, ended(done, logs)
    assert len(outcomes) == 4 * len(PIPED)
    for name, result, _ in outcomes:
        assert result == name.endswith("bound 0"), (name, logs[name])
        if not result:
            assert "gives more than" in logs[name], (name, logs[name])


def test_an_endless_image_fails_at_the_bound(tmp_path):
    """A PNG whose data never ends, from a pipe, a stream of it or a command's output: the load fails
    once it has read the bound, with one line in the log and little memory; its header alone loads."""
    done, outcomes, logs = spawn(tmp_path, "endless_image", str(tmp_path))
    assert done.returncode == 0, ended(done, logs)
    assert [(name, result) for name, result, _ in outcomes] == [("%s of a %s" % (call, kind), loads) for call, kind, loads in ENDLESS]
    for name, result, grew in outcomes:
        assert grew < 64 << 20, "%s took %d MiB" % (name, grew >> 20)
        if not result:
            assert len(logs[name].splitlines()) == 1 and "gives more than %d bytes" % BOUND in logs[name], (name, logs[name])


def test_an_offset_passes_over_what_comes_first_in_every_source(kv, tmp_path, journal):
    """An image after other bytes loads from its offset in a regular file (which seeks), a pipe and a
    command's output (read and dropped), a file stream and a Blob; an offset past the end fails with
    one line in the log."""
    image = picture(kv)
    assert image.save(str(tmp_path / "picture.png")) == 1
    data = b"x" * 5000 + (tmp_path / "picture.png").read_bytes()
    prefixed = str(tmp_path / "prefixed.png")
    with open(prefixed, "wb") as out:
        out.write(data)
    pipe = str(tmp_path / "pipe")
    os.mkfifo(pipe)

    def blob():
        made = kv.Blob()
        made.write(data)
        made.seek(0)
        return made

    def command():
        made = kv.File()
        assert made.popen("cat '%s'" % prefixed, "r") == 1
        return made
    sources = [("a file", lambda: prefixed), ("a pipe", lambda: pipe), ("a file stream", lambda: stream(kv, prefixed)),
               ("a Blob", blob), ("a command's output", command)]
    for title, source in sources:
        for offset, loads in [(5000, True), (len(data) + 1, False)]:
            writer = subprocess.Popen(["sh", "-c", 'cat "$0" > "$1"', prefixed, pipe]) if title == "a pipe" else None
            journal.clear()
            loaded = kv.Image()
            assert loaded.load(source(), 0, offset) == loads, (title, offset)
            logged = [entry for entry in journal.entries() if entry.startswith("Log::printf(")]
            if writer is not None:
                writer.wait(timeout=60)
            if loads:
                assert loaded.compare(image) == 0 and not logged, (title, logged)
            else:
                assert len(logged) == 1 and "ends before the offset %d" % (len(data) + 1) in logged[0], (title, logged)


def write_piped_files(kv, folder):
    document = {"items": [{"id": i, "name": "item %d" % i} for i in range(200)]}
    (folder / "document.json").write_text(json.dumps(document))
    (folder / "document.xml").write_text("<items>%s</items>" % "".join('<item id="%d"/>' % i for i in range(200)))
    (folder / "scene.obj").write_text(grid_obj(12, normals=False))
    scene = kv.Mesh()
    assert scene.load(str(folder / "scene.obj")) == 1 and scene.save(str(folder / "scene.kvm")) == 1
    (folder / "face.ttf").write_bytes(open(FACE, "rb").read())
    with zipfile.ZipFile(folder / "files.zip", "w") as archive:
        archive.writestr("a.txt", "a member\n" * 100)
    image = picture(kv)
    for name in ("picture.png", "picture.kvi"):
        assert image.save(str(folder / name)) == 1
    assert image.save(str(folder / "picture.jpg"), 0, 90) == 1


# ---- material libraries

# (case, what its library line names, the room the load has, whether it loads, its materials); the
# sanitizers' shadow memory takes no cap of the address space
LIBRARIES = [
    ("a library", "plain.mtl", 256 << 20, True, [1]),
    ("a missing library", "missing.mtl", 256 << 20, True, [0]),
    ("a device", "../" * 16 + "dev/zero", 256 << 20, True, [0]),
    ("a pipe", "pipe.mtl", 256 << 20, True, [0]),
] + [("too many materials for the memory", "many.mtl", 48 << 20, False, [])] * (not sanitized())


def test_material_libraries_are_read_only_from_regular_files(tmp_path):
    """A library line may name a device or a pipe (also by a path that climbs out of the folder):
    only a regular file is read, one that is not there leaves its materials out with a warning,
    and a library that there is no memory for fails the load instead of leaving them out."""
    (tmp_path / "plain.mtl").write_text("newmtl red\nKd 1 0 0\n")
    (tmp_path / "many.mtl").write_text("".join("newmtl m%d\nKd 1 0 0\n" % i for i in range(100000)))
    for name, library, _, _, _ in LIBRARIES:
        used = "red" if library == "plain.mtl" else "m0"
        (tmp_path / ("%s.obj" % name)).write_text("mtllib %s\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl %s\nf 1 2 3\n" % (library, used))
    done, outcomes, logs = spawn(tmp_path, "materials", str(tmp_path), json.dumps([[name, room] for name, _, room, _, _ in LIBRARIES]))
    assert done.returncode == 0, ended(done, logs)
    loads = [outcome for outcome in outcomes if len(outcome) == 3]
    materials = dict(outcome for outcome in outcomes if len(outcome) == 2)
    for (name, library, _, loads_, counts), (_, result, grew) in zip(LIBRARIES, loads):
        assert (result, materials[name]) == (loads_, counts), (name, logs[name])
        assert grew < 64 << 20, "%s took %d MiB" % (name, grew >> 20)
        if counts == [0]:
            assert "Mesh: can't open" in logs[name], (name, logs[name])
        if not loads_:
            assert logs[name].strip(), "%s wrote nothing to the log" % name


# ---- loads that run out of memory

def grid_obj(n, normals=True):
    """An n x n grid of vertices with texture coordinates (and normals), as triangles."""
    lines = ["v %d %d %g" % (x, y, (x * 7 + y * 3) % 5 * 0.1) for y in range(n) for x in range(n)]
    lines += ["vt %g %g" % (x / n, y / n) for y in range(n) for x in range(n)]
    if normals:
        lines += ["vn 0 0 1"] * (n * n)
    for y in range(n - 1):
        for x in range(n - 1):
            a = y * n + x + 1
            corners = [(a, a + 1, a + n + 1), (a, a + n + 1, a + n)]
            for triangle in corners:
                lines.append("f " + " ".join("%d/%d/%d" % (c, c, c) if normals else "%d/%d" % (c, c) for c in triangle))
    return "\n".join(lines) + "\n"


def complete_mesh(kv, mesh, loaded, expected):
    if not loaded:
        return mesh.getNumGeometries() == 0
    geometry = mesh.getGeometry(0)
    found = []
    for name in ("TypePosition", "TypeNormal", "TypeTexCoord"):
        attribute = geometry.getAttribute(getattr(kv.MeshAttribute, name))
        found.append([attribute.getSize(), attribute.getIndices().getSize()] if attribute else None)
    return mesh.getNumGeometries() == 1 and found == expected


def complete_document(kv, document, loaded, expected):
    return json.loads(document.getData()) == expected if loaded else document.getNumChildren() == 0


def load_mesh(kv, name):
    mesh = kv.Mesh()
    return mesh, mesh.load(name)


def load_document(kv, name):
    document = kv.Json()
    return document, document.load(name)


PRESSED = {
    "OBJ": (load_mesh, complete_mesh),
    "native mesh": (load_mesh, complete_mesh),
    "Json": (load_document, complete_document),
}


@pytest.mark.skipif(sanitized(), reason="the sanitizers' shadow memory takes no cap of the address space")
@pytest.mark.parametrize("kind", list(PRESSED))
def test_loads_under_memory_pressure_give_all_or_nothing(tmp_path, kv, kind):
    """Under every cap of the address space, from one that fails the load to one that lets it
    through: a load reports success only with all of its data, and one that fails leaves the
    object empty."""
    n = 200
    obj = str(tmp_path / "grid.obj")
    with open(obj, "w") as text:
        text.write(grid_obj(n))
    mesh = kv.Mesh()
    assert mesh.load(obj) == 1
    corners = (n - 1) * (n - 1) * 6
    files = {"OBJ": obj, "native mesh": str(tmp_path / "grid.kvm"), "Json": str(tmp_path / "grid.json")}
    assert mesh.save(files["native mesh"]) == 1
    document = {"points": [[x, y, x * y] for y in range(n) for x in range(n)]}
    with open(files["Json"], "w") as text:
        json.dump(document, text)
    with open(tmp_path / "expected.json", "w") as text:
        json.dump(document if kind == "Json" else [[n * n, corners]] * 3, text)
    done, outcomes, logs = spawn(tmp_path, "pressure", kind, files[kind], str(tmp_path / "expected.json"))
    assert done.returncode == 0, ended(done, logs)
    assert any(not loaded for _, loaded, _ in outcomes) and any(loaded for _, loaded, _ in outcomes), outcomes
    wrong = [(room >> 10, loaded) for room, loaded, complete in outcomes if not complete]
    assert not wrong, "KiB of room and the result of loads that were not whole or not empty: %s" % wrong


def test_image_mipmaps_that_cannot_be_made_fail_the_load(tmp_path, kv, engine):
    """An image loaded with its mipmaps, whose mipmaps find no memory: the load fails and leaves
    the image as it was."""
    name = str(tmp_path / "picture.png")
    picture = kv.Image()
    assert picture.create2D(kv.FormatRGBAu8n, 256, 256) == 1 and picture.save(name) == 1
    for limit, loads in [(256 * 256 * 4, False), (256 * 256 * 4 * 2, True)]:
        image = kv.Image()
        assert image.create2D(kv.FormatRu8n, 2, 2) == 1
        with engine.allocation_limit(limit):
            result = image.load(name, kv.Image.FlagMipmaps)
        assert (result, image.width, image.mipmaps) == ((1, 256, 9) if loads else (0, 2, 1)), limit


# ---- saves

def document_json(kv, large=False):
    document = kv.Json()
    assert document.create(json.dumps({"values": list(range(20000 if large else 400))})) == 1
    return document


def document_xml(kv, large=False):
    document = kv.Xml()
    assert document.create("<values>%s</values>" % "".join("<value>%d</value>" % i for i in range(5000 if large else 100))) == 1
    return document


def picture(kv, large=False):
    side = 256 if large else 32
    image = kv.Image()
    assert image.create2D(kv.FormatRGBu8n, side, side) == 1
    import numpy as np
    np.asarray(image)[...] = np.random.default_rng(5).integers(0, 256, (side, side, 3), dtype=np.uint8)
    return image


def scene(kv, folder, large=False):
    path = os.path.join(folder, "grid.obj")
    with open(path, "w") as text:
        text.write("mtllib grid.mtl\n" + grid_obj(60 if large else 6) + "usemtl red\nf 1 2 3\nusemtl blue\nf 2 3 4\nusemtl green\nf 3 4 5\n")
    with open(os.path.join(folder, "grid.mtl"), "w") as text:
        text.write("newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\nnewmtl green\nKd 0 1 0\n")
    mesh = kv.Mesh()
    assert mesh.load(path) == 1
    return mesh


# (case, the file it saves, and the other files a save of it writes)
SAVERS = [
    ("Json.save", "document.json", []),
    ("Xml.save", "document.xml", []),
    ("Image.save PNG", "picture.png", []),
    ("Image.save PPM", "picture.ppm", []),
    ("Image.save kvi", "picture.kvi", []),
    ("Mesh.save OBJ", "scene.obj", ["scene.mtl"]),
    ("Mesh.save native", "scene.kvm", []),
]


def saved_object(kv, case, folder, large=False):
    """The object that a case saves: one whose files take a few KiB, or, large, more than 64 KiB
    (the OBJ's material library stays small)."""
    maker = {"Json": document_json, "Xml": document_xml, "Image": picture}.get(case.split(".")[0])
    return maker(kv, large) if maker else scene(kv, folder, large)


def fsize_child(folder):
    import kalvorend as kv
    made = [saved_object(kv, case, os.path.join(folder, "sources")) for case, _, _ in SAVERS]
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (200, resource.getrlimit(resource.RLIMIT_FSIZE)[1]))
    for (case, name, _), saved in zip(SAVERS, made):
        measured(case, lambda: saved.save(os.path.join(folder, "saved", name)))
    return 0


def test_a_save_that_fails_leaves_the_file_that_was_there(tmp_path):
    """Writes that fail part way (here at a file size limit of 200 bytes): each save fails with a
    line in the log, the files that were there keep every byte, and nothing is left beside them."""
    (tmp_path / "sources").mkdir()
    saved = tmp_path / "saved"
    saved.mkdir()
    for _, name, others in SAVERS:
        for each in [name] + others:
            (saved / each).write_bytes(ORIGINAL)
    done, outcomes, logs = spawn(tmp_path, "fsize", str(tmp_path))
    assert done.returncode == 0, ended(done, logs)
    assert [case for case, _, _ in outcomes] == [case for case, _, _ in SAVERS]
    for case, result, _ in outcomes:
        assert not result, case
        assert logs[case].strip(), "%s wrote nothing to the log" % case
    assert {path.name: path.read_bytes() for path in saved.iterdir()} == {
        each: ORIGINAL for _, name, others in SAVERS for each in [name] + others}


@pytest.fixture
def saving(kv, tmp_path):
    """Saves a case's object to a path, and gives what the same save writes to a new file of the
    same name elsewhere."""
    sources = tmp_path / "sources"
    sources.mkdir()

    def save(case, path, large=False):
        return saved_object(kv, case, str(sources), large).save(str(path))

    def reference(case, name, large=False):
        folder = tmp_path / ("reference-large" if large else "reference")
        folder.mkdir(exist_ok=True)
        assert save(case, folder / name, large) == 1
        return (folder / name).read_bytes()
    return save, reference


@pytest.mark.parametrize("case, name, others", SAVERS, ids=[case for case, _, _ in SAVERS])
def test_a_save_keeps_permissions_and_writes_through_links(tmp_path, saving, case, name, others):
    """A save over a file keeps its permissions; a new file gets what the umask leaves, also under
    the longest name a folder takes; a save through a symbolic link keeps the link and replaces the
    file it names (one that names no file yet makes it); nothing is left beside them."""
    save, reference = saving
    expected = reference(case, name)
    folder = tmp_path / "saved"
    folder.mkdir()
    kept = folder / name
    kept.write_bytes(ORIGINAL)
    kept.chmod(0o604)
    assert save(case, kept) == 1 and kept.read_bytes() == expected
    assert stat.S_IMODE(kept.stat().st_mode) == 0o604
    umask = os.umask(0o027)
    try:
        fresh = folder / "fresh" / name
        fresh.parent.mkdir()
        assert save(case, fresh) == 1 and stat.S_IMODE(fresh.stat().st_mode) == 0o640
    finally:
        os.umask(umask)
    longest = folder / "longest" / ("n" * (255 - len(name)) + name)
    longest.parent.mkdir()
    assert save(case, longest) == 1 and len(list(longest.parent.iterdir())) == 1 + len(others)
    real = tmp_path / "real"
    real.mkdir()
    (real / name).write_bytes(ORIGINAL)
    for link_folder, target in [(folder / "link", "../../real/" + name), (folder / "dangling", "../../real/new-" + name)]:
        link_folder.mkdir()
        os.symlink(target, link_folder / name)
        assert save(case, link_folder / name) == 1
        assert os.readlink(link_folder / name) == target
        assert (link_folder / name).read_bytes() == expected
    assert sorted(path.name for path in real.iterdir()) == sorted([name, "new-" + name])
    assert sorted(path.name for path in folder.iterdir()) == sorted([name, "fresh", "longest", "link", "dangling"] + others)


@pytest.mark.parametrize("case, name, others", SAVERS, ids=[case for case, _, _ in SAVERS])
def test_a_save_to_a_pipe_writes_it_directly(tmp_path, saving, case, name, others):
    """A target that is no regular file (here a pipe) takes the bytes as they are written."""
    save, reference = saving
    expected = reference(case, name)
    folder = tmp_path / "saved"
    folder.mkdir()
    os.mkfifo(folder / name)
    received = tmp_path / "received"
    with open(received, "wb") as out:
        reader = subprocess.Popen(["cat", str(folder / name)], stdout=out)
        assert save(case, folder / name) == 1
        assert reader.wait(timeout=60) == 0
    assert received.read_bytes() == expected
    assert stat.S_ISFIFO(os.stat(folder / name).st_mode)
    assert sorted(path.name for path in folder.iterdir()) == sorted([name] + others)


# ---- saves in place, where the folder takes no new file

LIMIT = 64 << 10
# the old files under the limit: one longer than the limit and shorter than any large saved file
# (the room for the new one can't be reserved), one longer than all (the room is there, but writes
# past the limit would fail)
OLD_SIZES = {"growing": LIMIT + 4096, "inside": 4 << 20}


def unprivileged():
    """Drops root's privileges for nobody's, whom a folder's mode stops; the process stays dumpable,
    so that it may still write its own files in /proc."""
    if os.geteuid() != 0:
        return
    import ctypes
    nobody = pwd.getpwnam("nobody")
    os.setgroups([])
    os.setgid(nobody.pw_gid)
    os.setuid(nobody.pw_uid)
    PR_SET_DUMPABLE = 4
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_DUMPABLE, 1, 0, 0, 0)


def in_place_child(root, limit, folders):
    import kalvorend as kv
    made = [saved_object(kv, case, os.path.join(root, "sources"), large=True) for case, _, _ in SAVERS]
    # the libraries a save loads on first use are loaded while the build folder may still be read:
    # nobody may not reach it (a checkout in a folder of root's own)
    for (case, name, _), saved in zip(SAVERS, made):
        assert saved.save(os.path.join(root, "sources", "first-" + name)) == 1, case
    unprivileged()
    if int(limit):
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (int(limit), resource.getrlimit(resource.RLIMIT_FSIZE)[1]))
    for folder in json.loads(folders):
        for (case, name, _), saved in zip(SAVERS, made):
            measured("%s in %s" % (case, folder), lambda: saved.save(os.path.join(root, folder, name)))
    return 0


def reachable(path):
    """Whether every folder down to path lets other users through."""
    return all(os.stat(up).st_mode & stat.S_IXOTH for up in [path, *path.parents])


@pytest.fixture
def closed_folders(tmp_path):
    """Runs the child that saves large objects in place (with a file size limit, 0 for none) into
    folders of a scratch folder that take no new file from it: 0555, and the child saves as nobody
    where the tests run as root (whom no mode stops), once the files there are nobody's. Gives the
    scratch folder (one of the test's own where nobody can't reach tmp_path) and the function."""
    own = os.geteuid() == 0 and not reachable(tmp_path)
    if own:
        root = pathlib.Path(tempfile.mkdtemp())
        root.chmod(0o755)
    else:
        root = tmp_path / "in place"
        root.mkdir()
    (root / "sources").mkdir()
    closed = []

    def run(folders, limit):
        for folder in folders:
            if os.geteuid() == 0:
                nobody = pwd.getpwnam("nobody")
                for each in folder.iterdir():
                    os.chown(each, nobody.pw_uid, nobody.pw_gid)
            folder.chmod(0o555)
            closed.append(folder)
        return spawn(root, "in-place", str(root), str(limit), json.dumps([folder.name for folder in folders]))
    yield root, run
    for folder in closed:
        folder.chmod(0o755)
    if own:
        shutil.rmtree(root)


def old_bytes(size):
    return (ORIGINAL * (size // len(ORIGINAL) + 1))[:size]


def test_a_save_in_place_that_fails_leaves_the_file_that_was_there(closed_folders):
    """Where the folder takes no new file, a writable target is written in place. Under a file size
    limit of 64 KiB that each new file passes, over files longer than the limit, shorter than the new
    one or longer: each save fails with a line in the log, and the files that were there (the OBJ's
    material library too) keep every byte, nothing beside them."""
    root, run = closed_folders
    folders = []
    for folder_name, size in OLD_SIZES.items():
        folder = root / folder_name
        folder.mkdir()
        for _, name, others in SAVERS:
            for each in [name] + others:
                (folder / each).write_bytes(old_bytes(size))
        folders.append(folder)
    done, outcomes, logs = run(folders, LIMIT)
    assert done.returncode == 0, ended(done, logs)
    assert [case for case, _, _ in outcomes] == ["%s in %s" % (case, folder) for folder in OLD_SIZES for case, _, _ in SAVERS]
    for case, result, _ in outcomes:
        assert not result, case
        assert "can't reserve room for" in logs[case] and "File too large" in logs[case], (case, logs[case])
    for folder, size in zip(folders, OLD_SIZES.values()):
        assert {path.name: path.read_bytes() == old_bytes(size) for path in folder.iterdir()} == {
            each: True for _, name, others in SAVERS for each in [name] + others}, folder.name


def test_a_save_in_place_writes_what_a_save_writes(closed_folders, saving, tmp_path):
    """Without a limit, a save in place over a file longer than the new one and over a shorter one
    leaves exactly what a save to a new file writes (the OBJ's material library too), the file keeps
    its permissions, and nothing is left beside it."""
    root, run = closed_folders
    save, reference = saving
    expected = {}
    for case, name, others in SAVERS:
        reference(case, name, large=True)
        expected.update({each: (tmp_path / "reference-large" / each).read_bytes() for each in [name] + others})
    folders = [root / "longer", root / "shorter"]
    for folder in folders:
        folder.mkdir()
        for each, new in expected.items():
            (folder / each).write_bytes(old_bytes(len(new) * 2 + 100 if folder.name == "longer" else len(new) // 2))
            (folder / each).chmod(0o604)
    done, outcomes, logs = run(folders, 0)
    assert done.returncode == 0, ended(done, logs)
    assert [(case, result) for case, result, _ in outcomes] == [
        ("%s in %s" % (case, folder.name), True) for folder in folders for case, _, _ in SAVERS]
    for folder in folders:
        assert {path.name: path.read_bytes() == expected[path.name] for path in folder.iterdir()} == {
            each: True for each in expected}, folder.name
        assert {stat.S_IMODE(path.stat().st_mode) for path in folder.iterdir()} == {0o604}


def sticky_child(root):
    import kalvorend as kv
    mesh = scene(kv, os.path.join(root, "sources"))
    unprivileged()
    measured("Mesh.save OBJ", lambda: mesh.save(os.path.join(root, "shared", "m.obj")))
    return 0


def test_a_mesh_save_that_fails_leaves_its_materials_too(tmp_path):
    """In a folder where anyone makes files but only their owners replace them (1777), nobody saves
    a mesh over root's m.obj (mode 0666), beside an m.mtl of nobody's own: the OBJ can't take its
    file's place, so the save fails with one line in the log, and both files keep every byte."""
    if os.geteuid() != 0:
        pytest.skip("the OBJ must be another user's: runs as root, saving as nobody")
    own = not reachable(tmp_path)
    root = pathlib.Path(tempfile.mkdtemp()) if own else tmp_path
    try:
        root.chmod(0o755)
        (root / "sources").mkdir()
        shared = root / "shared"
        shared.mkdir()
        shared.chmod(0o1777)
        for name in ("m.obj", "m.mtl"):
            (shared / name).write_bytes(ORIGINAL)
        (shared / "m.obj").chmod(0o666)
        nobody = pwd.getpwnam("nobody")
        os.chown(shared / "m.mtl", nobody.pw_uid, nobody.pw_gid)
        done, outcomes, logs = spawn(root, "sticky", str(root))
        assert done.returncode == 0, ended(done, logs)
        assert [(case, result) for case, result, _ in outcomes] == [("Mesh.save OBJ", False)]
        lines = logs["Mesh.save OBJ"].splitlines()
        assert lines == ['Mesh::save(): can\'t replace "%s": Operation not permitted' % (shared / "m.obj")], lines
        assert {path.name: path.read_bytes() for path in shared.iterdir()} == {"m.obj": ORIGINAL, "m.mtl": ORIGINAL}
    finally:
        if own:
            shutil.rmtree(root)


# ---- lines

# lines empty, with a carriage return, with a NUL, longer than a block of the reader's, and a last one without its end
LINED = b"first\n\nsecond\r\nwith\0nul\n" + b"x" * 200 + b"\n" + b"y" * 70000 + b"\n" + b"last without end"
LINED_LINES = ["first", "", "second", "with\0nul", "x" * 200, "y" * 70000, "last without end"]


def blob_lined(kv, path):
    """A Blob of the bytes of the file."""
    blob = kv.Blob()
    blob.write(pathlib.Path(path).read_bytes())
    blob.seek(0)
    return blob


# Streams of every kind over LINED: (kind, the stream given the file that holds it, whether it tells where it stands)
LINED_STREAMS = [
    ("File", lambda kv, path: stream(kv, path), True),
    ("File read and written", lambda kv, path: (lambda file: (file.open(path, "r+b"), file)[1])(kv.File()), True),
    ("File of a command", lambda kv, path: (lambda file: (file.popen("cat '%s'" % path, "r"), file)[1])(kv.File()), False),
    ("Blob", blob_lined, True),
    ("Source", lambda kv, path: (lambda source: (source.open(path), source)[1])(kv.Source()), True),
]


@pytest.mark.parametrize("kind", [row[0] for row in LINED_STREAMS])
def test_lines_read_alike_from_every_kind_of_stream(kv, tmp_path, kind):
    """gets gives each line without its end (a carriage return before it too), NULs and long lines whole, the last
    line without a line feed, then nothing; a read after a line starts where the line ended."""
    path = tmp_path / "lined.txt"
    path.write_bytes(LINED)
    make, tells = next(row[1:] for row in LINED_STREAMS if row[0] == kind)
    lines, status = [], [True]
    opened = make(kv, str(path))
    while (line := opened.gets(status)) or status[0]:
        lines.append(line)
        assert status == [True]
        if tells:
            assert opened.tell() == min(sum(len(raw) + 1 for raw in LINED.split(b"\n")[:len(lines)]), len(LINED))
    assert lines == LINED_LINES and status == [False]
    again = make(kv, str(path))
    assert again.gets() == "first"
    rest = bytearray(6)
    assert again.read(rest) == 6 and rest == b"\nsecon"
    assert again.gets() == "d"


def edged_bytes():
    """Lines whose ends fall on every edge of 4 KiB up to 256 KiB, where the reads of a file end and begin: a carriage
    return just before the edge and its line feed just after it, or a line feed just before it. Between the edges,
    lines of 239, 240 and 241 bytes, two-byte characters, a NUL, a lone carriage return and a line of one byte."""
    fillers = [b"x" * 239, b"y" * 240, b"z" * 241, "\u00e9".encode() * 150, b"a\0b\rc", b"q", b""]
    data = bytearray()
    for k in range(1, 65):
        edge = k * 4096
        for filler in fillers:
            data += filler + b"\n"
        data += b"p" * (edge - len(data) - 1) + (b"\r\n" if k % 2 else b"\n")
    return bytes(data + b"last without end")


def lines_of(data):
    """The lines that gets gives of the bytes: without their line feed, and a carriage return before it."""
    return [(raw[:-1] if raw.endswith(b"\r") else raw).decode() for raw in data.split(b"\n")]


@pytest.mark.parametrize("kind", [row[0] for row in LINED_STREAMS])
def test_lines_whose_ends_straddle_the_reads_of_a_stream_read_whole(kv, tmp_path, kind):
    """A line whose carriage return ends one read of the stream and whose line feed begins the next loses both, one
    whose line feed ends a read is whole, and the position after each line is just past its line feed."""
    data = edged_bytes()
    path = tmp_path / "edged.txt"
    path.write_bytes(data)
    make, tells = next(row[1:] for row in LINED_STREAMS if row[0] == kind)
    opened = make(kv, str(path))
    ends = list(itertools.accumulate(len(raw) + 1 for raw in data.split(b"\n")))
    lines, status = [], [True]
    while (line := opened.gets(status)) or status[0]:
        if tells:
            assert opened.tell() == min(ends[len(lines)], len(data)), len(lines)
        lines.append(line)
    assert lines == lines_of(data)


# Reads and writes of one file in turn, each with what Python's file of the same bytes gives: (step, its argument)
TURNS = [("write", b"one\ntwo\nthree\nfour\nfive\n"), ("seek", 0), ("gets", None), ("write", b"TWO\n"), ("gets", None),
         ("seek", 0), ("gets", None), ("gets", None), ("read", 3), ("gets", None), ("write", b"5"), ("seek", 0),
         ("gets", None), ("gets", None), ("gets", None), ("gets", None), ("gets", None), ("gets", None)]


def test_lines_read_between_writes_are_those_that_python_reads(kv, tmp_path):
    """A file read and written in turn gives the lines that Python's own file gives after the same writes, seeks and
    reads: a line read after a write starts where the write ended."""
    ours, theirs = kv.File(), open(tmp_path / "python.txt", "w+b")
    assert ours.open(str(tmp_path / "ours.txt"), "w+b") == 1
    for step, argument in TURNS:
        if step == "write":
            assert (ours.write(argument), theirs.write(argument)) == (len(argument), len(argument))
        elif step == "seek":
            assert ours.seek(argument) and theirs.seek(argument) == argument
        elif step == "read":
            got = bytearray(argument)
            assert ours.read(got) == argument and bytes(got) == theirs.read(argument)
        else:
            assert ours.gets() == theirs.readline().rstrip(b"\n").decode(), step
        assert ours.tell() == theirs.tell(), step
    theirs.close()
    ours.close()
    assert (tmp_path / "ours.txt").read_bytes() == (tmp_path / "python.txt").read_bytes()


# The modes of an open by name: (the File's mode, the same mode of Python's open)
NAMED_MODES = [("rb", "rb"), ("r+b", "r+b"), ("wb", "wb"), ("w+b", "w+b"), ("ab", "ab"), ("a+b", "a+b"), ("a", "ab"), ("a+", "a+b")]


def opened_by_name(stream, mode, read, path):
    """Where a stream opened by name in the mode starts, what a read of 3 bytes gives (where it reads: read(stream,
    buffer) gives the count) and a write of X (where it writes), where it stands then, and the file after its close."""
    steps = [stream.tell()]
    if mode[0] == "r" or "+" in mode:
        got = bytearray(3)
        steps.append(bytes(got[:read(stream, got)]))
    if mode[0] != "r" or "+" in mode:
        steps.append(stream.write(b"X"))
    steps.append(stream.tell())
    stream.close()
    return steps + [path.read_bytes()]


@pytest.mark.parametrize("mode, peer", NAMED_MODES)
def test_an_open_by_name_starts_where_pythons_open_starts(kv, tmp_path, mode, peer):
    """A File opened by name starts where Python's open of the name in the same mode starts ("a+" at the end, as the
    open of a caller's descriptor does too), and reads and writes there as it does."""
    ours, theirs = tmp_path / "ours", tmp_path / "theirs"
    for path in (ours, theirs):
        path.write_bytes(b"0123456789")
    stream = kv.File()
    assert stream.open(str(ours), mode) == 1
    got = opened_by_name(stream, mode, lambda stream, buffer: stream.read(buffer), ours)
    assert got == opened_by_name(open(theirs, peer), peer, lambda stream, buffer: stream.readinto(buffer), theirs)


# What a Source that read a line of a file opens next: (case, the open given the source and the folder, the lines
# that it reads then)
SOURCE_REOPENS = [
    ("another file", lambda source, folder: source.open(os.path.join(folder, "second.txt")), ["second one", "second two"]),
    ("bytes in memory", lambda source, folder: in_memory(source, b"memory one\nmemory two\n"), ["memory one", "memory two"]),
    ("a pipe", lambda source, folder: source.open(fed_pipe(folder, b"piped one\npiped two\n")), ["piped one", "piped two"]),
    ("nothing", lambda source, folder: source.close(), []),
]
def in_memory(source, data):
    """Opens the source over a copy of the bytes."""
    import ctypes
    held = ctypes.create_string_buffer(data, len(data))
    source.setData(ctypes.addressof(held), len(data))


@pytest.mark.parametrize("case", [row[0] for row in SOURCE_REOPENS])
def test_a_source_reads_the_lines_of_what_it_opened_last(kv, tmp_path, case):
    """A Source that read a line of a file and then opens something else (or is closed) reads the lines of that, and
    none more of the file."""
    (tmp_path / "first.txt").write_bytes(b"first one\nfirst two\n")
    (tmp_path / "second.txt").write_bytes(b"second one\nsecond two\n")
    source = kv.Source()
    assert source.open(str(tmp_path / "first.txt")) == 1
    assert source.gets() == "first one"
    reopen, expected = next(row[1:] for row in SOURCE_REOPENS if row[0] == case)
    reopen(source, str(tmp_path))
    lines, status = [], [True]
    while (line := source.gets(status)) or status[0]:
        lines.append(line)
    assert lines == expected


# ---- Items read by several threads of one stream

# Streams of the numbered lines as items: (kind, the stream opened given the kind module, the folder and the items'
# bytes). A pipe's writer is a thread of the script.
ITEM_STREAMS = [
    ("Source of a pipe", lambda kv, folder, data: opened_source(kv, fed_pipe(folder, data))),
    ("File of a pipe", lambda kv, folder, data: opened_file(kv, fed_pipe(folder, data), "rb")),
    ("Source of a file", lambda kv, folder, data: opened_source(kv, numbered_file(folder, data))),
    ("File of a file", lambda kv, folder, data: opened_file(kv, numbered_file(folder, data), "rb")),
    ("Blob", lambda kv, folder, data: blob_of(kv, data)),
    ("Archive member", lambda kv, folder, data: archive_member(kv, folder, data)),
]


def blob_of(kv, data):
    blob = kv.Blob()
    assert blob.write(data) == len(data) and blob.seek(0) == 1
    return blob


def archive_member(kv, folder, data):
    path = os.path.join(folder, "items.zip")
    with zipfile.ZipFile(path, "w") as archive:
        archive.writestr("items", data)
    archive = kv.Archive()
    assert archive.open(path) == 1
    return archive.openFile("items")


def fed_pipe(folder, data):
    path = os.path.join(folder, "numbered")
    os.mkfifo(path)

    def feed():
        with open(path, "wb") as end:
            end.write(data)
    threading.Thread(target=feed, daemon=True).start()
    return path


def numbered_file(folder, data):
    path = os.path.join(folder, "numbered")
    pathlib.Path(path).write_bytes(data)
    return path


def opened_source(kv, name):
    source = kv.Source()
    assert source.open(name) == 1
    return source


@pytest.mark.parametrize("kind", [row[0] for row in ITEM_STREAMS])
@pytest.mark.parametrize("read", [row[0] for row in ITEM_READS])
def test_threads_that_read_one_stream_each_get_whole_items(kv, tmp_path, kind, read):
    """Four threads read items of one stream to its end: each item comes whole to one of them, so that together
    they read every line once and no line that was never written."""
    stream = next(row[1] for row in ITEM_STREAMS if row[0] == kind)(kv, str(tmp_path), item_bytes(kv, read))
    assert_every_item_once(read_by_four(stream, item_read(read)))


def string_with_length(stream):
    status = []
    text = stream.readString(status)
    return text.encode() if status[0] else None


# Items with a size, larger and smaller than any block that a stream reads through (a pipe's bytes read ahead, stdio's,
# a codec's)
SIZED_ITEMS = [b"first", "".join("%d," % number for number in range(60000)).encode(), b"", b"after the large one"]
# The reads of an item with a size: (read, the call given the stream and the largest size, which gives the item's bytes
# or None)
SIZED_READS = [
    ("readString with a length", lambda stream, size: string_with_length(stream)),
    ("readZip", lambda stream, size: (lambda out: bytes(out[:stream.readZip(out)]))(bytearray(size))),
    ("readLz4", lambda stream, size: (lambda out: bytes(out[:stream.readLz4(out)]))(bytearray(size))),
]


@pytest.mark.parametrize("kind", [row[0] for row in ITEM_STREAMS])
@pytest.mark.parametrize("read", [row[0] for row in SIZED_READS])
def test_items_with_a_size_come_whole_whatever_their_size(kv, tmp_path, kind, read):
    """An item larger than any block that the stream reads through comes whole, and each item ends where the next
    begins; after the last, the read finds none."""
    data = item_bytes(kv, read, SIZED_ITEMS)
    stream = next(row[1] for row in ITEM_STREAMS if row[0] == kind)(kv, str(tmp_path), data + b"\x2a")
    call = next(row[1] for row in SIZED_READS if row[0] == read)
    # an empty block reads as a broken one: 0 bytes
    assert [call(stream, len(SIZED_ITEMS[1])) for _ in SIZED_ITEMS] == [item or (b"" if "Zip" in read or "Lz4" in read else item)
                                                                         for item in SIZED_ITEMS]
    assert stream.readu8() == 0x2a


# (read, its header's size)
HEADERS = [("readString with a length", 4), ("readZip", 8), ("readLz4", 12)]


@pytest.mark.parametrize("kind, taken", [("Blob", "header"), ("Archive member", "header"), ("File of a file", "all"),
                                         ("Source of a file", "all")])
@pytest.mark.parametrize("read, header", HEADERS)
def test_a_size_past_the_end_takes_the_header_of_a_stream_in_memory(kv, tmp_path, kind, taken, read, header):
    """An item whose header gives more bytes than the stream holds is no item. A stream in memory, which sees all it
    holds at once, takes its header alone; a file takes what it holds, as it finds the end only there."""
    whole = item_bytes(kv, read, [b"an item cut short at the end of its stream"])
    stream = next(row[1] for row in ITEM_STREAMS if row[0] == kind)(kv, str(tmp_path), whole[:-3])
    assert next(row[1] for row in SIZED_READS if row[0] == read)(stream, 100) in (None, b"")
    assert stream.tell() == (header if taken == "header" else len(whole) - 3)


# The writers of one pipe: Files of their own over it, each opened by name or over the descriptor, and Python's own
# writes to it (line, what puts a line to the pipe).
PIPE_WRITERS = [
    ("Files opened by name", lambda kv, path, fd: (lambda stream: (stream.open(path, "wb"), stream)[1])(kv.File()),
     lambda writer, line: writer.puts(line)),
    ("Files over the descriptor", lambda kv, path, fd: (lambda stream: (stream.open(fd, "pipe", "wb"), stream)[1])(kv.File()),
     lambda writer, line: writer.puts(line)),
    ("Python's writes", lambda kv, path, fd: fd, lambda writer, line: os.write(writer, (line + "\n").encode()) > 0),
]


# How a File writes one line as an item of its parts: (case, the call)
LINE_WRITES = [
    ("puts", lambda writer, line: writer.puts(line)),
    ("writeString up to a line feed", lambda writer, line: writer.writeString(line, 10)),
]


@pytest.mark.parametrize("other", [row[0] for row in PIPE_WRITERS])
@pytest.mark.parametrize("how", [row[0] for row in LINE_WRITES])
def test_lines_that_several_writers_put_to_one_pipe_arrive_whole(kv, tmp_path, other, how):
    """Two Files and another writer put lines to one pipe at once: each line arrives whole, with its line feed (a pipe
    keeps a write of up to PIPE_BUF bytes together, so an item that a File wrote in one piece never tears)."""
    path = str(tmp_path / "pipe")
    os.mkfifo(path)
    reader = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    os.set_blocking(reader, True)
    fd = os.open(path, os.O_WRONLY)
    make_other, put_other = next(row[1:] for row in PIPE_WRITERS if row[0] == other)
    line_write = next(row[1] for row in LINE_WRITES if row[0] == how)
    writers = [(kv.File(), line_write) for _ in range(2)]
    for writer, _ in writers:
        assert writer.open(fd, "pipe", "wb") == 1
    writers.append((make_other(kv, path, fd), put_other))
    lines = {"%d %d %s" % (who, number, "x" * (number * 37 % 1500)) for who in range(3) for number in range(3000)}
    mine = [sorted(line for line in lines if line.startswith("%d " % who)) for who in range(3)]
    failed = []

    def write(who):
        writer, put = writers[who]
        failed.extend(line for line in mine[who] if not put(writer, line))
    threads = [threading.Thread(target=write, args=(who,)) for who in range(3)]
    got = bytearray()

    def read():
        while chunk := os.read(reader, 1 << 16):
            got.extend(chunk)
    reading = threading.Thread(target=read)
    reading.start()
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(120)
    for writer, _ in writers:
        if not isinstance(writer, int):
            writer.close()
    os.close(fd)
    reading.join(120)
    os.close(reader)
    assert not failed
    arrived = got.decode().split("\n")
    assert arrived[-1] == ""
    assert sorted(arrived[:-1]) == sorted(lines), "torn lines: %s" % [line[:40] for line in arrived[:-1] if line not in lines][:5]


# ---- File streams of pipes and commands

# the system calls in which a thread waits (x86-64 numbers): poll or ppoll, waitid, write, open and openat
POLL, WAITID, WRITE, OPEN = {"x86_64": ({7, 271}, 247, 1, {2, 257}), "aarch64": (None, 95, 64, {56})}.get(os.uname().machine, (None,) * 4)
READ = {"x86_64": 0, "aarch64": 63}.get(os.uname().machine)


def descriptors():
    """What each descriptor of this process refers to."""
    found = {}
    for fd in os.listdir("/proc/self/fd"):
        try:
            found[int(fd)] = os.readlink("/proc/self/fd/" + fd)
        except OSError:  # the listing's own, closed since
            pass
    return found


def interrupted(call):
    """What the call gives when Ctrl-C comes once it waits for a command to end (KeyboardInterrupt)."""
    main = threading.get_native_id()
    # waitid, or poll on the command's pidfd
    threading.Thread(target=lambda: (waiting_in(main, {WAITID} | (POLL or set())), os.kill(os.getpid(), signal.SIGINT)), daemon=True).start()
    try:
        return call()
    except KeyboardInterrupt:
        return "KeyboardInterrupt"


# A command that still runs when its file stops waiting for it: the close that Ctrl-C ends (as it ends Python's
# os.popen(...).close()), the last reference dropped, the object destroyed: (case, what the file does, what that
# gives).
LEFT_RUNNING = [
    ("a close that Ctrl-C ends", lambda command: interrupted(command.close), "KeyboardInterrupt"),
    ("the last reference dropped", lambda command: None, None),
    ("the object destroyed", lambda command: command.destroyPtr(), None),
]


def left_running_child(case):
    import kalvorend as kv
    # Python's own handler, also where the child was started with SIGINT ignored (in the background)
    signal.signal(signal.SIGINT, signal.default_int_handler)
    act, = (row[1] for row in LEFT_RUNNING if row[0] == case)
    before = descriptors()
    command = kv.File()
    assert command.popen("echo $$; exec sleep 1000", "r") == 1
    pid = int(command.gets())
    result = act(command)
    del command
    # the command goes on, as Python's own leaves it
    running = pathlib.Path("/proc/%d/stat" % pid).read_text().rsplit(")", 1)[1].split()[0] not in ("Z", "X")
    os.kill(pid, signal.SIGKILL)
    # and it is collected once it ends, and the file leaves no descriptor behind
    deadline = time.monotonic() + 60
    while (os.path.exists("/proc/%d" % pid) or descriptors() != before) and time.monotonic() < deadline:
        time.sleep(0.01)
    print(json.dumps([result, running, os.path.exists("/proc/%d" % pid), sorted(set(descriptors().values()) - set(before.values()))]),
          flush=True)
    return 0


@pytest.mark.skipif(WAITID is None, reason="the number of waitid on this machine is not known here")
@pytest.mark.parametrize("case", [row[0] for row in LEFT_RUNNING])
def test_a_command_left_running_goes_on_and_is_collected_once_it_ends(case, tmp_path):
    """Nothing waits for the command with the interpreter lock held or for ever: the command runs on, as Python's
    os.popen leaves it, no zombie stays once it ends, and the file's descriptors are closed."""
    done = subprocess.run([sys.executable, "-X", "faulthandler", HERE, "left_running", case], capture_output=True, text=True,
                          cwd=str(tmp_path), timeout=120)
    assert done.returncode == 0, done.stderr[-4000:]
    result = next(row[2] for row in LEFT_RUNNING if row[0] == case)
    assert json.loads(done.stdout.splitlines()[-1]) == [result, True, False, []], done.stderr[-4000:]


def idle_end(folder, mode):
    """A pipe whose other end, a thread of the script, opens it in the mode and does nothing more: its name and
    the list that the thread puts its end in."""
    path, ends = os.path.join(folder, "pipe"), []
    os.mkfifo(path)
    threading.Thread(target=lambda: ends.append(open(path, mode)), daemon=True).start()
    return path, ends


def opened_file(kv, name, mode):
    stream = kv.File()
    assert stream.open(name, mode) == 1
    return stream


# Streams on which a call of another thread waits for a peer that does nothing: (case, the stream and what must
# live as long as it, the waiting call, what the call gives once the stream was closed).
WAITING_CALLS = [
    ("a read of a pipe", lambda kv, folder: (lambda path, ends: (opened_file(kv, path, "rb"), ends))(*idle_end(folder, "wb")),
     lambda stream: stream.read(bytearray(4096)), 0),
    ("a gets of a pipe", lambda kv, folder: (lambda path, ends: (opened_file(kv, path, "rb"), ends))(*idle_end(folder, "wb")),
     lambda stream: stream.gets(), ""),
    ("a write to a pipe", lambda kv, folder: (lambda path, ends: (opened_file(kv, path, "wb"), ends))(*idle_end(folder, "rb")),
     lambda stream: stream.write(bytes(1 << 20)) < (1 << 20), True),
    ("a read of a descriptor", lambda kv, folder: (lambda ends: ((stream := kv.File(), stream.open(ends[0], "pipe", "rb"))[0], ends))(
        os.pipe()), lambda stream: stream.read(bytearray(4096)), 0),
    ("a read of a Source", lambda kv, folder: (lambda path, ends: ((source := kv.Source(), source.open(path))[0], ends))(
        *idle_end(folder, "wb")), lambda stream: stream.read(bytearray(4096)), 0),
    # the command ends a while after the close, which waits for it
    ("a read of a command", lambda kv, folder: ((stream := kv.File(), stream.popen("sleep 2; echo late", "r"))[0], None),
     lambda stream: stream.read(bytearray(4096)), 0),
]


def closed_while_waiting_child(case, folder):
    import kalvorend as kv
    make, call = next(row[1:3] for row in WAITING_CALLS if row[0] == case)
    stream, kept = make(kv, folder)
    results = []
    waiting = threading.Thread(target=lambda: results.append(call(stream)))
    waiting.start()
    waiting_in(waiting.native_id, POLL)
    stream.close()
    waiting.join(60)
    print(json.dumps([results, waiting.is_alive(), stream.isOpened()]), flush=True)
    return 0


@pytest.mark.skipif(POLL is None, reason="the number of poll on this machine is not known here")
@pytest.mark.parametrize("case", [row[0] for row in WAITING_CALLS])
def test_a_close_ends_a_call_that_waits_on_the_stream_at_once(case, tmp_path):
    """A close on another thread ends the wait of a read or write on a stream of a pipe, a descriptor or a command
    (which waits without the interpreter lock) at once: the call gives what it moved, and nothing it used is freed
    under it (the sanitizer build)."""
    done = subprocess.run([sys.executable, "-X", "faulthandler", HERE, "closed_while_waiting", case, str(tmp_path)],
                          capture_output=True, text=True, cwd=str(tmp_path), timeout=120)
    assert done.returncode == 0, done.stderr[-4000:]
    expected = next(row[3] for row in WAITING_CALLS if row[0] == case)
    assert json.loads(done.stdout.splitlines()[-1]) == [[expected], False, 0], done.stderr[-4000:]


# Streams of pipes opened by name on one thread while another asks the name (such a stream guards itself: its calls
# do not wait for each other): (kind, the stream's class, its open by name).
RENAMED = [
    ("File", lambda kv: kv.File(), lambda stream, name: stream.open(name, "r+b")),
    ("Source", lambda kv: kv.Source(), lambda stream, name: stream.open(name, True, True)),
]


def renamed_child(kind, folder):
    import kalvorend as kv
    make, open_named = next(row[1:] for row in RENAMED if row[0] == kind)
    # names of lengths far apart, so that each open puts the name in a new place and lets the old one go
    names = [os.path.join(folder, "a"), os.path.join(folder, "b" * 200)]
    for name in names:
        os.mkfifo(name)
    # a reader of each pipe, so that an open for writing finds one at once
    readers = [os.open(name, os.O_RDONLY | os.O_NONBLOCK) for name in names]
    stream, stop, opened = make(kv), threading.Event(), []
    def reopen():
        while not stop.is_set():
            for name in names:
                opened.append(open_named(stream, name))
    thread = threading.Thread(target=reopen)
    thread.start()
    seen = set()
    deadline = time.monotonic() + 2
    while time.monotonic() < deadline:
        seen.add(stream.getName())
    stop.set()
    thread.join()
    print(json.dumps([sorted(seen - {""}) == sorted(names) or sorted(seen - {""}), all(opened)]), flush=True)
    for reader in readers:
        os.close(reader)
    return 0


@pytest.mark.parametrize("kind", [row[0] for row in RENAMED])
def test_a_name_asked_while_another_thread_opens_the_stream_is_whole(kind, tmp_path):
    """An open by name lets the interpreter lock go and puts the new name in place meanwhile: the name that another
    thread asks is one of the names, never one freed under its copy (the sanitizer build) or torn."""
    done = subprocess.run([sys.executable, "-X", "faulthandler", HERE, "renamed", kind, str(tmp_path)],
                          capture_output=True, text=True, cwd=str(tmp_path), timeout=120)
    assert done.returncode == 0, done.stderr[-4000:]
    assert json.loads(done.stdout.splitlines()[-1]) == [True, True], done.stderr[-4000:]


def given_write_child(folder):
    import kalvorend as kv
    read, write = os.pipe()
    stream = kv.File()
    assert stream.open(write, "pipe", "wb") == 1
    results = []
    waiting = threading.Thread(target=lambda: results.append(stream.write(bytes(1 << 20))), daemon=True)
    waiting.start()
    # where the write waits in the kernel, it waits there for good
    waiting_in(waiting.native_id, POLL | {WRITE})
    blocking = [os.get_blocking(read), os.get_blocking(write)]
    stream.close()
    waiting.join(10)
    print(json.dumps([results, waiting.is_alive(), blocking]), flush=True)
    os._exit(0)


@pytest.mark.skipif(POLL is None, reason="the number of poll on this machine is not known here")
def test_a_close_ends_a_write_to_a_descriptor_that_the_caller_keeps_blocking(tmp_path):
    """A pipe's descriptor given to open(fd, ...) stays as the caller made it (blocking: its open file description
    is the caller's), yet the stream's write to the full pipe waits where a close on another thread ends it."""
    done = subprocess.run([sys.executable, "-X", "faulthandler", HERE, "given_write", str(tmp_path)], capture_output=True,
                          text=True, cwd=str(tmp_path), timeout=120)
    assert done.returncode == 0, done.stderr[-4000:]
    results, alive, blocking = json.loads(done.stdout.splitlines()[-1])
    assert (alive, blocking) == (False, [True, True]) and results[0] < 1 << 20, done.stderr[-4000:]


def fifo_with_peer(folder, name):
    """A pipe whose other end the script holds (read and write), so that an open of it in any mode goes on at once."""
    path = os.path.join(folder, name)
    os.mkfifo(path)
    return path, os.open(path, os.O_RDWR)


# Opens of a pipe whose other end never comes, ended by a close on another thread: (case, the stream, its open
# given the pipe's name)
OPENS = [
    ("File for reading", lambda kv: kv.File(), lambda stream, name: stream.open(name, "rb")),
    ("File for writing", lambda kv: kv.File(), lambda stream, name: stream.open(name, "wb")),
    ("Source for reading", lambda kv: kv.Source(), lambda stream, name: stream.open(name)),
    ("Source for writing", lambda kv: kv.Source(), lambda stream, name: stream.open(name, True, True)),
]


def open_closed_child(case, state, folder):
    import kalvorend as kv
    make, open_named = next(row[1:] for row in OPENS if row[0] == case)
    stream, before = make(kv), ""
    if state == "a stream of a pipe":
        before, _ = fifo_with_peer(folder, "before")
        assert open_named(stream, before) == 1
    path = os.path.join(folder, "pipe")
    os.mkfifo(path)
    results = []
    opener = threading.Thread(target=lambda: results.append(open_named(stream, path)), daemon=True)
    opener.start()
    waiting_to_open(opener.native_id)
    # neither waits for the open
    name = stream.getName()
    stream.close()
    opener.join(10)
    # an end that comes later finds the stream closed: the open ended
    peer = os.open(path, os.O_RDWR)
    opener.join(10)
    print(json.dumps([results, opener.is_alive(), stream.isOpened(), name == before]), flush=True)
    os.close(peer)
    os._exit(0)


@pytest.mark.skipif(POLL is None, reason="the number of poll on this machine is not known here")
@pytest.mark.parametrize("state", ["fresh", "a stream of a pipe"])
@pytest.mark.parametrize("case", [row[0] for row in OPENS])
def test_a_close_ends_an_open_that_waits_for_the_other_end_of_a_pipe(case, state, tmp_path):
    """A close on another thread, and a look at the name, do not wait for an open by name that waits for the pipe's
    other end: the close ends the open, which fails, and the stream stays closed once the other end comes."""
    done = subprocess.run([sys.executable, "-X", "faulthandler", HERE, "open_closed", case, state, str(tmp_path)],
                          capture_output=True, text=True, cwd=str(tmp_path), timeout=60)
    assert done.returncode == 0, done.stderr[-4000:]
    assert json.loads(done.stdout.splitlines()[-1]) == [[0], False, 0, True], done.stderr[-4000:]


def opens_seen(path):
    """The opens and closes of the file that the system reports from now on (inotify): a function that gives those
    reported so far."""
    import ctypes
    import struct
    libc = ctypes.CDLL(None, use_errno=True)
    watch = libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
    assert watch >= 0
    # IN_OPEN, IN_CLOSE_WRITE and IN_CLOSE_NOWRITE
    assert libc.inotify_add_watch(watch, os.fsencode(path), 0x20 | 0x08 | 0x10) >= 0

    def seen():
        events = []
        try:
            data = os.read(watch, 65536)
        except BlockingIOError:
            return events
        while data:
            _, mask, _, size = struct.unpack("iIII", data[:16])
            events.append(mask)
            data = data[16 + size:]
        return events
    return seen


def in_call(pid, calls):
    """Waits until the process (its first thread) waits in one of the system calls."""
    calls = {str(call) for call in calls}
    deadline = time.monotonic() + 60
    while pathlib.Path("/proc/%d/syscall" % pid).read_text().split()[0] not in calls:
        assert time.monotonic() < deadline, "the process never waited"
        time.sleep(0.005)


def still_in(thread, calls):
    try:
        return pathlib.Path("/proc/self/task/%d/syscall" % thread).read_text().split()[0] in {str(call) for call in calls}
    except OSError:  # a thread that ended
        return False


def tasks_in(calls):
    """The threads of this process that wait in one of the system calls."""
    return {int(task) for task in os.listdir("/proc/self/task") if still_in(int(task), calls)}


def open_waiting(threads):
    """Whether each of the threads waits to open a pipe: in open(2), or in poll while a thread that opens for it waits
    in open(2)."""
    opening = tasks_in(OPEN)
    polling = [thread for thread in threads if thread not in opening]
    return all(still_in(thread, POLL) for thread in polling) and len(opening - set(threads)) >= len(polling)


def waiting_to_open(*threads):
    """Waits until each of the threads waits to open a pipe."""
    deadline = time.monotonic() + 60
    while not open_waiting(threads):
        assert time.monotonic() < deadline, "the open never waited"
        time.sleep(0.005)


# Opens of a pipe that wait for its other end beside those of another File of the script and of another program,
# one of them ended by a close: (case, the ended open's mode, the other File's, the other program)
BESIDE = [
    ("reading", "rb", "rb", 'exec cat "$0"'),
    ("writing", "wb", "wb", 'echo hello > "$0"'),
]


def beside_child(case, folder):
    import kalvorend as kv
    mode, others, command = next(row[1:] for row in BESIDE if row[0] == case)
    path = os.path.join(folder, "pipe")
    os.mkfifo(path)
    seen = opens_seen(path)
    other, other_results = kv.File(), []

    def other_opens():
        other_results.append(other.open(path, others))
        other_results.append(other.gets() if others == "rb" else other.puts("from the other File"))
        other.close()
    other_thread = threading.Thread(target=other_opens, daemon=True)
    other_thread.start()
    program = subprocess.Popen(["sh", "-c", command, path], stdout=subprocess.PIPE)
    ended, results = kv.File(), []
    opener = threading.Thread(target=lambda: results.append(ended.open(path, mode)), daemon=True)
    opener.start()
    waiting_to_open(other_thread.native_id, opener.native_id)
    in_call(program.pid, OPEN)
    ended.close()
    opener.join(10)
    # no open of the pipe came and went, and the others wait as they did
    events = seen()
    waiting = [open_waiting([other_thread.native_id]), program.poll() is None]
    # their peer: the script's own end
    if mode == "rb":
        end = os.open(path, os.O_WRONLY)
        os.write(end, b"for the readers\n")
        os.close(end)
        read = []
    else:
        with open(path, "rb") as end:
            read = sorted(end.read().decode().splitlines())
    output = program.communicate(timeout=60)[0].decode()
    other_thread.join(60)
    print(json.dumps([results, opener.is_alive(), events, waiting, other_results[:1], program.returncode, read,
                      sorted([output.strip()] + other_results[1:2]) if mode == "rb" else None]), flush=True)
    os._exit(0)


@pytest.mark.skipif(OPEN is None, reason="the numbers of open on this machine are not known here")
@pytest.mark.parametrize("case", [row[0] for row in BESIDE])
def test_a_close_ends_only_its_own_open_of_a_pipe(case, tmp_path):
    """A close that ends an open waiting for a pipe's other end opens nothing of the pipe: another File of the script
    and another program that wait to open it go on waiting, and meet the peer that comes later with their data."""
    code, out, err = run_session(["beside", case, str(tmp_path)], tmp_path, 120)
    assert code == 0, "the scene never ended" if code is None else err[-4000:]
    if case == "reading":
        expected_read, expected_lines = [], sorted(["for the readers", ""])
    else:
        expected_read, expected_lines = ["from the other File", "hello"], None
    assert json.loads(out.splitlines()[-1]) == [[0], False, [], [True, True], [1], 0, expected_read, expected_lines], err[-4000:]


def forked_close_child(folder):
    import kalvorend as kv
    path = os.path.join(folder, "pipe")
    os.mkfifo(path)
    seen = opens_seen(path)
    stream, results = kv.File(), []

    def opens():
        results.append(stream.open(path, "rb"))
        results.append(stream.gets())
    opener = threading.Thread(target=opens, daemon=True)
    opener.start()
    waiting_to_open(opener.native_id)
    pid = os.fork()
    if pid == 0:
        stream.close()
        os._exit(0)
    os.waitpid(pid, 0)
    events = seen()
    waiting = open_waiting([opener.native_id])
    end = os.open(path, os.O_WRONLY)
    os.write(end, b"for the parent\n")
    os.close(end)
    opener.join(60)
    print(json.dumps([events, waiting, results]), flush=True)
    os._exit(0)


@pytest.mark.skipif(OPEN is None, reason="the numbers of open on this machine are not known here")
def test_a_forked_childs_close_leaves_the_parents_open_of_a_pipe_waiting(tmp_path):
    """A forked child that closes its copy of a File whose open waits in the parent touches neither the pipe nor the
    parent's open, which meets the writer that comes later."""
    code, out, err = run_session(["forked_close", str(tmp_path)], tmp_path, 120)
    assert code == 0, "the scene never ended" if code is None else err[-4000:]
    assert json.loads(out.splitlines()[-1]) == [[], True, [1, "for the parent"]], err[-4000:]


def first_pipe_open(kv, folder):
    """An open of a pipe whose other end is there, the script's first."""
    path, peer = fifo_with_peer(folder, "first")
    stream = kv.File()
    assert stream.open(path, "rb") == 1
    stream.close()
    os.close(peer)


# Where the script takes the signal SIGRTMAX - 3 for itself: (order, what the script does given the module, its folder
# and the taking of the signal)
TAKEN = [
    ("before the first open", lambda kv, folder, take: take()),
    ("after the first open", lambda kv, folder, take: (first_pipe_open(kv, folder), take())),
]
# Opens of a pipe that wait beside another program's of the same end: (case, the stream, its open by name, the
# program, which waits to open the pipe named "$0", what the script does as the program's peer, given the pipe's name)
TAKEN_OPENS = [
    ("File for reading", lambda kv: kv.File(), lambda stream, name: stream.open(name, "rb"), 'exec cat "$0"',
     lambda name: (lambda end: (os.write(end, b"for the program\n"), os.close(end)))(os.open(name, os.O_WRONLY)) and ""),
    ("File for writing", lambda kv: kv.File(), lambda stream, name: stream.open(name, "wb"), 'echo from the program > "$0"',
     lambda name: pathlib.Path(name).read_text()),
    ("Source for reading", lambda kv: kv.Source(), lambda stream, name: stream.open(name), 'exec cat "$0"',
     lambda name: (lambda end: (os.write(end, b"for the program\n"), os.close(end)))(os.open(name, os.O_WRONLY)) and ""),
]


def signal_taken_child(order, case, folder):
    import kalvorend as kv
    take = next(row[1] for row in TAKEN if row[0] == order)
    make, open_named, command, meet = next(row[1:] for row in TAKEN_OPENS if row[0] == case)
    number, calls = signal.SIGRTMAX - 3, []
    take(kv, folder, lambda: signal.signal(number, lambda *_: calls.append(number)))
    path = os.path.join(folder, "pipe")
    os.mkfifo(path)
    seen = opens_seen(path)
    program = subprocess.Popen(["sh", "-c", command, path], stdout=subprocess.PIPE)
    try:
        stream, results = make(kv), []
        opener = threading.Thread(target=lambda: results.append(open_named(stream, path)), daemon=True)
        opener.start()
        waiting_to_open(opener.native_id)
        in_call(program.pid, OPEN)
        stream.close()
        opener.join(30)
        # no open of the pipe came and went, and the program waits as it did
        events = seen()
        waiting = pathlib.Path("/proc/%d/syscall" % program.pid).read_text().split()[0] in {str(call) for call in OPEN}
        # the script's own signal reaches its handler, which runs on the main thread
        os.kill(os.getpid(), number)
        deadline = time.monotonic() + 60
        while not calls and time.monotonic() < deadline:
            time.sleep(0.001)
        met = meet(path)
        output = program.communicate(timeout=60)[0].decode()
    finally:
        program.kill()
        program.wait()
    print(json.dumps([results, opener.is_alive(), stream.isOpened(), events, waiting, met + output, calls]), flush=True)
    os._exit(0)


@pytest.mark.skipif(OPEN is None or POLL is None, reason="the numbers of open and poll on this machine are not known here")
@pytest.mark.parametrize("case", [row[0] for row in TAKEN_OPENS])
@pytest.mark.parametrize("order", [row[0] for row in TAKEN])
def test_a_close_opens_nothing_whatever_signals_the_script_took(order, case, tmp_path):
    """A script that took SIGRTMAX - 3 for itself, before or after its first open of a pipe: a close still ends an open
    that waits for the pipe's other end, another program that waits to open the same end of the pipe goes on waiting
    and meets the peer that comes later, and the script's handler is called for its own signal, once."""
    code, out, err = run_session(["signal_taken", order, case, str(tmp_path)], tmp_path, 120)
    assert code == 0, "the scene never ended" if code is None else err[-4000:]
    met = "for the program\n" if "reading" in case else "from the program\n"
    assert json.loads(out.splitlines()[-1]) == [[0], False, 0, [], True, met, [signal.SIGRTMAX - 3]], err[-4000:]


# A library that holds an open by the name LOOKUP_HELD once: its lookup (an open with O_PATH, as an open by name looks
# a name up) or, where LOOKUP_OPEN is set, its open of the pipe that the name names (by whichever name), before the call
# or, where LOOKUP_AFTER is set, once it returned. It tells that it holds by a byte into the pipe named LOOKUP_BEGUN,
# and goes on once it reads a byte from the pipe named LOOKUP_GOES.
LOOKUP_HOLD = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

typedef int (*opener)(const char *, int, ...);
static int once;

static int held(const char *path, int flags) {
    const char *name = getenv("LOOKUP_HELD");
    if(name == NULL || __atomic_load_n(&once, __ATOMIC_SEQ_CST)) return 0;
    if(getenv("LOOKUP_OPEN") == NULL) {
        if((flags & O_PATH) == 0 || strcmp(path, name) != 0) return 0;
    } else {
        struct stat wanted, seen;
        if((flags & O_PATH) != 0 || stat(name, &wanted) != 0 || stat(path, &seen) != 0 || wanted.st_dev != seen.st_dev ||
           wanted.st_ino != seen.st_ino) return 0;
    }
    return !__atomic_exchange_n(&once, 1, __ATOMIC_SEQ_CST);
}

static void hold(opener next) {
    int error = errno;
    char byte = 1;
    int told = next(getenv("LOOKUP_BEGUN"), O_WRONLY | O_CLOEXEC);
    if(told >= 0) {
        (void)!write(told, &byte, 1);
        close(told);
    }
    int goes = next(getenv("LOOKUP_GOES"), O_RDONLY | O_CLOEXEC);
    if(goes >= 0) {
        (void)!read(goes, &byte, 1);
        close(goes);
    }
    errno = error;
}

#define OPEN(NAME) \
    int NAME(const char *path, int flags, ...) { \
        va_list more; \
        va_start(more, flags); \
        int mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(more, int) : 0; \
        va_end(more); \
        opener next = (opener)dlsym(RTLD_NEXT, #NAME); \
        int holds = held(path, flags), after = holds && getenv("LOOKUP_AFTER") != NULL; \
        if(holds && !after) hold(next); \
        int opened = next(path, flags, mode); \
        if(after) hold(next); \
        return opened; \
    }
OPEN(open)
OPEN(open64)
"""


class Held:
    """The pipes through which the library above tells that it holds an open of the name, in the folder, and lets it
    go on; the settings given (LOOKUP_AFTER, LOOKUP_OPEN) go into the environment."""

    def __init__(self, folder, name, **settings):
        self.begun, self.goes = os.path.join(folder, "begun"), os.path.join(folder, "goes")
        for pipe in (self.begun, self.goes):
            os.mkfifo(pipe)
        self.told = os.open(self.begun, os.O_RDONLY | os.O_NONBLOCK)
        os.environ.update(LOOKUP_HELD=name, LOOKUP_BEGUN=self.begun, LOOKUP_GOES=self.goes, **settings)

    def holding(self):
        """Waits until the library holds the open."""
        assert select.select([self.told], [], [], 60)[0], "the open was never held"

    def go(self):
        # (kept open: the library may open its end after the byte came)
        self.going = os.open(self.goes, os.O_RDWR)
        os.write(self.going, b"g")


def closed_while_held(stream, open_named, name, held, meanwhile=lambda: None, settled=False):
    """Opens the stream by name on a thread, which the library above holds: meanwhile runs while it holds, and the
    close comes then, or, where settled is given, once the open that goes on has ended or waits to open a pipe. What the
    open gave, whether it has ended, and the thread."""
    results = []
    opener = threading.Thread(target=lambda: results.append(open_named(stream, name)), daemon=True)
    opener.start()
    held.holding()
    meanwhile()
    if not settled:
        stream.close()
    held.go()
    deadline = time.monotonic() + 60
    while settled and opener.is_alive() and not open_waiting([opener.native_id]):
        assert time.monotonic() < deadline, "the open neither ended nor waited"
        time.sleep(0.005)
    if settled:
        stream.close()
    opener.join(30)
    return results, not opener.is_alive(), opener


def let_go(name, opener):
    """Lets an open that still waits for the pipe's other end meet one, so that the child ends."""
    if opener.is_alive():
        os.close(os.open(name, os.O_RDWR))
        opener.join(10)


def held_lookups(tmp_path):
    """The environment of a child that the library above holds in."""
    source = tmp_path / "hold.c"
    source.write_text(LOOKUP_HOLD)
    library = tmp_path / "hold.so"
    subprocess.run(["cc", "-shared", "-fPIC", "-o", str(library), str(source), "-ldl"], check=True, capture_output=True)
    return dict(os.environ, LD_PRELOAD=" ".join(part for part in (os.environ.get("LD_PRELOAD", ""), str(library)) if part))


def run_held(args, tmp_path):
    """Runs a child that the library above holds in: its end, output and standard error."""
    child = subprocess.Popen([sys.executable, "-X", "faulthandler", HERE, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True, cwd=str(tmp_path), env=held_lookups(tmp_path), start_new_session=True)
    try:
        out, err = child.communicate(timeout=120)
    finally:
        child.kill()
        child.wait()
    return child.returncode, out, err


# Opens by name that a close ends while they still look the name up: (kind, the stream, its open by name)
LOOKED_UP = [row for row in OPENS if "reading" in row[0]]


def looked_up_child(case, folder):
    import kalvorend as kv
    make, open_named = next(row[1:] for row in LOOKED_UP if row[0] == case)
    path = os.path.join(folder, "pipe")
    os.mkfifo(path)
    # the close comes while the open looks the name up, and the open ends without a peer
    stream = make(kv)
    results, ended, opener = closed_while_held(stream, open_named, path, Held(folder, path))
    let_go(path, opener)
    print(json.dumps([results, ended, stream.isOpened()]), flush=True)
    os._exit(0)


@pytest.mark.parametrize("case", [row[0] for row in LOOKED_UP])
def test_a_close_ends_an_open_that_still_looks_the_name_up(case, tmp_path):
    """A close that comes while an open by name still looks the name up (held there by a library of the test) ends
    the open as it ends one that waits for the pipe's other end: it fails at once, and the stream stays closed."""
    code, out, err = run_held(["looked_up", case, str(tmp_path)], tmp_path)
    assert code == 0, err[-4000:]
    assert json.loads(out.splitlines()[-1]) == [[0], True, 0], err[-4000:]


# Points of an open of a pipe that a close comes at, where the library above holds the open: (point, the settings of
# the library, whether the pipe's other end is there)
HELD_OPENS = [
    ("the pipe's open about to wait", {"LOOKUP_OPEN": "1"}, False),
    ("the pipe's open done as the close comes", {"LOOKUP_OPEN": "1", "LOOKUP_AFTER": "1"}, True),
]


def held_open_child(point, case, folder):
    import kalvorend as kv
    make, open_named = next(row[1:] for row in LOOKED_UP if row[0] == case)
    settings, peer = next(row[1:] for row in HELD_OPENS if row[0] == point)
    path = os.path.join(folder, "pipe")
    os.mkfifo(path)
    # (the library holds no open of the script's own: the peer's comes first)
    ends = [os.open(path, os.O_RDWR)] if peer else []
    stream = make(kv)
    results, ended, opener = closed_while_held(stream, open_named, path, Held(folder, path, **settings))
    for end in ends:
        os.close(end)
    # no reader of the pipe is left, in the script or out of it: a writer finds none (at once, or once the end that
    # a thread of the open held has gone with it)
    deadline, reader = time.monotonic() + 60, True
    while reader and time.monotonic() < deadline:
        try:
            os.close(os.open(path, os.O_WRONLY | os.O_NONBLOCK))
            time.sleep(0.005)
        except OSError as error:
            reader = error.errno != errno.ENXIO
    let_go(path, opener)
    print(json.dumps([results, ended, stream.isOpened(), reader]), flush=True)
    os._exit(0)


@pytest.mark.parametrize("case", [row[0] for row in LOOKED_UP])
@pytest.mark.parametrize("point", [row[0] for row in HELD_OPENS])
def test_a_close_ends_an_open_of_a_pipe_at_any_point(point, case, tmp_path):
    """A close that comes while an open of a pipe is held (by a library of the test) just before it waits for the
    other end, or once the other end met it, ends the open, which fails: the stream stays closed, and no end of the
    pipe that the open made stays open."""
    code, out, err = run_held(["held_open", point, case, str(tmp_path)], tmp_path)
    assert code == 0, err[-4000:]
    assert json.loads(out.splitlines()[-1]) == [[0], True, 0, False], err[-4000:]


def relinked(name, target):
    """Makes name a link to target at once (a new link renamed over it)."""
    os.symlink(target, name + ".new")
    os.replace(name + ".new", name)


# Names that change between an open's lookup and its open of what the lookup found (held there by the library above):
# (case, the stream, its open by name, what the name is as the lookup finds it and what it becomes, given the folder
# and the name, what the open gives)
SWITCHED = [
    ("a File's link from a regular file to a pipe", lambda kv: kv.File(), lambda stream, name: stream.open(name, "rb"),
     lambda folder, name: relinked(name, os.path.join(folder, "regular")), lambda folder, name: relinked(name, os.path.join(folder, "pipe")), 1),
    ("a Source's link from a regular file to a pipe", lambda kv: kv.Source(), lambda stream, name: stream.open(name),
     lambda folder, name: relinked(name, os.path.join(folder, "regular")), lambda folder, name: relinked(name, os.path.join(folder, "pipe")), 1),
    ("a File's missing name made a pipe", lambda kv: kv.File(), lambda stream, name: stream.open(name, "wb"),
     lambda folder, name: None, lambda folder, name: os.mkfifo(name), 0),
    ("a Source's missing name made a pipe", lambda kv: kv.Source(), lambda stream, name: stream.open(name, True, True),
     lambda folder, name: None, lambda folder, name: os.mkfifo(name), 0),
]


def switched_child(case, folder):
    import kalvorend as kv
    make, open_named, before, after, _ = next(row[1:] for row in SWITCHED if row[0] == case)
    pathlib.Path(folder, "regular").write_text("a regular file\n")
    os.mkfifo(os.path.join(folder, "pipe"))
    name = os.path.join(folder, "name")
    before(folder, name)
    # the lookup found the name as it was: it changes before the open goes on
    stream = make(kv)
    results, ended, opener = closed_while_held(stream, open_named, name, Held(folder, name, LOOKUP_AFTER="1"),
                                               lambda: after(folder, name), True)
    let_go(name, opener)
    print(json.dumps([results, ended, stream.isOpened()]), flush=True)
    os._exit(0)


@pytest.mark.skipif(POLL is None, reason="the number of poll on this machine is not known here")
@pytest.mark.parametrize("case", [row[0] for row in SWITCHED])
def test_an_open_opens_what_its_lookup_found(case, tmp_path):
    """A name that becomes a pipe between an open's lookup and its open (a link switched from a regular file, a
    missing name made a pipe): the open opens the regular file that its lookup found, or waits for the pipe where a
    close ends the wait; after the close the open has ended and the stream is closed."""
    code, out, err = run_held(["switched", case, str(tmp_path)], tmp_path)
    assert code == 0, err[-4000:]
    expected = next(row[5] for row in SWITCHED if row[0] == case)
    assert json.loads(out.splitlines()[-1]) == [[expected], True, 0], err[-4000:]


def gate_in(folder):
    """A pipe that a peer reads to its end before it goes on."""
    gate = os.path.join(folder, "gate")
    os.mkfifo(gate)
    return gate


def opened_gate(gate):
    """Lets the peer past its gate once the main thread waits in poll (for the peer)."""
    main = threading.main_thread().native_id
    threading.Thread(target=lambda: (waiting_in(main, POLL), os.close(os.open(gate, os.O_WRONLY))), daemon=True).start()


def read_rest(stream):
    data, buffer = bytearray(), bytearray(1 << 16)
    while count := stream.read(buffer):
        data += buffer[:count]
    return data.decode()


def write_rest(stream):
    return all(stream.puts(str(line)) for line in range(2, 50001))


LINES = "".join("%d\n" % line for line in range(1, 50001))
# what a peer writes or reads, the first line before its gate ("$0") and the rest after it
WRITES = 'echo 1; cat "$0" > /dev/null; seq 2 50000'
READS = 'cat "$0" > /dev/null; cat'


def command_stream(kv, folder, mode):
    stream, gate, out = kv.File(), gate_in(folder), os.path.join(folder, "out")
    script = WRITES if mode == "r" else READS + ' > "$1"'
    assert stream.popen("sh -c '%s' '%s' '%s'" % (script, gate, out), mode) == 1
    return stream, gate, out if mode == "w" else None


def pipe_stream(kv, folder, mode, make=lambda kv: kv.File(), open_named=lambda stream, path, mode: stream.open(path, mode + "b")):
    path, gate, out = os.path.join(folder, "pipe"), gate_in(folder), os.path.join(folder, "out")
    os.mkfifo(path)
    # the peer holds its end of the pipe as it waits at the gate
    script = 'exec 3> "$1"; (%s) >&3' % WRITES if mode == "r" else 'exec 3< "$1"; (%s) <&3 > "$2"' % READS
    subprocess.Popen(["sh", "-c", script, gate, path, out])
    stream = make(kv)
    assert open_named(stream, path, mode) == 1
    return stream, gate, out if mode == "w" else None


# Streams that a forked child of the script holds too, the first line through: (kind, the stream made in the folder,
# the gate of its peer and the file that its lines end in, None where the parent reads them)
FORKED = [
    ("command read", lambda kv, folder: command_stream(kv, folder, "r")),
    ("command write", lambda kv, folder: command_stream(kv, folder, "w")),
    ("pipe read", lambda kv, folder: pipe_stream(kv, folder, "r")),
    ("pipe write", lambda kv, folder: pipe_stream(kv, folder, "w")),
    ("Source read", lambda kv, folder: pipe_stream(kv, folder, "r", lambda kv: kv.Source(), lambda source, path, mode: source.open(path))),
]


def forked_child(kind, end, folder):
    import kalvorend as kv
    stream, gate, out = next(row[1] for row in FORKED if row[0] == kind)(kv, folder)
    first = stream.gets() if out is None else stream.puts("1")
    sys.stdout.flush()
    child = os.fork()
    if child == 0:
        if end == "close":
            stream.close()
            os._exit(0)
        # the child's interpreter ends, and drops the stream
        sys.exit(0)
    os.waitpid(child, 0)
    # the parent waits for its peer, which goes on only then
    opened_gate(gate)
    rest = read_rest(stream) == LINES[2:] if out is None else write_rest(stream)
    opened = stream.isOpened()
    stream.close()
    if out is not None:
        deadline = time.monotonic() + 60
        while pathlib.Path(out).read_text() != LINES and time.monotonic() < deadline:
            time.sleep(0.01)
        rest = rest and pathlib.Path(out).read_text() == LINES
    print(json.dumps([first, rest, opened]), flush=True)
    return 0


@pytest.mark.skipif(POLL is None, reason="the number of poll on this machine is not known here")
@pytest.mark.parametrize("end", ["close", "exit"])
@pytest.mark.parametrize("kind", [row[0] for row in FORKED])
def test_a_forked_child_leaves_the_parents_streams_be(kind, end, tmp_path):
    """A forked child that closes a stream of a command or a pipe, or ends and so drops it, ends its own copy only:
    the parent waits for its peer, and reads the rest or writes on, as with a file of Python's."""
    code, out, err = run_session(["forked", kind, end, str(tmp_path)], tmp_path, 120)
    assert code == 0, err[-4000:]
    first = "1" if "read" in kind else 1
    assert json.loads(out.splitlines()[-1]) == [first, True, 1], err[-4000:]


def run_session(args, folder, timeout):
    """Runs a child interpreter in a session of its own, which ends whole (commands it left running too) where it
    takes longer than the timeout: its end, output and standard error, None for an end that never came."""
    child = subprocess.Popen([sys.executable, "-X", "faulthandler", HERE, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True, cwd=str(folder), start_new_session=True)
    try:
        out, err = child.communicate(timeout=timeout)
        return child.returncode, out, err
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)
        out, err = child.communicate()
        return None, out, err
    finally:
        try:
            os.killpg(child.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


# Commands whose output the script stops reading after a line: the close ends each at once and quietly, as a
# program ends that writes into a pipe whose reader has gone (SIGPIPE): (case, the command, "$0" naming a file of
# many lines)
UNREAD = [
    ("a loop of the shell", "while :; do echo x; done 2> /dev/null"),
    ("yes", "yes"),
    ("cat", 'cat "$0"'),
    ("echo", "echo first; sleep 0.2; /bin/echo second"),
]


def unread_child(case, folder):
    import kalvorend as kv
    lines = os.path.join(folder, "lines.txt")
    pathlib.Path(lines).write_text(LINES * 20)
    command = kv.File()
    assert command.popen("sh -c '%s' '%s'" % (next(row[1] for row in UNREAD if row[0] == case), lines), "r") == 1
    line = command.gets()
    command.close()
    print(json.dumps([line != ""]), flush=True)
    return 0


def signals_child(folder):
    import kalvorend as kv
    # beside what the interpreter ignores (SIGPIPE, SIGXFSZ)
    signal.signal(signal.SIGHUP, signal.SIG_IGN)
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGUSR1, signal.SIGTERM})
    status = "grep -E '^Sig(Blk|Ign)' /proc/self/status"
    command = kv.File()
    assert command.popen(status, "r") == 1
    piped = [command.gets(), command.gets()]
    command.close()
    out = os.path.join(folder, "status")
    assert kv.System.exec("sh -c \"%s > '%s'\"" % (status, out), True) == 1
    print(json.dumps([signal_sets(piped), signal_sets(pathlib.Path(out).read_text().splitlines())]), flush=True)
    return 0


def signal_sets(lines):
    """The signals that the lines of /proc/<pid>/status name blocked and ignored, but the C library's own (between
    the classic signals and SIGRTMIN), which its posix_spawn ignores in every program it starts."""
    masks = [int(line.split()[1], 16) for line in lines]
    return [[number for number in range(1, 65) if mask >> (number - 1) & 1 and not 32 <= number < signal.SIGRTMIN] for mask in masks]


FRESH = [[], []]


def test_a_command_starts_with_the_signals_of_a_fresh_program(tmp_path):
    """A command that File.popen or System.exec starts has every signal at its default action and none blocked,
    whatever the script ignores or blocks: the interpreter's ignored SIGPIPE would leave a writer into a closed pipe
    writing on."""
    code, out, err = run_session(["signals", str(tmp_path)], tmp_path, 60)
    assert code == 0, err[-4000:]
    assert json.loads(out.splitlines()[-1]) == [FRESH, FRESH], err[-4000:]


@pytest.mark.parametrize("case", [row[0] for row in UNREAD])
def test_a_close_ends_a_command_that_writes_on_at_once_and_quietly(case, tmp_path):
    """The close of a command whose output was not all read waits for it, which the pipe's end ends at once: no
    command writes on for good, or tells of a broken pipe."""
    code, out, err = run_session(["unread", case, str(tmp_path)], tmp_path, 30)
    assert code == 0, "the close never returned" if code is None else err[-4000:]
    assert json.loads(out.splitlines()[-1]) == [True]
    assert not any(word in err for word in ("Broken pipe", "I/O error", "write error")), err[-4000:]


def cut_writer(folder, data):
    """A pipe whose writer, the script itself, wrote the data and waits: its name and the script's end."""
    path = os.path.join(folder, "cut")
    os.mkfifo(path)
    end = os.open(path, os.O_RDWR)
    os.write(end, data)
    return path, end


def lz4_literals(plain):
    """An lz4 block that holds the bytes as they are: a sequence of literals alone."""
    extra = b"" if len(plain) < 15 else b"\xff" * ((len(plain) - 15) // 255) + bytes([(len(plain) - 15) % 255])
    return bytes([min(len(plain), 15) << 4]) + extra + plain


CUT_PLAIN = b"an item that a close cuts in two, "
CUT_STRING = struct.pack("<I", len(CUT_PLAIN)) + CUT_PLAIN
CUT_ZIP = struct.pack("<II", len(CUT_PLAIN), len(zlib.compress(CUT_PLAIN))) + zlib.compress(CUT_PLAIN)
CUT_LZ4 = struct.pack("<III", len(CUT_PLAIN), len(lz4_literals(CUT_PLAIN)), zlib.crc32(CUT_PLAIN)) + lz4_literals(CUT_PLAIN)

# Reads of a stream of a pipe that gave part of its data, cut by a close on another thread: (case, what the pipe gave,
# the read, what it gives then)
CUT = [
    ("Mesh.load", b"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", lambda kv, stream: kv.Mesh().load(stream), 0),
    ("Json.load", b"[1, 2]", lambda kv, stream: kv.Json().load(stream), 0),
    ("Xml.load", b"<a><b/></a>", lambda kv, stream: kv.Xml().load(stream), 0),
    ("Image.load", b"P5 1 1 255 ", lambda kv, stream: kv.Image().load(stream), 0),
    ("Stream.gets", b"a line without its end", lambda kv, stream: stream.gets(), ""),
    ("Stream.readStream", b"bytes", lambda kv, stream: (lambda status: [stream.readStream(kv.Blob(), 0, status), status])([]),
     [5, [0]]),
    ("Blob.getMD5", b"bytes", lambda kv, stream: kv.Blob().getMD5(stream, 0), ""),
    ("Stream.readString with a length", CUT_STRING[:20], lambda kv, stream: (lambda status: [stream.readString(status), status])([]),
     ["", [0]]),
    ("Stream.readZip", CUT_ZIP[:20], lambda kv, stream: stream.readZip(bytearray(100)), 0),
    ("Stream.readLz4", CUT_LZ4[:20], lambda kv, stream: stream.readLz4(bytearray(100)), 0),
]
# What the file opened after the close holds: the rest of a cut item, which would make it whole
CUT_REST = {"Stream.readString with a length": CUT_STRING[20:], "Stream.readZip": CUT_ZIP[20:], "Stream.readLz4": CUT_LZ4[20:]}


def one_processor():
    """Keeps this thread, and the threads it starts after, to one processor: a thread that cannot run while another
    can (idle) then runs only once that one waits."""
    os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})


def schedule(thread, policy):
    """Sets the thread's policy; a thread that has ended meanwhile (it ran while this one waited) needs none."""
    try:
        os.sched_setscheduler(thread.native_id, policy, os.sched_param(0))
    except ProcessLookupError:
        pass


def idle(thread):
    schedule(thread, os.SCHED_IDLE)


def cut_child(case, folder, then="closed"):
    import kalvorend as kv
    data, call = next(row[1:3] for row in CUT if row[0] == case)
    path, end = cut_writer(folder, data)
    stream = kv.File()
    assert stream.open(path, "rb") == 1
    results = []
    if then != "closed":
        # the reader, woken by the close, runs only once the open after it is done and this thread waits
        one_processor()
    reader = threading.Thread(target=lambda: results.append(call(kv, stream)), daemon=True)
    reader.start()
    waiting_in(reader.native_id, POLL)
    if then != "closed":
        idle(reader)
        other = pathlib.Path(folder, "other")
        other.write_bytes(CUT_REST.get(case, b""))
    stream.close()
    if then != "closed":
        assert stream.open(str(other), "rb") == 1
        # the open is done: the reader runs on as any thread (an idle one waits behind every other of a busy machine)
        schedule(reader, os.SCHED_OTHER)
    reader.join(60)
    print(json.dumps([results, reader.is_alive()]), flush=True)
    os.close(end)
    os._exit(0)


@pytest.mark.skipif(POLL is None, reason="the number of poll on this machine is not known here")
@pytest.mark.parametrize("case", [row[0] for row in CUT])
def test_a_read_that_a_close_cuts_short_is_no_whole_read(case, tmp_path):
    """A load, a line or a copy that reads a stream to its end, which a close on another thread cuts short, fails as
    the data were not all read (a load with its line), rather than take what it read for the whole."""
    done = subprocess.run([sys.executable, "-X", "faulthandler", HERE, "cut", case, str(tmp_path)], capture_output=True,
                          text=True, cwd=str(tmp_path), timeout=120)
    assert done.returncode == 0, done.stderr[-4000:]
    expected = next(row[3] for row in CUT if row[0] == case)
    assert json.loads(done.stdout.splitlines()[-1]) == [[expected], False], done.stderr[-4000:]
    if "load" in case:
        assert "closed while it was read" in done.stderr, done.stderr[-4000:]


@pytest.mark.skipif(POLL is None, reason="the number of poll on this machine is not known here")
@pytest.mark.parametrize("case", [row[0] for row in CUT])
def test_a_read_that_a_close_cut_stays_cut_whatever_opens_after(case, tmp_path):
    """The stream opened anew on another file right after the close that cut the read (before the reader looks):
    the read still fails as cut, rather than take the new file's end for the end of its data, or the new file's
    bytes for the rest of an item."""
    done = subprocess.run([sys.executable, "-X", "faulthandler", HERE, "cut", case, str(tmp_path), "opened again"],
                          capture_output=True, text=True, cwd=str(tmp_path), timeout=120)
    assert done.returncode == 0, done.stderr[-4000:]
    expected = next(row[3] for row in CUT if row[0] == case)
    assert json.loads(done.stdout.splitlines()[-1]) == [[expected], False], done.stderr[-4000:]
    if "load" in case:
        assert "closed while it was read" in done.stderr, done.stderr[-4000:]


def pipe_sized(folder, name):
    """A pipe of a megabyte, whose other end the script holds (not blocking)."""
    path, end = fifo_with_peer(folder, name)
    fcntl.fcntl(end, fcntl.F_SETPIPE_SZ, 1 << 20)
    os.set_blocking(end, False)
    return path, end


def fill(end):
    """Writes into the pipe until it takes no more."""
    try:
        while True:
            os.write(end, bytes(1 << 16))
    except BlockingIOError:
        pass


def unread(end):
    import termios
    return struct.unpack("i", fcntl.ioctl(end, termios.FIONREAD, bytes(4)))[0]


def coded(kv, encode, plain):
    source, packed, status = kv.Blob(), kv.Blob(), []
    assert source.write(plain) == len(plain) and source.seek(0) == 1
    assert getattr(source, encode)(packed, 0, status) > 0 and status == [1]
    data = bytearray(packed.getSize())
    assert packed.seek(0) == 1 and packed.read(data) == len(data)
    return bytes(data)


# Bounded copies and codec runs of a stream of a pipe, which a close of either stream cuts while they wait, the stream
# opened again over another pipe before they go on: (case, the call given the stream read, the one written, the size
# and the status, what the read stream gives: the plain bytes or their coded form)
CUT_COPIES = [
    ("readStream", lambda src, dest, size, status: src.readStream(dest, size, status), lambda kv, plain: plain),
    ("writeStream", lambda src, dest, size, status: dest.writeStream(src, size, status), lambda kv, plain: plain),
    ("encodeZip", lambda src, dest, size, status: src.encodeZip(dest, size, status), lambda kv, plain: plain),
    ("encodeLz4", lambda src, dest, size, status: src.encodeLz4(dest, size, status), lambda kv, plain: plain),
    ("decodeZip", lambda src, dest, size, status: dest.decodeZip(src, size, status), lambda kv, plain: coded(kv, "encodeZip", plain)),
    ("decodeLz4", lambda src, dest, size, status: dest.decodeLz4(src, size, status), lambda kv, plain: coded(kv, "encodeLz4", plain)),
]
# What the close closes and opens again: the stream read (a File or a Source), or the File written; the stream read
# and its open given the name of a pipe
CLOSED = {"File read": (lambda kv: kv.File(), lambda stream, path: stream.open(path, "rb")),
          "Source read": (lambda kv: kv.Source(), lambda stream, path: stream.open(path)),
          "File written": (lambda kv: kv.File(), lambda stream, path: stream.open(path, "rb"))}
FIRST = 1 << 16


def cut_copy_child(case, closed, folder):
    import kalvorend as kv
    call, data = next(row[1:] for row in CUT_COPIES if row[0] == case)
    data = data(kv, random.Random(98).randbytes(3 << 16))
    (first, first_end), (second, second_end), (out, out_end), (other, other_end) = (
        pipe_sized(folder, name) for name in ("first", "second", "out", "other"))
    make, open_read = CLOSED[closed]
    src, dest, status, results = make(kv), kv.File(), [], []
    assert open_read(src, first) == 1 and dest.open(out, "wb") == 1
    if closed == "File written":
        # the run takes part of the data and waits for the rest
        os.write(first_end, data[:FIRST // 2])
    else:
        # the run takes a block of the data at once and waits to write what it made of it
        os.write(first_end, data[:FIRST])
        fcntl.fcntl(out_end, fcntl.F_SETPIPE_SZ, FIRST)
        fill(out_end)
    run = threading.Thread(target=lambda: results.append(call(src, dest, len(data), status)), daemon=True)
    run.start()
    waiting_in(run.native_id, POLL)
    if closed == "File written":
        dest.close()
        assert dest.open(other, "wb") == 1
        os.write(first_end, data[FIRST // 2:])
    else:
        src.close()
        os.write(second_end, data[FIRST:])
        assert open_read(src, second) == 1
    # room for every write from now on
    deadline = time.monotonic() + 60
    while run.is_alive() and time.monotonic() < deadline:
        for end in (out_end, other_end):
            try:
                os.read(end, 1 << 20)
            except BlockingIOError:
                pass
        run.join(0.005)
    # the stream opened again gives the script every byte of its pipe, none taken by the run
    rest = data[FIRST:]
    whole = closed == "File written" or (unread(second_end) == len(rest) and src.read(bytearray(len(rest))) == len(rest))
    print(json.dumps([status, whole, run.is_alive()]), flush=True)
    os._exit(0)


@pytest.mark.skipif(POLL is None, reason="the number of poll on this machine is not known here")
@pytest.mark.parametrize("closed", list(CLOSED))
@pytest.mark.parametrize("case", [row[0] for row in CUT_COPIES])
def test_a_bounded_copy_that_a_close_cut_reports_the_cut(case, closed, tmp_path):
    """A copy or a codec's run of a given size, which a close of the stream it reads or writes cuts on another thread,
    the stream opened again over another pipe before the run goes on: the run reports the cut (status False) although
    the new open would let it reach its size, and takes nothing of what the stream read opened after."""
    code, out, err = run_session(["cut_copy", case, closed, str(tmp_path)], tmp_path, 120)
    assert code == 0, err[-4000:]
    assert json.loads(out.splitlines()[-1]) == [[0], True, False], err[-4000:]


# Streams that a run reads at full speed from a pipe that a feeder fills without end, which the main thread closes and
# opens again on a regular file of NEW_OPEN bytes meanwhile: (stream, the stream given the kind module, its open
# given the pipe's name, its open anew given the file's name)
REOPENED = [
    ("File of a pipe", lambda kv: kv.File(), lambda stream, pipe: stream.open(pipe, "rb"), lambda stream, path: stream.open(path, "rb")),
    ("Source of a pipe", lambda kv: kv.Source(), lambda stream, pipe: stream.open(pipe), lambda stream, path: stream.open(path)),
]
NEW_OPEN = 100000


def feeder_child(pipes, coded, progress):
    """Opens the pipes of the name given and a number, one after another as they come, for writing, and fills each
    until its reader closes it, telling its progress: with one block, or with a zlib stream that never ends (of
    stored blocks, which cost nothing to code) where coded."""
    from socket_scenes import Progress
    block, progress = bytes(range(256)) * 256, Progress(progress)
    for number in itertools.count():
        coder, sent = zlib.compressobj(0) if coded == "zip" else None, 0
        while not os.path.exists("%s%d" % (pipes, number)):
            time.sleep(0.0002)
        try:
            with open("%s%d" % (pipes, number), "wb", buffering=0) as end:
                while True:
                    sent += end.write(block if coder is None else coder.compress(block) + coder.flush(zlib.Z_SYNC_FLUSH))
                    progress.tell(number, sent)
        except BrokenPipeError:
            pass


def reopened_copy_child(case, kind, tries, folder):
    import kalvorend as kv
    from socket_scenes import SENT_BEFORE, Progress
    call = next(row[1] for row in CUT_COPIES if row[0] == case)
    make, open_first, open_again = next(row[1:] for row in REOPENED if row[0] == kind)
    pipes, path, expected = os.path.join(folder, "endless"), os.path.join(folder, "new"), random.Random(98).randbytes(NEW_OPEN)
    pathlib.Path(path).write_bytes(expected)
    progress = Progress(os.path.join(folder, "progress"))
    feeder = subprocess.Popen([sys.executable, HERE, "feeder", pipes, "zip" if case.startswith("decode") else "plain", progress.name])
    # the run and the main thread on two processors (the first two of the process's), as a close comes on a machine
    # of two or more
    os.sched_setaffinity(0, set(sorted(os.sched_getaffinity(0))[:2]))
    stream, rng = make(kv), random.Random(int(tries))
    uncut, short, opened = 0, [], True
    for number in range(int(tries)):
        # a pipe of its own for each, which nothing of the others' is left in
        pipe = "%s%d" % (pipes, number)
        os.mkfifo(pipe)
        opened = opened and open_first(stream, pipe) == 1
        blob, status = kv.Blob(), []
        run = threading.Thread(target=lambda: call(stream, blob, 1 << 40, status), daemon=True)
        run.start()
        # the run took a good part of this open
        progress.wait(number, SENT_BEFORE)
        time.sleep(rng.uniform(0, 0.002))
        stream.close()
        opened = opened and open_again(stream, path) == 1
        run.join(60)
        uncut += status != [0] or run.is_alive()
        rest = bytearray(NEW_OPEN)
        count = stream.read(rest)
        if count != NEW_OPEN or rest != expected:
            short.append(count)
        stream.close()
    feeder.kill()
    print(json.dumps([uncut, short, opened]), flush=True)
    os._exit(0)


@pytest.mark.parametrize("kind", [row[0] for row in REOPENED])
@pytest.mark.parametrize("case", ["readStream", "decodeZip"])
def test_a_run_that_a_close_and_a_reopen_cut_reads_nothing_of_the_new_open(case, kind, tmp_path):
    """A copy or a codec's run from a File or a Source of a pipe, which the main thread closes at a moment drawn at
    random and opens again by name on a regular file, 400 times: each run reports the cut, and takes nothing of the
    new open, whatever point the run had reached as the close came (a look for the cut just made, a read about to
    begin): the script reads the whole file after it."""
    code, out, err = run_session(["reopened_copy", case, kind, "400", str(tmp_path)], tmp_path, 120)
    assert code == 0, err[-4000:]
    assert json.loads(out.splitlines()[-1]) == [0, [], True], err[-4000:]


# Saves that write a document of megabytes in many parts through a stream: (case, the document given the kind module)
CUT_SAVES = [
    ("Json.save", lambda kv: (lambda node: node.create("[%s]" % ",".join('{"k": %d, "v": "%s"}' % (i, "v" * 40) for i in range(100000))) and node)(
        kv.Json())),
    ("Xml.save", lambda kv: (lambda node: node.create("<d>%s</d>" % "".join("<e k='%d'>%s</e>" % (i, "v" * 40) for i in range(100000))) and node)(
        kv.Xml())),
]


def cut_save_child(case, tries, folder):
    import kalvorend as kv
    document = next(row[1] for row in CUT_SAVES if row[0] == case)(kv)
    outcomes = []
    for number in range(int(tries)):
        path, end = fifo_with_peer(folder, "pipe%d" % number)
        received = [0]
        closed = threading.Event()

        # past the first megabyte the reader pauses until the close, so that the save waits on a full pipe
        # when it comes, however late a loaded machine runs the main thread
        def drain():
            while chunk := os.read(end, 1 << 16):
                received[0] += len(chunk)
                if received[0] >= 1 << 20:
                    closed.wait(60)
        stream, new, results = kv.File(), os.path.join(folder, "new%d" % number), []
        assert stream.open(path, "wb") == 1
        threading.Thread(target=drain, daemon=True).start()
        save = threading.Thread(target=lambda: results.append(document.save(stream)), daemon=True)
        save.start()
        deadline = time.monotonic() + 60
        while received[0] < 1 << 20 and save.is_alive() and time.monotonic() < deadline:
            time.sleep(0.0005)
        stream.close()
        closed.set()
        assert stream.open(new, "wb") == 1
        save.join(60)
        stream.close()
        outcomes.append([results, os.path.getsize(new)])
    print(json.dumps(outcomes), flush=True)
    os._exit(0)


@pytest.mark.parametrize("case", [row[0] for row in CUT_SAVES])
def test_a_save_that_a_close_and_a_reopen_cut_writes_nothing_into_the_new_open(case, tmp_path):
    """A save of a large document through a File of a pipe, which the main thread closes and opens again on a regular
    file once a megabyte went out: the save fails, and writes none of its later parts into the new file."""
    code, out, err = run_session(["cut_save", case, "5", str(tmp_path)], tmp_path, 120)
    assert code == 0, err[-4000:]
    assert json.loads(out.splitlines()[-1]) == [[[0], 0]] * 5, err[-4000:]


# Calls that run a command: (case, the call given the command)
COMMANDS = [
    ("File.popen", lambda kv, command: kv.File().popen(command, "r")),
    ("System.exec", lambda kv, command: kv.System.exec(command, True)),
    ("System.open", lambda kv, command: kv.System.open(command)),
]


def with_nul(kv, spelling, before, after):
    if spelling == "str":
        return before + "\0" + after
    string = kv.String(before)
    string.append(0)
    string.append(after)
    return string


@pytest.mark.parametrize("spelling", ["str", "String"])
@pytest.mark.parametrize("case", [row[0] for row in COMMANDS])
def test_a_command_with_a_nul_is_refused_in_every_spelling(kv, tmp_path, monkeypatch, case, spelling):
    """A command with a NUL, which the engine would cut short and so run another one, raises os.popen's ValueError in
    every spelling, and runs nothing."""
    monkeypatch.chdir(tmp_path)
    call = next(row[1] for row in COMMANDS if row[0] == case)
    with pytest.raises(ValueError, match="^embedded null byte$"):
        call(kv, with_nul(kv, spelling, "touch made", " && touch more"))
    assert os.listdir(tmp_path) == []


# Opens of a folder as a file: (case, the open given the folder)
FOLDER_OPENS = [("File.open " + mode, lambda kv, folder, mode=mode: kv.File().open(folder, mode)) for mode in ("rb", "r+", "wb", "a+")] + [
    ("File.open of a descriptor", lambda kv, folder: (lambda fd: (kv.File().open(fd, folder, "rb"), os.close(fd))[0])(
        os.open(folder, os.O_RDONLY))),
    ("Source.open", lambda kv, folder: kv.Source().open(folder)),
    ("Source.open for writing", lambda kv, folder: kv.Source().open(folder, True, True)),
]


@pytest.mark.parametrize("case", [row[0] for row in FOLDER_OPENS])
def test_a_folder_opens_as_no_file(kv, tmp_path, capfd, case):
    """An open of a folder as a file fails with its line in every mode, as open() raises IsADirectoryError."""
    assert next(row[1] for row in FOLDER_OPENS if row[0] == case)(kv, str(tmp_path)) == 0
    assert 'can\'t open "%s": it is a folder' % tmp_path in capfd.readouterr().err


def given_pty_child(side, folder):
    import kalvorend as kv
    import tty
    master, slave = os.openpty()
    tty.setraw(slave)
    # the stream's side, and the other
    slave, master = (slave, master) if side == "slave" else (master, slave)
    rounds, taken_first, ended = 0, 0, True
    # until the caller's own read has taken the bytes that woke the stream's wait many times
    while taken_first < 30 and rounds < 600 and ended:
        rounds += 1
        stream = kv.File()
        assert stream.open(slave, "pty", "rb") == 1
        got, theirs = [], []
        reading = threading.Thread(target=lambda: got.append(stream.read(bytearray(1))), daemon=True)
        caller = threading.Thread(target=lambda: theirs.append(os.read(slave, 1)), daemon=True)
        reading.start()
        caller.start()
        waiting_in(reading.native_id, POLL)
        waiting_in(caller.native_id, READ)
        os.write(master, b"x")
        while not got and not theirs:
            time.sleep(0.001)
        if theirs:
            # where the stream's read was woken too, it waits on for bytes that the caller took
            taken_first += not got
            stream.close()
            reading.join(30)
            ended = not reading.is_alive()
        else:
            os.write(master, b"y")
            stream.close()
            reading.join(30)
        caller.join(30)
    print(json.dumps([ended, taken_first > 0, os.get_blocking(slave)]), flush=True)
    os._exit(0)


@pytest.mark.skipif(POLL is None, reason="the number of poll on this machine is not known here")
@pytest.mark.parametrize("side", ["slave", "master"])
def test_a_close_ends_a_read_of_a_given_pty_whose_bytes_the_caller_took(side, tmp_path):
    """A stream over a pty's descriptor (either side) that the caller keeps blocking and reads too: where the caller's
    read takes the bytes that woke the stream's read, a close on another thread still ends that read, and the
    descriptor stays blocking."""
    code, out, err = run_session(["given_pty", side, str(tmp_path)], tmp_path, 600)
    assert code == 0, err[-4000:]
    assert json.loads(out.splitlines()[-1]) == [True, True, True]


def given_pty_end(kv, side):
    """A stream over one side of a new pty in raw mode, whose other side no one reads or writes."""
    import tty
    master, slave = os.openpty()
    tty.setraw(slave)
    stream = kv.File()
    assert stream.open(slave if side == "slave" else master, "pty", "wb") == 1
    return stream, lambda: (stream.close(), os.close(master), os.close(slave))


def given_pipe_end(kv, mode):
    """A stream over the end of a new pipe for the mode, whose other end no one reads or writes."""
    ends = os.pipe()
    stream = kv.File()
    assert stream.open(ends[mode == "wb"], "pipe", mode) == 1
    return stream, lambda: (stream.close(), [os.close(end) for end in ends])


def named_pipe_end(kv, folder, mode):
    """A stream opened by name over a FIFO that the test holds open at both ends (O_RDWR), reading and writing none."""
    path = os.path.join(folder, "pipe")
    if not os.path.exists(path):
        os.mkfifo(path)
    held = os.open(path, os.O_RDWR)
    stream = kv.File()
    assert stream.open(path, mode) == 1
    return stream, lambda: (stream.close(), os.close(held))


# Calls on the main thread that wait for a peer that never acts, where Ctrl-C lands at random points of the wait:
# before it, in it, just as it ends ready (a pty that made room) and between two of its waits: (case, the stream and
# what lets its peer go, the call).
CTRL_C_WAITS = [
    ("a write to a given pty's slave", lambda kv, folder: given_pty_end(kv, "slave"), lambda stream: stream.write(bytes(1 << 20))),
    ("a write to a given pty's master", lambda kv, folder: given_pty_end(kv, "master"), lambda stream: stream.write(bytes(1 << 20))),
    ("a write to a given pipe", lambda kv, folder: given_pipe_end(kv, "wb"), lambda stream: stream.write(bytes(1 << 20))),
    ("a read of a given pipe", lambda kv, folder: given_pipe_end(kv, "rb"), lambda stream: stream.read(bytearray(4096))),
    ("a write to a pipe opened by name", lambda kv, folder: named_pipe_end(kv, folder, "wb"), lambda stream: stream.write(bytes(1 << 20))),
    ("a read of a pipe opened by name", lambda kv, folder: named_pipe_end(kv, folder, "rb"), lambda stream: stream.read(bytearray(4096))),
    ("a gets of a pipe opened by name", lambda kv, folder: named_pipe_end(kv, folder, "rb"), lambda stream: stream.gets()),
]
CTRL_C_ROUNDS = 40


def ctrl_c_child(case, folder, seed):
    import kalvorend as kv
    make, call = next(row[1:] for row in CTRL_C_WAITS if row[0] == case)
    print(json.dumps(ctrl_c_rounds(lambda: make(kv, folder), call, CTRL_C_ROUNDS, int(seed))), flush=True)
    return 0


@pytest.mark.parametrize("case", [row[0] for row in CTRL_C_WAITS])
def test_ctrl_c_at_any_point_of_a_wait_for_a_peer_raises_keyboard_interrupt(case, tmp_path):
    """Ctrl-C ends every round with KeyboardInterrupt, wherever it lands, as it ends Python's own os.write and os.read:
    a wait that found room (or bytes) just as the signal came does not wait again without a look at it. A round that
    waits on for good fails the child's time limit."""
    seed = random.randrange(1 << 30)
    print("seed", seed)
    code, out, err = run_session(["ctrl_c", case, str(tmp_path), str(seed)], tmp_path, 300)
    assert code == 0, "seed %d, %s:\n%s" % (seed, "ended with %s" % code if code is not None else "a round hung", err[-4000:])
    assert json.loads(out.splitlines()[-1]) == ["KeyboardInterrupt"] * CTRL_C_ROUNDS, "seed %d" % seed


# Threads that open streams by name, beside a main thread that forks: (case, a call that one opener repeats on the
# file's name, how the main thread forks a child that ends at once)
def fork_ended():
    child = os.fork()
    if child == 0:
        os._exit(0)
    os.waitpid(child, 0)


def multiprocessing_ended(context):
    process = context.Process(target=int)
    process.start()
    process.join()
    assert process.exitcode == 0


FORK_OPENERS = [
    ("File", lambda kv, name: kv.File().open(name, "rb"), lambda: fork_ended),
    ("Source", lambda kv, name: kv.Source().open(name), lambda: fork_ended),
    ("File multiprocessing", lambda kv, name: kv.File().open(name, "rb"),
     lambda: (lambda context: lambda: multiprocessing_ended(context))(__import__("multiprocessing").get_context("fork"))),
]


def fork_openers_child(case, folder, forks):
    import kalvorend as kv
    # two cores, where the openers are many to a core
    os.sched_setaffinity(0, sorted(os.sched_getaffinity(0))[:2])
    name = os.path.join(folder, "small.txt")
    pathlib.Path(name).write_text("a small file\n")
    open_one, forking = next(row[1:] for row in FORK_OPENERS if row[0] == case)
    fork = forking()
    stop, started = threading.Event(), threading.Barrier(9)
    opened = []

    def opener():
        started.wait()
        count = 0
        while not stop.is_set():
            count += open_one(kv, name) == 1
        opened.append(count)
    threads = [threading.Thread(target=opener) for _ in range(8)]
    for thread in threads:
        thread.start()
    started.wait()
    try:
        for _ in range(int(forks)):
            fork()
    finally:
        stop.set()
        for thread in threads:
            thread.join()
    print(json.dumps([len(opened), min(opened) > 0]), flush=True)
    return 0


@pytest.mark.parametrize("case", [row[0] for row in FORK_OPENERS])
def test_a_fork_returns_beside_threads_that_open_streams(case, tmp_path):
    """Eight threads open a File or a Source by name over and over while the main thread forks children (os.fork, or
    multiprocessing's fork start), on two cores: every fork returns, and the openers go on and end."""
    forks = "60" if "multiprocessing" in case else "200"
    code, out, err = run_session(["fork_openers", case, str(tmp_path), forks], tmp_path, 300)
    assert code == 0, "the forks did not all return:\n" + err[-4000:]
    assert json.loads(out.splitlines()[-1]) == [8, True]


# A stream that a forked child holds as it ends through the interpreter's end, its copy kept alive by a daemon
# thread or dropped: (case, the stream over the file's name, what the parent does before the fork, what it does
# after the child has ended, what the file holds or the parent read then)
MANY_LINES = "".join("line %d\n" % line for line in range(100000))


def read_lines(stream, count):
    return "".join(stream.gets() + "\n" for _ in range(count))


def read_to_end(stream):
    lines = []
    while line := stream.gets():
        lines.append(line + "\n")
    return "".join(lines)


CHILD_ENDS = [
    ("File read", lambda kv, name: (kv.File(), "rb"), lambda stream: read_lines(stream, 10), read_to_end, MANY_LINES),
    ("Source read", lambda kv, name: (kv.Source(), None), lambda stream: read_lines(stream, 10), read_to_end, MANY_LINES),
    ("File read write", lambda kv, name: (kv.File(), "rb+"), lambda stream: read_lines(stream, 10), read_to_end, MANY_LINES),
    ("File write", lambda kv, name: (kv.File(), "wb"), lambda stream: stream.puts("before") and "",
     lambda stream: stream.puts("after") and "", "before\nafter\n"),
    ("File append", lambda kv, name: (kv.File(), "ab"), lambda stream: stream.puts("before") and "",
     lambda stream: stream.puts("after") and "", MANY_LINES + "before\nafter\n"),
]


def child_end_child(case, end, folder):
    import kalvorend as kv
    name = os.path.join(folder, "lines.txt")
    pathlib.Path(name).write_text(MANY_LINES)
    make, before, after, expected = next(row[1:] for row in CHILD_ENDS if row[0] == case)
    stream, mode = make(kv, name)
    assert (stream.open(name, mode) if mode is not None else stream.open(name)) == 1
    seen = before(stream)
    sys.stdout.flush()
    child = os.fork()
    if child == 0:
        if end == "daemon":
            threading.Thread(target=lambda held: threading.Event().wait(), args=(stream,), daemon=True).start()
        else:
            del stream
        # the interpreter's end, and the C library's after it
        sys.exit(0)
    _, status = os.waitpid(child, 0)
    seen += after(stream)
    stream.close()
    got = seen if "read" in case else pathlib.Path(name).read_text()
    print(json.dumps([status, got == expected, len(got), len(expected)]), flush=True)
    return 0


@pytest.mark.parametrize("end", ["daemon", "dropped"])
@pytest.mark.parametrize("case", [row[0] for row in CHILD_ENDS])
def test_a_forked_childs_end_leaves_the_parents_file_be(case, end, tmp_path):
    """A forked child that ends through the interpreter's end, while a daemon thread holds its copy of a File or a
    Source of a regular file or after it dropped it, moves nothing of the parent's: the parent reads every line once
    after lines it read before the fork, and what it wrote before the fork is written once."""
    code, out, err = run_session(["child_end", case, end, str(tmp_path)], tmp_path, 120)
    assert code == 0, err[-4000:]
    status, same, got, expected = json.loads(out.splitlines()[-1])
    assert [status, same] == [0, True], (got, expected)


def no_descriptor_free():
    """Lets the process open no descriptor more (the limit is the lowest number free) until the call it gives."""
    free = os.dup(0)
    os.close(free)
    limits = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (free, limits[1]))
    # the sanitizers' checks of memory need a descriptor of their own
    return lambda: resource.setrlimit(resource.RLIMIT_NOFILE, limits)


# Why a forked child could open no description of a regular file of its own: (case, what the script does to the file
# of that name before it forks, which gives what undoes it once both processes read)
NO_REOPEN = [
    ("mode 000, not root", lambda name: (os.chmod(name, 0), unprivileged()) and (lambda: None)),
    ("no descriptor free", lambda name: no_descriptor_free()),
]
# The streams of a regular file that a forked child and its parent both read on: (case, the stream over the file's
# name)
READ_ON = [
    ("File", lambda kv, name: (lambda stream: (stream, stream.open(name, "rb")))(kv.File())),
    ("File over a descriptor", lambda kv, name: (lambda stream: (stream, stream.open(os.open(name, os.O_RDONLY), name, "rb")))(kv.File())),
    ("Source", lambda kv, name: (lambda stream: (stream, stream.open(name)))(kv.Source())),
]


def every_line(stream):
    lines = []
    while line := stream.gets():
        lines.append(line)
    return lines


def read_on_child(case, failing, folder):
    import kalvorend as kv
    from stream_items import NUMBERED
    name = os.path.join(folder, "numbered.txt")
    pathlib.Path(name).write_bytes(NUMBERED_BYTES)
    stream, opened = next(row[1] for row in READ_ON if row[0] == case)(kv, name)
    assert opened == 1
    before = [stream.gets() for _ in range(10)]
    outcome, told = os.pipe()
    undo = next(row[1] for row in NO_REOPEN if row[0] == failing)(name)
    sys.stdout.flush()
    child = os.fork()
    if child == 0:
        whole = every_line(stream) == NUMBERED[10:]
        undo()
        os.write(told, json.dumps(whole).encode())
        # the interpreter's end, and the C library's after it
        sys.exit(0)
    _, status = os.waitpid(child, 0)
    undo()
    theirs = json.loads(os.read(outcome, 100))
    print(json.dumps([before == NUMBERED[:10], status, theirs, every_line(stream) == NUMBERED[10:]]), flush=True)
    return 0


@pytest.mark.parametrize("failing", [row[0] for row in NO_REOPEN])
@pytest.mark.parametrize("case", [row[0] for row in READ_ON])
def test_a_forked_child_and_its_parent_each_read_a_file_on_from_where_it_was(case, failing, tmp_path):
    """A forked child that could open no description of the file of its own (the file's mode became 000 and the
    script is not root, or no descriptor is free) reads every line after those read before the fork, once and in
    order, and ends; the parent then reads the same lines, from where it was."""
    code, out, err = run_session(["read_on", case, failing, str(tmp_path)], tmp_path, 120)
    assert code == 0, err[-4000:]
    assert json.loads(out.splitlines()[-1]) == [True, 0, True, True], err[-4000:]


# The modes of a File over a descriptor that the caller keeps: (mode, the caller's flags)
GIVEN_MODES = [
    ("rb", os.O_RDONLY),
    ("wb", os.O_WRONLY),
    ("ab", os.O_WRONLY),
    ("r+b", os.O_RDWR),
    ("w+b", os.O_RDWR),
    ("a+b", os.O_RDWR),
]


def given_descriptor_outcome(folder, mode, flags, use):
    """What the caller's descriptor sees of a stream over it that writes X (where it writes) and is closed: the flags
    before, while and after, and the file once the caller writes AB at its start."""
    name = os.path.join(folder, mode + ".txt")
    pathlib.Path(name).write_bytes(b"0123456789")
    fd = os.open(name, flags)
    try:
        import fcntl
        before = fcntl.fcntl(fd, fcntl.F_GETFL)
        stream = use(fd, name, mode)
        during = fcntl.fcntl(fd, fcntl.F_GETFL)
        if mode[0] != "r" or "+" in mode:
            stream.write(b"X")
        stream.close()
        after = fcntl.fcntl(fd, fcntl.F_GETFL)
        if flags != os.O_RDONLY:
            os.lseek(fd, 0, os.SEEK_SET)
            os.write(fd, b"AB")
    finally:
        os.close(fd)
    return [before, during, after, pathlib.Path(name).read_bytes().decode()]


def engine_file_over(fd, name, mode):
    import kalvorend as kv
    stream = kv.File()
    assert stream.open(fd, name, mode) == 1
    return stream


@pytest.mark.parametrize("mode, flags", GIVEN_MODES)
def test_a_given_descriptor_keeps_the_callers_flags(kv, tmp_path, mode, flags):
    """A File over a descriptor that the caller keeps leaves the caller's flags as they were in every mode ("a" sets
    no O_APPEND there): it writes as Python's file over the descriptor does, and the caller's own writes after the
    close land where the caller puts them."""
    ours = given_descriptor_outcome(str(tmp_path), mode, flags, engine_file_over)
    peer = given_descriptor_outcome(str(tmp_path), mode, flags, lambda fd, name, mode: open(fd, mode, closefd=False))
    assert ours[0] == ours[1] == ours[2]
    assert ours == peer


# ---- the parent's side

def spawn(tmp_path, mode, *args):
    """Runs a child: its end, its outcomes (one list each) and its log by case."""
    done = subprocess.run([sys.executable, "-X", "faulthandler", HERE, mode, *args], capture_output=True, text=True,
                          cwd=str(tmp_path), timeout=600)
    outcomes = [json.loads(line) for line in done.stdout.splitlines() if line.startswith("[")]
    logs, case = {}, None
    for line in done.stderr.splitlines():
        if line.startswith("@@ "):
            case = line[3:]
            logs[case] = ""
        elif case is not None:
            logs[case] += line + "\n"
    logs[None] = done.stderr
    return done, outcomes, logs


def ended(done, logs):
    last = [case for case in logs if case is not None]
    return "the child ended with %d in %s:\n%s" % (done.returncode, last[-1] if last else "its start", logs[None][-4000:])


CHILDREN = {"special": special_child, "piped": piped_child, "endless_image": endless_image_child, "endless_png": endless_png,
            "materials": materials_child, "pressure": pressure_child, "fsize": fsize_child,
            "in-place": in_place_child, "sticky": sticky_child, "left_running": left_running_child,
            "closed_while_waiting": closed_while_waiting_child, "renamed": renamed_child, "given_write": given_write_child,
            "open_closed": open_closed_child, "forked": forked_child, "unread": unread_child, "signals": signals_child,
            "cut": cut_child, "fork_openers": fork_openers_child, "given_pty": given_pty_child, "ctrl_c": ctrl_c_child, "child_end": child_end_child,
            "beside": beside_child, "forked_close": forked_close_child, "looked_up": looked_up_child,
            "cut_copy": cut_copy_child, "read_on": read_on_child, "feeder": feeder_child, "reopened_copy": reopened_copy_child,
            "cut_save": cut_save_child,
            "switched": switched_child, "signal_taken": signal_taken_child, "held_open": held_open_child}

if __name__ == "__main__":
    sys.exit(CHILDREN[sys.argv[1]](*sys.argv[2:]))
