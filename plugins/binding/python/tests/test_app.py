"""kalvoren.App: the command line it is built from, the selection, creation and build information."""
import re
import sys

import pytest

import exported
from exported import unknown_arguments as unknown

METHODS = [
    ("clear", "n"), ("getPlatform", "n"), ("getDevice", "n"), ("getWidth", "n"), ("getHeight", "n"),
    ("getMultisample", "n"), ("getNumArguments", "n"), ("getArgument", "a"), ("getArguments", "n"),
    ("isArgument", "a"), ("create", "a"), ("setPlatform", "sa"), ("setSize", "sa"), ("isBuildDebug", "sn"),
    ("isBuildFloat64", "sn"), ("getBuildDate", "sn"), ("getBuildInfo", "sn"), ("getVersion", "sn"),
    ("getAPIHash", "sn"),
]
PROPERTIES = ["platform", "device", "width", "height", "multisample", "num_arguments", "build_date", "build_info",
              "version", "api_hash"]
VERSIONS = [
    ("Version_19", 20221010), ("Version_20", 20221109), ("Version_21", 20221122), ("Version_22", 20221222),
    ("Version_23", 20230117), ("Version_24", 20230217), ("Version_25", 20230402), ("Version_26", 20230509),
    ("Version_27", 20230612), ("Version_28", 20230718), ("Version_29", 20230824), ("Version_30", 20231029),
    ("Version_31", 20231113), ("Version_32", 20231212), ("Version_33", 20240116), ("Version_34", 20240216),
    ("Version_35", 20240320), ("Version_36", 20240427), ("Version_37", 20240515), ("Version", 20240515),
]


@pytest.fixture
def selection(kv):
    """The process-wide selection, put back as the engine starts with it."""
    yield
    kv.App.setPlatform(0, 0)
    kv.App.setSize(1600, 900, 4)


def test_tables(kv):
    App = kv.App
    exported.check_method_table(App, METHODS)
    own = [name for name in vars(App) if not name.startswith("__")]
    assert own == [name for name, _ in METHODS] + PROPERTIES + [name for name, _ in VERSIONS]
    assert [(name, getattr(App, name)) for name, _ in VERSIONS] == VERSIONS
    app = App([])
    for name in PROPERTIES:
        with pytest.raises(AttributeError):
            setattr(app, name, 1)


class Args(list):
    pass


class Items(tuple):
    pass


# (constructor argument, the arguments the engine received)
@pytest.mark.parametrize("argv, expected", [
    (["prog", "-width", "640"], ("prog", "-width", "640")),
    (("prog", "x"), ("prog", "x")),
    (Args(["a", "h\u00e9"]), ("a", "h\u00e9")),
    (Items(("a",)), ("a",)),
    ([], ()),
    (None, ()),
    (5, ()),
    ("text", ()),
    ({"a": 1}, ()),
])
def test_constructor_takes_a_text_list(kv, argv, expected):
    app = kv.App(argv)
    assert app.getArguments() == expected and app.num_arguments == len(expected)
    assert kv.App(argv=argv).getArguments() == expected


def test_sys_argv_as_list_or_tuple(kv):
    assert kv.App(sys.argv).getArguments() == kv.App(tuple(sys.argv)).getArguments() == tuple(sys.argv)


BAD_ITEM = (TypeError, "bad argument type for built-in operation")


@pytest.mark.parametrize("argv, error", [
    (["prog", 3], BAD_ITEM),
    (("prog", None), BAD_ITEM),
    ([b"prog"], BAD_ITEM),
    ([type("Text", (str,), {})("prog")], BAD_ITEM),
    ([5, "\ud800"], BAD_ITEM),  # the first bad item ends the conversion
    (["\ud800", 5], (UnicodeEncodeError, "'utf-8' codec can't encode character '\\ud800' in position 0: surrogates not allowed")),
    (["a\x00b", "c"], (ValueError, "embedded null character")),
])
def test_an_item_that_is_not_a_text_constructs_nothing(kv, engine, argv, error):
    live = engine.live_bytes()
    with pytest.raises(error[0]) as raised:
        kv.App(argv)
    assert type(raised.value) is error[0] and str(raised.value) == error[1]
    assert engine.live_bytes() == live


# (call, result) on App(['prog', '-width', '640', '-vk', '-name=value', 'last']); App is the class
CALLS = [
    ("app.getNumArguments()", 6),
    ("app.getArgument(0)", "prog"),
    ("app.getArgument(5)", "last"),
    ("app.getArgument(6)", ""),
    ("app.getArgument(-1)", ""),
    ("app.getArgument('width')", "640"),
    ("app.getArgument('-name')", "value"),
    ("app.getArgument(name='vk')", ""),
    ("app.getArgument('missing')", ""),
    ("app.getArguments()", ("prog", "-width", "640", "-vk", "-name=value", "last")),
    ("app.isArgument('vk')", 1),
    ("app.isArgument('--width')", 1),
    ("app.isArgument('last')", 0),
    ("app.getWidth()", 640),
    ("app.width", 640),
    ("app.getHeight()", 900),
    ("app.getPlatform()", 5),
    ("app.platform", 5),
    ("app.getMultisample()", 4),
    ("app.getDevice()", 0),
    ("app.num_arguments", 6),
    ("App.getVersion()", 20240515),
    ("app.version", 20240515),
    ("app.getVersion()", 20240515),
    ("App.isBuildFloat64()", 0),
    ("app.clear()", None),
    ("app.create(8)", 1),
    ("app.create(12)", 0),
    ("app.create(version=App.Version_19 - 1)", 0),
    ("App.setPlatform(6)", None),
    ("App.setSize(800, 600)", None),
]


@pytest.mark.parametrize("call, result", CALLS)
def test_calls(kv, selection, call, result):
    app = kv.App(["prog", "-width", "640", "-vk", "-name=value", "last"])
    value = eval(call, {"App": kv.App, "app": app})
    assert value == result and type(value) is type(result)


def test_selection_and_creation(kv, selection):
    app = kv.App(["prog"])
    kv.App.setSize(1024, 768, multisample=8)
    kv.App.setPlatform(platform=kv.PlatformGL, device=2)
    assert (app.width, app.height, app.multisample, app.device, app.platform) == (1024, 768, 8, 2, kv.PlatformGL)
    kv.App.setPlatform(kv.PlatformVK)
    assert (app.device, app.platform) == (2, kv.PlatformVK), "device 4294967295 keeps the device"
    assert app.create(kv.PlatformD3D12) == 1 and app.platform == kv.PlatformD3D12
    app.clear()
    assert app.num_arguments == 0 and app.platform == kv.PlatformVK


def test_build_information(kv):
    app = kv.App([])
    assert re.fullmatch(r"\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}", app.build_date)
    assert app.build_date == kv.App.getBuildDate()
    assert app.build_info == kv.App.getBuildInfo() and "20240515" in app.build_info
    assert app.api_hash == kv.App.getAPIHash() and type(app.api_hash) is int and 0 < app.api_hash < 2**64
    assert kv.App.isBuildDebug() in (0, 1) and type(kv.App.isBuildDebug()) is int


# The defaults that reach the engine only show in its journal.
@pytest.mark.parametrize("call, entry", [
    ("app.create()", "App::create(0, 20240515)"),
    ("app.create(version=App.Version_30)", "App::create(0, 20231029)"),
    ("app.create(-1, -1)", "App::create(4294967295, 4294967295)"),
    ("App.setPlatform(5)", "App::setPlatform(5, 4294967295)"),
    ("app.setPlatform(5, device=1)", "App::setPlatform(5, 1)"),
    ("App.setSize(1600, 900)", "App::setSize(1600, 900, 0)"),
])
def test_defaults(kv, selection, journal, call, entry):
    app = kv.App([])
    journal.clear()
    eval(call, {"App": kv.App, "app": app})
    assert [line for line in journal.entries() if line.startswith("App::")] == [entry]


# (call, the exact TypeError)
REFUSED = [
    ("App()", unknown("App::App", "(int32_t argc, char** argv)")),
    ("App([], [])", unknown("App::App", "(int32_t argc, char** argv)")),
    ("App(args=[])", unknown("App::App", "(int32_t argc, char** argv)")),
    ("app.getArgument(1.5)", unknown("App::getArgument", "(uint32_t num) -> const String",
                                     "(const char* name) -> const String")),
    ("app.getArgument()", unknown("App::getArgument", "(uint32_t num) -> const String",
                                  "(const char* name) -> const String")),
    ("app.isArgument(1)", unknown("App::isArgument", "(const char* name) -> bool")),
    ("app.create('vk')", unknown("App::create", "(Platform platform, uint32_t version) -> bool")),
    ("app.create(1, 2, 3)", unknown("App::create", "(Platform platform, uint32_t version) -> bool")),
    ("App.setPlatform()", unknown("App::setPlatform", "(Platform platform, uint32_t device) -> void")),
    ("App.setSize(1)", unknown("App::setSize", "(uint32_t width, uint32_t height, uint32_t multisample) -> void")),
    ("App.setSize(1, 2.0)", unknown("App::setSize", "(uint32_t width, uint32_t height, uint32_t multisample) -> void")),
]


@pytest.mark.parametrize("call, text", REFUSED)
def test_unknown_arguments(kv, journal, call, text):
    app = kv.App(["prog"])
    with pytest.raises(TypeError) as raised:
        eval(call, {"App": kv.App, "app": app})
    assert str(raised.value) == text
    assert journal.entries() == []


def test_constructor_again(kv, engine):
    before = engine.live_bytes()
    app = kv.App(["first", "-x"])
    app.__init__(["second"])
    assert app.getArguments() == ("second",)
    with pytest.raises(TypeError):
        app.__init__(["third", 3])
    assert app.getArguments() == ("second",)
    with pytest.raises(TypeError):
        app.__init__()
    assert app.getArguments() == ("second",)
    del app
    assert engine.live_bytes() == before
