// The Metal views kalvoren.MTLBuffer ... kalvoren.MTLSurface.
#pragma once

#include <Kalvoren/BackendMTL.h>

#include "backends/Backend.h"
#include "graphics/Buffer.h"
#include "graphics/Command.h"
#include "graphics/Compute.h"
#include "graphics/Context.h"
#include "graphics/Device.h"
#include "graphics/Kernel.h"
#include "graphics/Pipeline.h"
#include "graphics/Sampler.h"
#include "graphics/Shader.h"
#include "graphics/Surface.h"
#include "graphics/Target.h"
#include "graphics/Texture.h"
#include "graphics/Tracing.h"

KALVOREN_HANDLE_DECLARE(MTLBuffer, Buffer)
KALVOREN_HANDLE_DECLARE(MTLCommand, Command)
KALVOREN_HANDLE_DECLARE(MTLCompute, Compute)
KALVOREN_HANDLE_DECLARE(MTLContext, Context)
KALVOREN_HANDLE_DECLARE(MTLShader, Shader)
KALVOREN_HANDLE_DECLARE(MTLSampler, Sampler)
KALVOREN_HANDLE_DECLARE(MTLTexture, Texture)
KALVOREN_HANDLE_DECLARE(MTLTracing, Tracing)
KALVOREN_HANDLE_DECLARE(MTLTarget, Target)
KALVOREN_HANDLE_DECLARE(MTLDevice, Device)
KALVOREN_HANDLE_DECLARE(MTLKernel, Kernel)
KALVOREN_HANDLE_DECLARE(MTLPipeline, Pipeline)
KALVOREN_HANDLE_DECLARE(MTLSurface, Surface)
