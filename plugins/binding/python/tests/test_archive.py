"""kalvoren.Archive over zip files that Python's zipfile makes, with zipfile as the oracle."""
import os
import time
import zipfile

import pytest

from exported import unknown_arguments as unknown

METHODS = ["open", "close", "isOpened", "getName", "getNumFiles", "getFileName", "getFileMTime", "getFileSize",
           "findFile", "isFile", "openFile"]
PROPERTIES = ["name", "num_files"]
DATED = (2024, 5, 15, 12, 30, 44)


def build(path, members):
    """A zip of (name, bytes, method) members, all dated DATED."""
    with zipfile.ZipFile(path, "w") as archive:
        for name, data, method in members:
            info = zipfile.ZipInfo(name, date_time=DATED)
            info.compress_type = method
            archive.writestr(info, data)
    return str(path)


MEMBERS = [
    ("a.txt", b"hello archive\n", zipfile.ZIP_STORED),
    ("dir/", b"", zipfile.ZIP_STORED),
    ("dir/b.bin", bytes(range(256)) * 64, zipfile.ZIP_DEFLATED),
    ("empty", b"", zipfile.ZIP_STORED),
    ("empty-deflated", b"", zipfile.ZIP_DEFLATED),
    ("\u00fcn\u00efc\u00f8de/\u2713.txt", "gr\u00fc\u00df".encode(), zipfile.ZIP_DEFLATED),
    ("../outside", b"dots", zipfile.ZIP_STORED),
    ("/absolute", b"abs", zipfile.ZIP_STORED),
]


@pytest.fixture
def zipped(tmp_path):
    return build(tmp_path / "members.zip", MEMBERS)


def test_method_and_property_tables(kv):
    """The protocol suite checks the type itself (flags, text, truth, read-only properties)."""
    Archive = kv.Archive
    assert [n for n in vars(Archive) if not n.startswith("__")] == METHODS + PROPERTIES
    archive = Archive()
    for name in ("close", "isOpened", "getName", "getNumFiles"):
        with pytest.raises(TypeError, match="takes no arguments"):
            getattr(archive, name)(1)
    for name in METHODS:
        assert not isinstance(vars(Archive)[name], staticmethod)


@pytest.mark.parametrize("how", ["str", "String", "keywords"])
def test_members_match_zipfile(kv, zipped, how):
    archive = kv.Archive()
    opened = {"str": lambda: archive.open(zipped), "String": lambda: archive.open(kv.String(zipped), "zip"),
              "keywords": lambda: archive.open(name=zipped, type="ZIP")}[how]()
    assert opened == 1 and archive.isOpened() == 1
    assert str(archive) == "Archive" and bool(archive) is True
    assert archive.name == archive.getName() == zipped
    with zipfile.ZipFile(zipped) as oracle:
        infos = oracle.infolist()
    assert archive.num_files == archive.getNumFiles() == len(infos)
    for index, info in enumerate(infos):
        assert archive.getFileName(index) == info.filename
        assert archive.getFileSize(index) == info.file_size
        assert archive.getFileMTime(index) == int(time.mktime(info.date_time + (0, 0, -1)))
        assert archive.findFile(info.filename) == archive.findFile(kv.String(info.filename)) == index
        assert archive.isFile(info.filename) == archive.isFile(name=kv.String(info.filename)) == 1


@pytest.mark.parametrize("name", ["outside", "absolute", "a.txt/", "./a.txt", "dir", "x/../a.txt", "A.TXT", ""])
def test_names_are_looked_up_as_they_are(kv, zipped, tmp_path, name):
    (tmp_path / "outside").write_bytes(b"beside the archive")
    archive = kv.Archive()
    archive.open(zipped)
    assert archive.findFile(name) == 4294967295
    assert archive.isFile(name) == 0


def test_open_forms_reach_the_engine(kv, zipped, journal):
    archive = kv.Archive()
    archive.open(zipped)
    archive.open(zipped, "zip")
    archive.open(kv.String(zipped))
    assert journal.entries() == ["Archive::open(%s, (null))" % zipped, "Archive::open(%s, zip)" % zipped,
                                 "Archive::open(String %s, (null))" % zipped]


def test_bad_archives_give_failures(kv, zipped, tmp_path):
    data = open(zipped, "rb").read()
    cases = {
        "truncated": data[:len(data) // 2],
        "no end record": data[:-10],
        "empty file": b"",
        "text": b"not an archive at all",
    }
    archive = kv.Archive()
    for what, content in cases.items():
        path = tmp_path / what
        path.write_bytes(content)
        assert archive.open(str(path)) == 0, what
        assert (archive.isOpened(), archive.num_files, archive.name) == (0, 0, ""), what
    assert archive.open(zipped) == 1
    assert archive.open(str(tmp_path / "missing.zip")) == 0
    assert archive.isOpened() == 0, "a failed open closes the archive before"
    assert archive.open(str(tmp_path)) == 0
    assert archive.open(zipped, "rar") == 0
    cut = kv.String(zipped)
    cut.append(0)
    with pytest.raises(ValueError, match="^embedded null byte$"):
        archive.open(cut)
    assert archive.open(zipped, "") == 1
    for index in (len(MEMBERS), 1000, -1):
        assert (archive.getFileName(index), archive.getFileSize(index), archive.getFileMTime(index)) == ("", 0, 0)
    archive.close()
    assert (archive.isOpened(), archive.num_files, archive.findFile("a.txt"), archive.isFile("a.txt")) == (
        0, 0, 4294967295, 0)


OPEN = ("(const char* name, const char* type) -> bool", "(const String name, const char* type) -> bool",
        "(Stream stream, const char* type) -> bool")


@pytest.mark.parametrize("call, text", [
    (lambda k, a: k.Archive(1), unknown("Archive::Archive", "(void)")),
    (lambda k, a: a.open("x.zip", None), unknown("Archive::open", *OPEN)),
    (lambda k, a: a.open(3), unknown("Archive::open", *OPEN)),
    (lambda k, a: a.open("x.zip", k.String("zip")), unknown("Archive::open", *OPEN)),
    (lambda k, a: a.open(), unknown("Archive::open", *OPEN)),
    (lambda k, a: a.getFileName("a"), unknown("Archive::getFileName", "(uint32_t index) -> String")),
    (lambda k, a: a.getFileMTime(), unknown("Archive::getFileMTime", "(uint32_t index) -> uint64_t")),
    (lambda k, a: a.getFileSize(1.0), unknown("Archive::getFileSize", "(uint32_t index) -> size_t")),
    (lambda k, a: a.findFile(1), unknown("Archive::findFile", "(const char* name) -> uint32_t",
                                         "(const String name) -> uint32_t")),
    (lambda k, a: a.isFile(None), unknown("Archive::isFile", "(const char* name) -> bool",
                                          "(const String name) -> bool")),
    (lambda k, a: a.openFile(1.5), unknown("Archive::openFile", "(const char* name) -> Stream",
                                           "(const String name) -> Stream", "(uint32_t index) -> Stream")),
])
def test_unknown_arguments(kv, journal, call, text):
    with pytest.raises(TypeError) as error:
        call(kv, kv.Archive())
    assert str(error.value) == text
    assert journal.entries() == []


def test_object_without_constructor_and_a_second_init(kv, zipped):
    bare = kv.Archive.__new__(kv.Archive)
    with pytest.raises(ValueError, match="^Archive object is not initialized$"):
        bare.open(zipped)
    assert str(bare) == "Archive"
    archive = kv.Archive()
    archive.open(zipped)
    archive.__init__()
    assert archive.isOpened() == 0, "a second construction replaces the archive"
    with pytest.raises(TypeError):
        archive.__init__(1)


# ---- members as streams

def read_all(stream):
    data = bytearray(stream.size)
    assert stream.read(data) == len(data) or not data
    return bytes(data)


def test_members_open_as_streams(kv, zipped):
    archive = kv.Archive()
    archive.open(zipped)
    with zipfile.ZipFile(zipped) as oracle:
        for index, info in enumerate(oracle.infolist()):
            expected = oracle.read(info)
            for stream in (archive.openFile(index), archive.openFile(info.filename),
                           archive.openFile(kv.String(info.filename)), archive.openFile(name=info.filename)):
                assert type(stream) is kv.Stream
                assert stream.isOpened() == 1 and stream.isMapped() == 1
                assert (stream.size, stream.name) == (len(expected), info.filename)
                assert read_all(stream) == expected
    member = archive.openFile("dir/b.bin")
    del archive
    assert read_all(member) == bytes(range(256)) * 64, "a member's stream outlives its archive"
    assert member.seek(256) == 1 and member.readu8() == 0 and member.write(b"x") == 0


def test_open_file_overloads(kv, zipped, journal):
    archive = kv.Archive()
    archive.open(zipped)
    journal.clear()
    assert read_all(archive.openFile(3)) == b""
    archive.openFile("a.txt")
    archive.openFile(kv.String("a.txt"))
    assert journal.entries() == ["Archive::openFile(3)", "Archive::openFile(a.txt)", "Archive::openFile(String a.txt)"]


@pytest.mark.parametrize("name", ["missing", "outside", 99, 4294967295, -1])
def test_missing_members_give_an_empty_stream(kv, zipped, name):
    archive = kv.Archive()
    archive.open(zipped)
    stream = archive.openFile(name)
    assert type(stream) is kv.Stream
    assert (stream.isOpened(), stream.size, stream.read(bytearray(4)), stream.name) == (0, 0, 0, "")


def test_a_member_that_fails_its_checksum(kv, tmp_path):
    path = build(tmp_path / "bad.zip", [("a.txt", b"hello archive\n", zipfile.ZIP_STORED),
                                        ("b.txt", b"b" * 100, zipfile.ZIP_DEFLATED)])
    data = bytearray(open(path, "rb").read())
    data[data.index(b"hello archive")] ^= 0x20
    open(path, "wb").write(data)
    archive = kv.Archive()
    assert archive.open(path) == 1
    assert archive.openFile("a.txt").isOpened() == 0
    assert read_all(archive.openFile("b.txt")) == b"b" * 100


def test_open_from_any_stream(kv, zipped, journal):
    data = open(zipped, "rb").read()
    blob = kv.Blob("memory.zip")
    blob.write(data)
    blob.seek(0)
    disk = kv.File()
    assert disk.open(zipped, "rb") == 1
    archive = kv.Archive()
    journal.clear()
    for stream in (blob, disk):
        assert archive.open(stream) == 1
        assert archive.num_files == len(MEMBERS)
        assert read_all(archive.openFile("dir/b.bin")) == bytes(range(256)) * 64
    assert archive.name == zipped
    blob.seek(0)
    assert archive.open(stream=blob, type="zip") == 1 and archive.name == "memory.zip"
    assert [e for e in journal.entries() if e.startswith("Archive::open(")] == (
        ["Archive::open(Stream, (null))"] * 2 + ["Archive::open(Stream, zip)"])
    blob.seek(0)
    member = archive.openFile("a.txt")
    assert archive.open(member) == 0, "a text member is no archive"
    assert archive.open(kv.Stream()) == 0

    class ScriptStream(kv.Stream):
        pass

    with pytest.raises(TypeError, match=r"^Archive::open\(\): unknown arguments:\n"):
        archive.open(ScriptStream())
    with pytest.raises(TypeError, match=r"^Archive::open\(\): unknown arguments:\n"):
        archive.open(blob, None)


# ---- large members are inflated as they are read

MiB = 1 << 20


def resident_mib():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") // MiB


def zeros_member(path, size):
    """A zip of one deflated member of size zero bytes, written as a stream: a few hundred KiB."""
    info = zipfile.ZipInfo("zeros.bin", date_time=DATED)
    info.compress_type = zipfile.ZIP_DEFLATED
    with zipfile.ZipFile(path, "w") as archive:
        with archive.open(info, "w") as member:
            for _ in range(size // MiB):
                member.write(bytes(MiB))
    return str(path)


def forge_size(path, size):
    """Makes the one member of a zip claim size bytes, in its local and its central header."""
    with zipfile.ZipFile(path) as archive:
        central = archive.start_dir
    data = bytearray(open(path, "rb").read())
    data[22:26] = size.to_bytes(4, "little")
    data[central + 24:central + 28] = size.to_bytes(4, "little")
    open(path, "wb").write(data)


def test_a_huge_member_streams_without_its_size_in_memory(kv, tmp_path):
    archive = kv.Archive()
    assert archive.open(zeros_member(tmp_path / "huge.zip", 512 * MiB)) == 1
    assert os.path.getsize(tmp_path / "huge.zip") < MiB
    before = resident_mib()
    member = archive.openFile("zeros.bin")
    assert (member.isOpened(), member.size) == (1, 512 * MiB)
    head = bytearray(MiB)
    assert member.read(head) == MiB and head == bytes(MiB)
    assert member.seekBack(16) == 1 and member.tell() == 512 * MiB - 16
    tail = bytearray(32)
    assert member.read(tail) == 16 and tail == bytes(32)
    assert resident_mib() - before < 64
    assert member.isMapped() == 0
    # a copy reads from its own place; the original reads on after the archive is gone
    assert member.seek(MiB) == 1
    copy = member.clonePtr()
    del archive
    assert (copy.tell(), copy.readu32(), member.seekCur(-4), member.readu32()) == (MiB, 0, 1, 0)
    assert member.isOpened() == 1 and copy.isOpened() == 1


@pytest.mark.parametrize("holds, states, readable", [
    (MiB, 512 * MiB, MiB),             # ends before its stated size
    (32 * MiB, 17 * MiB, 16 * MiB),     # runs on past it: the read that reaches the end fails
    (100 * 1024, 50 * 1024, None),      # small members are read whole: no stream at all
    (100 * 1024, 200 * 1024, None),
])
def test_a_member_whose_stated_size_is_wrong_fails_its_reads(kv, tmp_path, holds, states, readable):
    path = zeros_member(tmp_path / "forged.zip", holds) if holds >= MiB else build(
        tmp_path / "forged.zip", [("zeros.bin", bytes(holds), zipfile.ZIP_DEFLATED)])
    forge_size(path, states)
    archive = kv.Archive()
    assert archive.open(path) == 1 and archive.getFileSize(0) == states
    member = archive.openFile("zeros.bin")
    if readable is None:
        assert (member.isOpened(), member.size, member.read(bytearray(16))) == (0, 0, 0)
        return
    assert (member.isOpened(), member.size) == (1, states)
    chunk, total = bytearray(MiB), 0
    while member.read(chunk) == MiB:
        total += MiB
    assert total == readable and chunk == bytes(MiB)
    assert (member.isOpened(), member.read(chunk), member.seek(0), member.clonePtr().isOpened()) == (0, 0, 0, 0)
