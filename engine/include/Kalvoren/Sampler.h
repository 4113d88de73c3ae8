// Texture samplers: one set of sampling parameters.
//
// Setters take values inside their enumeration (others are refused and logged) and hold the
// anisotropy to MinAnisotropy .. MaxAnisotropy; every accepted value reads back unchanged.
#pragma once

#include <Kalvoren/HandleClass.h>
#include <Kalvoren/Platform.h>
#include <Kalvoren/math/Color.h>

namespace Kalvoren {

class KALVOREN_API Sampler : public HandleBase {
	KALVOREN_HANDLE_CLASS(Sampler)

	enum Filter : uint32_t {
		FilterPoint = 0,
		FilterLinear,
		FilterBipoint,
		FilterBilinear,
		FilterTrilinear,
		NumFilters,
	};

	enum WrapMode : uint32_t {
		WrapModeClamp = 0,
		WrapModeRepeat,
		WrapModeMirror,
		WrapModeBorder,
		NumWrapModes,
	};

	enum CompareFunc : uint32_t {
		CompareFuncNone = 0,
		CompareFuncEqual,
		CompareFuncLess,
		CompareFuncGreater,
		CompareFuncNotEqual,
		CompareFuncLessEqual,
		CompareFuncGreaterEqual,
		NumCompareFunctions,
	};

	enum ReductionMode : uint32_t {
		ReductionModeAverage = 0,
		ReductionModeMin,
		ReductionModeMax,
		NumReductionModes,
	};

	enum : uint32_t {
		MinAnisotropy = 1,
		MaxAnisotropy = 16,
	};

	Platform getPlatform() const;
	uint32_t getIndex() const;

	// Back to the default parameters, not created.
	void clear();
	bool isCreated() const;
	bool create();

	// Copies every parameter of the other sampler.
	void setParameters(const Sampler &sampler);

	void setFilter(Filter filter);
	Filter getFilter() const;
	// Point or bipoint filtering.
	bool isPointFilter() const;

	void setAnisotropy(uint32_t anisotropy);
	uint32_t getAnisotropy() const;
	bool hasAnisotropy() const;

	void setWrapMode(WrapMode mode_s, WrapMode mode_t, WrapMode mode_r);
	void setWrapMode(WrapMode mode);
	void setWrapModeS(WrapMode mode);
	void setWrapModeT(WrapMode mode);
	void setWrapModeR(WrapMode mode);
	WrapMode getWrapModeS() const;
	WrapMode getWrapModeT() const;
	WrapMode getWrapModeR() const;

	void setLod(float32_t min, float32_t max, float32_t bias);
	void setLodMin(float32_t min);
	void setLodMax(float32_t max);
	void setLodBias(float32_t bias);
	float32_t getLodMin() const;
	float32_t getLodMax() const;
	float32_t getLodBias() const;

	void setBorderColor(float32_t r, float32_t g, float32_t b, float32_t a);
	void setBorderColor(const Color &color);
	Color getBorderColor() const;

	void setCompareFunc(CompareFunc func);
	CompareFunc getCompareFunc() const;

	void setReductionMode(ReductionMode mode);
	ReductionMode getReductionMode() const;
};

} // namespace Kalvoren
