// The JPEG decoder as kalvoren.DecoderJPEG.
#pragma once

#include <Kalvoren/DecoderJPEG.h>

#include "runtime/HandleType.h"

KALVOREN_HANDLE_DECLARE(DecoderJPEG)
