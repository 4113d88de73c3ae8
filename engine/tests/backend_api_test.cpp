// The Vulkan, OpenGL, OpenGL ES and WebGPU classes: what create and the setters keep, what a
// device or surface takes from its context, and what the static functions answer, also those of
// the contexts of every other API.
#include <Kalvoren/BackendCU.h>
#include <Kalvoren/BackendD3D.h>
#include <Kalvoren/BackendGL.h>
#include <Kalvoren/BackendVK.h>
#include <Kalvoren/BackendWG.h>

#include "EngineHooks.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kalvoren;

namespace {

// Made-up integers stand for native handles here: native casts them to the handle type, and the
// tests compare what the getters give back. Values go into a context through create and are then
// followed into the devices and surfaces built from it, or through generic views that share the
// same object. Calls that would reach a driver are checked by their journal text instead, so a
// JournalScope has to be open before the calls it is to catch. The two GL flavours run one typed
// test body, and a table at the end puts the static functions of seven contexts through the same
// steps.
template <class Native> Native native(uintptr_t value) { return reinterpret_cast<Native>(value); }

} // namespace

TEST(BackendVK, ContextCreateFillsWhatItsGettersRead) {
	VKContext context;
	EXPECT_EQ(context.getPlatform(), PlatformVK);
	EXPECT_FALSE(context.isCreated());
	EXPECT_EQ(context.getNumQueues(), 0u);

	// no instance or device: nothing is taken
	EXPECT_FALSE(context.create(nullptr, nullptr, nullptr, native<VkDevice>(4), 1, 0));
	// The instance is valid and the device is not. The family still reads 0 below, not the 1
	// passed here, so a refused create must not keep some of its arguments.
	EXPECT_FALSE(context.create(native<VkInstance>(1), nullptr, nullptr, nullptr, 1, 0));
	EXPECT_FALSE(context.isCreated());
	EXPECT_EQ(context.getFamily(), 0u);

	// Bit 63 shows a handle cut to 32 bits: high | 1 would come back as 1. The shift needs a
	// 64-bit uintptr_t.
	const uintptr_t high = uintptr_t(1) << 63;
	auto func = native<PFN_vkGetInstanceProcAddr>(high | 2);
	ASSERT_TRUE(context.create(native<VkInstance>(high | 1), func, native<VkPhysicalDevice>(3), native<VkDevice>(4), 5, 0));
	EXPECT_TRUE(context.isCreated());
	EXPECT_EQ(context.getInstance(), native<VkInstance>(high | 1));
	EXPECT_EQ(context.getAdapter(), native<VkPhysicalDevice>(3));
	EXPECT_EQ(context.getDevice(), native<VkDevice>(4));
	EXPECT_EQ(context.getFamily(), 5u);
	// A created context can still have a null queue, so isCreated alone does not promise one.
	EXPECT_EQ(context.getQueue(), nullptr);
	// The getter is static, so the function pointer given to create is read without any context
	// object.
	EXPECT_EQ(VKContext::getInstanceProcAddress(), func);
	// create alone makes one queue entry, index 0, with the family it was given and the default
	// flags.
	EXPECT_EQ(context.getNumQueues(), 1u);
	EXPECT_EQ(context.getQueueFlags(0), VKContext::QueueFlags);
	EXPECT_EQ(context.getQueueFamily(0), 5u);
	// An index at or past the count answers 0. The largest index is tried too, as index + 1 would
	// wrap to 0 and could slip through a bounds check written that way.
	EXPECT_EQ(context.getQueueFlags(1), 0u);
	EXPECT_EQ(context.getQueueFamily(0xffffffffu), 0u);

	// the generic view sees the same object; another view of it reads the same slots
	Context generic = context.getContext();
	EXPECT_TRUE(generic.isCreated());
	EXPECT_EQ(VKContext(generic).getDevice(), native<VkDevice>(4));
	EXPECT_EQ(VKContext(generic).getInternalPtr(), context.getInternalPtr());

	// a device and a surface made from it take its queue objects
	VKDevice device(static_cast<Context &>(context));
	ASSERT_TRUE(device.isValidPtr());
	EXPECT_EQ(device.getPlatform(), PlatformVK);
	EXPECT_EQ(device.getInstance(), context.getInstance());
	EXPECT_EQ(device.getVKDevice(), context.getDevice());
	EXPECT_EQ(device.getFamily(), 5u);
	VKSurface surface(context);
	ASSERT_TRUE(surface.isValidPtr());
	EXPECT_EQ(surface.getAdapter(), context.getAdapter());
	EXPECT_EQ(surface.getFamily(), 5u);
	// Two steps from the context: the device value 4 has to pass through the surface to arrive
	// here.
	VKDevice from_surface(static_cast<Surface &>(surface));
	EXPECT_EQ(from_surface.getVKDevice(), context.getDevice());

	// an empty handle answers with the failure results
	VKContext empty(*static_cast<Context *>(&generic));
	// Until this call the handle shares the created object, which has an instance and one queue.
	// The null and 0 below therefore come from the handle being empty, not from an unfilled
	// context.
	empty.clearPtr();
	EXPECT_FALSE(empty.create(native<VkInstance>(1), nullptr, nullptr, native<VkDevice>(4), 1, 0));
	EXPECT_EQ(empty.getNumQueues(), 0u);
	EXPECT_EQ(empty.getInstance(), nullptr);
}

TEST(BackendVK, StaticFunctions) {
	JournalScope journal;
	VKContext::addContextExtension("VK_KHR_surface");
	VKContext::addAdapterExtension("VK_KHR_swapchain");
	VKContext::addAdapterFeatures(native<void *>(0x40));
	EXPECT_EQ(VKContext::getProcAddress("vkCreateDevice"), nullptr);
	EXPECT_EQ(VKContext::getDeviceProcAddress(), nullptr);
	// The whole text is compared, so an extra line fails as well. getDeviceProcAddress was called
	// above and leaves no line.
	EXPECT_EQ(journal.text(),
		"VKContext::addContextExtension(VK_KHR_surface)\nVKContext::addAdapterExtension(VK_KHR_swapchain)\n"
		"VKContext::addAdapterFeatures(0x40)\nVKContext::getProcAddress(vkCreateDevice)\n");
	// VK_SUCCESS and the positive statuses are no errors, the negative codes are
	for(uint32_t code : {0u, 1u, 5u}) EXPECT_FALSE(VKContext::error(code)) << code;
	// Vulkan results are signed 32-bit values passed as unsigned, so the top bit decides:
	// 0xfffffffc is -4, and 0x80000000 is the lowest value there is.
	for(uint32_t code : {0xffffffffu, 0xfffffffcu, 0x80000000u}) EXPECT_TRUE(VKContext::error(code)) << code;
}

TEST(BackendVK, DeviceRecordsOfBuffersAndTextures) {
	Device plain;
	VKDevice device;
	Buffer buffer = plain.createBuffer(Buffer::FlagStorage, 64);
	// The generic device makes Vulkan buffers on this platform. The VKBuffer view below depends on
	// that, as it would be empty for a buffer of another API.
	ASSERT_EQ(buffer.getPlatform(), PlatformVK);
	// The device writes to the object behind the handle, so a view made afterwards reads the
	// value.
	device.setBufferAccess(buffer, 0x20);
	EXPECT_EQ(VKBuffer(buffer).getBufferAccess(), 0x20u);
	VKTexture texture;
	device.setTextureLayout(texture, 7);
	EXPECT_EQ(texture.getTextureLayout(), 7u);

	// objects of another API have no Vulkan records
	Buffer other;
	// A default Buffer belongs to no API until it is created, so the view of it is empty and reads
	// 0 rather than the 3 passed here.
	device.setBufferAccess(other, 3);
	EXPECT_EQ(VKBuffer(other).getBufferAccess(), 0u);

	EXPECT_TRUE(device.hasMemoryType(0x1 | 0x2));
	EXPECT_FALSE(device.hasMemoryType(0x10));
	EXPECT_EQ(device.getMemoryIndex(0x3, 0x1), 0u);
	// No match has to be ~0u because 0 is a valid index, as the line before shows.
	EXPECT_EQ(device.getMemoryIndex(0x2, 0x1), ~0u);

	JournalScope journal;
	// Both fence calls fail but are still journaled. In the text true is written as 1, a null
	// pointer as 0 and the all-ones timeout in decimal.
	EXPECT_FALSE(device.waitVKFence(native<void *>(0x10), ~uint64_t(0), true));
	EXPECT_FALSE(device.signalVKFence(native<void *>(0x10)));
	device.waitSemaphore(native<void *>(0x20), 3);
	device.signalSemaphore(nullptr);
	EXPECT_EQ(journal.text(),
		"VKDevice::waitVKFence(0x10, 18446744073709551615, 1)\nVKDevice::signalVKFence(0x10)\n"
		"VKDevice::waitSemaphore(0x20, 3)\nVKDevice::signalSemaphore(0)\n");
}

TEST(BackendVK, BufferAndTextureCreate) {
	VKBuffer buffer;
	EXPECT_FALSE(buffer.create(Buffer::FlagStorage, 64, nullptr, 1));
	// The handle is valid this time, so the size alone makes create fail.
	EXPECT_FALSE(buffer.create(Buffer::FlagStorage, ~size_t(0), native<VkBuffer>(9), 1));
	EXPECT_FALSE(buffer.isCreated());
	// The same object is used after two refusals: a failed create leaves it ready for another try.
	ASSERT_TRUE(buffer.create(Buffer::FlagStorage, 64, native<VkBuffer>(9), 1));
	EXPECT_EQ(buffer.getVKBuffer(), native<VkBuffer>(9));
	EXPECT_EQ(buffer.getBufferAccess(), 1u);
	EXPECT_EQ(buffer.getBuffer().getSize(), 64u);
	buffer.setBufferAccess(0xffffffffu);
	EXPECT_EQ(buffer.getBufferAccess(), 0xffffffffu);

	VKTexture texture;
	// Each refused call has one bad argument: the type below and above the valid range, the image,
	// then the format count used as a format.
	EXPECT_FALSE(texture.create(Texture::TypeUnknown, 37, native<VkImage>(5), 1));
	EXPECT_FALSE(texture.create(Texture::NumTypes, 37, native<VkImage>(5), 1));
	EXPECT_FALSE(texture.create(Texture::Type2D, 37, nullptr, 1));
	EXPECT_FALSE(texture.create(Texture::Type2D, 37, native<VkImage>(5), 1, Texture::DefaultFlags, FormatNumFormats));
	EXPECT_EQ(texture.getVKTexture(), nullptr);
	ASSERT_TRUE(texture.create(Texture::Type2D, 37, native<VkImage>(5), 2));
	EXPECT_EQ(texture.getVKTexture(), native<VkImage>(5));
	EXPECT_EQ(texture.getPixelFormat(), 37u);
	EXPECT_EQ(texture.getTextureLayout(), 2u);
}

TEST(BackendVK, TextureRangeOfASlice) {
	// The five words follow Vulkan's subresource range: aspect mask, first mipmap, mipmap count,
	// first layer, layer count. Aspect 6 is depth (2) plus stencil (4). A cube stores six faces
	// per layer, so layer 1 with face 2 starts at 1 * 6 + 2 = 8 and its three faces give a count
	// of 3, while two layers of six faces give 12.
	struct Case {
		Texture::Type type;
		Format format;
		Slice slice;
		uint32_t range[5];
	} cases[] = {
		{Texture::Type2D, FormatRGBAu8n, Slice(), {1, 0, 1, 0, 1}},
		{Texture::Type2D, FormatRGBAu8n, Slice(Layer(2, 3), Face(0, 1), Mipmap(1, 4)), {1, 1, 4, 2, 3}},
		{Texture::Type2D, FormatDf32, Slice(), {2, 0, 1, 0, 1}},
		{Texture::Type2D, FormatDu24Su8, Slice(), {6, 0, 1, 0, 1}},
		{Texture::TypeCube, FormatRGBAu8n, Slice(Layer(1, 1), Face(2, 3), Mipmap(0, 1)), {1, 0, 1, 8, 3}},
		{Texture::TypeCube, FormatRGBAu8n, Slice(Layer(0, 2), Face(0, 6), Mipmap(0, 1)), {1, 0, 1, 0, 12}},
	};
	for(const Case &c : cases) {
		VKTexture texture;
		// The pixel format is 0 in every case, so the aspect can only come from the engine format
		// in the last argument.
		ASSERT_TRUE(texture.create(c.type, 0, native<VkImage>(1), 0, Texture::DefaultFlags, c.format));
		// The sixth word is a guard that getTextureRange must leave alone.
		uint32_t range[6] = {0, 0, 0, 0, 0, 0xdeadbeef};
		texture.getTextureRange(range, c.slice);
		EXPECT_EQ(std::vector<uint32_t>(range, range + 5), std::vector<uint32_t>(c.range, c.range + 5));
		EXPECT_EQ(range[5], 0xdeadbeefu);  // five words, nothing past them
		// A null range gives nothing to compare; the call only has to return.
		texture.getTextureRange(nullptr, c.slice);
	}
}

TEST(BackendVK, SurfaceTargetAndRecorderSlots) {
	VKSurface surface;
	// All six values differ and all are set before the first is read, so two setters sharing a
	// slot would show up.
	surface.setColorImage(native<VkImage>(1));
	surface.setDepthImage(native<VkImage>(2));
	surface.setColorImageView(native<VkImageView>(3));
	surface.setDepthImageView(native<VkImageView>(4));
	surface.setRenderPass(native<VkRenderPass>(5));
	surface.setFramebuffer(native<VkFramebuffer>(6));
	EXPECT_EQ(surface.getColorImage(), native<VkImage>(1));
	EXPECT_EQ(surface.getDepthImage(), native<VkImage>(2));
	EXPECT_EQ(surface.getColorImageView(), native<VkImageView>(3));
	EXPECT_EQ(surface.getDepthImageView(), native<VkImageView>(4));
	EXPECT_EQ(surface.getRenderPass(), native<VkRenderPass>(5));
	EXPECT_EQ(surface.getFramebuffer(), native<VkFramebuffer>(6));
	// the queue objects are apart from the images
	EXPECT_EQ(surface.getInstance(), nullptr);
	// No format was set on this surface; these are the answers of a fresh one.
	EXPECT_EQ(surface.getColorPixelFormat(), 37u);  // VK_FORMAT_R8G8B8A8_UNORM
	EXPECT_EQ(surface.getDepthPixelFormat(), 126u);	 // VK_FORMAT_D32_SFLOAT

	JournalScope journal;
	VKCommand command;
	VKCompute compute;
	command.update();
	compute.update();
	EXPECT_EQ(journal.text(), "VKCommand::update()\nVKCompute::update()\n");
	EXPECT_EQ(command.getVKCommand(), nullptr);
	EXPECT_EQ(compute.getCommand(), nullptr);
	// getCommand differs between the two classes: on VKCompute it gives the native handle, on
	// VKCommand the generic view of the same object.
	EXPECT_EQ(command.getCommand().getInternalPtr(), command.getInternalPtr());
	EXPECT_FALSE(VKTracing().getTracingBuffer().isValidPtr());
}

// The twins are one source: the same calls give the same answers.
template <class API> class BackendGLTwins : public ::testing::Test {};
// The typed test names its classes only through these aliases, so both structs need the same
// members.
struct GLClasses {
	using Buffer = GLBuffer;
	using Context = GLContext;
	using Shader = GLShader;
	using Surface = GLSurface;
	using Texture = GLTexture;
	// The context getter has a different name in each flavour, so the test calls it through this
	// wrapper.
	static void *context(const GLContext &context) { return context.getGLContext(); }
	static constexpr Platform platform = PlatformGL;
};
struct GLESClasses {
	using Buffer = GLESBuffer;
	using Context = GLESContext;
	using Shader = GLESShader;
	using Surface = GLESSurface;
	using Texture = GLESTexture;
	static void *context(const GLESContext &context) { return context.getGLESContext(); }
	static constexpr Platform platform = PlatformGLES;
};
using GLTypes = ::testing::Types<GLClasses, GLESClasses>;
TYPED_TEST_SUITE(BackendGLTwins, GLTypes);

TYPED_TEST(BackendGLTwins, CreateAndSlots) {
	typename TypeParam::Context context;
	EXPECT_EQ(context.getPlatform(), TypeParam::platform);
	EXPECT_FALSE(context.create(nullptr));
	EXPECT_FALSE(context.isCreated());
	ASSERT_TRUE(context.create(native<void *>(0x1234)));
	EXPECT_TRUE(context.isCreated());
	EXPECT_EQ(TypeParam::context(context), native<void *>(0x1234));
	typename TypeParam::Surface surface(context);
	ASSERT_TRUE(surface.isValidPtr());
	EXPECT_EQ(surface.getContext(), native<void *>(0x1234));
	surface.setColorTextureID(1);
	surface.setDepthTextureID(0xffffffffu);
	surface.setFramebufferID(3);
	EXPECT_EQ(surface.getColorTextureID(), 1u);
	EXPECT_EQ(surface.getDepthTextureID(), 0xffffffffu);
	EXPECT_EQ(surface.getFramebufferID(), 3u);
	EXPECT_EQ(surface.getColorInternalFormat(), 0x8058u);  // GL_RGBA8
	EXPECT_EQ(surface.getDepthInternalFormat(), 0x8cacu);  // GL_DEPTH_COMPONENT32F

	typename TypeParam::Buffer buffer;
	// Buffer without TypeParam:: is the engine's generic class, used for its flags. GL reserves
	// object name 0, so create refuses it.
	EXPECT_FALSE(buffer.create(Buffer::FlagNone, 0x8892, 0));
	ASSERT_TRUE(buffer.create(Buffer::FlagNone, 0x8892, 7));
	EXPECT_EQ(buffer.getTarget(), 0x8892u);
	EXPECT_EQ(buffer.getBufferID(), 7u);

	typename TypeParam::Texture texture;
	EXPECT_FALSE(texture.create(0x0de1, 0));
	// Only the engine format is passed; the GL internal format read below is derived from it.
	ASSERT_TRUE(texture.create(0x0de1, 9, Texture::DefaultFlags, FormatRGBAf16));
	EXPECT_EQ(texture.getTarget(), 0x0de1u);
	EXPECT_EQ(texture.getTextureID(), 9u);
	EXPECT_EQ(texture.getInternalFormat(), 0x881au);  // GL_RGBA16F

	typename TypeParam::Shader shader;
	EXPECT_FALSE(shader.attachShader(1));
	EXPECT_EQ(shader.getShaderID(), 0u);

	EXPECT_FALSE(TypeParam::Context::check());
	EXPECT_FALSE(TypeParam::Context::error(0));
	// GL errors are small positive numbers, so the sign test that fits Vulkan results would let
	// this one pass.
	EXPECT_TRUE(TypeParam::Context::error(0x0500));	 // GL_INVALID_ENUM
	EXPECT_EQ(TypeParam::Context::getProcAddress("glClear"), nullptr);
}

TEST(BackendWG, OpenAndCreate) {
	JournalScope journal;
	EXPECT_TRUE(WGContext::open(native<WGPUInstance>(1), native<WGPUAdapter>(2), native<WGPUDevice>(3)));
	// The refused call is journaled too, with the null adapter written as 0.
	EXPECT_FALSE(WGContext::open(native<WGPUInstance>(1), nullptr, native<WGPUDevice>(3)));
	EXPECT_EQ(journal.text(), "WGContext::open(0x1, 0x2, 0x3)\nWGContext::open(0x1, 0, 0x3)\n");

	WGContext context;
	EXPECT_EQ(context.getPlatform(), PlatformWG);
	EXPECT_FALSE(context.create(native<WGPUInstance>(1), native<WGPUAdapter>(2), nullptr));
	// The instance passed was valid, so null here shows that the missing device stopped create
	// before it kept anything.
	EXPECT_EQ(context.getInstance(), nullptr);
	ASSERT_TRUE(context.create(native<WGPUInstance>(1), native<WGPUAdapter>(2), native<WGPUDevice>(3)));
	EXPECT_TRUE(context.isCreated());
	EXPECT_EQ(context.getInstance(), native<WGPUInstance>(1));
	EXPECT_EQ(context.getAdapter(), native<WGPUAdapter>(2));
	EXPECT_EQ(context.getDevice(), native<WGPUDevice>(3));
}

// The stand-in loads no API: each context's getProcAddress finds nothing and journals the name, and
// error() logs a result that its API counts as failed, with the code as that API writes it.
TEST(Backend, ContextStaticMembersOfEveryAPI) {
	// Two success codes are not 0, 5 for Vulkan and 1 for Direct3D 12, so a plain test against 0
	// would fail those rows. The logged text depends on the API: signed decimal for Vulkan, where
	// 0xfffffffc is -4, hexadecimal for GL and Direct3D, plain decimal for CU and HIP.
	const struct {
		const char *context;
		void *(*procAddress)(const char *name);
		bool (*error)(uint32_t result);
		uint32_t success, failure;
		const char *logged;
	} cases[] = {
		{"VKContext", &VKContext::getProcAddress, &VKContext::error, 5, 0xfffffffcu, "result -4"},
		{"GLContext", &GLContext::getProcAddress, &GLContext::error, 0, 0x0500, "error 0x500"},
		{"GLESContext", &GLESContext::getProcAddress, &GLESContext::error, 0, 0x0502, "error 0x502"},
		{"CUContext", &CUContext::getProcAddress, &CUContext::error, 0, 201, "error 201"},
		{"HIPContext", &HIPContext::getProcAddress, &HIPContext::error, 0, 101, "error 101"},
		{"D3D12Context", &D3D12Context::getProcAddress, &D3D12Context::error, 1, 0x80004005u, "result 0x80004005"},
		{"D3D11Context", &D3D11Context::getProcAddress, &D3D11Context::error, 0, 0x80070057u, "result 0x80070057"},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.context);
		const std::string context = c.context;
		// Made anew for each row, so the text of one context cannot satisfy the check of the next.
		ReportedErrors reported;
		EXPECT_EQ(c.procAddress("fn"), nullptr);
		EXPECT_EQ(c.procAddress(nullptr), nullptr);
		EXPECT_FALSE(c.error(c.success));
		// Compared in full before the failing call, which proves that a success code logs nothing.
		// A null name is written as null.
		EXPECT_EQ(reported.text(), context + "::getProcAddress(fn)\n" + context + "::getProcAddress(null)\n");
		EXPECT_TRUE(c.error(c.failure));
		EXPECT_TRUE(reported.contains(context + "::error(): " + c.logged + "\n")) << reported.text();
	}
}
