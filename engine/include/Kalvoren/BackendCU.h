// The CUDA and HIP classes: the engine's buffers, contexts, shaders and textures as the compute
// interfaces see them. Their native values (pointers, contexts, streams, modules, arrays) are kept
// in slots, 0 until the engine sets them; nothing native is called or dereferenced here.
#pragma once

#include <Kalvoren/Backend.h>

namespace Kalvoren {

// The slots of a buffer, the same in both interfaces.
struct ComputeBufferSlots {
	enum : uint32_t { BufferPtr, BufferData, BufferEvent, ArrayFormat, ArrayChannels, SharedMemory };
};
struct ComputeContextSlots {
	enum : uint32_t { Device, NativeContext, Stream };
};
struct ComputeShaderSlots {
	enum : uint32_t { Module, Function };
};

class KALVOREN_API CUBuffer : public Backend<PlatformCU, Buffer> {
	KALVOREN_BACKEND_CLASS(CUBuffer, Buffer)

	size_t getBufferPtr() const { return getNative<size_t>(ComputeBufferSlots::BufferPtr); }
	uint8_t *getBufferData() const { return getNative<uint8_t *>(ComputeBufferSlots::BufferData); }
	CUevent getBufferEvent() const { return getNative<CUevent>(ComputeBufferSlots::BufferEvent); }
	uint32_t getArrayFormat() const { return getNative<uint32_t>(ComputeBufferSlots::ArrayFormat); }
	uint32_t getArrayChannels() const { return getNative<uint32_t>(ComputeBufferSlots::ArrayChannels); }
	CUexternalMemory getSharedMemory() const { return getNative<CUexternalMemory>(ComputeBufferSlots::SharedMemory); }
};

class KALVOREN_API CUContext : public Backend<PlatformCU, Context> {
	KALVOREN_BACKEND_CLASS(CUContext, Context)

	int32_t getDevice() const { return getNative<int32_t>(ComputeContextSlots::Device); }
	CUcontext getCUContext() const { return getNative<CUcontext>(ComputeContextSlots::NativeContext); }
	CUstream getStream() const { return getNative<CUstream>(ComputeContextSlots::Stream); }

	// No entry point is looked up without the interface; recorded in the journal.
	static void *getProcAddress(const char *name);
	// Whether a result code is an error (not CUDA_SUCCESS); an error is logged.
	static bool error(uint32_t result);
};

class KALVOREN_API CUShader : public Backend<PlatformCU, Shader> {
	KALVOREN_BACKEND_CLASS(CUShader, Shader)

	CUmodule getModule() const { return getNative<CUmodule>(ComputeShaderSlots::Module); }
	CUfunction getFunction() const { return getNative<CUfunction>(ComputeShaderSlots::Function); }
};

class KALVOREN_API CUTexture : public Backend<PlatformCU, Texture> {
	KALVOREN_BACKEND_CLASS(CUTexture, Texture)

	// The array of a mipmap level: none past the texture's levels.
	CUarray getTextureLevel(uint32_t index) const;
	uint32_t getArrayFormat() const { return getNative<uint32_t>(ArrayFormat); }
	uint32_t getArrayChannels() const { return getNative<uint32_t>(ArrayChannels); }
	CUexternalMemory getSharedMemory() const { return getNative<CUexternalMemory>(SharedMemory); }

	static constexpr uint32_t MaxLevels = 16;

private:
	enum : uint32_t { ArrayFormat, ArrayChannels, SharedMemory, Levels };
};

class KALVOREN_API HIPBuffer : public Backend<PlatformHIP, Buffer> {
	KALVOREN_BACKEND_CLASS(HIPBuffer, Buffer)

	void *getBufferPtr() const { return getNative<void *>(ComputeBufferSlots::BufferPtr); }
	uint8_t *getBufferData() const { return getNative<uint8_t *>(ComputeBufferSlots::BufferData); }
	void *getBufferEvent() const { return getNative<void *>(ComputeBufferSlots::BufferEvent); }
	uint32_t getArrayFormat() const { return getNative<uint32_t>(ComputeBufferSlots::ArrayFormat); }
	uint32_t getArrayChannels() const { return getNative<uint32_t>(ComputeBufferSlots::ArrayChannels); }
	void *getSharedMemory() const { return getNative<void *>(ComputeBufferSlots::SharedMemory); }
};

class KALVOREN_API HIPContext : public Backend<PlatformHIP, Context> {
	KALVOREN_BACKEND_CLASS(HIPContext, Context)

	int32_t getDevice() const { return getNative<int32_t>(ComputeContextSlots::Device); }
	void *getHIPContext() const { return getNative<void *>(ComputeContextSlots::NativeContext); }
	void *getStream() const { return getNative<void *>(ComputeContextSlots::Stream); }

	static void *getProcAddress(const char *name);
	// Whether a result code is an error (not hipSuccess); an error is logged.
	static bool error(uint32_t result);
};

class KALVOREN_API HIPShader : public Backend<PlatformHIP, Shader> {
	KALVOREN_BACKEND_CLASS(HIPShader, Shader)

	void *getModule() const { return getNative<void *>(ComputeShaderSlots::Module); }
	void *getFunction() const { return getNative<void *>(ComputeShaderSlots::Function); }
};

class KALVOREN_API HIPTexture : public Backend<PlatformHIP, Texture> {
	KALVOREN_BACKEND_CLASS(HIPTexture, Texture)

	void *getTextureArray() const { return getNative<void *>(TextureArray); }
	// The array of a mipmap level: none past the texture's levels.
	void *getTextureLevel(uint32_t index) const;
	const void *getChannelFormat() const { return getNative<const void *>(ChannelFormat); }

	static constexpr uint32_t MaxLevels = 16;

private:
	enum : uint32_t { TextureArray, ChannelFormat, Levels };
};

} // namespace Kalvoren
