#!/usr/bin/env python3
"""Many calls that wait for one engine object: how long they take to queue, to go through once the holder
lets it go, and to be refused where two of them wait for each other.

Usage: PYTHONPATH=<build>/python /usr/bin/python3 benchmarks/holds_bench.py [waiters...] [repetitions]
       (default: 64 256 512 1024, 3)

For each N, a save of a large image to a socket whose peer reads nothing yet holds the image:
- N loads on an N-thread task pool each run a vertex callback on a pool thread that changes the image
  (Image.clear) and so waits for the save. Once every callback waits, the peer reads: the figure is
  the time from the save's end (or the first change, where that is seen earlier) until every change
  went through, in ms. The peer is the same N threads of Python's own: each waits on one
  threading.Condition until it is notified, then takes one threading.Lock in turn for its change;
  its figure is the time from notify_all until every thread went through (aim: twice its time).
- 2N plain threads, let go at once, each change the image: the figure is the time until every one
  waits, against 2N threads that each come to wait on one threading.Condition.
- Two reductions whose progress callbacks each read the other's target once N changes of each
  target wait behind them: the figure is the time from letting the changes go until one of the reads
  is refused (the other's wait never ends), against the Condition peer of those 2N threads going
  through.
The median over the repetitions is kept. Prints the module's figure, the peer's, their ratio, and
the growth of the module's figures from each N to the next against that of N (aim: no worse than
2.5x a doubling).
"""
import math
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
    image, done = held_image()
    workers = kv.Async()
    assert workers.init(count) == 1
    lock, waiting, stamps, changed = threading.Lock(), [], [], threading.Event()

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
                        changed.set()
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
    ended = done()
    assert changed.wait(600)
    for thread in loads:
        thread.join()
    workers.shutdown()
    return (max(stamps) - min(ended, min(stamps))) * 1000


def held_image():
    """An image that a save to a peer that reads nothing holds, and done(), which lets the save end and gives its time."""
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

    def done():
        drain.set()
        saving.join()
        stream.close()
        server.close()
        return ended[0]
    return image, done


def waiting(threads, code):
    """Whether every thread is inside a call of code (where its call waits without the lock) or has ended."""
    frames = sys._current_frames()
    for thread in threads:
        frame = frames.get(thread.ident)
        while frame is not None and frame.f_code is not code:
            frame = frame.f_back
        if thread.is_alive() and (frame is None or frame.f_lasti == 0):
            return False
    return True


def changes(call):
    return call()


def queue_behind_a_save(count):
    """ms from letting count threads go until each waits to change an image that a save holds."""
    image, done = held_image()
    start = threading.Barrier(count + 1)

    def change():
        start.wait()
        changes(image.clear)
    threads = [threading.Thread(target=change) for _ in range(count)]
    for thread in threads:
        thread.start()
    start.wait()
    began = time.perf_counter()
    # (a look at every thread's frames takes the interpreter lock that the threads need to come: now and then)
    while not waiting(threads, changes.__code__):
        time.sleep(0.02)
    ended = time.perf_counter()
    done()
    for thread in threads:
        thread.join()
    return (ended - began) * 1000


def queue_on_a_condition(count):
    """ms from letting count threads go until each waits on one threading.Condition."""
    condition, start, arrived = threading.Condition(), threading.Barrier(count + 1), []

    def wait():
        start.wait()
        with condition:
            arrived.append(1)
            condition.wait_for(lambda: len(arrived) > count)
    threads = [threading.Thread(target=wait) for _ in range(count)]
    for thread in threads:
        thread.start()
    start.wait()
    began = time.perf_counter()
    while True:
        with condition:
            if len(arrived) == count:
                ended = time.perf_counter()
                arrived.append(1)
                condition.notify_all()
                break
        time.sleep(0.02)
    for thread in threads:
        thread.join()
    return (ended - began) * 1000


def refused_ring(queued, obj):
    """ms from letting queued changes of each of two reductions' targets go, which wait behind the reductions,
    until the reductions' callbacks, which read each other's target once all wait, are refused one read."""
    sources, targets = [kv.Mesh(), kv.Mesh()], [kv.Mesh(), kv.Mesh()]
    assert sources[0].load(obj) == 1 and sources[1].load(obj) == 1
    inside, reading = threading.Barrier(3), threading.Event()
    refused = []

    def progress(other):
        met = []

        def call(value):
            if not met:
                met.append(value)
                inside.wait()
                assert reading.wait(120)
                try:
                    changes(other.getNumGeometries)
                except RuntimeError:
                    refused.append(time.perf_counter())
            return True
        return call
    reductions = [threading.Thread(target=kv.MeshReduce.collapse, args=(targets[k], sources[k], 0.5, 0.0, progress(targets[1 - k])))
                  for k in range(2)]
    for thread in reductions:
        thread.start()
    inside.wait()
    start = threading.Barrier(2 * queued + 1)

    def change(target):
        start.wait()
        changes(target.clear)
    waiters = [threading.Thread(target=change, args=(target,)) for target in targets for _ in range(queued)]
    for thread in waiters:
        thread.start()
    start.wait()
    began = time.perf_counter()
    while not waiting(waiters, changes.__code__):
        time.sleep(0.02)
    reading.set()
    for thread in reductions + waiters:
        thread.join()
    assert len(refused) == 1, refused
    return (refused[0] - began) * 1000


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
    counts = numbers or [64, 256, 512, 1024]
    median = lambda measure, *args: statistics.median(measure(*args) for _ in range(repetitions))
    with tempfile.TemporaryDirectory() as folder:
        obj = grid_obj(folder)
        kinds = [
            ("callbacks: ms until all changed", lambda count: (median(waits_behind_a_save, count, obj), median(condition_peer, count)), 2.0),
            ("threads: ms until all wait", lambda count: (median(queue_behind_a_save, 2 * count), median(queue_on_a_condition, 2 * count)), None),
            ("changes queued on each of two objects: ms until their ring is refused",
             lambda count: (median(refused_ring, count, obj), median(condition_peer, 2 * count)), None),
        ]
        rows, figures = [], {}
        for title, measure, aim in kinds:
            shown = 2 if title.startswith("threads") else 1
            for count in counts:
                ours, theirs = measure(count)
                figures.setdefault(title, []).append(ours)
                rows.append((f"{int(count * shown)} {title}", ours, theirs, aim if count == max(counts) else None))
    table("waiters on one image", "Condition", rows)
    for title, _, _ in kinds:
        for (small, large), (fast, slow) in zip(zip(counts, counts[1:]), zip(figures[title], figures[title][1:])):
            growth = slow / fast if fast > 0 else float("inf")
            aim = 2.5 ** math.log2(large / small)
            print(f"{title.split(':')[0]}: N {small} -> {large}: time x{growth:.2f} for waiters x{large / small:.2f}"
                  f" ({'within' if growth <= aim else 'past'} x{aim:.2f})")


if __name__ == "__main__":
    main()
