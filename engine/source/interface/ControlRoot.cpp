#include "InterfaceObjects.h"

#include <cmath>
#include <mutex>

namespace Kalvoren {

using Access = InterfaceAccess;

uint64_t controlChanges();
bool sliderFromMouse(ControlSlider &slider, float32_t x);
bool scrollBy(ControlScroll &scroll, float64_t delta);
void updateEditText(ControlObject *object);

KALVOREN_INTERFACE_DEFINE(ControlRoot, ControlObject, new(std::nothrow) ControlObject(TypeRoot))

static SharedObject *controlOf(const Control &control, Control::Type type) {
	const ControlObject *object = Access::get<ControlObject>(control);
	if(object == nullptr || !isControlKind(object->type, type)) return nullptr;
	return static_cast<SharedObject *>(control.getInternalPtr());
}

ControlRoot::ControlRoot(Control &control) : ControlRoot(controlOf(control, TypeRoot)) {
	Journal::record("ControlRoot::ControlRoot(Control %s)", control.getTypeName());
}

ControlRoot::ControlRoot(Canvas &canvas, bool blob) : ControlRoot(static_cast<SharedObject *>(new(std::nothrow) ControlObject(TypeRoot))) {
	Journal::record("ControlRoot::ControlRoot(Canvas, %u)", uint32_t(blob));
	if(ControlObject *object = Access::get<ControlObject>(*this)) object->canvas = canvas;
}

#define ROOT_OBJECT(CONST) CONST ControlObject *object = Access::get<ControlObject>(*this)
#define ROOT_GET(TYPE, NAME, EXPR) \
	TYPE ControlRoot::NAME() const { \
		const ControlData *object = Access::get<ControlObject>(*this); \
		if(object == nullptr) object = &controlDefaults(); \
		return TYPE(EXPR); \
	}
#define ROOT_REF(TYPE, NAME, FIELD) \
	const TYPE &ControlRoot::NAME() const { \
		ROOT_OBJECT(const); \
		return object != nullptr ? object->FIELD : controlDefaults().FIELD; \
	}
#define ROOT_SET(NAME, TYPE, FIELD) \
	void ControlRoot::NAME(TYPE value) { \
		if(ControlObject *object = Access::get<ControlObject>(*this)) object->FIELD = value; \
	}

ROOT_REF(Viewport, getViewport, viewport)
ROOT_GET(String, getFontName, object->font_name)
ROOT_GET(uint32_t, getFontSize, object->font_style.size)
ROOT_GET(uint32_t, getFontScale, object->font_style.scale)
ROOT_REF(FontStyle, getFontStyle, font_style)
ROOT_GET(String, getTextureName, object->texture_name)
ROOT_GET(float32_t, getTextureWidth, object->texture_width)
ROOT_GET(float32_t, getTextureHeight, object->texture_height)
ROOT_SET(setGroupRadius, float32_t, group_radius)
ROOT_SET(setGroupColor, const Color &, group_color)
ROOT_GET(float32_t, getGroupRadius, object->group_radius)
ROOT_REF(Color, getGroupColor, group_color)
ROOT_SET(setPanelRadius, float32_t, panel_radius)
ROOT_SET(setPanelColor, const Color &, panel_color)
ROOT_GET(float32_t, getPanelRadius, object->panel_radius)
ROOT_REF(Color, getPanelColor, panel_color)
ROOT_SET(setCheckedColor, const Color &, checked_color)
ROOT_REF(Color, getCheckedColor, checked_color)
ROOT_SET(setSplitSize, float32_t, split_size)
ROOT_GET(float32_t, getSplitSize, object->split_size)
ROOT_REF(Vector2f, getMouse, mouse)
ROOT_GET(Control::Button, getMouseButtons, object->buttons)
ROOT_GET(float32_t, getMouseX, object->mouse.x)
ROOT_GET(float32_t, getMouseY, object->mouse.y)
ROOT_GET(Control::Align, getMouseAlign, object->mouse_align)
ROOT_GET(bool, getControlGrab, object->grab)
ROOT_SET(setOverlayOrder, int32_t, overlay_order)
ROOT_GET(int32_t, getOverlayOrder, object->overlay_order)
ROOT_GET(String, getPasteText, object->paste_text)
ROOT_SET(setCopyCallback, const CopyCallback &, copy_callback)
ROOT_SET(setPasteCallback, const PasteCallback &, paste_callback)
ROOT_SET(setCopyText, const String &, copy_text)

void ControlRoot::setViewport(const Viewport &viewport) {
	Journal::record("ControlRoot::setViewport(%.9g %.9g %.9g %.9g)", viewport.x, viewport.y, viewport.width, viewport.height);
	if(ControlObject *object = Access::get<ControlObject>(*this)) object->viewport = viewport;
}
void ControlRoot::setViewport(uint32_t width, uint32_t height) { setViewport(Viewport(0.0f, 0.0f, float32_t(width), float32_t(height))); }
void ControlRoot::setViewport(float32_t width, float32_t height) { setViewport(Viewport(0.0f, 0.0f, width, height)); }
void ControlRoot::setCopyText(const char *text) { setCopyText(String(text)); }
void ControlRoot::setFontName(const char *name) { setFontName(String(name)); }
ROOT_SET(setFontName, const String &, font_name)

bool ControlRoot::setFontStyle(const FontStyle &style, bool update) {
	ROOT_OBJECT();
	if(object == nullptr) return false;
	if(style.size == 0 || style.size > CanvasText::MaxFontSize || style.scale == 0 || style.scale > CanvasText::MaxFontScale) {
		graphicsError("ControlRoot::setFontStyle(): invalid size %u or scale %u", style.size, style.scale);
		return false;
	}
	object->font_style = style;
	markControlsChanged();
	return true;
}

bool ControlRoot::setFontSize(uint32_t size, bool update) {
	FontStyle style = getFontStyle();
	style.size = size;
	return setFontStyle(style, update);
}

bool ControlRoot::setFontScale(uint32_t scale, bool update) {
	FontStyle style = getFontStyle();
	style.scale = scale;
	return setFontStyle(style, update);
}

bool ControlRoot::setFontBlob(const uint8_t (*blob)[256], const char *name, uint32_t num_rows) {
	Journal::record("ControlRoot::setFontBlob(blob, %s, %u)", journalText(name), num_rows);
	ROOT_OBJECT();
	if(object == nullptr) return false;
	const char *key = name != nullptr ? name : "";
	if(!object->canvas.addFont(key, blob, num_rows)) return false;
	object->font_name = key;
	return true;
}

// The texture of the style: by name from the canvas, its size as given or, for 0, the size of the
// canvas's texture of that name.
static bool setStyleTexture(ControlObject *object, const char *name, uint32_t width, uint32_t height, float32_t border) {
	if(object == nullptr || name == nullptr) return false;
	if(const CanvasObject *canvas = Access::get<CanvasObject>(object->canvas); canvas != nullptr && (width == 0 || height == 0)) {
		auto it = canvas->textures.find(name);
		if(it != canvas->textures.end()) {
			const CanvasData::TextureEntry &entry = it->second;
			if(width == 0) width = entry.image.isLoaded() ? entry.image.getWidth() : entry.texture.getWidth();
			if(height == 0) height = entry.image.isLoaded() ? entry.image.getHeight() : entry.texture.getHeight();
		}
	}
	object->texture_name = name;
	object->texture_width = float32_t(width), object->texture_height = float32_t(height), object->texture_border = border;
	return true;
}

bool ControlRoot::setTextureName(const char *name, uint32_t width, uint32_t height, float32_t border) {
	Journal::record("ControlRoot::setTextureName(%s, %u, %u, %g)", journalText(name), width, height, border);
	return setStyleTexture(Access::get<ControlObject>(*this), name, width, height, border);
}

bool ControlRoot::setTextureName(const String &name, uint32_t width, uint32_t height, float32_t border) {
	Journal::record("ControlRoot::setTextureName(String %s, %u, %u, %g)", name.get(), width, height, border);
	return setStyleTexture(Access::get<ControlObject>(*this), name.get(), width, height, border);
}

bool ControlRoot::setTextureBlob(const uint8_t (*blob)[256], const char *name, uint32_t width, uint32_t height, float32_t border, uint32_t num_rows) {
	Journal::record("ControlRoot::setTextureBlob(blob, %s, %u, %u, %g, %u)", journalText(name), width, height, border, num_rows);
	ROOT_OBJECT();
	const char *key = name != nullptr ? name : "";
	if(object == nullptr || !object->canvas.addTexture(key, blob, num_rows)) return false;
	return setStyleTexture(object, key, width, height, border);
}

// The style tables: a type, state or mesh out of range is ignored (a log line) or gives the default.
static bool styleIndex(const char *func, uint32_t first, uint32_t count, uint32_t state = 0) {
	return checkEnum(func, first, count) && checkEnum(func, state, Control::NumStates);
}

void ControlRoot::setTextColor(Type type, State state, const Color &color) {
	ROOT_OBJECT();
	if(object != nullptr && styleIndex("ControlRoot::setTextColor()", type, NumTypes, state)) object->text_colors[type][state] = color;
}
void ControlRoot::setTextOffset(Type type, State state, const Vector3f &offset) {
	ROOT_OBJECT();
	if(object != nullptr && styleIndex("ControlRoot::setTextOffset()", type, NumTypes, state)) object->text_offsets[type][state] = offset;
}
const Color &ControlRoot::getTextColor(Type type, State state) const {
	ROOT_OBJECT(const);
	return object != nullptr && type < NumTypes && state < NumStates ? object->text_colors[type][state] : controlDefaults().text_colors[0][0];
}
const Vector3f &ControlRoot::getTextOffset(Type type, State state) const {
	ROOT_OBJECT(const);
	return object != nullptr && type < NumTypes && state < NumStates ? object->text_offsets[type][state] : Vector3f::zero;
}
void ControlRoot::setMeshColor(Mesh mesh, State state, const Color &color) {
	ROOT_OBJECT();
	if(object != nullptr && styleIndex("ControlRoot::setMeshColor()", mesh, NumMeshes, state)) object->mesh_colors[mesh][state] = color;
}
uint32_t ControlRoot::getMeshColor(Mesh mesh, State state) const {
	ROOT_OBJECT(const);
	if(object == nullptr || mesh >= NumMeshes || state >= NumStates) return controlDefaults().mesh_colors[0][0].getRGBAu8();
	return object->mesh_colors[mesh][state].getRGBAu8();
}

static void setMeshGeometry(ControlObject *object, uint32_t mesh, const Rect &grid, const Vector2f &border) {
	object->mesh_grids[mesh] = grid;
	object->mesh_margins[mesh] = Rect(border.x, border.x, border.y, border.y);
}

void ControlRoot::setMeshRegion(Mesh mesh, const Rect &grid, const Rect &region, const Vector2f &border) {
	ROOT_OBJECT();
	if(object == nullptr || !styleIndex("ControlRoot::setMeshRegion()", mesh, NumMeshes)) return;
	setMeshGeometry(object, mesh, grid, border);
	for(Rect &item : object->mesh_regions[mesh]) item = region;
}

void ControlRoot::setMeshRegions(Mesh mesh, const Rect &grid, const Rect &regions, const Vector2f &border) {
	ROOT_OBJECT();
	if(object == nullptr || !styleIndex("ControlRoot::setMeshRegions()", mesh, NumMeshes)) return;
	setMeshGeometry(object, mesh, grid, border);
	float32_t width = (regions.right - regions.left) / float32_t(NumStates - 1);
	for(uint32_t state = StateNormal; state < NumStates; state++) {
		float32_t left = regions.left + width * float32_t(state - StateNormal);
		object->mesh_regions[mesh][state] = Rect(left, left + width, regions.bottom, regions.top);
	}
	object->mesh_regions[mesh][StateUnknown] = object->mesh_regions[mesh][StateNormal];
}

#define ROOT_MESH_REF(NAME, FIELD) \
	const Rect &ControlRoot::NAME(Mesh mesh) const { \
		ROOT_OBJECT(const); \
		return object != nullptr && mesh < NumMeshes ? object->FIELD[mesh] : controlDefaults().FIELD[0]; \
	}
ROOT_MESH_REF(getMeshGrid, mesh_grids)
ROOT_MESH_REF(getMeshMargin, mesh_margins)
const Rect &ControlRoot::getMeshRegion(Mesh mesh, State state) const {
	ROOT_OBJECT(const);
	return object != nullptr && mesh < NumMeshes && state < NumStates ? object->mesh_regions[mesh][state] : controlDefaults().mesh_regions[0][0];
}

void ControlRoot::setMouse(float32_t x, float32_t y, Button buttons) {
	Journal::record("ControlRoot::setMouse(%.9g, %.9g, %u)", x, y, uint32_t(buttons));
	ROOT_OBJECT();
	if(object == nullptr) return;
	object->mouse = Vector2f(x, y);
	if(checkFlags("ControlRoot::setMouse()", buttons, (1u << NumButtons) - 1)) object->buttons = buttons;
}
void ControlRoot::setMouse(int32_t x, int32_t y, Button buttons) { setMouse(float32_t(x), float32_t(y), buttons); }

void ControlRoot::setMouseAxis(Axis axis, float32_t delta) {
	ROOT_OBJECT();
	if(object != nullptr && checkEnum("ControlRoot::setMouseAxis()", axis, NumAxes)) object->axes[axis] += delta;
}

void ControlRoot::setMouseAlign(Align align, bool clear) {
	ROOT_OBJECT();
	if(object == nullptr || !checkFlags("ControlRoot::setMouseAlign()", align, (1u << NumAligns) - 1)) return;
	object->mouse_align = clear ? align : Align(object->mouse_align | align);
}

// Marks a key event that was pressed with Ctrl held.
static constexpr uint32_t CommandKey = 1u << 31;

bool ControlRoot::setKeyboardKey(uint32_t key, uint32_t code, bool value) {
	ROOT_OBJECT();
	if(object == nullptr || !checkEnum("ControlRoot::setKeyboardKey()", key, NumKeys)) return false;
	object->keys[key] = value;
	// a copy or a paste is what the keys are when the key goes down, not at the update
	bool command = object->keys[KeyCtrl] && (key == 'c' || key == 'C' || key == 'v' || key == 'V');
	if(value) object->key_events.emplace_back(command ? (key | CommandKey) : key, code);
	return true;
}

bool ControlRoot::getKeyboardKey(uint32_t key, bool clear) {
	ROOT_OBJECT();
	if(object == nullptr || key >= NumKeys) return false;
	bool ret = object->keys[key];
	if(clear) object->keys[key] = false;
	return ret;
}

// The five tracked slots: current, focused, mouse, input, modal.
enum Tracked : uint32_t { TrackedCurrent = 0, TrackedFocused, TrackedMouse, TrackedInput, TrackedModal };

#define ROOT_TRACKED(NAME, SLOT) \
	void ControlRoot::clear##NAME##Control() { \
		if(ControlObject *object = Access::get<ControlObject>(*this)) object->tracked[SLOT] = Access::empty<Control>(); \
	} \
	Control ControlRoot::get##NAME##Control() const { \
		ROOT_OBJECT(const); \
		return object != nullptr ? Access::share<Control>(object->tracked[SLOT]) : Access::empty<Control>(); \
	} \
	bool ControlRoot::is##NAME##Control() const { \
		ROOT_OBJECT(const); \
		return object != nullptr && object->tracked[SLOT].isValidPtr(); \
	}
// A slot keeps its control alive, but not a root: roots that held each other would never go.
static Control trackedHandle(const Control &control) {
	ControlObject *object = Access::get<ControlObject>(control);
	if(object != nullptr && object->type == Control::TypeRoot) return Access::weak<Control>(object);
	return Access::share<Control>(control);
}

#define ROOT_TRACKED_SET(NAME, SLOT) \
	void ControlRoot::set##NAME##Control(Control control) { \
		if(ControlObject *object = Access::get<ControlObject>(*this)) object->tracked[SLOT] = trackedHandle(control); \
	}
ROOT_TRACKED(Current, TrackedCurrent)
ROOT_TRACKED(Focused, TrackedFocused)
ROOT_TRACKED(Mouse, TrackedMouse)
ROOT_TRACKED(Input, TrackedInput)
ROOT_TRACKED(Modal, TrackedModal)
ROOT_TRACKED_SET(Focused, TrackedFocused)
ROOT_TRACKED_SET(Mouse, TrackedMouse)
ROOT_TRACKED_SET(Input, TrackedInput)
ROOT_TRACKED_SET(Modal, TrackedModal)

void ControlRoot::setCurrentControl(Control control, bool grab) {
	ROOT_OBJECT();
	if(object == nullptr) return;
	object->tracked[TrackedCurrent] = trackedHandle(control);
	object->grab = grab && control.isValidPtr();
}

// Layout: the natural size of a control, then its place in what its parent gives it.
static bool hasColumns(Control::Type type) {
	return type == Control::TypeGrid || type == Control::TypeGroup || type == Control::TypeArea || isControlKind(type, Control::TypePanel);
}

static Vector2f naturalSize(ControlObject *object);

// A child's natural size with its margin.
static Vector2f outerSize(ControlObject *item) {
	Vector2f size = naturalSize(item);
	return Vector2f(size.x + item->margin.left + item->margin.right, size.y + item->margin.bottom + item->margin.top);
}

// The enabled children that a layout places.
static std::vector<ControlObject *> laidOutChildren(ControlObject *object) {
	std::vector<ControlObject *> items;
	for(Control &child : object->children) {
		ControlObject *item = Access::get<ControlObject>(child);
		if(item != nullptr && item->enabled) items.push_back(item);
	}
	return items;
}

static Vector2f columnsContent(ControlObject *object) {
	uint32_t columns = std::max(object->columns, 1u);
	std::vector<float32_t> widths(columns, 0.0f);
	float32_t height = 0.0f, row = 0.0f;
	uint32_t index = 0;
	for(ControlObject *item : laidOutChildren(object)) {
		Vector2f size = outerSize(item);
		uint32_t column = index % columns;
		widths[column] = std::max(widths[column], size.x);
		row = std::max(row, size.y);
		if(column + 1 == columns) height += row + (height > 0.0f ? object->spacing.y : 0.0f), row = 0.0f;
		index++;
	}
	if(row > 0.0f) height += row + (height > 0.0f ? object->spacing.y : 0.0f);
	Vector2f content(0.0f, height);
	for(uint32_t i = 0; i < columns; i++) content.x += widths[i] + (i > 0 ? object->spacing.x : 0.0f);
	return content;
}

// A split's two first children side by side (above each other when vertical), the handle between.
static Vector2f splitContent(ControlObject *object) {
	std::vector<ControlObject *> items = laidOutChildren(object);
	items.resize(std::min<size_t>(items.size(), 2));
	float32_t along = items.size() == 2 ? object->handle_size : 0.0f, across = 0.0f;
	for(ControlObject *item : items) {
		Vector2f size = outerSize(item);
		along += object->vertical ? size.y : size.x;
		across = std::max(across, object->vertical ? size.x : size.y);
	}
	return object->vertical ? Vector2f(across, along) : Vector2f(along, across);
}

// Children at their positions.
static Vector2f freeContent(ControlObject *object) {
	Vector2f content = Vector2f::zero;
	for(ControlObject *item : laidOutChildren(object)) {
		Vector2f size = outerSize(item);
		content.x = std::max(content.x, item->position.x + item->offset.x + size.x);
		content.y = std::max(content.y, item->position.y + item->offset.y + size.y);
	}
	return content;
}

static Vector2f naturalSize(ControlObject *object) {
	Vector2f content = Vector2f::zero;
	if(hasColumns(object->type)) {
		content = object->controls_size = columnsContent(object);
	} else if(object->type == Control::TypeSplit) {
		content = object->controls_size = splitContent(object);
	} else if(isControlKind(object->type, Control::TypeText)) {
		const ElementObject *text = Access::get<ElementObject>(object->canvas_text);
		if(text != nullptr) {
			FontObject fixed;
			Rect rect = fixed.getRect(Vector3f::zero, text->font_style, decodeText(text->text.get()));
			content = Vector2f(rect.right - rect.left, rect.top - rect.bottom);
		}
	} else if(object->type != Control::TypeRoot) {
		content = freeContent(object);
	}
	// an area of a size shows part of its content and scrolls over the rest
	if(object->type == Control::TypeArea) {
		return Vector2f(object->size.x > 0.0f ? object->size.x : content.x, object->size.y > 0.0f ? object->size.y : content.y);
	}
	return Vector2f(std::max(object->size.x, content.x), std::max(object->size.y, content.y));
}

static void place(ControlObject *object, const Rect &box, bool free);

// The whole tree, in the root's viewport.
static void layOut(ControlObject *root) {
	const Viewport &v = root->viewport;
	place(root, Rect(v.x, v.x + v.width, v.y, v.y + v.height), false);
}

// What an area shows of its content: the frame is its rectangle, the range its content; the values
// stay inside and move the content, and the scroll bars follow.
static Vector2f scrollArea(ControlObject *object, const Rect &rect) {
	float64_t frames[2] = {rect.right - rect.left, rect.top - rect.bottom};
	float64_t ranges[2] = {object->controls_size.x, object->controls_size.y};
	for(uint32_t i = 0; i < 2; i++) {
		object->frames[i] = frames[i];
		object->ranges[i] = ranges[i];
		object->values[i] = std::min(std::max(object->values[i], 0.0), std::max(ranges[i] - frames[i], 0.0));
		ControlScroll &scroll = object->scrolls[i];
		scroll.setRange(ranges[i]);
		scroll.setFrame(frames[i]);
		scroll.setValue(object->values[i]);
	}
	object->view_rect = rect;
	object->controls_offset = Vector2f(-float32_t(object->values[0]), -float32_t(object->values[1]));
	return object->controls_offset;
}

// The rows of a control with columns, from its bottom, each child at its natural size.
static void placeColumns(ControlObject *object, const Rect &rect) {
	Vector2f origin(rect.left, rect.bottom);
	if(object->type == Control::TypeArea) origin += scrollArea(object, rect);
	uint32_t columns = std::max(object->columns, 1u);
	std::vector<float32_t> widths(columns, 0.0f);
	std::vector<ControlObject *> items = laidOutChildren(object);
	for(size_t i = 0; i < items.size(); i++) widths[i % columns] = std::max(widths[i % columns], outerSize(items[i]).x);
	// one column fills the control's width
	if(columns == 1) widths[0] = std::max(widths[0], rect.right - rect.left);
	float32_t row_y = origin.y;
	for(size_t first = 0; first < items.size(); first += columns) {
		float32_t row = 0.0f, cell_x = origin.x;
		size_t last = std::min(items.size(), first + columns);
		for(size_t i = first; i < last; i++) row = std::max(row, outerSize(items[i]).y);
		for(size_t i = first; i < last; i++) {
			uint32_t column = uint32_t(i - first);
			place(items[i], Rect(cell_x, cell_x + widths[column], row_y, row_y + row), false);
			cell_x += widths[column] + object->spacing.x;
		}
		row_y += row + object->spacing.y;
	}
}

// The two halves of a split: the first takes the value's share of the room beside the handle (or
// the value itself when absolute); children past the second stand at their positions.
static void placeSplit(ControlObject *object, const Rect &rect) {
	std::vector<ControlObject *> items = laidOutChildren(object);
	float32_t length = object->vertical ? rect.top - rect.bottom : rect.right - rect.left;
	float32_t room = std::max(length - (items.size() >= 2 ? object->handle_size : 0.0f), 0.0f);
	float32_t first = object->absolute ? object->value : object->value * room;
	first = std::isnan(first) ? 0.0f : std::min(std::max(first, 0.0f), room);
	for(size_t i = 0; i < items.size(); i++) {
		if(i >= 2) {
			place(items[i], rect, true);
			continue;
		}
		float32_t begin = i == 0 ? 0.0f : first + object->handle_size, end = i == 0 ? first : length;
		if(object->vertical) place(items[i], Rect(rect.left, rect.right, rect.top - end, rect.top - begin), false);
		else place(items[i], Rect(rect.left + begin, rect.left + end, rect.bottom, rect.top), false);
	}
}

// Places a control in the box its parent gives it (free: the parent's rectangle, from which
// positions count), then its children.
static void place(ControlObject *object, const Rect &box, bool free) {
	Vector2f size = object->type == Control::TypeRoot ? Vector2f(box.right - box.left, box.top - box.bottom) : naturalSize(object);
	const Rect &m = object->margin;
	float32_t box_width = box.right - box.left - m.left - m.right, box_height = box.top - box.bottom - m.bottom - m.top;
	if(object->align & Control::AlignExpandX) size.x = std::max(size.x, box_width);
	if(object->align & Control::AlignExpandY) size.y = std::max(size.y, box_height);
	float32_t x = box.left + m.left, y = box.bottom + m.bottom;
	if(free) x += object->position.x, y += object->position.y;
	if(object->align & Control::AlignCenterX) x = box.left + m.left + (box_width - size.x) * 0.5f;
	else if(object->align & Control::AlignRight) x = box.right - m.right - size.x;
	else if(object->align & Control::AlignLeft) x = box.left + m.left;
	if(object->align & Control::AlignCenterY) y = box.bottom + m.bottom + (box_height - size.y) * 0.5f;
	else if(object->align & Control::AlignTop) y = box.top - m.top - size.y;
	else if(object->align & Control::AlignBottom) y = box.bottom + m.bottom;
	x += object->offset.x, y += object->offset.y;
	Rect rect(x, x + size.x, y, y + size.y);
	// several layouts of one update: changed at any of them
	if(object->laid_out && std::memcmp(&rect, &object->rect, sizeof(Rect)) != 0) object->was_updated = true;
	object->rect = rect;
	object->laid_out = true;
	object->was_enabled = object->enabled;
	if(hasColumns(object->type)) {
		placeColumns(object, rect);
	} else if(object->type == Control::TypeSplit) {
		placeSplit(object, rect);
	} else {
		for(ControlObject *item : laidOutChildren(object)) place(item, rect, true);
	}
}

static bool inside(const Rect &rect, const Vector2f &point) {
	return point.x >= rect.left && point.x < rect.right && point.y >= rect.bottom && point.y < rect.top;
}

// The enabled, not disabled control deepest under the point (later children lie on top); an area
// hides what it scrolled out of its rectangle.
static Control hitTest(const Control &control, const Vector2f &point) {
	const ControlObject *object = Access::get<ControlObject>(control);
	if(object == nullptr || !object->enabled || object->disabled) return Access::empty<Control>();
	if(object->type == Control::TypeArea && !inside(object->rect, point)) return Access::empty<Control>();
	for(size_t i = object->children.size(); i-- > 0;) {
		Control hit = hitTest(object->children[i], point);
		if(hit.isValidPtr()) return hit;
	}
	if(object->type != Control::TypeRoot && inside(object->rect, point)) return control;
	return Access::empty<Control>();
}

// The edges of a resizable dialog that the point is within the resize area of.
static Control::Align resizeEdges(const ControlObject *dialog, const Vector2f &point) {
	if(!dialog->resizable) return Control::AlignNone;
	const Rect &r = dialog->rect;
	float32_t area = dialog->resize_area;
	uint32_t align = Control::AlignNone;
	if(point.x < r.left + area) align |= Control::AlignLeft;
	else if(point.x >= r.right - area) align |= Control::AlignRight;
	if(point.y < r.bottom + area) align |= Control::AlignBottom;
	else if(point.y >= r.top - area) align |= Control::AlignTop;
	return Control::Align(align);
}

// A drag of the left button that pressed a dialog: resizes it at the edges the press was on, or
// moves it (inside the root's viewport when it is constrained). False when nothing moved.
static bool dragDialog(const ControlObject *root, ControlObject *dialog, Vector2f delta) {
	if(!std::isfinite(delta.x) || !std::isfinite(delta.y) || (delta.x == 0.0f && delta.y == 0.0f)) return false;
	const Rect &r = dialog->rect;
	uint32_t edges = dialog->resizable ? dialog->resize_align : Control::AlignNone;
	if(edges != Control::AlignNone) {
		float32_t width = r.right - r.left, height = r.top - r.bottom;
		if(edges & Control::AlignLeft) {
			delta.x = std::min(delta.x, width);
			dialog->position.x += delta.x, width -= delta.x;
		} else if(edges & Control::AlignRight) {
			width = std::max(width + delta.x, 0.0f);
		}
		if(edges & Control::AlignBottom) {
			delta.y = std::min(delta.y, height);
			dialog->position.y += delta.y, height -= delta.y;
		} else if(edges & Control::AlignTop) {
			height = std::max(height + delta.y, 0.0f);
		}
		dialog->size = Vector2f(width, height);
	} else {
		if(dialog->constrained) {
			const Viewport &v = root->viewport;
			delta.x = std::min(std::max(delta.x, v.x - r.left), v.x + v.width - r.right);
			delta.y = std::min(std::max(delta.y, v.y - r.bottom), v.y + v.height - r.top);
		}
		dialog->position.x += delta.x, dialog->position.y += delta.y;
	}
	markControlsChanged();
	return true;
}

// Calls the updated callback of every dialog whose rectangle changed.
static void updateDialogs(const Control &control) {
	ControlObject *object = Access::get<ControlObject>(control);
	if(object == nullptr) return;
	std::vector<Control> children = object->children;
	if(isControlKind(object->type, Control::TypeDialog)) {
		object->updated = std::memcmp(&object->rect, &object->last_rect, sizeof(Rect)) != 0;
		if(object->updated) {
			object->last_rect = object->rect;
			callBack(object->dialog_updated, kindOf<ControlDialog>(const_cast<Control &>(control), Control::TypeDialog));
		}
	}
	for(Control &child : children) updateDialogs(child);
}

// The mouse relative to the control's left and bottom.
static Vector2f localMouse(const ControlObject *control, const Vector2f &mouse) {
	return Vector2f(mouse.x - control->rect.left, mouse.y - control->rect.bottom);
}

// What a press, a release and a drag of the left button do to each kind.
static void pressControl(ControlRoot &root, Control &control, const Vector2f &mouse) {
	ControlObject *object = Access::get<ControlObject>(control);
	if(object == nullptr) return;
	Vector2f local = localMouse(object, mouse);
	object->pressed = true;
	Control::Type type = object->type;
	if(type == Control::TypeButton) callBack(object->button_pressed, kindOf<ControlButton>(control, Control::TypeButton), local.x, local.y);
	else if(isControlKind(type, Control::TypeRect)) {
		if(isControlKind(type, Control::TypeDialog)) object->mouse_position = local;
		if(object->callback) callBack(object->rect_pressed, kindOf<ControlRect>(control, Control::TypeRect), local.x, local.y);
	} else if(type == Control::TypeSlider) {
		ControlSlider slider = kindOf<ControlSlider>(control, Control::TypeSlider);
		callBack(object->slider_pressed, slider);
		sliderFromMouse(slider, mouse.x);
	} else if(type == Control::TypeScroll) {
		ControlScroll scroll = kindOf<ControlScroll>(control, Control::TypeScroll);
		float64_t span = std::max(object->rect.right - object->rect.left, 1.0f);
		float64_t target = (mouse.x - object->rect.left) / span * object->range;
		scrollBy(scroll, target - object->value);
	} else if(type == Control::TypeEdit) {
		root.setInputControl(control);
		object->clicked = true;
		callBack(object->edit_clicked, kindOf<ControlEdit>(control, Control::TypeEdit));
	} else if(type == Control::TypeTree) {
		ControlTree tree = kindOf<ControlTree>(control, Control::TypeTree);
		uint32_t item = tree.getItemAt(mouse.x, mouse.y);
		if(item == String::Maxu32) return;
		tree.setCurrentItem(item, tree.isSelectable(), false, true);
		callBack(object->tree_clicked, tree, item);
	} else if(type == Control::TypeCombo) {
		object->clicked = true;
		callBack(object->combo_clicked, kindOf<ControlCombo>(control, Control::TypeCombo));
	} else if(type == Control::TypeGroup) {
		if(object->foldable) object->expanded = !object->expanded;
		object->clicked = true;
		callBack(object->group_clicked, kindOf<ControlGroup>(control, Control::TypeGroup));
	}
}

static void releaseControl(Control &control, const Vector2f &mouse, bool over) {
	ControlObject *object = Access::get<ControlObject>(control);
	if(object == nullptr) return;
	Vector2f local = localMouse(object, mouse);
	object->released = true;
	object->clicked = over;
	Control::Type type = object->type;
	if(type == Control::TypeButton) {
		ControlButton button = kindOf<ControlButton>(control, Control::TypeButton);
		callBack(object->button_released, button, local.x, local.y);
		if(over && (object = Access::get<ControlObject>(control)) != nullptr) callBack(object->button_clicked, button);
	} else if(isControlKind(type, Control::TypeRect)) {
		if(!object->callback) return;
		ControlRect rect = kindOf<ControlRect>(control, Control::TypeRect);
		callBack(object->rect_released, rect, local.x, local.y);
		if(over && (object = Access::get<ControlObject>(control)) != nullptr) callBack(object->rect_clicked, rect);
	} else if(type == Control::TypeCheck) {
		if(over) kindOf<ControlCheck>(control, Control::TypeCheck).switchChecked(true);
	} else if(type == Control::TypeSlider) {
		ControlSlider slider = kindOf<ControlSlider>(control, Control::TypeSlider);
		callBack(object->slider_released, slider);
		if(over && (object = Access::get<ControlObject>(control)) != nullptr) callBack(object->slider_clicked, slider);
	} else if(type == Control::TypeScroll) {
		if(over) callBack(object->scroll_clicked, kindOf<ControlScroll>(control, Control::TypeScroll));
	}
}

// A second click (ButtonLeft2) and a right click.
static void clickControl(Control &control, bool right) {
	ControlObject *object = Access::get<ControlObject>(control);
	if(object == nullptr) return;
	Control::Type type = object->type;
	if(isControlKind(type, Control::TypeRect) && object->callback) callBack(right ? object->rect_clicked_right : object->rect_clicked2, kindOf<ControlRect>(control, Control::TypeRect));
	else if(type == Control::TypeSlider) callBack(right ? object->slider_clicked_right : object->slider_clicked2, kindOf<ControlSlider>(control, Control::TypeSlider));
	else if(type == Control::TypeTree) {
		ControlTree tree = kindOf<ControlTree>(control, Control::TypeTree);
		uint32_t item = tree.getCurrentItem();
		callBack(right ? object->tree_clicked_right : object->tree_clicked2, tree, item);
	}
}

// The nearest control that the wheel scrolls: a scroll bar, a slider or an area.
static void wheelControl(Control control, float32_t delta) {
	for(ControlObject *object = Access::get<ControlObject>(control); object != nullptr; object = Access::get<ControlObject>(object->parent)) {
		Control handle = Access::make<Control>(object);
		if(object->type == Control::TypeScroll) {
			ControlScroll scroll = kindOf<ControlScroll>(handle, Control::TypeScroll);
			scrollBy(scroll, -delta * (object->step > 0.0 ? object->step : 1.0));
			return;
		}
		if(object->type == Control::TypeSlider) {
			ControlSlider slider = kindOf<ControlSlider>(handle, Control::TypeSlider);
			float64_t step = object->step > 0.0 ? object->step : (object->max - object->min) / 100.0;
			slider.setValue(object->value + delta * step, true);
			return;
		}
		if(object->type == Control::TypeArea) {
			ControlScroll scroll = kindOf<ControlArea>(handle, Control::TypeArea).getVerticalScroll();
			scrollBy(scroll, -delta * object->steps[1]);
			object->values[1] = scroll.getValue();
			return;
		}
	}
}

// Clears the flags of the last update in the whole tree.
static void clearEvents(const Control &control) {
	ControlObject *object = Access::get<ControlObject>(control);
	if(object == nullptr) return;
	object->pressed = object->released = object->clicked = object->returned = object->was_updated = false;
	for(Control &child : object->children) clearEvents(child);
}

static void copyPaste(ControlRoot &root, bool copy) {
	ControlObject *object = Access::get<ControlObject>(root);
	if(object == nullptr) return;
	ControlEdit edit = kindOf<ControlEdit>(object->tracked[TrackedInput], Control::TypeEdit);
	if(copy) {
		String text = edit.getSelectionIndex() != String::Maxu32 ? edit.getSelectedText() : object->copy_text;
		object->copy_text = text;
		callBack(object->copy_callback, root, object->copy_text.get());
		return;
	}
	if(!object->paste_callback.empty()) object->paste_text = callBack(object->paste_callback, root);
	object = Access::get<ControlObject>(root);
	if(object == nullptr || !edit.isValidPtr()) return;
	std::vector<uint32_t> codes = decodeText(object->paste_text.get());
	for(uint32_t code : codes) edit.updateKeyboard(root, code, code);
}

// The control actions of the window script (Window.cpp), each done once, at the next update of
// a root that holds a control with its text: a click as a press and a release at its centre, or
// a slider's value with its changed callback.
namespace {
struct ScriptedControl {
	bool click;
	std::string text;
	float64_t value;
};
std::mutex scripted_mutex;
std::vector<ScriptedControl> scripted_controls;
} // namespace

void scriptControl(bool click, const char *text, float64_t value) {
	std::lock_guard<std::mutex> guard(scripted_mutex);
	scripted_controls.push_back({click, text, value});
}

static Control findText(const Control &control, const std::string &text) {
	const ControlObject *object = Access::get<ControlObject>(control);
	if(object == nullptr) return Access::empty<Control>();
	ControlText kind = kindOf<ControlText>(control, Control::TypeText);
	if(kind.isValidPtr() && text == kind.getText().get()) return control;
	for(const Control &child : std::vector<Control>(object->children)) {
		Control found = findText(child, text);
		if(found.isValidPtr()) return found;
	}
	return Access::empty<Control>();
}

static void playScripted(ControlRoot &root) {
	std::vector<ScriptedControl> actions;
	{
		std::lock_guard<std::mutex> guard(scripted_mutex);
		actions.swap(scripted_controls);
	}
	std::vector<ScriptedControl> left;
	for(ScriptedControl &action : actions) {
		Control control = findText(root, action.text);
		if(!control.isValidPtr()) {
			left.push_back(std::move(action));
		} else if(action.click) {
			const Rect &r = control.getRect();
			Vector2f center((r.left + r.right) * 0.5f, (r.bottom + r.top) * 0.5f);
			pressControl(root, control, center);
			releaseControl(control, center, true);
		} else {
			kindOf<ControlSlider>(control, Control::TypeSlider).setValue(action.value, true);
		}
	}
	std::lock_guard<std::mutex> guard(scripted_mutex);
	scripted_controls.insert(scripted_controls.begin(), std::make_move_iterator(left.begin()), std::make_move_iterator(left.end()));
}

bool ControlRoot::update(uint32_t scale, int32_t order) {
	Journal::record("ControlRoot::update(%u, %d)", scale, order);
	// a handle of its own keeps the root while callbacks run
	ControlRoot self = *this;
	ControlObject *object = Access::get<ControlObject>(self);
	if(object == nullptr) return false;
	uint64_t changes = controlChanges();
	clearEvents(self);
	layOut(object);
	for(Control &slot : object->tracked) {
		if(slot.isValidPtr() && slot.getRoot().getInternalPtr() != object) slot = Access::empty<Control>();
	}
	playScripted(self);

	Vector2f mouse = object->mouse, last_mouse = object->last_mouse;
	uint32_t buttons = object->buttons, last = object->last_buttons;
	object->last_buttons = object->buttons;
	object->last_mouse = mouse;
	Control hit = hitTest(self, mouse);
	object->tracked[TrackedMouse] = hit;
	// the edges of a dialog the mouse is over, kept while a press drags them
	ControlObject *hovered = Access::get<ControlObject>(hit);
	if(hovered != nullptr && isControlKind(hovered->type, TypeDialog) && !(last & ButtonLeft)) hovered->resize_align = resizeEdges(hovered, mouse);
	bool moved = false;
	if((buttons & ButtonLeft) && !(last & ButtonLeft) && hit.isValidPtr()) {
		object->tracked[TrackedCurrent] = hit;
		object->tracked[TrackedFocused] = hit;
		object->grab = true;
		pressControl(self, hit, mouse);
	} else if((buttons & ButtonLeft) && (object->tracked[TrackedCurrent].getType() == TypeSlider)) {
		ControlSlider slider = kindOf<ControlSlider>(object->tracked[TrackedCurrent], Control::TypeSlider);
		sliderFromMouse(slider, mouse.x);
	} else if((buttons & ButtonLeft) && object->grab && isControlKind(object->tracked[TrackedCurrent].getType(), TypeDialog)) {
		moved = dragDialog(object, Access::get<ControlObject>(object->tracked[TrackedCurrent]), mouse - last_mouse);
	}
	object = Access::get<ControlObject>(self);
	if(object == nullptr) return false;
	if(!(buttons & ButtonLeft) && (last & ButtonLeft)) {
		Control current = object->tracked[TrackedCurrent];
		object->tracked[TrackedCurrent] = Access::empty<Control>();
		object->grab = false;
		releaseControl(current, mouse, current.isValidPtr() && current.getInternalPtr() == hit.getInternalPtr());
	}
	if((object = Access::get<ControlObject>(self)) != nullptr && (buttons & ButtonLeft2) && !(last & ButtonLeft2) && hit.isValidPtr()) clickControl(hit, false);
	if((object = Access::get<ControlObject>(self)) != nullptr && (buttons & ButtonRight) && !(last & ButtonRight) && hit.isValidPtr()) clickControl(hit, true);

	if((object = Access::get<ControlObject>(self)) == nullptr) return false;
	float32_t wheel = object->axes[AxisY];
	for(float32_t &axis : object->axes) axis = 0.0f;
	if(wheel != 0.0f && hit.isValidPtr()) wheelControl(hit, wheel);

	if((object = Access::get<ControlObject>(self)) == nullptr) return false;
	std::vector<std::pair<uint32_t, uint32_t>> events = std::move(object->key_events);
	object->key_events.clear();
	for(const auto &event : events) {
		if((object = Access::get<ControlObject>(self)) == nullptr) return false;
		uint32_t key = event.first;
		if(key & CommandKey) {
			key &= ~CommandKey;
			copyPaste(self, key == 'c' || key == 'C');
			continue;
		}
		ControlEdit edit = kindOf<ControlEdit>(object->tracked[TrackedInput], Control::TypeEdit);
		if(edit.isValidPtr()) edit.updateKeyboard(self, key, event.second);
	}

	// a dragged dialog is laid out where it went; then the dialogs whose rectangle changed hear of it
	if((object = Access::get<ControlObject>(self)) == nullptr) return false;
	if(moved) layOut(object);
	updateDialogs(self);
	return controlChanges() != changes;
}

} // namespace Kalvoren
