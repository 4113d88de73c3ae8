/*
 * Checks what is asked of a tensor graph against the flags and masks it was created with, and
 * works out the size an operation's result will have. The dispatch() overloads journal the call
 * and hand their tensors to operation(), or to conversion() when a texture is involved; both start
 * from graphState(), so a graph that is not created is refused first. With FlagSizeQuery the path
 * ends in resultSize(), which fills the destination's size fields; otherwise it goes on to the
 * compute and buffer checks. The GraphState these checks share is filled by create().
 */
#include <Kalvoren/Buffer.h>
#include <Kalvoren/TensorGraph.h>

#include "source/compute/Algorithm.h"

#include <algorithm>
#include <initializer_list>

namespace Kalvoren {

namespace {

using Graph = TensorGraph;

struct GraphState {
	bool created = false;
	// Creation flags, already cut to FlagsAll; a later dispatch may only use flags found here,
	// FlagSizeQuery aside.
	uint32_t flags = 0;
	// One bit per operation: operation 5 is allowed when bit 5, value 32, is set.
	uint32_t masks = 0;
};

// The fewest source tensors of each operation.
constexpr uint32_t min_sources[Graph::NumOperations] = {
	0, 0,           // Clear, Range
	1, 2, 1,        // Copy, Cat, Transpose
	2, 2, 3, 2, 2,  // MatMul, Mul, Mad, Div, Add
	2, 2,           // Conv, DeConv
	3, 3,           // BatchNorm, BatchMad
	1, 1, 1, 1,     // SoftMin, SoftMax, MaxPool, AvgPool
	1, 1, 1, 1, 1, 1, 1, 1,  // GELU, ReLU, SiLU, Sigm, Tanh, Sin, Cos, Exp
};

// A size field of a result, kept inside uint32.
uint32_t field(int64_t value) { return uint32_t(std::clamp<int64_t>(value, 0, 0xffffffffll)); }

// Width or height after a window of the destination's kernel, stride, padding and dilation.
int64_t window(int64_t in, const Tensor &dest, Graph::Operation op) {
	// Signed 64-bit copies let a kernel too large for the input give a negative size instead of
	// wrapping; field() then turns it into 0.
	int64_t k = dest.kernel, s = dest.stride, p = dest.padding, d = dest.dilation;
	switch(op) {
		// For 32 in, kernel 3, stride 2, padding 1 and dilation 1 this is (32 + 2 - 2 - 1) / 2 + 1
		// = 16, the division dropping the half of 15.5.
		case Graph::Conv: return (in + 2 * p - d * (k - 1) - 1) / s + 1;
		// With the same window 16 in gives 30 - 2 + 2 + 1 = 31, not 32, because Conv maps both 31
		// and 32 to 16.
		case Graph::DeConv: return (in - 1) * s - 2 * p + d * (k - 1) + 1;
		default: return (in + 2 * p - k) / s + 1;  // the pools
	}
}

// The size an operation gives, written into the destination's size fields.
bool resultSize(const char *func, Graph::Operation op, Tensor &dest, std::initializer_list<const Tensor *> sources, uint32_t flags) {
	// Without a source there is nothing to derive a size from, so the destination keeps the one it
	// has.
	if(sources.size() == 0) return true;
	const Tensor &a = **sources.begin();
	const Tensor *b = sources.size() > 1 ? *(sources.begin() + 1) : nullptr;
	// Worked out in locals and stored at the end, so a refused request leaves the destination
	// untouched, and a destination that is also a source is still read with its old size.
	uint32_t width = a.width, height = a.height, depth = a.depth, layers = a.layers;
	switch(op) {
		case Graph::Cat:
			if(b != nullptr) {
				uint32_t *extent[] = {&width, &height, &depth, &layers};
				const uint32_t other[] = {b->width, b->height, b->depth, b->layers};
				// Has to precede the indexing of the two arrays of four. On axis 0 widths 64 and
				// 32 join to 96, the other extents stay those of the first source, and a sum
				// beyond uint32 stops at 0xffffffff.
				if(dest.axis >= 4) return algorithmError("%s: axis %u is not one of the four", func, dest.axis);
				*extent[dest.axis] = field(int64_t(*extent[dest.axis]) + other[dest.axis]);
			}
			break;
		case Graph::Transpose: std::swap(width, height); break;
		case Graph::MatMul:
			// The height stays the first source's: 4 wide by 8 high with 16 by 4 gives 16 by 8.
			// With FlagTranspose the second source counts as turned, so its height supplies the
			// width.
			if(b != nullptr) width = (flags & Graph::FlagTranspose) != 0 ? b->height : b->width;
			break;
		case Graph::Conv:
		case Graph::DeConv:
		case Graph::MaxPool:
		case Graph::AvgPool:
			// window() divides by the stride, so 0 must not get that far.
			if(dest.stride == 0) return algorithmError("%s: the destination's stride is 0", func);
			width = field(window(a.width, dest, op));
			height = field(window(a.height, dest, op));
			// The second source's layers become the result's depth; pools keep the depth of their
			// first source.
			if(b != nullptr && (op == Graph::Conv || op == Graph::DeConv)) depth = b->layers;
			break;
		default: break;
	}
	dest.width = width;
	dest.height = height;
	dest.depth = depth;
	dest.layers = layers;
	return true;
}

bool tensorChecks(const char *func, const char *name, const Tensor &tensor) {
	if(tensor.buffer == nullptr || !tensor.buffer->isCreated()) return algorithmError("%s: the %s tensor has no created buffer", func, name);
	return true;
}

const GraphState *graphState(const char *func, const Graph &graph) {
	const GraphState *state = stateOf<GraphState>(func, graph);
	if(state != nullptr && !state->created) {
		algorithmError("%s: not created", func);
		return nullptr;
	}
	return state;
}

// An operation the graph serves with the flags it was created with; a size query writes the size
// into a destination it may change and records nothing.
bool operation(const char *func, const Graph &graph, const Compute &compute, uint32_t op, Tensor *dest, const Tensor &const_dest,
	std::initializer_list<const Tensor *> sources, uint32_t flags) {
	const GraphState *state = graphState(func, graph);
	if(state == nullptr) return false;
	// Guards both the shift and the min_sources lookup below, which rely on op being in range.
	if(op >= Graph::NumOperations) return algorithmError("%s: operation %u is not one of the %u", func, op, uint32_t(Graph::NumOperations));
	if((state->masks & (1u << op)) == 0) return algorithmError("%s: operation %u is not in the masks %u", func, op, state->masks);
	if(sources.size() < min_sources[op]) return algorithmError("%s: operation %u takes %u sources, not %zu", func, op, min_sources[op], sources.size());
	// A size query is a way of asking, not a feature of the graph, so its flag is taken out before
	// the comparison.
	uint32_t asked = flags & ~uint32_t(Graph::FlagSizeQuery);
	if((asked & ~state->flags) != 0) return algorithmError("%s: flags %u are not among the graph's %u", func, asked, state->flags);
	// Answered ahead of the compute and buffer checks, so the tensors of a size query need no
	// created buffers. Without a writable destination it succeeds and writes nothing.
	if((flags & Graph::FlagSizeQuery) != 0) return dest == nullptr || resultSize(func, Graph::Operation(op), *dest, sources, flags);
	if(!computeChecks(func, compute) || !tensorChecks(func, "destination", const_dest)) return false;
	for(const Tensor *source : sources) {
		if(!tensorChecks(func, "source", *source)) return false;
	}
	return true;
}

// A conversion between a tensor and a texture (FlagConvert).
bool conversion(const char *func, const Graph &graph, const Compute &compute, const Tensor &tensor, const Texture &texture) {
	const GraphState *state = graphState(func, graph);
	if(state == nullptr) return false;
	if((state->flags & Graph::FlagConvert) == 0) return algorithmError("%s: the graph is not created with conversions", func);
	return computeChecks(func, compute) && tensorChecks(func, "converted", tensor) && textureChecks(func, "converted", texture);
}

} // namespace

KALVOREN_HANDLE_DEFINE(TensorGraph, AlgorithmObject<GraphState>)

void TensorGraph::clear() {
	Journal::record("TensorGraph::clear()");
	clearState<GraphState>(*this);
}

bool TensorGraph::isCreated() const {
	const GraphState *state = stateOf<GraphState>(*this);
	return state != nullptr && state->created;
}

bool TensorGraph::create(const Device &device, Flags flags, Masks masks, Async *async) {
	Journal::record("TensorGraph::create(flags %u, masks %u, async %s)", flags, masks, asyncText(async));
	const char *func = "TensorGraph::create()";
	GraphState *state = stateOf<GraphState>(func, *this);
	if(state == nullptr) return false;
	*state = GraphState();
	// The state has just been reset, so if the checks below refuse, isCreated() answers false even
	// for a graph that was created before.
	return prepareOn(func, async, [&] {
		if(!createChecks(func, device, masks & MasksAll)) return false;
		*state = GraphState{true, flags & FlagsAll, masks & MasksAll};
		return true;
	});
}

bool TensorGraph::dispatch(Compute &compute, Operation op, Tensor &dest, const Tensor &src_0, const Tensor &src_1, const Tensor &src_2, Flags flags) const {
	Journal::record("TensorGraph::dispatch(op %u, dest, src_0, src_1, src_2, flags %u)", op, flags);
	return operation("TensorGraph::dispatch()", *this, compute, op, &dest, dest, {&src_0, &src_1, &src_2}, flags);
}

bool TensorGraph::dispatch(Compute &compute, Operation op, Tensor &dest, const Tensor &src_0, const Tensor &src_1, Flags flags) const {
	Journal::record("TensorGraph::dispatch(op %u, dest, src_0, src_1, flags %u)", op, flags);
	return operation("TensorGraph::dispatch()", *this, compute, op, &dest, dest, {&src_0, &src_1}, flags);
}

bool TensorGraph::dispatch(Compute &compute, Operation op, Tensor &dest, const Tensor &src_0, Flags flags) const {
	Journal::record("TensorGraph::dispatch(op %u, dest, src_0, flags %u)", op, flags);
	return operation("TensorGraph::dispatch()", *this, compute, op, &dest, dest, {&src_0}, flags);
}

bool TensorGraph::dispatch(Compute &compute, Operation op, const Tensor &dest, Flags flags) const {
	Journal::record("TensorGraph::dispatch(op %u, const dest, flags %u)", op, flags);
	// With no sources given, only operations whose minimum is 0, Clear and Range, get past the
	// count check.
	return operation("TensorGraph::dispatch()", *this, compute, op, nullptr, dest, {}, flags);
}

bool TensorGraph::dispatch(Compute &compute, const Tensor &dest, Texture &src, const Region &region, const Slice &slice) const {
	Journal::record("TensorGraph::dispatch(tensor <- texture, %s, %s)", regionText(region).get(), sliceText(slice).get());
	return conversion("TensorGraph::dispatch()", *this, compute, dest, src);
}

bool TensorGraph::dispatch(Compute &compute, Texture &dest, const Tensor &src, const Region &region, const Slice &slice) const {
	Journal::record("TensorGraph::dispatch(texture <- tensor, %s, %s)", regionText(region).get(), sliceText(slice).get());
	// conversion() takes the tensor first whichever way the data goes, hence the swapped order.
	return conversion("TensorGraph::dispatch()", *this, compute, src, dest);
}

bool TensorGraph::dispatch(Compute &compute, const Tensor &dest, Texture &src, const Slice &slice) const {
	Journal::record("TensorGraph::dispatch(tensor <- texture, %s)", sliceText(slice).get());
	return conversion("TensorGraph::dispatch()", *this, compute, dest, src);
}

bool TensorGraph::dispatch(Compute &compute, Texture &dest, const Tensor &src, const Slice &slice) const {
	Journal::record("TensorGraph::dispatch(texture <- tensor, %s)", sliceText(slice).get());
	return conversion("TensorGraph::dispatch()", *this, compute, src, dest);
}

} // namespace Kalvoren
