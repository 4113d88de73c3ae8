// Paths, case changes and the Unicode and URL conversions of the engine string.
#include <Kalvoren/String.h>

#include "source/StringCodec.h"

#include <algorithm>
#include <string_view>
#include <type_traits>

namespace Kalvoren {

using namespace StringCodec;

/*
 * Case: the simple one-to-one mappings of Latin, Greek and Cyrillic letters.
 */

namespace {

struct CaseRange {
	uint32_t first, last; // upper-case letters, every stride-th code point from first
	int32_t delta;        // lower = upper + delta
	uint32_t stride;
};

constexpr CaseRange case_ranges[] = {
	{0x0041, 0x005a, 32, 1},  {0x00c0, 0x00d6, 32, 1}, {0x00d8, 0x00de, 32, 1},  {0x0100, 0x012e, 1, 2},
	{0x0132, 0x0136, 1, 2},   {0x0139, 0x0147, 1, 2},  {0x014a, 0x0176, 1, 2},   {0x0178, 0x0178, -121, 1},
	{0x0179, 0x017d, 1, 2},   {0x0386, 0x0386, 38, 1}, {0x0388, 0x038a, 37, 1},  {0x038c, 0x038c, 64, 1},
	{0x038e, 0x038f, 63, 1},  {0x0391, 0x03a1, 32, 1}, {0x03a3, 0x03a9, 32, 1},  {0x0400, 0x040f, 80, 1},
	{0x0410, 0x042f, 32, 1},  {0x0460, 0x0480, 1, 2},  {0x048a, 0x04be, 1, 2},   {0x1e00, 0x1e94, 1, 2},
	{0x1ea0, 0x1efe, 1, 2},   {0xff21, 0xff3a, 32, 1},
};

bool inRange(uint32_t code, uint32_t first, uint32_t last, uint32_t stride) {
	return code >= first && code <= last && (code - first) % stride == 0;
}

} // namespace

uint32_t StringCodec::toLower(uint32_t code) {
	for(const CaseRange &range : case_ranges) {
		if(inRange(code, range.first, range.last, range.stride)) return code + range.delta;
	}
	return code;
}

uint32_t StringCodec::toUpper(uint32_t code) {
	if(code == 0x03c2) return 0x03a3; // final sigma
	for(const CaseRange &range : case_ranges) {
		if(inRange(code, range.first + range.delta, range.last + range.delta, range.stride)) return code - range.delta;
	}
	return code;
}

namespace {

// Appends the bytes one by one, NULs included; false when there is no memory for them.
bool appendBytes(String &d, const char *bytes, uint32_t size) {
	uint32_t before = d.size();
	for(uint32_t i = 0; i < size; i++) d.append(bytes[i]);
	return d.size() == before + size;
}

// The text with each character mapped; bytes that are no character are kept as they are. The
// empty text when there is no memory for the whole of it.
template <class Function> String mapCharacters(const String &src, Function &&function) {
	String ret;
	const char *s = src.begin(), *end = src.end();
	while(s < end) {
		uint32_t code;
		uint32_t size = decode(s, end, code);
		char bytes[4];
		uint32_t written = code != Invalid ? encode(function(code), bytes) : 0;
		const char *piece = written != 0 ? bytes : s;
		if(!appendBytes(ret, piece, written != 0 ? written : size)) return String();
		s += size;
	}
	return ret;
}

} // namespace

String String::lower() const { return mapCharacters(*this, StringCodec::toLower); }

String String::upper() const { return mapCharacters(*this, StringCodec::toUpper); }

String String::capitalize(const char *delimiters, const char *spaces) const {
	std::string_view words = delimiters != nullptr ? std::string_view(delimiters) : std::string_view(" \t\r\n");
	std::string_view blanks = view(spaces);
	bool first = true;
	return mapCharacters(*this, [&](uint32_t code) {
		uint32_t ret = first ? StringCodec::toUpper(code) : code;
		bool blank = holds(blanks, code);
		first = blank || holds(words, code);
		return blank ? uint32_t(' ') : ret;
	});
}

/*
 * Paths
 */

namespace {

// The system separates folders by '/' alone: a backslash is part of a name.
bool isSeparator(char c) { return c == '/'; }

// Where the last part of the path begins.
size_t nameStart(std::string_view path) {
	size_t i = path.size();
	while(i > 0 && !isSeparator(path[i - 1])) i--;
	return i;
}

// Where the extension's dot is in the path, or npos; dots that begin the name do not count.
size_t extensionDot(std::string_view path) {
	size_t start = nameStart(path);
	while(start < path.size() && path[start] == '.') start++;
	size_t dot = path.rfind('.');
	return dot != std::string_view::npos && dot >= start ? dot : std::string_view::npos;
}

// The parts of a path without empty and "." parts, ".." taken back where a part precedes it;
// false when there is no memory for them.
bool pathParts(std::string_view path, Array<std::string_view> &ret) {
	bool absolute = !path.empty() && isSeparator(path[0]);
	auto add = [&](std::string_view part) {
		uint32_t count = ret.size();
		return ret.append(part).size() != count;
	};
	for(size_t i = 0; i < path.size();) {
		size_t end = i;
		while(end < path.size() && !isSeparator(path[end])) end++;
		std::string_view part = path.substr(i, end - i);
		if(part == "..") {
			if(ret.size() != 0 && ret[ret.size() - 1] != "..") ret.resize(ret.size() - 1);
			else if(!absolute && !add(part)) return false;
		} else if(!part.empty() && part != "." && !add(part)) {
			return false;
		}
		i = end + 1;
	}
	return true;
}

} // namespace

String String::extension() const {
	std::string_view path(get(), length);
	size_t dot = extensionDot(path);
	return dot != std::string_view::npos ? substring(static_cast<uint32_t>(dot + 1)) : String();
}

String String::extension(const char *extension) const {
	std::string_view path(get(), length);
	size_t dot = extensionDot(path);
	String ret = substring(0, dot != std::string_view::npos ? static_cast<uint32_t>(dot) : length);
	if(extension != nullptr && extension[0] != '\0') {
		if(extension[0] != '.') ret.append('.');
		ret.append(extension);
	}
	return ret;
}

String String::pathname() const { return substring(0, static_cast<uint32_t>(nameStart(std::string_view(get(), length)))); }

String String::basename() const { return substring(static_cast<uint32_t>(nameStart(std::string_view(get(), length)))); }

String String::dirname() const {
	std::string_view path(get(), length);
	size_t end = nameStart(path);
	// Drop the separators before the name, but keep a root made of them.
	size_t head = end;
	while(head > 0 && isSeparator(path[head - 1])) head--;
	return substring(0, static_cast<uint32_t>(head != 0 ? head : end));
}

String String::relname(const char *path, const char *str) {
	std::string_view base = view(path), target = view(str);
	base = base.substr(0, nameStart(base));
	bool base_absolute = !base.empty() && isSeparator(base[0]);
	bool target_absolute = !target.empty() && isSeparator(target[0]);
	if(base_absolute != target_absolute) return String(target.data(), static_cast<uint32_t>(target.size()));
	Array<std::string_view> from, to;
	if(!pathParts(base, from) || !pathParts(target, to)) return String();
	uint32_t common = 0;
	while(common < from.size() && common < to.size() && from[common] == to[common] && from[common] != "..") common++;
	String ret;
	for(uint32_t i = common; i < from.size(); i++) ret.append(from[i] == ".." ? "" : "../");
	for(uint32_t i = common; i < to.size(); i++) {
		ret.append(to[i].data(), static_cast<uint32_t>(to[i].size()));
		if(i + 1 < to.size()) ret.append('/');
	}
	if(ret.empty()) return String(".");
	if(!target.empty() && isSeparator(target.back()) && ret.get()[ret.size() - 1] != '/') ret.append('/');
	return ret;
}

String String::relname(const String &path, const String &str) { return relname(path.get(), str.get()); }

/*
 * Unicode and URLs
 */

namespace {

template <class Unit> uint32_t unit(Unit u) { return static_cast<uint32_t>(static_cast<std::make_unsigned_t<Unit>>(u)); }

// Code units of UTF-16 or UTF-32 (surrogate pairs are joined in either) to UTF-8.
template <class Unit> String fromUnits(const Unit *str, uint32_t length) {
	String ret;
	if(str == nullptr) return ret;
	for(uint32_t i = 0; i < length && str[i] != 0; i++) {
		uint32_t code = unit(str[i]);
		if(code >= 0xd800 && code <= 0xdbff && i + 1 < length) {
			uint32_t low = unit(str[i + 1]);
			if(low >= 0xdc00 && low <= 0xdfff) {
				code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
				i++;
			}
		}
		if(String::fromUtf32(ret, code) == 0) String::fromUtf32(ret, Replacement);
	}
	return ret;
}

// UTF-8 to code units: pairs for 16-bit units, one unit per character otherwise.
template <class Unit> uint32_t toUnits(const String &src, Unit *d, uint32_t length) {
	constexpr bool pairs = sizeof(Unit) == 2;
	const char *s = src.begin(), *end = src.end();
	uint32_t ret = 0;
	while(s < end) {
		uint32_t code;
		s += decode(s, end, code);
		if(code == Invalid) code = Replacement;
		uint32_t units = pairs && code >= 0x10000 ? 2 : 1;
		if(d != nullptr) {
			if(static_cast<uint64_t>(ret) + units + 1 > length) break;
			if(units == 2) {
				d[ret] = static_cast<Unit>(0xd800 + ((code - 0x10000) >> 10));
				d[ret + 1] = static_cast<Unit>(0xdc00 + ((code - 0x10000) & 0x3ff));
			} else {
				d[ret] = static_cast<Unit>(code);
			}
		}
		ret += units;
	}
	if(d != nullptr && length != 0) d[ret] = 0;
	return ret;
}

int hexValue(char c) {
	if(c >= '0' && c <= '9') return c - '0';
	if(c >= 'a' && c <= 'f') return c - 'a' + 10;
	if(c >= 'A' && c <= 'F') return c - 'A' + 10;
	return -1;
}

String decodeUrl(std::string_view text) {
	String ret;
	for(size_t i = 0; i < text.size(); i++) {
		int high = text[i] == '%' && i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
		int low = high >= 0 ? hexValue(text[i + 2]) : -1;
		// "%00" stays as it is: a NUL would end the text for every reader of it.
		char c = text[i];
		if(low >= 0 && high + low != 0) {
			c = static_cast<char>(high * 16 + low);
			i += 2;
		}
		if(!appendBytes(ret, &c, 1)) return String();
	}
	return ret;
}

} // namespace

uint32_t String::toUtf32(const char *str, uint32_t &code) {
	code = 0;
	if(str == nullptr || str[0] == '\0') return 0;
	const char *end = str + strnlen(str, 4);
	uint32_t ret = decode(str, end, code);
	if(code == Invalid) code = Replacement;
	return ret;
}

uint32_t String::toUtf32(uint32_t *d, uint32_t length) const { return toUnits(*this, d, length); }

uint32_t String::toUtf16(wchar_t *d, uint32_t length) const { return toUnits(*this, d, length); }

uint32_t String::toUtf16(uint16_t *d, uint32_t length) const { return toUnits(*this, d, length); }

uint32_t String::fromUtf32(String &d, uint32_t code) {
	char bytes[4];
	uint32_t size = code != 0 ? encode(code, bytes) : 0;
	d.append(bytes, size);
	return size;
}

String String::fromUtf32(const uint32_t *str, uint32_t length) { return fromUnits(str, length); }

String String::fromUtf16(const wchar_t *str, uint32_t length) { return fromUnits(str, length); }

String String::fromUtf16(const uint16_t *str, uint32_t length) { return fromUnits(str, length); }

String String::fromUrl(const char *str, uint32_t length) { return decodeUrl(view(str, length)); }

String String::fromUrl(const String &string, uint32_t length) {
	return decodeUrl(std::string_view(string.get(), std::min(length, string.size())));
}

} // namespace Kalvoren
