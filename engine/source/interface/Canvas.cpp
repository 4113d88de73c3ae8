/*
 * Keeps a tree of canvases, each holding child canvases, elements, named fonts and textures,
 * drawing state and callbacks, and walks that tree to draw it. The lists own their items through
 * handles, while an item points back at its canvas through a weak one, so a change of membership
 * has to update both sides. The sorted drawing orders are caches beside the lists: a change to a
 * list or to a canvas's order resets the matching cache, and the next draw builds it again.
 * Drawing runs the begin callback, the elements, the draw callback and then the children, and any
 * callback may change or release what is being walked.
 */
#include "source/interface/InterfaceObjects.h"

#include <Kalvoren/Blob.h>
#include <Kalvoren/Command.h>
#include <Kalvoren/Device.h>
#include <Kalvoren/Target.h>

#include <algorithm>
#include <set>

namespace Kalvoren {

using Access = InterfaceAccess;

// The fonts that a canvas keeps are parts of it (CanvasPartObject); one that it lets go is its own
// whole again.
static void keepFont(Font &font, const CanvasObject *canvas) {
	if(font.getInternalPtr() != nullptr) static_cast<FontObject *>(static_cast<SharedObject *>(font.getInternalPtr()))->joinCanvas(canvas);
}
// The fonts are told to leave before the map is emptied, because clearing it only ends this map's
// handles; a font still held through another handle would otherwise go on naming this canvas.
static void dropFonts(std::map<std::string, Font> &fonts) {
	for(auto &entry : fonts) keepFont(entry.second, nullptr);
	fonts.clear();
}

// A copy's fonts are its own: a font belongs to one canvas.
CanvasObject::CanvasObject(const CanvasObject &other) : SharedObject(), CanvasData(other) {
	// The copy starts outside the tree, without children or elements. Each of those belongs to the
	// one canvas whose list holds it, so sharing the lists would give an item two owners and only
	// one back reference.
	parent = Access::empty<Canvas>();
	children.clear();
	elements.clear();
	element_order.reset();
	child_order.reset();
	for(auto &entry : fonts) {
		// The clone has to replace the entry before keepFont runs; the other way round, the
		// original font would be taken away from the canvas being copied.
		entry.second = entry.second.clonePtr();
		keepFont(entry.second, this);
	}
}

// Cuts every link between this canvas and the objects around it, in both directions, since parent,
// children, elements and fonts may all live on through handles held elsewhere.
void CanvasObject::release() {
	// out of the parent's list first: the parent then holds no handle of a destroyed canvas
	if(CanvasObject *up = Access::get<CanvasObject>(parent)) {
		for(size_t i = 0; i < up->children.size(); i++) {
			if(up->children[i].getInternalPtr() != this) continue;
			// Moving the handle out first means that it is dropped at the break, when the parent's
			// list and its cached order already agree, and not in the middle of the erase.
			Canvas taken = std::move(up->children[i]);
			up->children.erase(up->children.begin() + ptrdiff_t(i));
			up->child_order.reset();
			break;
		}
	}
	parent = Access::empty<Canvas>();
	// The list is moved into a local before anything is let go, so code that reaches this canvas
	// while its children are handled finds an empty list and not a half-cleared one.
	std::vector<Canvas> old_children = std::move(children);
	children.clear();
	for(Canvas &child : old_children) {
		// The back reference goes before the handle is given away, because a child that someone
		// else still holds must not name a released parent.
		if(CanvasObject *object = Access::get<CanvasObject>(child)) object->parent = Access::empty<Canvas>();
		releaseLater(std::move(child));
	}
	std::vector<CanvasElement> old_elements = std::move(elements);
	elements.clear();
	for(CanvasElement &element : old_elements) {
		if(ElementObject *object = Access::get<ElementObject>(element)) object->setCanvas(Access::empty<Canvas>());
		releaseLater(std::move(element));
	}
	element_order.reset();
	child_order.reset();
	dropFonts(fonts);
	textures.clear();
	create_callback.reset();
	pipeline_callback.reset();
	begin_callback.reset();
	draw_callback.reset();
}

// Each point widens the result by the margin on all four sides: with margin 1, the point (2, 3)
// asks for left 1, right 3, bottom 2 and top 4. The z coordinate plays no part, and a count of
// zero returns the default Rect.
Rect boundsOf(const Vector3f *points, size_t count, float32_t margin) {
	Rect ret;
	for(size_t i = 0; i < count; i++) {
		ret.left = std::min(ret.left, points[i].x - margin);
		ret.right = std::max(ret.right, points[i].x + margin);
		ret.bottom = std::min(ret.bottom, points[i].y - margin);
		ret.top = std::max(ret.top, points[i].y + margin);
	}
	return ret;
}

void expandRect(Rect &rect, const Rect &other) {
	// An inverted rectangle counts as empty and must not take part: one with left 5 and right 1
	// would pull the left edge of a 10 to 20 range down to 5. Equal edges do pass, so a rectangle
	// of zero width still counts.
	if(other.left > other.right || other.bottom > other.top) return;
	rect.left = std::min(rect.left, other.left);
	rect.right = std::max(rect.right, other.right);
	rect.bottom = std::min(rect.bottom, other.bottom);
	rect.top = std::max(rect.top, other.top);
}

// The pointer is borrowed from the handle in the canvas's map, so it must not be kept past a
// removal or replacement of that font. A null name or canvas gives null, the same answer as an
// unknown name.
const FontObject *findFont(const Canvas &canvas, const char *name) {
	const CanvasObject *object = Access::get<CanvasObject>(canvas);
	if(object == nullptr || name == nullptr) return nullptr;
	auto it = object->fonts.find(name);
	return it != object->fonts.end() ? Access::get<FontObject>(it->second) : nullptr;
}

// A failed allocation gives a null object here and not an exception, so methods have to test the
// object before they use it.
KALVOREN_INTERFACE_DEFINE(Canvas, CanvasObject, new(std::nothrow) CanvasObject())

Canvas::Canvas(Canvas *parent) : Canvas(static_cast<SharedObject *>(new(std::nothrow) CanvasObject())) {
	Journal::record("Canvas::Canvas(Canvas* %s)", parent != nullptr && parent->isValidPtr() ? "parent" : "null");
	// The result of setParent is dropped: if addChild refuses, for example because the tree would
	// grow too deep, the new canvas simply stays without a parent.
	if(parent != nullptr && parent->isValidPtr()) setParent(*parent);
}

// Declares a local named object, const or not by the argument. It can be null, so each use has to
// be followed by a test.
#define CANVAS_OBJECT(CONST) CONST CanvasObject *object = Access::get<CanvasObject>(*this)

void Canvas::clear() {
	Journal::record("Canvas::clear()");
	CANVAS_OBJECT();
	if(object == nullptr) return;
	// Children, drawing state and callbacks stay; only elements, fonts and textures go. The old
	// elements live in this local until the method returns, so they are let go after the canvas
	// has been emptied.
	std::vector<CanvasElement> old_elements = std::move(object->elements);
	object->elements.clear();
	object->element_order.reset();
	for(CanvasElement &element : old_elements) {
		if(ElementObject *item = Access::get<ElementObject>(element)) item->setCanvas(Access::empty<Canvas>());
	}
	dropFonts(object->fonts);
	object->textures.clear();
}

bool Canvas::isCreated() const {
	CANVAS_OBJECT(const);
	return object != nullptr && object->created;
}

uint32_t Canvas::getScale(const Target &target, uint32_t scale) const { return isValidPtr() ? scale : 0; }

// Both create forms: the formats, then the create callback.
static bool createCanvas(Canvas &canvas, const Device &device, Format color, Format depth, uint32_t multisample, uint32_t scale) {
	CanvasObject *object = Access::get<CanvasObject>(canvas);
	if(object == nullptr || !device.isValidPtr()) return false;
	if(!checkEnum("Canvas::create()", color, FormatNumFormats) || !checkEnum("Canvas::create()", depth, FormatNumFormats)) return false;
	// The accepted range is 1 to 64, and zero is an error here. The form that takes a Target
	// raises a zero to 1 before it gets this far.
	if(multisample == 0 || multisample > 64) {
		graphicsError("Canvas::create(): invalid multisample %u", multisample);
		return false;
	}
	// Nothing is stored until every check has passed, so a refused create leaves the earlier
	// formats and the created flag as they were.
	object->color_format = color, object->depth_format = depth, object->multisample = multisample;
	// Set before the callback runs, so that the callback already sees isCreated() answer true.
	object->created = true;
	Canvas self = canvas;
	if(!object->create_callback.empty()) {
		// The answer goes to the journal only and does not change the result of create. The object
		// is not touched after this call, because the callback may release the canvas.
		bool answer = callBack(object->create_callback, Device(device), self, scale);
		Journal::record("Canvas::create(): create callback %s", answer ? "true" : "false");
	}
	return true;
}

bool Canvas::create(const Device &device, Format color, Format depth, uint32_t multisample, uint32_t scale) {
	Journal::record("Canvas::create(Device, %u, %u, %u, %u)", uint32_t(color), uint32_t(depth), multisample, scale);
	return createCanvas(*this, device, color, depth, multisample, scale);
}

bool Canvas::create(const Device &device, const Target &target, uint32_t scale) {
	Journal::record("Canvas::create(Device, Target, %u)", scale);
	if(!target.isValidPtr()) return false;
	return createCanvas(*this, device, target.getColorFormat(), target.getDepthFormat(), std::max(target.getMultisample(), 1u), scale);
}

// The expression is evaluated only when there is an object, which is why it may follow the pointer
// freely. The cast to TYPE also narrows sizes, such as the child count, to 32 bits.
#define CANVAS_GET(TYPE, NAME, EXPR, FAILURE) \
	TYPE Canvas::NAME() const { \
		CANVAS_OBJECT(const); \
		return object != nullptr ? TYPE(EXPR) : FAILURE; \
	}
// Returning a reference needs something that outlives the call even without an object, hence the
// static fallback with its default values. Otherwise the reference points into the canvas itself:
// it shows later changes and ends with the object.
#define CANVAS_REF(TYPE, NAME, FIELD) \
	const TYPE &Canvas::NAME() const { \
		static const CanvasData fallback; \
		CANVAS_OBJECT(const); \
		return object != nullptr ? object->FIELD : fallback.FIELD; \
	}
// Does nothing without an object. It suits only fields that nothing else depends on; the order and
// the depth modes have setters of their own below, as they must reset a cache or check a range.
#define CANVAS_SET(NAME, TYPE, FIELD) \
	void Canvas::NAME(TYPE value) { \
		if(CanvasObject *object = Access::get<CanvasObject>(*this)) object->FIELD = value; \
	}
CANVAS_SET(setPipelineHash, uint32_t, pipeline_hash)
CANVAS_GET(uint32_t, getPipelineHash, object->pipeline_hash, 0)
CANVAS_GET(Format, getColorFormat, object->color_format, FormatUnknown)
CANVAS_GET(Format, getDepthFormat, object->depth_format, FormatUnknown)
CANVAS_GET(uint32_t, getMultisample, object->multisample, 0)
CANVAS_GET(int32_t, getOrder, object->order, 0)
CANVAS_SET(setEnabled, bool, enabled)
CANVAS_GET(bool, isEnabled, object->enabled, false)
CANVAS_SET(setViewport, const Viewport &, viewport)
CANVAS_REF(Viewport, getViewport, viewport)
CANVAS_GET(float32_t, getWidth, object->viewport.width, 0.0f)
CANVAS_GET(float32_t, getHeight, object->viewport.height, 0.0f)
CANVAS_SET(setColor, const Color &, color)
CANVAS_REF(Color, getColor, color)
CANVAS_SET(setScissor, const Rect &, scissor)
CANVAS_REF(Rect, getScissor, scissor)
CANVAS_SET(setTransform, const Matrix4x4f &, transform)
CANVAS_REF(Matrix4x4f, getTransform, transform)
CANVAS_GET(Pipeline::DepthMask, getDepthMask, object->depth_mask, Pipeline::DepthMaskNone)
CANVAS_GET(Pipeline::DepthFunc, getDepthFunc, object->depth_func, Pipeline::DepthFuncNone)
CANVAS_GET(uint32_t, getNumDrawPipelines, object->draw_pipelines, 0)
CANVAS_GET(uint32_t, getNumDrawElements, object->draw_elements, 0)
CANVAS_GET(uint32_t, getNumDrawCommands, object->draw_commands, 0)
CANVAS_GET(uint32_t, getNumChildren, object->children.size(), 0)
CANVAS_GET(uint32_t, getNumElements, object->elements.size(), 0)
CANVAS_SET(setCreateCallback, const CreateCallback &, create_callback)
CANVAS_SET(setPipelineCallback, const PipelineCallback &, pipeline_callback)
CANVAS_SET(setBeginCallback, const BeginCallback &, begin_callback)
CANVAS_SET(setDrawCallback, const DrawCallback &, draw_callback)

void Canvas::setOrder(int32_t order) {
	CANVAS_OBJECT();
	if(object == nullptr) return;
	object->order = order;
	// A canvas's order decides its place among its siblings, so the stale cache is the parent's
	// and not its own.
	if(CanvasObject *up = Access::get<CanvasObject>(object->parent)) up->child_order.reset();
}

void Canvas::setViewport(uint32_t width, uint32_t height) { setViewport(Viewport(0.0f, 0.0f, float32_t(width), float32_t(height))); }
void Canvas::setViewport(float32_t width, float32_t height) { setViewport(Viewport(0.0f, 0.0f, width, height)); }
void Canvas::setColor(float32_t r, float32_t g, float32_t b, float32_t a) { setColor(Color(r, g, b, a)); }
// The default is read from a fresh CanvasData, so a change of the default there is followed here
// without an edit.
void Canvas::clearColor() { setColor(CanvasData().color); }
void Canvas::clearScissor() { setScissor(CanvasData().scissor); }
void Canvas::clearTransform() { setTransform(Matrix4x4f::identity); }

void Canvas::setDepthMask(Pipeline::DepthMask mask) {
	CANVAS_OBJECT();
	if(object != nullptr && checkEnum("Canvas::setDepthMask()", mask, Pipeline::NumDepthMasks)) object->depth_mask = mask;
}
void Canvas::setDepthFunc(Pipeline::DepthFunc func) {
	CANVAS_OBJECT();
	if(object != nullptr && checkEnum("Canvas::setDepthFunc()", func, Pipeline::NumDepthFunctions)) object->depth_func = func;
}

// The position of an object's handle in a list; the size when it is not there.
template <class Handle> size_t findHandle(const std::vector<Handle> &items, const void *object) {
	// Items match by the object behind the handle, so two handles of one object are the same item.
	// A null object never matches, not even an empty handle in the list.
	for(size_t i = 0; i < items.size(); i++) {
		if(object != nullptr && items[i].getInternalPtr() == object) return i;
	}
	return items.size();
}

// Whether the canvas is the other one or one of its ancestors.
static bool isAncestor(const CanvasObject *canvas, const CanvasObject *other) {
	for(const CanvasObject *it = other; it != nullptr; it = Access::get<CanvasObject>(it->parent)) {
		if(it == canvas) return true;
	}
	return false;
}

// The levels from the root down to the canvas, and from the canvas down to its deepest child
// (1 for a canvas alone); trees never grow past MaxDepth, so neither walk goes deeper.
static uint32_t levelsAbove(const CanvasObject *canvas) {
	uint32_t ret = 0;
	for(const CanvasObject *it = canvas; it != nullptr; it = Access::get<CanvasObject>(it->parent)) ret++;
	return ret;
}
static uint32_t levelsBelow(const CanvasObject *canvas) {
	// A canvas without children gives 1, and each level adds one to its deepest child: a canvas
	// with a child that has a child of its own gives 3.
	uint32_t ret = 0;
	for(const Canvas &child : canvas->children) {
		if(const CanvasObject *item = Access::get<CanvasObject>(child)) ret = std::max(ret, levelsBelow(item));
	}
	return ret + 1;
}

// Returns the child's index in this list, or Maxu32 when refused. All refusals come before the
// first change, so a child that is turned down stays with its old parent.
uint32_t Canvas::addChild(Canvas &child) {
	CANVAS_OBJECT();
	CanvasObject *item = Access::get<CanvasObject>(child);
	if(object == nullptr || item == nullptr) return String::Maxu32;
	// A cycle would make the walks up the parents run forever and the recursion down the children
	// never end. Adding a canvas to itself is caught too, as isAncestor starts at the object
	// itself.
	if(isAncestor(item, object)) {
		graphicsError("Canvas::addChild(): a canvas can not be its own descendant");
		return String::Maxu32;
	}
	// a canvas's parent is the one whose list holds it
	if(Access::get<CanvasObject>(item->parent) == object) {
		// Adding a child again is no error and does not move it; the caller gets the index that it
		// already has.
		size_t index = findHandle(object->children, item);
		if(index < object->children.size()) return uint32_t(index);
	}
	// The first count includes this canvas and the second includes the child: a parent on level 3
	// taking a child with one level below it makes 3 + 2 = 5 levels.
	if(levelsAbove(object) + levelsBelow(item) > MaxDepth) {
		graphicsError("Canvas::addChild(): the tree would have more than %u levels", MaxDepth);
		return String::Maxu32;
	}
	if(object->children.size() >= MaxItems) return String::Maxu32;
	// a handle of its own keeps the child valid while its old parent lets go
	Canvas kept = Access::share<Canvas>(child);
	if(CanvasObject *old = Access::get<CanvasObject>(item->parent)) {
		size_t old_index = findHandle(old->children, item);
		if(old_index < old->children.size()) {
			Canvas taken = std::move(old->children[old_index]);
			old->children.erase(old->children.begin() + ptrdiff_t(old_index));
			old->child_order.reset();
		}
	}
	// The link upwards is weak because the parent's list already owns the child; two owning
	// handles would keep each other alive.
	item->parent = Access::weak<Canvas>(object);
	object->children.push_back(std::move(kept));
	object->child_order.reset();
	return uint32_t(object->children.size() - 1);
}

uint32_t Canvas::setParent(Canvas &parent) { return parent.addChild(*this); }

Canvas Canvas::getParent() const {
	CANVAS_OBJECT(const);
	return object != nullptr ? Access::share<Canvas>(object->parent) : Access::empty<Canvas>();
}

// Takes the item at the index out of the list after clearing its back reference.
template <class Handle> Handle takeHandle(std::vector<Handle> &items, size_t index) {
	// The index must be in range, as nothing checks it here. The object stays alive through the
	// erase and then depends on what the caller does with the returned handle.
	Handle ret = std::move(items[index]);
	items.erase(items.begin() + ptrdiff_t(index));
	return ret;
}

bool Canvas::removeChild(Canvas &child) {
	CANVAS_OBJECT();
	CanvasObject *item = Access::get<CanvasObject>(child);
	if(object == nullptr || item == nullptr) return false;
	size_t index = findHandle(object->children, item);
	if(index == object->children.size()) return false;
	// Cleared while the list still owns the child, so the object is certain to exist when it is
	// written to.
	item->parent = Access::empty<Canvas>();
	Canvas taken = takeHandle(object->children, index);
	object->child_order.reset();
	return true;
}

// Raising and lowering move an item to the end or the front of its list.
template <class Handle> bool moveHandle(std::vector<Handle> *items, const HandleBase &item, bool raise) {
	// This changes only the place in the list, which counts between items of equal order: raising
	// a child of order 0 does not bring it past a sibling of order 5.
	if(items == nullptr || !item.isValidPtr()) return false;
	size_t index = findHandle(*items, item.getInternalPtr());
	if(index == items->size()) return false;
	moveItem(*items, index, raise);
	return true;
}

bool Canvas::raiseChild(Canvas &child) {
	CANVAS_OBJECT();
	// The comma expression resets the cached order only after a successful move and then yields
	// true; a failed move keeps the cache.
	return object != nullptr && moveHandle(&object->children, child, true) && (object->child_order.reset(), true);
}
bool Canvas::lowerChild(Canvas &child) {
	CANVAS_OBJECT();
	return object != nullptr && moveHandle(&object->children, child, false) && (object->child_order.reset(), true);
}

void Canvas::releaseChildren() {
	CANVAS_OBJECT();
	if(object == nullptr) return;
	// The children are let go when this local ends, after their parent links are cleared and this
	// canvas's list is already empty.
	std::vector<Canvas> old = std::move(object->children);
	object->children.clear();
	object->child_order.reset();
	for(Canvas &child : old) {
		if(CanvasObject *item = Access::get<CanvasObject>(child)) item->parent = Access::empty<Canvas>();
	}
}

// Looks at direct children only; a grandchild gives Maxu32.
uint32_t Canvas::findChild(const Canvas &child) const {
	CANVAS_OBJECT(const);
	if(object == nullptr || !child.isValidPtr()) return String::Maxu32;
	size_t index = findHandle(object->children, child.getInternalPtr());
	return index < object->children.size() ? uint32_t(index) : String::Maxu32;
}

bool Canvas::isChild(const Canvas &child) const { return findChild(child) != String::Maxu32; }

// A copy of a list as an engine array.
template <class Handle> Array<Handle> arrayOf(const std::vector<Handle> *items) {
	Array<Handle> ret;
	if(items == nullptr) return ret;
	ret.reserve(uint32_t(items->size()));
	// Each entry is a handle of its own, so the array stays usable when the list changes or the
	// canvas goes.
	for(const Handle &item : *items) ret.append(Access::share<Handle>(item));
	return ret;
}

Array<Canvas> Canvas::getChildren() const {
	CANVAS_OBJECT(const);
	return arrayOf(object != nullptr ? &object->children : nullptr);
}

Canvas Canvas::getChild(uint32_t index) const {
	CANVAS_OBJECT(const);
	if(object == nullptr || !checkIndex("Canvas::getChild()", index, object->children.size())) return Access::empty<Canvas>();
	return Access::share<Canvas>(object->children[index]);
}

void detachElement(ElementObject *element) {
	// The canvas has to be read before the back reference is cleared on the next line, or the list
	// that holds the element could no longer be found.
	CanvasObject *object = Access::get<CanvasObject>(element->canvas);
	element->setCanvas(Access::empty<Canvas>());
	if(object == nullptr) return;
	size_t index = findHandle(object->elements, element);
	// The taken handle ends with this statement. If it was the last one, the element is destroyed
	// here, so the pointer is not used afterwards, and a caller that still needs the element must
	// hold a handle.
	if(index < object->elements.size()) CanvasElement taken = takeHandle(object->elements, index);
	object->element_order.reset();
}

uint32_t Canvas::addElement(CanvasElement &element) {
	CANVAS_OBJECT();
	ElementObject *item = Access::get<ElementObject>(element);
	if(object == nullptr || item == nullptr) return String::Maxu32;
	// an element's canvas is the one whose list holds it
	if(Access::get<CanvasObject>(item->canvas) == object) {
		size_t index = findHandle(object->elements, item);
		if(index < object->elements.size()) return uint32_t(index);
	}
	// The limit is tested before the element leaves its old canvas, so a full list does not leave
	// it without one.
	if(object->elements.size() >= MaxItems) return String::Maxu32;
	// Keeps the element alive while detachElement drops the old list's handle; this same handle
	// then moves into the new list.
	CanvasElement kept = Access::share<CanvasElement>(element);
	detachElement(item);
	item->setCanvas(Access::weak<Canvas>(object));
	object->elements.push_back(std::move(kept));
	object->element_order.reset();
	return uint32_t(object->elements.size() - 1);
}

bool Canvas::removeElement(CanvasElement &element) {
	CANVAS_OBJECT();
	ElementObject *item = Access::get<ElementObject>(element);
	// Membership is decided by the element's back reference, which is why each change to a list
	// has to keep it up to date.
	if(object == nullptr || item == nullptr || Access::get<CanvasObject>(item->canvas) != object) return false;
	CanvasElement kept = element;
	detachElement(item);
	return true;
}

bool Canvas::raiseElement(CanvasElement &element) {
	CANVAS_OBJECT();
	return object != nullptr && moveHandle(&object->elements, element, true) && (object->element_order.reset(), true);
}
bool Canvas::lowerElement(CanvasElement &element) {
	CANVAS_OBJECT();
	return object != nullptr && moveHandle(&object->elements, element, false) && (object->element_order.reset(), true);
}

uint32_t Canvas::findElement(const CanvasElement &element) const {
	CANVAS_OBJECT(const);
	if(object == nullptr || !element.isValidPtr()) return String::Maxu32;
	size_t index = findHandle(object->elements, element.getInternalPtr());
	return index < object->elements.size() ? uint32_t(index) : String::Maxu32;
}

bool Canvas::isElement(const CanvasElement &element) const { return findElement(element) != String::Maxu32; }

Array<CanvasElement> Canvas::getElements() const {
	CANVAS_OBJECT(const);
	return arrayOf(object != nullptr ? &object->elements : nullptr);
}

CanvasElement Canvas::getElement(uint32_t index) const {
	CANVAS_OBJECT(const);
	if(object == nullptr || !checkIndex("Canvas::getElement()", index, object->elements.size())) return Access::empty<CanvasElement>();
	return Access::share<CanvasElement>(object->elements[index]);
}

bool Canvas::isFont(const char *name) const { return findFont(*this, name) != nullptr; }

// A font or an image read from a stream, kept under the name.
static bool addFontStream(Canvas &canvas, const char *name, Stream &stream) {
	CanvasObject *object = Access::get<CanvasObject>(canvas);
	if(object == nullptr || name == nullptr) return false;
	Font font = Access::make<Font>(new(std::nothrow) FontObject());
	// The font loads apart from the map, so a stream that fails leaves an earlier font of the same
	// name in place.
	if(!font.load(stream)) return false;
	keepFont(font, object);
	// The index operator makes an entry for a new name. For a name in use, the old font must let
	// go of the canvas before the assignment replaces its handle, as afterwards the map no longer
	// leads to it.
	Font &kept = object->fonts[name];
	keepFont(kept, nullptr);
	kept = font;
	return true;
}

static bool addTextureStream(Canvas &canvas, const char *name, Stream &stream) {
	CanvasObject *object = Access::get<CanvasObject>(canvas);
	if(object == nullptr || name == nullptr) return false;
	CanvasData::TextureEntry entry;
	if(!entry.image.load(stream)) return false;
	entry.texture = Texture();
	// The whole entry is replaced, so a texture or image stored earlier under this name goes with
	// it.
	object->textures[name] = entry;
	return true;
}

// The rows of a blob as a stream; an empty stream for none.
static Blob blobOf(const uint8_t (*blob)[256], uint32_t num_rows) {
	// A row is 256 bytes, so comparing rows with MaxSize >> 8 limits the bytes before anything is
	// multiplied. Three rows give 768 bytes. The same limit holds for fonts and images.
	if(blob == nullptr || num_rows == 0 || num_rows > (Font::MaxSize >> 8)) return Blob();
	return Blob(blob[0], size_t(num_rows) * 256);
}

bool Canvas::addFont(const char *name, Stream &stream) {
	Journal::record("Canvas::addFont(%s, Stream)", journalText(name));
	return addFontStream(*this, name, stream);
}

bool Canvas::addFont(const char *name, const uint8_t (*blob)[256], uint32_t num_rows) {
	Journal::record("Canvas::addFont(%s, blob, %u)", journalText(name), num_rows);
	Blob stream = blobOf(blob, num_rows);
	return addFontStream(*this, name, stream);
}

void Canvas::removeFont(const char *name) {
	CANVAS_OBJECT();
	if(object == nullptr || name == nullptr) return;
	auto it = object->fonts.find(name);
	if(it == object->fonts.end()) return;
	// The font has to be told while the iterator is still valid; the erase ends it.
	keepFont(it->second, nullptr);
	object->fonts.erase(it);
}

Font Canvas::getFont(const char *name) const {
	CANVAS_OBJECT(const);
	if(object == nullptr || name == nullptr) return Access::empty<Font>();
	auto it = object->fonts.find(name);
	return it != object->fonts.end() ? it->second : Access::empty<Font>();
}

bool Canvas::isTexture(const char *name) const {
	CANVAS_OBJECT(const);
	// Tests the name only, so an entry that was loaded as an image answers true as well.
	return object != nullptr && name != nullptr && object->textures.count(name) != 0;
}

bool Canvas::addTexture(const char *name, Stream &stream) {
	Journal::record("Canvas::addTexture(%s, Stream)", journalText(name));
	return addTextureStream(*this, name, stream);
}

bool Canvas::addTexture(const char *name, Texture &texture) {
	Journal::record("Canvas::addTexture(%s, Texture)", journalText(name));
	CANVAS_OBJECT();
	if(object == nullptr || name == nullptr || !texture.isValidPtr()) return false;
	CanvasData::TextureEntry entry;
	entry.texture = texture;
	object->textures[name] = entry;
	return true;
}

bool Canvas::addTexture(const char *name, const uint8_t (*blob)[256], uint32_t num_rows) {
	Journal::record("Canvas::addTexture(%s, blob, %u)", journalText(name), num_rows);
	Blob stream = blobOf(blob, num_rows);
	return addTextureStream(*this, name, stream);
}

void Canvas::removeTexture(const char *name) {
	CANVAS_OBJECT();
	if(object != nullptr && name != nullptr) object->textures.erase(name);
}

Texture Canvas::getTexture(const char *name) const {
	CANVAS_OBJECT(const);
	if(object == nullptr || name == nullptr) return GraphicsAccess::empty<Texture>();
	auto it = object->textures.find(name);
	// Hands out the texture part of the entry; the image part is not looked at.
	return it != object->textures.end() ? it->second.texture : GraphicsAccess::empty<Texture>();
}

// Items in drawing order: by their order, then by their place in the list; handles that do not
// own them, so the list keeps no item alive.
template <class Handle, class Object> std::shared_ptr<const std::vector<Handle>> drawingOrder(const std::vector<Handle> &items) {
	// Pairing the order with the list index makes every key unique, so a plain sort keeps equal
	// orders in list order. Orders 5, 0, 5 become (5,0), (0,1), (5,2) and sort to the indices 1,
	// 0, 2.
	std::vector<std::pair<int32_t, uint32_t>> keys(items.size());
	bool sorted = true;
	for(size_t i = 0; i < items.size(); i++) {
		const Object *object = Access::get<Object>(items[i]);
		keys[i] = {object != nullptr ? object->order : 0, uint32_t(i)};
		// One step down is enough to need the sort; a list that is already in order skips it. A
		// handle without an object counts as order 0.
		if(i > 0 && keys[i].first < keys[i - 1].first) sorted = false;
	}
	if(!sorted) std::sort(keys.begin(), keys.end());
	auto ret = std::make_shared<std::vector<Handle>>();
	ret->reserve(keys.size());
	for(const auto &key : keys) ret->push_back(Access::weak<Handle>(static_cast<SharedObject *>(items[key.second].getInternalPtr())));
	return ret;
}

// A callback of the canvas itself, whose answer only the journal shows.
template <class Callback> static void journalAnswer(const char *name, const Callback &callback, Command &command, Canvas &self) {
	if(callback.empty()) return;
	bool answer = callBack(callback, command, self);
	Journal::record("Canvas::draw(): %s callback %s", name, answer ? "true" : "false");
}

// One canvas and its children; each callback gets handles of its own, and every step checks
// that the canvas is still there, since a callback may have released it. The drawing order is
// sorted again only after an order or a list changed; a draw walks the order it began with.
static void drawCanvas(Canvas self, Command &command) {
	CanvasObject *object = Access::get<CanvasObject>(self);
	// A disabled canvas takes its whole subtree out of the draw, and its counters keep the values
	// of its last draw.
	if(object == nullptr || !object->enabled) return;
	// The counters cover this canvas's own elements; each child counts for itself.
	object->draw_pipelines = object->draw_elements = object->draw_commands = 0;
	journalAnswer("begin", object->begin_callback, command, self);
	if((object = Access::get<CanvasObject>(self)) == nullptr) return;
	if(object->element_order == nullptr) object->element_order = drawingOrder<CanvasElement, ElementObject>(object->elements);
	// This second owner keeps the walked list alive when a callback changes the elements and so
	// resets the cached order.
	std::shared_ptr<const std::vector<CanvasElement>> elements = object->element_order;
	std::set<const void *> pipelines;
	for(const CanvasElement &entry : *elements) {
		object = Access::get<CanvasObject>(self);
		if(object == nullptr) return;
		const ElementObject *item = Access::get<ElementObject>(entry);
		// The walked order may be older than the list: an element that a callback removed or moved
		// to another canvas during this draw is still in it, and its back reference tells.
		if(item == nullptr || !item->enabled || item->canvas.getInternalPtr() != static_cast<SharedObject *>(object)) continue;
		bool chosen = false, drawn = false;
		const void *pipeline = item->pipeline.getInternalPtr();
		if(!object->pipeline_callback.empty() || !item->draw_callback.empty()) {
			// The order holds only weak handles, so the element needs an owner while its callbacks
			// run.
			CanvasElement element = Access::share<CanvasElement>(entry);
			// The callback gets a copy of the handle, so the element keeps its own pipeline; the
			// count below uses whatever this copy holds afterwards.
			Pipeline chosen_pipeline = item->pipeline;
			chosen = callBack(object->pipeline_callback, chosen_pipeline, self, element);
			if((item = Access::get<ElementObject>(element)) == nullptr) continue;
			drawn = callBack(item->draw_callback, command, element);
			if((object = Access::get<CanvasObject>(self)) == nullptr) return;
			pipeline = chosen_pipeline.getInternalPtr();
		}
		// A true answer from the pipeline callback leaves the pipeline out of the count, and one
		// from the draw callback leaves the element out of the commands. Three elements with
		// pipelines A, A and B, one of them drawn by its callback, give 2 pipelines, 3 elements
		// and 2 commands.
		if(!chosen) pipelines.insert(pipeline);
		object->draw_pipelines = uint32_t(pipelines.size());
		object->draw_elements++;
		if(!drawn) object->draw_commands++;
	}
	journalAnswer("draw", object->draw_callback, command, self);
	if((object = Access::get<CanvasObject>(self)) == nullptr) return;
	// Read only after this canvas's own callbacks have run, so children that they add or reorder
	// already count in this draw.
	if(object->child_order == nullptr) object->child_order = drawingOrder<Canvas, CanvasObject>(object->children);
	// owners of their own: a child's callbacks may let the others go before their turn
	std::vector<Canvas> children;
	children.reserve(object->child_order->size());
	for(const Canvas &child : *object->child_order) children.push_back(Access::share<Canvas>(child));
	// Children come after all elements of their parent, and the recursion goes no deeper than the
	// MaxDepth that addChild enforces.
	for(Canvas &child : children) drawCanvas(child, command);
}

void Canvas::draw(Command &command, const Target &target) {
	Journal::record("Canvas::draw(Command, Target)");
	// The target only has to be valid; it is not passed on, and the walk is the same as without
	// one.
	if(command.isValidPtr() && target.isValidPtr()) drawCanvas(*this, command);
}

void Canvas::draw(Command &command) {
	Journal::record("Canvas::draw(Command)");
	if(command.isValidPtr()) drawCanvas(*this, command);
}

Rect Canvas::getRect() const {
	CANVAS_OBJECT(const);
	Rect ret;
	if(object == nullptr) return ret;
	for(const CanvasElement &element : object->elements) {
		// Disabled elements do not count, and expandRect passes over empty rectangles. Children
		// are left out, and without a contributing element the default Rect comes back.
		if(element.isEnabled()) expandRect(ret, element.getRect());
	}
	return ret;
}

} // namespace Kalvoren
