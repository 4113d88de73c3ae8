// The parallel radix sort as kalvoren.RadixSort, and the record of its indirect dispatches.
#pragma once

#include <Kalvoren/RadixSort.h>

#include "runtime/HandleType.h"
#include "runtime/RecordType.h"

KALVOREN_HANDLE_DECLARE(RadixSort)
KALVOREN_RECORD_DECLARE(RadixSortDispatchParameters, RadixSort::DispatchParameters)
