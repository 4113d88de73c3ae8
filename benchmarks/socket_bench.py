#!/usr/bin/env python3
"""Socket against Python's socket module: 256 MB over loopback, in one run.

Usage: PYTHONPATH=<build>/python /usr/bin/python3 benchmarks/socket_bench.py

One connection shape for both: a sender thread writes 256 MB in 1 MB chunks (Socket.write against
socket.sendall), the main thread reads them into one reused 1 MB buffer (Socket.read against a
socket.recv_into loop that fills the buffer). Prints the best of nine interleaved runs and the ratio (Python's
time over the module's; the aim is at least 1.0).
"""
import socket
import sys
import threading
import time

import kalvorend as kv

CHUNK = 1024 * 1024
TOTAL = 256 * 1024 * 1024


def timed(send, receive):
    thread = threading.Thread(target=send)
    start = time.perf_counter()
    thread.start()
    receive()
    thread.join()
    return time.perf_counter() - start


def module_run(chunk, buffer):
    server = kv.Socket()
    server.open(0)
    client = kv.Socket()
    client.open("127.0.0.1", server.port)
    client.connect(5)
    peer = kv.Socket()
    server.accept(peer)

    def send():
        for _ in range(TOTAL // CHUNK):
            client.write(chunk)

    def receive():
        for _ in range(TOTAL // CHUNK):
            assert peer.read(buffer) == CHUNK

    return timed(send, receive)


def python_run(chunk, buffer):
    server = socket.create_server(("127.0.0.1", 0))
    client = socket.create_connection(server.getsockname())
    peer, _ = server.accept()
    view = memoryview(buffer)

    def send():
        for _ in range(TOTAL // CHUNK):
            client.sendall(chunk)

    def receive():
        for _ in range(TOTAL // CHUNK):
            got = 0
            while got < CHUNK:
                got += peer.recv_into(view[got:])

    try:
        return timed(send, receive)
    finally:
        for s in (client, peer, server):
            s.close()


def main():
    chunk = bytes(range(256)) * (CHUNK // 256)
    buffer = bytearray(CHUNK)
    # interleaved, so both meet the same load of a shared machine
    runs = [(module_run(chunk, buffer), python_run(chunk, buffer)) for _ in range(9)]
    ours, theirs = min(r[0] for r in runs), min(r[1] for r in runs)
    print(f"{'operation':<28}{'module ms':>11}{'python ms':>11}{'ratio':>8}")
    ratio = theirs / ours
    print(f"{'256 MB over loopback':<28}{ours * 1e3:>11.1f}{theirs * 1e3:>11.1f}{ratio:>8.2f}")
    if ratio < 1.0:
        print("below the 1.0x aim")
    return 0


if __name__ == "__main__":
    sys.exit(main())
