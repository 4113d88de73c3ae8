#include "graphics/Buffer.h"

namespace Kalvoren {

namespace {

using Head = GraphicsHead<Buffer>;

// the getters that a property shows too
constexpr auto flagsOf = [](Buffer &buffer) { return buffer.getFlags(); };
constexpr auto flagsNameOf = [](Buffer &buffer) { return buffer.getFlagsName(); };
constexpr auto formatOf = [](Buffer &buffer) { return buffer.getFormat(); };
constexpr auto componentsOf = [](Buffer &buffer) { return getFormatComponents(buffer.getFormat()); };
constexpr auto pixelSizeOf = [](Buffer &buffer) { return getFormatPixelSize(buffer.getFormat()); };
constexpr auto sizeOf = [](Buffer &buffer) { return buffer.getSize(); };
constexpr auto pageSizeOf = [](Buffer &buffer) { return buffer.getPageSize(); };
constexpr auto descriptionOf = [](Buffer &buffer) { return buffer.getDescription(); };

constexpr initproc Buffer_init = graphicsConstructor<Buffer>();

constexpr MethodDef Buffer_methods[] = {
	Head::getPlatform<"Buffer::getPlatform">(),
	Head::getPlatformName<"Buffer::getPlatformName">(),
	Head::getIndex<"Buffer::getIndex">(),
	Head::clear<"Buffer::clear">(),
	Head::isCreated<"Buffer::isCreated">(),
	Head::setName<"Buffer::setName">(),
	Head::getName<"Buffer::getName">(),
	method<"Buffer::create">(overload<"(Buffer.Flags flags, size_t size, Format format) -> bool", "In|I", FormatUnknown>(
		[](Buffer &buffer, Buffer::Flags flags, size_t size, Format format) { return buffer.create(flags, size, format); })),
	method<"Buffer::isMapped">(overload<"(void) -> bool">([](Buffer &buffer) { return buffer.isMapped(); })),
	method<"Buffer::getFlags">(overload<"(void) -> Buffer::Flags">(flagsOf)),
	Head::hasFlag<"Buffer::hasFlag", "(Buffer.Flags flags) -> bool">(),
	Head::hasFlags<"Buffer::hasFlags", "(Buffer.Flags flags) -> bool">(),
	method<"Buffer::getFlagsName">(overload<"(void) -> String">(flagsNameOf)),
	method<"Buffer::getFormat">(overload<"(void) -> Format">(formatOf)),
	Head::getFormatName<"Buffer::getFormatName">(),
	method<"Buffer::getComponents">(overload<"(void) -> uint32_t">(componentsOf)),
	method<"Buffer::getPixelSize">(overload<"(void) -> uint32_t">(pixelSizeOf)),
	method<"Buffer::getSize">(overload<"(void) -> size_t">(sizeOf)),
	method<"Buffer::getPageSize">(overload<"(void) -> size_t">(pageSizeOf)),
	method<"Buffer::getDescription">(overload<"(void) -> String">(descriptionOf)),
};

constexpr PyGetSetDef Buffer_getsets[] = {
	Head::platform(),
	Head::platform_name(),
	Head::index(),
	Head::name(),
	property<"flags">(flagsOf),
	property<"flags_name">(flagsNameOf),
	property<"format">(formatOf),
	Head::format_name(),
	property<"components">(componentsOf),
	property<"pixel_size">(pixelSizeOf),
	property<"size">(sizeOf),
	property<"page_size">(pageSizeOf),
	property<"description">(descriptionOf),
};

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

KALVOREN_HANDLE_DEFINE(Buffer, {.init = Buffer_init, .methods = Buffer_methods, .getsets = Buffer_getsets, .constants = Buffer_constants})
