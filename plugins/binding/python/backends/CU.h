// The CUDA and HIP views kalvoren.CUBuffer ... kalvoren.HIPTexture.
#pragma once

#include <Kalvoren/BackendCU.h>

#include "backends/Backend.h"
#include "graphics/Buffer.h"
#include "graphics/Context.h"
#include "graphics/Shader.h"
#include "graphics/Texture.h"

#define KALVOREN_COMPUTE_DECLARE(API) \
	KALVOREN_HANDLE_DECLARE(API##Buffer, Buffer) \
	KALVOREN_HANDLE_DECLARE(API##Context, Context) \
	KALVOREN_HANDLE_DECLARE(API##Shader, Shader) \
	KALVOREN_HANDLE_DECLARE(API##Texture, Texture)

KALVOREN_COMPUTE_DECLARE(CU)
KALVOREN_COMPUTE_DECLARE(HIP)

#undef KALVOREN_COMPUTE_DECLARE
