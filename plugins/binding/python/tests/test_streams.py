"""kalvoren.Stream, Blob, File and Source: the stream methods on every kind, their own methods, and the
stream argument that every class takes."""
import ctypes
import hashlib
import base64
import inspect
import os
import socket
import ssl
import struct
import subprocess
import sys
import threading
import zlib

import pytest

from socket_scenes import connected, listener, server_context
from stream_items import ITEM_WRITES, write_by_four, written_whole
# the test CA and the server's certificate for localhost, made in a scratch folder
from test_sockets import certificates  # noqa: F401

KINDS = ["Stream", "Blob", "File", "Source", "Socket", "SocketSSL"]
POINTER_METHODS = ["equalPtr", "clonePtr", "clearPtr", "destroyPtr", "acquirePtr", "unacquirePtr",
                   "isValidPtr", "isOwnerPtr", "isConstPtr", "getCountPtr", "getInternalPtr"]
TYPED = ["i8", "u8", "i16", "u16", "i32", "u32", "i64", "u64", "f32", "f64", "i32e", "u32e", "i64e", "u64e"]
STREAM_METHODS = (["move", "isOpened", "isMapped", "isAvailable", "getSize", "getName", "tell", "seek", "seekBack",
                   "seekCur", "getData", "read", "write", "flush", "puts", "gets"]
                  + [f"{verb}{name}" for name in TYPED for verb in ("read", "write")]
                  + ["readString", "writeString", "readToken", "readLine", "readStream", "writeStream",
                     "readZip", "writeZip", "writeZipFast", "writeZipBest", "readLz4", "writeLz4", "writeLz4Fast",
                     "writeLz4Best", "decodeZip", "encodeZip", "encodeZipFast", "encodeZipBest", "decodeLz4",
                     "encodeLz4", "encodeLz4Fast", "encodeLz4Best"])
OWN = {
    "Stream": (STREAM_METHODS, ["size", "name", "data"]),
    "Blob": (["release", "clear", "setName", "setSize", "setCapacity", "getCapacity", "setData", "getData",
              "encodeBase64", "decodeBase64", "getMD5", "getSHA1"], ["capacity", "data", "md5", "sha1"]),
    "File": (["open", "popen", "close", "isFile", "getMTime", "getSize", "remove"], []),
    "Source": (["open", "close", "setName", "setData", "isSource", "getMTime", "getSize"], []),
}


def blob_with(kv, data):
    blob = kv.Blob()
    blob.write(data)
    blob.seek(0)
    return blob


@pytest.mark.parametrize("name", list(OWN))
def test_tables_in_registration_order(kv, name):
    cls = getattr(kv, name)
    methods, properties = OWN[name]
    assert [m for m in cls.__dict__ if not m.startswith("__")] == POINTER_METHODS + methods + properties
    assert cls.__flags__ & (256 | 1024) == (1280 if name == "Stream" else 256)
    if name != "Stream":
        assert cls.__base__ is kv.Stream
        with pytest.raises(TypeError):
            type("Derived", (cls,), {})


# ---- every typed value against struct, at the edges of its range

def edges(code):
    if code in "fd":
        return [0.0, -1.5, 3.4028234663852886e38 if code == "f" else 1.7976931348623157e308, float("inf")]
    bits = struct.calcsize(code) * 8
    if code.islower():
        return [-(1 << (bits - 1)), -1, 0, (1 << (bits - 1)) - 1]
    return [0, 1, (1 << bits) - 1]


TYPED_CODES = {"i8": "<b", "u8": "<B", "i16": "<h", "u16": "<H", "i32": "<i", "u32": "<I", "i64": "<q", "u64": "<Q",
               "f32": "<f", "f64": "<d", "i32e": ">i", "u32e": ">I", "i64e": ">q", "u64e": ">Q"}


@pytest.mark.parametrize("name", TYPED)
def test_typed_values_round_trip_with_their_byte_order(kv, name):
    code = TYPED_CODES[name]
    # writei8 takes a byte (format "b", 0 to 255): its negative values go in as their byte
    values = [v & 0xff for v in edges(code[1])] if name == "i8" else edges(code[1])
    blob = kv.Blob()
    for value in values:
        assert getattr(blob, "write" + name)(value) == 1
    packed = b"".join(struct.pack(code, v if name != "i8" else (v - 256 if v > 127 else v)) for v in values)
    assert blob.size == len(packed) and ctypes.string_at(blob.data, blob.size) == packed
    blob.seek(0)
    expected = struct.unpack(code[0] + code[1] * len(values), packed)
    got = [getattr(blob, "read" + name)() for _ in values]
    assert got == list(expected) and all(type(g) is type(e) for g, e in zip(got, expected))
    # past the end: 0 and a status of 0
    status = []
    assert getattr(blob, "read" + name)(status) == 0 and status == [False]


@pytest.mark.parametrize("call", [
    lambda s: s.writei8(-1), lambda s: s.writeu8(256), lambda s: s.writei16(32768), lambda s: s.writei32(2 ** 31),
    lambda s: s.writei64(2 ** 63), lambda s: s.writef32("1"), lambda s: s.writeu32(1.0),
])
def test_typed_writers_refuse_values_outside_their_format(kv, call):
    with pytest.raises(TypeError, match=r"::write\w+\(\): unknown arguments:\n\(\w+ value\) -> bool\n$"):
        call(kv.Blob())


def test_unsigned_formats_wrap_as_the_parser_does(kv):
    blob = kv.Blob()
    assert blob.writeu16(-1) == blob.writeu32(-1) == blob.writeu64(-1) == 1
    blob.seek(0)
    assert (blob.readu16(), blob.readu32(), blob.readu64()) == (0xffff, 0xffffffff, 0xffffffffffffffff)


# ---- the Stream methods, on every kind that holds bytes

def test_stream_results(kv):
    blob = kv.Blob("named")
    text = kv.String("kept ")
    rows = [
        ("write", lambda: blob.write(b"ab\0c"), 4),
        ("write bytearray", lambda: blob.write(bytearray(b"\n")), 1),
        ("puts str", lambda: blob.puts("line one\r"), 1),
        ("puts String", lambda: blob.puts(kv.String("  token2 rest")), 1),
        ("writeString term", lambda: blob.writeString("term", 0), 1),
        ("writeString String term", lambda: blob.writeString(kv.String("T2"), ord(";")), 1),
        ("writeString String", lambda: blob.writeString(kv.String("len")), 1),
        ("writeString str", lambda: blob.writeString("prefixed"), 1),
        ("tell", lambda: blob.tell(), 4 + 1 + 10 + 14 + 5 + 3 + 7 + 12),
        ("size", lambda: blob.getSize(), 56),
        ("name", lambda: (blob.getName(), blob.name), ("named", "named")),
        ("mapped", lambda: (blob.isOpened(), blob.isMapped(), blob.isAvailable()), (1, 1, 0)),
        ("seek past the end", lambda: blob.seek(57), 0),
        ("seekBack", lambda: (blob.seekBack(56), blob.tell()), (1, 0)),
        ("seekCur back too far", lambda: blob.seekCur(-1), 0),
        ("read", lambda: (lambda b: (blob.read(b), bytes(b)))(bytearray(3)), (3, b"ab\0")),
        ("seekCur", lambda: (blob.seekCur(1), blob.tell()), (1, 4)),
        ("gets", lambda: blob.gets(), ""),
        ("readLine into a String", lambda: (blob.readLine(text, 0, 0), text.get()), (1, "kept line one")),
        ("readToken into a String", lambda: (blob.readToken(text), text.size()), (1, 6)),
        ("readToken", lambda: blob.readToken(), "rest"),
        ("readString term", lambda: blob.readString(0), "term"),
        ("readString size", lambda: blob.readString(ord(";"), None, 1), "T"),
        ("readString rest", lambda: blob.readString(ord(";")), "2"),
        ("readString prefixed", lambda: (blob.readString(), blob.readString()), ("len", "prefixed")),
        ("at the end", lambda: (blob.readLine(), blob.readToken(), blob.gets()), ("", "", "")),
        ("flush", lambda: blob.flush(), 1),
    ]
    for title, call, expected in rows:
        assert call() == expected, title
    assert text.get() == "token2"


def test_status_out_parameters_report_through_a_list(kv):
    blob = blob_with(kv, b"only\n")
    status = []
    assert blob.readLine(status) == "only" and status == [True]
    status = [True]
    assert blob.gets(status) == "" and status == [False]
    # any other object is allowed and left alone
    assert blob.readu8(object()) == 0


# Lines and the str that gets gives of each (a line that is not UTF-8 raises UnicodeDecodeError): ASCII of lengths
# around the steps that a text is looked over in, with a byte past ASCII at their start, middle and end
TEXT_LINES = ([(b"x" * size, "x" * size) for size in (1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 240, 241)]
              + [(b"\xc3\xa9" + b"x" * 15, "\u00e9" + "x" * 15), (b"x" * 8 + b"\xc3\xa9" + b"x" * 8, "x" * 8 + "\u00e9" + "x" * 8),
                 (b"x" * 9 + b"\xc3\xa9", "x" * 9 + "\u00e9"), (b"x" * 15 + b"\xc3\xa9", "x" * 15 + "\u00e9"), (b"x" * 40 + "\u20ac".encode(), "x" * 40 + "\u20ac"),
                 (b"x" * 16 + b"\xff", UnicodeDecodeError), (b"\xff" + b"x" * 16, UnicodeDecodeError), (b"\xc3", UnicodeDecodeError),
                 (b"x" * 7 + b"\x80", UnicodeDecodeError), (b"", "")])


def text_streams(kv, folder):
    """A Blob, a File and a Source of TEXT_LINES, one line each."""
    data = b"".join(line + b"\n" for line, _ in TEXT_LINES)
    path = os.path.join(folder, "text.txt")
    with open(path, "wb") as out:
        out.write(data)
    file, source = kv.File(), kv.Source()
    assert file.open(path, "rb") == 1 and source.open(path) == 1
    return [blob_with(kv, data), file, source]


def test_a_line_gives_the_str_of_its_utf8_bytes(kv, tmp_path):
    """gets gives a line as the str that its UTF-8 bytes decode to, whatever its length and wherever a byte past ASCII
    stands; a line that is not UTF-8 raises UnicodeDecodeError, and the next line reads on after it."""
    for stream in text_streams(kv, str(tmp_path)):
        for line, expected in TEXT_LINES:
            if expected is UnicodeDecodeError:
                with pytest.raises(UnicodeDecodeError):
                    stream.gets()
            else:
                assert stream.gets() == expected, (type(stream).__name__, line)
        status = [True]
        assert stream.gets(status=status) == "" and status == [False]


# The text item reads, each with how its item is framed: (read given the stream and a status list, the framed bytes)
TEXT_ITEMS = [
    ("gets", lambda stream, status: stream.gets(status), lambda item: item + b"\r\n"),
    ("readLine", lambda stream, status: stream.readLine(status), lambda item: b"\n" + item + b"\n"),
    ("readToken", lambda stream, status: stream.readToken(status), lambda item: b" " + item + b"\t"),
    ("readString to a terminator", lambda stream, status: stream.readString(ord(";"), status), lambda item: item + b";"),
    ("readString with its length", lambda stream, status: stream.readString(status), lambda item: struct.pack("<I", len(item)) + item),
]


@pytest.mark.parametrize("read", [row[0] for row in TEXT_ITEMS])
def test_an_item_that_is_not_utf8_raises_with_its_bytes_taken_and_status_true(kv, read):
    """An item whose bytes are not UTF-8 raises UnicodeDecodeError, whose object holds them; the read itself succeeded:
    its status is true, its bytes are taken, and the next item reads on after them."""
    call, frame = next(row[1:] for row in TEXT_ITEMS if row[0] == read)
    bad = b"x\xff\xc3y"
    blob = blob_with(kv, frame(bad) + frame(b"next"))
    status = []
    with pytest.raises(UnicodeDecodeError) as raised:
        call(blob, status)
    assert raised.value.object == bad and status == [True]
    assert call(blob, status) == "next" and status == [True]


def test_stream_type_errors(kv):
    blob = kv.Blob()
    rows = [
        (lambda: kv.Stream(1), "Stream::Stream(): unknown arguments:\n(void)\n"),
        (lambda: blob.read(b"...."), "Stream::read(): unknown arguments:\n(void* dest, size_t size) -> size_t\n"),
        (lambda: blob.readZip(memoryview(b"ro")), "Stream::readZip(): unknown arguments:\n(void* dest, size_t size) -> size_t\n"),
        (lambda: blob.write("text"), "Stream::write(): unknown arguments:\n(const void* src, size_t size) -> size_t\n"),
        (lambda: blob.puts(b"x"), "Stream::puts(): unknown arguments:\n(const char* str) -> bool\n(const String str) -> bool\n"),
        (lambda: blob.writeString(b"x"),
         "Stream::writeString(): unknown arguments:\n(const String str, char term) -> bool\n(const char* str, char term) -> bool\n"
         "(const String str) -> bool\n(const char* str) -> bool\n"),
        (lambda: blob.readString(1, None, 2, 3),
         "Stream::readString(): unknown arguments:\n(char term, bool* status, uint32_t size) -> String\n(bool* status) -> String\n"),
        (lambda: blob.seekCur(2 ** 63), "Stream::seekCur(): unknown arguments:\n(int64_t offset) -> bool\n"),
        (lambda: blob.readStream(b"x"), "Stream::readStream(): unknown arguments:\n(Stream dest, size_t size, bool* status) -> size_t\n"),
        (lambda: blob.decodeZip(None),
         "Stream::decodeZip(): unknown arguments:\n(Stream src, size_t size, bool* status, int32_t window) -> size_t\n"),
        (lambda: blob.encodeLz4Best(blob, 1, None, 2),
         "Stream::encodeLz4Best(): unknown arguments:\n(Stream dest, size_t size, bool* status) -> size_t\n"),
        (lambda: blob.writeZip(b"x", level=1.5),
         "Stream::writeZip(): unknown arguments:\n(const void* src, size_t size, int32_t level) -> size_t\n"),
    ]
    for call, text in rows:
        with pytest.raises(TypeError) as error:
            call()
        assert str(error.value) == text


def test_read_and_write_keywords(kv):
    blob = kv.Blob()
    assert blob.write(src=b"abc") == 3 and blob.seek(offset=0) == 1
    buffer = bytearray(2)
    assert blob.read(dest=buffer) == 2 and buffer == b"ab"
    with pytest.raises(TypeError):
        blob.write(size=3)


def test_a_stream_argument_takes_every_kind_and_no_script_subclass(kv, tmp_path):
    source = kv.Blob()
    source.write(b"payload")

    class Mine(kv.Stream):
        pass

    mine = Mine()
    assert mine.write(b"x") == 0  # inherited methods work on the subclass's own (empty) stream
    path = str(tmp_path / "f.bin")
    file = kv.File()
    assert file.open(path, "w+b")
    targets = [kv.Blob(), file, kv.Stream(), kv.Socket(), kv.SocketSSL(), kv.Source()]
    for target in targets:
        source.seek(0)
        expected = 7 if type(target) in (kv.Blob, kv.File) else 0
        assert source.readStream(target) == expected, type(target).__name__
    with pytest.raises(TypeError, match=r"^Stream::readStream\(\): unknown arguments:"):
        source.readStream(mine)
    file.seek(0)
    assert kv.Stream.read(file, bytearray(7)) == 7
    # a stream read into itself gives nothing
    source.seek(0)
    status = []
    assert source.readStream(source, 0, status) == 0 and status == [False]


def test_a_plain_stream_holds_nothing(kv):
    for stream in (kv.Stream(), kv.Stream(x=1)):
        assert stream and stream.getCountPtr() == 1
        assert (stream.isOpened(), stream.write(b"x"), stream.read(bytearray(1)), stream.size, stream.name) == (0, 0, 0, 0, "")
        assert type(stream.clonePtr()) is kv.Stream and stream.clonePtr()


def test_stream_methods_act_on_the_current_object(kv):
    blob = kv.Blob()
    blob.clearPtr()
    assert blob.write(b"x") == 0 and blob.size == 0 and not blob
    moved_from = kv.Blob()
    moved_from.write(b"abc")
    moved = moved_from.move()
    assert type(moved) is kv.Stream and moved.size == 3 and moved.isMapped() == 1
    assert moved_from.write(b"x") == 0 and moved_from.getCapacity() == 0
    assert kv.Blob().move().isOpened() == 1
    replaced = kv.Blob()
    replaced.write(b"old")
    replaced.__init__("new")
    assert replaced.size == 0 and replaced.name == "new" and replaced.write(b"new!") == 4
    destroyed = kv.Blob()
    copy = destroyed.clonePtr()
    destroyed.destroyPtr()
    assert destroyed.write(b"x") == 0 and destroyed.readu8() == 0 and copy.write(b"x") == 1


@pytest.mark.parametrize("name", ["Stream", "Blob", "File", "Source"])
def test_objects_without_a_constructor_reach_no_engine(kv, name):
    cls = getattr(kv, name)
    empty = cls.__new__(cls)
    assert not empty and str(empty).startswith(f"{name} Valid: 0; Owner: 0; Const: 0; Count: 0; Internal: 0x0")
    for call in (lambda: empty.write(b"x"), lambda: empty.size, lambda: kv.Stream.tell(empty)):
        with pytest.raises(ValueError, match=f"^{name} object is not initialized$"):
            call()
    with pytest.raises(ValueError, match=f"^{name} object is not initialized$"):
        kv.Blob().readStream(empty)
    del empty


def test_a_failed_init_keeps_the_old_object(kv):
    blob = kv.Blob("kept")
    blob.write(b"data")
    with pytest.raises(TypeError):
        blob.__init__(object())
    assert blob.name == "kept" and blob.size == 4
    with pytest.raises(TypeError):
        kv.Stream.__init__(blob)


# ---- compressed blocks and codecs

DATA = bytes(range(256)) * 400 + b"tail"


@pytest.mark.parametrize("codec", ["Zip", "Lz4"])
def test_compressed_blocks_round_trip(kv, codec):
    blob = kv.Blob()
    writers = [lambda d: getattr(blob, "write" + codec)(d), lambda d: getattr(blob, "write" + codec)(d, 1),
               getattr(blob, f"write{codec}Fast"), getattr(blob, f"write{codec}Best"), lambda d: getattr(blob, "write" + codec)(bytearray(d))]
    for write in writers:
        assert write(DATA) == len(DATA)
    blob.writeu8(7)
    blob.seek(0)
    for _ in writers:
        out = bytearray(len(DATA) + 3)
        assert getattr(blob, "read" + codec)(out) == len(DATA) and bytes(out[:len(DATA)]) == DATA
    assert blob.readu8() == 7
    # a smaller buffer takes the first bytes and the block is passed over
    blob.seek(0)
    part = bytearray(10)
    assert getattr(blob, "read" + codec)(part) == 10 and part == DATA[:10]
    out = bytearray(len(DATA))
    assert getattr(blob, "read" + codec)(out) == len(DATA)


def test_fixed_levels_are_the_plain_writers_levels(kv, journal):
    blob = kv.Blob()
    calls = [lambda: blob.writeZip(b"abc"), lambda: blob.writeZipFast(b"abc"), lambda: blob.writeZipBest(b"abc"),
             lambda: blob.writeLz4Fast(b"abc"), lambda: blob.writeLz4Best(b"abc"),
             lambda: blob.decodeZip(kv.Blob()), lambda: blob.encodeZipBest(kv.Blob()), lambda: blob.encodeLz4Fast(kv.Blob(), 5),
             lambda: blob.readString(10), lambda: blob.readString(), lambda: blob.readToken(kv.String()),
             lambda: blob.readLine(kv.String())]
    for call in calls:
        call()
    assert journal.entries() == [
        "Stream::writeZip(3, -1)", "Stream::writeZip(3, 1)", "Stream::writeZip(3, 9)", "Stream::writeLz4(3, 1)",
        "Stream::writeLz4(3, 12)", "Stream::decodeZip(Stream, 0, null, 15)", "Stream::encodeZip(Stream, 0, null, 9)",
        "Stream::encodeLz4(Stream, 5, null, 1)", "Stream::readString(10, null, 4294967295)", "Stream::readString(null)",
        "Stream::readToken(String, 1)", "Stream::readLine(String, 0, 1)"]


def test_python_zlib_data_reads_here(kv):
    for level in (0, 1, 6, 9):
        packed = zlib.compress(DATA, level)
        # a zip block: plain and compressed size, then zlib's stream
        blob = blob_with(kv, struct.pack("<II", len(DATA), len(packed)) + packed)
        out = bytearray(len(DATA))
        assert blob.readZip(out) == len(DATA) and out == DATA
        status = []
        plain = kv.Blob()
        assert plain.decodeZip(blob_with(kv, packed + b"after"), 0, status) == len(DATA) and status == [True]
        assert ctypes.string_at(plain.data, plain.size) == DATA
    # and the other way: what is written here is zlib's format
    blob = kv.Blob()
    blob.writeZipBest(DATA)
    head = ctypes.string_at(blob.data, 8)
    assert zlib.decompress(ctypes.string_at(blob.data + 8, blob.size - 8)) == DATA
    assert struct.unpack("<II", head) == (len(DATA), blob.size - 8)
    packed = kv.Blob()
    assert blob_with(kv, DATA).encodeZip(packed, 0, None, 9) == packed.size
    assert zlib.decompress(ctypes.string_at(packed.data, packed.size)) == DATA
    gzip = zlib.compressobj(6, zlib.DEFLATED, 31)
    gz = gzip.compress(DATA) + gzip.flush()
    assert kv.Blob().decodeZip(blob_with(kv, gz), 0, None, 31) == len(DATA)


@pytest.mark.parametrize("damage", ["truncated", "corrupt", "size lie", "header only"])
@pytest.mark.parametrize("codec", ["Zip", "Lz4"])
def test_broken_blocks_read_nothing(kv, codec, damage):
    blob = kv.Blob()
    getattr(blob, "write" + codec)(DATA)
    raw = bytearray(ctypes.string_at(blob.data, blob.size))
    if damage == "truncated":
        raw = raw[:-7]
    elif damage == "corrupt":
        raw[len(raw) // 2] ^= 0x40
    elif damage == "size lie":
        raw[4:8] = struct.pack("<I", 0x7fffffff)
    else:
        raw = raw[:6]
    out = bytearray(len(DATA))
    assert getattr(blob_with(kv, bytes(raw)), "read" + codec)(out) == 0


@pytest.mark.parametrize("codec", ["Zip", "Lz4"])
def test_stream_codecs_refuse_truncated_or_foreign_data(kv, codec):
    packed = kv.Blob()
    assert getattr(blob_with(kv, DATA), "encode" + codec)(packed) == packed.size > 0
    whole = ctypes.string_at(packed.data, packed.size)
    for data in (whole[: len(whole) // 2], b"not compressed data at all"):
        status = []
        assert getattr(kv.Blob(), "decode" + codec)(blob_with(kv, data), 0, status) == 0 and status == [False]
    out = kv.Blob()
    assert getattr(out, "decode" + codec)(blob_with(kv, whole)) == len(DATA)
    assert ctypes.string_at(out.data, out.size) == DATA


# ---- Blob

def test_blob_results(kv):
    data = ctypes.create_string_buffer(b"0123456789abcdef")
    address = ctypes.addressof(data)
    block = bytes(range(256))
    other = kv.Blob()
    other.write(b"other")
    rows = [
        ("Blob()", lambda: (kv.Blob().name, kv.Blob().size), ("", 0)),
        ("Blob(name)", lambda: kv.Blob("n").name, "n"),
        ("Blob(String)", lambda: kv.Blob(kv.String("s")).name, "s"),
        ("Blob(address, size)", lambda: (lambda b: ctypes.string_at(b.data, b.size))(kv.Blob(address, 16)), b"0123456789abcdef"),
        ("Blob(address, size, name)", lambda: kv.Blob(address, 4, "m").name, "m"),
        ("Blob(block)", lambda: (lambda b: ctypes.string_at(b.data, b.size))(kv.Blob(block + b"more", "b")), block),
        ("Blob(blob, False)", lambda: (kv.Blob(other, False).size, other.size), (5, 5)),
        ("getMD5 of bytes", lambda: other.getMD5(b"abc"), hashlib.md5(b"abc").hexdigest()),
        ("getMD5 of a String", lambda: other.getMD5(kv.String("abc")), hashlib.md5(b"abc").hexdigest()),
        ("getMD5 of itself", lambda: (other.getMD5(), other.md5), (hashlib.md5(b"other").hexdigest(),) * 2),
        ("getMD5 of a part", lambda: other.getMD5(3), hashlib.md5(b"oth").hexdigest()),
        ("getSHA1", lambda: (other.getSHA1(memoryview(b"abc")), other.sha1),
         (hashlib.sha1(b"abc").hexdigest(), hashlib.sha1(b"other").hexdigest())),
        ("getSHA1 of a stream", lambda: other.getSHA1(blob_with(kv, b"stream data"), 6), hashlib.sha1(b"stream").hexdigest()),
        ("encodeBase64", lambda: (other.encodeBase64(), other.encodeBase64(2)), ("b3RoZXI=", "b3Q=")),
        ("capacity", lambda: (other.getCapacity() >= 5, other.capacity == other.getCapacity()), (True, True)),
        ("data", lambda: (other.getData() == other.data != 0, kv.Stream.getData(other) == other.data), (True, True)),
    ]
    for title, call, expected in rows:
        assert call() == expected, title


def test_blob_storage(kv):
    blob = kv.Blob()
    payload = bytes(range(200)) * 3
    assert blob.decodeBase64(base64.b64encode(payload).decode()) == 1
    assert ctypes.string_at(blob.data, blob.size) == payload
    assert blob.decodeBase64("*not base64*") == 0 and blob.size == len(payload)
    assert blob.setSize(4) is None and blob.size == 4
    blob.setSize(6)
    assert ctypes.string_at(blob.data, 6) == payload[:4] + b"\0\0"
    assert blob.setCapacity(1000) is None and blob.capacity >= 1000
    other = kv.Blob()
    other.write(b"copied")
    assert blob.setData(other) == 1 and ctypes.string_at(blob.data, blob.size) == b"copied"
    assert blob.setData(bytes(range(256))) == 1 and blob.size == 256
    data = ctypes.create_string_buffer(b"xyz")
    assert blob.setData(ctypes.addressof(data), 3) == 1 and blob.getSize() == 3
    assert blob.clear() is None and blob.size == 0 and blob.capacity >= 3
    assert blob.release() is None and blob.capacity == 0 and blob.data == 0
    assert blob.setName("n") is None and blob.name == "n"
    blob.setName(kv.String("m"))
    assert blob.getName() == "m"
    moved = kv.Blob(other, True)
    assert other.size == 0 and moved.size == 6


def test_blob_block_shorter_than_256_bytes_is_refused_before_the_engine(kv):
    for call in (lambda: kv.Blob(b"short"), lambda: kv.Blob().setData(bytearray(255))):
        with pytest.raises(ValueError, match="holds 2?5?5? ?bytes|holds 5 bytes"):
            call()


def test_blob_type_errors(kv):
    blob = kv.Blob()
    digest = "(const void* src, size_t size) -> String\n(Stream src, size_t size) -> String\n(size_t size) -> String\n(const String str) -> String\n"
    rows = [
        (lambda: kv.Blob(blob), "Blob::Blob(): unknown arguments:\n(const char* name)\n(const String name)\n"
         "(const uint8_t* data, size_t size, const char* name)\n(const uint8_t(*)[256] blob, const char* name)\n(const Blob blob, bool move)\n"),
        (lambda: blob.getMD5("abc"), "Blob::getMD5(): unknown arguments:\n" + digest),
        (lambda: blob.getSHA1(1.5), "Blob::getSHA1(): unknown arguments:\n" + digest),
        (lambda: blob.setData(1), "Blob::setData(): unknown arguments:\n(const uint8_t* data, size_t size) -> bool\n"
         "(const uint8_t(*)[256] blob) -> bool\n(const Blob blob) -> bool\n"),
        (lambda: blob.setName(b"x"), "Blob::setName(): unknown arguments:\n(const char* name) -> void\n(const String name) -> void\n"),
        (lambda: blob.decodeBase64(None), "Blob::decodeBase64(): unknown arguments:\n(const char* src) -> bool\n"),
        (lambda: blob.setSize("1"), "Blob::setSize(): unknown arguments:\n(size_t size) -> void\n"),
    ]
    for call, text in rows:
        with pytest.raises(TypeError) as error:
            call()
        assert str(error.value) == text
    with pytest.raises(TypeError):
        kv.Blob.getMD5(b"abc")  # an instance method needs its blob
    with pytest.raises(TypeError, match="takes no arguments"):
        blob.getData(1)


def test_blob_pointer_methods_keep_the_kind(kv):
    blob = kv.Blob("x")
    blob.write(b"abc")
    clone = blob.clonePtr()
    assert type(clone) is kv.Blob and clone.size == 3 and not clone.equalPtr(blob)
    assert blob.equalPtr(blob) is True and kv.Stream.equalPtr(blob, blob) is True
    base_clone = kv.Stream.clonePtr(blob)
    assert type(base_clone) is kv.Stream and base_clone.size == 3 and base_clone.isMapped() == 1
    assert str(blob).startswith("Blob Valid: 1; Owner: 1; Const: 0; Count: 1; Internal: 0x")


# Items that a Blob writes in parts, over 64 KiB together: (item, the write given the blob and 100 KB drawn at random,
# which no codec makes smaller: a block of them, or a text of their hex digits)
BLOB_ITEMS = [
    ("puts", lambda blob, payload: blob.puts(payload.hex()[:100000])),
    ("writeString to a terminator", lambda blob, payload: blob.writeString(payload.hex()[:100000], 0)),
    ("writeString with its length", lambda blob, payload: blob.writeString(payload.hex()[:100000])),
    ("writeZip", lambda blob, payload: blob.writeZip(payload)),
    ("writeLz4", lambda blob, payload: blob.writeLz4(payload)),
]


@pytest.mark.parametrize("item", [row[0] for row in BLOB_ITEMS])
def test_a_blob_item_that_finds_no_memory_writes_nothing(kv, engine, item):
    """An item that the Blob has no room for fails whole: no length, size or header goes in without its bytes, and the
    item goes in whole once there is room."""
    write = next(row[1] for row in BLOB_ITEMS if row[0] == item)
    payload = os.urandom(100000)
    blob = blob_with(kv, b"kept")
    assert blob.seek(4) == 1
    with engine.allocation_limit(1 << 16):
        assert write(blob, payload) == 0
    assert (ctypes.string_at(blob.data, blob.size), blob.tell()) == (b"kept", 4)
    assert write(blob, payload) in (1, len(payload)) and blob.size > 4 + len(payload) * 3 // 4


def test_blobs_free_their_memory(kv, engine):
    before = engine.live_bytes()
    for _ in range(3):
        blob = kv.Blob()
        blob.write(b"x" * 100000)
        blob.writeZip(b"y" * 100000)
        blob.clonePtr()
        del blob
    assert engine.live_bytes() == before


# ---- File

def test_file_results(kv, tmp_path):
    path = str(tmp_path / "a.txt")
    file = kv.File()
    rows = [
        ("open missing", lambda: file.open(str(tmp_path / "none" / "x"), "rb"), 0),
        ("closed", lambda: (file.isOpened(), file.write(b"x"), file.readu8(), file.size), (0, 0, 0, 0)),
        ("open", lambda: file.open(path, "w+b"), 1),
        ("write", lambda: (file.puts("first"), file.writeu32e(7)), (1, 1)),
        ("size", lambda: (file.size, kv.Stream.getSize(file)), (10, 10)),
        ("seek and read", lambda: (file.seek(0), file.gets(), file.readu32e()), (1, "first", 7)),
        ("name", lambda: file.name, path),
        ("close", lambda: file.close(), None),
        ("isFile", lambda: (kv.File.isFile(path), kv.File.isFile(kv.String(path)), kv.File.isFile(str(tmp_path))), (1, 1, 0)),
        ("getSize", lambda: (kv.File.getSize(path), file.getSize(path)), (10, 10)),
        ("getMTime", lambda: abs(kv.File.getMTime(path) - int(os.stat(path).st_mtime * 1e6)) < 10, True),
        ("open String", lambda: (file.open(kv.String(path), "rb"), file.readLine()), (1, "first")),
        ("remove", lambda: (file.close(), kv.File.remove(path), kv.File.remove(path), kv.File.isFile(path)), (None, 1, 0, 0)),
    ]
    for title, call, expected in rows:
        assert call() == expected, title


def test_file_over_a_descriptor_and_a_pipe(kv, tmp_path):
    path = tmp_path / "b.bin"
    path.write_bytes(b"descriptor")
    fd = os.open(path, os.O_RDONLY)
    file = kv.File()
    assert file.open(fd, "mine", "rb") == 1 and file.name == "mine"
    assert file.readString(ord("r")) == "desc"
    file.close()
    assert os.pread(fd, 4, 0) == b"desc"  # closing the file leaves the script's descriptor open
    os.close(fd)
    assert file.open(-1, "bad", "rb") == 0
    assert file.popen(f"cat '{path}'", "r") == 1 and file.gets() == "descriptor"
    file.close()
    out = tmp_path / "out.txt"
    assert file.popen(kv.String(f"cat > '{out}'"), "w") == 1 and file.puts("piped") == 1
    file.close()
    assert out.read_text() == "piped\n"


def descriptors():
    """What each descriptor of this process refers to."""
    found = {}
    for fd in os.listdir("/proc/self/fd"):
        try:
            found[int(fd)] = os.readlink(f"/proc/self/fd/{fd}")
        except OSError:  # the listing's own, closed since
            pass
    return found


def targets_of_a_program_started_now():
    """What the descriptors of a program started now refer to: close_fds=False gives it every descriptor that is
    not close-on-exec."""
    script = "import inspect, os\n" + inspect.getsource(descriptors) + "print('\\n'.join(descriptors().values()))"
    return set(subprocess.run([sys.executable, "-c", script], close_fds=False, capture_output=True, text=True,
                              check=True).stdout.splitlines())


OPENINGS = {
    "open to read": lambda kv, file, path: file.open(str(path), "rb"),
    "open to write": lambda kv, file, path: file.open(kv.String(str(path)), "a"),
    "popen to read": lambda kv, file, path: file.popen(f"cat '{path}'", "r"),
    "popen to write": lambda kv, file, path: file.popen(f"cat > '{path}'", "w"),
}


@pytest.mark.parametrize("opening", sorted(OPENINGS))
def test_a_program_started_later_holds_no_descriptor_of_a_file(kv, tmp_path, opening):
    path = tmp_path / "held.txt"
    path.write_text("held\n")
    before = descriptors()
    file = kv.File()
    assert OPENINGS[opening](kv, file, path) == 1
    opened = {target for fd, target in descriptors().items() if before.get(fd) != target}
    assert opened
    held = targets_of_a_program_started_now()
    file.close()
    assert opened.isdisjoint(held)


def test_file_type_errors(kv):
    file = kv.File()
    rows = [
        (lambda: kv.File(1), "File::File(): unknown arguments:\n(void)\n"),
        (lambda: file.open("a.txt"), "File::open(): unknown arguments:\n(int32_t fd, const char* name, const char* mode) -> bool\n"
         "(int32_t fd, const String name, const char* mode) -> bool\n(const char* name, const char* mode) -> bool\n(const String name, const char* mode) -> bool\n"),
        (lambda: file.popen("ls"), "File::popen(): unknown arguments:\n(const char* command, const char* mode) -> bool\n"
         "(const String command, const char* mode) -> bool\n"),
        (lambda: file.getSize(), "File::getSize(): unknown arguments:\n(const char* name) -> size_t\n"),
        (lambda: kv.File.isFile(None), "File::isFile(): unknown arguments:\n(const char* name) -> bool\n(const String name) -> bool\n"),
        (lambda: kv.File.getMTime(kv.String("x")), "File::getMTime(): unknown arguments:\n(const char* name) -> uint64_t\n"),
        (lambda: kv.File.remove(1), "File::remove(): unknown arguments:\n(const char* name) -> bool\n"),
    ]
    for call, text in rows:
        with pytest.raises(TypeError) as error:
            call()
        assert str(error.value) == text


# ---- Source

def test_source_results(kv, tmp_path):
    memory = ctypes.create_string_buffer(b"memory block")
    address = ctypes.addressof(memory)
    path = tmp_path / "s.txt"
    path.write_bytes(b"on disk")
    source = kv.Source(address, 12, "mem")
    reader = kv.Source()
    rows = [
        ("Source()", lambda: (kv.Source().isOpened(), kv.Source(data=address, size=4).size), (0, 0)),
        ("Source(address, size, name)", lambda: (source.name, source.size, source.isMapped()), ("mem", 12, 1)),
        ("read-only", lambda: source.write(b"x"), 0),
        ("setName", lambda: (source.setName("kv-test-block", 7, 5), kv.Source.isSource("kv-test-block")), (None, 1)),
        ("setName String", lambda: (source.setName(kv.String("kv-test-mem"), 0, 6), kv.Source.getSize("kv-test-mem")), (None, 6)),
        ("open a bound name", lambda: (reader.open("kv-test-block"), reader.readToken()), (1, "block")),
        ("bound names are not written", lambda: reader.open(kv.String("kv-test-mem"), 1, 1), 0),
        ("open a file", lambda: (reader.open(str(path)), reader.gets()), (1, "on disk")),
        ("files need the callback", lambda: reader.open(str(path), 0), 0),
        ("a failed open keeps the open file", lambda: (kv.Source.getSize(str(path)), kv.Stream.getSize(reader), reader.size), (7, 7, 7)),
        ("getMTime", lambda: kv.Source.getMTime(str(path)) > 0, True),
        ("isSource", lambda: (kv.Source.isSource(kv.String(str(path))), kv.Source.isSource("kv-test-none")), (1, 0)),
        ("setData", lambda: (reader.setData(address, 6), reader.name, reader.readToken()), (None, "", "memory")),
        ("close", lambda: (reader.close(), reader.isOpened()), (None, 0)),
    ]
    for title, call, expected in rows:
        assert call() == expected, title


def test_source_open_passes_its_flags(kv, journal, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)  # a write opens the file of that name
    source = kv.Source()
    source.open("kv-test-nothing")
    source.open("kv-test-nothing", 0, 1)
    source.open(kv.String("kv-test-nothing"), write=1)
    assert journal.entries() == ["Source::open(kv-test-nothing, 1, 0)", "Source::open(kv-test-nothing, 0, 1)",
                                 "Source::open(kv-test-nothing, 1, 1)"]


def test_source_type_errors(kv):
    source = kv.Source()
    rows = [
        (lambda: kv.Source("name"), "Source::Source(): unknown arguments:\n(void)\n(const uint8_t* data, size_t size, const char* name)\n"),
        (lambda: source.getSize(), "Source::getSize(): unknown arguments:\n(const char* name) -> size_t\n"),
        (lambda: source.open(1), "Source::open(): unknown arguments:\n(const char* name, bool callback, bool write) -> bool\n"
         "(const String name, bool callback, bool write) -> bool\n"),
        (lambda: source.setName("n", 0), "Source::setName(): unknown arguments:\n(const char* name, size_t offset, size_t size) -> void\n"
         "(const String name, size_t offset, size_t size) -> void\n"),
        (lambda: source.setData(b"x", 1), "Source::setData(): unknown arguments:\n(const uint8_t* data, size_t size, const char* name) -> void\n"),
        (lambda: kv.Source.isSource(bytearray(b"x")), "Source::isSource(): unknown arguments:\n(const char* name) -> bool\n(const String name) -> bool\n"),
    ]
    for call, text in rows:
        with pytest.raises(TypeError) as error:
            call()
        assert str(error.value) == text


# ---- Items that several threads write to one stream

class Collected(threading.Thread):
    """The peer of a stream, on a thread of its own: opened by the call given, which gives what reads the bytes and
    what closes the peer, it takes every byte until the writers' end."""

    def __init__(self, opened):
        super().__init__(daemon=True)
        self.opened, self.data = opened, bytearray()
        self.start()

    def run(self):
        take, close = self.opened()
        try:
            while chunk := take(1 << 16):
                self.data += chunk
        finally:
            close()

    def bytes(self):
        self.join(120)
        assert not self.is_alive(), "the peer never saw the end"
        return bytes(self.data)


def write_blob(kv, folder, certificates):
    blob = kv.Blob()
    return blob, lambda: ctypes.string_at(blob.data, blob.size)


def write_file(kv, folder, certificates):
    path = os.path.join(folder, "items")
    file = kv.File()
    assert file.open(path, "wb") == 1
    return file, lambda: (file.close(), open(path, "rb").read())[1]


def write_fifo(kv, folder, certificates, cls="File"):
    path = os.path.join(folder, "fifo")
    os.mkfifo(path)
    # the stream's open waits for the reader
    peer = Collected(lambda: (lambda end: (end.read, end.close))(open(path, "rb", buffering=0)))
    stream = getattr(kv, cls)()
    assert (stream.open(path, True, True) if cls == "Source" else stream.open(path, "wb")) == 1
    return stream, lambda: (stream.close(), peer.bytes())[1]


def write_descriptor(kv, folder, certificates):
    end, given = os.pipe()
    peer = Collected(lambda: (lambda size: os.read(end, size), lambda: os.close(end)))
    file = kv.File()
    assert file.open(given, "pipe", "wb") == 1
    return file, lambda: (file.close(), os.close(given), peer.bytes())[2]


def write_command(kv, folder, certificates):
    path = os.path.join(folder, "items")
    file = kv.File()
    assert file.popen("cat > '%s'" % path, "w") == 1
    return file, lambda: (file.close(), open(path, "rb").read())[1]


def accepted(server, wrap=lambda connection: connection):
    """The server's first connection (wrapped), what reads it to its end and what closes it."""
    connection, _ = server.accept()
    server.close()
    connection.settimeout(120)
    connection = wrap(connection)

    def take(size):
        try:
            return connection.recv(size)
        except ssl.SSLEOFError:  # the end without the session's, the bytes before it whole
            return b""
    return take, connection.close


def small_send_buffer(client):
    """The client's own buffer holds less than an item, so that its writes move their bytes a part at a time (and
    enough that the system sends them at once)."""
    with socket.socket(fileno=os.dup(client.fd)) as own:
        own.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 1 << 16)


def write_socket(kv, folder, certificates):
    server = listener()
    peer = Collected(lambda: accepted(server))
    client = connected(kv, server.getsockname()[1])
    client.setTimeout(60)
    small_send_buffer(client)
    return client, lambda: (client.close(), peer.bytes())[1]


def write_secure(kv, folder, certificates):
    server = listener()
    context = server_context(certificates)
    # no session tickets, which the client would leave unread: a close with bytes unread resets the connection
    context.num_tickets = 0
    peer = Collected(lambda: accepted(server, lambda connection: context.wrap_socket(connection, server_side=True)))
    client = connected(kv, server.getsockname()[1], cls=kv.SocketSSL)
    client.setTimeout(60)
    assert client.load(str(certificates / "ca.pem")) == 1 and client.handshake("localhost") == 1
    small_send_buffer(client)
    return client, lambda: (client.close(), peer.bytes())[1]


# The kinds of stream that several threads write: (kind, the stream given the kind module, a scratch folder and the
# certificates, and what gives the bytes that its peer got once the stream is closed)
WRITTEN_STREAMS = [
    ("Blob", write_blob),
    ("File of a file", write_file),
    ("File of a FIFO", write_fifo),
    ("Source of a FIFO", lambda kv, folder, certificates: write_fifo(kv, folder, certificates, "Source")),
    ("File of a given descriptor", write_descriptor),
    ("File of a command", write_command),
    ("Socket", write_socket),
    ("SocketSSL after its handshake", write_secure),
]


@pytest.mark.parametrize("item", [row[0] for row in ITEM_WRITES])
@pytest.mark.parametrize("kind", [row[0] for row in WRITTEN_STREAMS])
def test_items_that_several_threads_write_arrive_whole_at_any_size(kv, tmp_path, certificates, kind, item):
    """Four threads write items of up to 1 MB to one stream at once, each in parts (a line and its line feed, a string
    and its end or its length, a block and its header): the peer gets every item whole, once, each writer's in the
    order written, as small items are. A few rounds, each with a stream and a peer of its own."""
    for round_ in range(3):
        folder = tmp_path / str(round_)
        folder.mkdir()
        stream, collect = next(row[1] for row in WRITTEN_STREAMS if row[0] == kind)(kv, str(folder), certificates)
        ordered, reported = write_by_four(stream, item)
        faults = written_whole(item, collect(), ordered)
        assert reported and not faults, "round %d: %s" % (round_, faults[:3])
