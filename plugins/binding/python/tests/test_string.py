"""kalvoren.String: constructors, every method and its overloads, results as str, exact errors."""
import ctypes

import pytest

import exported
from exported import unknown_arguments as unknown

# name and flag code, in registration order
METHODS = [
    ("reserve", "a"), ("resize", "a"), ("release", "n"), ("clear", "n"), ("copy", "a"), ("append", "a"),
    ("insert", "a"), ("removeBack", "a"), ("remove", "a"), ("reverse", "a"), ("size", "n"), ("empty", "n"),
    ("get", "a"), ("find", "a"), ("rfind", "a"), ("count", "a"), ("begins", "a"), ("contains", "a"),
    ("match", "a"), ("compare", "a"), ("distance", "a"), ("begin", "n"), ("end", "n"), ("front", "a"),
    ("back", "a"), ("substring", "a"), ("replace", "a"), ("split", "a"), ("extension", "a"), ("pathname", "n"),
    ("basename", "n"), ("dirname", "n"), ("relname", "sa"), ("capitalize", "a"), ("lower", "n"), ("upper", "n"),
    ("toUtf32", "a"), ("toUtf16", "a"), ("fromUtf32", "sa"), ("fromUtf16", "sa"), ("fromUrl", "sa"),
    ("fromi32", "sa"), ("fromi64", "sa"), ("fromu32", "sa"), ("fromu64", "sa"), ("fromf32", "sa"),
    ("fromf64", "sa"), ("toi32", "a"), ("toi64", "a"), ("tou32", "a"), ("tou64", "a"), ("tof32", "a"),
    ("tof64", "a"), ("toHashu32", "a"), ("toHashu64", "a"), ("toRGBAu8", "a"), ("fromTime", "sa"),
    ("fromBytes", "sa"), ("fromNumber", "sa"), ("fromFrequency", "sa"), ("fromLength", "sa"), ("fromAngle", "sa"),
    ("toBytes", "a"), ("toNumber", "a"), ("toFrequency", "a"), ("toLength", "a"),
]


def test_method_table(kv):
    exported.check_method_table(kv.String, METHODS)
    assert [name for name in vars(kv.String) if not name.startswith("__")] == [name for name, _ in METHODS]


def fnv1a(data, bits):
    basis, prime = {32: (2166136261, 16777619), 64: (14695981039346656037, 1099511628211)}[bits]
    value = basis
    for byte in data:
        value = ((value ^ byte) * prime) % 2**bits
    return value


def edited(S, text, name, *args, **kwargs):
    """What a mutator gives back and the text it leaves."""
    s = S(text)
    result = getattr(s, name)(*args, **kwargs)
    return result, s.get()


def joined(S, *parts):
    """A String of the parts, ints as single bytes, so that it can hold NULs."""
    s = S()
    for part in parts:
        s.append(part)
    return s


def written(S, name, *args):
    """A static d form: its result and the text it wrote into d."""
    d = S("old")
    result = getattr(S, name)(d, *args)
    return result, d.get()


# (call, result); S is kalvoren.String
CALLS = [
    # constructors: the first positional int always selects the size form
    ("S('abc').get()", "abc"),
    ("S('h\u00e9').size()", 3),
    ("S(3).get()", "\0\0\0"),
    ("S(3, 65).get()", "AAA"),
    ("S(0).size()", 0),
    ("S('abcdef', 4).get()", "abcd"),
    ("S(str='abc').size()", 0),
    ("S(size=3, c=65).size()", 0),
    ("S('\\ud83d\\ude00').get()", "\U0001F600"),  # a surrogate pair only the wide form reads
    # mutators give None and change the object
    ("edited(S, 'ab', 'append', 'cd')", (None, "abcd")),
    ("edited(S, 'ab', 'append', 'cdef', 1)", (None, "abc")),
    ("edited(S, 'ab', 'append', S('cd'))", (None, "abcd")),
    ("edited(S, 'ab', 'append', S('cd'), length=1)", (None, "abc")),
    ("edited(S, 'ab', 'append', 120)", (None, "abx")),
    ("edited(S, 'ab', 'append', c=120)", (None, "abx")),
    ("edited(S, 'ad', 'insert', 1, 'bc')", (None, "abcd")),
    ("edited(S, 'ad', 'insert', 1, S('bcx'), 2)", (None, "abcd")),
    ("edited(S, 'abcd', 'removeBack')", (None, "abc")),
    ("edited(S, 'abcd', 'removeBack', 3)", (None, "a")),
    ("edited(S, 'abcd', 'remove', 1)", (None, "acd")),
    ("edited(S, 'abcd', 'remove', 1, 2)", (None, "ad")),
    ("edited(S, 'abcd', 'reverse')", (None, "dcba")),
    ("edited(S, 'abcd', 'reverse', 1, 2)", (None, "acbd")),
    ("edited(S, 'h\u00e9!', 'reverse')", (None, "!\u00e9h")),
    ("edited(S, 'abcd', 'copy', 'xyz')", (None, "xyz")),
    ("edited(S, 'abcd', 'copy', 'xyz', 2)", (None, "xy")),
    ("edited(S, 'abcd', 'copy', S('xyz'), 1)", (None, "x")),
    ("edited(S, 'abcd', 'copy', '\\ud83d\\ude00')", (None, "\U0001F600")),
    ("edited(S, 'abcd', 'clear')", (None, "")),
    ("edited(S, 'abcd', 'release')", (None, "")),
    ("edited(S, 'ab', 'resize', 4)", (None, "ab\0\0")),
    ("edited(S, 'ab', 'resize', 4, 122)", (None, "abzz")),
    ("edited(S, 'abcd', 'resize', 1, 122)", (None, "a")),
    ("edited(S, 'ab', 'reserve', 100)", (None, "ab")),
    ("edited(S, 'ab', 'reserve', 100, True)", (None, "")),
    # size and bytes; a char comes back signed
    ("S('abc').size()", 3),
    ("S('').empty()", 1),
    ("S('a').empty()", 0),
    ("S(1, 0xE9).get(0)", -23),
    ("S('abc').get(1)", 98),
    ("S('abc').get(9)", 0),
    ("S('a\u00e9').get()", "a\u00e9"),
    ("S('abc').front()", 97),
    ("S('abc').front(1)", 98),
    ("S('abc').back()", 99),
    ("S('abc').back(index=2)", 97),
    ("S('abc').begin()", "abc"),
    ("S('abc').end()", ""),
    # searching: a str takes the text form, an int the byte form
    ("S('hello world').find('o')", 4),
    ("S('hello world').find(111, 5)", 7),
    ("S('hello world').find('z')", 4294967295),
    ("S('hello world').rfind('o')", 7),
    ("S('hello world').rfind(111, 5)", 4),
    ("S('hello world').count('o')", 2),
    ("S('hello world').count(108, pos=3)", 2),
    ("S('hello world').begins('hello')", 1),
    ("S('hello world').begins('hex', 2)", 1),
    ("S('hello world').begins('world', pos=6)", 1),
    ("S('hello world').contains('lo w')", 1),
    ("S('hello world').contains('low')", 0),
    ("S('hello world').match('h*o?w*')", 1),
    ("S('hello world').match('h*x')", 0),
    ("S('abc').compare('abd')", -1),
    ("S('abc').compare('bc', 1)", 0),
    ("S('kitten').distance('sitting')", 3),
    ("S('hello world').distance('wrld', 1)", 1),
    # new texts leave the object alone
    ("S('hello world').substring(6)", "world"),
    ("S('hello world').substring(0, 5)", "hello"),
    ("S('a-b-c').replace(45, 43)", "a+b+c"),
    ("S('a-b-c').replace('-', '--', 2)", "a-b--c"),
    ("S('a-b-c').replace(S('b'), S('B'))", "a-B-c"),
    ("S('a,b;;c').split(',;')", ("a", "b", "c")),
    ("S('a,b;;c').split(S(',;'), 1)", ("a", "b;;c")),
    ("S('').split(',')", ()),
    ("S('/usr/lib/libx.so').extension()", "so"),
    ("S('/usr/lib/libx.so').extension('a')", "/usr/lib/libx.a"),
    ("S('/usr/lib/libx.so').extension(None)", "/usr/lib/libx"),
    ("S('/usr/lib/libx.so').pathname()", "/usr/lib/"),
    ("S('/usr/lib/libx.so').basename()", "libx.so"),
    ("S('/usr/lib/libx.so').dirname()", "/usr/lib"),
    ("S.relname('/a/b/c.txt', '/a/d/e.txt')", "../d/e.txt"),
    ("S.relname(S('/a/b/'), S('/a/b/c'))", "c"),
    # only '/' separates folders: a backslash is part of a name
    ("S('/a/back\\\\ slash.obj').basename()", "back\\ slash.obj"),
    ("S('/a\\\\b/c').dirname()", "/a\\b"),
    ("S.relname('/a\\\\b/', '/a\\\\b/c\\\\d')", "c\\d"),
    ("S('hello big_world').capitalize()", "Hello Big_world"),
    ("S('hello big_world').capitalize(' _')", "Hello Big_World"),
    ("S('hello big_world').capitalize(' ', '_')", "Hello Big World"),
    ("S('\u00c9t\u00c9 AB').lower()", "\u00e9t\u00e9 ab"),
    ("S('stra\u00dfe').upper()", "STRA\u00dfE"),
    ("S(3).lower()", "\0\0\0"),
    ("joined(S, 'a', 0, 'b').upper()", "A\0B"),
    ("joined(S, 0, 'ab c').capitalize()", "\0ab C"),
    # Unicode: toUtf32 reports the bytes it read, the d form the bytes it appended
    ("S('x').toUtf32('\u00e9', 0)", 2),
    ("S('x').toUtf32('\u20acx', 0)", 3),
    ("written(S, 'fromUtf32', 0x263a)", (3, "old\u263a")),
    ("written(S, 'fromUtf32', 0xd800)", (0, "old")),
    ("S.fromUtf16('h\u00e9llo')", "h\u00e9llo"),
    ("S.fromUtf16('hello', 2)", "he"),
    ("S.fromUrl('a%20b%2Fc')", "a b/c"),
    ("S.fromUrl(S('a%20b'), 4)", "a "),
    ("S.fromUrl(joined(S, 'ab', 0, 'c%64'))", "ab\0cd"),
    # numbers to text: the d forms write into d and give its text
    ("S.fromi32(-5)", "-5"),
    ("S.fromi32(-255, 16)", "-ff"),
    ("S.fromi32(5, 40)", ""),
    ("written(S, 'fromi32', 255, 16)", ("ff", "ff")),
    ("written(S, 'fromi64', -2**63)", ("-9223372036854775808", "-9223372036854775808")),
    ("written(S, 'fromu32', -1)", ("4294967295", "4294967295")),
    ("written(S, 'fromu64', 2**64 - 1, 16)", ("f" * 16, "f" * 16)),
    ("S.fromi64(-2**63)", "-9223372036854775808"),
    ("S.fromu32(-1)", "4294967295"),
    ("S.fromu64(2**64 - 1)", "18446744073709551615"),
    ("S.fromf32(0.1)", "0.100000"),
    ("S.fromf64(0.1)", "0.100000000000"),
    ("S.fromf64(2.5, 3, 1)", "2.5"),
    ("S.fromf64(12345.678, 2, exponent=1)", "1.23e+04"),
    ("written(S, 'fromf32', 2.25, 2)", ("2.25", "2.25")),
    ("written(S, 'fromf64', 1, 1)", ("1.0", "1.0")),
    # text to numbers: a given text is parsed, else the object's own
    ("S('99').toi32('12')", 12),
    ("S('99').toi32('12', 8)", 10),
    ("S('99').toi32()", 99),
    ("S('ff').toi32(16)", 255),
    ("S('x 42').toi32(10, 2)", 42),
    ("S('').toi32('-0x1f', 0)", -31),
    ("S('-1').toi64()", -1),
    ("S('').toi64('-9223372036854775808')", -2**63),
    ("S('4294967295').tou32()", 4294967295),
    ("S('ffffffffff').tou64(16)", 0xffffffffff),
    ("S('1.25').tof32()", 1.25),
    ("S('').tof32('0.1')", pytest.approx(0.1, rel=1e-7)),
    ("S('x2.5').tof64(1)", 2.5),
    ("S('').tof64('1e300')", 1e300),
    ("S('abc').toHashu32()", fnv1a(b"abc", 32)),
    ("S('abc').toHashu32(1)", fnv1a(b"bc", 32)),
    ("S('h\u00e9').toHashu64()", fnv1a("h\u00e9".encode(), 64)),
    ("S('#ff0000').toRGBAu8()", 0xff0000ff),
    ("S('#12345678').toRGBAu8()", 0x78563412),
    ("S('x#fff').toRGBAu8(1)", 0xffffffff),
    # quantities
    ("S.fromTime(999)", "999 us"),
    ("S.fromTime(90000000)", "1.50 min"),
    ("S.fromBytes(3 * 1024**3, 1)", "3.0 GB"),
    ("S.fromNumber(12345)", "12.35 K"),
    ("S.fromFrequency(2400000000)", "2.40 GHz"),
    ("S.fromLength(0.0123)", "1.23 cm"),
    ("S.fromAngle(90, 0)", "90\u00b0"),
    ("S('x1 KiB').toBytes(1)", 1024),
    ("S('').toBytes('2 MB')", 2 * 1024**2),
    ("S('').toNumber('2.5M')", 2500000),
    ("S('5 MHz').toFrequency()", 5000000),
    ("S('').toLength('25 mm')", pytest.approx(0.025)),
    ("S('2 km').toLength()", 2000.0),
]


@pytest.mark.parametrize("call, result", CALLS)
def test_calls(kv, call, result):
    value = eval(call, {"S": kv.String, "edited": edited, "written": written, "joined": joined})
    assert value == result
    assert type(value) is type(result) or isinstance(result, type(pytest.approx(0)))


CONSTRUCTOR = ("(void)", "(uint32_t size, char c)", "(const char* str, uint32_t length)",
               "(const wchar_t* str, uint32_t length)", "(const uint32_t* str, uint32_t length)")
APPEND = ("(const char* str, uint32_t length) -> String", "(const String string, uint32_t length) -> String",
          "(char c) -> String")
GET = ("(uint32_t index) -> char", "(uint32_t index) -> char", "(void) -> const char*")
FIND = ("(char c, uint32_t pos) -> uint32_t", "(const char* str, uint32_t pos) -> uint32_t")
REPLACE = ("(char before, char after, uint32_t pos) -> String",
           "(const char* before, const char* after, uint32_t pos) -> String",
           "(const String before, const String after, uint32_t pos) -> String")
TOI32 = ("(const char* str, uint32_t radix, uint32_t* size) -> int32_t", "(const char* str, uint32_t* size) -> int32_t",
         "(uint32_t radix, uint32_t pos) -> int32_t")

# (call, the exact TypeError); s is String('abc')
REFUSED = [
    ("S(1.5)", unknown("String::String", *CONSTRUCTOR)),
    ("S('abc', 'x')", unknown("String::String", *CONSTRUCTOR)),
    ("S(b'abc')", unknown("String::String", *CONSTRUCTOR)),
    ("S(3, 300)", unknown("String::String", *CONSTRUCTOR)),  # a size, never the address 3
    ("S(-1, -1)", unknown("String::String", *CONSTRUCTOR)),
    ("S('a\\0b')", unknown("String::String", *CONSTRUCTOR)),
    ("s.append(None)", unknown("String::append", *APPEND)),
    ("s.append(-1)", unknown("String::append", *APPEND)),
    ("s.append(256)", unknown("String::append", *APPEND)),
    ("s.append(b'x')", unknown("String::append", *APPEND)),
    ("s.append('x', text=1)", unknown("String::append", *APPEND)),
    ("s.copy(None)", unknown("String::copy", "(const char* str, uint32_t length) -> void",
                             "(const wchar_t* str, uint32_t length) -> void",
                             "(const uint32_t* str, uint32_t length) -> void",
                             "(const String string, uint32_t length) -> void")),
    ("s.insert('a', 'b')", unknown("String::insert", "(uint32_t pos, const char* str, uint32_t length) -> String",
                                   "(uint32_t pos, const String string, uint32_t length) -> String")),
    ("s.reserve()", unknown("String::reserve", "(uint32_t size, bool discard) -> String")),
    ("s.resize(1, -1)", unknown("String::resize", "(uint32_t size, char c, bool reserve) -> String")),
    ("s.get(0, 1)", unknown("String::get", *GET)),
    ("s.get(0.0)", unknown("String::get", *GET)),
    ("s.front('a')", unknown("String::front", "(uint32_t index) -> char", "(uint32_t index) -> char")),
    ("s.find(None)", unknown("String::find", *FIND)),
    ("s.rfind(-1)", unknown("String::rfind", *FIND)),
    ("s.count(b'a')", unknown("String::count", *FIND)),
    ("s.match(1)", unknown("String::match", "(const char* str, uint32_t length, uint32_t pos) -> bool")),
    ("s.compare()", unknown("String::compare", "(const char* str, uint32_t pos) -> int32_t")),
    ("s.distance('a', scan=0.5)", unknown("String::distance", "(const char* str, bool scan, uint32_t pos) -> uint32_t")),
    ("s.replace('a', 1)", unknown("String::replace", *REPLACE)),
    ("s.replace('a', S('b'))", unknown("String::replace", *REPLACE)),
    ("s.split(None)", unknown("String::split", "(const char* delimiters, uint32_t length) -> const Array<String>",
                              "(const String delimiters, uint32_t length) -> const Array<String>")),
    ("s.extension(1)", unknown("String::extension", "(const char* extension) -> String", "(void) -> String")),
    ("s.extension(None, None)", unknown("String::extension", "(const char* extension) -> String", "(void) -> String")),
    ("s.extension(None, extension='x')", unknown("String::extension", "(const char* extension) -> String",
                                                  "(void) -> String")),
    ("S.relname('a', S('b'))", unknown("String::relname", "(const char* path, const char* str) -> String",
                                       "(const String path, const String str) -> String")),
    ("s.capitalize(1)", unknown("String::capitalize", "(const char* delimiters, const char* spaces) -> String")),
    ("s.toUtf32('a')", unknown("String::toUtf32", "(const char* str, uint32_t code) -> uint32_t",
                               "(uint32_t* d, uint32_t length) -> uint32_t")),
    ("s.toUtf16(1)", unknown("String::toUtf16", "(wchar_t* d, uint32_t length) -> uint32_t")),
    ("S.fromUtf32('abc', 1)", unknown("String::fromUtf32", "(String d, uint32_t code) -> uint32_t",
                                      "(const uint32_t* str, uint32_t length) -> String")),
    ("S.fromUtf16(1)", unknown("String::fromUtf16", "(const wchar_t* str, uint32_t length) -> String")),
    ("S.fromUrl(None)", unknown("String::fromUrl", "(const char* str, uint32_t length) -> String",
                                "(const String string, uint32_t length) -> String")),
    ("S.fromi32('1')", unknown("String::fromi32", "(String d, int32_t value, uint32_t radix) -> String",
                               "(int32_t value, uint32_t radix) -> String")),
    ("S.fromi32(2**31)", unknown("String::fromi32", "(String d, int32_t value, uint32_t radix) -> String",
                                 "(int32_t value, uint32_t radix) -> String")),
    ("S.fromi32('d', 1)", unknown("String::fromi32", "(String d, int32_t value, uint32_t radix) -> String",
                                  "(int32_t value, uint32_t radix) -> String")),
    ("S.fromu64(1.5)", unknown("String::fromu64", "(String d, uint64_t value, uint32_t radix) -> String",
                               "(uint64_t value, uint32_t radix) -> String")),
    ("S.fromf32(S(), 'x')", unknown("String::fromf32",
                                    "(String d, float32_t value, uint32_t digits, bool compact, bool exponent) -> String",
                                    "(float32_t value, uint32_t digits, bool compact, bool exponent) -> String")),
    ("s.toi32(1.5)", unknown("String::toi32", *TOI32)),
    ("s.toi32(radix=1.5)", unknown("String::toi32", *TOI32)),
    ("s.tof32(None)", unknown("String::tof32", "(const char* str, uint32_t* size) -> float32_t",
                              "(uint32_t pos) -> float32_t")),
    ("s.toHashu64('a')", unknown("String::toHashu64", "(uint32_t pos) -> uint64_t")),
    ("S.fromTime(1.5)", unknown("String::fromTime", "(uint64_t usec, uint32_t digits) -> String")),
    ("S.fromAngle('90')", unknown("String::fromAngle", "(float64_t angle, uint32_t digits) -> String")),
    ("s.toLength(1, 2, 3)", unknown("String::toLength", "(const char* str, uint32_t* size) -> float64_t",
                                    "(uint32_t pos, uint32_t* size) -> float64_t")),
]


@pytest.mark.parametrize("call, text", REFUSED)
def test_unknown_arguments(kv, call, text):
    s = kv.String("abc")
    with pytest.raises(TypeError) as raised:
        eval(call, {"S": kv.String, "s": s})
    assert str(raised.value) == text
    assert s.get() == "abc"


def test_string_arguments_are_string_objects_only(kv):
    s = kv.String("abc")
    text = kv.String("xyz")
    s.append(text, 2)
    s.insert(0, text)
    assert s.get() == "xyzabcxy" and text.get() == "xyz"
    s.append(s)  # the engine reads its own text while it grows
    assert s.get() == "xyzabcxy" * 2
    s.copy(s, 3)
    assert s.get() == "xyz"


# Every text result is strict UTF-8.
@pytest.mark.parametrize("call", [
    "s.get()", "s.begin()", "s.lower()", "s.upper()", "s.substring(0)", "s.replace('a', 'b')", "s.split(',')",
    "s.extension('b')", "s.basename()", "s.capitalize()", "S.fromUrl('%ff')", "S.relname(s, s)",
])
def test_invalid_utf8_raises(kv, call):
    s = kv.String(1, 0xFF)
    with pytest.raises(UnicodeDecodeError):
        eval(call, {"S": kv.String, "s": s})
    assert s.get(0) == -1 and s.size() == 1 and s.end() == ""


class Memory:
    """A ctypes buffer and its address, for the forms that take raw memory."""

    def __init__(self, kind, values):
        self.buffer = (kind * len(values))(*values)
        self.address = ctypes.addressof(self.buffer)


def test_raw_memory_forms(kv):
    S = kv.String
    codes = Memory(ctypes.c_uint32, [0x48, 0xe9, 0x1F600, 0])
    assert S.fromUtf32(codes.address) == "H\u00e9\U0001F600"
    assert S.fromUtf32(codes.address, 2) == "H\u00e9"
    s = S("x")
    s.copy(codes.address, 1)
    assert s.get() == "H"

    s = S("a\u00e9\U0001F600")
    out = Memory(ctypes.c_uint32, [7] * 5)
    assert s.toUtf32(out.address, 5) == 3
    assert list(out.buffer) == [0x61, 0xe9, 0x1F600, 0, 7]
    assert s.toUtf32(0, 0) == 3  # no destination: the units needed
    short = Memory(ctypes.c_uint32, [7] * 3)
    assert s.toUtf32(short.address, 2) == 1 and list(short.buffer) == [0x61, 0, 7]
    # UTF-16 as documented: two bytes a unit, never past a buffer sized so
    units = Memory(ctypes.c_uint16, [7] * 6)
    assert s.toUtf16(units.address, 5) == 4
    assert list(units.buffer) == [0x61, 0xe9, 0xd83d, 0xde00, 0, 7]
    units = Memory(ctypes.c_uint16, [7] * 4)
    assert s.toUtf16(units.address, 3) == 2 and list(units.buffer) == [0x61, 0xe9, 0, 7]

    size = Memory(ctypes.c_uint32, [99])
    for call, result, read in [
        (lambda: s.toi32(" 42x", 10, size.address), 42, 3),
        (lambda: s.tou64("ff", 16, size=size.address), 255, 2),
        (lambda: s.tof64("2.5e1!", size.address), 25.0, 5),
        (lambda: S("x12 KB").toBytes(1, size.address), 12 * 1024, 5),
        (lambda: s.toNumber("zz", size=size.address), 0, 0),
    ]:
        assert call() == result
        assert size.buffer[0] == read


def test_extension_none_is_the_null_text(kv):
    s = kv.String("dir/name.tar.gz")
    assert s.extension(None) == s.extension("") == "dir/name.tar"
    assert s.extension() == "gz"
    empty = kv.String.__new__(kv.String)
    with pytest.raises(ValueError, match="^String object is not initialized$"):
        empty.extension(None)


def test_journal_shows_the_defaults(kv, journal):
    s = kv.String("abc")
    s.reserve(16)
    s.reserve(size=8, discard=True)
    s.resize(3)
    s.resize(5, 120, True)
    s.release()
    s.clear()
    assert journal.entries() == ["String::reserve(16, 0)", "String::reserve(8, 1)", "String::resize(3, 0, 0)",
                                 "String::resize(5, 120, 1)", "String::release()"]


def test_string_arguments_without_constructor(kv, journal):
    S = kv.String
    empty = S.__new__(S)
    for call in [lambda: S("a").append(empty), lambda: S.fromi32(empty, 1), lambda: S.relname(empty, S("b")),
                 lambda: S.fromUtf32(empty, 65)]:
        with pytest.raises(ValueError, match="^String object is not initialized$"):
            call()
    assert journal.entries() == []


def test_constructor_again_and_no_leaks(kv, engine):
    S = kv.String
    before = engine.live_bytes()
    s = S("first text")
    s.__init__("second text")
    assert s.get() == "second text"
    with pytest.raises(TypeError):
        s.__init__(1.5)
    assert s.get() == "second text"
    s.__init__(str="ignored")
    assert s.get() == ""
    for _ in range(3):
        S("x" * 100).lower()
        S("a,b").split(",")
        S.fromi32(S("d"), 5)
    del s
    assert engine.live_bytes() == before
