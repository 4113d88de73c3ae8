// Ray-tracing pipelines: ray-tracing shaders, a binding layout and a recursion depth.
//
// create() wants one compiled ray-generation shader, every other shader compiled and of a
// ray-tracing stage, and a recursion depth of 1 to MaxRecursionDepth.
#pragma once

#include <Kalvoren/Binding.h>

namespace Kalvoren {

class KALVOREN_API Traversal : public HandleBase {
	KALVOREN_HANDLE_CLASS(Traversal)

	static constexpr uint32_t MaxRecursionDepth = 31;

	KALVOREN_PROGRAM_HEAD(Traversal)

	// Shaders of the ray-tracing stages, in the order added.
	void addShader(Shader &shader, bool owner = false);
	Shader getRayGenShader() const;
	KALVOREN_PROGRAM_SOURCES(Shader::Type type, )

	KALVOREN_BINDING_MASKED(Traversal)

	void setRecursionDepth(uint32_t depth);
	uint32_t getRecursionDepth() const;
};

} // namespace Kalvoren
