// meshoptimizer, under index order, vertex fetch, meshlets and simplification of meshes.
#pragma once

#include "libraries/Library.h"

#include <meshoptimizer.h>

namespace Kalvoren {

// The members with written-out types select one overload by its signature, as decltype of an
// overloaded name is ambiguous. A signature that differs from the library's header fails to
// compile here.
struct MeshOptimizerLibrary {
	static constexpr LibraryName Name = {"MeshOptimizer", "meshoptimizer"};
	static const MeshOptimizerLibrary table;

	// the C functions (the header adds C++ templates of the same names for other index types)
	size_t (*meshopt_buildMeshletsBound)(size_t, size_t, size_t) = &::meshopt_buildMeshletsBound;
	size_t (*meshopt_buildMeshletsScan)(meshopt_Meshlet *, unsigned int *, unsigned char *, const unsigned int *, size_t, size_t, size_t, size_t) = &::meshopt_buildMeshletsScan;
	// Returns the number of distinct vertices and fills a table from old vertex to new, which the
	// two remap calls below then apply to the indices and to the vertices.
	size_t (*meshopt_generateVertexRemap)(unsigned int *, const unsigned int *, size_t, const void *, size_t, size_t) = &::meshopt_generateVertexRemap;
	size_t (*meshopt_generateVertexRemapMulti)(unsigned int *, const unsigned int *, size_t, size_t, const meshopt_Stream *, size_t) = &::meshopt_generateVertexRemapMulti;
	// Expects indices already ordered by meshopt_optimizeVertexCache, and gives up some of that
	// order within the threshold, the last argument.
	void (*meshopt_optimizeOverdraw)(unsigned int *, const unsigned int *, size_t, const float *, size_t, size_t, float) = &::meshopt_optimizeOverdraw;
	void (*meshopt_optimizeVertexCache)(unsigned int *, const unsigned int *, size_t, size_t) = &::meshopt_optimizeVertexCache;
	void (*meshopt_optimizeVertexCacheFifo)(unsigned int *, const unsigned int *, size_t, size_t, unsigned int) = &::meshopt_optimizeVertexCacheFifo;
	// Numbers the vertices by first use: indices 2, 0, 1 give vertex 2 the place 0, vertex 0 the
	// place 1 and vertex 1 the place 2.
	size_t (*meshopt_optimizeVertexFetchRemap)(unsigned int *, const unsigned int *, size_t, size_t) = &::meshopt_optimizeVertexFetchRemap;
	void (*meshopt_remapIndexBuffer)(unsigned int *, const unsigned int *, size_t, const unsigned int *) = &::meshopt_remapIndexBuffer;
	decltype(&::meshopt_remapVertexBuffer) meshopt_remapVertexBuffer = &::meshopt_remapVertexBuffer;
	// Returns the new index count. The indices still refer to the original vertices.
	size_t (*meshopt_simplify)(unsigned int *, const unsigned int *, size_t, const float *, size_t, size_t, size_t, float, unsigned int, float *) = &::meshopt_simplify;
};

} // namespace Kalvoren
