// BC7 and BC6H blocks. The encoders write one mode each (BC7 mode 6: one subset of RGBA with
// 7-bit endpoints, a p-bit each and 4-bit indices; BC6H mode 11: one region of 10-bit
// endpoints and 4-bit indices); the decoders read those modes and refuse the others.
#pragma once

#include <cstdint>

namespace Kalvoren {

// 16 RGBA texels of 8 bits to a 16-byte block and back.
void encodeBC7Block(const uint8_t *texels, uint8_t *block);
bool decodeBC7Block(const uint8_t *block, uint8_t *texels);

// 16 RGB texels of 16-bit floats to a 16-byte block and back.
void encodeBC6Block(const uint16_t *texels, bool is_signed, uint8_t *block);
bool decodeBC6Block(const uint8_t *block, bool is_signed, uint16_t *texels);

} // namespace Kalvoren
