/*
 * Gives the text, rectangle, grid, panel, dialog, window, group, check, button, split and area
 * controls their constructors and accessors, largely by expanding the macros of ControlKind.h over
 * the parts that hold the state. A constructor makes the object, writes one journal line, attaches
 * the control to its parent and then runs ordinary setters, so constructor arguments obey the same
 * checks as later calls. Text and font calls are handed to the text element kept in the text part.
 * Many setters only store a field, while a new text, column count or area value also calls
 * markControlsChanged. Downcasts between kinds check the object's type and give an empty handle
 * when it does not fit.
 */
#include "source/interface/ControlKind.h"

#include <Kalvoren/Window.h>

#include <cmath>
#include <cstdio>

namespace Kalvoren {

// Declared by hand because ControlText::setText needs it for controls that also have an edit part.
void updateEditText(TextPart *text, EditPart *edit);

// ControlText: the text and its font live in the text element.
KIND_BASICS(ControlText, TypeText)
KIND_NEW(ControlText, TypeText, (Control * parent), "")
KIND_END
KIND_NEW(ControlText, TypeText, (Control * parent, const char *text), ", const char* %s", journalText(text))
setText(text);
KIND_END
KIND_NEW(ControlText, TypeText, (Control * parent, const String &text), ", String %s", text.get())
setText(text);
KIND_END

KIND_ENUM(ControlText, TextPart, CanvasElement::Mode, setMode, getMode, mode, CanvasElement::NumModes)
KIND_PIPELINE(ControlText, TextPart)
KIND_COLOR4(ControlText, TextPart)
KIND_ENUM(ControlText, TextPart, Sampler::Filter, setFilter, getFilter, filter, Sampler::NumFilters)
KIND_FIELD(ControlText, TextPart, uint32_t, setAnisotropy, getAnisotropy, anisotropy)
KIND_BLEND(ControlText, TextPart)
KIND_ALIGN(ControlText, TextPart, setFontAlign, getFontAlign, font_align)

// The text element of a text control; an empty handle for any other handle.
static CanvasText textOf(const Control &control) {
	// Hands out the handle by value. The font and text methods below call through this temporary,
	// and for a control without a text part they call an empty handle instead of testing for null
	// themselves.
	const TextPart *part = partOf<TextPart>(control);
	return part != nullptr ? part->canvas_text : Access::empty<CanvasText>();
}
// The text element's object; null for any other handle.
static ElementObject *textElement(const Control &control) {
	// Reaches past the handle to the object, for getters that must return a reference to a stored
	// field.
	const TextPart *part = partOf<TextPart>(control);
	return part != nullptr ? Access::get<ElementObject>(part->canvas_text) : nullptr;
}

// The name is kept by the text element and not by the control, so a change made through
// getCanvasText shows up in getFontName too.
void ControlText::setFontName(const char *name) { textOf(*this).setFontName(name); }
void ControlText::setFontName(const String &name) { textOf(*this).setFontName(name); }
String ControlText::getFontName() const { return textOf(*this).getFontName(); }
void ControlText::setFontColor(const Color &color) { textOf(*this).setFontColor(color); }
// Reads the element's object directly, as a reference needs something that outlives the call.
// Without a text element it leads to the shared element defaults.
const Color &ControlText::getFontColor() const {
	const ElementObject *text = textElement(*this);
	return text != nullptr ? text->font_style.color : elementDefaults().font_style.color;
}
// The result is the text element's own answer, passed on unchanged. The same holds for
// setFontStyle.
bool ControlText::setFontSize(uint32_t size) { return textOf(*this).setFontSize(size); }
uint32_t ControlText::getFontSize() const { return textOf(*this).getFontSize(); }
bool ControlText::setFontStyle(const FontStyle &style) { return textOf(*this).setFontStyle(style); }
const FontStyle &ControlText::getFontStyleConst() const {
	const ElementObject *text = textElement(*this);
	return text != nullptr ? text->font_style : elementDefaults().font_style;
}
// The caller may write straight into the element's font style. Such writes do not pass through
// setFontStyle or the result it returns.
FontStyle &ControlText::getFontStyle() {
	// One scratch style per thread serves handles without a text element. It is reset on each
	// call, so what was written through one bad handle does not appear through the next.
	static thread_local FontStyle scratch;
	ElementObject *text = textElement(*this);
	if(text != nullptr) return text->font_style;
	scratch = FontStyle();
	return scratch;
}

// The one place where the control's text is set: the constructors and the C string form end up
// here. A handle without a text part is ignored.
void ControlText::setText(const String &text) {
	KIND_PART(, TextPart);
	if(part == nullptr) return;
	part->canvas_text.setText(text);
	// Controls with an edit part keep state that depends on the text, so it is updated here, after
	// the text element already has the new text.
	if(EditPart *edit = partOf<EditPart>(*this)) updateEditText(part, edit);
	// Runs on each call, even when the new text equals the old one.
	markControlsChanged();
}
void ControlText::setText(const char *text) { setText(String(text)); }
String ControlText::getText() const { return textOf(*this).getText(); }
CanvasText ControlText::getCanvasText() const { return textOf(*this); }

// ControlRect and the panels, dialogs and windows over it.
KIND_BASICS(ControlRect, TypeRect)
KIND_NEW(ControlRect, TypeRect, (Control * parent), "")
KIND_END
KIND_NEW(ControlRect, TypeRect, (Control * parent, Texture &texture), ", Texture")
setTexture(texture);
KIND_END
KIND_NEW(ControlRect, TypeRect, (Control * parent, const char *name), ", const char* %s", journalText(name))
setTextureName(name);
KIND_END
KIND_NEW(ControlRect, TypeRect, (Control * parent, CanvasElement::Mode mode), ", %u", uint32_t(mode))
setMode(mode);
KIND_END

KIND_FIELD(ControlRect, RectPart, bool, setCallback, getCallback, callback)
KIND_FIELD(ControlRect, RectPart, bool, setFullscreen, isFullscreen, fullscreen)
KIND_ENUM(ControlRect, RectPart, CanvasElement::Mode, setMode, getMode, mode, CanvasElement::NumModes)
KIND_PIPELINE(ControlRect, RectPart)
KIND_FIELD(ControlRect, RectPart, float32_t, setRadius, getRadius, radius)
KIND_COLOR4(ControlRect, RectPart)
KIND_STYLES(ControlRect, RectPart)
KIND_FIELD(ControlRect, RectPart, float32_t, setMipmap, getMipmap, mipmap)
KIND_ENUM(ControlRect, RectPart, Sampler::Filter, setFilter, getFilter, filter, Sampler::NumFilters)
KIND_FIELD(ControlRect, RectPart, uint32_t, setAnisotropy, getAnisotropy, anisotropy)
KIND_ENUM(ControlRect, RectPart, Sampler::WrapMode, setWrapMode, getWrapMode, wrap_mode, Sampler::NumWrapModes)
KIND_BLEND(ControlRect, RectPart)
KIND_GET(ControlRect, RectPart, Texture, getTexture, part->texture)
KIND_GET(ControlRect, RectPart, bool, getTextureLinear, part->texture_linear)
KIND_TEXT(ControlRect, RectPart, setTextureName, getTextureName, texture_name)
KIND_GET(ControlRect, RectPart, float32_t, getTextureScaleX, part->texture_scale_x)
KIND_GET(ControlRect, RectPart, float32_t, getTextureScaleY, part->texture_scale_y)
KIND_GET(ControlRect, RectPart, bool, getTextureFlipX, part->flip_x)
KIND_GET(ControlRect, RectPart, bool, getTextureFlipY, part->flip_y)
KIND_FIELD(ControlRect, RectPart, bool, setTextureProj, getTextureProj, projection)
KIND_SET(ControlRect, RectPart, setTexCoord, const Rect &, texcoord)
KIND_REF(ControlRect, RectPart, Rect, getTexCoord, texcoord)
KIND_SET(ControlRect, RectPart, setPressedCallback, const PressedCallback &, rect_pressed)
KIND_SET(ControlRect, RectPart, setReleasedCallback, const ReleasedCallback &, rect_released)
KIND_SET(ControlRect, RectPart, setClickedCallback, const ClickedCallback &, rect_clicked)
KIND_SET(ControlRect, RectPart, setClicked2Callback, const ClickedCallback &, rect_clicked2)
KIND_SET(ControlRect, RectPart, setClickedRightCallback, const ClickedCallback &, rect_clicked_right)
KIND_ELEMENT(ControlRect, RectPart, CanvasRect, getCanvasRect, canvas_rect, TypeRect)
KIND_ELEMENT(ControlRect, RectPart, CanvasMesh, getCanvasMesh, canvas_mesh, TypeMesh)

void ControlRect::setTexture(Texture &texture, bool linear) {
	// The texture and its linear flag are stored together, so each call replaces both. The texture
	// name is a field of its own and is not cleared.
	KIND_PART(, RectPart);
	if(part == nullptr) return;
	part->texture = texture;
	part->texture_linear = linear;
}
void ControlRect::setTextureScale(float32_t scale_x, float32_t scale_y) {
	KIND_PART(, RectPart);
	// Both factors are stored as given, without a range check.
	if(part != nullptr) part->texture_scale_x = scale_x, part->texture_scale_y = scale_y;
}
void ControlRect::setTextureFlip(bool flip_x, bool flip_y) {
	KIND_PART(, RectPart);
	if(part != nullptr) part->flip_x = flip_x, part->flip_y = flip_y;
}
// The order is left, right, bottom, top, the order in which they are handed to Rect.
void ControlRect::setTexCoord(float32_t left, float32_t right, float32_t bottom, float32_t top) { setTexCoord(Rect(left, right, bottom, top)); }

// The grids, panels, dialogs, groups and areas with a column layout.
#define COLUMNS_KIND_NEW(CLASS, TYPE) \
	KIND_NEW(CLASS, TYPE, (Control * parent), "") \
	KIND_END \
	KIND_NEW(CLASS, TYPE, (Control * parent, uint32_t columns), ", %u", columns) \
	setColumns(columns); \
	KIND_END \
	KIND_NEW(CLASS, TYPE, (Control * parent, uint32_t columns, float32_t x, float32_t y), ", %u, %g, %g", columns, x, y) \
	setColumns(columns); \
	setSpacing(x, y); \
	KIND_END

// The constructors with a column count attach the control before setColumns runs. A count it
// refuses is logged, and the control stays in place with its default columns.
KIND_BASICS(ControlGrid, TypeGrid)
COLUMNS_KIND_NEW(ControlGrid, TypeGrid)
KIND_COLUMNS(ControlGrid)

KIND_BASICS(ControlPanel, TypePanel)
KIND_FROM(ControlPanel, TypePanel, ControlRect)
COLUMNS_KIND_NEW(ControlPanel, TypePanel)
KIND_COLUMNS(ControlPanel)

KIND_BASICS(ControlDialog, TypeDialog)
KIND_FROM(ControlDialog, TypeDialog, ControlRect)
KIND_FROM(ControlDialog, TypeDialog, ControlPanel)
COLUMNS_KIND_NEW(ControlDialog, TypeDialog)
KIND_FIELD(ControlDialog, DialogPart, bool, setConstrained, isConstrained, constrained)
KIND_FIELD(ControlDialog, DialogPart, bool, setResizable, isResizable, resizable)
KIND_FIELD(ControlDialog, DialogPart, float32_t, setResizeArea, getResizeArea, resize_area)
KIND_GET(ControlDialog, DialogPart, Control::Align, getResizeAlign, part->resize_align)
KIND_SET(ControlDialog, DialogPart, setMousePosition, const Vector2f &, mouse_position)
KIND_REF(ControlDialog, DialogPart, Vector2f, getMousePosition, mouse_position)
KIND_SET(ControlDialog, DialogPart, setUpdatedCallback, const UpdatedCallback &, dialog_updated)
KIND_GET(ControlDialog, ControlData, bool, isUpdated, part->updated)

KIND_BASICS(ControlWindow, TypeWindow)
KIND_FROM(ControlWindow, TypeWindow, ControlRect)
KIND_FROM(ControlWindow, TypeWindow, ControlPanel)
KIND_FROM(ControlWindow, TypeWindow, ControlDialog)
KIND_GET(ControlWindow, WindowPart, Window, getParentWindow, part->parent_window)
KIND_GET(ControlWindow, WindowPart, Window, getDialogWindow, part->dialog_window)

// The arguments of a window control's constructor, as the journal shows them.
static String journalWindows(const ControlRoot *root, const Window &parent, const Window &window) {
	// Tells a null root from one whose handle is invalid, and tests for null before the handle is
	// asked. For the windows the journal shows only whether the handle is valid.
	const char *root_text = root == nullptr ? "null" : root->isValidPtr() ? root->getTypeName() : "invalid";
	return String::format("ControlRoot* %s, Window %s, Window %s", root_text, parent.isValidPtr() ? "valid" : "invalid",
		window.isValidPtr() ? "valid" : "invalid");
}

// A window control: the root's child with its two windows.
static void setWindows(ControlWindow &control, ControlRoot *root, Window &parent, Window &window) {
	// Shared by the three constructors below. The windows are stored before the control joins the
	// root, so it never appears among the root's children without them.
	WindowPart *part = partOf<WindowPart>(control);
	if(part == nullptr) return;
	part->parent_window = parent;
	part->dialog_window = window;
	// A null or invalid root is accepted and leaves the control without a parent, as attachTo does
	// for the other kinds.
	if(root != nullptr && root->isValidPtr()) root->addChild(control);
}

// Written out rather than made with KIND_NEW, which expects a single Control parent and journals
// it, while a window control takes a root and two windows.
ControlWindow::ControlWindow(ControlRoot *root, Window &parent, Window &window) : ControlWindow(newControl(TypeWindow)) {
	Journal::record("ControlWindow::ControlWindow(%s)", journalWindows(root, parent, window).get());
	setWindows(*this, root, parent, window);
}
ControlWindow::ControlWindow(ControlRoot *root, Window &parent, Window &window, uint32_t columns) : ControlWindow(newControl(TypeWindow)) {
	Journal::record("ControlWindow::ControlWindow(%s, %u)", journalWindows(root, parent, window).get(), columns);
	setWindows(*this, root, parent, window);
	// Needs no test of its own: setColumns logs a count of 0 or above ControlMaxItems and keeps
	// the one there was.
	setColumns(columns);
}
ControlWindow::ControlWindow(ControlRoot *root, Window &parent, Window &window, uint32_t columns, float32_t x, float32_t y)
	: ControlWindow(newControl(TypeWindow)) {
	Journal::record("ControlWindow::ControlWindow(%s, %u, %g, %g)", journalWindows(root, parent, window).get(), columns, x, y);
	setWindows(*this, root, parent, window);
	// Columns and spacing are separate fields, so a refused column count does not keep the spacing
	// below from being stored.
	setColumns(columns);
	setSpacing(x, y);
}

// ControlGroup: where the title goes, as the constructors set it (setAbove journals its flags).
static void placeTitle(ControlGroup &group, bool above) {
	// Used by the constructors in place of setAbove, which would add a second journal line for one
	// new control.
	if(GroupPart *part = partOf<GroupPart>(group)) part->above = above;
}

TEXT_KIND(ControlGroup, TypeGroup)
KIND_NEW(ControlGroup, TypeGroup, (Control * parent, bool above), ", %u", uint32_t(above))
placeTitle(*this, above);
KIND_END
KIND_NEW(ControlGroup, TypeGroup, (Control * parent, const char *text, bool above), ", const char* %s, %u", journalText(text), uint32_t(above))
setText(text);
placeTitle(*this, above);
KIND_END
KIND_NEW(ControlGroup, TypeGroup, (Control * parent, const String &text, bool above), ", String %s, %u", text.get(), uint32_t(above))
setText(text);
placeTitle(*this, above);
KIND_END
KIND_NEW(ControlGroup, TypeGroup, (Control * parent, const char *text, uint32_t columns, bool above), ", const char* %s, %u, %u", journalText(text),
	columns, uint32_t(above))
setText(text);
// Goes through the public setter, so the limits on the count hold for constructors too.
setColumns(columns);
placeTitle(*this, above);
KIND_END
KIND_NEW(ControlGroup, TypeGroup, (Control * parent, const char *text, uint32_t columns, float32_t x, float32_t y, bool above),
	", const char* %s, %u, %g, %g, %u", journalText(text), columns, x, y, uint32_t(above))
setText(text);
setColumns(columns);
setSpacing(x, y);
placeTitle(*this, above);
KIND_END

void ControlGroup::setAbove(bool above, bool text) {
	// The journal line is written first and for any handle, even one without a group part, where
	// placeTitle then changes nothing.
	Journal::record("ControlGroup::setAbove(%u, %u)", uint32_t(above), uint32_t(text));
	placeTitle(*this, above);
}
// One stored flag answers both questions, so isAbove and isBelow are opposite for any control. A
// handle without the part answers from the defaults.
KIND_GET(ControlGroup, GroupPart, bool, isAbove, part->above)
KIND_GET(ControlGroup, GroupPart, bool, isBelow, !part->above)
KIND_FIELD(ControlGroup, GroupPart, bool, setFoldable, isFoldable, foldable)
KIND_FIELD(ControlGroup, GroupPart, bool, setExpanded, isExpanded, expanded)
KIND_FIELD(ControlGroup, GroupPart, bool, setBackground, getBackground, background)
// a colour of its own: color is the text's
KIND_FIELD(ControlGroup, GroupPart, float32_t, setGroupRadius, getGroupRadius, group_radius)
KIND_COLOR(ControlGroup, GroupPart, setGroupColor, getGroupColor, group_color)
KIND_STYLES(ControlGroup, GroupPart)
KIND_TEXT(ControlGroup, GroupPart, setFoldedText, getFoldedText, folded_text)
KIND_TEXT(ControlGroup, GroupPart, setExpandedText, getExpandedText, expanded_text)
KIND_COLUMNS(ControlGroup)
KIND_SET(ControlGroup, GroupPart, setClickedCallback, const ClickedCallback &, group_clicked)
KIND_GET(ControlGroup, ControlData, bool, isClicked, part->clicked)
KIND_ELEMENT(ControlGroup, GroupPart, CanvasRect, getCanvasRect, canvas_rect, TypeRect)

// ControlCheck
TEXT_KIND(ControlCheck, TypeCheck)
KIND_NEW(ControlCheck, TypeCheck, (Control * parent), "")
KIND_END
KIND_NEW(ControlCheck, TypeCheck, (Control * parent, const char *text, bool checked), ", const char* %s, %u", journalText(text), uint32_t(checked))
setText(text);
// The control is already attached to its parent at this point, so its checked state is set while
// it is a child.
setChecked(checked);
KIND_END
KIND_NEW(ControlCheck, TypeCheck, (Control * parent, const String &text, bool checked), ", String %s, %u", text.get(), uint32_t(checked))
setText(text);
setChecked(checked);
KIND_END

KIND_TEXT(ControlCheck, CheckPart, setCheckText, getCheckText, check_text)
KIND_COLOR(ControlCheck, CheckPart, setCheckColor, getCheckColor, check_color)
KIND_COLOR(ControlCheck, CheckPart, setCheckedColor, getCheckedColor, checked_color)
KIND_GET(ControlCheck, CheckPart, bool, isChecked, part->checked)
KIND_SET(ControlCheck, CheckPart, setClickedCallback, const ClickedCallback &, check_clicked)
KIND_GET(ControlCheck, ControlData, bool, isClicked, part->clicked)
KIND_ELEMENT(ControlCheck, CheckPart, CanvasMesh, getCanvasMesh, canvas_mesh, TypeMesh)

void ControlCheck::setChecked(bool checked, bool callback) {
	// Stores the state and, when asked, runs the clicked callback. There is no comparison with the
	// old state, so the callback runs even if nothing changed. The state is stored first, so the
	// callback already reads the new one.
	KIND_PART(, CheckPart);
	if(part == nullptr) return;
	part->checked = checked;
	if(callback) callBack(part->check_clicked, *this);
}

// Returns the state it has set. The value is worked out before setChecked, so it is not read again
// if the callback changes the state once more. False also stands for a handle without the part.
bool ControlCheck::switchChecked(bool callback) {
	KIND_PART(, CheckPart);
	if(part == nullptr) return false;
	bool checked = !part->checked;
	setChecked(checked, callback);
	return checked;
}

// ControlButton
TEXT_KIND(ControlButton, TypeButton)
KIND_NEW(ControlButton, TypeButton, (Control * parent), "")
KIND_END
KIND_NEW(ControlButton, TypeButton, (Control * parent, const char *text), ", const char* %s", journalText(text))
setText(text);
KIND_END
KIND_NEW(ControlButton, TypeButton, (Control * parent, const String &text), ", String %s", text.get())
setText(text);
KIND_END

KIND_FIELD(ControlButton, ButtonPart, bool, setBackground, getBackground, background)
KIND_ENUM(ControlButton, ButtonPart, CanvasElement::Mode, setButtonMode, getButtonMode, button_mode, CanvasElement::NumModes)
KIND_FIELD(ControlButton, ButtonPart, float32_t, setButtonRadius, getButtonRadius, button_radius)
KIND_COLOR(ControlButton, ButtonPart, setButtonColor, getButtonColor, button_color)
KIND_STYLES(ControlButton, ButtonPart)
KIND_SET(ControlButton, ButtonPart, setPressedCallback, const PressedCallback &, button_pressed)
KIND_GET(ControlButton, ControlData, bool, isPressed, part->pressed)
KIND_SET(ControlButton, ButtonPart, setReleasedCallback, const ReleasedCallback &, button_released)
KIND_GET(ControlButton, ControlData, bool, isReleased, part->released)
KIND_SET(ControlButton, ButtonPart, setClickedCallback, const ClickedCallback &, button_clicked)
KIND_GET(ControlButton, ControlData, bool, isClicked, part->clicked)
KIND_ELEMENT(ControlButton, ButtonPart, CanvasRect, getCanvasRect, canvas_rect, TypeRect)
KIND_ELEMENT(ControlButton, ButtonPart, CanvasMesh, getCanvasMesh, canvas_mesh, TypeMesh)

// ControlSplit
KIND_BASICS(ControlSplit, TypeSplit)
KIND_NEW(ControlSplit, TypeSplit, (Control * parent, bool vertical), ", %u", uint32_t(vertical))
setVertical(vertical);
KIND_END
KIND_NEW(ControlSplit, TypeSplit, (Control * parent, float32_t value, bool vertical), ", %g, %u", value, uint32_t(vertical))
setValue(value);
// Both setters of a split are plain stores that do not depend on each other, so unlike a slider's
// range and value they could run in either order.
setVertical(vertical);
KIND_END
KIND_FIELD(ControlSplit, SplitPart, bool, setAbsolute, isAbsolute, absolute)
KIND_SET(ControlSplit, SplitPart, setVertical, bool, vertical)
KIND_GET(ControlSplit, SplitPart, bool, isHorizontal, !part->vertical)
KIND_GET(ControlSplit, SplitPart, bool, isVertical, part->vertical)
KIND_SET(ControlSplit, SplitPart, setValue, float32_t, value)
KIND_GET(ControlSplit, SplitPart, float32_t, getValue, part->value)
KIND_FIELD(ControlSplit, SplitPart, float32_t, setHandleSize, getHandleSize, handle_size)
KIND_REF(ControlSplit, SplitPart, Vector2f, getControlsSize, controls_size)

// ControlArea
KIND_BASICS(ControlArea, TypeArea)
COLUMNS_KIND_NEW(ControlArea, TypeArea)
KIND_NEW(ControlArea, TypeArea, (Control * parent, bool horizontal, bool vertical), ", %u, %u", uint32_t(horizontal), uint32_t(vertical))
setHorizontalEnabled(horizontal);
// The flags decide whether scrolling is offered on an axis. The column layout of an area made this
// way keeps its defaults.
setVerticalEnabled(vertical);
KIND_END
KIND_FIELD(ControlArea, AreaPart, bool, setAbsolute, isAbsolute, absolute)
KIND_FIELD(ControlArea, AreaPart, bool, setScalable, isScalable, scalable)
KIND_FIELD(ControlArea, AreaPart, bool, setScrollable, isScrollable, scrollable)
KIND_GET(ControlArea, AreaPart, float32_t, getScale, part->scale)
KIND_GET(ControlArea, AreaPart, float32_t, getMinScale, part->min_scale)
KIND_GET(ControlArea, AreaPart, float32_t, getMaxScale, part->max_scale)
KIND_SET(ControlArea, AreaPart, setHorizontalStep, float64_t, steps[0])
KIND_SET(ControlArea, AreaPart, setVerticalStep, float64_t, steps[1])
KIND_GET(ControlArea, AreaPart, float64_t, getHorizontalStep, part->steps[0])
KIND_GET(ControlArea, AreaPart, float64_t, getVerticalStep, part->steps[1])
KIND_GET(ControlArea, AreaPart, float64_t, getHorizontalValue, part->values[0])
KIND_GET(ControlArea, AreaPart, float64_t, getVerticalValue, part->values[1])
KIND_ALIGN(ControlArea, AreaPart, setFrameAlign, getFrameAlign, frame_align)
KIND_GET(ControlArea, AreaPart, float64_t, getHorizontalFrame, part->frames[0])
KIND_GET(ControlArea, AreaPart, float64_t, getVerticalFrame, part->frames[1])
KIND_GET(ControlArea, AreaPart, float64_t, getHorizontalRange, part->ranges[0])
KIND_GET(ControlArea, AreaPart, float64_t, getVerticalRange, part->ranges[1])
KIND_GET(ControlArea, AreaPart, bool, isHorizontalEnabled, part->scroll_enabled[0])
KIND_GET(ControlArea, AreaPart, bool, isHorizontalDynamic, part->scroll_dynamic[0])
KIND_GET(ControlArea, AreaPart, bool, isHorizontalHidden, !part->scroll_enabled[0] || (part->scroll_dynamic[0] && part->ranges[0] <= part->frames[0]))
KIND_GET(ControlArea, AreaPart, ControlScroll, getHorizontalScroll, part->scrolls[0])
KIND_GET(ControlArea, AreaPart, bool, isVerticalEnabled, part->scroll_enabled[1])
KIND_GET(ControlArea, AreaPart, bool, isVerticalDynamic, part->scroll_dynamic[1])
KIND_GET(ControlArea, AreaPart, bool, isVerticalHidden, !part->scroll_enabled[1] || (part->scroll_dynamic[1] && part->ranges[1] <= part->frames[1]))
KIND_GET(ControlArea, AreaPart, ControlScroll, getVerticalScroll, part->scrolls[1])
KIND_GET(ControlArea, AreaPart, uint32_t, getFontSize, part->font_style.size)
KIND_REF(ControlArea, AreaPart, FontStyle, getFontStyleConst, font_style)
KIND_MUTABLE(ControlArea, AreaPart, FontStyle, getFontStyle, font_style)
KIND_COLUMNS(ControlArea)
KIND_REF(ControlArea, AreaPart, Vector2f, getControlsOffset, controls_offset)
KIND_REF(ControlArea, AreaPart, Rect, getViewRect, view_rect)

void ControlArea::setScale(float32_t scale) {
	// Limits the scale to the stored range: with 0.5 to 2, a scale of 3 becomes 2. NaN is ignored,
	// as the comparisons in min and max could not limit it.
	KIND_PART(, AreaPart);
	if(part != nullptr && !std::isnan(scale)) part->scale = std::min(std::max(scale, part->min_scale), part->max_scale);
}
void ControlArea::setScaleRange(float32_t min, float32_t max) {
	KIND_PART(, AreaPart);
	// Written as a negation so that NaN is refused along with a minimum of zero or below and a
	// reversed range. Equal ends are allowed and fix the scale to that one value. A refused range
	// leaves both old limits in place.
	if(part == nullptr || !(min > 0.0f && min <= max)) return;
	part->min_scale = min, part->max_scale = max;
	// The current scale may lie outside the new limits, so it is set again: a scale of 3 under a
	// new maximum of 2 becomes 2.
	setScale(part->scale);
}
// The steps are stored per axis as given. Neither the current values nor the scroll bars are
// changed here.
void ControlArea::setStep(float64_t horizontal, float64_t vertical) {
	setHorizontalStep(horizontal);
	setVerticalStep(vertical);
}
// A value holds as given until the next layout keeps it inside the content; the scroll bar takes it
// too, inside what it knows of the content.
static void setAreaValue(AreaPart *part, uint32_t axis, float64_t value) {
	// NaN is stopped before it is stored, as it would stay in the value and spoil later
	// arithmetic.
	if(part == nullptr || std::isnan(value)) return;
	part->values[axis] = value;
	// The area and its scroll bar may differ for a while: with a bar of range 100 and frame 30, 90
	// is stored in the area as 90 while the bar stops at 70. The bar also applies its own step.
	part->scrolls[axis].setValue(value);
	// Asks for the layout that brings the value back inside the content, so it comes after both
	// stores.
	markControlsChanged();
}
// Axis 0 is horizontal and axis 1 vertical in each of the area's paired arrays, such as values,
// steps, frames and ranges. A handle without the part passes null, which setAreaValue ignores.
void ControlArea::setHorizontalValue(float64_t value) { setAreaValue(partOf<AreaPart>(*this), 0, value); }
void ControlArea::setVerticalValue(float64_t value) { setAreaValue(partOf<AreaPart>(*this), 1, value); }
// The axes are handled one after the other, so a NaN for one of them does not keep the other from
// being set.
void ControlArea::setValue(float64_t horizontal, float64_t vertical) {
	setHorizontalValue(horizontal);
	setVerticalValue(vertical);
}
// A disabled axis is hidden whatever its content. A dynamic one is hidden too while its content
// fits: with frame 100, a range of 80 hides it and a range of 120 shows it. Both flags are
// replaced on each call.
void ControlArea::setHorizontalEnabled(bool enabled, bool dynamic) {
	KIND_PART(, AreaPart);
	if(part != nullptr) part->scroll_enabled[0] = enabled, part->scroll_dynamic[0] = dynamic;
}
// The same rule for axis 1. The two axes share no flag, so one can be dynamic while the other is
// fixed.
void ControlArea::setVerticalEnabled(bool enabled, bool dynamic) {
	KIND_PART(, AreaPart);
	if(part != nullptr) part->scroll_enabled[1] = enabled, part->scroll_dynamic[1] = dynamic;
}
// The area keeps a font style of its own, apart from any text element. Size and scale must lie
// from 1 to CanvasText::MaxFontSize and CanvasText::MaxFontScale. Otherwise false is returned and
// the old style stays whole.
bool ControlArea::setFontStyle(const FontStyle &style) {
	KIND_PART(, AreaPart);
	if(part == nullptr || style.size == 0 || style.size > CanvasText::MaxFontSize || style.scale == 0 || style.scale > CanvasText::MaxFontScale) return false;
	part->font_style = style;
	return true;
}
bool ControlArea::setFontSize(uint32_t size) {
	// Works on a copy, so the other fields of the style are kept and a refused size leaves no
	// trace. On a handle without the part the copy comes from the defaults, and setFontStyle then
	// returns false.
	FontStyle style = getFontStyleConst();
	style.size = size;
	return setFontStyle(style);
}

} // namespace Kalvoren
