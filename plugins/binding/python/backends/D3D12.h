// The Direct3D 12 views kalvoren.D3D12Buffer ... kalvoren.D3D12Traversal.
#pragma once

#include <Kalvoren/BackendD3D.h>

#include "backends/Backend.h"
#include "graphics/Buffer.h"
#include "graphics/Command.h"
#include "graphics/Compute.h"
#include "graphics/Context.h"
#include "graphics/Device.h"
#include "graphics/Kernel.h"
#include "graphics/Pipeline.h"
#include "graphics/Shader.h"
#include "graphics/Surface.h"
#include "graphics/Target.h"
#include "graphics/Texture.h"
#include "graphics/Tracing.h"
#include "graphics/Traversal.h"

// The first name in each pair is the Direct3D 12 view and the second is its generic kind, whose
// own header is included above from graphics/. Thirteen kinds have a line here. Fence, Query and
// Sampler have none, although the fused views do cover them, so code that walks all kinds cannot
// count on a D3D12 twin.
KALVOREN_HANDLE_DECLARE(D3D12Buffer, Buffer)
KALVOREN_HANDLE_DECLARE(D3D12Command, Command)
KALVOREN_HANDLE_DECLARE(D3D12Compute, Compute)
KALVOREN_HANDLE_DECLARE(D3D12Context, Context)
KALVOREN_HANDLE_DECLARE(D3D12Device, Device)
KALVOREN_HANDLE_DECLARE(D3D12Kernel, Kernel)
KALVOREN_HANDLE_DECLARE(D3D12Pipeline, Pipeline)
KALVOREN_HANDLE_DECLARE(D3D12Shader, Shader)
KALVOREN_HANDLE_DECLARE(D3D12Surface, Surface)
KALVOREN_HANDLE_DECLARE(D3D12Target, Target)
KALVOREN_HANDLE_DECLARE(D3D12Texture, Texture)
KALVOREN_HANDLE_DECLARE(D3D12Tracing, Tracing)
KALVOREN_HANDLE_DECLARE(D3D12Traversal, Traversal)
