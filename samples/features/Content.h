// What the sample draws, computed rather than read from files: an animated texture and a torus.
#pragma once

#include "Layer.h"

#include <array>

namespace sample {

// The colour of a texel of the texture at counter t: a pattern of bit operations on the texel
// coordinates and t through three phase-shifted cosines. It depends on the low 8 bits of x, y and t.
ImageColor textureTexel(uint32_t x, uint32_t y, uint32_t t);
// A new RGBAu8n image of size x size texels for the counter.
Image createImage(uint32_t size, uint32_t t);

// The torus: a ring of radius 8 and a tube of radius 2 on a grid of 64 steps around the ring by
// 32 around the tube, with seams: (65 x 33 vertices, row j from j * 65).
inline constexpr uint32_t TorusRingSteps = 64;
inline constexpr uint32_t TorusTubeSteps = 32;
inline constexpr uint32_t TorusVertices = (TorusRingSteps + 1) * (TorusTubeSteps + 1);
inline constexpr uint32_t TorusIndices = TorusRingSteps * TorusTubeSteps * 4;

struct TorusVertex {
	Vector3f position;
	Vector3f normal;
	Vector4f tangent;
	Vector2f texcoord;
};
// The vertex i around the ring (0 to 64) of row j around the tube (0 to 32).
TorusVertex torusVertex(uint32_t i, uint32_t j);
// The four corners of quadrilateral q (j * 64 + i).
std::array<uint32_t, 4> torusQuad(uint32_t q);
// The torus mesh: positions, a basis packed from normals and tangents, normals and texture
// coordinates over quadrilateral indices, with its bound box.
Mesh createTorus();

} // namespace sample
