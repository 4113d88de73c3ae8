/*
 * Binds the WebGPU context to Python, with the native instance, adapter and device passed as
 * integers.
 */
#include "backends/WG.h"

namespace Kalvoren {

namespace {

// open and create take the same three handles; open is static.
constexpr FixedString handles_line = "(WGPUInstance instance, WGPUAdapter adapter, WGPUDevice device) -> bool";

// Sharing one signature keeps the two forms alike: open is called on the class, while create fills
// an existing view. All three handles are required.
constexpr auto WGContext_members = classMembers(
	familyUpcast<WGContext>(),
	staticMethod<"WGContext::open">(overload<handles_line, "nnn">(
		[](WGPUInstance instance, WGPUAdapter adapter, WGPUDevice device) { return WGContext::open(instance, adapter, device); })),
	method<"WGContext::create">(overload<handles_line, "nnn">(
		[](WGContext &view, WGPUInstance instance, WGPUAdapter adapter, WGPUDevice device) { return view.create(instance, adapter, device); })),
	accessor<"getInstance", "(void) -> WGPUInstance", "instance">(memberCall<&WGContext::getInstance>),
	accessor<"getAdapter", "(void) -> WGPUAdapter", "adapter">(memberCall<&WGContext::getAdapter>),
	accessor<"getDevice", "(void) -> WGPUDevice", "device">(memberCall<&WGContext::getDevice>));

} // namespace

} // namespace Kalvoren

// The context is built without arguments, so a new view gets its handles through create.
KALVOREN_HANDLE_DEFINE(WGContext, {.init = viewConstructor<WGContext>(), .methods = WGContext_members.methods, .getsets = WGContext_members.getsets})

