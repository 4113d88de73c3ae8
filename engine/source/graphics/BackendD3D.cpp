/*
 * Connects Direct3D 12 and 11 objects supplied by the application to the engine's handles. Each
 * create() checks its handle and native pointers, then stores them in numbered native slots, where
 * the getters and surfaces find them again; contexts must also be adopted by
 * graphicsAdoptContext() before anything is stored. Textures keep a DXGI format number next to the
 * resource, translated by dxgiFormatOf(). Resource states exist for Direct3D 12 alone, and
 * D3D12Device sets them through a typed view of the generic buffer or texture.
 */
#include "source/graphics/Objects.h"

#include <Kalvoren/BackendD3D.h>

#include <cinttypes>

namespace Kalvoren {

// Searches the table from the top; FormatRf16 gives 54. A format that is not listed gives 0, which
// is DXGI_FORMAT_UNKNOWN and which getDXGIFormat() reads as nothing stored.
uint32_t dxgiFormatOf(Format format) {
	struct Pair {
		Format format;
		uint32_t native;
	};
	static constexpr Pair pairs[] = {
		{FormatRu8n, 61},		// DXGI_FORMAT_R8_UNORM
		{FormatRGu8n, 49},		// DXGI_FORMAT_R8G8_UNORM
		{FormatRGBAu8n, 28},	// DXGI_FORMAT_R8G8B8A8_UNORM
		{FormatRGBAu8ns, 29},	// DXGI_FORMAT_R8G8B8A8_UNORM_SRGB
		{FormatBGRAu8n, 87},	// DXGI_FORMAT_B8G8R8A8_UNORM
		{FormatBGRAu8ns, 91},	// DXGI_FORMAT_B8G8R8A8_UNORM_SRGB
		{FormatRf16, 54},		// DXGI_FORMAT_R16_FLOAT
		{FormatRGBAf16, 10},	// DXGI_FORMAT_R16G16B16A16_FLOAT
		{FormatRf32, 41},		// DXGI_FORMAT_R32_FLOAT
		{FormatRGBAf32, 2},		// DXGI_FORMAT_R32G32B32A32_FLOAT
		{FormatDu16, 55},		// DXGI_FORMAT_D16_UNORM
		{FormatDf32, 40},		// DXGI_FORMAT_D32_FLOAT
		{FormatDu24Su8, 45},	// DXGI_FORMAT_D24_UNORM_S8_UINT
		{FormatDf32Su8, 20},	// DXGI_FORMAT_D32_FLOAT_S8X24_UINT
	};
	for(const Pair &pair : pairs) {
		if(pair.format == format) return pair.native;
	}
	return 0;
}

namespace {

// A failed HRESULT is negative.
bool resultError(const char *name, uint32_t result) { return backendError(name, static_cast<int32_t>(result) < 0, "result 0x%08x", result); }

// The device objects of a context that a surface made from it takes, slot by slot.
template <class Slots> void takeDeviceObjects(Surface &surface, const Context &context) {
	// Relies on a slot number meaning the same in the context and the surface, and on Next
	// following the last device slot. The values are copied once, so a later change in the context
	// does not reach the surface; a slot the context never set arrives as 0.
	for(uint32_t slot = 0; slot < Slots::Next; slot++) {
		BackendAccess<Surface>::setNative(surface, slot, BackendAccess<Context>::getNative(context, slot));
	}
}

// A native object given to create, and a type and format in range.
bool validTexture(const char *name, const void *texture, Texture::Type type, Format format) {
	// The type and format are range-checked because they come from the caller as enum values, and
	// any integer can be cast to one.
	if(texture != nullptr && type != Texture::TypeUnknown && type < Texture::NumTypes && format < FormatNumFormats) return true;
	graphicsError("%s::create(): no texture, or type %u or format %u is invalid", name, static_cast<uint32_t>(type), static_cast<uint32_t>(format));
	return false;
}

} // namespace

void BackendForms<PlatformD3D12, Surface>::take(Surface &surface, const D3D12Context &context) { takeDeviceObjects<D3D12QueueSlots>(surface, context); }
void BackendForms<PlatformD3D11, Surface>::take(Surface &surface, const D3D11Context &context) { takeDeviceObjects<D3D11QueueSlots>(surface, context); }

/*
 * D3D12Context, D3D12Device
 */
bool D3D12Context::create(ID3D12Device *device, ID3D12CommandQueue *queue) {
	if(!isValidPtr()) return false;
	if(device == nullptr || queue == nullptr) {
		graphicsError("D3D12Context::create(): no device or queue");
		return false;
	}
	// Adoption comes after the pointer checks and before the slots are written, so a refused call
	// stores no device or queue.
	if(!graphicsAdoptContext(*this)) return false;
	setNative(D3D12QueueSlots::Device, device);
	setNative(D3D12QueueSlots::Queue, queue);
	return true;
}

void *D3D12Context::getProcAddress(const char *name) { return backendProcAddress("D3D12Context", name); }
// Only the sign bit decides: 0x80004005 is negative as int32 and counts as an error, while 1,
// S_FALSE, is a success.
bool D3D12Context::error(uint32_t result) { return resultError("D3D12Context", result); }

namespace {

// The state setter of a view, on the view of a resource of any API: an error for other APIs'.
template <class View, class Kind> void setState(const D3D12Device &device, Kind &resource, uint32_t state, void (View::*setter)(uint32_t),
	const char *method) {
	if(!device.isValidPtr()) return;
	// The view comes out null for an empty resource as well as for one of another API. Only the
	// second is reported; an empty handle is passed over silently, like an empty device.
	View view(resource);
	if(!view.isValidPtr()) {
		if(resource.isValidPtr()) graphicsError("D3D12Device::%s(): not a Direct3D 12 resource", method);
		return;
	}
	(view.*setter)(state);
}

} // namespace

void D3D12Device::setBufferState(Buffer &buffer, uint32_t state) { setState(*this, buffer, state, &D3D12Buffer::setBufferState, "setBufferState"); }
void D3D12Device::setTextureState(Texture &texture, uint32_t state) {
	setState(*this, texture, state, &D3D12Texture::setTextureState, "setTextureState");
}

/*
 * D3D12Buffer, D3D12Texture
 */
bool D3D12Buffer::create(Flags flags, ID3D12Resource *buffer, uint32_t state) {
	Journal::record("D3D12Buffer::create(%u, %#" PRIxPTR ", %u)", static_cast<uint32_t>(flags), reinterpret_cast<uintptr_t>(buffer), state);
	if(!isValidPtr()) return false;
	if(buffer == nullptr) {
		graphicsError("D3D12Buffer::create(): no resource");
		return false;
	}
	setNative(Resource, buffer);
	// The state the resource is in at hand-over, kept in its own slot beside the pointer.
	setNative(State, state);
	return true;
}

bool D3D12Texture::create(Type type, ID3D12Resource *texture, uint32_t state, Flags flags, Format format) {
	Journal::record("D3D12Texture::create(%u, %#" PRIxPTR ", %u, %u, %u)", static_cast<uint32_t>(type), reinterpret_cast<uintptr_t>(texture), state,
		static_cast<uint32_t>(flags), static_cast<uint32_t>(format));
	if(!isValidPtr() || !validTexture("D3D12Texture", texture, type, format)) return false;
	setNative(Resource, texture);
	setNative(State, state);
	// Stays 0 when the format has no entry in the table; the texture is still accepted.
	setNative(DXGIFormat, dxgiFormatOf(format));
	return true;
}

uint32_t D3D12Texture::getDXGIFormat() const {
	uint32_t format = getNative<uint32_t>(DXGIFormat);
	// A stored number wins. When the slot is 0 the number is derived from the texture's engine
	// format, which covers a texture whose slot was not filled by create(). A null handle returns
	// the 0 at once, so getFormat() is not asked of it.
	return format != 0 || !isValidPtr() ? format : dxgiFormatOf(getFormat());
}

/*
 * D3D12Command, D3D12Compute, D3D12Tracing
 */
void D3D12Command::update() { Journal::record("D3D12Command::update()"); }
void D3D12Compute::update() { Journal::record("D3D12Compute::update()"); }

void *D3D12Tracing::getGeometryDesc(uint32_t index) const {
	Journal::record("D3D12Tracing::getGeometryDesc(%u)", index);
	return nullptr;
}

Buffer D3D12Tracing::getTracingBuffer() {
	Buffer ret = GraphicsAccess::empty<Buffer>();
	GraphicsObject *object = GraphicsAccess::get<GraphicsObject>(*this);
	if(object == nullptr) return ret;
	// A tracing of one API is never fused, so its member list is free to keep the buffer.
	std::vector<HandleBase> &members = object->backend.members;
	try {
		// Made on the first call and kept, so later calls return the same buffer. The platform is
		// set before the handle is stored, letting the buffer pass as a Direct3D 12 one. If
		// storing it fails the list stays empty, and the next call tries again.
		if(members.empty()) {
			Buffer buffer;
			BackendAccess<Buffer>::adopt(buffer, PlatformD3D12);
			members.push_back(buffer);
		}
	} catch(const std::bad_alloc &) {
		graphicsError("D3D12Tracing::getTracingBuffer(): can't keep the buffer");
		return ret;
	}
	static_cast<HandleBase &>(ret) = members.front();
	return ret;
}

/*
 * Direct3D 11
 */
bool D3D11Buffer::create(Flags flags, ID3D11Buffer *buffer) {
	Journal::record("D3D11Buffer::create(%u, %#" PRIxPTR ")", static_cast<uint32_t>(flags), reinterpret_cast<uintptr_t>(buffer));
	if(!isValidPtr()) return false;
	if(buffer == nullptr) {
		graphicsError("D3D11Buffer::create(): no buffer");
		return false;
	}
	// Direct3D 11 tracks resource states itself, so unlike the Direct3D 12 buffer there is no
	// state to keep.
	setNative(NativeBuffer, buffer);
	return true;
}

bool D3D11Context::create(ID3D11Device *device) {
	if(!isValidPtr()) return false;
	if(device == nullptr) {
		graphicsError("D3D11Context::create(): no device");
		return false;
	}
	if(!graphicsAdoptContext(*this)) return false;
	setNative(D3D11QueueSlots::Device, device);
	return true;
}

void *D3D11Context::getProcAddress(const char *name) { return backendProcAddress("D3D11Context", name); }
bool D3D11Context::error(uint32_t result) { return resultError("D3D11Context", result); }

bool D3D11Texture::create(Type type, ID3D11Texture2D *texture, Flags flags, Format format) {
	Journal::record("D3D11Texture::create(%u, %#" PRIxPTR ", %u, %u)", static_cast<uint32_t>(type), reinterpret_cast<uintptr_t>(texture),
		static_cast<uint32_t>(flags), static_cast<uint32_t>(format));
	if(!isValidPtr() || !validTexture("D3D11Texture", texture, type, format)) return false;
	setNative(NativeTexture, texture);
	setNative(DXGIFormat, dxgiFormatOf(format));
	return true;
}

uint32_t D3D11Texture::getDXGIFormat() const {
	uint32_t format = getNative<uint32_t>(DXGIFormat);
	// Same order as in D3D12Texture: the stored number, then 0 for a null handle, then the number
	// derived from the engine format.
	return format != 0 || !isValidPtr() ? format : dxgiFormatOf(getFormat());
}

} // namespace Kalvoren
