"""The class layer: the module constants, the types it adds and how a failing step ends the import."""
import os
import subprocess
import sys

import pytest

CONSTANTS = [
    ("VendorARM", 5045), ("VendorAMD", 4098), ("VendorApple", 4203), ("VendorIntel", 32902),
    ("VendorNvidia", 4318), ("VendorQualcomm", 20803),
    ("PlatformUnknown", 0), ("PlatformFusion", 1), ("PlatformVK", 5), ("PlatformAny", 11), ("PlatformNumPlatforms", 12),
    ("BindBindFlagNone", 0), ("BindBindFlagFixed", 1), ("BindBindFlagRead", 2),
    ("TableTypeTexture", 0), ("TableTypeStorage", 1), ("TableTypeNumTableTypes", 2),
    ("FormatUnknown", 0), ("FormatRGBAu8n", 17), ("FormatRGBAf32", 52), ("FormatRGBf21", 71), ("FormatBC1RGBu8n", 72),
    ("FormatASTC88RGBAf16", 121), ("FormatDf32Su8", 127), ("FormatNumFormats", 128),
]

GROUPS = ("Vendor", "Platform", "BindBindFlag", "TableType", "Format")


@pytest.mark.parametrize("name, value", CONSTANTS)
def test_constant_values(kv, name, value):
    assert type(getattr(kv, name)) is int
    assert getattr(kv, name) == value


def test_all_constants_come_before_the_types_in_order(kv):
    names = list(vars(kv))
    constants = [n for n in names if n.startswith(GROUPS) and isinstance(getattr(kv, n), int)]
    assert len(constants) == 154
    first = names.index(constants[0])
    assert names[first:first + 154] == constants
    groups = [next(g for g in GROUPS if n.startswith(g)) for n in constants]
    assert groups == sorted(groups, key=GROUPS.index)
    formats = [getattr(kv, n) for n in constants if n.startswith("Format")]
    assert formats == list(range(129))
    types = [n for n in names[first + 154:] if isinstance(getattr(kv, n), type)]
    assert "Async" in types


def test_static_only_classes_and_inherited_constants(kv_test):
    assert kv_test.ProbeStatic.twice(4) == 8 and kv_test.ProbeStatic.Answer == 42
    assert kv_test.ProbeStatic.twice(2**31 - 1) == -2  # wraps, as the engine's ints do
    assert kv_test.Probe.ModeFast == 1 and kv_test.ProbeChild.ModeFast == 1
    assert "ModeFast" not in vars(kv_test.ProbeChild)


def test_entries_of_the_base_layer_stay_first(kv_test):
    names = [n for n in vars(kv_test.Probe) if not n.startswith("__")]
    assert names[:3] == ["describe", "equalPtr", "clonePtr"]
    assert kv_test.Probe().describe() == "first"


def test_derived_tables_hold_their_own_entries_only(kv_test):
    own = [n for n in vars(kv_test.ProbeChild) if not n.startswith("__")]
    assert own[11:] == ["getChildValue"]
    assert kv_test.Probe.clonePtr(kv_test.ProbeChild(3)).value == 3


def import_failure(**switches):
    env = dict(os.environ, PYTHONPATH=os.environ["KALVOREN_FAULTY_DIR"], **switches)
    script = ("import sys\n"
              "try:\n"
              "    import kalvorend\n"
              "except Exception as error:\n"
              "    print(type(error).__name__ + ': ' + str(error))\n"
              "    sys.exit(3)\n")
    return subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True, timeout=60)


@pytest.mark.parametrize("refused, logged", [
    ("Async", "Async"),
    ("ProbePoint", "Probe::Point"),  # a record type is named by the engine's nested name
    ("ProbeChild", "ProbeChild"),
])
def test_a_type_that_cannot_be_readied_ends_the_import(refused, logged):
    result = import_failure(KALVOREN_REFUSE_TYPE=refused)
    assert result.returncode == 3
    assert result.stdout == "RuntimeError: type kalvoren.%s refused by the test build\n" % refused
    assert "pyInitAPI(): can't init %s type\n" % logged in result.stderr


@pytest.mark.parametrize("refused", ["VendorARM", "FormatRGBAu8n", "FormatNumFormats", "Async", "ProbeChild"])
def test_an_addition_that_fails_ends_the_import_without_a_log_line(refused):
    result = import_failure(KALVOREN_REFUSE_ADD=refused)
    assert result.returncode == 3
    assert result.stdout == "RuntimeError: %s refused by the test build\n" % refused
    assert "pyInitAPI" not in result.stderr and "pyCreateAPI" not in result.stderr


def test_the_test_build_imports_when_nothing_is_refused():
    env = dict(os.environ, PYTHONPATH=os.environ["KALVOREN_FAULTY_DIR"])
    result = subprocess.run([sys.executable, "-c", "import kalvorend; print(kalvorend.Probe(2).value)"],
                            env=env, capture_output=True, text=True, timeout=60)
    assert result.stdout == "2\n", result.stderr
