// A separable filter from one texture into another, in a horizontal or a vertical pass, with the
// weights of each pass given or generated (Gaussian, Sobel and box), and replaceable source text of
// the filter's input and output stages; recorded into a Compute. A pass of size taps needs weights
// of size taps for its mode.
#pragma once

#include <Kalvoren/Array.h>
#include <Kalvoren/Format.h>
#include <Kalvoren/String.h>
#include <Kalvoren/Algorithm.h>
#include <Kalvoren/math/Records.h>
#include <Kalvoren/math/Vector.h>

namespace Kalvoren {

class KALVOREN_API SeparableFilter : public HandleBase {
	KALVOREN_HANDLE_CLASS(SeparableFilter)

	enum Mode : uint32_t {
		ModeHorizontal = 0,
		ModeVertical,
		NumModes,
	};

	enum Flags : uint32_t {
		FlagNone = 0,
		FlagRepeat = 1u << 0,
		FlagZero = 1u << 1,
		DefaultFlags = FlagNone,
	};

	// The most taps of a pass.
	static constexpr uint32_t MaxSize = 255;

	void clear();
	// Created for the format with passes of at least size taps.
	bool isCreated(Format format, uint32_t size) const;

	// The stage texts a created filter was built with; a mode past the enumeration is refused.
	void setInputSource(Mode mode, const char *src);
	String getInputSource(Mode mode) const;
	void setOutputSource(Mode mode, const char *src);
	String getOutputSource(Mode mode) const;

	// size: the most taps of a pass (1 to MaxSize).
	bool create(const Device &device, Format format, uint32_t size, Flags flags = DefaultFlags);

	// normalize divides the weights by their sum (each component by its own).
	void setWeights(Mode mode, const Array<Vector4f> &weights, bool normalize = false);
	void setWeights(Mode mode, const Array<float32_t> &weights, bool normalize = false);
	// Both passes, size taps each.
	void setGaussianWeights(uint32_t size, const Vector4f &sigma);
	void setGaussianWeights(uint32_t size, float32_t sigma);
	void setSobelXWeights(uint32_t size);
	void setSobelYWeights(uint32_t size);
	void setBoxWeights(uint32_t size);

	// values: the constant a shader of the input and output stages may read.
	bool dispatch(Compute &compute, Mode mode, uint32_t size, Texture &dest, Texture &src, const Slice &dest_slice, const Slice &src_slice,
		const Vector4f &values = Vector4f::zero) const;
	bool dispatch(Compute &compute, Mode mode, uint32_t size, Texture &dest, Texture &src, const Slice &src_slice, const Vector4f &values = Vector4f::zero) const;
	bool dispatch(Compute &compute, Mode mode, uint32_t size, Texture &dest, Texture &src, const Vector4f &values = Vector4f::zero) const;
};

} // namespace Kalvoren
