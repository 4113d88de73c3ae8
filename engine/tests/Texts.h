// Engine texts as the tests compare them, and a text that a call must not take as ending at a NUL.
#pragma once

#include <Kalvoren/Array.h>
#include <Kalvoren/String.h>

#include <string>
#include <vector>

// Every byte of the String, NULs included.
inline std::string str(const Kalvoren::String &string) { return std::string(string.get(), string.size()); }

// Each String of the list up to its first NUL.
inline std::vector<std::string> texts(const Kalvoren::Array<Kalvoren::String> &array) {
	std::vector<std::string> ret;
	for(const Kalvoren::String &s : array) ret.emplace_back(s.get());
	return ret;
}

// The text, a NUL and more bytes after it.
inline Kalvoren::String withNul(const char *text) {
	Kalvoren::String ret(text);
	ret.append('\0');
	ret.append("tail");
	return ret;
}
