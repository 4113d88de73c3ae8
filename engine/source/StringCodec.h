// UTF-8 steps that the String sources share.
#pragma once

#include <Kalvoren/Base.h>

#include <cstring>
#include <string_view>

namespace Kalvoren::StringCodec {

constexpr uint32_t Invalid = 0xffffffffu;
constexpr uint32_t Replacement = 0xfffd;

inline bool isCharacter(uint32_t code) { return code <= 0x10ffff && (code < 0xd800 || code > 0xdfff); }

// One code point from [str, end): its bytes, and the code or Invalid for a byte that starts no
// well-formed sequence (overlong forms, surrogates and cut sequences included), which counts 1.
inline uint32_t decode(const char *str, const char *end, uint32_t &code) {
	if(str >= end) {
		code = Invalid;
		return 0;
	}
	const uint8_t *s = reinterpret_cast<const uint8_t *>(str);
	size_t left = static_cast<size_t>(end - str);
	uint32_t c = s[0];
	code = Invalid;
	if(c < 0x80) {
		code = c;
		return 1;
	}
	uint32_t size = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 0;
	if(size == 0 || size > left) return 1;
	uint32_t ret = c & (0x7fu >> size);
	for(uint32_t i = 1; i < size; i++) {
		if((s[i] & 0xc0) != 0x80) return 1;
		ret = (ret << 6) | (s[i] & 0x3f);
	}
	static constexpr uint32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
	if(ret < smallest[size] || !isCharacter(ret)) return 1;
	code = ret;
	return size;
}

// The UTF-8 bytes of a character into d (room for 4); 0 for a code that is no character.
inline uint32_t encode(uint32_t code, char *d) {
	if(!isCharacter(code)) return 0;
	if(code < 0x80) {
		d[0] = static_cast<char>(code);
		return 1;
	}
	if(code < 0x800) {
		d[0] = static_cast<char>(0xc0 | (code >> 6));
		d[1] = static_cast<char>(0x80 | (code & 0x3f));
		return 2;
	}
	if(code < 0x10000) {
		d[0] = static_cast<char>(0xe0 | (code >> 12));
		d[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3f));
		d[2] = static_cast<char>(0x80 | (code & 0x3f));
		return 3;
	}
	d[0] = static_cast<char>(0xf0 | (code >> 18));
	d[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3f));
	d[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3f));
	d[3] = static_cast<char>(0x80 | (code & 0x3f));
	return 4;
}

// The bytes of the character at str (1 for an invalid byte).
inline uint32_t step(const char *str, const char *end) {
	uint32_t code;
	return decode(str, end, code);
}

// Whether the UTF-8 text holds the character.
inline bool holds(std::string_view set, uint32_t code) {
	const char *s = set.data(), *end = s + set.size();
	while(s < end) {
		uint32_t c;
		s += decode(s, end, c);
		if(c == code && c != Invalid) return true;
	}
	return false;
}

inline std::string_view view(const char *str) { return str != nullptr ? std::string_view(str) : std::string_view(); }

inline std::string_view view(const char *str, uint32_t length) {
	return str != nullptr ? std::string_view(str, strnlen(str, length)) : std::string_view();
}

uint32_t toLower(uint32_t code);
uint32_t toUpper(uint32_t code);

} // namespace Kalvoren::StringCodec
