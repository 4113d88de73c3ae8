// Shaders as kalvoren.Shader, base of ShaderCompiler and the per-API shaders; the class also
// carries the process-wide shader services (cache, macros, includes, preprocessor).
#pragma once

#include <Kalvoren/Shader.h>

#include "graphics/Graphics.h"

KALVOREN_HANDLE_DECLARE(Shader)
