#include "graphics/Traversal.h"

#include "graphics/Program.h"

namespace Kalvoren {

namespace {

// The literal heads of the methods that graphics/Program.h generates for the class.
constexpr const char *Traversal_heads[] = {
	"Traversal::getPlatform", "Traversal::getPlatformName", "Traversal::getIndex", "Traversal::clear", "Traversal::isCreated",
	"Traversal::setName", "Traversal::getName", "Traversal::create", "Traversal::setParameters", "Traversal::saveState",
	"Traversal::addShader", "Traversal::getRayGenShader", "Traversal::loadShader", "Traversal::loadShaderGLSL",
	"Traversal::loadShaderSPIRV", "Traversal::createShader", "Traversal::createShaderGLSL", "Traversal::createShaderSPIRV",
	"Traversal::addSampler", "Traversal::getNumSamplers", "Traversal::setSamplerOffset", "Traversal::getSamplerOffset",
	"Traversal::setSamplerMask", "Traversal::getSamplerMask", "Traversal::setSamplerMasks", "Traversal::getSamplerMasks",
	"Traversal::setSamplerArray", "Traversal::getSamplerArray", "Traversal::addTexture", "Traversal::getNumTextures",
	"Traversal::setTextureOffset", "Traversal::getTextureOffset", "Traversal::setTextureMask", "Traversal::getTextureMask",
	"Traversal::setTextureMasks", "Traversal::getTextureMasks", "Traversal::setTextureArray", "Traversal::getTextureArray",
	"Traversal::addSurface", "Traversal::getNumSurfaces", "Traversal::setSurfaceOffset", "Traversal::getSurfaceOffset",
	"Traversal::setSurfaceMask", "Traversal::getSurfaceMask", "Traversal::setSurfaceMasks", "Traversal::getSurfaceMasks",
	"Traversal::setSurfaceArray", "Traversal::getSurfaceArray", "Traversal::addUniform", "Traversal::getNumUniforms",
	"Traversal::setUniformOffset", "Traversal::getUniformOffset", "Traversal::setUniformMask", "Traversal::getUniformMask",
	"Traversal::setUniformMasks", "Traversal::getUniformMasks", "Traversal::setUniformFlags", "Traversal::getUniformFlags",
	"Traversal::addStorage", "Traversal::getNumStorages", "Traversal::setStorageOffset", "Traversal::getStorageOffset",
	"Traversal::setStorageMask", "Traversal::getStorageMask", "Traversal::setStorageMasks", "Traversal::getStorageMasks",
	"Traversal::setStorageFlags", "Traversal::getStorageFlags", "Traversal::addTracing", "Traversal::getNumTracings",
	"Traversal::setTracingOffset", "Traversal::getTracingOffset", "Traversal::setTracingMask", "Traversal::getTracingMask",
	"Traversal::setTracingMasks", "Traversal::getTracingMasks", "Traversal::addTexel", "Traversal::getNumTexels",
	"Traversal::setTexelOffset", "Traversal::getTexelOffset", "Traversal::setTexelMask", "Traversal::getTexelMask",
	"Traversal::setTexelMasks", "Traversal::getTexelMasks", "Traversal::addTable", "Traversal::getNumTables",
	"Traversal::setTableOffset", "Traversal::getTableOffset", "Traversal::setTableType", "Traversal::getTableType",
	"Traversal::getTableSize", "Traversal::setTableMask", "Traversal::getTableMask", "Traversal::setTableFlags",
	"Traversal::getTableFlags",
};

constexpr MethodDef Traversal_methods[] = {
	KALVOREN_PROGRAM_HEAD_METHODS(Traversal, Traversal_heads, "(const Traversal traversal) -> void")
	KALVOREN_PROGRAM_STAGES(Traversal, Traversal_heads) KALVOREN_BINDING_LAYOUT(Traversal, Traversal_heads, Masked)
	method<"Traversal::setRecursionDepth">(
		overload<"(uint32_t depth) -> void", "I">([](Traversal &traversal, uint32_t depth) { traversal.setRecursionDepth(depth); })),
	method<"Traversal::getRecursionDepth">(overload<"(void) -> uint32_t">([](Traversal &traversal) { return traversal.getRecursionDepth(); })),
};

constexpr PyGetSetDef Traversal_getsets[] = {
	KALVOREN_PROGRAM_HEAD_PROPERTIES(Traversal) KALVOREN_PROGRAM_STAGE_PROPERTIES(Traversal) KALVOREN_BINDING_PROPERTIES(Traversal)
	property<"recursion_depth">([](Traversal &traversal) { return traversal.getRecursionDepth(); }),
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(Traversal, {.init = graphicsConstructor<Traversal>(), .methods = Traversal_methods, .getsets = Traversal_getsets})
