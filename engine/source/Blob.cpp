/*
 * Keeps a growable block of bytes that reads and writes as a stream, and turns bytes into base64
 * text and into MD5 and SHA1 digests. A Blob is a handle on a BlobObject, which owns the block and
 * holds the stream position; the Blob methods fetch that object and do nothing, or return an empty
 * result, when there is none. Writes, resizes and copies from outside the block get their room
 * through reserve(), so a block can move whenever it grows. Base64 and digest calls look up
 * CryptoLibrary each time and give an empty string or false without it.
 */
#include <Kalvoren/Blob.h>
#include <Kalvoren/Allocator.h>

#include "libraries/CryptoLibrary.h"
#include "source/StreamBytes.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace Kalvoren {

using namespace StreamBytes;

// Keeps position <= size <= capacity. The subtractions size - position below rely on it, so
// whatever lowers size must lower position too.
class BlobObject : public StreamObject {
public:
	BlobObject() = default;
	BlobObject(const BlobObject &) = delete;
	~BlobObject() override { free(); }

	// The copy gets a block of its own, exactly as large as the data. The position is set after
	// assign(), which puts it back to 0.
	BlobObject *clone() const override {
		BlobObject *ret = new BlobObject();
		ret->setName(getName());
		if(!ret->assign(data, size)) {
			delete ret;
			return nullptr;
		}
		ret->position = position;
		return ret;
	}
	void release() override { free(); }

	bool isOpened() const override { return true; }
	bool isMapped() const override { return true; }
	size_t getSize() const override { return size; }
	const uint8_t *getData() const override { return data; }

	size_t tell() const override { return position; }
	bool seek(size_t offset) override { return move(offset); }
	// Counts from the end: 0 goes to the end itself. The test against size comes first, since size
	// - offset would wrap.
	bool seekBack(size_t offset) override { return offset <= size && move(size - offset); }
	bool seekCur(int64_t offset) override {
		// Adding 1 before negating keeps the lowest int64_t from overflowing; the missing 1 is
		// taken off at the end. For -3 the test is 2 < position: position 3 moves to 0, position 2
		// is refused.
		if(offset < 0) return static_cast<uint64_t>(-(offset + 1)) < position && move(position - static_cast<size_t>(-(offset + 1)) - 1);
		return static_cast<uint64_t>(offset) <= size - position && move(position + static_cast<size_t>(offset));
	}

	size_t read(void *dest, size_t count) override {
		count = std::min(count, size - position);
		// An empty blob may have no block at all, so a null pointer is kept away from memcpy.
		if(count != 0) std::memcpy(dest, data + position, count);
		position += count;
		return count;
	}
	void readItem(StreamItem &item) override {
		size_t used = 0;
		// The item takes what it needs from the bytes that are left and reports that in used,
		// which alone moves the position.
		if(position < size) item.take(data + position, size - position, used);
		position += used;
	}
	// Overwrites from the position on and extends size only past the old end: with size 10 and
	// position 8, four bytes give position and size 12. Returns 0 and changes nothing when the
	// room can't be had.
	size_t write(const void *src, size_t count) override {
		// src may lie inside this block, which growing may move
		const uint8_t *from = static_cast<const uint8_t *>(src);
		bool inside = data != nullptr && from >= data && from < data + capacity;
		size_t offset = inside ? static_cast<size_t>(from - data) : 0;
		if(count > SIZE_MAX - position || !reserve(position + count, true)) return 0;
		// The source may overlap the target within the block, hence memmove. An inside source is
		// found again by its offset, as its old address may be gone.
		std::memmove(data + position, inside ? data + offset : from, count);
		position += count;
		size = std::max(size, position);
		return count;
	}
	// Room for every part first: an item whose whole finds no memory writes nothing, rather than a
	// header without its bytes.
	size_t writeParts(const StreamPart *parts, size_t count, uint64_t closes) override {
		// A count of closes other than the one the caller passed means that nothing is written.
		if(closes != getCloses()) return 0;
		size_t total = 0;
		for(size_t i = 0; i < count; i++) {
			// Compared by subtraction, so that position + total can't wrap.
			if(parts[i].size > SIZE_MAX - position - total) return 0;
			total += parts[i].size;
		}
		// a part may lie inside this block, which growing may move
		uintptr_t old = reinterpret_cast<uintptr_t>(data), old_end = old + capacity;
		// With the whole room reserved here, the reserve() inside each write() below returns at
		// once, and the block stays where it is during the loop.
		if(!reserve(position + total, true)) return 0;
		size_t written = 0;
		for(size_t i = 0; i < count; i++) {
			uintptr_t at = reinterpret_cast<uintptr_t>(parts[i].bytes);
			const void *from = at >= old && at < old_end ? data + (at - old) : parts[i].bytes;
			if(parts[i].size != 0) written += write(from, parts[i].size);
		}
		return written;
	}
	bool flush() override { return true; }

	// Memory for at least count bytes; geometric growth when grow is set.
	bool reserve(size_t count, bool grow) {
		if(count <= capacity) return true;
		// Grows by half at least: a capacity of 100 becomes 150 for 101 bytes, but 400 for 400.
		// This keeps many small writes from reallocating each time.
		size_t wanted = grow ? std::max(count, capacity + capacity / 2) : count;
		void *bytes = Allocator::reallocate(data, capacity, wanted);
		// When the larger block can't be had, the exact size may still fit. Passing data again
		// counts on the failed call having left the old block in place.
		if(bytes == nullptr && wanted != count) bytes = Allocator::reallocate(data, capacity, wanted = count);
		if(bytes == nullptr) return false;
		data = static_cast<uint8_t *>(bytes);
		capacity = wanted;
		return true;
	}
	bool resize(size_t count) {
		if(!reserve(count, false)) return false;
		// Clears from the old size, not the old capacity: after shrinking from 10 to 4 and growing
		// back to 10, bytes 4 to 9 are zero and not the former content.
		if(count > size) std::memset(data + size, 0, count - size);
		size = count;
		position = std::min(position, size);
		return true;
	}
	// Replaces the content and rewinds. A null source passes only with a count of 0, which empties
	// the blob but keeps its memory.
	bool assign(const uint8_t *src, size_t count) {
		if(src == nullptr && count != 0) return false;
		if(src >= data && src < data + capacity) {
			// a part of this very block
			std::memmove(data, src, count);
		} else {
			if(!reserve(count, false)) return false;
			if(count != 0) std::memcpy(data, src, count);
		}
		size = count;
		position = 0;
		return true;
	}
	// Moves the block over without copying; other stays usable but empty, and keeps its name. The
	// two must be different objects, since free() comes first.
	void take(BlobObject &other) {
		free();
		data = std::exchange(other.data, nullptr);
		size = std::exchange(other.size, 0);
		capacity = std::exchange(other.capacity, 0);
		other.position = 0;
	}
	// Resets the fields as well, so a second call, such as the destructor after release(), finds
	// no block, and a later reserve() starts anew.
	void free() {
		Allocator::free(data, capacity);
		data = nullptr;
		size = capacity = position = 0;
	}

	uint8_t *data = nullptr;
	size_t size = 0;
	// Bytes allocated, which the Allocator calls need as the old size of the block.
	size_t capacity = 0;
	size_t position = 0;

private:
	// An offset equal to size is allowed: it is the end, where reads return 0 and writes append.
	bool move(size_t offset) {
		if(offset > size) return false;
		position = offset;
		return true;
	}
};

namespace {

BlobObject *makeBlob(const char *name) {
	BlobObject *object = new(std::nothrow) BlobObject();
	if(object != nullptr) object->setName(name);
	return object;
}

// A failed copy gives no object at all, rather than an empty blob that looks like a good one.
BlobObject *makeBlob(const char *name, const uint8_t *data, size_t size) {
	BlobObject *object = makeBlob(name);
	if(object != nullptr && !object->assign(data, size)) {
		delete object;
		return nullptr;
	}
	return object;
}

} // namespace

Blob::Blob(const char *name) : Stream(makeBlob(name)) {}

Blob::Blob(const String &name) : Stream(makeBlob(name.get())) {}

Blob::Blob(const uint8_t *data, size_t size, const char *name) : Stream(makeBlob(name, data, size)) {}

// A null array makes an empty blob, while setData() with a null array returns false and leaves the
// content alone.
Blob::Blob(const uint8_t (*blob)[256], const char *name) : Stream(makeBlob(name, blob != nullptr ? *blob : nullptr, blob != nullptr ? 256 : 0)) {}

Blob::Blob(const Blob &blob, bool move) : Stream(makeBlob(nullptr)) {
	BlobObject *object = getBlob();
	BlobObject *other = blob.getBlob();
	if(object == nullptr || other == nullptr || object == other) return;
	object->setName(other->getName());
	if(move) object->take(*other);
	else object->assign(other->data, other->size);
}

BlobObject *Blob::getBlob() const { return get<BlobObject>(); }

// Unlike the copy constructor, which starts at position 0, this keeps the position.
Blob Blob::clonePtr() const {
	BlobObject *object = getBlob();
	return Blob(object != nullptr ? object->clone() : nullptr);
}

void Blob::release() {
	if(BlobObject *object = getBlob()) object->free();
}

// Keeps the block for reuse, whereas release() gives it back.
void Blob::clear() {
	if(BlobObject *object = getBlob()) object->size = object->position = 0;
}

void Blob::setName(const char *name) {
	if(BlobObject *object = getBlob()) object->setName(name);
}

void Blob::setName(const String &name) {
	if(BlobObject *object = getBlob()) object->setName(name);
}

void Blob::setSize(size_t size) {
	if(BlobObject *object = getBlob()) object->resize(size);
}

// Only ever grows the block: a value at or below the current capacity changes nothing.
void Blob::setCapacity(size_t size) {
	if(BlobObject *object = getBlob()) object->reserve(size, false);
}

size_t Blob::getCapacity() const {
	BlobObject *object = getBlob();
	return object != nullptr ? object->capacity : 0;
}

bool Blob::setData(const uint8_t *data, size_t size) {
	BlobObject *object = getBlob();
	return object != nullptr && object->assign(data, size);
}

bool Blob::setData(const uint8_t (*blob)[256]) {
	BlobObject *object = getBlob();
	return object != nullptr && blob != nullptr && object->assign(*blob, 256);
}

bool Blob::setData(const Blob &blob) {
	BlobObject *object = getBlob();
	BlobObject *other = blob.getBlob();
	if(object == nullptr || other == nullptr) return false;
	if(object == other) {
		object->position = 0;
		return true;
	}
	return object->assign(other->data, other->size);
}

const uint8_t *Blob::getData() const {
	BlobObject *object = getBlob();
	return object != nullptr ? object->data : nullptr;
}

// The pointer holds until a call that reallocates or frees the block.
uint8_t *Blob::getData() {
	BlobObject *object = getBlob();
	return object != nullptr ? object->data : nullptr;
}

/*
 * Base64
 */

String Blob::encodeBase64(size_t size) const {
	BlobObject *object = getBlob();
	if(object == nullptr) return String();
	// Zero means the whole blob, and a size past the end is cut to it. Encoding starts at the
	// first byte, whatever the position.
	size_t count = size != 0 ? std::min(size, object->size) : object->size;
	// four characters per three bytes must fit a String
	if(count > (static_cast<size_t>(String::Maxu32) - 2) / 4 * 3) return String();
	const CryptoLibrary *crypto = library<CryptoLibrary>("Blob::encodeBase64()");
	if(crypto == nullptr) return String();
	Buffer text;
	// Each started group of three gives four characters, so 4 bytes need 8, plus one for the
	// terminator that EVP_EncodeBlock writes. The next piece overwrites that terminator.
	if(!text.resize((count + 2) / 3 * 4 + 1)) return String();
	size_t written = 0;
	// EVP_EncodeBlock counts in int: whole groups of three bytes at a time
	constexpr size_t Piece = static_cast<size_t>(INT_MAX) / 4 / 3 * 3;
	// A piece is 536870910 bytes and gives 715827880 characters, which fits int. As a multiple of
	// three it puts no padding in the middle of the text.
	for(size_t offset = 0; offset < count; offset += Piece) {
		int piece = static_cast<int>(std::min(Piece, count - offset));
		written += static_cast<size_t>(crypto->EVP_EncodeBlock(text.data() + written, object->data + offset, piece));
	}
	return makeString(reinterpret_cast<const char *>(text.data()), written);
}

// Decodes into a buffer of its own, so text that turns out invalid leaves the content as it was.
// Null or empty text is valid and empties the blob.
bool Blob::decodeBase64(const char *src) {
	BlobObject *object = getBlob();
	if(object == nullptr) return false;
	const CryptoLibrary *crypto = library<CryptoLibrary>("Blob::decodeBase64()");
	if(crypto == nullptr) return false;
	size_t length = src != nullptr ? std::strlen(src) : 0;
	Buffer bytes;
	EVP_ENCODE_CTX *context = crypto->EVP_ENCODE_CTX_new();
	// Four characters give at most three bytes, with three more for a group cut short: 8
	// characters reserve 9 bytes.
	if(context == nullptr || !bytes.resize(length / 4 * 3 + 3)) {
		crypto->EVP_ENCODE_CTX_free(context);
		return false;
	}
	crypto->EVP_DecodeInit(context);
	size_t written = 0;
	bool valid = true;
	constexpr size_t Piece = 1u << 30;
	for(size_t offset = 0; valid && offset < length; offset += Piece) {
		int piece = static_cast<int>(std::min(Piece, length - offset));
		int count = 0;
		// Only a negative result is an error. The context carries an unfinished group over to the
		// next piece, so pieces may split anywhere.
		valid = crypto->EVP_DecodeUpdate(context, bytes.data() + written, &count, reinterpret_cast<const unsigned char *>(src) + offset, piece) >= 0;
		written += static_cast<size_t>(std::max(count, 0));
	}
	int count = 0;
	valid = valid && crypto->EVP_DecodeFinal(context, bytes.data() + written, &count) == 1;
	written += static_cast<size_t>(std::max(count, 0));
	crypto->EVP_ENCODE_CTX_free(context);
	return valid && object->assign(bytes.data(), written);
}

/*
 * Digests
 */

namespace {

// A digest of the kind the function gives (EVP_md5, EVP_sha1), for a call named name; without
// the library it is never valid.
class Digest {
public:
	using Kind = decltype(CryptoLibrary::EVP_md5) CryptoLibrary::*;

	Digest(const char *name, Kind kind) : crypto(library<CryptoLibrary>(name)) {
		if(crypto == nullptr) return;
		context = crypto->EVP_MD_CTX_new();
		valid = context != nullptr && crypto->EVP_DigestInit_ex(context, (crypto->*kind)(), nullptr) == 1;
	}
	Digest(const Digest &) = delete;
	~Digest() {
		if(crypto != nullptr) crypto->EVP_MD_CTX_free(context);
	}

	void update(const void *src, size_t size) {
		// Size 0 is skipped before the null test, so an empty blob without a block still has a
		// digest. Once valid is false it stays false.
		if(valid && size != 0) valid = src != nullptr && crypto->EVP_DigestUpdate(context, src, size) == 1;
	}
	// The digest as lowercase hexadecimal text; empty when any step failed.
	String text() {
		// EVP_DigestFinal_ex ends the context, so text() is good for one call.
		unsigned char digest[EVP_MAX_MD_SIZE];
		unsigned int size = 0;
		if(!valid || crypto->EVP_DigestFinal_ex(context, digest, &size) != 1) return String();
		static const char digits[] = "0123456789abcdef";
		char hex[EVP_MAX_MD_SIZE * 2];
		for(unsigned int i = 0; i < size; i++) {
			// High half first: the byte 0xa7 becomes "a7".
			hex[i * 2] = digits[digest[i] >> 4];
			hex[i * 2 + 1] = digits[digest[i] & 15];
		}
		return makeString(hex, size * 2);
	}
	bool valid = false;

private:
	const CryptoLibrary *crypto;
	EVP_MD_CTX *context = nullptr;
};

String digestMemory(const char *name, Digest::Kind kind, const void *src, size_t size) {
	Digest digest(name, kind);
	digest.update(src, size);
	return digest.text();
}

// Digests from the stream's current position and moves it past the bytes used. Size 0 means up to
// the end; any other size must be met in full, or the result is empty.
String digestStream(const char *name, Digest::Kind kind, StreamObject *object, size_t size) {
	if(object == nullptr) return String();
	Digest digest(name, kind);
	if(!digest.valid) return String();
	// Mapped data is digested in place. An empty blob without a block has null data and goes on to
	// the loop below.
	if(object->isMapped() && object->getData() != nullptr) {
		size_t position = std::min(object->tell(), object->getSize());
		size_t left = object->getSize() - position;
		size_t count = size != 0 ? std::min(size, left) : left;
		digest.update(object->getData() + position, count);
		object->seekCur(static_cast<int64_t>(count));
		if(size != 0 && count != size) return String();
		return digest.text();
	}
	Buffer buffer;
	if(!buffer.resize(64 * 1024)) return String();
	size_t total = 0;
	// of the open that was there as the digest began, which a close cuts
	Reads reads(*object);
	while(size == 0 || total < size) {
		// For a size of 100000 the chunks are at most 65536 and then 34464 bytes, so nothing past
		// the size is consumed.
		size_t chunk = size != 0 ? std::min(buffer.size(), size - total) : buffer.size();
		size_t count = reads.read(buffer.data(), chunk);
		if(count == 0) break;
		digest.update(buffer.data(), count);
		total += count;
	}
	// a stream that ends before the size asked for has no digest of that size, nor has one that a
	// close cut short
	if((size != 0 && total != size) || reads.cut()) return String();
	return digest.text();
}

} // namespace

// The overloads treat size differently: the one on the blob itself starts at its first byte and
// cuts size to what is there, while the Stream one starts at the position and fails when the
// stream is too short.
#define KALVOREN_BLOB_DIGEST(NAME, KIND) \
	String Blob::NAME(const void *src, size_t size) { return digestMemory("Blob::" #NAME "()", KIND, src, size); } \
	String Blob::NAME(Stream &src, size_t size) { return digestStream("Blob::" #NAME "()", KIND, objectOf(src), size); } \
	String Blob::NAME(size_t size) const { \
		BlobObject *object = getBlob(); \
		if(object == nullptr) return String(); \
		return digestMemory("Blob::" #NAME "()", KIND, object->data, size != 0 ? std::min(size, object->size) : object->size); \
	} \
	String Blob::NAME(const String &str) { return digestMemory("Blob::" #NAME "()", KIND, str.get(), str.size()); }
KALVOREN_BLOB_DIGEST(getMD5, &CryptoLibrary::EVP_md5)
KALVOREN_BLOB_DIGEST(getSHA1, &CryptoLibrary::EVP_sha1)
#undef KALVOREN_BLOB_DIGEST

} // namespace Kalvoren
