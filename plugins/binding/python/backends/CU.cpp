#include "backends/CU.h"

// The CUDA and HIP tables are twins: they differ in the native type names of their lines (a
// CUDA buffer pointer is a size_t, a HIP one an address), in the context accessor's name and in
// their textures' accessors.
#define KALVOREN_COMPUTE_BUFFER(API, POINTER, EVENT, MEMORY) \
	const PyMethodDef API##Buffer_methods[] = { \
		viewUpcast<API##Buffer>(), \
		viewGetter<&API##Buffer::getBufferPtr, "getBufferPtr", POINTER>(), \
		viewGetter<&API##Buffer::getBufferData, "getBufferData", "uint8_t*">(), \
		viewGetter<&API##Buffer::getBufferEvent, "getBufferEvent", EVENT>(), \
		viewGetter<&API##Buffer::getArrayFormat, "getArrayFormat", "uint32_t">(), \
		viewGetter<&API##Buffer::getArrayChannels, "getArrayChannels", "uint32_t">(), \
		viewGetter<&API##Buffer::getSharedMemory, "getSharedMemory", MEMORY>(), \
	}; \
	const PyGetSetDef API##Buffer_getsets[] = { \
		viewProperty<&API##Buffer::getBufferPtr, "buffer_ptr">(), \
		viewProperty<&API##Buffer::getBufferData, "buffer_data">(), \
		viewProperty<&API##Buffer::getBufferEvent, "buffer_event">(), \
		viewProperty<&API##Buffer::getArrayFormat, "array_format">(), \
		viewProperty<&API##Buffer::getArrayChannels, "array_channels">(), \
		viewProperty<&API##Buffer::getSharedMemory, "shared_memory">(), \
	};

#define KALVOREN_COMPUTE_CONTEXT(API, CONTEXT, CONTEXT_PROPERTY, STREAM) \
	const PyMethodDef API##Context_methods[] = { \
		viewUpcast<API##Context>(), \
		viewGetter<&API##Context::getDevice, "getDevice", "int32_t">(), \
		viewGetter<&API##Context::get##API##Context, "get" #API "Context", CONTEXT>(), \
		viewGetter<&API##Context::getStream, "getStream", STREAM>(), \
		staticMethod<#API "Context::getProcAddress">( \
			overload<"(const char* name) -> void*", "s">([](const char *name) { return API##Context::getProcAddress(name); })), \
		staticMethod<#API "Context::error">(overload<"(uint32_t result) -> bool", "I">([](uint32_t result) { return API##Context::error(result); })), \
	}; \
	const PyGetSetDef API##Context_getsets[] = { \
		viewProperty<&API##Context::getDevice, "device">(), \
		viewProperty<&API##Context::get##API##Context, CONTEXT_PROPERTY>(), \
		viewProperty<&API##Context::getStream, "stream">(), \
	};

#define KALVOREN_COMPUTE_SHADER(API, MODULE, FUNCTION) \
	const PyMethodDef API##Shader_methods[] = { \
		viewUpcast<API##Shader>(), \
		viewGetter<&API##Shader::getModule, "getModule", MODULE>(), \
		viewGetter<&API##Shader::getFunction, "getFunction", FUNCTION>(), \
	}; \
	const PyGetSetDef API##Shader_getsets[] = { \
		viewProperty<&API##Shader::getModule, "module">(), \
		viewProperty<&API##Shader::getFunction, "function">(), \
	};

#define KALVOREN_COMPUTE_LEVEL(API, LEVEL) \
	method<#API "Texture::getTextureLevel">( \
		overload<"(uint32_t index) -> " LEVEL, "I">([](API##Texture &view, uint32_t index) { return view.getTextureLevel(index); }))

namespace Kalvoren {

namespace {

KALVOREN_COMPUTE_BUFFER(CU, "size_t", "CUevent", "CUexternalMemory")
KALVOREN_COMPUTE_BUFFER(HIP, "void*", "void*", "void*")
KALVOREN_COMPUTE_CONTEXT(CU, "CUcontext", "cu_context", "CUstream")
KALVOREN_COMPUTE_CONTEXT(HIP, "void*", "hip_context", "void*")
KALVOREN_COMPUTE_SHADER(CU, "CUmodule", "CUfunction")
KALVOREN_COMPUTE_SHADER(HIP, "void*", "void*")

const PyMethodDef CUTexture_methods[] = {
	viewUpcast<CUTexture>(),
	KALVOREN_COMPUTE_LEVEL(CU, "CUarray"),
	viewGetter<&CUTexture::getArrayFormat, "getArrayFormat", "uint32_t">(),
	viewGetter<&CUTexture::getArrayChannels, "getArrayChannels", "uint32_t">(),
	viewGetter<&CUTexture::getSharedMemory, "getSharedMemory", "CUexternalMemory">(),
};
const PyGetSetDef CUTexture_getsets[] = {
	viewProperty<&CUTexture::getArrayFormat, "array_format">(),
	viewProperty<&CUTexture::getArrayChannels, "array_channels">(),
	viewProperty<&CUTexture::getSharedMemory, "shared_memory">(),
};

const PyMethodDef HIPTexture_methods[] = {
	viewUpcast<HIPTexture>(),
	viewGetter<&HIPTexture::getTextureArray, "getTextureArray", "void*">(),
	KALVOREN_COMPUTE_LEVEL(HIP, "void*"),
	viewGetter<&HIPTexture::getChannelFormat, "getChannelFormat", "const void*">(),
};
const PyGetSetDef HIPTexture_getsets[] = {
	viewProperty<&HIPTexture::getTextureArray, "texture_array">(),
	viewProperty<&HIPTexture::getChannelFormat, "channel_format">(),
};

} // namespace

} // namespace Kalvoren

#define KALVOREN_COMPUTE_DEFINE(API, KIND) \
	KALVOREN_VIEW_DEFINE(API##KIND, {.init = viewConstructor<API##KIND>(), .methods = API##KIND##_methods, .getsets = API##KIND##_getsets})

KALVOREN_COMPUTE_DEFINE(CU, Buffer)
KALVOREN_COMPUTE_DEFINE(CU, Context)
KALVOREN_COMPUTE_DEFINE(CU, Shader)
KALVOREN_COMPUTE_DEFINE(CU, Texture)
KALVOREN_COMPUTE_DEFINE(HIP, Buffer)
KALVOREN_COMPUTE_DEFINE(HIP, Context)
KALVOREN_COMPUTE_DEFINE(HIP, Shader)
KALVOREN_COMPUTE_DEFINE(HIP, Texture)
