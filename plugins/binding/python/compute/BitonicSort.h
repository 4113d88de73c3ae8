// The parallel bitonic sort as kalvoren.BitonicSort, and the record of its indirect dispatches.
#pragma once

#include <Kalvoren/BitonicSort.h>

#include "runtime/HandleType.h"
#include "runtime/RecordType.h"

KALVOREN_HANDLE_DECLARE(BitonicSort)
KALVOREN_RECORD_DECLARE(BitonicSortDispatchParameters, BitonicSort::DispatchParameters)
