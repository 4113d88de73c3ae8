// The shared object behind an Image handle and the helpers the image code shares.
#pragma once

#include <Kalvoren/Async.h>
#include <Kalvoren/Image.h>
#include <Kalvoren/Log.h>

#include "source/ForkLock.h"

#include <atomic>
#include <functional>
#include <mutex>

namespace Kalvoren {

// Overflow-checked size arithmetic.
inline bool checkedMul(size_t a, size_t b, size_t &result) { return !__builtin_mul_overflow(a, b, &result); }
inline bool checkedAdd(size_t a, size_t b, size_t &result) { return !__builtin_add_overflow(a, b, &result); }
inline bool isPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

// The shape of an image: everything but its pixels.
struct ImageGeometry {
	Image::Type type = Image::TypeUnknown;
	Format format = FormatUnknown;
	uint32_t width = 0, height = 0, depth = 0;
	uint32_t faces = 0, layers = 0, mipmaps = 0;

	bool isValid() const { return type != Image::TypeUnknown; }
	uint32_t getWidth(uint32_t mipmap) const { return mipmap < mipmaps ? extent(width, mipmap) : 0; }
	uint32_t getHeight(uint32_t mipmap) const { return mipmap < mipmaps ? extent(height, mipmap) : 0; }
	uint32_t getDepth(uint32_t mipmap) const { return mipmap < mipmaps ? extent(depth, mipmap) : 0; }
	// Rows and columns of blocks (of pixels for pixel formats).
	uint32_t getBlocksX(uint32_t mipmap) const;
	uint32_t getBlocksY(uint32_t mipmap) const;
	// Packed sizes; false when they do not fit in 64 bits.
	bool getRowSize(uint32_t mipmap, uint32_t alignment, size_t &size) const;
	bool getMipmapSize(uint32_t mipmap, uint32_t alignment, size_t &size) const;
	bool getLevelSize(uint32_t mipmap, uint32_t alignment, size_t &size) const;
	bool getDataSize(uint32_t alignment, size_t &size) const;
	// The slice lies inside the image and selects at least one face, layer and level.
	bool contains(const Slice &slice) const;
	// The number of levels of a full chain down to 1x1x1.
	static uint32_t getFullMipmaps(uint32_t width, uint32_t height, uint32_t depth);

	// Checks a description and completes it (faces, depth, levels); false with a log message.
	static bool make(const char *func, Image::Type type, Format format, const Size &size, uint32_t layers, uint32_t mipmaps, ImageGeometry &geometry);

private:
	static uint32_t extent(uint32_t value, uint32_t mipmap) {
		value = mipmap < 32 ? value >> mipmap : 0;
		return value != 0 ? value : 1;
	}
};

class ImageObject : public SharedObject {
public:
	~ImageObject() override;
	SharedObject *clone() const override;
	// The pixels stay while they are exported; the destructor frees them.
	void release() override;
	// One export less; the pixels of a destroyed image go with the last one.
	void releaseExport();

	// Replaces geometry and pixels; refused while the pixels are exported.
	bool reset(const char *func, const ImageGeometry &geometry, bool allocate, bool clear);
	// Takes over memory the codecs filled (allocated with Allocator::allocate, size bytes).
	bool adopt(const char *func, const ImageGeometry &geometry, uint8_t *data, size_t size);
	void freeData();
	bool isExported(const char *func) const;

	// The packed offset of a face of a layer of a level.
	size_t getOffset(uint32_t mipmap, uint32_t layer, uint32_t face) const;
	uint8_t *getData(uint32_t mipmap, uint32_t layer, uint32_t face) const { return data + getOffset(mipmap, layer, face); }

	ImageGeometry geometry;
	uint8_t *data = nullptr;
	size_t size = 0;
	String meta;
	std::atomic<uint32_t> exports{0};

private:
	// The last owner and the last export may let go at once: each looks whether the other is
	// gone and frees under it, so the pixels are freed once.
	ForkLock release_lock;
};

class ImageAccess {
public:
	static ImageObject *get(const Image &image) { return image.get<ImageObject>(); }
	// The object also once destroyed, where the exports of its kept pixels are counted.
	static ImageObject *held(const Image &image) { return static_cast<ImageObject *>(image.getObject()); }
	static Image make(ImageObject *object) { return Image(object); }
	static Image empty() { return Image(static_cast<SharedObject *>(nullptr)); }
	// A new image object with the geometry and, unless it is only described, memory.
	static Image make(const char *func, const ImageGeometry &geometry, bool clear = true);
};

} // namespace Kalvoren
