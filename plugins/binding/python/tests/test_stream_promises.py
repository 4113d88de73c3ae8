"""Every promise about streams on every kind of stream, one cell of a table each (stream_promises.py has the kinds,
the checks and the runner): items whole beside other readers and writers, a handler's same-direction call that moves
nothing, a close from another thread and Ctrl-C (taken by the main thread or by another one) that end a wait, a close
at every stage of an open by name. Each cell runs in a forked process of its own under a watchdog, so that one that
crashes or never ends fails with its name.

A cell that does not apply says why (the line of docs/scripts.md). A cell that fails on the engine as it is now is
in KNOWN, with what is wrong: it is expected to fail (strictly), so that a mend that makes it pass shows, and its
mender takes it out of KNOWN. KALVOREN_PROMISE_SEED=<n> draws the cells' random choices from another seed.
"""
import json
import os
import select
import subprocess
import sys
import zlib

import pytest

import stream_promises as promises
# the test CA and the server's certificate for localhost, made in a scratch folder
from test_sockets import certificates  # noqa: F401

HERE = os.path.dirname(os.path.abspath(__file__))

# The cells that fail on the engine as it is now: (kinds, checks, what is wrong)
KNOWN_ROWS = []
KNOWN = {(kind, check): reason for kinds, checks, reason in KNOWN_ROWS for kind in kinds for check in checks}


def cells():
    made = []
    for kind in promises.KINDS:
        for check, _, _ in promises.CHECKS:
            marks = []
            why = promises.applies(kind.name, check)
            if why is not None:
                marks.append(pytest.mark.skip(reason="does not apply: " + why))
            elif (kind.name, check) in KNOWN:
                marks.append(pytest.mark.xfail(strict=True, reason=KNOWN[(kind.name, check)]))
            made.append(pytest.param(kind.name, check, id="%s | %s" % (kind.name, check), marks=marks))
    return made


class Runner:
    """The runner process (stream_promises.py serve, or a program that serves as it does), started anew where it
    ended: verdict() of a cell."""

    def __init__(self, folder, certificates, program=None, bound=promises.CELL_BOUND):
        self.folder, self.certificates, self.bound = folder, certificates, bound
        self.program = program or [os.path.join(HERE, "stream_promises.py"), "serve"]
        self.process, self.started = None, 0

    def start(self):
        base = os.path.join(self.folder, "runner-%d" % self.started)
        self.started += 1
        os.makedirs(base)
        self.process = subprocess.Popen([sys.executable, "-X", "faulthandler", *self.program, str(self.certificates), base, str(self.bound)],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=open(os.path.join(base, "stderr"), "wb"),
                                        text=True, cwd=base)

    def verdict(self, kind, check, seed):
        if self.process is None or self.process.poll() is not None:
            self.start()
        self.process.stdin.write(json.dumps({"kind": kind, "check": check, "seed": seed}) + "\n")
        self.process.stdin.flush()
        # the watchdog's bound, and the time its stacks take
        ready, _, _ = select.select([self.process.stdout], [], [], self.bound + 900)
        line = self.process.stdout.readline() if ready else ""
        if not line:
            self.process.kill()
            self.process.wait()
            self.process = None
            pytest.fail("the runner gave no verdict for the cell")
        return json.loads(line)

    def stop(self):
        if self.process is not None:
            self.process.stdin.close()
            self.process.wait(60)


@pytest.fixture(scope="module")
def runner(tmp_path_factory, certificates):  # noqa: F811
    running = Runner(tmp_path_factory.mktemp("cells"), certificates)
    yield running
    running.stop()


@pytest.mark.parametrize("kind, check", cells())
def test_each_kind_of_stream_keeps_each_promise(runner, kind, check):
    seed = int(os.environ.get("KALVOREN_PROMISE_SEED", zlib.crc32(("%s | %s" % (kind, check)).encode())))
    verdict = runner.verdict(kind, check, seed)
    lines = verdict.get("faults", [])[:8]
    if "end" in verdict:
        lines.insert(0, "the cell's process %s" % verdict["end"])
    if lines:
        shown = "\n".join("  " + line for line in lines)
        pytest.fail("%s | %s (seed %d, %s s, its folder %s):\n%s%s" % (
            kind, check, seed, verdict["seconds"], verdict["folder"], shown,
            "\n  its stderr:\n" + verdict["stderr"][-3000:] if verdict.get("stderr") else ""), pytrace=False)


def test_the_table_names_what_it_holds():
    """Each known cell and each kind that does not apply names a kind and a check of the table, so that none is
    mistyped away."""
    kinds, checks = {kind.name for kind in promises.KINDS}, {check for check, _, _ in promises.CHECKS}
    assert {kind for kind, _ in KNOWN} <= kinds and {check for _, check in KNOWN} <= checks
    assert not [cell for cell in KNOWN if promises.applies(*cell) is not None]


# ---- the runner reports what a check cannot: a cell that crashes, or that never ends

CRAFTED = """
import sys
sys.path.insert(0, %r)
import stream_programs
import stream_promises as promises
# what no engine call does: a check that crashes the process, and one that waits for good
promises.CHECK["crash"] = (lambda cell, kind: __import__("ctypes").string_at(0), None)
promises.CHECK["hang"] = (lambda cell, kind: __import__("threading").Event().wait(), None)
stream_programs.NATIVE_STACKS = False
sys.exit(promises.serve(*sys.argv[1:]))
""" % HERE

# the watchdog's bound for the cell that never ends
HANG = 30 if promises.SANITIZED else 10
# (end, the watchdog's bound, what the runner reports, what the cell's stderr shows)
ENDS = [
    # the sanitizers report the crash and end the process with a status of their own
    ("crash", promises.CELL_BOUND, "ended with", "Segmentation fault"),
    ("hang", HANG, "never ended within %d s" % HANG, "in <lambda>"),
]


@pytest.mark.parametrize("end", [row[0] for row in ENDS])
def test_the_runner_reports_a_cell_that_crashes_or_never_ends(tmp_path, certificates, end):  # noqa: F811
    """A cell whose check crashes its process, or waits for good, is reported with the stacks of its threads; the
    runner goes on with the next cell."""
    bound, expected, shown = next(row[1:] for row in ENDS if row[0] == end)
    running = Runner(tmp_path, certificates, ["-c", CRAFTED], bound)
    try:
        verdict = running.verdict("Blob", end, 1)
        assert verdict["end"].startswith(expected) and shown in verdict["stderr"], verdict
        assert running.verdict("Blob", "line read whole beside other readers", 1)["faults"] == []
    finally:
        running.stop()
