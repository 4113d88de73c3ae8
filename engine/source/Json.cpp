#include <Kalvoren/Json.h>
#include <Kalvoren/Journal.h>
#include <Kalvoren/Stream.h>

#include "libraries/JsonLibrary.h"
#include "source/Document.h"
#include "source/MappedBlocks.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <span>
#include <unordered_map>


namespace Kalvoren {

using Document::guard;
using Document::Output;
using Document::toString;
using Document::view;

namespace {

constexpr uint32_t Maxu32 = String::Maxu32;
// No node: the parent of a root, the slot of a handle whose node is gone.
constexpr uint32_t None = Maxu32;

static_assert(Document::Input::Padding >= JsonLibrary::Padding);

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

// the tables of a document: large ones in huge pages, and unmapped when freed
template <class Type> using Table = std::vector<Type, MappedAllocator<Type>>;

// How a number is kept: parsed numbers by value, numbers that setData formatted as written.
enum Kind : uint8_t {
	Integer,
	Unsigned,
	Real,
	Written,
};

constexpr uint8_t FreeSlot = 0xff;

// A node of a document in 24 bytes. Texts (names, strings, written numbers) live in the
// document's text table, NUL-terminated, a name after its size; the children of a container are
// a range of the link table, which grows by moving to its end.
struct Slot {
	uint32_t parent;
	uint8_t type;
	uint8_t kind;
	uint16_t unused;
	uint32_t name;
	// children of a container, bytes of a text value
	uint32_t size;
	union {
		int64_t integer;
		uint64_t unsigned_integer;
		double real;
		uint32_t text;
		struct {
			uint32_t first;
			uint32_t capacity;
		} list;
	} value;
};
static_assert(sizeof(Slot) == 24);

} // namespace

class JsonNode;

// The nodes of one or more trees: a document, and the nodes taken out of it that handles still
// hold. Nodes are slots, which never move while the store lives; a handle refers to a node
// through a JsonNode made when a script first asks for it. The store lives while any such
// object refers to it, and so do its roots: a root without one is let go at once.
class JsonStore {
public:
	JsonStore() {
		// the empty text, after its size
		texts.assign(EmptyText + 1, '\0');
	}

	// The whole that the nodes of this store are parts of (SharedObject::whole): a token of its
	// own, which a compacted copy of the store keeps. Odd, so that it is never an object's address.
	const void *family = newFamily();
	static const void *newFamily() {
		static std::atomic<uintptr_t> families{0};
		return reinterpret_cast<const void *>((families.fetch_add(1, std::memory_order_relaxed) << 1) | 1);
	}
	JsonStore(const JsonStore &) = delete;
	JsonStore &operator=(const JsonStore &) = delete;

	void ref() noexcept { refs.fetch_add(1, std::memory_order_relaxed); }
	void unref() noexcept {
		if(refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
	}
	// Keeps the store while an operation runs, whatever handles go meanwhile.
	class Keep {
	public:
		explicit Keep(JsonStore &store) : store(store) { store.ref(); }
		~Keep() { store.unref(); }
		Keep(const Keep &) = delete;
		Keep &operator=(const Keep &) = delete;

	private:
		JsonStore &store;
	};

	Slot &at(uint32_t s) { return slots[s]; }
	const Slot &at(uint32_t s) const { return slots[s]; }
	uint8_t type(uint32_t s) const { return slots[s].type; }

	uint32_t newSlot(uint8_t type = Json::TypeUnknown);
	void freeSlot(uint32_t s) noexcept;

	// Texts
	std::string_view text(uint32_t offset, uint32_t size) const { return std::string_view(texts.data() + offset, size); }
	uint32_t nameSize(uint32_t s) const {
		uint32_t ret;
		std::memcpy(&ret, texts.data() + slots[s].name - sizeof(ret), sizeof(ret));
		return ret;
	}
	std::string_view name(uint32_t s) const { return text(slots[s].name, nameSize(s)); }
	std::string_view value(uint32_t s) const { return text(slots[s].value.text, slots[s].size); }
	void setName(uint32_t s, std::string_view name) {
		uint32_t offset = putText(name, true);
		dropName(s);
		slots[s].name = offset;
	}

	// Children
	uint32_t numChildren(uint32_t s) const { return isContainer(slots[s].type) ? slots[s].size : 0; }
	uint32_t child(uint32_t s, uint32_t index) const { return index < numChildren(s) ? links[slots[s].value.list.first + index] : None; }
	// The numChildren(s) children of a container with children, in order.
	const uint32_t *children(uint32_t s) const { return links.data() + slots[s].value.list.first; }
	uint32_t findChild(uint32_t s, std::string_view name) const;
	uint32_t indexOf(uint32_t parent, uint32_t child) const;
	uint32_t findPath(uint32_t s, std::string_view path) const;
	uint32_t parent(uint32_t s) const { return slots[s].parent; }
	uint32_t root(uint32_t s) const {
		while(slots[s].parent != None) s = slots[s].parent;
		return s;
	}
	bool isAncestor(uint32_t ancestor, uint32_t s) const {
		for(uint32_t up = slots[s].parent; up != None; up = slots[up].parent) {
			if(up == ancestor) return true;
		}
		return false;
	}
	std::string pathName(uint32_t s) const;
	// Room for count more children.
	void reserveChildren(uint32_t s, uint32_t count);
	void append(uint32_t parent, uint32_t child);
	// Takes child out of its parent; it becomes a root.
	void unlink(uint32_t child);

	// Lets a node's children go: those that handles hold become roots, the others are freed.
	void releaseChildren(uint32_t s) noexcept;
	// Frees a root and its subtree, but (with keep_held) the nodes that handles hold, which
	// become roots. Takes no memory: children are taken off the end of their lists.
	void freeTree(uint32_t s, bool keep_held = true) noexcept;
	// Copies of the nodes of roots and their subtrees in another store, as roots (the copy of
	// roots[i] in made[i], where made is given). With move, the node objects of the copied nodes
	// follow to their copies, and the originals are to be freed (freeTree without keep_held).
	// All the memory is taken first: a failure changes nothing.
	void copyTrees(std::span<const uint32_t> roots, JsonStore &to, bool move, uint32_t *made = nullptr);
	uint32_t copyTree(uint32_t s, JsonStore &to, bool move) {
		uint32_t ret = None;
		copyTrees({&s, 1}, to, move, &ret);
		return ret;
	}

	// When most of the tables are garbage, moves every root together to a new store, which holds
	// only what lives; this one goes once no operation keeps it. Ends an operation: the nodes'
	// stores may have changed.
	void compactIfSparse() noexcept;

	// Values; a scalar drops the children.
	void setScalar(uint32_t s, uint8_t type) noexcept;
	void setText(uint32_t s, uint8_t type, uint8_t kind, std::string_view text);
	void setContainer(uint32_t s, uint8_t type) {
		if(!isContainer(slots[s].type)) setScalar(s, type);
		slots[s].type = type;
	}
	// Gives a node without type or null children; scalars have none.
	bool takesChildren(uint32_t s) {
		if(slots[s].type == Json::TypeUnknown || slots[s].type == Json::TypeNull) setContainer(s, Json::TypeObject);
		return isContainer(slots[s].type);
	}

	// Parsed documents: the room a DOM tree needs, and the next value the parser gives and its
	// subtree as a new root.
	void reserve(size_t nodes, size_t text_bytes);
	uint32_t build(const JsonLibrary &json);
	// Gives s the value and children of the root from (which is freed); s keeps its name and place.
	void adopt(uint32_t s, uint32_t from);

	JsonNode *proxy(uint32_t s) const {
		auto found = proxies.find(s);
		return found != proxies.end() ? found->second : nullptr;
	}

	std::unordered_map<uint32_t, JsonNode *> proxies;

private:
	~JsonStore() = default;

	// Offset 4: the empty text, with the size 0 before it.
	static constexpr uint32_t EmptyText = 4;
	// The offset of a copy of text; with sized, its size is written before it.
	uint32_t putText(std::string_view text, bool sized = false);
	void dropText(uint32_t offset, uint32_t size) noexcept {
		if(size != 0) text_garbage += size + 1;
	}
	void dropName(uint32_t s) noexcept {
		uint32_t size = nameSize(s);
		if(size != 0) text_garbage += size + 1 + sizeof(size);
	}
	void fill(uint32_t s, const JsonItem &value, const JsonLibrary &json);
	// Nodes and text bytes of subtrees.
	std::pair<size_t, size_t> measure(std::span<const uint32_t> roots) const;
	// Room for more node objects, grown as the tables grow.
	void reserveProxies(size_t more);
	// True when the node's handles would keep it: the handles beyond the parent's own.
	bool isHeld(uint32_t s) const;
	// A held child leaves its parent without being freed.
	void keepAsRoot(uint32_t s);

	Table<Slot> slots;
	Table<uint32_t> links;
	Table<char> texts;
	uint32_t free_slots = None;
	size_t live = 0;
	size_t link_garbage = 0;
	size_t text_garbage = 0;
	std::atomic<uint32_t> refs{0};
};

// What a handle refers to: a node of a store. Made when a script first asks for the node, kept
// while the node is in a tree (the parent's count) or a handle holds it.
class JsonNode final : public SharedObject {
public:
	JsonNode(JsonStore &store, uint32_t slot) : store(&store), slot(slot), family(store.family) { store.ref(); }
	~JsonNode() override { leaveStore(); }

	// the store's whole, followed as the node moves to another store; a node that left its store
	// keeps the last
	const void *whole() const override { return family.load(std::memory_order_relaxed); }

	// The last owner is gone or destroyPtr: the node leaves its parent and lets its children go.
	void release() override;

	// The handle of a node, made on first use; with a parent, the node object counts it as an owner.
	static Json handle(JsonStore &store, uint32_t slot);
	static Json none() { return Json(static_cast<JsonNode *>(nullptr)); }
	// A new node without parent, or the last child of parent when it takes children; an empty
	// handle without memory.
	static Json make(JsonStore *store, uint32_t parent, std::string_view name, uint32_t type) noexcept;
	static Json make(const Json *parent, std::string_view name, uint32_t type) noexcept {
		JsonNode *node = parent != nullptr ? parent->getNode() : nullptr;
		return node != nullptr && node->store != nullptr ? make(node->store, node->slot, name, type) : make(nullptr, None, name, type);
	}
	static JsonNode *of(const Json &json) { return json.getNode(); }

	// The node no longer refers to a slot (it was freed or its store goes).
	void leaveStore() noexcept {
		if(store == nullptr) return;
		JsonStore *old = store;
		old->proxies.erase(slot);
		store = nullptr;
		slot = None;
		old->unref();
	}
	// Gives up the parent's count; the node may be gone afterwards.
	static void dropHold(JsonNode *node) noexcept {
		Json taken = std::move(node->hold);
	}
	// The parent's count, while the node is in a tree.
	void takeHold() {
		if(hold.getInternalPtr() == nullptr) hold = Json(this);
	}
	// The node's owners, the parent's count included.
	uint32_t countOwners() const { return hold.getCountPtr(); }

	// Reads a document into this node; false with the reason in the log, and the node unchanged.
	bool read(const char *function, Document::Input &input);

	JsonStore *store;
	uint32_t slot;
	std::atomic<const void *> family;

private:
	Json hold{static_cast<JsonNode *>(nullptr)};
};

/*
 * Store
 */

uint32_t JsonStore::newSlot(uint8_t type) {
	uint32_t s = free_slots;
	if(s != None) {
		free_slots = slots[s].parent;
	} else {
		if(slots.size() >= None) throw std::length_error("a document of 4 G nodes");
		s = static_cast<uint32_t>(slots.size());
		slots.emplace_back();
	}
	Slot &slot = slots[s];
	slot = Slot();
	slot.parent = None;
	slot.type = type;
	slot.name = EmptyText;
	live++;
	return s;
}

void JsonStore::freeSlot(uint32_t s) noexcept {
	Slot &slot = slots[s];
	dropName(s);
	if(isContainer(slot.type)) link_garbage += slot.value.list.capacity;
	else if(slot.type == Json::TypeString || (slot.type == Json::TypeNumber && slot.kind == Written)) dropText(slot.value.text, slot.size);
	slot.type = FreeSlot;
	slot.parent = free_slots;
	free_slots = s;
	live--;
	if(JsonNode *node = proxy(s)) {
		node->leaveStore();
		JsonNode::dropHold(node);
	}
}

uint32_t JsonStore::putText(std::string_view text, bool sized) {
	if(text.empty()) return EmptyText;
	if(text.data() >= texts.data() && text.data() < texts.data() + texts.size()) {
		// a text of this table, which may move as it grows
		std::string copy(text);
		return putText(copy, sized);
	}
	if(texts.size() + text.size() + 1 + sizeof(uint32_t) >= Maxu32) throw std::length_error("a document of 4 GB of text");
	if(sized) {
		uint32_t size = static_cast<uint32_t>(text.size());
		const char *bytes = reinterpret_cast<const char *>(&size);
		texts.insert(texts.end(), bytes, bytes + sizeof(size));
	}
	uint32_t ret = static_cast<uint32_t>(texts.size());
	texts.insert(texts.end(), text.begin(), text.end());
	texts.push_back('\0');
	return ret;
}

uint32_t JsonStore::findChild(uint32_t s, std::string_view name) const {
	uint32_t count = numChildren(s);
	for(uint32_t i = 0; i < count; i++) {
		if(this->name(child(s, i)) == name) return i;
	}
	return Maxu32;
}

uint32_t JsonStore::indexOf(uint32_t parent, uint32_t s) const {
	uint32_t count = numChildren(parent);
	for(uint32_t i = 0; i < count; i++) {
		if(child(parent, i) == s) return i;
	}
	return Maxu32;
}

uint32_t JsonStore::findPath(uint32_t s, std::string_view path) const { return Document::findPath(*this, s, path, None); }

std::string JsonStore::pathName(uint32_t s) const {
	std::vector<uint32_t> chain;
	for(uint32_t node = s; slots[node].parent != None; node = slots[node].parent) chain.push_back(node);
	if(chain.empty()) return "/";
	std::string ret;
	for(auto it = chain.rbegin(); it != chain.rend(); ++it) {
		uint32_t node = *it, parent = slots[node].parent;
		uint32_t index = indexOf(parent, node);
		ret += '/';
		// by name where the name finds this node, else by index
		std::string_view node_name = name(node);
		if(!node_name.empty() && findChild(parent, node_name) == index) ret += node_name;
		else ret += std::to_string(index);
	}
	return ret;
}

void JsonStore::reserveChildren(uint32_t s, uint32_t count) {
	Slot &slot = slots[s];
	if(count <= slot.value.list.capacity - slot.size) return;
	// a list filled at once (a parsed or copied node) takes its size, a growing one doubles
	uint64_t capacity = slot.value.list.capacity == 0 ? count : std::max<uint64_t>({uint64_t(slot.size) + count, uint64_t(slot.value.list.capacity) * 2, 4});
	if(links.size() + capacity >= None) throw std::length_error("a document of 4 G links");
	uint32_t first = static_cast<uint32_t>(links.size());
	links.resize(links.size() + capacity);
	Slot &moved = slots[s];
	std::copy_n(links.begin() + moved.value.list.first, moved.size, links.begin() + first);
	link_garbage += moved.value.list.capacity;
	moved.value.list.first = first;
	moved.value.list.capacity = static_cast<uint32_t>(capacity);
}

void JsonStore::append(uint32_t parent, uint32_t s) {
	reserveChildren(parent, 1);
	Slot &slot = slots[parent];
	links[slot.value.list.first + slot.size++] = s;
	slots[s].parent = parent;
}

void JsonStore::unlink(uint32_t s) {
	uint32_t parent = slots[s].parent;
	if(parent == None) return;
	Slot &slot = slots[parent];
	uint32_t *first = links.data() + slot.value.list.first;
	uint32_t *end = first + slot.size;
	std::copy(std::find(first, end, s) + 1, end, std::find(first, end, s));
	slot.size--;
	slots[s].parent = None;
}

bool JsonStore::isHeld(uint32_t s) const {
	JsonNode *node = proxy(s);
	return node != nullptr && node->countOwners() > 1;
}

void JsonStore::keepAsRoot(uint32_t s) {
	slots[s].parent = None;
	JsonNode::dropHold(proxy(s));
}

void JsonStore::releaseChildren(uint32_t s) noexcept {
	while(numChildren(s) != 0) {
		uint32_t c = child(s, numChildren(s) - 1);
		slots[s].size--;
		if(isHeld(c)) keepAsRoot(c);
		else {
			slots[c].parent = None;
			freeTree(c);
		}
	}
}

void JsonStore::freeTree(uint32_t s, bool keep_held) noexcept {
	uint32_t node = s;
	for(;;) {
		if(numChildren(node) != 0) {
			uint32_t c = child(node, numChildren(node) - 1);
			slots[node].size--;
			if(keep_held && isHeld(c)) keepAsRoot(c);
			else node = c;
			continue;
		}
		uint32_t parent = slots[node].parent;
		freeSlot(node);
		if(node == s) return;
		node = parent;
	}
}

std::pair<size_t, size_t> JsonStore::measure(std::span<const uint32_t> roots) const {
	size_t nodes = 0, bytes = 0;
	std::vector<uint32_t> stack(roots.begin(), roots.end());
	while(!stack.empty()) {
		uint32_t node = stack.back();
		stack.pop_back();
		const Slot &slot = slots[node];
		nodes++;
		bytes += nameSize(node) + 1 + sizeof(uint32_t);
		if(!isContainer(slot.type)) bytes += slot.size + 1;
		for(uint32_t i = 0; i < numChildren(node); i++) stack.push_back(child(node, i));
	}
	return {nodes, bytes};
}

void JsonStore::reserveProxies(size_t more) {
	size_t need = proxies.size() + more;
	if(static_cast<double>(need) > static_cast<double>(proxies.bucket_count()) * proxies.max_load_factor()) proxies.reserve(std::max(need, proxies.size() * 2));
}

void JsonStore::copyTrees(std::span<const uint32_t> roots, JsonStore &to, bool move, uint32_t *made) {
	auto [nodes, bytes] = measure(roots);
	to.reserve(nodes, bytes);
	// the node objects that follow are those of the copied nodes, not the whole store's
	if(move) to.reserveProxies(std::min(proxies.size(), nodes));
	std::vector<std::pair<uint32_t, uint32_t>> stack;
	stack.reserve(nodes);
	auto copy = [&](uint32_t from) {
		uint32_t ret = to.newSlot();
		const Slot &source = slots[from];
		Slot &slot = to.slots[ret];
		slot.type = source.type;
		slot.kind = source.kind;
		slot.value = source.value;
		if(isContainer(source.type)) slot.value.list = {0, 0};
		else if(source.type == Json::TypeString || (source.type == Json::TypeNumber && source.kind == Written)) {
			slot.size = source.size;
			slot.value.text = to.putText(value(from));
		}
		to.setName(ret, name(from));
		if(move && proxies.count(from) != 0) {
			auto moved = proxies.extract(from);
			JsonNode *node = moved.mapped();
			moved.key() = ret;
			to.proxies.insert(std::move(moved));
			to.ref();
			node->store = &to;
			node->slot = ret;
			node->family.store(to.family, std::memory_order_relaxed);
			unref();
		}
		return ret;
	};
	for(size_t r = 0; r < roots.size(); r++) {
		uint32_t top = copy(roots[r]);
		if(made != nullptr) made[r] = top;
		stack.emplace_back(roots[r], top);
		while(!stack.empty()) {
			auto [source, target] = stack.back();
			stack.pop_back();
			uint32_t count = numChildren(source);
			to.reserveChildren(target, count);
			for(uint32_t i = 0; i < count; i++) {
				uint32_t c = child(source, i);
				uint32_t copied = copy(c);
				to.append(target, copied);
				stack.emplace_back(c, copied);
			}
		}
	}
}

void JsonStore::compactIfSparse() noexcept {
	constexpr size_t Small = 4096;
	bool sparse = (slots.size() >= Small && live * 4 < slots.size()) || (link_garbage >= Small && link_garbage * 2 > links.size()) ||
		(text_garbage >= Small * 16 && text_garbage * 2 > texts.size());
	if(!sparse) return;
	Keep keep(*this);
	// one store for all the roots: a root that a handle keeps costs its own nodes, and the
	// copy takes time in proportion to what lives
	try {
		std::vector<uint32_t> roots;
		for(uint32_t s = 0; s < slots.size(); s++) {
			if(slots[s].type != FreeSlot && slots[s].parent == None) roots.push_back(s);
		}
		JsonStore *to = new JsonStore();
		to->family = family;
		Keep keep_to(*to);
		copyTrees(roots, *to, true);
		for(uint32_t s : roots) freeTree(s, false);
	} catch(const std::exception &) {
		// no room for the copy: the garbage stays
	}
}

void JsonStore::setScalar(uint32_t s, uint8_t type) noexcept {
	releaseChildren(s);
	Slot &slot = slots[s];
	if(isContainer(slot.type)) link_garbage += slot.value.list.capacity;
	else if(slot.type == Json::TypeString || (slot.type == Json::TypeNumber && slot.kind == Written)) dropText(slot.value.text, slot.size);
	slot.type = type;
	slot.kind = Integer;
	slot.size = 0;
	slot.value.integer = 0;
}

void JsonStore::setText(uint32_t s, uint8_t type, uint8_t kind, std::string_view text) {
	uint32_t offset = putText(text);
	setScalar(s, type);
	Slot &slot = slots[s];
	slot.kind = kind;
	slot.size = static_cast<uint32_t>(text.size());
	slot.value.text = offset;
}

/*
 * Reading
 */

void JsonStore::reserve(size_t nodes, size_t text_bytes) {
	Document::reserveMore(slots, nodes);
	Document::reserveMore(links, nodes);
	Document::reserveMore(texts, text_bytes);
}

uint32_t JsonStore::build(const JsonLibrary &json) {
	JsonItem value;
	json.next(value);
	uint32_t s = newSlot();
	setName(s, std::string_view(value.name, value.name_size));
	fill(s, value, json);
	return s;
}

void JsonStore::fill(uint32_t s, const JsonItem &value, const JsonLibrary &json) {
	switch(value.type) {
		case JsonItem::Object:
		case JsonItem::Array: {
			slots[s].type = value.type == JsonItem::Object ? Json::TypeObject : Json::TypeArray;
			reserveChildren(s, static_cast<uint32_t>(value.size));
			for(size_t i = 0; i < value.size; i++) append(s, build(json));
			break;
		}
		case JsonItem::Integer:
			slots[s].type = Json::TypeNumber;
			slots[s].value.integer = value.integer;
			break;
		case JsonItem::Unsigned:
			slots[s].type = Json::TypeNumber;
			slots[s].kind = Unsigned;
			slots[s].value.unsigned_integer = value.unsigned_integer;
			break;
		case JsonItem::Real:
			slots[s].type = Json::TypeNumber;
			slots[s].kind = Real;
			slots[s].value.real = value.real;
			break;
		case JsonItem::String: setText(s, Json::TypeString, Integer, std::string_view(value.text, value.size)); break;
		case JsonItem::Bool:
			slots[s].type = Json::TypeBool;
			slots[s].value.integer = value.boolean;
			break;
		case JsonItem::Null: slots[s].type = Json::TypeNull; break;
	}
}

void JsonStore::adopt(uint32_t s, uint32_t from) {
	setScalar(s, Json::TypeUnknown);
	Slot &slot = slots[s];
	const Slot &source = slots[from];
	slot.type = source.type;
	slot.kind = source.kind;
	slot.size = source.size;
	slot.value = source.value;
	uint32_t count = numChildren(s);
	for(uint32_t i = 0; i < count; i++) slots[child(s, i)].parent = s;
	// the texts and the list are the node's now
	Slot &old = slots[from];
	old.type = Json::TypeUnknown;
	old.size = 0;
	freeSlot(from);
}

bool JsonNode::read(const char *function, Document::Input &input) {
	const JsonLibrary *json = library<JsonLibrary>(function);
	if(json == nullptr) return false;
	struct Release {
		const JsonLibrary &json;
		~Release() { json.release(); }
	} release{*json};
	JsonSizes sizes;
	const char *error = json->parse(input.data(), input.size(), Json::MaxDepth, sizes);
	// the parser's document holds everything the tree takes from the text
	input.release();
	if(error != nullptr) {
		Log::printf(Log::Error, "%s: %s\n", function, error);
		return false;
	}
	JsonStore &nodes = *store;
	JsonStore::Keep keep(nodes);
	// with the room taken first, building takes no memory and can't fail half-way; a name keeps
	// its size and a NUL with it, a string a NUL
	nodes.reserve(sizes.values, sizes.name_bytes + sizes.names * (1 + sizeof(uint32_t)) + sizes.string_bytes + sizes.strings);
	nodes.adopt(slot, nodes.build(*json));
	return true;
}

/*
 * Writing
 */

namespace {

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

} // namespace

namespace {

// Text written into memory that a caller's room gives (see Json::TextRoom).
class RoomOutput final : public Output {
public:
	RoomOutput(Json::TextRoom room, void *context) : room(room), context(context) {}

	// Asks for the first block, for a text of at most size bytes.
	bool reserve(size_t size, bool ascii_text) {
		ascii = ascii_text;
		return grow(std::min(size, Document::MaxReservedOutput));
	}
	size_t size() const { return used; }

private:
	bool write(const char *data, size_t size) override {
		if(size > capacity - used && !grow(std::max(capacity * 2, used + size))) return false;
		std::memcpy(block + used, data, size);
		used += size;
		return true;
	}
	bool grow(size_t size) {
		char *bigger = room(context, size, used, ascii);
		if(bigger == nullptr) return false;
		block = bigger;
		capacity = size;
		return true;
	}

	Json::TextRoom room;
	void *context;
	char *block = nullptr;
	size_t used = 0;
	size_t capacity = 0;
	bool ascii = true;
};

} // namespace

// A node of a store read as a value.
class JsonValue {
public:
	JsonValue(const JsonStore &store, uint32_t s) : store(store), s(s), slot(store.at(s)) {}

	// Room for the digits of a number kept by value: a 64-bit integer, or the shortest double and ".0".
	using Digits = char[40];

	// The text of a number, its digits written to digits where it is kept by value.
	std::string_view numberText(Digits &digits) const {
		std::to_chars_result result;
		switch(slot.kind) {
			case Integer: result = std::to_chars(digits, digits + sizeof(digits), slot.value.integer); break;
			case Unsigned: result = std::to_chars(digits, digits + sizeof(digits), slot.value.unsigned_integer); break;
			case Real: {
				result = std::to_chars(digits, digits + sizeof(digits), slot.value.real);
				// a whole double stays a double when it is read again
				std::string_view text(digits, static_cast<size_t>(result.ptr - digits));
				if(text.find_first_of(".e") == std::string_view::npos) *result.ptr++ = '.', *result.ptr++ = '0';
				break;
			}
			default: {
				// a reader takes "-0" for the integer 0: the negative zero that setData wrote stays one
				std::string_view text = store.value(s);
				return text == "-0" ? "-0.0" : text;
			}
		}
		return std::string_view(digits, static_cast<size_t>(result.ptr - digits));
	}
	std::string numberText() const {
		Digits digits;
		return std::string(numberText(digits));
	}

	// The text of a value that is not a container (see getData), a number's digits written to digits.
	std::string_view scalarText(Digits &digits) const {
		switch(slot.type) {
			case Json::TypeNull: return "null";
			case Json::TypeBool: return slot.value.integer != 0 ? "true" : "false";
			case Json::TypeNumber: return numberText(digits);
			case Json::TypeString: return store.value(s);
			default: return {};
		}
	}

	double toFloat() const {
		switch(slot.type) {
			case Json::TypeBool: return slot.value.integer != 0 ? 1.0 : 0.0;
			case Json::TypeString: return Document::parseFloat(store.value(s));
			case Json::TypeNumber:
				switch(slot.kind) {
					case Integer: return static_cast<double>(slot.value.integer);
					case Unsigned: return static_cast<double>(slot.value.unsigned_integer);
					case Real: return slot.value.real;
					default: return Document::parseFloat(store.value(s));
				}
			default: return 0.0;
		}
	}

	template <class Type> Type toInteger(uint32_t radix) const {
		switch(slot.type) {
			case Json::TypeBool: return slot.value.integer != 0 ? 1 : 0;
			case Json::TypeString: return Document::parseInteger<Type>(store.value(s), radix);
			case Json::TypeNumber:
				switch(slot.kind) {
					case Integer: return clampInteger<Type>(slot.value.integer);
					case Unsigned: return clampInteger<Type>(slot.value.unsigned_integer);
					case Real: return Document::saturate<Type>(slot.value.real);
					default: return Document::parseInteger<Type>(store.value(s), 10);
				}
			default: return 0;
		}
	}

	bool toBool() const {
		if(slot.type == Json::TypeString) return Document::parseBool(store.value(s));
		return (slot.type == Json::TypeBool || slot.type == Json::TypeNumber) && toFloat() != 0.0;
	}

	void writeScalar(Output &output) const {
		switch(slot.type) {
			case Json::TypeBool: output.put(slot.value.integer != 0 ? "true" : "false"); break;
			case Json::TypeNumber: {
				Digits digits;
				output.put(numberText(digits));
				break;
			}
			case Json::TypeString: writeString(output, store.value(s)); break;
			case Json::TypeObject: output.put("{}"); break;
			case Json::TypeArray: output.put("[]"); break;
			default: output.put("null"); break;
		}
	}

	void write(Output &output, bool compact) const {
		struct Frame {
			uint32_t node;
			uint32_t next;
		};
		std::vector<Frame> stack;
		auto open = [&](uint32_t node) {
			if(store.numChildren(node) == 0) return JsonValue(store, node).writeScalar(output);
			output.put(store.type(node) == Json::TypeObject ? '{' : '[');
			stack.push_back({node, 0});
		};
		open(s);
		while(!stack.empty()) {
			Frame &frame = stack.back();
			uint32_t node = frame.node;
			if(frame.next == store.numChildren(node)) {
				stack.pop_back();
				if(!compact) output.indent(static_cast<uint32_t>(stack.size()));
				output.put(store.type(node) == Json::TypeObject ? '}' : ']');
				continue;
			}
			uint32_t child = store.child(node, frame.next);
			if(frame.next++ != 0) output.put(',');
			if(!compact) output.indent(static_cast<uint32_t>(stack.size()));
			if(store.type(node) == Json::TypeObject) {
				writeString(output, store.name(child));
				output.put(compact ? ":" : ": ");
			}
			open(child);
		}
		if(!compact) output.put('\n');
	}

	// Whether the text reads back, its values nested at most Json::MaxDepth levels deep (this node
	// the first, a value inside it the second); false with a line in the log.
	bool writable(const char *function) const {
		// the children left of each open container with children: as many as the levels above them
		std::vector<std::pair<const uint32_t *, const uint32_t *>> stack;
		auto open = [&](uint32_t node) {
			uint32_t count = store.numChildren(node);
			if(count == 0) return true;
			if(stack.size() + 1 == Json::MaxDepth) return false;
			const uint32_t *first = store.children(node);
			stack.emplace_back(first, first + count);
			return true;
		};
		bool fits = open(s);
		while(fits && !stack.empty()) {
			auto &[next, end] = stack.back();
			if(next == end) stack.pop_back();
			else fits = open(*next++);
		}
		if(!fits) {
			Log::printf(Log::Error, "%s: values nested %u levels deep, past Json::MaxDepth (%u), so the document would not load back\n", function,
						Json::MaxDepth + 1, Json::MaxDepth);
		}
		return fits;
	}

	// At least the bytes of the compact text of this node.
	size_t textBound() const {
		size_t ret = 0;
		std::vector<uint32_t> stack{s};
		while(!stack.empty()) {
			uint32_t node = stack.back();
			stack.pop_back();
			const Slot &item = store.at(node);
			// every byte of a text may become a six-byte escape; quotes, colon and comma
			ret += size_t(store.nameSize(node)) * 6 + 4;
			if(item.type == Json::TypeString) ret += size_t(item.size) * 6 + 2;
			else if(item.type == Json::TypeNumber) ret += item.kind == Written ? item.size + 2 : 32;
			else ret += 5;
			for(uint32_t i = 0; i < store.numChildren(node); i++) stack.push_back(store.child(node, i));
		}
		return ret;
	}

	// The value as text (see getData); toTextString as the engine's string.
	std::string toText() const {
		if(isContainer(slot.type)) {
			Document::MemoryOutput output(textBound());
			write(output, true);
			output.finish();
			return std::string(output.text());
		}
		Digits digits;
		return std::string(scalarText(digits));
	}

	String toTextString() const {
		if(!isContainer(slot.type)) return toString(toText());
		Document::MemoryOutput output(textBound());
		write(output, true);
		output.finish();
		// the text of a container is ASCII without NUL bytes
		std::string_view text = output.text();
		return String(text.data(), static_cast<uint32_t>(std::min<size_t>(text.size(), Maxu32 - 1)));
	}

	// The value as text (see getData) written into output, which is first given room for it.
	bool writeText(RoomOutput &output) const {
		if(isContainer(slot.type)) {
			if(!output.reserve(textBound(), true)) return false;
			write(output, true);
			return output.finish();
		}
		Digits digits;
		std::string_view text = scalarText(digits);
		if(text.empty()) return true;
		bool ascii = std::none_of(text.begin(), text.end(), [](char c) { return static_cast<uint8_t>(c) >= 0x80; });
		if(!output.reserve(text.size(), ascii)) return false;
		output.put(text);
		return output.finish();
	}

private:
	const JsonStore &store;
	uint32_t s;
	const Slot &slot;
};

/*
 * Node objects
 */

Json JsonNode::handle(JsonStore &store, uint32_t slot) {
	if(slot == None) return none();
	if(JsonNode *node = store.proxy(slot)) return Json(node);
	JsonNode *node = new JsonNode(store, slot);
	Json ret(node);
	store.proxies.emplace(slot, node);
	if(store.at(slot).parent != None) node->takeHold();
	return ret;
}

Json JsonNode::make(JsonStore *parent_store, uint32_t parent, std::string_view name, uint32_t type) noexcept {
	return guard("Json::Json()", none(), [&] {
		uint8_t known = static_cast<uint8_t>(type < Json::NumTypes ? type : Json::TypeUnknown);
		if(parent_store != nullptr && parent_store->takesChildren(parent)) {
			JsonStore &store = *parent_store;
			JsonStore::Keep keep(store);
			store.reserveChildren(parent, 1);
			uint32_t s = store.newSlot(known);
			store.setName(s, name);
			store.append(parent, s);
			return handle(store, s);
		}
		JsonStore *store = new JsonStore();
		JsonStore::Keep keep(*store);
		uint32_t s = store->newSlot(known);
		store->setName(s, name);
		return handle(*store, s);
	});
}

void JsonNode::release() {
	JsonStore *nodes = store;
	if(nodes == nullptr) return;
	JsonStore::Keep keep(*nodes);
	nodes->unlink(slot);
	nodes->freeTree(slot);
	nodes->compactIfSparse();
}

/*
 * Json
 */

namespace {

// A call on the node of a valid handle, its store kept meanwhile; failure for an empty or invalid
// handle, or without memory.
template <class Result, class Call> Result onNode(const char *function, JsonNode *node, Result failure, Call &&call) noexcept {
	if(node == nullptr || node->store == nullptr) return failure;
	JsonStore::Keep keep(*node->store);
	return guard(function, failure, [&] { return call(*node->store, node->slot); });
}
template <class Call> void onNode(const char *function, JsonNode *node, Call &&call) noexcept {
	onNode(function, node, 0, [&](JsonStore &store, uint32_t s) {
		call(store, s);
		return 0;
	});
}
// An edit that may free nodes: the store is compacted afterwards when most of it is garbage.
template <class Call> void onEdit(const char *function, JsonNode *node, Call &&call) noexcept {
	onNode(function, node, [&](JsonStore &store, uint32_t s) {
		call(store, s);
		store.compactIfSparse();
	});
}

} // namespace

Json::Json(JsonNode *node) noexcept : HandleBase(node) {}

JsonNode *Json::getNode() const { return get<JsonNode>(); }

Json::Json() : HandleBase(JsonNode::make(nullptr, {}, TypeUnknown)) {}
Json::Json(Type type) : HandleBase(JsonNode::make(nullptr, {}, type)) {}
Json::Json(const char *name, Type type) : HandleBase(JsonNode::make(nullptr, name != nullptr ? name : "", type)) {}
Json::Json(const String &name, Type type) : HandleBase(JsonNode::make(nullptr, view(name), type)) {}
Json::Json(Json *parent, const char *name, Type type) : HandleBase(JsonNode::make(parent, name != nullptr ? name : "", type)) {}
Json::Json(Json *parent, const String &name, Type type) : HandleBase(JsonNode::make(parent, view(name), type)) {}

Json Json::clonePtr() const {
	return onNode("Json::clonePtr()", getNode(), JsonNode::none(), [](JsonStore &store, uint32_t s) {
		JsonStore *copy = new JsonStore();
		JsonStore::Keep keep(*copy);
		return JsonNode::handle(*copy, store.copyTree(s, *copy, false));
	});
}

void Json::clear() {
	onEdit("Json::clear()", getNode(), [](JsonStore &store, uint32_t s) { store.setScalar(s, TypeUnknown); });
}

namespace {

// Reads text into a node; the store is compacted afterwards when the old content was most of it.
template <class Read> bool readInto(const char *function, JsonNode *node, Read &&read) {
	return onNode(function, node, false, [&](JsonStore &store, uint32_t) {
		Document::Input input;
		bool ret = read(input) && node->read(function, input);
		store.compactIfSparse();
		return ret;
	});
}

} // namespace

bool Json::create(const char *str, size_t size, bool owner) {
	Journal::record("Json::create(%zu, %u)", size, owner);
	if(str == nullptr) return false;
	if(size == 0) size = std::strlen(str);
	return readInto("Json::create()", getNode(), [&](Document::Input &input) { return input.refer("Json::create()", str, size); });
}

bool Json::create(const String &str, size_t size, bool owner) {
	Journal::record("Json::create(%zu, %u)", size, owner);
	if(size == 0 || size > str.size()) size = str.size();
	return readInto("Json::create()", getNode(), [&](Document::Input &input) { return input.refer("Json::create()", str.get(), size); });
}

bool Json::load(const char *name) {
	return readInto("Json::load()", getNode(), [&](Document::Input &input) { return input.readFile("Json::load()", name); });
}

bool Json::load(const String &name) { return load(name.get()); }

bool Json::load(Stream &stream) {
	return readInto("Json::load()", getNode(), [&](Document::Input &input) { return input.readStream("Json::load()", stream); });
}

bool Json::save(const char *name, bool compact) const {
	return onNode("Json::save()", getNode(), false, [&](JsonStore &store, uint32_t s) {
		JsonValue value(store, s);
		if(!value.writable("Json::save()")) return false;
		Document::FileOutput output("Json::save()", name);
		if(!output.isOpened()) return false;
		value.write(output, compact);
		return output.commit();
	});
}

bool Json::save(const String &name, bool compact) const { return save(name.get(), compact); }

bool Json::save(Stream &stream, bool compact) const {
	return onNode("Json::save()", getNode(), false, [&](JsonStore &store, uint32_t s) {
		JsonValue value(store, s);
		if(!value.writable("Json::save()")) return false;
		Document::StreamOutput output(stream);
		value.write(output, compact);
		return output.finish();
	});
}

Json Json::getRoot() const {
	return onNode("Json::getRoot()", getNode(), JsonNode::none(), [](JsonStore &store, uint32_t s) { return JsonNode::handle(store, store.root(s)); });
}

uint32_t Json::setParent(Json &parent, bool check) {
	JsonNode *node = getNode();
	if(node == nullptr || node->store == nullptr) return Maxu32;
	if(parent.getNode() == nullptr) {
		Json self(node);
		onEdit("Json::setParent()", node, [&](JsonStore &store, uint32_t s) {
			if(store.at(s).parent == None) return;
			store.unlink(s);
			JsonNode::dropHold(node);
		});
		return Maxu32;
	}
	return parent.addChild(*this, check);
}

Json Json::getParent() const {
	return onNode("Json::getParent()", getNode(), JsonNode::none(), [](JsonStore &store, uint32_t s) { return JsonNode::handle(store, store.at(s).parent); });
}

Json Json::addChild(const char *name, Type type, bool check) {
	return onNode("Json::addChild()", getNode(), JsonNode::none(), [&](JsonStore &store, uint32_t s) {
		if(name == nullptr) name = "";
		if(check) {
			uint32_t index = store.findChild(s, name);
			if(index != Maxu32) return JsonNode::handle(store, store.child(s, index));
		}
		if(!store.takesChildren(s)) return JsonNode::none();
		return JsonNode::make(&store, s, name, type);
	});
}

uint32_t Json::addChild(Json &child, bool check) {
	JsonNode *node = child.getNode();
	JsonNode *self = getNode();
	if(node == nullptr || node == self) return Maxu32;
	// the child stays while it moves, whatever handle the script drops meanwhile
	Json keep_child(node);
	uint32_t ret = Maxu32;
	onEdit("Json::addChild()", self, [&](JsonStore &store, uint32_t s) {
		if(!store.takesChildren(s)) return;
		JsonStore &from = *node->store;
		JsonStore::Keep keep(from);
		uint32_t c = node->slot;
		if(&from == &store) {
			if(from.numChildren(c) != 0 && store.isAncestor(c, s)) return;
			if(store.at(c).parent == s && check) {
				ret = store.indexOf(s, c);
				return;
			}
			store.reserveChildren(s, 1);
			store.unlink(c);
			store.append(s, c);
		} else {
			// another document: the subtree moves here, its node objects with it
			store.reserveChildren(s, 1);
			uint32_t made = from.copyTree(c, store, true);
			from.unlink(c);
			from.freeTree(c, false);
			store.append(s, made);
			from.compactIfSparse();
		}
		node->takeHold();
		ret = store.numChildren(s) - 1;
	});
	return ret;
}

bool Json::removeChild(Json &child) {
	JsonNode *node = child.getNode();
	bool ret = false;
	onEdit("Json::removeChild()", getNode(), [&](JsonStore &store, uint32_t s) {
		if(node == nullptr || node->store != &store || store.at(node->slot).parent != s) return;
		Json keep_child(node);
		store.unlink(node->slot);
		JsonNode::dropHold(node);
		ret = true;
	});
	return ret;
}

void Json::releaseChildren() {
	onEdit("Json::releaseChildren()", getNode(), [](JsonStore &store, uint32_t s) { store.releaseChildren(s); });
}

uint32_t Json::findChild(const char *name) const {
	if(name == nullptr) return Maxu32;
	return onNode("Json::findChild()", getNode(), Maxu32, [&](JsonStore &store, uint32_t s) { return store.findChild(s, name); });
}

bool Json::isChild(const char *name) const { return findChild(name) != Maxu32; }

Json Json::getChild(const char *name) const {
	if(name == nullptr) return JsonNode::none();
	return onNode("Json::getChild()", getNode(), JsonNode::none(), [&](JsonStore &store, uint32_t s) { return JsonNode::handle(store, store.findPath(s, name)); });
}

Json Json::getChild(uint32_t index) const {
	return onNode("Json::getChild()", getNode(), JsonNode::none(), [&](JsonStore &store, uint32_t s) { return JsonNode::handle(store, store.child(s, index)); });
}

uint32_t Json::getNumChildren() const {
	return onNode("Json::getNumChildren()", getNode(), 0u, [](JsonStore &store, uint32_t s) { return store.numChildren(s); });
}

Array<Json> Json::getChildren() const {
	return onNode("Json::getChildren()", getNode(), Array<Json>(), [](JsonStore &store, uint32_t s) {
		Array<Json> ret(store.numChildren(s));
		for(uint32_t i = 0; i < ret.size(); i++) ret[i] = JsonNode::handle(store, store.child(s, i));
		return ret;
	});
}

String Json::getPathName() const {
	return onNode("Json::getPathName()", getNode(), String(), [](JsonStore &store, uint32_t s) { return toString(store.pathName(s)); });
}

void Json::setName(const char *name) {
	onEdit("Json::setName()", getNode(), [&](JsonStore &store, uint32_t s) { store.setName(s, name != nullptr ? name : ""); });
}

void Json::setName(const String &name) {
	onEdit("Json::setName()", getNode(), [&](JsonStore &store, uint32_t s) { store.setName(s, view(name)); });
}

String Json::getName() const {
	return onNode("Json::getName()", getNode(), String(), [](JsonStore &store, uint32_t s) { return toString(store.name(s)); });
}

void Json::setType(Type type) {
	onEdit("Json::setType()", getNode(), [&](JsonStore &store, uint32_t s) {
		uint8_t old = store.type(s);
		if(type >= NumTypes || type == old) return;
		if(isContainer(type)) return store.setContainer(s, type);
		JsonValue value(store, s);
		switch(type) {
			case TypeBool: {
				bool flag = value.toBool();
				store.setScalar(s, TypeBool);
				store.at(s).value.integer = flag;
				return;
			}
			case TypeNumber: {
				if(old == TypeString && isNumberText(store.value(s))) return store.setText(s, TypeNumber, Written, store.value(s));
				int64_t number = old == TypeBool ? store.at(s).value.integer : 0;
				store.setScalar(s, TypeNumber);
				store.at(s).value.integer = number;
				return;
			}
			case TypeString: return store.setText(s, TypeString, Integer, isScalar(old) ? value.toText() : std::string());
			default: return store.setScalar(s, static_cast<uint8_t>(type));
		}
	});
}

Json::Type Json::getType() const {
	return onNode("Json::getType()", getNode(), TypeUnknown, [](JsonStore &store, uint32_t s) { return static_cast<Type>(store.type(s)); });
}

const char *Json::getTypeName(Type type) { return type < NumTypes ? type_names[type] : ""; }

const char *Json::getTypeName() const { return getTypeName(getType()); }

/*
 * Values
 */

namespace {

void setBool(JsonStore &store, uint32_t s, bool flag) {
	store.setScalar(s, Json::TypeBool);
	store.at(s).value.integer = flag;
}

// Whether a number's text is an integer that 64 bits do not hold, which a reader refuses.
bool isLongInteger(std::string_view text) {
	if(text.find_first_of(".eE") != std::string_view::npos) return false;
	std::from_chars_result result;
	if(text.starts_with('-')) {
		int64_t integer = 0;
		result = std::from_chars(text.data(), text.data() + text.size(), integer);
	} else {
		uint64_t integer = 0;
		result = std::from_chars(text.data(), text.data() + text.size(), integer);
	}
	return result.ec == std::errc::result_out_of_range;
}

void setFloat(JsonStore &store, uint32_t s, double real, uint32_t digits, bool compact, bool exponent) {
	if(!std::isfinite(real)) return store.setScalar(s, Json::TypeNull);
	std::string text = Document::formatFloat(real, digits, compact, exponent);
	// a whole number past 64 bits (1e22 in fixed notation) stays a double when it is read again,
	// as a whole double read by value does
	if(isLongInteger(text)) text += ".0";
	store.setText(s, Json::TypeNumber, Written, text);
}

// An integer in radix 10 is a number, in another one a string of its digits.
template <class Type> void setInteger(JsonStore &store, uint32_t s, Type integer, uint32_t radix) {
	if(radix != 10) return store.setText(s, Json::TypeString, Integer, Document::formatInteger(integer, radix));
	store.setScalar(s, Json::TypeNumber);
	if constexpr(std::is_signed_v<Type>) {
		store.at(s).value.integer = integer;
	} else {
		store.at(s).kind = Unsigned;
		store.at(s).value.unsigned_integer = integer;
	}
}

// An array of size values, each set by set(store, child, value).
template <class Type, class Set> void setArray(JsonNode *node, const Type *values, uint32_t size, Set &&set) {
	onEdit("Json::setData()", node, [&](JsonStore &store, uint32_t s) {
		store.setScalar(s, Json::TypeArray);
		if(values == nullptr) return;
		store.reserveChildren(s, size);
		for(uint32_t i = 0; i < size; i++) {
			uint32_t c = store.newSlot();
			store.append(s, c);
			set(store, c, values[i]);
		}
	});
}

template <class Set> void setValue(JsonNode *node, Set &&set) { onEdit("Json::setData()", node, set); }

} // namespace

void Json::setData(const float32_t *values, uint32_t size, uint32_t digits, bool compact, bool exponent) {
	setArray(getNode(), values, size, [&](JsonStore &store, uint32_t c, float32_t value) { setFloat(store, c, value, digits, compact, exponent); });
}

void Json::setData(const float64_t *values, uint32_t size, uint32_t digits, bool compact, bool exponent) {
	setArray(getNode(), values, size, [&](JsonStore &store, uint32_t c, float64_t value) { setFloat(store, c, value, digits, compact, exponent); });
}

void Json::setData(float32_t value, uint32_t digits, bool compact, bool exponent) {
	setValue(getNode(), [&](JsonStore &store, uint32_t s) { setFloat(store, s, value, digits, compact, exponent); });
}

void Json::setData(float64_t value, uint32_t digits, bool compact, bool exponent) {
	setValue(getNode(), [&](JsonStore &store, uint32_t s) { setFloat(store, s, value, digits, compact, exponent); });
}

void Json::setData(const int32_t *values, uint32_t size, uint32_t radix) {
	if(!Document::isRadix(radix)) return;
	setArray(getNode(), values, size, [&](JsonStore &store, uint32_t c, int32_t value) { setInteger(store, c, value, radix); });
}

void Json::setData(const uint32_t *values, uint32_t size, uint32_t radix) {
	if(!Document::isRadix(radix)) return;
	setArray(getNode(), values, size, [&](JsonStore &store, uint32_t c, uint32_t value) { setInteger(store, c, value, radix); });
}

void Json::setData(int32_t value, uint32_t radix) {
	if(!Document::isRadix(radix)) return;
	setValue(getNode(), [&](JsonStore &store, uint32_t s) { setInteger(store, s, value, radix); });
}

void Json::setData(uint32_t value, uint32_t radix) {
	if(!Document::isRadix(radix)) return;
	setValue(getNode(), [&](JsonStore &store, uint32_t s) { setInteger(store, s, value, radix); });
}

void Json::setData(uint64_t value, uint32_t radix) {
	if(!Document::isRadix(radix)) return;
	setValue(getNode(), [&](JsonStore &store, uint32_t s) { setInteger(store, s, value, radix); });
}

void Json::setData(const char **values, uint32_t size) {
	setArray(getNode(), values, size,
		[](JsonStore &store, uint32_t c, const char *value) { store.setText(c, TypeString, Integer, value != nullptr ? value : ""); });
}

void Json::setData(const String *values, uint32_t size) {
	setArray(getNode(), values, size, [](JsonStore &store, uint32_t c, const String &value) { store.setText(c, TypeString, Integer, view(value)); });
}

void Json::setData(bool value) {
	setValue(getNode(), [&](JsonStore &store, uint32_t s) { setBool(store, s, value); });
}

void Json::setData(const char *value) {
	setValue(getNode(), [&](JsonStore &store, uint32_t s) { store.setText(s, TypeString, Integer, value != nullptr ? value : ""); });
}

void Json::setData(const String &value) {
	setValue(getNode(), [&](JsonStore &store, uint32_t s) { store.setText(s, TypeString, Integer, view(value)); });
}

namespace {

// The value of the named child read by get, or value without such a child.
template <class Type, class Get> Type childValue(const Json &json, const char *name, Type value, Get &&get) {
	if(name == nullptr) return value;
	return onNode("Json::getData()", JsonNode::of(json), value, [&](JsonStore &store, uint32_t s) {
		uint32_t child = store.findPath(s, name);
		return child != None ? get(JsonValue(store, child)) : value;
	});
}

// The values of the first size children read by get; the count.
template <class Type, class Get> uint32_t childValues(const Json &json, Type *values, uint32_t size, Get &&get) {
	if(values == nullptr) return 0;
	return onNode("Json::getData()", JsonNode::of(json), 0u, [&](JsonStore &store, uint32_t s) {
		uint32_t count = std::min(size, store.numChildren(s));
		for(uint32_t i = 0; i < count; i++) values[i] = get(JsonValue(store, store.child(s, i)));
		return count;
	});
}

// The node's own value read by get, or failure for an empty handle.
template <class Type, class Get> Type ownValue(const Json &json, Type failure, Get &&get) {
	return onNode("Json::getData()", JsonNode::of(json), failure, [&](JsonStore &store, uint32_t s) { return get(JsonValue(store, s)); });
}

} // namespace

int32_t Json::getData(const char *name, int32_t value, uint32_t radix) const {
	return childValue(*this, name, value, [&](const JsonValue &child) { return child.toInteger<int32_t>(radix); });
}

uint32_t Json::getData(const char *name, uint32_t value, uint32_t radix) const {
	return childValue(*this, name, value, [&](const JsonValue &child) { return child.toInteger<uint32_t>(radix); });
}

uint64_t Json::getData(const char *name, uint64_t value, uint32_t radix) const {
	return childValue(*this, name, value, [&](const JsonValue &child) { return child.toInteger<uint64_t>(radix); });
}

bool Json::getData(const char *name, bool value) const {
	return childValue(*this, name, value, [](const JsonValue &child) { return child.toBool(); });
}

float32_t Json::getData(const char *name, float32_t value) const {
	return childValue(*this, name, value, [](const JsonValue &child) { return static_cast<float32_t>(child.toFloat()); });
}

float64_t Json::getData(const char *name, float64_t value) const {
	return childValue(*this, name, value, [](const JsonValue &child) { return child.toFloat(); });
}

String Json::getData(const char *name, const String &value) const {
	if(getNode() == nullptr) return String();
	return childValue(*this, name, value, [](const JsonValue &child) { return child.toTextString(); });
}

uint32_t Json::getData(int32_t *values, uint32_t size, uint32_t radix) const {
	return childValues(*this, values, size, [&](const JsonValue &child) { return child.toInteger<int32_t>(radix); });
}

uint32_t Json::getData(uint32_t *values, uint32_t size, uint32_t radix) const {
	return childValues(*this, values, size, [&](const JsonValue &child) { return child.toInteger<uint32_t>(radix); });
}

uint32_t Json::getData(float32_t *values, uint32_t size) const {
	return childValues(*this, values, size, [](const JsonValue &child) { return static_cast<float32_t>(child.toFloat()); });
}

uint32_t Json::getData(float64_t *values, uint32_t size) const {
	return childValues(*this, values, size, [](const JsonValue &child) { return child.toFloat(); });
}

uint32_t Json::getData(String *values, uint32_t size) const {
	return childValues(*this, values, size, [](const JsonValue &child) { return child.toTextString(); });
}

String Json::getData() const {
	return ownValue(*this, String(), [](const JsonValue &node) { return node.toTextString(); });
}

size_t Json::getData(TextRoom room, void *context) const {
	if(room == nullptr) return 0;
	return ownValue(*this, size_t(0), [&](const JsonValue &node) {
		RoomOutput output(room, context);
		return node.writeText(output) ? output.size() : 0;
	});
}

bool Json::getDataBool() const {
	return ownValue(*this, false, [](const JsonValue &node) { return node.toBool(); });
}

int32_t Json::getDatai32(uint32_t radix) const {
	return ownValue(*this, 0, [&](const JsonValue &node) { return node.toInteger<int32_t>(radix); });
}

uint32_t Json::getDatau32(uint32_t radix) const {
	return ownValue(*this, 0u, [&](const JsonValue &node) { return node.toInteger<uint32_t>(radix); });
}

uint64_t Json::getDatau64(uint32_t radix) const {
	return ownValue(*this, uint64_t(0), [&](const JsonValue &node) { return node.toInteger<uint64_t>(radix); });
}

float32_t Json::getDataf32() const {
	return ownValue(*this, 0.0f, [](const JsonValue &node) { return static_cast<float32_t>(node.toFloat()); });
}

float64_t Json::getDataf64() const {
	return ownValue(*this, 0.0, [](const JsonValue &node) { return node.toFloat(); });
}

String Json::getNumber() const {
	return onNode("Json::getNumber()", getNode(), String(), [](JsonStore &store, uint32_t s) {
		return store.type(s) == TypeNumber ? toString(JsonValue(store, s).numberText()) : String();
	});
}

String Json::getString() const {
	return onNode("Json::getString()", getNode(), String(), [](JsonStore &store, uint32_t s) {
		return store.type(s) == TypeString ? toString(store.value(s)) : String();
	});
}

} // namespace Kalvoren
