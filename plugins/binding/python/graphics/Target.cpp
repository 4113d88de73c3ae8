/*
 * Exposes the engine's Target to Python: begin and end with an optional fence, swap with a
 * surface, and the colour and depth attachments with their clear values, operations and slices.
 * Colour setters come in two forms, one with a target index and one without, while depth setters
 * have a single form. Setters that accept a slice receive it as a raw Python object and pass it
 * through withSlice, so the form is already settled when the slice is converted. Getters and
 * predicates forward directly to the engine.
 */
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
	// Null means that the argument was omitted, as nullptr is the default in each form that uses
	// this helper. Python's None is an object and not a null pointer, so it would go to the
	// conversion below.
	if(slice == nullptr) {
		// The temporary lives until the end of this statement, which is long enough for the
		// reference handed to call.
		call(Slice());
	} else {
		// The conversion returns a reference and has no null result to signal failure, so value
		// must not be used before the error check.
		const Slice &value = pySlice_get(slice);
		// Returning null with the exception still set is how CPython learns of a failure. Without
		// this line the engine would be called after a failed conversion, and None would be
		// returned with an exception pending, which CPython turns into a SystemError.
		if(PyErr_Occurred() != nullptr) return nullptr;
		call(value);
	}
	// Any result of call is dropped, so both paths give Python None, in line with the "-> void"
	// signatures.
	Py_RETURN_NONE;
}

// A predicate without parameters (its engine member's answer), and the property over a getter of
// the first colour target.
#define KALVOREN_TARGET_GET(NAME, LINE) method<listedHead<Target_heads, #NAME>>(overload<LINE>([](Target &target) { return target.NAME(); }))
// A property cannot take an index, so the getter is called without one and the engine's own
// default picks the target. The method form instead passes the 0u written in the member list.
#define KALVOREN_TARGET_PROPERTY(PROPERTY, NAME) property<#PROPERTY>([](Target &target) { return target.NAME(); })
// A getter of one colour target, the first when no index is given.
#define KALVOREN_TARGET_INDEXED(NAME, RESULT, FORMAT, ...) \
	method<listedHead<Target_heads, #NAME>>(overload<"(uint32_t index) -> " RESULT, FORMAT __VA_OPT__(, ) __VA_ARGS__>( \
		[](Target &target, uint32_t index) { return target.NAME(index); }))

constexpr initproc Target_init = graphicsConstructor<Target>();

// The literal heads of the methods that the macros below the list state.
constexpr const char *Target_heads[] = {
	"Target::isEnabled", "Target::getColorFormat", "Target::hasMultisample", "Target::isFlipped", "Target::isAtomic",
	"Target::getClearColor", "Target::getColorOp", "Target::getColorTexture", "Target::getColorResolve",
	"Target::getColorTextureSlice", "Target::getColorResolveSlice",
};

// The four forms of setClearColor differ in argument count: five numbers are an index and four
// channels, four are channels alone, two are an index and a Color, and one is a Color. So
// setClearColor(1, 0.5, 0.5, 0.5, 1.0) can only take the first form. The format, clear colour and
// operation getters default to index 0, while the texture, resolve and slice getters demand an
// index and therefore have no property.
constexpr auto Target_members = classMembers(
	Head::platform(),
	Head::platform_name(),
	Head::index(),
	method<"Target::begin">(overload<"(Fence fence) -> bool", "O">([](Target &target, Fence &fence) { return target.begin(fence); }),
		overload<"(void) -> bool">([](Target &target) { return target.begin(); })),
	method<"Target::end">(overload<"(Fence fence) -> void", "O">([](Target &target, Fence &fence) { target.end(fence); }),
		overload<"(void) -> void">([](Target &target) { target.end(); })),
	method<"Target::swap">(overload<"(Surface surface) -> void", "O">([](Target &target, Surface &surface) { target.swap(surface); })),
	KALVOREN_TARGET_GET(isEnabled, "(void) -> bool"),
	KALVOREN_TARGET_INDEXED(getColorFormat, "Format", "|I", 0u),
	KALVOREN_TARGET_PROPERTY(color_format, getColorFormat),
	accessor<"getDepthFormat", "(void) -> Format", "depth_format">(memberCall<&Target::getDepthFormat>),
	accessor<"getMultisample", "(void) -> uint32_t", "multisample">(memberCall<&Target::getMultisample>),
	KALVOREN_TARGET_GET(hasMultisample, "(void) -> bool"),
	KALVOREN_TARGET_GET(isFlipped, "(void) -> bool"),
	KALVOREN_TARGET_GET(isAtomic, "(void) -> bool"),
	accessor<"getWidth", "(void) -> uint32_t", "width">(memberCall<&Target::getWidth>),
	accessor<"getHeight", "(void) -> uint32_t", "height">(memberCall<&Target::getHeight>),
	accessor<"getDepth", "(void) -> uint32_t", "depth">(memberCall<&Target::getDepth>),
	accessor<"getFaces", "(void) -> uint32_t", "faces">(memberCall<&Target::getFaces>),
	accessor<"getLayers", "(void) -> uint32_t", "layers">(memberCall<&Target::getLayers>),
	accessor<"getMipmaps", "(void) -> uint32_t", "mipmaps">(memberCall<&Target::getMipmaps>),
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
				// The first argument separates the two forms: setColorTexture(texture, op) also
				// has two arguments, but a Texture is no integer, so it moves on to the form
				// below. Capturing by reference is fine because withSlice runs the lambda before
				// it returns.
				return withSlice(slice, [&](const Slice &value) { target.setColorTexture(index, texture, op, value); });
			}),
		overload<"(Texture texture, Target.Operation op, const Slice slice) -> void", "O|IO", Target::OpDefault, nullptr>(
			[](Target &target, Texture &texture, Operation op, PyObject *slice) {
				// No index is made up here; the engine's shorter overload decides which target is
				// meant.
				return withSlice(slice, [&](const Slice &value) { target.setColorTexture(texture, op, value); });
			})),
	method<"Target::setColorResolve">(
		overload<"(uint32_t index, Texture texture, const Slice slice) -> void", "IO|O", nullptr>(
			[](Target &target, uint32_t index, Texture &texture, PyObject *slice) {
				// A resolve has no operation, so the slice comes directly after the texture:
				// setColorResolve(1, texture) passes a default Slice.
				return withSlice(slice, [&](const Slice &value) { target.setColorResolve(index, texture, value); });
			}),
		overload<"(Texture texture, const Slice slice) -> void", "O|O", nullptr>([](Target &target, Texture &texture, PyObject *slice) {
			return withSlice(slice, [&](const Slice &value) { target.setColorResolve(texture, value); });
		})),
	accessor<"getNumTargets", "(void) -> uint32_t", "num_targets">(memberCall<&Target::getNumTargets>),
	KALVOREN_TARGET_INDEXED(getClearColor, "const Color", "|I", 0u),
	KALVOREN_TARGET_PROPERTY(clear_color, getClearColor),
	KALVOREN_TARGET_INDEXED(getColorOp, "Target::Operation", "|I", 0u),
	KALVOREN_TARGET_PROPERTY(color_op, getColorOp),
	KALVOREN_TARGET_INDEXED(getColorTexture, "Texture", "I"),
	KALVOREN_TARGET_INDEXED(getColorResolve, "Texture", "I"),
	KALVOREN_TARGET_INDEXED(getColorTextureSlice, "const Slice", "I"),
	KALVOREN_TARGET_INDEXED(getColorResolveSlice, "const Slice", "I"),
	method<"Target::setClearDepth">(overload<"(float32_t depth, uint32_t stencil) -> void", "f|I", 0u>(
		[](Target &target, float32_t depth, uint32_t stencil) { target.setClearDepth(depth, stencil); })),
	method<"Target::setDepthTexture">(overload<"(Texture texture, Target.Operation op, const Slice slice) -> void", "O|IO", Target::OpDefault, nullptr>(
		[](Target &target, Texture &texture, Operation op, PyObject *slice) {
			// Depth has no index, so one form is enough. An omitted op becomes OpDefault, as it
			// does for colour.
			return withSlice(slice, [&](const Slice &value) { target.setDepthTexture(texture, op, value); });
		})),
	method<"Target::setDepthResolve">(overload<"(Texture texture, const Slice slice) -> void", "O|O", nullptr>([](Target &target, Texture &texture, PyObject *slice) {
		return withSlice(slice, [&](const Slice &value) { target.setDepthResolve(texture, value); });
	})),
	accessor<"getClearDepth", "(void) -> float32_t", "clear_depth">(memberCall<&Target::getClearDepth>),
	accessor<"getClearStencil", "(void) -> uint32_t", "clear_stencil">(memberCall<&Target::getClearStencil>),
	accessor<"getDepthOp", "(void) -> Target::Operation", "depth_op">(memberCall<&Target::getDepthOp>),
	accessor<"getDepthTexture", "(void) -> Texture", "depth_texture">(memberCall<&Target::getDepthTexture>),
	accessor<"getDepthResolve", "(void) -> Texture", "depth_resolve">(memberCall<&Target::getDepthResolve>),
	accessor<"getDepthTextureSlice", "(void) -> const Slice", "depth_texture_slice">(memberCall<&Target::getDepthTextureSlice>),
	accessor<"getDepthResolveSlice", "(void) -> const Slice", "depth_resolve_slice">(memberCall<&Target::getDepthResolveSlice>));

#undef KALVOREN_TARGET_GET
#undef KALVOREN_TARGET_PROPERTY
#undef KALVOREN_TARGET_INDEXED

// Each name is typed twice, as text and as enumerator, so change both together. OpDefault is also
// the value the texture setters use when op is left out.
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

// Fence, Surface, Texture, Color and Slice arguments need no entry here, since the lambdas'
// parameter types select their conversions.
KALVOREN_HANDLE_DEFINE(Target, {.init = Target_init, .methods = Target_members.methods, .getsets = Target_members.getsets, .constants = Target_constants})
