/*
 * Builds canvas elements and gives them their setters, getters, geometry lists and bounding rect.
 * The handle classes, from CanvasElement to CanvasStrip, work on one shared record type,
 * ElementObject, whose type value tells the kinds apart, so a downcast is another handle to the
 * same record. Macros write out the repeated accessors: on an invalid handle setters do nothing,
 * while getters fall back to a default, a zero or null. Range and flag checks run before a value
 * is stored, so a rejected call leaves the old value. The rect is not kept up to date by the
 * setters; getRect() works it out from the current fields on each call.
 */
#include "source/interface/InterfaceObjects.h"

#include <cmath>

namespace Kalvoren {

using Access = InterfaceAccess;


// One function-local static serves as the fallback record for invalid handles. It is built on
// first use, which C++ makes thread-safe, and it lasts until the program ends, so getters may
// return references into it. Being const and shared, it must not be changed through a cast.
const ElementData &elementDefaults() {
	static const ElementData defaults;
	return defaults;
}

void ElementObject::release() {
	// Detaching comes first, while the element still has its contents; the callback, the geometry
	// lists and the graphics handles are dropped after that.
	detachElement(this);
	draw_callback.reset();
	positions.clear();
	vertices.clear();
	indices.clear();
	sampler = GraphicsAccess::empty<Sampler>();
	texture = GraphicsAccess::empty<Texture>();
	pipeline = GraphicsAccess::empty<Pipeline>();
}

// Recomputes rect from the fields that matter to the element's kind. The transform, the scissor
// and the stroke are not read, so the result is in the element's own coordinates and covers the
// bare geometry.
void ElementObject::updateRect() {
	switch(type) {
		case CanvasElement::TypeText: {
			std::vector<uint32_t> codes = decodeText(text.get());
			const FontObject *font = findFont(canvas, font_name.get());
			FontObject fixed;
			rect = (font != nullptr ? font : &fixed)->getRect(points[0], font_style, codes);
			break;
		}
		case CanvasElement::TypeMesh: {
			// A rect given through CanvasMesh::setRect() wins over the vertices and saves the walk
			// over them. Vertex setters do not touch it, so a caller who moves vertices has to
			// pass a new rect as well.
			if(has_mesh_rect) {
				rect = mesh_rect;
				break;
			}
			// Starts from an empty rect and grows it vertex by vertex. The index list is not
			// consulted, so a vertex that no index refers to still widens the rect.
			rect = Rect();
			for(const CanvasVertex &vertex : vertices) expandRect(rect, boundsOf(&vertex.position, 1));
			break;
		}
		// Rect takes left, right, bottom, top. A corner at (10, 20) with size (30, 40) becomes
		// Rect(10, 40, 20, 60). The corner radius plays no part, here or for the triangle.
		case CanvasElement::TypeRect: rect = Rect(points[0].x, points[0].x + size.x, points[0].y, points[0].y + size.y); break;
		case CanvasElement::TypeTriangle: rect = boundsOf(points, 3); break;
		case CanvasElement::TypeEllipse: rect = boundsOf(points, 2, radius); break;
		case CanvasElement::TypeShape: rect = boundsOf(positions.data(), positions.size()); break;
		// The strip passes half its width as the margin, since the positions are its line and the
		// width is split between the two sides: a width of 6 gives a margin of 3.
		case CanvasElement::TypeStrip: rect = boundsOf(positions.data(), positions.size(), width * 0.5f); break;
		default: rect = Rect(); break;
	}
}

// The element behind a handle of any element class.
#define ELEMENT_OBJECT(CONST, HANDLE) CONST ElementObject *object = Access::get<ElementObject>(HANDLE)

// The kind check of the downcasts: the element when it is of the kind, else null.
static SharedObject *elementOf(const CanvasElement &element, CanvasElement::Type type) {
	// Works on the element's real type, not on the class of the handle. A null result goes on to
	// the handle constructor, so a failed downcast yields an invalid handle and no exception.
	// TypeUnknown as the wanted type accepts an element of any kind.
	const ElementObject *object = Access::get<ElementObject>(element);
	if(object == nullptr || (type != CanvasElement::TypeUnknown && object->type != type)) return nullptr;
	return static_cast<SharedObject *>(element.getInternalPtr());
}

// The nothrow form of new returns null when memory runs out, so creation ends in an invalid handle
// instead of a thrown std::bad_alloc. The kinds below are created in the same way.
KALVOREN_INTERFACE_DEFINE(CanvasElement, ElementObject, new(std::nothrow) ElementObject(TypeUnknown))

CanvasElement::CanvasElement(Canvas &canvas) : CanvasElement(new(std::nothrow) ElementObject(TypeUnknown)) {
	// The delegated constructor has already created the element at this point, so the handle can
	// be given to the canvas.
	canvas.addElement(*this);
	Journal::record("CanvasElement::CanvasElement(Canvas)");
}

// Indexed by Type, so the names must stay in the order of the enum. A type added to the enum
// without a name here would leave a null entry, because the array is sized by NumTypes and not by
// its initialisers.
static const char *const element_type_names[CanvasElement::NumTypes] = {"Unknown", "Text", "Mesh", "Rect", "Triangle", "Ellipse", "Shape", "Strip"};

const char *CanvasElement::getTypeName(Type type) { return type < NumTypes ? element_type_names[type] : ""; }
const char *CanvasElement::getTypeName() const { return getTypeName(getType()); }

void CanvasElement::setCanvas(Canvas &canvas) {
	ELEMENT_OBJECT(, *this);
	if(object == nullptr) return;
	// An invalid canvas handle is the way to take an element off its canvas; no separate call is
	// needed.
	if(canvas.isValidPtr()) canvas.addElement(*this);
	else detachElement(object);
}

Canvas CanvasElement::getCanvas() const {
	ELEMENT_OBJECT(const, *this);
	// An element that has no record behind its handle answers with an empty Canvas, which the
	// caller can test with isValidPtr().
	return object != nullptr ? Access::share<Canvas>(object->canvas) : Access::empty<Canvas>();
}

void CanvasElement::setOrder(int32_t order) {
	ELEMENT_OBJECT(, *this);
	if(object == nullptr) return;
	object->order = order;
	// The canvas keeps an element_order derived from these numbers. Resetting it here stops it
	// from being used with the old order; without this line the new number would be stored but an
	// existing ordering would not reflect it. An element without a canvas just stores the number.
	if(CanvasObject *canvas = Access::get<CanvasObject>(object->canvas)) canvas->element_order.reset();
}

const Rect &CanvasElement::getRect() const {
	ELEMENT_OBJECT(, *this);
	if(object == nullptr) return elementDefaults().rect;
	// Although the method is const, it rewrites the rect held in the shared record. The returned
	// reference points at that field, so a later getRect() on the same element changes what an
	// earlier caller sees; copy the Rect to keep it. For meshes and position lists each call walks
	// the whole list.
	object->updateRect();
	return object->rect;
}

// Accessors written once: CLASS is any element class, FIELD a member of ElementData.
#define ELEMENT_GET(CLASS, TYPE, NAME, EXPR) \
	TYPE CLASS::NAME() const { \
		const ElementData *object = Access::get<ElementObject>(*this); \
		if(object == nullptr) object = &elementDefaults(); \
		return TYPE(EXPR); \
	}
// Hands out the live field, not a copy: the caller sees later changes, and the reference is good
// only while the element exists. FIELD is pasted after both object-> and the defaults, so it must
// be a member of ElementData.
#define ELEMENT_REF(CLASS, TYPE, NAME, FIELD) \
	const TYPE &CLASS::NAME() const { \
		ELEMENT_OBJECT(const, *this); \
		return object != nullptr ? object->FIELD : elementDefaults().FIELD; \
	}
// A reference a caller may change; an invalid handle gets a scratch copy of the default.
#define ELEMENT_MUTABLE(CLASS, TYPE, NAME, FIELD) \
	TYPE &CLASS::NAME() { \
		static thread_local TYPE scratch; \
		ELEMENT_OBJECT(, *this); \
		if(object != nullptr) return object->FIELD; \
		scratch = elementDefaults().FIELD; \
		return scratch; \
	}
// Stores without a check and is silent on an invalid handle. FIELD is pasted as text, so nested
// targets such as stroke.color or points[1] work too.
#define ELEMENT_SET(CLASS, NAME, TYPE, FIELD) \
	void CLASS::NAME(TYPE value) { \
		if(ElementObject *object = Access::get<ElementObject>(*this)) object->FIELD = value; \
	}
// Refuses a value outside the enum and keeps the old one. The message name is glued together from
// the macro arguments, for example "CanvasElement::setMode()". Counts such as NumModes need no
// class prefix, because the expansion is a member function body.
#define ELEMENT_SET_ENUM(CLASS, NAME, TYPE, FIELD, COUNT) \
	void CLASS::NAME(TYPE value) { \
		ELEMENT_OBJECT(, *this); \
		if(object != nullptr && checkEnum(#CLASS "::" #NAME "()", value, COUNT)) object->FIELD = value; \
	}
// Pairs an unchecked setter with a getter that returns by value. Use it where each value of the
// type is acceptable; enums go through ELEMENT_ENUM for the range check.
#define ELEMENT_FIELD(CLASS, TYPE, SET, GET, FIELD) \
	ELEMENT_SET(CLASS, SET, TYPE, FIELD) \
	ELEMENT_GET(CLASS, TYPE, GET, object->FIELD)
#define ELEMENT_ENUM(CLASS, TYPE, SET, GET, FIELD, COUNT) \
	ELEMENT_SET_ENUM(CLASS, SET, TYPE, FIELD, COUNT) \
	ELEMENT_GET(CLASS, TYPE, GET, object->FIELD)

// States listed with ELEMENT_GET or ELEMENT_REF alone have setters written out further down,
// because those check flag sets or store several fields together. ELEMENT_GET reads through an
// ElementData pointer, so on an invalid handle the same expression is evaluated on the defaults.
ELEMENT_GET(CanvasElement, CanvasElement::Type, getType, object->type)
ELEMENT_ENUM(CanvasElement, CanvasElement::Mode, setMode, getMode, mode, NumModes)
ELEMENT_GET(CanvasElement, CanvasElement::Align, getAlign, object->align)
ELEMENT_GET(CanvasElement, int32_t, getOrder, object->order)
ELEMENT_FIELD(CanvasElement, bool, setEnabled, isEnabled, enabled)
ELEMENT_REF(CanvasElement, Color, getColor, color)
ELEMENT_GET(CanvasElement, CanvasElement::Stack, getColorOp, object->color_op)
ELEMENT_REF(CanvasElement, Matrix4x4f, getTransform, transform)
ELEMENT_GET(CanvasElement, CanvasElement::Stack, getTransformOp, object->transform_op)
ELEMENT_REF(CanvasElement, Rect, getScissor, scissor)
ELEMENT_GET(CanvasElement, CanvasElement::Stack, getScissorOp, object->scissor_op)
ELEMENT_FIELD(CanvasElement, float32_t, setMipmap, getMipmap, mipmap)
ELEMENT_GET(CanvasElement, Sampler, getSampler, object->sampler)
ELEMENT_ENUM(CanvasElement, Sampler::Filter, setFilter, getFilter, filter, Sampler::NumFilters)
ELEMENT_FIELD(CanvasElement, uint32_t, setAnisotropy, getAnisotropy, anisotropy)
ELEMENT_ENUM(CanvasElement, Sampler::WrapMode, setWrapMode, getWrapMode, wrap_mode, Sampler::NumWrapModes)
ELEMENT_GET(CanvasElement, Texture, getTexture, object->texture)
ELEMENT_GET(CanvasElement, bool, getTextureLinear, object->texture_linear)
ELEMENT_GET(CanvasElement, Pipeline, getPipeline, object->pipeline)
ELEMENT_ENUM(CanvasElement, Pipeline::Primitive, setPrimitive, getPrimitive, primitive, Pipeline::NumPrimitiveTypes)
ELEMENT_ENUM(CanvasElement, Pipeline::CullMode, setCullMode, getCullMode, cull_mode, Pipeline::NumCullModes)
ELEMENT_ENUM(CanvasElement, Pipeline::FrontMode, setFrontMode, getFrontMode, front_mode, Pipeline::NumFrontModes)
ELEMENT_GET(CanvasElement, Pipeline::BlendOp, getBlendOp, object->blend_op)
ELEMENT_GET(CanvasElement, Pipeline::BlendFunc, getBlendSrcFunc, object->blend_src)
ELEMENT_GET(CanvasElement, Pipeline::BlendFunc, getBlendDestFunc, object->blend_dest)
ELEMENT_GET(CanvasElement, Pipeline::ColorMask, getColorMask, object->color_mask)
ELEMENT_ENUM(CanvasElement, Pipeline::DepthMask, setDepthMask, getDepthMask, depth_mask, Pipeline::NumDepthMasks)
ELEMENT_ENUM(CanvasElement, Pipeline::DepthFunc, setDepthFunc, getDepthFunc, depth_func, Pipeline::NumDepthFunctions)
ELEMENT_FIELD(CanvasElement, uint32_t, setStencilRef, getStencilRef, stencil_ref)
ELEMENT_GET(CanvasElement, Pipeline::StencilFunc, getStencilFunc, object->stencil_func)
ELEMENT_GET(CanvasElement, Pipeline::StencilOp, getStencilFailOp, object->stencil_fail)
ELEMENT_GET(CanvasElement, Pipeline::StencilOp, getStencilDepthFailOp, object->stencil_dfail)
ELEMENT_GET(CanvasElement, Pipeline::StencilOp, getStencilDepthPassOp, object->stencil_dpass)
ELEMENT_SET(CanvasElement, setDrawCallback, const DrawCallback &, draw_callback)

void CanvasElement::setAlign(Align align) {
	ELEMENT_OBJECT(, *this);
	// Align values are bits that may be combined, hence a mask and not an enum range. The mask has
	// one bit for each align: if NumAligns were 4, (1 << 4) - 1 = 15 would allow the four lowest
	// bits in any mix.
	if(object != nullptr && checkFlags("CanvasElement::setAlign()", align, (1u << NumAligns) - 1)) object->align = align;
}

void CanvasElement::setColorMask(Pipeline::ColorMask mask) {
	ELEMENT_OBJECT(, *this);
	// ColorMaskAll is the set of permitted bits; a mask with a bit outside it is refused and the
	// old mask stays.
	if(object != nullptr && checkFlags("CanvasElement::setColorMask()", mask, Pipeline::ColorMaskAll)) object->color_mask = mask;
}

// A stack operation is a set of the five flags.
static bool checkStack(const char *func, CanvasElement::Stack op) { return checkFlags(func, op, (CanvasElement::StackGet << 1) - 1); }

// The three stacked states share their setters.
#define ELEMENT_STACKED(NAME, TYPE, FIELD, OP) \
	void CanvasElement::set##NAME(const TYPE &value, Stack op) { \
		ELEMENT_OBJECT(, *this); \
		if(object == nullptr || !checkStack("CanvasElement::set" #NAME "()", op)) return; \
		object->FIELD = value; \
		object->OP = op; \
	} \
	void CanvasElement::set##NAME(Stack op) { \
		ELEMENT_OBJECT(, *this); \
		if(object != nullptr && checkStack("CanvasElement::set" #NAME "()", op)) object->OP = op; \
	} \
	void CanvasElement::clear##NAME() { \
		ELEMENT_OBJECT(, *this); \
		if(object == nullptr) return; \
		object->FIELD = elementDefaults().FIELD; \
		object->OP = StackNone; \
	}
// Each line makes three methods. The setter with a value stores value and operation together, and
// a bad operation blocks both. The setter with only an operation keeps the value. The clear method
// restores the default value and StackNone, so a cleared state no longer takes part in the stack.
ELEMENT_STACKED(Color, Color, color, color_op)
ELEMENT_STACKED(Transform, Matrix4x4f, transform, transform_op)
ELEMENT_STACKED(Scissor, Rect, scissor, scissor_op)

void CanvasElement::setColor(float32_t r, float32_t g, float32_t b, float32_t a, Stack op) { setColor(Color(r, g, b, a), op); }

void CanvasElement::setSampler(Sampler &sampler) {
	if(ElementObject *object = Access::get<ElementObject>(*this)) object->sampler = sampler;
}

void CanvasElement::setTexture(Texture &texture, bool linear) {
	ELEMENT_OBJECT(, *this);
	if(object == nullptr) return;
	// The linear flag describes this texture and is replaced with it, so a flag from an earlier
	// texture cannot linger.
	object->texture = texture;
	object->texture_linear = linear;
}

void CanvasElement::setPipeline(Pipeline pipeline) {
	if(ElementObject *object = Access::get<ElementObject>(*this)) object->pipeline = pipeline;
}

void CanvasElement::setBlend(Pipeline::BlendOp op, Pipeline::BlendFunc src, Pipeline::BlendFunc dest) {
	ELEMENT_OBJECT(, *this);
	const char *func = "CanvasElement::setBlend()";
	// The three values are checked before the first is stored, so a call with one bad value cannot
	// leave a mix of old and new blend state.
	if(object == nullptr || !checkEnum(func, op, Pipeline::NumBlendOperations) || !checkEnum(func, src, Pipeline::NumBlendFunctions) ||
		!checkEnum(func, dest, Pipeline::NumBlendFunctions))
		return;
	object->blend_op = op, object->blend_src = src, object->blend_dest = dest;
}

void CanvasElement::setStencilFunc(Pipeline::StencilFunc func, Pipeline::StencilOp fail_op, Pipeline::StencilOp dfail_op, Pipeline::StencilOp dpass_op) {
	ELEMENT_OBJECT(, *this);
	const char *name = "CanvasElement::setStencilFunc()";
	// Same rule as in setBlend(): the function and the three operations are accepted as a set or
	// not at all. The || chain stops at the first bad value, so the later ones are not checked.
	if(object == nullptr || !checkEnum(name, func, Pipeline::NumStencilFunctions) || !checkEnum(name, fail_op, Pipeline::NumStencilOperations) ||
		!checkEnum(name, dfail_op, Pipeline::NumStencilOperations) || !checkEnum(name, dpass_op, Pipeline::NumStencilOperations))
		return;
	object->stencil_func = func, object->stencil_fail = fail_op, object->stencil_dfail = dfail_op, object->stencil_dpass = dpass_op;
}

// The kinds: the new element, the downcast and the canvas form of each.
#define ELEMENT_KIND(CLASS, TYPE) \
	KALVOREN_INTERFACE_DEFINE(CLASS, ElementObject, new(std::nothrow) ElementObject(TYPE)) \
	CLASS::CLASS(CanvasElement &element) : CLASS(elementOf(element, TYPE)) { \
		Journal::record(#CLASS "::" #CLASS "(CanvasElement %s)", element.getTypeName()); \
	} \
	CLASS::CLASS(Canvas &canvas) : CLASS(new(std::nothrow) ElementObject(TYPE)) { \
		canvas.addElement(*this); \
		Journal::record(#CLASS "::" #CLASS "(Canvas)"); \
	}
// Each kind gets its creation code, a downcast from CanvasElement and a form that adds the new
// element to a canvas. The downcast goes through elementOf(), so both handles share one record and
// a change through either shows in the other. If the kinds differ, the new handle is invalid, and
// the journal line still names the source's real type.
ELEMENT_KIND(CanvasText, TypeText)
ELEMENT_KIND(CanvasMesh, TypeMesh)
ELEMENT_KIND(CanvasRect, TypeRect)
ELEMENT_KIND(CanvasTriangle, TypeTriangle)
ELEMENT_KIND(CanvasEllipse, TypeEllipse)
ELEMENT_KIND(CanvasShape, TypeShape)
ELEMENT_KIND(CanvasStrip, TypeStrip)

CanvasText::CanvasText(Canvas &canvas, const char *text) : CanvasText(new(std::nothrow) ElementObject(TypeText)) {
	canvas.addElement(*this);
	// The constructor's arguments are written to the journal here because setText() writes no line
	// of its own. The other constructors with arguments follow the same order: add, record, then
	// set.
	Journal::record("CanvasText::CanvasText(Canvas, const char* %s)", journalText(text));
	setText(text);
}
CanvasText::CanvasText(Canvas &canvas, const String &text) : CanvasText(new(std::nothrow) ElementObject(TypeText)) {
	canvas.addElement(*this);
	Journal::record("CanvasText::CanvasText(Canvas, String %s)", text.get());
	setText(text);
}
CanvasMesh::CanvasMesh(Canvas &canvas, Mode mode) : CanvasMesh(new(std::nothrow) ElementObject(TypeMesh)) {
	canvas.addElement(*this);
	Journal::record("CanvasMesh::CanvasMesh(Canvas, %u)", uint32_t(mode));
	// Goes through the checked setter, so a mode out of range leaves the default mode while the
	// mesh is still created and added to the canvas.
	setMode(mode);
}
CanvasRect::CanvasRect(Canvas &canvas, float32_t radius) : CanvasRect(new(std::nothrow) ElementObject(TypeRect)) {
	canvas.addElement(*this);
	Journal::record("CanvasRect::CanvasRect(Canvas, %g)", radius);
	setRadius(radius);
}
CanvasRect::CanvasRect(Canvas &canvas, float32_t radius, const Vector2f &size) : CanvasRect(new(std::nothrow) ElementObject(TypeRect)) {
	canvas.addElement(*this);
	Journal::record("CanvasRect::CanvasRect(Canvas, %g, %g %g)", radius, size.x, size.y);
	setRadius(radius);
	setSize(size);
}
CanvasTriangle::CanvasTriangle(Canvas &canvas, float32_t radius) : CanvasTriangle(new(std::nothrow) ElementObject(TypeTriangle)) {
	canvas.addElement(*this);
	Journal::record("CanvasTriangle::CanvasTriangle(Canvas, %g)", radius);
	setRadius(radius);
}
CanvasEllipse::CanvasEllipse(Canvas &canvas, float32_t radius) : CanvasEllipse(new(std::nothrow) ElementObject(TypeEllipse)) {
	canvas.addElement(*this);
	Journal::record("CanvasEllipse::CanvasEllipse(Canvas, %g)", radius);
	setRadius(radius);
}
CanvasShape::CanvasShape(Canvas &canvas, bool cubic) : CanvasShape(new(std::nothrow) ElementObject(TypeShape)) {
	canvas.addElement(*this);
	Journal::record("CanvasShape::CanvasShape(Canvas, %u)", uint32_t(cubic));
	setCubic(cubic);
}
CanvasStrip::CanvasStrip(Canvas &canvas, float32_t width) : CanvasStrip(new(std::nothrow) ElementObject(TypeStrip)) {
	canvas.addElement(*this);
	Journal::record("CanvasStrip::CanvasStrip(Canvas, %g)", width);
	setWidth(width);
}

// The accessor groups of the kinds, each written once.
#define ELEMENT_RADIUS(CLASS) ELEMENT_FIELD(CLASS, float32_t, setRadius, getRadius, radius)
// Overloads the setter for plain strings and for String; both write the same field. The getter
// returns a String by value, so it does not depend on the element's lifetime.
#define ELEMENT_TEXT(CLASS, SET, GET, FIELD) \
	void CLASS::SET(const char *value) { \
		if(ElementObject *object = Access::get<ElementObject>(*this)) object->FIELD = value; \
	} \
	ELEMENT_SET(CLASS, SET, const String &, FIELD) \
	ELEMENT_GET(CLASS, String, GET, object->FIELD)
#define ELEMENT_TEXTURE_NAME(CLASS) ELEMENT_TEXT(CLASS, setTextureName, getTextureName, texture_name)
// The colour is one member of the stroke style: setStrokeColor() changes just that member, while
// setStrokeStyle() replaces the whole style, colour included. Call the style setter first when
// both are used. The non-const getStrokeStyle() returns the stored style itself for editing in
// place; on an invalid handle the edits land in a per-thread scratch copy that the next such call
// resets.
#define ELEMENT_STROKE(CLASS) \
	ELEMENT_SET(CLASS, setStrokeColor, const Color &, stroke.color) \
	ELEMENT_REF(CLASS, Color, getStrokeColor, stroke.color) \
	ELEMENT_SET(CLASS, setStrokeStyle, const StrokeStyle &, stroke) \
	ELEMENT_REF(CLASS, StrokeStyle, getStrokeStyleConst, stroke) \
	ELEMENT_MUTABLE(CLASS, StrokeStyle, getStrokeStyle, stroke)
#define ELEMENT_GRADIENT(CLASS) \
	ELEMENT_SET(CLASS, setGradientStyle, const GradientStyle &, gradient) \
	ELEMENT_REF(CLASS, GradientStyle, getGradientStyleConst, gradient) \
	ELEMENT_MUTABLE(CLASS, GradientStyle, getGradientStyle, gradient)
// The four-float form takes left, right, bottom, top, the order of Rect, and not two corner
// points.
#define ELEMENT_TEXCOORD(CLASS) \
	ELEMENT_SET(CLASS, setTexCoord, const Rect &, texcoord) \
	ELEMENT_REF(CLASS, Rect, getTexCoord, texcoord) \
	void CLASS::setTexCoord(float32_t left, float32_t right, float32_t bottom, float32_t top) { setTexCoord(Rect(left, right, bottom, top)); }
// A point: the three-float and the vector setter and the getter.
#define ELEMENT_POINT(CLASS, SET, GET, INDEX) \
	ELEMENT_SET(CLASS, SET, const Vector3f &, points[INDEX]) \
	ELEMENT_REF(CLASS, Vector3f, GET, points[INDEX]) \
	void CLASS::SET(float32_t x, float32_t y, float32_t z) { SET(Vector3f(x, y, z)); }

// The position list of shapes and strips.
#define ELEMENT_POSITIONS(CLASS) \
	void CLASS::clearPositions() { \
		if(ElementObject *object = Access::get<ElementObject>(*this)) object->positions.clear(); \
	} \
	void CLASS::setNumPositions(uint32_t num_positions) { \
		ELEMENT_OBJECT(, *this); \
		if(object != nullptr && !resizeItems(object->positions, num_positions)) graphicsError(#CLASS "::setNumPositions(): invalid count %u", num_positions); \
	} \
	void CLASS::reservePositions(uint32_t num_positions) { \
		ELEMENT_OBJECT(, *this); \
		if(object != nullptr && !reserveItems(object->positions, num_positions)) graphicsError(#CLASS "::reservePositions(): invalid count %u", num_positions); \
	} \
	ELEMENT_GET(CLASS, uint32_t, getNumPositions, object->positions.size()) \
	void CLASS::setPositions(const Vector3f *positions, uint32_t num_positions) { \
		ELEMENT_OBJECT(, *this); \
		if(object == nullptr) return; \
		std::vector<Vector3f> items; \
		if(appendItems(items, positions, num_positions) != String::Maxu32) object->positions = std::move(items); \
	} \
	void CLASS::addPositions(const Vector3f *positions, uint32_t num_positions) { \
		if(ElementObject *object = Access::get<ElementObject>(*this)) appendItems(object->positions, positions, num_positions); \
	} \
	Vector3f *CLASS::getPositions() { \
		ELEMENT_OBJECT(, *this); \
		return object != nullptr && !object->positions.empty() ? object->positions.data() : nullptr; \
	} \
	void CLASS::setPosition(uint32_t index, const Vector3f &position) { \
		ELEMENT_OBJECT(, *this); \
		if(object != nullptr && checkIndex(#CLASS "::setPosition()", index, object->positions.size())) object->positions[index] = position; \
	} \
	void CLASS::setPosition(uint32_t index, float32_t x, float32_t y, float32_t z) { setPosition(index, Vector3f(x, y, z)); } \
	const Vector3f &CLASS::getPosition(uint32_t index) const { \
		ELEMENT_OBJECT(const, *this); \
		return object != nullptr && index < object->positions.size() ? object->positions[index] : Vector3f::zero; \
	} \
	uint32_t CLASS::addPosition(const Vector3f &position) { \
		ELEMENT_OBJECT(, *this); \
		return object != nullptr ? appendItems(object->positions, &position, 1) : String::Maxu32; \
	} \
	uint32_t CLASS::addPosition(float32_t x, float32_t y, float32_t z) { return addPosition(Vector3f(x, y, z)); } \
	uint32_t CLASS::addPosition(const Vector2f &position) { return addPosition(Vector3f(position.x, position.y, 0.0f)); }

// CanvasText: the font style holds the size, the scale and the colour.
ELEMENT_TEXT(CanvasText, setFontName, getFontName, font_name)
ELEMENT_SET(CanvasText, setFontColor, const Color &, font_style.color)
ELEMENT_REF(CanvasText, Color, getFontColor, font_style.color)
ELEMENT_GET(CanvasText, uint32_t, getFontSize, object->font_style.size)
ELEMENT_GET(CanvasText, uint32_t, getFontScale, object->font_style.scale)
ELEMENT_REF(CanvasText, FontStyle, getFontStyleConst, font_style)
ELEMENT_MUTABLE(CanvasText, FontStyle, getFontStyle, font_style)
ELEMENT_POINT(CanvasText, setPosition, getPosition, 0)
ELEMENT_TEXT(CanvasText, setText, getText, text)

// A style whose size and scale are inside their ranges.
static bool checkFontStyle(const char *func, const FontStyle &style) {
	// Both ranges include their ends and start at 1, so a size or scale of 0 is refused. The
	// colour and other members of the style are not looked at.
	if(style.size >= 1 && style.size <= CanvasText::MaxFontSize && style.scale >= 1 && style.scale <= CanvasText::MaxFontScale) return true;
	graphicsError("%s: invalid font size %u or scale %u", func, style.size, style.scale);
	return false;
}

bool CanvasText::setFontStyle(const FontStyle &style) {
	ELEMENT_OBJECT(, *this);
	// An invalid handle returns false without a message, since the || skips the range check. Only
	// a style that passes is stored.
	if(object == nullptr || !checkFontStyle("CanvasText::setFontStyle()", style)) return false;
	object->font_style = style;
	return true;
}

bool CanvasText::setFontSize(uint32_t scale) {
	// Edits a copy of the whole style and sends it through setFontStyle(), which keeps the range
	// check in one place. The check covers both numbers, so a new size is also refused when the
	// stored scale is out of range. The argument, though named scale, is the size.
	FontStyle style = getFontStyleConst();
	style.size = scale;
	return setFontStyle(style);
}

bool CanvasText::setFontScale(uint32_t scale) {
	FontStyle style = getFontStyleConst();
	style.scale = scale;
	return setFontStyle(style);
}

void CanvasText::clearBatches() { Journal::record("CanvasText::clearBatches()"); }

// CanvasMesh
ELEMENT_TEXTURE_NAME(CanvasMesh)
ELEMENT_GRADIENT(CanvasMesh)

void CanvasMesh::clearVertices() {
	if(ElementObject *object = Access::get<ElementObject>(*this)) object->vertices.clear();
}
void CanvasMesh::setNumVertices(uint32_t num_vertices) {
	ELEMENT_OBJECT(, *this);
	// Resizing may move the vertex storage, so pointers from getVertices() and references from
	// getVertex() must be fetched again afterwards.
	if(object != nullptr && !resizeItems(object->vertices, num_vertices)) graphicsError("CanvasMesh::setNumVertices(): invalid count %u", num_vertices);
}
void CanvasMesh::reserveVertices(uint32_t num_vertices) {
	ELEMENT_OBJECT(, *this);
	if(object != nullptr && !reserveItems(object->vertices, num_vertices)) graphicsError("CanvasMesh::reserveVertices(): invalid count %u", num_vertices);
}
ELEMENT_GET(CanvasMesh, uint32_t, getNumVertices, object->vertices.size())
void CanvasMesh::setVertices(const CanvasVertex *vertices, uint32_t num_vertices) {
	ELEMENT_OBJECT(, *this);
	if(object == nullptr) return;
	// The new list is built aside and moved in only on success. A failed append, reported as
	// Maxu32, leaves the old vertices in place, and the source may even point into the mesh's
	// current list, since that is still intact during the copy.
	std::vector<CanvasVertex> items;
	if(appendItems(items, vertices, num_vertices) != String::Maxu32) object->vertices = std::move(items);
}
void CanvasMesh::addVertices(const CanvasVertex *vertices, uint32_t num_vertices) {
	if(ElementObject *object = Access::get<ElementObject>(*this)) appendItems(object->vertices, vertices, num_vertices);
}
CanvasVertex *CanvasMesh::getVertices() {
	ELEMENT_OBJECT(, *this);
	// An empty list gives null, so a caller can test the pointer. It reaches the stored vertices
	// directly and stays good until the list is resized, replaced or released.
	return object != nullptr && !object->vertices.empty() ? object->vertices.data() : nullptr;
}

// The vertex at a valid index; null (with a log line) otherwise.
static CanvasVertex *vertexAt(const CanvasMesh &mesh, uint32_t index, const char *func) {
	ElementObject *object = Access::get<ElementObject>(mesh);
	// Setters pass their name so that checkIndex() can report a bad index; getters pass null and
	// stay quiet, which is why the size is compared again at the end. With 3 vertices, index 3
	// fails in checkIndex() for setVertex() and in the last comparison for getVertex().
	if(object == nullptr || (func != nullptr && !checkIndex(func, index, object->vertices.size())) || index >= object->vertices.size()) return nullptr;
	return &object->vertices[index];
}

static const CanvasVertex &zeroVertex() {
	// A static, so getVertex() can return a reference to it for a bad index, and
	// getVertexPosition() and getVertexTexCoord() can return references into it.
	static const CanvasVertex vertex = {Vector3f::zero, Vector2f::zero, 0};
	return vertex;
}

void CanvasMesh::setVertex(uint32_t index, const CanvasVertex &vertex) {
	if(CanvasVertex *item = vertexAt(*this, index, "CanvasMesh::setVertex()")) *item = vertex;
}
const CanvasVertex &CanvasMesh::getVertex(uint32_t index) const {
	const CanvasVertex *item = vertexAt(*this, index, nullptr);
	// The reference points into the vertex list when the index is valid, so adding vertices can
	// leave it dangling. Copy the vertex if the mesh is going to grow.
	return item != nullptr ? *item : zeroVertex();
}
void CanvasMesh::setVertexPosition(uint32_t index, const Vector3f &position) {
	if(CanvasVertex *item = vertexAt(*this, index, "CanvasMesh::setVertexPosition()")) item->position = position;
}
void CanvasMesh::setVertexPosition(uint32_t index, float32_t x, float32_t y, float32_t z) { setVertexPosition(index, Vector3f(x, y, z)); }
const Vector3f &CanvasMesh::getVertexPosition(uint32_t index) const { return getVertex(index).position; }
void CanvasMesh::setVertexTexCoord(uint32_t index, const Vector2f &texcoord) {
	if(CanvasVertex *item = vertexAt(*this, index, "CanvasMesh::setVertexTexCoord()")) item->texcoord = texcoord;
}
void CanvasMesh::setVertexTexCoord(uint32_t index, float32_t s, float32_t t) { setVertexTexCoord(index, Vector2f(s, t)); }
const Vector2f &CanvasMesh::getVertexTexCoord(uint32_t index) const { return getVertex(index).texcoord; }
void CanvasMesh::setVertexColor(uint32_t index, uint32_t color) {
	if(CanvasVertex *item = vertexAt(*this, index, "CanvasMesh::setVertexColor()")) item->color = color;
}
// Packs the colour into the 32-bit form that vertices store, so getVertexColor() returns the
// packed number and not a Color.
void CanvasMesh::setVertexColor(uint32_t index, const Color &color) { setVertexColor(index, color.getRGBAu8()); }
uint32_t CanvasMesh::getVertexColor(uint32_t index) const { return getVertex(index).color; }

uint32_t CanvasMesh::addVertex(const Vector3f &position, const Vector2f &texcoord, uint32_t color) {
	ELEMENT_OBJECT(, *this);
	// The arguments are copied into a local vertex before the list can grow, so position or
	// texcoord may safely be references into this same mesh.
	CanvasVertex vertex = {position, texcoord, color};
	// Maxu32 marks failure, for an invalid handle as well as for an append that did not succeed.
	// Compare with it before using the result as an index.
	return object != nullptr ? appendItems(object->vertices, &vertex, 1) : String::Maxu32;
}
uint32_t CanvasMesh::addVertex(float32_t x, float32_t y, float32_t z, float32_t s, float32_t t, uint32_t color) {
	return addVertex(Vector3f(x, y, z), Vector2f(s, t), color);
}
uint32_t CanvasMesh::addVertex(float32_t x, float32_t y, float32_t z, uint32_t color) { return addVertex(Vector3f(x, y, z), Vector2f::zero, color); }
// The short forms fill in what is left out: z becomes 0, the texture coordinate zero, and the
// colour 0xffffffff, which sets all four channels to full.
uint32_t CanvasMesh::addVertex(float32_t x, float32_t y, uint32_t color) { return addVertex(Vector3f(x, y, 0.0f), Vector2f::zero, color); }
uint32_t CanvasMesh::addVertex(const Vector3f &position, uint32_t color) { return addVertex(position, Vector2f::zero, color); }
uint32_t CanvasMesh::addVertex(const Vector3f &position, const Vector2f &texcoord) { return addVertex(position, texcoord, 0xffffffffu); }
uint32_t CanvasMesh::addVertex(const Vector3f &position) { return addVertex(position, Vector2f::zero, 0xffffffffu); }

void CanvasMesh::clearIndices() {
	if(ElementObject *object = Access::get<ElementObject>(*this)) object->indices.clear();
}
void CanvasMesh::setNumIndices(uint32_t num_indices) {
	ELEMENT_OBJECT(, *this);
	if(object != nullptr && !resizeItems(object->indices, num_indices)) graphicsError("CanvasMesh::setNumIndices(): invalid count %u", num_indices);
}
void CanvasMesh::reserveIndices(uint32_t num_indices) {
	ELEMENT_OBJECT(, *this);
	if(object != nullptr && !reserveItems(object->indices, num_indices)) graphicsError("CanvasMesh::reserveIndices(): invalid count %u", num_indices);
}
ELEMENT_GET(CanvasMesh, uint32_t, getNumIndices, object->indices.size())
void CanvasMesh::setIndices(const uint32_t *indices, uint32_t num_indices) {
	ELEMENT_OBJECT(, *this);
	if(object == nullptr) return;
	std::vector<uint32_t> items;
	// Replaces the indices as a whole or not at all, in the same way as setVertices().
	if(appendItems(items, indices, num_indices) != String::Maxu32) object->indices = std::move(items);
}
void CanvasMesh::addIndices(const uint32_t *indices, uint32_t num_indices) {
	// Index values are stored as given and are not compared with the number of vertices, so
	// indices may be added before their vertices. Keeping them in range is up to the caller.
	if(ElementObject *object = Access::get<ElementObject>(*this)) appendItems(object->indices, indices, num_indices);
}
void CanvasMesh::addIndices(uint32_t i0, uint32_t i1, uint32_t i2, uint32_t i3) {
	// The four indices go in as they are, in the given order; they are not split into two
	// triangles. How they are read depends on the mesh mode.
	const uint32_t items[4] = {i0, i1, i2, i3};
	addIndices(items, 4);
}
void CanvasMesh::addIndices(uint32_t i0, uint32_t i1, uint32_t i2) {
	const uint32_t items[3] = {i0, i1, i2};
	addIndices(items, 3);
}
void CanvasMesh::addIndices(uint32_t i0, uint32_t i1) {
	const uint32_t items[2] = {i0, i1};
	addIndices(items, 2);
}
// The address of the parameter is enough, because addIndices() is finished with it before this
// call returns.
void CanvasMesh::addIndex(uint32_t i0) { addIndices(&i0, 1); }
uint32_t *CanvasMesh::getIndices() {
	ELEMENT_OBJECT(, *this);
	return object != nullptr && !object->indices.empty() ? object->indices.data() : nullptr;
}
void CanvasMesh::setIndex(uint32_t index, uint32_t value) {
	ELEMENT_OBJECT(, *this);
	if(object != nullptr && checkIndex("CanvasMesh::setIndex()", index, object->indices.size())) object->indices[index] = value;
}
uint32_t CanvasMesh::getIndex(uint32_t index) const {
	ELEMENT_OBJECT(const, *this);
	// A bad position yields 0, which is also an ordinary index value. Compare with getNumIndices()
	// to tell the two apart.
	return object != nullptr && index < object->indices.size() ? object->indices[index] : 0;
}
void CanvasMesh::setRect(const Rect &rect) {
	ELEMENT_OBJECT(, *this);
	if(object == nullptr) return;
	// From now on updateRect() uses this rect in place of the vertices, as has_mesh_rect is set
	// along with it. The flag is needed because an empty rect is a legitimate choice too.
	object->mesh_rect = rect;
	object->has_mesh_rect = true;
}

// CanvasRect
ELEMENT_RADIUS(CanvasRect)
ELEMENT_TEXTURE_NAME(CanvasRect)
ELEMENT_STROKE(CanvasRect)
ELEMENT_GRADIENT(CanvasRect)
ELEMENT_TEXCOORD(CanvasRect)
ELEMENT_SET(CanvasRect, setSize, const Vector2f &, size)
ELEMENT_REF(CanvasRect, Vector2f, getSize, size)
ELEMENT_GET(CanvasRect, float32_t, getWidth, object->size.x)
ELEMENT_GET(CanvasRect, float32_t, getHeight, object->size.y)
ELEMENT_POINT(CanvasRect, setPosition, getPosition, 0)
void CanvasRect::setSize(float32_t width, float32_t height) { setSize(Vector2f(width, height)); }

// CanvasTriangle
ELEMENT_RADIUS(CanvasTriangle)
ELEMENT_STROKE(CanvasTriangle)
ELEMENT_GRADIENT(CanvasTriangle)
ELEMENT_POINT(CanvasTriangle, setPosition0, getPosition0, 0)
ELEMENT_POINT(CanvasTriangle, setPosition1, getPosition1, 1)
ELEMENT_POINT(CanvasTriangle, setPosition2, getPosition2, 2)
void CanvasTriangle::setPosition(const Vector3f &position_0, const Vector3f &position_1, const Vector3f &position_2) {
	// The corners are kept in the order given, in points[0] to points[2], the same slots that the
	// single setters use.
	setPosition0(position_0);
	setPosition1(position_1);
	setPosition2(position_2);
}

// CanvasEllipse
ELEMENT_RADIUS(CanvasEllipse)
ELEMENT_TEXTURE_NAME(CanvasEllipse)
ELEMENT_STROKE(CanvasEllipse)
ELEMENT_GRADIENT(CanvasEllipse)
ELEMENT_TEXCOORD(CanvasEllipse)
ELEMENT_POINT(CanvasEllipse, setPosition0, getPosition0, 0)
ELEMENT_POINT(CanvasEllipse, setPosition1, getPosition1, 1)
void CanvasEllipse::setPosition(const Vector3f &position_0, const Vector3f &position_1) {
	setPosition0(position_0);
	setPosition1(position_1);
}
// Gives both points the same place, so the rect then depends on that one point and the radius.
void CanvasEllipse::setPosition(const Vector3f &position) { setPosition(position, position); }
void CanvasEllipse::setPosition(float32_t x, float32_t y, float32_t z) { setPosition(Vector3f(x, y, z)); }

// CanvasShape
ELEMENT_FIELD(CanvasShape, bool, setCubic, isCubic, cubic)
ELEMENT_FIELD(CanvasShape, float32_t, setThreshold, getThreshold, threshold)
ELEMENT_STROKE(CanvasShape)
ELEMENT_GRADIENT(CanvasShape)
ELEMENT_POSITIONS(CanvasShape)
ELEMENT_TEXCOORD(CanvasShape)

// The points of SVG path data of straight segments.
static bool parseSVG(const char *src, float32_t scale, std::vector<Vector3f> &points) {
	// Walks the text once and appends one point for each command step. For "M10 10h5v5z" at scale
	// 2 the points are (20, 20), (30, 20), (30, 30) and, from z, (20, 20) again. Scaling is
	// applied to each number as it is read, so current is already scaled and is not multiplied
	// again.
	Vector2f current = Vector2f::zero, start = Vector2f::zero;
	char command = '\0';
	const char *s = src;
	auto skip = [&]() {
		while(*s == ' ' || *s == ',' || *s == '\t' || *s == '\n' || *s == '\r') s++;
	};
	// A size still 0 after the conversion means that no number was found, and the whole parse then
	// fails. Otherwise s moves on by the characters used, which lets numbers and command letters
	// follow each other without a separator.
	auto number = [&](float32_t &value) {
		skip();
		uint32_t size = 0;
		value = String::tof32(s, &size);
		if(size == 0) return false;
		s += size;
		return true;
	};
	// Skipping separators both before the first test and after each step means that trailing
	// blanks end the loop instead of being taken for another command.
	for(skip(); *s != '\0'; skip()) {
		// Without a new letter the previous command stays in force, so "L1 2 3 4" makes two
		// points. The cast to uint8_t is needed because the character functions are undefined for
		// negative char values.
		if(std::isalpha(uint8_t(*s))) command = *s++;
		bool relative = std::islower(uint8_t(command)) != 0;
		Vector2f base = relative ? current : Vector2f::zero;
		float32_t x = 0.0f, y = 0.0f;
		switch(std::toupper(uint8_t(command))) {
			case 'M':
			case 'L':
				if(!number(x) || !number(y)) return false;
				current = Vector2f(base.x + x * scale, base.y + y * scale);
				if(std::toupper(uint8_t(command)) == 'M') {
					// Only a real M sets the start that Z returns to. The command then turns into
					// a line, so in "M0 0 10 0 10 10" the later pairs are line ends and start
					// remains (0, 0). The letter's case is kept, so pairs after m stay relative.
					start = current;
					command = relative ? 'l' : 'L';
				}
				break;
			case 'H':
				if(!number(x)) return false;
				// Only x changes; y carries over from the previous point. For an absolute H base.x
				// is 0, for a relative h it is the current x.
				current.x = base.x + x * scale;
				break;
			case 'V':
				if(!number(y)) return false;
				current.y = (relative ? current.y : 0.0f) + y * scale;
				break;
			case 'Z':
				// Closing adds the start point once more. The command is cleared because Z takes
				// no numbers: a number right after it falls into the default case and fails the
				// parse.
				current = start;
				command = '\0';
				break;
			// Curve and arc letters end up here, as do numbers before the first command. The path
			// is refused as a whole, not cut short.
			default: return false;
		}
		points.push_back(Vector3f(current.x, current.y, 0.0f));
		// Bounds the list while it grows, so a very long path stops early. Exactly MaxItems points
		// are accepted; one more fails.
		if(points.size() > Canvas::MaxItems) return false;
	}
	// Text that is empty or holds just separators produces no point and counts as a failure.
	return !points.empty();
}

bool CanvasShape::createSVG(const char *src, float32_t scale) {
	// Recorded before the checks, so calls that return false appear in the journal too.
	Journal::record("CanvasShape::createSVG(%s, %g)", journalText(src), scale);
	ELEMENT_OBJECT(, *this);
	// Points are collected in a local list and moved into the element at the end. Each failing
	// path returns before that, so the old positions survive a bad path.
	std::vector<Vector3f> points;
	if(object == nullptr || src == nullptr) return false;
	try {
		// Appending points may throw std::bad_alloc; the handler turns that into a plain false, so
		// callers have one failure result to test.
		if(!parseSVG(src, scale, points)) return false;
	} catch(const std::bad_alloc &) {
		return false;
	}
	// Replaces the existing positions, unlike the curve methods of CanvasStrip, which append. The
	// cubic flag is left as it was.
	object->positions = std::move(points);
	return true;
}

// CanvasStrip
ELEMENT_FIELD(CanvasStrip, float32_t, setWidth, getWidth, width)
ELEMENT_FIELD(CanvasStrip, float32_t, setOffset, getOffset, offset)
ELEMENT_STROKE(CanvasStrip)
ELEMENT_POSITIONS(CanvasStrip)

// The points of a Bezier curve of three or four control points, after the first.
static void addCurve(CanvasStrip &strip, const Vector3f *p, uint32_t count, float32_t threshold) {
	// Sums the control polygon, which is never shorter than the Bezier curve itself, so it gives a
	// cheap upper estimate of the length. Kalvoren::length is written in full because the local
	// variable hides the function.
	float32_t length = 0.0f;
	for(uint32_t i = 1; i < count; i++) length += Kalvoren::length(p[i] - p[i - 1]);
	// The threshold acts as the wanted length of a segment. Points (0, 0), (3, 4), (6, 0) give a
	// length of 5 + 5 = 10; with threshold 4, ceil(2.5) = 3 segments. A threshold of zero or below
	// gives one segment and avoids the division.
	float32_t segments = threshold > 0.0f ? std::ceil(length / threshold) : 1.0f;
	// The negated comparison also catches NaN, and it raises 0, the result for coinciding points,
	// to 1, since num divides below. The upper limit is tested while the value is still a float,
	// because converting a float too large for uint32_t is undefined.
	uint32_t num = !(segments >= 1.0f) ? 1u : segments >= float32_t(CanvasStrip::MaxCurveSegments) ? CanvasStrip::MaxCurveSegments : uint32_t(segments);
	std::vector<Vector3f> points;
	// Both ends are included, so num segments produce num + 1 points, the first at p[0] and the
	// last at the final control point.
	for(uint32_t i = 0; i <= num; i++) {
		float32_t t = float32_t(i) / float32_t(num), s = 1.0f - t;
		// Bernstein weights, which add up to 1 for each t. For the three points (0, 0), (3, 4),
		// (6, 0), t = 0.5 weighs them 0.25, 0.5, 0.25 and gives (3, 2). The other branch reads
		// p[3], so count has to be 3 or 4.
		if(count == 3) points.push_back(p[0] * (s * s) + p[1] * (2.0f * s * t) + p[2] * (t * t));
		else points.push_back(p[0] * (s * s * s) + p[1] * (3.0f * s * s * t) + p[2] * (3.0f * s * t * t) + p[3] * (t * t * t));
	}
	// Appends to the strip, so successive calls can build one line out of several curves. Call
	// clearPositions() first to start afresh.
	strip.addPositions(points.data(), uint32_t(points.size()));
}

static Vector3f point3(const Vector2f &p) { return Vector3f(p.x, p.y, 0.0f); }

void CanvasStrip::createQuadratic(const Vector3f &p0, const Vector3f &p1, const Vector3f &p2, float32_t threshold) {
	// The control points are gathered in an array whose length must match the count passed on,
	// since addCurve() picks the quadratic or cubic formula by that count.
	const Vector3f points[3] = {p0, p1, p2};
	addCurve(*this, points, 3, threshold);
}
void CanvasStrip::createQuadratic(const Vector2f &p0, const Vector2f &p1, const Vector2f &p2, float32_t threshold) {
	createQuadratic(point3(p0), point3(p1), point3(p2), threshold);
}
void CanvasStrip::createCubic(const Vector3f &p0, const Vector3f &p1, const Vector3f &p2, const Vector3f &p3, float32_t threshold) {
	const Vector3f points[4] = {p0, p1, p2, p3};
	addCurve(*this, points, 4, threshold);
}
void CanvasStrip::createCubic(const Vector2f &p0, const Vector2f &p1, const Vector2f &p2, const Vector2f &p3, float32_t threshold) {
	// The flat form places the control points at z = 0, so the resulting curve stays in that
	// plane.
	createCubic(point3(p0), point3(p1), point3(p2), point3(p3), threshold);
}

} // namespace Kalvoren
