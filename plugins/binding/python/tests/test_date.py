"""kalvoren.Date against datetime and time as the oracle."""
import calendar
import datetime
import time

import pytest

from exported import POINTER_METHODS, unknown_arguments as unknown

FIELDS = ["Year", "Month", "Date", "Day", "Hours", "Minutes", "Seconds"]
METHODS = (["clear", "setTime", "getTime", "setString", "getString"] + ["set" + f for f in FIELDS]
           + ["get" + f for f in FIELDS] + ["getTimeZone"])
PROPERTIES = ["time", "string", "year", "month", "date", "day", "hours", "minutes", "seconds", "time_zone"]
UTC = datetime.timezone.utc


@pytest.fixture
def zone(monkeypatch):
    """Runs the test in the time zone it names; the process's zone comes back afterwards."""
    def set_zone(name):
        monkeypatch.setenv("TZ", name)
        time.tzset()
    set_zone("UTC0")
    yield set_zone
    monkeypatch.undo()
    time.tzset()


def fields(date):
    return (date.year, date.month, date.date, date.day, date.hours, date.minutes, date.seconds)


def oracle(moment):
    return (moment.year, moment.month, moment.day, (moment.weekday() + 1) % 7, moment.hour, moment.minute,
            moment.second)


def test_method_and_property_tables(kv):
    """The protocol suite checks the type itself (flags, text, truth, read-only properties)."""
    Date = kv.Date
    assert [n for n in vars(Date) if not n.startswith("__")] == POINTER_METHODS + METHODS + PROPERTIES
    assert isinstance(vars(Date)["getTimeZone"], staticmethod)
    assert not isinstance(vars(Date)["getYear"], staticmethod)
    date = Date(0)
    for name in ("clear", "getYear", "getTimeZone"):
        with pytest.raises(TypeError, match="takes no arguments"):
            getattr(date, name)(1)


@pytest.mark.parametrize("seconds", [0, -1, 951782400, 1715776244, 2 ** 31, 253402300799, -62135596800,
                                     4102444799, -2208988800])
@pytest.mark.parametrize("zone_name", ["UTC0", "EST5EDT,M3.2.0,M11.1.0", "JST-9", "NPT-5:45"])
def test_fields_of_a_time_value(kv, zone, seconds, zone_name):
    zone(zone_name)
    utc = kv.Date(seconds, 0)
    assert fields(utc) == oracle(datetime.datetime(1970, 1, 1, tzinfo=UTC) + datetime.timedelta(seconds=seconds))
    assert utc.getTime(0) == seconds
    if -2208988800 <= seconds < 2 ** 31:  # where time.localtime reaches
        local = kv.Date(seconds)
        t = time.localtime(seconds)
        assert fields(local) == (t.tm_year, t.tm_mon, t.tm_mday, (t.tm_wday + 1) % 7, t.tm_hour, t.tm_min, t.tm_sec)
        assert local.time == local.getTime() == local.getTime(1) == seconds
        assert local.getTime(0) == calendar.timegm(t)


def test_constructor_forms_reach_the_engine(kv, journal):
    kv.Date()
    kv.Date(0)
    kv.Date(0, 0)
    kv.Date(5, local=2)
    kv.Date("2024-05-15")
    kv.Date("15.05.2024", format="%d.%m.%Y")
    kv.Date(time=5, local=0)  # keywords alone take the "(void)" form
    kv.Date(str="2024-05-15")
    assert journal.entries() == ["Date::Date()", "Date::Date(0, 1)", "Date::Date(0, 0)", "Date::Date(5, 1)",
                                 "Date::Date(2024-05-15, (null))", "Date::Date(15.05.2024, %d.%m.%Y)",
                                 "Date::Date()", "Date::Date()"]


def test_the_default_date_is_now(kv, zone):
    before = int(time.time())
    now = kv.Date()
    after = int(time.time())
    assert before <= now.time <= after


def test_defaults_of_the_methods(kv, zone, journal):
    date = kv.Date(1715776244, 0)
    journal.clear()
    assert date.getTime() == date.time
    date.getTime(0)
    assert date.getString() == date.string == "2024-05-15 12:30:44"
    date.setTime(7)
    date.setTime(8, 0)
    assert date.setString("2024-05-15") == 1
    assert journal.entries() == ["Date::getTime(1)", "Date::getTime(1)", "Date::getTime(0)", "Date::getString((null))",
                                 "Date::getString((null))", "Date::setTime(7, 1)", "Date::setTime(8, 0)",
                                 "Date::setString(2024-05-15, (null))"]


@pytest.mark.parametrize("fmt", ["%Y-%m-%d", "%A %d %B %Y", "%j %U %w", "%H:%M:%S %p", "%y%m%d", "%%", "x", "%c"])
def test_text_forms_follow_strftime(kv, zone, fmt):
    moment = datetime.datetime(2024, 5, 15, 12, 30, 44, tzinfo=UTC)
    date = kv.Date(int(moment.timestamp()), 0)
    assert date.getString(fmt) == moment.strftime(fmt)
    assert date.getString(format=fmt) == moment.strftime(fmt)


@pytest.mark.parametrize("text, fmt, result", [
    ("2024-05-15", None, (2024, 5, 15, 0, 0, 0)),
    ("2024-05-15 01:02:03", None, (2024, 5, 15, 1, 2, 3)),
    ("2024-05-15T01:02:03", None, (2024, 5, 15, 1, 2, 3)),
    ("2024-05-15 01:02", None, (2024, 5, 15, 1, 2, 0)),
    ("15/05/2024", "%d/%m/%Y", (2024, 5, 15, 0, 0, 0)),
    ("Wednesday 15 May 2024", "%A %d %B %Y", (2024, 5, 15, 0, 0, 0)),
    ("2024-13-01", None, None),
    ("2024-05-15 99:00:00", None, None),
    ("2024-05-15 and more", None, None),
    ("not a date", None, None),
    ("", None, None),
    ("2024-05-15", "%d/%m/%Y", None),
])
def test_set_string(kv, zone, text, fmt, result):
    date = kv.Date(7, 0)
    read = date.setString(text) if fmt is None else date.setString(text, fmt)
    assert read == (result is not None) and type(read) is int
    expected = datetime.datetime(*result) if result else datetime.datetime(1970, 1, 1, 0, 0, 7)
    assert fields(date) == oracle(expected)


# the setter, its value, and the result as datetime arithmetic from 2023-01-31 10:20:30
START = datetime.datetime(2023, 1, 31, 10, 20, 30)


@pytest.mark.parametrize("setter, value, expected", [
    ("setYear", 2024, START.replace(year=2024)),
    ("setMonth", 2, datetime.datetime(2023, 2, 1, 10, 20, 30) + datetime.timedelta(days=30)),
    ("setMonth", 12, START.replace(month=12)),
    ("setDate", 1, START.replace(day=1)),
    ("setDay", 0, START - datetime.timedelta(days=2)),
    ("setDay", 6, START + datetime.timedelta(days=4)),
    ("setHours", 23, START.replace(hour=23)),
    ("setMinutes", 59, START.replace(minute=59)),
    ("setSeconds", 0, START.replace(second=0)),
    # out of range: refused, the date stays
    ("setYear", -1, START),
    ("setYear", 0, START),
    ("setYear", 10000, START),
    ("setMonth", 13, START),
    ("setMonth", 0, START),
    ("setDate", 32, START),
    ("setDate", 0, START),
    ("setDay", 7, START),
    ("setHours", 24, START),
    ("setMinutes", -1, START),
    ("setSeconds", 60, START),
])
def test_setters_normalise_or_refuse(kv, zone, setter, value, expected):
    date = kv.Date("2023-01-31 10:20:30")
    assert getattr(date, setter)(value) is None
    assert fields(date) == oracle(expected)
    assert date.getTime(0) == calendar.timegm(expected.timetuple())


@pytest.mark.parametrize("zone_name, offset", [("UTC0", 0), ("EST5", -18000), ("JST-9", 32400), ("NPT-5:45", 20700)])
def test_time_zone(kv, zone, zone_name, offset):
    zone(zone_name)
    assert kv.Date.getTimeZone() == offset == time.localtime().tm_gmtoff
    assert kv.Date(0).time_zone == offset


@pytest.mark.parametrize("call, text", [
    (lambda k, d: k.Date(1.5), unknown("Date::Date", "(void)", "(int64_t time, bool local)",
                                       "(const char* str, const char* format)")),
    (lambda k, d: k.Date(2 ** 63), unknown("Date::Date", "(void)", "(int64_t time, bool local)",
                                           "(const char* str, const char* format)")),
    (lambda k, d: k.Date("2024", None), unknown("Date::Date", "(void)", "(int64_t time, bool local)",
                                                "(const char* str, const char* format)")),
    (lambda k, d: d.setTime(), unknown("Date::setTime", "(int64_t time, bool local) -> void")),
    (lambda k, d: d.getTime("1"), unknown("Date::getTime", "(bool local) -> int64_t")),
    (lambda k, d: d.setString(k.String("2024-05-15")),
     unknown("Date::setString", "(const char* str, const char* format) -> bool")),
    (lambda k, d: d.getString(1), unknown("Date::getString", "(const char* format) -> String")),
    (lambda k, d: d.setYear(1.0), unknown("Date::setYear", "(uint32_t year) -> void")),
    (lambda k, d: d.setDay(day="1"), unknown("Date::setDay", "(uint32_t day) -> void")),
    (lambda k, d: d.setSeconds(minutes=1), unknown("Date::setSeconds", "(uint32_t seconds) -> void")),
])
def test_unknown_arguments(kv, call, text):
    date = kv.Date(0)
    with pytest.raises(TypeError) as error:
        call(kv, date)
    assert str(error.value) == text


def test_keywords_of_the_fields(kv, zone):
    date = kv.Date(0, 0)
    date.setYear(year=2001)
    date.setMonth(month=2)
    date.setHours(hours=3)
    assert date.string == "2001-02-01 03:00:00"


def test_handles_share_clones_copy(kv, zone):
    date = kv.Date("2024-05-15")
    clone = date.clonePtr()
    assert type(clone) is kv.Date and not clone.equalPtr(date)
    clone.setYear(2000)
    assert (date.year, clone.year) == (2024, 2000)
    date.destroyPtr()
    assert bool(date) is False
    assert (date.year, date.time, date.string, date.setString("2024-05-15")) == (0, 0, "", 0)
    assert str(date).startswith("Date Valid: 0;")
