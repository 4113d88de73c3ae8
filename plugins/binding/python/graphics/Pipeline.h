// Graphics pipelines as kalvoren.Pipeline, base of the per-API pipelines.
#pragma once

#include <Kalvoren/Pipeline.h>

#include "graphics/Graphics.h"

KALVOREN_HANDLE_DECLARE(Pipeline)
