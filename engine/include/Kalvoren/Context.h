// The graphics context: the platform and adapter that devices are made on.
//
// The stand-in offers one platform, PlatformVK, over host memory: no GPU is driven. A context
// asked for PlatformUnknown or PlatformAny takes it; a context for any other platform is not
// created and devices made on it are empty.
#pragma once

#include <Kalvoren/HandleClass.h>
#include <Kalvoren/Platform.h>
#include <Kalvoren/String.h>

namespace Kalvoren {

// True for the one platform the stand-in offers.
KALVOREN_API bool isPlatformAvailable(Platform platform);

class KALVOREN_API Context : public HandleBase {
	KALVOREN_HANDLE_CLASS(Context)

	// A context for a platform and an adapter index (Maxu32: the default adapter, 0).
	explicit Context(Platform platform, uint32_t index = String::Maxu32);

	// The requested platform until created, then the platform in use.
	Platform getPlatform() const;
	uint32_t getIndex() const;

	bool isCreated() const;
	// False for a platform the stand-in does not offer or an adapter past the first.
	bool create();
	bool flush();
	bool finish();
};

} // namespace Kalvoren
