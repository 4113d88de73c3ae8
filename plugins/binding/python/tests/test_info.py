"""kalvoren.Info against /proc and os, and kalvoren.Desktop, which has no display here."""
import os

import pytest

from exported import POINTER_METHODS, unknown_arguments as unknown


# method, its line (None: no arguments, with the line "(void) -> <result>"), its result type
INFO_METHODS = [
    ("getSystemMemory", "size_t"), ("getSystemUptime", "uint64_t"), ("getSystemName", "String"),
    ("getSystemVersion", "String"), ("getKernelVersion", "String"), ("getCPUCount", "uint32_t"),
    ("getCPUName", "String"), ("getCPUVendor", "String"), ("getCPUCores", "uint32_t"),
    ("getCPUThreads", "uint32_t"), ("getCPUFrequency", "uint64_t"), ("getCPUTemperature", "uint32_t"),
    ("getCPUUtilization", "uint32_t"), ("getCPUFanSpeed", "uint32_t"), ("getCPUPower", "uint32_t"),
    ("getGPUCount", "uint32_t"), ("getGPUName", "String"), ("getGPUVendor", "String"),
    ("getGPUSerial", "String"), ("getGPUDevice", "String"), ("getGPUVersion", "String"),
    ("getGPUMemory", "size_t"), ("getGPUScreens", "uint32_t"), ("getGPUFrequency", "uint64_t"),
    ("getGPUTemperature", "uint32_t"), ("getGPUUtilization", "uint32_t"), ("getGPUFanSpeed", "uint32_t"),
    ("getGPUPower", "uint32_t"), ("isGPUThrottling", "bool"),
]
NO_INDEX = {"getSystemMemory", "getSystemUptime", "getSystemName", "getSystemVersion", "getKernelVersion",
            "getCPUCount", "getGPUCount"}
INFO_PROPERTIES = [("system_memory", "getSystemMemory"), ("system_uptime", "getSystemUptime"),
                   ("system_name", "getSystemName"), ("system_version", "getSystemVersion"),
                   ("kernel_version", "getKernelVersion"), ("cpu_count", "getCPUCount"),
                   ("gpu_count", "getGPUCount")]


def test_info_tables(kv):
    Info = kv.Info
    assert Info.__flags__ & (256 | 1024 | 128) == 256
    assert [n for n in vars(Info) if not n.startswith("__")] == (
        POINTER_METHODS + [n for n, _ in INFO_METHODS] + [n for n, _ in INFO_PROPERTIES])
    info = Info()
    for name, _ in INFO_METHODS:
        assert not isinstance(vars(Info)[name], staticmethod)
        if name in NO_INDEX:
            with pytest.raises(TypeError, match="takes no arguments"):
                getattr(info, name)(0)
    for name, _ in INFO_PROPERTIES:
        with pytest.raises(AttributeError):
            setattr(info, name, 1)


@pytest.mark.parametrize("name, result", [m for m in INFO_METHODS if m[0] not in NO_INDEX])
def test_info_index_is_required(kv, name, result):
    info = kv.Info()
    text = "Info::%s(): unknown arguments:\n(uint32_t index) -> %s\n" % (name, result)
    for args, kwargs in [((), {}), (("0",), {}), ((0, 1), {}), ((), {"number": 0}), ((1.0,), {})]:
        with pytest.raises(TypeError) as error:
            getattr(info, name)(*args, **kwargs)
        assert str(error.value) == text
    by_keyword, by_position = getattr(info, name)(index=0), getattr(info, name)(0)
    assert type(by_keyword) is type(by_position)
    if name != "getCPUUtilization":  # that one is measured since the last call
        assert by_keyword == by_position


def proc_uptime():
    with open("/proc/uptime") as f:
        return float(f.read().split()[0])


def test_system_figures_against_the_system(kv):
    info = kv.Info()
    assert info.getSystemMemory() == info.system_memory == os.sysconf("SC_PHYS_PAGES") * os.sysconf("SC_PAGE_SIZE")
    before = proc_uptime()
    uptime = info.getSystemUptime()
    after = proc_uptime()
    assert int(before * 1e6) <= uptime <= int((after + 0.01) * 1e6)
    names = os.uname()
    assert (info.system_name, info.system_version, info.kernel_version) == (names.sysname, names.version, names.release)
    for prop, method in INFO_PROPERTIES:
        if prop != "system_uptime":
            assert getattr(info, prop) == getattr(info, method)()


def cpuinfo():
    """The processors of /proc/cpuinfo, each a dict of its fields."""
    with open("/proc/cpuinfo") as f:
        blocks = f.read().strip().split("\n\n")
    return [dict((k.strip(), v.strip()) for k, _, v in (line.partition(":") for line in block.splitlines()))
            for block in blocks]


def test_processors_against_proc(kv):
    info = kv.Info()
    processors = cpuinfo()
    packages = sorted({int(p.get("physical id", 0)) for p in processors})
    assert info.cpu_count == info.getCPUCount() == len(packages)
    assert sum(info.getCPUThreads(i) for i in range(info.cpu_count)) == os.sysconf("SC_NPROCESSORS_ONLN")
    for index, package in enumerate(packages):
        mine = [p for p in processors if int(p.get("physical id", 0)) == package]
        assert info.getCPUThreads(index) == len(mine)
        assert info.getCPUName(index) == mine[0].get("model name", mine[0].get("Processor", ""))
        assert info.getCPUVendor(index) == mine[0].get("vendor_id", mine[0].get("CPU implementer", ""))
        if "core id" in mine[0]:
            assert info.getCPUCores(index) == len({p["core id"] for p in mine})
        if "cpu MHz" in mine[0] and not os.path.exists("/sys/devices/system/cpu/cpu0/cpufreq"):
            # the highest frequency seen running, in hertz
            seen = max(float(p["cpu MHz"]) for p in mine) * 1e6
            assert 0.5 * seen <= info.getCPUFrequency(index) <= 2 * seen
        assert 0 <= info.getCPUUtilization(index) <= 100
    past = info.cpu_count
    assert (info.getCPUName(past), info.getCPUCores(past), info.getCPUThreads(past), info.getCPUFrequency(past)) == (
        "", 0, 0, 0)


def test_sensors_and_adapters_are_not_read_here(kv):
    info = kv.Info()
    assert info.gpu_count == 0
    for name, result in INFO_METHODS:
        if name in NO_INDEX or not ("GPU" in name or name[6:] in ("Temperature", "FanSpeed", "Power")):
            continue
        value = getattr(info, name)(0)
        assert value == ("" if result == "String" else 0) and type(value) is (str if result == "String" else int)
    assert type(info.isGPUThrottling(0)) is int


def test_info_empty_handle(kv):
    info = kv.Info()
    clone = info.clonePtr()
    info.destroyPtr()
    assert (info.system_memory, info.cpu_count, info.system_name, info.getCPUName(0)) == (0, 0, "", "")
    assert clone.cpu_count >= 1


# ---- Desktop

DESKTOP_METHODS = ["update", "getWidth", "getHeight", "getPositionX", "getPositionY", "getScale", "getNumScreens",
                   "getScreenName", "getScreenDevice", "getScreenWidth", "getScreenHeight", "getScreenPositionX",
                   "getScreenPositionY", "getScreenFrequency", "getNumModes", "getModeWidth", "getModeHeight",
                   "getModeIndex", "setMode", "restoreMode", "getScreenIndex", "setMouse", "getMouse"]
DESKTOP_PROPERTIES = ["width", "height", "position_x", "position_y", "scale", "num_screens"]


def test_desktop_tables(kv):
    Desktop = kv.Desktop
    assert Desktop.__flags__ & (256 | 1024 | 128) == 256
    assert [n for n in vars(Desktop) if not n.startswith("__")] == POINTER_METHODS + DESKTOP_METHODS + DESKTOP_PROPERTIES
    desktop = Desktop()
    for name in DESKTOP_PROPERTIES:
        with pytest.raises(AttributeError):
            setattr(desktop, name, 1)
    assert bool(desktop) is True and str(desktop).startswith("Desktop Valid: 1; Owner: 1; Const: 0; Count: 1;")


# call, result, the engine's journal entry
@pytest.mark.parametrize("call, result, entry", [
    (lambda d: d.update(), 0, "update()"),
    (lambda d: d.getWidth(), 0, "getWidth()"),
    (lambda d: d.width, 0, "getWidth()"),
    (lambda d: d.getWidth(0), 0, "getWidth(0)"),
    (lambda d: d.getWidth(index=3), 0, "getWidth(3)"),
    (lambda d: d.getWidth(-1), 0, "getWidth(4294967295)"),
    (lambda d: d.getHeight(), 0, "getHeight()"),
    (lambda d: d.height, 0, "getHeight()"),
    (lambda d: d.getHeight(1), 0, "getHeight(1)"),
    (lambda d: d.getPositionX(), 0, "getPositionX()"),
    (lambda d: d.position_x, 0, "getPositionX()"),
    (lambda d: d.getPositionX(2), 0, "getPositionX(2)"),
    (lambda d: d.getPositionY(), 0, "getPositionY()"),
    (lambda d: d.position_y, 0, "getPositionY()"),
    (lambda d: d.getPositionY(2), 0, "getPositionY(2)"),
    (lambda d: d.getScale(), 0.0, "getScale()"),
    (lambda d: d.scale, 0.0, "getScale()"),
    (lambda d: d.getNumScreens(), 0, "getNumScreens()"),
    (lambda d: d.num_screens, 0, "getNumScreens()"),
    (lambda d: d.getScreenName(0), "", "getScreenName(0)"),
    (lambda d: d.getScreenDevice(1), "", "getScreenDevice(1)"),
    (lambda d: d.getScreenWidth(0), 0, "getScreenWidth(0)"),
    (lambda d: d.getScreenHeight(0), 0, "getScreenHeight(0)"),
    (lambda d: d.getScreenPositionX(0), 0, "getScreenPositionX(0)"),
    (lambda d: d.getScreenPositionY(0), 0, "getScreenPositionY(0)"),
    (lambda d: d.getScreenFrequency(0), 0, "getScreenFrequency(0)"),
    (lambda d: d.getNumModes(0), 0, "getNumModes(0)"),
    (lambda d: d.getModeWidth(0, 2), 0, "getModeWidth(0, 2)"),
    (lambda d: d.getModeHeight(index=0, mode=2), 0, "getModeHeight(0, 2)"),
    (lambda d: d.getModeIndex(0, 640, 480), 4294967295, "getModeIndex(0, 640, 480)"),
    (lambda d: d.setMode(0, 640, 480), 0, "setMode(0, 640, 480)"),
    (lambda d: d.restoreMode(0), 0, "restoreMode(0)"),
    (lambda d: d.getScreenIndex(-5, 7), 4294967295, "getScreenIndex(-5, 7)"),
    (lambda d: d.setMouse(x=-5, y=7), 0, "setMouse(-5, 7)"),
    (lambda d: d.getMouse(10, -20), 0, "getMouse(10, -20)"),
])
def test_desktop_without_a_display(kv, journal, call, result, entry):
    value = call(kv.Desktop())
    assert value == result and type(value) is type(result)
    assert journal.entries() == ["Desktop::" + entry]


@pytest.mark.parametrize("call, text", [
    (lambda k, d: k.Desktop(1), unknown("Desktop::Desktop", "(void)")),
    (lambda k, d: k.Info(0), unknown("Info::Info", "(void)")),
    (lambda k, d: d.getWidth("a"), unknown("Desktop::getWidth", "(uint32_t index) -> uint32_t", "(void) -> uint32_t")),
    (lambda k, d: d.getPositionY(0.5), unknown("Desktop::getPositionY", "(uint32_t index) -> int32_t",
                                               "(void) -> int32_t")),
    (lambda k, d: d.getMouse(), unknown("Desktop::getMouse", "(int32_t x, int32_t y) -> bool")),
    (lambda k, d: d.getMouse(0), unknown("Desktop::getMouse", "(int32_t x, int32_t y) -> bool")),
    (lambda k, d: d.getMouse(2 ** 31, 0), unknown("Desktop::getMouse", "(int32_t x, int32_t y) -> bool")),
    (lambda k, d: d.getModeWidth(0), unknown("Desktop::getModeWidth", "(uint32_t index, uint32_t mode) -> uint32_t")),
    (lambda k, d: d.setMode(0, 1), unknown("Desktop::setMode",
                                           "(uint32_t index, uint32_t width, uint32_t height) -> bool")),
    (lambda k, d: d.getScreenName(), unknown("Desktop::getScreenName", "(uint32_t index) -> String")),
])
def test_desktop_unknown_arguments(kv, journal, call, text):
    with pytest.raises(TypeError) as error:
        call(kv, kv.Desktop())
    assert str(error.value) == text
    assert journal.entries() == []


def test_keywords_alone_take_the_void_form(kv, journal):
    desktop = kv.Desktop()
    assert desktop.getWidth(index=None) == 0
    assert desktop.getHeight(other=1) == 0
    assert journal.entries() == ["Desktop::getWidth()", "Desktop::getHeight()"]
