#!/usr/bin/env python3
"""Json against Python's json module on a generated document of about 20 MB.

Usage: PYTHONPATH=<build>/python /usr/bin/python3 benchmarks/json_bench.py [megabytes] [repetitions]

Measures, in one run, with the two sides interleaved repetition by repetition and the median kept:
- memory: each side parses the text once in a fresh interpreter (Json.create against json.loads);
  printed is the resident memory above that interpreter's own baseline (taken with the text already
  read) while the document lives, and after it was freed;
- time: parsing the text into nodes (Json.create against json.loads), the text of the whole
  document (Json.getData against json.dumps) and the same text written to a file (Json.save against
  writing json.dumps's text). What a run built is freed outside the timing.
Prints the module's figure, json's and their ratio (module / json: below 1 is less memory, less
time), with the aim of each row.
"""
import gc
import json
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

WORDS = ["alpha", "beta", "gamma", "delta", "caf\u00e9", "na\u00efve", "\u65e5\u672c\u8a9e", "emoji \U0001f600",
         "tab\there", "quote\"d", "back\\slash", "line\nbreak"]


def generated(megabytes, seed=7):
    """Records of mixed objects, arrays, strings and numbers, about megabytes of text."""
    rng = random.Random(seed)
    items, size = [], 0
    while size < megabytes * 1_000_000:
        record = {
            "id": len(items),
            "name": rng.choice(WORDS) + str(len(items)),
            "score": round(rng.uniform(-1000, 1000), 4),
            "ratio": rng.random(),
            "big": rng.randrange(2**63, 2**64),
            "active": rng.random() < 0.5,
            "missing": None,
            "tags": [rng.choice(WORDS) for _ in range(rng.randint(0, 5))],
            "values": [rng.randint(-100000, 100000) for _ in range(rng.randint(0, 8))],
            "nested": {"x": rng.uniform(-1, 1), "y": [rng.random() for _ in range(3)], "label": rng.choice(WORDS)},
        }
        items.append(record)
        size += len(json.dumps(record, ensure_ascii=False)) + 1
    return {"version": 3, "items": items}


def resident():
    """Resident memory of this process in MB."""
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def memory_child(side, path):
    """In a fresh interpreter: the resident MB a parsed document adds, and what is left once it is freed."""
    import kalvorend as kv
    with open(path) as file:
        text = file.read()
    gc.collect()
    base = resident()
    if side == "module":
        document = kv.Json()
        assert document.create(text) == 1
    else:
        document = json.loads(text)
    held = resident() - base
    del document
    gc.collect()
    print(json.dumps([held, resident() - base]))


def memory(side, path):
    out = subprocess.run([sys.executable, __file__, "--memory", side, path], check=True, capture_output=True, text=True,
                         env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)))
    return json.loads(out.stdout)


def timed(run):
    """Milliseconds of one run; its result is freed after the clock stops."""
    start = time.perf_counter()
    result = run()
    elapsed = time.perf_counter() - start
    del result
    return elapsed * 1e3


def interleaved(pairs, repetitions):
    """For each (module, json) pair of calls, the median of each side over repetitions run in turn."""
    samples = [([], []) for _ in pairs]
    for _ in range(repetitions):
        for (ours, theirs), (ours_times, theirs_times) in zip(pairs, samples):
            ours_times.append(ours())
            theirs_times.append(theirs())
    return [(statistics.median(a), statistics.median(b)) for a, b in samples]


def main():
    import kalvorend as kv
    megabytes = float(sys.argv[1]) if len(sys.argv) > 1 else 20.0
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    document = generated(megabytes)
    # json's own text: ASCII, so neither side pays for converting the str
    text = json.dumps(document)
    print(f"document: {len(text) / 1e6:.1f} MB of JSON, {repetitions} interleaved repetitions, medians")
    node = kv.Json()
    node.create(text)
    assert json.loads(node.getData()) == document

    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "document.json")
        with open(source, "w") as file:
            file.write(text)
        kept, left = ([], []), ([], [])
        for _ in range(max(3, repetitions // 2)):
            for index, side in enumerate(("module", "json")):
                held, after = memory(side, source)
                kept[index].append(held)
                left[index].append(after)
        ours_file, theirs_file = os.path.join(folder, "module.json"), os.path.join(folder, "json.json")

        def write_dumps():
            with open(theirs_file, "w", encoding="utf-8") as file:
                file.write(json.dumps(document))

        def parse():
            parsed = kv.Json()
            parsed.create(text)
            return parsed

        times = interleaved([
            (lambda: timed(parse), lambda: timed(lambda: json.loads(text))),
            (lambda: timed(node.getData), lambda: timed(lambda: json.dumps(document))),
            (lambda: timed(lambda: node.save(ours_file, True)), lambda: timed(write_dumps)),
        ], repetitions)

    rows = [
        ("resident MB while parsed", statistics.median(kept[0]), statistics.median(kept[1]), 1.0),
        ("resident MB once freed", statistics.median(left[0]), statistics.median(left[1]), None),
        ("parse text into nodes, ms", *times[0], 1 / 3),
        ("text of the document, ms", *times[1], 1 / 2),
        ("text to a file, ms", *times[2], 1 / 2),
    ]
    print(f"{'JSON':<28}{'module':>10}{'json':>10}{'ratio':>8}{'aim':>8}")
    missed = []
    for title, ours, theirs, aim in rows:
        ratio = ours / theirs if theirs > 0 else float("inf")
        shown = f"<={aim:.2f}" if aim is not None else ""
        print(f"{title:<28}{ours:>10.1f}{theirs:>10.1f}{ratio:>8.2f}{shown:>8}")
        if aim is not None and ratio > aim:
            missed.append(title)
    if missed:
        print(f"past the aim: {', '.join(missed)}")
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--memory":
        sys.exit(memory_child(sys.argv[2], sys.argv[3]))
    sys.exit(main())
