// Texts that reach C interfaces of the system.
#pragma once

#include <Kalvoren/String.h>

#include <cstring>

namespace Kalvoren {

// The text of a String, or null when it hides a NUL: a C interface would read less than was
// given, and a path or name cut short names something else.
inline const char *plainText(const String &string) {
	return std::strlen(string.get()) == string.size() ? string.get() : nullptr;
}

} // namespace Kalvoren
