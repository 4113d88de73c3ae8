#include "graphics/Kernel.h"

#include "graphics/Program.h"

namespace Kalvoren {

namespace {

const PyMethodDef Kernel_methods[] = {
	KALVOREN_PROGRAM_HEAD_METHODS(Kernel) KALVOREN_PROGRAM_STAGES(Kernel) KALVOREN_BINDING_LAYOUT(Kernel, Unmasked)
	// width alone makes a group of width x 1 x 1
	method<"Kernel::setGroupSize">(overload<"(uint32_t width, uint32_t height, uint32_t depth) -> void", "I|II", 1u, 1u>(
		[](Kernel &kernel, uint32_t width, uint32_t height, uint32_t depth) { kernel.setGroupSize(width, height, depth); })),
	method<"Kernel::getGroupSizeX">(overload<"(void) -> uint32_t">([](Kernel &kernel) { return kernel.getGroupSizeX(); })),
	method<"Kernel::getGroupSizeY">(overload<"(void) -> uint32_t">([](Kernel &kernel) { return kernel.getGroupSizeY(); })),
	method<"Kernel::getGroupSizeZ">(overload<"(void) -> uint32_t">([](Kernel &kernel) { return kernel.getGroupSizeZ(); })),
};

const PyGetSetDef Kernel_getsets[] = {
	KALVOREN_PROGRAM_HEAD_PROPERTIES(Kernel) KALVOREN_PROGRAM_STAGE_PROPERTIES(Kernel) KALVOREN_BINDING_PROPERTIES(Kernel)
	property<"group_size_x">([](Kernel &kernel) { return kernel.getGroupSizeX(); }),
	property<"group_size_y">([](Kernel &kernel) { return kernel.getGroupSizeY(); }),
	property<"group_size_z">([](Kernel &kernel) { return kernel.getGroupSizeZ(); }),
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(Kernel, {.init = graphicsConstructor<Kernel>(), .methods = Kernel_methods, .getsets = Kernel_getsets})
