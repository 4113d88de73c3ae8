// The pipeline statistics of a query as the record type kalvoren.QueryStatistics.
#pragma once

#include <Kalvoren/Query.h>

#include "runtime/RecordType.h"

KALVOREN_RECORD_DECLARE(QueryStatistics, Query::Statistics)
