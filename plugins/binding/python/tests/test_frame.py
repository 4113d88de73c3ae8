"""The class frames through the test build's classes: a chain of three derived handle classes whose
every base part is the derived object itself, the family frame over a chain of five levels, and the
record frame."""
import gc
import sys

import pytest

import exported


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


def leaves_nothing(engine, churn):
    """Whether a second run of churn leaves as many engine objects alive as the first left."""
    churn()
    gc.collect()
    before = engine.live_objects()
    churn()
    gc.collect()
    return engine.live_objects() == before


def test_derived_objects_leak_nothing(kt, engine):
    def churn():
        for i in range(200):
            g = kt.ProbeGrandchild(i, i)
            g.__init__(i + 1, 0)
            g.clonePtr()
            kt.Probe.clonePtr(g)
            g.clearPtr()
    assert leaves_nothing(engine, churn)


# the record frame: ProbeRecord holds bool ready, int32 delta, uint32 count and uint64 total (24 bytes)
def test_a_record_is_zero_filled_bytes_with_members_at_their_offsets(kt):
    r = kt.ProbeRecord(1, 2, x=3)  # no constructor: arguments are ignored
    assert bytes(r) == bytes(24)
    r.ready, r.delta, r.count, r.total = True, -1, 7, 2**64 - 1
    assert bytes(r) == bytes([1, 0, 0, 0]) + b"\xff" * 4 + bytes([7, 0, 0, 0]) + bytes(4) + b"\xff" * 8
    assert (r.ready, r.delta, r.count, r.total) == (True, -1, 7, 2**64 - 1)
    view = memoryview(r)
    assert (view.nbytes, view.itemsize, view.shape, view.format, view.readonly) == (24, 24, (1,), "B", False)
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


# ---- the family frame: ProbeWidgetWindow of ProbeWidgetDialog, of ProbeWidgetPanel, of
# ProbeWidgetRect, of ProbeWidget, and ProbeWidgetText of ProbeWidget beside them; the engine
# journals each conversion and shares the object only with a class it was made as or derives from

WIDGET_CHAIN = ["ProbeWidgetWindow", "ProbeWidgetDialog", "ProbeWidgetPanel", "ProbeWidgetRect", "ProbeWidget"]
WIDGET_MEMBERS = WIDGET_CHAIN[:-1] + ["ProbeWidgetText"]


def upcasts(obj):
    """The object and what each upcast getter gives, down to the root."""
    chain = [obj]
    while type(chain[-1]).__base__ is not object:
        chain.append(getattr(chain[-1], "get" + type(chain[-1]).__base__.__name__)())
    return chain


def test_upcast_getters_walk_the_chain_over_one_engine_object(kt):
    window = kt.ProbeWidgetWindow()
    window.setValue(4)
    chain = upcasts(window)
    assert [type(obj).__name__ for obj in chain] == WIDGET_CHAIN
    assert {obj.getInternalPtr() for obj in chain} == {window.getInternalPtr()} and window.getCountPtr() == 5
    assert [(obj.value, obj.made_as) for obj in chain] == [(4, "ProbeWidgetWindow")] * 5
    assert str(chain[2]).startswith("ProbeWidgetPanel Valid: 1; Owner: 1; Const: 0; Count: 5;")
    del chain
    assert window.getCountPtr() == 1
    with pytest.raises(TypeError, match="takes no arguments"):
        window.getProbeWidgetDialog(1)
    with pytest.raises(ValueError, match="^ProbeWidgetWindow object is not initialized$"):
        kt.ProbeWidgetWindow.__new__(kt.ProbeWidgetWindow).getProbeWidgetDialog()


@pytest.mark.parametrize("name", WIDGET_MEMBERS)
def test_a_family_member_table_opens_with_its_upcast(kt, name):
    cls = getattr(kt, name)
    own = [key for key in vars(cls) if not key.startswith("__")]
    assert own == exported.POINTER_METHODS + ["get" + cls.__base__.__name__]


def test_equal_ptr_answers_for_the_whole_chain(kt):
    window = kt.ProbeWidgetWindow()
    chain = upcasts(window)
    assert all(a.equalPtr(b) is True for a in chain for b in chain)
    text = kt.ProbeWidgetText()
    assert text.equalPtr(text.getProbeWidget()) and text.getProbeWidget().equalPtr(text)
    never_constructed = kt.ProbeWidgetRect.__new__(kt.ProbeWidgetRect)
    others = [window.clonePtr(), kt.ProbeWidgetWindow(), text, kt.ProbeWidgetText(window), kt.ProbeWidgetDialog(kt.ProbeWidgetPanel()),
              never_constructed, kt.Probe(), None, 5]
    assert [a.equalPtr(b) for a in chain for b in others] == [False] * len(chain) * len(others)
    empty = kt.ProbeWidgetRect(text)  # the engine's conversion of a text: an empty handle
    assert not empty and empty.equalPtr(kt.ProbeWidgetRect(text)) is False
    for args in ((), (window, window)):
        with pytest.raises(TypeError, match=r"^equalPtr\(\) takes exactly one argument \(%d given\)$" % len(args)):
            window.equalPtr(*args)
    with pytest.raises(ValueError, match="^ProbeWidgetRect object is not initialized$"):
        never_constructed.equalPtr(window)


def test_an_accessor_row_gives_a_method_and_its_property(kt):
    own = [(key, type(value).__name__) for key, value in vars(kt.ProbeWidget).items() if not key.startswith("__")]
    assert own[len(exported.POINTER_METHODS):] == [("setValue", "method_descriptor"), ("getValue", "method_descriptor"),
                                                   ("getMadeAs", "method_descriptor"), ("value", "getset_descriptor"),
                                                   ("made_as", "getset_descriptor")]
    window = kt.ProbeWidgetWindow()
    window.setValue(-7)
    assert window.getValue() == window.value == -7 and window.getMadeAs() == window.made_as == "ProbeWidgetWindow"
    with pytest.raises(TypeError, match=r"getValue\(\) takes no arguments \(1 given\)"):
        window.getValue(1)
    with pytest.raises(AttributeError):
        window.value = 1
    fresh = kt.ProbeWidget.__new__(kt.ProbeWidget)
    for read in (fresh.getValue, lambda: fresh.value, lambda: kt.ProbeWidget.made_as.__get__(fresh)):
        with pytest.raises(ValueError, match="^ProbeWidget object is not initialized$"):
            read()


# built class, the argument (from the test module and a new window), the conversion the engine ran,
# and whether the result shares the window
CONVERSIONS = [
    ("ProbeWidgetWindow", lambda kt, w: w, "ProbeWidgetWindow(ProbeWidgetDialog&)", True),  # its own class: by the nearest base
    ("ProbeWidgetWindow", lambda kt, w: upcasts(w)[2], "ProbeWidgetWindow(ProbeWidgetPanel&)", True),
    ("ProbeWidgetWindow", lambda kt, w: upcasts(w)[3], "ProbeWidgetWindow(ProbeWidgetRect&)", True),
    ("ProbeWidgetWindow", lambda kt, w: upcasts(w)[4], "ProbeWidgetWindow(ProbeWidget&)", True),
    ("ProbeWidgetDialog", lambda kt, w: w, "ProbeWidgetDialog(ProbeWidgetPanel&)", True),
    ("ProbeWidgetPanel", lambda kt, w: upcasts(w)[1], "ProbeWidgetPanel(ProbeWidgetRect&)", True),
    ("ProbeWidgetRect", lambda kt, w: w, "ProbeWidgetRect(ProbeWidget&)", True),
    ("ProbeWidgetText", lambda kt, w: w, "ProbeWidgetText(ProbeWidget&)", False),  # the other branch
    ("ProbeWidgetWindow", lambda kt, w: kt.ProbeWidgetPanel(), "ProbeWidgetWindow(ProbeWidgetPanel&)", False),
    ("ProbeWidgetPanel", lambda kt, w: kt.ProbeWidgetText(), "ProbeWidgetPanel(ProbeWidget&)", False),
    ("ProbeWidgetDialog", lambda kt, w: kt.ProbeWidget(), "ProbeWidgetDialog(ProbeWidget&)", False),
]


@pytest.mark.parametrize("name, source, conversion, shares", CONVERSIONS)
def test_one_object_of_a_base_family_converts(kt, journal, name, source, conversion, shares):
    window = kt.ProbeWidgetWindow()
    argument = source(kt, window)
    journal.clear()
    obj = getattr(kt, name)(argument)
    assert journal.entries() == [conversion] and type(obj) is getattr(kt, name)
    if shares:
        assert obj.getInternalPtr() == window.getInternalPtr() and obj.equalPtr(window) and obj.made_as == "ProbeWidgetWindow"
    else:
        assert (bool(obj), obj.getInternalPtr(), obj.made_as) == (False, 0, "")


RECT_TEXT = "ProbeWidgetRect::ProbeWidgetRect(): unknown arguments:\n(void)\n(ProbeWidget* parent, int32_t value)\n"


def test_calls_that_are_not_the_conversion(kt, journal):
    window = kt.ProbeWidgetWindow()
    # keywords, an empty keyword dictionary (**{}) included, and a second argument take the forms
    for args, kwargs, value in (((window,), {"value": 3}, 3), ((window,), {}, 0), ((window, 2), {}, 2)):
        journal.clear()
        rect = kt.ProbeWidgetRect(*args, **kwargs)
        assert journal.entries() == ["ProbeWidgetRect(parent ProbeWidgetWindow, %d)" % value]
        assert rect.value == value and not rect.equalPtr(window)
    # keywords alone take "(void)"
    journal.clear()
    rect = kt.ProbeWidgetRect(parent=window, value=5)
    assert journal.entries() == [] and (rect.made_as, rect.value) == ("ProbeWidgetRect", 0)
    Mine = type("Mine", (kt.ProbeWidget,), {})
    for args in ((5,), (None,), (kt.Probe(),), (Mine(),), ([window],), (window, window)):
        with pytest.raises(TypeError) as error:
            kt.ProbeWidgetRect(*args)
        assert str(error.value) == RECT_TEXT
    assert journal.entries() == []


def test_a_conversion_from_an_object_never_constructed(kt, journal):
    window = kt.ProbeWidgetWindow()
    internal = window.getInternalPtr()
    for cls in (kt.ProbeWidgetPanel, kt.ProbeWidgetWindow):
        with pytest.raises(ValueError, match="^%s object is not initialized$" % cls.__name__):
            window.__init__(cls.__new__(cls))
    assert journal.entries() == [] and window.getInternalPtr() == internal
    # a second __init__ that converts replaces the object
    other = kt.ProbeWidgetWindow()
    window.__init__(upcasts(other)[3])
    assert window.equalPtr(other) and other.getCountPtr() == 2


def test_conversions_and_upcasts_leak_nothing(kt, engine):
    def churn():
        for _ in range(50):
            window = kt.ProbeWidgetWindow()
            for obj in upcasts(window):
                kt.ProbeWidgetWindow(obj)
                kt.ProbeWidgetText(obj)
            with pytest.raises(TypeError):
                kt.ProbeWidgetDialog(window, window)
    assert leaves_nothing(engine, churn)
