"""The libraries the engine loads when a call first needs one: one that cannot be loaded, or lacks a
function the engine needs, fails each call that needs it with a line in the log, and the script
goes on."""
import os
import subprocess
import sys
import zipfile

import pytest

pytestmark = pytest.mark.skipif(os.environ.get("KALVOREN_FIRST_USE") != "ON",
                                reason="the build links the libraries into the engine")

# a library, the name the log gives it, a call that needs it (the script prints its result twice),
# the call's name in the log, and its result with the library and without it
CALLS = {
    "libzip.so.4": ("libzip", "kv.Archive().open(sys.argv[1])", "Archive::open()", "1", "0"),
    "libsimdjson.so.14": ("simdjson", "kv.Json().create('[1, 2]')", "Json::create()", "1", "0"),
}

SCRIPT = """
import sys
import kalvorend as kv
try:
    for _ in range(2):
        print({call})
finally:
    print("finally")
"""


def broken_library(folder, soname, kind):
    """A copy of the library first on the search path: an empty file, or a library of the right name
    without a function."""
    path = folder / soname
    if kind == "empty":
        path.write_bytes(b"")
    else:
        source = folder / "nothing.c"
        source.write_text("int nothing_here(void) { return 0; }\n")
        subprocess.run([os.environ.get("KALVOREN_CC", "cc"), "-shared", "-fPIC", f"-Wl,-soname,{soname}", "-o", str(path),
                        str(source)], check=True)
    return folder


def run(call, library_path, archive):
    env = dict(os.environ, LD_LIBRARY_PATH=str(library_path))
    return subprocess.run([sys.executable, "-c", SCRIPT.format(call=call), str(archive)], env=env, capture_output=True,
                          text=True, timeout=120)


@pytest.fixture
def archive(tmp_path):
    path = tmp_path / "one.zip"
    with zipfile.ZipFile(path, "w") as out:
        out.writestr("a.txt", "a")
    return path


@pytest.mark.parametrize("soname", sorted(CALLS))
@pytest.mark.parametrize("kind, reason", [("empty", "file too short"), ("without functions", "undefined symbol: ")])
def test_a_library_that_cannot_be_loaded_fails_each_call_that_needs_it(tmp_path, archive, soname, kind, reason):
    library, call, function, _, fails = CALLS[soname]
    folder = tmp_path / "libraries"
    folder.mkdir()
    done = run(call, broken_library(folder, soname, kind), archive)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == [fails, fails, "finally"]
    lines = [line for line in done.stderr.splitlines() if f"can't load {library}:" in line]
    assert len(lines) == 2, done.stderr
    assert all(line.startswith(f"{function}: can't load {library}: ") and reason in line for line in lines), lines


@pytest.mark.parametrize("soname", sorted(CALLS))
def test_the_same_calls_work_with_the_library(tmp_path, archive, soname):
    _, call, _, works, _ = CALLS[soname]
    done = run(call, tmp_path, archive)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == [works, works, "finally"]
    assert "can't load" not in done.stderr
