/*
 * Exposes BufferTable to Python: the shared graphics members, a create that takes the number of
 * entries, and lookups by index.
 */
#include "graphics/BufferTable.h"

namespace Kalvoren {

namespace {

using Head = GraphicsHead<BufferTable>;

constexpr initproc BufferTable_init = graphicsConstructor<BufferTable>();

// get and isOwner take the index as given and leave its range to the engine. size and memory are
// accessors and so carry a property name, while the indexed calls need an argument and can only be
// methods.
constexpr auto BufferTable_members = classMembers(
	Head::platform(),
	Head::platform_name(),
	Head::index(),
	Head::clear<"BufferTable::clear">(),
	Head::isCreated<"BufferTable::isCreated">(),
	Head::setName<"BufferTable::setName">(),
	Head::name(),
	method<"BufferTable::create">(overload<"(uint32_t size) -> bool", "I">([](BufferTable &table, uint32_t size) { return table.create(size); })),
	accessor<"getSize", "(void) -> uint32_t", "size">(memberCall<&BufferTable::getSize>),
	method<"BufferTable::get">(overload<"(uint32_t index) -> Buffer", "I">([](BufferTable &table, uint32_t index) { return table.get(index); })),
	method<"BufferTable::isOwner">(
		overload<"(uint32_t index) -> bool", "I">([](BufferTable &table, uint32_t index) { return table.isOwner(index); })),
	accessor<"getMemory", "(void) -> size_t", "memory">(memberCall<&BufferTable::getMemory>));

} // namespace

} // namespace Kalvoren

// No constants are passed, since the class lists none.
KALVOREN_HANDLE_DEFINE(BufferTable, {.init = BufferTable_init, .methods = BufferTable_members.methods, .getsets = BufferTable_members.getsets})
