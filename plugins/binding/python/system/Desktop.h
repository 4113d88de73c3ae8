// The desktop and its screens as kalvoren.Desktop.
#pragma once

#include <Kalvoren/Desktop.h>

#include "runtime/HandleType.h"

KALVOREN_HANDLE_DECLARE(Desktop)
