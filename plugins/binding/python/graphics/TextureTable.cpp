#include "graphics/TextureTable.h"

namespace Kalvoren {

namespace {

using Head = GraphicsHead<TextureTable>;

constexpr auto typeOf = [](TextureTable &table) { return table.getType(); };
constexpr auto typeNameOf = [](TextureTable &table) { return table.getTypeName(); };
constexpr auto sizeOf = [](TextureTable &table) { return table.getSize(); };
constexpr auto memoryOf = [](TextureTable &table) { return table.getMemory(); };

constexpr initproc TextureTable_init = graphicsConstructor<TextureTable>();

constexpr MethodDef TextureTable_methods[] = {
	Head::getPlatform<"TextureTable::getPlatform">(),
	Head::getPlatformName<"TextureTable::getPlatformName">(),
	Head::getIndex<"TextureTable::getIndex">(),
	Head::clear<"TextureTable::clear">(),
	Head::isCreated<"TextureTable::isCreated">(),
	Head::setName<"TextureTable::setName">(),
	Head::getName<"TextureTable::getName">(),
	method<"TextureTable::create">(overload<"(Texture.Type type, uint32_t size) -> bool", "II">(
		[](TextureTable &table, Texture::Type type, uint32_t size) { return table.create(type, size); })),
	method<"TextureTable::getType">(overload<"(void) -> Texture.Type">(typeOf)),
	method<"TextureTable::getTypeName">(overload<"(void) -> const char*">(typeNameOf)),
	method<"TextureTable::getSize">(overload<"(void) -> uint32_t">(sizeOf)),
	method<"TextureTable::get">(overload<"(uint32_t index) -> Texture", "I">([](TextureTable &table, uint32_t index) { return table.get(index); })),
	method<"TextureTable::isOwner">(
		overload<"(uint32_t index) -> bool", "I">([](TextureTable &table, uint32_t index) { return table.isOwner(index); })),
	method<"TextureTable::getMemory">(overload<"(void) -> size_t">(memoryOf)),
};

constexpr PyGetSetDef TextureTable_getsets[] = {
	Head::platform(),
	Head::platform_name(),
	Head::index(),
	Head::name(),
	property<"type">(typeOf),
	property<"type_name">(typeNameOf),
	property<"size">(sizeOf),
	property<"memory">(memoryOf),
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(TextureTable, {.init = TextureTable_init, .methods = TextureTable_methods, .getsets = TextureTable_getsets})
