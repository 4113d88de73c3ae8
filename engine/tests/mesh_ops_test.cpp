/*
 * Runs the operations that derive or rewrite mesh data: normals, tangents, bounds, islands and
 * reordering on single geometries, pooled calls on whole meshes, sampling of animation keys, and
 * the algorithms that reduce, refine, close and split. The inputs are small grids and an open box
 * whose counts and extents can be worked out by hand. Many checks rely on handles that share
 * storage, so indices taken from a geometry show what a later operation did to it, and writing
 * through them changes the geometry. The log level and the journal are global, and tests switch
 * them just around the calls concerned.
 */
#include <Kalvoren/Journal.h>
#include <Kalvoren/Log.h>
#include <Kalvoren/MeshAlgorithms.h>

#include <gtest/gtest.h>

#include "BoundedChild.h"
#include "MeshGrid.h"

#include <atomic>
#include <cmath>
#include <map>
#include <set>
#include <thread>

using namespace Kalvoren;

namespace {

// Turns vectors and matrices into lists of doubles that the test macros can compare and print. The
// comparison is exact, so it suits results that floats hold without rounding.
template <class Vector> std::vector<double> values(const Vector &v) { return std::vector<double>(v.data(), v.data() + Vector::Components); }
std::vector<double> values(const Matrix4x3d &m) { return std::vector<double>(m.data(), m.data() + 12); }

// The slot number returned by the create calls when they make nothing.
constexpr uint32_t None = 0xffffffffu;

// An open box: five faces of a unit cube (no top), eight positions shared.
MeshGeometry openBox() {
	MeshGeometry geometry("box");
	MeshAttribute position(MeshAttribute::TypePosition, FormatRGBf32, 8, "position", 0);
	// The three low bits of i are x, y and z: position 5, binary 101, lies at (1, 0, 1).
	for(uint32_t i = 0; i < 8; i++) position.setVector(i, Vector4f(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1), 1.0f));
	// The corners run so that the normals point out of the box. The first face goes from (0, 0, 0)
	// over (0, 1, 0) to (1, 1, 0), which gives -z. Positions 4 to 7 form the missing top.
	const uint32_t faces[][4] = {{0, 2, 3, 1}, {0, 1, 5, 4}, {1, 3, 7, 5}, {3, 2, 6, 7}, {2, 0, 4, 6}};
	MeshIndices indices(MeshIndices::TypeQuadrilateral, FormatRu16, 20, "position");
	for(uint32_t f = 0; f < 5; f++) indices.set(f * 4, faces[f][0], faces[f][1], faces[f][2], faces[f][3]);
	geometry.addAttribute(position, indices);
	return geometry;
}

// The corners keep their stored order and are not rotated, so a triangle may move as a whole, but
// one with cycled corners counts as another.
std::multiset<std::array<uint32_t, 3>> triangleSet(const MeshIndices &indices) {
	std::multiset<std::array<uint32_t, 3>> ret;
	for(uint32_t i = 0; i + 3 <= indices.getSize(); i += 3) ret.insert({indices.get(i), indices.get(i + 1), indices.get(i + 2)});
	return ret;
}

// Edges used by exactly one triangle.
uint32_t boundaryEdges(const MeshGeometry &geometry) {
	// Edges are told apart by position index, so two triangles that touch at separate copies of a
	// position are not neighbours here.
	MeshIndices indices = geometry.getAttribute(MeshAttribute::TypePosition).getIndices();
	std::map<std::pair<uint32_t, uint32_t>, int> edges;
	for(uint32_t i = 0; i + 3 <= indices.getSize(); i += 3) {
		for(uint32_t j = 0; j < 3; j++) {
			uint32_t a = indices.get(i + j), b = indices.get(i + (j + 1) % 3);
			// Neighbouring triangles usually run along their common edge in opposite directions.
			// Putting the smaller index first makes (3, 7) and (7, 3) the same key.
			edges[{std::min(a, b), std::max(a, b)}]++;
		}
	}
	uint32_t ret = 0;
	for(auto &edge : edges) ret += edge.second == 1 ? 1 : 0;
	return ret;
}

} // namespace

TEST(MeshGeometryOps, NormalsSmoothAndSplitByAngle) {
	MeshGeometry box = openBox();
	// smooth: one normal per position, the mean of the faces around it
	uint32_t slot = box.createNormals();
	ASSERT_NE(slot, None);
	MeshAttribute smooth = box.getAttribute(slot);
	EXPECT_EQ(smooth.getType(), MeshAttribute::TypeNormal);
	EXPECT_EQ(smooth.getSize(), 8u);
	// corner 0 sits on the bottom, front and left faces: (-1, -1, -1) / sqrt 3
	Vector3f n0(smooth.getVector(0));
	for(uint32_t c = 0; c < 3; c++) EXPECT_NEAR(n0.data()[c], -1.0 / std::sqrt(3.0), 1e-6);
	// an existing normal is kept without force
	EXPECT_EQ(box.createNormals(30.0f), slot);
	// split at 30 degrees: every corner takes its own face's normal
	ASSERT_EQ(box.createNormals(30.0f, true), slot);
	MeshAttribute flat = box.getAttribute(slot);
	// The faces meet at 90 degrees, well over the limit of 30, so none are blended. Equal normals
	// are stored once, which leaves five values for 20 corners.
	EXPECT_EQ(flat.getSize(), 5u);
	MeshIndices corners = flat.getIndices();
	EXPECT_EQ(corners.getSize(), 20u);
	// Corners 0 to 3 belong to the bottom face and corners 4 to 7 to the front one, so these two
	// lookups read the first corner of each.
	EXPECT_EQ(values(Vector3f(flat.getVector(corners.get(0)))), values(Vector3f(0, 0, -1)));
	EXPECT_EQ(values(Vector3f(flat.getVector(corners.get(4)))), values(Vector3f(0, -1, 0)));
	// append keeps the old normals beside the new ones
	EXPECT_EQ(box.createNormals(true, None, true), 2u);
	// The appended normals went to slot 2, behind the positions and the first normals, and both
	// sets remain.
	EXPECT_EQ(box.getNumAttributes(MeshAttribute::TypeNormal), 2u);
	MeshGeometry empty("empty");
	EXPECT_EQ(empty.createNormals(), None);
	EXPECT_FALSE(empty.createBounds());
}

TEST(MeshGeometryOps, TangentsFollowTheTextureAxes) {
	MeshGeometry quad = grid(1);
	MeshAttribute uv(MeshAttribute::TypeTexCoord, FormatRGf32, 4, "uv", 0);
	// u runs along -y, v along +x: uv = (1 - y, x) at the grid's positions (0 0, 1 0, 0 1, 1 1)
	const Vector4f coords[] = {Vector4f(1, 0, 0, 0), Vector4f(1, 1, 0, 0), Vector4f(0, 0, 0, 0), Vector4f(0, 1, 0, 0)};
	for(uint32_t i = 0; i < 4; i++) uv.setVector(i, coords[i]);
	// The texture coordinates reuse the position indices, so coordinate i belongs to position i.
	MeshIndices indices = quad.getIndices(0u);
	quad.addAttribute(uv, indices);
	uint32_t slot = quad.createTangents();
	ASSERT_NE(slot, None);
	MeshAttribute tangent = quad.getAttribute(slot);
	// All corners of the flat quad have the same tangent, and it is stored once.
	ASSERT_EQ(tangent.getSize(), 1u);
	Vector4f t = tangent.getVector(0);
	// The tangent points the way u grows. As u = 1 - y, that is towards smaller y.
	EXPECT_NEAR(t.x, 0.0f, 1e-6);
	EXPECT_NEAR(t.y, -1.0f, 1e-6);
	// The sign completes the basis: a normal along +z crossed with (0, -1, 0) gives +x, the
	// direction in which v grows, hence plus one.
	EXPECT_EQ(t.w, 1.0f);
	uint32_t basis = quad.createBasis();
	ASSERT_NE(basis, None);
	EXPECT_EQ(quad.getAttribute(basis).getType(), MeshAttribute::TypeBasis);
	// Without texture coordinates there is no direction to follow, and no attribute is made.
	MeshGeometry bare = grid(1);
	EXPECT_EQ(bare.createTangents(), None);
}

TEST(MeshGeometryOps, BoundsIslandsAndValidation) {
	MeshGeometry geometry = grid(4);
	ASSERT_TRUE(geometry.createBounds());
	EXPECT_EQ(values(geometry.getBoundBox().max), values(Vector3f(4, 4, 0)));
	// Half the diagonal of the 4 by 4 square: from the centre (2, 2) to a corner it is the root of
	// 4 + 4.
	EXPECT_NEAR(geometry.getBoundSphere().radius, std::sqrt(8.0), 1e-5);
	// bounds once set stay without force
	geometry.setBoundBox(BoundBoxf(Vector3f(0.0f), Vector3f(1.0f)));
	EXPECT_TRUE(geometry.createBounds());
	EXPECT_EQ(geometry.getBoundBox().max.x, 1.0f);
	// The arguments are the largest number of positions and of triangles in one island.
	uint32_t slot = geometry.createIslands(8, 6);
	ASSERT_NE(slot, None);
	MeshIndices islands = geometry.getIndices(slot);
	EXPECT_EQ(islands.getType(), MeshIndices::TypeIsland);
	// One island number for each of the 4 * 4 * 2 triangles.
	ASSERT_EQ(islands.getSize(), 32u);
	// every island within the limits
	MeshIndices triangles = geometry.getIndices(0u);
	// A set, because a position used by several triangles of an island counts once against the
	// limit.
	std::map<uint32_t, std::set<uint32_t>> vertices;
	std::map<uint32_t, uint32_t> counts;
	for(uint32_t t = 0; t < 32; t++) {
		counts[islands.get(t)]++;
		for(uint32_t j = 0; j < 3; j++) vertices[islands.get(t)].insert(triangles.get(t * 3 + j));
		// The numbers may not fall from one triangle to the next, so an island is one unbroken run
		// of triangles.
		if(t) {
			EXPECT_GE(islands.get(t), islands.get(t - 1));
		}
	}
	for(auto &count : counts) {
		EXPECT_LE(count.second, 6u);
		EXPECT_LE(vertices[count.first].size(), 8u);
	}
	// Two positions cannot hold even one triangle, so such a limit is refused.
	EXPECT_EQ(geometry.createIslands(2, 6), None);
	EXPECT_TRUE(geometry.validate());
	// The handle shares the geometry's storage, so this puts index 999 into the geometry itself,
	// which has 25 positions.
	triangles.set(0, 999);
	Log::setLevel(Log::Fatal);
	EXPECT_FALSE(geometry.validate());
	Log::setLevel(Log::Message);
}

TEST(MeshGeometryOps, OptimisationKeepsTheTriangles) {
	MeshGeometry geometry = grid(8);
	MeshIndices triangles = geometry.getIndices(0u);
	// shuffle the triangles so that there is something to do
	for(uint32_t t = 0; t < 128; t += 2) {
		// Swaps triangle t with 127 - t. As t is even the partner is odd, so no pair is swapped
		// back: 0 goes with 127, and 126 with 1.
		uint32_t a, b, c, d, e, f;
		triangles.get(t * 3, a, b, c);
		triangles.get((127 - t) * 3, d, e, f);
		triangles.set(t * 3, d, e, f);
		triangles.set((127 - t) * 3, a, b, c);
	}
	MeshIndices groups(MeshIndices::TypeGroup, FormatRu32, 128, "group");
	// Each triangle's group is set to its first index, so a group left behind when its triangle
	// moves no longer matches.
	for(uint32_t t = 0; t < 128; t++) groups.set(t, triangles.get(t * 3));
	geometry.addIndices(groups);
	// Taken before the call, because the handle will show the new order afterwards.
	auto before = triangleSet(triangles);
	ASSERT_TRUE(geometry.optimizeIndices());
	EXPECT_TRUE(geometry.isOptimized());
	EXPECT_EQ(triangleSet(triangles), before);
	// the per-triangle array moved with its triangles
	for(uint32_t t = 0; t < 128; t++) EXPECT_EQ(groups.get(t), triangles.get(t * 3));
	// positions in the order the indices first use them
	MeshAttribute position = geometry.getAttribute(MeshAttribute::TypePosition);
	// The corners are saved by value, since optimizeAttributes moves the positions and renumbers
	// the indices. What each corner resolves to must not change.
	std::vector<Vector3f> corners;
	for(uint32_t i = 0; i < triangles.getSize(); i++) corners.push_back(Vector3f(position.getVector(triangles.get(i))));
	ASSERT_TRUE(geometry.optimizeAttributes());
	uint32_t next = 0;
	for(uint32_t i = 0; i < triangles.getSize(); i++) {
		// An index may be at most one above the highest seen so far: 0, 1, 2, 1, 3 passes, while
		// 0, 2 fails because 1 was skipped.
		EXPECT_LE(triangles.get(i), next);
		if(triangles.get(i) == next) next++;
		EXPECT_EQ(values(Vector3f(position.getVector(triangles.get(i)))), values(corners[i]));
	}
	// a held view of the storage keeps it where it is
	triangles.addView();
	EXPECT_FALSE(geometry.optimizeIndices());
	// Balances addView; the view is released once the refusal has been checked.
	triangles.removeView();
}

TEST(MeshGeometryOps, CompareMaterialsAndPacking) {
	MeshGeometry a = grid(2), b = grid(2);
	EXPECT_EQ(a.compare(b), 0);
	EXPECT_EQ(a.compare(b, Matrix4x3f::translate(Vector3f(0.5f, 0, 0))), 1);
	// Position 0 moves from x = 0 to x = -1, which makes b the smaller one. The two results below
	// must therefore have opposite signs.
	b.getAttribute(0u).setVector(0, Vector4f(-1, 0, 0, 1));
	EXPECT_EQ(a.compare(b), 1);
	EXPECT_EQ(b.compare(a), -1);

	MeshIndices ids(MeshIndices::TypeMaterial, FormatRu32, 8, "material");
	// Even triangles use material 0 and odd ones material 2, so no triangle uses material 1.
	for(uint32_t t = 0; t < 8; t++) ids.set(t, t % 2 ? 2 : 0);
	a.addIndices(ids);
	MeshMaterial m0(a, "m"), m1(a, "unused"), m2(a, "m");
	m0.addParameter(MeshMaterial::TypeRoughness, 0.5f);
	m2.addParameter(MeshMaterial::TypeRoughness, 0.5f);
	// Materials 0 and 2 agree in name and roughness and become one, and material 1 goes because it
	// is not used. The triangles that named material 2 have to be renumbered to 0.
	a.optimizeMaterials();
	ASSERT_EQ(a.getNumMaterials(), 1u);
	for(uint32_t t = 0; t < 8; t++) EXPECT_EQ(ids.get(t), 0u);
	// The handle outlives the removal, but it no longer leads to a geometry.
	EXPECT_FALSE(m1.getGeometry().isValidPtr());

	MeshGeometry c = grid(1);
	MeshIndices corners = c.getIndices(0u);
	MeshAttribute uv0(MeshAttribute::TypeTexCoord, FormatRGf32, 4, "uv", 0), uv1(MeshAttribute::TypeTexCoord, FormatRGf32, 4, "uv", 1);
	// The one value that is set on purpose, so that it can be followed through packing and
	// unpacking.
	uv1.setVector(3, Vector4f(7, 8, 0, 0));
	c.addAttribute(uv0, corners);
	c.addAttribute(uv1, corners);
	ASSERT_TRUE(c.packAttributes());
	ASSERT_EQ(c.getNumAttributes(MeshAttribute::TypeTexCoord), 1u);
	MeshAttribute packed = c.getAttribute(MeshAttribute::TypeTexCoord);
	EXPECT_TRUE(packed.isPacked());
	EXPECT_EQ(packed.getFormat(), FormatRGBAf32);
	// The first set takes x and y and the second z and w, so the 8 that was y of the second set is
	// now w.
	EXPECT_EQ(packed.getVector(3).w, 8.0f);
	ASSERT_TRUE(c.unpackAttributes());
	ASSERT_EQ(c.getNumAttributes(MeshAttribute::TypeTexCoord), 2u);
	EXPECT_EQ(c.getAttribute(MeshAttribute::TypeTexCoord, 1).getVector(3).y, 8.0f);
}

TEST(MeshGeometryOps, WholeMeshOperationsRunOnThePool) {
	Mesh mesh;
	MeshNode node(mesh, "node");
	for(uint32_t i = 0; i < 6; i++) {
		MeshGeometry geometry = grid(3 + i);
		mesh.addGeometry(geometry, node);
	}
	Async async;
	ASSERT_TRUE(async.init(3));
	EXPECT_TRUE(mesh.createNormals(false, &async));
	EXPECT_TRUE(mesh.createBounds(true, &async));
	EXPECT_TRUE(mesh.optimizeIndices(16, true, &async));
	for(uint32_t i = 0; i < 6; i++) {
		EXPECT_TRUE(mesh.getGeometry(i).hasAttribute(MeshAttribute::TypeNormal));
		EXPECT_TRUE(mesh.getGeometry(i).isOptimized());
	}
	async.shutdown();
	// The widest grid is the last one, 3 + 5 = 8 quads across.
	EXPECT_EQ(mesh.getBoundBox().max.x, 8.0);
	mesh.setTransform(Vector3d(2, 1, 1));
	// The scale is written into the positions: the first grid was 3 wide and now reaches 3 * 2 =
	// 6.
	EXPECT_EQ(mesh.getGeometry(0).getAttribute(MeshAttribute::TypePosition).getBoundBox().max.x, 6.0f);
	size_t positions = mesh.getNumGeometryPositions();
	mesh.mergeGeometries();
	ASSERT_EQ(mesh.getNumGeometries(), 1u);
	// Merging adds the positions up and does not join equal ones, so the total stays the same.
	EXPECT_EQ(mesh.getNumGeometryPositions(), positions);
	EXPECT_TRUE(mesh.getGeometry(0).validate());
	EXPECT_EQ(node.getNumGeometries(), 1u);
}

TEST(MeshAnimationTest, KeysSampleWithLerpAndSlerp) {
	MeshTransform track;
	track.setTranslate(1.0, Vector3d(0, 0, 0));
	track.setTranslate(3.0, Vector3d(4, 2, 0));
	track.setScale(0.0, Vector3f(1, 1, 1));
	track.setScale(2.0, Vector3f(3, 1, 1));
	Quaternionf q0 = Quaternionf::identity, q1 = Quaternionf::rotateZ(90.0f);
	track.setRotate(0.0, q0);
	track.setRotate(1.0, q1);
	// The range covers the keys of all parts: scale and rotation start at 0, and the last
	// translation is at 3.
	EXPECT_EQ(track.getMinTime(), 0.0);
	EXPECT_EQ(track.getMaxTime(), 3.0);
	// Time 2.5 is three quarters of the way from 1 to 3, and 0.75 * (4, 2, 0) is (3, 1.5, 0).
	EXPECT_EQ(values(track.getTranslate(2.5)), values(Vector3d(3, 1.5, 0)));
	// before the first key and after the last the end keys hold
	EXPECT_EQ(values(track.getTranslate(-5.0)), values(Vector3d(0, 0, 0)));
	EXPECT_EQ(values(track.getTranslate(10.0)), values(Vector3d(4, 2, 0)));
	// A quarter of the way from 1 to 3 along the scale keys: 1 + 0.25 * 2.
	EXPECT_FLOAT_EQ(track.getScale(0.5).x, 1.5f);
	Quaternionf half = track.getRotate(0.5);
	// Half of the 90 degree turn is 45, and a quaternion holds the sine and cosine of half its
	// angle, 22.5.
	EXPECT_NEAR(half.z, std::sin(22.5 * M_PI / 180.0), 1e-6);
	EXPECT_NEAR(half.w, std::cos(22.5 * M_PI / 180.0), 1e-6);
	// a key within the threshold of another replaces it
	track.setTranslate(3.0 + 1e-8, Vector3d(8, 0, 0));
	EXPECT_EQ(track.getTranslate(3.0).x, 8.0);
	track.setTranslate(3.1, Vector3d(9, 0, 0), 0.2f);
	// The key keeps its time of 3.0 and takes the new value. Had it moved to 3.1, this would read
	// 9 * 2 / 2.1, about 8.57.
	EXPECT_EQ(track.getTranslate(3.0).x, 9.0);
	Matrix4x3d m = track.getTransform(0.5);
	// The rotation sampled earlier is still valid, since only translation keys have changed in
	// between.
	Matrix4x3d expected = Matrix4x3d::compose(track.getTranslate(0.5), Quaterniond(half.x, half.y, half.z, half.w), Vector3d(track.getScale(0.5)));
	for(uint32_t i = 0; i < 12; i++) EXPECT_NEAR(m.data()[i], expected.data()[i], 1e-6);
	// transform keys win over the parts
	track.setTransform(0.0, Matrix4x3d::translate(Vector3d(1, 1, 1)));
	// A single transform key holds for all times. The translation keys alone would give y = 0
	// here.
	EXPECT_EQ(track.getTransform(7.0).m13, 1.0);
	track.setTranslate(2.0, Vector3d(2, 1, 0));
	// The key just set is off the line between its neighbours, which would give x = 4.5 at time 2,
	// so thinning out the keys must not drop it.
	track.optimize(1e-6f);
	EXPECT_EQ(track.getTranslate(2.0).x, 2.0);
}

TEST(MeshAnimationTest, TimeEvaluatesTheHierarchy) {
	Mesh mesh;
	MeshNode root(mesh, "root");
	MeshNode child(mesh, &root, "child");
	MeshNode still(mesh, "still");
	still.setLocalTransform(Matrix4x3d::translate(Vector3d(0, 0, 7)));
	MeshAnimation animation(mesh, "move");
	// One track per node, numbered as the nodes are: root 0, child 1, still 2.
	animation.setNumTransforms(3);
	animation.setTranslate(0.0, 0, Vector3d(0, 0, 0));
	animation.setTranslate(2.0, 0, Vector3d(2, 0, 0));
	animation.setTranslate(0.0, 1, Vector3d(0, 1, 0));
	animation.setTranslate(4.0, 1, Vector3d(0, 5, 0));
	animation.setTime(1.0);
	EXPECT_EQ(animation.getLocalTransform(0u).m03, 1.0);
	// The global transform includes the parent's: x = 1 comes from the root's track, and y = 1 + 4
	// * 1 / 4 = 2 from the child's own.
	EXPECT_EQ(animation.getGlobalTransform(child).m03, 1.0);
	EXPECT_EQ(animation.getGlobalTransform(child).m13, 2.0);
	// No keys were set for this node, so it keeps its own local transform.
	EXPECT_EQ(animation.getGlobalTransform(still).m23, 7.0);
	// looping wraps into the keys' range, without it the time is clamped
	animation.setTime(5.0, Matrix4x3d::translate(Vector3d(0, 0, 1)), true);
	// The keys span 0 to 4 over all tracks, so 5 wraps round to 1.
	EXPECT_EQ(animation.getTime(), 1.0);
	// The transform handed to setTime is applied on top of the whole hierarchy and therefore
	// reaches the root.
	EXPECT_EQ(animation.getGlobalTransform(0u).m23, 1.0);
	animation.setTime(5.0, false);
	EXPECT_EQ(animation.getTime(), 4.0);
	animation.setTime(4.5, true, 1.0, 3.0);
	// With the range 1 to 3 given, 4.5 lies 3.5 past the start. Taking off one length of 2 leaves
	// 1.5, and 1 + 1.5 is 2.5.
	EXPECT_EQ(animation.getTime(), 2.5);
	EXPECT_EQ(values(animation.getLocalTransform(99u)), values(Matrix4x3d::identity));
	// a node past the tracks is refused
	Log::setLevel(Log::Fatal);
	// Three tracks take node numbers 0 to 2. Number 3 must not make the animation grow.
	animation.setTranslate(0.0, 3, Vector3d(1, 1, 1));
	Log::setLevel(Log::Message);
	EXPECT_EQ(animation.getNumTransforms(), 3u);
	MeshGeometry geometry = grid(1);
	mesh.addGeometry(geometry, child);
	animation.setTime(2.0, false);
	// At time 2 the root has moved by x = 2 and the child by y = 1 + 4 * 2 / 4 = 3, so the unit
	// square lies between (2, 3) and (3, 4).
	BoundBoxd box = animation.getBoundBox(geometry);
	EXPECT_EQ(values(box.min), values(Vector3d(2, 3, 0)));
	EXPECT_EQ(values(animation.getBoundBox().max), values(Vector3d(3, 4, 0)));
	Journal::clear();
	Journal::setEnabled(true);
	// The short form loops by default and takes the full float range as its limits, which is what
	// the first expected entry shows. The second form writes the word transform in place of the
	// matrix.
	animation.setTime(0.5);
	animation.setTime(0.5, Matrix4x3d::identity, false, 0.0, 1.0);
	Journal::setEnabled(false);
	std::string text = kalvoren_journal_text();
	EXPECT_NE(text.find("MeshAnimation::setTime(0.5, 1, -3.40282e+38, 3.40282e+38)"), std::string::npos) << text;
	EXPECT_NE(text.find("MeshAnimation::setTime(0.5, transform, 0, 0, 1)"), std::string::npos) << text;
}

TEST(MeshAlgorithms, ReduceRefineAndSolid) {
	MeshGeometry src = grid(16), dest("dest");
	std::vector<uint32_t> progress;
	Function<bool(uint32_t)> func([&](uint32_t value) {
		progress.push_back(value);
		return true;
	});
	ASSERT_TRUE(MeshReduce::collapse(dest, src, 0.25f, 0.0f, &func));
	EXPECT_EQ(progress, std::vector<uint32_t>({0, 50, 100}));
	uint32_t reduced = dest.getAttribute(MeshAttribute::TypePosition).getIndices().getSize() / 3;
	// A quarter of the 512 triangles is 128. The ratio is a target and not an exact count, so
	// eight more are allowed.
	EXPECT_LE(reduced, 512u / 4u + 8u);
	EXPECT_GT(reduced, 0u);
	// a flat grid stays flat and covers the same square
	EXPECT_EQ(values(dest.getAttribute(MeshAttribute::TypePosition).getBoundBox().max), values(Vector3f(16, 16, 0)));
	// a false answer stops the work
	uint32_t calls = 0;
	// Answers true to the first call and false to the second. The count of 2 below shows that
	// nothing is reported after the refusal.
	Function<bool(uint32_t)> stop([&](uint32_t) { return ++calls < 2; });
	EXPECT_FALSE(MeshReduce::collapse(dest, src, 0.5f, 0.0f, &stop));
	EXPECT_EQ(calls, 2u);

	MeshGeometry fine("fine");
	ASSERT_TRUE(MeshRefine::subdiv(fine, grid(1), 3));
	// Each step turns a triangle into four, so three steps give 4 * 4 * 4 = 64 for each of the
	// two. The sides end up 8 long, which makes 9 * 9 = 81 shared positions.
	EXPECT_EQ(fine.getAttribute(MeshAttribute::TypePosition).getIndices().getSize(), 2u * 64u * 3u);
	EXPECT_EQ(fine.getAttribute(MeshAttribute::TypePosition).getSize(), 81u);
	Log::setLevel(Log::Fatal);
	// Forty steps would multiply the triangles by 4 to the power of 40, far more than 32-bit
	// indices can address.
	EXPECT_FALSE(MeshRefine::subdiv(fine, grid(1), 40));
	Log::setLevel(Log::Message);

	MeshGeometry solid("solid");
	MeshGeometry box = openBox();
	// Shows first that the helper finds the border of an open grid, so that the zero for the
	// closed box means something.
	EXPECT_GT(boundaryEdges(MeshGeometry(grid(1))), 0u);
	ASSERT_TRUE(MeshSolid::create(solid, box));
	EXPECT_EQ(boundaryEdges(solid), 0u);
	// The five quads make 10 triangles, and the opening adds four, as many as it has edges.
	EXPECT_EQ(solid.getAttribute(MeshAttribute::TypePosition).getIndices().getSize(), (10u + 4u) * 3u);
	MeshGeometry nothing("nothing");
	EXPECT_FALSE(MeshSolid::create(solid, nothing));
}

TEST(MeshAlgorithms, GraphOnThePoolCallsBackFromItsThreads) {
	Mesh src, dest;
	for(uint32_t i = 0; i < 4; i++) {
		MeshGeometry geometry = grid(6);
		src.addGeometry(geometry);
	}
	Async async;
	ASSERT_TRUE(async.init(2));
	std::thread::id caller = std::this_thread::get_id();
	// Atomic because the callback may run on several pool threads at once.
	std::atomic<uint32_t> calls{0}, foreign{0};
	Function<bool(uint32_t)> func([&](uint32_t) {
		calls++;
		if(std::this_thread::get_id() != caller) foreign++;
		return true;
	});
	ASSERT_TRUE(MeshGraph::create(dest, src, 16, 12, &func, &async));
	EXPECT_EQ(calls.load(), 4u);
	EXPECT_EQ(foreign.load(), 4u);
	async.shutdown();
	// 72 triangles in islands of at most 12: at least 6 children each
	ASSERT_GE(dest.getNumGeometries(), 4u + 24u);
	MeshGeometry parent = dest.getGeometry(0);
	// 72 / 12 = 6, the fewest islands that can hold all the triangles of one geometry.
	EXPECT_GE(parent.getNumChildren(), 6u);
	// Handles are compared by the object behind them, since getChild and getParent0 hand out
	// handles and not the objects themselves.
	EXPECT_EQ(parent.getChild(0).getParent0().getInternalPtr(), parent.getInternalPtr());
	EXPECT_EQ(src.getNumGeometries(), 4u);
	Function<bool(uint32_t)> stop([](uint32_t) { return false; });
	EXPECT_FALSE(MeshGraph::create(dest, src, 16, 12, &stop));
	EXPECT_FALSE(MeshGraph::create(dest, src, 2, 12));
}

// A graph made of a graph keeps the children its geometries had, which the mesh lists already:
// every generation lists each geometry once.
TEST(MeshAlgorithms, AGraphOfAGraphListsEachGeometryOnce) {
	Mesh mesh;
	for(uint32_t i = 0; i < 2; i++) {
		MeshGeometry geometry = grid(4);
		mesh.addGeometry(geometry);
	}
	for(uint32_t generation = 1; generation <= 3; generation++) {
		Mesh graph;
		ASSERT_TRUE(MeshGraph::create(graph, mesh, 16, 12));
		// The set drops repeats, so it comes out smaller than the list if a geometry is listed
		// twice.
		std::set<const void *> listed;
		for(uint32_t i = 0; i < graph.getNumGeometries(); i++) listed.insert(graph.getGeometry(i).getInternalPtr());
		EXPECT_EQ(listed.size(), graph.getNumGeometries()) << "generation " << generation;
		for(uint32_t i = 0; i < graph.getNumGeometries(); i++) {
			MeshGeometry geometry = graph.getGeometry(i);
			// A child has to be in the mesh's own list as well, not just reachable through its
			// parent.
			for(uint32_t c = 0; c < geometry.getNumChildren(); c++) EXPECT_EQ(listed.count(geometry.getChild(c).getInternalPtr()), 1u);
		}
		// The next round starts from geometries that already have children, which is the case
		// under test.
		mesh = graph;
	}
}

// A mesh that lists one geometry many times: a pooled call makes its normals once, on one thread.
TEST(MeshAlgorithms, APooledCallWorksOnAGeometryListedTwiceOnce) {
	Async async;
	ASSERT_TRUE(async.init(8));
	// Repeated because a clash between threads depends on timing and need not show in a single
	// round.
	for(uint32_t round = 0; round < 100; round++) {
		MeshGeometry geometry = grid(8);
		Mesh mesh;
		// The false lets the same geometry be listed again, as the count of 16 below confirms.
		for(uint32_t i = 0; i < 16; i++) mesh.addGeometry(geometry, false);
		ASSERT_EQ(mesh.getNumGeometries(), 16u);
		// Forced, so that normals which already exist are no reason to skip a listing.
		ASSERT_TRUE(mesh.createNormals(true, &async)) << "round " << round;
		ASSERT_EQ(geometry.getNumAttributes(MeshAttribute::TypeNormal), 1u) << "round " << round;
	}
	async.shutdown();
}

#if !defined(__SANITIZE_ADDRESS__) // the sanitizer cannot run in a bounded address space
TEST(MeshAlgorithms, GraphTakesMemoryInProportionToTheMesh) {
	// 1250 separate tiles of 4 x 4 quads, 40,000 triangles and 31,250 positions (under a
	// megabyte): each tile one island of its own 25 positions. A split that gave every island
	// the whole position array would need half a gigabyte.
	constexpr uint32_t tiles = 1250, side = 5;
	MeshGeometry geometry("tiles");
	MeshAttribute position(MeshAttribute::TypePosition, FormatRGBf32, tiles * side * side, "position", 0);
	MeshIndices indices(MeshIndices::TypeTriangle, FormatRu32, tiles * 32 * 3, "position");
	for(uint32_t t = 0, i = 0; t < tiles; t++) {
		uint32_t first = t * side * side;
		// Tiles are 4 wide and placed 6 apart, so neighbours neither touch nor share positions.
		// Within a tile, v counts along x first and then along y.
		for(uint32_t v = 0; v < side * side; v++) position.setVector(first + v, Vector4f(float(t * (side + 1) + v % side), float(v / side), 0.0f, 1.0f));
		for(uint32_t q = 0; q < 16; q++, i += 6) {
			// The quad's lower left position. Rows are five positions apart: quad 5 is row 1,
			// column 1, and starts at first + 6.
			uint32_t a = first + q / 4 * side + q % 4;
			indices.set(i, a, a + 1, a + side + 1);
			indices.set(i + 3, a, a + side + 1, a + side);
		}
	}
	geometry.addAttribute(position, indices);
	Mesh src;
	src.addGeometry(geometry);
	// The memory limit is 64 MiB. The outcome comes back as a number, so the lambda returns a
	// separate code for each way to fail instead of using the test macros.
	int status = runBounded(64u << 20, [&] {
		Mesh dest;
		// 25 positions and 32 triangles are exactly one tile.
		if(!MeshGraph::create(dest, src, side * side, 32)) return 11;
		MeshGeometry parent = dest.getGeometry(0);
		if(parent.getNumChildren() != tiles || dest.getNumGeometries() != tiles + 1) return 12;
		MeshGeometry last = parent.getChild(tiles - 1);
		// The last child must hold its own 25 positions and not the 31,250 of the source.
		return last.getAttribute(MeshAttribute::TypePosition).getSize() == side * side ? 0 : 13;
	});
	EXPECT_EQ(status, 0) << "11: no split, 12: other children, 13: other positions, 100: no limit, 101: an exception, above 128: a signal";
}
#endif

TEST(MeshAlgorithms, MeshFormsWorkOnEveryGeometry) {
	Mesh src, dest;
	MeshNode node(src, "node");
	MeshGeometry a = grid(4, "a"), b = grid(2, "b");
	src.addGeometry(a, node);
	src.addGeometry(b, node);
	ASSERT_TRUE(MeshRefine::subdiv(dest, src, 1));
	ASSERT_EQ(dest.getNumGeometries(), 2u);
	EXPECT_EQ(std::string(dest.getGeometry(1).getName().get()), "b");
	// The second grid has 8 triangles, and one step makes four of each.
	EXPECT_EQ(dest.getGeometry(1).getAttribute(MeshAttribute::TypePosition).getIndices().getSize(), 8u * 4u * 3u);
	EXPECT_EQ(dest.getNode(0).getNumGeometries(), 2u);
	std::vector<uint32_t> progress;
	Function<bool(uint32_t)> func([&](uint32_t value) {
		progress.push_back(value);
		return true;
	});
	ASSERT_TRUE(MeshReduce::collapse(dest, src, 0.5f, 0.0f, &func));
	// Progress covers the mesh as a whole: two geometries still give one run from 0 to 100.
	EXPECT_EQ(progress, std::vector<uint32_t>({0, 50, 100}));
	// Source and destination are the same mesh here, so the call must not lose its input while it
	// writes the result.
	ASSERT_TRUE(MeshSolid::create(src, src));
	EXPECT_EQ(boundaryEdges(src.getGeometry(0)), 0u);
}
