// Large blocks of memory mapped for themselves, where the system may back them with huge pages.
//
// A page is faulted in when first written; a 2 MB huge page takes one fault where 4 KB pages take
// 512, and on a virtual machine each fault is dear. Documents, mesh texts and their tables are
// tens of megabytes written once: mapped so, they fill several times faster, pages never written
// cost nothing, and a freed block goes back to the system at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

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

} // namespace Kalvoren
