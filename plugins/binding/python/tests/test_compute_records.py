"""The records of the compute algorithms as scripts see them: each member at its place in the
engine's layout, the bytes no member shows carried through views and copies, and the record views
of every record type, whose format agrees with their item size so that comparing two views reads
every byte."""
import io
import struct

import pytest

import exported
import kalvorend as kv

# name: (size, [(member, offset, struct code, value)])
LAYOUTS = {
    "PrefixScanDispatchParameters": (16, [("offset", 0, "I", 0x01020304), ("size", 4, "I", 2**32 - 1)]),
    "RadixSortDispatchParameters": (16, [("keys_offset", 0, "I", 1), ("data_offset", 4, "I", 2), ("size", 8, "I", 3)]),
    "BitonicSortDispatchParameters": (16, [("keys_offset", 0, "I", 7), ("data_offset", 4, "I", 0x80000000), ("size", 8, "I", 9)]),
}
PRESENT = [name for name in LAYOUTS if hasattr(kv, name)]


def layout_cases():
    return pytest.mark.parametrize("name", PRESENT)


@layout_cases()
def test_members_lie_at_their_places(name):
    size, members = LAYOUTS[name]
    cls = getattr(kv, name)
    record = cls(7, key=1)  # no constructor: arguments are ignored
    assert bytes(record) == bytes(size) and cls.__basicsize__ == 16 + size
    assert [item for item, value in vars(cls).items() if type(value).__name__ == "member_descriptor"] == \
        [member for member, _, code, _ in members if code != "vector"]
    expected = bytearray(size)
    for member, offset, code, value in members:
        setattr(record, member, value)
        struct.pack_into("<" + code, expected, offset, value)
    assert bytes(record) == bytes(expected)
    assert [getattr(record, member) for member, _, _, _ in members] == [value for _, _, _, value in members]


@layout_cases()
def test_bytes_no_member_shows_travel_with_the_record(name):
    size, members = LAYOUTS[name]
    cls = getattr(kv, name)
    shown = set()
    for _, offset, code, _ in members:
        shown.update(range(offset, offset + struct.calcsize(code)))
    hidden = [index for index in range(size) if index not in shown]
    source = cls()
    view = memoryview(source).cast("B")
    for index in hidden:
        view[index] = 0xa0 + index
    view.release()
    assert [getattr(source, member) for member, _, _, _ in members] == [0] * len(members)
    # read from a file, as a consumer of the writable view fills it
    copy = cls()
    assert io.BytesIO(bytes(source)).readinto(copy) == size
    assert bytes(copy) == bytes(source) and bytes(copy)[hidden[0]] == 0xa0 + hidden[0]


@layout_cases()
def test_members_refuse_what_they_cannot_hold(name):
    cls = getattr(kv, name)
    record = cls()
    member = LAYOUTS[name][1][0][0]
    setattr(record, member, 5)
    for value, error in (("5", TypeError), (None, TypeError), (1.5, TypeError), (2**64, OverflowError)):
        with pytest.raises(error):
            setattr(record, member, value)
        assert getattr(record, member) == 5
    with pytest.raises(TypeError):
        delattr(record, member)
    with pytest.raises(TypeError):
        type("Derived", (cls,), {})


RECORDS = [cls for cls in exported.types(kv) if exported.kind(cls) == exported.RECORD]


@pytest.mark.parametrize("cls", RECORDS, ids=[cls.__name__ for cls in RECORDS])
def test_record_views_compare_every_byte(cls):
    record, other = cls(), cls()
    view = memoryview(record)
    size = len(bytes(record))
    assert (view.format, view.itemsize, view.shape, view.strides, view.nbytes, view.ndim, view.readonly) == (
        "%ds" % size, size, (1,), (size,), size, 1, False)
    assert memoryview(record) == memoryview(other)
    # only the last byte differs
    memoryview(other).cast("B")[size - 1] = 1
    assert memoryview(record) != memoryview(other)
    assert memoryview(record).cast("B").tolist() == [0] * size
    assert io.BytesIO(bytes(other)).readinto(record) == size
    assert memoryview(record) == memoryview(other) and bytes(record) == bytes(other)
