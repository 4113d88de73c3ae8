#include <Kalvoren/Fused.h>

#include "EngineHooks.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kalvoren;

namespace {

// Rows as the per-API tables write them, with native slots, a Device kind and a Surface kind.
class TestVKBuffer : public Backend<PlatformVK, Buffer> {
	KALVOREN_BACKEND_CLASS(TestVKBuffer, Buffer)
	bool create(Flags flags, size_t size, VkBuffer buffer, uint32_t access) {
		if(!Buffer::create(flags, size)) return false;
		setNative(Native, buffer);
		setNative(Access, access);
		return true;
	}
	VkBuffer getVKBuffer() const { return getNative<VkBuffer>(Native); }
	void setBufferAccess(uint32_t access) { setNative(Access, access); }
	uint32_t getBufferAccess() const { return getNative<uint32_t>(Access); }
	uint64_t getBufferAddress() const { return getNative<uint64_t>(Address); }
	void setSlot(uint32_t slot, uint64_t value) { setNative(slot, value); }
	uint64_t getSlot(uint32_t slot) const { return getNative<uint64_t>(slot); }

private:
	enum : uint32_t { Native, Access, Address };
};

class TestCUBuffer : public Backend<PlatformCU, Buffer> {
	KALVOREN_BACKEND_CLASS(TestCUBuffer, Buffer)
};

class TestVKDevice : public Backend<PlatformVK, Device> {
	KALVOREN_BACKEND_CLASS(TestVKDevice, Device)
};
class TestD3D12Device : public Backend<PlatformD3D12, Device> {
	KALVOREN_BACKEND_CLASS(TestD3D12Device, Device)
};

class TestD3D11Context : public Backend<PlatformD3D11, Context> {
	KALVOREN_BACKEND_CLASS(TestD3D11Context, Context)
};
class TestD3D12Context : public Backend<PlatformD3D12, Context> {
	KALVOREN_BACKEND_CLASS(TestD3D12Context, Context)
};
class TestD3D11Surface : public Backend<PlatformD3D11, Surface> {
	KALVOREN_BACKEND_CLASS(TestD3D11Surface, Surface)
};

} // namespace

// The construction forms decide by the API, so a view of another API or of a device the platform
// cannot make is an empty handle, and the forms that do not exist for a class do not build.
static_assert(std::is_constructible_v<TestVKDevice, Context &> && std::is_constructible_v<TestVKDevice, Surface &> &&
	std::is_constructible_v<TestVKDevice, Window &>);
static_assert(!std::is_constructible_v<FUDevice, Context &> && !std::is_constructible_v<FUDevice, Surface &> &&
	!std::is_constructible_v<FUDevice, Window &>);
static_assert(std::is_constructible_v<TestD3D11Surface, TestD3D11Context &>);
static_assert(!std::is_constructible_v<TestD3D11Surface, TestD3D12Context &> && !std::is_constructible_v<TestD3D11Surface, Context &>);
static_assert(!std::is_constructible_v<TestVKBuffer, Texture &> && !std::is_constructible_v<TestVKBuffer, const Buffer &>);

// Each fused class's own names for its count and its indexed member.
template <class Fused> struct FusedNames;
#define KALVOREN_FUSED_NAMES(KIND, KINDS) \
	template <> struct FusedNames<FU##KIND> { \
		static uint32_t count(const FU##KIND &fused) { return fused.getNum##KINDS(); } \
		static KIND member(FU##KIND &fused, uint32_t index) { return fused.get##KIND(index); } \
		static_assert(std::is_same_v<decltype(std::declval<const FU##KIND &>().get##KIND(0u)), const KIND>); \
		static_assert(std::is_same_v<decltype(std::declval<FU##KIND &>().get##KIND()), KIND>); \
	};
KALVOREN_FUSED_NAMES(Buffer, Buffers)
KALVOREN_FUSED_NAMES(Command, Commands)
KALVOREN_FUSED_NAMES(Compute, Computes)
KALVOREN_FUSED_NAMES(Device, Devices)
KALVOREN_FUSED_NAMES(Fence, Fences)
KALVOREN_FUSED_NAMES(Kernel, Kernels)
KALVOREN_FUSED_NAMES(Pipeline, Pipelines)
KALVOREN_FUSED_NAMES(Query, Queries)
KALVOREN_FUSED_NAMES(Sampler, Samplers)
KALVOREN_FUSED_NAMES(Shader, Shaders)
KALVOREN_FUSED_NAMES(Target, Targets)
KALVOREN_FUSED_NAMES(Texture, Textures)
KALVOREN_FUSED_NAMES(Tracing, Tracings)
KALVOREN_FUSED_NAMES(Traversal, Traversals)
#undef KALVOREN_FUSED_NAMES

template <class Fused> class FusedClasses : public ::testing::Test {};
using FusedTypes = ::testing::Types<FUBuffer, FUCommand, FUCompute, FUDevice, FUFence, FUKernel, FUPipeline, FUQuery, FUSampler, FUShader,
	FUTarget, FUTexture, FUTracing, FUTraversal>;
TYPED_TEST_SUITE(FusedClasses, FusedTypes);

template <class Fused> using KindOf = typename Fused::Generic;

TYPED_TEST(FusedClasses, DefaultCastAndUpcast) {
	using Kind = KindOf<TypeParam>;
	TypeParam fused;
	EXPECT_TRUE(fused.isValidPtr());
	EXPECT_EQ(fused.getPlatform(), PlatformFusion);
	EXPECT_EQ(std::string(fused.getClassName()), std::string("FU") + static_cast<Kind &>(fused).Kind::getClassName());
	EXPECT_EQ(fused.getMask(), 0xffffffffu);

	// the upcast and a cast back share the one object
	Kind generic(static_cast<Kind &>(fused));
	TypeParam cast(generic);
	EXPECT_TRUE(cast.isValidPtr());
	EXPECT_EQ(cast.getInternalPtr(), fused.getInternalPtr());
	fused.setMask(5);
	EXPECT_EQ(cast.getMask(), 5u);

	// a generic object of the kind is no fused object
	Kind plain;
	TypeParam refused(plain);
	EXPECT_FALSE(refused.isValidPtr());
	EXPECT_EQ(refused.getInternalPtr(), nullptr);
	EXPECT_EQ(refused.getMask(), 0u);
	refused.setMask(3);
	EXPECT_EQ(refused.getMask(), 0u);
	EXPECT_STREQ(refused.getClassName(), fused.getClassName());
	EXPECT_TRUE(plain.isValidPtr());
}

TYPED_TEST(FusedClasses, MembersCountsAndOwnership) {
	using Kind = KindOf<TypeParam>;
	Kind a, b;
	TypeParam inner;
	Array<Kind> members;
	members.append(a).append(b).append(static_cast<Kind &>(inner));
	EXPECT_EQ(a.getCountPtr(), 2u);  // the array's copy

	JournalScope journal;
	{
		TypeParam fused(members, false);
		EXPECT_EQ(a.getCountPtr(), 3u);  // and the fused object's
		members = Array<Kind>();
		EXPECT_EQ(a.getCountPtr(), 2u);
		ASSERT_EQ(FusedNames<TypeParam>::count(fused), 3u);
		EXPECT_EQ(FusedNames<TypeParam>::member(fused, 0).getInternalPtr(), a.getInternalPtr());
		EXPECT_EQ(FusedNames<TypeParam>::member(fused, 1).getInternalPtr(), b.getInternalPtr());
		EXPECT_EQ(FusedNames<TypeParam>::member(fused, 2).getInternalPtr(), inner.getInternalPtr());
		EXPECT_FALSE(FusedNames<TypeParam>::member(fused, 3).isValidPtr());
		EXPECT_FALSE(FusedNames<TypeParam>::member(fused, 0xffffffffu).isValidPtr());

		// a clone shares the members and holds a count of each
		TypeParam clone = fused.clonePtr();
		EXPECT_TRUE(clone.isValidPtr());
		EXPECT_NE(clone.getInternalPtr(), fused.getInternalPtr());
		EXPECT_EQ(clone.getPlatform(), PlatformFusion);
		EXPECT_EQ(FusedNames<TypeParam>::member(clone, 1).getInternalPtr(), b.getInternalPtr());
		EXPECT_EQ(a.getCountPtr(), 3u);
	}
	EXPECT_EQ(a.getCountPtr(), 1u);
	EXPECT_TRUE(a.isValidPtr());
	std::string name = TypeParam().getClassName();
	EXPECT_NE(journal.text().find(name + "::" + name + "(Array<" + name.substr(2) + "> 3, 0)"), std::string::npos) << journal.text();

	// an owner destroys its members when it goes, also through destroyPtr; its clone does not own them
	Array<Kind> owned;
	owned.append(a).append(b);
	TypeParam owner(owned, true);
	{
		TypeParam clone = owner.clonePtr();
		EXPECT_EQ(FusedNames<TypeParam>::count(clone), 2u);
	}
	EXPECT_TRUE(a.isValidPtr());
	owner.destroyPtr();
	EXPECT_FALSE(a.isValidPtr());
	EXPECT_FALSE(b.isValidPtr());
	EXPECT_EQ(FusedNames<TypeParam>::count(owner), 0u);
}


TEST(Backend, FusedTargetCountsItsMembers) {
	// FUTarget's count names the generic Target's count of colour targets, which stays the generic's
	Target target;
	Array<Target> members;
	members.append(target).append(target);
	FUTarget fused(members, false);
	EXPECT_EQ(fused.getNumTargets(), 2u);
	EXPECT_EQ(fused.getTarget().getNumTargets(), static_cast<Target &>(fused).Target::getNumTargets());
	EXPECT_EQ(fused.getTarget(1).getInternalPtr(), target.getInternalPtr());
}

TEST(Backend, DefaultObjectsCarryTheirApi) {
	TestVKBuffer vk;
	TestCUBuffer cu;
	for(const Buffer *buffer : {static_cast<const Buffer *>(&vk), static_cast<const Buffer *>(&cu)}) {
		EXPECT_TRUE(buffer->isValidPtr());
		EXPECT_FALSE(buffer->isCreated());
	}
	EXPECT_EQ(vk.getPlatform(), PlatformVK);
	EXPECT_EQ(cu.getPlatform(), PlatformCU);
	EXPECT_NE(vk.getInternalPtr(), TestVKBuffer().getInternalPtr());
	EXPECT_STREQ(vk.getClassName(), "TestVKBuffer");
	EXPECT_STREQ(static_cast<Buffer &>(vk).getClassName(), "TestVKBuffer");
	EXPECT_STREQ(vk.getBuffer().getClassName(), "Buffer");

	// generic methods act on the same object; creation keeps the object's API
	EXPECT_TRUE(cu.create(Buffer::FlagRead, 64));
	EXPECT_EQ(cu.getPlatform(), PlatformCU);
	EXPECT_EQ(cu.getBuffer().getSize(), 64u);
}

TEST(Backend, CastsShareOnlyObjectsOfTheirApi) {
	// a buffer of the platform's device carries the device's API
	Device device;
	Buffer created = device.createBuffer(Buffer::FlagStorage, 256);
	ASSERT_TRUE(created.isValidPtr());
	ASSERT_EQ(created.getPlatform(), PlatformVK);
	TestVKBuffer vk(created);
	EXPECT_TRUE(vk.isValidPtr());
	EXPECT_EQ(vk.getInternalPtr(), created.getInternalPtr());
	EXPECT_EQ(vk.getSize(), 256u);
	EXPECT_EQ(created.getCountPtr(), 2u);

	struct Case {
		const char *what;
		Buffer object;
		bool shared_by_vk, shared_by_cu, shared_by_fused;
	};
	TestCUBuffer cu;
	FUBuffer fused;
	Buffer fresh;  // no platform until created
	Case cases[] = {
		{"device buffer", created, true, false, false},
		{"VK view", vk.getBuffer(), true, false, false},
		{"CU view", cu.getBuffer(), false, true, false},
		{"fused", fused.getBuffer(), false, false, true},
		{"fresh generic", fresh, false, false, false},
		{"empty handle", BufferTable().get(0), false, false, false},
	};
	for(Case &c : cases) {
		SCOPED_TRACE(c.what);
		TestVKBuffer as_vk(c.object);
		TestCUBuffer as_cu(c.object);
		FUBuffer as_fused(c.object);
		EXPECT_EQ(as_vk.isValidPtr(), c.shared_by_vk);
		EXPECT_EQ(as_cu.isValidPtr(), c.shared_by_cu);
		EXPECT_EQ(as_fused.isValidPtr(), c.shared_by_fused);
		EXPECT_EQ(as_vk.getInternalPtr(), c.shared_by_vk ? c.object.getInternalPtr() : nullptr);
		EXPECT_EQ(as_fused.getInternalPtr(), c.shared_by_fused ? c.object.getInternalPtr() : nullptr);
	}

	// a destroyed object is no object of any API
	Buffer doomed = device.createBuffer(Buffer::FlagStorage, 16);
	doomed.destroyPtr();
	EXPECT_FALSE(TestVKBuffer(doomed).isValidPtr());
}

TEST(Backend, NativeSlotsRoundTrip) {
	TestVKBuffer buffer;
	EXPECT_EQ(buffer.getVKBuffer(), nullptr);
	EXPECT_EQ(buffer.getBufferAddress(), 0u);
	VkBuffer native = reinterpret_cast<VkBuffer>(uintptr_t(0xfedcba9876543210ull));
	ASSERT_TRUE(buffer.create(Buffer::FlagRead, 32, native, 0x80000001u));
	EXPECT_EQ(buffer.getVKBuffer(), native);
	EXPECT_EQ(buffer.getBufferAccess(), 0x80000001u);
	EXPECT_EQ(buffer.getSize(), 32u);

	// every view of the object reads the slots; a clone copies them; the generic object keeps them
	TestVKBuffer view(static_cast<Buffer &>(buffer));
	view.setBufferAccess(7);
	EXPECT_EQ(buffer.getBufferAccess(), 7u);
	TestVKBuffer clone = buffer.clonePtr();
	EXPECT_NE(clone.getInternalPtr(), buffer.getInternalPtr());
	EXPECT_EQ(clone.getVKBuffer(), native);
	clone.setBufferAccess(9);
	EXPECT_EQ(buffer.getBufferAccess(), 7u);
	Buffer generic = buffer.getBuffer();
	EXPECT_EQ(TestVKBuffer(generic).getVKBuffer(), native);

	// the slots a class may have, and nothing past them
	uint32_t last = BackendAccess<Buffer>::MaxNativeSlots - 1;
	buffer.setSlot(last, ~0ull);
	EXPECT_EQ(buffer.getSlot(last), ~0ull);
	buffer.setSlot(last + 1, 5);
	EXPECT_EQ(buffer.getSlot(last + 1), 0u);
	EXPECT_EQ(buffer.getSlot(0xffffffffu), 0u);

	// an empty view keeps nothing
	Buffer none = BufferTable().get(0);
	TestVKBuffer empty(none);
	empty.setBufferAccess(3);
	EXPECT_EQ(empty.getBufferAccess(), 0u);
	EXPECT_EQ(empty.clonePtr().isValidPtr(), false);
}

TEST(Backend, DeviceAndSurfaceForms) {
	Context vk_context(PlatformVK);
	Context d3d12_context(PlatformD3D12);
	TestVKDevice device(vk_context);
	EXPECT_TRUE(device.isValidPtr());
	EXPECT_EQ(device.getPlatform(), PlatformVK);
	EXPECT_FALSE(TestVKDevice(d3d12_context).isValidPtr());
	// a platform the stand-in does not offer has no device, whatever the view
	EXPECT_FALSE(TestD3D12Device(d3d12_context).isValidPtr());
	Surface surface(vk_context);
	EXPECT_TRUE(TestVKDevice(surface).isValidPtr());
	EXPECT_FALSE(TestD3D12Device(surface).isValidPtr());
	Window window(PlatformVK);
	EXPECT_TRUE(TestVKDevice(window).isValidPtr());

	// the fresh device view carries its API even where the platform has no device
	TestD3D12Device fresh;
	EXPECT_TRUE(fresh.isValidPtr());
	EXPECT_EQ(fresh.getPlatform(), PlatformD3D12);

	TestD3D11Context d3d11;
	TestD3D11Surface d3d11_surface(d3d11);
	EXPECT_TRUE(d3d11_surface.isValidPtr());
	EXPECT_EQ(d3d11_surface.getPlatform(), PlatformD3D11);
	Context vk_only(PlatformVK);
	TestD3D11Context empty_context(vk_only);
	EXPECT_FALSE(empty_context.isValidPtr());
	EXPECT_FALSE(TestD3D11Surface(empty_context).isValidPtr());
}

TEST(Backend, CopiesCountAndReleaseThroughTheGenericClass) {
	size_t live = SharedObject::getLiveObjects();
	{
		TestVKBuffer buffer;
		TestVKBuffer copy = buffer;
		EXPECT_EQ(buffer.getCountPtr(), 2u);
		Buffer *generic = new TestVKBuffer(buffer);
		EXPECT_EQ(buffer.getCountPtr(), 3u);
		delete generic;  // the per-API class goes through the generic destructor
		EXPECT_EQ(buffer.getCountPtr(), 2u);
		copy.unacquirePtr().acquirePtr();
		EXPECT_TRUE(copy.isOwnerPtr());
		EXPECT_EQ(&copy.acquirePtr(), &copy);
		TestVKBuffer moved = std::move(copy);
		EXPECT_FALSE(copy.isValidPtr());
		EXPECT_EQ(buffer.getCountPtr(), 2u);
		EXPECT_EQ(SharedObject::getLiveObjects(), live + 1);
	}
	EXPECT_EQ(SharedObject::getLiveObjects(), live);
}
