// Render targets as kalvoren.Target, base of the per-API targets.
#pragma once

#include <Kalvoren/Target.h>

#include "graphics/Graphics.h"

KALVOREN_HANDLE_DECLARE(Target)
