"""The callbacks of the interface classes, through the test build's CallbackProbe: it binds a callable to
the trampoline of any callback type of the interface table and calls it as the engine does, on the
script's thread or on a native thread, with engine arguments made from the values given. Every
callback type is checked for what its callable receives and what the engine gets back; then the
rules they share: True alone is true, texts, exceptions, interruptions, references, setter rows."""
import re
import sys
import threading
import weakref

import pytest

import exported


@pytest.fixture(scope="module")
def kt(kv_test):
    return kv_test


class Plain:
    """A value the callable receives, where a str would name a class."""

    def __init__(self, value):
        self.value = value


# callback type: what the engine passes (a class of the test build, or a plain value), what the
# callable receives, and the result's kind
CONTROL_ONLY = {name: ([name.split(".")[0]], [name.split(".")[0]], "void") for name in [
    "ControlButton.ClickedCallback", "ControlCheck.ClickedCallback", "ControlCombo.ChangedCallback",
    "ControlCombo.ClickedCallback", "ControlDialog.UpdatedCallback", "ControlEdit.ChangedCallback",
    "ControlEdit.ClickedCallback", "ControlEdit.ReturnedCallback", "ControlGroup.ClickedCallback",
    "ControlScroll.ChangedCallback", "ControlScroll.ClickedCallback", "ControlSlider.ChangedCallback",
    "ControlSlider.ClickedCallback", "ControlSlider.PressedCallback", "ControlSlider.ReleasedCallback",
    "ControlTree.SelectedCallback"]}
TREE_ITEM = {name: (["ControlTree", 7], ["ControlTree", 7], "void") for name in [
    "ControlTree.ChangedCallback", "ControlTree.ClickedCallback", "ControlTree.DroppedCallback",
    "ControlTree.ExpandedCallback"]}
UPDATE = {name + ".UpdateCallback": ([], [], "bool") for name in [
    "DialogColor", "DialogDirectory", "DialogFileOpen", "DialogFileSave", "DialogMenu", "DialogMessage"]}
CALLBACKS = dict(CONTROL_ONLY, **TREE_ITEM, **UPDATE, **{
    # an engine object reaches the callable as an object of the class the signature names
    "CanvasElement.DrawCallback": (["VKCommand", "CanvasText"], ["Command", "CanvasElement"], "bool"),
    "Canvas.BeginCallback": (["Command", "Canvas"], ["Command", "Canvas"], "bool"),
    "Canvas.CreateCallback": (["FUDevice", "Canvas", 2**32 - 1], ["Device", "Canvas", 2**32 - 1], "bool"),
    "Canvas.DrawCallback": (["Command", "Canvas"], ["Command", "Canvas"], "bool"),
    "Canvas.PipelineCallback": (["FUPipeline", "Canvas", "CanvasShape"], ["Pipeline", "Canvas", "CanvasElement"], "bool"),
    "ControlButton.PressedCallback": (["ControlButton", 1.5, -2.0], ["ControlButton", 1.5, -2.0], "void"),
    "ControlButton.ReleasedCallback": (["ControlButton", 0.25, 3.0], ["ControlButton", 0.25, 3.0], "void"),
    "ControlRect.ClickedCallback": (["ControlWindow"], ["ControlRect"], "void"),
    "ControlRect.PressedCallback": (["ControlPanel", 1.0, 2.0], ["ControlRect", 1.0, 2.0], "void"),
    "ControlRect.ReleasedCallback": (["ControlRect", 1.0, 2.0], ["ControlRect", 1.0, 2.0], "void"),
    "ControlRoot.CopyCallback": (["ControlRoot", b"copied \xc3\xa9"], ["ControlRoot", Plain("copied \u00e9")], "void"),
    "ControlRoot.PasteCallback": (["ControlRoot"], ["ControlRoot"], "text"),
    "ControlSlider.FormatCallback": (["ControlSlider"], ["ControlSlider"], "text"),
    "ControlTree.DraggedCallback": (["ControlTree", 0], ["ControlTree", 0], "bool"),
    "DialogColor.ChangedCallback": (["Color"], ["Color"], "void"),
    "DialogMenu.ChangedCallback": ([True], [1], "void"),
    "DialogMenu.ClickedCallback": ([], [], "void"),
})
DEFAULT = {"bool": False, "void": None, "text": ""}
BY_KIND = {kind: [name for name, row in sorted(CALLBACKS.items()) if row[2] == kind] for kind in DEFAULT}


def engine_arguments(kt, given):
    return tuple(getattr(kt, item)(*((0.25, 0.5, 0.75, 1.0) if item == "Color" else ())) if isinstance(item, str) else item
                 for item in given)


def call(kt, name, callable_, times=1, thread=False):
    return kt.CallbackProbe.call(name, callable_, engine_arguments(kt, CALLBACKS[name][0]), times, thread)


def named_callback_types(module):
    """The callback types that the lines of the interface classes' methods name, read from the
    TypeError of a call that no form takes."""
    named = set()
    for cls in exported.types(module):
        if cls.__name__.startswith(("Canvas", "Control", "Dialog")) and exported.kind(cls) == exported.HANDLE:
            receiver = exported.build(cls)
            for name, item in vars(cls).items():
                if exported.is_method(item) and name not in exported.POINTER_METHODS:
                    try:
                        getattr(receiver, name)(Plain(None))
                    except TypeError as refused:
                        named.update(re.findall(r"const (\w+\.\w+Callback) func", str(refused)))
    return named


def test_the_table_holds_every_callback_type(kt):
    assert sorted(kt.CallbackProbe.types()) == sorted(CALLBACKS) and len(CALLBACKS) == 43
    assert named_callback_types(kt) == set(CALLBACKS)


@pytest.mark.parametrize("thread", [False, True], ids=["script thread", "native thread"])
@pytest.mark.parametrize("name", sorted(CALLBACKS))
def test_what_the_callable_receives_and_answers(kt, name, thread):
    given, received, kind = CALLBACKS[name]
    arguments = engine_arguments(kt, given)
    seen = []

    def callback(*args):
        seen.append((args, threading.get_ident()))
        return True if kind == "bool" else ("answer" if kind == "text" else "ignored")

    assert kt.CallbackProbe.call(name, callback, arguments, 1, thread) == ({"bool": True, "void": None, "text": "answer"}[kind],)
    (args, ident), = seen
    assert (ident != threading.get_ident()) == thread
    assert len(args) == len(received)
    for value, source, expected in zip(args, arguments, received):
        if isinstance(expected, str):
            # a new object of exactly that class over the engine's object, usable after the call
            assert type(value) is getattr(kt, expected) and value is not source
            if expected == "Color":
                assert (value.r, value.g, value.b, value.a) == (0.25, 0.5, 0.75, 1.0)
            else:
                assert value and value.getInternalPtr() == source.getInternalPtr()
        else:
            expected = expected.value if isinstance(expected, Plain) else expected
            assert type(value) is type(expected) and value == expected


def test_an_element_received_as_its_base_converts_back_to_its_kind(kt):
    seen = []
    element = kt.CanvasText(kt.Canvas())
    kt.CallbackProbe.call("CanvasElement.DrawCallback", lambda command, base: seen.append(base), (kt.Command(), element))
    base = seen[-1]
    assert type(base) is kt.CanvasElement and kt.CanvasText(base).equalPtr(element)
    assert not kt.CanvasRect(base)


@pytest.mark.parametrize("name", BY_KIND["bool"])
def test_only_true_itself_answers_true(kt, name):
    answers = [True, 1, "yes", [1], None, False]
    got = [call(kt, name, lambda *args, answer=answer: answer)[0] for answer in answers]
    assert got == [True, False, False, False, False, False]


class Text(str):
    pass


@pytest.mark.parametrize("name", BY_KIND["text"])
def test_text_answers(kt, name, capfd):
    answers = [("abc", "abc"), ("h\u00e9\U0001F600", "h\u00e9\U0001F600"), (Text("sub"), "sub"), (kt.String("xyz"), "xyz"),
               (None, ""), (5, ""), (b"abc", ""), ("\ud800", ""), (kt.String.__new__(kt.String), "")]
    assert [call(kt, name, lambda *args, answer=answer: answer)[0] for answer, _ in answers] == [text for _, text in answers]
    err = capfd.readouterr().err
    # a str without a UTF-8 form, and a String whose constructor never ran, are printed and give ""
    assert "UnicodeEncodeError" in err and "String object is not initialized" in err


@pytest.mark.parametrize("name", [BY_KIND[kind][0] for kind in DEFAULT])
@pytest.mark.parametrize("thread", [False, True], ids=["script thread", "native thread"])
def test_an_exception_is_printed_and_the_answer_is_the_default(kt, name, thread, capfd):
    def callback(*args):
        raise ValueError("raised in " + name)

    assert call(kt, name, callback, times=2, thread=thread) == (DEFAULT[CALLBACKS[name][2]],) * 2
    err = capfd.readouterr().err
    assert err.count("Traceback (most recent call last):") == 2 and err.count("ValueError: raised in " + name) == 2
    assert sys.exc_info() == (None, None, None)


def test_a_copied_text_that_is_not_utf8_is_printed_and_not_handed_on(kt, capfd):
    seen = []
    root = kt.ControlRoot()
    assert kt.CallbackProbe.call("ControlRoot.CopyCallback", lambda *args: seen.append(args), (root, b"\xff\xfe")) == (None,)
    assert seen == [] and "UnicodeDecodeError" in capfd.readouterr().err
    kt.CallbackProbe.call("ControlRoot.CopyCallback", lambda *args: seen.append(args), (root, None))
    assert seen[0][1] is None


@pytest.mark.parametrize("stop", [SystemExit(3), KeyboardInterrupt()], ids=["SystemExit", "KeyboardInterrupt"])
def test_an_interruption_ends_the_engine_call_and_is_raised_from_it(kt, stop, capfd):
    calls = []

    def callback(*args):
        calls.append(args)
        raise stop

    with pytest.raises(type(stop)):
        call(kt, "ControlTree.DraggedCallback", callback, times=3)
    assert len(calls) == 1
    # on a thread of the engine's own there is no script call to raise it from: it is printed
    assert call(kt, "ControlTree.DraggedCallback", callback, times=3, thread=True) == (False,) * 3
    assert len(calls) == 4 and type(stop).__name__ in capfd.readouterr().err


def test_each_binding_keeps_one_reference_for_good(kt):
    def callback(*args):
        return True

    before = sys.getrefcount(callback)
    call(kt, "DialogMenu.ClickedCallback", callback)
    call(kt, "DialogMenu.ClickedCallback", callback, times=3)
    assert sys.getrefcount(callback) == before + 2
    kept = weakref.ref(callback)
    del callback
    assert kept() is not None
    # a call refused before binding takes nothing
    other = lambda *args: None  # noqa: E731
    before = sys.getrefcount(other)
    with pytest.raises(TypeError):
        kt.CallbackProbe.call("ControlTree.ChangedCallback", other, (kt.ControlTree(), "not a number"))
    assert sys.getrefcount(other) == before


@pytest.mark.parametrize("refused", [None, 5, "f", object()], ids=["None", "int", "str", "object"])
def test_a_setter_row_refuses_what_is_not_callable(kt, refused):
    probe = kt.CallbackProbe()
    seen = []
    probe.setClickedCallback(seen.append)
    with pytest.raises(TypeError) as raised:
        probe.setClickedCallback(refused)
    assert str(raised.value) == "CallbackProbe::setClickedCallback(): unknown arguments:\n(const ControlRect.ClickedCallback func) -> void\n"
    probe.click(kt.ControlPanel())
    assert len(seen) == 1 and type(seen[0]) is kt.ControlRect


def test_a_setter_row_binds_by_position_or_keyword(kt):
    probe = kt.CallbackProbe()
    first, second = [], []
    first_callback, second_callback = first.append, second.append
    before = sys.getrefcount(first_callback), sys.getrefcount(second_callback)
    probe.setClickedCallback(first_callback)
    probe.setClickedCallback(func=second_callback)
    assert (sys.getrefcount(first_callback), sys.getrefcount(second_callback)) == (before[0] + 1, before[1] + 1)
    panel = kt.ControlPanel()
    probe.click(panel)
    assert first == [] and len(second) == 1 and second[0].getInternalPtr() == panel.getInternalPtr()
    for wrong in [(), (first_callback, first_callback)]:
        with pytest.raises(TypeError, match="setClickedCallback\\(\\): unknown arguments"):
            probe.setClickedCallback(*wrong)
    with pytest.raises(TypeError, match="setClickedCallback\\(\\): unknown arguments"):
        probe.setClickedCallback(callback=first_callback)
    copied = []
    probe.setCopyCallback(lambda root, text: copied.append((type(root).__name__, text)))
    probe.copy(kt.ControlRoot(), "t\u00e9xt")
    assert copied == [("ControlRoot", "t\u00e9xt")]
