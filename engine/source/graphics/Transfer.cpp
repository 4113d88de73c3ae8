#include "Objects.h"

namespace Kalvoren {

namespace {

BufferObject *createdBuffer(Buffer &buffer, const char *method) {
	BufferObject *object = GraphicsAccess::get<BufferObject>(buffer);
	if(object == nullptr || !object->created) {
		graphicsError("%s: buffer is not created", method);
		return nullptr;
	}
	return object;
}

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
	if(value == nullptr || value_size == 0) {
		std::memset(dest, 0, size);
		return;
	}
	for(size_t offset = 0; offset < size; offset += value_size) std::memcpy(dest + offset, value, std::min(value_size, size - offset));
}

// One box of texels of a level in block units: rows of row bytes.
struct Box {
	uint32_t x, y, z, width, height, depth;
};

// The block-aligned box of a texel region at a level; false when it is not inside the level or
// not aligned to whole blocks.
bool blockBox(const TextureObject &texture, uint32_t mipmap, uint32_t x, uint32_t y, uint32_t z, uint32_t width, uint32_t height,
	uint32_t depth, Box &box) {
	uint32_t bw = getFormatBlockWidth(texture.format), bh = getFormatBlockHeight(texture.format);
	uint32_t level_width = texture.getWidth(mipmap), level_height = texture.getHeight(mipmap), level_depth = texture.getDepth(mipmap);
	if(width == 0 || height == 0 || depth == 0) return false;
	if(x >= level_width || width > level_width - x || y >= level_height || height > level_height - y || z >= level_depth ||
		depth > level_depth - z) {
		return false;
	}
	if(x % bw != 0 || y % bh != 0) return false;
	if(width % bw != 0 && x + width != level_width) return false;
	if(height % bh != 0 && y + height != level_height) return false;
	box = {x / bw, y / bh, z, (width + bw - 1) / bw, (height + bh - 1) / bh, depth};
	return true;
}

// The byte offset of a block in a face of a level.
size_t blockOffset(const TextureObject &texture, uint32_t mipmap, uint32_t layer, uint32_t face, uint32_t x, uint32_t y, uint32_t z) {
	uint32_t bw = getFormatBlockWidth(texture.format), bh = getFormatBlockHeight(texture.format);
	size_t block = getFormatBlockSize(texture.format);
	size_t row = size_t((texture.getWidth(mipmap) + bw - 1) / bw) * block;
	size_t rows = size_t((texture.getHeight(mipmap) + bh - 1) / bh);
	return texture.getOffset(mipmap, layer, face) + (size_t(z) * rows + y) * row + size_t(x) * block;
}

} // namespace

bool bufferWrite(Buffer &buffer, size_t offset, const void *src, size_t size, const char *method) {
	BufferObject *object = createdBuffer(buffer, method);
	if(object == nullptr) return false;
	if(!inRange(offset, size, object->memory.getSize()) || (src == nullptr && size != 0)) {
		graphicsError("%s: %zu bytes at %zu are past the buffer's %zu bytes", method, size, offset, object->memory.getSize());
		return false;
	}
	if(size != 0) std::memmove(object->memory.get() + offset, src, size);
	return true;
}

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
	BufferObject *src_object = createdBuffer(src, method);
	if(dest_object == nullptr || src_object == nullptr) return false;
	if(!inRange(dest_offset, size, dest_object->memory.getSize()) || !inRange(src_offset, size, src_object->memory.getSize())) {
		graphicsError("%s: %zu bytes are past a buffer", method, size);
		return false;
	}
	if(size != 0) std::memmove(dest_object->memory.get() + dest_offset, src_object->memory.get() + src_offset, size);
	return true;
}

bool bufferClear(Buffer &buffer, Format format, size_t offset, const void *src, size_t size, const char *method) {
	BufferObject *object = createdBuffer(buffer, method);
	if(object == nullptr) return false;
	if(format >= FormatNumFormats) {
		graphicsError("%s: invalid format %u", method, static_cast<uint32_t>(format));
		return false;
	}
	size_t value_size = format != FormatUnknown ? getFormatPixelSize(format) : size;
	if(src != nullptr && size < value_size) {
		graphicsError("%s: a value of %zu bytes is shorter than one pixel of %u bytes", method, size, uint32_t(value_size));
		return false;
	}
	if(offset > object->memory.getSize()) {
		graphicsError("%s: offset %zu is past the buffer's %zu bytes", method, offset, object->memory.getSize());
		return false;
	}
	fillPattern(object->memory.get() + offset, object->memory.getSize() - offset, static_cast<const uint8_t *>(src), src != nullptr ? value_size : 0);
	return true;
}

bool textureCopy(Texture &texture, const Origin &dest_origin, const Slice &dest_slice, Texture &src, const Region &src_region,
	const Slice &src_slice, const char *method) {
	TextureObject *dest_object = createdTexture(texture, method);
	TextureObject *src_object = createdTexture(src, method);
	if(dest_object == nullptr || src_object == nullptr) return false;
	if(getFormatBlockSize(dest_object->format) != getFormatBlockSize(src_object->format) ||
		getFormatBlockWidth(dest_object->format) != getFormatBlockWidth(src_object->format) ||
		getFormatBlockHeight(dest_object->format) != getFormatBlockHeight(src_object->format)) {
		graphicsError("%s: formats %s and %s do not match", method, getFormatName(dest_object->format), getFormatName(src_object->format));
		return false;
	}
	if(!dest_object->contains(dest_slice) || !src_object->contains(src_slice) || dest_slice.faces != src_slice.faces ||
		dest_slice.layers != src_slice.layers || dest_slice.mipmaps != src_slice.mipmaps) {
		graphicsError("%s: slices do not match the textures", method);
		return false;
	}
	// every range of every level is checked before any byte moves
	std::vector<std::pair<Box, Box>> boxes(src_slice.mipmaps);
	for(uint32_t m = 0; m < src_slice.mipmaps; m++) {
		uint32_t src_mip = src_slice.mipmap + m, dest_mip = dest_slice.mipmap + m;
		Region region = src_region;
		if(region.width == 0 && region.height == 0 && region.depth == 0) {
			region = Region(0, 0, 0, src_object->getWidth(src_mip), src_object->getHeight(src_mip), src_object->getDepth(src_mip));
		} else if(m != 0) {
			region = Region(region.x >> m, region.y >> m, region.z >> m, std::max(region.width >> m, 1u), std::max(region.height >> m, 1u),
				std::max(region.depth >> m, 1u));
		}
		uint32_t ox = m == 0 ? dest_origin.x : dest_origin.x >> m, oy = m == 0 ? dest_origin.y : dest_origin.y >> m;
		uint32_t oz = m == 0 ? dest_origin.z : dest_origin.z >> m;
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
						fillPattern(object->memory.get() + to, size_t(b.width) * block, static_cast<const uint8_t *>(src), src != nullptr ? block : 0);
					}
				}
			}
		}
	}
	return true;
}

} // namespace Kalvoren
