// The engine memory stream as kalvoren.Blob; other classes take and return blobs through it.
#pragma once

#include <Kalvoren/Blob.h>

#include "system/Stream.h"

KALVOREN_HANDLE_DECLARE(Blob, Stream)
