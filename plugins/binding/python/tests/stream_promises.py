"""Each promise that docs/scripts.md makes about streams, checked on each kind of stream: the kinds (how to make a
stream of the kind and its peer, in KINDS), the checks (what a promise asks of a stream, in CHECKS), and a runner
that runs each cell (a kind and a check) in a forked process of its own under a watchdog, so that a cell that
crashes or never ends fails with its name and the stacks of its threads:

    python stream_promises.py serve <certificates> <folder> <bound>

reads a cell a line ({"kind": ..., "check": ..., "seed": ...}) and writes its verdict as a line of JSON.

The promises:

- items whole beside other threads: four threads read the items of one stream (bytes of a size, lines, strings up to
  a terminator and with their length, blocks of zip and lz4) and each gets whole items, each once and in order; four
  threads write items to one stream and its peer gets each whole, once, in its writer's order. Small items come
  dense (what a turn taken part by part lets others into), and items over 64 KiB in separate cells;
- a signal handler that runs while the main thread waits on the stream moves nothing in the same direction (0
  bytes), and the waiting call then moves all its bytes;
- a close from another thread ends the waiting call at once, which gives what it moved;
- Ctrl-C ends the main thread's wait, whether the main thread or a sleeping other thread takes the SIGINT, and the
  stream goes on after it;
- a close from another thread at every stage of an open by name (of a File or a Source) ends the open, and the
  stream stays closed; an open after the close opens.
"""
import array
import contextlib
import fcntl
import json
import os
import pathlib
import random
import signal
import socket
import struct
import sys
import termios
import threading
import time
import zlib

import stream_items
from socket_scenes import Thread, listener, reaped, server_context

SANITIZED = "asan" in os.environ.get("LD_PRELOAD", "")
# the sanitizers slow every call down a few times
SCALE = 4 if SANITIZED else 1
# the most a waiting call may take to end after its close or its signal, far more than the docs' 50 ms on a loaded
# machine: what takes longer waits on for good, as the cell then shows by letting the peer act
BOUND = 2.0 * SCALE
# the most a cell takes before the watchdog ends it: far more than any takes
CELL_BOUND = 90 * SCALE

# ---- threads that wait

# the system calls in which a call waits for its peer (x86-64 and AArch64 numbers): read, write, open, openat, poll,
# ppoll, recvfrom, sendto, accept4; and the futex in which a call waits for its turn or for another thread's outcome
# (a private wait, plain or of a condition)
WAITS, FUTEX = {"x86_64": ({0, 1, 2, 7, 44, 45, 257, 271, 288}, 202),
                "aarch64": ({63, 64, 56, 73, 206, 207, 242}, 98)}.get(os.uname().machine, (set(), None))
FUTEX_WAITS = {0x80, 0x89, 0x189}


def in_wait(tid):
    """Whether the thread of this process waits in a system call for its peer (True), for its turn ("turn"), or
    neither (False)."""
    try:
        call = pathlib.Path("/proc/self/task/%d/syscall" % tid).read_text().split()
    except OSError:
        return False
    if not call or not call[0].isdigit():
        return False
    if int(call[0]) in WAITS:
        return True
    return "turn" if int(call[0]) == FUTEX and int(call[2], 16) in FUTEX_WAITS else False


def waited(tids, done):
    """Waits until the thread (or one of the threads) waits for its peer, or for its turn a few looks in a row (a lock
    that a call takes briefly is not waited for so long): False where done() comes first, or where none waits."""
    tids = [tids] if isinstance(tids, int) else tids
    deadline, turns = time.monotonic() + 30 * SCALE, dict.fromkeys(tids, 0)
    while time.monotonic() < deadline and not done():
        for tid in tids:
            state = in_wait(tid)
            if state is True:
                return True
            turns[tid] = turns[tid] + 1 if state == "turn" else 0
            if turns[tid] >= 6:
                return True
        time.sleep(0.003)
    return False


def brief(data, room=40):
    text = repr(data if len(data) <= room else data[:room // 2] + b"..." + data[-room // 2:])
    return text if len(data) <= room else "%s (%d bytes)" % (text, len(data))


# ---- items

# 64 letters: bytes that zip codes to about three quarters of their size
LETTERS = (b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_" * 4)


def filler(key, size):
    """Letters that follow from the key."""
    return random.Random(repr(key)).randbytes(size).translate(LETTERS)


# What the peer holds for readers: small items, dense (a number each), or items over 64 KiB, so that a read of one
# moves it in several parts (among small ones, where they need not all be of one size); and what writers write: items
# of up to a few kB (more than a full socket takes at once), or over 64 KiB. (items a round, bytes of a fixed size,
# sizes of the others)
READ_SIZES = {"small": (25000, 8, None), "large": (16, 70000, (90000, 100000))}
# the small items after each large one
AMONG = 200
WRITE_SIZES = {"small": (250, 3000, (30, 3000)), "large": (4, 70000, (90000, 100000))}
READERS = WRITERS = 4


def read_count(size, fixed):
    count, width, span = READ_SIZES[size]
    return count * (AMONG + 1) if span is not None and not fixed else count


def read_payload(size, fixed, number):
    count, width, span = READ_SIZES[size]
    head = b"%08d" % number
    if fixed:
        return head + filler(("read", number), width - len(head))
    if span is None or number % (AMONG + 1):
        return b"%d" % number
    return head + b":" + filler(("read", number), span[0] + number * 7919 % (span[1] - span[0]))


def write_payload(size, fixed, writer, number):
    count, width, span = WRITE_SIZES[size]
    head = b"%d.%06d:" % (writer, number)
    length = width if fixed else span[0] + (writer * 977 + number * 7919) % (span[1] - span[0])
    return head + filler(("write", writer, number), length - len(head))


class Item:
    """An item that a stream reads and writes: its calls, how its peer frames it, and how the bytes of a peer that
    collected several are parted into items (parse gives the payloads, and raises ValueError where the bytes are no
    items)."""

    def __init__(self, name, read, write, frame, parse, fixed=False):
        self.name, self.read, self.write, self.frame, self.parse, self.fixed = name, read, write, frame, parse, fixed


def read_bytes(stream, room):
    buffer = bytearray(room)
    count = stream.read(buffer)
    return bytes(buffer[:count]) if count else None


def read_text(call):
    status = []
    text = call(status)
    return text.encode() if status and status[0] else None


def read_block(read, room):
    buffer = bytearray(room)
    count = read(buffer)
    return bytes(buffer[:count]) if count else None


def parse_delimited(delimiter):
    def parse(data, width):
        items = data.split(delimiter)
        if items.pop() != b"":
            raise ValueError("the bytes end in %s, no whole item" % brief(data[data.rfind(delimiter) + 1:]))
        return items
    return parse


def parse_fixed(data, width):
    if len(data) % width:
        raise ValueError("%d bytes, no whole number of items of %d" % (len(data), width))
    return [data[at:at + width] for at in range(0, len(data), width)]


def parse_length(data, width):
    return stream_items.parse_with_length(data)


def parse_blocks(decode, header):
    def parse(data, width):
        items, at = [], 0
        while at < len(data):
            if at + header > len(data):
                raise ValueError("a block's header cut short at byte %d" % at)
            plain, size = struct.unpack_from("<II", data, at)
            if at + header + size > len(data):
                raise ValueError("a block of %d bytes at byte %d, %d after its header" % (size, at, len(data) - at - header))
            try:
                item = decode(data[at:at + header + size], plain)
            except (zlib.error, ValueError) as error:
                raise ValueError("the block at byte %d does not decode: %s" % (at, error))
            items.append(item)
            at += header + size
        return items
    return parse


def zip_block(payload):
    coded = zlib.compress(payload)
    return struct.pack("<II", len(payload), len(coded)) + coded


def unzip_block(block, plain):
    item = zlib.decompress(block[8:])
    if len(item) != plain:
        raise ValueError("%d bytes where its header says %d" % (len(item), plain))
    return item


def lz4_block(payload):
    import kalvorend as kv
    blob = kv.Blob()
    assert blob.writeLz4(payload) == len(payload)
    return blob_bytes(blob)


def unlz4_block(block, plain):
    import kalvorend as kv
    blob = kv.Blob()
    blob.write(block)
    blob.seek(0)
    buffer = bytearray(max(plain, 1))
    if blob.readLz4(buffer) != plain or zlib.crc32(buffer[:plain]) != struct.unpack_from("<I", block, 8)[0]:
        raise ValueError("its bytes are no lz4 block of %d bytes" % plain)
    return bytes(buffer[:plain])


def blob_bytes(blob):
    blob.seek(0)
    data = bytearray(blob.size)
    count = blob.read(data) if data else 0
    return bytes(data[:count])


ITEMS = [
    Item("bytes", read_bytes, lambda stream, payload: stream.write(payload) == len(payload), lambda payload: payload, parse_fixed,
         fixed=True),
    Item("line", lambda stream, room: read_text(stream.gets), lambda stream, payload: stream.puts(payload.decode()) == 1,
         lambda payload: payload + b"\n", parse_delimited(b"\n")),
    Item("string to a terminator", lambda stream, room: read_text(lambda status: stream.readString(0, status)),
         lambda stream, payload: stream.writeString(payload.decode(), 0) == 1, lambda payload: payload + b"\0", parse_delimited(b"\0")),
    Item("string with its length", lambda stream, room: read_text(stream.readString),
         lambda stream, payload: stream.writeString(payload.decode()) == 1, lambda payload: struct.pack("<I", len(payload)) + payload,
         parse_length),
    Item("zip block", lambda stream, room: read_block(stream.readZip, room),
         lambda stream, payload: stream.writeZip(payload) == len(payload), zip_block, parse_blocks(unzip_block, 8)),
    Item("lz4 block", lambda stream, room: read_block(stream.readLz4, room),
         lambda stream, payload: stream.writeLz4(payload) == len(payload), lz4_block, parse_blocks(unlz4_block, 12)),
]
ITEM = {item.name: item for item in ITEMS}


# ---- the peers of the kinds

class Cell:
    """What a cell's check and its kind share: the module, the certificates, a random source, FIFOs made in the
    cell's folder (the working one), and what to let go at the end."""

    def __init__(self, kv, certificates, seed):
        self.kv, self.certificates, self.rng = kv, pathlib.Path(certificates), random.Random(seed)
        self.names = ("pipe%d" % number for number in range(1 << 30))
        self.cleanups = []

    def fifo(self):
        path = os.path.abspath(next(self.names))
        os.mkfifo(path)
        return path

    def later(self, step):
        self.cleanups.append(step)

    def clean(self):
        for step in reversed(self.cleanups):
            try:
                step()
            except Exception:
                pass
        self.cleanups.clear()


def closer(fds):
    """What closes the descriptors, each once whoever calls it."""
    def close():
        while fds:
            os.close(fds.pop())
    return close


def small_pipe(fd):
    """A pipe of a page, which a write fills at once."""
    fcntl.fcntl(fd, fcntl.F_SETPIPE_SZ, 4096)


def feed(fd, data):
    """Writes the data to the descriptor on a thread of its own, and closes it: the thread."""
    def write():
        try:
            view = memoryview(data)
            while view:
                view = view[os.write(fd, view):]
        except OSError:
            pass
        finally:
            os.close(fd)
    return Thread(write)


class Drain:
    """Reads a descriptor or a Python socket to its end on a thread of its own, once started: what came."""

    def __init__(self, read):
        self.read, self.got, self.thread = read, bytearray(), None

    def start(self):
        if self.thread is None:
            self.thread = Thread(self.run)

    def run(self):
        try:
            while chunk := self.read(1 << 16):
                self.got += chunk
        except (OSError, ValueError):
            pass

    def data(self, bound=60):
        self.start()
        self.thread.join(bound * SCALE)
        return bytes(self.got)


def fd_drain(fd):
    return Drain(lambda size: os.read(fd, size))


def socket_drain(connection):
    return Drain(connection.recv)


class Server:
    """A Python peer of a socket on a thread: it accepts one connection (over TLS where secure), after go() where it
    waits for that first (its handshake under way on the socket's side meanwhile), then sends what it is to send and
    collects what comes; small buffers where asked, so that a write fills them at once."""

    def __init__(self, cell, secure, small=False, waits=False):
        self.cell, self.secure = cell, secure
        self.listener = listener()
        if small:
            self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        self.go_ahead = threading.Event()
        if not waits:
            self.go_ahead.set()
        self.ready = threading.Event()
        self.connection = None
        self.accepting = Thread(self.accept)
        cell.later(self.close)

    def accept(self):
        try:
            connection = self.listener.accept()[0]
            self.listener.close()
            self.opening(connection)
            self.go_ahead.wait(60 * SCALE)
            if self.secure:
                context = server_context(self.cell.certificates)
                # no tickets after the handshake, which a client that only writes never reads
                context.num_tickets = 0
                # a handshake whose records a read of the other side took waits for them for good
                connection.settimeout(3 * SCALE)
                connection = context.wrap_socket(connection, server_side=True)
            connection.settimeout(60 * SCALE)
            self.connection = connection
        except (OSError, ValueError):
            pass
        finally:
            self.ready.set()

    def opening(self, connection):
        """What the connection carries before the handshake: nothing here."""

    def go(self):
        self.go_ahead.set()

    def peer(self):
        """The connection, once accepted (and its handshake made): None where that failed."""
        self.go()
        self.ready.wait(60 * SCALE)
        return self.connection

    def send(self, data, close=False):
        connection = self.peer()
        if connection is None:
            return
        try:
            connection.sendall(data)
            if close:
                connection.close()
        except OSError:
            pass

    def drain(self):
        connection = self.peer()
        return socket_drain(connection) if connection is not None else Drain(lambda size: b"")

    def close(self):
        self.go()
        for end in (self.listener, self.connection):
            try:
                if end is not None:
                    end.close()
            except OSError:
                pass


def small_send_buffer(stream):
    """A socket's send buffer of a page or so, which a write fills at once."""
    with socket.socket(fileno=os.dup(stream.getFD())) as own:
        own.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 4096)


# ---- what the checks do with a stream of a kind

class Reading:
    """A stream that holds the items' bytes for several readers: begun() once they read (once one of them waits, where
    first), done() once they are done (it closes the stream): faults of the peer."""

    def __init__(self, stream, begun=lambda: None, done=None, first=False):
        self.stream, self.begun, self.first = stream, begun, first
        self.done = done or (lambda: close(stream) or [])


class Writing:
    """A stream whose peer collects what several writers write: begun() once they write (once one of them waits, where
    first), collect() once they are done (it closes the stream): the bytes and faults of the peer."""

    def __init__(self, stream, collect, begun=lambda: None, first=False):
        self.stream, self.collect, self.begun, self.first = stream, collect, begun, first


# what a read that waits was sent before it waited, and what it waits for
BEFORE, AFTER = b"abc", b"defgh"
# what a write that waits writes: more than the buffers hold
WRITTEN = 1 << 20


class Waiter:
    """A call on a stream of the kind that waits for its peer (call), and what else a check needs of it: act() lets
    the peer do its part, so that the call completes and gives expected; handler() makes the calls of the same
    direction that a signal handler makes meanwhile; after(result) tells what is wrong once the call completed,
    cut(result) once a close ended it, and resumed() once Ctrl-C ended it and the peer did its part; close() closes
    the stream and release() lets everything go."""

    expected = None

    def __init__(self, stream):
        self.stream = stream

    def close(self):
        self.stream.close()

    def after(self, result):
        return [] if result == self.expected else ["the call gave %s where it was to give %s" % (shown(result), shown(self.expected))]

    def release(self):
        pass


def reads_of_a_handler(stream):
    """A read and a line read of a handler: (call, what it gave, what it gives where it moves nothing)."""
    status = []
    return [("read", stream.read(bytearray(10)), 0), ("gets", (stream.gets(status), status), ("", [False]))]


def handshake_faults(shaking):
    """What is wrong with the handshake that the thread made."""
    shaking.join(30 * SCALE)
    if shaking.is_alive():
        return ["the handshake still waited"]
    if shaking.error is not None:
        return ["the handshake raised %r" % shaking.error]
    return [] if shaking.result == 1 else ["the handshake failed"]


def shown(value):
    if isinstance(value, tuple):
        return "(%s)" % ", ".join(shown(part) for part in value)
    return brief(value) if isinstance(value, (bytes, bytearray)) else repr(value)


class ReadWaiter(Waiter):
    """A read of 8 bytes that waits for the peer to send them (after sending 3 of them first, where partial)."""

    def __init__(self, stream, send, partial=True, release=lambda: None):
        super().__init__(stream)
        self.send, self.partial, self.releasing = send, partial, release
        self.expected = (8, BEFORE + AFTER)
        if partial:
            send(BEFORE)

    def call(self):
        buffer = bytearray(8)
        count = self.stream.read(buffer)
        return count, bytes(buffer[:count])

    def act(self):
        self.send(AFTER if self.partial else BEFORE + AFTER)

    def handler(self):
        return reads_of_a_handler(self.stream)

    def cut(self, result):
        moved = (len(BEFORE), BEFORE) if self.partial else (0, b"")
        return [] if result == moved else ["the read that the close ended gave %s, not what it moved, %s" % (shown(result), shown(moved))]

    def resumed(self):
        self.act()
        result = self.call()
        return [] if result == (8, BEFORE + AFTER) else ["a read after Ctrl-C gave %s, not what the peer sent then" % shown(result)]

    def release(self):
        self.releasing()


class WriteWaiter(Waiter):
    """A write of WRITTEN bytes that waits for the peer to read: drain is the peer's Drain, and closed() lets go, once
    the stream is closed, of what the caller kept for it, so that the peer sees the end."""

    expected = WRITTEN

    def __init__(self, stream, drain, closed=lambda: None, release=lambda: None):
        super().__init__(stream)
        self.drain, self.closed, self.releasing = drain, closed, release

    def call(self):
        return self.stream.write(bytes(WRITTEN))

    def act(self):
        self.drain.start()

    def handler(self):
        return [("write", self.stream.write(b"X" * 10), 0), ("puts", self.stream.puts("XXXX"), 0)]

    def received(self):
        self.stream.close()
        self.closed()
        return self.drain.data()

    def after(self, result):
        faults = super().after(result)
        got = self.received()
        if got != bytes(WRITTEN):
            faults.append("the peer got %s, not the %d bytes of the write alone" % (brief(got), WRITTEN))
        return faults

    def cut(self, result):
        self.act()
        got = self.received()
        return [] if got == bytes(result) else ["the write that the close ended gave %d, and the peer got %s" % (result, brief(got))]

    def resumed(self):
        self.act()
        faults = [] if self.stream.write(b"MARK") == 4 else ["a write after Ctrl-C failed"]
        got = self.received()
        if not got.endswith(b"MARK") or got[:-4] != bytes(len(got) - 4) or len(got) - 4 > WRITTEN:
            faults.append("the peer got %s, not what the interrupted write moved and then the write after it" % brief(got))
        return faults

    def release(self):
        self.act()
        self.stream.close()
        self.closed()
        self.drain.data(10)
        self.releasing()


class Handshake(Waiter):
    """A SocketSSL's handshake that waits for its server, which sends 8 bytes once it is made: the read column of a
    SocketSSL during its handshake."""

    expected = 1

    def __init__(self, stream, server):
        super().__init__(stream)
        self.server = server

    def call(self):
        return self.stream.handshake("localhost")

    def act(self):
        self.server.go()
        Thread(lambda: self.server.send(BEFORE + AFTER))

    def handler(self):
        return reads_of_a_handler(self.stream)

    def exchanged(self):
        buffer = bytearray(8)
        count = self.stream.read(buffer)
        return [] if (count, bytes(buffer[:count])) == (8, BEFORE + AFTER) else [
            "the session then carried %s, not what the server sent" % shown((count, bytes(buffer[:count])))]

    def after(self, result):
        return super().after(result) or self.exchanged()

    def cut(self, result):
        return [] if result == 0 else ["the handshake that the close ended gave %r" % result]

    def resumed(self):
        self.act()
        result = self.call()
        return self.exchanged() if result == 1 else ["the handshake after Ctrl-C gave %r: the one cut did not go on" % result]


class DuringWrite(WriteWaiter):
    """A write that meets a SocketSSL's handshake under way on another thread, whose TLS server takes its part only
    on act(): it waits for the handshake's outcome and then moves its bytes through the session."""

    def __init__(self, stream, server, shaking):
        self.server, self.shaking = server, shaking
        super().__init__(stream, None)

    def act(self):
        self.server.go()
        if self.drain is None:
            self.drain = self.server.drain()
        self.drain.start()

    def received(self):
        faults = handshake_faults(self.shaking)
        self.stream.close()
        got = self.drain.data() if self.drain is not None else b""
        return got if not faults else ("(%s) " % faults[0]).encode() + got

    def cut(self, result):
        return [] if result == 0 else ["a write before the handshake's outcome, which a close ended, gave %d" % result]

    def release(self):
        self.server.go()
        self.stream.close()


class ByName(Waiter):
    """A load (the read column) or a save (the write column) of a document by the name of a FIFO, which waits for the
    FIFO's other end: in its open, or in its read or write where that end was opened first and does nothing until
    act()."""

    expected = 1

    def __init__(self, cell, document, loads, stage):
        super().__init__(None)
        self.cell, self.document, self.loads, self.stage = cell, document, loads, stage
        self.whole, self.loaded = saved(document), None
        self.path, self.gate, self.peers, self.got = cell.fifo(), threading.Event(), [], []
        if stage != "open":
            self.peers.append(Thread(self.peer))

    def peer(self):
        with open(self.path, "wb" if self.loads else "rb") as end:
            self.gate.wait(60 * SCALE)
            try:
                if self.loads:
                    end.write(self.whole)
                else:
                    self.got.append(end.read())
            except OSError:
                pass

    def call(self):
        if not self.loads:
            return self.document.save(self.path)
        self.loaded = type(self.document)()
        return self.loaded.load(self.path)

    def act(self):
        self.gate.set()
        if not self.peers:
            self.peers.append(Thread(self.peer))

    def after(self, result):
        faults = super().after(result)
        for peer in self.peers:
            peer.join(60 * SCALE)
        got = saved(self.loaded) if self.loads else b"".join(self.got)
        if got != self.whole:
            faults.append("the %s gave %s, not the document" % ("load" if self.loads else "save's reader", brief(got)))
        return faults

    def resumed(self):
        self.release()
        again = ByName(self.cell, self.document, self.loads, self.stage)
        again.act()
        faults = again.after(again.call())
        again.release()
        return faults

    def release(self):
        self.gate.set()
        # the other end's open, where it still waits for this one
        try:
            os.close(os.open(self.path, (os.O_RDONLY if self.loads else os.O_WRONLY) | os.O_NONBLOCK))
        except OSError:
            pass
        for peer in self.peers:
            peer.join(60)


def saved(document):
    """What a save of the document writes."""
    import kalvorend as kv
    blob = kv.Blob()
    return blob_bytes(blob) if document.save(blob) == 1 else b""


# ---- the kinds

class Memory:
    """A Blob."""

    def reading(self, cell, data):
        blob = cell.kv.Blob()
        blob.write(data)
        blob.seek(0)
        return Reading(blob)

    def writing(self, cell):
        blob = cell.kv.Blob()
        return Writing(blob, lambda: (blob_bytes(blob), []))


class RegularFile:
    """A File or a Source of a regular file, opened by opener(cell, path, reads)."""

    def __init__(self, opener):
        self.opener = opener

    def reading(self, cell, data):
        path = os.path.abspath(next(cell.names))
        pathlib.Path(path).write_bytes(data)
        return Reading(self.opener(cell, path, True))

    def writing(self, cell):
        path = os.path.abspath(next(cell.names))
        stream = self.opener(cell, path, False)

        def collect():
            stream.close()
            return pathlib.Path(path).read_bytes(), []
        return Writing(stream, collect)


def opened_file(cell, path, mode):
    stream = cell.kv.File()
    assert stream.open(path, mode) == 1, "the File did not open %s" % path
    return stream


def opened_source(cell, path, write=False):
    stream = cell.kv.Source()
    assert stream.open(path, True, write) == 1, "the Source did not open %s" % path
    return stream


def forwarded(path, end):
    """Waits until the FIFO (whose writing end is given) is empty, and the process that reads it waits in a read of it
    for more: it wrote out what it read before. False where that does not come within the bound."""
    deadline = time.monotonic() + 10 * BOUND
    path = os.path.realpath(path)
    held = array.array("i", [0])
    while time.monotonic() < deadline:
        fcntl.ioctl(end, termios.FIONREAD, held)
        if held[0] == 0:
            for pid in filter(str.isdigit, os.listdir("/proc")):
                try:
                    fds = [int(fd) for fd in os.listdir("/proc/%s/fd" % pid) if os.readlink("/proc/%s/fd/%s" % (pid, fd)) == path]
                    call = open("/proc/%s/syscall" % pid).read().split()
                except (OSError, ValueError):
                    continue
                # read(2) of that descriptor
                if fds and len(call) > 1 and call[0] == "0" and int(call[1], 16) in fds and pid != str(os.getpid()):
                    return True
        time.sleep(0.001)
    return False


class Pipe:
    """A File or Source over a pipe, and the script's own end of it: a FIFO opened by name, a descriptor that the
    caller keeps, or a command that reads or writes a FIFO."""

    def __init__(self, how):
        self.how = how

    def opened(self, cell, reads):
        """A stream that reads what the script writes to its end, or writes what the script reads from it (a pipe of a
        page): the stream, the end, and what lets go of the descriptor that the caller keeps for the stream once the
        stream is closed (where it is a descriptor's). A command's FIFO is kept as self.fifo."""
        if self.how == "descriptor":
            read, write = os.pipe()
            stream = cell.kv.File()
            if not reads:
                small_pipe(write)
            assert stream.open(read if reads else write, "pipe", "rb" if reads else "wb") == 1
            return (stream, write, closer([read])) if reads else (stream, read, closer([write]))
        path = self.fifo = cell.fifo()
        # the script's end opens as the stream's (or its command's) does
        opening = Thread(lambda: os.open(path, os.O_WRONLY if reads else os.O_RDONLY))
        if self.how == "command":
            stream = cell.kv.File()
            assert stream.popen("exec cat %s'%s'" % ("" if reads else "> ", path), "r" if reads else "w") == 1
        elif self.how == "Source":
            stream = opened_source(cell, path, not reads)
        else:
            stream = opened_file(cell, path, "rb" if reads else "wb")
        end = opening.outcome()
        if not reads:
            small_pipe(end)
        return stream, end, lambda: None

    def reading(self, cell, data):
        stream, end, let_go = self.opened(cell, True)
        feeding = feed(end, data)
        cell.later(let_go)

        def done():
            # what the readers left unread ends the feeder's write there
            stream.close()
            let_go()
            feeding.join(60)
            return []
        return Reading(stream, done=done)

    def writing(self, cell):
        stream, end, let_go = self.opened(cell, False)
        drain = fd_drain(end)
        drain.start()

        def collect():
            stream.close()
            let_go()
            data = drain.data()
            os.close(end)
            return data, []
        return Writing(stream, collect)

    def waiting(self, cell, direction, partial, round_):
        stream, end, let_go = self.opened(cell, direction == "read")
        if direction == "read":
            let_end_go = closer([end])

            def release():
                # the end first: a command's close waits for it to end
                let_end_go()
                stream.close()
                let_go()
            waiter = ReadWaiter(stream, lambda data: os.write(end, data), partial, release)
            if self.how == "command" and partial:
                # what the script sent first is in the command's output before the call begins, so that the call
                # moves it before it waits
                forwarded(self.fifo, end)
            return waiter
        return WriteWaiter(stream, fd_drain(end), let_go, closer([end]))


class Connection:
    """A Socket or SocketSSL connected to a Python peer: plain, or a SocketSSL before any handshake (which moves plain
    bytes as a Socket does), after its handshake, or during it (the handshake under way on a thread of the stream's,
    which the server takes its part of only once let go)."""

    def __init__(self, stage):
        self.stage = stage

    def connect(self, cell, small=False):
        secure = self.stage in ("after", "during")
        server = Server(cell, secure, small=small, waits=self.stage == "during")
        stream = (cell.kv.Socket if self.stage == "plain" else cell.kv.SocketSSL)()
        assert stream.open("127.0.0.1", server.listener.getsockname()[1]) == 1 and stream.connect(10) == 1
        cell.later(stream.close)
        if small:
            small_send_buffer(stream)
        if secure:
            assert stream.load(str(cell.certificates / "ca.pem")) == 1
        shaking = None
        if self.stage == "after":
            assert stream.handshake("localhost") == 1
        elif self.stage == "during":
            shaking = Thread(lambda: stream.handshake("localhost"))
            assert waited(shaking.native_id, lambda: not shaking.is_alive()), "the handshake did not wait for its server"
        return stream, server, shaking

    def shaken(self, shaking):
        return [] if shaking is None else handshake_faults(shaking)

    def reading(self, cell, data):
        stream, server, shaking = self.connect(cell)

        def begun():
            Thread(lambda: server.send(data, close=True))

        def done():
            stream.close()
            return self.shaken(shaking)
        return Reading(stream, begun, done, first=shaking is not None)

    def writing(self, cell):
        stream, server, shaking = self.connect(cell, small=True)
        drains = []

        def begun():
            drains.append(server.drain())
            drains[0].start()

        def collect():
            faults = self.shaken(shaking)
            stream.close()
            return drains[0].data(), faults
        return Writing(stream, collect, begun, first=shaking is not None)

    def waiting(self, cell, direction, partial, round_):
        if self.stage == "during":
            return self.during(cell, direction)
        stream, server, shaking = self.connect(cell, small=direction == "write")
        if direction == "read":
            return ReadWaiter(stream, server.send, partial)
        return WriteWaiter(stream, server.drain())

    def during(self, cell, direction):
        if direction == "read":
            server = Server(cell, True, waits=True)
            stream = cell.kv.SocketSSL()
            assert stream.open("127.0.0.1", server.listener.getsockname()[1]) == 1 and stream.connect(10) == 1
            assert stream.load(str(cell.certificates / "ca.pem")) == 1
            cell.later(stream.close)
            return Handshake(stream, server)
        stream, server, shaking = self.connect(cell, small=True)
        return DuringWrite(stream, server, shaking)


class Named:
    """The loads and saves of a document by the name of a FIFO (Json or Xml): the read column is a load, the write
    column a save, each waiting in its open or in its read or write (by round)."""

    def __init__(self, document):
        self.document = document

    def made(self, cell, large=False):
        """A document of the kind, larger than a pipe holds where large."""
        if self.document == "Json":
            text = "[" + ", ".join('{"k": %d}' % number for number in range(40000 if large else 2)) + "]"
        else:
            text = "<r>" + "<k v='1'/>" * (40000 if large else 2) + "</r>"
        document = getattr(cell.kv, self.document)()
        assert document.create(text) == 1
        return document

    def waiting(self, cell, direction, partial, round_):
        stage = ("open", "read" if direction == "read" else "write")[round_ % 2]
        return ByName(cell, self.made(cell, large=stage == "write"), direction == "read", stage)


class Kind:
    """A kind of stream: its name, what makes streams of it with their peers (made.reading(cell, data), .writing(cell)
    and .waiting(cell, direction, partial, round_)), and why a promise does not apply to it where one does not: items,
    for those of items whole; waits, for those of the waits, where its calls never wait for a peer; unlike, for some of
    the waits' promises by name."""

    def __init__(self, name, made, items=None, waits=None, unlike=None):
        self.name, self.made, self.items, self.waits, self.unlike = name, made, items, waits, unlike or {}


# the lines of docs/scripts.md that say where a promise does not apply
REGULAR_FILE = "docs/scripts.md (Threads and the interpreter lock): \"The calls of a stream of a regular file. Kept. A regular " \
               "file never waits for a peer.\""
BLOB = "docs/scripts.md (Threads and the interpreter lock): \"The calls of a `Blob`. Kept. A `Blob` never waits for a " \
       "peer: its calls move bytes in memory.\""
BY_NAME = "docs/scripts.md (Opening by name): a load or a save by name \"reads or writes the whole document through an " \
          "open of its own. No other call reaches that open, a signal handler's included\""
BY_NAME_CLOSE = "docs/scripts.md (Opening by name): for a load or a save by name \"there is no stream that a script could " \
                "close under it\""
HANDLER, CLOSE = "a handler's same-direction call moves nothing", "a close from another thread ends the wait"

KINDS = [
    Kind("Blob", Memory(), waits=BLOB),
    Kind("File of a regular file", RegularFile(lambda cell, path, reads: opened_file(cell, path, "rb" if reads else "wb")), waits=REGULAR_FILE),
    Kind("File of a FIFO", Pipe("FIFO")),
    Kind("File of a given descriptor", Pipe("descriptor")),
    Kind("File of a command", Pipe("command")),
    Kind("Source of a regular file", RegularFile(lambda cell, path, reads: opened_source(cell, path, not reads)), waits=REGULAR_FILE),
    Kind("Source of a FIFO", Pipe("Source")),
    Kind("Socket", Connection("plain")),
    Kind("SocketSSL before its handshake", Connection("before")),
    Kind("SocketSSL during its handshake", Connection("during")),
    Kind("SocketSSL after its handshake", Connection("after")),
    Kind("Json by name of a FIFO", Named("Json"), items=BY_NAME, unlike={HANDLER: BY_NAME, CLOSE: BY_NAME_CLOSE}),
    Kind("Xml by name of a FIFO", Named("Xml"), items=BY_NAME, unlike={HANDLER: BY_NAME, CLOSE: BY_NAME_CLOSE}),
]
KIND = {kind.name: kind for kind in KINDS}


# ---- the checks

# the most that threads which move items may go without moving one, far more than any takes on a loaded machine: they
# stalled, and the stream's close ends them
STALL = 10.0 * SCALE


def moved_all(threads, progress, stream):
    """Waits for the threads, which move items: a fault where they went STALL seconds without moving one (progress()
    tells how many they moved), and then the stream is closed to end them."""
    moved, since = progress(), time.monotonic()
    while alive := [thread for thread in threads if thread.is_alive()]:
        alive[0].join(0.05)
        if progress() != moved:
            moved, since = progress(), time.monotonic()
        elif time.monotonic() - since > STALL:
            close(stream)
            for thread in threads:
                thread.join(30)
            return ["the threads stalled %g s with %d items moved" % (STALL, moved)]
    return []


def close(stream):
    """Closes the stream where it closes at all (a Blob does not)."""
    if hasattr(stream, "close"):
        stream.close()


def first_waits(threads):
    """Waits until one of the threads waits for its peer or its turn (or all have ended)."""
    waited([thread.native_id for thread in threads], lambda: not any(thread.is_alive() for thread in threads))


# rounds a cell, each over a stream made anew: items over 64 KiB are fewer a round, and the turns of their parts come
# rarer than those of small ones
ROUNDS = {"small": 3, "large": 8}


@contextlib.contextmanager
def processors(round_):
    """The even rounds on one processor, the odd ones on all of the process's: on one, a thread that lets a turn go
    runs on only as the scheduler lets it, so that the others come between the turns of one item as they do on a busy
    machine (the threads that a round starts keep the processors it began with)."""
    every = os.sched_getaffinity(0)
    if round_ % 2 == 0:
        os.sched_setaffinity(0, {min(every)})
    try:
        yield
    finally:
        os.sched_setaffinity(0, every)


def read_items(cell, kind, item, size):
    """Four threads read the items of one stream to its end: each item whole to one of them, in order, each once."""
    count, width, span = READ_SIZES[size]
    count = read_count(size, item.fixed)
    room = width if item.fixed else (span[1] if span else 16) + 16
    expected = [read_payload(size, item.fixed, number) for number in range(count)]
    number_of = {payload: number for number, payload in enumerate(expected)}
    data = b"".join(item.frame(payload) for payload in expected)

    def round_(number):
        reading = kind.made.reading(cell, data)
        got = [[] for _ in range(READERS)]

        def drain(into):
            while (payload := item.read(reading.stream, room)) is not None:
                into.append(payload)
                if payload not in number_of:
                    # torn: the others stop there too
                    close(reading.stream)
                    return
        readers = [Thread(lambda into=into: drain(into)) for into in got]
        if reading.first:
            first_waits(readers)
        reading.begun()
        faults = moved_all(readers, lambda: sum(map(len, got)), reading.stream)
        faults += reading.done()
        seen = {}
        for who, items in enumerate(got):
            last = -1
            for payload in items:
                number = number_of.get(payload)
                if number is None:
                    faults.append("reader %d read %s, no whole item (after item %d)" % (who, brief(payload), last))
                    break
                if number <= last:
                    faults.append("reader %d read item %d after item %d" % (who, number, last))
                if number in seen:
                    faults.append("item %d read by readers %d and %d" % (number, seen[number], who))
                seen[number], last = who, number
        missing = [number for number in range(count) if number not in seen]
        if missing:
            faults.append("%d of the %d items never read (the first: %d)" % (len(missing), count, missing[0]))
        return faults
    return rounds(cell, ROUNDS[size], round_)


def write_items(cell, kind, item, size):
    """Four threads write items to one stream: its peer gets each whole, once, in its writer's order."""
    count, width, span = WRITE_SIZES[size]
    # made beforehand: a writer writes without a pause
    payloads = {write_payload(size, item.fixed, writer, number): (writer, number) for writer in range(WRITERS) for number in range(count)}
    ordered = [[write_payload(size, item.fixed, writer, number) for number in range(count)] for writer in range(WRITERS)]

    def round_(number):
        writing = kind.made.writing(cell)
        reported = [[] for _ in range(WRITERS)]

        def write(writer):
            for payload in ordered[writer]:
                reported[writer].append(item.write(writing.stream, payload))
        writers = [Thread(lambda writer=writer: write(writer)) for writer in range(WRITERS)]
        if writing.first:
            first_waits(writers)
        writing.begun()
        faults = moved_all(writers, lambda: sum(map(len, reported)), writing.stream)
        data, peer_faults = writing.collect()
        faults += peer_faults
        failed = sum(1 for results in reported for ok in results if not ok)
        if failed:
            faults.append("%d writes reported failed, nothing closing the stream" % failed)
        try:
            items = item.parse(data, width)
        except ValueError as error:
            faults.append("the peer got %d bytes that are no items: %s" % (len(data), error))
            items = []
        seen, last = set(), {}
        for at, payload in enumerate(items):
            key = payloads.get(payload)
            if key is None:
                faults.append("item %d that the peer got, %s, is no item written whole" % (at, brief(payload)))
                break
            if key in seen:
                faults.append("item %d of writer %d came twice" % (key[1], key[0]))
            if last.get(key[0], -1) >= key[1]:
                faults.append("item %d of writer %d came after its item %d" % (key[1], key[0], last[key[0]]))
            seen.add(key)
            last[key[0]] = key[1]
        if not faults and len(seen) != WRITERS * count:
            faults.append("the peer got %d of the %d items written" % (len(seen), WRITERS * count))
        return faults
    return rounds(cell, ROUNDS[size], round_)


def rounds(cell, count, round_):
    """Runs the rounds of a check (round_(number)) up to the first that finds faults: its faults, named by the
    round."""
    for number in range(count):
        with processors(number):
            try:
                faults = round_(number)
            finally:
                cell.clean()
        if faults:
            return ["round %d: %s" % (number, fault) for fault in faults]
    return []


def handler_moves_nothing(cell, kind, direction, waiting=None):
    """The main thread waits in a call on the stream; a signal handler calls the stream in the same direction: its
    calls move nothing (0 bytes) and do not wait for the call they interrupted, which then moves all its bytes. The
    waiting call and the handler's calls are the kind's, or those that waiting(cell, direction, partial, round)
    gives."""
    main, main_tid = threading.main_thread().ident, threading.get_native_id()

    def round_(number):
        waiter = (waiting or kind.made.waiting)(cell, direction, True, number)
        results, handled, finished = [], threading.Event(), threading.Event()

        def handler(*_):
            try:
                results.extend(waiter.handler())
            except Exception as error:
                results.append(("call", "%s: %s" % (type(error).__name__, error), "no error"))
            handled.set()
        previous = signal.signal(signal.SIGALRM, handler)

        def interrupt():
            if not waited(main_tid, finished.is_set):
                return "the call never waited"
            signal.pthread_kill(main, signal.SIGALRM)
            late = None if handled.wait(BOUND) else "the handler's call still waited %g s after it began" % BOUND
            waiter.act()
            return late
        interrupting = Thread(interrupt)
        try:
            result = waiter.call()
        finally:
            finished.set()
        fault = interrupting.outcome()
        signal.signal(signal.SIGALRM, previous)
        faults = [fault] if fault else []
        for name, got, moved_nothing in results:
            if got != moved_nothing:
                faults.append("the handler's %s gave %s, not %s" % (name, shown(got), shown(moved_nothing)))
        faults += waiter.after(result)
        waiter.release()
        return faults
    return rounds(cell, 3, round_)


def close_ends_the_wait(cell, kind, direction):
    """A thread waits in a call on the stream; another thread closes the stream: the call ends at once and gives what it
    moved."""
    def round_(number):
        waiter = kind.made.waiting(cell, direction, True, number)
        call = Thread(waiter.call)
        faults, closing = [], None
        if not waited(call.native_id, lambda: not call.is_alive()):
            faults.append("the call never waited: it gave %s" % shown(call.outcome()))
        else:
            closing = Thread(waiter.close)
            call.join(BOUND)
            if call.is_alive():
                faults.append("the call still waited %g s after the close" % BOUND)
                waiter.act()
                call.join(30)
            else:
                faults += waiter.cut(call.outcome())
        waiter.release()
        if closing is not None:
            closing.join(30)
        return faults
    return rounds(cell, 3, round_)


def ctrl_c(elsewhere):
    def check(cell, kind, direction):
        """The main thread waits in a call on the stream; SIGINT comes, to the main thread or to another thread that
        sleeps: the call raises KeyboardInterrupt within the bound, and the stream goes on after it."""
        signal.signal(signal.SIGINT, signal.default_int_handler)
        main, main_tid = threading.main_thread().ident, threading.get_native_id()

        def round_(number):
            waiter = kind.made.waiting(cell, direction, False, number)
            asleep, wake = os.pipe()
            sleeper = Thread(lambda: os.read(asleep, 1))
            state, outcome = {}, None

            def send():
                if not waited(main_tid, lambda: "done" in state):
                    return
                time.sleep(cell.rng.uniform(0, 0.004))
                state["sent"] = time.monotonic()
                signal.pthread_kill(sleeper.ident if elsewhere else main, signal.SIGINT)
                while "done" not in state and time.monotonic() < state["sent"] + BOUND:
                    time.sleep(0.002)
                if "done" not in state:
                    state["late"] = True
                    waiter.act()
            sending = Thread(send)
            try:
                try:
                    outcome = waiter.call()
                except KeyboardInterrupt:
                    outcome = "KeyboardInterrupt"
                state["done"] = time.monotonic()
                sending.join(60)
            except KeyboardInterrupt:
                # the signal came once the call had returned: it is told below
                sending.join(60)
            if "sent" not in state:
                faults = ["the call never waited: it gave %s" % shown(outcome)]
            elif state.get("late"):
                faults = ["the call still waited %g s after SIGINT reached %s, and gave %s once the peer acted" % (
                    BOUND, "another thread" if elsewhere else "the main thread", shown(outcome))]
            elif outcome != "KeyboardInterrupt":
                faults = ["the call gave %s, no KeyboardInterrupt" % shown(outcome)]
            else:
                faults = waiter.resumed()
            os.write(wake, b"x")
            sleeper.join(10)
            os.close(asleep)
            os.close(wake)
            waiter.release()
            return faults
        return rounds(cell, 3, round_)
    return check


def item_check(item, direction, size):
    def check(cell, kind):
        return (read_items if direction == "read" else write_items)(cell, kind, ITEM[item], size)
    return check


def wait_check(run, direction):
    def check(cell, kind):
        return run(cell, kind, direction)
    return check


READS, WRITES = "read whole beside other readers", "written whole beside other writers"
# the promises about waits, and their checks
WAIT_PROMISES = [(HANDLER, handler_moves_nothing), (CLOSE, close_ends_the_wait),
                 ("Ctrl-C in the main thread ends the wait", ctrl_c(False)), ("Ctrl-C taken by another thread ends the wait", ctrl_c(True))]
# (name, what the check does with a cell of a kind, the promise about waits that it checks or None)
CHECKS = [("%s %s%s" % (item.name, READS if direction == "read" else WRITES, ", over 64 KiB" if size == "large" else ""),
           item_check(item.name, direction, size), None)
          for item in ITEMS for direction in ("read", "write") for size in ("small", "large")] + [
    ("%s: %s" % (promise, direction), wait_check(run, direction), promise) for promise, run in WAIT_PROMISES for direction in ("read", "write")]
CHECK = {name: (run, promise) for name, run, promise in CHECKS}


# ---- handshakes: a forked child's and a handler's handshake of a SocketSSL, and the plain Socket under it

# what the TLS server sends once its handshake is made, and what the socket then writes through the session
SERVED, SESSION = b"fromserv", b"SESSION\n"
HANDSHAKES_ONLY = "docs/scripts.md (A `SocketSSL` and its handshake): a handshake, and a plain `Socket` under it, are a SocketSSL's"


def secure_stage(kind):
    """The stage of the SocketSSL's handshake that the kind's streams are at (before, during, after), or None where
    its streams are no SocketSSL's."""
    stage = getattr(kind.made, "stage", None)
    return stage if stage in ("before", "during", "after") else None


@contextlib.contextmanager
def engine_log(cell, lines):
    """Sends what the engine writes to its log (the standard error stream) meanwhile, a forked child's too, into a
    file of the cell's, and then its lines into lines."""
    path = os.path.abspath(next(cell.names))
    sys.stderr.flush()
    saved = os.dup(2)
    with open(path, "w+b") as log:
        os.dup2(log.fileno(), 2)
        try:
            yield
        finally:
            os.dup2(saved, 2)
            os.close(saved)
            log.seek(0)
            lines.extend(log.read().decode(errors="replace").splitlines())


def logged(lines, head, count=1):
    """What is wrong where the log lacks count lines that begin with head."""
    found = sum(1 for line in lines if line.startswith(head))
    return [] if found >= count else ["the log has %d lines of %s, not %d: %s" % (found, head, count, lines[-4:])]


class StartTLS(Server):
    """A TLS server whose connection first answers a plain line with another, "HELLO" with "GO" (STARTTLS), and makes
    its handshake once let go (at once where it does not wait)."""

    def opening(self, connection):
        connection.settimeout(60 * SCALE)
        line = b""
        while not line.endswith(b"\n") and (chunk := connection.recv(1)):
            line += chunk
        if line == b"HELLO\n":
            connection.sendall(b"GO\n")


def session_faults(stream, server, plain=None):
    """The server sends SERVED and the stream writes SESSION and closes: what is wrong where the stream did not read
    SERVED whole (a plain read took its records) or the server got anything but SESSION (plain bytes among the
    records, or a second hello). The plain Socket under the stream, where given, has nothing available meanwhile."""
    sending = Thread(lambda: server.send(SERVED))
    faults = []
    if plain is not None and stream.select(int(10 * SCALE)) == 1 and (plain.isAvailable(), stream.isAvailable()) != (0, 1):
        faults.append("with the session's records come, the plain socket's isAvailable() gave %d and the SocketSSL's %d" % (
            plain.isAvailable(), stream.isAvailable()))
    buffer = bytearray(len(SERVED))
    count = stream.read(buffer)
    if (count, bytes(buffer[:count])) != (len(SERVED), SERVED):
        faults.append("the session then carried %s, not what the server sent" % shown((count, bytes(buffer[:count]))))
    sending.join(60 * SCALE)
    if stream.write(SESSION) != len(SESSION):
        faults.append("a write through the session then failed")
    drain = server.drain()
    stream.close()
    got = drain.data()
    if got != SESSION:
        faults.append("the server got %s, not the session's %s alone" % (brief(got), brief(SESSION)))
    return faults


def child_outcome(work, from_thread, quiet):
    """Runs work() in a child that the calling thread forks, or a thread of its own: what it gave (through a pipe, as
    JSON), or None where it did not end within the bound (it is killed then). The fork comes once the other threads
    (quiet, and the caller) wait: a child forked while another thread allocates would find the sanitizers'
    allocator lock held for good (GCC 12's runtime takes none across a fork)."""
    taken, given = os.pipe()
    caller = threading.get_native_id()

    def fork():
        for thread in quiet:
            waited(thread.native_id, lambda thread=thread: not thread.is_alive())
        if from_thread:
            waited(caller, lambda: False)
        pid = os.fork()
        if pid == 0:
            try:
                os.close(taken)
                os.write(given, json.dumps(work()).encode())
            finally:
                os._exit(0)
        return pid
    pid = Thread(fork).outcome() if from_thread else fork()
    os.close(given)
    code = reaped(pid, 10 * BOUND)
    data = os.read(taken, 1 << 16)
    os.close(taken)
    return json.loads(data) if code == 0 and data else None


def childs_calls(stream, stage):
    """What a forked child's handshakes (of the forking thread, and of a thread of the child's own) and its reads and
    writes of the SocketSSL and of the plain Socket under it give. Before any handshake the child makes the session
    and reads what the server sent; else it moves nothing."""
    made = {"handshake": stream.handshake("localhost")}
    other = Thread(lambda: stream.handshake("localhost"))
    other.join(10 * BOUND)
    made["a thread's handshake"] = "waited" if other.is_alive() else other.result
    if stage == "before":
        buffer = bytearray(len(SERVED))
        made["read"] = buffer[:stream.read(buffer)].decode("latin-1")
        made["write"] = stream.write(SESSION)
    elif stage == "during":
        plain = stream.getSocket()
        made["read"], made["write"] = stream.read(bytearray(8)), stream.write(b"CHILD\n")
        made["plain read"], made["plain write"] = plain.read(bytearray(8)), plain.write(b"PLAIN\n")
    return made


# what the child's calls give at each stage
CHILDS_CALLS = {
    "before": {"handshake": 1, "a thread's handshake": 1, "read": SERVED.decode(), "write": len(SESSION)},
    "during": {"handshake": 0, "a thread's handshake": 0, "read": 0, "write": 0, "plain read": 0, "plain write": 0},
    "after": {"handshake": 1, "a thread's handshake": 1},
}


def forked_childs_handshake(cell, kind):
    """A child forked by the main thread or by another one calls the SocketSSL's handshake(), on the forking thread
    and on a thread of its own. Before any handshake the child's handshake is its own: it is made, and the child's
    session carries what the server sends and what the child writes. Where a thread of the parent makes the
    handshake, the child's calls move nothing at once (its handshakes with a line in the log each, no hello of its
    own on the wire), and the parent's handshake is then made and carries the session's bytes alone; after it, the
    child's handshake answers for the session without a byte, and the parent's session goes on."""
    stage = secure_stage(kind)

    def round_(number):
        server = Server(cell, True, waits=stage == "during")
        stream = cell.kv.SocketSSL()
        assert stream.open("127.0.0.1", server.listener.getsockname()[1]) == 1 and stream.connect(10) == 1
        cell.later(stream.close)
        assert stream.load(str(cell.certificates / "ca.pem")) == 1
        shaking, sending, faults, lines = None, None, [], []
        if stage == "after":
            assert stream.handshake("localhost") == 1
        elif stage == "during":
            shaking = Thread(lambda: stream.handshake("localhost"))
            if not waited(shaking.native_id, lambda: not shaking.is_alive()):
                return ["the handshake did not wait for its server"]
        else:
            sending = Thread(lambda: server.send(SERVED))
        quiet = [thread for thread in (server.accepting, shaking, sending) if thread is not None]
        with engine_log(cell, lines):
            made = child_outcome(lambda: childs_calls(stream, stage), number % 2 == 1, quiet)
        if made != CHILDS_CALLS[stage]:
            faults.append("the child's calls gave %s, not %s" % (made if made is not None else "nothing within the bound",
                                                                 CHILDS_CALLS[stage]))
        if stage == "during":
            faults += logged(lines, "SocketSSL::handshake(): ", 2)
            server.go()
            faults += handshake_faults(shaking)
        if stage == "before":
            sending.join(60 * SCALE)
            drain = server.drain()
            stream.close()
            got = drain.data()
            if got != SESSION:
                faults.append("the server got %s, not what the child wrote alone" % brief(got))
        else:
            faults += session_faults(stream, server)
        return faults
    return rounds(cell, 3, round_)


class AwaitingRead(ReadWaiter):
    """A read of 8 bytes that waits for the outcome of the handshake that a thread makes, whose TLS server takes its
    part only on act() and then sends them."""

    def __init__(self, stream, server, shaking):
        super().__init__(stream, server.send, partial=False)
        self.shaking = shaking

    def after(self, result):
        return handshake_faults(self.shaking) + super().after(result)


def handshake_waiting(cell, kind):
    """The waiting calls of a handler's handshake: a read or a write of the kind's SocketSSL that waits for its peer,
    or (during the handshake) for the outcome of a thread's handshake; the handler calls handshake()."""
    def waiting(cell, direction, partial, round_):
        if secure_stage(kind) == "during":
            stream, server, shaking = kind.made.connect(cell, small=direction == "write")
            waiter = AwaitingRead(stream, server, shaking) if direction == "read" else DuringWrite(stream, server, shaking)
        else:
            waiter = kind.made.waiting(cell, direction, partial, round_)
        waiter.handler = lambda: handshake_of_a_handler(cell, waiter.stream)
        return waiter
    return waiting


def handshake_of_a_handler(cell, stream):
    """A handler's handshake(): what it gave, and whether it wrote its line in the log."""
    lines = []
    with engine_log(cell, lines):
        got = stream.handshake("localhost")
    return [("handshake", (got, not logged(lines, "SocketSSL::handshake(): ")), (0, True))]


def handlers_handshake(direction):
    def check(cell, kind):
        """The main thread waits in a read or a write of a SocketSSL, for its peer (before or after the handshake) or
        for the outcome of another thread's handshake; a signal handler calls the socket's handshake(): it gives 0 at
        once, with a line in the log, and the interrupted call then moves all its bytes."""
        return handler_moves_nothing(cell, kind, direction, handshake_waiting(cell, kind))
    return check


def plain_under(direction):
    def check(cell, kind):
        """The plain Socket under a SocketSSL (the one given to SocketSSL(socket), or getSocket()) speaks plain before
        the handshake (STARTTLS), alone or in turn with the SocketSSL. Its read or write once a handshake began over
        the connection moves nothing, with a line in the log: at once after it, or once the handshake under way on
        another thread lets it go; the session then carries what the server sends whole, and the server gets its
        bytes alone."""
        stage = secure_stage(kind)

        def round_(number):
            server = StartTLS(cell, True, waits=stage == "during")
            given = cell.kv.Socket()
            assert given.open("127.0.0.1", server.listener.getsockname()[1]) == 1 and given.connect(10) == 1
            stream = cell.kv.SocketSSL(given)
            cell.later(stream.close)
            # a plain read that took the session's records would wait for more for good
            given.setTimeout(int(10 * SCALE))
            assert stream.load(str(cell.certificates / "ca.pem")) == 1
            plain = given if number % 2 == 0 else stream.getSocket()
            faults, lines = [], []
            # before the handshake the plain socket speaks plain: alone, or in turn with the SocketSSL, which then
            # moves plain bytes too
            writer, reader = (plain, plain) if stage != "before" else (stream, plain) if direction == "read" else (plain, stream)
            if not (writer.puts("HELLO") == 1 and reader.gets() == "GO"):
                return ["the plain socket did not speak plain before the handshake"]
            call = (lambda: plain.read(bytearray(8))) if direction == "read" else (lambda: plain.write(b"PLAIN\n"))
            with engine_log(cell, lines):
                if stage == "during":
                    shaking = Thread(lambda: stream.handshake("localhost"))
                    if not waited(shaking.native_id, lambda: not shaking.is_alive()):
                        return ["the handshake did not wait for its server"]
                    calling = Thread(call)
                    if not waited(calling.native_id, lambda: not calling.is_alive()):
                        faults.append("the plain socket's %s did not wait for the handshake's turn: it gave %s" % (
                            direction, shown(calling.outcome())))
                    server.go()
                    faults += handshake_faults(shaking)
                    calling.join(BOUND)
                    got = calling.outcome() if not calling.is_alive() else "a wait"
                else:
                    if stream.handshake("localhost") != 1:
                        return ["the handshake failed"]
                    got = call()
            if got != 0:
                faults.append("the plain socket's %s gave %s, not 0" % (direction, shown(got)))
            faults += logged(lines, "Socket::%s(): " % direction)
            return faults + session_faults(stream, server, plain)
        return rounds(cell, 3, round_)
    return check


# (name, the check, the promise about waits that it checks): each applies to the SocketSSL kinds only
SECURE_CHECKS = [("a forked child's handshake", forked_childs_handshake, None)] + [
    ("%s: %s" % (promise, direction), make(direction), None) for promise, make in (
        ("a handler's handshake gets 0", handlers_handshake),
        ("the plain Socket under it moves nothing once the handshake began", plain_under)) for direction in ("read", "write")]
CHECKS += SECURE_CHECKS
CHECK.update({name: (run, promise) for name, run, promise in SECURE_CHECKS})


def applies(kind_name, check_name):
    """None where the check applies to the kind, else why not (a check of its own kinds asks its promise)."""
    kind = KIND[kind_name]
    if any(check_name == name for name, _, _ in SECURE_CHECKS):
        return None if secure_stage(kind) else HANDSHAKES_ONLY
    run, promise = CHECK[check_name]
    if callable(promise):
        return promise(kind)
    if promise is None:
        return kind.items
    return kind.waits or kind.unlike.get(promise)


def run_cell(kind_name, check_name, certificates, seed):
    import kalvorend as kv
    cell = Cell(kv, certificates, seed)
    try:
        return CHECK[check_name][0](cell, KIND[kind_name])
    finally:
        cell.clean()


# ---- lines: a carriage return that ends the data, and the items of a datagram socket

# Lines in parts: a stream of a peer gets each part once its reader took the parts before and waits for more, and then
# the end of the data; a Blob and a regular file hold them joined, where a first part of 64 KiB ends a block of the
# file's reads. (what the data show, their parts)
CARRIAGE_RETURNS = [
    ("a last line that ends in a carriage return", [b"first\r\n\r\nlast\r"]),
    ("a carriage return that ends a read, its line feed the next", [b"x" * 65535 + b"\r", b"\nnext\r\n\r", b"\n\r\r\n"]),
    ("a carriage return alone after the last line feed", [b"first\n", b"\r"]),
    ("a carriage return that ends a read, and then the data", [b"one\r\n\n", b"two\r"]),
]
# the line reads: (call, whether it gives empty lines)
LINE_READS = [("gets", True), ("readLine", False)]


def lines_of(data, empty):
    """The lines that a line read gives of the data, as Python's readline parts them: without the line feed that ends
    each, nor a carriage return just before it; a last line without its line feed whole, a carriage return too."""
    raw = data.split(b"\n")
    lines = [line[:-1] if line.endswith(b"\r") else line for line in raw[:-1]] + ([raw[-1]] if raw[-1] else [])
    return [line.decode() for line in lines if empty or line]


def settled(reader, drained):
    """Waits until the reader took what was sent (drained()) and waits for its peer (or for a handshake's outcome), or
    has ended."""
    deadline = time.monotonic() + 30 * SCALE
    while reader.is_alive() and time.monotonic() < deadline:
        if drained() and in_wait(reader.native_id):
            return
        time.sleep(0.002)


def write_all(fd, data):
    view = memoryview(data)
    while view:
        view = view[os.write(fd, view):]


def unread(fd):
    """The bytes that wait in a pipe or a socket."""
    held = array.array("i", [0])
    fcntl.ioctl(fd, termios.FIONREAD, held)
    return held[0]


class Lined:
    """A stream of a kind that reads the parts, and its peer: send(part) once the reader took the parts before, end()
    ends the data, faults() what went wrong on the peer's side."""

    def __init__(self, cell, kind, parts):
        made, data = kind.made, b"".join(parts)
        self.parts, self.send, self.drained, self.end, self.faults = parts, None, lambda: True, lambda: None, lambda: []
        if isinstance(made, (Memory, RegularFile)):
            self.stream, self.parts = made.reading(cell, data).stream, []
        elif isinstance(made, Pipe):
            self.stream, end, let_go = made.opened(cell, True)
            self.end = closer([end])
            cell.later(let_go)
            cell.later(self.stream.close)
            cell.later(self.end)
            self.send = lambda part: write_all(end, part)
            command = made.how == "command"
            self.drained = lambda: unread(end) == 0 and (not command or forwarded(made.fifo, end))
        else:
            self.stream, server, shaking = made.connect(cell)
            self.send, self.end = server.send, lambda: server.send(b"", close=True)
            self.drained = lambda: unread(self.stream.getFD()) == 0
            self.faults = lambda: made.shaken(shaking)

    def read(self, call):
        """The lines that the call reads to the end of the data: the lines and what is wrong."""
        lines = []

        def drain():
            status = [True]
            while (line := getattr(self.stream, call)(status)) or status[0]:
                lines.append(line)
                status = []
        reader = Thread(drain)
        for part in self.parts:
            settled(reader, self.drained)
            self.send(part)
        settled(reader, self.drained)
        self.end()
        reader.join(STALL)
        faults = ["the reader still waited %g s after the end of the data" % STALL] if reader.is_alive() else []
        if reader.error is not None:
            faults.append("the reader raised %r" % reader.error)
        return lines, faults + self.faults()


def carriage_returns(cell, kind):
    """Each line read of a stream of the kind drops a carriage return only before the line feed that ends its line,
    wherever the two fall among the stream's reads: a line that ends the data in a carriage return keeps it, also where
    the carriage return ends a read of the stream and then the peer ends the data."""
    faults = []
    for case, parts in CARRIAGE_RETURNS:
        for call, empty in LINE_READS:
            try:
                lines, peer_faults = Lined(cell, kind, parts).read(call)
            finally:
                cell.clean()
            expected = lines_of(b"".join(parts), empty)
            faults += ["%s, %s: %s" % (case, call, fault) for fault in peer_faults]
            if lines != expected:
                faults.append("%s, %s: gave %s, not %s" % (case, call, brief(repr(lines).encode()), brief(repr(expected).encode())))
    return faults


def datagram_rows(kv):
    """The item reads of a datagram socket, and what each gives of a datagram: (read, the datagram, what the read
    gives: its result, and its status where it has one)."""
    zipped, packed = zip_block(b"zipped"), lz4_block(b"packed")
    return [
        ("gets", b"\nhello\n", ("", True)), ("gets", b"one\r\ntwo\n", ("one", True)), ("gets", b"last\r", ("last\r", True)),
        ("gets", b"", ("", False)),
        ("readLine", b"\nhello\n", ("hello", True)), ("readLine", b"\r\n\n\r\nlast\r", ("last\r", True)),
        ("readLine", b"\n\r\n\n", ("", False)), ("readLine", b"", ("", False)),
        ("readToken", b" \n\t one two", ("one", True)), ("readToken", b" \r\n\t ", ("", False)), ("readToken", b"", ("", False)),
        ("readString to a NUL", b"one\0two\0", ("one", True)), ("readString to a NUL", b"no end", ("no end", False)),
        ("readString to a NUL", b"", ("", False)),
        ("readString with its length", b"\x03\0\0\0onetwo", ("one", True)), ("readString with its length", b"\x09\0\0\0one", ("", False)),
        ("readString with its length", b"\x03\0", ("", False)),
        ("readZip", zipped + b"rest", b"zipped"), ("readZip", zipped[:-1], b""), ("readZip", b"", b""),
        ("readLz4", packed + b"rest", b"packed"), ("readLz4", packed[:-1], b""),
    ]


DATAGRAM_READS = {
    "gets": lambda stream, status: stream.gets(status), "readLine": lambda stream, status: stream.readLine(status),
    "readToken": lambda stream, status: stream.readToken(status), "readString to a NUL": lambda stream, status: stream.readString(0, status),
    "readString with its length": lambda stream, status: stream.readString(status),
    "readZip": lambda stream, status: read_block(stream.readZip, 64) or b"", "readLz4": lambda stream, status: read_block(stream.readLz4, 64) or b"",
}


def datagram_items(cell, kind):
    """Each item read of a datagram socket takes one datagram and finds its item in it alone: the rest of the datagram
    dropped, and the next datagram left to the next read, also where the datagram holds only empty lines or white space
    or is empty."""
    kv = cell.kv
    plain = kv.Socket(kv.Socket.TypeDatagram)
    stream = plain if kind.made.stage == "plain" else kv.SocketSSL(plain)
    assert stream.open(0) == 1 and stream.setTimeout(10) == 1
    cell.later(stream.close)
    peer = listener(kind=socket.SOCK_DGRAM)
    cell.later(peer.close)
    faults = []
    for read, datagram, expected in datagram_rows(kv):
        for sent in (datagram, b"next"):
            peer.sendto(sent, ("127.0.0.1", stream.getPort()))
        status = []
        got = DATAGRAM_READS[read](stream, status)
        got = (got, bool(status and status[0])) if status else got
        after = read_bytes(stream, 64)
        if got != expected or after != b"next":
            faults.append("%s of the datagram %s gave %s and then the read %s, not %s and then b'next'" % (
                read, brief(datagram), shown(got), shown(after), shown(expected)))
    return faults


# the kinds that may be of datagrams (a Socket, and a SocketSSL over one before any handshake), and why the others are not
DATAGRAM_KINDS = {"Socket", "SocketSSL before its handshake"}
NO_DATAGRAMS = "docs/scripts.md (Sockets): \"A datagram socket's read takes one datagram, and so does each item read\": " \
               "a stream of the kind is no socket"
NO_DATAGRAM_SESSION = "docs/scripts.md (A `SocketSSL` and its handshake): \"A handshake needs a connected stream socket: over a " \
                      "datagram socket it fails at once\""


def of_datagrams(kind):
    """None where a stream of the kind may be a datagram socket, else why not."""
    if kind.name in DATAGRAM_KINDS:
        return None
    return NO_DATAGRAM_SESSION if kind.name.startswith("SocketSSL") else NO_DATAGRAMS


CHECKS += [("a line that ends the data in a carriage return", carriage_returns, None),
           ("the line items (and the other items) of a datagram socket, each from its one datagram", datagram_items, of_datagrams)]
CHECK.update((name, (run, promise)) for name, run, promise in CHECKS[-2:])


# ---- a close at every stage of an open by name

OPENED = "a close at every stage of an open by name ends the open"
# the kinds that open by name: (the stream's class, whether the name names a FIFO)
OPENS_BY_NAME = {"File of a FIFO": ("File", True), "Source of a FIFO": ("Source", True),
                 "File of a regular file": ("File", False), "Source of a regular file": ("Source", False)}
NO_OPEN_BY_NAME = "docs/scripts.md (What a close ends): a close ends \"Its own open, from the moment it began\" of \"A `File` or " \
                  "`Source` that opens by name.\""
# links to links to the FIFO or the file, the most that a lookup follows: each open looks the name up a while
LINKS = 39
# rounds a cell, each a close at an offset after the open began, and the other end of a FIFO at another or never
OPEN_ROUNDS = 160
# the interpreter's switch interval during the rounds: the main thread, woken as the open's thread takes the name,
# takes the lock once that thread lets it go for the engine call, never by asking for it before
SWITCH = 5.0


def opened_by_name(class_name, stream, name, direction):
    """The open by name of a File or Source that reads (or writes) it."""
    if class_name == "File":
        return stream.open(name, "rb" if direction == "read" else "wb")
    return stream.open(name, True, direction == "write")


class TakenName:
    """A name that tells when an open took it (its __fspath__, as the open takes its arguments)."""

    def __init__(self, name):
        self.name, self.event = name, threading.Event()

    def __fspath__(self):
        self.event.set()
        return self.name


def linked(target):
    """The name of a chain of LINKS links that leads to target."""
    name = target
    for number in range(LINKS):
        link = "%s.link%d" % (target, number)
        os.symlink(name, link)
        name = link
    return name


def until(moment):
    """Waits until the moment (time.perf_counter()), keeping the interpreter lock but for the most of a long wait."""
    if moment - time.perf_counter() > 0.002:
        time.sleep(moment - time.perf_counter() - 0.001)
    while time.perf_counter() < moment:
        pass


def stage_offsets(rng, fifo):
    """When the close comes after the open took its name, and the FIFO's other end (None: never), in seconds: at once
    (before the open reaches the engine), while the open looks the name up or opens, or while it waits for the other
    end, which comes a while before the close, just before it, or never."""
    close = rng.choice([0.0, 0.0, rng.uniform(0, 0.0002), rng.uniform(0, 0.002), rng.uniform(0.002, 0.01)])
    peer = rng.choice([None, rng.uniform(0, close), max(close - rng.uniform(0, 0.0001), 0.0)]) if fifo else None
    return close, peer


def loaded():
    """Two busy processes beside the round, on its processors, so that the open's thread loses its processor at any
    step: what stops them."""
    import subprocess
    busy = [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(2)]

    def stop():
        for process in busy:
            process.kill()
            process.wait()
    return stop


def close_at_every_stage(cell, kind, direction):
    """A thread opens a stream by the name of a FIFO or a regular file, through a chain of links; the main thread
    closes the stream at an offset after the open took its name: at once, while the open looks the name up or opens,
    while it waits for the FIFO's other end (which comes a while or just before the close, or never), or as it hands
    what it opened to the stream; beside busy processes. Once the close returned, the open ends within the bound and
    the stream is closed; an open that begins after the close opens."""
    class_name, fifo = OPENS_BY_NAME[kind.name]
    if fifo:
        target = cell.fifo()
    else:
        target = os.path.abspath(next(cell.names))
        pathlib.Path(target).write_bytes(b"regular\n")
    name = linked(target)
    kept = getattr(cell.kv, class_name)()

    def peer():
        """The FIFO's other end, which meets a reader and a writer alike."""
        end = os.open(target, os.O_RDWR)
        cell.later(lambda: os.close(end))

    def round_(number):
        cell.later(loaded())
        # a stream that was opened and closed before, or a new one
        stream = kept if number % 2 else getattr(cell.kv, class_name)()
        close_at, peer_at = stage_offsets(cell.rng, fifo)
        steps = sorted(([(peer_at, 0, peer)] if peer_at is not None else []) + [(close_at, 1, stream.close)])
        when = "a close %d us after the open took its name%s" % (
            close_at * 1e6, "" if peer_at is None else " and the FIFO's other end %d us after it" % (peer_at * 1e6))
        taken = TakenName(name)
        opening = Thread(lambda: opened_by_name(class_name, stream, taken, direction))
        if not taken.event.wait(30 * SCALE):
            return ["the open never took its name"]
        began = time.perf_counter()
        for at, _, step in steps:
            until(began + at)
            step()
        faults = []
        opening.join(BOUND)
        if opening.is_alive():
            faults.append("%s: the open still waited %g s after the close" % (when, BOUND))
            if fifo:
                peer()
        gave = opening.outcome()
        if stream.isOpened():
            faults.append("%s: the open gave %r, and the stream was open after the close" % (when, gave))
        # an open that begins once the close returned opens
        if fifo and peer_at is None:
            peer()
        again = opened_by_name(class_name, stream, name, direction)
        if again != 1 or not stream.isOpened():
            faults.append("%s: an open after the close gave %r" % (when, again))
        stream.close()
        return faults

    previous = sys.getswitchinterval()
    sys.setswitchinterval(SWITCH)
    try:
        return rounds(cell, OPEN_ROUNDS, round_)
    finally:
        sys.setswitchinterval(previous)
        kept.close()


def opens_apply(kind):
    """None where the kind opens by name, else why the promise does not apply to it."""
    if kind.name in OPENS_BY_NAME:
        return None
    return BY_NAME_CLOSE if kind.items == BY_NAME else NO_OPEN_BY_NAME


CHECKS += [("%s: %s" % (OPENED, direction), wait_check(close_at_every_stage, direction), opens_apply) for direction in ("read", "write")]
CHECK.update((name, (run, promise)) for name, run, promise in CHECKS[-2:])


# ---- the runner

def serve(certificates, base, bound):
    """Runs the cells that its input names, one after another, each in a forked process of its own in a folder
    under base, and writes a verdict for each as a line of JSON."""
    import kalvorend  # noqa: F401 (every cell's process starts with the module loaded)
    from stream_programs import forked, reap_all, subreaper
    subreaper()
    # the verdicts go out on the input's pipe of its own: what the cells print goes nowhere
    verdicts = os.fdopen(os.dup(1), "w")
    quiet = os.open(os.devnull, os.O_RDWR)
    os.dup2(quiet, 1)

    def cell(request, folder):
        os.dup2(quiet, 0)
        signal.signal(signal.SIGINT, signal.default_int_handler)
        os.chdir(folder)
        return {"faults": run_cell(request["kind"], request["check"], certificates, request["seed"])}
    for number, line in enumerate(sys.stdin):
        request = json.loads(line)
        folder = os.path.join(base, "cell-%d" % number)
        os.makedirs(folder)
        verdicts.write(json.dumps(forked(folder, lambda: cell(request, folder), float(bound))) + "\n")
        verdicts.flush()
    reap_all(block=True)
    return 0


if __name__ == "__main__":
    if sys.argv[1] == "serve":
        sys.exit(serve(*sys.argv[2:]))
