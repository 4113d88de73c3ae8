#include "ControlKind.h"

#include <Kalvoren/Window.h>

#include <cmath>
#include <cstdio>

namespace Kalvoren {

void updateEditText(ControlObject *object);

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

KIND_ENUM(ControlText, CanvasElement::Mode, setMode, getMode, mode, CanvasElement::NumModes)
KIND_PIPELINE(ControlText)
KIND_COLOR4(ControlText)
KIND_ENUM(ControlText, Sampler::Filter, setFilter, getFilter, filter, Sampler::NumFilters)
KIND_FIELD(ControlText, uint32_t, setAnisotropy, getAnisotropy, anisotropy)
KIND_BLEND(ControlText)
KIND_ALIGN(ControlText, setFontAlign, getFontAlign, font_align)

// The text element of a text control; an empty handle for any other handle.
static CanvasText textOf(const Control &control) {
	const ControlObject *object = Access::get<ControlObject>(control);
	return object != nullptr ? object->canvas_text : Access::empty<CanvasText>();
}

void ControlText::setFontName(const char *name) { textOf(*this).setFontName(name); }
void ControlText::setFontName(const String &name) { textOf(*this).setFontName(name); }
String ControlText::getFontName() const { return textOf(*this).getFontName(); }
void ControlText::setFontColor(const Color &color) { textOf(*this).setFontColor(color); }
const Color &ControlText::getFontColor() const {
	const ControlObject *object = Access::get<ControlObject>(*this);
	const ElementObject *text = object != nullptr ? Access::get<ElementObject>(object->canvas_text) : nullptr;
	return text != nullptr ? text->font_style.color : elementDefaults().font_style.color;
}
bool ControlText::setFontSize(uint32_t size) { return textOf(*this).setFontSize(size); }
uint32_t ControlText::getFontSize() const { return textOf(*this).getFontSize(); }
bool ControlText::setFontStyle(const FontStyle &style) { return textOf(*this).setFontStyle(style); }
const FontStyle &ControlText::getFontStyleConst() const {
	const ControlObject *object = Access::get<ControlObject>(*this);
	const ElementObject *text = object != nullptr ? Access::get<ElementObject>(object->canvas_text) : nullptr;
	return text != nullptr ? text->font_style : elementDefaults().font_style;
}
FontStyle &ControlText::getFontStyle() {
	static thread_local FontStyle scratch;
	ControlObject *object = Access::get<ControlObject>(*this);
	ElementObject *text = object != nullptr ? Access::get<ElementObject>(object->canvas_text) : nullptr;
	if(text != nullptr) return text->font_style;
	scratch = FontStyle();
	return scratch;
}

void ControlText::setText(const String &text) {
	ControlObject *object = Access::get<ControlObject>(*this);
	if(object == nullptr) return;
	object->canvas_text.setText(text);
	if(object->type == TypeEdit) updateEditText(object);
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

KIND_FIELD(ControlRect, bool, setCallback, getCallback, callback)
KIND_FIELD(ControlRect, bool, setFullscreen, isFullscreen, fullscreen)
KIND_ENUM(ControlRect, CanvasElement::Mode, setMode, getMode, mode, CanvasElement::NumModes)
KIND_PIPELINE(ControlRect)
KIND_FIELD(ControlRect, float32_t, setRadius, getRadius, radius)
KIND_COLOR4(ControlRect)
KIND_STYLES(ControlRect)
KIND_FIELD(ControlRect, float32_t, setMipmap, getMipmap, mipmap)
KIND_ENUM(ControlRect, Sampler::Filter, setFilter, getFilter, filter, Sampler::NumFilters)
KIND_FIELD(ControlRect, uint32_t, setAnisotropy, getAnisotropy, anisotropy)
KIND_ENUM(ControlRect, Sampler::WrapMode, setWrapMode, getWrapMode, wrap_mode, Sampler::NumWrapModes)
KIND_BLEND(ControlRect)
KIND_GET(ControlRect, Texture, getTexture, object->texture)
KIND_GET(ControlRect, bool, getTextureLinear, object->texture_linear)
KIND_TEXT(ControlRect, setTextureName, getTextureName, texture_name)
KIND_GET(ControlRect, float32_t, getTextureScaleX, object->texture_scale_x)
KIND_GET(ControlRect, float32_t, getTextureScaleY, object->texture_scale_y)
KIND_GET(ControlRect, bool, getTextureFlipX, object->flip_x)
KIND_GET(ControlRect, bool, getTextureFlipY, object->flip_y)
KIND_FIELD(ControlRect, bool, setTextureProj, getTextureProj, projection)
KIND_SET(ControlRect, setTexCoord, const Rect &, texcoord)
KIND_REF(ControlRect, Rect, getTexCoord, texcoord)
KIND_SET(ControlRect, setPressedCallback, const PressedCallback &, rect_pressed)
KIND_SET(ControlRect, setReleasedCallback, const ReleasedCallback &, rect_released)
KIND_SET(ControlRect, setClickedCallback, const ClickedCallback &, rect_clicked)
KIND_SET(ControlRect, setClicked2Callback, const ClickedCallback &, rect_clicked2)
KIND_SET(ControlRect, setClickedRightCallback, const ClickedCallback &, rect_clicked_right)
KIND_ELEMENT(ControlRect, CanvasRect, getCanvasRect, canvas_rect, TypeRect)
KIND_ELEMENT(ControlRect, CanvasMesh, getCanvasMesh, canvas_mesh, TypeMesh)

void ControlRect::setTexture(Texture &texture, bool linear) {
	KIND_OBJECT();
	if(object == nullptr) return;
	object->texture = texture;
	object->texture_linear = linear;
}
void ControlRect::setTextureScale(float32_t scale_x, float32_t scale_y) {
	KIND_OBJECT();
	if(object != nullptr) object->texture_scale_x = scale_x, object->texture_scale_y = scale_y;
}
void ControlRect::setTextureFlip(bool flip_x, bool flip_y) {
	KIND_OBJECT();
	if(object != nullptr) object->flip_x = flip_x, object->flip_y = flip_y;
}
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
KIND_FIELD(ControlDialog, bool, setConstrained, isConstrained, constrained)
KIND_FIELD(ControlDialog, bool, setResizable, isResizable, resizable)
KIND_FIELD(ControlDialog, float32_t, setResizeArea, getResizeArea, resize_area)
KIND_GET(ControlDialog, Control::Align, getResizeAlign, object->resize_align)
KIND_SET(ControlDialog, setMousePosition, const Vector2f &, mouse_position)
KIND_REF(ControlDialog, Vector2f, getMousePosition, mouse_position)
KIND_SET(ControlDialog, setUpdatedCallback, const UpdatedCallback &, dialog_updated)
KIND_GET(ControlDialog, bool, isUpdated, object->updated)

KIND_BASICS(ControlWindow, TypeWindow)
KIND_FROM(ControlWindow, TypeWindow, ControlRect)
KIND_FROM(ControlWindow, TypeWindow, ControlPanel)
KIND_FROM(ControlWindow, TypeWindow, ControlDialog)
KIND_GET(ControlWindow, Window, getParentWindow, object->parent_window)
KIND_GET(ControlWindow, Window, getDialogWindow, object->dialog_window)

// The arguments of a window control's constructor, as the journal shows them.
static String journalWindows(const ControlRoot *root, const Window &parent, const Window &window) {
	const char *root_text = root == nullptr ? "null" : root->isValidPtr() ? root->getTypeName() : "invalid";
	return String::format("ControlRoot* %s, Window %s, Window %s", root_text, parent.isValidPtr() ? "valid" : "invalid",
		window.isValidPtr() ? "valid" : "invalid");
}

// A window control: the root's child with its two windows.
static void setWindows(ControlWindow &control, ControlRoot *root, Window &parent, Window &window) {
	ControlObject *object = Access::get<ControlObject>(control);
	if(object == nullptr) return;
	object->parent_window = parent;
	object->dialog_window = window;
	if(root != nullptr && root->isValidPtr()) root->addChild(control);
}

ControlWindow::ControlWindow(ControlRoot *root, Window &parent, Window &window) : ControlWindow(newControl(TypeWindow)) {
	Journal::record("ControlWindow::ControlWindow(%s)", journalWindows(root, parent, window).get());
	setWindows(*this, root, parent, window);
}
ControlWindow::ControlWindow(ControlRoot *root, Window &parent, Window &window, uint32_t columns) : ControlWindow(newControl(TypeWindow)) {
	Journal::record("ControlWindow::ControlWindow(%s, %u)", journalWindows(root, parent, window).get(), columns);
	setWindows(*this, root, parent, window);
	setColumns(columns);
}
ControlWindow::ControlWindow(ControlRoot *root, Window &parent, Window &window, uint32_t columns, float32_t x, float32_t y)
	: ControlWindow(newControl(TypeWindow)) {
	Journal::record("ControlWindow::ControlWindow(%s, %u, %g, %g)", journalWindows(root, parent, window).get(), columns, x, y);
	setWindows(*this, root, parent, window);
	setColumns(columns);
	setSpacing(x, y);
}

// ControlGroup: where the title goes, as the constructors set it (setAbove journals its flags).
static void placeTitle(ControlGroup &group, bool above) {
	if(ControlObject *object = Access::get<ControlObject>(group)) object->above = above;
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
	Journal::record("ControlGroup::setAbove(%u, %u)", uint32_t(above), uint32_t(text));
	placeTitle(*this, above);
}
KIND_GET(ControlGroup, bool, isAbove, object->above)
KIND_GET(ControlGroup, bool, isBelow, !object->above)
KIND_FIELD(ControlGroup, bool, setFoldable, isFoldable, foldable)
KIND_FIELD(ControlGroup, bool, setExpanded, isExpanded, expanded)
KIND_FIELD(ControlGroup, bool, setBackground, getBackground, background)
// a colour of its own: color is the text's
KIND_FIELD(ControlGroup, float32_t, setGroupRadius, getGroupRadius, group_radius)
KIND_COLOR(ControlGroup, setGroupColor, getGroupColor, group_color)
KIND_STYLES(ControlGroup)
KIND_TEXT(ControlGroup, setFoldedText, getFoldedText, folded_text)
KIND_TEXT(ControlGroup, setExpandedText, getExpandedText, expanded_text)
KIND_COLUMNS(ControlGroup)
KIND_SET(ControlGroup, setClickedCallback, const ClickedCallback &, group_clicked)
KIND_GET(ControlGroup, bool, isClicked, object->clicked)
KIND_ELEMENT(ControlGroup, CanvasRect, getCanvasRect, canvas_rect, TypeRect)

// ControlCheck
TEXT_KIND(ControlCheck, TypeCheck)
KIND_NEW(ControlCheck, TypeCheck, (Control * parent), "")
KIND_END
KIND_NEW(ControlCheck, TypeCheck, (Control * parent, const char *text, bool checked), ", const char* %s, %u", journalText(text), uint32_t(checked))
setText(text);
setChecked(checked);
KIND_END
KIND_NEW(ControlCheck, TypeCheck, (Control * parent, const String &text, bool checked), ", String %s, %u", text.get(), uint32_t(checked))
setText(text);
setChecked(checked);
KIND_END

KIND_TEXT(ControlCheck, setCheckText, getCheckText, check_text)
KIND_COLOR(ControlCheck, setCheckColor, getCheckColor, check_color)
KIND_COLOR(ControlCheck, setCheckedColor, getCheckedColor, checked_color)
KIND_GET(ControlCheck, bool, isChecked, object->checked)
KIND_SET(ControlCheck, setClickedCallback, const ClickedCallback &, check_clicked)
KIND_GET(ControlCheck, bool, isClicked, object->clicked)
KIND_ELEMENT(ControlCheck, CanvasMesh, getCanvasMesh, canvas_mesh, TypeMesh)

void ControlCheck::setChecked(bool checked, bool callback) {
	KIND_OBJECT();
	if(object == nullptr) return;
	object->checked = checked;
	if(callback) callBack(object->check_clicked, *this);
}

bool ControlCheck::switchChecked(bool callback) {
	KIND_OBJECT();
	if(object == nullptr) return false;
	bool checked = !object->checked;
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

KIND_FIELD(ControlButton, bool, setBackground, getBackground, background)
KIND_ENUM(ControlButton, CanvasElement::Mode, setButtonMode, getButtonMode, button_mode, CanvasElement::NumModes)
KIND_FIELD(ControlButton, float32_t, setButtonRadius, getButtonRadius, button_radius)
KIND_COLOR(ControlButton, setButtonColor, getButtonColor, button_color)
KIND_STYLES(ControlButton)
KIND_SET(ControlButton, setPressedCallback, const PressedCallback &, button_pressed)
KIND_GET(ControlButton, bool, isPressed, object->pressed)
KIND_SET(ControlButton, setReleasedCallback, const ReleasedCallback &, button_released)
KIND_GET(ControlButton, bool, isReleased, object->released)
KIND_SET(ControlButton, setClickedCallback, const ClickedCallback &, button_clicked)
KIND_GET(ControlButton, bool, isClicked, object->clicked)
KIND_ELEMENT(ControlButton, CanvasRect, getCanvasRect, canvas_rect, TypeRect)
KIND_ELEMENT(ControlButton, CanvasMesh, getCanvasMesh, canvas_mesh, TypeMesh)

// ControlSplit
KIND_BASICS(ControlSplit, TypeSplit)
KIND_NEW(ControlSplit, TypeSplit, (Control * parent, bool vertical), ", %u", uint32_t(vertical))
setVertical(vertical);
KIND_END
KIND_NEW(ControlSplit, TypeSplit, (Control * parent, float32_t value, bool vertical), ", %g, %u", value, uint32_t(vertical))
setValue(value);
setVertical(vertical);
KIND_END
KIND_FIELD(ControlSplit, bool, setAbsolute, isAbsolute, absolute)
KIND_SET(ControlSplit, setVertical, bool, vertical)
KIND_GET(ControlSplit, bool, isHorizontal, !object->vertical)
KIND_GET(ControlSplit, bool, isVertical, object->vertical)
KIND_SET(ControlSplit, setValue, float32_t, value)
KIND_GET(ControlSplit, float32_t, getValue, object->value)
KIND_FIELD(ControlSplit, float32_t, setHandleSize, getHandleSize, handle_size)
KIND_REF(ControlSplit, Vector2f, getControlsSize, controls_size)

// ControlArea
KIND_BASICS(ControlArea, TypeArea)
COLUMNS_KIND_NEW(ControlArea, TypeArea)
KIND_NEW(ControlArea, TypeArea, (Control * parent, bool horizontal, bool vertical), ", %u, %u", uint32_t(horizontal), uint32_t(vertical))
setHorizontalEnabled(horizontal);
setVerticalEnabled(vertical);
KIND_END
KIND_FIELD(ControlArea, bool, setAbsolute, isAbsolute, absolute)
KIND_FIELD(ControlArea, bool, setScalable, isScalable, scalable)
KIND_FIELD(ControlArea, bool, setScrollable, isScrollable, scrollable)
KIND_GET(ControlArea, float32_t, getScale, object->scale)
KIND_GET(ControlArea, float32_t, getMinScale, object->min_scale)
KIND_GET(ControlArea, float32_t, getMaxScale, object->max_scale)
KIND_SET(ControlArea, setHorizontalStep, float64_t, steps[0])
KIND_SET(ControlArea, setVerticalStep, float64_t, steps[1])
KIND_GET(ControlArea, float64_t, getHorizontalStep, object->steps[0])
KIND_GET(ControlArea, float64_t, getVerticalStep, object->steps[1])
KIND_GET(ControlArea, float64_t, getHorizontalValue, object->values[0])
KIND_GET(ControlArea, float64_t, getVerticalValue, object->values[1])
KIND_ALIGN(ControlArea, setFrameAlign, getFrameAlign, frame_align)
KIND_GET(ControlArea, float64_t, getHorizontalFrame, object->frames[0])
KIND_GET(ControlArea, float64_t, getVerticalFrame, object->frames[1])
KIND_GET(ControlArea, float64_t, getHorizontalRange, object->ranges[0])
KIND_GET(ControlArea, float64_t, getVerticalRange, object->ranges[1])
KIND_GET(ControlArea, bool, isHorizontalEnabled, object->scroll_enabled[0])
KIND_GET(ControlArea, bool, isHorizontalDynamic, object->scroll_dynamic[0])
KIND_GET(ControlArea, bool, isHorizontalHidden, !object->scroll_enabled[0] || (object->scroll_dynamic[0] && object->ranges[0] <= object->frames[0]))
KIND_GET(ControlArea, ControlScroll, getHorizontalScroll, object->scrolls[0])
KIND_GET(ControlArea, bool, isVerticalEnabled, object->scroll_enabled[1])
KIND_GET(ControlArea, bool, isVerticalDynamic, object->scroll_dynamic[1])
KIND_GET(ControlArea, bool, isVerticalHidden, !object->scroll_enabled[1] || (object->scroll_dynamic[1] && object->ranges[1] <= object->frames[1]))
KIND_GET(ControlArea, ControlScroll, getVerticalScroll, object->scrolls[1])
KIND_GET(ControlArea, uint32_t, getFontSize, object->font_style.size)
KIND_REF(ControlArea, FontStyle, getFontStyleConst, font_style)
KIND_MUTABLE(ControlArea, FontStyle, getFontStyle, font_style)
KIND_COLUMNS(ControlArea)
KIND_REF(ControlArea, Vector2f, getControlsOffset, controls_offset)
KIND_REF(ControlArea, Rect, getViewRect, view_rect)

void ControlArea::setScale(float32_t scale) {
	KIND_OBJECT();
	if(object != nullptr && !std::isnan(scale)) object->scale = std::min(std::max(scale, object->min_scale), object->max_scale);
}
void ControlArea::setScaleRange(float32_t min, float32_t max) {
	KIND_OBJECT();
	if(object == nullptr || !(min > 0.0f && min <= max)) return;
	object->min_scale = min, object->max_scale = max;
	setScale(object->scale);
}
void ControlArea::setStep(float64_t horizontal, float64_t vertical) {
	setHorizontalStep(horizontal);
	setVerticalStep(vertical);
}
// A value holds as given until the next layout keeps it inside the content; the scroll bar takes it
// too, inside what it knows of the content.
static void setAreaValue(ControlObject *object, uint32_t axis, float64_t value) {
	if(object == nullptr || std::isnan(value)) return;
	object->values[axis] = value;
	object->scrolls[axis].setValue(value);
	markControlsChanged();
}
void ControlArea::setHorizontalValue(float64_t value) { setAreaValue(Access::get<ControlObject>(*this), 0, value); }
void ControlArea::setVerticalValue(float64_t value) { setAreaValue(Access::get<ControlObject>(*this), 1, value); }
void ControlArea::setValue(float64_t horizontal, float64_t vertical) {
	setHorizontalValue(horizontal);
	setVerticalValue(vertical);
}
void ControlArea::setHorizontalEnabled(bool enabled, bool dynamic) {
	KIND_OBJECT();
	if(object != nullptr) object->scroll_enabled[0] = enabled, object->scroll_dynamic[0] = dynamic;
}
void ControlArea::setVerticalEnabled(bool enabled, bool dynamic) {
	KIND_OBJECT();
	if(object != nullptr) object->scroll_enabled[1] = enabled, object->scroll_dynamic[1] = dynamic;
}
bool ControlArea::setFontStyle(const FontStyle &style) {
	KIND_OBJECT();
	if(object == nullptr || style.size == 0 || style.size > CanvasText::MaxFontSize || style.scale == 0 || style.scale > CanvasText::MaxFontScale) return false;
	object->font_style = style;
	return true;
}
bool ControlArea::setFontSize(uint32_t size) {
	FontStyle style = getFontStyleConst();
	style.size = size;
	return setFontStyle(style);
}

} // namespace Kalvoren
