// The engine memory stream: a named, growable block of bytes with a read and write position.
//
// Writes past the end grow the block; reads stop at its end. The digests are hexadecimal
// MD5 and SHA1 texts; Base64 is the standard alphabet with padding and no line breaks.
#pragma once

#include <Kalvoren/Stream.h>

namespace Kalvoren {

class KALVOREN_API Blob : public Stream {
public:
	// An empty block; a null name is the empty name.
	explicit Blob(const char *name = nullptr);
	explicit Blob(const String &name);
	// A block holding a copy of size bytes at data.
	Blob(const uint8_t *data, size_t size, const char *name = nullptr);
	// A block holding a copy of the 256 bytes at blob.
	explicit Blob(const uint8_t (*blob)[256], const char *name = nullptr);
	// A new block with the bytes and name of blob: copied, or taken over (blob is left empty)
	// when move is set.
	Blob(const Blob &blob, bool move);

	Blob clonePtr() const;

	// Frees the memory / empties the block and keeps the memory; the position goes back to 0.
	void release();
	void clear();

	void setName(const char *name);
	void setName(const String &name);

	// Resizes the block (new bytes are zero; the position stays inside it) / reserves memory.
	void setSize(size_t size);
	void setCapacity(size_t size);
	size_t getCapacity() const;

	// Replaces the bytes with a copy of the source; the position goes back to 0.
	bool setData(const uint8_t *data, size_t size);
	bool setData(const uint8_t (*blob)[256]);
	bool setData(const Blob &blob);
	const uint8_t *getData() const;
	uint8_t *getData();

	// Base64 of the first size bytes (0: all of them) / replaces the bytes with the decoded src;
	// false (nothing changed) when src is not Base64.
	String encodeBase64(size_t size = 0) const;
	bool decodeBase64(const char *src);

	// Digests of memory, of a stream's next size bytes (0: the rest of it), of this block's first
	// size bytes (0: all of them) and of a text.
	static String getMD5(const void *src, size_t size);
	static String getMD5(Stream &src, size_t size = 0);
	String getMD5(size_t size = 0) const;
	static String getMD5(const String &str);
	static String getSHA1(const void *src, size_t size);
	static String getSHA1(Stream &src, size_t size = 0);
	String getSHA1(size_t size = 0) const;
	static String getSHA1(const String &str);

private:
	explicit Blob(StreamObject *object) noexcept : Stream(object) {}
	class BlobObject *getBlob() const;
};

} // namespace Kalvoren
