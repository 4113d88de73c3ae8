// The system's figures as kalvoren.Info.
#pragma once

#include <Kalvoren/Info.h>

#include "runtime/HandleType.h"

KALVOREN_HANDLE_DECLARE(Info)
