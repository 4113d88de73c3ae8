// Device textures as kalvoren.Texture, base of the per-API textures.
#pragma once

#include <Kalvoren/Texture.h>

#include "graphics/Graphics.h"

KALVOREN_HANDLE_DECLARE(Texture)

namespace Kalvoren {

// The value that a clear of the texture reads at an address: one block of its format.
inline size_t blockBytes(const Texture &texture) { return getFormatBlockSize(texture.getFormat()); }
using TexelBlock = Address<const void *, "texture", blockBytes>;

} // namespace Kalvoren
