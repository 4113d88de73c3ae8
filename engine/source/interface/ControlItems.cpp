/*
 * Implements three kinds of control: a list of items with a current index and a selected flag per
 * item, a number held in a range and shown as formatted text, and a position inside a range less a
 * frame. The classes are handles, so a call first looks up the kind's part and does nothing, or
 * answers with a default, when there is none. The two numeric setters share one path: snap to the
 * step, limit, compare with the stored value, store, raise the changed flag, then run the callback
 * when asked. sliderFromMouse and scrollBy go through the same setters with the callback on. Steps
 * and limits act at the time a value is set, so a range has to be in place before the value that
 * depends on it.
 */
#include "source/interface/ControlKind.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace Kalvoren {

// ControlCombo
TEXT_KIND(ControlCombo, TypeCombo)
KIND_NEW(ControlCombo, TypeCombo, (Control * parent), "")
KIND_END

KIND_FIELD(ControlCombo, ComboPart, bool, setTextEnabled, isTextEnabled, text_enabled)
KIND_FIELD(ControlCombo, ComboPart, bool, setMultiSelection, isMultiSelection, multi_selection)
KIND_TEXT(ControlCombo, ComboPart, setComboText, getComboText, combo_text)
KIND_COLOR(ControlCombo, ComboPart, setComboColor, getComboColor, combo_color)
KIND_FIELD(ControlCombo, ComboPart, float32_t, setItemsSpacing, getItemsSpacing, items_spacing)
KIND_GET(ControlCombo, ComboPart, uint32_t, getNumItems, part->combo_items.size())
KIND_GET(ControlCombo, ComboPart, uint32_t, getCurrentIndex, part->current_index)
KIND_SET(ControlCombo, ComboPart, setClickedCallback, const ClickedCallback &, combo_clicked)
KIND_GET(ControlCombo, ControlData, bool, isClicked, part->clicked)
KIND_SET(ControlCombo, ComboPart, setChangedCallback, const ChangedCallback &, combo_changed)
KIND_GET(ControlCombo, ControlData, bool, isChanged, part->changed)
KIND_ELEMENT(ControlCombo, ComboPart, CanvasMesh, getCanvasMesh, canvas_mesh, TypeMesh)

// The combo item at a valid index; null (with a log line when func is given) otherwise.
static ComboItem *comboItem(const ControlCombo &combo, uint32_t index, const char *func = nullptr) {
	// The pointer leads into combo_items, so it holds only until items are inserted or erased. The
	// combo is const here while the item is not, which lets getters and setters share this lookup.
	ComboPart *part = partOf<ComboPart>(combo);
	// checkIndex runs only for callers that pass func. The plain comparison after it covers the
	// silent callers, such as the getters, for which an index out of range is an ordinary
	// question.
	if(part == nullptr || (func != nullptr && !checkIndex(func, index, part->combo_items.size())) || index >= part->combo_items.size()) return nullptr;
	return &part->combo_items[index];
}

// Drops the current index together with the items, as an index kept past this point would lead
// outside the list. Neither the changed flag nor the callback is touched.
void ControlCombo::clearItems() {
	KIND_PART(, ComboPart);
	if(part == nullptr) return;
	part->combo_items.clear();
	part->current_index = String::Maxu32;
}

// Inserts before the given index, and an index past the end appends. A full list of
// ControlMaxItems ignores the call without a message.
void ControlCombo::addItem(uint32_t index, const String &text) {
	KIND_PART(, ComboPart);
	if(part == nullptr || part->combo_items.size() >= ControlMaxItems) return;
	// Limiting the index to the size keeps the insertion inside the list: index 9 with 3 items
	// gives position 3, the end.
	size_t position = std::min<size_t>(index, part->combo_items.size());
	ComboItem item;
	item.text = text;
	part->combo_items.insert(part->combo_items.begin() + ptrdiff_t(position), item);
	// The current index follows its item rather than its position. With items a, b, c and current
	// 1 (b), an insertion at 1 moves b to 2 and the index with it. An insertion after the current
	// item leaves the index alone.
	if(part->current_index != String::Maxu32 && part->current_index >= position) part->current_index++;
}
void ControlCombo::addItem(uint32_t index, const char *text) { addItem(index, String(text)); }
// Appends and returns the new item's index, which is the count before the insertion.
// String::Maxu32 reports a full list or an invalid handle. Both are tested here because the
// indexed form returns nothing to tell that it refused.
uint32_t ControlCombo::addItem(const String &text) {
	uint32_t index = getNumItems();
	if(index >= ControlMaxItems || !isValidPtr()) return String::Maxu32;
	addItem(index, text);
	return index;
}
uint32_t ControlCombo::addItem(const char *text) { return addItem(String(text)); }

// Keeps the current index on the same item. With current 3, removing item 1 gives 2, and removing
// item 3 itself leaves no current item, marked by String::Maxu32. The changed flag and the
// callback stay out of it.
void ControlCombo::removeItem(uint32_t index) {
	KIND_PART(, ComboPart);
	if(part == nullptr || !checkIndex("ControlCombo::removeItem()", index, part->combo_items.size())) return;
	part->combo_items.erase(part->combo_items.begin() + index);
	if(part->current_index == index) part->current_index = String::Maxu32;
	else if(part->current_index != String::Maxu32 && part->current_index > index) part->current_index--;
}

// Without multi selection at most the given item remains selected after selecting it, as the flags
// of the whole list are cleared first. Deselecting touches this item alone. The current index is
// separate and does not follow.
void ControlCombo::setItemSelected(uint32_t index, bool selected) {
	KIND_PART(, ComboPart);
	ComboItem *item = comboItem(*this, index, "ControlCombo::setItemSelected()");
	// A non-null item also proves that part is not null, since comboItem looks up the same part,
	// so part needs no test of its own below.
	if(item == nullptr) return;
	if(selected && !part->multi_selection) {
		for(ComboItem &other : part->combo_items) other.selected = false;
	}
	item->selected = selected;
}
// Returns the new state. The result for a bad index is false too, so it reads the same as an item
// that has just been deselected. The change goes through setItemSelected to keep the single
// selection rule.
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
// A text change keeps the item's place, color and selected flag, and duplicates are allowed. A bad
// index is logged and ignored.
void ControlCombo::setItemText(uint32_t index, const String &text) {
	if(ComboItem *item = comboItem(*this, index, "ControlCombo::setItemText()")) item->text = text;
}
void ControlCombo::setItemText(uint32_t index, const char *text) { setItemText(index, String(text)); }
String ControlCombo::getItemText(uint32_t index) const {
	const ComboItem *item = comboItem(*this, index);
	return item != nullptr ? item->text : String();
}
// Compares from the front, so of several items with equal text the lowest index is returned.
// String::Maxu32 means that no item matches.
uint32_t ControlCombo::findItemText(const String &text) const {
	KIND_PART(const, ComboPart);
	if(part == nullptr) return String::Maxu32;
	for(size_t i = 0; i < part->combo_items.size(); i++) {
		if(part->combo_items[i].text == text) return uint32_t(i);
	}
	return String::Maxu32;
}
uint32_t ControlCombo::findItemText(const char *text) const { return findItemText(String(text)); }
void ControlCombo::setItemColor(uint32_t index, const Color &color) {
	if(ComboItem *item = comboItem(*this, index, "ControlCombo::setItemColor()")) item->color = color;
}
// The reference leads into the item and must not outlive a change of the list. An index out of
// range gives Color::white.
const Color &ControlCombo::getItemColor(uint32_t index) const {
	const ComboItem *item = comboItem(*this, index);
	return item != nullptr ? item->color : Color::white;
}

// String::Maxu32 is let past the index check, as it stands for no current item. An index refused
// by the check leaves everything as it was.
void ControlCombo::setCurrentIndex(uint32_t index, bool callback) {
	KIND_OBJECT_PART(, ComboPart);
	if(part == nullptr || (index != String::Maxu32 && !checkIndex("ControlCombo::setCurrentIndex()", index, part->combo_items.size()))) return;
	// The comparison has to come before the store below. The flag is assigned, not only raised, so
	// setting the same index again makes it false, while a requested callback still runs.
	object->changed = part->current_index != index;
	part->current_index = index;
	if(callback) callBack(part->combo_changed, *this);
}
// Picks the first item with this text. When none matches, false is returned and the current index,
// flag and callback are left alone.
bool ControlCombo::setCurrentText(const String &text, bool callback) {
	uint32_t index = findItemText(text);
	if(index == String::Maxu32) return false;
	setCurrentIndex(index, callback);
	return true;
}
bool ControlCombo::setCurrentText(const char *text, bool callback) { return setCurrentText(String(text), callback); }
// Without a current item the index is String::Maxu32, which lies past the list, so getItemText
// answers with an empty string and logs nothing.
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
// The range goes in before the value, because setValue limits a constrained slider to the range
// stored at that moment.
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
// The integer forms show no decimals. Their numbers pass into float64_t without loss, as it holds
// every 32-bit integer exactly.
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

KIND_FIELD(ControlSlider, SliderPart, bool, setConstrained, isConstrained, constrained)
KIND_FIELD(ControlSlider, SliderPart, bool, setTextEnabled, isTextEnabled, text_enabled)
KIND_COLOR(ControlSlider, SliderPart, setSliderColor, getSliderColor, slider_color)
KIND_GET(ControlSlider, SliderPart, uint32_t, getDigits, part->digits)
KIND_FIELD(ControlSlider, SliderPart, float64_t, setStep, getStep, step)
KIND_FIELD(ControlSlider, SliderPart, float64_t, setBase, getBase, base)
KIND_GET(ControlSlider, SliderPart, String, getFormat, part->format)
KIND_FIELD(ControlSlider, SliderPart, float32_t, setHandleSize, getHandleSize, handle_size)
KIND_GET(ControlSlider, ControlData, bool, isPressed, part->pressed)
KIND_GET(ControlSlider, ControlData, bool, isReleased, part->released)
KIND_GET(ControlSlider, ControlData, bool, isClicked, part->clicked)
KIND_SET(ControlSlider, SliderPart, setPressedCallback, const PressedCallback &, slider_pressed)
KIND_SET(ControlSlider, SliderPart, setReleasedCallback, const ReleasedCallback &, slider_released)
KIND_SET(ControlSlider, SliderPart, setClickedCallback, const ClickedCallback &, slider_clicked)
KIND_SET(ControlSlider, SliderPart, setClicked2Callback, const ClickedCallback &, slider_clicked2)
KIND_SET(ControlSlider, SliderPart, setClickedRightCallback, const ClickedCallback &, slider_clicked_right)
KIND_SET(ControlSlider, SliderPart, setChangedCallback, const ChangedCallback &, slider_changed)
KIND_ELEMENT(ControlSlider, SliderPart, CanvasMesh, getCanvasMesh, canvas_mesh, TypeMesh)

// The text of a value through a format with one number conversion: flags, width and precision
// and one of f, F, e, E, g, G; "%%" is a percent sign. Everything else is copied as it is, so no
// format can read an argument that is not there. The number's text holds 511 characters: a width
// or precision past that is cut to it, so no format makes the C library write digits it drops.
static constexpr uint32_t FormattedLength = 511;

// A conversion of flags, width, precision and its letter, with the numbers cut to what the text
// holds; false when it does not read so (it is then handed on as it is).
static bool cutConversion(const char *begin, const char *end, char (&spec)[32]) {
	// Rebuilds the conversion from its parts in the order the C library reads them: flags, width,
	// point and precision. A leading 0 counts as a flag, so a width starts with 1 to 9.
	const char *s = begin + 1;
	std::string ret("%");
	while(s < end && std::strchr("-+ #0", *s) != nullptr) ret += *s++;
	auto number = [&s, end]() {
		uint32_t value = 0;
		// Limiting after each digit keeps the product small: for 9999 the value runs 9, 99, 511,
		// 511, and no step exceeds 5119. A long run of digits can therefore not overflow.
		for(; s < end && *s >= '0' && *s <= '9'; s++) value = std::min(value * 10 + uint32_t(*s - '0'), FormattedLength);
		return value;
	};
	if(s < end && *s >= '1' && *s <= '9') ret += std::to_string(number());
	if(s < end && *s == '.') {
		s++;
		ret += '.';
		// A point without digits is kept as it stands, which the C library reads as precision 0.
		if(s < end && *s >= '0' && *s <= '9') ret += std::to_string(number());
	}
	// Characters left before the letter mean that the parts came in another order, as in "%1-f",
	// where reading stops at the minus.
	if(s != end) return false;
	ret += *end;
	std::memcpy(spec, ret.c_str(), ret.size() + 1);
	return true;
}

// An empty or null format falls back to plain digits, at most 17 of them. Otherwise the format is
// copied and its first usable conversion is replaced: "%.2f of %.2f" with 1.5 gives "1.50 of
// %.2f".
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
		// The scan ends at most 16 characters after the percent sign, so a conversion and its
		// letter take 17 characters at most and fit the 32 bytes of spec.
		const char *end = s + 1;
		while(*end != '\0' && std::strchr("-+ #0123456789.", *end) != nullptr && end - s < 16) end++;
		// The end of the string is tested first because strchr also finds the terminating zero.
		// Here only the percent sign is copied, and the loop then copies the characters after it
		// one by one.
		if(done || *end == '\0' || std::strchr("fFeEgG", *end) == nullptr) {
			ret.append(*s);
			continue;
		}
		char spec[32] = {};
		if(!cutConversion(s, end, spec)) std::memcpy(spec, s, size_t(end - s + 1));
		char text[FormattedLength + 1] = {};
		if(std::snprintf(text, sizeof(text), spec, value) < 0) text[0] = '\0';
		ret.append(text);
		// Moves to the conversion's letter, and the loop's own increment steps past it.
		s = end;
		done = true;
	}
	return ret;
}

// The slider's text when it has a format or a format callback.
static void updateSliderText(ControlSlider &slider) {
	// The callback goes before the format when both are set. With neither, the text given through
	// setText is left alone, which is how a slider keeps a plain label.
	const SliderPart *part = partOf<SliderPart>(slider);
	if(part == nullptr) return;
	String text;
	if(!part->slider_format.empty()) text = callBack(part->slider_format, slider);
	else if(!part->format.empty()) text = formatValue(part->format.get(), slider.getValue(), part->digits);
	else return;
	if(TextPart *own = partOf<TextPart>(slider)) own->canvas_text.setText(text);
}

// The digits serve a value shown without a number conversion and are checked by checkEnum against
// a count of 18.
void ControlSlider::setDigits(uint32_t digits) {
	KIND_PART(, SliderPart);
	if(part != nullptr && checkEnum("ControlSlider::setDigits()", digits, 18)) part->digits = digits;
}
void ControlSlider::setFormat(const String &format) {
	KIND_PART(, SliderPart);
	if(part == nullptr) return;
	part->format = format;
	updateSliderText(*this);
}
void ControlSlider::setFormat(const char *format) { setFormat(String(format)); }
void ControlSlider::setFormatCallback(const FormatCallback &func) {
	KIND_PART(, SliderPart);
	if(part == nullptr) return;
	part->slider_format = func;
	updateSliderText(*this);
}

// The linear value of a value given with or without exponent.
static float64_t linearOf(const SliderPart *part, float64_t value, bool exponent) {
	// With base 2, the value 8 given with exponent is kept as log 8 / log 2 = 3, and exponentOf
	// turns 3 back into 8. Base 1 would divide by zero, and a base or value not above zero has no
	// logarithm. These cases give NaN, which the callers report and refuse.
	if(!exponent) return value;
	if(!(part->base > 0.0) || part->base == 1.0 || !(value > 0.0)) return std::numeric_limits<float64_t>::quiet_NaN();
	return std::log(value) / std::log(part->base);
}
static float64_t exponentOf(const SliderPart *part, float64_t value, bool exponent) { return exponent ? std::pow(part->base, value) : value; }

void ControlSlider::setValue(float64_t value, bool callback, bool exponent) {
	KIND_OBJECT_PART(, SliderPart);
	if(part == nullptr) return;
	value = linearOf(part, value, exponent);
	if(std::isnan(value)) {
		graphicsError("ControlSlider::setValue(): invalid value");
		return;
	}
	// Steps are counted from the minimum, not from zero: with minimum 1 and step 0.5, 2.3 is 2.6
	// steps, rounded to 3, which gives 2.5.
	if(part->step > 0.0) value = part->min + std::round((value - part->min) / part->step) * part->step;
	// Limiting comes after snapping, so the ends can be reached even off the grid: from 0 to 10
	// with step 4, 10 snaps to 12 and is brought back to 10. Sorting the two ends lets a range run
	// backwards.
	if(part->constrained) value = std::min(std::max(value, std::min(part->min, part->max)), std::max(part->min, part->max));
	// An equal value ends the call here, so the flag, the text and the callback react only to real
	// changes.
	if(value == part->value) return;
	part->value = value;
	object->changed = true;
	updateSliderText(*this);
	// The part is looked up again because updateSliderText may have run the user's format
	// callback, after which the earlier pointer need not hold.
	if(callback && (part = partOf<SliderPart>(*this)) != nullptr) callBack(part->slider_changed, *this);
}

float64_t ControlSlider::getValue(bool exponent) const {
	const SliderPart *part = partOf<SliderPart>(*this);
	return part != nullptr ? exponentOf(part, part->value, exponent) : 0.0;
}
float32_t ControlSlider::getValuef32(bool exponent) const { return float32_t(getValue(exponent)); }
// The limits are applied before the cast, since casting a float outside the target's range is
// undefined. The negated comparison also sends NaN to 0. Halves round away from zero, so 2.5 reads
// as 3.
uint32_t ControlSlider::getValueu32(bool exponent) const {
	float64_t value = std::round(getValue(exponent));
	return !(value > 0.0) ? 0u : value >= 4294967295.0 ? String::Maxu32 : uint32_t(value);
}
int32_t ControlSlider::getValuei32(bool exponent) const {
	float64_t value = std::round(getValue(exponent));
	// NaN fails both comparisons below and would reach the cast, so it is answered first.
	if(std::isnan(value)) return 0;
	return value <= -2147483648.0 ? INT32_MIN : value >= 2147483647.0 ? INT32_MAX : int32_t(value);
}

void ControlSlider::setRange(float64_t min, float64_t max, bool exponent) {
	KIND_PART(, SliderPart);
	if(part == nullptr) return;
	// Both ends are converted and tested before either is stored, so a refused range leaves the
	// old one whole.
	min = linearOf(part, min, exponent), max = linearOf(part, max, exponent);
	if(std::isnan(min) || std::isnan(max)) {
		graphicsError("ControlSlider::setRange(): invalid range");
		return;
	}
	part->min = min, part->max = max;
	// Sends the stored value through setValue again, as the new minimum moves the grid and the new
	// ends may exclude it. With step 2, the value 4 under a minimum moved from 0 to 1 becomes 5.
	setValue(part->value);
}
float64_t ControlSlider::getMinRange(bool exponent) const {
	const SliderPart *part = partOf<SliderPart>(*this);
	return part != nullptr ? exponentOf(part, part->min, exponent) : 0.0;
}
float64_t ControlSlider::getMaxRange(bool exponent) const {
	const SliderPart *part = partOf<SliderPart>(*this);
	return part != nullptr ? exponentOf(part, part->max, exponent) : 0.0;
}

// Whether the control changed since the flag was cleared.
static bool takeChanged(const Control &control, bool clear) {
	// The flag sits in the control's object and stays raised across reads until a caller passes
	// clear.
	ControlObject *object = Access::get<ControlObject>(control);
	if(object == nullptr) return false;
	bool ret = object->changed;
	if(clear) object->changed = false;
	return ret;
}
bool ControlSlider::isChanged(bool clear) { return takeChanged(*this, clear); }

// The mouse sets the value along the slider's width.
bool sliderFromMouse(ControlSlider &slider, float32_t x) {
	// Maps x to a fraction of the width and that to the linear range. From 100 to 300, x = 150
	// gives 0.25, which in a range of 0 to 8 is 2. Positions outside stop at the ends, and a
	// control without width gives the minimum.
	const ControlObject *object = Access::get<ControlObject>(slider);
	const SliderPart *part = partOf<SliderPart>(object);
	if(part == nullptr) return false;
	float32_t width = object->rect.right - object->rect.left;
	float64_t t = width > 0.0f ? std::min(std::max(float64_t(x - object->rect.left) / width, 0.0), 1.0) : 0.0;
	float64_t before = part->value;
	slider.setValue(part->min + t * (part->max - part->min), true);
	// setValue may have run callbacks, so the part is looked up anew before reading. The result is
	// false when the step or the limits bring the value back to where it was.
	part = partOf<SliderPart>(slider);
	return part != nullptr && part->value != before;
}

// ControlScroll: the value runs from 0 to range - frame. The constructors set the direction as
// it is (setVertical journals its flags).
static void placeScroll(ControlScroll &scroll, bool vertical) {
	// Stores the direction without a journal line, so that a constructor leaves one line, its own.
	if(ScrollPart *part = partOf<ScrollPart>(scroll)) part->vertical = vertical;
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
KIND_GET(ControlScroll, ScrollPart, bool, isHorizontal, !part->vertical)
KIND_GET(ControlScroll, ScrollPart, bool, isVertical, part->vertical)
KIND_TEXT(ControlScroll, ScrollPart, setPrevText, getPrevText, prev_text)
KIND_TEXT(ControlScroll, ScrollPart, setNextText, getNextText, next_text)
KIND_COLOR(ControlScroll, ScrollPart, setScrollColor, getScrollColor, scroll_color)
KIND_FIELD(ControlScroll, ScrollPart, float64_t, setStep, getStep, step)
KIND_GET(ControlScroll, ScrollPart, float64_t, getValue, part->value)
KIND_GET(ControlScroll, ScrollPart, float64_t, getFrame, part->frame)
KIND_GET(ControlScroll, ScrollPart, float64_t, getRange, part->range)
KIND_ALIGN(ControlScroll, ScrollPart, setFrameAlign, getFrameAlign, frame_align)
KIND_SET(ControlScroll, ScrollPart, setClickedCallback, const ClickedCallback &, scroll_clicked)
KIND_GET(ControlScroll, ControlData, bool, isClicked, part->clicked)
KIND_SET(ControlScroll, ScrollPart, setChangedCallback, const ChangedCallback &, scroll_changed)
KIND_ELEMENT(ControlScroll, ScrollPart, CanvasMesh, getCanvasMesh, canvas_mesh, TypeMesh)

void ControlScroll::setValue(float64_t value, bool callback) {
	KIND_OBJECT_PART(, ScrollPart);
	if(part == nullptr || std::isnan(value)) return;
	// The grid starts at 0 and snapping comes before limiting. With range 100, frame 30 and step
	// 20, 66 becomes 60, while 70 snaps to 80 and is limited to 70.
	if(part->step > 0.0) value = std::round(value / part->step) * part->step;
	// A frame as large as the range or larger leaves 0 as the only value. Range and frame must be
	// set first, since a value is limited by those stored now.
	value = std::min(std::max(value, 0.0), std::max(part->range - part->frame, 0.0));
	if(value == part->value) return;
	part->value = value;
	object->changed = true;
	if(callback) callBack(part->scroll_changed, *this);
}

// Frame and range are sizes: negative ones and NaN are refused.
#define SCROLL_SIZE(NAME, FIELD) \
	void ControlScroll::NAME(float64_t FIELD) { \
		KIND_PART(, ScrollPart); \
		if(part == nullptr || !(FIELD >= 0.0)) return; \
		part->FIELD = FIELD; \
		setValue(part->value); \
	}
// After the size is stored the value is limited again: with range 100 and value 70, a frame
// growing from 30 to 50 pulls the value down to 50.
SCROLL_SIZE(setFrame, frame)
SCROLL_SIZE(setRange, range)

bool ControlScroll::isChanged(bool clear) { return takeChanged(*this, clear); }

// Moves by delta with the callback on and tells whether the position changed. At 60 with a limit
// of 70, a delta of 20 stops at 70 and returns true, and the next one returns false. A delta under
// half a step snaps back and returns false as well.
bool scrollBy(ControlScroll &scroll, float64_t delta) {
	float64_t before = scroll.getValue();
	scroll.setValue(before + delta, true);
	return scroll.getValue() != before;
}

} // namespace Kalvoren
