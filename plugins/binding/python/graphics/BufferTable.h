// Tables of buffers as kalvoren.BufferTable.
#pragma once

#include <Kalvoren/Buffer.h>

#include "graphics/Buffer.h"
#include "graphics/Graphics.h"

KALVOREN_HANDLE_DECLARE(BufferTable)
