#!/usr/bin/env python3
"""The cost of a call through the wrapper toolkit, against a bare C method with the same flags.

Usage: /usr/bin/python3 benchmarks/call_overhead.py [build dir]   (default: build)

Measures, in one run: a method without arguments (METH_NOARGS), a method whose first overload
matches and one whose third overload matches (METH_VARARGS | METH_KEYWORDS, each overload parsed in
turn), all on the test build's Probe class, and the real Async.getNumThreads; each against the bare
method of the tiny kalvoren_bench extension with the same flags. Prints ns per call and the ratios.
"""
import glob
import importlib.util
import os
import sys
import timeit


def load(name, directory):
    path = glob.glob(os.path.join(directory, name.rsplit(".", 1)[-1] + "*.so"))[0]
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def nanoseconds(statement, names, number=1_000_000, repeat=7):
    timeit.timeit(statement, globals=names, number=number // 10)  # let the interpreter specialise first
    times = timeit.repeat(statement, globals=names, number=number, repeat=repeat)
    return min(times) / number * 1e9


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    bench = load("kalvoren_bench", os.path.join(build, "benchmarks"))
    module = load("kalvoren_test.kalvorend", os.path.join(build, "python-faulty"))
    names = {"bare": bench.Bare(), "probe": module.Probe(), "pool": module.Async()}

    rows = [
        ("no arguments", "probe.benchNone()", "bare.none()"),
        ("first overload matches", "probe.bench(1)", "bare.value(1)"),
        ("third overload matches", "probe.bench(1.5)", "bare.value(1)"),
        ("Async.getNumThreads()", "pool.getNumThreads()", "bare.none()"),
    ]
    print(f"{'call':<26}{'wrapper ns':>12}{'bare ns':>10}{'ratio':>8}")
    for title, wrapped, bare in rows:
        wrapped_ns = nanoseconds(wrapped, names)
        bare_ns = nanoseconds(bare, names)
        print(f"{title:<26}{wrapped_ns:>12.1f}{bare_ns:>10.1f}{wrapped_ns / bare_ns:>8.2f}")


if __name__ == "__main__":
    main()
