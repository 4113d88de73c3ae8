"""The module entry: name, documentation, function table and failing registration steps."""
import hashlib
import os
import subprocess
import sys

import pytest


def test_name_and_documentation(kv):
    assert kv.__name__ == "kalvoren"
    assert kv.__doc__ == "Kalvoren Engine"


def test_second_import_is_the_same_module(kv):
    import kalvorend
    assert kalvorend is kv


def run_faulty_import(**switches):
    """Imports the test build of the module in a fresh interpreter with the given refusal switches."""
    script = (
        "import sys\n"
        "try:\n"
        "    import kalvorend\n"
        "    print('imported')\n"
        "except Exception as error:\n"
        "    print(type(error).__name__ + ': ' + str(error))\n"
        "print('kalvorend' in sys.modules)\n"
    )
    env = dict(os.environ, PYTHONPATH=os.environ["KALVOREN_FAULTY_DIR"], **switches)
    done = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    return done.stdout.splitlines(), done.stderr.splitlines()


def test_faulty_build_imports_without_switches():
    stdout, stderr = run_faulty_import()
    assert stdout == ["imported", "True"]
    assert not any("can't" in line for line in stderr)


@pytest.mark.parametrize("switch, name, error, log", [
    ("KALVOREN_REFUSE_TYPE", "Scalari", "type kalvoren.Scalari refused by the test build", "pyInitBase(): can't init Scalari type"),
    ("KALVOREN_REFUSE_TYPE", "Scalard", "type kalvoren.Scalard refused by the test build", "pyInitBase(): can't init Scalard type"),
    ("KALVOREN_REFUSE_ADD", "Scalarf", "Scalarf refused by the test build", "pyCreateBase(): can't add Scalarf type"),
    ("KALVOREN_REFUSE_TYPE", "Color", "type kalvoren.Color refused by the test build", "pyInitBase(): can't init Color type"),
    ("KALVOREN_REFUSE_TYPE", "CanvasStripVertex", "type kalvoren.CanvasStripVertex refused by the test build",
     "pyInitBase(): can't init CanvasStripVertex type"),
    ("KALVOREN_REFUSE_ADD", "Slice", "Slice refused by the test build", "pyCreateBase(): can't add Slice type"),
    # a refused constant ends the import without a message
    ("KALVOREN_REFUSE_ADD", "Onef32", "Onef32 refused by the test build", None),
    ("KALVOREN_REFUSE_TYPE", "BoundRectf", "type kalvoren.BoundRectf refused by the test build", "pyInitBase(): can't init BoundRectf type"),
    ("KALVOREN_REFUSE_ADD", "BoundFrustumd", "BoundFrustumd refused by the test build", "pyCreateBase(): can't add BoundFrustumd type"),
    ("KALVOREN_REFUSE_TYPE", "Matrix3x2f", "type kalvoren.Matrix3x2f refused by the test build", "pyInitMath(): can't init Matrix3x2f type"),
    ("KALVOREN_REFUSE_TYPE", "Quaterniond", "type kalvoren.Quaterniond refused by the test build", "pyInitMath(): can't init Quaterniond type"),
    ("KALVOREN_REFUSE_ADD", "Matrix4x4d", "Matrix4x4d refused by the test build", "pyCreateMath(): can't add Matrix4x4d type"),
    ("KALVOREN_REFUSE_ADD", "Pi05d", "Pi05d refused by the test build", None),
])
def test_failing_step_ends_the_import(switch, name, error, log):
    stdout, stderr = run_faulty_import(**{switch: name})
    assert stdout == ["RuntimeError: " + error, "False"]
    failures = [line for line in stderr if "can't" in line]
    assert failures == ([log] if log else [])


# the libraries the engine loads when a call first needs one, never at import
FIRST_USE = ("libssl", "libcrypto", "libzip", "libfreetype", "libpng16", "libjpeg", "liblz4", "libspirv-cross-c-shared",
             "libmeshoptimizer", "libsquish", "libastcenc", "libpugixml", "libtinyobjloader", "libsimdjson")


@pytest.mark.skipif(os.environ.get("KALVOREN_FIRST_USE") != "ON", reason="the build links the libraries into the engine")
def test_import_maps_no_library_the_engine_loads_on_first_use():
    script = (
        "import re, kalvorend as kv\n"
        "def mapped():\n"
        "    return set(re.findall(r'/(lib[\\w+-]+?)\\.so', open('/proc/self/maps').read()))\n"
        "print(sorted(mapped()))\n"
        "print(kv.Blob().getMD5(b'hello'))\n"
        "print(sorted(mapped()))\n"
    )
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    before, digest, after = done.stdout.splitlines()
    assert not [name for name in FIRST_USE if f"'{name}'" in before]
    assert digest == hashlib.md5(b"hello").hexdigest()
    assert "'libcrypto'" in after and "'libssl'" not in after
