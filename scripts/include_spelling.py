#!/usr/bin/env python3
"""Spells every include of the project's own headers one way: a public header of the engine or of its
C interface in angle brackets (<Kalvoren/App.h>, <KalvorenC/Values.h>), every other header in quotes by
its path from the include folder of the tree it lies in (ROOTS: "source/FileReader.h" in the engine,
"runtime/Wrapper.h" in the module), wherever it is included from.

Usage: scripts/include_spelling.py [--check]
Rewrites the tracked C and C++ files in place and lists what it changed; with --check it changes
nothing, and exits with 1 where an include is spelled otherwise."""
import re
import subprocess
import sys
from pathlib import Path

REPOSITORY = Path(__file__).resolve().parent.parent
# the include folders, the most specific first, and whether their headers are public
ROOTS = [("engine/include", True), ("engine/c/include", True), ("engine/c/source", False), ("engine/c/tests", False),
         ("engine/tests", False), ("engine", False), ("plugins/binding/python", False), ("samples/features", False)]
INCLUDE = re.compile(r'^([ \t]*#[ \t]*include[ \t]*)([<"])([^>"\n]+)[>"]', re.MULTILINE)

listed = subprocess.run(["git", "-C", str(REPOSITORY), "ls-files", "engine", "plugins", "samples", "benchmarks"],
                        capture_output=True, text=True, check=True).stdout.split()
sources = [name for name in listed if name.endswith((".c", ".cpp", ".h"))]
tracked = set(sources)


def named(source, bracket, name):
    """The tracked header that the include names: beside the file for quotes, else under one root."""
    if bracket == '"':
        beside = (Path(source).parent / name).as_posix()
        if ".." in Path(name).parts:
            beside = Path(REPOSITORY / beside).resolve().relative_to(REPOSITORY).as_posix()
        if beside in tracked:
            return beside
    found = {f"{root}/{name}" for root, _ in ROOTS} & tracked
    if len(found) > 1:
        sys.exit(f"{source}: {name} names more than one header: {sorted(found)}")
    return found.pop() if found else None


def spelling(header):
    root, public = next((root, public) for root, public in ROOTS if header.startswith(root + "/"))
    path = header[len(root) + 1:]
    return f"<{path}>" if public else f'"{path}"'


check = "--check" in sys.argv[1:]
changed = 0
for source in sources:
    text = (REPOSITORY / source).read_text()

    def respell(match):
        global changed
        header = named(source, match.group(2), match.group(3))
        if header is None:
            return match.group(0)
        wanted = match.group(1) + spelling(header)
        if wanted != match.group(0):
            changed += 1
            print(f"{source}: {match.group(0).strip()} -> {wanted.strip()}")
        return wanted

    def reorder(run):
        lines = run.group(0).splitlines(True)
        own = 1 if Path(lines[0].split('"')[1]).stem == Path(source).stem and not source.endswith(".h") else 0
        return "".join(lines[:own] + sorted(lines[own:]))

    before = changed
    new = INCLUDE.sub(respell, text)
    if changed != before:
        # each run of quoted includes in order again as the new paths have it, a file's own header first
        new = re.sub(r'(?:^[ \t]*#[ \t]*include[ \t]*"[^"\n]+"[^\n]*\n)+', reorder, new, flags=re.MULTILINE)
    if new != text and not check:
        (REPOSITORY / source).write_text(new)
print(f"{changed} includes {'to respell' if check else 'respelled'}", file=sys.stderr)
sys.exit(1 if check and changed else 0)
