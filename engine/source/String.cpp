#include <Kalvoren/String.h>
#include <Kalvoren/Allocator.h>

#include <cstdio>
#include <cstring>
#include <utility>

namespace Kalvoren {

namespace {
uint32_t textLength(const char *str, uint32_t length) {
	if(str == nullptr) return 0;
	if(length == String::Maxu32) return static_cast<uint32_t>(std::strlen(str));
	const void *end = std::memchr(str, '\0', length);
	return end != nullptr ? static_cast<uint32_t>(static_cast<const char *>(end) - str) : length;
}
} // namespace

String::String(const char *str, uint32_t length) { append(str, length); }

String::String(const String &other) { append(other.get(), other.length); }

String::String(String &&other) noexcept : data(other.data), length(other.length), allocated(other.allocated) {
	other.data = nullptr;
	other.length = 0;
	other.allocated = 0;
}

String::~String() { Allocator::free(data, allocated); }

String &String::operator=(const String &other) {
	if(this != &other) {
		clear();
		append(other.get(), other.length);
	}
	return *this;
}

String &String::operator=(String &&other) noexcept {
	if(this != &other) {
		Allocator::free(data, allocated);
		data = std::exchange(other.data, nullptr);
		length = std::exchange(other.length, 0);
		allocated = std::exchange(other.allocated, 0);
	}
	return *this;
}

String &String::operator=(const char *str) {
	if(str != nullptr && data != nullptr && str >= data && str < data + allocated) {
		String copy(str);
		return *this = std::move(copy);
	}
	clear();
	return append(str);
}

String String::vformat(const char *format, va_list args) {
	String ret;
	if(format == nullptr) return ret;
	va_list copy;
	va_copy(copy, args);
	int size = std::vsnprintf(nullptr, 0, format, copy);
	va_end(copy);
	if(size <= 0) return ret;
	ret.resize(static_cast<uint32_t>(size));
	std::vsnprintf(ret.data, static_cast<size_t>(size) + 1, format, args);
	return ret;
}

String String::format(const char *format, ...) {
	va_list args;
	va_start(args, format);
	String ret = vformat(format, args);
	va_end(args);
	return ret;
}

void String::clear() {
	length = 0;
	if(data != nullptr) data[0] = '\0';
}

void String::reserve(uint32_t size) {
	if(size == Maxu32) size--;
	if(size + 1 <= allocated) return;
	uint64_t grown = (static_cast<uint64_t>(allocated) * 3) / 2;
	uint64_t wanted = static_cast<uint64_t>(size) + 1;
	uint32_t new_allocated = static_cast<uint32_t>(grown > wanted && grown <= Maxu32 ? grown : wanted);
	char *new_data = static_cast<char *>(Allocator::allocate(new_allocated));
	if(new_data == nullptr) return;
	if(length != 0) std::memcpy(new_data, data, length);
	new_data[length] = '\0';
	Allocator::free(data, allocated);
	data = new_data;
	allocated = new_allocated;
}

void String::resize(uint32_t size, char c) {
	reserve(size);
	if(size + 1 > allocated) return;
	if(size > length) std::memset(data + length, c, size - length);
	length = size;
	data[length] = '\0';
}

String &String::append(const char *str, uint32_t size) {
	size = textLength(str, size);
	if(size == 0) return *this;
	if(data != nullptr && str >= data && str < data + allocated) {
		String copy(str, size);
		return append(copy.get(), size);
	}
	if(static_cast<uint64_t>(length) + size >= Maxu32) return *this;
	reserve(length + size);
	if(length + size + 1 > allocated) return *this;
	std::memcpy(data + length, str, size);
	length += size;
	data[length] = '\0';
	return *this;
}

String &String::append(const String &str, uint32_t size) {
	return append(str.get(), size < str.length ? size : str.length);
}

String &String::append(char c) { return append(&c, 1); }

bool String::operator==(const String &other) const {
	return length == other.length && std::memcmp(get(), other.get(), length) == 0;
}

bool String::operator==(const char *other) const { return std::strcmp(get(), other != nullptr ? other : "") == 0; }

} // namespace Kalvoren
