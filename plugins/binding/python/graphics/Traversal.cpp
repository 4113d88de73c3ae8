/*
 * Builds the Python class Traversal from two sources: the rows programMembers generates for the
 * shader and resource binding methods, and two handwritten rows for the recursion depth. The heads
 * array gives the generated rows their full method names as literals. classMembers joins both
 * sources into one constexpr object, whose methods and getsets go with the constructor to the type
 * definition at the end.
 */
#include "graphics/Traversal.h"

#include "graphics/Program.h"

namespace Kalvoren {

namespace {

// The literal heads of the methods that graphics/Program.h generates for the class.
constexpr const char *Traversal_heads[] = {
	"Traversal::clear", "Traversal::isCreated", "Traversal::setName", "Traversal::create", "Traversal::setParameters",
	"Traversal::saveState", "Traversal::addShader", "Traversal::loadShader", "Traversal::loadShaderGLSL", "Traversal::loadShaderSPIRV",
	"Traversal::createShader", "Traversal::createShaderGLSL", "Traversal::createShaderSPIRV", "Traversal::addSampler",
	"Traversal::setSamplerOffset", "Traversal::setSamplerMask", "Traversal::getSamplerMask", "Traversal::setSamplerMasks",
	"Traversal::getSamplerMasks", "Traversal::setSamplerArray", "Traversal::getSamplerArray", "Traversal::addTexture",
	"Traversal::setTextureOffset", "Traversal::setTextureMask", "Traversal::getTextureMask", "Traversal::setTextureMasks",
	"Traversal::getTextureMasks", "Traversal::setTextureArray", "Traversal::getTextureArray", "Traversal::addSurface",
	"Traversal::setSurfaceOffset", "Traversal::setSurfaceMask", "Traversal::getSurfaceMask", "Traversal::setSurfaceMasks",
	"Traversal::getSurfaceMasks", "Traversal::setSurfaceArray", "Traversal::getSurfaceArray", "Traversal::addUniform",
	"Traversal::setUniformOffset", "Traversal::setUniformMask", "Traversal::getUniformMask", "Traversal::setUniformMasks",
	"Traversal::getUniformMasks", "Traversal::setUniformFlags", "Traversal::getUniformFlags", "Traversal::addStorage",
	"Traversal::setStorageOffset", "Traversal::setStorageMask", "Traversal::getStorageMask", "Traversal::setStorageMasks",
	"Traversal::getStorageMasks", "Traversal::setStorageFlags", "Traversal::getStorageFlags", "Traversal::addTracing",
	"Traversal::setTracingOffset", "Traversal::setTracingMask", "Traversal::getTracingMask", "Traversal::setTracingMasks",
	"Traversal::getTracingMasks", "Traversal::addTexel", "Traversal::setTexelOffset", "Traversal::setTexelMask", "Traversal::getTexelMask",
	"Traversal::setTexelMasks", "Traversal::getTexelMasks", "Traversal::addTable", "Traversal::setTableOffset", "Traversal::setTableType",
	"Traversal::getTableType", "Traversal::getTableSize", "Traversal::setTableMask", "Traversal::getTableMask", "Traversal::setTableFlags",
	"Traversal::getTableFlags",
};

// The class name is part of the signature text, so it is passed in beside the heads. The accessor
// row serves both getRecursionDepth() and the recursion_depth property from one getter; it is
// given no setter, so a script changes the depth through setRecursionDepth(depth).
constexpr auto Traversal_members = classMembers(programMembers<Traversal, Traversal_heads, "(const Traversal traversal) -> void">(),
	method<"Traversal::setRecursionDepth">(
		overload<"(uint32_t depth) -> void", "I">([](Traversal &traversal, uint32_t depth) { traversal.setRecursionDepth(depth); })),
	accessor<"getRecursionDepth", "(void) -> uint32_t", "recursion_depth">(memberCall<&Traversal::getRecursionDepth>));

} // namespace

} // namespace Kalvoren

// The commas inside the braces also separate macro arguments, as braces do not shield them from
// the preprocessor, so the macro has to accept a variable number of arguments. Designated
// initializers must keep the order in which the fields are declared.
KALVOREN_HANDLE_DEFINE(Traversal, {.init = graphicsConstructor<Traversal>(), .methods = Traversal_members.methods, .getsets = Traversal_members.getsets})
