/*
 * Keeps the state at the top of a tree of controls (canvas, viewport, style tables, mouse, keys
 * and tracked controls) and drives the tree once for each call of update(). Input setters only
 * store or queue what they are given; update() then clears the last event flags, lays the tree
 * out, plays scripted actions, and handles mouse, wheel and keys before it tells dialogs of new
 * rectangles. The order matters, because hit tests and presses read the rectangles that the layout
 * wrote. Callbacks can change the tree or the root, so the code holds handles across them and
 * looks parts up again afterwards.
 */
#include "source/interface/InterfaceObjects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace Kalvoren {

using Access = InterfaceAccess;

// update() reads this count at its start and at its end, and answers true when the two differ.
uint64_t controlChanges();
bool sliderFromMouse(ControlSlider &slider, float32_t x);
bool scrollBy(ControlScroll &scroll, float64_t delta);
bool insertCodes(ControlEdit &edit, const uint32_t *codes, size_t count);

KALVOREN_INTERFACE_DEFINE(ControlRoot, ControlObject, newControlObject(TypeRoot))

static SharedObject *controlOf(const Control &control, Control::Type type) {
	// Gives null for an empty control and for one of another kind, so the cast constructor below
	// never wraps an object that is not a root.
	const ControlObject *object = Access::get<ControlObject>(control);
	if(object == nullptr || !isControlKind(object->type, type)) return nullptr;
	return static_cast<SharedObject *>(control.getInternalPtr());
}

ControlRoot::ControlRoot(Control &control) : ControlRoot(controlOf(control, TypeRoot)) {
	Journal::record("ControlRoot::ControlRoot(Control %s)", control.getTypeName());
}

ControlRoot::ControlRoot(Canvas &canvas, bool blob) : ControlRoot(static_cast<SharedObject *>(newControlObject(TypeRoot))) {
	Journal::record("ControlRoot::ControlRoot(Canvas, %u)", uint32_t(blob));
	if(RootPart *root = partOf<RootPart>(*this)) {
		// The canvas has to be stored before joinRootCanvas() runs, since that call is given
		// nothing and can find the canvas only through the root.
		root->canvas = canvas;
		Access::get<ControlObject>(*this)->joinRootCanvas();
	}
}

// The part is null when the handle holds no root, so the code after this macro has to check it
// before use.
#define ROOT_OBJECT(CONST) CONST RootPart *root = partOf<RootPart>(*this)
// Reads through the handle's part or, without a root, through the defaults, so a getter on an
// empty handle still gives a usable value.
#define ROOT_GET(TYPE, NAME, EXPR) \
	TYPE ControlRoot::NAME() const { \
		const RootPart *root = &partOrDefaults<RootPart>(*this); \
		return TYPE(EXPR); \
	}
// The reference points into the root's part, or into the shared defaults for an empty handle. It
// shows later changes of the field and must not be kept longer than the root.
#define ROOT_REF(TYPE, NAME, FIELD) \
	const TYPE &ControlRoot::NAME() const { \
		ROOT_OBJECT(const); \
		return root != nullptr ? root->FIELD : partDefaults<RootPart>().FIELD; \
	}
// Stores the value without a range check; a handle with no root ignores the call. Setters that
// must check or derive something are written out by hand instead.
#define ROOT_SET(NAME, TYPE, FIELD) \
	void ControlRoot::NAME(TYPE value) { \
		if(RootPart *root = partOf<RootPart>(*this)) root->FIELD = value; \
	}

ROOT_REF(Viewport, getViewport, viewport)
ROOT_GET(String, getFontName, root->font_name)
ROOT_GET(uint32_t, getFontSize, root->font_style.size)
ROOT_GET(uint32_t, getFontScale, root->font_style.scale)
ROOT_REF(FontStyle, getFontStyle, font_style)
ROOT_GET(String, getTextureName, root->texture_name)
ROOT_GET(float32_t, getTextureWidth, root->texture_width)
ROOT_GET(float32_t, getTextureHeight, root->texture_height)
ROOT_SET(setGroupRadius, float32_t, group_radius)
ROOT_SET(setGroupColor, const Color &, group_color)
ROOT_GET(float32_t, getGroupRadius, root->group_radius)
ROOT_REF(Color, getGroupColor, group_color)
ROOT_SET(setPanelRadius, float32_t, panel_radius)
ROOT_SET(setPanelColor, const Color &, panel_color)
ROOT_GET(float32_t, getPanelRadius, root->panel_radius)
ROOT_REF(Color, getPanelColor, panel_color)
ROOT_SET(setCheckedColor, const Color &, checked_color)
ROOT_REF(Color, getCheckedColor, checked_color)
ROOT_SET(setSplitSize, float32_t, split_size)
ROOT_GET(float32_t, getSplitSize, root->split_size)
ROOT_REF(Vector2f, getMouse, mouse)
ROOT_GET(Control::Button, getMouseButtons, root->buttons)
ROOT_GET(float32_t, getMouseX, root->mouse.x)
ROOT_GET(float32_t, getMouseY, root->mouse.y)
ROOT_GET(Control::Align, getMouseAlign, root->mouse_align)
ROOT_GET(bool, getControlGrab, root->grab)
ROOT_SET(setOverlayOrder, int32_t, overlay_order)
ROOT_GET(int32_t, getOverlayOrder, root->overlay_order)
ROOT_GET(String, getPasteText, root->paste_text)
ROOT_SET(setCopyCallback, const CopyCallback &, copy_callback)
ROOT_SET(setPasteCallback, const PasteCallback &, paste_callback)
ROOT_SET(setCopyText, const String &, copy_text)

void ControlRoot::setViewport(const Viewport &viewport) {
	Journal::record("ControlRoot::setViewport(%.9g %.9g %.9g %.9g)", viewport.x, viewport.y, viewport.width, viewport.height);
	// Only the stored rectangle changes here. Controls keep their old rectangles until layOut()
	// reads the viewport in the next update.
	if(RootPart *root = partOf<RootPart>(*this)) root->viewport = viewport;
}
void ControlRoot::setViewport(uint32_t width, uint32_t height) { setViewport(Viewport(0.0f, 0.0f, float32_t(width), float32_t(height))); }
void ControlRoot::setViewport(float32_t width, float32_t height) { setViewport(Viewport(0.0f, 0.0f, width, height)); }
void ControlRoot::setCopyText(const char *text) { setCopyText(String(text)); }
void ControlRoot::setFontName(const char *name) { setFontName(String(name)); }
ROOT_SET(setFontName, const String &, font_name)

bool ControlRoot::setFontStyle(const FontStyle &style, bool update) {
	ROOT_OBJECT();
	if(root == nullptr) return false;
	// A refused style leaves the previous one whole. Zero is refused as well as anything above the
	// canvas text limits, so a size equal to MaxFontSize still passes.
	if(style.size == 0 || style.size > CanvasText::MaxFontSize || style.scale == 0 || style.scale > CanvasText::MaxFontScale) {
		graphicsError("ControlRoot::setFontStyle(): invalid size %u or scale %u", style.size, style.scale);
		return false;
	}
	root->font_style = style;
	markControlsChanged();
	return true;
}

bool ControlRoot::setFontSize(uint32_t size, bool update) {
	// Changes one field of a copy and hands over the whole style, so the range check stays in one
	// place and a bad size does not disturb the scale.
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
	if(root == nullptr) return false;
	const char *key = name != nullptr ? name : "";
	// The name is switched only after the canvas took the font, so a failed call leaves the root
	// with the font it had.
	if(!root->canvas.addFont(key, blob, num_rows)) return false;
	root->font_name = key;
	return true;
}

// The texture of the style: by name from the canvas, its size as given or, for 0, the size of the
// canvas's texture of that name.
static bool setStyleTexture(RootPart *root, const char *name, uint32_t width, uint32_t height, float32_t border) {
	// A null name is refused before anything is stored, so texture name, size and border change
	// together or not at all.
	if(root == nullptr || name == nullptr) return false;
	if(const CanvasObject *canvas = Access::get<CanvasObject>(root->canvas); canvas != nullptr && (width == 0 || height == 0)) {
		// Only a dimension given as 0 is filled in: width 64 and height 0 with an image of 128 by
		// 32 give 64 by 32. A name that the canvas does not know leaves the 0 as it is.
		auto it = canvas->textures.find(name);
		if(it != canvas->textures.end()) {
			const CanvasData::TextureEntry &entry = it->second;
			// A loaded image is asked first, and the texture's own size counts only without one.
			if(width == 0) width = entry.image.isLoaded() ? entry.image.getWidth() : entry.texture.getWidth();
			if(height == 0) height = entry.image.isLoaded() ? entry.image.getHeight() : entry.texture.getHeight();
		}
	}
	root->texture_name = name;
	root->texture_width = float32_t(width), root->texture_height = float32_t(height), root->texture_border = border;
	return true;
}

bool ControlRoot::setTextureName(const char *name, uint32_t width, uint32_t height, float32_t border) {
	Journal::record("ControlRoot::setTextureName(%s, %u, %u, %g)", journalText(name), width, height, border);
	return setStyleTexture(partOf<RootPart>(*this), name, width, height, border);
}

bool ControlRoot::setTextureName(const String &name, uint32_t width, uint32_t height, float32_t border) {
	Journal::record("ControlRoot::setTextureName(String %s, %u, %u, %g)", name.get(), width, height, border);
	return setStyleTexture(partOf<RootPart>(*this), name.get(), width, height, border);
}

bool ControlRoot::setTextureBlob(const uint8_t (*blob)[256], const char *name, uint32_t width, uint32_t height, float32_t border, uint32_t num_rows) {
	Journal::record("ControlRoot::setTextureBlob(blob, %s, %u, %u, %g, %u)", journalText(name), width, height, border, num_rows);
	ROOT_OBJECT();
	const char *key = name != nullptr ? name : "";
	// The texture has to be in the canvas before setStyleTexture() runs, because a width or height
	// of 0 is looked up there by the same key.
	if(root == nullptr || !root->canvas.addTexture(key, blob, num_rows)) return false;
	return setStyleTexture(root, key, width, height, border);
}

// The style tables: a type, state or mesh out of range is ignored (a log line) or gives the default.
static bool styleIndex(const char *func, uint32_t first, uint32_t count, uint32_t state = 0) {
	// The second check runs only when the first passed, so one call reports one bad index at most.
	// Callers that have no state leave it at 0, which is in range.
	return checkEnum(func, first, count) && checkEnum(func, state, Control::NumStates);
}

void ControlRoot::setTextColor(Type type, State state, const Color &color) {
	ROOT_OBJECT();
	if(root != nullptr && styleIndex("ControlRoot::setTextColor()", type, NumTypes, state)) root->text_colors[type][state] = color;
}
void ControlRoot::setTextOffset(Type type, State state, const Vector3f &offset) {
	ROOT_OBJECT();
	if(root != nullptr && styleIndex("ControlRoot::setTextOffset()", type, NumTypes, state)) root->text_offsets[type][state] = offset;
}
const Color &ControlRoot::getTextColor(Type type, State state) const {
	ROOT_OBJECT(const);
	// Reading out of range is quiet, unlike setting, and gives the first entry of the defaults.
	// The indices are tested before the table is touched.
	return root != nullptr && type < NumTypes && state < NumStates ? root->text_colors[type][state] : partDefaults<RootPart>().text_colors[0][0];
}
const Vector3f &ControlRoot::getTextOffset(Type type, State state) const {
	ROOT_OBJECT(const);
	return root != nullptr && type < NumTypes && state < NumStates ? root->text_offsets[type][state] : Vector3f::zero;
}
void ControlRoot::setMeshColor(Mesh mesh, State state, const Color &color) {
	ROOT_OBJECT();
	if(root != nullptr && styleIndex("ControlRoot::setMeshColor()", mesh, NumMeshes, state)) root->mesh_colors[mesh][state] = color;
}
uint32_t ControlRoot::getMeshColor(Mesh mesh, State state) const {
	ROOT_OBJECT(const);
	// The table keeps full colors; the packing to eight bits a channel happens on each read, so
	// the result can be coarser than what setMeshColor() was given.
	if(root == nullptr || mesh >= NumMeshes || state >= NumStates) return partDefaults<RootPart>().mesh_colors[0][0].getRGBAu8();
	return root->mesh_colors[mesh][state].getRGBAu8();
}

static void setMeshGeometry(RootPart *root, uint32_t mesh, const Rect &grid, const Vector2f &border) {
	root->mesh_grids[mesh] = grid;
	// Rect takes left, right, bottom, top, so border.x serves both sides and border.y bottom and
	// top: a border of (4, 2) gives margins 4, 4, 2, 2.
	root->mesh_margins[mesh] = Rect(border.x, border.x, border.y, border.y);
}

void ControlRoot::setMeshRegion(Mesh mesh, const Rect &grid, const Rect &region, const Vector2f &border) {
	ROOT_OBJECT();
	if(root == nullptr || !styleIndex("ControlRoot::setMeshRegion()", mesh, NumMeshes)) return;
	setMeshGeometry(root, mesh, grid, border);
	// One region serves all states, StateUnknown included, so the mesh looks the same in each
	// state but for its color.
	for(Rect &item : root->mesh_regions[mesh]) item = region;
}

void ControlRoot::setMeshRegions(Mesh mesh, const Rect &grid, const Rect &regions, const Vector2f &border) {
	ROOT_OBJECT();
	if(root == nullptr || !styleIndex("ControlRoot::setMeshRegions()", mesh, NumMeshes)) return;
	setMeshGeometry(root, mesh, grid, border);
	// The region is a strip of NumStates - 1 equal parts from left to right, with StateNormal
	// first. With parts 0.25 wide and a left edge of 0, the state after StateNormal gets 0.25 to
	// 0.5.
	float32_t width = (regions.right - regions.left) / float32_t(NumStates - 1);
	for(uint32_t state = StateNormal; state < NumStates; state++) {
		float32_t left = regions.left + width * float32_t(state - StateNormal);
		root->mesh_regions[mesh][state] = Rect(left, left + width, regions.bottom, regions.top);
	}
	// StateUnknown has no part in the strip, so it borrows the normal one. This must come after
	// the loop that fills StateNormal.
	root->mesh_regions[mesh][StateUnknown] = root->mesh_regions[mesh][StateNormal];
}

// A mesh out of range or an empty handle gives the entry of mesh 0 in the defaults, never an entry
// of this root.
#define ROOT_MESH_REF(NAME, FIELD) \
	const Rect &ControlRoot::NAME(Mesh mesh) const { \
		ROOT_OBJECT(const); \
		return root != nullptr && mesh < NumMeshes ? root->FIELD[mesh] : partDefaults<RootPart>().FIELD[0]; \
	}
ROOT_MESH_REF(getMeshGrid, mesh_grids)
ROOT_MESH_REF(getMeshMargin, mesh_margins)
const Rect &ControlRoot::getMeshRegion(Mesh mesh, State state) const {
	ROOT_OBJECT(const);
	return root != nullptr && mesh < NumMeshes && state < NumStates ? root->mesh_regions[mesh][state] : partDefaults<RootPart>().mesh_regions[0][0];
}

void ControlRoot::setMouse(float32_t x, float32_t y, Button buttons) {
	Journal::record("ControlRoot::setMouse(%.9g, %.9g, %u)", x, y, uint32_t(buttons));
	ROOT_OBJECT();
	if(root == nullptr) return;
	root->mouse = Vector2f(x, y);
	// The position is kept even when the buttons are refused, and the old buttons then stay.
	// update() compares the buttons with those of its last run, so a press and release between two
	// updates leave no trace.
	if(checkFlags("ControlRoot::setMouse()", buttons, (1u << NumButtons) - 1)) root->buttons = buttons;
}
void ControlRoot::setMouse(int32_t x, int32_t y, Button buttons) { setMouse(float32_t(x), float32_t(y), buttons); }

void ControlRoot::setMouseAxis(Axis axis, float32_t delta) {
	ROOT_OBJECT();
	// Movement adds up until update() uses it and sets the axes back to 0: two steps of 1 before
	// one update scroll like a single step of 2.
	if(root != nullptr && checkEnum("ControlRoot::setMouseAxis()", axis, NumAxes)) root->axes[axis] += delta;
}

void ControlRoot::setMouseAlign(Align align, bool clear) {
	ROOT_OBJECT();
	if(root == nullptr || !checkFlags("ControlRoot::setMouseAlign()", align, (1u << NumAligns) - 1)) return;
	// With clear the flags are replaced; without it the new ones join those already set, so left
	// followed by top gives both.
	root->mouse_align = clear ? align : Align(root->mouse_align | align);
}

// Marks a key event that was pressed with Ctrl held.
static constexpr uint32_t CommandKey = 1u << 31;

bool ControlRoot::setKeyboardKey(uint32_t key, uint32_t code, bool value) {
	ROOT_OBJECT();
	// The range check guards the write into the key table and also keeps a caller's key from
	// carrying the CommandKey bit.
	if(root == nullptr || !checkEnum("ControlRoot::setKeyboardKey()", key, NumKeys)) return false;
	root->keys[key] = value;
	// a copy or a paste is what the keys are when the key goes down, not at the update
	bool command = root->keys[KeyCtrl] && (key == 'c' || key == 'C' || key == 'v' || key == 'V');
	// Only key-down calls are queued; a release just changes the table. Calling again with true
	// for a held key queues another event, which works as key repeat.
	if(value) root->key_events.emplace_back(command ? (key | CommandKey) : key, code);
	return true;
}

bool ControlRoot::getKeyboardKey(uint32_t key, bool clear) {
	ROOT_OBJECT();
	if(root == nullptr || key >= NumKeys) return false;
	bool ret = root->keys[key];
	// Clearing makes the key read as pressed once. An event that is already queued for it stays
	// and still reaches the edit at the next update.
	if(clear) root->keys[key] = false;
	return ret;
}

// The five tracked slots: current, focused, mouse, input, modal.
enum Tracked : uint32_t { TrackedCurrent = 0, TrackedFocused, TrackedMouse, TrackedInput, TrackedModal };

// Writes three methods for one slot. The is-method tells whether the slot holds a control at all;
// it does not compare it with one.
#define ROOT_TRACKED(NAME, SLOT) \
	void ControlRoot::clear##NAME##Control() { \
		if(RootPart *root = partOf<RootPart>(*this)) root->tracked[SLOT] = Access::empty<Control>(); \
	} \
	Control ControlRoot::get##NAME##Control() const { \
		ROOT_OBJECT(const); \
		return root != nullptr ? Access::share<Control>(root->tracked[SLOT]) : Access::empty<Control>(); \
	} \
	bool ControlRoot::is##NAME##Control() const { \
		ROOT_OBJECT(const); \
		return root != nullptr && root->tracked[SLOT].isValidPtr(); \
	}
// A slot keeps its control alive, but not a root: roots that held each other would never go.
static Control trackedHandle(const Control &control) {
	// Every setter of a slot goes through here, so a root stored in a slot is held weakly and can
	// still be destroyed, while other kinds are shared.
	ControlObject *object = Access::get<ControlObject>(control);
	if(object != nullptr && object->type == Control::TypeRoot) return Access::weak<Control>(object);
	return Access::share<Control>(control);
}

#define ROOT_TRACKED_SET(NAME, SLOT) \
	void ControlRoot::set##NAME##Control(Control control) { \
		if(RootPart *root = partOf<RootPart>(*this)) root->tracked[SLOT] = trackedHandle(control); \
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
	if(root == nullptr) return;
	root->tracked[TrackedCurrent] = trackedHandle(control);
	// Grab needs a control to hold, so passing an empty control ends the grab whatever the flag
	// says.
	root->grab = grab && control.isValidPtr();
}

// The walks of a tree keep lists of their own instead of recursing, so a tree of any depth can be
// walked; what they call must leave the tree as it is.

// Visits the control and every control below it, each before its children and children in order,
// until visit answers true: the control it answered true for, else null.
template <class Visit> ControlObject *walkDown(ControlObject *top, Visit visit) {
	std::vector<ControlObject *> pending(1, top);
	while(!pending.empty()) {
		ControlObject *object = pending.back();
		pending.pop_back();
		if(visit(object)) return object;
		// Children are pushed last to first because the list is taken from its end. With children
		// A and B, A is popped next and its whole branch is visited before B.
		for(size_t i = object->children.size(); i-- > 0;) {
			if(ControlObject *child = Access::get<ControlObject>(object->children[i])) pending.push_back(child);
		}
	}
	return nullptr;
}

// Goes into the control and the controls below it that enter lets in, later children first, and
// leaves each once the controls below it are done, until leave answers true: the control it
// answered true for, else null. The list holds one entry a level.
template <class Enter, class Leave> ControlObject *walkUp(ControlObject *top, Enter enter, Leave leave) {
	struct Level {
		// The field left counts the children not yet tried, from the end of the list down, and so
		// also serves as the index of the next one.
		ControlObject *object;
		size_t left;
	};
	std::vector<Level> levels;
	// A top that enter turns away ends the walk at once: nothing is left and the result is null.
	if(enter(top)) levels.push_back({top, top->children.size()});
	while(!levels.empty()) {
		Level &level = levels.back();
		if(level.left > 0) {
			ControlObject *child = Access::get<ControlObject>(level.object->children[--level.left]);
			// Adding a level can move the vector's storage and make the reference to the current
			// level invalid, so the loop has to start over without touching it again.
			if(child != nullptr && enter(child)) levels.push_back({child, child->children.size()});
			continue;
		}
		// The pointer is copied out first, because removing the level ends the life of what the
		// reference names.
		ControlObject *object = level.object;
		levels.pop_back();
		if(leave(object)) return object;
	}
	return nullptr;
}

// Layout: the natural size of every control, from the leaves up, then the place of each in what
// its parent gives it, from the root down.

// A child's natural size with its margin.
static Vector2f outerSize(const ControlObject *item) {
	// Parents reckon with this size and place() takes the margin off again, so both have to treat
	// it alike: 100 by 20 with margins of 5 all round takes 110 by 30.
	return Vector2f(item->natural.x + item->margin.left + item->margin.right, item->natural.y + item->margin.bottom + item->margin.top);
}

// The enabled children that a layout places.
static std::vector<ControlObject *> laidOutChildren(const ControlObject *object) {
	// Controls that are not enabled take no room. The test has to match the one layOut() uses for
	// measuring, or a parent would read a natural size that this layout did not compute.
	std::vector<ControlObject *> items;
	for(const Control &child : object->children) {
		ControlObject *item = Access::get<ControlObject>(child);
		if(item != nullptr && item->enabled) items.push_back(item);
	}
	return items;
}

// Two columns with spacing (4, 2) and children of 10 by 5, 20 by 8 and 30 by 6 give column widths
// 30 and 20 and rows 8 and 6 high, so the content is 30 + 4 + 20 = 54 by 8 + 2 + 6 = 16.
static Vector2f columnsContent(const ControlObject *object, const ColumnsPart *part) {
	// Zero columns count as one, since the column index is found by a division by this number.
	uint32_t columns = std::max(part->columns, 1u);
	std::vector<float32_t> widths(columns, 0.0f);
	float32_t height = 0.0f, row = 0.0f;
	uint32_t index = 0;
	for(const ControlObject *item : laidOutChildren(object)) {
		Vector2f size = outerSize(item);
		uint32_t column = index % columns;
		widths[column] = std::max(widths[column], size.x);
		row = std::max(row, size.y);
		// A full row is added when its last column is reached. Spacing goes in only once there is
		// height below it, so the first row gets none.
		if(column + 1 == columns) height += row + (height > 0.0f ? part->spacing.y : 0.0f), row = 0.0f;
		index++;
	}
	// A last row that is not full has not been added by the loop.
	if(row > 0.0f) height += row + (height > 0.0f ? part->spacing.y : 0.0f);
	Vector2f content(0.0f, height);
	// Columns without a child still bring their spacing: three columns with one child 10 wide and
	// spacing 4 measure 18.
	for(uint32_t i = 0; i < columns; i++) content.x += widths[i] + (i > 0 ? part->spacing.x : 0.0f);
	return content;
}

// A split's two first children side by side (above each other when vertical), the handle between.
static Vector2f splitContent(const ControlObject *object, const SplitPart *part) {
	std::vector<ControlObject *> items = laidOutChildren(object);
	items.resize(std::min<size_t>(items.size(), 2));
	// The handle takes room only between two children. Side by side, children of 50 by 20 and 30
	// by 40 with a handle of 6 need 86 by 40.
	float32_t along = items.size() == 2 ? part->handle_size : 0.0f, across = 0.0f;
	for(const ControlObject *item : items) {
		Vector2f size = outerSize(item);
		along += part->vertical ? size.y : size.x;
		across = std::max(across, part->vertical ? size.x : size.y);
	}
	return part->vertical ? Vector2f(across, along) : Vector2f(along, across);
}

// Children at their positions.
static Vector2f freeContent(const ControlObject *object) {
	Vector2f content = Vector2f::zero;
	for(const ControlObject *item : laidOutChildren(object)) {
		Vector2f size = outerSize(item);
		// The extent is measured from 0, so a child at 10 that is 30 wide needs 40, while one
		// placed at a negative position does not enlarge the parent to the left.
		content.x = std::max(content.x, item->position.x + item->offset.x + size.x);
		content.y = std::max(content.y, item->position.y + item->offset.y + size.y);
	}
	return content;
}

// The natural size of a control whose children's are known.
static Vector2f measure(ControlObject *object) {
	Vector2f content = Vector2f::zero;
	if(ColumnsPart *columns = partOf<ColumnsPart>(object)) {
		// The content size is kept in the part besides being used here, because scrollArea() later
		// takes it as the range of the area.
		content = columns->controls_size = columnsContent(object, columns);
	} else if(SplitPart *split = partOf<SplitPart>(object)) {
		content = split->controls_size = splitContent(object, split);
	} else if(const TextPart *part = partOf<TextPart>(object)) {
		if(const ElementObject *text = Access::get<ElementObject>(part->canvas_text)) {
			FontObject fixed;
			// The text is measured with its own element's font style, so the size follows the text
			// control and not the style held by the root.
			Rect rect = fixed.getRect(Vector3f::zero, text->font_style, decodeText(text->text.get()));
			content = Vector2f(rect.right - rect.left, rect.top - rect.bottom);
		}
	} else if(object->type != Control::TypeRoot) {
		// A root needs no content size, since place() gives it the size of the viewport.
		content = freeContent(object);
	}
	// an area of a size shows part of its content and scrolls over the rest
	if(object->type == Control::TypeArea) {
		// Each axis is decided on its own: an area of size 200 by 0 around content of 300 by 500
		// becomes 200 by 500 and scrolls sideways only.
		return Vector2f(object->size.x > 0.0f ? object->size.x : content.x, object->size.y > 0.0f ? object->size.y : content.y);
	}
	// For other kinds the given size is a minimum: 100 by 20 with content of 150 by 10 becomes 150
	// by 20.
	return Vector2f(std::max(object->size.x, content.x), std::max(object->size.y, content.y));
}

// A control and the box its parent gives it (free: the parent's rectangle, from which positions
// count).
struct Placement {
	ControlObject *object;
	Rect box;
	bool free;
};

// What an area shows of its content: the frame is its rectangle, the range its content; the values
// stay inside and move the content, and the scroll bars follow.
static Vector2f scrollArea(AreaPart *area, const ColumnsPart *columns, const Rect &rect) {
	float64_t frames[2] = {rect.right - rect.left, rect.top - rect.bottom};
	float64_t ranges[2] = {columns->controls_size.x, columns->controls_size.y};
	for(uint32_t i = 0; i < 2; i++) {
		area->frames[i] = frames[i];
		area->ranges[i] = ranges[i];
		// The largest value is range less frame, but not below 0. With a range of 500 and a frame
		// of 200, a value of 350 becomes 300; content smaller than the frame stays at 0.
		area->values[i] = std::min(std::max(area->values[i], 0.0), std::max(ranges[i] - frames[i], 0.0));
		ControlScroll &scroll = area->scrolls[i];
		scroll.setRange(ranges[i]);
		scroll.setFrame(frames[i]);
		// The area's own values lead and overwrite the bars at each layout, which is why
		// wheelControl() copies a bar's new value back into the area.
		scroll.setValue(area->values[i]);
	}
	area->view_rect = rect;
	area->controls_offset = Vector2f(-float32_t(area->values[0]), -float32_t(area->values[1]));
	return area->controls_offset;
}

// The rows of a control with columns, from its bottom, each child at its natural size.
static void placeColumns(ControlObject *object, ColumnsPart *part, const Rect &rect, std::vector<Placement> &pending) {
	Vector2f origin(rect.left, rect.bottom);
	// A scrolled area shifts only the starting point of its rows. The cells keep their sizes and
	// may lie outside the area's rectangle, where hitTest() ignores them.
	if(AreaPart *area = partOf<AreaPart>(object)) origin += scrollArea(area, part, rect);
	uint32_t columns = std::max(part->columns, 1u);
	std::vector<float32_t> widths(columns, 0.0f);
	std::vector<ControlObject *> items = laidOutChildren(object);
	// The widths are worked out again from the children, as the part keeps only their total. All
	// rows share them, so columns line up from row to row.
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
			// The box is the whole cell, the width of the column by the height of the row; place()
			// aligns the child inside it. With widths 30 and 20 and spacing 4, the second cell
			// starts 34 from the origin.
			pending.push_back({items[i], Rect(cell_x, cell_x + widths[column], row_y, row_y + row), false});
			cell_x += widths[column] + part->spacing.x;
		}
		row_y += row + part->spacing.y;
	}
}

// The two halves of a split: the first takes the value's share of the room beside the handle (or
// the value itself when absolute); children past the second stand at their positions.
static void placeSplit(ControlObject *object, const SplitPart *part, const Rect &rect, std::vector<Placement> &pending) {
	std::vector<ControlObject *> items = laidOutChildren(object);
	float32_t length = part->vertical ? rect.top - rect.bottom : rect.right - rect.left;
	float32_t room = std::max(length - (items.size() >= 2 ? part->handle_size : 0.0f), 0.0f);
	// With a length of 206, a handle of 6 and a value of 0.25, the room is 200, the first child
	// gets 0 to 50 and the second 56 to 206. An absolute value of 50 gives the same.
	float32_t first = part->absolute ? float32_t(part->value) : float32_t(part->value) * room;
	// NaN has to be caught by itself, because the comparisons in min and max would let it through
	// into the rectangles.
	first = std::isnan(first) ? 0.0f : std::min(std::max(first, 0.0f), room);
	for(size_t i = 0; i < items.size(); i++) {
		if(i >= 2) {
			pending.push_back({items[i], rect, true});
			continue;
		}
		float32_t begin = i == 0 ? 0.0f : first + part->handle_size, end = i == 0 ? first : length;
		// A vertical split counts from the top down while y grows upward, so the first child is
		// the upper one and begin and end change places.
		if(part->vertical) pending.push_back({items[i], Rect(rect.left, rect.right, rect.top - end, rect.top - begin), false});
		else pending.push_back({items[i], Rect(rect.left + begin, rect.left + end, rect.bottom, rect.top), false});
	}
}

// Places a control in the box its parent gives it; its children's places go to the list.
static void place(const Placement &placement, std::vector<Placement> &pending) {
	ControlObject *object = placement.object;
	const Rect &box = placement.box;
	// The root takes the full box, which is the viewport; other controls start from the size
	// measured in the first pass.
	Vector2f size = object->type == Control::TypeRoot ? Vector2f(box.right - box.left, box.top - box.bottom) : object->natural;
	const Rect &m = object->margin;
	float32_t box_width = box.right - box.left - m.left - m.right, box_height = box.top - box.bottom - m.bottom - m.top;
	// Expanding can only enlarge. A control bigger than its box keeps its natural size and reaches
	// past the edge.
	if(object->align & Control::AlignExpandX) size.x = std::max(size.x, box_width);
	if(object->align & Control::AlignExpandY) size.y = std::max(size.y, box_height);
	float32_t x = box.left + m.left, y = box.bottom + m.bottom;
	// The position counts only for free children, and an alignment on the same axis replaces it
	// below.
	if(placement.free) x += object->position.x, y += object->position.y;
	// In a box from 0 to 100 with margins of 5, a control 20 wide is centered at 5 + (90 - 20) *
	// 0.5 = 40; aligned right, it starts at 75. Centering is tested first and wins over an edge.
	if(object->align & Control::AlignCenterX) x = box.left + m.left + (box_width - size.x) * 0.5f;
	else if(object->align & Control::AlignRight) x = box.right - m.right - size.x;
	else if(object->align & Control::AlignLeft) x = box.left + m.left;
	if(object->align & Control::AlignCenterY) y = box.bottom + m.bottom + (box_height - size.y) * 0.5f;
	else if(object->align & Control::AlignTop) y = box.top - m.top - size.y;
	else if(object->align & Control::AlignBottom) y = box.bottom + m.bottom;
	// The offset is added after alignment, so it also moves aligned controls.
	x += object->offset.x, y += object->offset.y;
	Rect rect(x, x + size.x, y, y + size.y);
	// several layouts of one update: changed at any of them
	if(object->laid_out && std::memcmp(&rect, &object->rect, sizeof(Rect)) != 0) object->was_updated = true;
	object->rect = rect;
	object->laid_out = true;
	object->was_enabled = object->enabled;
	if(ColumnsPart *columns = partOf<ColumnsPart>(object)) {
		placeColumns(object, columns, rect, pending);
	} else if(const SplitPart *split = partOf<SplitPart>(object)) {
		placeSplit(object, split, rect, pending);
	} else {
		// The children's boxes are final when they are pushed, so the order in which the list is
		// worked off does not change the result.
		for(ControlObject *item : laidOutChildren(object)) pending.push_back({item, rect, true});
	}
}

// The whole tree, in the root's viewport: what a layout places is the root and, below it, every
// enabled child of a control it places.
static void layOut(ControlObject *root, const RootPart *part) {
	// Measuring has to be finished for the children before their parent is measured, hence the
	// upward walk. The root is measured even when it is not enabled; below it, a control that is
	// not enabled hides its whole branch.
	walkUp(root, [root](const ControlObject *object) { return object == root || object->enabled; },
		[](ControlObject *object) {
			object->natural = measure(object);
			return false;
		});
	const Viewport &v = part->viewport;
	std::vector<Placement> pending(1, Placement{root, Rect(v.x, v.x + v.width, v.y, v.y + v.height), false});
	while(!pending.empty()) {
		Placement next = pending.back();
		pending.pop_back();
		place(next, pending);
	}
}

static bool inside(const Rect &rect, const Vector2f &point) {
	// Left and bottom belong to the rectangle, right and top do not, so a point on the border of
	// two touching controls is inside just one of them.
	return point.x >= rect.left && point.x < rect.right && point.y >= rect.bottom && point.y < rect.top;
}

// The enabled, not disabled control deepest under the point (later children lie on top, and a
// control under its children); an area hides what it scrolled out of its rectangle.
static Control hitTest(ControlObject *root, const Vector2f &point) {
	ControlObject *hit = walkUp(root,
		[&point](const ControlObject *object) {
			// A control turned away here takes its whole branch out of the test. Other kinds than
			// an area are entered even when the point is outside them, because their children may
			// stand beyond their rectangle.
			return object->enabled && !object->disabled && (object->type != Control::TypeArea || inside(object->rect, point));
		},
		[root, &point](const ControlObject *object) { return object != root && inside(object->rect, point); });
	return hit != nullptr ? Access::make<Control>(hit) : Access::empty<Control>();
}

// The edges of a resizable dialog that the point is within the resize area of.
static Control::Align resizeEdges(const ControlObject *object, const DialogPart *dialog, const Vector2f &point) {
	if(!dialog->resizable) return Control::AlignNone;
	const Rect &r = object->rect;
	float32_t area = dialog->resize_area;
	uint32_t align = Control::AlignNone;
	// With an area of 8 and a dialog from 100 to 300, x below 108 is the left edge and x from 292
	// the right. Both axes can match, which makes a corner; on a dialog narrower than both strips,
	// left wins.
	if(point.x < r.left + area) align |= Control::AlignLeft;
	else if(point.x >= r.right - area) align |= Control::AlignRight;
	if(point.y < r.bottom + area) align |= Control::AlignBottom;
	else if(point.y >= r.top - area) align |= Control::AlignTop;
	return Control::Align(align);
}

// A drag of the left button that pressed a dialog: resizes it at the edges the press was on, or
// moves it (inside the root's viewport when it is constrained). False when nothing moved.
static bool dragDialog(const RootPart *root, ControlObject *object, Vector2f delta) {
	const DialogPart *dialog = partOf<DialogPart>(object);
	// A movement that is not finite would spoil position and size for good, and a zero one would
	// report a change that did not happen.
	if(dialog == nullptr || !std::isfinite(delta.x) || !std::isfinite(delta.y) || (delta.x == 0.0f && delta.y == 0.0f)) return false;
	const Rect &r = object->rect;
	uint32_t edges = dialog->resizable ? dialog->resize_align : Control::AlignNone;
	if(edges != Control::AlignNone) {
		float32_t width = r.right - r.left, height = r.top - r.bottom;
		if(edges & Control::AlignLeft) {
			// The left edge moves while the right one stays, so position and width change by the
			// same amount. Dragging a width of 200 by 250 is cut to 200, which leaves width 0 and
			// not a dialog turned inside out.
			delta.x = std::min(delta.x, width);
			object->position.x += delta.x, width -= delta.x;
		} else if(edges & Control::AlignRight) {
			width = std::max(width + delta.x, 0.0f);
		}
		if(edges & Control::AlignBottom) {
			delta.y = std::min(delta.y, height);
			object->position.y += delta.y, height -= delta.y;
		} else if(edges & Control::AlignTop) {
			height = std::max(height + delta.y, 0.0f);
		}
		// Both axes are written even when one edge is dragged, so the dialog keeps its present
		// rectangle's size as its own from then on.
		object->size = Vector2f(width, height);
	} else {
		if(dialog->constrained) {
			const Viewport &v = root->viewport;
			// Movement is cut to the gap that is left: in a viewport up to 800, a dialog whose
			// right edge is at 790 moves 10 when dragged by 50. For a dialog wider than the
			// viewport the right limit is applied last and wins.
			delta.x = std::min(std::max(delta.x, v.x - r.left), v.x + v.width - r.right);
			delta.y = std::min(std::max(delta.y, v.y - r.bottom), v.y + v.height - r.top);
		}
		object->position.x += delta.x, object->position.y += delta.y;
	}
	markControlsChanged();
	return true;
}

// Whether the dialog's rectangle changed since it was last told: the callback to tell it, else null.
static const Stored<ControlDialog::UpdatedCallback> *dialogUpdated(ControlObject *object) {
	DialogPart *dialog = partOf<DialogPart>(object);
	if(dialog == nullptr) return nullptr;
	object->updated = std::memcmp(&object->rect, &dialog->last_rect, sizeof(Rect)) != 0;
	if(!object->updated) return nullptr;
	// Storing the rectangle uses the change up: asked again without a new layout, this answers
	// null. The result may also be an empty callback, so a change can pass without a call.
	dialog->last_rect = object->rect;
	return &dialog->dialog_updated;
}

// Calls the updated callback of every dialog whose rectangle changed, each control before its
// children. A callback may change the tree: the children of a control are those it had when it
// was reached, held until their turn.
static void updateHeldDialogs(std::vector<Control> &&pending) {
	while(!pending.empty()) {
		Control control = std::move(pending.back());
		// The local handle keeps the control alive during its callback, even when the callback
		// removes it from the tree.
		pending.pop_back();
		ControlObject *object = Access::get<ControlObject>(control);
		if(object == nullptr) continue;
		// The children are copied as handles before the callback runs, in reverse, so that the
		// first child is at the end and comes next.
		pending.insert(pending.end(), object->children.rbegin(), object->children.rend());
		if(const Stored<ControlDialog::UpdatedCallback> *callback = dialogUpdated(object)) callBack(*callback, kindOf<ControlDialog>(control, Control::TypeDialog));
	}
}

// Until the first callback runs nothing changes the tree, and the walk holds no handles.
static void updateDialogs(ControlObject *top) {
	std::vector<ControlObject *> reached(1, top);
	while(!reached.empty()) {
		ControlObject *object = reached.back();
		reached.pop_back();
		for(size_t i = object->children.size(); i-- > 0;) {
			if(ControlObject *child = Access::get<ControlObject>(object->children[i])) reached.push_back(child);
		}
		const Stored<ControlDialog::UpdatedCallback> *callback = dialogUpdated(object);
		// While callbacks are empty no outside code has run, so the plain pointers in the list are
		// still good and the walk can go on with them.
		if(callback == nullptr || callback->empty()) continue;
		std::vector<Control> held;
		held.reserve(reached.size());
		// Everything still waiting is turned into handles before the callback, the children of
		// this dialog included, and in the same order, so the second walk goes on where this one
		// stops.
		for(ControlObject *item : reached) held.push_back(Access::make<Control>(item));
		Control control = Access::make<Control>(object);
		callBack(*callback, kindOf<ControlDialog>(control, Control::TypeDialog));
		updateHeldDialogs(std::move(held));
		// The plain pointers may be dead after the callback, so this walk must not continue.
		return;
	}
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
	// The flag is set before any callback, so a callback that asks the control sees it pressed.
	// Kinds without a branch below, such as a check, only get this flag and act on release.
	object->pressed = true;
	if(const ButtonPart *button = partOf<ButtonPart>(object)) {
		callBack(button->button_pressed, kindOf<ControlButton>(control, Control::TypeButton), local.x, local.y);
	} else if(const RectPart *rect = partOf<RectPart>(object)) {
		// A dialog is reached through its rect part and notes where it was gripped, even when its
		// rect callbacks are switched off.
		if(DialogPart *dialog = partOf<DialogPart>(object)) dialog->mouse_position = local;
		if(rect->callback) callBack(rect->rect_pressed, kindOf<ControlRect>(control, Control::TypeRect), local.x, local.y);
	} else if(const SliderPart *part = partOf<SliderPart>(object)) {
		ControlSlider slider = kindOf<ControlSlider>(control, Control::TypeSlider);
		callBack(part->slider_pressed, slider);
		// The value jumps to the mouse after the pressed callback, so that callback still sees the
		// old value.
		sliderFromMouse(slider, mouse.x);
	} else if(const ScrollPart *part = partOf<ScrollPart>(object)) {
		ControlScroll scroll = kindOf<ControlScroll>(control, Control::TypeScroll);
		// The span is at least 1, so a bar that has no width yet causes no division by zero.
		float64_t span = std::max(object->rect.right - object->rect.left, 1.0f);
		float64_t target = (mouse.x - object->rect.left) / span * part->range;
		// On a bar 200 wide with a range of 1000, a press 50 from the left aims at 250; from a
		// value of 100 the scroll moves by 150.
		scrollBy(scroll, target - part->value);
	} else if(const EditPart *edit = partOf<EditPart>(object)) {
		// This is what directs the keyboard: update() sends key events and paste to the control in
		// the input slot.
		root.setInputControl(control);
		object->clicked = true;
		callBack(edit->edit_clicked, kindOf<ControlEdit>(control, Control::TypeEdit));
	} else if(const TreePart *part = partOf<TreePart>(object)) {
		ControlTree tree = kindOf<ControlTree>(control, Control::TypeTree);
		uint32_t item = tree.getItemAt(mouse.x, mouse.y);
		// Maxu32 means that no item lies under the mouse, and the selection then stays as it was.
		if(item == String::Maxu32) return;
		tree.setCurrentItem(item, tree.isSelectable(), false, true);
		// The part is looked up again after the change of item, and the callback is skipped if the
		// tree no longer has one.
		if((part = partOf<TreePart>(tree)) != nullptr) callBack(part->tree_clicked, tree, item);
	} else if(const ComboPart *combo = partOf<ComboPart>(object)) {
		object->clicked = true;
		callBack(combo->combo_clicked, kindOf<ControlCombo>(control, Control::TypeCombo));
	} else if(GroupPart *group = partOf<GroupPart>(object)) {
		// The fold is switched before the callback, which therefore sees the new state.
		if(group->foldable) group->expanded = !group->expanded;
		object->clicked = true;
		callBack(group->group_clicked, kindOf<ControlGroup>(control, Control::TypeGroup));
	}
}

// The control is the one that was pressed, not the one under the mouse; over tells whether the two
// are the same. Only then does the release count as a click.
static void releaseControl(Control &control, const Vector2f &mouse, bool over) {
	ControlObject *object = Access::get<ControlObject>(control);
	if(object == nullptr) return;
	Vector2f local = localMouse(object, mouse);
	object->released = true;
	object->clicked = over;
	if(const ButtonPart *part = partOf<ButtonPart>(object)) {
		ControlButton button = kindOf<ControlButton>(control, Control::TypeButton);
		callBack(part->button_released, button, local.x, local.y);
		// The released callback may have taken the control apart, so the part is fetched again
		// through the handle before the clicked callback is read from it.
		if(over && (part = partOf<ButtonPart>(control)) != nullptr) callBack(part->button_clicked, button);
	} else if(const RectPart *part = partOf<RectPart>(object)) {
		if(!part->callback) return;
		ControlRect rect = kindOf<ControlRect>(control, Control::TypeRect);
		callBack(part->rect_released, rect, local.x, local.y);
		if(over && (part = partOf<RectPart>(control)) != nullptr) callBack(part->rect_clicked, rect);
	} else if(partOf<CheckPart>(object) != nullptr) {
		// A check switches here and not at the press, so moving off before letting go leaves it
		// unchanged.
		if(over) kindOf<ControlCheck>(control, Control::TypeCheck).switchChecked(true);
	} else if(const SliderPart *part = partOf<SliderPart>(object)) {
		ControlSlider slider = kindOf<ControlSlider>(control, Control::TypeSlider);
		callBack(part->slider_released, slider);
		if(over && (part = partOf<SliderPart>(control)) != nullptr) callBack(part->slider_clicked, slider);
	} else if(const ScrollPart *part = partOf<ScrollPart>(object)) {
		if(over) callBack(part->scroll_clicked, kindOf<ControlScroll>(control, Control::TypeScroll));
	}
}

// A second click (ButtonLeft2) and a right click.
static void clickControl(Control &control, bool right) {
	ControlObject *object = Access::get<ControlObject>(control);
	if(const RectPart *rect = partOf<RectPart>(object)) {
		if(rect->callback) callBack(right ? rect->rect_clicked_right : rect->rect_clicked2, kindOf<ControlRect>(control, Control::TypeRect));
	} else if(const SliderPart *slider = partOf<SliderPart>(object)) {
		callBack(right ? slider->slider_clicked_right : slider->slider_clicked2, kindOf<ControlSlider>(control, Control::TypeSlider));
	} else if(const TreePart *part = partOf<TreePart>(object)) {
		ControlTree tree = kindOf<ControlTree>(control, Control::TypeTree);
		// The callback gets the tree's current item, which the press of the left button has set,
		// and not the item now under the mouse.
		uint32_t item = tree.getCurrentItem();
		callBack(right ? part->tree_clicked_right : part->tree_clicked2, tree, item);
	}
}

// The nearest control that the wheel scrolls: a scroll bar, a slider or an area.
static void wheelControl(Control control, float32_t delta) {
	// The search starts at the control under the mouse and climbs through the parents. The first
	// that can scroll takes the movement, so an area inside another keeps it to itself.
	for(ControlObject *object = Access::get<ControlObject>(control); object != nullptr; object = Access::get<ControlObject>(object->parent)) {
		Control handle = Access::make<Control>(object);
		if(const ScrollPart *part = partOf<ScrollPart>(object)) {
			ControlScroll scroll = kindOf<ControlScroll>(handle, Control::TypeScroll);
			// A positive wheel movement lowers the scroll value, while it raises a slider's. With
			// a step of 20, a delta of 1 scrolls by -20; a step of 0 counts as 1.
			scrollBy(scroll, -delta * (part->step > 0.0 ? part->step : 1.0));
			return;
		}
		if(const SliderPart *part = partOf<SliderPart>(object)) {
			ControlSlider slider = kindOf<ControlSlider>(handle, Control::TypeSlider);
			// A slider without a step moves by a hundredth of its range: from 0 to 50 that is 0.5
			// for a delta of 1.
			float64_t step = part->step > 0.0 ? part->step : (part->max - part->min) / 100.0;
			slider.setValue(part->value + delta * step, true);
			return;
		}
		if(AreaPart *part = partOf<AreaPart>(object)) {
			ControlScroll scroll = kindOf<ControlArea>(handle, Control::TypeArea).getVerticalScroll();
			scrollBy(scroll, -delta * part->steps[1]);
			// The value is read back from the bar, so what the bar made of the movement is kept.
			// Without this line the next layout would put the bar back to the old value.
			part->values[1] = scroll.getValue();
			return;
		}
	}
}

// Clears the flags of the last update in the whole tree.
static void clearEvents(ControlObject *root) {
	// This walk enters controls that are not enabled too, or one switched off after a press would
	// keep its flags. It has to run before the layout, which sets was_updated anew.
	walkUp(root, [](const ControlObject *) { return true; },
		[](ControlObject *object) {
			object->pressed = object->released = object->clicked = object->returned = object->was_updated = false;
			return false;
		});
}

static void copyPaste(ControlRoot &root, bool copy) {
	RootPart *part = partOf<RootPart>(root);
	if(part == nullptr) return;
	ControlEdit edit = kindOf<ControlEdit>(part->tracked[TrackedInput], Control::TypeEdit);
	if(copy) {
		// A selection in the input edit goes first; without one, the text given through
		// setCopyText() is used.
		String text = edit.getSelectionIndex() != String::Maxu32 ? edit.getSelectedText() : part->copy_text;
		// The text is stored in the root before the call, because the callback gets a bare pointer
		// to it.
		part->copy_text = text;
		callBack(part->copy_callback, root, part->copy_text.get());
		return;
	}
	// Without a paste callback the text of the last paste is used again.
	if(!part->paste_callback.empty()) part->paste_text = callBack(part->paste_callback, root);
	// The callback can empty the root or the edit, so both are checked before the text goes in.
	part = partOf<RootPart>(root);
	if(part == nullptr || !edit.isValidPtr()) return;
	// The text is decoded to whole characters first, since insertCodes() counts in codes and not
	// in bytes.
	std::vector<uint32_t> codes = decodeText(part->paste_text.get());
	insertCodes(edit, codes.data(), codes.size());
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
// Guards the list below, which all roots share and which scriptControl() may fill from another
// thread.
std::mutex scripted_mutex;
std::vector<ScriptedControl> scripted_controls;
} // namespace

void scriptControl(bool click, const char *text, float64_t value) {
	std::lock_guard<std::mutex> guard(scripted_mutex);
	// The text is copied, so the caller need not keep it, but it must not be null, which
	// std::string does not accept.
	scripted_controls.push_back({click, text, value});
}

// The first text control with the text, each control before its children.
static Control findText(ControlObject *root, const std::string &text) {
	ControlObject *found = walkDown(root, [&text](const ControlObject *object) {
		const TextPart *part = partOf<TextPart>(object);
		// The whole text has to match. Controls that are not enabled are searched as well, and
		// among equal texts the first in tree order is taken.
		return part != nullptr && text == part->canvas_text.getText().get();
	});
	return found != nullptr ? Access::make<Control>(found) : Access::empty<Control>();
}

static void playScripted(ControlRoot &root) {
	std::vector<ScriptedControl> actions;
	{
		std::lock_guard<std::mutex> guard(scripted_mutex);
		// The list is taken over under the lock and worked off without it. A callback that calls
		// scriptControl() would otherwise wait for a mutex its own thread holds.
		actions.swap(scripted_controls);
	}
	std::vector<ScriptedControl> left;
	for(ScriptedControl &action : actions) {
		// The search is made anew for each action, because the callbacks of the one before may
		// have changed the tree.
		Control control = findText(Access::get<ControlObject>(root), action.text);
		if(!control.isValidPtr()) {
			left.push_back(std::move(action));
		} else if(action.click) {
			const Rect &r = control.getRect();
			Vector2f center((r.left + r.right) * 0.5f, (r.bottom + r.top) * 0.5f);
			// Press and release follow each other in the same update, and the centre comes from
			// the rectangle that the layout has just written. The mouse position and the tracked
			// current control are not touched.
			pressControl(root, control, center);
			releaseControl(control, center, true);
		} else {
			kindOf<ControlSlider>(control, Control::TypeSlider).setValue(action.value, true);
		}
	}
	std::lock_guard<std::mutex> guard(scripted_mutex);
	// Actions that found no control go back to the front, ahead of those queued in the meantime,
	// so they keep their order for a later update or another root.
	scripted_controls.insert(scripted_controls.begin(), std::make_move_iterator(left.begin()), std::make_move_iterator(left.end()));
}

bool ControlRoot::update(uint32_t scale, int32_t order) {
	Journal::record("ControlRoot::update(%u, %d)", scale, order);
	// a handle of its own keeps the root while callbacks run
	ControlRoot self = *this;
	ControlObject *object = Access::get<ControlObject>(self);
	RootPart *root = partOf<RootPart>(object);
	if(root == nullptr) return false;
	uint64_t changes = controlChanges();
	clearEvents(object);
	layOut(object, root);
	for(Control &slot : root->tracked) {
		// A control that was moved to another tree or taken out since it was tracked must not get
		// input from this root, so its slot is emptied.
		if(slot.isValidPtr() && slot.getRoot().getInternalPtr() != object) slot = Access::empty<Control>();
	}
	playScripted(self);
	// Scripted actions run callbacks, which may leave the handle without its root part. The same
	// check follows each later step that can call out, and the update then ends with false.
	if((root = partOf<RootPart>(self)) == nullptr) return false;

	Vector2f mouse = root->mouse, last_mouse = root->last_mouse;
	uint32_t buttons = root->buttons, last = root->last_buttons;
	// The buttons are stored before the press and release below are handled, so an update started
	// from one of their callbacks does not take the same press for a new one.
	root->last_buttons = root->buttons;
	root->last_mouse = mouse;
	Control hit = hitTest(Access::get<ControlObject>(self), mouse);
	root->tracked[TrackedMouse] = hit;
	// the edges of a dialog the mouse is over, kept while a press drags them
	ControlObject *hovered = Access::get<ControlObject>(hit);
	// The edges are still set in the update where the press begins, since last does not hold the
	// button yet. After that they stay fixed, even when the mouse leaves the edge.
	if(DialogPart *dialog = partOf<DialogPart>(hovered); dialog != nullptr && !(last & ButtonLeft)) dialog->resize_align = resizeEdges(hovered, dialog, mouse);
	bool moved = false;
	if((buttons & ButtonLeft) && !(last & ButtonLeft) && hit.isValidPtr()) {
		// The slots are filled before pressControl(), so its callbacks already find the control as
		// current and focused.
		root->tracked[TrackedCurrent] = hit;
		root->tracked[TrackedFocused] = hit;
		root->grab = true;
		pressControl(self, hit, mouse);
	} else if((buttons & ButtonLeft) && (root->tracked[TrackedCurrent].getType() == TypeSlider)) {
		ControlSlider slider = kindOf<ControlSlider>(root->tracked[TrackedCurrent], Control::TypeSlider);
		sliderFromMouse(slider, mouse.x);
	} else if((buttons & ButtonLeft) && root->grab && isControlKind(root->tracked[TrackedCurrent].getType(), TypeDialog)) {
		// The dialog moves by what the mouse went since the last update: from 100 to 130 is 30. A
		// press that hit it starts the drag in the next update.
		moved = dragDialog(root, Access::get<ControlObject>(root->tracked[TrackedCurrent]), mouse - last_mouse);
	}
	if((root = partOf<RootPart>(self)) == nullptr) return false;
	if(!(buttons & ButtonLeft) && (last & ButtonLeft)) {
		Control current = root->tracked[TrackedCurrent];
		// The slot is emptied before the release is handled, so callbacks see no current control.
		// The local handle keeps the control alive meanwhile.
		root->tracked[TrackedCurrent] = Access::empty<Control>();
		root->grab = false;
		releaseControl(current, mouse, current.isValidPtr() && current.getInternalPtr() == hit.getInternalPtr());
	}
	// The handlers above may have run callbacks, so the root is tested again before each of the
	// two clicks. Holding the button does not repeat a click, since the last state is compared.
	if(partOf<RootPart>(self) != nullptr && (buttons & ButtonLeft2) && !(last & ButtonLeft2) && hit.isValidPtr()) clickControl(hit, false);
	if(partOf<RootPart>(self) != nullptr && (buttons & ButtonRight) && !(last & ButtonRight) && hit.isValidPtr()) clickControl(hit, true);

	if((root = partOf<RootPart>(self)) == nullptr) return false;
	// Only the vertical axis scrolls, yet all axes are set to 0, so movement with no control under
	// the mouse is dropped and not saved up.
	float32_t wheel = root->axes[AxisY];
	for(float32_t &axis : root->axes) axis = 0.0f;
	if(wheel != 0.0f && hit.isValidPtr()) wheelControl(hit, wheel);

	if((root = partOf<RootPart>(self)) == nullptr) return false;
	// The events are moved out before they are handled, so keys that a callback adds wait for the
	// next update and do not change the list being walked.
	std::vector<std::pair<uint32_t, uint32_t>> events = std::move(root->key_events);
	root->key_events.clear();
	for(const auto &event : events) {
		if((root = partOf<RootPart>(self)) == nullptr) return false;
		uint32_t key = event.first;
		// A command goes to copy or paste and never reaches the edit as a typed letter. What
		// carries the flag is one of c, C, v and V, so whatever is not a copy is a paste.
		if(key & CommandKey) {
			key &= ~CommandKey;
			copyPaste(self, key == 'c' || key == 'C');
			continue;
		}
		// The input control is looked up for each event, because an earlier key may have moved the
		// input elsewhere. Keys are dropped while no edit has it.
		ControlEdit edit = kindOf<ControlEdit>(root->tracked[TrackedInput], Control::TypeEdit);
		if(edit.isValidPtr()) edit.updateKeyboard(self, key, event.second);
	}

	// a dragged dialog is laid out where it went; then the dialogs whose rectangle changed hear of it
	if((root = partOf<RootPart>(self)) == nullptr) return false;
	// A drag changed only position and size, so a second layout is needed before the callbacks
	// below can report the new rectangle in this same update.
	if(moved) layOut(Access::get<ControlObject>(self), root);
	updateDialogs(Access::get<ControlObject>(self));
	return controlChanges() != changes;
}

} // namespace Kalvoren
