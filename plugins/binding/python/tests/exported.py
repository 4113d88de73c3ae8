"""What a build of the module exports, found by looking at it: its types by kind, its functions, one
object of each class, and the check of a class's method table. The protocol suite and the sweep of
hostile calls walk these, so a new class is covered without editing them."""
import functools
import glob
import importlib.util
import inspect
import os

BASE_TYPE, NO_INSTANCES = 1 << 10, 1 << 7

HANDLE = "handle"          # a reference-counted engine handle, with the pointer methods
BY_VALUE = "by value"      # the engine object itself (String, App): no pointer methods
STATIC = "static-only"     # no objects, static methods and constants only
RECORD = "record"          # a plain engine record: members, no constructor of its own
VALUE = "value"            # a value type

POINTER_METHODS = ["equalPtr", "clonePtr", "clearPtr", "destroyPtr", "acquirePtr", "unacquirePtr",
                   "isValidPtr", "isOwnerPtr", "isConstPtr", "getCountPtr", "getInternalPtr"]

def unknown_arguments(head, *lines):
    """The TypeError text of a call that no form takes: "<head>(): unknown arguments:" and each line."""
    return "%s(): unknown arguments:\n%s" % (head, "".join(line + "\n" for line in lines))


# The arguments of one constructor form of each class that has no "(void)" form.
CONSTRUCTOR_ARGS = {
    "App": ([],),
    "Scalari": (0,), "Scalaru": (0,), "Scalarf": (0,), "Scalard": (0,),
}


@functools.lru_cache(maxsize=None)
def test_build():
    """The test build of the module (with the test-only classes), loaded beside the module."""
    path = glob.glob(os.path.join(os.environ["KALVOREN_FAULTY_DIR"], "kalvorend*.so"))[0]
    spec = importlib.util.spec_from_file_location("kalvoren_test.kalvorend", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def types(module):
    return [item for item in vars(module).values() if isinstance(item, type)]


def functions(module):
    return [item for name, item in vars(module).items()
            if not name.startswith("__") and type(item).__name__ == "builtin_function_or_method"]


def kind(cls):
    if cls.__flags__ & NO_INSTANCES:
        return STATIC
    if hasattr(cls, "equalPtr"):
        return HANDLE
    if "__bool__" in vars(cls):
        return BY_VALUE
    if "__init__" not in vars(cls):
        return RECORD
    return VALUE


def engine_class(cls):
    return kind(cls) in (HANDLE, BY_VALUE)


def build(cls):
    return cls(*CONSTRUCTOR_ARGS.get(cls.__name__, ()))


def module_bases(cls):
    """The module's own classes above cls, nearest first."""
    return [base for base in cls.__mro__[1:-1] if base.__module__ == cls.__module__]


def members(cls):
    """Every attribute an object of cls offers, its own and its bases', by name: (name, static descriptor)."""
    return [(name, inspect.getattr_static(cls, name)) for name in dir(cls) if not name.startswith("__")]


def is_method(item):
    return type(item).__name__ == "method_descriptor"


def is_static(item):
    return isinstance(item, staticmethod)


def is_property(item):
    return type(item).__name__ in ("getset_descriptor", "member_descriptor")


# a method's calling convention, as a script can see it
NO_ARGUMENTS, KEYWORDS, POSITIONAL = "n", "a", "p"


def convention(cls, name):
    """How the method takes its arguments: none, positional and keyword ones, or positional ones only."""
    function = getattr(cls, name) if is_static(vars(cls)[name]) else getattr(cls.__new__(cls), name)
    # an argument that no overload takes, so nothing runs
    for args, kwargs in (((object(),), {}), ((object(),), {"x": object()})):
        try:
            function(*args, **kwargs)
        except TypeError as error:
            if "takes no arguments" in str(error):
                return NO_ARGUMENTS
            if "takes no keyword arguments" in str(error):
                return POSITIONAL
        except ValueError:
            pass
    return KEYWORDS


def check_method_table(cls, table):
    """The class's own methods in their order, each given as (name, code): "n" no arguments, "a"
    positional and keyword arguments, "p" positional ones only, "s" first for a static method.
    What stands before the pointer methods of a handle class is named in the table too."""
    own = [name for name, item in vars(cls).items() if not name.startswith("__") and (is_method(item) or is_static(item))]
    if kind(cls) == HANDLE:
        own = [name for name in own if name not in POINTER_METHODS]
    assert own == [name for name, _ in table]
    for name, code in table:
        assert is_static(vars(cls)[name]) == code.startswith("s"), name
        assert convention(cls, name) == code[-1], name
