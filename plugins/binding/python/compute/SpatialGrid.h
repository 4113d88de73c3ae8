// The parallel spatial grid as kalvoren.SpatialGrid, and the record of its indirect dispatches.
#pragma once

#include <Kalvoren/SpatialGrid.h>

#include "runtime/HandleType.h"
#include "runtime/RecordType.h"

KALVOREN_HANDLE_DECLARE(SpatialGrid)
KALVOREN_RECORD_DECLARE(SpatialGridDispatchParameters, SpatialGrid::DispatchParameters)
