// Texture samplers as kalvoren.Sampler, base of the per-API samplers.
#pragma once

#include <Kalvoren/Sampler.h>

#include "graphics/Graphics.h"

KALVOREN_HANDLE_DECLARE(Sampler)
