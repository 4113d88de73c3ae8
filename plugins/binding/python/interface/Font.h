// The engine font as kalvoren.Font: loads a face from a file or a stream, measures text and hands
// text to a device and a command.
#pragma once

#include <Kalvoren/Font.h>

#include "runtime/HandleType.h"

KALVOREN_HANDLE_DECLARE(Font)
