"""The static-only classes: kalvoren.Allocator, Log, System and Time."""
import ctypes
import os
import threading
import time

import pytest

from exported import unknown_arguments as unknown

# name, flag code, in registration order; then the constants
TABLES = {
    "Allocator": ([("allocate", "sa"), ("reallocate", "sa"), ("free", "sa"), ("getMemory", "sn"),
                   ("getAllocations", "sn")], []),
    "Log": ([("printf", "sv"), ("setLevel", "sa"), ("getLevel", "sn"), ("unlockCallback", "sn"),
             ("lockCallback", "sn"), ("print", "sa"), ("printe", "sa")],
            [("Fatal", 0), ("Error", 1), ("Warning", 2), ("Message", 3), ("Verbose", 4), ("Unknown", 5),
             ("NumLevels", 6)]),
    "Time": ([("current", "sn"), ("seconds", "sn"), ("sleep", "sa")],
             [("Seconds", 1000000), ("MSeconds", 1000), ("USeconds", 1)]),
    "System": ([("getThreadID", "sn"), ("setEnvironment", "sa"), ("getEnvironment", "sa"), ("loadLibrary", "sa"),
                ("getFunction", "sa"), ("closeLibrary", "sa"), ("exec", "sa"), ("open", "sa")], []),
}


@pytest.mark.parametrize("name", TABLES)
def test_method_and_constant_tables(kv, name):
    """The protocol suite checks the type itself (flags, size, no instances, no subclasses)."""
    cls = getattr(kv, name)
    methods, constants = TABLES[name]
    assert [n for n in vars(cls) if not n.startswith("__")] == [n for n, _ in methods] + [n for n, _ in constants]
    assert [(n, getattr(cls, n)) for n, _ in constants] == constants
    for method, code in methods:
        assert isinstance(vars(cls)[method], staticmethod), method
        if code == "sn":
            with pytest.raises(TypeError, match="takes no arguments"):
                getattr(cls, method)(1)


# ---- Log

@pytest.fixture
def level(kv):
    before = kv.Log.getLevel()
    yield
    kv.Log.setLevel(before)


@pytest.mark.parametrize("args, printed", [
    (("%d files\n", 3), "3 files\n"),
    (("plain %%d\n",), "plain %d\n"),
    (("%s\n", (1, 2)), "(1, 2)\n"),
    (("%s\n", {"a": 5}), "{'a': 5}\n"),
    ((2, "%s: %d\n", "x", 1), "x: 1\n"),
    ((True, "x\n"), "x\n"),
    (("h\u00e9 %s \u2713\n", "\u00fc"), "h\u00e9 \u00fc \u2713\n"),
    (("%d%%\n", 50), "50%\n"),
])
def test_printf_formats_with_python(kv, capfd, journal, args, printed):
    kv.Log.printf(*args)
    out, err = capfd.readouterr()
    assert (out, err) == ("", printed)
    leveled = isinstance(args[0], int)
    expected = "Log::print(%d, %s)" % (args[0], printed) if leveled else "Log::print(%s)" % printed
    assert journal.entries() == [line for line in expected.split("\n") if line]


@pytest.mark.parametrize("args, error, text", [
    ((), TypeError, "^invalid arguments$"),
    ((2,), TypeError, "^invalid arguments$"),
    ((2, 3), TypeError, "^invalid arguments$"),
    ((None, "x"), TypeError, "^invalid arguments$"),
    ((b"%d", 1), TypeError, "^invalid arguments$"),
    (("%d",), TypeError, "not enough arguments for format string"),
    (("%d", 1, 2), TypeError, "not all arguments converted"),
    (("%d", "x"), TypeError, "%d format: a real number is required"),
    (("%(a)s", {"a": 5}), TypeError, "format requires a mapping"),  # the values are always one tuple
    ((1, "%s"), TypeError, "not enough arguments for format string"),
    ((2 ** 31, "x"), OverflowError, ""),
    ((-2 ** 31 - 1, "x"), OverflowError, ""),
    (("\ud800",), UnicodeEncodeError, ""),
])
def test_printf_errors_print_nothing(kv, capfd, journal, args, error, text):
    with pytest.raises(error, match=text):
        kv.Log.printf(*args)
    assert capfd.readouterr() == ("", "")
    assert journal.entries() == []


def test_printf_takes_no_keywords(kv):
    with pytest.raises(TypeError):
        kv.Log.printf("x", level=1)


def test_levels_and_prints(kv, capfd, journal, level):
    Log = kv.Log
    assert Log.getLevel() == Log.Message
    Log.setLevel(Log.Warning)
    assert Log.getLevel() == 2 and type(Log.getLevel()) is int
    Log.print("dropped")
    Log.print(Log.Warning, "kept;")
    Log.printe(Log.Error, "bad")
    Log.printf(Log.Verbose, "dropped %d", 1)
    Log.printf(-1, "refused level")
    Log.setLevel(Log.NumLevels)
    assert Log.getLevel() == Log.Warning, "a level past the enumeration is refused"
    Log.setLevel(-1)
    assert Log.getLevel() == Log.Warning
    assert capfd.readouterr().err == "kept;Error: bad"
    assert journal.entries() == [
        "Log::setLevel(2)", "Log::print(dropped)", "Log::print(2, kept;)", "Log::printe(1, bad)",
        "Log::print(4, dropped 1)", "Log::print(4294967295, refused level)", "Log::setLevel(6)",
        "Log::setLevel(4294967295)"]


def test_callback_locks_nest_and_never_underflow(kv, journal):
    for _ in range(3):
        kv.Log.unlockCallback()
    kv.Log.lockCallback()
    kv.Log.unlockCallback()
    assert journal.entries() == ["Log::unlockCallback()"] * 3 + ["Log::lockCallback()", "Log::unlockCallback()"]


LOG_PRINT = ("(Log.Level level, const char* str) -> void", "(const char* str) -> void")
EXEC = ("(const char* command, bool wait) -> bool", "(const String command, bool wait) -> bool")


@pytest.mark.parametrize("call, text", [
    (lambda k: k.Log.print(), unknown("Log::print", *LOG_PRINT)),
    (lambda k: k.Log.print(1.5, "x"), unknown("Log::print", *LOG_PRINT)),
    (lambda k: k.Log.print(k.String("x")), unknown("Log::print", *LOG_PRINT)),
    (lambda k: k.Log.printe("x"), unknown("Log::printe", "(Log.Level level, const char* str) -> void")),
    (lambda k: k.Log.setLevel("1"), unknown("Log::setLevel", "(Log.Level level) -> void")),
    (lambda k: k.Allocator.allocate(1.0), unknown("Allocator::allocate", "(size_t size) -> void*")),
    (lambda k: k.Allocator.allocate(2 ** 63), unknown("Allocator::allocate", "(size_t size) -> void*")),
    (lambda k: k.Allocator.free(0), unknown("Allocator::free", "(const void* ptr, size_t size) -> void")),
    (lambda k: k.Allocator.reallocate(0, 1),
     unknown("Allocator::reallocate", "(void* ptr, size_t old_size, size_t new_size) -> void*")),
    (lambda k: k.Time.sleep(1.5), unknown("Time::sleep", "(uint32_t usec) -> void")),
    (lambda k: k.System.exec(3), unknown("System::exec", *EXEC)),
    (lambda k: k.System.exec(b"true"), unknown("System::exec", *EXEC)),
    (lambda k: k.System.exec("true", wait="yes"), unknown("System::exec", *EXEC)),
    (lambda k: k.System.open(None), unknown("System::open", "(const char* command) -> bool",
                                            "(const String command) -> bool")),
    (lambda k: k.System.setEnvironment(k.String("A"), k.String("B")),
     unknown("System::setEnvironment", "(const char* name, const char* value) -> bool",
             "(const String name, const char* value) -> bool")),
    (lambda k: k.System.getEnvironment("A\0B"), unknown("System::getEnvironment", "(const char* name) -> String",
                                                         "(const String name) -> String")),
    (lambda k: k.System.loadLibrary(), unknown("System::loadLibrary", "(const char* name) -> void*",
                                               "(const String name) -> void*")),
    (lambda k: k.System.getFunction("libc", "strlen"),
     unknown("System::getFunction", "(void* handle, const char* name) -> void*",
             "(void* handle, const String name) -> void*")),
    (lambda k: k.System.closeLibrary(2 ** 64), unknown("System::closeLibrary", "(void* handle) -> void")),
])
def test_unknown_arguments(kv, journal, call, text):
    with pytest.raises(TypeError) as error:
        call(kv)
    assert str(error.value) == text
    assert journal.entries() == []


# ---- Allocator

def test_allocator_blocks_round_trip_through_ctypes(kv, engine):
    Allocator = kv.Allocator
    memory, blocks = Allocator.getMemory(), Allocator.getAllocations()
    address = Allocator.allocate(64)
    assert type(address) is int and address != 0
    assert (Allocator.getMemory(), Allocator.getAllocations()) == (memory + 64, blocks + 1)
    ctypes.memmove(address, b"kalvoren" * 8, 64)
    assert ctypes.string_at(address, 64) == b"kalvoren" * 8
    grown = Allocator.reallocate(address, 64, 1 << 20)
    assert grown != 0 and ctypes.string_at(grown, 64) == b"kalvoren" * 8
    assert Allocator.getMemory() == memory + (1 << 20)
    assert Allocator.free(grown, 1 << 20) is None
    assert (Allocator.getMemory(), Allocator.getAllocations()) == (memory, blocks)
    assert engine.live_bytes() == memory


@pytest.mark.parametrize("size", [0, -1, 2 ** 62, 2 ** 63 - 1, 1 << 47 | 1])
def test_allocator_sizes_that_cannot_be_allocated_give_0(kv, capfd, size):
    memory = kv.Allocator.getMemory()
    assert kv.Allocator.allocate(size) == 0
    block = kv.Allocator.allocate(8)
    ctypes.memmove(block, b"12345678", 8)
    if size != 0:
        assert kv.Allocator.reallocate(block, 8, size) == 0
        assert ctypes.string_at(block, 8) == b"12345678", "a failed reallocation keeps the block"
    kv.Allocator.free(block, 8)
    assert kv.Allocator.getMemory() == memory
    capfd.readouterr()


# ---- System

@pytest.fixture
def variable(kv):
    name = "KALVOREN_TEST_VARIABLE"
    yield name
    kv.System.setEnvironment(name, "")
    os.environ.pop(name, None)


def test_environment(kv, variable):
    System = kv.System
    assert System.setEnvironment(variable, "a b") == 1
    assert System.getEnvironment(variable) == "a b"
    assert System.getEnvironment(kv.String(variable)) == "a b"
    assert System.exec('sh -c \'test "$%s" = "a b"\'' % variable, 1) == 1, "a program sees the variable"
    assert System.setEnvironment(kv.String(variable), "\u00e9") == 1
    assert System.getEnvironment(variable) == "\u00e9"
    os.environ[variable] = "from python"
    assert System.getEnvironment(variable) == "from python"
    assert System.getEnvironment("KALVOREN_NOT_SET_ANYWHERE") == ""
    for name in ("", "A=B"):
        assert System.setEnvironment(name, "x") == 0
    cut = kv.String(variable)
    cut.append(0)
    assert System.setEnvironment(cut, "x") == 0
    assert System.getEnvironment(cut) == ""


def test_libraries(kv):
    System = kv.System
    libc = System.loadLibrary("libc.so.6")
    assert libc != 0
    strlen = System.getFunction(libc, "strlen")
    assert strlen == ctypes.cast(ctypes.CDLL("libc.so.6").strlen, ctypes.c_void_p).value
    assert ctypes.CFUNCTYPE(ctypes.c_size_t, ctypes.c_char_p)(strlen)(b"four") == 4
    assert System.getFunction(libc, kv.String("strlen")) == strlen
    assert System.getFunction(libc, "kalvoren_no_such_function") == 0
    for handle in (0, 1, -1, 2 ** 64 - 1, libc + 8, strlen):
        assert System.getFunction(handle, "strlen") == 0, "only handles from loadLibrary are used"
        assert System.closeLibrary(handle) is None
    System.closeLibrary(libc)
    assert System.getFunction(libc, "strlen") == 0, "a closed handle is refused"
    assert System.loadLibrary("libkalvoren-no-such-library.so") == 0
    assert System.loadLibrary(kv.String("")) == 0


@pytest.mark.parametrize("command, wait, result", [
    ("true", 1, 1),
    ("false", 1, 0),
    ("false", 0, 1),
    ("kalvoren-no-such-program", 0, 0),
    ("kalvoren-no-such-program", 1, 0),
    ("", 0, 0),
    ("sh -c 'exit 3'", 1, 0),
    ("true ; false", 1, 1),
    ("false || true", 1, 0),
    ("test '$HOME' = $HOME", 1, 1),
    ("sh -c 'unterminated", 1, 0),
])
def test_exec_runs_programs_without_a_shell(kv, command, wait, result):
    assert kv.System.exec(command, wait) == result
    assert kv.System.exec(kv.String(command), wait=wait) == result


def test_exec_defaults_and_forms(kv, journal, tmp_path):
    mark = tmp_path / "mark"
    assert kv.System.exec("touch %s" % mark) == 1
    assert kv.System.exec(kv.String("true")) == 1
    assert kv.System.exec(command="true", wait=1) == 1
    assert journal.entries() == ["System::exec(touch %s, 0)" % mark, "System::exec(String true, 0)",
                                 "System::exec(true, 1)"]
    for _ in range(500):
        if mark.exists():
            break
        time.sleep(0.01)
    assert mark.exists(), "the program ran on its own"


def test_open_needs_a_desktop(kv, monkeypatch, tmp_path):
    monkeypatch.delenv("DISPLAY", raising=False)
    monkeypatch.delenv("WAYLAND_DISPLAY", raising=False)
    assert kv.System.open(str(tmp_path)) == 0
    assert kv.System.open(kv.String(str(tmp_path))) == 0


def test_thread_id(kv):
    assert kv.System.getThreadID() == threading.get_native_id()
    seen = []
    thread = threading.Thread(target=lambda: seen.append(kv.System.getThreadID()))
    thread.start()
    thread.join()
    assert seen == [thread.native_id] and seen[0] != threading.get_native_id()


# ---- Time

def test_time_is_the_monotonic_clock(kv, journal):
    before = time.monotonic_ns() // 1000
    now = kv.Time.current()
    seconds = kv.Time.seconds()
    after = time.monotonic_ns() // 1000
    assert type(now) is int and before <= now <= after + 1
    assert type(seconds) is float and now / 1e6 <= seconds <= (after + 1) / 1e6
    assert kv.Time.sleep(kv.Time.MSeconds) is None
    assert kv.Time.current() - now >= kv.Time.MSeconds
    assert kv.Time.sleep(0) is None
    assert journal.entries() == ["Time::sleep(1000)", "Time::sleep(0)"]
