// Byte storage shared by the stream kinds: a growable buffer that reports a failed allocation
// instead of throwing, and engine strings made from bytes that may hold NULs.
#pragma once

#include <Kalvoren/Stream.h>
#include <Kalvoren/String.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <sys/uio.h>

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

// The item of a read up to and including a byte, appended to a text.
class UntilItem final : public StreamItem {
public:
	UntilItem(StreamText &text, uint8_t term) : text(text), term(term) {}
	bool take(const uint8_t *bytes, size_t size, size_t &used) override {
		const void *found = std::memchr(bytes, term, size);
		used = found != nullptr ? size_t(static_cast<const uint8_t *>(found) - bytes) + 1 : size;
		if(!text.append(bytes, used)) {
			used = 0;
			failed = true;
			return true;
		}
		return found != nullptr;
	}
	// memory ran out: what was appended stays
	bool failed = false;

private:
	StreamText &text;
	const uint8_t term;
};

// The item of a line that is not empty, appended to a text: the bytes up to and including a line
// feed, the empty lines before it ("\n", "\r\n") passed over.
class FilledLineItem final : public StreamItem {
public:
	explicit FilledLineItem(StreamText &text) : text(text), start(text.size()) {}
	bool take(const uint8_t *bytes, size_t size, size_t &used) override {
		for(used = 0; used < size;) {
			const uint8_t *from = bytes + used;
			const void *found = std::memchr(from, '\n', size - used);
			size_t count = found != nullptr ? size_t(static_cast<const uint8_t *>(found) - from) + 1 : size - used;
			if(!text.append(from, count)) {
				// the empty lines passed over stay taken
				failed = true;
				return true;
			}
			used += count;
			if(found == nullptr) return false;
			// the line's bytes before its line feed: none, or a carriage return alone
			size_t line = text.size() - start - 1;
			if(line > 1 || (line == 1 && text.data()[start] != '\r')) return true;
			text.truncate(start);
		}
		return false;
	}
	// memory ran out: what was appended stays
	bool failed = false;

private:
	StreamText &text;
	const size_t start;
};

// What a read of a line into text from start on gives, where read tells whether memory lasted and
// closes is the stream's count of closes as the read began. A line that its line feed ends is whole
// whatever came after it: the line feed goes, and a carriage return just before it (one that ends
// the data stays, as Python's readline keeps it). One without its line feed only where the stream is
// still open and no close came since (the count looked at last, as Reads looks). Else no line, and
// text as it was.
inline bool lineRead(const StreamObject &stream, StreamText &text, size_t start, bool read, uint64_t closes) {
	size_t size = text.size();
	if(read && size != start && text.back() == '\n') {
		size--;
		if(size != start && text.data()[size - 1] == '\r') size--;
		text.truncate(size);
		return true;
	}
	if(read && size != start && stream.isOpened() && stream.getCloses() == closes) return true;
	text.truncate(start);
	return false;
}

// The object of a stream handle, for the engine's own readers of a stream (loads, digests).
struct Access : Stream {
	static StreamObject *of(const Stream &stream) { return objectOf(stream); }
};

// The reads of one operation on a stream, tied to the open that was there as it began: every read
// and seek that the operation makes by a call of its own (the parts of a copy, a codec's run, a load,
// a text after its length) moves bytes of that open only, and nothing once a close came since,
// whatever opened after (StreamObject::readSince); and at its end the operation tells a cut from the
// end of the data.
class Reads {
public:
	// the count first: a close between the two is seen by the count
	explicit Reads(StreamObject &stream) : stream(stream), closes(stream.getCloses()), was_open(stream.isOpened()) {}
	size_t read(void *dest, size_t size) const { return stream.readSince(dest, size, closes); }
	bool seekCur(int64_t offset) const { return stream.seekCurSince(offset, closes); }
	// the count last: a close and an open that came while the other look waited are seen by the count
	bool cut() const { return (was_open && !stream.isOpened()) || stream.getCloses() != closes; }
	StreamObject &object() const { return stream; }

private:
	StreamObject &stream;
	const uint64_t closes;
	const bool was_open;
};

// The bytes of an item's parts as one run, from an offset on: what a kind's writeParts moves, a
// piece at a time, with its turn held.
class Joined {
public:
	Joined(const StreamPart *parts, size_t count) : parts(parts), count(count) {
		for(size_t i = 0; i < count; i++) total += parts[i].size;
		skipEmpty();
	}

	size_t size() const { return total; }
	// The bytes after the first offset ones.
	Joined after(size_t offset) const {
		Joined rest = *this;
		offset = std::min(offset, total);
		rest.total -= offset;
		while(offset != 0) {
			size_t left = rest.parts->size - rest.skip;
			if(offset < left) {
				rest.skip += offset;
				break;
			}
			offset -= left;
			rest.parts++;
			rest.count--;
			rest.skip = 0;
		}
		rest.skipEmpty();
		return rest;
	}
	// The first bytes that lie in one part, and their count (0: none are left).
	const uint8_t *front() const { return count != 0 ? static_cast<const uint8_t *>(parts->bytes) + skip : nullptr; }
	size_t frontSize() const { return count != 0 ? std::min(parts->size - skip, total) : 0; }
	// The spans of the bytes, at most max of them: how many it filled.
	size_t spans(iovec *into, size_t max) const {
		size_t filled = 0;
		for(Joined rest = *this; filled < max && rest.total != 0; rest = rest.after(rest.frontSize())) {
			into[filled++] = {const_cast<uint8_t *>(rest.front()), rest.frontSize()};
		}
		return filled;
	}
	// The first size bytes (at most size()) in one run: in place where one part holds them, else
	// copied into scratch (of size bytes).
	const uint8_t *run(size_t size, uint8_t *scratch) const {
		size = std::min(size, total);
		if(size <= frontSize()) return front();
		size_t at = 0;
		for(Joined rest = *this; at < size; rest = rest.after(rest.frontSize())) {
			size_t piece = std::min(rest.frontSize(), size - at);
			std::memcpy(scratch + at, rest.front(), piece);
			at += piece;
		}
		return scratch;
	}

private:
	void skipEmpty() {
		while(count != 0 && parts->size == skip) {
			parts++;
			count--;
			skip = 0;
		}
	}

	const StreamPart *parts;
	size_t count;
	// the bytes of the first part already passed
	size_t skip = 0;
	size_t total = 0;
};

// The writes of one operation on a stream (the parts of one item, a copy's or a codec's run, a save),
// each made by a call of its own into what was open as the first began: a close on another thread
// between them cuts the operation, and no part goes to what opened after (StreamObject::writeSince).
//
// The parts of one item (write with several) go in one write where together they are smaller than
// Gathered, so that a reader of a pipe that others write to as well gets the item whole (a pipe
// keeps a write of up to PIPE_BUF bytes together), and a socket sends no small last part alone
// behind the others (which Nagle's rule would hold back until the peer acknowledged them). Larger
// items, or where no memory is left to gather them, go through the kind's writeParts, which holds
// its writing turn from the first part to the last.
class Writes {
public:
	static constexpr size_t Gathered = size_t(1) << 16;

	explicit Writes(StreamObject *stream) : stream(stream), closes(stream != nullptr ? stream->getCloses() : 0) {}
	size_t put(const void *src, size_t size) const { return stream != nullptr && size != 0 ? stream->writeSince(src, size, closes) : 0; }
	bool write(const void *src, size_t size) const { return stream != nullptr && (size == 0 || put(src, size) == size); }
	template <class... More> bool write(const void *src, size_t size, More... more) const {
		StreamPart parts[1 + sizeof...(More) / 2];
		fill(parts, src, size, more...);
		return writeParts(parts, sizeof(parts) / sizeof(parts[0]));
	}

private:
	static void fill(StreamPart *) {}
	template <class... More> static void fill(StreamPart *parts, const void *src, size_t size, More... more) {
		*parts = {src, size};
		fill(parts + 1, more...);
	}
	bool writeParts(const StreamPart *parts, size_t count) const {
		if(stream == nullptr) return false;
		size_t total = 0;
		for(size_t i = 0; i < count; i++) total += parts[i].size < Gathered ? parts[i].size : Gathered;
		uint8_t small[512];
		std::unique_ptr<uint8_t[]> large;
		uint8_t *gathered = small;
		if(total >= sizeof(small) && total < Gathered) {
			large.reset(new(std::nothrow) uint8_t[total]);
			gathered = large.get();
		}
		if(gathered == nullptr || total >= Gathered) return stream->writeParts(parts, count, closes) == Joined(parts, count).size();
		size_t at = 0;
		for(size_t i = 0; i < count; i++) {
			if(parts[i].size != 0) std::memcpy(gathered + at, parts[i].bytes, parts[i].size);
			at += parts[i].size;
		}
		return write(gathered, total);
	}

	StreamObject *const stream;
	const uint64_t closes;
};

} // namespace Kalvoren::StreamBytes
