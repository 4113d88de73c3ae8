#include "graphics/BufferTable.h"

namespace Kalvoren {

namespace {

using Head = GraphicsHead<BufferTable>;

constexpr auto sizeOf = [](BufferTable &table) { return table.getSize(); };
constexpr auto memoryOf = [](BufferTable &table) { return table.getMemory(); };

constexpr initproc BufferTable_init = graphicsConstructor<BufferTable>();

constexpr MethodDef BufferTable_methods[] = {
	Head::getPlatform<"BufferTable::getPlatform">(),
	Head::getPlatformName<"BufferTable::getPlatformName">(),
	Head::getIndex<"BufferTable::getIndex">(),
	Head::clear<"BufferTable::clear">(),
	Head::isCreated<"BufferTable::isCreated">(),
	Head::setName<"BufferTable::setName">(),
	Head::getName<"BufferTable::getName">(),
	method<"BufferTable::create">(overload<"(uint32_t size) -> bool", "I">([](BufferTable &table, uint32_t size) { return table.create(size); })),
	method<"BufferTable::getSize">(overload<"(void) -> uint32_t">(sizeOf)),
	method<"BufferTable::get">(overload<"(uint32_t index) -> Buffer", "I">([](BufferTable &table, uint32_t index) { return table.get(index); })),
	method<"BufferTable::isOwner">(
		overload<"(uint32_t index) -> bool", "I">([](BufferTable &table, uint32_t index) { return table.isOwner(index); })),
	method<"BufferTable::getMemory">(overload<"(void) -> size_t">(memoryOf)),
};

constexpr PyGetSetDef BufferTable_getsets[] = {
	Head::platform(), Head::platform_name(), Head::index(), Head::name(), property<"size">(sizeOf), property<"memory">(memoryOf),
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(BufferTable, {.init = BufferTable_init, .methods = BufferTable_methods, .getsets = BufferTable_getsets})
