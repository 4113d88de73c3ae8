"""The drop of a part's last handle (a node taken out of its document) while a call of another thread holds the part's
whole (a load of the document by name). The drop never waits: the part goes once the call that holds the whole ends,
never under it. Each scene runs in an interpreter of its own: the document loads from a FIFO that the scene feeds once
the load holds the document, and what a signal handler raises around the drop reaches the script as it does from any
other line.

Every scene checks that the load returned 1 with the whole of what it was fed, that the part was still alive while the
load ran and was let go once it ended (the engine's count of live objects), and that the interpreter ended."""
import os
import signal
import subprocess
import sys
import textwrap

import pytest

SANITIZED = "asan" in os.environ.get("LD_PRELOAD", "")

PREAMBLE = r'''
import ctypes, gc, os, signal, sys, threading, time
import kalvorend as kv

kind, folder = sys.argv[1], sys.argv[2]
engine = ctypes.CDLL(os.environ["KALVOREN_ENGINE_LIB"])
engine.kalvoren_live_objects.restype = ctypes.c_ulonglong
import faulthandler
faulthandler.dump_traceback_later(60 * (4 if "asan" in os.environ.get("LD_PRELOAD", "") else 1), exit=True)


def live():
    gc.collect()
    return engine.kalvoren_live_objects()


TEXT = {"Json": '{"a": [1, 2, 3], "b": {"c": [4, 5]}}', "Xml": "<r><a><k/></a><b/></r>"}[kind]
FED = {"Json": '{"x": [1, {"y": 2}], "z": "w", "v": 3}', "Xml": "<y><z a='1'/><w/><v>3</v></y>"}[kind]
# a document of many children, each a part of its own once taken out
MANY = 400
MANY_TEXT = {"Json": "{%s}" % ", ".join(f'"k{i}": [{i}]' for i in range(MANY + 1)),
             "Xml": "<r>%s</r>" % "".join(f"<k{i}/>" for i in range(MANY + 1))}[kind]


def parts_of(document, text, count):
    """The document made anew from text, and its first count children taken out of it."""
    assert document.create(text) == 1
    parts = []
    for _ in range(count):
        parts.append(document.getChild(0))
        assert document.removeChild(parts[-1]) == 1
    return parts


def dropped_and_loaded(text, count):
    """How much the drop of count parts and a load of FED change the count of live objects where nothing holds the
    document (the nodes that the load makes and lets go count too)."""
    path = os.path.join(folder, "fed")
    with open(path, "w") as file:
        file.write(FED)
    other = getattr(kv, kind)()
    parts = parts_of(other, text, count)
    before = live()
    del parts
    assert other.load(path) == 1
    return live() - before


CHANGE = dropped_and_loaded(TEXT, 1)
doc = getattr(kv, kind)()
child, = parts_of(doc, TEXT, 1)
fifo = os.path.join(folder, "doc.fifo")
os.mkfifo(fifo)
loaded = []


def load():
    loaded.append(doc.load(fifo))


def start_load():
    """Starts the load of the FIFO on a daemon thread and returns the FIFO's write end once the load has the FIFO open,
    that is once it holds the document and waits for the bytes."""
    threading.Thread(target=load, daemon=True).start()
    while True:
        try:
            return os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
        except OSError:
            time.sleep(0.001)


def begin():
    """The load started, and the count of live objects with the part still the script's."""
    writer = start_load()
    return writer, live()


def until_raised(kind, signalled):
    """Calls signalled, which brings a signal, and sleeps until what its handler raises ends the sleep; prints what it
    raised, of the kind given, wherever it comes."""
    try:
        signalled()
        time.sleep(60)
        print("not raised")
    except kind as error:
        print(f"caught {type(error).__name__} {error}".rstrip())


def feed(writer):
    os.set_blocking(writer, True)
    os.write(writer, FED.encode())
    os.close(writer)


def finish(writer, kept, change=CHANGE):
    """Feeds the load and checks what must hold after it: the part was kept while the load ran (as many objects live
    as `kept`, counted before the drop), the load has the whole document, and the part is gone once the load ended."""
    assert live() == kept, (live(), kept)
    feed(writer)
    deadline = time.monotonic() + 30
    while not loaded and time.monotonic() < deadline:
        time.sleep(0.01)
    assert loaded == [1], loaded
    assert live() - kept == change, (live(), kept, change)
    assert doc.getNumChildren() == 3 and doc.getChild(2).getName() == "v", doc.getNumChildren()
'''

# Each scene: its body, run after the preamble, the exit code and the last line of stdout that it must end with, and
# the line that tells what the script caught, where it catches what a handler raised.
SCENES = {
    "the main thread drops the part": ("""
        writer, kept = begin()
        del child
        finish(writer, kept)
        print("done")
    """, 0, "done", None),
    "a thread drops the part, another thread's calls go on": ("""
        other = kv.Json()
        assert other.create('[1]') == 1
        writer, kept = begin()
        dropping = threading.Thread(target=lambda: globals().pop("child"))
        dropping.start()
        dropping.join()
        assert other.getNumChildren() == 1
        finish(writer, kept)
        print("done")
    """, 0, "done", None),
    **{f"a handler that drops the part raises {name}": (f"""
        ran = []
        def handler(number, frame):
            global child
            ran.append(number)
            del child
            raise {raised}
        signal.signal(signal.SIGALRM, handler)
        writer, kept = begin()
        until_raised({caught}, lambda: signal.setitimer(signal.ITIMER_REAL, 0.01))
        assert ran == [signal.SIGALRM], ran
        finish(writer, kept)
        print("done")
    """, 0, "done", f"caught {caught} {text}".rstrip()) for name, raised, caught, text in [
        ("KeyboardInterrupt", "KeyboardInterrupt", "KeyboardInterrupt", ""),
        ("SystemExit", "SystemExit(3)", "SystemExit", "3"),
        ("RuntimeError", "RuntimeError('in the handler')", "RuntimeError", "in the handler"),
        ("RecursionError", "RecursionError('in the handler')", "RecursionError", "in the handler"),
        ("ValueError", "ValueError('in the handler')", "ValueError", "in the handler"),
    ]},
    "32 threads drop 400 parts at once": ("""
        change = dropped_and_loaded(MANY_TEXT, MANY)
        parts = parts_of(doc, MANY_TEXT, MANY)
        writer, kept = begin()
        shares = [parts[i::32] for i in range(32)]
        del parts
        start = threading.Barrier(32)
        def drop(share):
            start.wait()
            while share:
                share.pop()
        threads = [threading.Thread(target=drop, args=(share,)) for share in shares]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        del shares, threads
        finish(writer, kept, change)
        print("done")
    """, 0, "done", None),
    "a handler's SystemExit that no one catches ends the script with its code": ("""
        def handler(number, frame):
            global child, kept
            kept = live()
            del child
            feed(writer)
            sys.exit(3)
        signal.signal(signal.SIGALRM, handler)
        writer = start_load()
        signal.setitimer(signal.ITIMER_REAL, 0.01)
        time.sleep(60)
        print("not raised")
    """, 3, "", None),
    "a handler that raises at the drop's line": ("""
        signal.signal(signal.SIGALRM, lambda *_: 1 / 0)
        writer, kept = begin()
        raised = 0
        signal.setitimer(signal.ITIMER_REAL, 0.002)
        try:
            while True:
                try:
                    del child
                except NameError:
                    pass
                time.sleep(0.001)
        except ZeroDivisionError:
            raised += 1
        assert raised == 1 and "child" not in globals()
        finish(writer, kept)
        print("done")
    """, 0, "done", None),
    "a counting SIGINT handler runs once for one SIGINT": ("""
        counted = []
        signal.signal(signal.SIGINT, lambda number, frame: counted.append(number))
        writer, kept = begin()
        os.kill(os.getpid(), signal.SIGINT)
        del child
        for _ in range(100):
            time.sleep(0.001)
        assert counted == [signal.SIGINT], counted
        finish(writer, kept)
        print("done")
    """, 0, "done", None),
    "Ctrl-C from another thread right after the drop comes at once": ("""
        writer, kept = begin()
        dropped = threading.Event()
        threading.Thread(target=lambda: (dropped.wait(), os.kill(os.getpid(), signal.SIGINT))).start()
        del child
        until_raised(KeyboardInterrupt, dropped.set)
        finish(writer, kept)
        print("done")
    """, 0, "done", "caught KeyboardInterrupt"),
    "SIGINT ignored, a SIGTERM handler's KeyboardInterrupt": ("""
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        def handler(number, frame):
            global child
            del child
            raise KeyboardInterrupt
        signal.signal(signal.SIGTERM, handler)
        writer, kept = begin()
        until_raised(KeyboardInterrupt, lambda: os.kill(os.getpid(), signal.SIGTERM))
        finish(writer, kept)
        print("done")
    """, 0, "done", "caught KeyboardInterrupt"),
    "a child forked while the part waits for the whole": ("""
        writer, kept = begin()
        del child
        pid = os.fork()
        if pid == 0:
            # the load's thread is not in the child: the document is free there, and the part stays for good
            code = 0 if doc.getNumChildren() == 1 else 1
            os._exit(code)
        assert os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1]) == 0
        finish(writer, kept)
        print("done")
    """, 0, "done", None),
    "the exit, with a daemon thread's load holding the whole": ("""
        writer = start_load()
        print("exits")
    """, 0, "exits", None),
    "the exit, the part in a reference cycle": ("""
        writer = start_load()
        cycle = [child]
        cycle.append(cycle)
        del child
        print("exits")
    """, 0, "exits", None),
    "the exit, the part dropped before it": ("""
        writer = start_load()
        del child
        print("exits")
    """, 0, "exits", None),
}

@pytest.mark.parametrize("kind", ["Json", "Xml"])
@pytest.mark.parametrize("scene", list(SCENES))
def test_a_part_dropped_while_a_call_holds_its_whole(tmp_path, kind, scene):
    body, code, last, caught = SCENES[scene]
    script = tmp_path / "scene.py"
    script.write_text(PREAMBLE + textwrap.dedent(body))
    try:
        finished = subprocess.run([sys.executable, str(script), kind, str(tmp_path)], capture_output=True, text=True,
                                  timeout=300 if SANITIZED else 90)
    except subprocess.TimeoutExpired as expired:
        pytest.fail(f"the scene did not end: {expired.stdout} {expired.stderr}")
    lines = finished.stdout.splitlines()
    assert finished.returncode == code, finished.stderr[-3000:]
    assert (lines[-1] if lines else "") == last, (finished.stdout, finished.stderr[-3000:])
    if caught is not None:
        assert caught in lines, finished.stdout
    assert "not raised" not in lines
    # nothing printed as unraisable, no exception lost in a deallocator
    assert "Exception ignored" not in finished.stderr and "Traceback" not in finished.stderr, finished.stderr[-3000:]
    assert "AddressSanitizer" not in finished.stderr and "runtime error" not in finished.stderr
