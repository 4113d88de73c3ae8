"""Sockets that threads and forked children share, in scenes: each runs in a child interpreter of its own
(python socket_scenes.py <scene> <arguments>), so that a crash or a hang fails its case and not the test run, and
what it prints last, as JSON, is its outcome. The peers of its sockets are Python's socket and ssl modules. Also the
helpers of test_sockets.py that the scenes use."""
import fcntl
import itertools
import json
import mmap
import multiprocessing
import os
import pathlib
import signal
import socket
import ssl
import struct
import subprocess
import sys
import threading
import time
import zlib

from stream_items import NUMBERED, ctrl_c_rounds, waiting_in

HERE = os.path.abspath(__file__)

# the system calls in which a call waits (x86-64 and AArch64 numbers): for its peer (read, recvfrom, accept4, ppoll),
# for its turn (futex)
FOR_PEER, FOR_TURN = {"x86_64": ({0, 45, 288, 271}, 202), "aarch64": ({63, 207, 242, 73}, 98)}.get(os.uname().machine, (None, None))
# and where a File of a pipe waits for its peer (poll; AArch64 has ppoll only)
FOR_PIPE = FOR_PEER | {7} if os.uname().machine == "x86_64" else FOR_PEER


def listener(family=socket.AF_INET, kind=socket.SOCK_STREAM):
    peer = socket.socket(family, kind)
    peer.bind(("::1" if family == socket.AF_INET6 else "127.0.0.1", 0))
    if kind == socket.SOCK_STREAM:
        peer.listen()
    peer.settimeout(10)
    return peer


def connected(kv, port, host="127.0.0.1", cls=None):
    client = (cls or kv.Socket)()
    assert client.open(host, port) == 1 and client.connect(5) == 1
    client.setTimeout(5)
    return client


class Thread(threading.Thread):
    """Runs a call and keeps what it returned or raised."""

    def __init__(self, call):
        super().__init__(daemon=True)
        self.call, self.result, self.error = call, None, None
        self.start()

    def run(self):
        try:
            self.result = self.call()
        except Exception as error:  # the test reads it after join
            self.error = error

    def outcome(self):
        self.join(20)
        assert not self.is_alive()
        if self.error is not None:
            raise self.error
        return self.result


def server_context(certificates):
    """The context of a Python TLS server with the certificate that the test CA signed for localhost."""
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificates / "server.pem", certificates / "server.key")
    return context


def reaped(pid, limit=60):
    """The exit code of a forked child, killed (-9) where it has not ended within limit seconds."""
    deadline = time.monotonic() + limit
    while (done := os.waitpid(pid, os.WNOHANG))[0] == 0:
        if time.monotonic() >= deadline:
            os.kill(pid, signal.SIGKILL)
            done = os.waitpid(pid, 0)
            break
        time.sleep(0.01)
    return os.waitstatus_to_exitcode(done[1])


def scene(folder, *args):
    """Runs a scene in a child interpreter of a session of its own, ended whole (forked children too) where it takes
    longer than two minutes: what it printed last, as JSON."""
    child = subprocess.Popen([sys.executable, "-X", "faulthandler", HERE, *map(str, args)], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, cwd=str(folder), start_new_session=True)
    try:
        out, err = child.communicate(timeout=120)
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)
        out, err = child.communicate()
    finally:
        try:
            os.killpg(child.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    assert child.returncode == 0, "the scene ended with %s:\n%s" % (child.returncode, err[-4000:])
    return json.loads(out.splitlines()[-1])


def echo(connection):
    """Sends back what the connection receives, until it ends: how many bytes it received (all that came, also once
    its sends fail) and how it ended ("end", or the error that ended it)."""
    received, sending, ended = 0, True, "end"
    try:
        while data := connection.recv(1 << 16):
            received += len(data)
            try:
                if sending:
                    connection.sendall(data)
            except OSError:
                sending = False
    except OSError as error:
        ended = type(error).__name__
    finally:
        connection.close()
    return received, ended


def serve_echo(side, certificates, peer):
    """Sends back what a connection receives: one that a plain or TLS server accepts on its listener (peer), or a TLS
    client's of a port (peer)."""
    if side == "TLS client":
        context = ssl.create_default_context(cafile=str(certificates / "ca.pem"))
        connection = context.wrap_socket(socket.create_connection(("127.0.0.1", peer), timeout=10), server_hostname="localhost")
    else:
        with peer:
            connection = peer.accept()[0]
        if side == "TLS server":
            connection = server_context(certificates).wrap_socket(connection, server_side=True)
    connection.settimeout(None)
    return echo(connection)


def echo_scene(side, certificates, port):
    """An echo peer in a process of its own; a server prints its port first, and each prints how many bytes it
    received once its connection ended."""
    peer = int(port)
    if side != "TLS client":
        peer = listener()
        print(peer.getsockname()[1], flush=True)
    print(*serve_echo(side, pathlib.Path(certificates), peer), flush=True)
    return 0


# the echo peers that the scene started in processes of their own
PEERS = []


def echo_peer(side, certificates, port=0, beside=False):
    """Starts an echo peer: in a process of its own (which ends with its connection, or with the scene's session), so
    that the scene it serves forks with no other thread (a forked child of a process with threads keeps its objects
    as its interpreter ends), or a server on a thread beside the scene's, whose calls then come in more orders: a
    server's port."""
    if beside:
        peer = listener()
        Thread(lambda: serve_echo(side, certificates, peer))
        return peer.getsockname()[1]
    process = subprocess.Popen([sys.executable, HERE, "echo", side, str(certificates), str(port)], stdout=subprocess.PIPE, text=True)
    PEERS.append(process)
    return int(process.stdout.readline()) if side != "TLS client" else None


def plain_echo(kv, certificates):
    """A Socket whose peer sends back what it receives."""
    return connected(kv, echo_peer("server", certificates))


def secure_echo(kv, certificates, beside=False):
    """A SocketSSL whose TLS server sends back what it receives."""
    client = connected(kv, echo_peer("TLS server", certificates, beside=beside), cls=kv.SocketSSL)
    assert client.load(str(certificates / "ca.pem")) == 1 and client.handshake("localhost") == 1
    return client


def secure_listener(kv, certificates, timeout=10):
    """A SocketSSL that listens, with the server's certificate that the test CA signed for localhost."""
    server = kv.SocketSSL()
    assert server.load(str(certificates / "server.pem")) == 1 and server.load(str(certificates / "server.key")) == 1
    assert server.open(0) == 1
    server.setTimeout(timeout)
    return server


def accepted_echo(kv, certificates):
    """A SocketSSL that a secure listener accepted from a TLS client, which sends back what it receives: a server's
    side."""
    server = secure_listener(kv, certificates)
    peer = kv.SocketSSL()
    echo_peer("TLS client", certificates, server.port)
    assert server.accept(peer) == 1
    server.close()
    peer.setTimeout(5)
    return peer


# Sockets whose peer sends back what it receives: (kind, the socket given the kind module and the certificates)
ECHOED = [("Socket", plain_echo), ("SocketSSL", secure_echo), ("SocketSSL accepted", accepted_echo)]


def echoed(kind, certificates):
    import kalvorend as kv
    return next(row[1] for row in ECHOED if row[0] == kind)(kv, pathlib.Path(certificates))


def exchange(client, text):
    """Whether a line written to the socket comes back."""
    return client.puts(text) == 1 and client.gets() == text


def reader_beside_writer_scene(read, certificates):
    """One thread writes the numbered lines to a TLS echo peer while the main thread reads them back, over one
    connection after another (a session is shared most as it starts, where the peer's tickets come in): whether
    each connection gave them all back in order."""
    import kalvorend as kv
    results = []
    for lines in (NUMBERED[start:start + 500] for start in range(0, 10000, 500)):
        client = secure_echo(kv, pathlib.Path(certificates), beside=True)
        writing = Thread(lambda: all(client.puts(line) == 1 for line in lines))
        got = []
        if read == "gets":
            while len(got) < len(lines) and (line := client.gets()) == lines[len(got)]:
                got.append(line)
        else:
            data, size = bytearray(), sum(len(line) + 1 for line in lines)
            while len(data) < size and (count := client.read(block := bytearray(min(1000, size - len(data))))):
                data += block[:count]
            got = data.decode().split("\n")[:-1]
        results.append(writing.outcome() and got == lines)
        client.close()
    print(json.dumps(results))
    return 0


# a forked child's socket, kept here where its end is the interpreter's
KEPT = []


def close_kept():
    KEPT.pop().close()


def child_end_scene(kind, end, certificates):
    """A forked child closes the socket, or ends and so drops it; then the parent's connection works both ways. Where
    a thread of the parent waits in a read as the child closes, it gets the line that the parent then sends."""
    client = echoed(kind, certificates)
    before = exchange(client, "before")
    reading = None
    if end == "close while the parent reads":
        reading = Thread(client.gets)
        waiting_in(reading.native_id, FOR_PEER)
    if end == "multiprocessing close":
        KEPT.append(client)
        process = multiprocessing.get_context("fork").Process(target=close_kept)
        process.start()
        process.join(60)
        if process.exitcode is None:
            process.kill()
            process.join()
        code = process.exitcode
        KEPT.clear()
    else:
        if end == "interpreter exit":
            KEPT.append(client)
        pid = os.fork()
        if pid == 0:
            if end.startswith("close"):
                client.close()
                os._exit(0)
            if end == "sys.exit":
                sys.exit(0)
            # the scene returns: the interpreter ends, and with it what KEPT holds
            return 0
        code = reaped(pid)
    after = exchange(client, "after") if reading is None else client.puts("after") == 1 and reading.outcome() == "after"
    again = exchange(client, "after again")
    # the parent, the last holder now, lets the peer send a line back unread and writes more, and closes: the peer
    # gets every line, and then the connection's end, or its reset where the system resets it for the bytes that came
    # and no one read, as it does at the close of Python's sockets
    tail = [client.puts("unread") == 1 and client.select(10) == 1] + [client.puts(line) == 1 for line in NUMBERED[:50]]
    client.close()
    sent = sum(len(line) + 1 for line in ["before", "after", "after again", "unread"] + NUMBERED[:50])
    received, ended = PEERS[-1].stdout.readline().split()
    print(json.dumps([before, code, after, again, all(tail) and int(received) == sent and ended in ("end", "ConnectionResetError")]))
    return 0


def parent_close_scene(kind, certificates):
    """The parent closes its socket once it has forked; then the child's connection works both ways."""
    client = echoed(kind, certificates)
    before = exchange(client, "before")
    closed, told = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.read(closed, 1)
        os._exit(0 if exchange(client, "from the child") and exchange(client, "again") else 1)
    client.close()
    os.write(told, b"x")
    print(json.dumps([before, reaped(pid)]))
    return 0


# A program that the script starts with the socket's descriptor (pass_fds), as an inetd-style server hands a
# connection to a worker: once told (a line on its input) it exchanges a line with the peer over the descriptor,
# closes it and says whether the line came back.
HOLDING_PROGRAM = """
import socket, sys
sys.stdin.readline()
with socket.socket(fileno=int(sys.argv[1])) as held:
    held.sendall(b"after\\n")
    got = b""
    while not got.endswith(b"\\n") and (chunk := held.recv(64)):
        got += chunk
print(got == b"after\\n", flush=True)
"""


def python_holder(fd, how):
    """What holds the connection once the socket is closed, in this process (a copy of the descriptor): whether a
    line written through it comes back."""
    held = socket.socket(fileno=os.dup(fd)) if how == "os.dup" else socket.fromfd(fd, socket.AF_INET, socket.SOCK_STREAM)

    def exchange_held():
        with held:
            held.settimeout(10)
            held.sendall(b"after\n")
            got = b""
            while not got.endswith(b"\n") and (chunk := held.recv(64)):
                got += chunk
            return got == b"after\n"
    return exchange_held


def program_holder(fd):
    """The same in a program that the script starts with the descriptor."""
    program = subprocess.Popen([sys.executable, "-c", HOLDING_PROGRAM, str(fd)], pass_fds=[fd], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, text=True)

    def exchange_held():
        out = program.communicate("go\n", timeout=60)[0]
        return program.returncode == 0 and out.split() == ["True"]
    return exchange_held


# Holders of a connection besides the script's socket: (how the descriptor is handed on, what holds it given the
# socket's descriptor)
HOLDERS = [
    ("os.dup", lambda fd: python_holder(fd, "os.dup")),
    ("socket.fromfd", lambda fd: python_holder(fd, "socket.fromfd")),
    ("pass_fds", program_holder),
]


def handed_on_scene(how, certificates):
    """The script hands the descriptor of a connected Socket on and closes the socket: the close lets its own
    descriptor go and nothing more, so the holder exchanges a line with the peer, and the peer sees the end only as
    the holder closes it, as with Python's sockets."""
    client = echoed("Socket", certificates)
    before = exchange(client, "before")
    exchange_held = next(row[1] for row in HOLDERS if row[0] == how)(client.fd)
    client.close()
    held = exchange_held()
    sent = len("before\n") + len("after\n")
    print(json.dumps([before, held, PEERS[-1].stdout.readline().split() == [str(sent), "end"]]))
    return 0


def full_listener():
    """A Python listener whose queue of connections is full, so that a connect to it waits: it and the connection
    that fills it."""
    peer = socket.socket()
    peer.bind(("127.0.0.1", 0))
    peer.listen(0)
    port = peer.getsockname()[1]
    filler = socket.create_connection(("127.0.0.1", port), timeout=10)
    # the queue's length, as the kernel lists its listening sockets: "0100007F:<port> ... 0A <tx>:<rx>"
    local, deadline = "0100007F:%04X" % port, time.monotonic() + 60
    while not any(line.split()[1] == local and line.split()[3] == "0A" and int(line.split()[4].split(":")[1], 16) >= 1
                  for line in pathlib.Path("/proc/net/tcp").read_text().splitlines()[1:]):
        assert time.monotonic() < deadline, "the listener's queue never filled"
        time.sleep(0.005)
    return peer, filler


def waiting_read(kind):
    def setup(kv, certificates, release):
        client = echoed(kind, certificates)
        assert exchange(client, "before")
        return client, lambda: client.gets(), lambda: exchange(client, "from the child") and exchange(client, "again")
    return setup


def waiting_accept(kv, certificates, release):
    server = kv.Socket()
    assert server.open(0) == 1

    def accept_in_child():
        # the parent connects once it closed its copy
        peer = kv.Socket()
        return server.accept(peer) == 1 and peer.fd >= 0
    release.append(lambda: socket.create_connection(("127.0.0.1", server.port), timeout=10).close())
    return server, lambda: server.accept(kv.Socket()), accept_in_child


def waiting_connect(kv, certificates, release):
    peer, filler = full_listener()
    release.append(lambda: (filler.close(), peer.close()))
    client = kv.Socket()
    assert client.open("127.0.0.1", peer.getsockname()[1]) == 1
    return client, lambda: client.connect(30), None


# Calls that wait on a socket that the main thread closes: (case, the socket, the waiting call and what a forked
# child that holds the socket too does once the parent closed it (None: no child), given the kind module, the
# certificates and a list of what the parent does then; what the call and the child's end give)
WAITING_CALLS = [
    ("Socket read", waiting_read("Socket"), ["", 0]),
    ("SocketSSL read", waiting_read("SocketSSL"), ["", 0]),
    ("accept", waiting_accept, [0, 0]),
    ("connect", waiting_connect, [0, None]),
]


def closed_while_waiting_scene(case, certificates):
    """A thread waits in a call on a socket that a forked child holds too; the main thread closes the socket. The
    call ends at once, failed, and the child's socket works on."""
    import kalvorend as kv
    release = []
    client, wait, in_child = next(row[1] for row in WAITING_CALLS if row[0] == case)(kv, pathlib.Path(certificates), release)
    closed, told = os.pipe()
    pid = os.fork() if in_child is not None else None
    if pid == 0:
        os.read(closed, 1)
        os._exit(0 if in_child() else 1)
    waiting = Thread(wait)
    waiting_in(waiting.native_id, FOR_PEER)
    client.close()
    ended = waiting.outcome()
    os.write(told, b"x")
    for step in release:
        step()
    print(json.dumps([ended, None if pid is None else reaped(pid)]))
    return 0


def feeder(kind, certificates, data):
    """A server on a thread beside the scene's that sends the data to the connection it accepts (over TLS for a
    SocketSSL) and then keeps what comes until the connection ends: its port, and the thread, whose outcome is the
    bytes it received."""
    peer = listener()

    def serve():
        with peer:
            connection = peer.accept()[0]
        if kind == "SocketSSL":
            connection = server_context(certificates).wrap_socket(connection, server_side=True)
        connection.settimeout(60)
        received = bytearray()
        try:
            connection.sendall(data)
            while chunk := connection.recv(1 << 16):
                received += chunk
        except OSError:
            pass
        finally:
            connection.close()
        return bytes(received)
    return peer.getsockname()[1], Thread(serve)


def reconnected(kv, socket_, kind, port, certificates):
    assert socket_.open("127.0.0.1", port) == 1 and socket_.connect(5) == 1
    socket_.setTimeout(10)
    return kind != "SocketSSL" or socket_.handshake("localhost") == 1


def coded_form(kv, encode, plain):
    """The bytes coded as the scenes of pipes code them."""
    from test_files import coded
    return coded(kv, encode, plain)


# Bounded copies and codec runs that read or write a socket: (case, the call given the stream read, the one written,
# the size and the status, what the stream read holds given the plain bytes)
CUT_COPIES = [
    ("readStream", lambda src, dest, size, status: src.readStream(dest, size, status), lambda kv, plain: plain),
    ("writeStream", lambda src, dest, size, status: dest.writeStream(src, size, status), lambda kv, plain: plain),
    ("encodeLz4", lambda src, dest, size, status: src.encodeLz4(dest, size, status), lambda kv, plain: plain),
    ("decodeZip", lambda src, dest, size, status: dest.decodeZip(src, size, status), lambda kv, plain: coded_form(kv, "encodeZip", plain)),
]
# the engine copies this much at a time
CHUNK = 1 << 16


def cut_copy_scene(case, closed, kind, certificates):
    """A run of a given size between a socket and a File of a pipe waits; the main thread closes the socket and opens
    it again over a second connection, whose peer sends the rest of the data, before the run goes on. The run reports
    the cut (status False) although the new connection would let it reach its size, takes nothing that the second
    peer sent and writes nothing to it."""
    import kalvorend as kv
    certificates = pathlib.Path(certificates)
    call, make = next(row[1:] for row in CUT_COPIES if row[0] == case)
    plain = bytes(random_bytes(3 * CHUNK))
    data = make(kv, plain)
    first_port, first = feeder(kind, certificates, data[:CHUNK] if closed == "socket read" else b"")
    second_port, second = feeder(kind, certificates, data[CHUNK:] if closed == "socket read" else b"")
    sock = getattr(kv, kind)()
    if kind == "SocketSSL":
        assert sock.load(str(certificates / "ca.pem")) == 1
    assert reconnected(kv, sock, kind, first_port, certificates)
    # a FIFO whose other end the scene holds (read and write, not blocking): the run's File waits in poll there
    os.mkfifo("pipe")
    end = os.open("pipe", os.O_RDWR | os.O_NONBLOCK)
    pipe, status = kv.File(), []
    if closed == "socket read":
        # the run takes a chunk of the data at once and waits to write what it made of it into the full pipe
        fcntl.fcntl(end, fcntl.F_SETPIPE_SZ, CHUNK)
        try:
            while True:
                os.write(end, bytes(CHUNK))
        except BlockingIOError:
            pass
        assert pipe.open("pipe", "wb") == 1
        src, dest = sock, pipe
    else:
        # the run takes part of a chunk and waits for the rest
        fcntl.fcntl(end, fcntl.F_SETPIPE_SZ, 1 << 20)
        assert pipe.open("pipe", "rb") == 1
        os.write(end, data[:CHUNK // 2])
        src, dest = pipe, sock
    run = Thread(lambda: call(src, dest, len(data), status))
    waiting_in(run.native_id, FOR_PIPE)
    sock.close()
    again = reconnected(kv, sock, kind, second_port, certificates)
    if closed == "socket read":
        while run.is_alive():
            try:
                os.read(end, 1 << 20)
            except BlockingIOError:
                run.join(0.005)
    else:
        os.write(end, data[CHUNK // 2:])
    run.outcome()
    # what the second peer sent is there for the script, whole
    rest = bytearray(len(data) - CHUNK)
    whole = closed != "socket read" or (sock.read(rest) == len(rest) and bytes(rest) == data[CHUNK:])
    sock.close()
    pipe.close()
    os.close(end)
    first.outcome()
    print(json.dumps([status, again, whole, len(second.outcome())]))
    return 0


def silent_peer(kv, certificates, kind):
    """A connected socket of the kind (over TLS for a SocketSSL) whose peer, accepted on a thread beside the scene's,
    neither sends nor reads: the socket, and what lets the peer go."""
    peer, held = listener(), []

    def accept():
        connection = peer.accept()[0]
        held.append(server_context(certificates).wrap_socket(connection, server_side=True) if kind == "SocketSSL" else connection)
    accepting = Thread(accept)
    client = getattr(kv, kind)()
    assert client.open("127.0.0.1", peer.getsockname()[1]) == 1 and client.connect(5) == 1
    if kind == "SocketSSL":
        assert client.load(str(certificates / "ca.pem")) == 1 and client.handshake("localhost") == 1
    accepting.outcome()
    return client, lambda: (client.close(), [connection.close() for connection in held], peer.close())


def lone_listener(kv, certificates):
    server = kv.Socket()
    assert server.open(0) == 1
    return server, server.close


def waiting_connector(kv, certificates):
    peer, filler = full_listener()
    client = kv.Socket()
    assert client.open("127.0.0.1", peer.getsockname()[1]) == 1
    return client, lambda: (client.close(), filler.close(), peer.close())


# Calls on the main thread that wait for a peer that never acts, where Ctrl-C lands at random points of the wait:
# (case, the socket and what lets its peer go, given the module and the certificates; the call)
CTRL_C_WAITS = [
    ("Socket read", lambda kv, certificates: silent_peer(kv, certificates, "Socket"), lambda s: s.read(bytearray(4096))),
    ("SocketSSL read", lambda kv, certificates: silent_peer(kv, certificates, "SocketSSL"), lambda s: s.read(bytearray(4096))),
    ("Socket write", lambda kv, certificates: silent_peer(kv, certificates, "Socket"), lambda s: s.write(bytes(64 << 20))),
    ("SocketSSL write", lambda kv, certificates: silent_peer(kv, certificates, "SocketSSL"), lambda s: s.write(bytes(64 << 20))),
    ("Socket puts", lambda kv, certificates: silent_peer(kv, certificates, "Socket"), lambda s: s.puts("x" * (64 << 20))),
    ("SocketSSL writeString", lambda kv, certificates: silent_peer(kv, certificates, "SocketSSL"), lambda s: s.writeString("x" * (64 << 20))),
    ("accept", lone_listener, lambda s: s.accept(type(s)())),
    ("connect", waiting_connector, lambda s: s.connect(0)),
]
CTRL_C_ROUNDS = 40


def ctrl_c_scene(case, certificates, seed):
    """The call made again and again with Ctrl-C at a random point of each round: what each round gave."""
    import kalvorend as kv
    make, call = next(row[1:] for row in CTRL_C_WAITS if row[0] == case)
    print(json.dumps(ctrl_c_rounds(lambda: make(kv, pathlib.Path(certificates)), call, CTRL_C_ROUNDS, int(seed))))
    return 0


def random_bytes(size):
    import random
    return random.Random(98).randbytes(size)


# what the second connection of a reopened socket brings
NEW_OPEN = 100000
# what a run has taken of the first at least, once its feeder sent this much: far more than the buffers hold
SENT_BEFORE = 1 << 20


class Progress:
    """What a feeder in another process sent, through a file that both map: the number of the connection or open
    that it feeds now (in the order they came) and the bytes it sent there."""

    def __init__(self, path):
        self.name = path
        if not os.path.exists(path):
            with open(path, "wb") as made:
                made.write(bytes(8))
        with open(path, "r+b") as shared:
            self.map = mmap.mmap(shared.fileno(), 8)

    def tell(self, number, sent):
        self.map[:8] = struct.pack("<Q", number << 40 | sent)

    def wait(self, number, sent):
        """Waits until the feeder has sent that much over its connection or open of that number."""
        deadline = time.monotonic() + 60
        while not ((value := struct.unpack("<Q", self.map[:8])[0]) >> 40 == number and value & ((1 << 40) - 1) >= sent):
            assert time.monotonic() < deadline, "the feeder never sent it"
            time.sleep(0.0001)


def streaming_scene(kind, certificates, coded, progress):
    """Two servers in a process of their own (over TLS for a SocketSSL), which print their ports: the first sends each
    connection bytes without end (a zlib stream that never ends, where coded), telling its progress, the second
    sends each connection the NEW_OPEN bytes and closes it."""
    context = server_context(pathlib.Path(certificates)) if kind == "SocketSSL" else None
    endless, second, progress = listener(), listener(), Progress(progress)
    # bytes that the second peer's never begin with, which a stream of stored blocks codes at once
    block = bytes(range(256)) * 256

    def send(connection, data, number):
        try:
            connection.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 1 << 16)
            if context is not None:
                connection = context.wrap_socket(connection, server_side=True)
            connection.settimeout(60)
            if data is not None:
                connection.sendall(data)
                return
            coder, sent = zlib.compressobj(0) if coded == "zip" else None, 0
            while True:
                piece = block if coder is None else coder.compress(block) + coder.flush(zlib.Z_SYNC_FLUSH)
                connection.sendall(piece)
                sent += len(piece)
                progress.tell(number, sent)
        except (OSError, ValueError):
            pass
        finally:
            connection.close()

    def serve(peer, data):
        peer.settimeout(None)
        for number in itertools.count():
            Thread(lambda connection=peer.accept()[0], number=number: send(connection, data, number))
    Thread(lambda: serve(endless, None))
    Thread(lambda: serve(second, random_bytes(NEW_OPEN)))
    print(endless.getsockname()[1], second.getsockname()[1], flush=True)
    # until the scene's session ends
    threading.Event().wait()


def reopened_copy_scene(case, kind, tries, certificates):
    """A run between a socket that a peer streams to and a Blob goes on at full speed, for tries; the main thread, on
    a processor beside the run's, closes the socket at a moment drawn at random once the run took a good part of
    the stream, and opens it again to a second peer, which sends NEW_OPEN bytes. What went wrong: the tries whose
    run did not report the cut, the counts that the script's read of the second connection got short of NEW_OPEN,
    and whether every open succeeded."""
    import random
    import kalvorend as kv
    certificates = pathlib.Path(certificates)
    call, make = next(row[1:] for row in CUT_COPIES if row[0] == case)
    coded = "zip" if make(kv, b"x") != b"x" else "plain"
    progress = Progress("progress")
    peers = subprocess.Popen([sys.executable, HERE, "streaming", kind, str(certificates), coded, "progress"], stdout=subprocess.PIPE, text=True)
    PEERS.append(peers)
    first_port, second_port = map(int, peers.stdout.readline().split())
    # the run and the main thread on two processors (the first two of the process's), as a close comes on a machine
    # of two or more
    os.sched_setaffinity(0, set(sorted(os.sched_getaffinity(0))[:2]))
    sock, rng, expected = getattr(kv, kind)(), random.Random(int(tries)), random_bytes(NEW_OPEN)
    if kind == "SocketSSL":
        assert sock.load(str(certificates / "ca.pem")) == 1
    uncut, short, opened = 0, [], True
    for number in range(int(tries)):
        opened = opened and reconnected(kv, sock, kind, first_port, certificates)
        # what the socket takes in, which the run reads first, no more than the peer's progress tells
        with socket.socket(fileno=os.dup(sock.getFD())) as own:
            own.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 16)
        blob, status = kv.Blob(), []
        run = Thread(lambda: call(sock, blob, 1 << 40, status))
        progress.wait(number, SENT_BEFORE)
        time.sleep(rng.uniform(0, 0.002))
        sock.close()
        opened = opened and reconnected(kv, sock, kind, second_port, certificates)
        run.outcome()
        uncut += status != [0]
        rest = bytearray(NEW_OPEN)
        count = sock.read(rest)
        if count != NEW_OPEN or rest != expected:
            short.append(count)
        sock.close()
    peers.kill()
    print(json.dumps([uncut, short, opened]))
    return 0


# ---- Writers of one socket, and the calls that a handler or a handshake meets on it

def sink_scene(side, certificates):
    """A server in a process of its own (over TLS for "TLS server") that takes what its connection brings slowly, in
    small reads through a small buffer with a pause after each, and keeps it in the file "received" of the folder: it
    prints its port first, and the count once the connection ended. It sends nothing (no TLS session tickets), so
    that the writer's close leaves no byte unread, which would reset the connection."""
    peer = listener()
    # a connection that it accepts takes the small buffer on
    peer.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8192)
    print(peer.getsockname()[1], flush=True)
    with peer:
        connection = peer.accept()[0]
    if side == "TLS server":
        context = server_context(pathlib.Path(certificates))
        context.num_tickets = 0
        connection = context.wrap_socket(connection, server_side=True)
    connection.settimeout(60)
    received = bytearray()
    with connection:
        while chunk := connection.recv(997):
            received += chunk
            time.sleep(0.0001)
    pathlib.Path("received").write_bytes(received)
    print(len(received), flush=True)
    return 0


def sunk(kv, kind, certificates):
    """A socket of the kind whose peer takes what it writes slowly (sink_scene), and what waits for the bytes that the
    peer took. Its own buffer holds little too, so that its writes move their bytes a part at a time."""
    peer = subprocess.Popen([sys.executable, HERE, "sink", "TLS server" if kind == "SocketSSL" else "server", str(certificates)],
                            stdout=subprocess.PIPE, text=True)
    PEERS.append(peer)
    client = connected(kv, int(peer.stdout.readline()), cls=getattr(kv, kind))
    client.setTimeout(60)
    with socket.socket(fileno=os.dup(client.fd)) as own:
        own.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 4096)
    if kind == "SocketSSL":
        assert client.load(str(certificates / "ca.pem")) == 1 and client.handshake("localhost") == 1

    def received():
        peer.stdout.readline()
        return pathlib.Path("received").read_bytes()
    return client, received


def unit(writer, number, size):
    """The number-th line or block of a writer, of size bytes: its numbers first, for a line."""
    head = b"%d.%d." % (writer, number)
    return head + b"x" * (size - len(head))


# What several threads write to one socket at once: (case, the call, the writers, the lines or blocks of each, their
# size). A line goes in a puts, which adds its line feed; a block in a write.
CONCURRENT_WRITES = [
    ("puts of 100 bytes", "puts", 4, 5000, 100),
    ("puts of 1,000 bytes", "puts", 4, 2000, 1000),
    ("puts of 4,000 bytes", "puts", 4, 250, 4000),
    ("puts of 30,000 bytes", "puts", 4, 40, 30000),
    ("write of 4 MB", "write", 2, 1, 4 << 20),
]


def writers_scene(kind, case, certificates):
    """Threads write lines or blocks to one socket at once while its peer takes them slowly: how many of what the peer
    got were not one whole line or block, and whether it got each writer's in the order written, and no more."""
    import kalvorend as kv
    call, writers, count, size = next(row[1:] for row in CONCURRENT_WRITES if row[0] == case)
    client, received = sunk(kv, kind, pathlib.Path(certificates))
    start = threading.Barrier(writers)

    def write(writer):
        start.wait()
        if call == "puts":
            return all(client.puts(unit(writer, number, size).decode()) == 1 for number in range(count))
        return all(client.write(unit(writer, number, size)) == size for number in range(count))
    threads = [Thread(lambda writer=writer: write(writer)) for writer in range(writers)]
    wrote = all(thread.outcome() for thread in threads)
    client.close()
    data = received()
    if call == "puts":
        units = data.split(b"\n")
        tail, units = units[-1], units[:-1]
    else:
        units = [data[at:at + size] for at in range(0, len(data), size)]
        tail = b""
    whole = {unit(writer, number, size): writer for writer in range(writers) for number in range(count)}
    broken = sum(1 for got in units if got not in whole) + (tail != b"")
    ordered = [[got for got in units if whole.get(got) == writer] for writer in range(writers)]
    print(json.dumps([wrote, broken, ordered == [[unit(writer, number, size) for number in range(count)] for writer in range(writers)]]))
    return 0


class SocketPeer:
    """The Python end of a connection, plain or over TLS."""

    def __init__(self, connection):
        self.connection = connection
        connection.settimeout(60)

    def send(self, data):
        self.connection.sendall(data)

    def take(self, size):
        data = bytearray()
        while len(data) < size and (chunk := self.connection.recv(min(size - len(data), 1 << 16))):
            data += chunk
        return bytes(data)

    def close(self):
        self.connection.close()


class PipePeer:
    """The other end of a FIFO, which the scene holds for reading and writing, so that the stream's open waits for no
    one."""

    def __init__(self, name):
        self.fd = os.open(name, os.O_RDWR)

    def send(self, data):
        os.write(self.fd, data)

    def take(self, size):
        data = bytearray()
        while len(data) < size:
            data += os.read(self.fd, min(size - len(data), 1 << 16))
        return bytes(data)

    def close(self):
        os.close(self.fd)


def socket_with_peer(kv, kind, certificates, mode):
    """A socket of the kind (a client over TLS for a SocketSSL) and its peer's end, whose buffers hold little, so that a
    write of a few MB waits for the peer."""
    peer = listener()
    peer.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 16)
    context = server_context(certificates) if kind == "SocketSSL" else None
    if context is not None:
        # it sends nothing unasked (no session tickets), so that the stream's close leaves no byte unread, which
        # would reset the connection
        context.num_tickets = 0
    accepting = Thread(lambda: peer.accept()[0] if context is None else context.wrap_socket(peer.accept()[0], server_side=True))
    stream = connected(kv, peer.getsockname()[1], cls=getattr(kv, kind))
    stream.setTimeout(60)
    if context is not None:
        assert stream.load(str(certificates / "ca.pem")) == 1 and stream.handshake("localhost") == 1
    with socket.socket(fileno=os.dup(stream.fd)) as own:
        own.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 1 << 16)
    connection = accepting.outcome()
    peer.close()
    return stream, SocketPeer(connection)


def fifo_with_peer(kv, kind, certificates, mode):
    os.mkfifo("pipe")
    peer = PipePeer("pipe")
    stream = kv.File()
    assert stream.open("pipe", mode) == 1
    return stream, peer


# Streams on which a call of the main thread waits for the peer: (kind, the stream and its peer given the module, the
# kind, the certificates and the mode in which the stream is used, "rb" or "wb")
WAITING_STREAMS = [("Socket", socket_with_peer), ("SocketSSL", socket_with_peer), ("File of a FIFO", fifo_with_peer)]


def waiting_stream(kind, certificates, mode):
    import kalvorend as kv
    return next(row[1] for row in WAITING_STREAMS if row[0] == kind)(kv, kind, pathlib.Path(certificates), mode)


def handled_meanwhile(handler, drive, waiting=lambda thread: waiting_in(thread, FOR_PIPE)):
    """Runs drive on a thread while the main thread's call (made by the caller) waits: drive() gets a callable that
    sends SIGALRM to the main thread once it waits for the peer (or as waiting tells), and waits until the handler
    ran. The thread."""
    ran, main = threading.Event(), threading.main_thread()

    def handle(*_):
        try:
            handler()
        finally:
            ran.set()
    signal.signal(signal.SIGALRM, handle)

    def interrupt():
        waiting(main.native_id)
        signal.pthread_kill(main.ident, signal.SIGALRM)
        assert ran.wait(60), "the handler never ran"
    return Thread(lambda: drive(interrupt))


# Writes of 8 MB that wait for the peer: (call, the write given the stream and the bytes, whether it wrote them all,
# what the peer gets of them). A plain write's bytes are drawn at random; an item's are their hex digits.
WAITING_WRITES = [
    ("write", lambda stream, data: stream.write(data) == len(data), lambda data: data),
    ("puts", lambda stream, data: stream.puts(data.decode()) == 1, lambda data: data + b"\n"),
    ("writeString with its length", lambda stream, data: stream.writeString(data.decode()) == 1,
     lambda data: struct.pack("<I", len(data)) + data),
]


def waiting_write(call):
    """The bytes of the write, its call and what the peer gets."""
    data = random_bytes(8 << 20) if call == "write" else random_bytes(4 << 20).hex().encode()
    write, sent = next(row[1:] for row in WAITING_WRITES if row[0] == call)
    return data, write, sent(data)


def handler_write_scene(kind, call, certificates):
    """The main thread writes 8 MB (in a write, or as an item of several parts) to a stream whose peer takes them only
    once a SIGALRM handler, which runs during the write's wait, has written to the same stream: what the handler's
    write and puts gave, and whether the write and the peer got all of the 8 MB and nothing else."""
    stream, peer = waiting_stream(kind, certificates, "wb")
    (data, write, sent), got = waiting_write(call), []
    driving = handled_meanwhile(lambda: got.extend([stream.write(b"X" * 10), stream.puts("XXXX")]),
                                lambda interrupt: (interrupt(), peer.take(len(sent)))[1])
    written = write(stream, data)
    stream.close()
    print(json.dumps([got, written, driving.outcome() == sent]))
    return 0


def cut_item_scene(kind, call, certificates):
    """Another thread writes 8 MB (in a write, or as an item of several parts) to a stream whose peer takes nothing;
    once it waits, the main thread closes the stream and opens it again (a FIFO's File on a regular file, a socket to a
    second peer). What the write gave, whether it ended, and how many bytes the new open got."""
    import kalvorend as kv
    stream, peer = waiting_stream(kind, certificates, "wb")
    data, write, _ = waiting_write(call)
    writing = Thread(lambda: write(stream, data))
    waiting_in(writing.native_id, FOR_PIPE)
    stream.close()
    if kind == "File of a FIFO":
        assert stream.open("new", "wb") == 1
        writing.join(60)
        stream.close()
        got = os.path.getsize("new")
    else:
        second = listener()
        accepting = Thread(lambda: second.accept()[0])
        assert stream.open("127.0.0.1", second.getsockname()[1]) == 1 and stream.connect(5) == 1
        connection = accepting.outcome()
        writing.join(60)
        stream.close()
        got = len(SocketPeer(connection).take(len(data)))
    print(json.dumps([writing.result, not writing.is_alive(), got]))
    return 0


def forked_in_handler_scene(kind, direction, certificates):
    """The main thread reads 100 bytes of which the peer sent 50 (or writes 8 MB that the peer does not take yet, in a
    write or as a line of puts); a SIGALRM handler that runs during its wait forks a child, whose handler makes a call
    in the same direction and ends. What the child's call gave (its exit status: 0 where it moved nothing), and whether
    the parent's call then moved all of its bytes and the peer got them whole."""
    stream, peer = waiting_stream(kind, certificates, "rb" if direction == "read" else "wb")
    children = []

    def handler():
        child = os.fork()
        if child == 0:
            moved = None
            try:
                moved = stream.read(bytearray(10)) if direction == "read" else stream.write(b"X" * 10) + stream.puts("XXXX")
            finally:
                os._exit(0 if moved == 0 else 1)
        children.append(child)

    if direction == "read":
        data = random_bytes(100)
        peer.send(data[:50])

        def drive(interrupt):
            interrupt()
            code = reaped(children[0], 20)
            peer.send(data[50:])
            return code
        driving = handled_meanwhile(handler, drive)
        buffer = bytearray(100)
        done = stream.read(buffer) == 100 and buffer == data
    else:
        data, write, sent = waiting_write(direction)

        def drive(interrupt):
            interrupt()
            return reaped(children[0], 20), peer.take(len(sent))
        driving = handled_meanwhile(handler, drive)
        done = write(stream, data)
    code = driving.outcome()
    if direction != "read":
        code, received = code
        done = done and received == sent
    stream.close()
    print(json.dumps([code, done]))
    return 0


def turn_waited(thread, limit=5):
    """Whether the thread of this process waits for a turn within limit seconds: a private futex wait for a word that
    says others wait too (FUTEX_WAIT_PRIVATE, 2), seen on end, as a lock that the interpreter's calls take briefly is
    not; False where it ends first."""
    deadline, seen = time.monotonic() + limit, 0
    while seen < 20:
        try:
            call = pathlib.Path("/proc/self/task/%d/syscall" % thread).read_text().split()
        except (FileNotFoundError, ProcessLookupError):
            return False
        if time.monotonic() >= deadline:
            return False
        turn = call[0] == str(FOR_TURN) and int(call[2], 16) == 0x80 and int(call[3], 16) == 2
        seen = seen + 1 if turn else 0
        time.sleep(0.005)
    return True


def delayed_peer(side, certificates, go):
    """A TLS server that accepts a connection, or a TLS client that connects to a port, and begins the handshake over
    it only once go is set; then sends "line" and keeps the lines that come until the connection ends. A server's port
    (or a callable that connects the client to a port), and the thread, whose outcome is the lines, or why the
    handshake failed."""
    def over(connection):
        go.wait(60)
        try:
            if side == "server":
                secure = server_context(certificates).wrap_socket(connection, server_side=True)
            else:
                context = ssl.create_default_context(cafile=str(certificates / "ca.pem"))
                secure = context.wrap_socket(connection, server_hostname="localhost")
        except (ssl.SSLError, OSError) as error:
            return "handshake failed: %s" % getattr(error, "reason", error)
        secure.settimeout(60)
        lines = bytearray()
        with secure:
            secure.sendall(b"line\n")
            try:
                while chunk := secure.recv(4096):
                    lines += chunk
            except OSError:
                pass
        return lines.decode("latin-1").split("\n")[:-1]
    if side == "server":
        peer = listener()

        def serve():
            with peer:
                connection = peer.accept()[0]
            return over(connection)
        return peer.getsockname()[1], Thread(serve)
    connecting = []

    def connect(port):
        connecting.append(Thread(lambda: over(socket.create_connection(("127.0.0.1", port), timeout=10))))
        return connecting[0]
    return connect


def read_text(stream, size):
    """What a read of size bytes gave, as text."""
    buffer = bytearray(size)
    return buffer[:stream.read(buffer)].decode("latin-1")


# Calls that a thread makes on a SocketSSL while its handshake is under way: (call, the call given the socket, what it
# gives, whether it reads what the peer sends once the handshake is made, or writes what the peer then gets)
BESIDE_HANDSHAKE = [
    ("write", lambda s: s.write(b"SECRET-PASSWORD\n"), 16, "writes"),
    ("puts", lambda s: s.puts("SECRET-PASSWORD"), 1, "writes"),
    ("gets", lambda s: s.gets(), "line", "reads"),
    ("read", lambda s: read_text(s, 5), "line\n", "reads"),
]


def beside_handshake_scene(side, call, when, certificates):
    """The main thread makes a SocketSSL's handshake (the client's, or the server's of an accept) with a TLS peer that
    begins it only once a thread's call on the socket waits; the call begins while the handshake waits for the peer
    ("during"), or before the handshake, waiting for bytes that have not come ("before"). What the handshake gave,
    what the call gave, and the lines that the peer got through the session (or why its handshake failed)."""
    import kalvorend as kv
    certificates = pathlib.Path(certificates)
    make_call, _, moves = next(row[1:] for row in BESIDE_HANDSHAKE if row[0] == call)
    go, main = threading.Event(), threading.main_thread().native_id
    calls = []

    def call_beside(target):
        calls.append(Thread(lambda: make_call(target)))
        turn_waited(calls[0].native_id)
    if side == "client":
        port, peer = delayed_peer("server", certificates, go)
        sock = connected(kv, port, cls=kv.SocketSSL)
        assert sock.load(str(certificates / "ca.pem")) == 1
        if when == "before":
            calls.append(Thread(lambda: make_call(sock)))
            waiting_in(calls[0].native_id, FOR_PEER)

        def drive():
            waiting_in(main, FOR_PEER)
            if when == "during":
                call_beside(sock)
            go.set()
        driving = Thread(drive)
        shaken = sock.handshake("localhost")
    else:
        server = secure_listener(kv, certificates, 30)
        sock = kv.SocketSSL()
        sock.setTimeout(30)
        peer = delayed_peer("client", certificates, go)(server.port)

        def drive():
            # the accept attached the connection and waits for the peer's hello
            deadline = time.monotonic() + 60
            while sock.fd < 0:
                assert time.monotonic() < deadline, "the accept never took the connection"
                time.sleep(0.005)
            waiting_in(main, FOR_PEER)
            call_beside(sock)
            go.set()
        driving = Thread(drive)
        shaken = server.accept(sock)
        server.close()
    driving.outcome()
    got = calls[0].outcome()
    answered = sock.gets() if moves == "writes" and shaken else None
    if shaken:
        sock.puts("after")
    sock.close()
    print(json.dumps([shaken, got, answered, peer.outcome()]))
    return 0


def raise_runtime_error(*_):
    raise RuntimeError("raised by the handler")


# Interrupts that end a handshake's wait: (case, the signal, the handler, what the handshake raises)
HANDSHAKE_INTERRUPTS = [
    ("Ctrl-C", signal.SIGINT, signal.default_int_handler, "KeyboardInterrupt"),
    ("a handler that raises", signal.SIGALRM, raise_runtime_error, "RuntimeError"),
]


def cut_handshake_scene(case, certificates):
    """The main thread's handshake waits for a TLS server that has yet to answer; a thread's read waits for its outcome
    when an interrupt ends the handshake. Then, before the server answers, a write and a read; the server answers and
    the handshake is made again. What the interrupted handshake raised, what the waiting read gave, what the write and
    the read between gave, what the second handshake gave, the line that then came, and the lines the peer got."""
    import kalvorend as kv
    certificates = pathlib.Path(certificates)
    number, handler, _ = next(row[1:] for row in HANDSHAKE_INTERRUPTS if row[0] == case)
    signal.signal(number, handler)
    go, main = threading.Event(), threading.main_thread()
    port, peer = delayed_peer("server", certificates, go)
    sock = connected(kv, port, cls=kv.SocketSSL)
    sock.setTimeout(60)
    assert sock.load(str(certificates / "ca.pem")) == 1
    reading = []

    def interrupt():
        waiting_in(main.native_id, FOR_PEER)
        reading.append(Thread(lambda: sock.read(bytearray(5))))
        turn_waited(reading[0].native_id)
        signal.pthread_kill(main.ident, number)
    interrupting = Thread(interrupt)
    try:
        raised = sock.handshake("localhost")
    except BaseException as error:  # what the handler raised
        raised = type(error).__name__
    interrupting.outcome()
    between = [reading[0].outcome(), sock.write(b"plain\n"), sock.read(bytearray(5)), sock.isConnected()]
    go.set()
    again = sock.handshake("localhost")
    line = sock.gets() if again else None
    if again:
        sock.puts("after")
    sock.close()
    print(json.dumps([raised, between, again, line, peer.outcome()]))
    return 0


# How a read that waits for a handshake's outcome is ended: (ending, what the read gives, whether the handshake is made)
PENDING_ENDINGS = [
    ("a close on another thread", "", 0),
    ("Ctrl-C", "KeyboardInterrupt", 1),
]


def pending_ended_scene(ending, certificates):
    """A thread makes a SocketSSL's handshake with a TLS server that has yet to answer; the main thread's read waits for
    its outcome until a close on another thread, or Ctrl-C, ends the wait. What the read gave, what the handshake gave
    once the server answered, what a read then gives, and whether the peer got the line written after."""
    import kalvorend as kv
    certificates = pathlib.Path(certificates)
    signal.signal(signal.SIGINT, signal.default_int_handler)
    go, main = threading.Event(), threading.main_thread()
    port, peer = delayed_peer("server", certificates, go)
    sock = connected(kv, port, cls=kv.SocketSSL)
    sock.setTimeout(60)
    assert sock.load(str(certificates / "ca.pem")) == 1
    shaking = Thread(lambda: sock.handshake("localhost"))
    waiting_in(shaking.native_id, FOR_PEER)

    def end():
        assert turn_waited(main.native_id, 60), "the read never waited for the handshake"
        if ending == "Ctrl-C":
            signal.pthread_kill(main.ident, signal.SIGINT)
        else:
            sock.close()
    ending_it = Thread(end)
    try:
        got = read_text(sock, 5)
    except KeyboardInterrupt:
        got = "KeyboardInterrupt"
    ending_it.outcome()
    go.set()
    shaken = shaking.outcome()
    after = read_text(sock, 5) if shaken else None
    if shaken:
        sock.puts("after")
    sock.close()
    print(json.dumps([got, shaken, after, peer.outcome() == ["after"]]))
    return 0


def plain_peer(go):
    """A server that speaks no TLS: once go is set it sends "plain", then keeps what comes until the connection ends.
    Its port, and the thread, whose outcome is what came."""
    peer = listener()

    def serve():
        with peer:
            connection = peer.accept()[0]
        with connection:
            go.wait(60)
            connection.sendall(b"plain")
            return SocketPeer(connection).take(1 << 20).decode()
    return peer.getsockname()[1], Thread(serve)


def handler_beside_handshake_scene(case, certificates):
    """A SIGALRM handler runs while the main thread waits in a SocketSSL's handshake, or in a plain read of it before
    any handshake, and calls its handshake() and reads and writes it: nothing that would wait for the interrupted call
    moves. What the handler's calls gave; then the peer acts, and what the main thread's call gave, what a write then
    gave and what the peer got."""
    import kalvorend as kv
    certificates = pathlib.Path(certificates)
    go, got = threading.Event(), []
    shakes = case != "a plain read"
    port, peer = delayed_peer("server", certificates, go) if shakes else plain_peer(go)
    sock = connected(kv, port, cls=kv.SocketSSL)
    sock.setTimeout(60)
    assert sock.load(str(certificates / "ca.pem")) == 1
    if case == "a write that waits for a handshake":
        shaking = Thread(lambda: sock.handshake("localhost"))
        waiting_in(shaking.native_id, FOR_PEER)
        driving = handled_meanwhile(lambda: got.extend([sock.write(b"X\n"), sock.puts("X")]), lambda interrupt: (interrupt(), go.set()),
                                    lambda thread: turn_waited(thread, 60))
        called = sock.write(b"MAIN\n")
        called = [called, shaking.outcome()]
    else:
        def handler():
            got.extend([sock.handshake("localhost"), read_text(sock, 5)] + ([sock.write(b"X\n")] if shakes else []))
        driving = handled_meanwhile(handler, lambda interrupt: (interrupt(), go.set()))
        called = sock.handshake("localhost") if shakes else read_text(sock, 5)
    driving.outcome()
    after = read_text(sock, 5) if shakes else None
    wrote = sock.write(b"after\n")
    sock.close()
    print(json.dumps([got, called, after, wrote, peer.outcome()]))
    return 0


# How a write of 8 MB that waits for a peer that takes nothing yet is cut short: (cut, what sets it up given the stream,
# whether the write raises KeyboardInterrupt)
WRITE_CUTS = [
    ("Ctrl-C", lambda stream: None, True),
    ("a time-out", lambda stream: stream.setTimeout(1), False),
    ("a socket that does not block", lambda stream: stream.setBlock(0), False),
]


def cut_write_scene(kind, cut, certificates):
    """A write of 8 MB waits for a peer that takes nothing until the write was cut short; then the socket writes
    "AFTER" and closes. What the cut write gave, what the write after it gave, and whether the peer got what the cut
    write moved (all that it says it moved, where it returned) and then "AFTER", and nothing else."""
    signal.signal(signal.SIGINT, signal.default_int_handler)
    stream, peer = waiting_stream(kind, certificates, "wb")
    setup, raises = next(row[1:] for row in WRITE_CUTS if row[0] == cut)
    setup(stream)
    data, main, taking = random_bytes(8 << 20), threading.main_thread(), []

    def interrupt():
        waiting_in(main.native_id, FOR_PIPE)
        signal.pthread_kill(main.ident, signal.SIGINT)
    interrupting = Thread(interrupt) if raises else None
    try:
        moved = stream.write(data)
    except KeyboardInterrupt:
        moved = "KeyboardInterrupt"
    if interrupting is not None:
        interrupting.outcome()
    taking.append(Thread(lambda: peer.take(len(data) + 5)))
    stream.setBlock(1)
    stream.setTimeout(60)
    after = stream.write(b"AFTER")
    stream.close()
    got = taking[0].outcome()
    sent = len(got) - 5 if moved == "KeyboardInterrupt" else moved
    print(json.dumps([moved if raises else moved < len(data), after, got == data[:sent] + b"AFTER"]))
    return 0


SCENES = {"echo": echo_scene, "reader_beside_writer": reader_beside_writer_scene, "child_end": child_end_scene,
          "parent_close": parent_close_scene, "closed_while_waiting": closed_while_waiting_scene,
          "cut_copy": cut_copy_scene, "ctrl_c": ctrl_c_scene, "handed_on": handed_on_scene,
          "streaming": streaming_scene, "reopened_copy": reopened_copy_scene, "sink": sink_scene, "writers": writers_scene,
          "handler_write": handler_write_scene, "cut_item": cut_item_scene, "forked_in_handler": forked_in_handler_scene,
          "beside_handshake": beside_handshake_scene, "cut_handshake": cut_handshake_scene,
          "pending_ended": pending_ended_scene, "handler_beside_handshake": handler_beside_handshake_scene,
          "cut_write": cut_write_scene}

if __name__ == "__main__":
    sys.exit(SCENES[sys.argv[1]](*sys.argv[2:]))
