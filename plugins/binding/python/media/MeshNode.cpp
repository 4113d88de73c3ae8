/*
 * Builds the Python type for MeshNode, a node that belongs to a mesh, has a parent and holds
 * children, geometries and attachments. The three lists offer nearly the same operations, so
 * macros state them once and are expanded per element type, with the text for signatures and names
 * pasted together from the macro arguments. Each lambda forwards to the engine node, and engine
 * results such as a parent or a clone go back to the script as objects. Only the two calls with an
 * optional matrix handle a raw Python object themselves.
 */
#include "media/MeshNode.h"

#include "media/Mesh.h"
#include "media/MeshAttachment.h"
#include "media/MeshGeometry.h"
#include "media/MeshTransforms.h"
#include "runtime/Accessor.h"
#include "runtime/Wrapper.h"

namespace Kalvoren {

namespace {

// A mesh alone and a parent alone share the format "O|s", so the type of the first object decides
// between them. The parent is passed by address because the engine constructor takes a pointer
// there, and an omitted name is passed on as a null pointer.
constexpr initproc MeshNode_init = constructor<"MeshNode">(
	overload<"(const char* name)", "|s", nullptr>([](const char *name) { return MeshNode(name); }),
	overload<"(Mesh mesh, const char* name)", "O|s", nullptr>([](Mesh &mesh, const char *name) { return MeshNode(mesh, name); }),
	overload<"(MeshNode* parent, const char* name)", "O|s", nullptr>([](MeshNode &parent, const char *name) { return MeshNode(&parent, name); }),
	overload<"(Mesh mesh, MeshNode* parent, const char* name)", "OO|s", nullptr>(
		[](Mesh &mesh, MeshNode &parent, const char *name) { return MeshNode(mesh, &parent, name); }));

// The children, geometries and attachments share their shape.
#define KALVOREN_NODE_LIST(Element, ELEMENT, Single, Plural, single, plural) \
	method<listedHead<MeshNode_heads, "reserve" #Plural>>(overload<"(uint32_t num_" #plural ") -> void", "I">( \
		[](MeshNode &node, uint32_t count) { node.reserve##Plural(count); })), \
	method<listedHead<MeshNode_heads, "add" #Single>>(overload<"(" ELEMENT " " #single ", bool check) -> uint32_t", "O|i", true>( \
		[](MeshNode &node, Element &element, bool check) { return node.add##Single(element, check); })), \
	method<listedHead<MeshNode_heads, "remove" #Single>>(overload<"(" ELEMENT " " #single ") -> bool", "O">( \
		[](MeshNode &node, Element &element) { return node.remove##Single(element); }))
// Kept apart from the list macro because only geometries and attachments have a replace; children
// do not. Both arguments have the same type, so swapping them would go unnoticed by the type
// conversion: the element to be replaced comes first, the new one second.
#define KALVOREN_NODE_REPLACE(Element, ELEMENT, Single, single) \
	method<listedHead<MeshNode_heads, "replace" #Single>>(overload<"(" ELEMENT " old_" #single ", " ELEMENT " " #single ") -> bool", "OO">( \
		[](MeshNode &node, Element &old_element, Element &element) { return node.replace##Single(old_element, element); }))
// Gives a single overload rather than a whole method entry, so the caller wraps it in method<...>.
// That lets findAttachment add a second overload that searches by name. The heads of the find
// methods are written out there and are not in MeshNode_heads.
#define KALVOREN_NODE_FIND(Element, ELEMENT, Single, single) \
	overload<"(const " ELEMENT " " #single ") -> uint32_t", "O">([](MeshNode &node, const Element &element) { return node.find##Single(element); })
// Gives three entries: the count, the whole array and one element by index. For Child and Children
// they are getNumChildren with the property num_children, getChildren and getChild. Only the last
// two need a line in MeshNode_heads, as an accessor carries its own name. The errorLine text
// repeats the signature of the single getter without the const of its result.
#define KALVOREN_NODE_GET(Element, ELEMENT, Single, Plural, plural) \
	accessor<"getNum" #Plural, "(void) -> uint32_t", "num_" #plural>(memberCall<&MeshNode::getNum##Plural>), \
	method<listedHead<MeshNode_heads, "get" #Plural>>(overload<"(void) -> Array<" ELEMENT ">">([](MeshNode &node) { return node.get##Plural(); })), \
	method<listedHead<MeshNode_heads, "get" #Single>>(overload<"(uint32_t index) -> const " ELEMENT, "I">([](MeshNode &node, uint32_t index) { return node.get##Single(index); }), \
		errorLine<"(uint32_t index) -> " ELEMENT>())

// Type is used both as the C++ parameter type and, turned into text, in the signatures, so one
// argument keeps the two in step. LocalTransform gives setLocalTransform, getLocalTransform and
// the property local_transform; only the setter's head is in MeshNode_heads.
#define KALVOREN_NODE_TRANSFORM(Name, Type, PROPERTY) \
	method<listedHead<MeshNode_heads, "set" #Name>>(overload<"(const " #Type " transform) -> void", "O">([](MeshNode &node, const Type &transform) { node.set##Name(transform); })), \
	accessor<"get" #Name, "(void) -> " #Type, #PROPERTY>(memberCall<&MeshNode::get##Name>)

// The literal heads of the methods that the macros below the list state.
constexpr const char *MeshNode_heads[] = {
	"MeshNode::reserveChildren", "MeshNode::addChild", "MeshNode::removeChild", "MeshNode::getChildren",
	"MeshNode::getChild", "MeshNode::reserveGeometries", "MeshNode::addGeometry", "MeshNode::removeGeometry",
	"MeshNode::replaceGeometry", "MeshNode::getGeometries", "MeshNode::getGeometry", "MeshNode::reserveAttachments",
	"MeshNode::addAttachment", "MeshNode::removeAttachment", "MeshNode::replaceAttachment", "MeshNode::getAttachments",
	"MeshNode::getAttachment", "MeshNode::setLocalTransform", "MeshNode::setGlobalTransform",
	"MeshNode::setPivotTransform", "MeshNode::setMorphTransform",
};

// Entries made by the list, replace, get and transform macros take their heads from
// MeshNode_heads, so a new one needs a line there; entries written out carry their own. The
// optional check arguments are parsed as integers ("i") and default to true, so a script passes 0
// or False to turn the check off.
constexpr auto MeshNode_members = classMembers(
	method<"MeshNode::clear">(overload<"(void) -> void">([](MeshNode &node) { node.clear(); })),
	method<"MeshNode::clone">(overload<"(Mesh mesh) -> MeshNode", "O">([](MeshNode &node, Mesh &mesh) { return node.clone(mesh); })),
	method<"MeshNode::setName">(overload<"(const char* name) -> void", "s">([](MeshNode &node, const char *name) { node.setName(name); })),
	// the root node of a mesh loaded from a file is named after it, as the mesh is
	accessor<"getName", "(void) -> String", "name">([](MeshNode &node) { return fileNameResult(node.getName()); }),
	accessor<"getIndex", "(void) -> uint32_t", "index">(memberCall<&MeshNode::getIndex>),
	method<"MeshNode::setMesh">(overload<"(Mesh mesh, bool check) -> void", "O|i", true>([](MeshNode &node, Mesh &mesh, bool check) { node.setMesh(mesh, check); })),
	accessor<"getMesh", "(void) -> Mesh", "mesh">(memberCall<&MeshNode::getMesh>),
	method<"MeshNode::setParent">(overload<"(MeshNode parent, bool check) -> uint32_t", "O|i", true>(
		[](MeshNode &node, MeshNode &parent, bool check) { return node.setParent(parent, check); })),
	accessor<"getParent", "(void) -> MeshNode", "parent">(memberCall<&MeshNode::getParent>),
	method<"MeshNode::isRoot">(overload<"(void) -> bool">([](MeshNode &node) { return node.isRoot(); })),
	KALVOREN_NODE_LIST(MeshNode, "MeshNode", Child, Children, child, children),
	method<"MeshNode::releaseChildren">(overload<"(void) -> void">([](MeshNode &node) { node.releaseChildren(); })),
	method<"MeshNode::findChild">(KALVOREN_NODE_FIND(MeshNode, "MeshNode", Child, child)),
	KALVOREN_NODE_GET(MeshNode, "MeshNode", Child, Children, children),
	method<"MeshNode::clearGeometries">(overload<"(void) -> void">([](MeshNode &node) { node.clearGeometries(); })),
	KALVOREN_NODE_LIST(MeshGeometry, "MeshGeometry", Geometry, Geometries, geometry, geometries),
	KALVOREN_NODE_REPLACE(MeshGeometry, "MeshGeometry", Geometry, geometry),
	method<"MeshNode::findGeometry">(KALVOREN_NODE_FIND(MeshGeometry, "MeshGeometry", Geometry, geometry)),
	KALVOREN_NODE_GET(MeshGeometry, "MeshGeometry", Geometry, Geometries, geometries),
	method<"MeshNode::clearAttachments">(overload<"(void) -> void">([](MeshNode &node) { node.clearAttachments(); })),
	KALVOREN_NODE_LIST(MeshAttachment, "MeshAttachment", Attachment, Attachments, attachment, attachments),
	KALVOREN_NODE_REPLACE(MeshAttachment, "MeshAttachment", Attachment, attachment),
	method<"MeshNode::findAttachment">(KALVOREN_NODE_FIND(MeshAttachment, "MeshAttachment", Attachment, attachment),
		overload<"(const char* name) -> uint32_t", "s">([](MeshNode &node, const char *name) { return node.findAttachment(name); })),
	KALVOREN_NODE_GET(MeshAttachment, "MeshAttachment", Attachment, Attachments, attachments),
	KALVOREN_NODE_TRANSFORM(LocalTransform, Matrix4x3d, local_transform),
	KALVOREN_NODE_TRANSFORM(GlobalTransform, Matrix4x3d, global_transform),
	KALVOREN_NODE_TRANSFORM(PivotTransform, Matrix4x3d, pivot_transform),
	KALVOREN_NODE_TRANSFORM(MorphTransform, Vector4f, morph_transform),
	// an omitted matrix is the identity
	method<"MeshNode::createLocalTransforms">(overload<"(const Matrix4x3d itransform) -> void", "|O", nullptr>([](MeshNode &node, PyObject *object) -> PyObject * {
		// The lambda takes the raw object because an omitted argument is null, which a Matrix4x3d
		// reference could not express. The local matrix receives either the script's value or the
		// identity.
		Matrix4x3d itransform;
		// False means the argument could not be converted; the null result hands the error to the
		// script before the node is touched.
		if(!pyMatrixOrIdentity(object, itransform)) return nullptr;
		// Called without an argument, the method gets here with the identity.
		node.createLocalTransforms(itransform);
		// Written out because the lambda returns a Python object and not void.
		Py_RETURN_NONE;
	})),
	method<"MeshNode::createGlobalTransforms">(overload<"(const Matrix4x3d transform) -> void", "|O", nullptr>([](MeshNode &node, PyObject *object) -> PyObject * {
		// The same pattern as in createLocalTransforms, with the matrix owned by this call.
		Matrix4x3d transform;
		// The test has to come before the engine call, so that an argument of the wrong type
		// leaves the transforms as they were.
		if(!pyMatrixOrIdentity(object, transform)) return nullptr;
		node.createGlobalTransforms(transform);
		Py_RETURN_NONE;
	})),
	method<"MeshNode::setTransform">(overload<"(const Vector3d scale) -> void", "O">([](MeshNode &node, const Vector3d &scale) { node.setTransform(scale); })),
	accessor<"getMemory", "(void) -> size_t", "memory">(memberCall<&MeshNode::getMemory>));
#undef KALVOREN_NODE_LIST
#undef KALVOREN_NODE_REPLACE
#undef KALVOREN_NODE_FIND
#undef KALVOREN_NODE_GET
#undef KALVOREN_NODE_TRANSFORM

} // namespace

} // namespace Kalvoren

// Must pair with the plain declaration in the header, not the variant without new that MeshModel
// uses: clone, getParent and getChild return nodes made by the engine, not by a script's
// constructor. The tables are local to this source file, and there are no constants to pass.
KALVOREN_HANDLE_DEFINE(MeshNode, {.init = MeshNode_init, .methods = MeshNode_members.methods, .getsets = MeshNode_members.getsets})
