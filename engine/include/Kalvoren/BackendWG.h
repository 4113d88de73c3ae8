// The WebGPU context: the engine's context as WebGPU sees it. The instance, adapter and device are
// opaque handles kept in slots, as create gave them (0 until then). Nothing native is called.
#pragma once

#include <Kalvoren/Backend.h>

namespace Kalvoren {

class KALVOREN_API WGContext : public Backend<PlatformWG, Context> {
	KALVOREN_BACKEND_CLASS(WGContext, Context)

	// Whether the engine can run over the script's handles: false for a null one. Recorded in the
	// journal; nothing is kept.
	static bool open(WGPUInstance instance, WGPUAdapter adapter, WGPUDevice device);
	// An engine context over the script's handles: false for a null one.
	bool create(WGPUInstance instance, WGPUAdapter adapter, WGPUDevice device);

	WGPUInstance getInstance() const { return getNative<WGPUInstance>(Instance); }
	WGPUAdapter getAdapter() const { return getNative<WGPUAdapter>(Adapter); }
	WGPUDevice getDevice() const { return getNative<WGPUDevice>(Device_); }

private:
	enum : uint32_t { Instance, Adapter, Device_ };
};

} // namespace Kalvoren
