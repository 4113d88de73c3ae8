// Device buffers as kalvoren.Buffer, base of the per-API buffers.
#pragma once

#include <Kalvoren/Buffer.h>

#include "graphics/Graphics.h"

KALVOREN_HANDLE_DECLARE(Buffer)
