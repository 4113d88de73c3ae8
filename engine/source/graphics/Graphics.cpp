/*
 * Implements the context and surface handles together with small helpers for error logging, flag
 * names and time. Each handle method fetches its object through GraphicsAccess::get and does
 * nothing, or returns a failure value, when there is none. A context stores the requested platform
 * and adapter first, and create() checks them later. A surface holds plain settings: its setters
 * check sample counts and formats, and a rejected value is logged and leaves the old one in place.
 */
#include "source/graphics/Objects.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>

namespace Kalvoren {

// Formats the whole message first and adds the newline itself, so callers pass text without one.
void graphicsError(const char *format, ...) {
	va_list args;
	va_start(args, format);
	String text = String::vformat(format, args);
	va_end(args);
	text.append('\n');
	Log::print(Log::Error, text.get());
}

// Bits at or above num_names are dropped. With names A, B, C and flags 5, bits 0 and 2 match and
// the result is "A C"; flags 0 gives an empty string. num_names must not exceed 32, the width of
// the shifted value.
String flagsName(uint32_t flags, const char *const *names, uint32_t num_names) {
	String ret;
	for(uint32_t i = 0; i < num_names; i++) {
		if(!(flags & (1u << i))) continue;
		if(!ret.empty()) ret.append(' ');
		ret.append(names[i]);
	}
	return ret;
}

// The steady clock does not go backwards, but its epoch is arbitrary, so only the difference of
// two results has a meaning.
uint64_t graphicsTime() {
	using namespace std::chrono;
	return static_cast<uint64_t>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

/*
 * Context
 */
struct ContextObject final : GraphicsObject {
	// Plain new may throw here; clonePtr() catches bad_alloc and returns an empty handle.
	SharedObject *clone() const override { return new ContextObject(*this); }
	ContextObject() = default;
	ContextObject(const ContextObject &other) = default;
	bool created = false;
};

bool isPlatformAvailable(Platform platform) { return platform == StandInPlatform; }

KALVOREN_HANDLE_DEFINE(Context, ContextObject)
KALVOREN_HANDLE_HEAD(Context, ContextObject)

Context::Context(Platform platform, uint32_t index) : Context() {
	Journal::record("Context::Context(%u, %u)", static_cast<uint32_t>(platform), index);
	if(ContextObject *object = GraphicsAccess::get<ContextObject>(*this)) {
		object->platform = platform;
		// Maxu32 is stored as adapter 0, the one index that create() accepts.
		object->index = index == String::Maxu32 ? 0 : index;
	}
}

bool Context::isCreated() const {
	const ContextObject *object = GraphicsAccess::get<ContextObject>(*this);
	return object != nullptr && object->created;
}

bool Context::create() {
	ContextObject *object = GraphicsAccess::get<ContextObject>(*this);
	if(object == nullptr) return false;
	// A repeated call succeeds without checking again. An adopted context also returns here,
	// whatever its platform.
	if(object->created) return true;
	Platform platform = object->platform;
	// Works on a local copy: the object is written only after both checks pass, so a failed call
	// leaves the stored request as it was.
	if(platform == PlatformUnknown || platform == PlatformAny) platform = StandInPlatform;
	if(!isPlatformAvailable(platform)) {
		graphicsError("Context::create(): platform %u is not available", static_cast<uint32_t>(object->platform));
		return false;
	}
	if(object->index != 0) {
		graphicsError("Context::create(): adapter %u is not available", object->index);
		return false;
	}
	object->platform = platform;
	object->created = true;
	return true;
}

// Sets the same flag as create() but skips the platform and adapter checks.
bool graphicsAdoptContext(Context &context) {
	ContextObject *object = GraphicsAccess::get<ContextObject>(context);
	if(object == nullptr) return false;
	object->created = true;
	return true;
}

// The call is journaled even when the context is not created; the result only reports that state.
bool Context::flush() {
	Journal::record("Context::flush()");
	return isCreated();
}

bool Context::finish() {
	Journal::record("Context::finish()");
	return isCreated();
}

/*
 * Surface
 */
struct SurfaceObject final : GraphicsObject {
	SharedObject *clone() const override { return new SurfaceObject(*this); }
	SurfaceObject() = default;
	SurfaceObject(const SurfaceObject &other) = default;
	uint32_t width = 0, height = 0;
	uint32_t multisample = 1;
	uint32_t color_layer = 0, color_layers = 1;
	uint32_t depth_layer = 0, depth_layers = 1;
	Format color_format = FormatRGBAu8n;
	Format depth_format = FormatDf32;
};

KALVOREN_HANDLE_DEFINE(Surface, SurfaceObject)
KALVOREN_HANDLE_HEAD(Surface, SurfaceObject)

Surface::Surface(Context &context) : Surface(context.getPlatform()) {
	if(SurfaceObject *object = GraphicsAccess::get<SurfaceObject>(*this)) object->index = context.getIndex();
}

Surface::Surface(Platform platform) : Surface() {
	if(SurfaceObject *object = GraphicsAccess::get<SurfaceObject>(*this)) {
		// Unlike Context, a surface resolves an unspecified platform at construction, as it has no
		// create() step.
		object->platform = (platform == PlatformUnknown || platform == PlatformAny) ? StandInPlatform : platform;
	}
}

// Without an object the counts read 0, while a new surface has 1 sample and 1 layer.
#define KALVOREN_SURFACE_GET(TYPE, NAME, FIELD, FAILURE) \
	TYPE Surface::NAME() const { \
		const SurfaceObject *object = GraphicsAccess::get<SurfaceObject>(*this); \
		return object != nullptr ? object->FIELD : FAILURE; \
	}
KALVOREN_SURFACE_GET(uint32_t, getWidth, width, 0)
KALVOREN_SURFACE_GET(uint32_t, getHeight, height, 0)
KALVOREN_SURFACE_GET(uint32_t, getMultisample, multisample, 0)
KALVOREN_SURFACE_GET(uint32_t, getColorLayer, color_layer, 0)
KALVOREN_SURFACE_GET(uint32_t, getDepthLayer, depth_layer, 0)
KALVOREN_SURFACE_GET(uint32_t, getColorLayers, color_layers, 0)
KALVOREN_SURFACE_GET(uint32_t, getDepthLayers, depth_layers, 0)
KALVOREN_SURFACE_GET(Format, getColorFormat, color_format, FormatUnknown)
KALVOREN_SURFACE_GET(Format, getDepthFormat, depth_format, FormatUnknown)
#undef KALVOREN_SURFACE_GET

bool Surface::hasMultisample() const { return getMultisample() > 1; }
// Tests the count, not the position: layer 3 with a count of 1 gives false.
bool Surface::hasColorLayers() const { return getColorLayers() > 1; }
bool Surface::hasDepthLayers() const { return getDepthLayers() > 1; }

void Surface::setSize(uint32_t width, uint32_t height) {
	if(SurfaceObject *object = GraphicsAccess::get<SurfaceObject>(*this)) {
		object->width = width;
		object->height = height;
	}
}

void Surface::setMultisample(uint32_t multisample) {
	SurfaceObject *object = GraphicsAccess::get<SurfaceObject>(*this);
	if(object == nullptr) return;
	// After 4 was set, a call with 3 logs an error and the surface stays at 4; 0 is refused too.
	if(multisample != 1 && multisample != 2 && multisample != 4 && multisample != 8) {
		graphicsError("Surface::setMultisample(): invalid multisample %u", multisample);
		return;
	}
	object->multisample = multisample;
}

void Surface::setColorLayer(uint32_t layer, uint32_t layers) {
	if(SurfaceObject *object = GraphicsAccess::get<SurfaceObject>(*this)) {
		object->color_layer = layer;
		object->color_layers = layers;
	}
}

void Surface::setDepthLayer(uint32_t layer, uint32_t layers) {
	if(SurfaceObject *object = GraphicsAccess::get<SurfaceObject>(*this)) {
		object->depth_layer = layer;
		object->depth_layers = layers;
	}
}

void Surface::setColorFormat(Format format) {
	SurfaceObject *object = GraphicsAccess::get<SurfaceObject>(*this);
	if(object == nullptr) return;
	// FormatUnknown is accepted; any other value must be both a color and a pixel format.
	if(format != FormatUnknown && !(isColorFormat(format) && isPixelFormat(format))) {
		graphicsError("Surface::setColorFormat(): invalid format %u", static_cast<uint32_t>(format));
		return;
	}
	object->color_format = format;
}

void Surface::setDepthFormat(Format format) {
	SurfaceObject *object = GraphicsAccess::get<SurfaceObject>(*this);
	if(object == nullptr) return;
	if(format != FormatUnknown && !isDepthFormat(format)) {
		graphicsError("Surface::setDepthFormat(): invalid format %u", static_cast<uint32_t>(format));
		return;
	}
	object->depth_format = format;
}

} // namespace Kalvoren
