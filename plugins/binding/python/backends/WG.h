// The WebGPU context view kalvoren.WGContext.
#pragma once

#include <Kalvoren/BackendWG.h>

#include "backends/Backend.h"

KALVOREN_FAMILY_DECLARE(WGContext, Context)
