"""The cube and separable filters and the Fourier transform: their tables, what create records and
the getters answer, and the forms of each method with the engine overload the journal shows or the
TypeError that stops the call (the direction a cube filter takes from the order of its buffer and
texture, the weights of a separable filter, a positional isCreated taken as a mode)."""
import pytest

import kalvorend as kv
from test_compute_sort import ASYNC_NONE, bench, cases, check_tables, run_case, took, unknown

CF, SF, FT = kv.CubeFilter, kv.SeparableFilter, kv.FourierTransform
F = kv.FormatRGBAf32

LINES = {
    "CubeFilter::isCreated": ["(CubeFilter.Mode mode) -> bool"],
    "CubeFilter::create": [
        "(const Device device, CubeFilter.Mode mode, uint32_t order, uint32_t size, uint32_t groups) -> bool",
        "(const Device device, CubeFilter.Flags flags, uint32_t order, uint32_t size, uint32_t groups) -> bool"],
    "CubeFilter::dispatch": [
        "(Compute compute, Buffer buffer, uint32_t offset, Texture texture, const Slice slice) -> bool",
        "(Compute compute, Texture texture, const Slice slice, Buffer buffer, uint32_t offset) -> bool",
        "(Compute compute, Buffer buffer, uint32_t offset, Texture texture) -> bool",
        "(Compute compute, Texture texture, Buffer buffer, uint32_t offset) -> bool"],
    "SeparableFilter::isCreated": ["(Format format, uint32_t size) -> bool"],
    "SeparableFilter::setInputSource": ["(SeparableFilter.Mode mode, const char* src) -> void"],
    "SeparableFilter::create": ["(const Device device, Format format, uint32_t size, SeparableFilter.Flags flags) -> bool"],
    "SeparableFilter::setWeights": [
        "(SeparableFilter.Mode mode, Array<Vector4f> weights, bool normalize) -> void",
        "(SeparableFilter.Mode mode, Array<float32_t> weights, bool normalize) -> void"],
    "SeparableFilter::setGaussianWeights": ["(uint32_t size, const Vector4f sigma) -> void", "(uint32_t size, float32_t sigma) -> void"],
    "SeparableFilter::setBoxWeights": ["(uint32_t size) -> void"],
    "SeparableFilter::dispatch": [
        "(Compute compute, SeparableFilter.Mode mode, uint32_t size, Texture dest, Texture src, const Slice dest_slice, const Slice src_slice, "
        "const Vector4f values) -> bool",
        "(Compute compute, SeparableFilter.Mode mode, uint32_t size, Texture dest, Texture src, const Slice src_slice, const Vector4f values) -> bool",
        "(Compute compute, SeparableFilter.Mode mode, uint32_t size, Texture dest, Texture src, const Vector4f values) -> bool"],
    "FourierTransform::isCreated": ["(FourierTransform.Mode mode) -> bool", "(FourierTransform.Flags flags) -> bool"],
    "FourierTransform::create": [
        "(const Device device, FourierTransform.Mode mode, uint32_t width, uint32_t height, Async* async) -> bool",
        "(const Device device, FourierTransform.Flags flags, uint32_t width, uint32_t height, Async* async) -> bool"],
    "FourierTransform::dispatch": [
        "(Compute compute, FourierTransform.Mode mode, FourierTransform.Operation op, Texture dest, Texture src, const Slice dest_slice, "
        "const Slice src_slice) -> bool",
        "(Compute compute, FourierTransform.Mode mode, FourierTransform.Operation op, Texture dest, Texture src, const Slice src_slice) -> bool",
        "(Compute compute, FourierTransform.Mode mode, FourierTransform.Operation op, Texture dest, Texture src) -> bool"],
}


def refused(head):
    return TypeError, unknown(head, *LINES[head])


def values_error(name):
    return TypeError, "Vector4f_get(): can't get Vector4f from %s" % name


TABLES = {
    CF: ([("clear", "n"), ("isCreated", "a"), ("getGroupSize", "n"), ("getMaxOrder", "n"), ("getMaxSize", "n"), ("getHarmonics", "n"),
          ("create", "a"), ("dispatch", "a")], ["group_size", "max_order", "max_size", "harmonics"],
         [("ModeCube", 0), ("ModePanorama", 1), ("NumModes", 2), ("FlagCube", 1), ("FlagPanorama", 2), ("FlagsAll", 3)]),
    SF: ([("clear", "n"), ("isCreated", "a"), ("setInputSource", "a"), ("getInputSource", "a"), ("setOutputSource", "a"),
          ("getOutputSource", "a"), ("create", "a"), ("setWeights", "a"), ("setGaussianWeights", "a"), ("setSobelXWeights", "a"),
          ("setSobelYWeights", "a"), ("setBoxWeights", "a"), ("dispatch", "a")], [],
         [("ModeHorizontal", 0), ("ModeVertical", 1), ("NumModes", 2), ("FlagNone", 0), ("FlagRepeat", 1), ("FlagZero", 2),
          ("DefaultFlags", 0)]),
    FT: ([("clear", "n"), ("isCreated", "a"), ("getMaxWidth", "n"), ("getMaxHeight", "n"), ("create", "a"), ("dispatch", "a")],
         ["max_width", "max_height"],
         [("ModeRf16i", 0), ("ModeRf32i", 1), ("ModeRGf16i", 2), ("ModeRGf32i", 3), ("ModeRGBf16c", 4), ("ModeRGBf21c", 5), ("ModeRGBf16p", 6),
          ("ModeRGBf32p", 7), ("NumModes", 8), ("FlagNone", 0), ("FlagRf16i", 1), ("FlagRf32i", 2), ("FlagRGf16i", 4), ("FlagRGf32i", 8),
          ("FlagRGBf16c", 16), ("FlagRGBf21c", 32), ("FlagRGBf16p", 64), ("FlagRGBf32p", 128), ("FlagsInterleaved", 15),
          ("FlagsComplex", 48), ("FlagsPlanar", 192), ("FlagsAll", 255), ("ForwardCtoC", 0), ("BackwardCtoC", 1), ("ForwardRtoC", 2),
          ("BackwardCtoR", 3), ("NumOperations", 4)]),
}


@pytest.mark.parametrize("cls", TABLES, ids=lambda cls: cls.__name__)
def test_methods_properties_and_constants_in_order(cls):
    check_tables(cls, *TABLES[cls])


class ScriptTexture(kv.Texture):
    pass


@pytest.fixture
def o(engine):
    """The bench with textures of both forms, created filters and a transform, and new ones."""
    made = bench()
    made.panorama = made.device.createTexture2D(F, 64, 32)
    made.cube = made.device.createTextureCube(F, 32)
    made.other = made.device.createTexture2D(kv.FormatRGBAu8n, 64, 32)
    made.volume = made.device.createTexture3D(F, 8, 8, 8)
    made.script_texture = ScriptTexture()
    made.slice, made.region = kv.Slice(kv.Face(1, 2)), kv.Region(0, 0, 0, 4, 4, 1)
    made.cube_filter, made.new_cube = CF(), CF()
    assert made.cube_filter.create(made.device, flags=CF.FlagsAll, order=3, size=64) == 1
    made.separable, made.new_separable = SF(), SF()
    assert made.separable.create(made.device, F, 9) == 1
    made.separable.setBoxWeights(3)
    made.transform, made.new_transform = FT(), FT()
    assert made.transform.create(made.device, flags=FT.FlagsAll, width=64, height=64) == 1
    engine.clear()
    yield made
    made.pool.shutdown()


CUBE_ROWS = [
    ("mode", lambda o: o.new_cube.create(o.device, CF.ModeCube), took(1, "CubeFilter::create(mode 0, order 3, size 1024, groups 256)")),
    ("flags", lambda o: o.new_cube.create(o.device, flags=CF.FlagsAll), took(1, "CubeFilter::create(flags 3, order 3, size 1024, groups 256)")),
    ("everything by position", lambda o: o.new_cube.create(o.device, 1, 8, 512, 64), took(1, "CubeFilter::create(mode 1, order 8, size 512, groups 64)")),
    ("a mode past the modes", lambda o: o.new_cube.create(o.device, 2), took(0, "CubeFilter::create(mode 2, order 3, size 1024, groups 256)")),
    ("an order past the largest", lambda o: o.new_cube.create(o.device, 0, 65), took(0, "CubeFilter::create(mode 0, order 65, size 1024, groups 256)")),
    ("no size", lambda o: o.new_cube.create(o.device, 0, size=0), took(0, "CubeFilter::create(mode 0, order 3, size 0, groups 256)")),
    ("isCreated without a mode", lambda o: o.cube_filter.isCreated(), refused("CubeFilter::isCreated")),
    ("buffer, offset, texture, slice", lambda o: o.cube_filter.dispatch(o.compute, o.data, 0, o.cube, o.slice),
     took(1, "CubeFilter::dispatch(buffer at 0 <- texture, Slice(1 2 0 1 0 1))")),
    ("texture, slice, buffer, offset", lambda o: o.cube_filter.dispatch(o.compute, o.cube, o.slice, o.data, 256),
     took(1, "CubeFilter::dispatch(texture, Slice(1 2 0 1 0 1) <- buffer at 256)")),
    ("buffer, offset, texture", lambda o: o.cube_filter.dispatch(o.compute, o.data, 0, o.panorama), took(1, "CubeFilter::dispatch(buffer at 0 <- texture)")),
    ("texture, buffer, offset", lambda o: o.cube_filter.dispatch(o.compute, o.panorama, o.data, 0), took(1, "CubeFilter::dispatch(texture <- buffer at 0)")),
    ("harmonics past the buffer", lambda o: o.cube_filter.dispatch(o.compute, o.panorama, o.data, (1 << 16) - 200),
     took(0, "CubeFilter::dispatch(texture <- buffer at 65336)")),
    ("a volume is neither form", lambda o: o.cube_filter.dispatch(o.compute, o.volume, o.data, 0), took(0, "CubeFilter::dispatch(texture <- buffer at 0)")),
    ("a mode not created", lambda o: o.new_cube.create(o.device, CF.ModeCube) and o.new_cube.dispatch(o.compute, o.panorama, o.data, 0),
     took(0, "CubeFilter::create(mode 0, order 3, size 1024, groups 256)", "CubeFilter::dispatch(texture <- buffer at 0)")),
    ("a region for the slice", lambda o: o.cube_filter.dispatch(o.compute, o.data, 0, o.cube, o.region), refused("CubeFilter::dispatch")),
    ("two textures", lambda o: o.cube_filter.dispatch(o.compute, o.cube, o.cube, 0), refused("CubeFilter::dispatch")),
    ("script texture", lambda o: o.cube_filter.dispatch(o.compute, o.data, 0, o.script_texture), refused("CubeFilter::dispatch")),
]


@cases(CUBE_ROWS)
def test_cube_filter_calls(o, journal, call, expected):
    run_case(o, journal, call, expected)


def weights(mode, items, normalize=0, kind="Vector4f"):
    return "SeparableFilter::setWeights(mode %d, Array<%s> [%s], normalize %d)" % (mode, kind, items, normalize)


ZERO = "(0 0 0 0)"
SEPARABLE_ROWS = [
    ("create", lambda o: o.new_separable.create(o.device, F, 9), took(1, "SeparableFilter::create(format %d, size 9, flags 0)" % F)),
    ("create with flags", lambda o: o.new_separable.create(o.vk_device, F, 255, SF.FlagRepeat),
     took(1, "SeparableFilter::create(format %d, size 255, flags 1)" % F)),
    ("no format", lambda o: o.new_separable.create(o.device, 0, 9), took(0, "SeparableFilter::create(format 0, size 9, flags 0)")),
    ("too many taps", lambda o: o.new_separable.create(o.device, F, 256), took(0, "SeparableFilter::create(format %d, size 256, flags 0)" % F)),
    ("isCreated of one argument", lambda o: o.separable.isCreated(F), refused("SeparableFilter::isCreated")),
    ("input source", lambda o: o.separable.setInputSource(SF.ModeVertical, "value *= 2.0;"), (None, ["SeparableFilter::setInputSource(1, value *= 2.0;)"])),
    ("a source with a NUL", lambda o: o.separable.setInputSource(0, "a\0b"), refused("SeparableFilter::setInputSource")),
    ("Vector4f weights", lambda o: o.separable.setWeights(SF.ModeHorizontal, [kv.Vector4f(1, 2, 3, 4), kv.Vector4f(5, 6, 7, 8)]),
     (None, [weights(0, "(1 2 3 4), (5 6 7 8)")])),
    ("float weights, normalized", lambda o: o.separable.setWeights(SF.ModeVertical, (1, 2, 1), 1), (None, [weights(1, "1, 2, 1", 1, "float32_t")])),
    ("weights by keyword", lambda o: o.separable.setWeights(mode=0, weights=[0.5, -1.5], normalize=True),
     (None, [weights(0, "0.5, -1.5", 1, "float32_t")])),
    ("no weights", lambda o: o.separable.setWeights(0, []), (None, [weights(0, "")])),
    ("no weights in a tuple", lambda o: o.separable.setWeights(0, ()), (None, [weights(0, "")])),
    ("a Vector4f among floats", lambda o: o.separable.setWeights(0, [1.0, kv.Vector4f(1, 2, 3, 4)]),
     (TypeError, "bad argument type for built-in operation")),
    ("a str among floats", lambda o: o.separable.setWeights(0, [1, "x"]), (TypeError, "bad argument type for built-in operation")),
    ("a str for the weights", lambda o: o.separable.setWeights(0, "121"), refused("SeparableFilter::setWeights")),
    ("a list subclass", lambda o: o.separable.setWeights(0, type("Weights", (list,), {})([1.0])), refused("SeparableFilter::setWeights")),
    ("Gaussian of a float", lambda o: o.separable.setGaussianWeights(5, 2.0), (None, ["SeparableFilter::setGaussianWeights(5, float32_t 2)"])),
    ("Gaussian of a vector", lambda o: o.separable.setGaussianWeights(5, kv.Vector4f(1, 2, 3, 4)),
     (None, ["SeparableFilter::setGaussianWeights(5, Vector4f (1 2 3 4))"])),
    ("Gaussian of a Vector3f", lambda o: o.separable.setGaussianWeights(5, kv.Vector3f(1, 2, 3)), refused("SeparableFilter::setGaussianWeights")),
    ("Sobel and box", lambda o: (o.separable.setSobelXWeights(3), o.separable.setSobelYWeights(5), o.separable.setBoxWeights(size=7))[0],
     (None, ["SeparableFilter::setSobelXWeights(3)", "SeparableFilter::setSobelYWeights(5)", "SeparableFilter::setBoxWeights(7)"])),
    ("box of a float", lambda o: o.separable.setBoxWeights(3.0), refused("SeparableFilter::setBoxWeights")),
    ("dest and src", lambda o: o.separable.dispatch(o.compute, 0, 3, o.panorama, o.panorama),
     took(1, "SeparableFilter::dispatch(mode 0, size 3, dest, src, values %s)" % ZERO)),
    ("a sixth Vector4f is values", lambda o: o.separable.dispatch(o.compute, 1, 3, o.panorama, o.cube, kv.Vector4f(1, 2, 3, 4)),
     took(1, "SeparableFilter::dispatch(mode 1, size 3, dest, src, values (1 2 3 4))")),
    ("a sixth Slice is the source's", lambda o: o.separable.dispatch(o.compute, 0, 3, o.panorama, o.panorama, o.slice),
     took(1, "SeparableFilter::dispatch(mode 0, size 3, dest, src Slice(1 2 0 1 0 1), values %s)" % ZERO)),
    ("a seventh Vector4f is values", lambda o: o.separable.dispatch(o.compute, 0, 3, o.panorama, o.panorama, o.slice, kv.Vector4f(0, 0, 0, 1)),
     took(1, "SeparableFilter::dispatch(mode 0, size 3, dest, src Slice(1 2 0 1 0 1), values (0 0 0 1))")),
    ("two slices", lambda o: o.separable.dispatch(o.compute, 0, 3, o.panorama, o.panorama, kv.Slice(), o.slice),
     took(1, "SeparableFilter::dispatch(mode 0, size 3, dest Slice(0 1 0 1 0 1), src Slice(1 2 0 1 0 1), values %s)" % ZERO)),
    ("two slices and values", lambda o: o.separable.dispatch(o.compute, 0, 3, o.panorama, o.panorama, o.slice, o.slice, kv.Vector4f(1, 1, 1, 1)),
     took(1, "SeparableFilter::dispatch(mode 0, size 3, dest Slice(1 2 0 1 0 1), src Slice(1 2 0 1 0 1), values (1 1 1 1))")),
    # values that are no Vector4f end the call at the form that takes them
    ("an int for values", lambda o: o.separable.dispatch(o.compute, 0, 3, o.panorama, o.panorama, 5), values_error("int")),
    ("None for values", lambda o: o.separable.dispatch(o.compute, 0, 3, o.panorama, o.panorama, values=None), values_error("NoneType")),
    ("a Vector3f after the slices", lambda o: o.separable.dispatch(o.compute, 0, 3, o.panorama, o.panorama, o.slice, o.slice, kv.Vector3f()),
     values_error("kalvoren.Vector3f")),
    ("taps without weights", lambda o: o.separable.dispatch(o.compute, 0, 5, o.panorama, o.panorama),
     took(0, "SeparableFilter::dispatch(mode 0, size 5, dest, src, values %s)" % ZERO)),
    ("a destination of another format", lambda o: o.separable.dispatch(o.compute, 0, 3, o.other, o.panorama),
     took(0, "SeparableFilter::dispatch(mode 0, size 3, dest, src, values %s)" % ZERO)),
    ("script texture", lambda o: o.separable.dispatch(o.compute, 0, 3, o.script_texture, o.panorama), refused("SeparableFilter::dispatch")),
]


@cases(SEPARABLE_ROWS)
def test_separable_filter_calls(o, journal, call, expected):
    if expected[0] is None:
        # the setters give None: the journal shows what the engine was handed
        journal.clear()
        assert call(o) is None
        assert [entry for entry in journal.entries() if entry.startswith("SeparableFilter::")] == expected[1]
    else:
        run_case(o, journal, call, expected)


FOURIER_CREATE = "FourierTransform::create(%s %d, width %d, height %d, async %s)"
FOURIER_ROWS = [
    ("mode", lambda o: o.new_transform.create(o.device, FT.ModeRGf32i, 1024, 1024), took(1, FOURIER_CREATE % ("mode", 3, 1024, 1024, "null"))),
    ("flags", lambda o: o.new_transform.create(o.device, flags=FT.FlagsAll, width=1024, height=512),
     took(1, FOURIER_CREATE % ("flags", 255, 1024, 512, "null"))),
    ("task pool", lambda o: o.new_transform.create(o.device, FT.ModeRGBf21c, 16, 16, tasks=o.pool), took(1, FOURIER_CREATE % ("mode", 5, 16, 16, "pool"))),
    ("tasks None", lambda o: o.new_transform.create(o.device, 0, 16, 16, tasks=None), ASYNC_NONE),
    ("no width", lambda o: o.new_transform.create(o.device, 0, 0, 16), took(0, FOURIER_CREATE % ("mode", 0, 0, 16, "null"))),
    ("wider than a texture", lambda o: o.new_transform.create(o.device, 0, 16385, 16), took(0, FOURIER_CREATE % ("mode", 0, 16385, 16, "null"))),
    ("no height", lambda o: o.new_transform.create(o.device, 0, 16), refused("FourierTransform::create")),
    ("isCreated without an argument", lambda o: o.transform.isCreated(), refused("FourierTransform::isCreated")),
    ("five arguments", lambda o: o.transform.dispatch(o.compute, FT.ModeRf32i, FT.ForwardRtoC, o.panorama, o.panorama),
     took(1, "FourierTransform::dispatch(mode 1, op 2, dest, src)")),
    ("six arguments", lambda o: o.transform.dispatch(o.compute, FT.ModeRf32i, FT.ForwardRtoC, o.panorama, o.panorama, o.slice),
     took(1, "FourierTransform::dispatch(mode 1, op 2, dest, src Slice(1 2 0 1 0 1))")),
    ("seven arguments", lambda o: o.transform.dispatch(o.compute, FT.ModeRf32i, FT.BackwardCtoR, o.panorama, o.panorama, kv.Slice(), o.slice),
     took(1, "FourierTransform::dispatch(mode 1, op 3, dest Slice(0 1 0 1 0 1), src Slice(1 2 0 1 0 1))")),
    ("a region for a slice", lambda o: o.transform.dispatch(o.compute, 0, 0, o.panorama, o.panorama, o.region), refused("FourierTransform::dispatch")),
    ("an operation past the operations", lambda o: o.transform.dispatch(o.compute, 0, FT.NumOperations, o.panorama, o.panorama),
     took(0, "FourierTransform::dispatch(mode 0, op 4, dest, src)")),
    ("a source past the largest", lambda o: o.new_transform.create(o.device, 0, 32, 32) and o.new_transform.dispatch(o.compute, 0, 0, o.panorama, o.panorama),
     took(0, FOURIER_CREATE % ("mode", 0, 32, 32, "null"), "FourierTransform::dispatch(mode 0, op 0, dest, src)")),
    ("script texture", lambda o: o.transform.dispatch(o.compute, 0, 0, o.script_texture, o.panorama), refused("FourierTransform::dispatch")),
]


@cases(FOURIER_ROWS)
def test_fourier_transform_calls(o, journal, call, expected):
    run_case(o, journal, call, expected)


def test_getters_answer_what_create_recorded(o):
    cube, separable, transform = o.new_cube, o.new_separable, o.new_transform
    assert (cube.harmonics, cube.max_size, transform.max_width, separable.isCreated(F, 1)) == (0, 0, 0, 0)
    assert cube.create(o.device, CF.ModePanorama, 4, 512, 64) == 1
    assert (cube.group_size, cube.max_order, cube.max_size, cube.harmonics) == (64, 4, 512, 25)
    assert [cube.getGroupSize(), cube.getMaxOrder(), cube.getMaxSize(), cube.getHarmonics()] == [64, 4, 512, 25]
    assert (cube.isCreated(CF.ModePanorama), cube.isCreated(CF.ModeCube), cube.isCreated(mode=7)) == (1, 0, 0)
    assert separable.create(o.device, F, 9) == 1
    assert [separable.isCreated(F, size) for size in (1, 9, 10)] + [separable.isCreated(kv.FormatRGBAu8n, 3)] == [1, 1, 0, 0]
    assert transform.create(o.device, flags=FT.FlagsComplex, width=256, height=128) == 1
    assert (transform.max_width, transform.max_height, transform.getMaxWidth(), transform.getMaxHeight()) == (256, 128, 256, 128)
    # a positional argument is a mode: 48 is none; as flags it names the two complex modes
    assert (transform.isCreated(FT.FlagsComplex), transform.isCreated(flags=FT.FlagsComplex), transform.isCreated(FT.ModeRGBf21c)) == (0, 1, 1)
    for algorithm in (cube, separable, transform):
        algorithm.clear()
    assert (cube.harmonics, separable.isCreated(F, 1), transform.isCreated(flags=0)) == (0, 0, 0)


def test_stage_sources_round_trip(o):
    separable = o.new_separable
    default = separable.getInputSource(SF.ModeHorizontal)
    assert type(default) is str and default and separable.getOutputSource(SF.ModeVertical)
    separable.setInputSource(SF.ModeVertical, "value = vec4(1.0);")
    separable.setOutputSource(mode=SF.ModeHorizontal, src="h\u00e9")
    assert separable.getInputSource(SF.ModeVertical) == "value = vec4(1.0);"
    assert separable.getInputSource(SF.ModeHorizontal) == default
    first = separable.getOutputSource(SF.ModeHorizontal)
    assert first == "h\u00e9" and first is not separable.getOutputSource(SF.ModeHorizontal)
    # a mode past the enumeration is refused by the engine
    separable.setInputSource(7, "ignored")
    assert separable.getInputSource(7) == ""


def test_weights_reach_the_dispatch(o):
    separable = o.new_separable
    assert separable.create(o.device, F, 9) == 1
    assert separable.dispatch(o.compute, 0, 3, o.panorama, o.panorama) == 0
    separable.setGaussianWeights(3, 1.0)
    assert separable.dispatch(o.compute, 0, 3, o.panorama, o.panorama) == 1
    separable.setWeights(SF.ModeVertical, [kv.Vector4f(1, 1, 1, 1)] * 5)
    assert (separable.dispatch(o.compute, 1, 5, o.panorama, o.panorama), separable.dispatch(o.compute, 1, 3, o.panorama, o.panorama)) == (1, 0)
