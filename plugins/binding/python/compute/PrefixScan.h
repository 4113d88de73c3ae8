// The parallel prefix scan as kalvoren.PrefixScan, and the record of its indirect dispatches.
#pragma once

#include <Kalvoren/PrefixScan.h>

#include "runtime/HandleType.h"
#include "runtime/RecordType.h"

KALVOREN_HANDLE_DECLARE(PrefixScan)
KALVOREN_RECORD_DECLARE(PrefixScanDispatchParameters, PrefixScan::DispatchParameters)
