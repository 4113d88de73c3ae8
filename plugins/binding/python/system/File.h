// The engine file stream as kalvoren.File.
#pragma once

#include <Kalvoren/File.h>

#include "system/Stream.h"

KALVOREN_HANDLE_DECLARE(File, Stream)
