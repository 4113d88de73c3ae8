"""Random programs of script threads and task pools, for test_pool_programs.py.

A program is data: the pools it makes (their thread counts) and, for each of two to four script
threads (and the threads of a ring, below), a short list of actions. Some actions are pooled calls whose callback runs a list of actions
of its own the first time the engine calls it: `load` (MeshModel.load, its vertex buffer callback on
the pool's thread or the calling one), `graph` (MeshGraph.create, its progress from the parts of the
call) and `collapse` (MeshReduce.collapse without a pool, its progress on the calling thread). The
others wait for a pool (`wait`), shut it down and start it again (`shutdown`), collect its tasks
(`check`), compute something on a pool and compare it with the same call without one (`compute`),
read or change one of the objects that the threads share (`read`, `change`), make a pool of their own
(`newpool`) or fork a child that computes and exits (`fork`). A callback may first wait a moment for
another callback to come to its own `meet`, so that what the two do next overlaps more often than
chance would have it (a ring of waits forms only where they do).

Some programs also get a ring: threads of their own whose waits lead, each through a pool's task or a
held object, to the next and back to the first, one to three pools deep. A call holds a shared
object (the model, or the mesh as a graph's or a collapse's source) while its callback waits for
the first pool, on the script thread or in a task of another pool; a task of each pool waits for the
next pool; a task of the last pool, or a callback one pool deeper, reads or changes the object. Its
callbacks meet all together first (a `meet` of the ring's size), so that the waits overlap; whether
they close a ring depends on where the callbacks ran, as for any program.

Some programs also get a fan-out: one of their pools grows past 64 threads, and a thread of its own
makes many pooled loads on it at once (`fan`, each load on a thread of its own), whose callbacks
mostly wait for, load on or compute on one other pool; so that a search for a ring of waits meets
many other waits on its way, and a ring may pass one of the fan's tasks.

generate(seed) draws a program; Runner (this file run as a script) carries it out in a fresh
interpreter and prints, as JSON, what each action gave and on which thread each callback ran (forks
are left out under the sanitizers, whose allocator is not safe across fork); faults() judges that
against a model of who waits for whom. A call's callback runs on the pool's
thread (a task of the pool) or on the calling thread (where no thread of the pool took the work):
the placement decides whether a wait for that pool from inside the callback is a wait for one's own
pool, which runs the pool's work and does not wait for the tasks that wait for it. The model says
which waits may wait for each other; a wait may be refused (a pool's wait False, a RuntimeError that
the object is held by a call that waits for this thread) only where it lies on a ring of such waits.
"""
import json
import os
import random
import sys

# the shared objects, each with the calls that hold it
SHARED = ("image", "mesh", "model")
# computations whose pooled result is compared with the call without a pool
COMPUTE = ("mesh load", "image load", "resize", "mipmaps", "format", "normals", "optimize", "islands", "shared resize",
           "shared parts")
# faults known to be open, which the generator makes only where KALVOREN_POOL_KNOWN=1 asks for them
# (none at present): the kinds of programs that meet one, and the computations that do
KNOWN = ()
COMPUTE_KNOWN = ()


def known_enabled():
    return os.environ.get("KALVOREN_POOL_KNOWN", "") not in ("", "0")


# ---- generating

class Draw:
    """Programs drawn one after the other from a seed, the same whatever kinds of known faults a run
    asks for."""

    def __init__(self, seed):
        self.random = random.Random(seed)
        self.next_id = 0
        # the pool that a fan-out's callbacks turn to
        self.prefer = None

    def new_id(self):
        self.next_id += 1
        return self.next_id

    def pick(self, weighted):
        names = [name for name, _ in weighted]
        return self.random.choices(names, [weight for _, weight in weighted])[0]

    def program(self):
        pools = [self.random.choice((1, 1, 2, 2, 3, 4)) for _ in range(self.random.randint(1, 3))]
        self.pools = len(pools)
        threads = [[self.action([], True) for _ in range(self.random.choice((1, 1, 2, 3)))] for _ in range(self.random.randint(2, 4))]
        # (drawn after the rest, so that a program without a ring is the one that the seed drew before rings were drawn)
        ring = self.ring(pools) if self.random.random() < 0.35 else []
        # (and so is one without a fan-out; the ring's threads come last)
        if self.random.random() < 0.3:
            threads.append([self.fan(pools)])
        return {"pools": pools, "threads": threads + ring}

    def fan(self, pools):
        """Many loads at once on one pool of more than 64 threads, each on a thread of its own, whose callbacks turn
        mostly to one other pool (see above)."""
        pool = self.random.randrange(len(pools))
        pools[pool] = self.random.randint(65, 72)
        if len(pools) == 1:
            pools.append(self.random.choice((1, 2)))
            self.pools = len(pools)
        self.prefer = self.random.choice([k for k in range(len(pools)) if k != pool])
        count = self.random.choice((12, 40, 66, pools[pool] - 2))
        calls = []
        for _ in range(count):
            call = {"id": self.new_id(), "op": "load", "pool": pool, "model": "own"}
            call["callback"] = [self.action([call], False) for _ in range(self.random.choice((1, 1, 2)))]
            if self.random.random() < 0.4:
                call["callback"].insert(0, {"id": self.new_id(), "op": "meet"})
            calls.append(call)
        self.prefer = None
        return {"id": self.new_id(), "op": "fan", "calls": calls}

    def ring(self, pools):
        """The threads of a ring of waits through a held object and `depth` pools (see above)."""
        depth = self.random.randint(1, 3)
        while len(pools) < depth:
            pools.append(self.random.choice((1, 2)))
        self.pools = len(pools)
        ring = self.random.sample(range(len(pools)), depth)
        meet = lambda: {"id": self.new_id(), "op": "meet", "ring": depth + 1}
        wait = lambda pool: {"id": self.new_id(), "op": self.pick([("wait", 4.0), ("shutdown", 1.0)]), "pool": pool}
        # the holder, whose callback waits for the first pool of the ring
        kind = self.pick([("load", 2.0), ("graph", 1.0), ("collapse", 1.0)])
        holder = {"id": self.new_id(), "op": kind, "callback": [meet(), wait(ring[0])]}
        if kind == "load":
            holder.update(pool=self.random.randrange(len(pools)), model="shared")
        else:
            holder["src"] = "shared"
            if kind == "graph":
                holder["pool"] = self.random.randrange(len(pools))
        if self.random.random() < 0.3:
            holder = {"id": self.new_id(), "op": "load", "pool": self.random.randrange(len(pools)), "model": "own", "callback": [holder]}
        # the waits of the tasks of each pool but the last for the next
        threads = [[holder]]
        for index in range(depth - 1):
            call = {"id": self.new_id(), "op": self.pick([("load", 2.0), ("graph", 1.0)]), "pool": ring[index],
                    "callback": [meet(), wait(ring[index + 1])]}
            call.update(model="own") if call["op"] == "load" else call.update(src="own")
            threads.append([call])
        # the wait for the held object (a collapse holds its source to read it: a read goes beside it)
        held_object = "model" if kind == "load" else "mesh"
        use = {"id": self.new_id(), "op": "change" if kind == "collapse" else self.random.choice(("read", "change")),
               "object": held_object, "file": self.random.randrange(2)}
        last = {"id": self.new_id(), "op": "load", "pool": ring[-1], "model": "own", "callback": [meet(), use]}
        if self.random.random() < 0.3:
            last["callback"] = [{"id": self.new_id(), "op": "load", "pool": self.random.randrange(len(pools)), "model": "own",
                                 "callback": last["callback"]}]
        threads.append([last])
        return threads

    def action(self, chain, top):
        depth = len(chain)
        nests = (1.0, 0.5, 0.2, 0.0)[depth]
        weights = [("load", 3.0 * nests), ("graph", 1.2 * nests), ("collapse", 0.8 * nests),
                   ("compute", 1.5), ("wait", 1.0 if top else 2.5), ("shutdown", 0.4 if top else 0.8), ("check", 0.4),
                   ("read", 0.6 if top else 1.2), ("change", 0.6 if top else 1.0), ("newpool", 0.4), ("fork", 0.3)]
        op = self.pick(weights)
        action = {"id": self.new_id(), "op": op}
        pool = self.random.randrange(self.pools)
        if self.prefer is not None and self.random.random() < 0.8:
            pool = self.prefer
        if op in ("load", "graph"):
            action["pool"] = pool
        if op in ("wait", "shutdown", "check"):
            action["pool"] = pool
        if op == "load":
            action["model"] = "shared" if self.random.random() < 0.3 else "own"
        if op in ("graph", "collapse"):
            action["src"] = "shared" if self.random.random() < 0.4 else "own"
        if op in ("load", "graph", "collapse"):
            action["callback"] = [self.action(chain + [action], False) for _ in range(self.random.choice((1, 1, 2, 3)))]
            if self.random.random() < 0.4:
                action["callback"].insert(0, {"id": self.new_id(), "op": "meet"})
        if op == "compute":
            action["pool"] = pool
            action["kind"] = self.random.choice(COMPUTE + COMPUTE_KNOWN)
            action["file"] = self.random.randrange(2)
        if op == "newpool":
            action["threads"] = self.random.choice((1, 2, 3))
            action["kind"] = self.random.choice(COMPUTE[:-1])
            action["file"] = self.random.randrange(2)
        if op in ("read", "change"):
            action["object"] = self.random.choice(SHARED)
            action["file"] = self.random.randrange(2)
        if op == "fork":
            child = []
            for _ in range(self.random.randint(1, 2)):
                kind = self.random.choice(("compute", "newpool", "collapse"))
                step = {"id": self.new_id(), "op": kind, "file": self.random.randrange(2)}
                if kind == "compute":
                    step.update(pool=self.random.randrange(self.pools), kind=self.random.choice(COMPUTE[:-1]))
                elif kind == "newpool":
                    step.update(threads=self.random.choice((1, 2)), kind=self.random.choice(COMPUTE[:-1]))
                else:
                    step.update(src="own", callback=[])
                child.append(step)
            action["child"] = child
            # a child forked in a callback on a pool's thread may end as that callback returns
            action["returns"] = bool(chain) and self.random.random() < 0.5
        return action


def generate(seed, known=None):
    """The program of a seed: drawn again (from the same generator) while it has a kind of fault
    known to be open that the run does not ask for."""
    known = known_enabled() if known is None else known
    draw = Draw(seed)
    while True:
        program = draw.program()
        kinds = known_kinds(program)
        if known or not kinds:
            program["seed"] = seed
            program["known"] = sorted(kinds)
            return program


# ---- the structure of a program

def walk(actions, chain=()):
    """Every action with the calls around it, outermost first (a fan's calls, each on a thread of its own, have
    none)."""
    for action in actions:
        yield action, list(chain)
        if "callback" in action:
            yield from walk(action["callback"], tuple(chain) + (action,))
        if "calls" in action:
            yield from walk(action["calls"])


def all_actions(program):
    for actions in program["threads"]:
        yield from walk(actions)


def held(action):
    """The shared object that a call holds for as long as it runs, if any."""
    op = action["op"]
    if op == "load" and action["model"] == "shared":
        return "model"
    if op in ("graph", "collapse") and action["src"] == "shared":
        return "mesh"
    if op == "compute" and action["kind"] == "shared resize":
        return "image"
    return None


def changed(action):
    """The shared object that an action changes, if any."""
    if action["op"] == "change":
        return action["object"]
    if action["op"] == "load" and action["model"] == "shared":
        return "model"
    if action["op"] == "graph" and action["src"] == "shared":
        return "mesh"  # the graph's source is no const argument
    return None


def volatile_pools(program):
    return {action["pool"] for action, _ in all_actions(program) if action["op"] == "shutdown"}


def known_kinds(program):
    """The kinds of known open faults that the program may meet (see KNOWN), judged from its
    structure alone."""
    return {action["kind"] for action, _ in all_actions(program) if action["op"] == "compute" and action["kind"] in COMPUTE_KNOWN}


class Waits:
    """Who may wait for whom. The nodes are the actions that wait (for a pool's tasks, for the calls
    that hold a shared object, or a call that first waits for its object); an edge from a wait goes
    to every wait that may hold up what it waits for:
    - a wait for a pool that the waiting thread works for no task of (or a shutdown of it) waits for
      the tasks of the pool to end, and so for every wait in their callbacks, at any depth;
    - a wait for one's own pool (the thread runs a task of it, at any depth of calls) runs the pool's
      work and waits only for the tasks that do not rest: a task rests while a wait for its own pool
      in its callback, or in the callback of a call that it made, at any depth of calls on other
      pools, waits (and while it waits for parts of its own call on the pool, which are tasks of the
      pool themselves). So it waits for every other wait in the callbacks of the pool's other tasks, at
      any depth, but for the waits for that same pool there: two waits for one pool from its tasks'
      callbacks never wait for each other, while one for another pool is waited for;
    - a wait for an object waits for the calls that hold it, and so for every wait in their callbacks.
    Given where each callback ran (placements: a call's id to "task" or "inline"), the tasks of a
    pool are the calls on it whose callback ran on another thread than the call's; without them,
    every call on a pool may be a task of it and every wait for one's pool is taken both ways.
    A wait for one's own pool runs the pool's queued tasks on its thread, so that the callback of
    another call may run on top of the callbacks under way there (beneath: a call's id to the calls
    whose callbacks its thread ran as its own began): the waits in it are in theirs as well."""

    def __init__(self, program, placements, beneath=None):
        self.placements = placements
        self.actions = {}
        self.chains = {}
        for action, chain in all_actions(program):
            self.actions[action["id"]] = action
            self.chains[action["id"]] = chain
        # the calls whose callbacks ran on top of each call's callback, on its thread
        self.above = {}
        for key, calls in (beneath or {}).items():
            for call in calls:
                self.above.setdefault(call, []).append(int(key))
        self.edges = {}
        for key, action in self.actions.items():
            if self.waits(action):
                self.edges[key] = set(self.targets(action))

    def task(self, call):
        if self.placements is None:
            return True
        return self.placements.get(str(call["id"])) == "task"

    @staticmethod
    def waits(action):
        return action["op"] in ("wait", "shutdown", "read", "change") or held(action) is not None

    def own(self, action):
        """Whether a wait or shutdown of a pool comes from a thread that works for a task of it:
        True, False, or None where the placements are not known."""
        calls = [call for call in self.chains[action["id"]] if call["op"] in ("load", "graph") and call["pool"] == action["pool"]]
        if not calls:
            return False
        if self.placements is None:
            return None
        return any(self.task(call) for call in calls)

    def under(self, call):
        """The waits in a call's callback, at any depth, and in the callbacks that ran on top of it."""
        for inner in call.get("callback", []) + [self.actions[key] for key in self.above.get(call["id"], ())]:
            if self.waits(inner):
                yield inner
            if "callback" in inner:
                yield from self.under(inner)

    def calls_on(self, pool):
        return [action for action in self.actions.values() if action["op"] in ("load", "graph") and action["pool"] == pool and self.task(action)]

    def targets(self, action):
        op = action["op"]
        if op in ("wait", "shutdown"):
            own = self.own(action)
            chain = self.chains[action["id"]]
            for call in self.calls_on(action["pool"]):
                if own is not True:
                    yield from (inner["id"] for inner in self.under(call))
                if own is not False and op == "wait" and call not in chain:
                    # the tasks that wait for this pool, at any depth, rest meanwhile
                    for inner in self.under(call):
                        if inner["op"] in ("wait", "shutdown") and inner["pool"] == action["pool"] and self.own(inner) is not False:
                            continue
                        yield inner["id"]
            return
        target = action["object"] if op in ("read", "change") else held(action)
        for call in self.actions.values():
            if held(call) == target and call is not action:
                yield from (inner["id"] for inner in self.under(call))

    def on_ring(self, key):
        """Whether the wait can reach itself."""
        seen, stack = set(), list(self.edges.get(key, ()))
        while stack:
            node = stack.pop()
            if node == key:
                return True
            if node in seen:
                continue
            seen.add(node)
            stack.extend(self.edges.get(node, ()))
        return False


REFUSED = "held by a call that waits for this thread"
IN_USE = "in use by the call that runs this callback"


def faults(program, report):
    """What went wrong in a run, as lines: results that differ from the call without a pool, errors,
    children that ended otherwise than expected, and refusals of waits that lie on no ring."""
    outcomes, placements = report["outcomes"], report["placements"]
    graph = Waits(program, placements, report.get("beneath"))
    volatile = volatile_pools(program)
    found = []
    for action, chain in all_actions(program):
        key = str(action["id"])
        # a call's callback that never ran (its call was refused or failed) left its actions undone
        if any(str(call["id"]) not in placements for call in chain):
            continue
        outcome = outcomes.get(key)
        if outcome is None:
            found.append("action %s (%s) never ran" % (key, action["op"]))
            continue
        if outcome in ("ok", "false", "skipped") or outcome.startswith("gave "):
            if outcome == "false" and action["op"] == "wait" and action["pool"] not in volatile:
                outcome = "refused"
            else:
                continue
        if outcome == "refused" or REFUSED in outcome:
            if not graph.on_ring(action["id"]):
                found.append("action %s (%s) was refused, but it lies on no ring of waits: %s" % (key, action["op"], outcome))
            elif action["op"] == "read" and chain and held(chain[-1]) == action["object"]:
                found.append("action %s read an object of the call that runs its callback, and was refused" % key)
            continue
        if IN_USE in outcome and changed(action) is not None and any(held(call) == changed(action) for call in chain):
            continue
        found.append("action %s (%s): %s" % (key, action["op"], outcome))
    for line in report.get("final", []):
        found.append(line)
    return found


def listing(program):
    """The program as text, one action a line."""
    lines = ["seed %s: pools of %s threads%s" % (program["seed"], ", ".join(map(str, program["pools"])),
                                                   (", known kinds: " + ", ".join(program["known"])) if program["known"] else "")]

    def describe(action):
        details = ", ".join("%s=%s" % (name, value) for name, value in action.items() if name not in ("id", "op", "callback", "child", "calls"))
        return "%d %s(%s)" % (action["id"], action["op"], details)

    def emit(actions, indent):
        for action in actions:
            lines.append("  " * indent + describe(action))
            if "callback" in action:
                emit(action["callback"], indent + 1)
            if "calls" in action:
                lines.append("  " * (indent + 1) + "each on a thread of its own:")
                emit(action["calls"], indent + 2)
            if "child" in action:
                lines.append("  " * (indent + 1) + "in the child:")
                emit(action["child"], indent + 2)

    for index, actions in enumerate(program["threads"]):
        lines.append("thread %d:" % index)
        emit(actions, 1)
    return "\n".join(lines)


# ---- running (in a child interpreter)

def stacks(pid):
    """The native stacks of every thread of a process that does not end, where gdb is at hand."""
    import shutil
    import subprocess
    if shutil.which("gdb") is None:
        return "(no gdb for the stacks of process %d)" % pid
    try:
        done = subprocess.run(["gdb", "-p", str(pid), "-batch", "-nx", "-ex", "thread apply all bt 30"], capture_output=True, text=True,
                              timeout=120, stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        return "(gdb did not end)"
    return "\n".join(line for line in done.stdout.splitlines() if line.startswith(("#", "Thread")))


def grid_obj(folder, name, size, lift):
    """Two geometries of a grid each."""
    lines = []
    for part in range(2):
        lines.append("o part%d" % part)
        base = part * (size + 1) * (size + 1)
        lines += ["v %d %d %d" % (x + part * (size + 2), y, (x * y + lift) % 5) for y in range(size + 1) for x in range(size + 1)]
        for y in range(size):
            for x in range(size):
                a = base + y * (size + 1) + x + 1
                lines += ["f %d %d %d" % (a, a + 1, a + size + 2), "f %d %d %d" % (a, a + size + 2, a + size + 1)]
    path = os.path.join(folder, name)
    with open(path, "w") as file:
        file.write("\n".join(lines) + "\n")
    return path


def png(kv, folder, name, width, height, seed):
    image = kv.Image()
    assert image.create2D(kv.FormatRGBu8n, width, height) == 1
    view = memoryview(image).cast("B")
    view[:] = bytes((index * seed + index // (width * 3) * 3) & 255 for index in range(len(view)))
    view.release()
    path = os.path.join(folder, name)
    assert image.save(path) == 1
    return path


class Runner:
    def __init__(self, kv, program, folder):
        import threading
        self.kv, self.program, self.folder = kv, program, folder
        self.pid = os.getpid()
        self.threading = threading
        self.objs = [grid_obj(folder, "m%d.obj" % k, 6 + 2 * k, k) for k in range(2)]
        self.pngs = [png(kv, folder, "i%d.png" % k, 48 + 16 * k, 40 + 8 * k, 5 + k) for k in range(2)]
        self.device, self.pipeline = kv.Device(), kv.Pipeline()
        self.pools = []
        for count in program["pools"]:
            pool = kv.Async()
            assert pool.init(count) == 1
            self.pools.append(pool)
        self.image = kv.Image()
        assert self.image.load(self.pngs[0]) == 1
        self.mesh = kv.Mesh()
        assert self.mesh.load(self.objs[0]) == 1
        # the loads into the shared model each load a file of their own, whose vertex buffer's size
        # tells the model's one callback which load calls it
        self.model = kv.MeshModel()
        self.model.setVertexBufferCallback(self.dispatch)
        self.shared_files, self.sizes, self.pending = {}, {}, {}
        for action, _ in all_actions(program):
            if action["op"] == "load" and action["model"] == "shared":
                path = grid_obj(folder, "s%d.obj" % action["id"], 10 + len(self.shared_files), 0)
                sizes = []
                model = kv.MeshModel()
                model.setVertexBufferCallback(lambda data, size, flag: sizes.append(size) or True)
                assert model.load(self.device, self.pipeline, path, kv.MeshModel.FlagNone) == 1
                self.shared_files[action["id"]], self.sizes[action["id"]] = path, sizes[0]
        self.outcomes, self.placements, self.final = {}, {}, []
        # the callbacks under way on each thread, innermost last, and what each one began on top of
        self.running, self.beneath, self.threads = threading.local(), {}, {}
        self.meeting, self.arrived = threading.Condition(), 0
        # the callbacks of a ring meet all together (a program has one ring at most)
        rings = {action["ring"] for action, _ in all_actions(program) if action["op"] == "meet" and "ring" in action}
        self.ring = threading.Barrier(rings.pop(), timeout=1.0) if rings else None
        self.expected = {}
        self.lock = threading.Lock()
        # a child forked in a callback returns from it and records what its fork gave, also where another thread held
        # the lock as it forked
        os.register_at_fork(after_in_child=self.renew_lock)
        for action, _ in all_actions(program):
            for step in [action] + action.get("child", []):
                if step["op"] in ("compute", "newpool"):
                    self.expect(step["kind"], step["file"])
                if step["op"] in ("graph", "collapse"):
                    self.expect(step["op"], step["file"] if "file" in step else 0)
        for kind in ("graph", "collapse", "mesh load"):
            self.expect(kind, 0)
            self.expect(kind, 1)

    def renew_lock(self):
        self.lock = self.threading.Lock()

    # what each computation gives, and the same without a pool
    def saved(self, mesh):
        blob = self.kv.Blob()
        assert mesh.save(blob) == 1
        blob.seek(0)
        data = bytearray(blob.getSize())
        blob.read(data)
        return bytes(data)

    def pixels(self, image):
        return (image.width, image.height, bytes(memoryview(image)))

    def loaded(self, file):
        mesh = self.kv.Mesh()
        assert mesh.load(self.objs[file]) == 1
        return mesh

    def shared_parts(self, file):
        """A mesh of eight geometries that share one index list and its attribute: the triangles of
        a grid and its positions, each in a shuffled order, so that ordering them has work to do."""
        import numpy as np
        kv = self.kv
        n = 8
        rng = np.random.default_rng(file)
        ys, xs = np.divmod(np.arange((n + 1) ** 2), n + 1)
        quads = [y * (n + 1) + x for y in range(n) for x in range(n)]
        triangles = np.array([t for a in quads for t in ((a, a + 1, a + n + 2), (a, a + n + 2, a + n + 1))])
        slot = rng.permutation(len(xs))
        triangles = slot[triangles][rng.permutation(len(triangles))]
        indices = kv.MeshIndices(kv.MeshIndices.TypeTriangle, kv.FormatRu32, triangles.size)
        np.asarray(indices).reshape(-1)[:] = triangles.reshape(-1)
        position = kv.MeshAttribute(kv.MeshAttribute.TypePosition, kv.FormatRGBf32, len(xs))
        np.asarray(position)[:] = np.stack([xs, ys, (xs * 7 + ys * 3) % 5], axis=1)[np.argsort(slot)]
        position.setIndices(indices)
        mesh = kv.Mesh()
        for k in range(8):
            geometry = kv.MeshGeometry("g%d" % k)
            geometry.addIndices(indices, False)
            geometry.addAttribute(position, False)
            mesh.addGeometry(geometry, False)
        return mesh

    def compute(self, kind, file, pool):
        """What the computation gives on the pool, or without one for None."""
        kv = self.kv
        given = () if pool is None else (pool,)
        if kind == "mesh load":
            mesh = kv.Mesh()
            return mesh.load(self.objs[file], *given) == 1 and self.saved(mesh)
        if kind == "image load":
            image = kv.Image()
            return image.load(self.pngs[file], kv.Image.FlagNone, 0, *given) == 1 and self.pixels(image)
        if kind in ("resize", "mipmaps", "format"):
            image = kv.Image()
            assert image.load(self.pngs[file]) == 1
            if kind == "resize":
                return self.pixels(image.getResized(kv.Size(30, 20), *given))
            if kind == "mipmaps":
                return self.pixels(image.getMipmapped(*given))
            return self.pixels(image.toFormat(kv.FormatRGBAf32, *given))
        if kind == "shared resize":
            return self.pixels(self.image.getResized(kv.Size(30, 20), *given))
        if kind in ("normals", "optimize", "islands"):
            mesh = self.loaded(file)
            done = {"normals": lambda: mesh.createNormals(True, *given), "optimize": lambda: mesh.optimizeIndices(*given),
                    "islands": lambda: mesh.createIslands(64, 126, *given)}[kind]()
            return done == 1 and self.saved(mesh)
        if kind == "shared parts":
            # the parts race now and then only: a few rounds, each the same
            results = set()
            for _ in range(1 if pool is None else 25):
                mesh = self.shared_parts(file)
                results.add(mesh.optimizeIndices(32, False, *given) == 1 and self.saved(mesh))
            return results.pop() if len(results) == 1 else "differing rounds"
        if kind == "graph":
            dest = kv.Mesh()
            return kv.MeshGraph.create(dest, self.loaded(file), 64, 126, **({} if pool is None else {"tasks": pool})) == 1 and self.saved(dest)
        if kind == "collapse":
            dest = kv.Mesh()
            return kv.MeshReduce.collapse(dest, self.loaded(file), 0.5, 0.0) == 1 and self.saved(dest)
        raise ValueError(kind)

    def expect(self, kind, file):
        if (kind, file) in self.expected:
            return
        if kind == "shared resize":
            wholes = set()
            for path in self.pngs:
                image = self.kv.Image()
                assert image.load(path) == 1
                wholes.add(self.pixels(image.getResized(self.kv.Size(30, 20))))
            self.expected[(kind, file)] = wholes
            return
        self.expected[(kind, file)] = {self.compute(kind, file, None)}

    def check(self, kind, file, result):
        if result not in self.expected[(kind, file)]:
            raise Wrong("%s of file %d on a pool differs from the call without one" % (kind, file))

    # carrying out the actions
    def record(self, action, outcome):
        with self.lock:
            self.outcomes[str(action["id"])] = outcome

    def perform(self, action, chain):
        try:
            outcome = self.act(action, chain)
        except Wrong as wrong:
            outcome = "wrong: %s" % wrong
        except RuntimeError as error:
            text = str(error)
            outcome = "refused: " + text if REFUSED in text else "RuntimeError: " + text
        except Exception as error:  # an unexpected error is a fault of the run
            outcome = "%s: %s" % (type(error).__name__, error)
        self.record(action, outcome)

    def callback(self, action, chain, caller):
        """The callable that runs the call's actions the first time the engine calls it."""
        done = []

        def called(*args):
            if not done:
                done.append(True)
                running = self.running.__dict__.setdefault("calls", [])
                with self.lock:
                    self.placements[str(action["id"])] = "inline" if self.threading.get_ident() == caller else "task"
                    self.beneath[str(action["id"])] = list(running)
                    self.threads[str(action["id"])] = self.threading.get_ident()
                running.append(action["id"])
                try:
                    for inner in action["callback"]:
                        if os.getpid() != self.pid:
                            break  # a child forked by the action before returns from the callback
                        self.perform(inner, chain + [action])
                finally:
                    running.pop()
            return True
        return called

    def dispatch(self, data, size, flag):
        called = self.pending.get(size)
        return called(data, size, flag) if called is not None else True

    def act(self, action, chain):
        kv = self.kv
        op = action["op"]
        caller = self.threading.get_ident()
        if op == "load":
            if action["model"] == "shared":
                model, path = self.model, self.shared_files[action["id"]]
                self.pending[self.sizes[action["id"]]] = self.callback(action, chain, caller)
            else:
                model, path = kv.MeshModel(), self.objs[0]
                model.setVertexBufferCallback(self.callback(action, chain, caller))
            result = model.load(self.device, self.pipeline, path, kv.MeshModel.FlagNone, self.pools[action["pool"]])
            return "ok" if result == 1 else "load gave %d" % result
        if op == "graph":
            dest = kv.Mesh()
            src = self.mesh if action["src"] == "shared" else self.loaded(0)
            result = kv.MeshGraph.create(dest, src, 64, 126, self.callback(action, chain, caller), self.pools[action["pool"]])
            if result != 1:
                return "graph gave %d" % result
            wholes = self.expected[("graph", 0)] | (self.expected[("graph", 1)] if action["src"] == "shared" else set())
            if self.saved(dest) not in wholes:
                raise Wrong("the graph on a pool differs from the graph without one")
            return "ok"
        if op == "collapse":
            dest = kv.Mesh()
            src = self.mesh if action.get("src") == "shared" else self.loaded(action.get("file", 0))
            result = kv.MeshReduce.collapse(dest, src, 0.5, 0.0, self.callback(action, chain, caller))
            if result != 1:
                return "collapse gave %d" % result
            wholes = self.expected[("collapse", action.get("file", 0))] | (self.expected[("collapse", 1)] if action.get("src") == "shared" else set())
            if self.saved(dest) not in wholes:
                raise Wrong("the collapse differs from the collapse of the same source on another thread")
            return "ok"
        if op == "compute":
            self.check(action["kind"], action["file"], self.compute(action["kind"], action["file"], self.pools[action["pool"]]))
            return "ok"
        if op == "wait":
            return "ok" if self.pools[action["pool"]].wait() == 1 else "false"
        if op == "shutdown":
            pool = self.pools[action["pool"]]
            pool.shutdown()
            pool.init(self.program["pools"][action["pool"]])
            return "ok"
        if op == "check":
            self.pools[action["pool"]].check()
            return "ok"
        if op == "read":
            return "gave %s" % {"image": lambda: self.image.getWidth(), "mesh": lambda: self.mesh.getNumGeometries(),
                                "model": lambda: self.model.getNumGeometries()}[action["object"]]()
        if op == "change":
            if action["object"] == "image":
                result = self.image.load(self.pngs[action["file"]])
            elif action["object"] == "mesh":
                result = self.mesh.load(self.objs[action["file"]])
            else:
                result = self.model.load(self.device, self.pipeline, self.objs[action["file"]], kv.MeshModel.FlagNone)
            return "ok" if result == 1 else "change gave %d" % result
        if op == "newpool":
            pool = kv.Async()
            if pool.init(action["threads"]) != 1:
                return "init failed"
            self.check(action["kind"], action["file"], self.compute(action["kind"], action["file"], pool))
            if pool.wait() != 1 or pool.shutdown() != 1:
                return "the new pool's wait or shutdown failed"
            return "ok"
        if op == "fork":
            return self.fork(action, chain)
        if op == "fan":
            threads = [self.threading.Thread(target=self.perform, args=(call, [])) for call in action["calls"]]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
            return "ok"
        if op == "meet" and "ring" in action:
            # those of a ring go on together, or each alone after a moment
            try:
                self.ring.wait()
            except self.threading.BrokenBarrierError:
                pass
            return "ok"
        if op == "meet":
            # two callbacks at a time go on together, or one alone after a moment
            with self.meeting:
                self.arrived += 1
                arrival = self.arrived
                if arrival % 2 == 0:
                    self.meeting.notify_all()
                else:
                    self.meeting.wait_for(lambda: self.arrived > arrival, timeout=0.3)
            return "ok"
        raise ValueError(op)

    def fork(self, action, chain):
        import signal
        import time
        if "asan" in os.environ.get("LD_PRELOAD", ""):
            # the sanitizers' allocator keeps its locks across fork: a child forked while another thread allocates
            # may wait in its first allocation for good
            return "skipped"
        reading, writing = os.pipe()
        # a child that returns from the callback that it was forked in on a pool's thread ends there, with 70
        returns = action["returns"] and chain and self.placements.get(str(chain[-1]["id"])) == "task"
        pid = os.fork()
        if pid == 0:
            code = 1
            try:
                os.close(reading)
                for step in action["child"]:
                    if step["op"] == "collapse":
                        self.act(dict(step, src="own"), [])
                    else:
                        self.act(step, [])
                os.write(writing, b"done")
                code = 0
            except BaseException as error:
                os.write(2, ("child of action %d: %r\n" % (action["id"], error)).encode())
            finally:
                if not (returns and code == 0):
                    os._exit(code)
            return "returned in the child"
        os.close(writing)
        deadline = time.monotonic() + float(sys.argv[3]) / 2
        while (done := os.waitpid(pid, os.WNOHANG))[0] == 0:
            if time.monotonic() >= deadline:
                os.write(2, ("the child of action %d did not end:\n%s\n" % (action["id"], stacks(pid))).encode())
                os.kill(pid, signal.SIGKILL)
                done = os.waitpid(pid, 0)
                break
            time.sleep(0.01)
        code = os.waitstatus_to_exitcode(done[1])
        told = b""
        while (data := os.read(reading, 64)):
            told += data
        os.close(reading)
        expected = 70 if returns else 0
        if code != expected or told != b"done":
            return "the child ended with %d (%d expected) and %s its work" % (code, expected, "finished" if told == b"done" else "did not finish")
        return "ok"

    def run(self):
        threads = []
        for actions in self.program["threads"]:
            def work(actions=actions):
                for action in actions:
                    self.perform(action, [])
            threads.append(self.threading.Thread(target=work))
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        # the pools still work, and their tasks have all ended
        for index, pool in enumerate(self.pools):
            if pool.wait() != 1 and index not in volatile_pools(self.program):
                self.final.append("the wait for pool %d after the threads ended gave False" % index)
            try:
                self.check("mesh load", 0, self.compute("mesh load", 0, pool))
            except Wrong as wrong:
                self.final.append("after the threads ended: %s" % wrong)
        return {"outcomes": self.outcomes, "placements": self.placements, "beneath": self.beneath, "threads": self.threads,
                "final": self.final}


class Wrong(Exception):
    pass


def main(path, folder, limit):
    import faulthandler
    # the threads' stacks where the run takes longer than its bound (the test ends it, with the native stacks)
    faulthandler.dump_traceback_later(float(limit))
    import kalvorend as kv
    with open(path) as file:
        program = json.load(file)
    report = Runner(kv, program, folder).run()
    print(json.dumps(report), flush=True)
    faulthandler.cancel_dump_traceback_later()
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
