// The graphics context as kalvoren.Context, base of the per-API contexts.
#pragma once

#include <Kalvoren/Context.h>

#include "graphics/Graphics.h"

KALVOREN_HANDLE_DECLARE(Context)
