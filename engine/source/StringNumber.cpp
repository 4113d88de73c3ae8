// Numbers and quantities in and out of the engine string. Everything here ignores the C locale:
// the decimal point is always '.'.
#include <Kalvoren/String.h>

#include "source/StringCodec.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <string_view>
#include <type_traits>

namespace Kalvoren {

namespace {

// These tests are plain ASCII, because the standard character functions follow the locale and are
// undefined for negative char values.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Returns 36 for anything that is no digit. No accepted radix is larger, so a digit loop ends
// there, also at the terminating NUL.
uint32_t digitValue(char c) {
	if(isDigit(c)) return static_cast<uint32_t>(c - '0');
	c = lowerAscii(c);
	if(c >= 'a' && c <= 'z') return static_cast<uint32_t>(c - 'a' + 10);
	return 36;
}

uint32_t prefixRadix(char c) {
	switch(lowerAscii(c)) {
		case 'x': return 16;
		case 'b': return 2;
		case 'o': return 8;
		default: return 0;
	}
}

void setSize(uint32_t *size, const char *begin, const char *end) {
	if(size != nullptr) *size = static_cast<uint32_t>(end - begin);
}

template <class Type> Type parseInteger(const char *str, uint32_t radix, uint32_t *size) {
	// Set to 0 first, so the early returns report that nothing was read.
	setSize(size, str, str);
	// Radix 0 means that a prefix decides, with 10 as the default; 1 and values above 36 are
	// refused.
	if(str == nullptr || radix == 1 || radix > 36) return 0;
	const char *s = str;
	while(isSpace(*s)) s++;
	bool negative = false;
	if(*s == '+' || *s == '-') negative = *s++ == '-';
	// s[1] and s[2] are read only while the bytes before them are not the terminating NUL.
	if(s[0] == '0' && s[1] != '\0') {
		uint32_t prefix = prefixRadix(s[1]);
		// The prefix counts only if a digit of its radix follows, so "0x" reads as 0 with one byte
		// used. An explicit radix must agree with it: "0b1" is 1 in radix 0, but 177 in radix 16,
		// where b is a digit.
		if(prefix != 0 && (radix == 0 || radix == prefix) && digitValue(s[2]) < prefix) {
			radix = prefix;
			s += 2;
		}
	}
	if(radix == 0) radix = 10;
	const char *digits = s;
	uint64_t magnitude = 0;
	bool overflow = false;
	for(uint32_t digit = digitValue(*s); digit < radix; digit = digitValue(*++s)) {
		// Tests before multiplying, so the product cannot wrap. In radix 10 a magnitude of
		// 1844674407370955161 may still take the digit 5, which gives the 64-bit maximum, but not
		// 6. After an overflow the loop goes on, so that size covers the whole number.
		if(magnitude > (std::numeric_limits<uint64_t>::max() - digit) / radix) overflow = true;
		else magnitude = magnitude * radix + digit;
	}
	// A sign or spaces without a digit are no number, and size stays 0.
	if(s == digits) return 0;
	setSize(size, str, s);
	using Limits = std::numeric_limits<Type>;
	if constexpr(std::is_signed_v<Type>) {
		// The negative side reaches one further: for 32 bits 2147483648 against 2147483647. Values
		// beyond the limit are clamped to it.
		uint64_t limit = negative ? static_cast<uint64_t>(Limits::max()) + 1 : static_cast<uint64_t>(Limits::max());
		if(overflow || magnitude > limit) magnitude = limit;
		if(!negative) return static_cast<Type>(magnitude);
		// Negating magnitude - 1 and then subtracting 1 reaches the lowest 64-bit value without
		// ever holding its positive counterpart, which int64_t cannot represent.
		return magnitude == 0 ? 0 : static_cast<Type>(-static_cast<int64_t>(magnitude - 1) - 1);
	} else {
		// A negative number read as unsigned is 0, yet size still counts its bytes.
		if(negative) return 0;
		return overflow || magnitude > Limits::max() ? Limits::max() : static_cast<Type>(magnitude);
	}
}

locale_t cLocale() {
	// Created once, on first use, and kept for the life of the program. The callers test for null,
	// since newlocale can fail.
	static locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
	return locale;
}

template <class Type> Type parseFloat(const char *str, uint32_t *size) {
	setSize(size, str, str);
	if(str == nullptr) return 0;
	char *end = nullptr;
	Type ret;
	if constexpr(std::is_same_v<Type, float>) ret = cLocale() != nullptr ? strtof_l(str, &end, cLocale()) : std::strtof(str, &end);
	else ret = cLocale() != nullptr ? strtod_l(str, &end, cLocale()) : std::strtod(str, &end);
	// The C functions leave end at the start of the text when they find no number, so size becomes
	// 0 in that case.
	setSize(size, str, end);
	return ret;
}

template <class Type> String &formatInteger(String &d, Type value, uint32_t radix) {
	d.clear();
	// std::to_chars requires a radix from 2 to 36; for others the result stays empty.
	if(radix < 2 || radix > 36) return d;
	// The longest output is a 64-bit value in radix 2: 64 digits and a sign.
	char buffer[72];
	std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value, static_cast<int>(radix));
	return d.append(buffer, static_cast<uint32_t>(result.ptr - buffer));
}

// Fixed or scientific text with digits decimals, never longer than the buffer.
constexpr uint32_t MaxDigits = 1100;
// Room for the fixed form of the largest double: 309 digits before the point, a sign, the point
// and 1100 decimals make 1411 bytes.
constexpr size_t FloatBuffer = MaxDigits + 400;

template <class Type> size_t formatDecimal(char *buffer, Type value, uint32_t digits, bool exponent) {
	std::chars_format format = exponent ? std::chars_format::scientific : std::chars_format::fixed;
	// Clamped before use, because the buffer size relies on this limit.
	int precision = static_cast<int>(digits < MaxDigits ? digits : MaxDigits);
	std::to_chars_result result = std::to_chars(buffer, buffer + FloatBuffer, value, format, precision);
	return result.ec == std::errc() ? static_cast<size_t>(result.ptr - buffer) : 0;
}

template <class Type> String &formatFloat(String &d, Type value, uint32_t digits, bool compact, bool exponent) {
	char buffer[FloatBuffer];
	size_t size = formatDecimal(buffer, value, digits, exponent);
	std::string_view text(buffer, size);
	d.clear();
	size_t point = text.find('.');
	// Without a point there are no decimals to trim. This keeps the zeros of "100" and leaves
	// "inf" and "nan" alone.
	if(!compact || point == std::string_view::npos) return d.append(buffer, static_cast<uint32_t>(size));
	size_t mantissa_end = exponent ? text.find('e') : size;
	// Scientific text keeps its exponent out of the trimming: "1.500e+03" is cut to "1.5" and gets
	// "e+03" back.
	if(mantissa_end == std::string_view::npos) mantissa_end = size;
	size_t keep = mantissa_end;
	while(keep > point + 1 && text[keep - 1] == '0') keep--;
	// When all decimals were zeros the point goes too, so "2.00" becomes "2".
	if(keep == point + 1) keep = point;
	d.append(buffer, static_cast<uint32_t>(keep));
	return d.append(buffer + mantissa_end, static_cast<uint32_t>(size - mantissa_end));
}

template <class Type> String integerText(Type value, uint32_t radix) {
	String ret;
	formatInteger(ret, value, radix);
	return ret;
}

template <class Type> String floatText(Type value, uint32_t digits, bool compact, bool exponent) {
	String ret;
	formatFloat(ret, value, digits, compact, exponent);
	return ret;
}

/*
 * Quantities
 */

struct Unit {
	const char *name;
	double scale;
};

// Scales are in microseconds, the unit of the integer that fromTime takes.
constexpr Unit time_units[] = {{"us", 1.0}, {"ms", 1e3}, {"s", 1e6}, {"min", 60e6}, {"h", 3600e6}, {"d", 86400e6}};
// Steps of 1024, so 1536 bytes show as 1.5 KB.
constexpr Unit byte_units[] = {
	{"B", 1.0}, {"KB", 0x1p10}, {"MB", 0x1p20}, {"GB", 0x1p30}, {"TB", 0x1p40}, {"PB", 0x1p50}, {"EB", 0x1p60},
};
// The first name is empty, so a plain count below 1000 is printed with no suffix.
constexpr Unit number_units[] = {{"", 1.0}, {"K", 1e3}, {"M", 1e6}, {"G", 1e9}, {"T", 1e12}, {"P", 1e15}, {"E", 1e18}};
constexpr Unit frequency_units[] = {
	{"Hz", 1.0}, {"kHz", 1e3}, {"MHz", 1e6}, {"GHz", 1e9}, {"THz", 1e12}, {"PHz", 1e15}, {"EHz", 1e18},
};
constexpr Unit length_units[] = {{"nm", 1e-9}, {"um", 1e-6}, {"mm", 1e-3}, {"cm", 1e-2}, {"m", 1.0}, {"km", 1e3}};
constexpr Unit angle_units[] = {{"\u00b0", 1.0}};

// A family of units, ascending; base is the unit of a bare number.
struct Units {
	// Points into one of the constant tables above. The order must be ascending, because the
	// choice of a unit in formatQuantity depends on it.
	const Unit *units;
	uint32_t count;
	// An index into units, not a scale.
	uint32_t base;
	const char *separator;
};

// The count comes from the array type, so a table can gain entries without a second number to
// update; base must still name the right entry.
template <size_t Count> constexpr Units family(const Unit (&units)[Count], uint32_t base, const char *separator = " ") {
	return {units, static_cast<uint32_t>(Count), base, separator};
}

constexpr uint32_t MaxQuantityDigits = 32;

// value in the family's base unit (scale 1); exact holds it as an integer when it is one, printed as it is.
String formatQuantity(double value, const uint64_t *exact, uint32_t digits, const Units &family) {
	digits = digits < MaxQuantityDigits ? digits : MaxQuantityDigits;
	double magnitude = std::fabs(value);
	uint32_t index = family.base;
	// Zero, infinity and NaN have no fitting scale and stay in the base unit.
	if(std::isfinite(magnitude) && magnitude != 0.0) {
		index = 0;
		for(uint32_t i = 0; i < family.count; i++) {
			// The last unit not larger than the value wins. A value below the smallest scale keeps
			// index 0, so a tenth of a nanometre is still shown in nm.
			if(magnitude >= family.units[i].scale) index = i;
		}
		// Rounding may reach the next unit: 999.999 ms is 1.00 s, not 1000.00 ms.
		double power = std::pow(10.0, digits < 15 ? digits : 15);
		while(index + 1 < family.count &&
			  std::round(magnitude / family.units[index].scale * power) >=
				  family.units[index + 1].scale / family.units[index].scale * power) {
			index++;
		}
	}
	const Unit &unit = family.units[index];
	String ret;
	// A count that stays in its base unit is printed from the integer, so 512 bytes read as "512
	// B" without decimals.
	if(exact != nullptr && index == family.base) {
		String::fromu64(ret, *exact);
	} else {
		// Divides the signed value, so a negative length keeps its sign although the unit was
		// chosen by magnitude.
		String::fromf64(ret, value / unit.scale, digits);
	}
	// An empty unit name also drops the separator, so no space trails the number.
	if(unit.name[0] != '\0') ret.append(family.separator).append(unit.name);
	return ret;
}

// Names that the parsers accept, with their scale in the family's base unit.
constexpr Unit time_names[] = {
	{"ns", 1e-3}, {"us", 1.0}, {"\u00b5s", 1.0}, {"ms", 1e3}, {"s", 1e6}, {"sec", 1e6}, {"min", 60e6}, {"h", 3600e6}, {"d", 86400e6},
};
// Entries must be in lower case, since a case-blind match lowers only the text. The short, the "b"
// and the "ib" forms all use steps of 1024.
constexpr Unit byte_names[] = {
	{"b", 1.0},
	{"k", 0x1p10}, {"kb", 0x1p10}, {"kib", 0x1p10},
	{"m", 0x1p20}, {"mb", 0x1p20}, {"mib", 0x1p20},
	{"g", 0x1p30}, {"gb", 0x1p30}, {"gib", 0x1p30},
	{"t", 0x1p40}, {"tb", 0x1p40}, {"tib", 0x1p40},
	{"p", 0x1p50}, {"pb", 0x1p50}, {"pib", 0x1p50},
	{"e", 0x1p60}, {"eb", 0x1p60}, {"eib", 0x1p60},
};
// In lower case for the same reason, which makes "m" and "M" both a million.
constexpr Unit number_names[] = {{"k", 1e3}, {"m", 1e6}, {"g", 1e9}, {"t", 1e12}, {"p", 1e15}, {"e", 1e18}};
constexpr Unit frequency_names[] = {
	{"hz", 1.0}, {"khz", 1e3}, {"mhz", 1e6}, {"ghz", 1e9}, {"thz", 1e12}, {"phz", 1e15}, {"ehz", 1e18},
};
constexpr Unit length_names[] = {
	{"nm", 1e-9}, {"um", 1e-6}, {"\u00b5m", 1e-6}, {"mm", 1e-3}, {"cm", 1e-2}, {"m", 1.0}, {"km", 1e3},
};

struct Names {
	const Unit *units;
	uint32_t count;
	// The letters A to Z in the text then match the lower-case names.
	bool case_blind;
	// Whether a leading minus is accepted.
	bool sign;
};

template <size_t Count> constexpr Names names(const Unit (&units)[Count], bool case_blind, bool sign = false) {
	return {units, static_cast<uint32_t>(Count), case_blind, sign};
}

// The bytes of the unit name at s, or 0; a name must not run on into a letter.
size_t matchName(const char *s, const char *name, bool case_blind) {
	size_t i = 0;
	for(; name[i] != '\0'; i++) {
		if(s[i] == '\0') return 0;
		if(case_blind ? lowerAscii(s[i]) != name[i] : s[i] != name[i]) return 0;
	}
	// Rejecting a following letter keeps a short name from matching the start of a longer word: in
	// "5 sec" the name "s" fails and "sec" matches. A digit may follow, so "1h30" reads as one
	// hour and stops before the 3.
	return isLetter(s[i]) ? 0 : i;
}

// A decimal number with an optional unit, in the family's base unit; 0 with size 0 for none.
double parseQuantity(const char *str, uint32_t *size, const Names &family) {
	setSize(size, str, str);
	if(str == nullptr) return 0.0;
	const char *s = str;
	while(isSpace(*s)) s++;
	bool negative = false;
	// Where no sign is allowed, a minus stays in place and fails the digit test below, which gives
	// 0 with size 0.
	if(*s == '+' || (family.sign && *s == '-')) negative = *s++ == '-';
	// Asking for a digit here keeps out words that strtod would take as numbers, such as "inf" and
	// "nan", and also a second sign.
	if(!isDigit(s[0]) && !(s[0] == '.' && isDigit(s[1]))) return 0.0;
	double value = 0.0;
	// Covers just the "0" when a hexadecimal prefix follows; otherwise strtod sets the end.
	const char *end = s + 1;
	// A hexadecimal prefix is no part of a quantity: "0x10" reads as 0.
	if(!(s[0] == '0' && lowerAscii(s[1]) == 'x')) {
		char *stop = nullptr;
		// An exponent belongs to the number only if digits follow the e: "1e3b" is 1000 bytes,
		// while "1eb" leaves "eb" to be read as the unit.
		value = cLocale() != nullptr ? strtod_l(s, &stop, cLocale()) : std::strtod(s, &stop);
		end = stop;
	}
	// Kept apart from end, so spaces count as read only if a unit follows them: "5 apples" uses
	// one byte.
	const char *unit = end;
	while(isSpace(*unit)) unit++;
	size_t best = 0;
	double scale = 1.0;
	for(uint32_t i = 0; i < family.count; i++) {
		size_t bytes = matchName(unit, family.units[i].name, family.case_blind);
		// The longest matching name wins. For "1.5 KB" that is "kb", which gives 1536 with all six
		// bytes used.
		if(bytes > best) {
			best = bytes;
			scale = family.units[i].scale;
		}
	}
	if(best != 0) end = unit + best;
	setSize(size, str, end);
	value *= scale;
	return negative ? -value : value;
}

uint64_t toCount(double value) {
	// Written as a negated test so that NaN gives 0 as well.
	if(!(value > 0.0)) return 0;
	// 2 to the power of 64 is the first double that no longer fits, and converting it would be
	// undefined, so it is clamped.
	if(value >= 0x1p64) return std::numeric_limits<uint64_t>::max();
	// Adding a half before the cut rounds to nearest: "1500 ns" is 1.5 microseconds and becomes 2.
	return static_cast<uint64_t>(value + 0.5);
}

} // namespace

/*
 * Integers and floats
 */

String &String::fromi32(String &d, int32_t value, uint32_t radix) { return formatInteger(d, value, radix); }
String &String::fromi64(String &d, int64_t value, uint32_t radix) { return formatInteger(d, value, radix); }
String &String::fromu32(String &d, uint32_t value, uint32_t radix) { return formatInteger(d, value, radix); }
String &String::fromu64(String &d, uint64_t value, uint32_t radix) { return formatInteger(d, value, radix); }

String String::fromi32(int32_t value, uint32_t radix) { return integerText(value, radix); }
String String::fromi64(int64_t value, uint32_t radix) { return integerText(value, radix); }
String String::fromu32(uint32_t value, uint32_t radix) { return integerText(value, radix); }
String String::fromu64(uint64_t value, uint32_t radix) { return integerText(value, radix); }

String &String::fromf32(String &d, float32_t value, uint32_t digits, bool compact, bool exponent) {
	return formatFloat(d, value, digits, compact, exponent);
}
String &String::fromf64(String &d, float64_t value, uint32_t digits, bool compact, bool exponent) {
	return formatFloat(d, value, digits, compact, exponent);
}
String String::fromf32(float32_t value, uint32_t digits, bool compact, bool exponent) {
	return floatText(value, digits, compact, exponent);
}
String String::fromf64(float64_t value, uint32_t digits, bool compact, bool exponent) {
	return floatText(value, digits, compact, exponent);
}

int32_t String::toi32(const char *str, uint32_t radix, uint32_t *size) { return parseInteger<int32_t>(str, radix, size); }
int64_t String::toi64(const char *str, uint32_t radix, uint32_t *size) { return parseInteger<int64_t>(str, radix, size); }
uint32_t String::tou32(const char *str, uint32_t radix, uint32_t *size) { return parseInteger<uint32_t>(str, radix, size); }
uint64_t String::tou64(const char *str, uint32_t radix, uint32_t *size) { return parseInteger<uint64_t>(str, radix, size); }
float32_t String::tof32(const char *str, uint32_t *size) { return parseFloat<float32_t>(str, size); }
float64_t String::tof64(const char *str, uint32_t *size) { return parseFloat<float64_t>(str, size); }

// The member forms parse from a byte position and do not report how much was read; the static
// forms do.
int32_t String::toi32(uint32_t radix, uint32_t pos) const { return toi32(from(pos), radix); }
int64_t String::toi64(uint32_t radix, uint32_t pos) const { return toi64(from(pos), radix); }
uint32_t String::tou32(uint32_t radix, uint32_t pos) const { return tou32(from(pos), radix); }
uint64_t String::tou64(uint32_t radix, uint32_t pos) const { return tou64(from(pos), radix); }
float32_t String::tof32(uint32_t pos) const { return tof32(from(pos)); }
float64_t String::tof64(uint32_t pos) const { return tof64(from(pos)); }

/*
 * Hashes and colours
 */

uint32_t String::toHashu32(uint32_t pos) const {
	// FNV-1a: each byte is mixed in before the multiplication, and changing that order changes
	// every hash. Empty text returns the start value.
	uint32_t ret = 2166136261u;
	for(const char *s = from(pos); s < end(); s++) ret = (ret ^ static_cast<uint8_t>(*s)) * 16777619u;
	return ret;
}

uint64_t String::toHashu64(uint32_t pos) const {
	uint64_t ret = 14695981039346656037ull;
	// The cast to uint8_t gives bytes above 127 the same hash whether char is signed or not.
	for(const char *s = from(pos); s < end(); s++) ret = (ret ^ static_cast<uint8_t>(*s)) * 1099511628211ull;
	return ret;
}

uint32_t String::toRGBAu8(uint32_t pos) const {
	const char *s = from(pos);
	while(isSpace(*s)) s++;
	if(*s == '#') s++;
	uint32_t count = 0;
	while(count < 9 && digitValue(s[count]) < 16) count++;
	// Another letter or digit right behind the hex digits means this is no colour, as in "#fffg";
	// other characters may follow.
	if(isLetter(s[count]) || isDigit(s[count])) return 0;
	// Alpha is opaque unless the text gives it.
	uint32_t components[4] = {0, 0, 0, 255};
	if(count == 3 || count == 4) {
		// One digit stands for two equal ones: f times 17 is 255, and 8 times 17 is 136, or 0x88.
		for(uint32_t i = 0; i < count; i++) components[i] = digitValue(s[i]) * 17;
	} else if(count == 6 || count == 8) {
		for(uint32_t i = 0; i < count / 2; i++) components[i] = digitValue(s[i * 2]) * 16 + digitValue(s[i * 2 + 1]);
	} else {
		return 0;
	}
	// Red is in the lowest byte and alpha in the highest, so "#ff8000" gives 0xff0080ff.
	return components[0] | (components[1] << 8) | (components[2] << 16) | (components[3] << 24);
}

/*
 * Quantities
 */

String String::fromTime(uint64_t usec, uint32_t digits) {
	// The double picks the unit, and the integer is passed along for exact printing in the base
	// unit.
	return formatQuantity(static_cast<double>(usec), &usec, digits, family(time_units, 0));
}
String String::fromBytes(uint64_t bytes, uint32_t digits) {
	return formatQuantity(static_cast<double>(bytes), &bytes, digits, family(byte_units, 0));
}
String String::fromNumber(uint64_t value, uint32_t digits) {
	return formatQuantity(static_cast<double>(value), &value, digits, family(number_units, 0));
}
String String::fromFrequency(uint64_t hz, uint32_t digits) {
	return formatQuantity(static_cast<double>(hz), &hz, digits, family(frequency_units, 0));
}
String String::fromLength(float64_t distance, uint32_t digits) {
	// A length is no integer, so there is no exact value; index 4 is the metre, whose scale is 1.
	return formatQuantity(distance, nullptr, digits, family(length_units, 4));
}
String String::fromAngle(float64_t angle, uint32_t digits) {
	// The empty separator puts the degree sign right behind the number.
	return formatQuantity(angle, nullptr, digits, family(angle_units, 0, ""));
}

// Parses without a minus and rounds to whole microseconds, so a fraction such as "1.5 ms" gives
// 1500.
uint64_t String::toTime(const char *str, uint32_t *size) { return toCount(parseQuantity(str, size, names(time_names, true))); }
uint64_t String::toBytes(const char *str, uint32_t *size) { return toCount(parseQuantity(str, size, names(byte_names, true))); }
uint64_t String::toNumber(const char *str, uint32_t *size) { return toCount(parseQuantity(str, size, names(number_names, true))); }
uint64_t String::toFrequency(const char *str, uint32_t *size) {
	return toCount(parseQuantity(str, size, names(frequency_names, true)));
}
// Case matters here and a minus is allowed; the result stays a double in metres and is not
// rounded.
float64_t String::toLength(const char *str, uint32_t *size) { return parseQuantity(str, size, names(length_names, false, true)); }

// In the member forms size counts from pos, not from the start of the string, so a caller that
// goes on reading must add the two.
uint64_t String::toTime(uint32_t pos, uint32_t *size) const { return toTime(from(pos), size); }
uint64_t String::toBytes(uint32_t pos, uint32_t *size) const { return toBytes(from(pos), size); }
uint64_t String::toNumber(uint32_t pos, uint32_t *size) const { return toNumber(from(pos), size); }
uint64_t String::toFrequency(uint32_t pos, uint32_t *size) const { return toFrequency(from(pos), size); }
float64_t String::toLength(uint32_t pos, uint32_t *size) const { return toLength(from(pos), size); }

} // namespace Kalvoren
