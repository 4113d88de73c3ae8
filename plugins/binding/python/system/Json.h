// The engine JSON document node as kalvoren.Json.
#pragma once

#include <Kalvoren/Json.h>

#include "runtime/HandleType.h"

KALVOREN_HANDLE_DECLARE(Json)
