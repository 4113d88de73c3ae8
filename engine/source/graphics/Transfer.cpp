/*
 * Moves raw bytes between buffers, textures, images and caller memory, without converting formats.
 * The transfers resolve their handles with createdBuffer() or createdTexture(), check formats,
 * slices and ranges, and only then touch bytes; a refusal is reported with graphicsError() under
 * the caller's method name and returned as false. Texture regions become Box values in blockBox(),
 * and blockOffset() turns these into byte positions row by row. textureCreate() chains
 * createTextureLevels(), textureUpload() and textureMipmaps(), while the short textureDownload()
 * first shapes the image and then calls the long one.
 */
#include "source/graphics/Objects.h"

#include "source/media/FormatLayout.h"
#include "source/media/ImageObject.h"

namespace Kalvoren {

// The values must agree because textureCreate() casts an image type to a texture type and the
// short textureDownload() casts the other way. If one enum is renumbered, the build stops here
// instead of making textures of the wrong type.
static_assert(uint32_t(Texture::Type2D) == uint32_t(Image::Type2D) && uint32_t(Texture::Type3D) == uint32_t(Image::Type3D) &&
	uint32_t(Texture::TypeCube) == uint32_t(Image::TypeCube));

namespace {

// Null means the error has been reported already, so callers only return false. A handle without
// an object and an object whose created flag is off get the same message.
BufferObject *createdBuffer(Buffer &buffer, const char *method) {
	BufferObject *object = GraphicsAccess::get<BufferObject>(buffer);
	if(object == nullptr || !object->created) {
		graphicsError("%s: buffer is not created", method);
		return nullptr;
	}
	return object;
}

// The texture twin of createdBuffer(); a caller that reports again after a null would log the
// failure twice.
TextureObject *createdTexture(Texture &texture, const char *method) {
	TextureObject *object = GraphicsAccess::get<TextureObject>(texture);
	if(object == nullptr || !object->created) {
		graphicsError("%s: texture is not created", method);
		return nullptr;
	}
	return object;
}

// Fills dest with the value repeated; a last partial copy is cut short.
void fillPattern(uint8_t *dest, size_t size, const uint8_t *value, size_t value_size) {
	// A null or empty value means zeros. The test on value_size also guards the loop below, which
	// steps by value_size and would not end with a step of 0.
	if(value == nullptr || value_size == 0) {
		std::memset(dest, 0, size);
		return;
	}
	for(size_t offset = 0; offset < size; offset += value_size) std::memcpy(dest + offset, value, std::min(value_size, size - offset));
}

// Texels of the two formats move as bytes: blocks of one size and extent.
bool sameBlocks(Format format_0, Format format_1) {
	// What the channels mean is not compared: two formats with 1x1 blocks of 4 bytes match even if
	// one holds a float and the other four bytes, and the bits are copied as they are.
	return getFormatBlockSize(format_0) == getFormatBlockSize(format_1) && getFormatBlockWidth(format_0) == getFormatBlockWidth(format_1) &&
		getFormatBlockHeight(format_0) == getFormatBlockHeight(format_1);
}

// The slices select as many faces, layers and levels.
bool sameCounts(const Slice &slice_0, const Slice &slice_1) {
	// Only the counts matter. The first face, layer and level may differ, so level 0 of one
	// texture can go to level 2 of another if the sizes fit.
	return slice_0.faces == slice_1.faces && slice_0.layers == slice_1.layers && slice_0.mipmaps == slice_1.mipmaps;
}

// One face of one layer of one level of an image or texture.
Slice surface(uint32_t mipmap, uint32_t layer, uint32_t face) { return Slice(Layer(layer, 1), Face(face, 1), Mipmap(mipmap, 1)); }

// One box of texels of a level in block units: rows of row bytes.
struct Box {
	// x, y, width and height count blocks, while z and depth count single slices of texels, since
	// blocks span only width and height.
	uint32_t x, y, z, width, height, depth;
};

// The block-aligned box of a texel region at a level; false when it is not inside the level or
// not aligned to whole blocks.
bool blockBox(const TextureObject &texture, uint32_t mipmap, uint32_t x, uint32_t y, uint32_t z, uint32_t width, uint32_t height,
	uint32_t depth, Box &box) {
	uint32_t bw = getFormatBlockWidth(texture.format), bh = getFormatBlockHeight(texture.format);
	uint32_t level_width = texture.getWidth(mipmap), level_height = texture.getHeight(mipmap), level_depth = texture.getDepth(mipmap);
	// An empty extent is refused, so callers that take three zeros as the whole level must replace
	// them before the call.
	if(width == 0 || height == 0 || depth == 0) return false;
	// The position is tested first, so level_width - x cannot wrap below zero. A plain x + width
	// could overflow 32 bits and pass by mistake.
	if(x >= level_width || width > level_width - x || y >= level_height || height > level_height - y || z >= level_depth ||
		depth > level_depth - z) {
		return false;
	}
	if(x % bw != 0 || y % bh != 0) return false;
	// A partial block is allowed only at the level's edge. With 4x4 blocks on a level 10 wide, x =
	// 8 and width = 2 pass because 8 + 2 = 10, while x = 4 and width = 2 fail.
	if(width % bw != 0 && x + width != level_width) return false;
	if(height % bh != 0 && y + height != level_height) return false;
	// Extents round up so that an edge block counts as a whole one: x = 8 and width = 2 with
	// blocks 4 wide give box.x = 2 and box.width = (2 + 3) / 4 = 1.
	box = {x / bw, y / bh, z, (width + bw - 1) / bw, (height + bh - 1) / bh, depth};
	return true;
}

// The byte offset of a block in a face of a level.
size_t blockOffset(const TextureObject &texture, uint32_t mipmap, uint32_t layer, uint32_t face, uint32_t x, uint32_t y, uint32_t z) {
	uint32_t bw = getFormatBlockWidth(texture.format), bh = getFormatBlockHeight(texture.format);
	size_t block = getFormatBlockSize(texture.format);
	// x and y are block positions here, not texels. A 10x6 level of 4x4 blocks of 8 bytes has rows
	// of 3 * 8 = 24 bytes and 2 rows to a slice, so block x = 1, y = 1, z = 0 lies 24 + 8 = 32
	// bytes after the start of the face.
	size_t row = size_t((texture.getWidth(mipmap) + bw - 1) / bw) * block;
	size_t rows = size_t((texture.getHeight(mipmap) + bh - 1) / bh);
	return texture.getOffset(mipmap, layer, face) + (size_t(z) * rows + y) * row + size_t(x) * block;
}

} // namespace

bool bufferWrite(Buffer &buffer, size_t offset, const void *src, size_t size, const char *method) {
	BufferObject *object = createdBuffer(buffer, method);
	if(object == nullptr) return false;
	// A null src is accepted only with size 0; with bytes to write it gives the same message as a
	// bad range.
	if(!inRange(offset, size, object->memory.getSize()) || (src == nullptr && size != 0)) {
		graphicsError("%s: %zu bytes at %zu are past the buffer's %zu bytes", method, size, offset, object->memory.getSize());
		return false;
	}
	// Zero bytes skip the call, since src may then be null and memmove must not be given a null
	// pointer.
	if(size != 0) std::memmove(object->memory.get() + offset, src, size);
	return true;
}

// The mirror of bufferWrite() with the same rules for range and null; dest is untouched when it
// returns false.
bool bufferRead(Buffer &buffer, size_t offset, void *dest, size_t size, const char *method) {
	BufferObject *object = createdBuffer(buffer, method);
	if(object == nullptr) return false;
	if(!inRange(offset, size, object->memory.getSize()) || (dest == nullptr && size != 0)) {
		graphicsError("%s: %zu bytes at %zu are past the buffer's %zu bytes", method, size, offset, object->memory.getSize());
		return false;
	}
	if(size != 0) std::memmove(dest, object->memory.get() + offset, size);
	return true;
}

bool bufferCopy(Buffer &buffer, size_t dest_offset, Buffer &src, size_t src_offset, size_t size, const char *method) {
	BufferObject *dest_object = createdBuffer(buffer, method);
	// Both handles are resolved before the test, so two bad buffers give two messages.
	BufferObject *src_object = createdBuffer(src, method);
	if(dest_object == nullptr || src_object == nullptr) return false;
	if(!inRange(dest_offset, size, dest_object->memory.getSize()) || !inRange(src_offset, size, src_object->memory.getSize())) {
		graphicsError("%s: %zu bytes are past a buffer", method, size);
		return false;
	}
	// Both handles may name one buffer with overlapping ranges. memmove copies these correctly,
	// which memcpy does not promise.
	if(size != 0) std::memmove(dest_object->memory.get() + dest_offset, src_object->memory.get() + src_offset, size);
	return true;
}

// size is the length of the value at src, not of the range to clear: the fill runs from offset to
// the end of the buffer.
bool bufferClear(Buffer &buffer, Format format, size_t offset, const void *src, size_t size, const char *method) {
	BufferObject *object = createdBuffer(buffer, method);
	if(object == nullptr) return false;
	if(format >= FormatNumFormats) {
		graphicsError("%s: invalid format %u", method, static_cast<uint32_t>(format));
		return false;
	}
	// With FormatUnknown all of src is the repeated value. With a known format only its first
	// pixel is used and further bytes are ignored.
	size_t value_size = format != FormatUnknown ? getFormatPixelSize(format) : size;
	if(src != nullptr && size < value_size) {
		graphicsError("%s: a value of %zu bytes is shorter than one pixel of %u bytes", method, size, uint32_t(value_size));
		return false;
	}
	// An offset equal to the buffer's size passes and fills nothing. A larger one would make the
	// subtraction below wrap.
	if(offset > object->memory.getSize()) {
		graphicsError("%s: offset %zu is past the buffer's %zu bytes", method, offset, object->memory.getSize());
		return false;
	}
	// A null src gives a value size of 0 and so zeros. In a buffer of 14 bytes, offset 4 and a
	// pixel of 4 bytes leave 10 bytes, filled as 4, 4 and 2.
	fillPattern(object->memory.get() + offset, object->memory.getSize() - offset, static_cast<const uint8_t *>(src), src != nullptr ? value_size : 0);
	return true;
}

// Pairs the levels, layers and faces of the two slices by their position in each slice. src_region
// and dest_origin are given for the first level of the slices and are halved for each later one.
bool textureCopy(Texture &texture, const Origin &dest_origin, const Slice &dest_slice, Texture &src, const Region &src_region,
	const Slice &src_slice, const char *method) {
	TextureObject *dest_object = createdTexture(texture, method);
	TextureObject *src_object = createdTexture(src, method);
	if(dest_object == nullptr || src_object == nullptr) return false;
	if(!sameBlocks(dest_object->format, src_object->format)) {
		graphicsError("%s: formats %s and %s do not match", method, getFormatText(dest_object->format), getFormatText(src_object->format));
		return false;
	}
	if(!dest_object->contains(dest_slice) || !src_object->contains(src_slice) || !sameCounts(dest_slice, src_slice)) {
		graphicsError("%s: slices do not match the textures", method);
		return false;
	}
	// every range of every level is checked before any byte moves
	std::vector<std::pair<Box, Box>> boxes(src_slice.mipmaps);
	for(uint32_t m = 0; m < src_slice.mipmaps; m++) {
		uint32_t src_mip = src_slice.mipmap + m, dest_mip = dest_slice.mipmap + m;
		Region region = src_region;
		// Three zero extents stand for the whole source level, and the region's position is then
		// ignored. Only one or two zero extents are no such shorthand and make blockBox() fail.
		if(region.width == 0 && region.height == 0 && region.depth == 0) {
			region = Region(0, 0, 0, src_object->getWidth(src_mip), src_object->getHeight(src_mip), src_object->getDepth(src_mip));
		} else if(m != 0) {
			// Position and extent halve with each level, the extent to no less than 1: x = 8 and
			// width = 16 become 2 and 4 at m = 2, and a width of 2 is 1 from m = 1 on.
			region = Region(region.x >> m, region.y >> m, region.z >> m, std::max(region.width >> m, 1u), std::max(region.height >> m, 1u),
				std::max(region.depth >> m, 1u));
		}
		uint32_t ox = m == 0 ? dest_origin.x : dest_origin.x >> m, oy = m == 0 ? dest_origin.y : dest_origin.y >> m;
		uint32_t oz = m == 0 ? dest_origin.z : dest_origin.z >> m;
		// The destination box takes the region's extent, so a whole source level must fit into the
		// destination level at the origin.
		if(!blockBox(*src_object, src_mip, region.x, region.y, region.z, region.width, region.height, region.depth, boxes[m].first) ||
			!blockBox(*dest_object, dest_mip, ox, oy, oz, region.width, region.height, region.depth, boxes[m].second) ||
			boxes[m].first.width != boxes[m].second.width || boxes[m].first.height != boxes[m].second.height) {
			graphicsError("%s: region is past a texture at level %u", method, m);
			return false;
		}
	}
	size_t block = getFormatBlockSize(src_object->format);
	for(uint32_t m = 0; m < src_slice.mipmaps; m++) {
		const Box &s = boxes[m].first, &d = boxes[m].second;
		for(uint32_t layer = 0; layer < src_slice.layers; layer++) {
			for(uint32_t face = 0; face < src_slice.faces; face++) {
				for(uint32_t z = 0; z < s.depth; z++) {
					for(uint32_t y = 0; y < s.height; y++) {
						// Each row's start is computed afresh, because the rows of a box narrower
						// than its level do not follow each other in memory.
						size_t from = blockOffset(*src_object, src_slice.mipmap + m, src_slice.layer + layer, src_slice.face + face, s.x, s.y + y, s.z + z);
						size_t to = blockOffset(*dest_object, dest_slice.mipmap + m, dest_slice.layer + layer, dest_slice.face + face, d.x, d.y + y, d.z + z);
						std::memmove(dest_object->memory.get() + to, src_object->memory.get() + from, size_t(s.width) * block);
					}
				}
			}
		}
	}
	return true;
}

bool textureClear(Texture &texture, const Region &region, const Slice &slice, const void *src, const char *method) {
	TextureObject *object = createdTexture(texture, method);
	if(object == nullptr) return false;
	if(!object->contains(slice)) {
		graphicsError("%s: slice is past the texture", method);
		return false;
	}
	std::vector<Box> boxes(slice.mipmaps);
	for(uint32_t m = 0; m < slice.mipmaps; m++) {
		uint32_t mip = slice.mipmap + m;
		Region r = region;
		// Three zero extents select the whole of each level. An explicit region is applied with
		// the same coordinates at each level of the slice.
		if(r.width == 0 && r.height == 0 && r.depth == 0) r = Region(0, 0, 0, object->getWidth(mip), object->getHeight(mip), object->getDepth(mip));
		if(!blockBox(*object, mip, r.x, r.y, r.z, r.width, r.height, r.depth, boxes[m])) {
			graphicsError("%s: region is past the texture at level %u", method, mip);
			return false;
		}
	}
	size_t block = getFormatBlockSize(object->format);
	for(uint32_t m = 0; m < slice.mipmaps; m++) {
		const Box &b = boxes[m];
		for(uint32_t layer = 0; layer < slice.layers; layer++) {
			for(uint32_t face = 0; face < slice.faces; face++) {
				for(uint32_t z = 0; z < b.depth; z++) {
					for(uint32_t y = 0; y < b.height; y++) {
						size_t to = blockOffset(*object, slice.mipmap + m, slice.layer + layer, slice.face + face, b.x, b.y + y, b.z + z);
						// src comes without a length, so it must hold at least one whole block of
						// the texture's format; null clears to zero bytes. A row is a whole number
						// of blocks, so the pattern is not cut.
						fillPattern(object->memory.get() + to, size_t(b.width) * block, static_cast<const uint8_t *>(src), src != nullptr ? block : 0);
					}
				}
			}
		}
	}
	return true;
}

bool textureMipmaps(Texture &texture, const Slice &slice, const char *method) {
	TextureObject *object = createdTexture(texture, method);
	if(object == nullptr) return false;
	// Block formats are refused because the loop below picks out single texels, which cannot be
	// done inside a compressed block.
	if(!object->contains(slice) || !isPixelFormat(object->format)) {
		graphicsError("%s: the slice is past the texture or its format has blocks", method);
		return false;
	}
	// each level from its parent: the texel at twice the coordinates
	size_t pixel = getFormatPixelSize(object->format);
	// Level 0 has no parent and is skipped. Levels go upwards because each one reads the level
	// made just before it; a slice that starts at level 2 reads level 1, which lies outside the
	// slice.
	for(uint32_t mip = std::max(slice.mipmap, 1u); mip < slice.mipmap + slice.mipmaps; mip++) {
		uint32_t width = object->getWidth(mip), height = object->getHeight(mip), depth = object->getDepth(mip);
		uint32_t pw = object->getWidth(mip - 1), ph = object->getHeight(mip - 1), pd = object->getDepth(mip - 1);
		for(uint32_t layer = slice.layer; layer < slice.layer + slice.layers; layer++) {
			for(uint32_t face = slice.face; face < slice.face + slice.faces; face++) {
				uint8_t *dest = object->memory.get() + object->getOffset(mip, layer, face);
				const uint8_t *src = object->memory.get() + object->getOffset(mip - 1, layer, face);
				for(uint32_t z = 0; z < depth; z++) {
					for(uint32_t y = 0; y < height; y++) {
						for(uint32_t x = 0; x < width; x++) {
							// One parent texel is taken and nothing is averaged: x = 3 in a level
							// 4 wide reads texel 6 of its parent 8 wide. The clamps hold the
							// doubled coordinates inside the parent.
							size_t from = ((size_t(std::min(z * 2, pd - 1)) * ph + std::min(y * 2, ph - 1)) * pw + std::min(x * 2, pw - 1)) * pixel;
							std::memcpy(dest + ((size_t(z) * height + y) * width + x) * pixel, src + from, pixel);
						}
					}
				}
			}
		}
	}
	return true;
}

bool textureUpload(Texture &texture, const Origin &dest_origin, const Slice &dest_slice, const Image &image, const Slice &src_slice,
	const char *method) {
	TextureObject *object = createdTexture(texture, method);
	if(object == nullptr) return false;
	// The copy loop uses the pointers of the single faces without testing them, so an image
	// without pixels must be turned away here.
	if(image.getData(src_slice) == nullptr) {
		graphicsError("%s: the image has no pixels for the slice", method);
		return false;
	}
	if(!sameBlocks(object->format, image.getFormat())) {
		graphicsError("%s: formats %s and %s do not match", method, getFormatText(object->format), getFormatText(image.getFormat()));
		return false;
	}
	if(!object->contains(dest_slice) || !sameCounts(dest_slice, src_slice)) {
		graphicsError("%s: slices do not match the texture", method);
		return false;
	}
	std::vector<Box> boxes(src_slice.mipmaps);
	for(uint32_t m = 0; m < src_slice.mipmaps; m++) {
		uint32_t level = src_slice.mipmap + m;
		// The extent comes from the image's own level, and only the origin is shifted: an origin x
		// of 64 becomes 16 at m = 2.
		if(!blockBox(*object, dest_slice.mipmap + m, dest_origin.x >> m, dest_origin.y >> m, dest_origin.z >> m, image.getWidth(level),
			   image.getHeight(level), image.getDepth(level), boxes[m])) {
			graphicsError("%s: the image is past the texture at level %u", method, m);
			return false;
		}
	}
	size_t block = getFormatBlockSize(object->format);
	for(uint32_t m = 0; m < src_slice.mipmaps; m++) {
		const Box &b = boxes[m];
		uint32_t level = src_slice.mipmap + m;
		// Image rows are stepped by the image's stride and texture rows by blockOffset(), so the
		// two need not have equal row lengths.
		size_t row = image.getStride(level);
		for(uint32_t layer = 0; layer < src_slice.layers; layer++) {
			for(uint32_t face = 0; face < src_slice.faces; face++) {
				const uint8_t *src = static_cast<const uint8_t *>(image.getData(surface(level, src_slice.layer + layer, src_slice.face + face)));
				for(uint32_t z = 0; z < b.depth; z++) {
					for(uint32_t y = 0; y < b.height; y++) {
						size_t to = blockOffset(*object, dest_slice.mipmap + m, dest_slice.layer + layer, dest_slice.face + face, b.x, b.y + y, b.z + z);
						// The box covers the whole image level, so b.height is also the number of
						// block rows in one slice of the image.
						std::memcpy(object->memory.get() + to, src + (size_t(z) * b.height + y) * row, size_t(b.width) * block);
					}
				}
			}
		}
	}
	return true;
}

bool textureDownload(Texture &texture, const Slice &src_slice, Image &image, const Slice &dest_slice, const char *method) {
	TextureObject *object = createdTexture(texture, method);
	if(object == nullptr) return false;
	if(image.getData(dest_slice) == nullptr) {
		graphicsError("%s: the image has no pixels for the slice", method);
		return false;
	}
	if(!sameBlocks(object->format, image.getFormat())) {
		graphicsError("%s: formats %s and %s do not match", method, getFormatText(object->format), getFormatText(image.getFormat()));
		return false;
	}
	if(!object->contains(src_slice) || !sameCounts(dest_slice, src_slice)) {
		graphicsError("%s: slices do not match the texture", method);
		return false;
	}
	for(uint32_t m = 0; m < src_slice.mipmaps; m++) {
		uint32_t from = src_slice.mipmap + m, to = dest_slice.mipmap + m;
		// Sizes must be equal, not just fit, because the copy below takes whole faces and knows no
		// origin or region.
		if(object->getWidth(from) != image.getWidth(to) || object->getHeight(from) != image.getHeight(to) || object->getDepth(from) != image.getDepth(to)) {
			graphicsError("%s: image level %u is not the size of texture level %u", method, to, from);
			return false;
		}
	}
	// a face of a level is packed alike in both: one copy each
	for(uint32_t m = 0; m < src_slice.mipmaps; m++) {
		uint32_t from = src_slice.mipmap + m, to = dest_slice.mipmap + m;
		size_t size = object->getSurfaceSize(from);
		for(uint32_t layer = 0; layer < src_slice.layers; layer++) {
			for(uint32_t face = 0; face < src_slice.faces; face++) {
				void *dest = image.getData(surface(to, dest_slice.layer + layer, dest_slice.face + face));
				std::memcpy(dest, object->memory.get() + object->getOffset(from, src_slice.layer + layer, src_slice.face + face), size);
			}
		}
	}
	return true;
}

bool textureDownload(Texture &texture, Image &image, const char *method) {
	TextureObject *object = createdTexture(texture, method);
	ImageObject *target = ImageAccess::get(image);
	if(object == nullptr || target == nullptr) return false;
	ImageGeometry geometry;
	if(!ImageGeometry::make(method, Image::Type(object->type), object->format, Size(object->width, object->height, object->depth), object->layers,
		   object->mipmaps, geometry)) {
		return false;
	}
	const ImageGeometry &held = target->geometry;
	// An image that has pixels and already matches in type, format, size, layers and levels keeps
	// its storage, so repeated downloads into it need no reset.
	if(target->data == nullptr || held.type != geometry.type || held.format != geometry.format || held.width != geometry.width ||
		held.height != geometry.height || held.depth != geometry.depth || held.layers != geometry.layers || held.mipmaps != geometry.mipmaps) {
		if(!target->reset(method, geometry, true, false)) return false;
	}
	return textureDownload(texture, texture.getSlice(), image, image.getSlice(), method);
}

bool textureCreate(Texture &texture, const Image &image, Texture::Flags flags, const char *method) {
	Slice whole = image.getSlice();
	if(image.getData(whole) == nullptr) {
		graphicsError("%s: the image has no pixels", method);
		return false;
	}
	uint32_t levels = image.getMipmaps();
	Size size = image.getSize();
	// Only pixel formats get the full chain, since textureMipmaps() refuses formats with blocks;
	// an image with blocks keeps the levels it came with.
	if((flags & Texture::FlagMipmaps) && isPixelFormat(image.getFormat())) levels = ImageGeometry::getFullMipmaps(size.width, size.height, size.depth);
	// The storage with all its levels must exist first, as textureUpload() refuses a texture that
	// is not created.
	if(!createTextureLevels(texture, Texture::Type(image.getType()), image.getFormat(), size, image.getLayers(), levels, flags, "create")) return false;
	if(!textureUpload(texture, Origin(), whole, image, whole, method)) return false;
	if(levels == whole.mipmaps) return true;
	return textureMipmaps(texture, Slice(Layer(0, whole.layers), Face(0, whole.faces), Mipmap(whole.mipmaps - 1, levels - whole.mipmaps + 1)), method);
}

} // namespace Kalvoren
