"""kalvoren.Socket and SocketSSL over loopback, with Python's socket and ssl modules as the peers."""
import os
import pathlib
import random
import signal
import socket
import ssl
import struct
import subprocess
import threading
import time

import pytest
from socket_scenes import (BESIDE_HANDSHAKE, CONCURRENT_WRITES, CTRL_C_ROUNDS, CTRL_C_WAITS, CUT_COPIES, ECHOED, FOR_PEER, FOR_TURN,
                           HANDSHAKE_INTERRUPTS, HOLDERS, PENDING_ENDINGS, WAITING_CALLS, WAITING_STREAMS, WAITING_WRITES, WRITE_CUTS, Thread,
                           connected,
                           listener, reaped, scene, secure_listener, server_context, turn_waited)
from stream_items import ITEM_READS, NUMBERED_BYTES, assert_every_item_once, item_bytes, item_read, read_by_four, waiting_in

POINTER_METHODS = ["equalPtr", "clonePtr", "clearPtr", "destroyPtr", "acquirePtr", "unacquirePtr",
                   "isValidPtr", "isOwnerPtr", "isConstPtr", "getCountPtr", "getInternalPtr"]


def receive(peer, size):
    data = b""
    while len(data) < size:
        chunk = peer.recv(size - len(data))
        assert chunk
        data += chunk
    return data


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def test_tables_in_registration_order(kv):
    assert [m for m in kv.Socket.__dict__ if not m.startswith("__")] == POINTER_METHODS + [
        "open", "close", "connect", "accept", "select", "setTimeout", "getTimeout", "setBlock", "getBlock", "setDelay",
        "getDelay", "setName", "getPort", "getFD", "getType", "getAddress", "timeout", "block", "delay", "port", "fd",
        "type", "address", "TypeStream", "TypeDatagram", "NumTypes"]
    assert [m for m in kv.SocketSSL.__dict__ if not m.startswith("__")] == POINTER_METHODS + [
        "getSocket", "handshake", "accept", "load", "isConnected"]
    assert kv.Socket.__flags__ & (256 | 1024) == 1280 and kv.SocketSSL.__flags__ & (256 | 1024) == 256
    assert kv.SocketSSL.__base__ is kv.Socket and kv.Socket.__base__ is kv.Stream
    assert (kv.SocketSSL.TypeStream, kv.SocketSSL.TypeDatagram, kv.SocketSSL.NumTypes) == (0, 1, 2)
    assert not hasattr(kv.Stream, "TypeDatagram")


def test_socket_results(kv):
    s = kv.Socket()
    rows = [
        ("Socket()", lambda: (kv.Socket().type, kv.Socket(kv.Socket.TypeStream).getType()), (0, 0)),
        ("Socket(type=)", lambda: kv.Socket(type=kv.Socket.TypeDatagram).type, 1),
        ("a type out of range", lambda: (bool(kv.Socket(5)), kv.Socket(5).open(0)), (False, 0)),
        ("closed", lambda: (s.fd, s.getFD(), s.isOpened(), s.write(b"x"), s.read(bytearray(1))), (-1, -1, 0, 0, 0)),
        ("options", lambda: (s.setTimeout(3), s.timeout, s.setBlock(0), s.block, s.setDelay(0), s.delay), (1, 3, 1, 0, 1, 0)),
        ("options back", lambda: (s.setBlock(1), s.getBlock(), s.setDelay(1), s.getDelay(), s.getTimeout()), (1, 1, 1, 1, 3)),
        ("setName", lambda: (s.setName("n"), s.name, s.setName(kv.String("m")), s.getName()), (None, "n", None, "m")),
        ("unknown host", lambda: s.open("no-such-host.invalid", 80), 0),
        ("connect to nothing", lambda: s.connect(1), 0),
        ("refused", lambda: (s.open("127.0.0.1", free_port()), s.connect(2)), (1, 0)),
        ("listen", lambda: (s.open(0), s.port > 0, s.getPort() == s.port, s.fd >= 0), (1, True, True, True)),
        ("select with nothing", lambda: s.select(0, 1000), 0),
        ("close", lambda: (s.close(), s.fd), (None, -1)),
        ("address", lambda: ("127.0.0.1" in kv.Socket.getAddress().split(" "), kv.Socket.getAddress(",") == s.address.replace(" ", ",")),
         (True, True)),
    ]
    for title, call, expected in rows:
        assert call() == expected, title


def test_socket_type_errors(kv):
    s = kv.Socket()
    rows = [
        (lambda: kv.Socket("x"), "Socket::Socket(): unknown arguments:\n(Socket.Type type)\n"),
        (lambda: s.open(1.5), "Socket::open(): unknown arguments:\n(uint16_t port, uint16_t num) -> bool\n"
         "(const char* name, uint16_t port) -> bool\n(const String name, uint16_t port) -> bool\n"),
        (lambda: s.connect(), "Socket::connect(): unknown arguments:\n(uint32_t sec, uint32_t usec) -> bool\n"),
        (lambda: s.accept(kv.Blob()), "Socket::accept(): unknown arguments:\n(Socket socket) -> bool\n"),
        (lambda: s.select("1"), "Socket::select(): unknown arguments:\n(uint32_t sec, uint32_t usec) -> bool\n"),
        (lambda: s.setBlock(None), "Socket::setBlock(): unknown arguments:\n(bool block) -> bool\n"),
        (lambda: s.setName(1), "Socket::setName(): unknown arguments:\n(const char* name) -> void\n(const String name) -> void\n"),
        (lambda: kv.Socket.getAddress(1), "Socket::getAddress(): unknown arguments:\n(const char* delimiter) -> String\n"),
        (lambda: kv.SocketSSL(s, 1), "SocketSSL::SocketSSL(): unknown arguments:\n(void)\n"),
        (lambda: kv.SocketSSL(3), "SocketSSL::SocketSSL(): unknown arguments:\n(void)\n"),
        (lambda: kv.SocketSSL().handshake(1), "SocketSSL::handshake(): unknown arguments:\n(const char* name) -> bool\n"),
        (lambda: kv.SocketSSL().accept(kv.Blob()), "SocketSSL::accept(): unknown arguments:\n(SocketSSL socket) -> bool\n(Socket socket) -> bool\n"),
        (lambda: kv.SocketSSL().load(bytearray(b"pem")), "SocketSSL::load(): unknown arguments:\n(Stream stream) -> bool\n(const char* name) -> bool\n"
         "(const String name) -> bool\n"),
    ]
    for call, text in rows:
        with pytest.raises(TypeError) as error:
            call()
        assert str(error.value) == text


def test_open_and_connect_pass_their_defaults(kv, journal):
    s = kv.Socket()
    s.open(0)
    s.open(0, 5)
    s.open(70000)  # "H" takes the port modulo 65536
    s.connect(2)
    s.select(0)
    assert journal.entries()[:3] == ["Socket::open(0, 32)", "Socket::open(0, 5)", "Socket::open(4464, 32)"]
    assert journal.entries()[3:] == ["Socket::connect(2, 0)", "Socket::select(0, 0)"]


@pytest.mark.parametrize("family, host", [(socket.AF_INET, "127.0.0.1"), (socket.AF_INET6, "::1"), (socket.AF_INET, "localhost")])
def test_tcp_to_a_python_server(kv, family, host):
    server = listener(family)
    client = connected(kv, server.getsockname()[1], host)
    peer, _ = server.accept()
    assert client.writeu32e(0xdeadbeef) == 1 and client.writef64(1.25) == 1 and client.puts("line") == 1
    assert struct.unpack(">I", receive(peer, 4)) == (0xdeadbeef,) and struct.unpack("<d", receive(peer, 8)) == (1.25,)
    assert receive(peer, 5) == b"line\n"
    peer.sendall(struct.pack("<qH", -5, 65535) + b"token rest\n")
    assert (client.readi64(), client.readu16(), client.readToken(), client.readLine()) == (-5, 65535, "token", "rest")
    # the peer closes in the middle of a read: the read gives what came, then nothing
    peer.sendall(b"abc")
    peer.close()
    buffer = bytearray(10)
    assert client.read(buffer) == 3 and buffer[:3] == b"abc"
    status = []
    assert client.readu32(status) == 0 and status == [False]
    server.close()


def test_python_client_to_a_socket_server_in_another_thread(kv):
    server = kv.Socket()
    assert server.open(0) == 1
    server.setTimeout(10)
    peer = kv.Socket()
    # accept waits without the interpreter lock, so this thread connects meanwhile
    accepting = Thread(lambda: server.accept(peer))
    client = socket.create_connection(("127.0.0.1", server.port), timeout=10)
    assert accepting.outcome() == 1 and peer.fd >= 0
    client.sendall(b"from python")
    assert peer.readString(ord("n")) == "from pytho"
    data = bytes(range(256)) * 4000
    writing = Thread(lambda: peer.write(data))
    assert receive(client, len(data)) == data
    assert writing.outcome() == len(data)
    client.close()
    assert peer.read(bytearray(4)) == 0


def test_a_socket_server_and_client_of_one_script(kv):
    server = kv.Socket()
    assert server.open(0) == 1
    client = kv.Socket()
    client.open("localhost", server.port)
    connecting = Thread(lambda: client.connect(5))
    peer = kv.Socket()
    assert server.accept(peer) == 1 and connecting.outcome() == 1
    sizes = Thread(lambda: [peer.readu32() for _ in range(3)])
    for value in (1, 2, 3):
        client.writeu32(value)
    assert sizes.outcome() == [1, 2, 3]


def test_close_wakes_a_thread_that_waits(kv):
    server = kv.Socket()
    assert server.open(0) == 1
    accepting = Thread(lambda: server.accept(kv.Socket()))
    accepting.join(0.2)
    assert accepting.is_alive()
    server.close()
    assert accepting.outcome() == 0


def test_udp_datagrams(kv):
    python = listener(kind=socket.SOCK_DGRAM)
    ours = kv.Socket(kv.Socket.TypeDatagram)
    assert ours.open("127.0.0.1", python.getsockname()[1]) == 1
    assert ours.write(b"ping") == 4
    data, address = python.recvfrom(100)
    assert data == b"ping"
    python.sendto(b"pong!", address)
    buffer = bytearray(64)
    assert ours.read(buffer) == 5 and buffer[:5] == b"pong!"
    # a bound datagram socket answers whoever spoke last
    bound = kv.Socket(kv.Socket.TypeDatagram)
    assert bound.open(0) == 1
    python.sendto(b"hello", ("127.0.0.1", bound.port))
    assert bound.select(5) == 1 and bound.read(buffer) == 5
    assert bound.write(b"reply") == 5
    assert python.recvfrom(100) == (b"reply", ("127.0.0.1", bound.port))
    assert bound.accept(kv.Socket()) == 0
    python.close()


# Item reads of a datagram socket: (read, what it gives of the datagram b"one two\r\nthree\n")
DATAGRAM_ITEMS = [("gets", "one two"), ("readLine", "one two"), ("readToken", "one"), ("readString", "one two\r")]


@pytest.mark.parametrize("read, item", DATAGRAM_ITEMS)
def test_an_item_read_of_a_datagram_socket_takes_the_datagrams_item(kv, read, item):
    """An item read takes one datagram, as a read does: its item, the rest of it dropped; a datagram without the item's
    end gives the item whole. The next read takes the next datagram."""
    python = listener(kind=socket.SOCK_DGRAM)
    ours = kv.Socket(kv.Socket.TypeDatagram)
    assert ours.open(0) == 1
    ours.setTimeout(10)
    for datagram in (b"one two\r\nthree\n", b"alone", b"next"):
        python.sendto(datagram, ("127.0.0.1", ours.port))
    status = []
    assert (item_read(read)(ours, status), status) == (item, [True])
    assert item_read(read)(ours, status) == "alone"
    buffer = bytearray(64)
    assert ours.read(buffer) == 4 and buffer[:4] == b"next"
    python.close()


def test_a_datagram_socketssl_whose_handshake_failed_moves_nothing(kv, journal):
    """A handshake over a datagram socket fails as it begins; the socket then moves nothing, as one whose handshake
    failed over a stream: no plain datagram goes out or comes in."""
    python = listener(kind=socket.SOCK_DGRAM)
    ours = kv.SocketSSL(kv.Socket(kv.Socket.TypeDatagram))
    assert ours.open(0) == 1
    ours.setTimeout(2)
    python.sendto(b"before", ("127.0.0.1", ours.port))
    assert ours.select(5) == 1
    journal.clear()
    assert ours.handshake("localhost") == 0
    assert any("not a connected stream socket" in line for line in journal.entries())
    buffer = bytearray(64)
    python.sendto(b"after", ("127.0.0.1", ours.port))
    assert ours.read(buffer) == 0 and ours.write(b"plain") == 0
    python.settimeout(0.2)
    with pytest.raises(TimeoutError):
        python.recvfrom(100)
    python.close()


def test_timeouts_end_waits(kv):
    server = kv.Socket()
    server.open(0)
    server.setTimeout(1)
    assert server.accept(kv.Socket()) == 0
    python = listener()
    client = connected(kv, python.getsockname()[1])
    client.setTimeout(1)
    status = []
    assert client.readu64(status) == 0 and status == [False]
    client.setBlock(0)
    assert client.read(bytearray(1)) == 0
    python.close()


def test_socket_pointer_methods_and_uninitialized_objects(kv):
    s = kv.Socket(kv.Socket.TypeDatagram)
    clone = s.clonePtr()
    assert type(clone) is kv.Socket and clone.type == 1 and not clone.equalPtr(s)
    t = kv.SocketSSL()
    assert type(t.clonePtr()) is kv.SocketSSL and type(kv.Socket.clonePtr(t)) is kv.Socket
    assert str(t).startswith("SocketSSL Valid: 1;") and str(s).startswith("Socket Valid: 1;")
    for cls in (kv.Socket, kv.SocketSSL):
        empty = cls.__new__(cls)
        assert not empty
        with pytest.raises(ValueError, match=f"^{cls.__name__} object is not initialized$"):
            empty.port
        with pytest.raises(ValueError, match=f"^{cls.__name__} object is not initialized$"):
            kv.Socket().accept(empty)
    with pytest.raises(ValueError, match="^Socket object is not initialized$"):
        kv.SocketSSL(kv.Socket.__new__(kv.Socket))


def test_secure_socket_construction(kv):
    s = kv.Socket()
    s.open(0)
    over = kv.SocketSSL(s)
    assert over.fd == s.fd and over.port == s.port
    again = kv.SocketSSL(over)
    assert again.fd == s.fd and not again.equalPtr(over)
    assert kv.SocketSSL(socket=s).fd == -1  # keywords alone build an empty secure socket
    under = over.getSocket()
    assert type(under) is kv.Socket and under.equalPtr(s)
    over.close()
    assert s.fd == -1


# ---- TLS, with certificates made here

@pytest.fixture(scope="module")
def certificates(tmp_path_factory):
    folder = tmp_path_factory.mktemp("tls")
    (folder / "ext").write_text("subjectAltName=DNS:localhost,IP:127.0.0.1\n")
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    commands = [
        ["req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Test CA"],
        ["req", "-x509", *ec, "-keyout", "other.key", "-out", "other.pem", "-days", "2", "-subj", "/CN=Other CA"],
        ["req", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost"],
        ["x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out", "server.pem",
         "-days", "2", "-extfile", "ext"],
    ]
    for command in commands:
        subprocess.run(["openssl", *command], cwd=folder, check=True, capture_output=True)
    return folder


def python_tls_server(certificates):
    """A Python TLS server on a thread: it sends a greeting and echoes one message."""
    context = server_context(certificates)
    server = listener()

    def serve():
        connection, _ = server.accept()
        try:
            with context.wrap_socket(connection, server_side=True) as secure:
                secure.sendall(b"hello over tls\0")
                secure.sendall(receive(secure, 8))
                return True
        except (ssl.SSLError, OSError):
            return False
        finally:
            server.close()

    return server.getsockname()[1], Thread(serve)


@pytest.mark.parametrize("trust, host, connects", [
    ("ca.pem", "localhost", True),
    ("ca.pem", "127.0.0.1", True),
    ("ca.pem", None, True),
    ("other.pem", "localhost", False),
    ("ca.pem", "example.org", False),
    (None, "localhost", False),
])
def test_tls_client_against_a_python_server(kv, certificates, trust, host, connects):
    port, serving = python_tls_server(certificates)
    client = connected(kv, port, cls=kv.SocketSSL)
    if trust is not None:
        assert client.load(str(certificates / trust)) == 1
    assert client.isConnected() == 0
    assert (client.handshake(host) if host is not None else client.handshake()) == int(connects)
    assert client.isConnected() == int(connects)
    if connects:
        assert client.readString(0) == "hello over tls"
        assert client.writeu64e(0x0102030405060708) == 1
        assert client.readu64e() == 0x0102030405060708
    else:
        client.close()
    assert serving.outcome() is connects


def test_tls_server_for_a_python_client(kv, certificates):
    server = kv.SocketSSL()
    file = kv.File()
    assert file.open(str(certificates / "server.pem"), "rb") == 1
    assert server.load(file) == 1 and server.load(kv.String(str(certificates / "server.key"))) == 1
    assert server.open(0) == 1
    server.setTimeout(10)
    peer = kv.SocketSSL()
    accepting = Thread(lambda: server.accept(peer))
    context = ssl.create_default_context(cafile=str(certificates / "ca.pem"))
    with socket.create_connection(("127.0.0.1", server.port), timeout=10) as plain:
        with context.wrap_socket(plain, server_hostname="localhost") as secure:
            assert accepting.outcome() == 1 and peer.isConnected() == 1
            secure.sendall(b"secret message\n")
            assert peer.readLine() == "secret message"
            assert peer.puts("answer") == 1
            assert receive(secure, 7) == b"answer\n"
    # a plain peer through the Socket overload
    plain_peer = kv.Socket()
    accepting = Thread(lambda: server.accept(plain_peer))
    with socket.create_connection(("127.0.0.1", server.port), timeout=10) as plain:
        assert accepting.outcome() == 1
        plain.sendall(b"clear")
        assert plain_peer.readString(ord("r")) == "clea"
    # and a plain socket accepting for a secure listener through its Socket part
    third = kv.Socket()
    accepting = Thread(lambda: kv.Socket.accept(server, third))
    with socket.create_connection(("127.0.0.1", server.port), timeout=10):
        assert accepting.outcome() == 1 and third.fd >= 0


def test_load_refuses_what_is_no_pem(kv, certificates):
    t = kv.SocketSSL()
    assert t.load(str(certificates / "missing.pem")) == 0
    assert t.load(kv.Blob()) == 0
    blob = kv.Blob()
    blob.write(b"-----BEGIN CERTIFICATE-----\nnot base64\n-----END CERTIFICATE-----\n")
    blob.seek(0)
    assert t.load(blob) == 0
    assert t.load(str(certificates / "ca.pem")) == 1
    assert t.handshake("localhost") == 0  # nothing connected


# ---- a failed handshake leaves a connection that carries nothing

def plain_server(greeting):
    """A server that speaks no TLS: it sends its greeting and keeps every byte it then receives."""
    server = listener()

    def serve():
        connection, _ = server.accept()
        with connection:
            connection.sendall(greeting)
            data = b""
            try:
                while chunk := connection.recv(4096):
                    data += chunk
            except ConnectionResetError:
                # the client's close resets a connection through which bytes came that it never read
                pass
        server.close()
        return data

    return server.getsockname()[1], Thread(serve)


@pytest.mark.parametrize("peer, host, logged", [
    ("plain", "localhost", "SocketSSL::handshake(): error:"),
    ("untrusted", "localhost", "SocketSSL::handshake(): certificate verify failed: unable to get local issuer certificate"),
    ("trusted", "example.org", "SocketSSL::handshake(): certificate verify failed: hostname mismatch"),
    ("trusted", "", "SocketSSL::handshake(): an empty host name can't be verified"),
])
def test_a_failed_client_handshake_never_falls_back_to_plain_bytes(kv, certificates, capfd, peer, host, logged):
    if peer == "plain":
        port, serving = plain_server(b"HTTP/1.1 400 Bad Request\r\n\r\nplain bytes the client must not read\n")
    else:
        port, serving = python_tls_server(certificates)
    client = connected(kv, port, cls=kv.SocketSSL)
    if peer == "trusted":
        assert client.load(str(certificates / "ca.pem")) == 1
    assert client.handshake(host) == 0
    assert logged in capfd.readouterr().err
    buffer = bytearray(64)
    assert (client.read(buffer), client.isAvailable(), client.write(b"PLAINTEXT"), client.puts("more")) == (0, 0, 0, 0)
    assert client.isConnected() == 0
    client.close()
    received = serving.outcome()
    if peer == "plain":
        assert b"PLAINTEXT" not in received and b"more" not in received


# How a server that asks for a client's certificate fails a client that has none: (TLS version, what the client's
# handshake gives, the call that meets the server's alert and writes its line in the log)
CERTIFICATE_REFUSED = [
    # the client's handshake is made once it sent its Finished, before the server judged its certificate
    (ssl.TLSVersion.TLSv1_3, 1, "SocketSSL::read(): "),
    (ssl.TLSVersion.TLSv1_2, 0, "SocketSSL::handshake(): "),
]


@pytest.mark.parametrize("version", [row[0] for row in CERTIFICATE_REFUSED], ids=lambda version: version.name)
def test_a_client_whose_handshake_the_server_failed_is_told_so(kv, certificates, capfd, version):
    """The server fails the client's handshake (no client certificate) and sends its alert: where the client's handshake
    was made already (TLS 1.3), the next read meets the alert, moves nothing and writes the TLS library's reason in the
    log, never a silent end of the data; then, as after a failed handshake, the connection moves nothing more and
    isConnected() gives 0, without another line."""
    shaken, meets = next(row[1:] for row in CERTIFICATE_REFUSED if row[0] == version)
    context = server_context(certificates)
    context.maximum_version = version
    context.verify_mode = ssl.CERT_REQUIRED
    context.load_verify_locations(certificates / "ca.pem")
    server = listener()

    def serve():
        connection = server.accept()[0]
        server.close()
        with connection:
            try:
                context.wrap_socket(connection, server_side=True)
            except ssl.SSLError as error:
                return error.reason
    serving = Thread(serve)
    client = connected(kv, server.getsockname()[1], cls=kv.SocketSSL)
    assert client.load(str(certificates / "ca.pem")) == 1
    assert client.handshake("localhost") == shaken
    assert serving.outcome() == "PEER_DID_NOT_RETURN_A_CERTIFICATE"
    assert client.read(bytearray(8)) == 0
    lines = [line for line in capfd.readouterr().err.splitlines() if line.startswith("SocketSSL::")]
    assert len(lines) == 1 and lines[0].startswith(meets) and "alert" in lines[0], lines
    assert (client.read(bytearray(8)), client.gets(), client.write(b"x"), client.isConnected()) == (0, "", 0, 0)
    client.close()
    assert "SocketSSL::" not in capfd.readouterr().err


def accepting_server(kv, certificates):
    """A secure listener with the server's certificate, accepting one peer on a thread."""
    server = secure_listener(kv, certificates)
    peer = kv.SocketSSL()
    peer.setTimeout(5)
    return server, peer, Thread(lambda: server.accept(peer))


def test_a_failed_accept_leaves_nothing_to_read(kv, certificates, capfd):
    server, peer, accepting = accepting_server(kv, certificates)
    with socket.create_connection(("127.0.0.1", server.port), timeout=10) as plain:
        plain.sendall(b"GET / HTTP/1.0\r\n\r\nplain request body\n")
        assert accepting.outcome() == 0
        assert "SocketSSL::accept(): error:" in capfd.readouterr().err
        assert (peer.read(bytearray(16)), peer.write(b"x"), peer.isConnected()) == (0, 0, 0)


def test_handshake_after_a_successful_one_keeps_the_session(kv, certificates, capfd):
    server, peer, accepting = accepting_server(kv, certificates)
    context = ssl.create_default_context(cafile=str(certificates / "ca.pem"))
    with socket.create_connection(("127.0.0.1", server.port), timeout=10) as plain:
        with context.wrap_socket(plain, server_hostname="localhost") as secure:
            assert accepting.outcome() == 1
            # the server's accept did the handshake: a second call answers for it
            assert peer.handshake() == 1 and peer.handshake("localhost") == 1
            secure.sendall(b"from the client\n")
            assert peer.readLine() == "from the client"
            assert peer.puts("from the server") == 1
            assert receive(secure, 16) == b"from the server\n"
    # a client asked again checks the name against the peer it verified, without a new handshake
    port, serving = python_tls_server(certificates)
    client = connected(kv, port, cls=kv.SocketSSL)
    assert client.load(str(certificates / "ca.pem")) == 1
    assert (client.handshake("localhost"), client.handshake(), client.handshake("127.0.0.1")) == (1, 1, 1)
    assert client.handshake("example.org") == 0
    assert 'SocketSSL::handshake(): the connected peer is not "example.org"' in capfd.readouterr().err
    assert client.readString(0) == "hello over tls"
    assert client.writeu64(7) == 1 and client.readu64() == 7
    assert serving.outcome() is True


def test_threads_that_make_one_connections_handshake_at_once_share_its_session(kv, certificates):
    """Threads that call handshake on one connection at once: one of them makes the session and the others wait for
    it and answer for it, rather than send hellos of their own among its records, so the connection carries what the
    server sends and echoes."""
    for _ in range(20):
        port, serving = python_tls_server(certificates)
        client = connected(kv, port, cls=kv.SocketSSL)
        assert client.load(str(certificates / "ca.pem")) == 1
        start = threading.Barrier(4)
        results = []

        def shake():
            start.wait()
            results.append(client.handshake("localhost"))
        threads = [Thread(shake) for _ in range(4)]
        for thread in threads:
            thread.outcome()
        assert results == [1, 1, 1, 1]
        assert client.readString(0) == "hello over tls"
        assert client.writeu64(7) == 1 and client.readu64() == 7
        assert serving.outcome() is True
        client.close()


# Calls that would move plain bytes over a SocketSSL's new connection before its handshake: (case, the call)
BEFORE_HANDSHAKE = [
    ("puts", lambda client: client.puts("plain")),
    ("write", lambda client: client.write(b"plain\n")),
    ("writeString", lambda client: client.writeString("plain")),
    ("writeu64", lambda client: client.writeu64(7)),
]


def first_handshake_made(kv, certificates, client):
    port, serving = python_tls_server(certificates)
    assert client.open("127.0.0.1", port) == 1 and client.connect(5) == 1
    assert client.handshake("localhost") == 1
    assert client.readString(0) == "hello over tls"
    assert client.writeu64(7) == 1 and client.readu64() == 7 and serving.outcome() is True


def first_handshake_failed(kv, certificates, client):
    peer = listener()
    assert client.open("127.0.0.1", peer.getsockname()[1]) == 1 and client.connect(5) == 1
    connection, _ = peer.accept()
    peer.close()
    connection.close()
    assert client.handshake("localhost") == 0


# How the socket's first connection went: (case, what makes it)
FIRST_CONNECTIONS = [
    ("session made", first_handshake_made),
    ("handshake failed", first_handshake_failed),
]


@pytest.mark.parametrize("first", [row[0] for row in FIRST_CONNECTIONS])
@pytest.mark.parametrize("case", [row[0] for row in BEFORE_HANDSHAKE])
def test_a_secure_socket_opened_anew_moves_nothing_plain_before_its_handshake(kv, certificates, case, first, capfd):
    """A SocketSSL on which a handshake was begun (whether it made a session or failed), opened and connected anew
    (as a thread does while others read and write it), moves no plain bytes until the new connection's handshake:
    what another thread writes meanwhile fails, and the handshake then succeeds and carries the session's bytes."""
    call = next(row[1] for row in BEFORE_HANDSHAKE if row[0] == case)
    client = kv.SocketSSL()
    assert client.load(str(certificates / "ca.pem")) == 1
    next(row[1] for row in FIRST_CONNECTIONS if row[0] == first)(kv, certificates, client)
    port, serving = python_tls_server(certificates)
    assert client.open("127.0.0.1", port) == 1 and client.connect(5) == 1
    assert call(client) == 0
    assert client.handshake("localhost") == 1
    assert client.readString(0) == "hello over tls"
    assert client.writeu64(8) == 1 and client.readu64() == 8 and serving.outcome() is True
    client.close()
    capfd.readouterr()


# ---- the plain socket under a SocketSSL

def starttls_server(certificates):
    """A server on a thread that answers a plain "HELLO" line with "GO", then makes the TLS handshake, sends a greeting
    and echoes one message; it keeps what came in plain: its port, and the thread, whose outcome is the plain bytes."""
    context = server_context(certificates)
    server = listener()

    def serve():
        connection, _ = server.accept()
        server.close()
        with connection:
            came = b""
            while not came.endswith(b"\n"):
                came += connection.recv(1)
            connection.sendall(b"GO\n")
            with context.wrap_socket(connection, server_side=True) as secure:
                secure.sendall(b"hello over tls\0")
                secure.sendall(receive(secure, 8))
        return came
    return server.getsockname()[1], Thread(serve)


# Calls of the plain socket under a SocketSSL, and of a second SocketSSL over the same socket, once a handshake began
# over the connection: (call, what it gives, the head of its line in the log or None)
OVER_A_SESSION = [
    ("plain write", lambda plain, second: plain.write(b"PLAIN"), 0, "Socket::write(): "),
    ("plain puts", lambda plain, second: plain.puts("PLAIN"), 0, "Socket::write(): "),
    ("plain read", lambda plain, second: plain.read(bytearray(4)), 0, "Socket::read(): "),
    ("plain gets", lambda plain, second: plain.gets(), "", "Socket::read(): "),
    ("plain isAvailable", lambda plain, second: plain.isAvailable(), 0, None),
    ("second write", lambda plain, second: second.write(b"PLAIN"), 0, None),
    ("second read", lambda plain, second: second.read(bytearray(4)), 0, None),
    ("second handshake", lambda plain, second: second.handshake("localhost"), 0,
     "SocketSSL::handshake(): another SocketSSL's handshake began over the connection"),
    ("plain fd", lambda plain, second: plain.fd == second.fd >= 0, True, None),
]


def test_the_plain_socket_under_a_secure_socket_moves_nothing_once_its_handshake_began(kv, certificates, capfd):
    """A STARTTLS flow: the plain Socket under SocketSSL(socket) speaks plain, then the SocketSSL makes the handshake.
    From then on the plain socket, and another SocketSSL over the same socket, move nothing over that connection, each
    read or write with a line in the log, and the session carries its bytes whole; the plain socket's close ends the
    connection, and a connection that it opens anew is plain again."""
    port, serving = starttls_server(certificates)
    plain = connected(kv, port)
    secure = kv.SocketSSL(plain)
    assert secure.load(str(certificates / "ca.pem")) == 1
    assert plain.puts("HELLO") == 1 and plain.gets() == "GO"
    assert secure.handshake("localhost") == 1 and secure.select(5) == 1
    second = kv.SocketSSL(plain)
    capfd.readouterr()
    for case, call, gives, head in OVER_A_SESSION:
        assert call(plain, second) == gives, case
        err = capfd.readouterr().err
        assert (head is None and err == "") or (head is not None and err.startswith(head)), (case, err)
    assert secure.readString(0) == "hello over tls"
    assert secure.writeu64(7) == 1 and secure.readu64() == 7
    assert serving.outcome() == b"HELLO\n"
    plain.close()
    assert (secure.fd, secure.isConnected()) == (-1, 0)
    # a connection opened anew is plain again for the plain socket
    peer = listener()
    assert plain.open("127.0.0.1", peer.getsockname()[1]) == 1 and plain.connect(5) == 1
    connection, _ = peer.accept()
    with connection:
        assert plain.puts("plain again") == 1 and receive(connection, 12) == b"plain again\n"
    plain.close()
    peer.close()


# ---- Items read by several threads of one socket

def plain_feed(kv, certificates, data):
    """A socket whose Python peer writes the items and closes."""
    peer = listener()
    client = connected(kv, peer.getsockname()[1])
    connection, _ = peer.accept()
    peer.close()

    def feed():
        with connection:
            connection.sendall(data)
    Thread(feed)
    return client


def secure_feed(kv, certificates, data):
    """A secure socket whose Python peer writes the items over TLS and closes."""
    context = server_context(certificates)
    peer = listener()

    def feed():
        connection, _ = peer.accept()
        peer.close()
        with context.wrap_socket(connection, server_side=True) as secure:
            secure.sendall(data)
    Thread(feed)
    client = connected(kv, peer.getsockname()[1], cls=kv.SocketSSL)
    assert client.load(str(certificates / "ca.pem")) == 1 and client.handshake("localhost") == 1
    return client


# Sockets fed the numbered lines as items: (kind, the socket given the kind module, the certificates and the items' bytes)
ITEM_SOCKETS = [("Socket", plain_feed), ("SocketSSL", secure_feed)]


@pytest.mark.parametrize("kind", [row[0] for row in ITEM_SOCKETS])
@pytest.mark.parametrize("read", [row[0] for row in ITEM_READS])
def test_threads_that_read_one_socket_each_get_whole_items(kv, certificates, kind, read):
    """Four threads read items of one socket until its peer has closed: each item comes whole to one of them."""
    client = next(row[1] for row in ITEM_SOCKETS if row[0] == kind)(kv, certificates, item_bytes(kv, read))
    assert_every_item_once(read_by_four(client, item_read(read)))


def waiting_for_turn(thread):
    assert turn_waited(thread, 60), "the thread never waited for its turn"


def plain_waiting(kv, peer, certificates):
    return connected(kv, peer.getsockname()[1]), peer.accept()[0]


def secure_waiting(kv, peer, certificates):
    context = server_context(certificates)
    accepting = Thread(lambda: context.wrap_socket(peer.accept()[0], server_side=True))
    client = connected(kv, peer.getsockname()[1], cls=kv.SocketSSL)
    assert client.load(str(certificates / "ca.pem")) == 1 and client.handshake("localhost") == 1
    return client, accepting.outcome()


# Sockets connected to a peer that writes nothing: (kind, the socket and the peer's end given the kind module,
# a listener and the certificates)
WAITING_SOCKETS = [("Socket", plain_waiting), ("SocketSSL", secure_waiting)]


def closed_on_another_thread(client, statuses):
    """A second reader on a thread of its own waits for its turn; a third thread closes the socket."""
    second = Thread(lambda: client.gets(statuses[1]))
    waiting_for_turn(second.native_id)
    client.close()
    return second.outcome()


def interrupted_in_the_main_thread(client, statuses):
    """The main thread is the second reader, and Ctrl-C comes while it waits for its turn; then a close ends the
    first."""
    main = threading.get_native_id()

    def interrupt():
        # Ctrl-C comes all the same, so that a main thread that waits elsewhere gets out too
        try:
            waiting_for_turn(main)
        finally:
            os.kill(os.getpid(), signal.SIGINT)
    interrupting = Thread(interrupt)
    try:
        got = client.gets(statuses[1])
    except KeyboardInterrupt:
        got = "KeyboardInterrupt"
    client.close()
    interrupting.outcome()
    return got


# How a reader that waits for its turn gets out: (ending, the call given the socket and both readers' statuses,
# what the second reader gives)
TURN_ENDINGS = [
    ("a close on another thread", closed_on_another_thread, ""),
    ("Ctrl-C in the main thread", interrupted_in_the_main_thread, "KeyboardInterrupt"),
]


@pytest.mark.skipif(FOR_TURN is None, reason="system call numbers of this machine unknown")
@pytest.mark.parametrize("ending", [row[0] for row in TURN_ENDINGS])
@pytest.mark.parametrize("kind", [row[0] for row in WAITING_SOCKETS])
def test_a_reader_that_waits_for_its_turn_gets_out(kv, certificates, kind, ending):
    """One thread reads a line that has not come; a second reader of a line waits for its turn behind it. A close
    or Ctrl-C ends the second's wait, and the close the first's: neither gets a line."""
    end_with, second_gives = next(row[1:] for row in TURN_ENDINGS if row[0] == ending)
    with listener() as peer:
        client, end = next(row[1] for row in WAITING_SOCKETS if row[0] == kind)(kv, peer, certificates)
    with end:
        statuses = [[], []]
        first = Thread(lambda: client.gets(statuses[0]))
        waiting_in(first.native_id, FOR_PEER)
        assert end_with(client, statuses) == second_gives
        assert first.outcome() == "" and statuses[0] == [False]


@pytest.mark.skipif(FOR_TURN is None, reason="system call numbers of this machine unknown")
def test_a_forked_child_reads_while_a_thread_of_its_parent_waited_for_data(kv):
    """A thread that waits for a line holds the reading turn as the main thread forks: the child, which has no
    such thread, takes the turn and reads (its socket made non-blocking, it finds nothing and ends)."""
    with listener() as peer:
        client, end = plain_waiting(kv, peer, None)
    with end:
        first = Thread(lambda: client.gets())
        waiting_in(first.native_id, FOR_PEER)
        pid = os.fork()
        if pid == 0:
            status = []
            os._exit(0 if client.setBlock(False) == 1 and client.gets(status) == "" and status == [False] else 1)
        code = reaped(pid)
        client.close()
        assert first.outcome() == ""
        assert code == 0


# ---- Sockets that threads and forked children share, in scenes of socket_scenes.py

@pytest.mark.parametrize("read", ["gets", "read"])
def test_a_tls_reader_beside_a_writer_gets_every_line_in_order(certificates, tmp_path, read):
    """A TLS client's usual shape: a thread writes lines to an echo peer while another reads them back. Each call of
    the TLS library on the session is made by one thread at a time, and a reader that waits for bytes lets the
    writer write: every line comes back, in order."""
    assert scene(tmp_path, "reader_beside_writer", read, certificates) == [True] * 20


@pytest.mark.parametrize("end", ["close", "close while the parent reads", "sys.exit", "interpreter exit", "multiprocessing close"])
@pytest.mark.parametrize("kind", [row[0] for row in ECHOED])
def test_a_forked_childs_end_leaves_the_parents_connection_working(certificates, tmp_path, kind, end):
    """A close in a forked child, or its end, lets its own descriptor go and nothing more: the connection, plain or
    secure, ends when its last holder closes it, as with Python's sockets, and a child writes nothing to a session
    of the parent's. What the last holder wrote before its close reaches the peer (the end may come as a reset, where
    bytes came that no one read)."""
    assert scene(tmp_path, "child_end", kind, end, certificates) == [True, 0, True, True, True]


@pytest.mark.parametrize("kind", [row[0] for row in ECHOED])
def test_a_parents_close_after_a_fork_leaves_the_childs_connection_working(certificates, tmp_path, kind):
    """A forking server's shape: the parent hands the connection to a child and closes its copy, which leaves the
    child's connection, and its TLS session, be."""
    assert scene(tmp_path, "parent_close", kind, certificates) == [True, 0]


@pytest.mark.parametrize("how", [row[0] for row in HOLDERS])
def test_a_close_leaves_the_connection_to_a_descriptor_handed_on(certificates, tmp_path, how):
    """A copy of the socket's descriptor (os.dup, socket.fromfd) or a program started with it (pass_fds) holds the
    connection on after the socket's close: its line comes back, and the peer sees the end only after it closes."""
    assert scene(tmp_path, "handed_on", how, certificates) == [True, True, True]


@pytest.mark.skipif(FOR_PEER is None, reason="system call numbers of this machine unknown")
@pytest.mark.parametrize("case", [row[0] for row in WAITING_CALLS])
def test_a_close_ends_the_waits_of_its_own_process_only(certificates, tmp_path, case):
    """A close from another thread ends a read, an accept or a connect that waits on the socket at once, in the process
    that closed: a forked child's copy of the socket waits and works on."""
    assert scene(tmp_path, "closed_while_waiting", case, certificates) == next(row[2] for row in WAITING_CALLS if row[0] == case)


@pytest.mark.skipif(FOR_PEER is None, reason="system call numbers of this machine unknown")
@pytest.mark.parametrize("closed", ["socket read", "socket written"])
@pytest.mark.parametrize("kind", ["Socket", "SocketSSL"])
@pytest.mark.parametrize("case", [row[0] for row in CUT_COPIES])
def test_a_bounded_copy_that_a_close_of_its_socket_cut_reports_the_cut(certificates, tmp_path, case, kind, closed):
    """A copy or a codec's run of a given size between a socket and a pipe, which a close of the socket cuts on another
    thread, the socket opened again over a second connection before the run goes on: the run reports the cut (status
    False), reads nothing that the second connection brings and writes nothing to it."""
    assert scene(tmp_path, "cut_copy", case, closed, kind, certificates) == [[0], True, True, 0]


@pytest.mark.parametrize("case", [row[0] for row in CTRL_C_WAITS])
def test_ctrl_c_at_any_point_of_a_wait_for_a_peer_raises_keyboard_interrupt(certificates, tmp_path, case):
    """Ctrl-C ends every round with KeyboardInterrupt, wherever it lands (before the wait, in it, as it ends ready,
    between two of its waits, on the way to the TLS library and back), as it ends Python's own socket calls. A round
    that waits on for good fails the scene's time limit."""
    seed = random.randrange(1 << 30)
    print("seed", seed)
    assert scene(tmp_path, "ctrl_c", case, certificates, seed) == ["KeyboardInterrupt"] * CTRL_C_ROUNDS, "seed %d" % seed


# Runs that read a socket, and the kinds of socket they read: the copies and codecs of CUT_COPIES that take the most
# chunks a second (a TLS codec too, which met a session that its close had ended before its count of closes changed)
REOPENED = [("readStream", "Socket"), ("readStream", "SocketSSL"), ("encodeLz4", "Socket"), ("encodeLz4", "SocketSSL"),
            ("decodeZip", "Socket")]


@pytest.mark.parametrize("case, kind", REOPENED)
def test_a_run_that_a_close_and_a_reopen_cut_reads_nothing_of_the_new_connection(certificates, tmp_path, case, kind):
    """A copy or a codec's run from a socket that a peer streams to, which the main thread closes at a moment drawn at
    random and opens again to a second peer, 400 times: each run reports the cut and takes nothing of the second
    connection, whatever point it had reached as the close came (a look for the cut just made, a read about to
    begin), so the script's read after it gets all that the second peer sent."""
    assert scene(tmp_path, "reopened_copy", case, kind, 400, certificates) == [0, [], True]



# ---- Writers of one socket, handlers that its waits run and calls beside its handshake, in scenes of socket_scenes.py

@pytest.mark.parametrize("case", [row[0] for row in CONCURRENT_WRITES])
@pytest.mark.parametrize("kind", ["Socket", "SocketSSL"])
def test_the_writes_of_several_threads_reach_the_peer_whole(certificates, tmp_path, kind, case):
    """Threads write lines (puts) or blocks (write) to one socket at once while its peer reads slowly, so that each
    write moves its bytes a part at a time: the writes take turns, and the peer gets each line or block whole, each
    thread's in the order it wrote them."""
    assert scene(tmp_path, "writers", kind, case, certificates) == [True, 0, True]


@pytest.mark.skipif(FOR_PEER is None, reason="system call numbers of this machine unknown")
@pytest.mark.parametrize("call", [row[0] for row in WAITING_WRITES])
@pytest.mark.parametrize("kind", [row[0] for row in WAITING_STREAMS])
def test_a_handler_writes_nothing_into_the_write_that_it_interrupted(certificates, tmp_path, kind, call):
    """A SIGALRM handler that runs while the main thread's 8 MB write (or item of several parts) waits for the peer
    writes to the same stream: its write and puts move nothing (0), and the peer gets the 8 MB alone, as with a File
    of a FIFO."""
    assert scene(tmp_path, "handler_write", kind, call, certificates) == [[0, 0], True, True]


@pytest.mark.skipif(FOR_PEER is None, reason="system call numbers of this machine unknown")
@pytest.mark.parametrize("call", [row[0] for row in WAITING_WRITES])
@pytest.mark.parametrize("kind", [row[0] for row in WAITING_STREAMS])
def test_a_close_ends_a_waiting_item_and_it_writes_nothing_into_the_new_open(certificates, tmp_path, kind, call):
    """A close from another thread ends a write of 8 MB (or an item of several parts) that waits for the peer, with
    the writing turn held from its first part to its last: the write fails, and nothing of it goes into what the stream
    opens right after."""
    assert scene(tmp_path, "cut_item", kind, call, certificates) == [False, True, 0]


@pytest.mark.skipif(FOR_PEER is None, reason="system call numbers of this machine unknown")
@pytest.mark.parametrize("direction", ["read", "write", "puts"])
@pytest.mark.parametrize("kind", [row[0] for row in WAITING_STREAMS])
def test_a_child_forked_in_a_handler_moves_nothing_in_the_interrupted_direction(certificates, tmp_path, kind, direction):
    """A SIGALRM handler that runs while the main thread's read (or write, or puts of a line of several parts) waits
    forks a child, which is inside the same interrupted call: the child's handler reads (writes) the same stream and moves nothing, neither waiting for
    the peer nor taking the bytes that it sent for the parent, whose call then gets them all."""
    assert scene(tmp_path, "forked_in_handler", kind, direction, certificates) == [0, True]


# Calls beside a handshake: (the handshake's side, the call, when it begins)
BESIDE = ([("client", call, "during") for call, *_ in BESIDE_HANDSHAKE] +
          [("client", call, "before") for call, _, _, moves in BESIDE_HANDSHAKE if moves == "reads"] +
          [("server", call, "during") for call, *_ in BESIDE_HANDSHAKE])


@pytest.mark.skipif(FOR_TURN is None, reason="system call numbers of this machine unknown")
@pytest.mark.parametrize("side, call, when", BESIDE)
def test_a_call_beside_a_handshake_waits_for_it_and_moves_its_bytes_through_the_session(certificates, tmp_path, side, call, when):
    """A thread's write or read of a SocketSSL while the main thread's handshake (a client's, or an accept's) waits for
    the peer, or a read that waited for bytes as the handshake began: nothing crosses in plain, the handshake is made,
    and the call then moves its bytes through the session."""
    gives, moves = next(row[2:] for row in BESIDE_HANDSHAKE if row[0] == call)
    writes = moves == "writes"
    assert scene(tmp_path, "beside_handshake", side, call, when, certificates) == [
        1, gives, "line" if writes else None, ["SECRET-PASSWORD", "after"] if writes else ["after"]]


@pytest.mark.skipif(FOR_TURN is None, reason="system call numbers of this machine unknown")
@pytest.mark.parametrize("case", [row[0] for row in HANDSHAKE_INTERRUPTS])
def test_a_handshake_that_an_interrupt_cut_goes_on_at_the_next_handshake(certificates, tmp_path, case):
    """Ctrl-C (or a handler that raises) ends a handshake that waits for the peer: the read that waited for its outcome,
    and a write and a read after it, move nothing; the next handshake goes on with the one that was cut and is made,
    as Python's do_handshake after the same interrupt."""
    raised = next(row[3] for row in HANDSHAKE_INTERRUPTS if row[0] == case)
    assert scene(tmp_path, "cut_handshake", case, certificates) == [raised, [0, 0, 0, 0], 1, "line", ["after"]]


@pytest.mark.skipif(FOR_TURN is None, reason="system call numbers of this machine unknown")
@pytest.mark.parametrize("ending", [row[0] for row in PENDING_ENDINGS])
def test_a_close_or_ctrl_c_ends_a_wait_for_a_handshakes_outcome(certificates, tmp_path, ending):
    """The main thread's read waits for the outcome of a handshake that another thread makes: a close on a third
    thread ends it at once with nothing read, and the handshake fails; Ctrl-C ends it with KeyboardInterrupt and leaves
    the handshake be, which is made once the server answers, and the socket then reads through the session."""
    gives, made = next(row[1:] for row in PENDING_ENDINGS if row[0] == ending)
    assert scene(tmp_path, "pending_ended", ending, certificates) == [gives, made, "line\n" if made else None, bool(made)]


# The main thread's call during which a SIGALRM handler calls a SocketSSL's handshake and reads it (and writes it during
# the handshake): (case, what the handler's calls give, what the main thread's call gives, what a read then gives,
# what the peer gets)
HANDLER_BESIDE_HANDSHAKE = [
    ("the handshake", [0, "", 0], 1, "line\n", ["after"]),
    ("a plain read", [0, ""], "plain", None, "after\n"),
    ("a write that waits for a handshake", [0, 0], [5, 1], "line\n", ["MAIN", "after"]),
]


@pytest.mark.skipif(FOR_PEER is None, reason="system call numbers of this machine unknown")
@pytest.mark.parametrize("case", [row[0] for row in HANDLER_BESIDE_HANDSHAKE])
def test_a_handlers_handshake_read_or_write_beside_the_call_it_interrupted_moves_nothing(certificates, tmp_path, case):
    """A handler that runs during a SocketSSL's handshake, or during a plain read of it before any handshake, gets 0
    from its handshake(), and its read and write move nothing, as they would wait for the interrupted call; so does the
    write of one that runs while a write waits for another thread's handshake. The interrupted call then ends as it
    would have (the handshake made, the plain read given its bytes, the write made through the session), and the
    connection goes on."""
    expected = next(row[1:] for row in HANDLER_BESIDE_HANDSHAKE if row[0] == case)
    assert scene(tmp_path, "handler_beside_handshake", case, certificates) == [*expected[:3], 6, expected[3]]


@pytest.mark.skipif(FOR_PEER is None, reason="system call numbers of this machine unknown")
@pytest.mark.parametrize("cut", [row[0] for row in WRITE_CUTS])
@pytest.mark.parametrize("kind", ["Socket", "SocketSSL"])
def test_a_write_after_one_that_was_cut_short_goes_on_where_it_ended(certificates, tmp_path, kind, cut):
    """A write of 8 MB to a peer that takes nothing yet is cut short (Ctrl-C, the time-out, a socket that does not
    block), in the middle of a TLS record where it is a SocketSSL's: the next write succeeds, and the peer gets all that
    the cut write said it moved, then the next write's bytes, and nothing else."""
    raises = next(row[2] for row in WRITE_CUTS if row[0] == cut)
    assert scene(tmp_path, "cut_write", kind, cut, certificates) == ["KeyboardInterrupt" if raises else True, 5, True]
