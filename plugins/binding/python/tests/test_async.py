"""kalvoren.Async: the task pool, its methods and properties, and its waits."""
import faulthandler
import os
import re
import subprocess
import sys
import threading
import time

import pytest

import exported

METHODS = [("init", "a"), ("shutdown", "n"), ("isInitialized", "n"), ("getNumCores", "sn"), ("getNumThreads", "n"),
           ("clear", "n"), ("getNumTasks", "a"), ("check", "n"), ("wait", "n")]


@pytest.fixture
def pool(kv):
    pool = kv.Async()
    yield pool
    pool.shutdown()


def test_method_table(kv):
    exported.check_method_table(kv.Async, METHODS)
    members = [name for name in kv.Async.__dict__ if not name.startswith("__")]
    assert members == exported.POINTER_METHODS + [name for name, _ in METHODS] + ["num_cores", "num_threads", "num_tasks"]


def test_failed_constructor_leaves_nothing(kv, engine):
    live = engine.live_objects()
    with pytest.raises(TypeError) as raised:
        kv.Async(4)
    assert str(raised.value) == "Async::Async(): unknown arguments:\n(void)\n"
    assert engine.live_objects() == live
    assert bool(kv.Async(tasks=4)) is True, "keywords alone take the (void) constructor"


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


@pytest.mark.parametrize("imported", ["import kalvorend as kv",
                                      # the module then learns the main thread from the threading module
                                      "kv = None\ndef load():\n    global kv\n    import kalvorend as kv\n"
                                      "loader = threading.Thread(target=load)\nloader.start()\nloader.join()"])
@pytest.mark.parametrize("task", [
    "while True:\n        time.sleep(0.001)",   # leaves the interpreter lock and takes it again
    "while True:\n        pass",                # holds it until the interpreter asks for it
])
def test_the_interpreter_ends_cleanly_while_tasks_run(tmp_path, task, imported):
    script = tmp_path / "script.py"
    script.write_text(
        "import threading, time\n"
        f"{imported}\n"
        "pool = kv.Async()\n"
        "assert pool.init(2) == 1\n"
        "started = threading.Event()\n"
        "def task():\n"
        "    started.set()\n"
        f"    {task}\n"
        "assert kv.Probe.runTask(pool, task) == 1\n"
        "started.wait()\n"
        "print('leaving')\n")
    for returncode, stdout, stderr in interpreters_ending(script, env=dict(os.environ, PYTHONPATH=os.environ["KALVOREN_FAULTY_DIR"])):
        assert (returncode, stdout, stderr) == (0, "leaving\n", "")


def interpreters_ending(script, *args, env=None, rounds=1):
    """Runs the script in six interpreters at once, rounds times: the other threads race each interpreter's end, and
    several runs at once give the race its chances. Yields each run's exit code, output and error output."""
    for _ in range(rounds):
        runs = [subprocess.Popen([sys.executable, str(script), *map(str, args)], env=env, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True) for _ in range(6)]
        try:
            for run in runs:
                stdout, stderr = run.communicate(timeout=120)
                yield run.returncode, stdout, stderr
        finally:
            # an interpreter that never ends goes with the test
            for run in runs:
                if run.poll() is None:
                    run.kill()
                    run.communicate()


# Threads that keep calling the engine while the main thread returns: each call lets the interpreter lock go, and
# each callback on a pool thread takes it; the finalising interpreter ends such a thread as it takes the lock back.
EXIT_PREAMBLE = """\
import sys, threading, time
import kalvorend as kv
path = sys.argv[1]
pool = kv.Async()
assert pool.init(2) == 1
started = threading.Event()
def forever(call):
    while True:
        call()
def start(*calls):
    for call in calls:
        for _ in range(2):
            threading.Thread(target=forever, args=(call,), daemon=True).start()
"""

EXIT_CASES = {
    # buffer callbacks run on the pool's threads
    "model load with buffer callbacks": """
def made(data, size, flag):
    started.set()
    return sum(range(1000)) > 0
model = kv.MeshModel()
model.setVertexBufferCallback(made)
model.setIndexBufferCallback(made)
device, pipeline = kv.Device(), kv.Pipeline()
start(lambda: model.load(device, pipeline, path, tasks=pool))
""",
    # progress callbacks run on the pool's threads
    "mesh load and algorithm with progress": """
def progress(percent):
    started.set()
    return sum(range(1000)) > 0
def work():
    mesh = kv.Mesh()
    mesh.load(path, tasks=pool)
    kv.MeshGraph.create(kv.Mesh(), mesh, 16, 12, progress, pool)
start(work)
""",
    # on a pool thread it is printed, as any error of a callback on a thread of the engine's; on the calling
    # thread it ends the engine call and is raised from it
    "SystemExit from a callback": """
def made(data, size, flag):
    started.set()
    raise SystemExit(3)
def stop(percent):
    raise SystemExit(4)
model = kv.MeshModel()
model.setVertexBufferCallback(made)
device, pipeline = kv.Device(), kv.Pipeline()
mesh = kv.Mesh()
assert mesh.load(path)
def graph():
    try:
        kv.MeshGraph.create(kv.Mesh(), mesh, 16, 12, stop)
    except SystemExit as raised:
        assert raised.code == 4
start(lambda: model.load(device, pipeline, path, tasks=pool), graph)
""",
    # calls that let the lock go with no callback at all
    "waits without callbacks": """
idle = kv.Async()
assert idle.init(1) == 1
device = kv.Device()
server = socket.create_server(("127.0.0.1", 0))
face = open("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "rb").read()
def serve():
    while True:
        peer, _ = server.accept()
        with peer:
            peer.sendall(face)
def font():
    stream = kv.Socket()
    if stream.open("127.0.0.1", server.getsockname()[1]) and stream.connect(5):
        kv.Font().load(stream)
    stream.close()
threading.Thread(target=serve, daemon=True).start()
start(idle.wait, lambda: kv.Mesh().load(path, tasks=pool), lambda: kv.PrefixScan().create(device, kv.PrefixScan.ModeSingle, 256, 1, pool),
      font)
started.set()
time.sleep(0.01)
""",
}


def grid_model(path, grid, parts=1):
    """A model of square grids, each parts' own geometry (an object of the file) where there are several."""
    lines, first = [], 1
    for part in range(parts):
        if parts > 1:
            lines.append(f"o part{part}")
        lines += [f"v {x} {y} {part}" for y in range(grid + 1) for x in range(grid + 1)]
        for y in range(grid):
            for x in range(grid):
                a = first + y * (grid + 1) + x
                lines += [f"f {a} {a + 1} {a + grid + 2}", f"f {a} {a + grid + 2} {a + grid + 1}"]
        first += (grid + 1) ** 2
    path.write_text("\n".join(lines) + "\n")
    return path


@pytest.mark.parametrize("case", list(EXIT_CASES))
def test_the_interpreter_ends_cleanly_while_threads_call_the_engine(tmp_path, case):
    model = grid_model(tmp_path / "grid.obj", 40)
    script = tmp_path / "script.py"
    script.write_text("import socket\n" + EXIT_PREAMBLE + EXIT_CASES[case] + "started.wait()\nprint('leaving')\n")
    # an interpreter of the sanitizer build starts several times slower: fewer rounds keep the test short there
    rounds = 2 if "asan" in os.environ.get("LD_PRELOAD", "") else 5
    for returncode, stdout, stderr in interpreters_ending(script, model, rounds=rounds):
        assert (returncode, stdout) == (0, "leaving\n"), stderr
        assert "terminate called" not in stderr and "Fatal Python error" not in stderr and "AddressSanitizer" not in stderr


# Threads that wait for the interpreter lock as the interpreter ends, each where its call takes the lock back: an exit
# function that runs after the module's (registered before the import) keeps the lock without a switch, so that the
# threads queue for it; an object dropped as the interpreter finalises lets it go, and the interpreter ends each
# waiting thread with an unwind from inside the lock's call through the frames of the module and the engine.
# A long switch interval keeps the waiting threads from asking the holder to switch: the interpreter (3.11) keeps
# the request of a thread that it ends as it waits, and the finalising thread, when it next lets the lock go for
# that request, waits for good for a switch to a thread that no longer exists.
QUEUED_PREFIX = """\
import atexit, sys, types
sys.setswitchinterval(60)
atexit.register(sum, range(3_000_000))
"""
QUEUED_SUFFIX = """
class Linger:
    def __del__(self, sleep=time.sleep):
        sleep(0.3)
sys.modules["linger"] = types.ModuleType("linger")
sys.modules["linger"].linger = Linger()
started.wait()
print('leaving')
"""

QUEUED_CASES = {
    # the lock taken back as each call returns
    "pooled loads": """
import os
png = f"{path}.{os.getpid()}.png"
image = kv.Image()
assert image.create2D(kv.FormatRGBAu8n, 64, 64) == 1 and image.save(png) == 1
def loads():
    kv.Mesh().load(path, tasks=pool)
    kv.Image().load(png, kv.Image.FlagNone, 0, pool)
    started.set()
start(loads, loads)
""",
    # the lock taken back in a wait for the mesh that another thread's call holds
    "pooled loads into one mesh": """
mesh = kv.Mesh()
def load():
    mesh.load(path, tasks=pool)
    started.set()
start(load, load)
""",
    # the lock taken for each callback on the calling thread: a pool that runs no thread runs its tasks there
    "progress callbacks on the calling thread": """
mesh = kv.Mesh()
assert mesh.load(path) == 1
idle = kv.Async()
def progress(percent):
    started.set()
    return True
start(lambda: kv.MeshGraph.create(kv.Mesh(), mesh, 16, 12, progress, idle), lambda: kv.MeshReduce.collapse(kv.Mesh(), mesh, 0.5, 0.0, progress))
""",
    # callbacks on the pool's threads, while the calling threads wait for the pool
    "progress callbacks on the pool's threads": """
mesh = kv.Mesh()
assert mesh.load(path) == 1
def progress(percent):
    started.set()
    return True
start(lambda: kv.MeshGraph.create(kv.Mesh(), mesh, 16, 12, progress, pool))
""",
}


@pytest.mark.parametrize("case", list(QUEUED_CASES))
def test_threads_ended_as_they_take_the_lock_back_leave_cleanly(tmp_path, case):
    # many small geometries: a call with a progress callback calls it once for each
    model = grid_model(tmp_path / "parts.obj", 6, parts=24)
    script = tmp_path / "script.py"
    script.write_text(QUEUED_PREFIX + EXIT_PREAMBLE + QUEUED_CASES[case] + QUEUED_SUFFIX)
    for returncode, stdout, stderr in interpreters_ending(script, model, rounds=2):
        # the sanitizer build reports no fault on the way out (its report starts with "AddressSanitizer")
        assert (returncode, stdout, stderr) == (0, "leaving\n", "")


# Two tasks of a two-thread pool call the pool, the second a moment after the first while the first still waits: each
# ends with what its call gives from a task. A wait from a task ends once every running task waits too, a shutdown from a
# task waits for no thread (the threads finish the queued tasks and leave), and a create given the pool from a task
# prepares its work itself where no thread is free to.
TASK_CALLS = """
import sys, threading, time
import kalvorend as kv
pool = kv.Async()
assert pool.init(2) == 1
device = kv.Device()
calls = {"wait": pool.wait, "shutdown": pool.shutdown,
         "create": lambda: kv.PrefixScan().create(device, kv.PrefixScan.ModeSingle, 256, 1, pool)}
both = threading.Barrier(2, timeout=30)
results, finished = [None, None], threading.Semaphore(0)
def task(index):
    def call():
        both.wait()
        time.sleep(0.3 * index)
        results[index] = calls[sys.argv[1 + index]]()
        finished.release()
    return call
for index in range(2):
    assert kv.Probe.runTask(pool, task(index)) == 1
for _ in range(2):
    assert finished.acquire(timeout=30)
pool.shutdown()
print(results)
"""


@pytest.mark.parametrize("first, second", [("wait", "shutdown"), ("wait", "create")])
def test_calls_on_a_pool_from_its_own_tasks(tmp_path, first, second):
    script = tmp_path / "script.py"
    script.write_text(TASK_CALLS)
    env = dict(os.environ, PYTHONPATH=os.environ["KALVOREN_FAULTY_DIR"])
    try:
        run = subprocess.run([sys.executable, str(script), first, second], env=env, capture_output=True, text=True, timeout=60)
    except subprocess.TimeoutExpired:
        pytest.fail(f"{first} and {second} from the pool's tasks did not end")
    assert (run.returncode, run.stdout) == (0, "[1, 1]\n"), run.stderr


# A chain of pooled loads, each in the vertex callback of the one before, on two pools in turn, until the recursion
# limit stops it: the innermost callback's RecursionError is printed as any callback's error is, though the printing
# itself begins at the limit.
POOLED_CHAIN = r"""
import os, sys
import kalvorend as kv
depth, limit, folder = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
sys.setrecursionlimit(limit)
obj = os.path.join(folder, "m.obj")
with open(obj, "w") as file:
    file.write("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n")
pools = [kv.Async(), kv.Async()]
assert all(pool.init(1) == 1 for pool in pools)
device, pipeline = kv.Device(), kv.Pipeline()
reached = [0]

def step(level):
    model = kv.MeshModel()
    def made(data, size, flag):
        if reached[0] < level + 1:
            reached[0] = level + 1
            if level + 1 < depth:
                step(level + 1)
        return True
    model.setVertexBufferCallback(made)
    return model.load(device, pipeline, obj, kv.MeshModel.FlagNone, pools[level % 2])

print(step(0), reached[0] == depth)
"""


# past the default limit's 500 levels, as deep as a thread's stack holds under the sanitizers too, whose frames are larger
DEEP = 600 if "asan" in os.environ.get("LD_PRELOAD", "") else 1000


@pytest.mark.parametrize("depth, limit, stopped", [(1000, 1000, True), (300, 1000, False), (DEEP, 3000, False)])
def test_a_chain_of_pooled_calls_stopped_by_the_recursion_limit(tmp_path, depth, limit, stopped):
    script = tmp_path / "chain.py"
    script.write_text(POOLED_CHAIN)
    try:
        run = subprocess.run([sys.executable, str(script), str(depth), str(limit), str(tmp_path)], capture_output=True,
                             text=True, timeout=120)
    except subprocess.TimeoutExpired:
        pytest.fail("the chain did not end")
    # the outer load succeeds; where the limit stops the chain, the innermost load fails as its callback raised
    assert (run.returncode, run.stdout) == (0, f"1 {not stopped}\n"), run.stderr[-2000:]
    assert "lost sys.stderr" not in run.stderr and "Fatal" not in run.stderr, run.stderr[-2000:]
    if stopped:
        assert "RecursionError: maximum recursion depth exceeded" in run.stderr, run.stderr[-2000:]
        assert "the vertex buffer was not made" in run.stderr
    else:
        assert "Error" not in run.stderr, run.stderr[-2000:]
