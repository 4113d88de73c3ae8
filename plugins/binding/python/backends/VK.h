// The Vulkan views kalvoren.VKContext ... kalvoren.VKTracing. A view is present once its generic
// class is.
#pragma once

#include <Kalvoren/BackendVK.h>

#include "backends/Backend.h"

#if __has_include("graphics/Context.h")
#include "graphics/Context.h"
KALVOREN_HANDLE_DECLARE(VKContext, Context)
#endif
#if __has_include("graphics/Device.h")
#include "graphics/Device.h"
KALVOREN_HANDLE_DECLARE(VKDevice, Device)
#endif
#if __has_include("graphics/Fence.h")
#include "graphics/Fence.h"
KALVOREN_HANDLE_DECLARE(VKFence, Fence)
#endif
#if __has_include("graphics/Surface.h")
#include "graphics/Surface.h"
KALVOREN_HANDLE_DECLARE(VKSurface, Surface)
#endif
#if __has_include("graphics/Target.h")
#include "graphics/Target.h"
KALVOREN_HANDLE_DECLARE(VKTarget, Target)
#endif
#if __has_include("graphics/Buffer.h")
#include "graphics/Buffer.h"
KALVOREN_HANDLE_DECLARE(VKBuffer, Buffer)
#endif
#if __has_include("graphics/Texture.h")
#include "graphics/Texture.h"
KALVOREN_HANDLE_DECLARE(VKTexture, Texture)
#endif
#if __has_include("graphics/Shader.h")
#include "graphics/Shader.h"
KALVOREN_HANDLE_DECLARE(VKShader, Shader)
#endif
#if __has_include("graphics/Command.h")
#include "graphics/Command.h"
KALVOREN_HANDLE_DECLARE(VKCommand, Command)
#endif
#if __has_include("graphics/Compute.h")
#include "graphics/Compute.h"
KALVOREN_HANDLE_DECLARE(VKCompute, Compute)
#endif
#if __has_include("graphics/Tracing.h")
#include "graphics/Tracing.h"
KALVOREN_HANDLE_DECLARE(VKTracing, Tracing)
#endif
