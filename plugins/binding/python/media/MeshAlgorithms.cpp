/*
 * Exposes four groups of mesh algorithms to Python as static methods: graph building, reduction,
 * refinement and solid creation. Each call takes the destination first and the source second,
 * forwards both to the engine and returns its bool. Except for the graph, each method has one form
 * for a single geometry and one for a whole mesh. An optional progress function takes a uint32_t
 * and returns bool.
 */
#include "media/MeshAlgorithms.h"

#include "media/Mesh.h"
#include "media/MeshGeometry.h"
#include "runtime/Wrapper.h"
#include "system/Async.h"

namespace Kalvoren {

namespace {

using Progress = Function<bool(uint32_t)>;
// Default of the position argument in the geometry forms below. It is a template argument there,
// so it has to be a compile-time constant.
constexpr uint32_t Maxu32 = MeshGeometry::Maxu32;

// The progress trampolines: the one of PyCallback, named after each class's callback type.
[[maybe_unused]] inline constexpr auto pyMeshGraph_ProgressCallback = PyCallback<bool(uint32_t)>::trampoline;
[[maybe_unused]] inline constexpr auto pyMeshReduce_ProgressCallback = PyCallback<bool(uint32_t)>::trampoline;
[[maybe_unused]] inline constexpr auto pyMeshSolid_ProgressCallback = PyCallback<bool(uint32_t)>::trampoline;

// The algorithms given a progress callback or a task pool run marked withoutLock: the graph may call
// the progress function from the pool's threads, whose trampolines take the interpreter lock.
constexpr MethodDef MeshGraph_methods[] = {
	staticMethod<"MeshGraph::create">(overload<"(Mesh dest, Mesh src, uint32_t max_attributes, uint32_t max_primitives, const MeshGraph.ProgressCallback* func, Async* async) -> bool",
		"OOII|OO", nullptr, nullptr>(withoutLock([](Mesh &dest, Mesh &src, uint32_t max_attributes, uint32_t max_primitives, const Progress *func, Async *async) {
		// Both func and async are null when the script leaves them out, and reach the engine as
		// null.
		return MeshGraph::create(dest, src, max_attributes, max_primitives, func, async);
	}))),
};

// The ratio must be given, while the threshold defaults to 0: collapse(dest, src, 0.5) runs with
// ratio 0.5, threshold 0.0, no progress function and, for geometries, position Maxu32.
constexpr MethodDef MeshReduce_methods[] = {
	staticMethod<"MeshReduce::collapse">(
		overload<"(MeshGeometry dest, const MeshGeometry src, float32_t ratio, float32_t threshold, const MeshReduce.ProgressCallback* func, uint32_t position) -> bool",
			"OOf|fOI", 0.0f, nullptr, Maxu32>(withoutLock([](MeshGeometry &dest, const MeshGeometry &src, float32_t ratio, float32_t threshold, const Progress *func, uint32_t position) {
			return MeshReduce::collapse(dest, src, ratio, threshold, func, position);
		})),
		overload<"(Mesh dest, const Mesh src, float32_t ratio, float32_t threshold, const MeshReduce.ProgressCallback* func) -> bool", "OOf|fO", 0.0f, nullptr>(
			withoutLock([](Mesh &dest, const Mesh &src, float32_t ratio, float32_t threshold, const Progress *func) { return MeshReduce::collapse(dest, src, ratio, threshold, func); }))),
};

// Neither form takes a progress function or an Async, and neither is wrapped in withoutLock. The
// number of steps has no default.
constexpr MethodDef MeshRefine_methods[] = {
	staticMethod<"MeshRefine::subdiv">(overload<"(MeshGeometry dest, const MeshGeometry src, uint32_t steps, uint32_t position) -> bool", "OOI|I", Maxu32>(
										   [](MeshGeometry &dest, const MeshGeometry &src, uint32_t steps, uint32_t position) { return MeshRefine::subdiv(dest, src, steps, position); }),
		overload<"(Mesh dest, const Mesh src, uint32_t steps) -> bool", "OOI">([](Mesh &dest, const Mesh &src, uint32_t steps) { return MeshRefine::subdiv(dest, src, steps); })),
};

// Unlike in MeshReduce, the ratio is optional too: create(dest, src) runs with ratio 1.0 and
// threshold 0.9, and create(dest, src, 0.5) changes the ratio alone.
constexpr MethodDef MeshSolid_methods[] = {
	staticMethod<"MeshSolid::create">(
		overload<"(MeshGeometry dest, const MeshGeometry src, float32_t ratio, float32_t threshold, const MeshSolid.ProgressCallback* func, uint32_t position) -> bool",
			"OO|ffOI", 1.0f, 0.9f, nullptr, Maxu32>(withoutLock([](MeshGeometry &dest, const MeshGeometry &src, float32_t ratio, float32_t threshold, const Progress *func, uint32_t position) {
			return MeshSolid::create(dest, src, ratio, threshold, func, position);
		})),
		overload<"(Mesh dest, const Mesh src, float32_t ratio, float32_t threshold, const MeshSolid.ProgressCallback* func) -> bool", "OO|ffO", 1.0f, 0.9f, nullptr>(
			withoutLock([](Mesh &dest, const Mesh &src, float32_t ratio, float32_t threshold, const Progress *func) { return MeshSolid::create(dest, src, ratio, threshold, func); }))),
};

} // namespace

} // namespace Kalvoren

// These records carry methods only, with no constructor, properties or constants.
KALVOREN_STATIC_DEFINE(MeshGraph, {.methods = MeshGraph_methods})
KALVOREN_STATIC_DEFINE(MeshReduce, {.methods = MeshReduce_methods})
KALVOREN_STATIC_DEFINE(MeshRefine, {.methods = MeshRefine_methods})
KALVOREN_STATIC_DEFINE(MeshSolid, {.methods = MeshSolid_methods})
