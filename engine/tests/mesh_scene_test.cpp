/*
 * Exercises the engine's mesh scene graph and its reading and writing of OBJ and native files,
 * through the public handles. The MeshScene tests build small graphs in memory and check indices,
 * links and transforms. The MeshFile tests mostly write text or a saved scene into a per-test
 * temporary folder, load it back and compare, then repeat with damaged, cut or oddly named input.
 * fullScene builds the richest mesh and expectSameScene checks a copy against it, so the two
 * depend on the same creation order and constants. The log level and the journal switch are
 * process-wide, so tests that change them set them back before they end.
 */
#include <Kalvoren/Async.h>
#include <Kalvoren/Blob.h>
#include <Kalvoren/File.h>
#include <Kalvoren/Journal.h>
#include <Kalvoren/Log.h>
#include <Kalvoren/Mesh.h>

#include "BoundedChild.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

using namespace Kalvoren;

namespace {

// Turns a vector into doubles so EXPECT_EQ can compare it with another type and print both sides.
// Every float is exactly representable as a double, so the widening neither hides nor creates a
// difference.
template <class Vector> std::vector<double> values(const Vector &v) { return std::vector<double>(v.data(), v.data() + Vector::Components); }
// A plain overload wins over the template for matrices, whose twelve entries make three rows of
// four.
std::vector<double> values(const Matrix4x3d &m) { return std::vector<double>(m.data(), m.data() + 12); }
// The order r, g, b, a lets a Color be compared directly with a Vector4f, as the material checks
// do.
std::vector<double> values(const Color &c) { return {c.r, c.g, c.b, c.a}; }

// The value expected wherever a lookup finds nothing, an add is refused, a part belongs to no
// mesh, or a triangle has no material. As the largest 32-bit number it can't be mistaken for the
// small indices used here.
constexpr uint32_t None = 0xffffffffu;

// A file in the test's own temporary directory.
struct TempDir {
	std::filesystem::path path;
	TempDir() {
		// The process id and the test's name keep tests that run at the same time out of each
		// other's files. googletest gives no current test info outside a running test, so a
		// TempDir must be created inside a test body.
		path = std::filesystem::temp_directory_path() / ("kalvoren_mesh_" + std::to_string(::getpid()) + "_" + testing::UnitTest::GetInstance()->current_test_info()->name());
		std::filesystem::create_directories(path);
	}
	// Takes every file of the test with it, including those the engine saved next to its own, so
	// paths from write() and file() are only good while the TempDir lives.
	~TempDir() { std::filesystem::remove_all(path); }
	std::string write(const char *name, const std::string &text) const {
		std::string file = (path / name).string();
		// Binary mode keeps line feeds and carriage returns exactly as given. The stream is a
		// temporary that closes at the end of this statement, so the file is complete on disk
		// before its path is returned.
		std::ofstream(file, std::ios::binary) << text;
		return file;
	}
	// Only composes a path and creates nothing; tests use it for files that the engine or
	// copy_file is to write.
	std::string file(const char *name) const { return (path / name).string(); }
};

// Two shapes: a quad (two triangles) with normals, texture coordinates and a material, and a
// triangle with positions only.
const char *obj_text = R"(mtllib fixture.mtl
o quad
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
vt 0 0
vt 1 0
vt 1 1
vt 0 1
vn 0 0 1
usemtl red
f 1/1/1 2/2/1 3/3/1
f 1/1/1 3/3/1 4/4/1
o tri
v 0 0 1
v 2 0 1
v 0 3 1
f 5 6 7
)";

// The loading test reads these numbers back: Kd as the diffuse colour, Ns as a shininess of 20, d
// as an opacity of 0.75 and map_Kd as the name held by the diffuse parameter.
const char *mtl_text = R"(newmtl red
Kd 1 0 0
Ks 0.5 0.5 0.5
Ns 20
d 0.75
map_Kd red.png
)";

} // namespace

TEST(MeshScene, CollectionsLinkBothWays) {
	Mesh mesh;
	MeshNode root(mesh, "root");
	// Passing the mesh together with a parent enters the node in both. The next node gets only a
	// parent, so it stays out of the mesh: two nodes are counted and grandchild's index is None,
	// though its parent link works.
	MeshNode child(mesh, &root, "child");
	MeshNode grandchild(&child, "grandchild");
	EXPECT_EQ(mesh.getNumNodes(), 2u);
	EXPECT_EQ(root.getNumChildren(), 1u);
	EXPECT_EQ(child.getParent().getName().get(), std::string("root"));
	EXPECT_TRUE(root.isRoot());
	EXPECT_FALSE(grandchild.isRoot());
	EXPECT_EQ(child.getIndex(), 1u);
	EXPECT_EQ(grandchild.getIndex(), None);
	EXPECT_EQ(mesh.findNode("child"), 1u);
	EXPECT_EQ(mesh.findNode("nothing"), None);
	// a check keeps a second add from duplicating; without it the node is there twice
	EXPECT_EQ(mesh.addNode(root, true), 0u);
	// The list held root at 0 and child at 1, so the unchecked add puts root in slot 2 as a second
	// entry. Removing root once then takes away just one of the two, which leaves two nodes again.
	EXPECT_EQ(mesh.addNode(root, false), 2u);
	EXPECT_TRUE(mesh.removeNode(root));
	EXPECT_EQ(mesh.getNumNodes(), 2u);
	// a node never becomes its own ancestor
	EXPECT_EQ(grandchild.addChild(root, true), None);
	// moving under another parent leaves the old one
	EXPECT_EQ(grandchild.setParent(root), 1u);
	// Root's children are now child at 0 and grandchild at 1, and child has lost its only one.
	// Asking for slot 2, one past the end, gives an empty handle instead of failing.
	EXPECT_EQ(child.getNumChildren(), 0u);
	EXPECT_EQ(root.getChild(1).getName().get(), std::string("grandchild"));
	EXPECT_FALSE(root.getChild(2).isValidPtr());
	root.releaseChildren();
	// Releasing from the parent's side has to clear the child's link upwards too. The children
	// themselves stay in the mesh, which still lists two nodes.
	EXPECT_TRUE(child.isRoot());
	Array<MeshNode> nodes = mesh.getNodes();
	EXPECT_EQ(nodes.size(), 2u);

	MeshGeometry geometry(mesh, "geometry");
	MeshGeometry other("other");
	// One call makes two links with different numbers: the result 1 is the slot in the mesh, after
	// "geometry" at 0, while within child the same geometry is at 0.
	EXPECT_EQ(mesh.addGeometry(other, child, true), 1u);
	EXPECT_EQ(child.findGeometry(other), 0u);
	// The replacement reaches the nodes as well as the mesh, so child's slot 0 now names
	// "geometry". Removal likewise clears child's reference and the geometry's own link back to
	// the mesh.
	EXPECT_TRUE(mesh.replaceGeometry(other, geometry));
	EXPECT_EQ(child.getGeometry(0).getName().get(), std::string("geometry"));
	EXPECT_TRUE(mesh.removeGeometry(geometry));
	EXPECT_EQ(child.getNumGeometries(), 0u);
	EXPECT_FALSE(geometry.getMesh().isValidPtr());

	MeshAttachment light(MeshAttachment::TypeLightSpot, "spot");
	EXPECT_EQ(root.addAttachment(light), 0u);
	EXPECT_EQ(root.findAttachment("spot"), 0u);
	EXPECT_EQ(light.getNode().getName().get(), std::string("root"));
	// An attachment sits on one node at a time, so giving it a new node has to take it off root,
	// which is left with none.
	light.setNode(child);
	EXPECT_EQ(root.getNumAttachments(), 0u);
	EXPECT_EQ(child.getAttachment(0).getName().get(), std::string("spot"));
}

TEST(MeshScene, PartsOutliveTheirMeshWithEmptyLinks) {
	// These handles are declared outside the block so that they hold the parts after the mesh's
	// last handle is gone. The parts must then report no mesh and no index rather than keep a link
	// to a destroyed object.
	MeshNode node;
	MeshGeometry geometry;
	{
		Mesh mesh;
		node = MeshNode(mesh, "node");
		geometry = MeshGeometry(mesh, "geometry");
		EXPECT_TRUE(node.getMesh().isValidPtr());
	}
	EXPECT_TRUE(node.isValidPtr());
	EXPECT_FALSE(node.getMesh().isValidPtr());
	EXPECT_EQ(node.getIndex(), None);
	EXPECT_EQ(geometry.getIndex(), None);
}

TEST(MeshScene, GeometryPartsAndTheirLookups) {
	MeshGeometry geometry("g");
	MeshIndices triangles(MeshIndices::TypeTriangle, FormatRu16, 3, "t");
	MeshIndices lines(MeshIndices::TypeLine, FormatRu16, 2, "l");
	MeshAttribute position(MeshAttribute::TypePosition, FormatRGBf32, 3, "p", 0);
	MeshAttribute uv0(MeshAttribute::TypeTexCoord, FormatRGf32, 3, "uv", 0);
	MeshAttribute uv1(MeshAttribute::TypeTexCoord, FormatRGf16, 3, "uv", 1);
	EXPECT_EQ(geometry.addAttribute(position, triangles), 0u);
	EXPECT_EQ(geometry.addAttribute(uv0, triangles), 1u);
	// Adding an attribute also registers its indices when the geometry doesn't have them yet.
	// Position and uv0 share the triangles, so three attributes bring in two sets of indices, with
	// lines at 1.
	EXPECT_EQ(geometry.addAttribute(uv1, lines), 2u);
	EXPECT_EQ(geometry.getNumIndices(), 2u);
	EXPECT_EQ(geometry.findIndices(MeshIndices::TypeLine), 1u);
	EXPECT_TRUE(geometry.hasSolidIndices());
	// The result is a slot in the geometry, while the last argument chooses among the matches.
	// Texture coordinate 1 is uv1 in slot 2; with the format RGf16 given as well, uv1 is the first
	// match, so the same slot is found with 0.
	EXPECT_EQ(geometry.findAttribute(MeshAttribute::TypeTexCoord, 1), 2u);
	EXPECT_EQ(geometry.findAttribute(MeshAttribute::TypeTexCoord, FormatRGf16, 0), 2u);
	EXPECT_EQ(geometry.findAttribute("uv", 1), 2u);
	EXPECT_EQ(geometry.findAttribute(MeshAttribute::TypeNormal, 0), None);
	EXPECT_EQ(geometry.getNumAttributes(triangles), 2u);
	// This is the number given when uv1 was constructed, not its slot: uv1 is in slot 2 but
	// answers 1.
	EXPECT_EQ(geometry.getAttribute(MeshAttribute::TypeTexCoord, 1).getIndex(), 1u);
	EXPECT_EQ(uv1.getGeometry().getName().get(), std::string("g"));
	MeshIndices quads(MeshIndices::TypeQuadrilateral, FormatRu16, 4, "q");
	// Every attribute that used lines must move to quads, and lines must leave the geometry. The
	// internal pointers are compared to show that uv1 refers to the very same object, not to an
	// equal copy.
	EXPECT_TRUE(geometry.replaceAttributeIndices(lines, quads));
	EXPECT_EQ(uv1.getIndices().getInternalPtr(), quads.getInternalPtr());
	EXPECT_EQ(geometry.findIndices(lines), None);

	MeshNode bone("bone");
	MeshJoint joint("joint");
	EXPECT_EQ(geometry.addJoint(joint, bone), 0u);
	EXPECT_EQ(geometry.findJoint(bone), 0u);
	EXPECT_EQ(geometry.findJoint("joint"), 0u);
	// The joint can be found by its bone, but the bone was never added to a mesh, so there is no
	// node index to give.
	EXPECT_EQ(joint.getNodeIndex(), None);
	MeshMaterial material(geometry, "m");
	EXPECT_EQ(material.getIndex(), 0u);
	EXPECT_EQ(geometry.findMaterial("m"), 0u);

	MeshGeometry lod("lod");
	// Parent0 and parent1 are separate links. Setting one leaves the other empty, and removeChild
	// through the parent clears the link it made, so the geometry is a root again.
	EXPECT_EQ(geometry.setParent1(lod), 0u);
	EXPECT_EQ(lod.getChild(0).getName().get(), std::string("g"));
	EXPECT_EQ(geometry.getParent1().getName().get(), std::string("lod"));
	EXPECT_FALSE(geometry.getParent0().isValidPtr());
	EXPECT_TRUE(lod.removeChild(geometry));
	EXPECT_TRUE(geometry.isRoot());
}

TEST(MeshScene, TransformsOverTheTree) {
	Mesh mesh;
	MeshNode root(mesh, "root");
	MeshNode child(mesh, &root, "child");
	MeshNode leaf(mesh, &child, "leaf");
	// The three locals mix translation, rotation and scale so that they don't commute. A product
	// taken in the wrong order would therefore miss the expected matrix.
	Matrix4x3d a = Matrix4x3d::translate(Vector3d(1, 2, 3)) * Matrix4x3d::rotateZ(30.0);
	Matrix4x3d b = Matrix4x3d::rotateX(45.0) * Matrix4x3d::scale(Vector3d(2, 2, 2));
	Matrix4x3d c = Matrix4x3d::translate(Vector3d(0, 0, -5));
	root.setLocalTransform(a);
	child.setLocalTransform(b);
	leaf.setLocalTransform(c);
	Matrix4x3d base = Matrix4x3d::translate(Vector3d(10, 0, 0));
	mesh.createGlobalTransforms(base);
	// A global is the base followed by each local from the root down, so leaf depends on all four
	// matrices.
	Matrix4x3d expected = base * a * b * c;
	for(uint32_t i = 0; i < 12; i++) EXPECT_NEAR(leaf.getGlobalTransform().data()[i], expected.data()[i], 1e-12);
	// back to the locals from the globals
	root.setLocalTransform(Matrix4x3d::identity);
	child.setLocalTransform(Matrix4x3d::identity);
	leaf.setLocalTransform(Matrix4x3d::identity);
	// This direction takes the inverse of the base, which cancels the base in root's global. The
	// locals were set to identity first, so matching a, b and c shows that they were computed
	// again from the globals.
	mesh.createLocalTransforms(inverse(base));
	for(uint32_t i = 0; i < 12; i++) {
		EXPECT_NEAR(root.getLocalTransform().data()[i], a.data()[i], 1e-12);
		EXPECT_NEAR(child.getLocalTransform().data()[i], b.data()[i], 1e-12);
		EXPECT_NEAR(leaf.getLocalTransform().data()[i], c.data()[i], 1e-12);
	}
	leaf.setTransform(Vector3d(2, 3, 4));
	// The scale goes in front of the local transform and so acts on its translation too: z was -5
	// and the factor is 4, which gives -20. Scaling on the other side would have left -5.
	EXPECT_NEAR(leaf.getLocalTransform().m23, -20.0, 1e-12);
}

TEST(MeshFile, ObjLoadsAsItsTextSays) {
	TempDir dir;
	dir.write("fixture.mtl", mtl_text);
	std::string name = dir.write("fixture.obj", obj_text);
	Mesh mesh;
	ASSERT_TRUE(mesh.load(name.c_str()));
	EXPECT_TRUE(mesh.isLoaded());
	// The OBJ text gives the mesh no name, so it takes the file's name without folder or
	// extension.
	EXPECT_EQ(std::string(mesh.getName().get()), "fixture");
	ASSERT_EQ(mesh.getNumGeometries(), 2u);
	MeshGeometry quad = mesh.getGeometry(0), tri = mesh.getGeometry(1);
	EXPECT_EQ(std::string(quad.getName().get()), "quad");
	MeshAttribute position = quad.getAttribute(MeshAttribute::TypePosition);
	MeshIndices indices = position.getIndices();
	ASSERT_EQ(position.getSize(), 4u);
	ASSERT_EQ(indices.getSize(), 6u);
	EXPECT_EQ(indices.getFormat(), FormatRu16);
	// OBJ counts from 1 and the loaded indices from 0, so the faces 1 2 3 and 1 3 4 become 0 1 2
	// and 0 2 3. The four corners are shared instead of stored six times.
	const uint32_t corners[] = {0, 1, 2, 0, 2, 3};
	for(uint32_t i = 0; i < 6; i++) EXPECT_EQ(indices.get(i), corners[i]);
	EXPECT_EQ(values(position.getVector(2)), values(Vector4f(1, 1, 0, 1)));
	MeshAttribute normal = quad.getAttribute(MeshAttribute::TypeNormal);
	// All corners refer to the same vn line, so a single normal is stored and its indices repeat
	// it.
	ASSERT_EQ(normal.getSize(), 1u);
	EXPECT_EQ(normal.getVector(0).z, 1.0f);
	MeshAttribute uv = quad.getAttribute(MeshAttribute::TypeTexCoord);
	// A texture coordinate is reached through its own indices, not through those of the positions.
	// Corner 2 is written 3/3/1, so it takes the third vt, (1, 1), and the missing components read
	// as 0, whereas a position's fourth component reads as 1.
	EXPECT_EQ(values(uv.getVector(uv.getIndices().get(2))), values(Vector4f(1, 1, 0, 0)));
	ASSERT_EQ(quad.getNumMaterials(), 1u);
	MeshMaterial red = quad.getMaterial(0);
	EXPECT_EQ(std::string(red.getName().get()), "red");
	// The d value is kept as a separate opacity parameter and is not folded in here, so the alpha
	// stays 1.
	EXPECT_EQ(values(red.getParameterColor(MeshMaterial::TypeDiffuse)), values(Vector4f(1, 0, 0, 1)));
	EXPECT_FLOAT_EQ(red.getParameterScalarf32(MeshMaterial::TypeShininess), 20.0f);
	EXPECT_FLOAT_EQ(red.getParameterScalarf32(MeshMaterial::TypeOpacity), 0.75f);
	EXPECT_EQ(std::string(red.getParameterName(MeshMaterial::TypeDiffuse).get()), "red.png");
	MeshIndices ids = quad.getIndices(MeshIndices::TypeMaterial);
	// Material indices hold one entry per triangle, not per corner: two triangles give two
	// entries, both naming material 0.
	EXPECT_EQ(ids.getSize(), 2u);
	EXPECT_EQ(ids.get(1), 0u);
	EXPECT_FALSE(tri.hasAttribute(MeshAttribute::TypeNormal));
	EXPECT_EQ(values(tri.getBoundBox().max), values(Vector3f(2, 3, 1)));
	// Totals over both shapes: 4 + 3 positions and 2 + 1 triangles. The second shape's face says 5
	// 6 7 because OBJ numbers vertices through the whole file, yet only its own three belong to
	// it.
	EXPECT_EQ(mesh.getNumGeometryPositions(), 7u);
	EXPECT_EQ(mesh.getNumGeometryPrimitives(), 3u);
	EXPECT_EQ(mesh.getNode(0).getNumGeometries(), 2u);
	BoundBoxd box = mesh.getBoundBox();
	EXPECT_EQ(values(box.max), values(Vector3d(2, 3, 1)));

	Mesh wide;
	// Without the flag these few indices are stored in 16 bits, as checked above; the flag forces
	// 32 bits.
	ASSERT_TRUE(wide.load(name.c_str(), Mesh::Flag32Bit));
	EXPECT_EQ(wide.getGeometry(0).getIndices(0).getFormat(), FormatRu32);
	Mesh described;
	ASSERT_TRUE(described.info(name.c_str()));
	EXPECT_FALSE(described.isLoaded());
	EXPECT_EQ(described.getNumGeometries(), 2u);
	// info() builds the geometries and their attributes but reads no data, so the attribute exists
	// with size 0 and the mesh doesn't count as loaded.
	EXPECT_EQ(described.getGeometry(0).getAttribute(0).getSize(), 0u);
}

TEST(MeshFile, ObjWrittenReadsBackTheSame) {
	TempDir dir;
	dir.write("fixture.mtl", mtl_text);
	Mesh mesh;
	ASSERT_TRUE(mesh.load(dir.write("fixture.obj", obj_text).c_str()));
	std::string saved = dir.file("saved.obj");
	ASSERT_TRUE(mesh.save(saved.c_str()));
	// Saving an OBJ must also write its material library, named after it, or the red material
	// below could not come back.
	EXPECT_TRUE(std::filesystem::exists(dir.file("saved.mtl")));
	Mesh again;
	ASSERT_TRUE(again.load(saved.c_str()));
	ASSERT_EQ(again.getNumGeometries(), 2u);
	for(uint32_t g = 0; g < 2; g++) EXPECT_EQ(again.getGeometry(g).compare(mesh.getGeometry(g)), 0) << g;
	EXPECT_EQ(std::string(again.getGeometry(0).getMaterial(0).getName().get()), "red");
}

// A mesh saved as OBJ under a name with blanks, a line feed or a backslash, in a folder with a
// blank, loads back with its materials: the library, named after the OBJ, is found by the name
// its mtllib line gives. So do materials and geometries whose names hold blanks; a line break,
// which no line can hold, becomes a blank (and adds no line of its own).
TEST(MeshFile, ObjSavedUnderAnyNameLoadsBackWithItsMaterials) {
	TempDir dir;
	dir.write("fixture.mtl", mtl_text);
	// 300 characters show that names aren't cut at some short fixed length on the way out or in.
	const std::string long_name(300, 'm');
	// Each row gives the file to save, then the names set before saving and those expected after
	// loading. They differ only in the last row: its line feeds turn into blanks and the blank
	// left at the end is dropped. Written raw, "f 1 2 3" would be read as an extra face.
	struct Case {
		std::string file;
		std::string material, loaded_material;
		std::string geometry, loaded_geometry;
	} cases[] = {
		{"my mesh.obj", "red", "red", "quad", "quad"},
		{"my\tmesh.obj", "red", "red", "quad", "quad"},
		{"my  mesh  .obj", "red", "red", "quad", "quad"},
		{"my dir/my mesh.obj", "red", "red", "quad", "quad"},
		{" leading blank.obj", "red", "red", "quad", "quad"},
		{"line\nfeed.obj", "red", "red", "quad", "quad"},
		{"back\\ slash.obj", "red", "red", "quad", "quad"},
		{"materials.obj", "my red", "my red", "my quad", "my quad"},
		{"tabs.obj", "my\tred", "my\tred", "quad", "quad"},
		{"long.obj", long_name, long_name, "quad", "quad"},
		{"breaks.obj", "line\nfeed", "line feed", "quad\nf 1 2 3\r", "quad f 1 2 3"},
	};
	for(const Case &test : cases) {
		SCOPED_TRACE(test.file);
		Mesh mesh;
		// Loaded afresh for each row, because the names are then changed in place.
		ASSERT_TRUE(mesh.load(dir.write("fixture.obj", obj_text).c_str()));
		mesh.getGeometry(0).getMaterial(0).setName(test.material.c_str());
		mesh.getGeometry(0).setName(test.geometry.c_str());
		std::string saved = dir.file(test.file.c_str());
		// One row saves into a folder of its own, which has to exist first; for the others this
		// changes nothing.
		std::filesystem::create_directories(std::filesystem::path(saved).parent_path());
		EXPECT_TRUE(mesh.save(saved.c_str()));
		Mesh again;
		EXPECT_TRUE(again.load(saved.c_str()));
		// The accesses below need both geometries, so a wrong count is reported and the row left,
		// while the other rows still run.
		if(again.getNumGeometries() != 2) {
			ADD_FAILURE() << again.getNumGeometries() << " geometries";
			continue;
		}
		EXPECT_EQ(std::string(again.getGeometry(0).getName().get()), test.loaded_geometry);
		// Expected equal even in the row where the loaded names differ from the ones set, so this
		// checks content and the names are checked separately.
		for(uint32_t g = 0; g < 2; g++) EXPECT_EQ(again.getGeometry(g).compare(mesh.getGeometry(g)), 0) << g;
		if(again.getGeometry(0).getNumMaterials() != 1) {
			ADD_FAILURE() << again.getGeometry(0).getNumMaterials() << " materials";
			continue;
		}
		MeshMaterial material = again.getGeometry(0).getMaterial(0);
		EXPECT_EQ(std::string(material.getName().get()), test.loaded_material);
		EXPECT_EQ(values(material.getParameterColor(MeshMaterial::TypeDiffuse)), values(Vector4f(1, 0, 0, 1)));
		EXPECT_FLOAT_EQ(material.getParameterScalarf32(MeshMaterial::TypeOpacity), 0.75f);
	}
}

// The mtllib lines that other programs write: one name, several names of which one is there, a
// name with blanks that a file beside the OBJ has (raw or with its blanks escaped), a folder that
// is no library; and usemtl lines that name a material with blanks or follow its name with more
// words.
TEST(MeshFile, ObjLibrariesOfOtherProgramsLoad) {
	TempDir dir;
	const std::string red = "newmtl red\nKd 1 0 0\n", blue = "newmtl blue\nKd 0 0 1\n";
	struct Case {
		const char *title;
		// File names and contents to put beside the OBJ. Where two are listed, only one defines
		// the material asked for, so reading the wrong library shows up as a missing material.
		std::vector<std::pair<std::string, std::string>> libraries;
		std::string lines;
		// Three components, since alpha isn't compared.
		std::vector<float> diffuse; // empty for no material
	} cases[] = {
		{"one name", {{"one.mtl", red}}, "mtllib one.mtl\nusemtl red\n", {1, 0, 0}},
		{"one name, blanks around it", {{"one.mtl", red}}, "mtllib \t one.mtl \t\r\nusemtl red\n", {1, 0, 0}},
		{"several names, the first missing", {{"second.mtl", blue}}, "mtllib first.mtl second.mtl\nusemtl blue\n", {0, 0, 1}},
		{"several names, none of them a file with blanks", {{"b.mtl", blue}}, "mtllib a.mtl b.mtl\nusemtl blue\n", {0, 0, 1}},
		{"a name with a blank", {{"my lib.mtl", red}, {"lib.mtl", blue}}, "mtllib my lib.mtl\nusemtl red\n", {1, 0, 0}},
		{"a name with blanks that beats its words", {{"a.mtl b.mtl", red}, {"b.mtl", blue}}, "mtllib a.mtl b.mtl \nusemtl red\n", {1, 0, 0}},
		{"a name with an escaped blank", {{"my lib.mtl", red}}, "mtllib my\\ lib.mtl\nusemtl red\n", {1, 0, 0}},
		{"a name with a backslash", {{"my\\lib.mtl", red}}, "mtllib my\\lib.mtl\nusemtl red\n", {1, 0, 0}},
		{"a material name with a blank", {{"one.mtl", "newmtl my red\nKd 1 0 0\n"}}, "mtllib one.mtl\nusemtl my red\n", {1, 0, 0}},
		{"words after the material name", {{"one.mtl", red}}, "mtllib one.mtl\nusemtl red shiny\n", {1, 0, 0}},
		{"a library that is a folder", {}, "mtllib sub folder\nusemtl red\n", {}},
	};
	int number = 0;
	for(const Case &test : cases) {
		SCOPED_TRACE(test.title);
		std::filesystem::path folder = dir.path / ("case" + std::to_string(number++));
		// A folder for each row, so that a library of an earlier row can't be picked up by a later
		// one.
		std::filesystem::create_directories(folder);
		// Exists in every row, but only the last one names it: opening it as a library must not
		// fail the whole load, just leave the geometry without a material.
		std::filesystem::create_directories(folder / "sub folder");
		for(const auto &[name, text] : test.libraries) std::ofstream(folder / name, std::ios::binary) << text;
		std::string obj = (folder / "mesh.obj").string();
		// The three vertices and one face follow the row's own lines, so the usemtl is in force
		// when the face is read. There is no o line, and a geometry is expected all the same.
		std::ofstream(obj, std::ios::binary) << test.lines << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
		Mesh mesh;
		EXPECT_TRUE(mesh.load(obj.c_str()));
		MeshGeometry geometry = mesh.getGeometry(0);
		EXPECT_EQ(geometry.getNumMaterials(), test.diffuse.empty() ? 0u : 1u);
		// Material 0 is read only if it exists; this also ends the row that expects none.
		if(geometry.getNumMaterials() != 1) continue;
		Color diffuse = geometry.getMaterial(0).getParameterColor(MeshMaterial::TypeDiffuse);
		EXPECT_EQ(std::vector<float>({diffuse.r, diffuse.g, diffuse.b}), test.diffuse);
	}
}

TEST(MeshFile, MalformedObjFailsAndLeavesTheMesh) {
	// Each text has one face that can't be resolved: a corner beyond the vertices, index 0 where
	// counting starts at 1, negative indices that reach back before the first vertex, a texture
	// coordinate or normal that isn't there, or a corner of four parts. Reduced to 32 bits,
	// 4294967297 would become 1 and wrongly pass.
	const char *cases[] = {
		"v 0 0 0\nv 1 0 0\nf 1 2 3\n",
		"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4000000000\n",
		"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n",
		"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/5 2/5 3/5\nvt 0 0\n",
		"v 0 0 0\nv 1 0 0\nv 0 1 0\nf -9 -8 -7\n",
		"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1//9 2//9 3//9\n",
		// past 32 bits an index is out of range, not reduced modulo 2^32
		"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4294967295\n",
		"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4294967297\n",
		"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/1/1/1 2 3\n",
	};
	for(const char *text : cases) {
		Mesh mesh;
		mesh.setName("kept");
		Blob blob(reinterpret_cast<const uint8_t *>(text), std::strlen(text));
		EXPECT_FALSE(mesh.load(blob)) << text;
		// The name was set before the load, so finding it unchanged shows that a failed load
		// doesn't touch what the mesh already had.
		EXPECT_EQ(std::string(mesh.getName().get()), "kept");
		EXPECT_EQ(mesh.getNumGeometries(), 0u);
	}
	Mesh mesh;
	EXPECT_FALSE(mesh.load("/nonexistent/file.obj"));
	EXPECT_FALSE(mesh.load(static_cast<const char *>(nullptr)));
	// a folder opens as a file and fails at the first read
	EXPECT_FALSE(mesh.load("/"));
	EXPECT_FALSE(mesh.info("/tmp/"));
}

namespace {

// A scene with every part: hierarchy, geometry graph, data, joints, materials, attachments
// and an animation.
Mesh fullScene() {
	Mesh mesh;
	mesh.setName("scene");
	mesh.setBasis(Mesh::BasisZUpRight);
	MeshNode root(mesh, "root");
	MeshNode arm(mesh, &root, "arm");
	root.setLocalTransform(Matrix4x3d::translate(Vector3d(1, 2, 3)));
	// Set by hand and not derived from the locals, so a file that stored only locals and computed
	// the globals again would not match.
	arm.setGlobalTransform(Matrix4x3d::rotateY(10.0));
	arm.setPivotTransform(Matrix4x3d::scale(Vector3d(2, 2, 2)));
	arm.setMorphTransform(Vector4f(0.1f, 0.2f, 0.3f, 0.4f));
	// The order of creation matters to expectSameScene: body is geometry 0 and coarse 1, as root
	// is node 0 and arm 1.
	MeshGeometry geometry(mesh, "body");
	MeshGeometry coarse(mesh, "coarse");
	geometry.setParent0(coarse);
	arm.addGeometry(geometry);
	MeshIndices indices(MeshIndices::TypeTriangle, FormatRu16, 3, "corners");
	indices.set(0, 0, 1, 2);
	MeshAttribute position(MeshAttribute::TypePosition, FormatRGBf32, 3, "position", 0);
	for(uint32_t i = 0; i < 3; i++) position.setVector(i, Vector4f(float(i), float(i * i), -1.0f, 1.0f));
	geometry.addAttribute(position, indices);
	geometry.setVisibilityRange(1.0f, 100.0f);
	geometry.setTransform(Matrix4x3f::translate(Vector3f(0, 0, 1)));
	// Runs after the positions are attached, since the bounds come from them. They are (0, 0, -1),
	// (1, 1, -1) and (2, 4, -1).
	geometry.createBounds(true);
	MeshJoint joint(geometry, "joint");
	joint.setNode(arm);
	// The same object that the positions use, and the material takes it too. The comparison later
	// checks that loading restores this sharing.
	joint.setIndices(indices);
	joint.setITransform(Matrix4x3f::rotateX(5.0f));
	MeshMaterial material(geometry, "material");
	material.setData("custom");
	material.addParameter(MeshMaterial::TypeDiffuse, Color(0.25f, 0.5f, 0.75f, 1.0f));
	// A second add under the same type puts a texture name and layout beside the colour set just
	// before it; the layout is looked up again after loading.
	material.addParameter(MeshMaterial::TypeDiffuse, "diffuse.png", "rgba");
	material.addParameter(MeshMaterial::TypeMetallic, true);
	material.addParameter(MeshMaterial::TypeTexCoord, Matrix3x2f::scale(Vector2f(2.0f, 3.0f)));
	material.setIndices(indices);
	MeshAttachment camera(arm, "camera");
	camera.setType(MeshAttachment::TypeCameraPerspective);
	camera.addParameter(MeshAttachment::TypeFovY, 60.0f);
	camera.addParameter(MeshAttachment::TypeColor, Vector4f(1, 2, 3, 4));
	camera.setTransform(Matrix4x3f::translate(Vector3f(0, 1, 0)));
	MeshAnimation animation(mesh, "walk");
	// The two transforms get keys of different kinds at different times, so their tracks have
	// unequal lengths. The last key, at 3.0, sets the animation's end.
	animation.setNumTransforms(2);
	animation.setTranslate(0.0, 1, Vector3d(0, 0, 0));
	animation.setTranslate(2.0, 1, Vector3d(4, 0, 0));
	animation.setRotate(1.0, 0, Quaternionf::rotateZ(90.0f));
	animation.setScale(0.5, 0, Vector3f(1, 2, 3));
	animation.setMorph(0.25, 1, Vector4f(1, 0, 0, 0));
	animation.setTransform(3.0, 0, Matrix4x3d::translate(Vector3d(9, 9, 9)));
	// The local handles to nodes, geometries and the rest end here; the returned mesh is what
	// keeps the parts alive.
	return mesh;
}

// Checks b against a and, where a wrong value in both would go unseen, against the constants of
// fullScene. The ASSERT macros need a function returning void and leave only this function, so the
// calling test carries on with its next comparison.
void expectSameScene(const Mesh &a, const Mesh &b) {
	EXPECT_EQ(std::string(b.getName().get()), "scene");
	EXPECT_EQ(b.getBasis(), Mesh::BasisZUpRight);
	ASSERT_EQ(b.getNumNodes(), 2u);
	MeshNode arm = b.getNode(1);
	EXPECT_EQ(std::string(arm.getParent().getName().get()), "root");
	EXPECT_EQ(values(b.getNode(0).getLocalTransform()), values(a.getNode(0).getLocalTransform()));
	EXPECT_EQ(values(arm.getGlobalTransform()), values(a.getNode(1).getGlobalTransform()));
	EXPECT_EQ(values(arm.getPivotTransform()), values(a.getNode(1).getPivotTransform()));
	EXPECT_EQ(values(arm.getMorphTransform()), values(Vector4f(0.1f, 0.2f, 0.3f, 0.4f)));
	ASSERT_EQ(b.getNumGeometries(), 2u);
	MeshGeometry geometry = b.getGeometry(0);
	EXPECT_EQ(arm.findGeometry(geometry), 0u);
	EXPECT_EQ(std::string(geometry.getParent0().getName().get()), "coarse");
	EXPECT_EQ(b.getGeometry(1).getNumChildren(), 1u);
	EXPECT_EQ(geometry.compare(a.getGeometry(0)), 0);
	EXPECT_EQ(geometry.getMaxVisibility(), 100.0f);
	EXPECT_EQ(geometry.getTransform().m23, 1.0f);
	EXPECT_EQ(values(geometry.getBoundBox().max), values(a.getGeometry(0).getBoundBox().max));
	MeshJoint joint = geometry.getJoint(0);
	EXPECT_EQ(std::string(joint.getName().get()), "joint");
	EXPECT_EQ(joint.getNodeIndex(), 1u);
	EXPECT_EQ(joint.compare(a.getGeometry(0).getJoint(0)), 0);
	// Compares identity, not content: a loader that gave the joint its own copy of the indices
	// would fail here.
	EXPECT_EQ(joint.getIndices().getInternalPtr(), geometry.getIndices(0u).getInternalPtr());
	MeshMaterial material = geometry.getMaterial(0);
	EXPECT_EQ(material.compare(a.getGeometry(0).getMaterial(0)), 0);
	EXPECT_EQ(std::string(material.getParameterLayout(MeshMaterial::TypeDiffuse).get()), "rgba");
	EXPECT_TRUE(material.getParameterBool(MeshMaterial::TypeMetallic));
	EXPECT_EQ(material.getParameterMatrix3x2f(MeshMaterial::TypeTexCoord).m11, 3.0f);
	MeshAttachment camera = arm.getAttachment(0);
	EXPECT_EQ(camera.compare(a.getNode(1).getAttachment(0)), 0);
	EXPECT_EQ(camera.getTransform().m13, 1.0f);
	EXPECT_EQ(camera.getParameterVector4f(MeshAttachment::TypeColor).w, 4.0f);
	ASSERT_EQ(b.getNumAnimations(), 1u);
	MeshAnimation animation = b.getAnimation(0), original = a.getAnimation(0);
	EXPECT_EQ(animation.getNumTransforms(), 2u);
	EXPECT_EQ(animation.getMaxTime(), 3.0);
	// The times fall on keys, between keys and on the last key at 3.0. Exact equality is right
	// because the same keys go through the same interpolation in both meshes.
	for(double t : {0.0, 0.5, 1.0, 1.7, 3.0}) {
		for(uint32_t n = 0; n < 2; n++) {
			EXPECT_EQ(values(animation.getTransform(n).getTransform(t)), values(original.getTransform(n).getTransform(t)));
			EXPECT_EQ(values(animation.getTransform(n).getMorph(t)), values(original.getTransform(n).getMorph(t)));
		}
	}
}

} // namespace

TEST(MeshFile, NativeRoundTripOfEveryPart) {
	Mesh mesh = fullScene();
	TempDir dir;
	std::string name = dir.file("scene.kvm");
	ASSERT_TRUE(mesh.save(name.c_str()));
	Mesh from_file;
	ASSERT_TRUE(from_file.load(String(name.c_str())));
	expectSameScene(mesh, from_file);

	Blob blob;
	ASSERT_TRUE(mesh.save(blob));
	// Saving leaves the position behind the last byte written, so the stream is rewound for load
	// to start at the beginning.
	blob.seek(0);
	Mesh from_stream;
	ASSERT_TRUE(from_stream.load(blob));
	expectSameScene(mesh, from_stream);

	// A clone has to pass the same checks, including shared indices and links that lead to its own
	// nodes and geometries.
	expectSameScene(mesh, mesh.clonePtr());

	Async async;
	async.init(2);
	Mesh from_tasks;
	// The same file once more, now with a pool of two threads passed in; the result must not
	// depend on how the work was divided.
	ASSERT_TRUE(from_tasks.load(name.c_str(), Mesh::FlagNone, &async));
	expectSameScene(mesh, from_tasks);
	async.shutdown();
}

TEST(MeshFile, CorruptNativeDataFailsWithoutCrashing) {
	Mesh mesh = fullScene();
	Blob blob;
	ASSERT_TRUE(mesh.save(blob));
	// A plain copy of the saved bytes, from which each damaged version is made, so damage never
	// adds up.
	std::vector<uint8_t> bytes(blob.getData(), blob.getData() + blob.getSize());
	// Thousands of loads below are meant to fail, and their messages would flood the output.
	Log::setLevel(Log::Fatal);
	// every truncation
	for(size_t size = 0; size < bytes.size(); size++) {
		Mesh broken;
		Blob part(bytes.data(), size);
		EXPECT_FALSE(broken.load(part)) << size;
		// A load that stops halfway must not leave the geometries it had already read.
		EXPECT_EQ(broken.getNumGeometries(), 0u);
	}
	// flipped bytes and huge counts never crash; whatever loads is a whole scene
	std::mt19937 random(7);
	for(uint32_t round = 0; round < 2000; round++) {
		std::vector<uint8_t> changed = bytes;
		// The first 12 bytes are left alone, so the damage falls in what follows them. The offset
		// runs from 12 to the last byte.
		size_t at = 12 + random() % (changed.size() - 12);
		// Odd rounds flip a single bit. Even rounds set four bytes to 0xff, which turns a 32-bit
		// count into its largest value, and do so only where four bytes remain, to stay inside the
		// buffer.
		if(round % 2) changed[at] ^= uint8_t(1u << (random() % 8));
		else if(at + 4 <= changed.size()) std::memset(&changed[at], 0xff, 4);
		Mesh result;
		Blob part(changed.data(), changed.size());
		if(result.load(part)) {
			EXPECT_LE(result.getNumGeometries(), 2u);
		}
	}
	Log::setLevel(Log::Message);
}

// A shape's corners and faces are alike until a line says otherwise: what comes after must still
// reach the faces it belongs to, and what came before keeps its place.
TEST(MeshFile, ObjPartsThatStartWithinAShape) {
	TempDir dir;
	dir.write("fixture.mtl", mtl_text);
	const std::string square = "mtllib fixture.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n";
	// Each row gives the face lines and what they must yield. A quad counts as two triangles, so a
	// triangle and a quad make 3. Texture coordinates or normals are kept only if every corner has
	// them. Once a material is used, each triangle has an entry: {None, 0, 0} is a bare triangle
	// followed by a red quad, and the unknown name "none" also gives None.
	struct Case {
		const char *name;
		std::string faces;
		uint32_t triangles;
		bool texcoords, normals;
		std::vector<uint32_t> materials;
	} cases[] = {
		{"a quad after a triangle", "f 1 2 3\nf 1 2 3 4\n", 3, false, false, {}},
		{"texture coordinates from the second face", "f 1 2 3\nf 1/1 3/1 4/1\n", 2, false, false, {}},
		{"texture coordinates and normals on every corner", "f 1/1/1 2/1/1 3/1/1\nf 1/1/1 2/1/1 3/1/1 4/1/1\n", 3, true, true, {}},
		{"normals on the last corner", "f 1 2 3//1\n", 1, false, false, {}},
		{"a material from the second face", "f 1 2 3\nusemtl red\nf 1 2 3 4\n", 3, false, false, {None, 0, 0}},
		{"a material until the last face", "usemtl red\nf 1 2 3 4\nusemtl none\nf 1 3 4\n", 3, false, false, {0, 0, None}},
	};
	for(const Case &test : cases) {
		std::string name = dir.write("fixture.obj", square + test.faces);
		Mesh mesh;
		ASSERT_TRUE(mesh.load(name.c_str())) << test.name;
		MeshGeometry geometry = mesh.getGeometry(0);
		MeshAttribute position = geometry.getAttribute(MeshAttribute::TypePosition);
		// Three corners per triangle, so a row with 3 triangles expects 9. A different size would
		// mean that faces were lost or added when the shape changed partway.
		EXPECT_EQ(position.getIndices().getSize(), 3 * test.triangles) << test.name;
		EXPECT_EQ(geometry.hasAttribute(MeshAttribute::TypeTexCoord), test.texcoords) << test.name;
		EXPECT_EQ(geometry.hasAttribute(MeshAttribute::TypeNormal), test.normals) << test.name;
		if(test.texcoords) {
			EXPECT_EQ(geometry.getAttribute(MeshAttribute::TypeTexCoord).getIndices().getSize(), 3 * test.triangles) << test.name;
		}
		MeshIndices ids = geometry.getIndices(MeshIndices::TypeMaterial);
		// With no material in use the index handle has size 0, the loop adds nothing and the list
		// equals the empty one in the row.
		std::vector<uint32_t> materials;
		for(uint32_t t = 0; t < ids.getSize(); t++) materials.push_back(ids.get(t));
		EXPECT_EQ(materials, test.materials) << test.name;
	}
}

namespace {

// A grid of n x n quads as OBJ text: large enough that cutting its file frees whole pages.
std::string gridObj(uint32_t n) {
	std::string text;
	for(uint32_t y = 0; y <= n; y++) {
		for(uint32_t x = 0; x <= n; x++) text += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
	}
	for(uint32_t y = 0; y < n; y++) {
		for(uint32_t x = 0; x < n; x++) {
			// Vertices are written row by row, n + 1 to a row, and counted from 1. The corners go
			// around the quad: a, its right neighbour b, then c and d one row further. For n = 2
			// the first quad is 1 2 5 4.
			uint32_t a = y * (n + 1) + x + 1, b = a + 1, c = a + n + 2, d = a + n + 1;
			text += "f " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " + std::to_string(d) + "\n";
		}
	}
	return text;
}

// The size the loaded file is cut to between its opening and its reading.
size_t cut_to = 0;
void cutFile(const char *name) {
	// Ends the child at once with a status of its own, so a truncate that failed isn't taken for a
	// load result.
	if(::truncate(name, off_t(cut_to)) != 0) _exit(99);
}

} // namespace

// Another process cutting the file while it loads is played by the engine's hook; each load runs
// in a child, where a mapped file would end it with SIGBUS.
TEST(MeshFile, AFileCutWhileLoadedFailsTheLoad) {
	TempDir dir;
	std::string obj = dir.write("grid.obj", gridObj(64));
	std::string native = dir.file("grid.kvm");
	{
		Mesh grid;
		ASSERT_TRUE(grid.load(obj.c_str()));
		ASSERT_TRUE(grid.save(native.c_str()));
	}
	const size_t obj_size = std::filesystem::file_size(obj), native_size = std::filesystem::file_size(native);
	// Cutting has to free whole pages of the native file, so it must be larger than four pages of
	// 4096 bytes.
	ASSERT_GT(native_size, 4u * 4096u);
	enum How { Load, Info, Tasks };
	struct Case {
		// A reference on purpose: the loop compares its address with obj's to tell which of the
		// two files the row uses.
		const std::string &name;
		// Where cut equals size, nothing is removed; these rows expect success and show that the
		// hook alone doesn't make a load fail. Cutting the OBJ by one byte removes only its final
		// line feed, so the text still parses and the failure must come from the changed length.
		size_t size, cut;
		How how;
		int status;
	} cases[] = {
		{obj, obj_size, 0, Load, 0},
		{obj, obj_size, 4096, Load, 0},
		{obj, obj_size, obj_size / 2, Tasks, 0},
		{obj, obj_size, obj_size - 1, Info, 0},
		{obj, obj_size, obj_size, Load, 1},
		{native, native_size, 0, Load, 0},
		{native, native_size, 12, Info, 0},
		{native, native_size, native_size / 2, Tasks, 0},
		{native, native_size, native_size - 4096, Load, 0},
		{native, native_size, native_size, Tasks, 1},
	};
	for(const Case &test : cases) {
		std::string copy = dir.file("loaded") + (&test.name == &obj ? ".obj" : ".kvm");
		// The cut destroys the file it hits, so each row works on a new copy with its source's
		// extension, and obj and native stay whole.
		std::filesystem::copy_file(test.name, copy, std::filesystem::copy_options::overwrite_existing);
		// Must be set before the child starts, because cutFile reads it there.
		cut_to = test.cut;
		int status = runBounded(size_t(1) << 30, [&] {
			Log::setLevel(Log::Fatal);
			// Installed inside the child, so the hook ends with it and doesn't touch files that
			// later tests open.
			kalvoren_file_opened(cutFile);
			Mesh mesh;
			Async pool;
			if(test.how == Tasks && !pool.init(2)) return 98;
			bool loaded = test.how == Info ? mesh.info(copy.c_str()) : mesh.load(copy.c_str(), Mesh::FlagNone, test.how == Tasks ? &pool : nullptr);
			// The exit status tells the outcomes apart: 1 for loaded with the one geometry, 0 for
			// failed and left empty, 97 for loaded with a wrong count, 96 for failed with
			// geometries left behind. 98 and 99 stand for a pool that didn't start and a cut that
			// didn't work.
			return loaded && mesh.getNumGeometries() == 1 ? 1 : loaded ? 97 : mesh.getNumGeometries() == 0 ? 0 : 96;
		});
		EXPECT_EQ(status, test.status) << copy << " cut to " << test.cut << " of " << test.size << " by " << int(test.how);
	}
}

TEST(MeshFile, FormsReachTheJournal) {
	Journal::clear();
	Journal::setEnabled(true);
	Mesh mesh;
	// The results are ignored because only the recorded calls matter. Each entry shows the flags
	// as a number, 1 for FlagEmbed and 2 for Flag32Bit, defaults included, and a null pointer as
	// null.
	mesh.load("missing.kvm", Mesh::FlagEmbed);
	mesh.info("missing.obj");
	mesh.save(static_cast<const char *>(nullptr), Mesh::Flag32Bit);
	// Recording stops before the text is read, and what was recorded stays available.
	Journal::setEnabled(false);
	std::string text = kalvoren_journal_text();
	EXPECT_NE(text.find("Mesh::load(missing.kvm, 1, null)"), std::string::npos) << text;
	EXPECT_NE(text.find("Mesh::info(missing.obj, 0, null)"), std::string::npos) << text;
	EXPECT_NE(text.find("Mesh::save(null, 2)"), std::string::npos) << text;
}

TEST(MeshFile, AWholeSceneIsReleasedWithItsLastOwner) {
	// Taken before anything is created, because other objects may be alive already; the test
	// compares with this count rather than with zero.
	size_t before = SharedObject::getLiveObjects();
	{
		Mesh mesh = fullScene();
		Mesh copy = mesh.clonePtr();
		EXPECT_GT(SharedObject::getLiveObjects(), before);
		// links up the scene never keep it: a geometry never becomes its own ancestor either
		MeshGeometry a("a"), b("b");
		EXPECT_EQ(a.addChild0(b), 0u);
		Log::setLevel(Log::Fatal);
		// With b already below a, this would close a ring across the two kinds of child link.
		// Objects that own each other in a ring would never reach zero owners, and the final count
		// would stay above the first.
		EXPECT_EQ(b.addChild1(a), None);
		EXPECT_EQ(a.addChild0(a), None);
		Log::setLevel(Log::Message);
	}
	// The scene, its clone and both geometries lost their last handles at the end of the block, so
	// the count has to be back exactly where it began.
	EXPECT_EQ(SharedObject::getLiveObjects(), before);
}
