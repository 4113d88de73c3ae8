"""kalvoren.CanvasElement, the part every element kind shares: its tables and constants, the TypeError text
of every method, the stacked colour, transform and scissor with a single int taken as the operation, the
kind and alignment tests, the texture, sampler and pipeline families, values the stand-in ignores, and
every method reaching the same engine element through a kind's object."""
import pytest

import exported
from test_canvas import MAX, plain, refused, table

import kalvorend as kv

E = kv.CanvasElement
METHODS = """getType n, getTypeName a, isText n, isMesh n, isRect n, isTriangle n, isEllipse n, isShape n, isStrip n,
    setCanvas a, getCanvas n, setMode a, getMode n, setAlign a, getAlign n, hasAlign a, hasAligns a, setOrder a, getOrder n,
    setEnabled a, isEnabled n, clearColor n, setColor a, getColor n, getColorOp n, clearTransform n, setTransform a,
    getTransform n, getTransformOp n, clearScissor n, setScissor a, getScissor n, getScissorOp n, setMipmap a, getMipmap n,
    setSampler a, getSampler n, setFilter a, getFilter n, setAnisotropy a, getAnisotropy n, setWrapMode a, getWrapMode n,
    setTexture a, getTexture n, getTextureLinear n, setPipeline a, getPipeline n, setPrimitive a, getPrimitive n,
    setCullMode a, getCullMode n, setFrontMode a, getFrontMode n, setBlend a, getBlendOp n, getBlendSrcFunc n,
    getBlendDestFunc n, setColorMask a, getColorMask n, setDepthMask a, getDepthMask n, setDepthFunc a, getDepthFunc n,
    setStencilRef a, setStencilFunc a, getStencilRef n, getStencilFunc n, getStencilFailOp n, getStencilDepthFailOp n,
    getStencilDepthPassOp n, setDrawCallback a, getRect n"""
PROPERTIES = {
    "type": "getType", "canvas": "getCanvas", "mode": "getMode", "align": "getAlign", "order": "getOrder",
    "color": "getColor", "color_op": "getColorOp", "transform": "getTransform", "transform_op": "getTransformOp",
    "scissor": "getScissor", "scissor_op": "getScissorOp", "mipmap": "getMipmap", "sampler": "getSampler",
    "filter": "getFilter", "anisotropy": "getAnisotropy", "wrap_mode": "getWrapMode", "texture": "getTexture",
    "texture_linear": "getTextureLinear", "pipeline": "getPipeline", "primitive": "getPrimitive",
    "cull_mode": "getCullMode", "front_mode": "getFrontMode", "blend_op": "getBlendOp", "blend_src_func": "getBlendSrcFunc",
    "blend_dest_func": "getBlendDestFunc", "color_mask": "getColorMask", "depth_mask": "getDepthMask",
    "depth_func": "getDepthFunc", "stencil_ref": "getStencilRef", "stencil_func": "getStencilFunc",
    "stencil_fail_op": "getStencilFailOp", "stencil_depth_fail_op": "getStencilDepthFailOp",
    "stencil_depth_pass_op": "getStencilDepthPassOp", "rect": "getRect"}
CONSTANTS = """TypeUnknown 0, TypeText 1, TypeMesh 2, TypeRect 3, TypeTriangle 4, TypeEllipse 5, TypeShape 6, TypeStrip 7,
    NumTypes 8, ModeSolid 0, ModeTexture 1, ModeTextureFetch 2, ModeTextureClamp 3, ModeTextureCubic 4,
    ModeTextureCubic3x3 5, ModeTextureCubic5x5 6, ModeTextureRed 7, ModeTextureGreen 8, ModeTextureBlue 9,
    ModeTextureAlpha 10, ModeGradient 11, NumModes 12, AlignNone 0, AlignLeft 1, AlignRight 2, AlignBottom 4, AlignTop 8,
    AlignCenterX 16, AlignCenterY 32, AlignLeftBottom 5, AlignLeftTop 9, AlignRightBottom 6, AlignRightTop 10,
    AlignCenter 48, NumAligns 6, StackNone 0, StackPush 1, StackPop 2, StackSet 4, StackMul 8, StackGet 16"""
KINDS = ["CanvasText", "CanvasMesh", "CanvasRect", "CanvasTriangle", "CanvasEllipse", "CanvasShape", "CanvasStrip"]

STACK = "(CanvasElement.Stack op) -> void"
LINES = {
    "getTypeName": ["(CanvasElement.Type type) -> const char*", "(void) -> const char*"],
    "setCanvas": ["(Canvas canvas) -> void"],
    "setMode": ["(CanvasElement.Mode mode) -> void"],
    "setAlign": ["(CanvasElement.Align align) -> void"],
    "hasAlign": ["(CanvasElement.Align align) -> bool"],
    "hasAligns": ["(CanvasElement.Align aligns) -> bool"],
    "setOrder": ["(int32_t order) -> void"],
    "setEnabled": ["(bool enabled) -> void"],
    "setColor": ["(float32_t r, float32_t g, float32_t b, float32_t a, CanvasElement.Stack op) -> void",
                 "(const Color color, CanvasElement.Stack op) -> void", STACK],
    "setTransform": ["(const Matrix4x4f transform, CanvasElement.Stack op) -> void", STACK],
    "setScissor": ["(const Rect scissor, CanvasElement.Stack op) -> void", STACK],
    "setMipmap": ["(float32_t mipmap) -> void"],
    "setSampler": ["(Sampler sampler) -> void"],
    "setFilter": ["(Sampler.Filter filter) -> void"],
    "setAnisotropy": ["(uint32_t anisotropy) -> void"],
    "setWrapMode": ["(Sampler.WrapMode mode) -> void"],
    "setTexture": ["(Texture texture, bool linear) -> void"],
    "setPipeline": ["(Pipeline pipeline) -> void"],
    "setPrimitive": ["(Pipeline.Primitive primitive) -> void"],
    "setCullMode": ["(Pipeline.CullMode mode) -> void"],
    "setFrontMode": ["(Pipeline.FrontMode mode) -> void"],
    "setBlend": ["(Pipeline.BlendOp op, Pipeline.BlendFunc src, Pipeline.BlendFunc dest) -> void"],
    "setColorMask": ["(Pipeline.ColorMask mask) -> void"],
    "setDepthMask": ["(Pipeline.DepthMask mask) -> void"],
    "setDepthFunc": ["(Pipeline.DepthFunc func) -> void"],
    "setStencilRef": ["(uint32_t ref) -> void"],
    "setStencilFunc": ["(Pipeline.StencilFunc func, Pipeline.StencilOp fail_op, Pipeline.StencilOp dfail_op, "
                       "Pipeline.StencilOp dpass_op) -> void"],
    "setDrawCallback": ["(const CanvasElement.DrawCallback func) -> void"],
}


def raises_unknown(call, method):
    refused(call, "CanvasElement::" + method, LINES[method])


def state(element):
    return {name: plain(getattr(element, name)) for name in PROPERTIES if name != "rect"}


@pytest.fixture
def element():
    return kv.CanvasEllipse(kv.Canvas(), 2.0)


# ---- tables and texts

def test_method_property_and_constant_tables(element):
    exported.check_method_table(E, table(METHODS))
    assert [name for name, item in vars(E).items() if exported.is_property(item)] == list(PROPERTIES)
    constants = [(name, value) for name, value in vars(E).items() if type(value) is int]
    assert constants == [(name, int(value)) for name, value in table(CONSTANTS)]
    # the kinds reach the constants, methods and properties through the base
    for kind in KINDS:
        cls = getattr(kv, kind)
        assert (cls.TypeText, cls.ModeGradient, cls.AlignCenter, cls.StackGet) == (1, 11, 48, 16)
        own = {name for name in vars(cls) if not name.startswith("__")} - set(exported.POINTER_METHODS)
        assert not own & set(vars(E)), kind
    element.setMode(E.ModeTexture)
    for name, getter in PROPERTIES.items():
        value, expected = getattr(element, name), getattr(element, getter)()
        assert type(value) is type(expected) and plain(value) == plain(expected), name
        with pytest.raises(AttributeError):
            setattr(element, name, expected)


@pytest.mark.parametrize("method", sorted(set(LINES) - {"getTypeName"}))
def test_every_method_lists_its_forms(element, method):
    raises_unknown(lambda: getattr(element, method)(object(), object()), method)


class ScriptTexture(kv.Texture):
    pass


@pytest.mark.parametrize("method, call", [
    ("setColor", lambda e: e.setColor(1, 0, 0)),
    ("setColor", lambda e: e.setColor(1.5)),
    ("setColor", lambda e: e.setColor(kv.Vector4f(1, 0, 0, 1))),
    ("setColor", lambda e: e.setColor(kv.Color(), op=1.0)),
    ("setTransform", lambda e: e.setTransform(kv.Matrix4x4d())),
    ("setScissor", lambda e: e.setScissor(kv.Scissor(), 1)),
    ("setScissor", lambda e: e.setScissor(None)),
    ("setCanvas", lambda e: e.setCanvas(None)),
    ("setCanvas", lambda e: e.setCanvas(kv.CanvasElement())),
    ("setTexture", lambda e: e.setTexture(ScriptTexture())),
    ("setTexture", lambda e: e.setTexture(kv.Texture(), 2**31)),
    ("setTexture", lambda e: e.setTexture(kv.Sampler())),
    ("setSampler", lambda e: e.setSampler(kv.Texture())),
    ("setPipeline", lambda e: e.setPipeline(kv.Kernel())),
    ("setMode", lambda e: e.setMode(1.0)),
    ("setEnabled", lambda e: e.setEnabled(2**31)),
    ("setMipmap", lambda e: e.setMipmap("1")),
    ("setBlend", lambda e: e.setBlend(1, 2)),
    ("setStencilFunc", lambda e: e.setStencilFunc(1, 2, 3)),
    ("hasAlign", lambda e: e.hasAlign(None)),
    ("setDrawCallback", lambda e: e.setDrawCallback(None)),
    ("setDrawCallback", lambda e: e.setDrawCallback(func="f")),
])
def test_wrong_arguments_give_the_text_and_change_nothing(element, method, call):
    before = state(element)
    raises_unknown(lambda: call(element), method)
    assert state(element) == before


# ---- the forms

def color(c):
    return (c.r, c.g, c.b, c.a)


@pytest.mark.parametrize("call, value, op", [
    (lambda e: e.setColor(1, 0, 0, 1), (1, 0, 0, 1), E.StackNone),
    (lambda e: e.setColor(1, 0, 0, 1, 8), (1, 0, 0, 1), E.StackMul),
    (lambda e: e.setColor(r=0, g=1, b=0, a=0.5, op=E.StackPush), (0, 1, 0, 0.5), E.StackPush),
    (lambda e: e.setColor(kv.Color(0, 0, 1, 1)), (0, 0, 1, 1), E.StackNone),
    (lambda e: e.setColor(kv.Color(0, 0, 1, 1), 4), (0, 0, 1, 1), E.StackSet),
    # a single int is always the operation, the colour stays
    (lambda e: e.setColor(16), (0.25, 0.25, 0.25, 0.25), E.StackGet),
    (lambda e: e.setColor(op=2), (0.25, 0.25, 0.25, 0.25), E.StackPop),
])
def test_color_forms(element, call, value, op):
    element.setColor(0.25, 0.25, 0.25, 0.25)
    call(element)
    assert (color(element.getColor()), element.getColorOp(), element.color_op) == (value, op, op)


@pytest.mark.parametrize("name, value, other", [
    ("Transform", kv.Matrix4x4f.translate(1, 2, 3), kv.Matrix4x4f.scale(2, 2, 2)),
    ("Scissor", kv.Rect(1, 2, 3, 4), kv.Rect(0, 8, 0, 8)),
])
def test_transform_and_scissor_forms(element, name, value, other):
    setter, getter, op = getattr(element, "set" + name), getattr(element, "get" + name), getattr(element, "get%sOp" % name)
    setter(value)
    assert (plain(getter()), op()) == (plain(value), E.StackNone)
    setter(other, E.StackPush)
    assert (plain(getter()), op()) == (plain(other), E.StackPush)
    setter(2)
    assert (plain(getter()), op()) == (plain(other), E.StackPop)
    setter(op=E.StackMul)
    assert op() == E.StackMul
    getattr(element, "clear" + name)()
    assert op() == E.StackNone and plain(getter()) != plain(other)


def test_kind_and_alignment_tests():
    canvas = kv.Canvas()
    tests = ["isText", "isMesh", "isRect", "isTriangle", "isEllipse", "isShape", "isStrip"]
    for index, kind in enumerate(KINDS):
        base = getattr(kv, kind)(canvas).getCanvasElement()
        assert [getattr(base, test)() for test in tests] == [int(i == index) for i in range(7)]
        assert base.getType() == index + 1 and base.getTypeName() == kind[6:]
        # the static form names any type, whatever the element is
        assert (base.getTypeName(3), base.getTypeName(type=E.TypeStrip), base.getTypeName(MAX)) == ("Rect", "Strip", "")
    empty = E()
    assert [getattr(empty, test)() for test in tests] == [0] * 7 and empty.getTypeName() == "Unknown"
    # keywords the first form refused leave the call to the second
    assert empty.getTypeName(kind=3) == "Unknown"
    element = kv.CanvasRect(canvas)
    element.setAlign(E.AlignCenterX)
    assert (element.hasAlign(E.AlignCenter), element.hasAligns(E.AlignCenter)) == (1, 0)
    assert (element.hasAlign(0), element.hasAligns(0), element.hasAligns(aligns=E.AlignCenterX)) == (0, 1, 1)
    element.setAlign(E.AlignCenter | E.AlignLeft)
    assert element.hasAligns(E.AlignCenter) == 1 and element.align == 49
    element.setAlign(1 << 6)  # past the flags: ignored
    assert element.getAlign() == 49


TEXTURES = ["Texture", "D3D12Texture", "D3D11Texture", "MTLTexture", "VKTexture", "GLTexture", "GLESTexture", "CUTexture",
            "HIPTexture", "FUTexture"]


@pytest.mark.parametrize("family, kind, set_it", [
    *[("texture", name, lambda e, o: e.setTexture(o)) for name in TEXTURES],
    *[("sampler", name, lambda e, o: e.setSampler(sampler=o)) for name in ["Sampler", "MTLSampler", "FUSampler"]],
    *[("pipeline", name, lambda e, o: e.setPipeline(o)) for name in ["Pipeline", "D3D12Pipeline", "MTLPipeline", "FUPipeline"]],
])
def test_objects_of_every_family_come_back_as_the_base(element, family, kind, set_it):
    given = getattr(kv, kind)()
    set_it(element, given)
    got = getattr(element, "get" + family.capitalize())()
    assert type(got).__name__ == family.capitalize() and got.getInternalPtr() == given.getInternalPtr()
    assert getattr(element, family).getInternalPtr() == given.getInternalPtr()


@pytest.mark.parametrize("call, linear", [
    (lambda e, t: e.setTexture(t), 0), (lambda e, t: e.setTexture(t, 2), 1), (lambda e, t: e.setTexture(texture=t, linear=1), 1),
    (lambda e, t: e.setTexture(t, -1), 1), (lambda e, t: e.setTexture(t, linear=0), 0)])
def test_texture_linear_flag(element, call, linear):
    texture = kv.Texture()
    call(element, texture)
    assert (element.getTextureLinear(), element.texture_linear) == (linear, linear) and element.texture.equalPtr(texture)


def test_scalar_state_round_trips_and_out_of_range_is_ignored(element):
    P, S = kv.Pipeline, kv.Sampler
    element.setMode(E.ModeGradient)
    element.setOrder(-3)
    element.setEnabled(0)
    element.setMipmap(2.5)
    element.setFilter(S.FilterPoint)
    element.setAnisotropy(8)
    element.setWrapMode(S.WrapModeRepeat)
    element.setPrimitive(P.PrimitiveLine)
    element.setCullMode(P.CullModeBack)
    element.setFrontMode(P.FrontModeCW)
    element.setBlend(P.BlendOpMax, P.BlendFuncOne, P.BlendFuncZero)
    element.setColorMask(P.ColorMaskR)
    element.setDepthMask(P.DepthMaskRead)
    element.setDepthFunc(P.DepthFuncGreater)
    element.setStencilRef(-1)
    element.setStencilFunc(P.StencilFuncEqual, P.StencilOpReplace, P.StencilOpInvert, P.StencilOpIncrSat)
    expected = dict(mode=E.ModeGradient, order=-3, mipmap=2.5, filter=S.FilterPoint, anisotropy=8, wrap_mode=S.WrapModeRepeat,
                    primitive=P.PrimitiveLine, cull_mode=P.CullModeBack, front_mode=P.FrontModeCW, blend_op=P.BlendOpMax,
                    blend_src_func=P.BlendFuncOne, blend_dest_func=P.BlendFuncZero, color_mask=P.ColorMaskR,
                    depth_mask=P.DepthMaskRead, depth_func=P.DepthFuncGreater, stencil_ref=MAX, stencil_func=P.StencilFuncEqual,
                    stencil_fail_op=P.StencilOpReplace, stencil_depth_fail_op=P.StencilOpInvert,
                    stencil_depth_pass_op=P.StencilOpIncrSat)
    assert {name: getattr(element, name) for name in expected} == expected and element.isEnabled() == 0
    kept = state(element)
    # enumerations past their ends are passed on and ignored by the stand-in
    element.setMode(E.NumModes)
    element.setFilter(S.NumFilters)
    element.setWrapMode(-1)
    element.setPrimitive(P.NumPrimitiveTypes)
    element.setCullMode(2**40 + 7)
    element.setFrontMode(P.NumFrontModes)
    element.setBlend(P.NumBlendOperations, P.BlendFuncOne, P.BlendFuncOne)
    element.setBlend(P.BlendOpAdd, P.NumBlendFunctions, P.BlendFuncOne)
    element.setColorMask(1 << 20)
    element.setDepthMask(P.NumDepthMasks)
    element.setDepthFunc(P.NumDepthFunctions)
    element.setStencilFunc(P.StencilFuncEqual, P.StencilOpKeep, P.NumStencilOperations, P.StencilOpKeep)
    element.setColor(1, 1, 1, 1, 32)
    element.setScissor(kv.Rect(), 64)
    assert state(element) == kept


def test_a_kind_and_its_base_are_one_element():
    canvas = kv.Canvas()
    text = kv.CanvasText(canvas, "abc")
    base = text.getCanvasElement()
    # a base method on the kind's object works on its base part, which is the same element
    kv.CanvasElement.setOrder(text, 7)
    text.setMode(E.ModeTextureRed)
    assert (base.order, base.mode, base.getCanvas().equalPtr(canvas)) == (7, E.ModeTextureRed, True)
    other = kv.Canvas()
    base.setCanvas(other)
    assert text.canvas.equalPtr(other) and canvas.num_elements == 0 and other.getElement(0).equalPtr(text)

    class Mine(kv.CanvasElement):
        pass

    mine = Mine()
    mine.setOrder(4)
    assert mine.getOrder() == 4 and mine.type == E.TypeUnknown
    # a script's subclass is refused where an element is an argument
    with pytest.raises(TypeError, match="^Canvas::addElement"):
        canvas.addElement(mine)
