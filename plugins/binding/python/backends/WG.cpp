#include "backends/WG.h"

#if __has_include("graphics/Context.h")

namespace Kalvoren {

namespace {

// open and create take the same three handles; open is static.
constexpr FixedString handles_line = "(WGPUInstance instance, WGPUAdapter adapter, WGPUDevice device) -> bool";

const PyMethodDef WGContext_methods[] = {
	viewUpcast<WGContext>(),
	staticMethod<"WGContext::open">(overload<handles_line, "nnn">(
		[](WGPUInstance instance, WGPUAdapter adapter, WGPUDevice device) { return WGContext::open(instance, adapter, device); })),
	method<"WGContext::create">(overload<handles_line, "nnn">(
		[](WGContext &view, WGPUInstance instance, WGPUAdapter adapter, WGPUDevice device) { return view.create(instance, adapter, device); })),
	viewGetter<&WGContext::getInstance, "getInstance", "WGPUInstance">(),
	viewGetter<&WGContext::getAdapter, "getAdapter", "WGPUAdapter">(),
	viewGetter<&WGContext::getDevice, "getDevice", "WGPUDevice">(),
};
const PyGetSetDef WGContext_getsets[] = {
	viewProperty<&WGContext::getInstance, "instance">(),
	viewProperty<&WGContext::getAdapter, "adapter">(),
	viewProperty<&WGContext::getDevice, "device">(),
};

} // namespace

} // namespace Kalvoren

KALVOREN_VIEW_DEFINE(WGContext, {.init = viewConstructor<WGContext>(), .methods = WGContext_methods, .getsets = WGContext_getsets})

#endif
