/*
 * Exposes the graphics context to Python, with a constructor by platform and index and methods
 * that forward to the C++ context and return its bool.
 */
#include "graphics/Context.h"

namespace Kalvoren {

namespace {

using Head = GraphicsHead<Context>;

// The index may be left out: Context(platform) then passes 4294967295, the largest uint32_t, so
// that value cannot be told from an omitted index.
constexpr initproc Context_init = graphicsConstructor<Context>(overload<"(Platform platform, uint32_t index)", "I|I", 4294967295u>(
	[](Platform platform, uint32_t index) { return Context(platform, index); }));

// A new context can be asked isCreated() before create(); failure of create, flush or finish shows
// in the returned bool.
constexpr auto Context_members = classMembers(
	Head::platform(),
	Head::platform_name(),
	Head::index(),
	method<"Context::isCreated">(overload<"(void) -> bool">([](Context &context) { return context.isCreated(); })),
	method<"Context::create">(overload<"(void) -> bool">([](Context &context) { return context.create(); })),
	method<"Context::flush">(overload<"(void) -> bool">([](Context &context) { return context.flush(); })),
	method<"Context::finish">(overload<"(void) -> bool">([](Context &context) { return context.finish(); })));

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(Context, {.init = Context_init, .methods = Context_members.methods, .getsets = Context_members.getsets})
