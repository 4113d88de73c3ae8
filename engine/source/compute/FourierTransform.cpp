/*
 * Keeps the creation limits of a Fourier transform and checks dispatches against them. Both create
 * overloads reduce to a flag mask and meet in createTransform, which fills the FourierState behind
 * the handle; the dispatch overloads meet in transformChecks, which reads that state back and
 * returns the verdict. A create has to succeed first, because flags of 0 stand for a transform
 * that is not created. The create and dispatch calls write their journal entry before checking, so
 * a refused call is recorded too.
 */
#include <Kalvoren/FourierTransform.h>

#include "source/compute/Algorithm.h"

namespace Kalvoren {

namespace {

// Filled by position in createTransform, so the order flags, width, height matters: swapping the
// two sizes would still compile.
struct FourierState {
	uint32_t flags = 0;  // the modes created; 0 while not created
	// The largest source a dispatch accepts; the destination is not measured against it.
	uint32_t width = 0;
	uint32_t height = 0;
};

// Once the state is found it is reset before the checks run, so a failed create leaves the
// transform not created even if an earlier one had succeeded. The new values go in with one
// assignment after the last check.
bool createTransform(FourierTransform &transform, uint32_t flags, const Device &device, uint32_t width, uint32_t height, Async *async) {
	const char *func = "FourierTransform::create()";
	FourierState *state = stateOf<FourierState>(func, transform);
	if(state == nullptr) return false;
	*state = FourierState();
	// The lambda holds the arguments by reference, so it may run only while they are alive.
	return prepareOn(func, async, [&] {
		if(!createChecks(func, device, modesOf(flags, FourierTransform::NumModes))) return false;
		uint32_t max_size = device.getFeatures().maxTexture2DSize;
		// The sides are bounded separately by the device: with a limit of 16384, a 20000 x 512
		// transform stops at the width.
		if(!sizeChecks(func, "width", width, max_size) || !sizeChecks(func, "height", height, max_size)) return false;
		*state = FourierState{flags, width, height};
		return true;
	});
}

bool transformChecks(const char *func, const FourierTransform &transform, uint32_t mode, uint32_t op, const Compute &compute, const Texture &dest,
	const Texture &src) {
	const FourierState *state = stateOf<FourierState>(func, transform);
	if(state == nullptr || !flagsChecks(func, state->flags, flagOf(mode, FourierTransform::NumModes))) return false;
	if(mode >= FourierTransform::NumModes) return algorithmError("%s: mode %u is not one of the %u", func, mode, uint32_t(FourierTransform::NumModes));
	if(op >= FourierTransform::NumOperations) return algorithmError("%s: operation %u is not one of the %u", func, op, uint32_t(FourierTransform::NumOperations));
	if(!computeChecks(func, compute) || !textureChecks(func, "destination", dest) || !textureChecks(func, "source", src)) return false;
	// The created size is an upper bound: a transform made for 1024 x 512 takes a 512 x 512
	// source, but refuses 1024 x 1024 at the height.
	return sizeChecks(func, "source width", src.getWidth(), state->width) && sizeChecks(func, "source height", src.getHeight(), state->height);
}

} // namespace

KALVOREN_HANDLE_DEFINE(FourierTransform, AlgorithmObject<FourierState>)

void FourierTransform::clear() {
	Journal::record("FourierTransform::clear()");
	clearState<FourierState>(*this);
}

bool FourierTransform::isCreated(Mode mode) const {
	const FourierState *state = stateOf<FourierState>(*this);
	return state != nullptr && (state->flags & flagOf(mode, NumModes)) != 0;
}

bool FourierTransform::isCreated(Flags flags) const { return createdWith<FourierState>(*this, flags); }

uint32_t FourierTransform::getMaxWidth() const { return fieldOf<FourierState>(*this, &FourierState::width); }

uint32_t FourierTransform::getMaxHeight() const { return fieldOf<FourierState>(*this, &FourierState::height); }

bool FourierTransform::create(const Device &device, Mode mode, uint32_t width, uint32_t height, Async *async) {
	Journal::record("FourierTransform::create(mode %u, width %u, height %u, async %s)", mode, width, height, asyncText(async));
	// The flag of one mode becomes the whole mask, so creating again with another mode replaces
	// the first instead of adding to it.
	return createTransform(*this, flagOf(mode, NumModes), device, width, height, async);
}

bool FourierTransform::create(const Device &device, Flags flags, uint32_t width, uint32_t height, Async *async) {
	Journal::record("FourierTransform::create(flags %u, width %u, height %u, async %s)", flags, width, height, asyncText(async));
	return createTransform(*this, flags, device, width, height, async);
}

bool FourierTransform::dispatch(Compute &compute, Mode mode, Operation op, Texture &dest, Texture &src, const Slice &dest_slice,
	const Slice &src_slice) const {
	Journal::record("FourierTransform::dispatch(mode %u, op %u, dest %s, src %s)", mode, op, sliceText(dest_slice).get(), sliceText(src_slice).get());
	return transformChecks("FourierTransform::dispatch()", *this, mode, op, compute, dest, src);
}

bool FourierTransform::dispatch(Compute &compute, Mode mode, Operation op, Texture &dest, Texture &src, const Slice &src_slice) const {
	Journal::record("FourierTransform::dispatch(mode %u, op %u, dest, src %s)", mode, op, sliceText(src_slice).get());
	return transformChecks("FourierTransform::dispatch()", *this, mode, op, compute, dest, src);
}

bool FourierTransform::dispatch(Compute &compute, Mode mode, Operation op, Texture &dest, Texture &src) const {
	Journal::record("FourierTransform::dispatch(mode %u, op %u, dest, src)", mode, op);
	return transformChecks("FourierTransform::dispatch()", *this, mode, op, compute, dest, src);
}

} // namespace Kalvoren
