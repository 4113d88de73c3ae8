#include "backends/VK.h"

#include "values/Image.h"

namespace Kalvoren {

namespace {

#if __has_include("graphics/Context.h")
const PyMethodDef VKContext_methods[] = {
	viewUpcast<VKContext>(),
	method<"VKContext::create">(overload<"(VkInstance instance, PFN_vkGetInstanceProcAddr func, VkPhysicalDevice adapter, VkDevice device, uint32_t family, uint32_t index) -> bool",
		"nnnnII">([](VKContext &context, VkInstance instance, PFN_vkGetInstanceProcAddr func, VkPhysicalDevice adapter, VkDevice device, uint32_t family,
					  uint32_t index) { return context.create(instance, func, adapter, device, family, index); })),
	viewGetter<&VKContext::getInstance, "getInstance", "VkInstance">(),
	viewGetter<&VKContext::getAdapter, "getAdapter", "VkPhysicalDevice">(),
	viewGetter<&VKContext::getDevice, "getDevice", "VkDevice">(),
	viewGetter<&VKContext::getQueue, "getQueue", "VkQueue">(),
	viewGetter<&VKContext::getCommand, "getCommand", "VkCommandBuffer">(),
	viewGetter<&VKContext::getFamily, "getFamily", "uint32_t">(),
	viewGetter<&VKContext::getNumQueues, "getNumQueues", "uint32_t">(),
	method<"VKContext::getQueueFlags">(
		overload<"(uint32_t index) -> uint32_t", "I">([](VKContext &context, uint32_t index) { return context.getQueueFlags(index); })),
	method<"VKContext::getQueueFamily">(
		overload<"(uint32_t index) -> uint32_t", "I">([](VKContext &context, uint32_t index) { return context.getQueueFamily(index); })),
	staticMethod<"VKContext::addContextExtension">(overload<"(const char* name) -> void", "s">([](const char *name) { VKContext::addContextExtension(name); })),
	staticMethod<"VKContext::addAdapterExtension">(overload<"(const char* name) -> void", "s">([](const char *name) { VKContext::addAdapterExtension(name); })),
	staticMethod<"VKContext::addAdapterFeatures">(overload<"(void* features) -> void", "n">([](void *features) { VKContext::addAdapterFeatures(features); })),
	staticMethod<"VKContext::getInstanceProcAddress">(overload<"(void) -> PFN_vkGetInstanceProcAddr">([] { return VKContext::getInstanceProcAddress(); })),
	staticMethod<"VKContext::getDeviceProcAddress">(overload<"(void) -> PFN_vkGetDeviceProcAddr">([] { return VKContext::getDeviceProcAddress(); })),
	staticMethod<"VKContext::getProcAddress">(overload<"(const char* name) -> void*", "s">([](const char *name) { return VKContext::getProcAddress(name); })),
	staticMethod<"VKContext::error">(overload<"(uint32_t result) -> bool", "I">([](uint32_t result) { return VKContext::error(result); })),
};
const PyGetSetDef VKContext_getsets[] = {
	viewProperty<&VKContext::getInstance, "instance">(),
	viewProperty<&VKContext::getAdapter, "adapter">(),
	viewProperty<&VKContext::getDevice, "device">(),
	viewProperty<&VKContext::getQueue, "queue">(),
	viewProperty<&VKContext::getCommand, "command">(),
	viewProperty<&VKContext::getFamily, "family">(),
	viewProperty<&VKContext::getNumQueues, "num_queues">(),
	property<"instance_proc_address">([](VKContext &) { return VKContext::getInstanceProcAddress(); }),
	property<"device_proc_address">([](VKContext &) { return VKContext::getDeviceProcAddress(); }),
};
#endif

#if __has_include("graphics/Device.h")
const PyMethodDef VKDevice_methods[] = {
	viewUpcast<VKDevice>(),
#if __has_include("graphics/Buffer.h")
	method<"VKDevice::setBufferAccess">(overload<"(Buffer buffer, uint32_t access) -> void", "OI">(
		[](VKDevice &device, Buffer &buffer, uint32_t access) { device.setBufferAccess(buffer, access); })),
#else
	method<"VKDevice::setBufferAccess">(errorLine<"(Buffer buffer, uint32_t access) -> void">()),
#endif
#if __has_include("graphics/Texture.h")
	method<"VKDevice::setTextureLayout">(overload<"(Texture texture, uint32_t layout) -> void", "OI">(
		[](VKDevice &device, Texture &texture, uint32_t layout) { device.setTextureLayout(texture, layout); })),
#else
	method<"VKDevice::setTextureLayout">(errorLine<"(Texture texture, uint32_t layout) -> void">()),
#endif
	method<"VKDevice::waitVKFence">(overload<"(void* fence, uint64_t timeout, bool reset) -> bool", "nKi">(
		[](VKDevice &device, void *fence, uint64_t timeout, bool reset) { return device.waitVKFence(fence, timeout, reset); })),
	method<"VKDevice::signalVKFence">(overload<"(void* fence) -> bool", "n">([](VKDevice &device, void *fence) { return device.signalVKFence(fence); })),
	method<"VKDevice::waitSemaphore">(overload<"(void* semaphore, uint32_t mask) -> void", "nI">(
		[](VKDevice &device, void *semaphore, uint32_t mask) { device.waitSemaphore(semaphore, mask); })),
	method<"VKDevice::signalSemaphore">(
		overload<"(void* semaphore) -> void", "n">([](VKDevice &device, void *semaphore) { device.signalSemaphore(semaphore); })),
	method<"VKDevice::hasMemoryType">(overload<"(uint32_t flags) -> bool", "I">([](VKDevice &device, uint32_t flags) { return device.hasMemoryType(flags); })),
	method<"VKDevice::getMemoryIndex">(overload<"(uint32_t types, uint32_t flags) -> uint32_t", "II">(
		[](VKDevice &device, uint32_t types, uint32_t flags) { return device.getMemoryIndex(types, flags); })),
	viewGetter<&VKDevice::getInstance, "getInstance", "VkInstance">(),
	viewGetter<&VKDevice::getAdapter, "getAdapter", "VkPhysicalDevice">(),
	viewGetter<&VKDevice::getVKDevice, "getVKDevice", "VkDevice">(),
	viewGetter<&VKDevice::getQueue, "getQueue", "VkQueue">(),
	viewGetter<&VKDevice::getCommand, "getCommand", "VkCommandBuffer">(),
	viewGetter<&VKDevice::getFamily, "getFamily", "uint32_t">(),
};
const PyGetSetDef VKDevice_getsets[] = {
	viewProperty<&VKDevice::getInstance, "instance">(),
	viewProperty<&VKDevice::getAdapter, "adapter">(),
	viewProperty<&VKDevice::getVKDevice, "vk_device">(),
	viewProperty<&VKDevice::getQueue, "queue">(),
	viewProperty<&VKDevice::getCommand, "command">(),
	viewProperty<&VKDevice::getFamily, "family">(),
};
#endif

#if __has_include("graphics/Fence.h")
const PyMethodDef VKFence_methods[] = {
	viewUpcast<VKFence>(),
	viewGetter<&VKFence::getVKFence, "getVKFence", "VkFence">(),
	viewGetter<&VKFence::getSemaphore, "getSemaphore", "VkSemaphore">(),
	viewGetter<&VKFence::getSharedHandle, "getSharedHandle", "void*">(),
};
const PyGetSetDef VKFence_getsets[] = {
	viewProperty<&VKFence::getVKFence, "vk_fence">(),
	viewProperty<&VKFence::getSemaphore, "semaphore">(),
	viewProperty<&VKFence::getSharedHandle, "shared_handle">(),
};
#endif

#if __has_include("graphics/Surface.h")
// A setter of a native handle, "(<Type> <name>) -> void".
template <class Native, void (VKSurface::*Setter)(Native), FixedString Method, FixedString Param> PyMethodDef surfaceSetter() {
	return method<join<"VKSurface::", Method>()>(
		overload<join<"(", Param, ") -> void">(), "n">([](VKSurface &surface, Native value) { (surface.*Setter)(value); }));
}

const PyMethodDef VKSurface_methods[] = {
	viewUpcast<VKSurface>(),
	viewGetter<&VKSurface::getInstance, "getInstance", "VkInstance">(),
	viewGetter<&VKSurface::getAdapter, "getAdapter", "VkPhysicalDevice">(),
	viewGetter<&VKSurface::getDevice, "getDevice", "VkDevice">(),
	viewGetter<&VKSurface::getQueue, "getQueue", "VkQueue">(),
	viewGetter<&VKSurface::getCommand, "getCommand", "VkCommandBuffer">(),
	viewGetter<&VKSurface::getFamily, "getFamily", "uint32_t">(),
	surfaceSetter<VkImage, &VKSurface::setColorImage, "setColorImage", "VkImage image">(),
	surfaceSetter<VkImage, &VKSurface::setDepthImage, "setDepthImage", "VkImage image">(),
	viewGetter<&VKSurface::getColorImage, "getColorImage", "VkImage">(),
	viewGetter<&VKSurface::getDepthImage, "getDepthImage", "VkImage">(),
	surfaceSetter<VkImageView, &VKSurface::setColorImageView, "setColorImageView", "VkImageView image_view">(),
	surfaceSetter<VkImageView, &VKSurface::setDepthImageView, "setDepthImageView", "VkImageView image_view">(),
	viewGetter<&VKSurface::getColorImageView, "getColorImageView", "VkImageView">(),
	viewGetter<&VKSurface::getDepthImageView, "getDepthImageView", "VkImageView">(),
	surfaceSetter<VkRenderPass, &VKSurface::setRenderPass, "setRenderPass", "VkRenderPass render_pass">(),
	surfaceSetter<VkFramebuffer, &VKSurface::setFramebuffer, "setFramebuffer", "VkFramebuffer framebuffer">(),
	viewGetter<&VKSurface::getRenderPass, "getRenderPass", "VkRenderPass">(),
	viewGetter<&VKSurface::getFramebuffer, "getFramebuffer", "VkFramebuffer">(),
	viewGetter<&VKSurface::getColorPixelFormat, "getColorPixelFormat", "uint32_t">(),
	viewGetter<&VKSurface::getDepthPixelFormat, "getDepthPixelFormat", "uint32_t">(),
};
const PyGetSetDef VKSurface_getsets[] = {
	viewProperty<&VKSurface::getInstance, "instance">(),
	viewProperty<&VKSurface::getAdapter, "adapter">(),
	viewProperty<&VKSurface::getDevice, "device">(),
	viewProperty<&VKSurface::getQueue, "queue">(),
	viewProperty<&VKSurface::getCommand, "command">(),
	viewProperty<&VKSurface::getFamily, "family">(),
	viewProperty<&VKSurface::getColorImage, "color_image">(),
	viewProperty<&VKSurface::getDepthImage, "depth_image">(),
	viewProperty<&VKSurface::getColorImageView, "color_image_view">(),
	viewProperty<&VKSurface::getDepthImageView, "depth_image_view">(),
	viewProperty<&VKSurface::getRenderPass, "render_pass">(),
	viewProperty<&VKSurface::getFramebuffer, "framebuffer">(),
	viewProperty<&VKSurface::getColorPixelFormat, "color_pixel_format">(),
	viewProperty<&VKSurface::getDepthPixelFormat, "depth_pixel_format">(),
};
#endif

#if __has_include("graphics/Target.h")
const PyMethodDef VKTarget_methods[] = {
	viewUpcast<VKTarget>(),
	viewGetter<&VKTarget::getRenderPass, "getRenderPass", "VkRenderPass">(),
	viewGetter<&VKTarget::getFramebuffer, "getFramebuffer", "VkFramebuffer">(),
};
const PyGetSetDef VKTarget_getsets[] = {
	viewProperty<&VKTarget::getRenderPass, "render_pass">(),
	viewProperty<&VKTarget::getFramebuffer, "framebuffer">(),
};
#endif

#if __has_include("graphics/Buffer.h")
constexpr FixedString buffer_create = "(Buffer.Flags flags, size_t size, VkBuffer buffer, uint32_t access) -> bool";
const PyMethodDef VKBuffer_methods[] = {
	viewUpcast<VKBuffer>(),
	method<"VKBuffer::create">(
		overload<buffer_create, "InnI">([](VKBuffer &view, Buffer::Flags flags, size_t size, VkBuffer buffer, uint32_t access) -> PyObject * {
			// "n" reads a signed size: a negative one is no size
			if(size > static_cast<size_t>(PY_SSIZE_T_MAX)) return refuseArguments<"VKBuffer::create", buffer_create>();
			return PyLong_FromLong(view.create(flags, size, buffer, access) ? 1 : 0);
		})),
	viewGetter<&VKBuffer::getVKBuffer, "getVKBuffer", "VkBuffer">(),
	viewGetter<&VKBuffer::getBufferView, "getBufferView", "VkBufferView">(),
	viewGetter<&VKBuffer::getBufferAddress, "getBufferAddress", "uint64_t">(),
	method<"VKBuffer::setBufferAccess">(overload<"(uint32_t access) -> void", "I">([](VKBuffer &view, uint32_t access) { view.setBufferAccess(access); })),
	viewGetter<&VKBuffer::getBufferAccess, "getBufferAccess", "uint32_t">(),
	viewGetter<&VKBuffer::getSharedPtr, "getSharedPtr", "void*">(),
	viewGetter<&VKBuffer::getInteropHandle, "getInteropHandle", "void*">(),
};
const PyGetSetDef VKBuffer_getsets[] = {
	viewProperty<&VKBuffer::getVKBuffer, "vk_buffer">(),
	viewProperty<&VKBuffer::getBufferView, "buffer_view">(),
	viewProperty<&VKBuffer::getBufferAddress, "buffer_address">(),
	viewProperty<&VKBuffer::getBufferAccess, "buffer_access">(),
	viewProperty<&VKBuffer::getSharedPtr, "shared_ptr">(),
	viewProperty<&VKBuffer::getInteropHandle, "interop_handle">(),
};
#endif

#if __has_include("graphics/Texture.h")
constexpr FixedString texture_range = "(void* range, const Slice slice) -> void";
const PyMethodDef VKTexture_methods[] = {
	viewUpcast<VKTexture>(),
	method<"VKTexture::create">(overload<"(Texture.Type type, uint32_t format, VkImage texture, uint32_t layout, Texture.Flags flags, Format texture_format) -> bool",
		"IInI|II", Texture::DefaultFlags, FormatUnknown>([](VKTexture &view, Texture::Type type, uint32_t format, VkImage texture, uint32_t layout,
															 Texture::Flags flags, Format texture_format) {
		return view.create(type, format, texture, layout, flags, texture_format);
	})),
	viewGetter<&VKTexture::getPixelFormat, "getPixelFormat", "uint32_t">(),
	viewGetter<&VKTexture::getVKTexture, "getVKTexture", "VkImage">(),
	viewGetter<&VKTexture::getTextureView, "getTextureView", "VkImageView">(),
	method<"VKTexture::setTextureLayout">(overload<"(uint32_t layout) -> void", "I">([](VKTexture &view, uint32_t layout) { view.setTextureLayout(layout); })),
	viewGetter<&VKTexture::getTextureLayout, "getTextureLayout", "uint32_t">(),
	method<"VKTexture::getTextureRange">(overload<texture_range, "nO">([](VKTexture &view, void *range, const Slice &slice) -> PyObject * {
		// the engine writes the range there: no record at address 0
		if(range == nullptr) return refuseArguments<"VKTexture::getTextureRange", texture_range>();
		view.getTextureRange(range, slice);
		Py_RETURN_NONE;
	})),
	viewGetter<&VKTexture::getSharedPtr, "getSharedPtr", "void*">(),
	viewGetter<&VKTexture::getInteropHandle, "getInteropHandle", "void*">(),
};
const PyGetSetDef VKTexture_getsets[] = {
	viewProperty<&VKTexture::getPixelFormat, "pixel_format">(),
	viewProperty<&VKTexture::getVKTexture, "vk_texture">(),
	viewProperty<&VKTexture::getTextureView, "texture_view">(),
	viewProperty<&VKTexture::getTextureLayout, "texture_layout">(),
	viewProperty<&VKTexture::getSharedPtr, "shared_ptr">(),
	viewProperty<&VKTexture::getInteropHandle, "interop_handle">(),
};
#endif

#if __has_include("graphics/Shader.h")
const PyMethodDef VKShader_methods[] = {
	viewUpcast<VKShader>(),
	viewGetter<&VKShader::getModule, "getModule", "VkShaderModule">(),
};
const PyGetSetDef VKShader_getsets[] = {viewProperty<&VKShader::getModule, "module">()};
#endif

// The command and compute views: their command buffer (named apart), descriptor sets and update.
template <class View, auto CommandBuffer, FixedString CommandName, FixedString CommandProperty> struct RecorderView {
	static inline const PyMethodDef methods[] = {
		viewUpcast<View>(),
		viewGetter<CommandBuffer, CommandName, "VkCommandBuffer">(),
		viewGetter<&View::getSamplerDescriptor, "getSamplerDescriptor", "VkDescriptorSet">(),
		viewGetter<&View::getImageDescriptor, "getImageDescriptor", "VkDescriptorSet">(),
		viewGetter<&View::getBufferDescriptor, "getBufferDescriptor", "VkDescriptorSet">(),
		viewGetter<&View::getTracingDescriptor, "getTracingDescriptor", "VkDescriptorSet">(),
		viewGetter<&View::getTexelDescriptor, "getTexelDescriptor", "VkDescriptorSet">(),
		method<join<viewName<View>, "::update">()>(overload<"(void) -> void">([](View &view) { view.update(); })),
	};
	static inline const PyGetSetDef getsets[] = {
		viewProperty<CommandBuffer, CommandProperty>(),
		viewProperty<&View::getSamplerDescriptor, "sampler_descriptor">(),
		viewProperty<&View::getImageDescriptor, "image_descriptor">(),
		viewProperty<&View::getBufferDescriptor, "buffer_descriptor">(),
		viewProperty<&View::getTracingDescriptor, "tracing_descriptor">(),
		viewProperty<&View::getTexelDescriptor, "texel_descriptor">(),
	};
};
#if __has_include("graphics/Command.h")
using VKCommandView = RecorderView<VKCommand, &VKCommand::getVKCommand, "getVKCommand", "vk_command">;
#endif
#if __has_include("graphics/Compute.h")
using VKComputeView = RecorderView<VKCompute, &VKCompute::getCommand, "getCommand", "command">;
#endif

#if __has_include("graphics/Tracing.h")
const PyMethodDef VKTracing_methods[] = {
	viewUpcast<VKTracing>(),
	viewGetter<&VKTracing::getBuildGeometryInfo, "getBuildGeometryInfo", "void*">(),
	viewGetter<&VKTracing::getBuildSizeInfo, "getBuildSizeInfo", "void*">(),
	viewGetter<&VKTracing::getTracingBuffer, "getTracingBuffer", "Buffer">(),
	viewGetter<&VKTracing::getAccelerationStructure, "getAccelerationStructure", "VkAccelerationStructureKHR">(),
};
const PyGetSetDef VKTracing_getsets[] = {
	viewProperty<&VKTracing::getBuildGeometryInfo, "build_geometry_info">(),
	viewProperty<&VKTracing::getBuildSizeInfo, "build_size_info">(),
	viewProperty<&VKTracing::getTracingBuffer, "tracing_buffer">(),
	viewProperty<&VKTracing::getAccelerationStructure, "acceleration_structure">(),
};
#endif

} // namespace

} // namespace Kalvoren

#if __has_include("graphics/Context.h")
KALVOREN_VIEW_DEFINE(VKContext, {.init = viewConstructor<VKContext>(), .methods = VKContext_methods, .getsets = VKContext_getsets})
#endif
#if __has_include("graphics/Device.h")
KALVOREN_VIEW_DEFINE(VKDevice, {.init = deviceConstructor<VKDevice>(), .methods = VKDevice_methods, .getsets = VKDevice_getsets})
#endif
#if __has_include("graphics/Fence.h")
KALVOREN_VIEW_DEFINE(VKFence, {.init = viewConstructor<VKFence>(), .methods = VKFence_methods, .getsets = VKFence_getsets})
#endif
#if __has_include("graphics/Surface.h")
KALVOREN_VIEW_DEFINE(VKSurface, {.init = surfaceConstructor<VKSurface, VKContext>(), .methods = VKSurface_methods, .getsets = VKSurface_getsets})
#endif
#if __has_include("graphics/Target.h")
KALVOREN_VIEW_DEFINE(VKTarget, {.init = viewConstructor<VKTarget>(), .methods = VKTarget_methods, .getsets = VKTarget_getsets})
#endif
#if __has_include("graphics/Buffer.h")
KALVOREN_VIEW_DEFINE(VKBuffer, {.init = viewConstructor<VKBuffer>(), .methods = VKBuffer_methods, .getsets = VKBuffer_getsets})
#endif
#if __has_include("graphics/Texture.h")
KALVOREN_VIEW_DEFINE(VKTexture, {.init = viewConstructor<VKTexture>(), .methods = VKTexture_methods, .getsets = VKTexture_getsets})
#endif
#if __has_include("graphics/Shader.h")
KALVOREN_VIEW_DEFINE(VKShader, {.init = viewConstructor<VKShader>(), .methods = VKShader_methods, .getsets = VKShader_getsets})
#endif
#if __has_include("graphics/Command.h")
KALVOREN_VIEW_DEFINE(VKCommand, {.init = viewConstructor<VKCommand>(), .methods = VKCommandView::methods, .getsets = VKCommandView::getsets})
#endif
#if __has_include("graphics/Compute.h")
KALVOREN_VIEW_DEFINE(VKCompute, {.init = viewConstructor<VKCompute>(), .methods = VKComputeView::methods, .getsets = VKComputeView::getsets})
#endif
#if __has_include("graphics/Tracing.h")
KALVOREN_VIEW_DEFINE(VKTracing, {.init = viewConstructor<VKTracing>(), .methods = VKTracing_methods, .getsets = VKTracing_getsets})
#endif
