"""The records of the compute algorithms as scripts see them: each member at its place in the
engine's layout, the bytes no member shows carried through views and copies, and the record views
of every record type, whose format agrees with their item size so that comparing two views reads
every byte."""
import io
import struct

import pytest

import exported
import kalvorend as kv

# name: (size, [(member, offset, struct code, value)]); the node's bounds are Vector3f ("3f")
LAYOUTS = {
    "PrefixScanDispatchParameters": (16, [("offset", 0, "I", 0x01020304), ("size", 4, "I", 2**32 - 1)]),
    "RadixSortDispatchParameters": (16, [("keys_offset", 0, "I", 1), ("data_offset", 4, "I", 2), ("size", 8, "I", 3)]),
    "BitonicSortDispatchParameters": (16, [("keys_offset", 0, "I", 7), ("data_offset", 4, "I", 0x80000000), ("size", 8, "I", 9)]),
    "SpatialGridDispatchParameters": (16, [("offset", 0, "I", 11), ("size", 4, "I", 12)]),
    "SpatialTreeDispatchParameters": (16, [("offset", 0, "I", 13), ("size", 4, "I", 14)]),
    "SpatialTreeNode": (48, [("bound_min", 0, "3f", (1.5, -2.0, 3.25)), ("is_enabled", 12, "f", 0.5), ("bound_max", 16, "3f", (4.0, 5.0, -6.5)),
                             ("data", 28, "I", 1), ("left", 32, "I", 2), ("right", 36, "I", 3), ("parent", 40, "I", 2**32 - 1),
                             ("spatial", 44, "I", 5)]),
}


def layout_cases():
    return pytest.mark.parametrize("name", list(LAYOUTS))


@layout_cases()
def test_members_lie_at_their_places(name):
    size, members = LAYOUTS[name]
    cls = getattr(kv, name)
    record = cls(7, key=1)  # no constructor: arguments are ignored
    assert bytes(record) == bytes(size) and cls.__basicsize__ == 16 + size
    assert [item for item, value in vars(cls).items() if type(value).__name__ == "member_descriptor"] == \
        [member for member, _, code, _ in members if code != "3f"]
    expected = bytearray(size)
    for member, offset, code, value in members:
        vector = code == "3f"
        setattr(record, member, kv.Vector3f(*value) if vector else value)
        struct.pack_into("<" + code, expected, offset, *(value if vector else (value,)))
    assert bytes(record) == bytes(expected)
    read = [getattr(record, member) for member, _, _, _ in members]
    assert [(item.x, item.y, item.z) if type(item) is kv.Vector3f else item for item in read] == [value for _, _, _, value in members]


@pytest.mark.parametrize("name", [name for name in LAYOUTS if name != "SpatialTreeNode"])  # every byte of a node is shown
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
    member = next(member for member, _, code, _ in LAYOUTS[name][1] if code == "I")
    setattr(record, member, 5)
    for value, error in (("5", TypeError), (None, TypeError), (1.5, TypeError), (2**64, OverflowError)):
        with pytest.raises(error):
            setattr(record, member, value)
        assert getattr(record, member) == 5
    with pytest.raises(TypeError):
        delattr(record, member)
    with pytest.raises(TypeError):
        type("Derived", (cls,), {})


def test_tree_node_bounds_and_enabled_flag():
    def xyz(vector):
        assert type(vector) is kv.Vector3f
        return vector.x, vector.y, vector.z

    node = kv.SpatialTreeNode(1, 2)
    assert xyz(node.bound_min) == xyz(node.bound_max) == (0, 0, 0)
    node.is_enabled = 1
    assert type(node.is_enabled) is float and node.is_enabled == 1.0 and bytes(node)[12:16] == struct.pack("<f", 1.0)
    node.bound_max = kv.Vector3f(1, 2, 3)
    assert bytes(node)[16:28] == struct.pack("<3f", 1, 2, 3)
    # each read is a new vector: changing it leaves the node as it was
    bound = node.bound_max
    assert bound is not node.bound_max
    bound.x = 9
    assert xyz(node.bound_max) == (1, 2, 3)
    for value, name in ((kv.Vector3d(1, 2, 3), "kalvoren.Vector3d"), ((1, 2, 3), "tuple"), (kv.Vector4f(1, 2, 3, 4), "kalvoren.Vector4f")):
        with pytest.raises(TypeError, match=r"^Vector3f_get\(\): can't get Vector3f from %s$" % name):
            node.bound_min = value
    with pytest.raises(TypeError, match=r"^Vector3f_get\(\): can't get Vector3f from None$"):
        del node.bound_max
    assert bytes(node)[:12] == bytes(12) and xyz(node.bound_max) == (1, 2, 3)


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
