// The fused multi-device views kalvoren.FUBuffer to kalvoren.FUTraversal: one engine object over a
// list of objects of a kind, one per device. A view is present once its generic class is.
#pragma once

#include <Kalvoren/Fused.h>

#include "backends/Backend.h"

#if __has_include("graphics/Buffer.h")
#include "graphics/Buffer.h"
KALVOREN_HANDLE_DECLARE(FUBuffer, Buffer)
#endif
#if __has_include("graphics/Command.h")
#include "graphics/Command.h"
KALVOREN_HANDLE_DECLARE(FUCommand, Command)
#endif
#if __has_include("graphics/Compute.h")
#include "graphics/Compute.h"
KALVOREN_HANDLE_DECLARE(FUCompute, Compute)
#endif
#if __has_include("graphics/Device.h")
#include "graphics/Device.h"
KALVOREN_HANDLE_DECLARE(FUDevice, Device)
#endif
#if __has_include("graphics/Fence.h")
#include "graphics/Fence.h"
KALVOREN_HANDLE_DECLARE(FUFence, Fence)
#endif
#if __has_include("graphics/Kernel.h")
#include "graphics/Kernel.h"
KALVOREN_HANDLE_DECLARE(FUKernel, Kernel)
#endif
#if __has_include("graphics/Pipeline.h")
#include "graphics/Pipeline.h"
KALVOREN_HANDLE_DECLARE(FUPipeline, Pipeline)
#endif
#if __has_include("graphics/Query.h")
#include "graphics/Query.h"
KALVOREN_HANDLE_DECLARE(FUQuery, Query)
#endif
#if __has_include("graphics/Sampler.h")
#include "graphics/Sampler.h"
KALVOREN_HANDLE_DECLARE(FUSampler, Sampler)
#endif
#if __has_include("graphics/Shader.h")
#include "graphics/Shader.h"
KALVOREN_HANDLE_DECLARE(FUShader, Shader)
#endif
#if __has_include("graphics/Target.h")
#include "graphics/Target.h"
KALVOREN_HANDLE_DECLARE(FUTarget, Target)
#endif
#if __has_include("graphics/Texture.h")
#include "graphics/Texture.h"
KALVOREN_HANDLE_DECLARE(FUTexture, Texture)
#endif
#if __has_include("graphics/Tracing.h")
#include "graphics/Tracing.h"
KALVOREN_HANDLE_DECLARE(FUTracing, Tracing)
#endif
#if __has_include("graphics/Traversal.h")
#include "graphics/Traversal.h"
KALVOREN_HANDLE_DECLARE(FUTraversal, Traversal)
#endif
