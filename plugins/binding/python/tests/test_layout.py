"""Dependencies run one way: engine <- runtime <- values <- class folders <- registration. An include
that runs backwards fails here, with the file and the line, and so does a symbol that an object file
of a lower floor uses and only a higher floor defines, and an include of the project's own headers
spelled otherwise than scripts/include_spelling.py writes it."""
import collections
import os
import pathlib
import re
import subprocess
import sys

import pytest

ROOT = pathlib.Path(os.environ["KALVOREN_SOURCE_DIR"])
BINDING = ROOT / "plugins" / "binding" / "python"
CLASS_FOLDERS = {"system", "graphics", "backends", "media", "compute", "interface"}

# what each folder of the module may include from the module's own folders
ALLOWED = {
    "runtime": {"runtime"},
    "values": {"runtime", "values"},
    **{folder: {"runtime", "values"} | CLASS_FOLDERS for folder in CLASS_FOLDERS},
    "registration": {"runtime", "values", "registration"} | CLASS_FOLDERS,
}

# the engine headers the runtime leans on: its containers, handles, texts, log and scalar functions,
# no engine class and no value math
RUNTIME_ENGINE_HEADERS = {"Base.h", "Array.h", "Function.h", "Handle.h", "String.h", "Log.h", "Allocator.h", "math/Scalar.h"}

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.MULTILINE)


def includes(path):
    text = path.read_text()
    for match in INCLUDE.finditer(text):
        yield text.count("\n", 0, match.start()) + 1, match.group(1)


def sources(folder):
    return sorted(p for p in folder.rglob("*") if p.suffix in (".h", ".cpp", ".c"))


def test_the_engine_includes_nothing_of_the_module():
    module_folders = ALLOWED.keys() | {"tests"}
    wrong = [f"{path.relative_to(ROOT)}:{line}: {name}"
             for path in sources(ROOT / "engine") for line, name in includes(path)
             if name.split("/")[0] in module_folders or name == "Python.h"]
    assert wrong == []


@pytest.mark.parametrize("folder", sorted(ALLOWED))
def test_module_folders_include_only_what_stands_before_them(folder):
    wrong = []
    for path in sources(BINDING / folder):
        for line, name in includes(path):
            top = name.split("/")[0]
            if top in ALLOWED and top not in ALLOWED[folder]:
                wrong.append(f"{path.relative_to(ROOT)}:{line}: {name}")
            if folder == "runtime" and top == "Kalvoren" and name.split("/", 1)[1] not in RUNTIME_ENGINE_HEADERS:
                wrong.append(f"{path.relative_to(ROOT)}:{line}: {name}")
    assert wrong == []


def test_every_module_source_lies_in_a_known_folder():
    folders = {p.name for p in BINDING.iterdir() if p.is_dir()}
    assert folders - ALLOWED.keys() - {"tests"} == set()


# the floors, lowest first; the class folders share one
FLOORS = {"runtime": 0, "values": 1, **{folder: 2 for folder in CLASS_FOLDERS}, "registration": 3}
OBJECTS = pathlib.Path(os.environ["KALVOREN_BUILD_DIR"]) / "plugins" / "binding" / "python" / "CMakeFiles"


def object_files():
    """The module's object files by floor: the shared ones and the module's own entry steps."""
    found = []
    for target in ("kalvorend_objects.dir", "kalvorend.dir"):
        for path in sorted((OBJECTS / target).rglob("*.o")):
            source = path.relative_to(OBJECTS / target).with_suffix("")
            # an object left from a source that moved away is no part of the build
            if source.parts[0] in FLOORS and (BINDING / source).exists():
                found.append((FLOORS[source.parts[0]], path))
    return found


def symbols(path):
    """The symbols an object file defines for the linker (not weak: inline functions and template
    instances are defined wherever they are used) and those it needs from elsewhere."""
    listing = subprocess.run(["nm", "-P", str(path)], check=True, capture_output=True, text=True).stdout
    defined, needed = set(), set()
    for line in listing.splitlines():
        parts = line.split()
        if len(parts) < 2:
            continue
        name, kind = parts[0], parts[1]
        if kind in "TDBR":
            defined.add(name)
        elif kind == "U":
            needed.add(name)
    return defined, needed


def test_no_object_file_needs_a_symbol_of_a_higher_floor():
    files = object_files()
    assert {floor for floor, _ in files} == set(FLOORS.values()), "the object files are where the build puts them"
    listed = {path: symbols(path) for _, path in files}
    definers = collections.defaultdict(list)
    for floor, path in files:
        for name in listed[path][0]:
            definers[name].append((floor, path))
    wrong = []
    for floor, path in files:
        for name in sorted(listed[path][1]):
            places = definers.get(name, [])
            if places and min(place for place, _ in places) > floor:
                demangled = subprocess.run(["c++filt", name], capture_output=True, text=True).stdout.strip()
                wrong.append(f"{path.relative_to(OBJECTS)} needs {demangled} of {places[0][1].relative_to(OBJECTS)}")
    assert wrong == []


@pytest.mark.skipif(not (ROOT / ".git").exists(), reason="the script walks the files git tracks")
def test_includes_have_one_spelling():
    """Every include of the project's own headers is spelled as scripts/include_spelling.py writes it
    (its --check changes nothing); a deviation fails with the file, the include and its spelling."""
    done = subprocess.run([sys.executable, str(ROOT / "scripts" / "include_spelling.py"), "--check"],
                          capture_output=True, text=True)
    assert (done.returncode, done.stdout) == (0, ""), "\n" + done.stdout + done.stderr
