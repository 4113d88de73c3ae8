// The graphics and compute interfaces that the engine can drive.
#pragma once

#include <Kalvoren/Base.h>

namespace Kalvoren {

enum Platform : uint32_t {
	PlatformUnknown = 0,
	PlatformFusion,
	PlatformD3D12,
	PlatformD3D11,
	PlatformMTL,
	PlatformVK,
	PlatformGL,
	PlatformGLES,
	PlatformWG,
	PlatformCU,
	PlatformHIP,
	PlatformAny,
	PlatformNumPlatforms,
};

// The platform's name ("Vulkan", "Direct3D12" ...); null past the enumeration.
KALVOREN_API const char *getPlatformName(Platform platform);
// The platform of a name or of a short name ("vk", "d3d12", "mtl" ...), case-blind;
// PlatformUnknown for any other text.
KALVOREN_API Platform findPlatformName(const char *name);

} // namespace Kalvoren
