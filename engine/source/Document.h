// What the document classes (Json and Xml) share: the node tree, the memory of its nodes, the
// input and output of document text, and the reading and writing of values as text.
#pragma once

#include "source/FileWriter.h"
#include "source/StreamBytes.h"

#include <Kalvoren/Handle.h>
#include <Kalvoren/Log.h>
#include <Kalvoren/String.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace Kalvoren {

class SourceReader;
class Stream;

namespace Document {

// Memory for the parts of a document: fixed-size blocks carved from 2 MB chunks that the system
// may back with huge pages. A large document is a million nodes with their names, values and
// child lists; taken from the general heap one by one, page by page, they cost more than parsing
// the text. Chunks whose blocks are all free are kept for the next document (the system may
// reclaim their pages meanwhile) up to a bound, past which they go back to the system. Sanitizer
// builds take every block from the heap, where each one is checked.
class BlockPool {
public:
	explicit BlockPool(size_t size) noexcept;
	BlockPool(const BlockPool &) = delete;
	BlockPool &operator=(const BlockPool &) = delete;

	// Throws std::bad_alloc when the system has no memory left.
	void *allocate();
	void free(void *block) noexcept;

	struct Chunk;

private:
	size_t size;
	Chunk *available = nullptr; // chunks with free blocks
	std::mutex mutex;
};

// Blocks of any size: small ones from the pool of their size class, larger ones from the heap.
void *allocateBytes(size_t size);
void freeBytes(void *block, size_t size) noexcept;

template <class Type> struct BlockAllocator {
	using value_type = Type;
	BlockAllocator() noexcept = default;
	template <class Other> BlockAllocator(const BlockAllocator<Other> &) noexcept {}
	Type *allocate(size_t count) {
		if(count > SIZE_MAX / sizeof(Type)) throw std::bad_alloc();
		return static_cast<Type *>(allocateBytes(count * sizeof(Type)));
	}
	void deallocate(Type *block, size_t count) noexcept { freeBytes(block, count * sizeof(Type)); }
	template <class Other> bool operator==(const BlockAllocator<Other> &) const noexcept { return true; }
};

template <class Type> using List = std::vector<Type, BlockAllocator<Type>>;

// Room for more items in a table that grows by again and again (a child or a copy per call): at
// least doubled, so that growing it item by item takes linear time.
template <class Table> void reserveMore(Table &table, size_t more) {
	size_t need = table.size() + more;
	if(need > table.capacity()) table.reserve(std::max(need, table.capacity() * 2));
}

// Bytes of text in 16 bytes: up to 15 in place, longer ones in a block. Names and values of a
// large document are mostly short, and each kept in place is one allocation less.
class Text {
public:
	Text() noexcept { setLocal(0); }
	explicit Text(std::string_view text) : Text() { assign(text); }
	Text(const Text &other) : Text() { assign(other.view()); }
	Text(Text &&other) noexcept {
		std::memcpy(bytes, other.bytes, sizeof(bytes));
		other.setLocal(0);
	}
	~Text() { release(); }
	Text &operator=(const Text &other) {
		if(this != &other) assign(other.view());
		return *this;
	}
	Text &operator=(Text &&other) noexcept {
		if(this != &other) {
			release();
			std::memcpy(bytes, other.bytes, sizeof(bytes));
			other.setLocal(0);
		}
		return *this;
	}

	void assign(std::string_view text);
	void clear() {
		release();
		setLocal(0);
	}

	const char *data() const { return onHeap() ? heapData() : bytes; }
	size_t size() const { return onHeap() ? heapSize() : Local - static_cast<uint8_t>(bytes[Local]); }
	bool empty() const { return size() == 0; }
	std::string_view view() const { return std::string_view(data(), size()); }
	// NUL-terminated.
	const char *c_str() const { return data(); }

private:
	static constexpr size_t Local = 15;
	static constexpr uint8_t HeapMark = 0xff;

	// In place, the last byte counts the bytes left free, so a full text ends in a NUL there.
	void setLocal(size_t size) {
		bytes[size] = '\0';
		bytes[Local] = static_cast<char>(Local - size);
	}
	bool onHeap() const { return static_cast<uint8_t>(bytes[Local]) == HeapMark; }
	char *heapData() const {
		char *ret;
		std::memcpy(&ret, bytes, sizeof(ret));
		return ret;
	}
	uint32_t heapSize() const {
		uint32_t ret;
		std::memcpy(&ret, bytes + sizeof(char *), sizeof(ret));
		return ret;
	}
	void release() {
		if(onHeap()) freeBytes(heapData(), heapSize() + 1);
	}

	alignas(8) char bytes[Local + 1];
};

// The node a path leads to from node, or none: a child's name, else names joined by '/', where a
// number names a child by index, ".." the parent and a leading '/' the root (see Json.h). The tree
// gives root(node), parent(node), findChild(node, name) (Maxu32 for none) and child(node, index)
// (none past the last).
template <class Handle, class Tree> Handle findPath(const Tree &tree, Handle node, std::string_view path, Handle none) {
	uint32_t index = tree.findChild(node, path);
	if(index != String::Maxu32) return tree.child(node, index);
	if(!path.empty() && path.front() == '/') {
		node = tree.root(node);
		path.remove_prefix(1);
	}
	while(!path.empty()) {
		size_t end = path.find('/');
		std::string_view part = path.substr(0, end);
		path.remove_prefix(end == std::string_view::npos ? path.size() : end + 1);
		if(part.empty() || part == ".") continue;
		if(part == "..") {
			node = tree.parent(node);
		} else {
			index = tree.findChild(node, part);
			if(index == String::Maxu32) {
				std::from_chars_result result = std::from_chars(part.data(), part.data() + part.size(), index);
				if(result.ec != std::errc() || result.ptr != part.data() + part.size()) index = String::Maxu32;
			}
			node = tree.child(node, index);
		}
		if(node == none) return none;
	}
	return node;
}

class Node;

// The handle a parent keeps on each of its children.
class NodeRef : public HandleBase {
public:
	NodeRef() noexcept = default;
	explicit NodeRef(Node *node) noexcept;
	// The node, also once it is no longer valid (its memory lives while this handle does).
	Node *get() const noexcept;
};

// A node of a document tree: its name, its parent (which holds it) and its children (which it
// holds). Trees of any depth are walked, copied and freed without recursion.
class Node : public SharedObject {
public:
	~Node() override;
	// Called when the last owner let go or by destroyPtr: the node leaves its parent and lets
	// its children go.
	void release() override;

	// A node of the same class with this one's own state (name, value, attributes), no children.
	virtual NodeRef copyNode() const = 0;
	// This node and its subtree, without parent.
	NodeRef copyTree() const;

	void releaseChildren() noexcept;

	uint32_t getNumChildren() const { return static_cast<uint32_t>(children.size()); }
	Node *getChild(uint32_t index) const { return index < children.size() ? children[index].get() : nullptr; }
	uint32_t findChild(std::string_view name) const;
	uint32_t getIndex(const Node *child) const;
	// A child by name, else by path (see Json.h).
	Node *findPath(std::string_view path) const;
	Node *getRoot() const;
	std::string getPathName() const;
	bool isAncestorOf(const Node *node) const;

	// Moves child here as the last child (or leaves it in place when it is here and check is
	// set); its index, or Maxu32 when child is this node or one of its ancestors.
	uint32_t attachChild(Node *child, bool check);
	// Takes child out of this node; false when it is not a child of this node.
	bool detachChild(Node *child);
	// Appends a node without parent as the last child.
	Node *appendChild(NodeRef &&child);
	// Hands this node's children to other, which lets its own go.
	void moveChildrenTo(Node &other) noexcept;

	// The whole of the tree the node is in (SharedObject::whole): its root's, given down to every
	// node that joins the tree; a node that leaves it keeps it until it joins another.
	const void *whole() const override { return family.load(std::memory_order_relaxed); }
	// Gives the node and the nodes under it the whole of this node's tree.
	void join(Node &node) noexcept;

	Node *parent = nullptr;
	List<NodeRef> children;
	Text name;
	std::atomic<const void *> family{this};
};

// Text of a document to read, with the padding that the parsers need after the end: a copy, or
// the caller's text where it is only read and the padding can be read after it.
class Input {
public:
	static constexpr size_t Padding = 64;

	Input() = default;
	Input(const Input &) = delete;
	Input &operator=(const Input &) = delete;
	~Input();

	// Each false with the reason in the log, prefixed by the caller's name.
	bool copy(const char *function, const char *data, size_t size);
	bool readFile(const char *function, const char *name);
	bool readStream(const char *function, Stream &stream);
	bool readFrom(SourceReader &source);
	// For a parser that only reads its text: the caller's text where the padding after it lies in
	// the page of its last byte (a page is readable as a whole; the padding's bytes are read, never
	// used), else a copy.
	bool refer(const char *function, const char *data, size_t size);
	// Lets the text go once it was parsed.
	void release() {
		freeBuffer();
		length = 0;
	}

	// Written only by a parser of a copy.
	char *data() { return buffer; }
	size_t size() const { return length; }

private:
	bool reserve(const char *function, size_t size);
	// Room for size bytes and the padding that keeps the first kept bytes; null without memory.
	char *room(size_t size, size_t kept);
	void freeBuffer();

	char *buffer = nullptr;
	size_t length = 0;
	size_t capacity = 0;
	bool mapped = false;
	bool referred = false;
};

// Text of a document being written, handed on in blocks.
class Output {
public:
	Output() = default;
	Output(const Output &) = delete;
	Output &operator=(const Output &) = delete;
	virtual ~Output() = default;

	void put(char c) {
		if(used == sizeof(buffer)) flush();
		buffer[used++] = c;
	}
	void put(std::string_view text) {
		if(text.size() > sizeof(buffer) - used) return putLong(text);
		std::memcpy(buffer + used, text.data(), text.size());
		used += text.size();
	}
	void indent(uint32_t depth) {
		put('\n');
		for(uint32_t i = 0; i < depth; i++) put('\t');
	}
	// Hands the rest on; false when any block could not be written.
	bool finish() {
		flush();
		return !failed;
	}

protected:
	virtual bool write(const char *data, size_t size) = 0;

private:
	void flush() {
		if(used != 0 && !failed && !write(buffer, used)) failed = true;
		used = 0;
	}
	void putLong(std::string_view text);

	char buffer[1 << 16];
	size_t used = 0;
	bool failed = false;
};

// A whole file, which takes the place of the one by its name once complete (see FileWriter.h).
class FileOutput final : public Output {
public:
	FileOutput(const char *function, const char *name) : file(function, name) {}
	bool isOpened() const { return file.isOpened(); }
	// Hands the rest on and puts the file in place; false when anything failed.
	bool commit() { return finish() && file.commit(); }

private:
	bool write(const char *data, size_t size) override { return file.write(data, size); }
	FileWriter file;
};

// Text written to a stream in parts, all into the open that was there as the first began.
class StreamOutput final : public Output {
public:
	explicit StreamOutput(Stream &stream) : parts(StreamBytes::Access::of(stream)) {}

private:
	bool write(const char *data, size_t size) override;
	const StreamBytes::Writes parts;
};

// The most that text kept in memory takes at first, whatever its bound: past it, it grows instead,
// as a reservation of gigabytes may be refused outright.
constexpr size_t MaxReservedOutput = size_t(256) << 20;

// Text kept in memory. Given the most it may take, the whole text goes to one block, where pages
// never written cost nothing (a large block is mapped for itself); it grows past that if need be.
class MemoryOutput final : public Output {
public:
	explicit MemoryOutput(size_t capacity = 0);
	~MemoryOutput() override;
	std::string_view text() const { return std::string_view(block, used); }

private:
	bool write(const char *data, size_t size) override;
	char *block = nullptr;
	size_t used = 0;
	size_t capacity = 0;
	bool mapped = false;
};

// Engine strings to and from text, bytes as they are (NULs included).
inline std::string_view view(const String &string) { return std::string_view(string.get(), string.size()); }
String toString(std::string_view text);

// Values as text: numbers in the forms that setData and setAttribute describe, and back.
bool isRadix(uint32_t radix);
std::string formatFloat(double value, uint32_t digits, bool compact, bool exponent);
template <class Type> std::string formatInteger(Type value, uint32_t radix);
// Numbers by value, saturated to the range of the result and cut towards zero; 0 for no number.
template <class Type> Type parseInteger(std::string_view text, uint32_t radix);
double parseFloat(std::string_view text);
// A number saturated to the range of Type and cut towards zero; 0 for NaN.
template <class Type> Type saturate(double value) {
	using Limits = std::numeric_limits<Type>;
	if(std::isnan(value)) return 0;
	if(value <= static_cast<double>(Limits::min())) return Limits::min();
	if(value >= static_cast<double>(Limits::max())) return Limits::max();
	return static_cast<Type>(value);
}
bool parseBool(std::string_view text);
// The tokens between white space (or, with delimiters, between any of their characters).
std::vector<std::string_view> splitText(std::string_view text, const char *delimiters = nullptr);

// Runs an engine call that may run out of memory: the failure is logged and the result is
// failure. No exception leaves the engine.
template <class Function, class Result> Result guard(const char *function, Result failure, Function &&call) noexcept {
	try {
		return call();
	} catch(const std::exception &error) {
		Log::printf(Log::Error, "%s: %s\n", function, error.what());
	} catch(...) {
		Log::printf(Log::Error, "%s: failed\n", function);
	}
	return failure;
}
template <class Function> void guard(const char *function, Function &&call) noexcept {
	guard(function, 0, [&] {
		call();
		return 0;
	});
}

} // namespace Document

} // namespace Kalvoren
