// The arguments of an indirect tracing build as the record type kalvoren.TracingBuildIndirect.
#pragma once

#include <Kalvoren/Tracing.h>

#include "runtime/RecordType.h"

KALVOREN_RECORD_DECLARE(TracingBuildIndirect, Tracing::BuildIndirect)
