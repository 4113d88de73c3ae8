// simdjson, the JSON parser under the Json document class: the library parses a text with the
// thread's parser and gives its values one by one.
#pragma once

#include "libraries/Library.h"

#include <cstddef>
#include <cstdint>

namespace Kalvoren {

// One value of a parsed document.
struct JsonItem {
	enum Type : uint8_t { Object, Array, Integer, Unsigned, Real, String, Bool, Null };
	Type type = Null;
	// the name of an object's field (empty for any other value)
	const char *name = nullptr;
	size_t name_size = 0;
	// the fields of an object, the items of an array, the bytes of a string
	size_t size = 0;
	const char *text = nullptr;
	union {
		int64_t integer = 0;
		uint64_t unsigned_integer;
		double real;
		bool boolean;
	};
};

// How much a parsed document holds: its values, the names of its fields and its strings.
struct JsonSizes {
	size_t values = 0;
	size_t names = 0;
	size_t name_bytes = 0;
	size_t strings = 0;
	size_t string_bytes = 0;
};

struct JsonLibrary {
	static constexpr LibraryName Name = {"Json", "simdjson"};
	static const JsonLibrary table;
	// The readable bytes a text needs after its end.
	static constexpr size_t Padding = 64;

	// Parses size bytes at text with the thread's parser, its objects and arrays nested at most
	// depth deep: null, else why the text is not read.
	const char *(*parse)(const char *text, size_t size, uint32_t depth, JsonSizes &sizes);
	// The values of the document the thread parsed last, one per call: each object or array
	// before its fields or items, in the order of the text.
	void (*next)(JsonItem &value);
	// Done with the document: the thread's parser keeps its buffers, but past a size not their pages.
	void (*release)();
};

} // namespace Kalvoren
