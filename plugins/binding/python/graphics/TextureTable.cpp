/*
 * Publishes the engine's texture tables to Python by forwarding each call to the TextureTable
 * object. Textures are read by index through get, and isOwner answers for the same kind of index.
 */
#include "graphics/TextureTable.h"

namespace Kalvoren {

namespace {

using Head = GraphicsHead<TextureTable>;

constexpr initproc TextureTable_init = graphicsConstructor<TextureTable>();

// The type passed to create is a Texture.Type, so its constants are those of the texture class and
// this class lists none. Both arguments are required, as "II" has no optional part.
constexpr auto TextureTable_members = classMembers(
	Head::platform(),
	Head::platform_name(),
	Head::index(),
	Head::clear<"TextureTable::clear">(),
	Head::isCreated<"TextureTable::isCreated">(),
	Head::setName<"TextureTable::setName">(),
	Head::name(),
	method<"TextureTable::create">(overload<"(Texture.Type type, uint32_t size) -> bool", "II">(
		[](TextureTable &table, Texture::Type type, uint32_t size) { return table.create(type, size); })),
	accessor<"getType", "(void) -> Texture.Type", "type">(memberCall<&TextureTable::getType>),
	accessor<"getTypeName", "(void) -> const char*", "type_name">(memberCall<&TextureTable::getTypeName>),
	accessor<"getSize", "(void) -> uint32_t", "size">(memberCall<&TextureTable::getSize>),
	method<"TextureTable::get">(overload<"(uint32_t index) -> Texture", "I">([](TextureTable &table, uint32_t index) { return table.get(index); })),
	method<"TextureTable::isOwner">(
		overload<"(uint32_t index) -> bool", "I">([](TextureTable &table, uint32_t index) { return table.isOwner(index); })),
	accessor<"getMemory", "(void) -> size_t", "memory">(memberCall<&TextureTable::getMemory>));

} // namespace

} // namespace Kalvoren

// No constants are given, so that field keeps its default.
KALVOREN_HANDLE_DEFINE(TextureTable, {.init = TextureTable_init, .methods = TextureTable_members.methods, .getsets = TextureTable_members.getsets})
