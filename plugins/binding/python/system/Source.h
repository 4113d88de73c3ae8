// The engine named-source stream as kalvoren.Source.
#pragma once

#include <Kalvoren/Source.h>

#include "system/Stream.h"

KALVOREN_HANDLE_DECLARE(Source, Stream)
