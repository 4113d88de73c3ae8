// The spherical harmonics filter between textures and buffers as kalvoren.CubeFilter.
#pragma once

#include <Kalvoren/CubeFilter.h>

#include "runtime/HandleType.h"

KALVOREN_HANDLE_DECLARE(CubeFilter)
