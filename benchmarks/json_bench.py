#!/usr/bin/env python3
"""Json against Python's json module on a generated document of about 20 MB.

Usage: PYTHONPATH=<build>/python /usr/bin/python3 benchmarks/json_bench.py [megabytes] [repetitions]

Measures, in one run, with the two sides interleaved repetition by repetition and the median kept:
- memory: each side parses the text once in a fresh interpreter (Json.create against json.loads);
  printed is the memory above what that interpreter held with the text already read: the peak
  while parsing (VmHWM), the resident memory while the document lives and after it was freed;
- time: parsing the text into nodes (Json.create against json.loads), loading it from a file
  (Json.load against json.load), the text of the whole document (Json.getData against json.dumps),
  the same text written to a file (Json.save against writing json.dumps's text) and an array built of
  nodes made apart, one addChild each (against list.append of dicts). What a run built is freed
  outside the timing.
Prints the module's figure, json's and their ratio (module / json: below 1 is less memory, less
time), with the aim of each row.
"""
import json
import os
import random
import sys
import tempfile

from measure import interleaved, load_memory, memory_rows, table

WORDS = ["alpha", "beta", "gamma", "delta", "caf\u00e9", "na\u00efve", "\u65e5\u672c\u8a9e", "emoji \U0001f600",
         "tab\there", "quote\"d", "back\\slash", "line\nbreak"]
# nodes made on their own, each attached to one array: every one is a document of its own until then
ATTACHED = 20000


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


def memory_child(side, path):
    """In a fresh interpreter, with the text already read: load_memory's figures of parsing it."""
    import kalvorend as kv
    with open(path) as file:
        text = file.read()

    def parse():
        if side == "peer":
            return json.loads(text)
        document = kv.Json()
        assert document.create(text) == 1
        return document

    print(json.dumps(load_memory(parse)))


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
        memory = memory_rows(__file__, [source], max(3, repetitions // 2))
        ours_file, theirs_file = os.path.join(folder, "module.json"), os.path.join(folder, "json.json")

        def write_dumps():
            with open(theirs_file, "w", encoding="utf-8") as file:
                file.write(json.dumps(document))

        def parse():
            parsed = kv.Json()
            parsed.create(text)
            return parsed

        def attach():
            array = kv.Json(kv.Json.TypeArray)
            for item in [kv.Json("", kv.Json.TypeObject) for _ in range(ATTACHED)]:
                array.addChild(item)
            return array

        def append():
            array = []
            for item in [{} for _ in range(ATTACHED)]:
                array.append(item)
            return array

        def load():
            loaded = kv.Json()
            assert loaded.load(source) == 1
            return loaded

        def peer_load():
            with open(source, encoding="utf-8") as file:
                return json.load(file)

        times = interleaved([
            (parse, lambda: json.loads(text)),
            (load, peer_load),
            (node.getData, lambda: json.dumps(document)),
            (lambda: node.save(ours_file, True), write_dumps),
            (attach, append),
        ], repetitions)

    table("JSON", "json", memory + [
        ("parse text into nodes, ms", *times[0], 1 / 3),
        ("load a file, ms", *times[1], 1 / 3),
        ("text of the document, ms", *times[2], 1 / 2),
        ("text to a file, ms", *times[3], 1 / 2),
        (f"array of {ATTACHED} nodes made apart, ms", *times[4], None),
    ])
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--memory":
        sys.exit(memory_child(sys.argv[2], sys.argv[3]))
    sys.exit(main())
