// The engine's CPU image: a 2D, 3D or cube image of one Format with layers and mipmap levels,
// loaded from and saved to PNG, JPEG, binary PGM/PPM and the engine's own container (".kvi",
// which keeps every format, type, layer and level), from a file name, a String or any Stream.
//
// Storage is mip-major: all of level 0 (layers, then faces, then depth slices, rows and pixels)
// in one block, then all of level 1 and so on; rows are packed. Sizes are computed in 64 bits and
// a size that does not fit is refused. Every failure is a result (false, 0, an empty image) with
// a message in the log; nothing throws.
//
// Views and samplers that hand the pixel memory out count themselves as exports of the image;
// while one is counted, the operations that would free or move the pixels (create*, load, info,
// clear) are refused and the memory outlives destroyPtr until the last handle lets go.
#pragma once

#include <Kalvoren/Format.h>
#include <Kalvoren/Handle.h>
#include <Kalvoren/String.h>
#include <Kalvoren/math/Records.h>

namespace Kalvoren {

class Async;
class Stream;

class KALVOREN_API Image : public HandleBase {
public:
	enum Type : uint32_t {
		TypeUnknown = 0,
		Type2D,
		Type3D,
		TypeCube,
		NumTypes,
	};

	// Creation: FlagMipmaps gives the full chain of levels, FlagNoClear leaves the memory as the
	// system gives it, FlagNoAllocate sets the geometry only. Loading: FlagMipmaps builds the
	// levels, FlagSRGB takes colour as sRGB-encoded. Saving: FlagFast and FlagBest choose the PNG
	// compression effort and JPEG's coding. Conversions: FlagMipmaps builds the levels of the result.
	enum Flags : uint32_t {
		FlagNone = 0,
		FlagMipmaps = 1u << 0,
		FlagNoClear = 1u << 1,
		FlagNoAllocate = 1u << 2,
		FlagFast = 1u << 3,
		FlagBest = 1u << 4,
		FlagPerceptual = 1u << 5,
		FlagPanorama = 1u << 6,
		FlagNormalize = 1u << 7,
		FlagGamma = 1u << 8,
		FlagSRGB = 1u << 9,
		NumFlags = 10,
	};

	// Resampling filters: Cubic is Mitchell-Netravali, CR Catmull-Rom, Sinc Lanczos with three
	// lobes, Box the area average, Max and Min the extreme texel under the footprint, Mip the 2x2
	// average of mipmap chains.
	enum Filter : uint32_t {
		FilterUnknown = 0,
		FilterPoint,
		FilterLinear,
		FilterCubic,
		FilterSinc,
		FilterBox,
		FilterMax,
		FilterMin,
		FilterMip,
		FilterCR,
		NumFilters,
	};

	// A new empty image (not loaded, no memory).
	Image();
	explicit Image(const char *name, Flags flags = FlagNone, uint32_t offset = 0);
	explicit Image(Stream &stream, Flags flags = FlagNone, uint32_t offset = 0);
	Image(Type type, Format format, const Size &size, Flags flags = FlagNone);
	Image(Type type, Format format, const Size &size, uint32_t layers, Flags flags = FlagNone);

	// A new image with a copy of this one's geometry, pixels and meta information.
	Image clonePtr() const;

	// Drops the geometry and the pixels.
	void clear();

	// The image has a geometry (created, loaded or read by info) / has pixel memory.
	bool isLoaded() const;
	bool isAllocated() const;

	Type getType() const;
	static const char *getTypeName(Type type);
	const char *getTypeName() const;
	Format getFormat() const;

	// Extents of a level (0 past the last level); faces is 6 for cube images, else 1.
	uint32_t getWidth(uint32_t mipmap = 0) const;
	uint32_t getHeight(uint32_t mipmap = 0) const;
	uint32_t getDepth(uint32_t mipmap = 0) const;
	uint32_t getFaces() const;
	uint32_t getLayers() const;
	uint32_t getMipmaps() const;
	// The first level whose extent is not larger than size in any dimension; the last level when
	// none is that small.
	uint32_t findMipmap(const Size &size) const;

	Size getSize(uint32_t mipmap = 0) const;
	// The whole extent of a level.
	Region getRegion(uint32_t mipmap = 0) const;
	// Every face and layer of one level / of the whole image.
	Slice getSlice(uint32_t mipmap) const;
	Slice getSlice() const;
	// New images holding a copy of a part: the region of the first face, layer and level of a
	// slice; all faces and layers of a slice (its levels too).
	Image getRegion(const Region &region, const Slice &slice = Slice()) const;
	Image getSlice(const Slice &slice) const;

	void setMetaInfo(const String &str);
	String getMetaInfo() const;
	// One line on type, format, extent, layers, levels and memory.
	String getDescription() const;

	// Memory layout with rows aligned to alignment bytes (a power of two; 0 is refused):
	// the bytes of a row (of blocks) of a level, of one face of one layer of a level (all its
	// depth slices), of one layer (every face and level), of the whole image, and the offset of
	// a slice's first face, layer and level.
	size_t getStride(uint32_t mipmap = 0, uint32_t alignment = 1) const;
	size_t getMipmapSize(uint32_t mipmap, uint32_t alignment = 1) const;
	size_t getLayerSize(uint32_t alignment = 1) const;
	size_t getDataSize(uint32_t alignment = 1) const;
	size_t getOffset(const Slice &slice, uint32_t alignment = 1) const;
	// The bytes of pixel memory held.
	size_t getMemory() const;

	bool create(Type type, Format format, const Size &size, uint32_t layers, Flags flags = FlagNone);
	bool create(Type type, Format format, const Size &size, Flags flags = FlagNone);
	bool create2D(Format format, uint32_t width, uint32_t height, uint32_t layers, Flags flags = FlagNone);
	bool create2D(Format format, uint32_t width, uint32_t height, Flags flags = FlagNone);
	bool create2D(Format format, uint32_t size, Flags flags = FlagNone);
	bool create3D(Format format, uint32_t width, uint32_t height, uint32_t depth, Flags flags = FlagNone);
	bool create3D(Format format, uint32_t size, Flags flags = FlagNone);
	bool createCube(Format format, uint32_t size, uint32_t layers, Flags flags = FlagNone);
	bool createCube(Format format, uint32_t size, Flags flags = FlagNone);

	// Reads the geometry and meta information only: the image is loaded without pixel memory.
	// offset skips bytes at the start of the file or at the stream's position. Given a task pool,
	// the work may be spread over its threads; the call returns when it is done.
	bool info(const char *name, Flags flags = FlagNone, uint32_t offset = 0, Async *async = nullptr);
	bool info(const String &name, Flags flags = FlagNone, uint32_t offset = 0, Async *async = nullptr);
	bool info(Stream &stream, Flags flags = FlagNone, uint32_t offset = 0, Async *async = nullptr);
	bool load(const char *name, Flags flags = FlagNone, uint32_t offset = 0, Async *async = nullptr);
	bool load(const String &name, Flags flags = FlagNone, uint32_t offset = 0, Async *async = nullptr);
	bool load(Stream &stream, Flags flags = FlagNone, uint32_t offset = 0, Async *async = nullptr);

	// The file kind follows the name's extension (png, jpg, jpeg, pgm, ppm, kvi); a stream takes
	// the extension of its name, and without one PNG where PNG holds the image, else kvi.
	// quality (1 to 100) is JPEG's.
	bool save(const char *name, Flags flags = FlagNone, uint32_t quality = 95) const;
	bool save(const String &name, Flags flags = FlagNone, uint32_t quality = 95) const;
	bool save(Stream &stream, Flags flags = FlagNone, uint32_t quality = 95) const;

	// Swaps two components of every pixel (plain formats).
	bool swap(uint32_t component_0, uint32_t component_1);

	// Copies src_region of src's first face, layer and level of src_slice (its faces and layers)
	// to dest_origin of this image's dest_slice. The formats must be equal; block formats copy
	// whole blocks.
	bool copy(const Image &src, const Origin &dest_origin, const Region &src_region, const Slice &dest_slice, const Slice &src_slice);
	bool copy(const Image &src, const Origin &dest_origin, const Region &src_region);
	bool copy(const Image &src, const Origin &dest_origin, const Slice &dest_slice);
	bool copy(const Image &src, const Slice &dest_slice, const Slice &src_slice);
	bool copy(const Image &src, const Origin &dest_origin);
	bool copy(const Image &src, const Slice &dest_slice);
	// One component of every pixel from a pixel image of the same geometry, converted by value.
	bool copy(const Image &src, uint32_t dest_component, uint32_t src_component);

	// Mirrors a region (the whole extent of the slice's levels when empty) of a slice; without
	// arguments every face, layer and level.
	bool flipX(const Region &region, const Slice &slice = Slice());
	bool flipX();
	bool flipY(const Region &region, const Slice &slice = Slice());
	bool flipY();

	// 2D and cube: the faces of a cube become layers of a 2D image and back (a 2D image of one
	// layer 6 times as wide as high is taken as a strip of faces); 2D and 3D: layers become depth
	// slices and back. Formats: every pixel format to every other, by value (normalised values
	// keep their meaning, integers their value, out of range values are clamped), and from and to
	// the block formats that have a codec here.
	Image toType(Type type, Flags flags = FlagNone, Async *async = nullptr) const;
	Image toFormat(Format format, Flags flags = FlagNone, Async *async = nullptr) const;
	// A one-component image of a component of a plain format.
	Image getComponent(uint32_t component) const;
	// A 2D image of the first face and layer of a slice's level, turned by a multiple of 90
	// degrees, counterclockwise for positive angles; each depth slice of a 3D image likewise.
	Image getRotated(int32_t angle, const Slice &slice = Slice()) const;
	// Level 0 of every face and layer resampled to size with min for shrinking and mag for
	// growing (each axis on its own).
	Image getResized(const Size &size, Filter min = FilterSinc, Filter mag = FilterCubic, Flags flags = FlagNone, Async *async = nullptr) const;
	// The image with its full chain of levels, each from the one above.
	Image getMipmapped(Filter filter = FilterMip, Flags flags = FlagNone, Async *async = nullptr) const;

	// 0 for equal pixels; else the largest difference between two components (integer codes,
	// float values rounded up; 1 for differing block formats); -1 when type, format or extents
	// differ or either image has no memory.
	int32_t compare(const Image &image) const;

	// The first texel of a slice's first face, layer and level; null outside the image.
	void *getData(const Slice &slice = Slice());
	const void *getData(const Slice &slice = Slice()) const;
	// Copies between the image and memory laid out level by level, then layer by layer and face
	// by face, rows aligned to alignment or stride bytes apart (a stride, when not 0, serves every
	// level and must hold a row of the slice's first level).
	bool setData(const void *src, const Slice &slice = Slice(), uint32_t alignment = 1, size_t stride = 0);
	bool getData(void *dest, const Slice &slice = Slice(), uint32_t alignment = 1, size_t stride = 0) const;
	// The bytes such a copy touches; 0 for a slice outside the image, a stride too small for a
	// row, an alignment that is no power of two, or a size that does not fit.
	size_t getCopySize(const Slice &slice, uint32_t alignment = 1, size_t stride = 0) const;

	// Export counting of the pixel memory (views, samplers).
	bool acquireData();
	void releaseData();
	uint32_t getDataExports() const;

private:
	friend class ImageAccess;
	explicit Image(SharedObject *object) : HandleBase(object) {}
};

} // namespace Kalvoren
