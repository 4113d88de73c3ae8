"""The classes whose objects hand out a buffer view, and the items of each: the section "Buffer views" of
docs/scripts.md names them all, and each of its tables is checked against the module."""
import ctypes
import os
import re

import numpy as np
import pytest

import exported


def section(heading):
    """The text of docs/scripts.md under a heading of the section "Buffer views" (its opening for "")."""
    with open(os.path.join(os.environ["KALVOREN_SOURCE_DIR"], "docs", "scripts.md"), encoding="utf-8") as file:
        text = file.read().split("\n## Buffer views\n")[1].split("\n## ")[0]
    parts = re.split(r"\n### ", text)
    if not heading:
        return parts[0]
    return next(part for part in parts[1:] if part.startswith(heading + "\n"))


def rows(heading):
    """The rows of the table under a heading: (items, [(class, what follows it in parentheses)])."""
    return [(row.group(1), re.findall(r"`(\w+)`(?: \(([^)]*)\))?", row.group(2)))
            for row in re.finditer(r"^\| `(\w+)` \| (.*) \|$", section(heading), re.M)]


VALUES = [(items, name, components) for items, classes in rows("Value types") for name, components in classes]
RECORDS = [(items, name) for items, classes in rows("Records") for name, _ in classes]
MEDIA = ["Image", "ImageSampler", "MeshAttribute", "MeshIndices"]


def has_view(cls):
    """Whether the objects of a class hand out a view (a class without objects has none)."""
    if exported.kind(cls) == exported.STATIC:
        return False
    return ctypes.pythonapi.PyObject_CheckBuffer(ctypes.py_object(exported.build(cls))) == 1


def test_the_section_names_every_class_with_a_view(kv):
    viewed = sorted(cls.__name__ for cls in exported.types(kv) if has_view(cls))
    documented = sorted([name for _, name, _ in VALUES] + [name for _, name in RECORDS] + MEDIA)
    assert viewed == documented
    assert all(re.search(r"`%s`" % name, section("Images and meshes")) for name in MEDIA)
    opening = section("")
    counts = (len(viewed), len(VALUES), len(RECORDS))
    assert "Objects of %d classes" % counts[0] in opening and "the %d value types, the %d records" % counts[1:] in opening
    with pytest.raises(TypeError):
        memoryview(kv.Json())


@pytest.mark.parametrize("items, name, components", VALUES, ids=[name for _, name, _ in VALUES])
def test_a_value_views_its_components(kv, items, name, components):
    value = exported.build(getattr(kv, name))
    view = memoryview(value)
    shape = tuple(int(size) for size in components.split("\u00d7"))
    assert (view.format, view.shape, view.readonly) == (items, shape, False)
    array = np.asarray(value)
    assert (array.dtype, array.shape) == (np.dtype(items), shape)
    assert np.array(view.tolist()).shape == shape
    # a write through the view changes the value
    flat = view.cast("B").cast(items)
    flat[len(flat) - 1] = 7
    assert np.asarray(value).flatten()[-1] == 7


@pytest.mark.parametrize("items, name", RECORDS, ids=[name for _, name in RECORDS])
def test_a_record_views_one_opaque_item(kv, items, name):
    record = getattr(kv, name)()
    view = memoryview(record)
    size = int(items[:-1])
    assert (view.format, view.shape, view.nbytes, view.readonly) == (items, (1,), size, False)
    with pytest.raises(NotImplementedError, match="^memoryview: unsupported format %s$" % items):
        view.tolist()
    with pytest.raises(TypeError):
        view.cast("I")
    words = np.frombuffer(record, np.uint32)
    words[0] = 0x01020304
    assert bytes(record)[:4] == (0x01020304).to_bytes(4, "little") and len(bytes(record)) == size
    assert np.asarray(record).dtype == np.dtype("S%d" % size)
