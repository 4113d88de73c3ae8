// The tensor operations as kalvoren.TensorGraph.
#pragma once

#include <Kalvoren/TensorGraph.h>

#include "runtime/HandleType.h"

KALVOREN_HANDLE_DECLARE(TensorGraph)
