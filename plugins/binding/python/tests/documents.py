"""What the Json and Xml suites share: the overload lines the two document classes state alike (each
suite lists them in its class's own order), the arguments that their data calls are given, and the
memory that children held past their document take."""
import math
import sys

import numpy as np

import bounded

# the lines of the stream methods, the same in both classes
STREAM_LINES = {
    "create": ["(const char* str, size_t size, bool owner) -> bool", "(const String str, size_t size, bool owner) -> bool"],
    "load": ["(const char* name) -> bool", "(const String name) -> bool", "(Stream stream) -> bool"],
    "save": ["(const char* name, bool compact) -> bool", "(const String name, bool compact) -> bool",
             "(Stream stream, bool compact) -> bool"],
}

# setData: one value
SET_FLOAT_LINES = ["(float32_t value, uint32_t digits, bool compact, bool exponent) -> void",
                   "(float64_t value, uint32_t digits, bool compact, bool exponent) -> void"]
SET_INTEGER_LINES = ["(int32_t value, uint32_t radix) -> void", "(uint32_t value, uint32_t radix) -> void",
                     "(uint64_t value, uint32_t radix) -> void"]
SET_TEXT_LINES = ["(bool value) -> void", "(const char* value) -> void", "(const String value) -> void"]

# getData and getAttribute: a named value with its default
GET_NAMED_INTEGER_LINES = ["(const char* name, int32_t value, uint32_t radix) -> int32_t",
                           "(const char* name, uint32_t value, uint32_t radix) -> uint32_t",
                           "(const char* name, uint64_t value, uint32_t radix) -> uint64_t"]
GET_NAMED_BOOL = "(const char* name, bool value) -> bool"
GET_NAMED_FLOAT_LINES = ["(const char* name, float32_t value) -> float32_t", "(const char* name, float64_t value) -> float64_t"]
GET_NAMED_STRING = "(const char* name, const String value) -> String"

# getData: values into memory, and the data itself
GET_INTEGERS_LINES = ["(int32_t* values, uint32_t size, uint32_t radix) -> uint32_t",
                      "(uint32_t* values, uint32_t size, uint32_t radix) -> uint32_t"]
GET_VALUES_LINES = ["(String* values, uint32_t size) -> uint32_t", "(float32_t* values, uint32_t size) -> uint32_t",
                    "(float64_t* values, uint32_t size) -> uint32_t", "(void) -> String"]


# Numbers that a script gives setData and setAttribute, each kept as the double it is: past a float32's
# range, below its smallest, between its integers (an int past 2**53 is its nearest double), with more
# digits than it holds, the largest and smallest doubles, and values that a float32 holds exactly
NUMBERS = [1e300, 1e-300, 2**53 + 1, 16777217.0, 0.1, -0.0, 1.5, True, False, sys.float_info.max, -sys.float_info.max,
           sys.float_info.min, 5e-324]
# the digits, compact and exponent given after the number: none (6, 1 and 1), 17 digits (every double is
# written so that it reads back as itself), none, and fixed notation with and without its trailing zeros
NUMBER_FORMS = [(), (17,), (17, 0, 1), (0,), (3, 0, 0), (3, 1, 0)]


def number_calls(value, form):
    """The ways a script gives a number with a form: by keyword, and a float also by position (an int
    with an int after it is an address and a count)."""
    calls = [given(value, **dict(zip(("digits", "compact", "exponent"), form)))]
    if isinstance(value, float):
        calls.append(given(value, *form))
    return calls


def number_text(value, digits=6, compact=1, exponent=1):
    """A number's text as setData and setAttribute write it: C's %g of the double with that many
    significant digits, or %f with that many after the point and, where compact, its trailing zeros
    dropped. Python's % formatting follows the same rule. A number that its digits would round past the
    largest double is written as repr writes it, in the fewest digits that read back as itself."""
    if exponent:
        text = "%.*g" % (digits, value)
        return repr(float(value)) if math.isinf(float(text)) else text
    text = "%.*f" % (digits, value)
    return text.rstrip("0").rstrip(".") if compact and "." in text else text


def held_as_float32(value):
    """Whether a float32 holds the number's double exactly: the text of such a number is what the float32
    form writes."""
    with np.errstate(over="ignore"):
        return float(np.float32(float(value))) == float(value)


def same_double(a, b):
    """The same double, the sign of a zero too."""
    return a == b and math.copysign(1, a) == math.copysign(1, b)


# the deepest nesting that a load of either class takes (MaxDepth of the engine's Xml and Json)
MAX_DEPTH = 1024


def stream_bytes(blob):
    out = bytearray(blob.size)
    blob.seek(0)
    blob.read(out)
    return bytes(out)


def check_saved_as_deep_as_loaded(kv, tmp_path, journal, node, saved, line):
    """A save of the node, to a file and to a stream, compact and indented, succeeds where a load takes
    its text, which then loads back as it was written; else it fails with its line in the log and writes
    nothing: the file that was there stays, the stream gets no byte."""
    name = tmp_path / "deep"
    for compact in (0, 1):
        name.write_text("kept")
        journal.clear()
        blob = kv.Blob()
        assert (node.save(str(name), compact), node.save(blob, compact)) == (saved, saved)
        if not saved:
            assert name.read_text() == "kept" and blob.size == 0
            assert sum(line in entry for entry in journal.entries()) == 2, journal.entries()[-2:]
            continue
        text = name.read_bytes()
        assert stream_bytes(blob) == text
        loaded = type(node)()
        again = kv.Blob()
        assert loaded.load(str(name)) == 1 and loaded.save(again, compact) == 1 and stream_bytes(again) == text


def address(array):
    return array.ctypes.data


class Texts(list):
    """A text list of a list's subclass."""


def given(*args, **kwargs):
    return args, kwargs


# A script holds every child of a large document (of its text given to create, or its file given to
# load), or of the node at a path in it, and lets the document go.
HELD_CHILDREN = """
name, form, file, path = sys.argv[1:5]
document = getattr(kv, name)()
if form == "create":
    with open(file) as text:
        assert document.create(text.read()) == 1
else:
    assert document.load(file) == 1
loaded = state()
reset_peak()
items = (document.getChild(path) if path else document).getChildren()
del document
after = state()
samples = [str(items[i].getData()) for i in (0, len(items) // 2, len(items) - 1)]
print(json.dumps({"count": len(items), "samples": samples, "peak": after["peak"] - loaded["resident"]}))
"""


def check_held_children(tmp_path, name, form, text, path, count, samples):
    """Children held past their document keep their values, and while the document goes each costs at
    most 1 KB (its nodes, its text, its engine and script objects); a child process with little room to
    spare runs the script."""
    file = tmp_path / "document"
    file.write_text(text)
    result = bounded.run(HELD_CHILDREN, name, form, file, path)
    assert result["count"] == count and result["samples"] == samples
    if not bounded.sanitized():
        assert result["peak"] < count * 1024
