// A shader that gives out what it compiled, as kalvoren.ShaderCompiler.
#pragma once

#include "graphics/Shader.h"

KALVOREN_HANDLE_DECLARE(ShaderCompiler, Shader)
