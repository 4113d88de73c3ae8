// Render targets: colour and depth attachments, their operations and clear values.
//
// A target made for a surface or window takes its size and formats from the surface; one made
// empty takes them from its attachments. Colour target indices run below MaxTargets; a slice
// past its texture's faces, layers or mipmaps, or an unknown operation, is refused with a log
// line. begin() fails on a target with nothing to draw into; swap() refuses a surface other than
// the one the target was made for.
#pragma once

#include <Kalvoren/Query.h>
#include <Kalvoren/Surface.h>
#include <Kalvoren/Texture.h>
#include <Kalvoren/math/Color.h>

namespace Kalvoren {

class KALVOREN_API Target : public HandleBase {
	KALVOREN_HANDLE_CLASS(Target)

	enum Operation : uint32_t {
		BeginLoad = 1u << 0,
		BeginClear = 1u << 1,
		BeginDiscard = 1u << 2,
		BeginMask = BeginLoad | BeginClear | BeginDiscard,
		EndStore = 1u << 3,
		EndResolve = 1u << 4,
		EndDiscard = 1u << 5,
		EndMask = EndStore | EndResolve | EndDiscard,
		OpNone = 0,
		OpLoad = BeginLoad,
		OpLoadStore = BeginLoad | EndStore,
		OpClearStore = BeginClear | EndStore,
		OpClearDiscard = BeginClear | EndDiscard,
		OpDefault = OpClearStore,
	};

	static constexpr uint32_t MaxTargets = 8;

	Platform getPlatform() const;
	uint32_t getIndex() const;

	// A pass: begin with an optional fence to signal, end, and for a surface target swap.
	bool begin(Fence &fence);
	bool begin();
	void end(Fence &fence);
	void end();
	void swap(Surface &surface);
	// Inside a pass.
	bool isEnabled() const;

	Format getColorFormat(uint32_t index = 0) const;
	Format getDepthFormat() const;
	uint32_t getMultisample() const;
	bool hasMultisample() const;
	bool isFlipped() const;
	bool isAtomic() const;
	uint32_t getWidth() const;
	uint32_t getHeight() const;
	uint32_t getDepth() const;
	uint32_t getFaces() const;
	uint32_t getLayers() const;
	uint32_t getMipmaps() const;

	void setClearColor(uint32_t index, float32_t r, float32_t g, float32_t b, float32_t a);
	void setClearColor(float32_t r, float32_t g, float32_t b, float32_t a);
	void setClearColor(uint32_t index, const Color &color);
	void setClearColor(const Color &color);
	void setColorTexture(uint32_t index, Texture &texture, Operation op = OpDefault, const Slice &slice = Slice());
	void setColorTexture(Texture &texture, Operation op = OpDefault, const Slice &slice = Slice());
	void setColorResolve(uint32_t index, Texture &texture, const Slice &slice = Slice());
	void setColorResolve(Texture &texture, const Slice &slice = Slice());
	uint32_t getNumTargets() const;
	Color getClearColor(uint32_t index = 0) const;
	Operation getColorOp(uint32_t index = 0) const;
	// An empty handle where nothing is attached.
	Texture getColorTexture(uint32_t index) const;
	Texture getColorResolve(uint32_t index) const;
	Slice getColorTextureSlice(uint32_t index) const;
	Slice getColorResolveSlice(uint32_t index) const;

	void setClearDepth(float32_t depth, uint32_t stencil = 0);
	void setDepthTexture(Texture &texture, Operation op = OpDefault, const Slice &slice = Slice());
	void setDepthResolve(Texture &texture, const Slice &slice = Slice());
	float32_t getClearDepth() const;
	uint32_t getClearStencil() const;
	Operation getDepthOp() const;
	Texture getDepthTexture() const;
	Texture getDepthResolve() const;
	Slice getDepthTextureSlice() const;
	Slice getDepthResolveSlice() const;
};

inline Target::Operation operator|(Target::Operation a, Target::Operation b) { return Target::Operation(uint32_t(a) | uint32_t(b)); }

} // namespace Kalvoren
