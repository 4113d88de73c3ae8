#include "backends/GL.h"

// One API's tables; the GL and GLES classes differ only in their names and in the context's
// visual and surface accessors, which GLES has not (CONTEXT_METHODS and CONTEXT_PROPERTIES).
#define KALVOREN_GL_BUFFER(API) \
	const PyMethodDef API##Buffer_methods[] = { \
		viewUpcast<API##Buffer>(), \
		method<#API "Buffer::create">(overload<"(Buffer.Flags flags, uint32_t target, uint32_t buffer_id) -> bool", "III">( \
			[](API##Buffer &view, Buffer::Flags flags, uint32_t target, uint32_t buffer_id) { return view.create(flags, target, buffer_id); })), \
		viewGetter<&API##Buffer::getTarget, "getTarget", "uint32_t">(), \
		viewGetter<&API##Buffer::getBufferID, "getBufferID", "uint32_t">(), \
	}; \
	const PyGetSetDef API##Buffer_getsets[] = { \
		viewProperty<&API##Buffer::getTarget, "target">(), \
		viewProperty<&API##Buffer::getBufferID, "buffer_id">(), \
	};

#define KALVOREN_GL_CONTEXT(API, CONTEXT_METHODS, CONTEXT_PROPERTIES) \
	const PyMethodDef API##Context_methods[] = { \
		viewUpcast<API##Context>(), \
		method<#API "Context::create">(overload<"(void* context) -> bool", "n">([](API##Context &view, void *context) { return view.create(context); })), \
		CONTEXT_METHODS(API) \
		staticMethod<#API "Context::getProcAddress">( \
			overload<"(const char* name) -> void*", "s">([](const char *name) { return API##Context::getProcAddress(name); })), \
		staticMethod<#API "Context::error">(overload<"(uint32_t result) -> bool", "I">([](uint32_t result) { return API##Context::error(result); })), \
		staticMethod<#API "Context::check">(overload<"(void) -> bool">([] { return API##Context::check(); })), \
	}; \
	const PyGetSetDef API##Context_getsets[] = {CONTEXT_PROPERTIES(API)};

// GL: display, visual, configuration, surface, context; GLES without the visual and surface.
#define KALVOREN_GL_CONTEXT_METHODS(API) \
	viewGetter<&API##Context::get##API##Display, "get" #API "Display", "void*">(), \
	viewGetter<&API##Context::get##API##Visual, "get" #API "Visual", "void*">(), \
	viewGetter<&API##Context::get##API##Config, "get" #API "Config", "void*">(), \
	viewGetter<&API##Context::get##API##Surface, "get" #API "Surface", "void*">(), \
	viewGetter<&API##Context::get##API##Context, "get" #API "Context", "void*">(),
#define KALVOREN_GL_CONTEXT_PROPERTIES(API) \
	viewProperty<&API##Context::get##API##Display, "gl_display">(), viewProperty<&API##Context::get##API##Visual, "gl_visual">(), \
		viewProperty<&API##Context::get##API##Config, "gl_config">(), viewProperty<&API##Context::get##API##Surface, "gl_surface">(), \
		viewProperty<&API##Context::get##API##Context, "gl_context">(),
#define KALVOREN_GLES_CONTEXT_METHODS(API) \
	viewGetter<&API##Context::get##API##Display, "get" #API "Display", "void*">(), \
	viewGetter<&API##Context::get##API##Config, "get" #API "Config", "void*">(), \
	viewGetter<&API##Context::get##API##Context, "get" #API "Context", "void*">(),
#define KALVOREN_GLES_CONTEXT_PROPERTIES(API) \
	viewProperty<&API##Context::get##API##Display, "gles_display">(), viewProperty<&API##Context::get##API##Config, "gles_config">(), \
		viewProperty<&API##Context::get##API##Context, "gles_context">(),

#define KALVOREN_GL_SHADER(API) \
	const PyMethodDef API##Shader_methods[] = { \
		viewUpcast<API##Shader>(), \
		method<#API "Shader::attachShader">( \
			overload<"(uint32_t program_id) -> bool", "I">([](API##Shader &view, uint32_t program_id) { return view.attachShader(program_id); })), \
		viewGetter<&API##Shader::getShaderType, "getShaderType", "uint32_t">(), \
		viewGetter<&API##Shader::getShaderID, "getShaderID", "uint32_t">(), \
	}; \
	const PyGetSetDef API##Shader_getsets[] = { \
		viewProperty<&API##Shader::getShaderType, "shader_type">(), \
		viewProperty<&API##Shader::getShaderID, "shader_id">(), \
	};

#define KALVOREN_GL_SURFACE(API) \
	const PyMethodDef API##Surface_methods[] = { \
		viewUpcast<API##Surface>(), \
		viewGetter<&API##Surface::getContext, "getContext", "void*">(), \
		method<#API "Surface::setColorTextureID">( \
			overload<"(uint32_t texture_id) -> void", "I">([](API##Surface &view, uint32_t texture_id) { view.setColorTextureID(texture_id); })), \
		method<#API "Surface::setDepthTextureID">( \
			overload<"(uint32_t texture_id) -> void", "I">([](API##Surface &view, uint32_t texture_id) { view.setDepthTextureID(texture_id); })), \
		viewGetter<&API##Surface::getColorTextureID, "getColorTextureID", "uint32_t">(), \
		viewGetter<&API##Surface::getDepthTextureID, "getDepthTextureID", "uint32_t">(), \
		method<#API "Surface::setFramebufferID">(overload<"(uint32_t framebuffer_id) -> void", "I">( \
			[](API##Surface &view, uint32_t framebuffer_id) { view.setFramebufferID(framebuffer_id); })), \
		viewGetter<&API##Surface::getFramebufferID, "getFramebufferID", "uint32_t">(), \
		viewGetter<&API##Surface::getColorInternalFormat, "getColorInternalFormat", "uint32_t">(), \
		viewGetter<&API##Surface::getDepthInternalFormat, "getDepthInternalFormat", "uint32_t">(), \
	}; \
	const PyGetSetDef API##Surface_getsets[] = { \
		viewProperty<&API##Surface::getContext, "context">(), \
		viewProperty<&API##Surface::getColorTextureID, "color_texture_id">(), \
		viewProperty<&API##Surface::getDepthTextureID, "depth_texture_id">(), \
		viewProperty<&API##Surface::getFramebufferID, "framebuffer_id">(), \
		viewProperty<&API##Surface::getColorInternalFormat, "color_internal_format">(), \
		viewProperty<&API##Surface::getDepthInternalFormat, "depth_internal_format">(), \
	};

#define KALVOREN_GL_TARGET(API) \
	const PyMethodDef API##Target_methods[] = { \
		viewUpcast<API##Target>(), \
		viewGetter<&API##Target::getFramebufferID, "getFramebufferID", "uint32_t">(), \
	}; \
	const PyGetSetDef API##Target_getsets[] = {viewProperty<&API##Target::getFramebufferID, "framebuffer_id">()};

#define KALVOREN_GL_TEXTURE(API) \
	const PyMethodDef API##Texture_methods[] = { \
		viewUpcast<API##Texture>(), \
		method<#API "Texture::create">(overload<"(uint32_t target, uint32_t texture_id, Texture.Flags flags, Format format) -> bool", "II|II", \
			Texture::DefaultFlags, FormatUnknown>([](API##Texture &view, uint32_t target, uint32_t texture_id, Texture::Flags flags, Format format) { \
			return view.create(target, texture_id, flags, format); \
		})), \
		viewGetter<&API##Texture::getTarget, "getTarget", "uint32_t">(), \
		viewGetter<&API##Texture::getInternalFormat, "getInternalFormat", "uint32_t">(), \
		viewGetter<&API##Texture::getTextureID, "getTextureID", "uint32_t">(), \
	}; \
	const PyGetSetDef API##Texture_getsets[] = { \
		viewProperty<&API##Texture::getTarget, "target">(), \
		viewProperty<&API##Texture::getInternalFormat, "internal_format">(), \
		viewProperty<&API##Texture::getTextureID, "texture_id">(), \
	};

namespace Kalvoren {

namespace {

#if __has_include("graphics/Buffer.h")
KALVOREN_GL_BUFFER(GL)
KALVOREN_GL_BUFFER(GLES)
#endif
#if __has_include("graphics/Context.h")
KALVOREN_GL_CONTEXT(GL, KALVOREN_GL_CONTEXT_METHODS, KALVOREN_GL_CONTEXT_PROPERTIES)
KALVOREN_GL_CONTEXT(GLES, KALVOREN_GLES_CONTEXT_METHODS, KALVOREN_GLES_CONTEXT_PROPERTIES)
#endif
#if __has_include("graphics/Shader.h")
KALVOREN_GL_SHADER(GL)
KALVOREN_GL_SHADER(GLES)
#endif
#if __has_include("graphics/Surface.h")
KALVOREN_GL_SURFACE(GL)
KALVOREN_GL_SURFACE(GLES)
#endif
#if __has_include("graphics/Target.h")
KALVOREN_GL_TARGET(GL)
KALVOREN_GL_TARGET(GLES)
#endif
#if __has_include("graphics/Texture.h")
KALVOREN_GL_TEXTURE(GL)
KALVOREN_GL_TEXTURE(GLES)
#endif

} // namespace

} // namespace Kalvoren

// Both APIs' records of a kind, with the constructor of the kind.
#define KALVOREN_GL_DEFINE(API, KIND, INIT) \
	KALVOREN_VIEW_DEFINE(API##KIND, {.init = INIT, .methods = API##KIND##_methods, .getsets = API##KIND##_getsets})
#define KALVOREN_GL_DEFINE_BOTH(KIND) \
	KALVOREN_GL_DEFINE(GL, KIND, viewConstructor<GL##KIND>()) \
	KALVOREN_GL_DEFINE(GLES, KIND, viewConstructor<GLES##KIND>())

#if __has_include("graphics/Buffer.h")
KALVOREN_GL_DEFINE_BOTH(Buffer)
#endif
#if __has_include("graphics/Context.h")
KALVOREN_GL_DEFINE_BOTH(Context)
#endif
#if __has_include("graphics/Shader.h")
KALVOREN_GL_DEFINE_BOTH(Shader)
#endif
#if __has_include("graphics/Surface.h")
KALVOREN_GL_DEFINE(GL, Surface, (surfaceConstructor<GLSurface, GLContext>()))
KALVOREN_GL_DEFINE(GLES, Surface, (surfaceConstructor<GLESSurface, GLESContext>()))
#endif
#if __has_include("graphics/Target.h")
KALVOREN_GL_DEFINE_BOTH(Target)
#endif
#if __has_include("graphics/Texture.h")
KALVOREN_GL_DEFINE_BOTH(Texture)
#endif
