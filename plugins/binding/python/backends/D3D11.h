// The Direct3D 11 views kalvoren.D3D11Buffer ... kalvoren.D3D11Texture.
#pragma once

#include <Kalvoren/BackendD3D.h>

#include "backends/Backend.h"
#include "graphics/Buffer.h"
#include "graphics/Context.h"
#include "graphics/Device.h"
#include "graphics/Shader.h"
#include "graphics/Surface.h"
#include "graphics/Target.h"
#include "graphics/Texture.h"

KALVOREN_HANDLE_DECLARE(D3D11Buffer, Buffer)
KALVOREN_HANDLE_DECLARE(D3D11Context, Context)
KALVOREN_HANDLE_DECLARE(D3D11Device, Device)
KALVOREN_HANDLE_DECLARE(D3D11Shader, Shader)
KALVOREN_HANDLE_DECLARE(D3D11Surface, Surface)
KALVOREN_HANDLE_DECLARE(D3D11Target, Target)
KALVOREN_HANDLE_DECLARE(D3D11Texture, Texture)
