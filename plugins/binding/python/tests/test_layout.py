"""Dependencies run one way: engine <- runtime <- values <- class folders <- registration. An include
that runs backwards fails here, with the file and the line."""
import os
import pathlib
import re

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
