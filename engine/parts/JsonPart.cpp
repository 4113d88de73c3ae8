#include "parts/JsonPart.h"

#include <simdjson.h>

#include <algorithm>
#include <new>
#include <vector>

#include <sys/mman.h>

namespace Kalvoren {

namespace {
namespace json {

static_assert(JsonPart::Padding >= simdjson::SIMDJSON_PADDING);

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

// The whole pages of the first size bytes at data.
void advisePages(const void *data, size_t size, int advice) {
	constexpr uintptr_t Page = 4096;
	uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + Page - 1) & ~(Page - 1);
	uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(Page - 1);
	if(data != nullptr && end > begin) madvise(reinterpret_cast<void *>(begin), end - begin, advice);
}

// The large buffers of a parser, each by the least size the parser gives it.
void adviseParser(simdjson::dom::parser &json, int advice) {
	size_t document = json.doc.capacity(), indexes = json.capacity();
	if(document > KeptParserCapacity) {
		advisePages(json.doc.tape.get(), document * sizeof(uint64_t), advice);
		advisePages(json.doc.string_buf.get(), document / 3 * 5, advice);
	}
	if(indexes > KeptParserCapacity && json.implementation != nullptr) {
		advisePages(json.implementation->structural_indexes.get(), indexes * sizeof(uint32_t), advice);
	}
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
			adviseParser(json, MADV_HUGEPAGE);
		}
		simdjson::error_code error = json.parse(text, size, false).get(r.root);
		if(error != simdjson::SUCCESS) return simdjson::error_message(error);
		sizes = JsonSizes();
		count(r.root, sizes);
		return nullptr;
	} catch(const std::bad_alloc &) {
		return allocation;
	}
}

// Gives value as the value of element, with the name.
void give(Reader &r, element value, std::string_view name, JsonItem &ret) {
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
			ret.type = JsonItem::Integer;
			ret.integer = value.get_int64().value_unsafe();
			break;
		case element_type::UINT64:
			ret.type = JsonItem::Unsigned;
			ret.unsigned_integer = value.get_uint64().value_unsafe();
			break;
		case element_type::DOUBLE:
			ret.type = JsonItem::Real;
			ret.real = value.get_double().value_unsafe();
			break;
		case element_type::STRING: {
			ret.type = JsonItem::String;
			std::string_view text = value.get_string().value_unsafe();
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
		r.levels.pop_back();
	}
	value = JsonItem();
}

void release() { adviseParser(reader().parser, MADV_DONTNEED); }

} // namespace json
} // namespace

} // namespace Kalvoren

KALVOREN_PART(Json, &json::parse, &json::next, &json::release)
