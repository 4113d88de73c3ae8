/*
 * Describes the engine's Pipeline to the script side as tables worked out when the module is
 * compiled. Small macros stamp out the repeated shapes of setter and getter, each forwarding to
 * the engine method of the same name and holding no state of its own. The macros mention
 * Pipeline_heads before it is declared, which works because they expand further down, so that list
 * has to stay above Pipeline_members. The shared program members come first in the table and the
 * pipeline's own state follows. Methods, properties and named constants meet in the handle
 * definition at the end.
 */
#include "graphics/Pipeline.h"

#include "graphics/Program.h"

namespace Kalvoren {

namespace {

// A getter without arguments and the property over it.
#define KALVOREN_PIPELINE_GET(NAME, PROPERTY, RESULT) accessor<"get" #NAME, "(void) -> " RESULT, #PROPERTY>(memberCall<&Pipeline::get##NAME>)

// A piece of state with one value: its setter, then its getter.
#define KALVOREN_PIPELINE_STATE(NAME, PROPERTY, PARAMETER, UNIT, TYPE, RESULT) \
	method<listedHead<Pipeline_heads, "set" #NAME>>(overload<"(" PARAMETER ") -> void", UNIT>([](Pipeline &pipeline, TYPE value) { pipeline.set##NAME(value); })), \
		KALVOREN_PIPELINE_GET(NAME, PROPERTY, RESULT)
// A state with a bool value, read from the script with the unit "i" and handed to the engine as a
// C++ bool. KALVOREN_PIPELINE_SWITCH(DepthClip, depth_clip) yields two entries: the method
// setDepthClip, and the getter getDepthClip with the property depth_clip. The result is a
// comma-separated pair, so it fits only where a list of members is expected. The setter name must
// stand in Pipeline_heads as "Pipeline::setDepthClip", or the line does not build; the getter
// needs no head.
#define KALVOREN_PIPELINE_SWITCH(NAME, PROPERTY) KALVOREN_PIPELINE_STATE(NAME, PROPERTY, "bool enabled", "i", bool, "bool")

// An attribute setter: the engine returns the pipeline, the script a new object over it.
#define KALVOREN_PIPELINE_ATTRIBUTE(NAME, PARAMETER, UNIT, TYPE) \
	method<listedHead<Pipeline_heads, "setAttribute" #NAME>>(overload<"(uint32_t index, " PARAMETER ") -> Pipeline", "I" UNIT>( \
		[](Pipeline &pipeline, uint32_t index, TYPE value) -> Pipeline { return pipeline.setAttribute##NAME(index, value); }))
// A getter that takes an index, such as an attribute, a vertex buffer or a colour target. The
// argument rules out a property, so this is a method entry rather than an accessor, and its full
// name must therefore be in Pipeline_heads. NAME is given without the prefix: VertexStride becomes
// getVertexStride both in the head and in the engine call. RESULT goes into the signature text,
// while the lambda's own return type is deduced from the engine getter, so the two have to be kept
// in step by hand.
#define KALVOREN_PIPELINE_INDEXED(NAME, RESULT) \
	method<listedHead<Pipeline_heads, "get" #NAME>>(overload<"(uint32_t index) -> " RESULT, "I">([](Pipeline &pipeline, uint32_t index) { return pipeline.get##NAME(index); }))

// The blend setters: a colour target by index, else every target.
#define KALVOREN_PIPELINE_BLEND(NAME) \
	method<listedHead<Pipeline_heads, #NAME>>( \
		overload<"(uint32_t index, Pipeline.BlendOp op, Pipeline.BlendFunc src, Pipeline.BlendFunc dest) -> void", "IIII">( \
			[](Pipeline &pipeline, uint32_t index, Pipeline::BlendOp op, Pipeline::BlendFunc src, Pipeline::BlendFunc dest) { \
				pipeline.NAME(index, op, src, dest); \
			}), \
		overload<"(Pipeline.BlendOp op, Pipeline.BlendFunc src, Pipeline.BlendFunc dest) -> void", "III">( \
			[](Pipeline &pipeline, Pipeline::BlendOp op, Pipeline::BlendFunc src, Pipeline::BlendFunc dest) { pipeline.NAME(op, src, dest); }))

// The stencil function setters: four values for the whole test, two for (func, dpass_op).
#define KALVOREN_PIPELINE_STENCIL_FUNC(NAME) \
	method<listedHead<Pipeline_heads, #NAME>>( \
		overload<"(Pipeline.StencilFunc func, Pipeline.StencilOp fail_op, Pipeline.StencilOp dfail_op, Pipeline.StencilOp dpass_op) -> void", \
			"IIII">([](Pipeline &pipeline, Pipeline::StencilFunc func, Pipeline::StencilOp fail_op, Pipeline::StencilOp dfail_op, \
						 Pipeline::StencilOp dpass_op) { pipeline.NAME(func, fail_op, dfail_op, dpass_op); }), \
		overload<"(Pipeline.StencilFunc func, Pipeline.StencilOp dpass_op) -> void", "II">( \
			[](Pipeline &pipeline, Pipeline::StencilFunc func, Pipeline::StencilOp dpass_op) { pipeline.NAME(func, dpass_op); }))
// A stencil mask setter on its own, without a getter beside it. KALVOREN_PIPELINE_STATE does not
// suit here because it would also ask for a getter of the same name, and for setStencilMask the
// table offers just the separate back and front getters. NAME is the whole method name, prefix
// included, as in the blend and stencil function macros: pass setStencilBackMask, not
// StencilBackMask. The same word is used for the head looked up in Pipeline_heads and for the
// engine call.
#define KALVOREN_PIPELINE_STENCIL_MASK(NAME) \
	method<listedHead<Pipeline_heads, #NAME>>(overload<"(uint32_t mask) -> void", "I">([](Pipeline &pipeline, uint32_t mask) { pipeline.NAME(mask); }))

// The literal heads of the methods that graphics/Program.h and the macros below generate for the class.
constexpr const char *Pipeline_heads[] = {
	"Pipeline::clear", "Pipeline::isCreated", "Pipeline::setName", "Pipeline::create", "Pipeline::setParameters", "Pipeline::saveState",
	"Pipeline::addShader", "Pipeline::loadShader", "Pipeline::loadShaderGLSL", "Pipeline::loadShaderSPIRV", "Pipeline::createShader",
	"Pipeline::createShaderGLSL", "Pipeline::createShaderSPIRV", "Pipeline::addSampler", "Pipeline::setSamplerOffset",
	"Pipeline::setSamplerMask", "Pipeline::getSamplerMask", "Pipeline::setSamplerMasks", "Pipeline::getSamplerMasks",
	"Pipeline::setSamplerArray", "Pipeline::getSamplerArray", "Pipeline::addTexture", "Pipeline::setTextureOffset",
	"Pipeline::setTextureMask", "Pipeline::getTextureMask", "Pipeline::setTextureMasks", "Pipeline::getTextureMasks",
	"Pipeline::setTextureArray", "Pipeline::getTextureArray", "Pipeline::addSurface", "Pipeline::setSurfaceOffset",
	"Pipeline::setSurfaceMask", "Pipeline::getSurfaceMask", "Pipeline::setSurfaceMasks", "Pipeline::getSurfaceMasks",
	"Pipeline::setSurfaceArray", "Pipeline::getSurfaceArray", "Pipeline::addUniform", "Pipeline::setUniformOffset",
	"Pipeline::setUniformMask", "Pipeline::getUniformMask", "Pipeline::setUniformMasks", "Pipeline::getUniformMasks",
	"Pipeline::setUniformFlags", "Pipeline::getUniformFlags", "Pipeline::addStorage", "Pipeline::setStorageOffset",
	"Pipeline::setStorageMask", "Pipeline::getStorageMask", "Pipeline::setStorageMasks", "Pipeline::getStorageMasks",
	"Pipeline::setStorageFlags", "Pipeline::getStorageFlags", "Pipeline::addTracing", "Pipeline::setTracingOffset",
	"Pipeline::setTracingMask", "Pipeline::getTracingMask", "Pipeline::setTracingMasks", "Pipeline::getTracingMasks", "Pipeline::addTexel",
	"Pipeline::setTexelOffset", "Pipeline::setTexelMask", "Pipeline::getTexelMask", "Pipeline::setTexelMasks", "Pipeline::getTexelMasks",
	"Pipeline::addTable", "Pipeline::setTableOffset", "Pipeline::setTableType", "Pipeline::getTableType", "Pipeline::getTableSize",
	"Pipeline::setTableMask", "Pipeline::getTableMask", "Pipeline::setTableFlags", "Pipeline::getTableFlags", "Pipeline::getVertexStride",
	"Pipeline::getVertexRate", "Pipeline::setAttributeType", "Pipeline::setAttributeFormat", "Pipeline::setAttributeVertex",
	"Pipeline::setAttributeOffset", "Pipeline::setAttributeStride", "Pipeline::setAttributeRate", "Pipeline::getAttributeType",
	"Pipeline::getAttributeFormat", "Pipeline::getAttributeVertex", "Pipeline::getAttributeOffset", "Pipeline::getAttributeStride",
	"Pipeline::getAttributeRate", "Pipeline::setPrimitive", "Pipeline::setFillMode", "Pipeline::setCullMode", "Pipeline::setFrontMode",
	"Pipeline::setMultisample", "Pipeline::setSampleMask", "Pipeline::setDepthClip", "Pipeline::setDepthReplace",
	"Pipeline::setScissorTest", "Pipeline::setRasterDiscard", "Pipeline::setSampleShading", "Pipeline::setAlphaToCoverage",
	"Pipeline::setMultisampleRaster", "Pipeline::setConservativeRaster", "Pipeline::setNumClipDistances", "Pipeline::setBlend",
	"Pipeline::setBlendColor", "Pipeline::setBlendAlpha", "Pipeline::getBlendColorOp", "Pipeline::getBlendAlphaOp",
	"Pipeline::getBlendSrcColorFunc", "Pipeline::getBlendSrcAlphaFunc", "Pipeline::getBlendDestColorFunc",
	"Pipeline::getBlendDestAlphaFunc", "Pipeline::getColorMask", "Pipeline::getColorFormat", "Pipeline::setStencilMask",
	"Pipeline::setStencilBackMask", "Pipeline::setStencilFrontMask", "Pipeline::setStencilFunc", "Pipeline::setStencilBackFunc",
	"Pipeline::setStencilFrontFunc",
};

// The first argument brings the head, the stages and the layout, with the rows that carry
// shader-stage masks, since Pipeline belongs to the Masked classes. Entries written with a full
// literal, such as "Pipeline::setDepthBias", need no line in Pipeline_heads, but a setter added
// through a macro does. setDepthBias writes three values at once and leaves clamp at 0.0 when it
// is omitted, hence three separate getters after it. In setColorFormat the (index, format) form
// stands first, so (2, format) addresses target 2, while a lone format takes the second form with
// num 1.
constexpr auto Pipeline_members = classMembers(programMembers<Pipeline, Pipeline_heads, "(const Pipeline pipeline) -> void">(),
	// vertex input
	KALVOREN_PIPELINE_GET(NumVertices, num_vertices, "uint32_t"),
	KALVOREN_PIPELINE_INDEXED(VertexStride, "uint32_t"),
	KALVOREN_PIPELINE_INDEXED(VertexRate, "uint32_t"),
	method<"Pipeline::addAttribute">(
		overload<"(Pipeline.Attribute attribute, Format format, uint32_t vertex, size_t offset, size_t stride, uint32_t rate) -> uint32_t", "IIInn|I", 0u>(
			[](Pipeline &pipeline, Pipeline::Attribute attribute, Format format, uint32_t vertex, size_t offset, size_t stride, uint32_t rate) {
				// The format "IIInn|I" follows the parameters one for one: attribute, format and
				// vertex as "I", offset and stride as "n" for size_t, then rate behind the bar.
				// The single 0u after it is the value for that one optional unit, so a call with
				// five arguments, say offset 12 and stride 32 at the end, arrives here with rate
				// 0. Adding or moving a parameter means changing the signature text, the format,
				// the defaults and the lambda together.
				return pipeline.addAttribute(attribute, format, vertex, offset, stride, rate);
			})),
	method<"Pipeline::setAttribute">(overload<
		"(uint32_t index, Pipeline.Attribute attribute, Format format, uint32_t vertex, size_t offset, size_t stride, uint32_t rate) -> Pipeline",
		"IIIInn|I", 0u>([](Pipeline &pipeline, uint32_t index, Pipeline::Attribute attribute, Format format, uint32_t vertex, size_t offset,
						   size_t stride, uint32_t rate) -> Pipeline {
		// Same parameters as addAttribute with the index in front, so the format gains one "I" and
		// reads "IIIInn|I". Leaving out rate sends 0 to the engine, not the rate the attribute had
		// before; a script that wants to change one field and keep the others should use the
		// single setters below, such as setAttributeOffset. The lambda returns Pipeline by value
		// although the engine hands back the pipeline itself, which gives the script a fresh
		// object over the same pipeline. Calls can be chained this way, but the result is not the
		// identical script object.
		return pipeline.setAttribute(index, attribute, format, vertex, offset, stride, rate);
	})),
	KALVOREN_PIPELINE_ATTRIBUTE(Type, "Pipeline.Attribute attribute", "I", Pipeline::Attribute),
	KALVOREN_PIPELINE_ATTRIBUTE(Format, "Format format", "I", Format),
	KALVOREN_PIPELINE_ATTRIBUTE(Vertex, "uint32_t vertex", "I", uint32_t),
	KALVOREN_PIPELINE_ATTRIBUTE(Offset, "size_t offset", "n", size_t),
	KALVOREN_PIPELINE_ATTRIBUTE(Stride, "size_t stride", "n", size_t),
	KALVOREN_PIPELINE_ATTRIBUTE(Rate, "uint32_t rate", "I", uint32_t),
	KALVOREN_PIPELINE_GET(NumAttributes, num_attributes, "uint32_t"),
	KALVOREN_PIPELINE_INDEXED(AttributeType, "Pipeline::Attribute"),
	KALVOREN_PIPELINE_INDEXED(AttributeFormat, "Format"),
	KALVOREN_PIPELINE_INDEXED(AttributeVertex, "uint32_t"),
	KALVOREN_PIPELINE_INDEXED(AttributeOffset, "uint32_t"),
	KALVOREN_PIPELINE_INDEXED(AttributeStride, "uint32_t"),
	KALVOREN_PIPELINE_INDEXED(AttributeRate, "uint32_t"),
	// primitive, rasterizer, multisample and viewports
	KALVOREN_PIPELINE_STATE(Primitive, primitive, "Pipeline.Primitive primitive", "I", Pipeline::Primitive, "Pipeline::Primitive"),
	KALVOREN_PIPELINE_STATE(FillMode, fill_mode, "Pipeline.FillMode mode", "I", Pipeline::FillMode, "Pipeline::FillMode"),
	KALVOREN_PIPELINE_STATE(CullMode, cull_mode, "Pipeline.CullMode mode", "I", Pipeline::CullMode, "Pipeline::CullMode"),
	KALVOREN_PIPELINE_STATE(FrontMode, front_mode, "Pipeline.FrontMode mode", "I", Pipeline::FrontMode, "Pipeline::FrontMode"),
	method<"Pipeline::setDepthBias">(overload<"(float32_t bias, float32_t slope, float32_t clamp) -> void", "ff|f", 0.0f>(
		[](Pipeline &pipeline, float bias, float slope, float clamp) { pipeline.setDepthBias(bias, slope, clamp); })),
	KALVOREN_PIPELINE_GET(DepthBias, depth_bias, "float32_t"),
	KALVOREN_PIPELINE_GET(DepthSlope, depth_slope, "float32_t"),
	KALVOREN_PIPELINE_GET(DepthClamp, depth_clamp, "float32_t"),
	KALVOREN_PIPELINE_STATE(Multisample, multisample, "uint32_t multisample", "I", uint32_t, "uint32_t"),
	KALVOREN_PIPELINE_STATE(SampleMask, sample_mask, "uint32_t sample_mask", "I", uint32_t, "uint32_t"),
	KALVOREN_PIPELINE_SWITCH(DepthClip, depth_clip),
	KALVOREN_PIPELINE_SWITCH(DepthReplace, depth_replace),
	KALVOREN_PIPELINE_SWITCH(ScissorTest, scissor_test),
	KALVOREN_PIPELINE_SWITCH(RasterDiscard, raster_discard),
	KALVOREN_PIPELINE_SWITCH(SampleShading, sample_shading),
	KALVOREN_PIPELINE_SWITCH(AlphaToCoverage, alpha_to_coverage),
	KALVOREN_PIPELINE_SWITCH(MultisampleRaster, multisample_raster),
	KALVOREN_PIPELINE_SWITCH(ConservativeRaster, conservative_raster),
	method<"Pipeline::setNumViewports">(
		overload<"(uint32_t num_viewports) -> void", "I">([](Pipeline &pipeline, uint32_t num) { pipeline.setNumViewports(num); })),
	KALVOREN_PIPELINE_GET(NumTargets, num_targets, "uint32_t"),
	KALVOREN_PIPELINE_GET(NumViewports, num_viewports, "uint32_t"),
	KALVOREN_PIPELINE_STATE(NumClipDistances, num_clip_distances, "uint32_t num_distances", "I", uint32_t, "uint32_t"),
	// blending and colour targets
	KALVOREN_PIPELINE_BLEND(setBlend),
	KALVOREN_PIPELINE_BLEND(setBlendColor),
	KALVOREN_PIPELINE_BLEND(setBlendAlpha),
	KALVOREN_PIPELINE_INDEXED(BlendColorOp, "Pipeline::BlendOp"),
	KALVOREN_PIPELINE_INDEXED(BlendAlphaOp, "Pipeline::BlendOp"),
	KALVOREN_PIPELINE_INDEXED(BlendSrcColorFunc, "Pipeline::BlendFunc"),
	KALVOREN_PIPELINE_INDEXED(BlendSrcAlphaFunc, "Pipeline::BlendFunc"),
	KALVOREN_PIPELINE_INDEXED(BlendDestColorFunc, "Pipeline::BlendFunc"),
	KALVOREN_PIPELINE_INDEXED(BlendDestAlphaFunc, "Pipeline::BlendFunc"),
	method<"Pipeline::setColorMask">(overload<"(uint32_t index, Pipeline.ColorMask mask) -> void", "II">(
										 [](Pipeline &pipeline, uint32_t index, Pipeline::ColorMask mask) { pipeline.setColorMask(index, mask); }),
		overload<"(Pipeline.ColorMask mask) -> void", "I">([](Pipeline &pipeline, Pipeline::ColorMask mask) { pipeline.setColorMask(mask); })),
	// two positional integers are always (index, format)
	method<"Pipeline::setColorFormat">(overload<"(uint32_t index, Format format) -> void", "II">(
										   [](Pipeline &pipeline, uint32_t index, Format format) { pipeline.setColorFormat(index, format); }),
		overload<"(Format format, uint32_t num) -> void", "I|I", 1u>([](Pipeline &pipeline, Format format, uint32_t num) { pipeline.setColorFormat(format, num); })),
	KALVOREN_PIPELINE_INDEXED(ColorMask, "Pipeline::ColorMask"),
	KALVOREN_PIPELINE_INDEXED(ColorFormat, "Format"),
	// depth and stencil
	method<"Pipeline::setDepthMask">(overload<"(Pipeline.DepthMask mask) -> void", "I">([](Pipeline &pipeline, Pipeline::DepthMask mask) { pipeline.setDepthMask(mask); })),
	method<"Pipeline::setDepthFunc">(overload<"(Pipeline.DepthFunc func) -> void", "I">([](Pipeline &pipeline, Pipeline::DepthFunc func) { pipeline.setDepthFunc(func); })),
	method<"Pipeline::setDepthFormat">(overload<"(Format format) -> void", "I">([](Pipeline &pipeline, Format format) { pipeline.setDepthFormat(format); })),
	KALVOREN_PIPELINE_GET(DepthMask, depth_mask, "Pipeline::DepthMask"),
	KALVOREN_PIPELINE_GET(DepthFunc, depth_func, "Pipeline::DepthFunc"),
	KALVOREN_PIPELINE_GET(DepthFormat, depth_format, "Format"),
	KALVOREN_PIPELINE_STENCIL_MASK(setStencilMask),
	KALVOREN_PIPELINE_STENCIL_MASK(setStencilBackMask),
	KALVOREN_PIPELINE_STENCIL_MASK(setStencilFrontMask),
	KALVOREN_PIPELINE_STENCIL_FUNC(setStencilFunc),
	KALVOREN_PIPELINE_STENCIL_FUNC(setStencilBackFunc),
	KALVOREN_PIPELINE_STENCIL_FUNC(setStencilFrontFunc),
	KALVOREN_PIPELINE_GET(StencilBackMask, stencil_back_mask, "uint32_t"),
	KALVOREN_PIPELINE_GET(StencilBackFunc, stencil_back_func, "Pipeline::StencilFunc"),
	KALVOREN_PIPELINE_GET(StencilBackFailOp, stencil_back_fail_op, "Pipeline::StencilOp"),
	KALVOREN_PIPELINE_GET(StencilBackDepthFailOp, stencil_back_depth_fail_op, "Pipeline::StencilOp"),
	KALVOREN_PIPELINE_GET(StencilBackDepthPassOp, stencil_back_depth_pass_op, "Pipeline::StencilOp"),
	KALVOREN_PIPELINE_GET(StencilFrontMask, stencil_front_mask, "uint32_t"),
	KALVOREN_PIPELINE_GET(StencilFrontFunc, stencil_front_func, "Pipeline::StencilFunc"),
	KALVOREN_PIPELINE_GET(StencilFrontFailOp, stencil_front_fail_op, "Pipeline::StencilOp"),
	KALVOREN_PIPELINE_GET(StencilFrontDepthFailOp, stencil_front_depth_fail_op, "Pipeline::StencilOp"),
	KALVOREN_PIPELINE_GET(StencilFrontDepthPassOp, stencil_front_depth_pass_op, "Pipeline::StencilOp"));

// One row of the constant table: the name as text and the enumerator's value, both from a single
// word, so the two cannot drift apart. KALVOREN_PIPELINE_CONSTANT(CullModeBack) becomes
// {"CullModeBack", Pipeline::CullModeBack}. A name that the engine class does not have stops the
// build. The enumerator is reached directly through Pipeline, without its enum's name, so this
// works for unscoped enums; members of an enum class would need another form.
#define KALVOREN_PIPELINE_CONSTANT(NAME) {#NAME, Pipeline::NAME}

// The enumerators that scripts can name, grouped by the enum they come from: primitives,
// attributes, fill, cull and front modes, blending, colour masks, depth and stencil. These are the
// values that the "I" parameters above expect, for example CullModeBack for setCullMode. The names
// are flat, without the enum's own name in between. The array's size is deduced, so a new row
// needs no count changed elsewhere. Nothing ties the table to the enums as a whole, though: an
// enumerator added to the engine stays unknown to scripts until it gets a row here, and the build
// does not point it out.
const Constant Pipeline_constants[] = {
	KALVOREN_PIPELINE_CONSTANT(PrimitivePoint),
	KALVOREN_PIPELINE_CONSTANT(PrimitivePointPatch),
	KALVOREN_PIPELINE_CONSTANT(PrimitiveLine),
	KALVOREN_PIPELINE_CONSTANT(PrimitiveLineAdj),
	KALVOREN_PIPELINE_CONSTANT(PrimitiveLineStrip),
	KALVOREN_PIPELINE_CONSTANT(PrimitiveLinePatch),
	KALVOREN_PIPELINE_CONSTANT(PrimitiveTriangle),
	KALVOREN_PIPELINE_CONSTANT(PrimitiveTriangleAdj),
	KALVOREN_PIPELINE_CONSTANT(PrimitiveTriangleStrip),
	KALVOREN_PIPELINE_CONSTANT(PrimitiveTrianglePatch),
	KALVOREN_PIPELINE_CONSTANT(PrimitiveQuadrilateralPatch),
	KALVOREN_PIPELINE_CONSTANT(NumPrimitiveTypes),
	KALVOREN_PIPELINE_CONSTANT(AttributePosition),
	KALVOREN_PIPELINE_CONSTANT(AttributeBasis),
	KALVOREN_PIPELINE_CONSTANT(AttributeNormal),
	KALVOREN_PIPELINE_CONSTANT(AttributeTangent),
	KALVOREN_PIPELINE_CONSTANT(AttributeBinormal),
	KALVOREN_PIPELINE_CONSTANT(AttributeTexCoord),
	KALVOREN_PIPELINE_CONSTANT(AttributeWeights),
	KALVOREN_PIPELINE_CONSTANT(AttributeJoints),
	KALVOREN_PIPELINE_CONSTANT(AttributeColor),
	KALVOREN_PIPELINE_CONSTANT(AttributeIndex),
	KALVOREN_PIPELINE_CONSTANT(NumAttributeTypes),
	KALVOREN_PIPELINE_CONSTANT(FillModeLine),
	KALVOREN_PIPELINE_CONSTANT(FillModeSolid),
	KALVOREN_PIPELINE_CONSTANT(NumFillModes),
	KALVOREN_PIPELINE_CONSTANT(CullModeNone),
	KALVOREN_PIPELINE_CONSTANT(CullModeBack),
	KALVOREN_PIPELINE_CONSTANT(CullModeFront),
	KALVOREN_PIPELINE_CONSTANT(NumCullModes),
	KALVOREN_PIPELINE_CONSTANT(FrontModeCCW),
	KALVOREN_PIPELINE_CONSTANT(FrontModeCW),
	KALVOREN_PIPELINE_CONSTANT(NumFrontModes),
	KALVOREN_PIPELINE_CONSTANT(BlendOpAdd),
	KALVOREN_PIPELINE_CONSTANT(BlendOpSub),
	KALVOREN_PIPELINE_CONSTANT(BlendOpMin),
	KALVOREN_PIPELINE_CONSTANT(BlendOpMax),
	KALVOREN_PIPELINE_CONSTANT(NumBlendOperations),
	KALVOREN_PIPELINE_CONSTANT(BlendFuncNone),
	KALVOREN_PIPELINE_CONSTANT(BlendFuncZero),
	KALVOREN_PIPELINE_CONSTANT(BlendFuncOne),
	KALVOREN_PIPELINE_CONSTANT(BlendFuncSrcColor),
	KALVOREN_PIPELINE_CONSTANT(BlendFuncSrcAlpha),
	KALVOREN_PIPELINE_CONSTANT(BlendFuncSrc1Color),
	KALVOREN_PIPELINE_CONSTANT(BlendFuncSrc1Alpha),
	KALVOREN_PIPELINE_CONSTANT(BlendFuncDestColor),
	KALVOREN_PIPELINE_CONSTANT(BlendFuncDestAlpha),
	KALVOREN_PIPELINE_CONSTANT(BlendFuncFactorColor),
	KALVOREN_PIPELINE_CONSTANT(BlendFuncFactorAlpha),
	KALVOREN_PIPELINE_CONSTANT(BlendFuncInvSrcColor),
	KALVOREN_PIPELINE_CONSTANT(BlendFuncInvSrcAlpha),
	KALVOREN_PIPELINE_CONSTANT(BlendFuncInvSrc1Color),
	KALVOREN_PIPELINE_CONSTANT(BlendFuncInvSrc1Alpha),
	KALVOREN_PIPELINE_CONSTANT(BlendFuncInvDestColor),
	KALVOREN_PIPELINE_CONSTANT(BlendFuncInvDestAlpha),
	KALVOREN_PIPELINE_CONSTANT(BlendFuncInvFactorColor),
	KALVOREN_PIPELINE_CONSTANT(BlendFuncInvFactorAlpha),
	KALVOREN_PIPELINE_CONSTANT(NumBlendFunctions),
	KALVOREN_PIPELINE_CONSTANT(ColorMaskNone),
	KALVOREN_PIPELINE_CONSTANT(ColorMaskR),
	KALVOREN_PIPELINE_CONSTANT(ColorMaskG),
	KALVOREN_PIPELINE_CONSTANT(ColorMaskB),
	KALVOREN_PIPELINE_CONSTANT(ColorMaskA),
	KALVOREN_PIPELINE_CONSTANT(ColorMaskUnknown),
	KALVOREN_PIPELINE_CONSTANT(ColorMaskRGB),
	KALVOREN_PIPELINE_CONSTANT(ColorMaskAll),
	KALVOREN_PIPELINE_CONSTANT(DepthMaskNone),
	KALVOREN_PIPELINE_CONSTANT(DepthMaskRead),
	KALVOREN_PIPELINE_CONSTANT(DepthMaskWrite),
	KALVOREN_PIPELINE_CONSTANT(NumDepthMasks),
	KALVOREN_PIPELINE_CONSTANT(DepthFuncNone),
	KALVOREN_PIPELINE_CONSTANT(DepthFuncNever),
	KALVOREN_PIPELINE_CONSTANT(DepthFuncAlways),
	KALVOREN_PIPELINE_CONSTANT(DepthFuncEqual),
	KALVOREN_PIPELINE_CONSTANT(DepthFuncLess),
	KALVOREN_PIPELINE_CONSTANT(DepthFuncGreater),
	KALVOREN_PIPELINE_CONSTANT(DepthFuncNotEqual),
	KALVOREN_PIPELINE_CONSTANT(DepthFuncLessEqual),
	KALVOREN_PIPELINE_CONSTANT(DepthFuncGreaterEqual),
	KALVOREN_PIPELINE_CONSTANT(NumDepthFunctions),
	KALVOREN_PIPELINE_CONSTANT(StencilOpKeep),
	KALVOREN_PIPELINE_CONSTANT(StencilOpInvert),
	KALVOREN_PIPELINE_CONSTANT(StencilOpReplace),
	KALVOREN_PIPELINE_CONSTANT(StencilOpIncrWrap),
	KALVOREN_PIPELINE_CONSTANT(StencilOpDecrWrap),
	KALVOREN_PIPELINE_CONSTANT(StencilOpIncrSat),
	KALVOREN_PIPELINE_CONSTANT(StencilOpDecrSat),
	KALVOREN_PIPELINE_CONSTANT(NumStencilOperations),
	KALVOREN_PIPELINE_CONSTANT(StencilFuncNone),
	KALVOREN_PIPELINE_CONSTANT(StencilFuncNever),
	KALVOREN_PIPELINE_CONSTANT(StencilFuncAlways),
	KALVOREN_PIPELINE_CONSTANT(StencilFuncEqual),
	KALVOREN_PIPELINE_CONSTANT(StencilFuncLess),
	KALVOREN_PIPELINE_CONSTANT(StencilFuncGreater),
	KALVOREN_PIPELINE_CONSTANT(StencilFuncNotEqual),
	KALVOREN_PIPELINE_CONSTANT(StencilFuncLessEqual),
	KALVOREN_PIPELINE_CONSTANT(StencilFuncGreaterEqual),
	KALVOREN_PIPELINE_CONSTANT(NumStencilFunctions),
};

} // namespace

} // namespace Kalvoren

// Joins the constructor, the two member tables and the constants into the definition that matches
// KALVOREN_HANDLE_DECLARE in the header. The fields are designated initializers, which C++
// requires in the order of their declaration, so .constants has to stay behind .getsets. The
// braces do not shield their commas from the preprocessor, so the macro receives them as several
// arguments. It is used after namespace Kalvoren is closed, yet names the tables unqualified. The
// tables have static storage, so they last as long as the module does.
KALVOREN_HANDLE_DEFINE(Pipeline, {.init = graphicsConstructor<Pipeline>(), .methods = Pipeline_members.methods, .getsets = Pipeline_members.getsets,
									 .constants = Pipeline_constants})
