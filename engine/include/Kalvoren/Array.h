// The engine's growable array. The module uses it for its method, property and member tables,
// for list arguments and for the arrays it exchanges with the engine.
//
// Layout: a 32-bit capacity word whose top bit marks owned storage, a 32-bit length and the
// element pointer. Owned storage always holds capacity constructed elements.
//
// Growth that the allocator refuses leaves the array exactly as it was: reserve, resize and copy
// then return false, and append leaves the length where it was, so callers can report it.
#pragma once

#include <Kalvoren/Allocator.h>

#include <cassert>
#include <cstring>
#include <new>
#include <type_traits>

namespace Kalvoren {

template <class Type> class Array {
public:
	static constexpr uint32_t OwnerBit = 0x80000000u;
	static constexpr uint32_t MaxCapacity = 0x7fffffffu;

	class Iterator {
	public:
		Iterator(Type *first, Type *last, Type *current) : first(first), last(last), current(current) {}
		Type &operator*() const { return *current; }
		Type *operator->() const { return current; }
		Iterator &operator++() {
			if(current < last) current++;
			return *this;
		}
		bool operator==(const Iterator &other) const {
			return first == other.first && last == other.last && current == other.current;
		}
		bool operator!=(const Iterator &other) const { return !(*this == other); }

	private:
		Type *first;
		Type *last;
		Type *current;
	};

	constexpr Array() noexcept = default;

	// The empty array when the storage cannot be had; never more elements than the capacity.
	explicit Array(uint32_t count) {
		if(count == 0) return;
		uint32_t new_capacity = (count & OwnerBit) ? MaxCapacity : count;
		data = allocate(new_capacity);
		if(data == nullptr) return;
		capacity = new_capacity | OwnerBit;
		length = new_capacity;
	}

	// Refers to storage that something else owns: never destroyed or freed by the array.
	Array(Type *storage, uint32_t count) noexcept : capacity(count & MaxCapacity), length(count), data(storage) {}

	Array(const Array &other) { copy(other.data, other.length); }

	Array(Array &&other) noexcept : capacity(other.capacity), length(other.length), data(other.data) {
		other.capacity = 0;
		other.length = 0;
		other.data = nullptr;
	}

	~Array() {
		if(isOwner()) {
			deallocate(data, getCapacity());
			capacity = 0;
			length = 0;
			data = nullptr;
		} else {
			length = 0;
		}
	}

	Array &operator=(const Array &other) {
		if(this != &other) copy(other.data, other.length);
		return *this;
	}

	Array &operator=(Array &&other) noexcept {
		if(this != &other) {
			if(isOwner()) deallocate(data, getCapacity());
			capacity = other.capacity;
			length = other.length;
			data = other.data;
			other.capacity = 0;
			other.length = 0;
			other.data = nullptr;
		}
		return *this;
	}

	// A block of count elements from the engine allocator, initialised by element kind.
	static Type *allocate(uint32_t count) {
		if(count == 0) return nullptr;
		Type *block = static_cast<Type *>(Allocator::allocate(static_cast<size_t>(count) * sizeof(Type)));
		if(block == nullptr) return nullptr;
		if constexpr(std::is_arithmetic_v<Type> || std::is_pointer_v<Type> || std::is_enum_v<Type>) {
			// scalars and pointers stay uninitialised
		} else if constexpr(std::is_trivially_default_constructible_v<Type>) {
			std::memset(static_cast<void *>(block), 0, static_cast<size_t>(count) * sizeof(Type));
		} else {
			for(uint32_t i = 0; i < count; i++) new(block + i) Type;
		}
		return block;
	}

	static void deallocate(Type *block, uint32_t count) {
		if(block == nullptr) return;
		if constexpr(!std::is_trivially_destructible_v<Type>) {
			for(uint32_t i = 0; i < count; i++) block[i].~Type();
		}
		Allocator::free(block, static_cast<size_t>(count) * sizeof(Type));
	}

	// Room for count elements; false (and nothing changed) when it cannot be had.
	bool reserve(uint32_t count, bool discard = false) {
		if(getCapacity() >= count) return true;
		return count <= MaxCapacity && grow(grownCapacity(count), discard);
	}

	// Length count, growing when needed; false (and nothing changed) when it cannot grow.
	bool resize(uint32_t count, bool geometric = false, bool discard = false) {
		if(getCapacity() < count) {
			if(count > MaxCapacity || !grow(geometric ? grownCapacity(count) : count, discard)) return false;
		}
		length = count;
		return true;
	}

	Array &append(const Type &value) {
		if(getCapacity() < length + 1 && data != nullptr && &value >= data && &value < data + getCapacity()) {
			Type copy(value);
			return append(copy);
		}
		if(!reserve(length + 1)) return *this;
		assign(data + length, &value, 1);
		length++;
		return *this;
	}

	// Holds a copy of count elements from source; false (and nothing changed) when it cannot.
	bool copy(const Type *source, uint32_t count) {
		if(getCapacity() < count) {
			if(count > MaxCapacity) return false;
			Type *block = allocate(count);
			if(block == nullptr) return false;
			if(isOwner()) deallocate(data, getCapacity());
			data = block;
			capacity = count | OwnerBit;
		}
		length = count;
		if(count != 0 && data != source) assign(data, source, count);
		return true;
	}

	// Hands the storage over: an owning array becomes empty and the caller owns the block.
	Type *release() {
		Type *ret = data;
		if(isOwner()) {
			capacity = 0;
			data = nullptr;
		}
		length = 0;
		return ret;
	}

	void clear() { length = 0; }

	uint32_t size() const { return length; }
	bool empty() const { return length == 0; }
	Type *get() { return data; }
	const Type *get() const { return data; }
	uint32_t getCapacity() const { return capacity & MaxCapacity; }
	bool isOwner() const { return (capacity & OwnerBit) != 0; }

	Type &operator[](uint32_t index) {
		assert(index < length && "Array::operator[](): invalid index");
		return data[index];
	}
	const Type &operator[](uint32_t index) const {
		assert(index < length && "Array::operator[](): invalid index");
		return data[index];
	}

	Iterator begin() const { return Iterator(data, data + length, data); }
	Iterator end() const { return Iterator(data, data + length, data + length); }

	// The growth rule: (3n + 2) / 2 elements for n needed, never past the largest capacity.
	static uint32_t grownCapacity(uint32_t count) {
		uint64_t grown = (3ull * count + 2) / 2;
		return grown > MaxCapacity ? MaxCapacity : static_cast<uint32_t>(grown);
	}

private:
	static void assign(Type *dest, const Type *source, uint32_t count) {
		if constexpr(std::is_trivially_copyable_v<Type>) {
			std::memmove(static_cast<void *>(dest), static_cast<const void *>(source), static_cast<size_t>(count) * sizeof(Type));
		} else {
			for(uint32_t i = 0; i < count; i++) dest[i] = source[i];
		}
	}

	static void move(Type *dest, Type *source, uint32_t count) {
		if constexpr(std::is_trivially_copyable_v<Type>) {
			assign(dest, source, count);
		} else {
			for(uint32_t i = 0; i < count; i++) dest[i] = static_cast<Type &&>(source[i]);
		}
	}

	bool grow(uint32_t new_capacity, bool discard) {
		if(new_capacity > MaxCapacity) new_capacity = MaxCapacity;
		Type *block = allocate(new_capacity);
		if(block == nullptr) return false;
		if(!discard && data != nullptr) {
			uint32_t count = length < new_capacity ? length : new_capacity;
			if(!isOwner() && count > getCapacity()) count = getCapacity();
			// elements of an owned block are about to go: move them, which cannot fail
			if(isOwner()) move(block, data, count);
			else assign(block, data, count);
		}
		if(isOwner()) deallocate(data, getCapacity());
		data = block;
		capacity = new_capacity | OwnerBit;
		return true;
	}

	uint32_t capacity = 0;
	uint32_t length = 0;
	Type *data = nullptr;
};

} // namespace Kalvoren
