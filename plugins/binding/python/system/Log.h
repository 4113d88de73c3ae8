// The engine log as kalvoren.Log: its level, printing, and printf with Python's own formatting.
#pragma once

#include <Kalvoren/Log.h>

#include "runtime/ClassRecord.h"

KALVOREN_STATIC_DECLARE(Log)
