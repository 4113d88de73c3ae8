/*
 * Exposes the engine's Mesh to Python by building a constructor, a table of methods and properties
 * and a list of constants, which one handle definition at the end joins. A method entry pairs a
 * signature text with an argument format, the defaults of its optional arguments and a lambda that
 * forwards to the engine object. Macros generate the entries that nodes, geometries and animations
 * have in common, and look up their full names in Mesh_heads. Calls that take a file name, a
 * stream or an Async go through withoutLock, while the other lambdas are passed bare.
 */
#include "media/Mesh.h"

#include "media/MeshAnimation.h"
#include "media/MeshGeometry.h"
#include "media/MeshNode.h"
#include "media/MeshTransforms.h"
#include "runtime/Accessor.h"
#include "runtime/Wrapper.h"
#include "system/Async.h"
#include "system/Stream.h"
#include "system/String.h"

namespace Kalvoren {

namespace {

using Flags = Mesh::Flags;

// The empty form is the one way to construct a mesh here: a script makes Mesh() and fills it
// afterwards, through load or the add methods. A call such as Mesh("name") matches no form, so a
// name has to be set with setName or come from the loaded file.
constexpr initproc Mesh_init = constructor<"Mesh">(overload<"(void)">([] { return Mesh(); }));

// Loads, saves and the whole-mesh operations are marked withoutLock: given a task pool, whose
// threads may call scripts back, a stream that may wait for a peer, or a file name (which may name a
// pipe), they let the interpreter lock go.

// load and info share their forms.
#define KALVOREN_MESH_LOAD(HEAD, NAME) \
	method<HEAD>(overload<"(const char* name, Mesh.Flags flags, Async* async) -> bool", "s|IO", 0u, nullptr>( \
					 withoutLock([](Mesh &mesh, FileName name, Flags flags, Async *async) { return mesh.NAME(name, flags, async); })), \
		overload<"(const String name, Mesh.Flags flags, Async* async) -> bool", "O|IO", 0u, nullptr>( \
			withoutLock([](Mesh &mesh, const FileNameString &name, Flags flags, Async *async) { return mesh.NAME(name, flags, async); })), \
		overload<"(Stream stream, Mesh.Flags flags, Async* async) -> bool", "O|IO", 0u, nullptr>( \
			withoutLock([](Mesh &mesh, Stream &stream, Flags flags, Async *async) { return mesh.NAME(stream, flags, async); })), \
		overload<"(const char* name, Async* async) -> bool", "sO">( \
			withoutLock([](Mesh &mesh, FileName name, Async &async) { return mesh.NAME(name, Mesh::FlagNone, &async); })), \
		overload<"(const String name, Async* async) -> bool", "OO">( \
			withoutLock([](Mesh &mesh, const FileNameString &name, Async &async) { return mesh.NAME(name, Mesh::FlagNone, &async); })), \
		overload<"(Stream stream, Async* async) -> bool", "OO">( \
			withoutLock([](Mesh &mesh, Stream &stream, Async &async) { return mesh.NAME(stream, Mesh::FlagNone, &async); })))

// The collections of nodes, geometries and animations share their shape.
#define KALVOREN_MESH_LIST(Element, ELEMENT, Single, Plural, single, plural) \
	method<listedHead<Mesh_heads, "clear" #Plural>>(overload<"(void) -> void">([](Mesh &mesh) { mesh.clear##Plural(); })), \
	method<listedHead<Mesh_heads, "reserve" #Plural>>(overload<"(uint32_t num_" #plural ") -> void", "I">([](Mesh &mesh, uint32_t count) { mesh.reserve##Plural(count); }))
// Element is the C++ type and ELEMENT the same name as a string literal, because the signature
// text is glued together from adjacent literals. With MeshNode, "MeshNode", Node and node, the
// head becomes "Mesh::removeNode" and the signature "(MeshNode node) -> bool". Being apart from
// KALVOREN_MESH_LIST, it lets the add entry, written by hand for each element, stand between
// reserve and remove in the table.
#define KALVOREN_MESH_REMOVE(Element, ELEMENT, Single, single) \
	method<listedHead<Mesh_heads, "remove" #Single>>(overload<"(" ELEMENT " " #single ") -> bool", "O">([](Mesh &mesh, Element &element) { return mesh.remove##Single(element); }))
// The element to be replaced comes first and its replacement second, and the engine's bool goes
// back to the script unchanged. The table expands this for geometries and animations but not for
// nodes. Mesh_heads has no "Mesh::replaceNode" row either, so an expansion for nodes would need
// that row added first. For a geometry the signature reads "(MeshGeometry old_geometry,
// MeshGeometry geometry) -> bool".
#define KALVOREN_MESH_REPLACE(Element, ELEMENT, Single, single) \
	method<listedHead<Mesh_heads, "replace" #Single>>(overload<"(" ELEMENT " old_" #single ", " ELEMENT " " #single ") -> bool", "OO">( \
		[](Mesh &mesh, Element &old_element, Element &element) { return mesh.replace##Single(old_element, element); }))
// Single and Plural are separate parameters because the plural can't be formed by adding a letter:
// Geometry goes with Geometries. Find takes either an element or a name, told apart by the formats
// "O" and "s". The count is an accessor, so getNumNodes also has the property num_nodes, and it
// builds its name directly without a row in Mesh_heads. An errorLine holds a signature and no
// callable: the const and the plain form look alike from a script, so one lambda serves both.
#define KALVOREN_MESH_FIND_GET(Element, ELEMENT, Single, Plural, single, plural) \
	method<listedHead<Mesh_heads, "find" #Single>>( \
		overload<"(const " ELEMENT " " #single ") -> uint32_t", "O">([](Mesh &mesh, const Element &element) { return mesh.find##Single(element); }), \
		overload<"(const char* name) -> uint32_t", "s">([](Mesh &mesh, const char *name) { return mesh.find##Single(name); })), \
	accessor<"getNum" #Plural, "(void) -> uint32_t", "num_" #plural>(memberCall<&Mesh::getNum##Plural>), \
	method<listedHead<Mesh_heads, "get" #Plural>>(overload<"(void) -> const Array<" ELEMENT ">">([](Mesh &mesh) { return mesh.get##Plural(); }), \
		errorLine<"(void) -> Array<" ELEMENT ">">()), \
	method<listedHead<Mesh_heads, "get" #Single>>(overload<"(uint32_t index) -> const " ELEMENT, "I">([](Mesh &mesh, uint32_t index) { return mesh.get##Single(index); }), \
		errorLine<"(uint32_t index) -> " ELEMENT>())

// The literal heads of the methods that the macros below the list state.
constexpr const char *Mesh_heads[] = {
	"Mesh::clearNodes", "Mesh::reserveNodes", "Mesh::removeNode", "Mesh::findNode", "Mesh::getNodes", "Mesh::getNode",
	"Mesh::clearGeometries", "Mesh::reserveGeometries", "Mesh::removeGeometry", "Mesh::replaceGeometry",
	"Mesh::findGeometry", "Mesh::getGeometries", "Mesh::getGeometry", "Mesh::clearAnimations", "Mesh::reserveAnimations",
	"Mesh::removeAnimation", "Mesh::replaceAnimation", "Mesh::findAnimation", "Mesh::getAnimations", "Mesh::getAnimation",
};

// Each argument after the "|" of a format has one default in the template list, in the same order:
// "s|IO", 0u, nullptr gives flags 0 and no Async. Short forms fill in the rest themselves, so
// optimizeIndices() runs with a cache of 32, transparent false and a null Async, and
// createBounds() with force false. load(name, async) has its own "sO" form, since an Async can't
// be parsed as the "I" of the flags. An integer fits both "i" and "f", so keep the bool forms of
// createBasis and createNormals ahead of the angle ones.
constexpr auto Mesh_members = classMembers(
	method<"Mesh::clear">(overload<"(void) -> void">([](Mesh &mesh) { mesh.clear(); })),
	method<"Mesh::isLoaded">(overload<"(void) -> bool">([](Mesh &mesh) { return mesh.isLoaded(); })),
	KALVOREN_MESH_LOAD("Mesh::info", info),
	KALVOREN_MESH_LOAD("Mesh::load", load),
	method<"Mesh::save">(overload<"(const char* name, Mesh.Flags flags) -> bool", "s|I", 0u>(
							 withoutLock([](const Mesh &mesh, FileName name, Flags flags) { return mesh.save(name, flags); })),
		overload<"(const String name, Mesh.Flags flags) -> bool", "O|I", 0u>(
			withoutLock([](const Mesh &mesh, const FileNameString &name, Flags flags) { return mesh.save(String(name), flags); })),
		overload<"(Stream stream, Mesh.Flags flags) -> bool", "O|I", 0u>(withoutLock([](const Mesh &mesh, Stream &stream, Flags flags) { return mesh.save(stream, flags); }))),
	method<"Mesh::setName">(overload<"(const char* name) -> void", "s">([](Mesh &mesh, const char *name) { mesh.setName(name); })),
	// a mesh loaded from a file is named after it (runtime/FileName.h)
	accessor<"getName", "(void) -> String", "name">([](Mesh &mesh) { return fileNameResult(mesh.getName()); }),
	method<"Mesh::setBasis">(overload<"(Mesh.Axis front, Mesh.Axis right, Mesh.Axis up) -> bool", "III">(
								 [](Mesh &mesh, Mesh::Axis front, Mesh::Axis right, Mesh::Axis up) { return mesh.setBasis(front, right, up); }),
		overload<"(Mesh.Basis basis) -> bool", "I">([](Mesh &mesh, Mesh::Basis basis) { return mesh.setBasis(basis); })),
	accessor<"getFrontAxis", "(void) -> Mesh::Axis", "front_axis">([](Mesh &mesh) { return uint32_t(mesh.getFrontAxis()); }),
	accessor<"getRightAxis", "(void) -> Mesh::Axis", "right_axis">([](Mesh &mesh) { return uint32_t(mesh.getRightAxis()); }),
	accessor<"getUpAxis", "(void) -> Mesh::Axis", "up_axis">([](Mesh &mesh) { return uint32_t(mesh.getUpAxis()); }),
	accessor<"getBasis", "(void) -> Mesh::Basis", "basis">([](Mesh &mesh) { return uint32_t(mesh.getBasis()); }),
	accessor<"getFrontAxisName", "(void) -> const char*", "front_axis_name">(memberCall<&Mesh::getFrontAxisName>),
	accessor<"getRightAxisName", "(void) -> const char*", "right_axis_name">(memberCall<&Mesh::getRightAxisName>),
	accessor<"getUpAxisName", "(void) -> const char*", "up_axis_name">(memberCall<&Mesh::getUpAxisName>),
	accessor<"getBasisName", "(void) -> String", "basis_name">([](Mesh &mesh) { return mesh.getBasisName(); }),
	KALVOREN_MESH_LIST(MeshNode, "MeshNode", Node, Nodes, node, nodes),
	method<"Mesh::addNode">(overload<"(MeshNode node, bool check) -> uint32_t", "O|i", true>([](Mesh &mesh, MeshNode &node, bool check) { return mesh.addNode(node, check); })),
	KALVOREN_MESH_REMOVE(MeshNode, "MeshNode", Node, node),
	KALVOREN_MESH_FIND_GET(MeshNode, "MeshNode", Node, Nodes, node, nodes),
	// an omitted matrix is the identity
	method<"Mesh::createLocalTransforms">(overload<"(const Matrix4x3d itransform) -> void", "|O", nullptr>([](Mesh &mesh, PyObject *object) -> PyObject * {
		// The argument arrives as a bare PyObject pointer, null when the script leaves it out,
		// because a reference parameter could not stand for a missing matrix. The local matrix
		// gives the engine call something to refer to in both cases: createLocalTransforms() runs
		// with the identity, createLocalTransforms(m) with the values of m.
		Matrix4x3d itransform;
		// Returning null is how a C function tells Python that it failed with an exception.
		// Leaving here, before the engine call, means an argument that can't be read as a matrix
		// leaves the transforms of the mesh as they were.
		if(!pyMatrixOrIdentity(object, itransform)) return nullptr;
		mesh.createLocalTransforms(itransform);
		// The lambda is declared to return a PyObject pointer so that it can report failure, which
		// means the void result has to be made by hand: None, returned as a new reference.
		Py_RETURN_NONE;
	})),
	method<"Mesh::createGlobalTransforms">(overload<"(const Matrix4x3d transform) -> void", "|O", nullptr>([](Mesh &mesh, PyObject *object) -> PyObject * {
		// Takes the same steps as createLocalTransforms: the matrix is filled from the argument or
		// with the identity, and the engine runs only after that has succeeded. Keep the two
		// bodies alike when the handling of the argument changes.
		Matrix4x3d transform;
		if(!pyMatrixOrIdentity(object, transform)) return nullptr;
		mesh.createGlobalTransforms(transform);
		// As the return type is a pointer, reaching the end of the body without a return would be
		// undefined behaviour, so None is returned explicitly.
		Py_RETURN_NONE;
	})),
	KALVOREN_MESH_LIST(MeshGeometry, "MeshGeometry", Geometry, Geometries, geometry, geometries),
	method<"Mesh::addGeometry">(overload<"(MeshGeometry geometry, MeshNode node, bool check) -> uint32_t", "OO|i", true>(
									[](Mesh &mesh, MeshGeometry &geometry, MeshNode &node, bool check) { return mesh.addGeometry(geometry, node, check); }),
		overload<"(MeshGeometry geometry, bool check) -> uint32_t", "O|i", true>(
			[](Mesh &mesh, MeshGeometry &geometry, bool check) { return mesh.addGeometry(geometry, check); })),
	KALVOREN_MESH_REMOVE(MeshGeometry, "MeshGeometry", Geometry, geometry),
	KALVOREN_MESH_REPLACE(MeshGeometry, "MeshGeometry", Geometry, geometry),
	KALVOREN_MESH_FIND_GET(MeshGeometry, "MeshGeometry", Geometry, Geometries, geometry, geometries),
	method<"Mesh::hasGeometryIndices">(overload<"(MeshIndices.Type type) -> bool", "I">(
		[](Mesh &mesh, MeshIndices::Type type) { return mesh.hasGeometryIndices(type); })),
	method<"Mesh::hasGeometryAttribute">(overload<"(MeshAttribute.Type type) -> bool", "I">(
		[](Mesh &mesh, MeshAttribute::Type type) { return mesh.hasGeometryAttribute(type); })),
	accessor<"getNumGeometryPositions", "(void) -> size_t", "num_geometry_positions">(memberCall<&Mesh::getNumGeometryPositions>),
	accessor<"getNumGeometryPrimitives", "(void) -> size_t", "num_geometry_primitives">(memberCall<&Mesh::getNumGeometryPrimitives>),
	KALVOREN_MESH_LIST(MeshAnimation, "MeshAnimation", Animation, Animations, animation, animations),
	method<"Mesh::addAnimation">(overload<"(MeshAnimation animation, bool check) -> uint32_t", "O|i", true>(
		[](Mesh &mesh, MeshAnimation &animation, bool check) { return mesh.addAnimation(animation, check); })),
	KALVOREN_MESH_REMOVE(MeshAnimation, "MeshAnimation", Animation, animation),
	KALVOREN_MESH_REPLACE(MeshAnimation, "MeshAnimation", Animation, animation),
	KALVOREN_MESH_FIND_GET(MeshAnimation, "MeshAnimation", Animation, Animations, animation, animations),
	method<"Mesh::getBoundBox">(overload<"(const MeshNode node) -> BoundBoxd", "O">([](Mesh &mesh, const MeshNode &node) { return mesh.getBoundBox(node); }),
		overload<"(const MeshGeometry geometry) -> BoundBoxd", "O">([](Mesh &mesh, const MeshGeometry &geometry) { return mesh.getBoundBox(geometry); }),
		overload<"(void) -> BoundBoxd">([](Mesh &mesh) { return mesh.getBoundBox(); })),
	property<"bound_box">([](Mesh &mesh) { return mesh.getBoundBox(); }),
	method<"Mesh::createBounds">(overload<"(bool force, Async* async) -> bool", "i|O", nullptr>(withoutLock([](Mesh &mesh, bool force, Async *async) { return mesh.createBounds(force, async); })),
		overload<"(Async* async) -> bool", "|O", nullptr>(
			withoutLock([](Mesh &mesh, Async *async) { return mesh.createBounds(false, async); }))),
	method<"Mesh::createBasis">(overload<"(float32_t angle, bool force, Async* async) -> bool", "fi|O", nullptr>(withoutLock([](Mesh &mesh, float32_t angle, bool force, Async *async) { return mesh.createBasis(angle, force, async); })),
		overload<"(bool force, Async* async) -> bool", "i|O", nullptr>(withoutLock([](Mesh &mesh, bool force, Async *async) { return mesh.createBasis(force, async); })),
		overload<"(float32_t angle, Async* async) -> bool", "f|O", nullptr>(withoutLock([](Mesh &mesh, float32_t angle, Async *async) { return mesh.createBasis(angle, false, async); })),
		overload<"(Async* async) -> bool", "|O", nullptr>(
			withoutLock([](Mesh &mesh, Async *async) { return mesh.createBasis(false, async); }))),
	method<"Mesh::createNormals">(overload<"(float32_t angle, bool force, Async* async) -> bool", "fi|O", nullptr>(withoutLock([](Mesh &mesh, float32_t angle, bool force, Async *async) { return mesh.createNormals(angle, force, async); })),
		overload<"(bool force, Async* async) -> bool", "i|O", nullptr>(withoutLock([](Mesh &mesh, bool force, Async *async) { return mesh.createNormals(force, async); })),
		overload<"(float32_t angle, Async* async) -> bool", "f|O", nullptr>(withoutLock([](Mesh &mesh, float32_t angle, Async *async) { return mesh.createNormals(angle, false, async); })),
		overload<"(Async* async) -> bool", "|O", nullptr>(
			withoutLock([](Mesh &mesh, Async *async) { return mesh.createNormals(false, async); }))),
	method<"Mesh::createTangents">(overload<"(bool force, Async* async) -> bool", "i|O", nullptr>(withoutLock([](Mesh &mesh, bool force, Async *async) { return mesh.createTangents(force, async); })),
		overload<"(Async* async) -> bool", "|O", nullptr>(
			withoutLock([](Mesh &mesh, Async *async) { return mesh.createTangents(false, async); }))),
	method<"Mesh::createIslands">(overload<"(uint32_t max_attributes, uint32_t max_primitives, bool force, Async* async) -> bool", "IIi|O", nullptr>(
									  withoutLock([](Mesh &mesh, uint32_t attributes, uint32_t primitives, bool force, Async *async) { return mesh.createIslands(attributes, primitives, force, async); })),
		overload<"(uint32_t max_attributes, uint32_t max_primitives, Async* async) -> bool", "II|O", nullptr>(
			withoutLock([](Mesh &mesh, uint32_t attributes, uint32_t primitives, Async *async) { return mesh.createIslands(attributes, primitives, false, async); }))),
	method<"Mesh::optimizeIndices">(overload<"(uint32_t cache, bool transparent, Async* async) -> bool", "Ii|O", nullptr>(
										withoutLock([](Mesh &mesh, uint32_t cache, bool transparent, Async *async) { return mesh.optimizeIndices(cache, transparent, async); })),
		overload<"(uint32_t cache, Async* async) -> bool", "I|O", nullptr>(withoutLock([](Mesh &mesh, uint32_t cache, Async *async) { return mesh.optimizeIndices(cache, false, async); })),
		overload<"(Async* async) -> bool", "|O", nullptr>(
			withoutLock([](Mesh &mesh, Async *async) { return mesh.optimizeIndices(32, false, async); }))),
	method<"Mesh::optimizeAttributes">(overload<"(Async* async) -> bool", "|O", nullptr>(
		withoutLock([](Mesh &mesh, Async *async) { return mesh.optimizeAttributes(async); }))),
	method<"Mesh::optimizeMaterials">(overload<"(void) -> void">([](Mesh &mesh) { mesh.optimizeMaterials(); })),
	method<"Mesh::optimizeWinding">(overload<"(bool clockwise) -> bool", "|i", false>([](Mesh &mesh, bool clockwise) { return mesh.optimizeWinding(clockwise); })),
	method<"Mesh::optimizeGeometries">(overload<"(float32_t threshold, uint32_t depth) -> void", "|fI", 0.001f, 16u>(
		[](Mesh &mesh, float32_t threshold, uint32_t depth) { mesh.optimizeGeometries(threshold, depth); })),
	method<"Mesh::optimizeAnimations">(overload<"(float32_t threshold) -> void", "|f", 1e-6f>([](Mesh &mesh, float32_t threshold) { mesh.optimizeAnimations(threshold); })),
	method<"Mesh::optimizeOrder">(overload<"(void) -> bool">([](Mesh &mesh) { return mesh.optimizeOrder(); })),
	method<"Mesh::mergeGeometries">(overload<"(void) -> void">([](Mesh &mesh) { mesh.mergeGeometries(); })),
	method<"Mesh::packAttributes">(overload<"(bool remove) -> bool", "|i", true>([](Mesh &mesh, bool remove) { return mesh.packAttributes(remove); })),
	method<"Mesh::unpackAttributes">(overload<"(bool remove) -> bool", "|i", true>([](Mesh &mesh, bool remove) { return mesh.unpackAttributes(remove); })),
	method<"Mesh::setTransform">(overload<"(const Vector3d scale) -> bool", "O">([](Mesh &mesh, const Vector3d &scale) { return mesh.setTransform(scale); })),
	accessor<"getMemory", "(void) -> size_t", "memory">(memberCall<&Mesh::getMemory>));

// Gives scripts the numbers that the methods take and return. The axis and basis getters cast
// their enumerators to uint32_t, so a script compares mesh.up_axis with Mesh.AxisPZ as plain
// numbers, and passes the same values to setBasis. Each row spells the name twice, once as text
// and once as the enumerator, and nothing checks that the two agree, so a new enumerator needs a
// row with both written alike.
const Constant Mesh_constants[] = {
	{"FlagNone", Mesh::FlagNone}, {"FlagEmbed", Mesh::FlagEmbed}, {"Flag32Bit", Mesh::Flag32Bit}, {"BasisUnknown", Mesh::BasisUnknown},
	{"BasisXUpRight", Mesh::BasisXUpRight}, {"BasisYUpRight", Mesh::BasisYUpRight}, {"BasisZUpRight", Mesh::BasisZUpRight},
	{"BasisXUpLeft", Mesh::BasisXUpLeft}, {"BasisYUpLeft", Mesh::BasisYUpLeft}, {"BasisZUpLeft", Mesh::BasisZUpLeft},
	{"BasisZUpMaya", Mesh::BasisZUpMaya}, {"NumBases", Mesh::NumBases}, {"AxisUnknown", Mesh::AxisUnknown}, {"AxisPX", Mesh::AxisPX},
	{"AxisPY", Mesh::AxisPY}, {"AxisPZ", Mesh::AxisPZ}, {"AxisNX", Mesh::AxisNX}, {"AxisNY", Mesh::AxisNY}, {"AxisNZ", Mesh::AxisNZ},
	{"NumAxes", Mesh::NumAxes},
};

} // namespace

} // namespace Kalvoren

// The constructor, the member table and the constants sit in an unnamed namespace, so they can be
// named only within this source file and the definition has to follow them here. classMembers
// yields two tables, methods and getsets, and both must be passed on or the properties would be
// missing from the class. C++ requires designated initialisers to keep the order in which the
// fields are declared.
KALVOREN_HANDLE_DEFINE(Mesh, {.init = Mesh_init, .methods = Mesh_members.methods, .getsets = Mesh_members.getsets, .constants = Mesh_constants})
