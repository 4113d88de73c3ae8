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
