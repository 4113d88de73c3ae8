// The fused multi-device classes: one object over an ordered list of objects of its kind, one per
// device, with a 32-bit mask (every bit set on a new object). Every fused class has the members
// of a per-API class (Backend.h) and:
//
//	FUBuffer(const Array<Buffer> &buffers, bool owner);	// a new object over the members
//	void setMask(uint32_t mask);
//	uint32_t getMask() const;
//	uint32_t getNumBuffers() const;
//	Buffer getBuffer(uint32_t index);			// an empty handle past the members
//
// and alike for its kind. The members are copies of the given handles, so the fused object holds a
// count of each; an owner fused object also destroys its members when it is released.
#pragma once

#include <Kalvoren/Backend.h>

#define KALVOREN_FUSED_CLASS(KIND, KINDS) \
	namespace Kalvoren { \
	class KALVOREN_API FU##KIND : public Fused<KIND> { \
		KALVOREN_BACKEND_CLASS(FU##KIND, KIND) \
		FU##KIND(const Array<KIND> &members, bool owner) : Fused(members, owner, "FU" #KIND) {} \
		uint32_t getNum##KINDS() const { return getNumMembers(); } \
		KIND get##KIND(uint32_t index) { return getMember(index); } \
		const KIND get##KIND(uint32_t index) const { return getMember(index); } \
	}; \
	}

KALVOREN_FUSED_CLASS(Buffer, Buffers)
KALVOREN_FUSED_CLASS(Command, Commands)
KALVOREN_FUSED_CLASS(Compute, Computes)
KALVOREN_FUSED_CLASS(Device, Devices)
KALVOREN_FUSED_CLASS(Fence, Fences)
KALVOREN_FUSED_CLASS(Kernel, Kernels)
KALVOREN_FUSED_CLASS(Pipeline, Pipelines)
KALVOREN_FUSED_CLASS(Query, Queries)
KALVOREN_FUSED_CLASS(Sampler, Samplers)
KALVOREN_FUSED_CLASS(Shader, Shaders)
KALVOREN_FUSED_CLASS(Target, Targets)
KALVOREN_FUSED_CLASS(Texture, Textures)
KALVOREN_FUSED_CLASS(Tracing, Tracings)
KALVOREN_FUSED_CLASS(Traversal, Traversals)

#undef KALVOREN_FUSED_CLASS
