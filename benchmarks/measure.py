"""What the loading benchmarks share: memory of one load in a fresh interpreter, timings of the two
sides run in turn, loads from several threads at once, and the table of figures against the peer.

Memory is read from /proc/self/status. The peak is VmHWM after writing 5 to /proc/self/clear_refs,
which sets it to what the process holds then: a child's ru_maxrss would start with its parent's peak.
"""
import gc
import json
import os
import statistics
import subprocess
import sys
import threading
import time


def status(field):
    """A memory field of this process's status in MB."""
    with open("/proc/self/status") as lines:
        for line in lines:
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024
    raise RuntimeError(f"no {field} in /proc/self/status")


def load_memory(load):
    """MB over what the process held before load(): the peak while it ran, what its result holds,
    and what is left once the result is freed."""
    gc.collect()
    with open("/proc/self/clear_refs", "w") as refs:
        refs.write("5")
    base = status("VmRSS")
    result = load()
    peak, held = status("VmHWM") - base, status("VmRSS") - base
    del result
    gc.collect()
    return [peak, held, status("VmRSS") - base]


def in_fresh(script, *args):
    """What script prints as JSON when run with args in a fresh interpreter that sees this one's path."""
    out = subprocess.run([sys.executable, script, *args], check=True, capture_output=True, text=True,
                         env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)))
    return json.loads(out.stdout)


MEMORY_ROWS = ("peak MB while loading", "resident MB while loaded", "resident MB once freed")
MEMORY_AIMS = (1.0, 1.0, None)


def memory_rows(script, args, runs):
    """Rows of load_memory's figures for the module and the peer (script --memory <side> *args, each
    in a fresh interpreter, in turn), medians over runs."""
    samples = {side: [] for side in ("module", "peer")}
    for _ in range(runs):
        for side, figures in samples.items():
            figures.append(in_fresh(script, "--memory", side, *args))
    return [(title, statistics.median(f[i] for f in samples["module"]), statistics.median(f[i] for f in samples["peer"]), aim)
            for i, (title, aim) in enumerate(zip(MEMORY_ROWS, MEMORY_AIMS))]


def timed(run):
    """Milliseconds of one run; its result is freed after the clock stops."""
    start = time.perf_counter()
    result = run()
    elapsed = time.perf_counter() - start
    del result
    return elapsed * 1e3


def interleaved(pairs, repetitions):
    """For each (module, peer) pair of calls, the median ms of each side over repetitions run in turn,
    after one run of each that is not timed."""
    for ours, theirs in pairs:
        timed(ours), timed(theirs)
    samples = [([], []) for _ in pairs]
    for _ in range(repetitions):
        for (ours, theirs), (ours_times, theirs_times) in zip(pairs, samples):
            ours_times.append(timed(ours))
            theirs_times.append(timed(theirs))
    return [(statistics.median(a), statistics.median(b)) for a, b in samples]


def in_threads(load, names):
    """load(name) for each name, each in a thread of its own, all at once; returns once all are done."""
    workers = [threading.Thread(target=load, args=(name,)) for name in names]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()


def table(heading, peer, rows):
    """Prints each (title, module, peer, aim) row with the ratio module / peer (below 1 is less
    memory, less time) and its aim, if any, then the rows past their aims."""
    width = max(len(heading), *(len(row[0]) for row in rows)) + 2
    print(f"{heading:<{width}}{'module':>10}{peer:>12}{'ratio':>8}{'aim':>8}")
    missed = []
    for title, ours, theirs, aim in rows:
        ratio = ours / theirs if theirs > 0 else float("inf")
        shown = f"<={aim:.2f}" if aim is not None else ""
        print(f"{title:<{width}}{ours:>10.1f}{theirs:>12.1f}{ratio:>8.2f}{shown:>8}")
        if aim is not None and ratio > aim:
            missed.append(title)
    if missed:
        print(f"past the aim: {', '.join(missed)}")
