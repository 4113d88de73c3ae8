/*
 * Presents the engine's graphics objects as Vulkan ones. Instance, adapter, device, queue, command
 * and family sit in fixed slots, which takeQueue() copies from a context or surface into a device,
 * or from a context into a surface. Buffers and textures keep the caller's native handle next to
 * its access or layout. Waits, signals and extension requests are only journalled. The loader
 * entry point is the one state kept outside the objects: a process-wide atomic that a successful
 * VKContext::create() replaces.
 */
#include "source/graphics/Objects.h"

#include <Kalvoren/BackendVK.h>

#include <atomic>
#include <cinttypes>
#include <cstring>
#include <iterator>

namespace Kalvoren {

namespace {

// The loader entry point that the last context created over a script's objects was given.
std::atomic<uintptr_t> instance_proc_address{0};

// VkFormat of the engine formats a surface holds; VK_FORMAT_UNDEFINED for the others.
uint32_t vulkanFormat(Format format) {
	struct Pair {
		Format format;
		uint32_t native;
	};
	static constexpr Pair pairs[] = {
		{FormatRGBAu8n, 37}, {FormatRGBAu8ns, 43}, {FormatBGRAu8n, 44}, {FormatBGRAu8ns, 50}, {FormatRGBAf16, 97}, {FormatRGBAf32, 109},
		{FormatDu16, 124}, {FormatDu24, 125}, {FormatDf32, 126}, {FormatDu16Su8, 128}, {FormatDu24Su8, 129}, {FormatDf32Su8, 130},
	};
	// A format occurs in one pair at most, so the order of the pairs does not matter.
	for(const Pair &pair : pairs) {
		if(pair.format == format) return pair.native;
	}
	return 0;
}

} // namespace

/*
 * VKContext
 */
bool VKContext::create(VkInstance instance, PFN_vkGetInstanceProcAddr func, VkPhysicalDevice adapter, VkDevice device, uint32_t family,
	uint32_t index) {
	if(!isValidPtr()) return false;
	// Only the instance and the device are required. A null adapter or func is accepted, and a
	// null func makes getInstanceProcAddress() return null afterwards.
	if(instance == nullptr || device == nullptr) {
		graphicsError("VKContext::create(): no instance or device");
		return false;
	}
	if(!graphicsAdoptContext(*this)) return false;
	setNative(VKQueueSlots::Instance, instance);
	setNative(VKQueueSlots::Adapter, adapter);
	setNative(VKQueueSlots::Device, device);
	setNative(VKQueueSlots::Family, family);
	setNative(QueueIndex, index);
	// Written last, so a create() that fails leaves the entry point of the previous context in
	// place.
	instance_proc_address.store(reinterpret_cast<uintptr_t>(func));
	return true;
}

// A context that is not created has no queues, so getQueueFlags() and getQueueFamily() then refuse
// index 0 as well.
uint32_t VKContext::getNumQueues() const { return isCreated() ? 1 : 0; }

uint32_t VKContext::getQueueFlags(uint32_t index) const {
	if(index >= getNumQueues()) {
		// An empty view gets 0 without a message; the error is for a live context asked for a
		// queue it lacks.
		if(isValidPtr()) graphicsError("VKContext::getQueueFlags(): invalid index %u", index);
		return 0;
	}
	return QueueFlags;
}

uint32_t VKContext::getQueueFamily(uint32_t index) const {
	if(index >= getNumQueues()) {
		if(isValidPtr()) graphicsError("VKContext::getQueueFamily(): invalid index %u", index);
		return 0;
	}
	return getFamily();
}

// A %s needs a string, so a null name is printed as the word null.
void VKContext::addContextExtension(const char *name) { Journal::record("VKContext::addContextExtension(%s)", name != nullptr ? name : "null"); }
void VKContext::addAdapterExtension(const char *name) { Journal::record("VKContext::addAdapterExtension(%s)", name != nullptr ? name : "null"); }
void VKContext::addAdapterFeatures(void *features) { Journal::record("VKContext::addAdapterFeatures(%#" PRIxPTR ")", reinterpret_cast<uintptr_t>(features)); }

// Shared by all contexts: after two successful create() calls this is the func of the later one.
PFN_vkGetInstanceProcAddr VKContext::getInstanceProcAddress() { return reinterpret_cast<PFN_vkGetInstanceProcAddr>(instance_proc_address.load()); }
PFN_vkGetDeviceProcAddr VKContext::getDeviceProcAddress() { return nullptr; }

void *VKContext::getProcAddress(const char *name) { return backendProcAddress("VKContext", name); }
// Vulkan results below zero are errors and the others are successes, so the sign of the signed
// value decides: 0xffffffff becomes -1 and counts as an error, 1 does not.
bool VKContext::error(uint32_t result) { return backendError("VKContext", static_cast<int32_t>(result) < 0, "result %d", static_cast<int32_t>(result)); }

/*
 * The queue objects a device or surface takes
 */
namespace {

// The view is a cast, empty unless the source is a Vulkan object.
template <class Kind, class View> void takeQueue(Kind &made, const View &view) {
	// A source of another platform leaves the slots of the new object untouched.
	if(!view.isValidPtr()) return;
	// Goes through uintptr_t to 64 bits, so that pointers and the family index fit in one array.
	auto bits = [](const void *pointer) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer)); };
	const uint64_t values[] = {bits(view.getInstance()), bits(view.getAdapter()), bits(view.getDevice()), bits(view.getQueue()),
		bits(view.getCommand()), view.getFamily()};
	// The position in the array is the slot number, so the order above has to follow VKQueueSlots.
	// The assert notices a changed count but not a changed order.
	static_assert(std::size(values) == VKQueueSlots::Next);
	for(uint32_t slot = 0; slot < VKQueueSlots::Next; slot++) BackendAccess<Kind>::setNative(made, slot, values[slot]);
}

} // namespace

// The view is built from a non-const reference, hence the cast; takeQueue() only reads through the
// view.
void BackendForms<PlatformVK, Device>::take(Device &device, const Context &context) { takeQueue(device, VKContext(const_cast<Context &>(context))); }
void BackendForms<PlatformVK, Device>::take(Device &device, const Surface &surface) { takeQueue(device, VKSurface(const_cast<Surface &>(surface))); }
void BackendForms<PlatformVK, Device>::take(Device &device, const Window &window) {
	// The surface needs a name because the view is built from an lvalue, not from a temporary.
	Surface surface = window.getSurface();
	takeQueue(device, VKSurface(surface));
}
void BackendForms<PlatformVK, Surface>::take(Surface &surface, const VKContext &context) { takeQueue(surface, context); }

/*
 * VKDevice
 */
void VKDevice::setBufferAccess(Buffer &buffer, uint32_t access) {
	if(!isValidPtr()) return;
	VKBuffer view(buffer);
	if(!view.isValidPtr()) {
		// An empty buffer is ignored silently, while a live buffer of another platform is
		// reported.
		if(buffer.isValidPtr()) graphicsError("VKDevice::setBufferAccess(): not a Vulkan buffer");
		return;
	}
	view.setBufferAccess(access);
}

void VKDevice::setTextureLayout(Texture &texture, uint32_t layout) {
	if(!isValidPtr()) return;
	VKTexture view(texture);
	if(!view.isValidPtr()) {
		// The same split as in setBufferAccess(): silence for an empty texture, an error for one
		// of another platform.
		if(texture.isValidPtr()) graphicsError("VKDevice::setTextureLayout(): not a Vulkan texture");
		return;
	}
	view.setTextureLayout(layout);
}

bool VKDevice::waitVKFence(void *fence, uint64_t timeout, bool reset) {
	// The journal line is the whole effect. The result is false whatever the fence and timeout
	// are, so callers can't take it as a completed wait.
	Journal::record("VKDevice::waitVKFence(%#" PRIxPTR ", %" PRIu64 ", %u)", reinterpret_cast<uintptr_t>(fence), timeout, reset ? 1u : 0u);
	return false;
}

bool VKDevice::signalVKFence(void *fence) {
	Journal::record("VKDevice::signalVKFence(%#" PRIxPTR ")", reinterpret_cast<uintptr_t>(fence));
	return false;
}

void VKDevice::waitSemaphore(void *semaphore, uint32_t mask) {
	Journal::record("VKDevice::waitSemaphore(%#" PRIxPTR ", %u)", reinterpret_cast<uintptr_t>(semaphore), mask);
}

void VKDevice::signalSemaphore(void *semaphore) { Journal::record("VKDevice::signalSemaphore(%#" PRIxPTR ")", reinterpret_cast<uintptr_t>(semaphore)); }

// True if flags has no bit outside MemoryFlags, so flags of 0 pass on a valid device.
bool VKDevice::hasMemoryType(uint32_t flags) const { return isValidPtr() && (flags & ~MemoryFlags) == 0; }

uint32_t VKDevice::getMemoryIndex(uint32_t types, uint32_t flags) const {
	// Memory type 0 is the only one offered, so bit 0 of types decides: types 5 can give index 0,
	// types 6 gives ~0u, the value for no match.
	if(!isValidPtr() || !(types & 1u) || !hasMemoryType(flags)) return ~0u;
	return 0;
}

/*
 * VKSurface
 */
uint32_t VKSurface::getColorPixelFormat() const { return isValidPtr() ? vulkanFormat(getColorFormat()) : 0; }
uint32_t VKSurface::getDepthPixelFormat() const { return isValidPtr() ? vulkanFormat(getDepthFormat()) : 0; }

/*
 * VKBuffer, VKTexture
 */
bool VKBuffer::create(Flags flags, size_t size, VkBuffer buffer, uint32_t access) {
	if(!isValidPtr()) return false;
	if(buffer == nullptr) {
		graphicsError("VKBuffer::create(): no buffer");
		return false;
	}
	// The base create() checks flags and size and takes host memory. The native handle and access
	// follow only on success, so a refused size leaves both slots alone.
	if(!Buffer::create(flags, size)) return false;
	setNative(NativeBuffer, buffer);
	setNative(BufferAccess, access);
	return true;
}

bool VKTexture::create(Type type, uint32_t format, VkImage texture, uint32_t layout, Flags flags, Format texture_format) {
	Journal::record("VKTexture::create(%u, %u, %#" PRIxPTR ", %u, %u, %u)", static_cast<uint32_t>(type), format,
		reinterpret_cast<uintptr_t>(texture), layout, static_cast<uint32_t>(flags), static_cast<uint32_t>(texture_format));
	if(!isValidPtr()) return false;
	// All arguments are checked before the first slot is written, so a refused call leaves the
	// texture as it was.
	if(texture == nullptr || type == TypeUnknown || type >= NumTypes || texture_format >= FormatNumFormats) {
		graphicsError("VKTexture::create(): no image, or type %u or format %u is invalid", static_cast<uint32_t>(type),
			static_cast<uint32_t>(texture_format));
		return false;
	}
	setNative(NativeImage, texture);
	// This is the caller's native format number, kept unconverted; the engine format goes into
	// ImageFormat and is what getTextureRange() works with.
	setNative(PixelFormat, format);
	setNative(Layout, layout);
	setNative(ImageType, static_cast<uint32_t>(type));
	setNative(ImageFormat, static_cast<uint32_t>(texture_format));
	return true;
}

// Fills five 32-bit values in the layout of VkImageSubresourceRange: aspect, first level, level
// count, first layer, layer count. The range must have room for these 20 bytes; it is not touched
// if the view is empty.
void VKTexture::getTextureRange(void *range, const Slice &slice) const {
	if(range == nullptr || !isValidPtr()) return;
	Type type = static_cast<Type>(getNative<uint32_t>(ImageType));
	// An unknown type or format in the slots falls back on that of the generic texture.
	if(type == TypeUnknown) type = getType();
	Format format = static_cast<Format>(getNative<uint32_t>(ImageFormat));
	if(format == FormatUnknown) format = getFormat();
	// VK_IMAGE_ASPECT_COLOR_BIT, or DEPTH_BIT with STENCIL_BIT where the format has stencil
	uint32_t aspect = 1;
	// The aspect of a depth format is 2, or 2 | 4 = 6 with stencil: FormatDf32 gives 2 and
	// FormatDf32Su8 gives 6.
	if(isDepthFormat(format)) aspect = (format == FormatDu16Su8 || format == FormatDu24Su8 || format == FormatDf32Su8) ? 6 : 2;
	uint32_t values[5] = {aspect, slice.mipmap, slice.mipmaps, slice.layer, slice.layers};
	// Vulkan counts cube faces as array layers, six to a cube. Layer 2, face 3 starts at 2 * 6 + 3
	// = 15. More than one layer means whole cubes, so 2 layers give a count of 12; a single layer
	// gives the faces of the slice.
	if(type == TypeCube) {
		values[3] = slice.layer * 6 + slice.face;
		values[4] = slice.layers > 1 ? slice.layers * 6 : slice.faces;
	}
	std::memcpy(range, values, sizeof(values));
}

/*
 * VKCommand, VKCompute, VKTracing
 */
void VKCommand::update() { Journal::record("VKCommand::update()"); }
void VKCompute::update() { Journal::record("VKCompute::update()"); }

Buffer VKTracing::getTracingBuffer() const { return GraphicsAccess::empty<Buffer>(); }

} // namespace Kalvoren
