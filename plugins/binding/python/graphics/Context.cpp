#include "graphics/Context.h"

namespace Kalvoren {

namespace {

using Head = GraphicsHead<Context>;

constexpr initproc Context_init = graphicsConstructor<Context>(overload<"(Platform platform, uint32_t index)", "I|I", 4294967295u>(
	[](Platform platform, uint32_t index) { return Context(platform, index); }));

constexpr MethodDef Context_methods[] = {
	Head::getPlatform<"Context::getPlatform">(),
	Head::getPlatformName<"Context::getPlatformName">(),
	Head::getIndex<"Context::getIndex">(),
	method<"Context::isCreated">(overload<"(void) -> bool">([](Context &context) { return context.isCreated(); })),
	method<"Context::create">(overload<"(void) -> bool">([](Context &context) { return context.create(); })),
	method<"Context::flush">(overload<"(void) -> bool">([](Context &context) { return context.flush(); })),
	method<"Context::finish">(overload<"(void) -> bool">([](Context &context) { return context.finish(); })),
};

constexpr PyGetSetDef Context_getsets[] = {Head::platform(), Head::platform_name(), Head::index()};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(Context, {.init = Context_init, .methods = Context_methods, .getsets = Context_getsets})
