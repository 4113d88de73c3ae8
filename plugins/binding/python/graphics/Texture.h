// Device textures as kalvoren.Texture, base of the per-API textures.
#pragma once

#include <Kalvoren/Texture.h>

#include "graphics/Graphics.h"

KALVOREN_HANDLE_DECLARE(Texture)
