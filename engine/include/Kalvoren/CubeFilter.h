// The spherical harmonics filter between a texture, in cube or panorama form, and a buffer of
// harmonics (one Vector4f each), recorded into a Compute. The harmonics of an order n are
// (n + 1) squared; a cube texture is ModeCube, a 2D texture ModePanorama.
#pragma once

#include <Kalvoren/Algorithm.h>
#include <Kalvoren/math/Records.h>

namespace Kalvoren {

class KALVOREN_API CubeFilter : public HandleBase {
	KALVOREN_HANDLE_CLASS(CubeFilter)

	enum Mode : uint32_t {
		ModeCube = 0,
		ModePanorama,
		NumModes,
	};

	enum Flags : uint32_t {
		FlagNone = 0,
		FlagCube = 1u << ModeCube,
		FlagPanorama = 1u << ModePanorama,
		FlagsAll = FlagCube | FlagPanorama,
	};

	static constexpr uint32_t MaxOrder = 64;

	void clear();
	bool isCreated(Mode mode) const;

	uint32_t getGroupSize() const;
	uint32_t getMaxOrder() const;
	uint32_t getMaxSize() const;
	uint32_t getHarmonics() const;

	// order: up to MaxOrder; size: the largest texture width the filter takes.
	bool create(const Device &device, Mode mode, uint32_t order = 3, uint32_t size = 1024, uint32_t groups = 256);
	bool create(const Device &device, Flags flags, uint32_t order = 3, uint32_t size = 1024, uint32_t groups = 256);

	// The first argument is the destination: the harmonics of the texture into the buffer at the
	// byte offset, or the texture rebuilt from the harmonics in the buffer.
	bool dispatch(Compute &compute, Buffer &buffer, uint32_t offset, Texture &texture, const Slice &slice) const;
	bool dispatch(Compute &compute, Texture &texture, const Slice &slice, Buffer &buffer, uint32_t offset) const;
	bool dispatch(Compute &compute, Buffer &buffer, uint32_t offset, Texture &texture) const;
	bool dispatch(Compute &compute, Texture &texture, Buffer &buffer, uint32_t offset) const;
};

} // namespace Kalvoren
