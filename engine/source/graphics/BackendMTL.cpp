/*
 * Keeps native Metal pointers in numbered slots of the engine's generic graphics objects, so that
 * Metal views can be laid over them. The create() methods test the handle first and the native
 * pointer second, and write their slots only when both pass. A surface takes over the pointers of
 * its context. Encoder and recorder calls go to the journal and have no other effect.
 */
#include "source/graphics/Objects.h"

#include <Kalvoren/BackendMTL.h>

#include <cinttypes>

namespace Kalvoren {

namespace {

// MTLPixelFormat of the engine formats a surface or texture holds; MTLPixelFormatInvalid (0) for
// the others.
uint32_t metalFormat(Format format) {
	struct Pair {
		Format format;
		uint32_t native;
	};
	// FormatDu24 and FormatDu16Su8 have a Vulkan value but no pair here, so they give 0 on Metal.
	static constexpr Pair pairs[] = {
		{FormatRGBAu8n, 70}, {FormatRGBAu8ns, 71}, {FormatBGRAu8n, 80}, {FormatBGRAu8ns, 81}, {FormatRGBAf16, 115}, {FormatRGBAf32, 125},
		{FormatDu16, 250}, {FormatDf32, 252}, {FormatDu24Su8, 255}, {FormatDf32Su8, 260},
	};
	for(const Pair &pair : pairs) {
		if(pair.format == format) return pair.native;
	}
	return 0;
}

// Integer form of a pointer, for PRIxPTR in the journal and for setNative().
uintptr_t address(const void *pointer) { return reinterpret_cast<uintptr_t>(pointer); }


} // namespace

void BackendForms<PlatformMTL, Surface>::take(Surface &surface, const MTLContext &context) {
	BackendAccess<Surface>::setNative(surface, MTLQueueSlots::Device, address(context.getDevice()));
	BackendAccess<Surface>::setNative(surface, MTLQueueSlots::Queue, address(context.getQueue()));
	BackendAccess<Surface>::setNative(surface, MTLQueueSlots::Command, address(context.getCommand()));
}

/*
 * MTLContext, MTLDevice
 */
bool MTLContext::create(void *device, void *queue) {
	if(!isValidPtr()) return false;
	if(device == nullptr || queue == nullptr) {
		graphicsError("MTLContext::create(): no device or queue");
		return false;
	}
	// Adoption follows the argument check and precedes the slots, so a refused context gets no
	// device or queue from this call.
	if(!graphicsAdoptContext(*this)) return false;
	setNative(MTLQueueSlots::Device, device);
	setNative(MTLQueueSlots::Queue, queue);
	return true;
}

// One pair of bodies serves both classes, and #CLASS puts the class name into the journal line,
// which tells their calls apart. getRenderEncoder() returns null for any descriptor, so callers
// have to cope with having no encoder.
#define KALVOREN_MTL_ENCODERS_SOURCE(CLASS) \
	void *CLASS::getRenderEncoder(void *descriptor) const { \
		Journal::record(#CLASS "::getRenderEncoder(%#" PRIxPTR ")", address(descriptor)); \
		return nullptr; \
	} \
	void CLASS::endEncoder() const { Journal::record(#CLASS "::endEncoder()"); }

KALVOREN_MTL_ENCODERS_SOURCE(MTLContext)
KALVOREN_MTL_ENCODERS_SOURCE(MTLDevice)
#undef KALVOREN_MTL_ENCODERS_SOURCE

/*
 * MTLSurface
 */
uint32_t MTLSurface::getColorPixelFormat() const { return isValidPtr() ? metalFormat(getColorFormat()) : 0; }
// 0 means either an empty view or a depth format without a Metal value.
uint32_t MTLSurface::getDepthPixelFormat() const { return isValidPtr() ? metalFormat(getDepthFormat()) : 0; }

/*
 * MTLBuffer, MTLTexture
 */
bool MTLBuffer::create(Flags flags, void *buffer) {
	// Recorded before the checks, so that a refused call shows up in the journal too.
	Journal::record("MTLBuffer::create(%u, %#" PRIxPTR ")", static_cast<uint32_t>(flags), address(buffer));
	if(!isValidPtr()) return false;
	if(buffer == nullptr) {
		graphicsError("MTLBuffer::create(): no buffer");
		return false;
	}
	setNative(NativeBuffer, buffer);
	return true;
}

bool MTLTexture::create(void *texture, Flags flags, Format format) {
	Journal::record("MTLTexture::create(%#" PRIxPTR ", %u, %u)", address(texture), static_cast<uint32_t>(flags), static_cast<uint32_t>(format));
	if(!isValidPtr()) return false;
	// A format inside the range but without a Metal value passes this test, and PixelFormat then
	// holds 0.
	if(texture == nullptr || format >= FormatNumFormats) {
		graphicsError("MTLTexture::create(): no texture, or format %u is invalid", static_cast<uint32_t>(format));
		return false;
	}
	setNative(NativeTexture, texture);
	setNative(PixelFormat, metalFormat(format));
	return true;
}

/*
 * MTLCommand, MTLCompute, MTLTracing
 */
#define KALVOREN_MTL_RECORDER_SOURCE(CLASS) \
	void CLASS::flush(void *encoder, bool enqueue) { \
		/* 0x0 for no encoder, apart from the other form's flag */ \
		Journal::record(#CLASS "::flush(0x%" PRIxPTR ", %u)", address(encoder), enqueue ? 1u : 0u); \
	} \
	void CLASS::flush(bool create, bool enqueue) { Journal::record(#CLASS "::flush(%u, %u)", create ? 1u : 0u, enqueue ? 1u : 0u); } \
	void CLASS::update() { Journal::record(#CLASS "::update()"); }

// The pointer form writes its 0x by hand because %#x prints zero without a prefix: a null encoder
// with enqueue gives (0x0, 1), while flush(false, true) gives (0, 1).
KALVOREN_MTL_RECORDER_SOURCE(MTLCommand)
KALVOREN_MTL_RECORDER_SOURCE(MTLCompute)
#undef KALVOREN_MTL_RECORDER_SOURCE

void *MTLTracing::getGeometryDesc(uint32_t index) const {
	if(!isValidPtr()) return nullptr;
	// The index has to be below the number of geometries and also below MaxGeometries, since it is
	// added to the first geometry slot.
	if(index >= getNumGeometries() || index >= MaxGeometries) {
		graphicsError("MTLTracing::getGeometryDesc(): invalid index %u", index);
		return nullptr;
	}
	return getNative<void *>(Geometries + index);
}

} // namespace Kalvoren
