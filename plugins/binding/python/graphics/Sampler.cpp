/*
 * Exposes texture samplers to Python as a handle type whose parameters are set by methods and read
 * back by methods or attributes. Setters that take a single value come from one macro, while those
 * with several values or several forms are written out. Each call goes directly to the engine's
 * sampler and the binding keeps no copy of a parameter, so a getter reports what the engine object
 * holds. The define on the last line ties the constructor, the member list and the constants
 * together.
 */
#include "graphics/Sampler.h"

#include "values/Color.h"

namespace Kalvoren {

namespace {

using Head = GraphicsHead<Sampler>;

// A parameter's one-value setter.
#define KALVOREN_SAMPLER_SETTER(NAME, LINE, FORMAT, TYPE) \
	method<listedHead<Sampler_heads, #NAME>>(overload<LINE, FORMAT>([](Sampler &sampler, TYPE value) { sampler.NAME(value); }))

// Stands outside the member list because construction is a slot of the type and not a named
// method; the define at the end receives it as .init.
constexpr initproc Sampler_init = graphicsConstructor<Sampler>();

// The literal heads of the methods that the macros below the list state.
constexpr const char *Sampler_heads[] = {
	"Sampler::setFilter", "Sampler::setAnisotropy", "Sampler::setWrapModeS", "Sampler::setWrapModeT", "Sampler::setWrapModeR",
	"Sampler::setLodMin", "Sampler::setLodMax", "Sampler::setLodBias", "Sampler::setCompareFunc", "Sampler::setReductionMode",
};

// In the setter macro NAME serves twice, as text to find the head and as the engine method to
// call: the setLodMin line finds "Sampler::setLodMin", reads one float and calls
// sampler.setLodMin(value). FORMAT and TYPE have to agree, "I" for the enumerations and uint32_t,
// "f" for float32_t. The accessor lines are given only a getter, so changing a parameter goes
// through its set method. A new macro line also needs its name in Sampler_heads.
constexpr auto Sampler_members = classMembers(
	Head::platform(),
	Head::platform_name(),
	Head::index(),
	Head::clear<"Sampler::clear">(),
	Head::isCreated<"Sampler::isCreated">(),
	method<"Sampler::create">(overload<"(void) -> bool">([](Sampler &sampler) { return sampler.create(); })),
	method<"Sampler::setParameters">(
		overload<"(const Sampler sampler) -> void", "O">([](Sampler &sampler, const Sampler &other) { sampler.setParameters(other); })),
	KALVOREN_SAMPLER_SETTER(setFilter, "(Sampler.Filter filter) -> void", "I", Sampler::Filter),
	accessor<"getFilter", "(void) -> Sampler.Filter", "filter">(memberCall<&Sampler::getFilter>),
	method<"Sampler::isPointFilter">(overload<"(void) -> bool">([](Sampler &sampler) { return sampler.isPointFilter(); })),
	KALVOREN_SAMPLER_SETTER(setAnisotropy, "(uint32_t anisotropy) -> void", "I", uint32_t),
	accessor<"getAnisotropy", "(void) -> uint32_t", "anisotropy">(memberCall<&Sampler::getAnisotropy>),
	method<"Sampler::hasAnisotropy">(overload<"(void) -> bool">([](Sampler &sampler) { return sampler.hasAnisotropy(); })),
	method<"Sampler::setWrapMode">(
		overload<"(Sampler.WrapMode mode_s, Sampler.WrapMode mode_t, Sampler.WrapMode mode_r) -> void", "III">(
			[](Sampler &sampler, Sampler::WrapMode mode_s, Sampler::WrapMode mode_t, Sampler::WrapMode mode_r) {
				// The order is s, t, r, as in the signature line. The three-value form needs all
				// three modes and the other exactly one, so a call with two modes fits neither.
				// setBorderColor is split in the same way, by four floats or one Color.
				sampler.setWrapMode(mode_s, mode_t, mode_r);
			}),
		overload<"(Sampler.WrapMode mode) -> void", "I">([](Sampler &sampler, Sampler::WrapMode mode) { sampler.setWrapMode(mode); })),
	KALVOREN_SAMPLER_SETTER(setWrapModeS, "(Sampler.WrapMode mode) -> void", "I", Sampler::WrapMode),
	accessor<"getWrapModeS", "(void) -> Sampler.WrapMode", "wrap_mode_s">(memberCall<&Sampler::getWrapModeS>),
	KALVOREN_SAMPLER_SETTER(setWrapModeT, "(Sampler.WrapMode mode) -> void", "I", Sampler::WrapMode),
	accessor<"getWrapModeT", "(void) -> Sampler.WrapMode", "wrap_mode_t">(memberCall<&Sampler::getWrapModeT>),
	KALVOREN_SAMPLER_SETTER(setWrapModeR, "(Sampler.WrapMode mode) -> void", "I", Sampler::WrapMode),
	accessor<"getWrapModeR", "(void) -> Sampler.WrapMode", "wrap_mode_r">(memberCall<&Sampler::getWrapModeR>),
	method<"Sampler::setLod">(overload<"(float32_t min, float32_t max, float32_t bias) -> void", "fff">(
		[](Sampler &sampler, float32_t min, float32_t max, float32_t bias) { sampler.setLod(min, max, bias); })),
	KALVOREN_SAMPLER_SETTER(setLodMin, "(float32_t min) -> void", "f", float32_t),
	accessor<"getLodMin", "(void) -> float32_t", "lod_min">(memberCall<&Sampler::getLodMin>),
	KALVOREN_SAMPLER_SETTER(setLodMax, "(float32_t max) -> void", "f", float32_t),
	accessor<"getLodMax", "(void) -> float32_t", "lod_max">(memberCall<&Sampler::getLodMax>),
	KALVOREN_SAMPLER_SETTER(setLodBias, "(float32_t bias) -> void", "f", float32_t),
	accessor<"getLodBias", "(void) -> float32_t", "lod_bias">(memberCall<&Sampler::getLodBias>),
	method<"Sampler::setBorderColor">(
		overload<"(float32_t r, float32_t g, float32_t b, float32_t a) -> void", "ffff">(
			[](Sampler &sampler, float32_t r, float32_t g, float32_t b, float32_t a) { sampler.setBorderColor(r, g, b, a); }),
		overload<"(const Color color) -> void", "O">([](Sampler &sampler, const Color &color) { sampler.setBorderColor(color); })),
	accessor<"getBorderColor", "(void) -> Color", "border_color">(memberCall<&Sampler::getBorderColor>),
	KALVOREN_SAMPLER_SETTER(setCompareFunc, "(Sampler.CompareFunc func) -> void", "I", Sampler::CompareFunc),
	accessor<"getCompareFunc", "(void) -> Sampler.CompareFunc", "compare_func">(memberCall<&Sampler::getCompareFunc>),
	KALVOREN_SAMPLER_SETTER(setReductionMode, "(Sampler.ReductionMode mode) -> void", "I", Sampler::ReductionMode),
	accessor<"getReductionMode", "(void) -> Sampler.ReductionMode", "reduction_mode">(memberCall<&Sampler::getReductionMode>));

#undef KALVOREN_SAMPLER_SETTER

// The enumerators are stated under their engine names without the Sampler prefix, and their values
// come from the engine header, so a renumbering there needs no edit here. A new enumerator,
// however, stays unknown to scripts until it gets a line. MinAnisotropy and MaxAnisotropy are
// offered for scripts to consult; setAnisotropy passes on the value it reads without comparing it
// to them.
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

// Methods and attributes are two tables taken from the one Sampler_members object, so an accessor
// line needs no second entry elsewhere. The initializers must stay in the order in which the
// struct declares its fields.
KALVOREN_HANDLE_DEFINE(Sampler, {.init = Sampler_init, .methods = Sampler_members.methods, .getsets = Sampler_members.getsets, .constants = Sampler_constants})
