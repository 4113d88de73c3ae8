#include "graphics/Kernel.h"

#include "graphics/Program.h"

namespace Kalvoren {

namespace {

// The literal heads of the methods that graphics/Program.h generates for the class.
constexpr const char *Kernel_heads[] = {
	"Kernel::getPlatform", "Kernel::getPlatformName", "Kernel::getIndex", "Kernel::clear", "Kernel::isCreated", "Kernel::setName",
	"Kernel::getName", "Kernel::create", "Kernel::setParameters", "Kernel::saveState", "Kernel::setShader",
	"Kernel::getComputeShader", "Kernel::loadShader", "Kernel::loadShaderGLSL", "Kernel::loadShaderSPIRV", "Kernel::createShader",
	"Kernel::createShaderGLSL", "Kernel::createShaderSPIRV", "Kernel::addSampler", "Kernel::setSamplers", "Kernel::getNumSamplers",
	"Kernel::setSamplerOffset", "Kernel::getSamplerOffset", "Kernel::setSamplerArray", "Kernel::getSamplerArray",
	"Kernel::addTexture", "Kernel::setTextures", "Kernel::getNumTextures", "Kernel::setTextureOffset", "Kernel::getTextureOffset",
	"Kernel::setTextureArray", "Kernel::getTextureArray", "Kernel::addSurface", "Kernel::setSurfaces", "Kernel::getNumSurfaces",
	"Kernel::setSurfaceOffset", "Kernel::getSurfaceOffset", "Kernel::setSurfaceArray", "Kernel::getSurfaceArray",
	"Kernel::addUniform", "Kernel::setUniforms", "Kernel::getNumUniforms", "Kernel::setUniformOffset", "Kernel::getUniformOffset",
	"Kernel::setUniformFlags", "Kernel::getUniformFlags", "Kernel::addStorage", "Kernel::setStorages", "Kernel::getNumStorages",
	"Kernel::setStorageOffset", "Kernel::getStorageOffset", "Kernel::setStorageFlags", "Kernel::getStorageFlags",
	"Kernel::addTracing", "Kernel::setTracings", "Kernel::getNumTracings", "Kernel::setTracingOffset", "Kernel::getTracingOffset",
	"Kernel::addTexel", "Kernel::setTexels", "Kernel::getNumTexels", "Kernel::setTexelOffset", "Kernel::getTexelOffset",
	"Kernel::addTable", "Kernel::getNumTables", "Kernel::setTableOffset", "Kernel::getTableOffset", "Kernel::setTableType",
	"Kernel::getTableType", "Kernel::getTableSize", "Kernel::setTableFlags", "Kernel::getTableFlags",
};

constexpr MethodDef Kernel_methods[] = {
	KALVOREN_PROGRAM_HEAD_METHODS(Kernel, Kernel_heads, "(const Kernel kernel) -> void")
	KALVOREN_PROGRAM_STAGES(Kernel, Kernel_heads) KALVOREN_BINDING_LAYOUT(Kernel, Kernel_heads, Unmasked)
	// width alone makes a group of width x 1 x 1
	method<"Kernel::setGroupSize">(overload<"(uint32_t width, uint32_t height, uint32_t depth) -> void", "I|II", 1u, 1u>(
		[](Kernel &kernel, uint32_t width, uint32_t height, uint32_t depth) { kernel.setGroupSize(width, height, depth); })),
	method<"Kernel::getGroupSizeX">(overload<"(void) -> uint32_t">([](Kernel &kernel) { return kernel.getGroupSizeX(); })),
	method<"Kernel::getGroupSizeY">(overload<"(void) -> uint32_t">([](Kernel &kernel) { return kernel.getGroupSizeY(); })),
	method<"Kernel::getGroupSizeZ">(overload<"(void) -> uint32_t">([](Kernel &kernel) { return kernel.getGroupSizeZ(); })),
};

constexpr PyGetSetDef Kernel_getsets[] = {
	KALVOREN_PROGRAM_HEAD_PROPERTIES(Kernel) KALVOREN_PROGRAM_STAGE_PROPERTIES(Kernel) KALVOREN_BINDING_PROPERTIES(Kernel)
	property<"group_size_x">([](Kernel &kernel) { return kernel.getGroupSizeX(); }),
	property<"group_size_y">([](Kernel &kernel) { return kernel.getGroupSizeY(); }),
	property<"group_size_z">([](Kernel &kernel) { return kernel.getGroupSizeZ(); }),
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(Kernel, {.init = graphicsConstructor<Kernel>(), .methods = Kernel_methods, .getsets = Kernel_getsets})
