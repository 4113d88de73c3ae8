"""kalvoren.Canvas: its method and property tables, the TypeError text of every method, each form with
what the engine received, the tree of canvases and the elements in order, fonts and textures by name
(from streams, textures and tables of 256-byte rows), and draw: the order of its callbacks, what their
answers do, exceptions, and callbacks that take the canvas away while it draws."""
import array
import io

import numpy as np
import pytest

import exported

import kalvorend as kv

FACE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

# name and calling convention ("n" no arguments, "a" positional and keyword ones), in table order
METHODS = """clear n, isCreated n, getScale a, create a, setPipelineHash a, getPipelineHash n, getColorFormat n,
    getDepthFormat n, getMultisample n, setOrder a, getOrder n, setEnabled a, isEnabled n, setViewport a, getViewport n,
    getWidth n, getHeight n, clearColor n, setColor a, getColor n, clearScissor n, setScissor a, getScissor n,
    clearTransform n, setTransform a, getTransform n, setParent a, getParent n, addChild a, removeChild a, raiseChild a,
    lowerChild a, releaseChildren n, findChild a, isChild a, getNumChildren n, getChildren n, getChild a, addElement a,
    removeElement a, raiseElement a, lowerElement a, findElement a, isElement a, getNumElements n, getElements n,
    getElement a, isFont a, addFont a, removeFont a, getFont a, isTexture a, addTexture a, removeTexture a, getTexture a,
    setDepthMask a, getDepthMask n, setDepthFunc a, getDepthFunc n, draw a, setCreateCallback a, setPipelineCallback a,
    setBeginCallback a, setDrawCallback a, getNumDrawPipelines n, getNumDrawElements n, getNumDrawCommands n, getRect n"""
PROPERTIES = {
    "pipeline_hash": "getPipelineHash", "color_format": "getColorFormat", "depth_format": "getDepthFormat",
    "multisample": "getMultisample", "order": "getOrder", "viewport": "getViewport", "width": "getWidth",
    "height": "getHeight", "color": "getColor", "scissor": "getScissor", "transform": "getTransform", "parent": "getParent",
    "num_children": "getNumChildren", "num_elements": "getNumElements", "depth_mask": "getDepthMask",
    "depth_func": "getDepthFunc", "num_draw_pipelines": "getNumDrawPipelines", "num_draw_elements": "getNumDrawElements",
    "num_draw_commands": "getNumDrawCommands", "rect": "getRect"}

STREAM = "(const char* name, Stream stream) -> bool"
ROWS = "(const char* name, const uint8_t(*)[256] blob) -> bool"
LINES = {
    "getScale": ["(const Target target, uint32_t scale) -> uint32_t"],
    "create": ["(const Device device, Format color, Format depth, uint32_t multisample, uint32_t scale) -> bool",
               "(const Device device, const Target target, uint32_t scale) -> bool"],
    "setPipelineHash": ["(uint32_t hash) -> void"],
    "setOrder": ["(int32_t order) -> void"],
    "setEnabled": ["(bool enabled) -> void"],
    "setViewport": ["(uint32_t width, uint32_t height) -> void", "(float32_t width, float32_t height) -> void",
                    "(const Viewport viewport) -> void"],
    "setColor": ["(float32_t r, float32_t g, float32_t b, float32_t a) -> void", "(const Color color) -> void"],
    "setScissor": ["(const Rect scissor) -> void"],
    "setTransform": ["(const Matrix4x4f transform) -> void"],
    "setParent": ["(Canvas parent) -> uint32_t"],
    "addChild": ["(Canvas child) -> uint32_t"],
    "removeChild": ["(Canvas child) -> bool"],
    "raiseChild": ["(Canvas child) -> bool"],
    "lowerChild": ["(Canvas child) -> bool"],
    "findChild": ["(const Canvas child) -> uint32_t"],
    "isChild": ["(const Canvas child) -> bool"],
    "getChild": ["(uint32_t index) -> const Canvas", "(uint32_t index) -> Canvas"],
    "addElement": ["(CanvasElement element) -> uint32_t"],
    "removeElement": ["(CanvasElement element) -> bool"],
    "raiseElement": ["(CanvasElement element) -> bool"],
    "lowerElement": ["(CanvasElement element) -> bool"],
    "findElement": ["(const CanvasElement element) -> uint32_t"],
    "isElement": ["(const CanvasElement element) -> bool"],
    "getElement": ["(uint32_t index) -> const CanvasElement", "(uint32_t index) -> CanvasElement"],
    "isFont": ["(const char* name) -> bool"],
    "addFont": [STREAM, ROWS],
    "removeFont": ["(const char* name) -> void"],
    "getFont": ["(const char* name) -> Font"],
    "isTexture": ["(const char* name) -> bool"],
    "addTexture": [STREAM, "(const char* name, Texture texture) -> bool", ROWS],
    "removeTexture": ["(const char* name) -> void"],
    "getTexture": ["(const char* name) -> Texture"],
    "setDepthMask": ["(Pipeline.DepthMask mask) -> void"],
    "setDepthFunc": ["(Pipeline.DepthFunc func) -> void"],
    "draw": ["(Command command, const Target target) -> void", "(Command command) -> void"],
    "setCreateCallback": ["(const Canvas.CreateCallback func) -> void"],
    "setPipelineCallback": ["(const Canvas.PipelineCallback func) -> void"],
    "setBeginCallback": ["(const Canvas.BeginCallback func) -> void"],
    "setDrawCallback": ["(const Canvas.DrawCallback func) -> void"],
}
MAX = 2**32 - 1


def table(text):
    return [tuple(entry.split()) for entry in text.split(",")]


def refused(call, head, lines):
    """The call fails with the TypeError of the method's head that lists its lines, as no form took it."""
    with pytest.raises(TypeError) as raised:
        call()
    assert str(raised.value) == "%s(): unknown arguments:\n%s" % (head, "".join(line + "\n" for line in lines))


def raises_unknown(call, method):
    refused(call, "Canvas::" + method, LINES[method])


@pytest.fixture
def device():
    return kv.Device()


@pytest.fixture
def command(device):
    return device.createCommand()


def rect(r):
    return (r.left, r.right, r.bottom, r.top)


def plain(value):
    """What a result holds, to compare: an engine object by its class and engine object, a value by
    its fields."""
    if value is None or isinstance(value, (int, float, str)):
        return value
    if hasattr(value, "getInternalPtr"):
        return type(value).__name__, value.getInternalPtr()
    return (type(value).__name__,) + tuple(getattr(value, name) for name, item in vars(type(value)).items()
                                           if type(item).__name__ == "member_descriptor")


def state(canvas):
    return (canvas.num_children, canvas.num_elements, canvas.isEnabled(), canvas.isCreated(), canvas.order, canvas.pipeline_hash,
            plain(canvas.viewport), plain(canvas.color), plain(canvas.scissor), plain(canvas.transform))


# ---- tables and texts

def test_method_and_property_tables():
    exported.check_method_table(kv.Canvas, table(METHODS))
    names = [name for name, item in vars(kv.Canvas).items() if exported.is_property(item)]
    assert names == list(PROPERTIES)
    canvas = kv.Canvas()
    canvas.setViewport(3, 4)
    canvas.setColor(1, 0.5, 0, 1)
    for name, getter in PROPERTIES.items():
        value, expected = getattr(canvas, name), getattr(canvas, getter)()
        assert type(value) is type(expected) and plain(value) == plain(expected), name
        with pytest.raises(AttributeError):
            setattr(canvas, name, expected)


@pytest.mark.parametrize("method", sorted(LINES))
def test_every_method_lists_its_forms(method):
    raises_unknown(lambda: getattr(kv.Canvas(), method)(object()), method)


class Subclassed(kv.Texture):
    pass


@pytest.mark.parametrize("method, call", [
    ("getScale", lambda c, o: c.getScale(None)),
    ("getScale", lambda c, o: c.getScale(o.target, 1.5)),
    ("create", lambda c, o: c.create(Subclassed(), kv.FormatRGBAu8n, kv.FormatDf32)),
    ("create", lambda c, o: c.create(o.device, o.device)),
    ("create", lambda c, o: c.create(o.device, "RGBA", 0)),
    ("setEnabled", lambda c, o: c.setEnabled(2**31)),
    ("setOrder", lambda c, o: c.setOrder(1.5)),
    ("setViewport", lambda c, o: c.setViewport("800", 600)),
    ("setViewport", lambda c, o: c.setViewport(kv.Rect())),
    ("setColor", lambda c, o: c.setColor(1, 0, 0)),
    ("setColor", lambda c, o: c.setColor((1, 0, 0, 1))),
    ("setScissor", lambda c, o: c.setScissor(kv.Scissor())),
    ("setTransform", lambda c, o: c.setTransform(kv.Matrix4x4d())),
    ("addChild", lambda c, o: c.addChild(None)),
    ("addChild", lambda c, o: c.addChild(o.element)),
    ("addElement", lambda c, o: c.addElement(o.canvas)),
    ("addElement", lambda c, o: c.addElement(o.script_element)),
    ("getChild", lambda c, o: c.getChild(-1.0)),
    ("getElement", lambda c, o: c.getElement("0")),
    ("isFont", lambda c, o: c.isFont("a\0b")),
    ("isTexture", lambda c, o: c.isTexture(b"name")),
    ("addFont", lambda c, o: c.addFont("f", o.texture)),
    ("addTexture", lambda c, o: c.addTexture("t", Subclassed())),
    ("draw", lambda c, o: c.draw(o.command, 5)),
    ("draw", lambda c, o: c.draw(o.device)),
    ("setDrawCallback", lambda c, o: c.setDrawCallback(None)),
    ("setBeginCallback", lambda c, o: c.setBeginCallback(5)),
    ("setCreateCallback", lambda c, o: c.setCreateCallback(call=print)),
])
def test_wrong_arguments_give_the_text_and_change_nothing(journal, command, device, method, call):
    class ScriptElement(kv.CanvasElement):
        pass

    o = type("Objects", (), dict(target=kv.Target(), device=device, command=command, canvas=kv.Canvas(),
                                 element=kv.CanvasElement(), script_element=ScriptElement(), texture=kv.Texture()))
    canvas = kv.Canvas()
    before = state(canvas)
    journal.clear()
    raises_unknown(lambda: call(canvas, o), method)
    assert journal.entries() == [] and state(canvas) == before


# ---- the forms

@pytest.mark.parametrize("call, entry", [
    (lambda c, o: c.create(o.device, kv.FormatRGBAu8n, kv.FormatDf32), "Canvas::create(Device, %d, %d, 1, 0)"),
    (lambda c, o: c.create(o.device, kv.FormatRGBAu8n, kv.FormatDf32, 4, 150), "Canvas::create(Device, %d, %d, 4, 150)"),
    (lambda c, o: c.create(o.vk_device, color=kv.FormatRGBAu8n, depth=kv.FormatDf32, scale=2), "Canvas::create(Device, %d, %d, 1, 2)"),
    (lambda c, o: c.create(o.device, o.target), "Canvas::create(Device, Target, 0)"),
    (lambda c, o: c.create(device=o.device, target=o.target, scale=2), "Canvas::create(Device, Target, 2)"),
    (lambda c, o: c.draw(o.command), "Canvas::draw(Command)"),
    (lambda c, o: c.draw(command=o.command, target=o.target), "Canvas::draw(Command, Target)"),
])
def test_create_and_draw_forms(journal, device, command, call, entry):
    objects = type("Objects", (), dict(device=device, vk_device=kv.VKDevice(device), command=command, target=kv.Target()))
    canvas = kv.Canvas()
    journal.clear()
    call(canvas, objects)
    assert journal.entries()[0] == (entry % (kv.FormatRGBAu8n, kv.FormatDf32) if "%d" in entry else entry)


def test_create_keeps_the_formats(device):
    canvas = kv.Canvas()
    # a device of a platform that is not here is not valid
    assert canvas.isCreated() == 0 and canvas.create(kv.Device(kv.Context(kv.PlatformD3D12)), kv.FormatRGBAu8n, kv.FormatDf32) == 0
    assert canvas.create(device, kv.FormatRGBAu8n, kv.FormatDf32, 4) == 1
    assert (canvas.isCreated(), canvas.color_format, canvas.depth_format, canvas.multisample) == (1, kv.FormatRGBAu8n, kv.FormatDf32, 4)
    # a format past the enumeration is refused by the stand-in, the state kept
    assert canvas.create(device, MAX, kv.FormatDf32) == 0 and canvas.multisample == 4


@pytest.mark.parametrize("call, scale", [
    (lambda c, t: c.getScale(t), 100), (lambda c, t: c.getScale(t, 50), 50), (lambda c, t: c.getScale(scale=-1, target=t), MAX)])
def test_get_scale(call, scale):
    assert call(kv.Canvas(), kv.Target()) == scale


@pytest.mark.parametrize("call, size", [
    (lambda c: c.setViewport(800, 600), (800.0, 600.0)),
    (lambda c: c.setViewport(800.5, 600), (800.5, 600.0)),
    (lambda c: c.setViewport(width=2.25, height=3), (2.25, 3.0)),
    (lambda c: c.setViewport(-1, 2), (4294967296.0, 2.0)),
    (lambda c: c.setViewport(kv.Viewport(0, 0, 16, 9)), (16.0, 9.0)),
])
def test_viewport_forms(call, size):
    canvas = kv.Canvas()
    call(canvas)
    assert (canvas.getWidth(), canvas.getHeight()) == size == (canvas.viewport.width, canvas.viewport.height)


def test_state_round_trips_as_copies():
    canvas = kv.Canvas()
    canvas.setColor(1, 0, 0, 1)
    red = canvas.getColor()
    assert (red.r, red.g, red.b, red.a) == (1, 0, 0, 1)
    canvas.setColor(kv.Color(0, 1, 0, 0.5))
    red.r = 0.25  # a copy
    assert (canvas.color.r, canvas.color.g, canvas.color.a) == (0, 1, 0.5)
    canvas.clearColor()
    assert (canvas.color.r, canvas.color.a) == (1, 1)
    canvas.setScissor(kv.Rect(1, 2, 3, 4))
    assert rect(canvas.scissor) == (1, 2, 3, 4)
    canvas.clearScissor()
    assert rect(canvas.getScissor()) != (1, 2, 3, 4)
    canvas.setTransform(kv.Matrix4x4f.translate(1, 2, 3))
    assert plain(canvas.transform) == plain(kv.Matrix4x4f.translate(1, 2, 3))
    canvas.clearTransform()
    assert plain(canvas.transform) == plain(kv.Matrix4x4f.identity)
    canvas.setOrder(-5)
    canvas.setPipelineHash(-1)
    canvas.setEnabled(2)
    assert (canvas.order, canvas.pipeline_hash, canvas.isEnabled()) == (-5, MAX, 1)
    canvas.setEnabled(0)
    assert canvas.isEnabled() == 0 and type(canvas.isEnabled()) is int
    canvas.setDepthMask(kv.Pipeline.DepthMaskWrite)
    canvas.setDepthFunc(kv.Pipeline.DepthFuncLess)
    # values past the enumerations are ignored by the stand-in
    canvas.setDepthMask(MAX)
    canvas.setDepthFunc(1000)
    assert (canvas.depth_mask, canvas.getDepthFunc()) == (kv.Pipeline.DepthMaskWrite, kv.Pipeline.DepthFuncLess)


# ---- the tree and the elements

def test_children_in_order_without_cycles():
    root = kv.Canvas()
    a, b = kv.Canvas(root), kv.Canvas()
    assert root.addChild(b) == 1 and root.addChild(b) == 1
    assert [child.equalPtr(x) for child, x in zip(root.getChildren(), (a, b))] == [True, True]
    assert type(root.getChild(0)) is kv.Canvas and root.getChild(1).equalPtr(b) and not root.getChild(2)
    assert root.getChild(MAX).isValidPtr() is False
    assert (root.findChild(b), root.isChild(b), root.num_children) == (1, 1, 2)
    assert root.lowerChild(b) == 1 and root.getChild(0).equalPtr(b)
    assert root.raiseChild(b) == 1 and root.getChild(1).equalPtr(b)
    assert a.getParent().equalPtr(root) and a.parent.equalPtr(root) and not root.getParent()
    # no canvas becomes its own ancestor
    assert a.addChild(root) == MAX and a.addChild(a) == MAX and root.setParent(a) == MAX
    assert b.setParent(a) == 0 and a.isChild(b) and not root.isChild(b) and root.findChild(b) == MAX
    assert root.removeChild(a) == 1 and root.removeChild(a) == 0 and not a.parent
    a.releaseChildren()
    assert a.getChildren() == () and not b.parent


def test_a_tree_keeps_to_its_depth():
    root = kv.Canvas()
    chain = [root]
    for _ in range(255):
        chain.append(kv.Canvas(chain[-1]))
    assert chain[-1].parent.equalPtr(chain[-2])
    deeper = kv.Canvas(chain[-1])
    assert not deeper.parent and chain[-1].addChild(kv.Canvas()) == MAX
    # a tree of two levels does not fit below the 255th either
    pair = kv.Canvas()
    kv.Canvas(pair)
    assert chain[-2].addChild(pair) == MAX and chain[-3].addChild(pair) == 1
    leaf = chain[-1]
    del chain
    # drawn and released level by level without running out of stack
    calls = []
    leaf.setBeginCallback(lambda command, canvas: calls.append(canvas) or True)
    root.draw(kv.Device().createCommand())
    assert len(calls) == 1
    del root
    assert not leaf.parent


def test_elements_in_order_and_their_base_type():
    canvas, other = kv.Canvas(), kv.Canvas()
    text, rect = kv.CanvasText(canvas, "a"), kv.CanvasRect(canvas)
    mesh = kv.CanvasMesh()
    assert canvas.addElement(mesh) == 2 and canvas.addElement(mesh.getCanvasElement()) == 2
    elements = canvas.getElements()
    assert [type(e) for e in elements] == [kv.CanvasElement] * 3
    assert [e.getType() for e in elements] == [kv.CanvasElement.TypeText, kv.CanvasElement.TypeRect, kv.CanvasElement.TypeMesh]
    assert type(canvas.getElement(1)) is kv.CanvasElement and canvas.getElement(1).equalPtr(rect)
    assert not canvas.getElement(3) and not canvas.getElement(MAX)
    assert (canvas.findElement(rect), canvas.isElement(rect), canvas.num_elements) == (1, 1, 3)
    assert canvas.lowerElement(mesh) == 1 and canvas.getElement(0).equalPtr(mesh)
    assert canvas.raiseElement(mesh) == 1 and canvas.getElement(2).equalPtr(mesh)
    # an element belongs to one canvas at a time
    assert other.addElement(text) == 0 and not canvas.isElement(text) and text.getCanvas().equalPtr(other)
    assert canvas.removeElement(rect) == 1 and canvas.removeElement(rect) == 0 and not rect.getCanvas()
    assert canvas.findElement(rect) == MAX and canvas.raiseElement(rect) == 0
    canvas.clear()
    assert canvas.getElements() == () and not mesh.canvas


def test_rect_bounds_the_enabled_elements():
    canvas = kv.Canvas()
    a, b = kv.CanvasRect(canvas), kv.CanvasRect(canvas)
    a.setSize(2, 3)
    b.setPosition(10, 10)
    b.setSize(1, 1)
    assert rect(canvas.getRect()) == rect(canvas.rect) == (0, 11, 0, 11)
    b.setEnabled(0)
    assert rect(canvas.getRect()) == (0, 2, 0, 3)


# ---- fonts and textures

def padded(data):
    return data + bytes(-len(data) % 256)


@pytest.fixture(scope="module")
def face():
    return padded(open(FACE, "rb").read())


@pytest.fixture(scope="module")
def png():
    from PIL import Image
    out = io.BytesIO()
    Image.new("RGBA", (4, 4), (255, 0, 0, 255)).save(out, "PNG")
    return padded(out.getvalue())


ROW_SOURCES = [
    ("bytes", bytes), ("bytearray", bytearray), ("memoryview", memoryview), ("array", lambda data: array.array("B", data)),
    ("numpy rows", lambda data: np.frombuffer(data, np.uint8).reshape(-1, 256)),
    ("numpy words", lambda data: np.frombuffer(data, np.uint32)),
]


@pytest.mark.parametrize("name, make", ROW_SOURCES, ids=[name for name, _ in ROW_SOURCES])
def test_fonts_and_textures_from_rows_of_every_bytes_like_object(journal, face, png, name, make):
    canvas = kv.Canvas()
    journal.clear()
    assert canvas.addFont("sans", make(face)) == 1 and canvas.addTexture(name="red", blob=make(png)) == 1
    assert [e for e in journal.entries() if e.startswith("Canvas::")] == [
        "Canvas::addFont(sans, blob, %d)" % (len(face) // 256), "Canvas::addTexture(red, blob, %d)" % (len(png) // 256)]
    assert canvas.isFont("sans") and canvas.getFont("sans").isLoaded() and type(canvas.getFont("sans")) is kv.Font
    assert canvas.isTexture("red") and type(canvas.getTexture("red")) is kv.Texture


REFUSED_ROWS = [
    ("empty", b""), ("255 bytes", b"\0" * 255), ("257 bytes", b"\0" * 257), ("str", "\0" * 256), ("list", [0] * 256),
    ("strided view", memoryview(bytearray(512))[::2]), ("Fortran order", np.zeros((2, 256), np.uint8).T),
    ("None", None), ("int", 256),
]


@pytest.mark.parametrize("blob", [blob for _, blob in REFUSED_ROWS], ids=[name for name, _ in REFUSED_ROWS])
def test_rows_refused_fail_the_form_before_the_engine(journal, blob):
    canvas = kv.Canvas()
    journal.clear()
    raises_unknown(lambda: canvas.addFont("f", blob), "addFont")
    raises_unknown(lambda: canvas.addTexture("t", blob), "addTexture")
    assert journal.entries() == [] and not canvas.isFont("f") and not canvas.isTexture("t")


def test_fonts_and_textures_by_name(journal, face, png):
    canvas = kv.Canvas()
    blob = kv.Blob()
    blob.write(face)
    blob.seek(0)
    file = kv.File()
    assert file.open(FACE, "rb")
    journal.clear()
    assert canvas.addFont("blob", blob) == 1 and canvas.addFont("file", stream=file) == 1
    assert canvas.addFont("empty", kv.Blob()) == 0 and canvas.addFont("rows", b"\0" * 256) == 0
    assert [e for e in journal.entries() if e.startswith("Canvas::")] == [
        "Canvas::addFont(blob, Stream)", "Canvas::addFont(file, Stream)", "Canvas::addFont(empty, Stream)",
        "Canvas::addFont(rows, blob, 1)"]
    assert [canvas.isFont(n) for n in ("blob", "file", "empty", "rows")] == [1, 1, 0, 0]
    canvas.removeFont("blob")
    assert not canvas.isFont("blob") and not canvas.getFont("blob").isValidPtr()
    texture = kv.VKTexture()
    assert canvas.addTexture("texture", texture) == 1
    got = canvas.getTexture("texture")
    assert type(got) is kv.Texture and got.equalPtr(texture)
    image = kv.Blob()
    image.write(png)
    image.seek(0)
    assert canvas.addTexture("image", image) == 1 and canvas.addTexture("bad", b"\1" * 256) == 0
    assert (canvas.isTexture("image"), canvas.isTexture("bad"), canvas.isTexture("nothing")) == (1, 0, 0)
    canvas.removeTexture("texture")
    assert not canvas.getTexture("texture") and canvas.getTexture("image")
    canvas.clear()
    assert not canvas.isFont("file") and not canvas.isTexture("image")


# ---- drawing and its callbacks

class Steps:
    """The callbacks of a canvas and its elements, each answering what it is told."""

    def __init__(self, answers=None):
        self.seen = []
        self.answers = answers or {}

    def __call__(self, step):
        def callback(*args):
            self.seen.append((step, args))
            answer = self.answers.get(step, True)
            if isinstance(answer, BaseException):
                raise answer
            return answer
        return callback

    def names(self):
        return [step for step, _ in self.seen]


def drawn(canvas, steps, **elements):
    canvas.setBeginCallback(steps("begin"))
    canvas.setPipelineCallback(steps("pipeline"))
    canvas.setDrawCallback(steps("draw"))
    for name, element in elements.items():
        element.setDrawCallback(steps(name))


def test_draw_runs_the_callbacks_in_order_and_counts(journal, command):
    canvas = kv.Canvas()
    first, second, hidden, last = kv.CanvasText(canvas), kv.CanvasRect(canvas), kv.CanvasMesh(canvas), kv.CanvasStrip(canvas)
    first.setOrder(5)
    hidden.setEnabled(0)
    child, hidden_child = kv.Canvas(canvas), kv.Canvas(canvas)
    hidden_child.setEnabled(0)
    steps = Steps()
    drawn(canvas, steps, first=first, second=second, hidden=hidden, last=last)
    child.setBeginCallback(steps("child"))
    hidden_child.setBeginCallback(steps("hidden child"))
    journal.clear()
    canvas.draw(command)
    assert steps.names() == ["begin", "pipeline", "second", "pipeline", "last", "pipeline", "first", "draw", "child"]
    begin, pipeline = steps.seen[0][1], steps.seen[1][1]
    assert [type(x) for x in begin] == [kv.Command, kv.Canvas] and begin[0].equalPtr(command) and begin[1].equalPtr(canvas)
    assert [type(x) for x in pipeline] == [kv.Pipeline, kv.Canvas, kv.CanvasElement] and pipeline[2].equalPtr(second)
    element = steps.seen[6][1]
    assert [type(x) for x in element] == [kv.Command, kv.CanvasElement] and kv.CanvasText(element[1]).equalPtr(first)
    # every answer True: each element drew itself and chose its pipeline
    assert (canvas.num_draw_elements, canvas.num_draw_commands, canvas.num_draw_pipelines) == (3, 0, 0)
    assert [e for e in journal.entries() if "callback" in e] == [
        "Canvas::draw(): begin callback true", "Canvas::draw(): draw callback true", "Canvas::draw(): begin callback true"]


def recording(canvas, seen, orders):
    """Elements named by the orders' keys, each noting its name when drawn."""
    elements = {}
    for name, order in orders.items():
        elements[name] = element = kv.CanvasRect(canvas)
        element.setOrder(order)
        element.setDrawCallback(lambda command, drawn, name=name: seen.append(name) or True)
    return elements


# (what changes after a first draw in "bdac", the order of the next draw); a and c have the order 1,
# b and d 0, and equal orders keep their place in the list
REDRAWN = [
    ("nothing", lambda c, e: None, "bdac"),
    ("an order set", lambda c, e: e["a"].setOrder(-1), "abdc"),
    ("an order set again to its value", lambda c, e: e["c"].setOrder(1), "bdac"),
    ("raised", lambda c, e: c.raiseElement(e["a"]), "bdca"),
    ("lowered", lambda c, e: c.lowerElement(e["d"]), "dbac"),
    ("removed", lambda c, e: c.removeElement(e["d"]), "bac"),
    ("added", lambda c, e: recording(c, e["seen"], {"e": 0}), "bdeac"),
    ("moved away and back", lambda c, e: (e["b"].setCanvas(kv.Canvas()), c.addElement(e["b"])), "dbac"),
    ("cleared and added again", lambda c, e: (c.clear(), c.addElement(e["c"]), c.addElement(e["b"])), "bc"),
    ("destroyed", lambda c, e: e["d"].destroyPtr(), "bac"),
    ("disabled", lambda c, e: e["b"].setEnabled(0), "dac"),
]


@pytest.mark.parametrize("change, again", [(change, again) for _, change, again in REDRAWN], ids=[case[0] for case in REDRAWN])
def test_each_draw_takes_the_orders_and_the_list_as_they_are(command, change, again):
    canvas, seen = kv.Canvas(), []
    elements = recording(canvas, seen, {"a": 1, "b": 0, "c": 1, "d": 0})
    canvas.draw(command)
    assert "".join(seen) == "bdac"
    del seen[:]
    change(canvas, dict(elements, seen=seen))
    canvas.draw(command)
    assert "".join(seen) == again
    assert canvas.num_draw_elements == len(again)


def test_a_draw_keeps_the_order_it_began_with(command):
    canvas, seen = kv.Canvas(), []
    elements = recording(canvas, seen, {"a": 0, "b": 1, "c": 2})
    late = kv.CanvasRect()
    late.setDrawCallback(lambda command, drawn: seen.append("late") or True)

    def first(command, drawn):
        seen.append("a")
        elements["c"].setOrder(-1)
        canvas.raiseElement(elements["b"])
        canvas.addElement(late)
        return True

    elements["a"].setDrawCallback(first)
    canvas.draw(command)
    assert seen == ["a", "b", "c"]
    elements["a"].setDrawCallback(lambda command, drawn: seen.append("a") or True)
    del seen[:]
    canvas.draw(command)
    assert seen == ["c", "a", "late", "b"]


def test_children_draw_by_their_orders_as_they_are(command):
    root, seen = kv.Canvas(), []
    children = {name: kv.Canvas(root) for name in "xyz"}
    for name, child in children.items():
        child.setBeginCallback(lambda command, canvas, name=name: seen.append(name) or True)
    children["x"].setOrder(1)
    root.draw(command)
    children["z"].setOrder(-1)
    root.draw(command)
    root.raiseChild(children["y"])
    root.removeChild(children["x"])
    root.draw(command)
    assert "".join(seen) == "yzx" + "zyx" + "zy"


ANSWERS = [(True, True), (1, False), ("yes", False), (None, False), ([1], False), (ValueError("raised in a callback"), False)]


@pytest.mark.parametrize("answer, taken", ANSWERS, ids=[repr(answer) for answer, _ in ANSWERS])
def test_only_true_is_true_and_exceptions_are_printed(journal, command, device, capfd, answer, taken):
    canvas = kv.Canvas()
    elements = {"a": kv.CanvasRect(canvas), "b": kv.CanvasEllipse(canvas)}
    steps = Steps({step: answer for step in ("begin", "pipeline", "draw", "a", "b", "create")})
    drawn(canvas, steps, **elements)
    canvas.setCreateCallback(steps("create"))
    journal.clear()
    canvas.draw(command)
    assert canvas.create(device, kv.FormatRGBAu8n, kv.FormatDf32, scale=7) == 1
    word = "true" if taken else "false"
    assert [e for e in journal.entries() if "callback" in e] == [
        "Canvas::draw(): begin callback " + word, "Canvas::draw(): draw callback " + word, "Canvas::create(): create callback " + word]
    # an element that drew itself takes no draw command; a pipeline that a callback chose is not counted
    assert (canvas.num_draw_elements, canvas.num_draw_commands, canvas.num_draw_pipelines) == (2, 0 if taken else 2, 0 if taken else 1)
    assert [type(x) for x in steps.seen[-1][1]] == [kv.Device, kv.Canvas, int] and steps.seen[-1][1][2] == 7
    err = capfd.readouterr().err
    raised = isinstance(answer, Exception)
    assert err.count("Traceback (most recent call last)") == (7 if raised else 0)
    assert err.count("ValueError: raised in a callback") == (7 if raised else 0)


@pytest.mark.parametrize("step", ["begin", "pipeline", "element", "draw"])
@pytest.mark.parametrize("action", [
    "drop the script's references", "destroyPtr", "clearPtr", "__init__ again", "clear", "unacquirePtr",
    "move the elements away", "replace the callbacks", "the command __init__ again"])
def test_a_callback_that_takes_the_canvas_away(command, step, action):
    holder = [kv.Canvas()]
    elements = [kv.CanvasRect(holder[0]) for _ in range(3)]
    calls = []

    def take(*args):
        calls.append(step)
        if len(calls) > 1:
            return True
        canvas = holder[0]
        if action == "drop the script's references":
            holder.clear()
            elements.clear()
        elif action == "destroyPtr":
            # through the canvas the callback received, or its element's
            given = [arg for arg in args if type(arg) is kv.Canvas]
            (given[0] if given else args[1].getCanvas()).destroyPtr()
        elif action == "clearPtr":
            canvas.clearPtr()
        elif action == "__init__ again":
            canvas.__init__()
        elif action == "clear":
            canvas.clear()
        elif action == "unacquirePtr":
            canvas.unacquirePtr()
            holder.clear()
        elif action == "the command __init__ again":
            command.__init__()
        elif action == "move the elements away":
            other = kv.Canvas()
            for element in elements:
                element.setCanvas(other)
        else:
            for element in elements:
                element.setDrawCallback(lambda *a: True)
            canvas.setBeginCallback(lambda *a: True)
            canvas.setPipelineCallback(lambda *a: True)
            canvas.setDrawCallback(lambda *a: True)
        return True

    canvas = holder[0]
    if step == "element":
        elements[0].setDrawCallback(take)
    else:
        getattr(canvas, "set%sCallback" % step.capitalize())(take)
    kv.Canvas(canvas)  # a child too
    del canvas
    caller = holder[0]
    caller.draw(command)
    assert calls[0] == step
    del caller


@pytest.mark.parametrize("stop", [SystemExit(3), KeyboardInterrupt()], ids=["SystemExit", "KeyboardInterrupt"])
def test_an_interruption_ends_the_callbacks_and_is_raised_from_draw(command, stop):
    canvas = kv.Canvas()
    first, second = kv.CanvasRect(canvas), kv.CanvasRect(canvas)
    steps = Steps({"first": stop})
    drawn(canvas, steps, first=first, second=second)
    with pytest.raises(type(stop)):
        canvas.draw(command)
    assert steps.names() == ["begin", "pipeline", "first"]
    # the next draw runs every step again
    steps.answers.clear()
    canvas.draw(command)
    assert steps.names()[3:] == ["begin", "pipeline", "first", "pipeline", "second", "draw"]
