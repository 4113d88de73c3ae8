// Compute kernels: one compute shader, a binding layout and a group size.
//
// create() wants a compiled compute shader and a group size of at least 1 in each dimension.
#pragma once

#include <Kalvoren/Binding.h>

namespace Kalvoren {

class KALVOREN_API Kernel : public HandleBase {
	KALVOREN_HANDLE_CLASS(Kernel)

	KALVOREN_PROGRAM_HEAD(Kernel)

	// The compute stage; a shader of another stage is refused.
	void setShader(Shader &shader, bool owner = false);
	Shader getComputeShader() const;
	KALVOREN_PROGRAM_SOURCES()

	KALVOREN_BINDING_KERNEL(Kernel)

	void setGroupSize(uint32_t width, uint32_t height = 1, uint32_t depth = 1);
	uint32_t getGroupSizeX() const;
	uint32_t getGroupSizeY() const;
	uint32_t getGroupSizeZ() const;
};

} // namespace Kalvoren
