// The Metal views kalvoren.MTLBuffer ... kalvoren.MTLSurface.
#pragma once

#include <Kalvoren/BackendMTL.h>

#include "backends/Backend.h"

// Pairs thirteen Metal views with their engine base types, one for each handle defined in MTL.cpp;
// a view added here needs its member table and definition there too, under the same name.
KALVOREN_FAMILY_DECLARE(MTLBuffer, Buffer)
KALVOREN_FAMILY_DECLARE(MTLCommand, Command)
KALVOREN_FAMILY_DECLARE(MTLCompute, Compute)
KALVOREN_FAMILY_DECLARE(MTLContext, Context)
KALVOREN_FAMILY_DECLARE(MTLShader, Shader)
KALVOREN_FAMILY_DECLARE(MTLSampler, Sampler)
KALVOREN_FAMILY_DECLARE(MTLTexture, Texture)
KALVOREN_FAMILY_DECLARE(MTLTracing, Tracing)
KALVOREN_FAMILY_DECLARE(MTLTarget, Target)
KALVOREN_FAMILY_DECLARE(MTLDevice, Device)
KALVOREN_FAMILY_DECLARE(MTLKernel, Kernel)
KALVOREN_FAMILY_DECLARE(MTLPipeline, Pipeline)
KALVOREN_FAMILY_DECLARE(MTLSurface, Surface)
