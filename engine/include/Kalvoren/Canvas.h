// The 2D canvas: ordered elements (text, meshes, rectangles, triangles, ellipses, shapes,
// strips), fonts and textures kept by name, a tree of child canvases and the drawing state that
// it applies to its elements.
//
// Nothing is rasterised here. draw() runs the canvas's steps for real: the begin callback, then
// for each enabled element in order (setOrder, then list position) the pipeline callback and the
// element's draw callback, then the draw callback, then the enabled child canvases the same way,
// and counts what it drew. An element whose draw callback returns true drew itself and takes no
// draw command of the canvas; a pipeline callback that returns true chose the pipeline itself.
// What the begin, draw and create callbacks answer leaves nothing else to see, so the journal
// records it.
//
// Geometry is plain data: positions, vertices and indices live in arrays whose address getters
// point at that storage until the next call that changes their size. Rectangles have left <=
// right and bottom <= top for anything with extent. Indices, counts and enumerations out of
// range are ignored by setters (a log line says so) and give the default from getters.
#pragma once

#include <Kalvoren/Array.h>
#include <Kalvoren/Font.h>
#include <Kalvoren/Format.h>
#include <Kalvoren/Function.h>
#include <Kalvoren/Pipeline.h>
#include <Kalvoren/Sampler.h>
#include <Kalvoren/String.h>
#include <Kalvoren/Texture.h>
#include <Kalvoren/math/Matrix.h>

namespace Kalvoren {

class CanvasElement;
class Command;
class Device;
class Stream;
class Target;

class KALVOREN_API Canvas : public HandleBase {
	KALVOREN_INTERFACE_CLASS(Canvas, HandleBase)

	using CreateCallback = Function<bool(Device, Canvas, uint32_t)>;
	using PipelineCallback = Function<bool(Pipeline, Canvas, CanvasElement)>;
	using BeginCallback = Function<bool(Command, Canvas)>;
	using DrawCallback = Function<bool(Command, Canvas)>;

	// The most elements, children, positions, vertices and indices one object holds.
	static constexpr uint32_t MaxItems = 1u << 24;
	// The most levels of a tree of canvases: drawing and releasing a tree go down it level by level.
	static constexpr uint32_t MaxDepth = 256;

	// A new canvas that is the last child of the parent (none for a null or invalid parent).
	explicit Canvas(Canvas *parent);

	// Removes every element, font and texture; the children stay.
	void clear();

	bool isCreated() const;
	// The scale in percent the canvas draws a target with: the given scale (0 for none).
	uint32_t getScale(const Target &target, uint32_t scale = 100) const;
	// Calls the create callback with the device, the canvas and the scale; false for an invalid
	// device or formats.
	bool create(const Device &device, Format color, Format depth, uint32_t multisample = 1, uint32_t scale = 0);
	bool create(const Device &device, const Target &target, uint32_t scale = 0);

	void setPipelineHash(uint32_t hash);
	uint32_t getPipelineHash() const;
	Format getColorFormat() const;
	Format getDepthFormat() const;
	uint32_t getMultisample() const;

	void setOrder(int32_t order);
	int32_t getOrder() const;
	void setEnabled(bool enabled);
	bool isEnabled() const;

	void setViewport(uint32_t width, uint32_t height);
	void setViewport(float32_t width, float32_t height);
	void setViewport(const Viewport &viewport);
	const Viewport &getViewport() const;
	float32_t getWidth() const;
	float32_t getHeight() const;

	void clearColor();
	void setColor(float32_t r, float32_t g, float32_t b, float32_t a);
	void setColor(const Color &color);
	const Color &getColor() const;
	void clearScissor();
	void setScissor(const Rect &scissor);
	const Rect &getScissor() const;
	void clearTransform();
	void setTransform(const Matrix4x4f &transform);
	const Matrix4x4f &getTransform() const;

	// The tree of canvases: a parent keeps its children alive; a child never becomes its own
	// ancestor, and no tree grows past MaxDepth levels. Index results are Maxu32 when nothing was
	// done.
	uint32_t setParent(Canvas &parent);
	Canvas getParent() const;
	uint32_t addChild(Canvas &child);
	bool removeChild(Canvas &child);
	bool raiseChild(Canvas &child);
	bool lowerChild(Canvas &child);
	void releaseChildren();
	uint32_t findChild(const Canvas &child) const;
	bool isChild(const Canvas &child) const;
	uint32_t getNumChildren() const;
	Array<Canvas> getChildren() const;
	Canvas getChild(uint32_t index) const;

	// Elements in drawing order; the canvas keeps them alive. An element belongs to one canvas
	// at a time: adding it here takes it from another.
	uint32_t addElement(CanvasElement &element);
	bool removeElement(CanvasElement &element);
	bool raiseElement(CanvasElement &element);
	bool lowerElement(CanvasElement &element);
	uint32_t findElement(const CanvasElement &element) const;
	bool isElement(const CanvasElement &element) const;
	uint32_t getNumElements() const;
	Array<CanvasElement> getElements() const;
	CanvasElement getElement(uint32_t index) const;

	// Fonts and textures by name. The blob forms read num_rows rows of 256 bytes; without rows
	// (or with a null blob) they read nothing and fail.
	bool isFont(const char *name) const;
	bool addFont(const char *name, Stream &stream);
	bool addFont(const char *name, const uint8_t (*blob)[256], uint32_t num_rows = 0);
	void removeFont(const char *name);
	Font getFont(const char *name) const;
	bool isTexture(const char *name) const;
	// A stream or blob holds an image (PNG, JPEG, ...); the canvas keeps it and a texture handle
	// for it under the name.
	bool addTexture(const char *name, Stream &stream);
	bool addTexture(const char *name, Texture &texture);
	bool addTexture(const char *name, const uint8_t (*blob)[256], uint32_t num_rows = 0);
	void removeTexture(const char *name);
	Texture getTexture(const char *name) const;

	void setDepthMask(Pipeline::DepthMask mask);
	Pipeline::DepthMask getDepthMask() const;
	void setDepthFunc(Pipeline::DepthFunc func);
	Pipeline::DepthFunc getDepthFunc() const;

	void draw(Command &command, const Target &target);
	void draw(Command &command);

	void setCreateCallback(const CreateCallback &func);
	void setPipelineCallback(const PipelineCallback &func);
	void setBeginCallback(const BeginCallback &func);
	void setDrawCallback(const DrawCallback &func);

	// What the last draw did: distinct pipelines, elements drawn, draw commands recorded.
	uint32_t getNumDrawPipelines() const;
	uint32_t getNumDrawElements() const;
	uint32_t getNumDrawCommands() const;

	// The bounds of the enabled elements' rectangles (the empty Rect when there are none).
	Rect getRect() const;
};

class KALVOREN_API CanvasElement : public HandleBase {
	KALVOREN_INTERFACE_CLASS(CanvasElement, HandleBase)

	enum Type : uint32_t {
		TypeUnknown = 0,
		TypeText,
		TypeMesh,
		TypeRect,
		TypeTriangle,
		TypeEllipse,
		TypeShape,
		TypeStrip,
		NumTypes,
	};

	enum Mode : uint32_t {
		ModeSolid = 0,
		ModeTexture,
		ModeTextureFetch,
		ModeTextureClamp,
		ModeTextureCubic,
		ModeTextureCubic3x3,
		ModeTextureCubic5x5,
		ModeTextureRed,
		ModeTextureGreen,
		ModeTextureBlue,
		ModeTextureAlpha,
		ModeGradient,
		NumModes,
	};

	enum Align : uint32_t {
		AlignNone = 0,
		AlignLeft = 1u << 0,
		AlignRight = 1u << 1,
		AlignBottom = 1u << 2,
		AlignTop = 1u << 3,
		AlignCenterX = 1u << 4,
		AlignCenterY = 1u << 5,
		AlignLeftBottom = AlignLeft | AlignBottom,
		AlignLeftTop = AlignLeft | AlignTop,
		AlignRightBottom = AlignRight | AlignBottom,
		AlignRightTop = AlignRight | AlignTop,
		AlignCenter = AlignCenterX | AlignCenterY,
		NumAligns = 6,
	};

	// How a state value combines with the stack of the elements drawn before.
	enum Stack : uint32_t {
		StackNone = 0,
		StackPush = 1u << 0,
		StackPop = 1u << 1,
		StackSet = 1u << 2,
		StackMul = 1u << 3,
		StackGet = 1u << 4,
	};

	using DrawCallback = Function<bool(Command, CanvasElement)>;

	// An element of no kind on no canvas.
	explicit CanvasElement(Canvas &canvas);

	Type getType() const;
	// The kind's name ("Text" ... "Strip", "Unknown"); "" outside the kinds.
	static const char *getTypeName(Type type);
	const char *getTypeName() const;

	// Moves the element to the end of the canvas's elements (an invalid canvas takes it out of
	// its canvas).
	void setCanvas(Canvas &canvas);
	Canvas getCanvas() const;

	void setMode(Mode mode);
	Mode getMode() const;
	void setAlign(Align align);
	Align getAlign() const;
	void setOrder(int32_t order);
	int32_t getOrder() const;
	void setEnabled(bool enabled);
	bool isEnabled() const;

	void clearColor();
	void setColor(float32_t r, float32_t g, float32_t b, float32_t a, Stack op = StackNone);
	void setColor(const Color &color, Stack op = StackNone);
	void setColor(Stack op);
	const Color &getColor() const;
	Stack getColorOp() const;
	void clearTransform();
	void setTransform(const Matrix4x4f &transform, Stack op = StackNone);
	void setTransform(Stack op);
	const Matrix4x4f &getTransform() const;
	Stack getTransformOp() const;
	void clearScissor();
	void setScissor(const Rect &scissor, Stack op = StackNone);
	void setScissor(Stack op);
	const Rect &getScissor() const;
	Stack getScissorOp() const;

	void setMipmap(float32_t mipmap);
	float32_t getMipmap() const;
	void setSampler(Sampler &sampler);
	Sampler getSampler() const;
	void setFilter(Sampler::Filter filter);
	Sampler::Filter getFilter() const;
	void setAnisotropy(uint32_t anisotropy);
	uint32_t getAnisotropy() const;
	void setWrapMode(Sampler::WrapMode mode);
	Sampler::WrapMode getWrapMode() const;
	void setTexture(Texture &texture, bool linear = false);
	Texture getTexture() const;
	bool getTextureLinear() const;

	void setPipeline(Pipeline pipeline);
	Pipeline getPipeline() const;
	void setPrimitive(Pipeline::Primitive primitive);
	Pipeline::Primitive getPrimitive() const;
	void setCullMode(Pipeline::CullMode mode);
	Pipeline::CullMode getCullMode() const;
	void setFrontMode(Pipeline::FrontMode mode);
	Pipeline::FrontMode getFrontMode() const;
	void setBlend(Pipeline::BlendOp op, Pipeline::BlendFunc src, Pipeline::BlendFunc dest);
	Pipeline::BlendOp getBlendOp() const;
	Pipeline::BlendFunc getBlendSrcFunc() const;
	Pipeline::BlendFunc getBlendDestFunc() const;
	void setColorMask(Pipeline::ColorMask mask);
	Pipeline::ColorMask getColorMask() const;
	void setDepthMask(Pipeline::DepthMask mask);
	Pipeline::DepthMask getDepthMask() const;
	void setDepthFunc(Pipeline::DepthFunc func);
	Pipeline::DepthFunc getDepthFunc() const;
	void setStencilRef(uint32_t ref);
	uint32_t getStencilRef() const;
	void setStencilFunc(Pipeline::StencilFunc func, Pipeline::StencilOp fail_op, Pipeline::StencilOp dfail_op, Pipeline::StencilOp dpass_op);
	Pipeline::StencilFunc getStencilFunc() const;
	Pipeline::StencilOp getStencilFailOp() const;
	Pipeline::StencilOp getStencilDepthFailOp() const;
	Pipeline::StencilOp getStencilDepthPassOp() const;

	void setDrawCallback(const DrawCallback &func);

	// The element's extent computed from its geometry (a mesh's set rectangle when it has one).
	const Rect &getRect() const;
};

// The accessor groups several kinds share, declared once.
#define KALVOREN_CANVAS_RADIUS \
	void setRadius(float32_t radius); \
	float32_t getRadius() const;
#define KALVOREN_CANVAS_TEXTURE_NAME \
	void setTextureName(const char *name); \
	void setTextureName(const String &name); \
	String getTextureName() const;
#define KALVOREN_CANVAS_STROKE \
	void setStrokeColor(const Color &color); \
	const Color &getStrokeColor() const; \
	void setStrokeStyle(const StrokeStyle &style); \
	const StrokeStyle &getStrokeStyleConst() const; \
	StrokeStyle &getStrokeStyle();
#define KALVOREN_CANVAS_GRADIENT \
	void setGradientStyle(const GradientStyle &style); \
	const GradientStyle &getGradientStyleConst() const; \
	GradientStyle &getGradientStyle();
#define KALVOREN_CANVAS_TEXCOORD \
	void setTexCoord(float32_t left, float32_t right, float32_t bottom, float32_t top); \
	void setTexCoord(const Rect &texcoord); \
	const Rect &getTexCoord() const;
// addPosition and the list setters return or append in order; getPositions points at the
// storage (null while it is empty).
#define KALVOREN_CANVAS_POSITIONS \
	void clearPositions(); \
	void setNumPositions(uint32_t num_positions); \
	void reservePositions(uint32_t num_positions); \
	uint32_t getNumPositions() const; \
	void setPositions(const Vector3f *positions, uint32_t num_positions); \
	void addPositions(const Vector3f *positions, uint32_t num_positions); \
	Vector3f *getPositions(); \
	void setPosition(uint32_t index, float32_t x, float32_t y, float32_t z = 0.0f); \
	void setPosition(uint32_t index, const Vector3f &position); \
	const Vector3f &getPosition(uint32_t index) const; \
	uint32_t addPosition(float32_t x, float32_t y, float32_t z = 0.0f); \
	uint32_t addPosition(const Vector2f &position); \
	uint32_t addPosition(const Vector3f &position);

// The kinds: each converts from any element (empty unless the element is of the kind).
#define KALVOREN_CANVAS_KIND(CLASS) \
	KALVOREN_INTERFACE_CLASS(CLASS, CanvasElement) \
	explicit CLASS(CanvasElement &element); \
	explicit CLASS(Canvas &canvas); \
	CanvasElement getCanvasElement() const { return *this; }

class KALVOREN_API CanvasText : public CanvasElement {
	KALVOREN_CANVAS_KIND(CanvasText)

	CanvasText(Canvas &canvas, const char *text);
	CanvasText(Canvas &canvas, const String &text);

	// The font is looked up by name in the element's canvas; an unknown name measures with
	// fixed metrics.
	void setFontName(const char *name);
	void setFontName(const String &name);
	String getFontName() const;
	void setFontColor(const Color &color);
	const Color &getFontColor() const;
	// Sizes from 1 to MaxFontSize pixels, scales from 1 to MaxFontScale percent; false leaves
	// the style as it was.
	static constexpr uint32_t MaxFontSize = 4096;
	static constexpr uint32_t MaxFontScale = 10000;
	bool setFontSize(uint32_t scale);
	uint32_t getFontSize() const;
	bool setFontScale(uint32_t scale);
	uint32_t getFontScale() const;
	bool setFontStyle(const FontStyle &style);
	const FontStyle &getFontStyleConst() const;
	FontStyle &getFontStyle();
	void setPosition(float32_t x, float32_t y, float32_t z = 0.0f);
	void setPosition(const Vector3f &position);
	const Vector3f &getPosition() const;
	void setText(const char *text);
	void setText(const String &text);
	String getText() const;
	void clearBatches();
};

class KALVOREN_API CanvasMesh : public CanvasElement {
	KALVOREN_CANVAS_KIND(CanvasMesh)

	CanvasMesh(Canvas &canvas, Mode mode);

	KALVOREN_CANVAS_TEXTURE_NAME
	KALVOREN_CANVAS_GRADIENT

	void clearVertices();
	void setNumVertices(uint32_t num_vertices);
	void reserveVertices(uint32_t num_vertices);
	uint32_t getNumVertices() const;
	void setVertices(const CanvasVertex *vertices, uint32_t num_vertices);
	void addVertices(const CanvasVertex *vertices, uint32_t num_vertices);
	CanvasVertex *getVertices();
	void setVertex(uint32_t index, const CanvasVertex &vertex);
	const CanvasVertex &getVertex(uint32_t index) const;
	void setVertexPosition(uint32_t index, float32_t x, float32_t y, float32_t z = 0.0f);
	void setVertexPosition(uint32_t index, const Vector3f &position);
	const Vector3f &getVertexPosition(uint32_t index) const;
	void setVertexTexCoord(uint32_t index, float32_t s, float32_t t);
	void setVertexTexCoord(uint32_t index, const Vector2f &texcoord);
	const Vector2f &getVertexTexCoord(uint32_t index) const;
	// Colours pack as RGBAu8 (red in the low byte).
	void setVertexColor(uint32_t index, const Color &color);
	void setVertexColor(uint32_t index, uint32_t color);
	uint32_t getVertexColor(uint32_t index) const;
	// The new vertex's index; Maxu32 when the mesh is full.
	uint32_t addVertex(float32_t x, float32_t y, float32_t z, float32_t s, float32_t t, uint32_t color = 0xffffffffu);
	uint32_t addVertex(float32_t x, float32_t y, float32_t z, uint32_t color = 0xffffffffu);
	uint32_t addVertex(const Vector3f &position, const Vector2f &texcoord, uint32_t color);
	uint32_t addVertex(float32_t x, float32_t y, uint32_t color = 0xffffffffu);
	uint32_t addVertex(const Vector3f &position, uint32_t color);
	uint32_t addVertex(const Vector3f &position, const Vector2f &texcoord);
	uint32_t addVertex(const Vector3f &position);

	void clearIndices();
	void setNumIndices(uint32_t num_indices);
	void reserveIndices(uint32_t num_indices);
	uint32_t getNumIndices() const;
	void setIndices(const uint32_t *indices, uint32_t num_indices);
	void addIndices(uint32_t i0, uint32_t i1, uint32_t i2, uint32_t i3);
	void addIndices(uint32_t i0, uint32_t i1, uint32_t i2);
	void addIndices(const uint32_t *indices, uint32_t num_indices);
	void addIndices(uint32_t i0, uint32_t i1);
	uint32_t *getIndices();
	void setIndex(uint32_t index, uint32_t value);
	uint32_t getIndex(uint32_t index) const;
	void addIndex(uint32_t i0);

	// The rectangle getRect reports instead of the vertices' bounds.
	void setRect(const Rect &rect);
};

class KALVOREN_API CanvasRect : public CanvasElement {
	KALVOREN_CANVAS_KIND(CanvasRect)

	CanvasRect(Canvas &canvas, float32_t radius);
	CanvasRect(Canvas &canvas, float32_t radius, const Vector2f &size);

	KALVOREN_CANVAS_RADIUS
	KALVOREN_CANVAS_TEXTURE_NAME
	KALVOREN_CANVAS_STROKE
	KALVOREN_CANVAS_GRADIENT

	void setSize(float32_t width, float32_t height);
	void setSize(const Vector2f &size);
	const Vector2f &getSize() const;
	float32_t getWidth() const;
	float32_t getHeight() const;
	// The left-bottom corner.
	void setPosition(float32_t x, float32_t y, float32_t z = 0.0f);
	void setPosition(const Vector3f &position);
	const Vector3f &getPosition() const;

	KALVOREN_CANVAS_TEXCOORD
};

class KALVOREN_API CanvasTriangle : public CanvasElement {
	KALVOREN_CANVAS_KIND(CanvasTriangle)

	CanvasTriangle(Canvas &canvas, float32_t radius);

	KALVOREN_CANVAS_RADIUS
	KALVOREN_CANVAS_STROKE
	KALVOREN_CANVAS_GRADIENT

	void setPosition0(float32_t x, float32_t y, float32_t z = 0.0f);
	void setPosition0(const Vector3f &position);
	void setPosition1(float32_t x, float32_t y, float32_t z = 0.0f);
	void setPosition1(const Vector3f &position);
	void setPosition2(float32_t x, float32_t y, float32_t z = 0.0f);
	void setPosition2(const Vector3f &position);
	void setPosition(const Vector3f &position_0, const Vector3f &position_1, const Vector3f &position_2);
	const Vector3f &getPosition0() const;
	const Vector3f &getPosition1() const;
	const Vector3f &getPosition2() const;
};

// An ellipse between two centres (a circle when they coincide) with the radius around them.
class KALVOREN_API CanvasEllipse : public CanvasElement {
	KALVOREN_CANVAS_KIND(CanvasEllipse)

	CanvasEllipse(Canvas &canvas, float32_t radius);

	KALVOREN_CANVAS_RADIUS
	KALVOREN_CANVAS_TEXTURE_NAME
	KALVOREN_CANVAS_STROKE
	KALVOREN_CANVAS_GRADIENT

	// Both centres at one point.
	void setPosition(float32_t x, float32_t y, float32_t z = 0.0f);
	void setPosition(const Vector3f &position_0, const Vector3f &position_1);
	void setPosition(const Vector3f &position);
	void setPosition0(float32_t x, float32_t y, float32_t z = 0.0f);
	void setPosition0(const Vector3f &position);
	void setPosition1(float32_t x, float32_t y, float32_t z = 0.0f);
	void setPosition1(const Vector3f &position);
	const Vector3f &getPosition0() const;
	const Vector3f &getPosition1() const;

	KALVOREN_CANVAS_TEXCOORD
};

// A filled outline through its positions (quadratic or cubic segments between them).
class KALVOREN_API CanvasShape : public CanvasElement {
	KALVOREN_CANVAS_KIND(CanvasShape)

	CanvasShape(Canvas &canvas, bool cubic);

	void setCubic(bool cubic);
	bool isCubic() const;
	void setThreshold(float32_t threshold);
	float32_t getThreshold() const;

	KALVOREN_CANVAS_STROKE
	KALVOREN_CANVAS_GRADIENT

	// Replaces the positions with the points of SVG path data: the commands M, L, H, V and Z
	// (and their relative lowercase forms), numbers scaled by the scale. False, with the
	// positions unchanged, for anything else.
	bool createSVG(const char *src, float32_t scale = 1.0f);

	KALVOREN_CANVAS_POSITIONS
	KALVOREN_CANVAS_TEXCOORD
};

// A line of the given width through its positions.
class KALVOREN_API CanvasStrip : public CanvasElement {
	KALVOREN_CANVAS_KIND(CanvasStrip)

	CanvasStrip(Canvas &canvas, float32_t width);

	void setWidth(float32_t width);
	float32_t getWidth() const;
	void setOffset(float32_t offset);
	float32_t getOffset() const;

	KALVOREN_CANVAS_STROKE

	// Append the curve's points, one segment per threshold of length (at least one, at most
	// MaxCurveSegments).
	static constexpr uint32_t MaxCurveSegments = 1024;
	void createQuadratic(const Vector2f &p0, const Vector2f &p1, const Vector2f &p2, float32_t threshold = 1.0f);
	void createQuadratic(const Vector3f &p0, const Vector3f &p1, const Vector3f &p2, float32_t threshold = 1.0f);
	void createCubic(const Vector2f &p0, const Vector2f &p1, const Vector2f &p2, const Vector2f &p3, float32_t threshold = 1.0f);
	void createCubic(const Vector3f &p0, const Vector3f &p1, const Vector3f &p2, const Vector3f &p3, float32_t threshold = 1.0f);

	KALVOREN_CANVAS_POSITIONS
};

} // namespace Kalvoren
