// The Fourier transform of textures, forward and backward, complex to complex, real to complex and
// complex to real, recorded into a Compute. The modes differ in channels (R, RG, RGB), float width
// and layout (interleaved, complex, planar).
#pragma once

#include <Kalvoren/Algorithm.h>
#include <Kalvoren/math/Records.h>

namespace Kalvoren {

class KALVOREN_API FourierTransform : public HandleBase {
	KALVOREN_HANDLE_CLASS(FourierTransform)

	enum Mode : uint32_t {
		ModeRf16i = 0,
		ModeRf32i,
		ModeRGf16i,
		ModeRGf32i,
		ModeRGBf16c,
		ModeRGBf21c,
		ModeRGBf16p,
		ModeRGBf32p,
		NumModes,
	};

	enum Flags : uint32_t {
		FlagNone = 0,
		FlagRf16i = 1u << ModeRf16i,
		FlagRf32i = 1u << ModeRf32i,
		FlagRGf16i = 1u << ModeRGf16i,
		FlagRGf32i = 1u << ModeRGf32i,
		FlagRGBf16c = 1u << ModeRGBf16c,
		FlagRGBf21c = 1u << ModeRGBf21c,
		FlagRGBf16p = 1u << ModeRGBf16p,
		FlagRGBf32p = 1u << ModeRGBf32p,
		FlagsInterleaved = FlagRf16i | FlagRf32i | FlagRGf16i | FlagRGf32i,
		FlagsComplex = FlagRGBf16c | FlagRGBf21c,
		FlagsPlanar = FlagRGBf16p | FlagRGBf32p,
		FlagsAll = FlagsInterleaved | FlagsComplex | FlagsPlanar,
	};

	enum Operation : uint32_t {
		ForwardCtoC = 0,
		BackwardCtoC,
		ForwardRtoC,
		BackwardCtoR,
		NumOperations,
	};

	void clear();
	bool isCreated(Mode mode) const;
	bool isCreated(Flags flags) const;

	uint32_t getMaxWidth() const;
	uint32_t getMaxHeight() const;

	// width and height: the largest source the transform takes, up to the device's 2D texture size.
	bool create(const Device &device, Mode mode, uint32_t width, uint32_t height, Async *async = nullptr);
	bool create(const Device &device, Flags flags, uint32_t width, uint32_t height, Async *async = nullptr);

	bool dispatch(Compute &compute, Mode mode, Operation op, Texture &dest, Texture &src, const Slice &dest_slice, const Slice &src_slice) const;
	bool dispatch(Compute &compute, Mode mode, Operation op, Texture &dest, Texture &src, const Slice &src_slice) const;
	bool dispatch(Compute &compute, Mode mode, Operation op, Texture &dest, Texture &src) const;
};

inline FourierTransform::Flags operator|(FourierTransform::Flags a, FourierTransform::Flags b) {
	return FourierTransform::Flags(uint32_t(a) | uint32_t(b));
}

} // namespace Kalvoren
