#!/usr/bin/env python3
"""Many calls that wait for one engine object: how long their changes take once the holder lets it go.

Usage: PYTHONPATH=<build>/python /usr/bin/python3 benchmarks/holds_bench.py [waiters...] [repetitions]
       (default: 16 64 256, 3)

For each N, a save of a large image to a socket whose peer reads nothing yet holds the image; N loads
on an N-thread task pool then each run a progress callback on a pool thread that changes the image
(Image.clear) and so waits for the save. Once every callback waits, the peer reads: the figure is the
time from the save's end (or the first change, where that is seen earlier) until every change went
through, in ms. The peer is the same N threads of Python's own: each waits on one
threading.Condition until it is notified, then takes one threading.Lock in turn for its change; its
figure is the time from notify_all until every thread went through.
The median over the repetitions is kept. Prints the module's figure, the peer's, their ratio, and the
growth of the module's figure from each N to the next against that of N (aim: no worse than
linear).
"""
import os
import socket
import statistics
import sys
import tempfile
import threading
import time

import kalvorend as kv
from measure import table

GRID = 6


def grid_obj(folder):
    lines = [f"v {x} {y} {(x * y) % 5}" for y in range(GRID + 1) for x in range(GRID + 1)]
    for y in range(GRID):
        for x in range(GRID):
            a = y * (GRID + 1) + x + 1
            lines += [f"f {a} {a + 1} {a + GRID + 2}", f"f {a} {a + GRID + 2} {a + GRID + 1}"]
    path = os.path.join(folder, "grid.obj")
    with open(path, "w") as file:
        file.write("\n".join(lines) + "\n")
    return path


def waits_behind_a_save(count, obj):
    """ms from the save's end until all count callbacks' changes went through."""
    image = kv.Image()
    assert image.create2D(kv.FormatRGBAf32, 1024, 1024) == 1
    server = socket.create_server(("127.0.0.1", 0))
    arriving, drain = threading.Event(), threading.Event()

    def peer():
        connection, _ = server.accept()
        with connection:
            connection.recv(1, socket.MSG_PEEK)
            arriving.set()
            drain.wait(120)
            while connection.recv(1 << 20):
                pass
    threading.Thread(target=peer, daemon=True).start()
    stream = kv.Socket()
    assert stream.open("127.0.0.1", server.getsockname()[1]) == 1 and stream.connect(5) == 1
    ended = []
    saving = threading.Thread(target=lambda: (image.save(stream), ended.append(time.perf_counter())))
    saving.start()
    assert arriving.wait(30)

    workers = kv.Async()
    assert workers.init(count) == 1
    lock, waiting, stamps, done = threading.Lock(), [], [], threading.Event()

    def load():
        device, pipeline, model = kv.Device(), kv.Pipeline(), kv.MeshModel()
        first = []

        def made(data, size, flag):
            if not first:
                first.append(1)
                with lock:
                    waiting.append(1)
                image.clear()
                with lock:
                    stamps.append(time.perf_counter())
                    if len(stamps) == count:
                        done.set()
            return True
        model.setVertexBufferCallback(made)
        model.load(device, pipeline, obj, kv.MeshModel.FlagNone, workers)
    loads = [threading.Thread(target=load) for _ in range(count)]
    for thread in loads:
        thread.start()
    while len(waiting) < count:
        time.sleep(0.01)
    # the callbacks come to their waits
    time.sleep(0.2 + count / 500)
    drain.set()
    assert done.wait(600)
    saving.join()
    for thread in loads:
        thread.join()
    workers.shutdown()
    stream.close()
    server.close()
    start = min(ended[0], min(stamps))
    return (max(stamps) - start) * 1000


def condition_peer(count):
    """ms from notify_all until count threads, each woken by it, went through one lock in turn."""
    condition, lock, stamps, ready = threading.Condition(), threading.Lock(), [], []
    go = []

    def wait():
        with condition:
            ready.append(1)
            condition.wait_for(lambda: go)
        with lock:
            stamps.append(time.perf_counter())
    threads = [threading.Thread(target=wait) for _ in range(count)]
    for thread in threads:
        thread.start()
    while len(ready) < count:
        time.sleep(0.001)
    with condition:
        start = time.perf_counter()
        go.append(1)
        condition.notify_all()
    for thread in threads:
        thread.join()
    return (max(stamps) - start) * 1000


def main():
    numbers = [int(arg) for arg in sys.argv[1:]]
    repetitions = numbers.pop() if len(numbers) > 1 else 3
    counts = numbers or [16, 64, 256]
    with tempfile.TemporaryDirectory() as folder:
        obj = grid_obj(folder)
        rows, figures = [], []
        for count in counts:
            ours = statistics.median(waits_behind_a_save(count, obj) for _ in range(repetitions))
            theirs = statistics.median(condition_peer(count) for _ in range(repetitions))
            figures.append(ours)
            rows.append((f"{count} callbacks: ms until all changed", ours, theirs, None))
    table("waiters on one image", "Condition", rows)
    for (small, large), (fast, slow) in zip(zip(counts, counts[1:]), zip(figures, figures[1:])):
        growth = slow / fast if fast > 0 else float("inf")
        print(f"N {small} -> {large}: time x{growth:.2f} for waiters x{large / small:.2f}"
              f" ({'within' if growth <= large / small else 'past'} linear)")


if __name__ == "__main__":
    main()
