"""kalvoren.Json: the document tree, its overload lines, values and texts, with Python's json as the oracle."""
import ctypes
import json
import math
import os
import random

import numpy as np
import pytest

import documents
import exported
from documents import (GET_INTEGERS_LINES, GET_NAMED_BOOL, GET_NAMED_FLOAT_LINES, GET_NAMED_INTEGER_LINES, GET_NAMED_STRING,
                       GET_VALUES_LINES, SET_FLOAT_LINES, SET_INTEGER_LINES, SET_TEXT_LINES, STREAM_LINES, Texts, address, given)
from exported import POINTER_METHODS, unknown_arguments

# name and flag code, in registration order
METHODS = [
    ("clear", "n"), ("create", "a"), ("load", "a"), ("save", "a"), ("getRoot", "n"), ("setParent", "a"),
    ("getParent", "n"), ("addChild", "a"), ("removeChild", "a"), ("releaseChildren", "n"), ("findChild", "a"),
    ("isChild", "a"), ("getChild", "a"), ("getNumChildren", "n"), ("getChildren", "n"), ("getPathName", "n"),
    ("setName", "a"), ("getName", "n"), ("setType", "a"), ("getType", "n"), ("getTypeName", "a"),
    ("isUnknown", "n"), ("isNull", "n"), ("isBool", "n"), ("isNumber", "n"), ("isString", "n"), ("isObject", "n"),
    ("isArray", "n"), ("setData", "a"), ("getData", "a"), ("getDataBool", "n"), ("getDatai32", "a"),
    ("getDatau32", "a"), ("getDatau64", "a"), ("getDataf32", "n"), ("getDataf64", "n"), ("getNumber", "n"),
    ("getString", "n"),
]
PROPERTIES = ["root", "parent", "num_children", "path_name", "name", "type", "data", "data_bool", "datai32",
              "datau32", "datau64", "dataf32", "dataf64", "number", "string"]
TYPES = [("TypeUnknown", 0), ("TypeNull", 1), ("TypeBool", 2), ("TypeNumber", 3), ("TypeString", 4),
         ("TypeObject", 5), ("TypeArray", 6), ("NumTypes", 7)]

SAMPLE = ('{"i": -7, "big": 1e20, "u": 18446744073709551615, "f": 2.75, "hex": "ff", "s": "12.5", "t": true, '
          '"n": null, "o": {"x": 1}, "a": [1, "2", 3.5, true]}')


def unknown(head, lines):
    return unknown_arguments(head, *lines)


CONSTRUCTOR_LINES = ["(void)", "(Json.Type type)", "(const char* name, Json.Type type)",
                     "(const String name, Json.Type type)", "(Json* parent, const char* name, Json.Type type)",
                     "(Json* parent, const String name, Json.Type type)"]
SET_DATA_LINES = [
    "(const float32_t* values, uint32_t size, uint32_t digits, bool compact, bool exponent) -> void",
    "(const float64_t* values, uint32_t size, uint32_t digits, bool compact, bool exponent) -> void",
    *SET_FLOAT_LINES,
    "(const int32_t* values, uint32_t size, uint32_t radix) -> void",
    "(const uint32_t* values, uint32_t size, uint32_t radix) -> void",
    *SET_INTEGER_LINES,
    "(const char** values, uint32_t size) -> void",
    "(const String* values, uint32_t size) -> void",
    *SET_TEXT_LINES,
]
GET_DATA_LINES = [*GET_NAMED_INTEGER_LINES, *GET_INTEGERS_LINES, GET_NAMED_BOOL, *GET_NAMED_FLOAT_LINES, GET_NAMED_STRING,
                  *GET_VALUES_LINES]
METHOD_LINES = {
    **STREAM_LINES,
    "setParent": ["(Json parent, bool check) -> uint32_t"],
    "addChild": ["(const char* name, Json.Type type, bool check) -> Json", "(Json child, bool check) -> uint32_t"],
    "removeChild": ["(Json child) -> bool"],
    "findChild": ["(const char* name) -> uint32_t"],
    "isChild": ["(const char* name) -> bool"],
    "getChild": ["(const char* name) -> const Json", "(const char* name) -> Json", "(uint32_t index) -> const Json",
                 "(uint32_t index) -> Json"],
    "setName": ["(const char* name) -> void", "(const String name) -> void"],
    "setType": ["(Json.Type type) -> void"],
    "getTypeName": ["(Json.Type type) -> const char*", "(void) -> const char*"],
    "setData": SET_DATA_LINES,
    "getData": GET_DATA_LINES,
    "getDatai32": ["(uint32_t radix) -> int32_t"],
    "getDatau32": ["(uint32_t radix) -> uint32_t"],
    "getDatau64": ["(uint32_t radix) -> uint64_t"],
}


@pytest.fixture
def sample(kv):
    node = kv.Json()
    assert node.create(SAMPLE) == 1
    return node


def text(node):
    """The document of a node, read back by json: a scalar's getData is its bare value, so it goes in an array."""
    holder = type(node)(type(node).TypeArray)
    holder.addChild(node.clonePtr())
    return json.loads(holder.getData())[0]


def test_method_property_and_constant_tables(kv):
    """The protocol suite checks the type itself (flags, text, truth, read-only properties)."""
    Json = kv.Json
    own = [name for name in vars(Json) if not name.startswith("__")]
    assert own == POINTER_METHODS + [name for name, _ in METHODS] + PROPERTIES + [name for name, _ in TYPES]
    assert [(name, getattr(Json, name)) for name, _ in TYPES] == TYPES
    exported.check_method_table(Json, METHODS)


@pytest.mark.parametrize("make, name, type_", [
    (lambda kv: kv.Json(), "", 0),
    (lambda kv: kv.Json(kv.Json.TypeObject), "", 5),
    (lambda kv: kv.Json(-1 & 0xffffffff), "", 0),  # a type past the last is no type
    (lambda kv: kv.Json(type=5), "", 0),           # keywords alone take the "(void)" line
    (lambda kv: kv.Json("n"), "n", 0),
    (lambda kv: kv.Json("n", 6), "n", 6),
    (lambda kv: kv.Json(kv.String("s"), type=4), "s", 4),
])
def test_constructors(kv, make, name, type_):
    node = make(kv)
    assert (node.getName(), node.getType(), bool(node)) == (name, type_, True)


def test_constructors_with_a_parent(kv):
    parent = kv.Json(kv.Json.TypeObject)
    first = kv.Json(parent, "first", kv.Json.TypeArray)
    second = kv.Json(parent, kv.String("second"))
    assert parent.num_children == 2
    assert first.parent.equalPtr(parent) and second.getParent().equalPtr(parent)
    assert json.loads(parent.data) == {"first": [], "second": None}


@pytest.mark.parametrize("args", [(1.5,), ("n", "x"), (None, "x"), ("n", 1, 2), (1, 2)])
def test_constructor_refusals(kv, args):
    with pytest.raises(TypeError) as error:
        kv.Json(*args)
    assert str(error.value) == unknown("Json::Json", CONSTRUCTOR_LINES)


@pytest.mark.parametrize("seed", range(4))
def test_documents_round_trip_against_json(kv, tmp_path, seed):
    rng = random.Random(seed)
    words = ["", "plain", "caf\u00e9", "\u65e5\u672c", "\U0001f600", "\"quoted\"", "back\\slash", "a/b",
             "\x00\x01\x1f", "line\nbreak\ttab", "\u2028\u2029", "\ufffd"]

    def value(depth):
        kind = rng.randrange(8 if depth < 6 else 5)
        if kind == 0:
            return rng.choice([None, True, False])
        if kind == 1:
            return rng.choice([0, -1, 2**63 - 1, -2**63, 2**64 - 1, rng.randint(-10**12, 10**12)])
        if kind == 2:
            return rng.choice([0.1, -0.0, 5e-324, 1.7976931348623157e308, 1e22, rng.uniform(-1e6, 1e6), 2.5])
        if kind in (3, 4):
            return rng.choice(words) + rng.choice(words)
        if kind in (5, 6):
            return {rng.choice(words) + str(i): value(depth + 1) for i in range(rng.randint(0, 5))}
        return [value(depth + 1) for _ in range(rng.randint(0, 5))]

    original = json.dumps([value(0) for _ in range(30)], ensure_ascii=bool(seed % 2))
    node = kv.Json()
    assert node.create(original) == 1
    expected = json.loads(original)
    assert text(node) == expected
    assert node.getData().isascii()
    for compact in (0, 1):
        name = str(tmp_path / f"document{compact}.json")
        assert node.save(name, compact) == 1
        with open(name, encoding="ascii") as file:
            assert json.load(file) == expected
        loaded = kv.Json()
        assert loaded.load(kv.String(name)) == 1 and text(loaded) == expected


@pytest.mark.parametrize("document", [
    "{}", "[]", "null", "true", "0", "-1.5e-300", '"text"', '{"k": 1, "k": 2}',
    '["\\u0000\\u001f\\"\\\\\\/\\b\\f\\n\\r\\t", "\\ud83d\\ude00", "\u00e9\U0001f600"]',
    "[9223372036854775807, -9223372036854775808, 18446744073709551615, 123456789.123456789, 1e22, -0.0]",
    "[" * 500 + "]" * 500,
])
def test_edge_documents_round_trip(kv, document):
    node = kv.Json()
    assert node.create(document) == 1
    assert text(node) == json.loads(document)


def sized_text(size):
    """An array of one string whose text is size characters."""
    return '["' + "a" * (size - 4) + '"]'


def large_text(items):
    """A document of items objects in the form the engine writes, about 70 bytes each."""
    return "[" + ",".join('{"id":%d,"name":"caf\\u00e9\\n%d","ratio":%d.5,"tags":[true,null,-%d]}' % (i, i, i, i + 1)
                          for i in range(items)) + "]"


LARGE = large_text(100000)
# (document, the text that getData and data give of it): containers in the compact form, scalars as their bare
# value; texts around the 64 KB blocks the engine writes in, and of megabytes
DATA_TEXTS = [
    ("{}", "{}"),
    ("[]", "[]"),
    ('[[], {}, [[]], {"": {}}]', '[[],{},[[]],{"":{}}]'),
    ('{"a": {"b": {"c": [1, [2, [3]]]}}}', '{"a":{"b":{"c":[1,[2,[3]]]}}}'),
    ('["\\"\\\\\\/\\b\\f\\n\\r\\t\\u0000\\u001f\x7f "]', '["\\"\\\\/\\b\\f\\n\\r\\t\\u0000\\u001f\x7f "]'),
    ('["caf\u00e9", "\u65e5\u672c", "\U0001f600", "\u2028"]', '["caf\\u00e9","\\u65e5\\u672c","\\ud83d\\ude00","\\u2028"]'),
    ('{"k\\u00e9y\\n": "v"}', '{"k\\u00e9y\\n":"v"}'),
    ("[0, -1, 9223372036854775807, -9223372036854775808, 18446744073709551615, 1.0, -0.0, 0.1, 1e300, 5e-324, "
     "1.7976931348623157e308, 0.0025, 0.00001, 123456789.0, 1e22, 100000.0]",
     "[0,-1,9223372036854775807,-9223372036854775808,18446744073709551615,1.0,-0.0,0.1,1e+300,5e-324,"
     "1.7976931348623157e+308,0.0025,1e-05,123456789.0,1e+22,1e+05]"),
    ('"text"', "text"),
    ('"caf\\u00e9 \\ud83d\\ude00"', "caf\u00e9 \U0001f600"),
    ('"a\\u0000b"', "a\x00b"),
    ('""', ""),
    ("5", "5"),
    ("-2.5", "-2.5"),
    ("true", "true"),
    ("null", "null"),
    *[(sized_text(size), sized_text(size)) for size in (65535, 65536, 65537)],
    (LARGE, LARGE),
]


@pytest.mark.parametrize("document, expected", DATA_TEXTS, ids=[str(i) for i in range(len(DATA_TEXTS))])
def test_data_text_of_documents(kv, document, expected):
    node = kv.Json()
    assert node.create(document) == 1
    assert node.getData() == expected and node.data == expected


def test_data_text_of_a_string_that_is_no_utf8(kv):
    node = kv.Json()
    node.setData(kv.String(3, 255))
    with pytest.raises(UnicodeDecodeError):
        node.getData()
    holder = kv.Json(kv.Json.TypeArray)
    holder.addChild(node)
    assert holder.getData() == '["\\ufffd\\ufffd\\ufffd"]'


def test_numbers_keep_their_kind(kv):
    node = kv.Json()
    node.create("[1, 1.0, -0.0, 1e3, 18446744073709551615]")
    assert [child.getNumber() for child in node.getChildren()] == ["1", "1.0", "-0.0", "1000.0", "18446744073709551615"]
    assert [type(item) for item in text(node)] == [int, float, float, float, int]


def test_malformed_documents_leave_the_node(kv, journal):
    deep = "[" * 10000 + "]" * 10000
    cases = ["", "{", '{"a" 1}', "[1,]", "[1 2]", "[1] x", "nul", "NaN", "Infinity", "[01]", "[1e400]",
             "[123456789012345678901234567890]", "[18446744073709551616]", '["\\x"]', '["\\ud800"]', '["\\udc00"]',
             '["tab\there"]', "[1] // no comments", deep, "{" * 5000]
    node = kv.Json()
    node.create('{"kept": [1, 2]}')
    for case in cases:
        journal.clear()
        assert node.create(case) == 0, case[:40]
        assert text(node) == {"kept": [1, 2]}
        assert any(entry.startswith("Log::printf(1, Json::create(): ") for entry in journal.entries()), case[:40]
    invalid = kv.String(3, 255)  # bytes that are no UTF-8
    assert node.create(invalid) == 0 and text(node) == {"kept": [1, 2]}


def test_create_sizes_are_limited_to_the_text(kv, journal):
    node = kv.Json()
    assert node.create("[1, 2] and more", 6) == 1 and text(node) == [1, 2]
    assert node.create("[3]", 1000) == 1 and text(node) == [3]
    assert node.create(kv.String("[4]"), 1000, 1) == 1 and text(node) == [4]
    assert node.create("[5]", -1) == 1 and text(node) == [5]
    assert node.create(str="[6]", owner=1) == 1
    creates = [entry for entry in journal.entries() if entry.startswith("Json::create(")]
    assert creates == ["Json::create(6, 0)", "Json::create(3, 0)", "Json::create(3, 1)", "Json::create(3, 0)",
                       "Json::create(0, 1)"]


# (call, result) on the sample document
CALLS = [
    (lambda n: n.getData("i", 0), -7),
    (lambda n: n.getData("big", 0), 2**31 - 1),
    (lambda n: n.getData("i", 2**31), 0),           # line 2: an unsigned default reads unsigned
    (lambda n: n.getData("u", 2**31), 2**32 - 1),
    (lambda n: n.getData("hex", 0, 16), 255),
    (lambda n: n.getData("hex", 0, radix=36), 555),
    (lambda n: n.getData("missing", 7), 7),
    (lambda n: n.getData("t", 0), 1),
    (lambda n: n.getData("f", 1.5), 2.75),          # line 7: a float default reads a float
    (lambda n: n.getData("missing", 1.5), 1.5),
    (lambda n: n.getData("s"), "12.5"),
    (lambda n: n.getData("o"), '{"x":1}'),
    (lambda n: n.getData("a/1"), "2"),
    (lambda n: n.getData("missing"), ""),
    (lambda n: n.getData("missing", "dflt"), "dflt"),
    (lambda n: n.getData("n", "dflt"), "null"),
    (lambda n: n.getData(name="missing", value="d"), "d"),
    (lambda n: n.getChild("a").getData(), '[1,"2",3.5,true]'),
    (lambda n: n.getChild("s").getData(foo=1), "12.5"),  # keywords alone take "(void)"
    (lambda n: n.getChild("i").getDataBool(), 1),
    (lambda n: n.getChild("n").getDataBool(), 0),
    (lambda n: n.getChild("big").getDatai32(), 2**31 - 1),
    (lambda n: n.getChild("big").getDatau64(), 2**64 - 1),
    (lambda n: n.getChild("hex").getDatau32(16), 255),
    (lambda n: n.getChild("hex").getDatau32(radix=10), 0),
    (lambda n: n.getChild("f").getDataf32(), 2.75),
    (lambda n: n.getChild("s").getDataf64(), 12.5),
    (lambda n: n.getChild("f").getNumber(), "2.75"),
    (lambda n: n.getChild("s").getNumber(), ""),
    (lambda n: n.getChild("s").getString(), "12.5"),
    (lambda n: n.getChild("f").getString(), ""),
    (lambda n: (n.getChild("u").datau64, n.getChild("u").datau32, n.getChild("i").datai32), (2**64 - 1, 2**32 - 1, -7)),
    (lambda n: (n.getChild("f").dataf32, n.getChild("f").dataf64, n.getChild("t").data_bool), (2.75, 2.75, 1)),
    (lambda n: (n.getChild("f").number, n.getChild("hex").string, n.getChild("o").type), ("2.75", "ff", 5)),
    (lambda n: (n.getChild("o/x").path_name, n.getChild("o/x").name, n.num_children), ("/o/x", "x", 10)),
    (lambda n: n.getChild("o/x").root.equalPtr(n), True),
    (lambda n: n.getChild("a/3").parent.getName(), "a"),
    (lambda n: n.findChild("t"), 6),
    (lambda n: n.findChild("o/x"), 2**32 - 1),
    (lambda n: n.isChild("o"), 1),
    (lambda n: n.isChild("missing"), 0),
    (lambda n: n.getChild(9).getName(), "a"),
    (lambda n: bool(n.getChild(10)), False),
    (lambda n: bool(n.getChild("missing")), False),
    (lambda n: [c.getName() for c in n.getChild("o").getChildren()], ["x"]),
    (lambda n: n.getChild("o/x").getChildren(), ()),
    (lambda n: (n.getType(), n.getTypeName(), n.getTypeName(6), n.getTypeName(99)), (5, "object", "array", "")),
    (lambda n: [n.getChild(i).getTypeName() for i in range(10)],
     ["number", "number", "number", "number", "string", "string", "bool", "null", "object", "array"]),
    (lambda n: n.getPathName(), "/"),
    (lambda n: n.getRoot().equalPtr(n), True),
    (lambda n: bool(n.getParent()), False),
]


@pytest.mark.parametrize("call, result", CALLS)
def test_calls(sample, call, result):
    got = call(sample)
    assert got == result and type(got) is type(result)


@pytest.mark.parametrize("predicate, type_", [("isUnknown", 0), ("isNull", 1), ("isBool", 2), ("isNumber", 3),
                                               ("isString", 4), ("isObject", 5), ("isArray", 6)])
def test_type_predicates_follow_the_type(kv, predicate, type_):
    for node_type in range(7):
        node = kv.Json(node_type)
        assert getattr(node, predicate)() == (1 if node_type == type_ else 0)


def test_set_type(kv):
    node = kv.Json()
    node.create('"12.5"')
    node.setType(kv.Json.TypeNumber)
    assert node.getType() == 3 and node.getNumber() == "12.5"
    node.setType(99)
    assert node.getType() == 3
    node.setType(type=kv.Json.TypeArray)
    assert node.getData() == "[]"


# (what setData is given, the node's type and value text afterwards): the line a call takes shows
NUMBER, STRING, ARRAY = 3, 4, 6
SET_DATA = [
    (lambda kv, a: given(5), (NUMBER, "5")),                          # line 3: a single number is a float
    (lambda kv, a: given(True), (NUMBER, "1")),
    (lambda kv, a: given(1.25), (NUMBER, "1.25")),
    (lambda kv, a: given(1.0 / 3), (NUMBER, "0.333333")),
    (lambda kv, a: given(2.5, 3, 0, 0), (NUMBER, "2.500")),
    (lambda kv, a: given(float("nan")), (1, "null")),
    (lambda kv, a: given(value=255, radix=16), (STRING, "ff")),        # line 7 by keyword
    (lambda kv, a: given(-5, radix=2), (STRING, "-101")),
    (lambda kv, a: given(2**31, radix=10), (NUMBER, "2147483648")),    # line 8: outside the int32 range
    (lambda kv, a: given(2**32 + 5, radix=10), (NUMBER, "5")),         # reduced modulo 2^32
    (lambda kv, a: given(address(a["floats"]), 3), (ARRAY, "[1.5,-2,0.25]")),  # line 1: two ints are an address and a size
    (lambda kv, a: given(address(a["floats"]), 2, 3, 0, 0), (ARRAY, "[1.500,-2.000]")),
    (lambda kv, a: given(values=address(a["ints"]), size=3, radix=10), (ARRAY, "[1,-2,3]")),  # line 5
    (lambda kv, a: given(values=address(a["ints"]), size=2, radix=16), (ARRAY, '["1","-2"]')),
    (lambda kv, a: given(["a", "b"], 2), (ARRAY, '["a","b"]')),       # line 10
    (lambda kv, a: given(("a", "b", "c"), 10), (ARRAY, '["a","b","c"]')),  # a size past the items is limited to them
    (lambda kv, a: given(Texts(["x"]), 1), (ARRAY, '["x"]')),
    (lambda kv, a: given("not a list", 3), (ARRAY, "[]")),
    (lambda kv, a: given("text"), (STRING, "text")),                  # line 13
    (lambda kv, a: given(kv.String("s\u00e9")), (STRING, "s\u00e9")),  # line 14
]


@pytest.mark.parametrize("make, result", SET_DATA)
def test_set_data_lines(kv, arrays, make, result):
    args, kwargs = make(kv, arrays)
    node = kv.Json()
    node.create('{"old": 1}')
    assert node.setData(*args, **kwargs) is None
    assert (node.getType(), node.getData()) == result


@pytest.mark.parametrize("args, error, text", [
    ((["a", 1], 2), TypeError, "bad argument type for built-in operation"),
    (("bad\ud800",), TypeError, unknown("Json::setData", SET_DATA_LINES)),
])
def test_set_data_refusals_change_nothing(kv, args, error, text):
    node = kv.Json()
    node.create('{"old": 1}')
    with pytest.raises(error) as raised:
        node.setData(*args)
    assert str(raised.value) == text
    assert node.getData() == '{"old":1}'


def test_get_data_into_memory_and_strings(kv, sample, arrays):
    out = arrays["out"]
    assert sample.getChild("a").getData(address(out), 4) == 4
    assert out.tolist() == [1, 2, 3, 1]
    out[:] = 0
    assert sample.getChild("a").getData(values=address(out), size=2, radix=16) == 2
    assert out.tolist() == [1, 2, 0, 0]
    # a String holds one string: the size is limited to it
    target = kv.String("before")
    assert sample.getChild("a").getData(target, 5) == 1
    assert target.get() == "1"


@pytest.mark.parametrize("args, error", [
    (("key", [1]), "String_get(): can't get String from list"),
    (("key", 1.5j), "String_get(): can't get String from complex"),
])
def test_get_data_default_of_another_type(sample, args, error):
    with pytest.raises(TypeError) as raised:
        sample.getData(*args)
    assert str(raised.value) == error


def test_get_data_default_that_is_no_utf8(sample):
    with pytest.raises(UnicodeEncodeError):
        sample.getData("key", "bad\ud800")


# (method, arguments) that no line takes
REFUSED = [
    ("setData", ()), ("setData", (1.5, "x")), ("setData", (None,)), ("setData", ([1], "x")),
    ("getData", (1.5,)), ("getData", (1, 2, 3, 4)), ("getData", (None, 1)),
    ("create", ()), ("create", (b"[]",)), ("create", ("[]", "x")),
    ("load", (1,)), ("save", ()), ("save", ("x", "y")),
    ("setParent", ("x",)), ("addChild", (1.5,)), ("removeChild", ("x",)), ("findChild", (1,)), ("isChild", (None,)),
    ("getChild", (1.5,)), ("setName", (1,)), ("setType", ("x",)), ("getTypeName", ("x",)),
    ("getDatai32", ("x",)), ("getDatau32", (1.5,)), ("getDatau64", (None,)),
]


@pytest.mark.parametrize("name, args", REFUSED)
def test_unknown_arguments(kv, name, args):
    node = kv.Json()
    with pytest.raises(TypeError) as error:
        getattr(node, name)(*args)
    assert str(error.value) == unknown("Json::" + name, METHOD_LINES[name])


def test_node_parameters_take_exact_json_objects(kv):
    node = kv.Json(kv.Json.TypeObject)

    class Derived:
        pass
    for other in (kv.Async(), Derived(), None):
        with pytest.raises(TypeError):
            node.addChild(other)
        with pytest.raises(TypeError):
            node.removeChild(other)


def test_editing_the_tree(kv):
    root = kv.Json(kv.Json.TypeObject)
    a = root.addChild("a", kv.Json.TypeArray)
    assert root.addChild("a").equalPtr(a)
    second = root.addChild("a", check=0)
    assert not second.equalPtr(a) and root.num_children == 2
    assert root.removeChild(second) == 1 and root.removeChild(second) == 0
    b = kv.Json(root, "b", kv.Json.TypeString)
    assert a.addChild(b) == 0 and root.num_children == 1
    assert b.setParent(root) == 1 and b.setParent(root) == 1
    assert root.addChild(a, 0) == 1 and root.getChild(0).getName() == "b"
    c = a.addChild("c", kv.Json.TypeArray)
    assert c.addChild(root) == 2**32 - 1 and c.addChild(c) == 2**32 - 1   # no cycles
    assert json.loads(root.data) == {"b": "", "a": [[]]}
    root.releaseChildren()
    assert root.num_children == 0 and not a.parent and a.getData() == "[[]]"
    root.setName(kv.String("named"))
    assert root.name == "named" and root.getName() == "named"
    root.setData(1)
    root.clear()
    assert root.getType() == 0 and root.getData() == ""


def test_removed_nodes_stay_safe(kv, engine):
    before = engine.live_objects()
    root = kv.Json()
    root.create('{"a": {"b": [1, 2]}, "c": 3}')
    a, b = root.getChild("a"), root.getChild("a/b")
    del root
    assert a and not a.parent and a.getData() == '{"b":[1,2]}' and b.parent.equalPtr(a)
    c = kv.Json()
    c.create('{"x": [1]}')
    x, one = c.getChild("x"), c.getChild("x/0")
    x.destroyPtr()
    assert not x and c.getData() == "{}" and not one.parent and one.getData() == "1"
    assert x.getData() == "" and x.addChild("y").isValidPtr() is False and c.addChild(x) == 2**32 - 1
    del a, b, c, x, one
    assert engine.live_objects() == before


def test_clone_is_a_separate_copy(kv, sample):
    copy = sample.getChild("a").clonePtr()
    assert type(copy) is kv.Json and not copy.parent and copy.name == "a"
    copy.getChild(0).setData("changed")
    assert sample.getChild("a/0").getData() == "1" and copy.getData() == '["changed","2",3.5,true]'


def test_files(kv, tmp_path, journal):
    node = kv.Json()
    node.create('{"a": [1, "x"]}')
    name = str(tmp_path / "doc.json")
    assert node.save(name) == 1 and node.save(kv.String(name), compact=1) == 1
    with open(name) as file:
        assert file.read() == '{"a":[1,"x"]}'
    loaded = kv.Json()
    assert loaded.load(name) == 1 and loaded.getData() == '{"a":[1,"x"]}'
    journal.clear()
    assert loaded.load(str(tmp_path / "missing.json")) == 0
    assert any("Json::load(): can't open" in entry for entry in journal.entries())
    assert node.save(str(tmp_path / "no" / "doc.json")) == 0
    assert loaded.getData() == '{"a":[1,"x"]}'


def signed(value):
    """A value as json reads it, each number with its sign, so that -0.0 and 0.0 differ."""
    if isinstance(value, list):
        return [signed(item) for item in value]
    if isinstance(value, dict):
        return {key: signed(item) for key, item in value.items()}
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        return (value, math.copysign(1, value))
    return value


def object_with_a_zero(kv):
    node = kv.Json(kv.Json.TypeObject)
    node.addChild("a", kv.Json.TypeNumber).setData(-0.0)
    node.addChild("b", kv.Json.TypeNumber).setData(0.0)
    return node


def set_in_created(kv, document, path, value):
    node = kv.Json()
    assert node.create(document) == 1
    node.getChild(path).setData(value)
    return node


def number_of_a_string(kv):
    node = kv.Json()
    node.setData("-0")
    node.setType(kv.Json.TypeNumber)
    return node


ZEROS = np.array([-0.0, 0.0, 2.5], np.float32)
# (how the node is made, the value that Python's json reads from its save): numbers with their sign alone,
# in arrays and in objects; a reader takes "-0" for the integer 0, so a negative zero is written as -0.0, as
# Python's json writes it
SAVED_NUMBERS = [
    (lambda kv: given(-0.0), -0.0),
    (lambda kv: given(-0.0, 2, 0, 0), -0.0),
    (lambda kv: given(-1e-9, 3, 1, 0), -0.0),           # a small negative number in no digits
    (lambda kv: given(0.0), 0.0),
    (lambda kv: given(-2.5), -2.5),
    (lambda kv: given(address(ZEROS), 3), [-0.0, 0.0, 2.5]),
    (object_with_a_zero, {"a": -0.0, "b": 0.0}),
    (lambda kv: set_in_created(kv, "[1, [2]]", "1/0", -0.0), [1, [-0.0]]),
    (lambda kv: set_in_created(kv, '{"x": {"y": 1}}', "x/y", -0.0), {"x": {"y": -0.0}}),
    (lambda kv: set_in_created(kv, "[-0.0, 0, -0]", "1", -0.0), [-0.0, -0.0, 0]),
    (number_of_a_string, -0.0),
]


@pytest.mark.parametrize("make, expected", SAVED_NUMBERS, ids=[str(i) for i in range(len(SAVED_NUMBERS))])
def test_saved_numbers_read_back_with_their_sign(kv, tmp_path, make, expected):
    """Each save (file and stream, compact and indented) reads back in Python's json and in the engine as
    the numbers that were set, their sign too."""
    made = make(kv)
    if isinstance(made, tuple):
        node = kv.Json()
        args, kwargs = made
        node.setData(*args, **kwargs)
    else:
        node = made
    for compact in (0, 1):
        name = tmp_path / f"numbers{compact}.json"
        blob = kv.Blob()
        assert node.save(str(name), compact) == 1 and node.save(blob, compact) == 1
        assert documents.stream_bytes(blob) == name.read_bytes()
        assert signed(json.loads(name.read_text())) == signed(expected)
        loaded = kv.Json()
        assert loaded.load(str(name)) == 1 and signed(text(loaded)) == signed(expected)
    assert signed(text(node)) == signed(expected)


def json_number(text):
    """A number's text as a Json node writes it: a reader takes "-0" for the integer 0 and refuses an
    integer past 64 bits, so either stays a double."""
    if text == "-0":
        return "-0.0"
    if text.lstrip("-").isdigit() and not -2**63 <= int(text) < 2**64:
        return text + ".0"
    return text


@pytest.mark.parametrize("value", documents.NUMBERS, ids=repr)
def test_a_number_is_kept_as_the_double_it_is(kv, tmp_path, value):
    """A number (int, bool or float) is written from its double with the digits, compact and exponent
    given (by keyword, a float's by position too), saved so, and read back as the double that its text names: through Python's json, a load's
    getData with a float default, dataf64, and a default that names no child. At 17 digits every double
    reads back as itself. A number that a float32 holds exactly is written as the float32 form of an
    array writes it."""
    for form in documents.NUMBER_FORMS:
        expected = documents.number_text(value, *form)
        written = json_number(expected)
        read = float(written)
        name = tmp_path / "number.json"
        for args, kwargs in documents.number_calls(value, form):
            node = kv.Json(kv.Json.TypeObject)
            node.addChild("v", kv.Json.TypeNumber).setData(*args, **kwargs)
            assert node.save(str(name), 1) == 1
            assert name.read_text() == '{"v":%s}' % written, (args, kwargs)
        assert documents.same_double(json.loads(name.read_text())["v"], read)
        if form[:1] == (17,):
            assert documents.same_double(read, float(value)), form
        loaded = kv.Json()
        assert loaded.load(str(name)) == 1
        assert documents.same_double(loaded.getData("v", 0.0), read), form
        assert documents.same_double(loaded.getChild("v").dataf64, read), form
        assert documents.same_double(loaded.getData("missing", float(value)), float(value))
        if documents.held_as_float32(value):
            single = np.array([value], np.float32)
            array = kv.Json()
            array.setData(address(single), 1, *form)
            assert array.getData() == "[%s]" % written, form


def chain(kv, levels, type_, number=False):
    """Containers of the type, each the only child of the one before, levels deep in all; the innermost
    holds a number where one is asked for."""
    root = node = kv.Json(type_)
    for _ in range(levels - 1):
        node = node.addChild("k", type_, 0)
    if number:
        node.addChild("n", kv.Json.TypeNumber, 0).setData(7)
    return root


@pytest.mark.parametrize("make, saved", [
    (lambda kv: chain(kv, documents.MAX_DEPTH, kv.Json.TypeArray), 1),
    (lambda kv: chain(kv, documents.MAX_DEPTH, kv.Json.TypeObject), 1),
    (lambda kv: chain(kv, documents.MAX_DEPTH - 1, kv.Json.TypeArray, True), 1),
    (lambda kv: chain(kv, documents.MAX_DEPTH + 1, kv.Json.TypeArray).getChild(0), 1),
    (lambda kv: chain(kv, documents.MAX_DEPTH + 1, kv.Json.TypeArray), 0),
    (lambda kv: chain(kv, documents.MAX_DEPTH, kv.Json.TypeObject, True), 0),
], ids=["arrays MaxDepth deep", "objects MaxDepth deep", "a number in arrays a level less deep",
        "the first child of arrays a level deeper", "arrays a level deeper", "a number in objects MaxDepth deep"])
def test_a_save_takes_as_deep_a_tree_as_a_load(kv, tmp_path, journal, make, saved):
    """Every value is a level of the depth that a load takes, the node saved the first: a save of a tree
    deeper than that fails."""
    documents.check_saved_as_deep_as_loaded(kv, tmp_path, journal, make(kv), saved,
                                            "Json::save(): values nested 1025 levels deep, past Json::MaxDepth (1024)")


# each reads a text of more than 1 MiB, which the engine keeps in a block mapped for it
LARGE_READS = {
    "load a file": lambda kv, path, text: kv.Json().load(path),
    "load a file stream": lambda kv, path, text: kv.Json().load(file_stream(kv, path)),
    "load a blob": lambda kv, path, text: kv.Json().load(blob_of(kv, text)),
    "create": lambda kv, path, text: kv.Json().create(text),
}


def blob_of(kv, text):
    blob = kv.Blob()
    blob.write(text.encode())
    blob.seek(0)
    return blob


def file_stream(kv, path):
    stream = kv.File()
    assert stream.open(path, "rb") == 1
    return stream


@pytest.mark.parametrize("read", list(LARGE_READS))
def test_large_texts_are_read_without_a_false_error(kv, tmp_path, journal, read):
    """A large text is given back once after its parse: nothing goes to the log, and the engine's
    count of mappings it failed to give back stays as it was."""
    faults = ctypes.CDLL(os.environ["KALVOREN_ENGINE_LIB"]).kalvoren_mapping_faults
    faults.restype = ctypes.c_ulonglong
    text = json.dumps({"values": list(range(250000))})
    assert len(text) > 1 << 20
    path = str(tmp_path / "large.json")
    with open(path, "w") as file:
        file.write(text)
    before = faults()
    for _ in range(3):
        assert LARGE_READS[read](kv, path, text) == 1
    assert faults() == before
    assert not [entry for entry in journal.entries() if entry.startswith("Log::printf(")]


def blob_bytes(blob):
    out = bytearray(blob.size)
    blob.seek(0)
    blob.read(out)
    return bytes(out)


def test_streams_of_every_kind(kv, tmp_path):
    node = kv.Json()
    node.create('{"a": [1, "\u00e9"]}')
    blob = kv.Blob()
    assert node.save(blob) == 1 and blob_bytes(blob) == b'{\n\t"a": [\n\t\t1,\n\t\t"\\u00e9"\n\t]\n}\n'
    blob = kv.Blob()
    assert node.save(stream=blob, compact=1) == 1 and blob_bytes(blob) == b'{"a":[1,"\\u00e9"]}'
    blob.write(b"  ")
    blob.seek(0)
    loaded = kv.Json()
    assert loaded.load(blob) == 1 and loaded.getData() == '{"a":[1,"\\u00e9"]}' and blob.tell() == blob.size
    assert loaded.load(blob) == 0  # nothing left to read
    # a file is read piece by piece, through the Stream part of the kind
    name = str(tmp_path / "doc.json")
    out = kv.File()
    assert out.open(name, "wb") == 1 and node.save(out, 1) == 1
    out.close()
    source = kv.File()
    assert source.open(name, "rb") == 1 and loaded.create("[]") == 1
    assert kv.Json.load(loaded, source) == 1 and text(loaded) == {"a": [1, "\u00e9"]}
    assert loaded.load(kv.Stream()) == 0 and node.save(kv.Stream()) == 0


def test_stream_parameters_refuse_script_subclasses(kv):
    class Mine(kv.Stream):
        pass
    node = kv.Json()
    with pytest.raises(TypeError) as error:
        node.load(Mine())
    assert str(error.value) == unknown("Json::load", METHOD_LINES["load"])


def test_objects_without_an_engine_object(kv):
    node = kv.Json.__new__(kv.Json)
    assert not node and str(node).startswith("Json Valid: 0; Owner: 0; Const: 0; Count: 0; Internal: ")
    with pytest.raises(ValueError, match="^Json object is not initialized$"):
        node.create("[]")
    with pytest.raises(ValueError):
        node.data
    built = kv.Json(kv.Json.TypeArray)
    with pytest.raises(TypeError):
        built.__init__(1.5)
    assert built.getType() == 6
    built.__init__("again", kv.Json.TypeBool)
    assert built.getName() == "again" and built.getType() == 2


def test_nothing_leaks(kv, engine):
    def churn():
        node = kv.Json()
        node.create(SAMPLE)
        node.getChild("a").clonePtr().setParent(node)
        node.getChildren()
        kv.Json(node, "x", 5).addChild("y")
    churn()
    before = engine.live_objects()
    for _ in range(20):
        churn()
    assert engine.live_objects() == before


HELD = 20000


@pytest.mark.parametrize("form, text, path, samples", ids=["create", "load"], argvalues=[
    ("create", "[" + ",".join(["0"] * HELD) + "]", "", ["0", "0", "0"]),
    ("load", '{"version": 1, "items": [' + ",".join('{"id": %d}' % i for i in range(HELD)) + "]}", "items",
     ['{"id":0}', '{"id":%d}' % (HELD // 2), '{"id":%d}' % (HELD - 1)]),
])
def test_children_held_past_their_document_cost_their_own_memory(tmp_path, form, text, path, samples):
    documents.check_held_children(tmp_path, "Json", form, text, path, HELD, samples)
