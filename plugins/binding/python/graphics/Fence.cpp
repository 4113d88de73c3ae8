#include "graphics/Fence.h"

namespace Kalvoren {

namespace {

using Head = GraphicsHead<Fence>;

constexpr auto flagsOf = [](Fence &fence) { return fence.getFlags(); };
constexpr auto flagsNameOf = [](Fence &fence) { return fence.getFlagsName(); };
constexpr auto descriptionOf = [](Fence &fence) { return fence.getDescription(); };

constexpr initproc Fence_init = graphicsConstructor<Fence>();

constexpr MethodDef Fence_methods[] = {
	Head::getPlatform<"Fence::getPlatform">(),
	Head::getPlatformName<"Fence::getPlatformName">(),
	Head::getIndex<"Fence::getIndex">(),
	Head::clear<"Fence::clear">(),
	Head::isCreated<"Fence::isCreated">(),
	method<"Fence::create">(
		overload<"(Fence.Flags flags) -> bool", "|I", Fence::DefaultFlags>([](Fence &fence, Fence::Flags flags) { return fence.create(flags); })),
	method<"Fence::getFlags">(overload<"(void) -> Fence.Flags">(flagsOf)),
	Head::hasFlag<"Fence::hasFlag", "(Fence.Flags flags) -> bool">(),
	Head::hasFlags<"Fence::hasFlags", "(Fence.Flags flags) -> bool">(),
	method<"Fence::getFlagsName">(overload<"(void) -> String">(flagsNameOf)),
	method<"Fence::getDescription">(overload<"(void) -> String">(descriptionOf)),
};

constexpr PyGetSetDef Fence_getsets[] = {
	Head::platform(),
	Head::platform_name(),
	Head::index(),
	property<"flags">(flagsOf),
	property<"flags_name">(flagsNameOf),
	property<"description">(descriptionOf),
};

const Constant Fence_constants[] = {
	{"FlagNone", Fence::FlagNone},
	{"FlagSemaphore", Fence::FlagSemaphore},
	{"FlagSignaled", Fence::FlagSignaled},
	{"FlagShared", Fence::FlagShared},
	{"FlagExtern", Fence::FlagExtern},
	{"DefaultFlags", Fence::DefaultFlags},
	{"NumFlags", Fence::NumFlags},
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(Fence, {.init = Fence_init, .methods = Fence_methods, .getsets = Fence_getsets, .constants = Fence_constants})
