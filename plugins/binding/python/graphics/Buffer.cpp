/*
 * Exposes Buffer to Python, joining members shared by the graphics classes with those that only a
 * buffer has. The shared ones come from GraphicsHead, instantiated for Buffer, while the rest are
 * lambdas or member pointers that forward to the engine object. Both kinds end up in the same
 * method and property tables, which the definition at the end passes on with the constants.
 */
#include "graphics/Buffer.h"

namespace Kalvoren {

namespace {

using Head = GraphicsHead<Buffer>;

constexpr initproc Buffer_init = graphicsConstructor<Buffer>();

// components and pixel_size are worked out from the buffer's current format at each read, so they
// follow a later create with another format. They need lambdas because the format functions are
// free functions, with no Buffer member to point at. hasFlag and hasFlags are given their
// signature text here since it names the class's own Flags. create may omit the format, which is
// then FormatUnknown.
constexpr auto Buffer_members = classMembers(
	Head::platform(),
	Head::platform_name(),
	Head::index(),
	Head::clear<"Buffer::clear">(),
	Head::isCreated<"Buffer::isCreated">(),
	Head::setName<"Buffer::setName">(),
	Head::name(),
	method<"Buffer::create">(overload<"(Buffer.Flags flags, size_t size, Format format) -> bool", "In|I", FormatUnknown>(
		[](Buffer &buffer, Buffer::Flags flags, size_t size, Format format) { return buffer.create(flags, size, format); })),
	method<"Buffer::isMapped">(overload<"(void) -> bool">([](Buffer &buffer) { return buffer.isMapped(); })),
	accessor<"getFlags", "(void) -> Buffer::Flags", "flags">(memberCall<&Buffer::getFlags>),
	Head::hasFlag<"Buffer::hasFlag", "(Buffer.Flags flags) -> bool">(),
	Head::hasFlags<"Buffer::hasFlags", "(Buffer.Flags flags) -> bool">(),
	accessor<"getFlagsName", "(void) -> String", "flags_name">(memberCall<&Buffer::getFlagsName>),
	accessor<"getFormat", "(void) -> Format", "format">(memberCall<&Buffer::getFormat>),
	Head::format_name(),
	accessor<"getComponents", "(void) -> uint32_t", "components">([](Buffer &buffer) { return getFormatComponents(buffer.getFormat()); }),
	accessor<"getPixelSize", "(void) -> uint32_t", "pixel_size">([](Buffer &buffer) { return getFormatPixelSize(buffer.getFormat()); }),
	accessor<"getSize", "(void) -> size_t", "size">(memberCall<&Buffer::getSize>),
	accessor<"getPageSize", "(void) -> size_t", "page_size">(memberCall<&Buffer::getPageSize>),
	accessor<"getDescription", "(void) -> String", "description">(memberCall<&Buffer::getDescription>));

// Scripts combine these values into the flags argument of create, which has no default and must be
// given.
const Constant Buffer_constants[] = {
	{"FlagNone", Buffer::FlagNone},
	{"FlagRead", Buffer::FlagRead},
	{"FlagWrite", Buffer::FlagWrite},
	{"FlagSource", Buffer::FlagSource},
	{"FlagSparse", Buffer::FlagSparse},
	{"FlagShared", Buffer::FlagShared},
	{"FlagMapped", Buffer::FlagMapped},
	{"FlagExtern", Buffer::FlagExtern},
	{"FlagInterop", Buffer::FlagInterop},
	{"FlagDynamic", Buffer::FlagDynamic},
	{"FlagUniform", Buffer::FlagUniform},
	{"FlagStorage", Buffer::FlagStorage},
	{"FlagAddress", Buffer::FlagAddress},
	{"FlagTracing", Buffer::FlagTracing},
	{"FlagScratch", Buffer::FlagScratch},
	{"FlagBinding", Buffer::FlagBinding},
	{"FlagIndirect", Buffer::FlagIndirect},
	{"FlagConditional", Buffer::FlagConditional},
	{"FlagVertex", Buffer::FlagVertex},
	{"FlagIndex", Buffer::FlagIndex},
	{"FlagTexel", Buffer::FlagTexel},
	{"FlagAccel", Buffer::FlagAccel},
	{"DefaultFlags", Buffer::DefaultFlags},
	{"NumFlags", Buffer::NumFlags},
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(Buffer, {.init = Buffer_init, .methods = Buffer_members.methods, .getsets = Buffer_members.getsets, .constants = Buffer_constants})
