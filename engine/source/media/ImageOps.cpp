/*
 * Copies, mirrors, cuts out and converts the pixels of images, and measures how far two images
 * differ. Methods that change an image write into its own storage and return a bool; those that
 * build one work out a new ImageGeometry, allocate through ImageAccess::make and fill the target,
 * or return an empty image when a check fails. Region copies test bounds first and block alignment
 * second, and the address arithmetic after them relies on both. Type changes pass through a 2D
 * array and block formats through a pixel format, by calling the same method again on the
 * intermediate image.
 */
#include "source/AsyncParts.h"
#include "source/media/BlockCodec.h"
#include "source/media/FormatLayout.h"
#include "source/media/ImageObject.h"
#include "source/media/ImagePixels.h"

#include <Kalvoren/Journal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Kalvoren {

namespace {

const ImageObject *getPixels(const Image &image, const char *func) {
	const ImageObject *object = ImageAccess::get(image);
	if(object == nullptr || object->data == nullptr) {
		Log::printf(Log::Error, "%s: the image has no pixels\n", func);
		return nullptr;
	}
	return object;
}

// A region with a zero extent stands for the whole level.
Region getFullRegion(const ImageGeometry &geometry, const Region &region, uint32_t mipmap) {
	// One zero extent drops the whole region, offsets included: x 8 with width 0 and height 4
	// gives the full level from 0, 0, 0, not a strip at x 8.
	if(region.width != 0 && region.height != 0 && region.depth != 0) return region;
	return Region(0, 0, 0, geometry.getWidth(mipmap), geometry.getHeight(mipmap), geometry.getDepth(mipmap));
}

bool insideLevel(const ImageGeometry &geometry, uint32_t mipmap, uint32_t x, uint32_t y, uint32_t z, uint32_t width, uint32_t height, uint32_t depth) {
	// The count is compared with what is left after base because base + count could wrap: with
	// base 4, total 8 and count 0xFFFFFFFE the sum would be 2, while 8 - 4 = 4 rejects it. Testing
	// base < total first keeps the subtraction from wrapping.
	auto inside = [](uint32_t base, uint32_t count, uint32_t total) { return count != 0 && base < total && count <= total - base; };
	return inside(x, width, geometry.getWidth(mipmap)) && inside(y, height, geometry.getHeight(mipmap)) && inside(z, depth, geometry.getDepth(mipmap));
}

// Block formats copy whole blocks: a region starts on a block and ends on one or at the edge.
bool onBlocks(const ImageGeometry &geometry, uint32_t mipmap, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
	// With 4x4 blocks on a level 10 wide, x 8 with width 2 passes because it ends at the edge,
	// while x 4 with width 2 ends inside a block and fails. The sums need insideLevel() to have
	// passed, which rules out wrapping.
	uint32_t bw = getFormatBlockWidth(geometry.format), bh = getFormatBlockHeight(geometry.format);
	bool end_x = (x + width) % bw == 0 || x + width == geometry.getWidth(mipmap);
	bool end_y = (y + height) % bh == 0 || y + height == geometry.getHeight(mipmap);
	return x % bw == 0 && y % bh == 0 && end_x && end_y;
}

// Converts n pixels between pixel formats through four channels of doubles.
void convertPixels(const PixelCodec &from, const PixelCodec &to, const uint8_t *src, uint8_t *dest, size_t count) {
	// Bounds the stack buffer to 1024 pixels of four doubles, 32 KB, whatever the count. 2500
	// pixels run as 1024, 1024 and 452.
	constexpr size_t Chunk = 1024;
	double channels[Chunk * 4];
	for(size_t done = 0; done < count; done += Chunk) {
		size_t n = std::min(Chunk, count - done);
		from.decode(src + done * from.getPixelSize(), n, channels);
		to.encode(channels, n, dest + done * to.getPixelSize());
	}
}

} // namespace

bool Image::swap(uint32_t component_0, uint32_t component_1) {
	Journal::record("Image::swap(%u, %u)", component_0, component_1);
	const ImageObject *object = getPixels(*this, "Image::swap()");
	if(object == nullptr) return false;
	Format format = object->geometry.format;
	uint32_t components = getFormatComponents(format);
	if(!isPlainFormat(format) || component_0 >= components || component_1 >= components) {
		Log::printf(Log::Error, "Image::swap(): can't swap components %u and %u of %s\n", component_0, component_1, getFormatText(format));
		return false;
	}
	// The division needs components of equal width. A 4-byte pixel with 4 components gives size 1,
	// so swapping 0 and 2 exchanges bytes 0 and 2 of each pixel.
	uint32_t size = getFormatPixelSize(format) / components;
	uint8_t *a = object->data + component_0 * size, *b = object->data + component_1 * size;
	uint32_t pixel = getFormatPixelSize(format);
	// Holds one component, so a component may take at most 8 bytes.
	uint8_t tmp[8];
	for(size_t i = 0, count = object->size / pixel; i < count; i++, a += pixel, b += pixel) {
		std::memcpy(tmp, a, size);
		std::memcpy(a, b, size);
		std::memcpy(b, tmp, size);
	}
	return true;
}

// Copies a region of one mipmap over a run of layers and faces. src_slice alone sets how many
// layers and faces are copied; dest_slice gives only the first ones to write and the mipmap.
// Formats must match because rows move as raw bytes. The checks come before the first write, so a
// refused copy leaves the image as it was.
bool Image::copy(const Image &src, const Origin &dest_origin, const Region &src_region, const Slice &dest_slice, const Slice &src_slice) {
	Journal::record("Image::copy(%u %u %u, %u %u %u %u %u %u, %u %u %u %u %u %u, %u %u %u %u %u %u)", dest_origin.x, dest_origin.y, dest_origin.z,
		src_region.x, src_region.y, src_region.z, src_region.width, src_region.height, src_region.depth, dest_slice.face, dest_slice.faces,
		dest_slice.layer, dest_slice.layers, dest_slice.mipmap, dest_slice.mipmaps, src_slice.face, src_slice.faces, src_slice.layer,
		src_slice.layers, src_slice.mipmap, src_slice.mipmaps);
	const char *func = "Image::copy()";
	const ImageObject *dest = getPixels(*this, func);
	const ImageObject *source = getPixels(src, func);
	if(dest == nullptr || source == nullptr) return false;
	// copying within one image reads from a copy of it
	Image copy_of_self;
	// With a shared object the two regions could overlap, which memcpy does not allow. The clone
	// is declared outside this block because source points into it until the copy ends.
	if(dest == source) {
		copy_of_self = src.clonePtr();
		source = getPixels(copy_of_self, func);
		if(source == nullptr) return false;
	}
	const ImageGeometry &dg = dest->geometry, &sg = source->geometry;
	if(dg.format != sg.format) {
		Log::printf(Log::Error, "%s: formats %s and %s differ\n", func, getFormatText(dg.format), getFormatText(sg.format));
		return false;
	}
	Region region = getFullRegion(sg, src_region, src_slice.mipmap);
	Slice target(Layer(dest_slice.layer, src_slice.layers), Face(dest_slice.face, src_slice.faces), Mipmap(dest_slice.mipmap, 1));
	Slice from(Layer(src_slice.layer, src_slice.layers), Face(src_slice.face, src_slice.faces), Mipmap(src_slice.mipmap, 1));
	if(!sg.contains(from) || !dg.contains(target) || !insideLevel(sg, from.mipmap, region.x, region.y, region.z, region.width, region.height, region.depth) ||
		!insideLevel(dg, target.mipmap, dest_origin.x, dest_origin.y, dest_origin.z, region.width, region.height, region.depth)) {
		Log::printf(Log::Error, "%s: the region or slice lies outside an image\n", func);
		return false;
	}
	// Both images are tested because the edge exception depends on the level: a region ending at
	// 10 on 4-wide blocks passes for a source 10 wide but fails for a destination 12 wide, where
	// the last block holds two more columns that would be overwritten.
	if(!onBlocks(sg, from.mipmap, region.x, region.y, region.width, region.height) ||
		!onBlocks(dg, target.mipmap, dest_origin.x, dest_origin.y, region.width, region.height)) {
		Log::printf(Log::Error, "%s: the region does not lie on blocks\n", func);
		return false;
	}
	uint32_t bw = getFormatBlockWidth(sg.format), bh = getFormatBlockHeight(sg.format), block = getFormatBlockSize(sg.format);
	size_t src_row = 0, dest_row = 0;
	sg.getRowSize(from.mipmap, 1, src_row);
	dg.getRowSize(target.mipmap, 1, dest_row);
	size_t src_plane = src_row * sg.getBlocksY(from.mipmap), dest_plane = dest_row * dg.getBlocksY(target.mipmap);
	// Rounds up so that a partial block at the edge is copied whole: width 10 with 4-wide blocks
	// of 8 bytes gives (10 + 3) / 4 = 3 blocks, 24 bytes.
	size_t bytes = size_t((region.width + bw - 1) / bw) * block;
	uint32_t rows = (region.height + bh - 1) / bh;
	for(uint32_t layer = 0; layer < from.layers; layer++) {
		for(uint32_t face = 0; face < from.faces; face++) {
			const uint8_t *s = source->getData(from.mipmap, from.layer + layer, from.face + face);
			uint8_t *d = dest->getData(target.mipmap, target.layer + layer, target.face + face);
			for(uint32_t z = 0; z < region.depth; z++) {
				for(uint32_t y = 0; y < rows; y++) {
					// Dividing x and y into blocks is exact only because onBlocks() tested the
					// origins. With 4x4 blocks of 8 bytes, x 8 and y 4 lie at src_row + 16 within
					// their plane.
					const uint8_t *sp = s + (region.z + z) * src_plane + (region.y / bh + y) * src_row + size_t(region.x / bw) * block;
					uint8_t *dp = d + (dest_origin.z + z) * dest_plane + (dest_origin.y / bh + y) * dest_row + size_t(dest_origin.x / bw) * block;
					std::memcpy(dp, sp, bytes);
				}
			}
		}
	}
	return true;
}

// The shorter overloads fill in default objects and leave the journal, checks and copying to the
// full copy().
bool Image::copy(const Image &src, const Origin &dest_origin, const Region &src_region) { return copy(src, dest_origin, src_region, Slice(), Slice()); }
bool Image::copy(const Image &src, const Origin &dest_origin, const Slice &dest_slice) { return copy(src, dest_origin, Region(), dest_slice, Slice()); }
bool Image::copy(const Image &src, const Slice &dest_slice, const Slice &src_slice) { return copy(src, Origin(), Region(), dest_slice, src_slice); }
bool Image::copy(const Image &src, const Origin &dest_origin) { return copy(src, dest_origin, Region(), Slice(), Slice()); }
bool Image::copy(const Image &src, const Slice &dest_slice) { return copy(src, Origin(), Region(), dest_slice, Slice()); }

// Copies one component over the whole storage, decoding with one codec and encoding with the
// other. Formats may differ but shapes may not, because both pointers walk in step, a pixel at a
// time, and the count is taken from the destination alone.
bool Image::copy(const Image &src, uint32_t dest_component, uint32_t src_component) {
	Journal::record("Image::copy(%u, %u)", dest_component, src_component);
	const char *func = "Image::copy()";
	const ImageObject *dest = getPixels(*this, func);
	const ImageObject *source = getPixels(src, func);
	if(dest == nullptr || source == nullptr) return false;
	const ImageGeometry &dg = dest->geometry, &sg = source->geometry;
	PixelCodec to, from;
	if(!to.init(dg.format) || !from.init(sg.format) || dest_component >= to.getFields() || src_component >= from.getFields()) {
		Log::printf(Log::Error, "%s: can't copy component %u of %s to component %u of %s\n", func, src_component, getFormatText(sg.format),
			dest_component, getFormatText(dg.format));
		return false;
	}
	if(dg.type != sg.type || dg.width != sg.width || dg.height != sg.height || dg.depth != sg.depth || dg.layers != sg.layers || dg.mipmaps != sg.mipmaps) {
		Log::printf(Log::Error, "%s: the images differ in shape\n", func);
		return false;
	}
	size_t count = dest->size / to.getPixelSize();
	const uint8_t *s = source->data;
	uint8_t *d = dest->data;
	for(size_t i = 0; i < count; i++, s += from.getPixelSize(), d += to.getPixelSize()) to.writeField(d, dest_component, from.readField(s, src_component));
	return true;
}

namespace {

// Mirrors in place by exchanging pairs from both ends towards the middle. An explicit region
// touches only the first mipmap of the slice, since its coordinates fit one level, while an empty
// region covers each level of the slice at that level's size. When all is set, the image's own
// slice replaces the one passed.
bool flip(Image &image, const Region &src_region, const Slice &slice, bool all, bool horizontal, const char *func) {
	const ImageObject *object = getPixels(image, func);
	if(object == nullptr) return false;
	const ImageGeometry &geometry = object->geometry;
	// Exchanging blocks would leave the pixels inside each block in their old order.
	if(!isPixelFormat(geometry.format)) {
		Log::printf(Log::Error, "%s: can't flip blocks of %s\n", func, getFormatText(geometry.format));
		return false;
	}
	Slice range = all ? image.getSlice() : slice;
	if(!geometry.contains(range)) {
		Log::printf(Log::Error, "%s: the slice lies outside the image\n", func);
		return false;
	}
	bool whole = src_region.width == 0 || src_region.height == 0 || src_region.depth == 0;
	// With mipmap 1 and mipmaps 3, an empty region runs levels 1 to 3 and an explicit one level 1
	// alone.
	uint32_t last = whole ? range.mipmap + range.mipmaps : range.mipmap + 1;
	uint32_t pixel = getFormatPixelSize(geometry.format);
	std::vector<uint8_t> tmp;
	for(uint32_t mipmap = range.mipmap; mipmap < last; mipmap++) {
		Region region = getFullRegion(geometry, src_region, mipmap);
		if(!insideLevel(geometry, mipmap, region.x, region.y, region.z, region.width, region.height, region.depth)) {
			Log::printf(Log::Error, "%s: the region lies outside the image\n", func);
			return false;
		}
		size_t row = size_t(geometry.getWidth(mipmap)) * pixel, plane = row * geometry.getHeight(mipmap);
		size_t bytes = size_t(region.width) * pixel;
		tmp.resize(bytes);
		for(uint32_t layer = range.layer; layer < range.layer + range.layers; layer++) {
			for(uint32_t face = range.face; face < range.face + range.faces; face++) {
				uint8_t *data = object->getData(mipmap, layer, face);
				for(uint32_t z = region.z; z < region.z + region.depth; z++) {
					uint8_t *base = data + z * plane + region.y * row + size_t(region.x) * pixel;
					if(horizontal) {
						for(uint32_t y = 0; y < region.height; y++) {
							uint8_t *p = base + y * row;
							// Stops at half the width, since going on would undo the flip. Width 5
							// exchanges 0 with 4 and 1 with 3, and column 2 stays.
							for(uint32_t x = 0; x < region.width / 2; x++) {
								uint8_t *a = p + size_t(x) * pixel, *b = p + size_t(region.width - 1 - x) * pixel;
								std::swap_ranges(a, a + pixel, b);
							}
						}
					} else {
						// Rows are exchanged only across the region's bytes, so pixels to its left
						// and right keep their place.
						for(uint32_t y = 0; y < region.height / 2; y++) {
							uint8_t *a = base + y * row, *b = base + (region.height - 1 - y) * row;
							std::swap_ranges(a, a + bytes, b);
						}
					}
				}
			}
		}
	}
	return true;
}

} // namespace

bool Image::flipX(const Region &region, const Slice &slice) {
	Journal::record("Image::flipX(%u %u %u %u %u %u)", region.x, region.y, region.z, region.width, region.height, region.depth);
	return flip(*this, region, slice, false, true, "Image::flipX()");
}
bool Image::flipX() {
	Journal::record("Image::flipX()");
	return flip(*this, Region(), Slice(), true, true, "Image::flipX()");
}
bool Image::flipY(const Region &region, const Slice &slice) {
	Journal::record("Image::flipY(%u %u %u %u %u %u)", region.x, region.y, region.z, region.width, region.height, region.depth);
	return flip(*this, region, slice, false, false, "Image::flipY()");
}
bool Image::flipY() {
	Journal::record("Image::flipY()");
	return flip(*this, Region(), Slice(), true, false, "Image::flipY()");
}

// Builds an image of one level and one layer from a region; a 3D source stays 3D and others become
// 2D. Only the first layer, face and mipmap of the slice are used.
Image Image::getRegion(const Region &src_region, const Slice &slice) const {
	const char *func = "Image::getRegion()";
	const ImageObject *object = getPixels(*this, func);
	if(object == nullptr) return ImageAccess::empty();
	const ImageGeometry &geometry = object->geometry;
	Region region = getFullRegion(geometry, src_region, slice.mipmap);
	ImageGeometry result;
	Type type = geometry.type == Type3D ? Type3D : Type2D;
	if(!ImageGeometry::make(func, type, geometry.format, Size(region.width, region.height, region.depth), 1, 1, result)) return ImageAccess::empty();
	Image image = ImageAccess::make(func, result, false);
	Slice from(Layer(slice.layer, 1), Face(slice.face, 1), Mipmap(slice.mipmap, 1));
	// copy() makes the bounds and block checks and also fails when the new image has no pixels, so
	// this one test covers both.
	if(!image.copy(*this, Origin(), region, Slice(), from)) return ImageAccess::empty();
	return image;
}

// Copies whole levels as raw bytes, so block formats need no path of their own. Level 0 of the
// result is level slice.mipmap of the source.
Image Image::getSlice(const Slice &slice) const {
	const char *func = "Image::getSlice()";
	const ImageObject *object = getPixels(*this, func);
	if(object == nullptr) return ImageAccess::empty();
	const ImageGeometry &geometry = object->geometry;
	if(!geometry.contains(slice)) {
		Log::printf(Log::Error, "%s: the slice lies outside the image\n", func);
		return ImageAccess::empty();
	}
	Type type = geometry.type;
	uint32_t layers = slice.layers;
	// faces of a cube that are not all six become layers of a 2D image
	if(type == TypeCube && slice.faces != 6) {
		type = Type2D;
		layers *= slice.faces;
	}
	ImageGeometry result;
	Size size(geometry.getWidth(slice.mipmap), geometry.getHeight(slice.mipmap), geometry.getDepth(slice.mipmap));
	if(!ImageGeometry::make(func, type, geometry.format, size, layers, slice.mipmaps, result)) return ImageAccess::empty();
	Image image = ImageAccess::make(func, result, false);
	ImageObject *target = ImageAccess::get(image);
	if(target == nullptr) return image;
	for(uint32_t mipmap = 0; mipmap < slice.mipmaps; mipmap++) {
		size_t size = 0;
		// The copy relies on this level having the same size in the result as in the source.
		geometry.getMipmapSize(slice.mipmap + mipmap, 1, size);
		for(uint32_t layer = 0; layer < slice.layers; layer++) {
			for(uint32_t face = 0; face < slice.faces; face++) {
				// With two layers of three faces, layer 1 and face 2 go to layer 1 * 3 + 2 = 5 of
				// the 2D result.
				uint32_t index = layer * slice.faces + face;
				uint8_t *d = result.faces == 6 ? target->getData(mipmap, layer, face) : target->getData(mipmap, index, 0);
				std::memcpy(d, object->getData(slice.mipmap + mipmap, slice.layer + layer, slice.face + face), size);
			}
		}
	}
	target->meta = object->meta;
	return image;
}

// Rearranges the same pixels under another type. A source that is not 2D is flattened first and
// the method calls itself, so the later code only turns 2D arrays into 3D images or cubes. flags
// and async matter only for the strip of six faces.
Image Image::toType(Type type, Flags flags, Async *async) const {
	Journal::record("Image::toType(%u, %u, %s)", type, flags, async != nullptr ? "async" : "null");
	const char *func = "Image::toType()";
	const ImageObject *object = getPixels(*this, func);
	if(object == nullptr) return ImageAccess::empty();
	const ImageGeometry &geometry = object->geometry;
	if(type == TypeUnknown || type >= NumTypes) {
		Log::printf(Log::Error, "%s: unknown type %u\n", func, type);
		return ImageAccess::empty();
	}
	if(type == geometry.type) return clonePtr();
	// every other path goes through a 2D array
	if(geometry.type != Type2D) {
		// A cube of 2 layers becomes 12 layers and keeps its mipmaps. A 3D image of depth 16
		// becomes 16 layers with one mipmap, since its slice count depends on the level while a 2D
		// array has the same layers at each.
		ImageGeometry flat = geometry;
		flat.type = Type2D;
		flat.faces = 1;
		if(geometry.type == TypeCube) flat.layers = geometry.layers * 6;
		else {
			flat.layers = geometry.depth;
			flat.depth = 1;
			flat.mipmaps = 1;
		}
		Image image = ImageAccess::make(func, flat, false);
		ImageObject *target = ImageAccess::get(image);
		if(target == nullptr) return image;
		// the level 0 storage of a 3D image is its depth slices one after the other
		std::memcpy(target->data, object->data, target->size);
		target->meta = object->meta;
		// The intermediate image is 2D, so the nested call skips this block. A one-layer cube
		// turned into 3D passes through 6 layers and ends with depth 6.
		return type == Type2D ? image : image.toType(type, flags, async);
	}
	ImageGeometry result;
	if(type == Type3D) {
		// Only one mipmap is made. The copy takes target->size bytes from the front of the source,
		// so it relies on level 0 of the layers lying there in order.
		if(!ImageGeometry::make(func, Type3D, geometry.format, Size(geometry.width, geometry.height, geometry.layers), 1, 1, result)) return ImageAccess::empty();
		Image image = ImageAccess::make(func, result, false);
		if(ImageObject *target = ImageAccess::get(image)) {
			std::memcpy(target->data, object->data, target->size);
			target->meta = object->meta;
		}
		return image;
	}
	// to a cube: square layers in sixes, or one strip of six faces side by side
	if(geometry.width == geometry.height && geometry.layers % 6 == 0) {
		// 12 square layers make 2 cube layers, mipmaps included. A single layer never gets here,
		// as 1 % 6 is not 0, and goes on to the strip test.
		if(!ImageGeometry::make(func, TypeCube, geometry.format, Size(geometry.width, geometry.height, 1), geometry.layers / 6, geometry.mipmaps, result)) return ImageAccess::empty();
		Image image = ImageAccess::make(func, result, false);
		if(ImageObject *target = ImageAccess::get(image)) {
			std::memcpy(target->data, object->data, target->size);
			target->meta = object->meta;
		}
		return image;
	}
	if(geometry.layers == 1 && geometry.width == geometry.height * 6) {
		uint32_t size = geometry.height;
		if(!ImageGeometry::make(func, TypeCube, geometry.format, Size(size, size, 1), 1, 1, result)) return ImageAccess::empty();
		Image image = ImageAccess::make(func, result, false);
		for(uint32_t face = 0; face < 6; face++) {
			// A 384x64 strip gives faces of 64x64, face 2 starting at x 128. copy() refuses a face
			// size that cuts a block, and one refused face discards the result.
			if(!image.copy(*this, Origin(), Region(face * size, 0, 0, size, size, 1), Slice(Face(face, 1)), Slice())) return ImageAccess::empty();
		}
		if(ImageObject *target = ImageAccess::get(image)) target->meta = object->meta;
		// The strip filled level 0 only, so further levels have to be computed.
		return (flags & FlagMipmaps) ? image.getMipmapped(FilterMip, FlagNone, async) : image;
	}
	Log::printf(Log::Error, "%s: a %ux%u image of %u layers makes no cube\n", func, geometry.width, geometry.height, geometry.layers);
	return ImageAccess::empty();
}

// A matching format gives a clone, a block source is decoded, a block target is encoded, and other
// pairs are converted pixel by pixel. Between two block formats these chain: decode here, then the
// nested call converts if needed and encodes. Shape and meta carry over.
Image Image::toFormat(Format format, Flags flags, Async *async) const {
	Journal::record("Image::toFormat(%u, %u, %s)", format, flags, async != nullptr ? "async" : "null");
	const char *func = "Image::toFormat()";
	const ImageObject *object = getPixels(*this, func);
	if(object == nullptr) return ImageAccess::empty();
	const ImageGeometry &geometry = object->geometry;
	if(getFormatBlockSize(format) == 0) {
		Log::printf(Log::Error, "%s: unknown format %u\n", func, format);
		return ImageAccess::empty();
	}
	if(format == geometry.format) return clonePtr();
	// blocks go through their pixel format
	if(isBlockFormat(geometry.format)) {
		if(!canDecodeBlocks(geometry.format)) {
			Log::printf(Log::Error, "%s: can't decode %s\n", func, getFormatText(geometry.format));
			return ImageAccess::empty();
		}
		ImageGeometry plain = geometry;
		plain.format = toPixelFormat(geometry.format);
		Image image = ImageAccess::make(func, plain, false);
		ImageObject *target = ImageAccess::get(image);
		if(target == nullptr) return image;
		// One unit of work: a depth slice of one mipmap, with index joining layer and face. For a
		// cube, index 8 unpacks to layer 8 / 6 = 1 and face 8 % 6 = 2.
		struct Plane {
			uint32_t mipmap, index, z;
		};
		std::vector<Plane> planes;
		for(uint32_t mipmap = 0; mipmap < geometry.mipmaps; mipmap++) {
			for(uint32_t index = 0; index < geometry.layers * geometry.faces; index++) {
				for(uint32_t z = 0; z < geometry.getDepth(mipmap); z++) planes.push_back({mipmap, index, z});
			}
		}
		// Atomic because parts may run on several threads. A failed part does not stop the others.
		// The lambda refers to locals, so runParts() must not return before the last part is done.
		std::atomic<bool> failed{false};
		runParts(async, uint32_t(planes.size()), [&](uint32_t i) {
			const Plane &plane = planes[i];
			size_t src_size = 0, dest_size = 0;
			geometry.getMipmapSize(plane.mipmap, 1, src_size);
			plain.getMipmapSize(plane.mipmap, 1, dest_size);
			uint32_t depth = geometry.getDepth(plane.mipmap);
			// Slices of a level lie one after the other in equal sizes: 4096 bytes with depth 4
			// step by 1024.
			const uint8_t *src = object->getData(plane.mipmap, plane.index / geometry.faces, plane.index % geometry.faces) + plane.z * (src_size / depth);
			uint8_t *dest = target->getData(plane.mipmap, plane.index / geometry.faces, plane.index % geometry.faces) + plane.z * (dest_size / depth);
			if(!decodeBlocks(func, geometry.format, src, geometry.getWidth(plane.mipmap), geometry.getHeight(plane.mipmap), dest)) failed = true;
		}, Claims::AtOnce);
		if(failed) return ImageAccess::empty();
		target->meta = object->meta;
		return plain.format == format ? image : image.toFormat(format, flags, async);
	}
	if(isBlockFormat(format)) {
		if(!canEncodeBlocks(format)) {
			Log::printf(Log::Error, "%s: can't encode %s\n", func, getFormatText(format));
			return ImageAccess::empty();
		}
		Format pixel = toPixelFormat(format);
		// The encoder reads the pixel format that belongs to the block format, so other pixels are
		// converted first. source must outlive the encoding because src_object points into it.
		Image source = geometry.format == pixel ? *this : toFormat(pixel, flags, async);
		const ImageObject *src_object = getPixels(source, func);
		if(src_object == nullptr) return ImageAccess::empty();
		ImageGeometry blocks = geometry;
		blocks.format = format;
		Image image = ImageAccess::make(func, blocks, false);
		ImageObject *target = ImageAccess::get(image);
		if(target == nullptr) return image;
		const ImageGeometry &pg = src_object->geometry;
		// Flat triples of mipmap, index and z: part 2 reads entries 6, 7 and 8.
		std::vector<uint32_t> planes;
		for(uint32_t mipmap = 0; mipmap < geometry.mipmaps; mipmap++) {
			for(uint32_t index = 0; index < geometry.layers * geometry.faces; index++) {
				for(uint32_t z = 0; z < geometry.getDepth(mipmap); z++) planes.push_back(mipmap), planes.push_back(index), planes.push_back(z);
			}
		}
		std::atomic<bool> failed{false};
		runParts(async, uint32_t(planes.size() / 3), [&](uint32_t i) {
			uint32_t mipmap = planes[i * 3], index = planes[i * 3 + 1], z = planes[i * 3 + 2];
			size_t src_size = 0, dest_size = 0;
			pg.getMipmapSize(mipmap, 1, src_size);
			blocks.getMipmapSize(mipmap, 1, dest_size);
			uint32_t depth = geometry.getDepth(mipmap);
			const uint8_t *src = src_object->getData(mipmap, index / geometry.faces, index % geometry.faces) + z * (src_size / depth);
			uint8_t *dest = target->getData(mipmap, index / geometry.faces, index % geometry.faces) + z * (dest_size / depth);
			if(!encodeBlocks(func, format, src, geometry.getWidth(mipmap), geometry.getHeight(mipmap), dest, flags)) failed = true;
		}, Claims::AtOnce);
		if(failed) return ImageAccess::empty();
		target->meta = object->meta;
		return image;
	}
	PixelCodec from, to;
	from.init(geometry.format);
	to.init(format);
	ImageGeometry result = geometry;
	result.format = format;
	Image image = ImageAccess::make(func, result, false);
	ImageObject *target = ImageAccess::get(image);
	if(target == nullptr) return image;
	// packed pixel storage is one run of pixels
	size_t count = object->size / from.getPixelSize();
	// Splits by pixel count, not by level or layer: 200000 pixels give (200000 + 65535) / 65536 =
	// 4 parts, the last starting at 196608 with 3392 pixels. Parts write separate ranges, so they
	// need no lock.
	constexpr size_t Part = 1 << 16;
	uint32_t parts = uint32_t((count + Part - 1) / Part);
	runParts(async, parts, [&](uint32_t part) {
		// Widened first, since a 32-bit product would wrap from part 65536 on.
		size_t first = size_t(part) * Part;
		convertPixels(from, to, object->data + first * from.getPixelSize(), target->data + first * to.getPixelSize(), std::min(Part, count - first));
	}, Claims::AtOnce);
	target->meta = object->meta;
	return image;
}

Image Image::getComponent(uint32_t component) const {
	Journal::record("Image::getComponent(%u)", component);
	const char *func = "Image::getComponent()";
	const ImageObject *object = getPixels(*this, func);
	if(object == nullptr) return ImageAccess::empty();
	const ImageGeometry &geometry = object->geometry;
	Format format = toFormatComponents(geometry.format, 1);
	if(!isPlainFormat(geometry.format) || format == FormatUnknown || component >= getFormatComponents(geometry.format)) {
		Log::printf(Log::Error, "%s: no component %u of %s\n", func, component, getFormatText(geometry.format));
		return ImageAccess::empty();
	}
	ImageGeometry result = geometry;
	result.format = format;
	Image image = ImageAccess::make(func, result, false);
	ImageObject *target = ImageAccess::get(image);
	if(target == nullptr) return image;
	uint32_t size = getFormatPixelSize(format), pixel = getFormatPixelSize(geometry.format);
	// The source steps by whole pixels while the target is packed. Component 2 of an 8-byte pixel
	// with four components starts at byte 4.
	const uint8_t *s = object->data + component * size;
	uint8_t *d = target->data;
	for(size_t i = 0, count = target->size / size; i < count; i++, s += pixel, d += size) std::memcpy(d, s, size);
	target->meta = object->meta;
	return image;
}

// Returns -1 when the images can't be compared, 0 when their bytes are equal, and otherwise the
// largest field difference, at least 1. It reads the objects directly because a missing image is
// an answer here, not an error to log.
int32_t Image::compare(const Image &image) const {
	const ImageObject *a = ImageAccess::get(*this), *b = ImageAccess::get(image);
	if(a == nullptr || b == nullptr || a->data == nullptr || b->data == nullptr) return -1;
	const ImageGeometry &ga = a->geometry, &gb = b->geometry;
	if(ga.type != gb.type || ga.format != gb.format || ga.width != gb.width || ga.height != gb.height || ga.depth != gb.depth || ga.layers != gb.layers ||
		ga.mipmaps != gb.mipmaps || a->size != b->size) {
		return -1;
	}
	if(std::memcmp(a->data, b->data, a->size) == 0) return 0;
	PixelCodec codec;
	// The bytes are known to differ but can't be measured, so the smallest difference is returned.
	if(!codec.init(ga.format)) return 1;
	FormatLayout layout;
	getFormatLayout(ga.format, layout);
	double largest = 0.0;
	size_t count = a->size / codec.getPixelSize();
	for(size_t i = 0; i < count; i++) {
		const uint8_t *pa = a->data + i * codec.getPixelSize(), *pb = b->data + i * codec.getPixelSize();
		for(uint32_t f = 0; f < layout.fields; f++) {
			double va = codec.readField(pa, f), vb = codec.readField(pb, f);
			// normalised values compare by their codes
			uint8_t type = layout.field[f].type;
			// Scales by the largest code: for 8 unsigned bits that is 255, so 0.2 and 0.6 become
			// 51 and 153, a difference of 102. A signed field of 8 bits uses 127.
			if(type == FormatField::UNorm) va *= double((uint64_t(1) << layout.field[f].bits) - 1), vb *= double((uint64_t(1) << layout.field[f].bits) - 1);
			if(type == FormatField::SNorm) va *= double((uint64_t(1) << (layout.field[f].bits - 1)) - 1), vb *= double((uint64_t(1) << (layout.field[f].bits - 1)) - 1);
			double difference = std::fabs(va - vb);
			// std::max() would drop a NaN because comparing with it is false, so it is replaced
			// first. Two NaNs count as equal, and a NaN against a number as the largest result.
			if(std::isnan(difference)) difference = (std::isnan(va) && std::isnan(vb)) ? 0.0 : 2147483647.0;
			largest = std::max(largest, difference);
		}
	}
	// Rounding to six decimals keeps floating-point noise from adding a step: 3.0000000004 gives
	// 3, not 4, while 0.25 still goes up to 1.
	largest = std::ceil(std::round(largest * 1e6) / 1e6);
	// The limit is tested on the double, as converting a larger value to int32_t is undefined. The
	// minimum of 1 covers bytes that differ while values don't, such as 0.0 and -0.0.
	return largest >= 2147483647.0 ? 2147483647 : std::max(int32_t(largest), 1);
}

} // namespace Kalvoren
