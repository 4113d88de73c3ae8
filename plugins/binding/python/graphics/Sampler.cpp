#include "graphics/Sampler.h"

#include "values/Color.h"

namespace Kalvoren {

namespace {

using Head = GraphicsHead<Sampler>;

// A parameter's getter, shown by a method and a property, and its one-value setter.
#define KALVOREN_SAMPLER_GETTER(NAME, GETTER) constexpr auto NAME = [](Sampler &sampler) { return sampler.GETTER(); };
KALVOREN_SAMPLER_GETTER(filterOf, getFilter)
KALVOREN_SAMPLER_GETTER(anisotropyOf, getAnisotropy)
KALVOREN_SAMPLER_GETTER(wrapModeSOf, getWrapModeS)
KALVOREN_SAMPLER_GETTER(wrapModeTOf, getWrapModeT)
KALVOREN_SAMPLER_GETTER(wrapModeROf, getWrapModeR)
KALVOREN_SAMPLER_GETTER(lodMinOf, getLodMin)
KALVOREN_SAMPLER_GETTER(lodMaxOf, getLodMax)
KALVOREN_SAMPLER_GETTER(lodBiasOf, getLodBias)
KALVOREN_SAMPLER_GETTER(borderColorOf, getBorderColor)
KALVOREN_SAMPLER_GETTER(compareFuncOf, getCompareFunc)
KALVOREN_SAMPLER_GETTER(reductionModeOf, getReductionMode)
#undef KALVOREN_SAMPLER_GETTER

#define KALVOREN_SAMPLER_SETTER(NAME, LINE, FORMAT, TYPE) \
	method<listedHead<Sampler_heads, #NAME>>(overload<LINE, FORMAT>([](Sampler &sampler, TYPE value) { sampler.NAME(value); }))

constexpr initproc Sampler_init = graphicsConstructor<Sampler>();

// The literal heads of the methods that the macros below the list state.
constexpr const char *Sampler_heads[] = {
	"Sampler::setFilter", "Sampler::setAnisotropy", "Sampler::setWrapModeS", "Sampler::setWrapModeT", "Sampler::setWrapModeR",
	"Sampler::setLodMin", "Sampler::setLodMax", "Sampler::setLodBias", "Sampler::setCompareFunc", "Sampler::setReductionMode",
};

constexpr MethodDef Sampler_methods[] = {
	Head::getPlatform<"Sampler::getPlatform">(),
	Head::getPlatformName<"Sampler::getPlatformName">(),
	Head::getIndex<"Sampler::getIndex">(),
	Head::clear<"Sampler::clear">(),
	Head::isCreated<"Sampler::isCreated">(),
	method<"Sampler::create">(overload<"(void) -> bool">([](Sampler &sampler) { return sampler.create(); })),
	method<"Sampler::setParameters">(
		overload<"(const Sampler sampler) -> void", "O">([](Sampler &sampler, const Sampler &other) { sampler.setParameters(other); })),
	KALVOREN_SAMPLER_SETTER(setFilter, "(Sampler.Filter filter) -> void", "I", Sampler::Filter),
	method<"Sampler::getFilter">(overload<"(void) -> Sampler.Filter">(filterOf)),
	method<"Sampler::isPointFilter">(overload<"(void) -> bool">([](Sampler &sampler) { return sampler.isPointFilter(); })),
	KALVOREN_SAMPLER_SETTER(setAnisotropy, "(uint32_t anisotropy) -> void", "I", uint32_t),
	method<"Sampler::getAnisotropy">(overload<"(void) -> uint32_t">(anisotropyOf)),
	method<"Sampler::hasAnisotropy">(overload<"(void) -> bool">([](Sampler &sampler) { return sampler.hasAnisotropy(); })),
	method<"Sampler::setWrapMode">(
		overload<"(Sampler.WrapMode mode_s, Sampler.WrapMode mode_t, Sampler.WrapMode mode_r) -> void", "III">(
			[](Sampler &sampler, Sampler::WrapMode mode_s, Sampler::WrapMode mode_t, Sampler::WrapMode mode_r) {
				sampler.setWrapMode(mode_s, mode_t, mode_r);
			}),
		overload<"(Sampler.WrapMode mode) -> void", "I">([](Sampler &sampler, Sampler::WrapMode mode) { sampler.setWrapMode(mode); })),
	KALVOREN_SAMPLER_SETTER(setWrapModeS, "(Sampler.WrapMode mode) -> void", "I", Sampler::WrapMode),
	method<"Sampler::getWrapModeS">(overload<"(void) -> Sampler.WrapMode">(wrapModeSOf)),
	KALVOREN_SAMPLER_SETTER(setWrapModeT, "(Sampler.WrapMode mode) -> void", "I", Sampler::WrapMode),
	method<"Sampler::getWrapModeT">(overload<"(void) -> Sampler.WrapMode">(wrapModeTOf)),
	KALVOREN_SAMPLER_SETTER(setWrapModeR, "(Sampler.WrapMode mode) -> void", "I", Sampler::WrapMode),
	method<"Sampler::getWrapModeR">(overload<"(void) -> Sampler.WrapMode">(wrapModeROf)),
	method<"Sampler::setLod">(overload<"(float32_t min, float32_t max, float32_t bias) -> void", "fff">(
		[](Sampler &sampler, float32_t min, float32_t max, float32_t bias) { sampler.setLod(min, max, bias); })),
	KALVOREN_SAMPLER_SETTER(setLodMin, "(float32_t min) -> void", "f", float32_t),
	method<"Sampler::getLodMin">(overload<"(void) -> float32_t">(lodMinOf)),
	KALVOREN_SAMPLER_SETTER(setLodMax, "(float32_t max) -> void", "f", float32_t),
	method<"Sampler::getLodMax">(overload<"(void) -> float32_t">(lodMaxOf)),
	KALVOREN_SAMPLER_SETTER(setLodBias, "(float32_t bias) -> void", "f", float32_t),
	method<"Sampler::getLodBias">(overload<"(void) -> float32_t">(lodBiasOf)),
	method<"Sampler::setBorderColor">(
		overload<"(float32_t r, float32_t g, float32_t b, float32_t a) -> void", "ffff">(
			[](Sampler &sampler, float32_t r, float32_t g, float32_t b, float32_t a) { sampler.setBorderColor(r, g, b, a); }),
		overload<"(const Color color) -> void", "O">([](Sampler &sampler, const Color &color) { sampler.setBorderColor(color); })),
	method<"Sampler::getBorderColor">(overload<"(void) -> Color">(borderColorOf)),
	KALVOREN_SAMPLER_SETTER(setCompareFunc, "(Sampler.CompareFunc func) -> void", "I", Sampler::CompareFunc),
	method<"Sampler::getCompareFunc">(overload<"(void) -> Sampler.CompareFunc">(compareFuncOf)),
	KALVOREN_SAMPLER_SETTER(setReductionMode, "(Sampler.ReductionMode mode) -> void", "I", Sampler::ReductionMode),
	method<"Sampler::getReductionMode">(overload<"(void) -> Sampler.ReductionMode">(reductionModeOf)),
};

#undef KALVOREN_SAMPLER_SETTER

constexpr PyGetSetDef Sampler_getsets[] = {
	Head::platform(),
	Head::platform_name(),
	Head::index(),
	property<"filter">(filterOf),
	property<"anisotropy">(anisotropyOf),
	property<"wrap_mode_s">(wrapModeSOf),
	property<"wrap_mode_t">(wrapModeTOf),
	property<"wrap_mode_r">(wrapModeROf),
	property<"lod_min">(lodMinOf),
	property<"lod_max">(lodMaxOf),
	property<"lod_bias">(lodBiasOf),
	property<"border_color">(borderColorOf),
	property<"compare_func">(compareFuncOf),
	property<"reduction_mode">(reductionModeOf),
};

const Constant Sampler_constants[] = {
	{"FilterPoint", Sampler::FilterPoint},
	{"FilterLinear", Sampler::FilterLinear},
	{"FilterBipoint", Sampler::FilterBipoint},
	{"FilterBilinear", Sampler::FilterBilinear},
	{"FilterTrilinear", Sampler::FilterTrilinear},
	{"NumFilters", Sampler::NumFilters},
	{"MinAnisotropy", Sampler::MinAnisotropy},
	{"MaxAnisotropy", Sampler::MaxAnisotropy},
	{"WrapModeClamp", Sampler::WrapModeClamp},
	{"WrapModeRepeat", Sampler::WrapModeRepeat},
	{"WrapModeMirror", Sampler::WrapModeMirror},
	{"WrapModeBorder", Sampler::WrapModeBorder},
	{"NumWrapModes", Sampler::NumWrapModes},
	{"CompareFuncNone", Sampler::CompareFuncNone},
	{"CompareFuncEqual", Sampler::CompareFuncEqual},
	{"CompareFuncLess", Sampler::CompareFuncLess},
	{"CompareFuncGreater", Sampler::CompareFuncGreater},
	{"CompareFuncNotEqual", Sampler::CompareFuncNotEqual},
	{"CompareFuncLessEqual", Sampler::CompareFuncLessEqual},
	{"CompareFuncGreaterEqual", Sampler::CompareFuncGreaterEqual},
	{"NumCompareFunctions", Sampler::NumCompareFunctions},
	{"ReductionModeAverage", Sampler::ReductionModeAverage},
	{"ReductionModeMin", Sampler::ReductionModeMin},
	{"ReductionModeMax", Sampler::ReductionModeMax},
	{"NumReductionModes", Sampler::NumReductionModes},
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(Sampler, {.init = Sampler_init, .methods = Sampler_methods, .getsets = Sampler_getsets, .constants = Sampler_constants})
