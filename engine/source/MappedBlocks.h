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

// A block of size bytes aligned to alignment, advised to huge pages; null when there is none.
inline void *mapBlock(size_t size, size_t alignment = HugePageSize) {
	size_t span = size + alignment;
	void *memory = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if(memory == MAP_FAILED) return nullptr;
	uintptr_t start = reinterpret_cast<uintptr_t>(memory);
	uintptr_t aligned = (start + alignment - 1) & ~(alignment - 1);
	if(aligned != start) munmap(memory, aligned - start);
	size_t tail = start + span - (aligned + size);
	if(tail != 0) munmap(reinterpret_cast<void *>(aligned + size), tail);
	madvise(reinterpret_cast<void *>(aligned), size, MADV_HUGEPAGE);
	return reinterpret_cast<void *>(aligned);
}

// Advises the whole pages of the first size bytes at data (a block's pages given back with
// MADV_DONTNEED read as zeros afterwards).
inline void advisePages(const void *data, size_t size, int advice) {
	constexpr uintptr_t Page = 4096;
	uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + Page - 1) & ~(Page - 1);
	uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(Page - 1);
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
		else munmap(block, mappedSize(size));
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
	MappedArray(MappedArray &&other) noexcept
		: items(std::exchange(other.items, nullptr)), count(std::exchange(other.count, 0)), capacity(std::exchange(other.capacity, 0)),
		  mapped(std::exchange(other.mapped, false)) {}
	MappedArray &operator=(MappedArray &&other) noexcept {
		if(this != &other) {
			reset();
			items = std::exchange(other.items, nullptr);
			count = std::exchange(other.count, 0);
			capacity = std::exchange(other.capacity, 0);
			mapped = std::exchange(other.mapped, false);
		}
		return *this;
	}
	~MappedArray() { reset(); }

	size_t size() const { return count; }
	bool empty() const { return count == 0; }
	Type *data() { return items; }
	const Type *data() const { return items; }
	Type *begin() { return items; }
	Type *end() { return items + count; }
	const Type *begin() const { return items; }
	const Type *end() const { return items + count; }
	Type &operator[](size_t index) { return items[index]; }
	const Type &operator[](size_t index) const { return items[index]; }
	Type &back() { return items[count - 1]; }

	void push_back(const Type &item) {
		if(count == capacity) grow(count + 1);
		items[count++] = item;
	}
	// Appends size copies of item.
	void append(size_t size, const Type &item) {
		reserve(count + size);
		std::fill_n(items + count, size, item);
		count += size;
	}
	void reserve(size_t size) {
		if(size > capacity) grow(size);
	}
	// Drops the items from size on.
	void truncate(size_t size) { count = std::min(count, size); }

	// Gives the pages of the first size items back to the system where they are mapped; they read
	// as zeros afterwards. For an array consumed from its front.
	void releaseFront(size_t size) noexcept {
		if(mapped) advisePages(items, std::min(size, count) * sizeof(Type), MADV_DONTNEED);
	}
	void reset() noexcept {
		if(mapped) munmap(items, mapped_bytes);
		else std::free(items);
		items = nullptr;
		count = capacity = mapped_bytes = 0;
		mapped = false;
	}

private:
	static constexpr size_t Page = 4096;

	void grow(size_t size) {
		if(size > SIZE_MAX / 2 / sizeof(Type)) throw std::bad_alloc();
		size_t wanted = std::max({size, capacity * 2, size_t(16)});
		size_t bytes = wanted * sizeof(Type);
		void *grown = nullptr;
		if(bytes < MappedBlockSize) {
			grown = std::realloc(items, bytes);
			if(grown == nullptr) throw std::bad_alloc();
		} else {
			bytes = (bytes + Page - 1) & ~(Page - 1);
			wanted = bytes / sizeof(Type);
			if(mapped) {
				grown = mremap(items, mapped_bytes, bytes, MREMAP_MAYMOVE);
				if(grown == MAP_FAILED) throw std::bad_alloc();
			} else {
				grown = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
				if(grown == MAP_FAILED) throw std::bad_alloc();
				if(count != 0) std::memcpy(grown, items, count * sizeof(Type));
				std::free(items);
				mapped = true;
			}
			mapped_bytes = bytes;
		}
		// its whole huge pages fill with one fault each, as mapBlock's do
		if(bytes >= MappedBlockSize) madvise(grown, bytes, MADV_HUGEPAGE);
		items = static_cast<Type *>(grown);
		capacity = wanted;
	}

	Type *items = nullptr;
	size_t count = 0;
	size_t capacity = 0;
	size_t mapped_bytes = 0;
	bool mapped = false;
};

} // namespace Kalvoren
