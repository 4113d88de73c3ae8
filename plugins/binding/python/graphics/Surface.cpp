/*
 * Exposes the engine's Surface to Python through a constructor with two forms and one member
 * table. Setters are plain methods, while the getters stated with accessor also appear as
 * properties, so the size is set by one setSize(width, height) call but read as width and height.
 * Values go straight to the engine object, and no copy of them is kept here.
 */
#include "graphics/Surface.h"

#include "graphics/Context.h"

namespace Kalvoren {

namespace {

using Head = GraphicsHead<Surface>;

// A predicate without parameters: its engine member's answer.
#define KALVOREN_SURFACE_GET(NAME, LINE) method<listedHead<Surface_heads, #NAME>>(overload<LINE>([](Surface &surface) { return surface.NAME(); }))

// The two forms each take one argument and are told apart by its kind: a Context object fits "O"
// with its conversion, and a platform constant is an integer and fits "I". Each lambda returns a
// Surface by value for the new Python object.
constexpr initproc Surface_init = graphicsConstructor<Surface>(
	overload<"(Context context)", "O">([](Context &context) { return Surface(context); }),
	overload<"(Platform platform)", "I">([](Platform platform) { return Surface(platform); }));

// The literal heads of the methods that the macros below the list state.
constexpr const char *Surface_heads[] = {
	"Surface::hasMultisample", "Surface::hasColorLayers", "Surface::hasDepthLayers",
};

// setColorLayer and setDepthLayer take the layer and the number of layers together, though each of
// the two has its own getter. The three predicates have no property and need their heads in
// Surface_heads.
constexpr auto Surface_members = classMembers(
	Head::platform(),
	Head::platform_name(),
	Head::index(),
	method<"Surface::setSize">(overload<"(uint32_t width, uint32_t height) -> void", "II">(
		[](Surface &surface, uint32_t width, uint32_t height) { surface.setSize(width, height); })),
	accessor<"getWidth", "(void) -> uint32_t", "width">(memberCall<&Surface::getWidth>),
	accessor<"getHeight", "(void) -> uint32_t", "height">(memberCall<&Surface::getHeight>),
	method<"Surface::setMultisample">(overload<"(uint32_t multisample) -> void", "I">(
		[](Surface &surface, uint32_t multisample) { surface.setMultisample(multisample); })),
	accessor<"getMultisample", "(void) -> uint32_t", "multisample">(memberCall<&Surface::getMultisample>),
	KALVOREN_SURFACE_GET(hasMultisample, "(void) -> bool"),
	method<"Surface::setColorLayer">(overload<"(uint32_t layer, uint32_t layers) -> void", "II">(
		[](Surface &surface, uint32_t layer, uint32_t layers) { surface.setColorLayer(layer, layers); })),
	method<"Surface::setDepthLayer">(overload<"(uint32_t layer, uint32_t layers) -> void", "II">(
		[](Surface &surface, uint32_t layer, uint32_t layers) { surface.setDepthLayer(layer, layers); })),
	accessor<"getColorLayer", "(void) -> uint32_t", "color_layer">(memberCall<&Surface::getColorLayer>),
	accessor<"getDepthLayer", "(void) -> uint32_t", "depth_layer">(memberCall<&Surface::getDepthLayer>),
	accessor<"getColorLayers", "(void) -> uint32_t", "color_layers">(memberCall<&Surface::getColorLayers>),
	accessor<"getDepthLayers", "(void) -> uint32_t", "depth_layers">(memberCall<&Surface::getDepthLayers>),
	KALVOREN_SURFACE_GET(hasColorLayers, "(void) -> bool"),
	KALVOREN_SURFACE_GET(hasDepthLayers, "(void) -> bool"),
	method<"Surface::setColorFormat">(overload<"(Format format) -> void", "I">([](Surface &surface, Format format) { surface.setColorFormat(format); })),
	method<"Surface::setDepthFormat">(overload<"(Format format) -> void", "I">([](Surface &surface, Format format) { surface.setDepthFormat(format); })),
	accessor<"getColorFormat", "(void) -> Format", "color_format">(memberCall<&Surface::getColorFormat>),
	accessor<"getDepthFormat", "(void) -> Format", "depth_format">(memberCall<&Surface::getDepthFormat>));

#undef KALVOREN_SURFACE_GET

} // namespace

} // namespace Kalvoren

// No constants are passed, as this type defines none of its own.
KALVOREN_HANDLE_DEFINE(Surface, {.init = Surface_init, .methods = Surface_members.methods, .getsets = Surface_members.getsets})
