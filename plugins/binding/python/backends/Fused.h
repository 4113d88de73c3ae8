// The fused multi-device views kalvoren.FUBuffer to kalvoren.FUTraversal: one engine object over a
// list of objects of a kind, one per device.
#pragma once

#include <Kalvoren/Fused.h>

#include "backends/Backend.h"

KALVOREN_FAMILY_DECLARE(FUBuffer, Buffer)
KALVOREN_FAMILY_DECLARE(FUCommand, Command)
KALVOREN_FAMILY_DECLARE(FUCompute, Compute)
KALVOREN_FAMILY_DECLARE(FUDevice, Device)
KALVOREN_FAMILY_DECLARE(FUFence, Fence)
KALVOREN_FAMILY_DECLARE(FUKernel, Kernel)
KALVOREN_FAMILY_DECLARE(FUPipeline, Pipeline)
KALVOREN_FAMILY_DECLARE(FUQuery, Query)
KALVOREN_FAMILY_DECLARE(FUSampler, Sampler)
KALVOREN_FAMILY_DECLARE(FUShader, Shader)
KALVOREN_FAMILY_DECLARE(FUTarget, Target)
KALVOREN_FAMILY_DECLARE(FUTexture, Texture)
KALVOREN_FAMILY_DECLARE(FUTracing, Tracing)
KALVOREN_FAMILY_DECLARE(FUTraversal, Traversal)
