#include "libraries/JsonLibrary.h"
#include "source/MappedBlocks.h"

#include <simdjson.h>

#include <algorithm>
#include <new>
#include <vector>

namespace Kalvoren {

namespace {
namespace json {

static_assert(JsonLibrary::Padding >= simdjson::SIMDJSON_PADDING);

using simdjson::dom::element;
using simdjson::dom::element_type;

// A thread's parser and the walk through the document it parsed last.
struct Reader {
	// An object or array whose fields or items are being given.
	struct Level {
		bool object;
		simdjson::dom::object::iterator field, fields_end;
		simdjson::dom::array::iterator item, items_end;
	};

	simdjson::dom::parser parser;
	element root;
	bool root_given = false;
	std::vector<Level> levels;
	// The walk through a large document gives the pages of the tape and the strings back as it
	// passes them, so the document's tree grows while the parse state shrinks: the words of the
	// tape passed, the end of the last string given, and how far each was given back.
	bool releasing = false;
	size_t words = 0;
	const uint8_t *strings_given = nullptr;
	size_t tape_released = 0;
	size_t strings_released = 0;
};

Reader &reader() {
	// kept per thread: its buffers serve the next document
	thread_local Reader reader;
	return reader;
}

// The parser's buffers are several times the text they read. Past this size their pages go back to
// the system after each document while the buffers stay, advised to huge pages: the next document
// of the size faults them in again a few hundred times, not tens of thousands.
constexpr size_t KeptParserCapacity = size_t(1) << 20;

// The large buffers of a parser, each by the least size the parser gives it: the document's tape
// and strings, and the index of the text's structure.
void adviseDocument(simdjson::dom::parser &json, int advice) {
	size_t document = json.doc.capacity();
	if(document > KeptParserCapacity) {
		advisePages(json.doc.tape.get(), document * sizeof(uint64_t), advice);
		advisePages(json.doc.string_buf.get(), document / 3 * 5, advice);
	}
}
void adviseIndexes(simdjson::dom::parser &json, int advice) {
	size_t indexes = json.capacity();
	if(indexes > KeptParserCapacity && json.implementation != nullptr) {
		advisePages(json.implementation->structural_indexes.get(), indexes * sizeof(uint32_t), advice);
	}
}

// Gives back the whole pages of the first to bytes of block from where the last call ended
// (released), once they are a step more.
void releaseTo(const void *block, size_t to, size_t &released) {
	constexpr size_t Step = size_t(2) << 20;
	if(to < released + Step) return;
	uintptr_t base = reinterpret_cast<uintptr_t>(block);
	uintptr_t end = (base + to) & ~uintptr_t(4095);
	advisePages(reinterpret_cast<const void *>(base + released), end - (base + released), MADV_DONTNEED);
	released = end - base;
}

// What the walk passed: the words of the tape before the value it gives next, and the strings
// before it (they lie in the order they are given, and each was copied before the next value was
// asked for).
void releaseGiven(Reader &r) {
	simdjson::dom::document &document = r.parser.doc;
	releaseTo(document.tape.get(), r.words * sizeof(uint64_t), r.tape_released);
	if(r.strings_given != nullptr) releaseTo(document.string_buf.get(), size_t(r.strings_given - document.string_buf.get()), r.strings_released);
}

// Depth is bounded by the parser. The elements are read by the calls that cannot throw (the type
// is known beforehand).
void count(element value, JsonSizes &sizes) {
	sizes.values++;
	switch(value.type()) {
		case element_type::OBJECT: {
			simdjson::dom::object object = value.get_object().value_unsafe();
			for(simdjson::dom::key_value_pair field : object) {
				sizes.names++;
				sizes.name_bytes += field.key.size();
				count(field.value, sizes);
			}
			break;
		}
		case element_type::ARRAY: {
			simdjson::dom::array array = value.get_array().value_unsafe();
			for(element item : array) count(item, sizes);
			break;
		}
		case element_type::STRING:
			sizes.strings++;
			sizes.string_bytes += value.get_string_length().value_unsafe();
			break;
		default: break;
	}
}

const char *parse(const char *text, size_t size, uint32_t depth, JsonSizes &sizes) {
	const char *allocation = "can't allocate the parser";
	try {
		Reader &r = reader();
		simdjson::dom::parser &json = r.parser;
		r.levels.clear();
		r.levels.reserve(depth + 1);
		r.root_given = false;
		if(json.max_depth() != depth && json.allocate(std::max<size_t>(json.capacity(), 1), depth) != simdjson::SUCCESS) return allocation;
		if(json.capacity() < size && size > KeptParserCapacity) {
			// made ahead of the parse to be advised before their first page is written
			if(json.allocate(size, depth) != simdjson::SUCCESS || json.doc.allocate(size) != simdjson::SUCCESS) return allocation;
			adviseDocument(json, MADV_HUGEPAGE);
			adviseIndexes(json, MADV_HUGEPAGE);
		}
		simdjson::error_code error = json.parse(text, size, false).get(r.root);
		// the document is read from the tape and the strings alone
		adviseIndexes(json, MADV_DONTNEED);
		if(error != simdjson::SUCCESS) return simdjson::error_message(error);
		sizes = JsonSizes();
		count(r.root, sizes);
		r.releasing = json.doc.capacity() > KeptParserCapacity;
		// the document's own word
		r.words = 1;
		r.strings_given = nullptr;
		r.tape_released = r.strings_released = 0;
		return nullptr;
	} catch(const std::bad_alloc &) {
		return allocation;
	}
}

// Gives value as the value of element, with the name.
void give(Reader &r, element value, std::string_view name, JsonItem &ret) {
	// a value's word, a number's value after it, a field's name before it
	r.words += 1 + (name.data() != nullptr);
	if(!name.empty()) r.strings_given = reinterpret_cast<const uint8_t *>(name.data() + name.size());
	ret.name = name.data();
	ret.name_size = name.size();
	ret.size = 0;
	ret.text = nullptr;
	ret.integer = 0;
	switch(value.type()) {
		case element_type::OBJECT: {
			ret.type = JsonItem::Object;
			simdjson::dom::object object = value.get_object().value_unsafe();
			ret.size = object.size();
			r.levels.push_back({true, object.begin(), object.end(), {}, {}});
			break;
		}
		case element_type::ARRAY: {
			ret.type = JsonItem::Array;
			simdjson::dom::array array = value.get_array().value_unsafe();
			ret.size = array.size();
			r.levels.push_back({false, {}, {}, array.begin(), array.end()});
			break;
		}
		case element_type::INT64:
			r.words++;
			ret.type = JsonItem::Integer;
			ret.integer = value.get_int64().value_unsafe();
			break;
		case element_type::UINT64:
			r.words++;
			ret.type = JsonItem::Unsigned;
			ret.unsigned_integer = value.get_uint64().value_unsafe();
			break;
		case element_type::DOUBLE:
			r.words++;
			ret.type = JsonItem::Real;
			ret.real = value.get_double().value_unsafe();
			break;
		case element_type::STRING: {
			ret.type = JsonItem::String;
			std::string_view text = value.get_string().value_unsafe();
			if(!text.empty()) r.strings_given = reinterpret_cast<const uint8_t *>(text.data() + text.size());
			ret.text = text.data();
			ret.size = text.size();
			break;
		}
		case element_type::BOOL:
			ret.type = JsonItem::Bool;
			ret.boolean = value.get_bool().value_unsafe();
			break;
		case element_type::NULL_VALUE: ret.type = JsonItem::Null; break;
	}
}

void next(JsonItem &value) {
	Reader &r = reader();
	if(r.releasing) releaseGiven(r);
	if(!r.root_given) {
		r.root_given = true;
		give(r, r.root, {}, value);
		return;
	}
	// the levels whose fields or items have all been given are done; the room for them was taken
	// by the parse, so pushing a level takes no memory
	while(!r.levels.empty()) {
		Reader::Level &level = r.levels.back();
		if(level.object && level.field != level.fields_end) {
			simdjson::dom::key_value_pair field = *level.field;
			++level.field;
			give(r, field.value, field.key, value);
			return;
		}
		if(!level.object && level.item != level.items_end) {
			element item = *level.item;
			++level.item;
			give(r, item, {}, value);
			return;
		}
		// and the word that ends it
		r.levels.pop_back();
		r.words++;
	}
	value = JsonItem();
}

void release() {
	Reader &r = reader();
	r.releasing = false;
	adviseDocument(r.parser, MADV_DONTNEED);
}

} // namespace json
} // namespace

} // namespace Kalvoren

KALVOREN_LIBRARY(Json, &json::parse, &json::next, &json::release)
