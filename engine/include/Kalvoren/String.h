// The engine string: a mutable byte string, UTF-8 text by convention.
//
// Positions and lengths count bytes. Every position past the end is taken as the end, every
// length past the end as "to the end"; a null text is the empty text. Searches that find
// nothing return Maxu32. Text memory comes from the engine Allocator.
#pragma once

#include <Kalvoren/Base.h>
#include <Kalvoren/Array.h>

#include <cstdarg>

namespace Kalvoren {

class KALVOREN_API String {
public:
	static constexpr uint32_t Maxu32 = 0xffffffffu;

	// The empty string that optional String parameters default to.
	static const String null;

	String() noexcept = default;
	explicit String(uint32_t size, char c = '\0');
	String(const char *str, uint32_t length = Maxu32);
	String(const wchar_t *str, uint32_t length = Maxu32);
	String(const uint32_t *str, uint32_t length = Maxu32);
	String(const String &other);
	String(String &&other) noexcept;
	~String();

	String &operator=(const String &other);
	String &operator=(String &&other) noexcept;
	String &operator=(const char *str);

	// printf-style text.
	static String format(const char *format, ...) __attribute__((format(printf, 1, 2)));
	static String vformat(const char *format, va_list args);

	// Storage. reserve keeps the text unless discard is set; resize fills new bytes with c and,
	// with grow set, leaves room for later appends; release gives the memory back.
	String &reserve(uint32_t size, bool discard = false);
	String &resize(uint32_t size, char c = '\0', bool grow = false);
	void release();
	void clear();
	uint32_t capacity() const { return allocated; }

	// Replaces the text; wide and UTF-32 texts are converted to UTF-8. The length counts the
	// source's units and the copy also ends at a NUL unit.
	void copy(const char *str, uint32_t length = Maxu32);
	void copy(const wchar_t *str, uint32_t length = Maxu32);
	void copy(const uint32_t *str, uint32_t length = Maxu32);
	void copy(const String &string, uint32_t length = Maxu32);

	// Editing in place.
	String &append(const char *str, uint32_t length = Maxu32);
	String &append(const String &string, uint32_t length = Maxu32);
	String &append(char c);
	String &insert(uint32_t pos, const char *str, uint32_t length = Maxu32);
	String &insert(uint32_t pos, const String &string, uint32_t length = Maxu32);
	String &removeBack(uint32_t length = 1);
	String &remove(uint32_t pos, uint32_t length = 1);
	// Reverses the characters of the range; UTF-8 sequences inside it stay readable.
	String &reverse(uint32_t pos = 0, uint32_t length = Maxu32);

	uint32_t size() const { return length; }
	bool empty() const { return length == 0; }

	// The NUL-terminated text, never null; valid while the string lives and is not changed.
	const char *get() const { return data != nullptr ? data : ""; }
	// Bytes by index; outside the text the const forms give 0 and the others a scratch byte.
	char get(uint32_t index) const { return index < length ? data[index] : '\0'; }
	char &get(uint32_t index) { return at(index); }
	char front(uint32_t index = 0) const { return get(index); }
	char &front(uint32_t index = 0) { return at(index); }
	char back(uint32_t index = 0) const { return index < length ? data[length - 1 - index] : '\0'; }
	char &back(uint32_t index = 0) { return at(index < length ? length - 1 - index : Maxu32); }
	const char *begin() const { return get(); }
	const char *end() const { return get() + length; }

	// Searching. count counts occurrences that do not overlap; an empty text counts 0.
	uint32_t find(char c, uint32_t pos = 0) const;
	uint32_t find(const char *str, uint32_t pos = 0) const;
	uint32_t rfind(char c, uint32_t pos = Maxu32) const;
	uint32_t rfind(const char *str, uint32_t pos = Maxu32) const;
	uint32_t count(char c, uint32_t pos = 0) const;
	uint32_t count(const char *str, uint32_t pos = 0) const;
	// The text from pos begins with / contains the first length bytes of str.
	bool begins(const char *str, uint32_t length = Maxu32, uint32_t pos = 0) const;
	bool contains(const char *str, uint32_t length = Maxu32, uint32_t pos = 0) const;
	// The text from pos matches the pattern: '*' any run of characters, '?' one character.
	bool match(const char *str, uint32_t length = Maxu32, uint32_t pos = 0) const;
	// The text from pos against str, by unsigned bytes: -1, 0 or 1.
	int32_t compare(const char *str, uint32_t pos = 0) const;
	// Edit distance in characters between the text from pos and str; with scan, the smallest
	// distance between str and any part of the text from pos (a fuzzy search).
	uint32_t distance(const char *str, bool scan = false, uint32_t pos = 0) const;

	// New strings from this one.
	String substring(uint32_t pos, uint32_t length = Maxu32) const;
	String replace(char before, char after, uint32_t pos = 0) const;
	String replace(const char *before, const char *after, uint32_t pos = 0) const;
	String replace(const String &before, const String &after, uint32_t pos = 0) const;
	// Tokens between any of the delimiter characters (the first length bytes of delimiters);
	// empty tokens are dropped.
	Array<String> split(const char *delimiters, uint32_t length = Maxu32) const;
	Array<String> split(const String &delimiters, uint32_t length = Maxu32) const;

	// Paths, whose folders '/' separates (a backslash is part of a name). extension() is the
	// extension without its dot; extension(ext) is the path with its extension replaced by ext
	// (removed for a null or empty ext). pathname keeps the last separator, dirname drops it,
	// basename is the last part.
	String extension() const;
	String extension(const char *extension) const;
	String pathname() const;
	String basename() const;
	String dirname() const;
	// The path str relative to the directory of path (all of path when it ends with a separator).
	static String relname(const char *path, const char *str);
	static String relname(const String &path, const String &str);

	// Case. capitalize starts a word at the beginning and after any character of delimiters
	// (default white space) or of spaces; characters of spaces become spaces.
	String capitalize(const char *delimiters = nullptr, const char *spaces = nullptr) const;
	String lower() const;
	String upper() const;

	// Unicode. The decoders read one code point into code and return the bytes read (invalid
	// bytes give U+FFFD and count 1). The encoders write at most length units, the terminating
	// zero included, and return the units written without it; with a null d they return the
	// units needed. Wide text is the platform's: UTF-16 where wchar_t has 16 bits, else UTF-32.
	static uint32_t toUtf32(const char *str, uint32_t &code);
	uint32_t toUtf32(uint32_t *d, uint32_t length) const;
	uint32_t toUtf16(wchar_t *d, uint32_t length) const;
	uint32_t toUtf16(uint16_t *d, uint32_t length) const;
	// Appends the code point to d; returns its bytes (0 for no character: 0, a surrogate, past U+10FFFF).
	static uint32_t fromUtf32(String &d, uint32_t code);
	static String fromUtf32(const uint32_t *str, uint32_t length = Maxu32);
	static String fromUtf16(const wchar_t *str, uint32_t length = Maxu32);
	static String fromUtf16(const uint16_t *str, uint32_t length = Maxu32);
	// Decodes %XX escapes ("%00" stays as it is: a NUL would cut the text short for its readers).
	static String fromUrl(const char *str, uint32_t length = Maxu32);
	static String fromUrl(const String &string, uint32_t length = Maxu32);

	// Numbers to text in radix 2 to 36 (lowercase digits, '-' before the magnitude); another
	// radix gives the empty text. The d forms write into d and return it.
	static String &fromi32(String &d, int32_t value, uint32_t radix = 10);
	static String &fromi64(String &d, int64_t value, uint32_t radix = 10);
	static String &fromu32(String &d, uint32_t value, uint32_t radix = 10);
	static String &fromu64(String &d, uint64_t value, uint32_t radix = 10);
	static String fromi32(int32_t value, uint32_t radix = 10);
	static String fromi64(int64_t value, uint32_t radix = 10);
	static String fromu32(uint32_t value, uint32_t radix = 10);
	static String fromu64(uint64_t value, uint32_t radix = 10);
	// digits after the point (of the mantissa with exponent); compact drops trailing zeros.
	static String &fromf32(String &d, float32_t value, uint32_t digits = 6, bool compact = false, bool exponent = false);
	static String &fromf64(String &d, float64_t value, uint32_t digits = 12, bool compact = false, bool exponent = false);
	static String fromf32(float32_t value, uint32_t digits = 6, bool compact = false, bool exponent = false);
	static String fromf64(float64_t value, uint32_t digits = 12, bool compact = false, bool exponent = false);

	// Text to numbers. Leading white space and a sign are skipped; radix 0 reads a 0x, 0b or
	// 0o prefix (else decimal), radix 2, 8 and 16 accept their prefix; radix 1 or past 36 reads
	// nothing. Out-of-range values saturate. size receives the bytes read (0: no number).
	static int32_t toi32(const char *str, uint32_t radix = 10, uint32_t *size = nullptr);
	static int64_t toi64(const char *str, uint32_t radix = 10, uint32_t *size = nullptr);
	static uint32_t tou32(const char *str, uint32_t radix = 10, uint32_t *size = nullptr);
	static uint64_t tou64(const char *str, uint32_t radix = 10, uint32_t *size = nullptr);
	static float32_t tof32(const char *str, uint32_t *size = nullptr);
	static float64_t tof64(const char *str, uint32_t *size = nullptr);
	int32_t toi32(uint32_t radix = 10, uint32_t pos = 0) const;
	int64_t toi64(uint32_t radix = 10, uint32_t pos = 0) const;
	uint32_t tou32(uint32_t radix = 10, uint32_t pos = 0) const;
	uint64_t tou64(uint32_t radix = 10, uint32_t pos = 0) const;
	float32_t tof32(uint32_t pos = 0) const;
	float64_t tof64(uint32_t pos = 0) const;

	// FNV-1a hashes of the text from pos.
	uint32_t toHashu32(uint32_t pos = 0) const;
	uint64_t toHashu64(uint32_t pos = 0) const;
	// A colour "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa" ('#' optional) packed with red in the
	// low byte, alpha 255 when absent; 0 for anything else.
	uint32_t toRGBAu8(uint32_t pos = 0) const;

	// Human-readable quantities with digits decimals in the largest unit that keeps the value
	// at 1 or more: time from microseconds (us ms s min h d), bytes (B KB MB ... EB, by 1024),
	// plain numbers (K M G T P E), frequencies (Hz kHz MHz ... EHz), lengths from metres
	// (nm um mm cm m km) and angles in degrees. Integer counts below the second unit print whole.
	static String fromTime(uint64_t usec, uint32_t digits = 2);
	static String fromBytes(uint64_t bytes, uint32_t digits = 2);
	static String fromNumber(uint64_t value, uint32_t digits = 2);
	static String fromFrequency(uint64_t hz, uint32_t digits = 2);
	static String fromLength(float64_t distance, uint32_t digits = 2);
	static String fromAngle(float64_t angle, uint32_t digits = 2);
	// And back: a number with an optional unit of the same families (a bare number is in the
	// base unit; units are case-blind except for lengths; bytes also take KiB ... and K ...).
	static uint64_t toTime(const char *str, uint32_t *size = nullptr);
	static uint64_t toBytes(const char *str, uint32_t *size = nullptr);
	static uint64_t toNumber(const char *str, uint32_t *size = nullptr);
	static uint64_t toFrequency(const char *str, uint32_t *size = nullptr);
	static float64_t toLength(const char *str, uint32_t *size = nullptr);
	uint64_t toTime(uint32_t pos = 0, uint32_t *size = nullptr) const;
	uint64_t toBytes(uint32_t pos = 0, uint32_t *size = nullptr) const;
	uint64_t toNumber(uint32_t pos = 0, uint32_t *size = nullptr) const;
	uint64_t toFrequency(uint32_t pos = 0, uint32_t *size = nullptr) const;
	float64_t toLength(uint32_t pos = 0, uint32_t *size = nullptr) const;

	bool operator==(const String &other) const;
	bool operator==(const char *other) const;
	bool operator!=(const String &other) const { return !(*this == other); }
	bool operator!=(const char *other) const { return !(*this == other); }

private:
	// Unrecorded storage steps that the public members share.
	bool grow(uint32_t size, bool geometric, bool discard = false);
	void setSize(uint32_t size, char c);
	String &insertBytes(uint32_t pos, const char *str, uint32_t size);
	char &at(uint32_t index);
	const char *from(uint32_t pos) const { return get() + (pos < length ? pos : length); }

	char *data = nullptr;
	uint32_t length = 0;
	uint32_t allocated = 0; // bytes of data, terminating NUL included
};

} // namespace Kalvoren
