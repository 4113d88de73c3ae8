#include "graphics/Target.h"

#include "graphics/Fence.h"
#include "graphics/Surface.h"
#include "graphics/Texture.h"
#include "values/Color.h"
#include "values/Image.h"

namespace Kalvoren {

namespace {

using Head = GraphicsHead<Target>;
using Operation = Target::Operation;

// A slice is optional and, once its form is chosen, must be a Slice: anything else ends the call
// with the Slice conversion's error instead of trying the next form.
template <class Call> PyObject *withSlice(PyObject *slice, Call &&call) {
	if(slice == nullptr) {
		call(Slice());
	} else {
		const Slice &value = pySlice_get(slice);
		if(PyErr_Occurred() != nullptr) return nullptr;
		call(value);
	}
	Py_RETURN_NONE;
}

// A method without parameters giving its engine member's result, and a property over such a member.
#define KALVOREN_TARGET_GET(NAME, LINE) method<listedHead<Target_heads, #NAME>>(overload<LINE>([](Target &target) { return target.NAME(); }))
#define KALVOREN_TARGET_PROPERTY(PROPERTY, NAME) property<#PROPERTY>([](Target &target) { return target.NAME(); })
// A getter of one colour target, the first when no index is given.
#define KALVOREN_TARGET_INDEXED(NAME, RESULT, FORMAT, ...) \
	method<listedHead<Target_heads, #NAME>>(overload<"(uint32_t index) -> " RESULT, FORMAT __VA_OPT__(, ) __VA_ARGS__>( \
		[](Target &target, uint32_t index) { return target.NAME(index); }))

constexpr initproc Target_init = graphicsConstructor<Target>();

// The literal heads of the methods that the macros below the list state.
constexpr const char *Target_heads[] = {
	"Target::isEnabled", "Target::getColorFormat", "Target::getDepthFormat", "Target::getMultisample",
	"Target::hasMultisample", "Target::isFlipped", "Target::isAtomic", "Target::getWidth", "Target::getHeight",
	"Target::getDepth", "Target::getFaces", "Target::getLayers", "Target::getMipmaps", "Target::getNumTargets",
	"Target::getClearColor", "Target::getColorOp", "Target::getColorTexture", "Target::getColorResolve",
	"Target::getColorTextureSlice", "Target::getColorResolveSlice", "Target::getClearDepth", "Target::getClearStencil",
	"Target::getDepthOp", "Target::getDepthTexture", "Target::getDepthResolve", "Target::getDepthTextureSlice",
	"Target::getDepthResolveSlice",
};

constexpr MethodDef Target_methods[] = {
	Head::getPlatform<"Target::getPlatform">(),
	Head::getPlatformName<"Target::getPlatformName">(),
	Head::getIndex<"Target::getIndex">(),
	method<"Target::begin">(overload<"(Fence fence) -> bool", "O">([](Target &target, Fence &fence) { return target.begin(fence); }),
		overload<"(void) -> bool">([](Target &target) { return target.begin(); })),
	method<"Target::end">(overload<"(Fence fence) -> void", "O">([](Target &target, Fence &fence) { target.end(fence); }),
		overload<"(void) -> void">([](Target &target) { target.end(); })),
	method<"Target::swap">(overload<"(Surface surface) -> void", "O">([](Target &target, Surface &surface) { target.swap(surface); })),
	KALVOREN_TARGET_GET(isEnabled, "(void) -> bool"),
	KALVOREN_TARGET_INDEXED(getColorFormat, "Format", "|I", 0u),
	KALVOREN_TARGET_GET(getDepthFormat, "(void) -> Format"),
	KALVOREN_TARGET_GET(getMultisample, "(void) -> uint32_t"),
	KALVOREN_TARGET_GET(hasMultisample, "(void) -> bool"),
	KALVOREN_TARGET_GET(isFlipped, "(void) -> bool"),
	KALVOREN_TARGET_GET(isAtomic, "(void) -> bool"),
	KALVOREN_TARGET_GET(getWidth, "(void) -> uint32_t"),
	KALVOREN_TARGET_GET(getHeight, "(void) -> uint32_t"),
	KALVOREN_TARGET_GET(getDepth, "(void) -> uint32_t"),
	KALVOREN_TARGET_GET(getFaces, "(void) -> uint32_t"),
	KALVOREN_TARGET_GET(getLayers, "(void) -> uint32_t"),
	KALVOREN_TARGET_GET(getMipmaps, "(void) -> uint32_t"),
	method<"Target::setClearColor">(
		overload<"(uint32_t index, float32_t r, float32_t g, float32_t b, float32_t a) -> void", "Iffff">(
			[](Target &target, uint32_t index, float32_t r, float32_t g, float32_t b, float32_t a) { target.setClearColor(index, r, g, b, a); }),
		overload<"(float32_t r, float32_t g, float32_t b, float32_t a) -> void", "ffff">(
			[](Target &target, float32_t r, float32_t g, float32_t b, float32_t a) { target.setClearColor(r, g, b, a); }),
		overload<"(uint32_t index, const Color color) -> void", "IO">(
			[](Target &target, uint32_t index, const Color &color) { target.setClearColor(index, color); }),
		overload<"(const Color color) -> void", "O">([](Target &target, const Color &color) { target.setClearColor(color); })),
	method<"Target::setColorTexture">(
		overload<"(uint32_t index, Texture texture, Target.Operation op, const Slice slice) -> void", "IO|IO", Target::OpDefault, nullptr>(
			[](Target &target, uint32_t index, Texture &texture, Operation op, PyObject *slice) {
				return withSlice(slice, [&](const Slice &value) { target.setColorTexture(index, texture, op, value); });
			}),
		overload<"(Texture texture, Target.Operation op, const Slice slice) -> void", "O|IO", Target::OpDefault, nullptr>(
			[](Target &target, Texture &texture, Operation op, PyObject *slice) {
				return withSlice(slice, [&](const Slice &value) { target.setColorTexture(texture, op, value); });
			})),
	method<"Target::setColorResolve">(
		overload<"(uint32_t index, Texture texture, const Slice slice) -> void", "IO|O", nullptr>(
			[](Target &target, uint32_t index, Texture &texture, PyObject *slice) {
				return withSlice(slice, [&](const Slice &value) { target.setColorResolve(index, texture, value); });
			}),
		overload<"(Texture texture, const Slice slice) -> void", "O|O", nullptr>([](Target &target, Texture &texture, PyObject *slice) {
			return withSlice(slice, [&](const Slice &value) { target.setColorResolve(texture, value); });
		})),
	KALVOREN_TARGET_GET(getNumTargets, "(void) -> uint32_t"),
	KALVOREN_TARGET_INDEXED(getClearColor, "const Color", "|I", 0u),
	KALVOREN_TARGET_INDEXED(getColorOp, "Target::Operation", "|I", 0u),
	KALVOREN_TARGET_INDEXED(getColorTexture, "Texture", "I"),
	KALVOREN_TARGET_INDEXED(getColorResolve, "Texture", "I"),
	KALVOREN_TARGET_INDEXED(getColorTextureSlice, "const Slice", "I"),
	KALVOREN_TARGET_INDEXED(getColorResolveSlice, "const Slice", "I"),
	method<"Target::setClearDepth">(overload<"(float32_t depth, uint32_t stencil) -> void", "f|I", 0u>(
		[](Target &target, float32_t depth, uint32_t stencil) { target.setClearDepth(depth, stencil); })),
	method<"Target::setDepthTexture">(overload<"(Texture texture, Target.Operation op, const Slice slice) -> void", "O|IO", Target::OpDefault, nullptr>(
		[](Target &target, Texture &texture, Operation op, PyObject *slice) {
			return withSlice(slice, [&](const Slice &value) { target.setDepthTexture(texture, op, value); });
		})),
	method<"Target::setDepthResolve">(overload<"(Texture texture, const Slice slice) -> void", "O|O", nullptr>([](Target &target, Texture &texture, PyObject *slice) {
		return withSlice(slice, [&](const Slice &value) { target.setDepthResolve(texture, value); });
	})),
	KALVOREN_TARGET_GET(getClearDepth, "(void) -> float32_t"),
	KALVOREN_TARGET_GET(getClearStencil, "(void) -> uint32_t"),
	KALVOREN_TARGET_GET(getDepthOp, "(void) -> Target::Operation"),
	KALVOREN_TARGET_GET(getDepthTexture, "(void) -> Texture"),
	KALVOREN_TARGET_GET(getDepthResolve, "(void) -> Texture"),
	KALVOREN_TARGET_GET(getDepthTextureSlice, "(void) -> const Slice"),
	KALVOREN_TARGET_GET(getDepthResolveSlice, "(void) -> const Slice"),
};

constexpr PyGetSetDef Target_getsets[] = {
	Head::platform(),
	Head::platform_name(),
	Head::index(),
	KALVOREN_TARGET_PROPERTY(color_format, getColorFormat),
	KALVOREN_TARGET_PROPERTY(depth_format, getDepthFormat),
	KALVOREN_TARGET_PROPERTY(multisample, getMultisample),
	KALVOREN_TARGET_PROPERTY(width, getWidth),
	KALVOREN_TARGET_PROPERTY(height, getHeight),
	KALVOREN_TARGET_PROPERTY(depth, getDepth),
	KALVOREN_TARGET_PROPERTY(faces, getFaces),
	KALVOREN_TARGET_PROPERTY(layers, getLayers),
	KALVOREN_TARGET_PROPERTY(mipmaps, getMipmaps),
	KALVOREN_TARGET_PROPERTY(num_targets, getNumTargets),
	KALVOREN_TARGET_PROPERTY(clear_color, getClearColor),
	KALVOREN_TARGET_PROPERTY(color_op, getColorOp),
	KALVOREN_TARGET_PROPERTY(clear_depth, getClearDepth),
	KALVOREN_TARGET_PROPERTY(clear_stencil, getClearStencil),
	KALVOREN_TARGET_PROPERTY(depth_op, getDepthOp),
	KALVOREN_TARGET_PROPERTY(depth_texture, getDepthTexture),
	KALVOREN_TARGET_PROPERTY(depth_resolve, getDepthResolve),
	KALVOREN_TARGET_PROPERTY(depth_texture_slice, getDepthTextureSlice),
	KALVOREN_TARGET_PROPERTY(depth_resolve_slice, getDepthResolveSlice),
};

#undef KALVOREN_TARGET_GET
#undef KALVOREN_TARGET_PROPERTY
#undef KALVOREN_TARGET_INDEXED

const Constant Target_constants[] = {
	{"BeginLoad", Target::BeginLoad},
	{"BeginClear", Target::BeginClear},
	{"BeginDiscard", Target::BeginDiscard},
	{"BeginMask", Target::BeginMask},
	{"EndStore", Target::EndStore},
	{"EndResolve", Target::EndResolve},
	{"EndDiscard", Target::EndDiscard},
	{"EndMask", Target::EndMask},
	{"OpNone", Target::OpNone},
	{"OpLoad", Target::OpLoad},
	{"OpLoadStore", Target::OpLoadStore},
	{"OpClearStore", Target::OpClearStore},
	{"OpClearDiscard", Target::OpClearDiscard},
	{"OpDefault", Target::OpDefault},
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(Target, {.init = Target_init, .methods = Target_methods, .getsets = Target_getsets, .constants = Target_constants})
