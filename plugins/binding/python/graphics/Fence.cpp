/*
 * Binds Fence to Python by joining the head members shared by the graphics classes with its own
 * create and flag rows. The constructor, the member table and the constants meet in the handle
 * definition at the end.
 */
#include "graphics/Fence.h"

namespace Kalvoren {

namespace {

using Head = GraphicsHead<Fence>;

// With no further forms given, a script can only construct a default fence; flags are passed to
// create instead.
constexpr initproc Fence_init = graphicsConstructor<Fence>();

// create may be called without flags and then uses DefaultFlags. For flags 0b01, hasFlag(0b11) is
// true but hasFlags(0b11) is false; for 0, hasFlag is false and hasFlags true.
constexpr auto Fence_members = classMembers(
	Head::platform(),
	Head::platform_name(),
	Head::index(),
	Head::clear<"Fence::clear">(),
	Head::isCreated<"Fence::isCreated">(),
	method<"Fence::create">(
		overload<"(Fence.Flags flags) -> bool", "|I", Fence::DefaultFlags>([](Fence &fence, Fence::Flags flags) { return fence.create(flags); })),
	accessor<"getFlags", "(void) -> Fence.Flags", "flags">(memberCall<&Fence::getFlags>),
	Head::hasFlag<"Fence::hasFlag", "(Fence.Flags flags) -> bool">(),
	Head::hasFlags<"Fence::hasFlags", "(Fence.Flags flags) -> bool">(),
	accessor<"getFlagsName", "(void) -> String", "flags_name">(memberCall<&Fence::getFlagsName>),
	accessor<"getDescription", "(void) -> String", "description">(memberCall<&Fence::getDescription>));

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

KALVOREN_HANDLE_DEFINE(Fence, {.init = Fence_init, .methods = Fence_members.methods, .getsets = Fence_members.getsets, .constants = Fence_constants})
