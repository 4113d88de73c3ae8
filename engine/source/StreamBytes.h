// Byte storage shared by the stream kinds: a growable buffer that reports a failed allocation
// instead of throwing, and engine strings made from bytes that may hold NULs.
#pragma once

#include <Kalvoren/String.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace Kalvoren::StreamBytes {

class Buffer {
public:
	Buffer() = default;
	Buffer(const Buffer &) = delete;
	Buffer &operator=(const Buffer &) = delete;
	~Buffer() { std::free(bytes); }

	uint8_t *data() { return bytes; }
	const uint8_t *data() const { return bytes; }
	size_t size() const { return length; }
	void clear() { length = 0; }

	// New bytes are not initialised; false (and nothing changed) when memory runs out.
	bool resize(size_t size) {
		if(size > allocated) {
			size_t wanted = std::max(size, allocated + allocated / 2);
			void *grown = std::realloc(bytes, wanted);
			if(grown == nullptr && wanted != size) grown = std::realloc(bytes, wanted = size);
			if(grown == nullptr) return false;
			bytes = static_cast<uint8_t *>(grown);
			allocated = wanted;
		}
		length = size;
		return true;
	}

private:
	uint8_t *bytes = nullptr;
	size_t length = 0;
	size_t allocated = 0;
};

// An engine string of exactly these bytes (the String text setters stop at a NUL).
inline String makeString(const char *bytes, size_t size) {
	if(size >= String::Maxu32) size = String::Maxu32 - 1;
	String ret(static_cast<uint32_t>(size));
	if(size != 0 && ret.size() == size) std::memcpy(&ret.get(0), bytes, size);
	return ret;
}
inline String makeString(std::string_view bytes) { return makeString(bytes.data(), bytes.size()); }

// Appends the bytes to the string, NULs too: false where there is no room for them. (Through no
// call that the engine's journal records.)
inline bool appendBytes(String &text, const void *bytes, size_t size) {
	if(size == 0) return true;
	if(size >= String::Maxu32 - text.size()) return false;
	String added(static_cast<uint32_t>(size));
	if(added.size() != size) return false;
	// the string's own bytes, which it lets change
	std::memcpy(const_cast<char *>(added.get()), bytes, size);
	if(text.empty()) {
		text = std::move(added);
		return true;
	}
	uint32_t old = text.size();
	text.append(added);
	return text.size() == old + size;
}

} // namespace Kalvoren::StreamBytes
