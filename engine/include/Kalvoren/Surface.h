// Presentation surfaces: the description of what rendering goes to.
#pragma once

#include <Kalvoren/Context.h>
#include <Kalvoren/Format.h>

namespace Kalvoren {

class KALVOREN_API Surface : public HandleBase {
	KALVOREN_HANDLE_CLASS(Surface)

	// A surface on the context's platform and adapter, or on a platform.
	explicit Surface(Context &context);
	explicit Surface(Platform platform);

	Platform getPlatform() const;
	uint32_t getIndex() const;

	void setSize(uint32_t width, uint32_t height);
	uint32_t getWidth() const;
	uint32_t getHeight() const;

	// 1, 2, 4 or 8 samples; other counts are refused.
	void setMultisample(uint32_t multisample);
	uint32_t getMultisample() const;
	bool hasMultisample() const;

	// Layered rendering: the first layer and the number of layers (1: not layered).
	void setColorLayer(uint32_t layer, uint32_t layers);
	void setDepthLayer(uint32_t layer, uint32_t layers);
	uint32_t getColorLayer() const;
	uint32_t getDepthLayer() const;
	uint32_t getColorLayers() const;
	uint32_t getDepthLayers() const;
	bool hasColorLayers() const;
	bool hasDepthLayers() const;

	// A colour format must be a colour pixel format, a depth format a depth format (or Unknown).
	void setColorFormat(Format format);
	void setDepthFormat(Format format);
	Format getColorFormat() const;
	Format getDepthFormat() const;
};

} // namespace Kalvoren
