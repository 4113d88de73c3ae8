// The separable texture filter as kalvoren.SeparableFilter.
#pragma once

#include <Kalvoren/SeparableFilter.h>

#include "runtime/HandleType.h"

KALVOREN_HANDLE_DECLARE(SeparableFilter)
