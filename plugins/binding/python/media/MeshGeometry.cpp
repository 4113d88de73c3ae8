/*
 * Builds the Python class for mesh geometries from a constructor and one compile-time member list,
 * passed together to KALVOREN_HANDLE_DEFINE at the end. A call is matched to an overload by its
 * format string, and the lambda of that overload forwards the converted arguments to the native
 * geometry; no state is kept here. Index arrays, attributes, joints and materials share macros for
 * clearing, reserving, adding, removing and replacing. What sets them apart is the second object
 * their add form may take, chosen by redefining one macro between the uses. Optional arguments get
 * their defaults from the template arguments of the overload.
 */
#include "media/MeshGeometry.h"

#include "media/Mesh.h"
#include "media/MeshAttribute.h"
#include "media/MeshIndices.h"
#include "media/MeshJoint.h"
#include "media/MeshMaterial.h"
#include "media/MeshNode.h"
#include "media/MeshTransforms.h"
#include "runtime/Accessor.h"
#include "runtime/Wrapper.h"

namespace Kalvoren {

namespace {

// A short name for the value that stands for an omitted index in the geometry operations. It has
// to be constexpr, because the defaults are template arguments of overload and so must be known at
// compile time.
constexpr uint32_t Maxu32 = MeshGeometry::Maxu32;
using AttributeType = MeshAttribute::Type;
using IndicesType = MeshIndices::Type;

// The first argument decides the form: a Mesh selects the second, a string or nothing at all the
// first. The name is optional in both, and an omitted one is passed on as nullptr rather than as
// an empty string. MeshGeometry("rock") therefore calls the native constructor with the name
// alone, while MeshGeometry(mesh) calls it with the mesh and a null name.
constexpr initproc MeshGeometry_init = constructor<"MeshGeometry">(
	overload<"(const char* name)", "|s", nullptr>([](const char *name) { return MeshGeometry(name); }),
	overload<"(Mesh mesh, const char* name)", "O|s", nullptr>([](Mesh &mesh, const char *name) { return MeshGeometry(mesh, name); }));

// What the lists of index arrays, attributes, joints and materials share.
#define KALVOREN_GEOMETRY_LIST(Element, ELEMENT, Single, Plural, single, plural) \
	method<listedHead<MeshGeometry_heads, "clear" #Plural>>(overload<"(void) -> void">([](MeshGeometry &geometry) { geometry.clear##Plural(); })), \
	method<listedHead<MeshGeometry_heads, "reserve" #Plural>>(overload<"(uint32_t num_" #plural ") -> void", "I">( \
		[](MeshGeometry &geometry, uint32_t count) { geometry.reserve##Plural(count); })), \
	KALVOREN_GEOMETRY_ADD(Element, ELEMENT, Single, single), \
	method<listedHead<MeshGeometry_heads, "remove" #Single>>(overload<"(" ELEMENT " " #single ") -> bool", "O">( \
		[](MeshGeometry &geometry, Element &element) { return geometry.remove##Single(element); })), \
	method<listedHead<MeshGeometry_heads, "replace" #Single>>(overload<"(" ELEMENT " old_" #single ", " ELEMENT " " #single ") -> bool", "OO">( \
		[](MeshGeometry &geometry, Element &old_element, Element &element) { return geometry.replace##Single(old_element, element); }))
// the add forms with a second object that the element also takes
#define KALVOREN_GEOMETRY_ADD_WITH(Element, ELEMENT, Single, single, Other, OTHER, other) \
	method<listedHead<MeshGeometry_heads, "add" #Single>>( \
		overload<"(" ELEMENT " " #single ", " OTHER " " #other ", bool check) -> uint32_t", "OO|i", true>( \
			[](MeshGeometry &geometry, Element &element, Other &with, bool check) { return geometry.add##Single(element, with, check); }), \
		overload<"(" ELEMENT " " #single ", bool check) -> uint32_t", "O|i", true>( \
			[](MeshGeometry &geometry, Element &element, bool check) { return geometry.add##Single(element, check); }))
// Expands to a single overload and not to a whole method, so that each use can add further lookups
// behind it. findChild uses it alone, findIndices adds a search by type, findMaterial one by name,
// and findJoint one by node and one by name. The element is taken as const, since a search has no
// need to change it. ELEMENT is the quoted class name for the signature text, Element the C++ type
// for the lambda.
#define KALVOREN_GEOMETRY_FIND(Element, ELEMENT, Single, single) \
	overload<"(const " ELEMENT " " #single ") -> uint32_t", "O">([](MeshGeometry &geometry, const Element &element) { return geometry.find##Single(element); })
// States the count, the whole list and the single element for children, joints and materials.
// Index arrays and attributes write these out by hand, because their getters also select by type.
// The count is an accessor and so has a property such as num_joints next to getNumJoints, whereas
// the other two are plain methods. The errorLine entry carries signature text alone, without a
// function: it adds the non-const form to the listing while the overload before it does the work.
#define KALVOREN_GEOMETRY_GET(Element, ELEMENT, Single, Plural, plural) \
	accessor<"getNum" #Plural, "(void) -> uint32_t", "num_" #plural>(memberCall<&MeshGeometry::getNum##Plural>), \
	method<listedHead<MeshGeometry_heads, "get" #Plural>>(overload<"(void) -> Array<" ELEMENT ">">([](MeshGeometry &geometry) { return geometry.get##Plural(); })), \
	method<listedHead<MeshGeometry_heads, "get" #Single>>( \
		overload<"(uint32_t index) -> const " ELEMENT, "I">([](MeshGeometry &geometry, uint32_t index) { return geometry.get##Single(index); }), \
		errorLine<"(uint32_t index) -> " ELEMENT>())
// States a setter with one float argument. Name is pasted into both the looked-up head and the
// native call, so MinVisibility yields setMinVisibility in both places. The lower-case name
// appears in the signature text alone, which is why two distance setters and one error setter can
// share a lambda whose parameter is called value. The matching getters are separate accessors in
// the member list.
#define KALVOREN_GEOMETRY_FLOAT(Name, name) \
	method<listedHead<MeshGeometry_heads, "set" #Name>>(overload<"(float32_t " #name ") -> void", "f">([](MeshGeometry &geometry, float32_t value) { geometry.set##Name(value); }))

// The attribute lookups: by type and format, by type, by name, by the attribute; index counts
// within the matches.
#define KALVOREN_GEOMETRY_ATTRIBUTE_LOOKUP(name, Result) \
	method<listedHead<MeshGeometry_heads, #name>>( \
		overload<"(MeshAttribute.Type type, Format format, uint32_t index) -> " #Result, "II|I", 0u>( \
			[](MeshGeometry &geometry, AttributeType type, Format format, uint32_t index) { return geometry.name(type, format, index); }), \
		overload<"(MeshAttribute.Type type, uint32_t index) -> " #Result, "I|I", 0u>( \
			[](MeshGeometry &geometry, AttributeType type, uint32_t index) { return geometry.name(type, index); }), \
		overload<"(const char* name, uint32_t index) -> " #Result, "s|I", 0u>( \
			[](MeshGeometry &geometry, const char *text, uint32_t index) { return geometry.name(text, index); }), \
		overload<"(const MeshAttribute attribute) -> " #Result, "O">( \
			[](MeshGeometry &geometry, const MeshAttribute &attribute) { return geometry.name(attribute); }))

// The literal heads of the methods that the macros below the list state.
constexpr const char *MeshGeometry_heads[] = {
	"MeshGeometry::getChildren", "MeshGeometry::getChild", "MeshGeometry::clearIndices", "MeshGeometry::reserveIndices",
	"MeshGeometry::addIndices", "MeshGeometry::removeIndices", "MeshGeometry::replaceIndices",
	"MeshGeometry::clearAttributes", "MeshGeometry::reserveAttributes", "MeshGeometry::addAttribute",
	"MeshGeometry::removeAttribute", "MeshGeometry::replaceAttribute", "MeshGeometry::findAttribute",
	"MeshGeometry::hasAttribute", "MeshGeometry::clearJoints", "MeshGeometry::reserveJoints", "MeshGeometry::addJoint",
	"MeshGeometry::removeJoint", "MeshGeometry::replaceJoint", "MeshGeometry::getJoints", "MeshGeometry::getJoint",
	"MeshGeometry::clearMaterials", "MeshGeometry::reserveMaterials", "MeshGeometry::addMaterial",
	"MeshGeometry::removeMaterial", "MeshGeometry::replaceMaterial", "MeshGeometry::getMaterials",
	"MeshGeometry::getMaterial", "MeshGeometry::setMinVisibility", "MeshGeometry::setMaxVisibility",
	"MeshGeometry::setVisibilityError",
};

// Order matters in this list because of the preprocessor. KALVOREN_GEOMETRY_LIST uses
// KALVOREN_GEOMETRY_ADD, and a macro expands with the definition in force where it is used. Index
// arrays therefore get the plain add form, attributes and materials one that also takes a
// MeshIndices, and joints one that takes a MeshNode. Moving a LIST line past the next #undef would
// silently give it another add form. Names built by macros are looked up in MeshGeometry_heads, so
// a new one needs its literal there too.
constexpr auto MeshGeometry_members = classMembers(
	method<"MeshGeometry::clear">(overload<"(void) -> void">([](MeshGeometry &geometry) { geometry.clear(); })),
	method<"MeshGeometry::setName">(overload<"(const char* name) -> void", "s">([](MeshGeometry &geometry, const char *name) { geometry.setName(name); })),
	accessor<"getName", "(void) -> String", "name">(memberCall<&MeshGeometry::getName>),
	accessor<"getIndex", "(void) -> uint32_t", "index">(memberCall<&MeshGeometry::getIndex>),
	method<"MeshGeometry::setMesh">(overload<"(Mesh mesh, bool check) -> void", "O|i", true>(
		[](MeshGeometry &geometry, Mesh &mesh, bool check) { geometry.setMesh(mesh, check); })),
	accessor<"getMesh", "(void) -> Mesh", "mesh">(memberCall<&MeshGeometry::getMesh>),
	method<"MeshGeometry::setParent0">(overload<"(MeshGeometry parent, bool check) -> uint32_t", "O|i", true>(
		[](MeshGeometry &geometry, MeshGeometry &parent, bool check) { return geometry.setParent0(parent, check); })),
	method<"MeshGeometry::setParent1">(overload<"(MeshGeometry parent, bool check) -> uint32_t", "O|i", true>(
		[](MeshGeometry &geometry, MeshGeometry &parent, bool check) { return geometry.setParent1(parent, check); })),
	accessor<"getParent0", "(void) -> MeshGeometry", "parent0">(memberCall<&MeshGeometry::getParent0>),
	accessor<"getParent1", "(void) -> MeshGeometry", "parent1">(memberCall<&MeshGeometry::getParent1>),
	method<"MeshGeometry::isRoot">(overload<"(void) -> bool">([](MeshGeometry &geometry) { return geometry.isRoot(); })),
	method<"MeshGeometry::reserveChildren">(overload<"(uint32_t num_children) -> void", "I">(
		[](MeshGeometry &geometry, uint32_t count) { geometry.reserveChildren(count); })),
	method<"MeshGeometry::addChild0">(overload<"(MeshGeometry child, bool check) -> uint32_t", "O|i", true>(
		[](MeshGeometry &geometry, MeshGeometry &child, bool check) { return geometry.addChild0(child, check); })),
	method<"MeshGeometry::addChild1">(overload<"(MeshGeometry child, bool check) -> uint32_t", "O|i", true>(
		[](MeshGeometry &geometry, MeshGeometry &child, bool check) { return geometry.addChild1(child, check); })),
	method<"MeshGeometry::removeChild">(overload<"(MeshGeometry child) -> bool", "O">(
		[](MeshGeometry &geometry, MeshGeometry &child) { return geometry.removeChild(child); })),
	method<"MeshGeometry::releaseChildren">(overload<"(void) -> void">([](MeshGeometry &geometry) { geometry.releaseChildren(); })),
	method<"MeshGeometry::findChild">(KALVOREN_GEOMETRY_FIND(MeshGeometry, "MeshGeometry", Child, child)),
	KALVOREN_GEOMETRY_GET(MeshGeometry, "MeshGeometry", Child, Children, children),

#define KALVOREN_GEOMETRY_ADD(Element, ELEMENT, Single, single) \
	method<listedHead<MeshGeometry_heads, "add" #Single>>(overload<"(" ELEMENT " " #single ", bool check) -> uint32_t", "O|i", true>( \
		[](MeshGeometry &geometry, Element &element, bool check) { return geometry.add##Single(element, check); }))
	KALVOREN_GEOMETRY_LIST(MeshIndices, "MeshIndices", Indices, Indices, indices, indices),
	method<"MeshGeometry::findIndices">(KALVOREN_GEOMETRY_FIND(MeshIndices, "MeshIndices", Indices, indices),
		overload<"(MeshIndices.Type type) -> uint32_t", "I">([](MeshGeometry &geometry, IndicesType type) { return geometry.findIndices(type); })),
	method<"MeshGeometry::hasIndices">(overload<"(MeshIndices.Type type) -> bool", "I">([](MeshGeometry &geometry, IndicesType type) { return geometry.hasIndices(type); })),
	method<"MeshGeometry::hasSolidIndices">(overload<"(void) -> bool">([](MeshGeometry &geometry) { return geometry.hasSolidIndices(); })),
	method<"MeshGeometry::getNumIndices">(
		overload<"(MeshIndices.Type type) -> uint32_t", "I">([](MeshGeometry &geometry, IndicesType type) { return geometry.getNumIndices(type); }),
		overload<"(void) -> uint32_t">([](MeshGeometry &geometry) { return geometry.getNumIndices(); })),
	method<"MeshGeometry::getIndices">(
		overload<"(MeshIndices.Type type) -> const MeshIndices", "I">([](MeshGeometry &geometry, IndicesType type) { return geometry.getIndices(type); }),
		errorLine<"(MeshIndices.Type type) -> MeshIndices">(),
		overload<"(uint32_t index) -> const MeshIndices", "I">([](MeshGeometry &geometry, uint32_t index) { return geometry.getIndices(index); }),
		errorLine<"(uint32_t index) -> MeshIndices">(),
		overload<"(void) -> const Array<MeshIndices>">([](MeshGeometry &geometry) { return geometry.getIndices(); }),
		errorLine<"(void) -> Array<MeshIndices>">()),
#undef KALVOREN_GEOMETRY_ADD
#define KALVOREN_GEOMETRY_ADD(Element, ELEMENT, Single, single) KALVOREN_GEOMETRY_ADD_WITH(Element, ELEMENT, Single, single, MeshIndices, "MeshIndices", indices)
	KALVOREN_GEOMETRY_LIST(MeshAttribute, "MeshAttribute", Attribute, Attributes, attribute, attributes),
	method<"MeshGeometry::replaceAttributeIndices">(overload<"(const MeshIndices old_indices, MeshIndices indices) -> bool", "OO">(
		[](MeshGeometry &geometry, const MeshIndices &old_indices, MeshIndices &indices) { return geometry.replaceAttributeIndices(old_indices, indices); })),
	KALVOREN_GEOMETRY_ATTRIBUTE_LOOKUP(findAttribute, uint32_t),
	KALVOREN_GEOMETRY_ATTRIBUTE_LOOKUP(hasAttribute, bool),
	method<"MeshGeometry::getNumAttributes">(
		overload<"(MeshAttribute.Type type) -> uint32_t", "I">([](MeshGeometry &geometry, AttributeType type) { return geometry.getNumAttributes(type); }),
		overload<"(const MeshIndices indices) -> uint32_t", "O">(
			[](MeshGeometry &geometry, const MeshIndices &indices) { return geometry.getNumAttributes(indices); }),
		overload<"(void) -> uint32_t">([](MeshGeometry &geometry) { return geometry.getNumAttributes(); })),
	method<"MeshGeometry::getAttribute">(
		overload<"(MeshAttribute.Type type, uint32_t index) -> const MeshAttribute", "I|I", 0u>(
			[](MeshGeometry &geometry, AttributeType type, uint32_t index) { return geometry.getAttribute(type, index); }),
		errorLine<"(MeshAttribute.Type type, uint32_t index) -> MeshAttribute">(),
		overload<"(uint32_t index) -> const MeshAttribute", "I">([](MeshGeometry &geometry, uint32_t index) { return geometry.getAttribute(index); }),
		errorLine<"(uint32_t index) -> MeshAttribute">()),
	method<"MeshGeometry::getAttributes">(overload<"(void) -> Array<MeshAttribute>">([](MeshGeometry &geometry) { return geometry.getAttributes(); })),
#undef KALVOREN_GEOMETRY_ADD
#define KALVOREN_GEOMETRY_ADD(Element, ELEMENT, Single, single) KALVOREN_GEOMETRY_ADD_WITH(Element, ELEMENT, Single, single, MeshNode, "MeshNode", node)
	KALVOREN_GEOMETRY_LIST(MeshJoint, "MeshJoint", Joint, Joints, joint, joints),
	method<"MeshGeometry::findJoint">(KALVOREN_GEOMETRY_FIND(MeshJoint, "MeshJoint", Joint, joint),
		overload<"(const MeshNode node) -> uint32_t", "O">([](MeshGeometry &geometry, const MeshNode &node) { return geometry.findJoint(node); }),
		overload<"(const char* name) -> uint32_t", "s">([](MeshGeometry &geometry, const char *name) { return geometry.findJoint(name); })),
	KALVOREN_GEOMETRY_GET(MeshJoint, "MeshJoint", Joint, Joints, joints),
#undef KALVOREN_GEOMETRY_ADD
#define KALVOREN_GEOMETRY_ADD(Element, ELEMENT, Single, single) KALVOREN_GEOMETRY_ADD_WITH(Element, ELEMENT, Single, single, MeshIndices, "MeshIndices", indices)
	KALVOREN_GEOMETRY_LIST(MeshMaterial, "MeshMaterial", Material, Materials, material, materials),
	method<"MeshGeometry::findMaterial">(KALVOREN_GEOMETRY_FIND(MeshMaterial, "MeshMaterial", Material, material),
		overload<"(const char* name) -> uint32_t", "s">([](MeshGeometry &geometry, const char *name) { return geometry.findMaterial(name); })),
	KALVOREN_GEOMETRY_GET(MeshMaterial, "MeshMaterial", Material, Materials, materials),
#undef KALVOREN_GEOMETRY_ADD

	method<"MeshGeometry::setBoundBox">(overload<"(const BoundBoxf box) -> void", "O">([](MeshGeometry &geometry, const BoundBoxf &box) { geometry.setBoundBox(box); })),
	accessor<"getBoundBox", "(void) -> BoundBoxf", "bound_box">(memberCall<&MeshGeometry::getBoundBox>),
	method<"MeshGeometry::setBoundSphere">(overload<"(const BoundSpheref sphere) -> void", "O">(
		[](MeshGeometry &geometry, const BoundSpheref &sphere) { geometry.setBoundSphere(sphere); })),
	accessor<"getBoundSphere", "(void) -> BoundSpheref", "bound_sphere">(memberCall<&MeshGeometry::getBoundSphere>),
	method<"MeshGeometry::setTransform">(
		overload<"(const Matrix4x3f transform, bool apply) -> bool", "O|i", false>(
			[](MeshGeometry &geometry, const Matrix4x3f &transform, bool apply) { return geometry.setTransform(transform, apply); }),
		overload<"(const Vector3f scale) -> bool", "O">([](MeshGeometry &geometry, const Vector3f &scale) { return geometry.setTransform(scale); })),
	accessor<"getTransform", "(void) -> Matrix4x3f", "transform">(memberCall<&MeshGeometry::getTransform>),
	method<"MeshGeometry::setJointITransform">(overload<"(const Matrix4x3f itransform) -> void", "O">(
		[](MeshGeometry &geometry, const Matrix4x3f &itransform) { geometry.setJointITransform(itransform); })),
	accessor<"getJointITransform", "(void) -> Matrix4x3f", "joint_itransform">(memberCall<&MeshGeometry::getJointITransform>),
	KALVOREN_GEOMETRY_FLOAT(MinVisibility, distance),
	KALVOREN_GEOMETRY_FLOAT(MaxVisibility, distance),
	method<"MeshGeometry::setVisibilityRange">(overload<"(float32_t min, float32_t max) -> void", "ff">(
		[](MeshGeometry &geometry, float32_t min, float32_t max) { geometry.setVisibilityRange(min, max); })),
	accessor<"getMinVisibility", "(void) -> float32_t", "min_visibility">(memberCall<&MeshGeometry::getMinVisibility>),
	accessor<"getMaxVisibility", "(void) -> float32_t", "max_visibility">(memberCall<&MeshGeometry::getMaxVisibility>),
	method<"MeshGeometry::hasVisibilityRange">(overload<"(void) -> bool">([](MeshGeometry &geometry) { return geometry.hasVisibilityRange(); })),
	KALVOREN_GEOMETRY_FLOAT(VisibilityError, error),
	accessor<"getVisibilityError", "(void) -> float32_t", "visibility_error">(memberCall<&MeshGeometry::getVisibilityError>),

	// the geometry operations; a uint32 left out is Maxu32, the first that fits
	method<"MeshGeometry::createBounds">(overload<"(bool force, uint32_t position) -> bool", "|iI", false, Maxu32>(
		[](MeshGeometry &geometry, bool force, uint32_t position) { return geometry.createBounds(force, position); })),
	method<"MeshGeometry::createBasis">(
		overload<"(float32_t angle, bool force, uint32_t position, uint32_t normal, uint32_t tangent, bool append) -> uint32_t", "f|iIIIi", false, Maxu32,
			Maxu32, Maxu32, false>([](MeshGeometry &geometry, float32_t angle, bool force, uint32_t position, uint32_t normal, uint32_t tangent, bool append) {
			return geometry.createBasis(angle, force, position, normal, tangent, append);
		}),
		overload<"(bool force, uint32_t position, uint32_t normal, uint32_t tangent, bool append) -> uint32_t", "|iIIIi", false, Maxu32, Maxu32, Maxu32, false>(
			[](MeshGeometry &geometry, bool force, uint32_t position, uint32_t normal, uint32_t tangent, bool append) {
				// The form without an angle, in which every argument is optional. A bare
				// createBasis() passes false, three times Maxu32, and false. The remaining
				// arguments keep the order they have in the form above, so the two differ just in
				// the leading float.
				return geometry.createBasis(force, position, normal, tangent, append);
			})),
	method<"MeshGeometry::createNormals">(
		overload<"(float32_t angle, bool force, uint32_t position, bool append) -> uint32_t", "f|iIi", false, Maxu32, false>(
			[](MeshGeometry &geometry, float32_t angle, bool force, uint32_t position, bool append) {
				// position stands before append, so a caller who passes arguments by position and
				// wants append has to fill position as well, with the Maxu32 value if no
				// particular one is meant. createNormals(45.0, True) arrives as angle 45, force
				// true, position Maxu32 and append false. The unsigned result of the native call
				// is handed back unchanged.
				return geometry.createNormals(angle, force, position, append);
			}),
		overload<"(bool force, uint32_t position, bool append) -> uint32_t", "|iIi", false, Maxu32, false>(
			[](MeshGeometry &geometry, bool force, uint32_t position, bool append) { return geometry.createNormals(force, position, append); })),
	method<"MeshGeometry::createTangents">(
		overload<"(bool force, uint32_t position, uint32_t normal, uint32_t texcoord, bool append) -> uint32_t", "|iIIIi", false, Maxu32, Maxu32, Maxu32, false>(
			[](MeshGeometry &geometry, bool force, uint32_t position, uint32_t normal, uint32_t texcoord, bool append) {
				// position, normal and texcoord share one type, so exchanging two of them would
				// still compile and would quietly select the wrong attributes. Their order has to
				// agree in the signature text, the lambda and this call. There is no angle form
				// here, unlike for normals and the basis, and a call without arguments passes
				// Maxu32 for all three.
				return geometry.createTangents(force, position, normal, texcoord, append);
			})),
	method<"MeshGeometry::createIslands">(overload<"(uint32_t max_attributes, uint32_t max_primitives, bool force, uint32_t index, uint32_t position, bool append) -> uint32_t",
		"II|iIIi", false, Maxu32, Maxu32, false>(
		[](MeshGeometry &geometry, uint32_t max_attributes, uint32_t max_primitives, bool force, uint32_t index, uint32_t position, bool append) {
			// The two limits stand before the bar and have no default, so a call must always give
			// both. createIslands(64, 126) arrives as 64, 126, force false, index Maxu32, position
			// Maxu32 and append false. The limits share a type and are easily swapped: attributes
			// come first, primitives second.
			return geometry.createIslands(max_attributes, max_primitives, force, index, position, append);
		})),
	method<"MeshGeometry::optimizeIndices">(overload<"(uint32_t cache, bool transparent, uint32_t index, uint32_t position) -> bool", "|IiII", 32u, false, Maxu32, Maxu32>(
		[](MeshGeometry &geometry, uint32_t cache, bool transparent, uint32_t index, uint32_t position) {
			return geometry.optimizeIndices(cache, transparent, index, position);
		})),
	method<"MeshGeometry::optimizeAttributes">(overload<"(uint32_t material) -> bool", "|I", Maxu32>(
		[](MeshGeometry &geometry, uint32_t material) { return geometry.optimizeAttributes(material); })),
	method<"MeshGeometry::optimizeMaterials">(overload<"(void) -> void">([](MeshGeometry &geometry) { geometry.optimizeMaterials(); })),
	method<"MeshGeometry::packAttributes">(overload<"(bool remove) -> bool", "|i", true>([](MeshGeometry &geometry, bool remove) { return geometry.packAttributes(remove); })),
	method<"MeshGeometry::unpackAttributes">(overload<"(bool remove) -> bool", "|i", true>([](MeshGeometry &geometry, bool remove) { return geometry.unpackAttributes(remove); })),
	// an omitted transform is the identity
	method<"MeshGeometry::compare">(overload<"(const MeshGeometry geometry, const Matrix4x3f transform, float32_t threshold, bool spatial) -> int32_t", "O|Ofi",
		nullptr, 1e-6f, true>([](MeshGeometry &geometry, const MeshGeometry &other, PyObject *object, float32_t threshold, bool spatial) -> PyObject * {
		// Local storage for the converted matrix, which has to outlive the native comparison
		// below. The argument itself comes in as a raw object with nullptr as default, because a
		// Matrix4x3f reference, as setTransform takes it, has no way to say that nothing was
		// given.
		Matrix4x3f transform;
		// Serves the same purpose as transformArgument in the attribute binding: true with a
		// usable matrix, or false for an argument that is not one. On false this returns null
		// without raising anything itself, so the exception has to come from the helper.
		if(!pyMatrixOrIdentity(object, transform)) return nullptr;
		// Because the lambda is declared to return PyObject *, which the failure path above needs,
		// the signed result is wrapped here by hand. With the defaults, compare(other) runs with
		// the identity, a threshold of 1e-6 and spatial true.
		return PyLong_FromLong(geometry.compare(other, transform, threshold, spatial));
	})),
	method<"MeshGeometry::isOptimized">(overload<"(void) -> bool">([](MeshGeometry &geometry) { return geometry.isOptimized(); })),
	method<"MeshGeometry::validate">(overload<"(void) -> bool">([](MeshGeometry &geometry) { return geometry.validate(); })),
	accessor<"getMemory", "(void) -> size_t", "memory">(memberCall<&MeshGeometry::getMemory>));

} // namespace

} // namespace Kalvoren

// Methods and properties come out of the same member list, so an accessor added there is published
// in both tables without a change here. First methods, constants and a buffer table are left out,
// unlike for MeshAttribute, and fields left out of a designated initialiser take their default
// values. Any that are added have to be placed in the declaration order of the fields.
KALVOREN_HANDLE_DEFINE(MeshGeometry, {.init = MeshGeometry_init, .methods = MeshGeometry_members.methods, .getsets = MeshGeometry_members.getsets})
