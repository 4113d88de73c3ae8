// The engine objects behind the interface handles, and what the interface sources share.
// Nothing here is part of the public interface.
#pragma once

#include "source/graphics/Objects.h"

#include <Kalvoren/Canvas.h>
#include <Kalvoren/Control.h>
#include <Kalvoren/Dialog.h>
#include <Kalvoren/Font.h>
#include <Kalvoren/Window.h>

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace Kalvoren {

struct InterfaceAccess {
	template <class Object, class Handle> static Object *get(const Handle &handle) { return handle.HandleBase::template get<Object>(); }
	template <class Handle> static Handle make(SharedObject *object) { return Handle(object); }
	template <class Handle> static Handle empty() { return Handle(static_cast<SharedObject *>(nullptr)); }
	// A new owner of the object behind a valid handle of any class; empty otherwise.
	template <class Handle> static Handle share(const HandleBase &handle) {
		return handle.isValidPtr() ? Handle(static_cast<SharedObject *>(handle.getInternalPtr())) : empty<Handle>();
	}
	// A handle that finds the object without keeping it valid (a back reference).
	template <class Handle> static Handle weak(SharedObject *object) {
		if(object == nullptr) return empty<Handle>();
		Handle ret(object);
		ret.unacquirePtr();
		return ret;
	}
};

// A callback an object keeps. Functions build placeholders of their argument classes, and a
// new interface object holds callbacks whose arguments are interface objects: so the Function
// is made only when one is set, or new objects would make new objects without end.
template <class Callable> class Stored {
public:
	using Result = typename Callable::Result;
	Stored() = default;
	Stored(const Stored &other) { *this = other; }
	Stored &operator=(const Stored &other) {
		if(this != &other) function.reset(other.function != nullptr ? new(std::nothrow) Callable(*other.function) : nullptr);
		return *this;
	}
	Stored &operator=(const Callable &func) {
		function.reset(!func.empty() ? new(std::nothrow) Callable(func) : nullptr);
		return *this;
	}
	bool empty() const { return function == nullptr || function->empty(); }
	void reset() { function.reset(); }
	template <class... Args> Result operator()(Args &&...args) const { return (*function)(std::forward<Args>(args)...); }

private:
	std::unique_ptr<Callable> function;
};

// Calls a stored callback through a copy: the callback may replace itself or release its owner.
template <class Callback, class... Args> auto callBack(const Callback &callback, Args... args) {
	using Result = typename Callback::Result;
	if(callback.empty()) return Result();
	Callback copy = callback;
	return copy(args...);
}

// Values inside an enumeration of count values; flag sets inside a mask. Out of range: a log
// line, and false.
inline bool checkEnum(const char *func, uint32_t value, uint32_t count) {
	if(value < count) return true;
	graphicsError("%s: invalid value %u", func, value);
	return false;
}
inline bool checkFlags(const char *func, uint32_t value, uint32_t mask) {
	if((value & ~mask) == 0) return true;
	graphicsError("%s: invalid flags 0x%x", func, value);
	return false;
}
inline bool checkIndex(const char *func, uint32_t index, size_t size) {
	if(index < size) return true;
	graphicsError("%s: invalid index %u", func, index);
	return false;
}

// A vector resized to a count no larger than the limit; false, unchanged, otherwise.
template <class Type> bool resizeItems(std::vector<Type> &items, uint32_t count, uint32_t limit = Canvas::MaxItems) {
	if(count > limit) return false;
	try {
		items.resize(count);
	} catch(const std::bad_alloc &) {
		return false;
	}
	return true;
}
template <class Type> bool reserveItems(std::vector<Type> &items, uint32_t count, uint32_t limit = Canvas::MaxItems) {
	if(count > limit) return false;
	try {
		items.reserve(count);
	} catch(const std::bad_alloc &) {
		return false;
	}
	return true;
}
// Appends count items; the index of the first, Maxu32 when the limit refuses them.
template <class Type> uint32_t appendItems(std::vector<Type> &items, const Type *src, uint32_t count, uint32_t limit = Canvas::MaxItems) {
	if(count > limit || items.size() > limit - count || (src == nullptr && count != 0)) return String::Maxu32;
	uint32_t ret = uint32_t(items.size());
	try {
		items.insert(items.end(), src, src + count);
	} catch(const std::bad_alloc &) {
		return String::Maxu32;
	}
	return ret;
}

// Moves the item at index to the end (raise) or the front (lower) of the list.
template <class Type> void moveItem(std::vector<Type> &items, size_t index, bool raise) {
	Type item = std::move(items[index]);
	items.erase(items.begin() + ptrdiff_t(index));
	if(raise) items.push_back(std::move(item));
	else items.insert(items.begin(), std::move(item));
}

// The UTF-8 text as code points, and back.
std::vector<uint32_t> decodeText(const char *str);
std::vector<uint32_t> decodeText(const uint32_t *str);
String encodeText(const uint32_t *codes, size_t count);

// The text the journal shows for a text argument.
inline const char *journalString(const String &str) { return str.get(); }

// An object whose calls use what a canvas keeps: the canvas's elements and fonts (an element's text
// is measured through the canvas's fonts) and a root (which adds the fonts and textures of its style
// to its canvas). It is a part of that canvas (SharedObject::whole), so that what keeps the canvas
// from other threads keeps it from them too; kept here for other threads to read. One that no
// canvas keeps is its own whole.
struct CanvasPartObject : SharedObject {
	const void *whole() const override { return family.load(std::memory_order_relaxed); }
	// null: no canvas
	void joinCanvas(const SharedObject *canvas) {
		family.store(canvas != nullptr ? canvas->whole() : static_cast<const SharedObject *>(this), std::memory_order_relaxed);
	}
	std::atomic<const void *> family{static_cast<const SharedObject *>(this)};
};

// A font face; what Font and the canvas text share.
struct FontObject final : CanvasPartObject {
	SharedObject *clone() const override;
	void release() override;
	~FontObject() override;
	bool load(std::vector<uint8_t> &&bytes);
	float32_t getAdvance(const FontStyle &style, uint32_t code) const;
	float32_t getLineHeight(const FontStyle &style) const;
	Rect getRect(const Vector3f &position, const FontStyle &style, const std::vector<uint32_t> &codes) const;
	void unload();
	std::vector<uint8_t> data;
	void *library = nullptr;
	void *face = nullptr;
	uint32_t glyphs = 0;
};

// Fixed metrics of a style without a face.
float32_t fontPixels(const FontStyle &style);

struct ElementObject;

struct CanvasData {
	struct TextureEntry {
		Texture texture = GraphicsAccess::empty<Texture>();
		Image image = Image();
	};
	Canvas parent = InterfaceAccess::empty<Canvas>();
	std::vector<Canvas> children;
	std::vector<CanvasElement> elements;
	std::map<std::string, Font> fonts;
	std::map<std::string, TextureEntry> textures;
	bool created = false;
	Format color_format = FormatUnknown, depth_format = FormatUnknown;
	uint32_t multisample = 0, pipeline_hash = 0;
	int32_t order = 0;
	bool enabled = true;
	Viewport viewport;
	Color color = Color::white;
	Rect scissor = Rect(-1e9f, 1e9f, -1e9f, 1e9f);
	Matrix4x4f transform = Matrix4x4f::identity;
	Pipeline::DepthMask depth_mask = Pipeline::DepthMaskNone;
	Pipeline::DepthFunc depth_func = Pipeline::DepthFuncNone;
	Stored<Canvas::CreateCallback> create_callback;
	Stored<Canvas::PipelineCallback> pipeline_callback;
	Stored<Canvas::BeginCallback> begin_callback;
	Stored<Canvas::DrawCallback> draw_callback;
	uint32_t draw_pipelines = 0, draw_elements = 0, draw_commands = 0;
	// The elements and the children in drawing order (handles that do not own them), made at a draw
	// after an order or a list changed; a draw holds on to the lists it walks.
	std::shared_ptr<const std::vector<CanvasElement>> element_order;
	std::shared_ptr<const std::vector<Canvas>> child_order;
};

struct CanvasObject final : SharedObject, CanvasData {
	CanvasObject() = default;
	// the settings, fonts and textures; no tree and no elements
	CanvasObject(const CanvasObject &other);
	SharedObject *clone() const override { return new CanvasObject(*this); }
	void release() override;
};

struct ElementData {
	// what a draw reads of every element first, together
	CanvasElement::Type type = CanvasElement::TypeUnknown;
	bool enabled = true;
	int32_t order = 0;
	Canvas canvas = InterfaceAccess::empty<Canvas>();
	Pipeline pipeline = GraphicsAccess::empty<Pipeline>();
	Stored<CanvasElement::DrawCallback> draw_callback;
	CanvasElement::Mode mode = CanvasElement::ModeSolid;
	CanvasElement::Align align = CanvasElement::AlignNone;
	Color color = Color::white;
	Matrix4x4f transform = Matrix4x4f::identity;
	Rect scissor = Rect(-1e9f, 1e9f, -1e9f, 1e9f);
	CanvasElement::Stack color_op = CanvasElement::StackNone, transform_op = CanvasElement::StackNone, scissor_op = CanvasElement::StackNone;
	float32_t mipmap = 0.0f;
	Sampler sampler = GraphicsAccess::empty<Sampler>();
	Sampler::Filter filter = Sampler::FilterLinear;
	uint32_t anisotropy = 0;
	Sampler::WrapMode wrap_mode = Sampler::WrapModeClamp;
	Texture texture = GraphicsAccess::empty<Texture>();
	bool texture_linear = false;
	Pipeline::Primitive primitive = Pipeline::PrimitiveTriangle;
	Pipeline::CullMode cull_mode = Pipeline::CullModeNone;
	Pipeline::FrontMode front_mode = Pipeline::FrontModeCCW;
	Pipeline::BlendOp blend_op = Pipeline::BlendOpAdd;
	Pipeline::BlendFunc blend_src = Pipeline::BlendFuncSrcAlpha, blend_dest = Pipeline::BlendFuncInvSrcAlpha;
	Pipeline::ColorMask color_mask = Pipeline::ColorMaskAll;
	Pipeline::DepthMask depth_mask = Pipeline::DepthMaskNone;
	Pipeline::DepthFunc depth_func = Pipeline::DepthFuncNone;
	uint32_t stencil_ref = 0;
	Pipeline::StencilFunc stencil_func = Pipeline::StencilFuncNone;
	Pipeline::StencilOp stencil_fail = Pipeline::StencilOpKeep, stencil_dfail = Pipeline::StencilOpKeep, stencil_dpass = Pipeline::StencilOpKeep;
	Rect rect;

	// The kinds' geometry and styles.
	float32_t radius = 0.0f;
	String texture_name;
	StrokeStyle stroke;
	GradientStyle gradient;
	Rect texcoord = Rect(0.0f, 1.0f, 0.0f, 1.0f);
	Vector2f size = Vector2f::zero;
	Vector3f points[3] = {Vector3f::zero, Vector3f::zero, Vector3f::zero};
	std::vector<Vector3f> positions;
	bool cubic = false;
	float32_t threshold = 1.0f;
	float32_t width = 1.0f, offset = 0.0f;
	String font_name, text;
	FontStyle font_style;
	std::vector<CanvasVertex> vertices;
	std::vector<uint32_t> indices;
	Rect mesh_rect;
	bool has_mesh_rect = false;
};

struct ElementObject final : CanvasPartObject, ElementData {
	explicit ElementObject(CanvasElement::Type kind) { type = kind; }
	// the state without the canvas
	ElementObject(const ElementObject &other) : CanvasPartObject(), ElementData(other) { canvas = InterfaceAccess::empty<Canvas>(); }
	SharedObject *clone() const override { return new ElementObject(*this); }
	void release() override;
	void updateRect();
	// the canvas whose list holds the element (a handle that does not own it), or none
	void setCanvas(Canvas &&handle) {
		canvas = std::move(handle);
		joinCanvas(static_cast<const SharedObject *>(canvas.getInternalPtr()));
	}
};

// The values of an element that has none (an invalid handle).
const ElementData &elementDefaults();

// A new element of the kind, outside any canvas, without a journal entry.
template <class Kind> Kind makeElement(CanvasElement::Type type) {
	return InterfaceAccess::make<Kind>(new(std::nothrow) ElementObject(type));
}
// Takes the element out of the canvas it is in.
void detachElement(ElementObject *object);
// The font the canvas keeps under the name (null when there is none).
const FontObject *findFont(const Canvas &canvas, const char *name);
// The bounds of points, grown by a margin; the empty Rect for none.
Rect boundsOf(const Vector3f *points, size_t count, float32_t margin = 0.0f);
void expandRect(Rect &rect, const Rect &other);

struct TreeItem {
	String text;
	uint32_t parent = String::Maxu32;
	std::vector<uint32_t> children;
	bool expanded = true, hidden = false, selected = false;
	Color color = Color::white;
	uint32_t row = 0, column = 0;
	void *data = nullptr;
};

struct ComboItem {
	String text;
	Color color = Color::white;
	bool selected = false;
};

// What every control holds: its place in the tree, its geometry and what happened at the last
// update (or call that reports it).
struct ControlData {
	Control::Type type = Control::TypeUnknown;
	Control parent = InterfaceAccess::empty<Control>();
	std::vector<Control> children;
	Control::Align align = Control::AlignNone;
	bool created = true, enabled = true, disabled = false, was_enabled = true, was_updated = false, laid_out = false;
	bool pressed = false, released = false, clicked = false, changed = false, returned = false, updated = false;
	Vector2f size = Vector2f::zero;
	Vector3f position = Vector3f::zero, offset = Vector3f::zero;
	Rect margin = Rect(0.0f, 0.0f, 0.0f, 0.0f);
	Rect rect = Rect(0.0f, 0.0f, 0.0f, 0.0f);
	// the size the last layout measured
	Vector2f natural = Vector2f::zero;
};

// The parts of the control kinds: a kind holds the parts of its class and of the classes it derives
// from, and nothing of the others (only the root keeps the style tables).
enum ControlPart : uint32_t {
	PartRoot,
	PartText,
	PartRect,
	PartColumns,
	PartDialog,
	PartWindow,
	PartGroup,
	PartCheck,
	PartCombo,
	PartButton,
	PartSlider,
	PartScroll,
	PartSplit,
	PartArea,
	PartTree,
	PartEdit,
};

// What a part does when its control is made, copied by clonePtr and released; a part states those
// it needs.
struct ControlPartBase {
	void made() {}
	void copied() {}
	void cleared() {}
};

// Drops a handle that a release lets go of. The handles that the releases it sets off let go of in
// turn wait in a list of the outermost one, so a tree of any depth goes without recursion on the
// machine stack.
void releaseLater(HandleBase &&handle);

// The root: the canvas, the style tables, the input given since the last update and the tracked
// controls (current, focused, mouse, input, modal).
struct RootPart : ControlPartBase {
	static constexpr ControlPart Id = PartRoot;
	// the style tables start white
	RootPart() {
		for(auto &colors : text_colors) std::fill(std::begin(colors), std::end(colors), Color::white);
		for(auto &colors : mesh_colors) std::fill(std::begin(colors), std::end(colors), Color::white);
	}
	Canvas canvas = InterfaceAccess::empty<Canvas>();
	Viewport viewport;
	String font_name;
	FontStyle font_style;
	String texture_name;
	float32_t texture_width = 0.0f, texture_height = 0.0f, texture_border = 0.0f;
	Color text_colors[Control::NumTypes][Control::NumStates];
	Vector3f text_offsets[Control::NumTypes][Control::NumStates];
	Color mesh_colors[Control::NumMeshes][Control::NumStates];
	Rect mesh_grids[Control::NumMeshes], mesh_margins[Control::NumMeshes];
	Rect mesh_regions[Control::NumMeshes][Control::NumStates];
	float32_t group_radius = 4.0f, panel_radius = 4.0f, split_size = 4.0f;
	Color group_color = Color::white, panel_color = Color::white, checked_color = Color::white;
	Vector2f mouse = Vector2f::zero, last_mouse = Vector2f::zero;
	Control::Button buttons = Control::ButtonNone, last_buttons = Control::ButtonNone;
	Control::Align mouse_align = Control::AlignNone;
	float32_t axes[Control::NumAxes] = {};
	bool keys[Control::NumKeys] = {};
	std::vector<std::pair<uint32_t, uint32_t>> key_events;
	Control tracked[5] = {InterfaceAccess::empty<Control>(), InterfaceAccess::empty<Control>(), InterfaceAccess::empty<Control>(),
		InterfaceAccess::empty<Control>(), InterfaceAccess::empty<Control>()};
	bool grab = false;
	int32_t overlay_order = 0;
	String copy_text, paste_text;
	Stored<ControlRoot::CopyCallback> copy_callback;
	Stored<ControlRoot::PasteCallback> paste_callback;
	void copied() {
		canvas = canvas.clonePtr();
		for(Control &control : tracked) control = InterfaceAccess::empty<Control>();
	}
	void cleared() {
		for(Control &control : tracked) releaseLater(std::move(control));
		copy_callback.reset(), paste_callback.reset();
		canvas = InterfaceAccess::empty<Canvas>();
	}
};

// How the text and the rectangle kinds draw.
struct DrawPart : ControlPartBase {
	CanvasElement::Mode mode = CanvasElement::ModeSolid;
	Pipeline pipeline = GraphicsAccess::empty<Pipeline>();
	Stored<CanvasElement::DrawCallback> pipeline_callback;
	Color color = Color::white;
	Sampler::Filter filter = Sampler::FilterLinear;
	uint32_t anisotropy = 0;
	Pipeline::BlendOp blend_op = Pipeline::BlendOpAdd;
	Pipeline::BlendFunc blend_src = Pipeline::BlendFuncSrcAlpha, blend_dest = Pipeline::BlendFuncInvSrcAlpha;
	void cleared() { pipeline_callback.reset(); }
};

// The text kinds: the text and its font live in the text element.
struct TextPart : DrawPart {
	static constexpr ControlPart Id = PartText;
	CanvasText canvas_text = InterfaceAccess::empty<CanvasText>();
	Control::Align font_align = Control::AlignNone;
	void made() { canvas_text = makeElement<CanvasText>(CanvasElement::TypeText); }
	void copied() {
		if(canvas_text.isValidPtr()) canvas_text = canvas_text.clonePtr();
	}
};

// Rectangles, panels, dialogs and windows.
struct RectPart : DrawPart {
	static constexpr ControlPart Id = PartRect;
	bool callback = true, fullscreen = false;
	float32_t radius = 0.0f, mipmap = 0.0f;
	StrokeStyle stroke;
	GradientStyle gradient;
	Sampler::WrapMode wrap_mode = Sampler::WrapModeClamp;
	Texture texture = GraphicsAccess::empty<Texture>();
	bool texture_linear = false;
	String texture_name;
	float32_t texture_scale_x = 1.0f, texture_scale_y = 1.0f;
	bool flip_x = false, flip_y = false, projection = false;
	Rect texcoord = Rect(0.0f, 1.0f, 0.0f, 1.0f);
	CanvasRect canvas_rect = InterfaceAccess::empty<CanvasRect>();
	CanvasMesh canvas_mesh = InterfaceAccess::empty<CanvasMesh>();
	Stored<ControlRect::PressedCallback> rect_pressed;
	Stored<ControlRect::ReleasedCallback> rect_released;
	Stored<ControlRect::ClickedCallback> rect_clicked, rect_clicked2, rect_clicked_right;
	void copied() {
		canvas_rect = InterfaceAccess::empty<CanvasRect>();
		canvas_mesh = InterfaceAccess::empty<CanvasMesh>();
	}
	void cleared() {
		DrawPart::cleared();
		rect_pressed.reset(), rect_released.reset(), rect_clicked.reset(), rect_clicked2.reset(), rect_clicked_right.reset();
	}
};

// The kinds that put their children in rows of columns: grids, panels, dialogs, groups, areas.
struct ColumnsPart : ControlPartBase {
	static constexpr ControlPart Id = PartColumns;
	uint32_t columns = 1;
	Vector2f spacing = Vector2f::zero;
	std::vector<float32_t> column_ratios;
	Vector2f controls_size = Vector2f::zero;
};

struct DialogPart : ControlPartBase {
	static constexpr ControlPart Id = PartDialog;
	bool constrained = false, resizable = false;
	float32_t resize_area = 4.0f;
	Control::Align resize_align = Control::AlignNone;
	Vector2f mouse_position = Vector2f::zero;
	Stored<ControlDialog::UpdatedCallback> dialog_updated;
	Rect last_rect = Rect(0.0f, 0.0f, 0.0f, 0.0f);
	void cleared() { dialog_updated.reset(); }
};

struct WindowPart : ControlPartBase {
	static constexpr ControlPart Id = PartWindow;
	Window parent_window = GraphicsAccess::empty<Window>(), dialog_window = GraphicsAccess::empty<Window>();
};

// A group's radius and colour are its own; its color is the text's.
struct GroupPart : ControlPartBase {
	static constexpr ControlPart Id = PartGroup;
	bool above = false, foldable = false, expanded = true, background = true;
	float32_t group_radius = 4.0f;
	Color group_color = Color::white;
	StrokeStyle stroke;
	GradientStyle gradient;
	String folded_text = "+", expanded_text = "-";
	CanvasRect canvas_rect = InterfaceAccess::empty<CanvasRect>();
	Stored<ControlGroup::ClickedCallback> group_clicked;
	void copied() { canvas_rect = InterfaceAccess::empty<CanvasRect>(); }
	void cleared() { group_clicked.reset(); }
};

struct CheckPart : ControlPartBase {
	static constexpr ControlPart Id = PartCheck;
	String check_text;
	Color check_color = Color::white, checked_color = Color::white;
	bool checked = false;
	CanvasMesh canvas_mesh = InterfaceAccess::empty<CanvasMesh>();
	Stored<ControlCheck::ClickedCallback> check_clicked;
	void copied() { canvas_mesh = InterfaceAccess::empty<CanvasMesh>(); }
	void cleared() { check_clicked.reset(); }
};

struct ComboPart : ControlPartBase {
	static constexpr ControlPart Id = PartCombo;
	bool text_enabled = true, multi_selection = false;
	String combo_text;
	Color combo_color = Color::white;
	float32_t items_spacing = 0.0f;
	std::vector<ComboItem> combo_items;
	uint32_t current_index = String::Maxu32;
	CanvasMesh canvas_mesh = InterfaceAccess::empty<CanvasMesh>();
	Stored<ControlCombo::ClickedCallback> combo_clicked;
	Stored<ControlCombo::ChangedCallback> combo_changed;
	void copied() { canvas_mesh = InterfaceAccess::empty<CanvasMesh>(); }
	void cleared() {
		combo_clicked.reset(), combo_changed.reset();
		combo_items.clear();
	}
};

struct ButtonPart : ControlPartBase {
	static constexpr ControlPart Id = PartButton;
	bool background = true;
	CanvasElement::Mode button_mode = CanvasElement::ModeSolid;
	float32_t button_radius = 4.0f;
	Color button_color = Color::white;
	StrokeStyle stroke;
	GradientStyle gradient;
	CanvasRect canvas_rect = InterfaceAccess::empty<CanvasRect>();
	CanvasMesh canvas_mesh = InterfaceAccess::empty<CanvasMesh>();
	Stored<ControlButton::PressedCallback> button_pressed;
	Stored<ControlButton::ReleasedCallback> button_released;
	Stored<ControlButton::ClickedCallback> button_clicked;
	void copied() {
		canvas_rect = InterfaceAccess::empty<CanvasRect>();
		canvas_mesh = InterfaceAccess::empty<CanvasMesh>();
	}
	void cleared() { button_pressed.reset(), button_released.reset(), button_clicked.reset(); }
};

// Values are kept linear; with exponent, they are the powers of the base.
struct SliderPart : ControlPartBase {
	static constexpr ControlPart Id = PartSlider;
	bool constrained = false, text_enabled = true;
	Color slider_color = Color::white;
	uint32_t digits = 2;
	float64_t step = 0.0, base = 10.0, value = 0.0, min = 0.0, max = 1.0;
	String format;
	float32_t handle_size = 8.0f;
	CanvasMesh canvas_mesh = InterfaceAccess::empty<CanvasMesh>();
	Stored<ControlSlider::FormatCallback> slider_format;
	Stored<ControlSlider::PressedCallback> slider_pressed;
	Stored<ControlSlider::ReleasedCallback> slider_released;
	Stored<ControlSlider::ClickedCallback> slider_clicked, slider_clicked2, slider_clicked_right;
	Stored<ControlSlider::ChangedCallback> slider_changed;
	void copied() { canvas_mesh = InterfaceAccess::empty<CanvasMesh>(); }
	void cleared() {
		slider_format.reset(), slider_pressed.reset(), slider_released.reset(), slider_clicked.reset(), slider_clicked2.reset();
		slider_clicked_right.reset(), slider_changed.reset();
	}
};

// The value runs from 0 to range - frame.
struct ScrollPart : ControlPartBase {
	static constexpr ControlPart Id = PartScroll;
	bool vertical = false;
	String prev_text = "<", next_text = ">";
	Color scroll_color = Color::white;
	float64_t step = 0.0, value = 0.0, frame = 0.0, range = 1.0;
	Control::Align frame_align = Control::AlignNone;
	CanvasMesh canvas_mesh = InterfaceAccess::empty<CanvasMesh>();
	Stored<ControlScroll::ClickedCallback> scroll_clicked;
	Stored<ControlScroll::ChangedCallback> scroll_changed;
	void copied() { canvas_mesh = InterfaceAccess::empty<CanvasMesh>(); }
	void cleared() { scroll_clicked.reset(), scroll_changed.reset(); }
};

struct SplitPart : ControlPartBase {
	static constexpr ControlPart Id = PartSplit;
	bool absolute = false, vertical = false;
	float64_t value = 0.0;
	float32_t handle_size = 8.0f;
	Vector2f controls_size = Vector2f::zero;
};

// An area shows the part of its content that its values scroll to; its scroll bars follow them.
struct AreaPart : ControlPartBase {
	static constexpr ControlPart Id = PartArea;
	bool absolute = false, scalable = false, scrollable = true;
	float32_t scale = 1.0f, min_scale = 0.1f, max_scale = 10.0f;
	float64_t steps[2] = {1.0, 1.0}, values[2] = {0.0, 0.0}, frames[2] = {0.0, 0.0}, ranges[2] = {0.0, 0.0};
	bool scroll_enabled[2] = {true, true}, scroll_dynamic[2] = {false, false};
	ControlScroll scrolls[2] = {InterfaceAccess::empty<ControlScroll>(), InterfaceAccess::empty<ControlScroll>()};
	Control::Align frame_align = Control::AlignNone;
	FontStyle font_style;
	Vector2f controls_offset = Vector2f::zero;
	Rect view_rect = Rect(0.0f, 0.0f, 0.0f, 0.0f);
	void made();
	void copied() {
		for(ControlScroll &scroll : scrolls) {
			if(scroll.isValidPtr()) scroll = scroll.clonePtr();
		}
	}
	void cleared() {
		for(ControlScroll &scroll : scrolls) releaseLater(std::move(scroll));
	}
};

struct TreePart : ControlPartBase {
	static constexpr ControlPart Id = PartTree;
	bool selectable = true, multi_selection = false;
	String folded_text = "+", expanded_text = "-";
	Texture texture = GraphicsAccess::empty<Texture>();
	String texture_name;
	uint32_t texture_rows = 1, texture_columns = 1;
	std::vector<TreeItem> tree_items;
	uint32_t current_item = String::Maxu32;
	Stored<ControlTree::ChangedCallback> tree_changed;
	Stored<ControlTree::DraggedCallback> tree_dragged;
	Stored<ControlTree::DroppedCallback> tree_dropped;
	Stored<ControlTree::ClickedCallback> tree_clicked, tree_clicked2, tree_clicked_right;
	Stored<ControlTree::ExpandedCallback> tree_expanded;
	Stored<ControlTree::SelectedCallback> tree_selected;
	void cleared() {
		tree_changed.reset(), tree_dragged.reset(), tree_dropped.reset(), tree_clicked.reset(), tree_clicked2.reset();
		tree_clicked_right.reset(), tree_expanded.reset(), tree_selected.reset();
		tree_items.clear();
	}
};

// The text as codes (ending with a 0), a cursor and the other end of a selection.
struct EditPart : ControlPartBase {
	static constexpr ControlPart Id = PartEdit;
	bool frame_shown = true, background = true;
	Color edit_color = Color::white;
	ControlEdit::EditMode edit_mode = ControlEdit::EditModeText;
	uint32_t password_code = '*';
	std::vector<uint32_t> codes = std::vector<uint32_t>(1, 0);
	uint32_t current_index = String::Maxu32, selection_index = String::Maxu32;
	CanvasMesh canvas_mesh = InterfaceAccess::empty<CanvasMesh>();
	Stored<ControlEdit::ClickedCallback> edit_clicked;
	Stored<ControlEdit::ChangedCallback> edit_changed;
	Stored<ControlEdit::ReturnedCallback> edit_returned;
	void copied() { canvas_mesh = InterfaceAccess::empty<CanvasMesh>(); }
	void cleared() { edit_clicked.reset(), edit_changed.reset(), edit_returned.reset(); }
};

// A control of no kind; the kinds add their parts.
struct ControlObject : CanvasPartObject, ControlData {
	explicit ControlObject(Control::Type kind) { type = kind; }
	// the state without the tree
	ControlObject(const ControlObject &other);
	SharedObject *clone() const override { return new ControlObject(*this); }
	void release() override;
	// The part of the kind; null when the kind has none.
	virtual void *findPart(ControlPart part) { return nullptr; }
	// A root is a part of its canvas, after its canvas was set.
	void joinRootCanvas();
};

template <class... Parts> struct KindObject final : ControlObject, Parts... {
	explicit KindObject(Control::Type kind) : ControlObject(kind) { (static_cast<Parts &>(*this).made(), ...); }
	// the state without the tree, the callbacks' owners and the elements
	KindObject(const KindObject &other) : ControlObject(other), Parts(other)... {
		(static_cast<Parts &>(*this).copied(), ...);
		joinRootCanvas();
	}
	SharedObject *clone() const override { return new KindObject(*this); }
	void release() override {
		ControlObject::release();
		(static_cast<Parts &>(*this).cleared(), ...);
		joinRootCanvas();
	}
	void *findPart(ControlPart part) override {
		void *ret = nullptr;
		((part == Parts::Id ? ret = static_cast<Parts *>(this) : ret), ...);
		return ret;
	}
};

// A new control object of the type (null for an unknown type or without memory).
ControlObject *newControlObject(Control::Type type);

// The part of the control behind a handle of any control class (ControlData: what every control
// holds); null for an invalid handle or a kind without the part.
template <class Part> Part *partOf(ControlObject *object) {
	if(object == nullptr) return nullptr;
	if constexpr(std::is_same_v<Part, ControlData>) return object;
	else return static_cast<Part *>(object->findPart(Part::Id));
}
template <class Part> const Part *partOf(const ControlObject *object) { return partOf<Part>(const_cast<ControlObject *>(object)); }
template <class Part> Part *partOf(const Control &control) { return partOf<Part>(InterfaceAccess::get<ControlObject>(control)); }
// The values of a part that a control does not have.
template <class Part> const Part &partDefaults() {
	static const Part *defaults = new Part();
	return *defaults;
}
// A part to read: the control's, else the defaults.
template <class Part> const Part &partOrDefaults(const Control &control) {
	const Part *part = partOf<Part>(control);
	return part != nullptr ? *part : partDefaults<Part>();
}

// Whether a control of the type is a kind of the other type (every type is a Control).
bool isControlKind(Control::Type type, Control::Type kind);
// The control as a handle of its kind when it is one (the engine's own downcast: no journal entry).
template <class Kind> Kind kindOf(const HandleBase &control, Control::Type type) {
	const ControlObject *object = static_cast<const ControlObject *>(control.isValidPtr() ? control.getInternalPtr() : nullptr);
	return object != nullptr && isControlKind(object->type, type) ? InterfaceAccess::share<Kind>(control) : InterfaceAccess::empty<Kind>();
}
// Counts changes of control trees, so that an update sees what its callbacks changed.
void markControlsChanged();

// The text a control's kind is made with, for the journal: "Control* <type>" or "Control* null".
String journalParent(const Control *parent);

} // namespace Kalvoren

// A new object and the destructor and clonePtr of an interface class; every constructor
// records itself.
#define KALVOREN_INTERFACE_DEFINE(CLASS, OBJECT_TYPE, NEW_OBJECT) \
	CLASS::CLASS() : CLASS(static_cast<SharedObject *>(NEW_OBJECT)) { Journal::record(#CLASS "::" #CLASS "()"); } \
	CLASS::~CLASS() {} \
	CLASS CLASS::clonePtr() const { \
		const OBJECT_TYPE *object = InterfaceAccess::get<OBJECT_TYPE>(*this); \
		if(object == nullptr) return InterfaceAccess::empty<CLASS>(); \
		try { \
			return InterfaceAccess::make<CLASS>(object->clone()); \
		} catch(const std::bad_alloc &) { \
			return InterfaceAccess::empty<CLASS>(); \
		} \
	}
