// Text fixed at compile time (overload lines, formats, method heads, class names), and the joining
// of such texts, for lines that a template builds from fixed pieces (a form that adds a trailing
// parameter). Method heads and the class names in lines are written out in the class files.
#pragma once

#include <cstddef>

namespace Kalvoren {

template <size_t Size> struct FixedString {
	char text[Size]{};
	consteval FixedString(const char (&str)[Size]) {
		for(size_t i = 0; i < Size; i++) text[i] = str[i];
	}
	consteval FixedString() = default;
	static constexpr size_t length() { return Size - 1; }
};

template <FixedString... Parts> consteval auto join() {
	FixedString<((Parts.length()) + ... + 1)> ret;
	size_t at = 0;
	((
		 [&] {
			 for(size_t i = 0; i < Parts.length(); i++) ret.text[at++] = Parts.text[i];
		 }()),
		...);
	ret.text[at] = '\0';
	return ret;
}

} // namespace Kalvoren
