/*
 * Builds the compile-time method and property tables for the Vulkan views and binds each to a
 * Python handle type. Arguments are converted by the format string of an overload and forwarded by
 * a lambda, while getters go through accessor rows that give both a method and a property. Vulkan
 * handles and function pointers cross as integers, so Python holds no reference through them and
 * must keep the owning objects alive itself. Two places do more than forward: buffer creation
 * refuses a negative size, and the texture range is written into memory whose address the caller
 * supplies.
 */
#include "backends/VK.h"

#include "values/Image.h"

namespace Kalvoren {

namespace {

// create takes four integers for the instance, the loader function pointer, the adapter and the
// device, then two 32-bit numbers for family and index; none has a default. The extension, feature
// and proc address entries are static, so they act on the class and need no context object. Their
// lambdas take no view, which is why staticAccessor is told the class explicitly. getQueueFlags
// and getQueueFamily need an index and therefore have no property.
constexpr auto VKContext_members = classMembers(
	familyUpcast<VKContext>(),
	method<"VKContext::create">(overload<"(VkInstance instance, PFN_vkGetInstanceProcAddr func, VkPhysicalDevice adapter, VkDevice device, uint32_t family, uint32_t index) -> bool",
		"nnnnII">([](VKContext &context, VkInstance instance, PFN_vkGetInstanceProcAddr func, VkPhysicalDevice adapter, VkDevice device, uint32_t family,
					  uint32_t index) { return context.create(instance, func, adapter, device, family, index); })),
	accessor<"getInstance", "(void) -> VkInstance", "instance">(memberCall<&VKContext::getInstance>),
	accessor<"getAdapter", "(void) -> VkPhysicalDevice", "adapter">(memberCall<&VKContext::getAdapter>),
	accessor<"getDevice", "(void) -> VkDevice", "device">(memberCall<&VKContext::getDevice>),
	accessor<"getQueue", "(void) -> VkQueue", "queue">(memberCall<&VKContext::getQueue>),
	accessor<"getCommand", "(void) -> VkCommandBuffer", "command">(memberCall<&VKContext::getCommand>),
	accessor<"getFamily", "(void) -> uint32_t", "family">(memberCall<&VKContext::getFamily>),
	accessor<"getNumQueues", "(void) -> uint32_t", "num_queues">(memberCall<&VKContext::getNumQueues>),
	method<"VKContext::getQueueFlags">(
		overload<"(uint32_t index) -> uint32_t", "I">([](VKContext &context, uint32_t index) { return context.getQueueFlags(index); })),
	method<"VKContext::getQueueFamily">(
		overload<"(uint32_t index) -> uint32_t", "I">([](VKContext &context, uint32_t index) { return context.getQueueFamily(index); })),
	staticMethod<"VKContext::addContextExtension">(overload<"(const char* name) -> void", "s">([](const char *name) { VKContext::addContextExtension(name); })),
	staticMethod<"VKContext::addAdapterExtension">(overload<"(const char* name) -> void", "s">([](const char *name) { VKContext::addAdapterExtension(name); })),
	staticMethod<"VKContext::addAdapterFeatures">(overload<"(void* features) -> void", "n">([](void *features) { VKContext::addAdapterFeatures(features); })),
	staticAccessor<VKContext, "getInstanceProcAddress", "(void) -> PFN_vkGetInstanceProcAddr", "instance_proc_address">(
		[] { return VKContext::getInstanceProcAddress(); }),
	staticAccessor<VKContext, "getDeviceProcAddress", "(void) -> PFN_vkGetDeviceProcAddr", "device_proc_address">(
		[] { return VKContext::getDeviceProcAddress(); }),
	contextStatics<VKContext, "VKContext::getProcAddress", "VKContext::error">());

// The access and layout setters take the engine's base Buffer and Texture, not the Vulkan views.
// Fences and semaphores are passed as integer handles, not as Fence objects. In waitVKFence the
// "K" format carries the whole 64-bit timeout, where "I" would hold no more than 4294967295;
// timeout and reset must both be given. The native device is named vk_device here, while the
// context and the surface call theirs device.
constexpr auto VKDevice_members = classMembers(
	familyUpcast<VKDevice>(),
	method<"VKDevice::setBufferAccess">(overload<"(Buffer buffer, uint32_t access) -> void", "OI">(
		[](VKDevice &device, Buffer &buffer, uint32_t access) { device.setBufferAccess(buffer, access); })),
	method<"VKDevice::setTextureLayout">(overload<"(Texture texture, uint32_t layout) -> void", "OI">(
		[](VKDevice &device, Texture &texture, uint32_t layout) { device.setTextureLayout(texture, layout); })),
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
	accessor<"getInstance", "(void) -> VkInstance", "instance">(memberCall<&VKDevice::getInstance>),
	accessor<"getAdapter", "(void) -> VkPhysicalDevice", "adapter">(memberCall<&VKDevice::getAdapter>),
	accessor<"getVKDevice", "(void) -> VkDevice", "vk_device">(memberCall<&VKDevice::getVKDevice>),
	accessor<"getQueue", "(void) -> VkQueue", "queue">(memberCall<&VKDevice::getQueue>),
	accessor<"getCommand", "(void) -> VkCommandBuffer", "command">(memberCall<&VKDevice::getCommand>),
	accessor<"getFamily", "(void) -> uint32_t", "family">(memberCall<&VKDevice::getFamily>));

// The fence and the semaphore are separate Vulkan handles, and the shared handle is a third value
// typed only as an address.
constexpr auto VKFence_members = classMembers(
	familyUpcast<VKFence>(),
	accessor<"getVKFence", "(void) -> VkFence", "vk_fence">(memberCall<&VKFence::getVKFence>),
	accessor<"getSemaphore", "(void) -> VkSemaphore", "semaphore">(memberCall<&VKFence::getSemaphore>),
	accessor<"getSharedHandle", "(void) -> void*", "shared_handle">(memberCall<&VKFence::getSharedHandle>));

// A surface is built from a VKContext, so the constructor without arguments that most views use
// does not fit here.
constexpr initproc VKSurface_init = viewConstructor<VKSurface>(overload<"(VKContext context)", "O">([](VKContext &context) { return VKSurface(context); }));
// Each of the six native setters has a matching getter: color and depth image, their two views,
// the render pass and the framebuffer. An image and its view are set by separate calls, and the
// binding does not derive one from the other, so a caller who replaces an image has to pass the
// new view as well. The instance, adapter, device, queue, command buffer, family and pixel formats
// can only be read here.
constexpr auto VKSurface_members = classMembers(
	familyUpcast<VKSurface>(),
	accessor<"getInstance", "(void) -> VkInstance", "instance">(memberCall<&VKSurface::getInstance>),
	accessor<"getAdapter", "(void) -> VkPhysicalDevice", "adapter">(memberCall<&VKSurface::getAdapter>),
	accessor<"getDevice", "(void) -> VkDevice", "device">(memberCall<&VKSurface::getDevice>),
	accessor<"getQueue", "(void) -> VkQueue", "queue">(memberCall<&VKSurface::getQueue>),
	accessor<"getCommand", "(void) -> VkCommandBuffer", "command">(memberCall<&VKSurface::getCommand>),
	accessor<"getFamily", "(void) -> uint32_t", "family">(memberCall<&VKSurface::getFamily>),
	nativeSetter<&VKSurface::setColorImage, "VKSurface::setColorImage", "(VkImage image) -> void">(),
	nativeSetter<&VKSurface::setDepthImage, "VKSurface::setDepthImage", "(VkImage image) -> void">(),
	accessor<"getColorImage", "(void) -> VkImage", "color_image">(memberCall<&VKSurface::getColorImage>),
	accessor<"getDepthImage", "(void) -> VkImage", "depth_image">(memberCall<&VKSurface::getDepthImage>),
	nativeSetter<&VKSurface::setColorImageView, "VKSurface::setColorImageView", "(VkImageView image_view) -> void">(),
	nativeSetter<&VKSurface::setDepthImageView, "VKSurface::setDepthImageView", "(VkImageView image_view) -> void">(),
	accessor<"getColorImageView", "(void) -> VkImageView", "color_image_view">(memberCall<&VKSurface::getColorImageView>),
	accessor<"getDepthImageView", "(void) -> VkImageView", "depth_image_view">(memberCall<&VKSurface::getDepthImageView>),
	nativeSetter<&VKSurface::setRenderPass, "VKSurface::setRenderPass", "(VkRenderPass render_pass) -> void">(),
	nativeSetter<&VKSurface::setFramebuffer, "VKSurface::setFramebuffer", "(VkFramebuffer framebuffer) -> void">(),
	accessor<"getRenderPass", "(void) -> VkRenderPass", "render_pass">(memberCall<&VKSurface::getRenderPass>),
	accessor<"getFramebuffer", "(void) -> VkFramebuffer", "framebuffer">(memberCall<&VKSurface::getFramebuffer>),
	accessor<"getColorPixelFormat", "(void) -> uint32_t", "color_pixel_format">(memberCall<&VKSurface::getColorPixelFormat>),
	accessor<"getDepthPixelFormat", "(void) -> uint32_t", "depth_pixel_format">(memberCall<&VKSurface::getDepthPixelFormat>));

// Render pass and framebuffer are read-only on a target; their setters are bound on VKSurface.
constexpr auto VKTarget_members = classMembers(
	familyUpcast<VKTarget>(),
	accessor<"getRenderPass", "(void) -> VkRenderPass", "render_pass">(memberCall<&VKTarget::getRenderPass>),
	accessor<"getFramebuffer", "(void) -> VkFramebuffer", "framebuffer">(memberCall<&VKTarget::getFramebuffer>));

// Kept as one constant because create uses it twice, as the signature of the form and in the
// refusal, so the error text cannot drift from the signature.
constexpr FixedString buffer_create = "(Buffer.Flags flags, size_t size, VkBuffer buffer, uint32_t access) -> bool";
// The create lambda returns PyObject * and not bool because it can also end in an error, and both
// paths need one return type. On a 64-bit build a size of -1 arrives as 18446744073709551615,
// which is above PY_SSIZE_T_MAX (9223372036854775807), so the call is refused before the engine
// sees it. A size of 0 passes the test and is left to the engine.
constexpr auto VKBuffer_members = classMembers(
	familyUpcast<VKBuffer>(),
	method<"VKBuffer::create">(
		overload<buffer_create, "InnI">([](VKBuffer &view, Buffer::Flags flags, size_t size, VkBuffer buffer, uint32_t access) -> PyObject * {
			// "n" reads a signed size: a negative one is no size
			if(size > static_cast<size_t>(PY_SSIZE_T_MAX)) return refuseArguments<"VKBuffer::create", buffer_create>();
			// The result is already a Python object here, so the bool is converted by hand: the
			// caller gets the integer 1 or 0, not True or False.
			return PyLong_FromLong(view.create(flags, size, buffer, access) ? 1 : 0);
		})),
	accessor<"getVKBuffer", "(void) -> VkBuffer", "vk_buffer">(memberCall<&VKBuffer::getVKBuffer>),
	accessor<"getBufferView", "(void) -> VkBufferView", "buffer_view">(memberCall<&VKBuffer::getBufferView>),
	accessor<"getBufferAddress", "(void) -> uint64_t", "buffer_address">(memberCall<&VKBuffer::getBufferAddress>),
	method<"VKBuffer::setBufferAccess">(overload<"(uint32_t access) -> void", "I">([](VKBuffer &view, uint32_t access) { view.setBufferAccess(access); })),
	accessor<"getBufferAccess", "(void) -> uint32_t", "buffer_access">(memberCall<&VKBuffer::getBufferAccess>),
	accessor<"getSharedPtr", "(void) -> void*", "shared_ptr">(memberCall<&VKBuffer::getSharedPtr>),
	accessor<"getInteropHandle", "(void) -> void*", "interop_handle">(memberCall<&VKBuffer::getInteropHandle>));

// Nothing is returned because the result goes to the address given as range; the slice is only
// read.
constexpr FixedString texture_range = "(void* range, const Slice slice) -> void";
// the record that getTextureRange writes: Vulkan's subresource range, five 32-bit words
struct SubresourceRange {
	// Five words of 4 bytes make 20 bytes, the least room the caller must provide at the address.
	// The words follow VkImageSubresourceRange: aspect mask, first mip level, level count, first
	// layer, layer count. Adding or reordering fields would break that match.
	uint32_t words[5];
};
// create has two formats: the required one is Vulkan's number, and the optional texture_format is
// the engine's own Format. For getTextureRange the caller allocates the record and passes its
// address, for example that of a 20-byte ctypes buffer, and must keep it alive during the call.
// setTextureLayout here takes only a layout, whereas the one on VKDevice takes the texture too.
constexpr auto VKTexture_members = classMembers(
	familyUpcast<VKTexture>(),
	method<"VKTexture::create">(overload<"(Texture.Type type, uint32_t format, VkImage texture, uint32_t layout, Texture.Flags flags, Format texture_format) -> bool",
		"IInI|II", Texture::DefaultFlags, FormatUnknown>([](VKTexture &view, Texture::Type type, uint32_t format, VkImage texture, uint32_t layout,
															 Texture::Flags flags, Format texture_format) {
		// With four arguments given, flags arrives as Texture::DefaultFlags and texture_format as
		// FormatUnknown, the defaults listed after the format string.
		return view.create(type, format, texture, layout, flags, texture_format);
	})),
	accessor<"getPixelFormat", "(void) -> uint32_t", "pixel_format">(memberCall<&VKTexture::getPixelFormat>),
	accessor<"getVKTexture", "(void) -> VkImage", "vk_texture">(memberCall<&VKTexture::getVKTexture>),
	accessor<"getTextureView", "(void) -> VkImageView", "texture_view">(memberCall<&VKTexture::getTextureView>),
	method<"VKTexture::setTextureLayout">(overload<"(uint32_t layout) -> void", "I">([](VKTexture &view, uint32_t layout) { view.setTextureLayout(layout); })),
	accessor<"getTextureLayout", "(void) -> uint32_t", "texture_layout">(memberCall<&VKTexture::getTextureLayout>),
	// the engine writes the range there, and nothing at 0
	method<"VKTexture::getTextureRange">(overload<texture_range, "nO">(
		[](VKTexture &view, Address<SubresourceRange *> range, const Slice &slice) { view.getTextureRange(range, slice); })),
	accessor<"getSharedPtr", "(void) -> void*", "shared_ptr">(memberCall<&VKTexture::getSharedPtr>),
	accessor<"getInteropHandle", "(void) -> void*", "interop_handle">(memberCall<&VKTexture::getInteropHandle>));

// The shader adds a single getter to what it inherits, the handle of its Vulkan shader module.
constexpr auto VKShader_members = classMembers(
	familyUpcast<VKShader>(),
	accessor<"getModule", "(void) -> VkShaderModule", "module">(memberCall<&VKShader::getModule>));

// The command and compute views: their command buffer (named apart), descriptor sets and update.
template <class View> constexpr auto recorderMembers(const AccessorRow &command_buffer, const MethodDef &update) {
	// The command buffer row and update are parameters because their names differ between the two
	// classes; the five descriptor set getters have the same names in both and are written once.
	// The two parameters have different types, so swapping them does not compile.
	return classMembers(familyUpcast<View>(), command_buffer,
		accessor<"getSamplerDescriptor", "(void) -> VkDescriptorSet", "sampler_descriptor">(memberCall<&View::getSamplerDescriptor>),
		accessor<"getImageDescriptor", "(void) -> VkDescriptorSet", "image_descriptor">(memberCall<&View::getImageDescriptor>),
		accessor<"getBufferDescriptor", "(void) -> VkDescriptorSet", "buffer_descriptor">(memberCall<&View::getBufferDescriptor>),
		accessor<"getTracingDescriptor", "(void) -> VkDescriptorSet", "tracing_descriptor">(memberCall<&View::getTracingDescriptor>),
		accessor<"getTexelDescriptor", "(void) -> VkDescriptorSet", "texel_descriptor">(memberCall<&View::getTexelDescriptor>), update);
}
// The command buffer is published as getVKCommand and vk_command here, unlike on the compute view
// below.
constexpr auto VKCommand_members = recorderMembers<VKCommand>(
	accessor<"getVKCommand", "(void) -> VkCommandBuffer", "vk_command">(memberCall<&VKCommand::getVKCommand>),
	method<"VKCommand::update">(overload<"(void) -> void">([](VKCommand &view) { view.update(); })));
// Compute publishes its command buffer as getCommand and command, the names the context, device
// and surface also use.
constexpr auto VKCompute_members = recorderMembers<VKCompute>(
	accessor<"getCommand", "(void) -> VkCommandBuffer", "command">(memberCall<&VKCompute::getCommand>),
	method<"VKCompute::update">(overload<"(void) -> void">([](VKCompute &view) { view.update(); })));

// getTracingBuffer gives back an engine Buffer object, while the two build infos are bare
// addresses of structures and the acceleration structure is a Vulkan handle. An address read from
// here does not keep the tracing view alive, so it must not be used after the view is gone.
constexpr auto VKTracing_members = classMembers(
	familyUpcast<VKTracing>(),
	accessor<"getBuildGeometryInfo", "(void) -> void*", "build_geometry_info">(memberCall<&VKTracing::getBuildGeometryInfo>),
	accessor<"getBuildSizeInfo", "(void) -> void*", "build_size_info">(memberCall<&VKTracing::getBuildSizeInfo>),
	accessor<"getTracingBuffer", "(void) -> Buffer", "tracing_buffer">(memberCall<&VKTracing::getTracingBuffer>),
	accessor<"getAccelerationStructure", "(void) -> VkAccelerationStructureKHR", "acceleration_structure">(memberCall<&VKTracing::getAccelerationStructure>));

} // namespace

} // namespace Kalvoren

// Ties the tables above to their handle types, one line per class, and every name on a line has to
// belong to that class. VKDevice uses the device constructor and VKSurface the form that takes a
// context; the other nine are built without arguments. A new member needs only a row in its
// class's table, while a new view needs a table, a line here and a declaration in VK.h.
KALVOREN_HANDLE_DEFINE(VKContext, {.init = viewConstructor<VKContext>(), .methods = VKContext_members.methods, .getsets = VKContext_members.getsets})
KALVOREN_HANDLE_DEFINE(VKDevice, {.init = deviceConstructor<VKDevice>(), .methods = VKDevice_members.methods, .getsets = VKDevice_members.getsets})
KALVOREN_HANDLE_DEFINE(VKFence, {.init = viewConstructor<VKFence>(), .methods = VKFence_members.methods, .getsets = VKFence_members.getsets})
KALVOREN_HANDLE_DEFINE(VKSurface, {.init = VKSurface_init, .methods = VKSurface_members.methods, .getsets = VKSurface_members.getsets})
KALVOREN_HANDLE_DEFINE(VKTarget, {.init = viewConstructor<VKTarget>(), .methods = VKTarget_members.methods, .getsets = VKTarget_members.getsets})
KALVOREN_HANDLE_DEFINE(VKBuffer, {.init = viewConstructor<VKBuffer>(), .methods = VKBuffer_members.methods, .getsets = VKBuffer_members.getsets})
KALVOREN_HANDLE_DEFINE(VKTexture, {.init = viewConstructor<VKTexture>(), .methods = VKTexture_members.methods, .getsets = VKTexture_members.getsets})
KALVOREN_HANDLE_DEFINE(VKShader, {.init = viewConstructor<VKShader>(), .methods = VKShader_members.methods, .getsets = VKShader_members.getsets})
KALVOREN_HANDLE_DEFINE(VKCommand, {.init = viewConstructor<VKCommand>(), .methods = VKCommand_members.methods, .getsets = VKCommand_members.getsets})
KALVOREN_HANDLE_DEFINE(VKCompute, {.init = viewConstructor<VKCompute>(), .methods = VKCompute_members.methods, .getsets = VKCompute_members.getsets})
KALVOREN_HANDLE_DEFINE(VKTracing, {.init = viewConstructor<VKTracing>(), .methods = VKTracing_members.methods, .getsets = VKTracing_members.getsets})
