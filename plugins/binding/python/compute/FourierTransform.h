// The Fourier transform of textures as kalvoren.FourierTransform.
#pragma once

#include <Kalvoren/FourierTransform.h>

#include "runtime/HandleType.h"

KALVOREN_HANDLE_DECLARE(FourierTransform)
