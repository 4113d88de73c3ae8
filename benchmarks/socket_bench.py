#!/usr/bin/env python3
"""Socket and SocketSSL against Python's socket and ssl modules over loopback, in one run.

Usage: PYTHONPATH=<build>/python /usr/bin/python3 benchmarks/socket_bench.py

One connection shape for both sides of each row: a sender thread writes its bytes in 1 MB chunks
(Socket.write against socket.sendall), the main thread reads them into one reused 1 MB buffer
(Socket.read against a recv_into loop that fills the buffer): 256 MB plain, 64 MB over TLS. The
exchange rows time small messages that go back and forth, where each read waits for the peer: the
main thread writes 64 bytes and reads the 64 that a thread of the peer's side sends back, 20,000
times. The TLS rows use a certificate made for the run (openssl) and TLS 1.3 on both sides. Prints
the best of nine interleaved runs and the ratio (Python's time over the module's; the aim is at
least 1.0).
"""
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

import kalvorend as kv

CHUNK = 1024 * 1024
MESSAGE = 64
EXCHANGES = 20000


def timed(send, receive):
    thread = threading.Thread(target=send)
    start = time.perf_counter()
    thread.start()
    receive()
    thread.join()
    return time.perf_counter() - start


def certificates(folder):
    """A CA and a certificate for localhost that it signed, in the folder."""
    (folder / "ext").write_text("subjectAltName=DNS:localhost,IP:127.0.0.1\n")
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    for command in (["req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Bench CA"],
                    ["req", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost"],
                    ["x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
                     "server.pem", "-days", "2", "-extfile", "ext"]):
        subprocess.run(["openssl", *command], cwd=folder, check=True, capture_output=True)
    return folder


def module_pair(tls):
    """A connected pair of the module's sockets: the client's end and the server's."""
    server = kv.SocketSSL() if tls else kv.Socket()
    if tls:
        assert server.load(str(tls / "server.pem")) == 1 and server.load(str(tls / "server.key")) == 1
    server.open(0)
    client = kv.SocketSSL() if tls else kv.Socket()
    client.open("127.0.0.1", server.port)
    client.connect(5)
    peer = kv.SocketSSL() if tls else kv.Socket()
    if tls:
        assert client.load(str(tls / "ca.pem")) == 1
        accepting = threading.Thread(target=lambda: server.accept(peer))
        accepting.start()
        assert client.handshake("localhost") == 1
        accepting.join()
    else:
        server.accept(peer)
    return client, peer, server


def python_pair(tls):
    """The same with Python's sockets."""
    server = socket.create_server(("127.0.0.1", 0))
    client = socket.create_connection(server.getsockname())
    peer, _ = server.accept()
    if tls:
        server_side = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        server_side.load_cert_chain(tls / "server.pem", tls / "server.key")
        client_side = ssl.create_default_context(cafile=str(tls / "ca.pem"))
        wrapped = []
        accepting = threading.Thread(target=lambda: wrapped.append(server_side.wrap_socket(peer, server_side=True)))
        accepting.start()
        client = client_side.wrap_socket(client, server_hostname="localhost")
        accepting.join()
        peer = wrapped[0]
    return client, peer, server


def module_fill(end, buffer):
    """Reads until the buffer is full: a blocking Socket.read does."""
    assert end.read(buffer) == len(buffer)


def python_fill(end, buffer):
    view, got = memoryview(buffer), 0
    while got < len(buffer):
        got += end.recv_into(view[got:])


# How each side makes a connected pair, writes all of its bytes and fills a buffer
MODULE = (module_pair, lambda end, data: end.write(data), module_fill)
PYTHON = (python_pair, lambda end, data: end.sendall(data), python_fill)


def bulk(side, tls, total, chunk, buffer):
    pair, write, fill = side
    client, peer, server = pair(tls)

    def send():
        for _ in range(total // CHUNK):
            write(client, chunk)

    def receive():
        for _ in range(total // CHUNK):
            fill(peer, buffer)

    try:
        return timed(send, receive)
    finally:
        for s in (client, peer, server):
            s.close()


def exchange(side, tls):
    pair, write, fill = side
    client, peer, server = pair(tls)
    message, there, back = bytes(MESSAGE), bytearray(MESSAGE), bytearray(MESSAGE)

    def answer():
        for _ in range(EXCHANGES):
            fill(peer, there)
            write(peer, there)

    def ask():
        for _ in range(EXCHANGES):
            write(client, message)
            fill(client, back)

    try:
        return timed(answer, ask)
    finally:
        for s in (client, peer, server):
            s.close()


def main():
    chunk = bytes(range(256)) * (CHUNK // 256)
    buffer = bytearray(CHUNK)
    with tempfile.TemporaryDirectory() as folder:
        tls = certificates(Path(folder))
        rows = [
            ("256 MB over loopback", lambda side: bulk(side, None, 256 * CHUNK, chunk, buffer)),
            ("64 MB over TLS", lambda side: bulk(side, tls, 64 * CHUNK, chunk, buffer)),
            ("20,000 exchanges", lambda side: exchange(side, None)),
            ("20,000 exchanges over TLS", lambda side: exchange(side, tls)),
        ]
        print(f"{'operation':<28}{'module ms':>11}{'python ms':>11}{'ratio':>8}")
        below = []
        for title, run in rows:
            # interleaved, so both meet the same load of a shared machine
            runs = [(run(MODULE), run(PYTHON)) for _ in range(9)]
            mine, peer = min(r[0] for r in runs), min(r[1] for r in runs)
            ratio = peer / mine
            print(f"{title:<28}{mine * 1e3:>11.1f}{peer * 1e3:>11.1f}{ratio:>8.2f}")
            if ratio < 1.0:
                below.append(title)
    if below:
        print("below the 1.0x aim: " + ", ".join(below))
    return 0


if __name__ == "__main__":
    sys.exit(main())
