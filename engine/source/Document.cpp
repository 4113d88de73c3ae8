/*
 * Gives a tree document its memory, its links and its text in and out. Strings and other small
 * blocks come from size-class pools, which carve them out of large aligned chunks and share one
 * process-wide cache of empty chunks. A parent owns its children through handles while a child
 * points back with a plain pointer, so the attaching and detaching methods change both sides
 * together. Source text is gathered in a buffer with readable padding behind it, output passes
 * through a small buffer into growing blocks, and the functions at the end turn text into numbers
 * and back.
 */
#include "source/Document.h"
#include "source/FileReader.h"
#include "source/MappedBlocks.h"

#include <Kalvoren/Stream.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>

#include <sys/mman.h>

namespace Kalvoren {

namespace {

// Has to stay a power of two: roundUp and the address mask in BlockPool::free both work on its low
// bits.
constexpr size_t ChunkSize = size_t(2) << 20;
// Buffers from this size on are mapped on their own, where huge pages can back them.
constexpr size_t MappedSize = size_t(1) << 20;

#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer each block goes to operator new by itself, so that the sanitizer can
// tell the blocks apart.
constexpr bool PoolNodes = false;
#else
constexpr bool PoolNodes = true;
#endif

// Memory mapped for the buffer or chunk alone, aligned to alignment; null when there is none.
void *mapMemory(size_t size, size_t alignment) { return mapBlock(size, alignment); }

// Holds for powers of two alone, and size + alignment - 1 must not wrap. With alignment 16, 40
// becomes 55, and clearing the low four bits gives 48.
constexpr size_t roundUp(size_t size, size_t alignment) { return (size + alignment - 1) & ~(alignment - 1); }

} // namespace

namespace Document {

/*
 * Text
 */

void Text::assign(std::string_view text) {
	// Up to Local bytes stay inside the object. A longer text goes to the heap, and bytes then
	// holds the pointer, a 32-bit size right after it and HeapMark in the last place.
	if(text.size() <= Local) {
		// the text may be a part of this one
		char local[Local + 1];
		if(!text.empty()) std::memcpy(local, text.data(), text.size());
		// Comes after the copy to local, because text may point into the very heap buffer that
		// goes away here.
		release();
		if(!text.empty()) std::memcpy(bytes, local, text.size());
		setLocal(text.size());
		return;
	}
	// The size has to fit the 32 bits it is stored in.
	if(text.size() >= std::numeric_limits<uint32_t>::max()) throw std::length_error("text too long");
	char *heap = static_cast<char *>(allocateBytes(text.size() + 1));
	std::memcpy(heap, text.data(), text.size());
	heap[text.size()] = '\0';
	// The old text goes last: text may be a part of it, and an allocation that throws above leaves
	// this object as it was.
	release();
	uint32_t size = static_cast<uint32_t>(text.size());
	std::memcpy(bytes, &heap, sizeof(heap));
	std::memcpy(bytes + sizeof(heap), &size, sizeof(size));
	bytes[Local] = static_cast<char>(HeapMark);
}

/*
 * Blocks
 */

struct BlockPool::Chunk {
	Chunk *next = nullptr;
	Chunk *prev = nullptr;
	// Freed blocks, linked through their own first bytes, so the list takes no memory of its own.
	void *free_list = nullptr;
	size_t bump = 0; // offset of the first block never handed out
	// Blocks handed out and not yet given back; at zero the whole chunk leaves the pool.
	uint32_t live = 0;
	// Whether the chunk is in its pool's available list. A chunk with no block left to give is
	// taken out of it.
	bool listed = false;
};

namespace {

// Blocks start at this offset. It is a multiple of 64 and block sizes are multiples of 16, so
// blocks are aligned to 16 bytes.
constexpr size_t ChunkHeader = roundUp(sizeof(BlockPool::Chunk), 64);
// Empty chunks kept for the next document, of every pool together.
constexpr size_t MaxKeptChunks = 256;

// Has a mutex of its own since every pool locks separately. Pools call in while holding their
// lock, so the order is pool first, then cache, and nothing here may call back into a pool.
struct ChunkCache {
	std::mutex mutex;
	std::vector<void *> chunks;

	// A kept chunk may come back with old bytes or with zeros, so the caller must build its header
	// anew.
	void *take() {
		{
			std::lock_guard<std::mutex> lock(mutex);
			if(!chunks.empty()) {
				void *ret = chunks.back();
				chunks.pop_back();
				return ret;
			}
		}
		// Mapped outside the lock, so other pools needn't wait for the system. The alignment to
		// its own size is what lets free find the chunk from a block's address.
		void *ret = mapMemory(ChunkSize, ChunkSize);
		if(ret == nullptr) throw std::bad_alloc();
		return ret;
	}

	void give(void *chunk) noexcept {
		std::lock_guard<std::mutex> lock(mutex);
		if(chunks.size() < MaxKeptChunks) {
			try {
				// The one step here that may throw, and it does its work on the first call; after
				// it push_back has room. If it fails, the chunk is unmapped below.
				chunks.reserve(MaxKeptChunks);
				// the pages stay until the system needs them
				madvise(chunk, ChunkSize, MADV_FREE);
				chunks.push_back(chunk);
				return;
			} catch(...) {
			}
		}
		unmapBlock(chunk, ChunkSize);
	}
};

ChunkCache &chunkCache() {
	// never destroyed: blocks may be freed after the statics
	static ChunkCache *cache = new ChunkCache();
	return *cache;
}

void link(BlockPool::Chunk *&head, BlockPool::Chunk *chunk) {
	chunk->prev = nullptr;
	chunk->next = head;
	if(head != nullptr) head->prev = chunk;
	head = chunk;
	chunk->listed = true;
}

// The chunk must be in this list: one without a prev is taken to be its head.
void unlink(BlockPool::Chunk *&head, BlockPool::Chunk *chunk) {
	if(chunk->prev != nullptr) chunk->prev->next = chunk->next;
	else head = chunk->next;
	if(chunk->next != nullptr) chunk->next->prev = chunk->prev;
	chunk->next = chunk->prev = nullptr;
	chunk->listed = false;
}

// The size classes of small blocks.
constexpr size_t block_sizes[] = {16, 32, 48, 64, 96, 128, 192, 256};
constexpr size_t MaxSmallBlock = block_sizes[std::size(block_sizes) - 1];

// Picks the smallest class that holds size: 100 bytes go to the pool of 128. The size must not
// exceed MaxSmallBlock, or the search would run past the table.
BlockPool &smallPool(size_t size) {
	static BlockPool *pools = [] {
		void *memory = ::operator new(sizeof(BlockPool) * std::size(block_sizes));
		BlockPool *ret = static_cast<BlockPool *>(memory);
		// Built in raw memory that is not given back, so no destructor runs at exit and blocks can
		// still be freed then.
		for(size_t i = 0; i < std::size(block_sizes); i++) new(ret + i) BlockPool(block_sizes[i]);
		return ret;
	}();
	size_t index = 0;
	while(block_sizes[index] < size) index++;
	return pools[index];
}

} // namespace

// A free block must hold the link to the next one, hence at least a pointer.
BlockPool::BlockPool(size_t size) noexcept : size(roundUp(std::max<size_t>(size, sizeof(void *)), 16)) {}

// Takes a freed block before a new one, from the first chunk of the available list, which by the
// rule kept at the end always has one of the two.
void *BlockPool::allocate() {
	if constexpr(!PoolNodes) return ::operator new(size);
	std::lock_guard<std::mutex> lock(mutex);
	Chunk *chunk = available;
	if(chunk == nullptr) {
		// take may throw; nothing in the pool has changed by then.
		chunk = new(chunkCache().take()) Chunk();
		chunk->bump = ChunkHeader;
		link(available, chunk);
	}
	void *block = chunk->free_list;
	if(block != nullptr) {
		std::memcpy(&chunk->free_list, block, sizeof(void *));
	} else {
		block = reinterpret_cast<char *>(chunk) + chunk->bump;
		chunk->bump += size;
	}
	chunk->live++;
	// A chunk that can't serve another call leaves the list. With blocks of 256 bytes and a header
	// of 64, that is after 8191 blocks, if none came back meanwhile.
	if(chunk->free_list == nullptr && chunk->bump + size > ChunkSize) unlink(available, chunk);
	return block;
}

// The block must come from this same pool, as its chunk is changed under this pool's mutex and
// linked into this pool's list.
void BlockPool::free(void *block) noexcept {
	if(block == nullptr) return;
	if constexpr(!PoolNodes) return ::operator delete(block);
	// Chunks are aligned to their size of 2 MiB, so clearing the low 21 bits of a block's address
	// gives the header.
	Chunk *chunk = reinterpret_cast<Chunk *>(reinterpret_cast<uintptr_t>(block) & ~(ChunkSize - 1));
	std::lock_guard<std::mutex> lock(mutex);
	std::memcpy(block, &chunk->free_list, sizeof(void *));
	chunk->free_list = block;
	chunk->live--;
	// A chunk that was full can serve again. This also makes sure that the unlink below finds it
	// in the list.
	if(!chunk->listed) link(available, chunk);
	if(chunk->live != 0) return;
	unlink(available, chunk);
	// The header lies inside the chunk, so it must be done with before the cache may unmap that
	// memory.
	chunk->~Chunk();
	chunkCache().give(chunk);
}

void *allocateBytes(size_t size) {
	if(size == 0) return nullptr;
	if(size <= MaxSmallBlock) return smallPool(size).allocate();
	return ::operator new(size);
}

// The size chooses the pool, so it must fall in the same class as at allocation: a block got for
// 100 bytes and freed as 60 would go to the pool of 64 instead of 128.
void freeBytes(void *block, size_t size) noexcept {
	if(block == nullptr) return;
	if(size <= MaxSmallBlock) smallPool(size).free(block);
	else ::operator delete(block);
}

/*
 * Node
 */

namespace {
// The handles of nodes being let go on this thread; a node let go meanwhile adds its children
// here instead of letting them go inside its own release.
thread_local List<NodeRef> *dropping = nullptr;
} // namespace

NodeRef::NodeRef(Node *node) noexcept : HandleBase(node) {}

Node *NodeRef::get() const noexcept { return static_cast<Node *>(getObject()); }

Node::~Node() { releaseChildren(); }

void Node::release() {
	if(parent != nullptr) parent->detachChild(this);
	releaseChildren();
}

// Lets a whole subtree go in a loop rather than by recursion, so a deep tree can't use up the
// stack. For a chain a, b, c: a queues b; dropping b calls this again, which only adds c to a's
// queue and returns; the loop then drops c.
void Node::releaseChildren() noexcept {
	if(children.empty()) return;
	// A child that someone else still holds lives on as a root and must not point to this node.
	for(NodeRef &child : children) child.get()->parent = nullptr;
	List<NodeRef> queue;
	queue.swap(children);
	if(dropping != nullptr) {
		try {
			// Room is made before the first move, so a failure leaves the queue whole for the loop
			// below.
			reserveMore(*dropping, queue.size());
			for(NodeRef &child : queue) dropping->push_back(std::move(child));
			return;
		} catch(...) {
			// no room in the queue: the children go here
		}
	}
	List<NodeRef> *outer = dropping;
	dropping = &queue;
	while(!queue.empty()) {
		// Moved out and popped before it is dropped at the end of the body, because dropping it
		// may add to this same queue.
		NodeRef last = std::move(queue.back());
		queue.pop_back();
	}
	dropping = outer;
}

// Walks with a stack of its own instead of recursion. The nodes are visited last one first, but
// the children of one node are appended in their order, so the copy keeps the order of the source.
NodeRef Node::copyTree() const {
	NodeRef ret = copyNode();
	std::vector<std::pair<const Node *, Node *>> stack{{this, ret.get()}};
	while(!stack.empty()) {
		auto [source, copy] = stack.back();
		stack.pop_back();
		copy->children.reserve(source->children.size());
		for(const NodeRef &child : source->children) stack.emplace_back(child.get(), copy->appendChild(child.get()->copyNode()));
	}
	return ret;
}

// Where names repeat, the first child wins; Maxu32 means there is none.
uint32_t Node::findChild(std::string_view name) const {
	for(size_t i = 0; i < children.size(); i++) {
		if(children[i].get()->name.view() == name) return static_cast<uint32_t>(i);
	}
	return String::Maxu32;
}

uint32_t Node::getIndex(const Node *child) const {
	for(size_t i = 0; i < children.size(); i++) {
		if(children[i].get() == child) return static_cast<uint32_t>(i);
	}
	return String::Maxu32;
}

namespace {

// A tree of nodes as findPath walks it.
struct NodeTree {
	const Node *root(const Node *node) const { return node->getRoot(); }
	const Node *parent(const Node *node) const { return node->parent; }
	uint32_t findChild(const Node *node, std::string_view name) const { return node->findChild(name); }
	const Node *child(const Node *node, uint32_t index) const { return node->getChild(index); }
};

} // namespace

// The walk itself is in the findPath template; NodeTree supplies the steps for real nodes.
Node *Node::findPath(std::string_view path) const {
	return const_cast<Node *>(Document::findPath<const Node *>(NodeTree(), this, path, nullptr));
}

Node *Node::getRoot() const {
	const Node *node = this;
	while(node->parent != nullptr) node = node->parent;
	return const_cast<Node *>(node);
}

// Collects the nodes from this one upwards, leaving out the root, and writes them in reverse. If
// the first two children of a root are both named "a", they get "/a" and "/1", since the name
// finds only the first. The root itself gives "/".
std::string Node::getPathName() const {
	std::vector<const Node *> chain;
	for(const Node *node = this; node->parent != nullptr; node = node->parent) chain.push_back(node);
	if(chain.empty()) return "/";
	std::string ret;
	for(auto it = chain.rbegin(); it != chain.rend(); ++it) {
		const Node *node = *it;
		uint32_t index = node->parent->getIndex(node);
		ret += '/';
		// by name where the name finds this node, else by index
		if(!node->name.empty() && node->parent->findChild(node->name.view()) == index) ret += node->name.view();
		else ret += std::to_string(index);
	}
	return ret;
}

// A node is not its own ancestor: the walk starts at the parent of node, which must not be null.
bool Node::isAncestorOf(const Node *node) const {
	for(const Node *up = node->parent; up != nullptr; up = up->parent) {
		if(up == this) return true;
	}
	return false;
}

// Returns the child's index, or Maxu32 for null, for this node itself and for an ancestor, which
// would close a ring. A child of another parent is moved over with its handle.
uint32_t Node::attachChild(Node *child, bool check) {
	// a node without children is no one's ancestor: new nodes need no walk up the tree
	if(child == nullptr || child == this || (!child->children.empty() && child->isAncestorOf(this))) return String::Maxu32;
	NodeRef ref;
	if(child->parent == this) {
		uint32_t index = getIndex(child);
		// With check a child already here keeps its place. Without it the child goes to the end:
		// attaching a to a, b, c gives b, c, a and returns 2.
		if(check) return index;
		ref = std::move(children[index]);
		children.erase(children.begin() + index);
	} else {
		// Done before the old parent is touched, so a failed allocation leaves the child where it
		// was.
		reserveMore(children, 1);
		if(Node *old = child->parent) {
			uint32_t index = old->getIndex(child);
			ref = std::move(old->children[index]);
			old->children.erase(old->children.begin() + index);
		} else {
			ref = NodeRef(child);
		}
	}
	child->parent = this;
	children.push_back(std::move(ref));
	join(*child);
	return static_cast<uint32_t>(children.size() - 1);
}

// Stores this node's whole() as the family of node and of those below it. Detaching doesn't change
// the family, so a detached subtree keeps the former one until it is attached elsewhere.
void Node::join(Node &node) noexcept {
	const void *joined = whole();
	if(node.whole() == joined) return;
	node.family.store(joined, std::memory_order_relaxed);
	try {
		std::vector<Node *> stack{&node};
		while(!stack.empty()) {
			Node *next = stack.back();
			stack.pop_back();
			for(const NodeRef &child : next->children) {
				Node *part = child.get();
				// A part that already agrees is skipped with everything below it.
				if(part->whole() == joined) continue;
				part->family.store(joined, std::memory_order_relaxed);
				stack.push_back(part);
			}
		}
	} catch(const std::bad_alloc &) {
		Log::printf(Log::Error, "Document: no memory to join a tree: some of its nodes keep their former one\n");
	}
}

bool Node::detachChild(Node *child) {
	if(child == nullptr || child->parent != this) return false;
	uint32_t index = getIndex(child);
	child->parent = nullptr;
	// Keeps the child alive until the list is in order again. On return this handle goes, and the
	// child with it unless someone else holds one.
	NodeRef ref = std::move(children[index]);
	children.erase(children.begin() + index);
	return true;
}

// Makes none of attachChild's checks: the child must have no parent yet and must not be above this
// node.
Node *Node::appendChild(NodeRef &&child) {
	Node *node = child.get();
	children.push_back(std::move(child));
	node->parent = this;
	join(*node);
	return node;
}

// The former children of other are let go first, so the swap leaves this node with none.
void Node::moveChildrenTo(Node &other) noexcept {
	other.releaseChildren();
	other.children.swap(children);
	for(NodeRef &child : other.children) {
		child.get()->parent = &other;
		other.join(*child.get());
	}
}

/*
 * Input
 */

Input::~Input() { freeBuffer(); }

// Every field that says how to free the buffer goes with it, so that a second release (the
// destructor after release()) finds nothing to free.
void Input::freeBuffer() {
	if(referred) referred = false;
	else if(mapped) unmapBlock(buffer, capacity);
	else delete[] buffer;
	buffer = nullptr;
	capacity = 0;
	mapped = false;
}

// Returns a buffer for size bytes and the padding, or null with the old buffer untouched. The
// first kept bytes survive a move to a larger buffer.
char *Input::room(size_t size, size_t kept) {
	// Keeps the additions of padding and rounding below from wrapping.
	if(size > std::numeric_limits<size_t>::max() / 2) return nullptr;
	size_t need = size + Padding;
	// A referred text has a capacity of 0, so it is not taken for a buffer that may be written to.
	if(need <= capacity) return buffer;
	char *memory = nullptr;
	size_t memory_size = need;
	if(need >= MappedSize) {
		// The rounded size becomes the capacity, which is also what unmapBlock needs: a need of
		// 1,500,000 bytes gives 2,097,152.
		memory_size = roundUp(need, ChunkSize);
		memory = static_cast<char *>(mapMemory(memory_size, ChunkSize));
	} else {
		memory = new(std::nothrow) char[need];
	}
	if(memory == nullptr) return nullptr;
	if(kept != 0) std::memcpy(memory, buffer, kept);
	freeBuffer();
	buffer = memory;
	capacity = memory_size;
	mapped = need >= MappedSize;
	return buffer;
}

bool Input::reserve(const char *function, size_t size) {
	if(room(size, 0) == nullptr) {
		Log::printf(Log::Error, "%s: can't allocate %zu bytes for a text\n", function, size);
		return false;
	}
	length = size;
	std::memset(buffer + size, 0, Padding);
	return true;
}

// The data must not lie in this object's own buffer, which reserve may free or overwrite.
bool Input::copy(const char *function, const char *data, size_t size) {
	if(!reserve(function, size)) return false;
	if(size != 0) std::memcpy(buffer, data, size);
	return true;
}

// Uses the caller's memory in place, so it must outlive its use here. The bytes behind it are
// whatever the caller has there, not zeros.
bool Input::refer(const char *function, const char *data, size_t size) {
	constexpr uintptr_t Page = 4096;
	uintptr_t last = reinterpret_cast<uintptr_t>(data) + size - 1;
	// Reading Padding bytes past the end must not leave the last byte's page, as the next one may
	// not be mapped. A text that ends on a page's last byte is therefore copied.
	if(size == 0 || (last & (Page - 1)) + Padding >= Page) return copy(function, data, size);
	freeBuffer();
	buffer = const_cast<char *>(data);
	length = size;
	referred = true;
	return true;
}

bool Input::readFile(const char *function, const char *name) {
	FileReader file(function, name);
	return readFrom(file);
}

bool Input::readStream(const char *function, Stream &stream) {
	if(stream.isValidPtr() && stream.isMapped() && stream.getData() != nullptr) {
		size_t size = stream.getSize();
		// A position past the end counts as the end, so the subtraction below can't wrap.
		size_t offset = std::min(stream.tell(), size);
		if(!copy(function, reinterpret_cast<const char *>(stream.getData()) + offset, size - offset)) return false;
		// Leaves the stream at its end, as reading it through would have done.
		stream.seek(size);
		return true;
	}
	StreamReader reader(function, stream);
	return readFrom(reader);
}

bool Input::readFrom(SourceReader &source) {
	size_t size = 0;
	// The reader asks for room as it goes and says how many bytes it has already stored, so those
	// move along when the buffer grows.
	if(!source.readRest([this](size_t size, size_t kept) { return reinterpret_cast<uint8_t *>(room(size, kept)); }, size)) return false;
	// a source that gave nothing has no room yet
	if(room(size, size) == nullptr) return false;
	length = size;
	std::memset(buffer + size, 0, Padding);
	return true;
}

/*
 * Output
 */

void Output::putLong(std::string_view text) {
	while(!text.empty()) {
		// Flushed when more bytes wait, not as soon as it is full, so the last part stays in the
		// buffer until a later flush.
		if(used == sizeof(buffer)) flush();
		size_t size = std::min(text.size(), sizeof(buffer) - used);
		std::memcpy(buffer + used, text.data(), size);
		used += size;
		text.remove_prefix(size);
	}
}

bool StreamOutput::write(const char *data, size_t size) { return parts.write(data, size); }

namespace {

// A block of at least size bytes: mapped for itself when large, from the heap otherwise.
char *allocateBlock(size_t &size, bool &mapped) {
	// Hands back the rounded size and the kind of block; freeBlock needs both just as they come
	// out of here.
	mapped = size >= MappedSize;
	if(!mapped) return new char[size];
	size = roundUp(size, ChunkSize);
	char *ret = static_cast<char *>(mapMemory(size, ChunkSize));
	if(ret == nullptr) throw std::bad_alloc();
	return ret;
}

void freeBlock(char *block, size_t size, bool mapped) {
	if(mapped) unmapBlock(block, size);
	else delete[] block;
}

} // namespace

MemoryOutput::MemoryOutput(size_t size) : capacity(std::clamp<size_t>(size, 1 << 16, MaxReservedOutput)) {
	block = allocateBlock(capacity, mapped);
}

MemoryOutput::~MemoryOutput() { freeBlock(block, capacity, mapped); }

bool MemoryOutput::write(const char *data, size_t size) {
	if(size > capacity - used) {
		// Doubling keeps the number of copies low, and a large write gets what it needs: with
		// 65,536 bytes of capacity and 60,000 used, writing 100,000 asks for 160,000.
		size_t grown = std::max(capacity * 2, used + size);
		bool grown_mapped = false;
		// May throw, and comes before any field changes, so the output so far is kept.
		char *bigger = allocateBlock(grown, grown_mapped);
		std::memcpy(bigger, block, used);
		freeBlock(block, capacity, mapped);
		block = bigger;
		capacity = grown;
		mapped = grown_mapped;
	}
	std::memcpy(block + used, data, size);
	used += size;
	return true;
}

/*
 * Values
 */

String toString(std::string_view text) {
	uint32_t size = static_cast<uint32_t>(std::min<size_t>(text.size(), String::Maxu32 - 1));
	String ret(size, '\0');
	// The size is checked so that a string which didn't get its full length is not written to.
	if(size != 0 && ret.size() == size) std::memcpy(&ret.get(0), text.data(), size);
	return ret;
}

bool isRadix(uint32_t radix) { return radix >= 2 && radix <= 36; }

// With exponent, digits counts the significant ones; without it, those after the point.
std::string formatFloat(double value, uint32_t digits, bool compact, bool exponent) {
	if(std::isnan(value)) return "nan";
	if(std::isinf(value)) return value < 0 ? "-inf" : "inf";
	constexpr uint32_t MaxDigits = 64;
	int precision = static_cast<int>(std::min(digits, MaxDigits));
	// Holds the longest fixed form: a sign, 309 whole digits, the point and 64 digits make 375.
	char buffer[512];
	std::to_chars_result result;
	if(exponent) result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, std::max(precision, 1));
	else result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, precision);
	if(result.ec != std::errc()) result = std::to_chars(buffer, buffer + sizeof(buffer), value);
	// A finite number that its digits round past the largest double (1.8e308 at two digits) would
	// read back as an infinity, and a JSON reader refuses it: it is written in the fewest digits
	// that read back as itself. Fixed notation rounds only the fraction.
	if(exponent && std::fabs(value) >= 1e308 && result.ec == std::errc() && std::isinf(parseFloat(std::string_view(buffer, result.ptr)))) {
		result = std::to_chars(buffer, buffer + sizeof(buffer), value);
	}
	std::string ret(buffer, result.ptr);
	// The search for a point keeps whole numbers intact, or 100 would shrink to 1. With a point,
	// 2.50 becomes 2.5 and 3.00 becomes 3.
	if(compact && !exponent && ret.find('.') != std::string::npos) {
		while(ret.back() == '0') ret.pop_back();
		if(ret.back() == '.') ret.pop_back();
	}
	return ret;
}

template <class Type> std::string formatInteger(Type value, uint32_t radix) {
	if(!isRadix(radix)) return std::string();
	// Base 2 is the longest case: 64 digits and a sign.
	char buffer[72];
	std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value, static_cast<int>(radix));
	return std::string(buffer, result.ptr);
}

// The template is defined here alone, so other sources can link just the types listed.
template std::string formatInteger<int32_t>(int32_t, uint32_t);
template std::string formatInteger<uint32_t>(uint32_t, uint32_t);
template std::string formatInteger<int64_t>(int64_t, uint32_t);
template std::string formatInteger<uint64_t>(uint64_t, uint32_t);

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trim(std::string_view text) {
	while(!text.empty() && isSpace(text.front())) text.remove_prefix(1);
	while(!text.empty() && isSpace(text.back())) text.remove_suffix(1);
	return text;
}

// A decimal number with a fraction or an exponent, or a word the float parser reads.
bool isFloatText(std::string_view text) {
	return text.find_first_of(".eEnN") != std::string_view::npos;
}

} // namespace

// Reads the number at the start and ignores what follows: "12px" gives 12, and text without a
// number gives 0.
double parseFloat(std::string_view text) {
	text = trim(text);
	// from_chars takes a minus but no plus.
	if(!text.empty() && text.front() == '+') text.remove_prefix(1);
	double ret = 0.0;
	std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), ret);
	if(result.ec == std::errc::result_out_of_range) {
		// beyond the doubles: towards zero when the exponent or the whole part is, else infinite
		bool negative = text.front() == '-';
		std::string_view body = text.substr(negative);
		size_t exponent = body.find_first_of("eE");
		// from_chars doesn't say which end was passed, so the text decides: "1e-400" gives 0 and
		// "-1e400" gives minus infinity. Without an exponent, a leading 0 or point means too
		// small.
		bool tiny = exponent != std::string_view::npos ? body.substr(exponent + 1).starts_with('-') : body.starts_with('0') || body.starts_with('.');
		ret = tiny ? 0.0 : std::numeric_limits<double>::infinity();
		if(negative) ret = -ret;
	}
	return ret;
}

template <class Type> Type parseInteger(std::string_view text, uint32_t radix) {
	text = trim(text);
	if(!isRadix(radix)) return 0;
	// Base 10 only, since e is a digit in base 16: "1e3" is 1000 here but 483 there.
	if(radix == 10 && isFloatText(text)) return saturate<Type>(parseFloat(text));
	bool negative = false;
	if(!text.empty() && (text.front() == '+' || text.front() == '-')) {
		negative = text.front() == '-';
		text.remove_prefix(1);
	}
	// Needs a character after the prefix, so a bare "0x" is read as the digit 0.
	if(text.size() > 2 && text[0] == '0' && ((radix == 16 && (text[1] | 0x20) == 'x') || (radix == 2 && (text[1] | 0x20) == 'b') ||
											  (radix == 8 && (text[1] | 0x20) == 'o'))) {
		text.remove_prefix(2);
	}
	uint64_t magnitude = 0;
	std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), magnitude, static_cast<int>(radix));
	// Too many digits count as the largest magnitude, which the limits below cut to the range of
	// Type.
	if(result.ec == std::errc::result_out_of_range) magnitude = std::numeric_limits<uint64_t>::max();
	else if(result.ec != std::errc()) return 0;
	using Limits = std::numeric_limits<Type>;
	if(negative) {
		if constexpr(std::is_signed_v<Type>) {
			uint64_t limit = static_cast<uint64_t>(Limits::max()) + 1;
			// The lowest value is returned directly, as its magnitude may not fit int64_t once
			// positive. For int32_t the limit is 2147483648, so "-3000000000" gives the minimum.
			return magnitude >= limit ? Limits::min() : static_cast<Type>(-static_cast<int64_t>(magnitude));
		} else {
			return 0;
		}
	}
	return magnitude >= static_cast<uint64_t>(Limits::max()) ? Limits::max() : static_cast<Type>(magnitude);
}

template int32_t parseInteger<int32_t>(std::string_view, uint32_t);
template uint32_t parseInteger<uint32_t>(std::string_view, uint32_t);
template int64_t parseInteger<int64_t>(std::string_view, uint32_t);
template uint64_t parseInteger<uint64_t>(std::string_view, uint32_t);

bool parseBool(std::string_view text) {
	text = trim(text);
	// Only lowercase "true" counts as a word; otherwise "0.5" is true, while "yes" reads as 0 and
	// is false.
	return text == "true" || parseFloat(text) != 0.0;
}

// The pieces are views into text, which must outlive them. Separators in a row give no empty
// pieces: "a,,b" split at "," gives a and b.
std::vector<std::string_view> splitText(std::string_view text, const char *delimiters) {
	std::string_view separators = delimiters != nullptr && delimiters[0] != '\0' ? std::string_view(delimiters) : " \t\r\n";
	std::vector<std::string_view> ret;
	size_t begin = 0;
	while((begin = text.find_first_not_of(separators, begin)) != std::string_view::npos) {
		size_t end = text.find_first_of(separators, begin);
		if(end == std::string_view::npos) end = text.size();
		ret.push_back(text.substr(begin, end - begin));
		begin = end;
	}
	return ret;
}

} // namespace Document

} // namespace Kalvoren
