// The OpenGL and OpenGL ES views kalvoren.GLBuffer ... kalvoren.GLESTexture.
#pragma once

#include <Kalvoren/BackendGL.h>

#include "backends/Backend.h"

// Pairs twelve OpenGL views, a desktop GL and a GLES one for each of six engine base types, with
// that base as the second argument, so each view joins its base's handle family.
KALVOREN_FAMILY_DECLARE(GLBuffer, Buffer)
KALVOREN_FAMILY_DECLARE(GLESBuffer, Buffer)
KALVOREN_FAMILY_DECLARE(GLContext, Context)
KALVOREN_FAMILY_DECLARE(GLESContext, Context)
KALVOREN_FAMILY_DECLARE(GLShader, Shader)
KALVOREN_FAMILY_DECLARE(GLESShader, Shader)
KALVOREN_FAMILY_DECLARE(GLSurface, Surface)
KALVOREN_FAMILY_DECLARE(GLESSurface, Surface)
KALVOREN_FAMILY_DECLARE(GLTarget, Target)
KALVOREN_FAMILY_DECLARE(GLESTarget, Target)
KALVOREN_FAMILY_DECLARE(GLTexture, Texture)
KALVOREN_FAMILY_DECLARE(GLESTexture, Texture)
