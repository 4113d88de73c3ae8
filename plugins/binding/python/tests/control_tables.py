"""What the control test suites share: a class's tables checked against the lists that state them,
the error texts of its methods, and values compared by their bytes."""
import pytest

import exported


class Sentinel:
    """An argument that no form takes."""


def codes(text):
    """'getType n, setAlign a' as [("getType", "n"), ("setAlign", "a")]."""
    return [tuple(item.split()) for item in text.split(", ")]


def raw(value):
    """What a value object holds: its bytes where it shows them, else its fields."""
    try:
        return bytes(memoryview(value))
    except TypeError:
        return tuple((name, raw(item) if type(item).__module__ == "kalvoren" else item)
                     for name, item in ((name, getattr(value, name)) for name in dir(value) if not name.startswith("_"))
                     if not callable(item))


def same(first, second):
    """Whether two results hold the same: numbers and texts equal, values of one type with the same
    bytes, engine objects of one class over one engine object (every call makes a new object)."""
    if type(first) is not type(second):
        return False
    if hasattr(first, "getInternalPtr"):
        return first.getInternalPtr() == second.getInternalPtr()
    if isinstance(first, (int, float, str)):
        return first == second
    return raw(first) == raw(second)


def check_tables(cls, methods, properties, receiver):
    """The class's own methods in order with their conventions (after its pointer methods), its
    read-only properties in order, each giving what its getter gives."""
    exported.check_method_table(cls, codes(methods))
    names = properties.split()
    assert [name for name, item in vars(cls).items() if exported.is_property(item)] == names
    for name in names:
        getter = "get" + "".join(part.title() for part in name.split("_"))
        assert same(getattr(receiver, name), getattr(receiver, getter)()), name
        with pytest.raises(AttributeError):
            setattr(receiver, name, getattr(receiver, name))


def refusal(cls_name, method, lines):
    return "%s::%s(): unknown arguments:\n" % (cls_name, method) + "".join(line + "\n" for line in lines)


def texts(table):
    """pytest parameters (class, method, lines) of a table {class: {method: lines}}."""
    return [pytest.param(cls, method, lines, id="%s.%s" % (cls, method)) for cls, methods in table.items() for method, lines in methods.items()]


def check_refusal(receiver, cls_name, method, lines):
    """A call no form takes raises the method's text, naming every line."""
    with pytest.raises(TypeError) as raised:
        getattr(receiver, method)(Sentinel())
    assert str(raised.value) == refusal(cls_name, method, lines)
