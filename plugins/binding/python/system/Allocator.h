// The engine allocator as kalvoren.Allocator: blocks of engine memory handed out as int addresses.
#pragma once

#include <Kalvoren/Allocator.h>

#include "runtime/ClassRecord.h"

KALVOREN_STATIC_DECLARE(Allocator)
