// The Vulkan views kalvoren.VKContext ... kalvoren.VKTracing.
#pragma once

#include <Kalvoren/BackendVK.h>

#include "backends/Backend.h"

// Pairs eleven Vulkan views with their engine base types, including a Fence view that the Metal
// list lacks; each needs its definition in VK.cpp under the same name.
KALVOREN_FAMILY_DECLARE(VKContext, Context)
KALVOREN_FAMILY_DECLARE(VKDevice, Device)
KALVOREN_FAMILY_DECLARE(VKFence, Fence)
KALVOREN_FAMILY_DECLARE(VKSurface, Surface)
KALVOREN_FAMILY_DECLARE(VKTarget, Target)
KALVOREN_FAMILY_DECLARE(VKBuffer, Buffer)
KALVOREN_FAMILY_DECLARE(VKTexture, Texture)
KALVOREN_FAMILY_DECLARE(VKShader, Shader)
KALVOREN_FAMILY_DECLARE(VKCommand, Command)
KALVOREN_FAMILY_DECLARE(VKCompute, Compute)
KALVOREN_FAMILY_DECLARE(VKTracing, Tracing)
