/*
 * Turns a platform value into its full name, and a full or short name back into the value, both
 * through one constant table.
 */
#include <Kalvoren/Platform.h>

#include <strings.h>

namespace Kalvoren {

namespace {

struct PlatformNames {
	const char *name;
	const char *short_name;
};

// Rows stand in the enum's order, since the value is the index; a missing last row would leave
// null names for strcasecmp to read.
constexpr PlatformNames platform_names[PlatformNumPlatforms] = {
	{"Unknown", "unknown"}, {"Fusion", "fu"}, {"Direct3D12", "d3d12"}, {"Direct3D11", "d3d11"},
	{"Metal", "mtl"},       {"Vulkan", "vk"}, {"OpenGL", "gl"},        {"OpenGLES", "gles"},
	{"WebGPU", "wg"},       {"CUDA", "cu"},   {"HIP", "hip"},          {"Any", "any"},
};

} // namespace

const char *getPlatformName(Platform platform) {
	return platform < PlatformNumPlatforms ? platform_names[platform].name : nullptr;
}

Platform findPlatformName(const char *name) {
	if(name == nullptr) return PlatformUnknown;
	for(uint32_t i = 0; i < PlatformNumPlatforms; i++) {
		// Case is ignored: "VK" and "vulkan" find the same row.
		if(strcasecmp(name, platform_names[i].name) == 0 || strcasecmp(name, platform_names[i].short_name) == 0) {
			return static_cast<Platform>(i);
		}
	}
	// An unmatched name gives the same result as "unknown" itself.
	return PlatformUnknown;
}

} // namespace Kalvoren
