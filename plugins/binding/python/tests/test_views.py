"""Every buffer view the module exports, read as a script's tools read it: the item format agrees with
the item size, and memoryview and numpy read back the values that were set. The classes are found by
looking at the module, the formats from its Format constants."""
import ctypes
import itertools
import re
import struct

import numpy as np
import pytest

import exported
import kalvorend

MODULE = kalvorend
FORMATS = {name[len("Format"):]: value for name, value in vars(MODULE).items()
           if name.startswith("Format") and name != "FormatNumFormats" and isinstance(value, int)}

# a plain format's name: its components, then the component type and width ("RGBAu16n", "Rf64")
PLAIN = re.compile(r"(R|RG|RGB|RGBA|BGRA)([iuf])(8|16|32|64)(n|ns)?")
LETTERS = {("i", 8): "b", ("u", 8): "B", ("i", 16): "h", ("u", 16): "H", ("f", 16): "e", ("i", 32): "i",
           ("u", 32): "I", ("f", 32): "f", ("i", 64): "q", ("u", 64): "Q", ("f", 64): "d"}
# values that a reader of the wrong width or sign gets wrong: high bytes, signs, extremes
VALUES = {"b": [-1, 2, -128, 127], "B": [0x12, 2, 0xff, 0x80], "h": [-1, 0x1234, -32768, 32767],
          "H": [0x1234, 2, 3, 0xffff], "e": [1.5, -2.0, 65504.0, 2.0 ** -14],
          "i": [-1, 0x12345678, -2 ** 31, 2 ** 31 - 1], "I": [0x12345678, 2, 0xffffffff, 2 ** 31],
          "f": [0.5, -3.25, 2.0 ** 100, -(2.0 ** -100)], "q": [-1, 0x123456789abcdef0, -2 ** 63, 2 ** 63 - 1],
          "Q": [0x123456789abcdef0, 2, 2 ** 64 - 1, 2 ** 63], "d": [1 / 3, -2.5, 1e300, -1e-300]}


def letter(name):
    match = PLAIN.fullmatch(name)
    return LETTERS[match[2], int(match[3])] if match else None


def components(name):
    return len(PLAIN.fullmatch(name)[1])


def filled_image(fmt, data):
    image = MODULE.Image(MODULE.Image.Type2D, fmt, MODULE.Size(3, 2))
    image.setData(data)
    return image


def filled(make):
    def build(fmt, data):
        obj = make(fmt)
        obj.setData(data)
        return obj
    return build


# Each class whose view follows a Format: an object of that format filled with the bytes given
# (3 x 2 texels, 6 elements, 2 triangles), its element count, and whether it takes the format.
# A class takes a format when its view exists: exactly these formats.
BUILDERS = {
    "Image": (filled_image, 6, lambda name: letter(name) is not None),
    # the sampler's texels are its image's, which it keeps
    "ImageSampler": (lambda fmt, data: MODULE.ImageSampler(filled_image(fmt, data)), 6, lambda name: letter(name) is not None),
    "MeshAttribute": (filled(lambda fmt: MODULE.MeshAttribute(MODULE.MeshAttribute.TypeColor, fmt, 6)), 6,
                      lambda name: letter(name) is not None),
    "MeshIndices": (filled(lambda fmt: MODULE.MeshIndices(MODULE.MeshIndices.TypeTriangle, fmt, 6)), 2,
                    lambda name: name in ("Ru8", "Ru16", "Ru32")),
}
CASES = [(cls, name) for cls in BUILDERS for name in FORMATS if BUILDERS[cls][2](name)]


def view_classes():
    """The classes whose objects export a view: an object that was never built refuses it with
    another error than a class without one."""
    test_only = [cls for cls in exported.types(exported.test_build()) if not hasattr(MODULE, cls.__name__)]
    found = []
    for cls in exported.types(MODULE) + test_only:
        if exported.kind(cls) == exported.STATIC:
            continue
        try:
            memoryview(cls.__new__(cls)).release()
        except TypeError as error:
            if "bytes-like object is required" in str(error):
                continue
        except ValueError:
            pass
        found.append(cls)
    return found


VIEW_CLASSES = view_classes()


def flat(items):
    return [value for item in items for value in flat(item)] if isinstance(items, list) else [items]


def test_every_class_whose_view_follows_a_format_is_in_the_table():
    assert VIEW_CLASSES, "no class exports a view"
    assert sorted(cls.__name__ for cls in VIEW_CLASSES if hasattr(cls, "getFormat")) == sorted(BUILDERS)


@pytest.mark.parametrize("cls, name", CASES)
def test_views_read_back_the_values_set(cls, name):
    build, elements, _ = BUILDERS[cls]
    fmt, item = FORMATS[name], letter(name)
    count = elements * (components(name) if cls != "MeshIndices" else 3)
    values = list(itertools.islice(itertools.cycle(VALUES[item]), count))
    obj = build(fmt, struct.pack("=%d%s" % (count, item), *values))
    view = memoryview(obj)
    assert view.format == item and view.itemsize == struct.calcsize(item) == struct.calcsize("=" + item)
    assert view.nbytes == count * view.itemsize and np.prod(view.shape) == count
    if item != "e":  # the interpreter's memoryview reads no half floats
        assert flat(view.tolist()) == values
    array = np.asarray(obj)
    assert (array.dtype, array.shape) == (np.dtype(item), view.shape)
    assert array.ravel().tolist() == values
    # written through numpy, each item lands whole in its place
    array[...] = np.asarray(values[::-1], array.dtype).reshape(array.shape)
    del array
    view.release()
    assert bytes(memoryview(obj)) == struct.pack("=%d%s" % (count, item), *values[::-1])


@pytest.mark.parametrize("cls", sorted(BUILDERS))
def test_formats_without_items_have_no_view(cls):
    build, _, takes = BUILDERS[cls]
    refused = [name for name in FORMATS if not takes(name)]
    assert refused
    for name in refused:
        try:
            obj = build(FORMATS[name], b"")
        except ValueError:  # no object of that format
            continue
        with pytest.raises((TypeError, BufferError)):
            memoryview(obj)


def four(cls, name):
    fmt = FORMATS[name]
    if cls == "MeshAttribute":
        return MODULE.MeshAttribute(MODULE.MeshAttribute.TypeColor, fmt, 4)
    image = MODULE.Image(MODULE.Image.Type2D, fmt, MODULE.Size(4, 1))
    return image if cls == "Image" else MODULE.ImageSampler(image)


# the module's own readers of views: a value made from four items reads them with their width and sign
@pytest.mark.parametrize("cls, name, value, items", [
    ("Image", "Rf16", "Vector4f", [1.5, -2.0, 65504.0, 2.0 ** -14]),
    ("MeshAttribute", "Ri8", "Vector4i", [-1, 2, -128, 127]),
    ("ImageSampler", "Ru16", "Vector4u", [0x1234, 2, 3, 0xffff]),
    ("Image", "Ri64", "Vector4i", [-1, 5, -2 ** 31, 2 ** 31 - 1]),
    ("MeshAttribute", "Ru64", "Vector4u", [2 ** 32, 0, 0, 0]),
])
def test_values_made_from_views_read_whole_items(cls, name, value, items):
    obj = four(cls, name)
    memoryview(obj).cast("B")[:] = struct.pack("=4" + letter(name), *items)
    if max(items) >= 2 ** 32:
        with pytest.raises(OverflowError):
            getattr(MODULE, value)(obj)
    else:
        assert memoryview(getattr(MODULE, value)(obj)).tolist() == items


class Buffer(ctypes.Structure):
    _fields_ = [("buf", ctypes.c_void_p), ("obj", ctypes.c_void_p), ("len", ctypes.c_ssize_t),
                ("itemsize", ctypes.c_ssize_t), ("readonly", ctypes.c_int), ("ndim", ctypes.c_int),
                ("format", ctypes.c_char_p), ("shape", ctypes.POINTER(ctypes.c_ssize_t)),
                ("strides", ctypes.POINTER(ctypes.c_ssize_t)), ("suboffsets", ctypes.POINTER(ctypes.c_ssize_t)),
                ("internal", ctypes.c_void_p)]


get_buffer = ctypes.pythonapi.PyObject_GetBuffer
get_buffer.argtypes = [ctypes.py_object, ctypes.POINTER(Buffer), ctypes.c_int]
release_buffer = ctypes.pythonapi.PyBuffer_Release
release_buffer.argtypes = [ctypes.POINTER(Buffer)]
release_buffer.restype = None

SIMPLE, WRITABLE, FORMAT, ND, STRIDES = 0, 0x1, 0x4, 0x8, 0x18


# what a C consumer asks for: without a shape it reads bytes, whatever else it asks
@pytest.mark.parametrize("flags, shaped", [
    (SIMPLE, False), (WRITABLE, False), (FORMAT, False), (FORMAT | WRITABLE, False),
    (ND, True), (ND | FORMAT, True), (STRIDES | FORMAT, True),
], ids=["simple", "writable", "format", "format-writable", "nd", "nd-format", "strides-format"])
@pytest.mark.parametrize("cls, name", [(cls, name) for cls in BUILDERS for name in ("Ru8", "Ri16", "RGBAf16", "RGu64", "Rf64", "Ru32")
                                       if BUILDERS[cls][2](name)])
def test_views_for_every_request_agree_with_their_items(cls, name, flags, shaped):
    build, elements, _ = BUILDERS[cls]
    count = elements * (components(name) if cls != "MeshIndices" else 3)
    obj = build(FORMATS[name], bytes(count * struct.calcsize(letter(name))))
    buffer = Buffer()
    get_buffer(obj, ctypes.byref(buffer), flags)
    try:
        fmt = buffer.format.decode() if buffer.format is not None else None
        assert buffer.itemsize == (struct.calcsize(letter(name)) if shaped else 1)
        # a format only where asked for, and then the items'
        assert (fmt is not None) == bool(flags & FORMAT)
        if fmt is not None:
            assert fmt == (letter(name) if shaped else "B") and struct.calcsize(fmt) == buffer.itemsize
        if shaped:
            shape = [buffer.shape[i] for i in range(buffer.ndim)]
            assert int(np.prod(shape)) * buffer.itemsize == buffer.len
    finally:
        release_buffer(ctypes.byref(buffer))


@pytest.mark.parametrize("cls", [cls for cls in VIEW_CLASSES if not hasattr(cls, "getFormat")], ids=lambda cls: cls.__name__)
def test_fixed_views_agree_with_their_items(cls):
    obj = exported.build(cls) if exported.kind(cls) != exported.RECORD else cls.__new__(cls)
    view = memoryview(obj)
    assert struct.calcsize(view.format) == view.itemsize
    pattern = bytes(range(1, view.nbytes + 1))
    view.cast("B")[:] = pattern
    assert np.asarray(obj).tobytes() == pattern
    if not view.format.endswith("s"):  # the interpreter's memoryview lists no byte strings
        assert flat(view.tolist()) == [item for items in struct.iter_unpack(view.format, pattern) for item in items]
