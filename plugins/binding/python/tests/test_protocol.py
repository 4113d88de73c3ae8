"""The protocol every exported class follows, checked on each of them: type flags and bases, text form
and truth value, the pointer methods of handle classes, objects whose constructor never ran, a
second __init__, equalPtr and clonePtr. The classes are found by looking at the module (and at the
test build for its test-only classes), so a new class is covered without editing this file."""
import gc
import re

import pytest

import exported
from exported import BASE_TYPE, BY_VALUE, HANDLE, NO_INSTANCES, POINTER_METHODS, RECORD, STATIC, VALUE

import kalvorend

MODULE = kalvorend
TEST_BUILD = exported.test_build()
TEST_ONLY = [cls for cls in exported.types(TEST_BUILD) if not hasattr(MODULE, cls.__name__)]
CLASSES = exported.types(MODULE) + TEST_ONLY


# The classes that the registration order names as bases: subclassable (flags 1280) even before the
# classes derived from them are built (the per-API classes of the graphics classes).
NAMED_BASES = {
    "Stream", "Socket", "Buffer", "Command", "Compute", "Context", "Query", "Fence", "Shader", "Sampler", "Texture",
    "Tracing", "Target", "Device", "Kernel", "Pipeline", "Traversal", "Surface", "CanvasElement", "Control", "ControlText",
    "ControlRect", "ControlPanel", "ControlDialog",
}


def of_kind(*kinds):
    chosen = [cls for cls in CLASSES if exported.kind(cls) in kinds]
    return pytest.mark.parametrize("cls", chosen, ids=[cls.__name__ for cls in chosen])


def module_of(cls):
    return TEST_BUILD if cls in TEST_ONLY else MODULE


def exported_siblings(cls):
    return exported.types(module_of(cls))


def handle_text(cls, valid, owner, const, count, internal):
    return "%s Valid: %d; Owner: %d; Const: %d; Count: %d; Internal: %#x" % (cls.__name__, valid, owner, const, count, internal)


def test_every_kind_is_present():
    kinds = {exported.kind(cls) for cls in CLASSES}
    assert kinds == {HANDLE, BY_VALUE, STATIC, RECORD, VALUE}


@of_kind(HANDLE, BY_VALUE, RECORD, VALUE)
def test_every_class_can_be_built(cls):
    """A class without a "(void)" form names the arguments of one of its forms in
    exported.CONSTRUCTOR_ARGS."""
    assert type(exported.build(cls)) is cls


# ---- type objects

@of_kind(HANDLE, BY_VALUE, STATIC, RECORD, VALUE)
def test_type_object(cls):
    assert cls.__module__ == "kalvoren" and cls.__qualname__ == cls.__name__
    assert cls.__dict__["__doc__"] == ""
    derived = [other for other in exported_siblings(cls) if other.__base__ is cls]
    flags = cls.__flags__ & (BASE_TYPE | NO_INSTANCES)
    # the interpreter marks every static type immutable (256) itself, the value and record types too
    assert cls.__flags__ & 256
    with pytest.raises(TypeError):
        cls.added = None
    kind = exported.kind(cls)
    if kind == STATIC:
        assert flags == NO_INSTANCES
        assert cls.__basicsize__ == object.__basicsize__
        with pytest.raises(TypeError, match="^cannot create '%s' instances$" % re.escape(cls.__module__ + "." + cls.__name__)):
            cls()
        with pytest.raises(TypeError):
            cls.__new__(cls)
    elif kind in (HANDLE, BY_VALUE):
        # subclassable exactly when another class of the module, or the registration order, names it
        # as its base
        named = derived or (cls not in TEST_ONLY and cls.__name__ in NAMED_BASES)
        assert flags == (BASE_TYPE if named else 0)
        assert "__bool__" in vars(cls) and "__init__" in vars(cls) and "__str__" in vars(cls)
    else:
        assert flags == 0 and not derived
    if not flags & BASE_TYPE:
        with pytest.raises(TypeError, match="not an acceptable base type"):
            type("Derived", (cls,), {})
    base = cls.__base__
    assert base is object or (base in exported_siblings(cls) and base.__flags__ & BASE_TYPE)
    assert exported.kind(base) == kind or base is object


@of_kind(HANDLE, BY_VALUE)
def test_derived_objects_are_objects_of_their_bases(cls):
    obj = exported.build(cls)
    for base in exported.module_bases(cls):
        assert isinstance(obj, base)
        assert exported.kind(base) == exported.kind(cls)


@of_kind(HANDLE, BY_VALUE)
def test_properties_of_engine_classes_are_read_only(cls):
    obj = exported.build(cls)
    for name, item in exported.members(cls):
        if exported.is_property(item):
            with pytest.raises(AttributeError):
                setattr(obj, name, getattr(obj, name))
            with pytest.raises(AttributeError):
                delattr(obj, name)


# ---- text form and truth value

@of_kind(HANDLE)
def test_handle_text_and_truth_follow_the_handle(cls):
    obj = exported.build(cls)
    count, internal = obj.getCountPtr(), obj.getInternalPtr()
    assert count >= 1 and internal != 0
    assert str(obj) == handle_text(cls, 1, 1, 0, count, internal)
    assert bool(obj) is True
    obj.destroyPtr()
    assert str(obj).startswith("%s Valid: 0; Owner: 1; Const: 0;" % cls.__name__)
    assert bool(obj) is False
    obj.clearPtr()
    assert str(obj) == handle_text(cls, 0, 0, 0, 0, 0)
    assert bool(obj) is False
    empty = cls.__new__(cls)
    assert str(empty) == handle_text(cls, 0, 0, 0, 0, 0)
    assert bool(empty) is False


@of_kind(BY_VALUE)
def test_by_value_text_is_the_class_name(cls):
    obj = exported.build(cls)
    assert str(obj) == cls.__name__ and bool(obj) is True
    empty = cls.__new__(cls)
    assert str(empty) == cls.__name__ and bool(empty) is False
    assert not hasattr(cls, "isValidPtr")


@of_kind(RECORD, VALUE)
def test_values_are_zero_until_set(cls):
    obj = cls.__new__(cls)
    assert type(str(obj)) is str and bool(obj) is True
    assert not hasattr(cls, "isValidPtr")
    try:
        view = memoryview(obj)
    except TypeError:
        view = None
    if view is not None:
        assert set(view.cast("B").tolist()) <= {0}
        view.release()
    for name, item in exported.members(cls):
        if type(item).__name__ == "member_descriptor":
            assert getattr(obj, name) in (0, None), name


# ---- the pointer methods

@of_kind(HANDLE)
def test_pointer_methods_come_first_in_order(cls):
    own = [name for name in vars(cls) if not name.startswith("__")]
    first = own.index("equalPtr")
    assert own[first:first + len(POINTER_METHODS)] == POINTER_METHODS
    # hand-written methods of the class may stand before them, nothing else
    assert all(exported.is_method(vars(cls)[name]) or exported.is_static(vars(cls)[name]) for name in own[:first])
    assert exported.convention(cls, "equalPtr") == exported.POSITIONAL
    for name in POINTER_METHODS[1:]:
        assert exported.convention(cls, name) == exported.NO_ARGUMENTS, name


@of_kind(HANDLE)
def test_pointer_methods_act_on_the_handle(cls):
    obj = exported.build(cls)
    bases = exported.module_bases(cls)

    def same_through_every_base(item):
        # every base part follows the engine object of the derived one
        for base in bases:
            assert base.getInternalPtr(item) == item.getInternalPtr(), base
            assert base.isValidPtr(item) == item.isValidPtr(), base
            assert base.isOwnerPtr(item) == item.isOwnerPtr(), base

    assert (obj.isValidPtr(), obj.isOwnerPtr(), obj.isConstPtr()) == (True, True, False)
    assert type(obj.getCountPtr()) is int and type(obj.getInternalPtr()) is int
    same_through_every_base(obj)
    internal = obj.getInternalPtr()
    assert obj.unacquirePtr() is None
    assert (obj.isOwnerPtr(), obj.isValidPtr()) == (False, False)
    same_through_every_base(obj)
    assert obj.acquirePtr() is None
    assert obj.isOwnerPtr() is True and obj.getInternalPtr() == internal
    same_through_every_base(obj)

    obj = exported.build(cls)
    obj.__init__(*exported.CONSTRUCTOR_ARGS.get(cls.__name__, ()))
    same_through_every_base(obj)
    assert obj.destroyPtr() is None
    assert (obj.isValidPtr(), obj.isOwnerPtr()) == (False, True)
    same_through_every_base(obj)
    assert obj.clearPtr() is None
    assert (obj.getInternalPtr(), obj.getCountPtr(), obj.isValidPtr(), obj.isOwnerPtr()) == (0, 0, False, False)
    same_through_every_base(obj)


@of_kind(HANDLE)
def test_clone_ptr_gives_the_receivers_own_class(cls):
    obj = exported.build(cls)
    clone = obj.clonePtr()
    assert type(clone) is cls and clone is not obj
    assert clone.getInternalPtr() != obj.getInternalPtr()
    for base in exported.module_bases(cls):
        assert base.getInternalPtr(clone) == clone.getInternalPtr()


def others(cls):
    """Objects that are never the same engine object as a new object of cls."""
    items = [None, 0, 1, "text", 1.5, [], object()]
    for other in exported_siblings(cls):
        if exported.kind(other) != STATIC:
            items.append(other.__new__(other))
            try:
                items.append(exported.build(other))
            except TypeError:
                pass  # test_every_class_can_be_built names it
    return items


@of_kind(HANDLE)
def test_equal_ptr_answers_same_engine_object(cls):
    obj = exported.build(cls)
    assert obj.equalPtr(obj) is True
    for base in exported.module_bases(cls):
        assert base.equalPtr(obj, obj) is True
    assert obj.equalPtr(obj.clonePtr()) is False
    assert obj.equalPtr(obj.getInternalPtr()) is False
    for other in others(cls):
        assert obj.equalPtr(other) is False, other


@of_kind(HANDLE)
def test_equal_ptr_takes_one_positional_argument(cls):
    obj = exported.build(cls)
    for args in ((), (obj, obj)):
        with pytest.raises(TypeError, match=r"^equalPtr\(\) takes exactly one argument \(%d given\)$" % len(args)):
            obj.equalPtr(*args)
    with pytest.raises(TypeError):
        obj.equalPtr(other=obj)


# ---- objects whose constructor never ran

@of_kind(HANDLE, BY_VALUE)
def test_uninitialised_objects_refuse_every_method_and_property(cls, engine, journal):
    gc.collect()
    live = engine.live()
    empty = cls.__new__(cls)
    message = "^%s object is not initialized$" % re.escape(cls.__name__)
    for name, item in exported.members(cls):
        if exported.is_method(item):
            with pytest.raises(ValueError, match=message):
                getattr(empty, name)()
        elif exported.is_property(item):
            with pytest.raises(ValueError, match=message):
                getattr(empty, name)
    with pytest.raises((TypeError, ValueError, BufferError)):
        memoryview(empty)
    del empty
    gc.collect()
    assert journal.entries() == []
    assert engine.live() == live


# ---- a second __init__

def refused_arguments(cls):
    """Constructor arguments that no form of cls takes."""
    return (object(), object(), object(), object())


@of_kind(HANDLE, BY_VALUE, VALUE)
def test_init_again_replaces_the_object_and_leaks_nothing(cls, engine):
    args = exported.CONSTRUCTOR_ARGS.get(cls.__name__, ())
    gc.collect()
    live = engine.live()
    obj = exported.build(cls)
    built = engine.live()
    for _ in range(3):
        obj.__init__(*args)
        assert engine.live() == built
    state = str(obj), obj.getInternalPtr() if exported.kind(cls) == HANDLE else None
    with pytest.raises(TypeError):
        obj.__init__(*refused_arguments(cls))
    assert (str(obj), obj.getInternalPtr() if exported.kind(cls) == HANDLE else None) == state
    assert engine.live() == built
    if exported.kind(cls) == HANDLE:
        assert obj.isValidPtr()
    del obj
    gc.collect()
    assert engine.live() == live
