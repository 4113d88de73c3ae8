// The Direct3D 12 and Direct3D 11 classes: what create and the setters keep, what a surface takes
// from its context, the states a device sets and the buffer a tracing keeps.
#include <Kalvoren/BackendD3D.h>
#include <Kalvoren/BackendVK.h>

#include <gtest/gtest.h>

using namespace Kalvoren;

namespace {

// Direct3D 12 and 11 objects are filled with integers cast to pointers by native and then read
// back. Values move from a context into the surface built from it, from a device into the state of
// a buffer or texture, and between views that share one object. A view of another API's object is
// an empty handle: what is set on it is lost, and its getters give 0 or null.
template <class Native> Native native(uintptr_t value) { return reinterpret_cast<Native>(value); }

// The top bit reveals a value stored in fewer than 64 bits; the shift needs a 64-bit uintptr_t.
const uintptr_t high = uintptr_t(1) << 63;

} // namespace

TEST(BackendD3D, ContextCreateReachesTheSurfaceMadeFromIt) {
	D3D12Context context;
	// Direct3D 12 needs both the device and the queue, so each is left out once. The Direct3D 11
	// context below takes a device alone.
	EXPECT_FALSE(context.create(nullptr, native<ID3D12CommandQueue *>(2)));
	EXPECT_FALSE(context.create(native<ID3D12Device *>(1), nullptr));
	EXPECT_FALSE(context.isCreated());
	ASSERT_TRUE(context.create(native<ID3D12Device *>(high | 1), native<ID3D12CommandQueue *>(2)));
	EXPECT_TRUE(context.isCreated());
	D3D12Surface surface(context);
	ASSERT_TRUE(surface.isValidPtr());
	EXPECT_EQ(surface.getDevice(), native<ID3D12Device *>(high | 1));
	EXPECT_EQ(surface.getQueue(), native<ID3D12CommandQueue *>(2));
	EXPECT_EQ(surface.getCommand(), nullptr);

	D3D11Context context11;
	ASSERT_TRUE(context11.create(native<ID3D11Device *>(5)));
	EXPECT_EQ(D3D11Surface(context11).getDevice(), native<ID3D11Device *>(5));
	EXPECT_EQ(D3D11Surface(context11).getContext(), nullptr);

	// a device of an API not on this platform is never made
	EXPECT_FALSE(D3D12Device(static_cast<Context &>(context)).isValidPtr());
}

TEST(BackendD3D, SurfaceSettersRoundTrip) {
	D3D12Surface surface;
	// Views are kept as plain numbers, so even the all-ones value must come back unchanged and not
	// count as unset.
	surface.setRenderTargetView(~size_t(0));
	surface.setDepthStencilView(high);
	surface.setSwapChain(native<IDXGISwapChain *>(3));
	EXPECT_EQ(surface.getRenderTargetView(), ~size_t(0));
	EXPECT_EQ(surface.getDepthStencilView(), high);
	EXPECT_EQ(surface.getSwapChain(), native<IDXGISwapChain *>(3));
	// another view of the object reads the same slots
	Surface generic = surface.getSurface();
	EXPECT_EQ(D3D12Surface(generic).getDepthStencilView(), high);
	EXPECT_FALSE(D3D11Surface(generic).isValidPtr());
	EXPECT_EQ(surface.getColorDXGIFormat(), 28u);
	EXPECT_EQ(D3D12Surface(generic).getDepthDXGIFormat(), 40u);

	// a view of another API's object is empty
	VKSurface vulkan;
	D3D11Surface empty(vulkan);
	empty.setSwapChain(native<IDXGISwapChain *>(3));
	EXPECT_EQ(empty.getSwapChain(), nullptr);
	// 0 comes from the missing object: the Direct3D 12 surface above reads 28 with no format set.
	EXPECT_EQ(empty.getColorDXGIFormat(), 0u);
}

TEST(BackendD3D, DeviceSetsTheStateOfDirect3D12ResourcesOnly) {
	D3D12Device device;
	D3D12Buffer buffer;
	Buffer generic = buffer.getBuffer();
	// The state is set through the generic handle and read through the Direct3D 12 one, as both
	// share the object.
	device.setBufferState(generic, 0xffffffffu);
	EXPECT_EQ(buffer.getBufferState(), 0xffffffffu);
	D3D12Texture texture;
	Texture texture_generic = texture.getTexture();
	device.setTextureState(texture_generic, 4);
	EXPECT_EQ(texture.getTextureState(), 4u);

	VKBuffer other;
	device.setBufferState(other, 7);
	EXPECT_EQ(D3D12Buffer(other).getBufferState(), 0u);
	// The Vulkan buffer has values of its own, and a state written without checking the API could
	// turn up as its access.
	EXPECT_EQ(other.getBufferAccess(), 0u);
}

TEST(BackendD3D, TextureCreateKeepsItsResourceAndFormat) {
	D3D12Texture texture;
	EXPECT_FALSE(texture.create(Texture::Type2D, nullptr, 0));
	EXPECT_FALSE(texture.create(Texture::NumTypes, native<ID3D12Resource *>(1), 0));
	EXPECT_FALSE(texture.create(Texture::Type2D, native<ID3D12Resource *>(1), 0, Texture::DefaultFlags, FormatNumFormats));
	ASSERT_TRUE(texture.create(Texture::Type2D, native<ID3D12Resource *>(high), 9, Texture::DefaultFlags, FormatBGRAu8ns));
	EXPECT_EQ(texture.getD3D12Texture(), native<ID3D12Resource *>(high));
	EXPECT_EQ(texture.getTextureState(), 9u);
	EXPECT_EQ(texture.getDXGIFormat(), 91u);

	D3D11Texture texture11;
	ASSERT_TRUE(texture11.create(Texture::TypeCube, native<ID3D11Texture2D *>(2)));
	EXPECT_EQ(texture11.getDXGIFormat(), 0u);
	// Creating through the generic view changes the shared object, so the DXGI format goes from 0
	// to 10: it follows the current format, not the one from the first create.
	ASSERT_TRUE(texture11.getTexture().create2D(FormatRGBAf16, 4));
	EXPECT_EQ(texture11.getDXGIFormat(), 10u);
}

TEST(BackendD3D, TracingKeepsOneBuffer) {
	D3D12Tracing tracing;
	Buffer first = tracing.getTracingBuffer();
	Buffer second = tracing.getTracingBuffer();
	ASSERT_TRUE(first.isValidPtr());
	EXPECT_EQ(first.getInternalPtr(), second.getInternalPtr());
	EXPECT_TRUE(D3D12Buffer(first).isValidPtr());
	// a copy of the tracing shares it
	D3D12Tracing copy = tracing;
	EXPECT_EQ(copy.getTracingBuffer().getInternalPtr(), first.getInternalPtr());
	tracing.destroyPtr();
	// Once destroyed, the tracing gives an empty handle and does not make a new buffer.
	EXPECT_FALSE(tracing.getTracingBuffer().isValidPtr());
	VKTracing vulkan;
	EXPECT_FALSE(D3D12Tracing(vulkan).getTracingBuffer().isValidPtr());
}

TEST(BackendD3D, ErrorsAreFailedResults) {
	EXPECT_FALSE(D3D12Context::error(0));
	// A failed HRESULT has its top bit set, so 1 still counts as success.
	EXPECT_FALSE(D3D12Context::error(1));
	EXPECT_TRUE(D3D12Context::error(0x80004005u));
	EXPECT_TRUE(D3D11Context::error(0x80070057u));
	EXPECT_EQ(D3D11Context::getProcAddress(nullptr), nullptr);
}
