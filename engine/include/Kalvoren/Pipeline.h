// Graphics pipelines: shader stages, binding layout, vertex input and fixed-function state.
//
// create() wants a vertex or a mesh shader, every attached stage compiled and in its place,
// attributes with known formats, and a depth format whenever depth is tested or written.
#pragma once

#include <Kalvoren/Binding.h>
#include <Kalvoren/Format.h>

namespace Kalvoren {

// Gathers the state of one graphics pipeline through setters, to be turned into a device object by
// a final create. Shaders, attributes and fixed-function values are set independently of each
// other, and what one setter cannot check alone, such as a depth test without a depth format, is
// left to create. Two counts have no setter of their own: vertex streams are derived from the
// attributes, and colour targets from the colour formats. Blending, colour mask and format are
// held per target, stencil state per face, and the rest once for the pipeline.
class KALVOREN_API Pipeline : public HandleBase {
	// The macro also has to open the public section: a class starts private and no access label
	// follows, yet callers name the enumerations below.
	KALVOREN_HANDLE_CLASS(Pipeline)

	enum Primitive : uint32_t {
		// The adjacency kinds carry neighbour vertices that only a geometry shader can read, and
		// the patch kinds feed the tessellation stages.
		PrimitivePoint = 0,
		PrimitivePointPatch,
		PrimitiveLine,
		PrimitiveLineAdj,
		PrimitiveLineStrip,
		PrimitiveLinePatch,
		PrimitiveTriangle,
		PrimitiveTriangleAdj,
		PrimitiveTriangleStrip,
		PrimitiveTrianglePatch,
		PrimitiveQuadrilateralPatch,
		NumPrimitiveTypes,
	};

	enum Attribute : uint32_t {
		AttributePosition = 0,
		AttributeBasis,
		AttributeNormal,
		AttributeTangent,
		AttributeBinormal,
		AttributeTexCoord,
		AttributeWeights,
		AttributeJoints,
		AttributeColor,
		AttributeIndex,
		NumAttributeTypes,
	};

	// Zero is line, not solid, so zeroed state would draw wireframe.
	enum FillMode : uint32_t { FillModeLine = 0, FillModeSolid, NumFillModes };
	enum CullMode : uint32_t { CullModeNone = 0, CullModeBack, CullModeFront, NumCullModes };
	enum FrontMode : uint32_t { FrontModeCCW = 0, FrontModeCW, NumFrontModes };

	enum BlendOp : uint32_t { BlendOpAdd = 0, BlendOpSub, BlendOpMin, BlendOpMax, NumBlendOperations };

	// None (0) and Zero (1) are separate values. Each Inv function lies 8 above its plain one:
	// SrcColor is 3 and InvSrcColor 11, FactorAlpha is 10 and InvFactorAlpha 18. Inserting a value
	// in only one of the two runs breaks that distance.
	enum BlendFunc : uint32_t {
		BlendFuncNone = 0,
		BlendFuncZero,
		BlendFuncOne,
		BlendFuncSrcColor,
		BlendFuncSrcAlpha,
		BlendFuncSrc1Color,
		BlendFuncSrc1Alpha,
		BlendFuncDestColor,
		BlendFuncDestAlpha,
		BlendFuncFactorColor,
		BlendFuncFactorAlpha,
		BlendFuncInvSrcColor,
		BlendFuncInvSrcAlpha,
		BlendFuncInvSrc1Color,
		BlendFuncInvSrc1Alpha,
		BlendFuncInvDestColor,
		BlendFuncInvDestAlpha,
		BlendFuncInvFactorColor,
		BlendFuncInvFactorAlpha,
		NumBlendFunctions,
	};

	// Bits, unlike the other enumerations here, so there is no closing count. RGB is 7 and All is
	// 15; All leaves out ColorMaskUnknown (16), so a comparison with All fails once that bit is
	// set.
	enum ColorMask : uint32_t {
		ColorMaskNone = 0,
		ColorMaskR = 1u << 0,
		ColorMaskG = 1u << 1,
		ColorMaskB = 1u << 2,
		ColorMaskA = 1u << 3,
		ColorMaskUnknown = 1u << 4,
		ColorMaskRGB = ColorMaskR | ColorMaskG | ColorMaskB,
		ColorMaskAll = ColorMaskRGB | ColorMaskA,
	};

	// Consecutive values, not bits: Read | Write gives 3, which is NumDepthMasks and not a mask.
	enum DepthMask : uint32_t { DepthMaskNone = 0, DepthMaskRead, DepthMaskWrite, NumDepthMasks };

	// Numbered like StencilFunc but not like Sampler::CompareFunc, which has no Never or Always:
	// Equal is 3 here and 1 there. Convert by name, not by cast.
	enum DepthFunc : uint32_t {
		DepthFuncNone = 0,
		DepthFuncNever,
		DepthFuncAlways,
		DepthFuncEqual,
		DepthFuncLess,
		DepthFuncGreater,
		DepthFuncNotEqual,
		DepthFuncLessEqual,
		DepthFuncGreaterEqual,
		NumDepthFunctions,
	};

	// Wrap and Sat differ only at the ends of the range. In an 8-bit stencil, incrementing 255
	// gives 0 with Wrap and 255 with Sat; decrementing 0 gives 255 with Wrap and 0 with Sat.
	enum StencilOp : uint32_t {
		StencilOpKeep = 0,
		StencilOpInvert,
		StencilOpReplace,
		StencilOpIncrWrap,
		StencilOpDecrWrap,
		StencilOpIncrSat,
		StencilOpDecrSat,
		NumStencilOperations,
	};

	enum StencilFunc : uint32_t {
		StencilFuncNone = 0,
		StencilFuncNever,
		StencilFuncAlways,
		StencilFuncEqual,
		StencilFuncLess,
		StencilFuncGreater,
		StencilFuncNotEqual,
		StencilFuncLessEqual,
		StencilFuncGreaterEqual,
		NumStencilFunctions,
	};

	// Colour targets, vertex streams and attributes a pipeline can have.
	static constexpr uint32_t MaxTargets = 8;
	// Counts streams, not vertices. Several attributes can read one stream, so the attribute limit
	// can be higher.
	static constexpr uint32_t MaxVertices = 16;
	static constexpr uint32_t MaxAttributes = 32;

	KALVOREN_PROGRAM_HEAD(Pipeline)

	// Shader stages: one shader per graphics stage; addShader puts a shader in its stage's place.
	void addShader(Shader &shader, bool owner = false);
	Shader getVertexShader() const;
	Shader getControlShader() const;
	Shader getEvaluateShader() const;
	Shader getGeometryShader() const;
	Shader getFragmentShader() const;
	// Shader::MaskGraphics covers vertex to fragment only, without task and mesh, so it cannot
	// tell whether a stage belongs in this class.
	Shader getTaskShader() const;
	Shader getMeshShader() const;
	// The trailing comma passes an empty second macro argument; without it the macro would get one
	// argument.
	KALVOREN_PROGRAM_SOURCES(Shader::Type type, )

	KALVOREN_BINDING_MASKED(Pipeline)

	// Vertex streams follow from the attributes: stream v exists when an attribute reads it,
	// with that attribute's stride and rate.
	uint32_t getNumVertices() const;
	// A stream has a single stride and rate, so attributes sharing it should agree on both.
	// Position at offset 0 and normal at offset 12, both in stream 0, would each give stride 24.
	uint32_t getVertexStride(uint32_t index) const;
	uint32_t getVertexRate(uint32_t index) const;
	// The index of the new attribute; Maxu32 when refused.
	uint32_t addAttribute(Attribute attribute, Format format, uint32_t vertex, size_t offset, size_t stride, uint32_t rate = 0);
	Pipeline &setAttribute(uint32_t index, Attribute attribute, Format format, uint32_t vertex, size_t offset, size_t stride, uint32_t rate = 0);
	Pipeline &setAttributeType(uint32_t index, Attribute attribute);
	Pipeline &setAttributeFormat(uint32_t index, Format format);
	Pipeline &setAttributeVertex(uint32_t index, uint32_t vertex);
	// Offsets and strides go in as size_t but read back as uint32_t, so only values below 2^32 can
	// come back unchanged.
	Pipeline &setAttributeOffset(uint32_t index, size_t offset);
	Pipeline &setAttributeStride(uint32_t index, size_t stride);
	Pipeline &setAttributeRate(uint32_t index, uint32_t rate);
	uint32_t getNumAttributes() const;
	Attribute getAttributeType(uint32_t index) const;
	Format getAttributeFormat(uint32_t index) const;
	uint32_t getAttributeVertex(uint32_t index) const;
	uint32_t getAttributeOffset(uint32_t index) const;
	uint32_t getAttributeStride(uint32_t index) const;
	uint32_t getAttributeRate(uint32_t index) const;

	void setPrimitive(Primitive primitive);
	Primitive getPrimitive() const;
	void setFillMode(FillMode mode);
	FillMode getFillMode() const;
	void setCullMode(CullMode mode);
	CullMode getCullMode() const;
	// Winding decides which faces count as front, so changing it also swaps what CullModeBack
	// drops and which stencil state a face uses.
	void setFrontMode(FrontMode mode);
	FrontMode getFrontMode() const;
	void setDepthBias(float32_t bias, float32_t slope, float32_t clamp = 0.0f);
	float32_t getDepthBias() const;
	float32_t getDepthSlope() const;
	float32_t getDepthClamp() const;
	void setMultisample(uint32_t multisample);
	uint32_t getMultisample() const;
	void setSampleMask(uint32_t sample_mask);
	uint32_t getSampleMask() const;
	void setDepthClip(bool enabled);
	bool getDepthClip() const;
	void setDepthReplace(bool enabled);
	bool getDepthReplace() const;
	void setScissorTest(bool enabled);
	bool getScissorTest() const;
	void setRasterDiscard(bool enabled);
	bool getRasterDiscard() const;
	void setSampleShading(bool enabled);
	bool getSampleShading() const;
	void setAlphaToCoverage(bool enabled);
	bool getAlphaToCoverage() const;
	void setMultisampleRaster(bool enabled);
	bool getMultisampleRaster() const;
	void setConservativeRaster(bool enabled);
	bool getConservativeRaster() const;
	void setNumViewports(uint32_t num_viewports);
	uint32_t getNumTargets() const;
	uint32_t getNumViewports() const;
	void setNumClipDistances(uint32_t num_distances);
	uint32_t getNumClipDistances() const;

	// Blending of one colour target, or of every target without an index; setBlend sets the
	// colour and the alpha parts alike.
	void setBlend(uint32_t index, BlendOp op, BlendFunc src, BlendFunc dest);
	// With Add, SrcAlpha and InvSrcAlpha this is usual transparency: at source alpha 0.25, source
	// 1 over destination 0 gives 1 * 0.25 + 0 * 0.75 = 0.25.
	void setBlend(BlendOp op, BlendFunc src, BlendFunc dest);
	// Sets how the RGB part is blended; it does not take a constant colour.
	void setBlendColor(uint32_t index, BlendOp op, BlendFunc src, BlendFunc dest);
	void setBlendColor(BlendOp op, BlendFunc src, BlendFunc dest);
	void setBlendAlpha(uint32_t index, BlendOp op, BlendFunc src, BlendFunc dest);
	void setBlendAlpha(BlendOp op, BlendFunc src, BlendFunc dest);
	BlendOp getBlendColorOp(uint32_t index) const;
	BlendOp getBlendAlphaOp(uint32_t index) const;
	BlendFunc getBlendSrcColorFunc(uint32_t index) const;
	BlendFunc getBlendSrcAlphaFunc(uint32_t index) const;
	BlendFunc getBlendDestColorFunc(uint32_t index) const;
	BlendFunc getBlendDestAlphaFunc(uint32_t index) const;
	void setColorMask(uint32_t index, ColorMask mask);
	void setColorMask(ColorMask mask);
	// The format of one target (the count grows to reach it), or of num targets from the first.
	void setColorFormat(uint32_t index, Format format);
	// Argument order picks the overload: (2, format) sets target 2, while (format, 2) sets targets
	// 0 and 1.
	void setColorFormat(Format format, uint32_t num = 1);
	ColorMask getColorMask(uint32_t index) const;
	Format getColorFormat(uint32_t index) const;

	void setDepthMask(DepthMask mask);
	void setDepthFunc(DepthFunc func);
	void setDepthFormat(Format format);
	DepthMask getDepthMask() const;
	DepthFunc getDepthFunc() const;
	Format getDepthFormat() const;

	// Stencil of both faces, or of the back or the front faces.
	void setStencilMask(uint32_t mask);
	void setStencilBackMask(uint32_t mask);
	void setStencilFrontMask(uint32_t mask);
	// fail_op applies when the stencil test fails, dfail_op when it passes but depth fails,
	// dpass_op when both pass. All three share one type, so a swapped pair still compiles.
	void setStencilFunc(StencilFunc func, StencilOp fail_op, StencilOp dfail_op, StencilOp dpass_op);
	void setStencilFunc(StencilFunc func, StencilOp dpass_op);
	void setStencilBackFunc(StencilFunc func, StencilOp fail_op, StencilOp dfail_op, StencilOp dpass_op);
	void setStencilBackFunc(StencilFunc func, StencilOp dpass_op);
	void setStencilFrontFunc(StencilFunc func, StencilOp fail_op, StencilOp dfail_op, StencilOp dpass_op);
	void setStencilFrontFunc(StencilFunc func, StencilOp dpass_op);
	// Read per face only, since the two faces may differ.
	uint32_t getStencilBackMask() const;
	StencilFunc getStencilBackFunc() const;
	StencilOp getStencilBackFailOp() const;
	StencilOp getStencilBackDepthFailOp() const;
	StencilOp getStencilBackDepthPassOp() const;
	uint32_t getStencilFrontMask() const;
	StencilFunc getStencilFrontFunc() const;
	StencilOp getStencilFrontFailOp() const;
	StencilOp getStencilFrontDepthFailOp() const;
	StencilOp getStencilFrontDepthPassOp() const;
};

} // namespace Kalvoren
