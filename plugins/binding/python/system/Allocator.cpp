/*
 * Hands the engine allocator's static calls to scripts as static methods, with a block passed by
 * address and its size passed beside it on reallocate and free.
 */
#include "system/Allocator.h"

#include "runtime/Wrapper.h"

namespace Kalvoren {

namespace {

// No lambda records a block or its size, so the script has to remember both and give them back.
constexpr MethodDef Allocator_methods[] = {
	staticMethod<"Allocator::allocate">(overload<"(size_t size) -> void*", "n">([](size_t size) { return Allocator::allocate(size); })),
	staticMethod<"Allocator::reallocate">(overload<"(void* ptr, size_t old_size, size_t new_size) -> void*", "nnn">(
		[](Address<void *, "", engineBlock> ptr, size_t old_size, size_t new_size) { return Allocator::reallocate(ptr, old_size, new_size); })),
	staticMethod<"Allocator::free">(overload<"(const void* ptr, size_t size) -> void", "nn">([](Address<const void *, "", engineBlock> ptr, size_t size) { Allocator::free(ptr, size); })),
	staticMethod<"Allocator::getMemory">(overload<"(void) -> size_t">([] { return Allocator::getMemory(); })),
	staticMethod<"Allocator::getAllocations">(overload<"(void) -> size_t">([] { return Allocator::getAllocations(); })),
};

} // namespace

} // namespace Kalvoren

KALVOREN_STATIC_DEFINE(Allocator, {.methods = Allocator_methods})
