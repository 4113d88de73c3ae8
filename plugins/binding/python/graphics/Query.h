// Device queries as kalvoren.Query, base of the per-API queries.
#pragma once

#include <Kalvoren/Query.h>

#include "graphics/Graphics.h"
#include "graphics/QueryStatistics.h"

KALVOREN_HANDLE_DECLARE(Query)
