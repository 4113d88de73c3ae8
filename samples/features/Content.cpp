/*
 * Computes the sample's texture and torus mesh from formulas. createImage asks textureTexel for
 * each texel, and createTorus fills one element per grid vertex from torusVertex. torusQuad then
 * indexes that same grid, so both must keep to rows of 65 vertices. No state is kept between
 * calls, so a counter value gives the same image each time.
 */
#include "Content.h"

#include <cmath>
#include <cstring>

namespace sample {

namespace {

// float32 values of the angles
constexpr float Pi = 3.1415927f;
constexpr float Pi2 = 6.2831855f;
constexpr float HalfPi = 1.5707964f;

constexpr float RingRadius = 8.0f;
constexpr float TubeRadius = 2.0f;

// Copies sizeof(value) raw bytes, so the argument's type must match the attribute's format; hence
// the casts to the C vector types at the calls.
template <class Value> void writeElement(MeshAttribute &attribute, uint32_t index, const Value &value) {
	// the C interface has reported an element it does not give
	if(void *element = kvMeshAttribute_getPtr_u(attribute.handle, index)) std::memcpy(element, &value, sizeof(value));
}

} // namespace

ImageColor textureTexel(uint32_t x, uint32_t y, uint32_t t) {
	// The subtraction may wrap below zero, which is harmless because only the low 8 bits are kept:
	// x = 1, y = 2, t = 0 gives 0xFFFFFFFF ^ 3, masked to 252.
	uint32_t k = ((x - (y ^ t)) ^ ((x ^ t) + y)) & 255u;
	float v = static_cast<float>(k) / 63.0f;
	// Maps the cosine from -1..1 to 0..255, and the casts below truncate: k = 0 gives red 0, green
	// 127 and blue 255.
	float r = 127.5f * std::cos(v + Pi) + 127.5f;
	float g = 127.5f * std::cos(v + HalfPi) + 127.5f;
	float b = 127.5f * std::cos(v) + 127.5f;
	return ImageColor(static_cast<uint32_t>(r), static_cast<uint32_t>(g), static_cast<uint32_t>(b), 255);
}

Image createImage(uint32_t size, uint32_t t) {
	Image image;
	image.create2D(FormatRGBAu8n, size);
	ImageSampler sampler(image);
	for(uint32_t y = 0; y < size; y++) {
		for(uint32_t x = 0; x < size; x++) sampler.set2D(x, y, textureTexel(x, y, t));
	}
	return image;
}

TorusVertex torusVertex(uint32_t i, uint32_t j) {
	const Vector2f step = Vector2f(1.0f) / Vector2f(Vector2u(TorusRingSteps, TorusTubeSteps));
	const float scale = RingRadius / TubeRadius;
	float v = static_cast<float>(j) * step.y;
	// The quarter turn back starts row 0 on the inner edge, where ring is 6; row 16 lies on the
	// outer edge, where it is 10.
	float a = v * Pi2 - HalfPi;
	float sa = std::sin(a), ca = std::cos(a);
	float ring = TubeRadius * sa + RingRadius;
	float depth = -ca * TubeRadius;
	float u = static_cast<float>(i) * step.x;
	float b = u * Pi2;
	float sb = std::sin(b), cb = std::cos(b);
	TorusVertex vertex;
	vertex.position = Vector3f(ring * -sb, ring * cb, depth);
	vertex.normal = Vector3f(sa * -sb, sa * cb, -ca);
	// The direction in which the position moves as b grows, at unit length.
	vertex.tangent = Vector4f(-cb, -sb, 0.0f, 1.0f);
	// Runs to 8 around the ring and 2 around the tube, so the seam vertices share positions but
	// not texture coordinates.
	vertex.texcoord = Vector2f(u * scale, v) * 2.0f;
	return vertex;
}

std::array<uint32_t, 4> torusQuad(uint32_t q) {
	// Rows hold 65 vertices but 64 quadrilaterals, so each row skips its seam vertex: q = 64 gives
	// base 65 and corners 65, 66, 131, 130.
	uint32_t base = (TorusRingSteps + 1) * (q / TorusRingSteps) + q % TorusRingSteps;
	return {base, base + 1, base + TorusRingSteps + 2, base + TorusRingSteps + 1};
}

Mesh createTorus() {
	Mesh mesh;
	MeshAttribute position(AttributeTypePosition, FormatRGBf32, TorusVertices, 0);
	MeshAttribute normal(AttributeTypeNormal, FormatRGBf32, TorusVertices, 0);
	MeshAttribute tangent(AttributeTypeTangent, FormatRGBAf32, TorusVertices, 0);
	MeshAttribute texcoord(AttributeTypeTexCoord, FormatRGf32, TorusVertices, 0);
	uint32_t n = 0;
	for(uint32_t j = 0; j <= TorusTubeSteps; j++) {
		for(uint32_t i = 0; i <= TorusRingSteps; i++, n++) {
			TorusVertex vertex = torusVertex(i, j);
			writeElement(position, n, static_cast<const kvVector3f &>(vertex.position));
			writeElement(normal, n, static_cast<const kvVector3f &>(vertex.normal));
			writeElement(tangent, n, static_cast<const kvVector4f &>(vertex.tangent));
			writeElement(texcoord, n, static_cast<const kvVector2f &>(vertex.texcoord));
		}
	}
	MeshAttribute basis(AttributeTypeBasis, FormatRGBAu32, TorusVertices, 0);
	// Needs the normals and tangents already written by the loop above. The tangents reach the
	// geometry only through this basis.
	basis.packAttributes(normal, tangent, FormatRGBAf16);
	// 16-bit indices below 65535 vertices: the largest 16-bit value is not an index
	MeshIndices indices(IndicesTypeQuadrilateral, TorusVertices < 65535 ? FormatRu16 : FormatRu32, TorusIndices);
	for(uint32_t q = 0; q < TorusRingSteps * TorusTubeSteps; q++) {
		std::array<uint32_t, 4> quad = torusQuad(q);
		indices.set(4 * q, quad[0], quad[1], quad[2], quad[3]);
	}
	MeshGeometry geometry(mesh);
	geometry.addAttribute(position, indices);
	geometry.addAttribute(basis, indices);
	geometry.addAttribute(normal, indices);
	geometry.addAttribute(texcoord, indices);
	const float extent = RingRadius + TubeRadius;
	geometry.setBoundBox(BoundBoxf(Vector3f(-extent, -extent, -TubeRadius), Vector3f(extent, extent, TubeRadius)));
	mesh.createBounds();
	// the wrappers go in the reverse order of their making: geometry, indices, basis, the
	// texture coordinates, tangents, normals and positions
	return mesh;
}

} // namespace sample
