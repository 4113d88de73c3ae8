// The Metal classes: the engine's objects as Metal sees them.
//
// A context keeps the native device and queue that create was given, and a surface made from a
// Metal context takes them. No Metal device is available here, so an MTLDevice is never valid. Encoders, descriptors, libraries and functions are opaque
// addresses kept in slots, 0 until the engine or a setter writes them. Nothing native is called:
// the calls that would encode, end or flush work are recorded in the journal.
#pragma once

#include <Kalvoren/Backend.h>

namespace Kalvoren {

// The slots of the queue objects and encoders, the same in a context, a device and a surface.
struct MTLQueueSlots {
	enum : uint32_t { Device, Queue, Command, Encoder, ComputeEncoder, TracingEncoder, BlitEncoder, Next };
};

class MTLContext;

// A surface takes the native device and queue of its context.
template <> struct KALVOREN_API BackendForms<PlatformMTL, Surface> {
	static void take(Surface &surface, const MTLContext &context);
};

// The queue object and encoder members of a context and a device.
#define KALVOREN_MTL_ENCODERS(CLASS) \
	void *getQueue() const { return getNative<void *>(MTLQueueSlots::Queue); } \
	void *getCommand() const { return getNative<void *>(MTLQueueSlots::Command); } \
	void *getEncoder() const { return getNative<void *>(MTLQueueSlots::Encoder); } \
	/* No render pass is begun here: none, recorded in the journal. */ \
	void *getRenderEncoder(void *descriptor) const; \
	void *getComputeEncoder() const { return getNative<void *>(MTLQueueSlots::ComputeEncoder); } \
	void *getTracingEncoder() const { return getNative<void *>(MTLQueueSlots::TracingEncoder); } \
	void *getBlitEncoder() const { return getNative<void *>(MTLQueueSlots::BlitEncoder); } \
	/* Recorded in the journal. */ \
	void endEncoder() const;

class KALVOREN_API MTLContext : public Backend<PlatformMTL, Context> {
	KALVOREN_BACKEND_CLASS(MTLContext, Context)

	// An engine context over the script's device and queue: false when either is missing.
	bool create(void *device, void *queue);

	void *getDevice() const { return getNative<void *>(MTLQueueSlots::Device); }
	KALVOREN_MTL_ENCODERS(MTLContext)
};

class KALVOREN_API MTLDevice : public Backend<PlatformMTL, Device> {
	KALVOREN_BACKEND_CLASS(MTLDevice, Device)

	void *getMTLDevice() const { return getNative<void *>(MTLQueueSlots::Device); }
	KALVOREN_MTL_ENCODERS(MTLDevice)
};

#undef KALVOREN_MTL_ENCODERS

class KALVOREN_API MTLSurface : public Backend<PlatformMTL, Surface> {
	KALVOREN_BACKEND_CLASS(MTLSurface, Surface)

	void *getDevice() const { return getNative<void *>(MTLQueueSlots::Device); }
	void *getQueue() const { return getNative<void *>(MTLQueueSlots::Queue); }
	void *getCommand() const { return getNative<void *>(MTLQueueSlots::Command); }

	void setDescriptor(void *descriptor) { setNative(Descriptor, descriptor); }
	void *getDescriptor() const { return getNative<void *>(Descriptor); }

	// The Metal pixel formats (MTLPixelFormat) of the surface's colour and depth formats, 0 for none.
	uint32_t getColorPixelFormat() const;
	uint32_t getDepthPixelFormat() const;

private:
	enum : uint32_t { Descriptor = MTLQueueSlots::Next };
};

class KALVOREN_API MTLTarget : public Backend<PlatformMTL, Target> {
	KALVOREN_BACKEND_CLASS(MTLTarget, Target)

	void *getDescriptor() const { return getNative<void *>(Descriptor); }

private:
	enum : uint32_t { Descriptor };
};

/*
 * Resources and programs
 */
class KALVOREN_API MTLBuffer : public Backend<PlatformMTL, Buffer> {
	KALVOREN_BACKEND_CLASS(MTLBuffer, Buffer)

	// Takes the script's Metal buffer: false for none. The engine learns no size from it, so the
	// generic buffer stays as it was.
	bool create(Flags flags, void *buffer);

	void *getMTLBuffer() const { return getNative<void *>(NativeBuffer); }
	void *getSharedPtr() const { return getNative<void *>(SharedPtr); }

private:
	enum : uint32_t { NativeBuffer, SharedPtr };
};

class KALVOREN_API MTLTexture : public Backend<PlatformMTL, Texture> {
	KALVOREN_BACKEND_CLASS(MTLTexture, Texture)

	// Takes the script's Metal texture: false for none or a format out of range. The pixel format
	// becomes the Metal one of the format; the generic texture stays as it was.
	bool create(void *texture, Flags flags = DefaultFlags, Format format = FormatUnknown);

	uint32_t getPixelFormat() const { return getNative<uint32_t>(PixelFormat); }
	uint32_t getTextureType() const { return getNative<uint32_t>(TextureType); }
	void *getMTLTexture() const { return getNative<void *>(NativeTexture); }
	void *getMTLBuffer() const { return getNative<void *>(NativeBuffer); }
	void *getSharedPtr() const { return getNative<void *>(SharedPtr); }

private:
	enum : uint32_t { NativeTexture, NativeBuffer, PixelFormat, TextureType, SharedPtr };
};

// Whether the object is used through Metal's indirect argument buffers, in slot 0 of each.
#define KALVOREN_MTL_INDIRECT \
	void setIndirect(bool enabled) { setNative<uint32_t>(Indirect, enabled ? 1 : 0); } \
	bool isIndirect() const { return getNative<uint32_t>(Indirect) != 0; }

class KALVOREN_API MTLSampler : public Backend<PlatformMTL, Sampler> {
	KALVOREN_BACKEND_CLASS(MTLSampler, Sampler)
	KALVOREN_MTL_INDIRECT

private:
	enum : uint32_t { Indirect };
};

class KALVOREN_API MTLShader : public Backend<PlatformMTL, Shader> {
	KALVOREN_BACKEND_CLASS(MTLShader, Shader)
	KALVOREN_MTL_INDIRECT
	void *getLibrary() const { return getNative<void *>(Library); }
	void *getFunction() const { return getNative<void *>(Function); }

private:
	enum : uint32_t { Indirect, Library, Function };
};

class KALVOREN_API MTLPipeline : public Backend<PlatformMTL, Pipeline> {
	KALVOREN_BACKEND_CLASS(MTLPipeline, Pipeline)
	KALVOREN_MTL_INDIRECT
	void *getVertexFunction() const { return getNative<void *>(VertexFunction); }
	void *getFragmentFunction() const { return getNative<void *>(FragmentFunction); }

private:
	enum : uint32_t { Indirect, VertexFunction, FragmentFunction };
};

class KALVOREN_API MTLKernel : public Backend<PlatformMTL, Kernel> {
	KALVOREN_BACKEND_CLASS(MTLKernel, Kernel)
	KALVOREN_MTL_INDIRECT
	void *getComputeFunction() const { return getNative<void *>(ComputeFunction); }

private:
	enum : uint32_t { Indirect, ComputeFunction };
};

#undef KALVOREN_MTL_INDIRECT

/*
 * Command, compute, tracing
 */
// The encoder of a recorder and its flushes, the same in a command and a compute; the flushes and
// update are recorded in the journal.
#define KALVOREN_MTL_RECORDER \
	void *getEncoder() const { return getNative<void *>(Encoder); } \
	/* Ends the recording into the script's encoder. */ \
	void flush(void *encoder, bool enqueue = false); \
	/* Ends the recording into the engine's encoder, made first when create is set. */ \
	void flush(bool create = false, bool enqueue = false); \
	void update(); \
\
private: \
	enum : uint32_t { Encoder };

class KALVOREN_API MTLCommand : public Backend<PlatformMTL, Command> {
	KALVOREN_BACKEND_CLASS(MTLCommand, Command)
	KALVOREN_MTL_RECORDER
};

class KALVOREN_API MTLCompute : public Backend<PlatformMTL, Compute> {
	KALVOREN_BACKEND_CLASS(MTLCompute, Compute)
	KALVOREN_MTL_RECORDER
};

#undef KALVOREN_MTL_RECORDER

class KALVOREN_API MTLTracing : public Backend<PlatformMTL, Tracing> {
	KALVOREN_BACKEND_CLASS(MTLTracing, Tracing)

	// The descriptor of a geometry: none past the tracing's geometries.
	void *getGeometryDesc(uint32_t index) const;
	void *getPrimitiveDesc() const { return getNative<void *>(PrimitiveDesc); }
	void *getInstanceDesc() const { return getNative<void *>(InstanceDesc); }
	void *getAccelerationStructure() const { return getNative<void *>(Structure); }

	static constexpr uint32_t MaxGeometries = 16;

private:
	enum : uint32_t { PrimitiveDesc, InstanceDesc, Structure, Geometries };
};

} // namespace Kalvoren
