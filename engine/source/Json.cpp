#include <Kalvoren/Json.h>
#include <Kalvoren/Journal.h>
#include <Kalvoren/Stream.h>

#include "Document.h"

#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace Kalvoren {

using Document::guard;
using Document::Node;
using Document::Output;
using Document::NodeRef;
using Document::Text;
using Document::toString;
using Document::view;

namespace {

constexpr uint32_t Maxu32 = String::Maxu32;

static_assert(Document::Input::Padding >= simdjson::SIMDJSON_PADDING);

bool isContainer(uint32_t type) { return type == Json::TypeObject || type == Json::TypeArray; }
bool isScalar(uint32_t type) { return type == Json::TypeBool || type == Json::TypeNumber || type == Json::TypeString; }

// A JSON number as written: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool isNumberText(std::string_view text) {
	size_t i = 0;
	auto digits = [&] {
		size_t begin = i;
		while(i < text.size() && text[i] >= '0' && text[i] <= '9') i++;
		return i - begin;
	};
	if(i < text.size() && text[i] == '-') i++;
	size_t start = i;
	size_t count = digits();
	if(count == 0 || (count > 1 && text[start] == '0')) return false;
	if(i < text.size() && text[i] == '.') {
		i++;
		if(digits() == 0) return false;
	}
	if(i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
		i++;
		if(i < text.size() && (text[i] == '+' || text[i] == '-')) i++;
		if(digits() == 0) return false;
	}
	return i == text.size();
}

template <class Type> Type saturate(double value) {
	using Limits = std::numeric_limits<Type>;
	if(std::isnan(value)) return 0;
	if(value <= static_cast<double>(Limits::min())) return Limits::min();
	if(value >= static_cast<double>(Limits::max())) return Limits::max();
	return static_cast<Type>(value);
}

template <class Type, class Value> Type clampInteger(Value value) {
	using Limits = std::numeric_limits<Type>;
	if constexpr(std::is_signed_v<Value>) {
		if(value < 0 && (!std::is_signed_v<Type> || value < static_cast<int64_t>(Limits::min()))) return Limits::min();
		if(value > 0 && static_cast<uint64_t>(value) > static_cast<uint64_t>(Limits::max())) return Limits::max();
	} else {
		if(value > static_cast<uint64_t>(Limits::max())) return Limits::max();
	}
	return static_cast<Type>(value);
}

const char *const type_names[] = {"unknown", "null", "bool", "number", "string", "object", "array"};
static_assert(std::size(type_names) == Json::NumTypes);

} // namespace

// A node: a scalar keeps its value, an object or array its children.
class JsonNode final : public Node {
public:
	// How a number is kept: parsed numbers by value, numbers that setData formatted as written.
	enum Kind : uint8_t {
		Integer,
		Unsigned,
		Real,
		Written,
	};

	static void *operator new(size_t size) { return pool().allocate(); }
	static void operator delete(void *block) noexcept { pool().free(block); }

	// A new node, or an empty handle without memory; with a parent, appended to it.
	static Json make(JsonNode *parent, std::string_view name, uint32_t type) noexcept;

	NodeRef copyNode() const override {
		JsonNode *node = new JsonNode();
		NodeRef ret(node);
		node->name = name;
		node->type = type;
		node->kind = kind;
		node->number = number;
		node->value = value;
		return ret;
	}

	JsonNode *child(uint32_t index) const { return static_cast<JsonNode *>(getChild(index)); }
	JsonNode *child(const char *name) const { return name != nullptr ? static_cast<JsonNode *>(findPath(name)) : nullptr; }
	JsonNode *addChild() { return static_cast<JsonNode *>(appendChild(NodeRef(new JsonNode()))); }

	// Values; a scalar drops the children.
	void setScalar(Json::Type new_type) {
		releaseChildren();
		value.clear();
		type = new_type;
		kind = Integer;
		number.integer = 0;
	}
	void setNull() { setScalar(Json::TypeNull); }
	void setBool(bool flag) {
		setScalar(Json::TypeBool);
		number.integer = flag;
	}
	void setInteger(int64_t integer) {
		setScalar(Json::TypeNumber);
		number.integer = integer;
	}
	void setUnsigned(uint64_t integer) {
		setScalar(Json::TypeNumber);
		kind = Unsigned;
		number.unsigned_integer = integer;
	}
	void setWritten(std::string_view text) {
		setScalar(Json::TypeNumber);
		kind = Written;
		value.assign(text);
	}
	void setString(std::string_view text) {
		setScalar(Json::TypeString);
		value.assign(text);
	}
	void setFloat(double real, uint32_t digits, bool compact, bool exponent) {
		if(std::isfinite(real)) setWritten(Document::formatFloat(real, digits, compact, exponent));
		else setNull();
	}
	// An integer in radix 10 is a number, in another one a string of its digits.
	template <class Type> void setInteger(Type integer, uint32_t radix) {
		if(radix != 10) setString(Document::formatInteger(integer, radix));
		else if constexpr(std::is_signed_v<Type>) setInteger(static_cast<int64_t>(integer));
		else setUnsigned(integer);
	}
	void setContainer(Json::Type new_type) {
		if(!isContainer(type)) setScalar(new_type);
		type = new_type;
	}
	// An array of size values, each set by set(child, value).
	template <class Type, class Set> void setArray(const Type *values, uint32_t size, Set &&set) {
		setScalar(Json::TypeArray);
		if(values == nullptr) return;
		children.reserve(size);
		for(uint32_t i = 0; i < size; i++) set(*addChild(), values[i]);
	}
	// Gives a node without type or null children; scalars have none.
	bool takesChildren() {
		if(type == Json::TypeUnknown || type == Json::TypeNull) setContainer(Json::TypeObject);
		return isContainer(type);
	}

	std::string numberText() const {
		char buffer[40];
		std::to_chars_result result;
		switch(kind) {
			case Integer: result = std::to_chars(buffer, buffer + sizeof(buffer), number.integer); break;
			case Unsigned: result = std::to_chars(buffer, buffer + sizeof(buffer), number.unsigned_integer); break;
			case Real: {
				result = std::to_chars(buffer, buffer + sizeof(buffer), number.real);
				// a whole double stays a double when it is read again
				std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
				if(text.find_first_of(".e") == std::string_view::npos) *result.ptr++ = '.', *result.ptr++ = '0';
				break;
			}
			case Written: return std::string(value.view());
		}
		return std::string(buffer, result.ptr);
	}

	double toFloat() const {
		switch(type) {
			case Json::TypeBool: return number.integer != 0 ? 1.0 : 0.0;
			case Json::TypeString: return Document::parseFloat(value.view());
			case Json::TypeNumber:
				switch(kind) {
					case Integer: return static_cast<double>(number.integer);
					case Unsigned: return static_cast<double>(number.unsigned_integer);
					case Real: return number.real;
					case Written: return Document::parseFloat(value.view());
				}
				return 0.0;
			default: return 0.0;
		}
	}

	template <class Type> Type toInteger(uint32_t radix) const {
		switch(type) {
			case Json::TypeBool: return number.integer != 0 ? 1 : 0;
			case Json::TypeString: return Document::parseInteger<Type>(value.view(), radix);
			case Json::TypeNumber:
				switch(kind) {
					case Integer: return clampInteger<Type>(number.integer);
					case Unsigned: return clampInteger<Type>(number.unsigned_integer);
					case Real: return saturate<Type>(number.real);
					case Written: return Document::parseInteger<Type>(value.view(), 10);
				}
				return 0;
			default: return 0;
		}
	}

	bool toBool() const {
		if(type == Json::TypeString) return Document::parseBool(value.view());
		return (type == Json::TypeBool || type == Json::TypeNumber) && toFloat() != 0.0;
	}

	// The value as text (see getData); toTextString as the engine's string.
	std::string toText() const;
	String toTextString() const;
	// At least the bytes of the compact text of this node.
	size_t textBound() const;

	// Reads a document into this node; false with the reason in the log, and the node unchanged.
	bool read(const char *function, Document::Input &input);
	void write(Output &output, bool compact) const;

	Json::Type type = Json::TypeUnknown;
	Kind kind = Integer;
	union {
		int64_t integer;
		uint64_t unsigned_integer;
		double real;
	} number = {0};
	Text value;

private:
	static Document::BlockPool &pool() {
		// never destroyed: nodes may outlive the statics
		static Document::BlockPool *nodes = new Document::BlockPool(sizeof(JsonNode));
		return *nodes;
	}
};

Json JsonNode::make(JsonNode *parent, std::string_view name, uint32_t type) noexcept {
	return guard("Json::Json()", Json(static_cast<JsonNode *>(nullptr)), [&] {
		JsonNode *node = new JsonNode();
		Json ret(node);
		node->name.assign(name);
		node->type = type < Json::NumTypes ? static_cast<Json::Type>(type) : Json::TypeUnknown;
		if(parent != nullptr && parent->takesChildren()) parent->attachChild(node, false);
		return ret;
	});
}

/*
 * Reading and writing
 */

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// Depth is bounded by the parser.
void fill(JsonNode &node, element value) {
	switch(value.type()) {
		case element_type::OBJECT: {
			node.setScalar(Json::TypeObject);
			simdjson::dom::object object(value);
			node.children.reserve(object.size());
			for(simdjson::dom::key_value_pair field : object) {
				JsonNode &child = *node.addChild();
				child.name.assign(field.key);
				fill(child, field.value);
			}
			break;
		}
		case element_type::ARRAY: {
			node.setScalar(Json::TypeArray);
			simdjson::dom::array array(value);
			node.children.reserve(array.size());
			for(element item : array) fill(*node.addChild(), item);
			break;
		}
		case element_type::INT64: node.setInteger(int64_t(value)); break;
		case element_type::UINT64: node.setUnsigned(uint64_t(value)); break;
		case element_type::DOUBLE:
			node.setInteger(0);
			node.kind = JsonNode::Real;
			node.number.real = double(value);
			break;
		case element_type::STRING: node.setString(std::string_view(value)); break;
		case element_type::BOOL: node.setBool(bool(value)); break;
		case element_type::NULL_VALUE: node.setNull(); break;
	}
}

simdjson::dom::parser &parser() {
	// kept per thread: its buffers serve the next document
	thread_local simdjson::dom::parser parser;
	return parser;
}

// Bytes written as they are in a JSON string: printable ASCII but '"' and '\\'. Everything else is
// escaped, so the text is ASCII whatever the strings hold (invalid UTF-8 becomes U+FFFD).
struct Plain {
	bool bytes[256];
	constexpr Plain() : bytes() {
		for(int c = 0; c < 256; c++) bytes[c] = c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
	}
};
constexpr Plain plain;

void writeUnit(Output &output, uint32_t unit) {
	static const char hex[] = "0123456789abcdef";
	char escape[] = {'\\', 'u', hex[(unit >> 12) & 15], hex[(unit >> 8) & 15], hex[(unit >> 4) & 15], hex[unit & 15]};
	output.put(std::string_view(escape, sizeof(escape)));
}

// The text must end in a NUL (a node's texts do), where a sequence cut short stops.
void writeString(Output &output, std::string_view text) {
	output.put('"');
	size_t begin = 0;
	for(size_t i = 0; i < text.size(); i++) {
		uint8_t c = static_cast<uint8_t>(text[i]);
		if(plain.bytes[c]) continue;
		output.put(text.substr(begin, i - begin));
		switch(c) {
			case '"': output.put("\\\""); break;
			case '\\': output.put("\\\\"); break;
			case '\n': output.put("\\n"); break;
			case '\r': output.put("\\r"); break;
			case '\t': output.put("\\t"); break;
			case '\b': output.put("\\b"); break;
			case '\f': output.put("\\f"); break;
			default: {
				uint32_t code = c;
				if(c >= 0x80) i += String::toUtf32(text.data() + i, code) - 1;
				if(code >= 0x10000) {
					writeUnit(output, 0xd800 + ((code - 0x10000) >> 10));
					writeUnit(output, 0xdc00 + ((code - 0x10000) & 0x3ff));
				} else {
					writeUnit(output, code);
				}
			}
		}
		begin = i + 1;
	}
	output.put(text.substr(begin));
	output.put('"');
}

void writeScalar(Output &output, const JsonNode &node) {
	switch(node.type) {
		case Json::TypeBool: output.put(node.number.integer != 0 ? "true" : "false"); break;
		case Json::TypeNumber: output.put(node.numberText()); break;
		case Json::TypeString: writeString(output, node.value.view()); break;
		case Json::TypeObject: output.put("{}"); break;
		case Json::TypeArray: output.put("[]"); break;
		default: output.put("null"); break;
	}
}

} // namespace

bool JsonNode::read(const char *function, Document::Input &input) {
	simdjson::dom::parser &json = parser();
	if(json.max_depth() != Json::MaxDepth && json.allocate(std::max<size_t>(json.capacity(), 1), Json::MaxDepth) != simdjson::SUCCESS) {
		Log::printf(Log::Error, "%s: can't allocate the parser\n", function);
		return false;
	}
	element root;
	simdjson::error_code error = json.parse(input.data(), input.size(), false).get(root);
	if(error != simdjson::SUCCESS) {
		Log::printf(Log::Error, "%s: %s\n", function, simdjson::error_message(error));
		return false;
	}
	JsonNode *document = new JsonNode();
	NodeRef hold(document);
	fill(*document, root);
	// the node keeps its name and its place
	type = document->type;
	kind = document->kind;
	number = document->number;
	value = std::move(document->value);
	document->moveChildrenTo(*this);
	return true;
}

void JsonNode::write(Output &output, bool compact) const {
	struct Frame {
		const JsonNode *node;
		size_t next;
	};
	std::vector<Frame> stack;
	auto open = [&](const JsonNode &node) {
		if(!isContainer(node.type) || node.children.empty()) return writeScalar(output, node);
		output.put(node.type == Json::TypeObject ? '{' : '[');
		stack.push_back({&node, 0});
	};
	open(*this);
	while(!stack.empty()) {
		Frame &frame = stack.back();
		const JsonNode &node = *frame.node;
		if(frame.next == node.children.size()) {
			stack.pop_back();
			if(!compact) output.indent(static_cast<uint32_t>(stack.size()));
			output.put(node.type == Json::TypeObject ? '}' : ']');
			continue;
		}
		const JsonNode &child = *node.child(static_cast<uint32_t>(frame.next));
		if(frame.next++ != 0) output.put(',');
		if(!compact) output.indent(static_cast<uint32_t>(stack.size()));
		if(node.type == Json::TypeObject) {
			writeString(output, child.name.view());
			output.put(compact ? ":" : ": ");
		}
		open(child);
	}
	if(!compact) output.put('\n');
}

std::string JsonNode::toText() const {
	switch(type) {
		case Json::TypeNull: return "null";
		case Json::TypeBool: return number.integer != 0 ? "true" : "false";
		case Json::TypeNumber: return numberText();
		case Json::TypeString: return std::string(value.view());
		case Json::TypeObject:
		case Json::TypeArray: {
			Document::MemoryOutput output(textBound());
			write(output, true);
			output.finish();
			return std::string(output.text());
		}
		default: return std::string();
	}
}

size_t JsonNode::textBound() const {
	size_t ret = 0;
	std::vector<const JsonNode *> stack{this};
	while(!stack.empty()) {
		const JsonNode &node = *stack.back();
		stack.pop_back();
		// every byte of a text may become a six-byte escape; quotes, colon and comma
		ret += node.name.size() * 6 + 4;
		if(node.type == Json::TypeString) ret += node.value.size() * 6 + 2;
		else if(node.type == Json::TypeNumber) ret += node.kind == Written ? node.value.size() : 32;
		else ret += 5;
		for(const NodeRef &child : node.children) stack.push_back(static_cast<const JsonNode *>(child.get()));
	}
	return ret;
}

String JsonNode::toTextString() const {
	if(!isContainer(type)) return toString(toText());
	Document::MemoryOutput output(textBound());
	write(output, true);
	output.finish();
	// the text of a container is ASCII without NUL bytes
	std::string_view text = output.text();
	return String(text.data(), static_cast<uint32_t>(std::min<size_t>(text.size(), Maxu32 - 1)));
}

/*
 * Json
 */

namespace {


// A call on the node of a valid handle; failure for an empty or invalid one, or without memory.
template <class Result, class Call> Result onNode(const char *function, JsonNode *node, Result failure, Call &&call) noexcept {
	if(node == nullptr) return failure;
	return guard(function, failure, [&] { return call(*node); });
}
template <class Call> void onNode(const char *function, JsonNode *node, Call &&call) noexcept {
	if(node != nullptr) guard(function, [&] { call(*node); });
}

} // namespace

Json::Json(JsonNode *node) noexcept : HandleBase(node) {}

JsonNode *Json::getNode() const { return get<JsonNode>(); }

Json::Json() : HandleBase(JsonNode::make(nullptr, {}, TypeUnknown)) {}
Json::Json(Type type) : HandleBase(JsonNode::make(nullptr, {}, type)) {}
Json::Json(const char *name, Type type) : HandleBase(JsonNode::make(nullptr, name != nullptr ? name : "", type)) {}
Json::Json(const String &name, Type type) : HandleBase(JsonNode::make(nullptr, view(name), type)) {}
Json::Json(Json *parent, const char *name, Type type)
	: HandleBase(JsonNode::make(parent != nullptr ? parent->getNode() : nullptr, name != nullptr ? name : "", type)) {}
Json::Json(Json *parent, const String &name, Type type)
	: HandleBase(JsonNode::make(parent != nullptr ? parent->getNode() : nullptr, view(name), type)) {}

Json Json::clonePtr() const {
	return onNode("Json::clonePtr()", getNode(), Json(static_cast<JsonNode *>(nullptr)), [](JsonNode &node) {
		Document::NodeRef copy = node.copyTree();
		return Json(static_cast<JsonNode *>(copy.get()));
	});
}

void Json::clear() {
	onNode("Json::clear()", getNode(), [](JsonNode &node) { node.setScalar(TypeUnknown); });
}

bool Json::create(const char *str, size_t size, bool owner) {
	Journal::record("Json::create(%zu, %u)", size, owner);
	if(str == nullptr) return false;
	if(size == 0) size = std::strlen(str);
	return onNode("Json::create()", getNode(), false, [&](JsonNode &node) {
		Document::Input input;
		return input.copy("Json::create()", str, size) && node.read("Json::create()", input);
	});
}

bool Json::create(const String &str, size_t size, bool owner) {
	Journal::record("Json::create(%zu, %u)", size, owner);
	if(size == 0 || size > str.size()) size = str.size();
	return onNode("Json::create()", getNode(), false, [&](JsonNode &node) {
		Document::Input input;
		return input.copy("Json::create()", str.get(), size) && node.read("Json::create()", input);
	});
}

bool Json::load(const char *name) {
	return onNode("Json::load()", getNode(), false, [&](JsonNode &node) {
		Document::Input input;
		return input.readFile("Json::load()", name) && node.read("Json::load()", input);
	});
}

bool Json::load(const String &name) { return load(name.get()); }

bool Json::load(Stream &stream) {
	return onNode("Json::load()", getNode(), false, [&](JsonNode &node) {
		Document::Input input;
		return input.readStream("Json::load()", stream) && node.read("Json::load()", input);
	});
}

bool Json::save(const char *name, bool compact) const {
	return onNode("Json::save()", getNode(), false, [&](JsonNode &node) {
		Document::FileOutput output("Json::save()", name);
		if(!output.isOpened()) return false;
		node.write(output, compact);
		return output.finish() && output.close();
	});
}

bool Json::save(const String &name, bool compact) const { return save(name.get(), compact); }

bool Json::save(Stream &stream, bool compact) const {
	return onNode("Json::save()", getNode(), false, [&](JsonNode &node) {
		Document::StreamOutput output(stream);
		node.write(output, compact);
		return output.finish();
	});
}

Json Json::getRoot() const {
	JsonNode *node = getNode();
	return Json(node != nullptr ? static_cast<JsonNode *>(node->getRoot()) : nullptr);
}

uint32_t Json::setParent(Json &parent, bool check) {
	JsonNode *node = getNode();
	if(node == nullptr) return Maxu32;
	if(parent.getNode() == nullptr) {
		if(node->parent != nullptr) node->parent->detachChild(node);
		return Maxu32;
	}
	return parent.addChild(*this, check);
}

Json Json::getParent() const {
	JsonNode *node = getNode();
	return Json(node != nullptr ? static_cast<JsonNode *>(node->parent) : nullptr);
}

Json Json::addChild(const char *name, Type type, bool check) {
	return onNode("Json::addChild()", getNode(), Json(static_cast<JsonNode *>(nullptr)), [&](JsonNode &node) {
		if(name == nullptr) name = "";
		if(check) {
			uint32_t index = node.findChild(name);
			if(index != Maxu32) return Json(node.child(index));
		}
		if(!node.takesChildren()) return Json(static_cast<JsonNode *>(nullptr));
		return JsonNode::make(&node, name, type);
	});
}

uint32_t Json::addChild(Json &child, bool check) {
	JsonNode *node = child.getNode();
	return onNode("Json::addChild()", getNode(), Maxu32, [&](JsonNode &parent) {
		if(node == nullptr || node == &parent || !parent.takesChildren()) return Maxu32;
		return parent.attachChild(node, check);
	});
}

bool Json::removeChild(Json &child) {
	JsonNode *node = getNode();
	return node != nullptr && node->detachChild(child.getNode());
}

void Json::releaseChildren() {
	if(JsonNode *node = getNode()) node->releaseChildren();
}

uint32_t Json::findChild(const char *name) const {
	JsonNode *node = getNode();
	return node != nullptr && name != nullptr ? node->findChild(name) : Maxu32;
}

bool Json::isChild(const char *name) const { return findChild(name) != Maxu32; }

Json Json::getChild(const char *name) const {
	JsonNode *node = getNode();
	return Json(node != nullptr ? node->child(name) : nullptr);
}

Json Json::getChild(uint32_t index) const {
	JsonNode *node = getNode();
	return Json(node != nullptr ? node->child(index) : nullptr);
}

uint32_t Json::getNumChildren() const {
	JsonNode *node = getNode();
	return node != nullptr ? node->getNumChildren() : 0;
}

Array<Json> Json::getChildren() const {
	return onNode("Json::getChildren()", getNode(), Array<Json>(), [](JsonNode &node) {
		Array<Json> ret(node.getNumChildren());
		for(uint32_t i = 0; i < ret.size(); i++) ret[i] = Json(node.child(i));
		return ret;
	});
}

String Json::getPathName() const {
	return onNode("Json::getPathName()", getNode(), String(), [](JsonNode &node) { return toString(node.getPathName()); });
}

void Json::setName(const char *name) {
	onNode("Json::setName()", getNode(), [&](JsonNode &node) { node.name.assign(name != nullptr ? name : ""); });
}

void Json::setName(const String &name) {
	onNode("Json::setName()", getNode(), [&](JsonNode &node) { node.name.assign(view(name)); });
}

String Json::getName() const {
	JsonNode *node = getNode();
	return node != nullptr ? toString(node->name.view()) : String();
}

void Json::setType(Type type) {
	onNode("Json::setType()", getNode(), [&](JsonNode &node) {
		if(type >= NumTypes || type == node.type) return;
		if(isContainer(type)) return node.setContainer(type);
		switch(type) {
			case TypeBool: return node.setBool(node.toBool());
			case TypeNumber:
				if(node.type == TypeString && isNumberText(node.value.view())) return node.setWritten(std::string(node.value.view()));
				return node.setInteger(node.type == TypeBool ? node.number.integer : 0);
			case TypeString: return node.setString(isScalar(node.type) ? node.toText() : std::string());
			default: return node.setScalar(type);
		}
	});
}

Json::Type Json::getType() const {
	JsonNode *node = getNode();
	return node != nullptr ? node->type : TypeUnknown;
}

const char *Json::getTypeName(Type type) { return type < NumTypes ? type_names[type] : ""; }

const char *Json::getTypeName() const { return getTypeName(getType()); }

/*
 * Values
 */

void Json::setData(const float32_t *values, uint32_t size, uint32_t digits, bool compact, bool exponent) {
	onNode("Json::setData()", getNode(), [&](JsonNode &node) {
		node.setArray(values, size, [&](JsonNode &child, float32_t value) { child.setFloat(value, digits, compact, exponent); });
	});
}

void Json::setData(const float64_t *values, uint32_t size, uint32_t digits, bool compact, bool exponent) {
	onNode("Json::setData()", getNode(), [&](JsonNode &node) {
		node.setArray(values, size, [&](JsonNode &child, float64_t value) { child.setFloat(value, digits, compact, exponent); });
	});
}

void Json::setData(float32_t value, uint32_t digits, bool compact, bool exponent) {
	onNode("Json::setData()", getNode(), [&](JsonNode &node) { node.setFloat(value, digits, compact, exponent); });
}

void Json::setData(float64_t value, uint32_t digits, bool compact, bool exponent) {
	onNode("Json::setData()", getNode(), [&](JsonNode &node) { node.setFloat(value, digits, compact, exponent); });
}

void Json::setData(const int32_t *values, uint32_t size, uint32_t radix) {
	if(!Document::isRadix(radix)) return;
	onNode("Json::setData()", getNode(), [&](JsonNode &node) {
		node.setArray(values, size, [&](JsonNode &child, int32_t value) { child.setInteger(value, radix); });
	});
}

void Json::setData(const uint32_t *values, uint32_t size, uint32_t radix) {
	if(!Document::isRadix(radix)) return;
	onNode("Json::setData()", getNode(), [&](JsonNode &node) {
		node.setArray(values, size, [&](JsonNode &child, uint32_t value) { child.setInteger(value, radix); });
	});
}

void Json::setData(int32_t value, uint32_t radix) {
	if(!Document::isRadix(radix)) return;
	onNode("Json::setData()", getNode(), [&](JsonNode &node) { node.setInteger(value, radix); });
}

void Json::setData(uint32_t value, uint32_t radix) {
	if(!Document::isRadix(radix)) return;
	onNode("Json::setData()", getNode(), [&](JsonNode &node) { node.setInteger(value, radix); });
}

void Json::setData(uint64_t value, uint32_t radix) {
	if(!Document::isRadix(radix)) return;
	onNode("Json::setData()", getNode(), [&](JsonNode &node) { node.setInteger(value, radix); });
}

void Json::setData(const char **values, uint32_t size) {
	onNode("Json::setData()", getNode(), [&](JsonNode &node) {
		node.setArray(values, size, [](JsonNode &child, const char *value) { child.setString(value != nullptr ? value : ""); });
	});
}

void Json::setData(const String *values, uint32_t size) {
	onNode("Json::setData()", getNode(), [&](JsonNode &node) {
		node.setArray(values, size, [](JsonNode &child, const String &value) { child.setString(view(value)); });
	});
}

void Json::setData(bool value) {
	onNode("Json::setData()", getNode(), [&](JsonNode &node) { node.setBool(value); });
}

void Json::setData(const char *value) {
	onNode("Json::setData()", getNode(), [&](JsonNode &node) { node.setString(value != nullptr ? value : ""); });
}

void Json::setData(const String &value) {
	onNode("Json::setData()", getNode(), [&](JsonNode &node) { node.setString(view(value)); });
}

namespace {

// The value of the named child read by get, or value without such a child.
template <class Type, class Get> Type childValue(JsonNode *node, const char *name, Type value, Get &&get) {
	JsonNode *child = node != nullptr ? node->child(name) : nullptr;
	return child != nullptr ? get(*child) : value;
}

// The values of the first size children read by get; the count.
template <class Type, class Get> uint32_t childValues(JsonNode *node, Type *values, uint32_t size, Get &&get) {
	if(node == nullptr || values == nullptr) return 0;
	uint32_t count = std::min(size, node->getNumChildren());
	for(uint32_t i = 0; i < count; i++) values[i] = get(*node->child(i));
	return count;
}

} // namespace

int32_t Json::getData(const char *name, int32_t value, uint32_t radix) const {
	return childValue(getNode(), name, value, [&](JsonNode &child) { return child.toInteger<int32_t>(radix); });
}

uint32_t Json::getData(const char *name, uint32_t value, uint32_t radix) const {
	return childValue(getNode(), name, value, [&](JsonNode &child) { return child.toInteger<uint32_t>(radix); });
}

uint64_t Json::getData(const char *name, uint64_t value, uint32_t radix) const {
	return childValue(getNode(), name, value, [&](JsonNode &child) { return child.toInteger<uint64_t>(radix); });
}

bool Json::getData(const char *name, bool value) const {
	return childValue(getNode(), name, value, [](JsonNode &child) { return child.toBool(); });
}

float32_t Json::getData(const char *name, float32_t value) const {
	return childValue(getNode(), name, value, [](JsonNode &child) { return static_cast<float32_t>(child.toFloat()); });
}

float64_t Json::getData(const char *name, float64_t value) const {
	return childValue(getNode(), name, value, [](JsonNode &child) { return child.toFloat(); });
}

String Json::getData(const char *name, const String &value) const {
	return onNode("Json::getData()", getNode(), String(), [&](JsonNode &node) {
		JsonNode *child = node.child(name);
		return child != nullptr ? child->toTextString() : value;
	});
}

uint32_t Json::getData(int32_t *values, uint32_t size, uint32_t radix) const {
	return childValues(getNode(), values, size, [&](JsonNode &child) { return child.toInteger<int32_t>(radix); });
}

uint32_t Json::getData(uint32_t *values, uint32_t size, uint32_t radix) const {
	return childValues(getNode(), values, size, [&](JsonNode &child) { return child.toInteger<uint32_t>(radix); });
}

uint32_t Json::getData(float32_t *values, uint32_t size) const {
	return childValues(getNode(), values, size, [](JsonNode &child) { return static_cast<float32_t>(child.toFloat()); });
}

uint32_t Json::getData(float64_t *values, uint32_t size) const {
	return childValues(getNode(), values, size, [](JsonNode &child) { return child.toFloat(); });
}

uint32_t Json::getData(String *values, uint32_t size) const {
	return onNode("Json::getData()", getNode(), 0u, [&](JsonNode &node) {
		return childValues(&node, values, size, [](JsonNode &child) { return child.toTextString(); });
	});
}

String Json::getData() const {
	return onNode("Json::getData()", getNode(), String(), [](JsonNode &node) { return node.toTextString(); });
}

bool Json::getDataBool() const {
	JsonNode *node = getNode();
	return node != nullptr && node->toBool();
}

int32_t Json::getDatai32(uint32_t radix) const {
	JsonNode *node = getNode();
	return node != nullptr ? node->toInteger<int32_t>(radix) : 0;
}

uint32_t Json::getDatau32(uint32_t radix) const {
	JsonNode *node = getNode();
	return node != nullptr ? node->toInteger<uint32_t>(radix) : 0;
}

uint64_t Json::getDatau64(uint32_t radix) const {
	JsonNode *node = getNode();
	return node != nullptr ? node->toInteger<uint64_t>(radix) : 0;
}

float32_t Json::getDataf32() const {
	JsonNode *node = getNode();
	return node != nullptr ? static_cast<float32_t>(node->toFloat()) : 0.0f;
}

float64_t Json::getDataf64() const {
	JsonNode *node = getNode();
	return node != nullptr ? node->toFloat() : 0.0;
}

String Json::getNumber() const {
	return onNode("Json::getNumber()", getNode(), String(), [](JsonNode &node) {
		return node.type == TypeNumber ? toString(node.numberText()) : String();
	});
}

String Json::getString() const {
	JsonNode *node = getNode();
	return node != nullptr && node->type == TypeString ? toString(node->value.view()) : String();
}

} // namespace Kalvoren
