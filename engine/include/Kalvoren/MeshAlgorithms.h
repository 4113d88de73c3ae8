// Whole-mesh algorithms: each writes its result into a destination geometry or mesh and calls
// its progress function (when not empty) with a percentage from 0 to 100 several times; a
// false answer stops the work and the call returns false. position picks the position
// attribute (Maxu32: the first).
#pragma once

#include <Kalvoren/Async.h>
#include <Kalvoren/Function.h>
#include <Kalvoren/Mesh.h>

namespace Kalvoren {

class KALVOREN_API MeshGraph {
public:
	using ProgressCallback = Function<bool(uint32_t)>;
	MeshGraph() = delete;
	// dest: src's geometries split into islands of at most max_attributes vertices and
	// max_primitives triangles, each island a child geometry, coarser parents made by halving.
	// With an initialised task pool the geometries are worked on its threads, and so is the
	// progress function called.
	static bool create(Mesh &dest, Mesh &src, uint32_t max_attributes, uint32_t max_primitives, const ProgressCallback *func = nullptr, Async *async = nullptr);
};

class KALVOREN_API MeshReduce {
public:
	using ProgressCallback = Function<bool(uint32_t)>;
	MeshReduce() = delete;
	// Simplifies to about ratio of the triangles, stopping at the threshold error (0: none).
	static bool collapse(MeshGeometry &dest, const MeshGeometry &src, float32_t ratio, float32_t threshold = 0.0f, const ProgressCallback *func = nullptr, uint32_t position = MeshGeometry::Maxu32);
	static bool collapse(Mesh &dest, const Mesh &src, float32_t ratio, float32_t threshold = 0.0f, const ProgressCallback *func = nullptr);
};

class KALVOREN_API MeshRefine {
public:
	MeshRefine() = delete;
	// Splits every triangle into four, steps times (positions at the edge midpoints).
	static bool subdiv(MeshGeometry &dest, const MeshGeometry &src, uint32_t steps, uint32_t position = MeshGeometry::Maxu32);
	static bool subdiv(Mesh &dest, const Mesh &src, uint32_t steps);
};

class KALVOREN_API MeshSolid {
public:
	using ProgressCallback = Function<bool(uint32_t)>;
	MeshSolid() = delete;
	// Closes the geometry into a watertight solid: positions within threshold-scaled distance
	// welded, boundary loops capped; ratio simplifies the result as collapse does.
	static bool create(MeshGeometry &dest, const MeshGeometry &src, float32_t ratio = 1.0f, float32_t threshold = 0.9f, const ProgressCallback *func = nullptr, uint32_t position = MeshGeometry::Maxu32);
	static bool create(Mesh &dest, const Mesh &src, float32_t ratio = 1.0f, float32_t threshold = 0.9f, const ProgressCallback *func = nullptr);
};

} // namespace Kalvoren
