"""What the Json and Xml suites share: the overload lines the two document classes state alike (each
suite lists them in its class's own order), the arguments that their data calls are given, and the
memory that children held past their document take."""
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
