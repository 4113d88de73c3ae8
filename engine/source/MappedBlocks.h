// Large blocks of memory mapped for themselves, where the system may back them with huge pages.
//
// A page is faulted in when first written; a 2 MB huge page takes one fault where 4 KB pages take
// 512, and on a virtual machine each fault is dear. Documents, mesh texts and their tables are
// tens of megabytes written once: mapped so, they fill several times faster, pages never written
// cost nothing, and a freed block goes back to the system at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include <sys/mman.h>

namespace Kalvoren {

constexpr size_t HugePageSize = size_t(2) << 20;
// Blocks from this size on are mapped.
constexpr size_t MappedBlockSize = size_t(1) << 20;

// Gives a block mapped here back to the system. A failure (a size that is not the block's) leaves
// the mapping: it is logged and counted (kalvoren_mapping_faults), never fatal. False then.
bool unmapBlock(void *block, size_t size) noexcept;
// The block of old_size bytes moved to one of new_size, or null: a failure for want of memory
// leaves the block as it was, any other is also logged and counted as unmapBlock's are.
void *remapBlock(void *block, size_t old_size, size_t new_size) noexcept;

constexpr size_t PageSize = 4096;
constexpr size_t roundToPages(size_t size) { return (size + PageSize - 1) & ~(PageSize - 1); }

// A block of size bytes (whole pages, so unmapBlock frees it by the size asked here) aligned to
// alignment, advised to huge pages; null when there is none.
inline void *mapBlock(size_t size, size_t alignment = HugePageSize) {
	size = roundToPages(size);
	size_t span = size + alignment;
	void *memory = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if(memory == MAP_FAILED) return nullptr;
	uintptr_t start = reinterpret_cast<uintptr_t>(memory);
	uintptr_t aligned = (start + alignment - 1) & ~(alignment - 1);
	if(aligned != start) unmapBlock(memory, aligned - start);
	size_t tail = start + span - (aligned + size);
	if(tail != 0) unmapBlock(reinterpret_cast<void *>(aligned + size), tail);
	madvise(reinterpret_cast<void *>(aligned), size, MADV_HUGEPAGE);
	return reinterpret_cast<void *>(aligned);
}

// Advises the whole pages of the first size bytes at data (a block's pages given back with
// MADV_DONTNEED read as zeros afterwards).
inline void advisePages(const void *data, size_t size, int advice) {
	uintptr_t begin = roundToPages(reinterpret_cast<uintptr_t>(data));
	uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~uintptr_t(PageSize - 1);
	if(data != nullptr && end > begin) madvise(reinterpret_cast<void *>(begin), end - begin, advice);
}

// Containers of large tables: small blocks from the heap, large ones mapped in whole huge pages.
template <class Type> struct MappedAllocator {
	using value_type = Type;
	MappedAllocator() noexcept = default;
	template <class Other> MappedAllocator(const MappedAllocator<Other> &) noexcept {}
	static size_t mappedSize(size_t size) { return (size + HugePageSize - 1) & ~(HugePageSize - 1); }
	Type *allocate(size_t count) {
		if(count > SIZE_MAX / sizeof(Type)) throw std::bad_alloc();
		size_t size = count * sizeof(Type);
		if(size < MappedBlockSize) return static_cast<Type *>(::operator new(size));
		void *block = mapBlock(mappedSize(size));
		if(block == nullptr) throw std::bad_alloc();
		return static_cast<Type *>(block);
	}
	void deallocate(Type *block, size_t count) noexcept {
		size_t size = count * sizeof(Type);
		if(size < MappedBlockSize) ::operator delete(block);
		else unmapBlock(block, mappedSize(size));
	}
	template <class Other> bool operator==(const MappedAllocator<Other> &) const noexcept { return true; }
};

// A growable array of plain items, for tables built item by item whose final size is not known
// ahead: small ones on the heap, large ones mapped for themselves and grown by moving their pages
// (mremap), so growing never holds the old and the new copy at once, and room never written costs
// nothing. Throws std::bad_alloc when the system has no memory left.
template <class Type> class MappedArray {
	static_assert(std::is_trivially_copyable_v<Type>);

public:
	MappedArray() = default;
	MappedArray(const MappedArray &) = delete;
	MappedArray &operator=(const MappedArray &) = delete;
	// the whole state moves, the mapped size with it: a block is unmapped by the size it has
	MappedArray(MappedArray &&other) noexcept : state(std::exchange(other.state, State())) {}
	MappedArray &operator=(MappedArray &&other) noexcept {
		if(this != &other) {
			reset();
			state = std::exchange(other.state, State());
		}
		return *this;
	}
	~MappedArray() { reset(); }

	size_t size() const { return state.count; }
	bool empty() const { return state.count == 0; }
	Type *data() { return state.items; }
	const Type *data() const { return state.items; }
	Type *begin() { return state.items; }
	Type *end() { return state.items + state.count; }
	const Type *begin() const { return state.items; }
	const Type *end() const { return state.items + state.count; }
	Type &operator[](size_t index) { return state.items[index]; }
	const Type &operator[](size_t index) const { return state.items[index]; }
	Type &back() { return state.items[state.count - 1]; }

	void push_back(const Type &item) {
		if(state.count == state.capacity) grow(state.count + 1);
		state.items[state.count++] = item;
	}
	// Appends size copies of item.
	void append(size_t size, const Type &item) {
		reserve(state.count + size);
		std::fill_n(state.items + state.count, size, item);
		state.count += size;
	}
	void reserve(size_t size) {
		if(size > state.capacity) grow(size);
	}
	// Drops the items from size on.
	void truncate(size_t size) { state.count = std::min(state.count, size); }

	// Gives the pages of the first size items back to the system where they are mapped; they read
	// as zeros afterwards. For an array consumed from its front.
	void releaseFront(size_t size) noexcept {
		if(state.mapped_bytes != 0) advisePages(state.items, std::min(size, state.count) * sizeof(Type), MADV_DONTNEED);
	}
	void reset() noexcept {
		if(state.mapped_bytes != 0) unmapBlock(state.items, state.mapped_bytes);
		else std::free(state.items);
		state = State();
	}

private:
	void grow(size_t size) {
		if(size > SIZE_MAX / 2 / sizeof(Type)) throw std::bad_alloc();
		size_t wanted = std::max({size, state.capacity * 2, size_t(16)});
		size_t bytes = wanted * sizeof(Type);
		void *grown = nullptr;
		if(bytes < MappedBlockSize) {
			grown = std::realloc(state.items, bytes);
			if(grown == nullptr) throw std::bad_alloc();
		} else {
			bytes = roundToPages(bytes);
			wanted = bytes / sizeof(Type);
			if(state.mapped_bytes != 0) {
				grown = remapBlock(state.items, state.mapped_bytes, bytes);
				if(grown == nullptr) throw std::bad_alloc();
			} else {
				grown = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
				if(grown == MAP_FAILED) throw std::bad_alloc();
				if(state.count != 0) std::memcpy(grown, state.items, state.count * sizeof(Type));
				std::free(state.items);
			}
			state.mapped_bytes = bytes;
			// its whole huge pages fill with one fault each, as mapBlock's do
			madvise(grown, bytes, MADV_HUGEPAGE);
		}
		state.items = static_cast<Type *>(grown);
		state.capacity = wanted;
	}

	// The mapped size is not 0 exactly when the items lie in a block mapped for them.
	struct State {
		Type *items = nullptr;
		size_t count = 0;
		size_t capacity = 0;
		size_t mapped_bytes = 0;
	} state;
};

} // namespace Kalvoren
