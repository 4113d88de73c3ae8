// A flat mesh for the mesh tests: n by n unit quads in the xy plane, each split into the triangles
// (a b c) and (a c d), positions only. The vertex of column x and row y is (x, y, 0) and has the
// number y (n + 1) + x.
#pragma once

#include <Kalvoren/Mesh.h>
#include <Kalvoren/MeshGeometry.h>

#include <string>

inline Kalvoren::MeshGeometry grid(uint32_t n, const char *name = "grid") {
	using namespace Kalvoren;
	MeshGeometry geometry(name);
	MeshAttribute position(MeshAttribute::TypePosition, FormatRGBf32, (n + 1) * (n + 1), "position", 0);
	for(uint32_t y = 0; y <= n; y++) {
		for(uint32_t x = 0; x <= n; x++) position.setVector(y * (n + 1) + x, Vector4f(float(x), float(y), 0.0f, 1.0f));
	}
	MeshIndices indices(MeshIndices::TypeTriangle, FormatRu32, n * n * 6, "position");
	uint32_t i = 0;
	for(uint32_t y = 0; y < n; y++) {
		for(uint32_t x = 0; x < n; x++) {
			uint32_t a = y * (n + 1) + x, b = a + 1, c = a + n + 2, d = a + n + 1;
			indices.set(i, a, b, c);
			indices.set(i + 3, a, c, d);
			i += 6;
		}
	}
	geometry.addAttribute(position, indices);
	return geometry;
}

// A mesh of one such grid saved under the name, for calls that load one by name: false where the
// save fails.
inline bool savedGrid(uint32_t n, const std::string &name) {
	Kalvoren::Mesh mesh;
	Kalvoren::MeshGeometry geometry = grid(n);
	mesh.addGeometry(geometry);
	return mesh.save(name.c_str());
}
