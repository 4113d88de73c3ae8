#include "graphics/Traversal.h"

#include "graphics/Program.h"

namespace Kalvoren {

namespace {

const PyMethodDef Traversal_methods[] = {
	KALVOREN_PROGRAM_HEAD_METHODS(Traversal) KALVOREN_PROGRAM_STAGES(Traversal) KALVOREN_BINDING_LAYOUT(Traversal, Masked)
	method<"Traversal::setRecursionDepth">(
		overload<"(uint32_t depth) -> void", "I">([](Traversal &traversal, uint32_t depth) { traversal.setRecursionDepth(depth); })),
	method<"Traversal::getRecursionDepth">(overload<"(void) -> uint32_t">([](Traversal &traversal) { return traversal.getRecursionDepth(); })),
};

const PyGetSetDef Traversal_getsets[] = {
	KALVOREN_PROGRAM_HEAD_PROPERTIES(Traversal) KALVOREN_PROGRAM_STAGE_PROPERTIES(Traversal) KALVOREN_BINDING_PROPERTIES(Traversal)
	property<"recursion_depth">([](Traversal &traversal) { return traversal.getRecursionDepth(); }),
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(Traversal, {.init = graphicsConstructor<Traversal>(), .methods = Traversal_methods, .getsets = Traversal_getsets})
