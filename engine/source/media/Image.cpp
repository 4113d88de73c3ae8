/*
 * Holds images in memory: computes the sizes of their levels, owns the pixel buffer and copies
 * slices in and out. Image is a handle whose methods work on a shared ImageObject, which pairs an
 * ImageGeometry with its data. A new shape passes ImageGeometry::make() before
 * ImageObject::reset() swaps in the memory. Pixels are stored without row padding, ordered by
 * level, then layer, then face; alignments and strides apply only to the caller's side. While the
 * export count is above zero, the buffer is not replaced.
 */
#include "source/media/FormatLayout.h"
#include "source/media/ImageObject.h"
#include "source/media/ImagePixels.h"

#include <Kalvoren/Allocator.h>
#include <Kalvoren/Journal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include <unistd.h>

namespace Kalvoren {

// geometry

uint32_t ImageGeometry::getBlocksX(uint32_t mipmap) const {
	// Rounds up so that a partly covered block counts as whole: a width of 10 with 4-wide blocks
	// gives (10 + 3) / 4 = 3. A block width of 0 would divide by zero, so it returns 0.
	uint32_t block = getFormatBlockWidth(format);
	return block != 0 ? (getWidth(mipmap) + block - 1) / block : 0;
}

uint32_t ImageGeometry::getBlocksY(uint32_t mipmap) const {
	uint32_t block = getFormatBlockHeight(format);
	return block != 0 ? (getHeight(mipmap) + block - 1) / block : 0;
}

// Gives the bytes of one row of blocks, padded to the alignment; size is 0 whenever the result is
// false.
bool ImageGeometry::getRowSize(uint32_t mipmap, uint32_t alignment, size_t &size) const {
	size = 0;
	if(!isValid() || mipmap >= mipmaps || !isPowerOfTwo(alignment)) return false;
	size_t row;
	if(!checkedMul(getBlocksX(mipmap), getFormatBlockSize(format), row)) return false;
	if(!checkedAdd(row, alignment - 1, row)) return false;
	// The mask rounds down after the addition above, which together rounds up: 10 bytes at
	// alignment 4 become 13, then 12. This works only for powers of two, hence the test at the
	// top.
	size = row & ~size_t(alignment - 1);
	return true;
}

// Covers one face of one layer at this level, with all its depth slices. Padding goes on each row
// before multiplying, so the result is a whole number of aligned rows.
bool ImageGeometry::getMipmapSize(uint32_t mipmap, uint32_t alignment, size_t &size) const {
	size_t row;
	size = 0;
	if(!getRowSize(mipmap, alignment, row)) return false;
	return checkedMul(row, getBlocksY(mipmap), size) && checkedMul(size, getDepth(mipmap), size);
}

// Covers every face and layer of one level, which is the distance from this level to the next in
// memory.
bool ImageGeometry::getLevelSize(uint32_t mipmap, uint32_t alignment, size_t &size) const {
	size = 0;
	return getMipmapSize(mipmap, alignment, size) && checkedMul(size, faces, size) && checkedMul(size, layers, size);
}

// Adds up the levels one at a time, since row rounding differs between them, and returns false as
// soon as a product or sum overflows.
bool ImageGeometry::getDataSize(uint32_t alignment, size_t &size) const {
	size = 0;
	if(!isValid()) return false;
	for(uint32_t mipmap = 0; mipmap < mipmaps; mipmap++) {
		size_t level;
		if(!getLevelSize(mipmap, alignment, level) || !checkedAdd(size, level, size)) return false;
	}
	return true;
}

bool ImageGeometry::contains(const Slice &slice) const {
	if(!isValid()) return false;
	// Written as a subtraction because base + count could wrap around. Testing base < total first
	// keeps total - base from wrapping as well. Base 2 with count 3 of 4 fails, as 3 > 2, and an
	// empty range is refused.
	auto inside = [](uint32_t base, uint32_t count, uint32_t total) { return count != 0 && base < total && count <= total - base; };
	return inside(slice.face, slice.faces, faces) && inside(slice.layer, slice.layers, layers) && inside(slice.mipmap, slice.mipmaps, mipmaps);
}

// Counts the halvings of the largest dimension down to 1, plus the full-size level: 300 goes
// through 150, 75, 37, 18, 9, 4, 2 and 1, giving 9. A size of 0 or 1 gives 1.
uint32_t ImageGeometry::getFullMipmaps(uint32_t width, uint32_t height, uint32_t depth) {
	uint32_t size = std::max(width, std::max(height, depth));
	uint32_t mipmaps = 1;
	while(size > 1) {
		size >>= 1;
		mipmaps++;
	}
	return mipmaps;
}

// Checks a requested shape and builds the geometry from it. Each refusal is logged under the
// caller's name in func, and the output geometry is written only once all checks have passed.
bool ImageGeometry::make(const char *func, Image::Type type, Format format, const Size &size, uint32_t layers, uint32_t mipmaps, ImageGeometry &geometry) {
	if(type == Image::TypeUnknown || type >= Image::NumTypes) {
		Log::printf(Log::Error, "%s: unknown type %u\n", func, type);
		return false;
	}
	if(getFormatBlockSize(format) == 0) {
		Log::printf(Log::Error, "%s: unknown format %u\n", func, format);
		return false;
	}
	// The caller's depth counts only for 3D images; other types get 1, so a zero or stray depth
	// there does no harm.
	uint32_t depth = type == Image::Type3D ? size.depth : 1;
	if(size.width == 0 || size.height == 0 || depth == 0 || layers == 0) {
		Log::printf(Log::Error, "%s: zero size %ux%ux%u with %u layers\n", func, size.width, size.height, depth, layers);
		return false;
	}
	if(type == Image::TypeCube && size.width != size.height) {
		Log::printf(Log::Error, "%s: cube faces of %ux%u are not square\n", func, size.width, size.height);
		return false;
	}
	uint32_t full = getFullMipmaps(size.width, size.height, depth);
	if(mipmaps == 0 || mipmaps > full) {
		Log::printf(Log::Error, "%s: %u levels for %ux%ux%u\n", func, mipmaps, size.width, size.height, depth);
		return false;
	}
	ImageGeometry result;
	result.type = type;
	result.format = format;
	result.width = size.width;
	result.height = size.height;
	result.depth = depth;
	result.faces = type == Image::TypeCube ? 6 : 1;
	result.layers = layers;
	result.mipmaps = mipmaps;
	size_t bytes;
	// Overflow is caught here on unpadded sizes. Padded sizes can still overflow, so functions
	// taking an alignment check again.
	if(!result.getDataSize(1, bytes)) {
		Log::printf(Log::Error, "%s: %ux%ux%u with %u layers does not fit in memory\n", func, size.width, size.height, depth, layers);
		return false;
	}
	geometry = result;
	return true;
}

// the shared object

ImageObject::~ImageObject() { freeData(); }

// Makes a deep copy with its own pixel buffer, or returns null if either allocation fails. The
// export count is not carried over, since existing views refer to the original's memory. An image
// without data is copied as geometry and meta only.
SharedObject *ImageObject::clone() const {
	ImageObject *object = new(std::nothrow) ImageObject();
	if(object == nullptr) return nullptr;
	object->geometry = geometry;
	object->meta = meta;
	if(data != nullptr) {
		object->data = static_cast<uint8_t *>(Allocator::allocate(size));
		if(object->data == nullptr) {
			delete object;
			return nullptr;
		}
		std::memcpy(object->data, data, size);
		object->size = size;
	}
	return object;
}

// Leaves the memory in place while exports remain; releaseExport() then frees it with the last
// one. Both take release_lock, so the check of the count and the freeing can't interleave between
// them.
void ImageObject::release() {
	std::lock_guard<ForkLock> guard(release_lock);
	if(exports.load() == 0) freeData();
}

void ImageObject::releaseExport() {
	std::lock_guard<ForkLock> guard(release_lock);
	uint32_t count = exports.load();
	// The exchange can fail spuriously or because acquireData(), which takes no lock, changed the
	// count; each failure reloads count and tries again. A count of 0 skips the loop, so it can't
	// wrap below zero. Afterwards count holds the value before the decrement, so 1 means this was
	// the last export.
	while(count != 0 && !exports.compare_exchange_weak(count, count - 1)) {
	}
	// memory kept for a view of a destroyed image goes with the last export
	if(count == 1 && isDestroyed()) freeData();
}

// The allocator is given the byte count along with the pointer, so size must match the allocation
// until this call. Both are reset afterwards because the destructor may come here again after
// release().
void ImageObject::freeData() {
	Allocator::free(data, size);
	data = nullptr;
	size = 0;
}

// Guards the operations that would replace the buffer, since views and samplers would be left with
// a dangling pointer. It logs the refusal itself, so callers just return.
bool ImageObject::isExported(const char *func) const {
	if(exports.load() == 0) return false;
	Log::printf(Log::Error, "%s: the image memory is in use by %u views or samplers\n", func, exports.load());
	return true;
}

// Replaces geometry and memory together, or changes nothing on failure. An invalid geometry needs
// zero bytes and so empties the object. Without allocate, the geometry is stored with null data
// and size 0. Without clear, the new pixels are uninitialised.
bool ImageObject::reset(const char *func, const ImageGeometry &new_geometry, bool allocate, bool clear) {
	if(isExported(func)) return false;
	size_t bytes = 0;
	if(new_geometry.isValid() && !new_geometry.getDataSize(1, bytes)) return false;
	uint8_t *memory = nullptr;
	if(allocate && bytes != 0) {
		// larger than the machine's memory: refused before the allocator is asked
		static const size_t physical = size_t(sysconf(_SC_PHYS_PAGES)) * size_t(sysconf(_SC_PAGESIZE));
		if(bytes > physical) {
			Log::printf(Log::Error, "%s: %zu bytes are more than the system's memory\n", func, bytes);
			return false;
		}
		memory = static_cast<uint8_t *>(Allocator::allocate(bytes));
		if(memory == nullptr) {
			Log::printf(Log::Error, "%s: can't allocate %zu bytes\n", func, bytes);
			return false;
		}
		if(clear) std::memset(memory, 0, bytes);
	}
	// The old buffer goes only after the new one exists, so a failed allocation keeps the image
	// intact. The cost is that both are held for a moment.
	freeData();
	geometry = new_geometry;
	data = memory;
	size = memory != nullptr ? bytes : 0;
	return true;
}

// Takes ownership of memory in either case: on refusal it is freed here, so the caller must not
// touch it after a false result. It must come from Allocator with exactly this byte count, because
// freeData() returns it that way.
bool ImageObject::adopt(const char *func, const ImageGeometry &new_geometry, uint8_t *memory, size_t bytes) {
	if(isExported(func)) {
		Allocator::free(memory, bytes);
		return false;
	}
	freeData();
	geometry = new_geometry;
	data = memory;
	size = bytes;
	return true;
}

// Finds a subresource in the stored, unpadded layout. Within a level the faces of a layer are
// adjacent: layer 1, face 2 of a cube image lies 1 * 6 + 2 = 8 subresources in. Results are not
// checked, so indices must be in range and the geometry must already have passed getDataSize().
size_t ImageObject::getOffset(uint32_t mipmap, uint32_t layer, uint32_t face) const {
	size_t offset = 0, level = 0;
	for(uint32_t i = 0; i < mipmap; i++) {
		geometry.getLevelSize(i, 1, level);
		offset += level;
	}
	geometry.getMipmapSize(mipmap, 1, level);
	return offset + (size_t(layer) * geometry.faces + face) * level;
}

// Creates an allocated image in one step; a failed object allocation or a failed reset both give
// the empty image.
Image ImageAccess::make(const char *func, const ImageGeometry &geometry, bool clear) {
	ImageObject *object = new(std::nothrow) ImageObject();
	if(object == nullptr) return ImageAccess::empty();
	Image image = make(object);
	if(!object->reset(func, geometry, true, clear)) return ImageAccess::empty();
	return image;
}

// the handle

namespace {

// Returns null when out of memory, which is why the Image methods test the object before using it.
ImageObject *newObject() { return new(std::nothrow) ImageObject(); }

// Indexed directly by Image::Type, so the entries must follow the order of that enum.
const char *const TypeNames[] = {"Unknown", "2D", "3D", "Cube"};

} // namespace

Image::Image() : HandleBase(newObject()) {}

// Constructors drop the result of load() or create(); a caller learns of a failure through
// isLoaded().
Image::Image(const char *name, Flags flags, uint32_t offset) : Image() { load(name, flags, offset); }

Image::Image(Stream &stream, Flags flags, uint32_t offset) : Image() { load(stream, flags, offset); }

Image::Image(Type type, Format format, const Size &size, Flags flags) : Image() { create(type, format, size, flags); }

Image::Image(Type type, Format format, const Size &size, uint32_t layers, Flags flags) : Image() { create(type, format, size, layers, flags); }

Image Image::clonePtr() const {
	ImageObject *object = get<ImageObject>();
	return Image(object != nullptr ? object->clone() : nullptr);
}

// Resetting to a default geometry frees the pixels. If exports block the reset, the meta string is
// kept too, so the image stays whole.
void Image::clear() {
	ImageObject *object = get<ImageObject>();
	if(object == nullptr) return;
	if(object->reset("Image::clear()", ImageGeometry(), false, false)) object->meta.clear();
}

bool Image::isLoaded() const {
	ImageObject *object = get<ImageObject>();
	return object != nullptr && object->geometry.isValid();
}

// Differs from isLoaded() for images created with FlagNoAllocate, which have a geometry but no
// pixels.
bool Image::isAllocated() const {
	ImageObject *object = get<ImageObject>();
	return object != nullptr && object->data != nullptr;
}

// Supplies the whole body of a getter. EXPRESSION may use the local names object and geometry, and
// FAILURE is returned when the handle has no object.
#define KALVOREN_IMAGE_GEOMETRY(RESULT, EXPRESSION, FAILURE) \
	const ImageObject *object = get<ImageObject>(); \
	if(object == nullptr) return FAILURE; \
	const ImageGeometry &geometry = object->geometry; \
	return RESULT(EXPRESSION);

Image::Type Image::getType() const { KALVOREN_IMAGE_GEOMETRY(Type, geometry.type, TypeUnknown) }
Format Image::getFormat() const { KALVOREN_IMAGE_GEOMETRY(Format, geometry.format, FormatUnknown) }
uint32_t Image::getWidth(uint32_t mipmap) const { KALVOREN_IMAGE_GEOMETRY(uint32_t, geometry.getWidth(mipmap), 0) }
uint32_t Image::getHeight(uint32_t mipmap) const { KALVOREN_IMAGE_GEOMETRY(uint32_t, geometry.getHeight(mipmap), 0) }
uint32_t Image::getDepth(uint32_t mipmap) const { KALVOREN_IMAGE_GEOMETRY(uint32_t, geometry.getDepth(mipmap), 0) }
uint32_t Image::getFaces() const { KALVOREN_IMAGE_GEOMETRY(uint32_t, geometry.faces, 0) }
uint32_t Image::getLayers() const { KALVOREN_IMAGE_GEOMETRY(uint32_t, geometry.layers, 0) }
uint32_t Image::getMipmaps() const { KALVOREN_IMAGE_GEOMETRY(uint32_t, geometry.mipmaps, 0) }
Size Image::getSize(uint32_t mipmap) const {
	KALVOREN_IMAGE_GEOMETRY(Size, Size(geometry.getWidth(mipmap), geometry.getHeight(mipmap), geometry.getDepth(mipmap)), Size())
}
Region Image::getRegion(uint32_t mipmap) const {
	KALVOREN_IMAGE_GEOMETRY(Region, Region(0, 0, 0, geometry.getWidth(mipmap), geometry.getHeight(mipmap), geometry.getDepth(mipmap)), Region())
}

#undef KALVOREN_IMAGE_GEOMETRY

const char *Image::getTypeName(Type type) { return type < NumTypes ? TypeNames[type] : ""; }

const char *Image::getTypeName() const { return getTypeName(getType()); }

// Returns the first, thus largest, level that fits within size in every dimension. With levels
// 256, 128 and 64 wide and high, a size of 100x100 gives 2. If none fits, the last level is
// returned; a depth of 0 is taken as 1.
uint32_t Image::findMipmap(const Size &size) const {
	const ImageObject *object = get<ImageObject>();
	if(object == nullptr || !object->geometry.isValid()) return 0;
	const ImageGeometry &geometry = object->geometry;
	for(uint32_t mipmap = 0; mipmap < geometry.mipmaps; mipmap++) {
		if(geometry.getWidth(mipmap) <= size.width && geometry.getHeight(mipmap) <= size.height && geometry.getDepth(mipmap) <= std::max(size.depth, 1u)) return mipmap;
	}
	return geometry.mipmaps - 1;
}

// Selects one level with all its layers and faces; a level out of range gives a default Slice.
Slice Image::getSlice(uint32_t mipmap) const {
	const ImageObject *object = get<ImageObject>();
	if(object == nullptr || mipmap >= object->geometry.mipmaps) return Slice();
	const ImageGeometry &geometry = object->geometry;
	return Slice(Layer(0, geometry.layers), Face(0, geometry.faces), Mipmap(mipmap, 1));
}

Slice Image::getSlice() const {
	const ImageObject *object = get<ImageObject>();
	if(object == nullptr || !object->geometry.isValid()) return Slice();
	const ImageGeometry &geometry = object->geometry;
	return Slice(Layer(0, geometry.layers), Face(0, geometry.faces), Mipmap(0, geometry.mipmaps));
}

void Image::setMetaInfo(const String &str) {
	ImageObject *object = get<ImageObject>();
	if(object != nullptr) object->meta = str;
}

String Image::getMetaInfo() const {
	const ImageObject *object = get<ImageObject>();
	return object != nullptr ? object->meta : String();
}

String Image::getDescription() const {
	const ImageObject *object = get<ImageObject>();
	if(object == nullptr || !object->geometry.isValid()) return String();
	const ImageGeometry &geometry = object->geometry;
	// The memory figure is the buffer actually held, so it reads 0 for an image that was never
	// allocated.
	return String::format("%s %s %ux%ux%u faces %u layers %u mipmaps %u memory %zu", TypeNames[geometry.type], getFormatText(geometry.format),
		geometry.width, geometry.height, geometry.depth, geometry.faces, geometry.layers, geometry.mipmaps, object->size);
}

size_t Image::getStride(uint32_t mipmap, uint32_t alignment) const {
	const ImageObject *object = get<ImageObject>();
	size_t size = 0;
	if(object != nullptr) object->geometry.getRowSize(mipmap, alignment, size);
	return size;
}

size_t Image::getMipmapSize(uint32_t mipmap, uint32_t alignment) const {
	const ImageObject *object = get<ImageObject>();
	size_t size = 0;
	if(object != nullptr) object->geometry.getMipmapSize(mipmap, alignment, size);
	return size;
}

// One layer's share across all levels and faces. The division is exact because each level's size
// is a multiple of the layer count. With several levels these bytes are not contiguous, as levels
// are the outermost order.
size_t Image::getLayerSize(uint32_t alignment) const {
	const ImageObject *object = get<ImageObject>();
	size_t size = 0;
	if(object == nullptr || !object->geometry.getDataSize(alignment, size)) return 0;
	return size / object->geometry.layers;
}

size_t Image::getDataSize(uint32_t alignment) const {
	const ImageObject *object = get<ImageObject>();
	size_t size = 0;
	if(object != nullptr) object->geometry.getDataSize(alignment, size);
	return size;
}

// Same order as ImageObject::getOffset(), but for a layout with padded rows, so it matches the
// stored pixels only when the alignment adds no padding. A result of 0 means either the first
// subresource or a refused argument.
size_t Image::getOffset(const Slice &slice, uint32_t alignment) const {
	const ImageObject *object = get<ImageObject>();
	if(object == nullptr || !object->geometry.contains(slice) || !isPowerOfTwo(alignment)) return 0;
	const ImageGeometry &geometry = object->geometry;
	size_t offset = 0, size = 0;
	for(uint32_t mipmap = 0; mipmap < slice.mipmap; mipmap++) {
		if(!geometry.getLevelSize(mipmap, alignment, size)) return 0;
		offset += size;
	}
	if(!geometry.getMipmapSize(slice.mipmap, alignment, size)) return 0;
	return offset + (size_t(slice.layer) * geometry.faces + slice.face) * size;
}

size_t Image::getMemory() const {
	const ImageObject *object = get<ImageObject>();
	return object != nullptr ? object->size : 0;
}

// creation

bool Image::create(Type type, Format format, const Size &size, uint32_t layers, Flags flags) {
	// Recorded before any check, so refused calls appear in the journal too.
	Journal::record("Image::create(%u, %u, %u, %u, %u, %u, %u)", type, format, size.width, size.height, size.depth, layers, flags);
	ImageObject *object = get<ImageObject>();
	if(object == nullptr) return false;
	ImageGeometry geometry;
	// Must follow the depth rule of ImageGeometry::make(). For a 2D image of 4x4 with a stray
	// depth of 16, counting the depth would ask for 5 levels where make() allows 3.
	uint32_t depth = type == Type3D ? size.depth : 1;
	uint32_t mipmaps = (flags & FlagMipmaps) ? ImageGeometry::getFullMipmaps(size.width, size.height, depth) : 1;
	if(!ImageGeometry::make("Image::create()", type, format, size, layers, mipmaps, geometry)) return false;
	// Allocation and zero filling are the defaults, and the flags switch them off. On failure the
	// previous image and its meta string remain.
	if(!object->reset("Image::create()", geometry, !(flags & FlagNoAllocate), !(flags & FlagNoClear))) return false;
	object->meta.clear();
	return true;
}

bool Image::create(Type type, Format format, const Size &size, Flags flags) { return create(type, format, size, 1, flags); }
bool Image::create2D(Format format, uint32_t width, uint32_t height, uint32_t layers, Flags flags) {
	return create(Type2D, format, Size(width, height, 1), layers, flags);
}
bool Image::create2D(Format format, uint32_t width, uint32_t height, Flags flags) { return create(Type2D, format, Size(width, height, 1), 1, flags); }
bool Image::create2D(Format format, uint32_t size, Flags flags) { return create(Type2D, format, Size(size, size, 1), 1, flags); }
bool Image::create3D(Format format, uint32_t width, uint32_t height, uint32_t depth, Flags flags) {
	return create(Type3D, format, Size(width, height, depth), 1, flags);
}
bool Image::create3D(Format format, uint32_t size, Flags flags) { return create(Type3D, format, Size(size, size, size), 1, flags); }
bool Image::createCube(Format format, uint32_t size, uint32_t layers, Flags flags) {
	return create(TypeCube, format, Size(size, size, 1), layers, flags);
}
bool Image::createCube(Format format, uint32_t size, Flags flags) { return create(TypeCube, format, Size(size, size, 1), 1, flags); }

// raw data

void *Image::getData(const Slice &slice) {
	ImageObject *object = get<ImageObject>();
	// The pointer leads to the first subresource of the slice. Further layers and faces follow it
	// directly only as far as the stored order makes them adjacent.
	if(object == nullptr || object->data == nullptr || !object->geometry.contains(slice)) return nullptr;
	return object->getData(slice.mipmap, slice.layer, slice.face);
}

// The cast lets both versions share one lookup, which writes nothing; the pointer is handed back
// as const.
const void *Image::getData(const Slice &slice) const { return const_cast<Image *>(this)->getData(slice); }

namespace {

// Walks the subresources of a slice against a caller's layout; call(image row, caller offset,
// row bytes, rows) for each block of rows.
struct SliceWalk {
	const ImageObject *object;
	Slice slice;
	uint32_t alignment;
	// A value other than 0 sets the caller's row distance for all levels of the slice and takes
	// the place of the alignment; 0 pads each level's rows to the alignment.
	size_t stride;

	// Gives the caller's row distance. For rows of 40 packed bytes, alignment 16 gives 48, while a
	// stride of 32 is refused because rows would overlap.
	bool getRow(uint32_t mipmap, size_t &row) const {
		size_t packed;
		if(!object->geometry.getRowSize(mipmap, 1, packed)) return false;
		if(stride != 0) {
			row = stride;
			return stride >= packed;
		}
		return object->geometry.getRowSize(mipmap, alignment, row);
	}

	// Validates the slice and layout as well as measuring them, and must succeed before run(). The
	// alignment has to be a power of two even when a stride overrides it. The last row is counted
	// at full distance, although run() touches only its packed bytes.
	bool getSize(size_t &size) const {
		size = 0;
		if(!object->geometry.contains(slice) || !isPowerOfTwo(alignment)) return false;
		const ImageGeometry &geometry = object->geometry;
		for(uint32_t mipmap = slice.mipmap; mipmap < slice.mipmap + slice.mipmaps; mipmap++) {
			size_t row, level;
			if(!getRow(mipmap, row)) return false;
			if(!checkedMul(row, geometry.getBlocksY(mipmap), level) || !checkedMul(level, geometry.getDepth(mipmap), level)) return false;
			if(!checkedMul(level, size_t(slice.faces) * slice.layers, level) || !checkedAdd(size, level, size)) return false;
		}
		return true;
	}

	// Ignores the results of its size calls, relying on an earlier successful getSize(). The
	// caller's buffer holds just the selected subresources, one after another, so offset starts at
	// 0 whatever the slice's position in the image.
	template <class Copy> void run(Copy copy) const {
		const ImageGeometry &geometry = object->geometry;
		size_t offset = 0;
		for(uint32_t mipmap = slice.mipmap; mipmap < slice.mipmap + slice.mipmaps; mipmap++) {
			size_t row = 0, packed = 0;
			getRow(mipmap, row);
			geometry.getRowSize(mipmap, 1, packed);
			// Rows are rows of blocks, and depth slices are stacked as further rows: a 64x64 level
			// with 4x4 blocks and depth 2 has 16 * 2 = 32.
			size_t rows = size_t(geometry.getBlocksY(mipmap)) * geometry.getDepth(mipmap);
			for(uint32_t layer = slice.layer; layer < slice.layer + slice.layers; layer++) {
				for(uint32_t face = slice.face; face < slice.face + slice.faces; face++) {
					uint8_t *image = object->getData(mipmap, layer, face);
					// Steps by packed in the image and by row in the caller's buffer, but copies
					// only packed bytes, so the caller's padding is neither read nor written.
					for(size_t y = 0; y < rows; y++) copy(image + y * packed, offset + y * row, packed);
					offset += rows * row;
				}
			}
		}
	}
};

} // namespace

// Tells a caller how large a buffer to provide for setData() or getData() with the same arguments.
// It needs only the geometry, not allocated pixels.
size_t Image::getCopySize(const Slice &slice, uint32_t alignment, size_t stride) const {
	const ImageObject *object = get<ImageObject>();
	if(object == nullptr) return 0;
	size_t size = 0;
	SliceWalk{object, slice, alignment, stride}.getSize(size);
	return size;
}

bool Image::setData(const void *src, const Slice &slice, uint32_t alignment, size_t stride) {
	Journal::record("Image::setData(%u %u %u %u %u %u, %u, %zu)", slice.face, slice.faces, slice.layer, slice.layers, slice.mipmap, slice.mipmaps, alignment, stride);
	ImageObject *object = get<ImageObject>();
	if(object == nullptr || object->data == nullptr || src == nullptr) return false;
	SliceWalk walk{object, slice, alignment, stride};
	size_t size;
	// The size itself is not used further; the call is here for its checks. No buffer length is
	// passed in, so src must hold what getCopySize() reports for these arguments.
	if(!walk.getSize(size)) {
		Log::printf(Log::Error, "Image::setData(): the slice, alignment %u or stride %zu does not fit the image\n", alignment, stride);
		return false;
	}
	const uint8_t *source = static_cast<const uint8_t *>(src);
	walk.run([&](uint8_t *image, size_t offset, size_t bytes) { std::memcpy(image, source + offset, bytes); });
	return true;
}

bool Image::getData(void *dest, const Slice &slice, uint32_t alignment, size_t stride) const {
	Journal::record("Image::getData(%u %u %u %u %u %u, %u, %zu)", slice.face, slice.faces, slice.layer, slice.layers, slice.mipmap, slice.mipmaps, alignment, stride);
	const ImageObject *object = get<ImageObject>();
	if(object == nullptr || object->data == nullptr || dest == nullptr) return false;
	SliceWalk walk{object, slice, alignment, stride};
	size_t size;
	// Checked before anything is written, so a refused call leaves dest unchanged.
	if(!walk.getSize(size)) {
		Log::printf(Log::Error, "Image::getData(): the slice, alignment %u or stride %zu does not fit the image\n", alignment, stride);
		return false;
	}
	uint8_t *target = static_cast<uint8_t *>(dest);
	walk.run([&](const uint8_t *image, size_t offset, size_t bytes) { std::memcpy(target + offset, image, bytes); });
	return true;
}

// Until the matching releaseData(), calls such as create() and clear() on this image fail with a
// logged error, because they would free memory still in use.
bool Image::acquireData() {
	ImageObject *object = get<ImageObject>();
	if(object == nullptr) return false;
	object->exports++;
	return true;
}

void Image::releaseData() {
	// Needs one call for each acquireData(). If the image has already been destroyed, the last of
	// these calls frees its pixels.
	if(ImageObject *object = ImageAccess::held(*this)) object->releaseExport();
}

uint32_t Image::getDataExports() const {
	const ImageObject *object = static_cast<const ImageObject *>(getObject());
	return object != nullptr ? object->exports.load() : 0;
}

} // namespace Kalvoren
