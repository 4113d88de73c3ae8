// The OpenGL and OpenGL ES views kalvoren.GLBuffer ... kalvoren.GLESTexture, twins stated once. A
// view is present once its generic class is.
#pragma once

#include <Kalvoren/BackendGL.h>

#include "backends/Backend.h"

#define KALVOREN_GL_DECLARE(KIND) \
	KALVOREN_HANDLE_DECLARE(GL##KIND, KIND) \
	KALVOREN_HANDLE_DECLARE(GLES##KIND, KIND)

#if __has_include("graphics/Buffer.h")
#include "graphics/Buffer.h"
KALVOREN_GL_DECLARE(Buffer)
#endif
#if __has_include("graphics/Context.h")
#include "graphics/Context.h"
KALVOREN_GL_DECLARE(Context)
#endif
#if __has_include("graphics/Shader.h")
#include "graphics/Shader.h"
KALVOREN_GL_DECLARE(Shader)
#endif
#if __has_include("graphics/Surface.h")
#include "graphics/Surface.h"
KALVOREN_GL_DECLARE(Surface)
#endif
#if __has_include("graphics/Target.h")
#include "graphics/Target.h"
KALVOREN_GL_DECLARE(Target)
#endif
#if __has_include("graphics/Texture.h")
#include "graphics/Texture.h"
KALVOREN_GL_DECLARE(Texture)
#endif

#undef KALVOREN_GL_DECLARE
