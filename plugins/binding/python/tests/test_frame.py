"""The class frames through the test build's classes: a chain of three derived handle classes whose
every base part is the derived object itself, and the record frame."""
import gc
import sys

import pytest


@pytest.fixture(scope="module")
def kt(kv_test):
    return kv_test


def reads(kt, g):
    """Every road to the value and label of a grandchild: base methods, base properties, base
    conversions, the middle class's method and its own members."""
    return {
        "Probe.getValue": g.getValue(),
        "Probe.value": g.value,
        "Probe.getValue(g)": kt.Probe.getValue(g),
        "ProbeChild.getChildValue": g.getChildValue(),
        "pyProbe_get": kt.Probe().takeProbe(g),
        "pyProbeChild_get": kt.Probe().takeChild(g),
        "label": g.label,
        "getLabel": g.getLabel(),
    }


def expect(value, label):
    return {"Probe.getValue": value, "Probe.value": value, "Probe.getValue(g)": value, "ProbeChild.getChildValue": value,
            "pyProbe_get": value, "pyProbeChild_get": value, "label": label, "getLabel": label}


def test_every_base_part_acts_on_the_derived_object(kt):
    g = kt.ProbeGrandchild(5, 7)
    assert reads(kt, g) == expect(5, 7)
    # one engine object, no hidden copies: the count is the object's own reference
    assert g.getCountPtr() == 1
    g.setValue(3)  # a base method changes the state every level reads
    assert reads(kt, g) == expect(3, 7)


def test_the_chain_follows_init_again_clone_and_clear(kt):
    g = kt.ProbeGrandchild(5, 7)
    g.__init__(8, 9)
    assert reads(kt, g) == expect(8, 9) and g.getCountPtr() == 1

    clone = g.clonePtr()
    assert type(clone) is kt.ProbeGrandchild and not clone.equalPtr(g)
    assert reads(kt, clone) == expect(8, 9)
    base_clone = kt.Probe.clonePtr(g)
    assert type(base_clone) is kt.Probe and base_clone.value == 8

    g.clearPtr()
    assert reads(kt, g) == expect(-1, 9)
    assert not g and str(g).startswith("ProbeGrandchild Valid: 0;")
    assert reads(kt, clone) == expect(8, 9)

    g.__init__()
    assert reads(kt, g) == expect(0, 0)


def test_a_failed_init_again_keeps_the_object(kt):
    g = kt.ProbeGrandchild(5, 7)
    with pytest.raises(TypeError, match="ProbeGrandchild::ProbeGrandchild\\(\\): unknown arguments"):
        g.__init__("x")
    assert reads(kt, g) == expect(5, 7)


def test_a_base_init_cannot_lay_out_a_derived_object(kt):
    g = kt.ProbeGrandchild(5, 7)
    for base in (kt.Probe, kt.ProbeChild):
        with pytest.raises(TypeError, match=base.__name__ + r"\.__init__\(\) cannot initialize a kalvoren\.ProbeGrandchild object"):
            base.__init__(g, 1)
    assert reads(kt, g) == expect(5, 7)
    fresh = kt.ProbeGrandchild.__new__(kt.ProbeGrandchild)
    with pytest.raises(TypeError):
        kt.Probe.__init__(fresh, 1)
    with pytest.raises(ValueError, match="ProbeGrandchild object is not initialized"):
        fresh.value


@pytest.mark.parametrize("name", ["ProbeGrandchild", "ProbeChild"])
def test_objects_never_constructed_reach_no_engine_object(kt, name):
    cls = getattr(kt, name)
    fresh = cls.__new__(cls)
    for call in (lambda: fresh.value, lambda: fresh.getChildValue(), lambda: fresh.getValue(), lambda: kt.Probe.getValue(fresh)):
        with pytest.raises(ValueError, match=name + " object is not initialized"):
            call()
    with pytest.raises(ValueError):
        kt.Probe().takeProbe(fresh)
    assert not fresh and "Valid: 0; Owner: 0; Const: 0; Count: 0; Internal: 0x0" in str(fresh)


def test_script_subclasses_use_the_chain_but_are_refused_as_arguments(kt):
    class Mine(kt.ProbeChild):
        pass

    m = Mine(4)
    assert m.value == 4 and m.getChildValue() == 4 and kt.Probe.getValue(m) == 4
    with pytest.raises(TypeError, match="unknown arguments"):
        kt.Probe().takeProbe(m)
    with pytest.raises(TypeError):
        kt.ProbeGrandchild.__init__(m, 1, 2)
    with pytest.raises(TypeError, match="is not an acceptable base type"):
        type("Leaf", (kt.ProbeGrandchild,), {})


def test_derived_objects_leak_nothing(kt, engine):
    def churn():
        for i in range(200):
            g = kt.ProbeGrandchild(i, i)
            g.__init__(i + 1, 0)
            g.clonePtr()
            kt.Probe.clonePtr(g)
            g.clearPtr()
    churn()
    gc.collect()
    before = engine.live_objects()
    churn()
    gc.collect()
    assert engine.live_objects() == before


# the record frame: ProbeRecord holds bool ready, int32 delta, uint32 count and uint64 total (24 bytes)
def test_a_record_is_zero_filled_bytes_with_members_at_their_offsets(kt):
    r = kt.ProbeRecord(1, 2, x=3)  # no constructor: arguments are ignored
    assert bytes(r) == bytes(24)
    r.ready, r.delta, r.count, r.total = True, -1, 7, 2**64 - 1
    assert bytes(r) == bytes([1, 0, 0, 0]) + b"\xff" * 4 + bytes([7, 0, 0, 0]) + bytes(4) + b"\xff" * 8
    assert (r.ready, r.delta, r.count, r.total) == (True, -1, 7, 2**64 - 1)
    view = memoryview(r)
    assert (view.nbytes, view.itemsize, view.shape, view.format, view.readonly) == (24, 24, (1,), "24s", False)
    view.cast("B")[8] = 9
    assert r.count == 9
    view.cast("B")[0] = 98  # any byte in a bool field reads as true, in the member and in the text
    assert r.ready is True and str(r).startswith("ready: 1\n")


@pytest.mark.parametrize("member, value, error", [
    ("ready", 1, TypeError),           # a bool member takes only a bool
    ("delta", 2**63, OverflowError),
    ("count", "x", TypeError),
    ("total", -1, OverflowError),      # a refused 64-bit value is never stored
    ("total", 2**64, OverflowError),
    ("total", 1.5, TypeError),
])
def test_refused_member_values_leave_the_record_as_it_was(kt, member, value, error):
    r = kt.ProbeRecord()
    r.total, r.count, r.delta = 5, 6, 7
    before = bytes(r)
    with pytest.raises(error):
        setattr(r, member, value)
    assert bytes(r) == before


def test_record_text_types_and_conversions(kt):
    r = kt.ProbeRecord()
    r.delta, r.total = -2, 10
    assert str(r) == "ready: 0\ndelta: -2\ncount: 0\ntotal: 10"
    assert str(kt.ProbePoint()).startswith("<kalvoren.ProbePoint object at ")  # no text form of its own
    assert kt.ProbeRecord.__flags__ & 1024 == 0
    with pytest.raises(TypeError):
        type("Sub", (kt.ProbeRecord,), {})
    with pytest.raises(TypeError, match="unknown arguments"):
        kt.Probe().takePoint(r)


def test_what_a_record_keeps_outside_its_bytes_lives_with_it(kt):
    r = kt.ProbeRecord()
    properties = [n for n, v in vars(kt.ProbeRecord).items() if type(v).__name__ == "getset_descriptor" and not n.startswith("__")]
    assert properties == ["kept", "total"]  # the hand-written property stands first
    kept = object()
    count = sys.getrefcount(kept)
    r.kept = kept
    held = sys.getrefcount(kept)
    assert held == count + 1
    assert r.kept is kept and bytes(r) == bytes(24)
    del r
    assert sys.getrefcount(kept) == count


def test_records_and_handles_made_on_failure_are_fresh_each_time(kt):
    # a caller that writes through the fallback of a failed conversion cannot change the next one
    probe = kt.Probe()
    with pytest.raises(TypeError, match="ProbePoint_get\\(\\): can't get ProbePoint from int"):
        probe.takePoints([kt.ProbePoint(), 1])


@pytest.mark.parametrize("name, kind", [("ProbeAlpha", "alpha"), ("ProbeBeta", "beta")])
def test_a_family_stated_once_names_each_class(kt, name, kind):
    cls = getattr(kt, name)
    probe = kt.Probe(6)
    view = cls(probe)
    assert view.describeKind(2) == kind * 2
    assert probe.equalPtr(view) and not view.equalPtr(probe)  # the family of a leaf class is itself alone
    assert view.value == 6 and type(view.clonePtr()) is cls
    with pytest.raises(TypeError) as error:
        view.describeKind("x")
    assert str(error.value) == name + "::describeKind(): unknown arguments:\n(uint32_t times) -> String\n"
    with pytest.raises(TypeError) as error:
        cls(1)
    assert str(error.value) == name + "::" + name + "(): unknown arguments:\n(void)\n(Probe probe)\n"
