/*
 * Connects OpenGL, OpenGL ES and WebGPU objects supplied by the application to the engine's
 * handles. One macro writes the members of both GL families, which share their logic and differ in
 * class names and platform; WGContext is written out by hand. The create() methods follow one
 * order: check the handle, check the native object, then store it in native slots, with contexts
 * adopted by graphicsAdoptContext() in between. Surfaces take the native context from the context
 * they are made from.
 */
#include "source/graphics/Objects.h"

#include <Kalvoren/BackendGL.h>
#include <Kalvoren/BackendWG.h>

#include <cinttypes>

namespace Kalvoren {

namespace {

// The sized internal format of the engine formats a surface holds; 0 for the others.
uint32_t internalFormat(Format format) {
	struct Pair {
		Format format;
		uint32_t native;
	};
	static constexpr Pair pairs[] = {
		{FormatRGBAu8n, 0x8058},	 // GL_RGBA8
		{FormatRGBAu8ns, 0x8c43},	 // GL_SRGB8_ALPHA8
		{FormatRGBAf16, 0x881a},	 // GL_RGBA16F
		{FormatRGBAf32, 0x8814},	 // GL_RGBA32F
		{FormatDu16, 0x81a5},		 // GL_DEPTH_COMPONENT16
		{FormatDu24, 0x81a6},		 // GL_DEPTH_COMPONENT24
		{FormatDf32, 0x8cac},		 // GL_DEPTH_COMPONENT32F
		{FormatDu24Su8, 0x88f0},	 // GL_DEPTH24_STENCIL8
		{FormatDf32Su8, 0x8cad},	 // GL_DEPTH32F_STENCIL8
	};
	// A format outside the table gives 0, so a texture in such a format is still created, with 0
	// in its InternalFormat slot.
	for(const Pair &pair : pairs) {
		if(pair.format == format) return pair.native;
	}
	return 0;
}

} // namespace

// The members of one API's classes.
#define KALVOREN_GL_SOURCE(API) \
	bool API##Buffer::create(Flags flags, uint32_t target, uint32_t buffer_id) { \
		Journal::record(#API "Buffer::create(%u, %u, %u)", static_cast<uint32_t>(flags), target, buffer_id); \
		if(!isValidPtr()) return false; \
		if(buffer_id == 0) { \
			graphicsError(#API "Buffer::create(): no buffer name"); \
			return false; \
		} \
		setNative(Target_, target); \
		setNative(BufferID, buffer_id); \
		return true; \
	} \
\
	bool API##Context::create(void *context) { \
		if(!isValidPtr()) return false; \
		if(context == nullptr) { \
			graphicsError(#API "Context::create(): no context"); \
			return false; \
		} \
		if(!graphicsAdoptContext(*this)) return false; \
		setNative(NativeContext, context); \
		return true; \
	} \
\
	void *API##Context::getProcAddress(const char *name) { return backendProcAddress(#API "Context", name); } \
	bool API##Context::error(uint32_t result) { return backendError(#API "Context", result != 0, "error 0x%x", result); } \
\
	bool API##Context::check() { \
		Journal::record(#API "Context::check()"); \
		return false; \
	} \
\
	bool API##Shader::attachShader(uint32_t program_id) { \
		Journal::record(#API "Shader::attachShader(%u)", program_id); \
		return false; \
	} \
\
	void BackendForms<Platform##API, Surface>::take(Surface &surface, const API##Context &context) { \
		BackendAccess<Surface>::setNative(surface, API##Surface::ContextSlot, reinterpret_cast<uintptr_t>(context.get##API##Context())); \
	} \
\
	uint32_t API##Surface::getColorInternalFormat() const { return isValidPtr() ? internalFormat(getColorFormat()) : 0; } \
	uint32_t API##Surface::getDepthInternalFormat() const { return isValidPtr() ? internalFormat(getDepthFormat()) : 0; } \
\
	bool API##Texture::create(uint32_t target, uint32_t texture_id, Flags flags, Format format) { \
		Journal::record(#API "Texture::create(%u, %u, %u, %u)", target, texture_id, static_cast<uint32_t>(flags), static_cast<uint32_t>(format)); \
		if(!isValidPtr()) return false; \
		if(texture_id == 0 || format >= FormatNumFormats) { \
			graphicsError(#API "Texture::create(): no texture name, or format %u is invalid", static_cast<uint32_t>(format)); \
			return false; \
		} \
		setNative(Target_, target); \
		setNative(TextureID, texture_id); \
		setNative(InternalFormat, internalFormat(format)); \
		return true; \
	}

// Both expansions must come after internalFormat(), which their texture and surface members call.
// Buffers and textures are refused when their name is 0, because GL reserves 0 and never generates
// it for an object; the target is stored as given. For error() any result other than 0,
// GL_NO_ERROR, is a failure, so 0x502 is reported as "error 0x502".
KALVOREN_GL_SOURCE(GL)
KALVOREN_GL_SOURCE(GLES)
#undef KALVOREN_GL_SOURCE

/*
 * WGContext
 */
bool WGContext::open(WGPUInstance instance, WGPUAdapter adapter, WGPUDevice device) {
	Journal::record("WGContext::open(%#" PRIxPTR ", %#" PRIxPTR ", %#" PRIxPTR ")", reinterpret_cast<uintptr_t>(instance),
		reinterpret_cast<uintptr_t>(adapter), reinterpret_cast<uintptr_t>(device));
	return instance != nullptr && adapter != nullptr && device != nullptr;
}

bool WGContext::create(WGPUInstance instance, WGPUAdapter adapter, WGPUDevice device) {
	if(!isValidPtr()) return false;
	// All three handles are required together; one missing refuses the call before the context is
	// adopted.
	if(instance == nullptr || adapter == nullptr || device == nullptr) {
		graphicsError("WGContext::create(): no instance, adapter or device");
		return false;
	}
	// The slots are written only once adoption has succeeded, so a refused context holds none of
	// the new handles.
	if(!graphicsAdoptContext(*this)) return false;
	setNative(Instance, instance);
	setNative(Adapter, adapter);
	setNative(Device_, device);
	return true;
}

} // namespace Kalvoren
