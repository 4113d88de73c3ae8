"""kalvoren.Font: its constructor, loading by name and from every stream kind, measuring, and the text
forms of getRect, create and draw (a str, or the address of zero-terminated UTF-32 codes: real
ctypes buffers only; an address below 65536 is refused before the engine sees it)."""
import ctypes
import gc

import pytest

import kalvorend as kv

FACE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
DEVICES = ["Device", "D3D12Device", "D3D11Device", "MTLDevice", "VKDevice", "FUDevice"]
COMMANDS = ["Command", "D3D12Command", "MTLCommand", "VKCommand", "FUCommand"]
LINES = {
    "load": ["(const char* name) -> bool", "(Stream stream) -> bool"],
    "getAdvance": ["(const FontStyle style, uint32_t code) -> float32_t"],
    "getRect": ["(const Vector3f position, const FontStyle style, const char* str) -> Rect",
                "(const Vector3f position, const FontStyle style, const uint32_t* str) -> Rect"],
    "create": ["(const Device device, const FontStyle style, const char* str) -> void",
               "(const Device device, const FontStyle style, const uint32_t* str) -> void"],
    "draw": ["(Command command, const Vector3f position, const FontStyle style, const char* str) -> void",
             "(Command command, const Vector3f position, const FontStyle style, const uint32_t* str) -> void"],
    "flush": ["(const Device device) -> bool"],
}


def unknown(method):
    return "Font::%s(): unknown arguments:\n" % method + "".join(line + "\n" for line in LINES[method])


def utf32(text):
    """A zero-terminated UTF-32 text in memory that stays alive with the returned buffer."""
    return (ctypes.c_uint32 * (len(text) + 1))(*[ord(c) for c in text], 0)


@pytest.fixture
def font():
    loaded = kv.Font()
    assert loaded.load(FACE) == 1
    return loaded


def font_calls(journal):
    return [entry for entry in journal.entries() if entry.startswith("Font::")]


def rect(r):
    return (r.left, r.right, r.bottom, r.top)


def test_constructor(journal, engine):
    assert kv.Font() and str(kv.Font()).startswith("Font Valid: 1;")
    assert kv.Font(size=1).isLoaded() == 0  # keywords alone are not looked at
    gc.collect()
    before = engine.live_objects()
    journal.clear()
    for args in [(1,), ("a",), (None,), (kv.Font(),)]:
        with pytest.raises(TypeError) as raised:
            kv.Font(*args)
        assert str(raised.value) == "Font::Font(): unknown arguments:\n(void)\n"
    del raised, args
    gc.collect()
    assert engine.live_objects() == before and font_calls(journal) == ["Font::Font()"]
    with pytest.raises(TypeError, match="is not an acceptable base type"):
        type("MyFont", (kv.Font,), {})


def test_load_by_name_and_clear(journal):
    font = kv.Font()
    assert font.load("/nonexistent.ttf") == 0 and font.isLoaded() == 0
    assert font.load(name=FACE) == 1 and font.isLoaded() == 1
    assert type(font.load(FACE)) is int
    font.clear()
    assert font.isLoaded() == 0 and "Font::clear()" in journal.entries()


def test_load_from_every_stream_kind(tmp_path):
    data = open(FACE, "rb").read()
    blob = kv.Blob()
    blob.write(data)
    blob.seek(0)
    file = kv.File()
    assert file.open(FACE, "rb")
    results = {type(stream).__name__: kv.Font().load(stream) for stream in
               [blob, file, kv.Stream(), kv.Socket(), kv.SocketSSL(), kv.Source()]}
    assert results == {"Blob": 1, "File": 1, "Stream": 0, "Socket": 0, "SocketSSL": 0, "Source": 0}


@pytest.mark.parametrize("call, method", [
    (lambda f: f.load(None), "load"),
    (lambda f: f.load(5), "load"),
    (lambda f: f.load(type("MyStream", (kv.Stream,), {})()), "load"),
    (lambda f: f.getAdvance(kv.FontStyle(), "A"), "getAdvance"),
    (lambda f: f.getAdvance((16,), 65), "getAdvance"),
    (lambda f: f.getRect((0.0, 0.0, 0.0), kv.FontStyle(), "x"), "getRect"),
    (lambda f: f.getRect(kv.Vector3f(0, 0, 0), kv.FontStyle(), "a\0b"), "getRect"),
    (lambda f: f.getRect(kv.Vector3f(0, 0, 0), kv.FontStyle(), None), "getRect"),
    (lambda f: f.create(type("MyDevice", (kv.Device,), {})(), kv.FontStyle(), "x"), "create"),
    (lambda f: f.draw(kv.Device(), kv.Vector3f(0, 0, 0), kv.FontStyle(), "x"), "draw"),
    (lambda f: f.flush(kv.Command()), "flush"),
    (lambda f: f.flush(None), "flush"),
])
def test_refused_arguments(font, journal, call, method):
    journal.clear()
    with pytest.raises(TypeError) as raised:
        call(font)
    assert str(raised.value) == unknown(method) and font_calls(journal) == []


def test_advance_takes_any_code_by_its_low_bits(font):
    style = kv.FontStyle()
    advance = font.getAdvance(style, 65)
    assert type(advance) is float and advance > 0
    assert font.getAdvance(code=65, style=style) == advance
    assert font.getAdvance(style, -1) == font.getAdvance(style, 2**32 - 1) == font.getAdvance(style, 2**64 - 1)


def test_a_text_measures_the_same_as_str_and_as_codes(font):
    style, position = kv.FontStyle(), kv.Vector3f(1.0, 2.0, 0.0)
    text = "H\u00e9llo \U0001F600"
    codes = utf32(text)
    by_str = font.getRect(position, style, text)
    by_codes = font.getRect(position, style, ctypes.addressof(codes))
    assert type(by_str) is kv.Rect and rect(by_str) == rect(by_codes)
    assert rect(font.getRect(str=ctypes.addressof(codes), style=style, position=position)) == rect(by_str)
    assert rect(by_str)[0] == 1.0 and rect(by_str)[1] > 1.0


@pytest.mark.parametrize("device", DEVICES)
def test_create_takes_every_device(font, journal, device):
    style = kv.FontStyle()
    codes = utf32("Hi")
    journal.clear()
    assert font.create(getattr(kv, device)(), style, "Hi") is None
    assert font.create(getattr(kv, device)(), style, ctypes.addressof(codes)) is None
    assert font_calls(journal) == ["Font::create(Device, 16, Hi)", "Font::create(Device, 16, 2 codes)"]
    result = font.flush(getattr(kv, device)())
    assert type(result) is int and result in (0, 1)


@pytest.mark.parametrize("command", COMMANDS)
def test_draw_takes_every_command(font, journal, command):
    style = kv.FontStyle()
    codes = utf32("Hi!")
    journal.clear()
    font.draw(getattr(kv, command)(), kv.Vector3f(1.0, 2.0, 0.0), style, "Hi")
    font.draw(command=getattr(kv, command)(), position=kv.Vector3f(1.0, 2.0, 0.0), style=style, str=ctypes.addressof(codes))
    assert font_calls(journal) == ["Font::draw(Command, 1, 2, 16, Hi)", "Font::draw(Command, 1, 2, 16, 3 codes)"]


# Nothing is ever mapped below 65536: such an address is a mistaken value, refused with the method's
# TypeError before the engine is called, 0 included.
@pytest.mark.parametrize("address", [0, 1, 4096, 65535])
@pytest.mark.parametrize("method", ["getRect", "create", "draw"])
def test_an_address_below_65536_is_refused(font, journal, method, address):
    style, position = kv.FontStyle(), kv.Vector3f(0, 0, 0)
    call = {"getRect": lambda: font.getRect(position, style, address),
            "create": lambda: font.create(kv.Device(), style, address),
            "draw": lambda: font.draw(kv.Command(), position, style, address)}[method]
    journal.clear()
    with pytest.raises(TypeError) as raised:
        call()
    assert str(raised.value) == unknown(method) and font_calls(journal) == []
