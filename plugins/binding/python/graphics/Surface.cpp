#include "graphics/Surface.h"

#include "graphics/Context.h"

namespace Kalvoren {

namespace {

using Head = GraphicsHead<Surface>;

// A method without parameters giving its engine member's result, and a property over such a member.
#define KALVOREN_SURFACE_GET(NAME, LINE) method<listedHead<Surface_heads, #NAME>>(overload<LINE>([](Surface &surface) { return surface.NAME(); }))
#define KALVOREN_SURFACE_PROPERTY(PROPERTY, NAME) property<#PROPERTY>([](Surface &surface) { return surface.NAME(); })

constexpr initproc Surface_init = graphicsConstructor<Surface>(
	overload<"(Context context)", "O">([](Context &context) { return Surface(context); }),
	overload<"(Platform platform)", "I">([](Platform platform) { return Surface(platform); }));

// The literal heads of the methods that the macros below the list state.
constexpr const char *Surface_heads[] = {
	"Surface::getWidth", "Surface::getHeight", "Surface::getMultisample", "Surface::hasMultisample", "Surface::getColorLayer",
	"Surface::getDepthLayer", "Surface::getColorLayers", "Surface::getDepthLayers", "Surface::hasColorLayers",
	"Surface::hasDepthLayers", "Surface::getColorFormat", "Surface::getDepthFormat",
};

constexpr MethodDef Surface_methods[] = {
	Head::getPlatform<"Surface::getPlatform">(),
	Head::getPlatformName<"Surface::getPlatformName">(),
	Head::getIndex<"Surface::getIndex">(),
	method<"Surface::setSize">(overload<"(uint32_t width, uint32_t height) -> void", "II">(
		[](Surface &surface, uint32_t width, uint32_t height) { surface.setSize(width, height); })),
	KALVOREN_SURFACE_GET(getWidth, "(void) -> uint32_t"),
	KALVOREN_SURFACE_GET(getHeight, "(void) -> uint32_t"),
	method<"Surface::setMultisample">(overload<"(uint32_t multisample) -> void", "I">(
		[](Surface &surface, uint32_t multisample) { surface.setMultisample(multisample); })),
	KALVOREN_SURFACE_GET(getMultisample, "(void) -> uint32_t"),
	KALVOREN_SURFACE_GET(hasMultisample, "(void) -> bool"),
	method<"Surface::setColorLayer">(overload<"(uint32_t layer, uint32_t layers) -> void", "II">(
		[](Surface &surface, uint32_t layer, uint32_t layers) { surface.setColorLayer(layer, layers); })),
	method<"Surface::setDepthLayer">(overload<"(uint32_t layer, uint32_t layers) -> void", "II">(
		[](Surface &surface, uint32_t layer, uint32_t layers) { surface.setDepthLayer(layer, layers); })),
	KALVOREN_SURFACE_GET(getColorLayer, "(void) -> uint32_t"),
	KALVOREN_SURFACE_GET(getDepthLayer, "(void) -> uint32_t"),
	KALVOREN_SURFACE_GET(getColorLayers, "(void) -> uint32_t"),
	KALVOREN_SURFACE_GET(getDepthLayers, "(void) -> uint32_t"),
	KALVOREN_SURFACE_GET(hasColorLayers, "(void) -> bool"),
	KALVOREN_SURFACE_GET(hasDepthLayers, "(void) -> bool"),
	method<"Surface::setColorFormat">(overload<"(Format format) -> void", "I">([](Surface &surface, Format format) { surface.setColorFormat(format); })),
	method<"Surface::setDepthFormat">(overload<"(Format format) -> void", "I">([](Surface &surface, Format format) { surface.setDepthFormat(format); })),
	KALVOREN_SURFACE_GET(getColorFormat, "(void) -> Format"),
	KALVOREN_SURFACE_GET(getDepthFormat, "(void) -> Format"),
};

constexpr PyGetSetDef Surface_getsets[] = {
	Head::platform(),
	Head::platform_name(),
	Head::index(),
	KALVOREN_SURFACE_PROPERTY(width, getWidth),
	KALVOREN_SURFACE_PROPERTY(height, getHeight),
	KALVOREN_SURFACE_PROPERTY(multisample, getMultisample),
	KALVOREN_SURFACE_PROPERTY(color_layer, getColorLayer),
	KALVOREN_SURFACE_PROPERTY(depth_layer, getDepthLayer),
	KALVOREN_SURFACE_PROPERTY(color_layers, getColorLayers),
	KALVOREN_SURFACE_PROPERTY(depth_layers, getDepthLayers),
	KALVOREN_SURFACE_PROPERTY(color_format, getColorFormat),
	KALVOREN_SURFACE_PROPERTY(depth_format, getDepthFormat),
};

#undef KALVOREN_SURFACE_GET
#undef KALVOREN_SURFACE_PROPERTY

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(Surface, {.init = Surface_init, .methods = Surface_methods, .getsets = Surface_getsets})
