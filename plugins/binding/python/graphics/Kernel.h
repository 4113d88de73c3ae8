// Compute kernels as kalvoren.Kernel, base of the per-API kernels.
#pragma once

#include <Kalvoren/Kernel.h>

#include "graphics/Graphics.h"

KALVOREN_HANDLE_DECLARE(Kernel)
