// A stream kind over bytes in memory, for the tests of classes that read and write streams.
// Mapped, it shows its bytes at getData() as the engine's memory kinds do; unmapped, it can only
// be read piece by piece, as a socket is.
#pragma once

#include <Kalvoren/Stream.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace Kalvoren::Testing {

class MemoryStream : public Stream {
public:
	// Reading starts at position.
	explicit MemoryStream(std::string_view bytes = {}, bool mapped = true, size_t position = 0) : Stream(new Object(bytes, mapped, position)) {}

	// The bytes written so far (and those given).
	std::string bytes() const {
		Object *object = static_cast<Object *>(getStream());
		return object != nullptr ? object->bytes : std::string();
	}
	size_t position() const {
		Object *object = static_cast<Object *>(getStream());
		return object != nullptr ? object->position : 0;
	}

private:
	struct Object : StreamObject {
		Object(std::string_view bytes, bool mapped, size_t position) : bytes(bytes), position(std::min(position, bytes.size())), mapped(mapped) {}

		bool isOpened() const override { return true; }
		bool isMapped() const override { return mapped; }
		size_t getSize() const override { return bytes.size(); }
		const uint8_t *getData() const override { return mapped ? reinterpret_cast<const uint8_t *>(bytes.data()) : nullptr; }
		size_t tell() const override { return position; }
		bool seek(size_t offset) override {
			if(offset > bytes.size()) return false;
			position = offset;
			return true;
		}
		size_t read(void *dest, size_t size) override {
			// a few bytes at a time, so readers must loop
			size = std::min({size, bytes.size() - position, size_t(1000)});
			std::memcpy(dest, bytes.data() + position, size);
			position += size;
			return size;
		}
		size_t write(const void *src, size_t size) override {
			bytes.replace(position, std::min(size, bytes.size() - position), static_cast<const char *>(src), size);
			position += size;
			return size;
		}
		bool flush() override { return true; }

		std::string bytes;
		size_t position = 0;
		bool mapped = true;
	};
};

} // namespace Kalvoren::Testing
