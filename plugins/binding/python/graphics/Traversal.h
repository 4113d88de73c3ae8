// Ray-tracing pipelines as kalvoren.Traversal, base of the per-API traversals.
#pragma once

#include <Kalvoren/Traversal.h>

#include "graphics/Graphics.h"

KALVOREN_HANDLE_DECLARE(Traversal)
