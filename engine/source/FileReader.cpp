#include "source/FileReader.h"
#include "source/Aside.h"
#include "source/Interrupt.h"

#include <Kalvoren/File.h>
#include <Kalvoren/Log.h>
#include <Kalvoren/Stream.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<void (*)(const char *)> opened_hook{nullptr};
std::atomic<size_t> unsized_limit{Kalvoren::MaxUnsizedBytes};

// The first block of a source read to its end, and what it grows by at least.
constexpr size_t FirstBlock = size_t(1) << 16;

} // namespace

extern "C" void kalvoren_file_opened(void (*hook)(const char *name)) { opened_hook.store(hook); }

extern "C" unsigned long long kalvoren_unsized_limit(unsigned long long bytes) {
	size_t limit = bytes != 0 ? static_cast<size_t>(std::min<unsigned long long>(bytes, Kalvoren::MaxUnsizedBytes)) : Kalvoren::MaxUnsizedBytes;
	return unsized_limit.exchange(limit);
}

namespace Kalvoren {

/*
 * SourceReader
 */

SourceReader::SourceReader(const char *function, std::string name, size_t limit) : function(function), name(std::move(name)), limit(limit) {}

bool SourceReader::start(bool is_exact, size_t size) {
	exact = is_exact;
	expected = size;
	if(exact && size > limit) {
		fail("\"%s\" is larger than %zu bytes", name.c_str(), limit);
		return false;
	}
	bound = exact ? SIZE_MAX : std::min(limit, std::max(size, unsized_limit.load()));
	opened = true;
	return true;
}

void SourceReader::fail(const char *format, ...) {
	if(!error && logged) {
		char text[1024];
		va_list args;
		va_start(args, format);
		std::vsnprintf(text, sizeof(text), format, args);
		va_end(args);
		Log::printf(Log::Error, "%s: %s\n", function, text);
	}
	error = true;
}

size_t SourceReader::take(void *dest, size_t size) {
	if(!opened || error || size == 0) return 0;
	// one byte past the bound is past it: no more is asked for
	size_t left = bound - std::min(bound, done);
	if(!exact && left < size) size = left + 1;
	ssize_t count = callForPeer([&] { return readSource(dest, size); });
	if(count < 0) {
		fail("can't read \"%s\": %s", name.c_str(), std::strerror(errno));
		return 0;
	}
	if(count == 0 && exact && done < expected) {
		// an offset passed over by seeking may lie past where the file was cut
		fail("\"%s\" ended after %zu of its %zu bytes", name.c_str(), std::min(done, sourceSize()), expected);
		return 0;
	}
	done += static_cast<size_t>(count);
	if(!exact && done > bound) {
		fail("\"%s\" gives more than %zu bytes", name.c_str(), bound);
		return 0;
	}
	return static_cast<size_t>(count);
}

size_t SourceReader::read(void *dest, size_t size) {
	if(ahead_position == ahead_size) {
		ahead_position = ahead_size = 0;
		if(!exact || size >= AheadBlock || !reserveBlock()) return take(dest, size);
		ahead_size = take(ahead, AheadBlock);
	}
	size_t count = std::min(size, ahead_size - ahead_position);
	std::memcpy(dest, ahead + ahead_position, count);
	ahead_position += count;
	return count;
}

bool SourceReader::reserveBlock() {
	if(ahead != head) return true;
	block.reset(new(std::nothrow) uint8_t[AheadBlock]);
	if(block == nullptr) return false;
	ahead = block.get();
	return true;
}

size_t SourceReader::readFull(void *dest, size_t size) {
	size_t ret = 0;
	while(ret < size) {
		size_t count = read(static_cast<uint8_t *>(dest) + ret, size - ret);
		if(count == 0) break;
		ret += count;
	}
	return ret;
}

size_t SourceReader::peek(uint8_t *dest, size_t size) {
	size = std::min(size, sizeof(head));
	if(ahead_size - ahead_position < size) {
		std::memmove(ahead, ahead + ahead_position, ahead_size - ahead_position);
		ahead_size -= ahead_position;
		ahead_position = 0;
		while(ahead_size < size) {
			size_t count = take(ahead + ahead_size, size - ahead_size);
			if(count == 0) break;
			ahead_size += count;
		}
	}
	size = std::min(size, ahead_size - ahead_position);
	std::memcpy(dest, ahead + ahead_position, size);
	return size;
}

size_t SourceReader::remaining() const {
	if(!opened || expected == 0) return SIZE_MAX;
	size_t given = delivered();
	return expected > given ? expected - given : 0;
}

bool SourceReader::skip(size_t count) {
	if(!opened || error) return false;
	size_t offset = delivered() + count;
	size_t held = std::min(count, ahead_size - ahead_position);
	ahead_position += held;
	count -= held;
	if(count == 0) return true;
	if(expected != 0 && count > remaining()) {
		fail("\"%s\" ends before the offset %zu", name.c_str(), offset);
		return false;
	}
	if(skipSource(count)) {
		done += count;
		return true;
	}
	uint8_t dropped[4096];
	while(count != 0) {
		size_t size = take(dropped, std::min(count, sizeof(dropped)));
		if(size == 0) {
			fail("\"%s\" ends before the offset %zu", name.c_str(), offset);
			return false;
		}
		count -= size;
	}
	return true;
}

bool SourceReader::readRest(const Room &room, size_t &size) {
	size = 0;
	if(!opened || error) return false;
	size_t capacity = 0;
	try {
		if(exact) {
			// a regular file takes one block of its size
			capacity = expected - std::min(expected, delivered());
			uint8_t *dest = room(capacity, 0);
			if(dest == nullptr && capacity != 0) throw std::bad_alloc();
			size = readFull(dest, capacity);
			return !error && size == capacity;
		}
		// what a source says it holds is taken at once, with room to find its end
		size_t first = std::max(FirstBlock, expected - std::min(expected, delivered()) + FirstBlock);
		uint8_t *dest = nullptr;
		for(;;) {
			if(size == capacity) {
				size_t grown = capacity == 0 ? first : capacity > SIZE_MAX / 2 ? SIZE_MAX : capacity * 2;
				capacity = std::min(grown, bound == SIZE_MAX ? SIZE_MAX : bound + 1);
				dest = room(capacity, size);
				if(dest == nullptr) throw std::bad_alloc();
			}
			size_t count = read(dest + size, capacity - size);
			if(count == 0) break;
			size += count;
		}
		return !error;
	} catch(const std::exception &) {
		fail("can't allocate %zu bytes for \"%s\"", capacity, name.c_str());
		return false;
	}
}

/*
 * FileReader
 */

FileReader::FileReader(const char *function, const char *name, size_t limit, Kind kind)
	: SourceReader(function, name != nullptr ? name : "", limit) {
	logged = kind != Quiet;
	Log::Level level = kind == Optional ? Log::Warning : Log::Error;
	auto refuse = [&](const char *reason) {
		if(logged) Log::printf(level, "%s: can't open \"%s\": %s\n", function, this->name.c_str(), reason);
	};
	if(name == nullptr || *name == '\0') {
		refuse("no file name");
		return;
	}
	// a pipe that is no library is never opened: opening it waits for a writer
	struct stat info;
	if(kind == Optional && ::stat(name, &info) == 0 && !S_ISREG(info.st_mode)) {
		refuse("it is no regular file");
		return;
	}
	// opening a pipe waits for its writer
	descriptor = openForPeer(name, O_RDONLY);
	if(descriptor < 0) {
		refuse(std::strerror(errno));
		return;
	}
	if(fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode) || (kind == Optional && !S_ISREG(info.st_mode))) {
		refuse(S_ISDIR(info.st_mode) ? "it is a folder" : "it is no regular file");
		return;
	}
	// a regular file that tells no size (a file of /proc) is read to its end
	bool regular = S_ISREG(info.st_mode) && info.st_size > 0;
	if(!start(regular, regular ? static_cast<size_t>(info.st_size) : 0)) return;
	if(void (*hook)(const char *) = opened_hook.load()) hook(name);
}

FileReader::~FileReader() {
	if(descriptor >= 0) ::close(descriptor);
}

ssize_t FileReader::readSource(void *dest, size_t size) { return static_cast<ssize_t>(readForPeer(descriptor, dest, size)); }

size_t FileReader::sourceSize() const {
	struct stat info;
	return fstat(descriptor, &info) == 0 && info.st_size >= 0 ? static_cast<size_t>(info.st_size) : SIZE_MAX;
}

// only a regular file: a device may take the seek without moving
bool FileReader::skipSource(size_t count) { return size() != 0 && count <= size_t(INT64_MAX) && ::lseek(descriptor, off_t(count), SEEK_CUR) >= 0; }

/*
 * StreamReader
 */

StreamReader::StreamReader(const char *function, Stream &stream, size_t limit)
	: SourceReader(function, stream.isValidPtr() && !stream.getName().empty() ? stream.getName().get() : "stream", limit) {
	StreamObject *object = StreamBytes::Access::of(stream);
	if(!stream.isValidPtr() || object == nullptr) {
		fail("the stream is not valid");
		return;
	}
	begun.emplace(*object);
	size_t size = object->getSize(), position = object->tell();
	start(false, size > position ? size - position : 0);
}

// A close on another thread ends a read that waits as the end of the data ends it, and what opens
// after it gives bytes that are no part of the data: the data were cut, whatever the load reached.
bool StreamReader::cut() {
	if(!begun->cut()) return false;
	fail("\"%s\" was closed while it was read", name.c_str());
	return true;
}

// nothing is taken of what opened after a close
ssize_t StreamReader::readSource(void *dest, size_t size) {
	if(cut()) return 0;
	size_t count = begun->read(dest, size);
	return cut() ? 0 : static_cast<ssize_t>(count);
}

bool StreamReader::skipSource(size_t count) { return count <= size_t(INT64_MAX) && !cut() && begun->seekCur(int64_t(count)) && !cut(); }

} // namespace Kalvoren
