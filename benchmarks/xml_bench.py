#!/usr/bin/env python3
"""Xml against xml.etree.ElementTree on a generated document of about 20 MB.

Usage: PYTHONPATH=<build>/python /usr/bin/python3 benchmarks/xml_bench.py [megabytes] [repetitions]

Measures, in one run, with the two sides interleaved repetition by repetition and the median kept:
parsing the text into elements (Xml.create) against ElementTree.fromstring, the text of the whole
document in memory (Xml.save to a Blob) against ElementTree.tostring, and the same text written to
a file (Xml.save) against ElementTree.tostring written to a file, and an element built of elements
made apart, one addChild each (against Element.append). What a run built is freed outside the timing. Prints milliseconds for both, their ratio (module / etree: below 1 is faster) and the
aim of each row.
"""
import os
import random
import sys
import tempfile
import xml.etree.ElementTree as ET

import kalvorend as kv
from measure import interleaved, table

# elements made on their own, each attached to one element: every one is a document of its own until then
ATTACHED = 20000
WORDS = ["alpha", "beta", "gamma", "delta", "caf\u00e9", "\u65e5\u672c", "a<b", "x & y", "quote\"d", "tab\there"]


def generated(megabytes, seed=11):
    """Items with attributes, text, number lists and nested elements, about megabytes of text."""
    rng = random.Random(seed)
    root = ET.Element("catalog", {"version": "3"})
    size = 0
    while size < megabytes * 1_000_000:
        item = ET.SubElement(root, "item", {"id": str(len(root)), "kind": rng.choice(WORDS),
                                             "score": "%.4f" % rng.uniform(-1000, 1000)})
        ET.SubElement(item, "name").text = rng.choice(WORDS) + str(len(root))
        ET.SubElement(item, "values").text = " ".join(str(rng.randint(-100000, 100000)) for _ in range(rng.randint(1, 8)))
        tags = ET.SubElement(item, "tags")
        for _ in range(rng.randint(0, 4)):
            ET.SubElement(tags, "tag", {"weight": "%.3f" % rng.random()}).text = rng.choice(WORDS)
        ET.SubElement(item, "empty")
        size += len(ET.tostring(item))
    return root


def main():
    megabytes = float(sys.argv[1]) if len(sys.argv) > 1 else 20.0
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    # ElementTree's own text: ASCII, so neither side pays for converting the str
    text = ET.tostring(generated(megabytes)).decode("ascii")
    print(f"document: {len(text) / 1e6:.1f} MB of XML, {repetitions} interleaved repetitions, medians")
    tree = ET.fromstring(text)
    node = kv.Xml()
    node.create(text)

    def parse():
        parsed = kv.Xml()
        parsed.create(text)
        return parsed

    with tempfile.TemporaryDirectory() as folder:
        ours_file, theirs_file = os.path.join(folder, "module.xml"), os.path.join(folder, "etree.xml")

        def write_tostring():
            with open(theirs_file, "wb") as file:
                file.write(ET.tostring(tree))

        def save_blob():
            blob = kv.Blob()
            node.save(blob, True)
            return blob

        def attach():
            element = kv.Xml("list")
            for item in [kv.Xml("item") for _ in range(ATTACHED)]:
                element.addChild(item)
            return element

        def append():
            element = ET.Element("list")
            for item in [ET.Element("item") for _ in range(ATTACHED)]:
                element.append(item)
            return element

        times = interleaved([
            (parse, lambda: ET.fromstring(text)),
            (save_blob, lambda: ET.tostring(tree)),
            (lambda: node.save(ours_file, True), write_tostring),
            (attach, append),
        ], repetitions)
        assert ET.tostring(ET.parse(ours_file).getroot()) == ET.tostring(tree)
    table("XML", "etree", [
        ("parse text into elements, ms", *times[0], 1 / 3),
        ("text in memory, ms", *times[1], 1 / 2),
        ("text to a file, ms", *times[2], 1 / 2),
        (f"element of {ATTACHED} elements made apart, ms", *times[3], None),
    ])
    return 0


if __name__ == "__main__":
    sys.exit(main())
