// The sample's computed content: the animated texture and the torus, read back from the engine
// objects behind the handles.
#include "Content.h"
#include "Watch.h"

#include <Kalvoren/Image.h>
#include <Kalvoren/ImageSampler.h>
#include <Kalvoren/Mesh.h>
#include <Kalvoren/MeshGeometry.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace sample;

namespace {

// Looks up the engine's object behind a C handle. Type and name must mean the same class, because
// the cast from a void pointer checks nothing. The reference does not own the object, so the
// wrapper that holds the handle must outlive it.
template <class Type> Type &engine(const void *handle, const char *name) {
	void *object = kvChecks_getObject(static_cast<kvHandle>(const_cast<void *>(handle)), name);
	EXPECT_NE(object, nullptr) << name;
	return *static_cast<Type *>(object);
}

// Compares each component on its own with an absolute tolerance, so the default suits values of
// about the size of the torus, not large ones.
void expectNear(const kvVector3f &v, float x, float y, float z, float tolerance = 1e-6f) {
	EXPECT_NEAR(v.x, x, tolerance);
	EXPECT_NEAR(v.y, y, tolerance);
	EXPECT_NEAR(v.z, z, tolerance);
}

} // namespace

TEST(Texture, TheFirstTexelAndTheCounterPeriod) {
	ImageColor first = textureTexel(0, 0, 0);
	EXPECT_EQ((std::vector<uint32_t>{first.r, first.g, first.b, first.a}), (std::vector<uint32_t>{0, 127, 255, 255}));
	// The counter has a period of 256, so t and t + 256 must give the same texel. The steps of 5
	// and 3 thin out the grid to keep the test quick while still reaching both edges, 255 being a
	// multiple of each.
	for(uint32_t t : {0u, 1u, 77u, 255u}) {
		for(uint32_t y = 0; y < 256; y += 5) {
			for(uint32_t x = 0; x < 256; x += 3) {
				ImageColor a = textureTexel(x, y, t), b = textureTexel(x, y, t + 256);
				// Comparing bytes is exact here, as the colour is four 32-bit numbers without
				// padding.
				ASSERT_EQ(std::memcmp(&a, &b, sizeof(a)), 0) << x << " " << y << " " << t;
				ASSERT_TRUE(a.r <= 255 && a.g <= 255 && a.b <= 255 && a.a == 255);
			}
		}
	}
}

TEST(Texture, TheImageHoldsThePattern) {
	Watch watch;
	// By the counter's period, the image at 256 must match the one at 0, while the one at 1 must
	// differ; otherwise the animation would stand still.
	Image image = createImage(256, 0), later = createImage(256, 256), next = createImage(256, 1);
	const Kalvoren::Image &pixels = engine<Kalvoren::Image>(image.handle, "Image");
	ASSERT_EQ(pixels.getWidth(), 256u);
	ASSERT_EQ(pixels.getFormat(), Kalvoren::FormatRGBAu8n);
	const uint8_t *data = static_cast<const uint8_t *>(pixels.getData());
	EXPECT_EQ((std::vector<uint8_t>(data, data + 4)), (std::vector<uint8_t>{0, 127, 255, 255}));
	Kalvoren::ImageSampler sampler(pixels);
	// Texels are numbered row by row, so 256 * 17 + 3 is x = 3, y = 17, and 65535 is the corner
	// (255, 255). An unequal x and y would reveal swapped axes.
	for(uint32_t texel : {0u, 255u, 256u * 17u + 3u, 65535u}) {
		Kalvoren::ImageColor c = sampler.get2D(texel % 256, texel / 256);
		ImageColor expected = textureTexel(texel % 256, texel / 256, 0);
		EXPECT_EQ((std::vector<uint32_t>{c.r, c.g, c.b, c.a}), (std::vector<uint32_t>{expected.r, expected.g, expected.b, expected.a}));
	}
	// Four bytes per texel, 262144 in all.
	const size_t size = 256 * 256 * 4;
	EXPECT_EQ(std::memcmp(data, engine<Kalvoren::Image>(later.handle, "Image").getData(), size), 0);
	EXPECT_NE(std::memcmp(data, engine<Kalvoren::Image>(next.handle, "Image").getData(), size), 0);
	// the samplers are gone, the images remain
	EXPECT_EQ(kvChecks_getLive("ImageSampler"), 0u);
	EXPECT_EQ(watch.lines.size(), 0u);
}

TEST(Torus, VerticesOnTheRingAndTheTube) {
	// Column 0, row 0 lies on the inner side of the tube: ring radius 8 minus tube radius 2 gives
	// 6, and the normal points back to the centre. Half a turn of the tube later, at row 16, it is
	// 8 + 2 = 10 and the normal points outwards.
	TorusVertex first = torusVertex(0, 0);
	expectNear(first.position, 0.0f, 6.0f, 0.0f);
	expectNear(first.normal, 0.0f, -1.0f, 0.0f);
	// Float comparison treats -0 and 0 as equal, so the sign of the second component is not
	// tested.
	EXPECT_EQ((std::vector<float>{first.tangent.x, first.tangent.y, first.tangent.z, first.tangent.w}), (std::vector<float>{-1.0f, -0.0f, 0.0f, 1.0f}));
	EXPECT_EQ(first.texcoord.x, 0.0f);
	EXPECT_EQ(first.texcoord.y, 0.0f);
	TorusVertex outer = torusVertex(0, 16);
	expectNear(outer.position, 0.0f, 10.0f, 0.0f);
	expectNear(outer.normal, 0.0f, 1.0f, 0.0f);
	for(uint32_t i = 0; i <= 64; i += 7) {
		// Rows 8 and 24 are a quarter and three quarters of the 32 steps round the tube, where z
		// reaches -2 and 2.
		EXPECT_NEAR(torusVertex(i, 8).position.z, -2.0f, 1e-6f);
		EXPECT_NEAR(torusVertex(i, 24).position.z, 2.0f, 1e-6f);
		// the seams: the last column lies on the first, up to the float sine of 2 pi times the radius
		const Vector3f seam = torusVertex(0, i % 33).position;
		// Rows run from 0 to 32, so i % 33 keeps the row valid: i = 35 tests row 2, i = 63 row 30.
		expectNear(torusVertex(64, i % 33).position, seam.x, seam.y, seam.z, 2e-6f);
		const Vector3f row = torusVertex(i, 0).position;
		expectNear(torusVertex(i, 32).position, row.x, row.y, row.z, 2e-6f);
	}
	TorusVertex last = torusVertex(64, 32);
	// The texture repeats 8 times round the ring and twice round the tube. The seam vertices share
	// positions but not texture coordinates, which is why they are stored twice.
	EXPECT_EQ(last.texcoord.x, 8.0f);
	EXPECT_EQ(last.texcoord.y, 2.0f);
	// A row has 65 vertices but 64 quads. Quad 64 therefore starts the second row at vertex 65,
	// and quad 2047, in row 31 and column 63, starts at 31 * 65 + 63 = 2078 and ends the mesh at
	// vertex 2144.
	EXPECT_EQ(torusQuad(0), (std::array<uint32_t, 4>{0, 1, 66, 65}));
	EXPECT_EQ(torusQuad(64), (std::array<uint32_t, 4>{65, 66, 131, 130}));
	EXPECT_EQ(torusQuad(2047), (std::array<uint32_t, 4>{2078, 2079, 2144, 2143}));
}

TEST(Torus, TheMeshHoldsOneGeometryOfFourAttributesOverQuadrilaterals) {
	Watch watch;
	Mesh mesh = createTorus();
	// only the mesh is left of what the build made
	EXPECT_EQ(watch[kvCheckCreated] - watch[kvCheckDeleted], 1);
	EXPECT_EQ(watch.lines.size(), 0u);
	const Kalvoren::Mesh &object = engine<Kalvoren::Mesh>(mesh.handle, "Mesh");
	ASSERT_EQ(object.getNumGeometries(), 1u);
	Kalvoren::MeshGeometry geometry = object.getGeometry(0);
	ASSERT_EQ(geometry.getNumAttributes(), 4u);
	const Kalvoren::MeshAttribute::Type types[] = {Kalvoren::MeshAttribute::TypePosition, Kalvoren::MeshAttribute::TypeBasis,
		Kalvoren::MeshAttribute::TypeNormal, Kalvoren::MeshAttribute::TypeTexCoord};
	for(uint32_t i = 0; i < 4; i++) {
		EXPECT_EQ(geometry.getAttribute(i).getType(), types[i]);
		EXPECT_EQ(geometry.getAttribute(i).getSize(), TorusVertices);
	}
	Kalvoren::MeshIndices indices = geometry.getIndices(0u);
	EXPECT_EQ(indices.getType(), Kalvoren::MeshIndices::TypeQuadrilateral);
	EXPECT_EQ(indices.getFormat(), Kalvoren::FormatRu16);
	// 64 * 32 quads with four indices each make 8192. The highest index, 2144, fits 16 bits.
	ASSERT_EQ(indices.getSize(), 8192u);
	EXPECT_EQ((std::vector<uint32_t>{indices.get(0), indices.get(1), indices.get(2), indices.get(3)}), (std::vector<uint32_t>{0, 1, 66, 65}));
	EXPECT_EQ((std::vector<uint32_t>{indices.get(8188), indices.get(8189), indices.get(8190), indices.get(8191)}),
		(std::vector<uint32_t>{2078, 2079, 2144, 2143}));
	// Vertex 1040 is 16 * 65, so column 0 of row 16, on the outer side.
	const auto *position = static_cast<const kvVector3f *>(geometry.getAttribute(0u).getPtr(1040));
	expectNear(*position, 0.0f, 10.0f, 0.0f);
	// the basis holds each vertex's normal and tangent, as halves
	Kalvoren::MeshAttribute normal(Kalvoren::MeshAttribute::TypeNormal, Kalvoren::FormatRGBf32, 0u, 0u);
	Kalvoren::MeshAttribute tangent(Kalvoren::MeshAttribute::TypeTangent, Kalvoren::FormatRGBAf32, 0u, 0u);
	// The two attributes start with no elements; unpacking fills them with one per vertex.
	ASSERT_TRUE(geometry.getAttribute(1u).unpackAttributes(normal, tangent));
	ASSERT_EQ(normal.getSize(), TorusVertices);
	for(uint32_t n : {0u, 1040u, 2144u}) {
		const TorusVertex vertex = torusVertex(n % 65, n / 65);
		// Halves just below 1 are 1/2048 apart, too coarse for the default tolerance, hence 1e-3.
		expectNear(*normal.get<kvVector3f>(n), vertex.normal.x, vertex.normal.y, vertex.normal.z, 1e-3f);
		const kvVector4f &packed = *tangent.get<kvVector4f>(n);
		expectNear(kvVector3f{packed.x, packed.y, packed.z}, vertex.tangent.x, vertex.tangent.y, vertex.tangent.z, 1e-3f);
		EXPECT_EQ(packed.w, 1.0f);
	}
	Kalvoren::BoundBoxf box = geometry.getBoundBox();
	// The extremes, 8 + 2 across the ring and 2 along z, are compared exactly.
	EXPECT_EQ((std::vector<float>{box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z}),
		(std::vector<float>{-10.0f, -10.0f, -2.0f, 10.0f, 10.0f, 2.0f}));
}
