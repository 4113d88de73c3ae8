// Tables of textures as kalvoren.TextureTable.
#pragma once

#include <Kalvoren/Texture.h>

#include "graphics/Graphics.h"
#include "graphics/Texture.h"

KALVOREN_HANDLE_DECLARE(TextureTable)
