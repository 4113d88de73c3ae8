/*
 * Builds the script class for Kernel out of compile-time tables. programMembers supplies the parts
 * shared with the other program classes, picking each method's full name from Kernel_heads, and
 * the group-size members are appended to them. The finished method and property tables then go to
 * the handle definition at the end, so the heads must come before the member list and the list
 * before the definition.
 */
#include "graphics/Kernel.h"

#include "graphics/Program.h"

namespace Kalvoren {

namespace {

// The literal heads of the methods that graphics/Program.h generates for the class.
constexpr const char *Kernel_heads[] = {
	"Kernel::clear", "Kernel::isCreated", "Kernel::setName", "Kernel::create", "Kernel::setParameters", "Kernel::saveState",
	"Kernel::setShader", "Kernel::loadShader", "Kernel::loadShaderGLSL", "Kernel::loadShaderSPIRV", "Kernel::createShader",
	"Kernel::createShaderGLSL", "Kernel::createShaderSPIRV", "Kernel::addSampler", "Kernel::setSamplers", "Kernel::setSamplerOffset",
	"Kernel::setSamplerArray", "Kernel::getSamplerArray", "Kernel::addTexture", "Kernel::setTextures", "Kernel::setTextureOffset",
	"Kernel::setTextureArray", "Kernel::getTextureArray", "Kernel::addSurface", "Kernel::setSurfaces", "Kernel::setSurfaceOffset",
	"Kernel::setSurfaceArray", "Kernel::getSurfaceArray", "Kernel::addUniform", "Kernel::setUniforms", "Kernel::setUniformOffset",
	"Kernel::setUniformFlags", "Kernel::getUniformFlags", "Kernel::addStorage", "Kernel::setStorages", "Kernel::setStorageOffset",
	"Kernel::setStorageFlags", "Kernel::getStorageFlags", "Kernel::addTracing", "Kernel::setTracings", "Kernel::setTracingOffset",
	"Kernel::addTexel", "Kernel::setTexels", "Kernel::setTexelOffset", "Kernel::addTable", "Kernel::setTableOffset",
	"Kernel::setTableType", "Kernel::getTableType", "Kernel::getTableSize", "Kernel::setTableFlags", "Kernel::getTableFlags",
};

// The Kernel filter bit selects the layout rows without stage masks. For setGroupSize, the two
// values after the format fill the two units behind the bar: (8) gives 8, 1, 1 and (8, 4) gives 8,
// 4, 1.
constexpr auto Kernel_members = classMembers(programMembers<Kernel, Kernel_heads, "(const Kernel kernel) -> void">(),
	// width alone makes a group of width x 1 x 1
	method<"Kernel::setGroupSize">(overload<"(uint32_t width, uint32_t height, uint32_t depth) -> void", "I|II", 1u, 1u>(
		[](Kernel &kernel, uint32_t width, uint32_t height, uint32_t depth) { kernel.setGroupSize(width, height, depth); })),
	accessor<"getGroupSizeX", "(void) -> uint32_t", "group_size_x">(memberCall<&Kernel::getGroupSizeX>),
	accessor<"getGroupSizeY", "(void) -> uint32_t", "group_size_y">(memberCall<&Kernel::getGroupSizeY>),
	accessor<"getGroupSizeZ", "(void) -> uint32_t", "group_size_z">(memberCall<&Kernel::getGroupSizeZ>));

} // namespace

} // namespace Kalvoren

// No .constants is given, so that field keeps its default. Kernel_members is constexpr at
// namespace scope, so its tables have static storage.
KALVOREN_HANDLE_DEFINE(Kernel, {.init = graphicsConstructor<Kernel>(), .methods = Kernel_members.methods, .getsets = Kernel_members.getsets})
