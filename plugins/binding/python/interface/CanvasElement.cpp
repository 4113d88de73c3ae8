/*
 * Binds the engine's CanvasElement to Python, with the state that is common to the element kinds:
 * type, canvas, alignment, order, colour, transform, scissor, sampling, texture and pipeline
 * state. Calls go through the member table to the engine object, and the element's state stays in
 * the engine, so a getter reads back what the engine holds. Colour, transform and scissor take a
 * stack operation beside or instead of a value, which the two small lambda templates share.
 * Enumerations travel as unsigned integers, and the constant table gives Python their names. The
 * macro at the end joins constructor, members and constants into one class.
 */
#include "interface/Canvas.h"

#include "graphics/Command.h"
#include "graphics/Pipeline.h"
#include "graphics/Sampler.h"
#include "graphics/Texture.h"
#include "interface/CanvasKind.h"
#include "runtime/Callback.h"

namespace Kalvoren {

namespace {

// The one form takes no arguments, while the kind classes are built by canvasKindConstructor,
// whose first form takes a Canvas. An element made here is therefore given no canvas at
// construction, and setCanvas in the table below is the way to hand it one. An argument in the
// constructor call finds no form to match.
constexpr initproc CanvasElement_init = constructor<"CanvasElement">(overload<"(void)">([] { return CanvasElement(); }));

// The kind tests: no test for TypeUnknown.
template <CanvasElement::Type Type> constexpr auto isType = [](CanvasElement &element) { return element.getType() == Type; };

// A value of the colour, transform or scissor with the stack operation (none when left out), or
// the operation alone: a single int is always the operation.
template <class Value, void (CanvasElement::*Set)(const Value &, CanvasElement::Stack)> constexpr auto stackedValue = [](CanvasElement &element,
	const Value &value, CanvasElement::Stack op) { (element.*Set)(value, op); };
// The type of the Set parameter picks the engine overload that takes a Stack alone, so the table
// can write &CanvasElement::setColor without a cast although that name has several overloads;
// stackedValue does the same for the pair of value and operation. In the table this form comes
// last. setColor(CanvasElement.StackPop) shows the path: one argument is too few for the four
// floats, an int is no Color, and so the call ends here with the operation. setColor(color) stops
// one form earlier, with the operation 0.
template <void (CanvasElement::*Set)(CanvasElement::Stack)> constexpr auto stackOperation = [](CanvasElement &element, CanvasElement::Stack op) {
	(element.*Set)(op);
};

// The order of forms matters where one call could fit two, so a new form belongs after the
// narrower ones. hasAlign and hasAligns differ in the mask test: the first asks for at least one
// common bit, the second for the whole mask. With an alignment of 5 and a mask of 3 the common
// bits are 1, so hasAlign gives true and hasAligns false. A mask of 0 turns this round: hasAlign
// is false and hasAligns true for whatever alignment is set. Both take the mask as uint32_t, which
// lets a caller join several constants with a bitwise or.
constexpr auto CanvasElement_members = classMembers(
	accessor<"getType", "(void) -> CanvasElement.Type", "type">(memberCall<&CanvasElement::getType>),
	method<"CanvasElement::getTypeName">(overload<"(CanvasElement.Type type) -> const char*", "I">(
											 [](CanvasElement &, CanvasElement::Type type) { return CanvasElement::getTypeName(type); }),
		// takes any call without positional arguments: keywords that the first form refused are not looked at
		overload<"(void) -> const char*">([](CanvasElement &element) { return element.getTypeName(); })),
	method<"CanvasElement::isText">(overload<"(void) -> bool">(isType<CanvasElement::TypeText>)),
	method<"CanvasElement::isMesh">(overload<"(void) -> bool">(isType<CanvasElement::TypeMesh>)),
	method<"CanvasElement::isRect">(overload<"(void) -> bool">(isType<CanvasElement::TypeRect>)),
	method<"CanvasElement::isTriangle">(overload<"(void) -> bool">(isType<CanvasElement::TypeTriangle>)),
	method<"CanvasElement::isEllipse">(overload<"(void) -> bool">(isType<CanvasElement::TypeEllipse>)),
	method<"CanvasElement::isShape">(overload<"(void) -> bool">(isType<CanvasElement::TypeShape>)),
	method<"CanvasElement::isStrip">(overload<"(void) -> bool">(isType<CanvasElement::TypeStrip>)),
	memberMethod<"CanvasElement::setCanvas", "(Canvas canvas) -> void", "O", &CanvasElement::setCanvas>(),
	accessor<"getCanvas", "(void) -> Canvas", "canvas">(memberCall<&CanvasElement::getCanvas>),
	memberMethod<"CanvasElement::setMode", "(CanvasElement.Mode mode) -> void", "I", &CanvasElement::setMode>(),
	accessor<"getMode", "(void) -> CanvasElement.Mode", "mode">(memberCall<&CanvasElement::getMode>),
	memberMethod<"CanvasElement::setAlign", "(CanvasElement.Align align) -> void", "I", &CanvasElement::setAlign>(),
	accessor<"getAlign", "(void) -> CanvasElement.Align", "align">(memberCall<&CanvasElement::getAlign>),
	method<"CanvasElement::hasAlign">(overload<"(CanvasElement.Align align) -> bool", "I">(
		[](CanvasElement &element, uint32_t align) { return (element.getAlign() & align) != 0; })),
	method<"CanvasElement::hasAligns">(overload<"(CanvasElement.Align aligns) -> bool", "I">(
		[](CanvasElement &element, uint32_t aligns) { return (element.getAlign() & aligns) == aligns; })),
	memberMethod<"CanvasElement::setOrder", "(int32_t order) -> void", "i", &CanvasElement::setOrder>(),
	accessor<"getOrder", "(void) -> int32_t", "order">(memberCall<&CanvasElement::getOrder>),
	memberMethod<"CanvasElement::setEnabled", "(bool enabled) -> void", "i", &CanvasElement::setEnabled>(),
	method<"CanvasElement::isEnabled">(overload<"(void) -> bool">(memberCall<&CanvasElement::isEnabled>)),
	method<"CanvasElement::clearColor">(overload<"(void) -> void">(memberCall<&CanvasElement::clearColor>)),
	method<"CanvasElement::setColor">(
		overload<"(float32_t r, float32_t g, float32_t b, float32_t a, CanvasElement.Stack op) -> void", "ffff|I", 0u>(
			[](CanvasElement &element, float32_t r, float32_t g, float32_t b, float32_t a, CanvasElement::Stack op) { element.setColor(r, g, b, a, op); }),
		overload<"(const Color color, CanvasElement.Stack op) -> void", "O|I", 0u>(stackedValue<Color, &CanvasElement::setColor>),
		overload<"(CanvasElement.Stack op) -> void", "I">(stackOperation<&CanvasElement::setColor>)),
	accessor<"getColor", "(void) -> Color", "color">(memberCall<&CanvasElement::getColor>),
	accessor<"getColorOp", "(void) -> CanvasElement.Stack", "color_op">(memberCall<&CanvasElement::getColorOp>),
	method<"CanvasElement::clearTransform">(overload<"(void) -> void">(memberCall<&CanvasElement::clearTransform>)),
	method<"CanvasElement::setTransform">(
		overload<"(const Matrix4x4f transform, CanvasElement.Stack op) -> void", "O|I", 0u>(stackedValue<Matrix4x4f, &CanvasElement::setTransform>),
		overload<"(CanvasElement.Stack op) -> void", "I">(stackOperation<&CanvasElement::setTransform>)),
	accessor<"getTransform", "(void) -> Matrix4x4f", "transform">(memberCall<&CanvasElement::getTransform>),
	accessor<"getTransformOp", "(void) -> CanvasElement.Stack", "transform_op">(memberCall<&CanvasElement::getTransformOp>),
	method<"CanvasElement::clearScissor">(overload<"(void) -> void">(memberCall<&CanvasElement::clearScissor>)),
	method<"CanvasElement::setScissor">(
		overload<"(const Rect scissor, CanvasElement.Stack op) -> void", "O|I", 0u>(stackedValue<Rect, &CanvasElement::setScissor>),
		overload<"(CanvasElement.Stack op) -> void", "I">(stackOperation<&CanvasElement::setScissor>)),
	accessor<"getScissor", "(void) -> Rect", "scissor">(memberCall<&CanvasElement::getScissor>),
	accessor<"getScissorOp", "(void) -> CanvasElement.Stack", "scissor_op">(memberCall<&CanvasElement::getScissorOp>),
	memberMethod<"CanvasElement::setMipmap", "(float32_t mipmap) -> void", "f", &CanvasElement::setMipmap>(),
	accessor<"getMipmap", "(void) -> float32_t", "mipmap">(memberCall<&CanvasElement::getMipmap>),
	memberMethod<"CanvasElement::setSampler", "(Sampler sampler) -> void", "O", &CanvasElement::setSampler>(),
	accessor<"getSampler", "(void) -> Sampler", "sampler">(memberCall<&CanvasElement::getSampler>),
	memberMethod<"CanvasElement::setFilter", "(Sampler.Filter filter) -> void", "I", &CanvasElement::setFilter>(),
	accessor<"getFilter", "(void) -> Sampler.Filter", "filter">(memberCall<&CanvasElement::getFilter>),
	memberMethod<"CanvasElement::setAnisotropy", "(uint32_t anisotropy) -> void", "I", &CanvasElement::setAnisotropy>(),
	accessor<"getAnisotropy", "(void) -> uint32_t", "anisotropy">(memberCall<&CanvasElement::getAnisotropy>),
	memberMethod<"CanvasElement::setWrapMode", "(Sampler.WrapMode mode) -> void", "I", &CanvasElement::setWrapMode>(),
	accessor<"getWrapMode", "(void) -> Sampler.WrapMode", "wrap_mode">(memberCall<&CanvasElement::getWrapMode>),
	method<"CanvasElement::setTexture">(overload<"(Texture texture, bool linear) -> void", "O|i", false>(
		[](CanvasElement &element, Texture &texture, bool linear) { element.setTexture(texture, linear); })),
	accessor<"getTexture", "(void) -> Texture", "texture">(memberCall<&CanvasElement::getTexture>),
	accessor<"getTextureLinear", "(void) -> bool", "texture_linear">(memberCall<&CanvasElement::getTextureLinear>),
	memberMethod<"CanvasElement::setPipeline", "(Pipeline pipeline) -> void", "O", &CanvasElement::setPipeline>(),
	accessor<"getPipeline", "(void) -> Pipeline", "pipeline">(memberCall<&CanvasElement::getPipeline>),
	memberMethod<"CanvasElement::setPrimitive", "(Pipeline.Primitive primitive) -> void", "I", &CanvasElement::setPrimitive>(),
	accessor<"getPrimitive", "(void) -> Pipeline.Primitive", "primitive">(memberCall<&CanvasElement::getPrimitive>),
	memberMethod<"CanvasElement::setCullMode", "(Pipeline.CullMode mode) -> void", "I", &CanvasElement::setCullMode>(),
	accessor<"getCullMode", "(void) -> Pipeline.CullMode", "cull_mode">(memberCall<&CanvasElement::getCullMode>),
	memberMethod<"CanvasElement::setFrontMode", "(Pipeline.FrontMode mode) -> void", "I", &CanvasElement::setFrontMode>(),
	accessor<"getFrontMode", "(void) -> Pipeline.FrontMode", "front_mode">(memberCall<&CanvasElement::getFrontMode>),
	method<"CanvasElement::setBlend">(overload<"(Pipeline.BlendOp op, Pipeline.BlendFunc src, Pipeline.BlendFunc dest) -> void", "III">(
		[](CanvasElement &element, Pipeline::BlendOp op, Pipeline::BlendFunc src, Pipeline::BlendFunc dest) { element.setBlend(op, src, dest); })),
	accessor<"getBlendOp", "(void) -> Pipeline.BlendOp", "blend_op">(memberCall<&CanvasElement::getBlendOp>),
	accessor<"getBlendSrcFunc", "(void) -> Pipeline.BlendFunc", "blend_src_func">(memberCall<&CanvasElement::getBlendSrcFunc>),
	accessor<"getBlendDestFunc", "(void) -> Pipeline.BlendFunc", "blend_dest_func">(memberCall<&CanvasElement::getBlendDestFunc>),
	memberMethod<"CanvasElement::setColorMask", "(Pipeline.ColorMask mask) -> void", "I", &CanvasElement::setColorMask>(),
	accessor<"getColorMask", "(void) -> Pipeline.ColorMask", "color_mask">(memberCall<&CanvasElement::getColorMask>),
	memberMethod<"CanvasElement::setDepthMask", "(Pipeline.DepthMask mask) -> void", "I", &CanvasElement::setDepthMask>(),
	accessor<"getDepthMask", "(void) -> Pipeline.DepthMask", "depth_mask">(memberCall<&CanvasElement::getDepthMask>),
	memberMethod<"CanvasElement::setDepthFunc", "(Pipeline.DepthFunc func) -> void", "I", &CanvasElement::setDepthFunc>(),
	accessor<"getDepthFunc", "(void) -> Pipeline.DepthFunc", "depth_func">(memberCall<&CanvasElement::getDepthFunc>),
	memberMethod<"CanvasElement::setStencilRef", "(uint32_t ref) -> void", "I", &CanvasElement::setStencilRef>(),
	method<"CanvasElement::setStencilFunc">(
		overload<"(Pipeline.StencilFunc func, Pipeline.StencilOp fail_op, Pipeline.StencilOp dfail_op, Pipeline.StencilOp dpass_op) -> void", "IIII">(
			[](CanvasElement &element, Pipeline::StencilFunc func, Pipeline::StencilOp fail_op, Pipeline::StencilOp dfail_op,
				Pipeline::StencilOp dpass_op) { element.setStencilFunc(func, fail_op, dfail_op, dpass_op); })),
	accessor<"getStencilRef", "(void) -> uint32_t", "stencil_ref">(memberCall<&CanvasElement::getStencilRef>),
	accessor<"getStencilFunc", "(void) -> Pipeline.StencilFunc", "stencil_func">(memberCall<&CanvasElement::getStencilFunc>),
	accessor<"getStencilFailOp", "(void) -> Pipeline.StencilOp", "stencil_fail_op">(memberCall<&CanvasElement::getStencilFailOp>),
	accessor<"getStencilDepthFailOp", "(void) -> Pipeline.StencilOp", "stencil_depth_fail_op">(memberCall<&CanvasElement::getStencilDepthFailOp>),
	accessor<"getStencilDepthPassOp", "(void) -> Pipeline.StencilOp", "stencil_depth_pass_op">(memberCall<&CanvasElement::getStencilDepthPassOp>),
	callbackSetter<"CanvasElement::setDrawCallback", "CanvasElement.DrawCallback", &CanvasElement::setDrawCallback>(),
	accessor<"getRect", "(void) -> Rect", "rect">(memberCall<&CanvasElement::getRect>));

// The names Python code uses for the integers that the "I" arguments above expect and that
// getType, getMode, getAlign and the stack operation getters return. The values are taken from the
// engine's enumerators, so a renumbering there needs no edit here, but a new enumerator stays
// without a Python name until it gets its own entry. The string is what Python sees, and nothing
// ties it to the enumerator beside it, so the two must be kept alike by hand. The Pipeline and
// Sampler enumerations that the setters take are not listed here; the signatures name them under
// their own classes.
const Constant CanvasElement_constants[] = {
	{"TypeUnknown", CanvasElement::TypeUnknown},
	{"TypeText", CanvasElement::TypeText},
	{"TypeMesh", CanvasElement::TypeMesh},
	{"TypeRect", CanvasElement::TypeRect},
	{"TypeTriangle", CanvasElement::TypeTriangle},
	{"TypeEllipse", CanvasElement::TypeEllipse},
	{"TypeShape", CanvasElement::TypeShape},
	{"TypeStrip", CanvasElement::TypeStrip},
	{"NumTypes", CanvasElement::NumTypes},
	{"ModeSolid", CanvasElement::ModeSolid},
	{"ModeTexture", CanvasElement::ModeTexture},
	{"ModeTextureFetch", CanvasElement::ModeTextureFetch},
	{"ModeTextureClamp", CanvasElement::ModeTextureClamp},
	{"ModeTextureCubic", CanvasElement::ModeTextureCubic},
	{"ModeTextureCubic3x3", CanvasElement::ModeTextureCubic3x3},
	{"ModeTextureCubic5x5", CanvasElement::ModeTextureCubic5x5},
	{"ModeTextureRed", CanvasElement::ModeTextureRed},
	{"ModeTextureGreen", CanvasElement::ModeTextureGreen},
	{"ModeTextureBlue", CanvasElement::ModeTextureBlue},
	{"ModeTextureAlpha", CanvasElement::ModeTextureAlpha},
	{"ModeGradient", CanvasElement::ModeGradient},
	{"NumModes", CanvasElement::NumModes},
	{"AlignNone", CanvasElement::AlignNone},
	{"AlignLeft", CanvasElement::AlignLeft},
	{"AlignRight", CanvasElement::AlignRight},
	{"AlignBottom", CanvasElement::AlignBottom},
	{"AlignTop", CanvasElement::AlignTop},
	{"AlignCenterX", CanvasElement::AlignCenterX},
	{"AlignCenterY", CanvasElement::AlignCenterY},
	{"AlignLeftBottom", CanvasElement::AlignLeftBottom},
	{"AlignLeftTop", CanvasElement::AlignLeftTop},
	{"AlignRightBottom", CanvasElement::AlignRightBottom},
	{"AlignRightTop", CanvasElement::AlignRightTop},
	{"AlignCenter", CanvasElement::AlignCenter},
	{"NumAligns", CanvasElement::NumAligns},
	{"StackNone", CanvasElement::StackNone},
	{"StackPush", CanvasElement::StackPush},
	{"StackPop", CanvasElement::StackPop},
	{"StackSet", CanvasElement::StackSet},
	{"StackMul", CanvasElement::StackMul},
	{"StackGet", CanvasElement::StackGet},
};

} // namespace

} // namespace Kalvoren

// Unlike Canvas, this class also passes a constant table, which is why the signatures can speak of
// CanvasElement.Mode or CanvasElement.Stack values. The designated initialisers must follow the
// field order of the structure, so constants stays last. The macro stands outside the namespace,
// as its counterpart KALVOREN_HANDLE_DECLARE(CanvasElement) does in the header, and the two must
// name the same class. Members that concern a single kind belong in the table of that kind, as the
// radius does for CanvasEllipse, and not in this one.
KALVOREN_HANDLE_DEFINE(CanvasElement, {.init = CanvasElement_init, .methods = CanvasElement_members.methods,
										  .getsets = CanvasElement_members.getsets, .constants = CanvasElement_constants})
