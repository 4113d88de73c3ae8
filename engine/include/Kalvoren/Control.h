// Controls: a tree of interface controls under a ControlRoot that draws on a Canvas.
//
// A parent keeps its children alive; a child knows its parent without keeping it. Geometry is
// in the root's coordinates, the units the mouse is given in: a control's rectangle has left
// and right from x to x + width and bottom and top from y to y + height (bottom <= top). The
// root's update() lays the tree out and feeds it the input given by setMouse, setMouseAxis and
// setKeyboardKey since the last update:
//
// - a control with columns (grid, panel, dialog, group, area) places its children in rows from
//   its bottom, column by column, each at its own size (AlignExpandX and AlignExpandY fill the
//   column and the row), after its margin; any other parent places them at their positions;
//   AlignCenterX, AlignCenterY, AlignLeft, AlignRight, AlignBottom and AlignTop place a child
//   in what its parent gives it; a control without a size takes its children's;
// - a press of ButtonLeft over a control makes it the current and focused control, and the
//   release over the same control clicks it (one click per press); the pressed, released and
//   clicked callbacks of the kind receive the mouse relative to the control's left and bottom;
// - keys pressed go to the input control (an edit field takes it when clicked); Ctrl+C calls
//   the copy callback with the copy text (an edit field's selection when it has one), Ctrl+V
//   the paste callback, whose text becomes the paste text and goes into the input edit field as
//   one edit (one changed callback);
// - a dialog calls its updated callback when its rectangle changed.
//
// Type, state, mesh and axis numbers out of range are ignored by setters and give defaults
// from getters; indices past the end are ignored. Callbacks run inside update() (and the
// setters that say so) with handles of their own: one may destroy the control that calls it.
#pragma once

#include <Kalvoren/Canvas.h>

namespace Kalvoren {

class ControlPanel;
class ControlRoot;
class ControlScroll;
class Window;

class KALVOREN_API Control : public HandleBase {
	KALVOREN_INTERFACE_CLASS(Control, HandleBase)

	enum Type : uint32_t {
		TypeUnknown = 0,
		TypeRoot,
		TypeText,
		TypeRect,
		TypeGrid,
		TypeGroup,
		TypePanel,
		TypeDialog,
		TypeWindow,
		TypeCheck,
		TypeCombo,
		TypeButton,
		TypeSlider,
		TypeScroll,
		TypeSplit,
		TypeArea,
		TypeTree,
		TypeEdit,
		NumTypes,
	};

	enum State : uint32_t {
		StateUnknown = 0,
		StateNormal,
		StateFocused,
		StatePressed,
		StateDisabled,
		NumStates,
	};

	enum Mesh : uint32_t {
		MeshCheck = 0,
		MeshButton,
		MeshSliderLine,
		MeshHScrollLine,
		MeshVScrollLine,
		MeshSliderHandle,
		MeshHScrollHandle,
		MeshVScrollHandle,
		MeshBackground,
		MeshSelection,
		MeshBorder,
		MeshFrame,
		NumMeshes,
	};

	enum Align : uint32_t {
		AlignNone = 0,
		AlignLeft = 1u << 0,
		AlignRight = 1u << 1,
		AlignBottom = 1u << 2,
		AlignTop = 1u << 3,
		AlignCenterX = 1u << 4,
		AlignCenterY = 1u << 5,
		AlignExpandX = 1u << 6,
		AlignExpandY = 1u << 7,
		AlignOverlap = 1u << 8,
		AlignSpacer = 1u << 9,
		AlignAspect = 1u << 10,
		AlignLeftBottom = AlignLeft | AlignBottom,
		AlignLeftTop = AlignLeft | AlignTop,
		AlignRightBottom = AlignRight | AlignBottom,
		AlignRightTop = AlignRight | AlignTop,
		AlignCenter = AlignCenterX | AlignCenterY,
		AlignExpand = AlignExpandX | AlignExpandY,
		NumAligns = 11,
	};

	enum Button : uint32_t {
		ButtonNone = 0,
		ButtonLeft = 1u << 0,
		ButtonLeft2 = 1u << 1,
		ButtonRight = 1u << 2,
		ButtonRight2 = 1u << 3,
		ButtonMiddle = 1u << 4,
		ButtonMiddle2 = 1u << 5,
		NumButtons = 6,
	};

	enum Axis : uint32_t {
		AxisUnknown = 0,
		AxisX,
		AxisY,
		AxisZ,
		AxisW,
		NumAxes,
	};

	// Keys below KeyNone are the ASCII codes of their characters.
	enum Key : uint32_t {
		KeyNone = 128,
		KeyTab,
		KeyBackspace,
		KeyDelete,
		KeyInsert,
		KeyReturn,
		KeyPrior,
		KeyNext,
		KeyEnd,
		KeyHome,
		KeyUp,
		KeyDown,
		KeyLeft,
		KeyRight,
		KeyShift,
		KeyCtrl,
		KeyAlt,
		KeyCmd,
		NumKeys,
	};

	// A control of no kind (a spacer with AlignSpacer) that is the last child of the parent.
	explicit Control(Control *parent);
	Control(Control *parent, float32_t width, float32_t height);

	Type getType() const;
	// The kind's name ("Root" ... "Edit", "Unknown"); "" outside the kinds.
	static const char *getTypeName(Type type);
	const char *getTypeName() const;

	void setAlign(Align align);
	Align getAlign() const;

	void setCreated(bool created);
	bool isCreated() const;
	void setEnabled(bool enabled);
	bool isEnabled() const;
	// Whether the control was enabled, and whether its rectangle changed, at the last update.
	bool wasEnabled() const;
	bool wasUpdated() const;
	void setDisabled(bool disabled);
	bool isDisabled() const;

	// The root's canvas, the root, the nearest panel above (or this one); empty handles when
	// there is none.
	Canvas getCanvas() const;
	ControlRoot getRoot() const;
	ControlPanel getPanel() const;

	// The tree. Index results are Maxu32 when nothing was done; a control never becomes its
	// own ancestor.
	uint32_t setParent(Control &parent);
	Control getParent() const;
	bool isParentEnabled() const;
	bool isParentDisabled() const;
	uint32_t addChild(Control &child);
	// Puts the child at the index and returns the control it replaced (empty when none).
	Control setChild(uint32_t index, Control &child);
	bool raiseChild(Control &child);
	bool lowerChild(Control &child);
	bool removeChild(Control &child);
	void releaseChildren();
	uint32_t findChild(const Control &child) const;
	// With hierarchy, also a child's children at any depth.
	bool isChild(const Control &child, bool hierarchy = false) const;
	uint32_t getNumChildren() const;
	Array<Control> getChildren() const;
	Control getChild(uint32_t index) const;

	void setSize(float32_t width, float32_t height);
	void setSize(const Vector2f &size);
	const Vector2f &getSize() const;
	float32_t getWidth() const;
	float32_t getHeight() const;
	void setPosition(float32_t x, float32_t y, float32_t z = 0.0f);
	void setPosition(const Vector3f &position);
	const Vector3f &getPosition() const;
	float32_t getPositionX() const;
	float32_t getPositionY() const;
	void setOffset(float32_t x, float32_t y, float32_t z = 0.0f);
	void setOffset(const Vector3f &offset);
	const Vector3f &getOffset() const;
	float32_t getOffsetX() const;
	float32_t getOffsetY() const;
	void setMargin(float32_t left, float32_t right, float32_t bottom, float32_t top);
	void setMargin(float32_t horizontal, float32_t vertical);
	void setMargin(float32_t value);
	void setMargin(const Rect &margin);
	const Rect &getMargin() const;

	// The rectangle of the last layout (update()); before any, the position and the size.
	const Rect &getRect() const;
	State getState() const;
};

// The upcast getter of a kind and the downcasts into it from each of its bases.
#define KALVOREN_CONTROL_KIND(CLASS, BASE, GETTER) \
	KALVOREN_INTERFACE_CLASS(CLASS, BASE) \
	explicit CLASS(Control &control); \
	BASE GETTER() const { return *this; }

class KALVOREN_API ControlRoot : public Control {
	KALVOREN_CONTROL_KIND(ControlRoot, Control, getControl)

	using CopyCallback = Function<void(ControlRoot, const char *)>;
	using PasteCallback = Function<String(ControlRoot)>;

	// A root that draws on the canvas (blob: the style comes from the built-in tables).
	explicit ControlRoot(Canvas &canvas, bool blob = false);

	void setViewport(uint32_t width, uint32_t height);
	void setViewport(float32_t width, float32_t height);
	void setViewport(const Viewport &viewport);
	const Viewport &getViewport() const;

	String getFontName() const;
	void setFontName(const char *name);
	void setFontName(const String &name);
	// A font from num_rows rows of 256 bytes (none: false), added to the canvas under the name.
	bool setFontBlob(const uint8_t (*blob)[256], const char *name = nullptr, uint32_t num_rows = 0);
	bool setFontSize(uint32_t size, bool update = false);
	uint32_t getFontSize() const;
	bool setFontScale(uint32_t scale, bool update = false);
	uint32_t getFontScale() const;
	bool setFontStyle(const FontStyle &style, bool update = false);
	const FontStyle &getFontStyle() const;

	// The style texture and the size its regions are measured in (0: the texture's own).
	String getTextureName() const;
	bool setTextureName(const char *name, uint32_t width = 0, uint32_t height = 0, float32_t border = 0.0f);
	bool setTextureName(const String &name, uint32_t width = 0, uint32_t height = 0, float32_t border = 0.0f);
	bool setTextureBlob(const uint8_t (*blob)[256], const char *name = nullptr, uint32_t width = 0, uint32_t height = 0, float32_t border = 0.0f,
		uint32_t num_rows = 0);
	float32_t getTextureWidth() const;
	float32_t getTextureHeight() const;

	// The style tables, per control type, style mesh and state.
	void setTextColor(Type type, State state, const Color &color);
	void setTextOffset(Type type, State state, const Vector3f &offset);
	const Color &getTextColor(Type type, State state) const;
	const Vector3f &getTextOffset(Type type, State state) const;
	void setMeshColor(Mesh mesh, State state, const Color &color);
	// One region for every state, or the regions rectangle cut into one column per state from
	// StateNormal on; the border becomes the mesh's margin.
	void setMeshRegion(Mesh mesh, const Rect &grid, const Rect &region, const Vector2f &border);
	void setMeshRegions(Mesh mesh, const Rect &grid, const Rect &regions, const Vector2f &border);
	// The colour packed as RGBAu8.
	uint32_t getMeshColor(Mesh mesh, State state) const;
	const Rect &getMeshGrid(Mesh mesh) const;
	const Rect &getMeshMargin(Mesh mesh) const;
	const Rect &getMeshRegion(Mesh mesh, State state) const;

	void setGroupRadius(float32_t radius);
	void setGroupColor(const Color &color);
	float32_t getGroupRadius() const;
	const Color &getGroupColor() const;
	void setPanelRadius(float32_t radius);
	void setPanelColor(const Color &color);
	float32_t getPanelRadius() const;
	const Color &getPanelColor() const;
	void setCheckedColor(const Color &color);
	const Color &getCheckedColor() const;
	void setSplitSize(float32_t size);
	float32_t getSplitSize() const;

	// Input for the next update().
	void setMouse(int32_t x, int32_t y, Button buttons);
	void setMouse(float32_t x, float32_t y, Button buttons);
	const Vector2f &getMouse() const;
	Button getMouseButtons() const;
	float32_t getMouseX() const;
	float32_t getMouseY() const;
	// Wheel movement: AxisY scrolls the scroll bar, slider or area under the mouse.
	void setMouseAxis(Axis axis, float32_t delta);
	void setMouseAlign(Align align, bool clear = true);
	Align getMouseAlign() const;
	// A key (ASCII below KeyNone, a Key, up to NumKeys) with its character code; false for a key
	// out of range.
	bool setKeyboardKey(uint32_t key, uint32_t code, bool value);
	bool getKeyboardKey(uint32_t key, bool clear = false);

	// The tracked controls: current (pressed, with grab while the mouse is held), focused,
	// mouse (under the mouse), input (receives the keys) and modal. Each keeps its control
	// alive until cleared or replaced.
	void clearCurrentControl();
	void setCurrentControl(Control control, bool grab = false);
	Control getCurrentControl() const;
	bool isCurrentControl() const;
	bool getControlGrab() const;
	void clearFocusedControl();
	void setFocusedControl(Control control);
	Control getFocusedControl() const;
	bool isFocusedControl() const;
	void clearMouseControl();
	void setMouseControl(Control control);
	Control getMouseControl() const;
	bool isMouseControl() const;
	void clearInputControl();
	void setInputControl(Control control);
	Control getInputControl() const;
	bool isInputControl() const;
	void clearModalControl();
	void setModalControl(Control control);
	Control getModalControl() const;
	bool isModalControl() const;

	void setOverlayOrder(int32_t order);
	int32_t getOverlayOrder() const;

	// Lays out and feeds the input; true when the callbacks changed the tree, so that another
	// update would lay it out anew.
	bool update(uint32_t scale = 0, int32_t order = 0);

	void setCopyText(const char *text);
	void setCopyText(const String &text);
	String getPasteText() const;
	void setCopyCallback(const CopyCallback &func);
	void setPasteCallback(const PasteCallback &func);
};

// The settings of a column layout, declared once for the controls that have one.
#define KALVOREN_CONTROL_COLUMNS \
	void setColumns(uint32_t columns); \
	uint32_t getColumns() const; \
	void setSpacing(float32_t x, float32_t y); \
	void setSpacing(const Vector2f &spacing); \
	const Vector2f &getSpacing() const; \
	void setColumnRatio(uint32_t index, float32_t ratio); \
	float32_t getColumnRatio(uint32_t index) const; \
	const Vector2f &getControlsSize() const;
#define KALVOREN_CONTROL_STYLES \
	void setStrokeStyle(const StrokeStyle &style); \
	const StrokeStyle &getStrokeStyleConst() const; \
	StrokeStyle &getStrokeStyle(); \
	void setGradientStyle(const GradientStyle &style); \
	const GradientStyle &getGradientStyleConst() const; \
	GradientStyle &getGradientStyle();

// The most columns, items and codes a control holds.
constexpr uint32_t ControlMaxItems = 1u << 20;

class KALVOREN_API ControlText : public Control {
	KALVOREN_CONTROL_KIND(ControlText, Control, getControl)

	explicit ControlText(Control *parent);
	ControlText(Control *parent, const char *text);
	ControlText(Control *parent, const String &text);

	void setMode(CanvasElement::Mode mode);
	CanvasElement::Mode getMode() const;
	// The pipeline the text is drawn with, and the callback its element draws with.
	void setPipeline(Pipeline &pipeline, const CanvasElement::DrawCallback &func);
	void setPipeline(Pipeline &pipeline);
	Pipeline getPipeline() const;
	void setColor(float32_t r, float32_t g, float32_t b, float32_t a);
	void setColor(const Color &color);
	const Color &getColor() const;
	void setFilter(Sampler::Filter filter);
	Sampler::Filter getFilter() const;
	void setAnisotropy(uint32_t anisotropy);
	uint32_t getAnisotropy() const;
	void setBlend(Pipeline::BlendOp op, Pipeline::BlendFunc src, Pipeline::BlendFunc dest);
	Pipeline::BlendOp getBlendOp() const;
	Pipeline::BlendFunc getBlendSrcFunc() const;
	Pipeline::BlendFunc getBlendDestFunc() const;

	void setFontName(const char *name);
	void setFontName(const String &name);
	String getFontName() const;
	void setFontColor(const Color &color);
	const Color &getFontColor() const;
	bool setFontSize(uint32_t size);
	uint32_t getFontSize() const;
	bool setFontStyle(const FontStyle &style);
	const FontStyle &getFontStyleConst() const;
	FontStyle &getFontStyle();
	void setFontAlign(Align align);
	Align getFontAlign() const;

	void setText(const char *text);
	void setText(const String &text);
	String getText() const;
	// The element that holds the text (on the root's canvas when there is one).
	CanvasText getCanvasText() const;
};

#define KALVOREN_CONTROL_TEXT_KIND(CLASS) \
	KALVOREN_CONTROL_KIND(CLASS, ControlText, getControlText) \
	explicit CLASS(ControlText &control);

class KALVOREN_API ControlRect : public Control {
	KALVOREN_CONTROL_KIND(ControlRect, Control, getControl)

	using PressedCallback = Function<void(ControlRect, float32_t, float32_t)>;
	using ReleasedCallback = Function<void(ControlRect, float32_t, float32_t)>;
	using ClickedCallback = Function<void(ControlRect)>;

	explicit ControlRect(Control *parent);
	ControlRect(Control *parent, Texture &texture);
	ControlRect(Control *parent, const char *name);
	ControlRect(Control *parent, CanvasElement::Mode mode);

	// Whether clicks reach the callbacks.
	void setCallback(bool callback);
	bool getCallback() const;
	void setFullscreen(bool fullscreen);
	bool isFullscreen() const;
	void setMode(CanvasElement::Mode mode);
	CanvasElement::Mode getMode() const;
	void setPipeline(Pipeline &pipeline, const CanvasElement::DrawCallback &func);
	void setPipeline(Pipeline &pipeline);
	Pipeline getPipeline() const;
	void setRadius(float32_t radius);
	float32_t getRadius() const;
	void setColor(float32_t r, float32_t g, float32_t b, float32_t a);
	void setColor(const Color &color);
	const Color &getColor() const;
	KALVOREN_CONTROL_STYLES
	void setMipmap(float32_t mipmap);
	float32_t getMipmap() const;
	void setFilter(Sampler::Filter filter);
	Sampler::Filter getFilter() const;
	void setAnisotropy(uint32_t anisotropy);
	uint32_t getAnisotropy() const;
	void setWrapMode(Sampler::WrapMode mode);
	Sampler::WrapMode getWrapMode() const;
	void setBlend(Pipeline::BlendOp op, Pipeline::BlendFunc src, Pipeline::BlendFunc dest);
	Pipeline::BlendOp getBlendOp() const;
	Pipeline::BlendFunc getBlendSrcFunc() const;
	Pipeline::BlendFunc getBlendDestFunc() const;
	void setTexture(Texture &texture, bool linear = false);
	Texture getTexture() const;
	bool getTextureLinear() const;
	void setTextureName(const char *name);
	void setTextureName(const String &name);
	String getTextureName() const;
	void setTextureScale(float32_t scale_x, float32_t scale_y);
	float32_t getTextureScaleX() const;
	float32_t getTextureScaleY() const;
	void setTextureFlip(bool flip_x, bool flip_y);
	bool getTextureFlipX() const;
	bool getTextureFlipY() const;
	void setTextureProj(bool projection);
	bool getTextureProj() const;
	void setTexCoord(float32_t left, float32_t right, float32_t bottom, float32_t top);
	void setTexCoord(const Rect &texcoord);
	const Rect &getTexCoord() const;

	void setPressedCallback(const PressedCallback &func);
	void setReleasedCallback(const ReleasedCallback &func);
	void setClickedCallback(const ClickedCallback &func);
	void setClicked2Callback(const ClickedCallback &func);
	void setClickedRightCallback(const ClickedCallback &func);

	CanvasRect getCanvasRect() const;
	CanvasMesh getCanvasMesh() const;
};

class KALVOREN_API ControlGrid : public Control {
	KALVOREN_CONTROL_KIND(ControlGrid, Control, getControl)

	explicit ControlGrid(Control *parent);
	ControlGrid(Control *parent, uint32_t columns);
	ControlGrid(Control *parent, uint32_t columns, float32_t x, float32_t y = 0.0f);

	KALVOREN_CONTROL_COLUMNS
};

class KALVOREN_API ControlGroup : public ControlText {
	KALVOREN_CONTROL_TEXT_KIND(ControlGroup)

	using ClickedCallback = Function<void(ControlGroup)>;

	explicit ControlGroup(Control *parent, bool above = false);
	ControlGroup(Control *parent, const char *text, bool above = false);
	ControlGroup(Control *parent, const String &text, bool above = false);
	ControlGroup(Control *parent, const char *text, uint32_t columns, bool above = false);
	ControlGroup(Control *parent, const char *text, uint32_t columns, float32_t x, float32_t y, bool above = false);

	void setAbove(bool above, bool text = true);
	bool isAbove() const;
	bool isBelow() const;
	// A foldable group folds and expands when its title is clicked.
	void setFoldable(bool foldable);
	bool isFoldable() const;
	void setExpanded(bool expanded);
	bool isExpanded() const;
	void setBackground(bool background);
	bool getBackground() const;
	void setGroupRadius(float32_t radius);
	float32_t getGroupRadius() const;
	void setGroupColor(const Color &color);
	const Color &getGroupColor() const;
	KALVOREN_CONTROL_STYLES
	void setFoldedText(const char *text);
	void setFoldedText(const String &text);
	String getFoldedText() const;
	void setExpandedText(const char *text);
	void setExpandedText(const String &text);
	String getExpandedText() const;
	KALVOREN_CONTROL_COLUMNS

	void setClickedCallback(const ClickedCallback &func);
	bool isClicked() const;
	CanvasRect getCanvasRect() const;
};

class KALVOREN_API ControlPanel : public ControlRect {
	KALVOREN_CONTROL_KIND(ControlPanel, ControlRect, getControlRect)

	explicit ControlPanel(ControlRect &control);
	explicit ControlPanel(Control *parent);
	ControlPanel(Control *parent, uint32_t columns);
	ControlPanel(Control *parent, uint32_t columns, float32_t x, float32_t y);

	KALVOREN_CONTROL_COLUMNS
};

class KALVOREN_API ControlDialog : public ControlPanel {
	KALVOREN_CONTROL_KIND(ControlDialog, ControlPanel, getControlPanel)

	using UpdatedCallback = Function<void(ControlDialog)>;

	explicit ControlDialog(ControlPanel &control);
	explicit ControlDialog(ControlRect &control);
	explicit ControlDialog(Control *parent);
	ControlDialog(Control *parent, uint32_t columns);
	ControlDialog(Control *parent, uint32_t columns, float32_t x, float32_t y);

	// A constrained dialog stays inside the root's viewport.
	void setConstrained(bool contrained);
	bool isConstrained() const;
	void setResizable(bool resizable);
	bool isResizable() const;
	// The width of the edge that resizes; the edge the mouse was last over.
	void setResizeArea(float32_t area);
	float32_t getResizeArea() const;
	Align getResizeAlign() const;
	void setMousePosition(const Vector2f &position);
	const Vector2f &getMousePosition() const;
	void setUpdatedCallback(const UpdatedCallback &func);
	bool isUpdated() const;
};

// A dialog in a window of its own: headless here, the two windows are kept as given.
class KALVOREN_API ControlWindow : public ControlDialog {
	KALVOREN_CONTROL_KIND(ControlWindow, ControlDialog, getControlDialog)

	explicit ControlWindow(ControlDialog &control);
	explicit ControlWindow(ControlPanel &control);
	explicit ControlWindow(ControlRect &control);
	ControlWindow(ControlRoot *root, Window &parent, Window &window);
	ControlWindow(ControlRoot *root, Window &parent, Window &window, uint32_t columns);
	ControlWindow(ControlRoot *root, Window &parent, Window &window, uint32_t columns, float32_t x, float32_t y);

	Window getParentWindow() const;
	Window getDialogWindow() const;
};

class KALVOREN_API ControlCheck : public ControlText {
	KALVOREN_CONTROL_TEXT_KIND(ControlCheck)

	using ClickedCallback = Function<void(ControlCheck)>;

	explicit ControlCheck(Control *parent);
	ControlCheck(Control *parent, const char *text, bool checked = false);
	ControlCheck(Control *parent, const String &text, bool checked = false);

	void setCheckText(const char *text);
	void setCheckText(const String &text);
	String getCheckText() const;
	void setCheckColor(const Color &color);
	const Color &getCheckColor() const;
	void setCheckedColor(const Color &color);
	const Color &getCheckedColor() const;
	// Toggles the state (and calls the clicked callback when asked); returns the new state.
	bool switchChecked(bool callback = false);
	void setChecked(bool checked, bool callback = false);
	bool isChecked() const;
	void setClickedCallback(const ClickedCallback &func);
	bool isClicked() const;
	CanvasMesh getCanvasMesh() const;
};

class KALVOREN_API ControlCombo : public ControlText {
	KALVOREN_CONTROL_TEXT_KIND(ControlCombo)

	using ClickedCallback = Function<void(ControlCombo)>;
	using ChangedCallback = Function<void(ControlCombo)>;

	explicit ControlCombo(Control *parent);

	void setTextEnabled(bool enabled);
	bool isTextEnabled() const;
	void setMultiSelection(bool multi_selection);
	bool isMultiSelection() const;
	void setComboText(const char *text);
	void setComboText(const String &text);
	String getComboText() const;
	void setComboColor(const Color &color);
	const Color &getComboColor() const;
	void setItemsSpacing(float32_t spacing);
	float32_t getItemsSpacing() const;

	void clearItems();
	// Inserts before the index (at the end past it).
	void addItem(uint32_t index, const char *text);
	void addItem(uint32_t index, const String &text);
	uint32_t addItem(const char *text);
	uint32_t addItem(const String &text);
	void removeItem(uint32_t index);
	uint32_t getNumItems() const;
	bool switchItemSelected(uint32_t index);
	void setItemSelected(uint32_t index, bool selected);
	bool isItemSelected(uint32_t index) const;
	void setItemText(uint32_t index, const char *text);
	void setItemText(uint32_t index, const String &text);
	String getItemText(uint32_t index) const;
	uint32_t findItemText(const char *text) const;
	uint32_t findItemText(const String &text) const;
	void setItemColor(uint32_t index, const Color &color);
	const Color &getItemColor(uint32_t index) const;
	// The current item (Maxu32: none); the callback asks for the changed callback.
	void setCurrentIndex(uint32_t index, bool callback = false);
	bool setCurrentText(const char *text, bool callback = false);
	bool setCurrentText(const String &text, bool callback = false);
	uint32_t getCurrentIndex() const;
	String getCurrentText() const;

	void setClickedCallback(const ClickedCallback &func);
	bool isClicked() const;
	void setChangedCallback(const ChangedCallback &func);
	bool isChanged() const;
	CanvasMesh getCanvasMesh() const;
};

class KALVOREN_API ControlButton : public ControlText {
	KALVOREN_CONTROL_TEXT_KIND(ControlButton)

	using PressedCallback = Function<void(ControlButton, float32_t, float32_t)>;
	using ReleasedCallback = Function<void(ControlButton, float32_t, float32_t)>;
	using ClickedCallback = Function<void(ControlButton)>;

	explicit ControlButton(Control *parent);
	ControlButton(Control *parent, const char *text);
	ControlButton(Control *parent, const String &text);

	void setBackground(bool background);
	bool getBackground() const;
	void setButtonMode(CanvasElement::Mode mode);
	CanvasElement::Mode getButtonMode() const;
	void setButtonRadius(float32_t radius);
	float32_t getButtonRadius() const;
	void setButtonColor(const Color &color);
	const Color &getButtonColor() const;
	KALVOREN_CONTROL_STYLES

	void setPressedCallback(const PressedCallback &func);
	bool isPressed() const;
	void setReleasedCallback(const ReleasedCallback &func);
	bool isReleased() const;
	void setClickedCallback(const ClickedCallback &func);
	bool isClicked() const;
	CanvasRect getCanvasRect() const;
	CanvasMesh getCanvasMesh() const;
};

class KALVOREN_API ControlSlider : public ControlText {
	KALVOREN_CONTROL_TEXT_KIND(ControlSlider)

	using ChangedCallback = Function<void(ControlSlider)>;
	using ClickedCallback = Function<void(ControlSlider)>;
	using PressedCallback = Function<void(ControlSlider)>;
	using ReleasedCallback = Function<void(ControlSlider)>;
	using FormatCallback = Function<String(ControlSlider)>;

	explicit ControlSlider(Control *parent);
	ControlSlider(Control *parent, const char *text);
	ControlSlider(Control *parent, const String &text);
	ControlSlider(Control *parent, const char *text, uint32_t digits);
	ControlSlider(Control *parent, const char *text, uint32_t digits, float64_t value);
	ControlSlider(Control *parent, const char *text, uint32_t digits, float64_t value, float64_t min, float64_t max);
	ControlSlider(Control *parent, const char *text, float64_t value, float64_t min, float64_t max);
	ControlSlider(Control *parent, const char *text, uint32_t value, uint32_t min, uint32_t max);
	ControlSlider(Control *parent, const char *text, int32_t value, int32_t min, int32_t max);

	// A constrained slider keeps its value inside the range.
	void setConstrained(bool contrained);
	bool isConstrained() const;
	void setTextEnabled(bool enabled);
	bool isTextEnabled() const;
	void setSliderColor(const Color &color);
	const Color &getSliderColor() const;
	// The slider's text is its value with the digits after the point, through the format (a
	// printf format with one double, "%s" taking the value's text) or the format callback.
	void setDigits(uint32_t digits);
	uint32_t getDigits() const;
	void setStep(float64_t step);
	float64_t getStep() const;
	// With exponent, values are powers of the base: value = base ^ linear value.
	void setBase(float64_t base);
	float64_t getBase() const;
	void setFormat(const char *format);
	void setFormat(const String &format);
	String getFormat() const;
	void setValue(float64_t value, bool callback = false, bool exponent = false);
	float64_t getValue(bool exponent = false) const;
	float32_t getValuef32(bool exponent = false) const;
	uint32_t getValueu32(bool exponent = false) const;
	int32_t getValuei32(bool exponent = false) const;
	void setRange(float64_t min, float64_t max, bool exponent = false);
	float64_t getMinRange(bool exponent = false) const;
	float64_t getMaxRange(bool exponent = false) const;
	void setHandleSize(float32_t size);
	float32_t getHandleSize() const;

	void setFormatCallback(const FormatCallback &func);
	void setPressedCallback(const PressedCallback &func);
	bool isPressed() const;
	void setReleasedCallback(const ReleasedCallback &func);
	bool isReleased() const;
	void setClickedCallback(const ClickedCallback &func);
	void setClicked2Callback(const ClickedCallback &func);
	void setClickedRightCallback(const ClickedCallback &func);
	bool isClicked() const;
	void setChangedCallback(const ChangedCallback &func);
	bool isChanged(bool clear = true);
	CanvasMesh getCanvasMesh() const;
};

class KALVOREN_API ControlScroll : public ControlText {
	KALVOREN_CONTROL_TEXT_KIND(ControlScroll)

	using ClickedCallback = Function<void(ControlScroll)>;
	using ChangedCallback = Function<void(ControlScroll)>;

	explicit ControlScroll(Control *parent, bool vertical = false);
	ControlScroll(Control *parent, float64_t value, bool vertical = false);
	ControlScroll(Control *parent, float64_t value, float64_t frame, float64_t range, bool vertical = false);
	ControlScroll(Control *parent, uint32_t value, uint32_t frame, uint32_t range, bool vertical = false);
	ControlScroll(Control *parent, int32_t value, int32_t frame, int32_t range, bool vertical = false);

	void setVertical(bool vertical, bool text = true);
	bool isHorizontal() const;
	bool isVertical() const;
	void setPrevText(const char *text);
	void setPrevText(const String &text);
	String getPrevText() const;
	void setNextText(const char *text);
	void setNextText(const String &text);
	String getNextText() const;
	void setScrollColor(const Color &color);
	const Color &getScrollColor() const;
	// The value runs from 0 to range - frame.
	void setStep(float64_t step);
	float64_t getStep() const;
	void setValue(float64_t value, bool callback = false);
	float64_t getValue() const;
	void setFrame(float64_t frame);
	float64_t getFrame() const;
	void setRange(float64_t range);
	float64_t getRange() const;
	void setFrameAlign(Align align);
	Align getFrameAlign() const;

	void setClickedCallback(const ClickedCallback &func);
	bool isClicked() const;
	void setChangedCallback(const ChangedCallback &func);
	bool isChanged(bool clear = true);
	CanvasMesh getCanvasMesh() const;
};

class KALVOREN_API ControlSplit : public Control {
	KALVOREN_CONTROL_KIND(ControlSplit, Control, getControl)

	explicit ControlSplit(Control *parent, bool vertical = false);
	ControlSplit(Control *parent, float32_t value, bool vertical = false);

	void setAbsolute(bool absolute);
	bool isAbsolute() const;
	void setVertical(bool vertical);
	bool isHorizontal() const;
	bool isVertical() const;
	// The share of the first child (absolute: its size in units).
	void setValue(float32_t value);
	float32_t getValue() const;
	void setHandleSize(float32_t size);
	float32_t getHandleSize() const;
	const Vector2f &getControlsSize() const;
};

class KALVOREN_API ControlArea : public Control {
	KALVOREN_CONTROL_KIND(ControlArea, Control, getControl)

	explicit ControlArea(Control *parent);
	ControlArea(Control *parent, uint32_t columns);
	ControlArea(Control *parent, bool horizontal, bool vertical);
	ControlArea(Control *parent, uint32_t columns, float32_t x, float32_t y);

	void setAbsolute(bool absolute);
	bool isAbsolute() const;
	void setScalable(bool scalable);
	bool isScalable() const;
	void setScrollable(bool scrollable);
	bool isScrollable() const;
	// The scale stays inside the scale range.
	void setScale(float32_t scale);
	float32_t getScale() const;
	void setScaleRange(float32_t min, float32_t max);
	float32_t getMinScale() const;
	float32_t getMaxScale() const;
	void setHorizontalStep(float64_t step);
	void setVerticalStep(float64_t step);
	void setStep(float64_t horizontal, float64_t vertical);
	float64_t getHorizontalStep() const;
	float64_t getVerticalStep() const;
	void setHorizontalValue(float64_t value);
	void setVerticalValue(float64_t value);
	void setValue(float64_t horizontal, float64_t vertical);
	float64_t getHorizontalValue() const;
	float64_t getVerticalValue() const;
	void setFrameAlign(Align align);
	Align getFrameAlign() const;
	// The visible part (frame) and the whole (range) of the content, from the last update.
	float64_t getHorizontalFrame() const;
	float64_t getVerticalFrame() const;
	float64_t getHorizontalRange() const;
	float64_t getVerticalRange() const;
	void setHorizontalEnabled(bool enabled, bool dynamic = false);
	bool isHorizontalEnabled() const;
	bool isHorizontalDynamic() const;
	bool isHorizontalHidden() const;
	ControlScroll getHorizontalScroll() const;
	void setVerticalEnabled(bool enabled, bool dynamic = false);
	bool isVerticalEnabled() const;
	bool isVerticalDynamic() const;
	bool isVerticalHidden() const;
	ControlScroll getVerticalScroll() const;
	bool setFontSize(uint32_t size);
	uint32_t getFontSize() const;
	bool setFontStyle(const FontStyle &style);
	const FontStyle &getFontStyleConst() const;
	FontStyle &getFontStyle();
	KALVOREN_CONTROL_COLUMNS
	const Vector2f &getControlsOffset() const;
	const Rect &getViewRect() const;
};

// A tree of text items: every item has a parent (Maxu32: none) and ordered children.
class KALVOREN_API ControlTree : public ControlText {
	KALVOREN_CONTROL_TEXT_KIND(ControlTree)

	using ChangedCallback = Function<void(ControlTree, uint32_t)>;
	using DraggedCallback = Function<bool(ControlTree, uint32_t)>;
	using DroppedCallback = Function<void(ControlTree, uint32_t)>;
	using ClickedCallback = Function<void(ControlTree, uint32_t)>;
	using ExpandedCallback = Function<void(ControlTree, uint32_t)>;
	using SelectedCallback = Function<void(ControlTree)>;

	explicit ControlTree(Control *parent);

	void setSelectable(bool selectable);
	bool isSelectable() const;
	void setMultiSelection(bool multi_selection);
	bool isMultiSelection() const;
	void setFoldedText(const char *text);
	void setFoldedText(const String &text);
	String getFoldedText() const;
	void setExpandedText(const char *text);
	void setExpandedText(const String &text);
	String getExpandedText() const;
	void setTexture(Texture &texture, uint32_t rows = 1, uint32_t columns = 1);
	Texture getTexture() const;
	void setTextureName(const char *name, uint32_t rows = 1, uint32_t columns = 1);
	void setTextureName(const String &name, uint32_t rows = 1, uint32_t columns = 1);
	String getTextureName() const;
	void setTextureGrid(uint32_t rows, uint32_t columns);
	uint32_t getTextureRows() const;
	uint32_t getTextureColumns() const;

	void clearItems();
	// The new item's number (Maxu32 when the tree is full).
	uint32_t addItem(const char *text, uint32_t parent = 0xffffffffu, bool expanded = true);
	uint32_t addItem(const String &text, uint32_t parent = 0xffffffffu, bool expanded = true);
	// Removes the item (and with children its children; else they go to its parent). Item
	// numbers are those of the remaining items in order: the later ones move down by one.
	void removeItem(uint32_t item, bool children = false);
	void viewItem(uint32_t item);
	uint32_t getNumItems() const;
	// The item at the position among all items, in order.
	uint32_t getItem(uint32_t index) const;
	bool switchItemHidden(uint32_t item, bool children = false);
	void setItemHidden(uint32_t item, bool hidden, bool children = false);
	bool isItemHidden(uint32_t item) const;
	bool switchItemExpanded(uint32_t item, bool children = false);
	void setItemExpanded(uint32_t item, bool expanded, bool children = false);
	bool isItemExpanded(uint32_t item) const;
	bool switchItemSelected(uint32_t item, bool children = false);
	void setItemSelected(uint32_t item, bool selected, bool children = false);
	bool isItemSelected(uint32_t item) const;
	void setItemParent(uint32_t item, uint32_t parent);
	uint32_t getItemParent(uint32_t item) const;
	bool isItemParent(uint32_t item, uint32_t parent, bool hierarchy = false) const;
	void addItemChild(uint32_t item, uint32_t child);
	void removeItemChild(uint32_t item, uint32_t child);
	void addItemChildren(uint32_t item, const Array<uint32_t> &children);
	void removeItemChildren(uint32_t item, const Array<uint32_t> &children);
	uint32_t findItemChild(uint32_t item, uint32_t child) const;
	bool isItemChild(uint32_t item, uint32_t child) const;
	uint32_t getNumItemChildren(uint32_t item) const;
	uint32_t getItemChild(uint32_t item, uint32_t index) const;
	Array<uint32_t> getItemChildren(uint32_t item) const;
	void setItemText(uint32_t item, const char *text);
	void setItemText(uint32_t item, const String &text);
	String getItemText(uint32_t item) const;
	uint32_t findItemText(const char *text) const;
	uint32_t findItemText(const String &text) const;
	void setItemColor(uint32_t item, const Color &color);
	const Color &getItemColor(uint32_t item) const;
	void setItemTexture(uint32_t item, uint32_t row, uint32_t column = 0);
	uint32_t getItemTextureRow(uint32_t item) const;
	uint32_t getItemTextureColumn(uint32_t item) const;
	// An address the tree keeps for the item and never reads.
	void setItemData(uint32_t item, void *data);
	void *getItemData(uint32_t item) const;
	// select: the item becomes selected (the only one without multi-selection); view: viewItem;
	// callback: the changed callback, and the selected one when selecting.
	void setCurrentItem(uint32_t item, bool select = false, bool view = false, bool callback = false);
	uint32_t getCurrentItem() const;
	String getCurrentText() const;
	void setSelection();
	void clearSelection();
	void inverseSelection();
	uint32_t getNumSelectedItems() const;
	uint32_t getSelectedItem(uint32_t index) const;
	Array<uint32_t> getSelectedItems() const;

	// The shown items' index from the tree's bottom, one font line each (what clicks hit).
	uint32_t getItemAt(float32_t x, float32_t y) const;

	void setChangedCallback(const ChangedCallback &func);
	void setDraggedCallback(const DraggedCallback &func);
	void setDroppedCallback(const DroppedCallback &func);
	void setClickedCallback(const ClickedCallback &func);
	void setClicked2Callback(const ClickedCallback &func);
	void setClickedRightCallback(const ClickedCallback &func);
	void setExpandedCallback(const ExpandedCallback &func);
	void setSelectedCallback(const SelectedCallback &func);
};

class KALVOREN_API ControlEdit : public ControlText {
	KALVOREN_CONTROL_TEXT_KIND(ControlEdit)

	using ClickedCallback = Function<void(ControlEdit)>;
	using ChangedCallback = Function<void(ControlEdit)>;
	using ReturnedCallback = Function<void(ControlEdit)>;

	enum EditMode : uint32_t {
		EditModeText = 0,
		EditModePassword,
		EditModeNumber,
		EditModeSigned,
		EditModeUnsigned,
		EditModeHexadecimal,
		NumEditModes,
	};

	explicit ControlEdit(Control *parent);
	ControlEdit(Control *parent, const char *text);
	ControlEdit(Control *parent, const String &text);

	void setFrame(bool frame);
	bool getFrame() const;
	void setBackground(bool background);
	bool getBackground() const;
	void setEditColor(const Color &color);
	const Color &getEditColor() const;
	// The modes other than text and password take only the characters of their numbers.
	void setEditMode(EditMode mode);
	EditMode getEditMode() const;
	void setPasswordCode(uint32_t code);
	uint32_t getPasswordCode() const;
	// The text as UTF-32 codes (no terminating zero counted; the storage has one).
	uint32_t getNumCodes() const;
	const uint32_t *getCodes() const;
	// The cursor and the other end of the selection (Maxu32: no selection).
	void setCurrentIndex(uint32_t index, uint32_t selection_index = 0xffffffffu);
	uint32_t getCurrentIndex() const;
	uint32_t getSelectionIndex() const;
	// Selects everything (current puts the cursor at the end; changed calls the changed callback).
	void setSelection(bool current = false, bool changed = false);
	void clearSelection();
	String getSelectedText() const;
	// One key: a character code inserts (replacing the selection), backspace, delete, the
	// arrows, home and end edit and move, return calls the returned callback. True when the
	// key was taken.
	bool updateKeyboard(ControlRoot &root, uint32_t key, uint32_t code);

	void setClickedCallback(const ClickedCallback &func);
	bool isClicked() const;
	void setChangedCallback(const ChangedCallback &func);
	bool isChanged() const;
	void setReturnedCallback(const ReturnedCallback &func);
	bool isReturned() const;
	CanvasMesh getCanvasMesh() const;
};

} // namespace Kalvoren
