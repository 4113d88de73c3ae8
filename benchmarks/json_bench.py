#!/usr/bin/env python3
"""Json against Python's json module on a generated document of about 20 MB.

Usage: PYTHONPATH=<build>/python /usr/bin/python3 benchmarks/json_bench.py [megabytes]

Measures, in one run: parsing the text into nodes (Json.create) against json.loads, and the text of
the whole document (Json.getData) against json.dumps, then the same text written to a file
(Json.save) against writing json.dumps's text. Each side runs several times and keeps its best;
what a run built is freed outside the timing. Prints milliseconds for both and how many times
faster the module is.
"""
import json
import os
import random
import sys
import tempfile
import time

import kalvorend as kv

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


def best(run, repeat=5):
    """The shortest of repeat runs in milliseconds; the result of a run lives until the next one has been timed."""
    times, kept = [], None
    for _ in range(repeat):
        start = time.perf_counter()
        result = run()
        times.append(time.perf_counter() - start)
        kept = result  # the previous result is freed here, outside the timing
    del kept
    return min(times) * 1e3


def table(heading, peer, rows, targets):
    """Prints each (title, module ms, peer ms) row with the ratio against its target."""
    width = max(len(heading), *(len(title) for title, _, _ in rows)) + 2
    print(f"{heading:<{width}}{'module ms':>11}{peer + ' ms':>14}{'faster':>9}{'aim':>7}")
    missed = []
    for (title, ours, theirs), target in zip(rows, targets):
        ratio = theirs / ours
        print(f"{title:<{width}}{ours:>11.1f}{theirs:>14.1f}{ratio:>8.1f}x{target:>6.0f}x")
        if ratio < target:
            missed.append(title)
    if missed:
        print(f"below the aim: {', '.join(missed)}")


def main():
    megabytes = float(sys.argv[1]) if len(sys.argv) > 1 else 20.0
    document = generated(megabytes)
    # json's own text: ASCII, so neither side pays for converting the str
    text = json.dumps(document)
    print(f"document: {len(text) / 1e6:.1f} MB of JSON")
    node = kv.Json()
    node.create(text)
    assert json.loads(node.getData()) == document

    def parse():
        parsed = kv.Json()
        parsed.create(text)
        return parsed

    with tempfile.TemporaryDirectory() as folder:
        ours_file, theirs_file = os.path.join(folder, "module.json"), os.path.join(folder, "json.json")

        def write_dumps():
            with open(theirs_file, "w", encoding="utf-8") as file:
                file.write(json.dumps(document))

        rows = [
            ("parse text into nodes", best(parse), best(lambda: json.loads(text))),
            ("text of the document", best(node.getData), best(lambda: json.dumps(document))),
            ("text to a file", best(lambda: node.save(ours_file, True)), best(write_dumps)),
        ]
    table("JSON", "json", rows, [3.0, 2.0, 2.0])
    return 0


if __name__ == "__main__":
    sys.exit(main())
