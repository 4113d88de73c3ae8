// The Vulkan classes: the engine's objects as Vulkan sees them.
//
// A context, device or surface keeps the native queue objects it runs on (instance, adapter,
// logical device, queue, command buffer, queue family): VKContext::create takes them from the
// script, and a device or surface made from a Vulkan context takes the context's. The other
// native values are what their setters and create wrote, 0 until then. Nothing native is called.
#pragma once

#include <Kalvoren/Backend.h>

namespace Kalvoren {

// The slots of the queue objects, the same in a context, a device and a surface.
struct VKQueueSlots {
	enum : uint32_t { Instance, Adapter, Device, Queue, Command, Family, Next };
};

class VKContext;

// A device takes the queue objects of the Vulkan context, surface or window surface it is made from,
// a surface those of its context.
template <> struct KALVOREN_API BackendForms<PlatformVK, Device> {
	static void take(Device &device, const Context &context);
	static void take(Device &device, const Surface &surface);
	static void take(Device &device, const Window &window);
};
template <> struct KALVOREN_API BackendForms<PlatformVK, Surface> {
	static void take(Surface &surface, const VKContext &context);
};

/*
 * Context, device, fence
 */
class KALVOREN_API VKContext : public Backend<PlatformVK, Context> {
	KALVOREN_BACKEND_CLASS(VKContext, Context)

	// An engine context over the script's Vulkan objects: false when there is no instance or device.
	bool create(VkInstance instance, PFN_vkGetInstanceProcAddr func, VkPhysicalDevice adapter, VkDevice device, uint32_t family, uint32_t index);

	VkInstance getInstance() const { return getNative<VkInstance>(VKQueueSlots::Instance); }
	VkPhysicalDevice getAdapter() const { return getNative<VkPhysicalDevice>(VKQueueSlots::Adapter); }
	VkDevice getDevice() const { return getNative<VkDevice>(VKQueueSlots::Device); }
	VkQueue getQueue() const { return getNative<VkQueue>(VKQueueSlots::Queue); }
	VkCommandBuffer getCommand() const { return getNative<VkCommandBuffer>(VKQueueSlots::Command); }
	uint32_t getFamily() const { return getNative<uint32_t>(VKQueueSlots::Family); }

	// A created context has one queue, of its family, for graphics, compute and transfer work.
	uint32_t getNumQueues() const;
	uint32_t getQueueFlags(uint32_t index) const;
	uint32_t getQueueFamily(uint32_t index) const;

	// For the contexts created after the call.
	static void addContextExtension(const char *name);
	static void addAdapterExtension(const char *name);
	static void addAdapterFeatures(void *features);

	// The loader entry point of the last context created over the script's objects; no loader of
	// the platform's own.
	static PFN_vkGetInstanceProcAddr getInstanceProcAddress();
	static PFN_vkGetDeviceProcAddr getDeviceProcAddress();
	static void *getProcAddress(const char *name);
	// Whether a result code is an error (negative as a VkResult); an error is logged.
	static bool error(uint32_t result);

	// VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT
	static constexpr uint32_t QueueFlags = 0x7;

private:
	enum : uint32_t { QueueIndex = VKQueueSlots::Next };
};

class KALVOREN_API VKDevice : public Backend<PlatformVK, Device> {
	KALVOREN_BACKEND_CLASS(VKDevice, Device)

	// The access mask or layout the engine records for a Vulkan buffer or texture.
	void setBufferAccess(Buffer &buffer, uint32_t access);
	void setTextureLayout(Texture &texture, uint32_t layout);

	// No native fence or semaphore is waited on or signalled here: the waits and signals fail.
	bool waitVKFence(void *fence, uint64_t timeout, bool reset);
	bool signalVKFence(void *fence);
	void waitSemaphore(void *semaphore, uint32_t mask);
	void signalSemaphore(void *semaphore);

	// The stand-in's one memory type: index 0, device local and host visible, coherent and cached;
	// no index (~0u) for types without it or flags it lacks.
	bool hasMemoryType(uint32_t flags) const;
	uint32_t getMemoryIndex(uint32_t types, uint32_t flags) const;

	VkInstance getInstance() const { return getNative<VkInstance>(VKQueueSlots::Instance); }
	VkPhysicalDevice getAdapter() const { return getNative<VkPhysicalDevice>(VKQueueSlots::Adapter); }
	VkDevice getVKDevice() const { return getNative<VkDevice>(VKQueueSlots::Device); }
	VkQueue getQueue() const { return getNative<VkQueue>(VKQueueSlots::Queue); }
	VkCommandBuffer getCommand() const { return getNative<VkCommandBuffer>(VKQueueSlots::Command); }
	uint32_t getFamily() const { return getNative<uint32_t>(VKQueueSlots::Family); }

	static constexpr uint32_t MemoryFlags = 0xf;
};

class KALVOREN_API VKFence : public Backend<PlatformVK, Fence> {
	KALVOREN_BACKEND_CLASS(VKFence, Fence)

	VkFence getVKFence() const { return getNative<VkFence>(NativeFence); }
	VkSemaphore getSemaphore() const { return getNative<VkSemaphore>(NativeSemaphore); }
	void *getSharedHandle() const { return getNative<void *>(SharedHandle); }

private:
	enum : uint32_t { NativeFence, NativeSemaphore, SharedHandle };
};

/*
 * Surface, target
 */
class KALVOREN_API VKSurface : public Backend<PlatformVK, Surface> {
	KALVOREN_BACKEND_CLASS(VKSurface, Surface)

	VkInstance getInstance() const { return getNative<VkInstance>(VKQueueSlots::Instance); }
	VkPhysicalDevice getAdapter() const { return getNative<VkPhysicalDevice>(VKQueueSlots::Adapter); }
	VkDevice getDevice() const { return getNative<VkDevice>(VKQueueSlots::Device); }
	VkQueue getQueue() const { return getNative<VkQueue>(VKQueueSlots::Queue); }
	VkCommandBuffer getCommand() const { return getNative<VkCommandBuffer>(VKQueueSlots::Command); }
	uint32_t getFamily() const { return getNative<uint32_t>(VKQueueSlots::Family); }

	void setColorImage(VkImage image) { setNative(ColorImage, image); }
	void setDepthImage(VkImage image) { setNative(DepthImage, image); }
	VkImage getColorImage() const { return getNative<VkImage>(ColorImage); }
	VkImage getDepthImage() const { return getNative<VkImage>(DepthImage); }

	void setColorImageView(VkImageView image_view) { setNative(ColorImageView, image_view); }
	void setDepthImageView(VkImageView image_view) { setNative(DepthImageView, image_view); }
	VkImageView getColorImageView() const { return getNative<VkImageView>(ColorImageView); }
	VkImageView getDepthImageView() const { return getNative<VkImageView>(DepthImageView); }

	void setRenderPass(VkRenderPass render_pass) { setNative(RenderPass, render_pass); }
	void setFramebuffer(VkFramebuffer framebuffer) { setNative(Framebuffer, framebuffer); }
	VkRenderPass getRenderPass() const { return getNative<VkRenderPass>(RenderPass); }
	VkFramebuffer getFramebuffer() const { return getNative<VkFramebuffer>(Framebuffer); }

	// The Vulkan formats (VkFormat) of the surface's colour and depth formats, 0 for none.
	uint32_t getColorPixelFormat() const;
	uint32_t getDepthPixelFormat() const;

private:
	enum : uint32_t { ColorImage = VKQueueSlots::Next, DepthImage, ColorImageView, DepthImageView, RenderPass, Framebuffer };
};

class KALVOREN_API VKTarget : public Backend<PlatformVK, Target> {
	KALVOREN_BACKEND_CLASS(VKTarget, Target)

	VkRenderPass getRenderPass() const { return getNative<VkRenderPass>(RenderPass); }
	VkFramebuffer getFramebuffer() const { return getNative<VkFramebuffer>(Framebuffer); }

private:
	enum : uint32_t { RenderPass, Framebuffer };
};

/*
 * Resources
 */
class KALVOREN_API VKBuffer : public Backend<PlatformVK, Buffer> {
	KALVOREN_BACKEND_CLASS(VKBuffer, Buffer)

	// An engine buffer over the script's Vulkan buffer, with host memory of the size: false for no
	// buffer or a size the generic create refuses.
	bool create(Flags flags, size_t size, VkBuffer buffer, uint32_t access);

	VkBuffer getVKBuffer() const { return getNative<VkBuffer>(NativeBuffer); }
	VkBufferView getBufferView() const { return getNative<VkBufferView>(BufferView); }
	uint64_t getBufferAddress() const { return getNative<uint64_t>(BufferAddress); }
	void setBufferAccess(uint32_t access) { setNative(BufferAccess, access); }
	uint32_t getBufferAccess() const { return getNative<uint32_t>(BufferAccess); }
	void *getSharedPtr() const { return getNative<void *>(SharedPtr); }
	void *getInteropHandle() const { return getNative<void *>(InteropHandle); }

private:
	enum : uint32_t { NativeBuffer, BufferView, BufferAddress, BufferAccess, SharedPtr, InteropHandle };
};

class KALVOREN_API VKTexture : public Backend<PlatformVK, Texture> {
	KALVOREN_BACKEND_CLASS(VKTexture, Texture)

	// Takes the script's Vulkan image of the native format and layout: false for no image or a type
	// out of range. The engine learns no size from it, so the generic texture stays as it was.
	bool create(Type type, uint32_t format, VkImage texture, uint32_t layout, Flags flags = DefaultFlags, Format texture_format = FormatUnknown);

	uint32_t getPixelFormat() const { return getNative<uint32_t>(PixelFormat); }
	VkImage getVKTexture() const { return getNative<VkImage>(NativeImage); }
	VkImageView getTextureView() const { return getNative<VkImageView>(ImageView); }
	void setTextureLayout(uint32_t layout) { setNative(Layout, layout); }
	uint32_t getTextureLayout() const { return getNative<uint32_t>(Layout); }
	void *getSharedPtr() const { return getNative<void *>(SharedPtr); }
	void *getInteropHandle() const { return getNative<void *>(InteropHandle); }

	// Writes the VkImageSubresourceRange of the slice (aspect mask, base level, level count, base
	// layer, layer count: five uint32_t) to range; a cube's faces are layers. Nothing for no range.
	void getTextureRange(void *range, const Slice &slice) const;
	static constexpr size_t RangeSize = 5 * sizeof(uint32_t);

private:
	enum : uint32_t { NativeImage, ImageView, PixelFormat, Layout, SharedPtr, InteropHandle, ImageType, ImageFormat };
};

class KALVOREN_API VKShader : public Backend<PlatformVK, Shader> {
	KALVOREN_BACKEND_CLASS(VKShader, Shader)

	VkShaderModule getModule() const { return getNative<VkShaderModule>(Module); }

private:
	enum : uint32_t { Module };
};

/*
 * Command, compute, tracing
 */
// The descriptor sets of a recorder, the same in a command and a compute.
struct VKRecorderSlots {
	enum : uint32_t { CommandBuffer, SamplerDescriptor, ImageDescriptor, BufferDescriptor, TracingDescriptor, TexelDescriptor };
};

class KALVOREN_API VKCommand : public Backend<PlatformVK, Command> {
	KALVOREN_BACKEND_CLASS(VKCommand, Command)

	VkCommandBuffer getVKCommand() const { return getNative<VkCommandBuffer>(VKRecorderSlots::CommandBuffer); }
	VkDescriptorSet getSamplerDescriptor() const { return getNative<VkDescriptorSet>(VKRecorderSlots::SamplerDescriptor); }
	VkDescriptorSet getImageDescriptor() const { return getNative<VkDescriptorSet>(VKRecorderSlots::ImageDescriptor); }
	VkDescriptorSet getBufferDescriptor() const { return getNative<VkDescriptorSet>(VKRecorderSlots::BufferDescriptor); }
	VkDescriptorSet getTracingDescriptor() const { return getNative<VkDescriptorSet>(VKRecorderSlots::TracingDescriptor); }
	VkDescriptorSet getTexelDescriptor() const { return getNative<VkDescriptorSet>(VKRecorderSlots::TexelDescriptor); }
	// Brings the native descriptor sets up to the recorded state; recorded in the journal.
	void update();
};

class KALVOREN_API VKCompute : public Backend<PlatformVK, Compute> {
	KALVOREN_BACKEND_CLASS(VKCompute, Compute)

	VkCommandBuffer getCommand() const { return getNative<VkCommandBuffer>(VKRecorderSlots::CommandBuffer); }
	VkDescriptorSet getSamplerDescriptor() const { return getNative<VkDescriptorSet>(VKRecorderSlots::SamplerDescriptor); }
	VkDescriptorSet getImageDescriptor() const { return getNative<VkDescriptorSet>(VKRecorderSlots::ImageDescriptor); }
	VkDescriptorSet getBufferDescriptor() const { return getNative<VkDescriptorSet>(VKRecorderSlots::BufferDescriptor); }
	VkDescriptorSet getTracingDescriptor() const { return getNative<VkDescriptorSet>(VKRecorderSlots::TracingDescriptor); }
	VkDescriptorSet getTexelDescriptor() const { return getNative<VkDescriptorSet>(VKRecorderSlots::TexelDescriptor); }
	void update();
};

class KALVOREN_API VKTracing : public Backend<PlatformVK, Tracing> {
	KALVOREN_BACKEND_CLASS(VKTracing, Tracing)

	void *getBuildGeometryInfo() const { return getNative<void *>(BuildGeometryInfo); }
	void *getBuildSizeInfo() const { return getNative<void *>(BuildSizeInfo); }
	// The buffer that holds the structure: none in the stand-in, which builds no structure.
	Buffer getTracingBuffer() const;
	VkAccelerationStructureKHR getAccelerationStructure() const { return getNative<VkAccelerationStructureKHR>(Structure); }

private:
	enum : uint32_t { BuildGeometryInfo, BuildSizeInfo, Structure };
};

} // namespace Kalvoren
