/*
 * Reads and writes the filtering, wrapping, LOD, border and comparison state of a sampler handle,
 * held in a SamplerObject that is looked up through GraphicsAccess on every call. When the lookup
 * gives null, setters do nothing and getters return zero or a default. Setters only store into
 * that object and do not depend on create() having run. Enumerated values out of range are
 * reported and dropped, while anisotropy is clamped into range instead.
 */
#include "source/graphics/Objects.h"

namespace Kalvoren {

KALVOREN_HANDLE_DEFINE(Sampler, SamplerObject)
KALVOREN_HANDLE_HEAD(Sampler, SamplerObject)

void Sampler::clear() {
	if(SamplerObject *object = GraphicsAccess::get<SamplerObject>(*this)) object->reset();
}

bool Sampler::isCreated() const {
	const SamplerObject *object = GraphicsAccess::get<SamplerObject>(*this);
	return object != nullptr && object->created;
}

// Fails only when the handle has no object. A platform that is already set is kept, so calling it
// again just returns true.
bool Sampler::create() {
	SamplerObject *object = GraphicsAccess::get<SamplerObject>(*this);
	if(object == nullptr) return false;
	if(object->platform == PlatformUnknown) object->platform = StandInPlatform;
	object->created = true;
	return true;
}

// Copies sampling parameters only: the platform and the created flag of the destination stay as
// they were, so it still needs its own create().
void Sampler::setParameters(const Sampler &sampler) {
	SamplerObject *object = GraphicsAccess::get<SamplerObject>(*this);
	const SamplerObject *other = GraphicsAccess::get<SamplerObject>(sampler);
	// Comparing objects rather than handles also catches two handles that share one object.
	if(object == nullptr || other == nullptr || object == other) return;
	object->filter = other->filter;
	object->anisotropy = other->anisotropy;
	for(uint32_t i = 0; i < 3; i++) object->wrap[i] = other->wrap[i];
	object->lod_min = other->lod_min;
	object->lod_max = other->lod_max;
	object->lod_bias = other->lod_bias;
	object->border = other->border;
	object->compare = other->compare;
	object->reduction = other->reduction;
}

// A setter of one enumerated parameter: values past the enumeration are refused.
#define KALVOREN_SAMPLER_ENUM(SET, GET, TYPE, FIELD, COUNT) \
	void Sampler::SET(TYPE value) { \
		SamplerObject *object = GraphicsAccess::get<SamplerObject>(*this); \
		if(object == nullptr) return; \
		if(value >= COUNT) { \
			graphicsError("Sampler::" #SET "(): invalid value %u", static_cast<uint32_t>(value)); \
			return; \
		} \
		object->FIELD = value; \
	} \
	Sampler::TYPE Sampler::GET() const { \
		const SamplerObject *object = GraphicsAccess::get<SamplerObject>(*this); \
		return object != nullptr ? object->FIELD : TYPE(0); \
	}
// COUNT is one past the last accepted value, so setWrapModeS(NumWrapModes) reports an error and
// wrap[0] keeps its mode. A getter without an object returns value 0, which looks the same as a
// stored 0.
KALVOREN_SAMPLER_ENUM(setFilter, getFilter, Filter, filter, NumFilters)
KALVOREN_SAMPLER_ENUM(setWrapModeS, getWrapModeS, WrapMode, wrap[0], NumWrapModes)
KALVOREN_SAMPLER_ENUM(setWrapModeT, getWrapModeT, WrapMode, wrap[1], NumWrapModes)
KALVOREN_SAMPLER_ENUM(setWrapModeR, getWrapModeR, WrapMode, wrap[2], NumWrapModes)
KALVOREN_SAMPLER_ENUM(setCompareFunc, getCompareFunc, CompareFunc, compare, NumCompareFunctions)
KALVOREN_SAMPLER_ENUM(setReductionMode, getReductionMode, ReductionMode, reduction, NumReductionModes)
#undef KALVOREN_SAMPLER_ENUM

bool Sampler::isPointFilter() const {
	Filter filter = getFilter();
	// The validity test is needed because getFilter() returns value 0 for an empty handle, which
	// the comparison alone could take for a real filter.
	return isValidPtr() && (filter == FilterPoint || filter == FilterBipoint);
}

void Sampler::setAnisotropy(uint32_t anisotropy) {
	if(SamplerObject *object = GraphicsAccess::get<SamplerObject>(*this)) {
		// Zero is raised to MinAnisotropy and anything above MaxAnisotropy is lowered to it,
		// silently. The casts give both arguments the single type std::min and std::max deduce.
		object->anisotropy = std::min(std::max(anisotropy, uint32_t(MinAnisotropy)), uint32_t(MaxAnisotropy));
	}
}

uint32_t Sampler::getAnisotropy() const {
	const SamplerObject *object = GraphicsAccess::get<SamplerObject>(*this);
	return object != nullptr ? object->anisotropy : 0;
}

// The comparison is strict, so a sampler set to exactly MinAnisotropy counts as having none.
bool Sampler::hasAnisotropy() const { return getAnisotropy() > MinAnisotropy; }

namespace {

// Both setWrapMode forms: all three modes or none.
void setWrapModes(Sampler &sampler, Sampler::WrapMode mode_s, Sampler::WrapMode mode_t, Sampler::WrapMode mode_r) {
	SamplerObject *object = GraphicsAccess::get<SamplerObject>(sampler);
	if(object == nullptr) return;
	// Checking everything before the first write means a valid mode_s with a bad mode_t leaves
	// wrap[0] untouched too.
	if(mode_s >= Sampler::NumWrapModes || mode_t >= Sampler::NumWrapModes || mode_r >= Sampler::NumWrapModes) {
		graphicsError("Sampler::setWrapMode(): invalid modes %u %u %u", uint32_t(mode_s), uint32_t(mode_t), uint32_t(mode_r));
		return;
	}
	object->wrap[0] = mode_s;
	object->wrap[1] = mode_t;
	object->wrap[2] = mode_r;
}

} // namespace

void Sampler::setWrapMode(WrapMode mode_s, WrapMode mode_t, WrapMode mode_r) {
	// Recorded ahead of validation, so the journal also holds calls that are then refused.
	Journal::record("Sampler::setWrapMode(%u, %u, %u)", uint32_t(mode_s), uint32_t(mode_t), uint32_t(mode_r));
	setWrapModes(*this, mode_s, mode_t, mode_r);
}

void Sampler::setWrapMode(WrapMode mode) {
	Journal::record("Sampler::setWrapMode(%u)", uint32_t(mode));
	// Goes to the shared helper rather than the three-mode overload, which would record the call a
	// second time.
	setWrapModes(*this, mode, mode, mode);
}

// Stores the three values exactly as passed; the single setters below write the same fields one at
// a time.
void Sampler::setLod(float32_t min, float32_t max, float32_t bias) {
	if(SamplerObject *object = GraphicsAccess::get<SamplerObject>(*this)) {
		object->lod_min = min;
		object->lod_max = max;
		object->lod_bias = bias;
	}
}

#define KALVOREN_SAMPLER_FLOAT(SET, GET, FIELD) \
	void Sampler::SET(float32_t value) { \
		if(SamplerObject *object = GraphicsAccess::get<SamplerObject>(*this)) object->FIELD = value; \
	} \
	float32_t Sampler::GET() const { \
		const SamplerObject *object = GraphicsAccess::get<SamplerObject>(*this); \
		return object != nullptr ? object->FIELD : 0.0f; \
	}
KALVOREN_SAMPLER_FLOAT(setLodMin, getLodMin, lod_min)
KALVOREN_SAMPLER_FLOAT(setLodMax, getLodMax, lod_max)
KALVOREN_SAMPLER_FLOAT(setLodBias, getLodBias, lod_bias)
#undef KALVOREN_SAMPLER_FLOAT

void Sampler::setBorderColor(float32_t r, float32_t g, float32_t b, float32_t a) {
	Journal::record("Sampler::setBorderColor(%g, %g, %g, %g)", r, g, b, a);
	if(SamplerObject *object = GraphicsAccess::get<SamplerObject>(*this)) object->border = Color(r, g, b, a);
}

void Sampler::setBorderColor(const Color &color) {
	// The text differs from the four-float overload, so the journal shows which form was called.
	Journal::record("Sampler::setBorderColor(Color(%g %g %g %g))", color.r, color.g, color.b, color.a);
	if(SamplerObject *object = GraphicsAccess::get<SamplerObject>(*this)) object->border = color;
}

Color Sampler::getBorderColor() const {
	const SamplerObject *object = GraphicsAccess::get<SamplerObject>(*this);
	return object != nullptr ? object->border : Color();
}

} // namespace Kalvoren
