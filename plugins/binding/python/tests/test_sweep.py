"""The sweep of hostile calls: every constructor, method, static method, property getter, setter and
deleter, number, sequence and mapping slot, buffer view and module function that the module (and
the test build's test-only classes) exports is called with arguments drawn from a table of hostile
values. Any outcome but a return or an ordinary Python exception fails it: a crash, an abort of the
sanitizers, a SystemError (a result returned with an exception set, or none without one), an
exception that is not an Exception, an exception a destructor could not raise.

The calls run in one child interpreter, so that a crash fails this test with the call that caused
it (written to a file before each call) and faulthandler's traceback, instead of ending the test
run. The child caps the memory the process may map, so a request for gigabytes fails at once
instead of filling memory. The choice is seeded: the same seed gives the same calls.

The normal test command runs a short sweep. A long one, here under the sanitizers:

    KALVOREN_SANITIZE=1 bash scripts/test.sh            # builds build-sanitize/ and runs every test once
    cd build-sanitize
    KALVOREN_SWEEP=200000 ctest -R python.test_sweep --output-on-failure --timeout 100000

ctest hands the test the sanitizer runtime (LD_PRELOAD) and ASAN_OPTIONS of
plugins/binding/python/CMakeLists.txt, and the test hands them on to the child;
KALVOREN_SWEEP_SEED=<n> picks another seed, and KALVOREN_SWEEP_CLASSES=<names> (separated by commas or
blanks) calls only the methods, properties and slots of the classes named (module functions too when
"functions" is among the names); arguments are still drawn from every class.

Beside the sweep, test_calls_stay_flat repeats one succeeding and one failing call of every family
and checks that the reference counts of the arguments and the memory of the process stay flat. It
takes the same seed and classes, and expects the families that the classes named offer.
"""
import array
import ctypes
import faulthandler
import gc
import math
import os
import pathlib
import random
import re
import resource
import subprocess
import sys
import tracemalloc

import pytest

import exported
from bounded import sanitized

SHORT_RUN = 3000
SEED = 20240515

# Parameters that take memory addresses take an int only where the memory the call touches there is
# mapped with the access it needs, aligned for the items there. A method that the toolkit marked as
# taking an address or a native handle (the test build lists their heads; "<Class>::<Class>" stands
# for the constructor) gets ints only where nothing is mapped at that moment that may be read or
# written (none of the sanitizers' shadow memory either, which is mapped read-write), which the method
# must refuse or keep unread, or ints inside the sweep's scratch memory, mostly misaligned for the
# items of the parameter they are given to, which a form that reads or writes such items must refuse.
def address_methods(test_build):
    found = set()
    for head in test_build.ToolkitProbe.addressHeads():
        owner, name = head.split("::")
        found.update({(owner, "__init__"), (owner, "__new__")} if name == owner else {(owner, name)})
    return found


def integral(value):
    try:
        value.__index__()
        return True
    except Exception:
        return False


def accessible_regions():
    """The ranges mapped now with read or write access."""
    with open("/proc/self/maps") as maps:
        for line in maps:
            bounds, access = line.split()[:2]
            if "r" in access or "w" in access:
                yield tuple(int(bound, 16) for bound in bounds.split("-"))


def reaches_memory(values, scratch):
    """Whether an int among the values, taken as an address, lies where memory may be read or written,
    but for the scratch memory."""
    addresses = {value.__index__() % 2**64 for value in flatten(values) if integral(value) and -2**63 <= value.__index__() < 2**64}
    addresses = {address for address in addresses if not scratch.start <= address < scratch.end}
    return bool(addresses) and any(start <= address < end for start, end in accessible_regions() for address in addresses)


class Scratch:
    """Memory of the sweep's own, readable and writable, between pages without access, so that whatever
    a call reads or writes from an address inside it stays inside it. It lives as long as the process,
    as a call may keep such an address (a sampler over memory)."""

    SIZE = 1 << 16

    def __init__(self):
        import ctypes
        import mmap
        libc = ctypes.CDLL(None, use_errno=True)
        libc.mmap.restype = ctypes.c_void_p
        libc.mmap.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_long]
        libc.mprotect.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int]
        page = mmap.PAGESIZE
        base = libc.mmap(None, self.SIZE + 2 * page, 0, mmap.MAP_PRIVATE | mmap.MAP_ANONYMOUS, -1, 0)
        if base in (None, ctypes.c_void_p(-1).value) or libc.mprotect(base + page, self.SIZE, mmap.PROT_READ | mmap.PROT_WRITE) != 0:
            raise OSError(ctypes.get_errno(), "the sweep's scratch memory")
        self.start, self.end = base + page, base + page + self.SIZE

    def address(self, pick, alignment):
        """An address inside, misaligned for items of the alignment where they are wider than a byte."""
        offset = pick([offset for offset in range(1, 8) if offset % alignment != 0] or range(1, 8))
        return self.start + pick((0, 64, self.SIZE // 2, self.SIZE - 16)) + offset


# Calls that must not be made, with the reason: (class or "", name) -> a test of the arguments
# that says when to skip (positional and keyword values together). Calls that would block or
# leave lasting effects (sleeps, waits on script callables that never end, sockets that connect,
# processes started) belong here too. The sweep runs in a folder of its own, which may fill with
# files.
def always(args):
    return True


SKIPPED = {
    # a pool of up to a thousand threads is allowed: the sweep keeps to a few
    ("Async", "init"): lambda args: any(integral(a) and not 0 <= a.__index__() <= 16 for a in args),
    # files made or removed, shell commands run, by whatever name the sweep draws
    ("File", "open"): always, ("File", "popen"): always, ("File", "remove"): always, ("Source", "open"): always,
    # a listening socket left in the pool blocks a later accept without a time limit; names are looked up
    ("Socket", "open"): always, ("Socket", "connect"): always,
    # a wait of seconds on a socket that nothing sends to
    ("Socket", "select"): always,
}


def outside(args):
    """Whether a path among the arguments may name something outside the sweep's folder: an
    absolute path, a ".." part, or a String object (its text is not read here). Names are taken as
    open() takes them: bytes and path objects too."""
    for value in flatten(args):
        if type(value).__name__ == "String":
            return True
        if isinstance(value, (bytes, os.PathLike)):
            try:
                value = os.fsdecode(value)
            except Exception:
                return True
        if isinstance(value, str) and (value.startswith("/") or ".." in value):
            return True
    return False


# The file system changes of Directory stay inside the sweep's folder, and so does the working folder.
for _name in ("setFileAttributes", "setFileMTime", "removeFile", "copyFile", "createDirectory", "removeDirectory",
              "copyDirectory", "rename"):
    SKIPPED[("Directory", _name)] = outside
SKIPPED.update({
    ("Directory", "changeDirectory"): always,
    # a listing with children of a folder outside walks the whole file system
    ("Directory", "open"): outside,
    # programs and documents are started: never from the sweep
    ("System", "exec"): always, ("System", "open"): always,
    # a sleep of up to 71 minutes
    ("Time", "sleep"): lambda args: any(integral(a) and not 0 <= a.__index__() <= 1000 for a in args),
    # a block that is granted is the caller's to free, which the sweep never does
    ("Allocator", "allocate"): lambda args: any(integral(a) and 0 < a.__index__() <= 2**47 for a in args),
})


# ---- hostile values

class Sentinel:
    """An argument that no overload takes."""


class RaisingIndex:
    def __index__(self):
        raise ZeroDivisionError("index")


class HugeIndex:
    def __index__(self):
        return 2**200


class RaisingFloat:
    def __float__(self):
        raise ValueError("float")


class RaisingLength(list):
    def __len__(self):
        raise RuntimeError("length")


class TextSubclass(str):
    pass


class IntSubclass(int):
    pass


class RaisingPath:
    """An os.PathLike whose __fspath__ raises: a file name's conversion ends the call with it."""

    def __fspath__(self):
        raise LookupError("path")


class ListSubclass(list):
    pass


class RaisingCall:
    def __call__(self, *args):
        raise MemoryError("callback")


def numpy_values():
    import numpy as np
    return [
        ("np f8[3]", lambda: np.zeros(3)), ("np f4[4,4]", lambda: np.ones((4, 4), np.float32)),
        ("np u8[4]", lambda: np.arange(4, dtype=np.uint64)), ("np i1[2,2]", lambda: np.zeros((2, 2), np.int8)),
        ("np f8[0]", lambda: np.zeros(0)), ("np column", lambda: np.zeros((4, 4))[:, 1]),
        ("np c16[4]", lambda: np.zeros(4, complex)), ("np f32 scalar", lambda: np.float32(1.5)),
        ("np i64 scalar", lambda: np.int64(-1)), ("np 0-d", lambda: np.array(5)),
        ("np nan[3]", lambda: np.full(3, np.nan)), ("np object[2]", lambda: np.array([None, 1], dtype=object)),
        ("np f4[16] read-only", lambda: readonly(np.zeros(16, np.float32))),
        ("np u4[1]", lambda: np.zeros(1, np.uint32)),
    ]


def readonly(values):
    values.flags.writeable = False
    return values


def released_view():
    view = memoryview(b"abc")
    view.release()
    return view


INTS = [0, 1, 3, 7, -1, 2**31 - 1, 2**31, -2**31, -2**31 - 1, 2**32 - 1, 2**32, 2**63 - 1, 2**63, -2**63,
        -2**63 - 1, 2**64 - 1, 2**64, 10**40, -10**40, True, False]
FLOATS = [math.nan, math.inf, -math.inf, -0.0, 0.5, 1e308, 5e-324, -1.5]
# Half the time a parameter that takes numbers at an address (a pointer to numbers, or to void) gets
# one of these, where nothing is mapped in a process of this machine (reaches_memory still checks), or
# an address inside the scratch memory, misaligned for its items: the parameter's type names the
# alignment of the items.
ADDRESSES = [65536, 100000, 2**31, 2**32, 2**44, 2**47 - 8, 2**63, 2**64 - 8, -4096]
ADDRESSED = {"void": 1, "int8_t": 1, "uint8_t": 1, "int16_t": 2, "uint16_t": 2, "int32_t": 4, "uint32_t": 4, "int64_t": 8,
             "uint64_t": 8, "float32_t": 4, "float64_t": 8, "wchar_t": 4}


def address_items(kind):
    """The alignment of the items at an address that a parameter of the kind takes; None for other kinds."""
    plain = kind.replace("const ", "").strip()
    return ADDRESSED.get(plain[:-1].strip()) if plain.endswith("*") else None


TEXTS = ["", "x", "abc", "x" * 4000, "\ud800", "a\ud83d", "a\x00b", "h\u00e9\U0001F600", "%s%n%p%x", "*?[]",
         "/", "../a/./b//", "a,b;;c", "-name=value", "1e308", "0x", "#ffffffff"]
SIMPLE = ([("%r" % value, (lambda value=value: value)) for value in INTS + FLOATS] +
          [("str %d" % i if len(text) > 20 else "%r" % text, (lambda text=text: text)) for i, text in enumerate(TEXTS)] + [
    ("b''", lambda: b""), ("b'\\0'*3", lambda: b"\0" * 3), ("bytes 1024", lambda: bytes(range(256)) * 4),
    ("bytearray()", bytearray), ("bytearray(64)", lambda: bytearray(64)),
    ("read-only view", lambda: memoryview(b"abcdefgh")), ("too short view", lambda: memoryview(bytearray(2))),
    ("strided view", lambda: memoryview(bytearray(64))[::2]), ("double view", lambda: memoryview(bytearray(16)).cast("d")),
    ("2-d view", lambda: memoryview(bytearray(24)).cast("B", (4, 6))), ("released view", released_view),
    ("array d", lambda: array.array("d", [1.5, 2.5])), ("array I", lambda: array.array("I", [1, 2, 3, 4])),
    ("None", lambda: None), ("NotImplemented", lambda: NotImplemented), ("Ellipsis", lambda: ...),
    ("object()", object), ("Sentinel()", Sentinel), ("int type", lambda: int), ("complex", lambda: 1 + 2j),
    ("dict", lambda: {"a": 1}), ("set", lambda: {1, 2}), ("iterator", lambda: iter([1, 2])),
    ("generator", lambda: (i for i in range(3))), ("range", lambda: range(3)),
    ("RaisingIndex", RaisingIndex), ("HugeIndex", HugeIndex), ("RaisingFloat", RaisingFloat),
    ("RaisingLength", lambda: RaisingLength([1, 2])), ("str subclass", lambda: TextSubclass("sub")),
    ("path object", lambda: pathlib.PurePosixPath("sub")), ("RaisingPath", RaisingPath),
    ("int subclass", lambda: IntSubclass(5)), ("list subclass", lambda: ListSubclass([1, "a"])),
    ("raising callable", lambda: (lambda *args: 1 / 0)), ("wrong-type callable", lambda: (lambda *args: "wrong")),
    ("None callable", lambda: (lambda *args: None)), ("True callable", lambda: (lambda *args: True)),
    ("huge-int callable", lambda: (lambda *args: 2**100)), ("no-argument callable", lambda: (lambda: True)),
    ("MemoryError callable", RaisingCall), ("builtin callable", lambda: len),
])


# ---- what can be called

FAMILIES = {"new", "init", "method", "static", "get", "set", "del", "slot", "buffer", "function"}


def sweep_seed():
    return int(os.environ.get("KALVOREN_SWEEP_SEED", SEED))


def named_classes(text=None):
    """The names that KALVOREN_SWEEP_CLASSES (or the text) narrows the sweep to; none for the whole module."""
    text = os.environ.get("KALVOREN_SWEEP_CLASSES", "") if text is None else text
    return set(re.split(r"[\s,]+", text.strip())) - {""}


def sweep_modules():
    import kalvorend
    return [kalvorend, exported.test_build()]


def sweep_classes(modules):
    """The module's classes, and of a test build only the classes the module has not."""
    names = set()
    classes = []
    for module in modules:
        classes += [cls for cls in exported.types(module) if cls.__name__ not in names]
        names.update(cls.__name__ for cls in exported.types(module))
    return classes


def find_targets(modules, classes, named):
    """The calls to draw from, (family, class, name): everything, or what the named classes offer
    (and the module functions where "functions" is named). A static-only class offers its
    constructor (which refuses) and its static methods; a "property" target stands for its
    getter, setter and deleter."""
    unknown = named - {cls.__name__ for cls in classes} - {"functions"}
    if unknown:
        raise Fault("KALVOREN_SWEEP_CLASSES names no class of the module: %s" % ", ".join(sorted(unknown)))
    targets = []
    if not named or "functions" in named:
        targets += [("function", None, function.__name__) for function in exported.functions(modules[0])]
    for cls in classes:
        if named and cls.__name__ not in named:
            continue
        targets.append(("new", cls, "__new__"))
        if exported.kind(cls) == exported.STATIC:
            targets += [("static", cls, name) for name, item in vars(cls).items() if exported.is_static(item)]
            continue
        targets.append(("init", cls, "__init__"))
        targets.append(("buffer", cls, "memoryview"))
        for name, item in vars(cls).items():
            kind = type(item).__name__
            if exported.is_static(item):
                targets.append(("static", cls, name))
            elif exported.is_method(item):
                targets.append(("method", cls, name))
            elif exported.is_property(item):
                targets.append(("property", cls, name))
            elif kind == "wrapper_descriptor" and name not in ("__init__", "__new__"):
                targets.append(("slot", cls, name))
    return targets


def called(target):
    """The targets of the calls that a target is made as: a property's getter, setter and deleter."""
    family, cls, name = target
    return [(each, cls, name) for each in ("get", "set", "del")] if family == "property" else [target]


class Call:
    """One chosen call: its target, receiver and arguments, each value with its label."""

    def __init__(self, target):
        self.target = target
        self.receiver = None
        self.args = []
        self.kwargs = {}

    def values(self):
        return [value for _, value in self.args] + [value for _, value in self.kwargs.values()]

    def text(self):
        family, cls, name = self.target
        given = ", ".join([label for label, _ in self.args] + ["%s=%s" % (key, label) for key, (label, _) in self.kwargs.items()])
        receiver = "(%s)" % self.receiver[0] if self.receiver else ""
        return {
            "function": "%s(%s)" % (name, given),
            "new": "%s(%s)" % (cls.__name__ if cls else "", given),
            "static": "%s.%s(%s)" % (cls.__name__ if cls else "", name, given),
            "get": "%s.%s" % (receiver, name),
            "set": "%s.%s = %s" % (receiver, name, given),
            "del": "del %s.%s" % (receiver, name),
            "buffer": "memoryview%s" % receiver,
        }.get(family, "%s.%s(%s)" % (receiver, name, given))

    def __call__(self, sweep, receiver=None, renew=None):
        family, cls, name = self.target
        receiver = self.receiver[1] if receiver is None and self.receiver else receiver
        renew = renew or (lambda value: value)
        args = [renew(value) for _, value in self.args]
        kwargs = {key: renew(value) for key, (_, value) in self.kwargs.items()}
        if family == "function":
            return sweep.function(name)(*args, **kwargs)
        if family == "new":
            return cls(*args, **kwargs)
        if family == "static":
            return getattr(cls, name)(*args, **kwargs)
        if family == "get":
            return getattr(receiver, name)
        if family == "set":
            return setattr(receiver, name, args[0])
        if family == "del":
            return delattr(receiver, name)
        if family == "buffer":
            return sweep.view(receiver)
        return getattr(receiver, name)(*args, **kwargs)


class Sweep:
    """The targets of a module, the objects it made so far and the choice of calls."""

    def __init__(self, modules, seed):
        self.random = random.Random(seed)
        self.modules = modules
        self.classes = sweep_classes(modules)
        self.simple = SIMPLE + numpy_values()
        self.pool = {}
        self.views = []
        for cls in self.classes:
            self.pool[cls] = [("%s.__new__" % cls.__name__, cls.__new__(cls))] if exported.kind(cls) != exported.STATIC else []
            try:
                self.pool[cls].append(("%s()" % cls.__name__, exported.build(cls)))
            except TypeError:
                pass
        self.subclasses = {}
        for cls in self.classes:
            if cls.__flags__ & exported.BASE_TYPE:
                sub = type("Script" + cls.__name__, (cls,), {})
                try:
                    self.subclasses[cls] = ("script subclass of %s" % cls.__name__, exported.build(sub))
                except TypeError:
                    pass
        self.targets = find_targets(modules, self.classes, named_classes())
        self.address_methods = address_methods(modules[-1])
        self.scratch = Scratch()
        self.overloads = {}
        self.classes_by_name = {cls.__name__: cls for cls in self.classes}

    def lines(self, target):
        """The parameters of the target's overload lines, read from its TypeError text: a list of
        overloads, each a list of (type, name)."""
        if target not in self.overloads:
            family, cls, name = target
            text = ""
            try:
                if family in ("new", "init"):
                    cls(Sentinel())
                elif family == "method":
                    getattr(self.receiver(cls, initialised=True)[1], name)(Sentinel())
                elif family in ("static", "function"):
                    (getattr(cls, name) if cls else self.function(name))(Sentinel())
            except TypeError as error:
                text = str(error)
            except Exception:
                pass
            overloads = []
            for line in text.split("\n")[1:]:
                inside = line.split(" -> ")[0].strip()[1:-1]
                if not inside or inside == "void":
                    continue
                params = []
                for param in inside.split(", "):
                    words = param.split()
                    array = words[-1].endswith("[]")
                    params.append((" ".join(words[:-1]) + ("[]" if array else ""), words[-1].rstrip("[]")))
                overloads.append(params)
            self.overloads[target] = overloads
        return self.overloads[target]

    def keywords(self, target):
        names = {"tasks", "size", "bogus"}
        for params in self.lines(target):
            names.update(name for _, name in params)
        return sorted(names)

    def typed(self, kind):
        """A hostile value of the kind a parameter declares."""
        plain = kind.replace("const ", "").strip()
        pick = self.random.choice
        if address_items(kind) and self.random.random() < 0.5:
            if self.random.random() < 0.5:
                value = self.scratch.address(pick, address_items(kind))
                return "scratch + %d" % (value - self.scratch.start), value
            value = pick(ADDRESSES)
            return repr(value), value
        if plain.endswith("[]") or plain.startswith("Array<"):
            element = plain[6:-1] if plain.startswith("Array<") else plain[:-2]
            items = [self.typed(element) for _ in range(pick((0, 1, 2, 3, 50)))]
            return "%s of %s" % (pick(("list", "tuple")), element), pick((list, tuple))(value for _, value in items)
        if plain == "char**":
            return self.typed("Array<const char*>")
        if plain in ("char*", "wchar_t*"):
            value = pick(TEXTS)
            return ("str %d" % len(value) if len(value) > 20 else repr(value)), value
        if plain.startswith(("float", "double")):
            value = pick(FLOATS + INTS)
            return repr(value), value
        cls = self.classes_by_name.get(plain.rstrip("*")) if "." not in plain else None
        if cls is None and (plain.endswith("*") or "Callback" in plain):
            return self.value()
        if cls is not None:
            family = [other for other in self.classes if issubclass(other, cls) and self.pool[other]]
            if family and self.random.random() < 0.9:
                return pick(self.pool[pick(family)])
            return self.value()
        if plain[:1].islower() or "." in plain or plain in ("Platform", "Format"):
            value = pick(INTS)
            return repr(value), value
        return self.value()

    def function(self, name):
        for module in self.modules:
            if hasattr(module, name):
                return getattr(module, name)
        raise KeyError(name)

    # -- objects

    def receiver(self, cls, initialised=False):
        """An object to call a method of cls on: mostly one of cls or its family, now and then one
        whose constructor never ran or one of a script's subclass."""
        family = [other for other in self.classes if issubclass(other, cls) and exported.kind(other) != exported.STATIC]
        choice = 1.0 if initialised else self.random.random()
        if choice < 0.05 and cls in self.subclasses:
            return self.subclasses[cls]
        items = [item for other in family for item in self.pool[other]]
        if choice < 0.15:
            return self.random.choice(items)
        return self.random.choice([item for item in items if not item[0].endswith(".__new__")] or items)

    def keep(self, label, result):
        cls = type(result)
        if cls in self.pool:
            items = self.pool[cls]
            if len(items) < 8:
                items.append((label, result))
            else:
                items[self.random.randrange(1, len(items))] = (label, result)

    def value(self, depth=0):
        """A hostile value and its label."""
        choice = self.random.random()
        if choice < 0.6:
            label, make = self.random.choice(self.simple)
            return label, make()
        if choice < 0.8:
            cls = self.random.choice(self.classes)
            if self.pool[cls]:
                return self.random.choice(self.pool[cls])
            return "%s class" % cls.__name__, cls
        if choice < 0.83 and self.subclasses:
            return self.random.choice(list(self.subclasses.values()))
        if choice < 0.85:
            return self.reentrant()
        if depth < 2:
            if choice < 0.86:
                return "list of 1000 ints", [self.random.choice(INTS) for _ in range(1000)]
            items = [self.value(depth + 1) for _ in range(self.random.randrange(0, 4))]
            kind = self.random.choice((list, tuple))
            return "%s[%s]" % (kind.__name__, ", ".join(label for label, _ in items)), kind(v for _, v in items)
        return "None", None

    def reentrant(self):
        """A callable that, when the engine calls it back, calls a method without arguments of
        an object of the pool (clearPtr, __init__, clear ...), maybe the very receiver."""
        cls = self.random.choice([cls for cls in self.classes if exported.kind(cls) in (exported.HANDLE, exported.BY_VALUE)])
        label, victim = self.random.choice(self.pool[cls])
        names = [name for name, item in exported.members(cls) if exported.is_method(item)] + ["__init__"]
        name = self.random.choice(names)

        def callback(*args):
            try:
                getattr(victim, name)()
            except Exception:
                pass
            return True

        return "callable calling (%s).%s()" % (label, name), callback

    def arguments(self, target):
        """Positional and keyword arguments: half the time of the types of one of the target's
        overloads (some of them left out or given by name), else anything."""
        family, cls, name = target
        overloads = self.lines(target) if family in ("new", "init", "method", "static", "function") else []
        # a method that takes an address gets, now and then, every parameter of a form that does
        marked = cls is not None and (cls.__name__, name) in self.address_methods
        with_address = [params for params in overloads if any(address_items(kind) for kind, _ in params)] if marked else []
        if with_address and self.random.random() < 0.5:
            given = self.random.choice(with_address)
        elif overloads and self.random.random() < 0.5:
            params = self.random.choice(overloads)
            given = params[:self.random.randint(max(0, len(params) - 2), len(params))]
        else:
            given = None
        if given is not None:
            args = [self.typed(kind) for kind, _ in given]
            kwargs = {}
            if args and self.random.random() < 0.3:
                cut = self.random.randrange(len(args))
                kwargs = {param[1]: value for param, value in zip(given[cut:], args[cut:])}
                args = args[:cut]
            return args, kwargs
        count = self.random.choice((0, 1, 1, 2, 2, 3, 4))
        if not overloads and self.random.random() < 0.4:
            # the value types and module functions say no more than "invalid arguments": numbers fit most
            numbers = [(repr(value), value) for value in INTS + FLOATS]
            return [self.random.choice(numbers) for _ in range(count)], {}
        args = [self.value() for _ in range(count)]
        kwargs = {}
        if overloads and self.random.random() < 0.3:
            keys = self.keywords(target)
            for key in self.random.sample(keys, min(2, len(keys))):
                kwargs[key] = self.value()
        return args, kwargs

    # -- one call

    def plan(self, target):
        """The call to make, chosen: a Call, or None when it must be skipped."""
        family, cls, name = target
        if family == "property":
            family = self.random.choice(("get", "get", "set", "set", "set", "del"))
            target = (family, cls, name)
        call = Call(target)
        if family in ("init", "method", "slot", "get", "set", "del", "buffer"):
            call.receiver = self.receiver(cls)
        if family == "set":
            call.args = [self.value()]
        elif family not in ("get", "del", "buffer"):
            call.args, call.kwargs = self.arguments(target)
            if family == "slot":
                call.kwargs = {}  # a slot takes its operands positionally
        values = [value for _, value in call.args] + [value for _, value in call.kwargs.values()]
        owner = cls.__name__ if cls is not None else ""
        test = SKIPPED.get((owner, name))
        if test is not None and test(values):
            return None
        # an __init__ drawn for a class runs the receiver's own (Stream.__init__ on a Blob)
        owners = {owner} | ({base.__name__ for base in type(call.receiver[1]).__mro__} if family == "init" else set())
        if any((each, name) in self.address_methods for each in owners) and reaches_memory(values, self.scratch):
            return None
        return call

    def view(self, receiver):
        """A view of the object's bytes, read, written over and sometimes held while later calls run."""
        view = memoryview(receiver)
        try:
            data = view.tobytes()
            if not view.readonly and view.contiguous:
                flat = view.cast("B")
                flat[:] = bytes(self.random.getrandbits(8) for _ in range(len(flat))) if self.random.random() < 0.5 else data
                flat.release()
            if self.random.random() < 0.2:
                self.views.append(view)
                return len(data)
        except Exception:
            view.release()
            raise
        view.release()
        return len(data)

    def tidy(self):
        """Now and then: views given back, objects dropped, the collector run."""
        if self.views and self.random.random() < 0.3:
            self.views.pop(self.random.randrange(len(self.views))).release()
        if self.random.random() < 0.001:
            for cls in self.classes:
                del self.pool[cls][2:]
            gc.collect()


def flatten(values):
    for value in values:
        yield value
        if isinstance(value, (list, tuple)):
            yield from flatten(value)


class Fault(Exception):
    pass


def run(modules, calls, seed, trace_path):
    """The sweep itself: calls hostile calls in this process; returns what each family made."""
    sweep = Sweep(modules, seed)
    trace = os.open(trace_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC) if trace_path else None
    unraisable = []
    sys.unraisablehook = lambda info: unraisable.append("%s: %s" % (info.exc_type.__name__, info.exc_value))
    outcomes = {}
    order = []
    made = 0
    while made < calls:
        if not order:
            order = list(sweep.targets)
            sweep.random.shuffle(order)
        target = order.pop()
        call = sweep.plan(target)
        if call is None:
            continue
        text = call.text()
        made += 1
        if trace is not None:
            os.pwrite(trace, ("%s\n    (call %d of seed %d)\n" % (text[:4000], made, seed)).encode(
                "utf-8", "backslashreplace").ljust(4096), 0)
        if made % 2000 == 0:
            faulthandler.dump_traceback_later(600, exit=True)
        try:
            result = call(sweep)
            outcome = "returned"
        except SystemError as error:
            raise Fault("%s raised SystemError: %s" % (text, error))
        except Exception as error:
            result, outcome = None, type(error).__name__
        except BaseException as error:
            raise Fault("%s raised %s" % (text, type(error).__name__))
        del call
        if unraisable:
            raise Fault("%s left an exception nothing could raise: %s" % (text, unraisable[0]))
        if outcome == "returned" and type(result) in sweep.pool:
            str(result)
            sweep.keep("result of " + text[:60], result)
        del result
        outcomes.setdefault(target[0], {}).setdefault(outcome, 0)
        outcomes[target[0]][outcome] += 1
        sweep.tidy()
    faulthandler.cancel_dump_traceback_later()
    return sweep, outcomes


def child(mode, calls, seed):
    modules = sweep_modules()
    if not sanitized():
        # a request for gigabytes fails at once (the sanitizers cap single blocks instead)
        pages = int(open("/proc/self/statm").read().split()[0])
        limit = pages * resource.getpagesize() + (1 << 30)
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    try:
        if mode == "flat":
            found = flat(modules, seed)
            for family, kind, outcome in sorted(found):
                print("  %s on %s, %s: %s" % (family, kind, outcome, found[(family, kind, outcome)].text()[:200]))
            return 0
        sweep, outcomes = run(modules, calls, seed, os.environ["KALVOREN_SWEEP_TRACE"])
    except Fault as fault:
        print("FAULT:", fault, flush=True)
        return 1
    print("calls: %d over %d targets" % (calls, len(sweep.targets)))
    for family, counts in sorted(outcomes.items()):
        print("  %-9s %s" % (family, ", ".join("%s %d" % item for item in sorted(counts.items()))))
    return 0


def spawn(tmp_path, mode, calls, seed):
    """Runs the child interpreter; gives its end, its output and the last call it began."""
    trace = tmp_path / "call"
    log = tmp_path / "log"
    env = dict(os.environ, KALVOREN_SWEEP_TRACE=str(trace), MALLOC_ARENA_MAX="2")
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":max_allocation_size_mb=1024"
    with open(log, "w") as output:
        work = tmp_path / "work"
        work.mkdir()
        done = subprocess.run([sys.executable, "-X", "faulthandler", os.path.abspath(__file__), mode, str(calls), str(seed)],
                              env=env, stdout=output, stderr=subprocess.STDOUT, cwd=work)
    text = log.read_text(errors="replace")
    last = trace.read_text(errors="replace").rstrip("\0 \n") if trace.exists() else ""
    return done, text, last


def test_hostile_calls(tmp_path):
    calls = int(os.environ.get("KALVOREN_SWEEP", SHORT_RUN))
    done, text, last = spawn(tmp_path, "sweep", calls, sweep_seed())
    assert done.returncode == 0, "the sweep ended with %d at the call\n    %s\n%s" % (done.returncode, last, text[-6000:])
    print(text[-3000:])


# ---- flat counts and memory

def fresh(call):
    """A receiver like the call's, new: each repetition starts from the same object state."""
    label, receiver = call.receiver
    cls = type(receiver)
    return cls.__new__(cls) if label.endswith(".__new__") else exported.build(cls)


def engine_object(value):
    return type(value).__module__ == "kalvoren" and exported.engine_class(type(value))


def renewed(value):
    """An engine object argument made anew for each repetition, as the receiver is: what a call
    links to its arguments (an attachment to its node) goes with them, and a reference the module
    kept to one shows in the engine's counters and the traced memory."""
    if not engine_object(value):
        return value
    cls = type(value)
    try:
        return exported.build(cls) if value else cls.__new__(cls)
    except (TypeError, ValueError):
        return cls.__new__(cls)


def families(sweep):
    """For every family of calls on every kind of class, one call that returns and one that
    raises, found by the sweep's own choice. Receivers are new objects, never results of earlier
    calls, and callables are left out: a callback setter keeps its callable for good."""
    found = {}
    for _ in range(4):
        targets = [each for target in sweep.targets for each in called(target)]
        sweep.random.shuffle(targets)
        for target in targets:
            call = sweep.plan(target)
            if call is None or any(callable(value) for value in flatten(call.values())):
                continue
            if call.receiver is not None:
                if call.receiver[0].startswith(("result", "script")):
                    continue
                call.receiver = (call.receiver[0], fresh(call))
            try:
                call(sweep)
                outcome = "returned"
            except Exception:
                outcome = "raised"
            family, cls, _ = call.target
            found.setdefault((family, exported.kind(cls) if cls else "module", outcome), call)
    return found


class Counters:
    """The engine's live objects, bytes and blocks, and the mapped blocks it failed to give back."""

    def __init__(self):
        self.library = ctypes.CDLL(os.environ["KALVOREN_ENGINE_LIB"])
        for name in ("kalvoren_live_objects", "kalvoren_live_bytes", "kalvoren_live_allocations", "kalvoren_mapping_faults"):
            getattr(self.library, name).restype = ctypes.c_ulonglong

    def __call__(self):
        return (self.library.kalvoren_live_objects(), self.library.kalvoren_live_bytes(),
                self.library.kalvoren_live_allocations(), self.library.kalvoren_mapping_faults())


# The engine's blocks in the check that calls stay flat are refused beyond this size, so that a call that
# takes a hostile int for a size (String(n) of an address) fails at once, however often it is repeated,
# instead of filling hundreds of MiB each time: each repetition still runs the call's whole path, its
# failure and its log line included.
FLAT_BLOCKS = 64 << 20


def flat(modules, seed):
    """Repeats each family's calls and checks that nothing grows: the reference counts of the
    arguments, the engine's live counters and the interpreter's traced memory. Returns the calls."""
    live = Counters()
    live.library.kalvoren_allocation_limit.argtypes = [ctypes.c_ulonglong]
    live.library.kalvoren_allocation_limit(FLAT_BLOCKS)
    sweep = Sweep(modules, seed)
    found = families(sweep)
    tracemalloc.start()
    for key, call in sorted(found.items(), key=lambda item: item[0]):
        text = call.text()

        def repeat(times):
            for _ in range(times):
                try:
                    call(sweep, fresh(call) if call.receiver else None, renewed)
                except Exception:
                    pass
            while sweep.views:
                sweep.views.pop().release()

        repeat(20)
        arguments = [value for value in flatten(call.values()) if not singleton(value) and not engine_object(value)]
        gc.collect()
        counts = [sys.getrefcount(value) for value in arguments]
        engine = live()
        traced = tracemalloc.get_traced_memory()[0]
        resident = resident_bytes()
        repeat(300)
        gc.collect()
        if [sys.getrefcount(value) for value in arguments] != counts:
            raise Fault("%s changes the reference counts of its arguments: %s to %s" % (
                text, counts, [sys.getrefcount(value) for value in arguments]))
        if live() != engine:
            raise Fault("%s changes the engine's live objects, bytes, blocks and failed unmaps: %s to %s" % (text, engine, live()))
        grown = tracemalloc.get_traced_memory()[0] - traced
        if grown > 16384:
            raise Fault("%s leaves %d bytes of the interpreter's memory behind" % (text, grown))
        # the sanitizers hold freed blocks back for a while, so only a plain build measures the process
        grown = resident_bytes() - resident
        if not sanitized() and grown > (8 << 20):
            raise Fault("%s grows the process by %d bytes" % (text, grown))
    tracemalloc.stop()
    return found


def resident_bytes():
    return int(open("/proc/self/statm").read().split()[1]) * resource.getpagesize()


def singleton(value):
    """Objects the interpreter shares, whose counts change with whatever else runs."""
    return value is None or value is NotImplemented or value is ... or type(value) is bool or (
        type(value) is int and -5 <= value <= 256) or (type(value) in (str, bytes, tuple) and len(value) <= 1)


def offered_families(named):
    """The families of calls that a sweep narrowed to these names can make."""
    modules = sweep_modules()
    return {family for target in find_targets(modules, sweep_classes(modules), named) for family, _, _ in called(target)}


def test_calls_stay_flat(tmp_path):
    """Reference counts of the arguments, the engine's live counters and the traced memory stay
    as they were over repeated calls, for a returning and a raising call of every family on every
    kind of class (of the classes named, where the sweep is narrowed)."""
    done, text, last = spawn(tmp_path, "flat", 0, sweep_seed())
    assert done.returncode == 0, "the check ended with %d at the call\n    %s\n%s" % (done.returncode, last, text[-6000:])
    families = set(re.findall(r"^  (\w+) on (\w+)", text, re.M))
    named = named_classes()
    expected = offered_families(named) if named else FAMILIES
    assert {family for family, _ in families} >= expected, text


INSTANCES = {"new", "init", "method", "get", "set", "del", "slot", "buffer"}


def test_offered_families():
    """A narrowed sweep expects only the calls its classes offer: a static-only class has no
    instances, hence no methods, properties, slots or views; module functions only where named."""
    for names, expected in [
        ("", FAMILIES),
        ("Time", {"new", "static"}),
        ("Allocator", {"new", "static"}),
        ("Date", INSTANCES | {"static"}),
        ("Date,functions", INSTANCES | {"static", "function"}),
        ("Time functions", {"new", "static", "function"}),
        ("Blob Time", INSTANCES | {"static"}),
    ]:
        assert offered_families(named_classes(names)) == expected, names
    with pytest.raises(Fault, match="names no class of the module: NoSuchClass$"):
        offered_families(named_classes("Date,NoSuchClass"))


if __name__ == "__main__":
    sys.exit(child(sys.argv[1], int(sys.argv[2]), int(sys.argv[3])))
