// Ray-tracing acceleration structures as kalvoren.Tracing, base of the per-API tracings.
#pragma once

#include <Kalvoren/Tracing.h>

#include "graphics/Buffer.h"
#include "graphics/Graphics.h"

KALVOREN_HANDLE_DECLARE(Tracing)
