"""Images, image samplers, the JPEG decoder and the block encoders."""
import gc
import io

import numpy as np
import pytest

PIL = pytest.importorskip("PIL.Image")


@pytest.fixture
def rgba(kv):
    """A 2D RGBA image of 8-bit codes whose every byte differs from its neighbours."""
    def make(width=5, height=3, layers=1):
        image = kv.Image()
        assert image.create2D(kv.FormatRGBAu8n, width, height, layers) == 1
        pixels = np.asarray(image)
        pixels[...] = (np.arange(pixels.size, dtype=np.uint32) * 7 % 251).astype(np.uint8).reshape(pixels.shape)
        del pixels
        return image
    return make


def pixels(image):
    return np.array(image, copy=True)


# the class glue and its tables

def test_constants_and_method_order(kv):
    assert [kv.Image.TypeCube, kv.Image.NumFlags, kv.Image.FlagSRGB, kv.Image.FilterMip, kv.Image.NumFilters] == [3, 10, 512, 8, 10]
    assert (kv.EncoderBC15.FlagCube, kv.EncoderBC15.FlagsAll, kv.EncoderBC15.FlagsBC45) == (64, 31, 24)
    assert (kv.EncoderBC67.FlagCube, kv.EncoderBC67.FlagsAll, kv.EncoderASTC.FlagCube, kv.EncoderASTC.FlagsAll) == (16, 7, 16, 7)
    assert (kv.DecoderJPEG.FlagsAll, kv.DecoderJPEG.NumModes, kv.DecoderJPEG.ModeYUV420) == (127, 7, 6)
    assert kv.Image().FlagMipmaps == 1
    names = list(vars(kv.Image))
    assert names.index("setData") < names.index("getData") < names.index("equalPtr") < names.index("clear") < names.index("getMemory")
    assert not hasattr(kv.ImageSampler, "clonePtr")
    with pytest.raises(TypeError):
        kv.Image.FlagNone = 3
    with pytest.raises(AttributeError):
        kv.Image().width = 4
    for cls in (kv.DecoderJPEG, kv.EncoderBC15, kv.EncoderBC67, kv.EncoderASTC):
        with pytest.raises(TypeError):
            memoryview(cls())


def test_object_forms(kv):
    image = kv.Image(kv.Image.Type2D, kv.FormatRGBAu8n, kv.Size(4, 2))
    assert str(image).startswith("Image Valid: 1; Owner: 1; Const: 0; Count: 1; Internal: 0x")
    assert image.isValidPtr() is True and image.isLoaded() == 1
    clone = image.clonePtr()
    assert type(clone) is kv.Image and clone is not image and clone.equalPtr(image) is False
    assert str(kv.ImageSampler()) == "ImageSampler" and bool(kv.ImageSampler())
    assert kv.Image(name="ignored").isLoaded() == 0, "keywords alone take the empty form"
    assert kv.DecoderJPEG(x=1).isValidPtr()


# construction and creation

def test_constructor_and_creation_forms(kv, journal, tmp_path):
    flags_given = kv.Image(kv.Image.Type2D, kv.FormatRGBAu8n, kv.Size(8, 8), 4)
    assert flags_given.isLoaded() == 1 and flags_given.isAllocated() == 0, "a fourth positional number is the flags"
    layers = kv.Image(kv.Image.Type2D, kv.FormatRGBAu8n, kv.Size(8, 8), layers=4)
    assert layers.layers == 4 and layers.isAllocated() == 1
    image = kv.Image()
    journal.clear()
    cases = [
        (lambda: image.create(kv.Image.Type2D, kv.FormatRu8n, kv.Size(4, 4), 3), "Image::create(1, 4, 4, 4, 1, 3, 0)"),
        (lambda: image.create2D(kv.FormatRu8n, 6, 5), "Image::create(1, 4, 6, 5, 1, 1, 0)"),
        (lambda: image.create2D(kv.FormatRu8n, 6, 5, 2), "Image::create(1, 4, 6, 5, 1, 2, 0)"),
        (lambda: image.create2D(kv.FormatRu8n, 6), "Image::create(1, 4, 6, 6, 1, 1, 0)"),
        (lambda: image.create3D(kv.FormatRu8n, 64, 32), "Image::create(2, 4, 64, 64, 64, 1, 32)"),
        (lambda: image.create3D(kv.FormatRu8n, 3, 4, 5), "Image::create(2, 4, 3, 4, 5, 1, 0)"),
        (lambda: image.createCube(kv.FormatRu8n, 8, 2), "Image::create(3, 4, 8, 8, 1, 2, 0)"),
    ]
    for call, entry in cases:
        journal.clear()
        assert call() == 1
        assert journal.entries() == [entry]
    assert image.create2D(kv.FormatUnknown, 4) == 0
    assert image.create2D(kv.FormatRu8n, 0) == 0
    assert image.create2D(kv.FormatRGBAf64, 0xFFFFFFFF, 0xFFFFFFFF, 8) == 0, "sizes past 64 bits are refused"
    with pytest.raises(TypeError):
        image.clear(1)


@pytest.mark.parametrize("call, text", [
    (lambda kv: kv.Image(kv.Image.Type2D, kv.FormatRGBAu8n, (4, 4)),
     "Image::Image(): unknown arguments:\n(void)\n(const char* name, Image.Flags flags, uint32_t offset)\n"
     "(Stream stream, Image.Flags flags, uint32_t offset)\n(Image.Type type, Format format, const Size size, Image.Flags flags)\n"
     "(Image.Type type, Format format, const Size size, uint32_t layers, Image.Flags flags)\n"),
    (lambda kv: kv.Image().load(5),
     "Image::load(): unknown arguments:\n(const char* name, Image.Flags flags, uint32_t offset, Async* async) -> bool\n"
     "(const String name, Image.Flags flags, uint32_t offset, Async* async) -> bool\n"
     "(Stream stream, Image.Flags flags, uint32_t offset, Async* async) -> bool\n(const char* name, Async* async) -> bool\n"
     "(const String name, Async* async) -> bool\n(Stream stream, Async* async) -> bool\n"),
    (lambda kv: kv.Image().save(5),
     "Image::save(): unknown arguments:\n(const char* name, Image.Flags flags, uint32_t quality) -> bool\n"
     "(const String name, Image.Flags flags, uint32_t quality) -> bool\n(Stream stream, Image.Flags flags, uint32_t quality) -> bool\n"),
    (lambda kv: kv.Image().create3D(1),
     "Image::create3D(): unknown arguments:\n(Format format, uint32_t width, uint32_t height, uint32_t depth, Image.Flags flags) -> bool\n"
     "(Format format, uint32_t size, Image.Flags flags) -> bool\n"),
    (lambda kv: kv.Image().createCube(1),
     "Image::createCube(): unknown arguments:\n(Format format, uint32_t size, uint32_t layers, Image.Flags flags) -> bool\n"
     "(Format format, uint32_t size, Image.Flags flags) -> bool\n"),
    (lambda kv: kv.Image().setMetaInfo("text"), "Image::setMetaInfo(): unknown arguments:\n(const String str) -> void\n"),
    (lambda kv: kv.Image().getWidth("0"), "Image::getWidth(): unknown arguments:\n(uint32_t mipmap) -> uint32_t\n(void) -> uint32_t\n"),
    (lambda kv: kv.Image().flipY(1),
     "Image::flipY(): unknown arguments:\n(const Region region, const Slice slice) -> bool\n(const Region region) -> bool\n(void) -> bool\n"),
    (lambda kv: kv.Image().compare(kv.ImageSampler()), "Image::compare(): unknown arguments:\n(const Image image) -> int32_t\n"),
    (lambda kv: kv.ImageSampler(5), "ImageSampler::ImageSampler(): unknown arguments:\n(void)\n(Image image, const Slice slice)\n(const Image image, const Slice slice)\n"),
    (lambda kv: kv.ImageSampler().clear(5),
     "ImageSampler::clear(): unknown arguments:\n(const Color color) -> bool\n(const ImageColor color) -> bool\n(void) -> void\n"),
    (lambda kv: kv.ImageSampler().get2D("x", 1),
     "ImageSampler::get2D(): unknown arguments:\n(float64_t x, float64_t y, bool repeat, Image.Filter filter) -> ImageColor\n(uint32_t x, uint32_t y, bool repeat) -> ImageColor\n"),
    (lambda kv: kv.ImageSampler().getCubeFace(1, 0, 0),
     "ImageSampler::getCubeFace(): unknown arguments:\n(float32_t x, float32_t y, float32_t z, float32_t tx, float32_t ty) -> uint32_t\n"),
    (lambda kv: kv.ImageSampler().create(1),
     "ImageSampler::create(): unknown arguments:\n(Image.Type type, Format format, const Size size, size_t stride, size_t layer_size, void* data) -> bool\n"
     "(Image.Type type, Format format, const Size size, size_t stride, size_t layer_size, const void* data) -> bool\n"
     "(Image.Type type, Format format, const Size size, size_t stride, void* data) -> bool\n"
     "(Image.Type type, Format format, const Size size, size_t stride, const void* data) -> bool\n"
     "(Image image, const Slice slice) -> bool\n(const Image image, const Slice slice) -> bool\n"),
    (lambda kv: kv.DecoderJPEG(1), "DecoderJPEG::DecoderJPEG(): unknown arguments:\n(void)\n"),
    (lambda kv: kv.DecoderJPEG.isYUV("4"), "DecoderJPEG::isYUV(): unknown arguments:\n(DecoderJPEG.Mode mode) -> bool\n"),
    (lambda kv: kv.DecoderJPEG().create(kv.Image(), 2),
     "DecoderJPEG::create(): unknown arguments:\n(const Device device, DecoderJPEG.Mode mode) -> bool\n(const Device device, DecoderJPEG.Flags flags) -> bool\n"),
    (lambda kv: kv.DecoderJPEG.load("a.jpg", kv.Image(), 2, (1, 1)),
     "DecoderJPEG::load(): unknown arguments:\n(const char* name, Image image, DecoderJPEG.Mode mode, Size size) -> bool\n"
     "(Stream stream, Image image, DecoderJPEG.Mode mode, Size size) -> bool\n"),
    (lambda kv: kv.EncoderBC15(1), "EncoderBC15::EncoderBC15(): unknown arguments:\n(void)\n"),
    (lambda kv: kv.EncoderBC15().create(kv.Image(), 1),
     "EncoderBC15::create(): unknown arguments:\n(const Device device, EncoderBC15.Mode mode) -> bool\n(const Device device, EncoderBC15.Flags flags) -> bool\n"),
    (lambda kv: kv.EncoderBC15().dispatch(1, 2, 3, 4),
     "EncoderBC15::dispatch(): unknown arguments:\n(Compute compute, EncoderBC15.Mode mode, Texture dest, Texture src, const Slice dest_slice, const Slice src_slice) -> bool\n"
     "(Compute compute, EncoderBC15.Mode mode, Texture dest, Texture src, const Slice src_slice) -> bool\n"
     "(Compute compute, EncoderBC15.Mode mode, Texture dest, Texture src) -> bool\n"),
    (lambda kv: kv.EncoderASTC().dispatch(1, 2, 3, 4, 5),
     "EncoderASTC::dispatch(): unknown arguments:\n(Compute compute, EncoderASTC.Mode mode, Texture dest, Texture src, const Slice dest_slice, const Slice src_slice, uint32_t components) -> bool\n"
     "(Compute compute, EncoderASTC.Mode mode, Texture dest, Texture src, const Slice src_slice, uint32_t components) -> bool\n"
     "(Compute compute, EncoderASTC.Mode mode, Texture dest, Texture src, uint32_t components) -> bool\n"),
    (lambda kv: kv.EncoderBC67().isCreated(), "EncoderBC67::isCreated(): unknown arguments:\n(EncoderBC67.Mode mode) -> bool\n"),
])
def test_type_error_texts(kv, call, text):
    with pytest.raises(TypeError) as error:
        call(kv)
    assert str(error.value) == text


# files

def test_png_and_kvi_round_trips(kv, rgba, tmp_path):
    image = rgba(9, 7)
    name = str(tmp_path / "picture.png")
    assert image.save(name) == 1
    loaded = kv.Image(name)
    assert loaded.isLoaded() == 1 and loaded.format == kv.FormatRGBAu8n
    assert np.array_equal(pixels(loaded), pixels(image))
    assert np.array_equal(np.asarray(PIL.open(name)), pixels(image)), "Pillow reads what was written"
    assert loaded.load(kv.String(name)) == 1
    header = kv.Image()
    assert header.info(name) == 1 and header.isAllocated() == 0 and header.width == 9 and header.data_size == 9 * 7 * 4
    cube = kv.Image()
    cube.createCube(kv.FormatRGf32, 4, 2, kv.Image.FlagMipmaps)
    np.asarray(cube)[...] = np.random.default_rng(1).random((2, 6, 4, 4, 2), dtype=np.float32)
    cube.setMetaInfo(kv.String("made by a test"))
    assert cube.save(str(tmp_path / "cube.kvi")) == 1
    back = kv.Image(str(tmp_path / "cube.kvi"))
    assert back.compare(cube) == 0 and back.mipmaps == 3 and back.meta_info == "made by a test"
    assert image.save(str(tmp_path / "x.unknown")) == 0
    assert kv.Image().load(str(tmp_path / "missing.png")) == 0


def test_jpeg_against_pillow(kv, tmp_path):
    rng = np.random.default_rng(3)
    smooth = np.clip(np.add.outer(np.arange(48) * 3, np.arange(64) * 2)[..., None] + np.array([0, 40, 90]), 0, 255).astype(np.uint8)
    name = str(tmp_path / "photo.jpg")
    PIL.fromarray(smooth).save(name, quality=90)
    image = kv.Image(name)
    assert image.format == kv.FormatRGBu8n
    oracle = np.asarray(PIL.open(name))
    assert np.abs(pixels(image).astype(int) - oracle).max() <= 2, "the same codec decodes within rounding"
    ours = str(tmp_path / "ours.jpg")
    source = kv.Image(kv.Image.Type2D, kv.FormatRGBu8n, kv.Size(64, 48))
    np.asarray(source)[...] = smooth
    assert source.save(ours, 0, 90) == 1
    assert np.abs(np.asarray(PIL.open(ours)).astype(int) - smooth).max() <= 12
    small = str(tmp_path / "small.jpg")
    source.save(small, 0, 5)
    assert len(open(small, "rb").read()) < len(open(ours, "rb").read()), "quality reaches the encoder"
    grey = kv.Image()
    size = kv.Size()
    assert kv.DecoderJPEG.load(name, grey, kv.DecoderJPEG.ModeR, size) == 1
    assert (size.width, size.height) == (64, 48) and grey.format == kv.FormatRu8n
    assert np.abs(pixels(grey).astype(int) - np.asarray(PIL.open(name).convert("L"))).max() <= 2
    four = kv.Image()
    assert kv.DecoderJPEG.load(name, four, kv.DecoderJPEG.ModeRGBA, size) == 1
    assert np.array_equal(pixels(four)[..., :3], pixels(image)) and (pixels(four)[..., 3] == 255).all()
    assert kv.DecoderJPEG.load(name, four, kv.DecoderJPEG.ModeYUV420, size) == 0
    assert [kv.DecoderJPEG.isYUV(mode) for mode in range(9)] == [0, 0, 0, 0, 1, 1, 1, 0, 0]


def ink_jpeg(kind, inks, **options):
    """A JPEG of CMYK inks as Pillow writes it: Adobe's marker and inverted inks. For YCCK the file holds
    the samples that libjpeg's YCCK encoder makes of the inks, and the marker names that transform."""
    if kind == "YCCK":
        r, g, b = (inks[..., i].astype(float) for i in range(3))
        samples = np.stack([0.299 * r + 0.587 * g + 0.114 * b, -0.168736 * r - 0.331264 * g + 0.5 * b + 128,
                            0.5 * r - 0.418688 * g - 0.081312 * b + 128, 255.0 - inks[..., 3]], -1)
        # Pillow stores each value inverted
        inks = 255 - samples.round().clip(0, 255).astype(np.uint8)
    out = io.BytesIO()
    PIL.fromarray(inks, "CMYK").save(out, "JPEG", **options)
    data = bytearray(out.getvalue())
    if kind == "YCCK":
        data[data.index(b"\xff\xee\x00\x0eAdobe") + 15] = 2
    return bytes(data)


def inks(width, height):
    y, x = np.mgrid[0:height, 0:width]
    return np.stack([x * 255 // max(width - 1, 1), y * 255 // max(height - 1, 1), (x + y) * 3 % 256, (x * y) % 200], -1).astype(np.uint8)


def socket_stream(kv, data):
    """A connected Socket whose peer sent data and hung up."""
    import socket
    server = kv.Socket()
    assert server.open(0) == 1
    server.setTimeout(10)
    with socket.create_connection(("127.0.0.1", server.port), timeout=10) as client:
        client.sendall(data)
    peer = kv.Socket()
    assert server.accept(peer) == 1
    return peer, server


@pytest.mark.parametrize("kind", ["CMYK", "YCCK"])
def test_ink_jpegs_load_as_rgb_from_every_source(kv, tmp_path, journal, kind):
    import ctypes
    data = ink_jpeg(kind, inks(53, 37), quality=90)
    path = tmp_path / "inks.jpg"
    path.write_bytes(data)
    assert (PIL.open(path).mode, PIL.open(path).info["adobe_transform"]) == ("CMYK", 2 if kind == "YCCK" else 0)
    oracle = np.asarray(PIL.open(path).convert("RGB")).astype(int)
    name = str(path)
    blob = kv.Blob()
    blob.write(data)
    file = kv.File()
    assert file.open(name, "rb") == 1
    memory = ctypes.create_string_buffer(data, len(data))
    source = kv.Source(ctypes.addressof(memory), len(data), "inks.jpg")
    peer, server = socket_stream(kv, data)

    def loaded(*args):
        image = kv.Image()
        assert image.load(*args) == 1
        return image
    ways = [
        ("constructor, name", lambda: kv.Image(name)),
        ("constructor, Blob", lambda: (blob.seek(0), kv.Image(blob))[1]),
        ("load, name", lambda: loaded(name)),
        ("load, String", lambda: loaded(kv.String(name))),
        ("load, Blob", lambda: (blob.seek(0), loaded(blob))[1]),
        ("load, File", lambda: loaded(file)),
        ("load, Source", lambda: loaded(source)),
        ("load, Socket", lambda: loaded(peer)),
    ]
    for title, make in ways:
        image = make()
        assert image.format == kv.FormatRGBu8n and (image.width, image.height) == (53, 37), title
        assert np.abs(pixels(image).astype(int) - oracle).max() <= 1, title
    header = kv.Image()
    for given in (name, kv.String(name)):
        assert header.info(given) == 1
        assert (header.width, header.height, header.format, header.isAllocated()) == (53, 37, kv.FormatRGBu8n, 0)
    # the decoder gives what its modes can hold, and says why when they can't
    size = kv.Size()
    four = kv.Image()
    assert kv.DecoderJPEG.load(name, four, kv.DecoderJPEG.ModeRGBA, size) == 1 and (size.width, size.height) == (53, 37)
    assert np.abs(pixels(four)[..., :3].astype(int) - oracle).max() <= 1 and (pixels(four)[..., 3] == 255).all()
    grey = kv.Image()
    blob.seek(0)
    assert kv.DecoderJPEG.load(blob, grey, kv.DecoderJPEG.ModeR, size) == 1 and grey.format == kv.FormatRu8n
    assert np.abs(pixels(grey).astype(int) - np.asarray(PIL.open(path).convert("RGB").convert("L"))).max() <= 1
    journal.clear()
    assert kv.DecoderJPEG.load(name, kv.Image(), kv.DecoderJPEG.ModeYUV444, size) == 0
    assert any(entry.startswith("Log::printf(1, ") and "not YCbCr" in entry for entry in journal.entries())
    server.close()


@pytest.mark.parametrize("size, options", [
    ((1, 1), {}),
    ((17, 9), {"quality": 5}),
    ((64, 48), {"quality": 100, "subsampling": 0}),
    ((33, 65), {"progressive": True}),
    ((40, 24), {"optimize": True, "quality": 75}),
    ((130, 7), {"progressive": True, "optimize": True, "quality": 50}),
])
def test_ink_jpeg_variants_against_pillow(kv, tmp_path, size, options):
    path = tmp_path / "inks.jpg"
    path.write_bytes(ink_jpeg("CMYK", inks(*size), **options))
    image = kv.Image(str(path))
    assert (image.width, image.height) == size
    assert np.abs(pixels(image).astype(int) - np.asarray(PIL.open(path).convert("RGB")).astype(int)).max() <= 1


def test_streams_of_every_kind(kv, rgba, tmp_path):
    image = rgba(6, 4)
    blob = kv.Blob()
    assert image.save(blob, kv.Image.FlagNone) == 1 and blob.getSize() > 0
    blob.seek(0)
    assert np.array_equal(pixels(kv.Image(blob)), pixels(image)), "the constructor reads a stream"
    for call in (lambda target: target.load(blob), lambda target: target.load(blob, 0, 0),
                 lambda target: target.load(stream=blob, flags=0)):
        blob.seek(0)
        loaded = kv.Image()
        assert call(loaded) == 1 and np.array_equal(pixels(loaded), pixels(image))
    pool = kv.Async()
    pool.init(2)
    blob.seek(0)
    header = kv.Image()
    assert header.info(blob, pool) == 1 and (header.width, header.height, header.isAllocated()) == (6, 4, 0)
    pool.shutdown()
    name = str(tmp_path / "through-a-file.png")
    file = kv.File()
    assert file.open(name, "wb") == 1 and image.save(file) == 1
    file.close()
    assert np.array_equal(np.asarray(PIL.open(name)), pixels(image)), "Pillow reads what a file stream got"
    empty = kv.Image()
    assert empty.load(kv.Blob()) == 0 and empty.load(kv.Stream()) == 0
    jpeg = io.BytesIO()
    PIL.fromarray(np.full((8, 16, 3), 128, np.uint8)).save(jpeg, "JPEG")
    source = kv.Blob()
    source.write(jpeg.getvalue())
    source.seek(0)
    grey, size = kv.Image(), kv.Size()
    assert kv.DecoderJPEG.load(source, grey, kv.DecoderJPEG.ModeR, size) == 1
    assert (size.width, size.height, grey.format) == (16, 8, kv.FormatRu8n)


@pytest.mark.parametrize("damage", ["truncate", "crc", "dimensions", "garbage"])
def test_hostile_files_fail(kv, rgba, tmp_path, damage):
    name = str(tmp_path / "good.png")
    rgba(16, 16).save(name)
    data = bytearray(open(name, "rb").read())
    jpeg = io.BytesIO()
    PIL.fromarray(np.zeros((16, 16, 3), np.uint8)).save(jpeg, "JPEG")
    jpeg = bytearray(jpeg.getvalue())
    if damage == "truncate":
        files = [data[:len(data) // 2], jpeg[:len(jpeg) // 2]]
    elif damage == "crc":
        data[40] ^= 0xFF
        files = [data]
    elif damage == "dimensions":
        import zlib
        data[16:24] = (60000).to_bytes(4, "big") * 2
        data[29:33] = zlib.crc32(bytes(data[12:29])).to_bytes(4, "big")
        at = jpeg.index(b"\xff\xc0")
        jpeg[at + 5:at + 9] = b"\xff\xf0\xff\xf0"
        files = [data, jpeg]
    else:
        files = [b"\x89PNG\r\n\x1a\n" + b"\x00" * 20, b"\xff\xd8\xff" + b"\x13" * 50, b""]
    for index, content in enumerate(files):
        path = str(tmp_path / f"bad{index}")
        open(path, "wb").write(content)
        image = kv.Image()
        assert image.load(path) == 0
        assert image.isAllocated() == 0


def test_tasks_argument(kv, rgba, tmp_path):
    name = str(tmp_path / "pool.png")
    rgba(8, 8).save(name)
    pool = kv.Async()
    pool.init(2)
    image = kv.Image()
    assert image.load(name, pool) == 1, "a task pool in second place takes the short form"
    assert image.load(name, 0, 0, pool) == 1
    assert image.info(kv.String(name), tasks=pool) == 1
    with pytest.raises(TypeError, match="^Async_get\\(\\): can't get Async from NoneType$"):
        image.load(name, tasks=None)
    with pytest.raises(TypeError) as error:
        image.load(name, "x")
    assert str(error.value).startswith("Image::load(): unknown arguments:")
    loaded = kv.Image(name)
    assert loaded.getResized(kv.Size(4, 4), kv.Image.FilterBox, kv.Image.FilterBox, 0, pool).compare(
        loaded.getResized(kv.Size(4, 4), kv.Image.FilterBox, kv.Image.FilterBox)) == 0
    pool.shutdown()


# data and views

def test_view_shapes(kv):
    image = kv.Image(kv.Image.Type2D, kv.FormatRGBAu8n, kv.Size(640, 480))
    view = memoryview(image)
    assert (view.shape, view.strides, view.itemsize, view.format, view.nbytes, view.readonly) == ((480, 640, 4), (2560, 4, 1), 1, "B", 1228800, False)
    second = memoryview(image)
    assert second.shape == view.shape and second.strides == view.strides
    cube = kv.Image()
    cube.createCube(kv.FormatRf32, 16)
    assert (memoryview(cube).shape, memoryview(cube).strides) == ((6, 16, 16), (1024, 64, 4))
    one = kv.Image()
    one.create2D(kv.FormatRu16, 1)
    assert memoryview(one).ndim == 0 and memoryview(one).nbytes == 2
    half = kv.Image()
    half.create2D(kv.FormatRGf16, 2)
    assert np.frombuffer(memoryview(half), np.uint8).size == 16
    blocks = kv.Image()
    blocks.create2D(kv.FormatBC1RGBu8n, 8)
    with pytest.raises(TypeError, match="^invalid arguments$"):
        memoryview(blocks)
    with pytest.raises(BufferError):
        memoryview(kv.Image(kv.Image.Type2D, kv.FormatRGBAu8n, kv.Size(4, 4), kv.Image.FlagNoAllocate))


def test_views_write_through_and_block_reallocation(kv, rgba, tmp_path):
    image = rgba(4, 3)
    name = str(tmp_path / "small.png")
    image.save(name)
    array = np.asarray(image)
    array[2, 3] = (1, 2, 3, 4)
    out = bytearray(image.data_size)
    image.getData(out)
    assert out[(2 * 4 + 3) * 4:(2 * 4 + 3) * 4 + 4] == bytes((1, 2, 3, 4))
    for operation in (lambda: image.create2D(kv.FormatRGBAu8n, 8), lambda: image.load(name), lambda: image.info(name),
                      lambda: image.clear(), lambda: image.create(kv.Image.Type2D, kv.FormatRu8n, kv.Size(2, 2))):
        with pytest.raises(BufferError):
            operation()
        assert image.width == 4
    held = image
    image.destroyPtr()
    assert array[2, 3, 1] == 2, "a destroyed image keeps the pixels a view holds"
    del array
    gc.collect()
    fresh = rgba(4, 3)
    view = memoryview(fresh)
    view.release()
    assert fresh.create2D(kv.FormatRGBAu8n, 8) == 1


def test_data_methods(kv):
    image = kv.Image()
    image.create2D(kv.FormatRGBu8n, 3, 2, 3)
    src = bytes(range(1, 19))
    assert image.setData(src, kv.Layer(2, 1)) is None
    assert bytes(np.asarray(image)[2].tobytes()) == src
    aligned = bytearray(24)
    image.getData(aligned, kv.Layer(2, 1), 4)
    assert aligned[12:21] == src[9:18]
    image.setData(bytes(18), 5)
    assert np.asarray(image)[0].sum() == 0, "an int as the slice takes the first face, layer and level"
    assert image.getData(bytearray()) is None
    with pytest.raises(TypeError, match="^invalid arguments$"):
        image.getData(bytes(18))
    with pytest.raises(TypeError, match="^invalid arguments$"):
        image.setData(src, kv.Layer(0, 1), "4")
    with pytest.raises(ValueError, match="holds 17 bytes, the slice needs 18"):
        image.setData(src[:17])
    with pytest.raises(ValueError, match="holds 18 bytes, the slice needs 24"):
        image.getData(bytearray(18), kv.Layer(0, 1), 4)
    with pytest.raises(ValueError):
        image.setData(src, kv.Layer(3, 1))
    with pytest.raises(ValueError):
        image.getData(bytearray(64), kv.Slice(), 1, 4)


# queries and conversions

def test_queries(kv):
    image = kv.Image()
    image.createCube(kv.FormatRGBAf16, 8, 2, kv.Image.FlagMipmaps)
    assert (image.isCubeType(), image.hasMipmaps(), image.hasLayers(), image.isColorFormat(), image.isf16Format()) == (1, 1, 1, 1, 1)
    assert (image.components, image.pixel_size, image.block_width, image.format_name) == (4, 8, 1, "RGBAf16")
    assert image.getRegion() == image.region or str(image.getRegion()) == str(image.region)
    assert str(image.getRegion(kv.Image.FilterLinear)) == "( 0 0 0 ) - ( 2 2 1 )", "an int selects the level"
    assert str(image.getRegion(bogus=1)) == str(image.region)
    assert image.getStride() == image.stride == 64 and image.getDataSize() == image.data_size
    assert image.getLayerSize() * 2 == image.data_size == image.memory
    assert image.getTypeName() == "Cube" and image.getTypeName(kv.Image.Type3D) == "3D"
    assert str(image.getSlice(1)) == "( 0 6 ) : ( 0 2 ) : ( 1 1 )"
    part = image.getSlice(kv.Slice(kv.Face(1, 2)))
    assert type(part) is kv.Image and part.layers == 2 and part.is2DType() == 1
    assert image.findMipmap(kv.Size(3, 3)) == 2
    assert "RGBAf16" in image.description


def test_conversions_against_numpy(kv, rgba):
    image = rgba(6, 4)
    base = pixels(image)
    floats = image.toFormat(kv.FormatRGBAf32)
    assert np.allclose(pixels(floats), base / 255.0)
    assert floats.toFormat(kv.FormatRGBAu8n, 0).compare(image) == 0
    assert np.array_equal(pixels(image.getRotated(90)), np.rot90(base))
    assert np.array_equal(pixels(image.getRotated(-90, kv.Slice())), np.rot90(base, -1))
    box = image.getResized(kv.Size(3, 2), kv.Image.FilterBox, kv.Image.FilterBox)
    expected = base.reshape(2, 2, 3, 2, 4).astype(float).mean(axis=(1, 3))
    assert np.abs(pixels(box) - expected).max() <= 1, "each axis rounds to a code"
    levels = image.getMipmapped()
    assert levels.mipmaps == 3
    out = bytearray(3 * 2 * 4)
    levels.getData(out, kv.Mipmap(1, 1))
    assert np.abs(np.frombuffer(out, np.uint8).reshape(2, 3, 4) - expected).max() <= 1
    flipped = image.clonePtr()
    assert flipped.flipX() == 1 and np.array_equal(pixels(flipped), base[:, ::-1])
    assert flipped.flipY(kv.Region(0, 0, 6, 4)) == 1 and np.array_equal(pixels(flipped), base[::-1, ::-1])
    swapped = image.clonePtr()
    assert swapped.swap(0, 3) == 1 and np.array_equal(pixels(swapped), base[..., [3, 1, 2, 0]])
    green = image.getComponent(1)
    assert green.format == kv.FormatRu8n and np.array_equal(pixels(green), base[..., 1])
    target = kv.Image(kv.Image.Type2D, kv.FormatRGBAu8n, kv.Size(6, 4))
    assert target.copy(image, 2, 0) == 1 and np.array_equal(pixels(target)[..., 2], base[..., 0])
    assert target.copy(image, kv.Origin(1, 1, 0), kv.Region(0, 0, 2, 2)) == 1
    assert np.array_equal(pixels(target)[1:3, 1:3], base[:2, :2])
    layered = kv.Image()
    layered.create2D(kv.FormatRGBAu8n, 6, 4, 2)
    assert layered.copy(image, kv.Slice(kv.Layer(1, 1))) == 1 and np.array_equal(pixels(layered)[1], base)
    assert layered.copy(image, kv.Origin(0, 0, 0), kv.Slice(kv.Layer(0, 1))) == 1
    assert layered.compare(layered.clonePtr()) == 0 and layered.compare(image) == -1
    cube = layered.toType(kv.Image.TypeCube)
    assert cube.isLoaded() == 0, "two layers of 6x4 make no cube"
    strip = kv.Image()
    strip.create2D(kv.FormatRu8n, 24, 4)
    assert strip.toType(kv.Image.TypeCube).faces == 6


# image sampler

@pytest.mark.parametrize("fmt, dtype, value, word", [
    ("FormatRGBAu8n", np.uint8, (1, 2, 3, 4), (1, 2, 3, 4)),
    ("FormatRGBAu16", np.uint16, (65535, 2, 3, 4), (65535, 2, 3, 4)),
    ("FormatRGBAi32", np.int32, (-5, 2, 3, 4), (2**32 - 5, 2, 3, 4)),
    ("FormatRGBAf32", np.float32, (0.5, -2.0, 3.0, 1.0), tuple(np.array([0.5, -2.0, 3.0, 1.0], np.float32).view(np.uint32).tolist())),
])
def test_sampler_texels(kv, fmt, dtype, value, word):
    image = kv.Image(kv.Image.Type2D, getattr(kv, fmt), kv.Size(5, 3))
    sampler = kv.ImageSampler(image)
    sampler.set2D(4, 2, kv.ImageColor(*word))
    assert np.array_equal(np.asarray(image)[2, 4], np.array(value, dtype))
    np.asarray(image)[1, 3] = np.array(value, dtype)
    got = sampler.getTexel(1 * 5 + 3)
    assert (got.r, got.g, got.b, got.a) == word
    assert sampler.texels == 15 and str(sampler.size) == "( 5 3 1 )" and sampler.region.x == 0


def test_sampler_sampling_against_numpy(kv):
    image = kv.Image(kv.Image.Type2D, kv.FormatRf32, kv.Size(4, 3))
    grid = np.arange(12, dtype=np.float32).reshape(3, 4) ** 1.5
    np.asarray(image)[...] = grid
    sampler = kv.ImageSampler(image)
    value = lambda color: np.array([color.r], np.uint32).view(np.float32)[0]
    for x, y in [(0.25, 0.5), (2.75, 1.5), (1.0, 2.0)]:
        x0, y0 = int(x), int(y)
        x1, y1 = min(x0 + 1, 3), min(y0 + 1, 2)
        fx, fy = x - x0, y - y0
        expected = (grid[y0, x0] * (1 - fx) + grid[y0, x1] * fx) * (1 - fy) + (grid[y1, x0] * (1 - fx) + grid[y1, x1] * fx) * fy
        assert value(sampler.get2D(x, y)) == pytest.approx(expected, rel=1e-5)
    assert value(sampler.get2D(3, 1)) == grid[1, 3], "integers take the float form at texel centres"
    assert value(sampler.get2D(1.6, 0.4, 0, kv.Image.FilterPoint)) == grid[0, 2]
    assert value(sampler.get2D(4.5, 0.0, 1)) == pytest.approx((grid[0, 0] + grid[0, 1]) / 2), "repeat wraps"
    assert sampler.mad(kv.Color(2.0, 1.0, 1.0, 1.0), kv.Color(1.0, 0.0, 0.0, 0.0)) == 1
    assert np.allclose(np.asarray(image), grid * 2 + 1)
    assert sampler.clear(kv.Color(0.25, 0, 0, 0)) == 1 and (np.asarray(image) == 0.25).all()
    assert sampler.clear(color=5) is None and sampler.isCreated() == 0


def test_sampler_lifetime_and_bounds(kv):
    image = kv.Image(kv.Image.Type2D, kv.FormatRGBAu8n, kv.Size(256, 128))
    sampler = kv.ImageSampler(image)
    view = memoryview(sampler)
    assert (view.shape, view.strides, view.format, view.nbytes) == ((128, 256, 4), (1024, 4, 1), "B", 131072)
    with pytest.raises(BufferError):
        image.create2D(kv.FormatRu8n, 4)
    del image
    gc.collect()
    sampler.set2D(255, 127, kv.ImageColor(9))
    assert view[127, 255, 0] == 9, "the sampler keeps its image alive"
    with pytest.raises(BufferError):
        sampler.clear()
    view.release()
    for call in (lambda: sampler.set2D(256, 0, kv.ImageColor(1)), lambda: sampler.getTexel(256 * 128), lambda: sampler.setTexel(-1, kv.ImageColor(1)),
                 lambda: sampler.set3D(0, 0, 1, kv.ImageColor(1))):
        with pytest.raises(IndexError):
            call()
    with pytest.raises(TypeError, match="^Slice_get\\(\\): can't get Slice from int$"):
        kv.ImageSampler(kv.Image(), 5)
    assert kv.ImageSampler(image=kv.Image()).isCreated() == 0
    cube = kv.Image()
    cube.createCube(kv.FormatRGBAu8n, 4)
    faces = kv.ImageSampler(cube, kv.Slice(kv.Face(0, 6)))
    assert memoryview(faces).shape == (6, 4, 4, 4)
    face, tx, ty = faces.getCubeFace(1.0, 0.0, 0.0, 0.0, 0.0)
    assert (face, tx, ty) == (0, 0.5, 0.5)


def test_sampler_over_memory(kv):
    memory = bytearray(4 * 16)
    sampler = kv.ImageSampler()
    assert sampler.create(kv.Image.Type2D, kv.FormatRu8n, kv.Size(7, 4), 16, memory) == 1
    sampler.set2D(6, 3, kv.ImageColor(5))
    assert memory[3 * 16 + 6] == 5
    view = memoryview(sampler)
    assert (view.shape, view.strides) == ((4, 7), (16, 1)), "rows lie a stride apart"
    with pytest.raises(BufferError):
        np.frombuffer(sampler, np.uint8)
    view.release()
    with pytest.raises(BufferError):
        memory.append(0)
    assert sampler.create(kv.Image.Type3D, kv.FormatRu8n, kv.Size(4, 2, 3), 4, 10, memory) == 1
    assert sampler.layer_size == 10
    for bad in (lambda: sampler.create(1, kv.FormatRu8n, kv.Size(7, 4), -16, memory),
                # layouts past the address space
                lambda: sampler.create(1, kv.FormatRu8n, kv.Size(7, 2**32 - 1), 2**32 - 1, memory),
                lambda: sampler.create(kv.Image.Type3D, kv.FormatRu8n, kv.Size(4, 2, 2**32 - 1), 4, 2**62, memory)):
        with pytest.raises(ValueError):
            bad()
    assert sampler.create(1, kv.FormatRu8n, kv.Size(7, 4), 6, memory) == 0, "a stride below a row"
    assert sampler.create(kv.Image.Type3D, kv.FormatRu8n, kv.Size(4, 2, 3), 4, 7, memory) == 0, "a layer below its rows"
    with pytest.raises(ValueError):
        sampler.create(1, kv.FormatRu8n, kv.Size(7, 40), 16, memory)
    with pytest.raises(BufferError):
        sampler.create(1, kv.FormatRu8n, kv.Size(7, 4), 16, bytes(64))
    with pytest.raises(TypeError):
        sampler.create(1, kv.FormatRu8n, kv.Size(7, 4), 16, "memory")
    with pytest.raises(TypeError, match="^ImageSampler::create\\(\\): unknown arguments"):
        sampler.create(1, kv.FormatRu8n, kv.Size(7, 4), 16, -1)  # a negative address: nothing is mapped there
    sampler.clear()
    memory.append(0)


def test_encoders_without_device(kv):
    for cls, mode in ((kv.EncoderBC15, kv.EncoderBC15.ModeBC3RGBAu8n), (kv.EncoderBC67, kv.EncoderBC67.ModeBC7RGBAu8n), (kv.EncoderASTC, 0)):
        encoder = cls()
        assert encoder.isCreated(mode) == 0 and encoder.clear() is None
        assert type(encoder.clonePtr()) is cls


def test_device_paths(kv, journal, tmp_path):
    device, compute, slice_ = kv.Device(), kv.Compute(), kv.Slice()
    dest = device.createTexture2D(kv.FormatRGBAu8n, 8, 8)
    jpeg = io.BytesIO()
    PIL.fromarray(np.full((8, 16, 3), 100, np.uint8)).save(jpeg, "JPEG")
    name = str(tmp_path / "grey.jpg")
    open(name, "wb").write(jpeg.getvalue())
    decoder = kv.DecoderJPEG()
    texture = decoder.loadTexture(device, name)
    assert type(texture) is kv.Texture and (texture.getWidth(), texture.getHeight()) == (16, 8)
    assert texture.getFormat() == kv.FormatRGBAu8n
    blob = kv.Blob()
    blob.write(jpeg.getvalue())
    blob.seek(0)
    assert decoder.loadTexture(device, blob, 0).getWidth() == 16
    missing = decoder.loadTexture(device, str(tmp_path / "none.jpg"))
    assert type(missing) is kv.Texture and not missing, "a failed load still gives a Texture object"
    journal.clear()
    assert decoder.create(device, kv.DecoderJPEG.FlagsAll) == 0, "two positional numbers take the mode form"
    assert decoder.create(device, flags=kv.DecoderJPEG.FlagRGBA) == 0
    assert decoder.dispatch(compute, 2, dest, texture, slice_) == 0
    assert decoder.dispatchYUV(compute, 4, dest, texture) == 0
    encoder = kv.EncoderBC67()
    assert encoder.create(device, flags=kv.EncoderBC67.FlagsAll) == 0
    assert encoder.dispatch(compute, 2, dest, texture, slice_, slice_, components=3) == 0
    entries = [entry for entry in journal.entries() if entry.startswith(("DecoderJPEG::", "EncoderBC67::"))]
    assert entries[:4] == ["DecoderJPEG::create(device, mode 127)", "DecoderJPEG::create(device, flags 4)",
                           "DecoderJPEG::dispatch(2, src slice 0 0 0)", "DecoderJPEG::dispatchYUV(4)"]
    for call in (lambda: decoder.dispatch(compute, 2, dest, texture, slice_, 5),
                 lambda: decoder.dispatch(kv.Command(), 2, dest, texture),
                 lambda: kv.EncoderBC15().dispatch(compute, 0, kv.Image(), texture)):
        with pytest.raises(TypeError, match="::dispatch\\(\\): unknown arguments:\n"):
            call()
