"""kalvoren.Async and, through it, the protocol every handle class follows."""
import faulthandler
import os
import re
import sys
import threading
import time

import pytest

POINTER_METHODS = ["equalPtr", "clonePtr", "clearPtr", "destroyPtr", "acquirePtr", "unacquirePtr",
                   "isValidPtr", "isOwnerPtr", "isConstPtr", "getCountPtr", "getInternalPtr"]
OWN_METHODS = ["init", "shutdown", "isInitialized", "getNumCores", "getNumThreads", "clear", "getNumTasks",
               "check", "wait"]
HANDLE_TEXT = re.compile(r"^Async Valid: (\d); Owner: (\d); Const: (\d); Count: (\d+); Internal: (0x[0-9a-f]+)$")


@pytest.fixture
def pool(kv):
    pool = kv.Async()
    yield pool
    pool.shutdown()


def test_type_and_tables(kv):
    assert kv.Async.__name__ == "Async" and kv.Async.__module__ == "kalvoren"
    assert kv.Async.__flags__ & (256 | 1024 | 128) == 256
    members = [name for name in kv.Async.__dict__ if not name.startswith("__")]
    assert members == POINTER_METHODS + OWN_METHODS + ["num_cores", "num_threads", "num_tasks"]
    with pytest.raises(TypeError):
        class Derived(kv.Async):
            pass
    with pytest.raises(TypeError):
        kv.Async.init = None


def test_text_form_and_truth_follow_the_handle(kv, pool):
    valid, owner, const, count, internal = HANDLE_TEXT.match(str(pool)).groups()
    assert (valid, owner, const, count) == ("1", "1", "0", "1")
    assert int(internal, 16) == pool.getInternalPtr() != 0
    assert bool(pool) is True
    pool.destroyPtr()
    assert str(pool).startswith("Async Valid: 0; Owner: 1;")
    assert bool(pool) is False


def test_pointer_methods(kv, pool):
    assert pool.isValidPtr() is True and pool.isOwnerPtr() is True and pool.isConstPtr() is False
    assert pool.getCountPtr() == 1
    clone = pool.clonePtr()
    assert type(clone) is kv.Async and clone.getInternalPtr() != pool.getInternalPtr()
    assert clone.equalPtr(clone) is True and clone.equalPtr(pool) is False
    assert pool.unacquirePtr() is None
    assert pool.isOwnerPtr() is False and pool.isValidPtr() is False
    assert pool.acquirePtr() is None and pool.isOwnerPtr() is True
    internal = clone.getInternalPtr()
    assert clone.clearPtr() is None
    assert clone.getInternalPtr() == 0 and clone.getCountPtr() == 0
    assert internal != 0


@pytest.mark.parametrize("other, expected", [
    ("itself", True),
    ("clone", False),
    ("other pool", False),
    ("empty", False),
    ("int", False),
    ("None", False),
])
def test_equal_ptr_answers_a_bool(kv, pool, other, expected):
    objects = {"itself": pool, "clone": pool.clonePtr(), "other pool": kv.Async(), "empty": kv.Async.__new__(kv.Async),
               "int": pool.getInternalPtr(), "None": None}
    assert pool.equalPtr(objects[other]) is expected


@pytest.mark.parametrize("args", [(), (1, 2)])
def test_equal_ptr_takes_one_argument(pool, args):
    with pytest.raises(TypeError, match=r"^equalPtr\(\) takes exactly one argument \(%d given\)$" % len(args)):
        pool.equalPtr(*args)
    with pytest.raises(TypeError):
        pool.equalPtr(other=pool)


def test_object_without_constructor_never_reaches_the_engine(kv, engine, journal):
    live = engine.live_objects()
    empty = kv.Async.__new__(kv.Async)
    assert str(empty) == "Async Valid: 0; Owner: 0; Const: 0; Count: 0; Internal: 0x0"
    assert bool(empty) is False
    calls = [lambda: empty.init(), lambda: empty.wait(), lambda: empty.num_tasks, lambda: empty.isValidPtr(),
             lambda: empty.equalPtr(empty), lambda: empty.clonePtr(), lambda: empty.clearPtr(),
             lambda: kv.Async.getNumThreads(empty)]
    for call in calls:
        with pytest.raises(ValueError, match="^Async object is not initialized$"):
            call()
    del empty
    assert journal.entries() == []
    assert engine.live_objects() == live


def test_failed_constructor_leaves_nothing(kv, engine):
    live = engine.live_objects()
    with pytest.raises(TypeError) as raised:
        kv.Async(4)
    assert str(raised.value) == "Async::Async(): unknown arguments:\n(void)\n"
    assert engine.live_objects() == live
    assert bool(kv.Async(tasks=4)) is True, "keywords alone take the (void) constructor"


def test_second_init_replaces_the_engine_object_without_leaking(kv, engine):
    pool = kv.Async()
    live = engine.live_objects()
    first = pool.getInternalPtr()
    pool.__init__()
    assert engine.live_objects() == live
    assert pool.getInternalPtr() != first and pool.isValidPtr()
    second = pool.getInternalPtr()
    with pytest.raises(TypeError):
        pool.__init__(1)
    assert pool.getInternalPtr() == second and pool.isValidPtr()
    del pool
    assert engine.live_objects() == live - 1


def test_methods_and_properties(kv, pool, journal):
    cores = kv.Async.getNumCores()
    assert type(cores) is int and cores >= 1
    assert pool.num_cores == cores
    assert pool.isInitialized() == 0 and pool.num_threads == 0
    assert pool.init() == 1
    assert type(pool.isInitialized()) is int and pool.isInitialized() == 1
    assert pool.getNumThreads() == cores == pool.num_threads
    assert pool.init(2) == 0
    assert pool.getNumTasks() == 0 == pool.num_tasks
    assert pool.getNumTasks(True) == 0
    assert pool.clear() is None
    assert (pool.check(), pool.wait()) == (1, 1)
    assert pool.shutdown() == 1 and pool.shutdown() == 0
    assert pool.init(3) == 1 and pool.num_threads == 3
    assert journal.entries()[:4] == ["Async::init(0)", "Async::init(2)", "Async::getNumTasks(0)", "Async::getNumTasks(0)"]
    assert "Async::getNumTasks(1)" in journal.entries()
    assert journal.entries()[-1] == "Async::init(3)"


@pytest.mark.parametrize("count", [-1, 65535, 2**32 - 1])
def test_a_count_the_system_cannot_start_fails_cleanly(pool, count):
    assert pool.init(count) == 0
    assert pool.isInitialized() == 0 and pool.num_threads == 0
    assert pool.init(2) == 1 and pool.num_threads == 2


@pytest.mark.parametrize("call, text", [
    ("init(1, 2)", "Async::init(): unknown arguments:\n(uint32_t num) -> bool\n"),
    ("init(-1.5)", "Async::init(): unknown arguments:\n(uint32_t num) -> bool\n"),
    ("init(count=1)", "Async::init(): unknown arguments:\n(uint32_t num) -> bool\n"),
    ("getNumTasks('x')", "Async::getNumTasks(): unknown arguments:\n(bool check) -> uint32_t\n"),
])
def test_unknown_arguments(pool, call, text):
    with pytest.raises(TypeError) as raised:
        eval("pool." + call, {"pool": pool})
    assert str(raised.value) == text


def test_properties_are_read_only(pool):
    for name in ("num_cores", "num_threads", "num_tasks"):
        with pytest.raises(AttributeError):
            setattr(pool, name, 1)


# The pool's waits must let the interpreter lock go: its tasks call scripts back, and they need
# the lock to do so. A wait that kept the lock would never return; faulthandler ends such a run.
@pytest.fixture
def watchdog():
    faulthandler.dump_traceback_later(60, exit=True)
    yield
    faulthandler.cancel_dump_traceback_later()


@pytest.mark.parametrize("how", ["wait", "shutdown", "check"])
def test_waits_release_the_interpreter_lock(kv_test, watchdog, how):
    pool = kv_test.Async()
    assert pool.init(2) == 1
    ran = threading.Event()
    release = threading.Event()

    def task():
        release.wait()  # needs the main thread to let the lock go until a timer sets it
        ran.set()

    assert kv_test.Probe.runTask(pool, task) == 1
    threading.Timer(0.05, release.set).start()
    interval = sys.getswitchinterval()
    sys.setswitchinterval(1000)  # the main thread gives the lock away only inside the wait
    try:
        if how == "check":
            while not pool.check():
                pass
        else:
            assert getattr(pool, how)() == 1
    finally:
        sys.setswitchinterval(interval)
    assert ran.is_set()
    pool.shutdown()


def test_dropping_a_pool_with_running_tasks_does_not_wait(kv_test, engine, watchdog):
    live = engine.live_objects()
    pool = kv_test.Async()
    assert pool.init(1) == 1
    started, release, finished = threading.Event(), threading.Event(), threading.Event()
    worker = []

    def task():
        worker.append(f"/proc/self/task/{threading.get_native_id()}")
        started.set()
        release.wait()
        finished.set()

    assert kv_test.Probe.runTask(pool, task) == 1
    assert started.wait(30)
    del pool  # a drop that joined the worker would wait here for good: the task waits for this thread
    assert not finished.is_set()
    assert engine.live_objects() == live, "the engine object went with the last handle"
    release.set()
    assert finished.wait(30), "the running task was let finish"
    for _ in range(3000):  # the worker leaves on its own
        if not os.path.exists(worker[0]):
            break
        time.sleep(0.01)
    assert not os.path.exists(worker[0])


def test_init_while_a_shutdown_joins(kv_test, watchdog):
    pool = kv_test.Async()
    assert pool.init(1) == 1
    started = threading.Event()
    release = threading.Event()

    def task():
        started.set()
        release.wait()

    assert kv_test.Probe.runTask(pool, task) == 1
    started.wait()
    results = {}

    def call(name):
        thread = threading.Thread(target=lambda: results.update({name: getattr(pool, name)()}), daemon=True)
        thread.start()
        return thread

    stopper = call("shutdown")
    while pool.isInitialized():  # the shutdown now joins the busy thread
        time.sleep(0.001)
    assert pool.init(2) == 1
    waiter = call("wait")
    release.set()
    for thread in (stopper, waiter):
        thread.join(30)
        assert not thread.is_alive()
    assert results == {"shutdown": 1, "wait": 1}
    assert pool.num_threads == 2
    assert pool.shutdown() == 1
