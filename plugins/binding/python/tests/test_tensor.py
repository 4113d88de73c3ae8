"""Tensor: the operand of the tensor graph, a value that points at the buffer of a Buffer object and
keeps that object alive for as long as it does."""
import gc

import pytest

DEFAULTS = dict(format=0, offset=0, axis=0, kernel=2, stride=1, padding=0, dilation=1, scale=1.0, bias=0.0,
                width=0, height=1, depth=1, layers=1)
FIELDS = list(DEFAULTS)


def fields(tensor):
    return {name: getattr(tensor, name) for name in FIELDS}


def with_(**changed):
    return dict(DEFAULTS, **changed)


@pytest.fixture
def buffer(kv):
    b = kv.Buffer()
    assert b.create(kv.Buffer.FlagStorage, 64, kv.FormatRf32) == 1
    return b


def test_defaults(kv):
    t = kv.Tensor()
    assert fields(t) == DEFAULTS and t.buffer is None
    assert str(t.size) == "( 0 1 1 1 )" and type(t.size) is kv.Vector4u


@pytest.mark.parametrize("args, kwargs, expected", [
    (("B", 17, 16, 16), {}, with_(format=17, width=16, height=16)),
    (("B",), {}, DEFAULTS),
    (("B", 3, 1, 2, 3, 4), {}, with_(format=3, width=1, height=2, depth=3, layers=4)),
    ((), {"buffer": "B", "format": 5, "layers": 2}, with_(format=5, layers=2)),
    (("B", -1), {}, with_(format=2**32 - 1)),
    ((), {"width": 4}, DEFAULTS),  # keywords alone that fit neither form
    ((), {}, DEFAULTS),
])
def test_buffer_form(kv, buffer, args, kwargs, expected):
    put = lambda v: buffer if v == "B" else v
    t = kv.Tensor(*map(put, args), **{k: put(v) for k, v in kwargs.items()})
    assert fields(t) == expected
    assert (t.buffer is not None) == ("B" in args or "B" in kwargs.values())


def test_tensor_form_keeps_the_buffer_part_only(kv, buffer):
    source = kv.Tensor(buffer, 17, 16, 16).set(offset=32, axis=1, kernel=3, stride=2, padding=1, dilation=2, scale=0.5,
                                               bias=1.0)
    t = kv.Tensor(source, 8)
    assert fields(t) == with_(format=17, offset=32, width=8)
    assert t.buffer.equalPtr(buffer)
    t = kv.Tensor(tensor=source, height=3, layers=2)
    assert fields(t) == with_(format=17, offset=32, height=3, layers=2)


@pytest.mark.parametrize("args, kwargs", [
    ((42,), {}), (("x",), {}), ((None,), {}), ((1, 2, 3, 4, 5, 6, 7), {}), (("B", 1.5), {}), (("T", 1, 2, 3, 4, 5), {}),
])
def test_refused_forms(kv, buffer, args, kwargs):
    put = lambda v: buffer if v == "B" else kv.Tensor() if v == "T" else v
    with pytest.raises(TypeError, match="^invalid arguments$"):
        kv.Tensor(*map(put, args), **kwargs)


def test_buffers_of_no_use_are_refused(kv):
    class Mine(kv.Buffer):
        pass

    with pytest.raises(TypeError, match="^invalid arguments$"):
        kv.Tensor(Mine())  # a script's subclass is not of the family
    with pytest.raises(ValueError, match="Buffer object is not initialized"):
        kv.Tensor(kv.Buffer.__new__(kv.Buffer))


def test_init_again_replaces_the_value_or_keeps_it(kv, buffer):
    t = kv.Tensor(buffer, 17, 4)
    with pytest.raises(TypeError):
        t.__init__(42)
    assert t.width == 4 and t.buffer.equalPtr(buffer)
    t.__init__()
    assert fields(t) == DEFAULTS and t.buffer is None
    t.__init__(t.set(buffer=buffer), 2)
    assert t.width == 2 and t.buffer.equalPtr(buffer)
    t.__init__(t, 3)  # from itself
    assert t.width == 3 and t.buffer.equalPtr(buffer)


def test_members_write_through(kv):
    t = kv.Tensor()
    t.offset = 2**64 - 1
    t.scale = 0.1
    t.layers = 9
    assert (t.offset, t.scale, t.layers) == (2**64 - 1, 0.10000000149011612, 9)
    for name, value, error in [("offset", -1, OverflowError), ("offset", 2**64, OverflowError), ("width", "x", TypeError)]:
        with pytest.raises(error):
            setattr(t, name, value)
    assert (t.offset, t.width) == (2**64 - 1, 0)


def test_size_property(kv):
    t = kv.Tensor()
    t.size = kv.Vector4u(2, 3, 4, 5)
    assert (t.width, t.height, t.depth, t.layers) == (2, 3, 4, 5)
    for value in (None, (1, 2, 3, 4), kv.Vector4f(1, 2, 3, 4)):
        with pytest.raises(TypeError, match="Vector4u_get"):
            t.size = value
    with pytest.raises(TypeError):
        del t.size
    assert str(t.size) == "( 2 3 4 5 )"


def test_set_gives_a_new_tensor(kv, buffer):
    t = kv.Tensor(buffer, 17).set(stride=3)
    u = t.set(layers=4)
    assert (u.layers, u.stride, t.layers) == (4, 3, 1) and u.buffer.equalPtr(buffer)
    v = kv.Tensor().set(buffer, 5, 7, 1, 2, 3, 4, 5, 0.25, 0.5, 6, 7, 8, 9)
    assert fields(v) == dict(format=5, offset=7, axis=1, kernel=2, stride=3, padding=4, dilation=5, scale=0.25, bias=0.5,
                             width=6, height=7, depth=8, layers=9)
    assert kv.Tensor().set(offset=-1).offset == 2**64 - 1
    with pytest.raises(TypeError, match="^invalid arguments$"):
        t.set(colour=1)
    with pytest.raises(TypeError, match="^invalid arguments$"):
        t.set(buffer, "x")
    with pytest.raises(TypeError, match="Buffer_get\\(\\): can't get Buffer from int"):
        t.set(buffer=1)
    with pytest.raises(TypeError, match="Buffer_get\\(\\): can't get Buffer from kalvoren.Tensor"):
        t.set(t)
    assert t.layers == 1 and t.buffer.equalPtr(buffer)


def test_buffer_property(kv, buffer):
    t = kv.Tensor()
    t.buffer = buffer
    first, second = t.buffer, t.buffer
    assert type(first) is kv.Buffer and first is not second and first.equalPtr(buffer) and second.size == 64
    for value, name in [(None, "NoneType"), (1, "int"), (kv.BufferTable(), "kalvoren.BufferTable")]:
        with pytest.raises(TypeError, match="^Buffer_get\\(\\): can't get Buffer from %s$" % name):
            t.buffer = value
    with pytest.raises(TypeError, match="^Buffer_get\\(\\): can't get Buffer from None$"):
        del t.buffer
    with pytest.raises(ValueError):
        t.buffer = kv.Buffer.__new__(kv.Buffer)
    assert t.buffer.equalPtr(buffer)


def test_the_buffer_outlives_every_name_but_the_tensor(kv, engine):
    def make():
        b = kv.Buffer()
        b.create(kv.Buffer.FlagStorage, 128)
        b.setName("kept")
        return kv.Tensor(b, 17, 8)

    gc.collect()
    before = engine.live_objects()
    t = make()
    gc.collect()
    assert t.buffer.getName() == "kept" and t.buffer.size == 128
    copies = [t.set(layers=2), kv.Tensor(t, 4)]
    del t
    gc.collect()
    assert [c.buffer.getName() for c in copies] == ["kept", "kept"]
    # a buffer given anew lets go of the first one once no tensor points at it
    other = kv.Buffer()
    for copy in copies:
        copy.buffer = other
    del other, copy
    gc.collect()
    assert engine.live_objects() == before + 1
    del copies
    gc.collect()
    assert engine.live_objects() == before


def test_buffer_destroyed_through_another_handle(kv, buffer):
    """The tensor keeps the Buffer object, not the engine buffer's validity: destroyPtr on any sharer
    leaves an invalid buffer, which the tensor shows as such."""
    t = kv.Tensor(buffer)
    buffer.destroyPtr()
    assert not t.buffer and t.buffer.size == 0
