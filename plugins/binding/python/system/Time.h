// The engine clock as kalvoren.Time: microseconds of the monotonic clock and sleeping.
#pragma once

#include <Kalvoren/Time.h>

#include "runtime/ClassRecord.h"

KALVOREN_STATIC_DECLARE(Time)
