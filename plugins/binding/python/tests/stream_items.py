"""Items that several threads read from one stream: numbered lines, the reads of one item, and the readers."""
import ctypes
import pathlib
import struct
import threading
import time

# numbered lines of lengths that vary, none with white space in it, so that each is a token too
NUMBERED = ["%d:%s" % (number, "x" * (number % 97)) for number in range(20000)]
NUMBERED_BYTES = "".join(line + "\n" for line in NUMBERED).encode()

def read_block(read):
    """The read of one compressed block into a buffer larger than any numbered line: its text, status whether it read
    a block."""
    def call(stream, status):
        out = bytearray(256)
        count = getattr(stream, read)(out)
        status.append(count != 0)
        return out[:count].decode()
    return call


def with_length(kv, items):
    """Strings with a length: a 32-bit length, then the bytes."""
    return b"".join(struct.pack("<I", len(item)) + item for item in items)


def in_blocks(write):
    """Compressed blocks, a block an item, as the writer makes them."""
    def encode(kv, items):
        blob = kv.Blob()
        for item in items:
            assert getattr(blob, write)(item) == len(item)
        return ctypes.string_at(blob.data, blob.size)
    return encode


def in_lines(kv, items):
    return b"".join(item + b"\n" for item in items)


# The reads of one item: (read, the call given the stream and its status list, the items (bytes) as such items given the
# kind module)
ITEM_READS = [
    ("gets", lambda stream, status: stream.gets(status), in_lines),
    ("readLine", lambda stream, status: stream.readLine(status), in_lines),
    ("readToken", lambda stream, status: stream.readToken(status), in_lines),
    ("readString", lambda stream, status: stream.readString(ord("\n"), status), in_lines),
    ("readString with a length", lambda stream, status: stream.readString(status), with_length),
    ("readZip", read_block("readZip"), in_blocks("writeZip")),
    ("readLz4", read_block("readLz4"), in_blocks("writeLz4")),
]


def item_read(read):
    return next(row[1] for row in ITEM_READS if row[0] == read)


def item_bytes(kv, read, items=None):
    """The items (the numbered lines where none are given) as the read reads them."""
    items = [line.encode() for line in NUMBERED] if items is None else items
    return next(row[2] for row in ITEM_READS if row[0] == read)(kv, items)


def read_by_four(stream, call):
    """Four threads read items of the stream with the call to its end: every item read, sorted."""
    got = [[] for _ in range(4)]

    def drain(into):
        while True:
            status = []
            item = call(stream, status)
            if not status[0]:
                return
            into.append(item)
    readers = [threading.Thread(target=drain, args=(into,), daemon=True) for into in got]
    for reader in readers:
        reader.start()
    for reader in readers:
        reader.join(120)
    assert not any(reader.is_alive() for reader in readers)
    return sorted(item for into in got for item in into)


def assert_every_item_once(items):
    """Each numbered line came whole to one reader: every line once and no line that was never written."""
    assert len(items) == len(NUMBERED) and set(items) - set(NUMBERED) == set()
    assert items == sorted(NUMBERED)


def waiting_in(thread, calls):
    """Waits until the thread of this process waits in the system call, or in one of the calls."""
    calls = {str(call) for call in (calls if isinstance(calls, set) else {calls})}
    deadline = time.monotonic() + 60
    while pathlib.Path("/proc/self/task/%d/syscall" % thread).read_text().split()[0] not in calls:
        assert time.monotonic() < deadline, "the thread never waited"
        time.sleep(0.005)


def sigint_after(delay):
    """A thread that sends the process SIGINT the delay (seconds) after go() is called: go, and what waits for the
    thread. The thread starts before (its start waits on locks of the threading module, which a KeyboardInterrupt
    that lands inside them would leave broken), and go() is one write to a pipe."""
    import os
    import signal
    told, tell = os.pipe()

    def send():
        os.read(told, 1)
        time.sleep(delay)
        os.kill(os.getpid(), signal.SIGINT)
        os.close(told)
    sender = threading.Thread(target=send, daemon=True)
    sender.start()

    def go():
        os.write(tell, b"x")
        os.close(tell)
    return go, sender.join


def ctrl_c_rounds(make, call, rounds, seed, longest=0.03):
    """Makes the call again and again on what make() gives (a stream and a callable that lets its peer go), on the main
    thread with Python's own SIGINT handler, while another thread sends the process SIGINT at a random point of up to
    longest seconds after it begins, so that over the rounds the signal lands before the wait, in it, as it ends and
    between two waits: what each round gave ("KeyboardInterrupt", or what the call returned)."""
    import random
    import signal
    signal.signal(signal.SIGINT, signal.default_int_handler)
    draw = random.Random(seed)
    outcomes = []
    for _ in range(rounds):
        made = make()
        try:
            outcomes.append(interrupted_call(lambda: call(made[0]), draw.uniform(0, longest)))
        finally:
            made[1]()
    return outcomes


def interrupted_call(call, delay):
    """Makes the call on this (the main) thread while another sends the process SIGINT the delay after it begins: what
    the call returned, or "KeyboardInterrupt". A signal that comes after the call returned raises at the end of this
    function's own wait for the sender, and is not counted."""
    go, sent = sigint_after(delay)
    try:
        try:
            go()
            outcome = call()
        except KeyboardInterrupt:
            outcome = "KeyboardInterrupt"
        sent()
        time.sleep(0.001)
    except KeyboardInterrupt:
        pass
    return outcome


# ---- Items that several threads write to one stream

LETTERS = bytes(range(ord("a"), ord("q"))) * 16


def written_payload(size, writer, number, text=True):
    """The number-th item of a writer, of size bytes, its numbers first: letters for a text (no line feed, terminator or
    NUL in it), or bytes drawn at random, which no codec makes smaller."""
    import random
    head = b"%d.%06d:" % (writer, number)
    filler = random.Random(writer * 1000003 + number).randbytes(size - len(head))
    return head + (filler.translate(LETTERS) if text else filler)


def parse_split(end):
    def parse(data):
        items = data.split(end)
        if items.pop() != b"":
            raise ValueError("the bytes end in no whole item")
        return items
    return parse


def parse_with_length(data):
    items, at = [], 0
    while at < len(data):
        if at + 4 > len(data):
            raise ValueError("a length cut short at byte %d" % at)
        (length,) = struct.unpack_from("<I", data, at)
        if at + 4 + length > len(data):
            raise ValueError("a length of %d at byte %d with %d bytes after it" % (length, at, len(data) - at - 4))
        items.append(data[at + 4:at + 4 + length])
        at += 4 + length
    return items


def lz4_decoded(block, plain, check):
    """The plain bytes of an lz4 block, decoded by the system's liblz4 (no Python module has it), its CRC-32 checked."""
    import zlib
    lz4 = ctypes.CDLL("liblz4.so.1")
    out = ctypes.create_string_buffer(max(plain, 1))
    made = lz4.LZ4_decompress_safe(block, out, len(block), plain)
    if made != plain or zlib.crc32(out.raw[:plain]) != check:
        raise ValueError("an lz4 block that does not decode")
    return out.raw[:plain]


def zip_decoded(block, plain, check):
    import zlib
    try:
        data = zlib.decompress(block)
    except zlib.error as error:
        raise ValueError("a zip block that does not decode: %s" % error)
    if len(data) != plain:
        raise ValueError("a zip block of %d bytes that says %d" % (len(data), plain))
    return data


def parse_blocks(header, decode):
    """Compressed blocks: their plain size, their compressed size (and an lz4 block's CRC-32), then their bytes."""
    def parse(data):
        items, at = [], 0
        while at < len(data):
            if at + header > len(data):
                raise ValueError("a block's header cut short at byte %d" % at)
            plain, size, check = struct.unpack_from("<III", data + bytes(4), at)
            if at + header + size > len(data):
                raise ValueError("a block of %d bytes at byte %d with %d bytes after its header" % (size, at, len(data) - at - header))
            items.append(decode(data[at + header:at + header + size], plain, check))
            at += header + size
        return items
    return parse


# The items that a stream writes in parts, over 64 KiB together: (item, the size of each, how many each writer writes,
# whether it is text, the write given the stream and the payload (True where it reported all written), the parse of
# what the peer got into payloads, which raises ValueError where it is no items)
ITEM_WRITES = [
    ("puts of a 100 KB line", 100000, 16, True, lambda stream, item: stream.puts(item.decode()) == 1, parse_split(b"\n")),
    ("puts of a 1 MB line", 1 << 20, 4, True, lambda stream, item: stream.puts(item.decode()) == 1, parse_split(b"\n")),
    ("writeString of 1 MB to a terminator", 1 << 20, 4, True, lambda stream, item: stream.writeString(item.decode(), ord("|")) == 1,
     parse_split(b"|")),
    ("writeString of 1 MB with its length", 1 << 20, 4, True, lambda stream, item: stream.writeString(item.decode()) == 1,
     parse_with_length),
    ("writeZip of a 100 KB block", 100000, 16, False, lambda stream, item: stream.writeZip(item) == len(item), parse_blocks(8, zip_decoded)),
    ("writeLz4 of a 100 KB block", 100000, 16, False, lambda stream, item: stream.writeLz4(item) == len(item), parse_blocks(12, lz4_decoded)),
]


def write_by_four(stream, item):
    """Four threads write items of the kind to the stream at once: the payloads of each writer, in order, and whether
    every write reported all written."""
    _, size, count, text, write, _ = next(row for row in ITEM_WRITES if row[0] == item)
    ordered = [[written_payload(size, writer, number, text) for number in range(count)] for writer in range(4)]
    start = threading.Barrier(4)
    results = [[] for _ in range(4)]

    def run(writer):
        start.wait()
        results[writer].extend(write(stream, payload) for payload in ordered[writer])
    writers = [threading.Thread(target=run, args=(writer,), daemon=True) for writer in range(4)]
    for writer in writers:
        writer.start()
    for writer in writers:
        writer.join(120)
    assert not any(writer.is_alive() for writer in writers), "a writer never ended"
    return ordered, all(all(done) for done in results) and all(len(done) == count for done in results)


def written_whole(item, data, ordered):
    """What is wrong with the bytes that the peer got from writers of the payloads ordered (per writer): an item that is
    not one of them whole, one missing or twice, or a writer's out of order."""
    try:
        items = next(row[5] for row in ITEM_WRITES if row[0] == item)(data)
    except ValueError as error:
        return ["%d bytes that are no items: %s" % (len(data), error)]
    owner = {payload: (writer, number) for writer, payloads in enumerate(ordered) for number, payload in enumerate(payloads)}
    faults, last = [], {}
    for at, payload in enumerate(items):
        key = owner.get(payload)
        if key is None:
            faults.append("item %d (%r...) is none written whole" % (at, payload[:16]))
        elif last.get(key[0], -1) >= key[1]:
            faults.append("item %d of writer %d came after its item %d" % (key[1], key[0], last[key[0]]))
        else:
            last[key[0]] = key[1]
    if not faults and len(items) != sum(map(len, ordered)):
        faults.append("%d items of the %d written" % (len(items), sum(map(len, ordered))))
    return faults
