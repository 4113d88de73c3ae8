// The OpenGL and OpenGL ES classes, twins written once: GLBuffer ... GLTexture and GLESBuffer ...
// GLESTexture. Object names, targets, shader types and internal formats are OpenGL's own uint32_t
// values, kept in slots as create and the setters gave them (0 until then); the native display,
// visual, configuration, surface and context handles are opaque. Nothing native is called.
#pragma once

#include <Kalvoren/Backend.h>

// One API's six classes. CONTEXT_MEMBERS are the accessors its context has beyond the display,
// configuration and context.
#define KALVOREN_GL_CLASSES(API, CONTEXT_MEMBERS) \
	namespace Kalvoren { \
	class API##Context; \
	/* A surface over the API's context takes its native context. */ \
	template <> struct KALVOREN_API BackendForms<Platform##API, Surface> { \
		static void take(Surface &surface, const API##Context &context); \
	}; \
\
	class KALVOREN_API API##Buffer : public Backend<Platform##API, Buffer> { \
		KALVOREN_BACKEND_CLASS(API##Buffer, Buffer) \
		/* Takes the script's buffer name and target: false for no buffer name. */ \
		bool create(Flags flags, uint32_t target, uint32_t buffer_id); \
		uint32_t getTarget() const { return getNative<uint32_t>(Target_); } \
		uint32_t getBufferID() const { return getNative<uint32_t>(BufferID); } \
\
	private: \
		enum : uint32_t { Target_, BufferID }; \
	}; \
\
	class KALVOREN_API API##Context : public Backend<Platform##API, Context> { \
		KALVOREN_BACKEND_CLASS(API##Context, Context) \
		/* An engine context over the script's current native context: false for none. */ \
		bool create(void *context); \
		void *get##API##Display() const { return getNative<void *>(Display); } \
		void *get##API##Config() const { return getNative<void *>(Config); } \
		void *get##API##Context() const { return getNative<void *>(NativeContext); } \
		CONTEXT_MEMBERS \
		/* No entry point is looked up, and no error is pending, without the interface. */ \
		static void *getProcAddress(const char *name); \
		/* Whether a result code is an error (not GL_NO_ERROR); an error is logged. */ \
		static bool error(uint32_t result); \
		static bool check(); \
\
	private: \
		enum : uint32_t { Display, Config, NativeContext, Visual, NativeSurface }; \
	}; \
\
	class KALVOREN_API API##Shader : public Backend<Platform##API, Shader> { \
		KALVOREN_BACKEND_CLASS(API##Shader, Shader) \
		/* No program is linked here: false, recorded in the journal. */ \
		bool attachShader(uint32_t program_id); \
		uint32_t getShaderType() const { return getNative<uint32_t>(ShaderType); } \
		uint32_t getShaderID() const { return getNative<uint32_t>(ShaderID); } \
\
	private: \
		enum : uint32_t { ShaderType, ShaderID }; \
	}; \
\
	class KALVOREN_API API##Surface : public Backend<Platform##API, Surface> { \
		KALVOREN_BACKEND_CLASS(API##Surface, Surface) \
		void *getContext() const { return getNative<void *>(NativeContext); } \
		void setColorTextureID(uint32_t texture_id) { setNative(ColorTextureID, texture_id); } \
		void setDepthTextureID(uint32_t texture_id) { setNative(DepthTextureID, texture_id); } \
		uint32_t getColorTextureID() const { return getNative<uint32_t>(ColorTextureID); } \
		uint32_t getDepthTextureID() const { return getNative<uint32_t>(DepthTextureID); } \
		void setFramebufferID(uint32_t framebuffer_id) { setNative(FramebufferID, framebuffer_id); } \
		uint32_t getFramebufferID() const { return getNative<uint32_t>(FramebufferID); } \
		/* The internal formats of the surface's colour and depth formats, 0 for none. */ \
		uint32_t getColorInternalFormat() const; \
		uint32_t getDepthInternalFormat() const; \
		static constexpr uint32_t ContextSlot = 0; \
\
	private: \
		enum : uint32_t { NativeContext = ContextSlot, ColorTextureID, DepthTextureID, FramebufferID }; \
	}; \
\
	class KALVOREN_API API##Target : public Backend<Platform##API, Target> { \
		KALVOREN_BACKEND_CLASS(API##Target, Target) \
		uint32_t getFramebufferID() const { return getNative<uint32_t>(FramebufferID); } \
\
	private: \
		enum : uint32_t { FramebufferID }; \
	}; \
\
	class KALVOREN_API API##Texture : public Backend<Platform##API, Texture> { \
		KALVOREN_BACKEND_CLASS(API##Texture, Texture) \
		/* Takes the script's texture name and target: false for no texture name or a format out of \
		   range. The engine learns no size from it, so the generic texture stays as it was. */ \
		bool create(uint32_t target, uint32_t texture_id, Flags flags = DefaultFlags, Format format = FormatUnknown); \
		uint32_t getTarget() const { return getNative<uint32_t>(Target_); } \
		uint32_t getInternalFormat() const { return getNative<uint32_t>(InternalFormat); } \
		uint32_t getTextureID() const { return getNative<uint32_t>(TextureID); } \
\
	private: \
		enum : uint32_t { Target_, TextureID, InternalFormat }; \
	}; \
	}

// The visual and the native surface are the desktop interface's only.
#define KALVOREN_GL_CONTEXT_MEMBERS \
	void *getGLVisual() const { return getNative<void *>(Visual); } \
	void *getGLSurface() const { return getNative<void *>(NativeSurface); }

KALVOREN_GL_CLASSES(GL, KALVOREN_GL_CONTEXT_MEMBERS)
KALVOREN_GL_CLASSES(GLES, )

#undef KALVOREN_GL_CONTEXT_MEMBERS
#undef KALVOREN_GL_CLASSES
