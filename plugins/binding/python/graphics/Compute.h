// Compute recorders as kalvoren.Compute, base of the per-API recorders, and the record of its
// indirect dispatches.
#pragma once

#include <Kalvoren/Compute.h>

#include "graphics/Buffer.h"
#include "graphics/BufferTable.h"
#include "graphics/Graphics.h"
#include "runtime/RecordType.h"

KALVOREN_HANDLE_DECLARE(Compute)
KALVOREN_RECORD_DECLARE(ComputeDispatchIndirect, Compute::DispatchIndirect)
