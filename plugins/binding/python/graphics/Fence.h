// Synchronisation fences as kalvoren.Fence, base of the per-API fences.
#pragma once

#include <Kalvoren/Query.h>

#include "graphics/Graphics.h"

KALVOREN_HANDLE_DECLARE(Fence)
