// The CUDA and HIP views kalvoren.CUBuffer ... kalvoren.HIPTexture.
#pragma once

#include <Kalvoren/BackendCU.h>

#include "backends/Backend.h"

// The second name is the view's kind: it decides which family's objects the constructor converts
// and which upcast opens the method table.
KALVOREN_FAMILY_DECLARE(CUBuffer, Buffer)
KALVOREN_FAMILY_DECLARE(CUContext, Context)
KALVOREN_FAMILY_DECLARE(CUShader, Shader)
KALVOREN_FAMILY_DECLARE(CUTexture, Texture)
KALVOREN_FAMILY_DECLARE(HIPBuffer, Buffer)
KALVOREN_FAMILY_DECLARE(HIPContext, Context)
KALVOREN_FAMILY_DECLARE(HIPShader, Shader)
KALVOREN_FAMILY_DECLARE(HIPTexture, Texture)
