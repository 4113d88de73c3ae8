// The presentation surface as kalvoren.Surface, base of the per-API surfaces.
#pragma once

#include <Kalvoren/Surface.h>

#include "graphics/Graphics.h"

KALVOREN_HANDLE_DECLARE(Surface)
