#include "ControlKind.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace Kalvoren {

// ControlCombo
TEXT_KIND(ControlCombo, TypeCombo)
KIND_NEW(ControlCombo, TypeCombo, (Control * parent), "")
KIND_END

KIND_FIELD(ControlCombo, bool, setTextEnabled, isTextEnabled, text_enabled)
KIND_FIELD(ControlCombo, bool, setMultiSelection, isMultiSelection, multi_selection)
KIND_TEXT(ControlCombo, setComboText, getComboText, combo_text)
KIND_COLOR(ControlCombo, setComboColor, getComboColor, combo_color)
KIND_FIELD(ControlCombo, float32_t, setItemsSpacing, getItemsSpacing, items_spacing)
KIND_GET(ControlCombo, uint32_t, getNumItems, object->combo_items.size())
KIND_GET(ControlCombo, uint32_t, getCurrentIndex, object->current_index)
KIND_SET(ControlCombo, setClickedCallback, const ClickedCallback &, combo_clicked)
KIND_GET(ControlCombo, bool, isClicked, object->clicked)
KIND_SET(ControlCombo, setChangedCallback, const ChangedCallback &, combo_changed)
KIND_GET(ControlCombo, bool, isChanged, object->changed)
KIND_ELEMENT(ControlCombo, CanvasMesh, getCanvasMesh, canvas_mesh, TypeMesh)

// The combo item at a valid index; null (with a log line when func is given) otherwise.
static ComboItem *comboItem(const ControlCombo &combo, uint32_t index, const char *func = nullptr) {
	ControlObject *object = Access::get<ControlObject>(combo);
	if(object == nullptr || (func != nullptr && !checkIndex(func, index, object->combo_items.size())) || index >= object->combo_items.size()) return nullptr;
	return &object->combo_items[index];
}

void ControlCombo::clearItems() {
	KIND_OBJECT();
	if(object == nullptr) return;
	object->combo_items.clear();
	object->current_index = String::Maxu32;
}

void ControlCombo::addItem(uint32_t index, const String &text) {
	KIND_OBJECT();
	if(object == nullptr || object->combo_items.size() >= ControlMaxItems) return;
	size_t position = std::min<size_t>(index, object->combo_items.size());
	ComboItem item;
	item.text = text;
	object->combo_items.insert(object->combo_items.begin() + ptrdiff_t(position), item);
	if(object->current_index != String::Maxu32 && object->current_index >= position) object->current_index++;
}
void ControlCombo::addItem(uint32_t index, const char *text) { addItem(index, String(text)); }
uint32_t ControlCombo::addItem(const String &text) {
	uint32_t index = getNumItems();
	if(index >= ControlMaxItems || !isValidPtr()) return String::Maxu32;
	addItem(index, text);
	return index;
}
uint32_t ControlCombo::addItem(const char *text) { return addItem(String(text)); }

void ControlCombo::removeItem(uint32_t index) {
	KIND_OBJECT();
	if(object == nullptr || !checkIndex("ControlCombo::removeItem()", index, object->combo_items.size())) return;
	object->combo_items.erase(object->combo_items.begin() + index);
	if(object->current_index == index) object->current_index = String::Maxu32;
	else if(object->current_index != String::Maxu32 && object->current_index > index) object->current_index--;
}

void ControlCombo::setItemSelected(uint32_t index, bool selected) {
	KIND_OBJECT();
	ComboItem *item = comboItem(*this, index, "ControlCombo::setItemSelected()");
	if(item == nullptr) return;
	if(selected && !object->multi_selection) {
		for(ComboItem &other : object->combo_items) other.selected = false;
	}
	item->selected = selected;
}
bool ControlCombo::switchItemSelected(uint32_t index) {
	const ComboItem *item = comboItem(*this, index, "ControlCombo::switchItemSelected()");
	if(item == nullptr) return false;
	bool selected = !item->selected;
	setItemSelected(index, selected);
	return selected;
}
bool ControlCombo::isItemSelected(uint32_t index) const {
	const ComboItem *item = comboItem(*this, index);
	return item != nullptr && item->selected;
}
void ControlCombo::setItemText(uint32_t index, const String &text) {
	if(ComboItem *item = comboItem(*this, index, "ControlCombo::setItemText()")) item->text = text;
}
void ControlCombo::setItemText(uint32_t index, const char *text) { setItemText(index, String(text)); }
String ControlCombo::getItemText(uint32_t index) const {
	const ComboItem *item = comboItem(*this, index);
	return item != nullptr ? item->text : String();
}
uint32_t ControlCombo::findItemText(const String &text) const {
	KIND_OBJECT(const);
	if(object == nullptr) return String::Maxu32;
	for(size_t i = 0; i < object->combo_items.size(); i++) {
		if(object->combo_items[i].text == text) return uint32_t(i);
	}
	return String::Maxu32;
}
uint32_t ControlCombo::findItemText(const char *text) const { return findItemText(String(text)); }
void ControlCombo::setItemColor(uint32_t index, const Color &color) {
	if(ComboItem *item = comboItem(*this, index, "ControlCombo::setItemColor()")) item->color = color;
}
const Color &ControlCombo::getItemColor(uint32_t index) const {
	const ComboItem *item = comboItem(*this, index);
	return item != nullptr ? item->color : controlDefaults().color;
}

void ControlCombo::setCurrentIndex(uint32_t index, bool callback) {
	KIND_OBJECT();
	if(object == nullptr || (index != String::Maxu32 && !checkIndex("ControlCombo::setCurrentIndex()", index, object->combo_items.size()))) return;
	object->changed = object->current_index != index;
	object->current_index = index;
	if(callback) callBack(object->combo_changed, *this);
}
bool ControlCombo::setCurrentText(const String &text, bool callback) {
	uint32_t index = findItemText(text);
	if(index == String::Maxu32) return false;
	setCurrentIndex(index, callback);
	return true;
}
bool ControlCombo::setCurrentText(const char *text, bool callback) { return setCurrentText(String(text), callback); }
String ControlCombo::getCurrentText() const { return getItemText(getCurrentIndex()); }

// ControlSlider: values are kept linear; with exponent, they are the powers of the base. The three
// forms of a value and a range journal their type, as the numbers alone may read alike.
TEXT_KIND(ControlSlider, TypeSlider)
KIND_NEW(ControlSlider, TypeSlider, (Control * parent), "")
KIND_END
KIND_NEW(ControlSlider, TypeSlider, (Control * parent, const char *text), ", const char* %s", journalText(text))
setText(text);
KIND_END
KIND_NEW(ControlSlider, TypeSlider, (Control * parent, const String &text), ", String %s", text.get())
setText(text);
KIND_END
KIND_NEW(ControlSlider, TypeSlider, (Control * parent, const char *text, uint32_t digits), ", const char* %s, %u", journalText(text), digits)
setText(text);
setDigits(digits);
KIND_END
KIND_NEW(ControlSlider, TypeSlider, (Control * parent, const char *text, uint32_t digits, float64_t value), ", const char* %s, %u, %g",
	journalText(text), digits, value)
setText(text);
setDigits(digits);
setValue(value);
KIND_END
KIND_NEW(ControlSlider, TypeSlider, (Control * parent, const char *text, uint32_t digits, float64_t value, float64_t min, float64_t max),
	", const char* %s, %u, %g, %g, %g", journalText(text), digits, value, min, max)
setText(text);
setDigits(digits);
setRange(min, max);
setValue(value);
KIND_END
KIND_NEW(ControlSlider, TypeSlider, (Control * parent, const char *text, float64_t value, float64_t min, float64_t max),
	", const char* %s, float64_t %g, %g, %g", journalText(text), value, min, max)
setText(text);
setRange(min, max);
setValue(value);
KIND_END
KIND_NEW(ControlSlider, TypeSlider, (Control * parent, const char *text, uint32_t value, uint32_t min, uint32_t max),
	", const char* %s, uint32_t %u, %u, %u", journalText(text), value, min, max)
setText(text);
setDigits(0);
setRange(min, max);
setValue(value);
KIND_END
KIND_NEW(ControlSlider, TypeSlider, (Control * parent, const char *text, int32_t value, int32_t min, int32_t max),
	", const char* %s, int32_t %d, %d, %d", journalText(text), value, min, max)
setText(text);
setDigits(0);
setRange(min, max);
setValue(value);
KIND_END

KIND_FIELD(ControlSlider, bool, setConstrained, isConstrained, constrained)
KIND_FIELD(ControlSlider, bool, setTextEnabled, isTextEnabled, text_enabled)
KIND_COLOR(ControlSlider, setSliderColor, getSliderColor, slider_color)
KIND_GET(ControlSlider, uint32_t, getDigits, object->digits)
KIND_FIELD(ControlSlider, float64_t, setStep, getStep, step)
KIND_FIELD(ControlSlider, float64_t, setBase, getBase, base)
KIND_GET(ControlSlider, String, getFormat, object->format)
KIND_FIELD(ControlSlider, float32_t, setHandleSize, getHandleSize, handle_size)
KIND_GET(ControlSlider, bool, isPressed, object->pressed)
KIND_GET(ControlSlider, bool, isReleased, object->released)
KIND_GET(ControlSlider, bool, isClicked, object->clicked)
KIND_SET(ControlSlider, setPressedCallback, const PressedCallback &, slider_pressed)
KIND_SET(ControlSlider, setReleasedCallback, const ReleasedCallback &, slider_released)
KIND_SET(ControlSlider, setClickedCallback, const ClickedCallback &, slider_clicked)
KIND_SET(ControlSlider, setClicked2Callback, const ClickedCallback &, slider_clicked2)
KIND_SET(ControlSlider, setClickedRightCallback, const ClickedCallback &, slider_clicked_right)
KIND_SET(ControlSlider, setChangedCallback, const ChangedCallback &, slider_changed)
KIND_ELEMENT(ControlSlider, CanvasMesh, getCanvasMesh, canvas_mesh, TypeMesh)

// The text of a value through a format with one number conversion: flags, width and precision
// and one of f, F, e, E, g, G; "%%" is a percent sign. Everything else is copied as it is, so no
// format can read an argument that is not there.
static String formatValue(const char *format, float64_t value, uint32_t digits) {
	if(format == nullptr || *format == '\0') return String::fromf64(value, std::min(digits, 17u));
	String ret;
	bool done = false;
	for(const char *s = format; *s != '\0'; s++) {
		if(*s != '%') {
			ret.append(*s);
			continue;
		}
		if(s[1] == '%') {
			ret.append('%');
			s++;
			continue;
		}
		const char *end = s + 1;
		while(*end != '\0' && std::strchr("-+ #0123456789.", *end) != nullptr && end - s < 16) end++;
		if(done || *end == '\0' || std::strchr("fFeEgG", *end) == nullptr) {
			ret.append(*s);
			continue;
		}
		char spec[24] = {};
		std::memcpy(spec, s, size_t(end - s + 1));
		char text[512];
		std::snprintf(text, sizeof(text), spec, value);
		ret.append(text);
		s = end;
		done = true;
	}
	return ret;
}

// The slider's text when it has a format or a format callback.
static void updateSliderText(ControlSlider &slider) {
	ControlObject *object = Access::get<ControlObject>(slider);
	if(object == nullptr) return;
	String text;
	if(!object->slider_format.empty()) text = callBack(object->slider_format, slider);
	else if(!object->format.empty()) text = formatValue(object->format.get(), slider.getValue(), object->digits);
	else return;
	if((object = Access::get<ControlObject>(slider)) != nullptr) object->canvas_text.setText(text);
}

void ControlSlider::setDigits(uint32_t digits) {
	KIND_OBJECT();
	if(object != nullptr && checkEnum("ControlSlider::setDigits()", digits, 18)) object->digits = digits;
}
void ControlSlider::setFormat(const String &format) {
	KIND_OBJECT();
	if(object == nullptr) return;
	object->format = format;
	updateSliderText(*this);
}
void ControlSlider::setFormat(const char *format) { setFormat(String(format)); }
void ControlSlider::setFormatCallback(const FormatCallback &func) {
	KIND_OBJECT();
	if(object == nullptr) return;
	object->slider_format = func;
	updateSliderText(*this);
}

// The linear value of a value given with or without exponent.
static float64_t linearOf(const ControlData *object, float64_t value, bool exponent) {
	if(!exponent) return value;
	if(!(object->base > 0.0) || object->base == 1.0 || !(value > 0.0)) return std::numeric_limits<float64_t>::quiet_NaN();
	return std::log(value) / std::log(object->base);
}
static float64_t exponentOf(const ControlData *object, float64_t value, bool exponent) { return exponent ? std::pow(object->base, value) : value; }

void ControlSlider::setValue(float64_t value, bool callback, bool exponent) {
	KIND_OBJECT();
	if(object == nullptr) return;
	value = linearOf(object, value, exponent);
	if(std::isnan(value)) {
		graphicsError("ControlSlider::setValue(): invalid value");
		return;
	}
	if(object->step > 0.0) value = object->min + std::round((value - object->min) / object->step) * object->step;
	if(object->constrained) value = std::min(std::max(value, std::min(object->min, object->max)), std::max(object->min, object->max));
	if(value == object->value) return;
	object->value = value;
	object->changed = true;
	updateSliderText(*this);
	if(callback && (object = Access::get<ControlObject>(*this)) != nullptr) callBack(object->slider_changed, *this);
}

float64_t ControlSlider::getValue(bool exponent) const {
	const ControlData *object = Access::get<ControlObject>(*this);
	return object != nullptr ? exponentOf(object, object->value, exponent) : 0.0;
}
float32_t ControlSlider::getValuef32(bool exponent) const { return float32_t(getValue(exponent)); }
uint32_t ControlSlider::getValueu32(bool exponent) const {
	float64_t value = std::round(getValue(exponent));
	return !(value > 0.0) ? 0u : value >= 4294967295.0 ? String::Maxu32 : uint32_t(value);
}
int32_t ControlSlider::getValuei32(bool exponent) const {
	float64_t value = std::round(getValue(exponent));
	if(std::isnan(value)) return 0;
	return value <= -2147483648.0 ? INT32_MIN : value >= 2147483647.0 ? INT32_MAX : int32_t(value);
}

void ControlSlider::setRange(float64_t min, float64_t max, bool exponent) {
	KIND_OBJECT();
	if(object == nullptr) return;
	min = linearOf(object, min, exponent), max = linearOf(object, max, exponent);
	if(std::isnan(min) || std::isnan(max)) {
		graphicsError("ControlSlider::setRange(): invalid range");
		return;
	}
	object->min = min, object->max = max;
	setValue(object->value);
}
float64_t ControlSlider::getMinRange(bool exponent) const {
	const ControlData *object = Access::get<ControlObject>(*this);
	return object != nullptr ? exponentOf(object, object->min, exponent) : 0.0;
}
float64_t ControlSlider::getMaxRange(bool exponent) const {
	const ControlData *object = Access::get<ControlObject>(*this);
	return object != nullptr ? exponentOf(object, object->max, exponent) : 0.0;
}
bool ControlSlider::isChanged(bool clear) {
	KIND_OBJECT();
	if(object == nullptr) return false;
	bool ret = object->changed;
	if(clear) object->changed = false;
	return ret;
}

// The mouse sets the value along the slider's width.
bool sliderFromMouse(ControlSlider &slider, float32_t x) {
	ControlObject *object = Access::get<ControlObject>(slider);
	if(object == nullptr) return false;
	float32_t width = object->rect.right - object->rect.left;
	float64_t t = width > 0.0f ? std::min(std::max(float64_t(x - object->rect.left) / width, 0.0), 1.0) : 0.0;
	float64_t before = object->value;
	slider.setValue(object->min + t * (object->max - object->min), true);
	object = Access::get<ControlObject>(slider);
	return object != nullptr && object->value != before;
}

// ControlScroll: the value runs from 0 to range - frame. The constructors set the direction as
// it is (setVertical journals its flags).
static void placeScroll(ControlScroll &scroll, bool vertical) {
	if(ControlObject *object = Access::get<ControlObject>(scroll)) object->vertical = vertical;
}

TEXT_KIND(ControlScroll, TypeScroll)
KIND_NEW(ControlScroll, TypeScroll, (Control * parent, bool vertical), ", %u", uint32_t(vertical))
placeScroll(*this, vertical);
KIND_END
KIND_NEW(ControlScroll, TypeScroll, (Control * parent, float64_t value, bool vertical), ", %g, %u", value, uint32_t(vertical))
placeScroll(*this, vertical);
setValue(value);
KIND_END
// The three forms of one count of numbers journal their type, as the numbers alone may read alike.
#define SCROLL_NEW(TYPE, FORMAT) \
	KIND_NEW(ControlScroll, TypeScroll, (Control * parent, TYPE value, TYPE frame, TYPE range, bool vertical), \
		", " #TYPE " " FORMAT ", " FORMAT ", " FORMAT ", %u", \
		value, frame, range, uint32_t(vertical)) \
	placeScroll(*this, vertical); \
	setRange(range); \
	setFrame(frame); \
	setValue(value); \
	KIND_END
SCROLL_NEW(float64_t, "%g")
SCROLL_NEW(uint32_t, "%u")
SCROLL_NEW(int32_t, "%d")

void ControlScroll::setVertical(bool vertical, bool text) {
	Journal::record("ControlScroll::setVertical(%u, %u)", uint32_t(vertical), uint32_t(text));
	placeScroll(*this, vertical);
}
KIND_GET(ControlScroll, bool, isHorizontal, !object->vertical)
KIND_GET(ControlScroll, bool, isVertical, object->vertical)
KIND_TEXT(ControlScroll, setPrevText, getPrevText, prev_text)
KIND_TEXT(ControlScroll, setNextText, getNextText, next_text)
KIND_COLOR(ControlScroll, setScrollColor, getScrollColor, scroll_color)
KIND_FIELD(ControlScroll, float64_t, setStep, getStep, step)
KIND_GET(ControlScroll, float64_t, getValue, object->value)
KIND_GET(ControlScroll, float64_t, getFrame, object->frame)
KIND_GET(ControlScroll, float64_t, getRange, object->range)
KIND_ALIGN(ControlScroll, setFrameAlign, getFrameAlign, frame_align)
KIND_SET(ControlScroll, setClickedCallback, const ClickedCallback &, scroll_clicked)
KIND_GET(ControlScroll, bool, isClicked, object->clicked)
KIND_SET(ControlScroll, setChangedCallback, const ChangedCallback &, scroll_changed)
KIND_ELEMENT(ControlScroll, CanvasMesh, getCanvasMesh, canvas_mesh, TypeMesh)

void ControlScroll::setValue(float64_t value, bool callback) {
	KIND_OBJECT();
	if(object == nullptr || std::isnan(value)) return;
	if(object->step > 0.0) value = std::round(value / object->step) * object->step;
	value = std::min(std::max(value, 0.0), std::max(object->range - object->frame, 0.0));
	if(value == object->value) return;
	object->value = value;
	object->changed = true;
	if(callback) callBack(object->scroll_changed, *this);
}

// Frame and range are sizes: negative ones and NaN are refused.
#define SCROLL_SIZE(NAME, FIELD) \
	void ControlScroll::NAME(float64_t FIELD) { \
		KIND_OBJECT(); \
		if(object == nullptr || !(FIELD >= 0.0)) return; \
		object->FIELD = FIELD; \
		setValue(object->value); \
	}
SCROLL_SIZE(setFrame, frame)
SCROLL_SIZE(setRange, range)

bool ControlScroll::isChanged(bool clear) {
	KIND_OBJECT();
	if(object == nullptr) return false;
	bool ret = object->changed;
	if(clear) object->changed = false;
	return ret;
}

bool scrollBy(ControlScroll &scroll, float64_t delta) {
	float64_t before = scroll.getValue();
	scroll.setValue(before + delta, true);
	return scroll.getValue() != before;
}

} // namespace Kalvoren
