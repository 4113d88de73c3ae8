// The engine calendar date as kalvoren.Date.
#pragma once

#include <Kalvoren/Date.h>

#include "runtime/HandleType.h"

KALVOREN_HANDLE_DECLARE(Date)
