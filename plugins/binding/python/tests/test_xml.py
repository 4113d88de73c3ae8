"""kalvoren.Xml and its attributes: the element tree, its overload lines, data and attribute values, with
xml.etree.ElementTree as the oracle (and, for what a save may write, expat and libxml2)."""
import ctypes
import ctypes.util
import os
import random
import threading
import xml.etree.ElementTree as ET
import xml.parsers.expat
from xml.sax.saxutils import escape, quoteattr

import numpy as np
import pytest

import documents
import exported
from documents import (GET_INTEGERS_LINES, GET_NAMED_BOOL, GET_NAMED_FLOAT_LINES, GET_NAMED_INTEGER_LINES, GET_NAMED_STRING,
                       GET_VALUES_LINES, SET_FLOAT_LINES, SET_INTEGER_LINES, SET_TEXT_LINES, STREAM_LINES, Texts, address, given)
from exported import POINTER_METHODS, unknown_arguments

METHODS = [
    ("clear", "n"), ("create", "a"), ("load", "a"), ("save", "a"), ("getRoot", "n"), ("setParent", "a"),
    ("getParent", "n"), ("addChild", "a"), ("removeChild", "a"), ("releaseChildren", "n"), ("findChild", "a"),
    ("isChild", "a"), ("getChild", "a"), ("getNumChildren", "n"), ("getChildren", "n"), ("getPathName", "n"),
    ("setName", "a"), ("getName", "n"), ("setData", "a"), ("getData", "a"), ("getDataBool", "n"),
    ("getDatai32", "a"), ("getDatau32", "a"), ("getDatau64", "a"), ("getDataf32", "n"), ("getDataf64", "n"),
    ("addAttribute", "a"), ("removeAttribute", "a"), ("findAttribute", "a"), ("isAttribute", "a"),
    ("removeAttributes", "n"), ("getNumAttributes", "n"), ("getAttributeName", "a"), ("setAttributes", "a"),
    ("setAttribute", "a"), ("getAttribute", "a"), ("getAttributei32", "a"), ("getAttributeu32", "a"),
    ("getAttributeu64", "a"), ("getAttributef32", "a"), ("getAttributef64", "a"),
]
PROPERTIES = ["root", "parent", "num_children", "path_name", "name", "data", "data_bool", "datai32", "datau32",
              "datau64", "dataf32", "dataf64", "num_attributes"]
MAX = 2**32 - 1

SAMPLE = ('<r v="2"><i>-7</i><big>1e20</big><hex>ff</hex><t>true</t><f>2.75</f><list>1 2.5 x 4</list>'
          '<e a="1" b="two" c="3 4 5" h="0x1f"/></r>')


def unknown(head, lines):
    return unknown_arguments(head, *lines)


CONSTRUCTOR_LINES = ["(void)", "(const char* name, const char* attributes)", "(const String name, const char* attributes)",
                     "(Xml* parent, const char* name, const char* attributes)",
                     "(Xml* parent, const String name, const char* attributes)"]
SET_DATA_LINES = [
    "(const float32_t* values, uint32_t size, uint32_t digits, bool compact, bool exponent, uint32_t wrap) -> void",
    "(const float64_t* values, uint32_t size, uint32_t digits, bool compact, bool exponent, uint32_t wrap) -> void",
    *SET_FLOAT_LINES,
    "(const int32_t* values, uint32_t size, uint32_t radix, uint32_t wrap) -> void",
    "(const uint32_t* values, uint32_t size, uint32_t radix, uint32_t wrap) -> void",
    "(const char** values, uint32_t size, uint32_t wrap) -> void",
    "(const String* values, uint32_t size, uint32_t wrap) -> void",
    *SET_INTEGER_LINES,
    *SET_TEXT_LINES,
]
GET_DATA_LINES = [*GET_NAMED_INTEGER_LINES, *GET_INTEGERS_LINES, GET_NAMED_STRING, GET_NAMED_BOOL, *GET_NAMED_FLOAT_LINES,
                  *GET_VALUES_LINES]
SET_ATTRIBUTE_LINES = [
    "(uint32_t index, const float32_t* values, uint32_t size, uint32_t digits, bool compact, bool exponent) -> void",
    "(uint32_t index, const float64_t* values, uint32_t size, uint32_t digits, bool compact, bool exponent) -> void",
    "(uint32_t index, float32_t value, uint32_t digits, bool compact, bool exponent) -> void",
    "(uint32_t index, float64_t value, uint32_t digits, bool compact, bool exponent) -> void",
    "(uint32_t index, const char** values, uint32_t size, const char* delimiter) -> void",
    "(uint32_t index, const String* values, uint32_t size, const char* delimiter) -> void",
    "(uint32_t index, const int32_t* values, uint32_t size, uint32_t radix) -> void",
    "(uint32_t index, const uint32_t* values, uint32_t size, uint32_t radix) -> void",
    "(uint32_t index, int32_t value, uint32_t radix) -> void",
    "(uint32_t index, uint32_t value, uint32_t radix) -> void",
    "(uint32_t index, uint64_t value, uint32_t radix) -> void",
    "(uint32_t index, bool value) -> void",
    "(uint32_t index, const char* value) -> void",
    "(uint32_t index, const String value) -> void",
]
GET_ATTRIBUTE_LINES = [
    "(uint32_t index, String* values, uint32_t size, const char* delimiter) -> uint32_t",
    "(uint32_t index, int32_t* values, uint32_t size, uint32_t radix) -> uint32_t",
    "(uint32_t index, uint32_t* values, uint32_t size, uint32_t radix) -> uint32_t",
    *GET_NAMED_INTEGER_LINES,
    "(uint32_t index, float32_t* values, uint32_t size) -> uint32_t",
    "(uint32_t index, float64_t* values, uint32_t size) -> uint32_t",
    GET_NAMED_STRING,
    GET_NAMED_BOOL,
    *GET_NAMED_FLOAT_LINES,
    "(uint32_t index) -> String",
]
METHOD_LINES = {
    **STREAM_LINES,
    "addChild": ["(const char* name, bool check) -> Xml", "(Xml child, bool check) -> uint32_t"],
    "getChild": ["(const char* name) -> const Xml", "(const char* name) -> Xml", "(uint32_t index) -> const Xml",
                 "(uint32_t index) -> Xml"],
    "setData": SET_DATA_LINES,
    "getData": GET_DATA_LINES,
    "addAttribute": ["(const char* name) -> uint32_t"],
    "removeAttribute": ["(const char* name) -> bool"],
    "getAttributeName": ["(uint32_t index) -> String"],
    "setAttributes": ["(const char* str) -> bool"],
    "setAttribute": SET_ATTRIBUTE_LINES,
    "getAttribute": GET_ATTRIBUTE_LINES,
    "getAttributei32": ["(uint32_t index, uint32_t radix) -> int32_t"],
    "getAttributef64": ["(uint32_t index) -> float64_t"],
}


@pytest.fixture
def sample(kv):
    node = kv.Xml()
    assert node.create(SAMPLE) == 1
    return node


def text(node, tmp_path, compact=1):
    name = str(tmp_path / "text.xml")
    assert node.save(name, compact) == 1
    with open(name, encoding="utf-8") as file:
        return file.read()


def test_method_and_property_tables(kv):
    """The protocol suite checks the type itself (flags, text, truth, read-only properties)."""
    Xml = kv.Xml
    own = [name for name in vars(Xml) if not name.startswith("__")]
    assert own == POINTER_METHODS + [name for name, _ in METHODS] + PROPERTIES
    assert not hasattr(Xml, "TypeArray")
    exported.check_method_table(Xml, METHODS)


@pytest.mark.parametrize("make, name, attributes", [
    (lambda kv: kv.Xml(), "", []),
    (lambda kv: kv.Xml(name="a"), "", []),    # keywords alone take the "(void)" line
    (lambda kv: kv.Xml("a"), "a", []),
    (lambda kv: kv.Xml("a", "x='1' y=\"&lt;\""), "a", [("x", "1"), ("y", "<")]),
    (lambda kv: kv.Xml(kv.String("s"), attributes="k='v'"), "s", [("k", "v")]),
    (lambda kv: kv.Xml("bad", "x='1'/><injected"), "bad", []),
])
def test_constructors(kv, make, name, attributes):
    node = make(kv)
    got = [(node.getAttributeName(i), node.getAttribute(i)) for i in range(node.num_attributes)]
    assert (node.name, got, bool(node)) == (name, attributes, True)


def test_constructors_with_a_parent(kv, tmp_path):
    root = kv.Xml("root")
    kv.Xml(root, "a", "n='1'")
    kv.Xml(root, kv.String("b"))
    assert text(root, tmp_path) == '<root><a n="1"/><b/></root>'


@pytest.mark.parametrize("args", [(1,), ("a", 1), (None, "x"), ("a", "b", "c", "d")])
def test_constructor_refusals(kv, args):
    with pytest.raises(TypeError) as error:
        kv.Xml(*args)
    assert str(error.value) == unknown("Xml::Xml", CONSTRUCTOR_LINES)


def elements(root):
    """(name, attributes in order, text) of every element, text joined with the tails of its children and
    white space alone taken as none."""
    ret = []
    for element in root.iter():
        data = (element.text or "") + "".join(child.tail or "" for child in element)
        ret.append((element.tag, list(element.attrib.items()), data if data.strip() else ""))
    return ret


@pytest.mark.parametrize("seed", range(4))
def test_documents_round_trip_against_etree(kv, tmp_path, seed):
    rng = random.Random(seed)
    words = ["", "plain", "caf\u00e9", "\u65e5\u672c", "\U0001f600", "a<b", "x & y", "'q'", '"d"', "]]>", "t\tn\nr"]

    def grow(element, depth):
        for _ in range(rng.randint(0, 4 if depth < 5 else 0)):
            attributes = {f"a{i}": rng.choice(words) for i in range(rng.randint(0, 3))}
            child = ET.SubElement(element, rng.choice(["item", "n:x", "e\u00e9"]), attributes)
            child.text = rng.choice(words) if rng.random() < 0.6 else None
            grow(child, depth + 1)

    root = ET.Element("root", {"xmlns:n": "urn:n"})
    grow(root, 0)
    original = ET.tostring(root, encoding="unicode")
    node = kv.Xml()
    assert node.create(original) == 1
    expected = elements(ET.fromstring(original))
    for compact in (0, 1):
        written = text(node, tmp_path, compact)
        assert elements(ET.fromstring(written)) == expected
        loaded = kv.Xml()
        assert loaded.load(str(tmp_path / "text.xml")) == 1
        assert elements(ET.fromstring(text(loaded, tmp_path))) == expected


def test_mixed_content_and_what_is_not_kept(kv, tmp_path):
    node = kv.Xml()
    assert node.create("<?xml version='1.0'?><!-- c --><a>one<b/>two<![CDATA[<3>]]><?pi x?>\n  <c>\n</c></a>") == 1
    assert text(node, tmp_path) == "<a>onetwo&lt;3&gt;<b/><c/></a>"
    assert text(node, tmp_path, 0) == "<a>onetwo&lt;3&gt;<b/><c/></a>\n"


def test_malformed_and_hostile_documents_leave_the_element(kv, journal, tmp_path):
    laughs = ("<!DOCTYPE lolz [<!ENTITY lol 'lol'><!ENTITY lol2 '&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;'>"
              "<!ENTITY lol3 '&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;'>]><lolz>&lol3;</lolz>")
    secret = tmp_path / "secret.txt"
    secret.write_text("SECRET")
    dtd = tmp_path / "entities.dtd"
    dtd.write_text(f"<!ENTITY x SYSTEM '{secret}'>")
    cases = ["", "text", "<a>", "<a></b>", "<a><b></a></b>", "<a x='1></a>", "<a>&foo;</a>", "<a>& b</a>",
             "<a>&#0;</a>", "<a>&#xD800;</a>", "<a v='&bad;'/>", "<a v='<'/>", "<a x='1' x='2'/>", "<a/><b/>",
             "text<a/>", "<a/>tail", laughs, f"<!DOCTYPE a [<!ENTITY xxe SYSTEM 'file://{secret}'>]><a>&xxe;</a>",
             f"<!DOCTYPE a SYSTEM '{dtd}'><a>&x;</a>", "<a>" * 10000 + "</a>" * 10000]
    node = kv.Xml()
    node.create("<kept k='v'><c/></kept>")
    for case in cases:
        journal.clear()
        assert node.create(case) == 0, case[:60]
        assert text(node, tmp_path) == '<kept k="v"><c/></kept>'
        assert any(entry.startswith("Log::printf(1, Xml::create(): ") for entry in journal.entries()), case[:60]
    assert node.create(kv.String(3, 255)) == 0  # bytes that are no UTF-8
    # an external document type is never read: its entity stays unknown
    assert node.create(f"<!DOCTYPE a SYSTEM '{dtd}'><a>plain</a>") == 1 and node.data == "plain"


@pytest.mark.parametrize("count, repeat, parsed", [
    (100000, None, True),
    (100000, 0, False),       # the last name repeats the first
    (100000, 99998, False),   # ... or its neighbour
    (17, 3, False),
    (16, 14, False),
])
def test_many_attributes_of_one_element(kv, journal, count, repeat, parsed):
    names = [f"n{i}" for i in range(count)]
    if repeat is not None:
        names[-1] = names[repeat]
    text = "<e " + " ".join(f'{name}="{i}"' for i, name in enumerate(names)) + "/>"
    node = kv.Xml()
    assert node.create(text) == int(parsed)
    if parsed:
        assert node.num_attributes == count
        assert (node.getAttributeName(count - 1), node.getAttribute(count - 1)) == (names[-1], str(count - 1))
        assert node.findAttribute(names[count // 2]) == count // 2
    else:
        assert f"a repeated attribute at byte {text.rindex(names[-1] + '=')}" in "\n".join(journal.entries())
    other = kv.Xml("other")
    assert other.setAttributes(text[3:-2]) == int(parsed)


def test_create_sizes_are_limited_to_the_text(kv, journal):
    node = kv.Xml()
    assert node.create("<a/> and more", 4) == 1 and node.name == "a"
    assert node.create("<b/>", 1000) == 1 and node.name == "b"
    assert node.create(kv.String("<c/>"), 1000, 1) == 1 and node.name == "c"
    creates = [entry for entry in journal.entries() if entry.startswith("Xml::create(")]
    assert creates == ["Xml::create(4, 0)", "Xml::create(4, 0)", "Xml::create(4, 1)"]


CALLS = [
    (lambda n: n.getData("i", 0), -7),
    (lambda n: n.getData("i", 2**31), 0),
    (lambda n: n.getData("big", 0), 2**31 - 1),
    (lambda n: n.getData("hex", 0, 16), 255),
    (lambda n: n.getData("missing", 5), 5),
    (lambda n: n.getData("f"), "2.75"),
    (lambda n: n.getData("missing", "dflt"), "dflt"),
    (lambda n: n.getChild("list").getData(), "1 2.5 x 4"),
    (lambda n: n.getChild("f").getData(foo=1), "2.75"),
    (lambda n: n.getChild("t").getDataBool(), 1),
    (lambda n: n.getChild("hex").getDatau32(16), 255),
    (lambda n: n.getChild("big").getDatau64(), 2**64 - 1),
    (lambda n: n.getChild("i").getDatai32(radix=10), -7),
    (lambda n: (n.getChild("f").getDataf32(), n.getChild("f").dataf64), (2.75, 2.75)),
    (lambda n: (n.getChild("i").datai32, n.getChild("hex").datau32, n.getChild("big").datau64), (-7, 0, 2**64 - 1)),
    (lambda n: (n.getChild("t").data_bool, n.getChild("f").data, n.num_children), (1, "2.75", 7)),
    (lambda n: (n.getChild("e").path_name, n.getChild("e").name, n.getChild("e").num_attributes), ("/e", "e", 4)),
    (lambda n: n.getChild("e").root.equalPtr(n), True),
    (lambda n: n.getChild("e").parent.equalPtr(n), True),
    (lambda n: n.findChild("t"), 3),
    (lambda n: n.isChild("missing"), 0),
    (lambda n: bool(n.getChild(7)), False),
    (lambda n: [c.name for c in n.getChildren()], ["i", "big", "hex", "t", "f", "list", "e"]),
    (lambda n: n.getChild("e").getChildren(), ()),
    # attributes
    (lambda n: n.getChild("e").getAttribute(1), "two"),
    (lambda n: n.getChild("e").getAttribute(9), ""),
    (lambda n: n.getChild("e").getAttribute("c", 0), 3),
    (lambda n: n.getChild("e").getAttribute("a", 2**31), 1),
    (lambda n: n.getChild("e").getAttribute("b"), "two"),
    (lambda n: n.getChild("e").getAttribute("z", "dflt"), "dflt"),
    (lambda n: n.getChild("e").getAttributeName(2), "c"),
    (lambda n: n.getChild("e").getAttributeName(4), ""),
    (lambda n: n.getChild("e").findAttribute("h"), 3),
    (lambda n: n.getChild("e").findAttribute("z"), MAX),
    (lambda n: n.getChild("e").isAttribute("a"), 1),
    (lambda n: n.getChild("e").getNumAttributes(), 4),
    (lambda n: n.getChild("e").getAttributei32(0), 1),
    (lambda n: n.getChild("e").getAttributeu64(3, 16), 31),
    (lambda n: n.getChild("e").getAttributeu32(index=3, radix=16), 31),
    (lambda n: n.getChild("e").getAttributef32(0), 1.0),
    (lambda n: n.getChild("e").getAttributef64(9), 0.0),
]


@pytest.mark.parametrize("call, result", CALLS)
def test_calls(sample, call, result):
    got = call(sample)
    assert got == result and type(got) is type(result)


# (what setData is given, the data afterwards): the line a call takes shows in the data
SET_DATA = [
    (lambda kv, a: given(5), "5"),                                     # line 3: a single number is a float
    (lambda kv, a: given(True), "1"),
    (lambda kv, a: given(1.0 / 3), "0.333333"),
    (lambda kv, a: given(2.5, 3, 0, 0), "2.500"),
    (lambda kv, a: given(value=255, radix=16), "ff"),                  # line 9 by keyword
    (lambda kv, a: given(2**31, radix=10), "2147483648"),               # line 10
    (lambda kv, a: given(address(a["floats"]), 3), "1.5 -2 0.25"),       # line 1: two ints are an address and a size
    (lambda kv, a: given(address(a["floats"]), 3, wrap=2), "1.5 -2\n0.25"),
    (lambda kv, a: given(values=address(a["ints"]), size=3, radix=16), "1 -2 3"),  # line 5
    (lambda kv, a: given(values=address(a["ints"]), size=3, radix=2, wrap=1), "1\n-10\n11"),
    (lambda kv, a: given(["a", "b"], 2), "a b"),                        # line 7
    (lambda kv, a: given(("a", "b", "c"), 10, 2), "a b\nc"),            # a size past the items is limited to them
    (lambda kv, a: given(Texts(["x"]), 1), "x"),
    (lambda kv, a: given("not a list", 3), ""),
    (lambda kv, a: given("a<b"), "a<b"),                                # line 13
    (lambda kv, a: given(kv.String("s")), "s"),                         # line 14
]


@pytest.mark.parametrize("make, result", SET_DATA)
def test_set_data_lines(kv, arrays, make, result):
    args, kwargs = make(kv, arrays)
    node = kv.Xml("e")
    node.setData("before")
    assert node.setData(*args, **kwargs) is None
    assert node.getData() == result


# (what setAttribute is given, the value of attribute 0 afterwards)
SET_ATTRIBUTE = [
    (lambda kv, a: given(0, 5), "5"),                                  # line 3: an index and a number
    (lambda kv, a: given(0, True), "1"),
    (lambda kv, a: given(0, 3.14159, 3), "3.14"),
    (lambda kv, a: given(index=0, value=5, radix=16), "5"),            # line 9 by keyword
    (lambda kv, a: given(0, -11, radix=16), "-b"),
    (lambda kv, a: given(0, 2**31, radix=10), "2147483648"),            # line 10
    (lambda kv, a: given(0, address(a["floats"]), 3), "1.5 -2 0.25"),    # line 1: three ints
    (lambda kv, a: given(0, values=address(a["ints"]), size=2, radix=10), "1 -2"),  # line 7
    (lambda kv, a: given(0, ["a", "b"], 2, ", "), "a, b"),             # line 5
    (lambda kv, a: given(0, ["a", "b", "c"], 9), "a b c"),
    (lambda kv, a: given(0, "text"), "text"),                          # line 13
    (lambda kv, a: given(0, kv.String("S")), "S"),                      # line 14
    (lambda kv, a: given(5, "past the attributes"), "old"),
]


@pytest.mark.parametrize("make, result", SET_ATTRIBUTE)
def test_set_attribute_lines(kv, arrays, make, result):
    args, kwargs = make(kv, arrays)
    node = kv.Xml("e", "v='old'")
    assert node.setAttribute(*args, **kwargs) is None
    assert node.getAttribute(0) == result and node.num_attributes == 1


@pytest.mark.parametrize("value", documents.NUMBERS, ids=repr)
def test_a_number_is_kept_as_the_double_it_is(kv, tmp_path, value):
    """A number (int, bool or float) is written from its double with the digits, compact and exponent
    given (by keyword, a float's by position too), as data and as an attribute, saved so (ElementTree reads the same texts), and read back as the
    double that its text names. At 17 digits every double reads back as itself. A number that a float32
    holds exactly is written as the float32 forms of an address write it."""
    for form in documents.NUMBER_FORMS:
        expected = documents.number_text(value, *form)
        read = float(expected)
        for args, kwargs in documents.number_calls(value, form):
            node = kv.Xml("e", "v=''")
            node.setData(*args, **kwargs)
            node.setAttribute(0, *args, **kwargs)
            assert (node.getData(), node.getAttribute(0)) == (expected, expected), (args, kwargs)
        saved = text(node, tmp_path)
        assert saved == '<e v="%s">%s</e>' % (expected, expected)
        element = ET.fromstring(saved)
        assert (element.text, element.get("v")) == (expected, expected)
        if form[:1] == (17,):
            assert documents.same_double(read, float(value)), form
        loaded = kv.Xml()
        assert loaded.load(str(tmp_path / "text.xml")) == 1
        assert documents.same_double(loaded.getDataf64(), read), form
        assert documents.same_double(loaded.getAttributef64(0), read), form
        if documents.held_as_float32(value):
            single = np.array([value], np.float32)
            array = kv.Xml("e", "v=''")
            array.setData(address(single), 1, *form)
            array.setAttribute(0, address(single), 1, *form)
            assert (array.getData(), array.getAttribute(0)) == (expected, expected), form


@pytest.mark.parametrize("name, args, text", [
    ("setData", (["a", 1], 2), "bad argument type for built-in operation"),
    ("setAttribute", (0, ["a", 1], 2), "bad argument type for built-in operation"),
    ("getData", ("key", 1.5), "String_get(): can't get String from float"),
    ("getAttribute", ("w", 1.5), "String_get(): can't get String from float"),
    ("getAttribute", ("w", [1]), "String_get(): can't get String from list"),
])
def test_items_and_defaults_of_another_type_end_the_call(kv, name, args, text):
    node = kv.Xml("e", "v='old'")
    node.setData("before")
    with pytest.raises(TypeError) as raised:
        getattr(node, name)(*args)
    assert str(raised.value) == text
    assert node.getData() == "before" and node.getAttribute(0) == "old"


def test_values_into_memory_and_strings(kv, sample, arrays):
    out = arrays["out"]
    assert sample.getChild("list").getData(address(out), 4) == 4
    assert out.tolist() == [1, 2, 0, 4]
    out[:] = 0
    e = sample.getChild("e")
    assert e.getAttribute(2, address(out), 4) == 3 and out.tolist() == [3, 4, 5, 0]
    # a String holds one string: the size is limited to it
    target = kv.String()
    assert sample.getChild("list").getData(target, 5) == 1 and target.get() == "1"
    assert e.getAttribute(2, target, 3) == 1 and target.get() == "3"
    assert e.getAttribute(2, target, 3, "4") == 1 and target.get() == "3 "
    assert sample.getData("missing", kv.String("d")) == "d" and e.getAttribute("z", kv.String("d")) == "d"


def test_attributes_editing(kv, tmp_path):
    node = kv.Xml("e", "a='1' b='2'")
    assert node.addAttribute("b") == 1 and node.addAttribute("c") == 2
    assert node.removeAttribute("a") == 1 and node.removeAttribute("a") == 0
    assert text(node, tmp_path) == '<e b="2" c=""/>'
    assert node.setAttributes("x='1' y=\"&quot;\"") == 1
    assert text(node, tmp_path) == '<e x="1" y="&quot;"/>'
    for bad in ["x='1'/><b", "x", "x='1' x='2'", "x='&nope;'"]:
        assert node.setAttributes(bad) == 0
        assert text(node, tmp_path) == '<e x="1" y="&quot;"/>'
    assert node.removeAttributes() is None and node.num_attributes == 0


# (method, arguments) that no line takes
REFUSED = [
    ("setData", ()), ("setData", (1.5, "x")), ("setData", (None,)), ("getData", (1.5,)), ("getData", (None, 1)),
    ("create", ()), ("create", (b"<a/>",)), ("load", (1,)), ("save", ("x", "y")), ("addChild", (1.5,)),
    ("getChild", (1.5,)), ("addAttribute", (1,)), ("removeAttribute", (None,)), ("getAttributeName", ("x",)),
    ("setAttributes", (1,)), ("setAttribute", ()), ("setAttribute", ("x", 1)), ("setAttribute", (0, None)),
    ("getAttribute", ()), ("getAttribute", (1.5,)), ("getAttribute", (None, 1)), ("getAttributei32", ("x",)),
    ("getAttributef64", ()),
]


@pytest.mark.parametrize("name, args", REFUSED)
def test_unknown_arguments(kv, name, args):
    node = kv.Xml("e")
    with pytest.raises(TypeError) as error:
        getattr(node, name)(*args)
    assert str(error.value) == unknown("Xml::" + name, METHOD_LINES[name])


def test_editing_the_tree_and_removed_elements(kv, tmp_path, engine):
    before = engine.live_objects()
    root = kv.Xml("root")
    item = root.addChild("item")
    assert root.addChild("item").equalPtr(item) and not root.addChild("item", 0).equalPtr(item)
    leaf = root.getChild(1).addChild("leaf")
    assert leaf.path_name == "/1/leaf" and root.getChild("1/leaf").equalPtr(leaf)
    assert item.addChild(root) == MAX and leaf.setParent(item) == 0
    copy = root.clonePtr()
    assert root.removeChild(item) == 1 and text(root, tmp_path) == "<root><item/></root>"
    assert text(copy, tmp_path) == "<root><item><leaf/></item><item/></root>"
    del root
    assert item and not item.parent and text(item, tmp_path) == "<item><leaf/></item>"
    leaf.destroyPtr()
    assert not leaf and text(item, tmp_path) == "<item/>"
    del item, leaf, copy
    assert engine.live_objects() == before


def test_files(kv, tmp_path, journal):
    node = kv.Xml("a", "k='v'")
    node.addChild("b").setData("text")
    name = str(tmp_path / "doc.xml")
    assert node.save(name) == 1 and node.save(kv.String(name), compact=1) == 1
    loaded = kv.Xml()
    assert loaded.load(kv.String(name)) == 1 and text(loaded, tmp_path) == '<a k="v"><b>text</b></a>'
    journal.clear()
    assert loaded.load(str(tmp_path / "missing.xml")) == 0
    assert any("Xml::load(): can't open" in entry for entry in journal.entries())
    assert node.save(str(tmp_path / "no" / "doc.xml")) == 0


def moved_under_a_new_root(kv):
    other = kv.Xml("o")
    other.addChild("c")
    root = kv.Xml()
    root.addChild(other.getChild(0))
    return root


@pytest.mark.parametrize("make, line", [
    (lambda kv: kv.Xml(), 'the name of element "" is no XML name'),
    # a document made anew, given the children of another
    (moved_under_a_new_root, 'the name of element "" is no XML name'),
    (lambda kv: kv.Xml("2d"), 'the name of element "2d" is no XML name'),
    (lambda kv: kv.Xml("r", "k='v'").getRoot().addChild("a b").getRoot(), 'the name of element "a b" is no XML name'),
    (lambda kv: (lambda node: [node.addAttribute(""), node][1])(kv.Xml("r")), 'the name of attribute "" of element "r" is no XML name'),
])
def test_a_save_that_would_not_load_back_fails_and_writes_nothing(kv, tmp_path, journal, make, line):
    """A name that is no XML name would write a document that no load takes: the save fails with its
    line in the log, and the file that was there stays, as a stream gets nothing."""
    node = make(kv)
    name = tmp_path / "doc.xml"
    name.write_text("<kept/>")
    assert node.save(str(name)) == 0 and name.read_text() == "<kept/>"
    assert any("Xml::save(): " + line in entry for entry in journal.entries()), journal.entries()
    blob = kv.Blob()
    assert node.save(blob) == 0 and blob.size == 0


# Two XML readers as oracles of what a save may write: expat (xml.etree's reader, here without namespaces:
# the engine's names are XML names) and libxml2, which takes the names of XML 1.0's fifth edition, where
# expat knows only the older edition's tables of letters.
LIBXML2 = ctypes.CDLL(ctypes.util.find_library("xml2") or "libxml2.so.2")
LIBXML2.xmlReadMemory.restype = ctypes.c_void_p
LIBXML2.xmlReadMemory.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int]
LIBXML2.xmlFreeDoc.argtypes = [ctypes.c_void_p]
# no error texts, no warnings, no network
LIBXML2_QUIET = (1 << 5) | (1 << 6) | (1 << 11)


def libxml2_reads(data):
    document = LIBXML2.xmlReadMemory(data, len(data), None, b"UTF-8", LIBXML2_QUIET)
    if document:
        LIBXML2.xmlFreeDoc(document)
    return bool(document)


def expat_elements(data):
    """The elements that expat reads from a text, as (name, attributes, text) in document order, or None
    where it refuses the text."""
    ret, open_ = [], []
    parser = xml.parsers.expat.ParserCreate()
    parser.ordered_attributes = True

    def start(name, attributes):
        open_.append(len(ret))
        ret.append([name, list(zip(attributes[::2], attributes[1::2])), ""])

    def characters(data):
        ret[open_[-1]][2] += data

    parser.StartElementHandler = start
    parser.EndElementHandler = lambda name: open_.pop()
    parser.CharacterDataHandler = characters
    try:
        parser.Parse(data, True)
    except xml.parsers.expat.ExpatError:
        return None
    return [tuple(element) for element in ret]


def holding(kv, name, value):
    """An element of the name with an attribute of the name holding the value, and a child of the name
    whose data is the value; what a reader reads of it, and the text that a writer of XML would make."""
    node = kv.Xml(name)
    node.setAttribute(node.addAttribute(name), value)
    node.addChild(name).setData(value)
    elements = [(name, [(name, value)], ""), (name, [], value)]
    written = f"<{name} {name}={quoteattr(value)}><{name}>{escape(value)}</{name}></{name}>".encode()
    return node, elements, written


def check_saved_as_readers_read(kv, tmp_path, name, value, compacts=(1,), to_file=False):
    """The save of holding(name, value) against the readers: where a reader of the fifth edition takes
    the text a writer would make of it, the save writes it, and expat reads what it wrote as it was set
    (or, for a name past expat's older tables, libxml2 does); else the save fails and writes nothing.
    Whether it saved. to_file: to a file too, beside the stream."""
    node, elements, written = holding(kv, name, value)
    if (node.name, node.getAttributeName(0), node.getChild(0).data) != (name, name, value):
        raise AssertionError("the element does not hold what it was given")
    expected = libxml2_reads(written)
    assert expected or expat_elements(written) is None, "expat takes what libxml2 refuses"
    target = tmp_path / "saved.xml"
    for compact in compacts:
        blob = kv.Blob()
        assert node.save(blob, compact) == int(expected), (name, value)
        saved = documents.stream_bytes(blob)
        if to_file:
            # (a save over a file flushes it to disk, which the sweep spares)
            target.write_bytes(b"<kept/>")
            assert node.save(str(target), compact) == int(expected)
            assert target.read_bytes() == (saved if expected else b"<kept/>")
        if not expected:
            assert blob.size == 0
            continue
        read = expat_elements(saved)
        if read is None:
            assert expat_elements(written) is None and libxml2_reads(saved), saved
        elif compact:
            assert read == elements, saved
    return expected


# (name, value) of an element and its attribute as a writer of XML makes it (holding): characters of a
# name past ASCII that no XML 1.0 name has or begins with, characters that XML 1.0 has none of (not even
# as a reference), and their neighbours that it has
SAVED = [
    ("\u00d7", "v"), ("a\u00f7", "v"), ("\u00b7a", "v"), ("a\u00b7", "v"), ("a\u037eb", "v"), ("\u037fa", "v"),
    ("\ufdd0", "v"), ("a\ufdefb", "v"), ("\ufdf0", "v"), ("\u203fa", "v"), ("a\u203f", "v"), ("\u0300a", "v"),
    ("a\u0300", "v"), ("a\u2000b", "v"), ("\u200ca", "v"), ("a\ufffeb", "v"), ("a\U000f0000", "v"), ("\U00010000", "v"),
    ("-a", "v"), ("1a", "v"), (":", "v"), ("n:a", "v"), ("\u00e9t\u00e9", "v"), ("\u65e5\u672c", "v"),
    ("\u017f", "v"), ("a\U000effff", "v"),
    ("a", "\x01"), ("a", "x\x08y"), ("a", "\x0b"), ("a", "\x0c"), ("a", "\x0e"), ("a", "\x1f"),
    ("a", "\ufffe"), ("a", "\uffff"), ("a", "\ufffd"), ("a", "\ud7ff\ue000"), ("a", "\U0010ffff"), ("a", "\x7f\x85\x9f"),
    ("a", "\t\n\r"), ("a", " <&>\"' "), ("a", "\ufdd0\U0001fffe"),
]


@pytest.mark.parametrize("name, value", SAVED, ids=[ascii(case) for case in SAVED])
def test_a_save_writes_what_xml_readers_read(kv, tmp_path, journal, name, value):
    journal.clear()
    saved = check_saved_as_readers_read(kv, tmp_path, name, value, compacts=(0, 1), to_file=True)
    lines = [entry for entry in journal.entries() if "Xml::save(): " in entry]
    assert len(lines) == (0 if saved else 4), lines
    assert all(("is no XML name" if value == "v" else "which no XML 1.0 text can carry") in line for line in lines), lines


def test_every_character_saves_where_xml_readers_read_it(kv, tmp_path):
    """Every character where libxml2's verdict on a name beginning with it, a name holding it or a text
    holding it changes (and those beside), and a sample of the rest, in names and texts."""
    def names_and_texts(code):
        character = chr(code)
        return [(character + "a", "v"), ("a" + character + "b", "v"), ("a", "x" + character)]

    def verdicts(code):
        return [libxml2_reads(holding_text) for holding_text in
                (f"<{name} {name}={quoteattr(value)}>{escape(value)}</{name}>".encode() for name, value in names_and_texts(code))]

    characters = [code for code in range(1, 0x110000) if not 0xd800 <= code <= 0xdfff]
    changes = set()
    previous = None
    for code in characters[:0x10000 - 0x800] + list(range(0x10000, 0x110000, 0x100)) + [0xeffff, 0xf0000, 0x10ffff]:
        now = verdicts(code)
        if now != previous:
            changes.update({code - 1, code, code + 1})
        previous = now
    rng = random.Random(20240515)
    codes = sorted((changes | set(rng.sample(characters, 3000))) - set(range(0xd800, 0xe000)) - {0, 0x110000})
    level = kv.Log.getLevel()
    kv.Log.setLevel(kv.Log.Fatal)
    try:
        saved = [check_saved_as_readers_read(kv, tmp_path, name, value) for code in codes for name, value in names_and_texts(code)]
    finally:
        kv.Log.setLevel(level)
    assert len(changes) > 100 and 0 < sum(saved) < len(saved)


def chain(kv, depth):
    """Elements "e", each the only child of the one before, depth levels in all."""
    root = node = kv.Xml("e")
    for _ in range(depth - 1):
        node = node.addChild("e", 0)
    node.setData("leaf")
    return root


@pytest.mark.parametrize("make, saved", [
    (lambda kv: chain(kv, documents.MAX_DEPTH), 1),
    (lambda kv: chain(kv, documents.MAX_DEPTH + 1), 0),
    # the depth counts from the element saved
    (lambda kv: chain(kv, documents.MAX_DEPTH + 1).getChild(0), 1),
], ids=["MaxDepth", "a level deeper", "the child of one a level deeper"])
def test_a_save_takes_as_deep_a_tree_as_a_load(kv, tmp_path, journal, make, saved):
    """addChild sets no bound on the depth of a tree: a save of one deeper than a load takes fails."""
    documents.check_saved_as_deep_as_loaded(kv, tmp_path, journal, make(kv), saved,
                                            'Xml::save(): element "e" lies 1025 levels deep, past Xml::MaxDepth (1024)')


def elements_of(node):
    """The tree of an element in document order: each element's depth, name, data and attributes."""
    ret, stack = [], [(node, 0)]
    while stack:
        element, depth = stack.pop()
        attributes = [(str(element.getAttributeName(i)), str(element.getAttribute(i))) for i in range(element.num_attributes)]
        ret.append((depth, str(element.name), str(element.data), attributes))
        stack.extend((element.getChild(i), depth + 1) for i in reversed(range(element.num_children)))
    return ret


# What a load logs for each thing that XML 1.0 refuses, past what the parser under it refused alone
CHARACTER = "U+{:04X}, which no XML 1.0 text holds,"
NOT_UTF8 = "bytes that are no UTF-8"
ELEMENT_NAME = "an element name that is no XML name"
ATTRIBUTE_NAME = "an attribute name that is no XML name"
TARGET = "an instruction whose target is no XML name"
RESERVED = "an instruction target that only the XML declaration may have"
DASHES = "a '--' in a comment"
CDATA_END = "a ']]>' in text"
DECLARATION = "a malformed XML declaration"
NO_VERSION = "an XML declaration without a version"
DECLARED_LATE = "an XML declaration past the start of the text"
DOCUMENT_TYPE = "a document type declaration out of place"


def character(code):
    return CHARACTER.format(code)


def raw(text):
    """The UTF-8 bytes of a text, surrogates too."""
    return text.encode("utf-8", "surrogatepass")


# (document, what the log says is wrong, the text that begins where it lies): every way XML 1.0 refuses a
# character, in each place a character stands, a name, a comment, text, a declaration or a document type,
# that the parser under the reader let through (and a few that it refused itself)
MALFORMED = [
    # controls but tab, line feed and carriage return, U+FFFE, U+FFFF and surrogates, raw
    *[(f"<a>x{chr(code)}y</a>", character(code), chr(code)) for code in [0x01, 0x08, 0x0B, 0x0C, 0x0E, 0x1F, 0xFFFE, 0xFFFF]],
    *[(f"<a>{chr(code)}</a>", NOT_UTF8, chr(code)) for code in [0xD800, 0xDBFF, 0xDC00, 0xDFFF]],
    ("<a v='\x01'/>", character(1), "\x01"),
    ("<a v=\"x\x0by\"/>", character(0xB), "\x0b"),
    ("<a v='\uffff'/>", character(0xFFFF), "\uffff"),
    ("<a v='\udfff'/>", NOT_UTF8, "\udfff"),
    ("<a><![CDATA[\x01]]></a>", character(1), "\x01"),
    ("<a><![CDATA[x\x0b]]></a>", character(0xB), "\x0b"),
    ("<a><![CDATA[\ufffe]]></a>", character(0xFFFE), "\ufffe"),
    ("<a><![CDATA[\uffff]]></a>", character(0xFFFF), "\uffff"),
    ("<a><!-- \x0b --></a>", character(0xB), "\x0b"),
    ("<!-- \ufffe --><a/>", character(0xFFFE), "\ufffe"),
    ("<a><?pi \x01?></a>", character(1), "\x01"),
    ("<!DOCTYPE a [<!ENTITY e 'x\x02'>]><a/>", character(2), "\x02"),
    ("\x0c<a/>", character(0xC), "\x0c"),
    ("<a/>\x1b", character(0x1B), "\x1b"),
    ("<a\ufffe/>", character(0xFFFE), "\ufffe"),
    ("<a b\uffff='1'/>", character(0xFFFF), "\uffff"),
    ("<a\x01/>", character(1), "\x01"),
    # names: characters that no name has, or that none begins with
    ("<\u00d7/>", ELEMENT_NAME, "\u00d7"),
    ("<a\u00d7/>", ELEMENT_NAME, "a\u00d7"),
    ("<a\u00f7b></a\u00f7b>", ELEMENT_NAME, "a\u00f7b"),
    ("<r><a\u037e/></r>", ELEMENT_NAME, "a\u037e"),
    ("<a\u2000b/>", ELEMENT_NAME, "a\u2000b"),
    ("<a\u3000/>", ELEMENT_NAME, "a\u3000"),
    ("<a\u00a0b x='1'/>", ELEMENT_NAME, "a\u00a0b"),
    ("<\u00b7a/>", ELEMENT_NAME, "\u00b7a"),
    ("<\u0300a/>", ELEMENT_NAME, "\u0300a"),
    ("<\u203fa/>", ELEMENT_NAME, "\u203fa"),
    ("<a b\u00d7='1'/>", ATTRIBUTE_NAME, "b\u00d7"),
    ("<a \u00b7b='1'/>", ATTRIBUTE_NAME, "\u00b7b"),
    ("<a><?p\u00d7 x?></a>", TARGET, "p\u00d7"),
    ("<?\u0300p?><a/>", TARGET, "\u0300p"),
    # "--" in a comment, or a comment that ends in "-"
    ("<a><!-- x -- y --></a>", DASHES, "-- y"),
    ("<a><!-- x ---></a>", DASHES, "--->"),
    ("<a><!-- x ----></a>", DASHES, "---->"),
    ("<a><!-----></a>", DASHES, "--->"),
    ("<!-- -- --><a/>", DASHES, "-- -->"),
    ("<a/><!--x--y-->", DASHES, "--y"),
    # "]]>" in text, which only ends character data
    ("<a>]]></a>", CDATA_END, "]]>"),
    ("<a>x ]]> y</a>", CDATA_END, "]]>"),
    ("<a><b/>t]]></a>", CDATA_END, "]]>"),
    ("<a><![CDATA[x]]>]]></a>", CDATA_END, "]]></a>"),
    ("<a>&amp;]]>&lt;</a>", CDATA_END, "]]>"),
    # the XML declaration: at the very start, its pseudo-attributes in their order
    ("<?xml?><a/>", NO_VERSION, "?><a"),
    ("<?xml ?><a/>", NO_VERSION, "?><a"),
    ("<?xml encoding='UTF-8'?><a/>", DECLARATION, "encoding"),
    ("<?xml standalone='yes' version='1.0'?><a/>", DECLARATION, "standalone"),
    ("<?xml version='1.0' standalone='yes' encoding='UTF-8'?><a/>", DECLARATION, "encoding"),
    ("<?xml version='1.0' version='1.0'?><a/>", DECLARATION, "version='1.0'?>"),
    ("<?xml version='1.0'encoding='UTF-8'?><a/>", DECLARATION, "encoding"),
    ("<?xml version='1.0' standalone='maybe'?><a/>", DECLARATION, "maybe"),
    ("<?xml version='1.0' standalone='YES'?><a/>", DECLARATION, "YES"),
    ("<?xml version='1.0' encoding=''?><a/>", DECLARATION, "'?>"),
    ("<?xml version='1.0' encoding='8bit'?><a/>", DECLARATION, "8bit"),
    ("<?xml version='1:0'?><a/>", DECLARATION, "1:0"),
    ("<?xml version='1.0 '?><a/>", DECLARATION, "1.0 "),
    ("<?xml version=\"1.0'?><a/>", DECLARATION, "1.0'"),
    ("<?xml version='1.0' other='x'?><a/>", DECLARATION, "other"),
    ("<?xml version='1.0' x?><a/>", DECLARATION, "x?>"),
    ("<?xml version=1.0?><a/>", DECLARATION, "1.0?>"),
    (" <?xml version='1.0'?><a/>", DECLARED_LATE, "xml"),
    ("\n<?xml version='1.0'?><a/>", DECLARED_LATE, "xml"),
    ("\ufeff <?xml version='1.0'?><a/>", DECLARED_LATE, "xml"),
    ("<!-- c --><?xml version='1.0'?><a/>", DECLARED_LATE, "xml"),
    ("<?xml version='1.0'?><?xml version='1.0'?><a/>", DECLARED_LATE, "xml version='1.0'?><a"),
    ("<a/><?xml version='1.0'?>", DECLARED_LATE, "xml"),
    # an instruction named "xml" in another case
    ("<?XML version='1.0'?><a/>", RESERVED, "XML"),
    ("<?Xml?><a/>", RESERVED, "Xml"),
    ("<a/><?xMl?>", RESERVED, "xMl"),
    # a document type: before the root element, once, well-formed inside
    ("<a/><!DOCTYPE a>", DOCUMENT_TYPE, "a>"),
    ("<!DOCTYPE a><!DOCTYPE a><a/>", DOCUMENT_TYPE, "a><a/>"),
    ("<!DOCTYPE a [ x ]><a/>", "syntax error", "x ]"),
    ("<!DOCTYPEa><a/>", "not well-formed (invalid token)", ">"),
    ("<!DOCTYPE a [<!ELEMENT a>]><a/>", "syntax error", ">]"),
    ("<!DOCTYPE a [<![INCLUDE[<!ELEMENT a ANY>]]>]><a/>", "syntax error", "<![INCLUDE"),
    ("<!DOCTYPE a [<!-- -- -->]><a/>", "not well-formed (invalid token)", " -->]"),
    ("<!DOCTYPE a [<!ENTITY e 'x'>]><!DOCTYPE a><a/>", DOCUMENT_TYPE, "a><a/>"),
    # and what the parser refused already: stray text, a name that begins with a digit or a dash
    ("<a/>]]>", "text outside the root element", "]]>"),
    ("<1a/>", "Could not determine tag type", "1a"),
    ("<a -b='1'/>", "Error parsing start element tag", "-b"),
]


def blob_of(kv, data):
    blob = kv.Blob()
    blob.write(data)
    blob.seek(0)
    return blob


def reads(kv, path, data):
    """Each way a text (in the file at path too) reaches the reader of an element, with the function the log
    names: a load by name, a load from a stream and, where the text is UTF-8, a create."""
    ret = {"load by name": ("Xml::load()", lambda node: node.load(str(path))),
           "load from a stream": ("Xml::load()", lambda node: node.load(blob_of(kv, data)))}
    try:
        text = data.decode()
    except UnicodeDecodeError:
        return ret
    ret["create"] = ("Xml::create()", lambda node: node.create(text))
    return ret


KEPT = "<kept k='v'><c>data</c></kept>"


@pytest.mark.parametrize("document, reason, marker", MALFORMED, ids=[ascii(row[0])[:60] for row in MALFORMED])
def test_the_malformed_xml_table_beside_expat(kv, tmp_path, journal, document, reason, marker):
    """Expat refuses each, and so does every read: it fails with the reason and the byte where it lies in the
    log, and leaves the element as it was."""
    data = raw(document)
    assert expat_elements(data) is None, "expat reads it"
    path = tmp_path / "doc.xml"
    path.write_bytes(data)
    node = kv.Xml()
    assert node.create(KEPT) == 1
    kept = elements_of(node)
    line = f"{reason} at byte {data.index(raw(marker))}"
    for form, (function, read) in reads(kv, path, data).items():
        journal.clear()
        assert read(node) == 0, form
        assert elements_of(node) == kept, form
        lines = [entry for entry in journal.entries() if entry.startswith("Log::printf(1, ")]
        assert lines == [f"Log::printf(1, {function}: {line}"], form


# Documents that expat reads, at the edges of what XML 1.0 takes: each still loads, as the tree expat reads
WELL_FORMED = [
    "<a/>",
    "\ufeff<a/>",
    "<?xml version='1.0'?><a/>",
    '<?xml version="1.0" encoding="UTF-8"?>\n<a/>\n',
    "<?xml version = '1.0'  encoding = 'utf-8'  standalone = 'yes' ?><a/>",
    "<?xml\tversion='1.0'\r\nstandalone=\"no\"?><a/>",
    "\ufeff<?xml version='1.0' encoding='UTF-8'?><a/>",
    # encodings that expat takes, of a text that reads the same in them as in UTF-8
    "<?xml version='1.0' encoding='ISO-8859-1'?><a>plain</a>",
    "<?xml version='1.0' encoding='US-ASCII'?><a>plain</a>",
    "<?xml version='1.0' encoding='utf-8'?><a>caf\u00e9</a>",
    # expat takes any version of letters, digits, '.', '-' and '_'
    "<?xml version='1.1'?><a/>",
    "<?xml version='2.0-x_y'?><a/>",
    # document types, with an internal subset: read as far as their end, never used
    "<!DOCTYPE a><a/>",
    "<!DOCTYPE a[]><a/>",
    "<!DOCTYPE a SYSTEM 'none.dtd'><a/>",
    "<!DOCTYPE a PUBLIC '-//kalvoren//x//EN' \"none.dtd\"><a/>",
    "<?xml version='1.0'?>\n<!-- c -->\n<?p x?>\n<!DOCTYPE a [\n<!ELEMENT a (#PCDATA|b)*>\n<!ELEMENT b EMPTY>\n"
    "<!ATTLIST a x CDATA #IMPLIED y (p|q) #IMPLIED>\n<!ENTITY e \"v ]]> ' ]>\">\n<!ENTITY % p 'x'>\n"
    "<!NOTATION n SYSTEM 'n'>\n<!ENTITY u SYSTEM 'u' NDATA n>\n<!-- ]> -->\n<?p ]>?>\n]>\n<!-- after -->\n<a x='1'>t<b/></a>",
    "<!DOCTYPE a [<!ENTITY e '&#x10FFFF;'>]><a/>",
    # comments and instructions
    "<a><!----></a>",
    "<a><!-- - --></a>",
    "<a><!--->--></a>",
    "<a><!-- <b> & ]]> ' \" --></a>",
    "<!-- before --><a/><!-- after -->",
    "<a><?pi?><?pi ?><?pi x y?><?xml-stylesheet href='s'?><?xmlx?><?x-m-l?></a>",
    "<?p <a>?><a/><?p ?>",
    # character references at the edges of what XML 1.0 has
    "<a>&#x10FFFF;&#9;&#xA;&#13;&#x20;&#xD7FF;&#xE000;&#xFFFD;&#x10000;&#65;</a>",
    "<a v='&#x10FFFF;&#9;&#10;&#13;'/>",
    "<a>&lt;&gt;&amp;&apos;&quot;</a>",
    # characters at the edges: past the controls, the C1 controls, the noncharacters XML 1.0 keeps
    "<a>\x7f\x80\x85\x9f\ufdd0\ufdef\ufffd\ud7ff\ue000\U00010000\U0001fffe\U0010ffff</a>",
    "<a v='\x7f\ufffd\U0010ffff'/>",
    "<a><![CDATA[\x7f\x85\ufffd\U0010ffff]]></a>",
    "<a>\t\r\n x \t</a>",
    # names of letters past ASCII, and the characters that go on a name
    "<\u00e9t\u00e9 \u540d='\u5024'>\u65e5\u672c</\u00e9t\u00e9>",
    "<a\u00b7b-c.d_e\u0300 f\u00b7='1'/>",
    "<_a :b='1'/>",
    "<n:a xmlns:n='urn:n' n:b='1'><n:c/></n:a>",
    "<\u0e01\u0e33/>",
    # what text may hold: '-', ']]' and '>' alone
    "<a>-</a>",
    "<a>--</a>",
    "<a>]]</a>",
    "<a>] ]></a>",
    "<a>]]&gt;</a>",
    "<a>x > y</a>",
    "<a>]]]</a>",
    "<a><![CDATA[]]]]><![CDATA[>]]></a>",
    "<a><![CDATA[]]]></a>",
    # and attribute values: '>', ']]>'
    "<a v='>' w=']]>' x='--'/>",
    # white space where tags take it
    "<a  x = '1'\n\ty\t=\t\"2\"  ></a  >",
    "<a\r\n/>",
]


def read_tree(node):
    return [(name, attributes, data) for _, name, data, attributes in elements_of(node)]


def expat_tree(data):
    """The elements that expat reads, with text of white space alone taken as none, as the reader keeps them."""
    return [(name, attributes, text if text.strip(" \t\r\n") else "") for name, attributes, text in expat_elements(data)]


@pytest.mark.parametrize("document", WELL_FORMED, ids=[ascii(row)[:60] for row in WELL_FORMED])
def test_well_formed_edges_still_load_as_expat_reads_them(kv, tmp_path, journal, document):
    data = raw(document)
    assert expat_elements(data) is not None, "expat refuses it"
    expected = expat_tree(data)
    path = tmp_path / "doc.xml"
    path.write_bytes(data)
    for form, (_, read) in reads(kv, path, data).items():
        node = kv.Xml()
        assert read(node) == 1, (form, journal.entries())
        assert read_tree(node) == expected, form


@pytest.mark.parametrize("name, value", SAVED, ids=[ascii(case) for case in SAVED])
def test_a_load_refuses_what_a_save_refuses(kv, name, value):
    """The text that a writer of XML makes of an element (holding) loads where the save of that element
    writes, and what the save wrote loads back as the element was."""
    node, _, written = holding(kv, name, value)
    blob = kv.Blob()
    saved = node.save(blob)
    level = kv.Log.getLevel()
    kv.Log.setLevel(kv.Log.Fatal)
    try:
        assert kv.Xml().create(written.decode()) == saved
    finally:
        kv.Log.setLevel(level)
    if saved:
        loaded = kv.Xml()
        blob.seek(0)
        assert loaded.load(blob) == 1 and elements_of(loaded) == elements_of(node)


def test_every_character_loads_where_a_save_writes_it(kv):
    """Every character of the first plane and one in every 64 of the others, beginning a name, inside a
    name, in text and in an attribute value: a load of the text that a writer makes takes it where a
    save writes it, and refuses it where a save refuses it."""
    codes = [code for code in range(1, 0x10000) if not 0xD800 <= code <= 0xDFFF] + list(range(0x10000, 0x110000, 64)) + [0x10FFFF]
    level = kv.Log.getLevel()
    kv.Log.setLevel(kv.Log.Fatal)
    try:
        differing, saved = [], 0
        for code in codes:
            character = chr(code)
            for name, value in ((character + "a", "v"), ("a" + character + "b", "v"), ("a", "x" + character)):
                node, _, written = holding(kv, name, value)
                wrote = node.save(kv.Blob())
                saved += wrote
                if kv.Xml().create(written.decode()) != wrote:
                    differing.append((hex(code), name, value))
    finally:
        kv.Log.setLevel(level)
    assert not differing[:20]
    assert 0 < saved < 3 * len(codes)


# The texts of attributes that an element takes (Xml(name, attributes), setAttributes): read as a start tag
# is, as strictly: (text, whether it is taken)
ATTRIBUTE_TEXTS = [
    ("v='x]]>y' w='>' x='--'", True),
    ("v='\u00e9\U0010ffff' \u00e9t\u00e9='1'", True),
    ("v='\x01'", False),
    ("v='\uffff'", False),
    ("v\u00d7='1'", False),
    ("\u00b7v='1'", False),
    ("v='1'/><!-- -- --><a", False),
    ("v='1'/><?xml version='1.0'?><a", False),
]


@pytest.mark.parametrize("attributes, taken", ATTRIBUTE_TEXTS, ids=[ascii(row[0]) for row in ATTRIBUTE_TEXTS])
def test_attribute_texts_are_read_as_strictly_as_documents(kv, journal, attributes, taken):
    node = kv.Xml("e", "k='kept'")
    assert node.setAttributes(attributes) == int(taken)
    built = kv.Xml("e", attributes)
    expected = expat_elements(f"<e {attributes}/>".encode())
    assert (expected is not None) == taken
    got = [[(node.getAttributeName(i), node.getAttribute(i)) for i in range(each.num_attributes)] for each in (node, built)]
    if taken:
        assert got == [expected[0][1]] * 2
    else:
        assert got == [[("k", "kept")], []]
        assert any(entry.startswith("Log::printf(1, Xml::setAttributes(): ") for entry in journal.entries())


@pytest.mark.parametrize("cut", [1, 2], ids=["']]' | '>'", "']' | ']>'"])
@pytest.mark.parametrize("text, loaded", [("]]>", False), ("]]&gt;", True)], ids=["raw", "a reference"])
def test_a_stream_load_reads_text_split_over_its_reads_as_a_whole(kv, journal, cut, text, loaded):
    """A pipe given its text in two writes, the second beginning inside "]]>" at the end of the first read's
    64 KiB: the load refuses the raw one and takes the one with a reference, as expat does."""
    first = 1 << 16
    head = "<a>" + "x" * (first - 3 - cut)
    data = (head + text + "</a>").encode()
    assert (expat_elements(data) is not None) == loaded
    read, write = os.pipe()
    stream = kv.File()
    try:
        assert stream.open(read, "pipe", "rb") == 1

        def writer():
            try:
                os.write(write, data[:first])
                view = memoryview(data)[first:]
                while view:
                    view = view[os.write(write, view):]
            finally:
                os.close(write)

        thread = threading.Thread(target=writer)
        thread.start()
        node = kv.Xml()
        journal.clear()
        assert node.load(stream) == int(loaded)
        thread.join()
    finally:
        stream.close()
        os.close(read)
    if loaded:
        assert node.data == head[3:] + "]]>"
    else:
        assert f"Log::printf(1, Xml::load(): {CDATA_END} at byte {len(head)}" in journal.entries()


# data of white space only, which a load takes for the space between elements, and white space beside text
WHITE_SPACE = [" ", "  ", "\n", "\t", "\r", " \t\n ", "\r\n", "  a  ", "\n x\n"]


@pytest.mark.parametrize("data", WHITE_SPACE, ids=[repr(each) for each in WHITE_SPACE])
@pytest.mark.parametrize("children", [0, 1], ids=["alone", "with children"])
@pytest.mark.parametrize("compact", [0, 1], ids=["indented", "compact"])
def test_white_space_loads_back(kv, tmp_path, data, children, compact):
    """The data and an attribute of an element at the top and of one below an element whose children
    are indented, each saved to a file and to a stream and loaded back from each: the same tree."""
    top = kv.Xml("t")
    top.setData(data)
    top.setAttribute(top.addAttribute("v"), data)
    below = top.addChild("r").addChild("e")
    below.setData(data)
    if children:
        for parent in (top, below):
            parent.addChild("a")
            parent.addChild("b").setData(data)
    name = tmp_path / "doc.xml"
    blob = kv.Blob()
    assert top.save(str(name), compact) == 1 and top.save(blob, compact) == 1
    from_file, from_stream = kv.Xml(), kv.Xml()
    blob.seek(0)
    assert from_file.load(str(name)) == 1 and from_stream.load(blob) == 1
    assert elements_of(from_file) == elements_of(top) and elements_of(from_stream) == elements_of(top)


def test_data_of_white_space_is_written_as_references(kv, tmp_path):
    node = kv.Xml("t")
    node.setData(" \t\n\r")
    node.addChild("c").setData(" x ")
    assert text(node, tmp_path) == "<t>&#32;&#9;&#10;&#13;<c> x </c></t>"
    assert text(node, tmp_path, 0) == "<t>&#32;&#9;&#10;&#13;<c> x </c></t>\n"


def test_streams(kv, tmp_path):
    node = kv.Xml("a", "k='v'")
    node.addChild("b").setData("t\u00e9")
    blob = kv.Blob()
    assert node.save(blob, 1) == 1
    out = bytearray(blob.size)
    blob.seek(0)
    blob.read(out)
    assert out.decode() == '<a k="v"><b>t\u00e9</b></a>'
    blob.seek(0)
    loaded = kv.Xml()
    assert loaded.load(blob) == 1 and text(loaded, tmp_path) == '<a k="v"><b>t\u00e9</b></a>'
    name = str(tmp_path / "doc.xml")
    assert node.save(name) == 1
    source = kv.File()
    assert source.open(name, "rb") == 1 and loaded.load(source) == 1 and loaded.getChild("b").data == "t\u00e9"
    assert loaded.load(kv.Stream()) == 0 and node.save(kv.Stream()) == 0


def test_objects_without_an_engine_object(kv):
    node = kv.Xml.__new__(kv.Xml)
    assert not node and str(node).startswith("Xml Valid: 0; Owner: 0; Const: 0; Count: 0; Internal: ")
    with pytest.raises(ValueError, match="^Xml object is not initialized$"):
        node.addAttribute("a")
    built = kv.Xml("kept")
    with pytest.raises(TypeError):
        built.__init__(1.5)
    assert built.name == "kept"


HELD = 20000


@pytest.mark.parametrize("form, text, path, samples", ids=["create", "load"], argvalues=[
    ("create", "<r>" + "<a/>" * HELD + "</r>", "", ["", "", ""]),
    ("load", "<r><items>" + "".join("<a>%d</a>" % i for i in range(HELD)) + "</items></r>", "items",
     ["0", str(HELD // 2), str(HELD - 1)]),
])
def test_children_held_past_their_document_cost_their_own_memory(tmp_path, form, text, path, samples):
    documents.check_held_children(tmp_path, "Xml", form, text, path, HELD, samples)
