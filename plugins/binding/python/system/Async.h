// The engine task pool as kalvoren.Async; other classes take it for their Async* parameters.
#pragma once

#include <Kalvoren/Async.h>

#include "runtime/HandleType.h"

KALVOREN_HANDLE_DECLARE(Async)
