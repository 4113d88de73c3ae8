#include "source/graphics/Objects.h"

#include <Kalvoren/BackendCU.h>

namespace Kalvoren {

// The members of the two interfaces' classes; they differ only in their names and native types.
#define KALVOREN_COMPUTE_SOURCE(API, LEVEL) \
	void *API##Context::getProcAddress(const char *name) { return backendProcAddress(#API "Context", name); } \
	bool API##Context::error(uint32_t result) { return backendError(#API "Context", result != 0, "error %u", result); } \
\
	LEVEL API##Texture::getTextureLevel(uint32_t index) const { \
		if(!isValidPtr()) return nullptr; \
		if(index >= getMipmaps() || index >= MaxLevels) { \
			graphicsError(#API "Texture::getTextureLevel(): invalid index %u", index); \
			return nullptr; \
		} \
		return getNative<LEVEL>(Levels + index); \
	}

KALVOREN_COMPUTE_SOURCE(CU, CUarray)
KALVOREN_COMPUTE_SOURCE(HIP, void *)
#undef KALVOREN_COMPUTE_SOURCE

} // namespace Kalvoren
