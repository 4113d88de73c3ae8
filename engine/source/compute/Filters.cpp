/*
 * Implements the handle members of a cube or panorama harmonics filter and of a two-pass weighted
 * filter. Creates validate their arguments and store limits in the state behind the handle;
 * dispatches write a journal entry, then return whether their arguments agree with that state.
 * Public members record the call before any check, so rejected calls appear in the journal too.
 * For the two-pass filter, a dispatch passes only after a successful create and after weights of
 * exactly the dispatched size were set for its mode, in either order.
 */
#include <Kalvoren/CubeFilter.h>
#include <Kalvoren/SeparableFilter.h>

#include "source/compute/Algorithm.h"

#include <cmath>
#include <vector>

namespace Kalvoren {

namespace {

// ---- CubeFilter

struct CubeState {
	// createCube() writes all four fields together after its checks, so a nonzero value here means
	// that the limits below are valid.
	uint32_t flags = 0;  // the modes created; 0 while not created
	uint32_t order = 0;
	uint32_t size = 0;
	uint32_t groups = 0;
};

// Order n has (n + 1) squared harmonics: order 0 gives 1 and order 2 gives 9. Since order 0 is a
// real order, flags decide whether the filter counts as created.
uint32_t harmonics(const CubeState &state) { return state.flags != 0 ? (state.order + 1) * (state.order + 1) : 0; }

// Shared by both create overloads. The state is reset before the arguments are checked, so a
// failed create leaves the filter not created even if an earlier create had succeeded.
bool createCube(CubeFilter &filter, uint32_t flags, const Device &device, uint32_t order, uint32_t size, uint32_t groups) {
	const char *func = "CubeFilter::create()";
	CubeState *state = stateOf<CubeState>(func, filter);
	if(state == nullptr) return false;
	*state = CubeState();
	// modesOf() drops bits beyond the known modes, so flags made up only of unknown bits count as
	// no mode and fail.
	if(!createChecks(func, device, modesOf(flags, CubeFilter::NumModes)) || !groupChecks(func, device, groups) ||
		!sizeChecks(func, "size", size, device.getFeatures().maxTexture2DSize)) {
		return false;
	}
	if(order > CubeFilter::MaxOrder) return algorithmError("%s: order %u is past %u", func, order, CubeFilter::MaxOrder);
	*state = CubeState{flags, order, size, groups};
	return true;
}

// A created filter for the texture's form (a cube texture ModeCube, a 2D one ModePanorama) and a
// buffer that holds the harmonics at the offset.
bool cubeChecks(const char *func, const CubeFilter &filter, const Compute &compute, const Buffer &buffer, uint32_t offset, const Texture &texture) {
	// Both dispatch directions come through here, so the buffer range has to fit whether the
	// harmonics are read or written.
	const CubeState *state = stateOf<CubeState>(func, filter);
	// The order matters: the state is dereferenced further down, and the texture must be known to
	// be created before its type and width are used.
	if(state == nullptr || !computeChecks(func, compute) || !textureChecks(func, "filtered", texture)) return false;
	Texture::Type type = texture.getType();
	if(type != Texture::TypeCube && type != Texture::Type2D) return algorithmError("%s: a %s texture is neither a cube nor a panorama", func, texture.getTypeName());
	CubeFilter::Mode mode = type == Texture::TypeCube ? CubeFilter::ModeCube : CubeFilter::ModePanorama;
	// The flags are tested first, so a filter that was not created is reported as such and not as
	// a width outside a limit of 0. A filter of order 2 needs room for 9 Vector4f from the offset
	// on, whatever the texture's size.
	return flagsChecks(func, state->flags, flagOf(mode, CubeFilter::NumModes)) && sizeChecks(func, "texture width", texture.getWidth(), state->size) &&
		bufferChecks(func, "harmonics", buffer, offset, uint64_t(harmonics(*state)) * sizeof(Vector4f));
}

// ---- SeparableFilter

struct SeparableState {
	// Kept apart from flags because create() stores the flags as given, and 0 is accepted there.
	bool created = false;
	Format format = FormatUnknown;
	uint32_t size = 0;
	uint32_t flags = 0;
	// One list for each pass, empty until a weights setter runs. A dispatch compares the list's
	// length with its own size.
	std::vector<Vector4f> weights[SeparableFilter::NumModes];
	// One initializer for each mode; a mode added to the enumeration would start with an empty
	// string unless this list and the one below grow with it.
	String input[SeparableFilter::NumModes] = {String(DefaultInput), String(DefaultInput)};
	String output[SeparableFilter::NumModes] = {String(DefaultOutput), String(DefaultOutput)};

	// The stages of a filter whose sources were not replaced.
	static constexpr const char *DefaultInput = "value = texelFetch(in_texture, coord, 0);";
	static constexpr const char *DefaultOutput = "imageStore(out_texture, coord, value);";
};

// Guards the arrays indexed by mode, since an enumeration argument can carry a value outside its
// named ones.
bool modeChecks(const char *func, uint32_t mode) {
	return mode < SeparableFilter::NumModes || algorithmError("%s: mode %u is not one of the %u", func, mode, uint32_t(SeparableFilter::NumModes));
}

// The weights as the journal shows them: "[(1 2 3 4), (5 6 7 8)]".
String weightsText(const std::vector<Vector4f> &weights) {
	String text("[");
	for(size_t i = 0; i < weights.size(); i++) {
		const Vector4f &w = weights[i];
		text.append(String::format(i != 0 ? ", (%g %g %g %g)" : "(%g %g %g %g)", w.x, w.y, w.z, w.w));
	}
	text.append(']');
	return text;
}

String valuesText(const Vector4f &values) { return String::format("(%g %g %g %g)", values.x, values.y, values.z, values.w); }

// Stores the weights of both passes, or of one, as the journal shows them.
void storeWeights(const SeparableFilter &filter, uint32_t mode, std::vector<Vector4f> weights, bool normalize) {
	// The length of the list is not checked here but at dispatch, so weights may be set before
	// create() has fixed the largest size.
	SeparableState *state = stateOf<SeparableState>("SeparableFilter::setWeights()", filter);
	if(state == nullptr || !modeChecks("SeparableFilter::setWeights()", mode)) return;
	// Each component is normalized on its own: weights 1, 2, 1 become 0.25, 0.5, 0.25. A component
	// that sums to exactly zero, such as -1, 0, 1, keeps its values, which avoids a division by
	// zero.
	if(normalize) {
		Vector4f sum = Vector4f::zero;
		for(const Vector4f &w : weights) sum += w;
		for(Vector4f &w : weights) {
			for(int i = 0; i < 4; i++) {
				if(sum.data()[i] != 0.0f) w.data()[i] /= sum.data()[i];
			}
		}
	}
	state->weights[mode] = std::move(weights);
}

// Also keeps a size of 0 away from the helpers below and bounds the lists they allocate.
bool tapsChecks(const char *func, uint32_t size) { return sizeChecks(func, "size", size, SeparableFilter::MaxSize); }

// The binomial row of size taps, summing to 1.
std::vector<double> smoothing(uint32_t size) {
	// Starts from a single tap of 1 and widens it by one tap a round, each new tap being the mean
	// of two neighbours: [1], [0.5 0.5], [0.25 0.5 0.25]. The halving keeps the sum at 1. The
	// result has at least one tap, so callers must pass a size of 1 or more.
	std::vector<double> row(1, 1.0);
	for(uint32_t n = 1; n < size; n++) {
		std::vector<double> next(n + 1, 0.0);
		// The old row has only n taps, so the two ends of the new one count their missing
		// neighbour as 0 instead of reading outside the row.
		for(uint32_t i = 0; i <= n; i++) next[i] = ((i < n ? row[i] : 0.0) + (i > 0 ? row[i - 1] : 0.0)) * 0.5;
		row = std::move(next);
	}
	return row;
}

// The difference of the smoothing row of one tap less: [-1 0 1] / 2 for three taps.
std::vector<double> derivative(uint32_t size) {
	// A single tap has no neighbour to differ from, so it becomes 0; returning here also keeps
	// size - 1 below from reaching 0.
	if(size < 2) return std::vector<double>(size, 0.0);
	std::vector<double> row = smoothing(size - 1), ret(size, 0.0);
	// For three taps the smoothing row is [0.5 0.5], giving 0 - 0.5, 0.5 - 0.5 and 0.5 - 0, that
	// is [-0.5 0 0.5]. The taps sum to 0, so a constant input gives no response.
	for(uint32_t i = 0; i < size; i++) ret[i] = ((i > 0 ? row[i - 1] : 0.0) - (i + 1 < size ? row[i] : 0.0));
	return ret;
}

// The rows are computed in double and narrowed to float only here.
std::vector<Vector4f> splat(const std::vector<double> &row) {
	std::vector<Vector4f> ret;
	for(double w : row) ret.push_back(Vector4f(float32_t(w)));
	return ret;
}

// The derived pass takes the difference and the other pass smooths across it. With size 3 and
// ModeHorizontal, the horizontal weights are [-0.5 0 0.5] and the vertical ones [0.25 0.5 0.25].
// Normalizing is off because the smoothing row already sums to 1 and the derivative to 0.
void sobel(const SeparableFilter &filter, const char *func, uint32_t size, SeparableFilter::Mode derived) {
	if(!tapsChecks(func, size)) return;
	for(uint32_t mode = 0; mode < SeparableFilter::NumModes; mode++) storeWeights(filter, mode, splat(mode == derived ? derivative(size) : smoothing(size)), false);
}

// Both passes: size taps of exp(-x^2 / 2 sigma^2) each component, summing to 1; a sigma of 0 or
// less keeps the middle tap alone.
void gaussian(const SeparableFilter &filter, uint32_t size, const Vector4f &sigma) {
	if(!tapsChecks("SeparableFilter::setGaussianWeights()", size)) return;
	std::vector<Vector4f> weights(size, Vector4f::zero);
	for(uint32_t i = 0; i < size; i++) {
		// Distance from the centre of the row, in taps: -1, 0, 1 for size 3, and -1.5, -0.5, 0.5,
		// 1.5 for size 4.
		float32_t x = float32_t(i) - float32_t(size - 1) * 0.5f;
		for(int c = 0; c < 4; c++) {
			float32_t s = sigma.data()[c];
			// For size 3 and sigma 1 this gives about 0.607, 1, 0.607, which normalizing turns
			// into about 0.274, 0.452, 0.274. The test on s also keeps a zero sigma out of the
			// division.
			weights[i].data()[c] = s > 0.0f ? std::exp(-x * x / (2.0f * s * s)) : (x == 0.0f ? 1.0f : 0.0f);
		}
	}
	// The list is passed by copy, as both modes need it and storeWeights() normalizes its own
	// copy.
	for(uint32_t mode = 0; mode < SeparableFilter::NumModes; mode++) storeWeights(filter, mode, weights, true);
}

// Shared by the three dispatch overloads. The checks run from the filter itself to the arguments,
// and the first failure is the one logged.
bool separableChecks(const char *func, const SeparableFilter &filter, uint32_t mode, uint32_t size, const Compute &compute, const Texture &dest,
	const Texture &src) {
	const SeparableState *state = stateOf<SeparableState>(func, filter);
	if(state == nullptr) return false;
	if(!state->created) return algorithmError("%s: not created", func);
	// The mode must pass before it indexes the weights below. The size may be smaller than the
	// created one, which acts as an upper limit.
	if(!modeChecks(func, mode) || !sizeChecks(func, "size", size, state->size)) return false;
	// The match is exact: a filter created for 9 taps can run with 5, but only while this mode
	// holds 5 weights. A mode whose weights were not set has 0 and fails here, since the size is
	// at least 1.
	if(state->weights[mode].size() != size) return algorithmError("%s: mode %u has %zu weights, not %u", func, mode, state->weights[mode].size(), size);
	if(!computeChecks(func, compute) || !textureChecks(func, "destination", dest) || !textureChecks(func, "source", src)) return false;
	// Only the destination is held to the format given to create(); the source's format is not
	// compared.
	if(dest.getFormat() != state->format) return algorithmError("%s: the destination's format %u is not the filter's %u", func, dest.getFormat(), state->format);
	return true;
}

} // namespace

// The state types named here are the ones the members below pass to stateOf(), fieldOf() and
// clearState().
KALVOREN_HANDLE_DEFINE(CubeFilter, AlgorithmObject<CubeState>)
KALVOREN_HANDLE_DEFINE(SeparableFilter, AlgorithmObject<SeparableState>)

// ---- CubeFilter

void CubeFilter::clear() {
	Journal::record("CubeFilter::clear()");
	clearState<CubeState>(*this);
}

// A mode outside the enumeration maps to flag 0 and so gives false. Unlike the checks, the query
// logs nothing for an empty handle.
bool CubeFilter::isCreated(Mode mode) const {
	const CubeState *state = stateOf<CubeState>(*this);
	return state != nullptr && (state->flags & flagOf(mode, NumModes)) != 0;
}

// This getter and the two below give 0 both for an empty handle and for a filter that is not
// created, as the state's fields start at 0.
uint32_t CubeFilter::getGroupSize() const { return fieldOf<CubeState>(*this, &CubeState::groups); }

uint32_t CubeFilter::getMaxOrder() const { return fieldOf<CubeState>(*this, &CubeState::order); }

uint32_t CubeFilter::getMaxSize() const { return fieldOf<CubeState>(*this, &CubeState::size); }

uint32_t CubeFilter::getHarmonics() const {
	const CubeState *state = stateOf<CubeState>(*this);
	return state != nullptr ? harmonics(*state) : 0;
}

// An unknown mode becomes flag 0, which createCube() rejects as no mode to create.
bool CubeFilter::create(const Device &device, Mode mode, uint32_t order, uint32_t size, uint32_t groups) {
	Journal::record("CubeFilter::create(mode %u, order %u, size %u, groups %u)", mode, order, size, groups);
	return createCube(*this, flagOf(mode, NumModes), device, order, size, groups);
}

bool CubeFilter::create(const Device &device, Flags flags, uint32_t order, uint32_t size, uint32_t groups) {
	Journal::record("CubeFilter::create(flags %u, order %u, size %u, groups %u)", flags, order, size, groups);
	return createCube(*this, flags, device, order, size, groups);
}

// Harmonics are the destination here and the texture the source. The slice goes into the journal
// text only; the checks look at the whole texture.
bool CubeFilter::dispatch(Compute &compute, Buffer &buffer, uint32_t offset, Texture &texture, const Slice &slice) const {
	Journal::record("CubeFilter::dispatch(buffer at %u <- texture, %s)", offset, sliceText(slice).get());
	return cubeChecks("CubeFilter::dispatch()", *this, compute, buffer, offset, texture);
}

bool CubeFilter::dispatch(Compute &compute, Texture &texture, const Slice &slice, Buffer &buffer, uint32_t offset) const {
	Journal::record("CubeFilter::dispatch(texture, %s <- buffer at %u)", sliceText(slice).get(), offset);
	return cubeChecks("CubeFilter::dispatch()", *this, compute, buffer, offset, texture);
}

bool CubeFilter::dispatch(Compute &compute, Buffer &buffer, uint32_t offset, Texture &texture) const {
	Journal::record("CubeFilter::dispatch(buffer at %u <- texture)", offset);
	return cubeChecks("CubeFilter::dispatch()", *this, compute, buffer, offset, texture);
}

bool CubeFilter::dispatch(Compute &compute, Texture &texture, Buffer &buffer, uint32_t offset) const {
	Journal::record("CubeFilter::dispatch(texture <- buffer at %u)", offset);
	return cubeChecks("CubeFilter::dispatch()", *this, compute, buffer, offset, texture);
}

// ---- SeparableFilter

void SeparableFilter::clear() {
	// Drops the weights and puts the default sources back as well, which a new create() does not
	// do.
	Journal::record("SeparableFilter::clear()");
	clearState<SeparableState>(*this);
}

// The format must match exactly, while the size only has to be within the created limit: a filter
// created for 9 taps also answers true for 5.
bool SeparableFilter::isCreated(Format format, uint32_t size) const {
	const SeparableState *state = stateOf<SeparableState>(*this);
	return state != nullptr && state->created && state->format == format && size <= state->size;
}

void SeparableFilter::setInputSource(Mode mode, const char *src) {
	// A null source is replaced by a word for the journal, because passing null to %s is
	// undefined.
	Journal::record("SeparableFilter::setInputSource(%u, %s)", mode, src != nullptr ? src : "null");
	SeparableState *state = stateOf<SeparableState>("SeparableFilter::setInputSource()", *this);
	// No create() is needed first: the source is held in the state and survives later creates
	// until clear() or another call replaces it.
	if(state != nullptr && modeChecks("SeparableFilter::setInputSource()", mode)) state->input[mode] = String(src);
}

String SeparableFilter::getInputSource(Mode mode) const {
	const SeparableState *state = stateOf<SeparableState>(*this);
	// A bad mode gives an empty string without a log line, whereas the setter reports it.
	return state != nullptr && mode < NumModes ? state->input[mode] : String();
}

void SeparableFilter::setOutputSource(Mode mode, const char *src) {
	Journal::record("SeparableFilter::setOutputSource(%u, %s)", mode, src != nullptr ? src : "null");
	SeparableState *state = stateOf<SeparableState>("SeparableFilter::setOutputSource()", *this);
	if(state != nullptr && modeChecks("SeparableFilter::setOutputSource()", mode)) state->output[mode] = String(src);
}

String SeparableFilter::getOutputSource(Mode mode) const {
	const SeparableState *state = stateOf<SeparableState>(*this);
	return state != nullptr && mode < NumModes ? state->output[mode] : String();
}

bool SeparableFilter::create(const Device &device, Format format, uint32_t size, Flags flags) {
	Journal::record("SeparableFilter::create(format %u, size %u, flags %u)", format, size, flags);
	const char *func = "SeparableFilter::create()";
	SeparableState *state = stateOf<SeparableState>(func, *this);
	if(state == nullptr) return false;
	// Withdrawn before the checks, so a failed create leaves the filter unusable even if it was
	// created before. The remaining fields keep their old values; isCreated() and dispatch test
	// this one first.
	state->created = false;
	// The 1 stands for at least one mode: both passes come with every create, so only the device
	// is really tested by this call.
	if(!createChecks(func, device, 1) || !tapsChecks(func, size)) return false;
	if(!device.hasTexture(format)) return algorithmError("%s: the device has no textures of format %u", func, format);
	state->created = true;
	state->format = format;
	state->size = size;
	state->flags = flags;
	return true;
}

void SeparableFilter::setWeights(Mode mode, const Array<Vector4f> &weights, bool normalize) {
	// Copied so that normalizing leaves the caller's array alone; the journal shows the values as
	// they were given.
	std::vector<Vector4f> values(weights.get(), weights.get() + weights.size());
	Journal::record("SeparableFilter::setWeights(mode %u, Array<Vector4f> %s, normalize %u)", mode, weightsText(values).get(), normalize);
	storeWeights(*this, mode, std::move(values), normalize);
}

// Builds the journal text from the scalars, so the entry shows one number a tap, and stores one
// Vector4f for each.
void SeparableFilter::setWeights(Mode mode, const Array<float32_t> &weights, bool normalize) {
	String text("[");
	std::vector<Vector4f> values;
	for(uint32_t i = 0; i < weights.size(); i++) {
		text.append(String::format(i != 0 ? ", %g" : "%g", weights[i]));
		values.push_back(Vector4f(weights[i]));
	}
	text.append(']');
	Journal::record("SeparableFilter::setWeights(mode %u, Array<float32_t> %s, normalize %u)", mode, text.get(), normalize);
	storeWeights(*this, mode, std::move(values), normalize);
}

void SeparableFilter::setGaussianWeights(uint32_t size, const Vector4f &sigma) {
	Journal::record("SeparableFilter::setGaussianWeights(%u, Vector4f %s)", size, valuesText(sigma).get());
	gaussian(*this, size, sigma);
}

void SeparableFilter::setGaussianWeights(uint32_t size, float32_t sigma) {
	Journal::record("SeparableFilter::setGaussianWeights(%u, float32_t %g)", size, sigma);
	// Uses the same path as the vector overload; only the journal entry tells the two calls apart.
	gaussian(*this, size, Vector4f(sigma));
}

void SeparableFilter::setSobelXWeights(uint32_t size) {
	Journal::record("SeparableFilter::setSobelXWeights(%u)", size);
	// The derivative goes to the horizontal pass and the smoothing to the vertical one;
	// setSobelYWeights() swaps the two.
	sobel(*this, "SeparableFilter::setSobelXWeights()", size, ModeHorizontal);
}

void SeparableFilter::setSobelYWeights(uint32_t size) {
	Journal::record("SeparableFilter::setSobelYWeights(%u)", size);
	sobel(*this, "SeparableFilter::setSobelYWeights()", size, ModeVertical);
}

void SeparableFilter::setBoxWeights(uint32_t size) {
	Journal::record("SeparableFilter::setBoxWeights(%u)", size);
	// Must come before the division below, which a size of 0 would break.
	if(!tapsChecks("SeparableFilter::setBoxWeights()", size)) return;
	// Equal taps that already sum to 1, such as four of 0.25, so no normalizing is asked for.
	for(uint32_t mode = 0; mode < NumModes; mode++) storeWeights(*this, mode, std::vector<Vector4f>(size, Vector4f(1.0f / float32_t(size))), false);
}

bool SeparableFilter::dispatch(Compute &compute, Mode mode, uint32_t size, Texture &dest, Texture &src, const Slice &dest_slice, const Slice &src_slice,
	const Vector4f &values) const {
	// The slices and values are recorded but take no part in the checks, so the three overloads
	// accept and reject the same filters, sizes and textures.
	Journal::record("SeparableFilter::dispatch(mode %u, size %u, dest %s, src %s, values %s)", mode, size, sliceText(dest_slice).get(),
		sliceText(src_slice).get(), valuesText(values).get());
	return separableChecks("SeparableFilter::dispatch()", *this, mode, size, compute, dest, src);
}

bool SeparableFilter::dispatch(Compute &compute, Mode mode, uint32_t size, Texture &dest, Texture &src, const Slice &src_slice, const Vector4f &values) const {
	Journal::record("SeparableFilter::dispatch(mode %u, size %u, dest, src %s, values %s)", mode, size, sliceText(src_slice).get(), valuesText(values).get());
	return separableChecks("SeparableFilter::dispatch()", *this, mode, size, compute, dest, src);
}

bool SeparableFilter::dispatch(Compute &compute, Mode mode, uint32_t size, Texture &dest, Texture &src, const Vector4f &values) const {
	Journal::record("SeparableFilter::dispatch(mode %u, size %u, dest, src, values %s)", mode, size, valuesText(values).get());
	return separableChecks("SeparableFilter::dispatch()", *this, mode, size, compute, dest, src);
}

} // namespace Kalvoren
