// Block compression on the CPU: BC1 to BC5 through libsquish, ASTC through the ASTC encoder
// library, BC6H and BC7 written here. Images of a block format convert through the block
// format's pixel format (toPixelFormat).
#pragma once

#include <Kalvoren/Image.h>

namespace Kalvoren {

bool canEncodeBlocks(Format format);
bool canDecodeBlocks(Format format);

// One plane of width x height pixels of toPixelFormat(format), rows packed, to its blocks
// (rows of blocks packed) and back, for the call named function. Flags: FlagFast and FlagBest
// choose the effort.
bool encodeBlocks(const char *function, Format format, const uint8_t *src, uint32_t width, uint32_t height, uint8_t *dest, Image::Flags flags);
bool decodeBlocks(const char *function, Format format, const uint8_t *src, uint32_t width, uint32_t height, uint8_t *dest);

} // namespace Kalvoren
