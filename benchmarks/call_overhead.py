#!/usr/bin/env python3
"""The cost of a call through the wrapper toolkit against a bare C method with the same flags, and
the cost of importing the module against a bare interpreter.

Usage: taskset -c 2,3 /usr/bin/python3 benchmarks/call_overhead.py [build dir] [repetitions]
       (default: build, 15)

Measures, in one run, with the two sides interleaved repetition by repetition and the median kept:
- calls (200k per repetition): a method without arguments (the test build's Probe.benchNone, which
  does what the bare one does); an accessor row's method and property (RadixSort.getDataSize() and
  .data_size, which ask the engine for a count of an empty handle) against the bare method and
  property that do no work at all, so the ratio includes the engine call; the property
  Image.width against a bare getset handing out the same number, and it and the method without
  arguments again once a script callback is bound (from then on every engine call may run a
  script, and is scoped for what the script raises); String.find(111, 2), taken by its first overload, and
  String.find('o', 2), taken by its second after the first refused it, each against a bare method
  that parses the same arguments and searches the same text; the static method App.getVersion()
  against a bare static method handing out the same number; Async.getNumThreads(), which reads the
  pool's thread count (kept in an atomic beside the pool's mutex) with the interpreter lock held,
  against a bare method reading a count under a mutex, as a pool without that atomic would, and
  against the bare method without arguments; Async.wait()
  on a pool without threads, which lets the interpreter lock go, against a bare method that lets
  it go around the same check of a count under a mutex, and against one that lets it go around
  nothing; an address form, Blob.setData(address, 64), which first asks the kernel whether the 64
  bytes there are mapped readable, against ctypes.memmove copying the same 64 bytes from the same
  address without asking, and String.fromUtf32(address), which also reads the codes up to their end
  to find it, against ctypes.memmove of them; and (50 calls per repetition) Device.setBuffer(buffer,
  address) of 16 MiB at a numpy array's ctypes.data against numpy copying them (np.copyto), where
  the question costs the same as for 64 bytes. The bare method has the same
  flags as the wrapper (read from the method's entry): METH_VARARGS | METH_KEYWORDS methods parse
  with PyArg_ParseTupleAndKeywords, METH_FASTCALL | METH_KEYWORDS ones by hand;
- import: `import kalvorend` in a fresh interpreter against `pass` in one, as CPU time (user and
  system, which a loaded machine inflates least) and as wall time, and what a full collection of
  the cycle collector costs after the import against one in a bare interpreter.
Prints the module's figure, the peer's and their ratio (module / peer: below 1 is faster), with the
aim of each row.
"""
import ctypes
import glob
import importlib.util
import os
import resource
import statistics
import subprocess
import sys
import timeit

CALLS = 200_000
TRANSFERS = 50

METH_VARARGS, METH_KEYWORDS, METH_NOARGS, METH_STATIC, METH_FASTCALL = 0x1, 0x2, 0x4, 0x20, 0x80


def load(name, path):
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def flags(function):
    """ml_flags of a builtin method or function: its PyMethodDef follows the object header."""
    entry = ctypes.c_void_p.from_address(id(function) + 16).value
    return ctypes.c_int.from_address(entry + 16).value


def peer_for(function, varargs, fastcall):
    """The bare call with the same calling convention as the wrapper."""
    kind = flags(function) & (METH_VARARGS | METH_FASTCALL | METH_NOARGS)
    return {METH_VARARGS: varargs, METH_FASTCALL: fastcall}[kind]


def nanoseconds(statement, names):
    return timeit.timeit(statement, globals=names, number=CALLS) / CALLS * 1e9


def cpu_of_children():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def run_child(code, env):
    """CPU and wall milliseconds of a fresh interpreter running code."""
    import time
    cpu, wall = cpu_of_children(), time.perf_counter()
    subprocess.run([sys.executable, "-c", code], env=env, check=True)
    return (cpu_of_children() - cpu) * 1e3, (time.perf_counter() - wall) * 1e3


COLLECTION = (
    "import gc, statistics, time\n"
    "def full():\n"
    "    start = time.perf_counter()\n"
    "    gc.collect()\n"
    "    return (time.perf_counter() - start) * 1e3\n"
    "print(statistics.median(full() for _ in range(15)))\n"
)


def collection_ms(prefix, env):
    """Milliseconds of a full collection in a fresh interpreter that first runs prefix."""
    done = subprocess.run([sys.executable, "-c", prefix + COLLECTION], env=env, check=True, capture_output=True, text=True)
    return float(done.stdout)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    module_dir = os.path.join(build, "python")
    sys.path.insert(0, module_dir)
    import kalvorend as kv
    bench = load("kalvoren_bench", glob.glob(os.path.join(build, "benchmarks", "kalvoren_bench*.so"))[0])
    test_build = load("kalvoren_test.kalvorend", glob.glob(os.path.join(build, "python-faulty", "kalvorend*.so"))[0])

    import numpy as np
    text = kv.String("hello world")
    source = (ctypes.c_uint8 * 64)(*range(64))
    codes = (ctypes.c_uint32 * 12)(*b"hello world", 0)
    device = kv.Device()
    large = np.arange(1 << 22, dtype=np.uint32)
    large_buffer = device.createBuffer(1, large.nbytes)
    sort = kv.RadixSort()
    pool = kv.Async()
    image = kv.Image()
    assert image.create2D(kv.FormatRGBAu8n, 1, 1) and image.width == 1
    bench.Bare.setNumber(kv.App.getVersion())
    names = {"bare": bench.Bare(), "probe": test_build.Probe(), "text": text, "pool": pool, "sort": sort, "image": image, "App": kv.App,
             "Bare": bench.Bare, "blob": kv.Blob(), "address": ctypes.addressof(source), "dest": (ctypes.c_uint8 * 64)(),
             "ctypes": ctypes, "kv": kv, "codes": ctypes.addressof(codes), "device": device, "large": large,
             "large_buffer": large_buffer, "large_address": large.ctypes.data, "large_dest": np.empty_like(large), "np": np}
    assert kv.String.fromUtf32(names["codes"]) == "hello world" and device.setBuffer(large_buffer, large.ctypes.data) == 1
    assert text.find(111, 2) == 4 and bench.Bare().find(111, 2) == 4 and bench.Bare().findFast(111, 2) == 4
    assert text.find("o", 2) == 4 and bench.Bare().findText("o", 2) == 4 and bench.Bare().findTextFast("o", 2) == 4

    # (title, wrapper call, bare call, aim)
    rows = [
        ("method, no arguments", "probe.benchNone()", "bare.none()", 1.2),
        ("accessor row, method, vs no work", "sort.getDataSize()", "bare.none()", None),
        ("accessor row, property, vs no work", "sort.data_size", "bare.one", None),
        ("Image.width, a property", "image.width", "bare.one", 1.2),
        ("String.find(111, 2), 1st form", "text.find(111, 2)",
         peer_for(text.find, "bare.find(111, 2)", "bare.findFast(111, 2)"), 1.2),
        ("String.find('o', 2), 2nd form", "text.find('o', 2)",
         peer_for(text.find, "bare.findText('o', 2)", "bare.findTextFast('o', 2)"), 1.35),
        ("static App.getVersion()", "App.getVersion()", "Bare.numberStatic()", 1.2),
        ("Async.getNumThreads(), a count", "pool.getNumThreads()", "bare.poolCount()", 1.2),
        ("  against no work at all", "pool.getNumThreads()", "bare.none()", None),
        # four counted references more than the bare method takes (~5 ns each): the call copies the pool's handle, so
        # that a thread that drops the pool meanwhile leaves it whole, and the engine's wait copies the pool's state,
        # so that a shutdown on another thread leaves it whole; 58-61 ns against 36
        ("Async.wait(), lets the lock go", "pool.wait()", "bare.waitIdle()", 1.7),
        ("  against a release around nothing", "pool.wait()", "bare.noneUnlocked()", None),
        ("Blob.setData(address, 64)", "blob.setData(address, 64)", "ctypes.memmove(dest, address, 64)", None),
        ("String.fromUtf32(address)", "kv.String.fromUtf32(codes)", "ctypes.memmove(dest, codes, 48)", None),
    ]
    # fewer calls: each moves 16 MiB
    transfer_rows = [
        ("Device.setBuffer 16 MiB at address", "device.setBuffer(large_buffer, large_address)", "np.copyto(large_dest, large)", None),
    ]
    # measured after the rows above, once a script callback is bound to the engine: from then on a
    # call may run a script, and each engine call is scoped for what that script raises
    bound_rows = [
        ("Image.width, a callback bound", "image.width", "bare.one", None),
        ("method, no arguments, bound", "probe.benchNone()", "bare.none()", None),
    ]
    for _, ours, theirs, _ in rows:
        for statement in (ours, theirs):
            timeit.timeit(statement, globals=names, number=CALLS // 4)  # let the interpreter specialise first

    env = dict(os.environ, PYTHONPATH=module_dir)
    imports = ([], [], [], [])  # cpu module, cpu bare, wall module, wall bare
    collections = ([], [])  # after importing the module, in a bare interpreter
    samples = [([], []) for _ in rows]
    for _ in range(repetitions):
        for (_, ours, theirs, _), (ours_ns, theirs_ns) in zip(rows, samples):
            ours_ns.append(nanoseconds(ours, names))
            theirs_ns.append(nanoseconds(theirs, names))
        cpu, wall = run_child("import kalvorend", env)
        bare_cpu, bare_wall = run_child("pass", env)
        for store, value in zip(imports, (cpu, bare_cpu, wall, bare_wall)):
            store.append(value)
        collections[0].append(collection_ms("import kalvorend\n", env))
        collections[1].append(collection_ms("", env))

    button = kv.ControlButton()
    button.setClickedCallback(lambda control: None)
    bound_samples = [([], []) for _ in bound_rows]
    for _ in range(repetitions):
        for (_, ours, theirs, _), (ours_ns, theirs_ns) in zip(bound_rows, bound_samples):
            ours_ns.append(nanoseconds(ours, names))
            theirs_ns.append(nanoseconds(theirs, names))
    rows += bound_rows
    samples += bound_samples

    transfer_samples = [([], []) for _ in transfer_rows]
    for _ in range(repetitions):
        for (_, ours, theirs, _), (ours_ns, theirs_ns) in zip(transfer_rows, transfer_samples):
            ours_ns.append(timeit.timeit(ours, globals=names, number=TRANSFERS) / TRANSFERS * 1e9)
            theirs_ns.append(timeit.timeit(theirs, globals=names, number=TRANSFERS) / TRANSFERS * 1e9)
    rows += transfer_rows
    samples += transfer_samples

    types = sum(isinstance(value, type) for value in vars(kv).values())
    print(f"{repetitions} interleaved repetitions of {CALLS} calls, medians; calls in ns")
    print(f"{'call':<34}{'wrapper':>9}{'bare':>9}{'ratio':>8}{'aim':>8}")
    for (title, _, _, aim), (ours_ns, theirs_ns) in zip(rows, samples):
        ours, theirs = statistics.median(ours_ns), statistics.median(theirs_ns)
        goal = f"<={aim}" if aim is not None else ""
        print(f"{title:<34}{ours:>9.1f}{theirs:>9.1f}{ours / theirs:>8.2f}{goal:>8}")
    cpu, bare_cpu, wall, bare_wall = (statistics.median(values) for values in imports)
    print(f"import kalvorend ({types} types), ms    module     bare     over")
    print(f"{'  CPU time':<34}{cpu:>9.1f}{bare_cpu:>9.1f}{cpu - bare_cpu:>+9.1f}  aim < +20")
    print(f"{'  wall time':<34}{wall:>9.1f}{bare_wall:>9.1f}{wall - bare_wall:>+9.1f}")
    collected, bare_collected = (statistics.median(values) for values in collections)
    print(f"{'  a full collection (gc.collect())':<34}{collected:>9.2f}{bare_collected:>9.2f}{collected - bare_collected:>+9.2f}")


if __name__ == "__main__":
    main()
