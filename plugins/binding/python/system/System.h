// The process's surroundings as kalvoren.System: environment, shared libraries, programs, thread id.
#pragma once

#include <Kalvoren/System.h>

#include "runtime/ClassRecord.h"

KALVOREN_STATIC_DECLARE(System)
