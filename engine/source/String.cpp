/*
 * Stores the engine's text as an owned, NUL-terminated byte buffer, and edits, searches and
 * derives new strings from it. Appends, inserts and copies go through insertBytes, which asks grow
 * for room, shifts the tail and writes the terminator again. Positions and sizes count bytes;
 * UTF-8 decoding comes in only where whole characters matter, as in reverse, match, distance and
 * split. The length stays below Maxu32, so the searches can return that value for not found. A
 * failed allocation makes grow return false with the old buffer intact, and its callers then skip
 * their change.
 */
#include <Kalvoren/String.h>
#include <Kalvoren/Allocator.h>
#include <Kalvoren/Journal.h>

#include "source/StringCodec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

namespace Kalvoren {

using namespace StringCodec;

const String String::null;

namespace {

constexpr size_t npos = std::string_view::npos;

// The cast loses nothing, since lengths stay below Maxu32; for the same reason no real position
// can be mistaken for the not-found value.
uint32_t position(size_t pos) { return pos == npos ? String::Maxu32 : static_cast<uint32_t>(pos); }

} // namespace

String::String(uint32_t size, char c) { setSize(size, c); }

String::String(const char *str, uint32_t length) { append(str, length); }

String::String(const wchar_t *str, uint32_t length) : String(fromUtf16(str, length)) {}

String::String(const uint32_t *str, uint32_t length) : String(fromUtf32(str, length)) {}

String::String(const String &other) { insertBytes(0, other.get(), other.length); }

// Takes the buffer over and leaves the source with no storage, so that one object owns it and only
// that object frees it.
String::String(String &&other) noexcept
	: data(std::exchange(other.data, nullptr)), length(std::exchange(other.length, 0)),
	  allocated(std::exchange(other.allocated, 0)) {}

String::~String() { Allocator::free(data, allocated); }

String &String::operator=(const String &other) {
	// Without this test a self-assignment would clear the text before reading it.
	if(this != &other) {
		clear();
		insertBytes(0, other.get(), other.length);
	}
	return *this;
}

String &String::operator=(String &&other) noexcept {
	if(this != &other) {
		// The old buffer goes first because it is about to be replaced; on a self-move that would
		// free the very memory being kept.
		Allocator::free(data, allocated);
		data = std::exchange(other.data, nullptr);
		length = std::exchange(other.length, 0);
		allocated = std::exchange(other.allocated, 0);
	}
	return *this;
}

String &String::operator=(const char *str) {
	copy(str);
	return *this;
}

// Formats in two passes: the first only measures, the second writes into a buffer of exactly that
// size. A null format, an encoding error and empty output all give an empty string.
String String::vformat(const char *format, va_list args) {
	String ret;
	if(format == nullptr) return ret;
	va_list copy;
	// A va_list is used up by one pass, so measuring works on a copy and the writing pass gets the
	// original.
	va_copy(copy, args);
	int size = std::vsnprintf(nullptr, 0, format, copy);
	va_end(copy);
	if(size <= 0 || !ret.grow(static_cast<uint32_t>(size), false)) return ret;
	// The size passed includes the terminator; grow has already reserved size + 1 bytes.
	std::vsnprintf(ret.data, static_cast<size_t>(size) + 1, format, args);
	ret.length = static_cast<uint32_t>(size);
	return ret;
}

String String::format(const char *format, ...) {
	va_list args;
	va_start(args, format);
	String ret = vformat(format, args);
	va_end(args);
	return ret;
}

/*
 * Storage
 */

bool String::grow(uint32_t size, bool geometric, bool discard) {
	if(size >= Maxu32) return false;
	// Strictly less, because the byte after the text must hold the terminator: 16 allocated bytes
	// take at most 15 of text.
	if(size < allocated) return true;
	uint64_t wanted = static_cast<uint64_t>(size) + 1;
	// Growing by half keeps repeated appends cheap. With 16 bytes allocated and 16 wanted, the
	// exact need is 17 and the geometric size 24, so 24 is taken. The sum runs in 64 bits and is
	// capped, so it cannot wrap.
	if(geometric) wanted = std::max<uint64_t>(wanted, std::min<uint64_t>((static_cast<uint64_t>(allocated) * 3) / 2, Maxu32));
	uint32_t new_allocated = static_cast<uint32_t>(wanted);
	char *new_data = static_cast<char *>(Allocator::allocate(new_allocated));
	if(new_data == nullptr) return false;
	// The length is dropped only once the new buffer exists, so a failed allocation leaves text
	// and length in step.
	if(discard) length = 0;
	if(length != 0) std::memcpy(new_data, data, length);
	new_data[length] = '\0';
	// The old buffer is freed after its text was copied out of it.
	Allocator::free(data, allocated);
	data = new_data;
	allocated = new_allocated;
	return true;
}

void String::setSize(uint32_t size, char c) {
	if(size > length && !grow(size, true)) return;
	// Only the added bytes are filled; the existing text stays.
	if(size > length) std::memset(data + length, c, size - length);
	length = size;
	// Shrinking keeps the allocation, and a string that never allocated has no terminator to
	// write.
	if(data != nullptr) data[length] = '\0';
}

String &String::reserve(uint32_t size, bool discard) {
	Journal::record("String::reserve(%u, %u)", size, discard ? 1u : 0u);
	if(discard) clear();
	grow(size, false, discard);
	return *this;
}

String &String::resize(uint32_t size, char c, bool geometric) {
	Journal::record("String::resize(%u, %d, %u)", size, c, geometric ? 1u : 0u);
	// Growing here first applies the caller's choice of exact or geometric size; setSize then
	// finds the room ready and does not allocate again.
	if(size > length && !grow(size, geometric)) return *this;
	setSize(size, c);
	return *this;
}

void String::release() {
	Journal::record("String::release()");
	Allocator::free(data, allocated);
	data = nullptr;
	length = 0;
	allocated = 0;
}

// Keeps the buffer for reuse, unlike release, which gives it back.
void String::clear() {
	length = 0;
	if(data != nullptr) data[0] = '\0';
}

char &String::at(uint32_t index) {
	if(index < length) return data[index];
	// Writes outside the text land here and change nothing.
	thread_local char scratch;
	// Reset on each call, so a value written by an earlier out-of-range access is not read back.
	scratch = '\0';
	return scratch;
}

/*
 * Editing
 */

String &String::insertBytes(uint32_t pos, const char *str, uint32_t size) {
	if(str == nullptr || size == 0) return *this;
	if(data != nullptr && str >= data && str < data + allocated) {
		// The source is this string's own memory, which growing may free.
		String source;
		source.insertBytes(0, str, size);
		// The copy lies outside this buffer, so the recursion goes one level deep. If the copy got
		// no memory, its data is null and the call changes nothing.
		return insertBytes(pos, source.data, size);
	}
	// The sum is made in 64 bits, as two 32-bit lengths could wrap to a small number and pass the
	// test.
	if(static_cast<uint64_t>(length) + size >= Maxu32 || !grow(length + size, true)) return *this;
	// A position past the end means append.
	if(pos > length) pos = length;
	// The tail moves up before the new bytes are written; the ranges may overlap, hence memmove.
	std::memmove(data + pos + size, data + pos, length - pos);
	std::memcpy(data + pos, str, size);
	length += size;
	data[length] = '\0';
	return *this;
}

void String::copy(const char *str, uint32_t size) {
	std::string_view text = view(str, size);
	// A source inside this string's own buffer would be cut off by the clear below, so it is
	// copied out first and then moved in.
	if(data != nullptr && text.data() >= data && text.data() < data + allocated) {
		String source(text.data(), static_cast<uint32_t>(text.size()));
		*this = std::move(source);
		return;
	}
	clear();
	insertBytes(0, text.data(), static_cast<uint32_t>(text.size()));
}

void String::copy(const wchar_t *str, uint32_t size) { *this = fromUtf16(str, size); }

void String::copy(const uint32_t *str, uint32_t size) { *this = fromUtf32(str, size); }

void String::copy(const String &string, uint32_t size) {
	if(&string == this) {
		// Copying a string onto itself with a limit only shortens it: 10 bytes limited to 4 lose
		// the last 6.
		removeBack(size < length ? length - size : 0);
		return;
	}
	clear();
	insertBytes(0, string.get(), std::min(size, string.length));
}

String &String::append(const char *str, uint32_t size) {
	std::string_view text = view(str, size);
	return insertBytes(length, text.data(), static_cast<uint32_t>(text.size()));
}

String &String::append(const String &string, uint32_t size) {
	return insertBytes(length, string.get(), std::min(size, string.length));
}

// The character is a parameter of its own, so its address never points into the buffer, even for
// an element of this string.
String &String::append(char c) { return insertBytes(length, &c, 1); }

String &String::insert(uint32_t pos, const char *str, uint32_t size) {
	std::string_view text = view(str, size);
	return insertBytes(pos, text.data(), static_cast<uint32_t>(text.size()));
}

String &String::insert(uint32_t pos, const String &string, uint32_t size) {
	return insertBytes(pos, string.get(), std::min(size, string.length));
}

String &String::removeBack(uint32_t size) {
	length -= std::min(size, length);
	if(data != nullptr) data[length] = '\0';
	return *this;
}

String &String::remove(uint32_t pos, uint32_t size) {
	if(pos >= length) return *this;
	size = std::min(size, length - pos);
	// The extra byte carries the terminator along: removing 2 bytes at 1 from "abcdef" moves "def"
	// and its NUL.
	std::memmove(data + pos, data + pos + size, length - pos - size + 1);
	length -= size;
	return *this;
}

// Reverses all bytes, then repairs the multi-byte characters. The bytes 61 C3 A9 become A9 C3 61,
// and turning the first two back gives C3 A9 61.
String &String::reverse(uint32_t pos, uint32_t size) {
	if(pos >= length) return *this;
	size = std::min(size, length - pos);
	char *first = data + pos, *last = first + size;
	std::reverse(first, last);
	// Each multi-byte character now reads continuation bytes first: turn it back.
	for(char *s = first; s < last;) {
		char *begin = s;
		while(s < last && (static_cast<uint8_t>(*s) & 0xc0) == 0x80) s++;
		if(s < last && s > begin) {
			std::reverse(begin, s + 1);
			uint32_t code;
			// If the turned bytes do not decode as one whole character, they were malformed, and
			// they go back to plain byte order.
			if(decode(begin, s + 1, code) != static_cast<uint32_t>(s + 1 - begin)) std::reverse(begin, s + 1);
		}
		if(s < last) s++;
	}
	return *this;
}

/*
 * Searching
 */

uint32_t String::find(char c, uint32_t pos) const { return position(std::string_view(get(), length).find(c, pos)); }

uint32_t String::find(const char *str, uint32_t pos) const {
	if(pos > length) return Maxu32;
	return position(std::string_view(get(), length).find(view(str), pos));
}

uint32_t String::rfind(char c, uint32_t pos) const { return position(std::string_view(get(), length).rfind(c, pos)); }

uint32_t String::rfind(const char *str, uint32_t pos) const {
	return position(std::string_view(get(), length).rfind(view(str), pos));
}

uint32_t String::count(char c, uint32_t pos) const {
	const char *s = from(pos);
	return static_cast<uint32_t>(std::count(s, end(), c));
}

uint32_t String::count(const char *str, uint32_t pos) const {
	std::string_view text(from(pos), end() - from(pos)), needle = view(str);
	if(needle.empty()) return 0;
	uint32_t ret = 0;
	// The search resumes behind each hit, so hits do not overlap: "aa" counts twice in "aaaa".
	for(size_t at = text.find(needle); at != npos; at = text.find(needle, at + needle.size())) ret++;
	return ret;
}

bool String::begins(const char *str, uint32_t size, uint32_t pos) const {
	return std::string_view(from(pos), end() - from(pos)).starts_with(view(str, size));
}

bool String::contains(const char *str, uint32_t size, uint32_t pos) const {
	return std::string_view(from(pos), end() - from(pos)).find(view(str, size)) != npos;
}

// Matches the whole rest of the text against a pattern where '*' stands for any run and '?' for
// one character. Only the last star is remembered, since an earlier one never needs to take more
// once a later one is reached. For "a*c" on "abcbc", the star first stops before the inner c,
// finds text left over, and widens until the final c ends both.
bool String::match(const char *str, uint32_t size, uint32_t pos) const {
	std::string_view pattern = view(str, size);
	const char *t = from(pos), *t_end = end();
	size_t p = 0, star = npos;
	const char *mark = nullptr;
	while(t < t_end) {
		if(p < pattern.size() && pattern[p] == '*') {
			star = p++;
			mark = t;
		} else if(p < pattern.size() && pattern[p] == '?') {
			// Steps over a whole UTF-8 character, while literal pattern bytes are compared one by
			// one.
			t += step(t, t_end);
			p++;
		} else if(p < pattern.size() && pattern[p] == *t) {
			t++;
			p++;
		} else if(star != npos) {
			// Let the last star take one more character and try again from there.
			p = star + 1;
			mark += step(mark, t_end);
			t = mark;
		} else {
			return false;
		}
	}
	while(p < pattern.size() && pattern[p] == '*') p++;
	// The text is used up; the match holds only if nothing but stars was left in the pattern.
	return p == pattern.size();
}

int32_t String::compare(const char *str, uint32_t pos) const {
	// Bytes compare as unsigned, which for well-formed UTF-8 is also code point order. A null
	// pointer compares as empty text.
	int ret = std::string_view(from(pos), end() - from(pos)).compare(view(str));
	return ret < 0 ? -1 : ret > 0 ? 1 : 0;
}

// Edit distance in characters, where an insertion, a removal and an exchange each cost 1. With
// scan the pattern may sit anywhere in the text: "cat" against "a cart" is 3 as a whole but 1 when
// scanning.
uint32_t String::distance(const char *str, bool scan, uint32_t pos) const {
	// The characters of the text; false when there is no memory for them.
	auto codes = [](std::string_view text, Array<uint32_t> &d) {
		const char *s = text.data(), *end = s + text.size();
		while(s < end) {
			uint32_t code;
			s += decode(s, end, code);
			uint32_t size = d.size();
			// A size that did not change is how a failed append shows.
			if(d.append(code).size() == size) return false;
		}
		return true;
	};
	Array<uint32_t> a, b;
	if(!codes(view(str), a) || !codes(std::string_view(from(pos), end() - from(pos)), b)) return Maxu32;
	uint32_t m = a.size(), n = b.size();
	// One row over the text: row[j] is the distance of the pattern so far to the text's first
	// j characters (or, scanning, to its best part ending there).
	Array<uint32_t> row(n + 1);
	if(row.size() != n + 1) return Maxu32;
	for(uint32_t j = 0; j <= n; j++) row[j] = scan ? 0 : j;
	for(uint32_t i = 1; i <= m; i++) {
		// Holds the previous row's value at j - 1, which the loop overwrites before it is needed.
		uint32_t diagonal = row[0];
		row[0] = i;
		for(uint32_t j = 1; j <= n; j++) {
			uint32_t above = row[j];
			row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1] ? 1u : 0u)});
			diagonal = above;
		}
	}
	// A scanned match may end anywhere, so the smallest entry counts; otherwise the last one
	// covers the whole text.
	return scan ? *std::min_element(row.get(), row.get() + n + 1) : row[n];
}

/*
 * New strings
 */

String String::substring(uint32_t pos, uint32_t size) const {
	String ret;
	const char *s = from(pos);
	ret.insertBytes(0, s, std::min<uint32_t>(size, static_cast<uint32_t>(end() - s)));
	return ret;
}

String String::replace(char before, char after, uint32_t pos) const {
	String ret(*this);
	for(uint32_t i = pos; i < ret.length; i++) {
		if(ret.data[i] == before) ret.data[i] = after;
	}
	return ret;
}

String String::replace(const char *before, const char *after, uint32_t pos) const {
	std::string_view b = view(before), a = view(after);
	String ret;
	const char *s = from(pos);
	ret.insertBytes(0, get(), static_cast<uint32_t>(s - get()));
	std::string_view text(s, end() - s);
	size_t at = 0;
	// An empty search text would match everywhere, so it skips the loop and the text is copied
	// unchanged. Inserted text is not searched again.
	for(size_t next = b.empty() ? npos : text.find(b); next != npos; next = text.find(b, at)) {
		ret.insertBytes(ret.length, text.data() + at, static_cast<uint32_t>(next - at));
		ret.insertBytes(ret.length, a.data(), static_cast<uint32_t>(a.size()));
		at = next + b.size();
	}
	ret.insertBytes(ret.length, text.data() + at, static_cast<uint32_t>(text.size() - at));
	return ret;
}

String String::replace(const String &before, const String &after, uint32_t pos) const {
	if(before.empty()) return *this;
	String ret;
	const char *s = from(pos);
	ret.insertBytes(0, get(), static_cast<uint32_t>(s - get()));
	// Built from pointer and size, so NUL bytes inside the search string take part, unlike in the
	// overload for C strings.
	std::string_view text(s, end() - s), b(before.get(), before.size());
	size_t at = 0;
	for(size_t next = text.find(b); next != npos; next = text.find(b, at)) {
		ret.insertBytes(ret.length, text.data() + at, static_cast<uint32_t>(next - at));
		ret.insertBytes(ret.length, after.get(), after.size());
		at = next + b.size();
	}
	ret.insertBytes(ret.length, text.data() + at, static_cast<uint32_t>(text.size() - at));
	return ret;
}

// Cuts at each character found in the delimiter set, not at the set as a whole. Empty tokens are
// dropped: "a,,b" gives two parts.
Array<String> String::split(const char *delimiters, uint32_t size) const {
	std::string_view set = view(delimiters, size);
	Array<String> ret;
	const char *s = get(), *e = end(), *token = s;
	// A token that cannot be stored fails the whole split rather than leave a gap.
	auto flush = [&](const char *stop) {
		if(stop == token) return true;
		uint32_t size = static_cast<uint32_t>(stop - token), count = ret.size();
		String part;
		part.insertBytes(0, token, size);
		return part.size() == size && ret.append(part).size() != count;
	};
	while(s < e) {
		uint32_t code;
		uint32_t bytes = decode(s, e, code);
		if(holds(set, code)) {
			if(!flush(s)) return Array<String>();
			// The next token starts after the entire delimiter, which may be several bytes long.
			token = s + bytes;
		}
		s += bytes;
	}
	if(!flush(e)) return Array<String>();
	return ret;
}

Array<String> String::split(const String &delimiters, uint32_t size) const {
	return split(String(delimiters.get(), std::min(size, delimiters.length)).get());
}

bool String::operator==(const String &other) const {
	// The length is compared first, so memcmp reads no further than either text.
	return length == other.length && std::memcmp(get(), other.get(), length) == 0;
}

bool String::operator==(const char *other) const { return std::strcmp(get(), other != nullptr ? other : "") == 0; }

} // namespace Kalvoren
