"""The wrapper toolkit through the test-only Probe class of the test build: every argument kind
with the value the engine side received, every result kind, the overload trial and the exact
TypeError texts."""
import gc
import sys

import numpy as np
import pytest

from exported import unknown_arguments as unknown


@pytest.fixture(scope="module")
def kt(kv_test):
    return kv_test


@pytest.fixture
def probe(kt):
    return kt.Probe(5)


# (call, what the engine received, as the probe reports it)
ACCEPTED = [
    ("takeBool(True)", "1"),
    ("takeBool(-7)", "1"),
    ("takeBool(0)", "0"),
    ("takeChar(233)", "-23"),
    ("takeInt8(255)", "-1"),
    ("takeUint8(255)", "255"),
    ("takeInt16(-32768)", "-32768"),
    ("takeUint16(-1)", "65535"),
    ("takeUint16(65537)", "1"),
    ("takeInt32(-2**31)", "-2147483648"),
    ("takeUint32(-1)", "4294967295"),
    ("takeUint32(2**32 + 3)", "3"),
    ("takeMode(-1)", "4294967295"),
    ("takeInt64(-2**63)", "-9223372036854775808"),
    ("takeUint64(-1)", "18446744073709551615"),
    ("takeSize(2**63 - 1)", "9223372036854775807"),
    ("takeSize(-1)", "18446744073709551615"),
    ("takeFloat(3)", "3"),
    ("takeFloat(0.1)", "0.100000001"),
    ("takeDouble(0.1)", "0.10000000000000001"),
    ("takeDouble(True)", "1"),
    ("takeText('héllo')", "héllo"),
    ("takeWide('hé\U0001F600')", "3 68 e9 1f600"),
    ("takeWide(text='')", "0"),
    ("takeAddress(0)", 0),
    ("takeAddress(-1)", 2**64 - 1),
    ("takeAddress(-2**63)", 2**63),
    ("takeAddress(2**64 - 1)", 2**64 - 1),
    ("takeAddress(True)", 1),
    ("takeBytes(b'abc')", "3 97 -1"),
    ("takeBytes(bytearray(b'z'), 4)", "1 122 4"),
    ("takeBytes(memoryview(b''))", "0 -1 -1"),
    ("takeBytes(src=b'q', level=2)", "1 113 2"),
    ("takeWritable(bytearray(3))", 3),
    ("takeProbe(kt.Probe(8))", 8),
    ("takeProbe(kt.ProbeChild(9))", 9),
    ("takeChild(kt.ProbeChild(4))", 4),
    ("takeOptionalProbe(1)", 0),
    ("takeOptionalProbe(1, kt.Probe(6))", 6),
    ("takePoint(point(1, 2))", "1 2"),
    ("takeProbes([])", "0"),
    ("takeProbes((kt.Probe(1), kt.ProbeChild(2)))", "2 1 2"),
    ("takePoints([point(1, 2), point(3, 4)])", "2 1,2 3,4"),
    ("takeWords([0, 2**31, 2**32 - 1])", "3 0 2147483648 4294967295"),
    ("takeWords(())", "0"),
    ("takeSizes([2**64 - 1, 0])", "2 18446744073709551615 0"),
    ("takeInts([-2**31, 2**31 - 1])", "2 -2147483648 2147483647"),
    ("takeTexts(['a', 'b', 'c'], 2)", "2 a b"),
    ("takeTexts(('a',), 5)", "1 a"),
    ("takeTexts(Strs(['x', 'y']), 2)", "2 x y"),
    ("takeTexts(7, 3)", "0"),
    ("takeTexts({'a': 1}, 1)", "0"),
    ("takeKeywords(['p', 'q'])", "2"),
    ("takeKeywords(argv=[])", "0"),
    ("takeStatus()", 0),
    ("takeStatus(None)", 1),
    ("takeTasks(2)", "2 null"),
    ("takeCallback(lambda value: value == 7)", 1),
    ("takeCallback(lambda value: 1)", 0),
    ("takeObject()", "null"),
    ("takeObject(3.5)", "float"),
    ("takeDefaults()", "4294967295 1.5 text 1 null"),
    ("takeDefaults(1, 2, 'x', 0, 'e')", "1 2 x 0 e"),
    ("takeDefaults(d=0)", "4294967295 1.5 text 0 null"),
    ("pick(3)", "int 3"),
    ("pick(True)", "int 1"),
    ("pick('s')", "text s"),
    ("pick(1.5)", "double 1.50"),
    ("pick(1.5, 3)", "double 1.500"),
    ("pick(value=2.0, digits=1)", "double 2.0"),
    ("pick(text='t')", "text t"),
    ("pick()", "void"),
    ("pick(digits=3)", "void"),
    ("pick(nothing=1)", "void"),
]


class Strs(list):
    pass


@pytest.mark.parametrize("call, expected", ACCEPTED, ids=[c for c, _ in ACCEPTED])
def test_argument_reaches_the_engine(kt, probe, call, expected):
    def point(x, y):
        value = kt.ProbePoint()
        value.x, value.y = x, y
        return value

    assert eval("probe." + call, {"probe": probe, "kt": kt, "point": point, "Strs": Strs}) == expected


# (call, exception type, exact text)
REFUSED = [
    ("takeInt8(-1)", TypeError, unknown("Probe::takeInt8", "(int8_t value) -> String")),
    ("takeUint8(256)", TypeError, unknown("Probe::takeUint8", "(uint8_t value) -> String")),
    ("takeInt16(32768)", TypeError, unknown("Probe::takeInt16", "(int16_t value) -> String")),
    ("takeInt32(2**31)", TypeError, unknown("Probe::takeInt32", "(int32_t value) -> String")),
    ("takeUint32(1.0)", TypeError, unknown("Probe::takeUint32", "(uint32_t value) -> String")),
    ("takeInt64(2**63)", TypeError, unknown("Probe::takeInt64", "(int64_t value) -> String")),
    ("takeSize(2**63)", TypeError, unknown("Probe::takeSize", "(size_t value) -> String")),
    ("takeFloat('1')", TypeError, unknown("Probe::takeFloat", "(float32_t value) -> String")),
    ("takeText(b'abc')", TypeError, unknown("Probe::takeText", "(const char* text) -> String")),
    ("takeText('a\\0b')", TypeError, unknown("Probe::takeText", "(const char* text) -> String")),
    ("takeWide('a\\0b')", TypeError, unknown("Probe::takeWide", "(const wchar_t* text) -> String")),
    ("takeWide(5)", TypeError, unknown("Probe::takeWide", "(const wchar_t* text) -> String")),
    ("takeAddress(2**64)", TypeError, unknown("Probe::takeAddress", "(const void* data) -> uintptr_t")),
    ("takeAddress(-2**63 - 1)", TypeError, unknown("Probe::takeAddress", "(const void* data) -> uintptr_t")),
    ("takeAddress(1.0)", TypeError, unknown("Probe::takeAddress", "(const void* data) -> uintptr_t")),
    ("takeBytes('abc')", TypeError, unknown("Probe::takeBytes", "(const void* src, size_t size, int32_t level) -> String")),
    ("takeBytes(b'a', size=1)", TypeError, unknown("Probe::takeBytes", "(const void* src, size_t size, int32_t level) -> String")),
    ("takeWritable(b'abc')", TypeError, unknown("Probe::takeWritable", "(void* dest, size_t size) -> size_t",
                                                "(void* dest, size_t size, const Probe probe) -> size_t",
                                                "(void* dest, size_t size, const Array<uint32_t> words) -> size_t")),
    # bytes written over the items of an object array would make wild pointers of them
    ("takeWritable(np.array([None, 1], dtype=object))", TypeError, unknown(
        "Probe::takeWritable", "(void* dest, size_t size) -> size_t", "(void* dest, size_t size, const Probe probe) -> size_t",
        "(void* dest, size_t size, const Array<uint32_t> words) -> size_t")),
    ("takeProbe(None)", TypeError, unknown("Probe::takeProbe", "(const Probe probe) -> int32_t", "(Probe* probe, int32_t value) -> void")),
    ("takeProbe(Sub())", TypeError, unknown("Probe::takeProbe", "(const Probe probe) -> int32_t", "(Probe* probe, int32_t value) -> void")),
    ("takeChild(kt.Probe())", TypeError, unknown("Probe::takeChild", "(const ProbeChild child) -> int32_t")),
    ("takePoint((1, 2))", TypeError, unknown("Probe::takePoint", "(const ProbePoint point) -> String")),
    ("takeProbes(iter([]))", TypeError, unknown("Probe::takeProbes", "(const Array<Probe> probes) -> String")),
    ("takeWords({1, 2})", TypeError, unknown("Probe::takeWords", "(const Array<uint32_t> words) -> String")),
    ("takeWords(Strs())", TypeError, unknown("Probe::takeWords", "(const Array<uint32_t> words) -> String")),
    ("takeProbes([kt.Probe(), 1])", TypeError, "Probe_get(): can't get Probe from int"),
    ("takeProbes([None])", TypeError, "Probe_get(): can't get Probe from NoneType"),
    ("takePoints([point(1, 2), kt.Probe()])", TypeError, "ProbePoint_get(): can't get ProbePoint from kalvoren.Probe"),
    ("takeWords([1, 'x'])", TypeError, "bad argument type for built-in operation"),
    ("takeWords([True])", TypeError, "bad argument type for built-in operation"),
    ("takeWords([-1])", OverflowError, None),
    ("takeWords([2**32])", OverflowError, None),
    ("takeInts([2**31])", OverflowError, None),
    ("takeSizes([2**64])", OverflowError, None),
    ("takeTexts(['a', 1], 2)", TypeError, "bad argument type for built-in operation"),
    ("takeTexts(['\\ud800'], 1)", UnicodeEncodeError, None),
    ("takeTasks(1, 'x')", TypeError, "Async_get(): can't get Async from str"),
    ("takeTasks(1, None)", TypeError, "Async_get(): can't get Async from NoneType"),
    ("takeTasks(1, async_=1)", TypeError, unknown("Probe::takeTasks", "(uint32_t num, Async* async) -> String")),
    ("takeCallback(None)", TypeError, unknown("Probe::takeCallback", "(const Probe.Callback func) -> bool",
                                              "(const Probe.Callback func, const Array<uint32_t> words) -> bool")),
    ("takeCallback(5)", TypeError, unknown("Probe::takeCallback", "(const Probe.Callback func) -> bool",
                                           "(const Probe.Callback func, const Array<uint32_t> words) -> bool")),
    ("takeKeywords(argc=1)", TypeError, unknown("Probe::takeKeywords", "(int32_t argc, char** argv) -> String")),
    ("pick([])", TypeError, unknown("Probe::pick", "(int32_t value) -> String", "(const char* text) -> String",
                                    "(float32_t value) -> String", "(float64_t value, uint32_t digits) -> String",
                                    "(void) -> String")),
    ("pick(1, 2, 3)", TypeError, unknown("Probe::pick", "(int32_t value) -> String", "(const char* text) -> String",
                                         "(float32_t value) -> String", "(float64_t value, uint32_t digits) -> String",
                                         "(void) -> String")),
    ("pick(2.5, value=1.0)", TypeError, unknown("Probe::pick", "(int32_t value) -> String", "(const char* text) -> String",
                                                "(float32_t value) -> String", "(float64_t value, uint32_t digits) -> String",
                                                "(void) -> String")),
    ("giveBadText()", UnicodeDecodeError, None),
]


@pytest.mark.parametrize("call, error, text", REFUSED, ids=[c for c, _, _ in REFUSED])
def test_refused_arguments_raise_exactly(kt, probe, call, error, text):
    class Sub(kt.Probe):
        pass

    def point(x, y):
        value = kt.ProbePoint()
        value.x, value.y = x, y
        return value

    with pytest.raises(error) as raised:
        eval("probe." + call, {"probe": probe, "kt": kt, "Sub": Sub, "point": point, "Strs": Strs, "np": np})
    if text is not None:
        assert str(raised.value) == text


RESULTS = [
    ("giveBool()", 1, int),
    ("giveChar()", -23, int),
    ("giveUint64()", 2**64 - 1, int),
    ("giveFloat()", 0.25, float),
    ("giveMode()", 1, int),
    ("givePointer()", 0xfedcba9876543210, int),
    ("giveNullText()", "", str),
    ("giveString()", "café", str),
    ("giveStrings()", ("a", "b"), tuple),
    ("setValue(5)", None, type(None)),
    ("takeAddress(7)", 7, int),
]


@pytest.mark.parametrize("call, expected, kind", RESULTS, ids=[c for c, _, _ in RESULTS])
def test_results_convert_by_their_type(probe, call, expected, kind):
    result = eval("probe." + call, {"probe": probe})
    assert type(result) is kind
    assert result == expected


def test_engine_object_results_are_new_objects_of_the_declared_class(kt):
    child = kt.ProbeChild(3)
    given = child.giveProbe()
    assert type(given) is kt.Probe and given.value == 3
    assert given.equalPtr(child) and given is not child
    items = child.giveProbes()
    assert type(items) is tuple and [type(i) for i in items] == [kt.Probe, kt.Probe]
    assert [i.value for i in items] == [3, 9]
    point = child.givePoint()
    assert type(point) is kt.ProbePoint and (point.x, point.y) == (3, 4)
    assert kt.Probe.make(4).value == 4 and type(kt.Probe.make(4)) is kt.Probe


def test_receivers_and_static_methods(kt, probe):
    assert probe.self() is probe
    assert kt.Probe.count() == 3 and probe.count() == 3
    assert probe.takeProbe(probe, 11) is None and probe.value == 11
    child = kt.ProbeChild(2)
    # a base method works on a derived object's part of the base
    assert kt.Probe.getValue(child) == 2
    with pytest.raises(TypeError):
        kt.ProbeChild.getChildValue(probe)


def test_flags_follow_the_overloads(kt):
    # "(void)" alone: the interpreter refuses arguments before the wrapper runs
    with pytest.raises(TypeError, match="takes no arguments"):
        kt.Probe().getValue(1)
    with pytest.raises(TypeError, match="takes no arguments"):
        kt.Probe.count(1)
    assert isinstance(kt.Probe.__dict__["make"], staticmethod)
    assert isinstance(kt.Probe.__dict__["count"], staticmethod)
    assert not isinstance(kt.Probe.__dict__["pick"], staticmethod)


def test_out_pointer_reaches_a_list_given_in_its_place(probe):
    status = ["old", "items"]
    assert probe.takeStatus(status) == 1
    assert status == [True]
    count = []
    assert probe.takeCount(count) == 1
    assert count == [42]
    untouched = (1,)
    assert probe.takeStatus(untouched) == 1 and untouched == (1,)


def test_tasks_argument_takes_the_pool(kt, probe):
    pool = kt.Async()
    assert pool.init(2) == 1
    assert probe.takeTasks(1, pool) == "1 2"
    assert probe.takeTasks(num=1, tasks=pool) == "1 2"
    pool.shutdown()


# ---- calls marked withoutLock: the lock goes only while the engine call may wait

@pytest.fixture
def pool(kt):
    pool = kt.Async()
    yield pool
    pool.shutdown()


@pytest.mark.parametrize("call, held", [
    (lambda kt, pool: kt.ToolkitProbe.holdsLock(kt.Blob()), True),        # a stream in memory never waits
    (lambda kt, pool: kt.ToolkitProbe.holdsLock(kt.Socket()), False),      # a socket may wait for its peer
    (lambda kt, pool: kt.ToolkitProbe.holdsLock(kt.Blob(), pool), False),  # the pool's tasks may call scripts back
    (lambda kt, pool: kt.ToolkitProbe.holdsLock(), True),                  # no callback given
    (lambda kt, pool: kt.ToolkitProbe.holdsLock(print), False),
    (lambda kt, pool: kt.ToolkitProbe.holdsLockAlways(), False),
])
def test_marked_calls_let_the_lock_go_when_they_may_wait(kt, pool, call, held):
    assert call(kt, pool) == int(held)


def test_marked_calls_hand_back_what_the_engine_filled_on_their_copies(kt):
    for stream in (kt.Blob(), kt.Socket()):
        text = kt.String("abc")
        kt.ToolkitProbe.append(text, stream)
        assert text.get() == "abc!"


def test_the_check_of_a_marked_call_ends_it_before_the_engine_is_called(kt):
    with pytest.raises(ValueError, match="^ToolkitProbe: refused before the engine call$"):
        kt.ToolkitProbe.checked(kt.String(""), kt.Socket())
    assert kt.ToolkitProbe.checked(kt.String("x"), kt.Socket()) == 0


@pytest.mark.parametrize("stream, held", [
    ("Blob", 2 | 1),    # taken with the lock, which the call keeps: a stream in memory never waits
    ("Socket", 2),      # taken with the lock, before it goes for the call
])
def test_a_marked_call_takes_what_it_takes_with_the_lock_before_it_goes(kt, stream, held):
    assert kt.ToolkitProbe.taken(getattr(kt, stream)()) == held


def test_bytes_views_are_released_on_every_path(kt, probe):
    data = bytearray(8)
    refused = [
        lambda: probe.takeWritable(data, kt.Probe.__new__(kt.Probe)),  # taken, then the receiver-free check ends it
        lambda: probe.takeWritable(data, "no probe"),                  # the object test rejects, next overload rejects
        lambda: probe.takeWritable(data, [1, "x"]),                    # a list item ends the call
        lambda: probe.takeBytes(data, "level"),                        # the parser fails after the view
    ]
    for call in refused:
        with pytest.raises((TypeError, ValueError)):
            call()
        data.append(0)  # a bytearray with an exported view refuses to resize
        data.pop()
    assert probe.takeWritable(data) == 8
    assert data == bytearray(b"\xab" * 8)
    data.append(1)


@pytest.mark.parametrize("kind, call", [
    ("objects", lambda kt, probe: probe.takeProbes([kt.Probe(1)] * 100)),
    ("numbers", lambda kt, probe: probe.takeWords(list(range(100)))),
    ("texts", lambda kt, probe: probe.takeTexts(["a"] * 100, 100)),
])
def test_a_list_the_engine_has_no_memory_for_raises_memory_error(kt, probe, engine, kind, call):
    with engine.allocation_limit(64), pytest.raises(MemoryError):
        call(kt, probe)
    assert call(kt, probe).startswith("100")


def test_uninitialized_objects_never_reach_the_engine(kt, probe):
    empty = kt.Probe.__new__(kt.Probe)
    for call in (lambda: probe.takeProbe(empty), lambda: probe.takeProbes([probe, empty]),
                 lambda: probe.takeOptionalProbe(0, empty), lambda: empty.getValue(), lambda: empty.value):
        with pytest.raises(ValueError, match="^Probe object is not initialized$"):
            call()


def test_bound_callables_stay_referenced(probe):
    def callback(value):
        return True

    before = sys.getrefcount(callback)
    assert probe.takeCallback(callback) == 1
    assert sys.getrefcount(callback) == before + 1
    probe.takeCallback(callback)
    assert sys.getrefcount(callback) == before + 2
    with pytest.raises(TypeError):
        probe.takeCallback(callback, [1, "x"])  # ends before the engine call: nothing is bound
    assert sys.getrefcount(callback) == before + 2
    assert probe.takeCallback(lambda value: value == 2, [5, 6]) == 1


def quit_with_code():
    sys.exit(4)


def interrupt():
    raise KeyboardInterrupt("pressed")


@pytest.mark.parametrize("stop, kind, text", [
    (quit_with_code, SystemExit, "4"),
    (interrupt, KeyboardInterrupt, "pressed"),
])
def test_interruption_in_a_callback_is_raised_from_the_call(probe, capfd, stop, kind, text):
    calls = []

    def callback(value):
        calls.append(value)
        stop()

    with pytest.raises(kind) as raised:
        probe.takeCallback(callback)
    assert str(raised.value) == text
    assert calls == [7]
    # the traceback reaches back into the callable
    assert raised.traceback[-1].name == stop.__name__
    assert capfd.readouterr().err == ""
    # nothing stays kept for later calls
    assert probe.takeCallback(lambda value: value == 7) == 1


@pytest.mark.parametrize("stop, kind", [(quit_with_code, SystemExit), (interrupt, KeyboardInterrupt)])
def test_a_call_without_arguments_raises_what_its_callbacks_stop_with(probe, capfd, stop, kind):
    # a method that takes nothing runs a callback kept earlier: the call's short way out must still
    # raise the interruption, print any other error and leave nothing pending
    probe.keepCallback(lambda value: stop())
    with pytest.raises(kind):
        probe.runKept()
    probe.keepCallback(lambda value: 1 / 0)
    assert probe.runKept() == 0
    assert "ZeroDivisionError" in capfd.readouterr().err
    probe.keepCallback(lambda value: value == 7)
    assert probe.runKept() == 1
    probe.keepCallback(lambda value: None)  # the kept callables go with the probe


def test_other_exceptions_in_a_callback_are_printed(probe, capfd):
    def callback(value):
        raise ValueError("wrong %d" % value)

    assert probe.takeCallback(callback) == 0
    err = capfd.readouterr().err
    assert "Traceback (most recent call last)" in err and "ValueError: wrong 7" in err


def test_interruption_in_a_nested_call_reaches_the_outer_call(probe):
    seen = []

    def inner(value):
        raise KeyboardInterrupt

    def outer(value):
        try:
            probe.takeCallback(inner)
        except KeyboardInterrupt:
            seen.append("inner raised")
            raise

    with pytest.raises(KeyboardInterrupt):
        probe.takeCallback(outer)
    assert seen == ["inner raised"]


def test_refused_calls_leak_no_references(kt, probe):
    items = [kt.Probe(1), 1]
    text = "x" * 100
    gc.collect()
    counts = sys.getrefcount(items), sys.getrefcount(text)
    for _ in range(50):
        with pytest.raises(TypeError):
            probe.takeProbes(items)
        with pytest.raises(TypeError):
            probe.pick(text, 1)
    assert (sys.getrefcount(items), sys.getrefcount(text)) == counts


def test_string_arguments(kt, probe):
    assert probe.takeString("name") == "name="
    # a text the engine would cut short at its NUL does not take the form
    with pytest.raises(TypeError) as raised:
        probe.takeString("name", "value\0cut")
    assert str(raised.value) == unknown("Probe::takeString", "(const char* name, const String value) -> String",
                                        "(String dest) -> void")
    assert probe.takeString("name", kt.String("text")) == "name=text"
    with pytest.raises(TypeError, match="^String_get\\(\\): can't get String from list$"):
        probe.takeString("name", [1])
    dest = kt.String("a")
    assert probe.takeString(dest) is None
    assert dest.get() == "a!"
    with pytest.raises(TypeError) as raised:
        probe.takeString("plain str is no String object", 1, 2)
    assert str(raised.value) == unknown("Probe::takeString", "(const char* name, const String value) -> String",
                                        "(String dest) -> void")
