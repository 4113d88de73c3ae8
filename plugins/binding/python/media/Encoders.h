// The device block-compression encoders as kalvoren.EncoderBC15, EncoderBC67 and EncoderASTC.
#pragma once

#include <Kalvoren/Encoders.h>

#include "runtime/HandleType.h"

KALVOREN_HANDLE_DECLARE(EncoderBC15)
KALVOREN_HANDLE_DECLARE(EncoderBC67)
KALVOREN_HANDLE_DECLARE(EncoderASTC)
