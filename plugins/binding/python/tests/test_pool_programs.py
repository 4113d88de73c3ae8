"""The sweep of random pool programs: two to four script threads and one to three task pools, mixing
pooled calls whose callbacks wait for pools, shut them down, make pools of their own, read and change
objects that the threads share, make pooled calls on other pools and fork, some with a ring of waits
through a held object, some with a fan-out of many calls on a pool of more than 64 threads onto
another pool (pool_programs.py draws them and says what each action does). Each program runs in an interpreter of its own, which ends
itself (with its threads' stacks) where it has not ended within a bound; the test then fails with
the seed and the program. A run must end, each pooled result must equal the call's result without a
pool, and a wait may be refused only where a ring of waits would keep it from ever ending.

The test command runs a short sweep. KALVOREN_POOL_PROGRAMS=<count> runs that many programs,
KALVOREN_POOL_SEED=<seed> the one program of that seed (with a count, the programs from that seed on),
and KALVOREN_POOL_KNOWN=1 lets the generator
make the kinds of programs that meet faults known to be open (pool_programs.KNOWN). A long run under
the sanitizers:

    cd build-sanitize
    KALVOREN_POOL_PROGRAMS=2000 ctest -R python.test_pool_programs --output-on-failure --timeout 100000
"""
import json
import os
import signal
import subprocess
import sys
import time

import pytest

import pool_programs
from bounded import sanitized

# programs in the suite's run (fewer under the sanitizers, where each runs three times as long)
SHORT_RUN = 20 if sanitized() else 40
FIRST_SEED = 1000
# a program runs for a second at most on an idle machine; the bound leaves room for a loaded one
LIMIT = 240 if sanitized() else 120


def seeds():
    if "KALVOREN_POOL_SEED" in os.environ:
        return list(range(int(os.environ["KALVOREN_POOL_SEED"]), int(os.environ["KALVOREN_POOL_SEED"]) + int(os.environ.get("KALVOREN_POOL_PROGRAMS", 1))))
    return list(range(FIRST_SEED, FIRST_SEED + int(os.environ.get("KALVOREN_POOL_PROGRAMS", SHORT_RUN))))


def ended(pid, limit):
    """Whether the process ended within limit seconds; it stays unreaped, so that its process group
    keeps its number while the test ends what is left of it."""
    deadline = time.monotonic() + limit
    while os.waitid(os.P_PID, pid, os.WEXITED | os.WNOHANG | os.WNOWAIT) is None:
        if time.monotonic() >= deadline:
            return False
        time.sleep(0.02)
    return True


def run_program(program, folder):
    """Runs the program in a session of its own; the report it printed, or None and what tells why not."""
    path = folder / "program.json"
    path.write_text(json.dumps(program))
    work = folder / "work"
    work.mkdir()
    with open(folder / "out", "w+") as out, open(folder / "err", "w+") as err:
        child = subprocess.Popen([sys.executable, "-X", "faulthandler", pool_programs.__file__, str(path), str(work), str(LIMIT)],
                                 stdout=out, stderr=err, cwd=work, start_new_session=True)
        hung = None
        try:
            if not ended(child.pid, LIMIT + 20):
                hung = pool_programs.stacks(child.pid)
        finally:
            # the program and what it forked and did not reap
            try:
                os.killpg(child.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            child.wait()
        out.seek(0)
        err.seek(0)
        output, errors = out.read(), err.read()
    if hung is not None:
        return None, "the program did not end within %d s:\n%s\n%s" % (LIMIT, errors[-8000:], hung)
    if child.returncode != 0:
        return None, "the program ended with %d:\n%s" % (child.returncode, errors[-6000:])
    return json.loads(output.strip().splitlines()[-1]), errors


@pytest.mark.parametrize("seed", seeds())
def test_pool_program(seed, tmp_path):
    program = pool_programs.generate(seed)
    report, err = run_program(program, tmp_path)
    text = pool_programs.listing(program)
    assert report is not None, "%s\n%s" % (text, err)
    found = pool_programs.faults(program, report)
    assert not found, "%s\n%s\nplacements: %s\n%s" % (text, "\n".join(found), report["placements"], err[-3000:])
    assert "AddressSanitizer" not in err and "runtime error" not in err, err[-3000:]


# ---- the judge of refusals, on programs written out

def call(key, op, pool, *callback, **more):
    return dict({"id": key, "op": op, "pool": pool, "callback": list(callback)}, **more)


def wait(key, pool):
    return {"id": key, "op": "wait", "pool": pool}


def read(key, name):
    return {"id": key, "op": "read", "object": name, "file": 0}


def load(key, pool, *callback, model="own"):
    return call(key, "load", pool, *callback, model=model)


def program_of(*threads):
    return {"pools": [1, 1, 1], "threads": [list(actions) for actions in threads], "seed": 0, "known": []}


def fan(key, *calls):
    return {"id": key, "op": "fan", "calls": list(calls)}


# (what, the program, where its callbacks ran, the waits that lie on a ring)
RINGS = [
    ("two pools' tasks wait for each other", program_of([load(1, 0, wait(2, 1))], [load(3, 1, wait(4, 0))]),
     {"1": "task", "3": "task"}, {2, 4}),
    # a callback that the calling thread ran is no task of the pool: nothing waits for it there
    ("the same, one callback on the calling thread", program_of([load(1, 0, wait(2, 1))], [load(3, 1, wait(4, 0))]),
     {"1": "inline", "3": "task"}, set()),
    ("a wait for one's own pool", program_of([load(1, 0, wait(2, 0))], [load(3, 0, wait(4, 0))]),
     {"1": "task", "3": "task"}, set()),
    # a task waits for its pool while another task's call on another pool waits for it: each counts as waiting
    ("a pool's own wait beside one from a pool deeper", program_of([load(1, 0, wait(2, 0))], [load(3, 0, load(4, 1, wait(5, 0)))]),
     {"1": "task", "3": "task", "4": "task"}, set()),
    # the own wait runs the other task, whose callback waits for the shared model that the first call holds
    ("an own wait that runs a task which waits for the waiting call's object",
     program_of([load(1, 0, wait(2, 0), model="shared")], [load(3, 0, read(4, "model"))]),
     {"1": "task", "3": "task"}, {2, 4}),
    ("an object that a call holds while its callback waits for a pool whose task reads it",
     program_of([load(1, 0, wait(2, 1), model="shared")], [load(3, 1, read(4, "model"))]),
     {"1": "task", "3": "task"}, {2, 4}),
    ("the same, the reading call's callback on its calling thread",
     program_of([load(1, 0, wait(2, 1), model="shared")], [load(3, 1, read(4, "model"))]),
     {"1": "task", "3": "inline"}, set()),
    # a task that waits for its own pool in the callback of a call it made rests there: the other wait does not wait for it
    ("two waits for one pool from callbacks a pool deeper",
     program_of([load(1, 0, load(2, 1, wait(3, 0)))], [load(4, 0, load(5, 1, wait(6, 0)))]),
     {"1": "task", "2": "task", "4": "task", "5": "task"}, set()),
    # while one that waits for another pool is waited for, by a wait for its task's pool
    ("waits for each other's pools from callbacks a pool deeper",
     program_of([load(1, 0, load(2, 1, wait(3, 0)))], [load(4, 1, load(5, 0, wait(6, 1)))]),
     {"1": "task", "2": "task", "4": "task", "5": "task"}, {3, 6}),
    ("a held model, a wait for pool 0 whose task waits for pool 1, whose task reads the model",
     program_of([load(1, 0, wait(2, 0), model="shared")], [load(3, 0, wait(4, 1))], [load(5, 1, read(6, "model"))]),
     {"1": "inline", "3": "task", "5": "task"}, {2, 4, 6}),
    ("the same, the read one pool deeper",
     program_of([load(1, 0, wait(2, 0), model="shared")], [load(3, 0, wait(4, 1))], [load(5, 1, load(6, 2, read(7, "model")))]),
     {"1": "inline", "3": "task", "5": "task", "6": "task"}, {2, 4, 7}),
    # a fan of pool 0's tasks waits for pool 2 while pool 0's other task and pool 1's task wait for each other's pools
    ("two pools' tasks wait for each other beside a fan of one's tasks onto a third pool",
     program_of([load(1, 0, wait(2, 1))], [load(3, 1, wait(4, 0))], [fan(5, *[load(6 + 2 * k, 0, wait(7 + 2 * k, 2)) for k in range(66)])]),
     {"1": "task", "3": "task", **{str(6 + 2 * k): "task" for k in range(66)}}, {2, 4}),
    ("a fan's task of one pool and another thread's task of another wait for each other's pools",
     program_of([load(1, 0, wait(2, 1))], [fan(3, load(4, 1, wait(5, 0)))]),
     {"1": "task", "4": "task"}, {2, 5}),
    ("the same, the middle wait from a callback on its calling thread",
     program_of([load(1, 0, wait(2, 0), model="shared")], [load(3, 0, wait(4, 1))], [load(5, 1, read(6, "model"))]),
     {"1": "inline", "3": "inline", "5": "task"}, set()),
]


@pytest.mark.parametrize("program, placements, ringed", [row[1:] for row in RINGS], ids=[row[0] for row in RINGS])
def test_the_waits_on_a_ring(program, placements, ringed):
    waits = pool_programs.Waits(program, placements)
    assert {key for key in waits.edges if waits.on_ring(key)} == ringed


def test_a_refusal_off_every_ring_is_a_fault():
    program = program_of([load(1, 0, wait(2, 1))], [load(3, 1, wait(4, 0))])
    placements = {"1": "task", "3": "inline"}
    outcomes = {"1": "ok", "2": "false", "3": "ok", "4": "ok"}
    assert pool_programs.faults(program, {"outcomes": outcomes, "placements": placements}) == [
        "action 2 (wait) was refused, but it lies on no ring of waits: refused"]
    placements["3"] = "task"
    assert pool_programs.faults(program, {"outcomes": outcomes, "placements": placements}) == []


def test_the_generator_draws_rings_through_held_objects_at_every_depth():
    depths = set()
    for seed in range(300):
        program = pool_programs.generate(seed, False)
        sizes = {action["ring"] for action, _ in pool_programs.all_actions(program) if action["op"] == "meet" and "ring" in action}
        if not sizes:
            continue
        # the ring's threads come last, the holder's first: where its callback ran on its calling thread and every other
        # callback on a pool's thread, its waits lie on a ring of the judge's
        ring = program["threads"][-sizes.pop():]
        placements = {str(action["id"]): "inline" if index == 0 else "task"
                      for index, actions in enumerate(ring) for action, _ in pool_programs.walk(actions) if "callback" in action}
        waits = pool_programs.Waits(program, placements)
        keys = [action["id"] for actions in ring for action, _ in pool_programs.walk(actions) if waits.waits(action) and "callback" not in action]
        assert all(waits.on_ring(key) for key in keys), pool_programs.listing(program)
        depths.add(len(keys) - 1)
    assert depths == {1, 2, 3}


def test_the_generator_draws_fan_outs_past_64_waits_onto_other_pools():
    fans = []
    for seed in range(300):
        program = pool_programs.generate(seed, False)
        for action, chain in pool_programs.all_actions(program):
            if action["op"] == "fan":
                assert not chain and program["pools"][action["calls"][0]["pool"]] > 64
                fans.append((program, action))
    # the calls of a fan, each on one pool, turn to other pools in their callbacks, more than 64 of them in some fans
    assert fans and all(len({call["pool"] for call in action["calls"]}) == 1 for _, action in fans)
    assert max(len(action["calls"]) for _, action in fans) > 64
    elsewhere = [inner["pool"] != call["pool"] for _, action in fans for call in action["calls"] for inner in call["callback"] if "pool" in inner]
    assert elsewhere.count(True) > 3 * elsewhere.count(False)


def test_the_generator_is_seeded():
    assert pool_programs.generate(7, False) == pool_programs.generate(7, False)
    kinds = set()
    for seed in range(300):
        assert not pool_programs.generate(seed, False)["known"]
        kinds.update(pool_programs.generate(seed, True)["known"])
    assert kinds == set(pool_programs.KNOWN)
