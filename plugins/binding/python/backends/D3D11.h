// The Direct3D 11 views kalvoren.D3D11Buffer ... kalvoren.D3D11Texture.
#pragma once

#include <Kalvoren/BackendD3D.h>

#include "backends/Backend.h"

// The kind must match the engine class's generic base: D3D11Target belongs to Target, for
// instance, though its getters return surface-like views.
KALVOREN_FAMILY_DECLARE(D3D11Buffer, Buffer)
KALVOREN_FAMILY_DECLARE(D3D11Context, Context)
KALVOREN_FAMILY_DECLARE(D3D11Device, Device)
KALVOREN_FAMILY_DECLARE(D3D11Shader, Shader)
KALVOREN_FAMILY_DECLARE(D3D11Surface, Surface)
KALVOREN_FAMILY_DECLARE(D3D11Target, Target)
KALVOREN_FAMILY_DECLARE(D3D11Texture, Texture)
