// The WebGPU context view kalvoren.WGContext, present once the generic Context is.
#pragma once

#include <Kalvoren/BackendWG.h>

#include "backends/Backend.h"

#if __has_include("graphics/Context.h")
#include "graphics/Context.h"
KALVOREN_HANDLE_DECLARE(WGContext, Context)
#endif
