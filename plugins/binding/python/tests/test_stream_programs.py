"""The sweep of random stream programs (stream_programs.py): seeded programs in which threads and forked children
read, write, copy, code, seek, close and reopen shared Files, Sources, Blobs and sockets, each checked against a
model of the bytes: nothing lost, doubled, torn or reported whole that was cut, and every program ends.

The normal test command runs a short sweep: the seeds from 20240515 on, PROGRAMS of them, each test below the
programs of one focus (files, pipes, sockets, or all of them mixed). A long one, here under the sanitizers:

    cd build-sanitize
    KALVOREN_STREAM_PROGRAMS=4000 ctest -R python.test_stream_programs --output-on-failure --timeout 100000

KALVOREN_STREAM_SEED=<n> starts at another seed (with KALVOREN_STREAM_PROGRAMS=1, that seed's program alone), and
KALVOREN_STREAM_KNOWN=1 (or the names of some of stream_programs.KNOWN) lets the generator make programs that meet
faults of the engine still being mended, which are off otherwise. A program that breaks the model, crashes or
never ends fails its test with its seed, its text and its folder (its log, its stderr with its threads' stacks).
"""
import json
import os
import subprocess
import sys

import pytest

import stream_programs as programs
# the test CA and the server's certificate for localhost, made in a scratch folder
from test_sockets import certificates  # noqa: F401

SEED = 20240515
PROGRAMS = 32
HERE = os.path.dirname(os.path.abspath(__file__))


sanitized = programs.sanitized
# the most a program may take before the watchdog ends it: far more than any takes on a loaded machine
BOUND = 240 if sanitized() else 90


def run_sweep(folder, certificates, first, count, modulus=None, remainder=None, known=None, bound=BOUND, crafted=None):
    """Runs the programs in a runner process: a verdict for each."""
    known = os.environ.get("KALVOREN_STREAM_KNOWN", "") if known is None else known
    args = [str(first), str(count), known or "0", str(folder), str(certificates), str(bound)]
    if modulus is not None:
        args += [str(modulus), str(remainder)]
    env = dict(os.environ, MALLOC_ARENA_MAX="2")
    command = [sys.executable, "-X", "faulthandler", os.path.join(HERE, "stream_programs.py"), *args]
    if crafted is not None:
        command = [sys.executable, "-X", "faulthandler", "-c", CRAFTED % {"here": HERE, "crafted": crafted, "args": args}]
    done = subprocess.run(command, capture_output=True, text=True, cwd=str(folder), env=env,
                          timeout=(bound + 30) * max(count, 1) + 120)
    assert done.returncode == 0, "the runner ended with %d:\n%s" % (done.returncode, done.stderr[-6000:])
    return [json.loads(line) for line in done.stdout.splitlines() if line.startswith("{")]


def failures(verdicts, known):
    """The text of every verdict that fails: its seed, what went wrong, its program and its folder."""
    texts = []
    for verdict in verdicts:
        if "end" not in verdict and not verdict.get("faults"):
            continue
        program = programs.generate(verdict["seed"], programs.known_from(known), sanitized())
        lines = ["seed %d: %s" % (verdict["seed"], verdict.get("end", "the model found faults"))]
        lines += ["  " + fault for fault in verdict.get("faults", [])[:12]]
        lines.append(programs.describe(program))
        lines.append("  its folder: %s" % verdict["folder"])
        if verdict.get("stderr"):
            lines.append("  its stderr:\n" + verdict["stderr"][-3000:])
        lines.append("  again: KALVOREN_STREAM_SEED=%d KALVOREN_STREAM_PROGRAMS=1%s ctest -R python.test_stream_programs" % (
            verdict["seed"], " KALVOREN_STREAM_KNOWN=%s" % known if known else ""))
        texts.append("\n".join(lines))
    return texts


@pytest.mark.parametrize("focus", list(programs.FOCUSES))
def test_random_stream_programs_keep_every_byte_and_end(tmp_path, certificates, focus):
    """The programs of one focus from the seeds of the sweep (each program's focus follows from its seed): none breaks
    the model of the bytes, crashes, or fails to end."""
    first = int(os.environ.get("KALVOREN_STREAM_SEED", SEED))
    count = int(os.environ.get("KALVOREN_STREAM_PROGRAMS", PROGRAMS))
    known = os.environ.get("KALVOREN_STREAM_KNOWN", "")
    programs.known_from(known)
    index = list(programs.FOCUSES).index(focus)
    mine = [seed for seed in range(first, first + count) if seed % len(programs.FOCUSES) == index]
    if not mine:
        pytest.skip("no seed of the sweep has this focus")
    verdicts = run_sweep(tmp_path, certificates, first, count, len(programs.FOCUSES), index)
    assert sorted(verdict["seed"] for verdict in verdicts) == mine
    totals = {}
    for verdict in verdicts:
        for key, value in verdict.get("stats", {}).items():
            totals[key] = totals.get(key, 0) + value
    print("%d programs (%s): %s" % (len(verdicts), focus, ", ".join("%s %d" % item for item in sorted(totals.items()))))
    found = failures(verdicts, known)
    assert not found, "%d of %d programs failed:\n\n%s" % (len(found), len(verdicts), "\n\n".join(found))


def test_the_programs_follow_from_their_seeds():
    """A seed gives the same program each time, the known faults only where named, and the sweep's seeds reach every
    kind of stream and action."""
    assert programs.generate(SEED) == programs.generate(SEED)
    assert programs.generate(SEED) != programs.generate(SEED + 4)
    made = [programs.generate(seed) for seed in range(SEED, SEED + 400)]
    kinds = {spec["kind"] for program in made for spec in program["streams"]}
    ops = {action[0] for program in made for actions in program["threads"] for action in programs.flatten(actions)}
    assert kinds == set(programs.FOCUSES["mixed"])
    assert ops == {"items", "block", "copy", "codec", "decode", "seek", "close", "reopen", "write", "copyin", "duplex", "waitopen", "fork",
                   "deny", "ctrlc", "handshake"}
    # Ctrl-C in each kind of wait for a peer (loads and saves by name too), also taken by another thread than the main
    # one, and a socket's reopen that hands its descriptor to a program first
    interrupted = [action for program in made for action in programs.flatten(program["threads"][0]) if action[0] == "ctrlc"]
    assert {action[1] for action in interrupted} == set(programs.STALLED + programs.NAMED_STALLED)
    assert {action[1] for action in interrupted if action[-1] == "elsewhere"} == set(programs.STALLED + programs.NAMED_STALLED)
    assert any(action[0] == "reopen" and action[-1] == "handed" for program in made for actions in program["threads"]
               for action in programs.flatten(actions))
    # a TLS stream opened anew by another thread than its reader's or writer's, a socket's line cut by a reopen, a
    # bounded copy of a pipe opened anew, a write into a pipe that another thread opens anew, and the wake signal
    # taken by the program
    assert any(spec["kind"] in programs.TLS and any(action[0] == "reopen" and action[1] == spec["id"] for actions in program["threads"]
                                                    for action in programs.flatten(actions)) for program in made for spec in program["streams"])
    assert any(program["wake"] for program in made)
    # a copy of a stream's only reader that another thread closes and opens again while it runs
    assert any(action[0] == "reopen" and action[-1] == "copy" for program in made for actions in program["threads"]
               for action in programs.flatten(actions))
    # several threads that write one sink that is never held, the records of a source that several threads read framed
    # as strings with their length or as codec blocks, and a TLS stream's first handshake that the others meet
    def writers(program, sid):
        return {thread for thread, actions in enumerate(program["threads"]) for action in programs.flatten(actions)
                if action[0] == "write" and action[1] == sid}
    assert {spec["kind"] for program in made for spec in program["streams"] if len(writers(program, spec["id"])) > 1} >= \
        programs.TURNED_SINKS
    assert {spec["framing"] for program in made for spec in program["streams"] if "framing" in spec} == set(programs.FRAMED_READS)
    assert {spec["kind"] for program in made for spec in program["streams"] if spec.get("late")} == {"tls", "outtls"}
    with pytest.raises(ValueError, match="no known fault: tls"):
        programs.known_from("tls")


@pytest.mark.parametrize("name", programs.KNOWN_NAMES)
def test_each_known_fault_changes_only_some_programs(name):
    """Naming a known fault lets the generator make what meets it: some of the sweep's programs change, and the
    rest stay as they are."""
    seeds = range(SEED, SEED + 400)
    changed = [seed for seed in seeds if dict(programs.generate(seed, frozenset([name])), known=[]) != programs.generate(seed)]
    assert 0 < len(changed) < len(seeds)


# ---- the model finds faults: logs of a small program made up with one fault each

def source(kind="file", role="shared", count=3, **more):
    return dict({"id": 0, "kind": kind, "count": count, "role": role}, **more)


def items(who, *texts, how="gets", ok=True):
    return {"who": who, "op": "items", "sid": 0, "how": how, "items": [[text, ok] for text in texts]}


def copied(who, piece, size, ok, how="readStream", op="copy"):
    return {"who": who, "op": op, "sid": 0, "how": how, "size": size, "count": len(piece), "expected_count": len(piece),
            "ok": ok, "piece": piece, "decoded": True}


def rec(number, gen=0):
    return programs.record(programs.source_tag(0, gen), number)


def line(number, gen=0):
    return rec(number, gen) + "\n"


def sink_writes(who, *numbers, ok=True):
    return {"who": who, "op": "write", "sid": 0, "tag": programs.writer_tag(0, who), "records": [[number, ok] for number in numbers]}


def written(*pairs):
    return "".join(programs.record(programs.writer_tag(0, who), number) + "\n" for who, number in pairs)


def decoded(who, piece, size, ok):
    return {"who": who, "op": "decode", "sid": 0, "how": "decodeZip", "size": size, "count": len(piece), "ok": ok, "piece": piece}


def text(gen):
    return programs.content(programs.source_tag(0, gen), 3)


def reopened(gen):
    return {"who": 1, "op": "reopen", "sid": 0, "gen": gen, "result": 1}


def drained(*pieces):
    return {"who": "drain", "op": "block", "sid": 0, "size": 65536, "pieces": list(pieces) + [""]}


def seeked(target, gen=0):
    return {"who": 0, "op": "seek", "sid": 0, "gen": gen, "target": target, "ok": True}


SOLE = source(role="sole", consumer=0)
CODED = source(kind="fifo", role="sole", consumer=0, coded="zip")
# the only reader of a socket that another thread opens anew, the new connection open at the end
SOCKET = source(kind="socket", role="sole", consumer=0)
AGAIN = {"gens": 2, "open_gen": 1}
# (fault, the stream, its events, what it collected, the start of the model's text)
FAULTS = [
    ("whole", source(), [items(0, rec(0), rec(1)), items(1, rec(2))], {}, None),
    ("a torn line", source(), [items(0, rec(0), rec(1)[:9]), items(1, rec(2))], {},
     "stream 0: %r read by 0 with gets is no whole record of it" % rec(1)[:9]),
    ("a line read twice", source(), [items(0, rec(0), rec(1)), items(1, rec(1), rec(2))], {}, "stream 0: record 1 of generation 0 read by 0 and again"),
    ("a line lost", source(), [items(0, rec(0)), items(1, rec(2))], {}, "stream 0: 1 of its 3 records never read"),
    ("out of order", source(), [items(0, rec(1), rec(0)), items(1, rec(2))], {}, "stream 0: 0 read record 0 of generation 0 after record 1"),
    ("lost where a close came", source(), [items(0, rec(0)), {"who": 1, "op": "close", "sid": 0}], {}, None),
    ("a child's jump", source(), [items(0, rec(0), rec(1), rec(2)), items("child 1.0", rec(0), rec(2))], {},
     "stream 0: child 1.0 read records [(0, 0), (0, 2)], not in a row"),
    ("a bounded copy across a reopen", SOLE, [copied(0, line(0)[:20], 20, True),
                                             {"who": 1, "op": "reopen", "sid": 0, "gen": 1, "result": 1},
                                             copied(0, line(2)[-6:] + line(0, 1)[:10], 16, True)], {"gens": 2},
     "stream 0: readStream of 16 gave 16 bytes"),
    ("a whole copy cut short", SOLE, [copied(0, line(0) + line(1)[:4], 0, True),
                                      {"who": 1, "op": "close", "sid": 0}], {}, "stream 0: readStream of 0 reported whole with"),
    ("a copy reported cut, rightly", SOLE, [copied(0, line(0) + line(1)[:4], 0, False),
                                            {"who": 1, "op": "close", "sid": 0}], {}, None),
    ("a cut copy, and the new open whole", SOCKET, [copied(0, line(0) + line(1)[:4], 0, False), reopened(1), drained(text(1))], AGAIN, None),
    ("a cut copy that took the new open's first bytes", SOCKET, [copied(0, line(0) + text(1)[:10], 0, False), reopened(1),
                                                                 drained(text(1)[10:])], AGAIN,
     "stream 0: readStream of 0 gave %d bytes" % (len(line(0)) + 10)),
    ("a cut copy of the new open's first bytes only", SOCKET, [copied(0, text(1)[:10], 0, False), reopened(1), drained(text(1)[10:])], AGAIN,
     "stream 0: read of 65536 gave %d bytes" % (len(text(1)) - 10)),
    ("the new open's bytes short", SOCKET, [copied(0, line(0), 0, False), reopened(1), drained(line(0, 1))], AGAIN,
     "stream 0: its readers read up to byte %d of the %d bytes of generation 1, which was open at the end" % (len(line(0, 1)), len(text(1)))),
    ("the new open read from its middle", SOCKET, [reopened(1), drained(text(1)[5:])], AGAIN, "stream 0: read of 65536 gave"),
    ("a record of the open generation lost", source(kind="socket"), [items(0, rec(0)), reopened(1), items(1, rec(0, 1), rec(2, 1))], AGAIN,
     "stream 0: 1 of the 3 records of generation 1, open at the end, never read (first 1)"),
    ("a decode cut, and the new open whole", CODED, [decoded(0, "", 0, False), reopened(1), drained("x" * 90)],
     dict(AGAIN, coded=[90, 90], open_coded="x" * 90), None),
    ("the new open's coded bytes and others", CODED, [decoded(0, "", 0, False), reopened(1), drained("y" + "x" * 50)],
     dict(AGAIN, coded=[90, 90], open_coded="x" * 90), "stream 0: of the 90 coded bytes of generation 1, which was open at the end, the drain got 51"),
    ("a seek in the new open", SOLE, [copied(0, line(0), len(line(0)), True), reopened(1), seeked(len(line(0, 1))),
                                     copied(0, line(1, 1), 0, False)], AGAIN, "stream 0: its readers read up to byte"),
    ("a seek in the new open, and its rest whole", SOLE, [copied(0, line(0), len(line(0)), True), reopened(1), seeked(len(line(0, 1))),
                                                          drained(text(1)[len(line(0, 1)):])], AGAIN, None),
    ("a seek, and bytes from elsewhere", SOLE, [reopened(1), seeked(len(line(0, 1))), drained(line(2, 1))], AGAIN,
     "stream 0: read of 65536 gave"),
    ("the only reader's bytes whole", SOLE, [items(0, rec(0)), copied(0, line(1)[:7], 7, True),
                                             copied(0, line(1)[7:] + line(2), 0, True)], {}, None),
    ("the only reader skips bytes", SOLE, [items(0, rec(0)), copied(0, line(2), 0, True)], {}, "stream 0: readStream of 0 gave"),
    ("a bounded copy short of its size", SOLE, [copied(0, line(0), 100, True)], {}, "stream 0: readStream of 100 gave"),
    ("a codec that stops early", SOLE, [copied(0, line(0), 0, True, how="encodeZip", op="codec")], {},
     "stream 0: encodeZip of 0 gave"),
    ("a line failed before the end", SOLE, [items(0, rec(0)), items(0, "", ok=False)], {}, "stream 0: gets failed with"),
    ("a decode whole", CODED, [decoded(0, programs.content(programs.source_tag(0, 0), 3), 0, True)], {"coded": [90]}, None),
    ("a decode cut short reported whole", CODED, [decoded(0, line(0) + line(1), 0, True)], {"coded": [90]},
     "stream 0: decodeZip of 0 reported whole with"),
    ("a decode failed with nothing closed", CODED, [decoded(0, "", 0, False)], {"coded": [90]}, "stream 0: decodeZip of 0 failed"),
    ("a bounded decode short of the data, rightly", CODED, [decoded(0, "", 50, False)], {"coded": [90]}, None),
    ("a sink whole", {"id": 0, "kind": "outfifo"}, [sink_writes(0, 0, 1), sink_writes(1, 0)],
     {"collected": {"0": written((0, 0), (1, 0), (0, 1))}}, None),
    ("a record parted by another writer's", {"id": 0, "kind": "outsock"}, [sink_writes(0, 0), sink_writes(1, 0)],
     {"collected": {"0": written((0, 0))[:9] + written((1, 0)) + written((0, 0))[9:]}}, "stream 0: generation 0 holds"),
    ("a first handshake that failed", source(kind="tls"), [{"who": 1, "op": "handshake", "sid": 0, "result": 0},
                                                          items(0, rec(0), rec(1), rec(2))], {},
     "stream 0: its first handshake failed though nothing closed it"),
    ("a first handshake that a close cut", source(kind="tls"), [{"who": 1, "op": "handshake", "sid": 0, "result": 0},
                                                               {"who": 2, "op": "close", "sid": 0}], {}, None),
    ("a record written twice", {"id": 0, "kind": "outfile"}, [sink_writes(0, 0, 1)],
     {"collected": {"0": written((0, 0), (0, 1), (0, 0))}}, "stream 0: record w0t0-0"),
    ("a record lost", {"id": 0, "kind": "outfile"}, [sink_writes(0, 0, 1)], {"collected": {"0": written((0, 0))}},
     "stream 0: 1 records reported written never came"),
    ("a torn record after a failed write", {"id": 0, "kind": "outfifo"}, [sink_writes(0, 0), sink_writes(0, 1, ok=False),
                                                                        {"who": 1, "op": "close", "sid": 0}],
     {"collected": {"0": written((0, 0)) + "w0t0-1-"}}, None),
    ("a torn record in a held sink", {"id": 0, "kind": "outfile"}, [sink_writes(0, 0), sink_writes(0, 1, ok=False),
                                                                  {"who": 1, "op": "close", "sid": 0}],
     {"collected": {"0": written((0, 0)) + "w0t0-1-"}}, "stream 0: generation 0 ends in a torn record"),
    ("a write failed with nothing closed", {"id": 0, "kind": "outsock"}, [sink_writes(0, 0, ok=False)], {"collected": {"0": ""}},
     "stream 0: a write failed though nothing closed it"),
    ("an open with no peer", {"id": 0, "kind": "lonely", "watch": True}, [{"who": 0, "op": "waitopen", "sid": 0, "result": 1}],
     {"watched": "marker\n"}, "stream 0: an open of a FIFO that nobody opens the other end of succeeded"),
    ("a watcher ended", {"id": 0, "kind": "lonely", "watch": True}, [{"who": 0, "op": "waitopen", "sid": 0, "result": 0}],
     {"watched": ""}, "stream 0: the watcher waiting on the same FIFO got ''"),
    ("an echo out of order", {"id": 0, "kind": "echo"}, [{"who": 0, "op": "duplex", "sid": 0, "tag": "d", "n": 2,
                                                         "items": [[programs.record("d", 1), True], [programs.record("d", 0), True]],
                                                         "records": [[0, True], [1, True]]}], {}, "stream 0: read back"),
    ("Ctrl-C that ended a wait", source(), [items(0, rec(0), rec(1), rec(2)),
                                            {"who": 0, "op": "ctrlc", "action": ["ctrlc", "pty write", 0.01], "outcome": "KeyboardInterrupt"}],
     {}, None),
    ("Ctrl-C lost in a wait", source(), [items(0, rec(0), rec(1), rec(2)),
                                         {"who": 0, "op": "ctrlc", "action": ["ctrlc", "pipe read", 0.01], "outcome": 0}],
     {}, 'Ctrl-C in ["ctrlc", "pipe read", 0.01] by 0 gave 0'),
    ("a close that left a handed connection be", SOLE, [items(0, rec(0)), {"who": 0, "op": "reopen", "sid": 0, "gen": 1, "result": 1,
                                                                        "held": True, "action": ["reopen", 0, "now", 0, "handed"]},
                                                       items(0, rec(0, 1), rec(1, 1), rec(2, 1))], {"gens": 2}, None),
    ("a close that cut a handed connection", SOLE, [items(0, rec(0)), {"who": 0, "op": "reopen", "sid": 0, "gen": 1, "result": 1,
                                                                    "held": False, "action": ["reopen", 0, "now", 0, "handed"]},
                                                   items(0, rec(0, 1), rec(1, 1), rec(2, 1))], {"gens": 2}, "stream 0: the close of"),
    ("a child that crashed", source(), [items(0, rec(0), rec(1), rec(2)), {"who": "child 0.1", "op": "ended", "code": -11, "events": []}],
     {}, "child 0.1 ended with -11"),
]


@pytest.mark.parametrize("fault", [row[0] for row in FAULTS])
def test_the_model_finds_each_fault(fault):
    """Logs of one stream made up with one fault each (or none): the model names it, and takes a log without one."""
    spec, events, final, expected = next(row[1:] for row in FAULTS if row[0] == fault)
    program = {"streams": [spec]}
    found = programs.check(program, events, {"0": dict({"gens": 1}, **final)})
    if expected is None:
        assert found == []
    else:
        assert found and found[0].startswith(expected), found


# ---- the runner reports what a model cannot: a crash, a program that never ends

CRAFTED = """
import sys
sys.path.insert(0, %(here)r)
import stream_programs as programs
program = %(crafted)r
# what no engine call does: a thread that crashes the process, and one that waits for good
programs.ITEM_CALLS["crash"] = lambda obj, status: __import__("ctypes").string_at(0)
programs.ITEM_CALLS["hang"] = lambda obj, status: __import__("threading").Event().wait()
programs.NATIVE_STACKS = False
args = %(args)r

def program_for(seed):
    return dict(program, seed=seed)

sys.exit(programs.serve([int(args[0])], frozenset(), args[3], args[4], float(args[5]), program_for))
"""

# the watchdog's bound for the program that never ends
HANG = 30 if sanitized() else 10
# (end, the first action of the main thread, the watchdog's bound, what the runner reports, what the program's
# stderr shows)
ENDS = [
    # the sanitizers report the crash and end the process with a status of their own
    ("crash", ["items", 0, "crash", 1], BOUND, "ended with", "Segmentation fault"),
    ("hang", ["items", 0, "hang", 1], HANG, "never ended within %d s" % HANG, "in do_items"),
]


@pytest.mark.parametrize("end", [row[0] for row in ENDS])
def test_the_runner_reports_a_program_that_crashes_or_never_ends(tmp_path, certificates, end):
    """A program whose thread crashes the process, or waits for good, is reported with what its threads did."""
    action, bound, expected, shown = next(row[1:] for row in ENDS if row[0] == end)
    program = {"seed": 0, "focus": "files", "known": [], "tick": None, "wake": False,
               "streams": [{"id": 0, "kind": "blob", "count": 5, "role": "shared"}], "threads": [[action], [["items", 0, "gets", 2]]]}
    verdicts = run_sweep(tmp_path, certificates, 7, 1, bound=bound, crafted=program)
    assert len(verdicts) == 1 and verdicts[0]["end"].startswith(expected)
    assert shown in verdicts[0]["stderr"]
