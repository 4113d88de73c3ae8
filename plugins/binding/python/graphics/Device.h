// The graphics device as kalvoren.Device, base of the per-API devices: it creates every other
// device object, loads shaders and textures, moves data, submits work and synchronises.
#pragma once

#include <Kalvoren/Device.h>

#include "graphics/Buffer.h"
#include "graphics/Graphics.h"

KALVOREN_HANDLE_DECLARE(Device)
