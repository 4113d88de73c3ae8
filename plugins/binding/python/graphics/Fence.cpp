#include "graphics/Fence.h"

namespace Kalvoren {

namespace {

using Head = GraphicsHead<Fence>;

constexpr auto flagsOf = [](Fence &fence) { return fence.getFlags(); };
constexpr auto flagsNameOf = [](Fence &fence) { return fence.getFlagsName(); };
constexpr auto descriptionOf = [](Fence &fence) { return fence.getDescription(); };

const initproc Fence_init = graphicsConstructor<Fence>();

const PyMethodDef Fence_methods[] = {
	Head::getPlatform(),
	Head::getPlatformName(),
	Head::getIndex(),
	Head::clear(),
	Head::isCreated(),
	method<"Fence::create">(
		overload<"(Fence.Flags flags) -> bool", "|I", Fence::DefaultFlags>([](Fence &fence, Fence::Flags flags) { return fence.create(flags); })),
	method<"Fence::getFlags">(overload<"(void) -> Fence.Flags">(flagsOf)),
	Head::hasFlag(),
	Head::hasFlags(),
	method<"Fence::getFlagsName">(overload<"(void) -> String">(flagsNameOf)),
	method<"Fence::getDescription">(overload<"(void) -> String">(descriptionOf)),
};

const PyGetSetDef Fence_getsets[] = {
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
